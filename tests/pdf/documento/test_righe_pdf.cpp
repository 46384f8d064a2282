/*
 * Checks how the words of a PDF become visual rows and how rows that come back on several pages
 * get marked as repeated. Some tests build small PDFs in memory, open them from their bytes and
 * let righe_pagine_pdf group, join and mark; others make rows by hand and call
 * segna_righe_ripetute_pdf, which gives exact control of heights and page boxes. Marking has an
 * exact pass, on text and height anywhere on the page, and a fuzzy pass for the top and bottom
 * tenths. The rest covers the two row keys, the price and service-text patterns, and pages with
 * turned text.
 */
#include "pdf/documento/righe_pdf.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <functional>

namespace {

// Rows are formed from vertical centres, so the caller gives the centre and the box is spread
// evenly around it. The width is a fixed 20, whatever the text.
ParolaPDF parola_righe_pdf(double x0, double centro, const QString& testo, double altezza = 8) {
    ParolaPDF p;
    p.x0 = x0;
    p.x1 = x0 + 20;
    p.y0 = centro - altezza / 2;
    p.y1 = centro + altezza / 2;
    p.testo = testo;
    return p;
}

// Keeps the order of the row, so comparing the result also checks the left-to-right sorting.
QStringList testi(const std::vector<ParolaPDF>& riga) {
    QStringList out;
    for (const ParolaPDF& p : riga)
        out << p.testo;
    return out;
}

// Each call parses the bytes anew, so two calls on one PdfDiProva give two separate documents.
std::unique_ptr<DocumentoPDF> apri_righe_pdf(const PdfDiProva& pdf) {
    return DocumentoPDF::da_byte(pdf.byte());
}

// Builds a document of `n` pages; `riempi` writes page i (from 0), under a few product rows
// that differ on every page.
std::unique_ptr<DocumentoPDF> documento(int n,
                                        const std::function<void(PaginaDiProva&, int)>& riempi) {
    // The page letter in the filler rows matters: digits are reduced to "#" in the exact key, so
    // without it these rows would be equal on every page. Their heights, 600 to 680 on a page 842
    // high, also stay clear of the bottom tenth, which starts at about 758.
    PdfDiProva pdf;
    for (int i = 0; i < n; ++i) {
        PaginaDiProva& pagina = pdf.pagina();
        for (int r = 0; r < 5; ++r)
            pagina.testo(50, 600 + 20 * r,
                         QStringLiteral("Prodotto %1 numero %2 lavanda %3,50")
                             .arg(QChar(u'A' + i))
                             .arg(i * 10 + r)
                             .arg(r + 3));
        riempi(pagina, i);
    }
    return apri_righe_pdf(pdf);
}

// The texts of the marked rows of every page, "page:text".
QStringList segnate(const RighePaginePDF& pagine) {
    // Pages are numbered from 1 here, while the vector counts from 0. An empty list means that no
    // row was marked.
    QStringList out;
    for (size_t p = 0; p < pagine.size(); ++p)
        for (const RigaVisivaPDF& r : pagine[p])
            if (r.ripetuta)
                out << QString::number(p + 1) + ":" + r.testo;
    return out;
}

// Leaves the words empty: the marking tests work from height and text alone.
RigaVisivaPDF riga(double y, const QString& testo) {
    RigaVisivaPDF r;
    r.y = y;
    r.testo = testo;
    return r;
}

} // namespace

