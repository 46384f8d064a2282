#include "pdf/lettori/tabella_intestata_pdf.h"
#include "supporto/ean_di_prova.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"
#include "supporto/tabelle_di_prova.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

const std::vector<double> XS4 = {30, 110, 300, 380, 460};
const std::vector<double> XS3 = {30, 110, 300, 380};
const std::vector<QString> TESTATA = {"Codice", "Descrizione", "Formato", "Prezzo"};

std::pair<std::vector<ProdottoPDF>, std::vector<CoppiaTesti>>
leggi_tabella_intestata_pdf(const PdfDiProva& pdf) {
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    return prodotti_da_tabella_intestata_pdf(*doc);
}

QStringList descrizioni_tabella_intestata_pdf(const std::vector<ProdottoPDF>& prodotti) {
    QStringList d;
    for (const ProdottoPDF& p : prodotti)
        d << QStringLiteral("%1@%2").arg(p.desc).arg(p.pagina);
    return d;
}

TEST(TabellaIntestataPdf, LIntestazioneDellaPrimaPaginaValePerLeTabelleUguali) {
    PdfDiProva pdf;
    tabella_rigata_di_prova(pdf.pagina(), XS4, 60,
                            {TESTATA,
                             {"AB100", "Crema viso", "50 ml", "12,50"},
                             {"AB101", "Latte corpo", "200 ml", "9,90"}});
    // Same column count, no header: read with page 1's columns.
    tabella_rigata_di_prova(
        pdf.pagina(), XS4, 60,
        {{"AB102", "Gel doccia", "250 ml", "4,50"}, {"AB103", "Olio secco", "100 ml", "15,00"}});
    // Three columns: not read until a header of its own.
    tabella_rigata_di_prova(pdf.pagina(), XS3, 60,
                            {{"AB104", "Scrub", "7,00"},
                             {"Codice", "Descrizione", "Prezzo"},
                             {"AB105", "Tonico", "8,00"}});
    const auto [prodotti, scarti] = leggi_tabella_intestata_pdf(pdf);
    EXPECT_EQ(
        descrizioni_tabella_intestata_pdf(prodotti),
        QStringList({"Crema viso@1", "Latte corpo@1", "Gel doccia@2", "Olio secco@2", "Tonico@3"}));
    EXPECT_TRUE(scarti.empty());
    ASSERT_EQ(prodotti.size(), 5u);
    EXPECT_EQ(prodotti[2].codforn, "AB102");
    EXPECT_EQ(prodotti[2].formato, "250 ml");
    EXPECT_EQ(prodotti[2].prezzo, 4.5);
    EXPECT_EQ(prodotti[2].sicurezza, "alta");
    EXPECT_EQ(prodotti[4].prezzo, 8.0);
}

TEST(TabellaIntestataPdf, TotaliIntestazioniRipetuteERighe) {
    const QString ean = con_cifra_controllo("800123456789");
    PdfDiProva pdf;
    tabella_rigata_di_prova(
        pdf.pagina(), {30, 110, 300, 380, 460, 560}, 60,
        {{"Codice", "Descrizione", "EAN", "Prezzo", "Marchio"},
         {"AB100", "Crema viso", ean, "12,50", "Alba"},
         {"AB100", "Crema viso bis", ean, "12,50", "Alba"}, // same code, barcode, price
         {"", "Sapone", "", "2,00", ""},
         {"", "Sapone", "", "2,00", ""},      // no code: same description, a repeat
         {"", "Sapone rosa", "", "2,00", ""}, // another description: kept
         {"AB200", "Maschera", "", "n.d.", ""},
         {"", "123", "", "1,00", ""}, // no letter
         {"", "", "Nota", "", ""},    // a single cell
         {"Totale", "Descrizione", "", "40,00", ""},
         {"AB300", "Dopo il totale", "", "5,00", ""},
         // The header again, in another order: columns from here on.
         {"Prezzo", "Codice", "Descrizione", "", ""},
         {"6,00", "AB400", "Siero", "", ""}});
    const auto [prodotti, scarti] = leggi_tabella_intestata_pdf(pdf);
    EXPECT_EQ(descrizioni_tabella_intestata_pdf(prodotti),
              QStringList({"Crema viso@1", "Sapone@1", "Sapone rosa@1", "Siero@1"}));
    ASSERT_EQ(prodotti.size(), 4u);
    EXPECT_EQ(prodotti[0].barcode, ean);
    EXPECT_EQ(prodotti[0].marchio, "Alba");
    EXPECT_EQ(prodotti[1].sicurezza, "media");
    EXPECT_EQ(prodotti[3].codforn, "AB400");
    EXPECT_EQ(prodotti[3].prezzo, 6.0);
    EXPECT_EQ(scarti, std::vector<CoppiaTesti>({{"Maschera", "senza prezzo"}}));
}

