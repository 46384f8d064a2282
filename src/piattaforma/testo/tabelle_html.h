#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Tables of a web page, read by a tolerant scan of its tags: pages saved by shop software
// and web exports are rarely well formed. Only "table", "tr", "td", "th" and "br" matter.

// Character references decoded: numeric ones ("&#8364;", "&#x20AC;") and the named ones of
// HTML 4 ("&nbsp;", "&euro;", "&agrave;"); an unknown reference stays as written.
QString decodifica_riferimenti(QStringView testo);

// A table: its rows, each a list of cell texts (white space collapsed, trimmed; a cell with
// colspan n is followed by n - 1 empty texts). Row spans are not read.
using TabellaHtml = std::vector<QStringList>;

// Every table with at least one row, in the order in which they close (an inner table before
// the table around it). Tables never closed are not given.
std::vector<TabellaHtml> tabelle_html(QStringView testo);
