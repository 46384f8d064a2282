/*
 * Turns the positioned words of a PDF page into table cells, recognises header rows among them and
 * assigns values to header columns. Words are first joined wherever the horizontal gap is small,
 * whatever line they stand on; a joined cell can then be cut again by the kind of its words (data)
 * or by the roles of its parts (headers). Header search tries one to three rows with that
 * grouping, and a header that repeats sideways is divided into strips, each with its own column
 * map. Everything works on plain values passed in, with no state kept between calls; the gap and
 * text height are meant to come from one measurement of the rows.
 */
#include "pdf/colonne_pdf.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

double centro_y(const ParolaPDF& p) {
    return (p.y0 + p.y1) / 2;
}

// The line band of a word: its vertical centre over 6 points, halves to the even neighbour.
double banda(const ParolaPDF& p) {
    return std::nearbyint(centro_y(p) / 6.0);
}

// The words' text line by line, left to right, one blank between.
QString testo_parole(std::vector<ParolaPDF> parole) {
    // Comparing whole bands, rather than testing whether two centres are close, keeps the ordering
    // consistent, which the sort requires. Words of one band then go by left edge. The vector is a
    // copy, so the caller's word order is untouched.
    std::stable_sort(parole.begin(), parole.end(), [](const ParolaPDF& a, const ParolaPDF& b) {
        const double ba = banda(a);
        const double bb = banda(b);
        return ba != bb ? ba < bb : a.x0 < b.x0;
    });
    QStringList testi;
    for (const ParolaPDF& p : parole) {
        const QString t = p.testo.trimmed();
        if (!t.isEmpty())
            testi << t;
    }
    return testi.join(u' ').trimmed();
}

// Needs at least one word, since the box starts from the first one. The text is built before the
// words are moved into the cell.
CellaParolePDF cella_di(std::vector<ParolaPDF> parole) {
    CellaParolePDF c;
    c.x0 = parole.front().x0;
    c.x1 = parole.front().x1;
    for (const ParolaPDF& p : parole) {
        c.x0 = std::min(c.x0, p.x0);
        c.x1 = std::max(c.x1, p.x1);
    }
    c.testo = testo_parole(parole);
    c.parole = std::move(parole);
    return c;
}

// The text of words[da..a] in their x order.
QString unisci(const std::vector<ParolaPDF>& parole, size_t da, size_t a) {
    QStringList testi;
    for (size_t i = da; i <= a; ++i)
        testi << parole[i].testo.trimmed();
    return testi.join(u' ').trimmed();
}

bool ha_prezzo_riga(const QString& testo) {
    // Prices are compacted before matching, because the pattern is applied to the compacted form
    // of the line and not to the raw text.
    return RE_PREZZO_LINEA_PDF().match(rendi_prezzi_compatti_pdf(testo)).hasMatch();
}

} // namespace

MisureCellePDF misure_celle_pdf(std::span<const RigaVisivaPDF> righe) {
    std::vector<double> altezze;
    for (const RigaVisivaPDF& r : righe)
        for (const ParolaPDF& p : r.parole)
            altezze.push_back(p.y1 - p.y0);
    MisureCellePDF m;
    if (!altezze.empty()) {
        std::sort(altezze.begin(), altezze.end());
        // The median keeps a few oversized titles from stretching the measure. With an even count
        // it is the upper of the two middle values: heights 8 and 10 give 10.
        m.altezza_testo = altezze[altezze.size() / 2];
    }
    // The gap grows with the text but never drops below 4.5 points: height 10 gives 5.5, while
    // height 8 would give 4.4 and is raised to 4.5.
    m.distanza_celle = std::max(4.5, 0.55 * m.altezza_testo);
    return m;
}

// Gives "sim" for a lone sign or currency word, "num" for ASCII digits, points and commas with an
// optional final percent sign, else "txt". So "12,50" and "22%" are "num", while "€12", "-5", a
// lone "%" and an empty text are "txt".
QString tipo_parola_pdf(const QString& testo) {
    static const QStringList simboli = {
        QStringLiteral("€"), QStringLiteral("$"), QStringLiteral("£"), QStringLiteral("·"),
        QStringLiteral("*"), QStringLiteral("+"), QStringLiteral("-")};
    const QString t = testo.trimmed();
    const QString minuscolo = t.toLower();
    if (simboli.contains(t) || minuscolo == u"eur" || minuscolo == u"euro")
        return QStringLiteral("sim");
    qsizetype fine = t.size();
    if (fine > 0 && t.back() == u'%')
        --fine;
    if (fine > 0) {
        bool solo_cifre = true;
        for (qsizetype i = 0; i < fine && solo_cifre; ++i) {
            const QChar c = t[i];
            solo_cifre = (c >= u'0' && c <= u'9') || c == u'.' || c == u',';
        }
        if (solo_cifre)
            return QStringLiteral("num");
    }
    return QStringLiteral("txt");
}