TEST(RigheDaParole, LaMediaCorrenteDecideLaRiga) {
    // "b" is exactly 3 from "a" and still joins, so the tolerance is inclusive. The mean then
    // moves through 101.5 and 102 to 102.25, which puts "e" at 2.25 and inside, though it is 4.5
    // from the first word.
    const auto una = righe_da_parole_pdf(
        std::vector{parola_righe_pdf(10, 100, "a"), parola_righe_pdf(20, 103, "b"),
                    parola_righe_pdf(30, 103, "c"), parola_righe_pdf(40, 103, "d"),
                    parola_righe_pdf(50, 104.5, "e")},
        3);
    ASSERT_EQ(una.size(), 1u);
    EXPECT_EQ(testi(una[0]), QStringList({"a", "b", "c", "d", "e"}));

    // 102.8 joins 100 (mean 101.4); 105.5 is 4.1 from that mean and opens a new row.
    const auto due = righe_da_parole_pdf(std::vector{parola_righe_pdf(10, 105.5, "z"),
                                                     parola_righe_pdf(10, 100, "x"),
                                                     parola_righe_pdf(20, 102.8, "y")});
    // "z" comes first in the input but last in the result, so words are ordered by height before
    // grouping. It is just 2.7 from "y": measuring from the last word instead of the mean would
    // have joined it.
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(testi(due[0]), QStringList({"x", "y"}));
    EXPECT_EQ(testi(due[1]), QStringList({"z"}));
}

// Blank words are dropped before grouping, otherwise the tab at 200 would form a second row.
// Within the row x decides the order, even though "sinistra" sits one point lower than the others.
TEST(RigheDaParole, ParoleVuoteEscluseEOrdineDaSinistra) {
    const auto righe = righe_da_parole_pdf(
        std::vector{parola_righe_pdf(90, 50, "destra"), parola_righe_pdf(40, 50, "  "),
                    parola_righe_pdf(10, 51, "sinistra"), parola_righe_pdf(50, 50, "centro"),
                    parola_righe_pdf(10, 200, "\t")},
        2);
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_EQ(testi(righe[0]), QStringList({"sinistra", "centro", "destra"}));
    EXPECT_TRUE(righe_da_parole_pdf(std::vector<ParolaPDF>{}).empty());
}

TEST(RighePagine, RigheVisiveConTestoMediaEParole) {
    PdfDiProva pdf;
    pdf.pagina()
        .testo(200, 100, "Crema", 10)
        .testo(50, 100, "Codice", 10)
        .testo(300, 101, "12,50", 10)
        .testo(50, 200, "minuscolo", 2) // mean height below 3.2 points: gone
        .testo(50, 300, "Shampoo", 12);
    auto doc = apri_righe_pdf(pdf);
    const RighePaginePDF& pagine = righe_pagine_pdf(*doc);
    ASSERT_EQ(pagine.size(), 1u);
    ASSERT_EQ(pagine[0].size(), 2u);
    const RigaVisivaPDF& prima = pagine[0][0];
    // Words are drawn out of order and the price one point lower, yet they give one text, joined
    // by single spaces from left to right.
    EXPECT_EQ(prima.testo, "Codice Crema 12,50");
    ASSERT_EQ(prima.parole.size(), 3u);
    EXPECT_LT(prima.parole[0].x0, prima.parole[1].x0);
    double centri = 0;
    for (const ParolaPDF& p : prima.parole)
        centri += (p.y0 + p.y1) / 2;
    // The height of a row is the mean of its words' centres, not its top edge or its baseline.
    EXPECT_DOUBLE_EQ(prima.y, centri / 3);
    EXPECT_FALSE(prima.ripetuta);
    EXPECT_EQ(pagine[0][1].testo, "Shampoo");
}

TEST(RighePagine, CalcolateUnaVoltaPerDocumento) {
    PdfDiProva pdf;
    for (int i = 0; i < 3; ++i)
        pdf.pagina().testo(50, 100, "Riga");
    auto doc = apri_righe_pdf(pdf);
    const RighePaginePDF& prima = righe_pagine_pdf(*doc);
    const RighePaginePDF& seconda = righe_pagine_pdf(*doc);
    // Equal addresses show that the second call returns the stored rows instead of building new
    // ones. The counter below confirms that the words of the page were extracted once for both
    // calls.
    EXPECT_EQ(&prima, &seconda);
    EXPECT_EQ(doc->pagina(0).calcoli(EstrazionePDF::Parole), 1);
    EXPECT_TRUE(prima[0][0].ripetuta);

    // The same file opened again is another document with rows of its own.
    auto riaperto = apri_righe_pdf(pdf);
    const RighePaginePDF& altre = righe_pagine_pdf(*riaperto);
    // The first document is still open here, so its rows cannot have been freed and their address
    // used again: different addresses do mean separate storage.
    EXPECT_NE(&altre, &prima);
    EXPECT_EQ(altre.size(), 3u);
}

