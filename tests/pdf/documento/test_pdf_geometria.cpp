#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/pdf_geometria.h"
#include "pdf/documento/risultato_pdf.h"

#include <gtest/gtest.h>

namespace {

RecordPosizionato span(double y, double y2, double size = 10) {
    return {.x = 50, .x2 = 120, .y = y, .y2 = y2, .size = size};
}

ProdottoPDF prodotto(double x, double y, std::optional<double> x2 = std::nullopt,
                     std::optional<double> size = std::nullopt) {
    ProdottoPDF p;
    p.x = x;
    p.y = y;
    p.x2 = x2;
    p.size = size;
    return p;
}

BarcodePosizionato barcode(const QString& codice, double x, double y, double larghezza = 60,
                           double altezza = 30) {
    BarcodePosizionato b;
    b.barcode = codice;
    b.x = x;
    b.x2 = x + larghezza;
    b.y = y;
    b.y2 = y + altezza;
    return b;
}

QStringList codici_pdf_geometria(const std::vector<ProdottoPDF>& prodotti) {
    QStringList out;
    for (const ProdottoPDF& p : prodotti)
        out << p.barcode;
    return out;
}

} // namespace

TEST(GeometriaPdf, BoxDiOgniTipoDiPezzo) {
    EXPECT_EQ(box_pdf({}), (BoxPDF{0, 0, 0, 0}));
    // A box given bottom-up is read with top and bottom swapped; its sides stay.
    EXPECT_EQ(box_pdf(BoxPDF{10, 40, 30, 20}), (BoxPDF{10, 20, 30, 40}));
    EXPECT_EQ(box_pdf(RettangoloPDF{1, 2, 3, 4}), (BoxPDF{1, 2, 3, 4}));
    ParolaPDF parola;
    parola.x0 = 5;
    parola.y0 = 9;
    parola.x1 = 25;
    parola.y1 = 3;
    EXPECT_EQ(box_pdf(parola), (BoxPDF{5, 3, 25, 9}));

    struct Caso {
        RecordPosizionato r;
        BoxPDF atteso;
    };
    const Caso casi[] = {
        {{.x = 10, .x2 = 50, .y = 100, .y2 = 112}, {10, 100, 50, 112}},
        {{.x = 10, .y = 100, .size = 9}, {10, 100, 10, 109}},                     // no x2, no y2
        {{.x = 10, .x2 = 50, .y = 100, .y2 = 90, .size = 9}, {10, 100, 50, 109}}, // y2 above
        {{.x = 10, .x2 = 50, .y = 100, .y2 = 90, .size = 0.5}, {10, 100, 50, 101}},
        {{.x = 10, .y = 100}, {10, 100, 10, 101}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(box_pdf(c.r), c.atteso) << c.r.x << " " << c.r.y2 << " " << c.r.size;

    // A product record without a position counts as 0; with one, as a positioned record.
    EXPECT_EQ(box_pdf(ProdottoPDF{}), (BoxPDF{0, 0, 0, 1}));
    EXPECT_EQ(box_pdf(prodotto(40, 200, 90, 8)), (BoxPDF{40, 200, 90, 208}));
}

TEST(GeometriaPdf, RigheSovrapposizioniETolleranze) {
    // Two size-10 spans 11 points apart stand on one row (tolerance 12), 13 apart do not.
    EXPECT_TRUE(stessa_riga_pdf(span(0, 10), span(21, 31)));
    EXPECT_FALSE(stessa_riga_pdf(span(0, 10), span(23, 33)));
    EXPECT_DOUBLE_EQ(distanza_y(span(0, 10), span(21, 31)), 11);
    EXPECT_DOUBLE_EQ(distanza_y(span(21, 31), span(0, 10)), 11);
    EXPECT_DOUBLE_EQ(distanza_y(span(0, 10), span(5, 15)), 0);
    EXPECT_TRUE(sovrapposizione_y(span(0, 10), span(9.9, 15)));
    EXPECT_FALSE(sovrapposizione_y(span(0, 10), span(10, 15))); // touching is no overlap
    // A smaller k narrows the row.
    EXPECT_FALSE(stessa_riga_pdf(span(0, 10), span(21, 31), 1.0));

    EXPECT_DOUBLE_EQ(tolleranza_y({span(0, 10), span(0, 10)}), 12);
    EXPECT_DOUBLE_EQ(tolleranza_y({span(0, 10, 0), span(0, 10, 0)}), 3); // no sizes
    EXPECT_DOUBLE_EQ(tolleranza_y({BoxPDF{0, 0, 1, 1}}), 9.6);           // only boxes: 8 pt
    EXPECT_DOUBLE_EQ(tolleranza_y({BoxPDF{0, 0, 1, 1}, span(0, 10, 0)}), 3);
    EXPECT_DOUBLE_EQ(tolleranza_y({span(0, 10, 6), span(0, 10, 12)}, 2), 24);
    EXPECT_DOUBLE_EQ(tolleranza_y({span(0, 10, 1)}, 1.2, 5), 5);
    // Boxes with no size still make rows: 8-point type.
    EXPECT_TRUE(stessa_riga_pdf(BoxPDF{0, 0, 10, 10}, BoxPDF{0, 19, 10, 25}));

    EXPECT_DOUBLE_EQ(pagina_w_pdf({BoxPDF{0, 0, 700, 10}, span(0, 10)}), 0);
    EXPECT_DOUBLE_EQ(pagina_w_pdf({BoxPDF{}, RecordPosizionato{.pw = 0},
                                   RecordPosizionato{.pw = 595}, RecordPosizionato{.pw = 842}}),
                     595);
}

TEST(GeometriaPdf, BandeDiColonnaDeiProdotti) {
    std::vector<ProdottoPDF> prodotti = {prodotto(40, 100, 140), prodotto(230, 100, 330),
                                         prodotto(420, 100, 520)};
    const auto bande = bande_colonna_prodotti(prodotti);
    ASSERT_EQ(bande.size(), 3u);
    EXPECT_EQ(bande[0], (BandaColonna{-20, 135}));
    EXPECT_EQ(bande[1], (BandaColonna{135, 325}));
    EXPECT_EQ(bande[2], (BandaColonna{325, 640}));
    // A wide last product: 40 points past its own right edge.
    prodotti[2].x2 = 700;
    EXPECT_DOUBLE_EQ(bande_colonna_prodotti(prodotti)[2].destra, 740);

    // Rows far apart are columns of their own.
    const std::vector<ProdottoPDF> righe = {prodotto(40, 100), prodotto(300, 100),
                                            prodotto(170, 500)};
    const auto b = bande_colonna_prodotti(righe);
    EXPECT_EQ(b[2], (BandaColonna{110, 390}));
    EXPECT_EQ(b[0], (BandaColonna{-20, 170}));
}

TEST(GeometriaPdf, BarcodeAiProdottiPerBandaEDistanza) {
    std::vector<ProdottoPDF> prodotti = {prodotto(40, 100, 140), prodotto(230, 100, 330),
                                         prodotto(420, 100, 520)};
    // Centred at 90, 300, 500, given in another order.
    assegna_barcode_disegnati(
        prodotti, {barcode("C", 470, 120), barcode("A", 60, 120), barcode("B", 270, 120)});
    EXPECT_EQ(codici_pdf_geometria(prodotti), (QStringList{"A", "B", "C"}));

    // A product with a barcode keeps it; its column's barcode goes to nobody else in the row.
    std::vector<ProdottoPDF> con_uno = {prodotto(40, 100, 140), prodotto(230, 100, 330)};
    con_uno[0].barcode = "GIA";
    assegna_barcode_disegnati(con_uno, {barcode("A", 60, 120), barcode("B", 270, 120)});
    EXPECT_EQ(codici_pdf_geometria(con_uno), (QStringList{"GIA", "B"}));

    // A single free barcode outside every band goes to the first product visited that lacks
    // one: the top one, then the leftmost.
    std::vector<ProdottoPDF> sparsi = {prodotto(300, 400), prodotto(40, 100, 140),
                                       prodotto(230, 100, 330)};
    assegna_barcode_disegnati(sparsi, {barcode("X", 1000, 800)});
    EXPECT_EQ(codici_pdf_geometria(sparsi), (QStringList{"", "X", ""}));
}

TEST(GeometriaPdf, BarcodeMoltoSopraIlProdottoPesaDiPiu) {
    // Size 10: 20 points of tolerance upwards, then a penalty of 50.
    std::vector<ProdottoPDF> uno = {prodotto(40, 100, 140, 10)};
    assegna_barcode_disegnati(uno, {barcode("SOPRA", 40, 70), barcode("SOTTO", 40, 160)});
    EXPECT_EQ(uno[0].barcode, "SOTTO"); // 30 + 50 against 60
    std::vector<ProdottoPDF> due = {prodotto(40, 100, 140, 10)};
    assegna_barcode_disegnati(due, {barcode("SOPRA", 40, 85), barcode("SOTTO", 40, 120)});
    EXPECT_EQ(due[0].barcode, "SOPRA"); // 15, within the tolerance, against 20
}

TEST(GeometriaPdf, BarcodeAlleSchede) {
    // Card 1's line at 50..150, card 2's at 230..330, both at y 100; the barcode spans 170..200:
    // 20 right of block 1 (cost 20), 30 left of block 2 (cost 180).
    std::vector<ProdottoPDF> schede = {prodotto(50, 100, 150, 9), prodotto(230, 100, 330, 9)};
    const std::vector<BarcodePosizionato> disegnati = {barcode("8001234567897", 170, 95, 30)};
    assegna_barcode_schede(schede, disegnati, std::vector<RigaTestoPDF>{});
    EXPECT_EQ(codici_pdf_geometria(schede), (QStringList{"8001234567897", ""}));

    // The page's lines that start where a card starts widen its block: a barcode 30 points
    // right of card 2 goes to card 1 once a line under card 1 reaches to 355.
    const std::vector<BarcodePosizionato> a_destra = {barcode("8001234567897", 360, 95, 30)};
    std::vector<ProdottoPDF> senza_righe = {prodotto(50, 100, 150, 9), prodotto(230, 100, 330, 9)};
    assegna_barcode_schede(senza_righe, a_destra, std::vector<RigaTestoPDF>{});
    EXPECT_EQ(codici_pdf_geometria(senza_righe), (QStringList{"", "8001234567897"}));
    std::vector<ProdottoPDF> con_righe = {prodotto(50, 100, 150, 9), prodotto(230, 100, 330, 9)};
    RigaTestoPDF riga;
    riga.x = 54;
    riga.x2 = 355;
    riga.y = 115;
    riga.y2 = 124;
    RigaTestoPDF altrove = riga; // starts 7 points off: not in the block
    altrove.x = 57;
    altrove.x2 = 500;
    assegna_barcode_schede(con_righe, a_destra, std::vector<RigaTestoPDF>{altrove});
    EXPECT_EQ(codici_pdf_geometria(con_righe), (QStringList{"", "8001234567897"}));
    con_righe[1].barcode.clear();
    assegna_barcode_schede(con_righe, a_destra, std::vector<RigaTestoPDF>{riga});
    EXPECT_EQ(codici_pdf_geometria(con_righe), (QStringList{"8001234567897", ""}));

    // 65 points below the bottom of the card's line: never.
    std::vector<ProdottoPDF> lontana = {prodotto(50, 100, 150, 9)};
    assegna_barcode_schede(lontana, std::vector{barcode("8001234567897", 60, 174)},
                           std::vector<RigaTestoPDF>{});
    EXPECT_EQ(lontana[0].barcode, "");
    // 60 points below: given (the line is 9 high: 109 + 60).
    assegna_barcode_schede(lontana, std::vector{barcode("8001234567897", 60, 169)},
                           std::vector<RigaTestoPDF>{});
    EXPECT_EQ(lontana[0].barcode, "8001234567897");

    // A code that a product already carries from its text goes to nobody else.
    std::vector<ProdottoPDF> letta = {prodotto(50, 100, 150, 9), prodotto(50, 200, 150, 9)};
    letta[0].barcode = "8001234567897";
    assegna_barcode_schede(letta, std::vector{barcode("8001234567897", 60, 215)},
                           std::vector<RigaTestoPDF>{});
    EXPECT_EQ(codici_pdf_geometria(letta), (QStringList{"8001234567897", ""}));
}

TEST(GeometriaPdf, CodiceAFineRiga) {
    struct Caso {
        QString riga;
        QString codice;
    };
    const Caso casi[] = {
        {"Crema mani 75 ml - AB123", "AB123"},
        {"Crema mani | ABC12*  ", "ABC12"},
        {"Crema mani \u2013 XY9Z", "XY9Z"},
        {"Crema mani -AB1", "AB1"},
        {"Crema mani - ABCD", ""},     // no digit
        {"Crema mani - A123", ""},     // one capital only
        {"Crema mani - AB12 blu", ""}, // not at the end
        {"Crema mani AB12", ""},       // no bar or dash before it
        {"Crema mani - ab12", ""},     // lower case
    };
    for (const Caso& c : casi) {
        const auto m = RE_CODICE_FINE_RIGA_PDF().match(c.riga);
        EXPECT_EQ(m.hasMatch() ? m.captured(1) : QString(), c.codice) << c.riga.toStdString();
    }
}
