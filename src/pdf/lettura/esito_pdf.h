#pragma once

// The result stage every PDF reading ends in, whichever reader made it: it cleans the names,
// completes barcodes from the text, tells apart products whose names are equal, drops what is
// not a product, completes each product's price list, joins exact duplicates, marks which names
// are credible and builds the reading result with its problems and its notices to the user.
// Also the test with which the reading decides that a reading is enough.
//
// The stage shows and asks nothing and never fails for content; it runs on the reading's thread.

#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/pdf_base.h"
#include "pdf/documento/risultato_pdf.h"

#include <QString>
#include <QStringList>

#include <vector>

// At least 12 products, at least 8 with a barcode, and those at least 60% of all.
bool lettura_pdf_basta(const std::vector<ProdottoPDF>& prodotti);

// What the stage is given besides the products and the open document.
struct IngressoEsitoPDF {
    std::vector<CoppiaTesti> scarti; // the reader's discarded rows
    QString metodo;
    int64_t pagine = 0;
    int64_t pagine_vuote = 0; // pages without text the card reader counted; 0 when it did not run
    QString percorso;         // as the caller gave it
    QStringList avvisi;       // notices gathered before this stage
};

// The reading result of the given products. `impronta`, `ocr` and `serve_ocr` are left to the
// caller. A failure while counting empty pages, measuring the coverage or typing the document
// leaves that part empty and gives no notice.
RisultatoLetturaPDF esito_lettura_pdf(std::vector<ProdottoPDF> prodotti,
                                      const IngressoEsitoPDF& ingresso, DocumentoPDF& documento);

// Products with the same name and at least two different pack sizes get the size after the name.
void distingui_nomi_uguali_pdf(std::vector<ProdottoPDF>& prodotti);

// What the field checks give besides the kept products.
struct EsitoControlloCampiPDF {
    std::vector<CoppiaTesti> scarti; // the given rows, then those of the dropped products
    QStringList avvisi;
};

// Drops the products whose price is a date or a page number and the labels without codes,
// checks the VAT of the others and completes their price lists; `prodotti` keeps the kept ones.
EsitoControlloCampiPDF controlla_campi_pdf(std::vector<ProdottoPDF>& prodotti,
                                           const std::vector<CoppiaTesti>& scarti);

// A new list in which a product with the barcode, price and name of an earlier one is left out.
std::vector<ProdottoPDF> unisci_barcode_identici_pdf(std::vector<ProdottoPDF> prodotti);

// Sets `credibilita` on every product: "bassa" for a name that reads like a sentence among short
// names, or one long text given as the name of products with different barcodes.
void segna_credibilita_nomi_pdf(std::vector<ProdottoPDF>& prodotti);

// The words of a text, white space runs made one blank and the ends trimmed.
QStringList parole_nome_pdf(const QString& testo);

// The median: 0 for no numbers, the mean of the two middle ones for an even count.
double mediana_pdf(std::vector<double> numeri);

// True when the normalised text is not empty and ends with a full stop or holds two commas.
bool nome_e_frase_pdf(const QString& testo);
