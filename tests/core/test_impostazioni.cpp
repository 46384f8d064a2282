/*
 * Exercises the settings store through its public functions: a test seeds state by writing the
 * config file and loading it, or by changing the map in memory, then compares what the accessors
 * return. That state is shared by the whole process, so the Impostazioni fixture resets it before
 * and after each test. Reads go through config(), whose snapshot stays fixed while later changes
 * publish a new one. Changes made with aggiorna_config stay in memory, whereas salva_config,
 * imposta_config and modifica_config also reach the file. The LettereColonne tests need no
 * fixture, since they only convert column letters, indices and menu labels.
 */
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// GoogleTest builds the members before SetUp and destroys them after TearDown, so both resets run
// while dati and porte still exist.
class Impostazioni : public ::testing::Test {
protected:
    void SetUp() override { ripristina_stato_condiviso(); }
    void TearDown() override { ripristina_stato_condiviso(); }

    // Takes raw bytes rather than Json, so a test can also supply malformed text. The tests call
    // carica_config afterwards to bring it into memory.
    void scrivi_config(const QByteArray& testo) { scrivi_file_test(file_config(), testo); }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
};

// Collects the keys in iteration order, so comparing with a vector fails on a wrong order and not
// just on a missing key.
std::vector<std::string> chiavi(const Json& j) {
    std::vector<std::string> k;
    for (const auto& [nome, valore] : j.items()) {
        k.push_back(nome);
    }
    return k;
}

TEST_F(Impostazioni, CaricaUnisceSulleRipristinaEConservaLeChiaviIgnote) {
    // One file covers three cases at once: keys that have no default (zz_ignota, tema), a tag
    // number out of range and a tag map with a single entry.
    scrivi_config(R"({
        "zz_ignota": {"annidata": [1, 2]},
        "tag_marchio": "7",
        "tag_nomi": {"1": "Marchio"},
        "cartella_output": "/tmp/città",
        "tema": "Chiaro"
    })");
    carica_config();
    const auto cfg = config();
    // "7" parses as a number but lies outside 1 to 5, so it falls back to 1 and is not clamped to
    // 5.
    EXPECT_EQ((*cfg)["tag_marchio"], 1);
    EXPECT_EQ((*cfg)["tag_nomi"],
              (Json{{"1", "Marchio"}, {"2", ""}, {"3", ""}, {"4", ""}, {"5", ""}}));
    // These two keys are neither in the file nor among the defaults. Loading adds them, which is
    // why they close the key list below.
    EXPECT_EQ((*cfg)["gestione_id"], false);
    EXPECT_EQ((*cfg)["modalita_vendita"], Json::array());
    EXPECT_EQ((*cfg)["zz_ignota"], (Json{{"annidata", {1, 2}}}));
    // The defaults first, then the others in the order they were first set.
    EXPECT_EQ(chiavi(*cfg), (std::vector<std::string>{
                                "cartella_master", "cartella_output", "mappatura_categorie",
                                "template_colonne", "fornitori_noti", "tag_marchio", "tag_nomi",
                                "zz_ignota", "tema", "gestione_id", "modalita_vendita"}));

    ASSERT_TRUE(salva_config());
    const QByteArray scritto = leggi_file_test(file_config());
    EXPECT_TRUE(scritto.startsWith("{\n    \"cartella_master\": \"\",\n    \"cartella_output\": "
                                   "\"/tmp/città\",\n"));
    EXPECT_TRUE(scritto.contains("\n    \"zz_ignota\": {\n        \"annidata\": [\n"));
    EXPECT_EQ(Json::parse(scritto.toStdString()), *cfg);
    EXPECT_TRUE(porte.messaggi().eventi.empty());
}

