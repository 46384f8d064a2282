/*
 * Checks the last stage of reading a PDF, where raw products become the final result. The single
 * steps are tested first: whether a reading is good enough, telling equal names apart, the field
 * checks, joining identical barcodes and marking doubtful names. Several of them change the
 * product list they are given, so tests that need the initial list work on a copy. The later tests
 * run esito_lettura_pdf on small documents and check cleaned names, notices and their order, price
 * coverage and the limits on text length and discarded rows.
 */
#include "pdf/lettura/esito_pdf.h"
#include "supporto/descrizioni_prova.h"
#include "supporto/ean_di_prova.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// The defaults make a product that raises no doubt about its name: sicurezza is "alta", while
// price, VAT and price list stay unset unless a test fills them.
ProdottoPDF prodotto(const QString& desc, std::optional<double> prezzo = std::nullopt,
                     int pagina = 1, const QString& barcode = {}, const QString& codforn = {}) {
    ProdottoPDF p;
    p.desc = desc;
    p.prezzo = prezzo;
    p.pagina = pagina;
    p.barcode = barcode;
    p.codforn = codforn;
    p.sicurezza = QStringLiteral("alta");
    return p;
}

// An unset mark becomes "-", so a product that was never marked cannot pass for "alta" or "bassa".
QStringList credibilita(const std::vector<ProdottoPDF>& prodotti) {
    QStringList out;
    for (const ProdottoPDF& p : prodotti)
        out << p.credibilita.value_or(QStringLiteral("-"));
    return out;
}

// The first `con` products get the distinct barcodes 8000, 8001 and so on, and the others an empty
// one.
std::vector<ProdottoPDF> con_barcode(int n, int con) {
    std::vector<ProdottoPDF> out;
    for (int i = 0; i < n; ++i)
        out.push_back(prodotto("Prodotto", 1, 1, i < con ? QStringLiteral("800%1").arg(i) : ""));
    return out;
}

// One page holding the given rows, 20 points apart.
std::unique_ptr<DocumentoPDF> documento(const QStringList& righe) {
    PdfDiProva pdf;
    PaginaDiProva& pagina = pdf.pagina();
    for (int i = 0; i < righe.size(); ++i)
        pagina.testo(50, 80 + 20 * i, righe[i]);
    return DocumentoPDF::da_byte(pdf.byte());
}

// The names must be distinct, since a text repeated on many rows is treated as a label, and at
// least ten, since the coverage test uses the indexes 0 to 9.
const QStringList NOMI = {"Alfa", "Beta",  "Gamma", "Delta", "Epsilon",
                          "Zeta", "Theta", "Iota",  "Kappa", "Lambda"};

} // namespace

TEST(LetturaBasta, DodiciProdottiOttoBarcodeESessantaPerCento) {
    // The share of barcodes is 8 of 12, about 67%, then 8 of 14, about 57%, then 12 of 20, exactly
    // 60%, which is enough. Eleven products are too few even with a barcode on each. With 12
    // products 60% is 7.2, so 8 barcodes is also the least the share allows.
    EXPECT_TRUE(lettura_pdf_basta(con_barcode(12, 8)));
    EXPECT_FALSE(lettura_pdf_basta(con_barcode(14, 8)));
    EXPECT_TRUE(lettura_pdf_basta(con_barcode(20, 12)));
    EXPECT_FALSE(lettura_pdf_basta(con_barcode(11, 11)));
    EXPECT_FALSE(lettura_pdf_basta(con_barcode(12, 7)));
    EXPECT_FALSE(lettura_pdf_basta({}));
}

