/*
 * Checks how a product card on a PDF page gets its name from the text printed around its code.
 * Cards and page lines are built by hand in points, with y growing down the page, so a line with a
 * smaller y is above the card. The candidate titles come first, then the titles shared by several
 * cards and the small label above the code. The final name is made from these and also depends on
 * the names already given to other cards.
 */
#include "pdf/lettori/pdf_schede.h"
#include "pdf/lettori/titoli_schede_pdf.h"

#include <gtest/gtest.h>

namespace {

// A page line as the page layer gives it; its width follows the text unless told.
RigaTestoPDF riga_titoli_schede_pdf(const QString& t, double x, double y, double size,
                                    double larghezza = 0) {
    RigaTestoPDF r;
    r.t = t;
    r.x = x;
    // Without a given width each character counts half the font size: the 13 characters of "Sapone
    // Neutro" at 14 points give 91, so a line at x 100 ends at 191.
    r.x2 = x + (larghezza > 0 ? larghezza : 0.5 * size * static_cast<double>(t.size()));
    r.y = y;
    r.y2 = y + size;
    r.size = size;
    r.pw = 595;
    return r;
}

// A card is 110 points wide and one line tall, so columns at x 100 and 260 cover 100 to 210 and
// 260 to 370 without touching.
ProdottoPDF scheda(const QString& codice, double x, double y, double size = 8,
                   const QString& formato = {}) {
    ProdottoPDF p;
    p.codforn = codice;
    p.formato = formato;
    p.prezzo = 5;
    p.x = x;
    p.x2 = x + 110;
    p.y = y;
    p.y2 = y + size;
    p.size = size;
    p.pw = 595;
    return p;
}

// The code line of a card as a page line.
RigaTestoPDF riga_codice(const ProdottoPDF& p) {
    // The position and size are read without a check, so the product must have them set, as scheda
    // does.
    return riga_titoli_schede_pdf(p.codforn + QStringLiteral(" - € 5,00"), *p.x, *p.y, *p.size,
                                  110);
}

TEST(TitoliSchede, RigaCentrataSuDueSchedeNonETitoloDiNessuna) {
    const std::vector<ProdottoPDF> schede = {scheda("AB100", 100, 400), scheda("AB200", 260, 400)};
    // The heading runs from x 90 to 330 and so covers the left edges of both cards, 100 and 260.
    // It is the largest text on the page, yet it must lose to the 14 point line in each card's own
    // column.
    const std::vector<RigaTestoPDF> linee = {
        riga_titoli_schede_pdf("Linea Benessere", 90, 300, 18, 240),
        riga_titoli_schede_pdf("Sapone Neutro", 100, 370, 14),
        riga_titoli_schede_pdf("Crema Mani", 260, 370, 14),
        riga_codice(schede[0]),
        riga_codice(schede[1]),
    };
    for (const auto& s : schede) {
        const auto c = candidati_titolo_pdf(s, linee, schede);
        EXPECT_FALSE(c.candidati.contains("Linea Benessere"))
            << c.candidati.join('|').toStdString();
        EXPECT_FALSE(titolo_in_colonna_pdf(linee[0], s, schede));
    }
    // value(0) gives an empty string on an empty list, so a missing candidate fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(candidati_titolo_pdf(schede[0], linee, schede).candidati.value(0), "Sapone Neutro");
    EXPECT_EQ(candidati_titolo_pdf(schede[1], linee, schede).candidati.value(0), "Crema Mani");
}

TEST(TitoliSchede, TitoloCondivisoEdEtichetteProprie) {
    const std::vector<ProdottoPDF> schede = {scheda("CV100", 60, 400), scheda("CV200", 60, 460)};
    const std::vector<RigaTestoPDF> linee = {
        riga_titoli_schede_pdf("Crema Viso Idratante", 60, 300, 18),
        riga_titoli_schede_pdf("Crema Viso Idratante 50 ml", 60, 390, 8),
        riga_codice(schede[0]),
        riga_titoli_schede_pdf("Formato Viaggio", 60, 450, 8),
        riga_codice(schede[1]),
    };
    std::vector<CandidatiTitoloPDF> candidati;
    for (const auto& s : schede)
        candidati.push_back(candidati_titolo_pdf(s, linee, schede));
    ASSERT_EQ(candidati[0].candidati.value(0), "Crema Viso Idratante");
    ASSERT_EQ(candidati[1].candidati.value(0), "Crema Viso Idratante");
    // The set holds the title in lower case while the candidates keep the printed case, so the two
    // cannot be compared directly.
    const QSet<QString> condivisi = titoli_condivisi_pdf(schede, linee);
    EXPECT_EQ(condivisi, QSet<QString>{"crema viso idratante"});
    EXPECT_EQ(etichetta_sopra_codice_pdf(schede[1], linee), "Formato Viaggio");

    QStringList dati;
    // This label holds the whole title plus a measure, so it becomes the name by itself. The label
    // of the second card has no word of the title, so there the name is the label followed by the
    // title.
    const QString primo = titolo_per_prodotto_pdf(schede[0], linee, dati, schede, condivisi);
    EXPECT_EQ(primo, "Crema Viso Idratante 50 ml");
    dati << primo;
    EXPECT_EQ(titolo_per_prodotto_pdf(schede[1], linee, dati, schede, condivisi),
              "Formato Viaggio Crema Viso Idratante");
}

TEST(TitoliSchede, IntestazioneDiPaginaNonEUnTitolo) {
    const std::vector<ProdottoPDF> schede = {scheda("AB100", 60, 400), scheda("AB200", 320, 400)};
    // The 19 characters of the header at 28 points make it 266 wide, from x 60 to 326, so it
    // reaches past the start of the second card at 320. The first product name ends at 196, well
    // before that card.
    const std::vector<RigaTestoPDF> grandi = {
        riga_titoli_schede_pdf("Profumi per la Casa", 60, 50, 28),
        riga_titoli_schede_pdf("Diffusore Lavanda", 60, 360, 16),
        riga_titoli_schede_pdf("Diffusore Vaniglia", 320, 360, 16)};
    std::vector<RigaTestoPDF> linee = grandi;
    linee.push_back(riga_codice(schede[0]));
    linee.push_back(riga_codice(schede[1]));
    const auto tenute = senza_titoli_di_sezione(grandi, linee, schede, 12);
    ASSERT_EQ(tenute.size(), 2u);
    EXPECT_EQ(tenute[0].t, "Diffusore Lavanda");
    EXPECT_EQ(tenute[1].t, "Diffusore Vaniglia");
    // One card alone keeps every large line.
    EXPECT_EQ(senza_titoli_di_sezione(grandi, linee, {schede[0]}, 12).size(), 3u);
}

TEST(TitoliSchede, NomeGiaDatoPrendeFormatoOCodice) {
    // The candidate is handed over ready made and there are no page lines, so the results depend
    // on just the card's fields and the names already used.
    const CandidatiTitoloPDF solo{{"Sapone Neutro"}, 0};
    const QStringList dati = {"Sapone Neutro"};
    // The name is taken, so the card adds its format, or its code when it has no format. With no
    // names used yet the title stays bare, and with no candidate the result is empty: the code
    // does not stand in for a name.
    EXPECT_EQ(titolo_per_prodotto_pdf(scheda("SN1", 0, 100, 8, "500 ml"), {}, dati, {}, solo),
              "Sapone Neutro 500 ml");
    EXPECT_EQ(titolo_per_prodotto_pdf(scheda("SN2", 0, 100), {}, dati, {}, solo),
              "Sapone Neutro SN2");
    EXPECT_EQ(titolo_per_prodotto_pdf(scheda("SN3", 0, 100), {}, {}, {}, solo), "Sapone Neutro");
    EXPECT_EQ(titolo_per_prodotto_pdf(scheda("SN4", 0, 100), {}, {}, {}, CandidatiTitoloPDF{}), "");
}

TEST(TitoliSchede, GruppoCheIniziaConECommercialePrendeLaRigaSopra) {
    const std::vector<ProdottoPDF> schede = {scheda("LR100", 60, 400, 7)};
    // The first line ends at 306 and the second starts at 318, a gap of 12 points. The leading &
    // marks the second as a continuation, so both make one title.
    const std::vector<RigaTestoPDF> linee = {riga_titoli_schede_pdf("Lavanda", 60, 290, 16),
                                             riga_titoli_schede_pdf("& Rosmarino", 60, 318, 16),
                                             riga_codice(schede[0])};
    EXPECT_EQ(candidati_titolo_pdf(schede[0], linee, schede).candidati.value(0),
              "Lavanda & Rosmarino");
}

TEST(TitoliSchede, NomeBotanicoSottoIlNomeComuneNonEntra) {
    const std::vector<ProdottoPDF> schede = {scheda("CA100", 60, 400, 7)};
    // The gap here is just 2 points at the same size, closer than in the & case, and still the
    // second line must stay out of the name.
    const std::vector<RigaTestoPDF> linee = {
        riga_titoli_schede_pdf("Calendula", 60, 300, 16),
        riga_titoli_schede_pdf("Calendula officinalis", 60, 318, 16), riga_codice(schede[0])};
    const auto c = candidati_titolo_pdf(schede[0], linee, schede);
    EXPECT_EQ(c.candidati.value(0), "Calendula");
}

TEST(TitoliSchede, NomeDalCorpoSenzaTitoloGrande) {
    // The name stands out by size alone, 12 points over 8, and the lines follow each other with
    // gaps of 4 and 2 points.
    const std::vector<RigaTestoPDF> sopra = {
        riga_titoli_schede_pdf("Tisana Serale", 60, 300, 12),
        riga_titoli_schede_pdf("Miscela di erbe", 60, 316, 8),
        riga_titoli_schede_pdf("tisana rilassante", 60, 326, 8)};
    EXPECT_EQ(nome_dal_corpo_pdf(sopra), "Tisana Serale");
    // No size difference: no name.
    EXPECT_EQ(nome_dal_corpo_pdf({riga_titoli_schede_pdf("Tisana Serale", 60, 300, 8),
                                  riga_titoli_schede_pdf("Miscela", 60, 312, 8)}),
              "");
    // A gap (the photo) ends the stack.
    EXPECT_EQ(nome_dal_corpo_pdf({riga_titoli_schede_pdf("Tisana Serale", 60, 200, 12),
                                  riga_titoli_schede_pdf("Miscela", 60, 312, 8)}),
              "");

    // On a page whose mean size makes 12 points no large title, the body names the card.
    const std::vector<ProdottoPDF> schede = {scheda("TS100", 60, 345)};
    std::vector<RigaTestoPDF> linee = sopra;
    // The 30 point line lifts the mean size to (12 + 8 + 8 + 30 + 8) / 5 = 13.2, above the 12
    // points of the name. Without it the mean would be 9.
    linee.push_back(riga_titoli_schede_pdf("Catalogo Tisane 2025", 300, 40, 30));
    linee.push_back(riga_codice(schede[0]));
    EXPECT_EQ(candidati_titolo_pdf(schede[0], linee, schede).candidati.value(0), "Tisana Serale");
}

TEST(TitoliSchede, EtichettaSaltaLeMisure) {
    const std::vector<ProdottoPDF> schede = {scheda("CD100", 60, 400)};
    // The measure is the line nearest to the code, so the search has to pass over it and go on to
    // the one above.
    const std::vector<RigaTestoPDF> linee = {
        riga_titoli_schede_pdf("Candela Profumata", 60, 380, 8),
        riga_titoli_schede_pdf("Ø 8 cm", 60, 390, 8), riga_codice(schede[0])};
    EXPECT_EQ(etichetta_sopra_codice_pdf(schede[0], linee), "Candela Profumata");
}

TEST(TitoliSchede, TestiDelleSchede) {
    EXPECT_TRUE(solo_dimensioni_scheda_pdf("Ø 10 cm"));
    EXPECT_TRUE(solo_dimensioni_scheda_pdf("Dimensioni: 10 x 20 cm"));
    EXPECT_FALSE(solo_dimensioni_scheda_pdf("Candela 10 cm"));
    EXPECT_FALSE(solo_dimensioni_scheda_pdf("Candela"));

    EXPECT_TRUE(RE_ETICHETTA_SPURIA_PDF().match("250 ml").hasMatch());
    EXPECT_TRUE(RE_ETICHETTA_SPURIA_PDF().match("12/03/2024 ").hasMatch());
    EXPECT_FALSE(RE_ETICHETTA_SPURIA_PDF().match("Crema 250 ml").hasMatch());

    EXPECT_TRUE(sottotitolo_scheda_pdf("di Montagna"));
    EXPECT_TRUE(sottotitolo_scheda_pdf("Lavanda Fine"));
    EXPECT_FALSE(sottotitolo_scheda_pdf("Olio essenziale"));
    EXPECT_FALSE(sottotitolo_scheda_pdf("Calendula officinalis"));

    EXPECT_TRUE(testo_di_scheda_non_nome_pdf("Rilassante Calmante"));
    EXPECT_TRUE(testo_di_scheda_non_nome_pdf("Durata 40 ore"));
    EXPECT_FALSE(testo_di_scheda_non_nome_pdf("Crema Viso"));

    // On a page 595 wide, 260 points are about 44% and 240 about 40%, so the limit lies between
    // the two.
    EXPECT_TRUE(riga_troppo_larga_pdf(riga_titoli_schede_pdf("x", 0, 0, 10, 260)));
    EXPECT_FALSE(riga_troppo_larga_pdf(riga_titoli_schede_pdf("x", 0, 0, 10, 240)));
}

TEST(TitoliSchede, EtichettaETitoloCombinati) {
    // Each case gives a label, a title and the expected name. An empty side yields to the other.
    // After the full title a measure such as "75 ml" keeps the label, while a plain word such as
    // "Morbida" does not.
    struct Caso {
        const char* etichetta;
        const char* titolo;
        const char* atteso;
    };
    const Caso casi[] = {
        {"", "Crema Mani", "Crema Mani"},
        {"Crema Mani", "", "Crema Mani"},
        {"Diffusore 100 mm", "Diffusore Bambù", "Diffusore Bambù"},
        {"Mani", "Crema Mani", "Crema Mani"},
        {"Crema Mani 75 ml", "Crema Mani", "Crema Mani 75 ml"},
        {"Crema Mani Morbida", "Crema Mani", "Crema Mani"},
        {"Crema Mani Nutriente Forte", "Crema Idratante Mani", "Crema Mani Nutriente Forte"},
        {"Scrub Corpo", "Crema Mani", "Crema Mani"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(combina_etichetta_titolo_pdf(c.etichetta, c.titolo), c.atteso)
            << c.etichetta << " / " << c.titolo;
}

TEST(TitoliSchede, CodaDiFrase) {
    // The first line ends on a conjunction and spans x 60 to 128. "piedi" starts 2 points below it
    // at the same left edge and completes the phrase, while the same word at x 300 lies outside
    // that span.
    const std::vector<RigaTestoPDF> linee = {
        riga_titoli_schede_pdf("Ideale per mani e", 60, 300, 8),
        riga_titoli_schede_pdf("piedi", 60, 310, 8)};
    EXPECT_TRUE(coda_di_frase_pdf(linee[1], linee));
    EXPECT_FALSE(coda_di_frase_pdf(riga_titoli_schede_pdf("piedi", 300, 310, 8), linee));
}

} // namespace
