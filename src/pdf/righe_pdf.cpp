/*
 * Turns each page's words into visual rows and marks the rows that recur across pages as running
 * headers or footers. The rows are computed for the whole document at once, because repetition
 * shows only across pages, and are then kept in the document's cache. Two passes do the marking:
 * an exact one over keys with digits folded, then a fuzzy one near the page edges that tolerates
 * OCR slips. Both only ever set the mark, and a marked row stays in the list. The price patterns
 * and text keys used on the way are offered to other readers too.
 */
#include "pdf/righe_pdf.h"

#include "core/somiglianza.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace {

using RE = QRegularExpression;

// Every pattern built here ignores case, so a class such as [A-Z] would match small letters as
// well.
RE crea(const QString& modello) {
    RE re(modello, RE::UseUnicodePropertiesOption | RE::CaseInsensitiveOption);
    re.optimize();
    return re;
}

// Rows smaller than this are hidden text, watermarks or printer marks, never a product.
constexpr double ALTEZZA_MINIMA_RIGA = 3.2;
// Fuzzy pass: the least similarity between two keys of one running header.
constexpr double SOMIGLIANZA_MINIMA = 0.85;

double centro(const ParolaPDF& p) {
    return (p.y0 + p.y1) / 2;
}

// Pages a key must recur on to be a running header: 0.4 × n rounded up, at least 3. Counted in
// whole numbers so that 15 pages ask for 6, not for the 7 that 0.4 × 15 in binary would give.
int soglia_pagine(int pagine) {
    return std::max(3, (2 * pagine + 4) / 5);
}

// Bands are centred on multiples of the step: with step 5, y 52.4 falls in band 10 and y 52.6 in
// band 11. The exact pass does not bridge such an edge; the fuzzy pass also looks in the
// neighbouring bands.
int64_t banda(double y, double passo) {
    // The default rounding mode takes halves to the even neighbour.
    return static_cast<int64_t>(std::nearbyint(y / passo));
}

// A code token of a product card: "ART-1234", "AB.12", "X99ml".
const RE& RE_CODICE_CARTA() {
    static const RE re = crea(QStringLiteral("\\b[A-Za-z]{1,6}[-.]?\\d{2,8}[A-Za-z]{0,3}\\b"));
    return re;
}

// Prices are closed up first because the price pattern admits no space: "12 ,50" is found only as
// "12,50".
bool ha_prezzo_riga(const QString& testo) {
    return RE_PREZZO_LINEA_PDF().match(rendi_prezzi_compatti_pdf(testo)).hasMatch();
}

// A row that keeps one shape on every page but changes its content: a code and a price.
bool riga_dati_variabile(const QString& testo) {
    return ha_prezzo_riga(testo) && RE_CODICE_CARTA().match(testo).hasMatch();
}

// Counts pages, not rows, and remembers whether the actual text behind the folded key ever
// changed.
struct ConteggioChiave {
    int pagine = 0;
    QString prima_variante;
    bool varianti_diverse = false;
};

