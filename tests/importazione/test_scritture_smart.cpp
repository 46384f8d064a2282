/*
 * Checks the jobs that turn an analysis into trial workbooks, one adding new products and one
 * changing prices, and the lookup of a supplier in a file name. Each writing test prepares a
 * context as the user's choices would, runs the job with the fixture's environment, then opens the
 * trial file and compares cells with the returned summary. The working workbook may be copied but
 * must never be changed, and the trial must be recognised as current for it.
 */
#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "importazione/aiuti_smart.h"
#include "importazione/smart.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds one registry row from column and value pairs.
RigaAnagrafica riga(std::initializer_list<std::pair<QString, Valore>> valori) {
    RigaAnagrafica r;
    for (const auto& [k, v] : valori) {
        r.imposta(k, v);
    }
    return r;
}

// Registries with one supplier, one category and two departments.
std::shared_ptr<const Anagrafiche> registri_prova() {
    // The categories and departments share the prefix "AN", which lets the tests see a category
    // derived from a department.
    Anagrafiche a;
    a.fogli.imposta(
        "Fornitori",
        FoglioAnagrafica{{"ID", "Nominativo"},
                         {riga({{"ID", Valore("F9")}, {"Nominativo", Valore("Rossi")}}),
                          riga({{"ID", Valore("F10")}, {"Nominativo", Valore("Verdalio Srl")}})}});
    a.fogli.imposta(
        "Categorie",
        FoglioAnagrafica{{"ID", "Descrizione"},
                         {riga({{"ID", Valore("AN")}, {"Descrizione", Valore("Alimentari")}})}});
    a.fogli.imposta(
        "Reparti",
        FoglioAnagrafica{
            {"ID", "Descrizione"},
            {riga({{"ID", Valore("AN22")}, {"Descrizione", Valore("Alimentari 22%")}}),
             riga({{"ID", Valore("AN10")}, {"Descrizione", Valore("Alimentari 10%")}})}});
    // Moved into a const object, so that the environment can share it without a job altering it.
    return std::make_shared<const Anagrafiche>(std::move(a));
}

// A new product with fixed price and cost; idx also shapes the barcode and the code, so products
// with different idx never clash.
NuovoProdottoSmart prodotto(int idx, const QString& desc, const QString& iva,
                            const QString& marchio = {}) {
    NuovoProdottoSmart p;
    p.idx = idx;
    p.desc = desc;
    p.iva = iva;
    p.marchio = marchio;
    // In binary, 2.675 lies just under the half cent, so plain rounding would give 2.67. The test
    // below expects 2.68.
    p.prezzo = 2.675;
    p.costo = 1.0;
    // idx is padded to five digits: 1 gives 8001234500001. No check digit is computed.
    p.barcode = QStringLiteral("80012345%1").arg(idx, 5, 10, QLatin1Char('0'));
    p.sku = QStringLiteral("S%1").arg(idx);
    return p;
}

// Fixture whose environment has registries. The master path is set before the environment that
// receives it, and the file itself exists only if a test writes it.
class ScrittureSmart : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        imposta_template_per_test({});
        master = cartella.filePath("Cassa.xlsx");
        amb = ambiente_prova(master);
        amb.anagrafiche = registri_prova();
    }
    void TearDown() override { ripristina_stato_condiviso(); }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir cartella;
    QString master;
    AmbienteSmart amb;
};

} // namespace

