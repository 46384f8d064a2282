// Changing and writing workbooks: what is not changed stays byte for byte, what is changed
// stays consistent.

#include "aiuti_xlsx.h"

#include "core/salvataggi.h"
#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <tuple>

namespace {

// Checks what happens to an XLSX package when a workbook is changed and saved. The usual path
// takes a fixture, a package built by hand from XML parts, or a new Libro, changes it through its
// Foglio objects, and writes it into a QTemporaryDir. The result is then read back in two ways:
// leggi_pacchetto gives the raw parts, for comparing bytes, and apri_libro gives values and
// styles. Where one call stands for many smaller ones, two workbooks are changed side by side and
// compared. Each test builds its own workbooks, so the order of the tests does not matter.
int conta(const std::string& testo, const std::string& ago) {
    int n = 0;
    // The search restarts one character after each match, not after its end, so overlapping
    // matches are counted too.
    for (size_t i = testo.find(ago); i != std::string::npos; i = testo.find(ago, i + 1)) {
        ++n;
    }
    return n;
}

// The parameter is a fixture's file name. The same body runs on packages laid out by different
// programs, so a check added to it must hold for both files.
class GiroCompleto : public ::testing::TestWithParam<const char*> {};

// Changes one cell, then compares the two packages part by part in both directions, so a part that
// was changed, lost or added shows up by name in one set.
TEST_P(GiroCompleto, UnaCellaCambiataIlRestoIdentico) {
    QTemporaryDir dir;
    QString uscita = dir.filePath("out.xlsx");
    {
        Libro wb = apri_libro(fixture(GetParam()));
        wb.cerca_foglio("Prodotti")->imposta(2, 2, "MODIFICATO");
        salva_libro(wb, uscita);
    }
    auto prima = leggi_pacchetto(fixture(GetParam()));
    auto dopo = leggi_pacchetto(uscita);
    std::set<std::string> cambiate;
    for (const auto& [nome, contenuto] : prima) {
        // Presence is tested before dopo[nome] is used: the index operator would create an empty
        // entry for a lost part, which would then be reported as changed instead of removed.
        if (!dopo.count(nome)) {
            cambiate.insert(nome + " (tolta)");
        } else if (dopo[nome] != contenuto) {
            cambiate.insert(nome);
        }
    }
    for (const auto& [nome, contenuto] : dopo) {
        if (!prima.count(nome)) {
            cambiate.insert(nome + " (aggiunta)");
        }
    }
    // The sheet, and the shared strings when the package has them (openpyxl's has none).
    std::set<std::string> attese = {"xl/worksheets/sheet2.xml"};
    if (prima.count("xl/sharedStrings.xml")) {
        attese.insert("xl/sharedStrings.xml");
    }
    EXPECT_EQ(cambiate, attese);

    // Equal bytes say nothing about the part that was rewritten, so the sheet is read again: the
    // new value, its neighbours, and the styles, merges, hidden rows, filter and frozen panes
    // around them.
    Libro wb = apri_libro(uscita);
    Foglio& p = *wb.cerca_foglio("Prodotti");
    EXPECT_EQ(p.valore(2, 2), Valore("MODIFICATO"));
    EXPECT_EQ(p.valore(3, 2), Valore("Quaderno A4"));
    // The digits must come back as text. Read as a number, they would lose the two leading zeros.
    EXPECT_EQ(p.valore(2, 4), Valore("0012345678905"));
    EXPECT_TRUE(p.stile(2, 4).formato_testo());
    EXPECT_TRUE(p.stile(1, 1).grassetto);
    EXPECT_TRUE(p.stile(5, 2).barrato);
    EXPECT_EQ(p.unioni().size(), 1u);
    EXPECT_EQ(p.righe_nascoste(), std::vector<int>{4});
    EXPECT_EQ(p.filtro_automatico(), "A1:G5");
    EXPECT_EQ(p.riquadri_bloccati(), "A2");
    EXPECT_EQ(wb.nomi_fogli().size(), 5);
}

INSTANTIATE_TEST_SUITE_P(Programmi, GiroCompleto,
                         ::testing::Values("servizio_openpyxl.xlsx", "servizio_gnumeric.xlsx"));

// Fills a sheet with markup that the cell calls used here never touch, edits two other cells, and
// looks for that markup in the rewritten XML.
TEST(ScritturaXlsx, FoglioCambiatoConservaCioCheNonConosce) {
    QTemporaryDir dir;
    // The parts are reached by position: 0 is the content types, 3 the workbook's relationships
    // and 4 the sheet. A change in the order in which libro_minimo builds them would send the
    // edits below to the wrong part.
    Parti p = libro_minimo("");
    p[4].second =
        R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
        R"(xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac">)"
        R"(<sheetPr><tabColor rgb="FFFF0000"/></sheetPr><dimension ref="A1:B2"/>)"
        R"(<sheetData><row r="1" spans="1:2" ht="20" customHeight="1" x14ac:dyDescent="0.25">)"
        R"(<c r="A1" s="0" cm="1"><f t="array" ref="A1">SUM(B1:B2)</f><v>3</v><extLst><ext uri="x"/></extLst></c>)"
        R"(<c r="B1"><v>1</v></c></row><row r="2"><c r="B2"><v>2</v></c></row></sheetData>)"
        R"(<conditionalFormatting sqref="B1:B2"><cfRule type="cellIs" dxfId="0" priority="1" operator="greaterThan"><formula>1</formula></cfRule></conditionalFormatting>)"
        R"(<dataValidations count="1"><dataValidation type="list" sqref="C1"><formula1>"Sì,No"</formula1></dataValidation></dataValidations>)"
        R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>)"
        R"(<pageSetup paperSize="9" orientation="landscape"/><headerFooter><oddHeader>&amp;CListino</oddHeader></headerFooter>)"
        R"(</worksheet>)";
    // The calculation chain has to be declared in three places to be a proper part of the package:
    // a content type here, a relationship from the workbook next, and the part itself last. Each
    // insertion goes just before the closing tag of the root element.
    p[0].second.insert(
        p[0].second.find("</Types>"),
        R"(<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>)");
    p[3].second.insert(
        p[3].second.find("</Relationships>"),
        R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/>)");
    p.emplace_back(
        "xl/calcChain.xml",
        R"(<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="A1" i="1"/></calcChain>)");
    QString f = scrivi_pacchetto(dir.filePath("in.xlsx"), p);

    Libro wb = apri_libro(f);
    wb.foglio(0).imposta(2, 1, "=HYPERLINK(\"http://x\")");
    // Cell C3 lies outside the declared range A1:B2, so the dimension element has to grow to
    // A1:C3, one of the strings looked for below.
    wb.foglio(0).imposta(3, 3, Valore(QDateTime(QDate(2024, 2, 29), QTime(8, 0), Qt::UTC)));
    wb.scrivi_su(dir.filePath("out.xlsx"));
    auto dopo = leggi_pacchetto(dir.filePath("out.xlsx"));
    const std::string& xml = dopo["xl/worksheets/sheet1.xml"];
    // The cell A1 is expected without its s="0", since 0 is the default style and may be left
    // unwritten. The rest of the cell, array formula, cached value and extension list included,
    // must match character for character.
    for (
        const char* atteso :
        {R"(<tabColor rgb="FFFF0000"/>)", R"(ht="20" customHeight="1" x14ac:dyDescent="0.25")",
         R"(<c r="A1" cm="1"><f t="array" ref="A1">SUM(B1:B2)</f><v>3</v><extLst><ext uri="x"/></extLst></c>)",
         "<conditionalFormatting", R"(<formula1>"Sì,No"</formula1>)",
         R"(<pageSetup paperSize="9" orientation="landscape"/>)", "&amp;CListino",
         R"(<dimension ref="A1:C3"/>)"}) {
        EXPECT_NE(xml.find(atteso), std::string::npos) << atteso << "\n" << xml;
    }
    // A text that looks like a formula stays a text.
    EXPECT_EQ(conta(xml, "</f>"), 1) << xml;
    // The chain lists the cells that hold formulas and can go stale when a sheet changes, so it is
    // dropped. The part, its relationship and its content type must go together, or the package
    // would name a part that it does not hold.
    EXPECT_FALSE(dopo.count("xl/calcChain.xml"));
    EXPECT_EQ(dopo["xl/_rels/workbook.xml.rels"].find("calcChain"), std::string::npos);
    EXPECT_EQ(dopo["[Content_Types].xml"].find("calcChain"), std::string::npos);

    Libro di_nuovo = apri_libro(dir.filePath("out.xlsx"));
    EXPECT_EQ(di_nuovo.foglio(0).valore(2, 1), Valore("=HYPERLINK(\"http://x\")"));
    // The formula cell reads as its cached result, 3, and not as the text of the formula.
    EXPECT_EQ(di_nuovo.foglio(0).valore(1, 1), Valore(3));
    EXPECT_EQ(di_nuovo.foglio(0).valore(3, 3),
              Valore(QDateTime(QDate(2024, 2, 29), QTime(8, 0), Qt::UTC)));
}

