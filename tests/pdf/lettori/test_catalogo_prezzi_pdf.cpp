/*
 * Checks how a price catalogue page becomes a list of products, first on single pieces of text,
 * then on whole pages. The first two tests build text spans and barcode boxes by hand and pass
 * them straight to the functions that recognise prices, names and flavours or that join barcodes.
 * The others draw a small page in memory, serialise it, read it back and compare the products
 * found. Positions and type sizes are the real input here: moving a text by a few points can
 * change which card, flavour or barcode it belongs to.
 */
#include "pdf/lettori/catalogo_prezzi_pdf.h"
#include "supporto/ean_di_prova.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"
#include "supporto/testo_in_alto.h"

#include <gtest/gtest.h>

namespace {

// Shared by the tests that draw bars. With a height of 30, bars drawn at 145 end at 175, and the
// tests place digits and prices by that sum.
const BarreDiProva BARRE{.modulo = 0.8, .altezza = 30};

// Builds a span without a PDF. The width is an estimate of half the type size per character, so
// six digits at size 7 are 21 points wide and a piece at x 52 ends at 73.
RigaTestoPDF span(const QString& t, double size, double x = 0, double y = 0) {
    RigaTestoPDF s;
    s.t = t;
    s.size = size;
    s.x = x;
    s.x2 = x + 0.5 * size * static_cast<double>(t.size());
    s.y = y;
    s.y2 = y + size;
    s.pw = 595;
    return s;
}

// An EAN printed under its bars in three pieces: "8", six digits, six digits.
void cifre_spezzate(PaginaDiProva& p, double x, double alto, const QString& ean) {
    // The offsets 0, 12 and 44 give x 40, 52 and 84 for a code at 40, the same places as the
    // hand-made spans of the split barcode test.
    testo_in_alto(p, x, alto, ean.left(1), 7);
    testo_in_alto(p, x + 12, alto, ean.mid(1, 6), 7);
    testo_in_alto(p, x + 44, alto, ean.mid(7), 7);
}

// Pads n to four digits, so 1 gives 800123450001 before the check digit. Keep n between 0 and
// 9999: a longer number would widen the code past twelve digits.
QString ean(int n) {
    return con_cifra_controllo(QStringLiteral("80012345%1").arg(n, 4, 10, QLatin1Char('0')));
}

// Goes through the PDF bytes, so these tests cover text extraction and bar reading as well as the
// grouping into cards.
std::vector<ProdottoPDF> leggi(const PdfDiProva& pdf) {
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    return prodotti_da_catalogo_prezzi_pdf(*doc);
}

TEST(CatalogoPrezziPdf, TestiDelleSchede) {
    // The whole text must be a price: a leading asterisk and spaces around the separator are
    // accepted, while a missing euro sign, a word in front or a single decimal gives no value.
    const std::pair<QString, std::optional<double>> prezzi[] = {
        {QStringLiteral(u"12,90 €"), 12.9},
        {QStringLiteral(u"* 4,50€"), 4.5},
        {QStringLiteral(u"1234 . 00 €"), 1234},
        {QStringLiteral("12,90"), std::nullopt},
        {QStringLiteral(u"da 12,90 €"), std::nullopt},
        {QStringLiteral(u"12,9 €"), std::nullopt}};
    for (const auto& [t, atteso] : prezzi)
        EXPECT_EQ(prezzo_numero_riga_pdf(t), atteso) << t.toStdString();

    // The same words pass at size 14 and fail at 11, so size alone can decide. The remaining rows
    // keep 14 and fail on their text.
    const std::pair<RigaTestoPDF, bool> nomi[] = {{span("Magnesio Supremo", 14), true},
                                                  {span("Magnesio Supremo", 11), false},
                                                  {span("Linea Sport", 14), false},
                                                  {span("Gel | Crema", 14), false},
                                                  {span(QStringLiteral(u"12,90 €"), 14), false},
                                                  {span("Ok", 14), false}};
    for (const auto& [s, atteso] : nomi)
        EXPECT_EQ(e_nome_catalogo_pdf(s), atteso) << s.t.toStdString() << " " << s.size;

    // Size matters here too: "Limone" passes at 6.5 and fails at 7.5. At the small size, trailing
    // asterisks and a dash between words are accepted; a comma, a digit, six words or no letters
    // at all are not.
    const std::pair<RigaTestoPDF, bool> gusti[] = {
        {span("Limone", 6.5), true},
        {span("Frutti di bosco**", 6.5), true},
        {span(QStringLiteral(u"Pesca – Albicocca"), 6.5), true},
        {span("Limone", 7.5), false},
        {span("Doping tested", 6.5), false},
        {span("Limone, menta", 6.5), false},
        {span("Gusto 2", 6.5), false},
        {span("uno due tre quattro cinque sei", 6.5), false},
        {span("*", 6.5), false}};
    for (const auto& [s, atteso] : gusti)
        EXPECT_EQ(e_gusto_catalogo_pdf(s), atteso) << s.t.toStdString();
}

TEST(CatalogoPrezziPdf, EanSpezzatiEBarreDelloStessoCodice) {
    const QString codice = ean(1);
    const std::vector<RigaTestoPDF> spans = {
        span("8", 7, 40, 332), span(codice.mid(1, 6), 7, 52, 332), span(codice.mid(7), 7, 84, 332),
        // Repeated at the same place: one entry.
        span("8", 7, 40, 332.2), span(codice.mid(1, 6), 7, 52, 332),
        span(codice.mid(7), 7, 84, 332),
        // Too large for barcode digits.
        span("8", 9, 300, 332), span("001234", 9, 312, 332), span("567890", 9, 350, 332),
        // A wrong check digit is kept: the pieces are not checked.
        span("8", 7, 300, 500), span("001234", 7, 312, 500), span("567890", 7, 350, 500)};
    std::vector<BarcodePosizionato> testo = ean_spezzati_da_righe(spans);
    // Twelve pieces leave two entries: the repeated trio collapses although its first piece sits
    // 0.2 lower, and the trio at size 9 gives none.
    ASSERT_EQ(testo.size(), 2u);
    // A valid code with these twelve digits would end in 7, so the final 0 shows that the pieces
    // are joined as printed.
    EXPECT_EQ(testo[1].barcode, "8001234567890");
    EXPECT_EQ(testo[1].x2, spans.back().x2);
    // Drops the entry with the wrong check digit, leaving one text barcode for the merge below.
    testo.pop_back();
    EXPECT_EQ(testo[0].barcode, codice);
    EXPECT_FALSE(testo[0].disegnato);
    EXPECT_EQ(testo[0].x, 40);

    BarcodePosizionato sopra; // the bars of the same barcode, read with a wrong digit
    sopra.barcode = ean(2);
    // The box ends at 330, two points above the digits at 332, and starts at the same x. The two
    // boxes copied from it change only the height or only the column, so each refusal has a single
    // cause.
    sopra.x = 40;
    sopra.x2 = 116;
    sopra.y = 300;
    sopra.y2 = 330;
    BarcodePosizionato lontano = sopra; // bars higher up: another product's
    lontano.y = 200;
    lontano.y2 = 230;
    BarcodePosizionato a_destra = sopra; // another column
    a_destra.x = 400;
    a_destra.x2 = 476;
    EXPECT_TRUE(stesso_barcode_fisico_pdf(sopra, testo[0]));
    EXPECT_FALSE(stesso_barcode_fisico_pdf(lontano, testo[0]));
    // Four candidates give three entries. The bars just above the digits are absorbed and the
    // printed digits win over the misread code; the other two boxes stay as entries of their own.
    const std::vector<BarcodePosizionato> voci =
        unisci_ean_testo_e_barre_pdf(testo, {sopra, lontano, a_destra});
    ASSERT_EQ(voci.size(), 3u);
    EXPECT_EQ(voci[0].barcode, codice);
    EXPECT_EQ(voci[1].y, 200);
    EXPECT_EQ(voci[2].x, 400);
}

TEST(CatalogoPrezziPdf, DueGustiAffiancatiSottoUnPrezzo) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    testo_in_alto(p, 40, 100, "Magnesio Supremo", 14);
    // Each flavour starts at the x of its own bars, 40 or 150. The pack line and the price appear
    // once, at the left, yet must reach both products.
    testo_in_alto(p, 40, 125, "Limone", 6.5);
    testo_in_alto(p, 150, 125, "Arancia", 6.5);
    testo_in_alto(p, 40, 133, "busta 10 g", 7);
    testo_in_alto(p, 40, 145, QStringLiteral(u"12,90 €"), 10);
    disegna_ean13(p, 40, 165, ean(1), BARRE);
    disegna_ean13(p, 150, 165, ean(2), BARRE);
    const std::vector<ProdottoPDF> prodotti = leggi(pdf);
    ASSERT_EQ(prodotti.size(), 2u);
    EXPECT_EQ(prodotti[0].desc, "Magnesio Supremo Limone busta 10 g");
    EXPECT_EQ(prodotti[0].barcode, ean(1));
    EXPECT_EQ(prodotti[0].prezzo, 12.9);
    EXPECT_EQ(prodotti[0].formato, "busta 10 g");
    EXPECT_EQ(prodotti[0].sicurezza, "alta");
    EXPECT_EQ(prodotti[0].pagina, 1);
    EXPECT_EQ(prodotti[1].desc, "Magnesio Supremo Arancia busta 10 g");
    EXPECT_EQ(prodotti[1].barcode, ean(2));
    EXPECT_EQ(prodotti[1].prezzo, 12.9);
}

