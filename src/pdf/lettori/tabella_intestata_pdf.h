#pragma once

// Tables whose header row the header vocabulary recognises (vocabolario_pdf.h), also when the
// header repeats on every page, comes again in the middle of a table, or is printed only on the
// first page: the last header found is remembered, with the column count of its table, and a
// later table with the same count is read with it until a header of its own comes.

#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/risultato_pdf.h"

#include <utility>
#include <vector>

// (products, discarded rows): a row with a description but no price is discarded as
// "senza prezzo"; repeats (same code, barcode and price, or the same description when a row has
// neither code nor barcode) give one product.
std::pair<std::vector<ProdottoPDF>, std::vector<CoppiaTesti>>
prodotti_da_tabella_intestata_pdf(DocumentoPDF& documento);
