#pragma once

#include "catalogo/anagrafiche.h"
#include "piattaforma/valore.h"
#include "piattaforma/xlsx/libro.h"

#include <QString>
#include <QStringList>

#include <array>
#include <set>
#include <utility>
#include <vector>

// What every import preview shares: which product columns it shows, the table's titles and
// widths, taking the rows or cells the user unticked back out of the trial workbook, and the
// departments in use that the registries do not have yet. (The text of a cell in a preview is
// formatta_cella, in core/prezzi_codici.h.)

// The Prodotti columns (from 1) a preview of new products reads back: ID, description,
// department, base price, barcode, supplier's product code and the brand tag's column.
std::array<int, 7> colonne_anteprima_prodotti();

// The preview table's titles and widths in pixels, matching those columns; the last title is
// the brand tag's name.
std::vector<std::pair<QString, int>> colonne_tabella_prodotti();

// Deletes from an open Prodotti sheet the new rows whose preview index (from 0) is unticked;
// the new rows are the `n_inseriti` rows from sheet row `riga_prima`. Indexes outside them are
// ignored and the header row is never deleted. Gives how many new rows remain.
int togli_nuovi_esclusi_da_workbook(Foglio& ws, int riga_prima, int n_inseriti,
                                    const std::set<int>& esclusi);

// The same on a trial workbook (its Prodotti sheet, else the active one), saved safely when a
// row went. The new rows are the last `n_inseriti` rows that hold a value: formatted empty rows
// below them are not taken for new products. Without a path, new rows or unticked indexes the
// file is not opened. Raises when the workbook cannot be opened or saved.
int togli_nuovi_esclusi_da_temp(const QString& percorso, int n_inseriti,
                                const std::set<int>& esclusi);

// For tools that change cells in place: writes back, into column `colonna` (from 1) of a trial
// workbook, the previous value of every unticked preview item; an item holds its previous
// value at `idx_valore` and its sheet row (a whole number) at `idx_riga`. Items too short, rows
// that are not whole numbers of product rows and indexes outside the list are skipped. Nothing
// happens without a path, unticked indexes or the file. Gives the number of cells put back;
// raises when the workbook cannot be opened or saved.
int ripristina_celle_esclusi_in_temp(const QString& percorso, const std::vector<RigaValori>& elenco,
                                     const std::set<int>& esclusi, int colonna, int idx_valore,
                                     int idx_riga);

// The department IDs in use (trimmed) that are no active department of the registries,
// without repeats, sorted, joined by ", "; the empty text when all exist or when the registry
// "Reparti" has no rows (registries not loaded).
QString reparti_mancanti_testo(const QStringList& id_reparti, const Anagrafiche& a);
QString reparti_mancanti_testo(const QStringList& id_reparti);
