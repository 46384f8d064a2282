/*
 * Tests a reader that turns a price table with a CODICE heading into products. The first tests
 * take the code pattern and the headings one piece at a time; the others draw small PDFs with
 * intestazione and riga_tabella_codice_pdf, turn them into bytes and read them back through
 * leggi_tabella_codice_pdf. That call gives two lists, the products and the discarded rows with a
 * reason. Rows are drawn at places chosen to fall under the header's columns, so a column moved in
 * one helper has to move in the other.
 */
#include "pdf/documento/pdf_base.h"
#include "pdf/lettori/tabella_codice_pdf.h"
#include "supporto/descrizioni_prova.h"
#include "supporto/ean_di_prova.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"
#include "supporto/testo_in_alto.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using C = ColonnaTabellaCodicePDF;

// The table's header with its columns at fixed places: code 40, format 300, order minimum 360,
// price 400, barcode 440, notes 540. Pieces of one height are written from right to left, so
// each one is a text line of its own.
void intestazione(PaginaDiProva& p, double alto, bool con_formato = true,
                  const QString& minimo = QStringLiteral("M.O.")) {
    testo_in_alto(p, 540, alto, QStringLiteral("NOTE"));
    testo_in_alto(p, 440, alto, QStringLiteral("BARCODE"));
    testo_in_alto(p, 400, alto, QStringLiteral("P.P."));
    testo_in_alto(p, 360, alto, minimo);
    if (con_formato)
        testo_in_alto(p, 300, alto, QStringLiteral("FORMATO"));
    testo_in_alto(p, 40, alto, QStringLiteral("CODICE"));
}

// An empty barcode, price or format leaves its cell undrawn, and an empty name list draws no name,
// which is how the tests make incomplete rows. The code is drawn in every case.
struct Riga {
    QString codice;
    QStringList nome; // one line each, 8 points apart
    QString prezzo;
    QString barcode = {};
    QStringList formato = {}; // one line each, 8 points apart
};

void riga_tabella_codice_pdf(PaginaDiProva& p, double alto, const Riga& r) {
    // The cells follow the header's order, from right to left, with the code last, so that cells
    // of one height stay separate text lines.
    if (!r.barcode.isEmpty())
        testo_in_alto(p, 450, alto, r.barcode);
    if (!r.prezzo.isEmpty())
        testo_in_alto(p, 400, alto, r.prezzo);
    for (int i = 0; i < r.formato.size(); ++i)
        testo_in_alto(p, 300, alto + 8 * i, r.formato[i]);
    // A name of three lines in a row at 100 takes the heights 100, 108 and 116, clear of the next
    // row, which these tests put 40 points further down.
    for (int i = 0; i < r.nome.size(); ++i)
        testo_in_alto(p, 100, alto + 8 * i, r.nome[i]);
    testo_in_alto(p, 40, alto, r.codice);
}

std::pair<std::vector<ProdottoPDF>, std::vector<CoppiaTesti>>
leggi_tabella_codice_pdf(const PdfDiProva& pdf) {
    // The document is kept in a local because the reader works on a reference to it; the products
    // and discards are returned by value and outlive it.
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    return prodotti_da_tabella_codice_pdf(*doc);
}

// A code needs both capitals and digits and has 4 to 14 characters: "AB12" passes and "A12" does
// not, 14 characters pass and 15 do not. The refusal of "AB-12" and of the 15 characters also
// shows that the pattern has to cover the whole text, since hasMatch alone would accept a part.
TEST(TabellaCodicePdf, CodiceArticolo) {
    const std::vector<std::pair<QString, bool>> casi = {
        {"AB12", true},    {"12AB", true},    {"A1B2C3D4E5F6G7", true}, {"A12", false},
        {"ABCDEF", false}, {"123456", false}, {"ab12", false},          {"A1B2C3D4E5F6G7H", false},
        {"AB-12", false}};
    for (const auto& [testo, atteso] : casi)
        EXPECT_EQ(RE_CODICE_TABELLA_PDF().match(testo).hasMatch(), atteso) << testo.toStdString();
}

