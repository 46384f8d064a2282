/*
 * Follows an invoice from its reading to a CSV of stock movements: lines are matched to products
 * of a small in-memory list, summed up in a status line and a table, then exported. The fixture
 * builds that list and puts fakes in place of the save dialog, message boxes, clock and folder
 * opener, so tests can script answers and compare exact texts and bytes. Calls on LogicaFattura
 * have an order: mostra_esito keeps the matched lines, and the table, the index lists and
 * esporta_csv work from what it kept. Reading is tested apart, through a static call fed by
 * scripted replies.
 */
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/lettura_sicura.h"
#include "magazzino/logica_fattura.h"
#include "magazzino_prova.h"
#include "piattaforma/orologio.h"
#include "supporto/ambiente_test.h"
#include "supporto/apritore_finto.h"
#include "supporto/porte_finte.h"
#include "supporto/stampa_qt.h"

#include <QDir>
#include <QTemporaryDir>

#include <deque>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

// Starts from the empty line and fills in what the tests vary. Without a price the cost stays
// unset, which is different from zero: it later gives an empty cell in the table and an empty
// field in the CSV.
RigaFattura riga_fattura_prova(const QString& sku, const QString& barcode, double qta,
                               std::optional<double> prezzo = std::nullopt,
                               const QString& tipo = QStringLiteral("SUPPLY")) {
    RigaFattura r = riga_fattura_vuota();
    r.sku = sku;
    r.barcode = barcode;
    // A line without a code is described by its barcode, hence the "Articolo 8001234567890"
    // expected in the table test.
    r.desc = QStringLiteral("Articolo ") + (sku.isEmpty() ? barcode : sku);
    r.qta = qta;
    r.prezzo_unitario = prezzo;
    r.iva = QStringLiteral("22%");
    r.tipo_movimento = tipo;
    return r;
}

// Gives a successful reading of an ordinary invoice. Tests change single fields afterwards to get
// credit notes, missing data or totals that do not add up.
EsitoFattura esito_fattura_prova(std::vector<RigaFattura> righe) {
    EsitoFattura e;
    e.ok = true;
    e.formato = QStringLiteral("xml_fatturapa");
    e.fornitore = QStringLiteral("Rossi Srl");
    e.numero = QStringLiteral("7/A");
    e.data = QStringLiteral("2024-03-15");
    e.tipo_doc = QStringLiteral("TD01");
    e.tipo_movimento = QStringLiteral("SUPPLY");
    // The count has to be taken before the next statement moves the vector away.
    e.n_righe = static_cast<int>(righe.size());
    e.righe = std::move(righe);
    e.riconciliazione.stato = QStringLiteral("torna");
    return e;
}

