/*
 * Takes supplier files through the import page, from opening to the finish step, against a working
 * list of two products written anew for each case. Cases that start from a file use apri, with PDF
 * reading, OCR and price writing replaced through pagina_->operazioni where the outcome must be
 * fixed. Cases about the tables skip the reading and hand a ready analysis to prendi. Scripted
 * answers and modal presses have to be in place before the call that needs them, since the flow
 * asks while that call is running. The checks then read the page's logic, the ticks in its tables
 * and the recorded messages.
 */
#include "flussi_prova.h"

#include "catalogo/anagrafiche.h"
#include "core/avvisi_cartella.h"
#include "core/prezzi_codici.h"
#include "importazione/smart_logica.h"
#include "pdf/lettori/lettore_geometrico.h"
#include "piattaforma/errori.h"
#include "piattaforma/orologio.h"
#include "supporto/ean_di_prova.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/marchi.h"
#include "ui/dialoghi/modulo.h"
#include "ui/pagine/impostazioni_nuovi.h"
#include "ui/pagine/smart.h"
#include "ui/pagine/smart_tabelle.h"

#include <QCheckBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>

namespace {

const QString OCR_DOMANDA = QStringLiteral("PDF da leggere con l'OCR");

// A row as the PDF reader would return it, with the fields the cases vary. The page is fixed at 1
// and the other fields keep their defaults.
ProdottoPDF prodotto_pdf(const QString& desc, const QString& barcode, double prezzo) {
    ProdottoPDF p;
    p.desc = desc;
    p.barcode = barcode;
    p.prezzo = prezzo;
    p.pagina = 1;
    return p;
}

NuovoProdottoSmart nuovo(int idx, const QString& desc, std::optional<double> prezzo = 5.0) {
    NuovoProdottoSmart p;
    p.idx = idx;
    p.desc = desc;
    // The index is padded to four digits after eight fixed ones, so index 7 gives 800000000007
    // before the check digit is added. Indexes up to 9999 therefore give distinct barcodes of
    // equal length, which the case with 900 rows relies on.
    p.barcode = con_cifra_controllo(QStringLiteral("80000000%1").arg(idx, 4, 10, QLatin1Char('0')));
    p.prezzo_file = prezzo;
    p.prezzo = prezzo;
    // The flag tests whether a price is present, not its value: a price of 0.0 would still count
    // as one, and only std::nullopt sets it.
    p.senza_prezzo = !prezzo;
    return p;
}

// Values are matched to columns by position, so a row needs at least as many values as there are
// columns; the access is unchecked, and further values are ignored.
FoglioAnagrafica foglio(const QStringList& colonne, const std::vector<std::vector<Valore>>& righe) {
    FoglioAnagrafica f;
    f.colonne = colonne;
    for (const auto& valori : righe) {
        RigaAnagrafica r;
        for (int i = 0; i < colonne.size(); ++i) {
            r.imposta(colonne.at(i), valori[static_cast<size_t>(i)]);
        }
        f.righe.push_back(std::move(r));
    }
    return f;
}

// The initialisation is positional and follows the member order of VariazionePrezzo. The same code
// with a different index makes a distinct row, as the case on kept-out prices needs.
VariazionePrezzo variazione(const QString& cod, double old, double nuovo_prezzo,
                            IndiceCodice indice = IndiceCodice::Barcode) {
    return {cod,   QStringLiteral("Prodotto ") + cod, old, nuovo_prezzo, {}, QStringLiteral("P1"),
            indice};
}

// An analysis that went well, with its rows moved in. ha_marchio keeps its default here; the cases
// that need a Tag 1 column set it themselves.
AnalisiSmart analisi(std::vector<NuovoProdottoSmart> nuovi, std::vector<VariazionePrezzo> var = {},
                     std::vector<ProdottoUguale> uguali = {}) {
    AnalisiSmart a;
    a.ok = true;
    a.modo = QStringLiteral("misto");
    a.nuovi_prodotti = std::move(nuovi);
    a.variazioni = std::move(var);
    a.uguali = std::move(uguali);
    return a;
}

// Ticks come from the source model, in its own row order, so a search filter on the view does not
// shift the positions the cases compare.
std::vector<bool> spunte(TabellaDati* t) {
    return t->modello->spunte();
}

// Highlighting is the view's selection and is separate from the ticks held by the model; the
// page's actions may look at either. The row numbers are those of the source model.
void evidenzia(TabellaDati* t, const std::vector<int>& righe) {
    t->vista->clearSelection();
    for (int r : righe) {
        // The view shows the filter model, so a source index has to be mapped before it can be
        // selected. A row hidden by the filter maps to an invalid index and is left out.
        const QModelIndex i = t->filtro->mapFromSource(t->modello->index(r, 1));
        // Rows widens the single cell to its whole row, and Select without Clear adds to the rows
        // already highlighted in this loop.
        t->vista->selectionModel()->select(i,
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Joins each pill's text with its state, for example "1  Prodotti nuovi|marca", so one comparison
// covers the order, the wording and the state.
QStringList testi_pillole(const PaginaSmart* p) {
    QStringList t;
    for (const Pillola* pill : p->pillole) {
        t << pill->text() + QStringLiteral("|") + pill->property("pillola").toString();
    }
    return t;
}

} // namespace

// The smart-import page: its steps and flows with the jobs, the questions and the failures, and
// the two step tables with their ticks.
class TestSmart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    void init() {
        // The clock is fixed before the fixture and the page are built, so whatever time they take
        // from it is the same on each run.
        orologio_ = std::make_unique<OrologioFisso>(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
        amb_ = std::make_unique<AmbientePagine>();
        // These barcodes start from 800123450001 and 800123450002, the same as the first two lines
        // of scrivi_csv. That match is what turns those lines into price comparisons rather than
        // new products.
        scrivi_export_prova(percorso_listino_lavoro(), {con_barcode("1", "Olio", 2.5, "0001"),
                                                        con_barcode("2", "Pasta", 1.2, "0002")});
        // The workbook was written behind the window's back, so the master data is read again and
        // the read awaited before the page is created.
        amb_->finestra->ricarica_dati_master();
        QVERIFY(amb_->attendi_lavori());
        pagina_ = new PaginaSmart(amb_->finestra.get());
        amb_->finestra->registra(QStringLiteral("smart"), pagina_);
        // A placeholder is enough here: the export button of the finish step needs a registered
        // page to go to.
        amb_->finestra->registra(
            QStringLiteral("esporta"),
            new PaginaSegnaposto(amb_->finestra.get(), QStringLiteral("esporta"), "Esporta"));
        // Answers for the PDF library, so the PDF cases do not depend on what is installed on the
        // machine.
        pagina_->operazioni.libreria_pdf = [] { return true; };
        amb_->mostra();
    }

    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        // The window is destroyed while the fixed clock is still in place, and the clock is
        // released after it.
        amb_.reset();
        orologio_.reset();
    }

    // ---- PDF path ----

    void scansione_senza_ocr_data() {
        QTest::addColumn<bool>("si");
        QTest::newRow("sì") << true;
        QTest::newRow("no") << false;
    }
    // Accepting the OCR gives three messages: the question, the failed preparation and the closing
    // warning. Refusing gives two, without the middle one. Either way the import stops and the
    // home page stays on show.
    void scansione_senza_ocr() {
        QFETCH(bool, si);
        const QString pdf = scrivi_file("scansione.pdf");
        int letture = 0;
        // The counter is captured by reference, which holds because apri waits for the jobs before
        // the local goes out of scope.
        pagina_->operazioni.leggi_pdf = [&letture](const QString& p) {
            ++letture;
            RisultatoLetturaPDF r;
            r.origine = p;
            r.serve_ocr = true;
            return r;
        };
        // Not installed and not installable: the yes branch has to end in the preparation warning.
        pagina_->operazioni.ocr_installato = [] { return false; };
        pagina_->operazioni.installa_ocr = [] { return false; };
        amb_->porte.messaggi().risposte = {si};

        apri(pdf);

        const auto& ev = amb_->porte.messaggi().eventi;
        QCOMPARE(ev.size(), si ? size_t(3) : size_t(2));
        QCOMPARE(ev[0].titolo, OCR_DOMANDA);
        QVERIFY(!ev[0].messaggio.contains(QStringLiteral("300 MB")));
        if (si) {
            QCOMPARE(ev[1].operazione, QStringLiteral("showwarning"));
            QCOMPARE(ev[1].titolo, QStringLiteral("OCR"));
            QCOMPARE(ev[1].messaggio,
                     QStringLiteral("Non sono riuscito a preparare il riconoscimento testo.\nServe "
                                    "il pacchetto tesseract-ocr-ita. Se hai l'Excel del fornitore "
                                    "usa quello."));
        }
        QCOMPARE(ev.back().titolo, TITOLO_SMART);
        QCOMPARE(ev.back().messaggio, MSG_LETTURA_AUTO);
        // No second reading takes place, because the recognition did not become available in
        // either branch.
        QCOMPARE(letture, 1);
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("home"));
    }

    void ocr_rilegge_e_prosegue() {
        const QString pdf = scrivi_file("scansione.pdf");
        int letture = 0;
        pagina_->operazioni.leggi_pdf = [&letture](const QString& p) {
            RisultatoLetturaPDF r;
            r.origine = p;
            // The first reading reports a scan and the second, made after the user agrees, returns
            // products. The count of two checked below proves that the file was read again.
            if (++letture == 1) {
                r.serve_ocr = true;
            } else {
                for (int i = 1; i <= 5; ++i) {
                    // Eleven fixed digits and a one-digit counter make twelve before the check
                    // digit, so the loop must stay below 10 to keep the length. None of these
                    // codes is in the working list, hence five new products.
                    r.prodotti.push_back(prodotto_pdf(
                        QStringLiteral("Caffè %1").arg(i),
                        con_cifra_controllo(QStringLiteral("80011112222%1").arg(i)), 3.5 + i));
                }
            }
            return r;
        };
        pagina_->operazioni.ocr_installato = [] { return true; };
        amb_->porte.messaggi().risposte = {true};

        apri(pdf);

        QCOMPARE(letture, 2);
        QCOMPARE(pagina_->logica.passo, QStringLiteral("nuovi"));
        QCOMPARE(pagina_->lbl_file->text(), QStringLiteral("scansione.pdf"));
        QCOMPARE(pagina_->nuovi->tabella->modello->rowCount(), 5);
    }

    void lettura_incompleta_data() {
        QTest::addColumn<int>("con_prezzo");
        QTest::addColumn<bool>("chiede");
        // With 60 priced lines and 40 products read the page asks. The row below has 5 products
        // for 7 priced lines, and the page goes on without a question.
        QTest::newRow("40 su 60") << 60 << true;
        QTest::newRow("7 righe") << 7 << false;
    }
    void lettura_incompleta() {
        QFETCH(int, con_prezzo);
        QFETCH(bool, chiede);
        const QString pdf = scrivi_file("listino.pdf");
        // The number of products read follows from the expected outcome: 40 where the question is
        // due, 5 where it is not.
        const int n = chiede ? 40 : 5;
        pagina_->operazioni.leggi_pdf = [=](const QString& p) {
            RisultatoLetturaPDF r;
            r.origine = p;
            r.metodo = QStringLiteral("tabella");
            for (int i = 0; i < n; ++i) {
                r.prodotti.push_back(
                    prodotto_pdf(QStringLiteral("Articolo %1").arg(i),
                                 con_cifra_controllo(
                                     QStringLiteral("8001000%1").arg(i, 5, 10, QLatin1Char('0'))),
                                 2.0 + i));
            }
            // The question quotes these figures, the 60 lines with a price and the 40 products, so
            // the second must agree with the rows pushed above.
            r.copertura = CoperturaPDF{con_prezzo, n, 0, 0};
            return r;
        };
        // Refuses to continue. In the row without a question this answer stays unused.
        amb_->porte.messaggi().risposte = {false};

        apri(pdf);

        const auto domande = amb_->messaggi(QStringLiteral("askyesno"));
        if (chiede) {
            QCOMPARE(domande.size(), size_t(1));
            QCOMPARE(domande[0].titolo, QStringLiteral("Lettura incompleta"));
            QCOMPARE(domande[0].messaggio,
                     QStringLiteral("Ho letto 40 prodotti. Nel PDF le righe con un prezzo sono "
                                    "circa 60.\n\nContinuo con questi?"));
            // The question is the sole message: refusing ends the import quietly, with no closing
            // warning on top.
            QCOMPARE(amb_->porte.messaggi().eventi.size(), size_t(1));
            QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("home"));
        } else {
            QVERIFY(domande.empty());
            QCOMPARE(pagina_->logica.passo, QStringLiteral("nuovi"));
            QCOMPARE(pagina_->nuovi->tabella->modello->rowCount(), n);
        }
    }

