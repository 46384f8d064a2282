/*
 * Checks how the column layout of a price list is recognised and remembered. Small documents are
 * drawn in memory, colonne_suggerite_pdf turns them into columns, testo_impronta_pdf writes
 * columns as one line of text, and impronta_layout_pdf gives the short key by which a learned
 * layout is looked up. The later tests work on the JSON file of learned layouts: finding an entry,
 * counting its uses and turning it into a struct. Tests that need such a file write their own in a
 * temporary folder and pass its path.
 */
#include "pdf/lettura/modelli_pdf.h"
#include "supporto/ambiente_test.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

namespace {

// Opens the drawn document straight from its bytes, so nothing is saved to disk; the caller owns
// the result.
std::unique_ptr<DocumentoPDF> apri(const PdfDiProva& pdf) {
    return DocumentoPDF::da_byte(pdf.byte());
}

// One row as drawn text: the price keeps its decimal comma, the form in which it has to be found
// on the page.
struct Prodotto {
    QString codice;
    QString desc;
    QString prezzo;
};

// The two editions share no code, description or price and differ in length, four rows against
// three, so an equal fingerprint has to come from the titles and their places.
const std::vector<Prodotto> APRILE = {{"A1", "Crema viso", "12,50"},
                                      {"A2", "Latte corpo", "9,90"},
                                      {"A3", "Sapone neutro", "3,00"},
                                      {"A4", "Shampoo delicato", "5,40"}};
const std::vector<Prodotto> MAGGIO = {{"B7", "Balsamo", "6,00"},
                                      {"B8", "Tonico rinfrescante", "8,20"},
                                      {"B9", "Siero notte", "21,00"}};

// A price list with a header: code at 50, description at 120, price title at `x_prezzo`.
std::unique_ptr<DocumentoPDF> listino(const std::vector<Prodotto>& prodotti, double x_prezzo = 400,
                                      const QString& titolo_prezzo = "Prezzo") {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    p.testo(50, 60, "Listino fornitore Alfa");
    p.testo(50, 100, "Codice").testo(120, 100, "Descrizione").testo(x_prezzo, 100, titolo_prezzo);
    // The first row sits 16 points under the titles and each further one 16 lower: 116, 132, 148
    // and 164 for the April products.
    double y = 116;
    for (const Prodotto& r : prodotti) {
        p.testo(50, y, r.codice).testo(120, y, r.desc).testo(x_prezzo, y, r.prezzo);
        y += 16;
    }
    return apri(pdf);
}

// Takes one text from each column, in the order of s.colonne, so a whole layout is compared with a
// single list and a failure prints it entire.
QStringList campi(const SuggerimentoColonnePDF& s,
                  const std::function<QString(const ColonnaSalvataPDF&)>& campo) {
    QStringList out;
    for (const ColonnaSalvataPDF& c : s.colonne)
        out << campo(c);
    return out;
}

QStringList ruoli(const SuggerimentoColonnePDF& s) {
    return campi(s, [](const ColonnaSalvataPDF& c) { return c.ruolo; });
}

QStringList titoli(const SuggerimentoColonnePDF& s) {
    return campi(s, [](const ColonnaSalvataPDF& c) { return c.titolo; });
}

} // namespace

