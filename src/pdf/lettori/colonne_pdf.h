#pragma once

// Table columns rebuilt from word positions: words of a row (or of a header written over a few
// rows) grouped into cells by the horizontal gaps between them, the search for a price-list
// header among a page's visual rows, the split of a header repeated side by side into one
// stripe per table, and the header column a cell stands under. Shared by the geometric reader,
// the learned layouts and the anchor reader.

#include "pdf/documento/righe_pdf.h"
#include "pdf/documento/vocabolario_pdf.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

// A cell: words that stand together on the page. The header cells of a column model carry no
// words, only their extent and text.
struct CellaParolePDF {
    double x0 = 0;
    double x1 = 0;
    std::vector<ParolaPDF> parole;
    QString testo;
};

// The text height and the cell gap of one page, from its visual rows.
struct MisureCellePDF {
    double altezza_testo = 10.0;
    double distanza_celle = 5.5;
};

// Text height: the median word height of the rows' words (element count / 2 of the sorted
// heights; 10 without words). Cell gap: max(4.5, 0.55 × text height).
MisureCellePDF misure_celle_pdf(std::span<const RigaVisivaPDF> righe);

// How a cell is split once grouped: not at all, between words of different kinds (a data
// row: a name beside its price), or between words whose labels name different columns.
enum class ModoCellePDF { Nessuno, Dati, Testata };

// The kind of a word: "sim" (a currency sign or symbol), "num" (a number, optionally with a
// trailing "%") or "txt".
QString tipo_parola_pdf(const QString& testo);

// Groups words into cells. A word joins the first cell (in order of creation) that ends at most
// `distanza` before it starts and that it reaches within `distanza`, so a label written over
// two lines is one cell. With a text height and a mode, every cell is then split at gaps of at
// least 0.3 text heights. A cell's text reads its words line by line (bands of 6 points),
// left to right. Cells come back sorted by x0.
std::vector<CellaParolePDF> gruppi_x_pdf(std::span<const ParolaPDF> parole, double distanza,
                                         std::optional<double> altezza_testo = std::nullopt,
                                         ModoCellePDF modo = ModoCellePDF::Nessuno);

// The cells of a data row, gruppi_x_pdf(parole, distanza, altezza_testo, ModoCellePDF::Dati)
// without each cell's words (`parole` left empty): for a reader that needs only where each
// cell stands and what it reads.
std::vector<CellaParolePDF> celle_riga_pdf(std::span<const ParolaPDF> parole, double distanza,
                                           double altezza_testo);

// The grouping of gruppi_x_pdf before any split, on indexes into `parole`: the cells in order
// of creation, each cell's words in order of x0. For a caller that needs only which words
// stand together, not the cells' texts.
std::vector<std::vector<size_t>> indici_gruppi_x_pdf(std::span<const ParolaPDF> parole,
                                                     double distanza);

// Splits a cell glued together by a gap wider than a blank but narrower than the cell gap. A
// cell of one word, or of words on several lines (centres spread over more than 4 points),
// stays whole.
std::vector<CellaParolePDF> dividi_gruppo_pdf(const CellaParolePDF& cella, double soglia,
                                              ModoCellePDF modo);

// A header found among the rows: how many rows it spans (1 to 3), its cells left to right and
// the column map of their texts (indexes over those cells).
struct TestataTrovataPDF {
    int righe = 0;
    std::vector<CellaParolePDF> celle;
    MappaIntestazionePDF cols;
};

// The header that starts at row k, spanning as many rows (up to 3) as still form one, or
// nothing.
std::optional<TestataTrovataPDF> trova_testata_pdf(std::span<const RigaVisivaPDF> righe, size_t k,
                                                   double distanza, double altezza_testo);

// One table of a header repeated side by side: its horizontal limits (the outer ones are
// ±1e9), its own header cells and their column map.
struct StrisciaTabellaPDF {
    double xa = -1e9;
    double xb = 1e9;
    std::vector<CellaParolePDF> celle;
    MappaIntestazionePDF cols;
};

// Splits a header whose roles repeat 4, 3 or 2 times into one stripe per table; one stripe over
// the whole width when they do not repeat. Nothing when a stripe's own cells form no header.
std::optional<std::vector<StrisciaTabellaPDF>>
strisce_da_testata_pdf(const std::vector<CellaParolePDF>& celle, const MappaIntestazionePDF& mappa);

// The header cell a cell from x0 to x1 stands under: the one it overlaps most, else the
// nearest; the first on ties; −1 without header cells.
int colonna_per_cella_pdf(double x0, double x1, std::span<const CellaParolePDF> celle);

// The column (header cell index, -1 for none) of each cell of a data row read under `testata`
// with the map `mappa`. Each cell stands under the header cell of colonna_per_cella_pdf; a
// cell under a price or VAT heading that holds three letters in a row and gives no price
// belongs to the description. A price or VAT column takes one number a row: when several
// cells that read as numbers land in one, the one that overlaps its heading most (else the
// nearest) keeps it, and each other one moves to the neighbouring heading on its side, where
// it competes again, never back to a column it left; a number with nowhere to go is in no
// column. A word beside the kept number that stands under no letter of the heading moves the
// same way into a column of text, else stays; a sign ("€") stays with the price. Headings
// are narrower than their columns: under a label printed to the left of its cell, a price
// flush right with one or two digits before the comma stands nearer the next heading, where
// the next price already stands; a number or a word that ends a long name after a run of
// blanks stands nearer the price heading than the name's.
std::vector<int> colonne_celle_riga_pdf(std::span<const CellaParolePDF> celle,
                                        std::span<const CellaParolePDF> testata,
                                        const MappaIntestazionePDF& mappa);
