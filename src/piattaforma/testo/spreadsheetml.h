#pragma once

#include "piattaforma/valore.h"

#include <QString>

#include <cstdint>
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
// well-formed XML, declares a DOCTYPE, or places a row or a column past the sheet's limits, and
// ErroreTroppoGrande when the sheets together hold more than `massimo_celle` cells (each row
// counts its values up to its last cell, an empty row one; 0: no cap). Empty cells that a
// merge across leaves at the end of a row are not given: they would be nothing-values.
std::vector<FoglioSpreadsheetMl> fogli_spreadsheetml(QString testo, std::int64_t massimo_celle = 0);
