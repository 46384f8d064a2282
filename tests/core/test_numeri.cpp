/*
 * Pins down rounding, number-to-text conversion and decimal parsing with tables of inputs and
 * expected results. The two rounding functions share inputs such as 2.675 and 1.005 but must
 * disagree on them: one follows the decimal text, the other the stored binary value. The other
 * tests fix the text forms of a double and the texts that are accepted as numbers.
 */
#include "core/numeri.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct CasoArrotondamento {
    double x;
    int decimali;
    double atteso;
};

// 2.675 is stored slightly below its written value, yet gives 2.68, because the digits of its
// decimal text decide. Halves move away from zero, so -1.005 gives -1.01. Negative decimals round
// left of the point: 1234.5 with -2 gives 1200.
TEST(ArrotondaMezzoSu, SulTestoDecimaleNonSulValoreBinario) {
    const CasoArrotondamento casi[] = {
        {2.675, 2, 2.68},     {1.005, 2, 1.01},       {-1.005, 2, -1.01}, {9.995, 2, 10.0},
        {9.9944, 2, 9.99},    {4.99 * 2.5, 2, 12.48}, {0.125, 2, 0.13},   {0.005, 2, 0.01},
        {0.004999, 2, 0.0},   {0.0001, 2, 0.0},       {12.5, 0, 13.0},    {99.95, 1, 100.0},
        {1234.5, -2, 1200.0}, {3.0, 2, 3.0},          {1e20, 2, 1e20},    {0.1 + 0.2, 2, 0.3},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(arrotonda_mezzo_su(c.x, c.decimali), c.atteso) << c.x << " a " << c.decimali;
    }
}

// Only exact ties go to the even digit: 0.125 is exact in binary and gives 0.12, while 0.375 gives
// 0.38. The stored value of 2.675 lies below the half, so it is no tie and gives 2.67.
TEST(ArrotondaPari, SulValoreBinarioMetaAlPari) {
    const CasoArrotondamento casi[] = {
        {0.15 * 0.5, 2, 0.07}, {1.25 * 0.9, 2, 1.12}, {2.675, 2, 2.67}, {1.005, 2, 1.0},
        {0.125, 2, 0.12},      {0.375, 2, 0.38},      {2.5, 0, 2.0},    {3.5, 0, 4.0},
        {9.9918, 2, 9.99},     {-2.5, 0, -2.0},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(arrotonda_pari(c.x, c.decimali), c.atteso) << c.x << " a " << c.decimali;
    }
}

TEST(Arrotondamenti, NonFinitiInvariatiEMaiZeroNegativo) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(arrotonda_mezzo_su(inf, 2), inf);
    EXPECT_EQ(arrotonda_pari(-inf, 2), -inf);
    EXPECT_TRUE(std::isnan(arrotonda_mezzo_su(std::nan(""), 2)));
    EXPECT_TRUE(std::isnan(arrotonda_pari(std::nan(""), 2)));
    // -0.0 compares equal to 0.0, so only the sign bit shows that the minus is gone.
    EXPECT_FALSE(std::signbit(arrotonda_mezzo_su(-0.001, 2)));
    EXPECT_FALSE(std::signbit(arrotonda_pari(-0.001, 2)));
}

// Whole values keep ".0" in fixed notation, which covers 0.0001 up to just below 1e16; outside
// that range an exponent of at least two digits is written. Negative zero keeps its sign here,
// unlike in testo_intero.
TEST(TestoNumero, PiuBreveCheRileggeLoStessoNumero) {
    const struct {
        double x;
        const char* atteso;
    } casi[] = {
        {12.0, "12.0"},
        {0.5, "0.5"},
        {8001234567890.0, "8001234567890.0"},
        {1e16, "1e+16"},
        {9999999999999998.0, "9999999999999998.0"},
        {1.5e17, "1.5e+17"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.25e-7, "1.25e-07"},
        {1e100, "1e+100"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-3.5, "-3.5"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(testo_numero(c.x), QString::fromUtf8(c.atteso));
    }
}

TEST(TestoNumero, InteriEDecimaliFissi) {
    // 1e20 does not fit in a 64-bit integer, so its digits cannot come from such a conversion.
    EXPECT_EQ(testo_intero(1e20), QStringLiteral("100000000000000000000"));
    EXPECT_EQ(testo_intero(-0.0), QStringLiteral("0"));
    EXPECT_EQ(testo_intero(-42.0), QStringLiteral("-42"));
    EXPECT_EQ(testo_decimali(1.834, 2), QStringLiteral("1.83"));
    EXPECT_EQ(testo_decimali(25.0, 2), QStringLiteral("25.00"));
    EXPECT_EQ(testo_decimali(1.0005, 3), QStringLiteral("1.000")); // binary value lies below
}

// The whole text must be a number: surrounding blanks are not trimmed and a decimal comma is
// refused.
TEST(LeggiDecimale, SoloNumeriDecimaliSemplici) {
    const struct {
        const char* testo;
        std::optional<double> atteso;
    } casi[] = {
        {"12", 12.0},
        {"-3.5", -3.5},
        {"+2", 2.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1.5E-2", 0.015},
        {"007", 7.0},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1e", std::nullopt},
        {"1.2.3", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"12,5", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
        {"1_000", std::nullopt},
        {"e5", std::nullopt},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(leggi_decimale(QString::fromUtf8(c.testo)), c.atteso) << c.testo;
    }
}

// A well-formed number out of range is not refused but becomes infinity or zero, so a caller that
// needs a finite value has to check. A zero mantissa gives 0 however large the exponent is.
TEST(LeggiDecimale, FuoriScalaComeLaConversioneInVirgolaMobile) {
    EXPECT_EQ(leggi_decimale(u"1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(leggi_decimale(u"-1e400"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(leggi_decimale(u"1e-400"), 0.0);
    EXPECT_EQ(leggi_decimale(u"0.0000000000000001e-330"), 0.0);
    EXPECT_EQ(leggi_decimale(u"0e999999999999"), 0.0);
}

} // namespace
