#include "pdf/ocr/inchiostro_ocr.h"

#include <QRegularExpression>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The line's crop, binarised with ink as 255; nothing when under 4 × 4 pixels.
std::optional<cv::Mat> inchiostro_ritaglio(const cv::Mat& grigio, double x0, double y0, double x1,
                                           double y1, int* sinistra) {
    if (grigio.empty() || grigio.type() != CV_8UC1) {
        return std::nullopt;
    }
    const int c0 = std::max(0, static_cast<int>(std::trunc(x0)) - 2);
    const int c1 = std::min(grigio.cols, static_cast<int>(std::trunc(x1)) + 3);
    const int r0 = std::max(0, static_cast<int>(std::trunc(y0)));
    const int r1 = std::min(grigio.rows, static_cast<int>(std::trunc(y1)) + 1);
    if (c1 - c0 < 4 || r1 - r0 < 4) {
        return std::nullopt;
    }
    cv::Mat binaria;
    cv::threshold(grigio(cv::Range(r0, r1), cv::Range(c0, c1)), binaria, 0, 255,
                  cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    // Light text on a dark band: the band would read as ink.
    if (cv::mean(binaria)[0] > 127) {
        cv::bitwise_not(binaria, binaria);
    }
    if (sinistra != nullptr) {
        *sinistra = c0;
    }
    return binaria;
}

ProfiloInchiostro colonne_inchiostrate(const cv::Mat& binaria, double quota) {
    const int minimo = std::max(1, static_cast<int>(quota * binaria.rows));
    ProfiloInchiostro profilo(static_cast<size_t>(binaria.cols));
    for (int c = 0; c < binaria.cols; ++c) {
        profilo[static_cast<size_t>(c)] = cv::countNonZero(binaria.col(c)) >= minimo;
    }
    return profilo;
}

struct Buco {
    int inizio = 0;
    int fine = 0; // one past
    int larghezza() const { return fine - inizio; }
};

// How wide a character prints, at least and at most, in ems of its font: digits are all about
// the same width, points and commas narrow, m and W wide.
std::pair<double, double> larghezza_carattere(QChar c) {
    if (c.isDigit()) {
        return {0.45, 0.65};
    }
    if (QStringView(u".,:;'’").contains(c)) {
        return {0.15, 0.4};
    }
    if (c == u'%') {
        return {0.6, 1.0};
    }
    if (c.isLower()) {
        if (QStringView(u"ijlftrì").contains(c)) {
            return {0.15, 0.5};
        }
        if (c == u'm' || c == u'w') {
            return {0.6, 1.0};
        }
        return {0.35, 0.75};
    }
    if (c.isUpper()) {
        if (c == u'I' || c == u'J') {
            return {0.2, 0.6};
        }
        if (c == u'M' || c == u'W') {
            return {0.65, 1.05};
        }
        return {0.45, 0.9};
    }
    return {0.2, 1.0};
}

// The narrowest and widest ink a word can take.
struct LimitiParola {
    double minimo = 0;
    double massimo = 0;
};

// The limits of the words of a line whose crop is `alto` pixels high. The em is between 0.85
// and 1.45 times the height of a line that holds a digit, a capital or a tall letter, and up
// to twice it on a line of small letters only; the ink leaves out about 0.3 em of side
// bearings.
std::vector<LimitiParola> limiti_parole(const QStringList& parole, int alto) {
    bool alta = false;
    for (const QString& parola : parole) {
        for (const QChar c : parola) {
            alta = alta || c.isDigit() || c.isUpper() || QStringView(u"bdfhklt").contains(c);
        }
    }
    const double em_minimo = 0.85 * alto;
    const double em_massimo = (alta ? 1.45 : 2.0) * alto;
    std::vector<LimitiParola> limiti;
    for (const QString& parola : parole) {
        double minimo = 0;
        double massimo = 0;
        for (const QChar c : parola) {
            const auto [stretta, larga] = larghezza_carattere(c);
            minimo += stretta;
            massimo += larga;
        }
        limiti.push_back({std::max(0.0, minimo - 0.3) * em_minimo, (massimo + 0.3) * em_massimo});
    }
    return limiti;
}

// Whether the ink from `da` to `a` can hold the word. Wider: the span also holds the next
// word; narrower: it is a piece of one (the "1" of "1,1900", whose right side is as blank as a
// word space).
bool larghezza_plausibile(int da, int a, const LimitiParola& limiti) {
    const double larghezza = a - da;
    return larghezza >= limiti.minimo && larghezza <= limiti.massimo;
}

// The breaks (gaps in left-to-right order, as many as words minus one) that give every word a
// span its characters fit and, among those, the widest gaps in all; nothing when no choice
// fits.
std::optional<std::vector<Buco>> tagli_plausibili(const std::vector<Buco>& buchi,
                                                  const std::vector<LimitiParola>& limiti,
                                                  int inizio, int fine) {
    const size_t m = buchi.size();
    const size_t k = limiti.size() - 1;
    if (k == 0 || m < k) {
        return std::nullopt;
    }
    constexpr int NESSUNO = -1;
    // migliore[i][j]: the widest sum of breaks 0..i with break i at gap j, every word up to
    // word i fitting; da[i][j] the gap of break i - 1.
    std::vector<std::vector<int>> migliore(k, std::vector<int>(m, NESSUNO));
    std::vector<std::vector<int>> da(k, std::vector<int>(m, NESSUNO));
    for (size_t j = 0; j < m; ++j) {
        if (larghezza_plausibile(inizio, buchi[j].inizio, limiti[0])) {
            migliore[0][j] = buchi[j].larghezza();
        }
    }
    for (size_t i = 1; i < k; ++i) {
        for (size_t j = i; j < m; ++j) {
            for (size_t p = i - 1; p < j; ++p) {
                if (migliore[i - 1][p] == NESSUNO ||
                    !larghezza_plausibile(buchi[p].fine, buchi[j].inizio, limiti[i])) {
                    continue;
                }
                const int somma = migliore[i - 1][p] + buchi[j].larghezza();
                if (somma >= migliore[i][j]) {
                    migliore[i][j] = somma;
                    da[i][j] = static_cast<int>(p);
                }
            }
        }
    }
    int fine_scelta = NESSUNO;
    for (size_t j = k - 1; j < m; ++j) {
        if (migliore[k - 1][j] != NESSUNO &&
            larghezza_plausibile(buchi[j].fine, fine, limiti.back()) &&
            (fine_scelta == NESSUNO ||
             migliore[k - 1][j] >= migliore[k - 1][static_cast<size_t>(fine_scelta)])) {
            fine_scelta = static_cast<int>(j);
        }
    }
    if (fine_scelta == NESSUNO) {
        return std::nullopt;
    }
    std::vector<Buco> scelti(k);
    int j = fine_scelta;
    for (size_t i = k; i-- > 0;) {
        scelti[i] = buchi[static_cast<size_t>(j)];
        j = da[i][static_cast<size_t>(j)];
    }
    return scelti;
}

// The gaps of the profile between its first inked column `inizio` and one past its last
// inked column `fine`, left to right.
std::vector<Buco> buchi_tra(const ProfiloInchiostro& profilo, int inizio, int fine) {
    std::vector<Buco> buchi;
    for (int c = inizio; c < fine;) {
        if (profilo[static_cast<size_t>(c)]) {
            ++c;
            continue;
        }
        Buco b{c, c};
        while (c < fine && !profilo[static_cast<size_t>(c)]) {
            ++c;
        }
        b.fine = c;
        buchi.push_back(b);
    }
    return buchi;
}

// The `tagli` widest gaps, the one further right first among equals, left to right.
std::vector<Buco> buchi_piu_larghi(std::vector<Buco> buchi, size_t tagli) {
    std::stable_sort(buchi.begin(), buchi.end(), [](const Buco& a, const Buco& b) {
        return a.larghezza() != b.larghezza() ? a.larghezza() > b.larghezza() : a.inizio > b.inizio;
    });
    buchi.resize(tagli);
    std::sort(buchi.begin(), buchi.end(),
              [](const Buco& a, const Buco& b) { return a.inizio < b.inizio; });
    return buchi;
}

// Whether the breaks `tagli` give every word a span its characters fit, the ink running from
// `inizio` to `fine`.
bool tagli_stanno(const std::vector<Buco>& tagli, const std::vector<LimitiParola>& limiti,
                  int inizio, int fine) {
    bool plausibili = true;
    for (size_t i = 0; i < limiti.size() && plausibili; ++i) {
        const int da_i = i == 0 ? inizio : tagli[i - 1].fine;
        const int a_i = i < tagli.size() ? tagli[i].inizio : fine;
        plausibili = larghezza_plausibile(da_i, a_i, limiti[i]);
    }
    return plausibili;
}

int piu_stretto(const std::vector<Buco>& buchi) {
    return std::min_element(
               buchi.begin(), buchi.end(),
               [](const Buco& a, const Buco& b) { return a.larghezza() < b.larghezza(); })
        ->larghezza();
}

// The words placed between the breaks `tagli`, the ink running from `inizio` to `fine` in the
// crop that starts at image column `sinistra`.
std::vector<PosizioneParolaOcr> posizioni_ai_tagli(const QStringList& parole,
                                                   const std::vector<Buco>& tagli, int inizio,
                                                   int fine, int sinistra) {
    std::vector<PosizioneParolaOcr> posizioni;
    int da = inizio;
    for (qsizetype i = 0; i < parole.size(); ++i) {
        const int a =
            i < static_cast<qsizetype>(tagli.size()) ? tagli[static_cast<size_t>(i)].inizio : fine;
        posizioni.push_back({sinistra + da, sinistra + a, parole[i]});
        if (i < static_cast<qsizetype>(tagli.size())) {
            da = tagli[static_cast<size_t>(i)].fine;
        }
    }
    return posizioni;
}

} // namespace