TEST(ImprontaLayoutPDF, TestoDelleColonne) {
    SuggerimentoColonnePDF s;
    s.larghezza = 595;
    s.da_testata = true;
    s.colonne = {{0, 100, "desc", "Descrizione articolo"}, {450, 595, "prezzo", "Prezzo €"}};
    // A column start becomes a twentieth of the width: 450 / 595 * 20 is 15.1, hence 15. The right
    // edge leaves no trace in the text, and the leading T marks columns taken from a header.
    EXPECT_EQ(testo_impronta_pdf(s), "T|descrizionearticolo@0:desc|prezzo@15:prezzo");
    // Halves go to the even twentieth; accented letters stay, other signs go.
    s.larghezza = 200;
    s.da_testata = false;
    // Of a width of 200, the starts 5, 15 and 25 are 0.5, 1.5 and 2.5 twentieths, giving 0, 2 and
    // 2. Two columns may therefore share a place and differ by title and role alone.
    s.colonne = {{5, 15, "cod", "Cód."}, {15, 25, "ean", ""}, {25, 200, "ignora", "P.zo (€)"}};
    EXPECT_EQ(testo_impronta_pdf(s), "X|cód@0:cod|@2:ean|pzo@2:ignora");
    // A width below 1 point counts as 1.
    s.larghezza = 0;
    // With the width raised to 1, the start is 0.5 / 1 * 20 = 10; using the 0 as it is would
    // divide by zero.
    s.colonne = {{0.5, 1, "desc", ""}};
    EXPECT_EQ(testo_impronta_pdf(s), "X|@10:desc");
}

TEST(ImprontaLayoutPDF, ColonneDallaTestata) {
    // The document is a temporary that is gone after this statement, so the checks below rely on s
    // holding its own data.
    const auto s = colonne_suggerite_pdf(*listino(APRILE));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->da_testata);
    EXPECT_DOUBLE_EQ(s->larghezza, 595);
    EXPECT_EQ(titoli(*s), (QStringList{"Codice", "Descrizione", "Prezzo"}));
    EXPECT_EQ(ruoli(*s), (QStringList{"cod", "desc", "prezzo"}));
    ASSERT_EQ(s->colonne.size(), 3u);
    // The outer columns reach the page edges although the text starts at 50, so nothing in the
    // margins falls outside a column.
    EXPECT_EQ(s->colonne.front().x0, 0);
    EXPECT_EQ(s->colonne.back().x1, 595);
    // Neighbours meet halfway between the titles.
    EXPECT_EQ(s->colonne[0].x1, s->colonne[1].x0);
    EXPECT_GT(s->colonne[1].x0, 80);
    EXPECT_LT(s->colonne[1].x0, 120);
}

// Moving the price title from 400 to 460 shifts the halfway border by 30 points, just over a
// twentieth of 595 (29.75), so its rounded place has to change. A smaller move could round to the
// same place and leave the fingerprint equal.
TEST(ImprontaLayoutPDF, StessoLayoutStessaImpronta) {
    const QString aprile = impronta_layout_pdf(*listino(APRILE));
    EXPECT_EQ(aprile.size(), 16);
    EXPECT_EQ(aprile, aprile.toLower());
    // Another edition: other products, same titles at the same places.
    EXPECT_EQ(impronta_layout_pdf(*listino(MAGGIO)), aprile);
    // The price title moved so far that its column starts a twentieth of the page later.
    EXPECT_NE(impronta_layout_pdf(*listino(APRILE, 460)), aprile);
    // A renamed title.
    EXPECT_NE(impronta_layout_pdf(*listino(APRILE, 400, "Prezzo netto")), aprile);
}

// Prose with two prices at line ends offers neither titles nor a price column to divide the page
// by, so no columns come back and the fingerprint is empty.
TEST(ImprontaLayoutPDF, SenzaTestataNePrezziNessunaImpronta) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    p.testo(50, 100, "Gentile cliente,");
    p.testo(50, 116, "ecco le novità della stagione.");
    p.testo(50, 132, "Crema viso 12,50");
    p.testo(50, 148, "Latte corpo 9,90");
    auto doc = apri(pdf);
    EXPECT_FALSE(colonne_suggerite_pdf(*doc));
    EXPECT_EQ(impronta_layout_pdf(*doc), QString());

    // An empty fingerprint is never looked up, even in a file that holds one.
    QTemporaryDir cartella;
    const QString file = cartella.filePath("modelli_pdf_appresi.json");
    scrivi_json(file, Json{{"", Json{{"nome", "vuoto"}}}});
    EXPECT_FALSE(modello_per_impronta_pdf(QString(), file));
}

