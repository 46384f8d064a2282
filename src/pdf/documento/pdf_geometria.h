#pragma once

// Positioned pieces of a page (text lines, spans, products with a position, drawn barcodes)
// and the column geometry several readers share. PDF points, y growing downwards.

#include <QRegularExpression>
#include <QString>

#include <initializer_list>
#include <span>
#include <vector>

// A positioned record: left `x`, right `x2`, top `y`, bottom `y2`, font `size`, page width
// `pw`. A value that a record does not carry is 0.
struct RecordPosizionato {
    double x = 0;
    double x2 = 0;
    double y = 0;
    double y2 = 0;
    double size = 0;
    double pw = 0;
};

// Horizontal centre; a missing right edge counts as the left one.
double centro_x_pdf(const RecordPosizionato& r);

// Same-column threshold: 12% of the page width, never below 40 points. The width is the one
// given, else the first `pw` among the records, else their largest right edge, else 600.
double soglia_colonna_pdf(std::span<const RecordPosizionato> pezzi, double larghezza_pagina = 0);
double soglia_colonna_pdf(std::initializer_list<RecordPosizionato> pezzi,
                          double larghezza_pagina = 0);

// Two records stand in one column when their centres are at most the threshold apart.
bool stessa_colonna_pdf(const RecordPosizionato& a, const RecordPosizionato& b);

// ---------------------------------------------------------------------------------------------
// Boxes of pieces, rows, and barcodes given to products.

struct ProdottoPDF;

// A box: left, top, right, bottom.
struct BoxPDF {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    bool operator==(const BoxPDF&) const = default;
};

// Anything that is already a box (a word, a rectangle of the page, a BoxPDF).
template <class T>
concept LatiBoxPDF = requires(const T& t) {
    static_cast<double>(t.x0);
    static_cast<double>(t.y0);
    static_cast<double>(t.x1);
    static_cast<double>(t.y1);
};

// A piece of a page as the box operations see it, whatever it was: a positioned record (a text
// line, a span, a drawn barcode), a product record whose missing position counts as 0, a box,
// or nothing. The conversion makes the box once:
// - nothing is (0, 0, 0, 0);
// - a box keeps its sides, top and bottom swapped when it was given bottom-up;
// - a record's right edge is `x2`, or `x` when that is 0; its bottom is `y2`, or top plus `size`
//   when that is 0, and at least top plus the larger of `size` and 1 when still not below.
// Only records carry a font size and a page width; `record` tells the two kinds apart.
struct PezzoPDF {
    BoxPDF box;
    bool record = false;
    double size = 0;
    double pw = 0;

    PezzoPDF() = default;
    PezzoPDF(const RecordPosizionato& r);
    PezzoPDF(const ProdottoPDF& p);
    template <LatiBoxPDF T>
    PezzoPDF(const T& b)
        : box(b.y1 < b.y0 ? BoxPDF{static_cast<double>(b.x0), static_cast<double>(b.y1),
                                   static_cast<double>(b.x1), static_cast<double>(b.y0)}
                          : BoxPDF{static_cast<double>(b.x0), static_cast<double>(b.y0),
                                   static_cast<double>(b.x1), static_cast<double>(b.y1)}) {}
};

// A product record's position as a positioned record, missing values 0.
RecordPosizionato posizione_prodotto(const ProdottoPDF& p);

inline BoxPDF box_pdf(const PezzoPDF& pezzo) {
    return pezzo.box;
}

// True when the two overlap vertically (the smaller bottom strictly below the larger top).
bool sovrapposizione_y(const PezzoPDF& a, const PezzoPDF& b);
// The vertical gap between the two, 0 when they overlap.
double distanza_y(const PezzoPDF& a, const PezzoPDF& b);

// The vertical tolerance of some pieces: the largest font size among the records (8 when only
// boxes are given) times k, never below the minimum.
double tolleranza_y(std::span<const PezzoPDF> pezzi, double k = 1.2, double minimo = 3);
double tolleranza_y(std::initializer_list<PezzoPDF> pezzi, double k = 1.2, double minimo = 3);

// True when the two stand on one visual row: they overlap vertically, or their gap is at most
// the tolerance of the two.
bool stessa_riga_pdf(const PezzoPDF& a, const PezzoPDF& b, double k = 1.2);

// The page width carried by the first record with one, else 0.
double pagina_w_pdf(std::span<const PezzoPDF> pezzi);
double pagina_w_pdf(std::initializer_list<PezzoPDF> pezzi);

// A barcode with its place on the page: decoded from drawn bars (`disegnato`), or digits that a
// reader found in the text with their position.
struct BarcodePosizionato : RecordPosizionato {
    QString barcode;
    bool disegnato = true;
    bool operator==(const BarcodePosizionato&) const = default;
};

// A column band: the x positions from which a product's column begins and where it ends.
struct BandaColonna {
    double sinistra = 0;
    double destra = 0;
    bool operator==(const BandaColonna&) const = default;
};

// One band per product, in the products' order. A product's row mates are the products whose
// top lies within the row distance of its own (18% of the spread of the tops, at least 40
// points; 90 when the tops do not spread) or that stand on its row; their left edges are the
// row's columns, and a band runs halfway to the neighbouring columns (60 points to the left of
// the first; 40 points past the larger of the product's right edge and its left edge plus 180
// for the last).
std::vector<BandaColonna> bande_colonna_prodotti(const std::vector<ProdottoPDF>& prodotti);

// Gives free barcodes to the products that have none, visiting them from the top, left to right
// on equal tops: each takes the cheapest free barcode centred in its own band (the vertical
// distance, worse for a barcode well above it, plus the horizontal one weighed lightly), or the
// cheapest anywhere when its band holds none. A barcode is given once.
void assegna_barcode_disegnati(std::vector<ProdottoPDF>& prodotti,
                               std::vector<BarcodePosizionato> liberi);

// Gives drawn barcodes to catalogue cards without one, by nearness to a card's text block (the
// page's lines that start where the card's line starts, from 45 points above it to 25 below): a
// barcode at the right of a block or under it is near, one at the left costs six times its
// distance, and one more than 60 points off vertically or costing more than 400 is never given.
// Pairs are taken cheapest first; codes that some product already carries are given to nobody.
void assegna_barcode_schede(std::vector<ProdottoPDF>& prodotti,
                            std::span<const BarcodePosizionato> barcode,
                            std::span<const PezzoPDF> linee);
// The same with the page's text lines as the page layer gives them.
template <class Riga>
void assegna_barcode_schede(std::vector<ProdottoPDF>& prodotti,
                            std::span<const BarcodePosizionato> barcode,
                            const std::vector<Riga>& linee) {
    const std::vector<PezzoPDF> pezzi(linee.begin(), linee.end());
    assegna_barcode_schede(prodotti, barcode, std::span<const PezzoPDF>(pezzi));
}

// A line that ends with "|", "-" or "–", optional blanks and an article code (two or more
// capitals, then capitals and digits holding a digit; the code is group 1), an optional "*" and
// optional blanks: the code line of a catalogue card.
const QRegularExpression& RE_CODICE_FINE_RIGA_PDF();
