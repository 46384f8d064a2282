#include "pdf/documento/barcode_disegnati.h"
#include "supporto/ean_di_prova.h"
#include "supporto/pdf_di_prova.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <random>
#include <string>

namespace {

const QString EAN_A = QStringLiteral("4006381333931");
const QString EAN_B = QStringLiteral("8001234567897");
const QString EAN_C = QStringLiteral("9780201379624");

std::unique_ptr<DocumentoPDF> apri(const PdfDiProva& pdf) {
    return DocumentoPDF::da_byte(pdf.byte());
}

std::string bit(const QString& moduli) {
    return moduli.toStdString();
}

QStringList codici(const std::vector<BarcodePosizionato>& trovati) {
    QStringList out;
    for (const BarcodePosizionato& b : trovati)
        out << b.barcode;
    return out;
}

// Twelve digits that differ for every n, with their check digit.
QString codice_numero(int n) {
    return con_cifra_controllo(QStringLiteral("800%1").arg(n, 9, 10, QLatin1Char('0')));
}

// Bars of a group as the page layer would give them: one module wide runs of the pattern.
GruppoBarre barre_da_moduli(const QString& moduli, double x = 0, double y = 0, double m = 1,
                            double h = 30) {
    GruppoBarre g;
    int i = 0;
    while (i < moduli.size()) {
        if (moduli.at(i) != u'1') {
            ++i;
            continue;
        }
        int fine = i;
        while (fine < moduli.size() && moduli.at(fine) == u'1')
            ++fine;
        g.push_back({x + i * m, y, x + fine * m, y + h});
        i = fine;
    }
    return g;
}

} // namespace

// The encoder of the tests is checked once against a code written out by hand, module by
// module, from the symbology's tables: 4 gives the parity LGLLGG.
TEST(BarcodeDisegnati, CodificatoreDiProvaControllatoAMano) {
    const QString atteso = QStringLiteral("101"
                                          "0001101"
                                          "0100111"
                                          "0101111"
                                          "0111101"
                                          "0001001"
                                          "0110011"
                                          "01010"
                                          "1000010"
                                          "1000010"
                                          "1000010"
                                          "1110100"
                                          "1000010"
                                          "1100110"
                                          "101");
    ASSERT_EQ(atteso.size(), 95);
    EXPECT_EQ(moduli_ean13(EAN_A), atteso);
    EXPECT_EQ(moduli_ean13(EAN_A.left(12)), atteso);
    EXPECT_EQ(con_cifra_controllo(QStringLiteral("800123456789")), EAN_B);
}

TEST(BarcodeDisegnati, BitConGuardieTolleranzeESpostamenti) {
    const std::string m = bit(moduli_ean13(EAN_A));
    EXPECT_EQ(ean13_da_bit(m), EAN_A);
    // Up to seven stray modules before the code.
    EXPECT_EQ(ean13_da_bit("0000000" + m), EAN_A);
    EXPECT_EQ(ean13_da_bit("00000000" + m), "");
    // Too short.
    EXPECT_EQ(ean13_da_bit(m.substr(0, 94)), "");

    struct Caso {
        size_t da;
        std::string guardia;
        bool letto;
    };
    const Caso casi[] = {
        {45, "01011", true}, {45, "11010", true}, {45, "01110", false}, {92, "100", true},
        {92, "001", true},   {92, "111", false},  {0, "100", false},    {0, "001", false},
    };
    for (const Caso& c : casi) {
        std::string w = m;
        w.replace(c.da, c.guardia.size(), c.guardia);
        EXPECT_EQ(ean13_da_bit(w), c.letto ? EAN_A : "") << c.da << " " << c.guardia;
    }
}

TEST(BarcodeDisegnati, CifraDiControlloSbagliataNonDaNulla) {
    // The same modules with the last digit changed: a valid pattern, a wrong check digit.
    std::string m = bit(moduli_ean13(EAN_A));
    const std::string r1 = "1100110"; // R code of 1
    const std::string r2 = "1101100"; // R code of 2
    ASSERT_EQ(m.substr(85, 7), r1);
    m.replace(85, 7, r2);
    EXPECT_EQ(ean13_da_bit(m), "");
}

