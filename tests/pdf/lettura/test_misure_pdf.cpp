/*
 * Checks the measures that judge how well a PDF was read. Rows grouped by page and a list of
 * products meet through page number, words, codes and prices; coverage counts the explained rows
 * and keeps the others, and completeness and coherence build on those counts. Other tests mark
 * single products that look wrong, validate VAT values and guess the type of document. The text
 * routines underneath are compared with plain reference versions, over ranges of characters or on
 * random strings. The last test repeats the measures on an open document instead of ready-made
 * rows.
 */
#include "catalogo/anagrafiche.h"
#include "core/numeri.h"
#include "pdf/lettura/misure_pdf.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

namespace {

// Page 0 means that the page is unknown. Known pages count from 1, while the outer list of
// RighePaginePDF is indexed from 0, so its first element is page 1.
ProdottoPDF prodotto_misure_pdf(const QString& desc, std::optional<double> prezzo = std::nullopt,
                                int pagina = 0, const QString& barcode = {},
                                const QString& codforn = {}) {
    ProdottoPDF p;
    p.desc = desc;
    p.prezzo = prezzo;
    p.pagina = pagina;
    p.barcode = barcode;
    p.codforn = codforn;
    return p;
}

// A row marked ripetuta is left out of the counts, even when it holds a price.
RigaVisivaPDF riga(const QString& testo, bool ripetuta = false) {
    RigaVisivaPDF r;
    r.testo = testo;
    r.ripetuta = ripetuta;
    return r;
}

// A name of letters only, different for every i, so that name keys never repeat.
QString nome(int i) {
    // Two letters count in base 26: 0 gives "Crema aa" and 27 gives "Crema bb". From 676 on the
    // first letter would leave a to z. Digits would not do, because the name key drops them.
    return QStringLiteral("Crema %1%2").arg(QChar(u'a' + i / 26)).arg(QChar(u'a' + i % 26));
}

} // namespace

TEST(ParoleEPrezziDiRiga, ParoleDiTreCaratteriSenzaLeTerneDiCifre) {
    // 250 goes because it is just three digits, while 1250 stays; "ml" and "ab" are too short.
    EXPECT_EQ(parole_riga_pdf("Crema VISO 250 ml 1250 ab città"),
              QStringList({"crema", "viso", "1250", "città"}));
    // Detached decimals are joined; repeats count once; points are thousands with a comma.
    const std::vector<double> attesi = {1234.56, 12.5, 7.25};
    // "12 ,50" becomes 12,50 and the 12,50 after it adds nothing, so four written prices give
    // three values, in order of appearance.
    EXPECT_EQ(prezzi_testo_riga_pdf("Art 1.234,56 12 ,50 12,50 7.25"), attesi);
    EXPECT_TRUE(riga_con_prezzo_pdf("Crema viso 12,50"));
    // The word "Totale" disqualifies a row that has a proper price, and a single decimal, as in
    // 12,5, does not make a price at all.
    EXPECT_FALSE(riga_con_prezzo_pdf("Totale 12,50"));
    EXPECT_FALSE(riga_con_prezzo_pdf("Crema viso 12,5"));
}

