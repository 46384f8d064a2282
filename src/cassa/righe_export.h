#pragma once

#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// How product rows are shared out among import workbooks: the whole list, or one set of
// files per value of a tag, each file holding at most MAX_RIGHE_EXPORT rows.

inline const QString MODO_SPEZZA_COMPLETO = QStringLiteral("completo");
inline const QString MODO_SPEZZA_MARCHIO = QStringLiteral("marchio");
inline const QString NOME_EXPORT_COMPLETO = QStringLiteral("Listino_completo");

// One import workbook to write: its file name and its rows.
using FileExport = std::pair<QString, std::vector<RigaValori>>;

// The file name of a piece: "{radice}.xlsx" for 0 (the only piece), else "{radice}_{n}.xlsx".
QString nome_pezzo(const QString& radice, int n = 0);

// The files for `righe`:
//  - any mode other than "marchio": "{nome_base}.xlsx" ("Listino_completo" without a base);
//  - "marchio": one set of "Listino_{value}.xlsx" per trimmed value of the grouping column,
//    groups in the order of their names in lower case. The column is Tag `numero_tag` when
//    it is a whole number (a text is read too) from 1 to 5 other than the brand tag's, with
//    the empty group "Senza " + its settings label; else the brand tag's, with "Senza
//    marchio". Empty cells, placeholders, "-" and the number 0 go to the empty group. File
//    names take the file-safe form of the value; groups whose file names coincide without
//    regard to case share one set of files, in group order, so that no file replaces
//    another.
// A list of more than MAX_RIGHE_EXPORT rows becomes "_1", "_2"… files in order; no rows at
// all give one file without rows under the plain name.
std::vector<FileExport> spezza_righe_export(std::vector<RigaValori> righe, const QString& modo,
                                            const std::optional<QString>& nome_base = {},
                                            const Valore& numero_tag = {});