TEST(RighePagine, PaginaSenzaParoleNonHaRighe) {
    PdfDiProva pdf;
    pdf.pagina().testo(50, 100, "Uno");
    pdf.pagina().testo(50, 100, "Due");
    auto doc = apri_righe_pdf(pdf);
    // The failure has to be set before the first call to righe_pagine_pdf, since the rows are
    // computed once and then kept.
    doc->pagina(1).simula_guasto(EstrazionePDF::Parole);
    const RighePaginePDF& pagine = righe_pagine_pdf(*doc);
    ASSERT_EQ(pagine.size(), 2u);
    EXPECT_EQ(pagine[0].size(), 1u);
    // A page whose words cannot be read keeps an empty entry, so an index into the result is still
    // the page index.
    EXPECT_TRUE(pagine[1].empty());
}

// Both rows are the same on both pages, one in the top tenth and one in the middle, and still
// neither pass marks them: two pages are too few to tell a running row from chance.
TEST(RigheRipetute, PocheNelleIntestazioniDiDueSolePagine) {
    auto doc = documento(2, [](PaginaDiProva& p, int) {
        p.testo(50, 40, "Listino prezzi Erboristeria Rossi");
        p.testo(50, 420, "Condizioni generali di vendita");
    });
    EXPECT_TRUE(segnate(righe_pagine_pdf(*doc)).isEmpty());
}

TEST(RigheRipetute, SogliaDiPagineDelPassoEsatto) {
    // 3 pages: every page; the middle of the page keeps the fuzzy pass out.
    auto tre = documento(3, [](PaginaDiProva& p, int i) {
        p.testo(50, 420, "Condizioni generali di vendita");
        if (i < 2)
            p.testo(50, 500, "Solo sulle prime due");
    });
    EXPECT_EQ(segnate(righe_pagine_pdf(*tre)),
              QStringList({"1:Condizioni generali di vendita", "2:Condizioni generali di vendita",
                           "3:Condizioni generali di vendita"}));

    // 10 pages: 4 are enough, 3 are not.
    auto dieci = documento(10, [](PaginaDiProva& p, int i) {
        if (i < 4)
            p.testo(50, 420, "Quattro volte");
        if (i >= 7)
            p.testo(50, 500, "Tre volte");
    });
    // The row on four pages meets the share of 0.4 × 10 and the one on three does not, so the four
    // marks all belong to the first.
    const QStringList marcate = segnate(righe_pagine_pdf(*dieci));
    EXPECT_EQ(marcate.size(), 4);
    EXPECT_EQ(marcate.filter("Quattro volte").size(), 4);
}

// The page number changes from page to page, but "Pagina 3 di 12" and "Pagina 5 di 12" share the
// key "pagina # di #" at one height, which is enough for the exact pass.
TEST(RigheRipetute, NumeriDiPaginaEDoppioniSullaStessaPagina) {
    auto doc = documento(3, [](PaginaDiProva& p, int i) {
        p.testo(250, 800, QStringLiteral("Pagina %1 di 12").arg(i + 3));
        p.testo(50, 450, "Offerta del mese");
        if (i == 1)
            p.testo(50, 700, "Offerta del mese"); // another height: another key
    });
    const QStringList marcate = segnate(righe_pagine_pdf(*doc));
    EXPECT_TRUE(marcate.contains("1:Pagina 3 di 12"));
    EXPECT_TRUE(marcate.contains("3:Pagina 5 di 12"));
    EXPECT_EQ(marcate.filter("Offerta del mese").size(), 3);
    EXPECT_EQ(marcate.filter("Prodotto").size(), 0);
    // Page 2 has it also at another height, where no other page has it.
    const auto& seconda = righe_pagine_pdf(*doc)[1];
    ASSERT_EQ(std::count_if(seconda.begin(), seconda.end(),
                            [](const RigaVisivaPDF& r) { return r.testo == "Offerta del mese"; }),
              2);
    // The mark belongs to text and height together, so the copy at 700 stays a normal row while
    // the one at 450 is marked.
    EXPECT_TRUE(std::any_of(seconda.begin(), seconda.end(), [](const RigaVisivaPDF& r) {
        return r.testo == "Offerta del mese" && !r.ripetuta;
    }));
}

