// What this layer writes, read back by a real client (python3-openpyxl, Debian's interpreter).

#include "aiuti_xlsx.h"

#include "core/salvataggi.h"

#include "piattaforma/xlsx/libro.h"
#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Loads a workbook with openpyxl (formatted, stored values) and describes it as JSON.
const char* const DESCRIVI = R"PY(
import json, sys, datetime
from openpyxl import load_workbook
wb = load_workbook(sys.argv[1], data_only=True)
def v(x):
    if isinstance(x, datetime.datetime):
        return "data:" + x.isoformat()
    return x
out = {"fogli": wb.sheetnames, "attivo": wb.active.title, "stati": [ws.sheet_state for ws in wb.worksheets], "celle": {}}
for ws in wb.worksheets:
    out["celle"][ws.title] = [[v(c) for c in r] for r in ws.iter_rows(values_only=True)]
def rgb(colore):
    return colore.rgb if colore is not None and isinstance(colore.rgb, str) else None
def stile(ws, rif):
    c = ws[rif]
    return {"grassetto": bool(c.font.b), "barrato": bool(c.font.strike),
            "colore": rgb(c.font.color),
            "riempimento": rgb(c.fill.fgColor) if c.fill.fill_type == "solid" else None,
            "formato": c.number_format}
ws = wb[sys.argv[2]]
out["stili"] = {rif: stile(ws, rif) for rif in sys.argv[3:]}
out["unioni"] = sorted(str(r) for r in ws.merged_cells.ranges)
out["larghezza_B"] = ws.column_dimensions["B"].width
out["filtro"] = ws.auto_filter.ref
out["bloccati"] = ws.freeze_panes
out["nascoste"] = sorted(k for k, d in ws.row_dimensions.items() if d.hidden)
print(json.dumps(out))
)PY";

using J = nlohmann::json;

// The script sees the file as argv[1], the sheet as argv[2] and the cells from argv[3] on, so the
// order of the list matters. A failed run is recorded here and gives an empty object, because
// parsing a traceback as JSON would throw and hide the real message.
J descrivi(const QString& file, const QString& foglio, const QStringList& celle) {
    bool ok = false;
    QString uscita = esegui_python(DESCRIVI, QStringList{file, foglio} + celle, ok);
    EXPECT_TRUE(ok) << uscita.toStdString();
    return ok ? J::parse(uscita.toStdString()) : J::object();
}

// The parameter is the name of a fixture, so the same round trip runs on files written by
// different programs.
class InteropGiro : public ::testing::TestWithParam<const char*> {};

TEST_P(InteropGiro, OpenpyxlLeggeIlLibroCambiato) {
    if (!openpyxl_disponibile()) {
        GTEST_SKIP() << "python3-openpyxl non installato";
    }
    QTemporaryDir dir;
    QString uscita = dir.filePath("out.xlsx");
    {
        Libro wb = apri_libro(fixture(GetParam()));
        // Rows and columns count from 1 here but from 0 in the JSON: cell (2, 2), which is B2, is
        // looked up below as [1][1].
        wb.cerca_foglio("Prodotti")->imposta(2, 2, "MODIFICATO");
        salva_libro(wb, uscita);
    }
    // The source file goes through the same description as the output, so anything openpyxl reads
    // in its own way appears on both sides and does not count as a difference.
    J prima = descrivi(fixture(GetParam()), "Prodotti", {"A1", "B5", "D2"});
    J dopo = descrivi(uscita, "Prodotti", {"A1", "B5", "D2"});
    EXPECT_EQ(dopo["celle"]["Prodotti"][1][1], "MODIFICATO");
    J attese = prima["celle"]["Prodotti"];
    // The one intended change is applied to the expected cells too, so the comparison that follows
    // catches any other cell that moved or changed.
    attese[1][1] = "MODIFICATO";
    EXPECT_EQ(dopo["celle"]["Prodotti"], attese);
    for (const char* chiave : {"fogli", "attivo", "stati", "stili", "unioni", "larghezza_B",
                               "filtro", "bloccati", "nascoste"}) {
        EXPECT_EQ(dopo[chiave], prima[chiave]) << chiave;
    }
    for (const auto& nome : dopo["fogli"]) {
        if (nome == "Prodotti") {
            continue;
        }
        EXPECT_EQ(dopo["celle"][nome.get<std::string>()], prima["celle"][nome.get<std::string>()])
            << nome;
    }
    // The fixed values from here on back up the comparisons above: if a feature were read as
    // absent from both files, the two sides would still be equal, and these lines would fail.
    EXPECT_TRUE(dopo["stili"]["A1"]["grassetto"].get<bool>());
    // The colour comes as eight hex digits with alpha first. Dropping two characters turns
    // FF34495E into 34495E, so the alpha is left out of the check.
    EXPECT_EQ(dopo["stili"]["A1"]["riempimento"].get<std::string>().substr(2), "34495E");
    EXPECT_TRUE(dopo["stili"]["B5"]["barrato"].get<bool>());
    EXPECT_EQ(dopo["stili"]["D2"]["formato"], "@");
    EXPECT_EQ(dopo["unioni"], J::array({"A6:C6"}));
    EXPECT_EQ(dopo["filtro"], "A1:G5");
    EXPECT_EQ(dopo["bloccati"], "A2");
    // Row keys in openpyxl count from 1, so this is the fourth row of the sheet.
    EXPECT_EQ(dopo["nascoste"], J::array({4}));
}

