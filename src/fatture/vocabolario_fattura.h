#pragma once

// The words and text patterns with which the invoice readers tell goods rows, codes, units,
// VAT rates, totals and notes apart, and the tests and keys built on them that every reader
// shares. Word tables hold upper-case entries and are compared with the word in upper case
// unless told otherwise. Patterns are compiled once, on first use, and only read afterwards.
//
// Patterns work on Unicode letters (\b, \w, \d and \s know accented letters: "Q.tà" is a
// quantity word); "any case" patterns ignore case; "whole" patterns are anchored at both ends,
// "at the start" ones at the first character, others match anywhere. The VAT-code pattern
// RE_IVA_COD and the table IVA_SPECIALI live with formatta_iva in core/prezzi_codici.h.

#include "core/prezzi_codici.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringView>

#include <array>

// ---- Word tables -------------------------------------------------------------------------

// Units of measure (PZ, P.Z., KG, ML, CONF, PEZZI, QTA ...).
const QSet<QString>& UM();
// Units that count pieces.
const QSet<QString>& UM_QTA();
// Units of a pack size (G, ML, CL ...).
const QSet<QString>& CONF_SIZE();
// Words never taken as a product code on a PDF (DDT, IVA, TOTALE, PAGINA ...).
const QSet<QString>& STOP_SKU_PDF();
// Words passed over after a unit when looking for the quantity, as written. Compare with
// saltata_dopo_um, which reduces both sides to A to Z and 0 to 9.
const QSet<QString>& SKIP_DOPO_UM();
// XML code types (CodiceTipo) that name a barcode.
const QSet<QString>& CODICI_EAN();
// XML code types that name the supplier's code.
const QSet<QString>& CODICI_SKU();
// XML code types used as the code only when no better one exists (PARAF, MINSAN, AIC).
const QSet<QString>& CODICI_SKU_ALTRO();
// XML code types ignored.
const QSet<QString>& CODICI_IGNORA();
// First words of a description never taken as a code.
const QSet<QString>& STOP_SKU_DESC();
// VAT rates a PDF goods row may carry.
inline constexpr std::array<int, 5> IVA_OK = {0, 4, 5, 10, 22};
// The right-hand columns of a PDF goods table; the order breaks ties between columns.
inline constexpr std::array<QStringView, 9> COLONNE_DX = {
    u"tipo", u"um", u"qta", u"pu", u"sconto", u"tot", u"iva", u"barcode", u"lotto"};

// True when the word, upper-cased and reduced to A to Z and 0 to 9, is one of SKIP_DOPO_UM
// reduced the same way ("quantità" and QUANTITA' both reduce to entries; "u.m." is UM).
bool saltata_dopo_um(QStringView tok);

// ---- Patterns -----------------------------------------------------------------------------