TEST_F(Impostazioni, TagMarchioLettoComeNumeroDaUnoACinque) {
    // Each pair is a stored value and the tag number read from it. Text is trimmed and must hold a
    // whole number (" 3 " gives 3, "2.5" gives 1), while a JSON number is truncated (4.9 gives 4).
    // Unusable types and results outside 1 to 5 give 1.
    const std::pair<Json, int> casi[] = {
        {"2", 2},
        {" 3 ", 3},
        {"7", 1},
        {5, 5},
        {0, 1},
        {-2, 1},
        {4.9, 4},
        {"", 1},
        {"abc", 1},
        {nullptr, 1},
        {Json::array({2}), 1},
        {"2.5", 1},
    };
    for (const auto& [valore, atteso] : casi) {
        // Starts again from the defaults, so the value repaired in the previous round cannot
        // affect this one.
        pubblica_config(config_predefinita());
        aggiorna_config([&](Config& c) { c["tag_marchio"] = valore; });
        EXPECT_EQ(numero_tag_marchio(), atteso) << valore.dump();
        // The getter has just been checked on the raw value. The repair then stores the normalised
        // integer in the map, and the two must agree.
        assicura_config_tag();
        EXPECT_EQ((*config())["tag_marchio"], atteso) << valore.dump();
    }
    aggiorna_config([](Config& c) { c.erase("tag_marchio"); });
    EXPECT_EQ(numero_tag_marchio(), 1);
}

TEST_F(Impostazioni, FileDanneggiatoDaLePredefiniteInSilenzio) {
    // Three kinds of unusable file: truncated JSON, valid JSON whose root is an array, and bytes
    // that are not UTF-8. The truncated one must not keep its readable "uso" entry either.
    for (const QByteArray& testo : {QByteArray("{\"uso\": \"cassa\","), QByteArray("[1, 2]"),
                                    QByteArray("\xff\xfe garbage")}) {
        // Without this reset the map from the previous input would already equal the expected one,
        // and a load that did nothing would pass.
        ripristina_stato_condiviso();
        scrivi_config(testo);
        carica_config();
        Config attesa = config_predefinita();
        attesa["gestione_id"] = false;
        attesa["modalita_vendita"] = Json::array();
        EXPECT_EQ(*config(), attesa);
    }
    EXPECT_TRUE(porte.messaggi().eventi.empty());
}

TEST_F(Impostazioni, SalvataggioFallitoMostraErroreUnaVoltaELasciaIlFileVecchio) {
    imposta_config(QStringLiteral("uso"), "cassa");
    const QByteArray prima = leggi_file_test(file_config());
    ASSERT_FALSE(prima.isEmpty());
    {
        // ENOSPC is the error of a full disk. The inner block limits the simulated fault to this
        // one save.
        GuastoSimulato guasto(QStringLiteral("config_generatore"), ENOSPC,
                              {OperazioneFile::Scrittura});
        EXPECT_FALSE(imposta_config(QStringLiteral("uso"), "standalone"));
    }
    EXPECT_EQ(leggi_file_test(file_config()), prima);
    EXPECT_EQ(config_testo(QStringLiteral("uso")), USO_STANDALONE); // the map keeps the new value
    const auto errori = porte.messaggi().di(QStringLiteral("showerror"));
    ASSERT_EQ(errori.size(), 1u);
    EXPECT_EQ(errori[0].titolo, QStringLiteral("Errore"));
    EXPECT_TRUE(
        errori[0].messaggio.startsWith(QStringLiteral("Impossibile salvare le impostazioni:\n")));
    // Some detail must follow the fixed prefix, so the user also sees a reason.
    EXPECT_GT(errori[0].messaggio.size(),
              QStringLiteral("Impossibile salvare le impostazioni:\n").size());
}

TEST_F(Impostazioni, UnaFotografiaPresaNonCambiaQuandoSiModificano) {
    // Both snapshots are taken before the changes and must keep their old values, so code holding
    // one can go on reading it.
    const auto prima = config();
    const auto master_prima = dati_master();
    imposta_config(QStringLiteral("tema"), "Chiaro");
    modifica_dati_master([](DatiMaster& d) {
        d.n_prodotti = 12;
        d.ids.insert("7");
    });
    EXPECT_FALSE(prima->contains("tema"));
    EXPECT_EQ(config_testo(QStringLiteral("tema")), QStringLiteral("Chiaro"));
    EXPECT_EQ(master_prima->n_prodotti, 0);
    EXPECT_TRUE(master_prima->ids.isEmpty());
    EXPECT_EQ(dati_master()->n_prodotti, 12);

    // A repair that changes nothing publishes nothing new.
    const auto attuale = config();
    assicura_config_tag();
    // Compares addresses, not contents. Holding attuale keeps that snapshot alive, so a new one
    // could not reuse its address and match by accident.
    EXPECT_EQ(config().get(), attuale.get());
}

