/*
 * Checks the rules that pick size, VAT rate, price, code, barcode and name out of a line of PDF
 * text, then the shared patterns, the EAN-13 digit tables and the column threshold. Most tests
 * walk a table of inputs and expected results, convert both through one helper and print the input
 * that failed. An empty string, or nullopt for prices, means nothing was found, so near misses
 * stand beside accepted forms. The tests share no state and can run in any order.
 */
#include "pdf/documento/pdf_base.h"
#include "pdf/documento/pdf_geometria.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

struct CasoTesto {
    const char16_t* ingresso;
    const char16_t* atteso;
};

// Reads up to the terminating zero. QString compares null and empty as equal, so an expected u""
// also matches a function that returns QString().
QString q(const char16_t* s) {
    return QString::fromUtf16(s);
}

} // namespace

// The leftmost measure wins and is taken whole: "18 x 3 g da 10 ml" gives "18 x 3 g", not "10 ml".
// Doubled spaces inside it shrink to one.
TEST(PdfBase, FormatoDaRiga) {
    const CasoTesto casi[] = {
        {u"Confezione 18 x 3 g da 10 ml", u"18 x 3 g"},
        {u"Flacone 10  ml", u"10 ml"},
        {u"Tisana 20 filtri / 2 g", u"20 filtri / 2 g"},
        {u"Capsule 2,5 kg", u"2,5 kg"},
        {u"12 × 50 capsule", u"12 × 50 capsule"},
        {u"Codice AB10ml", u""}, // a number glued to letters is no measure
        {u"30 capsule", u"30 capsule"},
        {u"Crema mani", u""},
        {u"", u""},
    };
    for (const auto& c : casi)
        EXPECT_EQ(formato_da_riga_pdf(q(c.ingresso)), q(c.atteso)) << q(c.ingresso).toStdString();
    EXPECT_EQ(formato_da_riga_pdf(Valore()), QString());
}

// The percent sign is required and the word IVA is not. The number must also be an accepted rate:
// 4, 10 and 22 pass, 14 and 21 give an empty text.
TEST(PdfBase, IvaDaRiga) {
    const CasoTesto casi[] = {
        {u"IVA 22%", u"22"}, {u"IVA 22 %", u"22"}, {u"aliquota 4%", u"4"}, {u"10% sconto", u"10"},
        {u"IVA 21%", u""},   {u"14%", u""},        {u"IVA 22", u""},       {u"", u""},
    };
    for (const auto& c : casi)
        EXPECT_EQ(iva_da_riga_pdf(q(c.ingresso)), q(c.atteso)) << q(c.ingresso).toStdString();
}

// In "1.150,00" the dot groups thousands, while in "12.50" it marks the decimals. Rows about
// minimum orders, pages, phones or mail addresses give nullopt even when they hold a well-formed
// amount.
TEST(PdfBase, PrezzoDaRiga) {
    struct Caso {
        const char16_t* riga;
        std::optional<double> atteso;
    };
    const Caso casi[] = {
        {u"P.P. € 9,90", 9.9},
        {u"PP 12.50", 12.5},
        {u"Crema 100 ml € 1234,56", 1234.56},
        {u"Lampadario 5 luci PZ 1.150,00", 1150.0},
        {u"Crema 100 ml € 12.345,60", 12345.6},
        {u"ABC12 - 10 ml - P.P. € 9,00", 9.0},
        {u"ordine minimo 50,00 €", std::nullopt},
        {u"pagina 3 - 12,50", std::nullopt},
        {u"Tel. 0544 12,50", std::nullopt},
        {u"scrivi a info@ditta.it 9,90", std::nullopt},
        {u"prezzo 12", std::nullopt},
        {u"", std::nullopt},
    };
    // The comparison has no tolerance, so parsing must give the very double that the literal
    // stands for.
    for (const auto& c : casi)
        EXPECT_EQ(prezzo_da_riga_pdf(q(c.riga)), c.atteso) << q(c.riga).toStdString();
}

TEST(PdfBase, CodiceDaRiga) {
    const CasoTesto casi[] = {
        {u"ABC12 - 10 ml - P.P. € 9,00", u"ABC12"},
        {u"ABCD12. / 10 ml", u"ABCD12"},
        {u"  XYZ123* – crema", u"XYZ123"},
        {u"Crema viso XY9 10 ml", u""}, // code word shorter than 4
        {u"Crema viso KLM45 10 ml", u"KLM45"},
        {u"Crema viso klm45 10 ml", u""}, // capitals only
        {u"", u""},
    };
    for (const auto& c : casi)
        EXPECT_EQ(codice_da_riga_pdf(q(c.ingresso)), q(c.atteso)) << q(c.ingresso).toStdString();
}

