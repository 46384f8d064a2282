/*
 * Checks how product variants are read, generated and edited, using a real workbook in a temporary
 * master folder. The fixture writes Cassa.xlsx and publishes its "Varianti" sheet to the in-memory
 * registries, from which the variants are then listed, while the products come from the workbook.
 * A successful change leaves a dated copy in Backup, updates the workbook and flags the registries
 * as modified, so the tests look at these places together. The writing calls return an empty
 * optional on success and a message on refusal, so EXPECT_TRUE on such a result expects a failure.
 */
#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/prodotti_varianti.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/salvataggi.h"
#include "piattaforma/guasti.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/anagrafiche_prova.h"
#include "supporto/porte_finte.h"
#include "supporto/varianti_prova.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// V1 is active, while V9 carries "Sì" in its ninth cell and counts as deleted, so P1 starts with
// one visible variant. They fill sheet rows 2 and 3, which puts the first generated variant in row
// 4.
const std::vector<RigaValori> VARIANTI_INIZIALI = {
    {"V1", "P1", "Maglia Basic - S - Rosso", Valore(), Valore(), Valore(), "S", "Rosso"},
    {"V9", "P1", "Maglia Basic - M - Verde", Valore(), Valore(), Valore(), "M", "Verde", "Sì",
     "tenuta"},
};

// The "Varianti" rows of a workbook as openpyxl reads them: values, and for the barcode
// column the data type and number format; plus the width of each column letter set.
Json leggi_varianti_openpyxl(const QString& percorso) {
    const QString script = QStringLiteral(R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Varianti"]
righe = [[c.value for c in r] for r in ws.iter_rows()]
barcode = [[c.data_type, c.number_format] for c in ws["F"][1:]]
larghezze = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
print(json.dumps({"righe": righe, "barcode": barcode, "larghezze": larghezze}))
)");
    QProcess py;
    // After "-c" and the script, the workbook path arrives as sys.argv[1]. Reading with openpyxl
    // keeps these checks independent of the program's own workbook reader.
    py.start(python_debian(), {"-c", script, percorso});
    // waitForFinished also returns false when the process could not start, so a missing
    // interpreter ends here too. The null Json lets the caller stop at is_object() before indexing
    // into it.
    if (!py.waitForFinished(60000) || py.exitCode() != 0) {
        ADD_FAILURE() << py.readAllStandardError().toStdString();
        return Json();
    }
    return Json::parse(py.readAllStandardOutput().toStdString());
}

class ProdottiVariantiTest : public ::testing::Test {
protected:
    // State shared by the whole process is reset before the configuration is pointed at this
    // test's own folder. prepara comes last because it needs the master path set just above it.
    void SetUp() override {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        dimentica_indice_prodotti();
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
        });
        QDir().mkpath(radice.filePath("Backup"));
        master = radice.filePath("Master/Cassa.xlsx");
        prepara(VARIANTI_INIZIALI);
    }
    void TearDown() override {
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
        dimentica_indice_prodotti();
    }
    // Writes the workbook and puts its "Varianti" into the store, as a synchronisation does.
    void prepara(const std::vector<RigaValori>& varianti) {
        scrivi_libro_varianti(master, varianti);
        Libro wb = apri_libro(master);
        Anagrafiche a;
        // The values are read back from the saved file rather than copied from the argument, so
        // the store holds what the workbook really yields. The sheet must exist, as the pointer is
        // used unchecked.
        a.fogli.imposta("Varianti", *valori_da_foglio(*wb.cerca_foglio("Varianti")));
        pubblica_anagrafiche(std::move(a));
        // Products indexed from the previous workbook must not answer for the new one.
        dimentica_indice_prodotti();
    }
    QStringList backup() const {
        return QDir(radice.filePath("Backup")).entryList(QDir::Files, QDir::Name);
    }
    QStringList descrizioni(const QString& padre) const {
        QStringList d;
        for (const RigaVariante& r : varianti_di(padre)) {
            d << r.desc;
        }
        return d;
    }

    // The members are built before SetUp and destroyed after TearDown, so the temporary folders
    // and the fakes still exist while the shared state is being restored.
    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    QString master;
    // A fixed time makes the backup name predictable: 10:15:00 on this day gives
    // Cassa_2026-10-24_101500.xlsx.
    OrologioFisso orologio{QDateTime(QDate(2026, 10, 24), QTime(10, 15, 0))};
};