TEST(ParoleEPrezziDiRiga, IPrezziSonoQuelliDelModelloInQualunqueTesto) {
    // The row prices are the pattern's matches, each read as text and rounded to the cent.
    auto come_il_modello = [](const QString& testo) {
        // Detached decimals have to be joined before matching, since the pattern is applied to the
        // compacted text.
        const QString compatto = rendi_prezzi_compatti_pdf(testo);
        std::vector<double> out;
        auto it = RE_PREZZO_LINEA_PDF().globalMatch(compatto);
        while (it.hasNext()) {
            QString s = it.next().captured(0);
            if (s.contains(u',')) {
                s.remove(u'.');
                s.replace(u',', u'.');
            }
            const double v = arrotonda_pari(s.toDouble(), 2);
            if (std::find(out.begin(), out.end(), v) == out.end())
                out.push_back(v);
        }
        return out;
    };
    // These are edges where a hand-written scan and the pattern could part: irregular groups of
    // thousands, prices touching other digits, letters or signs, amounts too large for exact
    // cents, and digits outside ASCII, one of which takes two UTF-16 units.
    const QStringList casi = {
        "1.234.567,89 e 1.2345,00",
        "9.90/10.50 12345.67 123456.78 0012.50",
        "1,50,3 1,505 2,50, 3.50. 4.50,",
        "(7,25) €8.10 x12,00 12,00x a/5,00",
        "99.999.999.999.999,99 9.999.999.999.999,99",      // whole parts past exact cents
        QStringLiteral(u"\u0661\u0662,\u0665\u0660 3,00"), // Arabic-Indic digits
        QStringLiteral(u"\U0001D7CF,50 4,00"),             // a digit beyond the basic plane
        QStringLiteral(u"prezzo 4,50\u00a0€ città 5.00"),
    };
    for (const QString& testo : casi)
        EXPECT_EQ(prezzi_testo_riga_pdf(testo), come_il_modello(testo)) << testo.toStdString();

    // The standard fixes the output of mt19937 for a given seed but not that of its distributions,
    // so plain remainders are used and the same 20000 texts come back on each run.
    std::mt19937 caso(12345);
    // Digits fill 20 of the 29 places and points and commas 6, so many of the random texts come
    // close to being a price.
    const QString alfabeto = QStringLiteral("0123456789.,/ a0123456789..,,");
    for (int n = 0; n < 20000; ++n) {
        QString testo;
        const int lunghezza = 1 + static_cast<int>(caso() % 24);
        for (int i = 0; i < lunghezza; ++i)
            testo += alfabeto.at(static_cast<qsizetype>(caso() % alfabeto.size()));
        ASSERT_EQ(prezzi_testo_riga_pdf(testo), come_il_modello(testo)) << testo.toStdString();
    }
}

TEST(ParoleEPrezziDiRiga, LeParoleSonoQuelleDelTestoInMinuscolo) {
    // Every Latin-1 character, and a few beyond whose lower case is a letter of the words.
    QString tutti;
    // A character that is not part of words leaves "ab" and "cd", both too short to count. The
    // range from à to ÿ includes the division sign, so "ab÷cd" is one word, while the
    // multiplication sign lies outside it and yields none.
    for (char16_t c = 0x20; c <= 0xFF; ++c)
        tutti += QStringLiteral("ab") + QChar(c) + QStringLiteral("cd ");
    // In lower case Ÿ is ÿ, the Kelvin sign is k and the Angstrom sign is å, so lowering has to
    // come before the split: as written, these characters would be separators.
    tutti += QStringLiteral(u"\u0178OGURT \u212Aelvin \u212Bngstrom \u0130stanbul");
    const QRegularExpression separatori(QStringLiteral(u"[^a-z\u00e0-\u00ff0-9]+"));
    QStringList attese;
    for (const QString& w : tutti.toLower().split(separatori, Qt::SkipEmptyParts))
        if (w.size() >= 3 && !(w.size() == 3 && std::all_of(w.begin(), w.end(), [](QChar c) {
                                   return c >= u'0' && c <= u'9';
                               })))
            attese << w;
    EXPECT_EQ(parole_riga_pdf(tutti), attese);
}

TEST(ProblemiPDF, LaPiegaturaEQuellaCompletaPerOgniCarattere) {
    // piega_maiuscole is taken as the truth, and piega_nome_pdf must agree with it from the space
    // up to 0x2FF, well beyond Latin-1. Letters on both sides make sure the folding carries on
    // after the character.
    for (char16_t c = 0x20; c < 0x300; ++c) {
        const QString testo = QStringLiteral("Ab") + QChar(c) + QStringLiteral("CD");
        ASSERT_EQ(piega_nome_pdf(testo), piega_maiuscole(testo)) << static_cast<int>(c);
        ProdottoPDF p;
        p.desc = testo;
        p.formato = QStringLiteral("Ä") + QChar(c);
        // The key keeps a to z and à to ÿ from the folded name and formato, so with the character
        // 1 the text "Ab1CD Ä1" becomes "abcdä". The leading Ä brings in a letter outside ASCII
        // even when the character itself is plain.
        QString attesa;
        for (QChar k : piega_maiuscole(p.desc + u' ' + p.formato))
            if ((k >= u'a' && k <= u'z') || (k.unicode() >= 0xE0 && k.unicode() <= 0xFF))
                attesa += k;
        ASSERT_EQ(chiave_nome_pdf(p), attesa) << static_cast<int>(c);
    }
}

