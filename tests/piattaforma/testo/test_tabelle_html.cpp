/*
 * Checks how tables are pulled out of HTML as rows of plain text, and how character references are
 * decoded on the way. Strings written in the tests cover spans, nesting, missing end tags and
 * stray markup, and a fixture page runs through decoding and extraction together. Malformed pages
 * are expected to give a result rather than an error.
 */
#include "aiuti_testo.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/testo/decodifica.h"
#include "piattaforma/testo/tabelle_html.h"
#include "supporto/copie_guaste.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

namespace {

using Righe = std::vector<QStringList>;

TEST(RiferimentiHtml, NumericiENominati) {
    struct Caso {
        const char* scritto;
        QString atteso;
    };
    // Decoding is a single pass, so &amp;lt; gives &lt; and not a bare "<". A numeric reference
    // works without its semicolon, a named one does not. Zero and the surrogate D800 are no
    // characters and become U+FFFD, while unknown names stay as written.
    const std::vector<Caso> casi = {
        {"&nbsp;", QString(QChar(0x00A0))},
        {"&euro; &agrave;&Egrave;", QStringLiteral("€ àÈ")},
        {"&#8364;&#x20ac;&#X20AC;", QStringLiteral("€€€")},
        {"&#128;", QStringLiteral("€")}, // as browsers read the Windows-1252 range
        {"&#65", QStringLiteral("A")},
        {"&#0;&#xD800;", QStringLiteral("\uFFFD\uFFFD")},
        {"&amp;lt; &lt;b&gt;", QStringLiteral("&lt; <b>")},
        {"AT&T &inventato; &amp &#;", QStringLiteral("AT&T &inventato; &amp &#;")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.scritto);
        EXPECT_EQ(decodifica_riferimenti(QString::fromUtf8(c.scritto)), c.atteso);
    }
}

TEST(TabelleHtml, CelleRigheEColspan) {
    // Cells and rows without an end tag are closed by the next one, and a cell outside a table is
    // ignored. A colspan that is no number counts as one, and the ">" inside the quoted title does
    // not end the tag.
    auto t =
        tabelle_html(QStringLiteral("<p>fuori <td>ignorata</td></p>"
                                    "<TABLE><Tr><TH colspan=\"3\">Offerte&nbsp;&amp;\n  novità</TH>"
                                    "<tr><td colspan=x>a<BR>b</td><td COLSPAN='99' title=\"x>y\">c"
                                    "<tr><td>  spazi   molti  </td></tr>"
                                    "</table>"));
    ASSERT_EQ(t.size(), 1u);
    QStringList seconda = {QStringLiteral("a b"), QStringLiteral("c")};
    // The span of 99 is cut to 50 columns: "c" and 49 empty fields after it.
    for (int k = 1; k < 50; ++k) {
        seconda << QString();
    }
    Righe attese = {{"Offerte & novità", "", ""}, seconda, {"spazi molti"}};
    EXPECT_EQ(t[0], attese);
}

TEST(TabelleHtml, AnnidateEChiuse) {
    // The inner table ends first, so it comes first, and its text does not leak into the outer
    // cell. Markup in comments and scripts is not read, and a table that is empty or never closed
    // is dropped.
    auto t = tabelle_html(QStringLiteral(
        "<table><tr><td>esterna<table><tr><td>interna</td></tr><tr><td>2</td></tr></table>"
        "</td><td>dopo</td></tr></table>"
        "<!-- <table><tr><td>commento</td></tr></table> -->"
        "<script>var s = '<table><tr><td>codice</td></tr></table>';</script>"
        "<table></table>"
        "<table><tr><td>mai chiusa"));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0], (Righe{{"interna"}, {"2"}}));
    EXPECT_EQ(t[1], (Righe{{"esterna", "dopo"}}));
}

TEST(TabelleHtml, PaginaDiGnumeric) {
    QByteArray dati = leggi_byte(fixture_listini(QStringLiteral("tabella.html")));
    auto t = tabelle_html(decodifica_markup(dati).testo);
    ASSERT_EQ(t.size(), 1u);
    // Values stay text as the page shows them, so "0012" and "12,50" are not turned into numbers.
    Righe attese = {{"Offerte & novità", "", ""},
                    {"Codice", "Descrizione", "Prezzo"},
                    {"0012", "Caffè crème", "12,50"},
                    {"0013", "Tè <verde>", "3,00"}};
    EXPECT_EQ(t[0], attese);
}

TEST(TabelleHtml, CopieGuaste) {
    QByteArray dati = leggi_byte(fixture_listini(QStringLiteral("tabella.html")));
    // Nothing is caught in this callback: a damaged page has to read as something.
    prova_copie_guaste(dati, [](const QByteArray& b) {
        auto t = tabelle_html(decodifica_markup(b).testo);
        EXPECT_LE(t.size(), 2u);
    });
}

} // namespace

namespace {

TEST(TabelleHtml, MinoriSparsiSonoTesto) {
    // Stray '<' and an endless tag are text; the table after them still reads.
    QString pagina = QStringLiteral("<table><tr><td>a < b <c d='") + QString(20000, u'x') +
                     QStringLiteral("</td><td>2</td></tr><tr><td>3</td></tr></table>");
    auto t = tabelle_html(pagina);
    ASSERT_EQ(t.size(), 1u);
    ASSERT_EQ(t[0].size(), 2u);
    EXPECT_TRUE(t[0][0][0].startsWith(QStringLiteral("a < b <c d='xxx")));
    EXPECT_EQ(t[0][0][1], QStringLiteral("2"));
}

} // namespace
