/*
 * Checks how a product record is built from the positioned cells around a barcode on a PDF page.
 * The early tests cover the single steps: sorting a cell's text into prices, VAT, codes and pack
 * size, finding the header line, and choosing the name by position and type style. The later ones
 * run the whole reading through a small scene that holds cells, style spans and page context.
 * Cells are referred to by their index in one shared vector, so the order in which a test adds
 * them matters. Coordinates grow downwards: a smaller y is higher on the page.
 */
#include "pdf/lettori/record_ancore_pdf.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>
#include <vector>

namespace {

// The word is 8 units tall and centred on y, the same height that the scenes and header pages
// below pass as h.
ParolaPDF parola_record_ancore_pdf(double x0, double x1, double y, const QString& testo) {
    ParolaPDF p;
    p.x0 = x0;
    p.x1 = x1;
    p.y0 = y - 4;
    p.y1 = y + 4;
    p.testo = testo;
    return p;
}

RigaVisivaPDF riga_record_ancore_pdf(double y, std::vector<ParolaPDF> parole) {
    RigaVisivaPDF r;
    r.y = y;
    QStringList testi;
    for (const ParolaPDF& p : parole)
        testi << p.testo;
    // The text is joined before the words are moved into the row, because the loop above still
    // reads them from the parameter.
    r.testo = testi.join(u' ');
    r.parole = std::move(parole);
    return r;
}

// A cell of the given height centred on y.
CellaPaginaPDF cella_record_ancore_pdf(double x0, double x1, double y, const QString& testo,
                                       double alta = 8) {
    CellaPaginaPDF c;
    c.x0 = x0;
    c.x1 = x1;
    c.y0 = y - alta / 2;
    c.y1 = y + alta / 2;
    c.y = y;
    // The line position equals the centre, so cells built with the same y stand on the same line
    // whatever their heights. A 14-unit cell at y 100 spans 93 to 107.
    c.riga_y = y;
    c.testo = testo;
    return c;
}

// A span that gives the cell its type style.
SpanStilePDF stile(const CellaPaginaPDF& c, double size, bool grassetto = false,
                   bool corsivo = false) {
    // The span copies the cell's box exactly, which is what ties the style to that cell. Moving
    // the cell afterwards would leave its span behind.
    return SpanStilePDF{.x0 = c.x0,
                        .y0 = c.y0,
                        .x1 = c.x1,
                        .y1 = c.y1,
                        .size = size,
                        .grassetto = grassetto,
                        .corsivo = corsivo};
}

AncoraPDF ancora_record_ancore_pdf(double x0, double x1, double y, size_t indice) {
    AncoraPDF a;
    a.ean = QStringLiteral("8001234567897");
    a.x0 = x0;
    a.x1 = x1;
    a.y0 = y - 4;
    a.y1 = y + 4;
    a.y = y;
    // The index must be that of the barcode's own cell in the vector given to the reader. The EAN
    // is the same for every anchor, so tests tell anchors apart by position.
    a.celle = {indice};
    return a;
}

// Indices come out in insertion order, with the barcode cell among them.
IndiciCellePDF tutte(const std::vector<CellaPaginaPDF>& celle) {
    IndiciCellePDF indici;
    for (size_t i = 0; i < celle.size(); ++i)
        indici.push_back(i);
    return indici;
}

} // namespace

