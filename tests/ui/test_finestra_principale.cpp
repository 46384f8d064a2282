/*
 * Tests the main window: moving between pages, the header, linking the working folder, reading the
 * workbook in the background and closing. Nine fake pages write their opening, closing and
 * may-close hooks to one shared log, so the order of calls across pages can be compared as a list.
 * Fake ports supply folder choices and answers and record the messages shown. Jobs finish through
 * the event loop, so the tests wait with a timeout, and a semaphore keeps a job running where its
 * busy state matters.
 */
#include "catalogo/anagrafiche.h"
#include "catalogo/analisi_cartella.h"
#include "catalogo/archivio_anagrafiche.h"
#include "core/impostazioni.h"
#include "supporto/ambiente_test.h"
#include "supporto/listino_prova.h"
#include "supporto/modali.h"
#include "supporto/porte_finte.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/riscontro.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagina.h"
#include "ui/tema/gestore_tema.h"

#include <QDir>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace {

// A page that records its hooks in a shared log ("chiave:hook") and answers as told.
class PaginaProva : public Pagina {
public:
    // The log is borrowed, not owned: it must outlive the page, and all the pages of a test share
    // it.
    PaginaProva(FinestraPrincipale* f, QString chiave, QStringList* registro)
        : Pagina(f), chiave_(std::move(chiave)), registro_(registro) {}

    QString titolo() const override { return QStringLiteral("Titolo di ") + chiave_; }
    void su_apertura(const QVariant& argomento) override {
        registro_->append(chiave_ + QStringLiteral(":apertura"));
        ultimo_argomento = argomento;
        // Thrown after the log entry and the argument are stored, so a failed opening still leaves
        // its trace.
        if (guasta) {
            throw std::runtime_error("apertura guasta");
        }
    }
    void su_chiusura() override { registro_->append(chiave_ + QStringLiteral(":chiusura")); }
    bool puo_chiudere() override {
        registro_->append(chiave_ + QStringLiteral(":puo_chiudere"));
        // Copied at the moment of the question, because the window clears destinazione once the
        // move is over.
        destinazione_vista = finestra->destinazione;
        return lascia;
    }
    // True tells the window that the page has used up the back step itself. This hook is not
    // logged.
    bool torna_un_passo() override { return passo_interno; }

    bool lascia = true;
    bool passo_interno = false;
    bool guasta = false;
    QVariant ultimo_argomento;
    // Empty both when the page was not asked and when it was asked with no destination; the log
    // tells the two cases apart.
    std::optional<QString> destinazione_vista;

private:
    QString chiave_;
    QStringList* registro_;
};

// The order counts: the window lists its pages, and asks them before closing, in the order they
// were registered.
const QStringList CHIAVI = {
    QStringLiteral("home"),    QStringLiteral("impostazioni"), QStringLiteral("guida"),
    QStringLiteral("iva"),     QStringLiteral("clienti"),      QStringLiteral("sincronizza"),
    QStringLiteral("esporta"), QStringLiteral("smart"),        QStringLiteral("scelta")};

} // namespace

