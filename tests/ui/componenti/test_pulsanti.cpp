/*
 * Drives Pulsante, a button whose icon colour follows its role, enabled state and theme, and
 * ControlloSegmentato, a row of segments of which at most one is chosen and which may carry
 * drop-down menus. The cases read the widgets back through their dynamic properties, icon pixels
 * and the cambiato signal. The theme behind tema() is shared by all of them: initTestCase sets it
 * to "chiaro", and a case that changes it has to put it back. Menu cases arm rispondi_menu before
 * the click, because the code that opens a menu does not return until the menu is closed.
 */
#include "colori.h"
#include "sonda_finta.h"
#include "supporto/attese.h"
#include "ui/componenti/pulsanti.h"
#include "ui/tema/gestore_tema.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Takes the pixmap in QIcon's default Normal mode, even for a disabled button. The disabled
// colours expected below are therefore found only if the button swaps its icon, not if it leaves
// the greying to Qt.
QColor colore_pulsante(const Pulsante& p) {
    return colore_opaco(p.icon().pixmap(p.iconSize()));
}

// What a menu looked like when it opened, and where.
struct MenuVisto {
    bool aperto = false;
    QStringList voci;
    QList<bool> spunte;
    QPoint posizione;
};

// Answers the next pop-up menu from a single-shot timer: records it, then picks the entry
// `scelta` with Return, or dismisses it with Escape when `scelta` is -1.
void rispondi_menu(MenuVisto& visto, int scelta) {
    // The zero timer fires in the first event loop that runs after this call, normally the menu's
    // own, so it must be armed before the click. `visto` is held by reference: when no menu is
    // expected, the caller has to run processEvents while it is still in scope.
    QTimer::singleShot(0, [&visto, scelta] {
        // Without an open pop-up the record stays untouched, so `aperto` still being false is the
        // proof that nothing opened.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        visto.aperto = true;
        visto.posizione = menu->pos();
        for (QAction* a : menu->actions()) {
            visto.voci << a->text();
            visto.spunte << a->isChecked();
        }
        if (scelta < 0) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        // Return triggers only the active entry, so the wanted one has to be made active first.
        // `scelta` is a position in the menu, not the value attached to the entry.
        menu->setActiveAction(menu->actions().at(scelta));
        QTest::keyClick(menu, Qt::Key_Return);
    });
}

// Gives one text per segment in row order, such as {"true", "false", "false"} when the first is
// chosen, so a single comparison also catches two segments lit at once.
QStringList attivi(const ControlloSegmentato& c) {
    QStringList valori;
    for (QPushButton* p : c.pulsanti) {
        valori << p->property("attivo").toString();
    }
    return valori;
}

} // namespace

