/*
 * Checks how a PDF page whose font makes digits read as symbols is rewritten with the digits found
 * by OCR. Characters of the text layer are compared with the OCR text of the same line, each match
 * casts a vote for a glyph, and the votes are decided into a map that either answers, stays unsure
 * or has no entry. The first tests feed votes or single lines by hand; the later ones build a
 * source PDF and its OCR twin, learn the map from both and let the rewritten page take the twin's
 * place. That replacement changes the twin document itself, so the tests look at it again
 * afterwards.
 */
#include "pdf/documento/scrittura_pdf.h"
#include "pdf/ocr/riparazione_font.h"
#include "supporto/pdf_di_prova.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Only these three fields matter to the tests here. Two characters made with the defaults and the
// same letter share one glyph key, so their votes add up.
CarattereRigaPDF carattere(char32_t c, const QString& font = QStringLiteral("Helvetica"),
                           int gid = 7) {
    CarattereRigaPDF r;
    r.c = c;
    r.font = font;
    r.gid = gid;
    return r;
}

// One call of vota_carattere is one vote, so `volte` is the exact count that the thresholds are
// measured against.
void vota(VotiFont& voti, const CarattereRigaPDF& c, const QString& valore, int volte) {
    for (int i = 0; i < volte; ++i)
        vota_carattere(voti, c, valore);
}

// Gives a missing answer a visible text, so a failed comparison prints it and it can't be mistaken
// for an empty string.
QString mostra(const std::optional<QString>& v) {
    return v ? *v : QStringLiteral("<nulla>");
}

// A price list page drawn with a font whose digits read as symbols, and its searchable twin
// carrying the OCR text (right digits) invisibly at the same places.
struct CoppiaRotta {
    PdfDiProva sorgente;
    PdfDiProva gemello;
    // Name returned by the source's font_mappato; it must be set before riga_riparazione_font
    // draws with it.
    QString font;
};

// Only these five digits are remapped, so "12,50" is extracted as "$%,*#". The price lines below
// keep to them: another digit would read correctly and get no repair.
const std::map<char, QString> CIFRE_COME_SIMBOLI{
    {'0', "#"}, {'1', "$"}, {'2', "%"}, {'3', "&"}, {'5', "*"}};

// Draws one line at the same x, baseline and size on both pages, because votes come from text
// found at the same place. An empty `ocr` means that the OCR read the line correctly.
void riga_riparazione_font(CoppiaRotta& c, PaginaDiProva& s, PaginaDiProva& g, double y,
                           const QString& testo, const QString& ocr = {}) {
    s.testo(50, y, testo, 12, c.font);
    g.testo_invisibile(50, y, ocr.isEmpty() ? testo : ocr, 12);
}

QStringList testi(PaginaPDF& pagina) {
    QStringList t;
    for (const ParolaPDF& p : pagina.parole())
        t << p.testo;
    return t;
}

} // namespace

TEST(RiparazioneFont, VerdettiDelGlifo) {
    const CarattereRigaPDF per_cento = carattere(U'%');
    const CarattereRigaPDF e_commerciale = carattere(U'&');
    struct Caso {
        const char* nome;
        CarattereRigaPDF c;
        std::vector<std::pair<QString, int>> voti;
        bool voce;                       // the glyph key has an entry (a value or unsure)
        std::optional<QString> risposta; // what sostituto_glifo gives
    };
    // Three votes are needed, and a share between 0.75 and 0.8 is the limit: 4 of 5 is accepted, 3
    // of 4 is not. Even nine votes don't turn "&" into a letter or "%" into another sign, while a
    // ligature accepts its own letters and not "ft".
    const std::vector<Caso> casi{
        {"tre voti", per_cento, {{"5", 3}}, true, QStringLiteral("5")},
        {"due voti", per_cento, {{"5", 2}}, true, std::nullopt},
        {"quattro a uno", per_cento, {{"5", 4}, {"S", 1}}, true, QStringLiteral("5")},
        {"tre a uno", per_cento, {{"5", 3}, {"S", 1}}, true, std::nullopt},
        {"se stesso", per_cento, {{"%", 3}}, true, QStringLiteral("%")},
        {"mai una lettera", e_commerciale, {{"B", 9}}, true, std::nullopt},
        {"mai un segno", per_cento, {{"$", 9}}, true, std::nullopt},
        {"legatura", carattere(U'\uFB01'), {{"fi", 3}}, true, QStringLiteral("fi")},
        {"legatura sconosciuta", carattere(U'\uFB01'), {{"ft", 3}}, true, std::nullopt},
    };
    for (const Caso& caso : casi) {
        VotiFont voti;
        for (const auto& [valore, volte] : caso.voti)
            vota(voti, caso.c, valore, volte);
        const MappaFont mappa = decidi_mappa_font(voti);
        // The entry is checked apart from the answer, since an unsure glyph and an unknown one
        // both answer nothing, yet only the unknown one may fall back on its family.
        EXPECT_EQ(mappa.count(chiave_glifo(caso.c)) == 1, caso.voce) << caso.nome;
        EXPECT_EQ(mostra(sostituto_glifo(mappa, caso.c)), mostra(caso.risposta)) << caso.nome;
    }
}

