// Supplier files of a crafted shape: each is read in bounded time and memory or refused with a
// clear message naming the file, and readings at the same time never meet.

#include "aiuti_listini.h"
#include "core/tabella.h"
#include "piattaforma/errori.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/temporanei.h"
#include "piattaforma/testo/tabella_testo.h"
#include "piattaforma/xlsx/archivio_zip.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace {

const std::string NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const QString SS = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");

// A workbook package written part by part: `fogli` are the sheet entries (name, part), `parti`
// the sheet parts (name under "xl/", text).
void scrivi_pacchetto(const QString& percorso,
                      const std::vector<std::pair<std::string, std::string>>& fogli,
                      const std::vector<std::pair<std::string, std::string>>& parti) {
    std::string tipi =
        R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)";
    for (const auto& [nome, testo] : parti) {
        tipi +=
            R"(<Override PartName="/xl/)" + nome +
            R"(" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";
    }
    tipi += "</Types>";
    std::string wb = R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns=")" + NS +
                     R"(" xmlns:r=")" + REL + R"("><sheets>)";
    std::string rels =
        R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (std::size_t i = 0; i < fogli.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        wb += R"(<sheet name=")" + fogli[i].first + R"(" sheetId=")" + n + R"(" r:id="rId)" + n +
              R"("/>)";
        rels += R"(<Relationship Id="rId)" + n + R"(" Type=")" + REL + R"(/worksheet" Target=")" +
                fogli[i].second + R"("/>)";
    }
    wb += "</sheets></workbook>";
    rels += "</Relationships>";
    xlsx_interno::ScrittoreZip z(percorso);
    z.aggiungi("[Content_Types].xml", tipi);
    z.aggiungi(
        "_rels/.rels",
        R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type=")" +
            REL + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
    z.aggiungi("xl/workbook.xml", wb);
    z.aggiungi("xl/_rels/workbook.xml.rels", rels);
    for (const auto& [nome, testo] : parti) {
        z.aggiungi("xl/" + nome, testo);
    }
    z.chiudi();
}

std::string cella(const std::string& rif, const std::string& testo) {
    return R"(<c r=")" + rif + R"(" t="inlineStr"><is><t>)" + testo + "</t></is></c>";
}

std::string inizio_foglio() {
    return R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns=")" + NS + R"("><sheetData>)";
}

QString errore_di(const QString& percorso) {
    try {
        prepara_listino(percorso);
    } catch (const ErroreFile& e) {
        return e.testo();
    }
    return QStringLiteral("(nessun errore)");
}

QString documento_xml(const QString& fogli) {
    return QStringLiteral("<?xml version=\"1.0\"?>\n<Workbook xmlns=\"%1\" xmlns:ss=\"%1\">%2"
                          "</Workbook>\n")
        .arg(SS, fogli);
}

// Rows whose only cell is merged across the whole width cost one value each, not 16,384: in
// the tables and in the prepared copy.
TEST(FileOstili, UnioniAPienaLarghezzaInSpreadsheetMl) {
    QTemporaryDir d;
    const QString p = d.filePath(QStringLiteral("unioni_piene.xml"));
    QString righe;
    for (int i = 0; i < 400; ++i) {
        righe += QStringLiteral("<Row><Cell ss:MergeAcross=\"16383\"><Data ss:Type=\"String\">"
                                "Riga %1</Data></Cell></Row>\n")
                     .arg(i);
    }
    righe += QStringLiteral("<Row><Cell ss:MergeAcross=\"2\"><Data ss:Type=\"String\">a</Data>"
                            "</Cell><Cell><Data ss:Type=\"String\">b</Data></Cell></Row>");
    scrivi_byte(p, documento_xml(QStringLiteral("<Worksheet ss:Name=\"Listino\"><Table>%1</Table>"
                                                "</Worksheet>")
                                     .arg(righe))
                       .toUtf8());
    const auto tabelle = tabelle_da_spreadsheetml(p);
    ASSERT_EQ(tabelle.size(), 1u);
    ASSERT_EQ(tabelle[0].righe.size(), 401u);
    EXPECT_EQ(tabelle[0].righe[0], RigaValori{Valore("Riga 0")});
    // A merge followed by a cell still leaves its empty cells before it.
    EXPECT_EQ(tabelle[0].righe[400], (RigaValori{Valore("a"), Valore(), Valore(), Valore("b")}));

    const RisultatoPreparazione r = prepara_listino(p);
    const auto fogli = leggi_libro(r.percorso);
    ASSERT_EQ(fogli.size(), 1u);
    ASSERT_EQ(fogli[0].righe.size(), 401u);
    EXPECT_EQ(fogli[0].righe[399], RigaValori{Valore("Riga 399")});
}

