/*
 * Checks the rules of a sale price: reading a typed multiplier, getting a price from a cost,
 * closing it to 5 or 10 cents, wording it for the user, taking it from a list row and adding VAT.
 * Apart from the test on costs equal to prices, each test runs a table of cases through one
 * function. Numeric prices are compared as exact doubles, so a result must be the very double its
 * decimal literal gives. An empty optional means that no price or value can be given, which is
 * kept apart from a price of zero. The tests share no state and can run in any order.
 */
#include "core/prezzi_codici.h"
#include "core/prezzo_vendita.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

namespace {

// Blank text is a good answer with no value, so a field left empty is not an error. Zero and
// negatives are refused with a message of their own; text that is no finite number is refused too,
// including "1e400", which overflows a double, and "2,5,1" with its two commas.
TEST(LeggiMoltiplicatore, ValoriDigitati) {
    const QString zero = QStringLiteral("Il valore deve essere maggiore di zero.");
    const struct {
        const char* testo;
        std::optional<double> valore;
        bool ok;
        // Left empty when the row does not pin the message: such a row checks only the value and
        // ok().
        std::optional<QString> errore;
    } casi[] = {
        {"", std::nullopt, true, std::nullopt},
        {"   ", std::nullopt, true, std::nullopt},
        {"2", 2.0, true, std::nullopt},
        {"2,5", 2.5, true, std::nullopt},
        {" 1,8 ", 1.8, true, std::nullopt},
        {"0", std::nullopt, false, zero},
        {"-2", std::nullopt, false, zero},
        {"0,0", std::nullopt, false, zero},
        {"abc", std::nullopt, false, std::nullopt},
        {"inf", std::nullopt, false, std::nullopt},
        {"1e400", std::nullopt, false, std::nullopt},
        {"2,5,1", std::nullopt, false, std::nullopt},
    };
    for (const auto& c : casi) {
        const ValoreDigitato r = leggi_moltiplicatore(QString::fromUtf8(c.testo));
        EXPECT_EQ(r.valore, c.valore) << c.testo;
        EXPECT_EQ(r.ok(), c.ok) << c.testo;
        if (c.errore) {
            EXPECT_EQ(r.errore, c.errore) << c.testo;
        }
    }
}

// The margin is a share of the sale price, not of the cost: 10 at 60% gives 10 / (1 - 0.60) = 25,
// and 10 at 33% gives 14.925, which goes up to 14.93. At 100 the divisor would be zero and above
// it negative, so neither has a price. A cost or multiplier that is zero, missing or not a number
// gives no price either, and so does a negative cost.
TEST(PrezzoDaCosto, MoltiplicatoreEMargine) {
    const struct {
        // Cost and value may come as numbers or as text with a decimal comma: "5,50" times "2"
        // must give the same 11.0 as numbers would.
        Valore costo;
        const char* modo;
        Valore valore;
        std::optional<double> atteso;
    } casi[] = {
        {10.0, "margine", 50.0, 20.0},
        {10.0, "margine", 60, 25.0},
        {10.0, "margine", 33.0, 14.93},
        {10.0, "margine", 100.0, std::nullopt},
        {10.0, "margine", 150.0, std::nullopt},
        {4.99, "moltiplicatore", 2.5, 12.48}, // 12.475 goes up
        {10.0, "moltiplicatore", 2, 20.0},
        {"5,50", "moltiplicatore", "2", 11.0},
        {0.0, "moltiplicatore", 2.0, std::nullopt},
        {-3.0, "moltiplicatore", 2.0, std::nullopt},
        {10.0, "moltiplicatore", 0.0, std::nullopt},
        {Valore(), "moltiplicatore", 2.0, std::nullopt},
        {10.0, "moltiplicatore", Valore(), std::nullopt},
        {"su richiesta", "moltiplicatore", 2.0, std::nullopt},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(prezzo_da_costo(c.costo, QString::fromUtf8(c.modo), c.valore), c.atteso)
            << c.modo;
    }
}

// The step comes back in whole cents and only 5 and 10 are known. The same step can be written as
// cents ("5", "05") or as a part of a euro (",5", "0,05", 0.05). Note that ",5" means 5 cents
// while "0,5" is no step at all, so the text cannot simply be turned into a number first.
TEST(Arrotondamento, PassoLetto) {
    const struct {
        Valore v;
        std::optional<int> atteso;
    } casi[] = {
        {",5", 5},
        {"0,05", 5},
        {"5", 5},
        {5, 5},
        {"05", 5},
        {5.0, 5},
        {",10", 10},
        {"0,10", 10},
        {"10", 10},
        {"010", 10},
        {10, 10},
        {"Nessuno", std::nullopt},
        {"", std::nullopt},
        {"20", std::nullopt},
        {Valore(), std::nullopt},
        {0.05, 5},
        {"0,5", std::nullopt},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(passo_arrotondamento(c.v), c.atteso) << testo_valore(c.v).toStdString();
    }
}

// A price is closed to the nearest step, or to the next one up with "per eccesso", in whatever
// case that is written. A price already on a step stays put even when going up: 12.30 at 10
// remains 12.30. With no step the price is still brought to the cent, as 9.999 becomes 10.0. Going
// to the nearest can reach zero: 0.02 at 5 cents gives 0.0, while 0.01 going up gives 0.05. Zero,
// negative and missing prices come back as they are.
TEST(Arrotondamento, ChiusuraDelPrezzo) {
    const std::optional<double> N;
    const struct {
        std::optional<double> prezzo;
        Valore passo;
        const char* direzione;
        std::optional<double> atteso;
    } casi[] = {
        {12.32, 5, "variabile", 12.30},
        {12.34, 5, "variabile", 12.35},
        {12.32, 5, "Per eccesso", 12.35},
        {12.34, 5, "per ECCESSO", 12.35},
        {12.34, 10, "variabile", 12.30},
        {12.35, 10, "variabile", 12.40}, // a tie goes up
        {12.36, 10, "per eccesso", 12.40},
        {12.30, 5, "variabile", 12.30},
        {12.30, 10, "per eccesso", 12.30},
        {12.99, 10, "per eccesso", 13.0},
        {12.344, ",5", "variabile", 12.35}, // first to the cent: 12.34
        {9.999, Valore(), "variabile", 10.0},
        {2.675, "Nessuno", "variabile", 2.68},
        {0.0, 5, "variabile", 0.0},
        {-1.23, 5, "variabile", -1.23},
        {N, 5, "variabile", N},
        {0.01, 5, "per eccesso", 0.05},
        {0.02, 5, "variabile", 0.0},
    };
    for (const auto& c : casi) {
        // In a failure message -999 stands for a missing price.
        EXPECT_EQ(arrotonda_prezzo(c.prezzo, c.passo, QString::fromUtf8(c.direzione)), c.atteso)
            << (c.prezzo ? *c.prezzo : -999) << " " << c.direzione;
    }
    EXPECT_EQ(arrotonda_prezzo(12.32, 5), 12.30); // nearest by default
}

// A number about 0.05 or less from a whole one is shown as whole: 2.04 and 1.95 both read "2",
// while 2.06 keeps its decimals. Other numbers get a comma and at most two decimals, with no
// trailing zero.
TEST(TestiPrezzo, NumeroInUnaFrase) {
    const struct {
        std::optional<double> n;
        const char* atteso;
    } casi[] = {
        {std::nullopt, ""}, {2.0, "2"},      {2.04, "2"},    {1.95, "2"},
        {2.5, "2,5"},       {1.834, "1,83"}, {2.06, "2,06"}, {1.8, "1,8"},
        {33.0, "33"},       {-2.04, "-2"},   {0.02, "0"},    {12.345, "12,35"},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(testo_numero_prezzo(c.n), QString::fromUtf8(c.atteso));
    }
}

// The example must agree with its own price, so it does not shorten near-whole values as
// testo_numero_prezzo does: 40.04 stays "40,04%", because 10 / 0.5996 = 16.68, whereas a shown 40%
// would give 16.67. The price is closed before it is worded: 33% gives 14.93, then 14,95 going up
// to 5 cents. Without a value the sentence is a hint on what to type, still followed by the
// rounding if a step is set.
TEST(TestiPrezzo, FraseDiEsempio) {
    const struct {
        const char* modo;
        std::optional<double> valore;
        Valore passo;
        const char* direzione;
        const char* atteso;
    } casi[] = {
        {"moltiplicatore", 2.5, ",10", "variabile",
         "Esempio: costo 10 € × 2,5 → vendita 25,00 €. Arrotondo a 10 centesimi, al più vicino."},
        {"margine", 50.0, Valore(), "variabile",
         "Esempio: costo 10 €, margine 50% → vendita 20,00 €."},
        {"margine", 33.0, 5, "Per eccesso",
         "Esempio: costo 10 €, margine 33% → vendita 14,95 €. Arrotondo a 5 centesimi, per "
         "eccesso."},
        {"moltiplicatore", 1.834, Valore(), "variabile",
         "Esempio: costo 10 € × 1,83 → vendita 18,34 €."},
        // The value shown is the one the price was made with.
        {"moltiplicatore", 2.95, Valore(), "variabile",
         "Esempio: costo 10 € × 2,95 → vendita 29,50 €."},
        {"margine", 40.04, Valore(), "variabile",
         "Esempio: costo 10 €, margine 40,04% → vendita 16,68 €."},
        {"margine", 100.0, Valore(), "variabile",
         "Il margine deve essere tra 0 e 100, esclusi. Es. 40 oppure 50."},
        {"margine", std::nullopt, Valore(), "variabile",
         "Scrivi il margine sul prezzo di vendita (es. 50 = il doppio del costo)."},
        {"moltiplicatore", std::nullopt, "0,05", "eccesso",
         "Scrivi il moltiplicatore (es. 2 = il doppio del costo). Arrotondo a 5 centesimi, per "
         "eccesso."},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(testo_esempio_prezzo(QString::fromUtf8(c.modo), c.valore, 10.0, c.passo,
                                       QString::fromUtf8(c.direzione)),
                  QString::fromUtf8(c.atteso));
    }
}

// A readable written price wins and comes back trimmed but otherwise as typed, comma included.
// Failing that, the price is worked out from the cost and written with a dot and two decimals. If
// there is no cost column or no multiplier, the cell's own text is kept, with "nan" for a blank
// one. If both are there but the sum cannot be done, the result is "nan" even over a text such as
// "su richiesta".
TEST(PrezzoDaRiga, PrezzoScrittoOCalcolatoDalCosto) {
    // Puts the price in column 1 and the cost in column 2, the places that idx_p and idx_k point
    // to; -1 in either says that the list has no such column.
    const auto riga = [](const char* prezzo, const char* costo) {
        return QStringList{QStringLiteral("Articolo"), QString::fromUtf8(prezzo),
                           QString::fromUtf8(costo)};
    };
    const std::optional<double> N;
    const struct {
        QStringList r;
        int idx_p;
        int idx_k;
        std::optional<double> molt;
        const char* modo;
        // Applies to worked-out prices alone: 4.99 × 2.5 gives 12.48, closed at 10 cents to 12.50.
        Valore passo;
        const char* atteso;
    } casi[] = {
        {riga("14,90", "5"), 1, 2, 3.0, "moltiplicatore", Valore(), "14,90"},
        {riga(" 14,90 ", "5"), 1, 2, 3.0, "moltiplicatore", 10, "14,90"}, // written: never closed
        {riga("", "5"), 1, 2, 3.0, "moltiplicatore", Valore(), "15.00"},
        {riga("nan", "5"), 1, 2, 3.0, "moltiplicatore", Valore(), "15.00"},
        {riga("nan", "4,99"), 1, 2, 2.5, "moltiplicatore", Valore(), "12.48"},
        {riga("nan", "4,99"), 1, 2, 2.5, "moltiplicatore", 10, "12.50"},
        {riga("nan", "10"), 1, 2, 50.0, "margine", Valore(), "20.00"},
        {riga("su richiesta", "5"), 1, 2, 3.0, "moltiplicatore", Valore(), "15.00"},
        {riga("su richiesta", "nan"), 1, 2, 3.0, "moltiplicatore", Valore(), "nan"},
        {riga("nan", "5"), 1, 2, 100.0, "margine", Valore(), "nan"},
        {riga("", "5"), 1, 2, N, "moltiplicatore", Valore(), "nan"},
        {riga("-", "5"), 1, 2, N, "moltiplicatore", Valore(), "-"},
        {riga("su richiesta", "5"), 1, -1, 3.0, "moltiplicatore", Valore(), "su richiesta"},
        {riga("nan", "5"), 1, -1, 3.0, "moltiplicatore", Valore(), "nan"},
        {riga("9,90", "5"), -1, 2, 2.0, "moltiplicatore", Valore(), "10.00"},
        {riga("9,90", "5"), -1, 2, N, "moltiplicatore", Valore(), "nan"},
        {riga("9,90", "5"), -1, -1, 2.0, "moltiplicatore", Valore(), "nan"},
        // A row shorter than the header reads its missing cells as empty.
        {QStringList{QStringLiteral("Articolo")}, 1, 2, 2.0, "moltiplicatore", Valore(), "nan"},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(prezzo_da_riga(c.r, c.idx_p, c.idx_k, c.molt, QString::fromUtf8(c.modo), c.passo),
                  QString::fromUtf8(c.atteso))
            << c.r.join(u'|').toStdString();
    }
}

// The defaults ask for at least five usable pairs, with at least 95% of them equal. The limit
// itself is enough: one different row in 20 leaves 19/20 = 0.95 and passes, two leave 0.90 and
// fail.
TEST(CostoUgualeAlPrezzo, SogliaEMinimo) {
    // 20 rows: the first `diversi` with a cost that differs from the price.
    const auto dati = [](int righe, int diversi) {
        std::vector<QStringList> d;
        for (int i = 0; i < righe; ++i) {
            const QString prezzo = QString::number(10 + i) + QStringLiteral(",50");
            // Equal pairs are written differently on purpose, "10,50" against "10.5", so they
            // match only if compared as numbers.
            const QString costo = i < diversi ? QString::number(5 + i)
                                              : QString::number(10 + i) + QStringLiteral(".5");
            d.push_back({QStringLiteral("art"), prezzo, costo});
        }
        return d;
    };
    EXPECT_TRUE(costo_uguale_al_prezzo(dati(20, 1), 1, 2));
    EXPECT_FALSE(costo_uguale_al_prezzo(dati(20, 2), 1, 2));
    EXPECT_TRUE(costo_uguale_al_prezzo(dati(5, 0), 1, 2));
    EXPECT_FALSE(costo_uguale_al_prezzo(dati(4, 0), 1, 2)); // too few pairs
    EXPECT_FALSE(costo_uguale_al_prezzo({}, 1, 2));

    // Rows with an empty, unreadable or zero cell do not count as pairs.
    std::vector<QStringList> d = dati(4, 0);
    for (const char* costo : {"nan", "", "-", "0", "n.d.", "abc"}) {
        d.push_back({QStringLiteral("art"), QStringLiteral("7"), QString::fromUtf8(costo)});
    }
    d.push_back({QStringLiteral("corta")});
    EXPECT_FALSE(costo_uguale_al_prezzo(d, 1, 2));
    // The fifth pair. It differs by less than a cent and must count as equal: were it different,
    // 4/5 = 0.80 would fall below the limit.
    d.push_back({QStringLiteral("art"), QStringLiteral("7"), QStringLiteral("7,004")});
    EXPECT_TRUE(costo_uguale_al_prezzo(d, 1, 2));
    // Same data with the minimum raised to six: five pairs are no longer enough.
    EXPECT_FALSE(costo_uguale_al_prezzo(d, 1, 2, 0.95, 6));
}

// The rate may be a number, a text with or without "%", or a fraction: 0.22 means 22%. A rate of
// 30 is accepted and 35 is not; zero, negative, missing and non-numeric rates give no price rather
// than the price unchanged. 8.19 at 22% is 9.9918, hence 9.99.
TEST(PrezzoConIva, AliquotaInOgniForma) {
    const std::optional<double> N;
    const struct {
        Valore prezzo;
        Valore iva;
        std::optional<double> atteso;
    } casi[] = {
        {10.0, 22, 12.2},
        {8.19, 22, 9.99},
        {8.19, "22%", 9.99},
        {8.19, "22,0", 9.99},
        {8.19, 0.22, 9.99},
        {10.0, "4", 10.4},
        {10.0, "4,5", 10.45},
        {10.0, 30, 13.0},
        {10.0, "N4", N},
        {10.0, 35, N},
        {10.0, 0, N},
        {10.0, "-4", N},
        {10.0, Valore(), N},
        {Valore(), 22, N},
        {"12,50", 10, 13.75},
        // Half a cent goes up even where the binary product lies just below it.
        {1.15, 10, 1.27},
        {0.25, 22, 0.31},
        {0.7, 5, 0.74},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(prezzo_con_iva(c.prezzo, c.iva), c.atteso)
            << testo_valore(c.prezzo).toStdString() << " " << testo_valore(c.iva).toStdString();
    }
}

} // namespace
