/*
 * Matches supplier price lists against a working workbook and checks the base prices that result.
 * The list is first read into a map from code to price; lavoro_prezzi_base then looks up the key
 * column of each workbook and writes the new prices into a trial copy, leaving the workbook itself
 * as it was. The tests build both sides as small files in a temporary data folder, run the job,
 * and compare its counters, its list of changes and the cells of the copy.
 */
#include "core/copia_prova.h"
#include "core/impostazioni.h"
#include "core/salvataggi.h"
#include "listini/prezzi_base.h"
#include "piattaforma/temporanei.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/stampa_qt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Righe = std::vector<std::vector<Valore>>;

// A supplier sheet "Listino": titles, then one row per entry.
QString scrivi_listino(const QString& percorso, const Righe& righe) {
    Libro wb = nuovo_libro({"Listino"});
    // The vectors count from 0 and the cells from 1, so the titles in righe[0] land in sheet row
    // 1.
    for (int r = 0; r < static_cast<int>(righe.size()); ++r) {
        for (int c = 0; c < static_cast<int>(righe[r].size()); ++c) {
            wb.foglio(0).imposta(r + 1, c + 1, righe[r][c]);
        }
    }
    salva_libro(wb, percorso);
    return percorso;
}

// riga is the sheet row counted from 1, so gaps between products can be made on purpose; row 1 is
// taken by the titles. prezzo can be a number, a text or empty.
struct ProdottoPrezziBase {
    int riga;
    QString id;
    QString desc;
    QString barcode;
    Valore prezzo;
};

// A working workbook: titles in row 1 up to column 50, the products at their rows (barcodes
// as text cells, so leading zeros stay).
QString scrivi_master_prezzi_base(const QString& percorso,
                                  const std::vector<ProdottoPrezziBase>& prodotti) {
    Libro wb = nuovo_libro({"Prodotti"});
    Foglio& ws = wb.foglio(0);
    for (int c = 1; c <= 50; ++c) {
        ws.imposta(1, c, Valore(QStringLiteral("Colonna %1").arg(c)));
    }
    for (const ProdottoPrezziBase& p : prodotti) {
        ws.imposta(p.riga, 1, Valore(p.id));
        ws.imposta(p.riga, 2, Valore(p.desc));
        ws.imposta_testo(p.riga, 29, p.barcode);
        ws.imposta(p.riga, 22, p.prezzo);
    }
    salva_libro(wb, percorso);
    return percorso;
}

// The reset runs on both sides of a test, so shared state neither enters nor leaves it. As a
// member, cartella is built before SetUp and destroyed after TearDown, so the folder exists during
// both resets.
class PrezziBase : public ::testing::Test {
protected:
    void SetUp() override { ripristina_stato_condiviso(); }
    void TearDown() override { ripristina_stato_condiviso(); }
    CartellaDatiTemporanea cartella;
};

} // namespace

TEST_F(PrezziBase, MappaDeiCodiciConVariantiEUltimaRiga) {
    const QString file =
        scrivi_listino(cartella.file("f.xlsx"), {{"Codice", "Prezzo", "Nome", "EAN"},
                                                 {"0001070", "5,50", "Uno", "8001234567897"},
                                                 {"A7", "3", "Due", Valore()},
                                                 {"A7", "4", "Due bis", Valore()},
                                                 {"B9", "su richiesta", "Tre", "8001234567880"},
                                                 {"000", "2", "Zeri", Valore()},
                                                 {Valore(), "6", "Senza codice", Valore()}});
    // Title row, code column and price column are counted from 0. Five rows have a readable price,
    // among them 000 and the row without a code, which count here although they give no key.
    const DatiIncrocioPrezzi dati = leggi_dati_incrocio_prezzi(file, "Listino", 0, 0, 1);
    EXPECT_EQ(dati.righe_con_prezzo, 5); // the unreadable price is counted nowhere
    // 0001070 is filed as written and without its leading zeros, and its EAN leads to the same
    // price. A7 appears twice and the later row wins, so 4 replaces 3. B9 gives no key, not even
    // its EAN, because its price cannot be read.
    const MappaPrezzi attesa{
        {"0001070", "5,50"}, {"1070", "5,50"}, {"A7", "4"}, {"8001234567897", "5,50"}};
    EXPECT_EQ(dati.mappa, attesa);
    // The EAN column is found by title unless it is chosen as something else.
    EXPECT_EQ(leggi_dati_incrocio_prezzi(file, "Listino", 0, 0, 1, -1, 3).mappa.size(), 3);
    EXPECT_EQ(leggi_mappa_prezzi(file, "Listino", 0, 0, 1), attesa);
    // A code or price position outside the sheet: nothing.
    EXPECT_TRUE(leggi_mappa_prezzi(file, "Listino", 0, 4, 1).isEmpty());
    EXPECT_EQ(leggi_dati_incrocio_prezzi(file, "Listino", 0, 0, 9).righe_con_prezzo, 0);
}

