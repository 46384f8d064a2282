/*
 * Drives the supplier-codes panel from the choice of a supplier to the codes written in the
 * working workbook. A spreadsheet passes through column recognition, a comparison run as a job,
 * its result in pronto, then the preview and the write; a PDF goes through a replaceable reader
 * and ends in an editable table. A supplier has to be chosen before a file is given, and the tests
 * wait for the jobs before checking what they produced. init builds a workbook with two products
 * and one supplier for each test, and tests swap functions in operazioni to control readings,
 * timing and OCR.
 */
#include "flussi_prova.h"

#include "catalogo/anagrafiche.h"
#include "core/avvisi_cartella.h"
#include "core/copia_prova.h"
#include "piattaforma/guasti.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/tabella.h"
#include "ui/componenti/trascina.h"
#include "ui/dialoghi/anteprima.h"
#include "ui/pagine/codici_fornitore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <memory>

namespace {

// A supplier's workbook of rows of texts, titles first.
QString scrivi_file_codici(const QString& percorso, const std::vector<QStringList>& righe) {
    // Prices and EANs are written as text too, so the panel meets values such as "12,5" with a
    // decimal comma and not numbers.
    Libro wb = nuovo_libro({QStringLiteral("Listino")});
    Foglio& ws = wb.foglio(0);
    for (int r = 0; r < static_cast<int>(righe.size()); ++r) {
        for (int c = 0; c < righe[r].size(); ++c) {
            // An empty text leaves its cell unset instead of storing an empty string. Cells count
            // from 1, the vectors from 0.
            if (!righe[r][c].isEmpty()) {
                ws.imposta_testo(r + 1, c + 1, righe[r][c]);
            }
        }
    }
    salva_libro(wb, percorso);
    return percorso;
}

// Only the oil has the name and EAN of a product in the workbook written by init. The four rows
// are therefore four products read but a single code to write.
const std::vector<QStringList> LISTINO_CON_CODICE{
    {"Codice", "EAN", "Descrizione", "Marca", "Prezzo"},
    {"A100", "8001234567897", "Olio extra vergine", "Rosa", "12,5"},
    {"A101", "8001234567880", "Pasta di semola", "Erbe", "7,90"},
    {"A102", "8001234567873", "Balsamo nutriente", "Rosa", "5"},
    {"A103", "8001234567866", "Sapone liquido", "Erbe", "3"}};

// The same four products with no code column: column A holds the names, so a code column must be
// picked by hand before anything can be compared.
const std::vector<QStringList> LISTINO_SENZA_CODICE{
    {"Prodotto", "Marca", "EAN", "Prezzo"},
    {"Olio extra vergine", "Rosa", "8001234567897", "12,5"},
    {"Pasta di semola", "Erbe", "8001234567880", "7,90"},
    {"Balsamo nutriente", "Rosa", "8001234567873", "5"},
    {"Sapone liquido", "Erbe", "8001234567866", "3"}};

ProdottoPDF prodotto_pdf_codici(const QString& desc, const QString& codforn) {
    ProdottoPDF p;
    p.desc = desc;
    p.codforn = codforn;
    p.barcode = QStringLiteral("8001234567897");
    p.prezzo = 2.5;
    p.pagina = 1;
    return p;
}

// The coverage counts are given apart from the number of products, so a test can describe a poor
// reading freely: (3, 10, 8) yields products K0, K1 and K2 with 8 of 10 priced rows read.
RisultatoLetturaPDF lettura_pdf_codici(int prodotti, int righe_con_prezzo, int righe_lette) {
    RisultatoLetturaPDF r;
    for (int i = 0; i < prodotti; ++i) {
        r.prodotti.push_back(prodotto_pdf_codici(QStringLiteral("Prodotto %1").arg(i),
                                                 QStringLiteral("K%1").arg(i)));
    }
    r.copertura = CoperturaPDF{righe_con_prezzo, righe_lette, 0, 0};
    r.metodo = QStringLiteral("tabella");
    return r;
}

// The `Fornitori` registry with these (ID, name) rows.
Anagrafiche fornitori_codici(const std::vector<std::pair<QString, QString>>& righe) {
    // The sheet has a "Da Eliminare" column that the rows leave unset.
    FoglioAnagrafica foglio{{"ID", "Nominativo", "Da Eliminare"}, {}};
    for (const auto& [id, nome] : righe) {
        RigaAnagrafica f;
        f.imposta("ID", Valore(id));
        f.imposta("Nominativo", Valore(nome));
        foglio.righe.push_back(f);
    }
    Anagrafiche a;
    a.fogli.imposta("Fornitori", foglio);
    return a;
}

// Drags these files together onto a widget and drops them; true when the drop was accepted.
bool rilascia_insieme_codici(QWidget* bersaglio, const QStringList& percorsi) {
    // Both events only point to this object, so it has to live until the drop has been handled.
    // sendEvent delivers at once, which makes a local variable enough.
    QMimeData dati;
    QList<QUrl> url;
    for (const QString& p : percorsi) {
        url << QUrl::fromLocalFile(p);
    }
    dati.setUrls(url);
    // A drop zone expects the drag to enter before anything is released on it, as with a real
    // mouse.
    QDragEnterEvent entrata(QPoint(5, 5), Qt::CopyAction, &dati, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bersaglio, &entrata);
    QDropEvent rilascio(QPointF(6, 6), Qt::CopyAction, &dati, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bersaglio, &rilascio);
    return rilascio.isAccepted();
}

} // namespace

