#pragma once

#include "piattaforma/xlsx/libro.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// The structures that suppliers draw around a price table for people to read: the VAT rate
// written once in the heading, group labels over the column titles (in merged cells or in the
// row above), and titles standing one column away from their numbers. Rows are lists of clean
// cell texts (column from 0); the header row index counts from 0.

// The VAT rate named in the heading ("IVA 22% inclusa", "iva inclusa al 10"): "4", "5", "10"
// or "22" when exactly one rate is named in the first min(h + 1, 12) rows, else nothing.
std::optional<QString> iva_nella_testata(const std::vector<QStringList>& righe, int h);

// Every sheet's merged ranges (rows and columns from 1), by sheet name, for a workbook of the
// new format (".xlsx", ".xlsm"). Any other file, and any file that cannot be read, gives an
// empty map: merged cells of legacy workbooks are not read.
std::map<QString, std::vector<Intervallo>> unioni_fogli(const QString& percorso);

// Group labels from merged header cells: every merged range over more than one column that
// contains the header row gives its first column's title, as group label, to the other
// columns of the range that have none yet. Titles are not changed.
void applica_unioni(const QStringList& titoli, QStringList& gruppi, int h,
                    const std::vector<Intervallo>* unioni);

// Group labels from the row above the header ("Codici" over three columns, "Prezzi" over two),
// one per column of the table (empty where none).
QStringList titoli_di_gruppo(const std::vector<QStringList>& righe, int h, int larghezza);

// Titles standing over a column of "€" signs or short labels move to the untitled column of
// numbers on their right (up to three columns away). Gives each column that took a title and
// the column it came from; the titles are changed in place.
std::map<int, int> eredita_titoli_spostati(QStringList& titoli,
                                           const std::vector<QStringList>& dati);
