#include "pdf/documento/linee_scansione_pdf.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/scansione_di_prova.h"
#include "supporto/stampa_qt.h"
#include "supporto/tabelle_di_prova.h"

#include <gtest/gtest.h>

#include <QImage>

#include <array>

namespace {

void riempi(QImage& img, int x0, int y0, int x1, int y1, int grigio) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            img.scanLine(y)[x] = static_cast<uchar>(grigio);
}

// The segments across (y0 == y1) whose height lies in [da, a] points, and those down.
int orizzontali_tra(const std::vector<SegmentoTabelle>& s, double da, double a) {
    return static_cast<int>(std::count_if(s.begin(), s.end(), [&](const SegmentoTabelle& g) {
        return g.y0 == g.y1 && g.y0 >= da && g.y0 <= a;
    }));
}
int verticali_tra(const std::vector<SegmentoTabelle>& s, double da, double a) {
    return static_cast<int>(std::count_if(s.begin(), s.end(), [&](const SegmentoTabelle& g) {
        return g.x0 == g.x1 && g.x0 >= da && g.x0 <= a;
    }));
}

} // namespace

// A scanned page of 600 x 800 pixels (half a point each) on a slightly grey ground: thin rules
// are found, letters on them do not break them; a thick bar, a grey band and a short dash are
// no rules.
TEST(LineeScansione, RegoleSottiliMaNonBarreFasceOTrattini) {
    QImage img(600, 800, QImage::Format_Grayscale8);
    img.fill(243);
    riempi(img, 50, 100, 550, 101, 60);  // one pixel
    riempi(img, 50, 200, 550, 201, 120); // two pixels, softened
    riempi(img, 50, 201, 550, 202, 170);
    riempi(img, 120, 96, 126, 104, 0);   // a letter standing on the first rule
    riempi(img, 297, 300, 305, 310, 0);  // and one on the vertical rule
    riempi(img, 50, 400, 550, 420, 0);   // a bar 20 pixels thick
    riempi(img, 50, 500, 550, 520, 200); // a grey band
    riempi(img, 50, 600, 65, 601, 0);    // a dash shorter than a fortieth of the page
    riempi(img, 300, 100, 301, 700, 50); // down the table, over the bar and the band
    const std::vector<SegmentoTabelle> s = linee_immagine_pdf(img, 0.5);
    EXPECT_EQ(orizzontali_tra(s, 50, 50.5), 1);
    EXPECT_EQ(orizzontali_tra(s, 100, 101), 2);
    EXPECT_EQ(orizzontali_tra(s, 199, 211), 0);
    EXPECT_EQ(orizzontali_tra(s, 249, 261), 0);
    EXPECT_EQ(orizzontali_tra(s, 299, 301), 0);
    EXPECT_EQ(verticali_tra(s, 150, 150.5), 1);
    EXPECT_EQ(s.size(), 4u);
    for (const SegmentoTabelle& g : s) {
        if (g.y0 == g.y1) {
            EXPECT_EQ(std::pair(g.x0, g.x1), std::pair(25.0, 275.0));
        }
    }

    // A dark page and another image type give nothing.
    QImage scura(600, 800, QImage::Format_Grayscale8);
    scura.fill(40);
    EXPECT_TRUE(linee_immagine_pdf(scura, 0.5).empty());
    EXPECT_TRUE(linee_immagine_pdf(img.convertToFormat(QImage::Format_RGB32), 0.5).empty());
}

// Rules down are given column after column, top to bottom: one from the top edge, one to the
// bottom edge, one across a gap of a light pixel (bridged) and, below a wider gap, another.
TEST(LineeScansione, RegoleInVerticaleColonnaPerColonna) {
    QImage img(300, 400, QImage::Format_Grayscale8);
    img.fill(240);
    riempi(img, 100, 20, 101, 110, 30);
    riempi(img, 100, 111, 101, 201, 30);
    riempi(img, 100, 250, 101, 301, 30);
    riempi(img, 50, 10, 51, 400, 30);
    riempi(img, 20, 0, 21, 151, 30);
    const std::vector<SegmentoTabelle> s = linee_immagine_pdf(img, 1.0);
    std::vector<std::array<double, 4>> visti;
    for (const SegmentoTabelle& g : s)
        visti.push_back({g.x0, g.y0, g.x1, g.y1});
    EXPECT_EQ(visti, (std::vector<std::array<double, 4>>{{20.5, 0, 20.5, 151},
                                                         {50.5, 10, 50.5, 400},
                                                         {100.5, 20, 100.5, 201},
                                                         {100.5, 250, 100.5, 301}}));
}

