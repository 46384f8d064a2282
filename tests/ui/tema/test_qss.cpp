/*
 * Checks the style sheet text built from a palette, a scale, a font family and icon paths, and the
 * helpers that turn setting names into modes, scales and colours. Most tests build a sheet, cut
 * out one rule by its exact selector with a shared helper and look for a declaration inside it.
 * They therefore depend on the layout of the sheet as well as its values: a rule starts on its own
 * line, and a space and a brace follow the selector.
 */
#include "ui/tema/qss.h"
#include "ui/tema/tavolozza.h"
#include "ui/tema/token.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The declarations of the rule whose selector list is exactly `selettore`.
QString regola(const QString& qss, const QString& selettore) {
    // The newline in front and the " {" behind pin both ends of the selector, so QPushButton does
    // not find QPushButton[ruolo="primario"]. A rule on the very first line, with no newline
    // before it, is not found.
    const qsizetype inizio = qss.indexOf(QLatin1Char('\n') + selettore + QStringLiteral(" {"));
    if (inizio < 0) {
        // An empty text contains none of the expected declarations, so a renamed selector makes
        // the calling check fail.
        return {};
    }
    const qsizetype apre = qss.indexOf(QLatin1Char('{'), inizio);
    // Rules do not nest in a Qt style sheet, so the first closing brace ends this one.
    const qsizetype chiude = qss.indexOf(QLatin1Char('}'), apre);
    return qss.mid(apre + 1, chiude - apre - 1);
}

TEST(FoglioStile, NessunSegnapostoSopravvive) {
    for (const Tavolozza* tav : {&CHIARO, &SCURO}) {
        for (double scala : {0.85, 1.0, 1.22}) {
            const QString qss =
                costruisci_qss(*tav, scala, QStringLiteral("Inter"),
                               {{QStringLiteral("giu"), QStringLiteral("/c/a.svg")},
                                {QStringLiteral("spunta"), QStringLiteral("/c/s.svg")}});
            SCOPED_TRACE(tav->nome.toStdString() + " " + std::to_string(scala));
            // The sheet marks its fields with @, so one left in the text is a field that was not
            // replaced.
            EXPECT_FALSE(qss.contains(QLatin1Char('@')));
            // A field replaced inside a longer one would leave its tail behind.
            for (const char* coda : {"_tenue", "_hover", "_premuto", "_forte", "_alterna", "px("}) {
                // If marca were replaced before marca_tenue, the sheet would hold the colour
                // followed by _tenue. The "px(" entry catches a scaled size left as a call.
                EXPECT_FALSE(qss.contains(QLatin1String(coda))) << coda;
            }
            // Finds a number parted from its unit, as in "13 px", which is not a valid length.
            static const QRegularExpression staccato(QStringLiteral(R"(\d px)"));
            EXPECT_FALSE(qss.contains(staccato));
        }
    }
}

TEST(FoglioStile, CampiLunghiNonLettiComeCorti) {
    struct Caso {
        QString selettore;
        QString atteso;
    };
    for (const Tavolozza* tav : {&CHIARO, &SCURO}) {
        const QString qss = costruisci_qss(*tav);
        // Many of these fields have names that begin alike, such as marca, marca_tenue and
        // marca_premuto, or verde and verde_tenue. A short name read in place of a long one puts
        // the wrong colour in the rule.
        const Caso casi[] = {
            {QStringLiteral(R"(QFrame[badge="true"])"),
             QStringLiteral("background: %1;").arg(tav->marca_tenue)},
            {QStringLiteral(R"(QFrame[scheda="true"][cliccabile="true"]:enabled:hover)"),
             QStringLiteral("background: %1; border: 1px solid %2;")
                 .arg(tav->card_hover, tav->marca)},
            {QStringLiteral("QLabel:disabled"), QStringLiteral("color: %1;").arg(tav->tenue2)},
            {QStringLiteral(R"(QLabel[ruolo="secondario"])"),
             QStringLiteral("color: %1;").arg(tav->tenue)},
            {QStringLiteral(R"(QPushButton[ruolo="primario"]:pressed)"),
             QStringLiteral("background: %1;").arg(tav->marca_premuto)},
            {QStringLiteral(R"(QPushButton[ruolo="primario"])"),
             QStringLiteral("background: %1; color: %2;").arg(tav->marca, tav->su_marca)},
            {QStringLiteral("QScrollBar::handle:vertical"),
             QStringLiteral("background: %1;").arg(tav->bordo_forte)},
            {QStringLiteral(R"(QLabel[pillola="ok"])"),
             QStringLiteral("background: %1; color: %2;").arg(tav->verde_tenue, tav->verde)},
            {QStringLiteral("QTableView, QTreeView, QListView"),
             QStringLiteral("alternate-background-color: %1;").arg(tav->riga_alterna)},
        };
        for (const Caso& c : casi) {
            // The rule may hold other declarations too; on failure the message prints its whole
            // body.
            EXPECT_TRUE(regola(qss, c.selettore).contains(c.atteso))
                << tav->nome.toStdString() << ": " << c.selettore.toStdString() << " -> "
                << regola(qss, c.selettore).toStdString();
        }
    }
}