// Case and outer blanks do not count, and "M.0." with a zero passes for the letter O. Extra words
// are accepted only in some forms: "P.P. iva esclusa" is a price heading, while "Prezzo al
// pubblico" and "Codice articolo" are no heading at all.
TEST(TabellaCodicePdf, ParoleDiIntestazione) {
    const std::vector<std::pair<QString, std::optional<C>>> casi = {
        {" codice ", C::Codice},
        {"Formato", C::Formato},
        {"M.O.", C::OrdineMinimo},
        {"M.0.", C::OrdineMinimo},
        {"MO", C::OrdineMinimo},
        {"M.O", C::OrdineMinimo},
        {"P.P. iva esclusa", C::Prezzo},
        {"Prezzo Listino", C::Prezzo},
        {"PREZZI", C::Prezzo},
        {"Barcode", C::Barcode},
        {"EAN", C::Barcode},
        {"Note", C::Note},
        {"Codice articolo", std::nullopt},
        {"Prezzo al pubblico", std::nullopt},
        {"EAN13", std::nullopt}};
    for (const auto& [testo, attesa] : casi)
        EXPECT_EQ(colonna_tabella_codice_pdf(testo), attesa) << testo.toStdString();
}

TEST(TabellaCodicePdf, IntestazioneCompleta) {
    const auto linea = [](const QString& t, double y) {
        RigaTestoPDF r;
        r.t = t;
        r.y = y;
        return r;
    };
    // Code and price alone are not a header; a format or a barcode heading completes it.
    EXPECT_FALSE(intestazione_tabella_codice_pdf({linea("CODICE", 10), linea("P.P.", 10)}));
    // A barcode heading does not make up for a missing price: code and price are both required.
    EXPECT_FALSE(intestazione_tabella_codice_pdf({linea("CODICE", 10), linea("BARCODE", 10)}));
    // Four lines of three kinds give three entries, as the second CODICE, at 300, takes the place
    // of the one at 10.
    const auto h = intestazione_tabella_codice_pdf(
        {linea("CODICE", 10), linea("P.P.", 10), linea("FORMATO", 10), linea("CODICE", 300)});
    ASSERT_TRUE(h);
    EXPECT_EQ(h->size(), 3u);
    EXPECT_EQ(h->at(C::Codice).y, 300) << "the last line of a kind counts";
    EXPECT_TRUE(intestazione_tabella_codice_pdf(
        {linea("CODICE", 10), linea("PREZZO", 10), linea("EAN", 10)}));
}

