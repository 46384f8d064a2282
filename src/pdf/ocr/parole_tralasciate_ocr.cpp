#include "pdf/ocr/parole_tralasciate_ocr.h"

#include <opencv2/imgproc.hpp>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// A blot is at most this many times as tall as the line whose band it stands in, and as wide
// as this many line heights...
constexpr double QUOTA_ALTEZZA_MACCHIA = 1.3;
constexpr double QUOTA_LARGHEZZA_MACCHIA = 2.0;
// ...and its group at least this many times as tall: lower ink is a speck, a dash, a rule's rest.
constexpr double QUOTA_ALTEZZA_GRUPPO = 0.6;
// A blot of fewer pixels is noise of the scan.
constexpr int MIN_PIXEL_MACCHIA = 3;
// A group of fewer blots is a mark, not a word.
constexpr int MIN_MACCHIE_GRUPPO = 2;

// A line's box: the smallest and largest of its corners, whole pixels.
cv::Rect scatola(const RigaMotoreOcr& riga) {
    double x0 = riga.punti[0][0];
    double y0 = riga.punti[0][1];
    double x1 = x0;
    double y1 = y0;
    for (const auto& [x, y] : riga.punti) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    const int c0 = static_cast<int>(std::floor(x0));
    const int r0 = static_cast<int>(std::floor(y0));
    return {c0, r0, static_cast<int>(std::ceil(x1)) - c0, static_cast<int>(std::ceil(y1)) - r0};
}

struct Gruppo {
    cv::Rect box;
    int macchie = 0;
};

// The boxes of the lines of `righe`, their ink (with a margin for the odd pixel a box leaves
// out) wiped from `inchiostro`.
std::vector<cv::Rect> copri_le_linee(cv::Mat& inchiostro, const std::vector<RigaMotoreOcr>& righe) {
    const cv::Rect pagina(0, 0, inchiostro.cols, inchiostro.rows);
    std::vector<cv::Rect> linee;
    for (const RigaMotoreOcr& riga : righe) {
        const cv::Rect box = scatola(riga);
        if (box.height < 1 || box.width < 1) {
            continue;
        }
        linee.push_back(box);
        // The line's ink, with a margin for the odd pixel its box leaves out.
        const int margine = std::max(2, box.height / 8);
        const cv::Rect coperto = cv::Rect(box.x - margine, box.y - margine, box.width + 2 * margine,
                                          box.height + 2 * margine) &
                                 pagina;
        if (!coperto.empty()) {
            inchiostro(coperto).setTo(cv::Scalar(0));
        }
    }
    return linee;
}

// The blots of `inchiostro`, each given to the line whose band holds its centre (the nearest
// centre among several) when it is no taller and no wider than a letter of that line.
std::vector<std::vector<cv::Rect>> macchie_per_linea(const cv::Mat& inchiostro,
                                                     const std::vector<cv::Rect>& linee) {
    cv::Mat etichette;
    cv::Mat dati;
    cv::Mat centri;
    const int n = cv::connectedComponentsWithStats(inchiostro, etichette, dati, centri, 8, CV_32S);
    std::vector<std::vector<cv::Rect>> per_linea(linee.size());
    for (int k = 1; k < n; ++k) {
        if (dati.at<int>(k, cv::CC_STAT_AREA) < MIN_PIXEL_MACCHIA) {
            continue;
        }
        const cv::Rect macchia(dati.at<int>(k, cv::CC_STAT_LEFT), dati.at<int>(k, cv::CC_STAT_TOP),
                               dati.at<int>(k, cv::CC_STAT_WIDTH),
                               dati.at<int>(k, cv::CC_STAT_HEIGHT));
        const double centro = macchia.y + macchia.height / 2.0;
        size_t scelta = linee.size();
        double distanza = 0;
        for (size_t l = 0; l < linee.size(); ++l) {
            const cv::Rect& linea = linee[l];
            if (centro < linea.y || centro > linea.y + linea.height ||
                macchia.height > QUOTA_ALTEZZA_MACCHIA * linea.height ||
                macchia.width > QUOTA_LARGHEZZA_MACCHIA * linea.height) {
                continue;
            }
            const double d = std::abs(centro - (linea.y + linea.height / 2.0));
            if (scelta == linee.size() || d < distanza) {
                scelta = l;
                distanza = d;
            }
        }
        if (scelta < linee.size()) {
            per_linea[scelta].push_back(macchia);
        }
    }
    return per_linea;
}

