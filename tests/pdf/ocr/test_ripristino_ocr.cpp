#include "pdf/documento/pagina_pdf.h"
#include "pdf/ocr/ripristino_ocr.h"
#include "supporto/ean_di_prova.h"
#include "supporto/pdf_di_prova.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

const QString EAN_A = QStringLiteral("4006381333931");
const QString EAN_B = QStringLiteral("8001234567897");
const QString EAN_C = QStringLiteral("9780201379624");
// How a barcode set in an EAN-13 barcode font reads as text.
const QString TESTO_FONT_BARCODE = QStringLiteral("8ABCDEF*GHIJKL+");

ProdottoPDF prodotto(int pagina, const QString& codforn, std::optional<double> cima = {},
                     const QString& barcode = {}) {
    ProdottoPDF p;
    p.desc = QStringLiteral("Prodotto");
    p.pagina = pagina;
    p.codforn = codforn;
    p.y = cima;
    p.barcode = barcode;
    return p;
}

// The top of the span that a barcode-font text at size 3 with this baseline makes.
double cima_span(const PdfDiProva& pdf, int pagina = 0) {
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    for (const BloccoPDF& b : doc->pagina(pagina).blocchi().blocks)
        for (const LineaPDF& l : b.linee)
            for (const SpanPDF& s : l.spans)
                if (s.testo.contains(QLatin1Char('*')))
                    return (s.bbox.y0 + s.bbox.y1) / 2;
    return -1;
}

// A barcode set in a barcode font: the letters at size 3, and under them the bars as a picture,
// as a barcode font prints them (only the strip under the text shows them).
void font_barcode(PaginaDiProva& pagina, double x, double linea_base, const QString& codice) {
    pagina.testo(x, linea_base, TESTO_FONT_BARCODE, 3);
    pagina.immagine_pixel(x - 1, linea_base - 1, 30, 14, immagine_ean13(codice, 1, 40, 10));
}

} // namespace

TEST(RipristinoOcr, FormaConfusa) {
    EXPECT_EQ(forma_confusa(QStringLiteral("oaB123")), QStringLiteral("0A8123"));
    EXPECT_EQ(forma_confusa(QStringLiteral("ILSZGO")), QStringLiteral("115260"));
    EXPECT_EQ(forma_confusa(QStringLiteral("0AB123")), forma_confusa(QStringLiteral("OAB123")));
    EXPECT_EQ(OCR_CONFUSI().size(), 7u);
}

TEST(RipristinoOcr, CodiciDalTestoDelFile) {
    QTemporaryDir cartella;
    PdfDiProva pdf;
    pdf.pagina()
        .testo(50, 100, QStringLiteral("OAB123 Crema viso 10,50"))
        .testo(50, 130, QStringLiteral("XY7788 Sapone 2,00"))
        .testo(50, 160, QStringLiteral("ZZ1000 Shampoo"));
    const QString percorso = pdf.salva(cartella.filePath(QStringLiteral("originale.pdf")));

    std::vector<ProdottoPDF> prodotti = {
        prodotto(1, QStringLiteral("0AB123")), // O read as 0: the file's code comes back
        prodotto(1, QStringLiteral("xy7788")), // already a code of the file: unchanged
        prodotto(1, QStringLiteral("Q19999")), // its confused form matches nothing
        prodotto(1, QStringLiteral("")),       // no code: nothing to restore
        prodotto(1, QStringLiteral("221OOO")), // Z and O confused: ZZ1000
    };
    arricchisci_da_originale_pdf(prodotti, percorso, std::nullopt);
    EXPECT_EQ(prodotti[0].codforn, QStringLiteral("OAB123"));
    EXPECT_EQ(prodotti[1].codforn, QStringLiteral("xy7788"));
    EXPECT_EQ(prodotti[2].codforn, QStringLiteral("Q19999"));
    EXPECT_EQ(prodotti[3].codforn, QString());
    EXPECT_EQ(prodotti[4].codforn, QStringLiteral("ZZ1000"));
}

TEST(RipristinoOcr, SoloLePagineLetteDalSoloOcr) {
    QTemporaryDir cartella;
    PdfDiProva pdf;
    for (int n = 0; n < 3; ++n) {
        PaginaDiProva& pagina = pdf.pagina();
        pagina.testo(50, 100, QStringLiteral("OAB12%1 Articolo").arg(n));
        disegna_ean13(pagina, 300, 95, EAN_B);
    }
    const QString percorso = pdf.salva(cartella.filePath(QStringLiteral("tre.pdf")));
    std::vector<ProdottoPDF> prodotti;
    for (int n = 0; n < 3; ++n)
        prodotti.push_back(prodotto(n + 1, QStringLiteral("0AB12%1").arg(n), 100, EAN_A));

    auto copia = prodotti;
    arricchisci_da_originale_pdf(copia, percorso, std::vector<int64_t>{3});
    for (int n = 0; n < 2; ++n)
        EXPECT_EQ(copia[n], prodotti[n]) << n;
    EXPECT_EQ(copia[2].codforn, QStringLiteral("OAB122"));
    EXPECT_EQ(copia[2].barcode, EAN_B); // drawn bars 4 points above their centre: 106

    // A list that names no product's page, a missing file, an empty path: nothing changes.
    for (const auto& [pagine, file] :
         std::vector<std::pair<std::optional<std::vector<int64_t>>, QString>>{
             {std::vector<int64_t>{7}, percorso},
             {std::vector<int64_t>{}, percorso},
             {std::nullopt, cartella.filePath(QStringLiteral("manca.pdf"))},
             {std::nullopt, QString()},
         }) {
        auto intatti = prodotti;
        arricchisci_da_originale_pdf(intatti, file, pagine);
        EXPECT_EQ(intatti, prodotti) << file.toStdString();
    }
    // A file that is not a PDF ends the step quietly.
    QFile rotto(cartella.filePath(QStringLiteral("rotto.pdf")));
    ASSERT_TRUE(rotto.open(QIODevice::WriteOnly));
    rotto.write("non un pdf");
    rotto.close();
    auto intatti = prodotti;
    arricchisci_da_originale_pdf(intatti, rotto.fileName(), std::nullopt);
    EXPECT_EQ(intatti, prodotti);
}