TEST(TipoCella, LeggeOgniGenereDiCella) {
    struct Caso {
        QString testo;
        TipoCellaPDF atteso;
    };
    // An expected value of {} means that the cell yields nothing, not even free text. Whatever is
    // recognised is taken out of the text: "Crema 22 % bio 4,90" gives price 4.9 and VAT 22, and
    // the words left on either side join up as "Crema bio".
    const std::vector<Caso> casi = {
        {"Prezzo al pubblico € 12,50",
         {.prezzi = {12.5},
          .iva = "",
          .codici = {},
          .formato = "",
          .etichetta = "Prezzo al pubblico",
          .testo = ""}},
        // A price per unit is a pack size, a percentage nothing at all.
        {"2,50 g",
         {.prezzi = {},
          .iva = "",
          .codici = {},
          .formato = "2,50 g",
          .etichetta = "",
          .testo = ""}},
        {"0,50 %", {}},
        {"IVA 22%",
         {.prezzi = {}, .iva = "22", .codici = {}, .formato = "", .etichetta = "", .testo = ""}},
        {"IVA 4,5 %",
         {.prezzi = {}, .iva = "4.5", .codici = {}, .formato = "", .etichetta = "", .testo = ""}},
        {" 10 % ",
         {.prezzi = {}, .iva = "10", .codici = {}, .formato = "", .etichetta = "", .testo = ""}},
        {"X12 100 ml",
         {.prezzi = {},
          .iva = "",
          .codici = {"X12"},
          .formato = "100 ml",
          .etichetta = "",
          .testo = ""}},
        // A bare number is not a code by itself.
        {"12345", {}},
        {"€ 12,50 € 9,90",
         {.prezzi = {12.5, 9.9},
          .iva = "",
          .codici = {},
          .formato = "",
          .etichetta = "",
          .testo = ""}},
        {"Crema viso idratante",
         {.prezzi = {},
          .iva = "",
          .codici = {},
          .formato = "",
          .etichetta = "",
          .testo = "Crema viso idratante"}},
        {"Art. AB-123. Crema mani",
         {.prezzi = {},
          .iva = "",
          .codici = {"AB-123"},
          .formato = "",
          .etichetta = "",
          .testo = "Crema mani"}},
        {"AB1234",
         {.prezzi = {},
          .iva = "",
          .codici = {"AB1234"},
          .formato = "",
          .etichetta = "",
          .testo = ""}},
        {"Crema 22 % bio 4,90",
         {.prezzi = {4.9},
          .iva = "22",
          .codici = {},
          .formato = "",
          .etichetta = "",
          .testo = "Crema bio"}},
        {"— € —", {}},
    };
    // The cell text is printed on failure, since the loop would otherwise not show which case
    // broke.
    for (const Caso& c : casi)
        EXPECT_EQ(tipo_cella(c.testo), c.atteso) << c.testo.toStdString();
}

TEST(RigaTestata, ServonoTreRuoliSenzaPrezzi) {
    // Code, description and price make the three roles a header needs.
    const RigaVisivaPDF testata =
        riga_record_ancore_pdf(50, {parola_record_ancore_pdf(10, 40, 50, "Codice"),
                                    parola_record_ancore_pdf(100, 160, 50, "Descrizione"),
                                    parola_record_ancore_pdf(300, 330, 50, "Prezzo")});
    EXPECT_TRUE(e_riga_testata(testata, 5.5));

    // The same three headings plus an amount: one price on the line is enough to make it a data
    // row.
    const RigaVisivaPDF con_prezzo =
        riga_record_ancore_pdf(50, {parola_record_ancore_pdf(10, 40, 50, "Codice"),
                                    parola_record_ancore_pdf(100, 160, 50, "Descrizione"),
                                    parola_record_ancore_pdf(300, 330, 50, "Prezzo"),
                                    parola_record_ancore_pdf(400, 430, 50, "12,50")});
    EXPECT_FALSE(e_riga_testata(con_prezzo, 5.5));

    const RigaVisivaPDF due_ruoli =
        riga_record_ancore_pdf(50, {parola_record_ancore_pdf(100, 160, 50, "Descrizione"),
                                    parola_record_ancore_pdf(300, 330, 50, "Prezzo")});
    EXPECT_FALSE(e_riga_testata(due_ruoli, 5.5));
}

