// Merged ranges listed straight from the sheets, without loading cells: the same ranges as
// the formatted reading, on a LibreOffice file and on crafted packages.

#include "aiuti_xlsx.h"
#include "supporto/ambiente_test.h"

#include "piattaforma/errori.h"
#include "piattaforma/xlsx/unioni.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Turns a literal such as "A1:E1" into a range for the expected lists. The parsed result is
// dereferenced without a check, so the text has to be one that da_testo accepts.
Intervallo iv(const char* testo) {
    return *Intervallo::da_testo(QString::fromLatin1(testo));
}

TEST(UnioniDeiFogli, FileDiLibreOfficeComeLaLetturaFormattata) {
    const QString percorso = fixture(QStringLiteral("unioni_libreoffice.xlsx"));
    const auto fogli = unioni_dei_fogli(percorso);
    // A fatal check, because the lines below index the three entries directly.
    ASSERT_EQ(fogli.size(), 3u);
    EXPECT_EQ(fogli[0].first, QStringLiteral("Listino"));
    EXPECT_EQ(fogli[0].second,
              (std::vector<Intervallo>{iv("A1:E1"), iv("A2:B2"), iv("D2:E3"), iv("A304:E305")}));
    EXPECT_EQ(fogli[1].first, QStringLiteral("Note e condizioni"));
    EXPECT_TRUE(fogli[1].second.empty());
    EXPECT_EQ(fogli[2].second, std::vector<Intervallo>{iv("B2:B4")});

    // Second reading of the same file, through the whole workbook. Entry i of the quick listing is
    // compared with sheet i, so both the order of the sheets and the order of the ranges within a
    // sheet must agree.
    Libro libro = apri_libro(percorso);
    for (std::size_t i = 0; i < fogli.size(); ++i) {
        EXPECT_EQ(fogli[i].second, libro.foglio(static_cast<int>(i)).unioni()) << i;
    }
}

// A prefixed sheet whose cells hold, as escaped text, what a careless byte search would take
// for the end of the rows and for merged ranges; rows with no merge element at all.
TEST(UnioniDeiFogli, TestiCheSembranoMarcatoriNonContano) {
    QTemporaryDir cartella;
    Parti parti = libro_minimo("");
    std::string righe;
    for (int r = 1; r <= 20000; ++r) { // several chunks of the decompressed part
        righe += "<x:row r=\"" + std::to_string(r) + "\"><x:c r=\"A" + std::to_string(r) +
                 "\" t=\"inlineStr\"><x:is><x:t>&lt;/x:sheetData&gt;&lt;x:mergeCells&gt;"
                 "&lt;x:mergeCell ref=\"Z1:Z9\"/&gt; sheetData&gt;</x:t></x:is></x:c></x:row>";
    }
    for (auto& [nome, contenuto] : parti) {
        if (nome == "xl/worksheets/sheet1.xml") {
            // The whole sheet part is replaced, with every element under the x: prefix. It holds
            // three decoys: Z1:Z9 as escaped text in each of the 20000 cells, an escaped end of
            // the rows beside it, and Q1:Q2 inside an XML comment between the rows and the real
            // merges. Only the last two mergeCell elements count.
            contenuto =
                "<?xml version=\"1.0\"?><x:worksheet "
                "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                "<x:sheetData>" +
                righe +
                "</x:sheetData><!-- <x:mergeCell ref=\"Q1:Q2\"/> --><x:mergeCells count=\"2\">"
                "<x:mergeCell ref=\"B3:D3\"/><x:mergeCell ref=\"$A$1:$A$2\"/></x:mergeCells>"
                "</x:worksheet>";
        }
    }
    const QString con_unioni = scrivi_pacchetto(cartella.filePath("u.xlsx"), parti);
    const auto fogli = unioni_dei_fogli(con_unioni);
    ASSERT_EQ(fogli.size(), 1u);
    // The ranges keep the order of the file, B3:D3 before A1:A2, and the absolute reference
    // $A$1:$A$2 equals the plain A1:A2.
    EXPECT_EQ(fogli[0].second, (std::vector<Intervallo>{iv("B3:D3"), iv("A1:A2")}));
    EXPECT_EQ(fogli[0].second, apri_libro(con_unioni).foglio(0).unioni());

    // A sheet without merges is still listed, with an empty vector, so callers can match entries
    // to sheets by position.
    const QString senza = scrivi_pacchetto(
        cartella.filePath("s.xlsx"), libro_minimo("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
    ASSERT_EQ(unioni_dei_fogli(senza).size(), 1u);
    EXPECT_TRUE(unioni_dei_fogli(senza)[0].second.empty());
}

TEST(UnioniDeiFogli, FileDanneggiatoSollevaErroreFile) {
    QTemporaryDir cartella;
    Parti parti = libro_minimo("");
    for (auto& [nome, contenuto] : parti) {
        if (nome == "xl/worksheets/sheet1.xml") {
            // The package itself stays a readable zip; only the sheet XML is bad, with a document
            // type that declares an entity and a root element that is never closed.
            contenuto = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]><worksheet>";
        }
    }
    const QString rotto = scrivi_pacchetto(cartella.filePath("r.xlsx"), parti);
    EXPECT_THROW(unioni_dei_fogli(rotto), ErroreFile);
    // Here the failure comes earlier, since the bytes are no zip at all, yet the caller sees the
    // same ErroreFile.
    const QString non_zip =
        scrivi_file_test(cartella.filePath("n.xlsx"), QByteArray("non sono un libro"));
    EXPECT_THROW(unioni_dei_fogli(non_zip), ErroreFile);
}

} // namespace
