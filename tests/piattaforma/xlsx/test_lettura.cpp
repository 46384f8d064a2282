// Reading workbooks: files made by real spreadsheet programs, crafted packages for the
// corners of the format, and damaged or hostile files.

#include "aiuti_xlsx.h"
#include "supporto/ambiente_test.h"

#include "piattaforma/errori.h"
#include "piattaforma/xlsx/archivio_zip.h"
#include "piattaforma/xlsx/libro.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <string_view>

#include <gtest/gtest.h>

namespace {

// Fixed to UTC so that the expected values do not depend on the time zone of the machine; without
// a time the result is midnight.
QDateTime data(int a, int m, int g, int h = 0, int mi = 0) {
    return QDateTime(QDate(a, m, g), QTime(h, mi), Qt::UTC);
}

// The parameter is a fixture name. The same expectations hold for each program's file, apart from
// the sheet states.
class FixtureReali : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureReali, FogliValoriEFormattazione) {
    Libro wb = apri_libro(fixture(GetParam()));
    // The order is that of the workbook, hidden sheets are listed too, and the last name keeps its
    // final blank.
    EXPECT_EQ(wb.nomi_fogli(),
              (QStringList{"Aliquote IVA", "Prodotti", "Nascosto", "MoltoNascosto", "Versione "}));
    EXPECT_EQ(wb.foglio(0).visibilita(), VisibilitaFoglio::Visibile);
    if (QString(GetParam()).contains("openpyxl")) { // Gnumeric does not keep sheet states
        EXPECT_EQ(wb.foglio(2).visibilita(), VisibilitaFoglio::Nascosto);
        EXPECT_EQ(wb.foglio(3).visibilita(), VisibilitaFoglio::MoltoNascosto);
    }

    Foglio& p = *wb.cerca_foglio("Prodotti");
    EXPECT_EQ(p.valore(2, 1), Valore(1));
    EXPECT_EQ(p.valore(2, 2), Valore("Penne Bic blu"));
    EXPECT_EQ(p.valore(2, 3), Valore(1.5));
    EXPECT_EQ(p.valore(4, 3), Valore(0.35));
    // Barcodes are texts: read as numbers, 0012345678905 and 0000001070 would lose their leading
    // zeros.
    EXPECT_EQ(p.valore(2, 4), Valore("0012345678905"));
    EXPECT_EQ(p.valore(4, 4), Valore("0000001070"));
    EXPECT_TRUE(p.stile(2, 4).formato_testo());
    EXPECT_EQ(p.valore(2, 5), Valore(data(2024, 3, 5, 14, 30)));
    EXPECT_EQ(p.valore(3, 5), Valore(data(1999, 12, 31)));
    EXPECT_EQ(p.valore(2, 6), Valore(true));
    EXPECT_EQ(p.valore(3, 6), Valore(false));
    // An empty cell is an empty value, not an empty text or a zero.
    EXPECT_TRUE(p.valore(4, 5).vuoto());

    StileCella titolo = p.stile(1, 1);
    EXPECT_TRUE(titolo.grassetto);
    EXPECT_EQ(titolo.colore_testo, "FFFFFFFF");
    EXPECT_EQ(titolo.colore_riempimento, "FF34495E");
    EXPECT_TRUE(p.stile(5, 2).barrato);
    EXPECT_FALSE(p.stile(4, 2).barrato);

    // The merge {6, 1, 6, 3} is A6:C6, and its text is found at its first cell.
    EXPECT_EQ(p.unioni(), (std::vector<Intervallo>{{6, 1, 6, 3}}));
    EXPECT_EQ(p.valore(6, 1), Valore("Nota unita"));
    EXPECT_EQ(p.righe_nascoste(), std::vector<int>{4});
    EXPECT_TRUE(p.riga_nascosta(4));
    // A missing width becomes 0, so the check fails with a readable number instead of an exception
    // from an empty optional.
    EXPECT_DOUBLE_EQ(p.larghezza_colonna(2).value_or(0), 42.5);
    EXPECT_EQ(p.filtro_automatico(), "A1:G5");
    EXPECT_EQ(p.riquadri_bloccati(), "A2");
    EXPECT_EQ(p.ultima_riga(), 6);
    // Column 7 is G, the formula column. It counts as used in the openpyxl file as well, where
    // those formulas have no stored result.
    EXPECT_EQ(p.ultima_colonna(), 7);

    Foglio& v = *wb.cerca_foglio("Versione ");
    EXPECT_EQ(v.riga(2), (RigaValori{7, "PV-001"}));
}

INSTANTIATE_TEST_SUITE_P(Programmi, FixtureReali,
                         ::testing::Values("servizio_openpyxl.xlsx", "servizio_gnumeric.xlsx"));