TEST(NomiUguali, IlFormatoSeparaINomiUguali) {
    // The names differ in case and blanks but count as equal. The format is added with its blanks
    // reduced to one, while the name before it keeps its own double space, and the product without
    // a format is left as it is.
    auto a = prodotto("Crema viso");
    a.formato = "30  ml";
    auto b = prodotto("CREMA  viso");
    b.formato = "50 ml";
    auto c = prodotto("Crema viso ");
    std::vector<ProdottoPDF> prodotti = {a, b, c};
    distingui_nomi_uguali_pdf(prodotti);
    EXPECT_EQ(descrizioni(prodotti),
              QStringList({"Crema viso 30 ml", "CREMA  viso 50 ml", "Crema viso "}));

    // The same format (in any case) or none: names stay equal.
    auto d = prodotto("Sapone");
    // Two formats that differ just in case count as one and the third product has none, so nothing
    // here could tell the names apart.
    d.formato = "100 ML";
    auto e = prodotto("sapone");
    e.formato = "100 ml";
    std::vector<ProdottoPDF> uguali = {d, e, prodotto("Sapone")};
    distingui_nomi_uguali_pdf(uguali);
    EXPECT_EQ(descrizioni(uguali), QStringList({"Sapone", "sapone", "Sapone"}));

    // A format already written in the name is not added again.
    auto f = prodotto("Tè verde 20 filtri");
    // The format is looked for in the name without regard to case, so "20 FILTRI" is found there.
    // The other product has the same name but "50 filtri" is not in it, so it is added.
    f.formato = "20 FILTRI";
    auto g = prodotto("Tè verde 20 filtri");
    g.formato = "50 filtri";
    std::vector<ProdottoPDF> filtri = {f, g};
    distingui_nomi_uguali_pdf(filtri);
    EXPECT_EQ(descrizioni(filtri),
              QStringList({"Tè verde 20 filtri", "Tè verde 20 filtri 50 filtri"}));

    // The name stays within 180 characters, never splitting a surrogate pair.
    const QString lungo = QString(178, u'a') + QStringLiteral(u"\U0001F600");
    auto h = prodotto(lungo);
    h.formato = "1 l";
    auto k = prodotto(lungo);
    k.formato = "2 l";
    std::vector<ProdottoPDF> lunghi = {h, k};
    distingui_nomi_uguali_pdf(lunghi);
    EXPECT_EQ(lunghi[0].desc, lungo + u' ');
}

TEST(ControlloCampi, ScartiAvvisiIvaEPrezzi) {
    // A price of 2026 next to a name that holds the same year is taken as a date. Of the five
    // "Omaggio" rows the two with a supplier code are kept, and the three that have neither code
    // nor barcode go.
    std::vector<ProdottoPDF> prodotti = {
        prodotto("Listino gennaio 2026", 2026),
        prodotto("APPLIQUE SIBLU MURANO", 62227591),
        prodotto("Omaggio", 1, 1, {}, "A1"),
        prodotto("Omaggio", 1, 2, {}, "A2"),
        prodotto("Omaggio", 1, 3),
        prodotto("Omaggio", 1, 4),
        prodotto("Omaggio", 1, 5),
        prodotto("50 ml", 3),
        prodotto("100 ml", 4),
        prodotto("Crema", 5),
    };
    // These indexes refer to the list before the check. Once five rows are removed, the products
    // at 7, 8 and 9 are found at 2, 3 and 4.
    prodotti[7].iva = "35,00";
    prodotti[8].iva = " 22% ";
    prodotti[9].iva = "esente";
    prodotti[9].prezzi = std::vector<PrezzoPDF>{{5, "pubblico", true, std::nullopt}};
    // Discards already made by the reader are passed in and come back at the head of the list,
    // before those added by the check.
    const std::vector<CoppiaTesti> dati = {{"riga del lettore", "motivo"}};
    const EsitoControlloCampiPDF esito = controlla_campi_pdf(prodotti, dati);

    EXPECT_EQ(descrizioni(prodotti),
              QStringList({"Omaggio", "Omaggio", "50 ml", "100 ml", "Crema"}));
    EXPECT_EQ(prodotti[0].codforn, "A1");
    const std::vector<CoppiaTesti> scarti = {
        {"riga del lettore", "motivo"},
        {"Listino gennaio 2026", "il «prezzo» è una data o un numero di pagina"},
        // Two prices read as one give no date: the reason says what is wrong.
        {"APPLIQUE SIBLU MURANO", "il «prezzo» è di 100.000 o più: non è un prezzo credibile"},
        {"Omaggio", "testo ripetuto su tante righe: è un'etichetta, non un nome"},
        {"Omaggio", "testo ripetuto su tante righe: è un'etichetta, non un nome"},
        {"Omaggio", "testo ripetuto su tante righe: è un'etichetta, non un nome"}};
    EXPECT_EQ(esito.scarti, scarti);
    // The notices count the products that are kept: the two measures and the two "Omaggio" rows
    // with a code, not the three removed.
    EXPECT_EQ(esito.avvisi,
              QStringList({"2 prodotti hanno al posto del nome solo una misura (per esempio «200 "
                           "ml»): controlla le descrizioni.",
                           "2 prodotti hanno come nome un testo che si ripete su tante righe: "
                           "controlla le descrizioni."}));

    // A value that is set but not accepted, "35,00", becomes an empty text, while one that was
    // never set stays unset. "22%" just loses its outer blanks and "esente" passes unchanged.
    EXPECT_EQ(prodotti[2].iva, QString(""));
    EXPECT_EQ(prodotti[3].iva, QString("22%"));
    EXPECT_EQ(prodotti[4].iva, QString("esente"));
    EXPECT_FALSE(prodotti[0].iva.has_value());
    // A price without a price list gets one entry; a list given by the reader is kept.
    ASSERT_TRUE(prodotti[2].prezzi.has_value());
    EXPECT_EQ(*prodotti[2].prezzi, (std::vector<PrezzoPDF>{{3, "", std::nullopt, std::nullopt}}));
    EXPECT_EQ(prodotti[4].prezzi->front().ruolo, "pubblico");

    // With no price there is nothing to build an entry from, so the price list stays unset.
    std::vector<ProdottoPDF> senza_prezzo = {prodotto("Crema")};
    controlla_campi_pdf(senza_prezzo, {});
    EXPECT_FALSE(senza_prezzo[0].prezzi.has_value());
}

