/*
 * Checks how products taken from a PDF become an Excel workbook, along with the helpers that group
 * repeated barcodes, label a product and name the output file. Products are built in memory and
 * wrapped in a reading result with a made-up origin path, whose base name decides the workbook's
 * name. The written file is then read back through the project's own workbook layer and, in one
 * test, through openpyxl and the price-list recogniser. Workbooks of the same name share one path,
 * so a later write replaces an earlier one and rows must be read before that happens.
 */
#include "pdf/lettura/uscita_pdf.h"

#include "listini/riconoscimento_listino.h"
#include "piattaforma/errori.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/stampa_qt.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

ProdottoPDF prodotto_uscita_pdf(const QString& desc, std::optional<double> prezzo = std::nullopt,
                                int pagina = 0, const QString& barcode = {}) {
    ProdottoPDF p;
    p.desc = desc;
    p.prezzo = prezzo;
    p.pagina = pagina;
    p.barcode = barcode;
    return p;
}

// Every row of the sheet "Listino" as the workbook layer reads it back.
std::vector<RigaValori> righe_listino_uscita_pdf(const QString& percorso) {
    // The sheet check is an EXPECT because GoogleTest's fatal ASSERT macros need a function
    // returning void; with a wrong sheet name the rows of the first sheet are still returned.
    Libro libro = apri_libro(percorso);
    EXPECT_EQ(libro.nomi_fogli(), QStringList{"Listino"});
    std::vector<RigaValori> righe;
    LettoreRighe lettore = libro.foglio(0).righe();
    while (lettore.prossima())
        righe.push_back(lettore.valori());
    return righe;
}

// Prints one JSON object: "righe" holds the cell values row by row, heading included, while "tipi"
// maps coordinates such as "D2" to data type and number format. Only columns 3 and 4 from row 2
// down enter "tipi", since those are the code columns that must stay text.
const char* const SCRIPT_OPENPYXL = R"(
import sys, json, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Listino"]
righe = [[c.value for c in riga] for riga in ws.iter_rows()]
tipi = {c.coordinate: [c.data_type, c.number_format]
        for riga in ws.iter_rows(min_row=2) for c in riga if c.column in (3, 4)}
print(json.dumps({"righe": righe, "tipi": tipi}))
)";

// Returns a null Json after recording a failure when the interpreter does not finish within two
// minutes, crashes or exits with a nonzero code. Callers must test for null before indexing the
// result.
Json leggi_con_openpyxl(const QString& percorso) {
    QProcess p;
    p.start(python_debian(), {QStringLiteral("-c"), QString::fromUtf8(SCRIPT_OPENPYXL), percorso});
    const bool ok =
        p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok) {
        ADD_FAILURE() << "openpyxl: " << p.readAllStandardError().toStdString();
        return nullptr;
    }
    const QByteArray uscita = p.readAllStandardOutput();
    return Json::parse(uscita.constBegin(), uscita.constEnd());
}

RisultatoLetturaPDF lettura(const QString& origine, std::vector<ProdottoPDF> prodotti) {
    RisultatoLetturaPDF r;
    r.origine = origine;
    r.prodotti = std::move(prodotti);
    return r;
}

} // namespace

TEST(GruppiBarcodeDoppioniPdf, GruppiDiDueOPiuNellOrdineDelPrimoBarcode) {
    // Indices 1 and 6 match only once the trailing space is trimmed, as 5 joins 0 and 2 despite
    // its leading one. "123" occurs once and forms no group. The products at 3 and 7 both have a
    // blank barcode: if blanks counted as a value, they would appear as a third group.
    const std::vector<ProdottoPDF> prodotti = {prodotto_uscita_pdf("A1", 1, 1, "8001234567895"),
                                               prodotto_uscita_pdf("B1", 1, 1, "8000000000017 "),
                                               prodotto_uscita_pdf("A2", 1, 1, "8001234567895"),
                                               prodotto_uscita_pdf("senza"),
                                               prodotto_uscita_pdf("C1", 1, 1, "123"),
                                               prodotto_uscita_pdf("A3", 1, 1, " 8001234567895"),
                                               prodotto_uscita_pdf("B2", 1, 1, "8000000000017"),
                                               prodotto_uscita_pdf("vuoto", 1, 1, "   ")};
    const std::vector<GruppoBarcodePDF> gruppi = gruppi_barcode_doppioni_pdf(prodotti);
    ASSERT_EQ(gruppi.size(), 2u);
    EXPECT_EQ(gruppi[0], (GruppoBarcodePDF{"8001234567895", {0, 2, 5}}));
    EXPECT_EQ(gruppi[1], (GruppoBarcodePDF{"8000000000017", {1, 6}}));
    EXPECT_TRUE(gruppi_barcode_doppioni_pdf({}).empty());
}

