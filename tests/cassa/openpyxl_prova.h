#pragma once

#include "core/salvataggi.h"

#include <QString>

// What Debian's openpyxl reads in a workbook we wrote: the sheet names in order, every sheet's
// values by row (trailing empty cells and rows dropped; texts as strings, numbers as numbers),
// the style of Prodotti!A1 and, for every filled cell of the code columns 29, 30, 31, 42, 43
// below row 1, its data type and number format. Null (and a test failure) when python or
// openpyxl cannot read it.
Json leggi_con_openpyxl(const QString& percorso);
