#pragma once

// The goods lines of a PDF invoice, from the words of its pages. A PDF has no structure: the
// words of a page are grouped into visual lines, the header of the goods table gives the left
// edge of each column, and a line under it is split into code, description and the words under
// each right-hand column. Lines that do not fit the columns are read as free sequences of words
// by two row grammars. The tests that decide whether a row is goods, whether its numbers agree
// and whether a line continues the description above also live here. Nothing here needs a PDF:
// everything works on word lists.

#include "fatture/record_fattura.h"
#include "pdf/documento/pagina_pdf.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// One visual line: its words sorted by left edge.
using LineaParole = std::vector<ParolaPDF>;

// A header line's columns: role ("codice", "desc", "tipo", "um", "qta", "pu", "sconto", "tot",
// "iva", "barcode", "lotto") to the left edge of the header word that named it.
using MappaColonne = std::map<QString, double>;

// The words of one line under each right-hand column, by role, left to right.
using ParoleColonne = std::map<QString, QStringList>;

// What a line gives under a column map.
struct CelleLinea {
    QString sku;
    QString desc;
    ParoleColonne dx;
};

// The visual lines of a page, top to bottom. A word joins the line when its top is within the
// tolerance of the line's reference (which then moves halfway to that top); the tolerance
// follows the median word height: max(2.6, min(7, 0.48 × median)).
std::vector<LineaParole> linee_parole(const std::vector<ParolaPDF>& parole);

// The texts of the words that are not blank, left to right.
QStringList tokens(const LineaParole& linea);

// True when a document's text (its first 12,000 characters) has an invoice word (credit-note
// wording included) and a quantity word, or at least 2 goods rows were read; a text whose first
// 900 characters speak of a "listino" without "fattura", "copia analogica" or credit-note
// wording is a price list.
bool sembra_fattura_pdf(const QString& testo, int righe_merce);

// A column title in lower case, "à" and "ì" without accent, punctuation and line breaks as
// single blanks, trimmed.
QString norm_header(const QString& s);

// The role of a column title, or the empty text when it names none ("Desc." is a discount
// column, as any title with a word ending in "sc").
QString ruolo_header(const QString& testo);

// The column map of a header line (it names a quantity, a code and money, and gives a `qta`
// column), or nothing.
std::optional<MappaColonne> testata_tabella(const LineaParole& linea);

// The columns of a header line by the left edges of their titles (testata_tabella's map) and
// by their right edges (a title of several words, "Prezzo unitario", ends with its last word):
// where numbers stand flush right under titles that do not, their right edges tell their
// columns apart better than their left edges.
struct ColonneTestata {
    MappaColonne sinistre;
    MappaColonne destre;
};
std::optional<ColonneTestata> colonne_testata(const LineaParole& linea);

// The left edge 10 points before the leftmost of the `tipo`, `um` and `qta` columns; nothing
// when the map has none of them.
std::optional<double> x_taglio(const MappaColonne& cols);

// The right-hand column nearest to a word's left edge (the earlier column on a tie); empty when
// the map has no right-hand column.
QString colonna_dx(double x, const MappaColonne& cols);

// Left of the cut: the code (row numbers before it dropped) and the description; right of it,
// each word under its nearest column.
CelleLinea celle_da_linea(const LineaParole& linea, const MappaColonne& cols);

// The same cut, but each right-hand word under the column whose title's right edge (`destre`,
// from colonne_testata) is nearest to the word's right edge.
CelleLinea celle_da_linea_destra(const LineaParole& linea, const MappaColonne& cols,
                                 const MappaColonne& destre);

// The right-hand column a word ending at x stands in: the one whose title starts last at or
// before x (the leftmost column when x is left of every title). Numbers set flush right end
// inside their own column whether its title stands at the column's left or at its right.
QString colonna_dx_campata(double x, const MappaColonne& cols);

// The same cut, but each right-hand word under the column its right edge stands in
// (colonna_dx_campata).
CelleLinea celle_da_linea_campata(const LineaParole& linea, const MappaColonne& cols);

// An invoice line from the cells of a line, or nothing (no code, a VAT line, no quantity).
std::optional<RigaFattura> riga_da_celle(const QString& sku, const QString& desc,
                                         const ParoleColonne& dx);

