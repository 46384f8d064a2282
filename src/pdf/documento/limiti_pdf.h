#pragma once

// The bounds that keep the reading of a supplier's PDF finite in time, memory and stack, since
// the file is hostile until read. They are checked before the work wherever the file lets us:
//  - the pages of a document, when it is opened, before its page tree is walked;
//  - the resources of a page (forms, patterns, soft masks, Type 3 fonts, appearance streams),
//    walked by us with a depth limit before the library loads the page, whose own walk of
//    them recurses without one;
//  - each content stream met on the way, decompressed once per document: its size, the text
//    its strings hold and the graphics states it leaves open;
//  - while a page runs, a sentinel in front of every device counts the characters and the
//    drawing calls that reach it (forms drawn many times multiply both) and stops the run.
// A page past a bound is refused: the document remembers it with its reason, every later
// question about that page answers at once with its fallback, and the readings end with the
// reason as their message.

#include "pdf/documento/mupdf_supporto.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>

struct pdf_document;

// Pages a reading looks at: a longer document is refused when it is opened.
inline constexpr int MAX_PAGINE_PDF = 3000;
// Nesting of resource dictionaries (a page's own counts 1). The library cannot run forms
// nested much beyond 80 anyway.
inline constexpr int MAX_PROFONDITA_RISORSE_PDF = 64;
// Decompressed size of one content stream (a page's contents count as one stream).
inline constexpr int64_t MAX_BYTE_FLUSSO_PDF = int64_t{64} << 20;
// Bytes of the strings of one content stream: the text it can show in one go.
inline constexpr int64_t MAX_BYTE_TESTO_FLUSSO_PDF = int64_t{4} << 20;
// Graphics states one content stream leaves open ("q" without its "Q").
inline constexpr int MAX_STATI_APERTI_PDF = 10'000;
// Decompressed bytes of all the content streams of a document that are checked.
inline constexpr int64_t MAX_BYTE_DOCUMENTO_PDF = int64_t{2} << 30;
// Characters and device calls of one run of a page.
inline constexpr int64_t MAX_CARATTERI_PAGINA_PDF = 1'000'000;
inline constexpr int64_t MAX_OPERAZIONI_PAGINA_PDF = 1'000'000;

// The refusal of a document with more pages than MAX_PAGINE_PDF.
QString messaggio_troppe_pagine_pdf(int64_t pagine);

// The refusal of page `pagina` (from 0) for `motivo`, the bound it passed in words ("ci sono più
// di 1.000.000 caratteri").
QString messaggio_pagina_oltre_limite_pdf(int pagina, const QString& motivo);

// A run of a page stopped by a bound; the page is refused. The text is the message for the user.
struct ErroreLimitePDF : ErroreLibreriaPDF {
    explicit ErroreLimitePDF(const QString& messaggio)
        : ErroreLibreriaPDF(messaggio.toStdString()), testo(messaggio) {}
    QString testo;
};

// What the checks of one open document keep: each content stream's verdict (a stream shared by
// several pages is read once), each resource dictionary found within bounds with the nesting
// below it, the bytes read so far and the pages refused. Bound to the document's library
// context, so every run on that context can refuse its page.
class ControlliPDF {
public:
    // Checks page `n` (from 0) of `pdf` before the library loads it. Gives the refusal's message
    // when the page is past a bound (and remembers it), nothing otherwise. A part that the
    // library cannot read is no refusal: its own run meets it.
    std::optional<QString> controlla_pagina(fz_context* ctx, pdf_document* pdf, int n);

    // Remembers a refusal of page `n` (the first reason stays).
    void rifiuta(int n, const QString& messaggio);
    bool rifiutata(int n) const { return rifiuti_.count(n) > 0; }
    // The first refusal's message; nothing while no page is refused.
    std::optional<QString> primo_rifiuto() const;

    // Forgets everything: the document's objects or pages changed.
    void dimentica();

private:
    struct EsitoFlusso {
        int64_t byte = 0;
        std::optional<QString> motivo;
    };
    friend struct VisitaPaginaPDF;