TEST(RipristinoOcr, BarcodeInFontSostituisceQuelloOcr) {
    QTemporaryDir cartella;
    PdfDiProva pdf;
    PaginaDiProva& pagina = pdf.pagina();
    font_barcode(pagina, 100, 200, EAN_C);
    const double centro = cima_span(pdf);
    ASSERT_GT(centro, 190);
    const QString percorso = pdf.salva(cartella.filePath(QStringLiteral("font.pdf")));

    auto doc = DocumentoPDF::da_byte(pdf.byte());
    const std::vector<VoceBarcodeOcr> voci = voci_barcode_originale(doc->pagina(0));
    ASSERT_EQ(voci.size(), 1u);
    EXPECT_EQ(voci[0].codice, EAN_C);
    EXPECT_DOUBLE_EQ(voci[0].altezza, centro);

    // 10 points from a product's top: its OCR barcode is replaced; 20 from every top: nobody's.
    std::vector<ProdottoPDF> vicino = {prodotto(1, {}, centro - 10, EAN_A)};
    arricchisci_da_originale_pdf(vicino, percorso, std::nullopt);
    EXPECT_EQ(vicino[0].barcode, EAN_C);
    std::vector<ProdottoPDF> lontani = {prodotto(1, {}, centro - 20, EAN_A),
                                        prodotto(1, {}, centro + 20), prodotto(1, {})};
    auto prima = lontani;
    arricchisci_da_originale_pdf(lontani, percorso, std::nullopt);
    EXPECT_EQ(lontani, prima);
}

TEST(RipristinoOcr, StessoBarcodeInFontEDisegnatoUnaVoceSola) {
    PdfDiProva pdf;
    PaginaDiProva& pagina = pdf.pagina();
    pagina.testo(100, 200, TESTO_FONT_BARCODE, 3);
    BarreDiProva barre;
    barre.modulo = 0.25;
    barre.altezza = 12;
    disegna_ean13(pagina, 102, 193, EAN_B, barre);
    // Another barcode drawn lower down on the page has an entry of its own.
    disegna_ean13(pagina, 102, 400, EAN_A, barre);
    const double centro = cima_span(pdf);

    auto doc = DocumentoPDF::da_byte(pdf.byte());
    const std::vector<VoceBarcodeOcr> voci = voci_barcode_originale(doc->pagina(0));
    ASSERT_EQ(voci.size(), 2u);
    EXPECT_EQ(voci[0], (VoceBarcodeOcr{centro, EAN_B}));
    EXPECT_EQ(voci[1], (VoceBarcodeOcr{406 - 4, EAN_A}));
}

TEST(RipristinoOcr, AssegnazionePerCima) {
    struct Caso {
        const char* nome;
        std::vector<std::optional<double>> cime;
        std::vector<VoceBarcodeOcr> voci;
        std::vector<QString> attesi;
    };
    const std::vector<Caso> casi = {
        // Two products 5 points apart, one entry between them: the higher takes it.
        {"piu_alto", {105, 100}, {{102.5, EAN_B}}, {QString(), EAN_B}},
        // Each takes the nearest not yet taken; the second falls back to the one left.
        {"piu_vicino", {100, 110}, {{101, EAN_A}, {109, EAN_B}}, {EAN_A, EAN_B}},
        {"resto", {100, 103}, {{101, EAN_A}, {112, EAN_B}}, {EAN_A, EAN_B}},
        // 16 points away still counts, 16.5 does not; no top, no part.
        {"limite",
         {100, 200, std::nullopt},
         {{116, EAN_A}, {216.5, EAN_B}},
         {EAN_A, QString(), QString()}},
        // Equally near: the first entry.
        {"pari", {100}, {{95, EAN_A}, {105, EAN_B}}, {EAN_A}},
    };
    for (const Caso& c : casi) {
        std::vector<ProdottoPDF> prodotti;
        std::vector<size_t> indici;
        for (const auto& cima : c.cime) {
            indici.push_back(prodotti.size());
            prodotti.push_back(prodotto(1, {}, cima));
        }
        assegna_barcode_originale(prodotti, indici, c.voci);
        for (size_t i = 0; i < c.attesi.size(); ++i)
            EXPECT_EQ(prodotti[i].barcode, c.attesi[i]) << c.nome << " " << i;
    }
}
