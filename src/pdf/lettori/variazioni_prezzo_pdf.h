#pragma once

// The price-variation list: a supplier's announcement of new prices, rows of a name, the current
// price and the new one, grouped under brand or line titles. Read as an ordinary price list it
// would give the old price or both; this reader takes the new price (the last of its row) and
// keeps the current one as the previous price.

#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/risultato_pdf.h"

#include <QStringList>

#include <utility>
#include <vector>

// The words a header row of a variation list is made of (lower case).
const QStringList& PAROLE_TESTATA_VARIAZIONI();

// True when the first three pages name both an old price ("prezzo attuale", "prezzi attuali",
// ...) and a new one ("nuovo prezzo", "prezzo dal", "nuovi prezzi", ...).
bool pdf_di_variazioni_prezzo(DocumentoPDF& documento);

// The products of a variation list, each with its new price, the current one as
// `prezzo_precedente` (null when the row has one price) and the brand title above it; discarded
// rows are the products out of the list ("fuori commercio").
std::pair<std::vector<ProdottoPDF>, std::vector<CoppiaTesti>>
prodotti_da_variazioni_prezzo_pdf(DocumentoPDF& documento);
