/*
 * Checks how a second, more careful reading of PDF pages, kept as a map from page number to
 * products, improves a list of products already read. The helpers build products whose barcodes
 * and names follow from a number, so a test decides exactly what two readings share. Most tests
 * hand both readings to migliora_con_ancore, which changes the current list in place and returns
 * the pages it improved; its last argument tells which digit strings are written on a page. Name
 * rules and the merge by barcode are also called directly, and the closing test runs the whole
 * chain on a generated PDF.
 */
#include "pdf/lettura/lettori_pdf.h"
#include "pdf/lettura/miglioramento_pagine_pdf.h"
#include "pdf/lettura/motore_pdf.h"
#include "supporto/descrizioni_prova.h"
#include "supporto/ean_di_prova.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

QString ean(int n) {
    // Twelve digits come before the check digit: 8004 and n padded to eight places, so ean(1) is
    // built on 800400000001. Different numbers give different barcodes.
    return con_cifra_controllo(QStringLiteral("8004%1").arg(n, 8, 10, QLatin1Char('0')));
}

// An empty barcode or a nullopt price is a field the reader did not find. With the defaults a
// product has no codforn and its sicurezza is "media".
ProdottoPDF prodotto_miglioramento_pagine_pdf(const QString& desc, int pagina,
                                              const QString& barcode, std::optional<double> prezzo,
                                              const QString& codforn = {},
                                              const QString& sicurezza = QStringLiteral("media")) {
    ProdottoPDF p;
    p.desc = desc;
    p.pagina = pagina;
    p.barcode = barcode;
    p.prezzo = prezzo;
    p.codforn = codforn;
    p.sicurezza = sicurezza;
    return p;
}

// A word of three letters for a number, so that names differ in their letters (names that
// differ only in digits read as one label printed on many products).
QString sillabe(int n) {
    // Base 26 with the last letter worked out first and the others put before it: 100 gives w,
    // then d, then a, so "adw". From 17576 on the words start again at "aaa".
    QString s;
    for (int i = 0; i < 3; ++i) {
        s.prepend(QChar(u'a' + n % 26));
        n /= 26;
    }
    return s;
}

// n distinct credible products of a page, barcodes from `primo` on.
std::vector<ProdottoPDF> serie(int n, int pagina, int primo, const QString& sicurezza,
                               const QString& nome = QStringLiteral("Crema")) {
    // Name and barcode come from the same number, so two series share no barcode as long as their
    // ranges stay apart. Prices start at 4.50 and grow by one, and codforn stays empty.
    std::vector<ProdottoPDF> v;
    for (int i = 0; i < n; ++i)
        v.push_back(
            prodotto_miglioramento_pagine_pdf(QStringLiteral("%1 %2").arg(nome, sillabe(primo + i)),
                                              pagina, ean(primo + i), 4.5 + i, {}, sicurezza));
    return v;
}

// With this callback no page confirms a barcode, so nothing can be taken over on the strength of
// written digits.
const CifrePaginaPDF NESSUNA_CIFRA = [](int) { return QSet<QString>{}; };

} // namespace