// Returns positions in the caller's span rather than copies, so a caller can trace each word back.
// Vertical position plays no part: stacked words with overlapping x ranges share a cell.
std::vector<std::vector<size_t>> indici_gruppi_x_pdf(std::span<const ParolaPDF> parole,
                                                     double distanza) {
    std::vector<size_t> ordine(parole.size());
    for (size_t i = 0; i < ordine.size(); ++i)
        ordine[i] = i;
    // Left to right order lets each cell grow by comparing a word with the extent reached so far.
    // With a distance of 5, words at 10–30, 34–50 and 60–80 give two cells: the second word is 4
    // from the first, the third is 10 from the extended edge at 50.
    std::stable_sort(ordine.begin(), ordine.end(),
                     [&](size_t a, size_t b) { return parole[a].x0 < parole[b].x0; });
    struct Estensione {
        double x0;
        double x1;
    };
    // Runs parallel to the index lists: entry i is the extent of cell i, so both must be extended
    // together.
    std::vector<Estensione> estensioni;
    std::vector<std::vector<size_t>> celle;
    for (const size_t i : ordine) {
        const ParolaPDF& p = parole[i];
        auto it = std::find_if(estensioni.begin(), estensioni.end(), [&](const Estensione& c) {
            return p.x0 - c.x1 <= distanza && p.x1 + distanza >= c.x0;
        });
        if (it == estensioni.end()) {
            estensioni.push_back({p.x0, p.x1});
            celle.push_back({i});
        } else {
            it->x0 = std::min(it->x0, p.x0);
            it->x1 = std::max(it->x1, p.x1);
            celle[static_cast<size_t>(it - estensioni.begin())].push_back(i);
        }
    }
    return celle;
}

std::vector<CellaParolePDF> gruppi_x_pdf(std::span<const ParolaPDF> parole, double distanza,
                                         std::optional<double> altezza_testo, ModoCellePDF modo) {
    std::vector<CellaParolePDF> celle;
    for (const std::vector<size_t>& indici : indici_gruppi_x_pdf(parole, distanza)) {
        CellaParolePDF c;
        c.x0 = parole[indici.front()].x0;
        c.x1 = parole[indici.front()].x1;
        c.parole.reserve(indici.size());
        for (const size_t i : indici) {
            c.x0 = std::min(c.x0, parole[i].x0);
            c.x1 = std::max(c.x1, parole[i].x1);
            c.parole.push_back(parole[i]);
        }
        c.testo = testo_parole(c.parole);
        celle.push_back(std::move(c));
    }
    // Splitting happens only when a text height is given and a mode is chosen. Its threshold is
    // finer than the usual joining gap: at height 10, words up to 5.5 points apart are joined, and
    // gaps from 3 points are examined for a cut.
    if (altezza_testo && modo != ModoCellePDF::Nessuno) {
        std::vector<CellaParolePDF> divise;
        for (const CellaParolePDF& c : celle)
            for (CellaParolePDF& pezzo : dividi_gruppo_pdf(c, 0.3 * *altezza_testo, modo))
                divise.push_back(std::move(pezzo));
        celle = std::move(divise);
    }
    // Callers take neighbouring entries as neighbouring columns, for instance when placing strip
    // borders, so the pieces must end up in x order.
    std::stable_sort(celle.begin(), celle.end(),
                     [](const CellaParolePDF& a, const CellaParolePDF& b) { return a.x0 < b.x0; });
    return celle;
}

