/*
 * Exercises the reading of products from PDF pages where each barcode acts as an anchor for the
 * name, price and other texts around it. The first tests call single steps on hand-built cells,
 * anchors and records: assigning a field to a column, finding titles and column headings,
 * repairing names, filling in rates. Later ones lay out a whole page with PaginaPosata and pass it
 * to prodotti_pagina_ancore, and the last two build a PDF in memory and read it through
 * prodotti_da_ancore_pdf. Several steps rewrite their vector or map in place, so the expectations
 * look at the same objects after the call. The price header reaches the page reader through a
 * callback, which lets a test count how often it is asked for.
 */
#include "pdf/lettori/lettura_ancore_pdf.h"
#include "supporto/descrizioni_prova.h"
#include "supporto/ean_di_prova.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Stands for the open outer edges of the first and last column.
const double INF = std::numeric_limits<double>::infinity();

// A page placed word by word: each text is split into words 5 points a character wide, 3
// points apart, 8 points high around the row's y.
struct PaginaPosata {
    // One entry per distinct y, in order of first use until pagina() sorts them.
    std::vector<RigaVisivaPDF> righe;

    // Adds the words to the row that already has this y, or opens a new one, and returns the page
    // so that calls can be chained. "€ 5,00" at x 50 gives "€" from 50 to 55 and "5,00" from 58 to
    // 78.
    PaginaPosata& testo(double x, double y, const QString& testo) {
        // The comparison is exact, so two texts share a row just when a test gives them the same
        // y. Cards placed side by side at y 100 therefore end up in one row, as on a real page.
        auto riga = std::ranges::find_if(righe, [&](const RigaVisivaPDF& r) { return r.y == y; });
        if (riga == righe.end()) {
            righe.push_back(RigaVisivaPDF{.y = y, .testo = {}, .parole = {}, .ripetuta = false});
            // push_back may reallocate and leave the old iterator dangling, so it is taken again
            // from the vector.
            riga = righe.end() - 1;
        }
        for (const QString& p : testo.split(u' ', Qt::SkipEmptyParts)) {
            ParolaPDF w;
            w.x0 = x;
            w.x1 = x + 5.0 * static_cast<double>(p.size());
            w.y0 = y - 4;
            w.y1 = y + 4;
            w.testo = p;
            riga->parole.push_back(w);
            x = w.x1 + 3;
        }
        return *this;
    }

    // Sorts rows from top to bottom and words from left to right, then builds each row's text, so
    // a test may place its cards in whatever order reads best. The sort works on the helper's own
    // rows and the result receives a copy. No font spans are set; a test that needs titles adds
    // them itself.
    PaginaAncorePDF pagina(double larghezza = 595) {
        std::ranges::sort(righe, {}, &RigaVisivaPDF::y);
        for (RigaVisivaPDF& r : righe) {
            // Must come before the join below, which takes the words in their stored order.
            std::ranges::sort(r.parole, {}, &ParolaPDF::x0);
            QStringList testi;
            for (const ParolaPDF& p : r.parole)
                testi << p.testo;
            r.testo = testi.join(u' ');
        }
        PaginaAncorePDF p;
        p.numero = 1;
        p.larghezza = larghezza;
        // Equals the height testo() gives each word, from y - 4 to y + 4; change the two together.
        p.h = 8;
        p.tolleranza = 2.4;
        p.righe = righe;
        return p;
    }
};

// Lives at namespace level because the header callbacks return a reference to it, which has to
// stay valid after they return.
const std::optional<TestataPrezziPDF> NESSUNA_TESTATA;
// The return type is spelled out on purpose: a deduced one would drop the reference and return a
// copy, leaving the caller with a reference to a temporary.
const TestataDocumentoPDF SENZA_TESTATA = []() -> const std::optional<TestataPrezziPDF>& {
    return NESSUNA_TESTATA;
};

// Expects twelve digits and completes them with the check digit, so the tests need not work it out
// by hand.
QString ean_lettura_ancore_pdf(const char* dodici) {
    return con_cifra_controllo(QString::fromLatin1(dodici));
}