TEST(MiglioramentoPagine, NomiCredibiliEMigliori) {
    struct Caso {
        const char* nuovo;
        const char* vecchio;
        bool migliore;
    };
    // The section is "Capelli" for the whole table. A readable name replaces a code such as
    // AB1234, and the reverse fails. Extending "Crema" to "Crema viso idratante lenitiva" wins,
    // but a single word put in front does not, nor does a list that merely ends with the old name.
    // Two names of equal standing, "Crema viso" and "Crema mani", leave the old one in place.
    for (const Caso& c :
         {Caso{"plus COMPRESSE", "COMPRESSE", false}, Caso{"Crema viso idratante", "AB1234", true},
          Caso{"AB1234", "Crema viso", false},
          Caso{"Capelli", "AB1234", false}, // equals its section
          Caso{"Crema viso idratante lenitiva", "Crema", true},
          Caso{"Crema viso", "Crema mani", false},
          Caso{"Latte, miele, avena, crema corpo", "Crema corpo", false},
          Caso{"Made in Italy", "Crema", false}})
        EXPECT_EQ(nome_migliore(QString::fromUtf8(c.nuovo), QString::fromUtf8(c.vecchio),
                                QStringLiteral("Capelli"), {}),
                  c.migliore)
            << c.nuovo << " / " << c.vecchio;

    // Case and outer spaces do not save a name equal to its section. "Prodotto viso" passes below,
    // so the word Prodotto by itself does not condemn a name.
    EXPECT_FALSE(nome_credibile(" capelli ", QStringLiteral("Capelli")));
    EXPECT_FALSE(nome_credibile(QStringLiteral("Prodotto in Italia"), {}));
    EXPECT_FALSE(nome_credibile(QStringLiteral("a1 b2"), {}));
    EXPECT_TRUE(nome_credibile(QStringLiteral("Prodotto viso"), {}));

    // The second name must close the first, and the word in front must be short: "Bio" is
    // accepted, "Nuova" is not, and in "Bio crema viso" something follows "crema".
    EXPECT_TRUE(prefisso_corto(QStringLiteral("Bio crema 50%"), QStringLiteral("crema 50%")));
    EXPECT_FALSE(prefisso_corto(QStringLiteral("Nuova crema"), QStringLiteral("crema")));
    EXPECT_FALSE(prefisso_corto(QStringLiteral("Bio crema viso"), QStringLiteral("crema")));

    const std::vector<QString> altri{QStringLiteral("Crema viso idratante")};
    // Case and repeated spaces are ignored, but the match has to stop at the end of a word: "Cre"
    // and "Crema viso idratant" cut one in half. A name equal to the other is not its prefix.
    EXPECT_TRUE(nome_prefisso_di_altro(QStringLiteral("crema  VISO"), altri));
    EXPECT_FALSE(nome_prefisso_di_altro(QStringLiteral("Crema viso idratant"), altri));
    EXPECT_FALSE(nome_prefisso_di_altro(QStringLiteral("Cre"), altri));
    EXPECT_FALSE(nome_prefisso_di_altro(QStringLiteral("Crema viso idratante"), altri));

    // A section title copied onto every card counts once; an unsure name counts less.
    std::vector<ProdottoPDF> lista{
        prodotto_miglioramento_pagine_pdf("Linea Sole", 1, {}, 1),
        prodotto_miglioramento_pagine_pdf("Linea sole", 1, {}, 1),
        prodotto_miglioramento_pagine_pdf("Crema solare", 1, {}, 1, {}, "bassa"),
        prodotto_miglioramento_pagine_pdf("AB1234", 1, {}, 1)};
    // The two "Linea Sole" names differ in case alone and give 1 together, the "bassa" name gives
    // 0.6 and the bare code gives 0.
    EXPECT_DOUBLE_EQ(punti_nomi(lista), 1.6);
}

TEST(MiglioramentoPagine, PaginaSostituitaSoloSeMoltoMeglio) {
    // Current products with barcodes of their own, anchor names that score less: only "much
    // better" can win.
    struct Caso {
        int correnti;
        int ancore;
        bool sostituita;
    };
    // The cases agree with a margin of one tenth: 10 products are beaten by 11 and 20 by 22, while
    // 21 against 20 is too little. For 5 products a tenth more is 5.5, so 6 win and 5 do not.
    for (const Caso& c : {Caso{10, 11, true}, Caso{10, 10, false}, Caso{20, 21, false},
                          Caso{20, 22, true}, Caso{5, 6, true}, Caso{5, 5, false}}) {
        std::vector<ProdottoPDF> prodotti = serie(c.correnti, 1, 100, "media");
        // Kept to prove that a losing anchor page leaves the list untouched, and not merely
        // unreported.
        const std::vector<ProdottoPDF> prima = prodotti;
        LetturaAncorePDF ancore;
        // Numbers from 500 do not meet those from 100, so no barcode is shared and a merge by
        // barcode cannot decide the outcome.
        ancore[1] = serie(c.ancore, 1, 500, "bassa", QStringLiteral("Balsamo"));
        const std::vector<int> pagine = migliora_con_ancore(prodotti, ancore, NESSUNA_CIFRA);
        if (c.sostituita) {
            EXPECT_EQ(pagine, std::vector<int>{1}) << c.correnti << " → " << c.ancore;
            EXPECT_EQ(prodotti, ancore[1]);
        } else {
            EXPECT_TRUE(pagine.empty()) << c.correnti << " → " << c.ancore;
            EXPECT_EQ(prodotti, prima);
        }
    }
}