TEST(CatalogoPrezziPdf, CifreSottoLeBarrePrezziSottoLeBarreEPrezziSenzaBarcode) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    // Bars with their digits under them: one product.
    testo_in_alto(p, 40, 100, "Omega Tre", 14);
    testo_in_alto(p, 40, 125, QStringLiteral(u"19,90 €"), 10);
    disegna_ean13(p, 40, 145, ean(1), BARRE);
    // The bars end at 175 and the digits start at 177. Reading both as separate barcodes would add
    // a product to the list.
    cifre_spezzate(p, 40, 177, ean(1));
    // Bars alone, the price printed just under them.
    testo_in_alto(p, 40, 300, "Ferro Forte", 14);
    disegna_ean13(p, 40, 330, ean(2), BARRE);
    // Five points below the bars, which end at 360: the price still belongs to this card although
    // it comes after the barcode.
    testo_in_alto(p, 40, 365, QStringLiteral(u"9,90 €"), 10);
    // A price without a barcode.
    testo_in_alto(p, 330, 300, "Collagene Plus", 14);
    testo_in_alto(p, 330, 330, "flacone 500 ml", 7);
    testo_in_alto(p, 330, 340, QStringLiteral(u"24,50 €"), 10);
    // A name inside the top margin opens no card.
    testo_in_alto(p, 330, 20, "Catalogo Autunno", 14);
    // If the heading above opened a card, this price would show up as a fourth product.
    testo_in_alto(p, 330, 35, QStringLiteral(u"1,00 €"), 10);
    const std::vector<ProdottoPDF> prodotti = leggi(pdf);
    std::vector<std::tuple<QString, double, QString, QString>> letti;
    for (const ProdottoPDF& pr : prodotti)
        letti.emplace_back(pr.desc, pr.prezzo.value_or(-1), pr.barcode, pr.sicurezza);
    // Whole lists are compared, so order and count matter too. A missing price would appear as -1
    // and fail the match.
    const std::vector<std::tuple<QString, double, QString, QString>> attesi = {
        {"Omega Tre", 19.9, ean(1), "alta"},
        {"Ferro Forte", 9.9, ean(2), "alta"},
        {"Collagene Plus flacone 500 ml", 24.5, "", "media"}};
    EXPECT_EQ(letti, attesi);
}