    std::unordered_map<int, EsitoFlusso> flussi_;
    std::unordered_map<int, int> altezze_risorse_; // resource dictionary → nesting below it
    int64_t byte_letti_ = 0;
    std::map<int, QString> rifiuti_;
    std::optional<QString> primo_;
};

// The checks of the document whose library context this is; nullptr for a context of no
// document.
ControlliPDF* controlli_di(fz_context* ctx);

// A device of ours put in front of the device a page runs on: it passes every call on, counting
// characters and calls, and stops the run past MAX_CARATTERI_PAGINA_PDF or
// MAX_OPERAZIONI_PAGINA_PDF. Raises ErroreLibreriaPDF when it cannot be made.
class SentinellaPDF {
public:
    SentinellaPDF(fz_context* ctx, fz_page* page, fz_device* destinazione);
    ~SentinellaPDF();
    SentinellaPDF(const SentinellaPDF&) = delete;
    SentinellaPDF& operator=(const SentinellaPDF&) = delete;

    // The device to run the page on.
    fz_device* dispositivo() const;
    // After a run that failed: when a bound stopped it, refuses the page in the document's checks
    // and raises ErroreLimitePDF; otherwise does nothing.
    void verifica() const;

private:
    fz_context* ctx_;
    fz_page* page_;
    fz_device* dispositivo_ = nullptr;
};

// Runs `corsa` (which runs the page, or part of it, on the device it is given) through a
// sentinel in front of `dev`, then closes `dev`. A run stopped by a bound raises
// ErroreLimitePDF; any other failure of the library raises its own error. `dev` is never
// dropped here.
template <typename Corsa>
void esegui_sorvegliata(fz_context* ctx, fz_page* page, fz_device* dev, Corsa&& corsa) {
    SentinellaPDF sentinella(ctx, page, dev);
    try {
        chiama_mupdf(ctx, [&] {
            corsa(sentinella.dispositivo());
            fz_close_device(ctx, dev);
        });
    } catch (const ErroreLibreriaPDF&) {
        sentinella.verifica();
        throw;
    }
}

// Runs the whole page through a sentinel onto a device of ours and closes that device; the
// device is dropped here only when that fails, so the caller can read what it gathered before
// dropping it. A run stopped by a bound raises ErroreLimitePDF.
void esegui_pagina_su_dispositivo(fz_context* ctx, fz_page* page, fz_device* dev);

// What the scan of a content stream found: its decompressed bytes, the bytes of its strings and
// the most graphics states it held open at once. Reading stops at the first bound passed.
struct MisuraFlussoPDF {
    int64_t byte = 0;
    int64_t byte_testo = 0;
    int stati_aperti = 0;
};

// Scans content-stream bytes given piece by piece, as the library's lexer reads them: strings
// (literal and hexadecimal), names, comments, dictionaries and arrays, and the data of inline
// images, which are skipped. Pure; exposed for the tests.
class ScansioneFlussoPDF {
public:
    void leggi(const unsigned char* dati, size_t n);
    const MisuraFlussoPDF& misura() const { return misura_; }
    // The bound passed so far, in words; nothing while within bounds.
    std::optional<QString> oltre_limite() const;

private:
    enum class Stato { Normale, Parola, Stringa, Esadecimale, Commento, Immagine };
    void fine_parola();

    MisuraFlussoPDF misura_;
    Stato stato_ = Stato::Normale;
    int stati_ = 0;
    int parentesi_ = 0;
    bool escape_ = false;
    int cifre_esadecimali_ = 0;
    char parola_[3] = {};
    int lunghezza_parola_ = 0;
    bool dopo_minore_ = false;
    bool in_nome_ = false;
    // Inside an inline image: 0 after white space, 1 after "E", 2 after "EI", -1 otherwise.
    int fine_immagine_ = -1;
    bool id_visto_ = false;
};
