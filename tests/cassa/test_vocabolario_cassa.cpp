#include "core/prezzi_codici.h"
#include "core/vocabolario_cassa.h"
#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"
#include "supporto/ambiente_test.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

RigaAnagrafica riga(std::initializer_list<std::pair<QString, Valore>> voci) {
    RigaAnagrafica r;
    for (const auto& [k, v] : voci) {
        r.imposta(k, v);
    }
    return r;
}

TEST(VocabolarioCassa, FogliNellOrdineDelServizio) {
    ASSERT_EQ(ORDINE_FOGLI.size(), 9);
    EXPECT_EQ(ORDINE_FOGLI[8], QStringLiteral("Versione "));
    EXPECT_EQ(ORDINE_FOGLI[4], FOGLIO_PRODOTTI);
    // The registry sheets are the service's sheets without products and version, same order.
    QStringList attesi = ORDINE_FOGLI;
    attesi.removeAll(FOGLIO_PRODOTTI);
    attesi.removeAll(FOGLIO_VERSIONE);
    EXPECT_EQ(FOGLI_ANAGRAFICA, attesi);
    EXPECT_EQ(NATURE_ETICHETTE.size(), 24);
    // Every product column but the ID, the stock fields and the deletion flag is in exactly
    // one card group.
    std::vector<int> visti(51, 0);
    for (const auto* gruppo :
         {&COLONNE_IDENTITA_EXPORT, &COLONNE_PREZZO_EXPORT, &COLONNE_EXTRA_EXPORT}) {
        for (int c : *gruppo) {
            ++visti[c];
        }
    }
    for (int c = 1; c <= 50; ++c) {
        const bool fuori = c == 1 || (c >= 25 && c <= 27) || c == 50;
        EXPECT_EQ(visti[c], fuori ? 0 : 1) << "colonna " << c;
    }
}

TEST(VocabolarioCassa, TitoliConfrontatiPerChiave) {
    EXPECT_EQ(chiave_colonna(QStringLiteral("Prezzo\nBase")), chiave_colonna(" prezzo  base "));
    EXPECT_EQ(chiave_colonna(QStringLiteral("\tID\r\nProdotto ")), QStringLiteral("id prodotto"));
    EXPECT_EQ(chiave_colonna(QString()), QString());

    const RigaAnagrafica r = riga({{"Descrizione", "Acqua"},
                                   {"prezzo base", Valore()},
                                   {"Prezzo\nBase", 2.5},
                                   {"Codice", 7}});
    EXPECT_EQ(valore_riga_colonna(r, "Descrizione"), Valore("Acqua"));
    // The exact title wins even when its value is empty; otherwise the first same key.
    EXPECT_EQ(valore_riga_colonna(r, "prezzo base"), Valore());
    EXPECT_EQ(valore_riga_colonna(r, "PREZZO BASE"), Valore());
    EXPECT_EQ(valore_riga_colonna(r, "Prezzo\nBase"), Valore(2.5));
    EXPECT_EQ(valore_riga_colonna(r, " codice "), Valore(7));
    EXPECT_EQ(valore_riga_colonna(r, "Marca"), Valore());
}

TEST(VocabolarioCassa, RigaProiettataSuAltraIntestazione) {
    const QStringList da = {"ID", "Descrizione", "Prezzo", "prezzo ", "Note"};
    const RigaValori r = {Valore("P1"), Valore("Acqua"), Valore(1.0), Valore(2.0)};
    const QStringList a = {"PREZZO", "Id", "Note", "Marca", "descrizione"};
    // The later of two same-key titles wins; a title past the row's end gives nothing.
    EXPECT_EQ(proietta_riga_su_colonne(da, r, a),
              (RigaValori{Valore(2.0), Valore("P1"), Valore(), Valore(), Valore("Acqua")}));
    EXPECT_EQ(proietta_riga_su_colonne(da, r, {}), RigaValori{});
}