TEST(TestataPrezziDocumento, SiLeggeUnaVoltaEValeSoloSuPagineLargheUguali) {
    const std::vector<RigaVisivaPDF> prima = {
        riga_record_ancore_pdf(20, {parola_record_ancore_pdf(10, 60, 20, "Listino")}),
        riga_record_ancore_pdf(20, {parola_record_ancore_pdf(10, 60, 30, "Autunno")}),
    };
    // The price heading is split into two words with a gap of 4 units, from 330 to 334, below the
    // page's distance of 5.5. They must merge into one column whose role comes from the second
    // word.
    const std::vector<RigaVisivaPDF> seconda = {
        riga_record_ancore_pdf(40, {parola_record_ancore_pdf(10, 60, 40, "Listino"),
                                    parola_record_ancore_pdf(70, 100, 40, "2025")}),
        riga_record_ancore_pdf(60, {parola_record_ancore_pdf(10, 40, 60, "Codice"),
                                    parola_record_ancore_pdf(100, 160, 60, "Descrizione"),
                                    parola_record_ancore_pdf(300, 330, 60, "Prezzo"),
                                    parola_record_ancore_pdf(334, 370, 60, "pubblico")}),
        riga_record_ancore_pdf(80, {parola_record_ancore_pdf(10, 40, 80, "AB123"),
                                    parola_record_ancore_pdf(100, 160, 80, "Crema"),
                                    parola_record_ancore_pdf(300, 330, 80, "12,50")}),
        riga_record_ancore_pdf(100, {parola_record_ancore_pdf(10, 40, 100, "AB124"),
                                     parola_record_ancore_pdf(100, 160, 100, "Sapone"),
                                     parola_record_ancore_pdf(300, 330, 100, "4,50")}),
    };
    // The widths differ on purpose. The header is found on the second page, so the result must
    // carry 595 and not the 500 of the page before it.
    const std::vector<PaginaTestataPDF> pagine = {
        {.righe = prima, .larghezza = 500, .h = 8, .distanza = 5.5},
        {.righe = seconda, .larghezza = 595, .h = 8, .distanza = 5.5},
    };
    const std::optional<TestataPrezziPDF> testata = testata_prezzi_documento(pagine);
    ASSERT_TRUE(testata);
    EXPECT_EQ(testata->larghezza, 595);
    ASSERT_EQ(testata->colonne.size(), 1u);
    EXPECT_EQ(testata->colonne[0].ruolo, "pubblico");
    EXPECT_LE(testata->colonne[0].x0, 300);
    EXPECT_GE(testata->colonne[0].x1, 330);

    // The cell spans 305 to 335, against a heading that starts at 300. A page 1.9% wider than the
    // header's still counts as the same layout, one 3% wider does not. A zero width, a cell under
    // the description column and a missing header each give no role.
    const CellaPaginaPDF sotto = cella_record_ancore_pdf(305, 335, 200, "9,90");
    EXPECT_TRUE(ruolo_da_testata(testata, 595, sotto));
    EXPECT_TRUE(ruolo_da_testata(testata, 595 * 1.019, sotto));
    EXPECT_FALSE(ruolo_da_testata(testata, 595 * 1.03, sotto));
    EXPECT_FALSE(ruolo_da_testata(testata, 0, sotto));
    EXPECT_FALSE(ruolo_da_testata(testata, 595, cella_record_ancore_pdf(100, 160, 200, "9,90")));
    EXPECT_FALSE(ruolo_da_testata(std::nullopt, 595, sotto));

    // Without a price column among the first pages there is no header.
    EXPECT_FALSE(testata_prezzi_documento(std::span(pagine).first(1)));
}

TEST(TestiDelNome, ElenchiETestatePagina) {
    // The number of commas does not settle it: with two commas, the cream with water and glycerine
    // is an ingredient list, while "Crema, Gel, Spray" and the set are names.
    EXPECT_FALSE(sembra_elenco("Olio di cocco, oliva ed argan"));
    EXPECT_TRUE(sembra_elenco("Acqua, glicerina, olio, profumo"));
    EXPECT_TRUE(sembra_elenco("Crema con acqua, glicerina, olio di mandorla"));
    EXPECT_FALSE(sembra_elenco("Crema, Gel, Spray"));
    EXPECT_FALSE(sembra_elenco("Set viso, corpo, mani"));

    // The bar marks a page heading when it has spaces around it; without them the text is treated
    // as ordinary.
    EXPECT_TRUE(e_testata_pagina("Capelli  |  Shampoo"));
    EXPECT_FALSE(e_testata_pagina("Capelli|Shampoo"));
    EXPECT_FALSE(e_testata_pagina("Shampoo delicato"));
}

TEST(TitoloDelRecord, LaRigaPiuGrandeDellaPilaELaScelta) {
    // A card: a 14-pt name over a 9-pt description, then the code.
    std::vector<CellaPaginaPDF> celle = {
        cella_record_ancore_pdf(10, 120, 100, "Crema Viso", 14),
        cella_record_ancore_pdf(10, 150, 114, "idratante per pelli secche", 9),
        cella_record_ancore_pdf(10, 50, 128, "AB1234"),
    };
    // The type sizes come from the spans, not from the cell heights, so each cell needs its own
    // span here.
    const std::vector<SpanStilePDF> spans = {stile(celle[0], 14), stile(celle[1], 9),
                                             stile(celle[2], 9)};
    IndiciCellePDF usate;
    // The arguments are the candidate texts, then the index of the code cell. The last one is an
    // output that receives the cells that went into the name.
    EXPECT_EQ(titolo_del_record(IndiciCellePDF{0, 1}, 2, celle, spans, {}, usate), "Crema Viso");
    EXPECT_EQ(usate, IndiciCellePDF{0});

    // The stack is listed from the code upwards: the line at y 114 comes before the one at y 100,
    // although the candidates were given in the opposite order.
    EXPECT_EQ(pila_sopra_codice(IndiciCellePDF{0, 1}, 2, celle), (IndiciCellePDF{1, 0}));
    // The same sizes give no stack name: the scoring decides (the first line, higher up).
    const std::vector<SpanStilePDF> pari = {stile(celle[0], 9), stile(celle[1], 9)};
    // Emptied because it still holds cell 0 from the earlier call, which would make the check for
    // an empty list fail.
    usate.clear();
    EXPECT_EQ(nome_della_pila(IndiciCellePDF{1, 0}, celle, pari, usate), "");
    EXPECT_TRUE(usate.empty());
}