TEST(RiparazioneFont, FamigliaSoloSeIlGlifoNonHaVoce) {
    const CarattereRigaPDF tondo = carattere(U'%', QStringLiteral("Arial-Regular"));
    const CarattereRigaPDF grassetto = carattere(U'%', QStringLiteral("Arial-Bold"));
    const CarattereRigaPDF corsivo = carattere(U'%', QStringLiteral("Arial-Italic"));
    // Same font and character as `corsivo` but another glyph id: the family's votes don't reach
    // it, because the family key still tells glyphs apart.
    const CarattereRigaPDF altro_glifo = carattere(U'%', QStringLiteral("Arial-Italic"), 8);
    EXPECT_EQ(chiave_famiglia(grassetto).font, "~Arial");
    EXPECT_EQ(chiave_famiglia(carattere(U'x', QString())).font, "~");

    VotiFont voti;
    vota(voti, tondo, "5", 2);     // unsure under its own font
    vota(voti, grassetto, "5", 3); // clear; the family has 5 votes
    const MappaFont mappa = decidi_mappa_font(voti);
    // The family has five votes for "5", but the two votes of this font left an unsure entry, and
    // that entry stops the fallback.
    EXPECT_EQ(mostra(sostituto_glifo(mappa, tondo)), "<nulla>");
    EXPECT_EQ(mostra(sostituto_glifo(mappa, grassetto)), "5");
    EXPECT_EQ(mostra(sostituto_glifo(mappa, corsivo)), "5");
    EXPECT_EQ(mostra(sostituto_glifo(mappa, altro_glifo)), "<nulla>");

    // Four votes, or a share under 0.95, give the family no entry.
    VotiFont pochi;
    // Enough for the bold font's own entry, which needs three votes, but one short of the five
    // that gave the family its entry above.
    vota(pochi, grassetto, "5", 4);
    EXPECT_EQ(mostra(sostituto_glifo(decidi_mappa_font(pochi), corsivo)), "<nulla>");
    VotiFont discordi;
    vota(discordi, grassetto, "5", 18);
    vota(discordi, tondo, "6", 1);
    vota(discordi, tondo, "5", 1);
    EXPECT_EQ(mostra(sostituto_glifo(decidi_mappa_font(discordi), corsivo)), "5"); // 19 of 20
    // The share falls to 19 of 21, about 0.90, and the family loses its entry.
    vota(discordi, tondo, "6", 1);
    EXPECT_EQ(mostra(sostituto_glifo(decidi_mappa_font(discordi), corsivo)), "<nulla>");
}

TEST(RiparazioneFont, VotiDiUnaRigaBloccoPerBlocco) {
    // "Crema ﬁne $%,*#" as the text layer has it; OCR reads "Cremafine12,50".
    std::vector<CarattereRigaPDF> caratteri;
    // A new glyph id for each character keeps the two "e" of the line under separate keys, so each
    // list checked below holds a single vote.
    int gid = 1;
    for (const char32_t c : std::u32string(U"Crema\uFB01ne$%,*#"))
        caratteri.push_back(carattere(c, QStringLiteral("Helvetica"), gid++));
    VotiFont voti;
    vota_riga(voti, caratteri, QStringLiteral("Cremafine12,50"));
    auto voti_di = [&](size_t i) { return voti[chiave_glifo(caratteri[i])]; };
    using Lista = std::vector<std::pair<QString, int>>;
    EXPECT_EQ(voti_di(0), (Lista{{"C", 1}}));
    // The ligature takes two OCR letters, so from here the two texts are one position apart; the
    // digits after it get the right votes only if the alignment allows for that.
    EXPECT_EQ(voti_di(5), (Lista{{"fi", 1}})); // one character for two
    EXPECT_EQ(voti_di(8), (Lista{{"1", 1}}));
    EXPECT_EQ(voti_di(9), (Lista{{"2", 1}}));
    EXPECT_EQ(voti_di(10), (Lista{{",", 1}}));
    EXPECT_EQ(voti_di(12), (Lista{{"0", 1}}));

    // Too far apart: no vote at all.
    VotiFont nessuno;
    vota_riga(nessuno, caratteri, QStringLiteral("Listino prezzi 2024"));
    EXPECT_TRUE(nessuno.empty());
}

