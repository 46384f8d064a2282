/*
 * Checks the small decisions that come before a price list is read: which format a file has, which
 * sheet names are set aside, where the working copy goes and how cell values become comparable
 * text. The format and sheet checks are tables of inputs and expected answers run through one
 * loop. The files are built in a temporary folder, apart from one stored fixture, and often carry
 * an extension that contradicts their bytes. The working folder check depends on object lifetime,
 * since the folder is deleted with its last holder.
 */
#include "aiuti_listini.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/xlsx/archivio_zip.h"
#include "supporto/stampa_qt.h"

#include "core/salvataggi.h"

#include <QTemporaryDir>

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Each entry holds just "x", so a format can be recognised only from the entry names, not from
// what the entries contain.
QString zip_con(const QTemporaryDir& d, const QString& nome,
                std::initializer_list<const char*> voci) {
    QString p = d.filePath(nome);
    xlsx_interno::ScrittoreZip z(p);
    for (const char* v : voci) {
        z.aggiungi(v, "x");
    }
    // The archive has to be closed before its path is handed to a reader.
    z.chiudi();
    return p;
}

TEST(RilevaFormato, DalContenuto) {
    QTemporaryDir d;
    auto file = [&](const QString& nome, const QByteArray& dati) {
        QString p = d.filePath(nome);
        scrivi_byte(p, dati);
        return p;
    };
    Libro l = nuovo_libro();
    QString xlsx = d.filePath(QStringLiteral("vero.dat"));
    salva_libro(l, xlsx);
    // Byte order mark, blanks, a line break and an upper-case declaration all come before the
    // Workbook element, and the answer must still be "xml".
    const QByteArray spreadsheetml = "\xEF\xBB\xBF \r\n<?XML version='1.0'?><Workbook "
                                     "xmlns='urn:schemas-microsoft-com:office:spreadsheet'/>";
    // The near misses fix the limits. With 4000 characters ahead of "<table>" the answer is
    // "html", with 4100 it is "testo", so only the start of a file is searched for tags. XML with
    // another root element, a zip lacking the expected entries, a broken zip, an empty file and a
    // missing one give "sconosciuto" instead of an exception.
    const std::vector<std::pair<QString, QString>> casi = {
        {xlsx, QStringLiteral("xlsx")},
        {zip_con(d, QStringLiteral("a.xlsx"), {"[Content_Types].xml"}), QStringLiteral("xlsx")},
        {zip_con(d, QStringLiteral("b.xlsb"), {"[Content_Types].xml", "xl/workbook.bin"}),
         QStringLiteral("xlsb")},
        {zip_con(d, QStringLiteral("c.ods"), {"mimetype", "content.xml"}), QStringLiteral("ods")},
        {zip_con(d, QStringLiteral("d.zip"), {"content.xml", "altro.txt"}),
         QStringLiteral("sconosciuto")},
        {file(QStringLiteral("rotto.xlsx"), QByteArray("PK\x03\x04rotto", 9)),
         QStringLiteral("sconosciuto")},
        {fixture_listino(QStringLiteral("pulizia.xls")), QStringLiteral("xls")},
        {file(QStringLiteral("f.xlsx"), "%PDF-1.4\n"), QStringLiteral("pdf")},
        {file(QStringLiteral("g.csv"), QByteArray("\xFF\xFE", 2) + "a"), QStringLiteral("testo")},
        {file(QStringLiteral("h.bin"), QByteArray(81, '\0') + "<html>"), QStringLiteral("testo")},
        {file(QStringLiteral("i.xls"), spreadsheetml), QStringLiteral("xml")},
        {file(QStringLiteral("j.xml"), "<?xml version='1.0'?><altro/>"),
         QStringLiteral("sconosciuto")},
        {file(QStringLiteral("k.xls"), "<!DOCTYPE html><p>"), QStringLiteral("html")},
        {file(QStringLiteral("l.xls"), "\n  <TABLE>"), QStringLiteral("html")},
        {file(QStringLiteral("m.xls"), QByteArray(4000, 'x') + "<table>"), QStringLiteral("html")},
        {file(QStringLiteral("n.xls"), QByteArray(4100, 'x') + "<table>"), QStringLiteral("testo")},
        {file(QStringLiteral("o.xlsx"), "Codice;Prezzo\n1;2\n"), QStringLiteral("testo")},
        {file(QStringLiteral("vuoto.csv"), QByteArray()), QStringLiteral("sconosciuto")},
        {d.filePath(QStringLiteral("manca.csv")), QStringLiteral("sconosciuto")},
    };
    for (const auto& [percorso, atteso] : casi) {
        SCOPED_TRACE(percorso.toStdString());
        EXPECT_EQ(rileva_formato(percorso), atteso);
    }
}

