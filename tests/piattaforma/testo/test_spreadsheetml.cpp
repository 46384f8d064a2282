/*
 * Checks the reader of SpreadsheetML 2003 workbooks, from decoded markup to named sheets made of
 * rows of typed values. One path goes through a saved fixture: bytes are read, decoded as markup
 * and then parsed. The other tests build small documents in memory to pin down number handling,
 * namespaces, the size limits and the refusals. Damaged copies of the fixture close the file,
 * where a clean refusal is as good as a result.
 */
#include "aiuti_testo.h"
#include "piattaforma/errori.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/testo/decodifica.h"
#include "piattaforma/testo/spreadsheetml.h"
#include "supporto/copie_guaste.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

namespace {

// Wraps sheet markup in a workbook root bound to the SpreadsheetML namespace. The three values go
// in through one arg call, which replaces them in a single pass, so a percent sign in the sheets
// cannot be taken for a placeholder.
QString documento(const QString& fogli, const QString& prefisso = QStringLiteral("ss")) {
    return QStringLiteral("<?xml version=\"1.0\"?>\n<%1:Workbook xmlns:%1=\"%2\">%3</%1:Workbook>")
        .arg(prefisso, QString::fromLatin1(NAMESPACE_SPREADSHEETML), fogli);
}

TEST(SpreadsheetMl, FileDiExcel2003) {
    QByteArray dati = leggi_byte(fixture_listini(QStringLiteral("excel2003.xml")));
    auto fogli = fogli_spreadsheetml(decodifica_markup(dati).testo);
    ASSERT_EQ(fogli.size(), 2u);
    EXPECT_EQ(fogli[0].nome, QStringLiteral("Listino & prezzi"));
    EXPECT_EQ(fogli[1].nome, QStringLiteral("Foglio 2")); // the empty sheet was not kept
    const auto& r = fogli[0].righe;
    ASSERT_EQ(r.size(), 5u);
    // Gaps between filled cells come out as empty values, so "fine" keeps its place in the fourth
    // column.
    EXPECT_EQ(r[0], (RigaValori{Valore("Listino 2024"), Valore(), Valore(), Valore("fine")}));
    EXPECT_TRUE(r[1].empty());
    EXPECT_EQ(r[2], (RigaValori{Valore("Codice"), Valore("Descrizione"), Valore("Prezzo"),
                                Valore("EAN")}));
    // The code and the EAN stay text, which keeps the leading zeros of "0012"; the price becomes a
    // number.
    EXPECT_EQ(r[3], (RigaValori{Valore("0012"), Valore("Caffè crème"), Valore(12.5),
                                Valore("8001234567890")}));
    EXPECT_EQ(r[4], (RigaValori{Valore(13), Valore(), Valore(3)}));
    EXPECT_EQ(fogli[1].righe, (std::vector<RigaValori>{{Valore("senza nome")}}));
}

TEST(SpreadsheetMl, NumeriETesti) {
    // Fifteen digits still give an integer, while 1000000000000000, with sixteen, gives a
    // floating-point value. "12,5" has a decimal comma, so it stays text even though its type says
    // Number. Texts are trimmed, and one made only of spaces becomes an empty value; -2.0 has no
    // fraction and becomes the integer -2.
    auto fogli = fogli_spreadsheetml(documento(
        QStringLiteral("<ss:Worksheet ss:Name='N'><ss:Table><ss:Row>"
                       "<ss:Cell><ss:Data ss:Type='Number'>123456789012345</ss:Data></ss:Cell>"
                       "<ss:Cell><ss:Data ss:Type='Number'>1000000000000000</ss:Data></ss:Cell>"
                       "<ss:Cell><ss:Data ss:Type='Number'>12,5</ss:Data></ss:Cell>"
                       "<ss:Cell><ss:Data ss:Type='String'>  7 </ss:Data></ss:Cell>"
                       "<ss:Cell><ss:Data ss:Type='String'>   </ss:Data></ss:Cell>"
                       "<ss:Cell><ss:Data ss:Type='Number'>-2.0</ss:Data></ss:Cell>"
                       "</ss:Row></ss:Table></ss:Worksheet>")));
    ASSERT_EQ(fogli.size(), 1u);
    EXPECT_EQ(fogli[0].righe[0], (RigaValori{Valore(123456789012345LL), Valore(1e15),
                                             Valore("12,5"), Valore("7"), Valore(), Valore(-2)}));
}

TEST(SpreadsheetMl, PerNamespaceNonPerPrefisso) {
    // Another prefix for the same namespace reads; the same names in another namespace do not.
    auto fogli = fogli_spreadsheetml(documento(
        QStringLiteral("<x:Worksheet x:Name='Uno'><x:Table><x:Row><x:Cell><x:Data>a</x:Data>"
                       "</x:Cell></x:Row></x:Table></x:Worksheet>"
                       "<Worksheet xmlns='urn:altro' Name='Due'><Table><Row><Cell><Data>b</Data>"
                       "</Cell></Row></Table></Worksheet>"),
        QStringLiteral("x")));
    // The second sheet's xmlns moves its unprefixed names to another namespace, so it is not
    // counted at all.
    ASSERT_EQ(fogli.size(), 1u);
    EXPECT_EQ(fogli[0].nome, QStringLiteral("Uno"));
}

TEST(SpreadsheetMl, FileOstiliRifiutati) {
    // Row 2000000000 still fits a signed 32-bit integer, so parsing succeeds and the limit has to
    // stop it; the 23-digit index does not fit even 64 bits. Column 16385 is one past the 16384
    // columns of a current Excel sheet. The huge merge shows that a width is limited just like a
    // position.
    const std::vector<std::pair<const char*, QString>> casi = {
        {"riga oltre il limite",
         QStringLiteral("<ss:Worksheet><ss:Table><ss:Row ss:Index='2000000000'><ss:Cell><ss:Data>x"
                        "</ss:Data></ss:Cell></ss:Row></ss:Table></ss:Worksheet>")},
        {"indice enorme",
         QStringLiteral("<ss:Worksheet><ss:Table><ss:Row ss:Index='99999999999999999999999'/>"
                        "</ss:Table></ss:Worksheet>")},
        {"colonna oltre il limite",
         QStringLiteral("<ss:Worksheet><ss:Table><ss:Row><ss:Cell ss:Index='16385'><ss:Data>x"
                        "</ss:Data></ss:Cell></ss:Row></ss:Table></ss:Worksheet>")},
        {"unione oltre il limite",
         QStringLiteral("<ss:Worksheet><ss:Table><ss:Row><ss:Cell ss:MergeAcross='2000000000'>"
                        "<ss:Data>x</ss:Data></ss:Cell></ss:Row></ss:Table></ss:Worksheet>")},
    };
    for (const auto& [nome, fogli] : casi) {
        SCOPED_TRACE(nome);
        EXPECT_THROW(fogli_spreadsheetml(documento(fogli)), ErroreFile);
    }
    // Written out in full because a DOCTYPE has to stand before the root element, which documento
    // writes itself.
    QString con_dtd =
        QStringLiteral("<?xml version='1.0'?><!DOCTYPE ss:Workbook [<!ENTITY a 'aaaaaaaaaa'>]>"
                       "<ss:Workbook xmlns:ss='urn:schemas-microsoft-com:office:spreadsheet'/>");
    EXPECT_THROW(fogli_spreadsheetml(con_dtd), ErroreFile);
    EXPECT_THROW(fogli_spreadsheetml(QStringLiteral("<ss:Workbook>")), ErroreFile);
    // The 5000 nested tags are balanced, so the document is well formed and is not refused for its
    // syntax.
    QString profondo = QStringLiteral("<ss:Worksheet>") + QStringLiteral("<a>").repeated(5000) +
                       QStringLiteral("</a>").repeated(5000) + QStringLiteral("</ss:Worksheet>");
    EXPECT_THROW(fogli_spreadsheetml(documento(profondo)), ErroreFile);
}

// The caps hold for all sheets together: the empty rows a later row is placed after are
// counted before they are made, while rows the file writes empty are only cells.
TEST(SpreadsheetMl, LimitiDiTuttiIFogli) {
    // Makes a sheet with vuote_scritte rows written empty, then a row at position indice that
    // holds "x". With (160, 150) the file writes 150 rows and leaves nine, 151 to 159, for the
    // reader to fill in.
    auto foglio = [](int indice, int vuote_scritte) {
        return QStringLiteral("<ss:Worksheet><ss:Table>") +
               QStringLiteral("<ss:Row/>").repeated(vuote_scritte) +
               QStringLiteral("<ss:Row ss:Index='%1'><ss:Cell><ss:Data>x</ss:Data></ss:Cell>"
                              "</ss:Row></ss:Table></ss:Worksheet>")
                   .arg(indice);
    };
    struct Caso {
        const char* nome;
        QString fogli;
        // The first number caps the cells and the second the filled-in empty rows. A zero is no
        // cap of zero: {0, 100} still reads cells.
        LimitiSpreadsheetMl limiti;
        QString errore; // empty: read
    };
    // Index 60 needs 59 filled-in rows: one sheet stays under 100, two make 118. Index 101 needs
    // exactly 100, which is still allowed. Two sheets of 40 rows go over 60 cells only because the
    // filled-in rows count as cells too.
    const std::vector<Caso> casi = {
        {"righe lontane in due fogli",
         foglio(60, 0) + foglio(60, 0),
         {0, 100},
         QStringLiteral("più di 100 righe vuote in tutti i fogli")},
        {"una riga lontana entro il limite", foglio(101, 0), {0, 100}, QString()},
        {"righe vuote scritte", foglio(160, 150), {0, 100}, QString()},
        {"celle di tutti i fogli",
         foglio(40, 0) + foglio(40, 0),
         {60, 0},
         QStringLiteral("più di 60 celle in tutti i fogli")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        try {
            const auto fogli = fogli_spreadsheetml(documento(c.fogli), c.limiti);
            EXPECT_TRUE(c.errore.isEmpty()) << "letto";
            ASSERT_FALSE(fogli.empty());
            // The row with "x" must be the last one, so nothing may be added after it.
            EXPECT_EQ(fogli.back().righe.back(), RigaValori{Valore("x")});
        } catch (const ErroreTroppoGrande& e) {
            // For a case that should be read errore is empty, so a refusal fails here and shows
            // its message.
            EXPECT_EQ(e.testo(), c.errore);
        }
    }
}

// A damaged copy may be read or refused with ErroreFile. The intact file gives two sheets, and the
// bound of three leaves room for the empty one that is normally dropped.
TEST(SpreadsheetMl, CopieGuaste) {
    QByteArray dati = leggi_byte(fixture_listini(QStringLiteral("excel2003.xml")));
    prova_copie_guaste(dati, [](const QByteArray& b) {
        try {
            auto fogli = fogli_spreadsheetml(decodifica_markup(b).testo);
            EXPECT_LE(fogli.size(), 3u);
        } catch (const ErroreFile&) {
            // Refused with its reason: fine.
        }
    });
}

} // namespace
