/*
 * Checks that a drop-down list wanting more width than the screen has is narrowed and moved to
 * fit. main describes a 400 px screen in a JSON file and names it in QT_QPA_PLATFORM before
 * building QApplication, which reads the variable at construction; the test then opens the list
 * and measures its window.
 */
#include "supporto/attese.h"
#include "ui/dialoghi/modulo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

// A drop-down on a narrow screen: the program runs on an offscreen screen 400 px wide, set up
// before the application starts.
class TestTendinaSchermo : public QObject {
    Q_OBJECT

private slots:
    void lista_larga_resta_nello_schermo() {
        // Without the narrow screen the widths below would prove nothing.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().width(), 400);
        QWidget finestra;
        auto* tendina = new Tendina(&finestra);
        tendina->addItem(QStringLiteral("Breve"));
        // An item about 436 px wide: with the 64 px of room the list would want 500.
        const QFontMetrics metrica(tendina->view()->font());
        QString lungo;
        // Stops before the M that would pass 436 px, so the width comes out close to that with
        // whatever font is in use.
        while (metrica.horizontalAdvance(lungo + QLatin1Char('M')) <= 436) {
            lungo += QLatin1Char('M');
        }
        tendina->addItem(lungo);
        QVERIFY(metrica.horizontalAdvance(lungo) + 64 > 384);
        tendina->resize(120, 30);
        // From x = 200 a 384 px list would end at 584, so it has to shift left to stay within 400.
        finestra.setGeometry(200, 40, 180, 80);
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra, ATTESA_MASSIMA_MS));
        tendina->showPopup();
        QWidget* lista = tendina->view()->window();
        QTRY_VERIFY_WITH_TIMEOUT(lista->isVisible(), ATTESA_MASSIMA_MS);
        // 384 is the 400 px of the screen less 16.
        QCOMPARE(lista->width(), 384);
        QVERIFY(lista->x() >= 0);
        QVERIFY(lista->x() + lista->width() <= 400);
        tendina->hidePopup();
    }
};

int main(int argc, char** argv) {
    QTemporaryDir cartella;
    const QString percorso = cartella.filePath(QStringLiteral("schermo.json"));
    QFile file(percorso);
    if (!file.open(QIODevice::WriteOnly)) {
        return 1;
    }
    file.write(R"({"screens": [{"name": "stretto", "x": 0, "y": 0, "width": 400, "height": 300,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // Closing flushes the text to disk before the platform plugin reads it.
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + percorso.toLocal8Bit());
    QApplication applicazione(argc, argv);
    TestTendinaSchermo prova;
    return QTest::qExec(&prova, argc, argv);
}

#include "test_tendina_schermo.moc"