class TestFinestraPrincipale : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
        imposta_template_per_test({});
    }

    void init() {
        // Data folder, shared state and ports are in place before the window is built, and
        // cleanup() takes them down in the reverse order, window first.
        dati_ = std::make_unique<CartellaDatiTemporanea>();
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        porte_ = std::make_unique<PorteFinte>();
        cartella_ = std::make_unique<QTemporaryDir>();
        registro_.clear();
        finestra_ = std::make_unique<FinestraPrincipale>();
        for (const QString& chiave : CHIAVI) {
            auto* p = new PaginaProva(finestra_.get(), chiave, &registro_);
            // Each key is overwritten for the new window, so no pointer to a page of the previous
            // test stays in the map.
            pagine_[chiave] = p;
            // The home page's title is the application's, as the register gives it.
            if (chiave == QLatin1String("home")) {
                finestra_->registra(chiave, p, TITOLO_APP);
            } else {
                finestra_->registra(chiave, p);
            }
        }
        finestra_->show();
        QVERIFY(QTest::qWaitForWindowExposed(finestra_.get(), ATTESA_MASSIMA_MS));
    }

    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        // A job still running could report to a window that is already gone, so the window is
        // destroyed only when none is left.
        QTRY_VERIFY_WITH_TIMEOUT(!finestra_->lavori->occupato(), ATTESA_MASSIMA_MS);
        finestra_.reset();
        porte_.reset();
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
        dati_.reset();
    }

    void registra_e_pagina() {
        QCOMPARE(finestra_->chiavi(), CHIAVI);
        QCOMPARE(finestra_->pagina(QStringLiteral("iva")), pagine_[QStringLiteral("iva")]);
        // Registering pages opens none of them; the first vai() does.
        QCOMPARE(finestra_->chiave_corrente(), std::nullopt);
        QCOMPARE(finestra_->destinazione, std::nullopt);
        // Written out by hand because the text of the error is checked too; the macro below checks
        // only its type.
        try {
            finestra_->vai(QStringLiteral("nessuna"));
            QFAIL("una chiave sconosciuta deve fallire");
        } catch (const ErrorePagina& e) {
            QCOMPARE(e.testo(), QStringLiteral("Pagina sconosciuta: nessuna"));
        }
        QVERIFY_THROWS_EXCEPTION(ErrorePagina, finestra_->pagina(QStringLiteral("nessuna")));
    }

    void riaprire_la_stessa_chiave() {
        // iva needs a linked folder. Without one, vai() would start the dialogs that choose it.
        collega_cartella_vuota();
        QVERIFY(finestra_->vai(QStringLiteral("home")));
        QVERIFY(finestra_->vai(QStringLiteral("iva"), QStringLiteral("primo")));
        registro_.clear();
        QVERIFY(finestra_->vai(QStringLiteral("iva"), QStringLiteral("secondo")));
        // Opening the page already on show closes and reopens it with the new argument, and does
        // not ask puo_chiudere().
        QCOMPARE(registro_, QStringList({"iva:chiusura", "iva:apertura"}));
        QCOMPARE(pagine_[QStringLiteral("iva")]->ultimo_argomento.toString(),
                 QStringLiteral("secondo"));
        // The page is not pushed onto the history on top of itself, so one step back still leads
        // home.
        QCOMPARE(finestra_->cronologia(), QStringList({"home"}));
        QVERIFY(finestra_->dissolvenza != nullptr);
        // The fade works through a graphics effect on the page, which has to be taken off once it
        // has ended.
        QTRY_COMPARE_WITH_TIMEOUT(pagine_[QStringLiteral("iva")]->graphicsEffect(), nullptr,
                                  ATTESA_MASSIMA_MS);
    }

    void cronologia_e_indietro() {
        collega_cartella_vuota();
        QVERIFY(finestra_->vai(QStringLiteral("home")));
        QVERIFY(finestra_->vai(QStringLiteral("guida")));
        QVERIFY(finestra_->vai(QStringLiteral("iva")));
        // The history holds the pages left behind, oldest first, without the one on show.
        QCOMPARE(finestra_->cronologia(), QStringList({"home", "guida"}));
        // The current page is asked with the destination set, and only then.
        QCOMPARE(pagine_[QStringLiteral("guida")]->destinazione_vista, QStringLiteral("iva"));
        QCOMPARE(finestra_->destinazione, std::nullopt);

        QTest::mouseClick(finestra_->btn_indietro, Qt::LeftButton);
        QCOMPARE(finestra_->chiave_corrente(), QStringLiteral("guida"));
        // Going back takes guida off the history and does not put iva on it; otherwise two back
        // steps would swap the same two pages for ever.
        QCOMPARE(finestra_->cronologia(), QStringList({"home"}));

        // Home empties the history: a back step from the next page lands on home again.
        QVERIFY(finestra_->vai(QStringLiteral("iva")));
        QVERIFY(finestra_->vai(QStringLiteral("home")));
        QVERIFY(finestra_->cronologia().isEmpty());
        QVERIFY(finestra_->vai(QStringLiteral("guida")));
        finestra_->indietro();
        QCOMPARE(finestra_->chiave_corrente(), QStringLiteral("home"));

        // A page's inner step keeps it on show and the history as it is.
        QVERIFY(finestra_->vai(QStringLiteral("iva")));
        pagine_[QStringLiteral("iva")]->passo_interno = true;
        finestra_->indietro();
        // The page stays because torna_un_passo() answered true, so the window did not touch its
        // own history.
        QCOMPARE(finestra_->chiave_corrente(), QStringLiteral("iva"));
        QCOMPARE(finestra_->cronologia(), QStringList({"home"}));

        // A refused back step has still taken its entry off the history.
        pagine_[QStringLiteral("iva")]->passo_interno = false;
        pagine_[QStringLiteral("iva")]->lascia = false;
        finestra_->indietro();
        QCOMPARE(finestra_->chiave_corrente(), QStringLiteral("iva"));
        QVERIFY(finestra_->cronologia().isEmpty());
    }

    void testata_e_titoli() {
        collega_cartella_vuota();
        QVERIFY(finestra_->vai(QStringLiteral("home")));
        // On home the brand label stands where other pages have their title, and there is no way
        // back to offer.
        QVERIFY(!finestra_->lbl_titolo->isVisible());
        QVERIFY(finestra_->lbl_marca->isVisible());
        QVERIFY(!finestra_->btn_indietro->isVisible());
        QVERIFY(finestra_->btn_guida->isVisible());

        QTest::mouseClick(finestra_->btn_guida, Qt::LeftButton);
        QCOMPARE(finestra_->chiave_corrente(), QStringLiteral("guida"));
        QVERIFY(finestra_->lbl_titolo->isVisible());
        QCOMPARE(finestra_->lbl_titolo->text(), QStringLiteral("Titolo di guida"));
        QVERIFY(!finestra_->lbl_marca->isVisible());
        QVERIFY(finestra_->btn_indietro->isVisible());
        // The button that leads to the page on show is hidden: guida hides its own here,
        // impostazioni hides its own below.
        QVERIFY(!finestra_->btn_guida->isVisible());

        QTest::mouseClick(finestra_->btn_impostazioni, Qt::LeftButton);
        QCOMPARE(finestra_->chiave_corrente(), QStringLiteral("impostazioni"));
        QVERIFY(!finestra_->btn_impostazioni->isVisible());
        QVERIFY(finestra_->btn_guida->isVisible());
        // The header never keeps the focus after a move.
        QWidget* fuoco = QApplication::focusWidget();
        QVERIFY(fuoco == nullptr || !finestra_->testata->isAncestorOf(fuoco));

        // An explicit title holds for one visit only.
        QVERIFY(finestra_->vai(QStringLiteral("iva"), {}, QStringLiteral("Visita speciale")));
        QCOMPARE(finestra_->lbl_titolo->text(), QStringLiteral("Visita speciale"));
        QVERIFY(finestra_->vai(QStringLiteral("guida")));
        QVERIFY(finestra_->vai(QStringLiteral("iva")));
        QCOMPARE(finestra_->lbl_titolo->text(), QStringLiteral("Titolo di iva"));

        QVERIFY(finestra_->vai(QStringLiteral("scelta")));
        // The history is not empty at this point, so it is the page scelta itself that hides the
        // back button.
        QVERIFY(!finestra_->btn_indietro->isVisible());
    }

    void pagina_guasta_finisce_nel_box_errore() {
        pagine_[QStringLiteral("guida")]->guasta = true;
        QString visto;
        // Set up before the click, because the error box blocks inside it until the handler
        // rejects the dialog.
        quando_modale([&](QWidget* m) {
            auto* d = qobject_cast<DialogoMessaggio*>(m);
            visto = d->windowTitle() + QStringLiteral(" | ") + d->etichetta_testo->text();
            d->reject();
        });
        QTest::mouseClick(finestra_->btn_guida, Qt::LeftButton);
        // The box shows the type of the exception in front of its text, so the error can be told
        // apart from others with the same words.
        QCOMPARE(visto, QStringLiteral("Errore | std::runtime_error: apertura guasta"));
    }

    void solo_cassa_in_stand_alone() {
        collega_cartella_vuota();
        imposta(QStringLiteral("uso"), USO_STANDALONE);
        QVERIFY(finestra_->vai(QStringLiteral("home")));
        registro_.clear();
        // In stand-alone use these two pages are refused before any hook runs, so home is not
        // asked to close, and no message appears.
        QVERIFY(!finestra_->vai(QStringLiteral("clienti")));
        QVERIFY(!finestra_->vai(QStringLiteral("sincronizza")));
        QCOMPARE(finestra_->chiave_corrente(), QStringLiteral("home"));
        QVERIFY(registro_.isEmpty());
        QVERIFY(porte_->messaggi().eventi.empty());
    }

    void senza_cartella_altra_modalita_e_annulla() {
        // A folder that holds only the stand-alone workbook belongs to the other mode.
        QTemporaryDir altra;
        scrivi_listino_prova(QDir(altra.path()).filePath(QStringLiteral("Master/Master.xlsx")), {});
        // Only one choice is prepared. The window refuses it and asks again, and the second
        // request finds nothing left, which counts as cancelling.
        porte_->file().scelte = {{altra.path()}};
        QVERIFY(!finestra_->vai(QStringLiteral("iva")));
        QCOMPARE(porte_->file().titoli, QStringList({"Crea o scegli la cartella di Velmora",
                                                     "Crea o scegli la cartella di Velmora"}));
        QCOMPARE(titoli_messaggi(),
                 QStringList({"Benvenuto in Velmora", "Cartella dell'altra modalità",
                              "Cartella non scelta"}));
        // Index 2 exists because the list of three titles has just been compared.
        QCOMPARE(porte_->messaggi().eventi[2].messaggio,
                 QStringLiteral("Senza una cartella non posso salvare Cassa.xlsx.\n\nQuando sei "
                                "pronto, apri Impostazioni e collega la cartella di Velmora."));
        // The refused folder must not stay linked after the cancel.
        QVERIFY(!cartella_collegata());
        QCOMPARE(finestra_->chiave_corrente(), std::nullopt);
    }

    void senza_cartella_si_all_export_apre_sincronizza_dentro() {
        QVERIFY(finestra_->vai(QStringLiteral("home")));
        porte_->file().scelte = {{cartella_->path()}};
        // The yes answers the question about the Cassa in Cloud file, which is what opens
        // sincronizza.
        porte_->messaggi().risposte = {true};
        // esporta needs the workbook: sincronizza opened inside, then the missing-file notice.
        QVERIFY(!finestra_->vai(QStringLiteral("esporta")));
        // The page has changed although vai() returned false: the result speaks of the page asked
        // for, not of whether anything moved.
        QCOMPARE(finestra_->chiave_corrente(), QStringLiteral("sincronizza"));
        QCOMPARE(titoli_messaggi(), QStringList({"Benvenuto in Velmora", "File di Cassa in Cloud",
                                                 "Manca Cassa.xlsx"}));
        QVERIFY(cartella_collegata());
        // Linking an empty folder also creates its subfolders.
        QVERIFY(QFileInfo(QDir(cartella_->path()).filePath(QStringLiteral("Backup"))).isDir());
        // The link read nothing on this thread: the read is the window's job.
        QTRY_COMPARE_WITH_TIMEOUT(finestra_->stato_cartella.livello, LIVELLO_AVVISO,
                                  ATTESA_MASSIMA_MS);
        QVERIFY(finestra_->stato_cartella.testo.startsWith(QStringLiteral("⚠ In Master")));
    }

    void senza_cartella_la_prima_vai_prosegue_sopra_sincronizza() {
        QVERIFY(finestra_->vai(QStringLiteral("home")));
        porte_->file().scelte = {{cartella_->path()}};
        porte_->messaggi().risposte = {true};
        // Same folder and same answer as for esporta, but iva can open without the workbook, so
        // the move goes on after sincronizza.
        QVERIFY(finestra_->vai(QStringLiteral("iva")));
        QCOMPARE(finestra_->chiave_corrente(), QStringLiteral("iva"));
        // sincronizza was really opened on the way, so it counts as a page left behind.
        QCOMPARE(finestra_->cronologia(), QStringList({"home", "sincronizza"}));
        QTRY_VERIFY_WITH_TIMEOUT(!finestra_->lavori->occupato(), ATTESA_MASSIMA_MS);
    }

    void chiusura_chiede_ogni_pagina_in_ordine() {
        collega_cartella_vuota();
        QVERIFY(finestra_->vai(QStringLiteral("home")));
        registro_.clear();
        // A page never opened refuses: the close stops there.
        pagine_[QStringLiteral("clienti")]->lascia = false;
        QVERIFY(!finestra_->close());
        // Pages are asked in the order of registration, opened or not, and those after the first
        // refusal are not asked at all.
        QCOMPARE(registro_,
                 QStringList({"home:puo_chiudere", "impostazioni:puo_chiudere",
                              "guida:puo_chiudere", "iva:puo_chiudere", "clienti:puo_chiudere"}));
        QVERIFY(finestra_->isVisible());
        // The log shows that clienti was asked, so empty here means that closing sets no
        // destination.
        QCOMPARE(pagine_[QStringLiteral("clienti")]->destinazione_vista, std::nullopt);

        pagine_[QStringLiteral("clienti")]->lascia = true;
        QVERIFY(finestra_->close());
        QVERIFY(!finestra_->isVisible());
    }

    void chiusura_rifiutata_durante_un_lavoro() {
        QSemaphore cancello;
        // The job holds a reference to the local semaphore, so the test must release it and wait
        // for the end before it returns.
        QVERIFY(finestra_->lavori->avvia([&] { cancello.acquire(); }, [] {}));
        QString visto;
        quando_modale([&](QWidget* m) {
            auto* d = qobject_cast<DialogoMessaggio*>(m);
            visto = d->windowTitle();
            d->reject();
        });
        registro_.clear();
        QVERIFY(!finestra_->close());
        QCOMPARE(visto, TITOLO_OCCUPATO);
        // The busy check comes before the questions to the pages, so no page is asked about a
        // close that cannot happen.
        QVERIFY(registro_.isEmpty());
        cancello.release();
        QTRY_VERIFY_WITH_TIMEOUT(!finestra_->lavori->occupato(), ATTESA_MASSIMA_MS);
    }

    void rilettura_durante_un_lavoro_va_in_coda() {
        const QString master = QDir(cartella_->path()).filePath(QStringLiteral("Master"));
        scrivi_listino_prova(QDir(master).filePath(QStringLiteral("Cassa.xlsx")),
                             {{{2, Valore("Pasta")}}});
        imposta(QStringLiteral("cartella_master"), cartella_->path());
        QVERIFY(finestra_->vai(QStringLiteral("home")));
        // A baseline, so that only the reads made by this test are counted.
        const int prima = letture_analisi();

        QSemaphore cancello;
        QVERIFY(finestra_->lavori->avvia([&] { cancello.acquire(); }, [] {}));
        registro_.clear();
        finestra_->rilettura_immediata();
        // The second request joins the one already queued: after the release the count goes up by
        // 1, not by 2.
        finestra_->rilettura_immediata();
        QVERIFY(finestra_->lettura_in_coda());
        // Nothing read beside the job.
        QCOMPARE(letture_analisi(), prima);
        // The state still has its starting level, since a queued read must not announce a result.
        QCOMPARE(finestra_->stato_cartella.livello, LIVELLO_VUOTO);

        cancello.release();
        // The end of the blocking job starts the queued read, with no further call from the test.
        QTRY_COMPARE_WITH_TIMEOUT(finestra_->stato_cartella.testo,
                                  QStringLiteral("✔ Cassa.xlsx: 1 prodotti."), ATTESA_MASSIMA_MS);
        QTRY_VERIFY_WITH_TIMEOUT(!finestra_->lavori->occupato(), ATTESA_MASSIMA_MS);
        QCOMPARE(letture_analisi(), prima + 1);
        QVERIFY(!finestra_->lettura_in_coda());
        // The page on show was refreshed once.
        QCOMPARE(registro_, QStringList({"home:apertura"}));
    }

    void lettura_con_avviso_mostra_la_prima_riga() {
        const QString master = QDir(cartella_->path()).filePath(QStringLiteral("Master"));
        // The file exists but is no workbook, so this warning comes from a failed read and not
        // from a missing file.
        scrivi_file_test(QDir(master).filePath(QStringLiteral("Cassa.xlsx")), "non è un libro");
        imposta(QStringLiteral("cartella_master"), cartella_->path());
        finestra_->ricarica_dati_master();
        // The veil is up as soon as the call returns, while the read is still to finish.
        QVERIFY(finestra_->lavori->velo->isVisible());
        QCOMPARE(finestra_->lavori->velo->testo->text(),
                 QStringLiteral("Lettura di Cassa.xlsx in corso…"));
        QTRY_COMPARE_WITH_TIMEOUT(finestra_->stato_cartella.livello, LIVELLO_AVVISO,
                                  ATTESA_MASSIMA_MS);
        const QString testo = finestra_->stato_cartella.testo;
        QVERIFY(testo.contains(QLatin1Char('\n')));
        Toast* toast = nullptr;
        for (const QPointer<Toast>& t : Toast::attivi()) {
            // The list holds guarded pointers, and one whose toast has been destroyed is null. The
            // last live one is kept.
            if (t != nullptr) {
                toast = t;
            }
        }
        QVERIFY(toast != nullptr);
        // The toast shows only the first line; the full text, with its line breaks, stays in
        // stato_cartella.
        QCOMPARE(toast->etichetta->text(), testo.section(QLatin1Char('\n'), 0, 0));
        // The interval is in milliseconds, so the toast stays for 5 seconds.
        QCOMPARE(toast->timer->interval(), 5000);
    }

    void collega_cartella_legge_in_un_lavoro() {
        // The workbook lies in the chosen folder itself, not in Master, so linking has to bring it
        // there.
        scrivi_listino_prova(QDir(cartella_->path()).filePath(QStringLiteral("Cassa.xlsx")),
                             {{{2, Valore("Pasta")}}, {{2, Valore("Olio")}}});
        finestra_->collega_cartella(cartella_->path());
        // Linked and laid out at once; the read runs behind the veil.
        QVERIFY(cartella_collegata());
        QVERIFY(QFileInfo(QDir(cartella_->path()).filePath(QStringLiteral("Master/Cassa.xlsx")))
                    .isFile());
        QCOMPARE(finestra_->lavori->velo->testo->text(), QStringLiteral("Preparo la cartella…"));
        QTRY_COMPARE_WITH_TIMEOUT(finestra_->stato_cartella.testo,
                                  QStringLiteral("✔ Cassa.xlsx: 2 prodotti."), ATTESA_MASSIMA_MS);
        // The shared data must hold the same count as the text in the header state, since both
        // come from this read.
        QCOMPARE(dati_master()->n_prodotti, 2);
    }

    void stand_alone_crea_il_listino_vuoto() {
        imposta(QStringLiteral("uso"), USO_STANDALONE);
        // One choice is enough: an empty folder is accepted at once, so the lists below hold one
        // request and one message.
        porte_->file().scelte = {{cartella_->path()}};
        QVERIFY(finestra_->scegli_cartella_standalone());
        QCOMPARE(porte_->file().titoli, QStringList({"Crea o scegli la cartella di lavoro"}));
        QCOMPARE(titoli_messaggi(), QStringList({"Benvenuto in Velmora"}));
        QVERIFY(cartella_collegata());
        QTRY_VERIFY_WITH_TIMEOUT(!finestra_->lavori->occupato(), ATTESA_MASSIMA_MS);
    }

    void importazione_apre_smart_con_il_file() {
        collega_cartella_vuota();
        // The file need not exist, because the path is only handed on to the page as its opening
        // argument.
        finestra_->apri_importazione(QStringLiteral("/tmp/listino.pdf"));
        QCOMPARE(finestra_->chiave_corrente(), QStringLiteral("smart"));
        QCOMPARE(pagine_[QStringLiteral("smart")]->ultimo_argomento.toString(),
                 QStringLiteral("/tmp/listino.pdf"));
    }

    void cambio_uso_torna_a_home_senza_cronologia() {
        collega_cartella_vuota();
        QVERIFY(finestra_->vai(QStringLiteral("home")));
        QVERIFY(finestra_->vai(QStringLiteral("guida")));
        // Cassa in Cloud without its workbook: the export question, answered no.
        finestra_->applica_cambio_uso();
        QCOMPARE(titoli_messaggi(),
                 QStringList({"File di Cassa in Cloud", "Cassa.xlsx non c'è ancora"}));
        // Changing the use goes back to home and empties the history, which could otherwise lead
        // to pages that the new use refuses.
        QCOMPARE(finestra_->chiave_corrente(), QStringLiteral("home"));
        QVERIFY(finestra_->cronologia().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!finestra_->lavori->occupato(), ATTESA_MASSIMA_MS);
    }

    void colonna_della_pagina() {
        // A plain Pagina shows the default answers: it may be closed, and it has no inner step of
        // its own.
        Pagina pagina(finestra_.get());
        QCOMPARE(pagina.objectName(), QStringLiteral("Pagina"));
        QVERIFY(pagina.puo_chiudere());
        QVERIFY(!pagina.torna_un_passo());
        QVBoxLayout* colonna = contenitore_scorrevole(&pagina, 500);
        QCOMPARE(colonna->spacing(), 16);
        QCOMPARE(colonna->contentsMargins(), QMargins());
        // The width limit sits on the widget that holds the column, so the page can grow while the
        // content stays narrow.
        QCOMPARE(colonna->parentWidget()->maximumWidth(), 500);
        auto* area = pagina.findChild<QScrollArea*>();
        QVERIFY(area != nullptr);
        QCOMPARE(area->objectName(), QStringLiteral("Pagina"));
        QVERIFY(area->widgetResizable());
        QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // The outer margins belong to the widget inside the scroll area. The column has none, so
        // all 500 px are left to the content.
        QCOMPARE(area->widget()->layout()->contentsMargins(), QMargins(24, 24, 24, 32));

        QWidget altra;
        // Without a width the limit is 860, and any QWidget will do as the parent.
        QCOMPARE(contenitore_scorrevole(&altra)->parentWidget()->maximumWidth(), 860);
    }

    void logo_e_icona() {
        // The icon may be unavailable where the tests run, so the label only has to agree with
        // icona_app(), and the sizes are checked only when there is an icon.
        QVERIFY(finestra_->logo->pixmap().isNull() == icona_app().isNull());
        const QIcon icona = icona_app();
        if (!icona.isNull()) {
            QVERIFY(icona.availableSizes().contains(QSize(1024, 1024)));
        }
        QCOMPARE(finestra_->logo->size(), QSize(32, 32));
    }