// Text cells must share one cell format instead of adding one each, otherwise styles.xml would
// grow with the number of cells and with each save.
TEST(ScritturaXlsx, CelleTestoConUnSoloStileCondiviso) {
    QTemporaryDir dir;
    QString f = dir.filePath("a.xlsx");
    {
        Libro wb = nuovo_libro({"Prodotti"});
        for (int r = 2; r <= 50; ++r) {
            // The value is built as text with leading zeros: row 2 gives "002" and row 50 gives
            // "0050". Row 50 is the last one here, so the second pass below adds row 51.
            wb.foglio(0).imposta_testo(r, 29, QString("00%1").arg(r));
            wb.foglio(0).imposta(r, 22, 1.5 * r);
        }
        // An empty text leaves no trace: after reloading, the cell is empty and does not have the
        // text format, as checked at the end.
        wb.foglio(0).imposta_testo(2, 30, "");
        salva_libro(wb, f);
    }
    std::string stili = leggi_pacchetto(f)["xl/styles.xml"];
    EXPECT_EQ(conta(stili, "<xf "), 3) << stili; // cell style, default, text
    {
        Libro wb = apri_libro(f);
        wb.foglio(0).imposta_testo(51, 29, "0051");
        wb.foglio(0).imposta(2, 29, Valore()); // emptied: the format stays, the value goes
        salva_libro(wb, f);
    }
    // The second session has to find the text format already in the file and use it again. The
    // comparison covers the whole part, so even a reordered or repeated entry fails it.
    EXPECT_EQ(leggi_pacchetto(f)["xl/styles.xml"], stili);
    Libro wb = apri_libro(f);
    EXPECT_EQ(wb.foglio(0).valore(51, 29), Valore("0051"));
    EXPECT_TRUE(wb.foglio(0).stile(51, 29).formato_testo());
    EXPECT_TRUE(wb.foglio(0).valore(2, 29).vuoto());
    EXPECT_TRUE(wb.foglio(0).valore(2, 30).vuoto());
    EXPECT_FALSE(wb.foglio(0).stile(2, 30).formato_testo());
    // The plain numbers written beside the texts stay numbers: row 3 holds 1.5 * 3 = 4.5.
    EXPECT_EQ(wb.foglio(0).valore(3, 22), Valore(4.5));
}

