/*
 * Checks the basic widgets: labels, pills, lines, icons, plain and clickable cards, sections and
 * rows. Much of their look comes from the application's style sheet, which selects on dynamic
 * properties such as "ruolo", so several tests read both the property and the font or colour that
 * results. The theme is set once to light at scale 1.0, with a fake desktop probe, and each test
 * that switches it returns to light for the next one. Clicks and hover are sent as events, and the
 * shadow, which is animated, is waited for.
 */
#include "colori.h"
#include "sonda_finta.h"
#include "supporto/attese.h"
#include "ui/componenti/base.h"
#include "ui/tema/gestore_tema.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The colour of the icon's opaque pixels (icons are drawn in one colour).
QColor colore_icona(const IconaTema& icona) {
    return colore_opaco(icona.pixmap());
}

// Delivers the release to the given widget even when the point lies outside it, as happens in a
// real drag, where the pressed widget keeps the mouse until the button is let go.
void rilascia(QWidget* w, QPoint dove) {
    // The button let go is the left one, and none is still held, hence NoButton for the state
    // afterwards.
    QMouseEvent evento(QEvent::MouseButtonRelease, dove, w->mapToGlobal(dove), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &evento);
}

} // namespace

class TestKit : public QObject {
    Q_OBJECT

private slots:
    // The fake probe is in place before the theme is applied, so the desktop of the machine has no
    // say in the colours.
    void initTestCase() {
        tema().imposta_sonda(&sonda_);
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }
    void cleanupTestCase() { tema().imposta_sonda(nullptr); }