TEST(FoglioStile, DimensioniSeguonoLaScala) {
    struct Caso {
        double scala;
        int base, secondario, sezione, titolo_pagina, numero, pulsante, campo, segmento;
    };
    // Font sizes are the 1.0 row times the scale, rounded: 13 × 1.22 = 15.86 gives 16, and 11 ×
    // 1.22 = 13.42 gives 13. Heights follow another rule: at 0.85 they stay at 34, 32 and 26, and
    // at 1.22 the button is 42 although 34 × 1.22 is only 41.48.
    const Caso casi[] = {
        {0.85, 11, 10, 9, 22, 26, 34, 32, 26},
        {1.0, 13, 12, 11, 26, 30, 34, 32, 26},
        {1.22, 16, 15, 13, 32, 37, 42, 39, 34},
    };
    // The property name and the semicolon enclose the number, so a search for 1px cannot match
    // inside 11px.
    const auto px = [](int n) { return QStringLiteral("font-size: %1px;").arg(n); };
    const auto h = [](int n) { return QStringLiteral("min-height: %1px;").arg(n); };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.scala);
        const QString qss = costruisci_qss(CHIARO, c.scala);
        EXPECT_TRUE(regola(qss, QStringLiteral("*")).contains(px(c.base)));
        EXPECT_TRUE(regola(qss, QStringLiteral(R"(QLabel[ruolo="secondario"])"))
                        .contains(px(c.secondario)));
        EXPECT_TRUE(
            regola(qss, QStringLiteral(R"(QLabel[ruolo="sezione"])")).contains(px(c.sezione)));
        EXPECT_TRUE(regola(qss, QStringLiteral(R"(QLabel[ruolo="titolo_pagina"])"))
                        .contains(px(c.titolo_pagina)));
        EXPECT_TRUE(
            regola(qss, QStringLiteral(R"(QLabel[ruolo="numero"])")).contains(px(c.numero)));
        EXPECT_TRUE(regola(qss, QStringLiteral("QPushButton")).contains(h(c.pulsante)));
        EXPECT_TRUE(
            regola(qss,
                   QStringLiteral(
                       "QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox, QTextEdit, QPlainTextEdit"))
                .contains(h(c.campo)));
        EXPECT_TRUE(regola(qss, QStringLiteral(R"(QPushButton[ruolo="segmento"])"))
                        .contains(h(c.segmento)));
        // The height functions must agree with the min-height written in the sheet for the same
        // scale.
        EXPECT_EQ(altezza_pulsante(c.scala), c.pulsante);
        EXPECT_EQ(altezza_campo(c.scala), c.campo);
        EXPECT_EQ(altezza_segmento(c.scala), c.segmento);
    }
    // 30 × 0.85 = 25.5 rounds up; tiny sizes stop at 8.
    EXPECT_EQ(px_scalati(30, 0.85), 26);
    // 9 × 0.5 = 4.5 is below the default floor, so the floor wins.
    EXPECT_EQ(px_scalati(9, 0.5), 8);
    // The third argument replaces that floor: 13 × 0.5 = 6.5 is raised to 9.
    EXPECT_EQ(px_scalati(13, 0.5, 9), 9);
}