// Each row holds its own number in column 1, so a value read after the removal tells which row it
// came from.
TEST(ScritturaXlsx, EliminaRigheSpostaCelleUnioniEFiltro) {
    QTemporaryDir dir;
    Libro wb = nuovo_libro({"F"});
    Foglio& f = wb.foglio(0);
    for (int r = 1; r <= 10; ++r) {
        f.imposta(r, 1, r);
    }
    // Intervallo is given as first row, first column, last row, last column.
    f.unisci(Intervallo{2, 2, 3, 3}); // inside the removed rows: goes
    f.unisci(Intervallo{8, 1, 9, 2}); // below: moves up
    f.unisci(Intervallo{3, 4, 6, 4}); // across: shrinks
    f.nascondi_riga(9);
    f.imposta_filtro_automatico("A1:A10");
    // The arguments are the first row and how many to remove, so rows 2, 3 and 4 go. Old row 5
    // becomes row 2, and the last row goes from 10 to 7.
    f.elimina_righe(2, 3);
    EXPECT_EQ(f.valore(1, 1), Valore(1));
    EXPECT_EQ(f.valore(2, 1), Valore(5));
    EXPECT_EQ(f.ultima_riga(), 7);
    // The merge on rows 8 to 9 moves up by three to 5 to 6. The one on rows 3 to 6 keeps only old
    // rows 5 and 6, now 2 and 3. The survivors stay in the order in which they were added.
    EXPECT_EQ(f.unioni(), (std::vector<Intervallo>{{5, 1, 6, 2}, {2, 4, 3, 4}}));
    EXPECT_EQ(f.righe_nascoste(), std::vector<int>{6});
    EXPECT_EQ(f.filtro_automatico(), "A1:A7");
    wb.scrivi_su(dir.filePath("x.xlsx"));
    Libro r = apri_libro(dir.filePath("x.xlsx"));
    // Old row 10, the last, must be found as row 7 in the saved file too, and with a single value.
    EXPECT_EQ(r.foglio(0).riga(7), RigaValori{10});
    EXPECT_EQ(r.foglio(0).unioni().size(), 2u);
}

// Scattered rows removed in one pass end as the same rows removed one at a time from the bottom.
TEST(ScritturaXlsx, EliminaRigheSceltePariAUnaAllaVoltaDalFondo) {
    // Both workbooks are set up by the same function, so a difference at the end can come only
    // from the way the rows were removed.
    const auto prepara = [](Foglio& f) {
        for (int r = 1; r <= 12; ++r) {
            f.imposta(r, 1, r);
        }
        f.unisci(Intervallo{2, 2, 2, 3});   // a removed row: goes
        f.unisci(Intervallo{4, 1, 8, 1});   // across removed rows: shrinks
        f.unisci(Intervallo{10, 2, 11, 3}); // below: moves up
        f.unisci(Intervallo{6, 4, 7, 4});   // becomes one cell: goes
        f.nascondi_riga(11);
        f.imposta_filtro_automatico("A1:A12");
    };
    Libro uno = nuovo_libro({"F"});
    Libro tanti = nuovo_libro({"F"});
    prepara(uno.foglio(0));
    prepara(tanti.foglio(0));
    // The list is out of order, names 7 twice and holds 0, which is not a row. The call has to
    // sort this out itself: rows 2, 5, 7 and 12 go, which leaves 12 - 4 = 8 rows.
    uno.foglio(0).elimina_righe(std::vector<int>{7, 2, 5, 7, 0, 12});
    // The order must be descending: removing a row renumbers those below it, so going upwards
    // keeps the numbers still to be removed valid.
    for (const int r : {12, 7, 5, 2}) {
        tanti.foglio(0).elimina_righe(r);
    }
    const Foglio& a = uno.foglio(0);
    const Foglio& b = tanti.foglio(0);
    EXPECT_EQ(a.ultima_riga(), 8);
    for (int r = 1; r <= 8; ++r) {
        EXPECT_EQ(a.valore(r, 1), b.valore(r, 1)) << r;
    }
    // The comparison alone would pass if both ways were wrong alike, so a few results are fixed as
    // well: with row 2 gone, old row 3 takes its place.
    EXPECT_EQ(a.valore(2, 1), Valore(3));
    // Worked through, the merge on rows 4 to 8 loses 5 and 7 and ends on rows 3 to 5, while the
    // one on rows 10 to 11 has three removed rows above it and ends on 7 to 8.
    EXPECT_EQ(a.unioni(), b.unioni());
    EXPECT_EQ(a.righe_nascoste(), b.righe_nascoste());
    EXPECT_EQ(a.filtro_automatico(), b.filtro_automatico());
    EXPECT_EQ(a.filtro_automatico(), "A1:A8");
}

// Inserting a column has to renumber all that is stored by column: cells, widths, merges and the
// filter range. The result is checked in memory first and then again after a save.
TEST(ScritturaXlsx, InserisciColonnaSpostaCelleLarghezzeUnioniEFiltro) {
    QTemporaryDir dir;
    Libro wb = nuovo_libro({"F"});
    Foglio& f = wb.foglio(0);
    f.aggiungi_riga({"A", "B", "C", "D"});
    f.aggiungi_riga({1, 2, 3, 4});
    f.imposta_larghezza_colonna(1, 10);
    f.imposta_larghezza_colonna(3, 30);
    f.unisci(Intervallo{3, 1, 3, 2}); // across the new column: grows
    f.unisci(Intervallo{3, 3, 3, 4}); // after it: moves
    f.imposta_filtro_automatico("A1:D2");
    f.imposta_riquadri_bloccati("B2");
    // With one argument a single column is added before column 2, so old column 2 becomes 3 and
    // old column 3 becomes 4.
    f.inserisci_colonne(2);
    EXPECT_EQ(f.riga(1), (RigaValori{"A", Valore(), "B", "C", "D"}));
    EXPECT_EQ(f.larghezza_colonna(1), 10.0);
    // The new column has no width of its own, and it does not take one from a neighbour. The width
    // 30 follows its column from 3 to 4.
    EXPECT_EQ(f.larghezza_colonna(2), std::nullopt);
    EXPECT_EQ(f.larghezza_colonna(4), 30.0);
    // The first merge covered columns 1 to 2, with the new column between them, and now covers 1
    // to 3. The second lay wholly to the right and goes from 3 to 4 to 4 to 5.
    EXPECT_EQ(f.unioni(), (std::vector<Intervallo>{{3, 1, 3, 3}, {3, 4, 3, 5}}));
    EXPECT_EQ(f.filtro_automatico(), "A1:E2");
    wb.scrivi_su(dir.filePath("x.xlsx"));
    Libro r = apri_libro(dir.filePath("x.xlsx"));
    EXPECT_EQ(r.foglio(0).riga(2), (RigaValori{1, Valore(), 2, 3, 4}));
    EXPECT_EQ(r.foglio(0).larghezza_colonna(4), 30.0);
    // The frozen corner is a position on the sheet and not tied to a column's content, so it stays
    // at B2 while the filter's end moves from D to E.
    EXPECT_EQ(r.foglio(0).riquadri_bloccati(), "B2");
    EXPECT_EQ(r.foglio(0).filtro_automatico(), "A1:E2");
}

