/*
 * Checks a section that folds and unfolds with an animation, and a panel shown when there is
 * nothing to list. The section's state is read mainly from the maximum height of its body: 0 when
 * closed, QWIDGETSIZE_MAX when open and at rest, and a value in between while the animation runs.
 * Each section test puts its section in a shown window, since visibility and real heights mean
 * nothing before that. Runs are either waited for through the finished signal, moved by hand with
 * setCurrentTime, or skipped by asking for no animation.
 */
#include "colori.h"
#include "sonda_finta.h"
#include "supporto/attese.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/tema/gestore_tema.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A window holding the section at the top of a column, so that it gets its own height.
struct Finestra {
    // Adding the section to the layout makes it a child of the window, which then deletes it. This
    // is why the tests create sections with new and never delete them, and why a section must not
    // be used after its Finestra is gone.
    explicit Finestra(SezioneRichiudibile* sezione) {
        auto* colonna = new QVBoxLayout(&finestra);
        colonna->addWidget(sezione);
        colonna->addStretch(1);
        finestra.resize(500, 600);
        finestra.show();
    }
    QWidget finestra;
};

// Numbering starts from 0 at each call, so a second call repeats the texts; the tests rely only on
// how many rows there are and on their height.
void riempi(SezioneRichiudibile& s, int righe) {
    for (int i = 0; i < righe; ++i) {
        s.aggiungi(new QLabel(QStringLiteral("Riga %1").arg(i)));
    }
}

} // namespace