// The supplier-codes panel with its real widgets: supplier menu and drop zone, recognition and
// manual columns, the comparison kept in step with the choices, the preview, the PDF path.
class TestCodiciFornitore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        // A fixed theme and scale keep the run independent of the settings of the machine.
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        master_ = percorso_listino_lavoro();
        // The oil matches the first row of both supplier lists by name and EAN, while "Pasta"
        // equals none of their names. This is where the "1 codice" of the tests comes from.
        RigaValori olio = prodotto_prova("1", "Olio extra vergine", 2.5);
        olio[28] = QStringLiteral("8001234567897");
        scrivi_export_prova(master_, {olio, prodotto_prova("2", "Pasta", 1.2)});
        pubblica_anagrafiche(fornitori_codici({{"F1", "Rossi"}}));
        amb_->mostra();
        pannello_ = std::make_unique<PannelloCodici>(amb_->finestra.get());
        // The PDF library is declared present, so the PDF tests do not depend on what is
        // installed.
        pannello_->operazioni.libreria_pdf = [] { return true; };
        pannello_->resize(900, 800);
        // A child widget counts as visible only when its parents are shown too, so the isVisible
        // checks need the panel on screen.
        pannello_->show();
    }

    void cleanup() {
        // Everything is released first, so a failed check leaves nothing to the next test.
        const int rimaste = annulla_attese_modali();
        const bool senza_modali = attendi_nessun_modale();
        // The jobs must be over before the panel is destroyed, since their results come back to
        // it. The panel then goes before the window it was built with.
        const bool liberi = amb_->attendi_lavori();
        pannello_.reset();
        amb_.reset();
        QCOMPARE(rimaste, 0);
        QVERIFY(senza_modali);
        QVERIFY(liberi);
    }

    void senza_fornitori_zona_spenta() {
        // An empty registry leaves the menu with its placeholder alone and the drop zone disabled,
        // so no file can come in without a supplier to attribute it to.
        pubblica_anagrafiche(Anagrafiche{});
        pannello_->aggiorna_menu();
        QCOMPARE(pannello_->menu_fornitore->count(), 1);
        QCOMPARE(pannello_->menu_fornitore->currentText(), NESSUN_FORNITORE);
        QVERIFY(!pannello_->zona->isEnabled());
        QVERIFY(pannello_->lbl_intro->text().contains("Cassa.xlsx"));
    }

    // Two dropped files: the first is taken and the zone's message becomes a toast; the
    // recognition is followed by a comparison whose outcome enables the write button.
    void due_file_prende_il_primo() {
        scegli_fornitore();
        const QString primo =
            scrivi_file_codici(amb_->radice.filePath("a.xlsx"), LISTINO_CON_CODICE);
        const QString secondo =
            scrivi_file_codici(amb_->radice.filePath("b.xlsx"), LISTINO_CON_CODICE);
        QVERIFY(rilascia_insieme_codici(pannello_->zona, QStringList{primo, secondo}));
        QCOMPARE(pannello_->lbl_file->text(), QStringLiteral("a.xlsx"));
        QVERIFY(!testi_notifiche().isEmpty());
        QVERIFY(amb_->attendi_lavori());
        // Menu entries join the column letter and its title, so tests must look them up in this
        // form.
        QCOMPARE(pannello_->menu_codice->currentText(), QStringLiteral("A – Codice"));
        QVERIFY(pannello_->box_lettura->isVisible());
        QCOMPARE(pannello_->lbl_lettura->text(),
                 QStringLiteral("4 prodotti nel file. Controlla nome, prezzo, EAN e codice "
                                "fornitore prima di scrivere."));
        QCOMPARE(pannello_->lbl_stato->text(),
                 QStringLiteral("1 codice da scrivere. Già a posto: 0. Controlla la tabella e "
                                "conferma."));
        QVERIFY(pannello_->btn_scrivi->isEnabled());
        QVERIFY(pannello_->pronto);

        // Another supplier drops the ready comparison.
        pubblica_anagrafiche(fornitori_codici({{"F1", "Rossi"}, {"F2", "Bianchi"}}));
        pannello_->aggiorna_menu();
        pannello_->menu_fornitore->setCurrentText(QStringLiteral("Bianchi"));
        // Two states are right at this point: the old comparison has been dropped, or the one for
        // F2 has already arrived. A result still tied to F1 would let the codes be written under
        // the wrong supplier.
        QVERIFY(!pannello_->pronto || pannello_->pronto->id_fornitore == "F2");
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(pannello_->pronto);
        QCOMPARE(pannello_->pronto->id_fornitore, QStringLiteral("F2"));
    }

    // Without a recognised code column the report is orange, the comparison stops at the
    // "Colonna" warning, and a column chosen by hand starts it.
    void codice_scelto_a_mano() {
        scegli_fornitore();
        pannello_->scegli_file(
            scrivi_file_codici(amb_->radice.filePath("s.xlsx"), LISTINO_SENZA_CODICE));
        // Recognition happens inside scegli_file, so its report can be read without waiting. Only
        // the comparison is a job, and the last check of this block confirms that none was
        // started.
        QVERIFY(pannello_->lbl_report->text().contains("✖ Codice prodotto fornitore: non trovato"));
        QCOMPARE(pannello_->lbl_report->property("ruolo").toString(), QStringLiteral("arancio"));
        const auto avvisi = amb_->messaggi("showwarning");
        QCOMPARE(avvisi.size(), std::size_t{1});
        QCOMPARE(avvisi[0].titolo, QStringLiteral("Colonna"));
        QVERIFY(!pannello_->btn_scrivi->isEnabled());
        QVERIFY(!amb_->finestra->lavori->occupato());

        QTest::mouseClick(pannello_->btn_correggi, Qt::LeftButton);
        QVERIFY(pannello_->modulo_manuale->isVisible());
        // The column holds names and not codes, but any choice is enough to start the comparison.
        // The oil is still the one product found, hence one code to write.
        scegli_colonna(pannello_->menu_codice, QStringLiteral("A – Prodotto"));
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(pannello_->pronto);
        // Twenty characters are exactly "1 codice da scrivere"; the rest of the sentence is left
        // out of the check.
        QCOMPARE(pannello_->lbl_stato->text().left(20), QStringLiteral("1 codice da scrivere"));
    }

    // A comparison that returns after a newer request is dropped and the newer one runs; a
    // request during the job only sets the queued flag.
    void confronto_superato_ripetuto() {
        // The flag and the counter are atomic because the job's thread and the test's thread both
        // use them. They are shared so that they stay alive for the job even if a failed check
        // ends this function early.
        auto via = std::make_shared<std::atomic<bool>>(false);
        auto scelte = std::make_shared<std::vector<SceltaConfronto>>();
        auto chiamate = std::make_shared<std::atomic<int>>(0);
        // The replacement holds the job until the test sets the flag, which gives time to change a
        // choice while the comparison is certainly still running. It then does the real
        // comparison.
        pannello_->operazioni.confronta = [via, chiamate](const SceltaConfronto& s) {
            ++*chiamate;
            while (!*via) {
                QThread::msleep(5);
            }
            return LogicaCodici::confronta(s);
        };
        scegli_fornitore();
        pannello_->scegli_file(
            scrivi_file_codici(amb_->radice.filePath("a.xlsx"), LISTINO_CON_CODICE));
        QVERIFY(amb_->finestra->lavori->occupato());
        // If this is generation 5, the change of column below makes it 6 and sets in_coda without
        // starting a second job. When the first job returns with 5 its result is out of date, so
        // it is dropped and the comparison runs again for 6.
        const int prima = pannello_->generazione;
        scegli_colonna(pannello_->menu_barcode, QStringLiteral("-"));
        QVERIFY(pannello_->in_coda);
        QCOMPARE(pannello_->generazione, prima + 1);
        *via = true;
        // Only the second run may fill pronto, so waiting for it covers both runs.
        QVERIFY(attendi_che([&] { return pannello_->pronto.has_value(); },
                            "the repeated comparison's result"));
        // One superseded run and one valid run; a third would mean that the queued flag had not
        // been cleared.
        QCOMPARE(chiamate->load(), 2);
        QVERIFY(!pannello_->in_coda);
        // The "-" chosen while the job was held proves that the result comes from the newer
        // choices and not from those the first run began with.
        QCOMPARE(pannello_->pronto->colonne.value(1), QStringLiteral("-"));
        QCOMPARE(pannello_->pronto->generazione, pannello_->generazione);
    }

    // Unticking every row of the preview writes nothing; the preview lists the rows to write.
    void anteprima_tutto_tolto() {
        scegli_fornitore();
        pannello_->scegli_file(
            scrivi_file_codici(amb_->radice.filePath("a.xlsx"), LISTINO_CON_CODICE));
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(pannello_->pronto);
        // The whole file is compared byte by byte at the end, so even a save without changes in
        // the values could show up.
        const QByteArray prima = leggi_file_test(master_);
        // The starting -1 tells a preview that never opened from one that opened with no rows.
        auto righe = std::make_shared<int>(-1);
        quando_modale([righe](QWidget* m) {
            auto* d = qobject_cast<DialogoAnteprima*>(m);
            if (d == nullptr) {
                return;
            }
            *righe = d->tabella->modello->rowCount();
            // The dialog is confirmed, not cancelled: what is tested is an accepted preview with
            // nothing left ticked, which has its own message.
            d->btn_deseleziona_tutte->click();
            d->btn_ok->click();
        });
        QTest::mouseClick(pannello_->btn_scrivi, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(*righe, 1);
        QCOMPARE(pannello_->lbl_stato->text(),
                 QStringLiteral("Nessun prodotto selezionato. Nulla è stato scritto."));
        QCOMPARE(leggi_file_test(master_), prima);
    }

    // Confirmed preview: the trial write and the finish put the code in the working workbook.
    void scrittura_confermata() {
        scegli_fornitore();
        pannello_->scegli_file(
            scrivi_file_codici(amb_->radice.filePath("a.xlsx"), LISTINO_CON_CODICE));
        QVERIFY(amb_->attendi_lavori());
        // Queued before the click, because the preview opens in response to it and needs someone
        // to press OK.
        quando_modale([](QWidget* m) {
            if (auto* d = qobject_cast<DialogoAnteprima*>(m)) {
                d->btn_ok->click();
            }
        });
        QTest::mouseClick(pannello_->btn_scrivi, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        const QString atteso = QStringLiteral("1 prodotti aggiornati in Cassa.xlsx. Fornitore e "
                                              "codice sono pronti per Cassa in Cloud.");
        QCOMPARE(pannello_->lbl_stato->text(), atteso);
        QVERIFY(testi_notifiche().contains(atteso));
        // The workbook is opened again from disk, so the check covers what was really saved and
        // not what the panel believes.
        Libro wb = apri_libro(master_);
        // Row 2 is the first product under the titles, the oil. Column 42 takes the supplier's
        // code and column 39 the supplier's ID, not the name shown in the menu.
        QCOMPARE(wb.cerca_foglio("Prodotti")->valore(2, 42).testo(), QStringLiteral("A100"));
        QCOMPARE(wb.cerca_foglio("Prodotti")->valore(2, 39).testo(), QStringLiteral("F1"));
        // The workbook changed since that comparison: the button compares again, and now every
        // code is in place.
        QTest::mouseClick(pannello_->btn_scrivi, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        // The four codes are A100 to A103, and the one already in place is the oil's A100. The
        // other three belong to products the workbook does not have.
        QVERIFY(pannello_->lbl_stato->text().startsWith(
            QStringLiteral("Nel file ci sono 4 codici. Già a posto: 1.")));
    }

    // The PDF coverage question: 10 priced rows of which 8 read asks; 9 of 10, or fewer than 8
    // priced rows, do not.
    void pdf_lettura_da_controllare_data() {
        QTest::addColumn<int>("con_prezzo");
        QTest::addColumn<int>("lette");
        QTest::addColumn<bool>("domanda");
        // This row and the next enclose the limit: 80% of the priced rows read still asks, 90% no
        // longer does.
        QTest::newRow("8 di 10") << 10 << 8 << true;
        QTest::newRow("9 di 10") << 10 << 9 << false;
        // A reading of 2 rows in 7 is far worse than 8 in 10, yet it asks nothing: below the
        // minimum number of priced rows the proportion is not considered.
        QTest::newRow("2 di 7") << 7 << 2 << false;
    }
    void pdf_lettura_da_controllare() {
        QFETCH(int, con_prezzo);
        QFETCH(int, lette);
        QFETCH(bool, domanda);
        // The values are captured by copy because the reading runs as a job, away from this
        // function's variables.
        pannello_->operazioni.leggi_pdf = [=](const QString& origine) {
            RisultatoLetturaPDF r = lettura_pdf_codici(3, con_prezzo, lette);
            r.origine = origine;
            return r;
        };
        scegli_fornitore();
        // The capital extension checks that a PDF is recognised whatever the case of its letters.
        // The content is a bare header, since the reader has been replaced.
        const QString pdf = scrivi_file_test(amb_->radice.filePath("l.PDF"), "%PDF-1.4");
        pannello_->scegli_file(pdf);
        QVERIFY(amb_->attendi_lavori());
        const auto domande = amb_->messaggi("askyesno");
        // No answer was prepared, so the question counts as refused. The panel then lets the file
        // go and returns to its state before the choice.
        if (domanda) {
            QCOMPARE(domande.size(), std::size_t{1});
            QCOMPARE(domande[0].titolo, QStringLiteral("Lettura da controllare"));
            QCOMPARE(domande[0].messaggio,
                     QStringLiteral("Ho letto 3 prodotti, ma nel PDF ci sono circa 10 righe con "
                                    "un prezzo e ne ho riconosciute 8.\n\nVuoi continuare con "
                                    "quelli che ho letto?"));
            QCOMPARE(pannello_->lbl_file->text(), QStringLiteral("Nessun file scelto"));
            QVERIFY(!pannello_->da_pdf);
            return;
        }
        QVERIFY(domande.empty());
        QVERIFY(pannello_->da_pdf);
        QVERIFY(pannello_->box_pdf->isVisible());
        QVERIFY(!pannello_->riga_colonne->isVisible());
        QCOMPARE(pannello_->lbl_pdf->text(),
                 QStringLiteral("3 prodotti letti dal PDF. Se un codice è sbagliato, seleziona la "
                                "riga e premi Modifica."));
        QCOMPARE(pannello_->tabella_pdf->modello->rowCount(), 3);
        QVERIFY(pannello_->btn_scrivi->isEnabled());
        // With a PDF the write button is enabled although no comparison is ready: pronto belongs
        // to the spreadsheet path, so code that uses it must not take it for granted.
        QVERIFY(!pannello_->pronto);
    }

    // A scan: the OCR offer, declined, leads to the "nothing found" warning and back.
    void pdf_scansione_offerta_ocr() {
        // The reading has no products and asks for OCR. With the offer refused there is nothing to
        // show, so the warning follows and the file is dropped.
        pannello_->operazioni.leggi_pdf = [](const QString& origine) {
            RisultatoLetturaPDF r;
            r.origine = origine;
            r.serve_ocr = true;
            return r;
        };
        scegli_fornitore();
        pannello_->scegli_file(scrivi_file_test(amb_->radice.filePath("s.pdf"), "%PDF-1.4"));
        QVERIFY(amb_->attendi_lavori());
        const auto domande = amb_->messaggi("askyesno");
        QCOMPARE(domande.size(), std::size_t{1});
        QCOMPARE(domande[0].titolo, QStringLiteral("PDF da leggere con l'OCR"));
        const auto avvisi = amb_->messaggi("showwarning");
        QCOMPARE(avvisi.size(), std::size_t{1});
        QCOMPARE(avvisi[0].titolo, QStringLiteral("Attenzione"));
        QCOMPARE(pannello_->lbl_file->text(), QStringLiteral("Nessun file scelto"));
        QVERIFY(!pannello_->da_pdf);
    }

    // OCR accepted but not available: the warning names the package, and the first reading
    // goes on (here to the "nothing found" warning).
    void pdf_ocr_non_disponibile() {
        pannello_->operazioni.leggi_pdf = [](const QString& origine) {
            RisultatoLetturaPDF r;
            r.origine = origine;
            r.serve_ocr = true;
            return r;
        };
        // OCR is missing and installing it fails too, so accepting the offer cannot lead to a
        // second reading. Both functions are replaced to keep the test from touching the system.
        pannello_->operazioni.ocr_installato = [] { return false; };
        pannello_->operazioni.installa_ocr = [] { return false; };
        // The prepared yes accepts the OCR offer; without it the question would count as refused,
        // as in the previous test.
        amb_->porte.messaggi().risposte = {true};
        scegli_fornitore();
        pannello_->scegli_file(scrivi_file_test(amb_->radice.filePath("s.pdf"), "%PDF-1.4"));
        QVERIFY(amb_->attendi_lavori());
        const auto avvisi = amb_->messaggi("showwarning");
        // The order matters: first the reason why OCR could not be used, then the outcome of the
        // reading that was kept.
        QCOMPARE(avvisi.size(), std::size_t{2});
        QCOMPARE(avvisi[0].titolo, QStringLiteral("OCR"));
        QCOMPARE(avvisi[0].messaggio,
                 QStringLiteral("Non sono riuscito a preparare il riconoscimento testo.\nServe il "
                                "pacchetto tesseract-ocr-ita. Se hai l'Excel del fornitore usa "
                                "quello."));
        QCOMPARE(avvisi[1].titolo, QStringLiteral("Attenzione"));
    }

    // A refused access while the trial copy is written: the short access sentence in red and
    // the "Accesso negato" box; the working workbook stays as it was.
    void scrittura_accesso_negato() {
        scegli_fornitore();
        pannello_->scegli_file(
            scrivi_file_codici(amb_->radice.filePath("a.xlsx"), LISTINO_CON_CODICE));
        QVERIFY(amb_->attendi_lavori());
        const QByteArray prima = leggi_file_test(master_);
        // Set up only after the comparison has ended, so that the refused access meets the write
        // and not the steps before it.
        GuastoSimulato guasto(NOME_TEMP_CODICI_FORNITORE, EACCES);
        quando_modale([](QWidget* m) {
            if (auto* d = qobject_cast<DialogoAnteprima*>(m)) {
                d->btn_ok->click();
            }
        });
        QTest::mouseClick(pannello_->btn_scrivi, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(pannello_->lbl_stato->text(), AVVISO_PERMESSO_PREDEFINITO);
        QCOMPARE(pannello_->lbl_stato->property("ruolo").toString(), QStringLiteral("rosso"));
        const auto errori = amb_->messaggi("showerror");
        // A single box must appear: the refusal is reported once there and once in the status
        // line, with no further error on top.
        QCOMPARE(errori.size(), std::size_t{1});
        QCOMPARE(errori[0].titolo, QStringLiteral("Accesso negato"));
        // The write goes to a trial copy first, so a failure at that point must leave every byte
        // of the working workbook as it was.
        QCOMPARE(leggi_file_test(master_), prima);
    }

    // A PDF row corrected in the dialog: its fields are trimmed into the product and the
    // table.
    void pdf_modifica_riga() {
        pannello_->operazioni.leggi_pdf = [](const QString& origine) {
            // With zero priced rows the coverage question cannot arise, so the reading goes
            // straight to the table.
            RisultatoLetturaPDF r = lettura_pdf_codici(2, 0, 0);
            r.origine = origine;
            return r;
        };
        scegli_fornitore();
        pannello_->scegli_file(scrivi_file_test(amb_->radice.filePath("l.pdf"), "%PDF-1.4"));
        QVERIFY(amb_->attendi_lavori());
        // No row is given, as when nothing is selected: the user gets an information box and the
        // dialog does not open.
        pannello_->modifica_codice_pdf(std::nullopt);
        QCOMPARE(amb_->messaggi("showinfo").size(), std::size_t{1});
        quando_modale([](QWidget* m) {
            if (auto* d = qobject_cast<DialogoCorreggiCodice*>(m)) {
                QCOMPARE(d->windowTitle(), QStringLiteral("Modifica codice"));
                // The blanks around the code are there to be trimmed: "  Z9  " has to arrive as
                // "Z9".
                d->campo_codforn->setText(QStringLiteral("  Z9  "));
                d->btn_ok->click();
            }
        });
        // Rows count from 0, so this is the second product, whose code was K1.
        pannello_->modifica_codice_pdf(1);
        QVERIFY(attendi_nessun_modale());
        // The list of products and the table hold the code separately, and a correction has to
        // reach both or the user would see one code while the panel kept another.
        QCOMPARE(pannello_->prodotti_pdf[1].codforn, QStringLiteral("Z9"));
        QCOMPARE(pannello_->tabella_pdf->modello->testo(1, 2), QStringLiteral("Z9"));
    }

private:
    // Needs a registry that contains "Rossi". The zone must be off before the choice and on after
    // it: a supplier is not preselected even when there is only one.
    void scegli_fornitore() {
        pannello_->aggiorna_menu();
        QVERIFY(!pannello_->zona->isEnabled());
        pannello_->menu_fornitore->setCurrentText(QStringLiteral("Rossi"));
        QVERIFY(pannello_->zona->isEnabled());
    }

    // Picks an item of a column menu as the user does.
    static void scegli_colonna(QComboBox* menu, const QString& voce) {
        // findText returns -1 for a missing entry, which would otherwise silently clear the
        // selection.
        const int k = menu->findText(voce);
        QVERIFY(k >= 0);
        // Changing the index from code does not emit activated, which Qt reserves for a choice
        // made by the user. It is emitted by hand so that the panel reacts as to a real click.
        menu->setCurrentIndex(k);
        emit menu->activated(k);
    }

    // The panel is declared after the environment, so it is destroyed first even if cleanup did
    // not run.
    std::unique_ptr<AmbientePagine> amb_;
    std::unique_ptr<PannelloCodici> pannello_;
    // Path of the workbook that init writes and that tests reread to see what changed on disk.
    QString master_;
};

QTEST_MAIN(TestCodiciFornitore)
#include "test_codici_fornitore.moc"