TEST(BarcodeDisegnati, RettangoliInAvantiEInSpecchio) {
    const GruppoBarre g = barre_da_moduli(moduli_ean13(EAN_A));
    ASSERT_EQ(g.size(), 30u);
    EXPECT_EQ(ean13_da_rettangoli(g), EAN_A);

    QString specchio = moduli_ean13(EAN_A);
    std::reverse(specchio.begin(), specchio.end());
    EXPECT_EQ(ean13_da_rettangoli(barre_da_moduli(specchio, 100, 0, 0.8)), EAN_A);

    // Bars given in any order are read by their left edges.
    GruppoBarre mescolate = barre_da_moduli(moduli_ean13(EAN_B));
    std::mt19937 caso(3);
    std::shuffle(mescolate.begin(), mescolate.end(), caso);
    EXPECT_EQ(ean13_da_rettangoli(mescolate), EAN_B);

    // Fewer than 24 bars are not read at all.
    EXPECT_EQ(ean13_da_rettangoli(GruppoBarre(g.begin(), g.begin() + 23)), "");
}

TEST(BarcodeDisegnati, PaginaConBarreDisegnate) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    disegna_ean13(p, 100, 200, EAN_B);
    disegna_ean13(p, 300, 200, EAN_A, {.modulo = 0.9, .specchiato = true});
    disegna_ean13(p, 100, 400, EAN_C, {.modulo = 1.2, .tracciate = true});
    disegna_ean13(p, 300, 400, codice_numero(7), {.guardie_piu_lunghe = 5});
    p.testo(100, 190, "Crema mani 75 ml");
    auto doc = apri(pdf);
    PaginaPDF& pagina = doc->pagina(0);
    const auto& trovati = barcode_disegnati_pdf(pagina);
    EXPECT_EQ(codici(trovati), (QStringList{EAN_B, EAN_A, EAN_C, codice_numero(7)}));
    ASSERT_FALSE(trovati.empty());
    const BarcodePosizionato& primo = trovati.front();
    EXPECT_NEAR(primo.x, 100, 0.01);
    EXPECT_NEAR(primo.x2, 195, 0.01);
    EXPECT_NEAR(primo.y, 200, 0.01);
    EXPECT_NEAR(primo.y2, 230, 0.01);
    EXPECT_TRUE(primo.disegnato);
    EXPECT_NEAR(trovati[3].y2, 435, 0.01); // the longer guards reach lower

    // The page keeps its barcodes: asking again reads neither the drawings nor decodes again.
    EXPECT_EQ(&barcode_disegnati_pdf(pagina), &trovati);
    EXPECT_EQ(pagina.calcoli(EstrazionePDF::Disegni), 1);
}

TEST(BarcodeDisegnati, GuardieCheInizianoPiuInAltoTornanoUnSoloGruppo) {
    for (double sopra : {1.0, 4.0}) {
        PdfDiProva pdf;
        disegna_ean13(pdf.pagina(), 100, 200, EAN_B,
                      {.modulo = 1.2, .guardie_piu_lunghe = 5, .guardie_piu_alte = sopra});
        auto doc = apri(pdf);
        PaginaPDF& pagina = doc->pagina(0);
        const auto gruppi = gruppi_barre_ean(barre_ean_pagina(pagina));
        ASSERT_EQ(gruppi.size(), 1u) << sopra;
        EXPECT_EQ(gruppi[0].size(), 30u);
        EXPECT_TRUE(std::is_sorted(gruppi[0].begin(), gruppi[0].end(),
                                   [](const auto& a, const auto& b) { return a.x0 < b.x0; }));
        const auto& trovati = barcode_disegnati_pdf(pagina);
        ASSERT_EQ(codici(trovati), QStringList{EAN_B}) << sopra;
        EXPECT_NEAR(trovati[0].y, 200 - sopra, 0.01);
    }
}

TEST(BarcodeDisegnati, DueCodiciVicinissimiRestanoDue) {
    // 3 points apart, the second 3 points lower (another row of bars, but overlapping): the two
    // groups are near enough and high enough to merge, but together hold 60 bars.
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    disegna_ean13(p, 100, 200, EAN_A);
    disegna_ean13(p, 198, 203, EAN_C);
    auto doc = apri(pdf);
    PaginaPDF& pagina = doc->pagina(0);
    EXPECT_EQ(gruppi_barre_ean(barre_ean_pagina(pagina)).size(), 2u);
    EXPECT_EQ(codici(barcode_disegnati_pdf(pagina)), (QStringList{EAN_A, EAN_C}));

    const GruppoBarre a = barre_da_moduli(moduli_ean13(EAN_A), 0, 0);
    const GruppoBarre c = barre_da_moduli(moduli_ean13(EAN_C), 98, 0);
    EXPECT_EQ(unisci_gruppi_barre_ean({a, c}).size(), 2u);
    // Small groups at the same distance do merge.
    const GruppoBarre poche_a(a.begin(), a.begin() + 20);
    const double destra = poche_a.back().x1;
    const GruppoBarre vicino = {{destra + 3, 0, destra + 4, 30}};
    EXPECT_EQ(unisci_gruppi_barre_ean({poche_a, vicino}).size(), 1u);
}