TEST(MiglioramentoPagine, PrezzoOCodiceDiversoOPerditaDiCampiLascianoLaPagina) {
    // Page 2 reads a barcode at 9.90; the anchor reader at 9.99.
    const QString x = ean(1);
    // Five anchor products against one would win by number, so the shared barcode decides. 9.99
    // contradicts 9.90 and blocks page 2, while 9.905 is half a cent away and counts as the same
    // price.
    for (const double letto : {9.99, 9.905}) {
        std::vector<ProdottoPDF> prodotti{
            prodotto_miglioramento_pagine_pdf("Crema viso", 1, ean(2), 3),
            prodotto_miglioramento_pagine_pdf("Latte corpo", 2, x, 9.90)};
        LetturaAncorePDF ancore;
        ancore[2] = serie(4, 2, 700, "media");
        ancore[2].push_back(prodotto_miglioramento_pagine_pdf("Latte corpo", 2, x, letto));
        const std::vector<int> pagine = migliora_con_ancore(prodotti, ancore, NESSUNA_CIFRA);
        // Comparing doubles with == is exact here, because both sides come from the same literal.
        EXPECT_EQ(pagine.empty(), letto == 9.99) << letto;
    }
    // The same barcode with another code.
    {
        // The prices agree this time, which leaves LC1 against LC2 as the one conflict.
        std::vector<ProdottoPDF> prodotti{
            prodotto_miglioramento_pagine_pdf("Latte corpo", 2, x, 9.90, "LC1")};
        LetturaAncorePDF ancore;
        ancore[2] = serie(4, 2, 700, "media");
        ancore[2].push_back(prodotto_miglioramento_pagine_pdf("Latte corpo", 2, x, 9.90, "LC2"));
        EXPECT_TRUE(migliora_con_ancore(prodotti, ancore, NESSUNA_CIFRA).empty());
    }
    // A weak current page with codes is not replaced by anchors without codes, nor one with
    // barcodes by fewer barcodes.
    {
        // Both current products are poor, a price in place of a name and a name without price, but
        // they hold AA11 and AA12, which a replacement would lose.
        std::vector<ProdottoPDF> prodotti{
            prodotto_miglioramento_pagine_pdf("12,50", 1, {}, 1, "AA11"),
            prodotto_miglioramento_pagine_pdf("Crema", 1, {}, std::nullopt, "AA12")};
        LetturaAncorePDF ancore;
        ancore[1] = serie(3, 1, 800, "media");
        EXPECT_TRUE(migliora_con_ancore(prodotti, ancore, NESSUNA_CIFRA).empty());
        prodotti = serie(3, 1, 100, "media");
        // Two of the three current products lose their price, so the two complete anchor products
        // look better; taking them would still leave two barcodes where there were three.
        prodotti[0].prezzo.reset();
        prodotti[1].prezzo.reset();
        ancore[1] = serie(2, 1, 800, "media");
        EXPECT_TRUE(migliora_con_ancore(prodotti, ancore, NESSUNA_CIFRA).empty());
    }
}

