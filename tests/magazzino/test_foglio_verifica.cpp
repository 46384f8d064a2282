/*
 * Checks the round trip of the verification sheet: the products in memory are written to a
 * workbook with empty count columns, and a filled copy is read back and applied to the same
 * products. The writing tests queue a path for the fake save dialog, then open the saved workbook
 * and compare order, cells and layout. The reading tests write a returned workbook themselves and
 * either call the reader or import it with a queued yes or no answer. Imported numbers stay
 * pending in the records, so the tests look at cell values and at the set of changed columns.
 */
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "magazzino/foglio_verifica.h"
#include "magazzino/logica_magazzino.h"
#include "magazzino_prova.h"
#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/apritore_finto.h"
#include "supporto/porte_finte.h"
#include "supporto/stampa_qt.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// A returned workbook: one sheet (named `nome`) with the titles in row 1 and the rows below.
void scrivi_compilato_verifica(const QString& percorso, const RigaValori& titoli,
                               const std::vector<RigaValori>& righe,
                               const QString& nome = QStringLiteral("Verifica giacenze")) {
    Libro wb = nuovo_libro({nome});
    wb.foglio(0).imposta_riga(1, titoli);
    // Row 1 has the titles, so the first data row is 2. The row numbers quoted in the import
    // messages count in the same way.
    int n = 2;
    for (const RigaValori& r : righe) {
        wb.foglio(0).imposta_riga(n++, r);
    }
    salva_libro(wb, percorso);
}

// The titles that a written sheet must show in row 1. importa() puts the same ones on the returned
// workbook, so both directions are held to one set of names.
const RigaValori TITOLI_VERIFICA = {Valore("Barcode"), Valore("Descrizione"), Valore("Quantità"),
                                    Valore("Soglia di allarme")};

// The closing part of the yes or no question, which follows the counts and the skipped rows. It is
// compared character by character, so a change of wording in the import must be made here too.
const QString DOMANDA_VERIFICA =
    "\n\nLa quantità sostituisce la giacenza: se scrivi 10, diventa 10.\nSe hai scritto la "
    "quantità, il prodotto diventa gestito a magazzino.\nLe celle vuote restano come sono.\n\n"
    "Procedo? Poi, nella scheda Giacenze, premi Salva per scrivere nel tuo listino.";

// Gives each case a temporary master folder, fake ports and a fixed clock, so that the day in a
// proposed file name is known. Member order matters: esportazioni is built from radice and must
// stay declared after it.
class FoglioVerifica : public ::testing::Test {
protected:
    void SetUp() override {
        // Configuration and ports outlive a single test, so the shared state is reset before each
        // case as well as after it.
        ripristina_stato_condiviso();
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
        });
        QDir().mkpath(esportazioni);
        collega(nullptr, file);
        // Many cases hold several references from aggiungi() at once. The reserved room keeps them
        // valid while products are added, up to 100 records.
        logica.records.reserve(100);
    }
    void TearDown() override { ripristina_stato_condiviso(); }

    RecordProdotto& aggiungi(RigaValori riga) {
        // Record n sits on sheet row n + 1, because row 1 holds the titles: the first product gets
        // row 2.
        const int n = static_cast<int>(logica.records.size()) + 2;
        logica.records.push_back(record_magazzino(riga, n));
        return logica.records.back();
    }
    // Column constants count from 1, the values of a record from 0.
    static const Valore& cella(const RecordProdotto& r, int colonna) {
        return r.v[static_cast<std::size_t>(colonna - 1)];
    }
    // A returned workbook in the temporary folder, imported with the question answered yes.
    bool importa(const std::vector<RigaValori>& righe, bool risposta = true) {
        const QString percorso = radice.filePath(QStringLiteral("compilato.xlsx"));
        scrivi_compilato_verifica(percorso, TITOLI_VERIFICA, righe);
        // Events of an earlier import are cleared, so a test that imports twice reads just the
        // latest messages. The answer must be queued before the call, since the question comes up
        // inside it.
        porte.messaggi().eventi.clear();
        porte.messaggi().risposte.push_back(risposta);
        return logica.importa_foglio_verifica(percorso);
    }
    std::vector<EventoRegistro> eventi() { return porte.messaggi().eventi; }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    std::shared_ptr<FileSalvataggioFinti> file = std::make_shared<FileSalvataggioFinti>();
    QTemporaryDir radice;
    QString esportazioni = radice.filePath(QStringLiteral("Esportazioni"));
    OrologioFisso orologio{QDateTime(QDate(2026, 10, 24), QTime(10, 15, 0))};
    LogicaMagazzino logica;
};

