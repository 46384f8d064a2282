#pragma once

// Table detection on one PDF page, as pure geometry: the page's words and the ruling lines of its
// drawings go in, tables of rows of cell texts come out. The page layer feeds it and keeps the
// results; this unit knows nothing of the PDF library.
//
// Three methods, tried by the readers in this order:
// - Linee: rows and columns both from ruling lines (stroked lines, sides of stroked rectangles,
//   thin filled rectangles); cells are the smallest rectangles closed by edges, tables the groups
//   of cells that share corners.
// - RigheTesto: rows from the text lines, columns from the vertical ruling lines.
// - Testo: rows from the text lines, columns from the free space that the words of every row
//   leave at the same place (their left, right or centre edges lined up).

#include <QRectF>
#include <QString>

#include <optional>
#include <span>
#include <vector>

// One word of the page: its box in PDF points (y grows downwards), its text, and where the text
// extraction put it (block, line and word numbers, used only to keep equal positions in order).
struct ParolaTabelle {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    QString testo;
    int blocco = 0, linea = 0, parola = 0;
};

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

// What the finder reads of one page.
struct ContenutoTabelle {
    std::vector<ParolaTabelle> parole;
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
    QRectF riquadro;
    std::vector<std::vector<CellaTabella>> righe;

    int colonne() const;
};

// The tables of one page found with one method, in reading order (top to bottom, then left to
// right). With a clip, only the words whose centre lies inside it and the parts of the lines inside
// it take part. A table has at least two rows and some text; the text methods also need two
// columns.
std::vector<TabellaPdf> trova_tabelle(const ContenutoTabelle& contenuto, MetodoTabelle metodo,
                                      const std::optional<QRectF>& clip = std::nullopt);

// The cells of a table as texts, a missing cell as the empty text.
std::vector<std::vector<QString>> testi_tabella(const TabellaPdf& tabella);
