/*
 * Prepares price lists of many kinds, from delimited text, web tables and XML to legacy and zipped
 * workbooks, and checks what comes out. Most tests write an input into a temporary folder, call
 * prepara_listino, then read the returned path back and compare rows, merges and notes. An input
 * that needs no change comes back as its own path, a changed one as a file in the result's working
 * folder, named after the input. Refusals arrive as ErroreFile and are compared by their text.
 */
#include "aiuti_listini.h"
#include "core/salvataggi.h"
#include "piattaforma/errori.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/xlsx/archivio_zip.h"
#include "supporto/copie_guaste.h"
#include "supporto/stampa_qt.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// When nothing is thrown the bracketed marker comes back, so a comparison with the expected
// message fails with a readable difference. An exception of another type is not caught and fails
// the test.
QString errore_di_preparazione(const QString& percorso) {
    try {
        prepara_listino(percorso);
    } catch (const ErroreFile& e) {
        return e.testo();
    }
    return QStringLiteral("(nessun errore)");
}

QString copia_fixture(const QTemporaryDir& d, const QString& fixture, const QString& nome) {
    QString p = d.filePath(nome);
    scrivi_byte(p, leggi_byte(fixture_listino(fixture)));
    return p;
}

TEST(PreparaListino, CsvConEstensioneExcelConvertitoComeTesto) {
    QTemporaryDir d;
    QString p = d.filePath(QStringLiteral("csv_travestito.xlsx"));
    // Four lines go in and two rows come out: sep=; just names the separator, and the line of bare
    // semicolons has no content. The byte E8 is è in Windows-1252 but not valid UTF-8 here, so the
    // text cannot be read as UTF-8.
    scrivi_byte(p, "sep=;\r\nCodice;Descrizione;Prezzo\r\n0012;Caff\xE8;12,50\r\n;;\r\n");
    RisultatoPreparazione r = prepara_listino(p);
    EXPECT_EQ(r.percorso, percorso_di_lavoro(*r.cartella, p, QStringLiteral(".xlsx")));
    EXPECT_TRUE(r.note.isEmpty());
    auto fogli = leggi_libro(r.percorso);
    ASSERT_EQ(fogli.size(), 1u);
    EXPECT_EQ(fogli[0].nome, QStringLiteral("Listino"));
    ASSERT_EQ(fogli[0].righe.size(), 2u);
    // Cells stay texts: codes keep their zeros, prices are left to the recognition.
    EXPECT_EQ(fogli[0].righe[1], (RigaValori{Valore("0012"), Valore("Caffè"), Valore("12,50")}));
}

TEST(PreparaListino, TestoUnicodeDiGnumeric) {
    QTemporaryDir d;
    QString p =
        copia_fixture(d, QStringLiteral("unicode.txt"), QStringLiteral("testo_unicode.txt"));
    // The temporary result lives until leggi_libro has returned, so whatever it owns is still
    // there while the file is read.
    auto fogli = leggi_libro(prepara_listino(p).percorso);
    ASSERT_EQ(fogli.size(), 1u);
    ASSERT_EQ(fogli[0].righe.size(), 4u);
    EXPECT_EQ(fogli[0].righe[1],
              (RigaValori{Valore("Codice"), Valore("Descrizione"), Valore("Prezzo")}));
    EXPECT_EQ(fogli[0].righe[2],
              (RigaValori{Valore("0012"), Valore("Caffè crème"), Valore("12,50")}));
}