TEST(ControlloCampi, AvvisoSullIvaDeiPrezzi) {
    // Known values of the first price entry: each letter one kept product (f false, t true,
    // - unknown).
    const std::vector<std::pair<QString, QString>> casi = {
        {"fffff", "I prezzi di questo PDF sono IVA ESCLUSA: se in cassa usi i prezzi IVA "
                  "compresa, aggiungi l'IVA."},
        {"fffft", ""}, // 80% is not more than 80%
        {"ttt--", "I prezzi di questo PDF sono IVA compresa."},
        {"ttt---", ""}, // 3 known of 6: fewer than 60%
        {"tt", ""},     // fewer than 3 known
    };
    for (const auto& [segni, atteso] : casi) {
        std::vector<ProdottoPDF> prodotti;
        for (QChar s : segni) {
            // Each product gets its own letter, from "Prodotto a" on, so that the check for
            // repeated texts adds no discard or notice of its own.
            ProdottoPDF p = prodotto(
                QStringLiteral("Prodotto %1").arg(QChar(u'a' + static_cast<int>(prodotti.size()))),
                2);
            // For "-" the price list stays unset. The check then makes an entry with an unknown
            // VAT flag, so the product still counts in the total.
            if (s != u'-')
                p.prezzi = std::vector<PrezzoPDF>{{2, "", s == u't', std::nullopt}};
            prodotti.push_back(p);
        }
        const auto esito = controlla_campi_pdf(prodotti, {});
        EXPECT_EQ(esito.avvisi, atteso.isEmpty() ? QStringList() : QStringList{atteso})
            << segni.toStdString();
    }
}

