#include "pdf/documento/tabelle_pdf.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace {

// Tolerances in PDF points. Lines drawn a little apart by hand or by rounding are one line; pieces
// of a dashed or broken rule are one edge; an edge that stops just short of another still meets it.
constexpr double TOLL_AGGANCIO = 3.0;
constexpr double TOLL_UNIONE = 3.0;
constexpr double TOLL_INCROCIO = 3.0;
// Shorter edges are ticks, bullets or glyph parts, not rules.
constexpr double LUNGHEZZA_MINIMA = 3.0;
// A filled rectangle no thicker than this is a rule.
constexpr double SPESSORE_REGOLA = 3.0;
// A stroked segment whose ends differ by no more than this across its direction is level.
constexpr double PENDENZA_MASSIMA = 1.0;
// A text row whose vertical rule coverage is checked at its middle gets this much slack.
constexpr double TOLL_COPERTURA = 1.0;
// Text methods: rows further apart than this many text heights belong to different tables.
constexpr double SALTO_RIGHE = 3.0;
// Words further apart than this (or this many text heights) stand in different cells.
constexpr double DISTANZA_CELLE_MINIMA = 4.5;
constexpr double DISTANZA_CELLE_ALTEZZE = 0.55;
// A column gap must be seen in this many rows (or in every row of a shorter table).
constexpr int RIGHE_PER_COLONNA = 3;

struct Orizzontale {
    double y, x0, x1;
};
struct Verticale {
    double x, y0, y1;
};

double centro_x(const ParolaPDF& p) {
    return (p.x0 + p.x1) / 2;
}
double centro_y(const ParolaPDF& p) {
    return (p.y0 + p.y1) / 2;
}
double altezza(const ParolaPDF& p) {
    return p.y1 - p.y0;
}

// ---------------------------------------------------------------------------------------------
// Input: the words and edges that take part (inside the clip, well formed).

// Coordinates a damaged file may carry (not numbers, or far beyond any page) are left out before
// anything sorts or adds them.
constexpr double COORDINATA_MASSIMA = 1e6;
bool coordinate_valide(double a, double b, double c, double d) {
    for (double v : {a, b, c, d}) {
        if (!std::isfinite(v) || std::abs(v) > COORDINATA_MASSIMA) {
            return false;
        }
    }
    return true;
}

// Whether a word takes part: a well-formed box with some text, its centre inside the clip.
bool parola_utile(const ParolaPDF& p, const std::optional<RettangoloPDF>& clip) {
    if (!coordinate_valide(p.x0, p.y0, p.x1, p.y1) || !(p.x1 >= p.x0 && p.y1 >= p.y0) ||
        std::all_of(p.testo.begin(), p.testo.end(), [](QChar c) { return c.isSpace(); })) {
        return false;
    }
    if (clip) {
        const double cx = centro_x(p), cy = centro_y(p);
        if (cx < clip->x0 || cx > clip->x1 || cy < clip->y0 || cy > clip->y1) {
            return false;
        }
    }
    return true;
}

// The words that take part, in their order. Usually every word of the page does: then the page's
// own list is the answer and nothing is copied; otherwise `scelte` receives the ones that do.
const std::vector<ParolaPDF>& parole_utili(const std::vector<ParolaPDF>& parole,
                                           const std::optional<RettangoloPDF>& clip,
                                           std::vector<ParolaPDF>& scelte) {
    if (std::all_of(parole.begin(), parole.end(),
                    [&](const ParolaPDF& p) { return parola_utile(p, clip); })) {
        return parole;
    }
    scelte.clear();
    for (const ParolaPDF& p : parole) {
        if (parola_utile(p, clip)) {
            scelte.push_back(p);
        }
    }
    return scelte;
}

struct Bordi {
    std::vector<Orizzontale> orizzontali;
    std::vector<Verticale> verticali;
};

void aggiungi_orizzontale(Bordi& b, double y, double xa, double xb) {
    b.orizzontali.push_back({y, std::min(xa, xb), std::max(xa, xb)});
}
void aggiungi_verticale(Bordi& b, double x, double ya, double yb) {
    b.verticali.push_back({x, std::min(ya, yb), std::max(ya, yb)});
}

Bordi bordi_grezzi(const ContenutoTabelle& c) {
    Bordi b;
    for (const SegmentoTabelle& s : c.segmenti) {
        if (!coordinate_valide(s.x0, s.y0, s.x1, s.y1)) {
            continue;
        }
        const double dx = std::abs(s.x1 - s.x0), dy = std::abs(s.y1 - s.y0);
        if (dy <= PENDENZA_MASSIMA && dx > dy) {
            aggiungi_orizzontale(b, (s.y0 + s.y1) / 2, s.x0, s.x1);
        } else if (dx <= PENDENZA_MASSIMA && dy > dx) {
            aggiungi_verticale(b, (s.x0 + s.x1) / 2, s.y0, s.y1);
        }
    }
    for (const RettangoloTabelle& r : c.rettangoli) {
        if (!coordinate_valide(r.x0, r.y0, r.x1, r.y1)) {
            continue;
        }
        const double xa = std::min(r.x0, r.x1), xb = std::max(r.x0, r.x1);
        const double ya = std::min(r.y0, r.y1), yb = std::max(r.y0, r.y1);
        if (r.tracciato) {
            aggiungi_orizzontale(b, ya, xa, xb);
            aggiungi_orizzontale(b, yb, xa, xb);
            aggiungi_verticale(b, xa, ya, yb);
            aggiungi_verticale(b, xb, ya, yb);
        } else if (r.riempito) {
            const double w = xb - xa, h = yb - ya;
            if (h <= SPESSORE_REGOLA && w > h) {
                aggiungi_orizzontale(b, (ya + yb) / 2, xa, xb);
            } else if (w <= SPESSORE_REGOLA && h > w) {
                aggiungi_verticale(b, (xa + xb) / 2, ya, yb);
            }
        }
    }
    return b;
}

