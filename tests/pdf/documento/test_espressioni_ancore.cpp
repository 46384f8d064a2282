/*
 * Checks the expressions and helpers that tell supplier codes from names, pack sizes, prices and
 * headings in Italian price list text. The tests are tables of sample text and expected answer,
 * mostly run through one shared helper; where a captured part matters, the test reads group 1
 * itself. The last two tests move from single expressions to the functions that split a line into
 * code and name, either at its start or at its end. The cases share no state, so a row can be
 * added without touching the others.
 */
#include "pdf/documento/espressioni_ancore.h"
#include "pdf/documento/pdf_base.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using Casi = std::vector<std::pair<QString, bool>>;

// hasMatch() is true for a match anywhere in the text, so the refused rows with extra text before
// or after are what hold an expression to its anchors. EXPECT_EQ does not stop the loop: one run
// reports every wrong row, with its text.
void verifica(const QRegularExpression& re, const Casi& casi) {
    for (const auto& [testo, atteso] : casi)
        EXPECT_EQ(re.match(testo).hasMatch(), atteso) << testo.toStdString();
}

} // namespace

TEST(EspressioniAncore, CodiceMaiuscoloEIlCodiceDelleSchede) {
    // Compares addresses, not patterns: both functions must return a reference to the same object,
    // and a second expression with an equal pattern would fail here.
    EXPECT_EQ(&RE_CODICE_MAIUSC_ANC(), &RE_SOLO_CODICE_PDF());
    verifica(RE_CODICE_MAIUSC_ANC(),
             {{"AB1", true}, {"AB12CD*", true}, {"A12", false}, {"ab12", false}, {"ABC", false}});
}

TEST(EspressioniAncore, CodiceFornitore) {
    // "AB123\n" is refused although a plain "$" also matches just before a final newline, so
    // ending the pattern that way would break this row. In the tail, "/45" passes and the five
    // digits of "/12345" do not.
    verifica(RE_CODICE_ANC(), {
                                  // (a) letters, optional "-" or ".", digits, letters
                                  {"AB-1234", true},
                                  {"x.12", true},
                                  {"ABCDE12345678ab", true},
                                  {"ABCDEF12", false}, // six letters
                                  {"A1", false},       // one digit
                                  {"AB123abc", false}, // three trailing letters
                                                       // (b) digits and one or two letters
                                  {"1234A", true},
                                  {"12ab", true},
                                  {"1234567A", false},
                                  // (c) a digit, capitals, digits
                                  {"3ABC12", true},
                                  {"3abc", false},
                                  {"3AB", false},
                                  // the optional tail
                                  {"AB123/45", true},
                                  {"1234A-1", true},
                                  {"AB123/12345", false},
                                  // whole text only
                                  {"AB123 ", false},
                                  {"AB123\n", false},
                                  {"12345", false},
                              });
}

TEST(EspressioniAncore, ArticoloEtichettatoPrendeLaPrimaParolaChiaveNelPuntoPiuASinistra) {
    // An empty second text means that no match is expected. The code may follow the keyword
    // directly, which is how "codice 12345" gives "ice": "cod" matches, the next three characters
    // are long enough for a code, and the space ends it.
    const std::vector<std::pair<QString, QString>> casi = {
        {"Art. AB-123 crema", "AB-123"},
        {"cod: 4567", "4567"},
        {"SKU 12.34", "12.34"},
        {"rif.X99", "X99"},
        // "cod" is tried before "codice": the code is what follows "cod".
        {"codice 12345", "ice"},
        {"Riferimento art 77", "erimento"}, // the leftmost place wins
        {"part 123", ""},                   // "art" not at a word boundary
        {"art. 12", ""},                    // a code of two characters
    };
    for (const auto& [testo, codice] : casi) {
        const QRegularExpressionMatch m = RE_ART_ANC().match(testo);
        // A missing match becomes a null QString, which Qt compares equal to the empty text in the
        // table.
        EXPECT_EQ(m.hasMatch() ? m.captured(1) : QString(), codice) << testo.toStdString();
    }
}

TEST(EspressioniAncore, FormatoEIntestazioneCodice) {
    // The unit may come before or after the number, but the two must fill the whole text: a name
    // on either side makes it a description, not a pack size.
    verifica(RE_FORMATO_ANC(), {{"100 ml", true},
                                {"2,5KG", true},
                                {"(30 cps.)", true},
                                {"10 gr", true},
                                {"conf. 12", true},
                                {"pz12", true},
                                {"100 mlx", false},
                                {"100", false},
                                {"100 ml crema", false},
                                {"crema 100 ml", false}});
    verifica(RE_INTEST_COD_ANC(), {{"Cod.", true},
                                   {"CODICE", true},
                                   {"Cod. art.", true},
                                   {"codart", true},
                                   {"Articolo:", true},
                                   {"Codice EAN", false}});
}