TEST(BarcodeIdentici, UnoPerBarcodePrezzoENome) {
    const QString ean = con_cifra_controllo("800123456789");
    // The names differ in case, inner blanks and a leading blank, none of which counts. The first
    // product of the group is the one kept.
    const std::vector<ProdottoPDF> uguali = {prodotto("Crema Viso", 9.90, 1, ean),
                                             prodotto("crema  viso", 9.90, 2, ean),
                                             prodotto(" CREMA VISO", 9.90, 3, ean)};
    const auto uno = unisci_barcode_identici_pdf(uguali);
    ASSERT_EQ(uno.size(), 1u);
    EXPECT_EQ(uno[0].pagina, 1);

    EXPECT_EQ(unisci_barcode_identici_pdf(
                  {prodotto("Crema Viso", 9.90, 1, ean), prodotto("crema viso", 10.50, 2, ean)})
                  .size(),
              2u);
    // The price is compared to the cent, halves up: 9.905 is 9.91.
    EXPECT_EQ(unisci_barcode_identici_pdf(
                  {prodotto("Crema", 9.905, 1, ean), prodotto("Crema", 9.91, 2, ean)})
                  .size(),
              1u);
    // The kept products stay in their order, whole.
    const QString altro = con_cifra_controllo("800123456780");
    // Pages 2 and 4 repeat page 1 and are dropped, page 4 even though another barcode comes
    // between. Page 3 has a different barcode, page 5 has none and page 6 has another price.
    std::vector<ProdottoPDF> misti = {
        prodotto("Crema", 9.9, 1, ean),   prodotto("CREMA", 9.9, 2, ean),
        prodotto("Crema", 9.9, 3, altro), prodotto("Crema", 9.9, 4, ean),
        prodotto("Sapone", 2, 5),         prodotto("Crema", 10.5, 6, ean)};
    // Extra fields are set on two products that stay, so that comparing the whole product shows
    // nothing is lost on the way.
    misti[2].codforn = QStringLiteral("C3");
    misti[4].iva = QStringLiteral("22");
    const auto tenuti = unisci_barcode_identici_pdf(misti);
    std::vector<int> pagine;
    for (const ProdottoPDF& p : tenuti)
        pagine.push_back(p.pagina);
    EXPECT_EQ(pagine, (std::vector<int>{1, 3, 5, 6}));
    EXPECT_EQ(tenuti[1], misti[2]);
    EXPECT_EQ(tenuti[2], misti[4]);
    // Without a barcode or a price nothing is joined.
    EXPECT_EQ(unisci_barcode_identici_pdf({prodotto("Crema", 9.9), prodotto("Crema", 9.9),
                                           prodotto("Crema", std::nullopt, 1, ean),
                                           prodotto("Crema", std::nullopt, 1, ean)})
                  .size(),
              4u);
}

TEST(CredibilitaNomi, FrasiTraNomiBreviETestiCondivisi) {
    std::vector<ProdottoPDF> pagina;
    // Nine names of two words set the median of the page at 2. The last name has ten words and a
    // final stop, so it stands out both by length and by form.
    for (int i = 0; i < 9; ++i)
        pagina.push_back(prodotto(QStringLiteral("Crema %1").arg(NOMI[i])));
    pagina.push_back(prodotto("Una crema che idrata la pelle per tutto il giorno."));
    // The marks go on a copy, because the unmarked list is used again below with a different last
    // name.
    auto segnati = pagina;
    segna_credibilita_nomi_pdf(segnati);
    EXPECT_EQ(credibilita(segnati).count("bassa"), 1);
    EXPECT_EQ(segnati.back().credibilita, QString("bassa"));

    // Without the stop (and with one comma) it is no sentence.
    pagina.back().desc = "Una crema che idrata la pelle, per tutto il giorno";
    segna_credibilita_nomi_pdf(pagina);
    EXPECT_EQ(credibilita(pagina).count("alta"), 10);

    // A page whose median name has 7 words is left alone; a small page follows the file median.
    std::vector<ProdottoPDF> lunghi;
    for (int i = 0; i < 4; ++i)
        lunghi.push_back(prodotto("Crema viso idratante al miele di acacia", std::nullopt, 1));
    lunghi.push_back(
        prodotto("Una crema che idrata la pelle per tutto il giorno e la notte.", {}, 1));
    // This product is alone on page 2. Judged against its own page it would be its own median of
    // 13, so the median of the whole file is used.
    lunghi.push_back(
        prodotto("Una crema che idrata la pelle per tutto il giorno e la notte.", {}, 2));
    for (int i = 0; i < 5; ++i)
        lunghi.push_back(prodotto(QStringLiteral("Crema %1").arg(NOMI[i]), std::nullopt, 3));
    segna_credibilita_nomi_pdf(lunghi);
    // Word counts 7,7,7,7,13 | 13 | 2,2,2,2,2: file median 7, so page 2 is left alone too.
    EXPECT_EQ(credibilita(lunghi).count("bassa"), 0);

    // One long text given as the name of two barcodes.
    const QString testo =
        "Integratore di vitamine e minerali per il benessere di tutta la famiglia";
    // The second name is in capitals and still counts as the same text. Two different barcodes
    // under it are enough to mark all the products that carry it, including the two with the same
    // barcode.
    std::vector<ProdottoPDF> condivisi = {prodotto(testo, 5, 1, "8001"),
                                          prodotto(testo.toUpper(), 6, 2, "8002"),
                                          prodotto(testo, 7, 3, "8001")};
    segna_credibilita_nomi_pdf(condivisi);
    EXPECT_EQ(credibilita(condivisi), QStringList({"bassa", "bassa", "bassa"}));
    // With a single barcode the shared text is no longer suspect. The second run also shows that
    // old marks are replaced: "bassa" goes back to "alta".
    condivisi[1].barcode = "8001";
    segna_credibilita_nomi_pdf(condivisi);
    EXPECT_EQ(credibilita(condivisi), QStringList({"alta", "alta", "alta"}));
}

