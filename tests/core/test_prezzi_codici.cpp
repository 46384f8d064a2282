/*
 * Fixes how cell values become texts, prices, codes, VAT rates and CSV numbers. Nearly every test
 * walks a table of inputs with expected results, and a failure usually prints the input through
 * testo_valore. Several functions read the same cell under different rules, so neighbouring tables
 * disagree on purpose: "-5" is refused by one price reader and accepted by the other. The last
 * test compares the CSV writer with a slower reference built on std::to_chars, over fixed edge
 * cases and generated numbers.
 */
#include "core/prezzi_codici.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// The underscore avoids a clash with the NAN macro from <cmath>.
const double NAN_ = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// UTC has no daylight saving changes, so the hour given is the hour written out.
QDateTime data_cella(int a, int m, int g, int ora, int min, int sec, int ms = 0) {
    return QDateTime(QDate(a, m, g), QTime(ora, min, sec, ms), Qt::UTC);
}

// The type shows in the text: the integer 42 gives "42", the double 12.0 gives "12.0".
// Milliseconds are written as six digits, so 250 ms becomes ".250000", and are left out when zero.
// An empty value and an invalid date have their own words, which cella_vuota also treats as empty.
TEST(TestoValore, FormaTestualeDiOgniTipo) {
    const struct {
        Valore v;
        const char* atteso;
    } casi[] = {
        {Valore(), "None"},
        {Valore(QStringLiteral(" 12,50 ")), " 12,50 "},
        {Valore(42), "42"},
        {Valore(-7LL), "-7"},
        {Valore(12.0), "12.0"},
        {Valore(0.5), "0.5"},
        {Valore(8001234567890.0), "8001234567890.0"},
        {Valore(1e16), "1e+16"},
        {Valore(NAN_), "nan"},
        {Valore(true), "True"},
        {Valore(false), "False"},
        {Valore(data_cella(2024, 3, 1, 8, 30, 0)), "2024-03-01 08:30:00"},
        {Valore(data_cella(2024, 3, 1, 8, 30, 0, 250)), "2024-03-01 08:30:00.250000"},
        {Valore(QDateTime()), "NaT"},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(testo_valore(c.v), QString::fromUtf8(c.atteso));
    }
}

// Placeholders are compared without regard to case or surrounding blanks. The list is exact: "---"
// is empty but "----" is not, and "n.d." is empty but "n/d" is not. Zero and false are real
// values, so a price of 0 is not taken for an empty cell.
TEST(CellaVuota, SegnapostoENumeri) {
    const struct {
        Valore v;
        bool vuota;
    } casi[] = {
        {Valore(), true},           {Valore(""), true},
        {Valore("   "), true},      {Valore("N/A "), true},
        {Valore(" - "), true},      {Valore("\u2014"), true},
        {Valore("\u2013"), true},   {Valore("---"), true},
        {Valore("NaN"), true},      {Valore("None"), true},
        {Valore("NULL"), true},     {Valore("n.d."), true},
        {Valore("ND"), true},       {Valore("nat"), true},
        {Valore(NAN_), true},       {Valore(QDateTime()), true},
        {Valore("n/d"), false},     {Valore("----"), false},
        {Valore("0"), false},       {Valore(0), false},
        {Valore(0.0), false},       {Valore(false), false},
        {Valore("nessuno"), false}, {Valore(data_cella(2024, 1, 1, 0, 0, 0)), false},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(cella_vuota(c.v), c.vuota) << testo_valore(c.v).toStdString();
    }
}

// One input with the results of both price readers. They differ only for some texts: a minus sign,
// an exponent or a leading comma is refused by the first reader and accepted by the second.
struct CasoPrezzo {
    Valore v;
    // Expected from numero_da_testo_prezzo; empty when the value is refused.
    std::optional<double> da_testo;
    // Expected from prezzo_a_numero.
    std::optional<double> a_numero;
};

