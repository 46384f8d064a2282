#pragma once

// Catalogue pages laid out as cards in two columns: a card opens with the product name in large
// type; below it stand small flavour names, pack words and quantities, prices with the euro
// sign and barcodes, drawn as bars with their digits printed under them in three pieces (8, six
// digits, six digits) or as bars only. Several flavours of one card may share its price, each
// with its own barcode; a flavour marked with an asterisk may carry its own smaller price and a
// note that it is running out. Every barcode of a card gives a product (card name, flavour and
// format, with the price nearest the barcode), and so does every price that no barcode took.

#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/pdf_geometria.h"
#include "pdf/documento/risultato_pdf.h"

#include <QString>

#include <optional>
#include <set>
#include <utility>
#include <vector>

// The value of a text that is only a price with the euro sign ("12,90 €", "* 4,50€"), or
// nothing.
std::optional<double> prezzo_numero_riga_pdf(const QString& testo);

// A card name: type of 11.5 to 18 points, 3 to 42 characters, not a product line ("Linea ..."),
// no vertical bar, not a price.
bool e_nome_catalogo_pdf(const RigaTestoPDF& span);

// A flavour name: type of 6.2 to 6.95 points, 1 to 5 words of at most 36 characters in all
// (trailing asterisks aside), without commas, vertical bars or digits.
bool e_gusto_catalogo_pdf(const RigaTestoPDF& span);

// Barcodes printed as digits in three pieces on one row ("8", six digits, six digits, each at
// most 8 points high), not checked for their check digit; `disegnato` false. One per place.
std::vector<BarcodePosizionato> ean_spezzati_da_righe(const std::vector<RigaTestoPDF>& spans);

// True when a drawn barcode and a text one are one printed barcode: the same code, or digits
// standing right under the bars (for bars without a bottom: on their row or near it).
bool stesso_barcode_fisico_pdf(const BarcodePosizionato& disegnato,
                               const BarcodePosizionato& testo);

// The page's barcode entries: the text ones, then every drawn one that no text one in its column
// already stands for.
std::vector<BarcodePosizionato>
unisci_ean_testo_e_barre_pdf(const std::vector<BarcodePosizionato>& testo,
                             const std::vector<BarcodePosizionato>& disegnati);

// The pack words and quantities printed just above a price in its column, each once, joined by
// blanks; "" when there are none.
QString formato_sopra_prezzo_pdf(const RigaTestoPDF& prezzo,
                                 const std::vector<RigaTestoPDF>& scheda);

// The flavour (index into `gusti`) that stands above a barcode in its column, not yet in `usati`;
// it is added there. The nearest centre wins, then the nearest above; on a full tie the first.
std::optional<size_t> gusto_span_per_ean_pdf(const BarcodePosizionato& ean,
                                             const std::vector<RigaTestoPDF>& gusti,
                                             std::set<size_t>& usati);

// The price (index into `prezzi`) of a barcode: the nearest by height, above it or just under
// bars that have no digits, then by left edge; nothing when no price is near.
std::optional<size_t> prezzo_per_ean_catalogo_pdf(const BarcodePosizionato& ean,
                                                  const std::vector<RigaTestoPDF>& prezzi);

// What a starred flavour says of itself: its own small price beside it (or nothing) and the
// notes near it ("esaurimento", "non soggetto ..."), joined by blanks. A flavour without a star
// gives (nothing, "").
std::pair<std::optional<double>, QString>
nota_prezzo_gusto_pdf(const RigaTestoPDF& gusto, const std::vector<RigaTestoPDF>& scheda);

// The products of every card of the document, repeats (same name, price and barcode) kept once;
// empty when no page holds a card name.
std::vector<ProdottoPDF> prodotti_da_catalogo_prezzi_pdf(DocumentoPDF& documento);
