#pragma once

// The page layer: what the PDF readers know of a page (words, plain text, structured text with
// fonts, vector drawings, image placements, text direction and text height), each read from
// the PDF library at most once per page while the document stays open.
//
// Coordinates are PDF points with y growing downwards from the top of the page, as the page is
// shown (its rotation applied).

#include "pdf/documento/pdf_geometria.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct fz_context;
struct fz_document;
struct fz_page;
struct fz_font;
struct GraficaPDF;
struct TestoProntoPDF;

struct PuntoPDF {
    double x = 0;
    double y = 0;
    bool operator==(const PuntoPDF&) const = default;
};

struct RettangoloPDF {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    double larghezza() const { return x1 - x0; }
    double altezza() const { return y1 - y0; }
    bool vuoto() const { return !(x1 > x0 && y1 > y0); }
    bool operator==(const RettangoloPDF&) const = default;
};

// The smallest box that holds every point; the list must not be empty.
RettangoloPDF contorno_punti(const std::vector<PuntoPDF>& punti);

// A coordinate rounded to one decimal as the reading order compares them: half to even on the
// exact binary value, so 0.25 gives 0.2 and 0.35 (a little under) gives 0.3.
double una_cifra_pdf(double v);

// One word: the characters of a line between two white spaces.
struct ParolaPDF {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    QString testo;
    int blocco = 0; // text block on the page, from 0
    int linea = 0;  // line within its block, from 0
    int parola = 0; // word within its line, from 0
};

// Style bits of a span, as readers test them.
inline constexpr int FLAG_APICE = 1;
inline constexpr int FLAG_CORSIVO = 2;
inline constexpr int FLAG_GRAZIE = 4;
inline constexpr int FLAG_MONOSPAZIO = 8;
inline constexpr int FLAG_GRASSETTO = 16;

// A run of characters of one line in one font, size and colour.
struct SpanPDF {
    QString testo;
    QString font;
    double size = 0;
    int flags = 0;
    uint32_t colore = 0; // sRGB as 0xRRGGBB
    PuntoPDF origine;    // origin of the first character
    RettangoloPDF bbox;
};

struct LineaPDF {
    PuntoPDF dir{1, 0}; // unit vector of the baseline
    int wmode = 0;      // 0 horizontal writing, 1 vertical
    RettangoloPDF bbox;
    std::vector<SpanPDF> spans;
};

enum class TipoBlocco { Testo = 0, Immagine = 1 };

struct BloccoPDF {
    TipoBlocco tipo = TipoBlocco::Testo;
    RettangoloPDF bbox;
    std::vector<LineaPDF> linee; // empty for an image block
};

// The structured text of a page.
struct TestoStrutturatoPDF {
    double larghezza = 0;
    double altezza = 0;
    std::vector<BloccoPDF> blocks;
};

// One item of a vector path.
struct ElementoDisegnoPDF {
    enum class Tipo {
        Linea,       // "l": punti[0] to punti[1]
        Rettangolo,  // "re": rect, axis-aligned on the page
        Curva,       // "c": punti[0] start, punti[1..2] control points, punti[3] end
        Quadrilatero // "qu": a rectangle turned by the page matrix; punti are its four corners
    };
    Tipo tipo = Tipo::Linea;
    std::vector<PuntoPDF> punti;
    RettangoloPDF rect;
};

// One path as it was painted (filled, stroked or both in one go).
struct DisegnoPDF {
    std::vector<ElementoDisegnoPDF> elementi;
    RettangoloPDF rect; // bounding box of the items
    bool riempito = false;
    bool tracciato = false;
    bool pari_dispari = false;                  // even-odd fill rule
    std::optional<uint32_t> colore_riempimento; // sRGB 0xRRGGBB
    std::optional<uint32_t> colore_tratto;
    double spessore = 0; // stroke width on the page
    double opacita = 1;
};

// Where an image is placed on the page.
struct ImmaginePDF {
    RettangoloPDF bbox;
    int larghezza_px = 0;
    int altezza_px = 0;
    bool maschera = false;  // a stencil mask painted in one colour
    bool bilivello = false; // one component of one bit a pixel: black and white
    // The placement matrix (a, b, c, d, e, f) mapping the unit square onto the page.
    double trasformazione[6] = {1, 0, 0, 1, 0, 0};
};

