/*
 * Drives the synchronisation page and the flow context behind it in a window rebuilt for each
 * case. A case writes a workbook, goes to the page, starts a flow by a drop, a click or a direct
 * call, and then checks the status line, the ready elements and the messages recorded by the
 * fixture. By the time the starting call returns the flow is over, while the data read it asked
 * for still runs as a job, so the cases wait for jobs before they go on. Cleanup fails a case that
 * leaves a modal, an unused modal answer or a flow behind.
 */
#include "flussi_prova.h"

#include "cassa/sincronizzazione.h"
#include "piattaforma/guasti.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/trascina.h"
#include "ui/contesto_qt.h"
#include "ui/pagine/sincronizza.h"

#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>

#include <cerrno>

// The flow context of the interface and the synchronisation page, driven offscreen.
class TestSincronizza : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    // Registration comes before the window is shown, and under the same key the cases later pass
    // to vai. A new fixture per case keeps history, status text and recorded messages from leaking
    // into the next one.
    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        pagina_ = new PaginaSincronizza(amb_->finestra.get());
        amb_->finestra->registra(QStringLiteral("sincronizza"), pagina_);
        amb_->mostra();
    }

    void cleanup() {
        // A count above zero means the case prepared an answer for a modal that did not open, so
        // the case fails here even if its own checks passed.
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        QVERIFY(!flusso_in_corso());
        // The window goes last, once no modal and no flow can still be using it.
        amb_.reset();
    }

    // ---- ContestoQt ----

    void stato_da_ruolo_data() {
        // The three colours pass through as roles unchanged, while waiting and faint lines both
        // take the secondary role.
        QTest::addColumn<QString>("livello");
        QTest::addColumn<QString>("ruolo");
        QTest::newRow("verde") << "verde"
                               << "verde";
        QTest::newRow("rosso") << "rosso"
                               << "rosso";
        QTest::newRow("arancio") << "arancio"
                                 << "arancio";
        QTest::newRow("attesa") << "attesa"
                                << "secondario";
        QTest::newRow("tenue") << "tenue"
                               << "secondario";
        // A level the context does not know falls back to the secondary role instead of reaching
        // the label as "blu".
        QTest::newRow("sconosciuto") << "blu"
                                     << "secondario";
    }
    void stato_da_ruolo() {
        QFETCH(QString, livello);
        QFETCH(QString, ruolo);
        // Declared before the context, which receives its address, so the label is destroyed after
        // it.
        Etichetta etichetta;
        ContestoQt ctx(amb_->finestra.get(), &etichetta);
        ctx.stato(QStringLiteral("Riga"), livello);
        QCOMPARE(etichetta.text(), QStringLiteral("Riga"));
        QCOMPARE(etichetta.property("ruolo").toString(), ruolo);
    }

    void senza_etichetta_nulla() {
        ContestoQt ctx(amb_->finestra.get());
        // With no label to write on, the call has to return without touching the null pointer.
        ctx.stato(QStringLiteral("Niente"), STATO_ROSSO);
        QVERIFY(ctx.etichetta == nullptr);
    }

    void dati_cambiati_fuori_e_dentro_un_flusso() {
        ContestoQt ctx(amb_->finestra.get());
        // Outside a flow: the window reads at once.
        ctx.dati_cambiati();
        QVERIFY(amb_->finestra->lavori->occupato());
        // The first read has to end here, otherwise the checks below could mistake it for one
        // started by the flow.
        QVERIFY(amb_->attendi_lavori());

        // Inside: nothing while the flow runs, one read when it returns.
        bool letto_durante = false;
        ctx.esegui([&](ContestoQt& c) {
            QVERIFY(flusso_in_corso());
            c.dati_cambiati();
            c.dati_cambiati();
            // Sampled into a local and checked after the flow, because a QVERIFY inside the lambda
            // returns from the lambda alone and the case would carry on.
            letto_durante = amb_->finestra->lavori->occupato();
        });
        QVERIFY(!letto_durante);
        QVERIFY(amb_->finestra->lavori->occupato());
        // The two requests made in the flow became one read: it is running, and no second one
        // waits behind it.
        QVERIFY(!amb_->finestra->lettura_in_coda());
        QVERIFY(amb_->attendi_lavori());
    }

    void input_durante_un_flusso_scartato() {
        Etichetta etichetta;
        ContestoQt ctx(amb_->finestra.get(), &etichetta);
        int clic = 0;
        QPushButton* pulsante = pagina_->btn_copia;
        // The lambda holds a reference to the local counter while its context object outlives this
        // case, so the connection has to be cut before the case ends.
        const auto conta = connect(pulsante, &QPushButton::clicked, this, [&] { ++clic; });
        bool risposta_modale = false;
        ctx.esegui([&](ContestoQt& c) {
            // A click delivered now, and one queued while the status line is drawn.
            QTest::mouseClick(pulsante, Qt::LeftButton);
            // Qt takes ownership of posted events and delivers them when the queue is next
            // processed. The press and the release below together would make one click.
            QCoreApplication::postEvent(
                pulsante, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5),
                                          pulsante->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                                          Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(
                pulsante, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5),
                                          pulsante->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                                          Qt::NoButton, Qt::NoModifier));
            c.stato(QStringLiteral("Lavoro..."), STATO_ATTESA);
            // The flow's own questions still take input.
            QMessageBox domanda(QMessageBox::Question, QStringLiteral("Domanda"),
                                QStringLiteral("Continuo?"), QMessageBox::Yes | QMessageBox::No,
                                amb_->finestra.get());
            // Prepared before exec, which blocks in its own event loop until the box is answered.
            // The ampersand is part of the button's text.
            premi_su_modale(QStringLiteral("&Yes"));
            risposta_modale = domanda.exec() == QMessageBox::Yes;
        });
        // Delivers whatever is still queued, so a click that was merely postponed until after the
        // flow would be counted and fail the check for zero.
        QCoreApplication::processEvents();
        QVERIFY(risposta_modale);
        QCOMPARE(clic, 0);
        // After the flow the window takes clicks again.
        QTest::mouseClick(pulsante, Qt::LeftButton);
        disconnect(conta);
        QCOMPARE(clic, 1);
    }

    // ---- The page ----

    void sincronizzazione_riuscita_mostra_pronto() {
        const QString file = amb_->scaricati.filePath(QStringLiteral("export.xlsx"));
        scrivi_export_prova(file, {prodotto_prova("1", "Olio", 9.9)});
        QVERIFY(amb_->finestra->vai(QStringLiteral("sincronizza")));
        // isHidden reads the widget's own flag, so the result does not depend on whether its
        // parents are on show.
        QVERIFY(pagina_->lbl_pronto->isHidden());
        QVERIFY(pagina_->btn_iniziamo->isHidden());

        rilascia_file(pagina_->zona, file);
        QVERIFY(
            pagina_->lbl_stato->text().startsWith(QStringLiteral("Sincronizzazione completata: ")));
        QVERIFY(pagina_->pronto());
        QVERIFY(!pagina_->lbl_pronto->isHidden());
        QCOMPARE(pagina_->lbl_pronto->text(), QStringLiteral("Tutto è pronto."));
        QVERIFY(!pagina_->btn_iniziamo->isHidden());
        QVERIFY(QFileInfo(percorso_listino_lavoro()).isFile());
        // The read the flow asked for runs after it and opens the page again: still ready.
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(!pagina_->btn_iniziamo->isHidden());

        // Away and back: kept.
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QVERIFY(amb_->finestra->vai(QStringLiteral("sincronizza")));
        QVERIFY(!pagina_->lbl_pronto->isHidden());
        // The page was opened twice, yet the way back holds home alone.
        QCOMPARE(amb_->finestra->cronologia(), QStringList{QStringLiteral("home")});

        // Starting work goes home and empties the history, so the back path does not lead to this
        // page again.
        QTest::mouseClick(pagina_->btn_iniziamo, Qt::LeftButton);
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("home"));
        QVERIFY(amb_->finestra->cronologia().isEmpty());
    }

    void file_non_riconosciuto_lascia_nascosto() {
        const QString file = amb_->scaricati.filePath(QStringLiteral("altro.xlsx"));
        scrivi_export_prova(file, {}, false);
        QVERIFY(amb_->finestra->vai(QStringLiteral("sincronizza")));
        // The file choice is scripted before the click, because the flow asks for it while the
        // click is being handled.
        amb_->porte.file().scelte.push_back({file});
        QTest::mouseClick(pagina_->zona->pulsante, Qt::LeftButton);
        QCOMPARE(pagina_->lbl_stato->text(), QStringLiteral("File non riconosciuto."));
        QCOMPARE(pagina_->lbl_stato->property("ruolo").toString(), QStringLiteral("rosso"));
        QVERIFY(!pagina_->pronto());
        QVERIFY(pagina_->lbl_pronto->isHidden());
        QVERIFY(pagina_->btn_iniziamo->isHidden());
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).size(), 1u);
    }

    // The drop zone refuses by file type before a flow begins: the user gets a notification, while
    // the status line, the message list and the jobs stay untouched.
    void pdf_rifiutato_senza_flusso() {
        const QString pdf = scrivi_file_test(amb_->scaricati.filePath("listino.pdf"), "%PDF-1.4");
        QVERIFY(amb_->finestra->vai(QStringLiteral("sincronizza")));
        rilascia_file(pagina_->zona, pdf);
        QVERIFY(testi_notifiche().contains(QStringLiteral(
            "Questo tipo di file non è supportato. Formati accettati: XLSX, XLSM, XLS.")));
        QVERIFY(pagina_->lbl_stato->text().isEmpty());
        QVERIFY(amb_->porte.messaggi().eventi.empty());
        QVERIFY(!amb_->finestra->lavori->occupato());
    }

    void copia_dopo_la_sincronizzazione() {
        const QString file = amb_->scaricati.filePath(QStringLiteral("export.xlsx"));
        scrivi_export_prova(file, {prodotto_prova("1", "Olio", 9.9)});
        QVERIFY(amb_->finestra->vai(QStringLiteral("sincronizza")));
        pagina_->carica(file);
        QVERIFY(pagina_->pronto());
        // Lets the read asked for by the synchronisation finish before the copy starts.
        QVERIFY(amb_->attendi_lavori());

        // The same export is offered for copying, so its one product is already in the working
        // list and nothing new is found.
        amb_->porte.file().scelte.push_back({file});
        QTest::mouseClick(pagina_->btn_copia, Qt::LeftButton);
        QCOMPARE(pagina_->lbl_stato->text(), QStringLiteral("Nessun prodotto nuovo da copiare."));
        // The ready elements stay until the next opening.
        QVERIFY(!pagina_->btn_iniziamo->isHidden());
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QVERIFY(amb_->finestra->vai(QStringLiteral("sincronizza")));
        // After a plain synchronisation, leaving and returning keeps the ready state. With a copy
        // in between, the next opening drops it.
        QVERIFY(!pagina_->pronto());
        QVERIFY(pagina_->btn_iniziamo->isHidden());
        QVERIFY(pagina_->lbl_pronto->isHidden());
    }

    void accesso_negato() {
        const QString file = amb_->scaricati.filePath(QStringLiteral("export.xlsx"));
        scrivi_export_prova(file, {prodotto_prova("1", "Olio", 9.9)});
        QVERIFY(amb_->finestra->vai(QStringLiteral("sincronizza")));
        {
            // The simulated failure lasts as long as this object, so the inner block limits it to
            // the one load. It covers reading and no other operation.
            GuastoSimulato guasto(QStringLiteral("export.xlsx"), EACCES, {OperazioneFile::Lettura});
            pagina_->carica(file);
        }
        const auto errori = amb_->messaggi(QStringLiteral("showerror"));
        QCOMPARE(errori.size(), 1u);
        QCOMPARE(errori[0].titolo, QStringLiteral("Accesso negato"));
        QCOMPARE(errori[0].messaggio, MESSAGGIO_PERMESSI());
        QCOMPARE(pagina_->lbl_stato->property("ruolo").toString(), QStringLiteral("rosso"));
        QVERIFY(!pagina_->pronto());
        QVERIFY(pagina_->btn_iniziamo->isHidden());
    }

private:
    std::unique_ptr<AmbientePagine> amb_;
    // Not owned here: the window is its parent, so the pointer is stale once amb_ is reset and
    // init sets it again.
    PaginaSincronizza* pagina_ = nullptr;
};

// Supplies main with the application object. The moc include below is needed because the Q_OBJECT
// class is declared in a source file.
QTEST_MAIN(TestSincronizza)
#include "test_sincronizza.moc"