private:
    // Writes the setting and nothing else: unlike collega_cartella(), it creates no subfolders and
    // starts no read, so the tests begin with no job running.
    void collega_cartella_vuota() { imposta(QStringLiteral("cartella_master"), cartella_->path()); }
    static void imposta(const QString& chiave, const QString& valore) {
        aggiorna_config([&](Config& c) { c[chiave.toStdString()] = a_json(valore); });
    }
    // Titles in the order in which the messages were shown, so a test can compare a whole chain of
    // dialogs at once.
    QStringList titoli_messaggi() const {
        QStringList titoli;
        for (const EventoRegistro& e : porte_->messaggi().eventi) {
            titoli.append(e.titolo);
        }
        return titoli;
    }

    // Declared in the order in which init() fills them. Members are destroyed backwards, so here
    // too the window goes before the folders and ports.
    std::unique_ptr<CartellaDatiTemporanea> dati_;
    std::unique_ptr<PorteFinte> porte_;
    std::unique_ptr<QTemporaryDir> cartella_;
    std::unique_ptr<FinestraPrincipale> finestra_;
    // Plain pointers, not owned here: they are valid only as long as the window of the current
    // test.
    std::map<QString, PaginaProva*> pagine_;
    QStringList registro_;
};

QTEST_MAIN(TestFinestraPrincipale)
#include "test_finestra_principale.moc"
