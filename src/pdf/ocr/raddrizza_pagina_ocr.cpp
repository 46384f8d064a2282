#include "pdf/ocr/raddrizza_pagina_ocr.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The angles tried: every 0.1° up to 12° either way, then every 0.01° about the best of those. A
// text line's profile stays sharp over about half a degree, a rule's over a tenth: the first
// pass cannot step over either. The range reaches well past the widest skew put straight, so
// that a page turned by more is measured as such, not by a lesser summit that a ruled grid
// shows at some angles.
constexpr double GRADI_PROVATI = 12.0;
constexpr double PASSO_LARGO = 0.1;
constexpr double PASSO_FINE = 0.01;
// Columns summed together: across a strip this wide a page turned by 5° moves by under three
// pixels, within the height of a rule as a scanner softens it.
constexpr int LARGHEZZA_STRISCIA = 32;
// Fewer ink pixels than this are a few words, not lines to measure by; more than this share of
// the page is a picture or a dark scan, not text on paper.
constexpr int INCHIOSTRO_MINIMO = 2000;
constexpr double QUOTA_INCHIOSTRO_MASSIMA = 0.35;
// Ink is at least this many grey levels darker than the paper.
constexpr double SCARTO_DALLA_CARTA = 50;
// The sharpest profile at least this many times the flattest, and this many times the sharpest
// a degree or more away, or the page is not measured.
constexpr double RAPPORTO_MINIMO = 3.0;
constexpr double RAPPORTO_RIVALE = 1.5;

// The ink of each strip of columns summed per image row; `centri` the strips' middles from the
// image's middle column.
struct ProfiliStrisce {
    std::vector<std::vector<float>> righe;
    std::vector<double> centri;
};

ProfiliStrisce profili_strisce(const cv::Mat& inchiostro) {
    ProfiliStrisce p;
    for (int c0 = 0; c0 < inchiostro.cols; c0 += LARGHEZZA_STRISCIA) {
        const int c1 = std::min(inchiostro.cols, c0 + LARGHEZZA_STRISCIA);
        cv::Mat somma;
        cv::reduce(inchiostro(cv::Range::all(), cv::Range(c0, c1)), somma, 1, cv::REDUCE_SUM,
                   CV_32F);
        p.righe.emplace_back(somma.begin<float>(), somma.end<float>());
        p.centri.push_back(0.5 * (c0 + c1) - 0.5 * inchiostro.cols);
    }
    return p;
}

// How sharply the row profile changes from row to row once the strips are set straight for a
// page turned by `gradi` counter-clockwise: the sum of the squared differences of neighbouring
// rows. On a turned page a line's rows lie higher on the right; each strip is read that much
// lower, to the nearest row: a strip read between two rows would average them, and that
// smoothing, larger at some angles than at others, would make a noisy page's sharpness depend on
// the angle alone.
double nitidezza(const ProfiliStrisce& p, double gradi, std::vector<double>& profilo) {
    const double pendenza = -std::tan(gradi * std::numbers::pi / 180.0);
    std::fill(profilo.begin(), profilo.end(), 0.0);
    const int righe = static_cast<int>(profilo.size());
    for (size_t s = 0; s < p.righe.size(); ++s) {
        const int k = static_cast<int>(std::lround(pendenza * p.centri[s]));
        const std::vector<float>& striscia = p.righe[s];
        const int da = std::max(0, -k);
        const int a = std::min(righe, righe - k);
        for (int r = da; r < a; ++r) {
            profilo[static_cast<size_t>(r)] += striscia[static_cast<size_t>(r + k)];
        }
    }
    double somma = 0;
    for (size_t r = 1; r < profilo.size(); ++r) {
        const double d = profilo[r] - profilo[r - 1];
        somma += d * d;
    }
    return somma;
}

// The unsharp mask that follows the turn: the image plus this many times its difference from
// itself blurred by this many pixels.
constexpr double SIGMA_RAVVIVATURA = 0.7;
constexpr double QUOTA_RAVVIVATURA = 1.2;

