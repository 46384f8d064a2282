#pragma once

// Visual rows: the words of a page grouped by their height on the page, as the eye reads one
// line of a price list, built once per open document. Rows that come back on many pages at the
// same height (running headers and footers: a heading, an address, a page number) are marked
// so that readers and measures can leave them out. Also the two row-level patterns the readers
// share: the price inside a row, and the wording that never belongs to a product.

#include "pdf/documento/pagina_pdf.h"

#include <QRegularExpression>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

// One visual row of a page.
struct RigaVisivaPDF {
    double y = 0;                  // mean of the vertical centres of its words
    QString testo;                 // its words, trimmed, left to right, one blank between
    std::vector<ParolaPDF> parole; // ordered by x0
    bool ripetuta = false;         // a running header or footer
};

// For each page of a document (from 0), its visual rows from top to bottom.
using RighePaginePDF = std::vector<std::vector<RigaVisivaPDF>>;

struct AnalisiRighePDF; // what the quality measures read of the rows (misure_pdf.h)

// What the document keeps of its rows (made on the first request, never recomputed).
struct CacheRighe {
    std::optional<RighePaginePDF> righe;
    std::shared_ptr<const AnalisiRighePDF> analisi;
};

// Groups words into rows: sorted by vertical centre then x0, a word joins the current row when
// its centre is at most `tol` from the mean centre of the row's words so far. Words that are
// blank once trimmed are left out. Rows from top to bottom, each left to right.
std::vector<std::vector<ParolaPDF>> righe_da_parole_pdf(std::span<const ParolaPDF> parole,
                                                        double tol = 3.0);

// The page rows of a document, running headers and footers marked; computed once and kept with
// the document. Readers only read them.
const RighePaginePDF& righe_pagine_pdf(DocumentoPDF& documento);

// Marks the running headers and footers of a document's page rows (at least 3 pages): rows
// whose text and height come back on enough pages, then rows of the top and bottom tenth of
// the page box (`riquadri`, one a page; an empty box leaves its page out) that come back nearly
// equal. What `righe_pagine_pdf` does once per document.
void segna_righe_ripetute_pdf(RighePaginePDF& pagine, std::span<const RettangoloPDF> riquadri);

// A price inside a row: "1.234,56", "12,50" or "1234.56"; never "12,5", "1/12,50", "1234,56"
// or a date such as "12.05.2024".
const QRegularExpression& RE_PREZZO_LINEA_PDF();

// Joins decimals detached from their whole part: "12 ,50" becomes "12,50".
QString rendi_prezzi_compatti_pdf(const QString& testo);

// Wording that never belongs to a product (shipping, totals, page numbers, contacts...).
const QRegularExpression& RE_JUNK_DESC_PDF();

// The keys the two passes compare, given for tests and for readers that group rows alike.
// Exact pass: lower case, white space single, each run of digits one "#", trimmed.
QString chiave_riga_ripetuta_pdf(const QString& testo);
// Fuzzy pass: letters and digits only, lower case; an "o", "i" or "l" beside a digit and
// every digit become "#".
QString chiave_sfumata_riga_pdf(const QString& testo);
