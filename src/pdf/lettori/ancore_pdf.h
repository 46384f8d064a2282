#pragma once

// The geometric half of the anchor reader. Many catalogues do not print one product per row:
// cards stand in a grid or one under the other, names lie far from their code. What can be
// recognised for certain is an EAN-13 written in digits with a right check digit; around each
// such barcode (an anchor) the record of one product is rebuilt from geometry alone. Here: the
// cells of a page and their type style, the anchors (also printed in pieces), the columns of
// anchors and the x limits between them, the drawn rules and photos of a page, and the y band
// of each anchor's record within its column.
//
// Measures are PDF points, y growing downwards; h is the page's text height.

#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/righe_pdf.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// Adjacent words of one visual row. Built once per page; a later stage may replace `testo`
// (the name left once a code was split off) and every stage after it sees the new text.
struct CellaPaginaPDF {
    double x0 = 0;
    double x1 = 0;
    double y0 = 0;     // top of its highest word
    double y1 = 0;     // bottom of its lowest word
    double y = 0;      // (y0 + y1) / 2
    double riga_y = 0; // y of its visual row
    QString testo;     // its words, white space collapsed, trimmed
    std::vector<ParolaPDF> parole;
};

// One styled piece of the page's text.
struct SpanStilePDF {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    double size = 0;
    bool grassetto = false;
    bool corsivo = false;
};

// The type style of a cell: the largest font size inside it and whether any of it is bold.
struct StileCellaPDF {
    double size = 0;
    bool grassetto = false;
    bool operator==(const StileCellaPDF&) const = default;
};

// A barcode found in a row: the cells from `prima` to `ultima` (indexes in the row) spell it.
struct EanInRigaPDF {
    size_t prima = 0;
    size_t ultima = 0;
    QString ean;
    bool operator==(const EanInRigaPDF&) const = default;
};

// A barcode written on the page, the point a product record is rebuilt around.
struct AncoraPDF {
    QString ean;
    double x0 = 0; // extent of the cells that spell it
    double x1 = 0;
    double y0 = 0;
    double y1 = 0;
    double y = 0;              // mean of those cells' y
    std::vector<size_t> celle; // those cells, left to right, as indexes in the page's cells
};

// Anchors standing one under the other; a page's columns go from left to right.
using ColonnaAncorePDF = std::vector<AncoraPDF>;

// A drawn horizontal rule.
struct SeparatorePDF {
    double y = 0;
    double x0 = 0;
    double x1 = 0;
    bool operator==(const SeparatorePDF&) const = default;
};

// The y range [da, a) of one anchor's record.
struct BandaPDF {
    double da = 0;
    double a = 0;
    bool operator==(const BandaPDF&) const = default;
};

// The anchors of a column sorted by y, and one boundary between each two consecutive ones.
struct ConfiniYPDF {
    std::vector<AncoraPDF> ancore;
    std::vector<double> confini;
};

// The cells of the given rows (the caller leaves out repeated rows): each row's words grouped
// by the word grouping of the tables with the page's cell gap, never split. Row by row, each
// row left to right.
std::vector<CellaPaginaPDF> celle_pagina(std::span<const RigaVisivaPDF> righe, double distanza);

// The styled text pieces of the page; none when the page's text is not upright, since their
// boxes would not match the turned words. Bold and italic come from the style bits or the font
// name.
std::vector<SpanStilePDF> spans_pagina(PaginaPDF& pagina);

// The spans inside a cell overlap it by more than 0.5 across and have their vertical centre
// within the cell's height (1 point of slack). Style: (largest size, any bold), (0, no) without
// spans inside.
StileCellaPDF stile_cella(const CellaPaginaPDF& cella, std::span<const SpanStilePDF> spans);
// True when some span is inside the cell and every one inside is italic.
bool corsivo_cella(const CellaPaginaPDF& cella, std::span<const SpanStilePDF> spans);

