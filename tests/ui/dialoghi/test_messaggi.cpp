/*
 * Builds the message boxes, asks the questions and runs the error guard, then checks what the user
 * sees and what the caller gets back. A call that shows a box blocks until the box closes, so a
 * test first arms a reaction with quando_modale, premi_su_modale or tasto_su_modale and then makes
 * the call; the reaction runs inside it and notes what it saw in the test's own variables. A
 * finished box is destroyed through a deferred deletion, so the shared cleanup checks that no
 * armed reaction, open box or box awaiting release passes into the next test.
 */
#include "piattaforma/errori.h"
#include "supporto/modali.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/dialoghi/finestre.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/tema/gestore_tema.h"

#include <QApplication>
#include <QEventLoop>
#include <QLayout>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>
#include <stdexcept>

// QTest keeps the cells of a data table as metatypes, so the column types of risposte_data and
// testo_degli_errori_data must be declared before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// Processes deferred deletions, which a test's own loop does not run by itself.
void elimina_rilasciati() {
    // The null receiver takes in the pending deletions of all objects of this thread, not those of
    // a single box.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Has no base class, so a handler for std::exception cannot catch it; it covers the throw that
// carries no text to show.
struct ErroreSconosciuto {};

} // namespace

class TestMessaggi : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this once before the first test, so all tests share the same modal setup and
    // theme values.
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }
    // QTest runs this after each test, and after each row of a data-driven one. A reaction still
    // armed means that an expected box never appeared, so the count of those cancelled must be
    // zero. A failed check returns at once and skips the steps after it.
    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        elimina_rilasciati();
        // Comes after the deletions have run, because a finished box stays in this count until it
        // is destroyed.
        QCOMPARE(finestre_in_rilascio(), 0);
    }

    // The _data suffix ties this table to aspetto_per_tipo, which QTest then runs once for each
    // row.
    void aspetto_per_tipo_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("icona");
        QTest::addColumn<QString>("colore");
        QTest::newRow("info") << "info"
                              << "info"
                              << "marca";
        QTest::newRow("avviso") << "avviso"
                                << "avviso"
                                << "arancio";
        QTest::newRow("errore") << "errore"
                                << "errore"
                                << "rosso";
        // Type and icon have different names here: a question shows the icon guida, in the same
        // colour as info.
        QTest::newRow("domanda") << "domanda"
                                 << "guida"
                                 << "marca";
        // A type the box does not know falls back to the look of info instead of leaving the icon
        // empty.
        QTest::newRow("altro") << "boh"
                               << "info"
                               << "marca";
    }
    void aspetto_per_tipo() {
        QFETCH(QString, tipo);
        QFETCH(QString, icona);
        QFETCH(QString, colore);
        // Built on the stack and never run, so the checks cover what the constructor alone sets
        // up.
        DialogoMessaggio d(nullptr, QStringLiteral("Titolo"), QStringLiteral("Testo"), tipo);
        QCOMPARE(d.icona->nome(), icona);
        QCOMPARE(d.icona->colore(), colore);
    }

    void struttura_del_box() {
        // The tag and the bare ampersand would look different if the label took the text for rich
        // text: the tags would vanish and listino would turn bold.
        const QString testo = QStringLiteral("Il file <b>listino</b> & co. non si apre.");
        DialogoMessaggio d(nullptr, QStringLiteral("Importa"), testo, QStringLiteral("domanda"),
                           {QStringLiteral("Annulla"), QStringLiteral("No"), QStringLiteral("Sì")});
        QCOMPARE(d.windowTitle(), QStringLiteral("Importa"));
        QCOMPARE(d.etichetta_titolo->text(), QStringLiteral("Importa"));
        QCOMPARE(d.etichetta_titolo->property("ruolo").toString(), QStringLiteral("titolo_card"));
        // The logic's text is shown as it is, never read as markup.
        QCOMPARE(d.etichetta_testo->text(), testo);
        // text() gives back the same string in either mode, so this check, not the one above,
        // proves that the markup is left alone.
        QCOMPARE(d.etichetta_testo->textFormat(), Qt::PlainText);
        QVERIFY(d.etichetta_testo->wordWrap());
        QVERIFY(d.etichetta_testo->textInteractionFlags() & Qt::TextSelectableByMouse);
        // An invalid variant means that the property was never set, so the body text has no role
        // of its own.
        QVERIFY(!d.etichetta_testo->property("ruolo").isValid());
        QCOMPARE(d.layout()->contentsMargins(), QMargins(24, 22, 24, 18));
        QCOMPARE(d.layout()->spacing(), 16);

        QCOMPARE(d.pulsanti.size(), 3);
        QStringList testi, ruoli;
        for (Pulsante* p : d.pulsanti) {
            testi << p->text();
            ruoli << p->ruolo();
        }
        // The extra parentheses keep the commas of the brace list from being read as separate
        // macro arguments.
        QCOMPARE(testi, (QStringList{"Annulla", "No", "Sì"}));
        // The last label given is the main answer: of Annulla, No and Sì, the third becomes
        // primario and the default button, while the two before it stay secondario.
        QCOMPARE(ruoli, (QStringList{"secondario", "secondario", "primario"}));
        QVERIFY(d.pulsanti[2]->isDefault());
        // Left to right after a stretch.
        d.show();
        // Button positions and the window's width are settled once the window has been laid out
        // and shown, so the geometry checks wait for that.
        QVERIFY(QTest::qWaitForWindowExposed(&d, ATTESA_MASSIMA_MS));
        QVERIFY(d.pulsanti[0]->x() < d.pulsanti[1]->x());
        QVERIFY(d.pulsanti[1]->x() < d.pulsanti[2]->x());
        // Without the stretch in front, the first button would start near the left margin, well
        // before a third of the width.
        QVERIFY(d.pulsanti[0]->x() > d.width() / 3);
        QVERIFY(d.width() >= 420 && d.width() <= 560);
        QCOMPARE(d.focusWidget(), d.pulsanti[2]);
    }

    void testo_lungo_resta_nella_larghezza() {
        QString lungo;
        // Parola0 to Parola59, each with a space, come to 530 characters (10 times 8 plus 50 times
        // 9). On one line they would not fit in 560 px, so the box has to wrap the text rather
        // than grow wider.
        for (int i = 0; i < 60; ++i) {
            lungo += QStringLiteral("Parola%1 ").arg(i);
        }
        DialogoMessaggio d(nullptr, QStringLiteral("Titolo"), lungo);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d, ATTESA_MASSIMA_MS));
        QVERIFY(d.width() <= 560);
        QVERIFY(d.etichetta_testo->geometry().bottom() < d.pulsanti[0]->geometry().top());
        // A wrapped label needs the height that belongs to its actual width; with less, the last
        // lines would be cut off.
        QVERIFY(d.etichetta_testo->height() >=
                d.etichetta_testo->heightForWidth(d.etichetta_testo->width()));
    }

    void pericolo_resta_predefinito() {
        // Stays empty until the reaction runs, so a box that never appeared cannot pass for one
        // with the right role.
        std::optional<QString> ruolo;
        bool predefinito = false;
        quando_modale([&](QWidget* m) {
            auto* d = qobject_cast<DialogoMessaggio*>(m);
            ruolo = d->pulsanti.last()->ruolo();
            predefinito = d->pulsanti.last()->isDefault();
            // The key goes to whatever holds the focus, as a real key press would, and not
            // straight to the button. That way the answer also proves that Return confirms a
            // dangerous question.
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
        });
        const bool si = chiedi(nullptr, QStringLiteral("Elimina"), QStringLiteral("Eliminare?"),
                               QStringLiteral("Elimina"), QStringLiteral("Tieni"), true);
        QVERIFY(si);
        QCOMPARE(ruolo, QStringLiteral("pericolo"));
        QVERIFY(predefinito);
    }

    // Each question answered by a click, Escape or Return.
    void risposte_data() {
        QTest::addColumn<QString>("domanda");
        QTest::addColumn<QString>("gesto"); // a button's text, "esc" or "invio"
        QTest::addColumn<std::optional<bool>>("attesa");
        // Dismissal without an answer. Just the three-way question tells it apart from No: Escape
        // gives false from chiedi and from chiedi_ok_annulla, but nullopt from
        // chiedi_si_no_annulla.
        const std::optional<bool> niente;
        QTest::newRow("chiedi Sì") << "chiedi"
                                   << "Sì" << std::optional<bool>(true);
        QTest::newRow("chiedi No") << "chiedi"
                                   << "No" << std::optional<bool>(false);
        QTest::newRow("chiedi Esc") << "chiedi"
                                    << "esc" << std::optional<bool>(false);
        QTest::newRow("chiedi Invio") << "chiedi"
                                      << "invio" << std::optional<bool>(true);
        QTest::newRow("ok OK") << "ok_annulla"
                               << "OK" << std::optional<bool>(true);
        QTest::newRow("ok Annulla") << "ok_annulla"
                                    << "Annulla" << std::optional<bool>(false);
        QTest::newRow("ok Esc") << "ok_annulla"
                                << "esc" << std::optional<bool>(false);
        QTest::newRow("tre Sì") << "si_no_annulla"
                                << "Sì" << std::optional<bool>(true);
        QTest::newRow("tre No") << "si_no_annulla"
                                << "No" << std::optional<bool>(false);
        QTest::newRow("tre Annulla") << "si_no_annulla"
                                     << "Annulla" << niente;
        QTest::newRow("tre Esc") << "si_no_annulla"
                                 << "esc" << niente;
        QTest::newRow("tre Invio") << "si_no_annulla"
                                   << "invio" << std::optional<bool>(true);
    }
    void risposte() {
        QFETCH(QString, domanda);
        QFETCH(QString, gesto);
        QFETCH(std::optional<bool>, attesa);
        // The gesture is armed before the question is asked, because the question call does not
        // return until something closes its box.
        if (gesto == QLatin1String("esc")) {
            tasto_su_modale(Qt::Key_Escape);
        } else if (gesto == QLatin1String("invio")) {
            tasto_su_modale(Qt::Key_Return);
        } else {
            // Any gesture other than the two key names is taken as the text of the button to
            // press.
            premi_su_modale(gesto);
        }
        const QString t = QStringLiteral("Domanda");
        const QString d = QStringLiteral("Procedere?");
        // One optional takes the answer of all three questions, so that a refusal (false) and a
        // dismissal (nullopt) stay distinct in the final comparison.
        std::optional<bool> risposta;
        if (domanda == QLatin1String("chiedi")) {
            risposta = chiedi(nullptr, t, d);
        } else if (domanda == QLatin1String("ok_annulla")) {
            risposta = chiedi_ok_annulla(nullptr, t, d);
        } else {
            risposta = chiedi_si_no_annulla(nullptr, t, d);
        }
        QCOMPARE(risposta, attesa);
    }

    void messaggi_con_un_ok() {
        using Messaggio = std::function<void(QWidget*, const QString&, const QString&)>;
        // Pairs each function with the icon its box must show; title, text and the single OK
        // button are the same for all three.
        const std::vector<std::pair<Messaggio, QString>> casi{
            {info, "info"}, {avviso, "avviso"}, {errore, "errore"}};
        for (const auto& [mostra, icona] : casi) {
            QStringList visti;
            // Capturing the loop's local list by reference is sound because mostra returns after
            // its box has closed, within the same pass of the loop.
            quando_modale([&](QWidget* m) {
                auto* d = qobject_cast<DialogoMessaggio*>(m);
                visti << d->windowTitle() << d->etichetta_testo->text() << d->icona->nome();
                for (Pulsante* p : d->pulsanti) {
                    // Text and role are joined, as in OK/primario, and added for each button, so a
                    // second button would lengthen the list and fail the comparison.
                    visti << p->text() + "/" + p->ruolo();
                }
                d->pulsanti[0]->click();
            });
            mostra(nullptr, QStringLiteral("Fatto"), QStringLiteral("Salvato."));
            QCOMPARE(visti, (QStringList{"Fatto", "Salvato.", icona, "OK/primario"}));
        }
    }

    // Checks which window a box is placed on. Two windows are open at once, so that the widget
    // passed in and the active window can point to different answers.
    void regola_della_madre() {
        QWidget principale;
        principale.setObjectName(QStringLiteral("principale"));
        auto* dentro = new QWidget(&principale);
        principale.show();
        QVERIFY(QTest::qWaitForWindowExposed(&principale, ATTESA_MASSIMA_MS));
        QWidget altra;
        altra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&altra, ATTESA_MASSIMA_MS));

        // A widget given: its top-level window.
        QCOMPARE(finestra_madre(dentro), &principale);
        QCOMPARE(finestra_madre(&altra), &altra);
        // None given: the active window.
        QApplication::setActiveWindow(&altra);
        QCOMPARE(finestra_madre(), &altra);

        // The box of a question asked from inside a window sits on that window.
        QWidget* madre = nullptr;
        quando_modale([&](QWidget* m) {
            // Read while the box is still open, since the box is on its way to deletion once info
            // returns.
            madre = m->parentWidget();
            QTest::keyClick(m, Qt::Key_Escape);
        });
        info(dentro, QStringLiteral("Titolo"), QStringLiteral("Testo"));
        // At this point altra is the active window, so the result shows that the widget passed in
        // wins over it.
        QCOMPARE(madre, &principale);
    }

    void madre_senza_finestra_attiva() {
        QApplication::setActiveWindow(nullptr);
        // A top-level widget left from elsewhere would be one more candidate, and the answer sola
        // expected below would no longer be certain.
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
        auto* sola = new QWidget;
        sola->setObjectName(QStringLiteral("sola"));
        // A box awaiting release is never chosen, not even while it still reads as the active
        // window: it is about to go, and a box placed on it would go with it.
        auto* in_uscita = new QDialog;
        QApplication::setActiveWindow(in_uscita);
        auto* dentro = new QWidget(in_uscita);
        // Before its release the dialog counts like any other active window; the same call gives
        // another answer right after rilascia_finestra.
        QCOMPARE(finestra_madre(), in_uscita);
        // From here on the dialog is destroyed by the deferred deletion, so the test deletes just
        // sola by hand.
        rilascia_finestra(in_uscita);
        QCOMPARE(finestra_madre(), sola);
        // Passing a widget does not help if its own window is being released: the search moves on
        // to sola, which was never shown or made active.
        QCOMPARE(finestra_madre(dentro), sola);
        delete sola;
        elimina_rilasciati();
        // With both windows gone there is nothing left to choose, and the answer is null.
        QCOMPARE(finestra_madre(), nullptr);
    }

    void rilascio_dopo_la_corsa() {
        QWidget principale;
        principale.show();
        // A QPointer becomes null when its object dies, so the test can ask after the call whether
        // the box still exists without reading freed memory.
        QPointer<DialogoMessaggio> visto;
        quando_modale([&](QWidget* m) {
            visto = qobject_cast<DialogoMessaggio*>(m);
            visto->pulsanti[0]->click();
        });
        info(&principale, QStringLiteral("Titolo"), QStringLiteral("Testo"));
        // Not destroyed in the middle of the call: it waits for the event loop.
        QVERIFY(visto != nullptr);
        QCOMPARE(finestre_in_rilascio(), 1);
        QVERIFY(visto->isHidden());
        elimina_rilasciati();
        QVERIFY(visto == nullptr);
        QCOMPARE(finestre_in_rilascio(), 0);
    }

    void box_che_sparisce_con_la_madre() {
        auto* principale = new QWidget;
        principale->show();
        // Deleting the parent also destroys the box, its child, while the question is still
        // waiting in its own loop. The call must survive that and answer as for a dismissal. The
        // reaction is what frees principale, so the test must not delete it again.
        quando_modale([principale](QWidget*) { delete principale; });
        const std::optional<bool> risposta =
            chiedi_si_no_annulla(principale, QStringLiteral("Titolo"), QStringLiteral("Testo"));
        QCOMPARE(risposta, std::nullopt);
    }

    void testo_degli_errori_data() {
        QTest::addColumn<std::exception_ptr>("errore");
        QTest::addColumn<QString>("attesa");
        QTest::newRow("velmora") << std::make_exception_ptr(ErroreVelmora("Dati mancanti."))
                                 << "ErroreVelmora: Dati mancanti.";
        QTest::newRow("file") << std::make_exception_ptr(ErroreFile("Impossibile aprire a.xlsx"))
                              << "ErroreFile: Impossibile aprire a.xlsx";
        QTest::newRow("std") << std::make_exception_ptr(std::runtime_error("così no"))
                             << "std::runtime_error: così no";
        // out_of_range derives from logic_error, so this row proves that the text names the type
        // thrown and not one of its bases.
        QTest::newRow("fuori campo")
            << std::make_exception_ptr(std::out_of_range("indice")) << "std::out_of_range: indice";
        QTest::newRow("altro") << std::make_exception_ptr(ErroreSconosciuto{})
                               << "Eccezione sconosciuta";
        // A null pointer holds no exception and must give an empty text; rethrowing it would be
        // undefined behaviour, so it has to be told apart first.
        QTest::newRow("nessuno") << std::exception_ptr() << "";
    }
    void testo_degli_errori() {
        QFETCH(std::exception_ptr, errore);
        QFETCH(QString, attesa);
        QCOMPARE(testo_errore(errore), attesa);
    }

    void guardia_mostra_errore() {
        QWidget principale;
        principale.show();
        QStringList visti;
        quando_modale([&](QWidget* m) {
            auto* d = qobject_cast<DialogoMessaggio*>(m);
            visti << d->windowTitle() << d->etichetta_testo->text() << d->icona->nome();
            d->pulsanti[0]->click();
        });
        // The lambda's exception must not leave guardia: it comes back as false, after the box has
        // been closed. The number 13 is not part of the text shown.
        const bool riuscita = guardia(&principale, [] { throw ErroreIO(13, "Permesso negato"); });
        QVERIFY(!riuscita);
        QCOMPARE(visti, (QStringList{"Errore", "ErroreIO: Permesso negato", "errore"}));
        // No reaction is armed here, so a body that succeeds must open no box; nothing would be
        // there to close it.
        QVERIFY(guardia(&principale, [] {}));

        // The guarded slot: arguments pass through, a failure ends in the box.
        int somma = 0;
        auto slot = protetto(&principale, [&](int a, int b) {
            somma = a + b;
            if (somma > 10) {
                throw std::logic_error("troppo");
            }
        });
        slot(2, 3);
        QCOMPARE(somma, 5);
        // Armed for the second call alone: 2 + 3 = 5 stays under the limit of 10 and shows
        // nothing, while 7 + 8 = 15 throws. The sum is stored before the throw, so 15 remains
        // although the call failed.
        premi_su_modale(QStringLiteral("OK"));
        slot(7, 8);
        QCOMPARE(somma, 15);
        QVERIFY(attendi_nessun_modale());
    }
};

QTEST_MAIN(TestMessaggi)
#include "test_messaggi.moc"