void ritaglia(Bordi& b, const RettangoloPDF& clip) {
    std::erase_if(b.orizzontali, [&](Orizzontale& o) {
        if (o.y < clip.y0 || o.y > clip.y1) {
            return true;
        }
        o.x0 = std::max(o.x0, clip.x0);
        o.x1 = std::min(o.x1, clip.x1);
        return o.x1 < o.x0;
    });
    std::erase_if(b.verticali, [&](Verticale& v) {
        if (v.x < clip.x0 || v.x > clip.x1) {
            return true;
        }
        v.y0 = std::max(v.y0, clip.y0);
        v.y1 = std::min(v.y1, clip.y1);
        return v.y1 < v.y0;
    });
}

// Snaps edges lying within the tolerance of the first of a group onto the group's mean, joins
// collinear edges that overlap or nearly touch, and drops what is still too short to be a rule.
// The same for both directions: `pos` is the coordinate across the edge, `da`/`a` its extent.
template <class B>
std::vector<B> normalizza(std::vector<B> bordi, double B::*pos, double B::*da, double B::*a) {
    std::sort(bordi.begin(), bordi.end(), [&](const B& p, const B& q) { return p.*pos < q.*pos; });
    for (std::size_t i = 0; i < bordi.size();) {
        std::size_t j = i;
        double somma = 0;
        while (j < bordi.size() && bordi[j].*pos - bordi[i].*pos <= TOLL_AGGANCIO) {
            somma += bordi[j].*pos;
            ++j;
        }
        const double media = somma / double(j - i);
        for (std::size_t k = i; k < j; ++k) {
            bordi[k].*pos = media;
        }
        i = j;
    }
    std::sort(bordi.begin(), bordi.end(), [&](const B& p, const B& q) {
        return p.*pos != q.*pos ? p.*pos < q.*pos : p.*da < q.*da;
    });
    std::vector<B> uniti;
    for (const B& e : bordi) {
        if (!uniti.empty() && uniti.back().*pos == e.*pos &&
            e.*da <= uniti.back().*a + TOLL_UNIONE) {
            uniti.back().*a = std::max(uniti.back().*a, e.*a);
        } else {
            uniti.push_back(e);
        }
    }
    std::erase_if(uniti, [&](const B& e) { return e.*a - e.*da < LUNGHEZZA_MINIMA; });
    return uniti;
}

Bordi bordi_da_linee(const ContenutoTabelle& c, const std::optional<RettangoloPDF>& clip) {
    Bordi b = bordi_grezzi(c);
    if (clip) {
        ritaglia(b, *clip);
    }
    b.orizzontali =
        normalizza(std::move(b.orizzontali), &Orizzontale::y, &Orizzontale::x0, &Orizzontale::x1);
    b.verticali = normalizza(std::move(b.verticali), &Verticale::x, &Verticale::y0, &Verticale::y1);
    return b;
}

// ---------------------------------------------------------------------------------------------
// Text rows and cell texts.

struct RigaTesto {
    double y0 = 0, y1 = 0, cy = 0;
    std::vector<int> parole; // left to right
};

bool prima_in_lettura(const ParolaPDF& p, const ParolaPDF& q) {
    if (p.x0 != q.x0) {
        return p.x0 < q.x0;
    }
    return std::tie(p.blocco, p.linea, p.parola) < std::tie(q.blocco, q.linea, q.parola);
}

// Groups words into text rows by their vertical middle: a word joins the row above when its middle
// is within four tenths of a text height of the row's middle.
std::vector<RigaTesto> righe_di_testo(const std::vector<ParolaPDF>& parole,
                                      std::vector<int> indici) {
    // Sorted by middle with the middles at hand: the same comparisons as on the words themselves,
    // so the same order.
    std::vector<std::pair<double, int>> per_cy;
    per_cy.reserve(indici.size());
    for (int i : indici) {
        per_cy.emplace_back(centro_y(parole[i]), i);
    }
    std::sort(per_cy.begin(), per_cy.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first
                                  : prima_in_lettura(parole[a.second], parole[b.second]);
    });
    std::vector<RigaTesto> righe;
    double somma_cy = 0, somma_h = 0;
    for (const auto& [_, i] : per_cy) {
        const ParolaPDF& p = parole[i];
        const double cy = centro_y(p);
        if (!righe.empty()) {
            RigaTesto& r = righe.back();
            const double n = double(r.parole.size());
            const double toll = std::max(1.5, 0.4 * std::max(somma_h / n, altezza(p)));
            if (cy - r.cy <= toll) {
                r.parole.push_back(i);
                r.y0 = std::min(r.y0, p.y0);
                r.y1 = std::max(r.y1, p.y1);
                somma_cy += cy;
                somma_h += altezza(p);
                r.cy = somma_cy / (n + 1);
                continue;
            }
        }
        righe.push_back({p.y0, p.y1, cy, {i}});
        somma_cy = cy;
        somma_h = altezza(p);
    }
    for (RigaTesto& r : righe) {
        std::sort(r.parole.begin(), r.parole.end(),
                  [&](int a, int b) { return prima_in_lettura(parole[a], parole[b]); });
    }
    return righe;
}

// Texts joined by one separator, built in one piece. As a joined list would be: no text at all
// (nothing to join, or only one empty part) gives the null text.
QString unisci(const std::vector<QString>& parti, QChar separatore) {
    qsizetype lunghezza = parti.empty() ? 0 : qsizetype(parti.size()) - 1;
    for (const QString& p : parti) {
        lunghezza += p.size();
    }
    QString esito;
    if (lunghezza == 0) {
        return esito;
    }
    esito.reserve(lunghezza);
    for (std::size_t k = 0; k < parti.size(); ++k) {
        if (k > 0) {
            esito += separatore;
        }
        esito += parti[k];
    }
    return esito;
}