TEST(PreparaListino, FileCheNonSiLeggono) {
    QTemporaryDir d;
    auto file = [&](const QString& nome, const QByteArray& dati) {
        QString p = d.filePath(nome);
        scrivi_byte(p, dati);
        return p;
    };
    const QString senza_colonne = QStringLiteral(
        "Ho provato a leggerlo come elenco con colonne separate da punto e virgola, virgola o "
        "tabulazione, ma non ci sono colonne.");
    // Content decides over the extension: a %PDF start is refused as a PDF even under .xlsx. An
    // empty file and a single column share one refusal, since neither yields columns. The last
    // case opens with the signature of the compound file that holds an .xls and goes on with
    // filler, so it is taken for a legacy workbook and fails on opening.
    const std::vector<std::pair<QString, QString>> casi = {
        {file(QStringLiteral("err_pdf.xlsx"), "%PDF-1.7\n"),
         QStringLiteral("Questo file è un PDF, non un Excel (anche se ha un'altra estensione).")},
        {file(QStringLiteral("err_vuoto.csv"), ""), senza_colonne},
        {file(QStringLiteral("err_una_colonna.txt"), "uno\ndue\n"), senza_colonne},
        {file(QStringLiteral("err_html.xls"), "<html><table><tr><td>sola riga</td></tr></table>"),
         QStringLiteral("Nel file non trovo nessuna tabella con righe e colonne.")},
        {file(QStringLiteral("err_dtd.xml"),
              "<?xml version='1.0'?><!DOCTYPE x [<!ENTITY e 'e'>]><Workbook "
              "xmlns='urn:schemas-microsoft-com:office:spreadsheet'/>"),
         QStringLiteral("Il file sembra un foglio di calcolo, ma non riesco a leggerlo "
                        "(dichiarazione DOCTYPE non ammessa).")},
        {file(QStringLiteral("err_rotto.xls"),
              QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, 'z')),
         QString()},
    };
    for (const auto& [percorso, atteso] : casi) {
        SCOPED_TRACE(percorso.toStdString());
        QString e = errore_di_preparazione(percorso);
        // An empty expectation marks the message that carries a variable reason in parentheses, so
        // its fixed start and end are compared instead.
        if (atteso.isEmpty()) {
            EXPECT_TRUE(e.startsWith(QStringLiteral("Il file .xls non si apre (")) &&
                        e.endsWith(QStringLiteral("). Aprilo in Excel e salvalo come .xlsx.")))
                << e.toStdString();
        } else {
            EXPECT_EQ(e, atteso);
        }
    }
    QString xlsb = d.filePath(QStringLiteral("err_binario.xlsb"));
    {
        // The block closes and destroys the writer before the file is prepared. The one-byte entry
        // is no workbook, so the refusal has to come before any attempt to read cells.
        xlsx_interno::ScrittoreZip z(xlsb);
        z.aggiungi("xl/workbook.bin", "x");
        z.chiudi();
    }
    EXPECT_EQ(errore_di_preparazione(xlsb),
              QStringLiteral("Questo formato di foglio di calcolo (Excel binario .xlsb) "
                             "non si legge: aprilo e salvalo come .xlsx."));
}

TEST(PreparaListino, FileInvariati) {
    QTemporaryDir d;
    // An empty or damaged .xlsx and a file of unknown kind: the caller meets them as they are.
    for (const auto& [nome, dati] : std::vector<std::pair<QString, QByteArray>>{
             {QStringLiteral("inv_vuoto.xlsx"), QByteArray()},
             {QStringLiteral("inv_rotto.xlsx"), QByteArray("PK\x03\x04rotto", 9)},
             {QStringLiteral("inv_ignoto.dat"), QByteArray()}}) {
        QString p = d.filePath(nome);
        scrivi_byte(p, dati);
        // An exception here would fail the test. The empty .xlsx passes through untouched while
        // the empty .csv of the test above is refused, so the treatment of empty content depends
        // on the extension.
        RisultatoPreparazione r = prepara_listino(p);
        EXPECT_EQ(r.percorso, p);
        EXPECT_TRUE(r.note.isEmpty());
    }
    // A clean workbook with one visible sheet comes back as itself.
    Libro l = nuovo_libro({QStringLiteral("Listino")});
    // Sheets are counted from 0, rows and columns from 1: this is cell A1, the next one A2.
    l.foglio(0).imposta(1, 1, Valore("Codice"));
    l.foglio(0).imposta(2, 1, Valore("A1"));
    QString pulito = d.filePath(QStringLiteral("inv_pulito.xlsx"));
    salva_libro(l, pulito);
    RisultatoPreparazione r = prepara_listino(pulito, analisi_finta);
    EXPECT_EQ(r.percorso, pulito);
    EXPECT_TRUE(r.note.isEmpty());
    // A clean legacy workbook too.
    QString xls = d.filePath(QStringLiteral("inv_data1904.xls"));
    // The test needs this variable in its environment: when it is not set, qEnvironmentVariable
    // gives an empty string and the path starts at /xls.
    scrivi_byte(xls, leggi_byte(qEnvironmentVariable("VELMORA_DATI_TEST") +
                                QStringLiteral("/xls/data1904.xls")));
    EXPECT_EQ(prepara_listino(xls).percorso, xls);
}