TEST(BarcodeDisegnati, StessoCodiceInDuePostiSenzaEConImmagini) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    disegna_ean13(p, 100, 200, EAN_B);
    disegna_ean13(p, 100, 500, EAN_B);
    auto doc = apri(pdf);
    PaginaPDF& pagina = doc->pagina(0);
    const auto& senza = barcode_disegnati_pdf(pagina);
    ASSERT_EQ(codici(senza), (QStringList{EAN_B, EAN_B}));
    EXPECT_NEAR(senza[1].y, 500, 0.01);
    EXPECT_EQ(codici(barcode_disegnati_pdf(pagina, true)), QStringList{EAN_B});
    // Each answer is kept for its own flag.
    EXPECT_EQ(barcode_disegnati_pdf(pagina).size(), 2u);
}

TEST(BarcodeDisegnati, BarreTracciateComeLineeRiletteDalleImmagini) {
    struct Caso {
        int finali;
        bool centrale;
        size_t rettangoli;
        bool letto_con_immagini;
    };
    // With its end guard as lines a group keeps 28 rectangles and is read from the widened
    // image; 24 rectangles are still retried; 23 are not even tried.
    const Caso casi[] = {{2, false, 28, true}, {4, true, 24, true}, {5, true, 23, false}};
    for (const Caso& c : casi) {
        PdfDiProva pdf;
        disegna_ean13(pdf.pagina(), 100, 200, EAN_B,
                      {.finali_a_linee = c.finali, .centrale_a_linee = c.centrale});
        auto doc = apri(pdf);
        PaginaPDF& pagina = doc->pagina(0);
        EXPECT_EQ(barre_ean_pagina(pagina).size(), c.rettangoli);
        EXPECT_TRUE(barcode_disegnati_pdf(pagina).empty());
        EXPECT_EQ(codici(barcode_disegnati_pdf(pagina, true)),
                  c.letto_con_immagini ? QStringList{EAN_B} : QStringList{})
            << c.rettangoli;
    }
}

TEST(BarcodeDisegnati, SoloDodiciGruppiRiprovatiPerPagina) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    for (int i = 0; i < 13; ++i)
        disegna_ean13(p, 60 + (i % 3) * 160, 60 + (i / 3) * 60, codice_numero(i),
                      {.finali_a_linee = 2});
    // One more that decodes from its rectangles: it costs no retry.
    disegna_ean13(p, 60, 400, EAN_A);
    auto doc = apri(pdf);
    const auto& trovati = barcode_disegnati_pdf(doc->pagina(0), true);
    QStringList attesi;
    for (int i = 0; i < 12; ++i)
        attesi << codice_numero(i);
    attesi << EAN_A;
    EXPECT_EQ(codici(trovati), attesi);
}

TEST(BarcodeDisegnati, ImmagineScansionataPerRighe) {
    EXPECT_EQ(ean13_da_immagine(immagine_ean13(EAN_A)), EAN_A);
    EXPECT_EQ(ean13_da_immagine(immagine_ean13(EAN_C, 2, 30, 4)), EAN_C);
    EXPECT_EQ(ean13_da_immagine(immagine_ean13(EAN_B, 1, 20, 2)), EAN_B);
    EXPECT_EQ(ean13_da_immagine(immagine_ean13(EAN_A).mirrored(true, false)), EAN_A);
    // Grey on grey, far from black and white, still has a threshold of its own.
    QImage grigia = immagine_ean13(EAN_B);
    for (int y = 0; y < grigia.height(); ++y)
        for (int x = 0; x < grigia.width(); ++x)
            grigia.scanLine(y)[x] = grigia.scanLine(y)[x] ? 170 : 140;
    EXPECT_EQ(ean13_da_immagine(grigia), EAN_B);
    // Too little contrast, too narrow or too low.
    for (int y = 0; y < grigia.height(); ++y)
        for (int x = 0; x < grigia.width(); ++x)
            grigia.scanLine(y)[x] = grigia.scanLine(y)[x] == 170 ? 149 : 140;
    EXPECT_EQ(ean13_da_immagine(grigia), "");
    EXPECT_EQ(ean13_da_immagine(immagine_ean13(EAN_B).copy(0, 0, 39, 60)), "");
    EXPECT_EQ(ean13_da_immagine(immagine_ean13(EAN_B).copy(0, 0, 345, 5)), "");
    EXPECT_EQ(ean13_da_immagine(QImage()), "");
}