// A single separator is the decimal one, even before three digits: "1,234" gives 1.234. A repeated
// separator groups thousands, so "1,234,567" gives 1234567. When both appear, the last one marks
// the decimals, and "1.234,56,7" fits no reading. Currency signs and words are dropped; booleans,
// dates and non-finite numbers are no price.
TEST(Prezzi, LetturaDaTestoEDaQualsiasiValore) {
    const std::optional<double> N;
    const CasoPrezzo casi[] = {
        {Valore("1.234"), 1.234, 1.234},
        {Valore("1.234.567"), 1234567.0, 1234567.0},
        {Valore("1,234"), 1.234, 1.234},
        {Valore("1,234,567"), 1234567.0, 1234567.0},
        {Valore("1,234.56"), 1234.56, 1234.56},
        {Valore("1.234,56"), 1234.56, 1234.56},
        {Valore("€ 1.234,56"), 1234.56, 1234.56},
        {Valore("12,50 €"), 12.5, 12.5},
        {Valore("12.50 EUR"), 12.5, 12.5},
        {Valore("5 euro"), 5.0, 5.0},
        {Valore("EUR 9"), 9.0, 9.0},
        {Valore("$3.5"), 3.5, 3.5},
        {Valore("£ 1 000,00"), 1000.0, 1000.0},
        {Valore(" 12,50 "), 12.5, 12.5},
        {Valore("12,"), 12.0, 12.0},
        {Valore("1.234,56,7"), N, N},
        {Valore("abc"), N, N},
        {Valore("-"), N, N},
        {Valore("nan"), N, N},
        {Valore("inf"), N, N},
        {Valore("1e400"), N, N},
        {Valore(), N, N},
        {Valore("-5"), N, -5.0},
        {Valore("-3,5"), N, -3.5},
        {Valore("1e3"), N, 1000.0},
        {Valore(",5"), N, 0.5},
        {Valore(12.5), 12.5, 12.5},
        {Valore(7), 7.0, 7.0},
        {Valore(NAN_), N, N},
        {Valore(INF), N, N},
        {Valore(true), N, N},
        {Valore(data_cella(2024, 1, 1, 0, 0, 0)), N, N},
    };
    for (const auto& c : casi) {
        const std::string t = testo_valore(c.v).toStdString();
        EXPECT_EQ(numero_da_testo_prezzo(c.v), c.da_testo) << t;
        EXPECT_EQ(prezzo_a_numero(c.v), c.a_numero) << t;
    }
}

// Rounds to the cent on the decimal text, as arrotonda_mezzo_su does: 1.005 gives 1.01. A missing
// price stays missing instead of turning into 0.
TEST(Prezzi, PrezzoPerCassaMezzoSuAlCentesimo) {
    const struct {
        std::optional<double> x;
        std::optional<double> atteso;
    } casi[] = {
        {2.675, 2.68},
        {1.005, 1.01},
        {9.9944, 9.99},
        {9.995, 10.0},
        {-1.005, -1.01},
        {4.99 * 2.5, 12.48},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(prezzo_per_cassa(c.x), c.atteso);
    }
    // Non-finite prices pass through unchanged, so they have to be filtered before this step. NaN
    // needs isnan because it never compares equal, not even to itself.
    EXPECT_EQ(prezzo_per_cassa(INF), INF);
    EXPECT_TRUE(std::isnan(*prezzo_per_cassa(NAN_)));
}

// Validity and cleaning are separate. A code made only of zeros is not valid, whether text or
// number, but is still cleaned. An empty cell is cleaned to the text "None", so the cleaned text
// alone does not tell whether there was a code. A final ".0" is removed, while "12.00" is kept as
// written.
TEST(Codici, ValiditaEPulizia) {
    const struct {
        Valore v;
        bool valido;
        const char* pulito;
    } casi[] = {
        {Valore("0001070"), true, "0001070"},
        {Valore("000"), false, "000"},
        {Valore("0"), false, "0"},
        {Valore(0), false, "0"},
        {Valore(0.0), false, "0"},
        {Valore(" 8001234567890.0 "), true, "8001234567890"},
        {Valore(8001234567890.0), true, "8001234567890"},
        {Valore(120.0), true, "120"},
        {Valore("12.00"), true, "12.00"},
        {Valore("ABC-12"), true, "ABC-12"},
        {Valore("n.d."), false, "n.d."},
        {Valore(), false, "None"},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(codice_valido(c.v), c.valido) << testo_valore(c.v).toStdString();
        EXPECT_EQ(pulisci_codice(c.v), QString::fromUtf8(c.pulito));
    }
}