std::optional<ProfiloInchiostro> inchiostro_riga(const cv::Mat& grigio, double x0, double y0,
                                                 double x1, double y1) {
    const auto binaria = inchiostro_ritaglio(grigio, x0, y0, x1, y1, nullptr);
    if (!binaria) {
        return std::nullopt;
    }
    return colonne_inchiostrate(*binaria, 0.08);
}

std::optional<std::vector<PosizioneParolaOcr>> posizioni_parole(const cv::Mat& grigio, double x0,
                                                                double y0, double x1, double y1,
                                                                const QString& testo) {
    const QStringList parole = parole_riga_ocr(testo);
    if (parole.isEmpty()) {
        return std::nullopt;
    }
    int sinistra = 0;
    const auto binaria = inchiostro_ritaglio(grigio, x0, y0, x1, y1, &sinistra);
    if (!binaria) {
        return std::nullopt;
    }
    const ProfiloInchiostro profilo = colonne_inchiostrate(*binaria, 0.06);
    const auto primo = std::find(profilo.begin(), profilo.end(), true);
    if (primo == profilo.end()) {
        return std::nullopt;
    }
    const int inizio = static_cast<int>(primo - profilo.begin());
    const int fine =
        static_cast<int>(profilo.size() - (std::find(profilo.rbegin(), profilo.rend(), true) -
                                           profilo.rbegin())); // one past the last inked
    const std::vector<Buco> buchi = buchi_tra(profilo, inizio, fine);
    const size_t n_tagli = static_cast<size_t>(parole.size() - 1);
    if (buchi.size() < n_tagli) {
        return std::nullopt;
    }
    // The widest gaps are the word breaks; the one further right first among equals.
    std::vector<Buco> tagli = buchi_piu_larghi(buchi, n_tagli);
    // In a row of numbers the blank after a "1" can be as wide as a word space: when the widest
    // gaps leave some word a span its characters cannot fill (or one that holds more than it),
    // the words are placed at the widest breaks that fit them all.
    const std::vector<LimitiParola> limiti = limiti_parole(parole, binaria->rows);
    if (!tagli_stanno(tagli, limiti, inizio, fine)) {
        if (auto scelti = tagli_plausibili(buchi, limiti, inizio, fine)) {
            tagli = std::move(*scelti);
        }
    }
    if (!tagli.empty() && piu_stretto(tagli) < std::max(2.0, 0.12 * binaria->rows)) {
        return std::nullopt; // too close to tell apart
    }
    return posizioni_ai_tagli(parole, tagli, inizio, fine, sinistra);
}