TEST_F(Impostazioni, ModalitaDiVenditaRiparate) {
    aggiorna_config([](Config& c) {
        // Only the second entry survives. Column 30 is neither 23 nor 24 and becomes 23, the
        // missing name is derived from that column ("Prezzo 2"), and the missing ID is generated.
        c["modalita_vendita"] = Json::array(
            {"testo", Json{{"colonna", 30}}, Json{{"id", "prezzo-base"}, {"nome", "Base"}}});
    });
    const auto modi = elenco_modalita_vendita();
    ASSERT_EQ(modi.size(), 1u);
    static const QRegularExpression uuid4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(uuid4.match(modi[0].id).hasMatch()) << modi[0].id.toStdString();
    EXPECT_EQ(modi[0].nome, QStringLiteral("Prezzo 2"));
    EXPECT_EQ(modi[0].colonna, 23);
    EXPECT_EQ(modi[0].reparto, QString());
    // The new ID is kept in memory: a second repair does not invent another.
    EXPECT_EQ(elenco_modalita_vendita(), modi);
    // The repair writes complete entries back to the map, with the keys in this order.
    EXPECT_EQ(chiavi((*config())["modalita_vendita"][0]),
              (std::vector<std::string>{"id", "nome", "colonna", "reparto"}));

    aggiorna_config([](Config& c) {
        // Trimming comes before the duplicate check: " a " becomes "a", so "Doppione" is dropped
        // and the first entry wins. The entry with fissa set is dropped too. For "b" the text "24"
        // is accepted as a column and a null reparto becomes empty; for "c" column 22 becomes 23.
        c["modalita_vendita"] = Json::array({
            Json{{"id", " a "},
                 {"nome", " Ingrosso "},
                 {"colonna", 24},
                 {"reparto", " AN22 "},
                 {"extra", 1}},
            Json{{"id", "a"}, {"nome", "Doppione"}, {"colonna", 23}},
            Json{{"id", "f"}, {"fissa", true}},
            Json{{"id", "b"}, {"colonna", "24"}, {"reparto", nullptr}},
            Json{{"id", "c"}, {"colonna", 22}},
        });
    });
    const std::vector<ModalitaVendita> attese{
        {"a", "Ingrosso", 24, "AN22"}, {"b", "Prezzo 3", 24, ""}, {"c", "Prezzo 2", 23, ""}};
    EXPECT_EQ(elenco_modalita_vendita(), attese);
    EXPECT_EQ(modalita_per_id(QStringLiteral("b")), attese[1]);
    EXPECT_FALSE(modalita_per_id(QStringLiteral("f")).has_value());
    EXPECT_FALSE(modalita_per_id(QString()).has_value());

    aggiorna_config([](Config& c) { c["modalita_vendita"] = "non una lista"; });
    EXPECT_TRUE(elenco_modalita_vendita().empty());
}

TEST_F(Impostazioni, ColonneDelleModalita) {
    // Prefers the first column not taken by a mode: 23 when none is used, 24 when 23 is taken, and
    // 23 again when both are.
    EXPECT_EQ(colonna_libero_preferita(), 23);
    aggiorna_config([](Config& c) {
        c["modalita_vendita"] = Json::array({Json{{"id", "x"}, {"colonna", 23}}});
    });
    EXPECT_EQ(colonna_libero_preferita(), 24);
    aggiorna_config([](Config& c) {
        c["modalita_vendita"].push_back(Json{{"id", "y"}, {"colonna", 24}});
    });
    EXPECT_EQ(colonna_libero_preferita(), 23);

    // 24.0 counts as 24, while 22, a text that is no number, null and true fall back to 23.
    const std::pair<Json, int> casi[] = {{23, 23},  {24, 24},      {24.0, 24}, {22, 23},
                                         {"x", 23}, {nullptr, 23}, {true, 23}};
    for (const auto& [col, atteso] : casi) {
        EXPECT_EQ(colonna_prezzo_modalita(col), atteso) << col.dump();
    }
    EXPECT_EQ(nome_colonna_prezzo(24), QStringLiteral("Prezzo 3"));
    EXPECT_EQ(nome_colonna_prezzo(22), QStringLiteral("Prezzo 2"));
}