// Gives each test a fresh product list, temporary folders and fakes. The configuration and the
// connected dialogs and reader outlive a single test, so they are reset both before and after it.
class Fattura : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
        });
        // The temporary root exists already, but its export subfolder does not, and the exports
        // write their CSV there.
        QDir().mkpath(esportazioni);
        // The test keeps its own shared pointer to this fake, so it can queue paths and later read
        // which titles and names were proposed.
        collega(nullptr, file);
        // A1: barcode and supplier code 12345; C3: code 67.890, no barcode; Zeta-9: nothing but
        // its ID; F: code STRASSE; E: barcode 8009 but marked for deletion.
        RigaValori a = riga_magazzino("A1", "Pane", "8001234567890");
        // The column constants count from 1 and the row is indexed from 0, hence the - 1 here and
        // on the other rows.
        a[COL_CODICE_FORNITORE - 1] = Valore("12345");
        RigaValori c = riga_magazzino("C3", "Olio");
        // The spaces and the point are deliberate input: the lookup of 67890 must still find this
        // product.
        c[COL_CODICE_FORNITORE - 1] = Valore(" 67.890 ");
        RigaValori f = riga_magazzino("F", "Strada");
        f[COL_CODICE_FORNITORE - 1] = Valore("STRASSE");
        RigaValori e = riga_magazzino("E", "Vecchio", "8009");
        e[COL_DA_ELIMINARE - 1] = Valore("Sì");
        // The records are numbered 2 to 6 in list order. That order counts, because a later
        // product replaces an earlier one under the same key.
        int n = 2;
        for (const RigaValori& riga : {a, c, riga_magazzino("Zeta-9", "Miele"), f, e}) {
            records.push_back(record_magazzino(riga, n++));
        }
    }
    void TearDown() override {
        // The reader set by the reading test holds references to that test's local variables.
        // Replacing it here keeps a later call from reaching variables that no longer exist.
        collega_lettore_isolato({});
        ripristina_stato_condiviso();
    }

    // Queues the path that the next save dialog will return, so it must come before the export it
    // serves. It does not create the file; the returned path is for reading the result back.
    QString scegli(const QString& nome) {
        const QString percorso = QDir(esportazioni).filePath(nome);
        file->scelte.push_back({percorso});
        return percorso;
    }
    // Filters the log of message boxes in order of appearance. The log grows across exports until
    // a test clears it, so at(1) is the second message of the test, not of the latest export.
    std::vector<EventoRegistro> info() { return porte.messaggi().di("showinfo"); }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    // Must precede any member or call that needs it; SetUp hands a copy of this pointer to the
    // code under test.
    std::shared_ptr<FileSalvataggioFinti> file = std::make_shared<FileSalvataggioFinti>();
    QTemporaryDir radice;
    // Built from radice, so it must stay declared after it: members are initialised in order of
    // declaration.
    QString esportazioni = radice.filePath(QStringLiteral("Esportazioni"));
    // This fixed moment appears twice in the results: as 20261024-1015 in the proposed file name
    // and as 2026-10-24 10:15 on movements whose invoice date cannot be used.
    OrologioFisso orologio{QDateTime(QDate(2026, 10, 24), QTime(10, 15, 0))};
    ApritoreFinto apritore;
    std::vector<RecordProdotto> records;
    // Declared last, so it is built after the fakes and destroyed before them.
    LogicaFattura logica;
};

// Runs every case against a full index and against one limited to the keys asked for; both must
// give the same product and the same way of finding it.
TEST_F(Fattura, AbbinaPerBarcodeCodiceFornitoreEId) {
    const IndiceCassaFattura indice = indice_cassa_fattura(records);
    // An empty id together with an empty come stands for a line that matches nothing.
    struct Caso {
        RigaFattura riga;
        QString id, come;
    };
    // The second case shows that a trailing .0 on a barcode is dropped: 8001234567890.0 still
    // finds A1.
    const std::vector<Caso> casi{
        {riga_fattura_prova({}, "8001234567890", 1), "A1", "barcode"},
        {riga_fattura_prova({}, "8001234567890.0", 1), "A1", "barcode"},
        // Barcodes are exact texts: no leading-zero variant.
        {riga_fattura_prova({}, "08001234567890", 1), "", ""},
        // An unknown barcode falls back on the supplier code.
        {riga_fattura_prova("12345", "8000000000000", 1), "A1", "codice fornitore"},
        // Points on either side: 12.345 finds 12345, 67890 finds 67.890.
        {riga_fattura_prova("12.345", {}, 1), "A1", "codice fornitore"},
        {riga_fattura_prova("67890", {}, 1), "C3", "codice fornitore"},
        // Full case folding: ß is ss.
        {riga_fattura_prova("Straße", {}, 1), "F", "codice fornitore"},
        // A code equal to an ID in another case.
        {riga_fattura_prova(" zeta-9 ", {}, 1), "Zeta-9", "id"},
        {riga_fattura_prova("c3", {}, 1), "C3", "id"},
        // Marked for deletion: never matched, by barcode or ID.
        {riga_fattura_prova("e", "8009", 1), "", ""},
        {riga_fattura_prova({}, {}, 1), "", ""},
    };
    // The index kept to the keys of the lines answers them as the whole one does.
    std::vector<RigaFattura> righe;
    for (const Caso& c : casi) {
        righe.push_back(c.riga);
    }
    const IndiceCassaFattura ridotto = indice_cassa_fattura(records, &righe);
    for (const Caso& c : casi) {
        const auto [rec, come] = abbina_riga_fattura(c.riga, indice);
        EXPECT_EQ(rec ? rec->id : QString(), c.id)
            << c.riga.sku.toStdString() << "/" << c.riga.barcode.toStdString();
        EXPECT_EQ(come, c.come);
        // Comparing the whole pair also covers the cases without a match, where both indexes must
        // come back empty-handed.
        EXPECT_EQ(abbina_riga_fattura(c.riga, ridotto), (std::pair{rec, come}));
    }
    // Without this check, a reduced index that filtered nothing would pass too. It must be
    // strictly smaller: for instance, no line asks for the IDs A1 and F.
    EXPECT_LT(ridotto.per_id.size() + ridotto.per_codice.size() + ridotto.per_barcode.size(),
              indice.per_id.size() + indice.per_codice.size() + indice.per_barcode.size());
    // Under one key the later product wins.
    RigaValori doppio = riga_magazzino("A2", "Pane nuovo");
    doppio[COL_CODICE_FORNITORE - 1] = Valore("12345");
    // The earlier indexes were built before A2 existed, and growing the vector can move its
    // records. The lookups below therefore build new ones.
    records.push_back(record_magazzino(doppio, 9));
    const std::vector<RigaFattura> una{riga_fattura_prova("12345", {}, 1)};
    EXPECT_EQ(abbina_riga_fattura(una[0], indice_cassa_fattura(records)).first->id, "A2");
    EXPECT_EQ(abbina_riga_fattura(una[0], indice_cassa_fattura(records, &una)).first->id, "A2");
}