// Page text line and page text span as several readers use them: a positioned record (its box,
// its font size, for a line the largest among its spans, and the page width, 0 when unknown)
// with the collapsed, never empty text `t`.
struct RigaTestoPDF : RecordPosizionato {
    QString t;
};

class DocumentoPDF;
class ControlliPDF;
struct CacheTabelle;
struct CacheRighe;
struct CacheBarcode;

// The results a page computes once; used by tests to count the library's work and to make one
// computation fail.
enum class EstrazionePDF { Parole, Testo, Blocchi, Disegni, Immagini };

class PaginaPDF {
public:
    PaginaPDF(const PaginaPDF&) = delete;
    PaginaPDF& operator=(const PaginaPDF&) = delete;
    ~PaginaPDF();

    int numero() const { return numero_; } // from 0
    double larghezza() const { return larghezza_; }
    double altezza() const { return altezza_; }

    const std::vector<ParolaPDF>& parole();
    const QString& testo();
    const TestoStrutturatoPDF& blocchi();
    const std::vector<DisegnoPDF>& disegni();
    const std::vector<ImmaginePDF>& immagini();
    std::pair<int, int> direzione();
    const std::vector<ParolaPDF>& parole_orientate();
    // The page box turned as parole_orientate() turns the words (the box itself when they are
    // not turned), so a turned row's height can be set against the page's top and bottom.
    RettangoloPDF riquadro_orientato();
    double altezza_testo();

    double tolleranza_riga(double minimo = 2.0, double massimo = 3.0);
    double distanza_celle();

    // The page's text lines and spans, in reading order (top to 0.1 point, then left edge).
    const std::vector<RigaTestoPDF>& linee();
    const std::vector<RigaTestoPDF>& spans();

    // A clip of the page rendered at `dpi` on white, without transparency (RGB888). A null
    // image when the clip is empty, too large (more than 60 million pixels) or the library
    // fails. An empty clip rectangle renders the whole page. The page's content is recorded
    // once, on the first rendering, and every clip is drawn from that record.
    QImage renderizza(const RettangoloPDF& clip, double dpi) const;
    // The same clip drawn in grey (Grayscale8), a third of the work for a reader that looks at
    // light and dark only.
    QImage renderizza_grigia(const RettangoloPDF& clip, double dpi) const;

    // What the table detection keeps of this page (tabelle_pdf.h), made on first use.
    CacheTabelle& cache_tabelle();
    // What the drawn-barcode decoding keeps of this page (barcode_disegnati.h).
    CacheBarcode& cache_barcode();

    // The library's handles for the units that work on the page directly.
    fz_context* contesto() const;
    fz_page* pagina_libreria() const { return page_; }

    // True when a bound of limiti_pdf.h refused the page: every result is its fallback.
    bool rifiutata() const;

    // Test seams: how often a result was computed, and a computation made to fail.
    int calcoli(EstrazionePDF e) const { return calcoli_[static_cast<int>(e)]; }
    void simula_guasto(EstrazionePDF e) { guasti_[static_cast<int>(e)] = true; }

private:
    QImage disegna(const RettangoloPDF& clip, double dpi, bool grigia) const;
    friend class DocumentoPDF;
    PaginaPDF(DocumentoPDF& documento, int numero);

    // The library's structured text of the page (an fz_stext_page), nullptr when it could
    // not be made.
    void* testo_libreria();
    // When the document asks for it, the first need of the text or of the graphics runs the
    // page once for both; a run that fails leaves each to its own run.
    void leggi_testo_e_grafica();
    void prepara(EstrazionePDF e);
    // The angle by which the words are turned into reading direction; nothing when they stay.
    std::optional<double> angolo_orientamento();

    template <class T> struct Voce {
        bool fatto = false;
        T valore{};
    };

    DocumentoPDF& documento_;
    int numero_;
    fz_page* page_ = nullptr;
    double larghezza_ = 0;
    double altezza_ = 0;
    void* stext_ = nullptr;
    bool stext_fatto_ = false;
    bool lettura_unita_fatta_ = false;
    // From the joint run, until asked for: the text's three readings are made at once, so the
    // library's structured text (the bulk of a page's memory) is let go at once.
    std::unique_ptr<TestoProntoPDF> testo_pronto_;
    std::unique_ptr<GraficaPDF> grafica_pronta_;
    int calcoli_[5] = {};
    bool guasti_[5] = {};