TEST(VocabolarioCassa, VersioneEPuntoVendita) {
    FogliCassa fogli;
    fogli.imposta("Reparti", {{"Versione"}, {riga({{"Versione", 9}})}});
    EXPECT_EQ(versione_da_fogli(fogli), std::nullopt);

    fogli.imposta("VERSIONE ", {{"Note", " versione ", "Versione", "ID Punto Vendita"},
                                {riga({{"Note", "x"},
                                       {" versione ", Valore()},
                                       {"Versione", 12},
                                       {"ID Punto Vendita", "PV-3"}}),
                                 riga({{"Versione", 99}})}});
    fogli.imposta("Versione", {{"Versione"}, {riga({{"Versione", 1}})}});
    EXPECT_EQ(versione_da_fogli(fogli), Valore(12));
    EXPECT_EQ(id_punto_vendita_da_fogli(fogli), Valore("PV-3"));

    FogliCassa senza_righe;
    senza_righe.imposta("Versione ", {{"Versione"}, {}});
    EXPECT_EQ(versione_da_fogli(senza_righe), std::nullopt);
    EXPECT_EQ(id_punto_vendita_da_fogli(senza_righe), std::nullopt);
}

TEST(VocabolarioCassa, ContaRigheAnagrafiche) {
    FogliCassa fogli;
    fogli.imposta("Prodotti", {{"ID"}, {riga({{"ID", 1}}), riga({{"ID", 2}})}});
    fogli.imposta("Versione ", {{"Versione"}, {riga({{"Versione", 1}})}});
    EXPECT_FALSE(ha_fogli_anagrafica(fogli));
    EXPECT_EQ(n_righe_anagrafica(fogli), 0);
    fogli.imposta("Clienti", {{}, {}});
    EXPECT_FALSE(ha_fogli_anagrafica(fogli));
    fogli.imposta("Reparti", {{"ID"}, {}});
    fogli.imposta("Aziende", {{"ID"}, {riga({{"ID", 1}}), riga({{"ID", 2}}), riga({{"ID", 3}})}});
    EXPECT_TRUE(ha_fogli_anagrafica(fogli));
    EXPECT_EQ(n_righe_anagrafica(fogli), 3);
}

TEST(VocabolarioCassa, NatureNelleDueForme) {
    struct Caso {
        QString menu;
        std::optional<QString> file;
    };
    const Caso andata[] = {{"N2.1", "N_2_1"},    {"N1", "N_1"},      {" n3.5 ", "N_3_5"},
                           {"N_6_9", "N_6_9"},   {"X1", "X1"},       {"", std::nullopt},
                           {"  ", std::nullopt}, {"—", std::nullopt}};
    for (const Caso& c : andata) {
        EXPECT_EQ(natura_a_file(c.menu), c.file) << c.menu.toStdString();
    }
    const std::pair<Valore, QString> ritorno[] = {
        {"N_6_9", "N6.9"}, {"n_2_1", "N2.1"}, {" N_1 ", "N1"}, {"N2.1", "N2.1"}, {"X1", "X1"},
        {"None", ""},      {"NaN", ""},       {"", ""},        {Valore(), ""}};
    for (const auto& [file, menu] : ritorno) {
        EXPECT_EQ(natura_da_file(file), menu);
    }
    // Every menu label survives the round trip.
    for (const QString& n : NATURE_ETICHETTE) {
        EXPECT_EQ(natura_da_file(*natura_a_file(n)), n);
    }
}