TEST(TitoloDelRecord, PunteggioDelleRighe) {
    // The code on the left, a text to its right on the same line wins over one above.
    std::vector<CellaPaginaPDF> celle = {
        cella_record_ancore_pdf(10, 80, 100, "Linea Bio Natura"),
        cella_record_ancore_pdf(10, 50, 130, "AB1234"),
        cella_record_ancore_pdf(60, 160, 130, "Shampoo Ortica"),
    };
    IndiciCellePDF usate;
    // The winner starts at x 60, just past the code's end at 50, and shares its y of 130. No spans
    // are given, so position alone decides against the line at y 100.
    EXPECT_EQ(titolo_del_record(IndiciCellePDF{0, 2}, 1, celle, {}, {}, usate), "Shampoo Ortica");

    // A text that starts in lower case loses to one that does not.
    celle = {cella_record_ancore_pdf(10, 80, 100, "confezione regalo"),
             cella_record_ancore_pdf(10, 80, 140, "Sapone Lavanda")};
    usate.clear();
    // With no code cell there is no stack or same-line text to look for, and the two lines are
    // compared on their own merits.
    EXPECT_EQ(titolo_del_record(IndiciCellePDF{0, 1}, std::nullopt, celle, {}, {}, usate),
              "Sapone Lavanda");

    // A page heading is never the name while another text exists, even in bold.
    celle = {cella_record_ancore_pdf(10, 200, 100, "Capelli | Shampoo"),
             cella_record_ancore_pdf(10, 80, 140, "ortica e salvia")};
    // The heading is given the larger and bold style, so that style alone would favour it over the
    // 9-point text.
    const std::vector<SpanStilePDF> spans = {stile(celle[0], 12, true), stile(celle[1], 9)};
    usate.clear();
    EXPECT_EQ(titolo_del_record(IndiciCellePDF{0, 1}, std::nullopt, celle, spans, {}, usate),
              "ortica e salvia");
    usate.clear();
    // With no candidates the name is empty, even though cells and spans exist.
    EXPECT_EQ(titolo_del_record({}, std::nullopt, celle, spans, {}, usate), "");
}

TEST(TitoloDelRecord, IlNomeSuDueRigheEIlFormato) {
    // The best line takes the aligned lines of its style beside it, the pack size among them.
    std::vector<CellaPaginaPDF> celle = {
        cella_record_ancore_pdf(10, 120, 100, "Shampoo Delicato", 10),
        cella_record_ancore_pdf(10, 120, 110, "Camomilla", 10),
        cella_record_ancore_pdf(10, 60, 120, "250 ml", 10),
        cella_record_ancore_pdf(10, 200, 160, "acqua, glicerina, camomilla, profumo", 10),
    };
    // The three lines of the name share size 12 bold and lie 10 units apart. The ingredients are
    // set at size 8 and begin 40 units below the last of them, so they stay out.
    const std::vector<SpanStilePDF> spans = {stile(celle[0], 12, true), stile(celle[1], 12, true),
                                             stile(celle[2], 12, true), stile(celle[3], 8)};
    IndiciCellePDF usate;
    // The pack size is passed in its own list instead of among the texts, yet it joins the name
    // and is reported as used like the others.
    EXPECT_EQ(titolo_del_record(IndiciCellePDF{0, 1, 3}, std::nullopt, celle, spans,
                                IndiciCellePDF{2}, usate),
              "Shampoo Delicato Camomilla 250 ml");
    EXPECT_EQ(usate, (IndiciCellePDF{0, 1, 2}));
}