    // A scan's rows whose price the engine lost are set aside by the reader: the user is told
    // which, by code and description, and the others go on to the new products.
    void righe_senza_prezzo_nominate_data() {
        // The counts pick the three forms of the message: 1 takes the singular wording, 3 the
        // plural with a full list, and 20 is more than the message names one by one.
        QTest::addColumn<int>("illeggibili");
        QTest::addColumn<QString>("inizio");
        QTest::newRow("una") << 1
                             << QStringLiteral("Una riga della scansione è stata messa da parte");
        QTest::newRow("tre") << 3
                             << QStringLiteral("3 righe della scansione sono state messe da parte");
        QTest::newRow("venti") << 20
                               << QStringLiteral(
                                      "20 righe della scansione sono state messe da parte");
    }
    void righe_senza_prezzo_nominate() {
        QFETCH(int, illeggibili);
        QFETCH(QString, inizio);
        const QString pdf = scrivi_file("scansione.pdf");
        pagina_->operazioni.leggi_pdf = [=](const QString& p) {
            RisultatoLetturaPDF r;
            r.origine = p;
            r.metodo = QStringLiteral("geometrico");
            for (int i = 0; i < 4; ++i) {
                r.prodotti.push_back(
                    prodotto_pdf(QStringLiteral("Articolo %1").arg(i),
                                 con_cifra_controllo(
                                     QStringLiteral("8001000%1").arg(i, 5, 10, QLatin1Char('0'))),
                                 2.0 + i));
            }
            // A row discarded for another reason. It must not turn up in the message, which is
            // about unreadable prices alone.
            aggiungi_scarto(r.scarti, QStringLiteral("Totale pagina"),
                            QStringLiteral("non è un prodotto"));
            for (int i = 0; i < illeggibili; ++i) {
                // The counter ends the code, so the first row reads 201000 CAMILLA 230, the text
                // looked for below.
                aggiungi_scarto(r.scarti, QStringLiteral("20100%1 CAMILLA 230").arg(i),
                                MOTIVO_PREZZO_ILLEGGIBILE_PDF);
            }
            return r;
        };

        apri(pdf);

        const auto avvisi = amb_->messaggi(QStringLiteral("showinfo"));
        QCOMPARE(avvisi.size(), size_t(1));
        QCOMPARE(avvisi[0].titolo, QStringLiteral("Righe messe da parte"));
        const QString& testo = avvisi[0].messaggio;
        QVERIFY2(testo.startsWith(inizio + QStringLiteral(": prezzo illeggibile nella scansione.")),
                 qPrintable(testo));
        QVERIFY(testo.contains(QStringLiteral("201000 CAMILLA 230")));
        QVERIFY(!testo.contains(QStringLiteral("Totale pagina")));
        // With 20 rows the message names 15 and sums up the remaining 5. With 1 or 3 that closing
        // line must be absent.
        QCOMPARE(testo.contains(QStringLiteral("… e altre 5.")), illeggibili == 20);
        QCOMPARE(pagina_->logica.passo, QStringLiteral("nuovi"));
        // The rows set aside do not stop the import: the four with a price reach the table.
        QCOMPARE(pagina_->nuovi->tabella->modello->rowCount(), 4);
    }

