/*
 * Checks the two clickable cards, CardIngresso and PiastrellaDati: their look when built, what
 * switching them off and on does to icon, text, tooltip and cursor, the arrow and border, and the
 * click signal. The tests share one theme, reached through tema(), with a fake probe standing in
 * for the desktop. It starts light at scale 1.0, and expected colours come from CHIARO, so the
 * test that switches to dark goes back to light before it ends. Hover is driven by events sent
 * straight to the widget, while geometry and pixels are read only after the window has been
 * exposed.
 */
#include "colori.h"
#include "sonda_finta.h"
#include "supporto/attese.h"
#include "ui/componenti/card.h"
#include "ui/tema/gestore_tema.h"

#include <QApplication>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>

namespace {

// Sends the event directly, so no real pointer has to move. sendEvent returns after the widget has
// handled it, so the caller can check the result on its next line, and the event can live on the
// stack.
void entra(QWidget* w) {
    QEnterEvent evento(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(w, &evento);
}

// Leave carries no position, so a plain QEvent is enough.
void esce(QWidget* w) {
    QEvent evento(QEvent::Leave);
    QApplication::sendEvent(w, &evento);
}

// Handed to cards that depend on the price list, as the text to show while they are switched off.
const QString PRIMA_IL_LISTINO = QStringLiteral("Prima carica il tuo listino.");

} // namespace

class TestCard : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. The probe goes in first, so the fake one is already there
    // when the theme is applied.
    void initTestCase() {
        tema().imposta_sonda(&sonda_);
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }
    // The theme was given the address of a member of this object, so it is detached while that
    // member still exists.
    void cleanupTestCase() { tema().imposta_sonda(nullptr); }

    void card_costruita() {
        CardIngresso card(QStringLiteral("Magazzino e fatture"),
                          QStringLiteral("Giacenze, fatture e CSV per la cassa"),
                          QStringLiteral("magazzino"));
        QVERIFY(card.cliccabile());
        QCOMPARE(card.minimumHeight(), 128);
        QCOMPARE(card.layout()->contentsMargins(), QMargins(20, 18, 20, 18));
        QCOMPARE(card.badge->size(), QSize(44, 44));
        QCOMPARE(card.badge->property("badge").toString(), QStringLiteral("true"));
        QCOMPARE(card.icona->nome(), QStringLiteral("magazzino"));
        QCOMPARE(card.icona->colore(), QStringLiteral("marca"));
        QCOMPARE(card.icona->size(), QSize(22, 22));
        QCOMPARE(card.freccia->nome(), QStringLiteral("freccia_su"));
        // isHidden reads the widget's own flag, so it means something even here, where the card is
        // not shown; isVisible would be false in any case.
        QVERIFY(card.freccia->isHidden());
        QCOMPARE(card.titolo->property("ruolo").toString(), QStringLiteral("titolo_card"));
        QCOMPARE(card.descrizione->property("ruolo").toString(), QStringLiteral("secondario"));
        QCOMPARE(card.desc, QStringLiteral("Giacenze, fatture e CSV per la cassa"));
    }