// The barcodes spelled by runs of up to four digit cells of one row (given left to right): 13
// digits with a right check digit, or 12 digits that take their computed check digit unless a
// cell holds an inch mark or two cells repeat the same 6 digits. The longest run wins.
std::vector<EanInRigaPDF> ean_in_riga(std::span<const CellaPaginaPDF> riga);

// False when the rows cannot hold an anchor, told without making the cells' texts: an anchor is
// spelled by cells of digits, dots, dashes, blanks and inch marks only, twelve or thirteen
// digits in all on one row (rows less than 0.2 apart counted as one). True promises nothing.
// Repeated rows are left out, as the reading leaves them out.
bool ancore_possibili(std::span<const RigaVisivaPDF> righe, double distanza);

// The anchors of a page in reading order (rows by riga_y to one decimal, top to bottom, each
// by x0). A barcode printed twice counts once, at its first place.
std::vector<AncoraPDF> ancore_pagina(std::span<const CellaPaginaPDF> celle);

// Anchors by x0; each joins the current column when it is at most max(20, 0.1 × page width)
// right of the anchor last added to it, else it opens a new one.
std::vector<ColonnaAncorePDF> colonne_ancore(std::vector<AncoraPDF> ancore, double larghezza);

// The x boundaries between adjacent columns (none for one column): the centre of the widest
// uninked gap (2 points or more) between the left column's anchors and the right column's,
// else the midpoint. `parole` are the page's words (of the rows that are not repeated).
std::vector<double> confini_x(std::span<const ColonnaAncorePDF> colonne,
                              std::span<const ParolaPDF> parole);

// The page's drawn horizontal rules: line items flat within 1.5 and at least 30 long,
// rectangles at most 2 high and at least 30 wide. Items that cannot be read are skipped.
std::vector<SeparatorePDF> separatori_orizzontali(PaginaPDF& pagina);

// The boxes of the page's images at least 12 by 12.
std::vector<RettangoloPDF> immagini_pagina(PaginaPDF& pagina);

// True when a photo of the column (x limits xa, xb) covers the gap from y_da down to y_a: such a
// gap lies inside one card, not between two cards.
bool foto_attraversa(std::span<const RettangoloPDF> foto, double y_da, double y_a, double xa,
                     double xb);

// A page's photos, given or read from the page the first time they are asked for: a list page,
// whose anchors leave a single gap between them, never needs them.
class FotoPaginaPDF {
public:
    FotoPaginaPDF() = default;
    FotoPaginaPDF(std::span<const RettangoloPDF> foto)
        : foto_(std::in_place, foto.begin(), foto.end()) {}
    FotoPaginaPDF(const std::vector<RettangoloPDF>& foto) : foto_(foto) {}
    explicit FotoPaginaPDF(PaginaPDF& pagina) : pagina_(&pagina) {}
    std::span<const RettangoloPDF> operator()() const;

private:
    mutable std::optional<std::vector<RettangoloPDF>> foto_;
    PaginaPDF* pagina_ = nullptr;
};

// The boundaries between consecutive anchors of a column: the middle of the best-scoring gap
// between the column's rows (wide gaps, drawn rules across the column's cells from x0 to x1
// score more; a gap crossed by a photo of the column scores less); the midpoint of the two
// anchors when fewer than two rows lie between them.
ConfiniYPDF confini_y(std::vector<AncoraPDF> ancore, std::span<const RigaVisivaPDF> righe, double h,
                      std::span<const SeparatorePDF> separatori, double x0, double x1,
                      const FotoPaginaPDF& foto, double xa, double xb);

// One band per anchor (sorted by y, as confini_y gives them): the boundaries cut the column, and
// the first and last bands reach as far as the typical record does, climbing over the nearby
// rows. y_min and y_max are the page's text extent; `righe_y` the y of the column's rows.
std::vector<BandaPDF> record_della_colonna(std::span<const AncoraPDF> ancore,
                                           std::span<const double> confini, double y_min,
                                           double y_max, std::span<const double> righe_y, double h);