// Symbols make a price only with a separator among them: "$%,*#" counts, "$#%" does not. Letters
// around dots count too, while a price already in real digits needs no repair and gives false.
TEST(RiparazioneFont, RigaConPrezzi) {
    struct Caso {
        const char* testo;
        bool atteso;
    };
    for (const Caso& c : {Caso{"Crema mani $%,*#", true}, Caso{"Crema mani 12,50", false},
                          Caso{"Prezzo P.P. netto", true}, Caso{"..pp", true},
                          Caso{"Sconto $#%", false}, Caso{"PPP", false}}) {
        std::vector<CarattereRigaPDF> caratteri;
        for (const char32_t ch : QString::fromUtf8(c.testo).toUcs4())
            caratteri.push_back(carattere(ch));
        EXPECT_EQ(riga_con_prezzi(caratteri), c.atteso) << c.testo;
    }
}

// Typographic signs become plain ones, sometimes longer (the euro sign gives "EUR"), and the
// zero-width space disappears. "½" stays because Latin-1 has it; the omega has no substitute and
// becomes "?".
TEST(RiparazioneFont, TestoInseribile) {
    EXPECT_EQ(testo_inseribile(QStringLiteral(u"\u2018a\u2019 \u201Cb\u201D \u2013\u2014\u2212 "
                                              u"\u2022\u203A \u20AC5 x\u00A0y\u2009z w\u200Bv "
                                              u"\u00BD \u03A9")),
              QStringLiteral(u"'a' \"b\" --- *> EUR5 x y z wv \u00BD ?"));
}

TEST(RiparazioneFont, PaginaRiparataConCifreGiusteSenzaTestoVisibile) {
    CoppiaRotta c;
    c.font = c.sorgente.font_mappato("Helvetica", CIFRE_COME_SIMBOLI);
    PaginaDiProva& s = c.sorgente.pagina();
    PaginaDiProva& g = c.gemello.pagina();
    riga_riparazione_font(c, s, g, 100, "Crema mani 12,50");
    riga_riparazione_font(c, s, g, 130, "Shampoo 21,05");
    riga_riparazione_font(c, s, g, 160, "Sapone 15,20");
    riga_riparazione_font(c, s, g, 190, "Balsamo 10,25");
    // The only line with a 3: its three occurrences give "&" exactly the three votes it needs, so
    // shortening this price would leave the glyph unsure.
    riga_riparazione_font(c, s, g, 220, "Tisana 33,31");
    s.immagine(300, 400, 100, 100).linea(50, 600, 500, 600, 2);
    s.testo_ruotato(550, 700, "Verticale", 90);
    g.immagine(0, 0, 595, 842);
    auto sorgente = DocumentoPDF::da_byte(c.sorgente.byte());
    auto gemello = DocumentoPDF::da_byte(c.gemello.byte());
    // Makes sure that the source really reads wrong; otherwise the repair below would prove
    // nothing.
    ASSERT_EQ(testi(sorgente->pagina(0)).mid(0, 3), (QStringList{"Crema", "mani", "$%,*#"}));

    EXPECT_EQ(ripara_pagine_rotte(*sorgente, *gemello, {0}), std::vector<int>{0});
    ASSERT_EQ(gemello->pagine(), 1);
    // Saved and read again, so the checks see what a reader of the written file would get.
    auto riletto = DocumentoPDF::da_byte(byte_pdf(*gemello));
    PaginaPDF& p = riletto->pagina(0);
    EXPECT_EQ(testi(p), (QStringList{"Crema", "mani", "12,50", "Shampoo", "21,05", "Sapone",
                                     "15,20", "Balsamo", "10,25", "Tisana", "33,31"}));
    // The source page's own picture and line, not the twin's full-page image; the vertical
    // text is gone, and nothing is painted where the text was.
    ASSERT_EQ(p.immagini().size(), 1u);
    EXPECT_NEAR(p.immagini()[0].bbox.x0, 300, 0.5);
    EXPECT_FALSE(p.disegni().empty());
    // The box covers the five lines, with baselines from 100 to 220. Their words were extracted
    // just above, so white pixels here mean that the text is present but invisible.
    const QImage im = p.renderizza({45, 85, 200, 225}, 72);
    bool bianca = true;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            bianca = bianca && qGray(im.pixel(x, y)) == 255;
    EXPECT_TRUE(bianca);
    // Every word sits where the source drew it.
    const ParolaPDF& prezzo = p.parole()[2];
    // Word 2 is the price in both documents, "$%,*#" in one and "12,50" in the other. Checking
    // both ends also checks that the new text keeps the old width.
    EXPECT_NEAR(prezzo.x0, sorgente->pagina(0).parole()[2].x0, 1.0);
    EXPECT_NEAR(prezzo.x1, sorgente->pagina(0).parole()[2].x1, 1.0);
}

