/*
 * Tests the two ways an available update is offered: a card placed in a corner of a window, and a
 * modal dialog that blocks until the user continues, installs or quits. The installer is a
 * function passed in, so a fake one can wait at a semaphore on a worker thread while the test
 * looks at the busy state, then give the result the test has set. Quitting is a callback too, here
 * a counter that init() sets back to zero. Each test has its own parent window, and cleanup()
 * waits until no modal or window is left over.
 */
#include "supporto/modali.h"
#include "ui/aggiornamento.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/dialoghi/finestre.h"
#include "ui/tema/gestore_tema.h"

#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace {

// Without a package the address and digest keep their default values, and the card then shows a
// single "Va bene" button instead of "Installa".
Novita novita(bool con_pacchetto, bool importante = false) {
    Novita n;
    n.versione = QStringLiteral("1.0.4");
    n.importante = importante;
    n.messaggio = QStringLiteral("C'è la versione 1.0.4.");
    if (con_pacchetto) {
        n.indirizzo = QStringLiteral("https://esempio.invalid/l.tar.gz");
        // A SHA-256 digest in hex has 64 characters.
        n.sha256 = QString(64, QLatin1Char('a'));
    }
    return n;
}

// An install that waits at a gate, then gives a chosen result; counts its runs and threads.
struct InstallazioneFinta {
    QSemaphore cancello;
    // esito and lancia are plain fields that the worker reads after the gate. A test sets them
    // before it calls release(), which puts the write ahead of the read.
    Esito esito;
    bool lancia = false;
    std::atomic<int> volte = 0;
    // Atomic, like volte, because the worker writes it and the interface thread reads it.
    std::atomic<bool> su_altro_filo = false;

    Installatore installatore() {
        // Taken when the installer is made, so installatore() has to be called on the interface
        // thread for the comparison to mean anything. The lambda also keeps this, so the fake must
        // outlive each run.
        QThread* interfaccia = QThread::currentThread();
        return [this, interfaccia](const std::optional<Novita>&) {
            ++volte;
            su_altro_filo = QThread::currentThread() != interfaccia;
            cancello.acquire();
            if (lancia) {
                throw std::runtime_error("rotto");
            }
            return esito;
        };
    }
};

} // namespace

