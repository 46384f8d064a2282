/*
 * Checks the analysis of a supplier's price list against the working workbook. Each fixture test
 * writes one or both workbooks to a temporary folder, runs the job through analizza() and reads
 * the result: changed prices, unchanged products, new products, the overall mode and the notes for
 * the user. The rows are chosen so that a product's place in these lists shows which rule decided
 * it. Failures come in two forms, a result that is not ok and carries a reason, or an exception. A
 * last test without the fixture covers the text helpers.
 */
#include "importazione/aiuti_smart.h"
#include "importazione/smart.h"
#include "piattaforma/errori.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Fixture with a private folder and two paths. SetUp() only names the files: until a test calls
// scrivi_master() the working workbook does not exist, and the analysis treats that as a valid
// case. Shared state is reset on both sides, so that neither an earlier test nor a later one is
// affected.
class AnalisiSmartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        master = cartella.filePath("Cassa.xlsx");
        listino = cartella.filePath("listino.xlsx");
    }
    void TearDown() override { ripristina_stato_condiviso(); }

    // Writes the rows as the price list and analyses them at once. A further call in the same test
    // overwrites the list but leaves the working workbook as it is, so one test can compare
    // settings.
    AnalisiSmart analizza(const std::vector<std::vector<Valore>>& righe, bool minsan = false) {
        scrivi_foglio(listino, "Listino", righe);
        return lavoro_analisi_intelligente(listino, ambiente_prova(master, minsan));
    }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir cartella;
    QString master;
    QString listino;
};

// Finds a new product by its exact description, the first if several share it, or returns nullptr.
// The pointer looks into the result passed in and dies when that result is assigned again.
const NuovoProdottoSmart* nuovo(const AnalisiSmart& a, const QString& desc) {
    const auto it = std::find_if(a.nuovi_prodotti.begin(), a.nuovi_prodotti.end(),
                                 [&](const NuovoProdottoSmart& n) { return n.desc == desc; });
    return it == a.nuovi_prodotti.end() ? nullptr : &*it;
}

} // namespace

// Each code is looked up in its own index, in the order barcode, supplier code; prices are
// compared at the cent.
TEST_F(AnalisiSmartTest, AbbinamentoECentesimi) {
    // Barcodes starting 8001234 are in the workbook; those starting 8009999 further down are
    // unknown to it.
    const QString ean_a = ean("800123400001");
    const QString ean_d = ean("800123400002");
    const QString ean_e = ean("800123400003");
    const QString ean_f = ean("800123400004");
    scrivi_master(master, {
                              {"A 1", "Alfa nel listino", 5.0, ean_a, "", "A-77"},
                              {"B 1", "Beta nel listino", 7.0, "", "", "B-1234"},
                              {"C 1", "Codice corto", 3.0, "", "", "1070"},
                              {"D 1", "Delta", 9.994, ean_d, "", ""},
                              {"E 1", "Epsilon", 10.0, ean_e, "", ""},
                              {"F 1", "Phi", 10.0, ean_f, "", ""},
                          });
    // "B-1234" stands on two rows with different barcodes, and both survive: the first is matched
    // by its barcode to A, the second falls back to the supplier code and finds B.
    const AnalisiSmart a = analizza({
        {"Codice", "Descrizione", "EAN", "Prezzo"},
        {"B-1234", "Alfa dal fornitore", ean_a, "6,00"},               // A's barcode, B's code: A
        {"B-1234", "Beta dal fornitore", ean("800999900001"), "8,00"}, // unknown EAN: by code
        {"0001070", "Codice con zeri", ean("800999900002"), "4,00"},
        {"D-1", "Delta", ean_d, "9,99"},
        {"E-1", "Epsilon", ean_e, "10,004"},
        {"F-1", "Phi", ean_f, "10,01"},
        {"G-1", "Nuovo", ean("800999900003"), "2,50"},
    });
    // The checks below index into the lists, so a failed analysis or a wrong size must stop the
    // test here.
    ASSERT_TRUE(a.ok) << a.motivo.toStdString();
    // A goes from 5 to 6, B from 7 to 8 and F from 10 to 10.01, in the order of the file's rows.
    ASSERT_EQ(a.variazioni.size(), 3u);
    // cod holds the code that matched, not the first one on the row, and indice tells which index
    // it belongs to. Both are needed later to reprice the right rows.
    EXPECT_EQ(a.variazioni[0].cod, ean_a);
    EXPECT_EQ(a.variazioni[0].id, "A 1");
    // The description comes from the workbook, not from the supplier's "Alfa dal fornitore".
    EXPECT_EQ(a.variazioni[0].desc, "Alfa nel listino");
    EXPECT_EQ(a.variazioni[0].indice, IndiceCodice::Barcode);
    EXPECT_EQ(a.variazioni[0].old, 5.0);
    EXPECT_EQ(a.variazioni[0].nuovo, 6.0);
    EXPECT_EQ(a.variazioni[1].cod, "B-1234");
    EXPECT_EQ(a.variazioni[1].id, "B 1");
    EXPECT_EQ(a.variazioni[1].indice, IndiceCodice::Codforn);
    EXPECT_EQ(a.variazioni[2].id, "F 1");
    EXPECT_DOUBLE_EQ(a.variazioni[2].nuovo, 10.01);

    // At the cent, 9.994 becomes 9.99 and equals the file's price, and 10,004 becomes 10.00; one
    // cent more, as for F, is a change.
    ASSERT_EQ(a.uguali.size(), 2u);
    EXPECT_EQ(a.uguali[0].id, "D 1");
    // The old price is reported as stored, without rounding.
    EXPECT_EQ(a.uguali[0].old, 9.994);
    EXPECT_EQ(a.uguali[1].id, "E 1");

    ASSERT_EQ(a.nuovi_prodotti.size(), 2u);
    EXPECT_EQ(a.nuovi_prodotti[0].desc, "Codice con zeri"); // '0001070' never meets '1070'
    EXPECT_EQ(a.nuovi_prodotti[0].sku, "0001070");
    // idx counts the product rows from 1 without the header, matched rows included: the third and
    // the seventh.
    EXPECT_EQ(a.nuovi_prodotti[0].idx, 3);
    EXPECT_EQ(a.nuovi_prodotti[1].idx, 7);
    EXPECT_EQ(a.nuovi_prodotti[1].prezzo, 2.5);
    // "misto" means that the file brings both price changes and new products.
    EXPECT_EQ(a.modo, "misto");
    EXPECT_FALSE(a.ha_marchio);
    EXPECT_FALSE(a.ha_iva);
}

