#pragma once

// The wide EAN table reader: price lists printed as one wide table, one row per product, with
// the columns Codice aziendale, Articolo, a botanical name, Qualità, Quantità, Prezzo al pubblico
// and EAN. The EAN is printed in pieces and its last digit often does not read as a digit. Pages
// without the header near their top (a cover, a legend) are left out.

#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/risultato_pdf.h"

#include <QString>

#include <vector>

// An EAN from digit pieces: every character but digits removed; 13 or 8 digits with a right
// check digit as they are; 12 digits with the EAN-13 check digit appended (the layouts that
// print in pieces often draw the last digit so that it does not read); anything else, 13 digits
// with a wrong check digit included, gives "".
QString ean13_da_pezzi(const QString& testo);

// The products of every page with the table's header; no discarded rows. Products carry no
// position; `sicurezza` is "alta" with a barcode, "media" without.
std::vector<ProdottoPDF> prodotti_da_tabella_ean_pdf(DocumentoPDF& documento);
