/*
 * Checks the shared theme: how mode and scale become the application's style sheet, palette and
 * font, how automatic mode follows the desktop probe, how settings select both, and how icons are
 * recoloured. Before each test init installs the fake probe, and afterwards cleanup detaches it
 * and stores light at 1.0 without applying it. The application can therefore still wear the look
 * of the previous test, so tests that depend on a look set it themselves. The system probe test
 * has to stay first, because it reads the palette before a theme has replaced it.
 */
#include "sonda_finta.h"
#include "supporto/variabile_ambiente.h"
#include "ui/componenti/base.h"
#include "ui/tema/gestore_tema.h"
#include "ui/tema/icone.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPushButton>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>

#include <optional>

class TestGestoreTema : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The desktop of the machine running the tests must not answer for the system probe.
        bus_assente_.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-test-bus");
    }
    // The optional lets the variable be held from initTestCase until here, across all the tests,
    // instead of for a single scope.
    void cleanupTestCase() { bus_assente_.reset(); }
    void init() { tema().imposta_sonda(&sonda_); }
    // The last argument stores the values without applying them, which spares a restyling after
    // each test.
    void cleanup() {
        tema().imposta_sonda(nullptr);
        tema().imposta(QStringLiteral("chiaro"), 1.0, false);
    }

    void sonda_di_sistema_senza_portale() {
        // The portal's 0 means no preference and gives an empty optional, which is different from
        // a definite "not dark".
        QCOMPARE(SondaSistema::da_valore_portale(0), std::optional<bool>());
        QCOMPARE(SondaSistema::da_valore_portale(1), std::optional<bool>(true));
        QCOMPARE(SondaSistema::da_valore_portale(2), std::optional<bool>(false));
        // No portal answers here: the platform palette decides, read before any theme
        // applies its own (this runs first).
        SondaSistema sonda;
        QCOMPARE(sonda.scuro(), std::optional<bool>(false));
    }

    void automatico_segue_il_desktop() {
        // The probe is light before automatic mode is chosen, so the later switch to dark is a
        // real change.
        sonda_.passa_a(false);
        tema().imposta(QStringLiteral("Automatico"), 1.0);
        QCOMPARE(tema().modo(), QStringLiteral("auto"));
        QCOMPARE(tema().tavolozza().nome, QStringLiteral("chiaro"));

        // Created after the set-up, so it counts only what the probe causes.
        QSignalSpy spia(&tema(), &GestoreTema::cambiato);
        sonda_.passa_a(true);
        QCOMPARE(spia.count(), 1);
        // The mode stays automatic; the effective mode is the look it currently resolves to.
        QCOMPARE(tema().modo_effettivo(), QStringLiteral("scuro"));
        QCOMPARE(qApp->palette().color(QPalette::Window), QColor(SCURO.sfondo));
        QVERIFY(qApp->styleSheet().contains(SCURO.marca_tenue));
        QCOMPARE(tema().colore(QStringLiteral("verde")), SCURO.verde);

        // A desktop that stops telling falls back to the light look.
        sonda_.passa_a(std::nullopt);
        // Going from dark to unknown changes the look, so it counts as a second signal.
        QCOMPARE(spia.count(), 2);
        QCOMPARE(qApp->palette().color(QPalette::Window), QColor(CHIARO.sfondo));
    }

    void modo_fisso_ignora_il_desktop() {
        tema().imposta(QStringLiteral("Scuro"));
        QSignalSpy spia(&tema(), &GestoreTema::cambiato);
        // Both values are sent, so at least one is a real change whatever the probe held before.
        sonda_.passa_a(false);
        sonda_.passa_a(true);
        QCOMPARE(spia.count(), 0);
        QCOMPARE(tema().tavolozza().nome, QStringLiteral("scuro"));
    }

    void etichetta_e_valore_interno_uguali() {
        tema().imposta(QStringLiteral("Chiaro"));
        const QString da_etichetta = qApp->styleSheet();
        tema().imposta(QStringLiteral("scuro"));
        // Shows that the sheet really changed in between, so the equality below is not just a
        // sheet left untouched.
        QVERIFY(qApp->styleSheet() != da_etichetta);
        tema().imposta(QStringLiteral("chiaro"));
        QCOMPARE(qApp->styleSheet(), da_etichetta);
        QCOMPARE(qApp->palette().color(QPalette::Highlight), QColor(CHIARO.marca));
        QCOMPARE(qApp->palette().color(QPalette::PlaceholderText), QColor(CHIARO.tenue2));
    }

    void imposta_senza_applicare() {
        tema().imposta(QStringLiteral("chiaro"), 1.0);
        QSignalSpy spia(&tema(), &GestoreTema::cambiato);
        const QString prima = qApp->styleSheet();
        // With false as last argument, mode and scale are only remembered: no signal and no new
        // sheet until applica() is called.
        tema().imposta(QStringLiteral("Scuro"), 1.22, false);
        QCOMPARE(spia.count(), 0);
        QCOMPARE(qApp->styleSheet(), prima);
        tema().applica();
        QCOMPARE(spia.count(), 1);
        QVERIFY(qApp->styleSheet().contains(SCURO.sfondo));
    }

    void dalle_impostazioni() {
        struct Caso {
            Json valori;
            QString modo;
            double scala;
        };
        // Known labels map to a mode and a scale. An unknown label or a value that is not text
        // falls back to dark, and an unknown font size to 1.0.
        const Caso casi[] = {
            {Json{{"tema", "Chiaro"}, {"font", "Grande"}}, QStringLiteral("chiaro"), 1.22},
            {Json{{"tema", "Automatico"}, {"font", "Piccolo"}}, QStringLiteral("auto"), 0.85},
            {Json{{"tema", "Azzurro"}, {"font", "Enorme"}}, QStringLiteral("scuro"), 1.0},
            {Json{{"tema", 3}}, QStringLiteral("scuro"), 1.0},
            {Json::object(), QStringLiteral("scuro"), 1.0},
        };
        for (const Caso& c : casi) {
            Config cfg = config_predefinita();
            // Laid over the defaults, so the empty object in the last row checks the defaults
            // themselves.
            cfg.update(c.valori);
            tema().imposta_da_config(cfg, false);
            QCOMPARE(tema().modo(), c.modo);
            QCOMPARE(tema().scala(), c.scala);
        }
        // Start-up reads the shared settings, then applies once.
        pubblica_config([] {
            Config cfg = config_predefinita();
            cfg["tema"] = "Scuro";
            cfg["font"] = "Medio";
            return cfg;
        }());
        QSignalSpy spia(&tema(), &GestoreTema::cambiato);
        // Without arguments it takes the published settings and applies them at once, with a
        // single signal.
        tema().imposta_da_config();
        QCOMPARE(spia.count(), 1);
        QCOMPARE(qApp->palette().color(QPalette::Window), QColor(SCURO.sfondo));
        ripristina_stato_condiviso();
    }

    void scala_sui_widget_veri_data() {
        QTest::addColumn<double>("scala");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("secondario");
        QTest::addColumn<int>("pulsante");
        // Text sizes are scaled and rounded: 13 * 0.85 = 11.05 gives 11, and 12 * 1.22 = 14.64
        // gives 15. The last column is a least height, which at the small scale stays at the 34 of
        // the medium one.
        QTest::newRow("Piccolo") << 0.85 << 11 << 10 << 34;
        QTest::newRow("Medio") << 1.0 << 13 << 12 << 34;
        QTest::newRow("Grande") << 1.22 << 16 << 15 << 42;
    }
    void scala_sui_widget_veri() {
        QFETCH(double, scala);
        QFETCH(int, base);
        QFETCH(int, secondario);
        QFETCH(int, pulsante);
        tema().imposta(QStringLiteral("chiaro"), scala);
        QCOMPARE(qApp->font().pixelSize(), base);
        Etichetta etichetta(QStringLiteral("Nota"), QStringLiteral("secondario"));
        // The label is not shown, so the style sheet has to be applied explicitly before its font
        // can be read.
        etichetta.ensurePolished();
        QCOMPARE(etichetta.font().pixelSize(), secondario);
        QPushButton pulsante_vero(QStringLiteral("Ok"));
        pulsante_vero.ensurePolished();
        // A lower bound, because the style may ask for more. On failure the message gives the
        // actual height.
        QVERIFY2(pulsante_vero.minimumSizeHint().height() >= pulsante,
                 qPrintable(QString::number(pulsante_vero.minimumSizeHint().height())));
    }

    void font_inclusi_caricati() {
        tema().applica();
        QVERIFY(tema().font_caricati());
        QCOMPARE(tema().famiglia(), QStringLiteral("Inter"));
        // A QFont reports the family it was asked for even if that is not installed, so the font
        // database is checked as well.
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Inter")));
        QCOMPARE(qApp->font().family(), QStringLiteral("Inter"));
    }

    void pixmap_ricolorato() {
        tema().imposta(QStringLiteral("chiaro"));
        const QPixmap bianco = tema().pixmap(QStringLiteral("ok"), QStringLiteral("#FFFFFF"), 18);
        // Size 18 is in logical pixels; at the default ratio of 2 that makes 36 device pixels a
        // side.
        QCOMPARE(bianco.size(), QSize(36, 36));
        QCOMPARE(bianco.devicePixelRatio(), 2.0);
        // Comparing whole sets also rules out a blank drawing and a second opaque colour.
        QCOMPARE(colori_opachi(bianco), QSet<QRgb>{qRgb(255, 255, 255)});

        const QPixmap verde = tema().pixmap(QStringLiteral("ok"), QStringLiteral("verde"), 18);
        QCOMPARE(colori_opachi(verde), QSet<QRgb>{QColor(CHIARO.verde).rgb()});
        // Rendered once per process.
        QCOMPARE(tema().pixmap(QStringLiteral("ok"), QStringLiteral("verde"), 18).cacheKey(),
                 verde.cacheKey());
        // The same icon is already cached at ratio 2, so the cache must tell ratios apart or this
        // would come back as 36 by 36.
        QCOMPARE(tema().pixmap(QStringLiteral("ok"), QStringLiteral("verde"), 18, 1.0).size(),
                 QSize(18, 18));

        tema().imposta(QStringLiteral("scuro"));
        // Same name, colour name and size as before: the cached light green must not be returned
        // under the dark theme.
        const QPixmap verde_scuro =
            tema().pixmap(QStringLiteral("ok"), QStringLiteral("verde"), 18);
        QCOMPARE(colori_opachi(verde_scuro), QSet<QRgb>{QColor(SCURO.verde).rgb()});
    }

    void ogni_icona_usata_esiste() {
        // The names the interface asks for.
        QStringList nomi{"apri",      "avanti",     "avviso",     "backup",        "carica_file",
                         "cartella",  "cerca",      "clienti",    "errore",        "esporta",
                         "fornitori", "freccia_su", "guida",      "importa_smart", "impostazioni",
                         "indietro",  "info",       "iva",        "lista",         "magazzino",
                         "modifica",  "ok",         "ripristina", "scheda",        "sincronizza",
                         "spunta",    "strumenti",  "tag",        "trascina",      "varianti",
                         "vendita",   "vuoto"};
        // The product editor's and the quality check's.
        nomi << "filtri"
             << "controlli"
             << "elimina"
             << "salva";
        // The stock pages'.
        nomi << "csv"
             << "fattura";
        // Each name must give a drawing, take the requested colour in place of currentColor, parse
        // as SVG and leave something visible.
        for (const QString& nome : nomi) {
            const QByteArray svg = icone::svg_colorato(nome, QStringLiteral("#123456"));
            QVERIFY2(!svg.isEmpty(), qPrintable(nome));
            QVERIFY2(svg.contains("#123456") && !svg.contains("currentColor"), qPrintable(nome));
            QSvgRenderer disegno(svg);
            QVERIFY2(disegno.isValid(), qPrintable(nome));
            // A well-formed SVG can still draw nothing, so at least one opaque pixel is required.
            QVERIFY2(!colori_opachi(icone::pixmap(nome, QStringLiteral("#123456"))).isEmpty(),
                     qPrintable(nome));
        }
    }

private:
    // The colours of the pixels drawn fully opaque.
    static QSet<QRgb> colori_opachi(const QPixmap& p) {
        const QImage img = p.toImage().convertToFormat(QImage::Format_ARGB32);
        QSet<QRgb> colori;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                // Pixels on smoothed edges are partly transparent, and their colour can be off by
                // rounding, so they are left out.
                if (qAlpha(c) == 255) {
                    colori.insert(qRgb(qRed(c), qGreen(c), qBlue(c)));
                }
            }
        }
        return colori;
    }

    // A member, so that its address stays valid from init to cleanup of every test.
    SondaFinta sonda_;
    std::optional<VariabileAmbienteTest> bus_assente_;
};

// Gives this file its own main(), so its theme starts out unaffected by the other test classes.
QTEST_MAIN(TestGestoreTema)
#include "test_gestore_tema.moc"
