#pragma once

// Columns of a supplier's sheet found by their titles alone, for the tools that match a
// supplier file to the working workbook (base prices, promotions, supplier codes) when the user
// has not chosen them. Titles are compared trimmed, lower-cased, with blank runs collapsed;
// excluded columns, untitled ones and the table reader's "Unnamed: n" are never taken.

#include <QStringList>

#include <vector>

struct IndiciAiuto {
    int desc = -1;
    int marchio = -1;
    int ean = -1;
    friend bool operator==(const IndiciAiuto&, const IndiciAiuto&) = default;
};

// Description, brand and EAN columns (positions from 0, -1 when none), searched in that order,
// each search leaving out the column an earlier one took. A title matches a word when it equals
// it or begins with it followed by a blank or a colon; words are tried in order, and for each
// word the columns in order.
IndiciAiuto indici_aiuto_listino(const QStringList& colonne, const std::vector<int>& esclusi = {});

// The supplier's article-code column: the first whose title is exactly a code title ("codice",
// "sku", "codice articolo"...), else the first whose title begins with "codice" or "cod." and
// does not speak of a barcode ("barre", "ean", "barcode"); -1 when none.
int indice_titolo_codice(const QStringList& titoli, const std::vector<int>& esclusi = {});