INSTANTIATE_TEST_SUITE_P(Programmi, InteropGiro,
                         ::testing::Values("servizio_openpyxl.xlsx", "servizio_gnumeric.xlsx"));

// Builds a workbook from nothing with one case of each feature, then checks it through openpyxl.
// The first row is the heading, the second holds the value types, the third a styled text, and the
// fourth a merge with no text.
TEST(InteropXlsx, OpenpyxlLeggeUnNostroLibroNuovo) {
    if (!openpyxl_disponibile()) {
        GTEST_SKIP() << "python3-openpyxl non installato";
    }
    QTemporaryDir dir;
    QString f = dir.filePath("nuovo.xlsx");
    {
        // The blank at the end of "Versione " is part of the name and must survive both the lookup
        // by name and the file.
        Libro wb = nuovo_libro({"Aliquote IVA", "Prodotti", "Versione "});
        Foglio& p = *wb.cerca_foglio("Prodotti");
        p.aggiungi_riga({"ID", "Descrizione", "Prezzo", "Barcode", "Data", "Attivo"});
        for (int c = 1; c <= 6; ++c) {
            p.applica_stile(1, c, stile_intestazione());
        }
        // The text starts with "=" and must stay a text: stored as a formula, openpyxl would
        // return its result instead of these words. 2.675 has no exact binary form, so it comes
        // back equal only if enough digits are written.
        p.aggiungi_riga({1, "=1+1 non è una formula", 2.675, Valore(),
                         QDateTime(QDate(2025, 6, 30), QTime(9, 15), Qt::UTC), true});
        // Fills the cell left empty in the row above. As a number the barcode would lose its two
        // leading zeros; the "@" format is checked further down.
        p.imposta_testo(2, 4, "0012345678905");
        // These characters have a meaning in XML, so they come back intact only if they are
        // escaped when written.
        p.imposta(3, 2, "Barrato <&> \"citato\"");
        ModificaStile barrato;
        barrato.barrato = true;
        p.applica_stile(3, 2, barrato);
        p.imposta_larghezza_colonna(2, 40);
        // The four numbers are first row, first column, last row and last column: {4, 1, 4, 3} is
        // read back as A4:C4.
        p.unisci(Intervallo{4, 1, 4, 3});
        p.imposta_filtro_automatico("A1:F3");
        p.imposta_riquadri_bloccati("A2");
        p.nascondi_riga(3);
        wb.cerca_foglio("Versione ")->aggiungi_riga({"Versione", 7});
        // Sheets count from 0, so this is "Prodotti". The first sheet is hidden right after, and
        // the active sheet must not be the hidden one.
        wb.imposta_foglio_attivo(1);
        wb.cerca_foglio("Aliquote IVA")->imposta_visibilita(VisibilitaFoglio::Nascosto);
        salva_libro(wb, f);
    }
    J o = descrivi(f, "Prodotti", {"A1", "D2", "B3"});
    EXPECT_EQ(o["fogli"], J::array({"Aliquote IVA", "Prodotti", "Versione "}));
    EXPECT_EQ(o["attivo"], "Prodotti");
    EXPECT_EQ(o["stati"], J::array({"hidden", "visible", "visible"}));
    J riga = o["celle"]["Prodotti"][1];
    // The "data:" prefix is added by the Python script to datetime values, so a date stored as
    // plain text would not match.
    EXPECT_EQ(riga, (J::array({1, "=1+1 non è una formula", 2.675, "0012345678905",
                               "data:2025-06-30T09:15:00", true})));
    EXPECT_EQ(o["celle"]["Prodotti"][2][1], "Barrato <&> \"citato\"");
    EXPECT_EQ(o["celle"]["Versione "][0], J::array({"Versione", 7}));
    EXPECT_TRUE(o["stili"]["A1"]["grassetto"].get<bool>());
    EXPECT_EQ(o["stili"]["A1"]["colore"], "FFFFFFFF");
    EXPECT_EQ(o["stili"]["A1"]["riempimento"], "FF34495E");
    EXPECT_EQ(o["stili"]["D2"]["formato"], "@");
    EXPECT_TRUE(o["stili"]["B3"]["barrato"].get<bool>());
    EXPECT_EQ(o["unioni"], J::array({"A4:C4"}));
    EXPECT_EQ(o["larghezza_B"].get<double>(), 40);
    EXPECT_EQ(o["filtro"], "A1:F3");
    EXPECT_EQ(o["bloccati"], "A2");
    EXPECT_EQ(o["nascoste"], J::array({3}));
}

