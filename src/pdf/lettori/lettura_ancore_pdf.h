#pragma once

// The anchor reader page by page: on each page the barcodes written in digits (the anchors) are
// split into columns, each column is cut into one band per anchor, the cells of each band make
// one product, and then the names that only make sense across records are mended: the title of
// a small table with the colour of its row, the base name of variants listed under it, the
// section in front of names that would otherwise be equal.
//
// Measures are PDF points, y growing downwards; h is the page's text height.

#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/righe_pdf.h"
#include "pdf/documento/risultato_pdf.h"
#include "pdf/lettori/ancore_pdf.h"
#include "pdf/lettori/record_ancore_pdf.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

// The anchor reading: page number (from 1) → that page's products in page order; a page
// without products has no entry.
using LetturaAncorePDF = std::map<int, std::vector<ProdottoPDF>>;

// Reads the pages given (numbers from 1; every page when absent). A page that fails is left
// out; the other pages are read all the same. Nothing when the document's rows cannot be made.
LetturaAncorePDF prodotti_da_ancore_pdf(DocumentoPDF& documento,
                                        const std::optional<std::set<int>>& pagine = std::nullopt);

// What the reading of one page needs: its rows and measures, and what is read from the page
// itself (the styled spans, drawn rules and photos). With `pagina` set those three are read from
// it once the page is known to hold anchors (the photos only if a column's gaps need them);
// otherwise the given lists are used as they are.
struct PaginaAncorePDF {
    int numero = 1; // from 1
    double larghezza = 0;
    double h = 10;
    double tolleranza = 3;            // row tolerance
    std::vector<RigaVisivaPDF> righe; // the rows that are not running headers or footers
    PaginaPDF* pagina = nullptr;
    std::vector<SpanStilePDF> spans;
    std::vector<SeparatorePDF> separatori;
    std::vector<RettangoloPDF> foto;
};

// The document's price header, sought the first time it is asked for.
using TestataDocumentoPDF = std::function<const std::optional<TestataPrezziPDF>&()>;

// The products of one page, working fields dropped; names are not yet told apart across pages.
std::vector<ProdottoPDF> prodotti_pagina_ancore(PaginaAncorePDF pagina,
                                                const TestataDocumentoPDF& testata);

// For each anchor, the index of the column that holds it.
std::vector<size_t> colonna_di_ogni_ancora(std::span<const AncoraPDF> ancore,
                                           std::span<const ColonnaAncorePDF> colonne);

// The column a price or code cell moves to when cutting halfway between two cards put it into
// the right-hand card: back to the barcode on its left, only when the barcode of the column it
// fell into is farther. `limiti` are the x limits (minus infinity, the boundaries, plus
// infinity); `colonna_ancora` gives each anchor's column; `fa_ancora` tells a cell that spells
// an anchor.
std::optional<size_t> colonna_del_campo(const CellaPaginaPDF& cella, const TipoCellaPDF& tipo,
                                        bool fa_ancora, std::span<const AncoraPDF> ancore,
                                        std::span<const size_t> colonna_ancora,
                                        std::span<const double> limiti, double h);

// Section titles written much larger than the body text.
struct TitoliGrandiPDF {
    std::vector<size_t> celle;                       // the large cells, ascending indexes
    std::vector<std::pair<double, QString>> sezioni; // (y of the title's first cell, text), by y
};
TitoliGrandiPDF titoli_grandi(std::span<const CellaPaginaPDF> celle,
                              std::span<const SpanStilePDF> spans);

// True for the heading of a table column ("Codice", "€", "Barcode", "Q.tà", "Unità imb.").
bool e_intestazione_colonna(const QString& testo);

// The rows that name a small table (a title beside the column headings): (row y, title), by y.
std::vector<std::pair<double, QString>> titoli_di_tabella(std::span<const CellaPaginaPDF> celle);

// The words of the colours a small table lists its rows by.
const QStringList& COLORI_RIGA();

// Rows of a small table are named by the table's title and their colour; a footnote or the next
// table's title read as a name takes this table's title. `prodotti` are a column's.
void sistema_righe_tabella(std::vector<RecordProdottoPDF>& prodotti,
                           std::span<const CellaPaginaPDF> celle);

// A VAT rate printed right of a price goes to the barcode on its left. `prodotti` are the
// page's.
void completa_iva_sulla_riga(std::vector<RecordProdottoPDF>& prodotti,
                             std::span<const CellaPaginaPDF> celle,
                             std::span<const AncoraPDF> ancore);

// A product named only by a colour takes its section in front.
void nome_colore_con_sezione(std::vector<RecordProdottoPDF>& prodotti);

// Records without a title of their own (a variant, a second pack size) take the name of the
// titled record above them. `prodotti` are a column's, in order of y.
void collega_varianti(std::vector<RecordProdottoPDF>& prodotti, double h);

// Equal names under different sections take their section in front, across the whole reading.
void disambigua_nomi(LetturaAncorePDF& lettura);

// The lower-case words of a name (letters a-z, à-ÿ and digits) longer than one character.
QSet<QString> parole_nome(const QString& nome);
