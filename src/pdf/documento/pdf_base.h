#pragma once

// What every PDF reader shares: the text patterns, the helpers that take a pack size, a VAT
// rate, a price, an article code or a barcode out of a line, two cleaners of product names, the
// EAN-13 encoding tables, and the letter rule with the text tests built on it (bar-font text, a
// lone article code, a botanical name). Patterns are compiled once and only read afterwards.

#include "piattaforma/valore.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

// Longest name a product keeps.
inline constexpr int MAX_DESC_PDF = 180;

// A price: optional "P.P.", optional euro sign, 1-4 digits, point or comma, 2 digits (group 1),
// optional euro sign. Not bound to word edges.
const QRegularExpression& RE_PREZZO_PDF();
// A text that is only a price with a euro sign: whole part (group 1), cents (group 2).
const QRegularExpression& RE_PREZZO_RIGA_PDF();
// Pack words of catalogues ("flacone", "busta", "conf.", "expo", ...), also inside words.
const QRegularExpression& RE_FORMATO_CATALOGO_PDF();
// A quantity with an optional unit, or "expo x N".
const QRegularExpression& RE_FORMATO_QTA_PDF();
// An article code word: two or more capitals, a digit, up to 12 capitals or digits.
const QRegularExpression& RE_CODICE_PDF();
// A single measure such as "10 ml" or "2,5 kg".
const QRegularExpression& RE_FORMATO_PDF();
// A whole pack: "18 x 3 g" (group 1) or "20 filtri / 2 g" (group 2).
const QRegularExpression& RE_CONFEZIONE_PDF();
// A VAT rate written on a line: 4, 5, 10 or 22 at a word edge, then "%" (group 1).
const QRegularExpression& RE_IVA_RIGA_PDF();
// A barcode set in an EAN-13 barcode font, as it reads in the text layer: a digit, three or more
// capitals, further letters, an asterisk, four or more letters and a plus sign.
const QRegularExpression& RE_FONT_BARCODE_PDF();
// A text beginning with wording that is never a product title.
const QRegularExpression& TESTI_NON_TITOLO();
// The legal wording beside a product name ("- Integratore alimentare", "| Cosmetico", ...).
const QRegularExpression& RE_DICITURA_TITOLO_PDF();
// Body text of a product card.
const QRegularExpression& TESTI_CORPO_SCHEDA();
// Service text around a price ("ordine minimo", "tel.", "info@", "folder ", "pagina ").
const QRegularExpression& TESTI_SALTATI_PDF();

// EAN-13 encoding: seven-module patterns ("0001101", 1 a dark module) to digits for the
// number sets A (L), B (G) and C (R), and the left half's L/G pattern to the leading digit.
const std::map<QString, int>& EAN13_L();
const std::map<QString, int>& EAN13_G();
const std::map<QString, int>& EAN13_R();
const std::map<QString, int>& EAN13_PARITA();

// The pack size of a line ("18 x 3 g", "10 ml"), white space made single blanks; or "".
QString formato_da_riga_pdf(const QString& testo);
QString formato_da_riga_pdf(const Valore& valore);

// "4", "5", "10" or "22" when the line writes a VAT rate with "%"; else "".
QString iva_da_riga_pdf(const QString& testo);
QString iva_da_riga_pdf(const Valore& valore);

// The first price of a line, or nothing; a line with service text gives nothing.
std::optional<double> prezzo_da_riga_pdf(const QString& testo);

// The article code of a line ("ABC12 - 10 ml" gives "ABC12"), or "".
QString codice_da_riga_pdf(const QString& testo);

// The barcode digits of a text: whole runs of 8, 12, 13 or 14 digits, or a valid code written
// in pieces ("8 001234 567895"). Valid ones first, by length 13, 12, 8, 14; "" when none.
QString ean_da_testo(const QString& testo);

// The name without the barcode's digits and the separators they leave at its ends.
QString pulisci_desc_da_ean(const QString& nome, const QString& barcode);

// The name without the legal wording that stands beside it; the name itself when nothing
// would be left.
QString togli_dicitura_titolo_pdf(const QString& nome);

// A whole article code of the table: 4 to 14 capitals and digits, with at least one of each.
// Match it against the text without white space, upper-cased.
const QRegularExpression& RE_CODICE_TABELLA_PDF();

// The letter rule of the card texts: an ASCII letter or a character from "À" to "ÿ".
bool lettera_pdf(QChar c);
// True when the text holds a run of at least three letters.
bool tre_lettere_di_fila_pdf(const QString& testo);
// The maximal runs of letters of a text.
QStringList parole_di_lettere_pdf(const QString& testo);

// True when the text is what a barcode font prints rather than words: empty once trimmed,
// beginning with a point, holding "<" or ">", or holding "/" or "\" without three letters in a
// row.
bool testo_font_barre_pdf(const QString& testo);

// A whole text that is only an article code: two or more capitals, a digit, further capitals
// and digits, an optional final "*". Match it against the trimmed text.
const QRegularExpression& RE_SOLO_CODICE_PDF();
bool solo_codice_pdf(const QString& testo);

// A Latin plant name such as "Calendula officinalis".
bool nome_botanico_pdf(const QString& testo);
