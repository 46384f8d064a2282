/*
 * Checks the templates kept for each supplier: how they are found, applied to a recognized list,
 * written and saved, together with the supplier list and the fixed VAT entries of a menu.
 * Templates live in the configuration as JSON, under a key made from the normalized supplier name.
 * Several functions come in two forms, one working on a Config passed in and one on the published
 * configuration, and the tests use both to tell a local change from a published one.
 */
#include "catalogo/anagrafiche.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "listini/profili_fornitori.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

namespace {

// Some tests publish a configuration or reference data for the whole process, so both are put back
// after each one; otherwise a later test would start from them.
class Profili : public ::testing::Test {
protected:
    void TearDown() override {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
    }
};

// The default score and livello differ from the 1.0 and "da profilo" that a template sets, so a
// check can tell who assigned a column.
Assegnazione colonna_profili_fornitori(int indice, const QString& titolo, double score = 0.8) {
    Assegnazione a;
    a.indice = indice;
    a.score = score;
    a.livello = "alta";
    a.titolo = titolo;
    return a;
}

FoglioAnagrafica foglio(const QStringList& colonne, const std::vector<std::vector<Valore>>& righe) {
    FoglioAnagrafica f;
    f.colonne = colonne;
    for (const auto& valori : righe) {
        RigaAnagrafica r;
        // The loop stops at the shorter of the two lists: a short row leaves its last columns
        // unset, and extra values are ignored.
        for (int i = 0; i < colonne.size() && i < static_cast<int>(valori.size()); ++i) {
            r.imposta(colonne.at(i), valori[static_cast<std::size_t>(i)]);
        }
        f.righe.push_back(std::move(r));
    }
    return f;
}

} // namespace

TEST_F(Profili, ChiaveECercaProfilo) {
    EXPECT_EQ(chiave_profilo(" Erbe  Srl "), "erbe srl");
    EXPECT_EQ(chiave_profilo("erbe srl"), "erbe srl");
    EXPECT_EQ(chiave_profilo("Erbe\t\nSrl"), "erbe srl");

    Config cfg = config_predefinita();
    // Irregular entries are read leniently: the number 7 becomes the text 7, the 3 among the
    // brands is dropped, a missing categoria reads as empty, and an entry that is not an object
    // gives no profile.
    cfg["profili_fornitori"] = Json::parse(R"({
        "erbe srl": {"nome": "Erbe Srl", "colonne": {"prezzo": "P. Pubblico", "desc": 7},
                     "prefisso": "ERB", "iva_fissa": "10", "aggiornato": "ieri",
                     "marchi_inclusi": ["Alfa", 3, "Beta"]},
        "-": {"nome": "-", "colonne": {}},
        "rotto": "non un profilo"
    })");
    const auto p = cerca_profilo(cfg, "  ERBE   srl");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->nome, "Erbe Srl");
    EXPECT_EQ(p->colonne.chiavi(), (QStringList{"prezzo", "desc"}));
    EXPECT_EQ(*p->colonne.trova("desc"), "7");
    EXPECT_EQ(p->prefisso, "ERB");
    EXPECT_EQ(p->iva_fissa, "10");
    EXPECT_EQ(p->aggiornato, "ieri");
    EXPECT_EQ(p->marchi_inclusi, (QStringList{"Alfa", "Beta"}));
    EXPECT_EQ(p->categoria, "");
    // The map does hold an entry under "-", yet it is not returned: that name means no supplier,
    // with or without spaces around it.
    EXPECT_FALSE(cerca_profilo(cfg, "-"));
    EXPECT_FALSE(cerca_profilo(cfg, " - "));
    EXPECT_FALSE(cerca_profilo(cfg, "   "));
    EXPECT_FALSE(cerca_profilo(cfg, "rotto"));
    EXPECT_FALSE(cerca_profilo(cfg, "altro"));

    // Stand-alone mode has templates of its own.
    cfg["uso"] = "standalone";
    EXPECT_FALSE(cerca_profilo(cfg, "Erbe Srl"));
}

TEST_F(Profili, MappaDannegggiataLettaVuotaERiparataSoloNellaModifica) {
    aggiorna_config([](Config& c) { c["profili_fornitori"] = "rotto"; });
    // Read from a job: empty, and nothing is published.
    EXPECT_EQ(profili_fornitori(), Json::object());
    EXPECT_EQ((*config())["profili_fornitori"], "rotto");
    EXPECT_FALSE(cerca_profilo("Erbe"));
    EXPECT_TRUE(elenco_fornitori().isEmpty());

    Config cfg = *config();
    // The returned reference points into cfg: the damaged value is replaced there by an empty
    // object, and what is added through mappa shows up in cfg. The published configuration is not
    // touched, as cfg is a copy.
    Json& mappa = profili_fornitori(cfg);
    EXPECT_EQ(mappa, Json::object());
    mappa["x"] = 1;
    EXPECT_EQ(cfg["profili_fornitori"], Json::parse(R"({"x":1})"));
    cfg["uso"] = "standalone";
    profili_fornitori(cfg);
    EXPECT_EQ(cfg["profili_fornitori_standalone"], Json::object());
}