// The paper's colour: each channel's median.
cv::Scalar carta(const cv::Mat& immagine) {
    const int canali = immagine.channels();
    std::array<std::array<size_t, 256>, 3> conti{};
    for (int r = 0; r < immagine.rows; ++r) {
        const uchar* riga = immagine.ptr<uchar>(r);
        const int n = immagine.cols * canali;
        if (canali == 1) {
            // A scan's page: one count, without the division that picks a channel's.
            std::array<size_t, 256>& conto = conti[0];
            for (int c = 0; c < n; ++c) {
                ++conto[riga[c]];
            }
            continue;
        }
        for (int c = 0; c < n; ++c) {
            ++conti[static_cast<size_t>(c % canali)][riga[c]];
        }
    }
    const size_t meta = static_cast<size_t>(immagine.rows) * static_cast<size_t>(immagine.cols) / 2;
    cv::Scalar colore;
    for (int k = 0; k < canali; ++k) {
        size_t visti = 0;
        int livello = 0;
        while (livello < 255 &&
               (visti += conti[static_cast<size_t>(k)][static_cast<size_t>(livello)]) <= meta) {
            ++livello;
        }
        colore[k] = livello;
    }
    return colore;
}

// The image's pixels as OpenCV sees them, sharing its memory; read only, the image is not
// detached from its copies.
cv::Mat matrice_letta(const QImage& immagine) {
    return cv::Mat(immagine.height(), immagine.width(),
                   immagine.format() == QImage::Format_Grayscale8 ? CV_8UC1 : CV_8UC3,
                   const_cast<uchar*>(immagine.constBits()),
                   static_cast<size_t>(immagine.bytesPerLine()));
}

cv::Mat matrice(QImage& immagine) {
    return cv::Mat(immagine.height(), immagine.width(),
                   immagine.format() == QImage::Format_Grayscale8 ? CV_8UC1 : CV_8UC3,
                   immagine.bits(), static_cast<size_t>(immagine.bytesPerLine()));
}

// Gives back the edges the turn softened. The turn blends neighbouring samples wherever it falls
// between them, and small print that the scanner already softened loses the fine cuts that tell
// a code's "O" from "Q", "2" from "Z", "1" from "I": on scans of 5.7-point serif codes turned by
// 0.9°, the engine read three codes in four put straight by the turn alone, and as many as on the
// same pages scanned straight once the edges were given back.
void ravviva_tratti(cv::Mat& immagine) {
    cv::Mat sfocata;
    cv::GaussianBlur(immagine, sfocata, cv::Size(0, 0), SIGMA_RAVVIVATURA);
    cv::addWeighted(immagine, 1 + QUOTA_RAVVIVATURA, sfocata, -QUOTA_RAVVIVATURA, 0, immagine);
}

QImage in_formato_noto(const QImage& immagine) {
    if (immagine.format() == QImage::Format_Grayscale8 ||
        immagine.format() == QImage::Format_RGB888) {
        return immagine;
    }
    return immagine.convertToFormat(QImage::Format_RGB888);
}

} // namespace