TEST(RiparazioneFont, PercentoSenzaVerdettoInRigaDiPrezzoLasciaLaPagina) {
    CoppiaRotta c;
    c.font = c.sorgente.font_mappato("Helvetica", CIFRE_COME_SIMBOLI);
    PaginaDiProva& s = c.sorgente.pagina();
    PaginaDiProva& g = c.gemello.pagina();
    riga_riparazione_font(c, s, g, 100, "Crema mani 12,50");
    riga_riparazione_font(c, s, g, 130, "Shampoo 21,05");
    riga_riparazione_font(c, s, g, 160, "Sapone 15,20");
    // A true "%" drawn once: one vote, no verdict, on a price line.
    riga_riparazione_font(c, s, g, 190, "Balsamo -%  10,25");
    g.immagine(0, 0, 595, 842);
    auto sorgente = DocumentoPDF::da_byte(c.sorgente.byte());
    auto gemello = DocumentoPDF::da_byte(c.gemello.byte());
    // One doubt on a price line is enough to refuse the whole page, even though the other symbols
    // have a sure answer.
    EXPECT_TRUE(ripara_pagine_rotte(*sorgente, *gemello, {0}).empty());
    // The twin keeps its own page: its full-page image is still there.
    ASSERT_EQ(gemello->pagine(), 1);
    EXPECT_EQ(gemello->pagina(0).immagini().size(), 1u);

    // Rewritten alone, the page counts its corrections and the one doubt.
    const MappaFont mappa = impara_mappa_font(*sorgente, *gemello, {0});
    // Called directly, the rewriting still returns a page and only reports its doubts; the refusal
    // happens in ripara_pagine_rotte.
    const std::optional<PaginaRiparata> r = ripara_pagina(*sorgente, 0, mappa);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->dubbi, 1);
    // The four prices hold 16 remapped digits, with 0, 1, 2 and 5 four times each, so all of them
    // pass the three-vote limit.
    EXPECT_GT(r->corretti, 10);
}

TEST(RiparazioneFont, PagineSenzaPrezziSimboloNonSiProvano) {
    CoppiaRotta c;
    c.font = c.sorgente.font_mappato("Helvetica", CIFRE_COME_SIMBOLI);
    PaginaDiProva& s = c.sorgente.pagina();
    PaginaDiProva& g = c.gemello.pagina();
    // Extracted as "Codice AR$#%* lotto &#*$": plenty of votes for a map, but no separator among
    // the symbols, hence no price line and no attempt on the page.
    for (int i = 0; i < 5; ++i)
        riga_riparazione_font(c, s, g, 100 + 30 * i, "Codice AR1025 lotto 3051");
    auto sorgente = DocumentoPDF::da_byte(c.sorgente.byte());
    auto gemello = DocumentoPDF::da_byte(c.gemello.byte());
    EXPECT_FALSE(impara_mappa_font(*sorgente, *gemello, {0}).empty());
    EXPECT_TRUE(ripara_pagine_rotte(*sorgente, *gemello, {0}).empty());
    EXPECT_TRUE(ripara_pagine_rotte(*sorgente, *gemello, {}).empty());
}

TEST(RiparazioneFont, LegaturaScrittaComeLettereSenzaContarla) {
    PdfDiProva pdf;
    const QString f = pdf.font_mappato("Helvetica", {{'~', QString(QChar(0xFB01))}});
    pdf.pagina().testo(50, 100, "pro~lo", 12, f);
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    // With an empty map the ligature is still written as "fi", and it counts neither as a
    // correction nor as a doubt.
    const std::optional<PaginaRiparata> r = ripara_pagina(*doc, 0, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->corretti, 0);
    EXPECT_EQ(r->dubbi, 0);
    EXPECT_EQ(testi(r->documento->pagina(0)), QStringList{"profilo"});

    PdfDiProva vuoto;
    vuoto.pagina().immagine(10, 10, 50, 50);
    auto senza_testo = DocumentoPDF::da_byte(vuoto.byte());
    // A page without text has nothing to rewrite and gives no result, which differs from a page
    // with zero corrections.
    EXPECT_FALSE(ripara_pagina(*senza_testo, 0, {}));
}

TEST(RiparazioneFont, TestoOcrNellaRiga) {
    PdfDiProva pdf;
    pdf.pagina()
        .testo_invisibile(120, 100, "mani")
        .testo_invisibile(50, 100, "Crema")
        .testo_invisibile(300, 100, "lontano")
        .testo_invisibile(50, 130, "sotto");
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    // "mani" was written first, so the result follows the position on the line and not the order
    // in the file. Words are joined without spaces, the form vota_riga is given above; "lontano"
    // lies right of the box and "sotto" below it.
    EXPECT_EQ(testo_ocr_nella_riga(doc->pagina(0), {48, 92, 160, 102}), "Cremamani");
    EXPECT_EQ(testo_ocr_nella_riga(doc->pagina(0), {400, 92, 500, 102}), "");
}
