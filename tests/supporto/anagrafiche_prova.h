#pragma once

// Registries built by a test: sheets from titles and rows of values, and a small shop whose
// VAT rows, categories and departments cover the ways a department is found.

#include "catalogo/anagrafiche.h"
#include "core/fogli_cassa.h"
#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <vector>

inline const QString DA_ELIMINARE_PROVA = QStringLiteral("Da Eliminare (default: No)");

inline FoglioAnagrafica foglio_anagrafica(const QStringList& colonne,
                                          const std::vector<std::vector<Valore>>& righe) {
    FoglioAnagrafica f;
    f.colonne = colonne;
    for (const auto& valori : righe) {
        RigaAnagrafica r;
        for (int i = 0; i < colonne.size() && i < static_cast<int>(valori.size()); ++i) {
            r.imposta(colonne.at(i), valori[static_cast<std::size_t>(i)]);
        }
        f.righe.push_back(std::move(r));
    }
    return f;
}

// VAT rows v22 (22 %), v10a and v10b (both 10 %), v4 (4 %, deleted); categories AN
// "Alimentari", B "Bevande", C "Cosmesi", Z "Vuota" (no department), X (deleted); departments
// AN22 (v22), AN1 (v10a, the first 10 % row), AN2 (v10b), B22 (pointing to no VAT row), C10
// (v10a) and AN99 (deleted).
inline Anagrafiche negozio_prova() {
    Anagrafiche a;
    const QStringList intestazione_aliquote{"ID", "Descrizione", "Tasso %", DA_ELIMINARE_PROVA};
    a.fogli.imposta("Aliquote IVA",
                    foglio_anagrafica(intestazione_aliquote, {{"v22", "Ordinaria", 22},
                                                              {"v10a", "Ridotta", 10.0},
                                                              {"v10b", "Ridotta bis", "10"},
                                                              {"v4", "Minima", 4, "Sì"}}));
    a.fogli.imposta("Categorie", foglio_anagrafica({"ID", "Descrizione", DA_ELIMINARE_PROVA},
                                                   {{"C", "Cosmesi"},
                                                    {"AN", "Alimentari"},
                                                    {"B", "Bevande"},
                                                    {"Z", "Vuota"},
                                                    {"X", "Vecchia", "Sì"}}));
    a.fogli.imposta("Reparti",
                    foglio_anagrafica({"ID", "Descrizione", "Aliquota IVA", DA_ELIMINARE_PROVA},
                                      {{"C10", "Cosmesi 10%", "v10a"},
                                       {"AN2", "Alimentari bis", "v10b"},
                                       {"AN22", "Alimentari 22%", "v22"},
                                       {"AN1", "Alimentari ridotta", "v10a"},
                                       {"B22", "Bevande 22%", "v99"},
                                       {"AN99", "Cancellato", "v22", "Sì"}}));
    return a;
}
