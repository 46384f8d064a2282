/*
 * Checks how the choices for newly imported products become import settings: the ID prefix, and
 * department, category and brand taken from the file, set once for all or asked product by
 * product. A test publishes a small shop, loads products through prendi, then passes a ScelteNuovi
 * to impostazioni_nuovi; the settings that come back also drive schede_per_prodotto. Fake ports
 * record the warnings and questions, so refusals are checked by their exact text. Registries and
 * configuration are shared by the whole process, hence the reset before and after each test.
 */
#include "catalogo/anagrafiche.h"
#include "catalogo/reparti_iva.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/salvataggi.h"
#include "importazione/smart_logica.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"

#include <gtest/gtest.h>

namespace {

RigaAnagrafica riga_smart_nuovi(const QStringList& colonne, const std::vector<Valore>& valori) {
    RigaAnagrafica r;
    // Names and values are paired by position up to the shorter of the two lists, so a row with
    // fewer values simply lacks the last columns.
    for (int i = 0; i < colonne.size() && i < static_cast<int>(valori.size()); ++i) {
        r.imposta(colonne.at(i), valori[static_cast<std::size_t>(i)]);
    }
    return r;
}

FoglioAnagrafica foglio(const QStringList& colonne, const std::vector<std::vector<Valore>>& righe) {
    FoglioAnagrafica f{colonne, {}};
    for (const auto& valori : righe) {
        f.righe.push_back(riga_smart_nuovi(colonne, valori));
    }
    return f;
}

// VAT rows 22 and 10; categories AN and C; departments AN22 (the only one at 22), AN10, C10.
Anagrafiche negozio_smart_nuovi() {
    Anagrafiche a;
    // Departments point to a rate through the ID in "Aliquota IVA", not through the number: AN22
    // holds "v22", and only that row says 22.
    a.fogli.imposta("Aliquote IVA", foglio({"ID", "Descrizione", "Tasso %"},
                                           {{"v22", "Ordinaria", 22}, {"v10", "Ridotta", 10}}));
    a.fogli.imposta("Categorie",
                    foglio({"ID", "Descrizione"}, {{"AN", "Alimentari"}, {"C", "Cosmesi"}}));
    // AN10 and C10 share v10 on purpose. Rate 22 leads to one department and rate 10 to two, and
    // the proposal test needs both situations.
    a.fogli.imposta(
        "Reparti", foglio({"ID", "Descrizione", "Aliquota IVA"}, {{"AN22", "Alimentari 22%", "v22"},
                                                                  {"AN10", "Alimentari 10%", "v10"},
                                                                  {"C10", "Cosmesi 10%", "v10"}}));
    return a;
}

NuovoProdottoSmart nuovo_smart_nuovi(int idx, const QString& iva,
                                     std::optional<double> prezzo = 2.5) {
    NuovoProdottoSmart p;
    p.idx = idx;
    p.desc = QStringLiteral("Prodotto %1").arg(idx);
    // A one-digit idx gives a distinct 12-digit barcode, for example 1 gives 800000000001, the
    // text the product cards are compared with.
    p.barcode = QStringLiteral("80000000000%1").arg(idx);
    p.iva = iva;
    p.prezzo = prezzo;
    p.prezzo_file = prezzo;
    // The flag follows the optional price, so passing std::nullopt gives a product whose three
    // price fields agree.
    p.senza_prezzo = !prezzo;
    return p;
}

// These labels are compared as text with the modes LogicaSmart returns, so their spelling must
// match the one used there exactly.
const QString NEL_FILE = QStringLiteral("Nel file");
const QString PER_TUTTI = QStringLiteral("Imposta per tutti");
const QString PER_PRODOTTO = QStringLiteral("Imposta per ogni prodotto");

class SmartNuovi : public ::testing::Test {
protected:
    void SetUp() override {
        // The shop is published on top of a freshly reset state. The static functions of
        // LogicaSmart take no registry argument, so shared state is their only way to reach these
        // departments.
        ripristina_stato_condiviso();
        pubblica_anagrafiche(negozio_smart_nuovi());
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp. A shop left published would still be there for the
        // next test of the same process.
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }

