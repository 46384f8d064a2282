/*
 * Checks the reader of price lists whose tables state a public price with VAT included. Tables are
 * drawn into a PDF held in memory, parsed back from its bytes and handed to the reader, and the
 * resulting products are compared cell by cell. The last test instead saves lists to disk and runs
 * them through the general extraction, where the method name tells which reader produced the
 * result. The tables share one set of column edges and one header row, so a change to either moves
 * several expectations at once.
 */
#include "pdf/lettori/listino_pubblico_iva_pdf.h"
#include "pdf/lettura/motore_pdf.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"
#include "supporto/tabelle_di_prova.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Six vertical edges bound five columns, one for each heading below. A row longer or shorter than
// the header would no longer line up with them.
const std::vector<double> XS = {30, 160, 220, 340, 460, 510};
const std::vector<QString> INTESTAZIONE = {"Prodotto", "Contenuto",
                                           "Prezzo al pubblico IVA inclusa",
                                           "Prezzo rivendita IVA esclusa", "IVA"};

std::vector<ProdottoPDF> leggi_listino_pubblico_iva_pdf(const PdfDiProva& pdf) {
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    return prodotti_da_listino_pubblico_iva_pdf(*doc);
}

TEST(ListinoPubblicoIvaPdf, LeggeLeColonneDaiNomiDellIntestazione) {
    PdfDiProva pdf;
    // Of the five rows, three come back. The X row is dropped although both its prices are
    // readable, and the Olio secco row has no cell that reads as an amount.
    tabella_rigata_di_prova(pdf.pagina(), XS, 60,
                            {INTESTAZIONE,
                             {"Crema viso - sconto 20%", "50 ml", "12,50", "6,00", "22%"},
                             {"Latte corpo", "200 ml", "", "8,50", "10"},
                             {"X", "1 pz", "3,00", "1,00", "22"},
                             {"Olio secco", "", "n.d.", "", "22"},
                             {"Gel doccia", "250 ml", "0,00", "3,00", "22"}});
    const std::vector<ProdottoPDF> prodotti = leggi_listino_pubblico_iva_pdf(pdf);
    ASSERT_EQ(prodotti.size(), 3u);

    const ProdottoPDF& crema = prodotti[0];
    EXPECT_EQ(crema.desc, "Crema viso");
    EXPECT_EQ(crema.prezzo, 12.5);
    EXPECT_EQ(crema.formato, "50 ml");
    // The percent sign is stripped, so "22%" here and the bare "10" of the next row come out in
    // the same form.
    EXPECT_EQ(crema.iva, "22");
    EXPECT_EQ(crema.pagina, 1);
    EXPECT_EQ(crema.sicurezza, "media");
    // The public entry stands first and is marked as VAT included, the reseller one second and
    // marked as excluded. The product's own price equals the first entry.
    const std::vector<PrezzoPDF> attesi = {{12.5, "pubblico", true, std::nullopt},
                                           {6.0, "rivendita", false, std::nullopt}};
    EXPECT_EQ(crema.prezzi, attesi);

    // An empty public cell: the reseller price, and its entry alone.
    EXPECT_EQ(prodotti[1].prezzo, 8.5);
    const std::vector<PrezzoPDF> solo_rivendita = {{8.5, "rivendita", false, std::nullopt}};
    EXPECT_EQ(prodotti[1].prezzi, solo_rivendita);
    EXPECT_EQ(prodotti[1].iva, "10");

    // A public cell that reads as a number is the price whatever its value.
    EXPECT_EQ(prodotti[2].desc, "Gel doccia");
    EXPECT_EQ(prodotti[2].prezzo, 0.0);
    // The row holds 0,00 and 3,00 but leaves a single entry, while the main price stays 0 and does
    // not fall back to the reseller amount.
    EXPECT_EQ(prodotti[2].prezzi->size(), 1u);
}

