#pragma once

// Small supplier invoices written by the tests, shared by the invoice engine's tests and by the
// reading child's: a FatturaPA with two goods lines and a transport expense, one without goods,
// and a one-page PDF invoice with a goods table and its totals.

#include <QByteArray>
#include <QString>

inline const QString FORNITORE_DI_PROVA = QStringLiteral("Società Agricola àèìòù S.r.l.");

// FatturaPA XML (UTF-8) from `fornitore`: two goods lines (one with a barcode), a transport
// expense left out, the VAT summary and the declared total.
QByteArray fattura_xml_di_prova(const QString& fornitore = FORNITORE_DI_PROVA);

// FatturaPA XML whose only line is a service: the reader finds no goods.
QByteArray fattura_xml_senza_merce_di_prova();

// A PDF invoice from `fornitore` (WinAnsi text): number, date, VAT number, a goods table of two
// rows and the totals.
QByteArray fattura_pdf_di_prova(const QString& fornitore = FORNITORE_DI_PROVA);