TEST(VocabolarioCassa, NomeFileDelMarchio) {
    const std::pair<QString, QString> casi[] = {
        {"Erbe & Co.", "Erbe_Co"},
        {"  L'Oréal Paris ", "L_Oréal_Paris"},
        {"__a__b__", "a__b"},
        {"Мишка 2", "Мишка_2"},
        {"?!.,", "Senza_marchio"},
        {"", "Senza_marchio"},
        {QString(60, QLatin1Char('x')), QString(50, QLatin1Char('x'))},
        // Fifty characters even when some lie outside the basic plane.
        {QString(49, QLatin1Char('a')) + QStringLiteral("𝔸𝔹"),
         QString(49, QLatin1Char('a')) + QStringLiteral("𝔸")},
    };
    for (const auto& [marchio, atteso] : casi) {
        EXPECT_EQ(nome_export_marchio(marchio), atteso);
    }
}

TEST(VocabolarioCassa, SchedeConfrontate) {
    const SchedaCassa ora{"Acqua|AN22", "1.00||", 0, "x|y"};
    struct Caso {
        Json prima;
        bool uguale;
    };
    const Caso casi[] = {
        {Json{{"i", "Acqua|AN22"}, {"p", "1.00||"}, {"x", 0}, {"e", "x|y"}}, true},
        // Older cards: no `e`, no `x`.
        {Json{{"i", "Acqua|AN22"}, {"p", "1.00||"}}, true},
        {Json{{"i", "Acqua|AN22"}, {"p", "1.00||"}, {"x", "0"}}, true},
        {Json{{"i", "Acqua|AN22"}, {"p", "1.00||"}, {"x", 0.0}}, true},
        {Json{{"i", "Acqua|AN22"}, {"p", "1.00||"}, {"x", 1}}, false},
        {Json{{"i", "Acqua|AN22"}, {"p", "1.00||"}, {"x", 0}, {"e", "x|z"}}, false},
        {Json{{"i", "Acqua|AN21"}, {"p", "1.00||"}}, false},
        {Json{{"i", "Acqua|AN22"}, {"p", "1.10||"}}, false},
        {Json::array({"Acqua|AN22", "1.00||"}), false},
        {Json(), false},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(stessa_scheda(ora, c.prima), c.uguale) << c.prima.dump();
    }
    SchedaCassa vecchia_x = ora;
    vecchia_x.x = 1;
    EXPECT_TRUE(stessa_scheda(vecchia_x, Json{{"i", "Acqua|AN22"}, {"p", "1.00||"}, {"x", "1"}}));
    EXPECT_FALSE(stessa_scheda(vecchia_x, Json{{"i", "Acqua|AN22"}, {"p", "1.00||"}, {"x", 2}}));
    // The new card's `e` does not matter against a card without one.
    SchedaCassa senza_e = ora;
    senza_e.e.reset();
    EXPECT_TRUE(stessa_scheda(ora, Json{{"i", "Acqua|AN22"}, {"p", "1.00||"}, {"x", 0}}));
    EXPECT_FALSE(stessa_scheda(senza_e, scheda_a_json(ora)));

    // The stored form: members i, p, x, e in this order, and back.
    EXPECT_EQ(scheda_a_json(ora).dump(), R"({"i":"Acqua|AN22","p":"1.00||","x":0,"e":"x|y"})");
    EXPECT_EQ(scheda_a_json(senza_e).dump(), R"({"i":"Acqua|AN22","p":"1.00||","x":0})");
    EXPECT_EQ(scheda_da_json(scheda_a_json(ora)), ora);
    EXPECT_EQ(scheda_da_json(scheda_a_json(senza_e)), senza_e);
}

TEST(VocabolarioCassa, ParoleDiVerita) {
    struct Caso {
        Valore v;
        bool eliminare;
        bool magazzino;
    };
    const Caso casi[] = {
        {"SÌ", true, true},       {" yes ", true, true}, {"si", true, true},  {"True", true, true},
        {"1", true, true},        {"no", false, false},  {"", false, false},  {"   ", false, false},
        {Valore(), false, false}, {0, false, false},     {2, true, false},    {1, true, true},
        {1.5, true, false},       {1.0, true, false},    {0.0, false, false}, {true, true, true},
        {false, false, false},    {"Sì ", true, true},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(e_da_eliminare_valore(c.v), c.eliminare) << testo_valore(c.v).toStdString();
        EXPECT_EQ(e_magazzino_attivo(c.v), c.magazzino) << testo_valore(c.v).toStdString();
    }
    EXPECT_EQ(valore_magazzino_excel(), QStringLiteral("Sì"));
    EXPECT_EQ(valore_magazzino_excel(false), QStringLiteral("No"));
}

