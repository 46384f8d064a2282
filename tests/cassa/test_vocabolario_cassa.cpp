/*
 * Checks the conversions between the catalogue's data and the forms used with Cassa in Cloud:
 * column groups, movement types, file names for brands, stored cards and the warehouse CSV. Most
 * tests run one function over a table of literal cases and share no state, so they can run in any
 * order. The last one writes a real file in a temporary folder and uses simulated faults to show
 * that a failed write leaves the earlier file byte for byte.
 */
#include "cassa/vocabolario_cassa.h"
#include "core/prezzi_codici.h"
#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"
#include "supporto/ambiente_test.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(VocabolarioCassa, GruppiDelleSchede) {
    // Every product column but the ID, the stock fields and the deletion flag is in exactly
    // one card group.
    std::vector<int> visti(51, 0);
    for (const auto* gruppo :
         {&COLONNE_IDENTITA_EXPORT, &COLONNE_PREZZO_EXPORT, &COLONNE_EXTRA_EXPORT}) {
        for (int c : *gruppo) {
            // The index is the column number counted from 1, hence 51 entries with slot 0 unused.
            // A column listed twice would reach 2 and fail below, just as a forgotten one stays at
            // 0.
            ++visti[c];
        }
    }
    for (int c = 1; c <= 50; ++c) {
        // Columns 1, 25 to 27 and 50 are left out, five in number, so the three groups must share
        // the other 45 without overlap.
        const bool fuori = c == 1 || (c >= 25 && c <= 27) || c == 50;
        EXPECT_EQ(visti[c], fuori ? 0 : 1) << "colonna " << c;
    }
}

TEST(VocabolarioCassa, TipiDiMovimento) {
    EXPECT_EQ(tipo_movimento_cassa("Carico"), QStringLiteral("SUPPLY"));
    EXPECT_EQ(tipo_movimento_cassa("Scarico"), QStringLiteral("SALE"));
    EXPECT_EQ(tipo_movimento_cassa("Rettifica"), QStringLiteral("CORRECTION"));
    // The match is case-sensitive: an unknown spelling gives no type instead of a nearby one.
    EXPECT_EQ(tipo_movimento_cassa("carico"), std::nullopt);
}

TEST(VocabolarioCassa, NomeFileDelMarchio) {
    // A run of other characters becomes one underscore, as " & " does in the first case, while
    // underscores already inside a name keep their number and those at the ends go. A name with
    // nothing left falls back to Senza_marchio. The last case has 51 characters in 53 UTF-16
    // units; cutting by units could split a surrogate pair.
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
    // A missing `x` counts as 0, and 0, 0.0 and "0" are equal. A missing `e` in the older card is
    // not compared. An array or a null value is no card, so it differs instead of throwing.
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
    // The comparison is not symmetric: an older card that has `e` differs from a new one without
    // it, while the reverse pair is equal.
    senza_e.e.reset();
    EXPECT_TRUE(stessa_scheda(ora, Json{{"i", "Acqua|AN22"}, {"p", "1.00||"}, {"x", 0}}));
    EXPECT_FALSE(stessa_scheda(senza_e, scheda_a_json(ora)));

    // The stored form: members i, p, x, e in this order, and back.
    EXPECT_EQ(scheda_a_json(ora).dump(), R"({"i":"Acqua|AN22","p":"1.00||","x":0,"e":"x|y"})");
    EXPECT_EQ(scheda_a_json(senza_e).dump(), R"({"i":"Acqua|AN22","p":"1.00||","x":0})");
    EXPECT_EQ(scheda_da_json(scheda_a_json(ora)), ora);
    EXPECT_EQ(scheda_da_json(scheda_a_json(senza_e)), senza_e);
}

TEST(CsvMagazzino, TestoEQuotatura) {
    // Quotes appear where a field holds a comma, a quote or a line break, and an inner quote is
    // doubled. An empty field stays as nothing between two commas.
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
        // The braces end the simulated full disk before the checks below read the file again.
        GuastoSimulato guasto(QStringLiteral("giacenze.csv"), ENOSPC, {OperazioneFile::Scrittura});
        EXPECT_THROW(
            scrivi_csv_magazzino(percorso, CSV_GIACENZE_INTESTAZIONE, {{"P1", "No", "", "0"}}),
            ErroreIO);
    }
    EXPECT_EQ(leggi_file_test(percorso), prima);
    // Hidden files are listed too, so a leftover temporary sibling would show up here.
    EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"giacenze.csv"});
    // This time the refusal comes when the new file is to replace the old one, after the content
    // was written.
    GuastoSimulato rifiuto(QStringLiteral("giacenze.csv"), EACCES, {OperazioneFile::Sostituzione});
    EXPECT_THROW(scrivi_csv_magazzino(percorso, CSV_GIACENZE_INTESTAZIONE, {}), ErrorePermessi);
    EXPECT_EQ(leggi_file_test(percorso), prima);
}

} // namespace