TEST_F(ProdottiVariantiTest, ProdottiPadriEVarianti) {
    const auto prodotti = leggi_prodotti();
    ASSERT_EQ(prodotti.size(), 4u);
    // Each tuple holds the ID, the price as shown, the variants flag and the deletion mark.
    // Numeric prices get a comma and two decimals, while a text such as "su richiesta" is shown as
    // it is. P1 has a variant but its flag is still false.
    const std::vector<std::tuple<QString, QString, bool, bool>> attesi = {
        {"P1", "12,50", false, false},
        {"P2", "7,50", false, false},
        {"P3", "3,00", true, true},
        {"P4", "su richiesta", true, false}};
    for (std::size_t i = 0; i < attesi.size(); ++i) {
        const auto& [id, prezzo, ha, eliminato] = attesi[i];
        EXPECT_EQ(prodotti[i].id, id);
        EXPECT_EQ(prodotti[i].prezzo, prezzo) << id.toStdString();
        EXPECT_EQ(prodotti[i].ha, ha) << id.toStdString();
        EXPECT_EQ(prodotti[i].eliminato, eliminato) << id.toStdString();
    }
    // The double nearest to 2.675 lies slightly below it, so there is no tie to break and the
    // result is 2,67, not 2,68.
    EXPECT_EQ(prezzo_variante_da_mostrare(Valore(2.675)), "2,67"); // half to even on the value
    EXPECT_EQ(prezzo_variante_da_mostrare(Valore()), "");

    // P1 is named by an active variant, P4 has the flag, P3 is marked.
    QStringList ids;
    for (const ProdottoVarianti& p : padri()) {
        ids << p.id;
    }
    EXPECT_EQ(ids, QStringList({"P1", "P4"}));
    // The spaces around the ID are ignored, and V9 is left out because it is marked.
    const auto righe = varianti_di(" P1 ");
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_EQ(righe[0].id, "V1");
    EXPECT_EQ(righe[0].valori.value("Taglia"), "S");
    EXPECT_EQ(righe[0].valori.value("Colore"), "Rosso");

    // The result is a pair: the product found comes first, the message for a failed search second.
    EXPECT_EQ(risolvi_padre("8001").first->id, "P1");
    EXPECT_EQ(risolvi_padre("Vecchia").second, "Non trovo il prodotto nel listino.");
    EXPECT_TRUE(risolvi_padre("nessuno").second);
    // The index is dropped along with the file, so the empty list reflects the missing workbook
    // and not products read earlier.
    QFile::remove(master);
    dimentica_indice_prodotti();
    EXPECT_TRUE(leggi_prodotti().empty());
    EXPECT_EQ(aggiorna_variante("V1", "", ""), "Cassa.xlsx non trovato.");
}