// The words' trimmed texts joined by blanks, the same way.
QString unisci_parole(const std::vector<ParolaPDF>& parole, const std::vector<int>& indici) {
    const auto testo = [&](int i) { return QStringView(parole[std::size_t(i)].testo).trimmed(); };
    qsizetype lunghezza = indici.empty() ? 0 : qsizetype(indici.size()) - 1;
    for (int i : indici) {
        lunghezza += testo(i).size();
    }
    QString esito;
    if (lunghezza == 0) {
        return esito;
    }
    esito.reserve(lunghezza);
    for (std::size_t k = 0; k < indici.size(); ++k) {
        if (k > 0) {
            esito += QLatin1Char(' ');
        }
        esito += testo(indici[k]);
    }
    return esito;
}

// A cell's text: its words in text rows, blanks between words, line breaks between rows.
QString testo_cella(const std::vector<ParolaPDF>& parole, std::vector<int> indici) {
    std::vector<QString> linee;
    for (const RigaTesto& r : righe_di_testo(parole, std::move(indici))) {
        linee.push_back(unisci_parole(parole, r.parole));
    }
    return unisci(linee, QLatin1Char('\n'));
}

double mediana_altezze(const std::vector<ParolaPDF>& parole) {
    std::vector<double> h;
    h.reserve(parole.size());
    for (const ParolaPDF& p : parole) {
        if (altezza(p) > 0) {
            h.push_back(altezza(p));
        }
    }
    if (h.empty()) {
        return 10.0;
    }
    std::nth_element(h.begin(), h.begin() + long(h.size() / 2), h.end());
    return h[h.size() / 2];
}

