/*
 * Checks the reading of a price-list PDF from opening the file to the final result.
 * estrai_prodotti_pdf takes a set of replaceable readers, so the tests hand it lambdas with fixed
 * answers and counters, then look at which ones run, which close the cascade at once and which
 * only compete by score. A real PDF is still needed, because readings are scored against the words
 * on its pages; pdf() draws the same rows that prodotti() returns. Learned layouts and OCR come
 * before the ordinary readers, the improvement step after them, and each can add notices.
 */
#include "pdf/lettori/lettore_geometrico.h"
#include "pdf/lettura/motore_pdf.h"
#include "supporto/ean_di_prova.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// Fourteen names give up to fourteen rows a description of their own; beyond that the modulo used
// below starts over and descriptions repeat.
const QStringList NOMI_MOTORE_PDF = {"Alfa", "Beta",  "Gamma",  "Delta", "Epsilon", "Zeta", "Theta",
                                     "Iota", "Kappa", "Lambda", "Sigma", "Omega",   "Rho",  "Tau"};

// A missing price is an empty optional, not zero; the code-table test tries both.
ProdottoPDF prodotto_motore_pdf(const QString& desc, std::optional<double> prezzo, int pagina = 1,
                                const QString& barcode = {}) {
    ProdottoPDF p;
    p.desc = desc;
    p.prezzo = prezzo;
    p.pagina = pagina;
    p.barcode = barcode;
    p.sicurezza = QStringLiteral("alta");
    return p;
}

// n products named after the rows of the test document; the first `con_barcode` with a valid
// barcode of their own.
std::vector<ProdottoPDF> prodotti(int n, int con_barcode = 0) {
    std::vector<ProdottoPDF> out;
    // Product i costs 10.5 + i, as row i of the page says: product 3 is Crema Delta at 13.5, and
    // its row reads Crema Delta 13,50. Changing one side alone would make the readings disagree
    // with the document. A barcode is 80012345 and i on four digits, twelve in all, completed by
    // the check digit.
    for (int i = 0; i < n; ++i)
        out.push_back(prodotto_motore_pdf(
            QStringLiteral("Crema %1").arg(NOMI_MOTORE_PDF[i % NOMI_MOTORE_PDF.size()]), 10.5 + i,
            1,
            i < con_barcode
                ? con_cifra_controllo(QStringLiteral("80012345%1").arg(i, 4, 10, QLatin1Char('0')))
                : QString()));
    return out;
}

// The reason also serves as a label: with a different one for each reader, a test can tell from
// second where an entry came from.
std::vector<CoppiaTesti> scarti(int n, const QString& motivo = QStringLiteral("riga")) {
    std::vector<CoppiaTesti> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(QStringLiteral("scarto %1").arg(i), motivo);
    return out;
}

// A text PDF of `pagine` pages; the first holds `righe` price rows matching prodotti().
class MotorePdf : public ::testing::Test {
protected:
    // Pages after the first carry text without prices, so they raise the page count without adding
    // price rows. The file is saved under nome in the test's folder; two documents needed at the
    // same time must have different names, as in the OCR test with its copy.
    QString pdf(int righe = 5, int pagine = 1, const QString& nome = QStringLiteral("l.pdf")) {
        PdfDiProva pdf;
        for (int n = 0; n < pagine; ++n) {
            PaginaDiProva& pagina = pdf.pagina();
            if (n == 0)
                for (int i = 0; i < righe; ++i)
                    pagina.testo(50, 80 + 20 * i,
                                 QStringLiteral("Crema %1 %2,50")
                                     .arg(NOMI_MOTORE_PDF[i % NOMI_MOTORE_PDF.size()])
                                     .arg(10 + i));
            else
                pagina.testo(50, 80, QStringLiteral("Pagina di testo numero %1").arg(n + 1));
        }
        return pdf.salva(cartella_.filePath(nome));
    }

    // Lives as long as one test, since gtest builds a new fixture for each; paths returned by
    // pdf() are good until then.
    QTemporaryDir cartella_;
};

// The lambda keeps copies of p and s and builds a new reading at each call, so edits made by a
// later step do not reach the next read. chiamate is a bare pointer: the counter has to outlive
// the reader.
LettoriPDF::LettoreConScarti con_scarti(std::vector<ProdottoPDF> p, std::vector<CoppiaTesti> s = {},
                                        int* chiamate = nullptr) {
    return [p, s, chiamate](DocumentoPDF&) {
        if (chiamate)
            ++*chiamate;
        return LetturaPDF{p, s};
    };
}

// The counterpart for readers that return products alone and have no way to report discarded rows.
LettoriPDF::Lettore senza_scarti(std::vector<ProdottoPDF> p, int* chiamate = nullptr) {
    return [p, chiamate](DocumentoPDF&) {
        if (chiamate)
            ++*chiamate;
        return p;
    };
}

const QString AVVISO_SERVE_OCR =
    QStringLiteral("Questo PDF non ha testo leggibile (scansione, solo immagini, oppure font "
                   "speciali): per leggerlo serve il riconoscimento del testo (OCR).");

} // namespace

// Opening comes before everything else. Its failure is reported in errore instead of being thrown,
// and the counter proves that no reader was tried.
TEST_F(MotorePdf, UnFileCheNonSiApreDaLErroreELaCascataNonParte) {
    const QString rotto = cartella_.filePath(QStringLiteral("rotto.pdf"));
    QFile f(rotto);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("non sono un pdf");
    f.close();
    int chiamate = 0;
    LettoriPDF l;
    l.geometria = con_scarti(prodotti(3), {}, &chiamate);
    const RisultatoLetturaPDF r = estrai_prodotti_pdf(rotto, true, true, {}, {}, l);
    ASSERT_TRUE(r.fallito());
    EXPECT_TRUE(r.errore->startsWith(QStringLiteral("Impossibile aprire questo PDF.\n")));
    EXPECT_EQ(chiamate, 0);
}