// Blanks, dashes and points are removed before the digits are counted: "8001.2345" leaves eight
// digits and passes, "800-123" leaves six and does not. Ten digits or a letter are refused. The
// check digit is not looked at here: "12345678901234" passes although its last digit would have to
// be 1.
TEST(CodiciABarre, CifreEAN) {
    const std::optional<QString> N;
    const struct {
        Valore v;
        std::optional<QString> atteso;
    } casi[] = {
        {Valore("800 1234 567890"), QStringLiteral("8001234567890")},
        {Valore("800-123-4567890"), QStringLiteral("8001234567890")},
        {Valore("8001.2345"), QStringLiteral("80012345")},
        {Valore("123456789012"), QStringLiteral("123456789012")},
        {Valore("12345678901234"), QStringLiteral("12345678901234")},
        {Valore(8001234567890LL), QStringLiteral("8001234567890")},
        // A barcode cell read as a decimal number keeps its thirteen digits.
        {Valore(8001234567890.0), QStringLiteral("8001234567890")},
        {Valore("800-123"), N},
        {Valore("1234567890"), N},
        {Valore("800123456789A"), N},
        {Valore(""), N},
        {Valore(), N},
        {Valore(0), N},
        {Valore(0.0), N},
        {Valore(false), N},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(cifre_ean(c.v), c.atteso) << testo_valore(c.v).toStdString();
    }
}

// From the right, the digits before the last weigh 3, 1, 3 and so on, and the last one brings the
// sum to a multiple of ten. For "96385074" that is 27+6+9+8+15+0+21 = 86, so the last digit must
// be 4. The text is not cleaned first, so a blank inside makes it fail, and thirteen zeros pass
// because their sum is 0.
TEST(CodiciABarre, CifraDiControlloGS1) {
    const struct {
        const char* codice;
        bool valido;
    } casi[] =
        {
            {"4006381333931", true},                             // EAN-13
            {"4006381333932", false},                            // wrong last digit
            {"96385074", true},                                  // EAN-8
            {"96385075", false},       {"036000291452", true},   // UPC-A
            {"036000291453", false},   {"10012345678902", true}, // GTIN-14
            {"10012345678901", false}, {"0000000000000", true},
            {"400638133393", false}, // twelve digits whose check fails
            {"400 6381333931", false}, {"40063813339A1", false},
            {"123456789", false},      {"", false},
        };
    for (const auto& c : casi) {
        EXPECT_EQ(ean_valido(QString::fromUtf8(c.codice)), c.valido) << c.codice;
    }
}

// Exactly nine digits are wanted, after blanks and a leading "A" are removed. A number that lost
// its leading zero, such as 12345678, is not padded and gives an empty text.
TEST(Codici, Minsan) {
    const struct {
        Valore v;
        const char* atteso;
    } casi[] = {
        {Valore("A012345678"), "012345678"},
        {Valore("012345678"), "012345678"},
        {Valore(" 012 345 678 "), "012345678"},
        {Valore(12345678), ""},
        {Valore(123456789.0), "123456789"},
        {Valore("0123456789"), ""},
        {Valore(), ""},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(codice_minsan(c.v), QString::fromUtf8(c.atteso))
            << testo_valore(c.v).toStdString();
    }
}

// Small fractions are read as rates and multiplied by 100, also from text: 0.22 gives "22" and
// "0,05" gives "5". 0.5 is already kept as half a percent, so the limit lies between 0.22 and 0.5.
// Text that is no finite number comes back as text, with the comma in "N2,1" turned into a point.
TEST(Iva, Normalizzazione) {
    const struct {
        Valore v;
        const char* atteso;
    } casi[] = {
        {Valore(22), "22"},
        {Valore(22.0), "22"},
        {Valore("22%"), "22"},
        {Valore("22,00"), "22"},
        {Valore(" 22 % "), "22"},
        {Valore(0.22), "22"},
        {Valore(0.1), "10"},
        {Valore(0.04), "4"},
        {Valore("0,05"), "5"},
        {Valore(0.5), "0.5"},
        {Valore("4,5"), "4.5"},
        {Valore("-4"), "-4"},
        {Valore(""), ""},
        {Valore("NaN"), ""},
        {Valore(), ""},
        {Valore(NAN_), ""},
        {Valore("N2,1"), "N2.1"},
        {Valore("N4"), "N4"},
        {Valore("esente"), "esente"},
        {Valore("inf"), "inf"},
        {Valore("1e400"), "1e400"},
        {Valore(0), "0"},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(normalizza_iva(c.v), QString::fromUtf8(c.atteso))
            << testo_valore(c.v).toStdString();
    }
}

