/*
 * Decides whether two positioned pieces share a column, by comparing their horizontal centres with
 * a threshold scaled to the page width.
 */
#include "pdf/pdf_geometria.h"

#include <algorithm>
#include <cmath>

double centro_x_pdf(const RecordPosizionato& r) {
    const double x2 = r.x2 != 0 ? r.x2 : r.x;
    return (r.x + x2) / 2;
}

double soglia_colonna_pdf(std::span<const RecordPosizionato> pezzi, double larghezza_pagina) {
    double w = larghezza_pagina;
    // Written as a negation so that NaN, too, falls through to the next source of width.
    if (!(w > 0)) {
        w = 0;
        for (const auto& r : pezzi) {
            if (r.pw != 0) {
                w = r.pw;
                break;
            }
        }
    }
    if (!(w > 0)) {
        w = 0;
        for (const auto& r : pezzi)
            w = std::max(w, r.x2 != 0 ? r.x2 : r.x);
    }
    if (!(w > 0))
        w = 600;
    // A width of 600 gives 72; a width of 300 would give 36 and is raised to 40.
    return std::max(40.0, 0.12 * w);
}

double soglia_colonna_pdf(std::initializer_list<RecordPosizionato> pezzi, double larghezza_pagina) {
    return soglia_colonna_pdf(std::span<const RecordPosizionato>(pezzi.begin(), pezzi.size()),
                              larghezza_pagina);
}

bool stessa_colonna_pdf(const RecordPosizionato& a, const RecordPosizionato& b) {
    return std::abs(centro_x_pdf(a) - centro_x_pdf(b)) <= soglia_colonna_pdf({a, b});
}