// Thousands of distinct merged ranges are all written back, each once.
TEST(FileOstili, MolteUnioniRiscritte) {
    QTemporaryDir d;
    const QString p = d.filePath(QStringLiteral("unioni_molte.xlsx"));
    constexpr int N = 4000;
    std::string foglio = inizio_foglio();
    for (int r = 1; r <= N; ++r) {
        const std::string n = std::to_string(r);
        // The value under the range is a ghost: the file must be rewritten.
        foglio +=
            "<row r=\"" + n + "\">" + cella("A" + n, "a" + n) + cella("B" + n, "b") + "</row>";
    }
    foglio += "</sheetData><mergeCells count=\"" + std::to_string(N + 1) + "\">";
    for (int r = 1; r <= N; ++r) {
        const std::string n = std::to_string(r);
        foglio += "<mergeCell ref=\"A" + n + ":B" + n + "\"/>";
    }
    foglio += "<mergeCell ref=\"A1:B1\"/></mergeCells></worksheet>"; // a repeat: written once
    scrivi_pacchetto(p, {{"Listino", "worksheets/sheet1.xml"}},
                     {{"worksheets/sheet1.xml", foglio}});

    const RisultatoPreparazione r = prepara_listino(p);
    ASSERT_NE(r.percorso, p);
    const auto fogli = leggi_libro(r.percorso);
    ASSERT_EQ(fogli.size(), 1u);
    ASSERT_EQ(fogli[0].unioni.size(), static_cast<std::size_t>(N));
    EXPECT_EQ(fogli[0].unioni[N - 1], (Intervallo{N, 1, N, 2}));
    EXPECT_EQ(fogli[0].righe[N - 1], RigaValori{Valore(QStringLiteral("a%1").arg(N))});
}

// A sheet part of a small package that inflates to far more than the package could hold is
// refused, by the preparation and by the table reading, with the file's name and the reason.
TEST(FileOstili, PartePienaDiSpaziRifiutata) {
    QTemporaryDir d;
    const QString p = d.filePath(QStringLiteral("spazi.xlsx"));
    std::string foglio = inizio_foglio();
    const std::string spazi(1 << 20, ' ');
    for (int r = 1; r <= 66; ++r) {
        const std::string n = std::to_string(r);
        foglio += "<row r=\"" + n + "\">" + cella("A" + n, "x") + "</row>" + spazi;
    }
    foglio += "</sheetData></worksheet>";
    scrivi_pacchetto(p, {{"Listino", "worksheets/sheet1.xml"}},
                     {{"worksheets/sheet1.xml", foglio}});
    foglio = std::string();
    ASSERT_LT(QFileInfo(p).size(), 1 << 20);

    const QString atteso = QStringLiteral("il file «spazi.xlsx» è troppo grande per essere letto "
                                          "(una sua parte, una volta decompressa, occupa troppo "
                                          "spazio)");
    EXPECT_EQ(errore_di(p), atteso);
    try {
        leggi_tabella(p, QString());
        ADD_FAILURE() << "letto";
    } catch (const ErroreFile& e) {
        EXPECT_EQ(e.testo(), atteso);
    }
}

// One sheet part named by many sheet entries counts its cells for each of them while it is
// read: the count passes the limit at the first far row, before any copy is made.
TEST(FileOstili, StessoFoglioMolteVolte) {
    QTemporaryDir d;
    auto scrivi = [&](const QString& nome, int riga) {
        const QString p = d.filePath(nome);
        std::vector<std::pair<std::string, std::string>> fogli;
        for (int i = 1; i <= 2000; ++i) {
            fogli.emplace_back("Foglio" + std::to_string(i), "worksheets/sheet1.xml");
        }
        const std::string n = std::to_string(riga);
        scrivi_pacchetto(p, fogli,
                         {{"worksheets/sheet1.xml", inizio_foglio() + "<row r=\"" + n + "\">" +
                                                        cella("E" + n, "x") +
                                                        "</row></sheetData></worksheet>"}});
        return p;
    };
    const QString p = scrivi(QStringLiteral("stesso_foglio.xlsx"), 50);
    // 54 cells (49 empty rows, then five cells) for each of 2,000 entries.
    for (const qint64 massimo : {1000, 107999}) {
        try {
            tabelle_da_xlsx(p, ContaCelle(massimo));
            ADD_FAILURE() << "letto";
        } catch (const ErroreTroppoGrande& e) {
            EXPECT_EQ(
                e.testo(),
                QStringLiteral("più di %1 celle in tutti i fogli").arg(cifre_con_punti(massimo)));
        }
    }
    // Within the limit every entry is a table of its own.
    const auto tabelle = tabelle_da_xlsx(p, ContaCelle(108000));
    ASSERT_EQ(tabelle.size(), 2000u);
    EXPECT_EQ(tabelle[1999].nome, QStringLiteral("Foglio2000"));
    ASSERT_EQ(tabelle[1999].righe.size(), 50u);
    EXPECT_EQ(tabelle[1999].righe[49],
              (RigaValori{Valore(), Valore(), Valore(), Valore(), Valore("x")}));

    // The crafted file itself: one cell at E999999, named 2,000 times.
    EXPECT_EQ(errore_di(scrivi(QStringLiteral("lontano.xlsx"), 999999)),
              QStringLiteral("il file «lontano.xlsx» è troppo grande per essere letto (più di "
                             "10.000.000 celle in tutti i fogli)"));
}