// An empty set of readers is allowed, and the missing ones are skipped. With no products, all four
// checked fields are listed as problems, while the page count still comes from the document.
TEST_F(MotorePdf, SenzaLettoriNessunoConLeSolePagine) {
    const RisultatoLetturaPDF r = estrai_prodotti_pdf(pdf(3, 2), true, true, {}, {}, LettoriPDF{});
    ASSERT_FALSE(r.fallito());
    EXPECT_EQ(r.metodo, "nessuno");
    EXPECT_TRUE(r.prodotti.empty());
    EXPECT_EQ(r.pagine, 2);
    EXPECT_EQ(r.impronta, "");
    EXPECT_FALSE(r.serve_ocr);
    EXPECT_FALSE(r.ocr);
    EXPECT_EQ(r.problemi, QStringList({"descrizione", "prezzo", "iva", "categoria"}));
}

// 25 + 10 + 10 discarded rows arrive in reader order and are cut at 40. The headed table fills 0
// to 24, the tables 25 to 34, and just five of the geometric reader's ten remain, at 35 to 39.
TEST_F(MotorePdf, TuttiVuotiDannoNessunoConGliScartiDiOgniCandidatoAlPiuQuaranta) {
    LettoriPDF l;
    l.tabella_ean = senza_scarti({});
    l.tabella_intestata = con_scarti({}, scarti(25, "intestata"));
    l.tabelle = con_scarti({}, scarti(10, "tabelle"));
    l.geometria = con_scarti({}, scarti(10, "geometrico"));
    const RisultatoLetturaPDF r = estrai_prodotti_pdf(pdf(), true, true, {}, {}, l);
    EXPECT_EQ(r.metodo, "nessuno");
    ASSERT_EQ(r.scarti.size(), 40u);
    EXPECT_EQ(r.scarti[0].second, "intestata");
    EXPECT_EQ(r.scarti[24].second, "intestata");
    EXPECT_EQ(r.scarti[25].second, "tabelle");
    EXPECT_EQ(r.scarti[35].second, "geometrico");
}

TEST_F(MotorePdf, ModelloAppresoPresoConTreProdottiCoerentiENonMigliorato) {
    int usi = 0;
    int migliorie = 0;
    LettoriPDF l;
    l.impronta_layout = [](DocumentoPDF&) { return QStringLiteral("0123456789abcdef"); };
    l.modello_per_impronta = [](const QString& impronta,
                                const QString& file) -> std::optional<ModelloSalvatoPDF> {
        // Answers only to the expected key and path, so a read that passed on anything else would
        // find no layout.
        if (impronta != "0123456789abcdef" || file != "/modelli.json")
            return std::nullopt;
        return ModelloSalvatoPDF{};
    };
    l.conta_uso_modello = [&](const QString&, const QString&) { ++usi; };
    l.migliora_per_pagina = [&](DocumentoPDF&, std::vector<ProdottoPDF>&) {
        ++migliorie;
        return std::vector<int>{1};
    };
    l.geometria = con_scarti(prodotti(1));

    // The reader below holds letti by reference, so assigning to it changes what the next read
    // gets without rebuilding l.
    std::vector<ProdottoPDF> letti = prodotti(3);
    l.geometria_con_colonne = [&](DocumentoPDF&, const ModelloSalvatoPDF&) {
        return LetturaPDF{letti, scarti(2)};
    };
    const QString file = pdf(3);
    // Three coherent products are enough for a learned layout to close the read. Its use is
    // counted once, the two rows it set aside are not reported, and the improvement step is left
    // out.
    RisultatoLetturaPDF r = estrai_prodotti_pdf(file, true, true, {}, "/modelli.json", l);
    EXPECT_EQ(r.metodo, "modello_appreso");
    EXPECT_EQ(r.prodotti.size(), 3u);
    EXPECT_TRUE(r.scarti.empty());
    EXPECT_EQ(r.impronta, "0123456789abcdef");
    ASSERT_FALSE(r.avvisi.isEmpty());
    EXPECT_EQ(r.avvisi[0], "Ho riconosciuto il modo di impaginare di questo fornitore e ho usato "
                           "le colonne che avevi confermato.");
    EXPECT_EQ(usi, 1);
    EXPECT_EQ(migliorie, 0);

    // Two products, no learned layouts wanted, or no learned-layouts file: the cascade goes on.
    letti = prodotti(2);
    EXPECT_EQ(estrai_prodotti_pdf(file, true, true, {}, "/modelli.json", l).metodo, "geometrico");
    letti = prodotti(3);
    EXPECT_EQ(estrai_prodotti_pdf(file, false, true, {}, "/modelli.json", l).metodo, "geometrico");
    EXPECT_EQ(estrai_prodotti_pdf(file, true, true, {}, {}, l).metodo, "geometrico");
    // The two-product read did find the layout, yet the count has not moved: a use is counted once
    // the reading is accepted, not when the layout is looked up.
    EXPECT_EQ(usi, 1);
}

// Neither an unbelievable reading nor an exception from the learned layout ends the read; both
// times the geometric reader's single product is returned.
TEST_F(MotorePdf, ModelloAppresoIncoerenteOGuastoLasciaProseguire) {
    LettoriPDF l;
    l.impronta_layout = [](DocumentoPDF&) { return QStringLiteral("0123456789abcdef"); };
    l.modello_per_impronta = [](const QString&, const QString&) {
        return std::optional<ModelloSalvatoPDF>(ModelloSalvatoPDF{});
    };
    l.geometria = con_scarti(prodotti(1));
    // Three names and prices the document does not hold: not coherent.
    l.geometria_con_colonne = [](DocumentoPDF&, const ModelloSalvatoPDF&) {
        // Six products clear the minimum of three, so it is their absence from the page text that
        // gets the reading refused.
        return LetturaPDF{{prodotto_motore_pdf("Uno", 1), prodotto_motore_pdf("Due", 2),
                           prodotto_motore_pdf("Tre", 3), prodotto_motore_pdf("Quattro", 4),
                           prodotto_motore_pdf("Cinque", 5), prodotto_motore_pdf("Sei", 6)},
                          {}};
    };
    const QString file = pdf(3);
    EXPECT_EQ(estrai_prodotti_pdf(file, true, true, {}, "/m.json", l).metodo, "geometrico");
    l.geometria_con_colonne = [](DocumentoPDF&, const ModelloSalvatoPDF&) -> LetturaPDF {
        throw std::runtime_error("guasto");
    };
    EXPECT_EQ(estrai_prodotti_pdf(file, true, true, {}, "/m.json", l).metodo, "geometrico");
    // A fingerprint that fails is empty text.
    l.impronta_layout = [](DocumentoPDF&) -> QString { throw std::runtime_error("guasto"); };
    EXPECT_EQ(estrai_prodotti_pdf(file, true, true, {}, "/m.json", l).impronta, "");
}

