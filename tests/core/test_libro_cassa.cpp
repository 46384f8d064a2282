/*
 * Exercises the cassa workbook code, mostly on real xlsx files, each in its own temporary
 * directory. Input comes from a Python script run with openpyxl, from a workbook built through
 * Libro and saved, or from plain text under an xlsx name. The tests read the file back and compare
 * sheet names, titles and rows; the one on sheet order works in memory alone. The last group looks
 * for the highest number that follows an ID prefix, also in a file whose sheet is cut short.
 */
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/salvataggi.h"
#include "piattaforma/errori.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs a script with Debian's python and openpyxl; false (and the reason) when it fails.
bool python(const QString& script, const QStringList& argomenti, QString* uscita = nullptr) {
    QProcess p;
    p.start(python_debian(), QStringList{QStringLiteral("-c"), script} + argomenti);
    // Waits up to two minutes. A crash counts as a failure too, because the exit code means
    // something only after a normal exit.
    const bool ok =
        p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // Output is read even when the script failed, so that the Python traceback reaches the test's
    // message.
    const QString testo = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    if (uscita != nullptr) {
        *uscita = testo;
    }
    // ADD_FAILURE records the text but does not stop the test; callers wrap this function in
    // ASSERT_TRUE to stop before they use a file that was not written.
    if (!ok) {
        ADD_FAILURE() << testo.toStdString();
    }
    return ok;
}

RigaAnagrafica riga_libro_cassa(std::initializer_list<std::pair<QString, Valore>> voci) {
    RigaAnagrafica r;
    for (const auto& [k, v] : voci) {
        r.imposta(k, v);
    }
    return r;
}

// An export as the service writes it, made by another program than ours.
const char* const SCRIPT_EXPORT = R"(
import sys, openpyxl
wb = openpyxl.Workbook()
note = wb.active
note.title = "Note"
note["A1"] = "Promemoria"
note["A2"] = "scaricato oggi"
prodotti = wb.create_sheet("Prodotti")
prodotti.append(["ID", "Descrizione", "Prezzo"])
for i in range(500):
    prodotti.append(["P%d" % i, "Prodotto %d" % i, 1.5])
reparti = wb.create_sheet("Reparti")
reparti.append(["ID", None, "Descrizione", None, None])
reparti.append(["AN22", None, "Alimentari", None, "resto"])
reparti.append(["   ", None, "  "])
reparti.append([" ", 7, "Bevande"])
reparti["A6"] = "BE10"
wb.create_sheet("Vuoto")
senza_titoli = wb.create_sheet("Clienti")
senza_titoli["A3"] = "riga senza titoli"
versione = wb.create_sheet("Versione ")
versione.append(["Versione", "ID Punto Vendita"])
versione.append([12, 345])
wb.save(sys.argv[1])
)";

// A sheet without cells and a sheet whose first row is blank are left out of the result, while the
// trailing space in "Versione " stays part of the name.
TEST(LibroCassa, LetturaDiUnExport) {
    QTemporaryDir cartella;
    const QString percorso = cartella.filePath(QStringLiteral("export.xlsx"));
    ASSERT_TRUE(python(QString::fromUtf8(SCRIPT_EXPORT), {percorso}));

    const FogliCassa fogli = leggi_export_cassa(percorso);
    EXPECT_EQ(fogli.chiavi(), (QStringList{"Note", "Prodotti", "Reparti", "Versione "}));

    // Five title cells were written, but the columns end at the last one with a title, so "resto"
    // in the fifth is dropped. The untitled second column lies between titled ones and stays,
    // under an empty key.
    const FoglioAnagrafica& reparti = *fogli.trova("Reparti");
    EXPECT_EQ(reparti.colonne, (QStringList{"ID", "", "Descrizione"}));
    // The row that holds only blanks is skipped. In a row that is kept, blank text turns into an
    // empty value, as happens to the ID beside 7 and "Bevande".
    ASSERT_EQ(reparti.righe.size(), 3u);
    EXPECT_EQ(reparti.righe[0],
              riga_libro_cassa({{"ID", "AN22"}, {"", Valore()}, {"Descrizione", "Alimentari"}}));
    EXPECT_EQ(reparti.righe[1],
              riga_libro_cassa({{"ID", Valore()}, {"", 7}, {"Descrizione", "Bevande"}}));
    // A row after a gap is read too.
    EXPECT_EQ(reparti.righe[2],
              riga_libro_cassa({{"ID", "BE10"}, {"", Valore()}, {"Descrizione", Valore()}}));

    // The file has 500 product rows, but this sheet yields only its titles.
    const FoglioAnagrafica& prodotti = *fogli.trova("Prodotti");
    EXPECT_EQ(prodotti.colonne, (QStringList{"ID", "Descrizione", "Prezzo"}));
    EXPECT_TRUE(prodotti.righe.empty());

    EXPECT_EQ(fogli.trova("Note")->righe.size(), 1u);
    EXPECT_EQ(versione_da_fogli(fogli), Valore(12));
    EXPECT_EQ(id_punto_vendita_da_fogli(fogli), Valore(345));
    EXPECT_TRUE(ha_fogli_anagrafica(fogli));
    // "Note" and "Versione " have a row each, yet the count is 3: only the rows of "Reparti" enter
    // it.
    EXPECT_EQ(n_righe_anagrafica(fogli), 3);
}