// Heights are compared in bands of 5 points: 448, 450 and 452 give 89.6, 90 and 90.4, which all
// round to band 90. Both rows of the first page therefore share the key and both get the mark.
TEST(RigheRipetute, AncheLaSecondaVoltaSullaStessaPagina) {
    RighePaginePDF pagine = {{riga(448, "Offerta del mese"), riga(452, "Offerta del mese")},
                             {riga(450, "Offerta del mese")},
                             {riga(450, "Offerta del mese")}};
    segna_righe_ripetute_pdf(pagine, std::vector<RettangoloPDF>(3));
    EXPECT_EQ(segnate(pagine).size(), 4);
}

TEST(RigheRipetute, GrigliaDiSchedeSoloNelPassoSfumatoAiMargini) {
    const QStringList codici = {"ART-1234 50 ml 12,50", "ART-5678 50 ml 14,90",
                                "ART-9012 50 ml 19,90"};
    // In the middle of the page: same shape, other content, no mark.
    auto centro = documento(3, [&](PaginaDiProva& p, int i) { p.testo(50, 420, codici[i]); });
    // The exact keys are equal here, "art-# # ml #,#" on each page. What keeps the rows unmarked
    // is the rule for rows with a code and a price, which must have the same text everywhere.
    EXPECT_TRUE(segnate(righe_pagine_pdf(*centro)).isEmpty());

    // In the top tenth the fuzzy pass sees one key and marks it.
    auto alto = documento(3, [&](PaginaDiProva& p, int i) { p.testo(50, 40, codici[i]); });
    // Besides "#" the fuzzy key keeps a, r, t and m. These four characters are enough to take
    // part, where the three of the next case are not.
    EXPECT_EQ(segnate(righe_pagine_pdf(*alto)).size(), 3);

    // A code of two letters leaves three characters besides "#": no part in the fuzzy pass.
    auto corto = documento(3, [&](PaginaDiProva& p, int i) {
        p.testo(50, 40, QString(codici[i]).replace("ART", "AB"));
    });
    EXPECT_TRUE(segnate(righe_pagine_pdf(*corto)).isEmpty());
}

// The letter O in "2O24" and the zero in "listin0" make the exact keys differ. In the fuzzy key
// "listino 2024", "listino 2O24" and "listin0 2024" all become "listin#####", and y 820 lies in
// the bottom tenth, where that pass works.
TEST(RigheRipetute, PassoSfumatoPerIntestazioniQuasiUguali) {
    const QStringList piedi = {"Erboristeria Rossi listino 2024 pag1",
                               "Erboristeria Rossi listino 2O24 pag2",
                               "Erboristeria Rossi listin0 2024 pag3"};
    auto doc = documento(3, [&](PaginaDiProva& p, int i) { p.testo(50, 820, piedi[i]); });
    EXPECT_EQ(segnate(righe_pagine_pdf(*doc)).size(), 3);
}

TEST(RigheRipetute, BandeDiAltezzaArrotondateAlPari) {
    // y 12.5 and 7.5 fall in band 2, y 17.5 in band 4. Empty page boxes keep the fuzzy pass out.
    const std::vector<RettangoloPDF> senza_riquadro(3);
    // Divided by 5, the heights give 2.5, 1.5 and 2.5, and halves go to the even number, so all
    // three land in band 2. Rounding halves up would give 3, 2 and 3 and lose the row.
    RighePaginePDF stessa = {
        {riga(12.5, "Intestazione")}, {riga(7.5, "Intestazione")}, {riga(12.5, "Intestazione")}};
    segna_righe_ripetute_pdf(stessa, senza_riquadro);
    EXPECT_EQ(segnate(stessa).size(), 3);

    // Here the third page gives 3.5, which goes to 4. That leaves two pages in band 2, one short
    // of the three needed.
    RighePaginePDF diverse = {
        {riga(12.5, "Intestazione")}, {riga(12.5, "Intestazione")}, {riga(17.5, "Intestazione")}};
    segna_righe_ripetute_pdf(diverse, senza_riquadro);
    EXPECT_TRUE(segnate(diverse).isEmpty());

    // Rows of digits only are never headers.
    RighePaginePDF numeri = {{riga(100, "12 34")}, {riga(100, "56 78")}, {riga(100, "9 0")}};
    // The three rows share the key "# #", but a key without letters says nothing about a heading:
    // columns of numbers would be marked all over.
    segna_righe_ripetute_pdf(numeri, senza_riquadro);
    EXPECT_TRUE(segnate(numeri).isEmpty());
}