bool tabella_utile(const TabellaPdf& t) {
    if (t.righe.size() < 2) {
        return false;
    }
    for (const auto& riga : t.righe) {
        for (const CellaTabella& c : riga) {
            if (c && !c->isEmpty()) {
                return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Ruling lines for rows and columns.

struct Incroci {
    std::vector<std::vector<int>> per_orizzontale; // vertical edges crossed, left to right
    std::vector<std::vector<int>> per_verticale;   // horizontal edges crossed, top to bottom
};

bool si_incrociano(const Orizzontale& o, const Verticale& v) {
    return v.x >= o.x0 - TOLL_INCROCIO && v.x <= o.x1 + TOLL_INCROCIO &&
           o.y >= v.y0 - TOLL_INCROCIO && o.y <= v.y1 + TOLL_INCROCIO;
}

// Sweep from top to bottom: the vertical edges alive at a horizontal edge's height are kept in x
// order, so each horizontal edge meets only the ones within its extent.
Incroci trova_incroci(const Bordi& b) {
    const auto& os = b.orizzontali;
    const auto& vs = b.verticali;
    Incroci inc;
    inc.per_orizzontale.resize(os.size());
    inc.per_verticale.resize(vs.size());
    std::vector<int> per_inizio(vs.size()), per_fine(vs.size());
    std::iota(per_inizio.begin(), per_inizio.end(), 0);
    std::iota(per_fine.begin(), per_fine.end(), 0);
    std::sort(per_inizio.begin(), per_inizio.end(),
              [&](int a, int c) { return vs[a].y0 < vs[c].y0; });
    std::sort(per_fine.begin(), per_fine.end(), [&](int a, int c) { return vs[a].y1 < vs[c].y1; });
    std::vector<int> ordine(os.size());
    std::iota(ordine.begin(), ordine.end(), 0);
    std::stable_sort(ordine.begin(), ordine.end(), [&](int a, int c) { return os[a].y < os[c].y; });

    std::set<std::pair<double, int>> vive;
    std::size_t ia = 0, ib = 0;
    for (int h : ordine) {
        const Orizzontale& o = os[h];
        while (ia < per_inizio.size() && vs[per_inizio[ia]].y0 - TOLL_INCROCIO <= o.y) {
            vive.insert({vs[per_inizio[ia]].x, per_inizio[ia]});
            ++ia;
        }
        while (ib < per_fine.size() && vs[per_fine[ib]].y1 + TOLL_INCROCIO < o.y) {
            vive.erase({vs[per_fine[ib]].x, per_fine[ib]});
            ++ib;
        }
        for (auto it = vive.lower_bound({o.x0 - TOLL_INCROCIO, -1});
             it != vive.end() && it->first <= o.x1 + TOLL_INCROCIO; ++it) {
            inc.per_orizzontale[h].push_back(it->second);
            inc.per_verticale[it->second].push_back(h);
        }
    }
    return inc;
}

struct Cella {
    double x0, y0, x1, y1;
    std::array<std::uint64_t, 4> angoli;
};

// For every crossing taken as a top-left corner, the smallest rectangle closed by edges: the
// nearest horizontal edge below that also reaches a vertical edge to the right which comes down
// to it.
std::vector<Cella> trova_celle(const Bordi& b, const Incroci& inc) {
    const auto& os = b.orizzontali;
    const auto& vs = b.verticali;
    const auto chiave = [&](int h, int v) {
        return std::uint64_t(h) * std::uint64_t(vs.size()) + std::uint64_t(v);
    };
    std::vector<Cella> celle;
    for (std::size_t h = 0; h < os.size(); ++h) {
        const std::vector<int>& destra = inc.per_orizzontale[h];
        for (std::size_t k = 0; k < destra.size(); ++k) {
            const int v = destra[k];
            const std::vector<int>& sotto = inc.per_verticale[v];
            auto primo = std::upper_bound(sotto.begin(), sotto.end(), os[h].y,
                                          [&](double y, int i) { return y < os[i].y; });
            bool trovata = false;
            for (auto it = primo; it != sotto.end(); ++it) {
                const int basso = *it;
                for (std::size_t m = k + 1; m < destra.size(); ++m) {
                    const int dx = destra[m];
                    if (vs[dx].x > os[basso].x1 + TOLL_INCROCIO) {
                        break;
                    }
                    if (vs[dx].x <= vs[v].x || !si_incrociano(os[basso], vs[dx])) {
                        continue;
                    }
                    celle.push_back({vs[v].x,
                                     os[h].y,
                                     vs[dx].x,
                                     os[basso].y,
                                     {chiave(int(h), v), chiave(int(h), dx), chiave(basso, v),
                                      chiave(basso, dx)}});
                    trovata = true;
                    break;
                }
                if (trovata) {
                    break;
                }
            }
        }
    }
    return celle;
}

int radice(std::vector<int>& padre, int i) {
    while (padre[i] != i) {
        padre[i] = padre[padre[i]];
        i = padre[i];
    }
    return i;
}

// The words inside a rectangle (by their centre, left and top sides included), from a list of word
// indices sorted by vertical centre.
std::vector<int> parole_nel_riquadro(const std::vector<ParolaPDF>& parole,
                                     const std::vector<int>& per_cy, double x0, double y0,
                                     double x1, double y1) {
    std::vector<int> esito;
    auto it = std::lower_bound(per_cy.begin(), per_cy.end(), y0,
                               [&](int i, double y) { return centro_y(parole[i]) < y; });
    for (; it != per_cy.end() && centro_y(parole[*it]) < y1; ++it) {
        const double cx = centro_x(parole[*it]);
        if (cx >= x0 && cx < x1) {
            esito.push_back(*it);
        }
    }
    return esito;
}

// Distinct values of a sorted list, those closer than half a point counting as one.
std::vector<double> valori_distinti(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::vector<double> esito;
    for (double x : v) {
        if (esito.empty() || x - esito.back() > 0.5) {
            esito.push_back(x);
        }
    }
    return esito;
}

int indice_di(const std::vector<double>& valori, double x) {
    auto it = std::lower_bound(valori.begin(), valori.end(), x - 0.5);
    return int(it - valori.begin());
}

// The drawings' cells come first: a page without them (most text pages) has no ruled table, and
// its words are not even looked at.
std::vector<TabellaPdf> tabelle_da_linee(const ContenutoTabelle& c,
                                         const std::vector<ParolaPDF>& tutte_parole,
                                         const std::optional<RettangoloPDF>& clip) {
    const Bordi b = bordi_da_linee(c, clip);
    const Incroci inc = trova_incroci(b);
    std::vector<Cella> celle = trova_celle(b, inc);
    if (celle.empty()) {
        return {};
    }
    std::vector<ParolaPDF> scelte;
    const std::vector<ParolaPDF>& parole = parole_utili(tutte_parole, clip, scelte);

    // Tables: cells joined through the corners they share.
    std::vector<int> padre(celle.size());
    std::iota(padre.begin(), padre.end(), 0);
    std::unordered_map<std::uint64_t, int> primo_per_angolo;
    for (std::size_t i = 0; i < celle.size(); ++i) {
        for (std::uint64_t a : celle[i].angoli) {
            auto [it, nuovo] = primo_per_angolo.try_emplace(a, int(i));
            if (!nuovo) {
                padre[radice(padre, int(i))] = radice(padre, it->second);
            }
        }
    }
    std::unordered_map<int, std::vector<int>> gruppi;
    for (std::size_t i = 0; i < celle.size(); ++i) {
        gruppi[radice(padre, int(i))].push_back(int(i));
    }

    std::vector<int> per_cy(parole.size());
    std::iota(per_cy.begin(), per_cy.end(), 0);
    std::sort(per_cy.begin(), per_cy.end(),
              [&](int a, int d) { return centro_y(parole[a]) < centro_y(parole[d]); });

    std::vector<TabellaPdf> tabelle;
    for (auto& [_, membri] : gruppi) {
        std::vector<double> cime, sinistre;
        double x0 = celle[membri[0]].x0, y0 = celle[membri[0]].y0;
        double x1 = celle[membri[0]].x1, y1 = celle[membri[0]].y1;
        for (int i : membri) {
            const Cella& ce = celle[i];
            cime.push_back(ce.y0);
            sinistre.push_back(ce.x0);
            x0 = std::min(x0, ce.x0);
            y0 = std::min(y0, ce.y0);
            x1 = std::max(x1, ce.x1);
            y1 = std::max(y1, ce.y1);
        }
        const std::vector<double> righe = valori_distinti(std::move(cime));
        const std::vector<double> colonne = valori_distinti(std::move(sinistre));
        TabellaPdf t;
        t.metodo = MetodoTabelle::Linee;
        t.riquadro = RettangoloPDF{x0, y0, x1, y1};
        t.righe.assign(righe.size(), std::vector<CellaTabella>(colonne.size()));
        for (int i : membri) {
            const Cella& ce = celle[i];
            t.righe[indice_di(righe, ce.y0)][indice_di(colonne, ce.x0)] = testo_cella(
                parole, parole_nel_riquadro(parole, per_cy, ce.x0, ce.y0, ce.x1, ce.y1));
        }
        if (tabella_utile(t)) {
            tabelle.push_back(std::move(t));
        }
    }
    return tabelle;
}

// ---------------------------------------------------------------------------------------------
// Rows from the text, columns from the vertical rules.

std::vector<TabellaPdf> tabelle_righe_testo(const ContenutoTabelle& c,
                                            const std::vector<ParolaPDF>& tutte_parole,
                                            const std::optional<RettangoloPDF>& clip) {
    const Bordi b = bordi_da_linee(c, clip);
    const auto& vs = b.verticali;
    if (vs.size() < 3) {
        return {};
    }
    std::vector<ParolaPDF> scelte;
    const std::vector<ParolaPDF>& parole = parole_utili(tutte_parole, clip, scelte);
    std::vector<int> tutte(parole.size());
    std::iota(tutte.begin(), tutte.end(), 0);
    const std::vector<RigaTesto> righe = righe_di_testo(parole, std::move(tutte));

    // For each text row, the vertical rules that run through its middle, left to right.
    std::vector<int> per_inizio(vs.size()), per_fine(vs.size());
    std::iota(per_inizio.begin(), per_inizio.end(), 0);
    std::iota(per_fine.begin(), per_fine.end(), 0);
    std::sort(per_inizio.begin(), per_inizio.end(),
              [&](int a, int d) { return vs[a].y0 < vs[d].y0; });
    std::sort(per_fine.begin(), per_fine.end(), [&](int a, int d) { return vs[a].y1 < vs[d].y1; });
    std::set<std::pair<double, int>> vive;
    std::size_t ia = 0, ib = 0;
    std::vector<std::vector<int>> coperture(righe.size());
    for (std::size_t r = 0; r < righe.size(); ++r) {
        const double cy = righe[r].cy;
        while (ia < per_inizio.size() && vs[per_inizio[ia]].y0 - TOLL_COPERTURA <= cy) {
            vive.insert({vs[per_inizio[ia]].x, per_inizio[ia]});
            ++ia;
        }
        while (ib < per_fine.size() && vs[per_fine[ib]].y1 + TOLL_COPERTURA < cy) {
            vive.erase({vs[per_fine[ib]].x, per_fine[ib]});
            ++ib;
        }
        // Text rows come sorted by their middle, so the sweep only moves downwards.
        for (const auto& [x, v] : vive) {
            coperture[r].push_back(v);
        }
    }

    // A row belongs to a table when two rules run through it with a word between them; the table
    // goes on while each row shares a rule with the one above.
    const auto dentro = [&](std::size_t r) {
        const auto& cop = coperture[r];
        if (cop.size() < 2) {
            return false;
        }
        const double xa = vs[cop.front()].x, xb = vs[cop.back()].x;
        for (int i : righe[r].parole) {
            const double cx = centro_x(parole[i]);
            if (cx >= xa && cx < xb) {
                return true;
            }
        }
        return false;
    };
    const auto condividono = [&](std::size_t a, std::size_t d) {
        std::vector<int> x = coperture[a], y = coperture[d];
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        std::vector<int> comuni;
        std::set_intersection(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(comuni));
        return !comuni.empty();
    };

    std::vector<TabellaPdf> tabelle;
    std::size_t r = 0;
    while (r < righe.size()) {
        if (!dentro(r)) {
            ++r;
            continue;
        }
        std::size_t fine = r + 1;
        while (fine < righe.size() && dentro(fine) && condividono(fine - 1, fine)) {
            ++fine;
        }
        std::vector<double> xs;
        for (std::size_t k = r; k < fine; ++k) {
            for (int v : coperture[k]) {
                xs.push_back(vs[v].x);
            }
        }
        const std::vector<double> confini = valori_distinti(std::move(xs));
        if (fine - r >= 2 && confini.size() >= 3) {
            TabellaPdf t;
            t.metodo = MetodoTabelle::RigheTesto;
            t.riquadro =
                RettangoloPDF{confini.front(), righe[r].y0, confini.back(), righe[fine - 1].y1};
            for (std::size_t k = r; k < fine; ++k) {
                std::vector<CellaTabella> celle(confini.size() - 1);
                const auto& cop = coperture[k];
                for (std::size_t j = 0; j + 1 < cop.size(); ++j) {
                    const double xa = vs[cop[j]].x, xb = vs[cop[j + 1]].x;
                    if (xb - xa <= 0.5) {
                        continue;
                    }
                    std::vector<int> dentro_cella;
                    for (int i : righe[k].parole) {
                        const double cx = centro_x(parole[i]);
                        if (cx >= xa && cx < xb) {
                            dentro_cella.push_back(i);
                        }
                    }
                    celle[indice_di(confini, xa)] = unisci_parole(parole, dentro_cella);
                }
                t.righe.push_back(std::move(celle));
            }
            if (tabella_utile(t)) {
                tabelle.push_back(std::move(t));
            }
        }
        r = fine;
    }
    return tabelle;
}

// ---------------------------------------------------------------------------------------------
// Rows and columns from the text.

struct Tratto {
    double x0, x1;
};

// Splits a text row into pieces at the gaps wider than a cell gap.
std::vector<Tratto> tratti(const std::vector<ParolaPDF>& parole, const RigaTesto& r,
                           double distanza) {
    std::vector<Tratto> esito;
    for (int i : r.parole) {
        const ParolaPDF& p = parole[i];
        if (!esito.empty() && p.x0 - esito.back().x1 <= distanza) {
            esito.back().x1 = std::max(esito.back().x1, p.x1);
        } else {
            esito.push_back({p.x0, p.x1});
        }
    }
    return esito;
}

// Where a piece runs into the next column in a few rows no free stretch is left, yet the column is
// still plain when most rows line their pieces up there (left edges, right edges or centres within
// two points). Each such line gives a boundary just outside the lined-up pieces, kept when it cuts
// through at most one row in ten (at least one) and has pieces on both sides in as many rows.
std::vector<double> separatori_allineati(const std::vector<const std::vector<Tratto>*>& righe) {
    const int n = int(righe.size());
    const int soglia = std::max(RIGHE_PER_COLONNA, (6 * n + 9) / 10);
    const int tagli_massimi = std::max(1, n / 10);
    struct Voce {
        double chiave;
        const Tratto* tratto;
    };
    std::vector<Voce> per_tipo[3];
    std::size_t quanti = 0;
    for (const auto* riga : righe) {
        quanti += riga->size();
    }
    for (auto& voci : per_tipo) {
        voci.reserve(quanti);
    }
    for (const auto* riga : righe) {
        for (const Tratto& t : *riga) {
            per_tipo[0].push_back({t.x0, &t});
            per_tipo[1].push_back({t.x1, &t});
            per_tipo[2].push_back({(t.x0 + t.x1) / 2, &t});
        }
    }
    const auto valuta = [&](double b) {
        int tagli = 0, sostegno = 0;
        for (const auto* riga : righe) {
            bool taglia = false;
            for (const Tratto& t : *riga) {
                taglia = taglia || (t.x0 < b && t.x1 > b);
            }
            tagli += taglia ? 1 : 0;
            sostegno += (riga->front().x0 < b && riga->back().x1 > b) ? 1 : 0;
        }
        return tagli >= 1 && tagli <= tagli_massimi && sostegno >= soglia;
    };
    std::vector<double> esito;
    for (auto& voci : per_tipo) {
        std::sort(voci.begin(), voci.end(),
                  [](const Voce& p, const Voce& q) { return p.chiave < q.chiave; });
        for (std::size_t i = 0; i < voci.size();) {
            std::size_t j = i;
            double x0 = voci[i].tratto->x0, x1 = voci[i].tratto->x1;
            while (j < voci.size() && voci[j].chiave - voci[i].chiave <= 2.0) {
                x0 = std::min(x0, voci[j].tratto->x0);
                x1 = std::max(x1, voci[j].tratto->x1);
                ++j;
            }
            if (int(j - i) >= soglia) {
                for (double b : {x0 - 1.0, x1 + 1.0}) {
                    if (valuta(b)) {
                        esito.push_back(b);
                    }
                }
            }
            i = j;
        }
    }
    return esito;
}

// Column separators of a band of rows: the stretches of x that no piece of any row with two or more
// pieces covers, with pieces on both sides in enough of those rows (each gives its middle), and the
// boundaries of lined-up pieces that a few rows run across.
std::vector<double> separatori(const std::vector<std::vector<Tratto>>& pezzi, std::size_t da,
                               std::size_t a) {
    std::vector<Tratto> tutti;
    std::vector<std::pair<double, double>> estremi; // per row with several pieces
    std::size_t quanti = 0;
    for (std::size_t r = da; r < a; ++r) {
        quanti += pezzi[r].size() < 2 ? 0 : pezzi[r].size();
    }
    tutti.reserve(quanti);
    estremi.reserve(a - da);
    for (std::size_t r = da; r < a; ++r) {
        if (pezzi[r].size() < 2) {
            continue;
        }
        tutti.insert(tutti.end(), pezzi[r].begin(), pezzi[r].end());
        estremi.push_back({pezzi[r].front().x0, pezzi[r].back().x1});
    }
    if (estremi.size() < 2) {
        return {};
    }
    std::sort(tutti.begin(), tutti.end(),
              [](const Tratto& p, const Tratto& q) { return p.x0 < q.x0; });
    const int necessarie = std::min<int>(RIGHE_PER_COLONNA, int(estremi.size()));
    std::vector<double> esito;
    double coperto = tutti.front().x1;
    for (std::size_t i = 1; i < tutti.size(); ++i) {
        if (tutti[i].x0 > coperto) {
            const double ga = coperto, gb = tutti[i].x0;
            int sostegno = 0;
            for (const auto& [sx, dx] : estremi) {
                sostegno += (sx < ga && dx > gb) ? 1 : 0;
            }
            if (sostegno >= necessarie) {
                esito.push_back((ga + gb) / 2);
            }
        }
        coperto = std::max(coperto, tutti[i].x1);
    }

    std::vector<const std::vector<Tratto>*> tabellari;
    tabellari.reserve(estremi.size());
    for (std::size_t r = da; r < a; ++r) {
        if (pezzi[r].size() >= 2) {
            tabellari.push_back(&pezzi[r]);
        }
    }
    const std::vector<double> allineati = separatori_allineati(tabellari);
    if (allineati.empty()) {
        return esito;
    }
    // Several lines may mark the same boundary: keep a boundary only when some piece stands
    // between it and the one before, the free stretches first.
    std::vector<double> centri;
    centri.reserve(tutti.size());
    for (const Tratto& t : tutti) {
        centri.push_back((t.x0 + t.x1) / 2);
    }
    std::sort(centri.begin(), centri.end());
    const auto pezzi_tra = [&](double p, double q) {
        return std::lower_bound(centri.begin(), centri.end(), q) -
               std::upper_bound(centri.begin(), centri.end(), p);
    };
    std::vector<double> prova; // one buffer for every trial
    for (double b : allineati) {
        prova.assign(esito.begin(), esito.end());
        prova.insert(std::upper_bound(prova.begin(), prova.end(), b), b);
        const auto it = std::find(prova.begin(), prova.end(), b);
        const bool vuota_prima = it != prova.begin() && pezzi_tra(*(it - 1), b) == 0;
        const bool vuota_dopo = it + 1 != prova.end() && pezzi_tra(b, *(it + 1)) == 0;
        if (!vuota_prima && !vuota_dopo) {
            esito.swap(prova);
        }
    }
    return esito;
}

// The columns of a band: its separators, and how many columns hold a piece in enough rows (full)
// or in fewer (thin).
struct Colonne {
    std::vector<double> separatori;
    int piene = 0, rade = 0;
};

Colonne colonne_testo(const std::vector<std::vector<Tratto>>& pezzi, std::size_t da,
                      std::size_t a) {
    Colonne c;
    c.separatori = separatori(pezzi, da, a);
    std::vector<int> righe_con_pezzi(c.separatori.size() + 1, 0);
    int tabellari = 0;
    std::vector<bool> presente;
    for (std::size_t r = da; r < a; ++r) {
        if (pezzi[r].size() < 2) {
            continue;
        }
        ++tabellari;
        presente.assign(righe_con_pezzi.size(), false);
        for (const Tratto& t : pezzi[r]) {
            const auto k =
                std::upper_bound(c.separatori.begin(), c.separatori.end(), (t.x0 + t.x1) / 2) -
                c.separatori.begin();
            presente[std::size_t(k)] = true;
        }
        for (std::size_t k = 0; k < presente.size(); ++k) {
            righe_con_pezzi[k] += presente[k] ? 1 : 0;
        }
    }
    const int necessarie = std::min(RIGHE_PER_COLONNA, tabellari);
    for (int n : righe_con_pezzi) {
        (n >= necessarie ? c.piene : c.rade) += 1;
    }
    return c;
}

std::vector<TabellaPdf> tabelle_testo(const std::vector<ParolaPDF>& parole) {
    std::vector<int> tutte(parole.size());
    std::iota(tutte.begin(), tutte.end(), 0);
    const std::vector<RigaTesto> righe = righe_di_testo(parole, std::move(tutte));
    const double h = mediana_altezze(parole);
    const double distanza = std::max(DISTANZA_CELLE_MINIMA, DISTANZA_CELLE_ALTEZZE * h);
    std::vector<std::vector<Tratto>> pezzi;
    pezzi.reserve(righe.size());
    for (const RigaTesto& r : righe) {
        pezzi.push_back(tratti(parole, r, distanza));
    }
    const auto tabellare = [&](std::size_t r) { return pezzi[r].size() >= 2; };

    std::vector<TabellaPdf> tabelle;
    std::size_t r = 0;
    while (r < righe.size()) {
        if (!tabellare(r)) {
            ++r;
            continue;
        }
        // A band: rows with several pieces, a single row of one piece allowed between two of them
        // (a wrapped description), no wide vertical gap.
        std::size_t fine = r + 1;
        while (fine < righe.size() && righe[fine].y0 - righe[fine - 1].y1 <= SALTO_RIGHE * h) {
            if (tabellare(fine)) {
                ++fine;
            } else if (fine + 1 < righe.size() && tabellare(fine + 1) && tabellare(fine - 1) &&
                       righe[fine + 1].y0 - righe[fine].y1 <= SALTO_RIGHE * h) {
                fine += 2;
            } else {
                break;
            }
        }
        const std::size_t prossima = fine;
        // A title, a page heading or a totals line glued to the band may hide its columns or add
        // a column of its own: leave out a first or last row while that gives more well-filled
        // columns, or as many with fewer thin ones.
        std::size_t da = r, a = fine;
        Colonne col = colonne_testo(pezzi, da, a);
        for (bool migliorato = true; migliorato && a - da > 2;) {
            migliorato = false;
            for (int lato = 0; lato < 2 && !migliorato; ++lato) {
                std::size_t nda = da + (lato == 0 ? 1 : 0), na = a - (lato == 1 ? 1 : 0);
                while (na > nda && !tabellare(nda)) {
                    ++nda;
                }
                while (na > nda && !tabellare(na - 1)) {
                    --na;
                }
                if (na - nda < 2) {
                    continue;
                }
                Colonne altre = colonne_testo(pezzi, nda, na);
                if (altre.piene > col.piene ||
                    (altre.piene == col.piene && altre.rade < col.rade)) {
                    da = nda;
                    a = na;
                    col = std::move(altre);
                    migliorato = true;
                }
            }
        }
        const std::vector<double>& sep = col.separatori;
        if (a - da >= 2 && !sep.empty()) {
            double x0 = parole[righe[da].parole.front()].x0, x1 = x0;
            for (std::size_t k = da; k < a; ++k) {
                for (int i : righe[k].parole) {
                    x0 = std::min(x0, parole[i].x0);
                    x1 = std::max(x1, parole[i].x1);
                }
            }
            TabellaPdf t;
            t.metodo = MetodoTabelle::Testo;
            t.riquadro = RettangoloPDF{x0, righe[da].y0, x1, righe[a - 1].y1};
            std::vector<std::vector<int>> per_colonna(sep.size() + 1);
            for (std::size_t k = da; k < a; ++k) {
                for (std::vector<int>& indici : per_colonna) {
                    indici.clear();
                }
                for (int i : righe[k].parole) {
                    const auto col =
                        std::upper_bound(sep.begin(), sep.end(), centro_x(parole[i])) - sep.begin();
                    per_colonna[std::size_t(col)].push_back(i);
                }
                std::vector<CellaTabella> celle;
                celle.reserve(per_colonna.size());
                for (const auto& indici : per_colonna) {
                    celle.push_back(unisci_parole(parole, indici));
                }
                t.righe.push_back(std::move(celle));
            }
            if (tabella_utile(t)) {
                tabelle.push_back(std::move(t));
            }
        }
        r = prossima;
    }
    return tabelle;
}

// The tables of `parole` and of the drawings of `disegni` (whose own words are not read).
std::vector<TabellaPdf> trova(const std::vector<ParolaPDF>& parole, const ContenutoTabelle& disegni,
                              MetodoTabelle metodo, const std::optional<RettangoloPDF>& clip) {
    std::vector<TabellaPdf> tabelle;
    switch (metodo) {
    case MetodoTabelle::Linee:
        tabelle = tabelle_da_linee(disegni, parole, clip);
        break;
    case MetodoTabelle::RigheTesto:
        tabelle = tabelle_righe_testo(disegni, parole, clip);
        break;
    case MetodoTabelle::Testo: {
        std::vector<ParolaPDF> scelte;
        tabelle = tabelle_testo(parole_utili(parole, clip, scelte));
        break;
    }
    }
    std::stable_sort(tabelle.begin(), tabelle.end(), [](const TabellaPdf& a, const TabellaPdf& b) {
        return a.riquadro.y0 != b.riquadro.y0 ? a.riquadro.y0 < b.riquadro.y0
                                              : a.riquadro.x0 < b.riquadro.x0;
    });
    return tabelle;
}

} // namespace

QString nome_metodo(MetodoTabelle metodo) {
    switch (metodo) {
    case MetodoTabelle::Linee:
        return QStringLiteral("linee");
    case MetodoTabelle::RigheTesto:
        return QStringLiteral("righe_testo");
    case MetodoTabelle::Testo:
        return QStringLiteral("testo");
    }
    return {};
}

int TabellaPdf::colonne() const {
    std::size_t n = 0;
    for (const auto& r : righe) {
        n = std::max(n, r.size());
    }
    return int(n);
}

std::vector<TabellaPdf> trova_tabelle(const ContenutoTabelle& contenuto, MetodoTabelle metodo,
                                      const std::optional<RettangoloPDF>& clip) {
    return trova(contenuto.parole, contenuto, metodo, clip);
}

std::vector<std::vector<QString>> testi_tabella(const TabellaPdf& tabella) {
    std::vector<std::vector<QString>> esito;
    esito.reserve(tabella.righe.size());
    for (const auto& riga : tabella.righe) {
        std::vector<QString> testi;
        testi.reserve(riga.size());
        for (const CellaTabella& c : riga) {
            testi.push_back(c.value_or(QString()));
        }
        esito.push_back(std::move(testi));
    }
    return esito;
}

// ---------------------------------------------------------------------------------------------
// On a page of an open document.

bool CacheTabelle::Chiave::operator<(const Chiave& altra) const {
    const auto campi = [](const Chiave& c) {
        const RettangoloPDF r = c.clip.value_or(RettangoloPDF{});
        return std::make_tuple(int(c.metodo), c.clip.has_value(), r.x0, r.y0, r.x1, r.y1);
    };
    return campi(*this) < campi(altra);
}

namespace {

// A four-cornered shape whose corners all lie on its box's sides (a rectangle turned by a quarter
// turn, or not turned at all).
std::optional<RettangoloPDF> rettangolo_diritto(const std::vector<PuntoPDF>& punti) {
    if (punti.size() != 4) {
        return std::nullopt;
    }
    const RettangoloPDF r = contorno_punti(punti);
    constexpr double TOLL = 0.5;
    for (const PuntoPDF& p : punti) {
        const bool su_x = std::abs(p.x - r.x0) <= TOLL || std::abs(p.x - r.x1) <= TOLL;
        const bool su_y = std::abs(p.y - r.y0) <= TOLL || std::abs(p.y - r.y1) <= TOLL;
        if (!su_x || !su_y) {
            return std::nullopt;
        }
    }
    return r;
}

} // namespace

void aggiungi_disegni(ContenutoTabelle& contenuto, const std::vector<DisegnoPDF>& disegni) {
    for (const DisegnoPDF& d : disegni) {
        if (d.opacita <= 0 || (!d.tracciato && !d.riempito)) {
            continue;
        }
        for (const ElementoDisegnoPDF& e : d.elementi) {
            switch (e.tipo) {
            case ElementoDisegnoPDF::Tipo::Linea:
                if (d.tracciato && e.punti.size() >= 2) {
                    contenuto.segmenti.push_back(
                        {e.punti[0].x, e.punti[0].y, e.punti[1].x, e.punti[1].y});
                }
                break;
            case ElementoDisegnoPDF::Tipo::Rettangolo:
                contenuto.rettangoli.push_back(
                    {e.rect.x0, e.rect.y0, e.rect.x1, e.rect.y1, d.tracciato, d.riempito});
                break;
            case ElementoDisegnoPDF::Tipo::Quadrilatero:
                if (const auto r = rettangolo_diritto(e.punti)) {
                    contenuto.rettangoli.push_back(
                        {r->x0, r->y0, r->x1, r->y1, d.tracciato, d.riempito});
                }
                break;
            case ElementoDisegnoPDF::Tipo::Curva:
                break;
            }
        }
    }
}

ContenutoTabelle contenuto_tabelle(PaginaPDF& pagina) {
    ContenutoTabelle c;
    c.parole = pagina.parole();
    aggiungi_disegni(c, pagina.disegni());
    return c;
}

const std::vector<TabellaPdf>& tabelle_pagina(PaginaPDF& pagina, MetodoTabelle metodo,
                                              const std::optional<RettangoloPDF>& clip) {
    CacheTabelle& cache = pagina.cache_tabelle();
    const CacheTabelle::Chiave chiave{metodo, clip};
    if (auto it = cache.voci.find(chiave); it != cache.voci.end()) {
        return it->second;
    }
    ++cache.ricerche;
    // What lies off the page is not seen; leaving it out also bounds the work on a damaged file.
    std::optional<RettangoloPDF> area = clip;
    if (pagina.larghezza() > 0 && pagina.altezza() > 0) {
        const RettangoloPDF r =
            clip.value_or(RettangoloPDF{-1, -1, pagina.larghezza() + 1, pagina.altezza() + 1});
        area = RettangoloPDF{std::max(r.x0, -1.0), std::max(r.y0, -1.0),
                             std::min(r.x1, pagina.larghezza() + 1),
                             std::min(r.y1, pagina.altezza() + 1)};
    }
    std::vector<TabellaPdf> tabelle;
    try {
        if (!cache.disegni) {
            ContenutoTabelle disegni;
            aggiungi_disegni(disegni, pagina.disegni());
            cache.disegni = std::move(disegni);
        }
        tabelle = trova(pagina.parole(), *cache.disegni, metodo, area);
    } catch (const std::exception&) {
        // A detection that cannot finish finds nothing; the readers go on without it.
        tabelle.clear();
    }
    return cache.voci.emplace(chiave, std::move(tabelle)).first->second;
}

const std::vector<TabellaPdf>& prime_tabelle_pagina(PaginaPDF& pagina,
                                                    std::span<const MetodoTabelle> metodi,
                                                    const std::optional<RettangoloPDF>& clip) {
    static const std::vector<TabellaPdf> nessuna;
    for (MetodoTabelle m : metodi) {
        const std::vector<TabellaPdf>& tabelle = tabelle_pagina(pagina, m, clip);
        if (!tabelle.empty()) {
            return tabelle;
        }
    }
    return nessuna;
}