std::optional<double> inclinazione_pagina(const cv::Mat& grigio) {
    if (grigio.empty() || grigio.type() != CV_8UC1 || grigio.rows < 3) {
        return std::nullopt;
    }
    // Ink is what Otsu's threshold finds dark, and clearly darker than the paper: on a page of
    // paper alone the threshold would split the scanner's noise.
    cv::Mat inchiostro;
    const double otsu =
        cv::threshold(grigio, inchiostro, 0, 1, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    const double soglia = std::min(otsu, carta(grigio)[0] - SCARTO_DALLA_CARTA);
    if (soglia < otsu) {
        cv::threshold(grigio, inchiostro, soglia, 1, cv::THRESH_BINARY_INV);
    }
    const int quanto = cv::countNonZero(inchiostro);
    if (quanto < INCHIOSTRO_MINIMO ||
        quanto > QUOTA_INCHIOSTRO_MASSIMA * static_cast<double>(grigio.total())) {
        return std::nullopt;
    }
    const ProfiliStrisce profili = profili_strisce(inchiostro);
    std::vector<double> profilo(static_cast<size_t>(grigio.rows));

    const int passi = static_cast<int>(std::lround(GRADI_PROVATI / PASSO_LARGO));
    std::vector<double> larghi;
    for (int i = -passi; i <= passi; ++i) {
        larghi.push_back(nitidezza(profili, i * PASSO_LARGO, profilo));
    }
    const auto cima = std::max_element(larghi.begin(), larghi.end());
    const auto scelto = static_cast<int>(cima - larghi.begin());
    const double migliore = *cima;
    const double peggiore = *std::min_element(larghi.begin(), larghi.end());
    if (scelto == 0 || scelto + 1 == static_cast<int>(larghi.size()) || !(migliore > 0) ||
        migliore < RAPPORTO_MINIMO * peggiore) {
        return std::nullopt;
    }
    // A rival: the highest summit a degree or more away from the best.
    const int vicini = static_cast<int>(std::lround(1.0 / PASSO_LARGO));
    double rivale = 0;
    for (int i = 1; i + 1 < static_cast<int>(larghi.size()); ++i) {
        const auto k = static_cast<size_t>(i);
        if (std::abs(i - scelto) >= vicini && larghi[k] >= larghi[k - 1] &&
            larghi[k] >= larghi[k + 1]) {
            rivale = std::max(rivale, larghi[k]);
        }
    }
    if (migliore < RAPPORTO_RIVALE * rivale) {
        return std::nullopt;
    }

    // About the best, every hundredth of a degree: the middle of the angles that share the
    // sharpest profile (each strip is read to the nearest row, so near angles share it).
    const double centro = (scelto - passi) * PASSO_LARGO;
    const int fini = static_cast<int>(std::lround(PASSO_LARGO / PASSO_FINE));
    std::vector<double> valori;
    for (int i = -fini; i <= fini; ++i) {
        valori.push_back(nitidezza(profili, centro + i * PASSO_FINE, profilo));
    }
    const auto massimo = std::max_element(valori.begin(), valori.end());
    const auto primo = massimo - valori.begin();
    auto ultimo = primo;
    while (ultimo + 1 < static_cast<std::ptrdiff_t>(valori.size()) &&
           valori[static_cast<size_t>(ultimo + 1)] == *massimo) {
        ++ultimo;
    }
    return centro + (0.5 * static_cast<double>(primo + ultimo) - fini) * PASSO_FINE;
}

QImage ruota_pagina(const QImage& immagine, double gradi) {
    const QImage sorgente = in_formato_noto(immagine);
    QImage girata(sorgente.size(), sorgente.format());
    girata.setDotsPerMeterX(sorgente.dotsPerMeterX());
    girata.setDotsPerMeterY(sorgente.dotsPerMeterY());
    const cv::Mat da = matrice_letta(sorgente);
    cv::Mat a = matrice(girata);
    const cv::Mat giro = cv::getRotationMatrix2D(
        cv::Point2f(static_cast<float>(da.cols) / 2, static_cast<float>(da.rows) / 2), -gradi, 1.0);
    // Bicubic: a bilinear turn averages neighbouring pixels wherever it falls between them and
    // softens small print and thin rules more than the engine and the rule removal bear. The
    // destination has the source's size and type: the turn is written into the image itself.
    cv::warpAffine(da, a, giro, a.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT, carta(da));
    ravviva_tratti(a);
    return girata;
}

double raddrizza_pagina(QImage& immagine) {
    if (immagine.isNull()) {
        return 0;
    }
    const QImage sorgente = in_formato_noto(immagine);
    cv::Mat grigio = matrice_letta(sorgente);
    if (grigio.channels() == 3) {
        cv::cvtColor(grigio, grigio, cv::COLOR_RGB2GRAY);
    }
    const std::optional<double> gradi = inclinazione_pagina(grigio);
    if (!gradi || std::abs(*gradi) <= GRADI_MINIMI_RADDRIZZAMENTO ||
        std::abs(*gradi) > GRADI_MASSIMI_RADDRIZZAMENTO) {
        return 0;
    }
    immagine = ruota_pagina(sorgente, *gradi);
    return *gradi;
}

bool ammorbidisci_bilivello(QImage& immagine) {
    if (immagine.isNull() || immagine.format() != QImage::Format_Grayscale8) {
        return false;
    }
    for (int r = 0; r < immagine.height(); ++r) {
        const uchar* riga = immagine.constScanLine(r);
        if (!std::all_of(riga, riga + immagine.width(),
                         [](uchar v) { return v == 0 || v == 255; })) {
            return false;
        }
    }
    cv::Mat pixel = matrice(immagine);
    cv::GaussianBlur(pixel, pixel, cv::Size(0, 0), SIGMA_BILIVELLO);
    return true;
}