// Without a working workbook every product is new; the Minsan code matches only when the
// setting asks for it.
TEST_F(AnalisiSmartTest, SenzaListinoEMinsan) {
    const std::vector<std::vector<Valore>> righe = {
        {"EAN", "Descrizione", "Minsan", "Prezzo"},
        {ean("800123400011"), "Sciroppo", "", "4,00"},
        {"", "Compresse", "012345678", "5,00"},
        {ean("800123400012"), "Gocce", "", "6,00"},
    };
    // No workbook has been written yet, and that is not an error.
    AnalisiSmart a = analizza(righe);
    ASSERT_TRUE(a.ok) << a.motivo.toStdString();
    EXPECT_EQ(a.modo, "nuovo");
    EXPECT_EQ(a.nuovi_prodotti.size(), 3u);
    ASSERT_NE(nuovo(a, "Compresse"), nullptr);
    EXPECT_EQ(nuovo(a, "Compresse")->minsan, "012345678"); // kept whatever the setting says

    // Now the product is in the workbook, but with the setting off its Minsan code is not looked
    // up, so the count of new products stays at three.
    scrivi_master(master, {{"M 1", "Compresse", 4.0, "", "012345678", ""}});
    a = analizza(righe, false);
    EXPECT_EQ(a.nuovi_prodotti.size(), 3u);
    EXPECT_EQ(a.modo, "nuovo");
    // With the setting on, "Compresse" is found and goes from 4 to 5, while the other two rows
    // stay new.
    a = analizza(righe, true);
    ASSERT_EQ(a.variazioni.size(), 1u);
    EXPECT_EQ(a.variazioni[0].cod, "012345678");
    EXPECT_EQ(a.variazioni[0].indice, IndiceCodice::Minsan);
    EXPECT_EQ(a.variazioni[0].id, "M 1");
    EXPECT_EQ(a.modo, "misto");
}