TEST(CatalogoPrezziPdf, GustoConAsteriscoPrezzoProprioENota) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    testo_in_alto(p, 320, 100, "Vitamina C", 14);
    testo_in_alto(p, 320, 130, "Fragola*", 6.5);
    // On the flavour's own line, so it wins over the card's 9,90 printed below.
    testo_in_alto(p, 360, 130, QStringLiteral(u"5,90 €"), 6.5);
    testo_in_alto(p, 400, 130, "in esaurimento", 6);
    testo_in_alto(p, 320, 145, QStringLiteral(u"9,90 €"), 10);
    disegna_ean13(p, 320, 165, ean(3), BARRE);
    const std::vector<ProdottoPDF> prodotti = leggi(pdf);
    ASSERT_EQ(prodotti.size(), 1u);
    // The asterisk is dropped from the flavour, and the note adds only "esaurimento" to the
    // description.
    EXPECT_EQ(prodotti[0].desc, "Vitamina C Fragola esaurimento");
    EXPECT_EQ(prodotti[0].prezzo, 5.9);
    EXPECT_EQ(prodotti[0].barcode, ean(3));
}

TEST(CatalogoPrezziPdf, NomeAlCentroLettoUnaVolta) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    // Starting at 260, the name lies across the middle of a page 595 points wide. A second reading
    // of it would break the count of one product.
    testo_in_alto(p, 260, 100, "Zinco Forte", 14);
    testo_in_alto(p, 275, 125, QStringLiteral(u"7,50 €"), 10);
    PdfDiProva vuoto; // no type between 11.5 and 18 points
    PaginaDiProva& q = vuoto.pagina();
    testo_in_alto(q, 40, 100, "Testo normale", 10);
    testo_in_alto(q, 40, 120, QStringLiteral(u"7,50 €"), 10);
    const std::vector<ProdottoPDF> prodotti = leggi(pdf);
    ASSERT_EQ(prodotti.size(), 1u);
    EXPECT_EQ(prodotti[0].desc, "Zinco Forte");
    EXPECT_TRUE(leggi(vuoto).empty());
}

} // namespace

