#pragma once

#include "piattaforma/xlsx/libro.h"

#include <QString>

#include <utility>
#include <vector>

// The merged ranges of every worksheet of a workbook, in workbook order, read straight from
// the sheets' mergeCell elements: no cell is built and no sheet is loaded, so listing them
// costs one decompression of each sheet even for lists of a hundred thousand rows. Chart
// sheets, which hold no cells, are left out. Raises ErroreFile (not a workbook, damaged), ErroreIO,
// ErrorePermessi.
std::vector<std::pair<QString, std::vector<Intervallo>>> unioni_dei_fogli(const QString& percorso);