// A price list without VAT: the row's rate is added where it is a rate, and the notes say so.
TEST_F(AnalisiSmartTest, PrezziSenzaIva) {
    const AnalisiSmart a = analizza({
        {"EAN", "Descrizione", "Prezzo IVA esclusa", "IVA"},
        {ean("800123400021"), "Pane", "10,00", "22"},
        {ean("800123400022"), "Latte", "10,00", "35"},
        {ean("800123400023"), "Uova", "3,00", "10"},
    });
    ASSERT_TRUE(a.ok) << a.motivo.toStdString();
    ASSERT_EQ(a.nuovi_prodotti.size(), 3u);
    // 10.00 plus 22% is 12.20. The comparison is exact, so the sum has to be rounded: in doubles
    // 3.0 * 1.1 is not equal to the 3.3 expected below.
    EXPECT_EQ(a.nuovi_prodotti[0].prezzo_file, 12.2);
    EXPECT_EQ(a.nuovi_prodotti[0].iva, "22");
    // 35 is not accepted as a rate, so the price stays as written and the second note counts the
    // row.
    EXPECT_EQ(a.nuovi_prodotti[1].prezzo_file, 10.0);
    EXPECT_EQ(a.nuovi_prodotti[2].prezzo_file, 3.3);
    EXPECT_TRUE(a.ha_iva);
    EXPECT_TRUE(a.note.contains(
        "Nel file il prezzo è senza IVA: ho aggiunto l'IVA di ogni riga (es. 10,00 € + 22% = "
        "12,20 €). Controlla che sia il prezzo giusto."))
        << a.note.join('\n').toStdString();
    EXPECT_TRUE(a.note.contains(
        "1 prezzi sono senza IVA e non so quale aliquota aggiungere: li lascio com'erano."));
}

// Repeated codes keep the first row; names are inherited by rows that only have a code.
TEST_F(AnalisiSmartTest, CodiciRipetutiENomiEreditati) {
    const QString doppio = ean("800123400031");
    const AnalisiSmart a = analizza({
        {"EAN", "Descrizione", "Prezzo"},
        {doppio, "Shampoo", "5,00"},
        {doppio, "Shampoo bis", "6,00"},
        {ean("800123400032"), "Balsamo", "4,00"},
        {ean("800123400033"), "", "4,50"},
        {ean("800123400034"), "Gel", "3,00"},
    });
    ASSERT_TRUE(a.ok) << a.motivo.toStdString();
    // Five rows less the repeated one leave four, in file order.
    ASSERT_EQ(a.nuovi_prodotti.size(), 4u);
    EXPECT_EQ(a.nuovi_prodotti[0].desc, "Shampoo");
    // The second row's 6,00 is dropped; it survives only as the warning in the note.
    EXPECT_EQ(a.nuovi_prodotti[0].prezzo, 5.0);
    // The third product had an empty name and took it from the row above, but keeps its own
    // barcode.
    EXPECT_EQ(a.nuovi_prodotti[2].desc, "Balsamo");
    EXPECT_EQ(a.nuovi_prodotti[2].barcode, ean("800123400033"));
    EXPECT_TRUE(a.note.contains("1 riga ha un codice già comparso nel file: ho tenuto la prima. "
                                "Il prezzo era diverso: controlla."))
        << a.note.join('\n').toStdString();
    EXPECT_TRUE(a.note.contains("1 prodotto non aveva il nome: ho usato quello della riga sopra."));
}

// A found product without a sale price is unchanged only when the file gives a cost; the
// workbook's later row with a barcode is the one compared.
TEST_F(AnalisiSmartTest, TrovatiSenzaPrezzoEDoppioniNelListino) {
    // x is on two workbook rows with different prices, which shows which of them the index keeps.
    const QString x = ean("800123400041");
    const QString y = ean("800123400042");
    const QString z = ean("800123400043");
    scrivi_master(master, {
                              {"X 1", "Primo", 2.0, x, "", ""},
                              {"X 2", "Secondo", 3.0, x, "", ""},
                              {"Y 1", "Ipsilon", 4.0, y, "", ""},
                              {"Z 1", "Zeta", 4.0, z, "", ""},
                          });
    // One row for each outcome: x has a new price, y only a cost, z neither. The last three are
    // unknown to the workbook, the first of them without a sale price.
    const AnalisiSmart a = analizza({
        {"EAN", "Descrizione", "Prezzo", "Costo"},
        {x, "Primo", "3,50", "1,00"},
        {y, "Ipsilon", "", "2,00"},
        {z, "Zeta", "", ""},
        {ean("800123400044"), "Nuovo", "", "2,00"},
        {ean("800123400045"), "Altro", "1,50", "0,70"},
        {ean("800123400046"), "Altro ancora", "2,50", "1,20"},
    });
    ASSERT_TRUE(a.ok) << a.motivo.toStdString();
    // Row z is in neither list: with no price and no cost there is nothing to compare or report.
    ASSERT_EQ(a.variazioni.size(), 1u)
        << a.note.join('\n').toStdString() << a.uguali.size() << " " << a.nuovi_prodotti.size()
        << (a.uguali.empty() ? 0.0 : a.uguali[0].prezzo_file.value_or(-1));
    EXPECT_EQ(a.variazioni[0].id, "X 2");
    EXPECT_EQ(a.variazioni[0].old, 3.0);
    ASSERT_EQ(a.uguali.size(), 1u);
    EXPECT_EQ(a.uguali[0].id, "Y 1");
    EXPECT_EQ(a.uguali[0].costo, 2.0);
    // The missing price stays absent instead of becoming zero, which would read as a price change.
    EXPECT_FALSE(a.uguali[0].prezzo_file.has_value());
    ASSERT_EQ(a.nuovi_prodotti.size(), 3u);
    // A new product without a price is kept and flagged, not dropped.
    EXPECT_TRUE(a.nuovi_prodotti[0].senza_prezzo);
    EXPECT_FALSE(a.nuovi_prodotti[0].prezzo_file.has_value());
    EXPECT_EQ(a.modo, "misto");
}

