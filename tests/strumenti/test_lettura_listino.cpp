/*
 * Follows a supplier list from the chosen file to the columns offered for the price update.
 * prepara gives a file ready to read, analizza recognises its sheet, titles and columns, and
 * LetturaListino keeps what the window shows; ricarica reads the titles again when the user picks
 * another sheet or row. riconosci_prezzi then turns the recognition into a code type and two
 * column indices. Supplier profiles come from the shared settings, which the fixture resets around
 * each test.
 */
#include "core/impostazioni.h"
#include "listini/profili_fornitori.h"
#include "piattaforma/xlsx/libro.h"
#include "strumenti/lettura_listino.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using RigheFoglio = std::vector<std::vector<Valore>>;

void riempi_foglio(Foglio& ws, const RigheFoglio& righe) {
    for (int r = 0; r < static_cast<int>(righe.size()); ++r) {
        for (int c = 0; c < static_cast<int>(righe[r].size()); ++c) {
            // The vectors count from 0 and the sheet from 1. An empty inner vector leaves its row
            // blank, which the title test uses.
            ws.imposta(r + 1, c + 1, righe[r][c]);
        }
    }
}

// A supplier list of `n` products: code, description, EAN, price.
RigheFoglio listino_fornitore(int n, const QString& desc_extra = {}) {
    RigheFoglio righe{{"Codice", "Descrizione", "EAN", "Prezzo"}};
    for (int i = 1; i <= n; ++i) {
        righe.push_back(
            {QStringLiteral("C%1").arg(i),
             QStringLiteral("Crema idratante %1").arg(i) + (i == 2 ? desc_extra : QString()),
             QStringLiteral("80012345%1").arg(i, 5, 10, QLatin1Char('0')), Valore(2.5 + i)});
    }
    return righe;
}

Assegnazione colonna_n(int indice) {
    // Sets the index alone; the other fields keep their defaults, as riconosci_prezzi is checked
    // here on positions.
    Assegnazione a;
    a.indice = indice;
    return a;
}

class LetturaListinoTest : public ::testing::Test {
protected:
    void SetUp() override { ripristina_stato_condiviso(); }
    void TearDown() override { ripristina_stato_condiviso(); }
    CartellaDatiTemporanea cartella;
    PorteFinte porte;
};

} // namespace

TEST_F(LetturaListinoTest, CsvPreparatoEAnalizzato) {
    QByteArray csv = "Codice;Descrizione;EAN;Prezzo\n";
    for (int i = 1; i <= 8; ++i) {
        // Row 3 alone carries a zero-width space, so the summary of odd characters must count
        // exactly 1. Prices use a decimal comma: row 1 costs 3,50.
        csv += QStringLiteral("C%1;Crema %1 al fiore%2;80012345%3;%4,50\n")
                   .arg(i)
                   .arg(i == 3 ? QStringLiteral("\u200B") : QString())
                   .arg(i, 5, 10, QLatin1Char('0'))
                   .arg(i + 2)
                   .toUtf8();
    }
    const QString file = scrivi_file_test(cartella.file("fornitore.csv"), csv);
    std::optional<PreparazioneLettura> prep = prepara(file);
    ASSERT_TRUE(prep);
    EXPECT_EQ(prep->nome, "fornitore.csv");
    // The reading works on a file other than the chosen one, while the name shown stays that of
    // the original.
    EXPECT_NE(prep->percorso, file);
    EXPECT_TRUE(QFileInfo::exists(prep->percorso));

    LetturaListino l;
    // The preparation is moved away here and must not be used afterwards; the analysis below needs
    // the path it leaves in l.
    l.usa_preparazione(std::move(*prep));
    std::optional<AnalisiLettura> analisi = analizza(l.percorso);
    ASSERT_TRUE(analisi);
    EXPECT_FALSE(analisi->ris.df); // the table is dropped once summed up
    const int idx_d = analisi->ris.indice("desc");
    ASSERT_EQ(idx_d, 1);
    // The summary is looked up by column index, so the description column must be found first.
    ASSERT_TRUE(analisi->riepilogo_caratteri.at(idx_d));
    EXPECT_EQ(analisi->riepilogo_caratteri.at(idx_d)->n, 1);
    l.usa_analisi(std::move(analisi));
    EXPECT_EQ(l.nome, "fornitore.csv");
    EXPECT_EQ(l.voci, QStringList({"A – Codice", "B – Descrizione", "C – EAN", "D – Prezzo"}));
    EXPECT_EQ(l.titoli, QStringList({"Codice", "Descrizione", "EAN", "Prezzo"}));
    EXPECT_EQ(l.header, 0);
    EXPECT_FALSE(l.fogli.isEmpty());

    // No recognition: the reading keeps its menus, only the result goes.
    l.usa_analisi(std::nullopt);
    EXPECT_FALSE(l.ris);
    EXPECT_EQ(l.voci.size(), 4);
}