// Five products are enough for a price-change list to close the read with its discarded rows and
// without the improvement step.
TEST_F(MotorePdf, ElencoDiVariazioniConCinqueProdottiChiudeConQuattroNo) {
    int migliorie = 0;
    LettoriPDF l;
    l.pdf_di_variazioni = [](DocumentoPDF&) { return true; };
    l.migliora_per_pagina = [&](DocumentoPDF&, std::vector<ProdottoPDF>&) {
        ++migliorie;
        return std::vector<int>{};
    };
    l.geometria = con_scarti(prodotti(2));
    l.variazioni_prezzo = con_scarti(prodotti(5), scarti(1, "variazione"));
    const QString file = pdf();
    RisultatoLetturaPDF r = estrai_prodotti_pdf(file, true, true, {}, {}, l);
    EXPECT_EQ(r.metodo, "variazioni_prezzo");
    EXPECT_EQ(r.scarti.size(), 1u);
    // value(0) gives an empty string when there are no notices, so a missing one fails the check
    // instead of reading past the end of the list.
    EXPECT_EQ(r.avvisi.value(0), "È un elenco di variazioni: ho preso il prezzo NUOVO di ogni "
                                 "prodotto, non quello attuale.");
    EXPECT_EQ(migliorie, 0);

    // With four products the variation reading is dropped, although it holds more than the two of
    // the geometric reader, and the ordinary path runs with its improvement step.
    l.variazioni_prezzo = con_scarti(prodotti(4));
    r = estrai_prodotti_pdf(file, true, true, {}, {}, l);
    EXPECT_EQ(r.metodo, "geometrico");
    EXPECT_EQ(r.prodotti.size(), 2u);
    EXPECT_EQ(migliorie, 1);

    // A failing variation reader ends the read.
    l.variazioni_prezzo = [](DocumentoPDF&) -> LetturaPDF { throw std::runtime_error("guasto"); };
    // No fallback is tried here: the exception reaches the caller, whereas one from a learned
    // layout is passed over.
    EXPECT_THROW(estrai_prodotti_pdf(file, true, true, {}, {}, l), std::runtime_error);
}

// Rotated text has a reader of its own and skips the contest, so candidati stays 0. Unlike a
// learned layout or a price-change list, its products still go through the improvement step.
TEST_F(MotorePdf, TestoDiLatoChiudeConIlLettoreGeometricoEPassaAlMiglioramento) {
    int migliorie = 0;
    int candidati = 0;
    LettoriPDF l;
    l.testo_di_lato = [](DocumentoPDF&) { return true; };
    l.geometria_di_lato = con_scarti(prodotti(3), scarti(2));
    l.geometria = con_scarti(prodotti(1), {}, &candidati);
    l.migliora_per_pagina = [&](DocumentoPDF&, std::vector<ProdottoPDF>&) {
        ++migliorie;
        return std::vector<int>{};
    };
    const QString file = pdf();
    RisultatoLetturaPDF r = estrai_prodotti_pdf(file, true, true, {}, {}, l);
    EXPECT_EQ(r.metodo, "geometrico");
    EXPECT_EQ(r.prodotti.size(), 3u);
    EXPECT_EQ(r.scarti.size(), 2u);
    EXPECT_EQ(r.avvisi.value(0), "Il testo del PDF è ruotato o capovolto: l'ho rimesso in verso "
                                 "prima di leggerlo.");
    EXPECT_EQ(migliorie, 1);
    EXPECT_EQ(candidati, 0);

    // A failing test counts as no, a failing reader as an empty reading.
    l.testo_di_lato = [](DocumentoPDF&) -> bool { throw std::runtime_error("guasto"); };
    r = estrai_prodotti_pdf(file, true, true, {}, {}, l);
    EXPECT_EQ(r.prodotti.size(), 1u);
    l.testo_di_lato = [](DocumentoPDF&) { return true; };
    l.geometria_di_lato = [](DocumentoPDF&) -> LetturaPDF { throw std::runtime_error("guasto"); };
    r = estrai_prodotti_pdf(file, true, true, {}, {}, l);
    EXPECT_EQ(r.prodotti.size(), 1u);
    // Each of the two failures led back to the usual cascade, with one call of the geometric
    // reader.
    EXPECT_EQ(candidati, 2);
}