// Whole, any case: a pack size written as one word (250ML, 1,5L).
const QRegularExpression& RE_CONF_TOKEN();
// Product code shapes (whole), used by e_sku. All any case except RE_SKU_NUM, whose letters
// must be capitals ("1234AB" is a code, "1234ab" is not).
const QRegularExpression& RE_SKU_PUNTI(); // 12.345
const QRegularExpression& RE_SKU_ALFA();  // AB123, AB1-X
const QRegularExpression& RE_SKU_NUM();   // 1234, 1234AB
const QRegularExpression& RE_SKU_MISTO(); // 12-AB, A1/234
const QRegularExpression& RE_SKU_CORTO(); // A1, B12C
const QRegularExpression& RE_SKU_LET();   // any word of 3 to 8 letters
// Whole: a page number (1/2).
const QRegularExpression& RE_SKU_PAGINA();
// Whole, any case: a VAT summary code (IVA22, I.V.A.10).
const QRegularExpression& RE_SKU_RIEPILOGO();
// Whole: a barcode by length (8 or 12 to 14 digits); RE_EAN_STRETTO only 12 to 14.
const QRegularExpression& RE_EAN();
const QRegularExpression& RE_EAN_STRETTO();
// Whole: a row number of one or two digits.
const QRegularExpression& RE_RIGA_N();
// Whole: a plain number token (-12, 3,5, 10%).
const QRegularExpression& RE_NUM();
// Anywhere, any case: quantity words (Q.tà, qta, colli).
const QRegularExpression& RE_QTA_EXTRA();
// Anywhere: a day, month and year date; the three parts are groups 1 to 3.
const QRegularExpression& RE_DATA();
// Whole, any case: an Italian VAT number as one word (IT12345678901); the digits are group 1.
const QRegularExpression& RE_PIVA();
// Any case, at the end: the discount or gift suffix of a description ("- SCONTO MERCE",
// "– storno omaggio", "- Omaggio", "- sconto"); the words are group 1.
const QRegularExpression& RE_SFX_DESC();
// Anywhere, any case: goods given as discount (sconto merce, sc. in merce).
const QRegularExpression& RE_SCONTO_MERCE();
// At the start, any case: text that is never a goods row (ddt, totale, pagina, ...).
const QRegularExpression& RE_NON_RIGA();
// Anywhere, any case: footer words.
const QRegularExpression& RE_PIE();
// At the start, any case: the line that ends a goods table.
const QRegularExpression& RE_FINE_TABELLA();
// Anywhere, any case: an invoice word; a quantity word; a copy of an SDI invoice; a credit note.
const QRegularExpression& RE_FATTURA_PDF();
const QRegularExpression& RE_QTA_PDF();
const QRegularExpression& RE_COPIA_SDI();
const QRegularExpression& RE_NOTA_CREDITO();
// At the start, any case: a line that carries the barcode of the row above ("Codice EAN").
const QRegularExpression& RE_CODICE_EAN_RIGA();
// Anywhere, any case, whole words: header words to remove from a description.
const QRegularExpression& RE_PULISCI_DESC();
// Whole, any case: a code at the start of a description.
const QRegularExpression& RE_SKU_DA_DESC();
// At the start, any case: XML lines that are notes (Ns. doc, Rif., Ordine n ...).
const QRegularExpression& RE_NOTA_XML();
// Anywhere, any case: expenses and services (spese di trasporto, contributo, arrotondamento ...).
const QRegularExpression& RE_SPESA_XML();
// Anywhere, any case: descriptive-only lines (descrittivo, #DE#).
const QRegularExpression& RE_DESC_DE();
// Whole: a compound discount (50+15, 10+5%).
const QRegularExpression& RE_SCONTO_COMPOSTO();
// Anywhere, any case: a line that declares a document total.
const QRegularExpression& RE_RIGA_TOTALI_PDF();
// Anywhere: an amount with two decimals, Italian (1.234,56, 12,34) or with a decimal point
// (1234.56), not part of a longer number.
const QRegularExpression& RE_IMPORTO_PDF();
// Any case, on the bytes of a file: the start of a FatturaPA text (the XML declaration, or the
// opening FatturaElettronica tag with or without a namespace prefix, not FatturaElettronicaBody),
// and its closing tag. Match them on QString::fromLatin1(bytes): one character per byte, so the
// offsets of a match are byte offsets. Letters and word boundaries are ASCII, as on bytes.
const QRegularExpression& RE_INIZIO_XML();
const QRegularExpression& RE_FINE_XML();

// ---- Tests and keys ---------------------------------------------------------------------------

// True when the word, trimmed and in upper case, is a unit, with or without its points
// (p.z. and PZ both are).
bool e_um(QStringView tok);

// True when the word can be a product code: 12.345, AB123, A1, 1234, 12-AB, a barcode, any
// plain word of 3 to 8 letters (Crema); not 12, ab, IVA22, 1/2, a word of STOP_SKU_PDF, nor a
// VAT nature or VAT word (N4, N2.2, n6.1, FCI).
bool e_sku(QStringView tok);

// The text without blanks, "-" and "–" at its ends.
QString senza_trattini_ai_bordi(const QString& testo);

// The description without the trailing discount or gift suffix ("Crema viso - SCONTO MERCE"
// gives "Crema viso"), with white space runs single and blanks and dashes stripped from both
// ends. A lone word such as "Omaggio" stays.
QString desc_base(const QString& desc);

// The key that tells whether two lines are the same item: "s:" and the code fully case-folded
// ("ab12" and "AB12", "Straße" and "STRASSE" are one code); else "b:" and the barcode; else
// "d:" and the base description fully case-folded; the empty text when none of them is there.
// Code and barcode count trimmed.
QString chiave_riga(const QString& sku, const QString& barcode, const QString& desc);
