#pragma once

#include "catalogo/anagrafiche.h"
#include "catalogo/prodotti_master.h"
#include "core/fogli_cassa.h"

#include <QString>

// A small shop for the editor tests: VAT 22 and 10; categories AN "Alimentari" and C
// "Cosmesi"; departments AN22 and C10.
Anagrafiche negozio_editor();

// One product row of 50 cells with ID, description, department, category, base price and
// Tag 1 (empty values leave their cells empty).
RigaValori riga_editor(const QString& id, const QString& desc, const QString& reparto = {},
                       const QString& categoria = {}, const Valore& prezzo = Valore(),
                       const QString& tag1 = {});

// Writes a workbook with a VAT sheet and `Prodotti` holding the rows from row 2 (codes as text
// cells); with `reparti` a "Reparti" sheet follows `Prodotti`.
void scrivi_libro_editor(const QString& percorso, const std::vector<RigaValori>& righe,
                         bool reparti = false);