// Three conditions have to hold together: at least five products, every price present and above
// zero, and no more than one discarded row for every five products. So 1 for 5 passes, 2 for 5
// does not, and 2 for 10 passes again.
TEST_F(MotorePdf, TabellaCodiceCandidataSoloConPrezziEScartiEntroUnQuinto) {
    struct Caso {
        const char* nome;
        std::vector<ProdottoPDF> prodotti;
        int scarti;
        const char* metodo;
    };
    std::vector<ProdottoPDF> con_zero = prodotti(5);
    con_zero[3].prezzo = 0.0;
    std::vector<ProdottoPDF> senza_prezzo = prodotti(5);
    senza_prezzo[4].prezzo.reset();
    const std::vector<Caso> casi = {
        {"cinque e uno scarto", prodotti(5), 1, "tabella_codice"},
        {"cinque e due scarti", prodotti(5), 2, "nessuno"},
        {"dieci e due scarti", prodotti(10), 2, "tabella_codice"},
        {"quattro", prodotti(4), 0, "nessuno"},
        {"un prezzo zero", con_zero, 0, "nessuno"},
        {"un prezzo mancante", senza_prezzo, 0, "nessuno"},
    };
    const QString file = pdf(10);
    for (const Caso& c : casi) {
        // A new set for each case: with the code table as its only reader, nessuno means that the
        // reading was not admitted as a candidate.
        LettoriPDF l;
        l.tabella_codice = con_scarti(c.prodotti, scarti(c.scarti));
        EXPECT_EQ(estrai_prodotti_pdf(file, true, true, {}, {}, l).metodo, c.metodo) << c.nome;
    }
    // A failing code table is an empty reading.
    LettoriPDF l;
    l.tabella_codice = [](DocumentoPDF&) -> LetturaPDF { throw std::runtime_error("guasto"); };
    EXPECT_EQ(estrai_prodotti_pdf(file, true, true, {}, {}, l).metodo, "nessuno");
}

// The code table already has an admissible reading, six products with one discarded row, but it
// has to wait for the contest. Twelve products with eight barcodes from the EAN table end the
// cascade before that, and the code table's discarded row must not turn up in the result.
TEST_F(MotorePdf, TabellaEanCheBastaChiudeSenzaScartiEGliAltriNonLeggono) {
    int dopo = 0;
    LettoriPDF l;
    l.tabella_codice = con_scarti(prodotti(6), scarti(1));
    l.tabella_ean = senza_scarti(prodotti(12, 8));
    l.listino_codici = senza_scarti(prodotti(5, 5), &dopo);
    l.geometria = con_scarti(prodotti(14), {}, &dopo);
    const QString file = pdf(14);
    RisultatoLetturaPDF r = estrai_prodotti_pdf(file, true, true, {}, {}, l);
    EXPECT_EQ(r.metodo, "tabella_ean");
    EXPECT_TRUE(r.scarti.empty());
    EXPECT_EQ(dopo, 0);

    // Seven barcodes are not enough: it is a candidate and the others read.
    l.tabella_ean = senza_scarti(prodotti(12, 7));
    estrai_prodotti_pdf(file, true, true, {}, {}, l);
    // One call from the column list and one from the geometric reader. Which reading wins is left
    // open here.
    EXPECT_EQ(dopo, 2);
}

// At eleven products the method is nessuno even though no other reader found anything: below
// twelve this reading is thrown away, not scored. The headed table comes later in the cascade, so
// its counter tells whether the read went on.
TEST_F(MotorePdf, ListinoIvaDiDodiciChiudeDiUndiciNonEntraInGara) {
    int intestata = 0;
    LettoriPDF l;
    l.listino_pubblico_iva = senza_scarti(prodotti(12));
    l.tabella_intestata = con_scarti({}, {}, &intestata);
    const QString file = pdf(12);
    EXPECT_EQ(estrai_prodotti_pdf(file, true, true, {}, {}, l).metodo, "listino_iva");
    EXPECT_EQ(intestata, 0);
    l.listino_pubblico_iva = senza_scarti(prodotti(11));
    const RisultatoLetturaPDF r = estrai_prodotti_pdf(file, true, true, {}, {}, l);
    EXPECT_EQ(r.metodo, "nessuno");
    EXPECT_TRUE(r.prodotti.empty());
    EXPECT_EQ(intestata, 1);
}

TEST_F(MotorePdf, CatalogoSoloQuandoNessunListinoBasta) {
    int catalogo = 0;
    LettoriPDF l;
    // The counter is what matters here: it tells a catalogue that was not read from one that was
    // read and lost the contest.
    l.catalogo_prezzi = senza_scarti(prodotti(3), &catalogo);
    l.listino_codici = senza_scarti(prodotti(12, 12));
    const QString file = pdf(12);
    EXPECT_EQ(estrai_prodotti_pdf(file, true, true, {}, {}, l).metodo, "listino");
    EXPECT_EQ(catalogo, 0);
    // Emptied so that the block list alone has to keep the catalogue from being read.
    l.listino_codici = {};
    l.listino_blocchi = senza_scarti(prodotti(12, 12));
    EXPECT_EQ(estrai_prodotti_pdf(file, true, true, {}, {}, l).metodo, "listino_blocchi");
    EXPECT_EQ(catalogo, 0);
    // Two products do not suffice, so the catalogue is read and its three win the contest.
    l.listino_blocchi = senza_scarti(prodotti(2));
    EXPECT_EQ(estrai_prodotti_pdf(file, true, true, {}, {}, l).metodo, "catalogo");
    EXPECT_EQ(catalogo, 1);
}

// Twelve products let the headed table close the cascade, unless an earlier reading already has
// eight with a barcode. The column list therefore has to be read before it, because its barcodes
// decide whether the table may close.
TEST_F(MotorePdf, TabellaIntestataDiDodiciChiudeSalvoOttoBarcodeAltrove) {
    int dopo = 0;
    LettoriPDF l;
    l.tabella_intestata = con_scarti(prodotti(12), scarti(3));
    l.tabelle = con_scarti({}, {}, &dopo);
    l.geometria = con_scarti({}, {}, &dopo);
    // Eight products but only seven barcodes, one short, so the headed table still closes.
    l.listino_codici = senza_scarti(prodotti(8, 7));
    const QString file = pdf(12);
    RisultatoLetturaPDF r = estrai_prodotti_pdf(file, true, true, {}, {}, l);
    EXPECT_EQ(r.metodo, "tabella_intestata");
    EXPECT_EQ(r.scarti.size(), 3u);
    EXPECT_EQ(dopo, 0);

    // Eight products with a barcode in the column list: the headed table only competes.
    l.listino_codici = senza_scarti(prodotti(8, 8));
    r = estrai_prodotti_pdf(file, true, true, {}, {}, l);
    EXPECT_EQ(dopo, 2);
    EXPECT_EQ(r.metodo, "tabella_intestata"); // more products explain more rows
    // Eleven is under the closing number, but unlike the listino_iva reading this one stays in the
    // contest, where it beats the eight products of the column list.
    l.tabella_intestata = con_scarti(prodotti(11));
    EXPECT_EQ(estrai_prodotti_pdf(file, true, true, {}, {}, l).metodo, "tabella_intestata");

    // A failing headed table ends the read.
    l.tabella_intestata = [](DocumentoPDF&) -> LetturaPDF { throw std::runtime_error("x"); };
    EXPECT_THROW(estrai_prodotti_pdf(file, true, true, {}, {}, l), std::runtime_error);
}

