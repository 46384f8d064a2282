#pragma once

#include "piattaforma/valore.h"

#include <QString>

#include <map>
#include <vector>

// One product row of a test workbook: column (from 1) → value.
using CelleProdotto = std::map<int, Valore>;

// Writes a working workbook with a `Prodotti` sheet (a header, then one row per product from
// row 2) and a "Reparti" sheet, creating its folders; returns the path. With `prodotti` false
// the workbook has no `Prodotti` sheet.
QString scrivi_listino_prova(const QString& percorso, const std::vector<CelleProdotto>& righe,
                             bool prodotti = true);

// Sets a file's modification time `secondi` seconds later than it is, as a save would.
void sposta_orario(const QString& percorso, int secondi);