// The check digit ranks the candidates. For 800123456789 the weighted sum is 28 + 3 × 25 = 103, so
// 7 completes it and 0 is wrong. A wrong unbroken EAN-13 is a last resort, but digits in pieces
// need a right check digit, or any spaced numbers could be glued into a code. A run of 15 digits
// is not cut down to 13.
TEST(PdfBase, EanDaTesto) {
    const CasoTesto casi[] = {
        {u"EAN 8001234567897", u"8001234567897"},
        {u"8 001234 567897", u"8001234567897"},              // written in pieces
        {u"8001234567890 oppure 96385074", u"96385074"},     // valid EAN-8 beats a wrong EAN-13
        {u"solo 8001234567890", u"8001234567890"},           // wrong check digit, still returned
        {u"codice 800123456789012", u""},                    // 15 digits
        {u"012345678905 e 8001234567897", u"8001234567897"}, // 13 before 12
        {u"UPC 012345678905", u"012345678905"},
        {u"8 001234 567890", u""}, // pieces with a wrong check digit
        {u"tel 0544-123456", u""},
        {u"", u""},
    };
    for (const auto& c : casi)
        EXPECT_EQ(ean_da_testo(q(c.ingresso)), q(c.atteso)) << q(c.ingresso).toStdString();
}

// Taking the code out leaves doubled spaces, dashes, commas or "#" behind, and these must go with
// it. Line breaks become spaces.
TEST(PdfBase, PulisciDescDaEan) {
    const QString ean = "8001234567897";
    EXPECT_EQ(pulisci_desc_da_ean("Crema " + ean + " mani", ean), "Crema mani");
    EXPECT_EQ(pulisci_desc_da_ean("Crema mani - " + ean, ean), "Crema mani");
    EXPECT_EQ(pulisci_desc_da_ean("#" + ean + ", Crema\nmani", ean), "Crema mani");
    EXPECT_EQ(pulisci_desc_da_ean("Crema mani", ""), "Crema mani");
    EXPECT_EQ(pulisci_desc_da_ean("", ean), "");
}

