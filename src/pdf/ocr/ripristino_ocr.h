#pragma once

// Codes and barcodes restored after OCR. OCR confuses letters and digits in article codes (O and
// 0, I and 1) and cannot read barcodes at all, while the file as it was before OCR often still
// holds them: article codes in its own text layer, barcodes set in a barcode font (which read as
// letters) or drawn as bars. This step goes back to that file and repairs the products of the
// OCR reading in place. It never reports anything: a missing file, or any failure, leaves the
// products as far as they were repaired.

#include "pdf/documento/risultato_pdf.h"

#include <QChar>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class PaginaPDF;

// What OCR reads in place of each letter in an article code: O→0, I→1, L→1, S→5, B→8, Z→2, G→6.
const std::map<QChar, QChar>& OCR_CONFUSI();

// The upper-cased text with every confusable letter replaced by its digit, so that two readings
// of one code compare equal.
QString forma_confusa(const QString& testo);

// A barcode found on the file before OCR: its vertical position (PDF points) and its 13 digits.
struct VoceBarcodeOcr {
    double altezza = 0;
    QString codice;
    bool operator==(const VoceBarcodeOcr&) const = default;
};

// The page's barcode entries: first the barcodes set in a barcode font (the strip under each
// such span rendered at 600 dpi and scanned), at the span's vertical centre; then the drawn ones
// (with image retries), 4 points above the bars' centre, unless an entry with the same code
// already stands within 6 points of that centre. A page whose drawings cannot be read gives the
// font entries alone.
std::vector<VoceBarcodeOcr> voci_barcode_originale(PaginaPDF& pagina);

// The page's products (indices into `prodotti`), taken by top: each takes, among the entries not
// yet taken within 16 points of its top, the nearest (the first of equally near ones) as its
// barcode. Products without a top take no part.
void assegna_barcode_originale(std::vector<ProdottoPDF>& prodotti,
                               const std::vector<size_t>& della_pagina,
                               const std::vector<VoceBarcodeOcr>& voci);

// Restores, from the file at `percorso_originale`, the codes and barcodes of the products on the
// pages read only through OCR (from 1; without a list, every page): a code becomes the file's
// own code that differs from it only by confusable letters, and a barcode found on the file near
// a product's top replaces its barcode.
void arricchisci_da_originale_pdf(std::vector<ProdottoPDF>& prodotti,
                                  const QString& percorso_originale,
                                  const std::optional<std::vector<int64_t>>& pagine_solo_ocr);