TEST_F(FoglioVerifica, ScriveIlFoglioOrdinatoPerDescrizione) {
    // Local to this case, the one that checks which folder was opened after saving.
    ApritoreFinto apritore;
    aggiungi(riga_magazzino("P1", "banana", "8003"));
    aggiungi(riga_magazzino("P2", "Arancia", "8002"));
    RigaValori p3 = riga_magazzino("P3", "ARANCIA", {});
    p3[COL_BARCODE - 1] = Valore(8001234567890.0); // a number cell: written without ".0"
    aggiungi(p3);
    aggiungi(riga_magazzino("P4", "  Straße  ", "0007"));
    // Once blanks are trimmed and case is folded, Straße and STRASSE have the same key, so the
    // barcode decides: 0006 comes before 0007.
    aggiungi(riga_magazzino("P5", "STRASSE", "0006"));
    aggiungi(riga_magazzino("P6", "arancia", "8001")); // equal folded keys: barcode decides
    aggiungi(riga_magazzino("P7", "=1+1", {}));        // stays a text, never a formula
    RigaValori p8 = riga_magazzino("P8", "Cancellato", "9999");
    // The deletion mark keeps this product off the sheet, which leaves seven of the eight.
    p8[COL_DA_ELIMINARE - 1] = Valore("Sì");
    aggiungi(p8);

    ParametriFiltro p;
    // In the proposed file name the blanks and symbols of the brand shrink to single underscores,
    // with none left at the ends: Caffè_Rossi. The rows built above have no brand set and the
    // unmarked ones are still listed, so here the brand shows in the file name and not in the
    // choice of rows.
    p.marchio = p.marchio_lbl = QStringLiteral("  Caffè & Rossi! ");
    p.descrizione = QStringLiteral("Marchio Caffè & Rossi");
    file->scelte.push_back({QDir(esportazioni).filePath(QStringLiteral("conta"))});

    ASSERT_TRUE(logica.foglio_verifica(p));

    EXPECT_EQ(file->proposti, QStringList{"Verifica_giacenze_Caffè_Rossi_20261024.xlsx"});
    EXPECT_EQ(file->cartelle, QStringList{esportazioni});
    const QString percorso = QDir(esportazioni).filePath(QStringLiteral("conta.xlsx"));
    Libro wb = apri_libro(percorso);
    ASSERT_EQ(wb.nomi_fogli(), QStringList{"Verifica giacenze"});
    const Foglio& f = wb.foglio(0);
    EXPECT_EQ(f.riga(1), TITOLI_VERIFICA);
    for (int c = 1; c <= 4; ++c) {
        EXPECT_TRUE(f.stile(1, c).grassetto) << c;
    }
    // Among the three equal descriptions the barcodes are compared as text, so 8001234567890 comes
    // before 8002 although it is the larger number.
    const std::vector<std::pair<QString, QString>> attese{
        {"", "=1+1"},        {"8001", "arancia"}, {"8001234567890", "ARANCIA"},
        {"8002", "Arancia"}, {"8003", "banana"},  {"0006", "STRASSE"},
        {"0007", "Straße"}};
    // The title row plus seven products. The filter range A1:D8 below must end on this same row.
    ASSERT_EQ(f.ultima_riga(), 8);
    for (int i = 0; i < 7; ++i) {
        const auto& [bc, desc] = attese[static_cast<std::size_t>(i)];
        // A product without a barcode must have an empty cell, not a cell with an empty text.
        EXPECT_EQ(f.valore(i + 2, 1), bc.isEmpty() ? Valore() : Valore(bc)) << i;
        EXPECT_EQ(f.valore(i + 2, 2), Valore(desc)) << i;
        EXPECT_TRUE(f.valore(i + 2, 3).vuoto() && f.valore(i + 2, 4).vuoto());
    }
    // The text format on the code column makes a spreadsheet program keep a code such as 0006 with
    // its zeros when somebody edits it.
    EXPECT_TRUE(f.stile(3, 1).formato_testo());
    EXPECT_EQ(f.larghezza_colonna(1), 18);
    EXPECT_EQ(f.larghezza_colonna(2), 46);
    EXPECT_EQ(f.larghezza_colonna(3), 14);
    EXPECT_EQ(f.larghezza_colonna(4), 22);
    EXPECT_EQ(f.filtro_automatico(), "A1:D8");
    EXPECT_EQ(f.riquadri_bloccati(), "A2");

    EXPECT_EQ(porte.messaggi().di("showinfo"),
              (std::vector<EventoRegistro>{
                  {"showinfo", "Foglio di verifica",
                   "Creato conta.xlsx (7 prodotti, in ordine di descrizione).\nBarcode e "
                   "descrizione sono compilati. Quantità e soglia di allarme sono vuote.\nQuando "
                   "l'hai compilato, premi Importa foglio compilato.\nFiltro: Marchio Caffè & "
                   "Rossi."}}));
    EXPECT_EQ(apritore.aperti(), QStringList{esportazioni});

    // Read back untouched, every row is left empty and nothing is filled.
    const FoglioVerificaLetto letto = leggi_foglio_verifica(percorso);
    EXPECT_TRUE(letto.compilate.empty());
    EXPECT_TRUE(letto.non_valide.empty());
    // The count includes the row that has a description but no barcode.
    EXPECT_EQ(letto.vuote, 7);

    // A real client sees the same layout.
    QProcess py;
    // Cell A4 holds the code that came from a number cell, and the type s in the expected output
    // shows that it was stored as text. The same type for B2 shows that =1+1 did not become a
    // formula.
    py.start(python_debian(),
             {"-c",
              "import openpyxl,sys\n"
              "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
              "print(ws.title, ws['A1'].font.b, ws['A4'].number_format, ws['A4'].data_type,\n"
              "      ws['A4'].value, ws.auto_filter.ref, ws.freeze_panes,\n"
              "      [ws.column_dimensions[c].width for c in 'ABCD'], ws['B2'].data_type)\n",
              percorso});
    // The output is complete only once the process has ended. A process that could not be started
    // is caught here too, as waitForFinished() then returns false.
    ASSERT_TRUE(py.waitForFinished(60000)) << "openpyxl did not end within a minute";
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(),
              "Verifica giacenze True @ s 8001234567890 A1:D8 A2 [18.0, 46.0, 14.0, 22.0] s")
        << py.readAllStandardError().toStdString();
}