TEST_F(PrezziBase, PrezziCambiatiNellaCopiaDiProva) {
    const QString master = scrivi_master_prezzi_base(
        cartella.file("Cassa.xlsx"), {{2, "P1", "Crema", "1070", Valore(10)},
                                      // row 3 stays empty: the next product keeps its own sheet row
                                      {4, "P2", "Siero", "0002080", Valore(12.5)},
                                      {5, "P3", "Olio", "333", Valore(12.494)},
                                      {6, "P4", "", "444", Valore()},
                                      {7, "P5", "Gel", "555", Valore(1)},
                                      {8, "P6", "Tonico", "666", Valore("12,50")},
                                      {9, "P7", "Latte", "777", Valore(3)}});
    const QByteArray prima = leggi_file_test(master);
    // Each row meets a different case: 0001070 and 2080 match barcodes with other leading zeros;
    // 12.49 differs from the stored 12.494 and counts as a change; 444 fills an empty price;
    // 9,9944 is rounded to 9.99; 666 turns the text 12,50 into the number 12.5, also a change; 888
    // has no product. P7 is missing from the list and keeps its 3.
    const QString file = scrivi_listino(cartella.file("f.xlsx"), {{"Codice", "Prezzo"},
                                                                  {"0001070", "11"},
                                                                  {"2080", "12,50"},
                                                                  {"333", "12.49"},
                                                                  {"444", "7"},
                                                                  {"555", "9,9944"},
                                                                  {"666", "12,50"},
                                                                  {"888", "1"}});
    ContestoPrezziBase ctx;
    ctx.input = file;
    ctx.foglio = "Listino";
    ctx.files = listini_da_aggiornare(master);

    const RisultatoPrezziBase ris = lavoro_prezzi_base(ctx);
    EXPECT_EQ(ris.prezzi_aggiornati, 5);
    EXPECT_EQ(ris.invariati, 1); // 12.5 against "12,50"
    // Updated and unchanged add up to the products found, 5 and 1. Of the 7 list rows that leaves
    // just 888 without a match.
    EXPECT_EQ(ris.n_trovati, 6);
    EXPECT_EQ(ris.n_mappa, 14);
    EXPECT_EQ(ris.righe_listino, 7);
    EXPECT_EQ(ris.righe_non_trovate, 1); // 888
    const std::vector<VariazionePrezzoBase> attese{{"1070", "Crema", Valore(10), 11, 2},
                                                   {"333", "Olio", Valore(12.494), 12.49, 5},
                                                   {"444", std::nullopt, std::nullopt, 7, 6},
                                                   {"555", "Gel", Valore(1), 9.99, 7},
                                                   {"666", "Tonico", Valore("12,50"), 12.5, 8}};
    EXPECT_EQ(ris.variazioni, attese);
    ASSERT_EQ(ris.voci.size(), 5u);
    EXPECT_EQ(ris.voci[0].id, "P1");
    // Each entry keeps the former cell under its column number as text. A cell that was empty is
    // recorded as an empty value, not left out.
    EXPECT_EQ(ris.voci[0].prima, (std::vector<std::pair<QString, Valore>>{{"22", Valore(10)}}));
    EXPECT_EQ(ris.voci[2].prima, (std::vector<std::pair<QString, Valore>>{{"22", Valore()}}));

    ASSERT_EQ(ris.temp_map.size(), 1u);
    const CopiaDiProva& copia = ris.temp_map.at(master);
    EXPECT_EQ(QFileInfo(copia.temp).fileName(), "0_Cassa.xlsx");
    EXPECT_EQ(QFileInfo(copia.temp).dir().dirName(), "Velmora_prezzi");
    EXPECT_EQ(leggi_file_test(master), prima);
    Libro letto = apri_libro(copia.temp);
    const Foglio& ws = letto.foglio(0);
    EXPECT_EQ(ws.valore(2, 22), Valore(11));
    EXPECT_EQ(ws.valore(4, 22), Valore(12.5));
    EXPECT_EQ(ws.valore(5, 22), Valore(12.49));
    EXPECT_EQ(ws.valore(7, 22), Valore(9.99));
    EXPECT_EQ(ws.valore(8, 22), Valore(12.5));
    EXPECT_EQ(ws.valore(9, 22), Valore(3));
    EXPECT_TRUE(ws.valore(3, 22).vuoto());

    // The copy belongs to the workbook as the job read it: once the workbook changes, the
    // confirmation refuses it.
    EXPECT_TRUE(copia_di_prova_attuale(copia));
    // The workbook is rewritten at the same path, so the copy has to be judged by more than the
    // path it came from.
    scrivi_master_prezzi_base(master, {{2, "P1", "Crema cambiata", "1070", Valore(10)}});
    EXPECT_FALSE(copia_di_prova_attuale(copia));
    EXPECT_FALSE(conferma_copia_di_prova(copia));
}