// Checks the text and colour of the status line, then the table. Of the three lines, the first
// matches by code once its point is ignored and the third by barcode, so the count is 2 and the
// matched indexes are 0 and 2.
TEST_F(Fattura, RigaDiStatoETabella) {
    EsitoFattura e = esito_fattura_prova({riga_fattura_prova("12.345", {}, 2.5, 1.25),
                                          riga_fattura_prova("X-1", {}, 1, 0.3333),
                                          riga_fattura_prova({}, "8001234567890", 4)});
    e.avvisi = QStringList{"Primo avviso", "Secondo"};
    // Warnings are appended to the text but do not take away the green.
    EXPECT_EQ(logica.mostra_esito(e, records),
              (std::pair<QString, QString>{
                  "Rossi Srl · fattura 7/A · 2024-03-15 · 3 articoli · 2 già nel tuo listino "
                  "Letta come fattura elettronica XML. Totali verificati con la fattura ✔. ⚠ "
                  "Primo avviso ⚠ Secondo",
                  "verde"}));
    EXPECT_EQ(intestazione_fattura(),
              (QStringList{"Codice", "Descrizione", "Qta", "Costo", "IVA", "In Cassa.xlsx"}));
    // Numbers use a decimal comma and lose useless zeros: 0.3333 shows as 0,333 and 4 as 4. A
    // missing price gives an empty cell, and a line without a code shows its barcode in the first
    // column.
    EXPECT_EQ(
        logica.righe_tabella(),
        (std::vector<QStringList>{
            {"12.345", "Articolo 12.345", "2,5", "1,25", "22%", "8001234567890 (codice fornitore)"},
            {"X-1", "Articolo X-1", "1", "0,333", "22%", "non nel tuo listino"},
            {"8001234567890", "Articolo 8001234567890", "4", "", "22%",
             "8001234567890 (barcode)"}}));
    EXPECT_EQ(logica.indici_in_listino(), (std::vector<int>{0, 2}));
    EXPECT_EQ(logica.indici_fuori_listino(), std::vector<int>{1});

    // A credit note read from a PDF whose totals do not add up, without supplier or number.
    EsitoFattura nota = esito_fattura_prova({riga_fattura_prova("67890", {}, 1, 2.0, "SALE")});
    nota.formato = "pdf_fattura";
    nota.tipo_doc = "TD04";
    nota.fornitore.clear();
    nota.numero.clear();
    // The three cleared fields are handled differently: the supplier becomes "Fornitore", the
    // number "?", and the date disappears along with its separator.
    nota.data.clear();
    nota.riconciliazione.stato = "non_torna";
    EXPECT_EQ(logica.mostra_esito(nota, records),
              (std::pair<QString, QString>{
                  "Fornitore · fattura ? · 1 articoli · 1 già nel tuo listino Letta come PDF di "
                  "fattura (motore dedicato, non i listini). Nota di credito: in Cassa in Cloud i "
                  "pezzi vengono tolti (SALE).",
                  "arancio"}));
    // Nothing matched: orange, with 0 in the list.
    const auto nessuna =
        logica.mostra_esito(esito_fattura_prova({riga_fattura_prova("X", {}, 1)}), records);
    EXPECT_TRUE(nessuna.first.contains("· 0 già nel tuo listino")) << nessuna.first.toStdString();
    // The totals agree here, so the orange comes from the lack of matches alone.
    EXPECT_EQ(nessuna.second, "arancio");

    // A failed reading: red, with its text or the default one, and no lines kept.
    EXPECT_EQ(logica.mostra_esito(errore_fattura("File non trovato.", "x.xml"), records),
              (std::pair<QString, QString>{"File non trovato.", "rosso"}));
    // The previous call had kept one line, so this shows that a failed reading discards earlier
    // results and cannot leave them open to export.
    EXPECT_TRUE(logica.abbinate.empty());
    EXPECT_EQ(logica.mostra_esito(std::nullopt, records),
              (std::pair<QString, QString>{"Lettura non riuscita.", "rosso"}));
}

