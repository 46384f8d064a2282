#pragma once

// The brand counts of a supplier list's column, for the brand filter of the manual tools: the
// smart import's one count over the cells of that column. Kept apart from the price-update unit
// because the smart import's records and the base-price records share names: the two headers
// never meet in one translation unit (hence also out of a unity build, see CMakeLists.txt).

#include "importazione/smart_logica.h"

#include <QString>

#include <vector>

// The brand counts of a column of a list (title row and column from 0), normalised brands in
// order of first appearance; empty cells are not counted. Empty when the column is not given,
// the sheet cannot be read or the column is beyond the sheet.
std::vector<ConteggioMarchio> conteggi_marchio(const QString& percorso, const QString& foglio,
                                               int header, int idx_m);
