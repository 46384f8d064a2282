/*
 * Exercises the reading of product sheets out of PDFs, from whole pages down to the single text
 * rules. The page tests draw a small PDF in memory, pass its bytes through one helper, and check
 * the products found, the discarded lines with their reasons, and the count of pages without text.
 * The later tests skip the PDF: they build text lines and products by hand and call the individual
 * functions, some of which change the product vector in place. Position and font size are part of
 * the input in both routes, with y growing down the page. The tests share no state, so they can
 * run in any order.
 */
#include "pdf/lettori/pdf_schede.h"
#include "supporto/ean_di_prova.h"
#include "supporto/pdf_di_prova.h"

#include <gtest/gtest.h>

namespace {

LetturaSchedePDF leggi_lettore_schede(const PdfDiProva& pdf) {
    auto documento = DocumentoPDF::da_byte(pdf.byte());
    return prodotti_da_schede_pdf(*documento);
}

// The right edge is an estimate, half the font size per character: "22 %" at size 9 comes out 18
// wide. The page width is fixed at 595, so x values should stay below that.
RigaTestoPDF riga_lettore_schede(const QString& t, double x, double y, double size = 9) {
    RigaTestoPDF r;
    r.t = t;
    r.x = x;
    r.x2 = x + 0.5 * size * static_cast<double>(t.size());
    r.y = y;
    r.y2 = y + size;
    r.size = size;
    r.pw = 595;
    return r;
}

// The box is always 100 wide and 9 high, which the rate test relies on when it measures distance
// from the right edge. Tests that look only at codes and names leave the position at 0, 0.
ProdottoPDF prodotto_lettore_schede(const QString& codice, const QString& desc, double x = 0,
                                    double y = 0) {
    ProdottoPDF p;
    p.codforn = codice;
    p.desc = desc;
    p.x = x;
    p.x2 = x + 100;
    p.y = y;
    p.y2 = y + 9;
    p.size = 9;
    return p;
}

// The price stands 12 below the code line and shares its line with a minimum order, so the 6 of "6
// pz" must not be taken for the price. The brand comes from the 24 point heading, the name from
// the 16 point one.
TEST(LettoreSchede, PrezzoSullaRigaSottoConOrdineMinimo) {
    PdfDiProva pdf;
    pdf.pagina()
        .testo(50, 60, "Erbario Toscano", 24, "Helvetica-Bold")
        .testo(50, 200, "Tisana Relax", 16, "Helvetica-Bold")
        .testo(50, 214, "Miscela di erbe officinali", 8)
        .testo(50, 224, "per il riposo serale", 8)
        .testo(50, 240, "TR1234 - 20 filtri", 9)
        .testo(50, 252, "P.P. 4,50 | ordine minimo 6 pz", 9);
    const auto lettura = leggi_lettore_schede(pdf);
    // ASSERT ends the test here on a wrong count, so the indexing below never runs on an empty
    // vector.
    ASSERT_EQ(lettura.prodotti.size(), 1u);
    const ProdottoPDF& p = lettura.prodotti[0];
    EXPECT_EQ(p.codforn, "TR1234");
    EXPECT_EQ(p.prezzo, 4.5);
    // Only the start is fixed, because the two small lines under the title may follow the name.
    EXPECT_TRUE(p.desc.startsWith("Tisana Relax")) << p.desc.toStdString();
    EXPECT_EQ(p.marchio, "Erbario Toscano");
    EXPECT_EQ(p.pagina, 1);
    EXPECT_EQ(p.sicurezza, "alta");
    EXPECT_TRUE(lettura.scarti.empty());
    EXPECT_EQ(lettura.pagine_senza_testo, 0);
}

// Both price lines yield no product, but only the one with the telephone number is reported as a
// discard. The line joining code, price and minimum order leaves no entry in either list.
TEST(LettoreSchede, RigheDiServizio) {
    PdfDiProva pdf;
    pdf.pagina()
        .testo(50, 100, "Sapone Neutro", 14)
        .testo(50, 130, "SN100 - P.P. 5,00 - tel. 055 123456", 9)
        .testo(50, 300, "Crema Mani", 14)
        .testo(50, 330, "CM200 - P.P. 6,00 ordine minimo 3 pz", 9);
    const auto lettura = leggi_lettore_schede(pdf);
    EXPECT_TRUE(lettura.prodotti.empty());
    ASSERT_EQ(lettura.scarti.size(), 1u);
    EXPECT_EQ(lettura.scarti[0],
              CoppiaTesti("SN100 - P.P. 5,00 - tel. 055 123456", "testo di servizio"));
}

// The first page has no title, so the name can only be the text before the code. The second has
// nothing before the code, and the whole line is kept as the discard, paired with its reason.
TEST(LettoreSchede, NomeDallaRigaDelCodiceONessunNome) {
    PdfDiProva pdf;
    pdf.pagina().testo(50, 300, "Bagnoschiuma Mirtillo - BM300 - P.P. 7,90", 9);
    pdf.pagina().testo(50, 300, "ZZ999 - P.P. 3,00", 9);
    const auto lettura = leggi_lettore_schede(pdf);
    ASSERT_EQ(lettura.prodotti.size(), 1u);
    EXPECT_EQ(lettura.prodotti[0].desc, "Bagnoschiuma Mirtillo");
    EXPECT_EQ(lettura.prodotti[0].codforn, "BM300");
    ASSERT_EQ(lettura.scarti.size(), 1u);
    EXPECT_EQ(lettura.scarti[0],
              CoppiaTesti("ZZ999 - P.P. 3,00", "prezzo senza nome del prodotto"));
}

// The heading with "&" is appended to both names, in both columns, and must not be reported as a
// brand as well.
TEST(LettoreSchede, TitoloDiLineaConECommercialeCompletaINomi) {
    PdfDiProva pdf;
    pdf.pagina()
        .testo(40, 60, "Linea Lavanda & Rosmarino", 22, "Helvetica-Bold")
        .testo(50, 500, "Sapone Liquido - SL100 - P.P. 5,00", 9)
        .testo(320, 520, "Crema Mani - CM200 - P.P. 6,50", 9);
    const auto lettura = leggi_lettore_schede(pdf);
    ASSERT_EQ(lettura.prodotti.size(), 2u);
    EXPECT_EQ(lettura.prodotti[0].desc, "Sapone Liquido Linea Lavanda & Rosmarino");
    EXPECT_EQ(lettura.prodotti[1].desc, "Crema Mani Linea Lavanda & Rosmarino");
    EXPECT_EQ(lettura.prodotti[0].marchio, "");
    EXPECT_EQ(lettura.prodotti[1].marchio, "");
}

TEST(LettoreSchede, CodiceRipetutoEPagineSenzaTesto) {
    PdfDiProva pdf;
    pdf.pagina().testo(50, 100, "Sapone Neutro", 14).testo(50, 130, "SN100 - P.P. 5,00", 9);
    pdf.pagina().testo(50, 100, "Sapone Nuovo", 14).testo(50, 130, "SN100 - P.P. 5,50", 9);
    pdf.pagina().immagine(50, 50, 200, 200);
    const auto lettura = leggi_lettore_schede(pdf);
    // The first page wins when a code repeats: the later name and price for SN100 do not replace
    // it.
    ASSERT_EQ(lettura.prodotti.size(), 1u);
    EXPECT_EQ(lettura.prodotti[0].desc, "Sapone Neutro");
    EXPECT_EQ(lettura.prodotti[0].pagina, 1);
    EXPECT_EQ(lettura.pagine_senza_testo, 1);

    PdfDiProva scansione;
    scansione.pagina().immagine(0, 0, 595, 842);
    scansione.pagina().immagine(0, 0, 595, 842);
    const auto vuota = leggi_lettore_schede(scansione);
    EXPECT_TRUE(vuota.prodotti.empty());
    EXPECT_TRUE(vuota.scarti.empty());
    EXPECT_EQ(vuota.pagine_senza_testo, 2);
}

TEST(LettoreSchede, BarcodeDalleCifreEDalleBarre) {
    const QString ean_a = QStringLiteral("8001234567897");
    const QString ean_b = QStringLiteral("4006381333931");
    PdfDiProva pdf;
    // Held by reference so that the bars drawn further down land on the same page as the text.
    auto& pagina = pdf.pagina();
    pagina.testo(50, 100, "Sapone Neutro", 14)
        .testo(50, 130, "SN100 - P.P. 5,00", 9)
        .testo(50, 160, "8 001234 567897", 8)
        .testo(320, 100, "Crema Mani", 14)
        .testo(320, 130, "CM200 - P.P. 6,00", 9);
    disegna_ean13(pagina, 320, 140, ean_b);
    const auto lettura = leggi_lettore_schede(pdf);
    ASSERT_EQ(lettura.prodotti.size(), 2u);
    // The printed digits are grouped with spaces, "8 001234 567897", and must come back joined.
    // The other product gets its code from the bars drawn in its own column.
    EXPECT_EQ(lettura.prodotti[0].barcode, ean_a);
    EXPECT_EQ(lettura.prodotti[1].barcode, ean_b);
}

TEST(LettoreSchede, BarcodeCheSiLeggeSoloDallImmagine) {
    const QString ean = QStringLiteral("8001234567897");
    PdfDiProva pdf;
    auto& pagina = pdf.pagina();
    pagina.testo(50, 100, "Sapone Neutro", 14).testo(50, 130, "SN100 - P.P. 5,00", 9);
    // The end guard drawn as lines: the rectangles alone do not decode.
    disegna_ean13(pagina, 50, 140, ean, {.finali_a_linee = 2});
    const auto lettura = leggi_lettore_schede(pdf);
    ASSERT_EQ(lettura.prodotti.size(), 1u);
    EXPECT_EQ(lettura.prodotti[0].barcode, ean);
}

TEST(LettoreSchede, IvaAccantoAlCodice) {
    struct Caso {
        double destra;
        const char* atteso;
    };
    // The product spans x 50 to 150. An offset of 100 starts the line at 150, right at its edge,
    // and the rate is taken; 180 starts it at 230, 80 away, and it is not.
    for (const Caso c : {Caso{100, "22"}, Caso{180, ""}}) {
        std::vector<ProdottoPDF> prodotti = {prodotto_lettore_schede("AB100", "", 50, 300)};
        iva_della_riga_scheda(prodotti, {riga_lettore_schede("22 %", 50 + c.destra, 312)});
        EXPECT_EQ(prodotti[0].iva.value_or(""), c.atteso) << c.destra;
    }
    // A rate already read stays, and the line gives nothing to the others.
    std::vector<ProdottoPDF> prodotti = {prodotto_lettore_schede("AB100", "", 50, 300),
                                         prodotto_lettore_schede("AB200", "", 20, 300)};
    prodotti[0].iva = "10";
    iva_della_riga_scheda(prodotti, {riga_lettore_schede("IVA 22%", 60, 300)});
    EXPECT_EQ(prodotti[0].iva.value_or(""), "10");
    EXPECT_EQ(prodotti[1].iva.value_or(""), "");
}

// Codes group by their leading letters. Both other CANDL products agree on one name, so CANDL02
// takes it and its old description moves to the format.
TEST(LettoreSchede, NomiDiFamiglia) {
    std::vector<ProdottoPDF> prodotti = {prodotto_lettore_schede("CANDL01", "Candela Vaniglia"),
                                         prodotto_lettore_schede("CANDL02", "Scatola da 12"),
                                         prodotto_lettore_schede("CANDL03", "Candela Vaniglia"),
                                         prodotto_lettore_schede("SAPON01", "Singolo"),
                                         prodotto_lettore_schede("SAPON02", "Sapone Rosa"),
                                         prodotto_lettore_schede("SAPON03", "Sapone Iris")};
    nomi_di_famiglia_pdf(prodotti);
    EXPECT_EQ(prodotti[1].desc, "Candela Vaniglia");
    EXPECT_EQ(prodotti[1].formato, "Scatola da 12");
    EXPECT_EQ(prodotti[3].desc, "Singolo"); // two names in the family: none is taken
}

TEST(LettoreSchede, MarchioDellaPagina) {
    EXPECT_EQ(marchio_pagina_pdf({riga_lettore_schede("Erbario Toscano,", 50, 40, 24),
                                  riga_lettore_schede("Crema", 50, 400, 12),
                                  riga_lettore_schede("testo", 50, 420, 8)}),
              "Erbario Toscano");
    // The same heading gives a brand at y 40 but not at y 330, and the trailing comma above is
    // dropped. A heading that holds a code gives none either.
    EXPECT_EQ(marchio_pagina_pdf({riga_lettore_schede("Erbario Toscano", 50, 330, 24),
                                  riga_lettore_schede("testo", 50, 420, 8)}),
              "");
    EXPECT_EQ(marchio_pagina_pdf({riga_lettore_schede("AB123 Linea", 50, 40, 24)}), "");
    // A heading that contains a product's name is that product's title, not a brand.
    EXPECT_TRUE(marchio_e_titolo_pagina_pdf("Tisana Relax Bio", {"Tisana Relax"}));
    EXPECT_FALSE(marchio_e_titolo_pagina_pdf("Erbario", {"Tisana Relax"}));
}

TEST(LettoreSchede, TestiDiScheda) {
    EXPECT_TRUE(sembra_frase_pdf("ideale per la pelle"));
    EXPECT_TRUE(sembra_frase_pdf("Made in Italy"));
    EXPECT_TRUE(sembra_frase_pdf("La crema per le mani secche"));
    EXPECT_TRUE(sembra_frase_pdf("Una crema leggera che si assorbe subito, senza ungere"));
    EXPECT_FALSE(sembra_frase_pdf("Crema Mani Nutriente"));

    EXPECT_TRUE(composizione_non_nome_pdf("Con olio di argan"));
    EXPECT_TRUE(composizione_non_nome_pdf("a base di malva"));
    // Starting with the letters "Con" is not enough: here they are part of a longer word.
    EXPECT_FALSE(composizione_non_nome_pdf("Conchiglia"));

    EXPECT_TRUE(linea_condivisa_pdf("Lavanda & Rosmarino"));
    EXPECT_TRUE(linea_condivisa_pdf("Linea Bagno"));
    EXPECT_FALSE(linea_condivisa_pdf("LINEA BAGNO"));
    EXPECT_FALSE(linea_condivisa_pdf("Catalogo 2025"));

    EXPECT_TRUE(nome_credibile_scheda_pdf("Crema Mani"));
    EXPECT_FALSE(nome_credibile_scheda_pdf("AB123"));
    // The second argument is a text the name must not equal, compared without regard to case.
    EXPECT_FALSE(nome_credibile_scheda_pdf("Erbario", QStringLiteral("erbario")));
    EXPECT_FALSE(nome_credibile_scheda_pdf("Rosa, Iris, Viola"));
}

} // namespace
