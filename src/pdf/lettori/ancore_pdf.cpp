/*
 * Turns the words of a PDF page into anchors, which are the barcodes found on it, and then into
 * the horizontal bands that hold one record each. Words become cells, cells of one row are joined
 * into barcodes, anchors fall into columns by their left edge, and limits are then sought between
 * columns and between the anchors of one column. The last step needs the anchors in the order
 * confini_y returns them, since its limits match that order. Text style, drawn rules and photos
 * are read from the page separately, to describe cells or to weigh the gaps. Apart from the photo
 * list that FotoPaginaPDF keeps after its first use, each step works only on what it is given.
 */
#include "pdf/lettori/ancore_pdf.h"

#include "core/numeri.h"
#include "pdf/documento/espressioni_ancore.h"
#include "pdf/lettori/colonne_pdf.h"
#include "pdf/lettori/tabella_ean_pdf.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace {

bool contiene_una(const QString& testo, QStringView caratteri) {
    return std::any_of(testo.begin(), testo.end(), [&](QChar c) { return caratteri.contains(c); });
}

QString cifre_di(const QString& testo) {
    QString cifre;
    for (QChar c : testo)
        if (c >= u'0' && c <= u'9')
            cifre += c;
    return cifre;
}

// The scan of ean_in_riga over the cells' texts.
std::vector<EanInRigaPDF> ean_nei_testi(const std::vector<QString>& testi) {
    // An inch mark: a straight or curly double quote or an apostrophe.
    static constexpr QStringView POLLICI = u"\"“”'’";
    std::vector<EanInRigaPDF> trovati;
    const size_t n = testi.size();
    size_t i = 0;
    // Tries up to four neighbouring cells from each start. A later success replaces an earlier
    // one, so the longest join wins: cells of 7, 5 and 1 digits are tried at 12 and again at 13.
    // The search then resumes after the last cell used, so no cell serves two codes.
    while (i < n) {
        std::optional<EanInRigaPDF> candidato;
        QString cifre;
        bool pollici = false;
        for (size_t j = i; j < n && j <= i + 3; ++j) {
            if (!RE_SOLO_NUMERI_ANC().match(testi[j]).hasMatch())
                break;
            cifre += cifre_di(testi[j]);
            // The mark is remembered for the whole join. It rules out the 12-digit reading, where
            // sizes in inches could pass for part of a code, but a join of 13 digits is still
            // tried.
            pollici = pollici || contiene_una(testi[j], POLLICI);
            QString ean;
            if (cifre.size() == 13) {
                ean = ean13_da_pezzi(cifre);
            } else if (cifre.size() == 12 && !pollici) {
                // Two cells side by side with the same six digits add up to 12 but are not taken
                // as one code: 123456 next to 123456 gives no candidate here.
                const bool stesse_sei = j == i + 1 && cifre_di(testi[i]).size() == 6 &&
                                        cifre_di(testi[i]) == cifre_di(testi[j]);
                if (!stesse_sei)
                    ean = ean13_da_pezzi(cifre);
            }
            if (!ean.isEmpty())
                candidato = EanInRigaPDF{i, j, ean};
        }
        if (candidato) {
            i = candidato->ultima + 1;
            trovati.push_back(std::move(*candidato));
        } else {
            ++i;
        }
    }
    return trovati;
}

// x0 of the column's leftmost anchor.
double x0_minimo(const ColonnaAncorePDF& colonna) {
    // An empty column would give infinity; colonne_ancore puts at least one anchor in each column
    // it makes.
    double m = std::numeric_limits<double>::infinity();
    for (const AncoraPDF& a : colonna)
        m = std::min(m, a.x0);
    return m;
}

// The higher of the two middle values for an even count.
double valore_medio(std::vector<double> valori) {
    // Needs at least one value. Of 10, 20, 30 and 40 it picks index 2, which is 30; being a middle
    // value, it is not pulled away by one unusually tall or short record.
    std::sort(valori.begin(), valori.end());
    return valori[valori.size() / 2];
}