// Builds a cell 8 points high around y, with y and riga_y equal, so it counts as lying on a row of
// its own height.
CellaPaginaPDF cella_lettura_ancore_pdf(double x0, double x1, double y, const QString& testo) {
    CellaPaginaPDF c;
    c.x0 = x0;
    c.x1 = x1;
    c.y0 = y - 4;
    c.y1 = y + 4;
    c.y = y;
    c.riga_y = y;
    c.testo = testo;
    return c;
}

// Uses the same 8 point height as the cells, so an anchor and a cell given the same y line up
// exactly.
AncoraPDF ancora_lettura_ancore_pdf(double x0, double x1, double y, const QString& codice) {
    AncoraPDF a;
    a.ean = codice;
    a.x0 = x0;
    a.x1 = x1;
    a.y0 = y - 4;
    a.y1 = y + 4;
    a.y = y;
    return a;
}

// Sets just the fields the name-repair steps are tested on; the rest keep their defaults,
// including the barcode and the section, which some tests fill in afterwards.
RecordProdottoPDF record(const QString& desc, double y, bool nome_sopra = false,
                         const QString& etichetta = {}, const QString& formato = {}) {
    RecordProdottoPDF r;
    r.prodotto.desc = desc;
    r.prodotto.formato = formato;
    r.nome_sopra = nome_sopra;
    r.etichetta = etichetta;
    r.y = y;
    return r;
}

// Overload for records, whose name sits one level down in prodotto; it lets a test compare all
// names, and their order, in one expectation.
QStringList descrizioni(const std::vector<RecordProdottoPDF>& prodotti) {
    QStringList n;
    for (const RecordProdottoPDF& r : prodotti)
        n << r.prodotto.desc;
    return n;
}

} // namespace

// A price that falls in one column may belong to the barcode of the column at its left. The test
// pins both conditions for the move: the left barcode must be strictly nearer than the price's own
// one, and it must not be too far away.
TEST(LetturaAncore, CampoTornaAlBarcodeASinistraSoloSeQuelloDellaSuaColonnaEPiuLontano) {
    // The cut between the two cards lies at x 160; the price's centre is at 170.
    const std::vector<double> limiti{-INF, 160, INF};
    // Anchor 0 stands in column 0 and anchor 1 in column 1. The price starts right on the cut, so
    // its own column is 1.
    const std::vector<size_t> colonna_ancora{0, 1};
    const CellaPaginaPDF prezzo = cella_lettura_ancore_pdf(160, 180, 200, "12,50");
    struct Caso {
        double centro_sinistro;
        double centro_destro;
        std::optional<size_t> atteso;
    };
    // Distances from the price's centre at 170: with 85 and 285 they are 85 and 115, so it moves
    // to column 0. With 70 and 270 both are 100, and a tie leaves it where it is. With 9 and 370
    // they are 161 and 200: the left one is nearer, yet 161 is already too far.
    for (const Caso& caso : {Caso{85, 285, 0}, Caso{70, 270, std::nullopt},
                             Caso{170 - 161, 170 + 200, std::nullopt}}) {
        const std::vector<AncoraPDF> ancore{
            ancora_lettura_ancore_pdf(caso.centro_sinistro - 35, caso.centro_sinistro + 35, 200,
                                      ean_lettura_ancore_pdf("800000000001")),
            ancora_lettura_ancore_pdf(caso.centro_destro - 35, caso.centro_destro + 35, 200,
                                      ean_lettura_ancore_pdf("800000000002"))};
        EXPECT_EQ(colonna_del_campo(prezzo, tipo_cella(prezzo.testo), false, ancore, colonna_ancora,
                                    limiti, 10),
                  caso.atteso)
            << caso.centro_sinistro;
    }
    // Texts, labels and the cells of a barcode never move.
    const std::vector<AncoraPDF> ancore{
        ancora_lettura_ancore_pdf(50, 120, 200, ean_lettura_ancore_pdf("800000000001")),
        ancora_lettura_ancore_pdf(250, 320, 200, ean_lettura_ancore_pdf("800000000002"))};
    // The anchors are centred at 85 and 285 again, the case in which the price moves. Here the
    // kind of cell makes the difference, and in the next check the flag set to true.
    const CellaPaginaPDF nome = cella_lettura_ancore_pdf(160, 180, 200, "Crema");
    EXPECT_EQ(
        colonna_del_campo(nome, tipo_cella(nome.testo), false, ancore, colonna_ancora, limiti, 10),
        std::nullopt);
    EXPECT_EQ(colonna_del_campo(prezzo, tipo_cella(prezzo.testo), true, ancore, colonna_ancora,
                                limiti, 10),
              std::nullopt);
    // A barcode of its own column far away in y does not count.
    const std::vector<AncoraPDF> lontane{
        ancora_lettura_ancore_pdf(50, 120, 200, ean_lettura_ancore_pdf("800000000001")),
        ancora_lettura_ancore_pdf(250, 320, 300, ean_lettura_ancore_pdf("800000000002"))};
    // The left barcode is still 85 points away on the price's own row. With the other one 100
    // points lower there is nothing in the price's column to compare with, so no move is made.
    EXPECT_EQ(colonna_del_campo(prezzo, tipo_cella(prezzo.testo), false, lontane, colonna_ancora,
                                limiti, 10),
              std::nullopt);
}

