#pragma once

// Tables drawn on test pages: rows of cell texts laid out on fixed column edges, with or
// without ruling lines.

#include "supporto/pdf_di_prova.h"

#include <QString>

#include <vector>

using TestiTabellaProva = std::vector<std::vector<QString>>;

// The cells' texts, each 3 points right of its cell's left edge, with its baseline `alto` - 6
// points below the row's top; rows `alto` points high from y down.
inline void celle_di_prova(PaginaDiProva& p, const std::vector<double>& xs, double y,
                           const TestiTabellaProva& testi, double size = 8, double alto = 16) {
    for (const auto& riga : testi) {
        for (size_t k = 0; k < riga.size() && k + 1 < xs.size(); ++k) {
            if (!riga[k].isEmpty())
                p.testo(xs[k] + 3, y + alto - 5, riga[k], size);
        }
        y += alto;
    }
}

// The same with a ruling line around every cell.
inline void tabella_rigata_di_prova(PaginaDiProva& p, const std::vector<double>& xs, double y,
                                    const TestiTabellaProva& testi, double size = 8,
                                    double alto = 16) {
    const double fondo = y + alto * static_cast<double>(testi.size());
    for (size_t r = 0; r <= testi.size(); ++r)
        p.linea(xs.front(), y + alto * static_cast<double>(r), xs.back(),
                y + alto * static_cast<double>(r));
    for (double x : xs)
        p.linea(x, y, x, fondo);
    celle_di_prova(p, xs, y, testi, size, alto);
}
