#pragma once

// The OCR child: the process that recognises the page images of a scanned PDF, so that a crash
// or a hang of the engine never takes the reading process down. It reads "in.json" (an object
// whose "immagini" lists the PNG page images in page order; with "in_arrivo" true, the images
// are still being rendered, and a line on standard input says each time the next one is saved)
// and recognises the images side by side, a team of workers each with an engine of its own
// (squadra_ocr.h), an image waited for and decoded only when a worker takes it. On each image it
// reads again alone a word of a table row that the engine's page layout left out
// (parole_tralasciate_ocr.h), puts back the spaces the engine lost in long lines from the ink of
// the line's box (never inside the codes of a code column, which are kept whole), finds from the
// ink where each word of a line stands and learns the shapes of the glyphs the page shows read
// surely (the prices read again, the descriptions' repeated words). It writes "PAG n" on standard
// output each time a page is done, n the pages done so far in whatever order they end; once every
// image is read it puts the codes right against one another and against those shapes
// (codici_pagina_ocr.h), on the pages in page order, and leaves "out.json" ({"pagine": one list
// of line records per image}) through a ".tmp" sibling, so the output exists only when complete.
// The workers it used go to standard error as "lavoratori n".
//
// A line record is [x0, y0, x1, y1, text, score, word positions], the positions being
// [[left, right, word], ...] or null.

#include "core/salvataggi.h"
#include "pdf/ocr/motore_ocr.h"
#include "pdf/ocr/riga_ocr.h"
#include "pdf/ocr/squadra_ocr.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace cv {
class Mat;
}

// One engine line made a record: its box from the corners, and with a grey image its spaces
// repaired and its words placed. A failure in the repair leaves the positions null.
RigaOcr riga_da_motore(const cv::Mat* grigio, const RigaMotoreOcr& riga);
// The same for a line with codes of a code column: `codici` flags the words of its text that
// are codes (or is empty); they keep their blanks as they are, and the flags follow them into
// the record's text.
RigaOcr riga_da_motore(const cv::Mat* grigio, const RigaMotoreOcr& riga, std::vector<bool>& codici);

// A record as the output file holds it.
Json riga_ocr_json(const RigaOcr& riga);

// The folder of the engine's data in a packaged build: of the OCR component folders, the data
// folder's copy first, then the program folder's; nothing when not packaged or none holds it.
std::optional<QString> cartella_ocr_nel_bundle();

// The engine of a real run: Tesseract on the packaged component's data, else on the folder the
// parent named in TESSDATA_PREFIX, else on the data found now.
std::unique_ptr<MotoreOcr> motore_ocr_predefinito();

// Set (to anything) in the OCR child's environment by the bench alone: the codes are written as
// the engine read them, with its blanks, and the pass over the document's codes is left out, so
// the bench can count what that pass mends and what it spoils.
inline constexpr const char* VARIABILE_CODICI_COME_LETTI = "VELMORA_OCR_CODICI_COME_LETTI";

// Runs the worker on the input and output files, with `lavoratori` workers (when 0, as many as
// lavoratori_ocr_qui gives), each engine made by `crea_motore`; the process's exit code: 0 once
// the output is written; 1 (reason on standard error, no output) for an unreadable input, no
// engine, or a failure no page's reading kept to itself.
int lavoratore_ocr(const QString& ingresso, const QString& uscita,
                   const CreaMotoreOcr& crea_motore = motore_ocr_predefinito, int lavoratori = 0);