TEST(RigheRipetute, SogliaInNumeriInteri) {
    // 15 pages ask for 6 (0.4 × 15), 20 pages for 8.
    for (const auto& [pagine, bastano] : {std::pair{15, 6}, std::pair{20, 8}, std::pair{7, 3}}) {
        // Tries one page too few and then the exact number, so a shift of the threshold by one in
        // either direction fails.
        for (int presenti : {bastano - 1, bastano}) {
            RighePaginePDF righe(static_cast<size_t>(pagine));
            // The remaining pages stay empty but still count in the total from which the threshold
            // is taken.
            for (int i = 0; i < presenti; ++i)
                righe[static_cast<size_t>(i)].push_back(riga(400, "Intestazione"));
            segna_righe_ripetute_pdf(righe, std::vector<RettangoloPDF>(righe.size()));
            EXPECT_EQ(segnate(righe).size(), presenti == bastano ? presenti : 0)
                << pagine << " pagine, " << presenti << " presenti";
        }
    }
}

TEST(RigheRipetute, BandeSfumateSulRiquadroDellaPagina) {
    // The top tenth of a box from 1000 to 1100 runs to 1010: y 1005 takes part, y 1050 (which
    // lies in the bottom tenth of a box from 0 to 100) does not.
    const std::vector<RettangoloPDF> riquadri(3, RettangoloPDF{0, 1000, 50, 1100});
    // Inside this test the list hides the helper function of the same name.
    const QStringList testi = {"intestazione1", "intestazione2", "intestazione3"};
    RighePaginePDF dentro(3);
    RighePaginePDF fuori(3);
    for (int i = 0; i < 3; ++i) {
        // The growing tail of x makes the exact key different on each page, so a mark can come
        // from the fuzzy pass alone.
        dentro[i].push_back(riga(1005, testi[i] + " " + QString(i, u'x')));
        fuori[i].push_back(riga(1050, testi[i] + " " + QString(i, u'x')));
    }
    segna_righe_ripetute_pdf(dentro, riquadri);
    segna_righe_ripetute_pdf(fuori, riquadri);
    EXPECT_EQ(segnate(dentro).size(), 3);
    EXPECT_TRUE(segnate(fuori).isEmpty());
}

TEST(ChiaviRighe, ChiaveEsattaEChiaveSfumata) {
    // A whole run of digits becomes one "#", so page 9 and page 10 would share a key as well.
    EXPECT_EQ(chiave_riga_ripetuta_pdf("Pagina 3 di 12"),
              chiave_riga_ripetuta_pdf("Pagina 4 di 12"));
    EXPECT_EQ(chiave_riga_ripetuta_pdf("  Pagina\t 3  di 12 "), "pagina # di #");
    // Unlike the exact key, this one drops spaces and punctuation and turns each digit into its
    // own "#", so the length of the numbers still counts. The last five stand for the "l" of "ml",
    // read as a digit beside 1250, and those four digits.
    EXPECT_EQ(chiave_sfumata_riga_pdf("ART-1234 50 ml 12,50"), "art######m#####");
    EXPECT_EQ(chiave_sfumata_riga_pdf("ART-5678 50 ml 14,90"), "art######m#####");
    EXPECT_EQ(chiave_sfumata_riga_pdf("AB-1234 50 ml 12,50"), "ab######m#####");
    // A letter read for a digit beside digits is a digit too; elsewhere it stays.
    EXPECT_EQ(chiave_sfumata_riga_pdf("Listino 2O24"), "listin#####");
    EXPECT_EQ(chiave_sfumata_riga_pdf("Olio lilla"), "oliolilla");
}