    void barcode_ripetuti_annullati() {
        const QString pdf = scrivi_file("doppi.pdf");
        const QString ripetuto = con_cifra_controllo("800222233334");
        pagina_->operazioni.leggi_pdf = [=](const QString& p) {
            RisultatoLetturaPDF r;
            r.origine = p;
            r.prodotti = {prodotto_pdf("Uno", ripetuto, 1.0), prodotto_pdf("Due", ripetuto, 2.0)};
            return r;
        };
        // Repeated barcodes open a real dialog instead of a message of the port, so its cancel
        // button is pressed through the modal helper, prepared before the file is opened.
        premi_su_modale(QStringLiteral("Annulla"));

        apri(pdf);

        QVERIFY(amb_->porte.messaggi().eventi.empty());
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("home"));
        // An import cancelled at this point leaves no source file in the logic, as if it had not
        // begun.
        QVERIFY(pagina_->logica.origine.isEmpty());
    }

    void errore_del_lavoro_di_lettura() {
        const QString pdf = scrivi_file("rotto.pdf");
        // The body does nothing but throw, so the return type is spelled out: deduced, it would be
        // void and the lambda would not fit the operation.
        pagina_->operazioni.leggi_pdf = [](const QString&) -> RisultatoLetturaPDF {
            throw ErroreVelmora(QStringLiteral("Il lettore si è fermato."));
        };
        apri(pdf);
        const auto avvisi = amb_->messaggi(QStringLiteral("showwarning"));
        QCOMPARE(avvisi.size(), size_t(1));
        // The text of the exception thrown in the job reaches the user, appended to the general
        // reading message.
        QCOMPARE(avvisi[0].messaggio,
                 MSG_LETTURA_AUTO + QStringLiteral(".\n\nIl lettore si è fermato."));
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("home"));
    }

    // ---- Spreadsheet path ----

    void excel_illeggibile() {
        // The extension promises a workbook but the bytes are plain text, so the failure comes
        // from opening the file and not from its type.
        const QString xlsx = scrivi_file("rotto.xlsx", "non è uno zip");
        apri(xlsx);
        const auto& ev = amb_->porte.messaggi().eventi;
        QVERIFY(!ev.empty());
        // The first message tells what is wrong with the file and the last one closes the import.
        // How many messages there are in total is not fixed here.
        QCOMPARE(ev.front().titolo, QStringLiteral("File non leggibile"));
        QCOMPARE(ev.back().operazione, QStringLiteral("showwarning"));
        QCOMPARE(ev.back().titolo, TITOLO_SMART);
        QCOMPARE(ev.back().messaggio, MSG_LETTURA_AUTO);
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("home"));
    }

    // A ";" list with one new product, one changed price and one equal price: the new-products
    // step, skipped, then the prices step, confirmed through the real trial write and finish.
    void csv_fino_ai_prezzi() {
        // Against the working list, Olio goes from 2.5 to 2.90, Pasta stays at 1.20, and the third
        // barcode is not there, which makes Riso the new product.
        const QString csv = scrivi_csv();
        apri(csv);
        QCOMPARE(pagina_->logica.passo, QStringLiteral("nuovi"));
        QCOMPARE(pagina_->pila->currentIndex(), PASSO_NUOVI);
        // The state marca belongs to the step in progress and neutra to the one still ahead.
        QCOMPARE(testi_pillole(pagina_),
                 (QStringList{"1  Prodotti nuovi|marca", "2  Aggiorna prezzi|neutra"}));
        QVERIFY(pagina_->btn_salta->isVisible());

        QTest::mouseClick(pagina_->btn_salta, Qt::LeftButton);
        QCOMPARE(pagina_->logica.passo, QStringLiteral("prezzi"));
        QCOMPARE(pagina_->pila->currentIndex(), PASSO_PREZZI);
        // A skipped step is marked ok just like a confirmed one.
        QCOMPARE(testi_pillole(pagina_),
                 (QStringList{"1  Prodotti nuovi|ok", "2  Aggiorna prezzi|marca"}));
        QVERIFY(pagina_->prezzi->box_uguali->isVisible());
        // The table holds the changed price alone. The equal one is not listed, but it is the
        // reason the box above is visible.
        QCOMPARE(pagina_->prezzi->tabella->modello->rowCount(), 1);

        // Leaving asks, with the prices text; no keeps the step.
        amb_->porte.messaggi().risposte = {false};
        // The page refuses to be left, so vai returns false and the step stays as it was.
        QVERIFY(!amb_->finestra->vai(QStringLiteral("home")));
        const auto domande = amb_->messaggi(QStringLiteral("askyesno"));
        QCOMPARE(domande.back().titolo, QStringLiteral("Uscire dall'importazione?"));
        QCOMPARE(domande.back().messaggio,
                 QStringLiteral("I prezzi non ancora confermati non vengono salvati. Non si torna "
                                "ai prodotti nuovi."));
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("smart"));

        QTest::mouseClick(pagina_->btn_conferma, Qt::LeftButton);
        // The write runs as a job, so the finish step can be checked only after the wait.
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(pagina_->logica.passo, QStringLiteral("fine"));
        QCOMPARE(pagina_->pila->currentIndex(), PASSO_FINE);
        QVERIFY(!pagina_->piede->isVisible());
        QVERIFY(pagina_->btn_esporta->isVisible());
        QVERIFY(testi_notifiche().size() >= 1);

        // Opened from disk after the job has ended, so the checks see what was really written.
        Libro wb = apri_libro(percorso_listino_lavoro());
        const Foglio* ws = wb.cerca_foglio(QStringLiteral("Prodotti"));
        QVERIFY(ws != nullptr);
        // Row 2 is Olio with the new price, and row 3 is Pasta, whose equal price must be left
        // alone.
        QCOMPARE(prezzo_a_numero(ws->valore(2, 22)), std::optional<double>(2.9));
        QCOMPARE(prezzo_a_numero(ws->valore(3, 22)), std::optional<double>(1.2));

        QTest::mouseClick(pagina_->btn_esporta, Qt::LeftButton);
        // Leaving from the finish step asks nothing, unlike leaving from the prices step above.
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("esporta"));
        // Back without a file: the import is over, so the choose step shows.
        amb_->finestra->vai(QStringLiteral("smart"));
        QCOMPARE(pagina_->pila->currentIndex(), PASSO_SCEGLI);
        QVERIFY(pagina_->pillole.empty());
    }

    // New products confirmed through the settings panel, then the prices step follows.
    void nuovi_poi_prezzi() {
        // Brand and registries are stored before the file is opened, so the settings panel finds
        // them when it fills its menus.
        modifica_dati_master([](DatiMaster& d) { d.marchi_esistenti = {"Acme"}; });
        modifica_anagrafiche([](Anagrafiche& a) {
            a.fogli.imposta("Aliquote IVA",
                            foglio({"ID", "Descrizione", "Tasso %"}, {{"v22", "Ordinaria", 22}}));
            // The department refers to its rate by the ID v22, so this sheet and the rates sheet
            // have to agree.
            a.fogli.imposta("Reparti", foglio({"ID", "Descrizione", "Aliquota IVA"},
                                              {{"AN22", "Alimentari", "v22"}}));
            a.fogli.imposta("Categorie", foglio({"ID", "Descrizione"}, {{"AN", "Alimentari"}}));
        });
        apri(scrivi_csv());
        QCOMPARE(pagina_->logica.passo, QStringLiteral("nuovi"));
        SchedaImpostazioniNuovi* imp = pagina_->impostazioni;
        imp->menu_fornitore->setEditText(QStringLiteral("Fornitore Prova"));
        // There is one department and one category in the registries, so the last entry of each
        // menu is the one wanted, whatever the menu puts before it.
        imp->menu_reparto->setCurrentIndex(imp->menu_reparto->count() - 1);
        imp->menu_categoria->setCurrentIndex(imp->menu_categoria->count() - 1);

        QTest::mouseClick(pagina_->btn_conferma, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        // With supplier, department and category filled in, confirming raises no question and no
        // warning.
        QVERIFY(amb_->porte.messaggi().eventi.empty());
        QCOMPARE(pagina_->logica.passo, QStringLiteral("prezzi"));
        QCOMPARE(testi_pillole(pagina_),
                 (QStringList{"1  Prodotti nuovi|ok", "2  Aggiorna prezzi|marca"}));
        QVERIFY(pagina_->lbl_stato->text().isEmpty());
        QCOMPARE(testi_notifiche().size(), 1);

        // The new product is in the working workbook, its barcode as text, after a backup.
        Libro wb = apri_libro(percorso_listino_lavoro());
        const Foglio* ws = wb.cerca_foglio(QStringLiteral("Prodotti"));
        QVERIFY(ws != nullptr);
        // The two products of the working list fill rows 2 and 3, so the new one is appended in
        // row 4.
        QCOMPARE(ws->valore(4, 2), Valore(QStringLiteral("Riso")));
        // Columns count from 1 here, so 29 is the field that con_barcode fills at index 28. The
        // expected value holds a string, so a barcode stored as a number would not match.
        QCOMPARE(ws->valore(4, 29), Valore(con_cifra_controllo(QStringLiteral("800999990003"))));
        // One confirmed step makes one backup.
        QCOMPARE(QDir(cartella_backup_listino()).entryList(QDir::Files).size(), 1);
    }

    void scrittura_rifiutata() {
        // Fails in place of the real price write, again with the return type written out because
        // the body only throws.
        pagina_->operazioni.scrivi_prezzi = [](const std::vector<VariazionePrezzo>&, const QString&,
                                               const AmbienteSmart&) -> RisultatoPrezziSmart {
            throw ErrorePermessi(13, QStringLiteral("Permesso negato"));
        };
        prendi(analisi({}, {variazione("0001", 2.5, 2.9), variazione("0002", 1.2, 1.5),
                            variazione("0003", 4.0, 4.2)}));
        QCOMPARE(pagina_->logica.passo, QStringLiteral("prezzi"));
        // One tick is changed by hand so that the last check can tell ticks that were kept from
        // ticks that were rebuilt.
        pagina_->prezzi->tabella->modello->imposta_spunta(1, false);

        QTest::mouseClick(pagina_->btn_conferma, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());

        QCOMPARE(pagina_->lbl_stato->text(), AVVISO_PERMESSO_PREDEFINITO);
        QCOMPARE(pagina_->lbl_stato->property("ruolo").toString(), QStringLiteral("rosso"));
        const auto errori = amb_->messaggi(QStringLiteral("showerror"));
        QCOMPARE(errori.size(), size_t(1));
        QCOMPARE(errori[0].titolo, QStringLiteral("Accesso negato"));
        QCOMPARE(pagina_->logica.passo, QStringLiteral("prezzi"));
        // A refused write leaves the user on the prices step with the same choice, ready to
        // confirm again.
        QCOMPARE(spunte(pagina_->prezzi->tabella), (std::vector<bool>{true, false, true}));
    }

    // With nothing to load and nothing to update there are no steps, hence no pills, and the page
    // goes straight to the finish without offering the export.
    void senza_passi_la_fine_subito() {
        prendi(analisi({}));
        QCOMPARE(pagina_->pila->currentIndex(), PASSO_FINE);
        QVERIFY(pagina_->pillole.empty());
        QVERIFY(!pagina_->btn_esporta->isVisible());
    }

    // ---- New-products table ----

    void non_caricarli_ora() {
        // The action takes the ticked rows when just some are ticked, and the highlighted rows
        // when all are. Rows taken out turn grey and lose their tick, and the others are ticked.
        prendi(analisi({nuovo(1, "Alfa"), nuovo(2, "Beta"), nuovo(3, "Gamma")}));
        TabellaDati* t = pagina_->nuovi->tabella;
        ModelloTabella* m = t->modello;
        Pulsante* chiave = pagina_->nuovi->strumenti.non_caricare;

        // No prices step follows: nothing to skip to.
        QVERIFY(!pagina_->btn_salta->isVisible());
        // All ticked, none highlighted: nothing to take.
        QVERIFY(!chiave->isEnabled());

        // One ticked among three: that one goes out, the others are ticked.
        m->imposta_tutte(false);
        m->imposta_spunta(1, true);
        QVERIFY(chiave->isEnabled());
        pagina_->tieni_fuori_nuovi();
        // From false, true, false to true, false, true: the middle row has gone out and the other
        // two have come in.
        QCOMPARE(spunte(t), (std::vector<bool>{true, false, true}));
        QCOMPARE(m->colore_riga(1), QStringLiteral("tenue"));
        // The set holds product indexes, not table rows: row 1 shows the product with index 2.
        // Indexes stay valid when a filter changes the rows.
        QCOMPARE(pagina_->_da_parte_nuovi, QSet<int>{2});
        QVERIFY(pagina_->nuovi->nota->text().endsWith(QStringLiteral("  ·  1 lasciato fuori")));
        QVERIFY(pagina_->nuovi->strumenti.rimetti->isEnabled());
        // The button counts the products that would be loaded, two out of three at this point.
        QVERIFY(pagina_->btn_conferma->text().contains(QLatin1Char('2')));

        // Ticking the grey row puts it back and counts it again.
        m->imposta_spunta(1, true);
        QCOMPARE(m->colore_riga(1), QString());
        QVERIFY(pagina_->_da_parte_nuovi.isEmpty());
        QVERIFY(!pagina_->nuovi->strumenti.rimetti->isEnabled());
        QVERIFY(pagina_->btn_conferma->text().contains(QLatin1Char('3')));

        // All ticked, two highlighted: those two.
        evidenzia(t, {0, 2});
        QVERIFY(chiave->isEnabled());
        pagina_->tieni_fuori_nuovi();
        QCOMPARE(spunte(t), (std::vector<bool>{false, true, false}));
        // Rows 0 and 2 stand for the products with indexes 1 and 3.
        QCOMPARE(pagina_->_da_parte_nuovi, (QSet<int>{1, 3}));
        // The highlight is cleared along with the move, so the rows just taken out are no longer
        // selected.
        QVERIFY(t->righe_selezionate().empty());

        // Puts back what was set aside in one go: the ticks return, the set empties and the grey
        // goes.
        pagina_->rimetti_nuovi();
        QCOMPARE(spunte(t), (std::vector<bool>{true, true, true}));
        QVERIFY(pagina_->_da_parte_nuovi.isEmpty());
        QCOMPARE(m->colore_riga(0), QString());
    }

    void spunte_attraverso_i_filtri() {
        std::vector<NuovoProdottoSmart> p = {nuovo(1, "Alfa"), nuovo(2, "Beta"),
                                             nuovo(3, "Senza prezzo", std::nullopt)};
        // Beta loses its barcode so that the barcode filter further down has a row to hide.
        p[1].barcode.clear();
        p[0].credibilita = QStringLiteral("bassa");
        prendi(analisi(p));
        // With the price filter off, the product without a price is listed too and its colour can
        // be checked.
        pagina_->impostazioni->chk_prezzo->setChecked(false);
        ModelloTabella* m = pagina_->nuovi->tabella->modello;
        // A doubtful name starts unticked; a row without price is unticked and orange.
        QCOMPARE(m->spunte(), (std::vector<bool>{false, true, false}));
        QCOMPARE(m->colore_riga(2), QStringLiteral("arancio"));

        // Unticked by hand, hidden by a filter, shown again: still unticked.
        m->imposta_spunta(1, false);
        pagina_->impostazioni->chk_barcode->setChecked(true);
        // This list maps table rows to product indexes. With Beta hidden, rows 0 and 1 stand for
        // products 1 and 3.
        QCOMPARE(pagina_->_idx_nuovi, (std::vector<int>{1, 3}));
        pagina_->impostazioni->chk_barcode->setChecked(false);
        // The untick made by hand survived the time Beta was out of the table, so it is remembered
        // for the product and not for its row.
        QCOMPARE(m->spunte(), (std::vector<bool>{false, false, false}));
        // Ticking the doubtful name by hand does not outlive a rebuild; the unticked row stays.
        m->imposta_spunta(0, true);
        pagina_->rifai_tabella_nuovi();
        QCOMPARE(m->spunte(), (std::vector<bool>{false, false, false}));
        // The three are left out for different reasons: a doubtful name, an untick by hand and a
        // missing price.
        QCOMPARE(pagina_->esclusi_nuovi(), (QSet<int>{1, 2, 3}));
    }

    // A saved correction ticks the product again, even one of low credibility; a saved price
    // keeps the unticks of the other rows.
    void correzioni() {
        std::vector<NuovoProdottoSmart> p = {nuovo(1, "Alfa"), nuovo(2, "Beta")};
        p[0].credibilita = QStringLiteral("bassa");
        prendi(analisi(
            p, {variazione("1", 1.0, 1.1), variazione("2", 1.0, 1.2), variazione("3", 1.0, 1.3)}));
        ModelloTabella* m = pagina_->nuovi->tabella->modello;
        QCOMPARE(m->spunte(), (std::vector<bool>{false, true}));
        // The press is prepared first because the correction dialog blocks inside the next call
        // until it is answered.
        premi_su_modale(QStringLiteral("Salva"));
        pagina_->modifica_nuovo(0);
        // Saving counts as a confirmation even with no field changed, so the low credibility no
        // longer holds the tick back.
        QCOMPARE(m->spunte(), (std::vector<bool>{true, true}));

        pagina_->salta();
        ModelloTabella* mp = pagina_->prezzi->tabella->modello;
        // The untick is on a row other than the one corrected next, to show that saving a price
        // does not reset the rest of the table.
        mp->imposta_spunta(2, false);
        premi_su_modale(QStringLiteral("Salva"));
        pagina_->modifica_prezzo(0);
        QCOMPARE(mp->spunte(), (std::vector<bool>{true, true, false}));
        // A cancelled correction changes nothing.
        premi_su_modale(QStringLiteral("Annulla"));
        // The toolbar button takes no row number, so it works on the highlighted row; the direct
        // calls above pass theirs.
        evidenzia(pagina_->prezzi->tabella, {1});
        QTest::mouseClick(pagina_->prezzi->strumenti.modifica, Qt::LeftButton);
        QCOMPARE(mp->spunte(), (std::vector<bool>{true, true, false}));
    }

    void seleziona_tutto_solo_sui_visibili() {
        prendi(analisi({nuovo(1, "Alfa"), nuovo(2, "Beta"), nuovo(3, "Alfetta")}));
        ModelloTabella* m = pagina_->nuovi->tabella->modello;
        // Starts with no ticks, so whatever is ticked at the end comes from the button for the
        // visible rows.
        m->imposta_tutte(false);
        QTest::mouseClick(pagina_->nuovi->strumenti.seleziona, Qt::LeftButton);
        QVERIFY(pagina_->nuovi->strumenti.chiavi->isVisible());
        QCOMPARE(pagina_->nuovi->strumenti.seleziona->text(), QStringLiteral("Fine selezione"));
        // The spaces and the capitals must not matter: the search finds Alfa and Alfetta and hides
        // Beta, which therefore stays unticked.
        pagina_->nuovi->strumenti.cerca->setText(QStringLiteral(" ALF "));
        QTest::mouseClick(pagina_->nuovi->strumenti.tutto, Qt::LeftButton);
        QCOMPARE(m->spunte(), (std::vector<bool>{true, false, true}));
    }

    void oltre_ottocento_righe() {
        std::vector<NuovoProdottoSmart> p;
        for (int i = 1; i <= 900; ++i) {
            p.push_back(nuovo(i, QStringLiteral("Prodotto %1").arg(i)));
        }
        prendi(analisi(std::move(p)));
        // The table stops at 800 rows although the analysis holds 900 products.
        QCOMPARE(pagina_->nuovi->tabella->modello->rowCount(), 800);
        pagina_->nuovi->tabella->modello->imposta_spunta(0, false);
        // What is not shown is still loaded: 900 less the one unticked gives 899, with the 100
        // products beyond the table included.
        QCOMPARE(pagina_->logica.nuovi_da_inserire(pagina_->esclusi_nuovi()).size(), size_t(899));
        QVERIFY(pagina_->btn_conferma->text().contains(QStringLiteral("899")));
    }

    // ---- Prices table ----

    void prezzi_tenuti_fuori_per_indice_e_codice() {
        // An equal price, 2.0 in both the list and the file. It has no row at first and becomes a
        // change once the multiplier below alters the file's price.
        std::vector<ProdottoUguale> uguali(1);
        uguali[0].cod = QStringLiteral("0009");
        uguali[0].old = 2.0;
        uguali[0].prezzo_file = 2.0;
        prendi(analisi({},
                       {variazione("1234", 1.0, 1.1),
                        variazione("1234", 3.0, 3.3, IndiceCodice::Codforn),
                        variazione("0003", 4.0, 9.0)},
                       uguali));
        ModelloTabella* m = pagina_->prezzi->tabella->modello;
        QCOMPARE(m->rowCount(), 3);
        // A rise from 4.0 to 9.0 is marked orange.
        QCOMPARE(m->colore_riga(2), QStringLiteral("arancio"));

        // The barcode 1234 kept out; the supplier code 1234 stays in.
        evidenzia(pagina_->prezzi->tabella, {0});
        pagina_->tieni_fuori_prezzi();
        m->imposta_spunta(2, false); // unticked by hand
        QCOMPARE(m->spunte(), (std::vector<bool>{false, true, false}));

        // A new multiplier rebuilds: the hand untick goes, the kept-out row stays.
        QVERIFY(pagina_->prezzi->box_uguali->isVisible());
        pagina_->prezzi->valore->setText(QStringLiteral("2"));
        // Doubling makes the equal price 4.0 against 2.0, so it joins the three changes as a
        // fourth row.
        QCOMPARE(m->rowCount(), 4);
        // Row 2 comes back ticked because its untick was made by hand, while row 0 stays out
        // because it was set aside through the action.
        QCOMPARE(m->spunte(), (std::vector<bool>{false, true, true, true}));
        QCOMPARE(m->colore_riga(0), QStringLiteral("tenue"));
        QCOMPARE(pagina_->esclusi_prezzi(), QSet<int>{0});

        pagina_->rimetti_prezzi();
        QCOMPARE(m->spunte(), (std::vector<bool>{true, true, true, true}));
        QVERIFY(!pagina_->prezzi->strumenti.rimetti->isEnabled());
    }

    void modifica_chiede_una_riga() {
        prendi(analisi({}, {variazione("1", 1.0, 1.1), variazione("2", 1.0, 1.2)}));
        evidenzia(pagina_->prezzi->tabella, {0, 1});
        // Called without a row, the correction depends on the highlight. With two rows it tells
        // the user instead of opening a dialog, and cleanup would notice a modal left open.
        pagina_->modifica_prezzo();
        const auto info = amb_->messaggi(QStringLiteral("showinfo"));
        QCOMPARE(info.size(), size_t(1));
        QCOMPARE(info[0].titolo, QStringLiteral("Modifica prezzo"));
        QCOMPARE(info[0].messaggio,
                 QStringLiteral("Scegli una sola riga, oppure fai doppio clic."));
    }

    void scelta_marchi_per_import() {
        std::vector<VariazionePrezzo> v = {variazione("1", 1.0, 1.1), variazione("2", 1.0, 1.2)};
        v[0].marchio = QStringLiteral("Acme");
        v[1].marchio = QStringLiteral("Beta");
        AnalisiSmart a = analisi({}, v);
        a.ha_marchio = true;
        prendi(a);
        QVERIFY(pagina_->prezzi->riga_marchi->isVisible());
        QCOMPARE(pagina_->prezzi->lbl_scelta->text(), QStringLiteral("Tutti i marchi"));
        // The choice holds normalised names, so the value goes through norm_marchio as the rows'
        // own brands do. Setting it directly needs the rebuild below before the table follows.
        pagina_->logica.marchi_scelti = QSet<QString>{norm_marchio(Valore(QStringLiteral("Acme")))};
        pagina_->rifai_tabella_prezzi();
        QCOMPARE(pagina_->prezzi->tabella->modello->rowCount(), 1);

        // A new analysis drops the choice made for the previous one, so both rows are listed
        // again.
        prendi(a);
        QCOMPARE(pagina_->prezzi->lbl_scelta->text(), QStringLiteral("Tutti i marchi"));
        QCOMPARE(pagina_->prezzi->tabella->modello->rowCount(), 2);
    }

    // The Tag 1 choice under the tag's own name: told so when the file has no such column or no
    // value, else the picker; cancelled it changes nothing, applied it narrows the prices.
    void scelta_marchi_dal_selettore() {
        // Gives Tag 1 a name of its own, which the titles and messages below must show instead of
        // a fixed word.
        aggiorna_config(
            [](Config& c) { nomi_tag_attivi(c)["1"] = a_json(QStringLiteral("Linea")); });
        const QString tag = QStringLiteral("Tag 1 (Linea)");
        std::vector<VariazionePrezzo> v = {variazione("1", 1.0, 1.1), variazione("2", 1.0, 1.2),
                                           variazione("3", 1.0, 1.3)};
        v[0].marchio = QStringLiteral("Acme");
        v[1].marchio = QStringLiteral("Beta");
        // Differs from the first row in its capitals alone, so both normalise to the same value
        // and the picker treats them as one choice.
        v[2].marchio = QStringLiteral("acme");

        prendi(analisi({}, v)); // no Tag 1 column
        pagina_->scegli_marchi();
        AnalisiSmart vuota = analisi({});
        vuota.ha_marchio = true; // a column, but no row to count
        prendi(vuota);
        pagina_->scegli_marchi();
        const auto info = amb_->messaggi(QStringLiteral("showinfo"));
        QCOMPARE(info.size(), size_t(2));
        QCOMPARE(info[0].titolo, QStringLiteral("Scegli ") + tag);
        QCOMPARE(info[0].messaggio,
                 QStringLiteral("In questo file non c'è una colonna %1.").arg(tag));
        QCOMPARE(info[1].titolo, QStringLiteral("Scegli ") + tag);
        QCOMPARE(info[1].messaggio,
                 QStringLiteral("Non trovo valori di %1 in questo file.").arg(tag));
        // An unset optional means that no choice was made and every brand is in, which differs
        // from an empty set.
        QVERIFY(!pagina_->logica.marchi_scelti);

        AnalisiSmart a = analisi({}, v);
        a.ha_marchio = true;
        prendi(a);
        const QString acme = norm_marchio(Valore(QStringLiteral("Acme")));
        const QString beta = norm_marchio(Valore(QStringLiteral("Beta")));
        // Held by shared pointers because the handler captures by copy: its copies point to the
        // same values, so the case can read after the dialog what was seen inside it.
        auto titolo = std::make_shared<QString>();
        auto preselezione = std::make_shared<QSet<QString>>();
        const auto apri_selettore = [&](bool applica) {
            // Installed before the click on the button below, since the dialog keeps that click
            // busy until it closes.
            quando_modale([=](QWidget* modale) {
                auto* d = qobject_cast<DialogoMarchi*>(modale);
                QVERIFY(d != nullptr);
                *titolo = d->windowTitle();
                *preselezione = d->selezione();
                // Beta is unticked on both paths, so the cancelled run proves that the change is
                // thrown away and not merely absent.
                d->tabella->modello->imposta_spunta(1, false); // Beta
                QPushButton* p = pulsante_con_testo(d, applica ? QStringLiteral("Applica")
                                                               : QStringLiteral("Annulla"));
                QVERIFY(p != nullptr);
                QTest::mouseClick(p, Qt::LeftButton);
            });
            QTest::mouseClick(pagina_->prezzi->btn_scegli, Qt::LeftButton);
            QVERIFY(attendi_nessun_modale());
        };
        apri_selettore(false);
        QCOMPARE(*titolo, tag + QStringLiteral(" da importare"));
        // With no choice made yet, both values come ticked, and the three rows give two values.
        QCOMPARE(*preselezione, (QSet<QString>{acme, beta}));
        QVERIFY(!pagina_->logica.marchi_scelti);
        QCOMPARE(pagina_->prezzi->tabella->modello->rowCount(), 3);

        apri_selettore(true);
        QCOMPARE(pagina_->logica.marchi_scelti, std::optional<QSet<QString>>(QSet<QString>{acme}));
        QCOMPARE(pagina_->prezzi->lbl_scelta->text(), QStringLiteral("1 scelto"));
        // One value chosen, two prices left: the rows written "Acme" and "acme" both pass.
        QCOMPARE(pagina_->prezzi->tabella->modello->rowCount(), 2);
        QVERIFY(pagina_->btn_conferma->text().contains(QLatin1Char('2')));

        // Opened again: only the chosen value comes ticked.
        apri_selettore(false);
        QCOMPARE(*preselezione, QSet<QString>{acme});

        // Goes back to the unset state and not to a set with both names, as the check below shows.
        QTest::mouseClick(pagina_->prezzi->btn_tutti, Qt::LeftButton);
        QVERIFY(!pagina_->logica.marchi_scelti);
        QCOMPARE(pagina_->prezzi->lbl_scelta->text(), QStringLiteral("Tutti i marchi"));
        QCOMPARE(pagina_->prezzi->tabella->modello->rowCount(), 3);
        // The count is still that of the two early refusals: the picker itself added no message.
        QCOMPARE(amb_->messaggi(QStringLiteral("showinfo")).size(), size_t(2));
    }

private:
    // A product row for the working list with a barcode built from eight fixed digits and the four
    // given ones: "0001" gives 800123450001 before the check digit. The index 28 counts from 0.
    static RigaValori con_barcode(const QString& id, const QString& desc, double prezzo,
                                  const QString& fine) {
        RigaValori r = prodotto_prova(id, desc, prezzo);
        r[28] = con_cifra_controllo(QStringLiteral("80012345") + fine);
        return r;
    }

    // The default content is just a PDF header, enough for the cases that replace the reader. The
    // file is closed when f goes out of scope, so its content is on disk before the caller uses
    // the path.
    QString scrivi_file(const QString& nome, const QByteArray& contenuto = "%PDF-1.4\n") {
        const QString p = QDir(amb_->scaricati.path()).filePath(nome);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(contenuto);
        return p;
    }

    // A semicolon list with decimal commas. The first two barcodes are those of the working list,
    // and the third is unknown to it.
    QString scrivi_csv() {
        const QString righe =
            QStringLiteral("EAN;Descrizione;Prezzo\n%1;Olio;2,90\n%2;Pasta;1,20\n%3;Riso;3,10\n")
                .arg(con_cifra_controllo(QStringLiteral("800123450001")),
                     con_cifra_controllo(QStringLiteral("800123450002")),
                     con_cifra_controllo(QStringLiteral("800999990003")));
        return scrivi_file(QStringLiteral("fornitore.csv"), righe.toUtf8());
    }

    // The page on show with an analysis taken over, as after the analysis job.
    void prendi(AnalisiSmart a) {
        // The check lets a case hand over a second analysis while the page is already on show.
        if (amb_->finestra->chiave_corrente() != QStringLiteral("smart")) {
            QVERIFY(amb_->finestra->vai(QStringLiteral("smart")));
        }
        // The analysis comes by value, so a case can pass the same one twice and the page still
        // gets a copy of its own to keep.
        pagina_->_riepilogo(std::move(a));
    }

    // Opens the page on a file as the home page does, and waits for its jobs.
    void apri(const QString& percorso) {
        // The jobs are awaited first and the modals after them, so when this returns the flow has
        // settled either on a step or back at home. Questions are answered meanwhile from what the
        // case prepared.
        amb_->finestra->apri_importazione(percorso);
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(attendi_nessun_modale());
    }

    // Declared before the fixture, so that even without cleanup the members are destroyed in
    // reverse order and the window goes before the clock.
    std::unique_ptr<OrologioFisso> orologio_;
    std::unique_ptr<AmbientePagine> amb_;
    // Belongs to the window it was created with and is valid until amb_ is reset.
    PaginaSmart* pagina_ = nullptr;
};

// Supplies main for this test program; the moc include has to follow because TestSmart is declared
// here and not in a header.
QTEST_MAIN(TestSmart)
#include "test_smart.moc"
