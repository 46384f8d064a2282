/*
 * Reads a workbook back with a Python library instead of our own reader, so the tests check
 * written files independently. The embedded script gets the path as its only argument and prints
 * one JSON object, which the C++ side parses and returns. A failed run or unreadable output is
 * reported as a test failure and yields null, so callers must test for null before indexing.
 */
#include "openpyxl_prova.h"

#include "supporto/ambiente_test.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Dates become text because json.dumps cannot serialise a datetime. A colour that is not a plain
// RGB string comes out as null.
const char* const SCRIPT = R"(
import sys, json, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
uscita = {"fogli": wb.sheetnames, "valori": {}, "formati_codici": {}}
for ws in wb.worksheets:
    righe = []
    for riga in ws.iter_rows():
        valori = [c.value if not isinstance(c.value, datetime.datetime) else str(c.value)
                  for c in riga]
        while valori and valori[-1] is None:
            valori.pop()
        righe.append(valori)
    while righe and not righe[-1]:
        righe.pop()
    uscita["valori"][ws.title] = righe
if "Prodotti" in wb.sheetnames:
    p = wb["Prodotti"]
    a1 = p["A1"]
    def rgb(colore):
        valore = colore.rgb if colore is not None else None
        return valore if isinstance(valore, str) else None
    uscita["intestazione"] = {
        "grassetto": bool(a1.font.b),
        "colore": rgb(a1.font.color),
        "riempimento": rgb(a1.fill.fgColor) if a1.fill.fill_type else None,
        "tipo_riempimento": a1.fill.fill_type,
    }
    for riga in p.iter_rows(min_row=2):
        for c in riga:
            if c.value is not None and c.column in (29, 30, 31, 42, 43):
                uscita["formati_codici"][c.coordinate] = [c.data_type, c.number_format]
print(json.dumps(uscita))
)";

} // namespace

Json leggi_con_openpyxl(const QString& percorso) {
    QProcess p;
    p.start(python_debian(), {QStringLiteral("-c"), QString::fromUtf8(SCRIPT), percorso});
    // The limit is 120000 ms, two minutes; the exit status and code are looked at only once the
    // process has finished.
    const bool ok =
        p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const QByteArray uscita = p.readAllStandardOutput();
    if (!ok) {
        ADD_FAILURE() << "openpyxl: " << p.readAllStandardError().toStdString();
        return nullptr;
    }
    // With exceptions off, malformed output gives a discarded value, which is tested below,
    // instead of throwing.
    Json j = Json::parse(uscita.constBegin(), uscita.constEnd(), nullptr, false);
    if (j.is_discarded()) {
        ADD_FAILURE() << "openpyxl: " << uscita.toStdString();
        return nullptr;
    }
    return j;
}
