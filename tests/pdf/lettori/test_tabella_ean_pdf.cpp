/*
 * Tests a reader of plant tables whose EAN is printed in several pieces along the row.
 * ean13_da_pezzi is tried alone first, then one document is drawn with a cover, a good table page
 * and a page whose header is too low, and read back as a whole. The expected products show that
 * each page needs a header of its own near the top, and that a row needs a price and a code longer
 * than one character.
 */
#include "pdf/lettori/tabella_ean_pdf.h"
#include "supporto/ean_di_prova.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"
#include "supporto/testo_in_alto.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

TEST(TabellaEanPdf, Ean13DaPezzi) {
    const QString valido = con_cifra_controllo("800123456789");
    QString sbagliato = valido;
    sbagliato[12] = QChar(u'0' + (sbagliato[12].digitValue() + 1) % 10);
    // Whatever is not a digit is removed first, then the count decides: 12 digits get their check
    // digit, 13 and 8 must already have the right one, and other lengths give an empty text.
    const std::vector<std::pair<QString, QString>> casi = {
        {"8 001234 56789", valido},   // 12 digits: the check digit is computed
        {"8 001234 56789 X", valido}, // what is not a digit is dropped
        {valido, valido},
        {sbagliato, ""},           // 13 digits with a wrong check digit
        {"9638-5074", "96385074"}, // EAN-8 with its check digit
        {"96385075", ""},
        {"12345", ""},
        {"", ""},
        {"1" + valido, ""}}; // 14 digits
    for (const auto& [testo, atteso] : casi)
        EXPECT_EQ(ean13_da_pezzi(testo), atteso) << testo.toStdString();
}

// The header at `alto`: aziendale 40, Articolo 110, botanico 220, Qualità 300, Quantità 350,
// pubblico 430, EAN 490; pieces of one height written from right to left, so each is a line of
// its own.
void intestazione_tabella_ean_pdf(PaginaDiProva& p, double alto) {
    testo_in_alto(p, 490, alto, QStringLiteral("EAN"), 8);
    testo_in_alto(p, 430, alto, QStringLiteral("pubblico"), 8);
    // Two headings take two lines. Their lower words share the height of the other headings, and
    // the upper words stand 9 points above.
    testo_in_alto(p, 430, alto - 9, QStringLiteral("Prezzo al"), 8);
    testo_in_alto(p, 350, alto, QStringLiteral(u"Quantità"), 8);
    testo_in_alto(p, 300, alto, QStringLiteral(u"Qualità"), 8);
    testo_in_alto(p, 220, alto, QStringLiteral("botanico"), 8);
    testo_in_alto(p, 110, alto, QStringLiteral("Articolo"), 8);
    testo_in_alto(p, 40, alto, QStringLiteral("aziendale"), 8);
    testo_in_alto(p, 40, alto - 9, QStringLiteral("Codice"), 8);
}

// Code and article are drawn in every row; a field left empty draws nothing, so each test row
// names just the cells it needs.
struct RigaTabellaEanPdf {
    QString codice;
    QString articolo;
    QString prezzo;
    QStringList ean = {}; // pieces from x 490, 40 points apart
    QString qualita = {};
    QString quantita = {};
    QString unita = {};
    // The usual place is between the quantity at 352 and the price at 430. A row can move the unit
    // away to check that it is then not joined to the quantity.
    double x_unita = 400;
};

void riga_tabella_ean_pdf(PaginaDiProva& p, double alto, const RigaTabellaEanPdf& r) {
    // Counts down so that the rightmost piece is written first. The index is signed, so an empty
    // list starts at -1 and the loop does not run.
    for (qsizetype i = r.ean.size() - 1; i >= 0; --i)
        testo_in_alto(p, 490 + 30 * i, alto, r.ean[i], 8);
    if (!r.prezzo.isEmpty())
        testo_in_alto(p, 430, alto, r.prezzo, 8);
    if (!r.unita.isEmpty())
        testo_in_alto(p, r.x_unita, alto, r.unita, 8);
    if (!r.quantita.isEmpty())
        testo_in_alto(p, 352, alto, r.quantita, 8);
    if (!r.qualita.isEmpty())
        testo_in_alto(p, 300, alto, r.qualita, 8);
    // The same botanical name in every row; it appears in no expected description, which shows
    // that this column is left out.
    testo_in_alto(p, 220, alto, QStringLiteral("L. vera"), 8);
    testo_in_alto(p, 110, alto, r.articolo, 8);
    testo_in_alto(p, 40, alto, r.codice, 8);
}

