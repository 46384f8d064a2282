#pragma once

// The words with which the PDF readers recognise a table header and the meaning of each column
// (description, prices and their kind, codes, barcodes, VAT rates, brands, sizes), the reading
// of one table row into its prices, and the price number of one cell. Pure functions of the
// texts they are given; every list and pattern is built once.

#include "pdf/documento/risultato_pdf.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

// Keyword lists: a label matches a list when, in lower case, it contains one of the entries.
const QStringList& KW_DESC_PDF();
const QStringList& KW_ESCL_DESC_PDF();
const QStringList& KW_PREZZO_PDF();
const QStringList& KW_ESCL_PREZZO_PDF();
const QStringList& KW_COD_PDF();
const QStringList& KW_EAN_PDF();
const QStringList& KW_MARCHIO_PDF();
// Size words of a header row, and of a single cell's role (which also takes "capacity").
const QStringList& KW_FORMATO_INTESTAZIONE_PDF();
const QStringList& KW_FORMATO_CELLA_PDF();
// Words that keep a barcode column out of the code columns of a header row.
const QStringList& KW_ESCL_COD_INTESTAZIONE_PDF();

// True when the lower-case text contains one of the entries.
bool contiene_voce_pdf(const QString& testo_minuscolo, const QStringList& voci);

// Wording patterns, any case.
const QRegularExpression& KW_PREZZO_PUBBLICO_PDF();    // public price
const QRegularExpression& RE_IVA_PAROLA_PDF();         // a VAT word
const QRegularExpression& RE_IVA_ESCLUSA_PDF();        // VAT excluded
const QRegularExpression& RE_IVA_INCLUSA_PDF();        // VAT included
const QRegularExpression& RE_LIVELLO_RIVENDITA_PDF();  // reseller price
const QRegularExpression& RE_FASCIA_PREZZO_PDF();      // price tier: the digit is group 1
const QRegularExpression& RE_ETICHETTA_QUANTITA_PDF(); // a quantity label

// What a column label says of its prices.
struct QualificatoriEtichettaPDF {
    std::optional<bool> iva_inclusa; // unset when the label says neither or both
    QString livello;                 // "pubblico", "rivendita" or ""
    std::optional<int> tier;         // the price tier, when the label names one
    QString pulita; // lower case, VAT wording and brackets taken out, white space single
    bool operator==(const QualificatoriEtichettaPDF&) const = default;
};

// What a header row says of one price column.
struct InfoColonnaPrezzoPDF {
    QString ruolo; // the label's level: "pubblico", "rivendita" or ""
    std::optional<bool> iva_inclusa;
    std::optional<int> tier;
    bool operator==(const InfoColonnaPrezzoPDF&) const = default;
};

// The columns of a price-list header, indexes from 0 over the header's cells. A map built from
// saved column positions has `prezzi_info` and `qta_min` empty.
struct MappaIntestazionePDF {
    int desc = -1;
    std::vector<int> prezzi;                         // public prices first, then left to right
    std::map<int, InfoColonnaPrezzoPDF> prezzi_info; // by price column
    std::map<int, int> qta_min;                      // tier → column of its minimum quantity
    std::vector<int> cod;
    std::vector<int> ean;
    std::vector<int> iva;
    std::vector<int> marchio;
    std::vector<int> formato;
    bool operator==(const MappaIntestazionePDF&) const = default;
};

// A cell's text with white space single and trimmed; nothing gives "".
QString testo_cella_pdf(const QString& cella);
QString testo_cella_pdf(const std::optional<QString>& cella);

// The price of one cell, or nothing. Zero and negative numbers come back as they are.
std::optional<double> prezzo_cella_pdf(const QString& testo);

QualificatoriEtichettaPDF qualificatori_etichetta_pdf(const QString& etichetta);

// True when the cleaned label names a VAT-rate column ("% IVA", "Aliquota IVA").
bool e_colonna_iva_pdf(const QString& pulita);

// The role of one cell's label: "desc", "prezzo", "cod", "ean", "iva", "formato", "marchio"
// or "".
QString ruolo_cella_pdf(const QString& etichetta);

// The header map of a row of cells, or nothing when the row is no price-list header.
std::optional<MappaIntestazionePDF> colonne_intestazione_pdf(std::span<const QString> celle);
std::optional<MappaIntestazionePDF>
colonne_intestazione_pdf(std::span<const std::optional<QString>> celle);

// The prices of one table row, in the map's order of price columns. `leggi` gives the text of
// the row's cell at a column index ("" for a missing cell).
std::vector<PrezzoPDF> prezzi_riga_pdf(const MappaIntestazionePDF& mappa,
                                       const std::function<QString(int)>& leggi);

// The quick test before the full header search: the text names a price and a description.
bool forse_testata_pdf(const QString& testo);
// Whether a row, or the row with the next one (`seguente`, none for the last row), looks like
// a header: forse_testata_pdf(riga) || forse_testata_pdf(riga + " " + *seguente), with each row
// lowered and searched once.
bool forse_testata_riga_pdf(const QString& riga, const QString* seguente);

// The words of the quick header test one row holds: a price word, a description word. The same
// as searching KW_PREZZO_PDF() and KW_DESC_PDF() in the row lowered, without lowering a copy.
struct VociTestataPDF {
    bool prezzo = false;
    bool desc = false;
};
VociTestataPDF voci_testata_pdf(const QString& riga);

// forse_testata_riga_pdf with each row's words already found by voci_testata_pdf, for a reader
// that tests every row of a page more than once.
bool forse_testata_riga_pdf(const QString& riga, VociTestataPDF voci, const QString* seguente,
                            const VociTestataPDF* voci_seguente);
