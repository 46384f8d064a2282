/*
 * Works out how pieces of a page stand to one another and uses that to hand barcodes to products
 * that have none. Records and products become PezzoPDF boxes with their missing edges filled in,
 * and the row, distance and tolerance tests read those boxes. Two independent passes assign codes:
 * one walks the products from the top and looks inside column bands, the other ranks product and
 * barcode pairs by cost. Both leave a code already present untouched and change nothing else in a
 * product. Apart from one regular expression, no state outlives a call.
 */
#include "pdf/documento/pdf_geometria.h"

#include "core/numeri.h"
#include "pdf/documento/risultato_pdf.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <tuple>

double centro_x_pdf(const RecordPosizionato& r) {
    const double x2 = r.x2 != 0 ? r.x2 : r.x;
    return (r.x + x2) / 2;
}

double soglia_colonna_pdf(std::span<const RecordPosizionato> pezzi, double larghezza_pagina) {
    double w = larghezza_pagina;
    // Written as a negation so that a NaN width falls through to the records too, as zero and
    // negative widths do.
    if (!(w > 0)) {
        w = 0;
        for (const auto& r : pezzi) {
            if (r.pw != 0) {
                w = r.pw;
                break;
            }
        }
    }
    if (!(w > 0)) {
        w = 0;
        for (const auto& r : pezzi)
            w = std::max(w, r.x2 != 0 ? r.x2 : r.x);
    }
    if (!(w > 0))
        w = 600;
    // A 600 point page gives 72; the floor of 40 takes over below a width of about 333.
    return std::max(40.0, 0.12 * w);
}

double soglia_colonna_pdf(std::initializer_list<RecordPosizionato> pezzi, double larghezza_pagina) {
    // The span only borrows the list's array, which lives until the caller's full expression ends,
    // so it must not be stored.
    return soglia_colonna_pdf(std::span<const RecordPosizionato>(pezzi.begin(), pezzi.size()),
                              larghezza_pagina);
}

bool stessa_colonna_pdf(const RecordPosizionato& a, const RecordPosizionato& b) {
    return std::abs(centro_x_pdf(a) - centro_x_pdf(b)) <= soglia_colonna_pdf({a, b});
}

RecordPosizionato posizione_prodotto(const ProdottoPDF& p) {
    // After this step a coordinate that is really 0 and a missing one look the same.
    return {.x = p.x.value_or(0),
            .x2 = p.x2.value_or(0),
            .y = p.y.value_or(0),
            .y2 = p.y2.value_or(0),
            .size = p.size.value_or(0),
            .pw = p.pw.value_or(0)};
}

PezzoPDF::PezzoPDF(const RecordPosizionato& r) : record(true), size(r.size), pw(r.pw) {
    box.x0 = r.x;
    box.y0 = r.y;
    box.x1 = r.x2 != 0 ? r.x2 : r.x;
    box.y1 = r.y2 != 0 ? r.y2 : r.y + r.size;
    // Keeps a record's box from having no height, which the strict overlap test would treat as
    // touching nothing at its own top. With y 100 and neither y2 nor size, the bottom becomes 101.
    if (!(box.y1 > box.y0))
        box.y1 = box.y0 + std::max(r.size, 1.0);
}

PezzoPDF::PezzoPDF(const ProdottoPDF& p) : PezzoPDF(posizione_prodotto(p)) {}

bool sovrapposizione_y(const PezzoPDF& a, const PezzoPDF& b) {
    return std::min(a.box.y1, b.box.y1) > std::max(a.box.y0, b.box.y0);
}

double distanza_y(const PezzoPDF& a, const PezzoPDF& b) {
    if (sovrapposizione_y(a, b))
        return 0;
    // Without overlap the lower top minus the upper bottom is the gap, whatever the argument
    // order: 10 to 20 and 25 to 30 give 5. Boxes that just touch give 0 here.
    return std::max(a.box.y0, b.box.y0) - std::min(a.box.y1, b.box.y1);
}

double tolleranza_y(std::span<const PezzoPDF> pezzi, double k, double minimo) {
    bool record = false;
    double size = 0;
    for (const PezzoPDF& p : pezzi) {
        if (!p.record)
            continue;
        // The first record replaces the starting value, so a record of size 0 counts as 0 and not
        // as the 8 kept for plain boxes. With k 1.2 and minimum 3, size 10 gives 12 and size 0
        // gives 3.
        size = record ? std::max(size, p.size) : p.size;
        record = true;
    }
    if (!record)
        size = 8;
    return std::max(minimo, size * k);
}

double tolleranza_y(std::initializer_list<PezzoPDF> pezzi, double k, double minimo) {
    return tolleranza_y(std::span<const PezzoPDF>(pezzi.begin(), pezzi.size()), k, minimo);
}

bool stessa_riga_pdf(const PezzoPDF& a, const PezzoPDF& b, double k) {
    return sovrapposizione_y(a, b) || distanza_y(a, b) <= tolleranza_y({a, b}, k);
}

double pagina_w_pdf(std::span<const PezzoPDF> pezzi) {
    for (const PezzoPDF& p : pezzi) {
        if (p.record && p.pw != 0)
            return p.pw;
    }
    return 0;
}