// Only the first page draws a header, so the rows of the second can be read only with the columns
// kept from it.
TEST(TabellaCodicePdf, LeggeOgniPaginaConLeColonneDellaPrima) {
    const QString ean1 = con_cifra_controllo("800123456789");
    const QString ean2 = con_cifra_controllo("800987654321");
    QString sbagliato = ean2;
    // Raises the last of the 13 digits by one, with 9 going round to 0, so the text still looks
    // like a barcode and fails on its check digit alone.
    sbagliato[12] = QChar(u'0' + (sbagliato[12].digitValue() + 1) % 10);

    PdfDiProva pdf;
    PaginaDiProva& p1 = pdf.pagina();
    testo_in_alto(p1, 40, 30, QStringLiteral("Listino 2025"));
    intestazione(p1, 60, true, QStringLiteral("M.0."));
    // A section title stands at 5, left of the code column at 40, and becomes the brand of the
    // rows after it.
    testo_in_alto(p1, 5, 90, QStringLiteral("Viso"));
    riga_tabella_codice_pdf(
        p1, 100,
        {"AB1234", {"Crema viso", "idratante", "alla rosa"}, "12,50", ean1, {"50", "tubo"}});
    riga_tabella_codice_pdf(p1, 140, {"AB1235", {"Tonico"}, "1250", sbagliato});
    // The blank before the comma is dropped, giving 2.64. The "12,5" of the next row, with a
    // single decimal, is not taken as a price and sends that row to the discards.
    riga_tabella_codice_pdf(p1, 180, {"AB1236", {"Latte detergente"}, "2 ,64"});
    riga_tabella_codice_pdf(p1, 220, {"AB1237", {"Siero"}, "12,5"});
    PaginaDiProva& p2 = pdf.pagina();
    testo_in_alto(p2, 5, 50, QStringLiteral("Corpo"));
    riga_tabella_codice_pdf(p2, 60, {"CD9000", {"Olio corpo"}, "9,90", ean2, {"100 ml"}});
    riga_tabella_codice_pdf(p2, 100, {"CD9001", {}, "5,00"});

    const auto [prodotti, scarti] = leggi_tabella_codice_pdf(pdf);
    ASSERT_EQ(prodotti.size(), 4u);
    // The description is the name's lines joined by blanks, followed by the format: "Crema viso
    // idratante alla rosa" and then "50 tubo".
    EXPECT_EQ(descrizioni(prodotti),
              (QStringList{"Crema viso idratante alla rosa 50 tubo", "Tonico", "Latte detergente",
                           "Olio corpo 100 ml"}));

    const ProdottoPDF& crema = prodotti[0];
    EXPECT_EQ(crema.prezzo, 12.5);
    EXPECT_EQ(crema.barcode, ean1);
    EXPECT_EQ(crema.codforn, "AB1234");
    EXPECT_EQ(crema.marchio, "Viso");
    EXPECT_EQ(crema.formato, "50 tubo");
    EXPECT_EQ(crema.pagina, 1);
    EXPECT_EQ(crema.sicurezza, "alta");
    // The position is optional, so it is asserted before the lines below dereference it. It is
    // that of the code cell, drawn at 40 and 100.
    ASSERT_TRUE(crema.x && crema.y && crema.size && crema.pw);
    EXPECT_NEAR(*crema.x, 40, 0.01);
    EXPECT_NEAR(*crema.y, 100, 0.01);
    EXPECT_EQ(*crema.size, 9);
    EXPECT_EQ(*crema.pw, 595);

    EXPECT_EQ(prodotti[1].prezzo, 12.5) << "a cell of digits only is read as cents";
    EXPECT_EQ(prodotti[1].barcode, "") << "a barcode with a wrong check digit is not read";
    EXPECT_EQ(prodotti[2].prezzo, 2.64);
    EXPECT_EQ(prodotti[3].marchio, "Corpo");
    EXPECT_EQ(prodotti[3].barcode, ean2);
    EXPECT_EQ(prodotti[3].pagina, 2);

    // The text of a discard is the code, a blank and the name, so a row without a name keeps the
    // blank at its end.
    EXPECT_EQ(scarti, (std::vector<CoppiaTesti>{
                          {"AB1237 Siero", "riga della tabella senza nome o senza prezzo"},
                          {"CD9001 ", "riga della tabella senza nome o senza prezzo"}}));
}

TEST(TabellaCodicePdf, SenzaIntestazioneNienteProdottiNeScarti) {
    // CODICE and P.P. without FORMATO or BARCODE.
    PdfDiProva senza;
    PaginaDiProva& q = senza.pagina();
    testo_in_alto(q, 40, 60, QStringLiteral("CODICE"));
    testo_in_alto(q, 400, 60, QStringLiteral("P.P."));
    riga_tabella_codice_pdf(q, 100, {"AB1234", {"Crema"}, "12,50"});
    // This row has no name and would be a discard under a full header, like CD9001 in the test
    // above. Here it must leave no trace, because without a header the rows are not judged at all.
    riga_tabella_codice_pdf(q, 140, {"AB1235", {}, "12,50"});
    const auto [prodotti, scarti] = leggi_tabella_codice_pdf(senza);
    EXPECT_TRUE(prodotti.empty());
    EXPECT_TRUE(scarti.empty());
}