// Long descriptions that share their first characters, one that is the start of another,
// characters outside the basic plane and texts that need escaping: the rows still follow the
// folded description compared as text, then the barcode, and the texts come back whole.
TEST_F(FoglioVerifica, OrdinaDescrizioniLungheESimboli) {
    // Each pair here is a description and a barcode; the expected list below has them the other
    // way round, in the order of the sheet's columns.
    const std::vector<std::pair<QString, QString>> prodotti{{"Crema viso notte", "8002"},
                                                            {"\U0001F600 sole", "8010"},
                                                            {"CREMA VISO", "8003"},
                                                            {"Crema viso notte", "8001"},
                                                            {"\u00FF sole", "8011"},
                                                            {"Crema", "8004"},
                                                            {"crema viso giorno", "8005"},
                                                            {"\uFF21 largo", "8012"},
                                                            {"A&B <c> _x0041_", "8013"},
                                                            {" spazio ", "8014"},
                                                            {"Crema viso notte\u00E9", "0008006"}};
    int n = 1;
    for (const auto& [desc, bc] : prodotti) {
        aggiungi(riga_magazzino(QStringLiteral("P%1").arg(n++), desc, bc));
    }
    file->scelte.push_back({QDir(esportazioni).filePath(QStringLiteral("lunghe"))});
    ASSERT_TRUE(logica.foglio_verifica(ParametriFiltro{}));

    // A text sorts before a longer one that begins with it, so Crema precedes CREMA VISO. The last
    // two rows show that UTF-16 units are compared: the emoji starts with the surrogate 0xD83D,
    // which is below the full-width letter at 0xFF21, or 0xFF41 once folded, although the emoji
    // has the higher code point.
    const std::vector<std::pair<QString, QString>> attese{{"8013", "A&B <c> _x0041_"},
                                                          {"8004", "Crema"},
                                                          {"8003", "CREMA VISO"},
                                                          {"8005", "crema viso giorno"},
                                                          {"8001", "Crema viso notte"},
                                                          {"8002", "Crema viso notte"},
                                                          {"0008006", "Crema viso notte\u00E9"},
                                                          {"8014", "spazio"},
                                                          {"8011", "\u00FF sole"},
                                                          {"8010", "\U0001F600 sole"},
                                                          {"8012", "\uFF21 largo"}};
    Libro wb = apri_libro(QDir(esportazioni).filePath(QStringLiteral("lunghe.xlsx")));
    const Foglio& f = wb.foglio(0);
    // Eleven products and the title row make 12. The size is a hard assertion, because the loop
    // below is meaningless on a sheet of another length.
    ASSERT_EQ(f.ultima_riga(), static_cast<int>(attese.size()) + 1);
    for (std::size_t i = 0; i < attese.size(); ++i) {
        const int riga = static_cast<int>(i) + 2;
        EXPECT_EQ(f.valore(riga, 1), Valore(attese[i].first)) << i;
        // In this workbook format _x0041_ is an escape that reads back as A, so finding the text
        // unchanged shows that it was escaped when written.
        EXPECT_EQ(f.valore(riga, 2), Valore(attese[i].second)) << i;
    }
}