TEST(CredibilitaNomi, ParoleMedianaEFrasi) {
    EXPECT_EQ(parole_nome_pdf(" Crema\t viso  50 ml "), QStringList({"Crema", "viso", "50", "ml"}));
    EXPECT_TRUE(parole_nome_pdf("   ").isEmpty());
    // An empty list gives 0 instead of reading a middle value that is not there.
    EXPECT_EQ(mediana_pdf({}), 0.0);
    EXPECT_EQ(mediana_pdf({3, 1, 2}), 2.0);
    EXPECT_EQ(mediana_pdf({4, 1, 3, 2}), 2.5); // the mean of the two middle values
    // A name is a sentence when it ends with a stop, even with a blank after it, or when it has at
    // least two commas.
    EXPECT_TRUE(nome_e_frase_pdf("Crema viso. "));
    EXPECT_TRUE(nome_e_frase_pdf("Crema, viso, mani"));
    EXPECT_FALSE(nome_e_frase_pdf("Crema, viso"));
    EXPECT_FALSE(nome_e_frase_pdf("  "));
}

TEST(EsitoLettura, LetturaVuota) {
    PdfDiProva pdf;
    // The text also contains "listino", but the invoice words outweigh it and the document is
    // reported as an invoice.
    pdf.pagina().testo(50, 100, "FATTURA n. 5 imponibile scadenza iban pagamento listino");
    // These few letters are not enough for the page to count as having text, so it is reported as
    // photo only.
    pdf.pagina().testo(50, 100, "Foto");
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    IngressoEsitoPDF ingresso;
    for (int i = 0; i < 50; ++i)
        ingresso.scarti.emplace_back(QStringLiteral("riga %1").arg(i), "motivo");
    ingresso.metodo = "nessuno";
    ingresso.pagine = 2;
    ingresso.percorso = "/tmp/listino.pdf";
    ingresso.avvisi = {"Avviso del lettore"};
    const RisultatoLetturaPDF r = esito_lettura_pdf({}, ingresso, *doc);

    EXPECT_TRUE(r.prodotti.empty());
    // With no products at all, each of these fields is reported as a problem.
    EXPECT_EQ(r.problemi, QStringList({"descrizione", "prezzo", "iva", "categoria"}));
    EXPECT_EQ(r.n_barcode, 0);
    EXPECT_FALSE(r.copertura.has_value());
    EXPECT_TRUE(r.non_capite.empty());
    EXPECT_EQ(r.tipo_documento, "fattura");
    EXPECT_EQ(
        r.avvisi,
        QStringList({"Avviso del lettore", "1 pagina senza testo (solo foto): non le ho lette.",
                     "Questo PDF sembra una fattura, non un listino. Per caricare la merce in "
                     "magazzino usa «Carico da fattura»."}));
    // 50 discards go in and just the first 40 are kept, so the last one is "riga 39".
    ASSERT_EQ(r.scarti.size(), 40u);
    EXPECT_EQ(r.scarti.back().first, "riga 39");
    EXPECT_EQ(r.metodo, "nessuno");
    EXPECT_EQ(r.pagine, 2);
    EXPECT_EQ(r.origine, "/tmp/listino.pdf");

    // The card reader's count stands in for the stage's own.
    ingresso.pagine_vuote = 3;
    EXPECT_EQ(esito_lettura_pdf({}, ingresso, *doc).avvisi.at(1),
              "3 pagine senza testo (solo foto): non le ho lette.");
}

