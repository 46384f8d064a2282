#include "pdf/lettori/ancore_pdf.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>
#include <vector>

namespace {

ParolaPDF parola(double x0, double x1, double y0, double y1, const QString& testo = "x") {
    ParolaPDF p;
    p.x0 = x0;
    p.x1 = x1;
    p.y0 = y0;
    p.y1 = y1;
    p.testo = testo;
    return p;
}

RigaVisivaPDF riga(double y, std::vector<ParolaPDF> parole) {
    RigaVisivaPDF r;
    r.y = y;
    QStringList testi;
    for (const ParolaPDF& p : parole)
        testi << p.testo;
    r.testo = testi.join(u' ');
    r.parole = std::move(parole);
    return r;
}

// A row of one word of height 10 centred on y.
RigaVisivaPDF riga_a(double y) {
    return riga(y, {parola(10, 60, y - 5, y + 5)});
}

CellaPaginaPDF cella(double x0, double riga_y, const QString& testo, double larghezza = 30) {
    CellaPaginaPDF c;
    c.x0 = x0;
    c.x1 = x0 + larghezza;
    c.y0 = riga_y - 4;
    c.y1 = riga_y + 4;
    c.y = riga_y;
    c.riga_y = riga_y;
    c.testo = testo;
    return c;
}

std::vector<CellaPaginaPDF> celle_di(const QStringList& testi) {
    std::vector<CellaPaginaPDF> celle;
    double x = 10;
    for (const QString& t : testi) {
        celle.push_back(cella(x, 100, t));
        x += 40;
    }
    return celle;
}

AncoraPDF ancora(double x0, double y, const QString& ean = "8001234567897") {
    AncoraPDF a;
    a.ean = ean;
    a.x0 = x0;
    a.x1 = x0 + 60;
    a.y0 = y - 4;
    a.y1 = y + 4;
    a.y = y;
    return a;
}

QStringList ean_di(const std::vector<AncoraPDF>& ancore) {
    QStringList out;
    for (const AncoraPDF& a : ancore)
        out << a.ean;
    return out;
}

std::vector<double> y_di(const std::vector<AncoraPDF>& ancore) {
    std::vector<double> out;
    for (const AncoraPDF& a : ancore)
        out.push_back(a.y);
    return out;
}

} // namespace

TEST(AncorePDF, CelleDellaRigaConEstensioneETestoCompatto) {
    const std::vector<RigaVisivaPDF> righe = {
        riga(100, {parola(10, 40, 95, 104, "Crema"), parola(43, 60, 97, 106, "viso"),
                   parola(200, 260, 96, 105, "12,50")}),
        riga(130, {parola(10, 40, 126, 134, " Olio\t")})};
    const std::vector<CellaPaginaPDF> celle = celle_pagina(righe, 5.5);
    ASSERT_EQ(celle.size(), 3u);
    EXPECT_EQ(celle[0].testo, "Crema viso");
    EXPECT_DOUBLE_EQ(celle[0].x0, 10);
    EXPECT_DOUBLE_EQ(celle[0].x1, 60);
    EXPECT_DOUBLE_EQ(celle[0].y0, 95);
    EXPECT_DOUBLE_EQ(celle[0].y1, 106);
    EXPECT_DOUBLE_EQ(celle[0].y, 100.5);
    EXPECT_DOUBLE_EQ(celle[0].riga_y, 100);
    EXPECT_EQ(celle[0].parole.size(), 2u);
    EXPECT_EQ(celle[1].testo, "12,50");
    EXPECT_EQ(celle[2].testo, "Olio");
    EXPECT_DOUBLE_EQ(celle[2].riga_y, 130);
}