TEST(ParoleNumerate, OgniParolaTieneIlSuoNumeroMentreLaTabellaCresce) {
    ParoleNumeratePDF parole;
    // 100003 is prime and does not divide 7919, so the 5000 words are distinct, but they come in
    // scattered order: p0, p7919, p15838. The largest product, 4999 times 7919, is about 39.6
    // million and fits an int.
    auto parola = [](int i) { return QStringLiteral("p%1").arg(i * 7919 % 100003); };
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(parole.aggiungi(parola(i)), static_cast<uint32_t>(i));
        // The space is reserved with 2501 words already stored; the numbers given before must
        // survive, which the second loop checks.
        if (i == 2500)
            parole.riserva(20000, 200000);
    }
    EXPECT_EQ(parole.size(), 5000u);
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(parole.trova(parola(i)), static_cast<uint32_t>(i));
        // Adding a known word returns its old number, so the table does not grow here.
        ASSERT_EQ(parole.aggiungi(parola(i)), static_cast<uint32_t>(i));
        ASSERT_EQ(parole.parola(static_cast<uint32_t>(i)), parola(i));
    }
    // "p" begins each stored word and "P0" differs from the stored "p0" in case alone; neither may
    // be found.
    EXPECT_EQ(parole.trova(u"p"), ParoleNumeratePDF::NESSUNA);
    EXPECT_EQ(parole.trova(u"P0"), ParoleNumeratePDF::NESSUNA);
}

TEST(ProblemiPDF, IlNomePiegatoEQuelloSemplificatoEPiegato) {
    // One work buffer serves the whole list, so what a longer text leaves in it must not show up
    // in the result of the next.
    QString spazio;
    // QString::simplified treats the no-break space, the em space and U+0085 as white space, just
    // like tabs and newlines. Folding can also lengthen a text, as ß becomes ss, so positions in
    // the two strings do not match.
    const QStringList casi = {"",
                              "   ",
                              " Crema  Viso\t",
                              "\u00a0ÀÉ\nÎ  Õ ",
                              "Straße  MAXI",
                              "µ-gel",
                              "Œuvre  DIVA",
                              QStringLiteral(u"Con\uFB01tura\u2003extra "),
                              "a\u0085b"};
    for (const QString& testo : casi)
        EXPECT_EQ(nome_piegato_pdf(testo, spazio), piega_nome_pdf(testo.simplified()))
            << testo.toStdString();
    for (const QString& testo : casi)
        EXPECT_EQ(semplificato_pdf(testo), testo.simplified()) << testo.toStdString();
}

TEST(CoperturaPDF, RigheSpiegatePerParoleOPrezziDellaStessaPagina) {
    const RighePaginePDF pagine = {{riga("Listino 2025 pagina 12,00", true),
                                    riga("Crema viso 12,50"), riga("Sapone 3,00 4,00 4,00"),
                                    riga("Totale 99,00"), riga("Intestazione senza prezzo")},
                                   {riga("Shampoo 7,00"), riga("ABC123 9,99")}};
    const std::vector<ProdottoPDF> prodotti = {prodotto_misure_pdf("Crema viso", 12.5, 1),
                                               prodotto_misure_pdf("Altro", 4.0, 1),
                                               prodotto_misure_pdf("Balsamo", 1, 2, {}, "ABC123")};
    const MisuraCoperturaPDF m = misura_copertura_pdf(pagine, prodotti);
    // Rows with a price: crema, sapone, shampoo, ABC123 (the repeated one and the total left out).
    EXPECT_EQ(m.copertura.righe_con_prezzo, 4);
    EXPECT_EQ(m.copertura.righe_lette,
              3); // crema by word and price, sapone by 4,00, ABC123 by code
    // In row order: crema 1, sapone 2 because the repeated 4,00 counts once, shampoo 1 and ABC123
    // 1.
    EXPECT_EQ(m.copertura.prezzi_nelle_righe, 1 + 2 + 1 + 1);
    // These are 12,50 and 4,00. The ABC123 row is explained by its code, but its product costs 1,
    // so 9,99 remains an unread price.
    EXPECT_EQ(m.copertura.prezzi_letti, 2);
    ASSERT_EQ(m.non_capite.size(), 1u);
    EXPECT_EQ(m.non_capite[0], (std::pair<int64_t, QString>{2, "Shampoo 7,00"}));
}

