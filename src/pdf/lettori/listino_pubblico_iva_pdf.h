#pragma once

// Reseller price lists laid out as one ruled table per page: a product column, a size column, a
// public price, a reseller price and a VAT rate, each found by a fixed word of the header row.

#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/risultato_pdf.h"

#include <QString>

#include <vector>

// A description without its trailing discount note ("Crema viso - sconto 20%" gives
// "Crema viso"), trimmed.
QString senza_nota_sconto_pdf(const QString& desc);

// The products of every such table of every page, in order, repeats kept. The price is the
// public one when its cell reads as a number, else the reseller one; rows with neither are left
// out without a trace.
std::vector<ProdottoPDF> prodotti_da_listino_pubblico_iva_pdf(DocumentoPDF& documento);