TEST_F(Profili, ElencoFornitoriPrefissoEGestioneId) {
    Config cfg = config_predefinita();
    cfg["profili_fornitori"] = Json::parse(R"({
        "erbe srl": {"nome": "Erbe Srl", "colonne": {}, "prefisso": " ERB "},
        "zeta": {"nome": "Zeta", "colonne": {}, "prefisso": ""}
    })");
    cfg["fornitori_noti"] = Json::parse(R"(["erbe SRL", "alfa", "Alfa", " Beta ", "", 4])");
    // Known names and templates are merged without regard to case. For erbe SRL the template's own
    // spelling wins, of alfa and Alfa the first stays, Beta loses its spaces, and the empty text
    // and the 4 are skipped. The order ignores case too, or alfa would come last.
    EXPECT_EQ(elenco_fornitori(cfg), (QStringList{"alfa", "Beta", "Erbe Srl", "Zeta"}));
    EXPECT_EQ(prefisso_fornitore(cfg, "erbe srl"), "ERB");
    // An empty prefix, like an unknown supplier, falls back to the trimmed name.
    EXPECT_EQ(prefisso_fornitore(cfg, " Zeta "), "Zeta");
    EXPECT_EQ(prefisso_fornitore(cfg, " Nuovo  "), "Nuovo");

    EXPECT_FALSE(gestione_id_attiva(cfg));
    cfg["gestione_id"] = true;
    EXPECT_TRUE(gestione_id_attiva(cfg));
}

TEST(ApplicaProfilo, IlModelloSpostaIlPrezzoETogliIlCosto) {
    RisultatoRiconoscimento r;
    r.titoli = {"Codice", "Descrizione", "P.  pubblico ", "Prezzo netto", "Minsan"};
    r.colonne.imposta("codforn", colonna_profili_fornitori(0, "Codice"));
    r.colonne.imposta("desc", colonna_profili_fornitori(1, "Descrizione"));
    r.colonne.imposta("costo", colonna_profili_fornitori(2, "P.  pubblico "));
    r.colonne.imposta("prezzo", colonna_profili_fornitori(3, "Prezzo netto"));
    r.colonne.imposta("minsan", colonna_profili_fornitori(4, "Minsan"));

    ProfiloFornitore p;
    p.nome = "Erbe";
    p.colonne.imposta("prezzo", "P. Pubblico");
    p.colonne.imposta("marchio", "Linea"); // no longer in this list
    p.colonne.imposta("minsan", "Codice"); // not a field a template may set
    // The result counts the fields applied: just prezzo, because Linea is not among the titles and
    // minsan is refused. P. Pubblico finds column 2 despite case and spacing. That column belonged
    // to costo, and a column serves one field, so costo is removed.
    EXPECT_EQ(applica_profilo_a_ris(r, p), 1);
    EXPECT_FALSE(r.colonne.contiene("costo"));
    const Assegnazione* prezzo = r.colonne.trova("prezzo");
    ASSERT_TRUE(prezzo);
    EXPECT_EQ(prezzo->indice, 2);
    EXPECT_EQ(prezzo->score, 1.0);
    EXPECT_EQ(prezzo->livello, "da profilo");
    EXPECT_EQ(prezzo->titolo, "P.  pubblico ");
    // The price's old column is free; the other fields keep theirs.
    EXPECT_EQ(r.colonne.chiavi(), (QStringList{"codforn", "desc", "prezzo", "minsan"}));

    // A template column held by the Minsan field takes it away.
    ProfiloFornitore q;
    q.colonne.imposta("barcode", "minsan");
    // This runs on r as the first template left it, with Minsan still on column 4.
    EXPECT_EQ(applica_profilo_a_ris(r, q), 1);
    EXPECT_FALSE(r.colonne.contiene("minsan"));
    EXPECT_EQ(r.indice("barcode"), 4);
}