TEST(AncorePDF, EanScrittoNellaRiga) {
    struct Caso {
        QStringList celle;
        std::vector<EanInRigaPDF> atteso;
    };
    const QString ean = "8001234567897";
    const std::vector<Caso> casi = {
        {{"8", "001234", "567897"}, {{0, 2, ean}}},
        {{"800123456789"}, {{0, 0, ean}}},
        {{"800123", "456789"}, {{0, 1, ean}}},
        {{"8 001234 567897"}, {{0, 0, ean}}},
        {{"Crema", "800123456789", "12,50"}, {{1, 1, ean}}},
        // Two cells repeating the same 6 digits, a wrong check digit.
        {{"001234", "001234"}, {}},
        {{"8001234567890"}, {}},
        // An inch mark rules out 12 digits, never 13 valid ones.
        {{"800123\"", "456789"}, {}},
        {{"800123", "456789'"}, {}},
        {{"8\"", "001234\"", "567897"}, {{0, 2, ean}}},
        // Four cells at most: the fifth stays outside.
        {{"800", "123", "456", "789", "7"}, {{0, 3, ean}}},
        // A 13th digit with a wrong check digit does not replace the 12-digit run.
        {{"800123", "456789", "5"}, {{0, 1, ean}}},
        // A word breaks the run.
        {{"8001", "cm", "23456789"}, {}},
        {{"5901234123457", "8001234567897"}, {{0, 0, "5901234123457"}, {1, 1, ean}}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(ean_in_riga(celle_di(c.celle)), c.atteso) << c.celle.join('|').toStdString();
}

TEST(AncorePDF, AncoreInOrdineDiLetturaUnaVoltaPerEan) {
    std::vector<CellaPaginaPDF> celle = {
        cella(240, 100, "456789"),        // 0: right half, listed first
        cella(10, 100, "Crema viso", 80), // 1
        cella(200, 100.04, "800123"),     // 2: same row to one decimal
        cella(200, 300, "8001234567897"), // 3: the same barcode again, lower
        cella(200, 320, "4006381333931"), // 4
        cella(200, 50, "5901234123457"),  // 5: the top row, listed last
        cella(300, 400, "1234567890128"), // 6
        cella(100, 400, "1234567890128"), // 7: same row, further left
    };
    const std::vector<AncoraPDF> ancore = ancore_pagina(celle);
    ASSERT_EQ(ean_di(ancore),
              (QStringList{"5901234123457", "8001234567897", "4006381333931", "1234567890128"}));
    const AncoraPDF& a = ancore[1];
    EXPECT_EQ(a.celle, (std::vector<size_t>{2, 0}));
    EXPECT_DOUBLE_EQ(a.x0, 200);
    EXPECT_DOUBLE_EQ(a.x1, 270);
    EXPECT_DOUBLE_EQ(a.y0, 96);
    EXPECT_DOUBLE_EQ(a.y1, 104.04);
    EXPECT_DOUBLE_EQ(a.y, 100.02);
    EXPECT_EQ(ancore[3].celle, (std::vector<size_t>{7}));

    // 200.04 and 200.06 are different rows to one decimal: the halves never meet.
    const std::vector<CellaPaginaPDF> divise = {cella(200, 200.04, "800123"),
                                                cella(240, 200.06, "456789")};
    EXPECT_TRUE(ancore_pagina(divise).empty());
}

TEST(AncorePDF, ColonneDiAncore) {
    const auto colonne = [](std::vector<double> xs, double larghezza) {
        std::vector<AncoraPDF> ancore;
        for (double x : xs)
            ancore.push_back(ancora(x, 100));
        std::vector<size_t> misure;
        for (const ColonnaAncorePDF& c : colonne_ancore(ancore, larghezza))
            misure.push_back(c.size());
        return misure;
    };
    EXPECT_EQ(colonne({100, 150, 200}, 595), (std::vector<size_t>{3}));
    EXPECT_EQ(colonne({200, 100}, 595), (std::vector<size_t>{1, 1}));
    EXPECT_EQ(colonne({100, 159.5}, 595), (std::vector<size_t>{2}));
    EXPECT_EQ(colonne({100, 159.6}, 595), (std::vector<size_t>{1, 1}));
    EXPECT_EQ(colonne({100, 120, 145}, 100), (std::vector<size_t>{2, 1})); // at least 20
    EXPECT_TRUE(colonne_ancore({}, 595).empty());

    // Left to right, each column by x0; equal x0 keep their order.
    const auto c = colonne_ancore(
        {ancora(400, 10, "b"), ancora(100, 20, "a"), ancora(400, 30, "c"), ancora(110, 40, "d")},
        595);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(ean_di(c[0]), (QStringList{"a", "d"}));
    EXPECT_EQ(ean_di(c[1]), (QStringList{"b", "c"}));
}

TEST(AncorePDF, ConfiniTraColonneNelBucoPiuLargo) {
    const std::vector<ColonnaAncorePDF> colonne = {{ancora(100, 10), ancora(105, 50)},
                                                   {ancora(300, 10)}};
    const auto parole = [](std::vector<std::pair<double, double>> estensioni) {
        std::vector<ParolaPDF> p;
        for (const auto& [x0, x1] : estensioni)
            p.push_back(parola(x0, x1, 0, 10));
        return p;
    };
    EXPECT_TRUE(confini_x(std::span(colonne).first(1), parole({{0, 10}})).empty());

    // Runs [100,200] (181 joins at 1.0), [210,250], [255,258], [300,380]: the 42 wide gap.
    EXPECT_EQ(
        confini_x(colonne, parole({{300, 380}, {100, 180}, {181, 200}, {210, 250}, {255, 258}})),
        (std::vector<double>{279}));
    // Equal widths: the one further right.
    EXPECT_EQ(confini_x(colonne, parole({{100, 150}, {160, 200}, {210, 380}})),
              (std::vector<double>{205}));
    // Gaps under 2 points, or one reaching past the right column's start, do not count: the
    // midpoint between 100 and 300 − 1.
    EXPECT_EQ(confini_x(colonne, parole({{100, 200}, {201.5, 280}, {302, 380}})),
              (std::vector<double>{199.5}));
    // A gap that ends before the left column's x0 + 4 does not count either.
    EXPECT_EQ(confini_x(colonne, parole({{50, 90}, {103.5, 380}})), (std::vector<double>{199.5}));
}

TEST(AncorePDF, SeparatoriEFotoDellaPagina) {
    PdfDiProva pdf;
    pdf.pagina()
        .linea(50, 100, 250, 100.5)
        .linea(50, 200, 70, 200)  // too short
        .linea(50, 300, 250, 310) // slanted
        .rettangolo(40, 400, 200, 1.5)
        .rettangolo(40, 500, 200, 5) // too high
        .rettangolo(40, 600, 20, 1)  // too narrow
        .immagine(100, 100, 50, 40)
        .immagine(300, 100, 10, 40)  // too narrow
        .immagine(300, 300, 40, 11); // too low
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    PaginaPDF& pagina = doc->pagina(0);

    const std::vector<SeparatorePDF> sep = separatori_orizzontali(pagina);
    ASSERT_EQ(sep.size(), 2u);
    EXPECT_NEAR(sep[0].y, 100.25, 0.01);
    EXPECT_NEAR(sep[0].x0, 50, 0.01);
    EXPECT_NEAR(sep[0].x1, 250, 0.01);
    EXPECT_NEAR(sep[1].y, 400.75, 0.01);
    EXPECT_NEAR(sep[1].x0, 40, 0.01);
    EXPECT_NEAR(sep[1].x1, 240, 0.01);

    const std::vector<RettangoloPDF> foto = immagini_pagina(pagina);
    ASSERT_EQ(foto.size(), 1u);
    EXPECT_NEAR(foto[0].x0, 100, 0.01);
    EXPECT_NEAR(foto[0].y0, 100, 0.01);
    EXPECT_NEAR(foto[0].x1, 150, 0.01);
    EXPECT_NEAR(foto[0].y1, 140, 0.01);

    // A page whose drawings or images cannot be listed has none.
    auto guasto = DocumentoPDF::da_byte(pdf.byte());
    guasto->pagina(0).simula_guasto(EstrazionePDF::Disegni);
    guasto->pagina(0).simula_guasto(EstrazionePDF::Immagini);
    EXPECT_TRUE(separatori_orizzontali(guasto->pagina(0)).empty());
    EXPECT_TRUE(immagini_pagina(guasto->pagina(0)).empty());
}

TEST(AncorePDF, StileECorsivoDelleCelle) {
    PdfDiProva pdf;
    pdf.pagina()
        .testo(50, 100, "Titolo", 14, "Helvetica-Bold")
        .testo(50, 130, "inclinato", 9, "Helvetica-Oblique")
        .testo(50, 160, "normale", 9)
        .testo(50, 190, "uno", 9)
        .testo(68, 190, "due", 9, "Helvetica-Oblique");
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    PaginaPDF& pagina = doc->pagina(0);
    const std::vector<CellaPaginaPDF> celle =
        celle_pagina(righe_pagine_pdf(*doc).at(0), pagina.distanza_celle());
    ASSERT_EQ(celle.size(), 4u);
    ASSERT_EQ(celle[3].testo, "uno due");
    const std::vector<SpanStilePDF> spans = spans_pagina(pagina);

    EXPECT_EQ(stile_cella(celle[0], spans), (StileCellaPDF{14, true}));
    EXPECT_EQ(stile_cella(celle[1], spans), (StileCellaPDF{9, false}));
    EXPECT_EQ(stile_cella(celle[2], spans), (StileCellaPDF{9, false}));
    EXPECT_FALSE(corsivo_cella(celle[0], spans));
    EXPECT_TRUE(corsivo_cella(celle[1], spans));
    EXPECT_FALSE(corsivo_cella(celle[2], spans));
    EXPECT_FALSE(corsivo_cella(celle[3], spans)); // only part of it is italic

    // No span inside: no style, not italic.
    CellaPaginaPDF vuota = cella(400, 700, "x");
    EXPECT_EQ(stile_cella(vuota, spans), (StileCellaPDF{0, false}));
    EXPECT_FALSE(corsivo_cella(vuota, spans));
}

TEST(AncorePDF, PaginaDiLatoSenzaStile) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    for (int i = 0; i < 6; ++i)
        p.testo_ruotato(100 + 30 * i, 700, "Titolo grande", 90, 14, "Helvetica-BoldOblique");
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    PaginaPDF& pagina = doc->pagina(0);
    ASSERT_NE(pagina.direzione(), (std::pair{1, 0}));
    EXPECT_TRUE(spans_pagina(pagina).empty());
    const std::vector<CellaPaginaPDF> celle =
        celle_pagina(righe_pagine_pdf(*doc).at(0), pagina.distanza_celle());
    ASSERT_FALSE(celle.empty());
    for (const CellaPaginaPDF& c : celle) {
        EXPECT_EQ(stile_cella(c, spans_pagina(pagina)), (StileCellaPDF{0, false}));
        EXPECT_FALSE(corsivo_cella(c, spans_pagina(pagina)));
    }
}

TEST(AncorePDF, FotoCheAttraversaUnBuco) {
    // Column from x 100 to 200, gap from y 90 down to y 110.
    struct Caso {
        RettangoloPDF foto;
        bool atteso;
    };
    const std::vector<Caso> casi = {
        {{110, 50, 190, 150}, true},
        {{110, 92, 190, 108}, true},    // starts at y_da + 2, ends at y_a − 2
        {{110, 92.5, 190, 150}, false}, // starts lower
        {{110, 50, 190, 107.5}, false}, // ends higher
        {{170, 50, 240, 150}, false},   // centre 205, outside the column
        {{90, 50, 215, 150}, true},     // 125 wide: 1.25 × the column
        {{85, 50, 215, 150}, false},    // 130 wide
        {{150, 50, 250, 150}, false},   // centre at xb
        {{110, 101, 190, 150}, false},  // the gap's middle above the photo
    };
    for (const Caso& c : casi) {
        const RettangoloPDF& f = c.foto;
        EXPECT_EQ(foto_attraversa(std::vector{f}, 90, 110, 100, 200), c.atteso)
            << f.x0 << " " << f.y0 << " " << f.x1 << " " << f.y1;
    }
    EXPECT_FALSE(foto_attraversa({}, 90, 110, 100, 200));
}

TEST(AncorePDF, ConfiniTraAncoreDiUnaColonna) {
    const double h = 10;
    // Rows every so often from 100 to 300: a 2h gap (125 to 145) and a 3h gap (155 to 185).
    std::vector<RigaVisivaPDF> righe;
    for (double y : {300.0, 100.0, 120.0, 150.0, 190.0, 210.0, 230.0, 250.0, 270.0, 290.0})
        righe.push_back(riga_a(y));
    const std::vector<AncoraPDF> ancore = {ancora(20, 300, "b"), ancora(20, 100, "a")};
    const auto confine = [&](std::vector<SeparatorePDF> sep, std::vector<RettangoloPDF> foto) {
        const ConfiniYPDF c = confini_y(ancore, righe, h, sep, 0, 200, foto, 0, 200);
        EXPECT_EQ(ean_di(c.ancore), (QStringList{"a", "b"}));
        return c.confini;
    };
    EXPECT_EQ(confine({}, {}), (std::vector<double>{170}));
    // A rule across the column lifts the 2h gap to 4.0, above the plain 3h gap.
    EXPECT_EQ(confine({{135, 0, 200}}, {}), (std::vector<double>{135}));
    EXPECT_EQ(confine({{135, 50, 150}}, {}), (std::vector<double>{135})); // half the width
    EXPECT_EQ(confine({{135, 0, 99}}, {}), (std::vector<double>{170}));
    EXPECT_EQ(confine({{150, 0, 200}}, {}), (std::vector<double>{170})); // not in the gap
    // A photo inside the card across the 3h gap: 3 − (3 + 1.5) loses to the 2h gap.
    EXPECT_EQ(confine({}, {{20, 140, 120, 200}}), (std::vector<double>{135}));
    EXPECT_EQ(confine({}, {{220, 140, 320, 200}}), (std::vector<double>{170})); // other column

    // No row between two anchors: their midpoint. Each pair looks only at its own rows.
    const std::vector<RigaVisivaPDF> poche = {riga_a(300), riga_a(400), riga_a(500)};
    const ConfiniYPDF tre = confini_y({ancora(0, 500), ancora(0, 100), ancora(0, 300)}, poche, h,
                                      {}, 0, 200, {}, 0, 200);
    EXPECT_EQ(y_di(tre.ancore), (std::vector<double>{100, 300, 500}));
    // First window holds one row (300); the second two equal gaps, the first wins.
    EXPECT_EQ(tre.confini, (std::vector<double>{200, 350}));
}

TEST(AncorePDF, BandeDiUnaColonna) {
    const double h = 10;
    const std::vector<AncoraPDF> ancore = {ancora(0, 100), ancora(0, 200), ancora(0, 300)};
    const std::vector<double> confini = {150, 260};
    // offset = higher middle of (50, 60) = 60; step = 100. Top starts at 60 and climbs over
    // 55 and 40 (within 25 each) but not to 5; bottom starts at 360 from row 350 and walks over
    // 390 and 420 (within 40) but not to 500.
    const std::vector<double> righe = {500, 5, 40, 55, 80, 100, 300, 350, 390, 420};
    EXPECT_EQ(record_della_colonna(ancore, confini, 0, 1000, righe, h),
              (std::vector<BandaPDF>{{39, 150}, {150, 260}, {260, 421}}));
    // The page's text extent bounds both ends.
    EXPECT_EQ(record_della_colonna(ancore, confini, 45, 400, righe, h),
              (std::vector<BandaPDF>{{45, 150}, {150, 260}, {260, 400}}));
    // Without rows: the typical record around the first and last anchors.
    EXPECT_EQ(record_della_colonna(ancore, confini, 0, 1000, {}, h),
              (std::vector<BandaPDF>{{60, 150}, {150, 260}, {260, 361}}));
    // One anchor: the whole text extent.
    EXPECT_EQ(record_della_colonna(std::span(ancore).first(1), {}, 12, 800, righe, h),
              (std::vector<BandaPDF>{{12, 800}}));
}

TEST(AncorePDF, AncoreEColonneSuUnaPagina) {
    // Two columns of cards; the barcode of each card printed in three pieces.
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    const QStringList eans = {"8001234567897", "4006381333931", "5901234123457", "1234567890128"};
    for (int k = 0; k < 4; ++k) {
        const double x = k % 2 == 0 ? 60 : 340;
        const double y = 150 + 200 * (k / 2);
        const QString& e = eans[k];
        p.testo(x, y, "Crema numero " + QString::number(k + 1), 12, "Helvetica-Bold");
        p.testo(x, y + 30, e.left(1)).testo(x + 20, y + 30, e.mid(1, 6));
        p.testo(x + 70, y + 30, e.mid(7));
        p.testo(x, y + 50, "12,50");
    }
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    PaginaPDF& pagina = doc->pagina(0);
    const auto& righe = righe_pagine_pdf(*doc).at(0);
    const std::vector<CellaPaginaPDF> celle = celle_pagina(righe, pagina.distanza_celle());
    const std::vector<AncoraPDF> ancore = ancore_pagina(celle);
    ASSERT_EQ(ean_di(ancore), eans);
    for (const AncoraPDF& a : ancore) {
        ASSERT_EQ(a.celle.size(), 3u);
        EXPECT_EQ(celle[a.celle[0]].testo + celle[a.celle[1]].testo + celle[a.celle[2]].testo,
                  a.ean);
    }
    const std::vector<ColonnaAncorePDF> colonne = colonne_ancore(ancore, pagina.larghezza());
    ASSERT_EQ(colonne.size(), 2u);
    const std::vector<double> x = confini_x(colonne, pagina.parole());
    ASSERT_EQ(x.size(), 1u);
    EXPECT_GT(x[0], 200);
    EXPECT_LT(x[0], 340);
}

// Words of one row at y, each 6 points wide a character, `spazio` points apart.
RigaVisivaPDF riga_di_parole(double y, const QStringList& testi, double spazio = 20) {
    std::vector<ParolaPDF> parole;
    double x = 10;
    for (const QString& t : testi) {
        const double larghezza = 6.0 * static_cast<double>(t.size());
        parole.push_back(parola(x, x + larghezza, y - 4, y + 4, t));
        x += larghezza + spazio;
    }
    return riga(y, std::move(parole));
}

bool ha_ancore(const std::vector<RigaVisivaPDF>& righe, double distanza) {
    std::vector<RigaVisivaPDF> lette;
    for (const RigaVisivaPDF& r : righe)
        if (!r.ripetuta)
            lette.push_back(r);
    return !ancore_pagina(celle_pagina(lette, distanza)).empty();
}

TEST(AncorePDF, PaginaSenzaAncorePossibili) {
    struct Caso {
        const char* nome;
        std::vector<RigaVisivaPDF> righe;
        bool possibili;
    };
    RigaVisivaPDF ripetuta = riga_di_parole(700, {"8001234567897"});
    ripetuta.ripetuta = true;
    const std::vector<Caso> casi = {
        {"ean in una cella", {riga_di_parole(100, {"Crema", "8001234567897"})}, true},
        {"ean in tre pezzi", {riga_di_parole(100, {"8", "001234", "567897"})}, true},
        {"ean con punti e trattini", {riga_di_parole(100, {"800-1234.567897"})}, true},
        {"dodici cifre", {riga_di_parole(100, {"800123", "456789"})}, true},
        {"pezzi su righe a 0,04",
         {riga_di_parole(100, {"800123"}), riga(100.04, {parola(80, 116, 96, 104, "456789")})},
         true},
        // The barcode glued to the rate and the price by narrow gaps: one cell with "%" and ",".
        {"ean incollato", {riga_di_parole(100, {"8001234567897", "22%", "5,68"}, 3)}, false},
        {"undici cifre", {riga_di_parole(100, {"800123", "45678"})}, false},
        {"cifre dentro parole",
         {riga_di_parole(100, {"AR8001234567897", "cod.800123456789"})},
         false},
        {"pezzi su righe lontane",
         {riga_di_parole(100, {"800123"}), riga_di_parole(110, {"456789"})},
         false},
        {"solo in una riga ripetuta", {riga_di_parole(100, {"Crema"}), ripetuta}, false},
        {"nessuna riga", {}, false},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(ancore_possibili(c.righe, 5.5), c.possibili) << c.nome;
        if (ha_ancore(c.righe, 5.5)) {
            EXPECT_TRUE(c.possibili) << c.nome;
        }
    }
}

// The test may be passed over only when the page truly has no anchor: random rows of barcode
// pieces, numbers and words at gaps around the cell gap, with rows at one height or apart.
TEST(AncorePDF, AncorePossibiliMaiFalsoSuPagineConAncore) {
    const QStringList pezzi = {
        "8",       "001234",  "567897", "8001234567897", "800123456789", "22%",    "5,68",    "12",
        "-",       "Crema",   "4",      "006381",        "333931",       "400638", "1333931", "\"",
        "800.123", ".456789", "x",      "1234567890128"};
    std::mt19937 caso(49);
    int con_ancore = 0;
    int scartate = 0;
    for (int n = 0; n < 3000; ++n) {
        std::vector<RigaVisivaPDF> righe;
        double y = 100;
        const int quante = 1 + static_cast<int>(caso() % 3);
        for (int r = 0; r < quante; ++r) {
            std::vector<ParolaPDF> parole;
            double x = 10;
            const int parole_riga = 1 + static_cast<int>(caso() % 5);
            for (int k = 0; k < parole_riga; ++k) {
                const QString& t = pezzi[static_cast<qsizetype>(caso() % pezzi.size())];
                const double larghezza = 6.0 * static_cast<double>(t.size());
                parole.push_back(parola(x, x + larghezza, y - 4, y + 4, t));
                x += larghezza + static_cast<double>(caso() % 12);
            }
            RigaVisivaPDF rv = riga(y, std::move(parole));
            rv.ripetuta = caso() % 10 == 0;
            righe.push_back(std::move(rv));
            y += (caso() % 2 == 0) ? 0.04 : 12.0;
        }
        const bool ancore = ha_ancore(righe, 5.5);
        const bool possibili = ancore_possibili(righe, 5.5);
        con_ancore += ancore ? 1 : 0;
        scartate += possibili ? 0 : 1;
        ASSERT_TRUE(possibili || !ancore) << "pagina " << n;
    }
    // Both kinds of page came up often enough for the check to mean something.
    EXPECT_GT(con_ancore, 300);
    EXPECT_GT(scartate, 300);
}
