/*
 * Tests the crossing of a supplier's file with the product workbook and the writing of the codes
 * found. The crossing matches rows by barcode or by name and brand, and returns the updates, the
 * discarded rows with their reasons and a record of what it read. The write step needs that
 * record: it puts the updates in a temporary copy, leaves the workbook alone, and refuses if the
 * workbook has changed since the crossing. Each test starts from the same pair of files and may
 * overwrite them in place before crossing again.
 */
#include "core/copia_prova.h"
#include "core/impostazioni.h"
#include "core/salvataggi.h"
#include "listini/codici_fornitore.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/stampa_qt.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// One product row of the test workbook. The row number is explicit so that gaps can be left, and
// the trailing fields default to empty so that a test names just what it needs.
struct Prodotto {
    int riga;
    QString desc;
    QString marchio;
    QString barcode = {};
    QString fornitore = {};
    QString codice = {};
    QString elimina = {};
};

// A working workbook with the service's titles on columns 39, 42 and 50.
QString scrivi_master(const QString& percorso, const std::vector<Prodotto>& prodotti,
                      const QString& titolo_39 = "Fornitore") {
    Libro wb = nuovo_libro({"Prodotti"});
    Foglio& ws = wb.foglio(0);
    // Every column up to 50 gets a title, so the sheet is wide enough for the crossing, which
    // gives nothing when column 42 is missing.
    for (int c = 1; c <= 50; ++c) {
        ws.imposta(1, c, Valore(QStringLiteral("Colonna %1").arg(c)));
    }
    // The title is a parameter so that a test can break the check made before writing.
    ws.imposta(1, 39, Valore(titolo_39));
    ws.imposta(1, 42, Valore("Codice Prodotto Fornitore"));
    ws.imposta(1, 50, Valore("Da Eliminare"));
    for (const Prodotto& p : prodotti) {
        ws.imposta(p.riga, 1, Valore(QStringLiteral("P%1").arg(p.riga)));
        ws.imposta(p.riga, 2, Valore(p.desc));
        ws.imposta(p.riga, col_marchio(), Valore(p.marchio));
        // Barcodes and codes are written as text, so long digit strings and leading zeros survive.
        ws.imposta_testo(p.riga, 29, p.barcode);
        // A missing supplier is a truly empty cell, not a cell holding an empty text.
        ws.imposta(p.riga, 39, p.fornitore.isEmpty() ? Valore() : Valore(p.fornitore));
        ws.imposta_testo(p.riga, 42, p.codice);
        ws.imposta(p.riga, 50, p.elimina.isEmpty() ? Valore() : Valore(p.elimina));
    }
    salva_libro(wb, percorso);
    return percorso;
}

// Supplier sheet: Codice, EAN, Descrizione, Marchio.
QString scrivi_file(const QString& percorso, const std::vector<QStringList>& righe) {
    Libro wb = nuovo_libro({"Articoli"});
    Foglio& ws = wb.foglio(0);
    const QStringList titoli{"Codice", "EAN", "Descrizione", "Marchio"};
    for (int c = 0; c < 4; ++c) {
        ws.imposta(1, c + 1, Valore(titoli[c]));
    }
    // Data starts at sheet row 2. Each inner list must hold four texts, because all four positions
    // are read without a check.
    for (int r = 0; r < static_cast<int>(righe.size()); ++r) {
        for (int c = 0; c < 4; ++c) {
            ws.imposta_testo(r + 2, c + 1, righe[r][c]);
        }
    }
    salva_libro(wb, percorso);
    return percorso;
}

class CodiciFornitore : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first because the brand column used while writing the workbook depends
        // on the shared configuration.
        ripristina_stato_condiviso();
        // Each row sets up one outcome: row 5 belongs to another supplier, row 6 is already right,
        // rows 9 and 10 share a name under different brands, row 11 is marked for deletion, and
        // row 13 has an old code but no supplier.
        master =
            scrivi_master(cartella.file("Cassa.xlsx"), {{2, "Crema Viso", "Rosa", "8000000000011"},
                                                        {3, "Shampoo Erbe", "Erbelab"},
                                                        {4, "Balsamo", "Rosetta Bio"},
                                                        {5, "Sapone", "", "", "ALTRO"},
                                                        {6, "Olio", "", "", "F1", "K9"},
                                                        {7, "Gel", ""},
                                                        {8, "Tonico", ""},
                                                        {9, "Latte", "Alfa"},
                                                        {10, "Latte", "Beta"},
                                                        {11, "Maschera", "", "", "", "", "Sì"},
                                                        // row 12 stays empty
                                                        {13, "Siero", "", "", "", "OLD"},
                                                        {14, "Crema Mani", "Rosa"}});
        // The rows pair up with the products above: A1 and A2 give Gel two codes, while T1 is
        // simply repeated. The code "000" is no usable code.
        file =
            scrivi_file(cartella.file("f.xlsx"), {{"C1", "8000000000011", "Crema viso", "La Rosa"},
                                                  {"C2", "8000000000099", "Crema Viso", "Rosa"},
                                                  {"C3", "", "Shampoo erbe", "Erbe"},
                                                  {"C4", "", "Balsamo", "Rosetta"},
                                                  {"C5", "", "Sapone", ""},
                                                  {"K9", "", "Olio", ""},
                                                  {"A1", "", "Gel", ""},
                                                  {"A2", "", "Gel", ""},
                                                  {"T1", "", "Tonico", ""},
                                                  {"T1", "", "Tonico", ""},
                                                  {"L1", "", "Latte", ""},
                                                  {"M1", "", "Maschera", ""},
                                                  {"000", "", "Zero", ""},
                                                  {"S1", "", " Siero ", ""},
                                                  {"C6", "", "Crema mani", "La Rosa"}});
    }
    void TearDown() override { ripristina_stato_condiviso(); }

    RisultatoIncrocioCodici incrocia() {
        // Columns of the supplier file count from 0 here: code 0, EAN 1, description 2, brand 3.
        // The blanks around F1 are deliberate: the ID must still equal the one stored in row 6.
        return incrocia_codici_fornitore(master, file, "Articoli", 0, 0, 1, 2, 3, " F1 ");
    }

    CartellaDatiTemporanea cartella;
    QString master;
    QString file;
};

} // namespace