std::vector<CellaParolePDF> dividi_gruppo_pdf(const CellaParolePDF& cella, double soglia,
                                              ModoCellePDF modo) {
    std::vector<ParolaPDF> parole = cella.parole;
    std::stable_sort(parole.begin(), parole.end(),
                     [](const ParolaPDF& a, const ParolaPDF& b) { return a.x0 < b.x0; });
    if (parole.size() < 2)
        return {cella};
    double alto = centro_y(parole.front());
    double basso = alto;
    for (const ParolaPDF& p : parole) {
        alto = std::min(alto, centro_y(p));
        basso = std::max(basso, centro_y(p));
    }
    // Words whose centres differ by more than 4 points stand on several lines. In x order those
    // lines would interleave, and a cut between neighbours would mix them, so the cell stays
    // whole.
    if (basso - alto > 4.0)
        return {cella};
    // A sign takes the kind of the word after it, so "€ 12,50" reads as one number.
    const size_t n = parole.size();
    std::vector<QString> tipi(n);
    std::vector<bool> numeri(n); // a number by its own text, not through a sign before it
    // Going from right to left means the next word's kind is already settled, so a run of signs
    // passes it along: in "+ € 12" all three become "num". A sign at the very end counts as a
    // number, which keeps "12,50 €" together.
    for (size_t i = n; i-- > 0;) {
        tipi[i] = tipo_parola_pdf(parole[i].testo);
        numeri[i] = tipi[i] == u"num";
        if (tipi[i] == u"sim")
            tipi[i] = i + 1 < n ? tipi[i + 1] : QStringLiteral("num");
    }
    // Two numbers standing apart are two values: a spreadsheet printed with narrow columns
    // leaves an EAN, its VAT rate and its price closer than the cell gap, and read as one cell
    // they gave a "price" of sixteen digits. A detached decimal (",50") stays with its number.
    // A rate ("22%") ends its value however close the next number stands.
    const auto numeri_separati = [&](size_t i, bool distanti) {
        if (!numeri[i] || !numeri[i + 1] || (modo != ModoCellePDF::Dati))
            return false;
        const QString destra = parole[i + 1].testo.trimmed();
        if (destra.startsWith(u',') || destra.startsWith(u'.'))
            return false;
        return distanti || parole[i].testo.trimmed().endsWith(u'%');
    };
    std::vector<size_t> tagli; // a piece starts at each of these indexes
    for (size_t i = 0; i + 1 < n; ++i) {
        // Below the threshold the gap alone is no reason to cut; only a rate followed by another
        // number is separated here, as in "22% 3,50".
        if (parole[i + 1].x0 - parole[i].x1 < soglia) {
            if (numeri_separati(i, false))
                tagli.push_back(i + 1);
            continue;
        }
        bool taglia = false;
        if (modo == ModoCellePDF::Dati) {
            taglia = tipi[i] != tipi[i + 1] || numeri_separati(i, true);
        } else if (modo == ModoCellePDF::Testata) {
            // A header is cut only where both sides have a role and the roles differ, so a title
            // of several words stays whole when one side means nothing alone. The left side runs
            // from the first word of the cell, even after an earlier cut.
            const QString sinistra = ruolo_cella_pdf(unisci(parole, 0, i));
            const QString destra = ruolo_cella_pdf(unisci(parole, i + 1, n - 1));
            taglia = !sinistra.isEmpty() && !destra.isEmpty() && sinistra != destra;
        }
        if (taglia)
            tagli.push_back(i + 1);
    }
    if (tagli.empty())
        return {cella};
    // The word count closes the last piece. With three words and a cut at 1, the ends 1 and 3 give
    // the ranges [0,1) and [1,3), so no piece is empty.
    tagli.push_back(n);
    std::vector<CellaParolePDF> pezzi;
    size_t inizio = 0;
    for (size_t fine : tagli) {
        pezzi.push_back(cella_di({parole.begin() + static_cast<std::ptrdiff_t>(inizio),
                                  parole.begin() + static_cast<std::ptrdiff_t>(fine)}));
        inizio = fine;
    }
    return pezzi;
}

// Tries the row at k alone, then with one and two rows below it, and keeps the tallest combination
// that yields a column map. A taller attempt that fails leaves the shorter result in place. A row
// holding a price is taken as data and cannot start a header.
std::optional<TestataTrovataPDF> trova_testata_pdf(std::span<const RigaVisivaPDF> righe, size_t k,
                                                   double distanza, double altezza_testo) {
    if (k >= righe.size() || ha_prezzo_riga(righe[k].testo))
        return std::nullopt;
    std::optional<TestataTrovataPDF> migliore;
    for (int n = 1; n <= 3; ++n) {
        if (k + static_cast<size_t>(n) > righe.size())
            break;
        const RigaVisivaPDF& ultima = righe[k + n - 1];
        // A following row joins only if it is within 1.5 text heights of the previous one (15
        // points at height 10) and has no price. Otherwise the search stops, since taller
        // combinations would include that row too.
        if (n > 1 &&
            (ultima.y - righe[k + n - 2].y > 1.5 * altezza_testo || ha_prezzo_riga(ultima.testo)))
            break;
        // This quick test rules out only the single row; titles broken over two or three lines may
        // make sense once joined, so the loop goes on.
        if (n == 1 && !forse_testata_pdf(righe[k].testo))
            continue;
        std::vector<ParolaPDF> parole;
        for (size_t i = k; i < k + static_cast<size_t>(n); ++i)
            parole.insert(parole.end(), righe[i].parole.begin(), righe[i].parole.end());
        std::vector<CellaParolePDF> celle =
            gruppi_x_pdf(parole, distanza, altezza_testo, ModoCellePDF::Testata);
        if (celle.size() < 2)
            continue;
        QStringList testi;
        for (const CellaParolePDF& c : celle)
            testi << c.testo;
        if (auto mappa = colonne_intestazione_pdf(std::span<const QString>(testi)))
            migliore = TestataTrovataPDF{n, std::move(celle), std::move(*mappa)};
    }
    return migliore;
}

