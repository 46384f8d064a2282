/*
 * Checks the reader of the binary Excel 97-2003 format. Saved workbooks are compared cell by cell
 * with expectations stored as JSON lines, and date serials and number formats are tested on their
 * own. For cases that saved files rarely contain, small helpers build a workbook stream record by
 * record, wrap it in a compound file and hand the bytes to the reader. The error tests then change
 * single bytes of such a file at offsets that follow from that layout, so the layout and those
 * offsets have to change together. The last test feeds in cut and randomly damaged copies.
 */
#include "piattaforma/errori.h"
#include "piattaforma/xls/file_composto.h"
#include "piattaforma/xls/libro_xls.h"
#include "supporto/ambiente_test.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <set>

namespace {

QString fixture(const QString& nome) {
    return qEnvironmentVariable("VELMORA_DATI_TEST") + QStringLiteral("/xls/") + nome;
}

// Translates the cell type numbers of xlrd. Type 6 is a cell that has a format but no value; type
// 0 and unknown numbers fall to the default and count as empty.
TipoCellaXls tipo_da_xlrd(int t) {
    switch (t) {
    case 1:
        return TipoCellaXls::Testo;
    case 2:
        return TipoCellaXls::Numero;
    case 3:
        return TipoCellaXls::Data;
    case 4:
        return TipoCellaXls::Booleano;
    case 5:
        return TipoCellaXls::Errore;
    case 6:
        return TipoCellaXls::Bianca;
    default:
        return TipoCellaXls::Vuota;
    }
}

// Reads one JSON object per non-blank line. A file that cannot be opened is only noted as a
// failure here and gives an empty list, so the caller has to check for that before using the first
// entry.
std::vector<QJsonObject> righe_attese(const QString& nome) {
    QFile f(fixture(nome + QStringLiteral(".attesi.jsonl")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<QJsonObject> righe;
    for (const QByteArray& riga : f.readAll().split('\n')) {
        if (!riga.trimmed().isEmpty()) {
            righe.push_back(QJsonDocument::fromJson(riga).object());
        }
    }
    return righe;
}

// Every workbook that a real spreadsheet program saved reads as a second, independent
// reader (xlrd) read it: sheets, visibility, sizes, hidden rows, merged ranges, and each
// cell's kind, value and struck font; cells it does not list are empty.
void confronta_con_attesi(const QString& nome, bool con_formattazione) {
    SCOPED_TRACE(nome.toStdString() + (con_formattazione ? " con formattazione" : " senza"));
    const LibroXls libro = apri_xls(fixture(nome + QStringLiteral(".xls")), con_formattazione);
    const auto attese = righe_attese(nome);
    ASSERT_FALSE(attese.empty());
    // The first line describes the whole workbook; sheets and cells start from the second.
    EXPECT_EQ(libro.sistema_date, attese[0][QStringLiteral("datemode")].toInt());

    // A sheet line opens a sheet and the cell lines after it belong to that sheet, so the
    // expectations must name a sheet before its first cell. The value -1 means that no sheet is
    // open yet.
    int indice_foglio = -1;
    std::set<std::pair<int, int>> elencate;
    // Checks that the cells not listed for the open sheet are empty, then forgets the list. It has
    // to run before the index moves on, and once more after the loop for the last sheet.
    auto chiudi_foglio = [&] {
        if (indice_foglio < 0) {
            return;
        }
        const FoglioXls& f = libro.fogli[static_cast<std::size_t>(indice_foglio)];
        for (int r = 0; r < f.righe(); ++r) {
            for (int c = 0; c < f.colonne(); ++c) {
                if (!elencate.count({r, c})) {
                    const TipoCellaXls t = f.cella(r, c).tipo;
                    EXPECT_TRUE(t == TipoCellaXls::Vuota) << "cella " << r << "," << c;
                }
            }
        }
        elencate.clear();
    };
    for (std::size_t i = 1; i < attese.size(); ++i) {
        const QJsonObject& a = attese[i];
        if (a.contains(QStringLiteral("foglio"))) {
            chiudi_foglio();
            ++indice_foglio;
            // A fatal check, because the sheet is indexed on the next line.
            ASSERT_LT(static_cast<std::size_t>(indice_foglio), libro.fogli.size());
            const FoglioXls& f = libro.fogli[static_cast<std::size_t>(indice_foglio)];
            EXPECT_EQ(f.nome, a[QStringLiteral("foglio")].toString());
            EXPECT_EQ(static_cast<int>(f.visibilita), a[QStringLiteral("visibilita")].toInt());
            if (con_formattazione) {
                EXPECT_EQ(f.righe(), a[QStringLiteral("righe")].toInt());
                EXPECT_EQ(f.colonne(), a[QStringLiteral("colonne")].toInt());
                std::vector<int> nascoste;
                // Hidden rows may lie below the last filled one, so the search goes on to 70000,
                // past the 65536 rows an .xls sheet can have. The reader must answer for rows
                // outside the sheet too.
                for (int r = 0; r < std::max(f.righe(), 70000); ++r) {
                    if (f.riga_nascosta(r)) {
                        nascoste.push_back(r);
                    }
                }
                std::vector<int> attese_nascoste;
                for (const auto& v : a[QStringLiteral("nascoste")].toArray()) {
                    attese_nascoste.push_back(v.toInt());
                }
                EXPECT_EQ(nascoste, attese_nascoste);
                std::vector<UnioneXls> unioni;
                for (const auto& v : a[QStringLiteral("unioni")].toArray()) {
                    const auto u = v.toArray();
                    // The four numbers are stored in the field order of UnioneXls, which this
                    // initialiser relies on.
                    unioni.push_back({u[0].toInt(), u[1].toInt(), u[2].toInt(), u[3].toInt()});
                }
                EXPECT_EQ(f.unioni, unioni);
            } else {
                // Merged ranges are loaded only when formatting is asked for.
                EXPECT_TRUE(f.unioni.empty());
            }
            continue;
        }
        const int r = a[QStringLiteral("r")].toInt();
        const int c = a[QStringLiteral("c")].toInt();
        const TipoCellaXls tipo = tipo_da_xlrd(a[QStringLiteral("tipo")].toInt());
        const FoglioXls& f = libro.fogli[static_cast<std::size_t>(indice_foglio)];
        const CellaXls& cella = f.cella(r, c);
        SCOPED_TRACE("cella " + std::to_string(r) + "," + std::to_string(c));
        // A blank cell carries nothing but its format, so without formatting it must read as
        // empty. It is left out of the list, and the closing check covers it as well.
        if (tipo == TipoCellaXls::Bianca && !con_formattazione) {
            EXPECT_EQ(cella.tipo, TipoCellaXls::Vuota);
            continue;
        }
        elencate.insert({r, c});
        // Fatal, since the kind decides which field holds the value compared below.
        ASSERT_EQ(cella.tipo, tipo);
        const QJsonValue valore = a[QStringLiteral("valore")];
        if (tipo == TipoCellaXls::Testo) {
            EXPECT_EQ(cella.testo, valore.toString());
        } else if (tipo != TipoCellaXls::Bianca) {
            // Numbers, dates, truth values and error codes share this field, and they are compared
            // exactly, without a tolerance.
            EXPECT_EQ(cella.numero, valore.toDouble());
        }
        if (con_formattazione) {
            EXPECT_EQ(libro.cella_barrata(cella), a[QStringLiteral("barrato")].toBool());
        }
    }
    chiudi_foglio();
    // Catches sheets that the reader found but the expectations do not name.
    EXPECT_EQ(static_cast<std::size_t>(indice_foglio + 1), libro.fogli.size());
}

TEST(LibroXls, LeggeComeUnSecondoLettoreIFileDiUnProgrammaVero) {
    // Each workbook is compared twice, since reading without formatting gives other results for
    // blank cells and merged ranges.
    for (const char* nome : {"formattato", "testi_lunghi", "data1904", "biff5"}) {
        confronta_con_attesi(QString::fromLatin1(nome), true);
        confronta_con_attesi(QString::fromLatin1(nome), false);
    }
}

TEST(LibroXls, FormatoDelFileSalvatoDaGnumeric) {
    const LibroXls libro = apri_xls(fixture(QStringLiteral("formattato.xls")));
    EXPECT_EQ(libro.versione_biff, 8);
    EXPECT_EQ(apri_xls(fixture(QStringLiteral("biff5.xls"))).versione_biff, 5);
    const FoglioXls& f = libro.fogli.at(0);
    // A row with every filled cell struck, and one with a single struck cell.
    EXPECT_TRUE(libro.cella_barrata(f.cella(3, 1)));
    EXPECT_TRUE(libro.cella_barrata(f.cella(4, 1)));
    EXPECT_FALSE(libro.cella_barrata(f.cella(4, 0)));
    EXPECT_TRUE(f.riga_nascosta(5));
    EXPECT_FALSE(f.riga_nascosta(4));
    // Dates through the workbook's own system.
    EXPECT_EQ(data_xls_da_seriale(f.cella(2, 3).numero, libro.sistema_date),
              QDateTime(QDate(2024, 3, 1), QTime(8, 30), Qt::UTC));
    const LibroXls mac = apri_xls(fixture(QStringLiteral("data1904.xls")));
    // The workbook's own date system has to go with the number: the same serial read in the 1900
    // system would give a day 1462 days earlier.
    EXPECT_EQ(data_xls_da_seriale(mac.fogli.at(0).cella(0, 0).numero, mac.sistema_date),
              QDateTime(QDate(2020, 2, 29), QTime(23, 59, 59), Qt::UTC));
}

TEST(LibroXls, DataDaSeriale) {
    struct Caso {
        double seriale;
        int sistema;
        std::optional<QDateTime> attesa;
    };
    auto d = [](int a, int m, int g, int h = 0, int mi = 0, int s = 0) {
        return std::optional<QDateTime>(QDateTime(QDate(a, m, g), QTime(h, mi, s), Qt::UTC));
    };
    // In the 1900 system, serials below 60 count from 1 January as 1, and from 61 on the day that
    // never existed is skipped. 0.999999999 is less than a tenth of a millisecond short of
    // midnight, so it becomes day 1. 2958465 is the last day of year 9999, and the next one is
    // refused. The 1904 system starts at 0, and its 60 is 1 March because 1904 was a leap year.
    const Caso casi[] = {
        {1, 0, d(1900, 1, 1)},
        {59, 0, d(1900, 2, 28)},
        {60, 0, std::nullopt}, // the 29 February 1900 the 1900 system counts but never was
        {60.5, 0, std::nullopt},
        {61, 0, d(1900, 3, 1)},
        {45352, 0, d(2024, 3, 1)},
        {45352.5, 0, d(2024, 3, 1, 12)},
        {0.999999999, 0, d(1900, 1, 1)}, // rounding to the millisecond carries into the day
        {0.5, 0, d(1899, 12, 31, 12)},   // a time alone
        {-1, 0, std::nullopt},
        {2958465, 0, d(9999, 12, 31)},
        {2958466, 0, std::nullopt},
        {0, 1, d(1904, 1, 1)},
        {1, 1, d(1904, 1, 2)},
        {60, 1, d(1904, 3, 1)},
        {std::numeric_limits<double>::quiet_NaN(), 0, std::nullopt},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(data_xls_da_seriale(c.seriale, c.sistema), c.attesa) << c.seriale;
    }
}

TEST(LibroXls, FormatiCheFannoDiUnNumeroUnaData) {
    struct Caso {
        int indice;
        const char* codice;
        bool data;
    };
    // With an empty code the index alone decides, as for 14, 22, 45 and 46. Letters in quotes,
    // after a backslash or in a colour name such as [Red] are not date parts, so "mesi" and \m
    // leave a number. In the last case the second section has real day letters, but the format
    // still counts as a number.
    const Caso casi[] = {
        {14, "", true},
        {22, "", true},
        {2, "", false},
        {164, "General", false},
        {164, "0.00", false},
        {164, "#,##0.00 [$€-410];[Red]-#,##0.00", false},
        {164, "dd/mm/yyyy", true},
        {164, "[$-410]DD/MM/YYYY", true},
        // Elapsed times are durations, read as numbers.
        {164, "[h]:mm", false},
        {164, "[hh]", false},
        {164, "[Red][mm]:ss", false},
        {46, "", false},
        {45, "", true},
        {164, "hh:mm AM/PM", true},
        {164, "0 \"mesi\"", false},
        {164, "0\\m", false},
        {164, "0.00E+00", false},
        {164, "@", false},
        {164, "0;\"d\"dd", false},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(formato_data_xls(c.indice, QString::fromUtf8(c.codice)), c.data) << c.codice;
    }
}

// ---- Hand-made files for what a spreadsheet program rarely writes ----

void metti16(QByteArray& b, std::uint16_t v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}
void metti32(QByteArray& b, std::uint32_t v) {
    metti16(b, static_cast<std::uint16_t>(v & 0xFFFF));
    metti16(b, static_cast<std::uint16_t>(v >> 16));
}
// Overwrites four bytes in place, low byte first. They must already exist, as the array is not
// made longer.
void metti_a32(QByteArray& b, qsizetype pos, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// Puts the type and the length of the data before the data. The length has 16 bits, so data of
// 65536 bytes or more would get a wrong one.
QByteArray record(std::uint16_t tipo, const QByteArray& dati) {
    QByteArray r;
    metti16(r, tipo);
    metti16(r, static_cast<std::uint16_t>(dati.size()));
    return r + dati;
}

// Opens a part of the stream. Here 0x0005 is used for the workbook's globals, 0x0010 for a sheet
// and 0x0020 for an embedded chart; the twelve zeros fill the data up to 16 bytes.
QByteArray bof(std::uint16_t tipo) {
    QByteArray d;
    metti16(d, 0x0600);
    metti16(d, tipo);
    d.append(12, '\0');
    return record(0x0809, d);
}

// The six bytes that the cell records built here begin with: row and column, both counted from
// zero, and the position of the cell's format among the format records.
QByteArray cella(std::uint16_t riga, std::uint16_t colonna, std::uint16_t xf = 0) {
    QByteArray d;
    metti16(d, riga);
    metti16(d, colonna);
    metti16(d, xf);
    return d;
}

// A compound file of 512-byte sectors holding one stream "Workbook": sector 0 is the
// allocation table, sector 1 the directory, the stream follows (padded past the size
// below which streams live in the small-sector area).
QByteArray contenitore(QByteArray flusso) {
    if (flusso.size() < 4096) {
        flusso.append(4096 - flusso.size(), '\0');
    }
    // Rounds up to whole sectors: 4096 bytes need 8, and 4097 would need 9.
    const int settori_flusso = static_cast<int>((flusso.size() + 511) / 512);
    flusso.append(settori_flusso * 512 - flusso.size(), '\0');
    // The header takes the first 512 bytes, so sector n starts at 512 * (n + 1): the allocation
    // table at 512, the directory at 1024. The damage tests count on these offsets.
    QByteArray f(512, '\0');
    const unsigned char firma[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (int i = 0; i < 8; ++i) {
        f[i] = static_cast<char>(firma[i]);
    }
    f[0x18] = 0x3E;
    f[0x1A] = 3;
    f[0x1C] = static_cast<char>(0xFE);
    f[0x1D] = static_cast<char>(0xFF);
    // Sector sizes are stored as powers of two: 9 stands for 512 bytes, and the 6 below for small
    // sectors of 64.
    f[0x1E] = 9;
    f[0x20] = 6;
    metti_a32(f, 0x2C, 1);          // allocation-table sectors
    metti_a32(f, 0x30, 1);          // first directory sector
    metti_a32(f, 0x38, 4096);       // small-stream cut-off
    metti_a32(f, 0x3C, 0xFFFFFFFE); // no small-sector table
    metti_a32(f, 0x44, 0xFFFFFFFE); // no allocation-table extension
    // The header has 109 slots for the sectors of the allocation table. Only the first is used and
    // names sector 0; the others are marked as free.
    for (int i = 0; i < 109; ++i) {
        metti_a32(f, 0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    }
    // Entries start out as free. Sector 0 is marked as part of the table itself, and sector 1 as
    // the end of the directory's chain.
    QByteArray fat(512, static_cast<char>(0xFF));
    metti_a32(fat, 0, 0xFFFFFFFD);
    metti_a32(fat, 4, 0xFFFFFFFE);
    // Stream sector i is file sector 2 + i and points to 3 + i, and the last one gets the end
    // mark. With 8 sectors, entries 2 to 8 hold 3 to 9 and entry 9 ends the chain. The single
    // table sector has 128 entries, so the stream may take at most 126 sectors, or 64512 bytes.
    for (int i = 0; i < settori_flusso; ++i) {
        metti_a32(fat, 4 * (2 + i), i + 1 == settori_flusso ? 0xFFFFFFFE : 3 + i);
    }
    QByteArray dir(512, '\0');
    // Fills the 128-byte directory entry n. Only the low byte of each name character is written
    // and the high one stays zero, so names must not go beyond Latin-1.
    auto voce = [&](int n, const QString& nome, char tipo, std::uint32_t primo, std::uint32_t dim) {
        const qsizetype base = n * 128;
        for (int i = 0; i < nome.size(); ++i) {
            dir[base + 2 * i] = static_cast<char>(nome[i].unicode());
        }
        // The name's length is in bytes and includes a closing zero character: "Workbook" gives (8
        // + 1) * 2 = 18.
        dir[base + 0x40] = static_cast<char>((nome.size() + 1) * 2);
        dir[base + 0x42] = tipo;
        metti_a32(dir, base + 0x44, 0xFFFFFFFF);
        metti_a32(dir, base + 0x48, 0xFFFFFFFF);
        // The root points to entry 1 as its child; without this link the stream could not be
        // reached from the root. The two fields before it say that the entry has no siblings.
        metti_a32(dir, base + 0x4C, n == 0 ? 1 : 0xFFFFFFFF);
        metti_a32(dir, base + 0x74, primo);
        metti_a32(dir, base + 0x78, dim);
    };
    voce(0, QStringLiteral("Root Entry"), 5, 0xFFFFFFFE, 0);
    // The size given is the padded one. It is never below the 4096 cut-off, so the stream is
    // looked for in the normal sectors.
    voce(1, QStringLiteral("Workbook"), 2, 2, static_cast<std::uint32_t>(flusso.size()));
    return f + fat + dir + flusso;
}

// A workbook with one sheet "Foglio" whose cell records are given; the shared-string
// table is given as its logical parts (the first the SST record, the rest CONTINUEs).
QByteArray libro_a_mano(const QByteArray& celle, const std::vector<QByteArray>& sst = {},
                        const QByteArray& globali_extra = {}) {
    QByteArray foglio_dich;
    metti32(foglio_dich, 0); // patched below
    foglio_dich.append('\0');
    foglio_dich.append('\0');
    foglio_dich.append('\6');
    foglio_dich.append('\0');
    foglio_dich.append("Foglio");
    QByteArray globali = bof(0x0005) + globali_extra;
    for (std::size_t i = 0; i < sst.size(); ++i) {
        globali += record(i == 0 ? 0x00FC : 0x003C, sst[i]);
    }
    // The four bytes skipped are the type and length that record puts in front, so this is where
    // the sheet's offset lies in the stream.
    const qsizetype pos_dich = globali.size() + 4;
    globali += record(0x0085, foglio_dich) + record(0x000A, {});
    // The sheet starts right after the globals, so its offset is known only once they are
    // complete. Anything added to them must come before this line.
    metti_a32(globali, pos_dich, static_cast<std::uint32_t>(globali.size()));
    return globali + bof(0x0010) + celle + record(0x000A, {});
}

// Cells with an elapsed-time format hold durations: they read as the numbers they store, a
// negative one too, while a date format still makes a date.
TEST(LibroXls, TempiTrascorsiSonoNumeri) {
    QByteArray formato;
    metti16(formato, 164);
    metti16(formato, 4);
    formato.append('\0');
    formato.append("[hh]");
    QByteArray globali = record(0x041E, formato);
    // Cells refer to these format records by their order: 0 uses the built-in format 46, 1 the
    // "[hh]" defined above as 164, and 2 the date format 14.
    for (std::uint16_t indice : {46, 164, 14}) {
        QByteArray xf;
        metti16(xf, 0);
        metti16(xf, indice);
        xf.append(16, '\0');
        globali += record(0x00E0, xf);
    }
    QByteArray celle;
    const double valori[] = {1.0, -1.2, 1.0};
    for (std::uint16_t c = 0; c < 3; ++c) {
        // The column number is also used as the format number, so each cell tests one of the three
        // formats.
        QByteArray d = cella(0, c, c);
        // Copies the double as it lies in memory, which matches the file's byte order only on a
        // little-endian host.
        d.append(reinterpret_cast<const char*>(&valori[c]), 8);
        celle += record(0x0203, d);
    }
    const LibroXls libro = leggi_xls(contenitore(libro_a_mano(celle, {}, globali)));
    const FoglioXls& f = libro.fogli.at(0);
    EXPECT_EQ(f.cella(0, 0).tipo, TipoCellaXls::Numero);
    EXPECT_EQ(f.cella(0, 0).numero, 1.0);
    EXPECT_EQ(f.cella(0, 1).tipo, TipoCellaXls::Numero);
    EXPECT_EQ(f.cella(0, 1).numero, -1.2);
    EXPECT_EQ(f.cella(0, 2).tipo, TipoCellaXls::Data);
}

TEST(LibroXls, NumeriCompattiTestiSpezzatiERisultatiDiFormule) {
    QByteArray celle;
    // Compact numbers: whole, whole divided by 100, decimal, decimal divided by 100.
    auto rk = [](std::int32_t intero, bool cento) {
        // The number sits in the upper 30 bits, bit 1 marks it as whole and bit 0 asks for
        // division by 100. For 1234 with division this gives 1234 * 4 + 3 = 4939, read as 12.34.
        // The cast comes before the shift so that a negative number is shifted as unsigned.
        return (static_cast<std::uint32_t>(intero) << 2) | 2u | (cento ? 1u : 0u);
    };
    QByteArray d = cella(0, 0);
    metti32(d, rk(-1234, false));
    celle += record(0x027E, d);
    d = cella(0, 1);
    metti32(d, rk(1234, true));
    celle += record(0x027E, d);
    d = cella(0, 2);
    metti32(d, 0x3FF80000); // 1.5, the high half of a double
    celle += record(0x027E, d);
    d = cella(0, 3);
    metti32(d, 0x40590001u); // 100.0 with the divide-by-100 flag: 1.0
    celle += record(0x027E, d);
    // Several compact numbers in one record.
    d.clear();
    // The record names row 1 and its first column, 2, then gives a format and a number for each
    // cell.
    metti16(d, 1);
    metti16(d, 2);
    for (std::int32_t v : {7, 8, 9}) {
        metti16(d, 0);
        metti32(d, rk(v, false));
    }
    // The last column closes the record. It has to agree with the cells given: three from column 2
    // end at 4.
    metti16(d, 4);
    celle += record(0x00BD, d);
    // Shared texts 0 and 1.
    for (std::uint16_t c : {0, 1}) {
        d = cella(2, c);
        // The cell holds only the position of its text in the shared table.
        metti32(d, c);
        celle += record(0x00FD, d);
    }
    // A formula whose text result follows after a shared-formula record.
    d = cella(3, 0);
    // These eight bytes stand where a numeric result would be. FFFF at their end says that the
    // result is no number, and the zero at their start that a text follows in a record of its own.
    d += QByteArray::fromHex("0000000000"
                             "00FFFF");
    d.append(8, '\0');
    // The shared-formula record comes between the formula and its text, and the reader must still
    // join the two.
    celle += record(0x0006, d) + record(0x04BC, QByteArray(10, '\0'));
    QByteArray testo;
    metti16(testo, 2);
    testo.append('\0');
    testo.append("ok");
    celle += record(0x0207, testo);
    // Formulas giving a truth value, an error and an empty text.
    for (auto [colonna, tipo, valore] : {std::tuple{1, 1, 1}, {2, 2, 0x07}, {3, 3, 0}}) {
        d = cella(3, static_cast<std::uint16_t>(colonna));
        d.append(static_cast<char>(tipo));
        d.append('\0');
        d.append(static_cast<char>(valore));
        // The length is given because the literal contains zeros; these five bytes complete the
        // eight of the result.
        d.append("\0\0\0\xFF\xFF", 5);
        d.append(8, '\0');
        celle += record(0x0006, d);
    }
    // An embedded chart stream with cells of its own, skipped whole.
    QByteArray estraneo = cella(9, 9);
    metti32(estraneo, rk(5, false));
    celle += bof(0x0020) + record(0x027E, estraneo) + record(0x000A, {});
    // This cell follows the chart, so it also shows that reading goes on with the sheet
    // afterwards.
    d = cella(4, 0);
    metti32(d, rk(77, false));
    celle += record(0x027E, d);

    // Shared strings: "Caffè" one byte per character, then "Tè€x" whose characters
    // are split across a continuation that switches to two bytes per character.
    QByteArray sst;
    metti32(sst, 2);
    metti32(sst, 2);
    metti16(sst, 5);
    sst.append('\0');
    sst.append("Caff\xE8", 5);
    // Announces four characters, though only two fit before the record ends.
    metti16(sst, 4);
    sst.append('\0');
    sst.append("T\xE8", 2);
    QByteArray cont;
    // A continuation inside a text begins with its own width flag, here 1 for two bytes per
    // character. It must not be read as part of the text.
    cont.append('\1');
    metti16(cont, 0x20AC);
    metti16(cont, 'x');

    const LibroXls libro = leggi_xls(contenitore(libro_a_mano(celle, {sst, cont})));
    ASSERT_EQ(libro.fogli.size(), 1u);
    const FoglioXls& f = libro.fogli[0];
    EXPECT_EQ(f.cella(0, 0).numero, -1234);
    // Exact, since 1234 / 100 is the double closest to 12.34.
    EXPECT_EQ(f.cella(0, 1).numero, 12.34);
    EXPECT_EQ(f.cella(0, 2).numero, 1.5);
    EXPECT_EQ(f.cella(0, 3).tipo, TipoCellaXls::Numero);
    EXPECT_EQ(f.cella(1, 2).numero, 7);
    EXPECT_EQ(f.cella(1, 4).numero, 9);
    EXPECT_EQ(f.cella(2, 0).testo, QStringLiteral("Caffè"));
    EXPECT_EQ(f.cella(2, 1).testo, QStringLiteral("Tè€x"));
    EXPECT_EQ(f.cella(3, 0).testo, QStringLiteral("ok"));
    EXPECT_EQ(f.cella(3, 1).tipo, TipoCellaXls::Booleano);
    EXPECT_EQ(f.cella(3, 1).numero, 1);
    EXPECT_EQ(f.cella(3, 2).tipo, TipoCellaXls::Errore);
    EXPECT_EQ(f.cella(3, 2).numero, 7);
    EXPECT_EQ(f.cella(3, 3).tipo, TipoCellaXls::Testo);
    EXPECT_EQ(f.cella(3, 3).testo, QString());
    EXPECT_EQ(f.cella(4, 0).numero, 77);
    // The chart's cell in row 9 would make this 10 if it were taken for one of the sheet's own.
    EXPECT_EQ(f.righe(), 5);
    // A position outside the sheet gives an empty cell and not an error.
    EXPECT_EQ(f.cella(9, 9).tipo, TipoCellaXls::Vuota);
}

// Expects a refusal whose message contains the fragment. An exception of another type is not
// caught here and fails the test too.
void attendi_errore(const QByteArray& dati, const char* frammento) {
    try {
        leggi_xls(dati);
        ADD_FAILURE() << "nessun errore per " << frammento;
    } catch (const ErroreFile& e) {
        EXPECT_TRUE(e.testo().contains(QString::fromUtf8(frammento))) << e.testo().toStdString();
    }
}

TEST(LibroXls, FileCheNonSiAprono) {
    // The first bytes are those of a ZIP archive, as in the newer .xlsx files.
    attendi_errore(QByteArray("PK\3\4 non un vecchio excel"), "non è un file Excel 97-2003");
    attendi_errore(QByteArray(), "non è un file Excel 97-2003");

    const QByteArray buono = contenitore(libro_a_mano({}));
    // The undamaged file must read, so that each refusal below comes from the one change made to
    // it.
    EXPECT_NO_THROW(leggi_xls(buono));
    // Cuts inside the allocation table, which spans bytes 512 to 1023.
    attendi_errore(buono.left(600), "troncato o danneggiato");

    // A stream whose sectors point back to themselves: refused, never a hang.
    QByteArray ciclo = buono;
    // Sector 3 now points back to 2, so the stream's chain runs 2, 3, 2 without an end.
    metti_a32(ciclo, 512 + 4 * 3, 2);
    attendi_errore(ciclo, "troncato o danneggiato");
    QByteArray directory_ciclica = buono;
    // The directory's only sector names itself as the next one.
    metti_a32(directory_ciclica, 512 + 4, 1);
    attendi_errore(directory_ciclica, "troncato o danneggiato");
    // A size larger than the file.
    QByteArray troppo = buono;
    // The size field of the second directory entry, the stream's: the directory starts at 1024 and
    // each entry takes 128 bytes.
    metti_a32(troppo, 1024 + 128 + 0x78, 0x7FFFFFFF);
    attendi_errore(troppo, "troncato o danneggiato");

    QByteArray senza_libro = buono;
    // Changes the first letter of the stream's name, so the file is a valid container without a
    // workbook.
    senza_libro[1024 + 128] = 'X';
    attendi_errore(senza_libro, "non c'è una cartella di lavoro");

    attendi_errore(contenitore(libro_a_mano({}, {}, record(0x002F, QByteArray(6, '\0')))),
                   "protetto da password");

    // A record longer than the stream, and a shared text that does not exist.
    QByteArray lungo = record(0x0203, cella(0, 0));
    // Sets the length to 0x7FF0, or 32752 bytes, while the padded stream has only 4096.
    lungo[2] = static_cast<char>(0xF0);
    lungo[3] = static_cast<char>(0x7F);
    QByteArray stream = libro_a_mano({});
    // Removes the closing record, four bytes without data, so that the bad record still falls
    // inside the sheet.
    stream.chop(4);
    attendi_errore(contenitore(stream + lungo), "troncato o danneggiato");
    QByteArray d = cella(0, 0);
    // Text 5 is asked for, but the workbook has no shared table at all.
    metti32(d, 5);
    attendi_errore(contenitore(libro_a_mano(record(0x00FD, d))), "troncato o danneggiato");

    // A missing file is an error of access, not of content, and has its own type.
    EXPECT_THROW(apri_xls(fixture(QStringLiteral("manca.xls"))), ErroreIO);
}

// Truncated and damaged copies of every fixture either read or give ErroreFile: the
// whole test build runs under the address and undefined-behaviour sanitizers, so any
// read out of bounds fails here.
TEST(LibroXls, CopieTroncateOGuasteNonFannoDanni) {
    // The fixed seed repeats the same damage on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 caso(20240301);
    int letti = 0;
    int rifiutati = 0;
    // Reads the data with and without formatting and asks for the struck font of every cell, so
    // that a damaged format number is followed as well. An exception other than ErroreFile escapes
    // and fails the test.
    auto prova = [&](const QByteArray& dati) {
        for (bool formattazione : {true, false}) {
            try {
                const LibroXls libro = leggi_xls(dati, formattazione);
                for (const FoglioXls& f : libro.fogli) {
                    for (int r = 0; r < f.righe(); ++r) {
                        for (int c = 0; c < f.colonne(); ++c) {
                            libro.cella_barrata(f.cella(r, c));
                        }
                    }
                }
                ++letti;
            } catch (const ErroreFile&) {
                ++rifiutati;
            }
        }
    };
    for (const char* nome : {"formattato.xls", "testi_lunghi.xls", "data1904.xls", "biff5.xls"}) {
        const QByteArray originale = leggi_file_test(fixture(QString::fromLatin1(nome)));
        ASSERT_FALSE(originale.isEmpty()) << nome;
        const qsizetype n = originale.size();
        // Cuts at 63 evenly spaced points, from 1/64 of the file to 63/64.
        for (int i = 1; i < 64; ++i) {
            prova(originale.left(n * i / 64));
        }
        // Cuts on and beside the end of the 512-byte header, then drops the last byte and the last
        // 512.
        for (qsizetype taglio : {qsizetype{511}, qsizetype{512}, qsizetype{513}, n - 1, n - 512}) {
            prova(originale.left(taglio));
        }
        std::uniform_int_distribution<qsizetype> posizione(0, n - 1);
        std::uniform_int_distribution<int> byte(0, 255);
        for (int i = 0; i < 150; ++i) {
            QByteArray guasto = originale;
            // Between one and eight bytes are overwritten, in turn.
            const int quanti = 1 + i % 8;
            for (int k = 0; k < quanti; ++k) {
                guasto[posizione(caso)] = static_cast<char>(byte(caso));
            }
            prova(guasto);
        }
        // Damage aimed at the header, allocation table and directory.
        for (int i = 0; i < 100; ++i) {
            QByteArray guasto = originale;
            // Hits only the first 2048 bytes, where one changed byte can mislead the whole
            // reading; the minimum keeps the position inside a shorter file.
            std::uniform_int_distribution<qsizetype> testa(0, std::min<qsizetype>(n, 2048) - 1);
            guasto[testa(caso)] = static_cast<char>(byte(caso));
            prova(guasto);
        }
    }
    // Both outcomes must occur: if all copies were refused, or all read, the loop would have
    // tested only one of the two paths.
    EXPECT_GT(letti, 0);
    EXPECT_GT(rifiutati, 0);
}

} // namespace
