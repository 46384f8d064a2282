#pragma once

// The descriptions of a reading in order, the form most reader tests compare against.

#include "pdf/documento/risultato_pdf.h"

#include <QStringList>

#include <vector>

inline QStringList descrizioni(const std::vector<ProdottoPDF>& prodotti) {
    QStringList d;
    for (const ProdottoPDF& p : prodotti)
        d << p.desc;
    return d;
}