TEST(AccostaTitoloSopra, RiprendeLaRigaGrandeTagliataFuori) {
    std::vector<CellaPaginaPDF> celle = {
        cella_record_ancore_pdf(10, 120, 40, "Prodotto Precedente", 14), // too far up
        cella_record_ancore_pdf(10, 120, 80, "Latte Corpo", 14),         // just above the band
        cella_record_ancore_pdf(10, 120, 96, "Idratante", 9),
        cella_record_ancore_pdf(10, 60, 110, "12,50", 9),
        cella_record_ancore_pdf(10, 120, 66, "Capelli | Corpo", 16), // a page heading
    };
    const std::vector<SpanStilePDF> spans = {stile(celle[0], 14), stile(celle[1], 14),
                                             stile(celle[2], 9), stile(celle[3], 9),
                                             stile(celle[4], 16)};
    // The record starts with the description and the price, whose top edge is at 91.5. The line at
    // y 80 ends at 87, a gap of 4.5, while the one at y 40 ends at 47 and is left out despite its
    // equal size. The page heading is larger than both and still refused.
    IndiciCellePDF record{2, 3};
    accosta_titolo_sopra(record, tutte(celle), {}, celle, spans, 8);
    // The recovered cell is appended at the end, so the record's indices are not in page order
    // afterwards.
    EXPECT_EQ(record, (IndiciCellePDF{2, 3, 1}));

    // A large title of the page is never taken.
    record = {2, 3};
    // The third argument lists the page's large titles. With cell 1 named there, the line accepted
    // above is now refused.
    accosta_titolo_sopra(record, tutte(celle), IndiciCellePDF{1}, celle, spans, 8);
    EXPECT_EQ(record, (IndiciCellePDF{2, 3}));

    // A record whose description is long enough already keeps its cells.
    celle[2].testo = "Latte idratante per il corpo";
    record = {2, 3};
    accosta_titolo_sopra(record, tutte(celle), {}, celle, spans, 8);
    EXPECT_EQ(record, (IndiciCellePDF{2, 3}));
}

namespace {

// A page in miniature for the full reading: tests add cells, set context fields if needed, then
// read one anchor. It can be read several times, with changes to cells or context in between.
struct Scena {
    std::vector<CellaPaginaPDF> celle;
    std::vector<SpanStilePDF> spans;
    std::optional<TestataPrezziPDF> testata;
    ContestoRecordPDF ctx;

    Scena() {
        ctx.pagina = 3;
        ctx.larghezza = 600;
        ctx.h = 8;
        // The context points at this object's own member, so a header assigned later is seen
        // without further wiring. A copied scene would still point at the header of the one it was
        // copied from; the tests build each scene in place.
        ctx.testata = &testata;
    }
    // Returns an index and not a reference, because later additions may reallocate the vector.
    // Indices stay valid since cells are only appended.
    size_t aggiungi(CellaPaginaPDF c) {
        celle.push_back(std::move(c));
        return celle.size() - 1;
    }
    std::optional<RecordProdottoPDF> leggi(const AncoraPDF& a) {
        // Done at each reading so that spans set after construction take effect.
        ctx.spans = spans;
        // The cells are passed as the scene's own vector and the reading may rewrite their text,
        // as the test on glued codes shows. A second reading therefore starts from the changed
        // cells.
        return prodotto_dal_record(tutte(celle), a, celle, ctx);
    }
};

std::vector<double> valori(const ProdottoPDF& p) {
    std::vector<double> v;
    // A product without a price list counts as an empty one. The vector returned by value_or is a
    // temporary that the loop keeps alive until it ends.
    for (const PrezzoPDF& x : p.prezzi.value_or(std::vector<PrezzoPDF>{}))
        v.push_back(x.valore);
    return v;
}

QStringList ruoli(const ProdottoPDF& p) {
    QStringList r;
    // A price whose level is unknown appears here as an empty string, so the list is as long as
    // the one of values.
    for (const PrezzoPDF& x : p.prezzi.value_or(std::vector<PrezzoPDF>{}))
        r << x.ruolo;
    return r;
}

} // namespace