TEST(TabellaIntestataPdf, PagineCheNonParlanoDiPrezziNonSonoLette) {
    PdfDiProva pdf;
    tabella_rigata_di_prova(pdf.pagina(), XS3, 60,
                            {{"Codice", "Descrizione", "Netto"},
                             {"AB100", "Crema viso", "12,50"},
                             {"AB101", "Latte corpo", "9,90"}});
    EXPECT_TRUE(leggi_tabella_intestata_pdf(pdf).first.empty());
}

} // namespace

namespace {

// A list as the searchable copy of its scan gives it: each page of the original rendered at
// 200 dpi in grey, and over the picture the original's words as invisible text.
QByteArray copia_ricercabile_di_prova(const std::vector<TestiTabellaProva>& pagine, bool righe) {
    PdfDiProva originale;
    for (const TestiTabellaProva& testi : pagine) {
        if (righe)
            tabella_rigata_di_prova(originale.pagina(), XS4, 60, testi);
        else
            celle_di_prova(originale.pagina(), XS4, 60, testi);
    }
    auto doc = DocumentoPDF::da_byte(originale.byte());
    PdfDiProva copia;
    for (size_t n = 0; n < pagine.size(); ++n) {
        PaginaDiProva& c = copia.pagina();
        c.immagine_pixel(0, 0, 595, 842,
                         doc->pagina(static_cast<int>(n))
                             .renderizza(RettangoloPDF{}, 200)
                             .convertToFormat(QImage::Format_Grayscale8));
        double y = 60;
        for (const auto& riga : pagine[n]) {
            for (size_t k = 0; k < riga.size(); ++k)
                c.testo_invisibile(XS4[k] + 3, y + 11, riga[k], 8);
            y += 16;
        }
    }
    return copia.byte();
}

} // namespace

// A scanned ruled list: its rules are only pixels of the pictures, yet its tables are read as
// on the original, the header of page 1 going on to page 2. Without rules, as before, the
// reader finds no table.
TEST(TabellaIntestataPdf, ScansioneRigataLettaConLeRigheDellImmagine) {
    const std::vector<TestiTabellaProva> pagine = {
        {TESTATA,
         {"AB100", "Crema viso", "50 ml", "12,50"},
         {"AB101", "Latte corpo", "200 ml", "9,90"}},
        {{"AB102", "Gel doccia", "250 ml", "4,50"}, {"AB103", "Olio secco", "100 ml", "1.015,00"}}};
    auto doc = DocumentoPDF::da_byte(copia_ricercabile_di_prova(pagine, true));
    const auto [prodotti, scarti] = prodotti_da_tabella_intestata_pdf(*doc);
    EXPECT_EQ(descrizioni_tabella_intestata_pdf(prodotti),
              QStringList({"Crema viso@1", "Latte corpo@1", "Gel doccia@2", "Olio secco@2"}));
    EXPECT_TRUE(scarti.empty());
    ASSERT_EQ(prodotti.size(), 4u);
    EXPECT_EQ(prodotti[3].codforn, "AB103");
    EXPECT_EQ(prodotti[3].formato, "100 ml");
    EXPECT_EQ(prodotti[3].prezzo, 1015.0);

    auto senza_righe = DocumentoPDF::da_byte(copia_ricercabile_di_prova(pagine, false));
    EXPECT_TRUE(prodotti_da_tabella_intestata_pdf(*senza_righe).first.empty());
}