TEST(MiglioramentoPagine, LetturaVuotaEPagineSenzaProdottiCorrenti) {
    LetturaAncorePDF ancore;
    ancore[1] = serie(2, 1, 100, "media");
    ancore[2] = {prodotto_miglioramento_pagine_pdf("Crema", 2, ean(300),
                                                   std::nullopt)}; // no price: not credible
    ancore[3] = serie(1, 3, 400, "media");
    std::vector<ProdottoPDF> prodotti;
    // With nothing to beat, one credible product is enough to fill page 3. Page 2 has none and is
    // neither filled nor reported.
    EXPECT_EQ(migliora_con_ancore(prodotti, ancore, NESSUNA_CIFRA), (std::vector<int>{1, 3}));
    std::vector<ProdottoPDF> attesi = ancore[1];
    attesi.push_back(ancore[3][0]);
    EXPECT_EQ(prodotti, attesi);

    // A replaced page without current products goes before the first product of a later page;
    // a product the anchor reader finds again on another page stays where it was first read.
    prodotti = {prodotto_miglioramento_pagine_pdf("Tonico viso", 1, ean(900), 2),
                prodotto_miglioramento_pagine_pdf("Sapone mani", 4, ean(901), 3)};
    ancore.clear();
    ancore[3] = serie(2, 3, 400, "media");
    // This barcode is already on page 1, so it is dropped from page 3 instead of being listed
    // twice: the result has four products, not five.
    ancore[3].push_back(prodotto_miglioramento_pagine_pdf("Tonico viso", 3, ean(900), 2));
    EXPECT_EQ(migliora_con_ancore(prodotti, ancore, NESSUNA_CIFRA), std::vector<int>{3});
    EXPECT_EQ(descrizioni(prodotti), (QStringList{"Tonico viso", "Crema " + sillabe(400),
                                                  "Crema " + sillabe(401), "Sapone mani"}));
}

