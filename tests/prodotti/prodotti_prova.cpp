/*
 * Builds the test data of the product editor: an in-memory shop, single product rows, and a
 * workbook on disk made from such rows. The rows from riga_editor go to scrivi_libro_editor, which
 * places the first at row 2, under the headings. The codes used in the rows and on the sheets
 * match the IDs of the shop, so a row with department AN22 finds its VAT rate through v22.
 */
#include "prodotti_prova.h"

#include "core/layout_master.h"
#include "core/salvataggi.h"
#include "piattaforma/xlsx/libro.h"

namespace {

RigaAnagrafica riga_anagrafica_editor(const QStringList& colonne,
                                      const std::vector<Valore>& valori) {
    RigaAnagrafica r;
    // Stops at the shorter of the two lists, so columns without a value are simply not set.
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
    // The third column links each department to a rate by its ID: AN22 to v22, C10 to v10. These
    // IDs must exist in the VAT sheet above.
    const QStringList rep = {"ID", "Descrizione", "Aliquota IVA"};
    a.fogli.imposta(
        "Reparti", FoglioAnagrafica{rep,
                                    {riga_anagrafica_editor(rep, {"AN22", "Alimentari 22%", "v22"}),
                                     riga_anagrafica_editor(rep, {"C10", "Cosmesi 10%", "v10"})}});
    return a;
}

RigaValori riga_editor(const QString& id, const QString& desc, const QString& reparto,
                       const QString& categoria, const Valore& prezzo, const QString& tag1) {
    // Every cell starts empty, and the row always has the full width whatever is filled in.
    RigaValori r(N_COLONNE_PRODOTTI);
    const auto metti = [&r](int colonna, const QString& testo) {
        if (!testo.isEmpty()) {
            // Only a non-empty text is stored, so a missing field stays an empty cell instead of
            // one holding an empty text.
            r[static_cast<std::size_t>(colonna - 1)] = Valore(testo);
        }
    };
    metti(COL_ID, id);
    metti(COL_DESCRIZIONE, desc);
    metti(COL_REPARTO, reparto);
    metti(COL_CATEGORIA, categoria);
    metti(col_tag(1), tag1);
    // Stored as given, number or text; the default argument leaves the cell empty.
    r[COL_PREZZO_BASE - 1] = prezzo;
    return r;
}

void scrivi_libro_editor(const QString& percorso, const std::vector<RigaValori>& righe,
                         bool reparti) {
    // The order here fixes the indexes used below: 0 for VAT, 1 for the products, 2 for the
    // departments when asked for.
    QStringList fogli{QStringLiteral("Aliquote IVA"), QStringLiteral("Prodotti")};
    if (reparti) {
        fogli << QStringLiteral("Reparti");
    }
    Libro wb = nuovo_libro(fogli);
    Foglio& iva = wb.foglio(0);
    iva.imposta_riga(1, {Valore("ID"), Valore("Tasso %")});
    iva.imposta_riga(2, {Valore("v22"), Valore(22)});
    if (reparti) {
        Foglio& rep = wb.foglio(2);
        rep.imposta_riga(1, {Valore("ID"), Valore("Descrizione")});
        rep.imposta_riga(2, {Valore("AN22"), Valore("Alimentari 22%")});
    }
    Foglio& p = wb.foglio(1);
    RigaValori titoli;
    for (int c = 1; c <= N_COLONNE_PRODOTTI; ++c) {
        // Numbered headings stand in row 1, from "Colonna 1" on.
        titoli.emplace_back(QStringLiteral("Colonna %1").arg(c));
    }
    p.imposta_riga(1, titoli);
    // One flag per column, moved from 1-based column numbers to 0-based positions. The same flags
    // go with every row, so codes such as 00123 are written as text cells and keep their zeros.
    std::vector<bool> testo(N_COLONNE_PRODOTTI, false);
    for (const int c : COLONNE_TESTO_PRODOTTI) {
        testo[static_cast<std::size_t>(c - 1)] = true;
    }
    // Tests rely on this numbering: the fourth row given ends up in sheet row 5.
    int n = 2;
    for (const RigaValori& r : righe) {
        p.imposta_riga(n++, r, testo);
    }
    salva_libro(wb, percorso);
}
