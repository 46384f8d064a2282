#pragma once

// The ruled tables of a scanned page. A scan is one picture over the whole page; the searchable
// copy puts the recognised words over it as text, but its rules are pixels, not drawings, so the
// ruling-line table detection finds no table there, and a ruled price list read from its scan
// loses the cells it has on the original. The rules are found again in the picture: long thin
// runs of dark pixels, across or down the page.

#include "pdf/documento/tabelle_pdf.h"

#include <QImage>

#include <vector>

// The rules of a grey page image (8 bits, one channel) as segments in points, `punti_per_pixel`
// points a pixel: runs of pixels darker than three quarters of the image's median grey, at
// least a fortieth of the image's longer side long (a gap of one pixel bridged), and nowhere
// thicker than 0.4 % of that side, so that letters, grey fills and thick bars are no rules.
// Each pixel row or column of a rule gives its own segment; the table detection joins them.
// Nothing for another image type or an empty image.
std::vector<SegmentoTabelle> linee_immagine_pdf(const QImage& grigio, double punti_per_pixel);

// Whether a page is a scan with text: no straight drawn part, a picture (not a mask) covering at
// least nine tenths of the page, and some words.
bool pagina_scansionata_pdf(PaginaPDF& pagina);

// The tables of a scanned page found by the ruling-line method on its words and on the rules
// seen in its picture, rendered at the picture's own resolution (100 to 300 dpi); none for a page
// that is no scan, or when the rendering or the detection fails.
std::vector<TabellaPdf> tabelle_scansione_pdf(PaginaPDF& pagina);
