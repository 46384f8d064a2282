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

// The caps of one reading, for all its sheets together (0: no cap).
struct LimitiSpreadsheetMl {
    // Cells, as counted: each row its values up to its last cell, an empty row one.
    std::int64_t celle = 0;
    // Empty rows that the file does not write but places a later row after ("ss:Index").
    std::int64_t righe_vuote = 0;
};

// The sheets of a decoded document, each with its rows of values (numbers of "Number" cells as
// whole or decimal numbers, every other cell as its text; an empty cell is nothing). Sheets
// without rows are left out. Raises ErroreFile with a short reason for a document that is not
// well-formed XML, declares a DOCTYPE, or places a row or a column past the sheet's limits, and
// ErroreTroppoGrande when the sheets together pass one of `limiti`, before the rows past it
// take memory. Empty cells that a merge across leaves at the end of a row are not given: they
// would be nothing-values.
std::vector<FoglioSpreadsheetMl> fogli_spreadsheetml(QString testo,
                                                     LimitiSpreadsheetMl limiti = {});