TEST(ProdottoDalRecord, IlPrezzoPiuVicinoAlBarcodeEIlPubblicoCheVinceSempre) {
    Scena s;
    const size_t ean = s.aggiungi(cella_record_ancore_pdf(10, 110, 140, "8001234567897"));
    s.aggiungi(cella_record_ancore_pdf(10, 150, 100, "Crema Viso Idratante"));
    s.aggiungi(cella_record_ancore_pdf(200, 240, 100, "€ 9,90"));
    // This price is 20 units above the barcode and within its width, while 9,90 is 40 units above
    // and off to the right. The nearer one becomes the main price and leads the list.
    s.aggiungi(cella_record_ancore_pdf(10, 50, 120, "€ 12,50"));
    std::optional<RecordProdottoPDF> r = s.leggi(ancora_record_ancore_pdf(10, 110, 140, ean));
    ASSERT_TRUE(r);
    const ProdottoPDF& p = r->prodotto;
    EXPECT_EQ(p.prezzo, 12.5);
    EXPECT_EQ(valori(p), (std::vector<double>{12.5, 9.9}));
    EXPECT_EQ(ruoli(p), (QStringList{"", ""}));
    EXPECT_EQ(p.desc, "Crema Viso Idratante");
    EXPECT_EQ(p.barcode, "8001234567897");
    EXPECT_EQ(p.pagina, 3);
    EXPECT_EQ(p.sicurezza, "media");
    // The name sits at y 100, above the barcode at 140, while the record takes its own y from the
    // barcode.
    EXPECT_TRUE(r->nome_sopra);
    EXPECT_EQ(r->y, 140);

    // A price labelled "pubblico" wins wherever it stands; the others are reseller prices.
    s.celle[2].testo = "Prezzo al pubblico € 9,90";
    // The box is widened along with the longer text. The cell stays as far from the barcode as
    // before, so the label is what moves 9,90 to the front.
    s.celle[2].x1 = 330;
    r = s.leggi(ancora_record_ancore_pdf(10, 110, 140, ean));
    ASSERT_TRUE(r);
    EXPECT_EQ(valori(r->prodotto), (std::vector<double>{9.9, 12.5}));
    EXPECT_EQ(ruoli(r->prodotto), (QStringList{"pubblico", "rivendita"}));
}

TEST(ProdottoDalRecord, EtichettaAccantoOSopraIlPrezzo) {
    Scena s;
    const size_t ean = s.aggiungi(cella_record_ancore_pdf(10, 110, 140, "8001234567897"));
    s.aggiungi(cella_record_ancore_pdf(10, 150, 100, "Sapone Lavanda"));
    // Two label positions are tried: this one ends 10 units to the left of its price on the same
    // line, the public one starts at the same x as its price and sits 12 units above it.
    s.aggiungi(cella_record_ancore_pdf(200, 260, 100, "Prezzo rivendita"));
    s.aggiungi(cella_record_ancore_pdf(270, 300, 100, "4,10"));
    s.aggiungi(cella_record_ancore_pdf(320, 380, 90, "Prezzo al pubblico"));
    s.aggiungi(cella_record_ancore_pdf(320, 350, 102, "8,20"));
    const std::optional<RecordProdottoPDF> r = s.leggi(ancora_record_ancore_pdf(10, 110, 140, ean));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->prodotto.prezzo, 8.2);
    // The public price leads although the reseller price was added first and carries a label too.
    EXPECT_EQ(ruoli(r->prodotto), (QStringList{"pubblico", "rivendita"}));
}

TEST(ProdottoDalRecord, LivelloDallaTestataDelDocumento) {
    Scena s;
    // The column covers 300 to 340 and the price cell 305 to 335. No label stands near the price,
    // so its level and VAT flag can only come from this header.
    s.testata = TestataPrezziPDF{
        .larghezza = 600,
        .colonne = {{.x0 = 300, .x1 = 340, .ruolo = "pubblico", .iva_inclusa = true}}};
    const size_t ean = s.aggiungi(cella_record_ancore_pdf(10, 110, 100, "8001234567897"));
    s.aggiungi(cella_record_ancore_pdf(120, 250, 100, "Balsamo Capelli"));
    s.aggiungi(cella_record_ancore_pdf(305, 335, 100, "7,40"));
    std::optional<RecordProdottoPDF> r = s.leggi(ancora_record_ancore_pdf(10, 110, 100, ean));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->prodotto.prezzi->size(), 1u);
    EXPECT_EQ(r->prodotto.prezzi->front().ruolo, "pubblico");
    EXPECT_EQ(r->prodotto.prezzi->front().iva_inclusa, true);

    // At 618 against 600 the page is 3% wider and the header no longer applies. The price is still
    // read, but with no role and an unset VAT flag instead of false.
    s.ctx.larghezza = 600 * 1.03;
    r = s.leggi(ancora_record_ancore_pdf(10, 110, 100, ean));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->prodotto.prezzi->front().ruolo, "");
    EXPECT_EQ(r->prodotto.prezzi->front().iva_inclusa, std::nullopt);
}

