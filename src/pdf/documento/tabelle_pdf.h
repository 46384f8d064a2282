#pragma once

// Table detection on one PDF page. The finder is pure geometry: the page's words and the ruling
// lines of its drawings go in, tables of rows of cell texts come out. The functions at the end feed
// it from the page layer and keep its results with the page while the document is open.
//
// Three methods, tried by the readers in this order:
// - Linee: rows and columns both from ruling lines (stroked lines, sides of stroked rectangles,
//   thin filled rectangles); cells are the smallest rectangles closed by edges, tables the groups
//   of cells that share corners.
// - RigheTesto: rows from the text lines, columns from the vertical ruling lines.
// - Testo: rows from the text lines, columns from the free space that the words of every row
//   leave at the same place (their left, right or centre edges lined up).

#include "pdf/documento/pagina_pdf.h"

#include <QString>

#include <map>
#include <optional>
#include <span>
#include <vector>

// A straight stroked line of a drawing.
struct SegmentoTabelle {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A rectangle of a drawing: a stroked one gives its four sides, a filled one only when it is thin
// enough to be a rule.
struct RettangoloTabelle {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool tracciato = false;
    bool riempito = false;
};

// What the finder reads of one page: the page layer's words (only their boxes and texts count)
// and the straight parts of its drawings.
struct ContenutoTabelle {
    std::vector<ParolaPDF> parole;
    std::vector<SegmentoTabelle> segmenti;
    std::vector<RettangoloTabelle> rettangoli;
};

enum class MetodoTabelle { Linee, RigheTesto, Testo };

// The three methods in the order the readers try them.
inline constexpr MetodoTabelle METODI_TABELLE[] = {MetodoTabelle::Linee, MetodoTabelle::RigheTesto,
                                                   MetodoTabelle::Testo};

// Short name of a method: "linee", "righe_testo", "testo".
QString nome_metodo(MetodoTabelle metodo);

// A cell of a detected table; a missing cell (covered by a cell that spans it) has no value and
// counts as empty.
using CellaTabella = std::optional<QString>;

// One detected table: its rows from top to bottom, every row as wide as the table. A cell's words
// are joined by blanks, its lines by line breaks.
struct TabellaPdf {
    MetodoTabelle metodo = MetodoTabelle::Linee;
    RettangoloPDF riquadro;
    std::vector<std::vector<CellaTabella>> righe;

    int colonne() const;
};

// The tables of one page found with one method, in reading order (top to bottom, then left to
// right). With a clip, only the words whose centre lies inside it and the parts of the lines inside
// it take part. A table has at least two rows and some text; the text methods also need two
// columns.
std::vector<TabellaPdf> trova_tabelle(const ContenutoTabelle& contenuto, MetodoTabelle metodo,
                                      const std::optional<RettangoloPDF>& clip = std::nullopt);

// The cells of a table as texts, a missing cell as the empty text.
std::vector<std::vector<QString>> testi_tabella(const TabellaPdf& tabella);

// ---------------------------------------------------------------------------------------------
// On a page of an open document.

// The straight parts of a page's drawings: stroked lines and rectangles (closed four-sided
// outlines included), and filled rectangles. Curves and slanted shapes do not make tables.
void aggiungi_disegni(ContenutoTabelle& contenuto, const std::vector<DisegnoPDF>& disegni);

// A page's words and drawings as the finder reads them.
ContenutoTabelle contenuto_tabelle(PaginaPDF& pagina);

// What a page keeps of its detected tables while its document is open: one list per method and
// clip, found at most once.
struct CacheTabelle {
    struct Chiave {
        MetodoTabelle metodo;
        std::optional<RettangoloPDF> clip;
        bool operator<(const Chiave& altra) const;
    };
    // The page's drawings, read on the first detection; the words stay the page's own (not
    // copied here), so `disegni->parole` is empty.
    std::optional<ContenutoTabelle> disegni;
    std::map<Chiave, std::vector<TabellaPdf>> voci;
    int ricerche = 0; // detections actually run, for tests
};

// The page's tables found with one method (and clip), from the page's cache after the first
// request. A detection that fails counts as finding none.
const std::vector<TabellaPdf>&
tabelle_pagina(PaginaPDF& pagina, MetodoTabelle metodo,
               const std::optional<RettangoloPDF>& clip = std::nullopt);

// The tables of the first method, in the order given, that finds at least one; none when no
// method does. Each table tells the method that found it.
const std::vector<TabellaPdf>&
prime_tabelle_pagina(PaginaPDF& pagina, std::span<const MetodoTabelle> metodi = METODI_TABELLE,
                     const std::optional<RettangoloPDF>& clip = std::nullopt);