TEST_F(Impostazioni, NomiEdEtichetteDeiTag) {
    aggiorna_config([](Config& c) {
        c["tag_nomi"] = Json{{"1", "  MARCHIO "}, {"2", "TAG 2"}, {"3", "Linea"}};
    });
    EXPECT_TRUE(gestisce_marchio());
    EXPECT_EQ(nome_tag(1), QStringLiteral("MARCHIO"));
    EXPECT_EQ(nome_tag(4), QStringLiteral("Tag 4"));
    // Tag 2 is left out because its name only repeats the default label, tags 4 and 5 because they
    // have no name.
    EXPECT_EQ(tag_configurati(), (std::vector<int>{1, 3}));
    // A name equal to "Tag n" but for case: shown after the dot, bare in the settings form.
    EXPECT_EQ(etichetta_tag(2), QStringLiteral("Tag 2 · TAG 2"));
    EXPECT_EQ(etichetta_tag_impostazione(2), QStringLiteral("Tag 2"));
    EXPECT_EQ(etichetta_tag(3), QStringLiteral("Tag 3 · Linea"));
    EXPECT_EQ(etichetta_tag_impostazione(3), QStringLiteral("Tag 3 (Linea)"));
    EXPECT_EQ(etichetta_tag(5), QStringLiteral("Tag 5"));
    EXPECT_EQ(etichetta_tag_impostazione(), QStringLiteral("Tag 1 (MARCHIO)"));

    // "Marchio" on tag 2 does not count while the marchio tag is number 1: only the name of the
    // designated tag matters.
    aggiorna_config([](Config& c) { c["tag_nomi"] = Json{{"1", ""}, {"2", "Marchio"}}; });
    EXPECT_FALSE(gestisce_marchio());

    aggiorna_config([](Config& c) { c["tag_marchio"] = 3; });
    // Tag columns count from 1 and start at 44, so tag 3 is 43 + 3 = 46. idx_marchio is the same
    // column as a zero-based index.
    EXPECT_EQ(col_marchio(), 46);
    EXPECT_EQ(idx_marchio(), 45);
    EXPECT_EQ(col_tag(5), 48);
}

