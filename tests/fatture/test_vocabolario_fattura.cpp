/*
 * Pins the invoice vocabulary: the word tables, the regular expressions and the small functions
 * that classify a token, clean a description or build a row's key. The first two tests guard the
 * tables and patterns as a whole, by size and by successful compilation. The later ones feed
 * literal invoice text to the functions and patterns, with refused words listed beside accepted
 * ones. The tests share no state, so their order does not matter; the last one works on raw bytes
 * instead of decoded text.
 */
#include "fatture/vocabolario_fattura.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

namespace {

TEST(VocabolarioFattura, TabelleComplete) {
    // A word lost from a table changes which rows the readers keep.
    EXPECT_EQ(UM().size(), 26);
    // The counts are exact, so adding a word fails too until the number here is updated by hand.
    EXPECT_EQ(UM_QTA().size(), 15);
    EXPECT_EQ(CONF_SIZE().size(), 9);
    EXPECT_EQ(STOP_SKU_PDF().size(), 46);
    EXPECT_EQ(SKIP_DOPO_UM().size(), 34);
    EXPECT_EQ(CODICI_EAN().size(), 13);
    EXPECT_EQ(CODICI_SKU().size(), 17);
    EXPECT_EQ(CODICI_SKU_ALTRO().size(), 3);
    EXPECT_EQ(CODICI_IGNORA().size(), 2);
    EXPECT_EQ(STOP_SKU_DESC().size(), 27);
    EXPECT_EQ(IVA_SPECIALI().size(), 14);
    // UM_QTA must stay a subset of UM; the message names the word that breaks the rule, which a
    // count cannot do.
    for (const QString& u : UM_QTA()) {
        EXPECT_TRUE(UM().contains(u)) << u.toStdString();
    }
    // Only the two ends of the column order are pinned; a swap in the middle would pass.
    EXPECT_EQ(COLONNE_DX.front(), u"tipo");
    EXPECT_EQ(COLONNE_DX.back(), u"lotto");
}

TEST(VocabolarioFattura, OgniSchemaSiCompila) {
    // QRegularExpression does not throw on a bad pattern: it turns invalid and then matches
    // nothing, so a typing slip would look like text without matches. The list is kept by hand,
    // and a new pattern is checked only once its address is added here.
    for (const QRegularExpression* re : {&RE_CONF_TOKEN(),
                                         &RE_SKU_PUNTI(),
                                         &RE_SKU_ALFA(),
                                         &RE_SKU_NUM(),
                                         &RE_SKU_MISTO(),
                                         &RE_SKU_CORTO(),
                                         &RE_SKU_LET(),
                                         &RE_SKU_PAGINA(),
                                         &RE_SKU_RIEPILOGO(),
                                         &RE_EAN(),
                                         &RE_EAN_STRETTO(),
                                         &RE_RIGA_N(),
                                         &RE_NUM(),
                                         &RE_QTA_EXTRA(),
                                         &RE_DATA(),
                                         &RE_PIVA(),
                                         &RE_IVA_COD(),
                                         &RE_SFX_DESC(),
                                         &RE_SCONTO_MERCE(),
                                         &RE_NON_RIGA(),
                                         &RE_PIE(),
                                         &RE_FINE_TABELLA(),
                                         &RE_FATTURA_PDF(),
                                         &RE_QTA_PDF(),
                                         &RE_COPIA_SDI(),
                                         &RE_NOTA_CREDITO(),
                                         &RE_CODICE_EAN_RIGA(),
                                         &RE_PULISCI_DESC(),
                                         &RE_SKU_DA_DESC(),
                                         &RE_NOTA_XML(),
                                         &RE_SPESA_XML(),
                                         &RE_DESC_DE(),
                                         &RE_SCONTO_COMPOSTO(),
                                         &RE_RIGA_TOTALI_PDF(),
                                         &RE_IMPORTO_PDF(),
                                         &RE_INIZIO_XML(),
                                         &RE_FINE_XML()}) {
        EXPECT_TRUE(re->isValid())
            << re->pattern().toStdString() << ": " << re->errorString().toStdString();
    }
    // A pattern can compile and still miss its text, so four of them also meet a sample.
    EXPECT_TRUE(RE_NOTA_XML().match(QStringLiteral("Ns. doc. 123 del 01/02")).hasMatch());
    EXPECT_TRUE(RE_PIE().match(QStringLiteral("Segue a pagina 2")).hasMatch());
    EXPECT_TRUE(RE_NOTA_CREDITO().match(QStringLiteral("Tipo documento TD04")).hasMatch());
    EXPECT_TRUE(RE_DESC_DE().match(QStringLiteral("#DE# riga descrittiva")).hasMatch());
}

TEST(VocabolarioFattura, ParoleSaltateDopoUnita) {
    // The literals are UTF-8 bytes, hence fromUtf8. Dots, case and an apostrophe typed for an
    // accent must not hide a word, as "U.M" and "quantita'" show.
    for (const char* t : {"u.m.", "U.M", "Quantità", "quantita'", "all'indirizzo", "SDI", "iva"}) {
        EXPECT_TRUE(saltata_dopo_um(QString::fromUtf8(t))) << t;
    }
    for (const char* t : {"12", "PZ", "Crema", ""}) {
        EXPECT_FALSE(saltata_dopo_um(QString::fromUtf8(t))) << t;
    }
}

TEST(VocabolarioFattura, UnitaDiMisura) {
    // Case, dots and outer blanks do not count: " p.z. " and "PZ" are the same unit.
    for (const char* t : {"PZ", "pz", " p.z. ", "P.Z.", "N.R", "nr", "Kg", "conf", "Pezzi"}) {
        EXPECT_TRUE(e_um(QString::fromUtf8(t))) << t;
    }
    // The whole token must be a unit: "PZZ" begins with "PZ" and is still refused.
    for (const char* t : {"", "PZZ", "12", "KGS", "Crema"}) {
        EXPECT_FALSE(e_um(QString::fromUtf8(t))) << t;
    }
}

TEST(VocabolarioFattura, CodiciProdotto) {
    // Neighbouring cases mark the borders of the rule. "1234AB" is a code and "1234ab" is not,
    // while "AB123" and "ab123" both are, so case matters after the digits and not before them.
    // "N4" and "N2.2" are refused, but "N8" and "N41" pass, so the VAT rule covers a limited range
    // and not every N with a number. Outer blanks are ignored; an inner one refuses the token.
    const struct {
        const char* tok;
        bool codice;
    } casi[] = {
        {"12.345", true},
        {"AB123", true},
        {"ab123", true},
        {"A1", true},
        {"1234", true},
        {"12-AB", true},
        {"8001234567890", true},
        {"12345678", true},
        {"Crema", true}, // any plain word of 3 to 8 letters
        {"1234AB", true},
        {" AB123 ", true},
        {"12", false},
        {"ab", false},
        {"IVA22", false},
        {"I.V.A.10", false},
        {"1/2", false},
        {"Totale", false},
        {"totale", false},
        {"DDT", false},
        {"", false},
        {"   ", false},
        // The letters after a number must be capitals.
        {"1234ab", false},
        {"Crema viso", false},
        {"Shampooing", false},
        // What the VAT column prints names no product.
        {"N4", false},
        {"n1", false},
        {"N2.2", false},
        {"N6.9", false},
        {"FCI", false},
        {"N8", true},
        {"N2.123", false},
        {"N41", true},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(e_sku(QString::fromUtf8(c.tok)), c.codice) << c.tok;
    }
}

TEST(VocabolarioFattura, DescrizioneBase) {
    // The free-goods words go only when a dash sets them off at the end: "Crema viso - omaggio"
    // loses them, "Crema omaggio" and a bare "Omaggio" do not. Runs of blanks and tabs shrink to
    // one space, an en dash counts as a dash, and a text made only of a dash becomes empty.
    const struct {
        const char* desc;
        const char* base;
    } casi[] = {
        {"Crema viso - SCONTO MERCE", "Crema viso"},
        {"Crema  viso\t-   sconto   merce  ", "Crema viso"},
        {"Crema viso \u2013 Storno Omaggio", "Crema viso"},
        {"Crema viso - omaggio", "Crema viso"},
        {"Crema viso - sconto", "Crema viso"},
        {"Omaggio", "Omaggio"},
        {"Crema omaggio", "Crema omaggio"},
        {"- Crema viso -", "Crema viso"},
        {"Sconto merce - Crema", "Sconto merce - Crema"},
        {"", ""},
        {" - ", ""},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(desc_base(QString::fromUtf8(c.desc)), QString::fromUtf8(c.base)) << c.desc;
    }
}

TEST(VocabolarioFattura, ChiaveRiga) {
    // With a code present the description plays no part, so "altro" does not split the item.
    EXPECT_EQ(chiave_riga("ab12", "", ""), chiave_riga("AB12", "", "altro"));
    // The key uses the first field that is not blank: code, then barcode, then description. The
    // prefixes s:, b: and d: keep a code from colliding with a barcode or a name spelled the same.
    EXPECT_EQ(chiave_riga(" AB12 ", "8001234567890", "Crema"), "s:ab12");
    // Full case folding: one item however the code or name is written.
    EXPECT_EQ(chiave_riga(QStringLiteral("Straße"), "", ""), chiave_riga("STRASSE", "", ""));
    // Lowercasing alone would keep "ß" and "ss" apart and give two keys.
    EXPECT_EQ(chiave_riga("", "", QStringLiteral("Straße")), chiave_riga("", "", "STRASSE"));
    EXPECT_EQ(chiave_riga("", "8001234567890", "Crema"), "b:8001234567890");
    // The suffix is dropped before folding, so a free-goods row is keyed by the plain product
    // name.
    EXPECT_EQ(chiave_riga("", "", "Crema viso - SCONTO MERCE"), "d:crema viso");
    EXPECT_EQ(chiave_riga("", "", ""), "");
    // Blank fields count as missing and " - " cleans down to nothing, so the key is empty, as for
    // a row with no fields at all.
    EXPECT_EQ(chiave_riga("  ", " ", " - "), "");
}

TEST(VocabolarioFattura, SchemiComeNelTestoDegliUtenti) {
    // Accented letters are letters: "Q.tà" ends at a word boundary.
    EXPECT_TRUE(RE_QTA_EXTRA().match(QStringLiteral("Q.tà")).hasMatch());
    EXPECT_TRUE(RE_QTA_EXTRA().match(QStringLiteral("Cod. Descrizione Qtà Prezzo")).hasMatch());
    EXPECT_TRUE(RE_QTA_EXTRA().match(QStringLiteral("COLLI 3")).hasMatch());
    // The "x" is a letter too, so no word ends after "à" and the match must fail.
    EXPECT_FALSE(RE_QTA_EXTRA().match(QStringLiteral("qtàx")).hasMatch());
    EXPECT_FALSE(RE_QTA_EXTRA().match(QStringLiteral("acqua")).hasMatch());

    // Amounts stand alone: never a piece of a longer number.
    QStringList importi;
    // Three amounts qualify. "1.234,567" has three decimals, "12.345.67" mixes its separators and
    // "3,5" has one decimal; no fragment such as "234,56" may come out of them either.
    auto it = RE_IMPORTO_PDF().globalMatch(
        QStringLiteral("Totale 1.234,56 e 12,34 e 1234.56; non 1.234,567 né 12.345.67 né 3,5"));
    while (it.hasNext()) {
        importi << it.next().captured();
    }
    EXPECT_EQ(importi, QStringList({"1.234,56", "12,34", "1234.56"}));

    EXPECT_TRUE(RE_SKU_NUM().match(QStringLiteral("1234AB")).hasMatch());
    EXPECT_FALSE(RE_SKU_NUM().match(QStringLiteral("1234ab")).hasMatch());
    EXPECT_TRUE(RE_SKU_ALFA().match(QStringLiteral("ab123")).hasMatch());

    // "At the start" means the first character.
    EXPECT_TRUE(RE_NON_RIGA().match(QStringLiteral("Totale merce 100")).hasMatch());
    // The same word further on does not count, so a product with "totale" in its name keeps its
    // row.
    EXPECT_FALSE(RE_NON_RIGA().match(QStringLiteral("Crema totale 100")).hasMatch());
    EXPECT_TRUE(RE_NON_RIGA().match(QStringLiteral("N° lotto 12")).hasMatch());
    EXPECT_TRUE(RE_FINE_TABELLA().match(QStringLiteral("C.IVA 22")).hasMatch());
    // The apostrophe here is the typographic one, not the ASCII character.
    EXPECT_TRUE(RE_SPESA_XML().match(QStringLiteral("Spese d’incasso")).hasMatch());
    EXPECT_TRUE(RE_SPESA_XML().match(QStringLiteral("km 120 percorsi")).hasMatch());
    EXPECT_FALSE(RE_SPESA_XML().match(QStringLiteral("Totale km 120")).hasMatch());
    EXPECT_TRUE(RE_SCONTO_MERCE().match(QStringLiteral("Sc. in merce")).hasMatch());
    EXPECT_TRUE(RE_PULISCI_DESC().match(QStringLiteral("Quantità")).hasMatch());
    EXPECT_FALSE(RE_PULISCI_DESC().match(QStringLiteral("Codicetto")).hasMatch());

    // The groups follow the written order, so group 3 of 05/03/2024 is the year. The ASSERT stops
    // the test before a group is read from a failed match.
    const QRegularExpressionMatch data = RE_DATA().match(QStringLiteral("del 05/03/2024"));
    ASSERT_TRUE(data.hasMatch());
    EXPECT_EQ(data.captured(3), "2024");
    // The country prefix may be lowercase and followed by a blank; group 1 leaves both out.
    EXPECT_EQ(RE_PIVA().match(QStringLiteral("it 01234567890")).captured(1), "01234567890");
    EXPECT_TRUE(RE_CONF_TOKEN().match(QStringLiteral("1,5l")).hasMatch());
    EXPECT_TRUE(RE_SCONTO_COMPOSTO().match(QStringLiteral("50+15")).hasMatch());
    EXPECT_TRUE(RE_NUM().match(QStringLiteral("-3,5%")).hasMatch());
}

TEST(VocabolarioFattura, InizioEFineXmlSuiByte) {
    // An envelope's binary header: bytes above 127 before the text.
    QByteArray dati("\x30\x82\xe9\xff\x04\x82");
    // Size before the text is added, 6 bytes, which is the offset where the XML must be found.
    const qsizetype inizio = dati.size();
    // The closing tag is in capitals, and two high bytes follow it as the envelope's tail.
    dati += "<p:FatturaElettronica versione=\"FPR12\"><FatturaElettronicaBody/>"
            "</P:FATTURAELETTRONICA>\xa0\xa0";
    // Latin-1 turns each byte into one character, so a position in the view is also an offset into
    // dati. UTF-8 decoding would replace or join the high bytes and shift the positions.
    const QString vista = QString::fromLatin1(dati);
    const QRegularExpressionMatch m = RE_INIZIO_XML().match(vista);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.capturedStart(), inizio);
    const QRegularExpressionMatch f = RE_FINE_XML().match(vista);
    ASSERT_TRUE(f.hasMatch());
    // Cutting the bytes, not the view, proves that the offsets carry over: the end falls just
    // after the closing bracket and leaves the two tail bytes out.
    EXPECT_EQ(dati.mid(f.capturedEnd() - 2, 2), "A>");
    EXPECT_EQ(f.capturedEnd(), dati.size() - 2);

    // The body tag alone is not the start; word boundaries are those of ASCII bytes.
    EXPECT_FALSE(RE_INIZIO_XML().match(QStringLiteral("<FatturaElettronicaBody>")).hasMatch());
    // As a Unicode letter, "é" would continue the tag name and leave no boundary; by the ASCII
    // rule the name ends before it. This is the opposite of what "Q.tà" needs above.
    EXPECT_TRUE(RE_INIZIO_XML().match(QString::fromLatin1("<FatturaElettronica\xe9")).hasMatch());
    EXPECT_TRUE(RE_INIZIO_XML().match(QStringLiteral("  <?XML version")).hasMatch());
}

} // namespace