// Counts first and marks afterwards, since a key's total is known only once all pages have been
// seen.
void passo_esatto(RighePaginePDF& pagine, int soglia) {
    std::vector<std::vector<QString>> chiavi(pagine.size());
    std::unordered_map<QString, ConteggioChiave> conti;
    for (size_t p = 0; p < pagine.size(); ++p) {
        std::unordered_set<QString> viste;
        chiavi[p].reserve(pagine[p].size());
        for (const RigaVisivaPDF& riga : pagine[p]) {
            const QString testo = chiave_riga_ripetuta_pdf(riga.testo);
            QString chiave = QString::number(banda(riga.y, 5)) + u'|' + testo;
            // Stored before any row is skipped, so that chiavi[p][i] stays the key of pagine[p][i]
            // in the marking loop.
            chiavi[p].push_back(chiave);
            // Also true for an empty key. A row of bare numbers folds to "#" whatever its value,
            // so it is never counted and this pass never marks it.
            const bool solo_numeri = std::all_of(testo.begin(), testo.end(),
                                                 [](QChar c) { return c == u'#' || c == u' '; });
            // A key seen twice on one page counts once, yet both rows are marked if it reaches the
            // threshold.
            if (solo_numeri || !viste.insert(chiave).second)
                continue;
            ConteggioChiave& conto = conti[chiave];
            // "Pag. 1" and "Pag. 2" share the key "pag. #" but are different variants.
            const QString variante = riga.testo.simplified();
            if (conto.pagine == 0)
                conto.prima_variante = variante;
            else if (variante != conto.prima_variante)
                conto.varianti_diverse = true;
            ++conto.pagine;
        }
    }
    for (size_t p = 0; p < pagine.size(); ++p) {
        for (size_t i = 0; i < pagine[p].size(); ++i) {
            const auto it = conti.find(chiavi[p][i]);
            if (it == conti.end() || it->second.pagine < soglia)
                continue;
            RigaVisivaPDF& riga = pagine[p][i];
            // "ART-1234 12,50" and "ART-1235 13,00" at one height share the key "art-# #,#", but
            // they are products in a fixed layout, not a header. The same code and price repeated
            // unchanged are still marked.
            if (it->second.varianti_diverse && riga_dati_variabile(riga.testo))
                continue;
            riga.ripetuta = true;
        }
    }
}

// The key is that of the first row and does not follow later ones. The row pointers lead into the
// page vectors, which must not grow or shrink while groups exist.
struct GruppoSfumato {
    QString chiave;
    int64_t banda = 0;
    std::unordered_set<int> pagine;
    std::vector<RigaVisivaPDF*> righe;
};

bool simili(const QString& a, const QString& b) {
    if (a == b)
        return true;
    // The ratio can never exceed what the shorter key could match in full, nor what the two
    // keys share as characters; both bounds are cheap and spare most full comparisons.
    const double la = a.size();
    const double lb = b.size();
    // Lengths 10 and 14 give 20/24 = 0.83 and stop here; 10 and 13 give 0.87 and go on to the
    // costlier tests.
    if (2 * std::min(la, lb) / (la + lb) < SOMIGLIANZA_MINIMA)
        return false;
    if (rapporto_somiglianza_rapido(a, b) < SOMIGLIANZA_MINIMA)
        return false;
    return rapporto_somiglianza(a, b) >= SOMIGLIANZA_MINIMA;
}

void passo_sfumato(RighePaginePDF& pagine, std::span<const RettangoloPDF> riquadri, int soglia) {
    std::vector<GruppoSfumato> gruppi;
    std::unordered_map<int64_t, std::vector<size_t>> per_banda;
    for (size_t p = 0; p < pagine.size(); ++p) {
        if (p >= riquadri.size())
            break;
        const RettangoloPDF& riquadro = riquadri[p];
        const double h = riquadro.altezza();
        if (!(h > 0))
            continue;
        // With a box from 0 to 800, only rows above 80 or below 720 are considered, so text
        // repeated in the body is left to the exact pass.
        const double alto = riquadro.y0 + 0.1 * h;
        const double basso = riquadro.y0 + 0.9 * h;
        for (RigaVisivaPDF& riga : pagine[p]) {
            if (!(riga.y < alto || riga.y > basso))
                continue;
            const QString chiave = chiave_sfumata_riga_pdf(riga.testo);
            // At least four characters must be something other than digits: "Pag. 12" becomes
            // "pag##", has three and is skipped.
            if (chiave.size() - chiave.count(u'#') < 4)
                continue;
            const int64_t b = banda(riga.y, 8);
            std::vector<size_t> candidati;
            for (int64_t vicina = b - 1; vicina <= b + 1; ++vicina) {
                const auto it = per_banda.find(vicina);
                if (it != per_banda.end())
                    candidati.insert(candidati.end(), it->second.begin(), it->second.end());
            }
            // The candidates come band by band; sorting the indices makes the oldest similar group
            // win, whichever band it is in.
            std::sort(candidati.begin(), candidati.end());
            GruppoSfumato* scelto = nullptr;
            for (size_t g : candidati) {
                if (simili(gruppi[g].chiave, chiave)) {
                    scelto = &gruppi[g];
                    break;
                }
            }
            if (!scelto) {
                per_banda[b].push_back(gruppi.size());
                // Adding a group may move the others in memory, so the bands hold indices and the
                // pointer is taken only after the insertion.
                gruppi.push_back({chiave, b, {}, {}});
                scelto = &gruppi.back();
            }
            scelto->pagine.insert(static_cast<int>(p));
            scelto->righe.push_back(&riga);
        }
    }
    for (GruppoSfumato& gruppo : gruppi) {
        if (static_cast<int>(gruppo.pagine.size()) < soglia)
            continue;
        for (RigaVisivaPDF* riga : gruppo.righe)
            riga->ripetuta = true;
    }
}

