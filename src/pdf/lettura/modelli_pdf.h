#pragma once

// Learned layouts: a supplier lays out every edition of its price list the same way, so the
// columns confirmed once for a layout can be used again. The layout fingerprint names that way
// of laying out a document (column titles, their rough places and roles, not the products);
// the learned-layouts file maps fingerprints to column sets. This program reads the file and
// counts how often each layout is taken; it never adds, changes or removes a layout's columns.

#include "core/salvataggi.h"
#include "pdf/documento/pagina_pdf.h"
#include "pdf/lettori/lettore_geometrico.h"

#include <QString>

#include <optional>
#include <vector>

// The columns guessed for a document's main table: from its header when it has one, from the
// vertical gaps between words otherwise. Positions in points, rounded to 0.1; titles at most
// 40 characters, empty without a header.
struct SuggerimentoColonnePDF {
    double larghezza = 0;
    std::vector<ColonnaSalvataPDF> colonne;
    bool da_testata = false;
};

// The learned-layouts file in the data folder; empty text when the data folder cannot be had.
QString file_modelli_pdf();

// The column suggestion of an open document, or nothing.
std::optional<SuggerimentoColonnePDF> colonne_suggerite_pdf(DocumentoPDF& documento);

// The text a fingerprint hashes: "T" (from a header) or "X", then per column
// "{title letters}@{x0 in twentieths of the width, halves to even}:{role}", joined by "|".
QString testo_impronta_pdf(const SuggerimentoColonnePDF& suggerimento);

// 16 lower-case hexadecimal digits naming the document's layout; empty text when no columns
// can be suggested or anything fails.
QString impronta_layout_pdf(DocumentoPDF& documento);

// The learned layouts of `file` (read afresh): an empty map when the file is missing,
// unreadable, not JSON or not an object.
Json carica_modelli_pdf(const QString& file);

// The learned layout of a fingerprint, or nothing (always for an empty fingerprint).
std::optional<Json> modello_per_impronta_pdf(const QString& impronta, const QString& file);

// Raises the layout's `usi` by one and writes the file back whole through a sibling, every
// other key as it was. Nothing happens for a fingerprint the file does not hold; a failure
// leaves the file as it was.
void conta_uso_modello_pdf(const QString& impronta, const QString& file);

// A learned layout's page width and columns, as the geometric reader takes them.
ModelloSalvatoPDF modello_salvato_pdf(const Json& modello);