TEST(EspressioniAncore, IvaEtichettaPrezzoUnitaSoloNumeri) {
    const QRegularExpressionMatch iva = RE_IVA_ANC().match("Prezzo IVA: 4,5 %");
    // Stops the test here if nothing matched, since the group read next would be meaningless. The
    // group holds the rate as written, with its decimal comma and without the percent sign.
    ASSERT_TRUE(iva.hasMatch());
    EXPECT_EQ(iva.captured(1), "4,5");
    verifica(RE_IVA_ANC(), {{"iva 22%", true}, {"IVA 100%", false}, {"diva 22%", false}});

    verifica(RE_ETICHETTA_ANC(), {{"Prezzo al pubblico", true},
                                  {"Quantità", true},
                                  {"P.V.P.", false},
                                  {"PVP", true},
                                  {"Art.", true},
                                  {"arte", false},
                                  {"codici", false}, // "cod" only as a whole word
                                  {"Crema viso", false}});
    // Two decimals are required, so "2,5 g" fails. In "2,50 gè" the accented letter must count as
    // part of the word; if it were taken for a word end, "g" would pass as a unit.
    verifica(RE_PREZZO_UNITA_ANC(), {{"2,50 g", true},
                                     {"1.00kg", true},
                                     {"0,50 %", true},
                                     {"1,50 gr", true},
                                     {"2,50 gè", false},
                                     {"2,50 lavanda", false},
                                     {"2,5 g", false}});
    // Spaces, quotes, dots and hyphens may stand between digits, but the text cannot open with a
    // hyphen.
    verifica(RE_SOLO_NUMERI_ANC(), {{"8 001234 567897", true},
                                    {"8\"001234\"567897", true},
                                    {"8“001234”56'78-9.7", true},
                                    {"-8001", false},
                                    {"8001A", false},
                                    {"", false}});
}

TEST(EspressioniAncore, CodiceInTesta) {
    // In "ABC-123crema" the name keeps its first letters, although a code may end in two letters:
    // the split must not give "ABC-123cr" and "ema". Outer spaces are dropped from the name.
    const std::vector<std::pair<QString, std::optional<CodiceENome>>> casi = {
        {"AB1234 Crema viso", CodiceENome{"AB1234", "Crema viso"}},
        {"AB1234Crema viso", CodiceENome{"AB1234", "Crema viso"}},
        {"ABC-123crema", CodiceENome{"ABC-123", "crema"}},
        {" 1234A  Olio di rosa ", CodiceENome{"1234A", "Olio di rosa"}},
        // Too short, one whole code, pack sizes, a percentage at the start.
        {"AB12C", std::nullopt},
        {"AB1234", std::nullopt},
        {"100 ml", std::nullopt},
        {"100ml Crema viso", std::nullopt},
        {"10 % sconto extra", std::nullopt},
        {"10,5% Crema viso", std::nullopt},
        // A code with no name after it.
        {"AB1234 100 ml", std::nullopt},
        {"AB1234 12,50", std::nullopt},
        {"AB1234 Cr", std::nullopt},
        {"Crema viso", std::nullopt},
    };
    for (const auto& [testo, atteso] : casi)
        EXPECT_EQ(codice_in_testa(testo), atteso) << testo.toStdString();
}

TEST(EspressioniAncore, CodiceInCodaERestoENome) {
    // Only the last word is taken as the code, so an equal code at the start stays in the name.
    // Dashes and bars between the two belong to neither, and "12 - AB1234" fails because "12" is
    // no name.
    const std::vector<std::pair<QString, std::optional<CodiceENome>>> casi = {
        {"Crema viso - AB1234", CodiceENome{"AB1234", "Crema viso"}},
        {"Crema viso AB1234", CodiceENome{"AB1234", "Crema viso"}},
        {"Crema viso — | AB-12/3", CodiceENome{"AB-12/3", "Crema viso"}},
        {"AB1234 crema AB1234", CodiceENome{"AB1234", "AB1234 crema"}},
        {"AB1234", std::nullopt},
        {"Crema viso 100ml", std::nullopt}, // the last word is a pack size
        {"Crema 10 pz", std::nullopt},
        {"12 - AB1234", std::nullopt},
    };
    for (const auto& [testo, atteso] : casi)
        EXPECT_EQ(codice_in_coda(testo), atteso) << testo.toStdString();

    // The shortest name accepted here has four letters: "Olio" passes and "Oli" does not. Accented
    // Latin letters count and Cyrillic ones do not. A leading number is allowed, as in "12 rose",
    // unless it is a percentage.
    const std::vector<std::pair<QString, bool>> nomi = {
        {"Crema", true}, {" Olio ", true},     {"Oli", false},    {"12,50", false},
        {"10 %", false}, {"10% crema", false}, {"100 ml", false}, {"", false},
        {"àèìò", true},  {"Крем", false},      {"12 rose", true}};
    for (const auto& [testo, atteso] : nomi)
        EXPECT_EQ(resto_e_nome(testo), atteso) << testo.toStdString();
}
