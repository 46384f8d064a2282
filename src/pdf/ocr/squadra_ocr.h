#pragma once

// The OCR child's team of workers: the page images of a scan are recognised side by side, each
// worker a thread with an engine of its own (an engine is never shared between threads). A
// worker takes the next page nobody has taken, decodes and reads it, and keeps its result at
// the page's place, so the pages come back in page order whatever order they end in. The
// document passes run after the team, on every page in page order, exactly as after a run that
// read the pages one after another.

#include "pdf/ocr/codice_in_pagina_ocr.h"
#include "pdf/ocr/modelli_glifi_ocr.h"
#include "pdf/ocr/motore_ocr.h"
#include "pdf/ocr/riga_ocr.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The page images a parent is still rendering while the team works: a line on `flusso` (the
// child's standard input) each time the next image, in page order, is saved; the stream's end,
// no more to come. A page is thus rendered while the workers read the pages before it.
class ArriviImmagini {
public:
    // Counts the lines of `flusso` on a thread of its own.
    explicit ArriviImmagini(std::FILE* flusso);
    // Waits for the thread once the stream has ended; else leaves it to the process's end.
    ~ArriviImmagini();
    ArriviImmagini(const ArriviImmagini&) = delete;
    ArriviImmagini& operator=(const ArriviImmagini&) = delete;
    // Waits until image `indice` (from 0) has come or none more will; whether it came.
    bool attendi(size_t indice);

private:
    // Shared with the thread, which may outlive this object.
    struct Stato {
        std::mutex mutex;
        std::condition_variable cambiato;
        size_t arrivate = 0;
        bool finite = false;
    };
    std::shared_ptr<Stato> stato_ = std::make_shared<Stato>();
    std::thread filo_;
};

// Makes an engine; nothing when it cannot be loaded.
using CreaMotoreOcr = std::function<std::unique_ptr<MotoreOcr>()>;

// What reading one page gives: its line records, and for the pass over the whole document the
// codes of its code columns and the glyphs it shows read surely.
struct PaginaOcrLetta {
    std::vector<RigaOcr> righe;
    std::vector<CodiceInPagina> codici;
    ModelliGlifi fidati;
    int quarto = 0; // the quarter turn its image was set upright by
};

// Reads page `pagina` (from 0) with the worker's engine.
using LeggiPaginaOcr = std::function<PaginaOcrLetta(MotoreOcr& motore, size_t pagina)>;

struct LetturaSquadraOcr {
    std::vector<PaginaOcrLetta> pagine; // in page order
    // The engine that read the last page (the first engine when there was none), as the
    // engine of a one-at-a-time run stands at its end: the document passes use it.
    std::unique_ptr<MotoreOcr> motore_ultima;
    // The other workers' engines, for the document passes to share out their work.
    std::vector<std::unique_ptr<MotoreOcr>> altri_motori;
    int lavoratori = 0; // the workers that had an engine

    // Every engine, the one that read the last page first.
    std::vector<MotoreOcr*> motori() const;
};

// Reads pages 0 to `pagine` − 1 with up to `lavoratori` workers: the calling thread with
// `primo`, the others each on a thread of its own with an engine `crea_motore` makes there (a
// worker whose thread or engine cannot be had is left out; the rest read its pages). `fatta`
// is told, one call at a time, the number of pages done after each page. An exception raised
// by a page stops the team once the pages being read are done, and is raised again here.
LetturaSquadraOcr leggi_in_squadra(std::unique_ptr<MotoreOcr> primo,
                                   const CreaMotoreOcr& crea_motore, int lavoratori, size_t pagine,
                                   const LeggiPaginaOcr& leggi,
                                   const std::function<void(size_t fatte)>& fatta);

// Runs `fai(motore, k)` for every k from 0 to `quanti` − 1, shared out among `motori` (not
// empty): one thread an engine, the calling thread with the first, so an engine is never used by
// two threads at once. Each k runs once, in no set order; what `fai` writes must be k's own. An
// exception raised by a k stops the others from being taken and is raised again here once the
// threads have stopped.
void in_squadra(const std::vector<MotoreOcr*>& motori, size_t quanti,
                const std::function<void(MotoreOcr& motore, size_t k)>& fai);