TEST(ProdottoDalRecord, SenzaPrezzoNienteENomeTroppoCortoVuoto) {
    Scena s;
    const size_t ean = s.aggiungi(cella_record_ancore_pdf(10, 110, 100, "8001234567897"));
    s.aggiungi(cella_record_ancore_pdf(120, 250, 100, "Balsamo Capelli"));
    // A barcode and a name without a price give no record at all.
    EXPECT_FALSE(s.leggi(ancora_record_ancore_pdf(10, 110, 100, ean)));

    // A two-letter name is discarded, but the record survives with an empty description because
    // the price is there.
    s.celle[1].testo = "Xy";
    s.aggiungi(cella_record_ancore_pdf(300, 330, 100, "7,40"));
    const std::optional<RecordProdottoPDF> r = s.leggi(ancora_record_ancore_pdf(10, 110, 100, ean));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->prodotto.desc, "");
    EXPECT_EQ(r->prodotto.prezzo, 7.4);
}

TEST(ProdottoDalRecord, LaRigaLargaDaSolaELaSezione) {
    Scena s;
    const size_t ean = s.aggiungi(cella_record_ancore_pdf(10, 110, 140, "8001234567897"));
    // This line takes 310 of the page's 600 units and has nothing beside it, so it becomes the
    // section and not part of the name. The next text is 140 wide and shares its line with the
    // price.
    s.aggiungi(cella_record_ancore_pdf(10, 320, 80, "Linea Capelli Professionale"));
    s.aggiungi(cella_record_ancore_pdf(10, 150, 110, "Maschera Ristrutturante"));
    s.aggiungi(cella_record_ancore_pdf(200, 240, 110, "15,00"));
    s.aggiungi(cella_record_ancore_pdf(10, 60, 125, "IVA 22%"));
    // VAT and pack size have their own cells on one line; each lands in its field and neither
    // leaks into the description.
    s.aggiungi(cella_record_ancore_pdf(70, 120, 125, "200 ml"));
    const std::optional<RecordProdottoPDF> r = s.leggi(ancora_record_ancore_pdf(10, 110, 140, ean));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->prodotto.sezione, "Linea Capelli Professionale");
    EXPECT_EQ(r->prodotto.desc, "Maschera Ristrutturante");
    EXPECT_EQ(r->prodotto.iva, "22");
    EXPECT_EQ(r->prodotto.formato, "200 ml");
}

TEST(ProdottoDalRecord, SezioneSopraLaRigaDiTestata) {
    Scena s;
    // The header line is at y 90. The text at 70 is only 110 units wide, so its place above that
    // line is what makes it the section, and the one at 106 below it is the name.
    s.ctx.y_testate = {90};
    const size_t ean = s.aggiungi(cella_record_ancore_pdf(10, 110, 120, "8001234567897"));
    s.aggiungi(cella_record_ancore_pdf(10, 120, 70, "Detergenti"));
    s.aggiungi(cella_record_ancore_pdf(10, 60, 90, "Codice"));
    s.aggiungi(cella_record_ancore_pdf(10, 150, 106, "Gel Doccia"));
    s.aggiungi(cella_record_ancore_pdf(200, 240, 106, "3,90"));
    const std::optional<RecordProdottoPDF> r = s.leggi(ancora_record_ancore_pdf(10, 110, 120, ean));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->prodotto.sezione, "Detergenti");
    EXPECT_EQ(r->prodotto.desc, "Gel Doccia");
}