// The second table repeats the titles 400 points further right, so the header line reads Codice,
// Descrizione, Prezzo twice. The suggestion ends before the first Prezzo: two columns are
// expected, not six.
TEST(ImprontaLayoutPDF, TabelleAffiancateDannoLaPrimaSenzaLUltimaColonna) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina(842, 595);
    for (double dx : {0.0, 400.0})
        p.testo(50 + dx, 100, "Codice")
            .testo(120 + dx, 100, "Descrizione")
            .testo(300 + dx, 100, "Prezzo");
    const QStringList nomi = {"Crema", "Latte", "Sapone", "Gel", "Tonico", "Siero"};
    for (int r = 0; r < 3; ++r) {
        const double y = 116 + 16 * r;
        p.testo(50, y, QString("A%1").arg(r)).testo(120, y, nomi[r]);
        p.testo(300, y, QString("%1,50").arg(r + 1));
        p.testo(450, y, QString("B%1").arg(r)).testo(520, y, nomi[r + 3]);
        p.testo(700, y, QString("%1,00").arg(r + 10));
    }
    const auto s = colonne_suggerite_pdf(*apri(pdf));
    ASSERT_TRUE(s);
    EXPECT_EQ(titoli(*s), (QStringList{"Codice", "Descrizione"}));
    EXPECT_EQ(ruoli(*s), (QStringList{"cod", "desc"}));
    // The width is that of the whole page, not of the first table, because places in the
    // fingerprint are measured against it.
    EXPECT_DOUBLE_EQ(s->larghezza, 842);
}

// Without titles, the columns come from the empty bands between the texts at 50, 120 and 420, and
// the roles from the contents: codes like AB100, words, prices like 3,50.
TEST(ImprontaLayoutPDF, ColonneDaiVuotiSenzaTestata) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    const QStringList nomi = {"Crema viso idratante",   "Latte corpo alla mandorla",
                              "Sapone neutro delicato", "Shampoo per capelli secchi",
                              "Balsamo districante",    "Tonico viso rinfrescante"};
    for (int r = 0; r < nomi.size(); ++r) {
        const double y = 100 + 16 * r;
        p.testo(50, y, QString("AB%1").arg(100 + r)).testo(120, y, nomi[r]);
        p.testo(420, y, QString("%1,50").arg(r + 3));
    }
    const auto s = colonne_suggerite_pdf(*apri(pdf));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->da_testata);
    EXPECT_EQ(ruoli(*s), (QStringList{"cod", "desc", "prezzo"}));
    EXPECT_EQ(titoli(*s), (QStringList{"", "", ""}));
    EXPECT_EQ(s->colonne.front().x0, 0);
    EXPECT_EQ(s->colonne.back().x1, 595);
    // Nothing stands before the @ when a column has no title, so places and roles alone tell such
    // layouts apart.
    EXPECT_TRUE(testo_impronta_pdf(*s).startsWith("X|@0:cod|"));
}

