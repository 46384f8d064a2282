#include "core/somiglianza.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double tre_decimali(double x) {
    return std::round(x * 1000.0) / 1000.0;
}

TEST(Somiglianza, RapportiNoti) {
    struct Caso {
        const char16_t* a;
        const char16_t* b;
        double atteso;
    };
    const Caso casi[] = {
        {u"descizione", u"descrizione", 0.952},
        {u"costi", u"costo", 0.8},
        {u"abcd", u"bcde", 0.75},
        {u"", u"", 1.0},
        {u"abc", u"", 0.0},
        {u"prezzo", u"prezzo", 1.0},
        {u"qualità", u"qualita", 0.857},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(tre_decimali(rapporto_somiglianza(QStringView(c.a), QStringView(c.b))), c.atteso)
            << QString::fromUtf16(c.a).toStdString() << " / "
            << QString::fromUtf16(c.b).toStdString();
    }
}

TEST(Somiglianza, IlBloccoPiuASinistraDecide) {
    // "ab" matches at the start of both; taking the leftmost block first leaves "xab" against
    // "yab" on the right, so the blocks are (0,0,2) and (3,3,2): 8/10.
    const auto blocchi = blocchi_uguali(u"abxab", u"abyab");
    ASSERT_EQ(blocchi.size(), 2u);
    EXPECT_EQ(blocchi[0], (BloccoUguale{0, 0, 2}));
    EXPECT_EQ(blocchi[1], (BloccoUguale{3, 3, 2}));
    EXPECT_DOUBLE_EQ(rapporto_somiglianza(u"abxab", u"abyab"), 0.8);
    // The first block found decides what is left to match, so the ratio is not symmetric.
    EXPECT_DOUBLE_EQ(rapporto_somiglianza(u"tide", u"diet"), 0.25);
    EXPECT_DOUBLE_EQ(rapporto_somiglianza(u"diet", u"tide"), 0.5);
}

TEST(Somiglianza, RegolaDegliElementiFrequenti) {
    // In a second sequence of 200 items or more, an item that stands more than n/100+1 times
    // starts no block; a block started by a rarer item still grows over it.
    const QString b = QStringLiteral("c") + QString(199, QLatin1Char('a'));
    EXPECT_DOUBLE_EQ(rapporto_somiglianza(u"aa", b), 0.0);
    EXPECT_DOUBLE_EQ(rapporto_somiglianza(u"aa", b, false), 4.0 / 202.0);
    EXPECT_DOUBLE_EQ(rapporto_somiglianza(u"caa", b), 6.0 / 203.0);
}

TEST(Somiglianza, LimiteRapidoEdElenchi) {
    EXPECT_DOUBLE_EQ(rapporto_somiglianza_rapido(u"tide", u"diet"), 1.0);
    EXPECT_GE(rapporto_somiglianza_rapido(u"descizione", u"descrizione"),
              rapporto_somiglianza(u"descizione", u"descrizione"));
    EXPECT_DOUBLE_EQ(
        rapporto_somiglianza_elenchi({"prezzo", "al", "pubblico"}, {"prezzo", "pubblico"}), 0.8);
    // Characters outside the basic plane count as one item each.
    EXPECT_DOUBLE_EQ(rapporto_somiglianza(u"a\U0001F600b", u"ab"), 0.8);
}

} // namespace