TEST(MiglioramentoPagine, FusionePerBarcode) {
    const QString b1 = ean(1), b2 = ean(2), b3 = ean(3), b4 = ean(4), b5 = ean(5);
    // Two products have a code for a name and should be renamed, one has a good name to keep, and
    // the last has no barcode, so C4 is what links it to its anchor product.
    std::vector<ProdottoPDF> prodotti{
        prodotto_miglioramento_pagine_pdf("AB1234", 1, b1, 10, "C1"),
        prodotto_miglioramento_pagine_pdf("CD5678", 1, b2, 20, "C2"),
        prodotto_miglioramento_pagine_pdf("Crema mani", 1, b3, 30, "C3"),
        prodotto_miglioramento_pagine_pdf("Latte corpo", 1, {}, 5, "C4")};
    prodotti[2].prezzi = std::vector<PrezzoPDF>{PrezzoPDF{30, "pubblico", {}, {}}};
    LetturaAncorePDF ancore;
    // The b1 product arrives without codforn, so C1 has to survive from the current list. Nothing
    // in the current list matches b5 or C5, so that product joins as new.
    ancore[1] = {prodotto_miglioramento_pagine_pdf("Shampoo ortica", 1, b1, 10),
                 prodotto_miglioramento_pagine_pdf("Balsamo seta", 1, b2, 20, "C2"),
                 prodotto_miglioramento_pagine_pdf("Crema", 1, b3, 30.004, "C3"),
                 prodotto_miglioramento_pagine_pdf("Latte corpo fluido", 1, b4, 5, "C4"),
                 prodotto_miglioramento_pagine_pdf("Gel doccia agrumi", 1, b5, 7, "C5")};
    // This list is longer than the current one, 30.004 and 24 against 30 alone. The merged product
    // takes the second price from it while its main price stays 30.
    ancore[1][2].prezzi = std::vector<PrezzoPDF>{PrezzoPDF{30.004, "pubblico", {}, {}},
                                                 PrezzoPDF{24, "rivendita", {}, {}}};
    ancore[1][2].formato = QStringLiteral("50 ml");

    // Directly: the current product that entered unchanged takes the barcode by its code.
    {
        std::vector<ProdottoPDF> copia = prodotti;
        // The pointers aim inside copia, which must not grow while they are in use. Working on a
        // copy also leaves prodotti as it was for the full call further down.
        std::vector<ProdottoPDF*> puntatori;
        for (ProdottoPDF& p : copia)
            puntatori.push_back(&p);
        const auto fusa = fondi_per_barcode(puntatori, ancore[1]);
        ASSERT_TRUE(fusa.has_value());
        // The barcode is written through the pointer into the current product, whereas the name is
        // not: copia[0] still reads AB1234 after the merge.
        EXPECT_EQ(copia[3].barcode, b4);
        EXPECT_EQ(copia[0].desc, "AB1234");
        // The result follows the order of the anchor products, so index 2 is b3. "Crema" does not
        // replace the fuller "Crema mani", but the missing formato is filled in.
        const ProdottoPDF& crema = (*fusa)[2];
        EXPECT_EQ(crema.desc, "Crema mani");
        EXPECT_EQ(crema.prezzo, 30);
        EXPECT_EQ(crema.formato, "50 ml");
        ASSERT_TRUE(crema.prezzi.has_value());
        ASSERT_EQ(crema.prezzi->size(), 2u);
        EXPECT_EQ((*crema.prezzi)[1].valore, 24);
        // Too few shared barcodes: no merge.
        const std::vector<ProdottoPDF> altre{
            ancore[1][0], ancore[1][3], ancore[1][4],
            prodotto_miglioramento_pagine_pdf("Olio", 1, ean(6), 1),
            prodotto_miglioramento_pagine_pdf("Sale", 1, ean(7), 1)};
        // The first call has left b4 in copia[3], so of these five barcodes two, b1 and b4, are
        // shared. The reading that did merge shared three of five when it was called.
        EXPECT_FALSE(fondi_per_barcode(puntatori, altre).has_value());
    }

    // A merged page is reported just like a replaced one. "Latte corpo" keeps its own name
    // although the anchor reads "Latte corpo fluido", because that product enters unchanged apart
    // from its barcode.
    EXPECT_EQ(migliora_con_ancore(prodotti, ancore, NESSUNA_CIFRA), std::vector<int>{1});
    EXPECT_EQ(descrizioni(prodotti), (QStringList{"Shampoo ortica", "Balsamo seta", "Crema mani",
                                                  "Latte corpo", "Gel doccia agrumi"}));
    EXPECT_EQ(prodotti[0].codforn, "C1");
    EXPECT_EQ(prodotti[0].prezzo, 10);
    EXPECT_EQ(prodotti[3].barcode, b4);
    EXPECT_EQ(prodotti[4].barcode, b5);
}