    void etichetta_senza_ruolo_poi_secondaria() {
        QWidget finestra;
        auto* colonna = new QVBoxLayout(&finestra);
        auto* e = new Etichetta(QStringLiteral("Listino caricato"), QString());
        colonna->addWidget(e);
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra, ATTESA_MASSIMA_MS));
        // An empty role must leave the property unset. An empty string would still count as
        // present for a style selector that only asks whether the property exists.
        QVERIFY(!e->property("ruolo").isValid());
        QCOMPARE(e->font().pixelSize(), 13);
        // Without text interaction the label leaves mouse presses to the widget it lies on.
        QCOMPARE(e->textInteractionFlags(), Qt::NoTextInteraction);
        QVERIFY(e->wordWrap());

        // Qt does not look at property selectors again when a property changes on a styled widget,
        // so the label has to be restyled by this call. The size going from 13 to 12 shows that it
        // was.
        e->imposta_ruolo(QStringLiteral("secondario"));
        QCOMPARE(e->property("ruolo").toString(), QStringLiteral("secondario"));
        QCOMPARE(e->font().pixelSize(), 12);
        QCOMPARE(e->palette().color(QPalette::WindowText), QColor(CHIARO.tenue));
        e->imposta_ruolo(QStringLiteral("rosso"));
        QCOMPARE(e->palette().color(QPalette::WindowText), QColor(CHIARO.rosso));

        // The last argument turns word wrap off; it is on by default.
        Etichetta senza_a_capo(QStringLiteral("x"), QStringLiteral("titolo_card"), nullptr, false);
        QVERIFY(!senza_a_capo.wordWrap());
    }

    void proprieta_sempre_testi() {
        QLineEdit campo;
        imposta_proprieta(&campo, {{"errore", true}, {"sopra", false}, {"ruolo", "x"}});
        // toString() gives "true" for a real bool too, so only the type shows that the value was
        // stored as text.
        QCOMPARE(campo.property("errore").metaType(), QMetaType::fromType<QString>());
        QCOMPARE(campo.property("errore").toString(), QStringLiteral("true"));
        QCOMPARE(campo.property("sopra").toString(), QStringLiteral("false"));
        QCOMPARE(campo.property("ruolo").toString(), QStringLiteral("x"));
    }

    void pillola_e_linea() {
        Pillola p(QStringLiteral("Nuovo"));
        QCOMPARE(p.property("pillola").toString(), QStringLiteral("neutra"));
        // Maximum keeps the pill at the width of its text when the layout has room to spare.
        QCOMPARE(p.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
        QCOMPARE(p.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        // Needed because the pill is not shown. The colour after the change of kind below is read
        // without a second call, so the setter must restyle by itself.
        p.ensurePolished();
        QCOMPARE(p.palette().color(QPalette::WindowText), QColor(CHIARO.tenue));
        p.imposta(QStringLiteral("Errore"), QStringLiteral("errore"));
        QCOMPARE(p.text(), QStringLiteral("Errore"));
        QCOMPARE(p.palette().color(QPalette::WindowText), QColor(CHIARO.rosso));

        Linea l;
        QCOMPARE(l.property("linea").toString(), QStringLiteral("true"));
        QCOMPARE(l.maximumHeight(), 1);
    }

    void icona_segue_il_tema() {
        // One icon has a literal colour and the other a colour name from the theme: only the
        // second may change when the theme does.
        IconaTema bianca(QStringLiteral("ok"), QStringLiteral("#FFFFFF"), 18);
        IconaTema verde(QStringLiteral("ok"), QStringLiteral("verde"), 24);
        QCOMPARE(verde.size(), QSize(24, 24));
        QCOMPARE(colore_icona(bianca), QColor(Qt::white));
        QCOMPARE(colore_icona(verde), QColor(CHIARO.verde));

        tema().imposta(QStringLiteral("scuro"));
        QCOMPARE(colore_icona(bianca), QColor(Qt::white));
        QCOMPARE(colore_icona(verde), QColor(SCURO.verde));

        // A switch of the desktop in automatic mode reaches the icon on its own.
        sonda_.passa_a(false);
        // The probe already says light, so leaving dark for automatic mode must redraw the icon in
        // light green.
        tema().imposta(QStringLiteral("auto"));
        QCOMPARE(colore_icona(verde), QColor(CHIARO.verde));
        sonda_.passa_a(true);
        QCOMPARE(colore_icona(verde), QColor(SCURO.verde));

        // An empty name keeps the current drawing and changes only the colour. Further down,
        // leaving out the colour keeps "rosso" and changes only the drawing.
        verde.imposta(QString(), QStringLiteral("rosso"));
        QCOMPARE(verde.nome(), QStringLiteral("ok"));
        QCOMPARE(colore_icona(verde), QColor(SCURO.rosso));
        verde.imposta(QStringLiteral("avviso"));
        QCOMPARE(verde.nome(), QStringLiteral("avviso"));
        QCOMPARE(verde.colore(), QStringLiteral("rosso"));
        tema().imposta(QStringLiteral("chiaro"));
    }

    void icona_distrutta_non_ridisegnata() {
        auto* icona = new IconaTema(QStringLiteral("cerca"));
        delete icona;
        // The icon redraws when the theme is applied, so that link must end with the widget.
        tema().applica(); // must not reach the destroyed label
        // Getting here without a crash is the actual check.
        QVERIFY(true);
    }

    void scheda_cliccabile_clic_data() {
        QTest::addColumn<QPoint>("premi");
        QTest::addColumn<QPoint>("rilascia");
        QTest::addColumn<bool>("abilitata");
        QTest::addColumn<int>("attesi");
        QTest::newRow("dentro") << QPoint(20, 20) << QPoint(30, 25) << true << 1;
        // The card is 200 wide, so x = 400 is outside: a press inside followed by a release there
        // is not a click.
        QTest::newRow("trascinato fuori") << QPoint(20, 20) << QPoint(400, 25) << true << 0;
        QTest::newRow("disabilitata") << QPoint(20, 20) << QPoint(30, 25) << false << 0;
    }
    void scheda_cliccabile_clic() {
        QFETCH(QPoint, premi);
        // This local hides the helper function of the same name, so the call below needs the
        // leading "::".
        QFETCH(QPoint, rilascia);
        QFETCH(bool, abilitata);
        QFETCH(int, attesi);
        Scheda scheda(nullptr, true);
        scheda.resize(200, 80);
        scheda.setEnabled(abilitata);
        scheda.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scheda, ATTESA_MASSIMA_MS));
        QSignalSpy spia(&scheda, &Scheda::cliccata);
        // Press and release are sent separately, so that they can fall on different points.
        QTest::mousePress(&scheda, Qt::LeftButton, Qt::NoModifier, premi);
        ::rilascia(&scheda, rilascia);
        QCOMPARE(spia.count(), attesi);
    }

    void scheda_cliccabile_tastiera() {
        Scheda scheda(nullptr, true);
        scheda.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scheda, ATTESA_MASSIMA_MS));
        QCOMPARE(scheda.focusPolicy(), Qt::StrongFocus);
        QCOMPARE(scheda.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(scheda.property("cliccabile").toString(), QStringLiteral("true"));
        QSignalSpy spia(&scheda, &Scheda::cliccata);
        // Return and Enter are different keys in Qt, the second being the one on the keypad, so
        // both are tried.
        for (Qt::Key tasto : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            QTest::keyClick(&scheda, tasto);
        }
        QCOMPARE(spia.count(), 3);
        QTest::keyClick(&scheda, Qt::Key_A);
        QTest::mouseClick(&scheda, Qt::RightButton);
        // Neither another key nor the right button may activate the card, so the count is still 3.
        QCOMPARE(spia.count(), 3);
        scheda.setEnabled(false);
        QTest::keyClick(&scheda, Qt::Key_Return);
        QCOMPARE(spia.count(), 3);
    }

    void scheda_ombra() {
        Scheda scheda(nullptr, true);
        QVERIFY(scheda.ombra() != nullptr);
        // The effect is there from the start with radius 0, and hovering only animates the radius.
        QCOMPARE(scheda.ombra()->blurRadius(), 0.0);
        QCOMPARE(scheda.ombra()->offset(), QPointF(0, 2));
        QCOMPARE(scheda.ombra()->color().alpha(), 38);

        QEnterEvent entra(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&scheda, &entra);
        // The radius grows over time, so the comparison is repeated until it reaches 22 or the
        // wait runs out.
        QTRY_COMPARE_WITH_TIMEOUT(scheda.ombra()->blurRadius(), 22.0, ATTESA_MASSIMA_MS);
        QEvent esce(QEvent::Leave);
        QApplication::sendEvent(&scheda, &esce);
        QTRY_COMPARE_WITH_TIMEOUT(scheda.ombra()->blurRadius(), 0.0, ATTESA_MASSIMA_MS);

        // Disabled: entering does not lift the shadow.
        scheda.setEnabled(false);
        QApplication::sendEvent(&scheda, &entra);
        // An animation that had just started would still leave the radius at 0, so the radius
        // alone proves nothing here. The animations are children of the card, which lets them be
        // found and their state checked.
        const auto animazioni = scheda.findChildren<QPropertyAnimation*>();
        QVERIFY(std::none_of(animazioni.begin(), animazioni.end(), [](const auto* a) {
            return a->state() == QAbstractAnimation::Running;
        }));
        QCOMPARE(scheda.ombra()->blurRadius(), 0.0);

        // The shadow is stronger on the dark theme, with alpha 110 instead of 38, and a card that
        // already exists must follow the switch, even while disabled.
        tema().imposta(QStringLiteral("scuro"));
        QCOMPARE(scheda.ombra()->color().alpha(), 110);
        tema().imposta(QStringLiteral("chiaro"));
        QCOMPARE(scheda.ombra()->color().alpha(), 38);
    }

    void scheda_semplice_e_piatta() {
        Scheda semplice;
        QCOMPARE(semplice.property("scheda").toString(), QStringLiteral("true"));
        // The property is absent, not "false", on a card that is not clickable.
        QVERIFY(!semplice.property("cliccabile").isValid());
        QVERIFY(semplice.ombra() == nullptr);
        QVERIFY(semplice.graphicsEffect() == nullptr);
        QCOMPARE(semplice.focusPolicy(), Qt::NoFocus);
        QSignalSpy spia(&semplice, &Scheda::cliccata);
        semplice.show();
        QVERIFY(QTest::qWaitForWindowExposed(&semplice, ATTESA_MASSIMA_MS));
        QTest::mouseClick(&semplice, Qt::LeftButton);
        // The signal exists on plain cards too, since the class is the same, but a click must not
        // raise it.
        QCOMPARE(spia.count(), 0);

        // The third argument gives the flat variant, which differs in the value of the same
        // property.
        Scheda piatta(nullptr, false, true);
        QCOMPARE(piatta.property("scheda").toString(), QStringLiteral("piatta"));
    }

    void scheda_sezione() {
        SchedaSezione solo_titolo(QStringLiteral("Per iniziare"));
        // Without a description no label is created, so the pointer is null and code using it has
        // to check first.
        QVERIFY(solo_titolo.descrizione == nullptr);
        QCOMPARE(solo_titolo.titolo->property("ruolo").toString(), QStringLiteral("titolo_card"));
        QCOMPARE(solo_titolo.layout()->count(), 2); // title and content, no empty line
        QCOMPARE(solo_titolo.layout()->contentsMargins(), QMargins(24, 18, 24, 24));
        QVERIFY(!solo_titolo.cliccabile());

        SchedaSezione con(QStringLiteral("Cartella"), QStringLiteral("Dove tieni i file"));
        QVERIFY(con.descrizione != nullptr);
        QCOMPARE(con.descrizione->property("ruolo").toString(), QStringLiteral("secondario"));
        // aggiungi returns what it was given, with its own type, so a widget can be created, added
        // and kept in one line. It takes layouts as well, as the next call shows.
        auto* campo = con.aggiungi(new QLineEdit);
        auto* r = con.aggiungi(riga({new QPushButton(QStringLiteral("Apri"))}));
        QCOMPARE(con.contenuto->count(), 2);
        QCOMPARE(con.contenuto->itemAt(0)->widget(), campo);
        QCOMPARE(con.contenuto->itemAt(1)->layout(), r);
        // Adding a widget also makes the section its parent, so the section deletes it.
        QCOMPARE(campo->parentWidget(), &con);
    }

    void riga_stira() {
        QWidget finestra;
        auto* a = new QPushButton(QStringLiteral("A"));
        auto* b = new QPushButton(QStringLiteral("B"));
        // A null entry becomes a stretch. It counts as an item of the row, so there are 3 items
        // for two buttons.
        auto* r = riga({a, nullptr, b});
        finestra.setLayout(r);
        finestra.resize(600, 60);
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra, ATTESA_MASSIMA_MS));
        QCOMPARE(r->count(), 3);
        QCOMPARE(r->spacing(), 12);
        QCOMPARE(r->contentsMargins(), QMargins());
        QVERIFY(r->itemAt(1)->spacerItem() != nullptr);
        // The stretch pushes the second button to the right edge.
        QCOMPARE(b->geometry().right(), finestra.width() - 1);

        QWidget seconda;
        auto* c = new QLineEdit;
        auto* d = new QLineEdit;
        // The second argument is the spacing. The third gives the last widget all the stretch, so
        // the second field takes the spare width.
        auto* r2 = riga({c, d}, 8, true);
        seconda.setLayout(r2);
        seconda.resize(600, 60);
        seconda.show();
        QVERIFY(QTest::qWaitForWindowExposed(&seconda, ATTESA_MASSIMA_MS));
        QCOMPARE(r2->stretch(1), 1);
        QCOMPARE(r2->stretch(0), 0);
        QVERIFY(d->width() > c->width());
    }

private:
    // The theme holds on to its address between initTestCase and cleanupTestCase, so it lives as
    // long as the test object.
    SondaFinta sonda_;
};

QTEST_MAIN(TestKit)
#include "test_kit.moc"