TEST(ChiaviRighe, ChiaveEsattaFuoriDallAscii) {
    // ASCII capitals are lowered one by one; any other text takes the full Unicode mapping,
    // where one capital may become two characters.
    const struct {
        QString testo;
        QString chiave;
    } casi[] = {
        {"LISTINO Aprile 2024", "listino aprile #"},
        {QStringLiteral("CAFFÈ Ørzo 12"), QStringLiteral("caffè ørzo #")},
        {QStringLiteral("Prezzo 12,50"), "prezzo #,#"},
        {QStringLiteral("İSTANBUL 3"), QStringLiteral("i̇stanbul #")},
    };
    for (const auto& c : casi)
        EXPECT_EQ(chiave_riga_ripetuta_pdf(c.testo), c.chiave) << c.testo.toStdString();
}

TEST(RigheRipetute, RigheDiDatiSegnateSoloSeUgualiSuOgniPagina) {
    // A row of code and price at one height on every page is a running row when its text is
    // the same everywhere (white space aside); when the content changes it is data.
    const struct {
        QStringList testi;
        int segnate;
    } casi[] = {
        {{"ART-1234 12,50", "ART-1234 12,50", "ART-1234 12,50"}, 3},
        {{"ART-1234 12,50", "ART-1234  12,50", "ART-1234 12,50"}, 3},
        {{"ART-1234 12,50", "ART-1235 12,50", "ART-1234 12,50"}, 0},
        {{"Offerta 1", "Offerta 2", "Offerta 3"}, 3},
    };
    // One differing page is enough to leave all three rows unmarked, not just the odd one. The
    // "Offerta" rows have no code and price, so their changing number does not matter.
    for (const auto& c : casi) {
        RighePaginePDF pagine;
        for (const QString& t : c.testi)
            pagine.push_back({riga(450, t)});
        segna_righe_ripetute_pdf(pagine, std::vector<RettangoloPDF>(pagine.size()));
        EXPECT_EQ(segnate(pagine).size(), c.segnate) << c.testi.join(" | ").toStdString();
    }
}

// The search may start anywhere in the text, so the pattern must also refuse pieces of longer
// numbers, such as "234,56" in "1234,56" or "12.05" in a date. Four digits without a thousands dot
// pass with a decimal point but not with a comma, and a dot or comma after the decimals rules the
// match out.
TEST(PrezzoLinea, PrezziNelleRighe) {
    const std::pair<const char*, bool> casi[] = {
        {"1.234,56", true},     {"12,50", true},         {"12.50", true},    {"1234.56", true},
        {"Crema 9,90 €", true}, {"12.345.678,00", true}, {"12,5", false},    {"1/12,50", false},
        {"12,505", false},      {"12.05.2024", false},   {"1234,56", false}, {"123456.78", false},
        {"12.50.", false},      {"3,50,", false},
    };
    for (const auto& [testo, prezzo] : casi)
        EXPECT_EQ(RE_PREZZO_LINEA_PDF().match(QString::fromUtf8(testo)).hasMatch(), prezzo)
            << testo;
}

TEST(PrezzoLinea, DecimaliStaccatiRiuniti) {
    EXPECT_EQ(rendi_prezzi_compatti_pdf(QString::fromUtf8("12 ,50 €")),
              QString::fromUtf8("12,50 €"));
    EXPECT_EQ(rendi_prezzi_compatti_pdf("Crema 3  .90 e 4 ,10"), "Crema 3.90 e 4,10");
    // The gap is closed when exactly two decimals follow. Three digits here, or one in the next
    // case, are no price, and the text stays as it was.
    EXPECT_EQ(rendi_prezzi_compatti_pdf("12 ,505"), "12 ,505");
    EXPECT_EQ(rendi_prezzi_compatti_pdf("Art 12 ,5"), "Art 12 ,5");
    EXPECT_EQ(rendi_prezzi_compatti_pdf(QString()), "");
    // Compacting has to come before the price search: the raw text, checked below, does not match.
    EXPECT_TRUE(RE_PREZZO_LINEA_PDF()
                    .match(rendi_prezzi_compatti_pdf(QString::fromUtf8("12 ,50 €")))
                    .hasMatch());
    EXPECT_FALSE(RE_PREZZO_LINEA_PDF().match(QString::fromUtf8("12 ,50 €")).hasMatch());
}

