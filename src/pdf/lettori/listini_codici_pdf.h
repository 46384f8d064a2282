#pragma once

// Two readers of price lists that repeat one fixed pattern on every page.
//
// The column list: columns headed Cod. (or Codice), Prodotto, Imballo, P.P., IVA and EAN. A
// product starts at its article code; its name is the text in the code's type size in the
// Prodotto column (the smaller description under it stays out), the EAN is printed at the right
// of the page, often in pieces, and a barcode only drawn as bars is taken from the drawing.
//
// The block list: two or three columns of blocks headed PARAF, EAN and CONF.; each block gives
// the name and the pack, then the internal code, the 9-digit PARAF code and the EAN on one line,
// with the price above the EAN.

#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/pdf_geometria.h"
#include "pdf/documento/risultato_pdf.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

// A whole text that is a measure: a number (decimals after a comma or point allowed), optional
// blanks and a unit (ml, cl, g, gr, kg, mg, l, lt, pz, pezzi, cps, cpr, caps), an optional full
// stop; any case.
const QRegularExpression& RE_MISURA_LISTINO_PDF();
// A whole word that is a VAT rate: 4, 5, 10 or 22, optional blanks, "%". The rate is group 1.
const QRegularExpression& RE_IVA_LISTINO_PDF();
// Pack units of the block list, lower case.
const QStringList& UNITA_CONF_PDF();
// Header and legend words of the block list, lower case, without full stops or colons at the
// ends.
const QStringList& TESTI_INTESTAZIONE_BLOCCHI();

// The top by which words and positioned records are grouped.
inline double alto_raggruppa_pdf(const ParolaPDF& p) {
    return p.y0;
}
inline double alto_raggruppa_pdf(const RecordPosizionato& r) {
    return r.y;
}

// Groups by top: the items sorted by top (equal tops keep their order); an item joins the
// current group while its top is within the tolerance of the top of the group's first item,
// else it starts a new group.
template <class T>
std::vector<std::vector<T>> raggruppa_y_pdf(std::vector<T> elementi, double tolleranza) {
    std::stable_sort(elementi.begin(), elementi.end(), [](const T& a, const T& b) {
        return alto_raggruppa_pdf(a) < alto_raggruppa_pdf(b);
    });
    std::vector<std::vector<T>> gruppi;
    for (T& e : elementi) {
        if (gruppi.empty() ||
            alto_raggruppa_pdf(e) - alto_raggruppa_pdf(gruppi.back().front()) > tolleranza)
            gruppi.emplace_back();
        gruppi.back().push_back(std::move(e));
    }
    return gruppi;
}

// Among the header words whose top lies more than 2 points above y, the one nearest
// horizontally (its left edge to x), then nearest vertically; nothing when none is above.
std::optional<ParolaPDF> header_sopra_pdf(const std::vector<ParolaPDF>& intestazioni, double x,
                                          double y);

// (name, measure) of one column-list row, from the page's spans: the spans in the code's type
// size, in the name band (start included, end excluded) and from 22 points above to 12 below
// the code's top. The name is the lines near the one nearest the code, the measure the measure
// span nearest the code, added to the name when the name does not hold it already.
std::pair<QString, QString> nome_listino_codici_pdf(const std::vector<RigaTestoPDF>& spans,
                                                    double alto_codice, double inizio_banda,
                                                    double fine_banda, double size_codice);

// The column bands of a block-list page from its EAN words: their left edges clustered by the
// column threshold (the larger of 40 points and 12% of the page width; 600 points wide when the
// width is 0), each band starting 55 points left of its cluster's mean (never below 0) and
// ending where the next starts; the last ends at the page width (its start plus 200 when the
// width is 0).
std::vector<BandaColonna> bande_colonne_ean_pdf(const std::vector<ParolaPDF>& ean,
                                                double larghezza_pagina);

// True when the page's words hold PARAF, EAN and CONF. (or CONF).
bool pagina_listino_blocchi_pdf(const std::vector<ParolaPDF>& parole);

// The products of the column-list reader over the whole document; it does not discard rows.
std::vector<ProdottoPDF> prodotti_da_listino_codici_pdf(DocumentoPDF& documento);

// The products of the block-list reader over the whole document; empty unless some page is a
// block-list page. It does not discard rows.
std::vector<ProdottoPDF> prodotti_da_listino_blocchi_pdf(DocumentoPDF& documento);