TEST(EsitoLettura, NomiPulitiEBarcodeDalTesto) {
    auto doc = documento({"Listino prezzi al pubblico"});
    const QString ean = con_cifra_controllo("800123456789");
    // The four products cover a display wording to cut, a barcode inside the name, a barcode in
    // the supplier code field, and a name that is too long: 179 letters, an emoji and three
    // letters are 183 characters, cut to 180 with the emoji whole.
    std::vector<ProdottoPDF> prodotti = {
        prodotto("Crema mani, expo 24 pz", 4.5),
        prodotto("Fermenti lattici - Integratore alimentare " + ean, 9.9),
        prodotto("Balsamo", 3.2, 1, {},
                 "1234567890123"), // no valid check digit: taken all the same
        prodotto(QString(179, u'a') + QStringLiteral(u"\U0001F600") + "bbb", 1),
    };
    prodotti[0].formato = "75 ml, expo 6 pz";
    IngressoEsitoPDF ingresso;
    ingresso.pagine = 1;
    const RisultatoLetturaPDF r = esito_lettura_pdf(prodotti, ingresso, *doc);
    ASSERT_EQ(r.prodotti.size(), 4u);
    EXPECT_EQ(r.prodotti[0].desc, "Crema mani");
    EXPECT_EQ(r.prodotti[0].formato, "75 ml");
    EXPECT_EQ(r.prodotti[1].desc, "Fermenti lattici");
    EXPECT_EQ(r.prodotti[1].barcode, ean);
    EXPECT_EQ(r.prodotti[2].barcode, "1234567890123");
    EXPECT_EQ(r.prodotti[3].desc, QString(179, u'a') + QStringLiteral(u"\U0001F600"));
    // The two barcodes counted are the one found in a name and the one found in a supplier code,
    // as no product came in with its barcode set.
    EXPECT_EQ(r.n_barcode, 2);
    for (const ProdottoPDF& p : r.prodotti) {
        EXPECT_EQ(p.credibilita, QString("alta"));
        ASSERT_TRUE(p.prezzi.has_value());
        EXPECT_EQ(p.prezzi->size(), 1u);
    }
    // Each product has a name and a price, so just VAT and category remain as problems.
    EXPECT_EQ(r.problemi, QStringList({"iva", "categoria"}));
    EXPECT_EQ(r.tipo_documento, "listino");
}

TEST(EsitoLettura, IlNomePerdeDicituraBarcodeEBordi) {
    // Names that need no cleaning are kept as they are; the others lose the title wording, the
    // barcode, the blanks these leave and the signs at their ends.
    auto doc = documento({"Listino"});
    // The texts go through fromUtf8 because some hold characters outside ASCII, such as the long
    // dash and the non-breaking space. That space becomes a plain one in the result. A name made
    // of the barcode alone ends up empty, but its product is not removed.
    const struct {
        const char* desc;
        const char* attesa;
    } casi[] = {
        {"Crema viso", "Crema viso"},
        {"Crema viso -", "Crema viso"},
        {"#12 Crema viso", "12 Crema viso"},
        {"Crema 8001 viso", "Crema viso"},
        {"Crema\u00A0viso,", "Crema viso"},
        {"8001", ""},
        {"Crema € € viso", "Crema € € viso"},
        {"Crema – viso", "Crema – viso"},
        {" Crema \t viso ", "Crema viso"},
        {"Gel: COSMETICO", "Gel"},
        {"Cerotti – Dispositivo medico CE 8001", "Cerotti"},
        {"Tisana - integratore alimentare", "Tisana"},
    };
    std::vector<ProdottoPDF> prodotti;
    // Several names clean to the same "Crema viso" and share barcode 8001. The prices, 1, 2, 3 and
    // so on, keep them from being identical products that could be joined, so results and cases
    // match index by index.
    for (const auto& c : casi)
        prodotti.push_back(prodotto(QString::fromUtf8(c.desc),
                                    1.0 + static_cast<double>(prodotti.size()), 1, "8001"));
    IngressoEsitoPDF ingresso;
    ingresso.pagine = 1;
    const RisultatoLetturaPDF r = esito_lettura_pdf(prodotti, ingresso, *doc);
    ASSERT_EQ(r.prodotti.size(), std::size(casi));
    for (size_t i = 0; i < std::size(casi); ++i)
        EXPECT_EQ(r.prodotti[i].desc, QString::fromUtf8(casi[i].attesa)) << casi[i].desc;
}

