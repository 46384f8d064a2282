#pragma once

// The page-by-page improvement of a reading: once the cascade has chosen its reading, the
// anchor reader reads the whole document again and the two readings are compared page by page.
// Where the anchor reading is clearly better, it replaces the page; where both hold the same
// barcodes, the two are merged (a credible name from one, code and price from the other); a
// page where the anchor reading would change the price or the code of a barcode already read,
// or would lose barcodes or codes, keeps what it had. At the end supplier codes stuck to names
// are split off and missing barcodes are filled in from the barcodes written on the page.

#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/risultato_pdf.h"
#include "pdf/lettori/lettura_ancore_pdf.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

// Per page (from 1; 0 for products without page): credible products (no problem of meaning,
// a price), credible ones with a barcode, all products.
struct ConteggioPaginaPDF {
    int credibili = 0;
    int con_barcode = 0;
    int totale = 0;
    bool operator==(const ConteggioPaginaPDF&) const = default;
};
std::map<int, ConteggioPaginaPDF> credibili(std::span<const ProdottoPDF> prodotti);

// True when the name is only the beginning of another, longer name (a truncated duplicate).
bool nome_prefisso_di_altro(const QString& nome, std::span<const QString> altri);

// Whether a text can be a product's name; `sezione` may be empty.
bool nome_credibile(const QString& nome, const QString& sezione);

// The name points of a list: each credible name counted once.
double punti_nomi(std::span<const ProdottoPDF> prodotti);

// True when the new name is the old one with one short word in front ("plus COMPRESSE").
bool prefisso_corto(const QString& nuovo, const QString& vecchio);

// Whether the new name is more credible than the old one.
bool nome_migliore(const QString& nuovo, const QString& vecchio, const QString& sezione_nuova,
                   const QString& sezione_vecchia);

// One page's current products merged with its anchor products where they share barcodes, or
// nothing when too few barcodes are shared. A current product that entered the merge unchanged
// and takes an anchor product's barcode by its code is changed itself, whether or not the
// merged list is used.
std::optional<std::vector<ProdottoPDF>> fondi_per_barcode(std::span<ProdottoPDF* const> correnti,
                                                          std::span<const ProdottoPDF> ancore);

// Whether the candidates would lose barcodes, codes or name words against the current
// products of the page.
bool perde_campi(std::span<const ProdottoPDF> correnti, std::span<const ProdottoPDF> candidati,
                 int pagina);

// For each barcode of the current reading, the first current product that carries it.
using BarcodeNotiPDF = QHash<QString, ProdottoPDF>;
BarcodeNotiPDF barcode_noti(std::span<const ProdottoPDF> prodotti);

// Whether a candidate gives a known barcode another price or another code.
bool discorda_barcode(const BarcodeNotiPDF& noti, std::span<const ProdottoPDF> candidati);

// The 8- and 13-digit numbers written on a page (from 1); none when the page cannot be opened.
QSet<QString> cifre_barcode_pagina(DocumentoPDF& documento, int pagina);

// The digits written on a page (from 1).
using CifrePaginaPDF = std::function<QSet<QString>(int pagina)>;

// Splits codes stuck to names and fills in barcodes by code from the anchor reading, where the
// barcode is written on the page; appends the anchor products a page has not got.
void completa_codici_barcode(std::vector<ProdottoPDF>& prodotti, const LetturaAncorePDF& ancore,
                             const CifrePaginaPDF& cifre);

// The comparison with a given anchor reading: changes `prodotti` (replacing or merging pages)
// and returns the pages (from 1) replaced or merged, ascending. Should it fail part way, the
// changes already made in place stay.
std::vector<int> migliora_con_ancore(std::vector<ProdottoPDF>& prodotti, LetturaAncorePDF ancore,
                                     const CifrePaginaPDF& cifre);

// The improvement of a reading of the document: the anchor reading and the page digits read
// from it.
std::vector<int> migliora_per_pagina_pdf(DocumentoPDF& documento,
                                         std::vector<ProdottoPDF>& prodotti);