TEST_F(MotorePdf, SchedeSoloQuandoNessunCandidatoBastaConLePagineVuote) {
    int schede = 0;
    LettoriPDF l;
    l.schede = [&](DocumentoPDF&) {
        ++schede;
        // The third value is the number of pages without text. It travels with the products and
        // ends up in the notice checked below.
        return LetturaSchedePDF{prodotti(2), scarti(1), 3};
    };
    const QString file = pdf(14);
    RisultatoLetturaPDF r = estrai_prodotti_pdf(file, true, true, {}, {}, l);
    EXPECT_EQ(r.metodo, "schede");
    EXPECT_TRUE(r.avvisi.contains("3 pagine senza testo (solo foto): non le ho lette."));
    l.listino_codici = senza_scarti(prodotti(14, 14));
    r = estrai_prodotti_pdf(file, true, true, {}, {}, l);
    // Still 1 from the first read: fourteen products with barcodes in the column list make this
    // reader unnecessary.
    EXPECT_EQ(schede, 1);
    EXPECT_EQ(r.metodo, "listino");
}

TEST_F(MotorePdf, LaGaraPremiaLaLetturaMiglioreEAParitaLaPrima) {
    const QString file = pdf(6);
    LettoriPDF l;
    // Equal readings get equal scores, so the order of the readers decides, and tabella_ean stands
    // ahead of listino.
    l.tabella_ean = senza_scarti(prodotti(6));
    l.listino_codici = senza_scarti(prodotti(6));
    EXPECT_EQ(estrai_prodotti_pdf(file, true, true, {}, {}, l).metodo, "tabella_ean");
    // Two of the six rows on the page are now explained, against all six by the later reader:
    // order settles ties and nothing more.
    l.tabella_ean = senza_scarti(prodotti(2));
    EXPECT_EQ(estrai_prodotti_pdf(file, true, true, {}, {}, l).metodo, "listino");
    // A reading with products beats every empty one, wherever it stands.
    l.tabella_ean = senza_scarti({});
    l.listino_codici = senza_scarti({});
    // Neither this name nor this price is on the page, so the document does not support the
    // reading at all, and it is still preferred to an empty result.
    l.geometria = con_scarti({prodotto_motore_pdf("Nessun nome qui", 99)});
    EXPECT_EQ(estrai_prodotti_pdf(file, true, true, {}, {}, l).metodo, "geometrico");
}

// Coherence is rounded to one decimal and the plausible share to two, so small differences do not
// decide a contest. 0.25, 0.75, 0.125 and 0.375 are exact in binary and therefore real ties, which
// go to the even digit: 0.2, 0.8, 0.12 and 0.38. Plain rounding up would give 0.3 and 0.13 for the
// first and third.
TEST(PunteggioPdf, ArrotondaAlPariSulValoreBinarioEConfrontaInOrdine) {
    EXPECT_EQ(punteggio_pdf(0.66, 0.5, 0.5, 1, 1).coerenza, 0.7);
    EXPECT_EQ(punteggio_pdf(0.74, 0.5, 0.5, 1, 1).coerenza, 0.7);
    EXPECT_EQ(punteggio_pdf(0.25, 0.5, 0.5, 1, 1).coerenza, 0.2);
    EXPECT_EQ(punteggio_pdf(0.75, 0.5, 0.5, 1, 1).coerenza, 0.8);
    EXPECT_EQ(punteggio_pdf(0.5, 0.125, 0.5, 1, 1).credibili, 0.12);
    EXPECT_EQ(punteggio_pdf(0.5, 0.375, 0.5, 1, 1).credibili, 0.38);

    // 0.66 and 0.74 tie on coherence: the plausible share decides.
    const std::vector<PunteggioPDF> a = {punteggio_pdf(0.74, 0.8, 0.9, 10, 10),
                                         punteggio_pdf(0.66, 0.9, 0.1, 0, 3)};
    // The second wins with 0.9 against 0.8 although its remaining values are all lower: the
    // comparison stops at the first difference.
    EXPECT_EQ(indice_vincitore_pdf(a), 1u);
    // Equal scores: the earlier wins.
    const std::vector<PunteggioPDF> b = {punteggio_pdf(0.5, 0.5, 0.5, 2, 4),
                                         punteggio_pdf(0.5, 0.5, 0.5, 2, 4)};
    EXPECT_EQ(indice_vincitore_pdf(b), 0u);
    // Only the product count differs.
    const std::vector<PunteggioPDF> c = {{}, punteggio_pdf(0, 0, 0, 0, 1)};
    EXPECT_EQ(indice_vincitore_pdf(c), 1u);
    // An empty list answers 0 as well, so a caller has to know that there is a candidate before
    // using the index.
    EXPECT_EQ(indice_vincitore_pdf({}), 0u);
}

