/*
 * Gives the spreadsheet tests their packages and their outside checks. A test builds a list of
 * parts, often through the minimal workbook, writes it as a zip with libzip, and can unzip the
 * result into a map to look at the raw XML. Fixture paths come from an environment variable or
 * from a folder fixed at build time. Python scripts run as a child process, and the probe for
 * openpyxl goes through that same runner and keeps its answer for later calls.
 */
#include "aiuti_xlsx.h"

#include "supporto/ambiente_test.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <zip.h>

#include <memory>
#include <stdexcept>

QString scrivi_pacchetto(const QString& percorso, const Parti& parti) {
    int errore = 0;
    // ZIP_TRUNCATE empties a package already standing at this path, so writing twice to the same
    // name leaves no entries from the first time.
    zip_t* z =
        zip_open(QFile::encodeName(percorso).constData(), ZIP_CREATE | ZIP_TRUNCATE, &errore);
    if (!z) {
        throw std::runtime_error("zip_open");
    }
    for (const auto& [nome, contenuto] : parti) {
        // The last argument 0 means libzip neither copies nor frees the buffer. It reads the bytes
        // when zip_close runs, so `parti` must stay alive and unchanged until then.
        zip_source_t* s = zip_source_buffer(z, contenuto.data(), contenuto.size(), 0);
        zip_file_add(z, nome.c_str(), s, ZIP_FL_ENC_UTF_8);
    }
    if (zip_close(z) != 0) {
        throw std::runtime_error("zip_close");
    }
    return percorso;
}

std::map<std::string, std::string> leggi_pacchetto(const QString& percorso) {
    std::map<std::string, std::string> out;
    int errore = 0;
    zip_t* z = zip_open(QFile::encodeName(percorso).constData(), ZIP_RDONLY, &errore);
    // A package that cannot be opened gives an empty map instead of an exception, so callers see
    // it as missing entries.
    if (!z) {
        return out;
    }
    zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        std::string dati(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, dati.data(), st.size);
        zip_fclose(f);
        out[st.name] = dati;
    }
    // Discard closes the archive without writing anything back, which suits one opened for
    // reading.
    zip_discard(z);
    return out;
}

// The first five parts have fixed positions that tests rely on: 0 content types, 1 root
// relationships, 2 workbook, 3 workbook relationships, 4 sheet. Optional parts come after them, so
// adding shared strings or styles does not move the others.
Parti libro_minimo(const std::string& righe, const std::string& stringhe, const std::string& stili,
                   const std::string& workbook_pr) {
    Parti p;
    p.emplace_back(
        "[Content_Types].xml",
        R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
        R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
        R"(</Types>)");
    p.emplace_back(
        "_rels/.rels",
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
    p.emplace_back(
        "xl/workbook.xml",
        R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)" +
            workbook_pr +
            R"(<sheets><sheet name="Foglio1" sheetId="1" r:id="rId1"/></sheets></workbook>)");
    std::string rels =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)";
    // The relationship is added under the same condition as the part itself further down, so the
    // package has either both or neither.
    if (!stringhe.empty()) {
        rels +=
            R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)";
    }
    if (!stili.empty()) {
        rels +=
            R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)";
    }
    rels += "</Relationships>";
    p.emplace_back("xl/_rels/workbook.xml.rels", rels);
    p.emplace_back(
        "xl/worksheets/sheet1.xml",
        R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
            righe + "</sheetData></worksheet>");
    if (!stringhe.empty()) {
        p.emplace_back(
            "xl/sharedStrings.xml",
            R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
                stringhe + "</sst>");
    }
    if (!stili.empty()) {
        p.emplace_back(
            "xl/styles.xml",
            R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
                stili + "</styleSheet>");
    }
    return p;
}

QString fixture(const QString& nome) {
    // With the variable set to /dati the result is /dati/xlsx/nome; unset or empty, the build-time
    // folder is used as it is, without adding /xlsx.
    QString dati = qEnvironmentVariable("VELMORA_DATI_TEST");
    return (dati.isEmpty() ? QStringLiteral(VELMORA_DATI_XLSX) : dati + QStringLiteral("/xlsx")) +
           QLatin1Char('/') + nome;
}

QString esegui_python(const QString& script, const QStringList& argomenti, bool& ok) {
    QProcess p;
    p.start(python_debian(), QStringList{QStringLiteral("-c"), script} + argomenti);
    // The wait is false when the process could not start or runs past 120 seconds; the exit status
    // then tells a crash from a normal end with code 0.
    ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    QString uscita = QString::fromUtf8(p.readAllStandardOutput());
    // On failure the error output follows whatever was printed, so a test can show the Python
    // traceback in its message.
    if (!ok) {
        uscita += QString::fromUtf8(p.readAllStandardError());
    }
    return uscita;
}

bool openpyxl_disponibile() {
    // -1 means not asked yet. The answer is kept for the whole test process, so Python is started
    // once for it and not by each test.
    static int stato = -1;
    if (stato < 0) {
        bool ok = false;
        esegui_python(QStringLiteral("import openpyxl"), {}, ok);
        stato = ok ? 1 : 0;
    }
    return stato == 1;
}