    // The columns "accesa" and "testo_spenta" are what to expect after a request to switch off. In
    // the row "senza listino" the card goes off and shows the fallback text instead of "Normale".
    void card_abilitata_data() {
        QTest::addColumn<bool>("richiede");
        QTest::addColumn<QString>("vuoto");
        QTest::addColumn<bool>("accesa");
        QTest::addColumn<QString>("testo_spenta");
        // A card that does not need the price list ignores the request and stays on, even though
        // it has a fallback text.
        QTest::newRow("non dipende dal listino") << false << PRIMA_IL_LISTINO << true << "Normale";
        QTest::newRow("senza listino") << true << PRIMA_IL_LISTINO << false << PRIMA_IL_LISTINO;
        // With no fallback text the card still goes off, but it keeps its own description.
        QTest::newRow("senza testo di riserva") << true << QString() << false << "Normale";
    }
    void card_abilitata() {
        QFETCH(bool, richiede);
        QFETCH(QString, vuoto);
        QFETCH(bool, accesa);
        QFETCH(QString, testo_spenta);
        CardIngresso card(QStringLiteral("Cerca e modifica"), QStringLiteral("Normale"),
                          QStringLiteral("cerca"), richiede, vuoto);
        card.imposta_abilitata(false);
        QCOMPARE(card.isEnabled(), accesa);
        QCOMPARE(card.descrizione->text(), testo_spenta);
        QCOMPARE(card.icona->colore(), accesa ? QStringLiteral("marca") : QStringLiteral("tenue2"));
        // The colour name alone could change without a redraw, so the drawn pixels are compared
        // too.
        QCOMPARE(colore_opaco(card.icona->pixmap()), QColor(accesa ? CHIARO.marca : CHIARO.tenue2));
        QCOMPARE(card.badge->property("badge").toString(),
                 accesa ? QStringLiteral("true") : QStringLiteral("false"));
        QCOMPARE(card.cursor().shape(), accesa ? Qt::PointingHandCursor : Qt::ArrowCursor);

        // The page replaces the description before switching the card on.
        card.desc = QStringLiteral("Nuova descrizione");
        // The label must take the current desc, not the text given at construction. This holds in
        // the first row as well, where the card was on all along.
        card.imposta_abilitata(true);
        QVERIFY(card.isEnabled());
        QCOMPARE(card.descrizione->text(), QStringLiteral("Nuova descrizione"));
        QCOMPARE(card.icona->colore(), QStringLiteral("marca"));
        QCOMPARE(card.badge->property("badge").toString(), QStringLiteral("true"));
        QCOMPARE(card.cursor().shape(), Qt::PointingHandCursor);
    }