// An empty list of ticks means every matched row, not none.
TEST_F(Fattura, NienteSpuntatoEsportaOgniRigaAbbinata) {
    // Two equal lines of A1 give one row, a third with another quantity its own; a return line
    // of C3 (no barcode: keyed by ID) is a SALE; Zeta-9's line has no quantity.
    logica.mostra_esito(esito_fattura_prova({riga_fattura_prova("12345", {}, 2, 1.5),
                                             riga_fattura_prova({}, "8001234567890", 2, 1.50001),
                                             riga_fattura_prova("12345", {}, 3, 1.5),
                                             riga_fattura_prova("OMAGGIO", {}, 1),
                                             riga_fattura_prova("67890", {}, 1, 2.0, "sale"),
                                             riga_fattura_prova("Zeta-9", {}, 0, 1.0)}),
                        records);
    const QString percorso = scegli("fattura.csv");

    const auto esito = logica.esporta_csv({});

    ASSERT_TRUE(esito);
    EXPECT_EQ(esito->percorso, percorso);
    EXPECT_TRUE(esito->da_togliere.empty());
    // Six lines become three movements: two merge, since 1.5 and 1.50001 count as the same cost,
    // one is not in the list and one has quantity 0. The types are named once each, SALE first
    // although its row is last in the file.
    EXPECT_EQ(esito->testo, "Salvato fattura.csv · 3 movimenti (SALE, SUPPLY).\n" + percorso);
    // The file opens with the UTF-8 byte order mark. An ISO invoice date has no time, so noon is
    // added; the lower-case "sale" of the line is written as SALE.
    EXPECT_EQ(leggi_file_test(percorso),
              QByteArray("\xEF\xBB\xBF"
                         "Id / Barcode di Vendita,Data,Tipo,Quantità,Costo,Note\n"
                         "8001234567890,2024-03-15 12:00,SUPPLY,2,1.5,Fattura 7/A Rossi Srl\n"
                         "8001234567890,2024-03-15 12:00,SUPPLY,3,1.5,Fattura 7/A Rossi Srl\n"
                         "C3,2024-03-15 12:00,SALE,1,2,Fattura 7/A Rossi Srl\n"));
    // The proposed name comes from the clock; the file is saved under the name chosen in the
    // dialog, fattura.csv.
    EXPECT_EQ(file->proposti, QStringList{"Movimenti-Fattura-20261024-1015.csv"});
    EXPECT_EQ(file->titoli, QStringList{"Salva CSV Movimenti"});
    // The skipped line is the one with quantity 0, the excluded one is OMAGGIO. With both types in
    // the file, the message speaks of adding or removing row by row.
    EXPECT_EQ(info(),
              (std::vector<EventoRegistro>{
                  {"showinfo", "CSV da fattura",
                   "Creato fattura.csv (3 righe, tipo SALE, SUPPLY).\nIn Cassa in Cloud: Magazzino "
                   "→ Movimenti → Importa da CSV. Questo file AGGIUNGE o TOGLIE i pezzi a seconda "
                   "della riga.\n\nSeparatore virgola, decimali con il punto.\nSaltate 1 righe "
                   "senza barcode/ID.\n1 righe non in listino escluse (omaggi o prodotti che non "
                   "hai nel tuo listino)."}}));
    // The folder is opened, not the CSV itself.
    EXPECT_EQ(apritore.aperti(), QStringList{esportazioni});
    EXPECT_TRUE(porte.messaggi().di("askyesno").empty());
}