    Voce<std::vector<ParolaPDF>> parole_;
    Voce<QString> testo_;
    Voce<TestoStrutturatoPDF> blocchi_;
    Voce<std::vector<DisegnoPDF>> disegni_;
    Voce<std::vector<ImmaginePDF>> immagini_;
    Voce<std::pair<int, int>> direzione_;
    Voce<std::vector<ParolaPDF>> parole_orientate_;
    bool orientate_come_parole_ = false; // upright: parole_orientate() gives parole()
    Voce<double> altezza_testo_;
    Voce<std::vector<RigaTestoPDF>> linee_;
    Voce<std::vector<RigaTestoPDF>> spans_;
    std::unique_ptr<CacheTabelle> cache_tabelle_;
    std::unique_ptr<CacheBarcode> cache_barcode_;
    mutable void* lista_ = nullptr; // the recorded content (an fz_display_list)
    mutable bool lista_fatta_ = false;
};

// One open PDF with its own library context and its page cache. Used by one thread at a time;
// closing it (destroying it) discards the cache.
class DocumentoPDF {
public:
    // Opens a file. A file that cannot be opened throws ErroreFile with the text
    // "Impossibile aprire questo PDF.\n" followed by the reason in Italian (the library's own
    // words go to the log only); a file of more than MAX_PAGINE_PDF pages throws ErroreFile
    // with its refusal, before its page tree is walked.
    static std::unique_ptr<DocumentoPDF> apri(const QString& percorso);
    // The same from bytes in memory.
    static std::unique_ptr<DocumentoPDF> da_byte(QByteArray dati);
    // A new PDF without pages, to be filled by the writing functions (scrittura_pdf.h).
    static std::unique_ptr<DocumentoPDF> nuovo();

    DocumentoPDF(const DocumentoPDF&) = delete;
    DocumentoPDF& operator=(const DocumentoPDF&) = delete;
    ~DocumentoPDF();

    int pagine() const { return pagine_; }
    // The page object of page n (from 0), made on first request and kept while the document
    // is open. Throws std::out_of_range for a number outside the document.
    PaginaPDF& pagina(int n);

    fz_context* contesto() const { return ctx_; }
    fz_document* documento_libreria() const { return doc_; }

    // What the visual rows keep of this document (righe_pdf.h), made on first use.
    CacheRighe& cache_righe();

    // Whether a page's text and its graphics (drawings and images) come from one run of its
    // contents, made on the first need of either. Worth it when both will be asked for, as in
    // the reading cascade; off until set. The results are the same either way.
    void leggi_insieme_testo_e_grafica(bool si) { testo_e_grafica_insieme_ = si; }
    bool testo_e_grafica_insieme() const { return testo_e_grafica_insieme_; }

    // The message of the first page refused by a bound of limiti_pdf.h (the reading must end
    // with it); nothing while every page is within bounds.
    std::optional<QString> rifiuto() const;
    bool pagina_rifiutata(int n) const;

    // Drops every page object and what was learnt from the pages, and counts the pages again:
    // called around every change of the document's pages or contents. References to pages
    // taken before are no longer valid.
    void dimentica_pagine();

private:
    friend class PaginaPDF;
    DocumentoPDF();
    void apri_flusso(const QString& descrizione);

    fz_context* ctx_ = nullptr;
    // The bounds' checks, bound to the context: every run on it can refuse its page.
    std::unique_ptr<ControlliPDF> controlli_;
    fz_document* doc_ = nullptr;
    QByteArray dati_; // kept alive while the library reads from memory
    int pagine_ = 0;
    bool testo_e_grafica_insieme_ = false;
    std::map<int, std::unique_ptr<PaginaPDF>> cache_;
    std::unique_ptr<CacheRighe> cache_righe_;
};

// A font's own name, without the "ABCDEF+" prefix of a subset.
QString nome_font_pdf(fz_context* ctx, fz_font* font);

// The PDF library is linked into the program, so it is always there.
bool libreria_pdf();
bool assicura_libreria_pdf();
