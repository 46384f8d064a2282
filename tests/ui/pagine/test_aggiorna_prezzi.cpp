/*
 * Drives the price update page with drops, clicks and typed text, and compares what the page shows
 * and writes with exact values. For each test init() writes a workbook of three products, has the
 * window load it and opens a new page; the test then gives a list to the page's reading card,
 * waits for the background job and checks the menus, labels and messages. The preview is a real
 * modal dialog, so its handler is queued before the click that leads to it, while warnings and
 * yes/no questions are read from, or answered through, the port doubles.
 */
#include "flussi_prova.h"
#include "gesti_prova.h"

#include "cassa/registro_azioni.h"
#include "core/prezzi_codici.h"
#include "strumenti/aggiorna_prezzi.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/tabella.h"
#include "ui/componenti/trascina.h"
#include "ui/dialoghi/anteprima.h"
#include "ui/pagine/aggiorna_prezzi.h"
#include "ui/pagine/scheda_lettura.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// A product of the working workbook with its barcode.
RigaValori prodotto_barcode(const QString& id, const QString& desc, double prezzo,
                            const QString& barcode) {
    // The barcode is set under key 28, on top of the fields prodotto_prova() fills in. It is what
    // the lists of these tests are matched on, for example "8001" for Olio.
    RigaValori r = prodotto_prova(id, desc, prezzo);
    r[28] = barcode;
    return r;
}

// Returns the entries in menu order, so a comparison also checks the order and the leading "-"
// that stands for no column.
QStringList voci_menu(const QComboBox* m) {
    QStringList voci;
    for (int i = 0; i < m->count(); ++i) {
        voci << m->itemText(i);
    }
    return voci;
}

} // namespace

