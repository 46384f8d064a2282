/*
 * Checks the feedback widgets: Toast notices that stack, fade and delete themselves, the Spinner
 * that turns only while visible, and VeloAttesa, which covers a window and blocks its mouse and
 * keyboard input during a job. Notices are tracked in the list behind Toast::attivi(), shared by
 * all windows, so cleanup empties it after each case. Many checks depend on when the event loop
 * runs: what is read right after mostra() is the state before any timer or animation has moved.
 */
#include "colori.h"
#include "sonda_finta.h"
#include "supporto/attese.h"
#include "ui/componenti/base.h"
#include "ui/componenti/riscontro.h"
#include "ui/tema/gestore_tema.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// A QPointer turns null when its notice is destroyed, so entries left behind by dead notices are
// not counted.
int notizie_vive() {
    int n = 0;
    for (const QPointer<Toast>& t : Toast::attivi()) {
        n += t != nullptr ? 1 : 0;
    }
    return n;
}

// Waits for every notice still showing to go away, so that tests do not stack on each other.
bool attendi_fine_notizie() {
    for (const QPointer<Toast>& t : Toast::attivi()) {
        if (t != nullptr) {
            // Cuts the remaining time to zero, but the timeout comes only from the event loop
            // inside attendi_che, so the list does not change under this loop. Each notice still
            // goes through its normal fade-out.
            t->timer->start(0);
        }
    }
    // Waits for the list itself to be empty, not just for the pointers to be null.
    return attendi_che([] { return Toast::attivi().isEmpty(); }, "every notice to fade out");
}

} // namespace