// Large type is judged against the page's body size, which is the median of the span sizes. The
// order of the entries matters: the expected cell indices refer to it, and the last ones are body
// lines that can be dropped later.
TEST(LetturaAncore, TitoliGrandiUnisconoLeRigheVicineEIgnoranoPrezzi) {
    struct Posata {
        double x0;
        double y;
        const char* testo;
        double size;
    };
    const std::vector<Posata> posate{
        {50, 50, "Linea", 20},         {55, 66, "Capelli", 20}, // one title on two lines
        {300, 50, "€ 12,50", 20},                               // a price is never a title
        {50, 100, "Shampoo", 10},      {50, 110, "Balsamo", 10}, {50, 120, "Maschera", 10},
        {50, 300, "Corpo e mani", 20}, // far below: a new title
        {400, 300, "Ab", 20},          // too few letters
        {50, 130, "Lozione", 10},      {50, 140, "Tonico", 10},  {50, 150, "Sapone", 10}};
    std::vector<CellaPaginaPDF> celle;
    std::vector<SpanStilePDF> spans;
    for (const Posata& p : posate) {
        CellaPaginaPDF c =
            cella_lettura_ancore_pdf(p.x0, p.x0 + 100, p.y, QString::fromUtf8(p.testo));
        // Makes the boxes 16 points high instead of 8, so the two title lines touch: 42 to 58 and
        // 58 to 74.
        c.y0 = p.y - 8;
        c.y1 = p.y + 8;
        // The span takes over the box of its cell and adds the font size, which the cell itself is
        // not given here.
        spans.push_back(SpanStilePDF{.x0 = c.x0,
                                     .y0 = c.y0,
                                     .x1 = c.x1,
                                     .y1 = c.y1,
                                     .size = p.size,
                                     .grassetto = false,
                                     .corsivo = false});
        celle.push_back(c);
    }
    // Body: the middle of 6 × 10 and 5 × 20 is 10.
    const TitoliGrandiPDF t = titoli_grandi(celle, spans);
    // Cell 2, the price, and cell 7, with two letters, are as large as the titles but stay out.
    // The merged title keeps the y of its first line, 50.
    EXPECT_EQ(t.celle, (std::vector<size_t>{0, 1, 6}));
    EXPECT_EQ(t.sezioni, (std::vector<std::pair<double, QString>>{{50, "Linea Capelli"},
                                                                  {300, "Corpo e mani"}}));
    // Two body lines fewer: the middle of 4 × 10 and 5 × 20 is 20, and nothing stands out.
    spans.pop_back();
    // The entries removed are "Tonico" and "Sapone", both of size 10. Cells and spans are
    // shortened by the same two, so they still describe the same texts.
    spans.pop_back();
    celle.pop_back();
    celle.pop_back();
    EXPECT_TRUE(titoli_grandi(celle, spans).sezioni.empty());
    EXPECT_TRUE(titoli_grandi(celle, {}).celle.empty());
}

// The whole text has to be a heading, apart from case, outer spaces, asterisks and a final dot.
// Hence "Prezzo." passes and "Prezzo al pubblico" does not, while "unita" and "qta" pass without
// their accents. An empty text is no heading.
TEST(LetturaAncore, IntestazioniDiColonna) {
    for (const char* si : {"Codice", " *EAN* ", "€", "P.P.", "Prezzo.", "Unità imb.", "unita",
                           "Min. ordine", "F.to", "Q.tà", "qta", "DESCRIZIONE", "Formato."})
        EXPECT_TRUE(e_intestazione_colonna(QString::fromUtf8(si))) << si;
    for (const char* no : {"Codice articolo", "Prezzo al pubblico", "Crema", "", "Unità di misura"})
        EXPECT_FALSE(e_intestazione_colonna(QString::fromUtf8(no))) << no;
}