// The cut runs from the phrase to the end and takes the separator before it. A title that consists
// of the phrase alone stays, since nothing would be left, and "Cosmeticoso" shows that whole words
// are needed.
TEST(PdfBase, TogliDicituraTitolo) {
    const CasoTesto casi[] = {
        {u"Tisana sera - Integratore alimentare a base di erbe", u"Tisana sera"},
        {u"Crema mani | Cosmetico", u"Crema mani"},
        {u"Cerotti – Dispositivo medico CE", u"Cerotti"},
        {u"Magnesio  integratore   alimentare", u"Magnesio"},
        {u"Integratore alimentare", u"Integratore alimentare"},
        {u"Crema   mani", u"Crema mani"},
        {u"Gel: cosmetico", u"Gel"},
        {u"Cosmeticoso - cosmetici", u"Cosmeticoso - cosmetici"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(togli_dicitura_titolo_pdf(q(c.ingresso)), q(c.atteso))
            << q(c.ingresso).toStdString();
}

TEST(PdfBase, AltriModelliCondivisi) {
    EXPECT_TRUE(RE_PREZZO_RIGA_PDF().match(q(u" 12 , 50 € ")).hasMatch());
    EXPECT_FALSE(RE_PREZZO_RIGA_PDF().match(q(u"12,50 € cad")).hasMatch());
    EXPECT_TRUE(RE_FORMATO_CATALOGO_PDF().match("Confezione 30").hasMatch());
    EXPECT_TRUE(RE_FORMATO_QTA_PDF().match("expo x 12").hasMatch());
    EXPECT_TRUE(TESTI_NON_TITOLO().match(q(u"Novità 2024")).hasMatch());
    EXPECT_TRUE(TESTI_NON_TITOLO().match("Made in Italy").hasMatch());
    // The pattern looks at the start of the text and at whole words: "Notabene" is a longer word,
    // and "novità" further along does not count.
    EXPECT_FALSE(TESTI_NON_TITOLO().match("Notabene crema").hasMatch());
    EXPECT_FALSE(TESTI_NON_TITOLO().match("Crema novità").hasMatch());
    EXPECT_TRUE(TESTI_CORPO_SCHEDA().match("In caso di irritazione").hasMatch());
}

TEST(PdfBase, TabelleEan13) {
    // Number set C is the complement of A, and B is C read backwards.
    for (const auto& [modello, cifra] : EAN13_L()) {
        // For digit 0, set A is 0001101, its complement 1110010 is set C, and that read backwards,
        // 0100111, is set B.
        QString complemento;
        for (QChar c : modello)
            complemento.append(c == u'0' ? u'1' : u'0');
        EXPECT_EQ(EAN13_R().at(complemento), cifra);
        // Reverses in place, so the set C lookup has to come first.
        std::reverse(complemento.begin(), complemento.end());
        EXPECT_EQ(EAN13_G().at(complemento), cifra);
    }
    // Without this count the loop above would pass on an empty table.
    EXPECT_EQ(EAN13_L().size(), 10u);
    // The first digit of an EAN-13 has no bars of its own: the mix of L and G among the six left
    // digits encodes it.
    EXPECT_EQ(EAN13_PARITA().at("LLLLLL"), 0);
    EXPECT_EQ(EAN13_PARITA().at("LGLLGG"), 4);
    EXPECT_EQ(EAN13_PARITA().at("LGGLGL"), 9);
}

// A slash counts as a sign of a barcode font between bare digits, but not inside an ordinary name
// with a size. Plain digits alone do not count either.
TEST(PdfSchede, TestoDaFontABarre) {
    const std::pair<const char16_t*, bool> casi[] = {
        {u"   ", true},
        {u".abc", true},
        {u"<ABC>", true},
        {u"12/34", true},
        {u"Crema 50/100 ml", false},
        {u"A\\B", true},
        {u"Crema mani", false},
        {u"1234", false},
    };
    for (const auto& [testo, atteso] : casi)
        EXPECT_EQ(testo_font_barre_pdf(q(testo)), atteso) << q(testo).toStdString();
}

TEST(PdfSchede, SoloCodiceENomeBotanico) {
    const std::pair<const char16_t*, bool> codici[] = {
        {u"AB1", true},  {u" ABC123* ", true},    {u"ABC12X", true}, {u"A1", false},
        {u"ABC", false}, {u"ABC12 crema", false}, {u"abc12", false},
    };
    for (const auto& [testo, atteso] : codici)
        EXPECT_EQ(solo_codice_pdf(q(testo)), atteso) << q(testo).toStdString();

    // The first word needs one capital followed by small letters, accented capitals included, and
    // the second must be in small letters. Five words are too many.
    const std::pair<const char16_t*, bool> nomi[] = {
        {u"Calendula officinalis", true},
        {u"Hamamelis virginiana (foglie)", true},
        {u"Aloe vera", false},   // second word too short
        {u"Rosa canina", false}, // excluded first word
        {u"Crema idratante", false},
        {u"ALOE barbadensis", false},
        {u"Arnica Montana", false},
        {u"Calendula", false},
        {u"Uno due tre quattro cinque", false},
        {u"Échinacea purpurea", true},
    };
    for (const auto& [testo, atteso] : nomi)
        EXPECT_EQ(nome_botanico_pdf(q(testo)), atteso) << q(testo).toStdString();
}

TEST(PdfGeometria, StessaColonnaSecondoLaLarghezzaDellaPagina) {
    // The threshold is 12% of the page width, at least 40: 595 gives 71.4, while 333 gives 39.96
    // and is raised to 40.
    EXPECT_NEAR(soglia_colonna_pdf({RecordPosizionato{.x = 10, .x2 = 20, .pw = 595}}), 71.4, 1e-9);
    EXPECT_DOUBLE_EQ(soglia_colonna_pdf({RecordPosizionato{.x = 10, .x2 = 20, .pw = 333}}), 40);
    // Without a page width: the largest right edge, else 600.
    EXPECT_DOUBLE_EQ(soglia_colonna_pdf({RecordPosizionato{.x = 10, .x2 = 500}}), 60);
    EXPECT_DOUBLE_EQ(soglia_colonna_pdf({RecordPosizionato{}}), 72);
    // A width passed as argument wins over the record's own: 12% of 1000 is 120.
    EXPECT_DOUBLE_EQ(soglia_colonna_pdf({RecordPosizionato{.pw = 595}}, 1000), 120);

    const RecordPosizionato a{.x = 100, .x2 = 140, .pw = 595};  // centre 120, threshold 71.4
    EXPECT_FALSE(stessa_colonna_pdf(a, {.x = 150, .x2 = 250})); // centre 200: 80 apart
    EXPECT_TRUE(stessa_colonna_pdf(a, {.x = 180, .x2 = 200}));  // 70 apart
    // Without page widths the right edges set the threshold, never below 40.
    const RecordPosizionato b{.x = 100, .x2 = 140};
    // The limit itself is included: centres 120 and 160 are exactly 40 apart.
    EXPECT_TRUE(stessa_colonna_pdf(b, {.x = 150, .x2 = 170}));  // 40 apart
    EXPECT_FALSE(stessa_colonna_pdf(b, {.x = 152, .x2 = 170})); // 41 apart
    // Without a right edge the centre is the left edge itself, not half of it.
    EXPECT_DOUBLE_EQ(centro_x_pdf({.x = 50}), 50);
}