std::vector<RigaVisivaPDF> righe_di_pagina(PaginaPDF& pagina) {
    std::vector<RigaVisivaPDF> righe;
    const auto& parole = pagina.parole_orientate();
    if (parole.empty())
        return righe;
    for (auto& gruppo : righe_da_parole_pdf(parole, pagina.tolleranza_riga())) {
        double altezze = 0;
        double centri = 0;
        QStringList testi;
        for (const ParolaPDF& p : gruppo) {
            altezze += std::abs(p.y1 - p.y0);
            centri += centro(p);
            testi << p.testo.trimmed();
        }
        const double n = static_cast<double>(gruppo.size());
        // The mean height decides, so one tiny word does not remove a row of normal text.
        if (altezze / n < ALTEZZA_MINIMA_RIGA)
            continue;
        RigaVisivaPDF riga;
        riga.y = centri / n;
        riga.testo = testi.join(u' ');
        // The move empties the group, so the sums and the joined text must be finished before it.
        riga.parole = std::move(gruppo);
        righe.push_back(std::move(riga));
    }
    return righe;
}

RighePaginePDF calcola_righe(DocumentoPDF& documento) {
    const int n = documento.pagine();
    RighePaginePDF pagine(static_cast<size_t>(n));
    std::vector<RettangoloPDF> riquadri(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        try {
            PaginaPDF& pagina = documento.pagina(i);
            pagine[i] = righe_di_pagina(pagina);
            riquadri[i] = pagina.riquadro_orientato();
        } catch (const std::exception&) {
            // A failing page ends up without rows, even if only its box could not be read, and the
            // others go on. It still counts towards the number of pages that sets the threshold.
            pagine[i].clear();
        }
    }
    segna_righe_ripetute_pdf(pagine, riquadri);
    return pagine;
}

} // namespace

// Words are compared with the mean centre of the current row, not with its last word. With a
// tolerance of 3, centres 100, 102 and 104 form one row, the mean moving to 101 and then 102;
// 105.5 is 3.5 away and starts another. Blank words are dropped, and the rows hold copies.
std::vector<std::vector<ParolaPDF>> righe_da_parole_pdf(std::span<const ParolaPDF> parole,
                                                        double tol) {
    std::vector<const ParolaPDF*> ordinate;
    ordinate.reserve(parole.size());
    for (const ParolaPDF& p : parole)
        if (!p.testo.trimmed().isEmpty())
            ordinate.push_back(&p);
    std::stable_sort(ordinate.begin(), ordinate.end(), [](const ParolaPDF* a, const ParolaPDF* b) {
        const double ca = centro(*a);
        const double cb = centro(*b);
        if (ca != cb)
            return ca < cb;
        return a->x0 < b->x0;
    });
    std::vector<std::vector<ParolaPDF>> righe;
    double somma = 0;
    for (const ParolaPDF* p : ordinate) {
        const double c = centro(*p);
        if (!righe.empty() &&
            std::abs(c - somma / static_cast<double>(righe.back().size())) <= tol) {
            righe.back().push_back(*p);
            somma += c;
            continue;
        }
        righe.emplace_back().push_back(*p);
        // The sum must always belong to the last row, so it restarts with each new one.
        somma = c;
    }
    // The first sort followed the centres, which differ slightly within a row; only this one puts
    // the words in reading order from left to right.
    for (auto& riga : righe)
        std::stable_sort(riga.begin(), riga.end(),
                         [](const ParolaPDF& a, const ParolaPDF& b) { return a.x0 < b.x0; });
    return righe;
}