namespace {

const std::vector<double> XS = {40, 120, 330, 420};
const TestiTabellaProva LISTINO = {{"Codice", "Descrizione", "Prezzo"},
                                   {"A100", "Crema viso idratante", "12,50"},
                                   {"B200", "Olio di mandorle", "3,00"},
                                   {"C300", "Sapone liquido", "2,10"}};

// A page as the searchable copy of its scan gives it: the page rendered at 200 dpi in grey,
// and over the picture the page's words as invisible text.
QByteArray copia_ricercabile(bool righe) {
    PdfDiProva originale;
    PaginaDiProva& p = originale.pagina();
    if (righe)
        tabella_rigata_di_prova(p, XS, 80, LISTINO);
    else
        celle_di_prova(p, XS, 80, LISTINO);
    auto doc = DocumentoPDF::da_byte(originale.byte());
    const QImage immagine =
        doc->pagina(0).renderizza(RettangoloPDF{}, 200).convertToFormat(QImage::Format_Grayscale8);
    PdfDiProva copia;
    PaginaDiProva& c = copia.pagina();
    c.immagine_pixel(0, 0, 595, 842, immagine);
    double y = 80;
    for (const auto& riga : LISTINO) {
        for (size_t k = 0; k < riga.size(); ++k)
            c.testo_invisibile(XS[k] + 3, y + 11, riga[k], 8);
        y += 16;
    }
    return copia.byte();
}

} // namespace

// The ruled table of a scanned page is found with the rules of its picture, with the cells the
// original's drawn rules give; a page with drawings, a scan without rules and a scan without
// text give none.
TEST(LineeScansione, TabellaRigataDallaPaginaScansionata) {
    PdfDiProva originale;
    tabella_rigata_di_prova(originale.pagina(), XS, 80, LISTINO);
    auto testo = DocumentoPDF::da_byte(originale.byte());
    EXPECT_FALSE(pagina_scansionata_pdf(testo->pagina(0)));
    EXPECT_TRUE(tabelle_scansione_pdf(testo->pagina(0)).empty());
    const std::vector<TabellaPdf>& attese = tabelle_pagina(testo->pagina(0), MetodoTabelle::Linee);
    ASSERT_EQ(attese.size(), 1u);

    auto copia = DocumentoPDF::da_byte(copia_ricercabile(true));
    EXPECT_TRUE(pagina_scansionata_pdf(copia->pagina(0)));
    EXPECT_TRUE(tabelle_pagina(copia->pagina(0), MetodoTabelle::Linee).empty());
    const std::vector<TabellaPdf> trovate = tabelle_scansione_pdf(copia->pagina(0));
    ASSERT_EQ(trovate.size(), 1u);
    EXPECT_EQ(testi_tabella(trovate[0]), testi_tabella(attese[0]));
    EXPECT_NEAR(trovate[0].riquadro.x0, attese[0].riquadro.x0, 1.0);
    EXPECT_NEAR(trovate[0].riquadro.y1, attese[0].riquadro.y1, 1.0);

    auto senza_righe = DocumentoPDF::da_byte(copia_ricercabile(false));
    EXPECT_TRUE(pagina_scansionata_pdf(senza_righe->pagina(0)));
    EXPECT_TRUE(tabelle_scansione_pdf(senza_righe->pagina(0)).empty());

    auto senza_testo = DocumentoPDF::da_byte(scansione_di_prova(originale.byte()));
    EXPECT_FALSE(pagina_scansionata_pdf(senza_testo->pagina(0)));
}