TEST(ListinoPubblicoIvaPdf, TabelleSenzaLeColonneNecessarie) {
    PdfDiProva pdf;
    // No reseller and no VAT column: the public entry alone, VAT empty (the price label's VAT
    // wording does not make it a VAT column).
    tabella_rigata_di_prova(pdf.pagina(), {30, 160, 220, 340}, 60,
                            {{"Articolo", "Formato", "Prezzo pubblico IVA inclusa"},
                             {"Shampoo", "200 ml", "7,90"},
                             {"Balsamo", "200 ml", "8,90"}});
    // No public price column: not read.
    tabella_rigata_di_prova(pdf.pagina(), {30, 160, 220, 340}, 60,
                            {{"Prodotto", "Formato", "Prezzo rivendita"},
                             {"Crema", "50 ml", "7,90"},
                             {"Tonico", "100 ml", "8,90"}});
    // Header and one row: too short.
    tabella_rigata_di_prova(pdf.pagina(), XS, 60,
                            {INTESTAZIONE, {"Siero", "30 ml", "9,00", "4,00", "22"}});
    const std::vector<ProdottoPDF> prodotti = leggi_listino_pubblico_iva_pdf(pdf);
    // Both products come from the first table; the other two tables add nothing.
    ASSERT_EQ(prodotti.size(), 2u);
    EXPECT_EQ(prodotti[1].desc, "Balsamo");
    EXPECT_EQ(prodotti[1].iva, QString());
    const std::vector<PrezzoPDF> solo_pubblico = {{8.9, "pubblico", true, std::nullopt}};
    EXPECT_EQ(prodotti[1].prezzi, solo_pubblico);
}

TEST(ListinoPubblicoIvaPdf, NotaDiScontoTolta) {
    // The note goes when it closes the text after a dash, whatever the case, spacing or number of
    // dashes. A three-digit percentage stays, and so does a discount at the start of the name.
    const std::pair<QString, QString> casi[] = {
        {"Crema viso - sconto 20%", "Crema viso"},
        {QStringLiteral(u"Crema viso –– SCONTO 5 %  "), "Crema viso"},
        {"Crema viso -sconto20%", "Crema viso"},
        {"Crema viso - sconto 100%", "Crema viso - sconto 100%"},
        {"Sconto 20% crema", "Sconto 20% crema"},
    };
    for (const auto& [testo, atteso] : casi)
        EXPECT_EQ(senza_nota_sconto_pdf(testo), atteso) << testo.toStdString();
}

// A public-price table of n rows.
QString listino(const QTemporaryDir& cartella, int n) {
    PdfDiProva pdf;
    TestiTabellaProva righe = {INTESTAZIONE};
    // Row 0 is "Prodotto di prova A" at 10,50 and 5,00, row 11 is "Prodotto di prova L" at 21,50
    // and 16,00. The changing letter and amounts keep the rows distinct.
    for (int i = 0; i < n; ++i)
        righe.push_back({QStringLiteral("Prodotto di prova %1").arg(QChar(u'A' + i)), "50 ml",
                         QStringLiteral("%1,50").arg(10 + i), QStringLiteral("%1,00").arg(5 + i),
                         "22"});
    tabella_rigata_di_prova(pdf.pagina(), XS, 60, righe);
    // The row count is part of the file name, so lists of different lengths can sit in the same
    // folder.
    return pdf.salva(cartella.filePath(QStringLiteral("iva_%1.pdf").arg(n)));
}

TEST(ListinoPubblicoIvaPdf, NellaCascataDodiciProdottiChiudono) {
    QTemporaryDir cartella;
    const RisultatoLetturaPDF dodici = estrai_prodotti_pdf(listino(cartella, 12), false, false);
    ASSERT_FALSE(dodici.fallito());
    EXPECT_EQ(dodici.metodo, "listino_iva");
    EXPECT_EQ(dodici.prodotti.size(), 12u);

    // One row fewer is still read successfully, but by another method: the boundary lies between
    // 11 and 12 products.
    const RisultatoLetturaPDF undici = estrai_prodotti_pdf(listino(cartella, 11), false, false);
    ASSERT_FALSE(undici.fallito());
    EXPECT_NE(undici.metodo, "listino_iva");
}

} // namespace