TEST_F(Profili, ScritturaDelModelloSostituitoIntero) {
    aggiorna_config([](Config& c) {
        c["profili_fornitori"] = Json::parse(R"({
            "erbe srl": {"nome": "Erbe", "colonne": {"costo": "Netto"}, "iva_fissa": "10",
                         "prefisso": "OLD"}})");
    });
    MappaOrdinata<QString> colonne;
    colonne.imposta("desc", "Nome Art.");
    colonne.imposta("prezzo", "P. Pubblico");
    // This title, the blank one and the minsan field are all left out of the saved template, and
    // no title is learned from them.
    colonne.imposta("barcode", "Unnamed: 4");
    colonne.imposta("codforn", "  ");
    colonne.imposta("minsan", "Minsan");
    ImpostazioniProfilo imp;
    imp.prefisso = "ERB";
    imp.chiave = "Codice a Barre";
    Config cfg = *config();
    EXPECT_TRUE(scrivi_profilo(cfg, "  Erbe   Srl ", colonne, imp));
    // Comparing the dump fixes the order of the keys as well. The old iva_fissa and costo are gone
    // because the entry is replaced, not merged. The name is trimmed but keeps its inner spaces,
    // while the key has them reduced to one.
    EXPECT_EQ(cfg["profili_fornitori"]["erbe srl"].dump(),
              R"({"nome":"Erbe   Srl","colonne":{"desc":"Nome Art.","prezzo":"P. Pubblico"},)"
              R"("prefisso":"ERB","chiave":"Codice a Barre"})");
    EXPECT_EQ(cfg["titoli_appresi"].dump(),
              R"({"nome art.":{"desc":1},"p. pubblico":{"prezzo":1}})");
    EXPECT_FALSE(scrivi_profilo(cfg, " - ", colonne, imp));
    EXPECT_FALSE(scrivi_profilo(cfg, "", colonne, imp));
    EXPECT_EQ(cfg["profili_fornitori"].size(), 1u);
}

TEST_F(Profili, SalvataggioPubblicaEScriveLeImpostazioni) {
    CartellaDatiTemporanea dati;
    PorteFinte porte;
    MappaOrdinata<QString> colonne;
    colonne.imposta("prezzo", "P. Pubblico");
    EXPECT_TRUE(salva_profilo_fornitore("Erbe", colonne, {}));
    const auto p = cerca_profilo("erbe");
    ASSERT_TRUE(p);
    EXPECT_EQ(*p->colonne.trova("prezzo"), "P. Pubblico");
    // The lookup above reads the published configuration; this reads the file, so both effects of
    // one save are checked.
    const Json scritto = Json::parse(leggi_file_test(file_config()).toStdString());
    EXPECT_EQ(scritto["profili_fornitori"]["erbe"].dump(),
              R"({"nome":"Erbe","colonne":{"prezzo":"P. Pubblico"}})");
    EXPECT_EQ(scritto["titoli_appresi"]["p. pubblico"]["prezzo"], 1);
    // No supplier: nothing written.
    EXPECT_FALSE(salva_profilo_fornitore("-", colonne, {}));
    EXPECT_EQ(profili_fornitori().size(), 1u);
}

TEST_F(Profili, MenuIvaFissa) {
    const QStringList lettere{"A – Codice", "B – Prezzo"};
    EXPECT_EQ(valori_menu_iva(lettere, Anagrafiche{}),
              (QStringList{"A – Codice", "B – Prezzo", "IVA fissa 0%", "IVA fissa 4%",
                           "IVA fissa 5%", "IVA fissa 10%", "IVA fissa 22%"}));
    Anagrafiche a;
    // Rates are brought to one form and listed once: 10.0 becomes 10, 5% becomes 5, and 22 and
    // 22,00 give a single entry. The empty rate is skipped. Numbers are sorted by value, and N2,
    // which is no number, comes last.
    a.fogli.imposta("Aliquote IVA", foglio({"ID", "Tasso %"}, {{"v22", 22},
                                                               {"v10", 10.0},
                                                               {"v4", "4"},
                                                               {"n2", "N2"},
                                                               {"v5", "5%"},
                                                               {"vv", Valore()},
                                                               {"d22", "22,00"}}));
    EXPECT_EQ(valori_menu_iva(lettere, a),
              (QStringList{"A – Codice", "B – Prezzo", "IVA fissa 4%", "IVA fissa 5%",
                           "IVA fissa 10%", "IVA fissa 22%", "IVA fissa N2%"}));
    pubblica_anagrafiche(a);
    EXPECT_EQ(valori_menu_iva({}).size(), 5);

    // The whole entry has to match: exact case, a closing %, no space inside the rate, and nothing
    // before or after, not even a line end. The rate itself need not be a number.
    const struct {
        const char* voce;
        std::optional<QString> aliquota;
    } casi[] = {{"IVA fissa 22%", "22"},           {"IVA fissa 5.5%", "5.5"},
                {"IVA fissa N2%", "N2"},           {"IVA fissa 22", std::nullopt},
                {"IVA fissa 2 2%", std::nullopt},  {"IVA fissa %", std::nullopt},
                {"iva fissa 22%", std::nullopt},   {" IVA fissa 22%", std::nullopt},
                {"IVA fissa 22%\n", std::nullopt}, {"B – Prezzo", std::nullopt}};
    for (const auto& c : casi) {
        EXPECT_EQ(iva_fissa_da_menu(QString::fromUtf8(c.voce)), c.aliquota) << c.voce;
    }
}