    // An import whose file has no department, category or brand column.
    void prendi(std::vector<NuovoProdottoSmart> nuovi, bool ha_iva = true) {
        // Inside this helper the name hides the fixture's folder member. The flags for department,
        // category and brand columns are left at their defaults; only the VAT column is under the
        // caller's control.
        AnalisiSmart dati;
        dati.ok = true;
        dati.modo = QStringLiteral("nuovo");
        dati.nuovi_prodotti = std::move(nuovi);
        dati.ha_iva = ha_iva;
        // ASSERT_TRUE returns from this helper only, so after a failure here the calling test
        // still goes on with its next lines.
        ASSERT_TRUE(s.applica_analisi(std::move(dati)));
    }

    // Choices that pass every check with these products.
    static ScelteNuovi scelte_buone() {
        ScelteNuovi c;
        // The spaces around the name are deliberate: ImpostazioniRiuscite expects "Verdalio"
        // without them.
        c.fornitore = QStringLiteral(" Verdalio ");
        c.modo_r = PER_TUTTI;
        // The department is given as the full menu label, from which the settings must take just
        // the ID "AN22"; the category below is already a bare ID.
        c.reparto = QStringLiteral("AN22 · Alimentari 22%");
        c.modo_c = PER_TUTTI;
        c.categoria = QStringLiteral("AN");
        c.modo_m = PER_TUTTI;
        c.marchio = QStringLiteral("Bio");
        return c;
    }

    // Keeps only the warnings, in the order they were shown; the yes/no questions are read
    // separately as "askyesno".
    std::vector<EventoRegistro> avvisi() { return porte.messaggi().di("showwarning"); }

