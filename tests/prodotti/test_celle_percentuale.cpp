/*
 * Pins down the small rules behind editing products: when two cells count as equal, when a tick
 * cell counts as set, how a typed percentage is read and how it turns into a new price. All are
 * checked as plain functions with tables or single values, without a workbook or shared state. The
 * percentage is first read from text, with limits and messages, and then applied to a price that
 * is rounded to the cent and, if asked, to a step.
 */
#include "core/prezzi_codici.h"
#include "prodotti/celle_modifica.h"
#include "prodotti/percentuale.h"

#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(CelleModifica, UguaglianzaDelleCelle) {
    struct Caso {
        Valore a;
        Valore b;
        bool uguali;
    };
    // A number equals the text that spells it, and two numbers may differ by a tiny amount: 1e-12
    // passes, 0.0001 does not. Empty equals the empty text but neither a blank nor zero. A boolean
    // equals its text "True" but not 1 or 0. Texts are compared exactly, so "12,50" is not read as
    // 12.5.
    const std::vector<Caso> casi{
        {Valore(5), Valore("5"), true},         {Valore(5.0), Valore("5"), true},
        {Valore(5), Valore(5.0), true},         {Valore(12.5), Valore(12.5 + 1e-12), true},
        {Valore(12.5), Valore(12.5001), false}, {Valore(), Valore(""), true},
        {Valore(), Valore("0"), false},         {Valore(""), Valore(" "), false},
        {Valore(0), Valore(), false},           {Valore(true), Valore("True"), true},
        {Valore(true), Valore(1), false},       {Valore(false), Valore(0), false},
        {Valore("Sì"), Valore("si"), false},    {Valore("abc"), Valore("abc"), true},
        {Valore(1070.0), Valore("1070"), true}, {Valore(12.5), Valore("12,50"), false},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(valori_cella_uguali(c.a, c.b), c.uguali)
            << testo_valore(c.a).toStdString() << " / " << testo_valore(c.b).toStdString();
        // The same pair swapped: the order of the arguments must not matter.
        EXPECT_EQ(valori_cella_uguali(c.b, c.a), c.uguali);
    }
}

TEST(CelleModifica, VeritaDiUnaSpunta) {
    EXPECT_FALSE(cella_vera(Valore()));
    EXPECT_FALSE(cella_vera(Valore("")));
    EXPECT_FALSE(cella_vera(Valore(false)));
    EXPECT_FALSE(cella_vera(Valore(0)));
    EXPECT_FALSE(cella_vera(Valore(0.0)));
    // Any non-empty text counts as set, even this one; only the boolean false is unset.
    EXPECT_TRUE(cella_vera(Valore("False")));
    EXPECT_TRUE(cella_vera(Valore(2)));
    EXPECT_TRUE(cella_vera(Valore(true)));
}

TEST(Percentuale, TestiLettiERifiutati) {
    struct Caso {
        QString testo;
        std::optional<double> atteso;
        QString errore;
    };
    // Blanks, a percent sign, a decimal comma and an exponent are accepted. The range is above
    // -100 and up to 1000 included: -99,9 passes and -100 fails, 1000 passes and 1000,5 fails. NaN
    // gets the "too low" message and infinity the "too high" one, not the one for unreadable text.
    const std::vector<Caso> casi{
        {"5%", 5.0, {}},
        {" 5 ", 5.0, {}},
        {"5 %", 5.0, {}},
        {"5,5", 5.5, {}},
        {"-10", -10.0, {}},
        {"+2.5", 2.5, {}},
        {"1e1", 10.0, {}},
        {"1000", 1000.0, {}},
        {"-99,9", -99.9, {}},
        {"-100", std::nullopt, MSG_PERCENTUALE_TROPPO_BASSA},
        {"-150", std::nullopt, MSG_PERCENTUALE_TROPPO_BASSA},
        {"nan", std::nullopt, MSG_PERCENTUALE_TROPPO_BASSA},
        {"NaN%", std::nullopt, MSG_PERCENTUALE_TROPPO_BASSA},
        {"1000,5", std::nullopt, MSG_PERCENTUALE_TROPPO_ALTA},
        {"inf", std::nullopt, MSG_PERCENTUALE_TROPPO_ALTA},
        {"", std::nullopt, MSG_PERCENTUALE_NON_VALIDA},
        {"dieci", std::nullopt, MSG_PERCENTUALE_NON_VALIDA},
        {"5,5,5", std::nullopt, MSG_PERCENTUALE_NON_VALIDA},
    };
    for (const Caso& c : casi) {
        const PercentualeLetta letta = leggi_percentuale(c.testo);
        EXPECT_EQ(letta.percentuale, c.atteso) << c.testo.toStdString();
        // An absent error is compared as an empty text, which the accepted rows of the table
        // carry.
        EXPECT_EQ(letta.errore.value_or(QString()), c.errore) << c.testo.toStdString();
    }
    EXPECT_EQ(MSG_PERCENTUALE_TROPPO_BASSA, "La percentuale deve essere maggiore di -100.");
}

TEST(Percentuale, PrezzoNuovoArrotondatoEChiusoAlPasso) {
    // 9.99 × 1.10 = 10.989, which becomes 10.99.
    EXPECT_DOUBLE_EQ(prezzo_percentuale(9.99, 10), 10.99);
    // Four spellings of 5 and 10 cents. From 10.99 the nearest multiple and the next one up are
    // both 11.00, so each combination gives the same price.
    for (const char* passo : {",5", ",10", "5", "0.10"}) {
        for (const char* direzione : {"variabile", "per eccesso"}) {
            EXPECT_DOUBLE_EQ(prezzo_percentuale(9.99, 10, Valore(passo), direzione), 11.0)
                << passo << " " << direzione;
        }
    }
    // Half to even on the exact binary value: 1.15 × 1.1 lies just below 1.265.
    EXPECT_DOUBLE_EQ(prezzo_percentuale(1.15, 10), 1.26);
    // To the nearest step, or up with "eccesso".
    EXPECT_DOUBLE_EQ(prezzo_percentuale(12.32, 0, Valore(",5")), 12.30);
    // 12.34 is one cent from 12.35 and four from 12.30.
    EXPECT_DOUBLE_EQ(prezzo_percentuale(12.34, 0, Valore(",5")), 12.35);
    // Halfway between 12.30 and 12.40, and the higher one is taken.
    EXPECT_DOUBLE_EQ(prezzo_percentuale(12.35, 0, Valore(",10")), 12.40);
    // Goes up although 12.30 is nearer.
    EXPECT_DOUBLE_EQ(prezzo_percentuale(12.32, 0, Valore(",5"), "per eccesso"), 12.35);
    // A step that is no 5 or 10 cents leaves the cent.
    EXPECT_DOUBLE_EQ(prezzo_percentuale(12.32, 0, Valore(",7")), 12.32);
    EXPECT_DOUBLE_EQ(prezzo_percentuale(10, -50), 5.0);
}

} // namespace
