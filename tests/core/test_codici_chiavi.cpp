/*
 * Pins down how product codes, descriptions and brands are reduced to comparable texts, so that
 * the same article is recognised when its spelling differs between sources. Codes expand into a
 * list of equivalent forms, which the price lookup then searches for in a map. Descriptions and
 * brands are folded into keys, and two brand keys can also be tested for compatibility. The tests
 * are tables of input and expected text and share no state.
 */
#include "core/impostazioni.h"
#include "core/prezzi_codici.h"

#include <QHash>

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(VariantiCodice, ZeriInizialiEPlaceholder) {
    struct Caso {
        Valore codice;
        QStringList attese;
    };
    // The first form is the code as text, trimmed and without a final ".0"; the second adds or
    // removes leading zeros. So 1070.0 gives "1070" and then "0001070", padded to seven digits,
    // while "1234567" already has seven and gives one form. Zeros alone, placeholders, false and
    // empty values give no form, so they can match nothing.
    const Caso casi[] = {
        {Valore(1070.0), {"1070", "0001070"}},
        {Valore("0001070"), {"0001070", "1070"}},
        {Valore(" 1070 "), {"1070", "0001070"}},
        {Valore(1070), {"1070", "0001070"}},
        {Valore("1234567"), {"1234567"}},
        {Valore("00012345678"), {"00012345678", "12345678"}},
        {Valore("8001234567890.0"), {"8001234567890"}},
        {Valore("AB-12"), {"AB-12"}},
        {Valore("000"), {}},
        {Valore("-"), {}},
        {Valore("n.d."), {}},
        {Valore(0), {}},
        {Valore(0.0), {}},
        {Valore(false), {}},
        {Valore(), {}},
        {Valore(""), {}},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(varianti_codice(c.codice), c.attese) << testo_valore(c.codice).toStdString();
    }
}

TEST(VariantiCodice, PrezzoDaMappaConZeriDiversi) {
    // Only the padded key is stored, so 1070.0 can find 3.5 only through its second form.
    const QHash<QString, double> hash{{QStringLiteral("0001070"), 3.5}};
    EXPECT_EQ(prezzo_da_mappa(Valore(1070.0), hash), 3.5);
    EXPECT_EQ(prezzo_da_mappa(Valore("1070"), hash), 3.5);
    EXPECT_FALSE(prezzo_da_mappa(Valore("1071"), hash).has_value());
    EXPECT_FALSE(prezzo_da_mappa(Valore("000"), hash).has_value());
    EXPECT_FALSE(prezzo_da_mappa(Valore("1070"), QHash<QString, double>{}).has_value());

    // The code as written wins over its other forms.
    const std::map<QString, double> entrambe{{QStringLiteral("1070"), 1.0},
                                             {QStringLiteral("0001070"), 2.0}};
    EXPECT_EQ(prezzo_da_mappa(Valore("0001070"), entrambe), 2.0);
    EXPECT_EQ(prezzo_da_mappa(Valore("1070"), entrambe), 1.0);
}