double pagina_w_pdf(std::initializer_list<PezzoPDF> pezzi) {
    return pagina_w_pdf(std::span<const PezzoPDF>(pezzi.begin(), pezzi.size()));
}

std::vector<BandaColonna> bande_colonna_prodotti(const std::vector<ProdottoPDF>& prodotti) {
    const size_t n = prodotti.size();
    std::vector<PezzoPDF> pezzi(prodotti.begin(), prodotti.end());
    double distanza_riga = 90;
    if (n >= 2) {
        const auto [basso, alto] = std::minmax_element(
            pezzi.begin(), pezzi.end(),
            [](const PezzoPDF& a, const PezzoPDF& b) { return a.box.y0 < b.box.y0; });
        const double estensione = alto->box.y0 - basso->box.y0;
        // Tops from 100 to 700 give 108 points; a spread of 100 would give 18 and is raised to 40.
        if (estensione > 0)
            distanza_riga = std::max(40.0, 0.18 * estensione);
    }
    std::vector<BandaColonna> bande;
    bande.reserve(n);
    std::vector<double> colonne;
    for (size_t i = 0; i < n; ++i) {
        const PezzoPDF& p = pezzi[i];
        const double px = p.box.x0;
        const double py = p.box.y0;
        colonne.clear();
        for (size_t j = 0; j < n; ++j) {
            const PezzoPDF& q = pezzi[j];
            // The product itself is let in first, so the column list cannot be empty below. The
            // factor 8 makes the row test generous: with font size 10 it accepts gaps up to 80
            // points.
            if (j == i || std::abs(q.box.y0 - py) < distanza_riga || stessa_riga_pdf(p, q, 8))
                colonne.push_back(arrotonda_pari(q.box.x0, 1));
        }
        std::sort(colonne.begin(), colonne.end());
        colonne.erase(std::unique(colonne.begin(), colonne.end()), colonne.end());
        // The columns hold rounded edges, so the product's own column is found as the nearest one,
        // not by equality.
        size_t c = 0;
        for (size_t j = 1; j < colonne.size(); ++j) {
            if (std::abs(colonne[j] - px) < std::abs(colonne[c] - px))
                c = j;
        }
        BandaColonna banda;
        // With columns at 50, 200 and 350, the product at 200 gets 125 to 275. The one at 50
        // starts at -10, and the one at 350 with right edge 400 ends at 570.
        banda.sinistra = c == 0 ? px - 60 : (colonne[c - 1] + px) / 2;
        banda.destra =
            c + 1 == colonne.size() ? std::max(p.box.x1, px + 180) + 40 : (px + colonne[c + 1]) / 2;
        bande.push_back(banda);
    }
    return bande;
}

void assegna_barcode_disegnati(std::vector<ProdottoPDF>& prodotti,
                               std::vector<BarcodePosizionato> liberi) {
    if (prodotti.empty() || liberi.empty())
        return;
    // Bands depend on positions alone, so one computation serves the whole pass; they are indexed
    // like the products, not like the visiting order.
    const std::vector<BandaColonna> bande = bande_colonna_prodotti(prodotti);
    std::vector<size_t> ordine(prodotti.size());
    std::iota(ordine.begin(), ordine.end(), size_t{0});
    std::stable_sort(ordine.begin(), ordine.end(), [&](size_t a, size_t b) {
        const RecordPosizionato pa = posizione_prodotto(prodotti[a]);
        const RecordPosizionato pb = posizione_prodotto(prodotti[b]);
        return std::tie(pa.y, pa.x) < std::tie(pb.y, pb.x);
    });
    std::vector<size_t> candidati;
    for (size_t i : ordine) {
        if (liberi.empty())
            break;
        ProdottoPDF& prodotto = prodotti[i];
        if (!prodotto.barcode.isEmpty())
            continue;
        const PezzoPDF p(prodotto);
        const BandaColonna& banda = bande[i];
        candidati.clear();
        for (size_t j = 0; j < liberi.size(); ++j) {
            const double cx = centro_x_pdf(liberi[j]);
            if (cx >= banda.sinistra && cx <= banda.destra)
                candidati.push_back(j);
        }
        // Inside the band the vertical distance should decide, so 100 points sideways cost 8; in
        // the search over all free barcodes they cost 120.
        const double peso_x = candidati.empty() ? 1.2 : 0.08;
        if (candidati.empty()) {
            candidati.resize(liberi.size());
            std::iota(candidati.begin(), candidati.end(), size_t{0});
        }
        size_t migliore = candidati.front();
        double costo_migliore = 0;
        bool primo = true;
        for (size_t j : candidati) {
            const BarcodePosizionato& b = liberi[j];
            const double dy = b.y - p.box.y0;
            double costo = std::abs(dy);
            // A negative dy means the barcode starts above the product. With a largest font size
            // of 10, one 30 points above costs 30 plus 50, more than one 60 points below.
            if (-dy > tolleranza_y({b, p}, 2))
                costo += tolleranza_y({b, p}, 5);
            costo += std::abs(b.x - p.box.x0) * peso_x;
            // The strict comparison keeps the earlier barcode on equal costs.
            if (primo || costo < costo_migliore) {
                migliore = j;
                costo_migliore = costo;
                primo = false;
            }
        }
        prodotto.barcode = liberi[migliore].barcode;
        // Erasing shifts the later indices, which is why the candidates are rebuilt for each
        // product. The list is this function's own copy, so the caller's stays whole.
        liberi.erase(liberi.begin() + static_cast<std::ptrdiff_t>(migliore));
    }
}

