/*
 * Pins down which characters count as printable, how the others are labelled and what cleaning
 * puts in their place. The tests climb from a single character to the text of one Valore, then to
 * a list of texts with its summary sentence and the decision to leave, ask or clean. They share
 * only the UTF-8 helper, so they can run in any order.
 */
#include "core/testo_fiscale.h"

#include <gtest/gtest.h>

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

TEST(TestoFiscale, AlfabetoStampabile) {
    for (const char32_t c : {U' ', U'~', U'A', U'€', U'à', U'É', U'È', U'ù', U'Ù'}) {
        EXPECT_TRUE(carattere_sicuro(c)) << static_cast<unsigned>(c);
    }
    for (const char32_t c : {U'\t', U'\x7f', U'ê', U'á', U'ñ', U'\u00A0', U'\u2019', U'£'}) {
        EXPECT_FALSE(carattere_sicuro(c)) << static_cast<unsigned>(c);
    }
}

TEST(TestoFiscale, EtichetteDeiCaratteri) {
    // Labels come once each, in order of first appearance: the fourth row meets ê twice and lists
    // it once, ahead of the quotes.
    const std::pair<const char*, QStringList> casi[] = {
        {"Acqua\u00A0Naturale", {"spazio non divisibile"}},
        {"\u200B", {"spazio a larghezza zero"}},
        // Different invisible characters share one label.
        {"a\u200Db\u2060c\uFEFF\u0007\u2028", {"carattere invisibile"}},
        {"Caff\u00EA \u201Cbuono\u201D \u00EA", {"\u00EA", "\u201C", "\u201D"}},
        {"Tutto stampabile: \u00E0\u00E8\u00E9 \u20AC 5", {}},
    };
    for (const auto& [testo, attese] : casi) {
        EXPECT_EQ(caratteri_pericolosi(Valore(u8(testo))), attese) << testo;
    }
    EXPECT_TRUE(caratteri_pericolosi(Valore()).isEmpty());
    EXPECT_TRUE(caratteri_pericolosi(Valore(12.5)).isEmpty());
}

TEST(TestoFiscale, Pulizia) {
    struct Caso {
        const char* testo;
        // nullopt covers two cases that cannot be told apart here: the text was already fine, or
        // cleaning would leave nothing.
        std::optional<QString> pulito;
    };
    // Invisible characters vanish, while tabs and non-breaking spaces count as blanks and runs of
    // blanks shrink to one: a, joiner, b, two tabs, blank, c gives "ab c".
    const Caso casi[] = {
        {"Acqua\u00A0Naturale", u8("Acqua Naturale")},
        {"\u200B", std::nullopt},         // would be empty
        {"Tutto ok", std::nullopt},       // nothing to clean
        {"L\u2019acqua ", u8("L'acqua")}, // trailing blank goes too
        {"Cr\u00EApe \u00F1and\u00FA", u8("Crepe nandu")},
        {"\u00ABCaff\u00E8\u00BB \u2013 100\u00D72 \u2026", u8("\"Caffè\" - 100x2 ...")},
        {"Stra\u00DFe \u00C6on \u0153uvre \u00B110\u00B5g \u03BC \u00F7 \u2032",
         u8("Strasse Aeon oeuvre +/-10ug u / '")},
        {"a\u200Db\t\t c\u2060", u8("ab c")},
        {"  Spazi\u00A0 \u00A0doppi  ", u8("Spazi doppi")},
        {" \u200B ", std::nullopt},
        {"", std::nullopt},
        {"\u4E2D\u6587", std::nullopt}, // nothing printable remains
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(pulisci_caratteri_stampabili(Valore(u8(c.testo))), c.pulito) << c.testo;
    }
    EXPECT_FALSE(pulisci_caratteri_stampabili(Valore()).has_value());

    // Nothing to clean gives the input back unchanged.
    EXPECT_EQ(descrizione_pulita(Valore(u8("\u200B"))), u8("\u200B"));
    EXPECT_EQ(descrizione_pulita(Valore(u8("a\u00A0b"))), u8("a b"));
    EXPECT_EQ(descrizione_pulita(Valore()), QString());
    EXPECT_EQ(descrizione_da_scrivere(Valore(u8("a\u00A0b")), true), u8("a b"));
    EXPECT_EQ(descrizione_da_scrivere(Valore(u8("a\u00A0b")), false), u8("a\u00A0b"));
    EXPECT_EQ(descrizione_da_scrivere(Valore(), false), QString());
}

TEST(TestoFiscale, RiepilogoEDecisione) {
    // Three of the five texts count: the first, third and fourth. The third's non-breaking space
    // is already listed from the first, so it adds only its two quotes.
    const std::vector<Valore> testi{Valore(u8("a\u00A0b")), Valore("pulito"),
                                    Valore(u8("\u201Cx\u201D\u00A0")), Valore(u8("\u200B")),
                                    Valore()};
    const auto r = riepilogo_caratteri(testi);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->n, 3);
    EXPECT_EQ(r->esempi, (QStringList{u8("spazio non divisibile"), u8("\u201C"), u8("\u201D"),
                                      u8("spazio a larghezza zero")}));
    EXPECT_EQ(testo_riepilogo_caratteri(*r),
              u8("Trovati in 3 prodotti: spazio non divisibile, \u201C, \u201D e spazio a "
                 "larghezza zero."));

    struct Caso {
        RiepilogoCaratteri r;
        const char* atteso;
    };
    // At most four examples are named: the last row drops e without a sign. The number counts
    // products, so it need not match the examples.
    const Caso elenchi[] = {
        {{1, {"a"}}, "Trovati in 1 prodotto: a."},
        {{2, {"a", "b"}}, "Trovati in 2 prodotti: a e b."},
        {{4, {"a", "b", "c"}}, "Trovati in 4 prodotti: a, b e c."},
        {{7, {"a", "b", "c", "d", "e"}}, "Trovati in 7 prodotti: a, b, c e d."},
    };
    for (const Caso& c : elenchi) {
        EXPECT_EQ(testo_riepilogo_caratteri(c.r), u8(c.atteso));
    }

    const std::vector<Valore> stampabili{Valore("a"), Valore("b")};
    EXPECT_FALSE(riepilogo_caratteri(stampabili).has_value());
    EXPECT_EQ(decisione_pulizia(stampabili, true, false), DECISIONE_LASCIA);
    // Of the flag pairs tried on these texts, only true with false asks; flipping either flag
    // cleans at once.
    EXPECT_EQ(decisione_pulizia(testi, true, false), DECISIONE_CHIEDI);
    EXPECT_EQ(decisione_pulizia(testi, true, true), DECISIONE_PULISCI);
    EXPECT_EQ(decisione_pulizia(testi, false, false), DECISIONE_PULISCI);
}

} // namespace