TEST_F(FoglioVerifica, NessunProdottoNelFiltroOAnnullato) {
    // Nothing in memory and no working workbook: nothing to list.
    EXPECT_FALSE(logica.foglio_verifica(ParametriFiltro{}));
    EXPECT_EQ(porte.messaggi().di("showinfo"),
              (std::vector<EventoRegistro>{
                  {"showinfo", "Foglio di verifica", "Nessun prodotto con questo filtro."}}));
    // An empty selection is reported before the dialog opens, so no file name was proposed.
    EXPECT_TRUE(file->proposti.isEmpty());

    // Cancelled in the save dialog: nothing written, nothing said.
    aggiungi(riga_magazzino("P1", "Pane", "8001"));
    porte.messaggi().eventi.clear();
    EXPECT_FALSE(logica.foglio_verifica(ParametriFiltro{}));
    // Without a filter the name has just the fixed prefix and the day, with no part between them.
    EXPECT_EQ(file->proposti, QStringList{"Verifica_giacenze_20261024.xlsx"});
    EXPECT_TRUE(eventi().empty());
    EXPECT_TRUE(QDir(esportazioni).isEmpty());

    // Refused access, then a full disk: the earlier file stays whole and nothing is opened.
    const QString percorso = scrivi_file_test(QDir(esportazioni).filePath("CONTA.xlsx"), "prima");
    {
        GuastoSimulato guasto(QStringLiteral("CONTA"), EACCES, {OperazioneFile::Apertura});
        // The path is taken before the save is tried, so each failed attempt uses up one queued
        // answer. The file already there holds plain text instead of a workbook, which is enough
        // because only its bytes are compared afterwards.
        file->scelte.push_back({percorso});
        EXPECT_FALSE(logica.foglio_verifica(ParametriFiltro{}));
    }
    {
        GuastoSimulato guasto(QStringLiteral("CONTA"), ENOSPC, {OperazioneFile::Scrittura});
        file->scelte.push_back({percorso});
        EXPECT_FALSE(logica.foglio_verifica(ParametriFiltro{}));
    }
    const auto errori = porte.messaggi().di("showerror");
    ASSERT_EQ(errori.size(), 2u);
    // Refused access has its own title and text, while the full disk gets the general message
    // under the title of this command.
    EXPECT_EQ(errori[0], (EventoRegistro{"showerror", "Accesso negato", MESSAGGIO_PERMESSI()}));
    EXPECT_EQ(errori[1].titolo, "Foglio di verifica");
    EXPECT_TRUE(errori[1].messaggio.startsWith("Non sono riuscito a salvare il file:\n"));
    EXPECT_EQ(leggi_file_test(percorso), "prima");
    // The events were last cleared before the cancelled attempt, so this shows that neither failed
    // save announced a success.
    EXPECT_TRUE(porte.messaggi().di("showinfo").empty());
}