TEST(FoglioStile, RaggiFamigliaEIcone) {
    const QString qss =
        costruisci_qss(SCURO, 1.0, QStringLiteral("DejaVu Sans"),
                       {{QStringLiteral("giu"), QStringLiteral("/tmp/c/apri_98989D.svg")},
                        {QStringLiteral("spunta"), QStringLiteral("/tmp/c/spunta_FFFFFF.svg")}});
    // The family name contains a space, so it has to reach the sheet in quotes.
    EXPECT_TRUE(regola(qss, QStringLiteral("*"))
                    .contains(QStringLiteral(R"(font-family: "DejaVu Sans";)")));
    EXPECT_TRUE(regola(qss, QStringLiteral(R"(QFrame[scheda="true"])"))
                    .contains(QStringLiteral("border-radius: 14px;")));
    EXPECT_TRUE(regola(qss, QStringLiteral(R"(QFrame[scheda="piatta"])"))
                    .contains(QStringLiteral("border-radius: 10px;")));
    EXPECT_TRUE(regola(qss, QStringLiteral("QFrame#ZonaTrascina"))
                    .contains(QStringLiteral("border-radius: 18px;")));
    EXPECT_TRUE(regola(qss, QStringLiteral(R"(QPushButton[ruolo="scheda"])"))
                    .contains(QStringLiteral("border-radius: 6px;")));
    // The arrow takes its path from the key giu, whatever the file itself is called.
    EXPECT_TRUE(regola(qss, QStringLiteral("QComboBox::down-arrow"))
                    .contains(QStringLiteral(R"(image: url("/tmp/c/apri_98989D.svg");)")));
    EXPECT_TRUE(regola(qss, QStringLiteral("QCheckBox::indicator:checked"))
                    .contains(QStringLiteral(R"(image: url("/tmp/c/spunta_FFFFFF.svg");)")));
    // Equal minimum and maximum fix the width, here to the button height at scale 1.0, so the icon
    // button can be square.
    EXPECT_TRUE(regola(qss, QStringLiteral(R"(QPushButton[ruolo="icona"])"))
                    .contains(QStringLiteral("min-width: 34px; max-width: 34px;")));
}

TEST(Impostazioni, ModiEScale) {
    struct Modo {
        QString testo;
        QString atteso;
    };
    // Only the listed spellings count, and case matters: "CHIARO" is not "Chiaro". Empty or
    // unknown text falls back to the dark mode.
    const Modo modi[] = {
        {QStringLiteral("Chiaro"), MODO_CHIARO},
        {QStringLiteral("chiaro"), MODO_CHIARO},
        {QStringLiteral("Scuro"), MODO_SCURO},
        {QStringLiteral("scuro"), MODO_SCURO},
        {QStringLiteral("Automatico"), MODO_AUTO},
        {QStringLiteral("auto"), MODO_AUTO},
        {QString(), MODO_SCURO},
        {QStringLiteral("chiarissimo"), MODO_SCURO},
        {QStringLiteral("CHIARO"), MODO_SCURO},
    };
    for (const Modo& m : modi) {
        EXPECT_EQ(modo_da_testo(m.testo), m.atteso) << m.testo.toStdString();
    }
    EXPECT_DOUBLE_EQ(scala_font(QStringLiteral("Piccolo")), 0.85);
    EXPECT_DOUBLE_EQ(scala_font(QStringLiteral("Medio")), 1.0);
    EXPECT_DOUBLE_EQ(scala_font(QStringLiteral("Grande")), 1.22);
    // An unknown size name gives the normal scale instead of an error.
    EXPECT_DOUBLE_EQ(scala_font(QStringLiteral("Enorme")), 1.0);
}

TEST(Tavolozze, CampiInOrdineELetturaPerNome) {
    const auto campi = campi_tavolozza(CHIARO);
    // ASSERT stops the test here on a wrong count, before front() and back() are called on a list
    // that might be empty.
    ASSERT_EQ(campi.size(), 24u);
    EXPECT_EQ(campi.front().first, QStringLiteral("nome"));
    EXPECT_EQ(campi.back().first, QStringLiteral("ombra"));
    EXPECT_EQ(campo_tavolozza(SCURO, QStringLiteral("marca")), MARCA);
    EXPECT_EQ(campo_tavolozza(CHIARO, QStringLiteral("marca_tenue")), QStringLiteral("#E2E8ED"));
    // An unknown field gives an empty optional, so a caller can tell it from a field with empty
    // text.
    EXPECT_FALSE(campo_tavolozza(CHIARO, QStringLiteral("viola")).has_value());
}

} // namespace