// The flag, price and mark columns are found by their titles wherever they stand; without a
// title row the usual columns hold them and the first stored row is a product.
TEST_F(ProdottiVariantiTest, ColonneDaiTitoliOPredefinite) {
    struct Caso {
        const char* nome;
        bool titoli;
        int col_ha, col_prezzo, col_eliminato;
    };
    for (const Caso& caso :
         {Caso{"titoli spostati", true, 3, 7, 5}, Caso{"senza titoli", false, 21, 22, 50}}) {
        SCOPED_TRACE(caso.nome);
        Libro wb = nuovo_libro({"Prodotti"});
        Foglio& p = *wb.cerca_foglio("Prodotti");
        if (caso.titoli) {
            p.imposta(1, 1, "ID");
            p.imposta(1, caso.col_ha, "Ha Varianti (default: No)");
            p.imposta(1, caso.col_prezzo, "Prezzo Base");
            p.imposta(1, caso.col_eliminato, "Da Eliminare (default: No)");
        }
        // Decoys where the usual columns would be.
        p.imposta(2, 21, "sì");
        p.imposta(2, 22, 99.0);
        p.imposta(2, 50, "Sì");
        p.imposta(2, 1, 1001);
        p.imposta(2, 2, " Felpa ");
        // In the case without titles these columns are 21, 22 and 50, so the three writes replace
        // the decoys. With titles the decoys stay, and a reader using the usual columns would
        // report price 99,00 and a deleted product.
        p.imposta(2, caso.col_ha, "yes");
        p.imposta(2, caso.col_prezzo, "4,5");
        p.imposta(2, caso.col_eliminato, Valore(false));
        const QString percorso = radice.filePath("colonne.xlsx");
        salva_libro(wb, percorso);
        const auto prodotti = leggi_prodotti(percorso);
        ASSERT_EQ(prodotti.size(), 1u);
        EXPECT_EQ(prodotti[0].id, "1001");
        EXPECT_EQ(prodotti[0].desc, "Felpa");
        EXPECT_EQ(prodotti[0].prezzo, "4,50");
        // The raw price keeps the text "4,5" from the cell, beside the formatted "4,50".
        EXPECT_EQ(prodotti[0].prezzo_grezzo, Valore("4,5"));
        EXPECT_TRUE(prodotti[0].ha);
        EXPECT_FALSE(prodotti[0].eliminato);
    }
}

TEST_F(ProdottiVariantiTest, CombinazioniMancantiEGenerazione) {
    const SceltaAttributi scelte = {{"Taglia", {"S", "M"}}, {"Colore", {"Rosso", "Blu"}}};
    // Two sizes by two colours make 4 combinations; V1 already covers S/Rosso, so 3 are missing.
    EXPECT_EQ(anteprima_generazione("P1", scelte), std::make_pair(4, 3));
    // One attribute without values brings the total to zero, as 1 x 0 = 0; it is not skipped.
    EXPECT_EQ(anteprima_generazione("P1", {{"Taglia", {"S"}}, {"Colore", {}}}),
              std::make_pair(0, 0));
    EXPECT_EQ(genera_varianti("P1", {{"Taglia", {}}}),
              "Scegli almeno un attributo e, per ciascuno, almeno un valore.");
    // The marked M/Verde counts as missing; "s" is not "S".
    EXPECT_EQ(
        combinazioni_mancanti("P1", {{"Taglia", {"M", "s"}}, {"Colore", {"Verde", "Rosso"}}}),
        (std::vector<QStringList>{{"M", "Verde"}, {"M", "Rosso"}, {"s", "Verde"}, {"s", "Rosso"}}));

    EXPECT_EQ(genera_varianti("P1", scelte), std::nullopt);
    // V1 keeps its place and the new rows follow in the order of the choices, with the last
    // attribute changing fastest. V9 stays hidden by its mark.
    EXPECT_EQ(descrizioni("P1"),
              QStringList({"Maglia Basic - S - Rosso", "Maglia Basic - S - Blu",
                           "Maglia Basic - M - Rosso", "Maglia Basic - M - Blu"}));
    Libro wb = apri_libro(master);
    const Foglio& v = *wb.cerca_foglio("Varianti");
    EXPECT_EQ(v.valore(4, 2), Valore("P1"));
    EXPECT_EQ(v.valore(4, 4), Valore("Maglia Basic - S - Blu"));
    EXPECT_EQ(v.valore(4, 7), Valore("S"));
    EXPECT_EQ(v.valore(4, 8), Valore("Blu"));
    EXPECT_TRUE(v.valore(4, 5).vuoto());
    EXPECT_EQ(QUuid::fromString(v.valore(4, 1).testo()).version(), QUuid::Random);
    // Generation also switches on the parent's flag in column 21, which was false for P1 at the
    // start.
    EXPECT_EQ(wb.cerca_foglio("Prodotti")->valore(2, 21), Valore(true));
    EXPECT_EQ(backup(), QStringList({"Cassa_2026-10-24_101500.xlsx"}));
    EXPECT_FALSE(QFileInfo::exists(radice.filePath("Master/~salvataggio_Cassa.xlsx")));
    // Flagged for the next export and saved in the registries file.
    EXPECT_TRUE(anagrafiche()->modificato);
    const auto store = leggi_json(file_anagrafiche());
    ASSERT_TRUE(store);
    EXPECT_EQ((*store)["modificato"], true);

    // The first call filled the 3 gaps, so the same choices now leave nothing to add and are
    // refused.
    EXPECT_EQ(genera_varianti("P1", scelte), "Queste combinazioni ci sono già.");
    EXPECT_EQ(genera_varianti("P3", scelte), "Non trovo il prodotto nel listino.");
    // A parent without description: the values alone.
    EXPECT_EQ(genera_varianti("P2", {{"Taglia", {"S"}}, {"Colore", {"Rosso"}}}), std::nullopt);
    EXPECT_EQ(descrizioni("P2"), QStringList({"S - Rosso"}));
}