// Into a copy of the working workbook: numbers go on from the highest ID of the prefix, a
// product without a department takes no number, Tag 1 from the file leaves a blank brand blank.
TEST_F(ScrittureSmart, NuoviNellaCopiaDelListino) {
    // The IDs differ in case and spacing, yet "p12" counts for prefix P: the highest number is 12,
    // so the next is "P 13".
    scrivi_master(master, {{"P 7", "Uno", 1.0, "", "", ""}, {"p12", "Due", 1.0, "", "", ""}});
    ContestoNuoviSmart ctx;
    ctx.master = master;
    // Blanks and case are ignored when the name is looked up, so this finds "Rossi", whose ID is
    // F9.
    ctx.nome_forn = " rossi ";
    ctx.prefisso = "P";
    // Rate to department; a product's "22%" has to find the key "22".
    ctx.iva_map = {{"22", "AN22"}, {"10", "AN10"}};
    ctx.modo_m = "Nel file";
    ctx.pulisci_caratteri = true;
    // The first name hides a zero-width space that the cleaning must remove, the second product
    // has no rate and so no department, and the third has a brand made only of blanks.
    ctx.prodotti = {prodotto(1, "Pa\u200bne", "22%", "Alfa"), prodotto(2, "Senza IVA", ""),
                    prodotto(4, "Latte", "10", "  ")};
    const QFileInfo prima(master);

    const RisultatoNuoviSmart ris = lavoro_inserisci_nuovi_smart(ctx, amb);
    EXPECT_TRUE(ris.esiste);
    EXPECT_EQ(ris.inseriti, 2);
    // The departments actually used, which leaves out the skipped product.
    EXPECT_EQ(ris.combinazioni, (std::set<QString>{"AN22", "AN10"}));
    EXPECT_EQ(QFileInfo(ris.temp.temp).fileName(), "intelligente_nuovi_Cassa.xlsx");
    EXPECT_TRUE(ris.temp.temp.contains("Velmora_prezzi"));
    EXPECT_EQ(ris.temp.master, master);
    // The recorded size is that of the working workbook, not of the longer copy.
    EXPECT_EQ(ris.temp.dimensione, prima.size());
    EXPECT_TRUE(copia_di_prova_attuale(ris.temp));
    ASSERT_EQ(ris.voci.size(), 2u);
    EXPECT_EQ(ris.voci[0].id, "P 13");
    EXPECT_EQ(ris.voci[0].desc, "Pane");
    EXPECT_TRUE(ris.voci[0].aggiunto);
    EXPECT_EQ(ris.voci[1].id, "P 14");

    Libro wb = apri_libro(ris.temp.temp);
    Foglio& ws = *wb.cerca_foglio("Prodotti");
    // The header and two old products fill rows 1 to 3, so the first new one lands in row 4.
    EXPECT_EQ(ws.valore(4, COL_ID), Valore("P 13"));
    EXPECT_EQ(ws.valore(4, COL_REPARTO), Valore("AN22"));
    // The context sets no category; it follows from the department.
    EXPECT_EQ(ws.valore(4, COL_CATEGORIA), Valore("AN"));
    EXPECT_EQ(ws.valore(4, 22).numero(), 2.68);
    EXPECT_EQ(ws.valore(4, COL_FORNITORE), Valore("F9"));
    EXPECT_EQ(ws.valore(4, col_marchio()), Valore("Alfa"));
    EXPECT_EQ(ws.valore(5, COL_ID), Valore("P 14"));
    EXPECT_EQ(ws.valore(5, COL_REPARTO), Valore("AN10"));
    EXPECT_TRUE(ws.valore(5, col_marchio()).vuoto());
    // The skipped product leaves no empty row: rows 4 and 5 are filled and the sheet ends there.
    EXPECT_TRUE(ws.valore(6, COL_ID).vuoto());
    // The master was written with "Prodotti" alone, so the job has added the registry sheets.
    EXPECT_NE(wb.cerca_foglio("Fornitori"), nullptr);
    // The working workbook itself is untouched.
    EXPECT_EQ(apri_libro(master).foglio(0).ultima_riga(), 3);
}