// A dash or n.d. counts as blank and leaves the product alone, while 0 is a real count. Negative
// numbers, other words and booleans are errors, not blanks. The number is compared only for the
// outcome Numero; the 0 in the other cases is a filler.
TEST(CellaVerifica, VuotaNumeroOErrore) {
    using E = CellaVerifica::Esito;
    const std::vector<std::tuple<Valore, E, double>> casi{
        {Valore(), E::Vuota, 0},           {Valore(""), E::Vuota, 0},
        {Valore(" - "), E::Vuota, 0},      {Valore("n.d."), E::Vuota, 0},
        {Valore(0), E::Numero, 0},         {Valore(0.0), E::Numero, 0},
        {Valore("12,5"), E::Numero, 12.5}, {Valore(" 7 "), E::Numero, 7},
        {Valore("abc"), E::Errore, 0},     {Valore("-2"), E::Errore, 0},
        {Valore(-2), E::Errore, 0},        {Valore(true), E::Errore, 0},
    };
    for (const auto& [v, esito, numero] : casi) {
        const CellaVerifica c = numero_cella_verifica(v);
        EXPECT_EQ(c.esito, esito) << come_testo(v).toStdString();
        if (esito == E::Numero) {
            EXPECT_DOUBLE_EQ(c.numero, numero) << come_testo(v).toStdString();
        }
    }
    // Titles are matched after trimming, reducing inner blanks and tabs to one space, lowering the
    // case and dropping accents, so a title typed a little differently still finds its column.
    EXPECT_EQ(norm_intestazione_verifica(Valore("  Quantità \t contata ")), "quantita contata");
    EXPECT_EQ(norm_intestazione_verifica(Valore("SOGLIA DI ALLARME")), "soglia di allarme");
}

TEST_F(FoglioVerifica, LeggeIlFoglioAttivoConAltriTitoli) {
    const QString percorso = radice.filePath(QStringLiteral("altro.xlsx"));
    // Another sheet name, titles in other words and order; "Qta contata" is the quantity.
    scrivi_compilato_verifica(
        percorso, {Valore("Soglia"), Valore("Qta contata"), Valore("Codice a BARCODE")},
        {
            {Valore(2), Valore(5), Valore(1070.0)},     // 2: numbers, code without ".0"
            {Valore(), Valore("-"), Valore("8001")},    // 3: left empty
            {Valore(3), Valore("abc"), Valore("8002")}, // 4: invalid beside a threshold
            {Valore(3), Valore("-2"), Valore("8003")},  // 5: invalid too
            {Valore(), Valore(4), Valore("000")},       // 6: no code, no description
            {Valore(1), Valore(), Valore(" 8004 ")},    // 7: threshold alone
        },
        QStringLiteral("Foglio1"));

    // Of the six rows two are filled (2 and 7), two are invalid (4 and 5) and one is empty (3).
    // Row 6 has neither a code nor a description, and it appears in none of the lists in spite of
    // its quantity.
    const FoglioVerificaLetto letto = leggi_foglio_verifica(percorso);

    ASSERT_EQ(letto.compilate.size(), 2u);
    EXPECT_EQ(letto.compilate[0].riga, 2);
    EXPECT_EQ(letto.compilate[0].barcode, "1070");
    EXPECT_EQ(letto.compilate[0].qta, 5.0);
    EXPECT_EQ(letto.compilate[0].soglia, 2.0);
    EXPECT_EQ(letto.compilate[1].barcode, "8004");
    EXPECT_EQ(letto.compilate[1].qta, std::nullopt);
    EXPECT_EQ(letto.compilate[1].soglia, 1.0);
    ASSERT_EQ(letto.non_valide.size(), 2u);
    // One invalid cell drops the numbers of the whole row: the threshold 3 beside abc is not kept
    // either.
    for (const RigaVerifica& r : letto.non_valide) {
        EXPECT_EQ(r.qta, std::nullopt);
        EXPECT_EQ(r.soglia, std::nullopt);
    }
    EXPECT_EQ(letto.non_valide[0].riga, 4);
    EXPECT_EQ(letto.non_valide[1].riga, 5);
    EXPECT_EQ(letto.vuote, 1);

    // Without a barcode column it is not a verification workbook.
    scrivi_compilato_verifica(percorso, {Valore("Descrizione"), Valore("Quantità")},
                              {{Valore("Pane"), Valore(1)}});
    // The call must throw; coming back normally is recorded as a failure. The text matters as
    // well, because the import shows it to the user after a first line of its own.
    try {
        leggi_foglio_verifica(percorso);
        ADD_FAILURE() << "read without a barcode column";
    } catch (const ErroreFile& e) {
        EXPECT_EQ(e.testo(), "Questo non è un foglio di verifica.\nMi aspetto le colonne Barcode, "
                             "Descrizione, Quantità e Soglia di allarme.");
    }
}