TEST_F(CodiciFornitore, IncrocioPerBarcodeONomeEMarchio) {
    const RisultatoIncrocioCodici ris = incrocia();
    // Of the 15 rows, the one with code "000" is not counted, and it isn't listed among the
    // discarded ones either.
    EXPECT_EQ(ris.n_file, 14);
    EXPECT_EQ(ris.gia_ok, 1);
    // Fields are row, name, brand, barcode, old code and new code. Brands match on whole words:
    // "La Rosa" fits "Rosa" and "Rosetta" fits "Rosetta Bio", but "Erbe" doesn't fit "Erbelab".
    // The repeated T1 gives a single update, and S1 replaces OLD because the product has no other
    // supplier.
    const std::vector<AggiornamentoCodice> attesi{
        {2, "Crema Viso", "Rosa", "8000000000011", "", "C1"},
        {4, "Balsamo", "Rosetta Bio", "", "", "C4"},
        {8, "Tonico", "", "", "", "T1"},
        {13, "Siero", "", "", "OLD", "S1"},
        {14, "Crema Mani", "Rosa", "", "", "C6"}};
    EXPECT_EQ(ris.aggiornamenti, attesi);
    // C2 carries an unknown barcode and is discarded although its name and brand fit row 2: there
    // is no fallback to the name. Gel comes last, out of file order, because two codes for one
    // product can be seen only when all rows have been matched.
    const std::vector<std::pair<QString, QString>> scarti{
        {"Crema Viso · C2", "barcode non trovato nel tuo listino"},
        {"Shampoo erbe · C3", "non è nel tuo listino"},
        {"Sapone · C5", "ha già un altro fornitore"},
        {"Latte · L1", "manca il marchio e il nome è ripetuto"},
        {"Maschera · M1", "non è nel tuo listino"},
        {"Gel · A1", "il file assegna due codici diversi allo stesso prodotto"}};
    EXPECT_EQ(ris.scarti, scarti);
}

TEST_F(CodiciFornitore, ScritturaNellaCopiaDiProva) {
    const QByteArray prima = leggi_file_test(master);
    RisultatoIncrocioCodici ris = incrocia();
    // These two are added by hand to show that the write step filters its input again, whatever
    // the crossing returned.
    ris.aggiornamenti.push_back({7, "Gel", "", "", "", " F1 "}); // the ID itself: skipped
    ris.aggiornamenti.push_back({9, "Latte", "", "", "", "  "}); // empty: skipped
    const EsitoCodiciFornitore esito = scrivi_codici_fornitore(ris.letto, ris.aggiornamenti, "F1");
    // This must stop the test, because the lines below read through the optional copy.
    ASSERT_TRUE(esito.copia) << esito.errore.toStdString();
    EXPECT_TRUE(esito.copia->temp.endsWith("/temp_codici_fornitore.xlsx"));
    EXPECT_EQ(esito.copia->master, master);
    // A byte comparison also catches a workbook saved again with equal contents.
    EXPECT_EQ(leggi_file_test(master), prima);

    Libro letto = apri_libro(esito.copia->temp);
    const Foglio& ws = letto.foglio(0);
    for (const auto& [riga, codice] : {std::pair{2, "C1"}, {4, "C4"}, {13, "S1"}, {14, "C6"}}) {
        EXPECT_EQ(ws.valore(riga, 39), Valore("F1")) << riga;
        EXPECT_EQ(ws.valore(riga, 42), Valore(codice)) << riga;
        // The text format keeps a spreadsheet program from turning a code into a number when the
        // cell is edited.
        EXPECT_TRUE(ws.stile(riga, 42).formato_testo()) << riga;
    }
    // Row 3 was discarded, rows 7 and 9 had unusable codes and row 12 is blank: none may receive
    // the supplier, which is written just together with a valid code.
    for (const int riga : {3, 7, 9, 12}) {
        EXPECT_TRUE(ws.valore(riga, 39).vuoto()) << riga;
    }
    EXPECT_EQ(ws.valore(5, 39), Valore("ALTRO"));
}