// A table title is the text that shares its row with column headings. Rows below it that carry a
// mere colour or a note instead of a name take the title as the start of their name.
TEST(LetturaAncore, RigheDiTabellaPrendonoTitoloEColore) {
    const std::vector<CellaPaginaPDF> celle{cella_lettura_ancore_pdf(50, 150, 100, "Buste Kraft *"),
                                            cella_lettura_ancore_pdf(200, 240, 100, "CODICE"),
                                            cella_lettura_ancore_pdf(300, 310, 100, "€"),
                                            cella_lettura_ancore_pdf(400, 450, 100, "BARCODE"),
                                            cella_lettura_ancore_pdf(50, 150, 300, "Buste Bianche"),
                                            cella_lettura_ancore_pdf(200, 240, 300, "Codice"),
                                            cella_lettura_ancore_pdf(300, 330, 300, "Prezzo")};
    // The asterisk after "Buste Kraft" is stripped. This is an ASSERT because the names expected
    // further down are built from these titles.
    ASSERT_EQ(titoli_di_tabella(celle), (std::vector<std::pair<double, QString>>{
                                            {100, "Buste Kraft"}, {300, "Buste Bianche"}}));

    // All rows but the last lie between the titles at 100 and 300, so "Buste Kraft" applies to
    // them. The two AVANA rows can be told apart by their pack size, which ends up in the name.
    // The price note gives way to its label, "Nero", and "Con chiusura adesiva", which has no
    // label, leaves the bare title.
    std::vector<RecordProdottoPDF> righe{
        record("AVANA", 120, false, {}, "100 pz"),
        record("AVANA", 140, false, {}, "200 pz"),
        record("Verde", 160),
        record("* prezzo per confezione", 180, false, "NERO"),
        record("Con chiusura adesiva", 200),
        record("Buste Bianche", 220, false, "Rosa"), // the next table's title read as a name
        record("Sacchetto carta", 240),              // a real name stays
        record("Avana", 99)};                        // above every title: left alone
    sistema_righe_tabella(righe, celle);
    EXPECT_EQ(descrizioni(righe),
              (QStringList{"Buste Kraft Avana 100 pz", "Buste Kraft Avana 200 pz",
                           "Buste Kraft Verde", "Buste Kraft Nero", "Buste Kraft",
                           "Buste Kraft Rosa", "Sacchetto carta", "Avana"}));

    // Without a table title nothing changes.
    std::vector<RecordProdottoPDF> sole{record("AVANA", 120)};
    // "Buste" has no column heading beside it, so it does not count as a table title.
    sistema_righe_tabella(
        sole, std::vector<CellaPaginaPDF>{cella_lettura_ancore_pdf(50, 150, 100, "Buste")});
    EXPECT_EQ(descrizioni(sole), QStringList{"AVANA"});
}

// The records are rewritten in place and are given from top to bottom. In the first two groups the
// base has its name above the price line, marked by the true flag, and the rows under it borrow
// that name.
TEST(LetturaAncore, VariantiSottoUnaBase) {
    // A base with a label on its price line and two short rows under it: a group.
    std::vector<RecordProdottoPDF> henne{record("Hennè", 100, true, "Nero"), record("Rosso", 110),
                                         record("Castano", 120)};
    collega_varianti(henne, 10);
    EXPECT_EQ(descrizioni(henne), (QStringList{"Hennè Nero", "Hennè Rosso", "Hennè Castano"}));

    // A second pack size without a name of its own takes the base's name; both show their size.
    std::vector<RecordProdottoPDF> formati{
        record("Crema mani", 100, true, {}, "50 ml"), record("", 130, false, {}, "100 ml"),
        record("Olio di mandorle dolci", 140), // a name of its own
        record("Ml", 190)};                    // too far below: not in the run
    collega_varianti(formati, 10);
    EXPECT_EQ(descrizioni(formati), (QStringList{"Crema mani 50 ml", "Crema mani 100 ml",
                                                 "Olio di mandorle dolci", "Ml"}));

    // Repeated names make no group: each short row takes the base's name.
    std::vector<RecordProdottoPDF> ripetuti{record("Tinta", 100, true, "Nero"), record("nero", 110),
                                            record("Blu", 120)};
    // The base's label "Nero" and the row "nero" are equal apart from case. That one repetition
    // undoes the whole group: the base does not get its label, and even "Blu", which is unique,
    // becomes "Tinta".
    collega_varianti(ripetuti, 10);
    EXPECT_EQ(descrizioni(ripetuti), (QStringList{"Tinta", "Tinta", "Tinta"}));
}

