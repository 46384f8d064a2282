/*
 * Checks the reading of price variation lists, where each product row shows its current price and
 * the new one. Small PDFs are drawn in memory, opened as documents and passed first to the
 * recogniser of such lists and then to the reader, which returns products and discarded rows. The
 * last test saves the PDF to disk and runs the whole extraction, to see when this reader is the
 * one chosen. Vertical distances between rows matter, because they decide which name belongs to
 * which prices.
 */
#include "pdf/lettori/variazioni_prezzo_pdf.h"
#include "pdf/lettura/lettori_pdf.h"
#include "pdf/lettura/motore_pdf.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A row of a variation list: the name at x 50, then the prices at x 300, 360, 420.
void riga_variazioni_prezzo_pdf(PaginaDiProva& p, double y, const QString& nome,
                                const QStringList& prezzi = {}) {
    // An empty name draws prices alone and an empty price list draws a name alone, which is how
    // the tests print a name on a row above its prices.
    if (!nome.isEmpty())
        p.testo(50, y, nome);
    for (qsizetype i = 0; i < prezzi.size(); ++i)
        p.testo(300 + 60 * static_cast<double>(i), y, prezzi[i]);
}

void intestazione_variazioni_prezzo_pdf(PaginaDiProva& p, double y) {
    p.testo(50, y, QStringLiteral("Prodotto"));
    // The headings stand at x 300 and 400, while the second price of a row is drawn at 360, so
    // prices and headings do not line up exactly.
    p.testo(300, y, QStringLiteral("Prezzo attuale"));
    p.testo(400, y, QStringLiteral("Nuovo prezzo dal 01/03/2025"));
}

std::pair<std::vector<ProdottoPDF>, std::vector<CoppiaTesti>>
leggi_variazioni_prezzo_pdf(const PdfDiProva& pdf) {
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    return prodotti_da_variazioni_prezzo_pdf(*doc);
}

TEST(VariazioniPrezzoPdf, RiconosceLElencoDalleDiciture) {
    // Each string is drawn on a page of its own. The two headings may be on different pages, in
    // either number or case, and with extra blanks between the words.
    const struct {
        QStringList pagine;
        bool atteso;
    } casi[] = {
        {{"Prezzo attuale e nuovo prezzo"}, true},
        {{"Prezzi attuali", "Listino", "I nuovi prezzi"}, true},
        {{"Prezzo precedente   prezzo   dal 1 marzo"}, true},
        {{"PREZZO VECCHIO", "PREZZI NUOVI"}, true},
        // A current-price column without a new-price heading.
        {{"Prodotto Prezzo attuale"}, false},
        // The new-price heading only on page 4.
        {{"Prezzo attuale", "-", "-", "Nuovo prezzo"}, false},
        {{"Listino prezzi 2025"}, false},
    };
    for (const auto& c : casi) {
        PdfDiProva pdf;
        for (const QString& t : c.pagine)
            pdf.pagina().testo(50, 100, t);
        auto doc = DocumentoPDF::da_byte(pdf.byte());
        EXPECT_EQ(pdf_di_variazioni_prezzo(*doc), c.atteso) << c.pagine.join(" | ").toStdString();
    }
}