// Leading zeros are ignored in both directions: 1070 in the file finds 0001070 in the list, and
// 0002050 in the file finds 2050.
TEST_F(FoglioVerifica, ZeriInTestaTrovanoEAmbiguiSaltano) {
    RecordProdotto& a = aggiungi(riga_magazzino("A", "Con zeri", "0001070"));
    RecordProdotto& b = aggiungi(riga_magazzino("B", "Senza zeri", "2050"));

    ASSERT_TRUE(
        importa({{Valore("1070"), Valore(), Valore(3)}, {Valore("0002050"), Valore(), Valore(0)}}));
    EXPECT_EQ(cella(a, COL_QTA), Valore(3.0));
    EXPECT_EQ(cella(a, COL_MAGAZZINO), Valore("Sì"));
    // A count of 0 is a count: it is set and turns management on.
    EXPECT_EQ(cella(b, COL_QTA), Valore(0.0));
    EXPECT_EQ(cella(b, COL_MAGAZZINO), Valore("Sì"));

    // Both forms in the workbook: either row is ambiguous.
    aggiungi(riga_magazzino("C", "Doppio", "1070"));
    // With 0001070 and 1070 both in the list, either file row fits two products, and an exact
    // match is not preferred. Nothing is left to update, so the import ends with a message and
    // asks no question.
    EXPECT_FALSE(importa(
        {{Valore("0001070"), Valore("Riga"), Valore(8)}, {Valore("1070"), Valore(), Valore(9)}}));
    EXPECT_EQ(eventi(), (std::vector<EventoRegistro>{
                            {"showinfo", "Importa verifica",
                             "Prodotti da aggiornare: 0.\nDi cui con una quantità: 0.\n\nBarcode "
                             "che corrisponde a più prodotti, saltati: 2.\n• 0001070 — Riga (riga "
                             "2)\n• 1070 (riga 3)"}}));
    // The product keeps the count of the first import: the ambiguous 8 and 9 were not applied.
    EXPECT_EQ(cella(a, COL_QTA), Valore(3.0));
}

