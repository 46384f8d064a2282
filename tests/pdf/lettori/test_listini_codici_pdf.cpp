#include "pdf/lettori/listini_codici_pdf.h"
#include "supporto/descrizioni_prova.h"
#include "supporto/ean_di_prova.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"
#include "supporto/testo_in_alto.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

std::vector<ProdottoPDF> leggi_listino(const PdfDiProva& pdf) {
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    return prodotti_da_listino_codici_pdf(*doc);
}

std::vector<ProdottoPDF> leggi_blocchi(const PdfDiProva& pdf) {
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    return prodotti_da_listino_blocchi_pdf(*doc);
}

ParolaPDF parola_listini_codici_pdf(double x0, double y0, const QString& testo) {
    ParolaPDF p;
    p.x0 = x0;
    p.y0 = y0;
    p.x1 = x0 + 5 * testo.size();
    p.y1 = y0 + 8;
    p.testo = testo;
    return p;
}

RigaTestoPDF span_listini_codici_pdf(double x, double y, const QString& t, double size = 9) {
    RigaTestoPDF s;
    s.x = x;
    s.x2 = x + 5 * t.size();
    s.y = y;
    s.y2 = y + size;
    s.size = size;
    s.t = t;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Shared helpers

TEST(ListiniCodiciPdf, RaggruppaPerAltezza) {
    // Each item is measured against the group's first item, not against its neighbour.
    const std::vector<ParolaPDF> parole = {
        parola_listini_codici_pdf(10, 101.5, "b"), parola_listini_codici_pdf(0, 100, "a"),
        parola_listini_codici_pdf(0, 102.6, "c"), parola_listini_codici_pdf(20, 100, "a2"),
        parola_listini_codici_pdf(0, 104, "d")};
    const auto gruppi = raggruppa_y_pdf(parole, 2.4);
    ASSERT_EQ(gruppi.size(), 2u);
    QStringList primo;
    for (const ParolaPDF& p : gruppi[0])
        primo << p.testo;
    EXPECT_EQ(primo, (QStringList{"a", "a2", "b"})) << "equal tops keep their order";
    EXPECT_EQ(gruppi[1].size(), 2u);

    std::vector<RigaTestoPDF> record = {span_listini_codici_pdf(0, 50, "x"),
                                        span_listini_codici_pdf(0, 10, "y")};
    EXPECT_EQ(raggruppa_y_pdf(record, 1).front().front().t, "y");
    EXPECT_TRUE(raggruppa_y_pdf(std::vector<ParolaPDF>{}, 1).empty());
}

TEST(ListiniCodiciPdf, IntestazioneSopra) {
    const std::vector<ParolaPDF> h = {
        parola_listini_codici_pdf(100, 50, "P.P."), parola_listini_codici_pdf(300, 50, "P.P."),
        parola_listini_codici_pdf(110, 20, "P.P."), parola_listini_codici_pdf(100, 99, "P.P.")};
    auto sopra = header_sopra_pdf(h, 105, 100);
    ASSERT_TRUE(sopra);
    EXPECT_EQ(sopra->x0, 100) << "nearest horizontally, then vertically";
    EXPECT_EQ(sopra->y0, 50) << "a header less than 2 points above does not count";
    EXPECT_EQ(header_sopra_pdf(h, 290, 100)->x0, 300);
    EXPECT_FALSE(header_sopra_pdf(h, 100, 21));
}

TEST(ListiniCodiciPdf, MisureEAliquote) {
    for (const char* s : {"50 ml", "2,5KG", "30 cps.", "1.5 l", "12 pezzi", "100gr"})
        EXPECT_TRUE(RE_MISURA_LISTINO_PDF().match(QString::fromUtf8(s)).hasMatch()) << s;
    for (const char* s : {"ml", "50 ml gel", "x 50 ml", "50 mlx"})
        EXPECT_FALSE(RE_MISURA_LISTINO_PDF().match(QString::fromUtf8(s)).hasMatch()) << s;
    for (const char* s : {"22%", "4 %", "10%"})
        EXPECT_TRUE(RE_IVA_LISTINO_PDF().match(QString::fromUtf8(s)).hasMatch()) << s;
    for (const char* s : {"21%", "22", "122%"})
        EXPECT_FALSE(RE_IVA_LISTINO_PDF().match(QString::fromUtf8(s)).hasMatch()) << s;
}

TEST(ListiniCodiciPdf, NomeDellaRiga) {
    // Code at top 100 in 9-point type; name band 74–292.
    const std::vector<RigaTestoPDF> spans = {
        span_listini_codici_pdf(80, 96, "Crema viso"),
        span_listini_codici_pdf(80, 106, "idratante -"),
        span_listini_codici_pdf(80, 110, "con acido ialuronico", 7),
        span_listini_codici_pdf(80, 100, "Prodotto"),
        span_listini_codici_pdf(200, 100, "50 ml"),
        span_listini_codici_pdf(300, 100, "Fuori banda"),
        span_listini_codici_pdf(80, 70, "Lontana")};
    EXPECT_EQ(nome_listino_codici_pdf(spans, 100, 74, 292, 9),
              (std::pair<QString, QString>{"Crema viso idratante 50 ml", "50 ml"}));

    // A measure already in the name is not added again.
    const std::vector<RigaTestoPDF> con_misura = {span_listini_codici_pdf(80, 100, "Tonico 200 ML"),
                                                  span_listini_codici_pdf(200, 100, "200 ml")};
    EXPECT_EQ(nome_listino_codici_pdf(con_misura, 100, 74, 292, 9).first, "Tonico 200 ML");

    // Without name spans the measure is the name.
    const std::vector<RigaTestoPDF> solo_misura = {span_listini_codici_pdf(80, 100, "50 ml"),
                                                   span_listini_codici_pdf(80, 115, "75 ml")};
    EXPECT_EQ(nome_listino_codici_pdf(solo_misura, 100, 74, 292, 9),
              (std::pair<QString, QString>{"50 ml", "50 ml"}));
    EXPECT_EQ(nome_listino_codici_pdf({span_listini_codici_pdf(80, 111, "75 ml")}, 100, 74, 292, 9),
              (std::pair<QString, QString>{"75 ml", ""}));
    EXPECT_EQ(nome_listino_codici_pdf({}, 100, 74, 292, 9), (std::pair<QString, QString>{}));
}

// ---------------------------------------------------------------------------------------------
// Column list

// Header at top 60: Cod. 30, Prodotto 80, Imballo 300, P.P. 380, IVA 420, EAN 470. Pieces of one
// height are written from right to left, so each is a line of its own.
void intestazione_listino(PaginaDiProva& p, bool con_ean = true, bool con_pp = true) {
    if (con_ean)
        testo_in_alto(p, 470, 60, QStringLiteral("EAN"));
    testo_in_alto(p, 420, 60, QStringLiteral("IVA"));
    if (con_pp)
        testo_in_alto(p, 380, 60, QStringLiteral("P.P."));
    testo_in_alto(p, 300, 60, QStringLiteral("Imballo"));
    testo_in_alto(p, 80, 60, QStringLiteral("Prodotto"));
    testo_in_alto(p, 30, 60, QStringLiteral("Cod."));
}

struct RigaListino {
    QString codice;
    QString nome; // at the code's top unless told
    QString prezzo;
    QString ean = {}; // printed as 1, 6 and 6 digits from x_ean
    QString iva = {};
    double alto_nome = 0;   // offset from the code's top
    double alto_prezzo = 0; // offset from the code's top
    double x_ean = 470;
    QString misura = {}; // at x 120, at the code's top
};

void riga_listino(PaginaDiProva& p, double alto, const RigaListino& r) {
    if (!r.ean.isEmpty()) {
        testo_in_alto(p, r.x_ean + 55, alto, r.ean.mid(7));
        testo_in_alto(p, r.x_ean + 10, alto, r.ean.mid(1, 6));
        testo_in_alto(p, r.x_ean, alto, r.ean.left(1));
    }
    if (!r.iva.isEmpty())
        testo_in_alto(p, 420, alto, r.iva);
    if (!r.prezzo.isEmpty())
        testo_in_alto(p, 380, alto + r.alto_prezzo, r.prezzo);
    if (!r.misura.isEmpty())
        testo_in_alto(p, 120, alto, r.misura);
    if (!r.nome.isEmpty())
        testo_in_alto(p, 80, alto + r.alto_nome, r.nome);
    testo_in_alto(p, 30, alto, r.codice);
}

TEST(ListiniCodiciPdf, ListinoACodici) {
    const QString ean1 = con_cifra_controllo("800123456789");
    const QString ean2 = con_cifra_controllo("800555000111");
    const QString disegnato = con_cifra_controllo("800777000222");

    PdfDiProva pdf;
    PaginaDiProva& p1 = pdf.pagina();
    intestazione_listino(p1);
    riga_listino(p1, 100, {"AB123", "Crema viso", "12,50", ean1, "22%"});
    testo_in_alto(p1, 80, 110, QStringLiteral("con acido ialuronico"), 7);
    // The name a little higher than the code, whose line carries only the size.
    riga_listino(p1, 140, {"AB124", "Crema mani", "8,90", ean2, {}, -4, 11, 470, "30 ml"});
    // Only a second size, 20 points under it.
    riga_listino(p1, 160, {"AB125", "50 ml", "9,90"});
    // Its price 12 points under its top: not its own, and no later code takes it.
    riga_listino(p1, 200, {"AB126", "Gel", "4,50", {}, {}, 0, 12});
    // Barcode pieces left of 450 points are not read.
    riga_listino(p1, 240, {"AB127", "Shampoo", "6,00", ean1, {}, 0, 0, 330});
    // A price far from the P.P. column is no price.
    testo_in_alto(p1, 300, 280, QStringLiteral("3,00"));
    riga_listino(p1, 280, {"AB128", "Sapone", {}});
    // Within the last 36 points of the page.
    riga_listino(p1, 810, {"AB129", "Fondo", "1,00"});

    PaginaDiProva& p2 = pdf.pagina();
    intestazione_listino(p2);
    riga_listino(p2, 100, {"AB123", "Crema viso", "12,50", ean1, "22%"});
    riga_listino(p2, 200, {"CD200", "Olio", "15,00"});
    disegna_ean13(p2, 470, 210, disegnato);
    riga_listino(p2, 300, {"CD201", "Burro", "16,00"});

    // "Codice" without an "EAN" header: the page is skipped.
    PaginaDiProva& p3 = pdf.pagina();
    intestazione_listino(p3, false);
    riga_listino(p3, 100, {"EF300", "Balsamo", "5,00"});

    const std::vector<ProdottoPDF> prodotti = leggi_listino(pdf);
    EXPECT_EQ(descrizioni(prodotti), (QStringList{"Crema viso", "Crema mani 30 ml",
                                                  "Crema mani 50 ml", "Shampoo", "Olio", "Burro"}));
    ASSERT_EQ(prodotti.size(), 6u);

    const ProdottoPDF& crema = prodotti[0];
    EXPECT_EQ(crema.prezzo, 12.5);
    EXPECT_EQ(crema.barcode, ean1);
    EXPECT_EQ(crema.codforn, "AB123");
    EXPECT_EQ(crema.iva, "22");
    EXPECT_EQ(crema.marchio, "");
    EXPECT_EQ(crema.pagina, 1);
    EXPECT_EQ(crema.sicurezza, "alta");
    ASSERT_TRUE(crema.x && crema.x2 && crema.y);
    EXPECT_NEAR(*crema.x, 30, 0.01);
    EXPECT_NEAR(*crema.x2, 70, 0.01);
    EXPECT_NEAR(*crema.y, 100, 0.01);

    EXPECT_EQ(prodotti[1].prezzo, 8.9) << "a price 11 points under the code is its own";
    EXPECT_EQ(prodotti[1].formato, "30 ml");
    EXPECT_EQ(prodotti[1].barcode, ean2);
    EXPECT_EQ(prodotti[2].formato, "50 ml");
    EXPECT_EQ(prodotti[2].barcode, "");
    EXPECT_EQ(prodotti[2].sicurezza, "media");
    EXPECT_EQ(prodotti[2].iva, "");
    EXPECT_EQ(prodotti[3].barcode, "");

    EXPECT_EQ(prodotti[4].barcode, disegnato) << "a drawn barcode within 48 points";
    EXPECT_EQ(prodotti[4].sicurezza, "alta");
    EXPECT_EQ(prodotti[4].pagina, 2);
    EXPECT_EQ(prodotti[5].barcode, "") << "the drawn barcode is 90 points away";
}

TEST(ListiniCodiciPdf, RigaSenzaNomeTieneIlSuoPrezzo) {
    const QString ean1 = con_cifra_controllo("800123456789");
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    intestazione_listino(p);
    // The first row has no name: its price stays taken, so the next code, 6 points lower,
    // cannot have it.
    riga_listino(p, 100, {"AB123", {}, "12,50", ean1});
    riga_listino(p, 106, {"AB124", "Crema", {}, {}, {}, 7});
    const std::vector<ProdottoPDF> prodotti = leggi_listino(pdf);
    EXPECT_TRUE(prodotti.empty());
}

TEST(ListiniCodiciPdf, PrezzoSenzaIntestazioneDaDestra) {
    // Without a P.P. header a price counts only from 380 points rightwards.
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    intestazione_listino(p, true, false);
    testo_in_alto(p, 385, 100, QStringLiteral("7,00"));
    riga_listino(p, 100, {"AB123", "Crema", {}});
    testo_in_alto(p, 370, 140, QStringLiteral("*8,00"));
    riga_listino(p, 140, {"AB124", "Gel", {}});
    testo_in_alto(p, 380, 180, QStringLiteral("*9,00"));
    riga_listino(p, 180, {"AB125", "Olio", {}});
    const std::vector<ProdottoPDF> prodotti = leggi_listino(pdf);
    EXPECT_EQ(descrizioni(prodotti), (QStringList{"Crema", "Olio"}));
    ASSERT_EQ(prodotti.size(), 2u);
    EXPECT_EQ(prodotti[1].prezzo, 9.0);
}

// ---------------------------------------------------------------------------------------------
// Block list

TEST(ListiniCodiciPdf, BandeDelleColonne) {
    std::vector<ParolaPDF> ean;
    for (const double x : {40.0, 232.0, 420.0, 45.0, 228.0, 424.0})
        ean.push_back(parola_listini_codici_pdf(x, 100, "8001234567895"));
    const auto bande = bande_colonne_ean_pdf(ean, 595);
    EXPECT_EQ(bande, (std::vector<BandaColonna>{{0, 175}, {175, 367}, {367, 595}}));
    // Width unknown: 600 points for the threshold, the last band 200 points wide.
    const auto senza_larghezza = bande_colonne_ean_pdf(
        {parola_listini_codici_pdf(100, 0, "1"), parola_listini_codici_pdf(180, 0, "1")}, 0);
    EXPECT_EQ(senza_larghezza, (std::vector<BandaColonna>{{45, 125}, {125, 325}}));
}

struct Blocco {
    QString nome;
    QString prezzo; // above the EAN, on the pack line
    QString ean;
    QString codice = {};
    QString quantita = QStringLiteral("50");
    QString unita = QStringLiteral("ml");
    bool prezzo_sotto = false; // the price printed under the EAN instead
};

// A block whose EAN has its left edge at x: the name at `alto`, the pack and the price 12 points
// lower, the EAN line 24 points lower with the PARAF code and the internal code at its right.
void blocco(PaginaDiProva& p, double x, double alto, const Blocco& b) {
    const double s = 8;
    if (b.prezzo_sotto)
        testo_in_alto(p, x + 100, alto + 30, b.prezzo, s);
    if (!b.codice.isEmpty())
        testo_in_alto(p, x + 105, alto + 24, b.codice, s);
    testo_in_alto(p, x + 62, alto + 24, QStringLiteral("012345678"), s);
    testo_in_alto(p, x, alto + 24, b.ean, s);
    if (!b.prezzo_sotto)
        testo_in_alto(p, x + 100, alto + 12, b.prezzo, s);
    testo_in_alto(p, x + 90, alto + 12, QStringLiteral(u"€"), s);
    testo_in_alto(p, x + 72, alto + 12, b.unita, s);
    testo_in_alto(p, x + 60, alto + 12, b.quantita, s);
    testo_in_alto(p, x, alto, b.nome, s);
}

QString ean_n(int n) {
    return con_cifra_controllo(QStringLiteral("8001000%1").arg(n, 5, 10, QLatin1Char('0')));
}

void intestazione_blocchi(PaginaDiProva& p, const QString& paraf = QStringLiteral("PARAF")) {
    for (const double x : {365.0, 175.0, 5.0}) {
        testo_in_alto(p, x + 130, 70, QStringLiteral("CONF."), 8);
        testo_in_alto(p, x + 100, 70, QStringLiteral("EAN"), 8);
        testo_in_alto(p, x + 75, 70, paraf, 8);
        testo_in_alto(p, x + 35, 70, QStringLiteral("PRODOTTO"), 8);
        testo_in_alto(p, x + 10, 70, QStringLiteral("NOME"), 8);
    }
}

TEST(ListiniCodiciPdf, ListinoABlocchi) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    intestazione_blocchi(p);
    int n = 0;
    for (const double x : {420.0, 230.0, 40.0})
        for (const double alto : {100.0, 160.0, 220.0}) {
            Blocco b{QStringLiteral("Crema %1").arg(++n), QStringLiteral("%1,50").arg(n), ean_n(n)};
            if (n == 4)
                b.codice = QStringLiteral("#A123");
            if (n == 5) {
                b.quantita = QStringLiteral("30");
                b.unita = QStringLiteral("cps");
            }
            if (n == 9)
                b.prezzo_sotto = true;
            blocco(p, x, alto, b);
        }
    // An internal code left of the EAN.
    testo_in_alto(p, 195, 184, QStringLiteral("B456"), 8);

    const std::vector<ProdottoPDF> prodotti = leggi_blocchi(pdf);
    // Bands from left to right; in each band by top. Block 9 (left band, lowest) has its only
    // price under its EAN.
    EXPECT_EQ(descrizioni(prodotti), (QStringList{"Crema 7", "Crema 8", "Crema 4", "Crema 5",
                                                  "Crema 6", "Crema 1", "Crema 2", "Crema 3"}));
    ASSERT_EQ(prodotti.size(), 8u);
    const ProdottoPDF& p7 = prodotti[0];
    EXPECT_EQ(p7.prezzo, 7.5);
    EXPECT_EQ(p7.barcode, ean_n(7));
    EXPECT_EQ(p7.formato, "50 ml");
    EXPECT_EQ(p7.codforn, "");
    EXPECT_EQ(p7.marchio, "");
    EXPECT_EQ(p7.iva, "");
    EXPECT_EQ(p7.pagina, 1);
    EXPECT_EQ(p7.sicurezza, "alta");
    EXPECT_FALSE(p7.x);
    EXPECT_EQ(prodotti[2].codforn, "A123");
    EXPECT_EQ(prodotti[3].codforn, "B456");
    EXPECT_EQ(prodotti[3].formato, "30 cps");
}

TEST(ListiniCodiciPdf, PaginaABlocchiSaltata) {
    // Seven valid EANs on a page: skipped.
    PdfDiProva sette;
    PaginaDiProva& p = sette.pagina();
    intestazione_blocchi(p);
    for (int n = 1; n <= 7; ++n)
        blocco(p, n <= 4 ? 40 : 230, 100 + 60 * ((n - 1) % 4), {"Crema", "5,50", ean_n(n)});
    EXPECT_TRUE(leggi_blocchi(sette).empty());

    // Without PARAF anywhere the document is no block list.
    PdfDiProva senza;
    PaginaDiProva& q = senza.pagina();
    intestazione_blocchi(q, QStringLiteral("PARA"));
    for (int n = 1; n <= 9; ++n)
        blocco(q, n <= 5 ? 40 : 230, 100 + 60 * ((n - 1) % 5), {"Crema", "5,50", ean_n(n)});
    EXPECT_TRUE(leggi_blocchi(senza).empty());
    EXPECT_FALSE(
        pagina_listino_blocchi_pdf(DocumentoPDF::da_byte(senza.byte())->pagina(0).parole()));
}

} // namespace