// Products with equal names but different barcodes get their section in front, if that helps to
// tell them apart. Names are compared without regard to case and across pages, so page 1 and page
// 2 are judged together.
TEST(LetturaAncore, NomiUgualiPrendonoLaSezioneSoloDoveServe) {
    auto prodotto = [](const QString& desc, const QString& sezione, const QString& barcode) {
        ProdottoPDF p;
        p.desc = desc;
        p.sezione = sezione;
        p.barcode = barcode;
        return p;
    };
    LetturaAncorePDF lettura;
    lettura[1] = {prodotto("Olio secco", "Capelli", ean_lettura_ancore_pdf("800000000001")),
                  prodotto("Olio secco", "Viso", ean_lettura_ancore_pdf("800000000003")),
                  prodotto("Crema", "Mani", ean_lettura_ancore_pdf("800000000004")),
                  prodotto("Crema", "Mani", ean_lettura_ancore_pdf("800000000005"))};
    lettura[2] = {
        prodotto("olio secco", "Corpo e bagno", ean_lettura_ancore_pdf("800000000002")),
        prodotto("Balsamo", "Capelli", ean_lettura_ancore_pdf("800000000006")),
        prodotto("Balsamo", "Corpo e bagno", ean_lettura_ancore_pdf("800000000006")),
        prodotto("Shampoo capelli", "Capelli", ean_lettura_ancore_pdf("800000000007")),
        prodotto("Shampoo capelli", "Corpo e bagno", ean_lettura_ancore_pdf("800000000008"))};
    // The two "Crema" share a section, so adding it would separate nothing. The two "Balsamo" have
    // the same barcode and are thus one product listed twice. "Shampoo capelli" already contains
    // the word of its section "Capelli", so just its twin from "Corpo e bagno" is extended.
    disambigua_nomi(lettura);
    EXPECT_EQ(descrizioni(lettura[1]),
              (QStringList{"Capelli Olio secco", "Olio secco", "Crema", "Crema"}));
    EXPECT_EQ(descrizioni(lettura[2]),
              (QStringList{"Corpo e bagno olio secco", "Balsamo", "Balsamo", "Shampoo capelli",
                           "Corpo e bagno Shampoo capelli"}));
    // Words are lowercased and cut at spaces, hyphens and commas, with accents kept. Pieces of one
    // character are dropped, here "2", "à" and "x".
    EXPECT_EQ(parole_nome("Crème-brûlée 2 ml, À LA CARTE x"),
              (QSet<QString>{"crème", "brûlée", "ml", "la", "carte"}));
}