// Entries stored without compression (some tools write them so) read as the deflated ones.
TEST(LetturaXlsx, VociSenzaCompressione) {
    if (!openpyxl_disponibile()) {
        GTEST_SKIP() << "python3 non disponibile";
    }
    QTemporaryDir dir;
    const QString memorizzato = dir.filePath("memorizzato.xlsx");
    bool ok = false;
    // Copies the fixture entry by entry with the same names and contents, so the way of storing
    // them is the difference under test.
    esegui_python(
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1]) as a, zipfile.ZipFile(sys.argv[2], 'w') as b:\n"
        "    for i in a.infolist(): b.writestr(i.filename, a.read(i.filename), "
        "zipfile.ZIP_STORED)\n",
        {fixture("servizio_openpyxl.xlsx"), memorizzato}, ok);
    ASSERT_TRUE(ok);
    for (ModoApertura modo : {ModoApertura::Flusso, ModoApertura::Formattato}) {
        Libro attesi = apri_libro(fixture("servizio_openpyxl.xlsx"), {modo});
        Libro letti = apri_libro(memorizzato, {modo});
        ASSERT_EQ(letti.nomi_fogli(), attesi.nomi_fogli());
        for (int i = 0; i < attesi.numero_fogli(); ++i) {
            LettoreRighe a = attesi.foglio(i).righe();
            LettoreRighe b = letti.foglio(i).righe();
            // The two readers advance together: a row missing from the second fails the assertion
            // inside the loop, and an extra one fails the check after it.
            while (a.prossima()) {
                ASSERT_TRUE(b.prossima());
                EXPECT_EQ(b.numero(), a.numero());
                EXPECT_EQ(b.valori(), a.valori());
            }
            EXPECT_FALSE(b.prossima());
        }
    }
}

TEST(LetturaXlsx, RisultatiDelleFormuleComeValori) {
    // Gnumeric stores the results; openpyxl stores formulas without results.
    Libro g = apri_libro(fixture("servizio_gnumeric.xlsx"));
    EXPECT_EQ(g.cerca_foglio("Prodotti")->valore(2, 7), Valore(3));
    EXPECT_EQ(g.cerca_foglio("Prodotti")->valore(4, 7), Valore(0.7));
    Libro o = apri_libro(fixture("servizio_openpyxl.xlsx"));
    // With no stored result there is nothing to show: the cell reads as empty, and the formula's
    // text is not given in its place.
    EXPECT_TRUE(o.cerca_foglio("Prodotti")->valore(2, 7).vuoto());
}

TEST(LetturaXlsx, FlussoSoloLeColonneScelte) {
    // Only the chosen columns are converted: the others read as empty and a row ends at its
    // last chosen non-empty cell; every row is still given, with its number.
    Libro wb = apri_libro(fixture("servizio_openpyxl.xlsx"), {ModoApertura::Flusso});
    const Foglio* f = wb.cerca_foglio("Prodotti");
    // Index c stands for column c + 1 and a vector shorter than the row leaves out the rest:
    // {true, false, true} chooses A and C. The third case chooses just the ninth column, past the
    // sheet's seven, so every row must still come, with no values.
    for (const std::vector<bool>& scelte :
         {std::vector<bool>{true, false, true}, std::vector<bool>{false, true},
          std::vector<bool>{false, false, false, false, false, false, false, false, true}}) {
        LettoreRighe tutte = f->righe();
        LettoreRighe scelta = f->righe({.colonne = scelte});
        while (tutte.prossima()) {
            ASSERT_TRUE(scelta.prossima());
            EXPECT_EQ(scelta.numero(), tutte.numero());
            RigaValori attesa = tutte.valori();
            // The expected row is derived from the full read: columns left out become empty but
            // keep their place. With {true, false, true} row 4 turns from {3, "Gomma", 0.35,
            // "0000001070"} into {3, empty, 0.35, empty}.
            for (std::size_t c = 0; c < attesa.size(); ++c) {
                if (c >= scelte.size() || !scelte[c]) {
                    attesa[c] = Valore();
                }
            }
            // Empty values at the end are then dropped, as the reader does, which leaves {3,
            // empty, 0.35}. An empty value in the middle stays, or later values would change
            // column.
            while (!attesa.empty() && attesa.back().vuoto()) {
                attesa.pop_back();
            }
            EXPECT_EQ(scelta.valori(), attesa) << "riga " << tutte.numero();
        }
        EXPECT_FALSE(scelta.prossima());
    }
}

TEST(LetturaXlsx, FlussoColonneScelteConTestiInLinea) {
    // Inline texts of every form, in wanted and unwanted columns: the wanted ones read as in a
    // full read, and a damaged text in a column left out still makes the sheet unreadable.
    QTemporaryDir dir;
    // Row 1 has a plain text, an entity, kept blanks, a text in two runs, an empty text and a
    // number. In row 2 the first two cells have no reference, so their columns come from counting:
    // the reader must count cells it does not convert, or the next ones would shift. _x0041_ is
    // the format's escape for the letter A.
    const std::string righe =
        R"(<row r="1"><c r="A1" t="inlineStr"><is><t>uno</t></is></c>)"
        R"(<c r="B1" t="inlineStr"><is><t>A &amp; B</t></is></c>)"
        R"(<c r="C1" t="inlineStr"><is><t xml:space="preserve"> sp </t></is></c>)"
        R"(<c r="D1" t="inlineStr"><is><r><t>ri</t></r><r><t>cco</t></r></is></c>)"
        R"(<c r="E1" t="inlineStr"><is><t></t></is></c><c r="F1"><v>3</v></c></row>)"
        R"(<row r="2"><c t="inlineStr"><is><t>senza rif</t></is></c>)"
        R"(<c t="inlineStr"><is><t>x_x0041_y</t></is></c><c r="E2" t="inlineStr"><is><t>e</t></is></c></row>)";
    const QString f = scrivi_pacchetto(dir.filePath("t.xlsx"), libro_minimo(righe));
    Libro wb = apri_libro(f, {ModoApertura::Flusso});
    const Foglio& foglio = wb.foglio(0);
    // The choices are A; B and D; C, E and F; and no column at all. Between them each form is read
    // in some passes and left out in others.
    for (const std::vector<bool>& scelte :
         {std::vector<bool>{true}, std::vector<bool>{false, true, false, true},
          std::vector<bool>{false, false, true, false, true, true}, std::vector<bool>{false}}) {
        LettoreRighe tutte = foglio.righe();
        LettoreRighe scelta = foglio.righe({.colonne = scelte});
        while (tutte.prossima()) {
            ASSERT_TRUE(scelta.prossima());
            RigaValori attesa = tutte.valori();
            for (std::size_t c = 0; c < attesa.size(); ++c) {
                if (c >= scelte.size() || !scelte[c]) {
                    attesa[c] = Valore();
                }
            }
            // Same trimming as the reader: with just column A chosen, row 1 becomes {"uno"}.
            while (!attesa.empty() && attesa.back().vuoto()) {
                attesa.pop_back();
            }
            EXPECT_EQ(scelta.valori(), attesa) << "riga " << tutte.numero();
        }
        EXPECT_FALSE(scelta.prossima());
    }

    // The reference "&amp" has no semicolon, so the XML is not well formed. It stands in column B,
    // while the reader below asks for index 0, which is A.
    const QString rotto = scrivi_pacchetto(
        dir.filePath("rotto.xlsx"),
        libro_minimo(R"(<row r="1"><c r="A1"><v>1</v></c>)"
                     R"(<c r="B1" t="inlineStr"><is><t>a &amp b</t></is></c></row>)"));
    Libro r = apri_libro(rotto, {ModoApertura::Flusso});
    LettoreRighe l = r.foglio(0).righe({.colonne = colonne_indice({0})});
    // The stream is read row by row, so the error comes while advancing and not at opening; the
    // loop runs until it is thrown.
    EXPECT_THROW(while (l.prossima()){}, ErroreFile);
}

