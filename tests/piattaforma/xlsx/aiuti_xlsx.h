#pragma once

#include <QString>

#include <map>
#include <string>
#include <utility>
#include <vector>

using Parti = std::vector<std::pair<std::string, std::string>>;

// Writes a zip package with these entries, in this order; returns the path.
QString scrivi_pacchetto(const QString& percorso, const Parti& parti);

// Every entry of a package, decompressed, by name.
std::map<std::string, std::string> leggi_pacchetto(const QString& percorso);

// The parts of a small workbook with one sheet "Foglio1" holding `righe` (the content of
// <sheetData>), and optional shared strings (the <si> items) and extra workbook parts.
Parti libro_minimo(const std::string& righe, const std::string& stringhe = {},
                   const std::string& stili = {}, const std::string& workbook_pr = {});

// A file of the fixtures folder.
QString fixture(const QString& nome);

// Runs Debian's python with a script and arguments; the script's standard output, or an
// empty text with `ok` false when it fails. `disponibile` is false when openpyxl is missing.
bool openpyxl_disponibile();
QString esegui_python(const QString& script, const QStringList& argomenti, bool& ok);