// Case is ignored, but whole words are needed: "Subtotale" and "Impaginazione" contain a service
// word and still pass as product text. A discount counts with a percentage, so "Sconto merce" is
// not caught.
TEST(TestiNonProdotto, ParoleDiServizio) {
    const std::pair<const char*, bool> casi[] = {
        {"Spese di SPEDIZIONE", true},
        {"Trasporto gratuito", true},
        {"Minimo d'ordine 100 euro", true},
        {"Contributo ambientale", true},
        {"TOTALE", true},
        {"Subtotale", false},
        {"IBAN IT60X0542811101000000123456", true},
        {"Pagina 2", true},
        {"Impaginazione", false},
        {"pag. 4", true},
        {"www.rossi.it", true},
        {"ordini@rossi.it", true},
        {"Tel. 0521 123456", true},
        {"Fax 0521 123457", true},
        {"Fax-simile", true},
        {"Sconto 10%", true},
        {"Sconti fino al 20%", true},
        {"Sconto merce", false},
        {"Crema mani 50 ml", false},
    };
    for (const auto& [testo, servizio] : casi)
        EXPECT_EQ(RE_JUNK_DESC_PDF().match(QString::fromUtf8(testo)).hasMatch(), servizio) << testo;
}

TEST(RighePagine, PaginaGirataLettaNelSensoDelTesto) {
    // Text running upwards: the rows follow the turned words, and the page box is turned with
    // them, so its top and bottom tenths are those of the reading frame.
    PdfDiProva pdf;
    auto& p = pdf.pagina();
    const char* parole[] = {"Codice", "Nome", "Prezzo", "IVA"};
    // Each group of four shares one x and climbs the page, from y 700 to 460. In the reading
    // direction x therefore becomes the height of the row, and the lowest word on the page becomes
    // the leftmost.
    for (int i = 0; i < 8; ++i)
        p.testo_ruotato(i < 4 ? 100 : 130, 700 - (i % 4) * 80, parole[i % 4], 90);
    auto doc = apri_righe_pdf(pdf);
    const RighePaginePDF& pagine = righe_pagine_pdf(*doc);
    ASSERT_EQ(pagine[0].size(), 2u);
    EXPECT_EQ(pagine[0][0].testo, "Codice Nome Prezzo IVA");
    EXPECT_EQ(pagine[0][1].testo, "Codice Nome Prezzo IVA");

    // The page is 595 wide and 842 high, and in the reading frame the two sides change places.
    const RettangoloPDF riquadro = doc->pagina(0).riquadro_orientato();
    EXPECT_NEAR(riquadro.altezza(), 595, 0.01);
    EXPECT_NEAR(riquadro.larghezza(), 842, 0.01);
    // Rows and box must be turned in the same way. If one of them kept the page's own axes, the
    // top and bottom tenths would be measured along the wrong side.
    for (const RigaVisivaPDF& riga : pagine[0]) {
        EXPECT_GT(riga.y, riquadro.y0);
        EXPECT_LT(riga.y, riquadro.y1);
        EXPECT_GT(riga.parole.front().x0, riquadro.x0);
        EXPECT_LT(riga.parole.back().x1, riquadro.x1);
    }

    // An upright page keeps its own box.
    PdfDiProva dritto;
    dritto.pagina().testo(50, 50, "Titolo");
    auto doc_dritto = apri_righe_pdf(dritto);
    EXPECT_EQ(doc_dritto->pagina(0).riquadro_orientato(), (RettangoloPDF{0, 0, 595, 842}));
}