// Guards the rule search against broken coordinates: an infinite end would pass the minimum width
// test and become a rule without end.
bool leggibile(std::initializer_list<double> valori) {
    return std::all_of(valori.begin(), valori.end(), [](double v) { return std::isfinite(v); });
}

} // namespace

// Splits each row into cells at the horizontal gaps judged by distanza. The cell's box is the
// union of its words' boxes, so y is the centre of that box, while riga_y keeps the y of the
// source row: ancore_pagina regroups cells by the latter.
std::vector<CellaPaginaPDF> celle_pagina(std::span<const RigaVisivaPDF> righe, double distanza) {
    std::vector<CellaPaginaPDF> celle;
    for (const RigaVisivaPDF& riga : righe) {
        for (CellaParolePDF& gruppo : gruppi_x_pdf(riga.parole, distanza)) {
            if (gruppo.parole.empty())
                continue;
            CellaPaginaPDF c;
            c.x0 = gruppo.x0;
            c.x1 = gruppo.x1;
            c.y0 = gruppo.parole.front().y0;
            c.y1 = gruppo.parole.front().y1;
            for (const ParolaPDF& p : gruppo.parole) {
                c.y0 = std::min(c.y0, p.y0);
                c.y1 = std::max(c.y1, p.y1);
            }
            c.y = (c.y0 + c.y1) / 2;
            c.riga_y = riga.y;
            c.testo = gruppo.testo.simplified();
            // Must come after the loop over the words, because the move empties the group.
            c.parole = std::move(gruppo.parole);
            celle.push_back(std::move(c));
        }
    }
    return celle;
}

// Collects the non-blank text spans with their box, size, bold and italic, for stile_cella and
// corsivo_cella to match against cells by position.
std::vector<SpanStilePDF> spans_pagina(PaginaPDF& pagina) {
    std::vector<SpanStilePDF> spans;
    // Only pages written left to right along the x axis are read. Others give no spans, so their
    // cells keep the default style and are never italic.
    if (pagina.direzione() != std::pair{1, 0})
        return spans;
    for (const BloccoPDF& blocco : pagina.blocchi().blocks) {
        if (blocco.tipo != TipoBlocco::Testo)
            continue;
        for (const LineaPDF& linea : blocco.linee)
            for (const SpanPDF& s : linea.spans) {
                if (s.testo.trimmed().isEmpty())
                    continue;
                const QString font = s.font.toLower();
                SpanStilePDF out;
                out.x0 = s.bbox.x0;
                out.y0 = s.bbox.y0;
                out.x1 = s.bbox.x1;
                out.y1 = s.bbox.y1;
                // An unreadable size counts as 0, so it cannot win the maximum taken in
                // stile_cella.
                out.size = std::isfinite(s.size) ? s.size : 0;
                // The flags alone are not enough: a font may show its weight or slant only in its
                // name, so the lowered name is searched as well.
                out.grassetto =
                    (s.flags & FLAG_GRASSETTO) || font.contains(u"bold") || font.contains(u"black");
                out.corsivo = (s.flags & FLAG_CORSIVO) || font.contains(u"italic") ||
                              font.contains(u"oblique") || font.contains(u"-it") ||
                              font.contains(u"ital");
                spans.push_back(out);
            }
    }
    return spans;
}

namespace {

bool span_dentro(const CellaPaginaPDF& c, const SpanStilePDF& s) {
    const double sovrapposto = std::min(c.x1, s.x1) - std::max(c.x0, s.x0);
    const double centro = (s.y0 + s.y1) / 2;
    return sovrapposto > 0.5 && centro >= c.y0 - 1 && centro <= c.y1 + 1;
}

} // namespace

// Takes the largest size among the cell's spans, and bold as soon as one of them is bold. With no
// matching span the default style comes back.
StileCellaPDF stile_cella(const CellaPaginaPDF& cella, std::span<const SpanStilePDF> spans) {
    StileCellaPDF stile;
    for (const SpanStilePDF& s : spans)
        if (span_dentro(cella, s)) {
            stile.size = std::max(stile.size, s.size);
            stile.grassetto = stile.grassetto || s.grassetto;
        }
    return stile;
}

