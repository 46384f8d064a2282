/*
 * Drives a job manager that runs work on a separate thread, covers the window with a veil and a
 * wait cursor meanwhile, and hands the result or the error back on the interface thread. A test
 * gets a fresh window that owns its manager; cleanup lets the last job and its thread object end
 * before the window goes. Gates hold a job still while its busy state is inspected, and answers to
 * modal boxes are queued before whatever opens them. The later tests cover the lifetime of thread
 * objects: chained jobs, a replaced thread and a window closed mid-job.
 */
#include "piattaforma/errori.h"
#include "supporto/modali.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/riscontro.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/dialoghi/porte_qt.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/tema/gestore_tema.h"

#include <QProgressBar>
#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

// A gate a job waits at until the test opens it.
struct Cancello {
    // Starts with no permits, so attendi() blocks until apri() is called. An apri() that comes
    // first is not lost: its permit waits for the next attendi().
    QSemaphore aperto;
    void apri() { aperto.release(); }
    void attendi() { aperto.acquire(); }
};

// overrideCursor() is null when no override is set, so that is tested before the shape is read.
bool puntatore_occupato() {
    return QApplication::overrideCursor() != nullptr &&
           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// Null when no modal widget is active or when the active one is of another type.
DialogoMessaggio* box_aperto() {
    return qobject_cast<DialogoMessaggio*>(QApplication::activeModalWidget());
}

// What a box showed: "title | text".
QString descrivi(QWidget* m) {
    // A widget of another type gives "?", which makes the text comparison fail instead of
    // dereferencing null.
    auto* d = qobject_cast<DialogoMessaggio*>(m);
    return d == nullptr ? QStringLiteral("?")
                        : d->windowTitle() + QStringLiteral(" | ") + d->etichetta_testo->text();
}

} // namespace