class TestAggiornamento : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    void init() {
        madre_ = std::make_unique<QWidget>();
        madre_->resize(900, 700);
        madre_->show();
        QVERIFY(QTest::qWaitForWindowExposed(madre_.get(), ATTESA_MASSIMA_MS));
        uscite_ = 0;
    }

    void cleanup() {
        // An answer set up for a modal that did not open is still pending here and fails the test.
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        // The parent window goes first; the wait below then lets the event loop finish releasing
        // windows before the next test starts.
        madre_.reset();
        QTRY_COMPARE_WITH_TIMEOUT(finestre_in_rilascio(), 0, ATTESA_MASSIMA_MS);
    }

    void card_con_e_senza_pacchetto() {
        auto* con = new AvvisoAggiornamento(madre_.get(), novita(true));
        QCOMPARE(con->objectName(), QStringLiteral("AvvisoAggiornamento"));
        QVERIFY(con->pulsante_dopo != nullptr && con->pulsante_installa != nullptr);
        QCOMPARE(con->pulsante_dopo->text(), QStringLiteral("Più tardi"));
        QCOMPARE(con->pulsante_installa->text(), QStringLiteral("Installa"));
        QCOMPARE(con->pulsante_ok, nullptr);
        QVERIFY(con->width() >= 420);

        auto* senza = new AvvisoAggiornamento(madre_.get(), novita(false));
        QCOMPARE(senza->pulsante_installa, nullptr);
        QCOMPARE(senza->pulsante_ok->text(), QStringLiteral("Va bene"));
        QVERIFY(senza->width() >= 360);
        // QPointer turns null when the card is destroyed, which may happen only after the click
        // has returned, hence the wait.
        QPointer<AvvisoAggiornamento> via(senza);
        QTest::mouseClick(senza->pulsante_ok, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(via == nullptr, ATTESA_MASSIMA_MS);
    }

    void card_nel_suo_angolo() {
        auto* card = new AvvisoAggiornamento(madre_.get(), novita(true));
        card->riposiziona();
        QCOMPARE(card->x(), 16);
        // Bottom left corner, 16 px from both edges.
        QCOMPARE(card->y(), madre_->height() - card->height() - 16);
        // Never above 8 px from the top.
        madre_->resize(900, card->height() / 2 + 1);
        card->riposiziona();
        QCOMPARE(card->y(), 8);
    }

    void card_installa_fallita_e_riuscita() {
        InstallazioneFinta finta;
        finta.esito = Esito{.ok = false, .messaggio = MSG_SCARICA, .chiudi = false};
        auto* card = new AvvisoAggiornamento(madre_.get(), novita(true), finta.installatore(),
                                             [this] { ++uscite_; });
        // The click returns while the worker is still held at the gate, so the busy text and the
        // disabled buttons can be checked without a race.
        QTest::mouseClick(card->pulsante_installa, Qt::LeftButton);
        QCOMPARE(card->testo->text(), MSG_STO);
        QVERIFY(!card->pulsante_installa->isEnabled());
        QVERIFY(!card->pulsante_dopo->isEnabled());
        finta.cancello.release();
        QTRY_COMPARE_WITH_TIMEOUT(card->testo->text(), MSG_SCARICA, ATTESA_MASSIMA_MS);
        QVERIFY(card->pulsante_installa->isEnabled());
        // Read after the result has arrived, so the worker has already stored it.
        QVERIFY(finta.su_altro_filo);

        // An error escaping the install counts as not ok, with the install message.
        finta.lancia = true;
        QTest::mouseClick(card->pulsante_installa, Qt::LeftButton);
        finta.cancello.release();
        // The user sees the fixed install message, not the "rotto" of the exception.
        QTRY_COMPARE_WITH_TIMEOUT(card->testo->text(), MSG_INSTALLA, ATTESA_MASSIMA_MS);

        finta.lancia = false;
        finta.esito = Esito{.ok = true, .messaggio = {}, .chiudi = true};
        QTest::mouseClick(card->pulsante_installa, Qt::LeftButton);
        finta.cancello.release();
        // Success with chiudi set calls the quit callback, exactly once over the three attempts.
        QTRY_COMPARE_WITH_TIMEOUT(uscite_, 1, ATTESA_MASSIMA_MS);
    }

    void card_chiede_il_consenso_prima() {
        InstallazioneFinta finta;
        // The last argument asks for consent before the install. A refusal leaves the card as it
        // was and the installer is not called, so the closed gate holds up nothing.
        auto* card = new AvvisoAggiornamento(
            madre_.get(), novita(true), finta.installatore(), [this] { ++uscite_; },
            [] { return false; });
        QTest::mouseClick(card->pulsante_installa, Qt::LeftButton);
        QVERIFY(card->pulsante_installa->isEnabled());
        QCOMPARE(card->testo->text(), novita(true).messaggio);
        QCOMPARE(finta.volte.load(), 0);
    }

    void dialogo_esci_e_continua() {
        // The answer is arranged before the call, because chiedi_aggiornamento() does not return
        // until the dialog has closed.
        premi_su_modale(QStringLiteral("Esci"));
        QVERIFY(!chiedi_aggiornamento(novita(true, true), {}, [this] { ++uscite_; }));

        quando_modale([](QWidget* m) {
            auto* d = qobject_cast<FinestraAggiornamento*>(m);
            QVERIFY(d != nullptr);
            QCOMPARE(d->windowTitle(), QStringLiteral("Versione nuova"));
            QCOMPARE(d->titolo->text(), QStringLiteral("Versione nuova"));
            QCOMPARE(d->pulsante_installa, nullptr);
            QTest::mouseClick(d->pulsante_continua, Qt::LeftButton);
        });
        QVERIFY(chiedi_aggiornamento(novita(false, true)));
        // Covers both calls: "Esci" reports its choice through the false return value and does not
        // run the quit callback.
        QCOMPARE(uscite_, 0);
    }

    void dialogo_installa_fallisce_poi_chiude() {
        InstallazioneFinta finta;
        finta.esito = Esito{.ok = false, .messaggio = MSG_SCARICA, .chiudi = false};
        int passo = 0;
        // Capturing by reference works because the handler runs while chiedi_aggiornamento() is
        // still blocking, so the locals are alive.
        quando_modale([&](QWidget* m) {
            auto* d = qobject_cast<FinestraAggiornamento*>(m);
            QTest::mouseClick(d->pulsante_installa, Qt::LeftButton);
            QVERIFY(!d->pulsante_esci->isEnabled());
            QCOMPARE(d->testo->text(), MSG_STO);
            finta.cancello.release();
            QVERIFY(attendi_che([&] { return d->testo->text() == MSG_SCARICA; },
                                "the failed download's message"));
            QVERIFY(d->pulsante_esci->isEnabled());
            QVERIFY(d->pulsante_installa->isEnabled());
            passo = 1;
            // The retry succeeds and asks to quit: the shop does not open.
            finta.esito = Esito{.ok = true, .messaggio = {}, .chiudi = true};
            QTest::mouseClick(d->pulsante_installa, Qt::LeftButton);
            finta.cancello.release();
        });
        QVERIFY(
            !chiedi_aggiornamento(novita(true, true), finta.installatore(), [this] { ++uscite_; }));
        // A failed QVERIFY in the handler leaves only the handler. This check shows that it got as
        // far as the retry.
        QCOMPARE(passo, 1);
        QCOMPARE(uscite_, 1);
    }

private:
    std::unique_ptr<QWidget> madre_;
    int uscite_ = 0;
};

QTEST_MAIN(TestAggiornamento)
#include "test_aggiornamento.moc"