TEST(VariazioniPrezzoPdf, PrendeIlPrezzoNuovoETieneIlPrecedente) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    intestazione_variazioni_prezzo_pdf(p, 100);
    // The seven rows give five products: one row is discarded as out of production and the last
    // repeats the first.
    riga_variazioni_prezzo_pdf(p, 120, QStringLiteral("Crema viso 50 ml"), {"12,50", "13,20"});
    riga_variazioni_prezzo_pdf(p, 140, QStringLiteral("Sapone liquido"), {"4,10"});
    riga_variazioni_prezzo_pdf(p, 160, QStringLiteral("Olio corpo"), {"8,00", "8,40", "8,90"});
    // The currency sign is drawn as a separate text at x 300 and its amount at 360, so the sign
    // must be joined to the number after it and not end up in the name.
    riga_variazioni_prezzo_pdf(p, 180, QStringLiteral("Balsamo"),
                               {QStringLiteral(u"€"), "5,00", QStringLiteral(u"5,50€")});
    riga_variazioni_prezzo_pdf(p, 200, QStringLiteral("Cofanetto 1.234,50"), {"30,00"});
    riga_variazioni_prezzo_pdf(p, 220, QStringLiteral("Tonico viso fuori produzione"),
                               {"7,00", "7,50"});
    // The previous price differs from the first row, 12,90 against 12,50, but name and new price
    // are the same, so this row is dropped and the first one keeps its 12,50.
    riga_variazioni_prezzo_pdf(p, 240, QStringLiteral("Crema viso 50 ml"),
                               {"12,90", "13,20"}); // same new price
    const auto [prodotti, scarti] = leggi_variazioni_prezzo_pdf(pdf);
    ASSERT_EQ(prodotti.size(), 5u);

    const ProdottoPDF& crema = prodotti[0];
    EXPECT_EQ(crema.desc, "Crema viso 50 ml");
    EXPECT_EQ(crema.prezzo, 13.2);
    EXPECT_EQ(crema.prezzo_precedente, std::optional<std::optional<double>>(12.5));
    // The new price comes first in the list, although it is printed after the previous one.
    const std::vector<PrezzoPDF> attesi = {{13.2, "nuovo", std::nullopt, std::nullopt},
                                           {12.5, "precedente", std::nullopt, std::nullopt}};
    EXPECT_EQ(crema.prezzi, attesi);
    EXPECT_EQ(crema.pagina, 1);
    EXPECT_EQ(crema.sicurezza, "media");
    // The field must be set to an empty text: an unset optional would not compare equal here.
    EXPECT_EQ(crema.iva, QString());

    EXPECT_EQ(prodotti[1].prezzo, 4.1);
    // The outer optional is set and the inner one is empty: the list was read, but this row prints
    // no previous price. A single price counts as the new one.
    ASSERT_TRUE(prodotti[1].prezzo_precedente.has_value());
    EXPECT_FALSE(prodotti[1].prezzo_precedente->has_value());
    EXPECT_EQ(prodotti[1].prezzi->size(), 1u);

    EXPECT_EQ(prodotti[2].prezzo, 8.9); // three prices: the last is new, the first previous
    EXPECT_EQ(prodotti[2].prezzo_precedente, std::optional<std::optional<double>>(8.0));

    EXPECT_EQ(prodotti[3].desc, "Balsamo"); // "€ 5,00" and "5,50€" are prices
    EXPECT_EQ(prodotti[3].prezzo, 5.5);

    EXPECT_EQ(prodotti[4].desc, "Cofanetto 1.234,50"); // not a price by itself
    EXPECT_EQ(prodotti[4].prezzo, 30.0);

    ASSERT_EQ(scarti.size(), 1u);
    EXPECT_EQ(scarti[0], CoppiaTesti("Tonico viso fuori produzione", "fuori commercio"));
}