// A card name holding a pack word names the product once; a format printed apart still counts.
TEST(CatalogoPrezziPdf, NomeConParolaDiConfezioneNonFaDaFormato) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    testo_in_alto(p, 40, 100, "Gel Doccia", 14);
    testo_in_alto(p, 40, 125, QStringLiteral(u"4,90 €"), 10);
    disegna_ean13(p, 40, 145, ean(1), BARRE);
    // The same name with no bars but with a separate pack line, so the two cards differ in where a
    // format could come from.
    testo_in_alto(p, 330, 100, "Gel Doccia", 14);
    testo_in_alto(p, 330, 118, "flacone 250 ml", 7);
    testo_in_alto(p, 330, 130, QStringLiteral(u"5,90 €"), 10);
    const std::vector<ProdottoPDF> prodotti = leggi(pdf);
    std::vector<std::tuple<QString, double, QString, QString>> letti;
    for (const ProdottoPDF& pr : prodotti)
        letti.emplace_back(pr.desc, pr.prezzo.value_or(-1), pr.barcode, pr.formato);
    // Taking the first card's name as a format too would fill its last field or repeat "Gel
    // Doccia" in the description.
    const std::vector<std::tuple<QString, double, QString, QString>> attesi = {
        {"Gel Doccia", 4.9, ean(1), ""}, {"Gel Doccia flacone 250 ml", 5.9, "", "flacone 250 ml"}};
    EXPECT_EQ(letti, attesi);
}