TEST(LetturaXlsx, FlussoTestiCondivisiEValoriPresi) {
    // Shared inline texts read as the same values as separate ones, and equal texts share one
    // QString; rows taken with scambia_valori are the rows read, whatever vector is given back.
    QTemporaryDir dir;
    std::string righe;
    const int n = 5000;
    // Each row has its number, a text found once in the sheet, the same repeated text in two
    // cells, and a short text equal on every row. The cells after A have no reference and take B
    // to E by position.
    for (int r = 1; r <= n; ++r) {
        const std::string unico = "cod" + std::to_string(r);
        const std::string ripetuto = "Testo " + std::to_string(r % 7);
        righe += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
                 std::to_string(r) + "</v></c>";
        for (const std::string& t : {unico, ripetuto, ripetuto, std::string("Sì")}) {
            righe += "<c t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
        }
        righe += "</row>";
    }
    const QString f = scrivi_pacchetto(dir.filePath("t.xlsx"), libro_minimo(righe));
    Libro wb = apri_libro(f, {ModoApertura::Flusso});
    // Two readers go over the same sheet in step, one plain and one sharing texts, so each must
    // keep its own position.
    LettoreRighe semplici = wb.foglio(0).righe();
    LettoreRighe condivisi = wb.foglio(0).righe({.testi_condivisi = true});
    std::vector<RigaValori> presi;
    while (semplici.prossima()) {
        ASSERT_TRUE(condivisi.prossima());
        ASSERT_EQ(condivisi.valori(), semplici.valori()) << "riga " << semplici.numero();
        // What is given back may hold anything: the next row replaces it.
        RigaValori riga(3, Valore(QStringLiteral("resto")));
        condivisi.scambia_valori(riga);
        presi.push_back(std::move(riga));
    }
    EXPECT_FALSE(condivisi.prossima());
    ASSERT_EQ(presi.size(), static_cast<std::size_t>(n));
    // Index 9 is row 10, and 10 % 7 = 3 gives "Testo 3" in both columns. The rows taken earlier
    // must still hold their values after thousands of later reads.
    EXPECT_EQ(presi[9], (RigaValori{10, "cod10", "Testo 3", "Testo 3", "Sì"}));
    // One row near the start and the last one, 5000, so the sharing must hold to the end of the
    // sheet. Equality alone would not show it: isSharedWith asks whether both strings use the same
    // data.
    for (const std::size_t i : {std::size_t{9}, std::size_t{n - 1}}) {
        EXPECT_TRUE(presi[i][2].testo().isSharedWith(presi[i][3].testo())) << "riga " << i + 1;
    }
}