// Separators follow the same rules as for prices, but the accepted texts differ: a percent sign
// and a minus followed by a blank are allowed, while a currency sign is refused. A dash alone
// means no amount, not zero.
TEST(NumeroFattura, NotazioniItalianaEInglese) {
    const struct {
        Valore v;
        std::optional<double> atteso;
    } casi[] = {
        {Valore("1.234,56"), 1234.56},
        {Valore("1,234.56"), 1234.56},
        // A single point is the decimal point, even with three digits after it.
        {Valore("1.234"), 1.234},
        {Valore("1.234.567"), 1234567.0},
        {Valore("1,234,567"), 1234567.0},
        {Valore("12,5%"), 12.5},
        {Valore(" 3 "), 3.0},
        {Valore("- 10,00"), -10.0},
        {Valore("1 234,56"), 1234.56},
        {Valore(42), 42.0},
        {Valore(2.5), 2.5},
        {Valore("\u2014"), std::nullopt},
        {Valore("-"), std::nullopt},
        {Valore("--"), std::nullopt},
        {Valore(""), std::nullopt},
        {Valore("   "), std::nullopt},
        {Valore(true), std::nullopt},
        {Valore(false), std::nullopt},
        {Valore(), std::nullopt},
        {Valore("abc"), std::nullopt},
        {Valore("€ 12,50"), std::nullopt},
        {Valore("1.234,56,7"), std::nullopt},
        // Numbers JSON cannot carry are no amount.
        {Valore("1e999"), std::nullopt},
        {Valore("nan"), std::nullopt},
        {Valore("inf"), std::nullopt},
        {Valore(NAN_), std::nullopt},
        {Valore(INF), std::nullopt},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(numero_fattura(c.v), c.atteso) << testo_valore(c.v).toStdString();
    }
}

// Only whole rates of one or two digits get a percent sign; "22,5" and "100" stay as they are.
// Unlike normalizza_iva, 0.22 is not scaled to 22. Text that is not recognised still loses its
// blanks, as "esenteart.10" shows.
TEST(FormattaIva, AliquoteECodiciInFormaDaMostrare) {
    const struct {
        Valore v;
        const char* atteso;
    } casi[] = {
        {Valore("22,00"), "22%"},
        {Valore("22"), "22%"},
        {Valore("22%"), "22%"},
        {Valore(" IVA 22 "), "22%"},
        {Valore("IVA10"), "10%"},
        {Valore("I.V.A.22"), "22%"},
        {Valore("iv4"), "4%"},
        {Valore("0,00"), "0%"},
        {Valore("04"), "4%"},
        {Valore(4), "4%"},
        {Valore(22.0), "22%"},
        // Any two digits pass as a rate.
        {Valore("50"), "50%"},
        {Valore("4,0000001"), "4%"},
        {Valore("fci"), "FC"},
        {Valore("FC"), "FC"},
        {Valore("n2,2"), "N2.2"},
        {Valore("N 4.1"), "N4.1"},
        {Valore("22.5"), "22.5"},
        {Valore("22,5"), "22,5"},
        {Valore("100"), "100"},
        {Valore("N6.1"), "N6.1"},
        {Valore("esente art. 10"), "esenteart.10"},
        {Valore(0.22), "0.22"},
        {Valore(""), ""},
        {Valore("  "), ""},
        {Valore(), ""},
        {Valore(false), ""},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(formatta_iva(c.v), QString::fromUtf8(c.atteso))
            << testo_valore(c.v).toStdString();
    }
}