// The first part gives a VAT rate printed on a barcode's row to the product with that barcode; the
// second puts a short section in front of a name that is just a colour.
TEST(LetturaAncore, IvaEColoriSullaRiga) {
    const QString a = ean_lettura_ancore_pdf("800000000001");
    const QString b = ean_lettura_ancore_pdf("800000000002");
    const std::vector<AncoraPDF> ancore{ancora_lettura_ancore_pdf(50, 120, 200, a),
                                        ancora_lettura_ancore_pdf(300, 370, 200, b)};
    // The rate stands right of the second card's price: it belongs to the second barcode.
    const std::vector<CellaPaginaPDF> celle{cella_lettura_ancore_pdf(450, 470, 205, "10 %"),
                                            cella_lettura_ancore_pdf(200, 220, 300, "22 %")};
    std::vector<RecordProdottoPDF> prodotti{record("Crema", 200), record("Latte", 200)};
    prodotti[0].prodotto.barcode = a;
    prodotti[1].prodotto.barcode = b;
    // A rate that is present but empty, unlike the missing one checked at the end with
    // has_value().
    prodotti[0].prodotto.iva = QString();
    // The rate at y 205 is 5 points off the row of both barcodes; its centre, 460, is 125 from the
    // second one's and 375 from the first one's. It is stored without the percent sign. The 22 %
    // lies 100 points lower and goes to neither.
    completa_iva_sulla_riga(prodotti, celle, ancore);
    EXPECT_EQ(prodotti[0].prodotto.iva, QString());
    EXPECT_EQ(prodotti[1].prodotto.iva, "10");
    // A rate already read stays; one farther than 200 is not taken.
    prodotti[1].prodotto.iva = QStringLiteral("22");
    completa_iva_sulla_riga(prodotti, celle, ancore);
    EXPECT_EQ(prodotti[1].prodotto.iva, "22");
    std::vector<RecordProdottoPDF> lontano{record("Crema", 200)};
    lontano[0].prodotto.barcode = a;
    // The rate's centre is at 300 and the barcode's at 85, which makes 215. From edge to edge it
    // would be 170, so the measure chosen matters here.
    completa_iva_sulla_riga(
        lontano, std::vector<CellaPaginaPDF>{cella_lettura_ancore_pdf(290, 310, 200, "4 %")},
        ancore);
    EXPECT_FALSE(lontano[0].prodotto.iva.has_value());

    std::vector<RecordProdottoPDF> colori{record("AVANA", 0), record("Nero", 0), record("Rosso", 0),
                                          record("Blu", 0)};
    colori[0].prodotto.sezione = QStringLiteral("Buste regalo");
    colori[1].prodotto.sezione = QStringLiteral("NERO");
    colori[2].prodotto.sezione = QStringLiteral("Una sezione troppo lunga");
    // "AVANA" takes its section and loses the capitals. "Nero" has a section that says the same,
    // the one of "Rosso" has four words and is too long, and "Blu" has none, so these three stay.
    nome_colore_con_sezione(colori);
    EXPECT_EQ(descrizioni(colori), (QStringList{"Buste regalo Avana", "Nero", "Rosso", "Blu"}));
}

// Runs the whole page reader on two columns of two cards under one title. The cards are placed row
// by row, while the products are expected column by column, so the order cannot come from the
// input.
TEST(LetturaAncore, PaginaAGrigliaConSezioniETitoli) {
    const QString e1 = ean_lettura_ancore_pdf("800123400001");
    const QString e2 = ean_lettura_ancore_pdf("800123400002");
    const QString e3 = ean_lettura_ancore_pdf("800123400003");
    const QString e4 = ean_lettura_ancore_pdf("800123400004");
    PaginaPosata p;
    p.testo(50, 40, "Linea Capelli");
    // Cards at the same height share their rows: the first row holds "Shampoo nutriente", which
    // ends at x 133, and "Balsamo ristrutturante", which starts at 320. The reader has to separate
    // them by that space.
    for (const auto& [x, y, nome, prezzo, codice] :
         {std::tuple{50.0, 100.0, "Shampoo nutriente", "12,50", e1},
          std::tuple{320.0, 100.0, "Balsamo ristrutturante", "9,90", e2},
          std::tuple{50.0, 200.0, "Maschera capelli secchi", "15,00", e3},
          std::tuple{320.0, 200.0, "Olio per punte", "7,20", e4}}) {
        p.testo(x, y, QString::fromUtf8(nome));
        p.testo(x, y + 12, QStringLiteral("€ ") + QString::fromUtf8(prezzo));
        p.testo(x, y + 24, codice);
    }
    // The spans below are made from the finished words, so the page must be built first. The
    // title's row can be picked with y == 40 because pagina() leaves each y as it was given.
    PaginaAncorePDF pagina = p.pagina();
    // The title is written at twice the body's size.
    for (const RigaVisivaPDF& r : pagina.righe)
        for (const ParolaPDF& w : r.parole)
            pagina.spans.push_back(SpanStilePDF{.x0 = w.x0,
                                                .y0 = w.y0,
                                                .x1 = w.x1,
                                                .y1 = w.y1,
                                                .size = r.y == 40 ? 20.0 : 10.0,
                                                .grassetto = false,
                                                .corsivo = false});
    // Captured by reference and shared by both pages of this test, so the last check expects the
    // count to have stayed at 1.
    int richieste = 0;
    const TestataDocumentoPDF testata = [&]() -> const std::optional<TestataPrezziPDF>& {
        ++richieste;
        return NESSUNA_TESTATA;
    };
    const std::vector<ProdottoPDF> prodotti = prodotti_pagina_ancore(pagina, testata);
    // An ASSERT, since the checks below index the vector up to 3.
    ASSERT_EQ(prodotti.size(), 4u);
    // Column by column, each top to bottom.
    EXPECT_EQ(descrizioni(prodotti), (QStringList{"Shampoo nutriente", "Maschera capelli secchi",
                                                  "Balsamo ristrutturante", "Olio per punte"}));
    EXPECT_EQ(prodotti[0].barcode, e1);
    EXPECT_EQ(prodotti[0].prezzo, 12.5);
    EXPECT_EQ(prodotti[1].barcode, e3);
    EXPECT_EQ(prodotti[1].prezzo, 15.0);
    EXPECT_EQ(prodotti[2].barcode, e2);
    EXPECT_EQ(prodotti[2].prezzo, 9.9);
    EXPECT_EQ(prodotti[3].barcode, e4);
    for (const ProdottoPDF& q : prodotti) {
        // The title stands over the left column, from x 50 to 113, yet the cards of the right
        // column get it as their section too.
        EXPECT_EQ(q.sezione, "Linea Capelli");
        EXPECT_EQ(q.pagina, 1);
    }
    // Four products on the page, but a single request for the header.
    EXPECT_EQ(richieste, 1);

    // A page without anchors gives nothing and never asks for the header.
    PaginaPosata vuota;
    vuota.testo(50, 100, "Listino prezzi").testo(50, 120, "Crema 12,50").testo(50, 140, "Fine");
    EXPECT_TRUE(prodotti_pagina_ancore(vuota.pagina(), testata).empty());
    EXPECT_EQ(richieste, 1);
}