TEST(LetturaXlsx, FlussoDaValoriAncheSottoLeUnioni) {
    Libro wb = apri_libro(fixture("servizio_openpyxl.xlsx"), {ModoApertura::Flusso});
    // Counting from 0, this is "Prodotti", the second sheet.
    EXPECT_EQ(wb.indice_attivo(), 1);
    LettoreRighe l = wb.cerca_foglio("Prodotti")->righe();
    std::vector<int> numeri;
    std::vector<RigaValori> righe;
    while (l.prossima()) {
        numeri.push_back(l.numero());
        righe.push_back(l.valori());
    }
    // Row 4 is hidden and row 6 holds a merge, and the stream gives both of them like the others.
    EXPECT_EQ(numeri, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(righe[0].size(), 7u);
    EXPECT_EQ(righe[0][3], Valore("Barcode"));
    EXPECT_EQ(righe[1][4], Valore(data(2024, 3, 5, 14, 30)));
    // The row ends at its fourth value, because nothing after the barcode has a value to give.
    EXPECT_EQ(righe[3], (RigaValori{3, "Gomma", 0.35, "0000001070"}));

    // The limit ends this reader after row 1. It belongs to the reader and not to the sheet, which
    // still answers 6 as its last row below.
    LettoreRighe titolo = wb.cerca_foglio("Prodotti")->righe({.fino_alla_riga = 1});
    ASSERT_TRUE(titolo.prossima());
    EXPECT_EQ(titolo.valori()[0], Valore("ID"));
    EXPECT_FALSE(titolo.prossima());
    EXPECT_EQ(wb.cerca_foglio("Prodotti")->ultima_riga(), 6);
}

TEST(LetturaXlsx, CelleDiOgniTipo) {
    QTemporaryDir dir;
    // One cell for each way to store a value: shared and inline text, an error, a boolean, a
    // formula's text result, numbers with a sign and an exponent, and an ISO date.
    std::string righe =
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
        R"(<c r="C1" t="inlineStr"><is><r><t>in</t></r><r><rPr><b/></rPr><t xml:space="preserve"> linea</t></r></is></c>)"
        R"(<c r="D1" t="e"><v>#N/A</v></c><c r="E1" t="b"><v>1</v></c>)"
        R"(<c r="F1" t="str"><f>"x"&amp;"y"</f><v>xy</v></c><c r="G1"><v>-12</v></c>)"
        R"(<c r="H1"><v>1.25E+3</v></c><c r="I1" t="s"><v>2</v></c><c r="J1" t="d"><v>2023-01-02T03:04:05</v></c></row>)"
        // No r attributes: positions follow the previous ones.
        R"(<row><c><v>1</v></c><c t="inlineStr"><is><t>B2</t></is></c></row>)"
        R"(<row r="7"><c r="C7"><v>7</v></c></row>)";
    // Entities and numeric references, a text in two runs with a phonetic hint, and _x000D_, the
    // format's escape for a carriage return.
    std::string sst =
        R"(<si><t>A &amp; B &lt;c&gt; &#232;&#x20AC;</t></si>)"
        R"(<si><r><t>Ric</t></r><r><rPr><i/></rPr><t>co</t></r><rPh sb="0" eb="1"><t>ふ</t></rPh></si>)"
        R"(<si><t>riga_x000D_a capo</t></si>)";
    QString f = scrivi_pacchetto(dir.filePath("t.xlsx"), libro_minimo(righe, sst));
    for (ModoApertura modo : {ModoApertura::Formattato, ModoApertura::Flusso}) {
        Libro wb = apri_libro(f, {modo});
        std::vector<RigaValori> lette;
        std::vector<int> numeri;
        // With riempi_buchi the rows missing from the file are given too: the XML has rows 1, 2
        // and 7, and the reader must return 3 to 6 as empty ones, so the numbers run from 1 to 7
        // without a gap.
        LettoreRighe l = wb.foglio(0).righe({.riempi_buchi = true});
        while (l.prossima()) {
            numeri.push_back(l.numero());
            lette.push_back(l.valori());
        }
        ASSERT_EQ(numeri, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
        // The phonetic text is not part of the value, so "Ric" and "co" give "Ricco". An error is
        // read as its text, 1.25E+3 as 1250, and the seconds are added separately because the
        // helper for dates stops at minutes.
        EXPECT_EQ(lette[0],
                  (RigaValori{"A & B <c> è€", "Ricco", "in linea", "#N/A", true, "xy", -12, 1250.0,
                              "riga\ra capo", data(2023, 1, 2, 3, 4).addSecs(5)}));
        // The row without a number follows row 1 and so is row 2; its two cells take columns A and
        // B.
        EXPECT_EQ(lette[1], (RigaValori{1, "B2"}));
        EXPECT_TRUE(lette[2].empty());
        // The single cell is C7, so two empty values come before it.
        EXPECT_EQ(lette[6], (RigaValori{Valore(), Valore(), 7}));
    }
}

// The same cells written the ways different programs write them: quotes, blanks, repeated
// attributes, empty elements, children after the value, cells without a reference.
TEST(LetturaXlsx, CelleScritteInModiDiversi) {
    QTemporaryDir dir;
    std::string righe = R"(<row r="1"><c r='A1' t='s'><v>0</v></c><c r="B1" s="1"/>)"
                        R"(<c r="C1"></c><c r="D1" t="n" ><v> 5 </v></c>)"
                        "<c\n r=\"E1\"\tt=\"b\"><v>1</v></c>"
                        R"(<c r="F1" t="str"><v>a&amp;b</v></c><c r="G1"><v>7</v><extLst/></c>)"
                        R"(<c r="H1" r="Z1"><v>2</v></c><c><v>3</v></c><c t="s"><v>1</v></c>)"
                        R"(<c r="L1" t = "s"><v>0</v></c><c r="M1" t="s"><v/></c></row>)";
    std::string sst = "<si><t>zero</t></si><si><t>uno</t></si>";
    QString f = scrivi_pacchetto(dir.filePath("t.xlsx"), libro_minimo(righe, sst));
    for (ModoApertura modo : {ModoApertura::Formattato, ModoApertura::Flusso}) {
        Libro wb = apri_libro(f, {modo});
        LettoreRighe l = wb.foglio(0).righe();
        ASSERT_TRUE(l.prossima());
        // B1 has just a style and C1 nothing, so both are empty; the blanks around 5 are ignored.
        // M1 has an empty value element and is the last cell, so the row ends at L with twelve
        // values.
        EXPECT_EQ(l.valori(), (RigaValori{"zero", Valore(), Valore(), 5, true, "a&b", 7, 2, 3,
                                          "uno", Valore(), "zero"}));
    }
}

// Each shared text behaves as a text of its own, after the workbook is gone and when the reader
// changes it.
TEST(LetturaXlsx, TestiCondivisiRestanoIndipendenti) {
    QTemporaryDir dir;
    std::string righe = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
                        R"(<c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>3</v></c>)"
                        R"(<c r="E1" t="s"><v>4</v></c></row>)";
    std::string sst = R"(<si><t>uno</t></si><si/><si><t xml:space="preserve"> più è </t></si>)"
                      R"(<si><t></t></si><si><t>quattro</t></si>)";
    QString f = scrivi_pacchetto(dir.filePath("t.xlsx"), libro_minimo(righe, sst));
    for (ModoApertura modo : {ModoApertura::Formattato, ModoApertura::Flusso}) {
        // Declared outside the block so that the values outlive the workbook and the reader, which
        // are both destroyed before the checks.
        RigaValori letti;
        {
            Libro wb = apri_libro(f, {modo});
            LettoreRighe l = wb.foglio(0).righe();
            ASSERT_TRUE(l.prossima());
            letti = l.valori();
        }
        ASSERT_EQ(letti.size(), 5u);
        EXPECT_EQ(letti[0], Valore("uno"));
        // An empty item is an empty text, as it always read.
        for (std::size_t i : {1u, 3u}) {
            // Both ways to write an empty item, with and without a text element, must give a text
            // and not an empty value. They also keep their place in the table, or index 4 would no
            // longer be "quattro".
            ASSERT_TRUE(letti[i].e_testo());
            EXPECT_TRUE(letti[i].testo().isEmpty());
        }
        EXPECT_EQ(letti[2], Valore(" più è "));
        QString primo = letti[0].testo();
        QString ultimo = letti[4].testo();
        // Each text ends where its size says, as every QString's data does.
        EXPECT_EQ(std::u16string_view(reinterpret_cast<const char16_t*>(primo.utf16())), u"uno");
        EXPECT_EQ(std::u16string_view(reinterpret_cast<const char16_t*>(ultimo.utf16())),
                  u"quattro");
        // Drops the other copies first, then changes the two that are left. The first grows past
        // its own length and the last grows at the front: neither may write over the other or over
        // data that belonged to the table.
        letti.clear();
        primo.append(QStringLiteral(" e più testo di quanto ne stia dopo"));
        ultimo.prepend(QStringLiteral("prima "));
        EXPECT_EQ(primo, QStringLiteral("uno e più testo di quanto ne stia dopo"));
        EXPECT_EQ(ultimo, QStringLiteral("prima quattro"));
    }
}

// Adding to a text read near the end of a large table costs the size of that text, not of the
// table: a page that joins the texts of 100,000 products must not copy the table each time.
TEST(LetturaXlsx, TestoCondivisoCrescePerConto) {
    QTemporaryDir dir;
    std::string sst;
    // 4000 texts of about 50 characters make a table of some 200,000, far above the limit of 1000
    // used below, so a copy of the table cannot pass for a copy of the text.
    for (int i = 0; i < 4000; ++i) {
        sst += "<si><t>descrizione di prova numero " + std::to_string(i) +
               " con un po' di testo</t></si>";
    }
    // The cell points to the last item of the table, since indexes count from 0.
    std::string righe = R"(<row r="1"><c r="A1" t="s"><v>3999</v></c></row>)";
    QString f = scrivi_pacchetto(dir.filePath("t.xlsx"), libro_minimo(righe, sst));
    for (ModoApertura modo : {ModoApertura::Formattato, ModoApertura::Flusso}) {
        Libro wb = apri_libro(f, {modo});
        LettoreRighe l = wb.foglio(0).righe();
        ASSERT_TRUE(l.prossima());
        QString testo = l.valori().at(0).testo();
        EXPECT_EQ(testo, QStringLiteral("descrizione di prova numero 3999 con un po' di testo"));
        // One more character is enough to make the string need room of its own; the capacity then
        // shows how much was allocated.
        testo += QLatin1Char(' ');
        EXPECT_LT(testo.capacity(), 1000);
        // The same limit for a text built by joining, which is how a page puts several together.
        const QString unito = l.valori().at(0).testo() + QStringLiteral(" · ");
        EXPECT_LT(unito.capacity(), 1000);
    }
}

// Line ends stored literally read as every XML reader reads them: CR LF and a lone CR are
// one LF; a "&#13;" reference stays a CR. In shared strings, inline strings and formula texts.
TEST(LetturaXlsx, FineRigaLetteraliComeInOgniLettoreXml) {
    QTemporaryDir dir;
    // Ordinary string literals and not raw ones, so that \r and \n become real control characters
    // in the file.
    std::string righe =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><t>x\r\ny</t></is></c>"
        "<c r=\"D1\" t=\"str\"><f>1</f><v>u\rv</v></c></row>";
    // In the second item "a" is followed by a CR given as a reference and then by a literal CR LF.
    // The literal pair becomes one LF and the reference stays, which gives a, CR, LF. Merging line
    // ends after decoding the references would lose that CR. "b" has both characters as
    // references, so both stay.
    std::string sst = "<si><t>riga 1\r\nriga 2\rriga 3</t></si>"
                      "<si><r><t>a&#13;\r\n</t></r><r><t>b&#xD;&#10;</t></r></si>";
    QString f = scrivi_pacchetto(dir.filePath("t.xlsx"), libro_minimo(righe, sst));
    for (ModoApertura modo : {ModoApertura::Formattato, ModoApertura::Flusso}) {
        Libro wb = apri_libro(f, {modo});
        LettoreRighe l = wb.foglio(0).righe();
        ASSERT_TRUE(l.prossima());
        EXPECT_EQ(l.valori(), (RigaValori{"riga 1\nriga 2\nriga 3", "a\r\nb\r\n", "x\ny", "u\nv"}));
    }
}

TEST(LetturaXlsx, DateNeiDueSistemiENeiFormati) {
    QTemporaryDir dir;
    // Two dates and two lookalikes: 14 is a built-in date format and 164 a custom one, while 165
    // has letters inside quotes and 166 has a "d" inside a colour name. Neither of the last two
    // may turn a number into a date.
    std::string stili =
        R"(<numFmts count="3"><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/>)"
        R"(<numFmt numFmtId="165" formatCode="&quot;Giorno&quot; 0"/><numFmt numFmtId="166" formatCode="[Red]0.00"/></numFmts>)"
        R"(<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="166"/></cellXfs>)";
    // The s attribute is an index into cellXfs, counted from 0: s="1" leads to format 14, s="3" to
    // format 165. E1 has no style and stays a plain number.
    std::string righe =
        R"(<row r="1"><c r="A1" s="1"><v>45000</v></c><c r="B1" s="2"><v>1.5</v></c>)"
        R"(<c r="C1" s="3"><v>45000</v></c><c r="D1" s="4"><v>2</v></c><c r="E1"><v>45000</v></c></row>)";
    QString f1900 = scrivi_pacchetto(dir.filePath("a.xlsx"), libro_minimo(righe, {}, stili));
    QString f1904 = scrivi_pacchetto(
        dir.filePath("b.xlsx"), libro_minimo(righe, {}, stili, R"(<workbookPr date1904="1"/>)"));
    Libro a = apri_libro(f1900);
    // In the 1900 system serial 1 is 1 January 1900, so 1.5 is noon of that day, and 45000 is 15
    // March 2023. The same 45000 in C1 and E1 stays a number because of its format.
    EXPECT_EQ(a.foglio(0).riga(1),
              (RigaValori{data(2023, 3, 15), data(1900, 1, 1, 12), 45000, 2, 45000}));
    EXPECT_EQ(a.foglio(0).stile(1, 3).formato_numero, "\"Giorno\" 0");
    Libro b = apri_libro(f1904, {ModoApertura::Flusso});
    EXPECT_TRUE(b.sistema_1904());
    LettoreRighe l = b.foglio(0).righe();
    ASSERT_TRUE(l.prossima());
    // The 1904 system starts 1462 days later, so the same serial 45000 moves from 15 March 2023 to
    // 16 March 2027.
    EXPECT_EQ(l.valori()[0], Valore(data(2027, 3, 16)));
}

// Elapsed-time formats show durations: their cells read as the numbers they store, in both
// modes.
TEST(LetturaXlsx, TempiTrascorsiSonoNumeri) {
    QTemporaryDir dir;
    // A format made of hours alone, one with a colour before the elapsed hours, and the built-in
    // 46. The brackets around h mark a duration, while those around Red are a colour and must not
    // decide anything.
    std::string stili =
        R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="[hh]"/>)"
        R"(<numFmt numFmtId="165" formatCode="[Red][h]:mm:ss"/></numFmts>)"
        R"(<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="46"/></cellXfs>)";
    // -1.2 is a negative duration, which could not be shown as a date at all.
    std::string righe = R"(<row r="1"><c r="A1" s="1"><v>1</v></c><c r="B1" s="2"><v>-1.2</v></c>)"
                        R"(<c r="C1" s="3"><v>1.5</v></c></row>)";
    QString f = scrivi_pacchetto(dir.filePath("t.xlsx"), libro_minimo(righe, {}, stili));
    for (ModoApertura modo : {ModoApertura::Formattato, ModoApertura::Flusso}) {
        Libro wb = apri_libro(f, {modo});
        LettoreRighe l = wb.foglio(0).righe();
        ASSERT_TRUE(l.prossima());
        EXPECT_EQ(l.valori(), (RigaValori{1, -1.2, 1.5}));
    }
}

TEST(LetturaXlsx, DimensioneDichiarataIgnorataEPrefissi) {
    QTemporaryDir dir;
    // Elements with a namespace prefix, a declared size of a million rows, cells out of order.
    Parti p = libro_minimo("");
    // Index 4 is the sheet in the list made by libro_minimo. Its whole XML is replaced, because
    // the prefix must be on every element.
    p[4].second =
        R"(<?xml version="1.0"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<x:dimension ref="A1:XFD1048576"/><x:sheetData><x:row r="2"><x:c r="B2"><x:v>2</x:v></x:c>)"
        R"(<x:c r="A2"><x:v>1</x:v></x:c></x:row></x:sheetData></x:worksheet>)";
    QString f = scrivi_pacchetto(dir.filePath("p.xlsx"), p);
    Libro wb = apri_libro(f);
    // B2 comes before A2 in the file, but the values are placed by their references and not by
    // their order.
    EXPECT_EQ(wb.foglio(0).riga(2), (RigaValori{1, 2}));
    // The last row comes from the cells found, not from the declared 1048576.
    EXPECT_EQ(wb.foglio(0).ultima_riga(), 2);
    // A change makes the sheet be written again, so the prefixed XML is tested in writing as well
    // as in reading.
    wb.foglio(0).imposta(3, 1, "nuovo");
    wb.scrivi_su(dir.filePath("q.xlsx"));
    Libro di_nuovo = apri_libro(dir.filePath("q.xlsx"));
    EXPECT_EQ(di_nuovo.foglio(0).riga(2), (RigaValori{1, 2}));
    EXPECT_EQ(di_nuovo.foglio(0).valore(3, 1), Valore("nuovo"));
    std::string xml = leggi_pacchetto(dir.filePath("q.xlsx"))["xl/worksheets/sheet1.xml"];
    // The dimension is computed from the cells, A2, B2 and the new A3, and so becomes A2:B3. The
    // element keeps its prefix, without which it would fall outside the declared namespace.
    EXPECT_NE(xml.find(R"(<x:dimension ref="A2:B3"/>)"), std::string::npos) << xml;
}

struct CasoDanneggiato {
    const char* nome;
    std::function<QByteArray(const QString& cartella)> file;
};

// A package whose sheet holds a few thousand rows, with its bytes changed by `altera` (given
// the file's bytes and where the sheet's name stands in its local header).
QString sheet_alterato(const QString& cartella,
                       const std::function<void(QByteArray&, qsizetype nome_locale)>& altera) {
    std::string righe;
    // The values jump about (7919, 5831, 3743...) and do not repeat, so the deflated sheet stays
    // long enough for a change in its middle to fall well inside the data.
    for (int r = 1; r <= 3000; ++r) {
        righe += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
                 std::to_string(r * 7919 % 10007) + "</v></c></row>";
    }
    QString f = scrivi_pacchetto(cartella + "/x.xlsx", libro_minimo(righe));
    QFile file(f);
    file.open(QIODevice::ReadOnly);
    QByteArray b = file.readAll();
    file.close();
    // The name is stored uncompressed in the zip headers. Its first occurrence is in the entry's
    // local header, and the one in the central directory comes after all the data.
    altera(b, b.indexOf("xl/worksheets/sheet1.xml"));
    return scrivi_file_test(f, b);
}

// A little-endian field of a zip header.
void scrivi_32(QByteArray& b, qsizetype i, std::uint32_t v) {
    // Lowest byte first: 10 is written as 0A 00 00 00.
    for (int k = 0; k < 4; ++k) {
        b[i + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    }
}
std::uint32_t leggi_32(const QByteArray& b, qsizetype i) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) {
        // Starts from the highest byte and shifts as it goes. The cast matters where char is
        // signed: a byte such as FF would otherwise spread ones over the bits already read.
        v = (v << 8) | static_cast<unsigned char>(b[i + k]);
    }
    return v;
}