std::optional<std::vector<StrisciaTabellaPDF>>
strisce_da_testata_pdf(const std::vector<CellaParolePDF>& celle,
                       const MappaIntestazionePDF& mappa) {
    const size_t n = celle.size();
    std::vector<QString> ruoli;
    for (const CellaParolePDF& c : celle)
        ruoli.push_back(ruolo_cella_pdf(c.testo));
    // The largest repetition is tried first: eight cells holding the same pair of roles four times
    // also match as two halves of four, and starting from 2 would leave two tables in each strip.
    for (size_t m : {4u, 3u, 2u}) {
        if (n == 0 || n % m != 0)
            continue;
        const size_t k = n / m;
        if (k < 2)
            continue;
        const auto pieni =
            std::count_if(ruoli.begin(), ruoli.begin() + static_cast<std::ptrdiff_t>(k),
                          [](const QString& r) { return !r.isEmpty(); });
        // At least two cells of the block need a role, or blocks of unrecognised titles would
        // compare equal through their empty roles.
        if (pieni < 2)
            continue;
        bool uguali = true;
        for (size_t j = 1; j < m && uguali; ++j)
            uguali = std::equal(ruoli.begin(), ruoli.begin() + static_cast<std::ptrdiff_t>(k),
                                ruoli.begin() + static_cast<std::ptrdiff_t>(j * k));
        if (!uguali)
            continue;
        std::vector<StrisciaTabellaPDF> strisce;
        for (size_t j = 0; j < m; ++j) {
            StrisciaTabellaPDF s;
            const size_t primo = j * k;
            const size_t ultimo = (j + 1) * k - 1;
            // Neighbouring strips share a border halfway between their facing cells: edges at 200
            // and 220 put it at 210. The outer strips are practically unbounded, so values beyond
            // the header's edges still belong to one.
            s.xa = j == 0 ? -1e9 : (celle[primo - 1].x1 + celle[primo].x0) / 2;
            s.xb = j + 1 == m ? 1e9 : (celle[ultimo].x1 + celle[ultimo + 1].x0) / 2;
            QStringList testi;
            for (size_t i = primo; i <= ultimo; ++i) {
                s.celle.push_back(celle[i]);
                testi << celle[i].testo;
            }
            // The map is rebuilt from this strip's titles alone, so it refers to the strip's own
            // cells and not to the full header. If one strip gives no map, the whole division is
            // given up with no result.
            auto propria = colonne_intestazione_pdf(std::span<const QString>(testi));
            if (!propria)
                return std::nullopt;
            s.cols = std::move(*propria);
            strisce.push_back(std::move(s));
        }
        return strisce;
    }
    return std::vector<StrisciaTabellaPDF>{{-1e9, 1e9, celle, mappa}};
}

// Gives the index of the cell that overlaps the range most, else the nearest one, and -1 only when
// there are no cells. Ties go to the earlier cell: with cells 10–40 and 60–90, the range 35–65
// overlaps both by 5 and takes index 0.
int colonna_per_cella_pdf(double x0, double x1, std::span<const CellaParolePDF> celle) {
    if (celle.empty())
        return -1;
    int migliore = -1;
    double sovrapposizione = 0;
    for (size_t i = 0; i < celle.size(); ++i) {
        const double s = std::min(x1, celle[i].x1) - std::max(x0, celle[i].x0);
        if (s > sovrapposizione) {
            sovrapposizione = s;
            migliore = static_cast<int>(i);
        }
    }
    if (migliore >= 0)
        return migliore;
    double minima = 0;
    for (size_t i = 0; i < celle.size(); ++i) {
        // The larger of the two signed differences is the gap on the side where the cell lies. For
        // the range 45–50 and cells 10–40 and 60–90 the gaps are 5 and 10, so the first cell wins.
        const double d = std::max(celle[i].x0 - x1, x0 - celle[i].x1);
        if (migliore < 0 || d < minima) {
            minima = d;
            migliore = static_cast<int>(i);
        }
    }
    return migliore;
}