// Splitting a column at its widest gap is not enough when the price is printed above its barcode:
// such a price has to go to the record of the nearer barcode below it.
TEST(LetturaAncore, RigaDiPrezzoSopraIlBarcodeSuccessivoVaAlSuoRecord) {
    // One column, h = 8. The widest gap of the column lies between the second card's price
    // (y 148) and its barcode (y 164): the price falls in the first card's band, yet it is 2 h
    // above the second barcode and 6 h below the first.
    const QString e1 = ean_lettura_ancore_pdf("800555000001");
    const QString e2 = ean_lettura_ancore_pdf("800555000002");
    PaginaPosata p;
    p.testo(50, 80, "Crema corpo vaniglia").testo(50, 90, "€ 5,00").testo(50, 100, e1);
    // The rows of the column are 10 or 12 points apart, except for the step of 16 from 148 to 164.
    // That makes the gap inside the second card the widest one.
    p.testo(50, 112, "Pelli secche e delicate")
        .testo(50, 124, "Senza parabeni")
        .testo(50, 136, "Per ogni tipo di pelle")
        .testo(50, 148, "€ 7,50")
        .testo(50, 164, e2)
        .testo(50, 176, "Latte detergente viso");
    const std::vector<ProdottoPDF> prodotti = prodotti_pagina_ancore(p.pagina(), SENZA_TESTATA);
    ASSERT_EQ(prodotti.size(), 2u) << descrizioni(prodotti).join(" | ").toStdString();
    EXPECT_EQ(prodotti[0].barcode, e1);
    EXPECT_EQ(prodotti[0].prezzo, 5.0);
    // The list of prices is optional, so its presence is asserted before it is read. A size of 1
    // shows that 7,50 was moved and not also left with the first product.
    ASSERT_TRUE(prodotti[0].prezzi.has_value());
    EXPECT_EQ(prodotti[0].prezzi->size(), 1u);
    EXPECT_EQ(prodotti[1].barcode, e2);
    EXPECT_EQ(prodotti[1].prezzo, 7.5);
}

