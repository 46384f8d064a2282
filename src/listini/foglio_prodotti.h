#pragma once

// The working workbook's `Prodotti` sheet read once, row after row, the way the matching tools
// look at it: as the table reader would give it with the first row as titles (cells as texts,
// sheet row = table position + 2, empty rows between products kept), but streamed, so that a
// workbook of a hundred thousand products costs neither the table's memory nor its cell limit.

#include "piattaforma/valore.h"

#include <QString>

#include <functional>

struct LetturaProdotti {
    int larghezza = 0; // columns, as wide as the widest row up to its last filled cell
    int righe = 0;     // product rows, up to the last filled one
};

// Calls `per_riga(riga, valori)` for every row below the titles that holds a cell (sheet row
// from 2; valori: index = column - 1). Raises ErroreFile when the workbook cannot be read or
// has no `Prodotti` sheet, ErroreIO / ErrorePermessi when it cannot be read from disk.
LetturaProdotti scorri_prodotti(const QString& master,
                                const std::function<void(int, const RigaValori&)>& per_riga);

// The text of a column (1-based) as the table gives it, trimmed; empty for an empty cell or a
// column past the row's end.
QString testo_prodotto(const RigaValori& valori, int colonna);