// The lines have an empty type and take the SALE of the whole invoice. C3 is found by its ID and
// has no price.
TEST_F(Fattura, NotaDiCreditoSenzaDataNeNumero) {
    EsitoFattura nota = esito_fattura_prova(
        {riga_fattura_prova("12345", {}, 1, 0.5, ""), riga_fattura_prova("C3", {}, 2, {}, "")});
    nota.tipo_doc = "TD04";
    nota.tipo_movimento = "SALE";
    nota.data = " 15/3/2024 ";
    nota.numero.clear();
    logica.mostra_esito(nota, records);
    const QString percorso = scegli("nota.csv");

    ASSERT_TRUE(logica.esporta_csv({0, 1}));

    // The date is not ISO: the time of the export. A missing cost leaves the field empty.
    EXPECT_EQ(leggi_file_test(percorso),
              QByteArray("\xEF\xBB\xBF"
                         "Id / Barcode di Vendita,Data,Tipo,Quantità,Costo,Note\n"
                         "8001234567890,2026-10-24 10:15,SALE,1,0.5,Fattura  Rossi Srl\n"
                         "C3,2026-10-24 10:15,SALE,2,,Fattura  Rossi Srl\n"));
    EXPECT_TRUE(info().at(0).messaggio.contains(
        "Importa da CSV. Questo file TOGLIE i pezzi (nota di credito).\n\n"));

    // A type that is none of the three becomes SUPPLY; with neither number nor supplier the
    // note is "Fattura".
    EsitoFattura strano = esito_fattura_prova({riga_fattura_prova("12345", {}, 1, 1.0, "RESO")});
    strano.numero.clear();
    strano.fornitore.clear();
    logica.mostra_esito(strano, records);
    const QString secondo = scegli("strano.csv");
    ASSERT_TRUE(logica.esporta_csv({}));
    // A cost of 1.0 is written as 1. The note has no trailing spaces when number and supplier are
    // both missing.
    EXPECT_TRUE(
        leggi_file_test(secondo).endsWith("8001234567890,2024-03-15 12:00,SUPPLY,1,1,Fattura\n"));
    EXPECT_TRUE(info().at(1).messaggio.contains(
        "Questo file AGGIUNGE i pezzi (non sostituisce la giacenza)."));
}

