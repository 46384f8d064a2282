#include "prodotti_prova.h"

#include "core/layout_master.h"

namespace {

RigaAnagrafica riga_anagrafica_editor(const QStringList& colonne,
                                      const std::vector<Valore>& valori) {
    RigaAnagrafica r;
    for (int i = 0; i < colonne.size() && i < static_cast<int>(valori.size()); ++i) {
        r.imposta(colonne.at(i), valori[static_cast<std::size_t>(i)]);
    }
    return r;
}

} // namespace

Anagrafiche negozio_editor() {
    Anagrafiche a;
    const QStringList iva = {"ID", "Descrizione", "Tasso %"};
    a.fogli.imposta("Aliquote IVA",
                    FoglioAnagrafica{iva,
                                     {riga_anagrafica_editor(iva, {"v22", "Ordinaria", 22}),
                                      riga_anagrafica_editor(iva, {"v10", "Ridotta", 10})}});
    const QStringList cat = {"ID", "Descrizione"};
    a.fogli.imposta("Categorie",
                    FoglioAnagrafica{cat,
                                     {riga_anagrafica_editor(cat, {"AN", "Alimentari"}),
                                      riga_anagrafica_editor(cat, {"C", "Cosmesi"})}});
    const QStringList rep = {"ID", "Descrizione", "Aliquota IVA"};
    a.fogli.imposta(
        "Reparti", FoglioAnagrafica{rep,
                                    {riga_anagrafica_editor(rep, {"AN22", "Alimentari 22%", "v22"}),
                                     riga_anagrafica_editor(rep, {"C10", "Cosmesi 10%", "v10"})}});
    return a;
}

RigaValori riga_editor(const QString& id, const QString& desc, const QString& reparto,
                       const QString& categoria, const Valore& prezzo, const QString& tag1) {
    RigaValori r(N_COLONNE_PRODOTTI);
    const auto metti = [&r](int colonna, const QString& testo) {
        if (!testo.isEmpty()) {
            r[static_cast<std::size_t>(colonna - 1)] = Valore(testo);
        }
    };
    metti(COL_ID, id);
    metti(COL_DESCRIZIONE, desc);
    metti(COL_REPARTO, reparto);
    metti(COL_CATEGORIA, categoria);
    metti(col_tag(1), tag1);
    r[COL_PREZZO_BASE - 1] = prezzo;
    return r;
}