// Chains removal, creation, moving and renaming in one session, because each shifts the positions
// that the active sheet and the sheet-local names depend on.
TEST(ScritturaXlsx, OperazioniSuiFogliRestanoCoerenti) {
    QTemporaryDir dir;
    QString f = dir.filePath("x.xlsx");
    {
        Libro wb = apri_libro(fixture("servizio_gnumeric.xlsx"));
        // The active sheet is set by position but must then follow the sheet itself. Prodotti
        // starts at 1, goes to 2 when Reparti is created at 1, and to 3 when the last sheet is
        // moved to the front.
        wb.imposta_foglio_attivo(1); // Prodotti
        wb.rimuovi_foglio("Nascosto");
        Foglio& nuovo = wb.crea_foglio("Reparti", 1);
        nuovo.imposta(1, 1, "ID");
        // The trailing space is part of the sheet's name and must survive in lookups and in the
        // file.
        wb.sposta_foglio("Versione ", 0);
        wb.rinomina_foglio("MoltoNascosto", "Clienti");
        // Names are compared without regard to case, so "prodotti" clashes with the existing
        // Prodotti. The slash in the next name is not allowed in sheet names. Neither refused call
        // may leave a mark, as the list of names read after the save confirms.
        EXPECT_THROW(wb.crea_foglio("prodotti"), std::invalid_argument);
        EXPECT_THROW(wb.rinomina_foglio("Clienti", "a/b"), std::invalid_argument);
        EXPECT_EQ(wb.foglio_attivo().nome(), "Prodotti");
        salva_libro(wb, f);
    }
    Libro wb = apri_libro(f);
    EXPECT_EQ(wb.nomi_fogli(),
              (QStringList{"Versione ", "Aliquote IVA", "Reparti", "Prodotti", "Clienti"}));
    EXPECT_EQ(wb.foglio_attivo().nome(), "Prodotti");
    EXPECT_EQ(wb.cerca_foglio("Reparti")->valore(1, 1), Valore("ID"));
    // Renaming changes the name alone: the sheet still holds its old content.
    EXPECT_EQ(wb.cerca_foglio("Clienti")->valore(1, 1), Valore("molto"));
    EXPECT_EQ(wb.cerca_foglio("Prodotti")->valore(2, 2), Valore("Penne Bic blu"));

    auto parti = leggi_pacchetto(f);
    EXPECT_FALSE(parti.count("xl/worksheets/sheet3.xml")); // the removed sheet's part
    const std::string& tipi = parti["[Content_Types].xml"];
    const std::string& rels = parti["xl/_rels/workbook.xml.rels"];
    EXPECT_EQ(tipi.find("sheet3.xml"), std::string::npos);
    // Five sheets less one removed plus one created makes five. A leftover or missing declaration
    // would change this count or the count of relationships below.
    EXPECT_EQ(conta(tipi, "worksheet+xml"), 5);
    EXPECT_EQ(conta(rels, "relationships/worksheet\""), 5);
    // Names local to a sheet follow it: the filter range of Prodotti is now on sheet 3.
    const std::string& xml = parti["xl/workbook.xml"];
    EXPECT_NE(xml.find(R"(name="_FilterDatabase" localSheetId="3")"), std::string::npos) << xml;
    // The selected tab is marked in the sheet's own part, not in the workbook's. Prodotti is still
    // stored as sheet2.xml although it is now fourth in order: part names do not follow positions.
    EXPECT_EQ(conta(xml, "tabSelected"), 0);
    EXPECT_EQ(conta(parti["xl/worksheets/sheet2.xml"], "tabSelected=\"1\""), 1);
}