// Without a working workbook the trial is a new workbook with the styled header.
TEST_F(ScrittureSmart, NuoviSenzaListino) {
    // The context names no master, yet the trial is still called after "Cassa", which only the
    // environment knows.
    ContestoNuoviSmart ctx;
    ctx.prefisso = "Q";
    // One department for all the products, so an empty rate no longer excludes them.
    ctx.id_reparto = "AN22";
    // This category ends up on neither row: an assignment or the department's own category comes
    // first.
    ctx.cat_id = "XX";
    ctx.modo_m = "Imposta per tutti";
    // Trimmed to "Beta" and, in this mode, stronger than the "Alfa" that the second product
    // carries.
    ctx.marchio_default = " Beta ";
    ctx.per_uno_c = true;
    // The key is the product's idx, not its position. Only the category is filled in; the empty
    // fields fall back to the common choices.
    ctx.assegnazioni[1] = {"", "CAT1", ""};
    ctx.prodotti = {prodotto(1, "Pane", ""), prodotto(2, "Latte", "", "Alfa")};

    const RisultatoNuoviSmart ris = lavoro_inserisci_nuovi_smart(ctx, amb);
    EXPECT_FALSE(ris.esiste);
    EXPECT_EQ(ris.inseriti, 2);
    EXPECT_EQ(QFileInfo(ris.temp.temp).fileName(), "intelligente_nuovi_Cassa.xlsx");
    Libro wb = apri_libro(ris.temp.temp);
    // The registry sheets join it, in the service's order.
    EXPECT_EQ(wb.nomi_fogli(), (QStringList{"Reparti", "Categorie", "Fornitori", "Prodotti"}));
    Foglio& ws = *wb.cerca_foglio("Prodotti");
    const QStringList titoli = intestazione_prodotti();
    EXPECT_EQ(ws.valore(1, 1), Valore(titoli.first()));
    EXPECT_EQ(ws.valore(1, titoli.size()), Valore(titoli.last()));
    EXPECT_TRUE(ws.stile(1, 1).grassetto);
    EXPECT_EQ(ws.stile(1, 1).colore_riempimento, "FF34495E");
    // With no earlier IDs the numbering starts from 1.
    EXPECT_EQ(ws.valore(2, COL_ID), Valore("Q 1"));
    EXPECT_EQ(ws.valore(2, COL_CATEGORIA), Valore("CAT1")); // the assignment's
    EXPECT_EQ(ws.valore(3, COL_CATEGORIA), Valore("AN"));   // the department's
    EXPECT_EQ(ws.valore(2, col_marchio()), Valore("Beta"));
    EXPECT_EQ(ws.valore(3, col_marchio()), Valore("Beta"));
}

