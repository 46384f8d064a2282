/*
 * Calls the ports through which program logic reaches the interface (message boxes, file chooser,
 * timers, screen size), from the interface thread and from worker threads. A worker's call is
 * carried out on the interface thread while the worker waits for the answer. A test must therefore
 * keep the event loop turning with attendi_che and join the worker afterwards; joining first would
 * leave the two threads waiting for each other. Each test connects its own ports, and cleanup sets
 * them back.
 */
#include "supporto/modali.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/dialoghi/finestre.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/dialoghi/porte_qt.h"
#include "ui/tema/gestore_tema.h"

#include <QFileDialog>
#include <QScreen>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

class TestPorteQt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }
    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        // The window handed to collega_porte was a local of the test and no longer exists here, so
        // the ports must be set back before anything uses them again.
        ripristina_fallback();
        QVERIFY(attendi_nessun_modale());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void messaggi_dalle_porte() {
        QWidget finestra;
        finestra.show();
        // From here on the boxes opened through messagebox() have finestra as their parent,
        // without the caller naming any window.
        collega_porte(&finestra);

        QStringList visti;
        quando_modale([&](QWidget* m) {
            auto* d = qobject_cast<DialogoMessaggio*>(m);
            visti << d->windowTitle() << d->etichetta_testo->text() << d->icona->nome()
                  << (d->parentWidget() == &finestra ? "madre" : "orfano");
            d->pulsanti[0]->click();
        });
        // The caller gets the word ok back once the box is closed, so the call blocks like the
        // direct functions do.
        QCOMPARE(messagebox().showwarning(QStringLiteral("Attenzione"), QStringLiteral("Riga 3.")),
                 QStringLiteral("ok"));
        QCOMPARE(visti, (QStringList{"Attenzione", "Riga 3.", "avviso", "madre"}));

        premi_su_modale(QStringLiteral("Sì"));
        QVERIFY(messagebox().askyesno(QStringLiteral("Domanda"), QStringLiteral("Procedo?")));
        premi_su_modale(QStringLiteral("OK"));
        QVERIFY(messagebox().askokcancel(QStringLiteral("Domanda"), QStringLiteral("Procedo?")));
        // Escape and No must stay apart on their way through the port: the first comes back as
        // nullopt, the second as false.
        tasto_su_modale(Qt::Key_Escape);
        QCOMPARE(messagebox().askyesnocancel(QStringLiteral("Domanda"), QStringLiteral("Salvo?")),
                 std::nullopt);
        premi_su_modale(QStringLiteral("No"));
        QCOMPARE(messagebox().askyesnocancel(QStringLiteral("Domanda"), QStringLiteral("Salvo?")),
                 std::optional<bool>(false));
    }

    // A job's call waits on its thread while the box runs on the interface thread. The box
    // runs its own loop inside whatever loop the interface thread was in, so it is answered
    // from a timer, as a user would.
    void errore_da_un_altro_filo_attende_ok() {
        QWidget finestra;
        finestra.show();
        collega_porte(&finestra);
        // Is 1 just before the worker's call and 2 once the call has returned, so its value tells
        // where the worker stands. It is atomic because both threads use it.
        std::atomic<int> fase = 0;
        QString risposta;
        QStringList visti;
        quando_modale([&](QWidget* m) {
            auto* d = qobject_cast<DialogoMessaggio*>(m);
            visti << d->etichetta_testo->text();
            visti << (d->thread() == QThread::currentThread() ? "interfaccia" : "altro filo");
            visti << (d->parentWidget() == &finestra ? "madre" : "orfano");
            // Leaves the worker time to go on if nothing held it back; the 1 read afterwards shows
            // that it is still waiting for the box.
            QTest::qWait(50);
            visti << QString::number(fase.load());
            d->pulsanti[0]->click();
        });
        std::thread lavoro([&] {
            fase = 1;
            risposta =
                messagebox().showerror(QStringLiteral("Errore"), QStringLiteral("Accesso negato"));
            fase = 2;
        });
        // Keeps the interface thread's events running, without which the box asked for by the
        // worker could never open.
        QVERIFY(attendi_che([&] { return fase.load() == 2; },
                            "the worker thread to pass the error box"));
        lavoro.join();
        QCOMPARE(risposta, QStringLiteral("ok"));
        QCOMPARE(visti, (QStringList{"Accesso negato", "interfaccia", "madre", "1"}));
    }

    void domande_e_scelte_da_un_altro_filo() {
        collega_porte(nullptr);
        std::optional<bool> tre;
        // Filled beforehand, so that the empty list expected after a cancelled choice cannot be
        // confused with a variable nobody wrote to.
        QStringList file = {QStringLiteral("non toccato")};
        std::atomic<bool> fatto = false;
        QStringList visti;
        quando_modale([&](QWidget* m) {
            // The file chooser comes after the question's answer.
            pulsante_con_testo(m, QStringLiteral("Sì"))->click();
            // Armed after the question has been answered, so that it meets the file chooser and
            // not the question's own box.
            quando_modale([&](QWidget* m2) {
                auto* scelta = qobject_cast<QFileDialog*>(m2);
                visti << scelta->windowTitle() << scelta->nameFilters();
                static_cast<QDialog*>(scelta)->reject();
            });
        });
        std::thread lavoro([&] {
            tre = messagebox().askyesnocancel(QStringLiteral("Domanda"), QStringLiteral("Salvo?"));
            file = filedialog().askopenfilenames({}, {{"PDF", "*.pdf"}}, {});
            // Set last, so once it is seen true both answers have been stored.
            fatto = true;
        });
        QVERIFY(attendi_che([&] { return fatto.load(); }, "the worker thread's file choice"));
        lavoro.join();
        QCOMPARE(tre, std::optional<bool>(true));
        QCOMPARE(file, QStringList());
        // The pair PDF and *.pdf becomes one filter line, and a line for all files is added after
        // it. No title was passed, so the chooser shows its default one.
        QCOMPARE(visti, (QStringList{"Scegli i file", "PDF (*.pdf)", "Tutti i file (*)"}));
    }

    void timer_e_chiavi() {
        auto tempo = std::make_shared<TempoQt>();
        collega(nullptr, nullptr, tempo);

        // No function: no key and no timer.
        QCOMPARE(app().after(10, {}), std::nullopt);
        QCOMPARE(tempo->timer_in_attesa(), 0);

        QStringList chiamate;
        // Keys count up from 1 in the order of the requests. A negative delay is accepted and
        // falls due at once, like 0. Nothing fires yet, because control has not gone back to the
        // event loop, so all four are still waiting.
        const auto uno = app().after(0, [&] { chiamate << "uno"; });
        const auto due = app().after(-50, [&] { chiamate << "due"; });
        const auto tre = app().after_idle([&] { chiamate << "tre"; });
        const auto quattro = app().after(60000, [&] { chiamate << "quattro"; });
        QCOMPARE(uno, std::optional<int>(1));
        QCOMPARE(due, std::optional<int>(2));
        QCOMPARE(tre, std::optional<int>(3));
        QCOMPARE(quattro, std::optional<int>(4));
        QCOMPARE(tempo->timer_in_attesa(), 4);
        // Key 3 belongs to the idle call, which is cancelled before the loop has had a chance to
        // run it.
        app().after_cancel(3);
        QVERIFY(attendi_che([&] { return chiamate.size() == 2; }, "the two due timer calls"));
        // The cancelled call's timer is gone: only the one a minute away is waiting.
        QCOMPARE(tempo->timer_in_attesa(), 1);
        // One more round of events, in which a call that had not really been cancelled would still
        // show up in the list.
        QCoreApplication::processEvents();
        QCOMPARE(chiamate, (QStringList{"uno", "due"}));

        // A key that fired already, or was never given, does nothing.
        app().after_cancel(1);
        app().after_cancel(99);
        QCOMPARE(tempo->timer_in_attesa(), 1);
        app().after_cancel(4);
        QCOMPARE(tempo->timer_in_attesa(), 0);
        // Keys are not used again: after 1 to 4 the next is 5, although no timer is waiting any
        // more. An old key can therefore never cancel a newer call.
        QCOMPARE(app().after(0, [] {}), std::optional<int>(5));
    }

    void timer_chiesto_da_un_altro_filo() {
        auto tempo = std::make_shared<TempoQt>();
        collega(nullptr, nullptr, tempo);
        QThread* interfaccia = QThread::currentThread();
        std::atomic<QThread*> dove = nullptr;
        // Written by the worker and read after the join, so it needs no lock.
        std::optional<int> chiave;
        std::thread lavoro(
            [&] { chiave = app().after(0, [&] { dove = QThread::currentThread(); }); });
        // The worker waits for the key while the interface thread creates the timer.
        QVERIFY(attendi_che([&] { return dove.load() != nullptr; },
                            "the timer call made for a worker thread"));
        lavoro.join();
        QCOMPARE(chiave, std::optional<int>(1));
        // The function runs on the interface thread even though a worker asked for it, so it may
        // touch widgets.
        QCOMPARE(dove.load(), interfaccia);
    }

    void funzione_del_timer_che_fallisce() {
        collega(nullptr, nullptr, std::make_shared<TempoQt>());
        QString visto;
        quando_modale([&](QWidget* m) {
            auto* d = qobject_cast<DialogoMessaggio*>(m);
            visto = d->windowTitle() + " | " + d->etichetta_testo->text();
            d->pulsanti[0]->click();
        });
        // The exception must not escape into the event loop: it ends in the same kind of error box
        // that guardia shows, with the type's name before the text.
        app().after(0, [] { throw std::runtime_error("timer rotto"); });
        QVERIFY(attendi_che([&] { return !visto.isEmpty(); }, "the box of the failing timer call"));
        QCOMPARE(visto, QStringLiteral("Errore | std::runtime_error: timer rotto"));
    }

    void aggiornamento_e_schermo() {
        collega(nullptr, nullptr, std::make_shared<TempoQt>());
        bool eseguito = false;
        // A zero timer fires when events are processed, so finding the flag set right after
        // update_idletasks proves that the call ran them.
        QTimer::singleShot(0, [&] { eseguito = true; });
        app().update_idletasks();
        QVERIFY(eseguito);
        const QSize schermo = QGuiApplication::primaryScreen()->size();
        QCOMPARE(app().winfo_screenwidth(), schermo.width());
        QCOMPARE(app().winfo_screenheight(), schermo.height());
        // Zero means that no answer has come yet, which works because a real screen is never 0
        // wide.
        std::atomic<int> da_lavoro = 0;
        std::thread lavoro([&] { da_lavoro = app().winfo_screenwidth(); });
        QVERIFY(attendi_che([&] { return da_lavoro.load() != 0; },
                            "the screen width asked by a worker thread"));
        lavoro.join();
        QCOMPARE(da_lavoro.load(), schermo.width());
    }
};

QTEST_MAIN(TestPorteQt)
#include "test_porte_qt.moc"