// The second argument of esporta_csv stands for the box that leaves unmatched rows out. It is on
// by default; when it is off, the user is asked.
TEST_F(Fattura, SpunteEDomandaSulleRigheFuoriListino) {
    // Rows: 0 A1, 1 unmatched, 2 C3, 3 unmatched.
    logica.mostra_esito(esito_fattura_prova({riga_fattura_prova("12345", {}, 1, 1.0),
                                             riga_fattura_prova("OMAGGIO", {}, 1),
                                             riga_fattura_prova("67890", {}, 2, 2.0),
                                             riga_fattura_prova("ALTRO", {}, 1)}),
                        records);
    // Box on: the unticked matched row stays out, the ticked unmatched one too, without a
    // question; every unmatched row is to untick.
    const QString primo = scegli("uno.csv");
    // 99 and -1 point to no row and must be ignored without disturbing the valid ticks.
    const auto esito = logica.esporta_csv({0, 1, 99, -1});
    ASSERT_TRUE(esito);
    EXPECT_EQ(esito->da_togliere, (std::vector<int>{1, 3}));
    EXPECT_EQ(leggi_file_test(primo),
              QByteArray("\xEF\xBB\xBF"
                         "Id / Barcode di Vendita,Data,Tipo,Quantità,Costo,Note\n"
                         "8001234567890,2024-03-15 12:00,SUPPLY,1,1,Fattura 7/A Rossi Srl\n"));
    EXPECT_TRUE(porte.messaggi().di("askyesno").empty());
    EXPECT_TRUE(info().at(0).messaggio.endsWith(
        "\n2 righe non in listino escluse (omaggi o prodotti che non hai nel tuo listino)."));

    // Box off: the question names the unmatched rows chosen; "no" cancels everything.
    porte.messaggi().eventi.clear();
    EXPECT_FALSE(logica.esporta_csv({1, 2}, false));
    EXPECT_EQ(porte.messaggi().eventi,
              (std::vector<EventoRegistro>{{"askyesno", "Prodotti non in listino",
                                            "1 righe non sono nel tuo listino (per esempio "
                                            "omaggi).\n\nLe lascio fuori dal CSV del "
                                            "magazzino?"}}));
    // Still only the dialog of the first export: the question comes before the choice of a file,
    // so a "no" never gets that far.
    EXPECT_EQ(file->titoli.size(), 1);
    // "Yes": the matched row is written, the sentence counts the chosen unmatched rows.
    porte.messaggi().risposte = {true};
    const QString secondo = scegli("due.csv");
    const auto con_si = logica.esporta_csv({1, 2}, false);
    ASSERT_TRUE(con_si);
    // The rows to untick are all the unmatched ones, 1 and 3, although only row 1 was ticked and
    // the message counts just that one.
    EXPECT_EQ(con_si->da_togliere, (std::vector<int>{1, 3}));
    EXPECT_TRUE(leggi_file_test(secondo).endsWith("C3,2024-03-15 12:00,SUPPLY,2,2,Fattura 7/A "
                                                  "Rossi Srl\n"));
    EXPECT_TRUE(info().back().messaggio.endsWith("\n1 righe non in listino escluse (omaggi o "
                                                 "prodotti che non hai nel tuo listino)."));

    // Only unmatched rows ticked.
    porte.messaggi().eventi.clear();
    EXPECT_FALSE(logica.esporta_csv({1, 3}));
    EXPECT_EQ(info(), (std::vector<EventoRegistro>{
                          {"showinfo", "Fattura",
                           "Nessun prodotto del listino da esportare. Le righe che non sono nel "
                           "tuo listino restano fuori."}}));
    // The refusal also comes before the save dialog: the count stays at the two earlier exports.
    EXPECT_EQ(file->titoli.size(), 2);
}

// Goes through four refusals in turn: nothing shown yet, a failed reading, no matched line, and a
// matched line with quantity 0. The last has a row to export but no movement to write, so its
// message differs.
TEST_F(Fattura, RifiutiSenzaFatturaOSenzaRigheAbbinate) {
    EXPECT_FALSE(logica.esporta_csv({}));
    logica.mostra_esito(errore_fattura("Guasta", "x.pdf"), records);
    EXPECT_FALSE(logica.esporta_csv({0}));
    logica.mostra_esito(esito_fattura_prova({riga_fattura_prova("X", {}, 1)}), records);
    EXPECT_FALSE(logica.esporta_csv({}));
    logica.mostra_esito(esito_fattura_prova({riga_fattura_prova("12345", {}, 0)}), records);
    EXPECT_FALSE(logica.esporta_csv({}));
    const QString prima = "Prima scegli una fattura XML o PDF.";
    EXPECT_EQ(info(), (std::vector<EventoRegistro>{
                          {"showinfo", "Fattura", prima},
                          {"showinfo", "Fattura", prima},
                          {"showinfo", "Fattura",
                           "Nessuna riga da esportare. Spunta i prodotti già nel tuo listino."},
                          {"showinfo", "CSV movimenti", "Nessuna riga da scrivere."}}));
    // No path was queued in this test, and none was needed: every refusal stops before asking
    // where to save.
    EXPECT_TRUE(file->titoli.isEmpty());
}