TEST(ModelliAppresiPDF, IlContoDegliUsiNonToccaAltro) {
    QTemporaryDir cartella;
    const QString file = cartella.filePath("modelli_pdf_appresi.json");
    const Json colonne = Json::array(
        {Json{{"x0", 0}, {"x1", 300.5}, {"ruolo", "desc"}, {"titolo", "Descrizione"}},
         Json{{"x0", 300.5}, {"x1", 595}, {"ruolo", "prezzo"}, {"titolo", "Prezzo €"}}});
    Json modelli = Json::object();
    modelli["0123456789abcdef"] = Json{{"nome", "Fornitore Alfa"},
                                       {"larghezza", 595},
                                       {"colonne", colonne},
                                       {"usi", 2},
                                       {"creato", "2024-03-01"}};
    // This entry has no usi: its first count has to create the field with 1.
    modelli["fedcba9876543210"] = Json{{"nome", "Beta"}, {"colonne", Json::array()}};
    scrivi_json(file, modelli);

    for (int i = 0; i < 3; ++i)
        conta_uso_modello_pdf("0123456789abcdef", file);
    conta_uso_modello_pdf("fedcba9876543210", file);
    // Comparing the whole map shows that nothing but usi moved: 2 + 3 = 5 for the first entry,
    // while its columns and date come back as written.
    Json atteso = modelli;
    atteso["0123456789abcdef"]["usi"] = 5;
    atteso["fedcba9876543210"]["usi"] = 1;
    EXPECT_EQ(carica_modelli_pdf(file), atteso);
    // Indented by one blank, text as it is.
    const QByteArray testo = leggi_file_test(file);
    // nome is expected first because the file keeps the order in which the fields were added;
    // sorted keys would put colonne ahead of it.
    EXPECT_TRUE(testo.startsWith("{\n \"0123456789abcdef\": {\n  \"nome\"")) << testo.data();
    EXPECT_TRUE(testo.contains("Prezzo €"));

    // A fingerprint the file does not hold changes nothing.
    conta_uso_modello_pdf("0000000000000000", file);
    // Compared as bytes, so even a rewrite with different spacing would show.
    EXPECT_EQ(leggi_file_test(file), testo);

    const auto trovato = modello_per_impronta_pdf("0123456789abcdef", file);
    ASSERT_TRUE(trovato);
    EXPECT_EQ(trovato->at("nome"), "Fornitore Alfa");
    EXPECT_FALSE(modello_per_impronta_pdf("0000000000000000", file));

    const ModelloSalvatoPDF salvato = modello_salvato_pdf(*trovato);
    EXPECT_EQ(salvato.larghezza, 595);
    ASSERT_EQ(salvato.colonne.size(), 2u);
    EXPECT_EQ(salvato.colonne[1].x0, 300.5);
    EXPECT_EQ(salvato.colonne[1].ruolo, "prezzo");
    EXPECT_EQ(salvato.colonne[1].titolo, "Prezzo €");
    // An entry without larghezza is still converted, and its width then tests false; code using
    // the struct has to allow for that.
    EXPECT_FALSE(modello_salvato_pdf(modelli["fedcba9876543210"]).larghezza);
}

// The closing braces are missing, so the text does not parse. Loading answers with an empty map,
// and counting has to leave the file alone: writing that map back would wipe out what the text
// still holds.
TEST(ModelliAppresiPDF, UnFileGuastoNonDaModelliENonVieneRiscritto) {
    QTemporaryDir cartella;
    const QString file = scrivi_file_test(cartella.filePath("modelli_pdf_appresi.json"),
                                          "{\"0123456789abcdef\": {\"usi\": 1");
    EXPECT_EQ(carica_modelli_pdf(file), Json::object());
    EXPECT_FALSE(modello_per_impronta_pdf("0123456789abcdef", file));
    conta_uso_modello_pdf("0123456789abcdef", file);
    EXPECT_EQ(leggi_file_test(file), "{\"0123456789abcdef\": {\"usi\": 1");
    // Valid JSON that is no map, and no file at all, are no learned layouts either.
    scrivi_file_test(file, "[1, 2]");
    EXPECT_EQ(carica_modelli_pdf(file), Json::object());
    EXPECT_EQ(carica_modelli_pdf(cartella.filePath("manca.json")), Json::object());
    EXPECT_EQ(carica_modelli_pdf(QString()), Json::object());
}

// dati has to exist before the call, since the default path is expected inside its folder.
TEST(ModelliAppresiPDF, IlFileStaNellaCartellaDeiDati) {
    CartellaDatiTemporanea dati;
    EXPECT_EQ(file_modelli_pdf(), dati.file("modelli_pdf_appresi.json"));
}