// An invoice line from the tokens of a line by the row grammars: the layout with a type column,
// then the general layout.
std::optional<RigaFattura> riga_pdf_fallback(const QStringList& toks);

// The layout with a type column: a dotted code, description words, "Normale" or "Sconto merce",
// quantity, unit, prices and VAT.
std::optional<RigaFattura> riga_colonna_tipo(const QStringList& toks);

// The general layout: code, description, quantity before or after the unit, prices, VAT.
std::optional<RigaFattura> parse_sku_riga(const QStringList& toks);

// True when a line of 1 to 4 plain words (no number, at most 40 characters, no footer words,
// not the start of the totals area) only continues the description of the row above.
bool e_continuazione(const QStringList& toks);

// The title row of a VAT summary: it names the taxable amount and the tax (or VAT), and no
// quantity, code or description, so it is no line of a goods table's header ("Aliquota
// Imponibile Imposta", "% IVA Imponibile Imposta Totale").
bool testata_riepilogo_iva(const QString& testo);

// A line that starts the totals area: it begins with "Riepilogo", "Castelletto", "Totale",
// "Totali", "Imponibile", "Imposta", or it is a VAT summary's title row.
bool inizia_totali(const QString& testo);

// A line that ends the goods table: an end-of-table line (totals of the goods, VAT lines,
// deadlines), the VAT summary's heading ("Riepilogo IVA") or its title row. A line that only
// begins with "Totale" does not: subtotals of a delivery note stand inside some tables.
bool chiude_tabella_merce(const QString& testo);

// Row tests: quantity × unit price agrees with the amount (within 20%, or at a 30% discount);
// the row is goods (a code, a quantity, no expense or legal text, an allowed VAT rate).
bool riga_prezzi_ok(const std::optional<RigaFattura>& r);
bool riga_merce_ok(const std::optional<RigaFattura>& r);

// Appends a goods row with its VAT in display form; says whether it did.
bool accoda_riga(std::vector<RigaFattura>& righe, const std::optional<RigaFattura>& r);

// ---- Helpers --------------------------------------------------------------------------------

// The first word that reads as a number and does not end with "%".
std::optional<double> primo_numero(const QStringList& parole);
// The first word that is a unit of measure, as written; empty when none.
QString um_in(const QStringList& parole);
// A pack size ("ML", "250ML", "1,5L").
bool e_conf_size(const QString& tok);
// The unit's position in the body of a general-layout row, or nothing.
std::optional<qsizetype> indice_um_qta(const QStringList& corpo);
// A price-looking token: two decimals, not a thousands group, not a whole number.
bool sembra_prezzo_tok(const QString& tok);
// A word passed over after the unit when looking for the quantity (header words, "25/03").
bool salta_dopo_um(const QString& tok);
// A whole number of 1000 or more: a lot number or a year, not a quantity.
bool e_lotto_o_anno(double x);
// The first whole word of 12 to 14 digits, valid barcode or not; empty when none.
QString barcode_da_testo(const QString& testo);
// A description without the header words, single blanks, no blanks or dashes at its ends.
QString pulisci_desc_testata(const QString& s);
// The discount factors written in the words: 50+15 gives 0.425, 10% gives 0.9.
std::vector<double> fattori_sconto(const QStringList& parole);
// quantity × unit price × f agrees with the amount for f = 1 or one of the factors.
bool aritmetica_torna(std::optional<double> qta, std::optional<double> pu,
                      std::optional<double> tot, const std::vector<double>& fattori);
// (unit price, amount) found among the words for a quantity, when the columns are shifted;
// `extra` are discount words whose plain number is a percentage.
std::optional<std::pair<double, double>> calibra_numeri_riga(std::optional<double> qta,
                                                             const QStringList& parole,
                                                             const QStringList& extra = {});

// VAT, unit price and amount from the price tokens of a general-layout row.
struct IvaEPrezzi {
    QString iva;
    std::optional<double> prezzo_unitario;
    std::optional<double> totale;
};
IvaEPrezzi iva_e_prezzi(const QStringList& prezzi);
