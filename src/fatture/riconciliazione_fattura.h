#pragma once

// What every invoice reader does with the lines it found: fold the lines of one item into one
// line whose unit price is the real cost (free pieces and credits lower it), give each line its
// stock movement with a positive quantity, and compare the sum of the lines with the totals the
// document declares, so that the user learns whether the reading is complete. esito_fattura
// does the three in this order and fills the outcome.

#include "fatture/record_fattura.h"

#include <QString>
#include <QStringList>

#include <vector>

// One line per item (chiave_riga), in the order each item first occurs. A credit (negative
// amount, no quantity) without a code joins the earlier product with the same base description
// ("Crema viso - STORNO OMAGGIO" joins "Crema viso"); placed before its product it joins nothing
// and is lost. Lines without quantity that are not credits, and lines without any key, are
// dropped; so is an item whose quantity sums to zero. Amount, quantity and unit cost are rounded
// to 4 decimals; the unit cost is the amount over the quantity; `omaggio` is an amount of zero
// or less. The input is not changed.
std::vector<RigaFattura> unisci_righe_stesso_articolo(const std::vector<RigaFattura>& righe);

// "SALE" when the document kind, trimmed and in upper case, is TD04 (a credit note), else
// "SUPPLY".
QString tipo_movimento_doc(const QString& tipo_doc);

// New lines with a positive quantity and their movement: a negative quantity (goods returned)
// becomes its magnitude and "SALE"; every other line "SALE" in a credit note, "SUPPLY"
// otherwise. The amount keeps its sign. A line without quantity is dropped.
std::vector<RigaFattura> firma_movimento(const std::vector<RigaFattura>& unite,
                                         const QString& tipo_doc);

// The VAT rate of a line as a number; 22 when it is not a rate from 0 to 30 (FC, nature codes,
// empty).
double iva_numero(const RigaFattura& r);

// Compares the signed lines with the document: with a taxable amount (XML), the lines plus the
// excluded amounts against it (or against the sum of the detail lines when the document carries
// adjustments and the two differ); otherwise (PDF) the net sum, the gross sum and `a_listino`
// (the list-price value before discounts) against the amounts written beside total words.
// Allowances ("abbuono") never count as excluded.
Riconciliazione riconcilia_totali(const std::vector<RigaFattura>& unite,
                                  const DocumentoFattura& meta,
                                  const std::vector<ImportoScartato>& scarti_importi = {},
                                  double a_listino = 0);

// The outcome of a reading: the reader's lines merged and signed, reconciled with the document,
// the reconciliation's message after the reader's warnings.
EsitoFattura esito_fattura(const std::vector<RigaFattura>& righe, const QStringList& scarti,
                           const QString& formato, const QString& metodo,
                           const DocumentoFattura& meta, const QString& percorso,
                           const QStringList& avvisi = {},
                           const std::vector<ImportoScartato>& scarti_importi = {});