// The two failures differ in type: content that is no workbook gives ErroreFile, a path with no
// file gives ErroreIO.
TEST(LibroCassa, UnFileCheNonELibroFallisce) {
    QTemporaryDir cartella;
    const QString percorso =
        scrivi_file_test(cartella.filePath(QStringLiteral("export.xlsx")), "ID;Descrizione\n");
    EXPECT_THROW(leggi_export_cassa(percorso), ErroreFile);
    EXPECT_THROW(leggi_export_cassa(cartella.filePath(QStringLiteral("manca.xlsx"))), ErroreIO);
}

TEST(LibroCassa, FoglioSostituitoAlSuoPosto) {
    QTemporaryDir cartella;
    const QString percorso = cartella.filePath(QStringLiteral("Cassa.xlsx"));
    Libro wb = nuovo_libro({"Aliquote IVA", "Reparti", "Prodotti"});
    // Sheets are counted from 0 and cells from 1, so this fills A1 and E5 of "Reparti". E5 lies
    // outside the new table and shows whether old cells survive the replacement.
    wb.foglio(1).imposta(1, 1, Valore("Vecchio"));
    wb.foglio(1).imposta(5, 5, Valore("resto"));

    // Cells are placed by title, whatever their order in the row: "Descrizione" comes first here
    // but lands in the second column. "Altro" matches no title and is not written.
    const std::vector<RigaAnagrafica> righe = {
        riga_libro_cassa({{"Descrizione", "Alimentari"}, {"ID", "AN22"}, {"Altro", "ignorato"}}),
        riga_libro_cassa({{"ID", "=SOMMA(A1:A2)"}, {"Aliquota", 22}}),
        riga_libro_cassa({{"id", "minuscolo"}}),
        riga_libro_cassa({{"ID", "BE10"}}),
    };
    Foglio& nuovo =
        sostituisci_foglio_valori(wb, "Reparti", {"ID", "Descrizione", "Aliquota"}, righe);
    EXPECT_EQ(nuovo.nome(), QStringLiteral("Reparti"));
    // A name not yet in the workbook is added at the end. With no columns the row has nowhere to
    // go, so the sheet stays empty and its last row is 0 after reloading.
    sostituisci_foglio_valori(wb, "Varianti", {}, {riga_libro_cassa({{"ID", 1}})});
    EXPECT_EQ(wb.nomi_fogli(), (QStringList{"Aliquote IVA", "Reparti", "Prodotti", "Varianti"}));
    salva_libro(wb, percorso);

    const Libro letto = apri_libro(percorso);
    const Foglio& reparti = letto.foglio(1);
    EXPECT_EQ(reparti.riga(1), (RigaValori{"ID", "Descrizione", "Aliquota"}));
    // Trailing empty cells are not part of a row read back, so without "Aliquota" it has two
    // values.
    EXPECT_EQ(reparti.riga(2), (RigaValori{"AN22", "Alimentari"}));
    // A text that looks like a formula stays a text.
    EXPECT_EQ(reparti.riga(3), (RigaValori{"=SOMMA(A1:A2)", Valore(), 22}));
    // Titles are taken exactly: the row written under "id" gives an empty row, kept in place.
    EXPECT_EQ(reparti.riga(4), RigaValori{});
    EXPECT_EQ(reparti.riga(5), (RigaValori{"BE10"}));
    // This would be 5 if the old "resto" had been left behind.
    EXPECT_EQ(reparti.ultima_colonna(), 3);
    EXPECT_EQ(letto.foglio(3).ultima_riga(), 0);
}