TEST(EsitoLettura, AvvisoDiCoperturaEOrdineDegliAvvisi) {
    QStringList righe;
    for (int i = 0; i < 10; ++i)
        righe << QStringLiteral("%1 confezione %2,50").arg(NOMI[i]).arg(10 + i);
    auto doc = documento(righe);
    // Takes the first `letti` names as products and draws the first `righe_prezzo` rows. A product
    // is matched to its row by name, since it has no price here.
    auto leggi = [&](int letti, int righe_prezzo) {
        std::vector<ProdottoPDF> prodotti;
        for (int i = 0; i < letti; ++i)
            prodotti.push_back(prodotto(NOMI[i]));
        QStringList solo = righe.mid(0, righe_prezzo);
        auto d = documento(solo);
        return esito_lettura_pdf(prodotti, IngressoEsitoPDF{}, *d);
    };
    const QString avviso8 = "Nel PDF ci sono circa 10 righe con un prezzo e ne ho riconosciute 8: "
                            "controlla le righe non capite.";
    const RisultatoLetturaPDF otto = leggi(8, 10);
    EXPECT_TRUE(otto.avvisi.contains(avviso8));
    ASSERT_TRUE(otto.copertura.has_value());
    EXPECT_EQ(*otto.copertura, (CoperturaPDF{10, 8, 10, 0}));
    // The products cover the rows from "Alfa" to "Iota", so "Kappa" and "Lambda" are left. Eight
    // rows out of ten give the notice, while nine out of ten do not.
    ASSERT_EQ(otto.non_capite.size(), 2u);
    EXPECT_EQ(otto.non_capite[0], (std::pair<int64_t, QString>{1, "Kappa confezione 18,50"}));
    EXPECT_EQ(leggi(9, 10).avvisi.filter("righe con un prezzo").size(), 0);
    // 7 rows with a price never give the notice, even with none read.
    EXPECT_EQ(leggi(1, 7).avvisi.filter("righe con un prezzo").size(), 0);

    // Order: the caller's, the field checks', pages, uncertain names, barcodes, coverage.
    std::vector<ProdottoPDF> prodotti = {prodotto("50 ml"), prodotto("75 ml")};
    for (int i = 0; i < 6; ++i)
        prodotti.push_back(
            prodotto(NOMI[i], std::nullopt, 1, i < 2 ? QStringLiteral("80%1").arg(i) : ""));
    // This is "Alfa", the first after the two measures, and it alone accounts for the notice on
    // uncertain names.
    prodotti[2].sicurezza = "bassa";
    IngressoEsitoPDF ingresso;
    ingresso.avvisi = {"Dal lettore"};
    const RisultatoLetturaPDF r = esito_lettura_pdf(prodotti, ingresso, *doc);
    EXPECT_EQ(r.avvisi,
              QStringList({"Dal lettore",
                           "2 prodotti hanno al posto del nome solo una misura (per esempio «200 "
                           "ml»): controlla le descrizioni.",
                           "1 prodotto ha un nome incerto: controlla le descrizioni.",
                           "6 prodotti senza barcode.",
                           "Nel PDF ci sono circa 10 righe con un prezzo e ne ho riconosciute 6: "
                           "controlla le righe non capite."}));
}

TEST(AggiungiScarto, IlTaglioNonSpezzaUnaCoppia) {
    std::vector<CoppiaTesti> scarti;
    // The cut is at 80 characters: 79 letters plus the emoji, which takes two UTF-16 units.
    // Cutting at 80 units would leave half of the pair.
    aggiungi_scarto(scarti, QString(79, u'x') + QStringLiteral(u"\U0001F600") + "coda", "m");
    EXPECT_EQ(scarti.at(0).first, QString(79, u'x') + QStringLiteral(u"\U0001F600"));
    // A text shorter than the limit comes back whole, and a limit of 0 gives an empty text.
    EXPECT_EQ(primi_caratteri_pdf("abc", 5), "abc");
    EXPECT_EQ(primi_caratteri_pdf("abc", 0), "");
}