TEST(BarcodeDisegnati, RitaglioDiUnaFotoSullaPagina) {
    // A barcode printed as a picture: not found among the drawings, read from its region.
    PdfDiProva pdf;
    pdf.pagina().immagine_pixel(100, 300, 115, 40, immagine_ean13(EAN_C, 1, 40, 10));
    auto doc = apri(pdf);
    PaginaPDF& pagina = doc->pagina(0);
    EXPECT_TRUE(barcode_disegnati_pdf(pagina, true).empty());
    EXPECT_EQ(ean13_da_ritaglio_pagina(pagina, {90, 290, 225, 350}), EAN_C);
    EXPECT_EQ(ean13_da_ritaglio_pagina(pagina, {90, 290, 225, 350}, 200), EAN_C);
    // A region across the bars but under 6 pixels high at 400 dpi gives nothing; a little
    // higher it is read.
    EXPECT_EQ(ean13_da_ritaglio_pagina(pagina, {90, 320.1, 225, 320.9}), "");
    EXPECT_EQ(ean13_da_ritaglio_pagina(pagina, {90, 318, 225, 322}), EAN_C);
    // Under 40 pixels wide.
    EXPECT_EQ(ean13_da_ritaglio_pagina(pagina, {100, 300, 107, 340}), "");
    // An empty region is not the whole page.
    EXPECT_EQ(ean13_da_ritaglio_pagina(pagina, {}), "");
}

TEST(BarcodeDisegnati, BarreSceltePerMisura) {
    PdfDiProva pdf;
    pdf.pagina()
        .rettangolo(10, 10, 1, 5.5)      // bar
        .rettangolo(20, 10, 1, 5.4)      // too low
        .rettangolo(30, 10, 0.09, 6)     // thin bar
        .rettangolo(40, 10, 0.07, 6)     // too thin
        .rettangolo(50, 10, 5, 6)        // widest bar
        .rettangolo(60, 10, 5.1, 6)      // too wide
        .rettangolo(70, 10, 2, 8, false) // stroked
        .linea(80, 10, 80, 30, 1);       // a line is no bar
    auto doc = apri(pdf);
    const auto barre = barre_ean_pagina(doc->pagina(0));
    std::vector<double> sinistre;
    for (const RettangoloPDF& b : barre)
        sinistre.push_back(std::round(b.x0));
    std::sort(sinistre.begin(), sinistre.end());
    EXPECT_EQ(sinistre, (std::vector<double>{10, 30, 50, 70}));

    auto guasto = apri(pdf);
    guasto->pagina(0).simula_guasto(EstrazionePDF::Disegni);
    EXPECT_TRUE(barre_ean_pagina(guasto->pagina(0)).empty());
    EXPECT_TRUE(barcode_disegnati_pdf(guasto->pagina(0), true).empty());
}

TEST(BarcodeDisegnati, GruppiPerRigheETagli) {
    // Rows by the first bar's top (2.5 points), cut where a gap exceeds 5.5 points.
    const std::vector<RettangoloPDF> barre = {
        {0, 10, 1, 40},     {3, 12.5, 4, 40}, {9.5, 11, 10.5, 40}, // one row, gaps 2 and 5.5
        {16.1, 10, 17, 40},                                        // gap 5.6: a new group
        {40, 12.6, 41, 40},                                        // 2.6 below the first: a row
    };
    const auto gruppi = gruppi_barre_ean(barre);
    ASSERT_EQ(gruppi.size(), 3u);
    EXPECT_EQ(gruppi[0].size(), 3u);
    EXPECT_EQ(gruppi[1].size(), 1u);
    EXPECT_EQ(gruppi[2].size(), 1u);
    EXPECT_DOUBLE_EQ(gruppi[2][0].y0, 12.6);
}

namespace {

// The merging exactly as the rule says it, examination restarting from the first pair after
// every merge: the reference the program's faster search must match.
std::vector<GruppoBarre> unisci_alla_lettera(std::vector<GruppoBarre> gruppi, double distanza) {
    const auto box = [](const GruppoBarre& g) {
        RettangoloPDF r = g.front();
        for (const auto& b : g)
            r = {std::min(r.x0, b.x0), std::min(r.y0, b.y0), std::max(r.x1, b.x1),
                 std::max(r.y1, b.y1)};
        return r;
    };
    std::vector<RettangoloPDF> scatole;
    for (const auto& g : gruppi)
        scatole.push_back(box(g));
    bool unito = true;
    while (unito && gruppi.size() > 1) {
        unito = false;
        for (size_t i = 0; i < gruppi.size() && !unito; ++i) {
            for (size_t j = i + 1; j < gruppi.size() && !unito; ++j) {
                const RettangoloPDF& a = scatole[i];
                const RettangoloPDF& b = scatole[j];
                const double gap = std::max(a.x0, b.x0) - std::min(a.x1, b.x1);
                const double sovr = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
                if (gap <= distanza && sovr >= 0.6 * std::min(a.altezza(), b.altezza()) &&
                    gruppi[i].size() + gruppi[j].size() <= 40) {
                    gruppi[i].insert(gruppi[i].end(), gruppi[j].begin(), gruppi[j].end());
                    std::stable_sort(gruppi[i].begin(), gruppi[i].end(),
                                     [](const auto& x, const auto& y) { return x.x0 < y.x0; });
                    gruppi.erase(gruppi.begin() + static_cast<std::ptrdiff_t>(j));
                    scatole[i] = box(gruppi[i]);
                    scatole.erase(scatole.begin() + static_cast<std::ptrdiff_t>(j));
                    unito = true;
                }
            }
        }
    }
    return gruppi;
}

} // namespace