class TestSezioni : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        tema().imposta_sonda(&sonda_);
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }
    void cleanupTestCase() { tema().imposta_sonda(nullptr); }

    void costruita_chiusa() {
        auto* s = new SezioneRichiudibile(QStringLiteral("Altre opzioni"));
        Finestra f(s);
        QVERIFY(QTest::qWaitForWindowExposed(&f.finestra, ATTESA_MASSIMA_MS));
        QVERIFY(!s->aperta());
        QVERIFY(s->corpo->isHidden());
        // The body is limited to 0 as well as hidden, so the first opening can grow from there.
        QCOMPARE(s->corpo->maximumHeight(), 0);
        QCOMPARE(s->icona->nome(), QStringLiteral("avanti"));
        QCOMPARE(s->testata->height(), 34);
        QCOMPARE(s->testata->property("ruolo").toString(), QStringLiteral("testo"));
        QCOMPARE(s->testata->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(s->titolo->text(), QStringLiteral("Altre opzioni"));
        QCOMPARE(s->layout_corpo->contentsMargins(), QMargins(22, 4, 0, 4));
        // chiusa_a_meta_apertura picks its moments, 100 and 50 ms, inside this duration; a shorter
        // one would need other times there.
        QCOMPARE(s->animazione->duration(), 200);
        QCOMPARE(s->animazione->easingCurve().type(), QEasingCurve::InOutCubic);
    }

    void clic_apre_poi_chiude() {
        auto* s = new SezioneRichiudibile(QStringLiteral("Altri dettagli"));
        riempi(*s, 3);
        Finestra f(s);
        QVERIFY(QTest::qWaitForWindowExposed(&f.finestra, ATTESA_MASSIMA_MS));
        QSignalSpy spia(s, &SezioneRichiudibile::aperta_cambiata);
        // Attached before the first click, so that the end of neither run can be missed.
        QSignalSpy fine(s->animazione, &QPropertyAnimation::finished);

        QTest::mouseClick(s->testata, Qt::LeftButton);
        QVERIFY(s->aperta());
        QCOMPARE(spia.count(), 1);
        QCOMPARE(spia.at(0).at(0).toBool(), true);
        QCOMPARE(s->icona->nome(), QStringLiteral("apri"));
        // The body is shown when the run starts, not when it ends, otherwise the growth could not
        // be seen.
        QVERIFY(!s->corpo->isHidden());
        QCOMPARE(s->animazione->startValue().toInt(), 0);
        // No event is processed between the click and this reading, so the hint is the same one
        // the animation took as its target.
        const int obiettivo = s->corpo->sizeHint().height();
        QCOMPARE(s->animazione->endValue().toInt(), obiettivo);
        // The animation moves only while events are processed, and this wait is what processes
        // them.
        QVERIFY(fine.wait(ATTESA_MASSIMA_MS));
        QCOMPARE(s->corpo->maximumHeight(), QWIDGETSIZE_MAX); // the limit is lifted
        // The layout hands out the final height in a later pass of the event loop, hence the
        // polling.
        QTRY_COMPARE_WITH_TIMEOUT(s->corpo->height(), obiettivo, ATTESA_MASSIMA_MS);

        QTest::mouseClick(s->testata, Qt::LeftButton);
        QVERIFY(!s->aperta());
        QCOMPARE(spia.count(), 2);
        QCOMPARE(s->icona->nome(), QStringLiteral("avanti"));
        // Closing starts from the real height, not from the maximum height: that is now
        // QWIDGETSIZE_MAX, and a run from 16777215 would spend nearly all its time above anything
        // visible.
        QCOMPARE(s->animazione->startValue().toInt(), obiettivo);
        QCOMPARE(s->animazione->endValue().toInt(), 0);
        QVERIFY(fine.wait(ATTESA_MASSIMA_MS));
        // The body is hidden once the closing run has finished, so this check has to come after
        // the wait.
        QVERIFY(s->corpo->isHidden());

        // The signal comes also when nothing changes.
        s->imposta_aperta(false, false);
        QCOMPARE(spia.count(), 3);
        QCOMPARE(spia.at(2).at(0).toBool(), false);
    }

    void chiusa_a_meta_apertura() {
        auto* s = new SezioneRichiudibile(QStringLiteral("Altre opzioni"));
        riempi(*s, 6);
        Finestra f(s);
        QVERIFY(QTest::qWaitForWindowExposed(&f.finestra, ATTESA_MASSIMA_MS));
        const int obiettivo = s->corpo->sizeHint().height();

        s->imposta_aperta(true);
        // Moving the clock by hand makes the test independent of the machine's speed. 100 of 200
        // ms is the midpoint of the InOutCubic curve, which gives 0.5, so the limit stands at
        // about half the target.
        s->animazione->setCurrentTime(100);
        const int raggiunta = s->corpo->maximumHeight();
        QVERIFY(raggiunta > 0 && raggiunta < obiettivo);

        s->imposta_aperta(false);
        // A reversed run starts from the height already reached; starting from the full height
        // would make the section jump.
        QCOMPARE(s->animazione->startValue().toInt(), raggiunta);
        QCOMPARE(s->animazione->endValue().toInt(), 0);
        // At a quarter of the run the curve gives 4 × 0.25³ = 0.0625, so a limit of 60 would have
        // come down to about 56: just below the start and well above 0.
        s->animazione->setCurrentTime(50);
        const int scesa = s->corpo->maximumHeight();
        QVERIFY(scesa > 0 && scesa < raggiunta);

        // Opening again runs up from there.
        s->imposta_aperta(true);
        QCOMPARE(s->animazione->startValue().toInt(), scesa);
        QCOMPARE(s->animazione->endValue().toInt(), obiettivo);
        // Reaching the end time finishes the run inside this call, so the limit is already lifted
        // when it returns.
        s->animazione->setCurrentTime(s->animazione->duration());
        QCOMPARE(s->animazione->state(), QAbstractAnimation::Stopped);
        QCOMPARE(s->corpo->maximumHeight(), QWIDGETSIZE_MAX);
    }

    void senza_animazione() {
        auto* s = new SezioneRichiudibile(QStringLiteral("Altre opzioni"));
        riempi(*s, 2);
        Finestra f(s);
        QVERIFY(QTest::qWaitForWindowExposed(&f.finestra, ATTESA_MASSIMA_MS));
        // With false as second argument the final state is reached before the call returns, so
        // nothing is waited for.
        s->imposta_aperta(true, false);
        QCOMPARE(s->animazione->state(), QAbstractAnimation::Stopped);
        QCOMPARE(s->corpo->maximumHeight(), QWIDGETSIZE_MAX);
        QVERIFY(s->corpo->isVisible());
        s->imposta_aperta(false, false);
        QCOMPARE(s->corpo->maximumHeight(), 0);
        QVERIFY(s->corpo->isHidden());
    }

    void costruita_aperta_non_taglia() {
        auto* s = new SezioneRichiudibile(QStringLiteral("Risposta"), true);
        QVERIFY(s->aperta());
        QCOMPARE(s->icona->nome(), QStringLiteral("apri"));
        // The limit is lifted from the start, while the body is still empty. A limit taken from
        // the content at this point would cut off the rows added below.
        QCOMPARE(s->corpo->maximumHeight(), QWIDGETSIZE_MAX);
        riempi(*s, 2);
        Finestra f(s);
        QVERIFY(QTest::qWaitForWindowExposed(&f.finestra, ATTESA_MASSIMA_MS));
        QVERIFY(s->corpo->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(s->corpo->height(), s->corpo->sizeHint().height(),
                                  ATTESA_MASSIMA_MS);

        // Content added later is not clipped.
        riempi(*s, 8);
        // A layout can be added as well as a widget.
        auto* riga = new QHBoxLayout;
        riga->addWidget(new QLabel(QStringLiteral("In fondo")));
        s->aggiungi(riga);
        const int tutta = s->corpo->sizeHint().height();
        QTRY_COMPARE_WITH_TIMEOUT(s->corpo->height(), tutta, ATTESA_MASSIMA_MS);
        // 2 + 8 labels and 1 row layout: the layout counts as one item, whatever it holds.
        QCOMPARE(s->layout_corpo->count(), 11);
    }

    void stato_vuoto() {
        // Declared before the panel, because the button's function keeps a reference to it.
        int chiamate = 0;
        StatoVuoto pieno(
            QStringLiteral("cerca"), QStringLiteral("Nessuna risposta trovata"),
            QStringLiteral("Prova con un'altra parola."), [&chiamate] { ++chiamate; },
            QStringLiteral("Azzera la ricerca"));
        QCOMPARE(pieno.icona->nome(), QStringLiteral("cerca"));
        QCOMPARE(pieno.icona->colore(), QStringLiteral("tenue2"));
        QCOMPARE(pieno.icona->size(), QSize(40, 40));
        QCOMPARE(pieno.titolo->property("ruolo").toString(), QStringLiteral("sottotitolo"));
        QCOMPARE(pieno.testo->property("ruolo").toString(), QStringLiteral("secondario"));
        QVERIFY(pieno.pulsante != nullptr);
        QCOMPARE(pieno.pulsante->ruolo(), QStringLiteral("primario"));
        pieno.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pieno, ATTESA_MASSIMA_MS));
        QTest::mouseClick(pieno.pulsante, Qt::LeftButton);
        QCOMPARE(chiamate, 1);

        // The button needs both a function and a label; here one of the two is absent in turn, and
        // each time no button is made.
        StatoVuoto senza_funzione(QStringLiteral("vuoto"), QStringLiteral("Nessun dato"), {}, {},
                                  QStringLiteral("Carica"));
        StatoVuoto senza_testo(QStringLiteral("vuoto"), QStringLiteral("Nessun dato"), {}, [] {});
        QVERIFY(senza_funzione.pulsante == nullptr);
        QVERIFY(senza_testo.pulsante == nullptr);
        StatoVuoto predefinito;
        QCOMPARE(predefinito.icona->nome(), QStringLiteral("vuoto"));

        // With one argument only the title changes and the text below it stays.
        pieno.imposta_testi(QStringLiteral("Nessun prodotto"));
        QCOMPARE(pieno.titolo->text(), QStringLiteral("Nessun prodotto"));
        QCOMPARE(pieno.testo->text(), QStringLiteral("Prova con un'altra parola."));
        // std::nullopt means "leave as it is", while an empty string is a real value that clears
        // the text.
        pieno.imposta_testi(std::nullopt, QString());
        QCOMPARE(pieno.titolo->text(), QStringLiteral("Nessun prodotto"));
        QCOMPARE(pieno.testo->text(), QString());
    }

private:
    SondaFinta sonda_;
};

QTEST_MAIN(TestSezioni)
#include "test_sezioni.moc"
