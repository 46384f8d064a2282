#pragma once

#include "piattaforma/valore.h"

#include <QString>

#include <vector>

// The XML spreadsheet format of the legacy office suite ("Excel 2003 XML", SpreadsheetML),
// which some shop software still exports. Elements are recognised by their namespace URI,
// whatever prefix the file gives it.

inline constexpr const char* NAMESPACE_SPREADSHEETML =
    "urn:schemas-microsoft-com:office:spreadsheet";

struct FoglioSpreadsheetMl {
    QString nome;
    std::vector<RigaValori> righe;
};

// The sheets of a decoded document, each with its rows of values (numbers of "Number" cells as
// whole or decimal numbers, every other cell as its text; an empty cell is nothing). Sheets
// without rows are left out. Raises ErroreFile with a short reason for a document that is not
// well-formed XML, declares a DOCTYPE, or places a row or a column past the sheet's limits.
std::vector<FoglioSpreadsheetMl> fogli_spreadsheetml(QString testo);