TEST_F(AnalisiSmartTest, ModoPrezziENiente) {
    const QString x = ean("800123400051");
    scrivi_master(master, {{"X 1", "Primo", 2.0, x, "", ""}});
    // Three rows share one code, so only the first counts. The argument alone decides the mode:
    // 2,50 against the stored 2.0 is a change, 2,00 is not.
    const auto righe = [&](const char* prezzo) {
        return std::vector<std::vector<Valore>>{{"EAN", "Descrizione", "Prezzo"},
                                                {x, "Primo", prezzo},
                                                {x, "Primo di nuovo", prezzo},
                                                {x, "Ancora", prezzo}};
    };
    EXPECT_EQ(analizza(righe("2,50")).modo, "prezzi");
    EXPECT_EQ(analizza(righe("2,00")).modo, "niente");
}

TEST_F(AnalisiSmartTest, Fallimenti) {
    // The columns are recognised, but none holds a code, so no product could be matched.
    AnalisiSmart a = analizza({
        {"Descrizione", "Prezzo", "Marca"},
        {"Pane", "1,00", "Alfa"},
        {"Latte", "2,00", "Beta"},
        {"Uova", "3,00", "Gamma"},
    });
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.motivo, "senza_codici");
    // What was recognised is still reported, with the file's own headings in quotes and in an
    // order that is not the file's.
    EXPECT_EQ(a.riconosciuto,
              "Marchio («Marca»), Prezzo Base («Prezzo»), Descrizione («Descrizione»)");
    EXPECT_TRUE(a.nuovi_prodotti.empty());

    // Here no column is recognised at all, hence a different reason and an empty list.
    a = analizza({{"Note"}, {"nessun listino qui"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.motivo, "struttura");
    EXPECT_TRUE(a.riconosciuto.isEmpty());
}

// A working workbook without "Prodotti" stops the job with the reader's kind of error.
TEST_F(AnalisiSmartTest, ListinoSenzaFoglioProdotti) {
    // The file exists but lacks its sheet. Unlike a missing file, this must not pass as "all
    // products are new".
    scrivi_foglio(master, "Altro", {{"ID"}, {"A 1"}});
    EXPECT_THROW(analizza({{"EAN", "Descrizione", "Prezzo"},
                           {ean("800123400061"), "Pane", "1,00"},
                           {ean("800123400062"), "Latte", "2,00"},
                           {ean("800123400063"), "Uova", "3,00"}}),
                 ErroreFile);
}

// Amounts get two decimals and a comma but no thousands separator: "€ 1.234,5" gives "1234,50 €".
// A missing value or text that is not a number gives an empty string, not zero.
TEST(TestiSmart, EuroEFrasi) {
    EXPECT_EQ(fmt_euro_smart(1.5), "1,50 €");
    EXPECT_EQ(fmt_euro_smart(std::optional<double>()), "");
    EXPECT_EQ(fmt_euro_smart(Valore()), "");
    EXPECT_EQ(fmt_euro_smart(Valore("12,3")), "12,30 €");
    EXPECT_EQ(fmt_euro_smart(Valore("€ 1.234,5")), "1234,50 €");
    EXPECT_EQ(fmt_euro_smart(Valore("su richiesta")), "");
    // Only exactly 1 takes the singular; 0 uses the plural form, with {n} replaced.
    EXPECT_EQ(frase_quanti(1, "1 riga", "{n} righe"), "1 riga");
    EXPECT_EQ(frase_quanti(0, "1 riga", "{n} righe"), "0 righe");
    EXPECT_EQ(frase_quanti(12, "1 riga", "{n} righe"), "12 righe");
}