TEST_F(PrezziBase, ChiaveNelCodiceFornitoreELibriSaltati) {
    // Key column 42, the file code without its leading zeros.
    Libro wb = nuovo_libro({"Prodotti"});
    Foglio& ws = wb.foglio(0);
    for (int c = 1; c <= 42; ++c) {
        ws.imposta(1, c, Valore(QStringLiteral("Colonna %1").arg(c)));
    }
    ws.imposta(2, 1, Valore("P1"));
    ws.imposta_testo(2, 42, "0001070");
    const QString master = cartella.file("Cassa.xlsx");
    salva_libro(wb, master);
    // The code is a number here and a text with leading zeros in the workbook, so the match has to
    // work across both cell types.
    const QString file =
        scrivi_listino(cartella.file("f.xlsx"), {{"Codice", "Prezzo"}, {Valore(1070), 4.5}});
    ContestoPrezziBase ctx{file, "Listino", 0, 0, 1, COL_CHIAVE_FORNITORE, {master}};
    RisultatoPrezziBase ris = lavoro_prezzi_base(ctx);
    ASSERT_EQ(ris.variazioni.size(), 1u);
    EXPECT_EQ(ris.variazioni[0].riga, 2);
    EXPECT_EQ(ris.variazioni[0].nuovo, 4.5);

    // A workbook narrower than the key column is left alone.
    ws.imposta(1, 42, Valore());
    ws.imposta(2, 42, Valore());
    ws.imposta_testo(2, 30, "0001070");
    salva_libro(wb, master);
    ctx.col_master_idx = COL_CHIAVE_FORNITORE;
    ris = lavoro_prezzi_base(ctx);
    EXPECT_EQ(ris.prezzi_aggiornati, 0);
    EXPECT_EQ(ris.n_trovati, 0);
    EXPECT_TRUE(ris.temp_map.empty());
    ctx.col_master_idx = COL_CHIAVE_MINSAN;
    // The same workbook and list give a match once the key is looked up in the column that holds
    // the code. The earlier run wrote to a copy, so the price is still empty and counts as a
    // change.
    EXPECT_EQ(lavoro_prezzi_base(ctx).prezzi_aggiornati, 1);
}

TEST_F(PrezziBase, ListiniDaAggiornare) {
    // The content is no workbook: being an existing file is enough to be listed.
    const QString esiste = scrivi_file_test(cartella.file("Cassa.xlsx"), "x");
    EXPECT_EQ(listini_da_aggiornare(esiste), QStringList{esiste});
    EXPECT_TRUE(listini_da_aggiornare(cartella.file("manca.xlsx")).isEmpty());
    EXPECT_TRUE(listini_da_aggiornare(cartella.percorso()).isEmpty()); // a folder
    EXPECT_TRUE(listini_da_aggiornare().isEmpty());                    // no linked folder
}