    void card_freccia() {
        CardIngresso card(QStringLiteral("Strumenti"), QStringLiteral("Prezzi e codici"),
                          QStringLiteral("strumenti"), true, PRIMA_IL_LISTINO);
        card.resize(360, 150);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card, ATTESA_MASSIMA_MS));
        // Positions are settled once the window is exposed. They are taken while the arrow is
        // hidden, to compare with those after it appears.
        const QRect titolo = card.titolo->geometry();
        const QRect freccia = card.freccia->geometry();

        entra(&card);
        QVERIFY(card.freccia->isVisible());
        // Showing a widget can queue a layout request. Flushing it first makes the comparison see
        // the new layout; otherwise a title that moved could go unnoticed.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(card.titolo->geometry(), titolo); // its place was kept while hidden
        QCOMPARE(card.freccia->geometry(), freccia);
        QVERIFY(freccia.top() < card.badge->geometry().center().y()); // aligned to the top
        esce(&card);
        QVERIFY(card.freccia->isHidden());

        // Never on a disabled card; switching off hides an arrow that showed.
        entra(&card);
        card.imposta_abilitata(false);
        QVERIFY(card.freccia->isHidden());
        // Qt withholds mouse and key input from a disabled widget, but not Enter events, so the
        // card itself has to refuse to show the arrow.
        entra(&card);
        QVERIFY(card.freccia->isHidden());
    }

    void attivate_da_tastiera() {
        CardIngresso card(QStringLiteral("Magazzino"), QStringLiteral("Giacenze"),
                          QStringLiteral("magazzino"));
        PiastrellaDati piastrella(QStringLiteral("Marche"), QStringLiteral("tag"));
        // The list needs a single element type, hence the casts to the common base.
        for (Scheda* s : {static_cast<Scheda*>(&card), static_cast<Scheda*>(&piastrella)}) {
            s->show();
            QVERIFY(QTest::qWaitForWindowExposed(s, ATTESA_MASSIMA_MS));
            // A new spy for each card starts from zero: Return, Space and one left click make 3.
            QSignalSpy spia(s, &Scheda::cliccata);
            QTest::keyClick(s, Qt::Key_Return);
            QTest::keyClick(s, Qt::Key_Space);
            QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(10, 10));
            QCOMPARE(spia.count(), 3);
        }
    }

    void piastrella() {
        PiastrellaDati p(QStringLiteral("Reparti e IVA"), QStringLiteral("iva"), true,
                         PRIMA_IL_LISTINO);
        QCOMPARE(p.minimumHeight(), 60);
        QCOMPARE(p.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(p.layout()->contentsMargins(), QMargins(16, 12, 14, 12));
        QCOMPARE(p.icona->size(), QSize(20, 20));
        QCOMPARE(p.titolo->property("ruolo").toString(), QStringLiteral("sottotitolo"));
        QVERIFY(p.titolo->wordWrap());
        // Set while the tile is on. Switching off swaps the tooltip for the fallback text, and
        // switching on must bring this one back.
        p.imposta_suggerimento(QStringLiteral("Reparti, categorie e aliquote"));
        QCOMPARE(p.toolTip(), QStringLiteral("Reparti, categorie e aliquote"));

        p.imposta_abilitata(false);
        QVERIFY(!p.isEnabled());
        QCOMPARE(p.toolTip(), PRIMA_IL_LISTINO);
        QCOMPARE(p.icona->colore(), QStringLiteral("tenue2"));
        QCOMPARE(p.cursor().shape(), Qt::ArrowCursor);
        p.imposta_abilitata(true);
        QCOMPARE(p.toolTip(), QStringLiteral("Reparti, categorie e aliquote"));
        QCOMPARE(p.icona->colore(), QStringLiteral("marca"));
        QCOMPARE(p.cursor().shape(), Qt::PointingHandCursor);

        PiastrellaDati senza(QStringLiteral("Fornitori"), QStringLiteral("fornitori"), true,
                             PRIMA_IL_LISTINO);
        senza.imposta_abilitata(false);
        QCOMPARE(senza.toolTip(), PRIMA_IL_LISTINO);
        senza.imposta_abilitata(true);
        // With no hint of its own the tile must return to an empty tooltip, not keep the fallback
        // text.
        QCOMPARE(senza.toolTip(), QString());

        // Built without the dependency on the price list, so the request to switch off has no
        // effect.
        PiastrellaDati libera(QStringLiteral("Guida"), QStringLiteral("guida"));
        libera.imposta_abilitata(false);
        QVERIFY(libera.isEnabled());
    }

    void piastrella_bordo_segue_il_tema() {
        // Inside a window, the pointer away from it: a hovered tile has the brand border.
        QWidget finestra;
        // On the heap because the window becomes its parent and deletes it. The parent is set
        // before show(), so the tile appears together with the window.
        auto* pp = new PiastrellaDati(QStringLiteral("Esporta"), QStringLiteral("esporta"));
        PiastrellaDati& p = *pp;
        pp->setParent(&finestra);
        pp->setGeometry(20, 20, 240, 60);
        finestra.resize(300, 200);
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra, ATTESA_MASSIMA_MS));
        // The tile covers x from 20 to 259 and y from 20 to 79, so this point is well outside it.
        QTest::mouseMove(&finestra, QPoint(290, 190));
        // Renders the tile afresh at each call and reads the leftmost pixel at mid height, row 30
        // of 60, away from the corners.
        auto bordo = [&p] { return QColor(p.grab().toImage().pixel(0, p.height() / 2)); };
        const QColor ordinario = bordo();
        QCOMPARE(ordinario, QColor(CHIARO.bordo));

        // The tile keeps the colour's name, while its style sheet holds the value from the current
        // theme. That is why the switch to dark below must rewrite the sheet.
        p.imposta_bordo(QStringLiteral("verde"));
        QCOMPARE(p.bordo(), QStringLiteral("verde"));
        QVERIFY(p.styleSheet().contains(CHIARO.verde));
        QCOMPARE(bordo(), QColor(CHIARO.verde));

        tema().imposta(QStringLiteral("scuro"));
        QVERIFY(p.styleSheet().contains(SCURO.verde));
        QCOMPARE(bordo(), QColor(SCURO.verde));
        tema().imposta(QStringLiteral("chiaro"));

        // Without an argument the tile drops its own style sheet and the application's border
        // shows again. Applying the theme once more must not bring a sheet back.
        p.imposta_bordo();
        QCOMPARE(p.styleSheet(), QString());
        QCOMPARE(bordo(), QColor(CHIARO.bordo));
        tema().applica();
        QCOMPARE(p.styleSheet(), QString());
    }

private:
    SondaFinta sonda_;
};

// Supplies main() with the application object. The moc file is included below because the class
// with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestCard)
#include "test_card.moc"