TEST_F(MotorePdf, MiglioramentoConAvvisoEGuastoCheTieneLeModificheGiaFatte) {
    LettoriPDF l;
    l.geometria = con_scarti(prodotti(3));
    // The step edits the products in place and returns the page numbers that the notice will list.
    l.migliora_per_pagina = [](DocumentoPDF&, std::vector<ProdottoPDF>& p) {
        p[0].desc = QStringLiteral("Crema Alfa riletta");
        return std::vector<int>{1, 3};
    };
    const QString file = pdf(3);
    RisultatoLetturaPDF r = estrai_prodotti_pdf(file, true, true, {}, {}, l);
    EXPECT_EQ(r.prodotti[0].desc, "Crema Alfa riletta");
    EXPECT_EQ(r.avvisi.value(0), "Ho riletto con un lettore più preciso le pagine: 1, 3.");

    // Throws after its first edit. The barcode stays because the vector was changed in place, but
    // with no pages returned there is nothing to announce, so the notice is missing.
    l.migliora_per_pagina = [](DocumentoPDF&, std::vector<ProdottoPDF>& p) -> std::vector<int> {
        p[1].barcode = QStringLiteral("8001234567895");
        throw std::runtime_error("guasto a metà");
    };
    r = estrai_prodotti_pdf(file, true, true, {}, {}, l);
    ASSERT_EQ(r.prodotti.size(), 3u);
    EXPECT_EQ(r.prodotti[1].barcode, "8001234567895");
    for (const QString& a : r.avvisi)
        EXPECT_FALSE(a.startsWith("Ho riletto"));
}

TEST_F(MotorePdf, ScansioneSenzaOcrDaServeOcrConLAvvisoInFondo) {
    LettoriPDF l;
    // Page indexes given by pagine_da_ocr start at 0, while the page lists in InfoOCR and the
    // pagina of a product start at 1.
    l.pagine_da_ocr = [](DocumentoPDF&) { return std::vector<int>{0}; };
    l.geometria = con_scarti(prodotti(3));
    const QString file = pdf(3);
    // ocr_installato is not set here and counts as not installed, like the false returned below.
    // The read goes on with the text there is and merely flags what is needed.
    RisultatoLetturaPDF r = estrai_prodotti_pdf(file, true, true, {}, {}, l);
    EXPECT_TRUE(r.serve_ocr);
    EXPECT_FALSE(r.ocr_non_riuscito);
    EXPECT_EQ(r.prodotti.size(), 3u);
    ASSERT_FALSE(r.avvisi.isEmpty());
    EXPECT_EQ(r.avvisi.last(), AVVISO_SERVE_OCR);

    l.ocr_installato = [] { return false; };
    EXPECT_TRUE(estrai_prodotti_pdf(file, true, true, {}, {}, l).serve_ocr);
    // Without OCR wanted, or with no page to recognise, nothing is noted.
    EXPECT_FALSE(estrai_prodotti_pdf(file, true, false, {}, {}, l).serve_ocr);
    l.pagine_da_ocr = [](DocumentoPDF&) { return std::vector<int>{}; };
    EXPECT_FALSE(estrai_prodotti_pdf(file, true, true, {}, {}, l).serve_ocr);
}

TEST_F(MotorePdf, OcrRiuscitoLeggeLaCopiaERipristinaDallOriginale) {
    // One page against ten, so r.pagine shows which of the two was read. The ten pages also keep
    // the single recognised page under half of the document, which selects the wording of the
    // notice checked at the end.
    const QString originale = pdf(3, 1, QStringLiteral("originale.pdf"));
    const QString copia = pdf(3, 10, QStringLiteral("copia.pdf"));
    QString letto_da;
    std::vector<int64_t> solo_ocr_dati;
    int avanzamenti = 0;
    LettoriPDF l;
    l.pagine_da_ocr = [](DocumentoPDF&) { return std::vector<int>{0}; };
    l.ocr_installato = [] { return true; };
    l.rendi_ricercabile = [&](const QString& percorso, DocumentoPDF& doc,
                              const FunzioneAvanzamento& avanza) {
        EXPECT_EQ(percorso, originale);
        EXPECT_EQ(doc.pagine(), 1);
        // A read can be started without a progress callback, so the function may be empty here.
        if (avanza)
            avanza(1, 1);
        InfoOCR info;
        info.pagine_ocr = 1;
        info.pagine_solo_ocr = {1};
        return CopiaRicercabilePDF{copia, info, {}};
    };
    // Runs on the products read from the copy but receives the path of the original, together with
    // the pages whose text comes from OCR alone. It edits the products in place, which is how
    // codforn reaches the result.
    l.arricchisci_da_originale = [&](std::vector<ProdottoPDF>& p, const QString& percorso,
                                     const std::vector<int64_t>& solo_ocr) {
        letto_da = percorso;
        solo_ocr_dati = solo_ocr;
        p[0].codforn = QStringLiteral("AB123");
    };
    l.geometria = con_scarti(prodotti(3));
    const RisultatoLetturaPDF r = estrai_prodotti_pdf(
        originale, true, true, [&](int, int) { ++avanzamenti; }, {}, l);
    EXPECT_EQ(r.pagine, 10); // the copy's pages
    // The result names the file that was passed in, not the searchable copy that was read in its
    // place.
    EXPECT_EQ(r.origine, originale);
    ASSERT_TRUE(r.ocr);
    EXPECT_EQ(r.ocr->pagine_solo_ocr, std::vector<int64_t>{1});
    EXPECT_EQ(letto_da, originale);
    EXPECT_EQ(solo_ocr_dati, std::vector<int64_t>{1});
    EXPECT_EQ(r.prodotti[0].codforn, "AB123");
    EXPECT_EQ(avanzamenti, 1);
    EXPECT_FALSE(r.serve_ocr);
    EXPECT_FALSE(r.ocr_non_riuscito);
    EXPECT_EQ(r.avvisi.value(0), "Una pagina è un\u2019immagine (1): ho riconosciuto il testo con "
                                 "l'OCR. Controlla bene prezzi e barcode di quelle pagine.");
}