// The groups of a line's blots (`macchie`) that may be a word, added to `trovate`: blots less
// than the line's height apart make one group, as the words of a cell, and a group of enough
// blots, tall enough, is a word.
void gruppi_di_parole(std::vector<cv::Rect> macchie, const cv::Rect& linea,
                      std::vector<cv::Rect>& trovate) {
    std::sort(macchie.begin(), macchie.end(),
              [](const cv::Rect& a, const cv::Rect& b) { return a.x < b.x; });
    std::vector<Gruppo> gruppi;
    for (const cv::Rect& m : macchie) {
        if (gruppi.empty() ||
            m.x - (gruppi.back().box.x + gruppi.back().box.width) >= linea.height) {
            gruppi.push_back({m, 0});
        }
        gruppi.back().box |= m;
        ++gruppi.back().macchie;
    }
    for (const Gruppo& g : gruppi) {
        if (g.macchie >= MIN_MACCHIE_GRUPPO &&
            g.box.height >= QUOTA_ALTEZZA_GRUPPO * linea.height) {
            trovate.push_back(g.box);
        }
    }
}

} // namespace

std::vector<cv::Rect> inchiostro_tralasciato(const cv::Mat& grigio,
                                             const std::vector<RigaMotoreOcr>& righe) {
    if (grigio.empty() || grigio.type() != CV_8UC1 || righe.empty()) {
        return {};
    }
    cv::Mat inchiostro;
    cv::threshold(grigio, inchiostro, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    // A page mostly dark is no print on paper.
    if (cv::mean(inchiostro)[0] > 127) {
        return {};
    }
    const std::vector<cv::Rect> linee = copri_le_linee(inchiostro, righe);
    if (linee.empty()) {
        return {};
    }
    const std::vector<std::vector<cv::Rect>> per_linea = macchie_per_linea(inchiostro, linee);
    std::vector<cv::Rect> trovate;
    for (size_t l = 0; l < linee.size(); ++l) {
        gruppi_di_parole(per_linea[l], linee[l], trovate);
    }
    std::sort(trovate.begin(), trovate.end(), [](const cv::Rect& a, const cv::Rect& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    return trovate;
}

void aggiungi_parole_tralasciate(MotoreOcr& motore, const cv::Mat& grigio,
                                 std::vector<RigaMotoreOcr>& righe) {
    const std::vector<cv::Rect> tralasciate = inchiostro_tralasciato(grigio, righe);
    if (tralasciate.size() > MAX_TRALASCIATE_PAGINA) {
        return;
    }
    static const QRegularExpression spazi(QStringLiteral("\\s+"));
    const cv::Rect pagina(0, 0, grigio.cols, grigio.rows);
    for (const cv::Rect& box : tralasciate) {
        // Alone on white, with the margin of a line around it.
        const int margine = std::max(2, box.height / 3);
        const cv::Rect ritaglio = cv::Rect(box.x - margine, box.y - margine,
                                           box.width + 2 * margine, box.height + 2 * margine) &
                                  pagina;
        const auto lettura = motore.rileggi(grigio(ritaglio).clone(), true, QString());
        if (!lettura || lettura->confidenza < CONFIDENZA_TRALASCIATA) {
            continue;
        }
        const QString testo = QString(lettura->testo).replace(spazi, QStringLiteral(" ")).trimmed();
        if (std::none_of(testo.begin(), testo.end(),
                         [](QChar c) { return c.isLetterOrNumber(); })) {
            continue;
        }
        RigaMotoreOcr riga;
        const double x0 = box.x;
        const double y0 = box.y;
        const double x1 = box.x + box.width;
        const double y1 = box.y + box.height;
        riga.punti = {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
        riga.testo = testo;
        riga.confidenza = lettura->confidenza;
        righe.push_back(std::move(riga));
    }
}