class TestGestoreLavori : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    void init() {
        finestra_ = std::make_unique<QWidget>();
        finestra_->resize(800, 600);
        finestra_->show();
        QVERIFY(QTest::qWaitForWindowExposed(finestra_.get(), ATTESA_MASSIMA_MS));
        // The window is the parent and deletes the manager with itself; the QPointer then turns
        // null, which cleanup relies on.
        lavori_ = new GestoreLavori(finestra_.get());
    }

    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        // lavori_ is null here after the test that destroys the window, and that counts as idle.
        QVERIFY(attendi_che([this] { return lavori_ == nullptr || !lavori_->occupato(); },
                            "the job manager to be idle"));
        // Taken while the manager still exists. The QPointer turns null when the thread object is
        // deleted, which can come later than the manager being idle.
        QPointer<Filo> ultimo = lavori_ != nullptr ? lavori_->filo_attuale() : nullptr;
        QVERIFY(attendi_che([&] { return ultimo == nullptr; }, "the last job thread object to go"));
        finestra_.reset();
        ripristina_fallback();
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void risultato_sul_filo_dell_interfaccia() {
        QCOMPARE(lavori_->velo->parentWidget(), finestra_.get());
        Cancello cancello;
        // Atomic because the job thread writes it and the test reads it. The result variables are
        // plain, as the callback runs on the interface thread.
        std::atomic<QThread*> filo_lavoro = nullptr;
        QThread* filo_risultato = nullptr;
        std::optional<QStringList> risultato;
        const bool partito = lavori_->avvia(
            [&] {
                filo_lavoro = QThread::currentThread();
                cancello.attendi();
                return QStringList{"a.xlsx", "b.csv"};
            },
            [&](QStringList r) {
                // The manager is idle again when the callback runs.
                QVERIFY(!lavori_->occupato());
                QVERIFY(lavori_->velo->isHidden());
                QCOMPARE(QApplication::overrideCursor(), nullptr);
                filo_risultato = QThread::currentThread();
                risultato = r;
            },
            {}, QStringLiteral("Lettura del listino…"));
        QVERIFY(partito);
        // The job is held at the gate, so these busy-state checks cannot race with its end.
        QVERIFY(lavori_->occupato());
        QVERIFY(lavori_->velo->isVisible());
        QCOMPARE(lavori_->velo->testo->text(), QStringLiteral("Lettura del listino…"));
        QVERIFY(puntatore_occupato());
        cancello.apri();
        QVERIFY(attendi_che([&] { return risultato.has_value(); }, "the job's result"));
        QCOMPARE(*risultato, (QStringList{"a.xlsx", "b.csv"}));
        QCOMPARE(filo_risultato, QThread::currentThread());
        QVERIFY(filo_lavoro.load() != QThread::currentThread());
    }

    void testo_predefinito_e_lavoro_senza_risultato() {
        bool fatto = false;
        std::atomic<bool> eseguito = false;
        // A job that returns nothing is paired with a callback that takes no argument.
        QVERIFY(lavori_->avvia([&] { eseguito = true; }, [&] { fatto = true; }));
        QCOMPARE(lavori_->velo->testo->text(), QStringLiteral("Operazione in corso…"));
        QVERIFY(attendi_che([&] { return fatto; }, "the job's end"));
        QVERIFY(eseguito.load());
    }

    void avanzamento_sul_velo() {
        // Two gates: `riportato` tells the test that the first report was made, `cancello` keeps
        // the job from ending before the veil has been checked.
        Cancello riportato, cancello;
        bool fatto = false;
        QVERIFY(lavori_->avvia(
            [&](const Avanzamento& avanzamento) {
                // The bar takes whole numbers: 42.7 shows as 42, not 43.
                avanzamento(42.7, QStringLiteral("Pagina 3 di 7"));
                riportato.apri();
                cancello.attendi();
                avanzamento(80);
                return 1;
            },
            [&](int) { fatto = true; }, {}, TESTO_ATTESA, true));
        // Blocks the interface thread without running its event loop, which works because the job
        // needs nothing from that thread to get this far.
        riportato.attendi();
        // The gate proves that the report was sent, not shown: it reaches the veil through the
        // event loop, which this wait runs.
        QVERIFY(attendi_che([this] { return lavori_->velo->barra->isVisible(); },
                            "the progress bar on the veil"));
        QCOMPARE(lavori_->velo->barra->value(), 42);
        QCOMPARE(lavori_->velo->testo->text(), QStringLiteral("Pagina 3 di 7"));
        cancello.apri();
        QVERIFY(attendi_che([&] { return fatto; }, "the job's end"));
        // A report without text keeps the last one.
        QCOMPARE(lavori_->velo->barra->value(), 80);
        QCOMPARE(lavori_->velo->testo->text(), QStringLiteral("Pagina 3 di 7"));
    }

    void reporter_muto_senza_avanzamento() {
        bool fatto = false;
        // The progress flag is left at its default here, so the job's reporter can be called but
        // changes nothing: the veil keeps its standard text.
        QVERIFY(lavori_->avvia(
            [](const Avanzamento& avanzamento) {
                avanzamento(50, QStringLiteral("mai visto"));
                return 0;
            },
            [&](int) { fatto = true; }));
        QVERIFY(attendi_che([&] { return fatto; }, "the job's end"));
        QCOMPARE(lavori_->velo->testo->text(), QStringLiteral("Operazione in corso…"));
    }

    void seconda_richiesta_rifiutata_data() {
        QTest::addColumn<bool>("con_velo");
        // The veil is optional, but the wait cursor and the refusal of a second job are expected
        // in both rows.
        QTest::newRow("con il velo") << true;
        QTest::newRow("senza velo") << false;
    }
    void seconda_richiesta_rifiutata() {
        QFETCH(bool, con_velo);
        Cancello cancello;
        std::optional<int> primo;
        bool secondo_eseguito = false;
        QVERIFY(lavori_->avvia(
            [&] {
                cancello.attendi();
                return 7;
            },
            [&](int r) { primo = r; }, {}, TESTO_ATTESA, false, con_velo));
        QCOMPARE(lavori_->velo->isVisible(), con_velo);
        QVERIFY(puntatore_occupato());
        // Remembered to show after the refusal that the same thread is still the current one.
        Filo* filo = lavori_->filo_attuale();

        QString visto;
        // Queued first because the refused avvia() opens the box itself and returns once it is
        // answered; `visto` is therefore already filled when the result is checked.
        quando_modale([&](QWidget* m) {
            visto = descrivi(m);
            box_aperto()->pulsanti[0]->click();
        });
        const bool accettato = lavori_->avvia([&] { secondo_eseguito = true; }, [] {});
        QVERIFY(!accettato);
        QCOMPARE(visto,
                 QStringLiteral("Attendi | C'è già un'operazione in corso. Aspetta che finisca."));
        // The running job is untouched.
        QVERIFY(lavori_->occupato());
        QCOMPARE(lavori_->filo_attuale(), filo);
        QVERIFY(puntatore_occupato());
        cancello.apri();
        QVERIFY(attendi_che([&] { return primo.has_value(); }, "the first job's result"));
        QCOMPARE(*primo, 7);
        // Refused means never queued: nothing of it is left to run once events are handled.
        QCoreApplication::processEvents();
        QVERIFY(!secondo_eseguito);
    }

    void errore_senza_gestore_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("attesa");
        // The expected text puts the exception's type before its message, for the program's own
        // errors as for standard ones.
        QTest::newRow("velmora") << 0 << "Errore | ErroreFile: Impossibile aprire listino.pdf";
        QTest::newRow("std") << 1 << "Errore | std::runtime_error: lettura interrotta";
    }
    void errore_senza_gestore() {
        QFETCH(int, tipo);
        QFETCH(QString, attesa);
        // Each flag starts at the value that would fail the test, so a box handler that did not
        // run cannot pass unnoticed.
        bool velo_nascosto = false, puntatore_libero = false, occupato = true;
        QString visto;
        // The state is sampled while the box is up: veil, cursor and manager must be released
        // before the user is asked to read the error, not after "OK".
        quando_modale([&](QWidget* m) {
            velo_nascosto = lavori_->velo->isHidden();
            puntatore_libero = QApplication::overrideCursor() == nullptr;
            occupato = lavori_->occupato();
            visto = descrivi(m);
            QCOMPARE(m->parentWidget(), finestra_.get());
            box_aperto()->pulsanti[0]->click();
        });
        bool fine = false;
        // The job needs an explicit return type, since its body just throws and would otherwise be
        // deduced as void, not matching the callback's int.
        QVERIFY(lavori_->avvia(
            [tipo]() -> int {
                if (tipo == 0) {
                    throw ErroreFile(QStringLiteral("Impossibile aprire listino.pdf"));
                }
                throw std::runtime_error("lettura interrotta");
            },
            [&](int) { fine = true; }));
        QVERIFY(attendi_che([&] { return !visto.isEmpty(); }, "the error box"));
        QCOMPARE(visto, attesa);
        QVERIFY(velo_nascosto);
        QVERIFY(puntatore_libero);
        QVERIFY(!occupato);
        // A job that throws does not reach its success callback.
        QVERIFY(!fine);
    }

    void errore_al_gestore_del_chiamante() {
        QString ricevuto;
        bool occupato = true;
        // With an error handler passed, the exception goes to the caller instead of a box, as the
        // check for no active modal widget confirms.
        QVERIFY(lavori_->avvia([]() -> int { throw ErroreVelmora(QStringLiteral("Foglio vuoto")); },
                               [](int) {},
                               [&](std::exception_ptr e) {
                                   occupato = lavori_->occupato();
                                   try {
                                       // Rethrowing is how the type is recovered from an
                                       // exception_ptr; it happens on the interface thread, away
                                       // from the job that threw.
                                       std::rethrow_exception(e);
                                   } catch (const ErroreVelmora& ev) {
                                       ricevuto = ev.testo();
                                   }
                               }));
        QVERIFY(attendi_che([&] { return !ricevuto.isEmpty(); }, "the caller's error handler"));
        QCOMPARE(ricevuto, QStringLiteral("Foglio vuoto"));
        QVERIFY(!occupato);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void su_fine_che_fallisce_lascia_il_gestore_usabile() {
        QString visto;
        quando_modale([&](QWidget* m) {
            visto = descrivi(m);
            box_aperto()->pulsanti[0]->click();
        });
        // Here the job succeeds and its callback throws. The error must end in a box like a job's
        // own and leave the manager ready for more work.
        QVERIFY(
            lavori_->avvia([] { return 1; }, [](int) { throw std::logic_error("pagina rotta"); }));
        QVERIFY(attendi_che([&] { return !visto.isEmpty(); }, "the error box"));
        QCOMPARE(visto, QStringLiteral("Errore | std::logic_error: pagina rotta"));
        // `visto` is set while the box is still open, so its closing is awaited separately before
        // the next job starts.
        QVERIFY(attendi_nessun_modale());
        bool fatto = false;
        QVERIFY(lavori_->avvia([] { return 2; }, [&](int r) { fatto = r == 2; }));
        QVERIFY(attendi_che([&] { return fatto; }, "the second job's end"));
    }

    void catena_e_fili_rilasciati() {
        // Three jobs in a row, each started from the previous one's callback.
        QList<QPointer<Filo>> fili;
        // Written by the job threads (their end) and the interface thread (destruction).
        std::mutex mutex;
        QStringList ordine;
        auto annota = [&](const QString& evento) {
            std::lock_guard blocco(mutex);
            ordine << evento;
        };
        std::vector<bool> accettati;
        int conclusi = 0;
        // A std::function because the callback calls it again by name. Starting a job from inside
        // a callback is accepted, as the manager is already idle by then.
        std::function<void()> prossimo = [&] {
            const bool ok = lavori_->avvia(
                [] {
                    // Keeps the thread alive while the connections below are made; one that
                    // finished earlier would leave no "fine" entry.
                    QThread::msleep(5);
                    return 0;
                },
                [&](int) {
                    ++conclusi;
                    // Ends 1 and 2 start another job and end 3 does not, which makes three jobs in
                    // total.
                    if (conclusi < 3) {
                        prossimo();
                    }
                });
            accettati.push_back(ok);
            Filo* filo = lavori_->filo_attuale();
            // The size before the append is this job's index: 0, 1, then 2.
            const int n = static_cast<int>(fili.size());
            // A direct connection runs in the thread that emits, so the entry is written at the
            // moment of the end. A queued one would record the order of delivery instead.
            connect(
                filo, &QThread::finished, this,
                [&annota, n] { annota(QStringLiteral("fine %1").arg(n)); }, Qt::DirectConnection);
            connect(
                filo, &QObject::destroyed, this,
                [&annota, n] { annota(QStringLiteral("via %1").arg(n)); }, Qt::DirectConnection);
            fili << filo;
        };
        prossimo();
        QVERIFY(attendi_che([&] { return conclusi == 3; }, "the third chained job's end"));
        QCOMPARE(accettati, (std::vector<bool>{true, true, true}));
        QCOMPARE(fili.size(), 3);
        // Also keeps `annota` and `ordine` alive until the last "via" entry, since the direct
        // connections hold references to them.
        QVERIFY(attendi_che(
            [&] { return fili[0] == nullptr && fili[1] == nullptr && fili[2] == nullptr; },
            "the three job thread objects to go"));
        QVERIFY(lavori_->fili_conclusi().isEmpty());
        // Each thread object went only after its thread finished.
        for (int n = 0; n < 3; ++n) {
            const qsizetype fine = ordine.indexOf(QStringLiteral("fine %1").arg(n));
            const qsizetype via = ordine.indexOf(QStringLiteral("via %1").arg(n));
            // indexOf gives -1 for a missing entry, so `fine >= 0` also catches an end that was
            // not recorded.
            QVERIFY(fine >= 0 && via > fine);
        }
    }

    void fili_precedenti_tenuti_finche_vivi() {
        Cancello cancello;
        bool primo = false;
        QVERIFY(lavori_->avvia([] { return 0; }, [&](int) { primo = true; }));
        QVERIFY(attendi_che([&] { return primo; }, "the first job's end"));
        // May already be null if the wait above handled the deletion, hence the condition before
        // the list of finished threads is compared.
        QPointer<Filo> vecchio = lavori_->filo_attuale();
        // Started before the event loop ran the earlier one's deferred deletion.
        bool secondo = false;
        QVERIFY(lavori_->avvia(
            [&] {
                // Holding the second job shows that the old thread object goes while the manager
                // is busy, without waiting for the new job to end.
                cancello.attendi();
                return 0;
            },
            [&](int) { secondo = true; }));
        if (vecchio != nullptr) {
            QCOMPARE(lavori_->fili_conclusi(), QList<Filo*>{vecchio.data()});
        }
        QVERIFY(attendi_che([&] { return vecchio == nullptr; }, "the old job thread object to go"));
        QVERIFY(lavori_->fili_conclusi().isEmpty());
        cancello.apri();
        QVERIFY(attendi_che([&] { return secondo; }, "the second job's end"));
    }

    // A job that reports an error through the port waits for the box's "OK", then goes on.
    // The box runs its own loop inside the test's wait, so a timer answers it.
    void lavoro_che_mostra_un_errore() {
        collega_porte(finestra_.get());
        // Atomic because the job thread moves it on while the box handler reads it. `visti` is
        // touched on the interface thread alone.
        std::atomic<int> fase = 0;
        bool fatto = false;
        QStringList visti;
        quando_modale([&](QWidget* m) {
            visti << descrivi(m);
            visti << (m->parentWidget() == finestra_.get() ? "madre" : "orfano");
            // Runs the event loop for 50 ms with the box open, time enough for a job that was not
            // really blocked to reach phase 2. The "1" recorded next shows that it is still
            // waiting.
            QTest::qWait(50);
            visti << QString::number(fase.load()) << (lavori_->occupato() ? "occupato" : "libero");
            box_aperto()->pulsanti[0]->click();
        });
        QVERIFY(lavori_->avvia(
            [&] {
                fase = 1;
                // Called on the job thread, yet the box appears on the interface thread; the call
                // returns after "OK".
                messagebox().showerror(QStringLiteral("Accesso negato"),
                                       QStringLiteral("Chiudi Cassa.xlsx e riprova."));
                fase = 2;
                return 0;
            },
            [&](int) { fatto = true; }));
        QVERIFY(attendi_che([&] { return fatto; }, "the job's end after the error box"));
        QCOMPARE(fase.load(), 2);
        QCOMPARE(visti, (QStringList{"Accesso negato | Chiudi Cassa.xlsx e riprova.", "madre", "1",
                                     "occupato"}));
    }

    // The window going away while a job runs destroys no running thread object: the job ends
    // on its own and its thread object goes after it.
    void finestra_chiusa_durante_un_lavoro() {
        Cancello cancello;
        bool richiamato = false;
        QVERIFY(lavori_->avvia(
            [&] {
                cancello.attendi();
                return 0;
            },
            [&](int) { richiamato = true; }));
        QPointer<Filo> filo = lavori_->filo_attuale();
        QPointer<GestoreLavori> gestore = lavori_;
        // Deletes the manager too, as a child of the window, while the job is still held at the
        // gate. The wait cursor has to be given back in the process.
        finestra_.reset();
        QVERIFY(gestore == nullptr);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(filo != nullptr);
        QVERIFY(filo->isRunning());
        cancello.apri();
        // The job refers to the gate and the callback to `richiamato`, both locals, so the test
        // must not return before the thread object has gone.
        QVERIFY(attendi_che([&] { return filo == nullptr; }, "the job thread object to go"));
        // The manager that would have delivered the result is gone, so the callback is dropped.
        QVERIFY(!richiamato);
        lavori_ = nullptr;
    }

private:
    // Owns the window and, through the parent link, the manager; the QPointer below just follows
    // it and turns null on deletion.
    std::unique_ptr<QWidget> finestra_;
    QPointer<GestoreLavori> lavori_;
};

QTEST_MAIN(TestGestoreLavori)
#include "test_gestore_lavori.moc"
