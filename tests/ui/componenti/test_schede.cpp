/*
 * Runs Qt Test checks on a tabbed page container, whose page stack, list of names and segmented
 * bar must stay in step, and on a status line with a text and a level. The container is driven
 * from both ends: by calls to mostra, which must reach the stack and the bar, and by clicks on the
 * bar, which must come back as the cambiata signal. Each test builds its own widgets, while the
 * theme is shared and set to light before the first test, so that colours can be compared with
 * CHIARO.
 */
#include "sonda_finta.h"
#include "supporto/attese.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/schede.h"
#include "ui/tema/gestore_tema.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

class TestSchede : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots. The theme is given the address of a member,
    // so the probe lives as long as the tests do.
    void initTestCase() {
        tema().imposta_sonda(&sonda_);
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }
    // Detaches the probe while it still exists, so that the theme is not left with a pointer into
    // a destroyed test object.
    void cleanupTestCase() { tema().imposta_sonda(nullptr); }

    void add_e_mostra() {
        SchedeSelezione schede;
        QSignalSpy spia(&schede, &SchedeSelezione::cambiata);
        QCOMPARE(schede.corrente(), QString());
        // The bar exists only once there is a page to put on it.
        QVERIFY(schede.barra == nullptr);

        QWidget* reparti = schede.add(QStringLiteral("Reparti"));
        QVERIFY(reparti != nullptr);
        // The first page is shown as soon as it is added and announces itself, which is why the
        // spy is attached before the first add.
        QCOMPARE(spia.count(), 1);
        QCOMPARE(spia.at(0).at(0).toString(), QStringLiteral("Reparti"));
        QCOMPARE(schede.corrente(), QStringLiteral("Reparti"));
        QCOMPARE(schede.pila->currentWidget(), reparti);

        auto* propria = new QLabel(QStringLiteral("Categorie"));
        // A widget passed in becomes the page itself and is returned; without one, add supplies
        // the page.
        QCOMPARE(schede.add(QStringLiteral("Categorie"), propria), propria);
        schede.add(QStringLiteral("Clienti"));
        QCOMPARE(spia.count(), 1); // later pages change nothing
        QCOMPARE(schede.corrente(), QStringLiteral("Reparti"));
        QCOMPARE(schede.nomi, QStringList({"Reparti", "Categorie", "Clienti"}));
        QCOMPARE(schede.barra->voci(), schede.nomi);
        QCOMPARE(schede.barra->indice(), 0);
        QCOMPARE(schede.pagina(QStringLiteral("Categorie")), propria);
        QCOMPARE(schede.pagina(QStringLiteral("Fornitori")), nullptr);

        // This spy has to follow the last add, because adding a page replaces the bar and a spy on
        // the old one would hear nothing.
        QSignalSpy spia_barra(schede.barra, &ControlloSegmentato::cambiato);
        schede.mostra(QStringLiteral("Clienti"));
        QCOMPARE(spia.count(), 2);
        QCOMPARE(schede.pila->currentWidget(), schede.pagina(QStringLiteral("Clienti")));
        QCOMPARE(schede.barra->valore(), QStringLiteral("Clienti"));
        QCOMPARE(spia_barra.count(), 0); // the bar is set without emitting

        schede.mostra(QStringLiteral("Clienti")); // the shown page emits again
        QCOMPARE(spia.count(), 3);
        schede.mostra(QStringLiteral("Fornitori")); // unknown: nothing
        QCOMPARE(spia.count(), 3);
        QCOMPARE(schede.corrente(), QStringLiteral("Clienti"));
    }

    void la_barra_cambia_pagina_e_si_rinnova() {
        SchedeSelezione schede;
        schede.resize(600, 300);
        schede.add(QStringLiteral("Reparti"));
        schede.add(QStringLiteral("Categorie"));
        schede.show();
        QVERIFY(QTest::qWaitForWindowExposed(&schede, ATTESA_MASSIMA_MS));
        // Attached after both adds, so the emission for the first page is not counted and the
        // click below is entry 0.
        QSignalSpy spia(&schede, &SchedeSelezione::cambiata);

        QTest::mouseClick(schede.barra->pulsanti[1], Qt::LeftButton);
        QCOMPARE(spia.count(), 1);
        QCOMPARE(spia.at(0).at(0).toString(), QStringLiteral("Categorie"));
        QCOMPARE(schede.corrente(), QStringLiteral("Categorie"));

        // A new page brings a new bar, set to the page shown; a segment hidden on the old bar
        // is not hidden on the new one.
        schede.barra->pulsanti[0]->hide();
        // A QPointer turns null when its widget is destroyed, so it serves both for the comparison
        // now and for the check that the old bar is really gone.
        QPointer<ControlloSegmentato> vecchia = schede.barra;
        schede.add(QStringLiteral("IVA"));
        QVERIFY(schede.barra != vecchia);
        QCOMPARE(schede.barra->valore(), QStringLiteral("Categorie"));
        QVERIFY(!schede.barra->pulsanti[0]->isHidden());
        // Rebuilding the bar and setting its value again must not look like a change of page: the
        // count is still the 1 from the click.
        QCOMPARE(spia.count(), 1);
        // Objects passed to deleteLater go only when this event is delivered, so it is sent by
        // hand instead of waiting for the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(vecchia.isNull());

        // The bar sits centred above the pages.
        QTRY_VERIFY_WITH_TIMEOUT(schede.barra->isVisible(), ATTESA_MASSIMA_MS);
        // One pixel of slack covers integer rounding: in a width of 600 a bar 200 wide starting at
        // 200 has its centre at (200 + 399) / 2 = 299, while half the width is 300.
        const auto centrata = [&] {
            return qAbs(schede.barra->geometry().center().x() - schede.width() / 2) <= 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(centrata(), ATTESA_MASSIMA_MS);
        QVERIFY(schede.barra->geometry().bottom() < schede.pila->geometry().top());
    }

    void riga_stato_data() {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("livello");
        QTest::addColumn<QString>("ruolo");
        QTest::addColumn<QString>("colore");
        QTest::addColumn<bool>("visibile");
        QTest::newRow("avviso") << "Da salvare"
                                << "avviso"
                                << "arancio" << CHIARO.arancio << true;
        QTest::newRow("errore") << "Non salvato"
                                << "errore"
                                << "rosso" << CHIARO.rosso << true;
        QTest::newRow("ok") << "Salvato"
                            << "ok"
                            << "verde" << CHIARO.verde << true;
        QTest::newRow("tenue") << "12 righe"
                               << "tenue"
                               << "secondario" << CHIARO.tenue << true;
        // An unknown level gets the same role and colour as "tenue".
        QTest::newRow("sconosciuto") << "12 righe"
                                     << "boh"
                                     << "secondario" << CHIARO.tenue << true;
        // An empty text hides the line, yet role and colour still follow the level.
        QTest::newRow("vuoto") << ""
                               << "errore"
                               << "rosso" << CHIARO.rosso << false;
    }
    void riga_stato() {
        QFETCH(QString, testo);
        QFETCH(QString, livello);
        QFETCH(QString, ruolo);
        QFETCH(QString, colore);
        QFETCH(bool, visibile);
        QWidget finestra;
        auto* riga = new RigaStato(&finestra);
        finestra.show();
        // isVisible is false for a child of a window that is not shown, so without this wait the
        // next check would pass for the wrong reason.
        QVERIFY(QTest::qWaitForWindowExposed(&finestra, ATTESA_MASSIMA_MS));
        QVERIFY(!riga->isVisible()); // hidden when built
        QVERIFY(riga->testo->wordWrap());
        // An earlier message leaves the line shown and green, so each row must replace a state; in
        // the "vuoto" row the line has to be hidden again, not just stay hidden.
        riga->imposta(QStringLiteral("prima"), QStringLiteral("ok"));
        riga->imposta(testo, livello);
        QCOMPARE(riga->isVisible(), visibile);
        QCOMPARE(riga->testo->text(), testo);
        QCOMPARE(riga->testo->property("ruolo").toString(), ruolo);
        QCOMPARE(riga->testo->palette().color(QPalette::WindowText), QColor(colore));
    }

private:
    SondaFinta sonda_;
};

QTEST_MAIN(TestSchede)
#include "test_schede.moc"