// A title counts only when it is close above the code. "Solari" is 5 points above its row and
// "Bimbi" 30, and both are taken; "Doposole" is 50 above, so the brand of page 1 goes on into page
// 2.
TEST(TabellaCodicePdf, SezioneTroppoAltaNonCambia) {
    PdfDiProva pdf;
    PaginaDiProva& p1 = pdf.pagina();
    intestazione(p1, 60);
    testo_in_alto(p1, 5, 95, QStringLiteral("Solari"));
    riga_tabella_codice_pdf(p1, 100, {"AB1234", {"Spray"}, "9,90"});
    PaginaDiProva& p2 = pdf.pagina();
    testo_in_alto(p2, 5, 50, QStringLiteral("Doposole"));
    riga_tabella_codice_pdf(p2, 100, {"AB1235", {"Latte"}, "8,90"});
    testo_in_alto(p2, 5, 110, QStringLiteral("Bimbi"));
    riga_tabella_codice_pdf(p2, 140, {"AB1236", {"Crema"}, "7,90"});

    const auto [prodotti, scarti] = leggi_tabella_codice_pdf(pdf);
    ASSERT_EQ(prodotti.size(), 3u);
    EXPECT_EQ(prodotti[0].marchio, "Solari");
    EXPECT_EQ(prodotti[1].marchio, "Solari") << "a title 50 points above the code is not taken";
    EXPECT_EQ(prodotti[2].marchio, "Bimbi");
}

// Each row tries one repair. A letter O between digits becomes a zero, but "OO" without a digit
// stays; a format is added unless the name already holds it in either case; a capital after a
// small letter starts a new word.
TEST(TabellaCodicePdf, RiparazioniDelNome) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    intestazione(p, 60);
    riga_tabella_codice_pdf(p, 100, {"AB1234", {"Shampoo 1O0 ml"}, "4,50"});
    riga_tabella_codice_pdf(p, 140, {"AB1235", {"Crema viso", "Idratante"}, "4,50", {}, {"50 ml"}});
    riga_tabella_codice_pdf(p, 180, {"AB1236", {"Balsamo 250 ML"}, "4,50", {}, {"250 ml"}});
    riga_tabella_codice_pdf(p, 220, {"AB1237", {"Lozione OO ml Olio"}, "4,50"});
    riga_tabella_codice_pdf(p, 260, {"AB1238", {"cremaViso"}, "4,50"});

    const auto [prodotti, scarti] = leggi_tabella_codice_pdf(pdf);
    EXPECT_EQ(descrizioni(prodotti),
              (QStringList{"Shampoo 100 ml", "Crema viso Idratante 50 ml", "Balsamo 250 ML",
                           "Lozione OO ml Olio", "crema Viso"}));
}

// Three pages of 18 rows without a price must give all 54 discards, so the list is not cut at some
// maximum. The codes run from AB1000 to AB1217 without repeats, which keeps each row distinct.
TEST(TabellaCodicePdf, ScartiNonLimitati) {
    PdfDiProva pdf;
    for (int pagina = 0; pagina < 3; ++pagina) {
        PaginaDiProva& p = pdf.pagina();
        if (pagina == 0)
            intestazione(p, 40);
        for (int i = 0; i < 18; ++i)
            riga_tabella_codice_pdf(
                p, 80 + 40 * i,
                {QStringLiteral("AB%1").arg(1000 + pagina * 100 + i), {"Crema"}, {}});
    }
    const auto [prodotti, scarti] = leggi_tabella_codice_pdf(pdf);
    EXPECT_TRUE(prodotti.empty());
    EXPECT_EQ(scarti.size(), 54u);
}

} // namespace
