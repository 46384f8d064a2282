#pragma once

// Which pages of a PDF go through OCR: a scan's empty pages, the pages of a document whose text
// layer is unusable (a font that maps its digits to punctuation, private symbol codes), or the
// full-page pictures of an otherwise textual catalogue. Decided for the whole document; nothing
// here raises, an unreadable page reads as a page without text that is not broken.

#include <QRegularExpression>
#include <QString>

#include <set>
#include <vector>

class DocumentoPDF;
class PaginaPDF;

// The most picture pages recognised in a document that otherwise has text.
inline constexpr int MAX_PAGINE_IMMAGINE_MISTO = 6;

// A symbol-digit price token: 1-4 characters, a comma, 2 characters, each a digit or one of
// # $ % & ' * + ) - and the straight double quote.
const QRegularExpression& RE_PREZZO_CIFRE_SIMBOLI();
// A price inside a word: a digit, a point or comma and two digits not followed by a word
// character.
const QRegularExpression& RE_PREZZO_OCR();

// Pages (from 0) with fewer than 4 words.
std::vector<int> pagine_senza_testo(DocumentoPDF& documento);

// The pages without text when they are at least half the document (at least one); else none.
std::vector<int> pdf_scansionato(DocumentoPDF& documento);

// How many white-space separated tokens of the text are prices printed with a font that maps
// its digits to punctuation: the shape above, holding a strong symbol (# $ & ' ) or the
// straight double quote), not ending with "%".
int prezzi_con_cifre_simboli(const QString& testo);

// Whether a page's text is unusable: from 80 visible characters, more than 3% foreign ones
// (outside ASCII and the characters of Italian price lists), or once the symbol fonts' private
// codes are moved down, three barcode-font strings or a symbol-digit price.
bool testo_rotto_del_testo(const QString& testo);
bool testo_rotto(PaginaPDF& pagina);

// The first 6 pages of under 4 words that an image covers by half or more, when the pages with
// text hold at least 10 prices; else none.
std::vector<int> pagine_immagine_in_documento_misto(DocumentoPDF& documento);

// The broken pages ascending, then the pages without text that are not broken, ascending; no
// page twice. Broken pages carry the prices, so they come first and survive a page cap.
std::vector<int> ordina_pagine_ocr(const std::vector<int>& rotte,
                                   const std::vector<int>& senza_testo);

struct SceltaPagineOcr {
    std::vector<int> pagine; // to recognise, in this order
    std::set<int> scartate;  // pages whose own content is replaced by their image
    bool operator==(const SceltaPagineOcr&) const = default;
};

// A scan first; then, with `anche_testo_rotto`, a document whose text is broken on at least half
// its pages; then a textual document with picture pages.
SceltaPagineOcr pagine_da_ocr(DocumentoPDF& documento, bool anche_testo_rotto = false);