TEST(CoperturaPDF, IPrezziDeiProdottiSiArrotondanoAlCentesimoPari) {
    // A product's price is rounded half to even on its exact binary value: 2.675 is a little
    // under, 0.125 is a tie, 1.3 is already in cents. Row words never match ("Xyz"), so a row
    // is read only when its price is.
    const RighePaginePDF pagine = {{riga("Xyz 2,67"), riga("Xyz 2,68"), riga("Xyz 0,12"),
                                    riga("Xyz 0,13"), riga("Xyz 1,30"), riga("Xyz 1.234.567,89")}};
    // In cents these are 2.67, 0.12, 1.30 and 1234567.89. The last goes up because its binary
    // value lies just above the half; a true tie would give the even 1234567.88. The price -0.0
    // meets no row.
    const std::vector<ProdottoPDF> prodotti = {
        prodotto_misure_pdf("A", 2.675, 1), prodotto_misure_pdf("B", 0.125, 1),
        prodotto_misure_pdf("C", 1.3, 1), prodotto_misure_pdf("D", 1234567.885, 1),
        prodotto_misure_pdf("E", -0.0, 1)};
    const MisuraCoperturaPDF m = misura_copertura_pdf(pagine, prodotti);
    EXPECT_EQ(m.copertura.prezzi_letti, 4);
    std::vector<QString> non_capite;
    for (const auto& [pagina, testo] : m.non_capite)
        non_capite.push_back(testo);
    EXPECT_EQ(non_capite, (std::vector<QString>{"Xyz 2,68", "Xyz 0,13"}));
}

TEST(CoperturaPDF, ProdottiSenzaPaginaSpieganoSoloSeNessunoHaPagina) {
    const RighePaginePDF pagine = {{riga("Crema viso 12,50")}, {riga("Sapone 3,00")}};
    std::vector<ProdottoPDF> prodotti = {prodotto_misure_pdf("Crema viso"),
                                         prodotto_misure_pdf("Sapone")};
    EXPECT_EQ(misura_copertura_pdf(pagine, prodotti).copertura.righe_lette, 2);

    // Page 3 is beyond the two pages given, so this product explains nothing itself. Its having a
    // page is enough to stop the other two, which have none, from explaining rows.
    prodotti.push_back(prodotto_misure_pdf("Balsamo", std::nullopt, 3));
    const MisuraCoperturaPDF m = misura_copertura_pdf(pagine, prodotti);
    EXPECT_EQ(m.copertura.righe_lette, 0);
    EXPECT_EQ(m.non_capite.size(), 2u);
}

TEST(CoperturaPDF, LeParoleDiUnaPaginaNonSpieganoLeAltre) {
    // Pages 2 and 4 have no products: the words of pages 1 and 3 must not carry over to them.
    const RighePaginePDF pagine = {{riga("Crema viso 12,50"), riga("Sapone 3,00")},
                                   {riga("Crema viso 12,50")},
                                   {riga("Shampoo 7,00"), riga("Crema viso 1,00")},
                                   {riga("Shampoo 7,00")}};
    // Case does not matter for words, and a code is compared with the words of a row too, so
    // SAPONE explains "Sapone 3,00" although its product is called "Altro".
    const std::vector<ProdottoPDF> prodotti = {
        prodotto_misure_pdf("CREMA", std::nullopt, 1),
        prodotto_misure_pdf("Altro", std::nullopt, 1, {}, "SAPONE"),
        prodotto_misure_pdf("Balsamo shampoo", std::nullopt, 3),
        prodotto_misure_pdf("Mai nel documento", 9, 3)};
    const MisuraCoperturaPDF m = misura_copertura_pdf(pagine, prodotti);
    EXPECT_EQ(m.copertura.righe_con_prezzo, 6);
    EXPECT_EQ(m.copertura.righe_lette, 3); // crema and the code on 1, shampoo on 3
    // The only product with a price costs 9, and no row of the document does.
    EXPECT_EQ(m.copertura.prezzi_letti, 0);
    // "Crema viso 1,00" remains unexplained on page 3, although page 1 has a product CREMA and
    // page 3 has products of its own.
    const std::vector<std::pair<int64_t, QString>> non_capite = {
        {2, "Crema viso 12,50"}, {3, "Crema viso 1,00"}, {4, "Shampoo 7,00"}};
    EXPECT_EQ(m.non_capite, non_capite);
}

TEST(CoperturaPDF, IlTestoNonCapitoSiTagliaA90CaratteriSenzaSpezzareUnaCoppia) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    // 89 letters and the emoji make 90 characters but 91 UTF-16 units, so a cut at 90 units would
    // leave half a pair. The price comes after the cut: the row is recognised on its full text and
    // shortened just for the report.
    const QString testo = QString(89, u'x') + emoji + QStringLiteral(" coda 12,50");
    const MisuraCoperturaPDF m = misura_copertura_pdf(RighePaginePDF{{riga(testo)}},
                                                      std::vector{prodotto_misure_pdf("Altro")});
    ASSERT_EQ(m.non_capite.size(), 1u);
    EXPECT_EQ(m.non_capite[0].second, QString(89, u'x') + emoji);
}

