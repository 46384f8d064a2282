#include "pdf/documento/righe_pdf.h"

#include "core/somiglianza.h"
#include "pdf/documento/espressioni_pdf.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace {

using RE = QRegularExpression;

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

// Blank once trimmed: nothing but white space, told without making the trimmed copy.
bool bianca(const QString& testo) {
    return std::all_of(testo.begin(), testo.end(), [](QChar c) { return c.isSpace(); });
}

int64_t banda(double y, double passo) {
    // The default rounding mode takes halves to the even neighbour.
    return static_cast<int64_t>(std::nearbyint(y / passo));
}

// A code token of a product card: "ART-1234", "AB.12", "X99ml".
const RE& RE_CODICE_CARTA() {
    static const RE re =
        crea_espressione_pdf(QStringLiteral("\\b[A-Za-z]{1,6}[-.]?\\d{2,8}[A-Za-z]{0,3}\\b"));
    return re;
}

bool ha_prezzo_riga(const QString& testo) {
    return RE_PREZZO_LINEA_PDF().match(rendi_prezzi_compatti_pdf(testo)).hasMatch();
}

// A row that keeps one shape on every page but changes its content: a code and a price.
bool riga_dati_variabile(const QString& testo) {
    return ha_prezzo_riga(testo) && RE_CODICE_CARTA().match(testo).hasMatch();
}

// The exact pass's key: the row's band and its text key, compared as a pair rather than as one
// joined string, which saves building a string per row.
struct ChiaveRiga {
    int64_t banda = 0;
    QString testo;
    bool operator==(const ChiaveRiga&) const = default;
};

struct HashChiaveRiga {
    size_t operator()(const ChiaveRiga& k) const noexcept {
        return qHash(k.testo, static_cast<size_t>(k.banda) * 0x9E3779B97F4A7C15ULL);
    }
};

struct ConteggioChiave {
    int pagine = 0;
    size_t ultima_pagina = 0; // the last page that counted it (valid when pagine > 0)
    QString primo_testo;      // the first counted row's text, as it stands
    bool varianti_diverse = false;
};

// Whether two row texts differ once their white space is made single. Texts equal as they stand
// are equal after it too, so only differing texts need the simplified copies.
bool varianti_diverse(const QString& a, const QString& b) {
    return a != b && a.simplified() != b.simplified();
}

void passo_esatto(RighePaginePDF& pagine, int soglia) {
    // For each row, the entry its key counts in; -1 for keys of digits alone, never counted.
    std::vector<std::vector<int>> voci(pagine.size());
    std::vector<ConteggioChiave> conti;
    std::unordered_map<ChiaveRiga, int, HashChiaveRiga> indici;
    for (size_t p = 0; p < pagine.size(); ++p) {
        voci[p].reserve(pagine[p].size());
        for (const RigaVisivaPDF& riga : pagine[p]) {
            ChiaveRiga chiave{banda(riga.y, 5), chiave_riga_ripetuta_pdf(riga.testo)};
            const bool solo_numeri = std::all_of(chiave.testo.begin(), chiave.testo.end(),
                                                 [](QChar c) { return c == u'#' || c == u' '; });
            if (solo_numeri) {
                voci[p].push_back(-1);
                continue;
            }
            const auto [it, nuova] = indici.try_emplace(std::move(chiave), -1);
            if (nuova) {
                it->second = static_cast<int>(conti.size());
                conti.emplace_back();
            }
            voci[p].push_back(it->second);
            ConteggioChiave& conto = conti[static_cast<size_t>(it->second)];
            // A key counts once per page.
            if (conto.pagine > 0 && conto.ultima_pagina == p)
                continue;
            if (conto.pagine == 0)
                conto.primo_testo = riga.testo;
            else if (!conto.varianti_diverse && varianti_diverse(riga.testo, conto.primo_testo))
                conto.varianti_diverse = true;
            conto.ultima_pagina = p;
            ++conto.pagine;
        }
    }
    for (size_t p = 0; p < pagine.size(); ++p) {
        for (size_t i = 0; i < pagine[p].size(); ++i) {
            const int voce = voci[p][i];
            if (voce < 0)
                continue;
            const ConteggioChiave& conto = conti[static_cast<size_t>(voce)];
            if (conto.pagine < soglia)
                continue;
            RigaVisivaPDF& riga = pagine[p][i];
            if (conto.varianti_diverse && riga_dati_variabile(riga.testo))
                continue;
            riga.ripetuta = true;
        }
    }
}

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
        const double alto = riquadro.y0 + 0.1 * h;
        const double basso = riquadro.y0 + 0.9 * h;
        for (RigaVisivaPDF& riga : pagine[p]) {
            if (!(riga.y < alto || riga.y > basso))
                continue;
            const QString chiave = chiave_sfumata_riga_pdf(riga.testo);
            if (chiave.size() - chiave.count(u'#') < 4)
                continue;
            const int64_t b = banda(riga.y, 8);
            std::vector<size_t> candidati;
            for (int64_t vicina = b - 1; vicina <= b + 1; ++vicina) {
                const auto it = per_banda.find(vicina);
                if (it != per_banda.end())
                    candidati.insert(candidati.end(), it->second.begin(), it->second.end());
            }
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

// The words' trimmed texts, one blank between, in one string sized once.
QString testo_riga(const std::vector<ParolaPDF>& parole) {
    qsizetype lunghezza = 0;
    for (const ParolaPDF& p : parole)
        lunghezza += p.testo.size() + 1;
    QString testo;
    testo.reserve(lunghezza);
    for (const ParolaPDF& p : parole) {
        if (!testo.isEmpty())
            testo.append(u' ');
        testo.append(QStringView(p.testo).trimmed());
    }
    return testo;
}

std::vector<RigaVisivaPDF> righe_di_pagina(PaginaPDF& pagina) {
    std::vector<RigaVisivaPDF> righe;
    const auto& parole = pagina.parole_orientate();
    if (parole.empty())
        return righe;
    auto gruppi = righe_da_parole_pdf(parole, pagina.tolleranza_riga());
    righe.reserve(gruppi.size());
    for (auto& gruppo : gruppi) {
        double altezze = 0;
        double centri = 0;
        for (const ParolaPDF& p : gruppo) {
            altezze += std::abs(p.y1 - p.y0);
            centri += centro(p);
        }
        const double n = static_cast<double>(gruppo.size());
        if (altezze / n < ALTEZZA_MINIMA_RIGA)
            continue;
        RigaVisivaPDF riga;
        riga.y = centri / n;
        riga.testo = testo_riga(gruppo);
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
            pagine[i].clear();
        }
    }
    segna_righe_ripetute_pdf(pagine, riquadri);
    return pagine;
}

} // namespace