void segna_righe_ripetute_pdf(RighePaginePDF& pagine, std::span<const RettangoloPDF> riquadri) {
    const int n = static_cast<int>(pagine.size());
    // The threshold is never below 3, so fewer pages could not mark anything.
    if (n < 3)
        return;
    const int soglia = soglia_pagine(n);
    passo_esatto(pagine, soglia);
    try {
        passo_sfumato(pagine, riquadri, soglia);
    } catch (const std::exception&) {
        // The exact pass's marks stand on their own.
    }
}

// Computed on the first call only; later calls return the same rows, marks included.
const RighePaginePDF& righe_pagine_pdf(DocumentoPDF& documento) {
    CacheRighe& cache = documento.cache_righe();
    if (!cache.righe)
        cache.righe = calcola_righe(documento);
    return *cache.righe;
}

const RE& RE_PREZZO_LINEA_PDF() {
    // The first form takes "1.234,56" and "12,50", the second "12.50". The look-behind stops a
    // match from starting inside a number, so "1234,50" gives no price rather than "234,50".
    static const RE re = crea(QStringLiteral("(?<![\\d.,/])\\d{1,3}(?:\\.\\d{3})*,\\d{2}(?![\\d,])"
                                             "|(?<![\\d.,/])\\d{1,5}\\.\\d{2}(?![\\d.,])"));
    return re;
}

QString rendi_prezzi_compatti_pdf(const QString& testo) {
    // Closes only the gap before the separator: "12 ,50" becomes "12,50", while "12, 50" stays, as
    // does "12 ,505" because of its third decimal.
    static const RE staccati = crea(QStringLiteral("(\\d)\\s+([.,]\\d{2})(?!\\d)"));
    if (testo.isEmpty())
        return {};
    QString s = testo;
    s.replace(staccati, QStringLiteral("\\1\\2"));
    return s;
}

const RE& RE_JUNK_DESC_PDF() {
    // A discount word counts only when a percent sign follows it, and the dot in "d.ordine"
    // accepts any form of apostrophe.
    static const RE re = crea(QStringLiteral(
        "spedizion|trasporto|minimo d.ordine|contributo|\\btotale\\b|\\biban\\b|\\bpagina\\b|"
        "\\bpag\\.|www\\.|@|tel\\.|\\bfax\\b|\\bscont[oi]\\b.*%"));
    return re;
}

// "  Pag. 12  di 30 " gives "pag. # di #". A space is written only when another character follows,
// which trims both ends and joins runs.
QString chiave_riga_ripetuta_pdf(const QString& testo) {
    QString out;
    out.reserve(testo.size());
    bool spazio = false;
    bool cifre = false;
    for (QChar c : testo.toLower()) {
        if (c.isSpace()) {
            spazio = true;
            // A space ends a run of digits, so "1 2" gives "# #" and "12" gives "#".
            cifre = false;
            continue;
        }
        if (spazio && !out.isEmpty())
            out.append(u' ');
        spazio = false;
        if (c.isDigit()) {
            if (!cifre)
                out.append(u'#');
            cifre = true;
            continue;
        }
        cifre = false;
        out.append(c);
    }
    return out;
}

// Unlike the exact key, this has one "#" for each digit. Spaces and punctuation go first, so
// characters they kept apart become neighbours: "Pag. 1 O" and "Pag. 10" both give "pag##".
QString chiave_sfumata_riga_pdf(const QString& testo) {
    QString s;
    s.reserve(testo.size());
    for (QChar c : testo.toLower())
        if (c.isLetter() || c.isDigit())
            s.append(c);
    QString out = s;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Neighbours are read from the untouched copy, so a replacement does not spread: "1oo"
        // gives "##o".
        const QChar c = s.at(i);
        if (c.isDigit()) {
            out[i] = u'#';
        } else if (c == u'o' || c == u'i' || c == u'l') {
            const bool dopo = i > 0 && s.at(i - 1).isDigit();
            const bool prima = i + 1 < s.size() && s.at(i + 1).isDigit();
            if (dopo || prima)
                out[i] = u'#';
        }
    }
    return out;
}