TEST(ProdottoDalRecord, CodiciDelRecord) {
    // A code glued to the name is split off, and the cell keeps the bare name for the page.
    Scena s;
    const size_t ean = s.aggiungi(cella_record_ancore_pdf(10, 110, 120, "8001234567897"));
    const size_t nome = s.aggiungi(cella_record_ancore_pdf(10, 150, 100, "AB1234 Crema Mani"));
    s.aggiungi(cella_record_ancore_pdf(200, 240, 100, "5,50"));
    std::optional<RecordProdottoPDF> r = s.leggi(ancora_record_ancore_pdf(10, 110, 120, ean));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->prodotto.codforn, "AB1234");
    EXPECT_EQ(r->prodotto.desc, "Crema Mani");
    // The stored cell has lost its code, so anything that reads the page's cells after this sees
    // the shortened text.
    EXPECT_EQ(s.celle[nome].testo, "Crema Mani");

    // A bare number is a code only under a code heading.
    Scena t;
    const size_t ean2 = t.aggiungi(cella_record_ancore_pdf(10, 110, 120, "8001234567897"));
    t.aggiungi(cella_record_ancore_pdf(10, 150, 100, "Crema Mani"));
    t.aggiungi(cella_record_ancore_pdf(200, 240, 100, "5,50"));
    t.aggiungi(cella_record_ancore_pdf(300, 330, 100, "12345"));
    r = t.leggi(ancora_record_ancore_pdf(10, 110, 120, ean2));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->prodotto.codforn, "");
    // The heading range 295 to 335 contains the number's cell at 300 to 330. Nothing else changes
    // between the two readings, so the heading alone turns 12345 into the code.
    t.ctx.intestazioni_codice = {{295, 335}};
    r = t.leggi(ancora_record_ancore_pdf(10, 110, 120, ean2));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->prodotto.codforn, "12345");

    // A word of capitals that begins like the page's codes, on the price line.
    Scena u;
    // BIOCREMAX has no digit to mark it as a code. Its beginning matches this prefix, and it
    // shares y 100 with the price, while the name stands on its own line at y 80.
    u.ctx.prefissi_codice = {"BIOCR"};
    const size_t ean3 = u.aggiungi(cella_record_ancore_pdf(10, 110, 120, "8001234567897"));
    u.aggiungi(cella_record_ancore_pdf(10, 150, 80, "Crema Mani"));
    u.aggiungi(cella_record_ancore_pdf(10, 90, 100, "BIOCREMAX"));
    u.aggiungi(cella_record_ancore_pdf(200, 240, 100, "5,50"));
    r = u.leggi(ancora_record_ancore_pdf(10, 110, 120, ean3));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->prodotto.codforn, "BIOCREMAX");
    EXPECT_EQ(r->prodotto.desc, "Crema Mani");
}

TEST(ProdottoDalRecord, EtichettaCortaSullaRigaDelPrezzo) {
    Scena s;
    // The entry is in lower case while the cell reads "Novità", so matching the two has to ignore
    // case.
    s.ctx.testi_frequenti = {"novità"};
    const size_t ean = s.aggiungi(cella_record_ancore_pdf(60, 160, 140, "8001234567897"));
    s.aggiungi(cella_record_ancore_pdf(10, 200, 80, "Olio Corpo Mandorla", 12));
    s.aggiungi(cella_record_ancore_pdf(10, 50, 110, "Novità"));
    s.aggiungi(cella_record_ancore_pdf(200, 240, 110, "11,00"));
    // Index 0 is the barcode, so these are the name and the label. The name gets the larger bold
    // style, which suits it better than the small text on the price line.
    s.spans = {stile(s.celle[1], 14, true), stile(s.celle[2], 9)};
    const std::optional<RecordProdottoPDF> r = s.leggi(ancora_record_ancore_pdf(60, 160, 140, ean));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->prodotto.desc, "Olio Corpo Mandorla");
    // The label is kept apart with its original capital and does not end up in the description.
    EXPECT_EQ(r->etichetta, "Novità");
    EXPECT_TRUE(r->nome_sopra);
}

TEST(ProdottoDalRecord, IlNomeLungoSiTagliaA180SenzaSpezzareUnCarattere) {
    Scena s;
    const size_t ean = s.aggiungi(cella_record_ancore_pdf(10, 110, 140, "8001234567897"));
    // 179 units, then a character outside the basic plane (two units) across the cut.
    const QString nome = QString(179, u'a') + QString::fromUtf8("\xF0\x9F\x8C\xBF") + "b";
    // The prefix "Crema " replaces six letters, so the total length and the position of the wide
    // character do not change, while the text reads as a name.
    s.aggiungi(cella_record_ancore_pdf(10, 400, 100, "Crema " + nome.mid(6)));
    s.aggiungi(cella_record_ancore_pdf(420, 460, 100, "5,00"));
    const std::optional<RecordProdottoPDF> r = s.leggi(ancora_record_ancore_pdf(10, 110, 140, ean));
    ASSERT_TRUE(r);
    // The cut steps back to 179 and drops the whole character. The check on the last unit confirms
    // that no lone first half remains.
    EXPECT_EQ(r->prodotto.desc.size(), 179);
    EXPECT_FALSE(r->prodotto.desc.back().isHighSurrogate());
}