std::vector<std::vector<ParolaPDF>> righe_da_parole_pdf(std::span<const ParolaPDF> parole,
                                                        double tol) {
    std::vector<const ParolaPDF*> ordinate;
    ordinate.reserve(parole.size());
    for (const ParolaPDF& p : parole)
        if (!bianca(p.testo))
            ordinate.push_back(&p);
    std::stable_sort(ordinate.begin(), ordinate.end(), [](const ParolaPDF* a, const ParolaPDF* b) {
        const double ca = centro(*a);
        const double cb = centro(*b);
        if (ca != cb)
            return ca < cb;
        return a->x0 < b->x0;
    });
    // Where each row ends in the sorted words; the rows are then copied out at their full size.
    std::vector<size_t> fini;
    double somma = 0;
    size_t nella_riga = 0;
    for (size_t i = 0; i < ordinate.size(); ++i) {
        const double c = centro(*ordinate[i]);
        if (nella_riga > 0 && std::abs(c - somma / static_cast<double>(nella_riga)) <= tol) {
            somma += c;
            ++nella_riga;
            continue;
        }
        if (nella_riga > 0)
            fini.push_back(i);
        somma = c;
        nella_riga = 1;
    }
    if (nella_riga > 0)
        fini.push_back(ordinate.size());
    std::vector<std::vector<ParolaPDF>> righe;
    righe.reserve(fini.size());
    size_t inizio = 0;
    for (size_t fine : fini) {
        const auto da = ordinate.begin() + static_cast<std::ptrdiff_t>(inizio);
        const auto a = ordinate.begin() + static_cast<std::ptrdiff_t>(fine);
        std::stable_sort(da, a,
                         [](const ParolaPDF* x, const ParolaPDF* y) { return x->x0 < y->x0; });
        std::vector<ParolaPDF>& riga = righe.emplace_back();
        riga.reserve(fine - inizio);
        for (auto it = da; it != a; ++it)
            riga.push_back(**it);
        inizio = fine;
    }
    return righe;
}

void segna_righe_ripetute_pdf(RighePaginePDF& pagine, std::span<const RettangoloPDF> riquadri) {
    const int n = static_cast<int>(pagine.size());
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

const RighePaginePDF& righe_pagine_pdf(DocumentoPDF& documento) {
    CacheRighe& cache = documento.cache_righe();
    if (!cache.righe)
        cache.righe = calcola_righe(documento);
    return *cache.righe;
}

const RE& RE_PREZZO_LINEA_PDF() {
    static const RE re =
        crea_espressione_pdf(QStringLiteral("(?<![\\d.,/])\\d{1,3}(?:\\.\\d{3})*,\\d{2}(?![\\d,])"
                                            "|(?<![\\d.,/])\\d{1,5}\\.\\d{2}(?![\\d.,])"));
    return re;
}

QString rendi_prezzi_compatti_pdf(const QString& testo) {
    static const RE staccati = crea_espressione_pdf(QStringLiteral("(\\d)\\s+([.,]\\d{2})(?!\\d)"));
    if (testo.isEmpty())
        return {};
    QString s = testo;
    s.replace(staccati, QStringLiteral("\\1\\2"));
    return s;
}

const RE& RE_JUNK_DESC_PDF() {
    static const RE re = crea_espressione_pdf(QStringLiteral(
        "spedizion|trasporto|minimo d.ordine|contributo|\\btotale\\b|\\biban\\b|\\bpagina\\b|"
        "\\bpag\\.|www\\.|@|tel\\.|\\bfax\\b|\\bscont[oi]\\b.*%"));
    return re;
}

namespace {

bool solo_ascii(const QString& testo) {
    return std::all_of(testo.begin(), testo.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The exact pass's key of a lower-case text; `abbassa_ascii` lowers ASCII capitals on the way.
QString chiave_riga_da_minuscolo(const QString& testo, bool abbassa_ascii = false) {
    QString out;
    out.reserve(testo.size());
    bool spazio = false;
    bool cifre = false;
    for (QChar c : testo) {
        if (abbassa_ascii && c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
        if (c.isSpace()) {
            spazio = true;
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

} // namespace

QString chiave_riga_ripetuta_pdf(const QString& testo) {
    // On ASCII text lower case is a letter-by-letter shift, done here without the lowered copy;
    // other text goes through the full Unicode mapping.
    if (!solo_ascii(testo))
        return chiave_riga_da_minuscolo(testo.toLower());
    return chiave_riga_da_minuscolo(testo, true);
}

QString chiave_sfumata_riga_pdf(const QString& testo) {
    QString s;
    s.reserve(testo.size());
    for (QChar c : testo.toLower())
        if (c.isLetter() || c.isDigit())
            s.append(c);
    QString out = s;
    for (qsizetype i = 0; i < s.size(); ++i) {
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