TEST_F(MotorePdf, LePagineIlleggibiliDellOcrSonoNominateNegliAvvisi) {
    const QString file = pdf(3, 4);
    LettoriPDF l;
    l.pagine_da_ocr = [](DocumentoPDF&) { return std::vector<int>{0, 1, 2, 3}; };
    l.ocr_installato = [] { return true; };
    l.rendi_ricercabile = [&](const QString&, DocumentoPDF&, const FunzioneAvanzamento&) {
        InfoOCR info;
        info.pagine_ocr = 4;
        info.pagine_solo_ocr = {1, 2, 3, 4};
        // Each unreadable page gets a notice of its own; the filter count of 2 shows that pages 1
        // and 3 are not named.
        info.pagine_illeggibili = {2, 4};
        // The document itself stands in as the copy: it opens, and it holds the rows that the
        // geometric reader returns.
        return CopiaRicercabilePDF{file, info, {}};
    };
    l.geometria = con_scarti(prodotti(3));
    const RisultatoLetturaPDF r = estrai_prodotti_pdf(file, true, true, {}, {}, l);
    EXPECT_TRUE(r.avvisi.contains(QStringLiteral("pagina 2: non leggibile")))
        << r.avvisi.join('|').toStdString();
    EXPECT_TRUE(r.avvisi.contains(QStringLiteral("pagina 4: non leggibile")));
    EXPECT_EQ(r.avvisi.filter(QStringLiteral("non leggibile")).size(), 2);
    EXPECT_EQ(r.ocr->pagine_illeggibili, (std::vector<int64_t>{2, 4}));
}

// The same two readers give different winners. After OCR, a code table with five products and one
// discarded row ends the cascade; without it that reading only waits as a candidate, and the EAN
// table closes first. The second call turns OCR off through its third argument.
TEST_F(MotorePdf, DopoLOcrLaTabellaCodiceChiudeSubito) {
    const QString file = pdf(12);
    LettoriPDF l;
    l.pagine_da_ocr = [](DocumentoPDF&) { return std::vector<int>{0}; };
    l.ocr_installato = [] { return true; };
    l.rendi_ricercabile = [&](const QString&, DocumentoPDF&, const FunzioneAvanzamento&) {
        // An InfoOCR left at its defaults is enough: the copy that was produced and opened makes
        // the read count as recognised, not the page numbers.
        return CopiaRicercabilePDF{file, InfoOCR{}, {}};
    };
    l.tabella_codice = con_scarti(prodotti(5), scarti(1));
    l.tabella_ean = senza_scarti(prodotti(12, 12));
    EXPECT_EQ(estrai_prodotti_pdf(file, true, true, {}, {}, l).metodo, "tabella_codice");
    EXPECT_EQ(estrai_prodotti_pdf(file, true, false, {}, {}, l).metodo, "tabella_ean");
}

TEST_F(MotorePdf, OcrFallitoProsegueSulFileESegnaIlRisultato) {
    const QString file = pdf(3);
    LettoriPDF l;
    l.pagine_da_ocr = [](DocumentoPDF&) { return std::vector<int>{0}; };
    l.ocr_installato = [] { return true; };
    l.geometria = con_scarti(prodotti(3));
    struct Caso {
        const char* nome;
        std::function<CopiaRicercabilePDF()> copia;
        // The expected ocr_non_riuscito. It is false only where OCR stopped because the text was
        // already there, which is not a failure.
        bool segnato;
    };
    const std::vector<Caso> casi = {
        {"testo già presente",
         [] {
             return CopiaRicercabilePDF{std::nullopt, {}, MOTIVO_OCR_TESTO_PRESENTE};
         },
         false},
        {"riconoscimento fallito",
         [] {
             return CopiaRicercabilePDF{
                 std::nullopt, {}, "il riconoscimento del testo non è riuscito"};
         },
         true},
        {"eccezione", []() -> CopiaRicercabilePDF { throw std::runtime_error("guasto"); }, true},
        {"copia che non si apre",
         [] {
             return CopiaRicercabilePDF{QStringLiteral("/non/esiste.pdf"), {}, {}};
         },
         true},
    };
    for (const Caso& c : casi) {
        // Holds c by reference and is replaced at every turn, so it must not be called once its
        // turn of the loop is over.
        l.rendi_ricercabile = [&](const QString&, DocumentoPDF&, const FunzioneAvanzamento&) {
            return c.copia();
        };
        const RisultatoLetturaPDF r = estrai_prodotti_pdf(file, true, true, {}, {}, l);
        EXPECT_EQ(r.ocr_non_riuscito, c.segnato) << c.nome;
        // All four outcomes fall back to the file passed in, so the products are still read.
        // serve_ocr stays false because the engine is installed; the trouble is told by the other
        // flag.
        EXPECT_EQ(r.prodotti.size(), 3u) << c.nome;
        EXPECT_FALSE(r.ocr) << c.nome;
        EXPECT_FALSE(r.serve_ocr) << c.nome;
        EXPECT_EQ(risultato_da_json(risultato_a_json(r)).ocr_non_riuscito, c.segnato) << c.nome;
    }
}

