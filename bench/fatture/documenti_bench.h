#pragma once

// The "documenti" list of fattura_bench: one entry per invoice document in the file, whatever
// reader found it, so that readings of different kinds print alike.

#include "core/salvataggi.h"

#include <QString>

#include <optional>
#include <vector>

struct DocumentoBench {
    QString numero;
    QString data;                 // YYYY-MM-DD
    std::optional<double> totale; // declared document total
    int righe = 0;                // every detail line as written, goods or not
    double somma_righe = 0;       // their amounts summed
    int righe_merce = 0;          // goods lines the chosen reading kept, before any merge
};

// [{"numero", "data", "totale" (number or null), "righe", "somma_righe" (2 decimals),
// "righe_merce"}, ...] in the order given.
Json json_documenti_bench(const std::vector<DocumentoBench>& documenti);