TEST_F(CodiciFornitore, RifiutaPrimaDiScrivere) {
    const QString temp = QFileInfo(incrocia().letto.temp).absoluteFilePath();

    // Columns 39 and 42 without their titles.
    scrivi_master(master, {{2, "Crema Viso", "Rosa", "8000000000011"}}, "Note");
    RisultatoIncrocioCodici ris = incrocia();
    ASSERT_EQ(ris.aggiornamenti.size(), 1u);
    // Clearing any copy already there makes the later check prove that the refused write left none
    // behind.
    QFile::remove(temp);
    EsitoCodiciFornitore esito = scrivi_codici_fornitore(ris.letto, ris.aggiornamenti, "F1");
    EXPECT_FALSE(esito.copia);
    EXPECT_EQ(esito.errore, "In Cassa.xlsx non trovo le colonne Fornitore e Codice Prodotto "
                            "Fornitore dove mi aspetto.");
    EXPECT_FALSE(QFile::exists(temp));

    // The workbook changed after the crossing: its rows may have moved.
    scrivi_master(master, {{2, "Crema Viso", "Rosa", "8000000000011"}});
    ris = incrocia();
    // The product moves from row 2 to row 3. The update still says row 2, so writing it would give
    // the code to "Altro".
    scrivi_master(master, {{2, "Altro", "", ""}, {3, "Crema Viso", "Rosa", "8000000000011"}});
    esito = scrivi_codici_fornitore(ris.letto, ris.aggiornamenti, "F1");
    EXPECT_FALSE(esito.copia);
    EXPECT_EQ(esito.errore, MESSAGGIO_LISTINO_CAMBIATO);
    EXPECT_FALSE(QFile::exists(temp));
}

TEST_F(CodiciFornitore, RisultatoVuoto) {
    // Code column outside the file; a workbook narrower than 42 columns.
    EXPECT_EQ(incrocia_codici_fornitore(master, file, "Articoli", 0, 7, 1, 2, 3, "F1").n_file, 0);
    Libro wb = nuovo_libro({"Prodotti"});
    // The last used column is 41, one short of the code column. "Gel" would match the supplier
    // file, so the empty result comes from the width and not from a lack of matches.
    wb.foglio(0).imposta(1, 41, Valore("Ultima"));
    wb.foglio(0).imposta(2, 2, Valore("Gel"));
    salva_libro(wb, master);
    const RisultatoIncrocioCodici ris = incrocia();
    EXPECT_EQ(ris.n_file, 0);
    EXPECT_TRUE(ris.scarti.empty());
}

TEST_F(CodiciFornitore, BarcodeRipetutoENomeConAccenti) {
    // Products carrying a barcode that a supplier row looks for, twice (once on a product to
    // delete, which does not count), and products found by a name written with accents.
    scrivi_master(master, {{2, "Crème Brûlée", "Dolce", "8000000000028"},
                           {3, "Penna", "Bic", "8000000000035"},
                           {4, "Penna Blu", "Bic", "8000000000035"},
                           {5, "Matita", "Faber", "8000000000042"},
                           {6, "Matita Rossa", "Faber", "8000000000042", "", "", "Sì"},
                           {7, "Gomma", "Pelikan"},
                           {8, "Gomma", "Pelikan"}});
    // K1 finds its barcode on rows 3 and 4 and is refused, though its name and brand point to row
    // 3. K2 finds one live product, since row 6 is marked for deletion, and needs no name. K3
    // matches without regard to accents or case, and can do without a brand because the name is
    // unique.
    scrivi_file(file, {{"K1", "8000000000035", "Penna", "Bic"},
                       {"K2", "8000000000042", "", ""},
                       {"K3", "", "CREME brulee", ""},
                       {"K4", "", "Gomma", "Pelikan"}});
    const RisultatoIncrocioCodici ris = incrocia();
    EXPECT_EQ(ris.n_file, 4);
    // Updates follow the order of the supplier file, not of the products: K2 on row 5 comes before
    // K3 on row 2.
    const std::vector<AggiornamentoCodice> attesi{
        {5, "Matita", "Faber", "8000000000042", "", "K2"},
        {2, "Crème Brûlée", "Dolce", "8000000000028", "", "K3"}};
    EXPECT_EQ(ris.aggiornamenti, attesi);
    // K4 does give a brand, but rows 7 and 8 share both name and brand, so the reason differs from
    // the one for a repeated name with no brand.
    const std::vector<std::pair<QString, QString>> scarti{
        {"Penna · K1", "barcode ripetuto nel tuo listino"},
        {"Gomma · K4", "più prodotti con lo stesso nome e marchio"}};
    EXPECT_EQ(ris.scarti, scarti);
}