TEST(AvvisoOcrPdf, IlTestoSecondoLePagineRiparateESoloOcr) {
    // Products on pages 3 and 4. The notice on repaired fonts ignores them and counts every
    // OCR-only page, so 5, 6 and 7 give 3; the notice on image pages names only pages that hold a
    // product.
    std::vector<ProdottoPDF> su_tre = {prodotto_motore_pdf("A", 1, 3),
                                       prodotto_motore_pdf("B", 1, 4)};
    InfoOCR riparate;
    riparate.pagine_riparate = {1, 2};
    riparate.pagine_solo_ocr = {5, 6, 7};
    EXPECT_EQ(avviso_ocr_pdf(riparate, 10, su_tre),
              "Questo PDF ha i font con cifre e lettere speciali scambiate: ho corretto il testo "
              "di 2 pagine confrontandolo con l'OCR. Le altre pagine (3) le ho lette solo con "
              "l'OCR: controlla prezzi e barcode.");
    riparate.pagine_solo_ocr.clear();
    EXPECT_EQ(avviso_ocr_pdf(riparate, 10, su_tre),
              "Questo PDF ha i font con cifre e lettere speciali scambiate: ho corretto il testo "
              "di 2 pagine confrontandolo con l'OCR.");

    InfoOCR due_immagini;
    // Page 7 has no product, so only 3 is named and the sentence is in the singular. Two pages of
    // ten are under half, which keeps the wording for a whole scan away.
    due_immagini.pagine_solo_ocr = {3, 7};
    EXPECT_EQ(avviso_ocr_pdf(due_immagini, 10, su_tre),
              "Una pagina è un\u2019immagine (3): ho riconosciuto il testo con l'OCR. Controlla "
              "bene prezzi e barcode di quelle pagine.");
    // With no product on those pages there is no price or barcode to check, so the notice is
    // empty.
    EXPECT_EQ(avviso_ocr_pdf(due_immagini, 10, {}), "");
    // Page 7 drops out again; two pages remain and the sentence turns plural.
    due_immagini.pagine_solo_ocr = {7, 3, 4};
    EXPECT_EQ(avviso_ocr_pdf(due_immagini, 10, su_tre),
              "2 pagine sono immagini (3, 4): ho riconosciuto il testo con l'OCR. Controlla bene "
              "prezzi e barcode di quelle pagine.");

    InfoOCR nove;
    std::vector<ProdottoPDF> ovunque;
    // Nine pages with a product each: out of 20 they are under half and get listed, but the list
    // ends after eight numbers while the count still says 9. Out of 18 they are exactly half, and
    // the other wording applies.
    for (int p = 1; p <= 9; ++p) {
        nove.pagine_solo_ocr.push_back(p);
        ovunque.push_back(prodotto_motore_pdf("X", 1, p));
    }
    EXPECT_EQ(avviso_ocr_pdf(nove, 20, ovunque),
              "9 pagine sono immagini (1, 2, 3, 4, 5, 6, 7, 8): ho riconosciuto il testo con "
              "l'OCR. Controlla bene prezzi e barcode di quelle pagine.");
    // Half the pages or more: the whole document was recognised.
    EXPECT_EQ(avviso_ocr_pdf(nove, 18, ovunque),
              "Questo PDF non ha testo leggibile direttamente (scansione o font speciali): ho "
              "riconosciuto il testo con l'OCR. Controlla bene prezzi e barcode.");

    InfoOCR scansione;
    // 160 pages of 200 are more than half, so the text for a whole scan appears even without
    // products. The forty skipped pages add the last sentence, whose 160 is the number of pages
    // recognised.
    scansione.pagine_ocr = 160;
    scansione.pagine_saltate = 40;
    for (int p = 1; p <= 160; ++p)
        scansione.pagine_solo_ocr.push_back(p);
    EXPECT_EQ(avviso_ocr_pdf(scansione, 200, {}),
              "Questo PDF non ha testo leggibile direttamente (scansione o font speciali): ho "
              "riconosciuto il testo con l'OCR. Controlla bene prezzi e barcode. Ho letto solo "
              "le prime 160 pagine.");
}

TEST_F(MotorePdf, ILettoriDelProgrammaLeggonoUnListinoDiTesto) {
    PdfDiProva doc;
    PaginaDiProva& pagina = doc.pagina();
    // Titles and rows share the positions 50, 150 and 400. The 50 ml in each description is a
    // number that is not a price.
    pagina.testo(50, 60, "Codice").testo(150, 60, "Descrizione").testo(400, 60, "Prezzo");
    for (int i = 0; i < 12; ++i)
        pagina.testo(50, 90 + 18 * i, QStringLiteral("AR%1").arg(100 + i))
            .testo(150, 90 + 18 * i, QStringLiteral("Crema %1 50 ml").arg(NOMI_MOTORE_PDF[i]))
            .testo(400, 90 + 18 * i, QStringLiteral("%1,90").arg(5 + i));
    const QString file = doc.salva(cartella_.filePath("listino.pdf"));
    // With no readers passed, the program's own run on the page, so this result depends on the
    // real cascade from start to end.
    const RisultatoLetturaPDF r = estrai_prodotti_pdf(file);
    ASSERT_FALSE(r.fallito());
    // The table reader and the geometric one read it alike; the table comes first in the contest.
    EXPECT_EQ(r.metodo, "tabella");
    EXPECT_EQ(r.prodotti.size(), 12u);
    EXPECT_EQ(r.origine, file);
}

// Rows a reading set aside because the scan's engine lost their price were read all the same:
// their words count for its completeness, other discarded rows do not, and the products'
// own measures stay as they were.
TEST_F(MotorePdf, RigheMesseDaParteSenzaPrezzoContanoComeLette) {
    const std::unique_ptr<DocumentoPDF> doc = DocumentoPDF::apri(pdf(12));
    std::vector<ProdottoPDF> tutti = prodotti(12);
    // Nine of the twelve rows on the page count as read; the last three are the ones set aside
    // below.
    const std::vector<ProdottoPDF> nove(tutti.begin(), tutti.begin() + 9);
    std::vector<CoppiaTesti> da_parte;
    std::vector<CoppiaTesti> altri;
    // Both lists get the same three descriptions and differ in the reason alone, so any difference
    // in score comes from the reason.
    for (size_t i = 9; i < 12; ++i) {
        da_parte.emplace_back(tutti[i].desc, MOTIVO_PREZZO_ILLEGGIBILE_PDF);
        altri.emplace_back(tutti[i].desc, QStringLiteral("riga incompleta"));
    }
    const PunteggioPDF solo = punteggio_candidato_pdf(*doc, nove);
    const PunteggioPDF con = punteggio_candidato_pdf(*doc, nove, da_parte);
    EXPECT_GT(con.completezza, solo.completezza);
    EXPECT_EQ(con.coerenza, solo.coerenza);
    // The rows set aside do not become products: the count is 9, not 12.
    EXPECT_EQ(con.prodotti, 9);
    // This compares the whole score, so with another reason not even completeness may move.
    EXPECT_EQ(punteggio_candidato_pdf(*doc, nove, altri), solo);
}
