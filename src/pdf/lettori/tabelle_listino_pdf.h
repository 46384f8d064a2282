#pragma once

// Office-made price lists printed as plain tables: every table detected on a page is handed to
// the spreadsheet column recogniser (listini/riconoscimento_listino.h), so a PDF table is
// understood with the same vocabulary as an Excel or CSV list. The products of a page that have
// no barcode in their row then take the barcodes drawn on that page, from the top down.

#include "core/impostazioni.h"
#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/risultato_pdf.h"
#include "pdf/documento/tabelle_pdf.h"

#include <QString>

#include <utility>
#include <vector>

// The page's tables with the first detection setting that finds any: ruling lines, then rows
// from the text and columns from the lines, then both from the text.
const std::vector<TabellaPdf>& find_tables_pagina(PaginaPDF& pagina);

// Whether a table cell might read as a number ("12,50", "€ 3", "1e6"): false only for a cell
// that the price reading surely rejects, having a character no number carries (a letter other
// than those of "euro" and of an exponent, "%", "/") or no digit at all.
bool cella_forse_numero_pdf(const QString& cella);

// (products, discarded rows "senza prezzo valido"). `libreria` is the master-data index that
// confirms columns by the codes and descriptions it knows (nothing or empty: none).
std::pair<std::vector<ProdottoPDF>, std::vector<CoppiaTesti>>
prodotti_da_tabelle_pdf(DocumentoPDF& documento, const DatiMaster* libreria);
// The same with the master-data index as published when the read starts: empty in the reading
// worker, the working workbook's in the application's own process.
std::pair<std::vector<ProdottoPDF>, std::vector<CoppiaTesti>>
prodotti_da_tabelle_pdf(DocumentoPDF& documento);