TEST(CompletezzaPDF, MediaTraPrezziLettiEParoleRitrovate) {
    const RighePaginePDF pagine = {{riga("Crema viso idratante 12,50"), riga("Crema mani 4,00"),
                                    riga("Intestazione ripetuta", true), riga("2024 1234")}};
    // Without products the answer is 0, even though the rows hold prices and words.
    EXPECT_EQ(completezza_lettura_pdf(pagine, std::vector<ProdottoPDF>{}), 0.0);

    // Prices: 12,50 read, 4,00 not (1/2). Words seen: crema viso idratante crema mani (5; the
    // digit runs do not count); the products hold crema once, viso, mani: 3 found.
    const std::vector<ProdottoPDF> prodotti = {prodotto_misure_pdf("Crema viso", 12.5, 1),
                                               prodotto_misure_pdf("Tubetto mani", 5, 1)};
    // (0.5 + 0.6) / 2 = 0.55, kept as the binary value rounds it.
    EXPECT_DOUBLE_EQ(completezza_lettura_pdf(pagine, prodotti), 0.55);
    // A measure handed over is used as it is.
    MisuraCoperturaPDF data;
    // 4 of 4 replaces the 1 of 2 that these rows would give, while the words are still counted
    // from the rows: (1 + 0.6) / 2 = 0.8.
    data.copertura.prezzi_nelle_righe = 4;
    data.copertura.prezzi_letti = 4;
    EXPECT_DOUBLE_EQ(completezza_lettura_pdf(pagine, prodotti, &data), 0.8);
}

TEST(CoerenzaPDF, CasiDellaCoperturaEDellEccesso) {
    // With no pages and no products nothing is measured, so the optional stays empty. As soon as
    // there is a page it is filled, even when no row has a price.
    EXPECT_EQ(punteggio_coerenza_pdf(RighePaginePDF{}, std::vector<ProdottoPDF>{}).coerenza, 0.0);
    EXPECT_FALSE(
        punteggio_coerenza_pdf(RighePaginePDF{}, std::vector<ProdottoPDF>{}).misura.has_value());

    // No price rows: C 0.5, E 1, so half the credible share (3 of 4).
    std::vector<ProdottoPDF> quattro = {prodotto_misure_pdf(nome(0)), prodotto_misure_pdf(nome(1)),
                                        prodotto_misure_pdf(nome(2)), prodotto_misure_pdf("x")};
    const CoerenzaPDF senza = punteggio_coerenza_pdf(RighePaginePDF{{riga("Solo testo")}}, quattro);
    // "x" is the one name that is not credible, so the result is 0.5 times 1 times 0.75.
    EXPECT_DOUBLE_EQ(senza.coerenza, 0.375);
    ASSERT_TRUE(senza.misura.has_value());
    EXPECT_EQ(senza.misura->copertura.righe_con_prezzo, 0);

    // 10 rows with one price each, all explained, 30 credible products: 11.5 / 30.
    RighePaginePDF dieci(1);
    // The rows cost from 10 to 19. The products below carry no price, so the words of their names
    // are what explains the rows.
    for (int i = 0; i < 10; ++i)
        dieci[0].push_back(riga(nome(i) + QStringLiteral(" %1,00").arg(10 + i)));
    std::vector<ProdottoPDF> trenta;
    for (int i = 0; i < 30; ++i)
        trenta.push_back(prodotto_misure_pdf(nome(i)));
    // 11.5 / 30 is 0.38333, so the score is rounded to three decimals. The surplus of products
    // lowers it although the ten rows are explained and the names are credible.
    EXPECT_DOUBLE_EQ(punteggio_coerenza_pdf(dieci, trenta).coerenza, 0.383);

    // 20 rows of two prices, 20 products: the 40 prices keep E at 1.
    RighePaginePDF venti(1);
    std::vector<ProdottoPDF> prodotti;
    for (int i = 0; i < 20; ++i) {
        // The first prices run from 10 to 29 and the second from 50 to 69, so the 40 amounts are
        // distinct.
        venti[0].push_back(riga(nome(i) + QStringLiteral(" %1,00 %2,00").arg(10 + i).arg(50 + i)));
        prodotti.push_back(prodotto_misure_pdf(nome(i)));
    }
    EXPECT_DOUBLE_EQ(punteggio_coerenza_pdf(venti, prodotti).coerenza, 1.0);
}