// A sheet with a comment and a chart, removed: its comment, VML, drawing and chart parts go
// with it, the other sheet keeps its own, and openpyxl opens the result without a warning.
const char* const CREA_CON_NOTE = R"PY(
import sys
from openpyxl import Workbook
from openpyxl.chart import BarChart, Reference
from openpyxl.comments import Comment
wb = Workbook()
for nome in ("Uno", "Due"):
    ws = wb.create_sheet(nome)
    for r in range(1, 4):
        ws.cell(row=r, column=1, value=r)
    ws["A1"].comment = Comment("nota " + nome, "Velmora")
    grafico = BarChart()
    grafico.add_data(Reference(ws, min_col=1, min_row=1, max_row=3))
    ws.add_chart(grafico, "C3")
del wb["Sheet"]
wb.save(sys.argv[1])
)PY";

// Warnings become errors before openpyxl is imported, so any warning ends the script with a
// failure code and the caller sees `ok` false. "senza_parte" lists the names declared in the
// content types that have no entry in the zip, which is what a half-removed sheet would leave
// behind.
const char* const CONTROLLA_SENZA_AVVISI = R"PY(
import json, re, sys, warnings, zipfile
warnings.simplefilter("error")
from openpyxl import load_workbook
wb = load_workbook(sys.argv[1])
ws = wb["Due"]
z = zipfile.ZipFile(sys.argv[1])
nomi = set(z.namelist())
tipi = z.read("[Content_Types].xml").decode()
print(json.dumps({"fogli": wb.sheetnames, "nota": ws["A1"].comment.text, "grafici": len(ws._charts),
                  "parti": sorted(nomi),
                  "senza_parte": [p for p in re.findall(r'PartName="/([^"]+)"', tipi) if p not in nomi]}))
)PY";

// openpyxl writes the source with two alike sheets, this layer removes the first, and a second
// script inspects the saved package. Two alike sheets let the counts below tell one set of parts
// from two.
TEST(InteropXlsx, FoglioRimossoSenzaLeSueNoteNeIGrafici) {
    if (!openpyxl_disponibile()) {
        GTEST_SKIP() << "python3-openpyxl non installato";
    }
    QTemporaryDir dir;
    const QString originale = dir.filePath("note.xlsx");
    bool ok = false;
    esegui_python(CREA_CON_NOTE, {originale}, ok);
    // Without the source file nothing below has a meaning, so the test stops here.
    ASSERT_TRUE(ok);
    const QString f = dir.filePath("rimosso.xlsx");
    {
        Libro wb = apri_libro(originale);
        wb.rimuovi_foglio("Uno");
        salva_libro(wb, f);
    }
    const QString uscita = esegui_python(CONTROLLA_SENZA_AVVISI, {f}, ok);
    ASSERT_TRUE(ok) << uscita.toStdString();
    const J o = J::parse(uscita.toStdString());
    EXPECT_EQ(o["fogli"], J::array({"Due"}));
    EXPECT_EQ(o["nota"], "nota Due");
    EXPECT_EQ(o["grafici"], 1);
    EXPECT_EQ(o["senza_parte"], J::array());
    // Each name test is a bool added as 0 or 1. The expected total of 1 fails both ways: 2 means
    // the parts of "Uno" stayed, 0 means those of "Due" went too.
    int note = 0, vml = 0, disegni = 0, grafici = 0;
    for (const std::string nome : o["parti"]) {
        // The match is on "comment" anywhere in the path, so it does not depend on the folder
        // where the part is kept.
        note += nome.find("comment") != std::string::npos && nome.ends_with(".xml") &&
                nome.find("_rels") == std::string::npos;
        vml += nome.ends_with(".vml");
        disegni += nome.starts_with("xl/drawings/drawing") && nome.ends_with(".xml");
        grafici += nome.starts_with("xl/charts/chart") && nome.ends_with(".xml");
    }
    EXPECT_EQ(note, 1) << o["parti"].dump();
    EXPECT_EQ(vml, 1) << o["parti"].dump();
    EXPECT_EQ(disegni, 1) << o["parti"].dump();
    EXPECT_EQ(grafici, 1) << o["parti"].dump();
}

} // namespace