std::vector<ProdottoPDF> leggi_tabella_ean_pdf(const PdfDiProva& pdf) {
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    return prodotti_da_tabella_ean_pdf(*doc);
}

TEST(TabellaEanPdf, LeggeLePagineConLIntestazione) {
    const QString valido = con_cifra_controllo("800123456789");
    const QString altro = con_cifra_controllo("800555000111");
    QString sbagliato = altro;
    sbagliato[12] = QChar(u'0' + (sbagliato[12].digitValue() + 1) % 10);

    PdfDiProva pdf;
    PaginaDiProva& copertina = pdf.pagina();
    testo_in_alto(copertina, 100, 100, QStringLiteral("Catalogo piante 2025"), 20);
    // A complete row on a page without a header, which must not be read: the first product
    // expected below is the one on page 2.
    riga_tabella_ean_pdf(copertina, 300, {"AZ01", "Lavanda", "3,50", {"8", "001234", "56789"}});

    PaginaDiProva& p = pdf.pagina();
    intestazione_tabella_ean_pdf(p, 100);
    riga_tabella_ean_pdf(
        p, 130, {"AZ01", "Lavanda", "3,50", {"8", "001234", "56789", "B"}, "Extra", "100", "ml"});
    // The 13 digits are cut into pieces of 1, 6 and 6, so the wrong check digit shows only once
    // they are joined.
    riga_tabella_ean_pdf(p, 150,
                         {"AZ02",
                          "Rosmarino",
                          "4,20",
                          {sbagliato.left(1), sbagliato.mid(1, 6), sbagliato.mid(7)},
                          {},
                          "100",
                          "ml",
                          480});
    riga_tabella_ean_pdf(p, 170, {"AZ03", "Salvia", {}, {valido}}); // no price
    riga_tabella_ean_pdf(p, 190, {"A", "Timo", "2,00", {valido}});  // code of one character
    riga_tabella_ean_pdf(p, 210, {"AZ05", "Menta", "€ 2,50", {altro}, {}, "vaso"});

    // The header 140 points from the top: not read.
    PaginaDiProva& bassa = pdf.pagina();
    intestazione_tabella_ean_pdf(bassa, 140);
    // The row is complete, so only the header's height keeps it out. It also shows that the
    // columns found on page 2 are not carried over to page 3.
    riga_tabella_ean_pdf(bassa, 170, {"AZ09", "Melissa", "3,00", {valido}});

    const std::vector<ProdottoPDF> prodotti = leggi_tabella_ean_pdf(pdf);
    // Of the five rows on page 2, AZ03 falls for its missing price and "A" for its short code.
    ASSERT_EQ(prodotti.size(), 3u);

    const ProdottoPDF& lavanda = prodotti[0];
    // Article, quality, quantity and unit in this order; the format holds only the last two.
    EXPECT_EQ(lavanda.desc, "Lavanda Extra 100 ml");
    EXPECT_EQ(lavanda.prezzo, 3.5);
    EXPECT_EQ(lavanda.barcode, valido) << "12 digits and a letter";
    EXPECT_EQ(lavanda.codforn, "AZ01");
    EXPECT_EQ(lavanda.formato, "100 ml");
    EXPECT_EQ(lavanda.marchio, "");
    EXPECT_EQ(lavanda.iva, "");
    EXPECT_EQ(lavanda.pagina, 2);
    EXPECT_EQ(lavanda.sicurezza, "alta");
    // This reader leaves the position unset.
    EXPECT_FALSE(lavanda.x);

    EXPECT_EQ(prodotti[1].desc, "Rosmarino 100") << "a unit at 480 points is not the format's";
    EXPECT_EQ(prodotti[1].formato, "100");
    // A wrong barcode does not cost the row: the product stays, with an empty barcode and a lower
    // confidence than the row above.
    EXPECT_EQ(prodotti[1].barcode, "");
    EXPECT_EQ(prodotti[1].sicurezza, "media");

    EXPECT_EQ(prodotti[2].desc, "Menta") << "a quantity cell without a number gives no format";
    EXPECT_EQ(prodotti[2].prezzo, 2.5) << "the first word that is a whole price";
    EXPECT_EQ(prodotti[2].barcode, altro);
}

} // namespace
