/*
 * Tests the general reader of tables in price lists, which finds the tables of a page by their
 * rules or by the text alone and takes the columns from the titles. An optional index of known
 * codes can confirm a code column that has no title, and barcodes drawn as bars beside a table are
 * handed to its rows from the top. Most tests draw a table, pass its bytes to
 * leggi_tabelle_listino_pdf and compare products and discards. The last one checks the quick
 * filter on cells against the full reading of a number.
 */
#include "pdf/lettori/tabelle_listino_pdf.h"
#include "supporto/descrizioni_prova.h"
#include "supporto/ean_di_prova.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"
#include "supporto/tabelle_di_prova.h"

#include "core/prezzi_codici.h"
#include "listini/righe_listino.h"

#include <gtest/gtest.h>

namespace {

// Edges, not columns: four values bound three columns, the first from 30 to 110.
const std::vector<double> XS_TABELLE_LISTINO_PDF = {30, 110, 300, 380};

const TestiTabellaProva LISTINO = {{"Codice", "Descrizione", "Prezzo"},
                                   {"AB100", "Crema viso idratante", "12,50"},
                                   {"AB101", "Latte corpo", "9,90"},
                                   {"AB102", "Gel doccia", "4,50"}};

using Lettura = std::pair<std::vector<ProdottoPDF>, std::vector<CoppiaTesti>>;

// Without a second argument the reader gets a null index and has only the document to go by.
Lettura leggi_tabelle_listino_pdf(const QByteArray& pdf, const DatiMaster* libreria = nullptr) {
    auto doc = DocumentoPDF::da_byte(pdf);
    return prodotti_da_tabelle_pdf(*doc, libreria);
}

TEST(TabelleListinoPdf, TabelleRigateEDiSoloTesto) {
    PdfDiProva pdf;
    tabella_rigata_di_prova(pdf.pagina(), XS_TABELLE_LISTINO_PDF, 60, LISTINO);
    celle_di_prova(pdf.pagina(), XS_TABELLE_LISTINO_PDF, 60, LISTINO);
    tabella_rigata_di_prova(pdf.pagina(), XS_TABELLE_LISTINO_PDF, 60,
                            {{"Descrizione", "Prezzo"}, {"Crema viso idratante", "12,50"}});
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    // Checks first which method finds the table on each page, so that the products below are known
    // to come from both ways of reading.
    ASSERT_EQ(find_tables_pagina(doc->pagina(0)).size(), 1u);
    EXPECT_EQ(find_tables_pagina(doc->pagina(0))[0].metodo, MetodoTabelle::Linee);
    ASSERT_EQ(find_tables_pagina(doc->pagina(1)).size(), 1u);
    EXPECT_EQ(find_tables_pagina(doc->pagina(1))[0].metodo, MetodoTabelle::Testo);

    const auto [prodotti, scarti] = prodotti_da_tabelle_pdf(*doc, nullptr);
    EXPECT_TRUE(scarti.empty());
    ASSERT_EQ(prodotti.size(), 6u); // the two-row table on page 3 is not read
    const ProdottoPDF& crema = prodotti[0];
    EXPECT_EQ(crema.desc, "Crema viso idratante");
    EXPECT_EQ(crema.prezzo, 12.5);
    EXPECT_EQ(crema.codforn, "AB100");
    EXPECT_EQ(crema.pagina, 1);
    EXPECT_EQ(crema.sicurezza, "alta");
    EXPECT_EQ(crema.formato, "");
    EXPECT_FALSE(crema.x.has_value());
    // The same product on page 2 is kept beside that of page 1: equal rows on different pages are
    // not merged.
    EXPECT_EQ(prodotti[3].desc, "Crema viso idratante");
    EXPECT_EQ(prodotti[3].pagina, 2);
}

// Each row tries one kind of odd cell: a barcode of zeros and a brand of "-" are read as empty,
// "22%" loses its sign, and "n.d." in the price column turns the row into a discard named after
// its description.
TEST(TabelleListinoPdf, CelleDellaRiga) {
    PdfDiProva pdf;
    tabella_rigata_di_prova(pdf.pagina(), {30, 180, 260, 360, 420, 500}, 60,
                            {{"Descrizione", "Costo", "EAN", "Marchio", "IVA"},
                             {"Crema viso idratante", "12,50", "0000000000000", "Alba", "22%"},
                             {"Latte corpo", "n.d.", "8001234567890", "Alba", "22"},
                             {"Gel doccia", "4,50", "8001234567890", "-", "10"},
                             {"Olio secco", "6,00", "", "", "4"}});
    const auto [prodotti, scarti] = leggi_tabelle_listino_pdf(pdf.byte());
    // The only numeric column is titled as a cost: it is the price.
    EXPECT_EQ(descrizioni(prodotti),
              QStringList({"Crema viso idratante", "Gel doccia", "Olio secco"}));
    ASSERT_EQ(prodotti.size(), 3u);
    EXPECT_EQ(prodotti[0].prezzo, 12.5);
    EXPECT_EQ(prodotti[0].barcode, ""); // only zeros
    EXPECT_EQ(prodotti[0].marchio, "Alba");
    EXPECT_EQ(prodotti[0].iva, "22");
    // The 13 digits come back as printed. The check digit is no condition for a cell here:
    // 800123456789 would call for 7, not 0.
    EXPECT_EQ(prodotti[1].barcode, "8001234567890");
    EXPECT_EQ(prodotti[1].marchio, ""); // a placeholder
    EXPECT_EQ(scarti, std::vector<CoppiaTesti>({{"Latte corpo", "senza prezzo valido"}}));
}

TEST(TabelleListinoPdf, UnIndiceCheConosceICodiciConfermaLaColonna) {
    // An untitled column of codes that the index knows four of five.
    const QStringList codici = {"XK7731", "QP2219", "ZR5540", "MW8812", "TB3307"};
    // The first title is empty, so nothing in the header tells that the column holds codes.
    TestiTabellaProva righe = {{"", "Descrizione", "Prezzo"}};
    const QStringList descr = {"Crema viso", "Latte corpo", "Gel doccia", "Olio secco",
                               "Scrub mani"};
    for (int i = 0; i < 5; ++i)
        righe.push_back({codici[i], descr[i], QStringLiteral("%1,50").arg(10 + i)});
    PdfDiProva pdf;
    tabella_rigata_di_prova(pdf.pagina(), XS_TABELLE_LISTINO_PDF, 60, righe);

    DatiMaster indice;
    indice.n_prodotti = 100;
    // TB3307 is left out of the index on purpose. Its row must still get its code, because four
    // known values of five confirm the column as a whole and not cell by cell.
    for (int i = 0; i < 4; ++i)
        indice.codici_esclusione_fornitore.insert(codici[i]);
    const Lettura con_indice = leggi_tabelle_listino_pdf(pdf.byte(), &indice);
    ASSERT_EQ(con_indice.first.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(con_indice.first[i].codforn, codici[i]);

    // Without an index the same five products are read but their codes stay empty: looking like
    // codes is not enough for an untitled column.
    const Lettura senza = leggi_tabelle_listino_pdf(pdf.byte(), nullptr);
    ASSERT_EQ(senza.first.size(), 5u);
    for (const ProdottoPDF& p : senza.first)
        EXPECT_EQ(p.codforn, "");
    // An index with nothing in it must act like no index at all, so the whole product lists are
    // compared and not only the codes.
    const DatiMaster vuoto;
    const Lettura vuoto_letto = leggi_tabelle_listino_pdf(pdf.byte(), &vuoto);
    EXPECT_EQ(vuoto_letto.first, senza.first);
}

// Ten table rows and ten barcodes drawn down the right margin, 40 points apart; the rows in
// `nella_cella` also print their own barcode (the one drawn for them) in a cell.
QByteArray dieci_righe(const std::vector<int>& nella_cella, QStringList& ean) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    TestiTabellaProva righe = {{"Descrizione", "EAN", "Prezzo"}};
    for (int i = 0; i < 10; ++i) {
        // Eight fixed digits and the row number in four make the 12 that the check digit is
        // computed from: row 3 starts from 800123450003. The values are appended, so the caller
        // has to pass an empty list for ean[i] to be the barcode of row i.
        ean << con_cifra_controllo(QStringLiteral("80012345%1").arg(i, 4, 10, QLatin1Char('0')));
        // The positions count from 0, so {2, 6} means the products numbered 3 and 7.
        const bool in_cella =
            std::find(nella_cella.begin(), nella_cella.end(), i) != nella_cella.end();
        righe.push_back({QStringLiteral("Prodotto numero %1").arg(i + 1),
                         in_cella ? ean[i] : QString(), QStringLiteral("%1,00").arg(10 + i)});
    }
    tabella_rigata_di_prova(p, {30, 160, 260, 320}, 40, righe);
    // The bars are drawn for all ten rows, also for those with the barcode in a cell. They start
    // at 460, outside the table, which ends at 320, so they can reach a row only by being paired
    // with it.
    for (int i = 0; i < 10; ++i)
        disegna_ean13(p, 460, 40 + 45 * i, ean[i]);
    return pdf.byte();
}

TEST(TabelleListinoPdf, IBarcodeDisegnatiVannoAlleRigheDallAlto) {
    QStringList ean;
    // The list is filled while the argument is built, so it holds the ten expected values by the
    // time they are compared.
    const Lettura letti = leggi_tabelle_listino_pdf(dieci_righe({}, ean));
    ASSERT_EQ(letti.first.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(letti.first[i].barcode, ean[i]) << i;
}

TEST(TabelleListinoPdf, UnBarcodeGiaNellaCellaNonSpostaGliAltri) {
    QStringList ean;
    // The bars of rows 2 and 6 belong to rows that already have a barcode. If they went to the
    // next free row instead, row 3 would get the barcode of row 2 and the rows after it would be
    // shifted too.
    const Lettura letti = leggi_tabelle_listino_pdf(dieci_righe({2, 6}, ean));
    ASSERT_EQ(letti.first.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(letti.first[i].barcode, ean[i]) << i;
}

// The quick look at a cell must never rule out a cell that the full reading takes for a number;
// it may keep some that the reading then rejects ("1-2").
TEST(TabelleListinoPdf, LaPrimaOcchiataNonScartaNumeri) {
    struct Caso {
        QString cella;
        bool numero; // what the full reading says
        bool forse;  // what the quick look says
    };
    // A digit alone is not enough for the quick look: "50 ml", "AR00001" and "22%" are dropped for
    // their other characters, while an exponent, a currency name or sign and a no-break space are
    // let through. The Arabic digit counts as a number for neither reading.
    const std::vector<Caso> casi = {
        {"12,50", true, true},
        {"-3", true, true},
        {"+7", true, true},
        {"1.234,56", true, true},
        {"12.0", true, true},
        {"1e6", true, true},
        {"8,01E+12", true, true},
        {QStringLiteral(u"12,50 \u20ac"), true, true},
        {"EUR 4,00", true, true},
        {"Euro 4", true, true},
        {"$ 5", true, true},
        {QStringLiteral(u"\u00a3 7"), true, true},
        {QStringLiteral(u"12\u00a030"), true, true},
        {"1-2", false, true},
        {"22%", false, false},
        {"50 ml", false, false},
        {"AR00001", false, false},
        {"Crema viso", false, false},
        {"8003477127821 22% 5,68", false, false},
        {"1/2", false, false},
        {QStringLiteral(u"\u0663"), false, false},
        {"nan", false, false},
        {"eur", false, false},
        {"--", false, false},
        {"", false, false},
    };
    for (const Caso& c : casi) {
        // The full reading gets the cell after testo_cella, while the quick look gets it raw and
        // has to cope with blanks and currency signs by itself.
        EXPECT_EQ(prezzo_a_numero(Valore(testo_cella(c.cella))).has_value(), c.numero)
            << c.cella.toStdString();
        EXPECT_EQ(cella_forse_numero_pdf(c.cella), c.forse) << c.cella.toStdString();
    }
}

} // namespace