// Both forms are checked for recognition and removal. Neither contains the other: a bare final
// "espositore" is found only by the complete form, "expo24" only by the default one.
TEST(Espositore, RiconoscimentoERimozione) {
    const struct {
        const char* testo;
        bool ha;
        bool ha_completo;
        const char* tolto;
        const char* tolto_completo;
    } casi[] = {
        {"Crema mani, expo 24 pz", true, true, "Crema mani", "Crema mani"},
        {"Barrette (expo 20)", true, true, "Barrette", "Barrette"},
        {"Barrette [Espositore da 12 pezzi]", true, true, "Barrette", "Barrette"},
        {"Caramelle - espositore x 24", true, true, "Caramelle", "Caramelle"},
        {"Gomme EXPO", true, true, "Gomme", "Gomme"},
        {"Gomme expo 24 pz.", true, true, "Gomme", "Gomme"},
        {"Gel \u2013 expo 12 buste; verde", true, true, "Gel; verde", "Gel; verde"},
        // A bare "espositore" counts only in the complete form.
        {"Caramelle espositore", false, true, "Caramelle espositore", "Caramelle"},
        {"Espositore caramelle", false, false, "Espositore caramelle", "Espositore caramelle"},
        // Part of a longer word is not the wording.
        {"Crema exposure", false, false, "Crema exposure", "Crema exposure"},
        {"Crema expos24", false, false, "Crema expos24", "Crema expos24"},
        // A quantity may stick to "expo" in the sure form; the complete form wants the word whole.
        {"Crema expo24", true, false, "Crema", "Crema expo24"},
        // Too little would remain: the text is kept.
        {"Expo", false, false, "Expo", "Expo"},
        {"Tè, expo", true, true, "Tè, expo", "Tè, expo"},
        {"", false, false, "", ""},
    };
    for (const auto& c : casi) {
        // Recognition does not promise a change: "Tè, expo" is recognised, but removal would leave
        // only "Tè", so the text comes back whole. Wording in the middle is cut out and what
        // follows is kept, as in "Gel; verde".
        const QString t = QString::fromUtf8(c.testo);
        EXPECT_EQ(ha_espositore(t), c.ha) << c.testo;
        EXPECT_EQ(ha_espositore(t, true), c.ha_completo) << c.testo;
        EXPECT_EQ(togli_espositore(t), QString::fromUtf8(c.tolto)) << c.testo;
        EXPECT_EQ(togli_espositore(t, true), QString::fromUtf8(c.tolto_completo)) << c.testo;
    }
}

TEST(Espositore, SpaziInterniRidottiEBordiPuliti) {
    // Once "expo 6 pz" is gone, the loose " ;," before it goes too, and the three blanks between
    // the words shrink to one.
    EXPECT_EQ(togli_espositore(QStringLiteral("Crema   mani ;, expo 6 pz")),
              QStringLiteral("Crema mani"));
    // Only blanks, commas, semicolons and dashes go from the ends, not other white space.
    EXPECT_EQ(togli_espositore(QStringLiteral("\tCrema mani, expo")),
              QStringLiteral("\tCrema mani"));
}

// A proposal exists only when something was removed and enough text is left; otherwise the result
// is an empty optional, not the original text. The bare "espositore" counts, as in the complete
// form, and a joining "con" goes with it.
TEST(Espositore, Proposta) {
    const struct {
        const char* testo;
        std::optional<QString> atteso;
    } casi[] = {
        {"Tè verde con espositore", QStringLiteral("Tè verde")},
        {"  Crema mani, expo 24 pz  ", QStringLiteral("Crema mani")},
        {"Barrette (espositore 20 pz)", QStringLiteral("Barrette")},
        {"Caramelle espositore", QStringLiteral("Caramelle")},
        {"Espositore caramelle", std::nullopt},
        {"Crema mani", std::nullopt},
        {"Tè espositore", std::nullopt}, // only "Tè" would be left
        {"", std::nullopt},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(proposta_espositore(QString::fromUtf8(c.testo)), c.atteso) << c.testo;
    }
}

// Differs from testo_valore on empty cells, which give an empty text and not "None", and on whole
// doubles, which lose ".0". Text is passed on untouched, so " 12.0 " keeps its blanks and its
// decimal.
TEST(ComeTesto, CelleComeTesto) {
    const struct {
        Valore v;
        const char* atteso;
    } casi[] = {
        {Valore(), ""},
        {Valore(12.0), "12"},
        {Valore(1e20), "100000000000000000000"},
        {Valore(-0.0), "0"},
        {Valore(12.5), "12.5"},
        {Valore(NAN_), "nan"},
        {Valore(INF), "inf"},
        {Valore(12), "12"},
        {Valore(QStringLiteral(" 12.0 ")), " 12.0 "},
        {Valore(true), "True"},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(come_testo(c.v), QString::fromUtf8(c.atteso));
    }
}

// The type decides the format: the integer 3 stays "3", the double 3.0 becomes "3,00". The tie
// 0.125 goes to the even digit and gives "0,12". Thousands are not grouped, and text that looks
// like a number is left alone.
TEST(FormattaCella, TestoDellAnteprima) {
    const struct {
        Valore v;
        const char* atteso;
    } casi[] = {
        {Valore(), ""},
        {Valore(3), "3"},
        {Valore(3.0), "3,00"},
        {Valore(12.5), "12,50"},
        {Valore(0.125), "0,12"},
        {Valore(1234.5), "1234,50"},
        {Valore(QStringLiteral("abc")), "abc"},
        {Valore(QStringLiteral("12.5")), "12.5"},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(formatta_cella(c.v), QString::fromUtf8(c.atteso));
    }
}

