#pragma once

// EAN-13 barcodes that a page draws as vector bars, decoded from the bars' rectangles and, when
// a caller asks for it, from an image of the page where the rectangles do not decode; and the
// image scanner that reads an EAN-13 from any region of a page (a barcode printed as a picture
// or in a barcode font).
//
// A bar is a rectangle item of the page's drawings (filled or stroked alike) at least 5.5 points
// high and 0.08 to 5 points wide. No operation fails: what cannot be read gives an empty result.

#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/pdf_geometria.h"

#include <QImage>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

// The bars of one printed barcode, ordered by left edge.
using GruppoBarre = std::vector<RettangoloPDF>;

// The page's drawn EAN-13s in group order: left and right edge of the bars, top of the highest,
// bottom of the lowest, `disegnato` true. A group that does not decode from its rectangles is
// retried from images when asked, for the first 12 such groups of the page. With images a code
// is reported once per page; without, once per place (its left edge and top in whole points).
// Kept with the page for each value of `immagini`, so the readers that ask share one decoding.
const std::vector<BarcodePosizionato>& barcode_disegnati_pdf(PaginaPDF& pagina,
                                                             bool immagini = false);

// The 13 digits of an EAN-13 that a region of the page shows (PDF points), rendered at `dpi`
// and scanned by rows; "" when none is found or the rendering fails.
QString ean13_da_ritaglio_pagina(PaginaPDF& pagina, const RettangoloPDF& regione, double dpi = 400);

// The row scan of a rendered region: a few rows between the top and bottom sixth, each read by
// its outer edges and by its runs of equal colour. "" for an image narrower than 40 or lower
// than 6 pixels.
QString ean13_da_immagine(const QImage& immagine);

// The page's bars; none when its drawings cannot be read.
std::vector<RettangoloPDF> barre_ean_pagina(PaginaPDF& pagina);

// Bars into groups: rows of bars whose tops are within `tolleranza` of the row's first, cut where
// a gap exceeds `distanza`; then the groups of one barcode merged. In the order of rows, left to
// right within a row.
std::vector<GruppoBarre> gruppi_barre_ean(std::vector<RettangoloPDF> barre, double distanza = 5.5,
                                          double tolleranza = 2.5);

// Merges the groups that belong to one barcode (its guard bars longer, or starting higher): two
// groups at most `distanza` apart horizontally, overlapping vertically by at least 0.6 of the
// lower one's height, with at most 40 bars together. The first pair in list order that can be
// merged always is, the merged group taking the earlier place, until no pair can.
std::vector<GruppoBarre> unisci_gruppi_barre_ean(std::vector<GruppoBarre> gruppi,
                                                 double distanza = 5.5);

// The code read from the rectangles of one group (24 bars at least), forwards or mirrored; "".
QString ean13_da_rettangoli(const GruppoBarre& gruppo);

// The code read from images of the group's region: its upper part and its whole height, then
// both widened to hold a whole barcode whose first or last bars are not rectangles; "".
QString ean13_da_clip_pagina(PaginaPDF& pagina, const GruppoBarre& gruppo);

// The code that a string of modules ("1" a bar, "0" a space) holds in a window of 95 starting
// at one of its first eight positions, with the guards, tables and check digit of EAN-13; "".
QString ean13_da_bit(std::string_view bit);

// What the page keeps of its drawn barcodes (see barcode_disegnati_pdf).
struct CacheBarcode {
    std::optional<std::vector<BarcodePosizionato>> senza_immagini;
    std::optional<std::vector<BarcodePosizionato>> con_immagini;
};