TEST(VocabolarioCassa, NumeroDiGiacenza) {
    const std::pair<Valore, std::optional<double>> casi[] = {
        {Valore(), std::nullopt},
        {"", std::nullopt},
        {true, std::nullopt},
        {3, 3.0},
        {2.5, 2.5},
        {"12,5", 12.5},
        {"-3", -3.0},
        {" 7 ", 7.0},
        {"abc", std::nullopt},
        {"1.234,5", 1234.5},
    };
    for (const auto& [v, atteso] : casi) {
        EXPECT_EQ(numero_giacenza(v), atteso) << testo_valore(v).toStdString();
    }
    EXPECT_EQ(tipo_movimento_cassa("Carico"), QStringLiteral("SUPPLY"));
    EXPECT_EQ(tipo_movimento_cassa("Scarico"), QStringLiteral("SALE"));
    EXPECT_EQ(tipo_movimento_cassa("Rettifica"), QStringLiteral("CORRECTION"));
    EXPECT_EQ(tipo_movimento_cassa("carico"), std::nullopt);
}

TEST(CsvMagazzino, TestoEQuotatura) {
    const QByteArray testo = testo_csv_magazzino(
        CSV_MOVIMENTI_INTESTAZIONE,
        {{"8001234567890", "2026-10-24 10:15", "SUPPLY", "2.5", "1.2", "Fattura 12, riga 3"},
         {"P1", "", "SALE", "-1", "", "dice \"ciao\""},
         {"P2", "", "CORRECTION", "0", "", "due\nrighe"}});
    EXPECT_EQ(testo,
              QByteArray("\xEF\xBB\xBF"
                         "Id / Barcode di Vendita,Data,Tipo,Quantità,Costo,Note\n"
                         "8001234567890,2026-10-24 10:15,SUPPLY,2.5,1.2,\"Fattura 12, riga 3\"\n"
                         "P1,,SALE,-1,,\"dice \"\"ciao\"\"\"\n"
                         "P2,,CORRECTION,0,,\"due\nrighe\"\n"));
}

TEST(CsvMagazzino, ScritturaInterrottaLasciaIlFilePrecedente) {
    QTemporaryDir cartella;
    const QString percorso = cartella.filePath(QStringLiteral("giacenze.csv"));
    scrivi_csv_magazzino(percorso, CSV_GIACENZE_INTESTAZIONE, {{"P1", "Sì", "2", "10"}});
    const QByteArray prima = leggi_file_test(percorso);
    EXPECT_EQ(prima, QByteArray("\xEF\xBB\xBFId / Barcode di Vendita,Magazzino Attivo,Soglia di "
                                "Allarme,Giacenza\nP1,Sì,2,10\n"));
    {
        GuastoSimulato guasto(QStringLiteral("giacenze.csv"), ENOSPC, {OperazioneFile::Scrittura});
        EXPECT_THROW(
            scrivi_csv_magazzino(percorso, CSV_GIACENZE_INTESTAZIONE, {{"P1", "No", "", "0"}}),
            ErroreIO);
    }
    EXPECT_EQ(leggi_file_test(percorso), prima);
    EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"giacenze.csv"});
    GuastoSimulato rifiuto(QStringLiteral("giacenze.csv"), EACCES, {OperazioneFile::Sostituzione});
    EXPECT_THROW(scrivi_csv_magazzino(percorso, CSV_GIACENZE_INTESTAZIONE, {}), ErrorePermessi);
    EXPECT_EQ(leggi_file_test(percorso), prima);
}

} // namespace