// At most three decimals are written, without trailing zeros: 1.0004 gives "1". Missing and
// non-finite numbers give an empty cell, and a small negative rounds to "0", not "-0".
TEST(CsvNum, NumeriDelleCelleDiMagazzino) {
    const struct {
        std::optional<double> n;
        const char* atteso;
    } casi[] = {
        {std::nullopt, ""},  {2.0, "2"},
        {2.5, "2.5"},        {1.125, "1.125"},
        {2.0000000001, "2"}, {1.0004, "1"},
        {0.1 + 0.2, "0.3"},  {-1.5, "-1.5"},
        {-0.0001, "0"},      {1e20, "100000000000000000000"},
        {NAN_, ""},          {INF, ""},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(csv_num(c.n), QString::fromUtf8(c.atteso));
    }
}

// The form written from the exact decimal conversion: three decimals rounded on the binary
// value, trailing zeros and point dropped, "-0" as "0"; whole values by their exact digits.
std::string csv_num_esatto(double x) {
    // The largest double has 309 digits before the point; with sign, point and three decimals it
    // needs 314 characters, so the conversions below cannot run out of room.
    char testo[400];
    const double intero = std::trunc(x);
    if (std::fabs(x - intero) < 0.000000001) {
        // Also catches -1e-10: its truncated part is -0.0, which equals 0.0, so no minus sign is
        // written.
        if (intero == 0.0) {
            return "0";
        }
        const auto r =
            std::to_chars(testo, testo + sizeof testo, intero, std::chars_format::fixed, 0);
        return std::string(testo, r.ptr);
    }
    // Three decimals are always written at this stage, so the point is there and stops the removal
    // of zeros: 99.9999 becomes "100.000", then "100." and finally "100".
    const auto r = std::to_chars(testo, testo + sizeof testo, x, std::chars_format::fixed, 3);
    std::string t(testo, r.ptr);
    while (!t.empty() && t.back() == '0') {
        t.pop_back();
    }
    if (!t.empty() && t.back() == '.') {
        t.pop_back();
    }
    // A value such as -0.0004 is written as "-0.000" and shrinks to "-0", which must not reach the
    // file.
    return t == "-0" ? "0" : t;
}

TEST(CsvNum, ComeLaConversioneEsattaAncheSulMezzoMillesimo) {
    // The fixed values sit on the edges: halves of a thousandth, numbers within 1e-9 of a whole
    // one, and sizes on both sides of the 64-bit integer range. 4503599627370495.5 is the largest
    // double that still has a fractional part.
    std::vector<double> valori = {0.0005,   0.0015,      1.0005,     2.0015,
                                  -0.0005,  -2.0025,     0.0004999,  999999999.9995,
                                  1e9 + .5, 1e12 + 0.25, 1e15 + 0.5, 123456789.123456,
                                  -1e17,    9.2e18,      -9.3e18,    1e-10,
                                  -1e-10,   0.9999999,   2.9999999,  4503599627370495.5};
    // The constant seed repeats the same numbers on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937_64 caso(11);
    std::uniform_int_distribution<int> centesimi(-100000, 100000);
    std::uniform_real_distribution<double> ampio(-1e13, 1e13);
    std::uniform_int_distribution<int> esponente(-12, 14);
    for (int i = 0; i < 20000; ++i) {
        valori.push_back(centesimi(caso) / 100.0);
        // Thousandths shifted by 0.0005 fall on or right beside a rounding tie, where a shortcut
        // through multiplication would most easily differ from the exact conversion.
        valori.push_back(centesimi(caso) / 1000.0 + 0.0005);
        // The exponent spreads the sizes from below 1e-12 up to about 1e14.
        valori.push_back(ampio(caso) * std::pow(10.0, esponente(caso) - 13));
    }
    for (const double x : valori) {
        char testo[CSV_NUM_MASSIMO];
        // The length comes from the return value and the string is built from it, so the test does
        // not depend on a terminating zero in the buffer.
        const std::size_t n = scrivi_csv_num(x, testo);
        EXPECT_EQ(std::string(testo, n), csv_num_esatto(x)) << x;
    }
}

} // namespace