// The workbook saved by Gnumeric: rows 4 (all struck), 5 (1 of 2 filled cells struck),
// 7 (hidden) and 8 (hidden and struck) go; row 6 (1 of 3 struck) stays.
void controlla_pulizia(const RisultatoPreparazione& r) {
    // Half of the filled cells struck is enough to drop a row, a third is not. Row 8 is both
    // hidden and struck but counts once, as hidden: rows 7 and 8 make the first total, rows 4 and
    // 5 the second.
    EXPECT_EQ(
        r.note,
        (QStringList{QStringLiteral("Ho escluso 2 righe nascoste o filtrate."),
                     QStringLiteral("Ho escluso 2 righe barrate (prodotti tolti dal listino).")}));
    auto fogli = leggi_libro(r.percorso);
    ASSERT_GE(fogli.size(), 1u);
    EXPECT_EQ(fogli[0].nome, QStringLiteral("Listino"));
    // Seven rows remain, blank ones included. With rows 4, 5, 7 and 8 gone, old row 6 is now the
    // fourth and old row 9, Tè verde, the fifth.
    EXPECT_EQ(colonna(fogli[0].righe, 1),
              (QStringList{"", "Descrizione", "Caffè in grani", "Un terzo barrato", "Tè verde", "",
                           "Acqua"}));
    EXPECT_EQ(colonna(fogli[0].righe, 3).at(4), QStringLiteral("0001234567895"));
    auto unioni = fogli[0].unioni;
    // The order in which merges are read back is not part of the check; the two expected ones
    // start on different rows, so this key is enough.
    std::sort(unioni.begin(), unioni.end(),
              [](const Intervallo& a, const Intervallo& b) { return a.riga1 < b.riga1; });
    // Merges move with their rows: four rows went from above the second one, so 6 to 7 was 10 to
    // 11 in the input.
    EXPECT_EQ(unioni, (std::vector<Intervallo>{{1, 1, 1, 4}, {6, 1, 7, 1}}));
}

TEST(PreparaListino, RigheBarrateENascosteXlsx) {
    QTemporaryDir d;
    QString p =
        copia_fixture(d, QStringLiteral("pulizia.xlsx"), QStringLiteral("gnumeric_pulizia.xlsx"));
    RisultatoPreparazione r = prepara_listino(p);
    EXPECT_EQ(r.percorso, percorso_di_lavoro(*r.cartella, p, QStringLiteral("_pulito.xlsx")));
    controlla_pulizia(r);
}

TEST(PreparaListino, RigheBarrateENascosteXls) {
    QTemporaryDir d;
    // Its own name: the cleaned copies of both tests go to one working folder, by name, and
    // the tests may run at the same time.
    QString p = copia_fixture(d, QStringLiteral("pulizia.xls"),
                              QStringLiteral("gnumeric_pulizia_vecchio.xls"));
    controlla_pulizia(prepara_listino(p));
}

TEST(PreparaListino, LibroZipConEstensioneXls) {
    QTemporaryDir d;
    QString p =
        copia_fixture(d, QStringLiteral("pulizia.xlsx"), QStringLiteral("zip_travestito.xls"));
    RisultatoPreparazione r = prepara_listino(p);
    // Two steps show here: the zip content is first copied under the right extension, then
    // cleaned. Both names derive from the original p, and the cleaned file is the one returned.
    EXPECT_TRUE(
        QFileInfo::exists(percorso_di_lavoro(*r.cartella, p, QStringLiteral("_copia.xlsx"))));
    EXPECT_EQ(r.percorso, percorso_di_lavoro(*r.cartella, p, QStringLiteral("_pulito.xlsx")));
    controlla_pulizia(r);
}

TEST(PreparaListino, ValoriSottoCelleUnite) {
    QTemporaryDir d;
    Libro l = nuovo_libro({QStringLiteral("Listino")});
    Foglio& f = l.foglio(0);
    f.imposta(1, 1, Valore("Titolo"));
    f.imposta(1, 2, Valore("nascosto"));
    // Empty text under the merge is not counted as a hidden value, so the note speaks of 2:
    // nascosto in B1 and 7 in C2.
    f.imposta(2, 1, Valore(""));
    f.imposta(2, 3, Valore(7));
    f.unisci({1, 1, 2, 3});
    f.imposta(3, 1, Valore("Codice"));
    QString p = d.filePath(QStringLiteral("fantasmi.xlsx"));
    salva_libro(l, p);
    // The stored values really are there for a plain reader.
    ASSERT_EQ(leggi_libro(p)[0].righe[0].size(), 2u);

    RisultatoPreparazione r = prepara_listino(p);
    EXPECT_EQ(r.note,
              QStringList{QStringLiteral(
                  "Ho ignorato 2 valori nascosti dietro celle unite (in Excel non si vedono).")});
    auto fogli = leggi_libro(r.percorso);
    // The second row loses its values but keeps its place. If it were removed, Codice would move
    // up under the merge that covers rows 1 and 2.
    EXPECT_EQ(fogli[0].righe,
              (std::vector<RigaValori>{{Valore("Titolo")}, {}, {Valore("Codice")}}));
    EXPECT_EQ(fogli[0].unioni, (std::vector<Intervallo>{{1, 1, 2, 3}}));
}