// Sheets each within a sheet's limits, together past the file's: refused with the reason. The
// empty rows in front of a far row count before they are made.
TEST(FileOstili, RigheLontaneInMoltiFogli) {
    QTemporaryDir d;
    auto fogli = [](int quanti, int riga) {
        QString t;
        for (int i = 0; i < quanti; ++i) {
            t += QStringLiteral("<Worksheet ss:Name=\"F%1\"><Table><Row ss:Index=\"%2\">"
                                "<Cell ss:Index=\"5\"><Data ss:Type=\"String\">x</Data></Cell>"
                                "</Row></Table></Worksheet>\n")
                     .arg(i)
                     .arg(riga);
        }
        return documento_xml(t).toUtf8();
    };
    const QString piccolo = d.filePath(QStringLiteral("piccolo.xml"));
    scrivi_byte(piccolo, fogli(5, 3000));
    struct Caso {
        const char* nome;
        ContaCelle conta;
        QString errore; // empty: read
    };
    const std::vector<Caso> casi = {
        {"celle", ContaCelle(10000), QStringLiteral("più di 10.000 celle in tutti i fogli")},
        {"righe vuote", ContaCelle(20000, 10000),
         QStringLiteral("più di 10.000 righe vuote in tutti i fogli")},
        {"entro i limiti", ContaCelle(20000, 15000), QString()},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        try {
            EXPECT_EQ(tabelle_da_spreadsheetml(piccolo, c.conta).size(), 5u);
            EXPECT_TRUE(c.errore.isEmpty()) << "letto";
        } catch (const ErroreTroppoGrande& e) {
            EXPECT_EQ(e.testo(), c.errore);
        }
    }

    // The crafted file: 150 sheets, each with one cell at row 1,000,000. One such sheet reads.
    const QString lontane = d.filePath(QStringLiteral("righe_lontane.xml"));
    scrivi_byte(lontane, fogli(150, 1000000));
    EXPECT_EQ(errore_di(lontane),
              QStringLiteral("il file «righe_lontane.xml» è troppo grande per essere letto (più "
                             "di 1.048.576 righe vuote in tutti i fogli)"));
    scrivi_byte(lontane, fogli(1, 1000000));
    const auto tabelle = tabelle_da_spreadsheetml(lontane);
    ASSERT_EQ(tabelle.size(), 1u);
    EXPECT_EQ(tabelle[0].righe.size(), 1000000u);
}