class TestRiscontro : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        tema().imposta_sonda(&sonda_);
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }
    void cleanupTestCase() { tema().imposta_sonda(nullptr); }
    // Qt Test calls this after each test function, and after each row of a data-driven one.
    void cleanup() { QVERIFY(attendi_fine_notizie()); }

    void tre_notizie_impilate() {
        QWidget finestra;
        // A widget inside the window: a notice asked for from here still has to become a child of
        // the window itself, and stack with those requested on the window directly.
        auto* dentro = new QWidget(&finestra);
        finestra.resize(600, 400);
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra, ATTESA_MASSIMA_MS));
        QWidget altra;
        altra.resize(500, 300);
        altra.show();

        Toast* primo = Toast::mostra(dentro, QStringLiteral("Prodotti salvati."), "ok");
        Toast* secondo = Toast::mostra(&finestra, QStringLiteral("File rifiutato."), "errore");
        // Made between the second and third notice of the first window, so the third lands on
        // `secondo` only if stacking looks at the window and not just at the latest entry.
        Toast* d_altra = Toast::mostra(&altra, QStringLiteral("Altra finestra."));
        Toast* terzo = Toast::mostra(&finestra, QStringLiteral("Controlla il listino."), "avviso");
        QCOMPARE(primo->parentWidget(), &finestra);
        QCOMPARE(primo->objectName(), QStringLiteral("Toast"));
        QCOMPARE(notizie_vive(), 4);

        // The first notice sits 28 pixels above the bottom edge and the next ones go upwards with
        // gaps of 8. With notices 36 high in this 400 high window, the tops would be at 336, 292
        // and 248.
        QCOMPARE(primo->y(), 400 - primo->height() - 28);
        QCOMPARE(secondo->y() + secondo->height() + 8, primo->y());
        QCOMPARE(terzo->y() + terzo->height() + 8, secondo->y());
        QCOMPARE(primo->x(), (600 - primo->width()) / 2);
        QCOMPARE(terzo->x(), (600 - terzo->width()) / 2);
        // Another window's notice neither stacks nor is stacked upon.
        QCOMPARE(d_altra->y(), 300 - d_altra->height() - 28);
        // Above its siblings.
        QCOMPARE(finestra.children().last(), terzo);

        // Placed once: a resize of the window leaves them where they are.
        const QPoint prima = primo->pos();
        // The notices do not follow the window, so the positions checked above hold only for the
        // size at the time of mostra().
        finestra.resize(800, 600);
        QCOMPARE(primo->pos(), prima);
    }

    void notizia_piu_larga_della_finestra() {
        QWidget finestra;
        finestra.resize(300, 200);
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra, ATTESA_MASSIMA_MS));
        Toast* t = Toast::mostra(
            &finestra, QStringLiteral("Il file scelto non è un listino che Velmora sa leggere: "
                                      "scegli un file Excel, CSV o PDF del fornitore e riprova."));
        // Centring would give a negative x here: at a width of 500 it is (300 - 500) / 2 = -100.
        // The left edge is held at 8 instead, so the text begins inside the window and runs out on
        // the right.
        QVERIFY(t->width() > 300);
        QCOMPARE(t->x(), 8);
        // The label wraps at 520 pixels whatever the window's width, which is why the notice can
        // be wider than the window.
        QVERIFY(t->etichetta->width() <= 520);
        QVERIFY(t->etichetta->wordWrap());
        QCOMPARE(t->layout()->contentsMargins(), QMargins(14, 10, 16, 10));

        // A text that fits in one line stays on one line.
        Toast* breve =
            Toast::mostra(&finestra, QStringLiteral("Listino esportato in Esportazioni."));
        // A QLabel with word wrap tends to ask for a narrow shape of several lines. Being as wide
        // as the whole text and less than two lines high shows that a short text was not broken
        // up.
        const QFontMetrics metriche = breve->etichetta->fontMetrics();
        QVERIFY(breve->etichetta->width() >= metriche.horizontalAdvance(breve->etichetta->text()));
        QVERIFY(breve->etichetta->height() < 2 * metriche.lineSpacing());
    }

    void icona_del_tipo_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("icona");
        QTest::newRow("ok") << "ok"
                            << "ok";
        QTest::newRow("errore") << "errore"
                                << "errore";
        QTest::newRow("avviso") << "avviso"
                                << "avviso";
        QTest::newRow("info") << "info"
                              << "info";
        // A type that is not known falls back to the "info" icon.
        QTest::newRow("sconosciuto") << "successo"
                                     << "info";
    }
    void icona_del_tipo() {
        QFETCH(QString, tipo);
        QFETCH(QString, icona);
        QWidget finestra;
        finestra.resize(400, 300);
        // Built directly and not through mostra(). It is on the stack with a parent, so it must be
        // declared after the window: destroyed first, it leaves the window nothing to delete.
        Toast t(&finestra, QStringLiteral("Fatto."), tipo);
        QCOMPARE(t.icona->nome(), icona);
        // colore() gives the name of a theme colour, while the next check reads the pixels that
        // the name leads to under "chiaro".
        QCOMPARE(t.icona->colore(), QStringLiteral("sfondo"));
        QCOMPARE(colore_opaco(t.icona->pixmap()), QColor(CHIARO.sfondo));
    }

    void tempi_della_notizia() {
        QWidget finestra;
        finestra.resize(400, 300);
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra, ATTESA_MASSIMA_MS));
        Toast* lungo = Toast::mostra(&finestra, QStringLiteral("Listino riletto."), "info", 5000);
        // No event loop has run since mostra(), so the fade-in still stands at its start.
        QCOMPARE(lungo->opacita->opacity(), 0.0);
        QPropertyAnimation* entrata = lungo->dissolvenza;
        QVERIFY(entrata != nullptr);
        QCOMPARE(entrata->duration(), 200);
        QCOMPARE(entrata->easingCurve().type(), QEasingCurve::OutCubic);
        // Jumps to the end of the fade-in instead of waiting for it; the opacity effect has to
        // follow at once.
        entrata->setCurrentTime(200);
        QCOMPARE(lungo->opacita->opacity(), 1.0);
        QVERIFY(lungo->timer->isSingleShot());
        QVERIFY(lungo->timer->isActive());
        QCOMPARE(lungo->timer->interval(), 5000);

        // A short one: it fades out from wherever the fade-in had reached, then goes away. The
        // fade-in is held half way, so that where it stands does not depend on how late the
        // short timer is handled.
        QPointer<Toast> breve = Toast::mostra(&finestra, QStringLiteral("Copiato."), "ok", 20);
        QPropertyAnimation* entrata_breve = breve->dissolvenza;
        // A paused animation stays where it is put. At 100 of 200 ms the OutCubic curve gives 1 -
        // 0.5³ = 0.875, and that is the opacity the fade-out has to start from.
        entrata_breve->pause();
        entrata_breve->setCurrentTime(100);
        const double a_meta = breve->opacita->opacity();
        QVERIFY(a_meta > 0.0 && a_meta < 1.0);
        // The timer is already running, but its timeout can be delivered only in an event loop;
        // none has run since mostra(), so the spy cannot miss it.
        QSignalSpy scaduto(breve->timer, &QTimer::timeout);
        QVERIFY(scaduto.wait(ATTESA_MASSIMA_MS));
        // Read again because the notice now holds its fade-out here, in place of the fade-in
        // fetched above.
        QPropertyAnimation* uscita = breve->dissolvenza;
        QVERIFY(uscita != nullptr && uscita != entrata);
        QCOMPARE(uscita->duration(), 320);
        QCOMPARE(uscita->easingCurve().type(), QEasingCurve::Linear);
        QCOMPARE(uscita->endValue().toDouble(), 0.0);
        // Starting from 1.0 would make a notice that is still fading in flash before it
        // disappears.
        QCOMPARE(uscita->startValue().toDouble(), a_meta);
        QVERIFY(Toast::attivi().contains(breve)); // a fading notice still counts
        QSignalSpy finita(uscita, &QPropertyAnimation::finished);
        QVERIFY(finita.wait(ATTESA_MASSIMA_MS));
        QVERIFY(!Toast::attivi().contains(breve));
        QVERIFY(breve->isHidden());
        // A deleteLater() is carried out only when control returns to a suitable event loop, which
        // does not happen inside a test function, so the deletion is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(breve.isNull());
        // The long notice has most of its 5000 ms left: the end of one must not take others off
        // the list.
        QVERIFY(Toast::attivi().contains(lungo));
    }

    void finestra_chiusa_mentre_mostra() {
        // On the heap so that the window can be destroyed in the middle of the case, taking its
        // child notice with it while the timer is still running.
        auto finestra = std::make_unique<QWidget>();
        finestra->resize(400, 300);
        finestra->show();
        QPointer<Toast> t = Toast::mostra(finestra.get(), QStringLiteral("Salvato."));
        QCOMPARE(notizie_vive(), 1);
        finestra.reset();
        QVERIFY(t.isNull());
        QCOMPARE(notizie_vive(), 0);
        // The list must hold no null entries either: a notice destroyed along with its window has
        // to be taken off as well.
        for (const QPointer<Toast>& p : Toast::attivi()) {
            QVERIFY(p != nullptr);
        }

        // A later notice reads no freed widget and stacks on nothing.
        QWidget nuova;
        nuova.resize(400, 300);
        nuova.show();
        Toast* dopo = Toast::mostra(&nuova, QStringLiteral("Di nuovo."));
        // The lowest place is free again, so the dead notice no longer counts in the stacking.
        QCOMPARE(dopo->y(), 300 - dopo->height() - 28);
        // With no parent the result may be null, or a notice if the application has an active
        // window. Whether one is active depends on the platform, so both outcomes pass.
        QVERIFY(Toast::mostra(nullptr, QStringLiteral("x")) == nullptr ||
                QApplication::activeWindow() != nullptr);
    }

    void spinner() {
        Spinner s;
        QCOMPARE(s.size(), QSize(34, 34));
        QVERIFY(!s.gira());
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s, ATTESA_MASSIMA_MS));
        QVERIFY(s.gira());
        const double partenza = s.angolo();
        QTRY_VERIFY_WITH_TIMEOUT(s.angolo() != partenza, ATTESA_MASSIMA_MS);
        // The angle moves in steps of 6 from 0, so the remainder is 0 however many steps have
        // passed by the time it is read.
        QCOMPARE(std::fmod(s.angolo(), 6.0), 0.0);
        s.hide();
        QVERIFY(!s.gira());

        // At angle 0 the arc runs clockwise from three o'clock: the lower right is brand, the
        // top is the ring.
        Spinner fermo;
        const QImage img = fermo.grab().toImage();
        // The centre is at (17, 17) and y grows downwards. Pixel (26, 26) is 9 right and 9 down,
        // about 12.7 from the centre, on the arc; (17, 4) is 13 straight above it, on the ring.
        QCOMPARE(QColor(img.pixel(26, 26)), QColor(CHIARO.marca));
        QCOMPARE(QColor(img.pixel(17, 4)), QColor(CHIARO.bordo));
    }

    void velo_costruito_nascosto() {
        QWidget finestra;
        finestra.resize(600, 400);
        auto* velo = new VeloAttesa(&finestra);
        // Showing a window also shows its children unless they were hidden explicitly, so the veil
        // has to hide itself when it is built.
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra, ATTESA_MASSIMA_MS));
        QVERIFY(velo->isHidden());
        QCOMPARE(velo->objectName(), QStringLiteral("VeloAttesa"));
        QCOMPARE(velo->pannello->objectName(), QStringLiteral("PannelloAttesa"));
        QCOMPARE(velo->pannello->minimumWidth(), 340);
        QCOMPARE(velo->pannello->layout()->contentsMargins(), QMargins(28, 24, 28, 24));
        // The panel's spinner is larger than the default one of 34.
        QCOMPARE(velo->spinner->size(), QSize(38, 38));
        QCOMPARE(velo->testo->property("ruolo").toString(), QStringLiteral("sottotitolo"));
        QVERIFY(!velo->barra->isTextVisible());
        QVERIFY(!velo->spinner->gira()); // a hidden veil costs nothing
        QCOMPARE(velo->focusPolicy(), Qt::NoFocus);
    }

    void velo_mostra_e_avanzamento() {
        QWidget finestra;
        finestra.resize(600, 400);
        auto* velo = new VeloAttesa(&finestra);
        // A later child is stacked above the veil, so mostra() has to raise the veil each time and
        // cannot rely on the order of creation.
        new QPushButton(QStringLiteral("Dopo il velo"), &finestra); // created later
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra, ATTESA_MASSIMA_MS));

        velo->mostra();
        QVERIFY(velo->isVisible());
        QCOMPARE(velo->testo->text(), QStringLiteral("Operazione in corso…"));
        QVERIFY(velo->barra->isHidden());
        QCOMPARE(velo->geometry(), finestra.rect());
        // Raising a widget moves it to the end of its parent's list of children, so the last child
        // is the one on top.
        QCOMPARE(finestra.children().last(), velo); // above the other children
        QVERIFY(velo->spinner->gira());

        // The bar appears with the first progress value, and the fraction is cut off, not rounded:
        // 42.7 shows as 42.
        velo->imposta_avanzamento(42.7);
        QVERIFY(velo->barra->isVisible());
        QCOMPARE(velo->barra->minimum(), 0);
        QCOMPARE(velo->barra->maximum(), 100);
        QCOMPARE(velo->barra->value(), 42);
        QCOMPARE(velo->testo->text(), QStringLiteral("Operazione in corso…"));
        velo->imposta_avanzamento(80, QStringLiteral("Scrivo Cassa.xlsx…"));
        QCOMPARE(velo->testo->text(), QStringLiteral("Scrivo Cassa.xlsx…"));
        QCOMPARE(velo->barra->value(), 80);
        // An empty text keeps the message already there, the same as leaving the argument out.
        velo->imposta_avanzamento(60, QString());
        QCOMPARE(velo->testo->text(), QStringLiteral("Scrivo Cassa.xlsx…"));
        velo->imposta_avanzamento(250);
        QCOMPARE(velo->barra->value(), 100);
        // NaN fails every ordered comparison and has no defined conversion to int, so plain limits
        // at 0 and 100 would not be enough; it has to end up as 0.
        velo->imposta_avanzamento(std::nan(""));
        QCOMPARE(velo->barra->value(), 0);

        // Resized while shown: still covering.
        finestra.resize(900, 700);
        QCOMPARE(velo->geometry(), QRect(0, 0, 900, 700));

        velo->nascondi();
        QVERIFY(velo->isHidden());
        QVERIFY(!velo->spinner->gira());
        // Resized while the veil is hidden, so mostra() must take the window's size afresh.
        finestra.resize(700, 500);
        velo->mostra(QStringLiteral("Leggo il listino…"));
        QVERIFY(velo->barra->isHidden()); // the next job starts without a bar
        QCOMPARE(velo->testo->text(), QStringLiteral("Leggo il listino…"));
        QCOMPARE(velo->geometry(), QRect(0, 0, 700, 500));

        // A notice made after the veil shows above it.
        Toast* t = Toast::mostra(&finestra, QStringLiteral("Fatto."));
        // Both raise themselves when shown, so whichever comes last is on top.
        QCOMPARE(finestra.children().last(), t);
    }

    void clic_sotto_il_velo() {
        QWidget finestra;
        finestra.resize(400, 300);
        auto* colonna = new QVBoxLayout(&finestra);
        auto* pulsante = new QPushButton(QStringLiteral("Esporta"));
        colonna->addWidget(pulsante);
        auto* velo = new VeloAttesa(&finestra);
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra, ATTESA_MASSIMA_MS));
        QSignalSpy clic(pulsante, &QPushButton::clicked);
        // Clicks are sent to the native window at this point, so Qt picks the topmost widget there
        // as it does for a real mouse. Sent straight to the button, they would bypass the veil's
        // cover.
        const QPoint dove = pulsante->mapTo(&finestra, pulsante->rect().center());

        velo->mostra();
        QTest::mouseClick(finestra.windowHandle(), Qt::LeftButton, {}, dove);
        QTest::mouseDClick(finestra.windowHandle(), Qt::LeftButton, {}, dove);
        QCOMPARE(clic.count(), 0);

        velo->nascondi();
        // The same point now reaches the button, which shows that the zero above came from the
        // veil and not from a wrong position.
        QTest::mouseClick(finestra.windowHandle(), Qt::LeftButton, {}, dove);
        QCOMPARE(clic.count(), 1);
    }

    void tasti_e_scorciatoie_sotto_il_velo() {
        QWidget finestra;
        finestra.resize(400, 300);
        auto* colonna = new QVBoxLayout(&finestra);
        auto* pulsante = new QPushButton(QStringLiteral("Esporta"));
        auto* campo = new QLineEdit;
        colonna->addWidget(pulsante);
        colonna->addWidget(campo);
        auto* salva = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), &finestra);
        auto* velo = new VeloAttesa(&finestra);
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra, ATTESA_MASSIMA_MS));
        finestra.activateWindow();
        // Keys sent to the window go to its focus widget, and window shortcuts need an active
        // window, so activation has to come before the focus checks.
        QVERIFY(QTest::qWaitForWindowActive(&finestra, ATTESA_MASSIMA_MS));
        pulsante->setFocus();
        QCOMPARE(QApplication::focusWidget(), pulsante);

        QWidget altra; // a dialog of its own keeps working while the job runs
        auto* campo_altro = new QLineEdit(&altra);
        altra.show();

        QSignalSpy clic(pulsante, &QPushButton::clicked);
        QSignalSpy scorciatoia(salva, &QShortcut::activated);
        velo->mostra();
        // The veil blocks keys without taking the focus, so there is no focus to hand back when it
        // is hidden.
        QCOMPARE(QApplication::focusWidget(), pulsante);
        QTest::keyClick(finestra.windowHandle(), Qt::Key_Space);
        QTest::keyClick(finestra.windowHandle(), Qt::Key_Return);
        // Keys are also sent straight to the button, the field and the veil itself: blocking must
        // not depend on the route through the window or on which widget has the focus.
        QTest::keyClick(pulsante, Qt::Key_Space);
        QTest::keyClick(finestra.windowHandle(), Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(pulsante, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClicks(campo, QStringLiteral("abc"));
        QTest::keyClick(velo, Qt::Key_Space);
        QCOMPARE(clic.count(), 0);
        QCOMPARE(scorciatoia.count(), 0);
        QCOMPARE(campo->text(), QString());
        // The block is limited to the veil's own window; a filter that swallowed all keys of the
        // application would fail here.
        QTest::keyClicks(campo_altro, QStringLiteral("ok"));
        QCOMPARE(campo_altro->text(), QStringLiteral("ok"));

        // Hidden: the focus is where it was and everything acts again.
        velo->nascondi();
        // Showing `altra` may have made it the active window, so this one is activated again
        // before its focus and shortcut are tested.
        finestra.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&finestra, ATTESA_MASSIMA_MS));
        QCOMPARE(QApplication::focusWidget(), pulsante);
        QTest::keyClick(finestra.windowHandle(), Qt::Key_Space);
        QCOMPARE(clic.count(), 1);
        QTest::keyClick(finestra.windowHandle(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(scorciatoia.count(), 1);
        QTest::keyClicks(campo, QStringLiteral("abc"));
        QCOMPARE(campo->text(), QStringLiteral("abc"));
    }

private:
    SondaFinta sonda_;
};

QTEST_MAIN(TestRiscontro)
#include "test_riscontro.moc"
