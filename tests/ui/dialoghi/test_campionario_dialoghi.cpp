/*
 * Each data row names a palette, a box type, its texts and its buttons. The test body fetches one
 * row, sets the theme, builds and shows the box, then checks its geometry and background. The rows
 * are five message cases in two palettes, so ten boxes are drawn. The picture is saved last, and a
 * failed check returns from the body first, so only a box that passed leaves a file.
 */
#include "supporto/attese.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/tema/gestore_tema.h"
#include "ui/tema/tavolozza.h"

#include <QDir>
#include <QImage>
#include <QTest>

// Draws the message boxes in both palettes. With VELMORA_CAMPIONARIO set to a folder, the
// pictures are saved there as PNG to be looked at.
class TestCampionarioDialoghi : public QObject {
    Q_OBJECT

private slots:
    void box_data() {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QStringList>("pulsanti");
        QTest::addColumn<QString>("pericolo");
        for (const QString& modo : {QStringLiteral("chiaro"), QStringLiteral("scuro")}) {
            // Puts the palette in the row name, as in "chiaro_info" and "scuro_info", so that no
            // two rows share a name. It fills the first two columns; the caller must stream the
            // other five in the order of the addColumn calls. QTestData stores a plain literal as
            // a QString, which is why literals fit these columns.
            auto riga = [&](const char* nome) -> QTestData& {
                return QTest::newRow(qPrintable(modo + "_" + nome)) << modo << QString(nome);
            };
            riga("info") << "info"
                         << "Esportazione completata"
                         << "Il file Listino_completo.xlsx è pronto nella cartella Esportazioni."
                         << QStringList{"OK"} << QString();
            riga("avviso") << "avviso"
                           << "Attendi"
                           << "C'è già un'operazione in corso. Aspetta che finisca."
                           << QStringList{"OK"} << QString();
            // The path is one long run without spaces, which makes this the hard case for wrapping
            // within the maximum width.
            riga("errore")
                << "errore"
                << "Errore"
                << "ErroreFile: Impossibile aprire il file "
                   "/home/negozio/Documenti/Fornitori/listino_primavera_2026_definitivo.xlsx: "
                   "il file è danneggiato o non è un foglio Excel."
                << QStringList{"OK"} << QString();
            riga("domanda") << "domanda"
                            << "Salvare le modifiche?"
                            << "Hai modificato 12 prodotti.\nVuoi salvarli prima di uscire?"
                            << QStringList{"Annulla", "No", "Sì"} << QString();
            riga("pericolo")
                << "domanda"
                << "Eliminare il fornitore?"
                << "Il fornitore «Rossi & Figli» e i suoi modelli di listino verranno eliminati."
                << QStringList{"Annulla", "Elimina"} << "Elimina";
        }
    }
    void box() {
        QFETCH(QString, modo);
        QFETCH(QString, nome);
        QFETCH(QString, tipo);
        QFETCH(QString, titolo);
        QFETCH(QString, testo);
        QFETCH(QStringList, pulsanti);
        QFETCH(QString, pericolo);
        // The theme is shared by the whole process, so each row sets its own palette before the
        // box is built.
        tema().imposta(modo, 1.0);

        // An empty cell becomes no value at all, not a button with an empty name.
        DialogoMessaggio d(nullptr, titolo, testo, tipo, pulsanti, std::nullopt,
                           pericolo.isEmpty() ? std::nullopt : std::optional<QString>(pericolo));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d, ATTESA_MASSIMA_MS));
        QTest::qWait(30);
        const QImage immagine = d.grab().toImage();

        // Within its width, the text whole above the buttons, the themed background.
        QVERIFY(d.width() >= 420 && d.width() <= 560);
        QVERIFY(d.etichetta_testo->geometry().bottom() < d.pulsanti[0]->geometry().top());
        // heightForWidth() gives the height the wrapped text needs at the label's real width; a
        // smaller label would cut off its last lines.
        QVERIFY(d.etichetta_testo->height() >=
                d.etichetta_testo->heightForWidth(d.etichetta_testo->width()));
        QCOMPARE(QColor(immagine.pixel(2, 2)), QColor(tema().tavolozza().sfondo));

        const QString cartella = qEnvironmentVariable("VELMORA_CAMPIONARIO");
        if (!cartella.isEmpty()) {
            QDir().mkpath(cartella);
            // Both case and palette are in the name, for example dialogo_info_chiaro.png, so the
            // rows do not overwrite one another.
            QVERIFY(immagine.save(
                QDir(cartella).filePath(QStringLiteral("dialogo_%1_%2.png").arg(nome, modo))));
        }
    }
};

QTEST_MAIN(TestCampionarioDialoghi)
#include "test_campionario_dialoghi.moc"