// A removed sheet takes with it every part only it reached (comments, drawings, charts and
// their relationships, with their content types), but not a part another sheet still uses;
// the sheet titles of docProps/app.xml, stale once sheets change, are dropped.
TEST(ScritturaXlsx, FoglioRimossoPortaViaLeSueParti) {
    const std::string ns =
        R"( xmlns="http://schemas.openxmlformats.org/package/2006/relationships")";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const std::string ct = "application/vnd.openxmlformats-officedocument.";
    // Builds one relationship. The short type is added to the common prefix, and the target is
    // written as given, so relative and absolute forms can both be tried.
    auto relazione = [&](const char* id, const char* tipo, const std::string& destinazione) {
        return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + rel + tipo +
               "\" Target=\"" + destinazione + "\"/>";
    };
    auto override_ = [&](const std::string& parte, const std::string& tipo) {
        return "<Override PartName=\"/" + parte + "\" ContentType=\"" + ct + tipo + "\"/>";
    };
    const std::string foglio =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)";
    Parti p;
    // The relationship parts are covered by the default for their extension. The others get an
    // entry of their own, which is what has to disappear along with the part.
    p.emplace_back(
        "[Content_Types].xml",
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)" +
            override_("xl/workbook.xml", "spreadsheetml.sheet.main+xml") +
            override_("xl/worksheets/sheet1.xml", "spreadsheetml.worksheet+xml") +
            override_("xl/worksheets/sheet2.xml", "spreadsheetml.worksheet+xml") +
            override_("xl/worksheets/sheet3.xml", "spreadsheetml.worksheet+xml") +
            override_("xl/comments1.xml", "spreadsheetml.comments+xml") +
            override_("xl/drawings/drawing1.xml", "drawing+xml") +
            override_("xl/charts/chart1.xml", "drawingml.chart+xml") +
            override_("docProps/app.xml", "extended-properties+xml") + "</Types>");
    p.emplace_back("_rels/.rels", "<Relationships" + ns + ">" +
                                      relazione("rId1", "officeDocument", "xl/workbook.xml") +
                                      relazione("rId2", "extended-properties", "docProps/app.xml") +
                                      "</Relationships>");
    // The properties repeat the number and names of the sheets, which go stale as soon as one is
    // removed. The Application element does not depend on the sheets and must survive.
    p.emplace_back(
        "docProps/app.xml",
        R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">)"
        R"(<Application>Prova</Application><HeadingPairs><vt:vector size="2" baseType="variant"><vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant><vt:variant><vt:i4>3</vt:i4></vt:variant></vt:vector></HeadingPairs>)"
        R"(<TitlesOfParts><vt:vector size="3" baseType="lpstr"><vt:lpstr>Uno</vt:lpstr><vt:lpstr>Due</vt:lpstr><vt:lpstr>Tre</vt:lpstr></vt:vector></TitlesOfParts></Properties>)");
    p.emplace_back(
        "xl/workbook.xml",
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
        R"(<sheet name="Uno" sheetId="1" r:id="rId1"/><sheet name="Due" sheetId="2" r:id="rId2"/><sheet name="Tre" sheetId="3" r:id="rId3"/></sheets></workbook>)");
    // The third target starts with a slash, so it counts from the root of the package, while the
    // first two are relative to the folder of the workbook part. Both forms must lead to the right
    // part.
    p.emplace_back(
        "xl/_rels/workbook.xml.rels",
        "<Relationships" + ns + ">" + relazione("rId1", "worksheet", "worksheets/sheet1.xml") +
            relazione("rId2", "worksheet", "worksheets/sheet2.xml") +
            relazione("rId3", "worksheet", "/xl/worksheets/sheet3.xml") + "</Relationships>");
    for (const char* n : {"1", "2", "3"}) {
        p.emplace_back(std::string("xl/worksheets/sheet") + n + ".xml", foglio);
    }
    // Sheets 1 and 2 share the drawing; the comments are sheet 1's alone.
    p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                   "<Relationships" + ns + ">" +
                       relazione("rId1", "drawing", "../drawings/drawing1.xml") +
                       relazione("rId2", "comments", "/xl/comments1.xml") +
                       relazione("rId3", "hyperlink", "https://example.com/") + "</Relationships>");
    p.emplace_back("xl/worksheets/_rels/sheet2.xml.rels",
                   "<Relationships" + ns + ">" +
                       relazione("rId1", "drawing", "../drawings/drawing1.xml") +
                       "</Relationships>");
    p.emplace_back("xl/comments1.xml", "<comments/>");
    p.emplace_back("xl/drawings/drawing1.xml", "<wsDr/>");
    // The chart is reached only through the drawing, so finding out what is still in use means
    // following relationships from part to part, not just those of the sheets.
    p.emplace_back("xl/drawings/_rels/drawing1.xml.rels",
                   "<Relationships" + ns + ">" +
                       relazione("rId1", "chart", "../charts/chart1.xml") + "</Relationships>");
    p.emplace_back("xl/charts/chart1.xml", "<chartSpace/>");
    // The hyperlink is external: nothing of the package.
    for (auto& [nome, contenuto] : p) {
        if (nome == "xl/worksheets/_rels/sheet1.xml.rels") {
            const std::string da = "Target=\"https://example.com/\"";
            // The helper writes no TargetMode, so the attribute is added afterwards, next to the
            // target. Without it the address would be taken for a part of the package.
            contenuto.replace(contenuto.find(da), da.size(), da + " TargetMode=\"External\"");
        }
    }

    QTemporaryDir dir;
    const QString originale = scrivi_pacchetto(dir.filePath("o.xlsx"), p);
    {
        Libro wb = apri_libro(originale);
        wb.rimuovi_foglio("Uno");
        salva_libro(wb, dir.filePath("a.xlsx"));
    }
    auto a = leggi_pacchetto(dir.filePath("a.xlsx"));
    for (const char* via :
         {"xl/worksheets/sheet1.xml", "xl/worksheets/_rels/sheet1.xml.rels", "xl/comments1.xml"}) {
        EXPECT_FALSE(a.count(via)) << via;
    }
    // Sheet 2 still points to the drawing, so the drawing stays, and with it the drawing's
    // relationships and the chart they lead to.
    for (const char* resta : {"xl/drawings/drawing1.xml", "xl/drawings/_rels/drawing1.xml.rels",
                              "xl/charts/chart1.xml", "xl/worksheets/_rels/sheet2.xml.rels"}) {
        EXPECT_TRUE(a.count(resta)) << resta;
    }
    EXPECT_EQ(a["[Content_Types].xml"].find("comments1"), std::string::npos);
    EXPECT_EQ(a["[Content_Types].xml"].find("sheet1.xml"), std::string::npos);
    EXPECT_NE(a["[Content_Types].xml"].find("drawing1.xml"), std::string::npos);
    // Both elements go together, since one holds the count for the titles listed in the other.
    EXPECT_EQ(a["docProps/app.xml"].find("TitlesOfParts"), std::string::npos);
    EXPECT_EQ(a["docProps/app.xml"].find("HeadingPairs"), std::string::npos);
    EXPECT_NE(a["docProps/app.xml"].find("<Application>Prova</Application>"), std::string::npos);

    // Once the second user of the drawing goes, the drawing and its chart go too. A sheet
    // added and removed again leaves nothing behind.
    {
        Libro wb = apri_libro(dir.filePath("a.xlsx"));
        wb.crea_foglio("Nuovo");
        wb.rimuovi_foglio("Nuovo");
        wb.rimuovi_foglio("Due");
        salva_libro(wb, dir.filePath("b.xlsx"));
    }
    auto b = leggi_pacchetto(dir.filePath("b.xlsx"));
    // The full set of names is compared, so a part left behind fails the test even if nobody
    // thought of listing it. The remaining sheet keeps its part name, sheet3.xml, though it is now
    // the only one.
    std::set<std::string> nomi;
    for (const auto& voce : b) {
        nomi.insert(voce.first);
    }
    EXPECT_EQ(nomi, (std::set<std::string>{"[Content_Types].xml", "_rels/.rels", "docProps/app.xml",
                                           "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                           "xl/worksheets/sheet3.xml"}));
    EXPECT_EQ(b["[Content_Types].xml"].find("drawing"), std::string::npos);
    EXPECT_EQ(b["[Content_Types].xml"].find("chart"), std::string::npos);
    EXPECT_EQ(apri_libro(dir.filePath("b.xlsx")).nomi_fogli(), QStringList{"Tre"});
}

// Creates a workbook with many sheets, writes a styled header and a data row, and reads it back in
// both opening modes: the rows through the stream, the styles through a full opening.
TEST(ScritturaXlsx, NuovoLibroDelServizio) {
    QTemporaryDir dir;
    const QStringList nove{"Aliquote IVA", "Reparti", "Categorie", "Fornitori", "Prodotti",
                           "Varianti",     "Aziende", "Clienti",   "Versione "};
    Libro wb = nuovo_libro(nove);
    Foglio& p = *wb.cerca_foglio("Prodotti");
    for (int c = 1; c <= 3; ++c) {
        p.imposta(1, c, QString("Titolo %1").arg(c));
        p.applica_stile(1, c, stile_intestazione());
    }
    // The row is appended below the header, so it lands on row 2. The time is left null, and Qt
    // turns that into midnight for a valid date, which is why the check further down expects
    // 00:00.
    p.aggiungi_riga({1, "Penne", true, QDateTime(QDate(2025, 1, 31), QTime(), Qt::UTC)});
    salva_libro(wb, dir.filePath("n.xlsx"));
    Libro r = apri_libro(dir.filePath("n.xlsx"), {ModoApertura::Flusso});
    EXPECT_EQ(r.nomi_fogli(), nove);
    LettoreRighe l = r.cerca_foglio("Prodotti")->righe();
    // The reader starts before the first row: the first call lands on the header and the second on
    // the data. ASSERT stops the test here, because the values would mean nothing without a
    // current row.
    ASSERT_TRUE(l.prossima());
    ASSERT_TRUE(l.prossima());
    EXPECT_EQ(l.valori(),
              (RigaValori{1, "Penne", true, QDateTime(QDate(2025, 1, 31), QTime(0, 0), Qt::UTC)}));
    Libro f = apri_libro(dir.filePath("n.xlsx"));
    StileCella s = f.cerca_foglio("Prodotti")->stile(1, 2);
    EXPECT_TRUE(s.grassetto);
    // Colours are written as alpha, red, green and blue, so an opaque white is FFFFFFFF.
    EXPECT_EQ(s.colore_testo, "FFFFFFFF");
    EXPECT_EQ(s.colore_riempimento, "FF34495E");
}

// Makes a save fail at each of its stages and checks that the file on disk keeps its old bytes.
TEST(ScritturaXlsx, SalvataggioFallitoLasciaIlFileIntero) {
    QTemporaryDir dir;
    QString f = dir.filePath("Cassa.xlsx");
    // Works on a copy, because the last save succeeds and would otherwise overwrite the fixture.
    QFile::copy(fixture("servizio_openpyxl.xlsx"), f);
    QByteArray prima = leggi_file_test(f);
    Libro wb = apri_libro(f);
    wb.foglio(0).imposta(2, 2, "cambiato");
    // The three stages are opening, writing and replacing the target. A full disk at any of them
    // must give an ErroreIO, leave the target unchanged and leave no temporary file beside it.
    for (OperazioneFile op :
         {OperazioneFile::Apertura, OperazioneFile::Scrittura, OperazioneFile::Sostituzione}) {
        GuastoSimulato guasto("Cassa.xlsx", ENOSPC, {op});
        EXPECT_THROW(salva_libro(wb, f), ErroreIO);
        EXPECT_EQ(leggi_file_test(f), prima);
        EXPECT_FALSE(QFile::exists(dir.filePath("~salvataggio_Cassa.xlsx")));
    }
    {
        // The kind of exception depends on the system error: the same stage that gave ErroreIO for
        // ENOSPC gives ErrorePermessi for EACCES.
        GuastoSimulato guasto("Cassa.xlsx", EACCES, {OperazioneFile::Sostituzione});
        EXPECT_THROW(salva_libro(wb, f), ErrorePermessi);
    }
    // The failed attempts must not use up the workbook: the same object still holds the change and
    // saves it once the simulated faults are gone.
    salva_libro(wb, f);
    EXPECT_EQ(apri_libro(f).foglio(0).valore(2, 2), Valore("cambiato"));
}

// A workbook opened as a stream is for reading only: changing a cell and writing the file are both
// refused. The cell given is a valid one, so the refusal comes from the mode and not from the
// position.
TEST(ScritturaXlsx, FlussoNonSiModifica) {
    Libro wb = apri_libro(fixture("servizio_openpyxl.xlsx"), {ModoApertura::Flusso});
    EXPECT_THROW(wb.foglio(0).imposta(1, 1, 1), std::logic_error);
    EXPECT_THROW(wb.scrivi_su("/tmp/mai.xlsx"), std::logic_error);
}

} // namespace

// Writing a whole row at once gives, part for part, the workbook that writing its cells one by
// one gives: styles kept or derived (text format, dates), formulas dropped, unstyled cells
// emptied away, cells after the row's values left alone; with and without shared strings, and
// on a new workbook.
// Texts written to a workbook with a shared-strings table join it once each, whether the
// table is looked up text by text (a few changes) or through its index (many), and a text
// the table holds already is reused; the table's old items stay as they were written.
TEST(ScritturaXlsx, TestiCondivisiAggiuntiUnaVoltaSola) {
    QTemporaryDir dir;
    // The first item is split into formatted runs that together read "ricco"; the second is plain.
    // Their positions, 0 and 1, are what the cells refer to.
    const std::string sst = R"(<si><r><t>ric</t></r><r><t>co</t></r></si><si><t>b</t></si>)";
    QString f =
        scrivi_pacchetto(dir.filePath("in.xlsx"),
                         libro_minimo(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)", sst));
    // Both rounds start from the same input file and overwrite the same output, so nothing carries
    // over from the first to the second.
    for (int nuovi : {2, 40}) {
        SCOPED_TRACE(nuovi);
        Libro wb = apri_libro(f);
        Foglio& fg = wb.foglio(0);
        for (int i = 0; i < nuovi; ++i) {
            // Each new text twice, between texts the table holds.
            const QString t = QStringLiteral("nuovo %1").arg(i);
            fg.imposta(2 + i, 1, Valore(t));
            // The plain text has to match the joined runs of the formatted item. Otherwise a third
            // "ricco" would join the table and the count of items below would be too high.
            fg.imposta(2 + i, 2, Valore(QStringLiteral("ricco")));
            fg.imposta(2 + i, 3, Valore(t));
            fg.imposta(2 + i, 4, Valore(QStringLiteral("b")));
        }
        wb.scrivi_su(dir.filePath("out.xlsx"));
        const std::string scritte =
            leggi_pacchetto(dir.filePath("out.xlsx"))["xl/sharedStrings.xml"];
        // Each new text is written twice but adds one item: 2 old ones plus 2 new make 4 in the
        // first round, and 2 plus 40 make 42 in the second.
        EXPECT_EQ(conta(scritte, "<si>"), 2 + nuovi);
        // The old items must appear unchanged and next to each other: moving one would make
        // existing cells show another text, and rewriting one could lose its formatting.
        EXPECT_NE(scritte.find(sst), std::string::npos);
        EXPECT_NE(scritte.find("count=\"" + std::to_string(2 + nuovi) + "\""), std::string::npos);
        Libro letto = apri_libro(dir.filePath("out.xlsx"), {ModoApertura::Flusso});
        LettoreRighe l = letto.foglio(0).righe();
        // Row 1 comes from the input file and is skipped; the rows written here start at row 2.
        ASSERT_TRUE(l.prossima());
        for (int i = 0; i < nuovi; ++i) {
            ASSERT_TRUE(l.prossima());
            const Valore t(QStringLiteral("nuovo %1").arg(i));
            EXPECT_EQ(l.valori(), (RigaValori{t, "ricco", t, "b"}));
        }
    }
}

// A table of megabytes is written and deflated while the sheets are: the same bytes.
TEST(ScritturaXlsx, TabellaDeiTestiGrandeRiscritta) {
    QTemporaryDir dir;
    std::string sst;
    // The items come to about 3.4 million bytes in all.
    for (int i = 0; i < 100000; ++i) {
        sst += "<si><t>testo numero " + std::to_string(i) + "</t></si>";
    }
    QString f =
        scrivi_pacchetto(dir.filePath("in.xlsx"),
                         libro_minimo(R"(<row r="1"><c r="A1" t="s"><v>7</v></c></row>)", sst));
    Libro wb = apri_libro(f);
    // This text is the last item of the table, so it must be found there and not added again. The
    // one after it is new.
    wb.foglio(0).imposta(1, 2, Valore(QStringLiteral("testo numero 99999")));
    wb.foglio(0).imposta(1, 3, Valore(QStringLiteral("ultimo")));
    wb.scrivi_su(dir.filePath("out.xlsx"));
    const std::string scritte = leggi_pacchetto(dir.filePath("out.xlsx"))["xl/sharedStrings.xml"];
    // The match runs from the first old item to the closing tag, so it proves at once that the old
    // items are intact, that one text was added and that it stands last.
    EXPECT_NE(scritte.find(sst + "<si><t>ultimo</t></si></sst>"), std::string::npos);
    Libro letto = apri_libro(dir.filePath("out.xlsx"), {ModoApertura::Flusso});
    LettoreRighe l = letto.foglio(0).righe();
    ASSERT_TRUE(l.prossima());
    EXPECT_EQ(l.valori(), (RigaValori{"testo numero 7", "testo numero 99999", "ultimo"}));
}

// Writes the same values to two copies of each workbook, cell by cell in one and by whole rows in
// the other, and expects equal packages.
TEST(ScritturaXlsx, RigaInteraComeCellaPerCella) {
    QTemporaryDir dir;
    // Three cell formats are defined: 0 is the default, 1 shows a date, and 2 applies a font
    // explicitly. The cells below refer to them by these positions.
    const std::string stili =
        R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/></numFmts>)"
        R"(<fonts count="1"><font><b/></font></fonts><fills count="1"><fill/></fills>)"
        R"(<borders count="1"><border/></borders>)"
        R"(<cellXfs count="3"><xf numFmtId="0" fontId="0"/><xf numFmtId="164"/><xf numFmtId="0" fontId="0" applyFont="1"/></cellXfs>)";
    // Each cell of row 2 is a different case to write over: a styled number, a date, a formula, a
    // styled empty cell and an unstyled number. H2 lies past the last value given, so it must stay
    // as it is.
    const std::string righe =
        R"(<row r="2" ht="18" customHeight="1"><c r="A2" s="2"><v>1</v></c><c r="B2" s="1"><v>45000</v></c>)"
        R"(<c r="C2"><f>A2*2</f><v>2</v></c><c r="D2" s="2"/><c r="E2"><v>5</v></c>)"
        R"(<c r="H2" t="s"><v>0</v></c></row><row r="4"><c r="B4"><v>7</v></c></row>)";
    const QDateTime quando(QDate(2024, 2, 29), QTime(8, 0), Qt::UTC);
    // Rows 2 to 5 (4 and 5 missing or past the sheet), the text flags of columns 1 to 6.
    const std::vector<RigaValori> valori = {
        {Valore("0012"), Valore(quando), Valore(), Valore(), Valore(""), Valore(3.5)},
        {Valore(), Valore(true), Valore("=SOMMA(A1)"), Valore(std::int64_t{42})},
        {Valore("x"), Valore(), Valore(quando), Valore("0012"), Valore(2.25)},
        {}};
    // The flags are indexed by column without a bounds check in the loop below, so a row of values
    // longer than six would need more flags.
    const std::vector<bool> testo = {true, false, false, true, true, false};
    // The three cases keep their texts in different places: in the shared table, inside the cells,
    // and in a new workbook, which the empty list of parts stands for.
    const std::vector<std::pair<const char*, Parti>> libri = {
        {"condivise", libro_minimo(righe, "<si><t>vecchio</t></si>", stili)},
        {"nel foglio",
         libro_minimo(R"(<row r="2"><c r="A2" s="2" t="inlineStr"><is><t>a</t></is></c>)"
                      R"(<c r="G2"><v>9</v></c></row>)",
                      {}, stili)},
        {"nuovo", {}}};
    for (const auto& [nome, parti] : libri) {
        SCOPED_TRACE(nome);
        // The capture names parti explicitly because C++17 does not let a lambda capture a
        // structured binding directly. Each call yields a separate workbook with the same starting
        // content.
        auto apri = [&, &parti = parti] {
            if (parti.empty()) {
                return nuovo_libro({"Foglio1"});
            }
            return apri_libro(scrivi_pacchetto(dir.filePath("in.xlsx"), parti));
        };
        Libro uno = apri();
        Libro tutta = apri();
        for (std::size_t r = 0; r < valori.size(); ++r) {
            const int riga = static_cast<int>(r) + 2;
            for (std::size_t c = 0; c < valori[r].size(); ++c) {
                const Valore& v = valori[r][c];
                // The flag matters only for texts: the number 42 falls in a flagged column and is
                // still written as a number. This branch spells out what the row call has to do by
                // itself.
                if (testo[c] && v.e_testo()) {
                    uno.foglio(0).imposta_testo(riga, static_cast<int>(c) + 1, v.testo());
                } else {
                    uno.foglio(0).imposta(riga, static_cast<int>(c) + 1, v);
                }
            }
            tutta.foglio(0).imposta_riga(riga, valori[r], testo);
        }
        uno.scrivi_su(dir.filePath("uno.xlsx"));
        tutta.scrivi_su(dir.filePath("tutta.xlsx"));
        const auto attese = leggi_pacchetto(dir.filePath("uno.xlsx"));
        EXPECT_EQ(leggi_pacchetto(dir.filePath("tutta.xlsx")), attese);
        // The case is not trivial: the text format and a date format were derived.
        EXPECT_TRUE(tutta.foglio(0).stile(2, 1).formato_testo());
        // In the first two workbooks row 4 has no cell in this column, so the date format had to
        // come from the value itself.
        EXPECT_EQ(tutta.foglio(0).valore(4, 3), Valore(quando));
    }
    Libro wb = nuovo_libro({"Foglio1"});
    // Rows count from 1, so 0 is refused. A sheet has 16384 columns at most, so a row of 16385
    // values is one too long.
    EXPECT_THROW(wb.foglio(0).imposta_riga(0, {Valore(1)}), std::out_of_range);
    EXPECT_THROW(wb.foglio(0).imposta_riga(1, RigaValori(16385)), std::out_of_range);
    Libro flusso = apri_libro(scrivi_pacchetto(dir.filePath("f.xlsx"), libro_minimo(righe)),
                              {ModoApertura::Flusso});
    EXPECT_THROW(flusso.foglio(0).imposta_riga(1, {Valore(1)}), std::logic_error);
}

// Rows moved within a sheet that keeps its texts in the cells, written with the row they came
// from as the hint (or the row's own old cells): the same package as writing cell by cell, for
// texts equal to the hint's, different from it, or in another column there.
TEST(ScritturaXlsx, RigaConTestiDiUnAltraRigaComeCellaPerCella) {
    QTemporaryDir dir;
    // In XLSX text, _x0041_ is an escape that stands for the letter A, and _x0009_ for a tab. The
    // raw content of a cell and the text it means can therefore differ, as B2 and C2 show.
    const std::string righe =
        R"(<row r="2"><c r="A2" t="inlineStr"><is><t>a &amp; b</t></is></c>)"
        R"(<c r="B2" t="inlineStr"><is><t>_x0041_</t></is></c>)"
        R"(<c r="C2" t="inlineStr"><is><t>tab_x0009_fine</t></is></c><c r="D2"><v>4</v></c></row>)"
        R"(<row r="3"><c r="A3" t="inlineStr"><is><t>altro</t></is></c>)"
        R"(<c r="B3" t="inlineStr"><is><t>uno</t></is></c></row>)";
    const QString percorso = scrivi_pacchetto(dir.filePath("in.xlsx"), libro_minimo(righe));
    // (row written, values, hint row)
    const std::vector<std::tuple<int, RigaValori, int>> scritture = {
        {3, {Valore("a & b"), Valore("uno"), Valore("tab\tfine"), Valore("_x0041_")}, 2},
        {2, {Valore("altro"), Valore("_x0041_"), Valore("nuovo"), Valore(4)}, 0},
        {4, {Valore("uno"), Valore("a & b"), Valore("\x01")}, 3},
        {5, {Valore("x")}, 9}};
    Libro uno = apri_libro(percorso);
    Libro tutta = apri_libro(percorso);
    for (const auto& [riga, valori, simile] : scritture) {
        for (std::size_t c = 0; c < valori.size(); ++c) {
            uno.foglio(0).imposta(riga, static_cast<int>(c) + 1, valori[c]);
        }
        // The hint goes only to the row call. It may change how the texts are produced but never
        // the result, or the comparison of the packages would fail.
        tutta.foglio(0).imposta_riga(riga, valori, {}, simile);
    }
    uno.scrivi_su(dir.filePath("uno.xlsx"));
    tutta.scrivi_su(dir.filePath("tutta.xlsx"));
    EXPECT_EQ(leggi_pacchetto(dir.filePath("tutta.xlsx")),
              leggi_pacchetto(dir.filePath("uno.xlsx")));
    Libro letto = apri_libro(dir.filePath("tutta.xlsx"), {ModoApertura::Flusso});
    LettoreRighe r = letto.foglio(0).righe();
    std::vector<RigaValori> lette;
    while (r.prossima()) {
        lette.push_back(r.valori());
    }
    ASSERT_EQ(lette.size(), 4u);
    // Equal packages could both be wrong, so two rows are read back as well. The rows come out in
    // sheet order from row 2, so index 1 is row 3, the first one written, and index 2 is row 4,
    // the third.
    EXPECT_EQ(lette[1], std::get<1>(scritture[0]));
    EXPECT_EQ(lette[2], std::get<1>(scritture[2]));
}