TEST_F(Impostazioni, OgniModalitaHaIPropriNomiDeiTag) {
    QTemporaryDir collegata;
    aggiorna_config([&](Config& c) {
        c["tag_nomi"] = Json{{"1", "Marchio"}};
        c["tag_nomi_standalone"] = 5; // not a map
        c["cartella_master"] = a_json(collegata.path());
    });
    // A linked folder without a chosen mode counts as Cassa in Cloud.
    EXPECT_EQ(uso_app(), USO_CASSA);
    EXPECT_TRUE(gestisce_marchio());

    aggiorna_config([](Config& c) { c["uso"] = "standalone"; });
    EXPECT_FALSE(in_modalita_cassa());
    EXPECT_FALSE(gestisce_marchio()); // never inherited from tag_nomi
    const Json nomi = nomi_tag_attivi();
    EXPECT_EQ(nomi, (Json{{"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}, {"5", ""}}));
    EXPECT_EQ((*config())["tag_nomi_standalone"], nomi); // stored back, not saved
    // Neither aggiorna_config nor the repair made while reading the names has touched the disk.
    EXPECT_FALSE(QFileInfo::exists(file_config()));

    // The overload taking the map gives access to the names of the active mode, so this writes to
    // tag_nomi_standalone and leaves tag_nomi alone.
    modifica_config([](Config& c) { nomi_tag_attivi(c)["1"] = "marchio"; });
    EXPECT_TRUE(gestisce_marchio());
    EXPECT_EQ((*config())["tag_nomi"]["1"], "Marchio");
    EXPECT_TRUE(QFileInfo::exists(file_config()));
}

TEST_F(Impostazioni, ModalitaDUsoECartellaCollegata) {
    QTemporaryDir collegata;
    struct Caso {
        Json uso;
        QString cartella;
        QString atteso;
    };
    // An explicit valid mode wins with or without a folder. When the mode is unset or unrecognised
    // the folder decides, and it counts only if it exists.
    const Caso casi[] = {
        {nullptr, QString(), QString()},
        {nullptr, collegata.path(), USO_CASSA},
        {nullptr, collegata.filePath(QStringLiteral("manca")), QString()},
        {"standalone", QString(), USO_STANDALONE},
        {"cassa", QString(), USO_CASSA},
        {"Tilby", collegata.path(), USO_CASSA},
    };
    for (const Caso& c : casi) {
        pubblica_config(config_predefinita());
        aggiorna_config([&](Config& cfg) {
            cfg["cartella_master"] = a_json(c.cartella);
            if (!c.uso.is_null()) {
                cfg["uso"] = c.uso;
            }
        });
        EXPECT_EQ(uso_app(), c.atteso) << c.uso.dump() << " " << c.cartella.toStdString();
        // An undecided mode also counts as Cassa here; only standalone turns it off.
        EXPECT_EQ(in_modalita_cassa(), c.atteso != USO_STANDALONE);
    }
}

TEST(LettereColonne, DaIndiceALetteraEViceversa) {
    // Letters have no zero digit, so AA follows Z: two letters end at 26 + 26 * 26 - 1 = 701 and
    // AAA is 702.
    const std::pair<int, const char*> indici[] = {{0, "A"},    {25, "Z"},    {26, "AA"}, {27, "AB"},
                                                  {701, "ZZ"}, {702, "AAA"}, {-1, ""}};
    for (const auto& [indice, lettere] : indici) {
        EXPECT_EQ(indice_a_lettera(indice), QString::fromUtf8(lettere)) << indice;
    }
    // Case and outer spaces are ignored, and the letters may be followed by a dash of any of three
    // lengths or a colon. A word after a plain space, a digit or an accented letter makes the text
    // invalid, which gives -1.
    const std::pair<const char*, int> voci[] = {
        {"H", 7},         {"H – Prezzo al pubblico", 7},
        {"H— Prezzo", 7}, {"  zz  ", 701},
        {"ab:", 27},      {"C - Codice", 2},
        {"abcd", -1},     {"H word", -1},
        {"H1", -1},       {"", -1},
        {"È", -1},
    };
    for (const auto& [voce, atteso] : voci) {
        EXPECT_EQ(lettera_a_indice(QString::fromUtf8(voce)), atteso) << voce;
    }
}

TEST(LettereColonne, EtichetteDelMenu) {
    const QStringList titoli{
        QStringLiteral("  Prezzo \n al   pubblico "), QString(), QStringLiteral("Unnamed: 2"),
        QStringLiteral("Una descrizione molto lunga che supera i 32 caratteri"),
        QStringLiteral("😀") + QString(40, QLatin1Char('x'))};
    // Titles have their whitespace collapsed and are then cut to 32 code points, not UTF-16 units:
    // the emoji takes two units but counts once, leaving room for 31 letters. The cut may leave a
    // trailing space, as in D.
    const QStringList attese{QStringLiteral("A – Prezzo al pubblico"),
                             QStringLiteral("B – (senza titolo)"),
                             QStringLiteral("C – (senza titolo)"),
                             QStringLiteral("D – Una descrizione molto lunga che "),
                             QStringLiteral("E – 😀") + QString(31, QLatin1Char('x'))};
    EXPECT_EQ(etichette_colonne(titoli), attese);
    // Labels must stay readable by lettera_a_indice, so the two formats have to change together.
    for (const QString& e : attese) {
        EXPECT_GE(lettera_a_indice(e), 0);
    }
}

} // namespace