// The update-prices page: its reading card fed by drops and the chooser, the title row typed by
// hand, and the whole update with the preview, the question and the write.
class TestAggiornaPrezzi : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once, before the first init().
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    // The order matters: the workbook must be on disk before ricarica_dati_master(), and that job
    // must be over before the page is opened, because the tests take a busy window to mean that
    // their own file is being read. The three products land on rows 2, 3 and 4 of the "Prodotti"
    // sheet, which the write test relies on.
    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        scrivi_export_prova(percorso_listino_lavoro(), {prodotto_barcode("1", "Olio", 10, "8001"),
                                                        prodotto_barcode("2", "Pasta", 2, "8002"),
                                                        prodotto_barcode("3", "Riso", 3, "8003")});
        amb_->finestra->ricarica_dati_master();
        QVERIFY(amb_->attendi_lavori());
        // The page belongs to the window of this test, so the pointer is replaced here each time
        // and must not be used after cleanup().
        pagina_ = new PaginaAggiornaPrezzi(amb_->finestra.get());
        amb_->finestra->registra(QStringLiteral("ops_b"), pagina_);
        amb_->mostra();
        QVERIFY(amb_->finestra->vai(QStringLiteral("ops_b")));
    }

    // Runs after each test. A handler still waiting would answer a box of the next test, so a
    // leftover one counts as a failure, and so does a dialog still open; the window goes last.
    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        amb_.reset();
    }

    // Reads a CSV and then a workbook with the same card, so the second reading also has to
    // replace what the first one left in the menus.
    void csv_e_secondo_foglio() {
        const QString csv = scrivi_file_test(amb_->radice.filePath("nuovi prezzi.csv"),
                                             "Codice;Descrizione;EAN;Prezzo\n"
                                             "A1;Olio;8001;16,00\n"
                                             "A2;Pasta;8002;2,20\n"
                                             "A3;Riso;8003;3,00\n"
                                             "A4;Sale;8009;1,00\n");
        SchedaLettura* s = pagina_->scheda;
        rilascia_file(s->zona, csv);
        // This has to be checked before any wait: the drop returns while the reading is still
        // running, and the veil with its text is there just for that time.
        QVERIFY(amb_->finestra->lavori->occupato());
        QCOMPARE(amb_->finestra->lavori->velo->testo->text(), TESTO_ANALISI_LISTINO);
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(s->lbl_file->text(), QStringLiteral("nuovi prezzi.csv"));
        QCOMPARE(s->lettura.nome, QStringLiteral("nuovi prezzi.csv"));
        // The card reads from a path other than the dropped one and keeps the original file name
        // in `nome`, so a test can compare the name but not the path.
        QVERIFY(s->lettura.percorso != csv);
        // Three of the four EAN values exist in the workbook and 8009 does not; the barcode is
        // still proposed as the key.
        QCOMPARE(s->tipo->valore(), CHIAVE_BARCODE);
        QCOMPARE(s->menu.at("chiave")->currentText(), QStringLiteral("C – EAN"));
        QCOMPARE(s->menu.at("prezzo")->currentText(), QStringLiteral("D – Prezzo"));
        QCOMPARE(voci_menu(s->menu.at("prezzo")),
                 QStringList({"-", "A – Codice", "B – Descrizione", "C – EAN", "D – Prezzo"}));
        // The field counts rows from 1, while lettura.header counts from 0: a "1" here is header
        // 0.
        QCOMPARE(s->riga->text(), QStringLiteral("1"));

        // A workbook whose list is on its second sheet.
        Libro wb = nuovo_libro({QStringLiteral("Note"), QStringLiteral("Prezzi")});
        // Sheets are numbered from 0 but cells from 1. This single line of text is all the first
        // sheet holds, so it has no list to offer.
        wb.foglio(0).imposta(1, 1, QStringLiteral("Listino riservato ai rivenditori"));
        const QStringList titoli = {"Articolo", "Descrizione", "Prezzo netto"};
        for (int c = 0; c < titoli.size(); ++c) {
            wb.foglio(1).imposta(1, c + 1, titoli[c]);
        }
        // Rows 2 to 11 give ten products, COD2 at 6.5 up to COD11 at 15.5. There is no EAN column,
        // which is what moves the key to the supplier code.
        for (int r = 2; r < 12; ++r) {
            wb.foglio(1).imposta(r, 1, QStringLiteral("COD%1").arg(r));
            wb.foglio(1).imposta(r, 2, QStringLiteral("Crema viso %1").arg(r));
            wb.foglio(1).imposta(r, 3, 4.5 + r);
        }
        const QString xlsx = amb_->radice.filePath("listino.xlsx");
        wb.scrivi_su(xlsx);
        rilascia_file(s->zona, xlsx);
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(voci_menu(s->menu_foglio), QStringList({"Note", "Prezzi"}));
        QCOMPARE(s->menu_foglio->currentText(), QStringLiteral("Prezzi"));
        QCOMPARE(s->foglio(), QStringLiteral("Prezzi"));
        // Only supplier codes: the key follows them.
        QCOMPARE(s->tipo->valore(), CHIAVE_CODICE_FORNITORE);
        // indice() gives the column counted from 0: "Articolo" in A is 0 and "Prezzo netto" in C
        // is 2.
        QCOMPARE(s->indice("chiave"), 0);
        QCOMPARE(s->indice("prezzo"), 2);

        // Back to barcodes by hand: no barcode column, the supplier code stays proposed.
        clicca(s->tipo, CHIAVE_BARCODE);
        QCOMPARE(s->tipo->valore(), CHIAVE_CODICE_FORNITORE);

        // Another sheet with other titles: the menus lose the columns they do not have.
        scegli(s->menu_foglio, QStringLiteral("Note"));
        // There is no wait here: by the time scegli() returns, the change of sheet has already
        // updated the reading and the menus.
        QCOMPARE(s->lettura.foglio, QStringLiteral("Note"));
        QCOMPARE(s->menu.at("prezzo")->currentText(), QStringLiteral("-"));
    }

    // Checks the limits of the title row: 1 to 200 as typed, kept as 0 to 199 in lettura.header.
    void riga_dei_titoli() {
        const QString csv = scrivi_file_test(amb_->radice.filePath("p.csv"),
                                             "Listino 2026;;\nEAN;Descrizione;Prezzo\n"
                                             "8001;Olio;12\n8002;Pasta;3\n8003;Riso;4\n");
        SchedaLettura* s = pagina_->scheda;
        rilascia_file(s->zona, csv);
        QVERIFY(amb_->attendi_lavori());
        // The row found by the card itself. It is kept as a variable because the loop needs to
        // know just that a refused value goes back to it.
        const int prima = s->lettura.header;
        // "0" and "201" lie just outside the accepted range and "abc" is no number. Each one must
        // bring a warning and put the previous row back in the field.
        for (const QString& testo :
             {QStringLiteral("0"), QStringLiteral("abc"), QStringLiteral("201")}) {
            s->riga->setText(testo);
            // setText() does not emit editingFinished, so the signal is sent by hand, as Enter or
            // leaving the field would do.
            emit s->riga->editingFinished();
            QCOMPARE(s->riga->text(), QString::number(prima + 1));
            const auto avvisi = amb_->messaggi("showwarning");
            QVERIFY(!avvisi.empty());
            QCOMPARE(avvisi.back().titolo, QStringLiteral("Riga non valida"));
        }
        QCOMPARE(amb_->messaggi("showwarning").size(), std::size_t{3});
        // The file has five lines, yet 200 is accepted: the check is on the range and not on the
        // length of the file.
        s->riga->setText(QStringLiteral("200"));
        emit s->riga->editingFinished();
        QCOMPARE(s->lettura.header, 199);
        QCOMPARE(s->riga->text(), QStringLiteral("200"));
        s->riga->setText(QStringLiteral("2"));
        emit s->riga->editingFinished();
        QCOMPARE(s->lettura.header, 1);
        // With header 1 the titles come from the second line of the file, so the menus list EAN,
        // Descrizione and Prezzo instead of the words of the first line.
        QCOMPARE(voci_menu(s->menu.at("chiave")),
                 QStringList({"-", "A – EAN", "B – Descrizione", "C – Prezzo"}));
        // Still the three warnings of the loop: the two accepted rows added none.
        QCOMPARE(amb_->messaggi("showwarning").size(), std::size_t{3});
    }

    void pdf_dal_selettore() {
        SchedaLettura* s = pagina_->scheda;
        const QString pdf = scrivi_file_test(amb_->radice.filePath("listino.pdf"), "%PDF-1.4");
        // The chooser double answers from this list, so it must be filled before the click on the
        // button.
        amb_->porte.file().scelte = {{pdf}};
        QTest::mouseClick(s->zona->pulsante, Qt::LeftButton);
        const auto avvisi = amb_->messaggi("showwarning");
        QCOMPARE(avvisi.size(), std::size_t{1});
        QCOMPARE(avvisi[0].titolo, QStringLiteral("PDF"));
        QCOMPARE(avvisi[0].messaggio, QStringLiteral("Negli strumenti manuali si usano Excel e "
                                                     "CSV.\nIl PDF si legge dall'Importazione "
                                                     "intelligente."));
        // The PDF is turned away before any reading starts: no file name, no path and no job,
        // which is why nothing is waited for after the click.
        QCOMPARE(s->lbl_file->text(), NESSUN_FILE_SCELTO);
        QVERIFY(s->lettura.percorso.isEmpty());
        QVERIFY(!amb_->finestra->lavori->occupato());
    }

    // A failed reading must drop the earlier good one, or the page could go on to update prices
    // from a file the user has already replaced.
    void file_rotto_dopo_uno_buono() {
        SchedaLettura* s = pagina_->scheda;
        const QString csv = scrivi_file_test(amb_->radice.filePath("buono.csv"),
                                             "EAN;Prezzo\n8001;10\n8002;2\n8003;4\n");
        rilascia_file(s->zona, csv);
        QVERIFY(amb_->attendi_lavori());
        const QStringList voci = voci_menu(s->menu.at("prezzo"));
        // Three entries: "-" and the two columns EAN and Prezzo.
        QCOMPARE(voci.size(), 3);
        // An xlsx file is a zip archive, so 300 letters "x" have the right extension but cannot be
        // opened as a workbook.
        const QString rotto =
            scrivi_file_test(amb_->radice.filePath("rotto.xlsx"), QByteArray(300, 'x'));
        rilascia_file(s->zona, rotto);
        QVERIFY(amb_->attendi_lavori());
        // No file any more; the menus stay as they were.
        QCOMPARE(s->lbl_file->text(), NESSUN_FILE_SCELTO);
        QVERIFY(s->lettura.percorso.isEmpty());
        QVERIFY(!s->lettura.ris);
        QCOMPARE(voci_menu(s->menu.at("prezzo")), voci);
        const auto errori = amb_->messaggi("showerror");
        QCOMPARE(errori.size(), std::size_t{1});
        QCOMPARE(errori[0].titolo, QStringLiteral("File non leggibile"));
        // "Aggiorna i prezzi" now asks for the list.
        QTest::mouseClick(pagina_->btn_elabora, Qt::LeftButton);
        QVERIFY(amb_->messaggi("showwarning")
                    .back()
                    .messaggio.endsWith(QStringLiteral("il listino con i prezzi nuovi")));
    }

    // Follows one update from the drop to the log: preview with one row unticked, trial file,
    // refused question, accepted question, write.
    void aggiorna_togli_e_conferma() {
        const QString csv =
            scrivi_file_test(amb_->radice.filePath("prezzi.csv"), "EAN;Descrizione;Prezzo\n"
                                                                  "8001;Olio;16,00\n"
                                                                  "8002;Pasta;2,20\n"
                                                                  "8003;Riso;3,30\n"
                                                                  "8009;Sale;1,00\n");
        rilascia_file(pagina_->scheda->zona, csv);
        QVERIFY(amb_->attendi_lavori());

        // The preview: Olio (+60%) on top; its tick is taken away.
        auto visto = std::make_shared<QStringList>();
        // The handler runs later, once the dialog is up, so the texts go in a shared list that
        // both it and the test hold. A QVERIFY that fails in here leaves the handler and not the
        // test, and the comparison of `visto` below then fails as well.
        quando_modale([visto](QWidget* modale) {
            auto* d = qobject_cast<DialogoAnteprima*>(modale);
            QVERIFY(d != nullptr);
            // The rows are read through `filtro`, which gives them in the order the user sees.
            for (int r = 0; r < d->tabella->modello->rowCount(); ++r) {
                *visto << d->tabella->filtro->index(r, 1).data().toString() + QStringLiteral("|") +
                              d->tabella->filtro->index(r, 5).data().toString();
            }
            // The tick is set on the model and not through the filter; row 0 is Olio there too, as
            // the prices written at the end confirm.
            d->tabella->modello->imposta_spunta(0, false);
            QTest::mouseClick(d->btn_ok, Qt::LeftButton);
        });
        QTest::mouseClick(pagina_->btn_elabora, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(attendi_nessun_modale());
        // From the workbook's prices: 10 to 16 is +60%, 2 to 2.20 and 3 to 3.30 are +10%. Barcode
        // 8009 is in no product, so it has no row.
        QCOMPARE(*visto, QStringList({"8001|+60,0%", "8002|+10,0%", "8003|+10,0%"}));
        QCOMPARE(pagina_->lbl_stato->text(),
                 QStringLiteral("2 prezzi da aggiornare, pronti in un file di prova.\nIl listino "
                                "non è ancora cambiato: controlla il file e poi premi Conferma."));
        QCOMPARE(pagina_->lbl_stato->property("ruolo").toString(), QStringLiteral("verde"));
        QVERIFY(pagina_->btn_conferma->isVisible());

        // "No" leaves everything; "Conferma" again asks the same and writes.
        const QByteArray prima = leggi_file_test(percorso_listino_lavoro());
        // Row 2 is Olio and column 22 holds the price. The value is kept as read, so that the
        // later comparison also notices a change of type.
        const Valore olio_prima =
            apri_libro(percorso_listino_lavoro()).cerca_foglio("Prodotti")->valore(2, 22);
        amb_->porte.messaggi().risposte = {false};
        QTest::mouseClick(pagina_->btn_conferma, Qt::LeftButton);
        QVERIFY(pagina_->btn_conferma->isVisible());
        // The whole file is compared byte by byte: after a "No" the workbook must not even be
        // saved again with the same content.
        QCOMPARE(leggi_file_test(percorso_listino_lavoro()), prima);
        amb_->porte.messaggi().risposte = {true};
        QTest::mouseClick(pagina_->btn_conferma, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(pagina_->lbl_stato->text(), LISTINO_AGGIORNATO);
        QCOMPARE(pagina_->lbl_stato->property("ruolo").toString(), QStringLiteral("secondario"));
        QVERIFY(!pagina_->btn_conferma->isVisible());
        const auto domande = amb_->messaggi("askyesno");
        QCOMPARE(domande.size(), std::size_t{2});
        // The same text twice shows that the refusal left the prepared update as it was, ready to
        // be confirmed.
        QCOMPARE(domande[0].messaggio, domande[1].messaggio);

        // The workbook is opened again from disk, so the checks see what was written and not what
        // the page remembers.
        Libro wb = apri_libro(percorso_listino_lavoro());
        const Foglio* ws = wb.cerca_foglio(QStringLiteral("Prodotti"));
        QCOMPARE(ws->valore(2, 22), olio_prima); // unticked: kept as it was
        QCOMPARE(prezzo_a_numero(ws->valore(3, 22)), 2.2);
        QCOMPARE(prezzo_a_numero(ws->valore(4, 22)), 3.3);
        const std::vector<Azione> log = carica_registro_azioni();
        // One entry for the whole flow: preparing the trial file and answering "No" leave nothing
        // in the log.
        QCOMPARE(log.size(), std::size_t{1});
        QCOMPARE(log[0].titolo, QStringLiteral("Aggiornati 2 prezzi"));
        QCOMPARE(log[0].dettaglio, QStringLiteral("da prezzi.csv"));
    }

    // Two ways of ending without a change, on the same reading: cancelling the preview, then
    // confirming it with no row ticked. Only Riso differs from the workbook, 3 against 4.
    void anteprima_annullata_e_niente_da_cambiare() {
        const QString csv = scrivi_file_test(amb_->radice.filePath("uguali.csv"),
                                             "EAN;Prezzo\n8001;10\n8002;2\n8003;4\n");
        rilascia_file(pagina_->scheda->zona, csv);
        QVERIFY(amb_->attendi_lavori());
        premi_su_modale(QStringLiteral("Annulla"));
        QTest::mouseClick(pagina_->btn_elabora, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(pagina_->lbl_stato->text(),
                 QStringLiteral("Operazione annullata. Nessun file modificato."));
        QVERIFY(!pagina_->btn_conferma->isVisible());

        // Every row unticked: nothing to change, no "Conferma".
        quando_modale([](QWidget* modale) {
            auto* d = qobject_cast<DialogoAnteprima*>(modale);
            QTest::mouseClick(d->btn_deseleziona_tutte, Qt::LeftButton);
            QTest::mouseClick(d->btn_ok, Qt::LeftButton);
        });
        // The list is not dropped again: a cancelled preview keeps the reading, so the button can
        // start over from it.
        QTest::mouseClick(pagina_->btn_elabora, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(pagina_->lbl_stato->text(), NESSUN_PREZZO_DA_CAMBIARE);
        QVERIFY(!pagina_->btn_conferma->isVisible());
    }

    void scheda_completa() {
        // The full card of the new list and the update list, on its own.
        auto* s = new SchedaLettura(amb_->finestra.get(), QStringLiteral("1. Listino"), false);
        // Deletes the card when the test returns, before cleanup() takes down the window it was
        // built with.
        std::unique_ptr<SchedaLettura> tieni(s);
        int dopo = 0;
        // Set before the file is chosen, so that the single reading is counted; `dopo` must then
        // be exactly 1.
        s->dopo_lettura = [&dopo](const AnalisiLettura&) { ++dopo; };
        QStringList etichette;
        for (const Etichetta* e : s->findChildren<Etichetta*>()) {
            etichette << e->text();
        }
        QVERIFY(etichette.contains(QStringLiteral("Tag 1")));
        QCOMPARE(s->menu.size(), std::size_t{9});
        const QString csv = scrivi_file_test(amb_->radice.filePath("completo.csv"),
                                             "Descrizione;Prezzo;EAN;IVA\n"
                                             "Olio extra vergine;9,90;8001234567897;22\n"
                                             "Pasta di semola;1,20;8001234567880;4\n"
                                             "Riso arborio;2,30;8001234567873;4\n"
                                             "Sale fino;0,50;8001234567866;22\n");
        // This is the card's own method, which takes a path, and not the helper of the same name
        // that picks a menu entry.
        s->scegli(csv);
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(dopo, 1);
        QCOMPARE(s->indice("desc"), 0);
        QCOMPARE(s->indice("prezzo"), 1);
        QCOMPARE(s->indice("barcode"), 2);
        // "costo" is not among the titles of the file, so its menu stays without a column and
        // gives -1.
        QCOMPARE(s->indice("costo"), -1);
        QCOMPARE(s->indice("chiave"), -1); // not a field of this card
        // The VAT menu ends with the fixed rates (none in the registry: the usual five), which
        // give no column.
        const QStringList iva = voci_menu(s->menu.at("iva"));
        QCOMPARE(iva.mid(iva.size() - 5),
                 QStringList({"IVA fissa 0%", "IVA fissa 4%", "IVA fissa 5%", "IVA fissa 10%",
                              "IVA fissa 22%"}));
        scegli(s->menu.at("iva"), QStringLiteral("IVA fissa 22%"));
        // A fixed rate gives -1 just like an empty choice, so indice() alone cannot tell the two
        // apart.
        QCOMPARE(s->indice("iva"), -1);
    }

    void minsan_solo_con_impostazione() {
        SchedaLettura* s = pagina_->scheda;
        // The entries and the buttons share the same index. The Minsan button exists even when it
        // is hidden, so the index found here holds for the whole test.
        const int i = static_cast<int>(s->tipo->voci().indexOf(CHIAVE_MINSAN));
        QVERIFY(!s->tipo->pulsanti.at(i)->isVisible());
        aggiorna_config([](Config& c) { c["minsan_sempre"] = true; });
        // su_apertura() is called directly to make the page take up the changed setting, without
        // leaving it and coming back.
        pagina_->su_apertura();
        QVERIFY(s->tipo->pulsanti.at(i)->isVisible());
        clicca(s->tipo, CHIAVE_MINSAN);
        QCOMPARE(s->tipo->valore(), CHIAVE_MINSAN);
        // No file read: no Minsan column, the page says so and stops.
        QTest::mouseClick(pagina_->btn_elabora, Qt::LeftButton);
        const auto avvisi = amb_->messaggi("showwarning");
        QCOMPARE(avvisi.size(), std::size_t{1});
        QVERIFY(avvisi[0].messaggio.startsWith(
            QStringLiteral("Hai scelto di trovare i prodotti tramite il Codice Minsan")));
        QVERIFY(!amb_->finestra->lavori->occupato());
        // The setting switched off while Minsan is chosen: back to barcodes.
        aggiorna_config([](Config& c) { c["minsan_sempre"] = false; });
        pagina_->su_apertura();
        QVERIFY(!s->tipo->pulsanti.at(i)->isVisible());
        QCOMPARE(s->tipo->valore(), CHIAVE_BARCODE);
    }

private:
    // Owns the window and the doubles of the running test; made in init() and released in
    // cleanup().
    std::unique_ptr<AmbientePagine> amb_;
    PaginaAggiornaPrezzi* pagina_ = nullptr;
};

// Supplies main() with the application object. The class is declared in a .cpp file, so the moc
// output has to be included after it.
QTEST_MAIN(TestAggiornaPrezzi)
#include "test_aggiorna_prezzi.moc"
