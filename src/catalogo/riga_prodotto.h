#pragma once

// The one writer of a new product row in the working workbook's `Prodotti` sheet, shared by
// every tool that adds products, and the supplier's ID from its name.

#include "piattaforma/valore.h"

#include <QString>

#include <optional>

class Foglio;
struct Anagrafiche;

// Writes a new product into row `riga` of an open `Prodotti` sheet: ID, description without the
// display-box wording, department, and, when given, category, base price (a number, or the
// price text when it is no number), codes (as text cells, so leading zeros and long digit runs
// stay), supplier ID, cost and the brand in the brand tag's column. No other cell is touched;
// nothing is saved.
void scrivi_riga_prodotto(Foglio& ws, int riga, const QString& id_prodotto, const QString& desc,
                          const QString& id_reparto, const QString& id_categoria,
                          const Valore& prezzo, std::optional<double> costo, const QString& barcode,
                          const QString& codforn, const QString& marchio,
                          const QString& id_fornitore = {}, const QString& barcode2 = {});

// The ID of the active supplier whose name matches (trimmed, blanks collapsed, any case); the
// empty text when none does or the registries cannot be read.
QString id_fornitore_da_nome(const QString& nome);
// The same over a registries snapshot the caller holds.
QString id_fornitore_da_nome(const Anagrafiche& a, const QString& nome);