TEST(ChiaviConfronto, DescrizioniEMarchi) {
    // Apostrophes in four shapes vanish and join their neighbours, while hyphens become spaces:
    // "L'Oréal Paris-Elvive" gives "loreal paris elvive".
    const std::pair<Valore, const char*> descrizioni[] = {
        {Valore("  Crème  Brûlée - Vaniglia "), "creme brulee vaniglia"},
        {Valore("L'Oréal Paris-Elvive"), "loreal paris elvive"},
        {Valore("Dell`Orto D´Oro D’Italia"), "dellorto doro ditalia"},
        {Valore(" SHAMPOO\tAnti-Forfora - L'Erbe`s "), "shampoo anti forfora lerbes"},
        {Valore("n/a"), ""},
        {Valore(), ""},
    };
    for (const auto& [v, atteso] : descrizioni) {
        EXPECT_EQ(norm_desc_promo(v), QString::fromUtf8(atteso)) << atteso;
    }

    // A leading article is dropped only if something remains, so "Gli Orsi" becomes "orsi" but "I"
    // stays "i". Unlike in descriptions, the hyphen of "roche-posay" is kept.
    const std::pair<const char*, const char*> marchi[] = {
        {"L'Oréal", "loreal"},
        {"La Roche-Posay", "roche-posay"},
        {"  The  Body Shop ", "body shop"},
        {"Lavazza", "lavazza"},
        {"Gli  Orsi", "orsi"},
        {"I", "i"},
        {"-", ""},
    };
    for (const auto& [v, atteso] : marchi) {
        EXPECT_EQ(nucleo_marchio_promo(Valore(v)), QString::fromUtf8(atteso)) << v;
    }

    struct Coppia {
        const char* a;
        const char* b;
        bool compatibili;
    };
    // Containment alone is not enough: "bics" is refused although the longer name starts with it.
    // "lavazza" is accepted at the end of "caffe lavazza", 7 of 13 characters. An empty key
    // matches nothing, not even another empty key.
    const Coppia coppie[] = {
        {"nivea", "nivea", true},
        {"bics", "bicsmarte", false},    // 4 and 9 characters
        {"lavazz", "lavazzaoroo", true}, // 6 and 11 characters
        {"lavazza", "caffe lavazza", true},
        {"", "", false},
        {"abcde", "", false},
        {"abc", "abc", true},
        {"garnier", "nivea", false},
    };
    for (const Coppia& c : coppie) {
        EXPECT_EQ(marchi_compatibili_promo(QString::fromUtf8(c.a), QString::fromUtf8(c.b)),
                  c.compatibili)
            << c.a << " / " << c.b;
    }

    EXPECT_EQ(norm_descrizione(Valore("  Acqua \t Naturale\n 1L ")),
              QStringLiteral("acqua naturale 1l"));
    EXPECT_EQ(norm_descrizione(Valore()), QString());
    // The key of a text: trimmed, white space collapsed, lower case, for ASCII and other texts.
    for (const char* t : {"  Acqua \t Naturale\n 1L ", "PASTA\v\fDI\rSEMOLA", "a\x1F  b", "", "   ",
                          "gia' una chiave", "CAFFÈ  D'ORZO", "Tè\u00A0verde", "\u0130STANBUL",
                          "x\u2003 Y", "ÀÉÌ \t ÒÙ"}) {
        const QString testo = QString::fromUtf8(t);
        // The expected key comes from Qt itself, so the function may reach it by any route but
        // must agree on cases such as the no-break space and the dotted capital I.
        EXPECT_EQ(norm_descrizione_testo(testo), testo.simplified().toLower()) << t;
        EXPECT_EQ(norm_descrizione(Valore(testo)), testo.simplified().toLower()) << t;
    }
    EXPECT_EQ(norm_marchio(Valore(" San   Benedetto ")), QStringLiteral("san benedetto"));
    EXPECT_EQ(norm_marchio(Valore("N.D.")), QString());
    EXPECT_EQ(norm_marchio(Valore("nd ")), QString());
}

TEST(ChiaviConfronto, CodiceCella) {
    // Zero and false count as no code, like an empty cell. A long barcode held as a double must
    // come out in full digits without an exponent, and only a single ".0" is cut: "12.00" stays
    // whole.
    const std::pair<Valore, const char*> casi[] = {
        {Valore(), ""},
        {Valore(""), ""},
        {Valore(0), ""},
        {Valore(0.0), ""},
        {Valore(false), ""},
        {Valore(" 120.0 "), "120"},
        {Valore(8001234567890.0), "8001234567890"},
        {Valore("12.00"), "12.00"},
    };
    for (const auto& [v, atteso] : casi) {
        EXPECT_EQ(codice_cella(v), QString::fromUtf8(atteso)) << atteso;
    }
}

} // namespace