TEST(ProblemiPDF, ProdottiPlausibili) {
    struct Caso {
        QString desc;
        std::optional<double> prezzo;
        bool atteso;
    };
    // A name is judged once trimmed and may have 3 to 160 characters. A price inside it, delivery
    // charges or a leading 22% rule it out, while a leading 100% does not. The price may be
    // missing; when present it has to be above 0 and no more than 20000.
    const std::vector<Caso> casi = {
        {"Crema viso", 12.5, true},
        {"50 ml", std::nullopt, true},
        {"  Ab  ", std::nullopt, false}, // two characters once trimmed
        {"A1 2", std::nullopt, false},   // one letter
        {QString(161, u'a'), std::nullopt, false},
        {QString(160, u'a'), std::nullopt, true},
        {"Crema 12,50", std::nullopt, false},
        {"Spese di spedizione", std::nullopt, false},
        {"22 % 10", std::nullopt, false},
        {"22% sconto", std::nullopt, false},
        {"100% naturale", std::nullopt, true},
        {"Crema viso", 0.0, false},
        {"Crema viso", 0.01, true},
        {"Crema viso", 20000.0, true},
        {"Crema viso", 20000.01, false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(prodotto_plausibile_pdf(prodotto_misure_pdf(c.desc, c.prezzo)), c.atteso)
            << c.desc.toStdString();
}

TEST(ProblemiPDF, LaChiaveDelNomePiegaLeLegature) {
    // The ligature unfolds into f and i, and digits and spaces are dropped, so both names give
    // "confiturag".
    EXPECT_EQ(chiave_nome_pdf(prodotto_misure_pdf(QStringLiteral(u"Con\uFB01tura 250 g"))),
              chiave_nome_pdf(prodotto_misure_pdf("CONFITURA 250 g")));
    ProdottoPDF p = prodotto_misure_pdf(QStringLiteral(u"Straße"));
    p.formato = QStringLiteral("2 pz");
    // ß unfolds into ss, and the letters of formato follow those of the name, without the 2 and
    // the space.
    EXPECT_EQ(chiave_nome_pdf(p), QStringLiteral("strassepz"));
}

TEST(ProblemiPDF, EtichetteRipetuteContanoLeIdentita) {
    // The three names have one key in spite of case and outer spaces, so the codes passed in are
    // what can tell the products apart.
    auto tre = [](const QString& a, const QString& b, const QString& c) {
        return std::vector<ProdottoPDF>{prodotto_misure_pdf("Novità", {}, 1, {}, a),
                                        prodotto_misure_pdf("NOVITÀ", {}, 2, {}, b),
                                        prodotto_misure_pdf(" novità ", {}, 3, {}, c)};
    };
    EXPECT_EQ(etichette_ripetute_pdf(tre({}, {}, {})).count("novità"), 1u);
    EXPECT_TRUE(etichette_ripetute_pdf(tre("A1", "A2", {})).empty()); // 2 is not below 1.5
    // A1 twice is a single identity, which is below 1.5.
    EXPECT_EQ(etichette_ripetute_pdf(tre("A1", "A1", {})).size(), 1u);
    // Keys shorter than 3 characters and groups of two are never labels.
    EXPECT_TRUE(
        etichette_ripetute_pdf(std::vector{prodotto_misure_pdf("Ab 1"), prodotto_misure_pdf("Ab 2"),
                                           prodotto_misure_pdf("Ab 3")})
            .empty());

    // Fewer identities than half the products, counted once each.
    struct Caso {
        QStringList codici;
        bool etichetta;
    };
    // The limit is strict: two identities leave a group of four alone but make a label of a group
    // of five. Empty codes enlarge the group without adding an identity.
    const std::vector<Caso> casi = {
        {{"A1", "A1", "A2", "A2", ""}, true}, // 2 of 5
        {{"A1", "A2", "A1", "A2"}, false},    // 2 of 4
        {{"A1", "A2", "A3", "", "", ""}, false},
        {{"A1", "A2", "", "", "", ""}, true},
    };
    for (const Caso& c : casi) {
        std::vector<ProdottoPDF> gruppo;
        for (const QString& codice : c.codici)
            gruppo.push_back(prodotto_misure_pdf("Novità", {}, 1, {}, codice));
        // A product outside the group, added last so that back() finds it below. It reuses A1,
        // which must not draw it into the label.
        gruppo.push_back(prodotto_misure_pdf("Altro nome", {}, 1, {}, "A1"));
        EXPECT_EQ(etichette_ripetute_pdf(gruppo).count("novità"), c.etichetta ? 1u : 0u)
            << c.codici.join(u',').toStdString();
        // The results come in the order of the products, so front() belongs to the group and
        // back() to the other name.
        const auto problemi = problemi_prodotti_pdf(gruppo);
        EXPECT_EQ(problemi.front().etichetta, c.etichetta);
        EXPECT_FALSE(problemi.back().etichetta);
    }

    const auto problemi = problemi_prodotti_pdf(tre({}, {}, {}));
    ASSERT_EQ(problemi.size(), 3u);
    // The label is the sole problem here: the name is plausible in itself and there is no price to
    // judge.
    for (const auto& p : problemi)
        EXPECT_TRUE(p.etichetta && !p.implausibile && !p.prezzo);
}

TEST(ProblemiPDF, PrezziAssurdiEMisureAlPostoDelNome) {
    struct Caso {
        QString desc;
        double prezzo;
        bool assurdo;
    };
    // A whole price that could be a year is absurd when the name supports that reading: 2025 is
    // rejected beside "Listino 2025" and accepted beside "Crema viso". A year in the name has to
    // stand as a word, so "x2030" does not count. 2025.5 and 1949 fall outside the rule, and
    // 100000 is absurd even beside an ordinary name.
    const std::vector<Caso> casi = {
        {"Listino 2025", 2025, true},     {"Crema viso", 2025, false},
        {"Offerta di marzo", 1999, true}, {"Crema 2030 edition", 2030, true},
        {"Crema x2030", 2030, false},     {"Listino", 2025.5, false},
        {"Listino", 1949, false},         {"Crema viso", 100000, true},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(prezzo_assurdo_pdf(prodotto_misure_pdf(c.desc, c.prezzo)), c.assurdo)
            << c.desc.toStdString();
    // The same name that was rejected at 2025 is fine without a price.
    EXPECT_FALSE(prezzo_assurdo_pdf(prodotto_misure_pdf("Listino 2025")));

    // Brackets, dashes, a final point and a missing space are tolerated around the number and its
    // unit.
    for (const QString misura : {"50 ml", "(2,5 Kg)", "10 cpr.", "100gr", "- 3 pezzi -"}) {
        const auto pr = problemi_prodotti_pdf(std::vector{prodotto_misure_pdf(misura)});
        EXPECT_TRUE(pr[0].solo_misura) << misura.toStdString();
    }
    // The measure has to be the whole name, with the number first, and an underscore is not among
    // the tolerated signs.
    for (const QString nome : {"Crema 50 ml", "_50 ml", "ml 50", "50 ml crema"})
        EXPECT_FALSE(problemi_prodotti_pdf(std::vector{prodotto_misure_pdf(nome)})[0].solo_misura)
            << nome.toStdString();
    // Any decimal digit makes a measure.
    EXPECT_TRUE(problemi_prodotti_pdf(
                    std::vector{prodotto_misure_pdf(QStringLiteral(u"\u0665\u0660 ml"))})[0]
                    .solo_misura);
    // Being just a measure and being implausible are separate marks, so code that wants credible
    // products has to look at both.
    const auto pr = problemi_prodotti_pdf(std::vector{prodotto_misure_pdf("50 ml")});
    EXPECT_FALSE(pr[0].implausibile);

    EXPECT_EQ(quota_credibili_pdf(std::vector<ProdottoPDF>{}), 0.0);
    // "Crema viso" and "Sapone" count; the bare measure and the year taken for a price do not,
    // which leaves 2 of 4.
    EXPECT_DOUBLE_EQ(quota_credibili_pdf(std::vector{prodotto_misure_pdf("Crema viso", 3),
                                                     prodotto_misure_pdf("50 ml"),
                                                     prodotto_misure_pdf("Listino 2025", 2025),
                                                     prodotto_misure_pdf("Sapone", 2)}),
                     0.5);
}

TEST(IvaValidaPDF, AliquoteEDicitureDiEsenzione) {
    // A rate may go from 0 to 30, so 30,0 passes and 30,01 does not. An accepted value comes back
    // trimmed but otherwise as written, with its percent sign, comma or leading zero; a refused
    // one comes back empty. Exemption wording must be the entire value: "Esente" passes and
    // "esente iva" does not. One space is allowed inside "n i", two are not.
    const std::vector<std::pair<QString, QString>> casi = {
        {"22", "22"},       {" 22% ", "22%"},
        {"45", ""},         {"Esente", "Esente"},
        {"N.I.", "N.I."},   {"n i", "n i"},
        {"N. I.", "N. I."}, {"n  i", ""},
        {"escl.", "escl."}, {"Fuori campo", "Fuori campo"},
        {"12,50", "12,50"}, {"0", "0"},
        {"30,0", "30,0"},   {"30,01", ""},
        {"-4", ""},         {"", ""},
        {"   ", ""},        {"iva 22", ""},
        {"esente iva", ""}, {"30", "30"},
        {"31", ""},         {"07", "07"},
    };
    for (const auto& [valore, atteso] : casi)
        EXPECT_EQ(iva_valida_pdf(valore), atteso) << valore.toStdString();
}

TEST(TipoDocumentoPDF, PuntiDellePaginePerTipo) {
    const QString fattura4 = "FATTURA n. 12 Imponibile  22%\nScadenza 30/06 IBAN IT00 Pagamento "
                             "bonifico";
    // The invoice words on the first page outweigh "Listino" on the second.
    EXPECT_EQ(tipo_documento_pdf(QStringList{fattura4, "Listino"}), "fattura");
    // "Fattura" with fewer supporting words than the page above, and "listino" beside them, is not
    // enough to settle on a type.
    EXPECT_EQ(tipo_documento_pdf(QStringList{"Fattura imponibile scadenza iban listino"}), "");
    // Four keywords without "fattura" or "documento" do not make an invoice.
    EXPECT_EQ(tipo_documento_pdf(QStringList{"imponibile scadenza iban pagamento"}), "");
    EXPECT_EQ(tipo_documento_pdf(QStringList{"Conferma d'ordine", "Riepilogo ordine"}), "ordine");
    EXPECT_EQ(tipo_documento_pdf(QStringList{"Listino prezzi al pubblico"}), "listino");
    // Only the first two pages count.
    EXPECT_EQ(tipo_documento_pdf(QStringList{"a", "b", "Listino prezzi al pubblico"}), "");

    PdfDiProva pdf;
    pdf.pagina().testo(50, 100, "Conferma ordine");
    pdf.pagina().testo(50, 100, "Preventivo");
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    // The overload for an open document has to reach the same verdict from its page text;
    // "Preventivo" on page 2 does not upset it.
    EXPECT_EQ(tipo_documento_pdf(*doc), "ordine");
}

TEST(MisurePDF, DocumentoApertoComeLeSueRighe) {
    PdfDiProva pdf;
    PaginaDiProva& pagina = pdf.pagina();
    pagina.testo(50, 100, "Crema viso idratante 12,50");
    pagina.testo(50, 130, "Sapone liquido 3,90");
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    const std::vector<ProdottoPDF> prodotti = {
        prodotto_misure_pdf("Crema viso idratante", 12.5, 1)};
    const CoerenzaPDF c = punteggio_coerenza_pdf(*doc, prodotti);
    ASSERT_TRUE(c.misura.has_value());
    EXPECT_EQ(c.misura->copertura.righe_con_prezzo, 2);
    EXPECT_EQ(c.misura->copertura.righe_lette, 1);
    // One of two price rows is explained, there is no surplus of products and the single product
    // is credible: 0.5 times 1 times 1.
    EXPECT_DOUBLE_EQ(c.coerenza, 0.5);
    // The measure carried by the score equals a direct one, so a caller can hand it on instead of
    // measuring again, as the last check does.
    EXPECT_EQ(*c.misura, misura_copertura_pdf(*doc, prodotti));
    // The rows are read once per open document, whatever the products measured.
    EXPECT_EQ(&analisi_righe_pdf(*doc), &analisi_righe_pdf(*doc));
    EXPECT_EQ(analisi_righe_pdf(*doc).righe_prezzo.size(), 2u);
    // Prices 1/2; words crema viso idratante sapone liquido, 3 of 5 found: (0.5 + 0.6) / 2.
    EXPECT_DOUBLE_EQ(completezza_lettura_pdf(*doc, prodotti, &*c.misura), 0.55);
}
