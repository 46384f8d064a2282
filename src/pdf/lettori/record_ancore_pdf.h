#pragma once

// The second half of the anchor reader, inside one record: what each cell holds (prices, a VAT
// rate, codes, a pack size, a label or free text), the document's price header and the level it
// gives to unlabelled prices, the product's name among the record's texts (the line that looks
// like a title: larger, bold, near the code) and the product built from the record.
//
// Records refer to the page's cells by index: a page's cells are made once and shared, and a
// cell whose code was split off its name keeps the bare name for the rest of the page.
// Measures are PDF points, y growing downwards; h is the page's text height.

#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/righe_pdf.h"
#include "pdf/documento/risultato_pdf.h"
#include "pdf/lettori/ancore_pdf.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

// What one cell holds, read from its text without changing the cell.
struct TipoCellaPDF {
    std::vector<double> prezzi; // greater than 0, in text order
    QString iva;                // "22", "10", "4.5" or ""
    QStringList codici;
    QString formato;   // a pack size ("100 ml", "conf. 12") or ""
    QString etichetta; // the text when it is a label ("Prezzo al pubblico") or ""
    QString testo;     // the text when it is free text (a name, a description) or ""
    bool operator==(const TipoCellaPDF&) const = default;
};

TipoCellaPDF tipo_cella(const QString& testo);

// tipo_cella with each text typed once: labels, pack sizes and running texts come back on many
// records of a page. A type stays where it is while the object lives.
class TipiTestiPDF {
public:
    const TipoCellaPDF& operator()(const QString& testo);

private:
    std::unordered_map<QString, TipoCellaPDF> tipi_;
};

// True when the row is a table's header row: no price in it, at least 3 cells of at most 4
// words each, and at least 3 different column roles among its cells.
bool e_riga_testata(const RigaVisivaPDF& riga, double distanza);

// One price column of the document's price header.
struct ColonnaPrezziTestataPDF {
    double x0 = 0; // extent of its header cell
    double x1 = 0;
    QString ruolo; // "pubblico", "rivendita" or ""
    std::optional<bool> iva_inclusa;
    bool operator==(const ColonnaPrezziTestataPDF&) const = default;
};

// The price header of a list, read once: later pages often do not repeat it.
struct TestataPrezziPDF {
    double larghezza = 0; // width of the page it was read on
    std::vector<ColonnaPrezziTestataPDF> colonne;
    bool operator==(const TestataPrezziPDF&) const = default;
};

// What the header search needs of one page.
struct PaginaTestataPDF {
    std::span<const RigaVisivaPDF> righe; // repeated rows included
    double larghezza = 0;
    double h = 10;
    double distanza = 5.5; // cell gap
};

// The first header with at least one price column among the first 8 pages (pages of fewer than
// 3 rows skipped, the first 60 rows of a page tried), or nothing.
std::optional<TestataPrezziPDF> testata_prezzi_documento(std::span<const PaginaTestataPDF> pagine);
std::optional<TestataPrezziPDF> testata_prezzi_documento(DocumentoPDF& documento);

// The header's price column the cell stands under (largest positive overlap, the first on
// ties); nothing without a header, without a page width, or when this page's width differs from
// the header's page by more than 2 %.
std::optional<ColonnaPrezziTestataPDF>
ruolo_da_testata(const std::optional<TestataPrezziPDF>& testata, double larghezza,
                 const CellaPaginaPDF& cella);

// True when the text is a list (of ingredients) rather than a name.
bool sembra_elenco(const QString& testo);

// True when the text is a page heading: two titles separated by " | ".
bool e_testata_pagina(const QString& testo);

// Cells are indexes into the page's cells.
using IndiciCellePDF = std::vector<size_t>;

// When a record's band cut off the larger line just above its description, takes it back from
// the column's cells (never a large title, a page heading, or a line too far up).
// `tipi`: the cell types met so far, when the caller keeps them.
void accosta_titolo_sopra(IndiciCellePDF& record, std::span<const size_t> colonna,
                          std::span<const size_t> titoli_grandi,
                          std::span<const CellaPaginaPDF> celle,
                          std::span<const SpanStilePDF> spans, double h,
                          TipiTestiPDF* tipi = nullptr);

// The texts of a card attached above its code, bottom first; a wide gap (a photo) ends it.
IndiciCellePDF pila_sopra_codice(std::span<const size_t> testi, size_t codice,
                                 std::span<const CellaPaginaPDF> celle);

// The visibly larger lines of a stack, or "" when no line stands out; adds the cells used.
QString nome_della_pila(std::span<const size_t> pila, std::span<const CellaPaginaPDF> celle,
                        std::span<const SpanStilePDF> spans, IndiciCellePDF& usate);

// The record's name among its text cells (`extra`: its pack sizes, which may join the name's
// lines), or ""; adds the cells used.
QString titolo_del_record(std::span<const size_t> testi, std::optional<size_t> codice,
                          std::span<const CellaPaginaPDF> celle,
                          std::span<const SpanStilePDF> spans, std::span<const size_t> extra,
                          IndiciCellePDF& usate);

// What the assembly knows of the page its records stand on.
struct ContestoRecordPDF {
    int pagina = 1; // from 1
    double larghezza = 0;
    double h = 10;
    std::span<const SpanStilePDF> spans;
    const std::optional<TestataPrezziPDF>* testata = nullptr;
    std::vector<std::pair<double, double>> intestazioni_codice; // x extents of code headings
    std::vector<double> y_testate;                              // y of the header rows
    QStringList prefissi_codice;
    QStringList testi_frequenti;  // lower case
    TipiTestiPDF* tipi = nullptr; // the page's cell types met so far, when the caller keeps them
};

// A product as the assembly leaves it: the product and the working fields that the page reading
// uses and drops before the product leaves the reader.
struct RecordProdottoPDF {
    ProdottoPDF prodotto;
    bool nome_sopra = false; // the name lies above the price line
    QString etichetta;       // a short text on the price line that is not part of the name
    double y = 0;            // the anchor's y
};

// The product of one anchor's record, or nothing when the record holds no price. May change the
// text of the record's cells (a name whose code was split off).
std::optional<RecordProdottoPDF> prodotto_dal_record(IndiciCellePDF record, const AncoraPDF& ancora,
                                                     std::span<CellaPaginaPDF> celle,
                                                     const ContestoRecordPDF& contesto);