namespace {

// Parts past a megabyte are deflated by the fast compressor while they are written, and read
// back by the fast inflater: openpyxl, and this layer in both modes, must read every cell.
TEST(InteropXlsx, FoglioGrandeCompressoAlVolo) {
    QTemporaryDir dir;
    const QString f = dir.filePath("grande.xlsx");
    const QString g = dir.filePath("grande2.xlsx");
    const int righe = 30000;
    // Rebuilds a row from its number, so writer and checks share one definition and no list of
    // 30,000 rows is kept. Multiples of 0.125 are exact in binary: row 1 gives 0.375, and equality
    // needs no tolerance.
    auto attesa = [](int r) {
        return RigaValori{r, QStringLiteral("Prodotto %1 è <&> lungo").arg(r), r * 0.25 + 0.125,
                          QStringLiteral("%1").arg(8000000000000LL + r)};
    };
    {
        Libro wb = nuovo_libro({"Prodotti"});
        Foglio& p = wb.foglio(0);
        for (int r = 1; r <= righe; ++r) {
            p.aggiungi_riga(attesa(r));
        }
        salva_libro(wb, f);
    }
    {
        // An existing package: one cell changed, the large sheet written again.
        Libro wb = apri_libro(f);
        // The change is on the last row, so the reader and the writer must get through the whole
        // sheet for it to show up.
        wb.foglio(0).imposta(righe, 2, QStringLiteral("Ultimo"));
        salva_libro(wb, g);
    }
    auto parti = leggi_pacchetto(g);
    // Checks that the test still exercises what it is for: with fewer or shorter rows the sheet
    // could fall under 1,048,576 bytes and no longer count as large.
    ASSERT_GT(parti["xl/worksheets/sheet1.xml"].size(), 1u << 20);
    for (ModoApertura modo : {ModoApertura::Flusso, ModoApertura::Formattato}) {
        Libro wb = apri_libro(g, {modo});
        LettoreRighe l = wb.foglio(0).righe();
        int n = 0;
        while (l.prossima()) {
            ++n;
            // Row n is compared with the value computed for n, so a lost or repeated row shows at
            // once, and the assertion stops at the first one instead of reporting thousands.
            RigaValori v = attesa(n);
            if (n == righe) {
                // The vector counts from 0, so index 1 is the column 2 changed above.
                v[1] = QStringLiteral("Ultimo");
            }
            ASSERT_EQ(l.valori(), v) << "riga " << n;
        }
        EXPECT_EQ(n, righe);
    }
    // The skip comes after this layer's own checks, so those still run where openpyxl is not
    // installed.
    if (!openpyxl_disponibile()) {
        GTEST_SKIP() << "python3-openpyxl non installato";
    }
    bool ok = false;
    QString uscita = esegui_python("import sys\n"
                                   "from openpyxl import load_workbook\n"
                                   "ws = load_workbook(sys.argv[1], read_only=True).active\n"
                                   "righe = list(ws.iter_rows(values_only=True))\n"
                                   "print(len(righe), righe[0][1], righe[-1][1], righe[-1][3])\n",
                                   {g}, ok);
    ASSERT_TRUE(ok) << uscita.toStdString();
    // The row count, the first row's text, then the changed text and the barcode of the last row:
    // 8000000000000 + 30000. Trimming removes the line end added by print.
    EXPECT_EQ(uscita.trimmed(),
              QStringLiteral("30000 Prodotto 1 è <&> lungo Ultimo 8000000030000"));
}

} // namespace
