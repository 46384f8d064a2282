#pragma once

// Text tests of the catalogue-card reader, the page's text lines and spans, and the card reader.
// The letter rule and the text tests every reader shares are in pdf_base.h.

#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/pdf_base.h"
#include "pdf/documento/risultato_pdf.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The page's text lines and spans, in reading order (see PaginaPDF::linee and ::spans).
const std::vector<RigaTestoPDF>& linee_pagina_pdf(PaginaPDF& pagina);
const std::vector<RigaTestoPDF>& spans_pagina_pdf(PaginaPDF& pagina);

// True when the text reads as a sentence of card text rather than a name.
bool sembra_frase_pdf(const QString& testo);

// True when the text tells the composition ("con ...", "a base di ...").
bool composizione_non_nome_pdf(const QString& testo);

// The page brand: the topmost line in large type near the top of the page that is neither a
// price, a code nor wording that is never a title; "" when there is none.
QString marchio_pagina_pdf(const std::vector<RigaTestoPDF>& linee);

// True when the "brand" is really the title of the page's products: one of the names given on
// the page equals it or stands inside it.
bool marchio_e_titolo_pagina_pdf(const QString& marchio, const QStringList& nomi_dati);

// True for a product-line title that may stand at the top of a page ("Lavanda & Rosmarino").
bool linea_condivisa_pdf(const QString& testo);

// True when the pack size may be added to the name: a name with letters, not a code, bar-font
// text or a sentence, and not the brand itself when a brand is given.
bool nome_credibile_scheda_pdf(const QString& nome,
                               const std::optional<QString>& marchio = std::nullopt);

// Gives the products the VAT rate printed beside their code lines ("22 %").
void iva_della_riga_scheda(std::vector<ProdottoPDF>& prodotti,
                           const std::vector<RigaTestoPDF>& linee);

// Pack-only names ("Scatola da 12", "Singolo") take the one name their family of codes shares,
// keeping the pack as the size.
void nomi_di_famiglia_pdf(std::vector<ProdottoPDF>& prodotti);

// What the card reader finds in a document.
struct LetturaSchedePDF {
    std::vector<ProdottoPDF> prodotti;
    std::vector<CoppiaTesti> scarti; // (text, reason)
    int64_t pagine_senza_testo = 0;
};

// Reads a catalogue of product cards: every line holding an article code and a price is a
// product, named from the texts above it and given the page brand, the VAT rate beside it and
// a barcode from the text or from the bars drawn on the page. A code printed twice gives the
// first product only.
LetturaSchedePDF prodotti_da_schede_pdf(DocumentoPDF& documento);