// A parent missing from the list, or marked for deletion, is refused before anything is
// written (no dated copy in Backup), and before the combinations are looked at: the marked P3
// still has an active S row in the store.
TEST_F(ProdottiVariantiTest, PadreRifiutatoPrimaDiScrivere) {
    std::vector<RigaValori> varianti = VARIANTI_INIZIALI;
    varianti.push_back({"V3", "P3", "Vecchia - S", Valore(), Valore(), Valore(), "S"});
    prepara(varianti);
    // Taken after prepara, which rewrites the workbook, so the comparison below covers just the
    // refused calls.
    const QByteArray prima = leggi_file_test(master);
    EXPECT_EQ(genera_varianti("P99", {{"Taglia", {"S"}}}), "Non trovo il prodotto nel listino.");
    // If the combinations were looked at first, the active V3 would give "Queste combinazioni ci
    // sono già." instead. The padded ID must be refused in the same way.
    EXPECT_EQ(genera_varianti(" P3 ", {{"Taglia", {"S"}}}), "Non trovo il prodotto nel listino.");
    EXPECT_EQ(genera_varianti("P3", {{"Taglia", {"M"}}}), "Non trovo il prodotto nel listino.");
    EXPECT_TRUE(backup().isEmpty());
    EXPECT_EQ(leggi_file_test(master), prima);
    EXPECT_FALSE(anagrafiche()->modificato);
}

TEST_F(ProdottiVariantiTest, NuoviAttributiPrimaDiDaEliminare) {
    // The two new columns go in at 9 and 10, which pushes the mark column from 9 to 11 and "Nota"
    // from 10 to 12. The checks on the rows below count from 0, so the mark is at index 10.
    ASSERT_EQ(
        genera_varianti("P1", {{"Materiale", {"Cotone"}}, {"Stagione", {"Estate", "Inverno"}}}),
        std::nullopt);
    const Json letto = leggi_varianti_openpyxl(master);
    ASSERT_TRUE(letto.is_object());
    const Json& righe = letto["righe"];
    EXPECT_EQ(righe[0][8], "[Materiale]");
    EXPECT_EQ(righe[0][9], "[Stagione]");
    EXPECT_EQ(righe[0][10], a_json(DA_ELIMINARE_PROVA));
    EXPECT_EQ(righe[0][11], "Nota");
    EXPECT_EQ(righe[2][10], "Sì"); // the marked row's cells moved with their column
    EXPECT_EQ(righe[2][11], "tenuta");
    EXPECT_EQ(righe[3][2], "Maglia Basic - Cotone - Estate");
    EXPECT_EQ(righe[4][9], "Inverno");
    // K is column 11, where the mark column now stands: the width has to follow the column, not
    // stay on its old letter.
    EXPECT_EQ(letto["larghezze"]["K"], 21.5);
    const QStringList colonne = colonne_foglio(*anagrafiche(), "Varianti");
    // The column order in the store must match the sheet, with the new attribute directly before
    // the mark.
    EXPECT_EQ(colonne.indexOf("[Stagione]") + 1, colonne.indexOf(DA_ELIMINARE_PROVA));
}