TEST_F(LetturaListinoTest, SecondoFoglioEProfiloDelFornitore) {
    Libro wb = nuovo_libro({"Istruzioni", "Listino 2026"});
    // A first sheet with plain text only: the analysis has to skip it and settle on the second.
    riempi_foglio(wb.foglio(0), {{"Leggere attentamente"}, {"Prezzi IVA esclusa"}});
    RigheFoglio righe = listino_fornitore(12);
    righe[0].push_back("Prezzo scontato");
    // Row 0 holds the titles, so the values start from 1. The new column has index 4, next to the
    // ordinary price at 3.
    for (std::size_t r = 1; r < righe.size(); ++r) {
        righe[r].push_back(Valore(1.5));
    }
    riempi_foglio(wb.foglio(1), righe);
    const QString file = cartella.file("listino.xlsx");
    salva_libro(wb, file);

    std::optional<AnalisiLettura> senza = analizza(file);
    ASSERT_TRUE(senza);
    EXPECT_EQ(senza->ris.foglio, "Listino 2026");
    EXPECT_EQ(senza->ris.indice("prezzo"), 3);
    LetturaListino l;
    l.percorso = file;
    l.usa_analisi(senza);
    EXPECT_EQ(l.fogli, QStringList({"Istruzioni", "Listino 2026"}));
    EXPECT_EQ(l.foglio, "Listino 2026");

    // The supplier's remembered title wins the price field.
    modifica_config([](Config& cfg) {
        MappaOrdinata<QString> colonne;
        colonne.imposta("prezzo", "Prezzo scontato");
        scrivi_profilo(cfg, "Corvessa", colonne, {});
    });
    // The spaces around the name must not keep the profile from being found.
    std::optional<AnalisiLettura> con = analizza(file, " Corvessa ");
    ASSERT_TRUE(con);
    EXPECT_EQ(con->ris.indice("prezzo"), 4);
}

TEST_F(LetturaListinoTest, IntestazioniAUnaRigaQualsiasi) {
    Libro wb = nuovo_libro({"Foglio1"});
    // A line of text and a blank row put the titles at index 2, the third row of the sheet.
    RigheFoglio righe{{"Listino valido dal 1 marzo"}, {}};
    std::vector<Valore> titoli;
    // 28 columns go past Z: index 26 is the first with a two-letter name, AA.
    for (int c = 0; c < 28; ++c) {
        titoli.emplace_back(QStringLiteral("Colonna %1").arg(c + 1));
    }
    titoli[1] = QString(40, QLatin1Char('x'));
    titoli[2] = Valore();
    righe.push_back(titoli);
    for (int r = 0; r < 30; ++r) {
        righe.push_back({QStringLiteral("r%1").arg(r)});
    }
    riempi_foglio(wb.foglio(0), righe);
    const QString file = cartella.file("titoli.xlsx");
    salva_libro(wb, file);

    // No sheet is named, and the workbook has just one. The title of 40 characters is cut to 32 in
    // the menu entry, and an empty one gets a placeholder so that its column can still be chosen.
    const auto [voci, testi] = leggi_intestazioni(file, {}, 2);
    ASSERT_EQ(voci.size(), 28);
    EXPECT_EQ(voci[1], "B – " + QString(32, QLatin1Char('x')));
    EXPECT_EQ(voci[2], "C – (senza titolo)");
    EXPECT_TRUE(voci[26].startsWith("AA – "));
    EXPECT_EQ(testi[0], "Colonna 1");

    LetturaListino l;
    l.percorso = file;
    // Gives the same entries as the free function, and also stores the sheet and the title row in
    // the reading.
    EXPECT_EQ(l.ricarica("Foglio1", 2), voci);
    EXPECT_EQ(l.foglio, "Foglio1");
    EXPECT_EQ(l.header, 2);
    // A sheet that is not there raises and leaves the reading as it was.
    EXPECT_ANY_THROW(l.ricarica("Manca", 0));
    EXPECT_EQ(l.foglio, "Foglio1");
    EXPECT_EQ(l.voci, voci);
}

TEST_F(LetturaListinoTest, RiconosciPrezziPerTipoDiCodice) {
    RisultatoRiconoscimento solo_barcode;
    solo_barcode.colonne.imposta("barcode", colonna_n(2));
    solo_barcode.colonne.imposta("prezzo", colonna_n(3));
    RisultatoRiconoscimento solo_codice;
    solo_codice.colonne.imposta("codforn", colonna_n(0));
    // No price column is assigned here, just candidates; the expected choice is column 5, which
    // comes first and has the higher score.
    solo_codice.candidati_prezzo = {{5, "Listino", 1}, {6, "Netto", 0.5}};
    // Copied before the minsan is added, so solo_barcode stays without it for its own cases.
    RisultatoRiconoscimento con_minsan = solo_barcode;
    con_minsan.colonne.imposta("minsan", colonna_n(1));

    struct Caso {
        const RisultatoRiconoscimento* ris;
        QString tipo;
        SceltaColonne attesa;
    };
    // A barcode and a supplier code stand in for each other: when the wanted one is missing, the
    // type changes to the one found. A minsan is never replaced: it keeps its type with column -1,
    // and the price is still given. A null result keeps the type with both columns at -1.
    const std::vector<Caso> casi = {
        {&solo_barcode, CHIAVE_CODICE_FORNITORE, {CHIAVE_BARCODE, 2, 3}},
        {&solo_barcode, CHIAVE_BARCODE, {CHIAVE_BARCODE, 2, 3}},
        {&solo_codice, CHIAVE_BARCODE, {CHIAVE_CODICE_FORNITORE, 0, 5}},
        {&solo_barcode, CHIAVE_MINSAN, {CHIAVE_MINSAN, -1, 3}},
        {&con_minsan, CHIAVE_MINSAN, {CHIAVE_MINSAN, 1, 3}},
        {nullptr, CHIAVE_BARCODE, {CHIAVE_BARCODE, -1, -1}},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(riconosci_prezzi(c.ris, c.tipo), c.attesa) << c.tipo.toStdString();
    }
}