// Whatever the reader returns or throws, leggi must answer with an EsitoFattura and let no
// exception out.
TEST_F(Fattura, LetturaSenzaEccezioni) {
    const EsitoFattura buona = esito_fattura_prova({riga_fattura_prova("12345", {}, 1)});
    // Replies are functions, not values, so that one of them can throw. Each reading takes one
    // from the front, so a test must queue as many as the readings it expects.
    std::deque<std::function<Json()>> risposte;
    int letture = 0;
    LettoreIsolato lettore;
    lettore.leggi = [&](const QString& operazione, const QString&, const Json&,
                        const FunzioneRidisegno&, const FunzioneAvanzamento&) {
        EXPECT_EQ(operazione, "fattura");
        ++letture;
        // The reply is copied and removed before it runs, so one that throws is used up as well.
        auto risposta = risposte.front();
        risposte.pop_front();
        return risposta();
    };
    lettore.ocr_installato = [] { return true; };
    collega_lettore_isolato(lettore);
    const auto risponde = [](Json j) { return [j] { return j; }; };

    struct Caso {
        const char* nome;
        std::vector<std::function<Json()>> risposte;
        QString errore;
    };
    const Json ocr = {
        {"ok", false}, {"errore", "Serve l'OCR."}, {"righe", Json::array()}, {"serve_ocr", true}};
    // The silent failure carries 1 and 2 as its lines, to show that the lines of a failed reading
    // are dropped. When the reader throws, its text follows the default sentence on a new line.
    const std::vector<Caso> casi{
        {"non è un record", {risponde(Json("boh"))}, "Lettura non riuscita."},
        {"ok falso muto",
         {risponde(Json{{"ok", false}, {"righe", {1, 2}}})},
         "Lettura non riuscita."},
        {"con il suo testo",
         {risponde(Json{{"ok", false}, {"errore", "File non trovato."}})},
         "File non trovato."},
        {"il lettore solleva",
         {[]() -> Json { throw std::runtime_error("figlio caduto"); }},
         "Lettura non riuscita.\nfiglio caduto"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Replaces the whole queue, so a reply left over from one case cannot reach the next.
        risposte.assign(c.risposte.begin(), c.risposte.end());
        const EsitoFattura e = LogicaFattura::leggi("fattura.xml");
        EXPECT_FALSE(e.ok);
        EXPECT_EQ(e.errore, c.errore);
        EXPECT_TRUE(e.righe.empty());
    }

    // A good reading comes back whole.
    risposte = {risponde(esito_fattura_a_json(buona))};
    // Full equality after the passage through JSON also covers the unset price, which must not
    // come back as zero.
    EXPECT_EQ(LogicaFattura::leggi("fattura.xml"), buona);

    // A scan: the status line announces the recognition, the user says yes, the second reading
    // wins; saying no keeps the first one's text.
    QStringList stati;
    const auto stato = [&](const QString& t) { stati << t; };
    // The cases above have already raised the counter; from here it must count only the two
    // readings of the scan.
    letture = 0;
    risposte = {risponde(ocr), risponde(esito_fattura_a_json(buona))};
    porte.messaggi().risposte = {true};
    EXPECT_EQ(LogicaFattura::leggi("scansione.pdf", stato), buona);
    EXPECT_EQ(letture, 2);
    EXPECT_EQ(stati, QStringList{"Riconoscimento del testo in corso (può servire qualche "
                                 "minuto)..."});
    // Only one reply is queued: after a "no" there must be no second reading.
    risposte = {risponde(ocr)};
    porte.messaggi().risposte = {false};
    const EsitoFattura rifiutata = LogicaFattura::leggi("scansione.pdf", stato);
    EXPECT_FALSE(rifiutata.ok);
    EXPECT_EQ(rifiutata.errore, "Serve l'OCR.");
    // The log was not cleared, so this is one question for each of the two scans.
    EXPECT_EQ(porte.messaggi().di("askyesno").size(), 2u);
}

} // namespace