// Known names take their fixed order and the others follow in the order they had. The match is
// exact: "Versione " with its space is known, "Versione" without it stays among the others.
TEST(LibroCassa, FogliRiordinatiComeLiVuoleIlServizio) {
    Libro wb = nuovo_libro(
        {"Note", "Prodotti", "Versione", "Clienti", "Aliquote IVA", "Versione ", "Altro"});
    ordina_fogli_cassa(wb);
    EXPECT_EQ(wb.nomi_fogli(), (QStringList{"Aliquote IVA", "Prodotti", "Clienti", "Versione ",
                                            "Note", "Versione", "Altro"}));
    ordina_fogli_cassa(wb);
    EXPECT_EQ(wb.nomi_fogli().first(), QStringLiteral("Aliquote IVA"));

    Libro completo = nuovo_libro({"Versione ", "Clienti", "Aziende", "Varianti", "Prodotti",
                                  "Fornitori", "Categorie", "Reparti", "Aliquote IVA"});
    ordina_fogli_cassa(completo);
    EXPECT_EQ(completo.nomi_fogli(), ORDINE_FOGLI);
}

// ---- the highest numbered ID ----

QString libro_con_id(const QString& percorso, const QString& foglio, const RigaValori& ids) {
    Libro wb = nuovo_libro({"Aliquote IVA", foglio});
    // The ID sheet is made active so that a search that finds no "Prodotti" still reaches it.
    wb.imposta_foglio_attivo(1);
    Foglio& f = wb.foglio(1);
    f.imposta(1, 1, Valore("ID"));
    // Row 1 holds the title. An empty value still uses up a row, which leaves a gap among the IDs.
    int r = 2;
    for (const Valore& v : ids) {
        f.imposta(r++, 1, v);
    }
    salva_libro(wb, percorso);
    return percorso;
}

TEST(MaxId, NumeroPiuAltoConIlPrefisso) {
    QTemporaryDir cartella;
    const QString percorso =
        libro_con_id(cartella.filePath(QStringLiteral("Cassa.xlsx")), QStringLiteral("Prodotti"),
                     {"vel12", "VEL 7", "VEL\t9", "Vel120a", " VEL 300", "VEL", "VELO 500",
                      "altro999", Valore(), 42, "VEL 0011"});
    // For "VEL" the 12 comes from "vel12", since case is ignored. Larger numbers must not win:
    // "Vel120a" has a letter after the digits, " VEL 300" starts with a blank and "VELO 500" has
    // another prefix. The prefix itself is trimmed, and a blank one gives 0.
    const std::pair<QString, qint64> casi[] = {
        {"VEL", 12}, {" vel ", 12}, {"", 0}, {"   ", 0}, {"VELO", 500}, {"X", 0},
    };
    for (const auto& [prefisso, atteso] : casi) {
        EXPECT_EQ(max_id_per_prefisso(percorso, prefisso), atteso) << prefisso.toStdString();
    }
    // An empty path and a path with no file give 0 here, not an exception.
    EXPECT_EQ(max_id_per_prefisso(QString(), "VEL"), 0);
    EXPECT_EQ(max_id_per_prefisso(cartella.filePath(QStringLiteral("manca.xlsx")), "VEL"), 0);
}

TEST(MaxId, IlPrefissoEUnTestoNonUnoSchema) {
    QTemporaryDir cartella;
    // No sheet "Prodotti": the active sheet is read.
    const QString percorso =
        libro_con_id(cartella.filePath(QStringLiteral("altro.xlsx")), QStringLiteral("Foglio"),
                     {"VXL50", "V.L3", "A+B 4", "AAB 90", "(x)7"});
    // Read as a pattern, "V.L" would also match "VXL50" and give 50, and "A+B" would match "AAB
    // 90" and give 90.
    EXPECT_EQ(max_id_per_prefisso(percorso, "V.L"), 3);
    EXPECT_EQ(max_id_per_prefisso(percorso, "A+B"), 4);
    EXPECT_EQ(max_id_per_prefisso(percorso, "(x)"), 7);
    EXPECT_EQ(max_id_per_prefisso(percorso, ".*"), 0);
}

TEST(MaxId, UnaLetturaInterrottaNonDaUnMassimo) {
    QTemporaryDir cartella;
    const QString percorso = cartella.filePath(QStringLiteral("Cassa.xlsx"));
    // The sheet breaks off after its first IDs: the highest one may be in the part lost.
    ASSERT_TRUE(python(QStringLiteral(R"(
import sys, zipfile, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Prodotti"
ws.append(["ID"])
for i in range(1, 3000):
    ws.append(["VEL %d" % i])
wb.save(sys.argv[1] + ".tmp")
src = zipfile.ZipFile(sys.argv[1] + ".tmp")
out = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
for item in src.infolist():
    data = src.read(item.filename)
    if item.filename == "xl/worksheets/sheet1.xml":
        data = data[: len(data) // 2]
    out.writestr(item, data)
out.close()
)"),
                       {percorso}));
    // Only the sheet's XML is halved; the archive around it is written anew and complete. The
    // search must throw and not return the highest of the IDs it managed to read.
    EXPECT_THROW(max_id_per_prefisso(percorso, "VEL"), ErroreFile);
}

} // namespace