TEST(BarcodeDisegnati, UnioneUgualeAllaRegolaAllaLettera) {
    // Crowded pages of small groups at random: merges chain, compete for the same neighbours and
    // stop at 40 bars. Few groups and many (past the size where a grid is used).
    std::mt19937 caso(11);
    for (int giro = 0; giro < 30; ++giro) {
        const int n = giro < 10 ? 20 : 150;
        const double lato = giro < 10 ? 120 : 360;
        std::uniform_real_distribution<double> posizione(0, lato);
        std::uniform_real_distribution<double> altezza(6, 40);
        std::uniform_int_distribution<int> barre(1, 14);
        std::vector<GruppoBarre> gruppi;
        for (int i = 0; i < n; ++i) {
            const double x = posizione(caso);
            const double y = posizione(caso);
            const double h = altezza(caso);
            GruppoBarre g;
            const int k = barre(caso);
            for (int b = 0; b < k; ++b)
                g.push_back({x + 2 * b, y, x + 2 * b + 1, y + h});
            gruppi.push_back(std::move(g));
        }
        const auto attesi = unisci_alla_lettera(gruppi, 5.5);
        const auto uniti = unisci_gruppi_barre_ean(gruppi);
        ASSERT_EQ(uniti.size(), attesi.size()) << giro;
        for (size_t i = 0; i < uniti.size(); ++i)
            ASSERT_EQ(uniti[i], attesi[i]) << giro << " " << i;
        EXPECT_LT(uniti.size(), gruppi.size()) << giro; // something did merge
    }
}

TEST(BarcodeDisegnati, CodiceDisegnatoDaGnuBarcode) {
    // GNU barcode strokes every bar as a line: no rectangle, so nothing from the drawings, but
    // the region of the page reads back from its image.
    const QString cartella = qEnvironmentVariable("VELMORA_DATI_TEST");
    auto doc = DocumentoPDF::apri(QDir(cartella).filePath("pdf/barcode_gnu.pdf"));
    ASSERT_EQ(doc->pagine(), 1);
    PaginaPDF& pagina = doc->pagina(0);
    EXPECT_TRUE(barcode_disegnati_pdf(pagina).empty());
    // The bars' region, from the drawings.
    RettangoloPDF regione;
    bool primo = true;
    for (const DisegnoPDF& d : pagina.disegni()) {
        if (primo)
            regione = d.rect;
        regione = {std::min(regione.x0, d.rect.x0), std::min(regione.y0, d.rect.y0),
                   std::max(regione.x1, d.rect.x1), std::max(regione.y1, d.rect.y1)};
        primo = false;
    }
    ASSERT_FALSE(primo);
    regione = {regione.x0 - 5, regione.y0, regione.x1 + 5, regione.y1};
    EXPECT_EQ(ean13_da_ritaglio_pagina(pagina, regione), EAN_B);
}

TEST(BarcodeDisegnati, CodiceDisegnatoDaZint) {
    // zint fills one rectangle a bar, its guards longer, with a module of 1 point.
    const QString cartella = qEnvironmentVariable("VELMORA_DATI_TEST");
    auto doc = DocumentoPDF::apri(QDir(cartella).filePath("pdf/barcode_zint.pdf"));
    PaginaPDF& pagina = doc->pagina(0);
    const auto& trovati = barcode_disegnati_pdf(pagina);
    ASSERT_EQ(codici(trovati), QStringList{EAN_A});
    EXPECT_NEAR(trovati[0].x, 11, 0.05);
    EXPECT_NEAR(trovati[0].x2, 11 + 95, 0.05);
    EXPECT_NEAR(trovati[0].y2 - trovati[0].y, 55, 0.05);
}
