#pragma once

// The trial-copy writer for one column of the working workbook's `Prodotti` sheet, shared by the
// base-price update, the smart import (base prices and new products) and the promotions: the
// working workbook itself is never written here; the caller confirms the copy later
// (core/copia_prova.h).

#include "piattaforma/valore.h"

#include <QString>

#include <map>

// Writes a copy of `origine` into `percorso_temp` with every value of `valori` (sheet row, from
// 1, to its value) put into `colonna` (1-based) of `Prodotti`; returns `percorso_temp`.
//
// Cells not mentioned are untouched, formats included; a written cell keeps its formatting and
// loses a formula; an empty Valore empties the cell; a text stays a text (never a formula).
// Rows below 1 are ignored. The copy is written whole and then put in place in one step, so an
// older copy at `percorso_temp` is replaced, never left half written.
//
// Raises ErroreFile when `origine` is not a readable workbook or has no `Prodotti` sheet, and
// ErroreIO / ErrorePermessi when it cannot be read or the copy cannot be written; `origine` is
// never changed.
QString scrivi_valori_su_copia(const QString& origine, int colonna,
                               const std::map<int, Valore>& valori, const QString& percorso_temp);
