#pragma once

// Positioned pieces of a page (text lines, spans, products with a position, drawn barcodes)
// and the column geometry several readers share. PDF points, y growing downwards.

#include <initializer_list>
#include <span>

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