TEST(EtichettaSceltaPdf, NomePrezzoEPaginaQuelliCheCi) {
    struct Caso {
        ProdottoPDF p;
        const char* atteso;
    };
    // A missing price is left out, but a price of 0.0 is a real one and prints as "0,00 €". Page 0
    // means no page and is dropped. Separators stand only between parts that exist, and 1234.5
    // gives "1234,50" with no thousands mark.
    const std::vector<Caso> casi = {
        {prodotto_uscita_pdf("  Crema mani  ", 9.9, 2), "Crema mani  ·  9,90 €  ·  pagina 2"},
        {prodotto_uscita_pdf("", 12, 4), "12,00 €  ·  pagina 4"},
        {prodotto_uscita_pdf("Olio", 1234.5), "Olio  ·  1234,50 €"},
        {prodotto_uscita_pdf("Olio", 0.0, 0), "Olio  ·  0,00 €"},
        {prodotto_uscita_pdf("Solo nome"), "Solo nome"},
        {prodotto_uscita_pdf("", std::nullopt, 7), "pagina 7"},
        {prodotto_uscita_pdf(""), ""},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(etichetta_scelta_pdf(c.p), QString::fromUtf8(c.atteso)) << c.atteso;
}

TEST(NomeExcelDaPdf, LaRadiceDelFileLetto) {
    EXPECT_EQ(nome_excel_da_pdf("/home/a/Listino aprile.pdf"), "Listino aprile_da_pdf.xlsx");
    EXPECT_EQ(nome_excel_da_pdf("Listino aprile.pdf"), "Listino aprile_da_pdf.xlsx");
    // Only the last suffix goes, whatever its case, so the dot inside "listino.2024" survives.
    EXPECT_EQ(nome_excel_da_pdf("/x/listino.2024.PDF"), "listino.2024_da_pdf.xlsx");
    EXPECT_EQ(nome_excel_da_pdf("/x/senza_estensione"), "senza_estensione_da_pdf.xlsx");
    EXPECT_EQ(nome_excel_da_pdf(""), "listino_da_pdf.xlsx");
}

TEST(ScriviExcelDaPdf, SeiColonneSenzaIvaCodiciDiTestoESostituisceIlFile) {
    // The leading zeros of this barcode and of the supplier code "007" would be lost if the cells
    // were written as numbers.
    ProdottoPDF p = prodotto_uscita_pdf("Crema mani", 12.5, 1, "0012345");
    p.codforn = QStringLiteral("007");
    p.marchio = QStringLiteral("Marchio");
    p.formato = QStringLiteral("50 ml");
    ProdottoPDF formula = prodotto_uscita_pdf("=SOMMA(A1)", std::nullopt, 2);
    const QString percorso =
        scrivi_excel_da_pdf(lettura("/altrove/Listino aprile.pdf", {p, formula}));
    EXPECT_EQ(QFileInfo(percorso).fileName(), "Listino aprile_da_pdf.xlsx");
    EXPECT_EQ(QFileInfo(percorso).dir().dirName(), "Velmora_listini");

    const std::vector<RigaValori> righe = righe_listino_uscita_pdf(percorso);
    ASSERT_EQ(righe.size(), 3u);
    EXPECT_EQ(righe[0], (RigaValori{"Descrizione", "Prezzo", "Barcode", "Codice prodotto fornitore",
                                    "Marchio", "Formato"}));
    EXPECT_EQ(righe[1], (RigaValori{"Crema mani", 12.5, "0012345", "007", "Marchio", "50 ml"}));
    ASSERT_FALSE(righe[2].empty());
    // The text comes back with its equals sign, so a description that looks like a formula is
    // stored as a plain string.
    EXPECT_EQ(righe[2][0], Valore("=SOMMA(A1)"));
    // The bound is the row's own size because trailing empty cells may be absent from what the
    // reader returns.
    for (size_t c = 1; c < righe[2].size(); ++c)
        EXPECT_TRUE(righe[2][c].vuoto()) << c;

    Libro libro = apri_libro(percorso);
    // Rows and columns count from 1 here, so 3 and 4 are Barcode and the supplier code. Row 3 has
    // neither value, yet its cells must carry the text format too.
    for (int riga = 2; riga <= 3; ++riga)
        for (int colonna = 3; colonna <= 4; ++colonna)
            EXPECT_TRUE(libro.foglio(0).stile(riga, colonna).formato_testo())
                << riga << "," << colonna;

    // A second reading of a file of the same name replaces the workbook.
    EXPECT_EQ(scrivi_excel_da_pdf(lettura("/ancora/Listino aprile.pdf", {})), percorso);
    // An empty reading leaves just the heading row, which shows that the two earlier products are
    // gone.
    EXPECT_EQ(righe_listino_uscita_pdf(percorso).size(), 1u);
}

TEST(ScriviExcelDaPdf, UnaIvaDaLaSettimaColonnaATutti) {
    ProdottoPDF con = prodotto_uscita_pdf("Con IVA", 3);
    con.iva = QStringLiteral("22");
    ProdottoPDF vuota = prodotto_uscita_pdf("IVA vuota", 4);
    vuota.iva = QString();
    const QString percorso =
        scrivi_excel_da_pdf(lettura({}, {prodotto_uscita_pdf("Senza", 2), con, vuota}));
    EXPECT_EQ(QFileInfo(percorso).fileName(), "listino_da_pdf.xlsx");
    // Read now, because the write further down also has an empty origin and lands on this same
    // path.
    const std::vector<RigaValori> righe = righe_listino_uscita_pdf(percorso);
    ASSERT_EQ(righe.size(), 4u);
    EXPECT_EQ(righe[0].size(), 7u);
    EXPECT_EQ(righe[0][6], Valore("IVA"));
    EXPECT_EQ(righe[2].size(), 7u);
    EXPECT_EQ(righe[2][6], Valore("22"));
    // A product without a rate may have either a short row or an empty seventh cell; both are
    // accepted.
    EXPECT_TRUE(righe[1].size() < 7 || righe[1][6].vuoto());

    // Without any rate there are six headings.
    const QString sei = scrivi_excel_da_pdf(lettura({}, {vuota}));
    // An empty rate counts as none, so a list holding only such a product gets no IVA column.
    EXPECT_EQ(righe_listino_uscita_pdf(sei)[0].size(), 6u);
}

TEST(ScriviExcelDaPdf, OpenpyxlLoLeggeEIlRiconoscimentoTrovaLeColonne) {
    std::vector<ProdottoPDF> prodotti;
    const QStringList nomi = {"Crema mani lavanda", "Shampoo delicato", "Bagnoschiuma agrumi",
                              "Dentifricio menta",  "Balsamo neutro",   "Sapone liquido"};
    // Product i gets price 3.5 + i, a 13-digit barcode ending in i and code "0AR" followed by 100
    // + i. With the heading, the six products fill rows 1 to 7, which is why "C7" below is the
    // last barcode.
    for (int i = 0; i < nomi.size(); ++i) {
        ProdottoPDF p =
            prodotto_uscita_pdf(nomi[i], 3.5 + i, 1, QStringLiteral("800123456789%1").arg(i));
        p.codforn = QStringLiteral("0AR%1").arg(100 + i);
        prodotti.push_back(p);
    }
    const QString percorso = scrivi_excel_da_pdf(lettura("/x/fornitore.pdf", prodotti));

    const Json letto = leggi_con_openpyxl(percorso);
    ASSERT_FALSE(letto.is_null());
    ASSERT_EQ(letto["righe"].size(), 7u);
    EXPECT_EQ(letto["righe"][1][0], "Crema mani lavanda");
    EXPECT_EQ(letto["righe"][1][1], 3.5);
    EXPECT_EQ(letto["righe"][1][2], "8001234567890");
    // "s" is openpyxl's string type and "@" is Excel's text format.
    EXPECT_EQ(letto["tipi"]["D2"], Json::array({"s", "@"}));
    EXPECT_EQ(letto["tipi"]["C7"], Json::array({"s", "@"}));

    const std::optional<RisultatoRiconoscimento> r =
        analizza_foglio_listino(righe_listino_uscita_pdf(percorso));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->indice("desc"), 0);
    EXPECT_EQ(r->indice("prezzo"), 1);
    EXPECT_EQ(r->indice("barcode"), 2);
    EXPECT_EQ(r->indice("codforn"), 3);
}

TEST(ScriviExcelDaPdf, UnSalvataggioImpossibileSollevaLErrore) {
    // A folder where the workbook should be: the save fails and says so.
    const QString percorso = scrivi_excel_da_pdf(lettura("/x/bloccato.pdf", {}));
    ASSERT_TRUE(QFile::remove(percorso));
    // The inner folder keeps the obstacle from being empty, so it cannot simply be replaced by a
    // file.
    ASSERT_TRUE(QDir().mkpath(percorso + "/dentro"));
    EXPECT_THROW(scrivi_excel_da_pdf(lettura("/x/bloccato.pdf", {})), ErroreVelmora);
    // Clears the obstacle; left behind, it would make the first write of the next run fail.
    QDir(percorso).removeRecursively();
}