TEST(LetturaXlsx, FileDanneggiatiDannoErroreFile) {
    auto pacchetto = [](const QString& cartella, Parti p) {
        return scrivi_pacchetto(cartella + "/x.xlsx", p);
    };
    // Each case is a name and a function that makes the damaged file in a given folder. All of
    // them name it x.xlsx, because the expected message quotes that name.
    const std::vector<std::pair<const char*, std::function<QString(const QString&)>>> casi = {
        {"non zip",
         [](const QString& c) {
             return scrivi_file_test(c + "/x.xlsx", "ciao, non sono un file excel");
         }},
        {"troncato",
         [](const QString& c) {
             QByteArray b = QFile(fixture("servizio_openpyxl.xlsx")).open(QIODevice::ReadOnly)
                                ? QByteArray()
                                : QByteArray();
             QFile f(fixture("servizio_openpyxl.xlsx"));
             f.open(QIODevice::ReadOnly);
             b = f.readAll();
             // A zip keeps its central directory at the end, so half of the file has entries but
             // no list of them.
             return scrivi_file_test(c + "/x.xlsx", b.left(b.size() / 2));
         }},
        {"senza workbook",
         [&](const QString& c) {
             Parti p = libro_minimo("");
             // Index 2 is xl/workbook.xml: the zip stays valid and the root relationship now
             // points to a part that is not there.
             p.erase(p.begin() + 2);
             return pacchetto(c, p);
         }},
        {"doctype nel workbook",
         [&](const QString& c) {
             Parti p = libro_minimo("");
             // Put after the XML declaration and before the root, the one place where a document
             // type may stand. The entity it declares is not used: the declaration by itself must
             // be refused.
             p[2].second.insert(p[2].second.find("<workbook"), "<!DOCTYPE w [<!ENTITY e \"x\">]>");
             return pacchetto(c, p);
         }},
        {"entità nel foglio",
         [&](const QString& c) {
             // The entity is not declared anywhere, so the text has no value that could be given.
             return pacchetto(
                 c, libro_minimo(
                        R"(<row r="1"><c r="A1" t="inlineStr"><is><t>&xxe;</t></is></c></row>)"));
         }},
        {"riga oltre il limite",
         [&](const QString& c) {
             // The format ends at row 1048576.
             return pacchetto(c, libro_minimo(R"(<row r="99999999"><c><v>1</v></c></row>)"));
         }},
        {"foglio troncato",
         [&](const QString& c) {
             Parti p = libro_minimo(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
             // The two closing tags take 24 characters, so 40 cuts back into the cell, right after
             // "<v". The zip around it is whole: the error is in the XML and not in the archive.
             p[4].second.resize(p[4].second.size() - 40);
             return pacchetto(c, p);
         }},
        {"troppe voci",
         [&](const QString& c) {
             // Written by Python's zipfile: quicker than 20,001 additions through libzip.
             bool ok = false;
             esegui_python("import sys, zipfile\n"
                           "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                           "    for i in range(20001): z.writestr('xl/media/v%d' % i, '')\n",
                           {c + "/x.xlsx"}, ok);
             EXPECT_TRUE(ok);
             return c + "/x.xlsx";
         }},
        {"checksum del foglio sbagliato",
         [&](const QString& c) {
             // Data that inflate well but are not what was stored: only the checksum tells.
             return sheet_alterato(c, [](QByteArray& b, qsizetype nome) {
                 // The last occurrence of the name is the one in the central directory. The
                 // checksum stands 16 bytes before the name in the local header and 30 before it
                 // in the central one. Both copies get the same wrong value, so the headers agree
                 // with each other and differ just from the data.
                 const qsizetype centrale = b.lastIndexOf("xl/worksheets/sheet1.xml");
                 const std::uint32_t crc = leggi_32(b, nome - 16) ^ 0x5A5A5A5Au;
                 scrivi_32(b, nome - 16, crc);
                 scrivi_32(b, centrale - 30, crc);
             });
         }},
        {"dati compressi del foglio alterati",
         [&](const QString& c) {
             return sheet_alterato(c, [](QByteArray& b, qsizetype nome) {
                 // The compressed size stands 12 bytes before the name, at offset 18 of a 30-byte
                 // header.
                 const std::uint32_t compressi = leggi_32(b, nome - 12);
                 // The data begin after the name, which is 24 bytes long, and after the extra
                 // field, whose length is in the two bytes just before the name, lowest first.
                 const qsizetype dati = nome + 24 + static_cast<unsigned char>(b[nome - 2]) +
                                        256 * static_cast<unsigned char>(b[nome - 1]);
                 // Changes 64 bytes starting a third of the way in, so the decompressor starts on
                 // good data and meets the damage when part of the sheet may already have been
                 // read.
                 for (qsizetype i = dati + compressi / 3; i < dati + compressi / 3 + 64; ++i) {
                     b[i] = static_cast<char>(b[i] ^ 0xA5);
                 }
             });
         }},
        {"colonna oltre il limite",
         [&](const QString& c) {
             // The last column of the format is XFD, number 16384; four letters are past it.
             return pacchetto(c, libro_minimo(R"(<row r="1"><c r="ZZZZ1"><v>1</v></c></row>)"));
         }},
    };
    for (const auto& [nome, crea] : casi) {
        // A new folder for each case, so no file is left over from the one before; both modes then
        // read the same file.
        QTemporaryDir dir;
        QString f = crea(dir.path());
        for (ModoApertura modo : {ModoApertura::Formattato, ModoApertura::Flusso}) {
            try {
                Libro wb = apri_libro(f, {modo});
                LettoreRighe l = wb.foglio(0).righe();
                // The damage may show at opening or while the rows are read, depending on the case
                // and the mode, so the whole read stands inside the try and the rows themselves
                // are not looked at.
                while (l.prossima()) {
                }
                ADD_FAILURE() << nome << ": nessun errore";
            } catch (const ErroreFile& e) {
                // The message is the same for every kind of damage and gives the file's name
                // without its folder, which changes at each run.
                EXPECT_EQ(e.testo(), "Non riesco a leggere il file 'x.xlsx': non è un file Excel "
                                     "(.xlsx) valido oppure è danneggiato.")
                    << nome;
            }
        }
    }
}

// The cap on a part's size holds against the size the package declares (refused before
// reading) and against a declared size that lies (counted while decompressing): a part of
// 100,000 bytes that claims 10 stops at the cap, not at its end.
TEST(LetturaXlsx, LimiteDellaParteAncheSeLaDimensioneMente) {
    using xlsx_interno::ArchivioZip;
    using xlsx_interno::ZipDanneggiato;
    QTemporaryDir dir;
    const std::string grande(100000, 'a');
    QByteArray zip = leggi_file_test(scrivi_pacchetto(dir.filePath("z.zip"), {{"parte", grande}}));
    // Opens the archive again at each call, so the header bytes changed further down are really
    // read. The text returned tells which check stopped the part, or that it was read.
    auto messaggio = [](const QByteArray& dati, std::uint64_t limite) {
        try {
            ArchivioZip(dati).leggi("parte", limite);
        } catch (const ZipDanneggiato& e) {
            return std::string(e.what());
        }
        return std::string("letta");
    };
    // 100,000 bytes are within a cap of 200,000; the cap of 1000 on the next line is below the
    // size the header declares.
    EXPECT_EQ(messaggio(zip, 200000), "letta");
    EXPECT_EQ(messaggio(zip, 1000), "parte troppo grande parte");

    // The uncompressed size, in the entry's local header and in the central directory.
    auto metti32 = [&](qsizetype pos, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            zip[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    // The offsets below hold from the start of a header. The first local header must therefore be
    // at byte 0, with its uncompressed size at 22; in a central directory entry the same field is
    // at 24.
    ASSERT_TRUE(zip.startsWith("PK\x03\x04"));
    metti32(22, 10);
    const qsizetype centrale = zip.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(centrale, 0);
    metti32(centrale + 24, 10);
    // The declared 10 passes the check made before reading, so the count of the bytes coming out
    // is what must stop the part. The message has no part name here, which tells this refusal from
    // the earlier one.
    EXPECT_EQ(messaggio(zip, 1000), "parte troppo grande");
}

TEST(LetturaXlsx, FileMancanteEErroreDiSistema) {
    // A file that cannot be opened is a different error from one with bad contents, so it has its
    // own type and not ErroreFile.
    EXPECT_THROW(apri_libro("/percorso/che/non/esiste.xlsx"), ErroreIO);
}

} // namespace