TEST(VariazioniPrezzoPdf, NomiSullaRigaSopraEMarchiDeiTitoli) {
    PdfDiProva pdf;
    {
        // The capitals title becomes the brand "Linea Corpo" of the rows below it. It also holds
        // for the first row of the next page, until "VISO" replaces it.
        PaginaDiProva& p = pdf.pagina();
        p.testo(50, 60, QStringLiteral("LINEA CORPO"));
        intestazione_variazioni_prezzo_pdf(p, 80);
        riga_variazioni_prezzo_pdf(p, 100, QStringLiteral("Crema mani"), {"5,00", "5,50"});
        riga_variazioni_prezzo_pdf(p, 120, QStringLiteral("Latte"), {"6,00", "6,50"});
        // Wrapped just above its prices: joined.
        riga_variazioni_prezzo_pdf(p, 132, QStringLiteral("Siero notte"));
        // The name line is 8 points above this row and is joined to it. At 20 points, as for "Nota
        // a margine" and "Olio" below, the text is left out.
        riga_variazioni_prezzo_pdf(p, 140, QStringLiteral("rigenerante"), {"20,00", "22,00"});
        // Printed a whole row above its prices: dropped.
        riga_variazioni_prezzo_pdf(p, 160, QStringLiteral("Nota a margine"));
        riga_variazioni_prezzo_pdf(p, 180, QStringLiteral("Gel doccia"), {"3,00", "3,20"});
        // Over three rows: only the one right above the prices stays.
        riga_variazioni_prezzo_pdf(p, 194, QStringLiteral("Olio"));
        riga_variazioni_prezzo_pdf(p, 206, QStringLiteral("secco"));
        riga_variazioni_prezzo_pdf(p, 214, QStringLiteral("spray"), {"9,00", "9,90"});
    }
    {
        PaginaDiProva& p = pdf.pagina();
        riga_variazioni_prezzo_pdf(p, 100, QStringLiteral("Scrub corpo"), {"7,00", "7,70"});
        p.testo(50, 140, QStringLiteral("VISO"));
        intestazione_variazioni_prezzo_pdf(p, 160);
        // Name and prices equal those of a row on page 1, so the brand alone keeps this from being
        // dropped as a repeat.
        riga_variazioni_prezzo_pdf(p, 180, QStringLiteral("Crema mani"),
                                   {"5,00", "5,50"}); // another brand: kept
    }
    const auto [prodotti, scarti] = leggi_variazioni_prezzo_pdf(pdf);
    EXPECT_TRUE(scarti.empty());
    std::vector<std::tuple<QString, QString, int>> letti;
    for (const ProdottoPDF& p : prodotti)
        letti.emplace_back(p.desc, p.marchio, p.pagina);
    // The tuples check name, brand and page together, and also that the products keep their
    // reading order.
    const std::vector<std::tuple<QString, QString, int>> attesi = {
        {"Crema mani", "Linea Corpo", 1},
        {"Latte", "Linea Corpo", 1},
        {"Siero notte rigenerante", "Linea Corpo", 1},
        {"Gel doccia", "Linea Corpo", 1},
        {"secco spray", "Linea Corpo", 1},
        {"Scrub corpo", "Linea Corpo", 2},
        {"Crema mani", "Viso", 2},
    };
    EXPECT_EQ(letti, attesi);
}

// n variation rows under a heading that names both prices.
QString elenco(const QTemporaryDir& cartella, int n) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    p.testo(50, 60, QStringLiteral("Variazione listino"));
    intestazione_variazioni_prezzo_pdf(p, 80);
    // There are five names, so n must not go above 5.
    const QStringList nomi = {"Crema mani", "Latte corpo", "Gel doccia", "Olio secco",
                              "Scrub viso"};
    for (int i = 0; i < n; ++i)
        riga_variazioni_prezzo_pdf(
            p, 100 + 20 * i, nomi[i],
            {QStringLiteral("%1,00").arg(10 + i), QStringLiteral("%1,50").arg(10 + i)});
    // The count is part of the file name, so the lists of 5 and 4 rows can be in the same folder
    // without overwriting each other.
    return pdf.salva(cartella.filePath(QStringLiteral("variazioni_%1.pdf").arg(n)));
}

TEST(VariazioniPrezzoPdf, LaCascataChiudeConCinqueProdotti) {
    // The folder is deleted when this object goes out of scope, so it has to outlive both
    // extractions.
    QTemporaryDir cartella;
    const RisultatoLetturaPDF r = estrai_prodotti_pdf(elenco(cartella, 5), false, false);
    ASSERT_FALSE(r.fallito());
    EXPECT_EQ(r.metodo, "variazioni_prezzo");
    EXPECT_EQ(r.prodotti.size(), 5u);
    EXPECT_TRUE(r.avvisi.contains(QStringLiteral(
        "È un elenco di variazioni: ho preso il prezzo NUOVO di ogni prodotto, non quello "
        "attuale.")));

    // The layout is the same with one row fewer. The extraction still succeeds, but four products
    // are too few for this method to be the one reported.
    const RisultatoLetturaPDF quattro = estrai_prodotti_pdf(elenco(cartella, 4), false, false);
    ASSERT_FALSE(quattro.fallito());
    EXPECT_NE(quattro.metodo, "variazioni_prezzo");
}

} // namespace
