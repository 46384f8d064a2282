#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Text tables (CSV and the like): a CSV reader with a chosen separator and the double quote,
// the guess of the separator, and the table of a whole text.

// Rows of a CSV text: a quoted field may hold separators and line breaks, and a doubled quote
// inside it is one quote; a line break is "\n", "\r" or "\r\n"; an empty line is a row without
// fields. With a limit, a field longer than it makes the reading fail (nothing).
std::optional<std::vector<QStringList>> leggi_csv(QStringView testo, QChar separatore,
                                                  qsizetype limite_campo = 0);

// One field of a comma-separated line as the service reads it: enclosed in double quotes only
// when it holds a comma, a double quote or a line break, a double quote inside being doubled.
QString campo_csv(const QString& campo);
// The fields written that way, joined by commas, ended by one line feed.
QString linea_csv(const QStringList& campi);

// The longest field the separator guess reads before giving a candidate up.
inline constexpr qsizetype LIMITE_CAMPO_PROVA = 131072;

// The separator a first line "sep=X" declares (any case, blanks around allowed).
std::optional<QChar> separatore_dichiarato(QStringView riga);

// The separator of a text table: the one a first "sep=" line declares, else the one among
// ";", tab, "," and "|" (in this order) that splits the first 40 non-empty lines into the most
// regular rows of at least two fields; ";" when nothing decides.
QChar indovina_separatore(QStringView testo);

// The rows of a text table, every field trimmed and kept as text; empty rows at the end are
// dropped. Raises ErroreFile when no row has at least two fields.
std::vector<QStringList> tabella_da_testo(QString testo);
