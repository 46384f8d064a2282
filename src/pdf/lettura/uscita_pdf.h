#pragma once

// What the pages that take a PDF reading further do with it, in the application's process on
// the interface thread: find the barcodes that several products carry (the service accepts one
// barcode on one product only), label a product in such a choice, and write the reading to a
// workbook that the spreadsheet column recognition reads like any supplier's Excel list.

#include "pdf/documento/risultato_pdf.h"

#include <QString>

#include <span>
#include <vector>

// A barcode carried by several products of one reading: their positions in the reading's own
// list, in order, so the caller removes exactly the products it did not keep.
struct GruppoBarcodePDF {
    QString barcode;
    std::vector<size_t> posizioni;
    bool operator==(const GruppoBarcodePDF&) const = default;
};

// The groups of two or more products with the same barcode (blanks at its ends ignored), in the
// order their barcode first occurs; products without a barcode are in none.
std::vector<GruppoBarcodePDF> gruppi_barcode_doppioni_pdf(std::span<const ProdottoPDF> prodotti);

// The one-line label of a product in a choice: its name, its price ("9,90 €") and its page
// ("pagina 4"), those it has, joined by "  ·  ".
QString etichetta_scelta_pdf(const ProdottoPDF& prodotto);

// Name of the reading's workbook for the file read: its name without the last extension, or
// "listino" without one, then "_da_pdf.xlsx".
QString nome_excel_da_pdf(const QString& origine);

// Writes the reading's products (only `origine` and `prodotti` are read) to the sheet "Listino"
// of the workbook named above, in the folder "Velmora_listini" of the private temporary folder,
// replacing a file of that name in one step; returns its path. The save's errors are raised, and
// the previous file then stays whole.
QString scrivi_excel_da_pdf(const RisultatoLetturaPDF& lettura);