// In a workbook, rows without values are kept only in front of a row with values: those at the
// end of a sheet cost nothing and count as no empty rows, those in front of far rows do.
TEST(FileOstili, RigheVuoteInUnLibro) {
    QTemporaryDir d;
    std::string vuote_in_fondo = inizio_foglio();
    for (int r = 1; r <= 3; ++r) {
        const std::string n = std::to_string(r);
        vuote_in_fondo += "<row r=\"" + n + "\">" + cella("A" + n, "v" + n) + "</row>";
    }
    for (int r = 4; r <= 3000; ++r) {
        vuote_in_fondo += "<row r=\"" + std::to_string(r) + "\" hidden=\"1\"/>";
    }
    vuote_in_fondo += "</sheetData></worksheet>";
    const std::string lontana = inizio_foglio() + "<row r=\"2000\">" + cella("A2000", "x") +
                                "</row></sheetData></worksheet>";
    const QString p = d.filePath(QStringLiteral("libro.xlsx"));
    scrivi_pacchetto(p,
                     {{"Fondo", "worksheets/sheet1.xml"},
                      {"Uno", "worksheets/sheet2.xml"},
                      {"Due", "worksheets/sheet3.xml"}},
                     {{"worksheets/sheet1.xml", vuote_in_fondo},
                      {"worksheets/sheet2.xml", lontana},
                      {"worksheets/sheet3.xml", lontana}});
    try {
        tabelle_da_xlsx(p, ContaCelle(MASSIMO_CELLE_FILE, 3000));
        ADD_FAILURE() << "letto";
    } catch (const ErroreTroppoGrande& e) {
        EXPECT_EQ(e.testo(), QStringLiteral("più di 3.000 righe vuote in tutti i fogli"));
    }
    const auto tabelle = tabelle_da_xlsx(p, ContaCelle(MASSIMO_CELLE_FILE, 3998));
    ASSERT_EQ(tabelle.size(), 3u);
    EXPECT_EQ(tabelle[0].righe.size(), 3u);
    EXPECT_TRUE(tabelle[0].nascoste.empty());
    ASSERT_EQ(tabelle[2].righe.size(), 2000u);
    EXPECT_TRUE(tabelle[2].righe[1998].empty());
    EXPECT_EQ(tabelle[2].righe[1999], RigaValori{Valore("x")});
}

// One very wide line does not make every later row as wide.
TEST(FileOstili, RigaMoltoLargaInCsv) {
    QTemporaryDir d;
    const QString p = d.filePath(QStringLiteral("riga_larga.csv"));
    QByteArray testo(16000, ';');
    testo += '\n';
    for (int i = 0; i < 2000; ++i) {
        testo += QByteArray::number(i) + ";b\n";
    }
    scrivi_byte(p, testo);
    const std::vector<QStringList> righe = tabella_da_testo(QString::fromLatin1(testo));
    ASSERT_EQ(righe.size(), 2001u);
    EXPECT_EQ(righe[0].size(), 16001);
    EXPECT_LE(righe[1000].capacity(), 64);

    const RisultatoPreparazione r = prepara_listino(p);
    const Tabella t = leggi_tabella(r.percorso, QString());
    EXPECT_EQ(t.larghezza(), 2);
    ASSERT_EQ(t.righe.size(), 2001u);
    EXPECT_EQ(t.righe[2000], (QStringList{QStringLiteral("1999"), QStringLiteral("b")}));
}

// Two preparations of files with the same name at the same time: each gets its own products,
// in a copy of its own that goes when the reading lets it go.
TEST(FileOstili, DuePreparazioniInsieme) {
    QTemporaryDir d;
    const QStringList nomi = {QStringLiteral("Alfa"), QStringLiteral("Beta")};
    QStringList file;
    for (const QString& nome : nomi) {
        QDir(d.path()).mkpath(nome);
        QByteArray testo = "Codice;Descrizione;Prezzo\n";
        for (int i = 0; i < 300; ++i) {
            testo += QStringLiteral("%1%2;%3 articolo %2;%4,50\n")
                         .arg(nome.left(1))
                         .arg(i, 5, 10, QChar(u'0'))
                         .arg(nome)
                         .arg(i % 50 + 1)
                         .toUtf8();
        }
        file << d.filePath(nome + QStringLiteral("/listino.csv"));
        scrivi_byte(file.back(), testo);
    }
    QStringList cartelle;
    for (int giro = 0; giro < 10; ++giro) {
        auto a = std::async(std::launch::async, [&] { return prepara_listino(file[0]); });
        auto b = std::async(std::launch::async, [&] { return prepara_listino(file[1]); });
        const RisultatoPreparazione ra = a.get();
        const RisultatoPreparazione rb = b.get();
        ASSERT_NE(ra.percorso, rb.percorso);
        EXPECT_EQ(QFileInfo(ra.percorso).fileName(), QStringLiteral("listino.xlsx"));
        for (const auto& [r, nome] : {std::pair{&ra, nomi[0]}, std::pair{&rb, nomi[1]}}) {
            const Tabella t = leggi_tabella(r->percorso, QString());
            ASSERT_EQ(t.righe.size(), 301u);
            EXPECT_EQ(t.righe[300][1], nome + QStringLiteral(" articolo 00299"));
            ASSERT_TRUE(r->cartella);
            cartelle << r->cartella->percorso();
        }
    }
    for (const QString& c : cartelle) {
        EXPECT_FALSE(QFileInfo::exists(c)) << c.toStdString();
    }
}

} // namespace