TEST_F(ProdottiVariantiTest, BarcodePrezzoEMarcaDaEliminare) {
    // This call and the next are refused on their arguments alone, before any copy is made. The
    // unknown VX gets as far as the backup, so three refusals leave one file.
    EXPECT_EQ(aggiorna_variante(" ", "", ""), "Seleziona una variante.");
    EXPECT_EQ(aggiorna_variante("V1", "", "-3"), "'-3' non è un importo valido.");
    EXPECT_EQ(aggiorna_variante("VX", "", "1"), "Non trovo questa variante. Riapri il prodotto.");
    EXPECT_EQ(backup().size(), 1u); // the refused write has its backup, the workbook is unchanged

    // The barcode is trimmed but keeps its leading zeros. The price text "12,5" is stored as the
    // number 12.5 and shown as "12,50".
    EXPECT_EQ(aggiorna_variante("V1", " 0012345 ", "12,5"), std::nullopt);
    EXPECT_EQ(varianti_di("P1").at(0).prezzo, "12,50");
    EXPECT_EQ(varianti_di("P1").at(0).barcode, "0012345");
    {
        Libro wb = apri_libro(master);
        EXPECT_EQ(wb.cerca_foglio("Varianti")->valore(2, 5), Valore(12.5));
    }
    const Json letto = leggi_varianti_openpyxl(master);
    EXPECT_EQ(letto["righe"][1][5], "0012345");
    // Type "s" with format "@" is a text cell; as a number, 0012345 would lose its leading zeros.
    EXPECT_EQ(letto["barcode"][0], Json::array({"s", "@"}));

    // An empty price clears the stored one, while the barcode is passed again with its current
    // value.
    EXPECT_EQ(aggiorna_variante("V1", "0012345", ""), std::nullopt);
    EXPECT_EQ(varianti_di("P1").at(0).prezzo, "");

    EXPECT_EQ(segna_variante_da_eliminare(""), "Seleziona una variante.");
    EXPECT_EQ(segna_variante_da_eliminare("V1"), std::nullopt);
    // Marking hides the variant from the list but keeps its row in the workbook, where column 9
    // now reads "Sì".
    EXPECT_TRUE(varianti_di("P1").empty());
    {
        Libro wb = apri_libro(master);
        EXPECT_EQ(wb.cerca_foglio("Varianti")->valore(2, 9), Valore("Sì"));
    }
    EXPECT_TRUE(anagrafiche()->modificato);
}

TEST_F(ProdottiVariantiTest, SenzaCopiaDatataNonScrive) {
    const QByteArray prima = leggi_file_test(master);
    {
        // With no room for the dated copy, the change must stop before it reaches the workbook or
        // the store. The braces end this fault's lifetime before the next one is set up.
        GuastoSimulato guasto(QStringLiteral("/Backup/"), ENOSPC);
        const auto errore = aggiorna_variante("V1", "", "5");
        ASSERT_TRUE(errore);
        EXPECT_FALSE(errore->isEmpty());
    }
    EXPECT_EQ(leggi_file_test(master), prima);
    EXPECT_FALSE(anagrafiche()->modificato);

    // A failed replacement leaves the workbook whole and no sibling behind.
    {
        // Replacing the workbook is the one operation made to fail here, so the error comes at the
        // last step on the file, once the new content has been prepared beside it.
        GuastoSimulato guasto(QStringLiteral("Master/Cassa.xlsx"), EACCES,
                              {OperazioneFile::Sostituzione});
        EXPECT_TRUE(segna_variante_da_eliminare("V1"));
    }
    EXPECT_EQ(leggi_file_test(master), prima);
    EXPECT_FALSE(QFileInfo::exists(radice.filePath("Master/~salvataggio_Cassa.xlsx")));
    // The store must not run ahead of the file: V1 is still listed because its mark never reached
    // the workbook.
    EXPECT_EQ(varianti_di("P1").size(), 1u);
}

} // namespace