    // Members are built in this order and destroyed in reverse, so the logic object goes away
    // while the ports and the data folder still exist.
    CartellaDatiTemporanea dati;
    PorteFinte porte;
    LogicaSmart s;
};

TEST_F(SmartNuovi, PrefissoSoloConGestioneId) {
    // Off: the supplier's name whatever the panel says.
    EXPECT_EQ(LogicaSmart::prefisso_id(" Verdalio ", PREFISSO_SCRIVILO, "VX"), "Verdalio");
    // From here the mode and the written prefix count. The text is trimmed, and blanks alone give
    // an empty prefix instead of falling back to the supplier's name; impostazioni_nuovi later
    // refuses that case with its own warning.
    aggiorna_config([](Config& c) { c["gestione_id"] = true; });
    EXPECT_EQ(LogicaSmart::prefisso_id(" Verdalio ", PREFISSO_SCRIVILO, " VX "), "VX");
    EXPECT_EQ(LogicaSmart::prefisso_id(" Verdalio ", PREFISSO_SCRIVILO, "  "), "");
    // Without a mode the supplier's name is used, even with gestione_id on.
    EXPECT_EQ(LogicaSmart::prefisso_id(" Verdalio "), "Verdalio");
}

TEST_F(SmartNuovi, ModiDaColonneEAliquote) {
    // Rates 10 and 22, no department column: the department starts from the file (one menu per
    // rate); nothing else comes from the file.
    prendi({nuovo_smart_nuovi(1, "10%"), nuovo_smart_nuovi(2, "22"), nuovo_smart_nuovi(3, "22%")});
    // Rates are compared by value and not by spelling: "22" and "22%" count as one, so the
    // difference here comes from the 10 alone.
    EXPECT_TRUE(s.iva_diverse());
    EXPECT_EQ(s.modi_iniziali(),
              (ModiCampi{{"reparto", NEL_FILE}, {"categoria", PER_TUTTI}, {"marchio", PER_TUTTI}}));
    // For each field this lists the modes that cannot be chosen. An empty list means all are open,
    // while category and brand lose "Nel file" because their columns are missing.
    EXPECT_EQ(s.modi_bloccati(),
              (ModiBloccati{{"reparto", {}}, {"categoria", {NEL_FILE}}, {"marchio", {NEL_FILE}}}));
    EXPECT_TRUE(s.usa_mappa_iva(NEL_FILE));
    EXPECT_FALSE(s.usa_mappa_iva(PER_TUTTI));

    // Every product at 22: "Nel file" stays available but the panel starts with one for all.
    prendi({nuovo_smart_nuovi(1, "22"), nuovo_smart_nuovi(2, "22%")});
    EXPECT_FALSE(s.iva_diverse());
    EXPECT_EQ(s.modi_iniziali().at("reparto"), PER_TUTTI);
    EXPECT_TRUE(s.modi_bloccati().at("reparto").isEmpty());

    // One visible product without a rate: the department cannot come from the file.
    prendi({nuovo_smart_nuovi(1, "22"), nuovo_smart_nuovi(2, "")});
    EXPECT_EQ(s.modi_bloccati().at("reparto"), QStringList{NEL_FILE});

    // A department, category and brand column: everything from the file, nothing blocked.
    AnalisiSmart completa;
    // The only product has no VAT and ha_iva is left unset, which shows that a real department
    // column is enough by itself to open "Nel file".
    completa.ok = true;
    completa.modo = QStringLiteral("nuovo");
    completa.nuovi_prodotti = {nuovo_smart_nuovi(1, "")};
    completa.ha_reparto = completa.ha_categoria = completa.ha_marchio = true;
    ASSERT_TRUE(s.applica_analisi(completa));
    EXPECT_EQ(s.modi_iniziali(),
              (ModiCampi{{"reparto", NEL_FILE}, {"categoria", NEL_FILE}, {"marchio", NEL_FILE}}));
    EXPECT_EQ(s.modi_bloccati(),
              (ModiBloccati{{"reparto", {}}, {"categoria", {}}, {"marchio", {}}}));
    // The rate-to-department map serves only when the department has to be derived from VAT. With
    // a department column the same mode no longer asks for it.
    EXPECT_FALSE(s.usa_mappa_iva(NEL_FILE));
}

TEST_F(SmartNuovi, PropostaRepartoPerAliquota) {
    // The expected labels come from the same function that builds the menus, so the test checks
    // which department is picked and not how its label is written.
    const QString an22 = etichetta_reparto(*anagrafiche(), "AN22");
    const QString c10 = etichetta_reparto(*anagrafiche(), "C10");
    EXPECT_EQ(LogicaSmart::proposta_reparto_iva("22%"), an22); // the only one at 22
    EXPECT_EQ(LogicaSmart::proposta_reparto_iva("10"), "");    // AN10 and C10
    // The category settles the tie at 10 only when the last argument is true: C leaves C10 alone.
    // With false it is ignored and the two candidates again give no proposal.
    EXPECT_EQ(LogicaSmart::proposta_reparto_iva("10", "C · Cosmesi", true), c10);
    EXPECT_EQ(LogicaSmart::proposta_reparto_iva("10", "C · Cosmesi", false), "");
    // No department has rate 4, and an empty text has no rate at all; both give an empty proposal.
    EXPECT_EQ(LogicaSmart::proposta_reparto_iva("4"), "");
    EXPECT_EQ(LogicaSmart::proposta_reparto_iva(""), "");
}

TEST_F(SmartNuovi, MappaIva) {
    // An empty map is refused with a general warning, not accepted as a map with nothing to do.
    EXPECT_FALSE(LogicaSmart::leggi_mappa_iva({}));
    // One rate still on the placeholder rejects the whole map, although 22 is already linked, and
    // the warning names the rate to complete.
    EXPECT_FALSE(LogicaSmart::leggi_mappa_iva({{"10", SCEGLI}, {"22", "AN22"}}));
    EXPECT_EQ(avvisi(),
              (std::vector<EventoRegistro>{
                  {"showwarning", "Attenzione", "Associa ogni IVA del file a un reparto."},
                  {"showwarning", "Attenzione", "Scegli il reparto per l'IVA 10%."}}));

    // A menu label is reduced to its ID and a bare ID passes unchanged, so both forms end up the
    // same in the result.
    const auto mappa = LogicaSmart::leggi_mappa_iva(
        {{"10", etichetta_reparto(*anagrafiche(), "C10")}, {"22", "AN22"}});
    // Must stop the test on failure, because the next line dereferences the optional.
    ASSERT_TRUE(mappa);
    EXPECT_EQ(*mappa, (std::map<QString, QString>{{"10", "C10"}, {"22", "AN22"}}));
}

// Each broken choice stops the check with its own warning, the earlier checks first.
TEST_F(SmartNuovi, ControlliInOrdine) {
    // The brand warnings name tag 1 through this label, so the expected text is built from it
    // rather than written out.
    const QString tag = etichetta_tag_impostazione(1);
    struct Caso {
        std::function<void(ScelteNuovi&)> cambia;
        QString avviso;
    };
    const std::vector<Caso> casi = {
        {[](ScelteNuovi& c) {
             // Two choices are broken together. Only the supplier's warning is expected, which
             // proves that it is checked before the department.
             c.fornitore = "  ";
             c.reparto = SCEGLI;
         },
         "Scrivi il nome del fornitore: i prodotti avranno ID come Verdalio 1, Verdalio 2…"},
        {[](ScelteNuovi& c) { c.reparto = SCEGLI; },
         "Scegli il reparto da dare a tutti i prodotti nuovi."},
        {[](ScelteNuovi& c) {
             // The single department from scelte_buone is still valid here, but under "Nel file"
             // the map is what counts, and its rate 10 has no department.
             c.modo_r = NEL_FILE;
             c.mappa_iva = {{"22", "AN22"}, {"10", SCEGLI}};
         },
         "Scegli il reparto per l'IVA 10%."},
        {[](ScelteNuovi& c) { c.categoria = SCEGLI; },
         "Scegli la categoria da dare ai prodotti nuovi."},
        {[](ScelteNuovi& c) { c.modo_c = NEL_FILE; },
         "In questo file non c'è una colonna Categoria.\nScegli «Imposta per tutti» oppure "
         "«Imposta per ogni prodotto»."},
        {[](ScelteNuovi& c) { c.marchio = NUOVO_MARCHIO; },
         "Scegli il " + tag + " da dare ai prodotti nuovi, oppure «Imposta per ogni prodotto»."},
        {[](ScelteNuovi& c) {
             // Without a brand column "Nel file" falls back to the one value for all, so that
             // value is still checked, and "-" does not pass as a brand.
             c.modo_m = NEL_FILE;
             c.marchio = "-";
         },
         "Scegli il " + tag + " da dare ai prodotti nuovi, oppure «Imposta per ogni prodotto»."},
    };
    prendi({nuovo_smart_nuovi(1, "10"), nuovo_smart_nuovi(2, "22")});
    const std::vector<NuovoProdottoSmart> prodotti = s.a.nuovi_prodotti;
    for (std::size_t i = 0; i < casi.size(); ++i) {
        // Emptied for each case because the comparison below covers the full list of events: one
        // warning and nothing else, not even a question.
        porte.messaggi().eventi.clear();
        // Each case starts again from valid choices, so the refusal can come only from what cambia
        // alters.
        ScelteNuovi c = scelte_buone();
        casi[i].cambia(c);
        EXPECT_FALSE(s.impostazioni_nuovi(c, prodotti)) << i;
        EXPECT_EQ(porte.messaggi().eventi,
                  (std::vector<EventoRegistro>{{"showwarning", "Attenzione", casi[i].avviso}}))
            << i;
    }

    // With gestione_id on, "Scrivilo" with nothing written has no prefix.
    aggiorna_config([](Config& c) { c["gestione_id"] = true; });
    ScelteNuovi c = scelte_buone();
    c.modo_prefisso = PREFISSO_SCRIVILO;
    EXPECT_FALSE(s.impostazioni_nuovi(c, prodotti));
    // Warnings pile up after the loop, so the latest one is read with back().
    EXPECT_EQ(avvisi().back().messaggio,
              "Scrivi il prefisso degli ID, oppure scegli «Come fornitore».");

    // Neither a department column nor any VAT.
    prendi({nuovo_smart_nuovi(1, "")}, false);
    c = scelte_buone();
    // The product has no rate and ha_iva is false, so there is nothing to derive a department
    // from. The same mode was accepted for checking above, where the file had VAT.
    c.modo_r = NEL_FILE;
    EXPECT_FALSE(s.impostazioni_nuovi(c, s.a.nuovi_prodotti));
    EXPECT_EQ(avvisi().back().messaggio,
              "In questo file non c'è una colonna Reparto né IVA.\nScegli «Imposta per tutti» "
              "oppure «Imposta per ogni prodotto».");
}

TEST_F(SmartNuovi, ImpostazioniRiuscite) {
    prendi({nuovo_smart_nuovi(1, "22")});
    ScelteNuovi c = scelte_buone();
    c.modo_m = NEL_FILE; // no brand column: one value for all
    const auto imp = s.impostazioni_nuovi(c, s.a.nuovi_prodotti);
    ASSERT_TRUE(imp);
    EXPECT_EQ(imp->nome_forn, "Verdalio");
    EXPECT_EQ(imp->prefisso, "Verdalio");
    EXPECT_EQ(imp->id_reparto, "AN22");
    EXPECT_EQ(imp->cat_id, "AN");
    EXPECT_EQ(imp->marchio_default, "Bio");
    // The settings report the mode really applied: "Nel file" was asked for, but without a brand
    // column it becomes "Imposta per tutti" with the value "Bio".
    EXPECT_EQ(imp->modo_m, PER_TUTTI);
    EXPECT_FALSE(imp->per_uno_r || imp->per_uno_c || imp->per_uno_m);
    // With no field left to choose per product there is no card to fill in.
    EXPECT_TRUE(LogicaSmart::schede_per_prodotto(*imp, s.a.nuovi_prodotti).empty());
    EXPECT_TRUE(porte.messaggi().eventi.empty());
}

TEST_F(SmartNuovi, ProdottiSenzaIvaSottoLaMappa) {
    prendi({nuovo_smart_nuovi(1, "22"), nuovo_smart_nuovi(2, ""), nuovo_smart_nuovi(3, "10"),
            nuovo_smart_nuovi(4, ""), nuovo_smart_nuovi(5, "22")});
    ScelteNuovi c = scelte_buone();
    c.modo_r = NEL_FILE;
    // Both rates are linked, so the missing VAT of products 2 and 4 is the only thing left to ask
    // about.
    c.mappa_iva = {{"10", "AN10"}, {"22", "AN22"}};
    const QString domanda = "2 prodotti non hanno l'IVA nel file: non posso associare un reparto "
                            "e li salto.\n\nVuoi continuare con gli altri?";

    // Answers are used in order. The no makes the first call return nothing, the yes lets the
    // second go on, and both calls must ask because a refusal is not remembered.
    porte.messaggi().risposte = {false, true};
    EXPECT_FALSE(s.impostazioni_nuovi(c, s.a.nuovi_prodotti));
    const auto imp = s.impostazioni_nuovi(c, s.a.nuovi_prodotti);
    EXPECT_EQ(porte.messaggi().di("askyesno"),
              (std::vector<EventoRegistro>{{"askyesno", "IVA mancante", domanda},
                                           {"askyesno", "IVA mancante", domanda}}));
    ASSERT_TRUE(imp);
    EXPECT_EQ(imp->iva_map, (std::map<QString, QString>{{"10", "AN10"}, {"22", "AN22"}}));
    // With a map the department depends on each product's rate, so the single department stays
    // empty even though the choices still hold AN22.
    EXPECT_TRUE(imp->id_reparto.isEmpty());
}

TEST_F(SmartNuovi, SchedePerProdotto) {
    prendi({nuovo_smart_nuovi(1, "22", 2.5), nuovo_smart_nuovi(2, "10", std::nullopt)});
    ScelteNuovi c = scelte_buone();
    c.modo_r = PER_PRODOTTO;
    c.modo_c = PER_PRODOTTO;
    const auto imp = s.impostazioni_nuovi(c, s.a.nuovi_prodotti);
    ASSERT_TRUE(imp);
    EXPECT_TRUE(imp->per_uno_r && imp->per_uno_c && !imp->per_uno_m);
    const QStringList campi = {"reparto", "categoria"};
    // The price 2.5 is shown as "2,50 €", and the missing one as an empty text, not as zero.
    EXPECT_EQ(
        LogicaSmart::schede_per_prodotto(*imp, s.a.nuovi_prodotti),
        (std::vector<SchedaAssegnazione>{{1, "Prodotto 1", "2,50 €", "", "800000000001", campi, ""},
                                         {2, "Prodotto 2", "", "", "800000000002", campi, ""}}));

    // The department and category from scelte_buone are still in c, so switching the modes back is
    // enough to make them apply to all again.
    c.modo_r = PER_TUTTI;
    c.modo_c = PER_TUTTI;
    c.modo_m = PER_PRODOTTO;
    const auto imp2 = s.impostazioni_nuovi(c, s.a.nuovi_prodotti);
    ASSERT_TRUE(imp2);
    const auto schede = LogicaSmart::schede_per_prodotto(*imp2, s.a.nuovi_prodotti);
    ASSERT_EQ(schede.size(), 2u);
    EXPECT_EQ(schede[0].campi, QStringList{"marchio"});
    // A category set for all travels on the card even when only the brand is to be filled in.
    EXPECT_EQ(schede[0].categoria, "AN");
}

} // namespace