TEST(NomiDeiFogli, DaIgnorareEVecchi) {
    struct Caso {
        const char* nome;
        bool da_ignorare;
        bool vecchio;
    };
    // Words count as whole words: "Golden" contains "old" and is kept, while "Old2024" is old
    // because digits may follow. "Indice listino prezzi" is kept although it begins like an index
    // sheet.
    const std::vector<Caso> casi = {
        {"Istruzioni", true, false},
        {"LEGENDA", true, false},
        {"Indice listino prezzi", false, false},
        {"Copertina prodotti", false, false},
        {"Listino OLD", false, true},
        {"Vecchi prezzi", false, true},
        {"Golden", false, false},
        {"Old2024", false, true},
        {"Articoli non attivi", false, true},
        {"Listino", false, false},
        {"Fuori catalogo", false, true},
        {"Contatti", true, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QString nome = QString::fromUtf8(c.nome);
        EXPECT_EQ(RE_FOGLIO_DA_IGNORARE().match(nome).hasMatch(), c.da_ignorare);
        // This pattern gets the name in lower case, whereas the one above gets it as typed and
        // still has to match "LEGENDA".
        EXPECT_EQ(RE_FOGLIO_VECCHIO().match(nome.toLower()).hasMatch(), c.vecchio);
    }
}

TEST(PercorsoDiLavoro, StemESuffissoInUnaCartellaPropria) {
    QString cartella;
    {
        CartellaPreparazione c;
        CartellaPreparazione altra;
        cartella = c.percorso();
        EXPECT_NE(cartella, altra.percorso());
        EXPECT_TRUE(cartella.contains(QStringLiteral("/Velmora_listini/")))
            << cartella.toStdString();
        // Only the last extension is removed, so "Listino.2024.xls" keeps its "Listino.2024" stem.
        // The source folder /x/y plays no part in the result.
        const QString p = percorso_di_lavoro(c, QStringLiteral("/x/y/Listino.2024.xls"),
                                             QStringLiteral("_pulito.xlsx"));
        EXPECT_EQ(p, cartella + QStringLiteral("/Listino.2024_pulito.xlsx"));
        // Declared after the folder, so it is destroyed first and the file is closed before the
        // folder is deleted.
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Gone with what it held once nobody holds it.
    EXPECT_FALSE(QFileInfo::exists(cartella));
}

TEST(TestoConfronto, NumeriInteriETesti) {
    EXPECT_EQ(testo_confronto(Valore()), QString());
    // Whole numbers drop the decimal part, which keeps a barcode stored as a number equal to the
    // same barcode stored as text. By 1e15 the ".0" is back, so the shortening has an upper limit.
    EXPECT_EQ(testo_confronto(Valore(8001234567890.0)), QStringLiteral("8001234567890"));
    EXPECT_EQ(testo_confronto(Valore(1e15)), QStringLiteral("1000000000000000.0"));
    EXPECT_EQ(testo_confronto(Valore(2.5)), QStringLiteral("2.5"));
    EXPECT_EQ(testo_normalizzato(Valore(QStringLiteral("  Caffè   IN\tgrani "))),
              QStringLiteral("caffè in grani"));
}

} // namespace