// Each changed code reprices only the rows that carry it in its own column, every such row,
// and the result tells what each row held before.
TEST_F(ScrittureSmart, PrezziNellaCopia) {
    // The data holds two traps: barcode "8001" is on two rows, and "1234" is a barcode on one row
    // and a supplier code on another.
    scrivi_master(master, {
                              {"A 1", "Alfa", 5.0, "8001", "", ""},
                              {"A 2", "Alfa bis", "4,50", "8001", "", ""},
                              {"B 1", "Estraneo", 3.0, "1234", "", ""},
                              {"C 1", "Con codice", 2.0, "", "", "1234"},
                              {"M 1", "Minsan", 1.0, "", "012345678", ""},
                          });
    ContestoPrezziSmart ctx;
    ctx.master = master;
    // The first change names "A 2", but the code decides, so "A 1" is repriced as well. The code "
    // 1234 " needs trimming, and the entry without a code must touch no row, although many cells
    // in its column are blank.
    ctx.variazioni = {
        {"8001", "Alfa", 4.5, 6.0, "", "A 2", IndiceCodice::Barcode},
        {" 1234 ", "Con codice", 2.0, 2.5, "", "C 1", IndiceCodice::Codforn},
        {"012345678", "Minsan", 1.0, 1.5, "", "M 1", IndiceCodice::Minsan},
        {"", "Senza codice", 1.0, 9.0, "", "", IndiceCodice::Barcode},
    };

    RisultatoPrezziSmart ris = lavoro_applica_prezzi_intelligente(ctx, amb);
    // Two rows for "8001" and one for the supplier code; the Minsan change is left out while the
    // setting is off.
    EXPECT_EQ(ris.n_scritti, 3);
    EXPECT_EQ(QFileInfo(ris.temp.temp).fileName(), "intelligente_Cassa.xlsx");
    EXPECT_TRUE(copia_di_prova_attuale(ris.temp));
    ASSERT_EQ(ris.scritti.size(), 3u);
    // riga is the sheet's row, header included.
    EXPECT_EQ(ris.scritti[0].riga, 2);
    EXPECT_EQ(ris.scritti[0].id, "A 1");
    EXPECT_EQ(ris.scritti[0].prima, 5.0);
    EXPECT_EQ(ris.scritti[1].id, "A 2");
    EXPECT_EQ(ris.scritti[1].desc, "Alfa bis");
    // The cell held the text "4,50", reported as a number.
    EXPECT_EQ(ris.scritti[1].prima, 4.5);
    EXPECT_EQ(ris.scritti[2].id, "C 1");
    {
        // The inner scope releases this workbook before the job runs again.
        Libro wb = apri_libro(ris.temp.temp);
        Foglio& ws = wb.foglio(0);
        EXPECT_EQ(ws.valore(2, 22).numero(), 6.0);
        EXPECT_EQ(ws.valore(3, 22).numero(), 6.0);
        EXPECT_EQ(ws.valore(4, 22).numero(), 3.0); // barcode "1234" is not supplier code "1234"
        EXPECT_EQ(ws.valore(5, 22).numero(), 2.5);
        EXPECT_EQ(ws.valore(6, 22).numero(), 1.0);
    }

    // The new environment has no registries either; repricing does not need them. With Minsan
    // codes on, the fourth row is written too.
    amb = ambiente_prova(master, true);
    ris = lavoro_applica_prezzi_intelligente(ctx, amb);
    EXPECT_EQ(ris.n_scritti, 4);
    EXPECT_EQ(apri_libro(ris.temp.temp).foglio(0).valore(6, 22).numero(), 1.5);

    // Nothing matched: no trial file.
    ctx.variazioni = {{"999", "Nessuno", 1.0, 2.0, "", "", IndiceCodice::Barcode}};
    ris = lavoro_applica_prezzi_intelligente(ctx, amb);
    EXPECT_EQ(ris.n_scritti, 0);
    // The empty path tells the caller that there is nothing to confirm.
    EXPECT_TRUE(ris.temp.temp.isEmpty());
}

TEST_F(ScrittureSmart, FornitoreDalNomeDelFile) {
    Config cfg = config_predefinita();
    // The names overlap on purpose: "Verdal" is the start of "Verdalio", and "Bianchi" the end of
    // "Rossi Bianchi". The longest name that fits must win, whatever its place in the list.
    cfg["fornitori_noti"] = Json::array({"Verdal", "Verdalio", "AB", "Rossi Bianchi", "Bianchi"});
    amb.cfg = std::make_shared<const Config>(std::move(cfg));
    struct Caso {
        const char* file;
        const char* atteso;
    };
    for (const Caso& c : std::initializer_list<Caso>{
             {"Listino_Verdalio_2026.xlsx", "Verdalio"},
             {"/tmp/listino verdal.csv", "Verdal"},
             {"AB_listino.xlsx", ""}, // fewer than 3 characters
             {"listino-rossi-bianchi.pdf", "Rossi Bianchi"},
             {"Verdalio srl prezzi.xlsx", "Verdalio Srl"}, // from the registry, the longest
             {"Prezzi.xlsx", ""},
         }) {
        // Folder, extension and case do not matter, and underscores and dashes separate words like
        // spaces: "listino-rossi-bianchi.pdf" gives "Rossi Bianchi", spelled as stored. Without a
        // match the answer is empty.
        EXPECT_EQ(fornitore_da_nome_file(c.file, amb), c.atteso) << c.file;
    }
}