TEST(MiglioramentoPagine, CodiciStaccatiDaiNomiEBarcodeScrittiSullaPagina) {
    const QString scritto = ean(10);
    const QString aggiunto = ean(11);
    const QString non_scritto = ean(12);
    // The first product has its code stuck to the name. The other two have a codforn and no
    // barcode, so an anchor product can reach them through the code.
    std::vector<ProdottoPDF> prodotti{
        prodotto_miglioramento_pagine_pdf("AB1234 Crema viso", 1, ean(1), 5),
        prodotto_miglioramento_pagine_pdf("Latte corpo", 1, {}, 6, "XY99"),
        prodotto_miglioramento_pagine_pdf("Tonico", 1, {}, 7, "XY98")};
    // The anchor page cannot win (no price), so no page changes.
    LetturaAncorePDF ancore;
    ancore[1] = {prodotto_miglioramento_pagine_pdf("Latte corpo", 1, scritto, std::nullopt, "XY99"),
                 prodotto_miglioramento_pagine_pdf("Tonico", 1, non_scritto, std::nullopt, "XY98"),
                 prodotto_miglioramento_pagine_pdf("Gel doccia", 1, aggiunto, std::nullopt, "XY97"),
                 prodotto_miglioramento_pagine_pdf("Sale bagno", 1, ean(13), std::nullopt, "XY99")};
    // ean(12) is not on the page, so Tonico gets no barcode. ean(13) is there, so missing digits
    // cannot explain why "Sale bagno" stays out: its code XY99 already belongs to "Latte corpo".
    // The barcodes are captured by reference and must outlive the callback.
    const CifrePaginaPDF cifre = [&](int pagina) {
        return pagina == 1 ? QSet<QString>{scritto, aggiunto, ean(13)} : QSet<QString>{};
    };
    // Split codes, added barcodes and added products are not reported as improved pages, hence an
    // empty result beside a changed list.
    EXPECT_TRUE(migliora_con_ancore(prodotti, ancore, cifre).empty());
    ASSERT_EQ(prodotti.size(), 4u);
    EXPECT_EQ(prodotti[0].codforn, "AB1234");
    EXPECT_EQ(prodotti[0].desc, "Crema viso");
    EXPECT_EQ(prodotti[1].barcode, scritto);
    EXPECT_TRUE(prodotti[2].barcode.isEmpty());
    EXPECT_EQ(prodotti[3].desc, "Gel doccia");
    EXPECT_EQ(prodotti[3].barcode, aggiunto);

    // Without an anchor reading nothing at all changes.
    std::vector<ProdottoPDF> fermi{
        prodotto_miglioramento_pagine_pdf("AB1234 Crema viso", 1, {}, 5)};
    // An empty map stops even the split of code and name that took place above.
    EXPECT_TRUE(migliora_con_ancore(fermi, {}, cifre).empty());
    EXPECT_EQ(fermi[0].desc, "AB1234 Crema viso");
}

TEST(MiglioramentoPagine, AttraversoLaCascataLaPaginaMigliorataVieneAnnunciata) {
    PdfDiProva pdf;
    // This page has text but no prices, so the page to improve is the second one, and the notice
    // shows that pages are counted from 1.
    pdf.pagina()
        .testo(50, 100, "Listino autunno")
        .testo(50, 120, "Condizioni di vendita")
        .testo(50, 140, "Prezzi IVA inclusa");
    PaginaDiProva& seconda = pdf.pagina();
    const char* nomi_schede[] = {"Crema viso idratante", "Shampoo ortica", "Balsamo seta"};
    // Price and barcode sit 15 and 30 below the name, and the next card starts 50 further down,
    // which keeps the three lines of a card together. Card 1 gets 11,50 and ean(21).
    for (int i = 0; i < 3; ++i) {
        const double y = 100 + 80 * i;
        seconda.testo(50, y, QString::fromUtf8(nomi_schede[i]))
            .testo(50, y + 15, QStringLiteral("%1,50 €").arg(10 + i))
            .testo(50, y + 30, ean(20 + i));
    }
    // The directory is deleted together with this object, so it has to live until the PDF has been
    // read.
    QTemporaryDir cartella;
    const QString file = pdf.salva(cartella.filePath("listino.pdf"));

    LettoriPDF l;
    // This reader returns one card of three and no barcode, which leaves the page clearly
    // improvable. The improvement step itself is taken from lettori_pdf.
    l.geometria = [](DocumentoPDF&) {
        return LetturaPDF{{prodotto_miglioramento_pagine_pdf("Crema viso idratante", 2, {}, 10.5)},
                          {}};
    };
    l.migliora_per_pagina = lettori_pdf().migliora_per_pagina;
    ASSERT_TRUE(l.migliora_per_pagina);
    const RisultatoLetturaPDF r = estrai_prodotti_pdf(file, true, false, {}, {}, l);
    EXPECT_TRUE(r.avvisi.contains("Ho riletto con un lettore più preciso le pagine: 2."))
        << r.avvisi.join(" | ").toStdString();
    ASSERT_EQ(r.prodotti.size(), 3u);
    // This card was absent from the first reading, so its name, barcode and price can come only
    // from rereading page 2.
    EXPECT_EQ(r.prodotti[1].desc, "Shampoo ortica");
    EXPECT_EQ(r.prodotti[1].barcode, ean(21));
    EXPECT_EQ(r.prodotti[1].prezzo, 11.5);
}
