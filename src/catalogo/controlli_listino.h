#pragma once

#include "catalogo/anagrafiche.h"
#include "catalogo/controlli_qualita.h"
#include "catalogo/prodotti_master.h"

#include <QStringList>

// The quality checks wired to the shared state: the working workbook of the linked folder
// and the departments of the registries, so that callers need not assemble the checks'
// context by hand.

// The IDs of the active rows of the registry "Reparti", as trimmed texts, in sheet order
// (rows without an ID left out).
QStringList id_reparti_attivi(const Anagrafiche& a);

// The checks' context for the working workbook (`percorso_listino_lavoro`) and the given
// registries (the current snapshot by default, kept alive by the context's lookup).
ContestoControlli contesto_controlli_listino();
ContestoControlli contesto_controlli_listino(std::shared_ptr<const Anagrafiche> a);

// The products of the working workbook and their findings. The findings point into
// `letti.record`, which lives as long as this value (moving it keeps them valid).
struct ControlloListino {
    ProdottiLetti letti;
    EsitoControlli esito;
};

// Reads the working workbook's products and runs the fourteen checks over them. Without a
// working workbook: no products and nothing unreadable.
ControlloListino controlla_listino_lavoro();