// Stricter than the bold test: every span in the cell must be italic, and there must be at least
// one, so a cell without spans is not italic.
bool corsivo_cella(const CellaPaginaPDF& cella, std::span<const SpanStilePDF> spans) {
    bool dentro = false;
    for (const SpanStilePDF& s : spans)
        if (span_dentro(cella, s)) {
            if (!s.corsivo)
                return false;
            dentro = true;
        }
    return dentro;
}

// The cells must already run left to right, since nothing is sorted here; prima and ultima in the
// result are indexes into this row.
std::vector<EanInRigaPDF> ean_in_riga(std::span<const CellaPaginaPDF> riga) {
    std::vector<QString> testi;
    for (const CellaPaginaPDF& c : riga)
        testi.push_back(c.testo);
    return ean_nei_testi(testi);
}

namespace {

// A word that can stand in a cell of digits only: every character one the cell may hold.
bool parola_di_cifre(const QString& testo) {
    static constexpr QStringView AMMESSI = u".-\"'’“”";
    // An empty word passes too, and adds no digits.
    return std::all_of(testo.begin(), testo.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || c.isSpace() || AMMESSI.contains(c);
    });
}

qsizetype conta_cifre(const QString& testo) {
    return std::count_if(testo.begin(), testo.end(),
                         [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

// A cheap test on digit counts, to be made before cells and anchors are built. True only means
// that enough digits lie close together, not that a barcode is there. The threshold is 12 because
// that is the shortest join ean_nei_testi tries.
bool ancore_possibili(std::span<const RigaVisivaPDF> righe, double distanza) {
    std::vector<std::pair<double, qsizetype>> cifre_righe; // (row y, digits in its digit cells)
    for (const RigaVisivaPDF& riga : righe) {
        if (riga.ripetuta)
            continue;
        std::vector<qsizetype> cifre(riga.parole.size(), -1); // -1: a word of other characters
        bool qualcuna = false;
        for (size_t i = 0; i < riga.parole.size(); ++i) {
            if (!parola_di_cifre(riga.parole[i].testo))
                continue;
            cifre[i] = conta_cifre(riga.parole[i].testo);
            qualcuna = qualcuna || cifre[i] > 0;
        }
        // Rows without a single digit are dropped before the costlier grouping into cells.
        if (!qualcuna)
            continue;
        // A row whose y cannot be compared cannot be sorted or chained either, so the answer leans
        // to the full search.
        if (!std::isfinite(riga.y))
            return true;
        qsizetype somma = 0;
        for (const std::vector<size_t>& cella : indici_gruppi_x_pdf(riga.parole, distanza)) {
            qsizetype della_cella = 0;
            for (const size_t i : cella) {
                // One word with other characters spoils its whole cell, as a cell must be all
                // digits to take part in a join; the digits counted so far are thrown away.
                if (cifre[i] < 0) {
                    della_cella = 0;
                    break;
                }
                della_cella += cifre[i];
            }
            somma += della_cella;
        }
        if (somma > 0)
            cifre_righe.emplace_back(riga.y, somma);
    }
    std::sort(cifre_righe.begin(), cifre_righe.end());
    qsizetype insieme = 0;
    for (size_t k = 0; k < cifre_righe.size(); ++k) {
        // ancore_pagina merges rows whose y rounds to the same decimal, so digits of nearly level
        // rows must be added up here too. Rows at 100.0 and 100.1 with 7 and 6 digits reach 13 and
        // pass; at 100.0 and 100.5 the sum restarts and neither is enough.
        if (k > 0 && cifre_righe[k].first - cifre_righe[k - 1].first > 0.2)
            insieme = 0;
        insieme += cifre_righe[k].second;
        if (insieme >= 12)
            return true;
    }
    return false;
}

std::vector<AncoraPDF> ancore_pagina(std::span<const CellaPaginaPDF> celle) {
    // Rows by riga_y to one decimal, top to bottom; page order inside a row until sorted.
    // The cells of one row come one after the other: their key is worked out once.
    std::map<double, std::vector<size_t>> righe;
    // The pointer stays good while rows are added, because std::map does not move its elements. It
    // is null only for the first cell, which also keeps k - 1 in range.
    std::vector<size_t>* riga = nullptr;
    for (size_t k = 0; k < celle.size(); ++k) {
        if (!riga || celle[k].riga_y != celle[k - 1].riga_y)
            riga = &righe[arrotonda_pari(celle[k].riga_y, 1)];
        riga->push_back(k);
    }

    std::vector<AncoraPDF> ancore;
    std::set<QString> visti;
    for (auto& [chiave, indici] : righe) {
        // Codes are joined from neighbours, so the cells must be in left-to-right order first.
        // From here on, e.prima and e.ultima index indici, not celle.
        std::stable_sort(indici.begin(), indici.end(),
                         [&](size_t a, size_t b) { return celle[a].x0 < celle[b].x0; });
        std::vector<QString> testi;
        for (size_t k : indici)
            testi.push_back(celle[k].testo);
        for (const EanInRigaPDF& e : ean_nei_testi(testi)) {
            // A code printed more than once on the page yields one anchor, at its topmost and then
            // leftmost place.
            if (!visti.insert(e.ean).second)
                continue;
            AncoraPDF a;
            a.ean = e.ean;
            const CellaPaginaPDF& prima = celle[indici[e.prima]];
            a.x0 = prima.x0;
            a.x1 = prima.x1;
            a.y0 = prima.y0;
            a.y1 = prima.y1;
            double somma_y = 0;
            for (size_t i = e.prima; i <= e.ultima; ++i) {
                const CellaPaginaPDF& c = celle[indici[i]];
                a.x0 = std::min(a.x0, c.x0);
                a.x1 = std::max(a.x1, c.x1);
                a.y0 = std::min(a.y0, c.y0);
                a.y1 = std::max(a.y1, c.y1);
                somma_y += c.y;
                a.celle.push_back(indici[i]);
            }
            // The mean of the cells' centres, not the centre of the joined box, so one tall cell
            // shifts it less. Later steps order anchors and measure distances by this y.
            a.y = somma_y / static_cast<double>(a.celle.size());
            ancore.push_back(std::move(a));
        }
    }
    return ancore;
}

std::vector<ColonnaAncorePDF> colonne_ancore(std::vector<AncoraPDF> ancore, double larghezza) {
    std::stable_sort(ancore.begin(), ancore.end(),
                     [](const AncoraPDF& a, const AncoraPDF& b) { return a.x0 < b.x0; });
    // The step is a tenth of the width but at least 20: 59.5 on a page 595 wide. Each anchor is
    // compared with the one before it, not with the column's first, so anchors at 50, 100 and 150
    // form one column there. Inside a column the order is by x0, not from top to bottom.
    const double passo = std::max(20.0, 0.1 * larghezza);
    std::vector<ColonnaAncorePDF> colonne;
    for (AncoraPDF& a : ancore) {
        if (colonne.empty() || a.x0 - colonne.back().back().x0 > passo)
            colonne.emplace_back();
        colonne.back().push_back(std::move(a));
    }
    return colonne;
}

// Gives one limit for each pair of neighbouring columns, so one fewer than the columns, which must
// come left to right. With fewer than two there is nothing to divide.
std::vector<double> confini_x(std::span<const ColonnaAncorePDF> colonne,
                              std::span<const ParolaPDF> parole) {
    std::vector<double> confini;
    if (colonne.size() < 2)
        return confini;

    // The inked runs of the page, left to right.
    std::vector<std::pair<double, double>> estensioni;
    for (const ParolaPDF& p : parole)
        estensioni.emplace_back(p.x0, p.x1);
    // Sorting by left edge lets one pass merge overlapping words, or words at most 1 apart, into
    // runs. Words of every height are merged, so a gap survives only where no word on the page
    // crosses it.
    std::sort(estensioni.begin(), estensioni.end());
    std::vector<std::pair<double, double>> tratti;
    for (const auto& [x0, x1] : estensioni) {
        if (!tratti.empty() && x0 <= tratti.back().second + 1.0)
            tratti.back().second = std::max(tratti.back().second, x1);
        else
            tratti.emplace_back(x0, x1);
    }

    for (size_t k = 0; k + 1 < colonne.size(); ++k) {
        const double sinistra = x0_minimo(colonne[k]);
        const double da = sinistra + 4;
        const double a = x0_minimo(colonne[k + 1]) - 1;
        std::optional<double> centro;
        double migliore = 0;
        for (size_t t = 0; t + 1 < tratti.size(); ++t) {
            const double inizio = tratti[t].second;
            const double fine = tratti[t + 1].first;
            const double larghezza = fine - inizio;
            // The gap must open at least 4 to the right of the left column's anchors, end no later
            // than where the next column's anchors start (a is that place less 1), and be at least
            // 2 wide. With columns at 50 and 300, a gap from 180 to 290 is allowed and puts the
            // limit at 235.
            if (inizio < da || fine > a + 1 || larghezza < 2.0)
                continue;
            // Left to right, so an equal width further right replaces the earlier one.
            if (!centro || larghezza >= migliore) {
                migliore = larghezza;
                centro = (inizio + fine) / 2;
            }
        }
        // Without a usable gap the limit falls halfway: for columns at 50 and 300, (50 + 299) / 2
        // = 174.5. One value is pushed either way, so limits stay in step with columns.
        confini.push_back(centro ? *centro : (sinistra + a) / 2);
    }
    return confini;
}

// Finds horizontal rules at least 30 long, whether drawn as nearly level lines or as filled strips
// at most 2 high, and reduces each to its middle y and its left and right ends. The ends are
// ordered because a shape may be drawn right to left.
std::vector<SeparatorePDF> separatori_orizzontali(PaginaPDF& pagina) {
    std::vector<SeparatorePDF> separatori;
    for (const DisegnoPDF& d : pagina.disegni())
        for (const ElementoDisegnoPDF& e : d.elementi) {
            if (e.tipo == ElementoDisegnoPDF::Tipo::Linea) {
                if (e.punti.size() < 2)
                    continue;
                const PuntoPDF& p = e.punti[0];
                const PuntoPDF& q = e.punti[1];
                if (!leggibile({p.x, p.y, q.x, q.y}))
                    continue;
                if (std::abs(p.y - q.y) <= 1.5 && std::abs(p.x - q.x) >= 30)
                    separatori.push_back({(p.y + q.y) / 2, std::min(p.x, q.x), std::max(p.x, q.x)});
            } else if (e.tipo == ElementoDisegnoPDF::Tipo::Rettangolo) {
                const RettangoloPDF& r = e.rect;
                if (!leggibile({r.x0, r.y0, r.x1, r.y1}))
                    continue;
                if (std::abs(r.y1 - r.y0) <= 2.0 && std::abs(r.x1 - r.x0) >= 30)
                    separatori.push_back(
                        {(r.y0 + r.y1) / 2, std::min(r.x0, r.x1), std::max(r.x0, r.x1)});
            }
        }
    return separatori;
}

std::vector<RettangoloPDF> immagini_pagina(PaginaPDF& pagina) {
    std::vector<RettangoloPDF> foto;
    // Images under 12 on either side, such as icons or thin strips, are left out so that they do
    // not weigh on the gaps.
    for (const ImmaginePDF& i : pagina.immagini())
        if (i.bbox.larghezza() >= 12 && i.bbox.altezza() >= 12)
            foto.push_back(i.bbox);
    return foto;
}

bool foto_attraversa(std::span<const RettangoloPDF> foto, double y_da, double y_a, double xa,
                     double xb) {
    // A photo counts against a gap when it is not much wider than the column, is centred in it and
    // covers the gap from top to bottom within 2. For a column from 0 to 200 the widest photo is
    // 250, so a page background does not count. The right edge is excluded, so a photo centred on
    // a shared limit belongs to one column.
    const double larghezza_max = 1.25 * std::max(1.0, xb - xa);
    const double mezzo = (y_da + y_a) / 2;
    return std::any_of(foto.begin(), foto.end(), [&](const RettangoloPDF& f) {
        const double cx = (f.x0 + f.x1) / 2;
        return f.x1 - f.x0 <= larghezza_max && cx >= xa && cx < xb && mezzo >= f.y0 &&
               mezzo <= f.y1 && f.y0 <= y_da + 2 && f.y1 >= y_a - 2;
    });
}

namespace {

// A row of the column reduced to what the gaps need.
struct RigaRidotta {
    double y = 0;
    double alto = 0;  // top of its highest word
    double basso = 0; // bottom of its lowest word
};

} // namespace

std::span<const RettangoloPDF> FotoPaginaPDF::operator()() const {
    // Images are read from the page at the first call only, and an empty result is remembered as
    // well. The returned span looks into this object, so it must not outlive it.
    if (!foto_)
        foto_ = pagina_ ? immagini_pagina(*pagina_) : std::vector<RettangoloPDF>{};
    return *foto_;
}

// Places one limit between each pair of anchors that follow each other downwards, in the blank
// space between rows that looks most like a break between records. The anchors come back sorted by
// y, with confini[k] between ancore[k] and ancore[k + 1]. Gaps are measured in units of h, which
// must be above zero.
ConfiniYPDF confini_y(std::vector<AncoraPDF> ancore, std::span<const RigaVisivaPDF> righe, double h,
                      std::span<const SeparatorePDF> separatori, double x0, double x1,
                      const FotoPaginaPDF& foto, double xa, double xb) {
    std::stable_sort(ancore.begin(), ancore.end(),
                     [](const AncoraPDF& a, const AncoraPDF& b) { return a.y < b.y; });

    std::vector<RigaRidotta> ridotte;
    for (const RigaVisivaPDF& r : righe) {
        // A row without words has no height: its top and bottom are both its y.
        RigaRidotta rr{r.y, r.y, r.y};
        if (!r.parole.empty()) {
            rr.alto = r.parole.front().y0;
            rr.basso = r.parole.front().y1;
            for (const ParolaPDF& p : r.parole) {
                rr.alto = std::min(rr.alto, p.y0);
                rr.basso = std::max(rr.basso, p.y1);
            }
        }
        ridotte.push_back(rr);
    }
    // The binary searches below rely on this order.
    std::stable_sort(ridotte.begin(), ridotte.end(),
                     [](const RigaRidotta& a, const RigaRidotta& b) { return a.y < b.y; });

    const double larghezza_colonna = x1 - x0;
    // A rule counts when it lies in the gap, within 1, and spans at least half of x0 to x1. Photos
    // are judged on xa and xb instead.
    const auto regola_attraverso = [&](double alto, double basso) {
        return std::any_of(separatori.begin(), separatori.end(), [&](const SeparatorePDF& s) {
            const double sovrapposto = std::min(s.x1, x1) - std::max(s.x0, x0);
            return s.y >= alto - 1 && s.y <= basso + 1 && sovrapposto >= 0.5 * larghezza_colonna;
        });
    };

    ConfiniYPDF esito;
    for (size_t k = 0; k + 1 < ancore.size(); ++k) {
        const AncoraPDF& a = ancore[k];
        const AncoraPDF& b = ancore[k + 1];
        // Takes the rows from the upper anchor to the lower one, with 0.4 h to spare so that the
        // anchors' own rows are included even when their y differs a little. With fewer than two
        // rows there is no gap, and the midpoint of the anchors is used.
        const auto inizio =
            std::lower_bound(ridotte.begin(), ridotte.end(), a.y - 0.4 * h,
                             [](const RigaRidotta& r, double v) { return r.y < v; });
        const auto fine = std::upper_bound(inizio, ridotte.end(), b.y + 0.4 * h,
                                           [](double v, const RigaRidotta& r) { return v < r.y; });
        if (fine - inizio < 2) {
            esito.confini.push_back((a.y + b.y) / 2);
            continue;
        }
        if (fine - inizio == 2) { // one gap: its middle, whatever it scores
            esito.confini.push_back((inizio->basso + (inizio + 1)->alto) / 2);
            continue;
        }
        double migliore = 0;
        double confine = 0;
        bool primo = true;
        for (auto t = inizio; t + 1 != fine; ++t) {
            const double basso = t->basso;
            const double alto = (t + 1)->alto;
            const double g = alto - basso;
            double punti = g / h;
            // With h = 10, a gap of 12 holding a rule scores 1.2 + 2 = 3.2 and beats a plain gap
            // of 20, which scores 2. A gap of 25 inside a photo falls to 2.5 - 3 - 1.25 = -1.75. A
            // rule in a gap under 0.8 h, such as an underline, adds nothing.
            if (g >= 0.8 * h && regola_attraverso(basso, alto))
                punti += 2.0;
            if (!foto().empty() && foto_attraversa(foto(), basso, alto, xa, xb))
                punti -= 3.0 + 0.5 * g / h;
            // Scores can be negative, so the first gap is taken whatever it scores. On a tie the
            // upper gap stays.
            if (primo || punti > migliore) {
                primo = false;
                migliore = punti;
                confine = (basso + alto) / 2;
            }
        }
        esito.confini.push_back(confine);
    }
    esito.ancore = std::move(ancore);
    return esito;
}

// Gives one band per anchor, each starting where the previous one ends. The anchors must be sorted
// by y with their matching limits, as confini_y returns them. A single anchor gets the whole
// height from y_min to y_max; no anchors, or a number of limits that does not fit, gives no bands.
std::vector<BandaPDF> record_della_colonna(std::span<const AncoraPDF> ancore,
                                           std::span<const double> confini, double y_min,
                                           double y_max, std::span<const double> righe_y,
                                           double h) {
    const size_t n = ancore.size();
    if (n == 0)
        return {};
    if (n == 1 || confini.size() + 1 != n)
        return n == 1 ? std::vector<BandaPDF>{{y_min, y_max}} : std::vector<BandaPDF>{};

    std::vector<double> scarti;
    std::vector<double> distanze;
    for (size_t k = 0; k + 1 < n; ++k) {
        // How far below its anchor each record ends. The first and last records have no limit on
        // their outer side, so theirs is estimated from the middle value of these offsets and of
        // the anchor distances.
        scarti.push_back(confini[k] - ancore[k].y);
        distanze.push_back(ancore[k + 1].y - ancore[k].y);
    }
    const double scarto = valore_medio(scarti);
    const double passo = valore_medio(distanze);

    std::vector<double> ys(righe_y.begin(), righe_y.end());
    std::sort(ys.begin(), ys.end());

    // Top: climb over the rows just above, as long as they follow closely.
    double inizio = std::max(y_min, ancore.front().y + scarto - passo);
    {
        const double salto = std::max(2.5 * h, 0.1 * passo);
        double ultima = inizio;
        bool salito = false;
        auto it = std::lower_bound(ys.begin(), ys.end(), inizio); // first row not above
        while (it != ys.begin()) {
            const double y = *std::prev(it);
            if (ultima - y > salto)
                break;
            ultima = y;
            salito = true;
            --it;
        }
        if (salito)
            inizio = std::max(y_min, ultima - 1);
    }

    // Bottom: walk down over the rows that follow closely.
    double fine = std::min(y_max, ancore.back().y + scarto);
    {
        const double salto = std::max(4.0 * h, 0.25 * passo);
        auto it = std::upper_bound(ys.begin(), ys.end(), fine); // first row below the end
        double corrente = it == ys.begin() ? fine : *std::prev(it);
        it = std::upper_bound(ys.begin(), ys.end(), corrente);
        for (; it != ys.end(); ++it) {
            if (*it - corrente > salto)
                break;
            corrente = *it;
        }
        fine = std::min(y_max, std::max(fine, corrente + 1));
    }

    std::vector<BandaPDF> bande;
    double da = inizio;
    for (size_t k = 0; k < n; ++k) {
        const double a = k + 1 < n ? confini[k] : fine;
        bande.push_back({da, a});
        da = a;
    }
    return bande;
}