void assegna_barcode_schede(std::vector<ProdottoPDF>& prodotti,
                            std::span<const BarcodePosizionato> barcode,
                            std::span<const PezzoPDF> linee) {
    const bool manca = std::any_of(prodotti.begin(), prodotti.end(),
                                   [](const ProdottoPDF& p) { return p.barcode.isEmpty(); });
    if (!manca || barcode.empty())
        return;
    std::set<QString> gia_letti;
    for (const ProdottoPDF& p : prodotti) {
        if (!p.barcode.isEmpty())
            gia_letti.insert(p.barcode);
    }
    // These pointers refer to the caller's barcodes, which must stay in place during the call.
    std::vector<const BarcodePosizionato*> disponibili;
    for (const BarcodePosizionato& b : barcode) {
        if (!gia_letti.count(b.barcode))
            disponibili.push_back(&b);
    }
    // The barcode index counts in the filtered list of available barcodes, not in the list passed
    // in; top and left edge serve only to break ties.
    struct Coppia {
        double costo;
        double top;
        double sinistra;
        size_t prodotto;
        size_t barcode;
    };
    std::vector<Coppia> coppie;
    for (size_t i = 0; i < prodotti.size(); ++i) {
        const ProdottoPDF& prodotto = prodotti[i];
        if (!prodotto.barcode.isEmpty())
            continue;
        const RecordPosizionato p = posizione_prodotto(prodotto);
        // The card's text block: its own line and the lines that start where it starts.
        double sinistra = p.x;
        double destra = p.x2 != 0 ? p.x2 : p.x;
        for (const PezzoPDF& l : linee) {
            if (std::abs(l.box.x0 - p.x) <= 6 && l.box.y0 >= p.y - 45 && l.box.y0 <= p.y + 25) {
                sinistra = std::min(sinistra, l.box.x0);
                destra = std::max(destra, l.box.x1);
            }
        }
        const double alto = p.y;
        // The lines gathered above widen the block sideways only; its vertical extent stays that
        // of the card's own line.
        const double basso = p.y2 != 0 ? p.y2 : p.y + (p.size != 0 ? p.size : 7);
        for (size_t j = 0; j < disponibili.size(); ++j) {
            const BarcodePosizionato& b = *disponibili[j];
            const double b_destra = b.x2 != 0 ? b.x2 : b.x;
            // Horizontal overlap costs nothing. For a block from 50 to 200, a barcode starting at
            // 210 costs 10, while one ending at 40 costs 60.
            double costo_x = 0;
            if (b_destra < sinistra)
                costo_x = 6 * (sinistra - b_destra);
            else if (b.x > destra)
                costo_x = b.x - destra;
            double gap_y = 0;
            if (b.y > basso)
                gap_y = b.y - basso;
            else if (b.y2 < alto)
                gap_y = alto - b.y2;
            // The 400 limit applies to the horizontal cost alone, so it reaches 400 points to the
            // right but only about 66 to the left.
            if (gap_y > 60 || costo_x > 400)
                continue;
            // Vertical distance weighs half as much again: 10 points below cost as much as 15 to
            // the right.
            coppie.push_back({costo_x + 1.5 * gap_y, p.y, p.x, i, j});
        }
    }
    std::stable_sort(coppie.begin(), coppie.end(), [](const Coppia& a, const Coppia& b) {
        return std::tie(a.costo, a.top, a.sinistra) < std::tie(b.costo, b.top, b.sinistra);
    });
    std::vector<bool> prodotto_usato(prodotti.size());
    std::vector<bool> barcode_usato(disponibili.size());
    // Going from the cheapest pair up, a card loses a barcode to a nearer card and may still get
    // its next choice; it stays without one when its pairs run out.
    for (const Coppia& c : coppie) {
        if (prodotto_usato[c.prodotto] || barcode_usato[c.barcode])
            continue;
        prodotto_usato[c.prodotto] = true;
        barcode_usato[c.barcode] = true;
        prodotti[c.prodotto].barcode = disponibili[c.barcode]->barcode;
    }
}

const QRegularExpression& RE_CODICE_FINE_RIGA_PDF() {
    // Built on the first call and shared afterwards. "Vite | AB12*" yields AB12, while "Vite |
    // TOTALE" fails for want of a digit and "Vite - A12" for want of a second capital. The Unicode
    // option lets the blanks include no-break spaces.
    static const QRegularExpression re(
        QStringLiteral("[|\\-\\x{2013}]\\s*([A-Z]{2,}[A-Z0-9]*[0-9][A-Z0-9]*)\\*?\\s*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}
