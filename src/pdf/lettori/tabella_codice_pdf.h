#pragma once

// The code-table reader: catalogues laid out as a table headed CODICE, FORMATO, M.O., a price
// column (P.P. or PREZZO), BARCODE and NOTE, with the product name in an untitled column between
// the code and the format. A name may run over several lines and a format over two, so a
// product row runs from one article code to the next; short section titles stand in the left
// margin. The header of a page stays in force for the following pages until another page brings
// its own.

#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/risultato_pdf.h"

#include <QRegularExpression>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// The headings of the table.
enum class ColonnaTabellaCodicePDF { Codice, Formato, OrdineMinimo, Prezzo, Barcode, Note };

// A header: for each heading found, its line (the last such line of the page).
using IntestazioneTabellaCodicePDF = std::map<ColonnaTabellaCodicePDF, RigaTestoPDF>;

// The heading a whole line is, compared trimmed, upper-cased and with "0." read as "O."
// (an order minimum written "M.0."); nothing for any other text.
std::optional<ColonnaTabellaCodicePDF> colonna_tabella_codice_pdf(const QString& testo);

// The header of a page's text lines: code and price headings together with a barcode or a
// format heading; nothing when the page has no complete header.
std::optional<IntestazioneTabellaCodicePDF>
intestazione_tabella_codice_pdf(const std::vector<RigaTestoPDF>& linee);

// Reads a whole document: (products, discarded rows), both empty when no page has the header.
// Every row without a name or a price is a discarded row (its text cut to 80 characters); the
// list is not capped, so a caller that weighs the discards against the products sees them all.
std::pair<std::vector<ProdottoPDF>, std::vector<CoppiaTesti>>
prodotti_da_tabella_codice_pdf(DocumentoPDF& documento);