TEST_F(FoglioVerifica, ImportaConTuttiGliEsiti) {
    RecordProdotto& p1 = aggiungi(riga_magazzino("P1", "Uno", "8001", Valore("Sì"), {}, Valore(1)));
    RecordProdotto& p2 = aggiungi(riga_magazzino("P2", "Due", "8002", Valore("No"), {}, Valore(1)));
    RecordProdotto& p3 = aggiungi(riga_magazzino("P3", "Tre", "8003", Valore("No"), {}, Valore(6)));
    RecordProdotto& p4 = aggiungi(riga_magazzino("P4", "Quattro", "8004"));
    RecordProdotto& p5 = aggiungi(riga_magazzino("P5", "Cinque", "8005", Valore("No")));
    RecordProdotto& p7 =
        aggiungi(riga_magazzino("P7", "Sette", "8007", Valore("Sì"), Valore(1), Valore(9)));
    const std::vector<RigaValori> righe{
        {Valore("8001"), Valore("Uno"), Valore(5)},           // 2 \ one product, two counts:
        {Valore("8001"), Valore("Uno"), Valore(7)},           // 3 / skipped whole
        {Valore("8002"), Valore("Due"), Valore(4)},           // 4 \ the same count twice:
        {Valore("8002"), Valore(), Valore("4")},              // 5 / applied once
        {Valore("8003"), Valore("Tre"), Valore(), Valore(2)}, // 6: threshold alone
        {Valore("8004"), Valore("Quattro"), Valore("abc"), Valore(3)}, // 7: invalid
        {Valore("8004"), Valore("Quattro"), Valore("-2"), Valore(3)},  // 8: invalid
        {Valore("8005"), Valore(), Valore(0)},                         // 9: 0 is a count
        {Valore("8006"), Valore("Sei"), Valore("-")},                  // 10: left empty
        {Valore(), Valore("Senza codice"), Valore(1)},                 // 11: not found
        {Valore("8007"), Valore("Sette"), Valore(9), Valore(1)},       // 12: already equal
    };
    // This part appears in the question and again in the closing message, since it depends on the
    // file and the list and not on the answer. The two counts for P1 make one conflict, as
    // conflicts are counted by product and invalid cells by row.
    const QString comune = "\nRighe lasciate vuote, non toccate: 1.\n\nNon trovati nel listino: "
                           "1.\n• senza barcode — Senza codice (riga 11)\n\nNumeri non validi, "
                           "saltati: 2.\n• 8004 — Quattro (riga 7)\n• 8004 — Quattro (riga 8)\n\n"
                           "Stesso prodotto con numeri diversi nel file, saltati: 1.";

    // Said no: nothing changes.
    EXPECT_FALSE(importa(righe, false));
    // The four products to update are P2, P3, P5 and P7. P3 brings a threshold alone, hence three
    // with a quantity. P1 is out for its two different counts and P4 for its invalid cells.
    EXPECT_EQ(eventi(), (std::vector<EventoRegistro>{
                            {"askyesno", "Importa verifica",
                             "Prodotti da aggiornare: 4.\nDi cui con una quantità: 3." + comune +
                                 DOMANDA_VERIFICA}}));
    EXPECT_FALSE(logica.ha_modifiche());

    // The same rows are imported again, now accepted. The updated stocks are those of P2 and P5,
    // whose management is also turned on; the threshold is P3's, and P7 already had 9 and 1.
    ASSERT_TRUE(importa(righe));
    // The question is the first event of this import, so the closing message is taken from the
    // end.
    EXPECT_EQ(eventi().back(),
              (EventoRegistro{"showinfo", "Importa verifica",
                              "Prodotti letti: 4.\nGiacenze aggiornate: 2.\nSoglie aggiornate: "
                              "1.\nMagazzino acceso: 2.\nGià uguali, nessuna modifica: 1." +
                                  comune +
                                  "\n\nSono nella scheda Giacenze: premi Salva nel listino per "
                                  "scrivere."}));
    // mod holds the zero-based positions of the changed columns, so an empty set means no pending
    // change. P1 therefore still has its stock of 1.
    EXPECT_TRUE(p1.mod.empty());
    EXPECT_EQ(cella(p1, COL_QTA), Valore(1));
    EXPECT_EQ(cella(p2, COL_QTA), Valore(4.0));
    EXPECT_EQ(cella(p2, COL_MAGAZZINO), Valore("Sì"));
    // A threshold alone leaves quantity and management alone.
    EXPECT_EQ(p3.mod, (std::set<int>{COL_SOGLIA - 1}));
    EXPECT_EQ(cella(p3, COL_SOGLIA), Valore(2.0));
    EXPECT_EQ(cella(p3, COL_MAGAZZINO), Valore("No"));
    // A valid threshold beside a bad count is not used.
    EXPECT_TRUE(p4.mod.empty());
    EXPECT_EQ(cella(p5, COL_QTA), Valore(0.0));
    EXPECT_EQ(cella(p5, COL_MAGAZZINO), Valore("Sì"));
    // P7 was found and had valid numbers, but values equal to the present ones do not mark a
    // column as changed.
    EXPECT_TRUE(p7.mod.empty());
}

TEST(EsempiVerifica, CinqueRigheEPoiQuanteAltre) {
    std::vector<RigaVerifica> righe;
    // Barcodes run from 800 to 806 and sheet rows from 2 to 8. The first row alone has a
    // description, so the others must show the code without a dash.
    for (int i = 0; i < 7; ++i) {
        righe.push_back({i + 2, QStringLiteral("80%1").arg(i), i == 0 ? "Pane" : "", {}, {}});
    }
    // Five rows are listed and the rest is just counted: seven rows leave 7 - 5 = 2 for the last
    // line.
    EXPECT_EQ(esempi(righe), "• 800 — Pane (riga 2)\n• 801 (riga 3)\n• 802 (riga 4)\n• 803 (riga "
                             "5)\n• 804 (riga 6)\n• e altri 2");
    // Exactly five rows is the limit case: all fit, so the closing line must be absent.
    righe.resize(5);
    EXPECT_FALSE(esempi(righe).contains("altri"));
}

