/*
 * Exercises the functions that read departments, categories and VAT rates from registry sheets
 * held in memory, then the form descriptions, cell texts and product lookup built on the same
 * sheets. Most tests start from negozio(), whose sheets are put together by foglio(), and replace
 * one whole sheet with fogli.imposta to change a single condition. The registries are passed as an
 * argument, so these tests stay independent of each other. The exceptions are the category
 * mapping, which lives in the shared configuration and has to be reset around its test, and the
 * missing-department check, whose messages are caught by PorteFinte.
 */
#include "catalogo/anagrafiche.h"
#include "catalogo/moduli_anagrafiche.h"
#include "catalogo/reparti_iva.h"
#include "core/impostazioni.h"
#include "supporto/porte_finte.h"

#include <gtest/gtest.h>

namespace {

// Pairs each value with the column of the same position and stops at the shorter of the two. A row
// with fewer values than columns therefore has no entry at all for the trailing ones: {"v22",
// "Ordinaria", 22} gets no deletion key, which is how the active rows below are written. Values
// beyond the last column are dropped.
FoglioAnagrafica foglio(const QStringList& colonne, const std::vector<std::vector<Valore>>& righe) {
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

const QString DA_ELIMINARE_REPARTI_IVA = QStringLiteral("Da Eliminare (default: No)");

// A small shop: VAT rows 22 % (id v22), 10 % (v10), 4 % (v4, deleted); categories AN and C;
// departments AN10, AN22, C10, and AN4 pointing to the 22 % row.
Anagrafiche negozio() {
    Anagrafiche a;
    // The three rates are deliberately of different types, an integer, a double and a text,
    // because cells can hold any of them and the lookups must give the same kind of answer. The v4
    // row is marked with "Sì" and the category X further down with "1"; both marks must count as
    // deleted.
    a.fogli.imposta(
        "Aliquote IVA",
        foglio({"ID", "Descrizione", "Tasso %", DA_ELIMINARE_REPARTI_IVA},
               {{"v22", "Ordinaria", 22}, {"v10", "Ridotta", 10.0}, {"v4", "Minima", "4", "Sì"}}));
    a.fogli.imposta("Categorie",
                    foglio({"ID", "Descrizione", DA_ELIMINARE_REPARTI_IVA},
                           {{"AN", "Alimentari"}, {"C", "Cosmesi"}, {"X", "Vecchia", "1"}}));
    // The rows are out of ID order so that the menu tests can tell sorting from sheet order. The
    // row an5 has no rate and a lower-case code, and AN99 is the deleted department.
    a.fogli.imposta("Reparti",
                    foglio({"ID", "Descrizione", "Aliquota IVA", DA_ELIMINARE_REPARTI_IVA},
                           {{"C10", "Cosmesi 10%", "v10"},
                            {"AN22", "Alimentari 22%", "v22"},
                            {"AN10", "Alimentari 10%", "v10"},
                            {"an5", "minuscolo"},
                            {"AN99", "Cancellato", "v22", "Sì"}}));
    return a;
}

} // namespace

// A department code is a category code followed by a number that runs to the end of the text.
// "AN5.5" leaves "5.5" and passes, while "AN5." leaves an unfinished decimal and "ANX" leaves a
// letter, so both give no category. The comparison respects case, which is why "an22" finds
// nothing although AN exists.
TEST(RepartiIva, CategoriaDiRepartoSeguitaDaCifre) {
    const Anagrafiche a = negozio();
    struct Caso {
        QString reparto;
        std::optional<QString> categoria;
    } casi[] = {
        {"AN10", "AN"},       {"AN22", "AN"},  {"C10", "C"},           {"ANX", std::nullopt},
        {"AN", std::nullopt}, {"AN5.5", "AN"}, {"AN5.", std::nullopt}, {"an22", std::nullopt},
        {"X10", std::nullopt}}; // X is marked for deletion
    for (const auto& c : casi) {
        EXPECT_EQ(categoria_di_reparto(a, c.reparto), c.categoria) << c.reparto.toStdString();
    }
}

// Both codes fit "C10": C leaves "10" and C1 leaves "0", each a valid number. Sheet order decides,
// not length, so swapping the two rows swaps the answer.
TEST(RepartiIva, CategoriaPiuCortaVinceSoloSePrimaNelFoglio) {
    Anagrafiche a;
    a.fogli.imposta("Categorie", foglio({"ID", "Descrizione"}, {{"C", "Corta"}, {"C1", "Lunga"}}));
    EXPECT_EQ(categoria_di_reparto(a, "C10"), QString("C"));
    a.fogli.imposta("Categorie", foglio({"ID", "Descrizione"}, {{"C1", "Lunga"}, {"C", "Corta"}}));
    EXPECT_EQ(categoria_di_reparto(a, "C10"), QString("C1"));
}

TEST(RepartiIva, CodiciConSimboliNonSonoEspressioni) {
    // A category code from an export is compared as text: "A.+" must not match "AB10".
    Anagrafiche a;
    a.fogli.imposta("Categorie",
                    foglio({"ID", "Descrizione"}, {{"A.+", "Strana"}, {"(", "Parentesi"}}));
    EXPECT_EQ(categoria_di_reparto(a, "AB10"), std::nullopt);
    EXPECT_EQ(categoria_di_reparto(a, "A.+10"), QString("A.+"));
    // Read as a regular expression, a lone parenthesis would be an invalid pattern. As plain text
    // it is an ordinary prefix, and "(22" leaves the number 22.
    EXPECT_EQ(categoria_di_reparto(a, "(22"), QString("("));
}

// The rate is looked up through the department's row first: AN22 points to v22, whose rate is 22.
// The digits in the code are only the fallback. A code with neither a row nor digits, such as
// "ZZ", gives an empty text, and spaces around the code are ignored.
TEST(RepartiIva, IvaDiReparto) {
    Anagrafiche a = negozio();
    EXPECT_EQ(iva_di_reparto(a, "AN22"), "22");
    EXPECT_EQ(iva_di_reparto(a, " C10 "), "10");
    EXPECT_EQ(iva_di_reparto(a, "ZZ"), "");
    EXPECT_EQ(iva_di_reparto(a, ""), "");
    // The VAT row goes: the rate still comes from the code.
    a.fogli.imposta("Aliquote IVA", foglio({"ID", "Tasso %"}, {{"v10", 10}}));
    EXPECT_EQ(iva_di_reparto(a, "AN22"), "22");
    // A department pointing to another rate than its digits says: the VAT row wins.
    a.fogli.imposta("Reparti", foglio({"ID", "Aliquota IVA"}, {{"AN22", "v10"}}));
    EXPECT_EQ(iva_di_reparto(a, "AN22"), "10");
}

// The department is sought by its composed code first, so AN and "22%" give AN22 once the percent
// sign is removed. An empty category or an empty rate gives an empty ID instead of a partial
// match.
TEST(RepartiIva, RepartoDaCategoriaEAliquota) {
    Anagrafiche a = negozio();
    EXPECT_EQ(id_reparto_da_cat_iva(a, "AN", "22%"), "AN22");
    EXPECT_EQ(id_reparto_da_cat_iva(a, "C", "22"), ""); // no C22, no C department on v22
    EXPECT_EQ(id_reparto_da_cat_iva(a, "", "22"), "");
    EXPECT_EQ(id_reparto_da_cat_iva(a, "AN", ""), "");
    // AN22 is now absent, so the search falls back to a department of the category whose VAT row
    // has the wanted rate. AN4 points to v22 and is chosen despite the 4 in its code; AN10 points
    // to v10 and is passed over.
    a.fogli.imposta("Reparti", foglio({"ID", "Descrizione", "Aliquota IVA"},
                                      {{"AN10", "Dieci", "v10"}, {"AN4", "Quattro?", "v22"}}));
    EXPECT_EQ(id_reparto_da_cat_iva(a, "AN", "22%"), "AN4");
}

// The two lookups differ on unknown codes. Free text must lead to an active department or it gives
// an empty ID, whereas a cell keeps a code that the registry does not have, so "XY99" comes back
// unchanged. Cell texts that stand for a missing value, such as "n/d" or "NaN" with spaces around
// it, become empty.
TEST(RepartiIva, RepartoDaTestoEDaCella) {
    const Anagrafiche a = negozio();
    // A menu label is accepted as input: the code in front of the separator is what identifies the
    // department, so a label chosen from a menu can be passed back as it is.
    EXPECT_EQ(id_reparto_da_testo(a, "AN22 · Alimentari 22%"), "AN22");
    EXPECT_EQ(id_reparto_da_testo(a, "AN"), "AN10"); // first AN department in ID order
    EXPECT_EQ(id_reparto_da_testo(a, "Scegli..."), "");
    EXPECT_EQ(id_reparto_da_testo(a, "AN99"), ""); // deleted
    EXPECT_EQ(id_reparto_da_cella(a, Valore("n/d")), "");
    EXPECT_EQ(id_reparto_da_cella(a, Valore(" NaN ")), "");
    EXPECT_EQ(id_reparto_da_cella(a, Valore("XY99")), "XY99");
    EXPECT_EQ(id_reparto_da_cella(a, Valore("C10")), "C10");
}

TEST(RepartiIva, CategoriaDaTesto) {
    // The category mapping is part of the shared configuration. A mapping left behind by another
    // test could turn the empty result expected for "Profumi" into a category, so the state is
    // reset before the first lookup.
    ripristina_stato_condiviso();
    const Anagrafiche a = negozio();
    // A label, a bare code and a description with stray spaces all lead to the same kind of ID.
    // The menu placeholder and a dash mean that nothing was chosen.
    EXPECT_EQ(id_categoria_da_testo(a, "AN · Alimentari"), "AN");
    EXPECT_EQ(id_categoria_da_testo(a, "C"), "C");
    EXPECT_EQ(id_categoria_da_testo(a, " Cosmesi "), "C");
    EXPECT_EQ(id_categoria_da_testo(a, "Scegli..."), "");
    EXPECT_EQ(id_categoria_da_testo(a, "-"), "");
    EXPECT_EQ(id_categoria_da_testo(a, "Vecchia"), ""); // deleted row
    EXPECT_EQ(id_categoria_da_testo(a, "Profumi"), "");
    // The mapping links a name from outside the registry to a category ID. The same text that gave
    // nothing one line earlier now gives C, which shows that the configuration is read at each
    // call.
    aggiorna_config([](Config& c) { c["mappatura_categorie"] = {{"Profumi", "C"}}; });
    EXPECT_EQ(id_categoria_da_testo(a, "Profumi"), "C");
    // Without this second reset the mapping would remain in the process for whichever test runs
    // next.
    ripristina_stato_condiviso();
}

TEST(RepartiIva, Menu) {
    const Anagrafiche a = negozio();
    const MenuAnagrafica reparti = opzioni_reparti(a);
    QStringList ids;
    // The second half of each menu entry is the ID and the first half is the label shown to the
    // user.
    for (const auto& v : reparti) {
        ids << v.second;
    }
    // The order ignores case, since a case-sensitive sort would put an5 after C10. Digits compare
    // as text, so AN22 comes before an5 because 2 sorts before 5. The deleted AN99 is left out.
    EXPECT_EQ(ids, QStringList({"AN10", "AN22", "an5", "C10"}));
    EXPECT_EQ(reparti.front().first, "AN10 · Alimentari 10%");
    EXPECT_EQ(etichetta_reparto(a, "C10"), "C10 · Cosmesi 10%");
    // A code without a row is its own label, so the user still sees what the product holds. A
    // blank code gives an empty label here, but a dash in the variant for the mode screen.
    EXPECT_EQ(etichetta_reparto(a, "ZZ"), "ZZ");
    EXPECT_EQ(etichetta_reparto(a, " "), "");
    EXPECT_EQ(etichetta_reparto_modalita(a, " "), "—");
    EXPECT_EQ(etichetta_categoria(a, "AN"), "AN · Alimentari");

    // Filtering by category is case-sensitive: an5 is missing although it differs from an AN code
    // only in case. The placeholder heads the list even when no department fits.
    EXPECT_EQ(valori_reparto_per_categoria(a, "AN"),
              QStringList({"Scegli...", "AN10 · Alimentari 10%", "AN22 · Alimentari 22%"}));
    EXPECT_EQ(valori_reparto_per_categoria(a, "Q"), QStringList({"Scegli..."}));
    // The rate orders this list instead of filtering it. The 10 % departments AN10 and C10 come
    // first, then the others, and each group keeps the ID order. An an5 without any rate falls in
    // the second group.
    EXPECT_EQ(valori_reparto_per_iva(a, "10%"),
              QStringList({"Scegli...", "AN10 · Alimentari 10%", "C10 · Cosmesi 10%",
                           "AN22 · Alimentari 22%", "an5 · minuscolo"}));
}

TEST(RepartiIva, MenuIvaSemplice) {
    Anagrafiche a = negozio();
    // The deleted 4 % row is not offered. With no registry loaded at all, the next check expects a
    // fixed list of rates, so the menu is usable before any workbook is read.
    EXPECT_EQ(valori_iva_scelta(a), QStringList({"Scegli...", "10%", "22%"}));
    EXPECT_EQ(valori_iva_scelta(Anagrafiche{}),
              QStringList({"Scegli...", "0%", "4%", "5%", "10%", "22%"}));
    // Covers the merging and sorting of rates. "22,0" and 22 are the same number and give one
    // entry, the comma being read as a decimal separator. Numbers are sorted by value, so 4 and
    // 5.5 come before 22, and a rate that is no number goes last as its own text.
    a.fogli.imposta("Aliquote IVA",
                    foglio({"ID", "Tasso %"},
                           {{"a", "22,0"}, {"b", 4}, {"c", 22}, {"d", "esente"}, {"e", 5.5}}));
    EXPECT_EQ(valori_iva_scelta(a), QStringList({"Scegli...", "4%", "5.5%", "22%", "esente%"}));
    EXPECT_EQ(iva_da_menu_semplice("22%"), "22");
    EXPECT_EQ(iva_da_menu_semplice("Scegli..."), "");
}

TEST(RepartiIva, AliquotaETestoDiAliquota) {
    const Anagrafiche a = negozio();
    const RigaAnagrafica* r = aliquota_per_tasso(a, "10");
    // Stops the test when there is no row, because the next line dereferences the pointer.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(valore_riga_colonna(*r, "ID"), Valore("v10"));
    // This lookup does not remove the percent sign, unlike id_reparto_da_cat_iva. A caller holding
    // a menu text has to pass it through iva_da_menu_semplice first.
    EXPECT_EQ(aliquota_per_tasso(a, "22%"), nullptr); // no number
    EXPECT_EQ(aliquota_per_tasso(a, "4"), nullptr);   // deleted row
    EXPECT_EQ(descrizione_aliquota(a, Valore("v22")), "22%");
    EXPECT_EQ(descrizione_aliquota(a, Valore("v10")), "10%"); // 10.0 shown without ".0"
    EXPECT_EQ(descrizione_aliquota(a, Valore("v4")), "4%");   // deleted rows still named
    // An ID with no VAT row is returned as it is, so the cell does not appear blank.
    EXPECT_EQ(descrizione_aliquota(a, Valore("zz")), "zz");
}

TEST(RepartiIva, ModiCampiEColonne) {
    EXPECT_TRUE(nel_file("Nel file"));
    EXPECT_TRUE(per_tutti("Imposta per tutti"));
    EXPECT_TRUE(per_prodotto("Imposta per ogni prodotto"));
    EXPECT_FALSE(per_prodotto("nel file"));
    // The first flag asks for the department, the second for the category and the third for the
    // brand. When department and category are both wanted, the rate is asked in place of the
    // department, because rate and category together lead to it.
    EXPECT_EQ(campi_da_chiedere(true, true, true), QStringList({"iva", "categoria", "marchio"}));
    EXPECT_EQ(campi_da_chiedere(true, false, false), QStringList({"reparto"}));
    EXPECT_EQ(campi_da_chiedere(false, true, false), QStringList({"categoria"}));
    EXPECT_EQ(campi_da_chiedere(false, false, false), QStringList());
    Tabella t;
    t.colonne = {"Codice", " PREZZO ", "Prezzo"};
    // Titles and searched names are compared without outer spaces and without regard to case. Both
    // " PREZZO " and "Prezzo" fit, and the leftmost column wins, hence index 1 and not 2.
    EXPECT_EQ(indice_colonna_per_nomi(t, {"prezzo ", "listino"}), 1);
    EXPECT_EQ(indice_colonna_per_nomi(t, {"iva"}), -1);
    std::map<QString, QString> mappa{{"22", "AN22"}};
    // The map is keyed by the bare rate, so the percent sign in the cell is removed before the
    // search. A missing entry and a null map both give an empty ID.
    EXPECT_EQ(id_reparto_da_mappa(&mappa, Valore("22%")), "AN22");
    EXPECT_EQ(id_reparto_da_mappa(&mappa, Valore("10")), "");
    EXPECT_EQ(id_reparto_da_mappa(nullptr, Valore("22")), "");
}

TEST(RepartiIva, FiltroCategorieEConteggiTag) {
    const Anagrafiche a = negozio();
    // The rows are indexed from zero: the category is read from index 13 and the tags from index
    // 43 onwards. Tag numbers start at 1, so index 43 is tag 1 and index 47 is tag 5.
    std::vector<RigaValori> righe(3, RigaValori(50));
    righe[0][13] = Valore("ZZ");
    righe[1][13] = Valore("AN");
    righe[2][13] = Valore("B");
    righe[0][43] = Valore(" Erbe ");
    righe[1][43] = Valore("Erbe");
    righe[2][47] = Valore(7);
    const MenuAnagrafica filtro = opzioni_categorie_filtro(a, righe);
    // The entry with the empty ID comes first and stands for no filter. The active categories
    // follow, then the codes used by products but absent from the registry. These last are sorted,
    // so B precedes ZZ although ZZ is in the first row.
    const MenuAnagrafica atteso{{"Tutte le categorie", ""},
                                {"Alimentari (AN)", "AN"},
                                {"Cosmesi (C)", "C"},
                                {"B · (non in anagrafica)", "B"},
                                {"ZZ · (non in anagrafica)", "ZZ"}};
    EXPECT_EQ(filtro, atteso);
    const auto conti = conta_valori_tag(righe);
    // Tag texts are trimmed before counting, so " Erbe " and "Erbe" add up to 2. The number 7 is
    // counted under the text "7". An unused tag still has an entry, an empty one, so at(3) does
    // not throw.
    EXPECT_EQ(conti.at(1), (std::map<QString, int>{{"Erbe", 2}}));
    EXPECT_EQ(conti.at(5), (std::map<QString, int>{{"7", 1}}));
    EXPECT_TRUE(conti.at(3).empty());

    // The products held in memory give the same menus, read in place.
    std::vector<RecordProdotto> prodotti;
    for (std::size_t i = 0; i < righe.size(); ++i) {
        // Row numbers start at 2 because row 1 of the sheet holds the titles.
        prodotti.push_back(record_prodotto("Cassa.xlsx", static_cast<int>(i) + 2, righe[i]));
    }
    // Both overloads are held to one expected result, so a change to the row version must be
    // carried over to the product version.
    EXPECT_EQ(opzioni_categorie_filtro(a, prodotti), atteso);
    EXPECT_EQ(conta_valori_tag(prodotti), conti);
}

// ---- Registry form data and cell texts -------------------------------------------------------

TEST(SpecAnagrafiche, SetteFogliConEtichetteECampi) {
    ASSERT_EQ(SPEC_ANAGRAFICHE().size(), 7u);
    QStringList fogli;
    for (const auto& s : SPEC_ANAGRAFICHE()) {
        fogli << s.foglio;
        for (const auto& c : s.campi) {
            // Ties the data flag to the visible label: a field is mandatory exactly when its label
            // ends with an asterisk. Changing one without the other fails here.
            EXPECT_EQ(c.obbligatorio, c.etichetta.endsWith("*")) << c.chiave.toStdString();
        }
    }
    EXPECT_EQ(fogli, QStringList({"Aliquote IVA", "Reparti", "Categorie", "Fornitori", "Clienti",
                                  "Aziende", "Varianti"}));
    const SpecAnagrafica* cat = spec_anagrafica("Categorie");
    ASSERT_TRUE(cat);
    EXPECT_EQ(cat->id, "manuale");
    EXPECT_EQ(cat->campi.at(0),
              (CampoAnagrafica{"ID", "Codice (solo lettere, es. AN) *", "testo", true, true}));
    EXPECT_EQ(cat->campi.size(), 14u);
    EXPECT_EQ(spec_anagrafica("Clienti")->campi.size(), 24u);
    EXPECT_EQ(spec_anagrafica("Aziende")->campi.size(), 22u);
    EXPECT_EQ(spec_anagrafica("Varianti")->campi.size(), 25u);
    EXPECT_EQ(spec_anagrafica("Reparti")->campi.size(), 12u);
    // Fields are checked by position, so inserting one before this index shifts the expected
    // label.
    EXPECT_EQ(spec_anagrafica("Reparti")->campi.at(5).etichetta, "Pulsante lingua 1");
    EXPECT_EQ(spec_anagrafica("Varianti")->colonne.at(2),
              (ColonnaLista{"Prezzo Base", "Prezzo", 90}));
    EXPECT_EQ(campi_anagrafica_in_vista("Fornitori"), QStringList());
    EXPECT_EQ(campi_anagrafica_in_vista("Categorie"), QStringList({"ID", "Descrizione"}));
}

TEST(SpecAnagrafiche, CampiPresentiSeguonoITitoliConNote) {
    Anagrafiche a;
    // The sheet has titles but no rows, and that is enough: the fields follow the titles present,
    // not the data. ID is a title here yet is not among the fields returned.
    a.fogli.imposta("Aliquote IVA",
                    foglio({"ID", "Descrizione", "Tasso %", "Natura Esenzione"}, {}));
    QStringList chiavi;
    for (const auto& c : campi_presenti(a, "Aliquote IVA")) {
        chiavi << c.chiave;
    }
    EXPECT_EQ(chiavi, QStringList({"Descrizione", "Tasso %", "Natura Esenzione"}));
    a.fogli.imposta("Reparti", foglio({"ID", "Descrizione", "Colore Pulsante (es. ff0000)"}, {}));
    // A title in the sheet may carry a note after its name. The beginning of the title is enough
    // to find it, in any case, and the full title is returned because that is the key the rows
    // use.
    EXPECT_EQ(trova_colonna(a, "Reparti", "Colore Pulsante"),
              QString("Colore Pulsante (es. ff0000)"));
    EXPECT_EQ(trova_colonna(a, "Reparti", "colore"), QString("Colore Pulsante (es. ff0000)"));
    EXPECT_EQ(trova_colonna(a, "Reparti", "Limite"), std::nullopt);
}

TEST(SpecAnagrafiche, TestoCella) {
    const Anagrafiche a = negozio();
    const std::vector<ProdottoIndice> indice{{"7", "", {}}, {"8", "CREMA MANI", {}}};
    // The column name decides how a value is shown. In "N_6_2" the first underscore disappears and
    // the second becomes a dot. Product 8.0 is read as ID 8 and shows its description, while 7 has
    // an empty description and 99 is not in the index, so both keep their ID. A whole double loses
    // its decimals, and 12.5 keeps them.
    struct Caso {
        QString chiave;
        Valore valore;
        QString atteso;
    } casi[] = {{"Aliquota IVA", Valore("v22"), "22%"},
                {"Aliquota IVA", Valore("nessuna"), "nessuna"},
                {"Natura Esenzione", Valore("N_6_2"), "N6.2"},
                {"Natura Esenzione", Valore(""), ""},
                {"Prodotto", Valore(7), "7"},
                {"Prodotto", Valore(8.0), "CREMA MANI"},
                {"Prodotto", Valore("99"), "99"},
                {"Canale Cassa", Valore(true), "Sì"},
                {"Canale Cassa", Valore(false), "No"},
                {"Descrizione", Valore(), ""},
                {"Sconto 1", Valore(12.0), "12"},
                {"Sconto 1", Valore(12.5), "12.5"}};
    for (const auto& c : casi) {
        EXPECT_EQ(testo_cella(a, c.chiave, c.valore, indice), c.atteso) << c.chiave.toStdString();
    }
}

// ---- Accessors and product lookup ------------------------------------------------------------

TEST(Anagrafiche, RigheAttiveERigaVuota) {
    const Anagrafiche a = negozio();
    // The count of active rows leaves out AN99, while righe_foglio returns it too. A sheet that
    // does not exist gives empty lists, not an error.
    EXPECT_EQ(righe_attive(a, "Reparti").size(), 4u);
    EXPECT_EQ(righe_foglio(a, "Reparti").size(), 5u);
    EXPECT_TRUE(righe_attive(a, "Nessuno").empty());
    EXPECT_TRUE(colonne_foglio(a, "Nessuno").isEmpty());
    // Unlike the short rows made by foglio(), an empty row has a key for every column, in sheet
    // order, so a form can address each of them.
    const RigaAnagrafica vuota = riga_vuota(a, "Categorie");
    EXPECT_EQ(vuota.chiavi(), colonne_foglio(a, "Categorie"));
    for (const auto& [k, v] : vuota) {
        EXPECT_TRUE(v.vuoto());
    }
}

TEST(Anagrafiche, RisolviProdotto) {
    // The index is built for collisions. One barcode belongs to products 2 and 3, two products
    // share a description, and the barcode of product 1 is also the ID of another product.
    const std::vector<ProdottoIndice> indice{
        {"1", "CREMA MANI", {"8001234567890"}},  {"2", "Straße", {"111", "8009999999999"}},
        {"3", "Doppio", {"8009999999999"}},      {"4", "Doppio", {}},
        {"8001234567890", "Codice come ID", {}}, {"5", "", {}}};
    // The text is tried as an ID, then as a barcode, then as a description. Each case expects
    // either an ID or an error, never both. Two hits at one step end the search with a message for
    // that step, so the user learns which other key to use.
    struct Caso {
        QString testo;
        std::optional<QString> id;
        std::optional<QString> errore;
    } casi[] = {
        {"  ", std::nullopt, "Indica il prodotto: ID, barcode o descrizione."},
        {"2", "2", std::nullopt},
        {"8001234567890", "8001234567890", std::nullopt}, // the ID wins over the barcode
        {"111", "2", std::nullopt},
        {"8009999999999", std::nullopt,
         "Più prodotti hanno questo barcode. Usa l'ID del prodotto."},
        {"crema mani", "1", std::nullopt},
        {"STRASSE", "2", std::nullopt}, // full folding: ß and ss
        {"doppio", std::nullopt, "Più prodotti hanno questa descrizione. Usa l'ID o il barcode."},
        {"nulla", std::nullopt,
         "Nessun prodotto corrisponde. Usa l'ID, il barcode o la descrizione esatta."}};
    for (const auto& c : casi) {
        const auto [prodotto, errore] = risolvi_id_prodotto(indice, c.testo);
        // Turning the result into an optional ID lets one comparison cover both hits and misses,
        // with no dereference when nothing was found.
        EXPECT_EQ(prodotto ? std::optional(prodotto->id) : std::nullopt, c.id)
            << c.testo.toStdString();
        EXPECT_EQ(errore, c.errore) << c.testo.toStdString();
    }
    const std::vector<ProdottoIndice> doppi{{"1", "A", {}}, {"1", "B", {}}};
    EXPECT_EQ(risolvi_id_prodotto(doppi, "1").second, QString("Più prodotti hanno questo ID."));
    // An empty index has a message of its own, since the trouble is then the missing product list
    // and not the text typed.
    EXPECT_EQ(risolvi_id_prodotto({}, "1").second, QString("Non trovo i prodotti in Cassa.xlsx."));
}

TEST(RepartiIva, NuovoRepartoDaCategoriaEIva) {
    Anagrafiche a = negozio();
    const QStringList colonne{"ID",
                              "Descrizione",
                              "Descrizione sul Pulsante (default: Descrizione)",
                              "Descrizione sullo Scontrino (default: Descrizione)",
                              "Aliquota IVA",
                              "Colore Pulsante",
                              "Tipo \"Bene\"",
                              "Tipo \"Servizio\"",
                              DA_ELIMINARE_REPARTI_IVA};
    // AN10 is left as the only department, so AN22 has to be derived. Its colour and its two type
    // flags differ from the defaults, which makes it visible that they are copied from it.
    a.fogli.imposta("Reparti", foglio(colonne, {{"AN10", "Alimentari 10%", "", "", "v10", "#FF0000",
                                                 false, true}}));

    const auto an22 = crea_reparto(a, "AN", "22");
    ASSERT_TRUE(an22.has_value());
    EXPECT_EQ(*an22->trova("ID"), Valore("AN22"));
    // Columns 1 to 3 are the description and its two variants for button and receipt. All three
    // get the category's description followed by the rate.
    for (const int i : {1, 2, 3}) {
        EXPECT_EQ(*an22->trova(colonne[i]), Valore("Alimentari 22%")) << i;
    }
    EXPECT_EQ(*an22->trova("Aliquota IVA"), Valore("v22"));
    EXPECT_EQ(*an22->trova("Colore Pulsante"), Valore("#FF0000"));
    EXPECT_EQ(*an22->trova("Tipo \"Bene\""), Valore(false));
    EXPECT_EQ(*an22->trova("Tipo \"Servizio\""), Valore(true));
    EXPECT_TRUE(an22->trova(DA_ELIMINARE_REPARTI_IVA)->vuoto());

    // No other rate of the category: goods, not service, no colour.
    const auto c22 = crea_reparto(a, "C", "22");
    ASSERT_TRUE(c22.has_value());
    EXPECT_EQ(*c22->trova("Tipo \"Bene\""), Valore(true));
    EXPECT_EQ(*c22->trova("Tipo \"Servizio\""), Valore(false));
    EXPECT_TRUE(c22->trova("Colore Pulsante")->vuoto());

    // A department is created only when both its category and its rate have an active row. ZZ has
    // no category row.
    EXPECT_FALSE(crea_reparto(a, "ZZ", "22").has_value());
    EXPECT_FALSE(crea_reparto(a, "AN", "4").has_value()); // the 4 % row is deleted
}

TEST(RepartiIva, RepartiNecessari) {
    // Collects the messages that would otherwise be shown to the user, so the test can count and
    // read them.
    PorteFinte porte;
    const Anagrafiche a = negozio();
    // Blank codes are ignored. With no registry loaded there is nothing to compare with, so the
    // check passes, and in both cases no message appears.
    EXPECT_TRUE(verifica_reparti_necessari(a, {"C10", " ", ""}));
    EXPECT_TRUE(verifica_reparti_necessari(Anagrafiche{}, {"AN22"}));
    EXPECT_TRUE(porte.messaggi().eventi.empty());

    // Gathers the missing codes into a single message. " ZZ1 " is trimmed and merged with "ZZ1",
    // the existing C10 is not named, and the deleted AN99 counts as missing. The list is sorted,
    // so AN99 comes first although it was passed later.
    EXPECT_FALSE(verifica_reparti_necessari(a, {"ZZ1", "C10", "AN99", " ZZ1 "}));
    ASSERT_EQ(porte.messaggi().eventi.size(), 1u);
    EXPECT_EQ(porte.messaggi().eventi[0].titolo, "Reparti mancanti");
    EXPECT_EQ(porte.messaggi().eventi[0].messaggio,
              "Nel listino ci sono prodotti con questi reparti, che in Cassa in Cloud non "
              "esistono:\n\n  • AN99\n  • ZZ1\n\nScegli un reparto sincronizzato (oppure "
              "aggiungilo in IVA, Reparti e Categorie) e riprova. Nessun file è stato "
              "modificato.");
}
