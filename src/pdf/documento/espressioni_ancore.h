#pragma once

// The text patterns of the anchor reader: what a supplier code, a labelled code, a pack size, a
// code heading, a VAT label, a price label, a price per unit and a run of barcode digits look
// like, and the split of a supplier code from the name it is stuck to. The reader types its
// cells with them; the reader and the OCR clean-up split codes from names with them. Letters are A
// to Z and a to z unless told otherwise; "whole text" patterns must be matched against the whole
// (trimmed) text, "anywhere" patterns are searched for in it. Each is compiled once, on first use.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// Whole text, exact case: two or more capitals, a digit, further capitals or digits, an
// optional final "*". The same pattern as the catalogue-card reader's code (RE_SOLO_CODICE_PDF).
const QRegularExpression& RE_CODICE_MAIUSC_ANC();

// Whole text, exact case: a supplier code, one of
//  (a) 1-5 letters, an optional "-" or ".", 2-8 digits, 0-2 letters ("AB-1234", "X12ab");
//  (b) 2-6 digits and 1 or 2 letters ("1234A");
//  (c) a digit, 3-8 capitals, 0-4 digits ("3ABC12");
// each optionally followed by "-", "." or "/" and 1-4 digits ("AB123/45").
const QRegularExpression& RE_CODICE_ANC();

// Anywhere, any case: a labelled code ("Art. AB-123", "cod: 4567", "SKU 12.34"). The keyword
// starts at a word boundary and is tried in the order art, cod, codice, rif, ref, sku at the
// leftmost place where the whole pattern matches; the code (3-15 letters, digits, "-", "." or
// "/", beginning with a letter or digit) is group 1.
const QRegularExpression& RE_ART_ANC();

// Whole text (any non-word characters around it allowed), any case: a pack size, a number with
// a unit ("100 ml", "2,5kg", "30 cps.") or "pz"/"pezzi"/"conf" with a number ("conf. 12").
const QRegularExpression& RE_FORMATO_ANC();

// Whole text (any non-word characters around it allowed), any case: a code heading ("Cod.",
// "Codice", "Art", "Articolo", "Rif", "SKU", "Cod. art.").
const QRegularExpression& RE_INTEST_COD_ANC();

// Anywhere, any case: a VAT label with its rate ("IVA 22%", "iva: 4,5 %"); the number is
// group 1.
const QRegularExpression& RE_IVA_ANC();

// Anywhere, any case: the wording of a label ("Prezzo al pubblico", "Cod.", "PVP", "netto").
const QRegularExpression& RE_ETICHETTA_ANC();

// Anywhere, any case: a price per unit or a percentage ("1,50 g", "0.25kg", "2,00 %"), the unit
// not followed by a letter.
const QRegularExpression& RE_PREZZO_UNITA_ANC();

// Whole text, exact: a digit, then digits, ".", "-", white space, straight or curly double
// quotes and apostrophes; what a barcode number printed in pieces reads as.
const QRegularExpression& RE_SOLO_NUMERI_ANC();

// The text without blanks and the characters of `insieme` at either end.
QString rifila_pdf(const QString& s, QStringView insieme);

// The words of a text, split on any run of blanks.
QStringList parole_pdf(const QString& s);

// A supplier code and the name it was stuck to.
struct CodiceENome {
    QString codice;
    QString nome;
    bool operator==(const CodiceENome&) const = default;
};

// A supplier code at the head of a cell ("AB1234 Crema viso", "AB1234Crema viso"): the code
// and the name after it. Nothing for short texts, pack sizes, percentages or a lone code.
std::optional<CodiceENome> codice_in_testa(const QString& testo);

// A supplier code at the end of a cell ("Crema viso - AB1234"): the code and the name before it,
// without the dashes, slashes and bars between them.
std::optional<CodiceENome> codice_in_coda(const QString& testo);

// True when the text left after a code reads as a product name: at least 4 Latin letters, not a
// number, a percentage or a pack size.
bool resto_e_nome(const QString& testo);