// Reads a real PDF built in memory. Pages without products have no entry in the result, and a set
// of page numbers restricts the reading to those pages.
TEST(LetturaAncore, DocumentoLeggeSoloLePagineChiesteEConIlTesto) {
    PdfDiProva pdf;
    const QString e1 = ean_lettura_ancore_pdf("800777000001");
    const QString e2 = ean_lettura_ancore_pdf("800777000002");
    // Page 1 has no barcode; pages 2 and 3 one card each.
    pdf.pagina()
        .testo(50, 100, "Listino")
        .testo(50, 120, "Condizioni di vendita")
        .testo(50, 140, "Fine");
    pdf.pagina()
        .testo(50, 100, "Crema viso idratante")
        .testo(50, 115, "12,50 €")
        .testo(50, 130, e1)
        .testo(50, 145, "Note");
    pdf.pagina()
        .testo(50, 100, "Shampoo delicato")
        .testo(50, 115, "8,90 €")
        .testo(50, 130, e2)
        .testo(50, 145, "Note");
    auto documento = DocumentoPDF::da_byte(pdf.byte());
    const LetturaAncorePDF tutte = prodotti_da_ancore_pdf(*documento);
    // Three pages but two entries, as page 1 yields nothing. The keys are page numbers counted
    // from 1.
    ASSERT_EQ(tutte.size(), 2u);
    ASSERT_TRUE(tutte.contains(2));
    ASSERT_EQ(tutte.at(2).size(), 1u);
    EXPECT_EQ(tutte.at(2)[0].desc, "Crema viso idratante");
    EXPECT_EQ(tutte.at(2)[0].prezzo, 12.5);
    EXPECT_EQ(tutte.at(2)[0].barcode, e1);
    EXPECT_EQ(tutte.at(3)[0].barcode, e2);
    // The entry keeps the page's number in the document, 3, and is not renumbered from 1.
    const LetturaAncorePDF terza = prodotti_da_ancore_pdf(*documento, std::set<int>{3});
    ASSERT_EQ(terza.size(), 1u);
    EXPECT_EQ(terza.begin()->first, 3);
}

// Extracting images is work that pays off just where the boundary between two cards is in doubt.
// The test reads both kinds of page and then checks, through the page's own counter, where the
// extraction took place.
TEST(LetturaAncore, FotoLetteSoloDoveUnBucoVaScelto) {
    PdfDiProva pdf;
    // Page 1: a list, one barcode a row: between two anchors a single gap, no choice to make.
    PaginaDiProva& lista = pdf.pagina();
    // The code is eleven digits plus k, so k must stay a single digit to give the twelve that the
    // helper expects.
    for (int k = 0; k < 4; ++k) {
        const double y = 100 + 15 * k;
        lista.testo(50, y, "Crema numero " + QString::number(k + 1))
            .testo(250, y, "12,50")
            .testo(350, y,
                   ean_lettura_ancore_pdf(
                       QByteArray("80088800000" + QByteArray::number(k)).constData()));
    }
    // Without a photo on the list page, a count of 0 for it would prove little.
    lista.immagine(450, 90, 60, 60);
    // Page 2: cards with lines between their barcodes, a photo beside them.
    PaginaDiProva& schede = pdf.pagina();
    for (int k = 0; k < 2; ++k) {
        // The barcodes fall at 160 and 280, with rows at 220, 235, 250 and 265 between them. There
        // are thus several gaps where one card could end and the next begin.
        const double y = 100 + 120 * k;
        schede.testo(50, y, "Shampoo numero " + QString::number(k + 1))
            .testo(50, y + 15, "Per capelli delicati")
            .testo(50, y + 30, "Senza profumo")
            .testo(50, y + 45, "8,90")
            .testo(50, y + 60,
                   ean_lettura_ancore_pdf(
                       QByteArray("80099900000" + QByteArray::number(k)).constData()));
    }
    schede.immagine(300, 100, 80, 80);
    auto documento = DocumentoPDF::da_byte(pdf.byte());
    const LetturaAncorePDF lettura = prodotti_da_ancore_pdf(*documento);
    ASSERT_TRUE(lettura.contains(1));
    EXPECT_EQ(lettura.at(1).size(), 4u);
    ASSERT_TRUE(lettura.contains(2));
    EXPECT_EQ(lettura.at(2).size(), 2u);
    // pagina() counts from 0 while the keys of the result count from 1, so these are the pages
    // checked above as 1 and 2. The counters mean something only after the reading has run.
    EXPECT_EQ(documento->pagina(0).calcoli(EstrazionePDF::Immagini), 0);
    EXPECT_EQ(documento->pagina(1).calcoli(EstrazionePDF::Immagini), 1);
}