TEST_F(FoglioVerifica, CaricaIlListinoEDiceGliErrori) {
    // No products anywhere.
    EXPECT_FALSE(logica.importa_foglio_verifica(QStringLiteral("/nessuno.xlsx")));
    // The product list is checked before the file: the complaint is about missing products and not
    // about the path.
    EXPECT_EQ(eventi(), (std::vector<EventoRegistro>{
                            {"showinfo", "Importa verifica", "Non ho prodotti nel tuo listino."}}));

    // The working workbook is read when nothing is in memory.
    QDir().mkpath(radice.filePath(QStringLiteral("Master")));
    // With this configuration the working workbook is Cassa.xlsx in the Master folder below
    // cartella_master. The folder has to exist before the workbook is saved into it.
    scrivi_libro_magazzino(radice.filePath(QStringLiteral("Master/Cassa.xlsx")),
                           {riga_magazzino("P1", "Pane", "8001")});
    porte.messaggi().eventi.clear();
    EXPECT_FALSE(logica.importa_foglio_verifica()); // the open dialog is cancelled
    // The list is loaded before the dialog opens, so the product is in memory although the import
    // was then cancelled.
    ASSERT_EQ(logica.records.size(), 1u);
    EXPECT_EQ(file->titoli, QStringList{"Apri il foglio di verifica compilato"});
    EXPECT_TRUE(eventi().empty());

    // Only empty rows.
    EXPECT_FALSE(importa({{Valore("8001"), Valore("Pane"), Valore("-")},
                          {Valore("8002"), Valore(), Valore(), Valore("n.d.")}}));
    // Blanks, a dash and n.d. count as empty cells. With no number in the whole file the import
    // stops at this message, and the queued yes is not asked for.
    EXPECT_EQ(eventi(),
              (std::vector<EventoRegistro>{
                  {"showinfo", "Importa verifica",
                   "Nel file non ho trovato quantità o soglie compilate.\nLe righe lasciate vuote "
                   "non modificano il magazzino.\nRighe vuote: 2."}}));

    // Not a verification workbook, or no workbook at all.
    const QString altro = radice.filePath(QStringLiteral("altro.xlsx"));
    // Neither title mentions a barcode, so the reader refuses the sheet whatever its rows hold.
    scrivi_compilato_verifica(altro, {Valore("Codice"), Valore("Pezzi")}, {});
    const QString xls = scrivi_file_test(radice.filePath(QStringLiteral("vecchio.xls")),
                                         QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    porte.messaggi().eventi.clear();
    EXPECT_FALSE(logica.importa_foglio_verifica(altro));
    EXPECT_FALSE(logica.importa_foglio_verifica(xls));
    const auto errori = porte.messaggi().di("showerror");
    ASSERT_EQ(errori.size(), 2u);
    // The message joins the import's own first line and the text thrown by the reader.
    EXPECT_EQ(errori[0], (EventoRegistro{"showerror", "Importa verifica",
                                         "Non riesco a leggere il file.\nQuesto non è un foglio di "
                                         "verifica.\nMi aspetto le colonne Barcode, Descrizione, "
                                         "Quantità e Soglia di allarme."}));
    EXPECT_EQ(errori[1].titolo, "Importa verifica");
    EXPECT_TRUE(errori[1].messaggio.startsWith("Non riesco a leggere il file.\n"));
    {
        // The same workbook now fails while being read. Refused access is told apart from a wrong
        // layout and gets its own title instead of that of the import.
        GuastoSimulato guasto(QStringLiteral("altro.xlsx"), EACCES, {OperazioneFile::Lettura});
        EXPECT_FALSE(logica.importa_foglio_verifica(altro));
    }
    // The two earlier errors are still recorded, so the new one is taken from the end.
    EXPECT_EQ(porte.messaggi().di("showerror").back(),
              (EventoRegistro{"showerror", "Accesso negato", MESSAGGIO_PERMESSI()}));
    // The cancelled, empty and unreadable imports above must leave nothing pending on the loaded
    // product.
    EXPECT_FALSE(logica.ha_modifiche());
}

} // namespace