class TestPulsanti : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        tema().imposta_sonda(&sonda_);
        // The colour cases compare with CHIARO, so this theme has to be in place before the first
        // of them.
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }
    // The theme holds a pointer to sonda_, a member of this object, and must let go of it before
    // the object is destroyed.
    void cleanupTestCase() { tema().imposta_sonda(nullptr); }

    void colore_icona_dei_ruoli_data() {
        QTest::addColumn<QString>("ruolo");
        QTest::addColumn<QString>("colore");
        QTest::newRow("primario") << "primario" << CHIARO.su_marca;
        QTest::newRow("secondario") << "secondario" << CHIARO.testo;
        QTest::newRow("pericolo") << "pericolo" << CHIARO.rosso;
        QTest::newRow("testo") << "testo" << CHIARO.marca;
        QTest::newRow("icona") << "icona" << CHIARO.tenue;
        QTest::newRow("scheda") << "scheda" << CHIARO.tenue;
        QTest::newRow("contorno") << "contorno" << CHIARO.marca;
        // An unknown role is painted like "secondario", yet the property keeps the text it was
        // given, "boh", as the first comparison of the test requires.
        QTest::newRow("sconosciuto") << "boh" << CHIARO.testo;
    }
    void colore_icona_dei_ruoli() {
        QFETCH(QString, ruolo);
        QFETCH(QString, colore);
        Pulsante p(QStringLiteral("Esporta"), ruolo, QStringLiteral("esporta"));
        QCOMPARE(p.property("ruolo").toString(), ruolo);
        QCOMPARE(colore_pulsante(p), QColor(colore));
    }

    void pulsante_costruito() {
        Pulsante p(QStringLiteral("Apri"), QStringLiteral("secondario"), QStringLiteral("apri"),
                   nullptr, 22);
        QCOMPARE(p.text(), QStringLiteral("Apri"));
        QCOMPARE(p.iconSize(), QSize(22, 22));
        QCOMPARE(p.cursor().shape(), Qt::PointingHandCursor);

        // With the label alone, the role falls back to "secondario" and no icon is set.
        Pulsante senza(QStringLiteral("Annulla"));
        QCOMPARE(senza.property("ruolo").toString(), QStringLiteral("secondario"));
        QVERIFY(senza.icon().isNull());
        // Disabling and reapplying the theme are both moments when an icon is recoloured; a button
        // without one has to come through them still without one.
        senza.setEnabled(false);
        tema().applica();
        QVERIFY(senza.icon().isNull()); // never given an icon
    }

    void icona_spenta_ruolo_e_tema() {
        Pulsante p(QStringLiteral("Esporta"), QStringLiteral("primario"),
                   QStringLiteral("esporta"));
        p.setEnabled(false);
        QCOMPARE(colore_pulsante(p), QColor(CHIARO.tenue2));
        p.setEnabled(true);
        QCOMPARE(colore_pulsante(p), QColor(CHIARO.su_marca));

        // Disabled through its parent, too.
        QWidget contenitore;
        // `contenitore` is declared after `p` and so is destroyed first. While it is the parent it
        // would delete `p`, which lives on the stack, hence the setParent(nullptr) that ends the
        // case.
        p.setParent(&contenitore);
        contenitore.setEnabled(false);
        QCOMPARE(colore_pulsante(p), QColor(CHIARO.tenue2));
        contenitore.setEnabled(true);

        // Changing the role has to update the property, the getter and the icon together; the
        // button is enabled again by now, so the role's colour shows and not the disabled one.
        p.imposta_ruolo(QStringLiteral("pericolo"));
        QCOMPARE(p.property("ruolo").toString(), QStringLiteral("pericolo"));
        QCOMPARE(p.ruolo(), QStringLiteral("pericolo"));
        QCOMPARE(colore_pulsante(p), QColor(CHIARO.rosso));

        // Nothing is called on the button here: the theme change alone has to repaint it. Going
        // back to "chiaro" checks the other direction and restores the theme the other cases rely
        // on.
        tema().imposta(QStringLiteral("scuro"));
        QCOMPARE(colore_pulsante(p), QColor(SCURO.rosso));
        tema().imposta(QStringLiteral("chiaro"));
        QCOMPARE(colore_pulsante(p), QColor(CHIARO.rosso));
        p.setParent(nullptr);
    }

    void pulsante_distrutto_non_ridisegnato() {
        // The button is built with an icon, so it is one the theme would recolour. Getting past
        // applica() without a crash is the whole check.
        delete new Pulsante(QStringLiteral("x"), QStringLiteral("primario"), QStringLiteral("ok"));
        tema().applica(); // must not reach the destroyed button
        QVERIFY(true);
    }

    void segmentato_indice_fuori() {
        // Index 5 with three labels is not clamped to the last one: the control starts with no
        // choice, index -1 and an empty value.
        ControlloSegmentato c({"Tutti", "Nuovi", "Modificati"}, nullptr, 5);
        QCOMPARE(c.indice(), -1);
        QCOMPARE(c.valore(), QString());
        QCOMPARE(attivi(c), QStringList({"false", "false", "false"}));
        QCOMPARE(c.property("segmenti").toString(), QStringLiteral("true"));
        QCOMPARE(c.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(c.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(c.layout()->contentsMargins(), QMargins(3, 3, 3, 3));
        QCOMPARE(c.layout()->spacing(), 2);
        for (QPushButton* p : c.pulsanti) {
            QCOMPARE(p->property("ruolo").toString(), QStringLiteral("segmento"));
        }
    }

    void segmentato_scelte() {
        // Without a starting index the first segment is chosen. The label "Nuovi" appears twice on
        // purpose of the lookup by value further down.
        ControlloSegmentato c({"Tutti", "Nuovi", "Nuovi"});
        QSignalSpy spia(&c, &ControlloSegmentato::cambiato);
        QCOMPARE(c.indice(), 0);
        QCOMPARE(attivi(c), QStringList({"true", "false", "false"}));

        c.imposta_indice(0); // already chosen
        c.imposta_indice(3); // outside
        c.imposta_indice(-1);
        // The second argument turns the signal off: the choice moves to 2 while the count stays 0.
        // The three calls before it change nothing, so they have nothing to announce.
        c.imposta_indice(2, false);
        QCOMPARE(spia.count(), 0);
        QCOMPARE(c.indice(), 2);
        QCOMPARE(attivi(c), QStringList({"false", "false", "true"}));

        c.imposta_indice(0);
        QCOMPARE(spia.count(), 1);
        QCOMPARE(spia.at(0).at(0).toInt(), 0);
        QCOMPARE(spia.at(0).at(1).toString(), QStringLiteral("Tutti"));

        // A label that is not in the row leaves the choice as it was, instead of clearing it.
        c.imposta_valore(QStringLiteral("Spariti"));
        QCOMPARE(c.indice(), 0);
        c.imposta_valore(QStringLiteral("Nuovi")); // the first of two equal labels
        QCOMPARE(c.indice(), 1);
        QCOMPARE(spia.count(), 1); // imposta_valore is quiet by default
        c.imposta_valore(QStringLiteral("Tutti"), true);
        QCOMPARE(spia.count(), 2);

        // New labels go onto the existing segments and emit nothing. valore() reads the current
        // label, so index 1 now gives "Tag 3" where it gave "Nuovi" before.
        c.imposta_voci({"Tutti", "Tag 3", "Altro"});
        c.imposta_indice(1, false);
        QCOMPARE(c.valore(), QStringLiteral("Tag 3"));
        QCOMPARE(c.pulsanti[1]->text(), QStringLiteral("Tag 3"));
        QCOMPARE(spia.count(), 2);
    }

    void segmentato_clic() {
        ControlloSegmentato c({"Uno", "Due", "Tre"});
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c, ATTESA_MASSIMA_MS));
        QSignalSpy spia(&c, &ControlloSegmentato::cambiato);
        // A click goes the same way as a choice in code: one signal with index and label, and the
        // old segment goes dark.
        QTest::mouseClick(c.pulsanti[1], Qt::LeftButton);
        QCOMPARE(spia.count(), 1);
        QCOMPARE(spia.at(0).at(1).toString(), QStringLiteral("Due"));
        QCOMPARE(attivi(c), QStringList({"false", "true", "false"}));
        QTest::mouseClick(c.pulsanti[1], Qt::LeftButton); // the chosen one, without a menu
        QCOMPARE(spia.count(), 1);

        // A disabled segment takes no clicks, yet can be chosen in code.
        c.pulsanti[2]->setEnabled(false);
        QTest::mouseClick(c.pulsanti[2], Qt::LeftButton);
        QCOMPARE(c.indice(), 1);
        c.imposta_indice(2);
        QCOMPARE(c.indice(), 2);
        // Moving back to 0 first makes the next call a real change; from index 2 it would pass
        // even if imposta_valore skipped disabled segments.
        c.imposta_indice(0);
        c.imposta_valore(QStringLiteral("Tre"));
        QCOMPARE(c.indice(), 2);
    }

    void segmentato_menu_montato() {
        ControlloSegmentato c({"Tutto", "Tag 1", "Modifiche"});
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c, ATTESA_MASSIMA_MS));
        QCOMPARE(c.freccia(1), nullptr);
        // The arguments are the segment, the pairs of label and value, the function called with
        // the picked value, and the value checked at the start.
        c.imposta_menu(
            1, {{"Tag 1", 1}, {"Tag 2", 2}}, [](const QVariant&) {}, 1);
        QPushButton* freccia = c.freccia(1);
        QFrame* cornice = c.cornice(1);
        QVERIFY(freccia != nullptr && cornice != nullptr);
        QCOMPARE(freccia->text(), QStringLiteral("▾"));
        QCOMPARE(freccia->accessibleName(), QStringLiteral("Scegli il tag"));
        QCOMPARE(freccia->property("ruolo").toString(), QStringLiteral("frecciaSegmento"));
        QCOMPARE(freccia->focusPolicy(), Qt::NoFocus);
        QCOMPARE(freccia->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(cornice->property("segmentoMenu").toString(), QStringLiteral("true"));
        QCOMPARE(cornice->property("attivo").toString(), QStringLiteral("false"));
        QCOMPARE(c.pulsanti[1]->parentWidget(), cornice);
        QCOMPARE(c.pulsanti[1]->property("nelMenu").toString(), QStringLiteral("true"));

        // The frame takes the segment's place in the row, button first, then the arrow.
        auto* riga = qobject_cast<QHBoxLayout*>(c.layout());
        QCOMPARE(riga->indexOf(cornice), 1);
        // Qt hides a widget when it is given a new parent, so the button has to be shown again
        // after its move into the frame.
        QVERIFY(c.pulsanti[1]->isVisible());
        c.adjustSize();
        // Positions settle only once the layout has run, hence the polling. The frame is compared
        // with the other segments, its siblings; pulsanti[1] now has coordinates relative to the
        // frame and is compared with the arrow.
        QTRY_VERIFY_WITH_TIMEOUT(cornice->geometry().left() > c.pulsanti[0]->geometry().right(),
                                 ATTESA_MASSIMA_MS);
        QVERIFY(cornice->geometry().right() < c.pulsanti[2]->geometry().left());
        QVERIFY(freccia->geometry().left() >= c.pulsanti[1]->geometry().right());

        // Chosen: frame, button and arrow all carry it.
        c.imposta_indice(1);
        QCOMPARE(cornice->property("attivo").toString(), QStringLiteral("true"));
        QCOMPARE(freccia->property("attivo").toString(), QStringLiteral("true"));
        QCOMPARE(c.pulsanti[1]->property("attivo").toString(), QStringLiteral("true"));

        // A later call keeps the arrow and replaces the items.
        c.imposta_menu(
            1, {{"Tag 3", 3}}, [](const QVariant&) {}, 3);
        // The same pointer is expected, so an arrow fetched earlier stays valid when the items are
        // replaced.
        QCOMPARE(c.freccia(1), freccia);
        QCOMPARE(c.valore_menu(1), QVariant(3));
        // Index 7 is outside the three segments: the call is ignored and no arrow appears.
        c.imposta_menu(7, {{"x", 1}}, [](const QVariant&) {});
        QCOMPARE(c.freccia(7), nullptr);

        // A segment a page had hidden stays hidden, arrow and all.
        c.pulsanti[2]->hide();
        // The segment is hidden before the frame is mounted, so mounting must carry the hidden
        // state over instead of showing the button as it does for a visible one.
        c.imposta_menu(2, {{"x", 1}}, [](const QVariant&) {});
        QVERIFY(c.pulsanti[2]->isHidden());
        QVERIFY(c.cornice(2)->isHidden());
    }

    void segmentato_menu_clic_e_scelta() {
        ControlloSegmentato c({"Tutto", "Tag 1", "Modifiche"});
        // Close to the top left of the screen there is room below the arrow. Qt shifts a pop-up
        // that would not fit, and the exact position compared below would then no longer hold.
        c.move(20, 20);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c, ATTESA_MASSIMA_MS));
        QVariantList scelti;
        c.imposta_menu(
            1, {{"Tag 1", 1}, {"Tag 2", 2}, {"Tag 3", 3}},
            [&scelti](const QVariant& v) { scelti << v; }, 2);
        QSignalSpy spia(&c, &ControlloSegmentato::cambiato);

        // First click on the unchosen segment: chosen, no menu.
        MenuVisto primo;
        // Armed although no menu should open: if one did, it would be recorded and closed with
        // Escape, and the case would fail instead of hanging.
        rispondi_menu(primo, -1);
        QTest::mouseClick(c.pulsanti[1], Qt::LeftButton);
        // Runs the pending timer now, while no menu is open; left waiting, it could answer the
        // second menu in place of the next one.
        QCoreApplication::processEvents();
        QVERIFY(!primo.aperto);
        QCOMPARE(spia.count(), 1);
        QCOMPARE(c.indice(), 1);

        // Second click: the menu opens under the arrow, the current value checked.
        MenuVisto secondo;
        // Position 2 is the third entry, whose value is 3, so the callback must receive 3.
        rispondi_menu(secondo, 2);
        QTest::mouseClick(c.pulsanti[1], Qt::LeftButton);
        // Already filled in without processEvents, because the click returns only after the menu
        // has closed.
        QVERIFY(secondo.aperto);
        QCOMPARE(secondo.voci, QStringList({"Tag 1", "Tag 2", "Tag 3"}));
        QCOMPARE(secondo.spunte, QList<bool>({false, true, false}));
        QPushButton* freccia = c.freccia(1);
        QCOMPARE(secondo.posizione, freccia->mapToGlobal(QPoint(0, freccia->height())));
        QCOMPARE(scelti, QVariantList({3}));
        QCOMPARE(c.valore_menu(1), QVariant(3));
        // Picking neither chooses nor relabels: the caller does that.
        QCOMPARE(spia.count(), 1);
        QCOMPARE(c.pulsanti[1]->text(), QStringLiteral("Tag 1"));

        // The arrow opens the menu also while the segment is not chosen; Escape picks nothing.
        c.imposta_indice(0);
        // Marks value 1 as current without calling the callback: `scelti` still holds only the one
        // pick afterwards.
        c.segna_valore_menu(1, 1);
        MenuVisto terzo;
        rispondi_menu(terzo, -1);
        QTest::mouseClick(freccia, Qt::LeftButton);
        QVERIFY(terzo.aperto);
        QCOMPARE(terzo.spunte, QList<bool>({true, false, false}));
        QCOMPARE(c.indice(), 0);
        QCOMPARE(scelti.size(), 1);
        QCOMPARE(c.valore_menu(1), QVariant(1));

        c.segna_valore_menu(2, 9); // no menu there: ignored
        // An invalid QVariant stands for no menu, so asking about such a segment needs no check
        // beforehand.
        QCOMPARE(c.valore_menu(2), QVariant());
    }

    void segmentato_menu_vuoto_non_si_apre() {
        ControlloSegmentato c({"A", "B"});
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c, ATTESA_MASSIMA_MS));
        c.imposta_menu(0, {}, [](const QVariant&) {});
        MenuVisto visto;
        // One timer covers all four attempts, since it fires in the first event loop to run: that
        // of a menu opened by mistake, or processEvents at the end.
        rispondi_menu(visto, -1);
        // Segment 0 is chosen from the start, so with entries in its menu this click would open it
        // straight away.
        QTest::mouseClick(c.pulsanti[0], Qt::LeftButton); // chosen, with an empty menu
        QTest::mouseClick(c.freccia(0), Qt::LeftButton);
        c.apri_menu(0);
        c.apri_menu(1); // no menu at all
        QCoreApplication::processEvents();
        QVERIFY(!visto.aperto);
    }

private:
    SondaFinta sonda_;
};

QTEST_MAIN(TestPulsanti)
#include "test_pulsanti.moc"