TEST(PreparaListino, FogliNascosti) {
    QTemporaryDir d;
    Libro l = nuovo_libro({QStringLiteral("Listino"), QStringLiteral("Vecchio")});
    l.foglio(0).imposta(1, 1, Valore("A"));
    l.foglio(1).imposta(1, 1, Valore("B"));
    l.foglio(1).imposta_visibilita(VisibilitaFoglio::Nascosto);
    QString p = d.filePath(QStringLiteral("foglio_nascosto.xlsx"));
    salva_libro(l, p);
    RisultatoPreparazione r = prepara_listino(p);
    // Leaving out a hidden sheet gives no note, unlike leaving out hidden rows.
    EXPECT_TRUE(r.note.isEmpty());
    auto fogli = leggi_libro(r.percorso);
    ASSERT_EQ(fogli.size(), 1u);
    EXPECT_EQ(fogli[0].nome, QStringLiteral("Listino"));

    // All hidden: all stay, and nothing needs rewriting.
    l.foglio(0).imposta_visibilita(VisibilitaFoglio::Nascosto);
    l.foglio(1).imposta_visibilita(VisibilitaFoglio::Visibile);
    l.foglio(1).imposta_visibilita(VisibilitaFoglio::MoltoNascosto);
    QString tutti = d.filePath(QStringLiteral("tutti_nascosti.xlsx"));
    salva_libro(l, tutti);
    EXPECT_EQ(prepara_listino(tutti).percorso, tutti);
}

TEST(PreparaListino, PaginaWebEXml) {
    QTemporaryDir d;
    const QString nota =
        QStringLiteral("Il file non era un vero Excel ma una tabella web: l'ho convertito.");
    QString html =
        copia_fixture(d, QStringLiteral("tabella.html"), QStringLiteral("pagina_web.xls"));
    RisultatoPreparazione r = prepara_listino(html);
    EXPECT_EQ(r.note, QStringList{nota});
    auto fogli = leggi_libro(r.percorso);
    ASSERT_EQ(fogli.size(), 1u);
    EXPECT_EQ(fogli[0].nome, QStringLiteral("Tabella 1"));
    EXPECT_EQ(fogli[0].righe[2],
              (RigaValori{Valore("0012"), Valore("Caffè crème"), Valore("12,50")}));

    QString xml =
        copia_fixture(d, QStringLiteral("excel2003.xml"), QStringLiteral("excel2003.xls"));
    r = prepara_listino(xml);
    EXPECT_EQ(r.note, QStringList{nota});
    fogli = leggi_libro(r.percorso);
    ASSERT_EQ(fogli.size(), 2u);
    EXPECT_EQ(fogli[0].nome, QStringLiteral("Listino & prezzi"));
    // The price arrives here as the number 12.5, whereas the one from the HTML table above stays
    // the text 12,50.
    EXPECT_EQ(fogli[0].righe[3][2], Valore(12.5));
    EXPECT_EQ(fogli[1].nome, QStringLiteral("Foglio 2"));
}

TEST(PreparaListino, FogliUnitiConAnalisi) {
    QTemporaryDir d;
    std::vector<TabellaListino> tabelle = {foglio_prodotti(QStringLiteral("Parte 1"), 0, 200),
                                           foglio_prodotti(QStringLiteral("Parte 2"), 190, 150)};
    QString p = d.filePath(QStringLiteral("due_parti.xlsx"));
    scrivi_xlsx(tabelle, p);
    EXPECT_EQ(prepara_listino(p).percorso, p); // without the analysis nothing is joined
    RisultatoPreparazione r = prepara_listino(p, analisi_finta);
    EXPECT_EQ(r.note,
              QStringList{QStringLiteral(
                  "Ho unito 2 fogli con le stesse colonne (Parte 1, Parte 2) in un elenco solo.")});
    auto fogli = leggi_libro(r.percorso);
    ASSERT_EQ(fogli.size(), 1u);
    EXPECT_EQ(fogli[0].nome, QStringLiteral("Listino unito"));
    // 200 and 150 products plus one row of titles make 351: the second sheet's titles are not
    // repeated, and no product row is lost in the joining.
    EXPECT_EQ(fogli[0].righe.size(), 351u);
}

// Damaged copies of real files: a clear refusal or a result, never a crash or another error.
TEST(PreparaListino, CopieGuaste) {
    QTemporaryDir d;
    for (const char* nome :
         {"pulizia.xlsx", "pulizia.xls", "tabella.html", "excel2003.xml", "unicode.txt"}) {
        SCOPED_TRACE(nome);
        QByteArray originale = leggi_byte(fixture_listino(QString::fromLatin1(nome)));
        QString p = d.filePath(QStringLiteral("guasto_") + QString::fromLatin1(nome));
        prova_copie_guaste(
            originale,
            [&](const QByteArray& b) {
                scrivi_byte(p, b);
                try {
                    RisultatoPreparazione r = prepara_listino(p, analisi_finta);
                    // A damaged file may still be readable, so nothing is asked of its content,
                    // just that a path comes back.
                    EXPECT_FALSE(r.percorso.isEmpty());
                } catch (const ErroreFile&) {
                    // Refused with its text.
                }
            },
            23, 40);
    }
}

} // namespace
