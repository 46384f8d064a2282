#include "pdf/ocr/righe_tabella_ocr.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

// Every pass below is one sweep over the rows (the vertical ones keep a state per column) into a
// few page-sized buffers used again and again, so that a page costs little beside the engine's
// seconds; a morphological opening with a kernel as long as a rule would cost that length times
// more.

namespace {

// A rule is at least this share of the page's longer side long...
constexpr double QUOTA_LUNGHEZZA_RIGA = 1.0 / 40.0;
// ...and at most this share thick.
constexpr double QUOTA_SPESSORE_RIGA = 0.004;
constexpr int SENZA_LIMITE_RIGHE = 1 << 30;
// The fringe of a rule is a pixel wide for each this many pixels of the page's longer side.
constexpr double LATO_PER_PIXEL_FRANGIA = 1800.0;

// Into `uscita`: 255 on the pixels of the runs of 255 of `img` from `minimo` to `massimo` pixels
// long along the rows (`orizzontali`) or the columns. With no upper bound it keeps what an
// opening with a line of `minimo` pixels keeps. Returns whether any pixel was kept.
bool corse_righe(const cv::Mat& img, bool orizzontali, int minimo, int massimo, cv::Mat& uscita) {
    uscita.create(img.size(), CV_8UC1);
    uscita.setTo(cv::Scalar(0));
    const int righe = img.rows;
    const int colonne = img.cols;
    const auto tenuta = [&](int lunghezza) { return lunghezza >= minimo && lunghezza <= massimo; };
    bool qualcuna = false;
    if (orizzontali) {
        for (int r = 0; r < righe; ++r) {
            const uint8_t* p = img.ptr<uint8_t>(r);
            uint8_t* o = uscita.ptr<uint8_t>(r);
            for (int c = 0; c < colonne;) {
                if (p[c] == 0) {
                    ++c;
                    continue;
                }
                const int inizio = c;
                while (c < colonne && p[c] != 0) {
                    ++c;
                }
                if (tenuta(c - inizio)) {
                    std::memset(o + inizio, 255, static_cast<size_t>(c - inizio));
                    qualcuna = true;
                }
            }
        }
        return qualcuna;
    }
    std::vector<int> inizio(static_cast<size_t>(colonne), -1);
    for (int r = 0; r <= righe; ++r) {
        const uint8_t* p = r < righe ? img.ptr<uint8_t>(r) : nullptr;
        for (int c = 0; c < colonne; ++c) {
            int& da = inizio[static_cast<size_t>(c)];
            const bool acceso = p != nullptr && p[c] != 0;
            if (acceso && da < 0) {
                da = r;
            } else if (!acceso && da >= 0) {
                if (tenuta(r - da)) {
                    for (int k = da; k < r; ++k) {
                        uscita.at<uint8_t>(k, c) = 255;
                    }
                    qualcuna = true;
                }
                da = -1;
            }
        }
    }
    return qualcuna;
}

// Into `uscita`, the rules along one axis: runs of ink at least `lunghezza` long, of those the
// parts at most `spessore` thick across the axis (a filled band or a bold bar is long too, but
// thick), and of these again the runs at least `lunghezza` long (a band's edge beside a letter
// is short). `appoggio` is a buffer to work in. Returns whether any rule was found.
bool tratti_lunghi_righe(const cv::Mat& inchiostro, bool orizzontali, int lunghezza, int spessore,
                         cv::Mat& uscita, cv::Mat& appoggio) {
    if (!corse_righe(inchiostro, orizzontali, lunghezza, SENZA_LIMITE_RIGHE, uscita)) {
        return false;
    }
    if (!corse_righe(uscita, !orizzontali, 1, spessore, appoggio)) {
        uscita.setTo(cv::Scalar(0));
        return false;
    }
    return corse_righe(appoggio, orizzontali, lunghezza, SENZA_LIMITE_RIGHE, uscita);
}

// Marks in `attraverso` the pixels of `righe` that lie in a gap of `resto` narrower than
// `ponte` across the rules (along the columns for horizontal rules, along the rows for vertical
// ones): there a letter stroke crosses the rule, ink on both sides, and must stay whole.
void tratti_attraverso_righe(const cv::Mat& resto, const cv::Mat& righe, bool orizzontali,
                             int ponte, cv::Mat& attraverso) {
    const int n_righe = resto.rows;
    const int colonne = resto.cols;
    if (!orizzontali) {
        for (int r = 0; r < n_righe; ++r) {
            const uint8_t* p = resto.ptr<uint8_t>(r);
            const uint8_t* m = righe.ptr<uint8_t>(r);
            uint8_t* o = attraverso.ptr<uint8_t>(r);
            int ultimo = -1;
            for (int c = 0; c < colonne; ++c) {
                if (p[c] == 0) {
                    continue;
                }
                if (ultimo >= 0 && c - ultimo > 1 && c - ultimo - 1 < ponte) {
                    for (int k = ultimo + 1; k < c; ++k) {
                        o[k] |= m[k];
                    }
                }
                ultimo = c;
            }
        }
        return;
    }
    std::vector<int> ultimo(static_cast<size_t>(colonne), -1);
    for (int r = 0; r < n_righe; ++r) {
        const uint8_t* p = resto.ptr<uint8_t>(r);
        for (int c = 0; c < colonne; ++c) {
            if (p[c] == 0) {
                continue;
            }
            int& u = ultimo[static_cast<size_t>(c)];
            if (u >= 0 && r - u > 1 && r - u - 1 < ponte) {
                for (int k = u + 1; k < r; ++k) {
                    attraverso.at<uint8_t>(k, c) |= righe.at<uint8_t>(k, c);
                }
            }
            u = r;
        }
    }
}

int grigio_mediano_righe(const cv::Mat& grigio) {
    int conta[256] = {};
    for (int r = 0; r < grigio.rows; ++r) {
        const uint8_t* p = grigio.ptr<uint8_t>(r);
        for (int c = 0; c < grigio.cols; ++c) {
            ++conta[p[c]];
        }
    }
    const int64_t meta = (static_cast<int64_t>(grigio.rows) * grigio.cols + 1) / 2;
    int64_t visti = 0;
    for (int v = 0; v < 256; ++v) {
        visti += conta[v];
        if (visti >= meta) {
            return v;
        }
    }
    return 255;
}

// The mask of maschera_righe_tabella, given the page's median grey.
cv::Mat maschera_con_sfondo_righe(const cv::Mat& grigio, int sfondo) {
    // A page mostly dark is no printed table on paper: left as it is.
    if (sfondo < 128) {
        return cv::Mat::zeros(grigio.size(), CV_8UC1);
    }
    cv::Mat inchiostro;
    cv::threshold(grigio, inchiostro, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    const int lato = std::max(grigio.rows, grigio.cols);
    const int lunghezza = std::max(20, static_cast<int>(std::lround(lato * QUOTA_LUNGHEZZA_RIGA)));
    const int spessore = std::max(3, static_cast<int>(lato * QUOTA_SPESSORE_RIGA));
    cv::Mat orizzontali;
    cv::Mat verticali;
    cv::Mat appoggio;
    const bool con_orizzontali =
        tratti_lunghi_righe(inchiostro, true, lunghezza, spessore, orizzontali, appoggio);
    const bool con_verticali =
        tratti_lunghi_righe(inchiostro, false, lunghezza, spessore, verticali, appoggio);
    if (!con_orizzontali && !con_verticali) {
        return cv::Mat::zeros(grigio.size(), CV_8UC1);
    }
    // The grey fringe a scan leaves along a rule goes with it: a pixel each side at 200 dpi,
    // two on a page drawn finer (a one-bit scan read at 300 dpi, softened to grey edges), or the
    // fringe's pixels left beside the rule pass for a letter's stroke crossing it.
    const int frangia = std::max(1, static_cast<int>(std::lround(lato / LATO_PER_PIXEL_FRANGIA)));
    const cv::Mat croce =
        cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * frangia + 1, 2 * frangia + 1));
    cv::dilate(orizzontali, appoggio, croce);
    std::swap(orizzontali, appoggio);
    cv::dilate(verticali, appoggio, croce);
    std::swap(verticali, appoggio);
    cv::Mat righe;
    cv::bitwise_or(orizzontali, verticali, righe);
    // What is left of the ink once the rules are gone.
    cv::subtract(inchiostro, righe, inchiostro);
    // A stroke crossing the rule leaves a gap of the rule's thickness and its fringe.
    const int ponte = spessore + 3;
    cv::Mat& attraverso = appoggio;
    attraverso.setTo(cv::Scalar(0));
    tratti_attraverso_righe(inchiostro, orizzontali, true, ponte, attraverso);
    tratti_attraverso_righe(inchiostro, verticali, false, ponte, attraverso);
    cv::subtract(righe, attraverso, righe);
    return righe;
}

} // namespace

cv::Mat maschera_righe_tabella(const cv::Mat& grigio) {
    if (grigio.empty() || grigio.type() != CV_8UC1) {
        return grigio.empty() ? cv::Mat() : cv::Mat::zeros(grigio.size(), CV_8UC1);
    }
    return maschera_con_sfondo_righe(grigio, grigio_mediano_righe(grigio));
}

bool togli_righe_tabella(cv::Mat& immagine) {
    if (immagine.empty() || immagine.depth() != CV_8U ||
        (immagine.channels() != 1 && immagine.channels() != 3)) {
        return false;
    }
    cv::Mat grigio;
    if (immagine.channels() == 3) {
        cv::cvtColor(immagine, grigio, cv::COLOR_BGR2GRAY);
    } else {
        grigio = immagine;
    }
    cv::Mat maschera;
    int sfondo = 255;
    try {
        sfondo = grigio_mediano_righe(grigio);
        maschera = maschera_con_sfondo_righe(grigio, sfondo);
        if (cv::countNonZero(maschera) == 0) {
            return false;
        }
    } catch (const std::exception&) {
        return false; // the engine still reads the page, rules and all
    }
    immagine.setTo(cv::Scalar(sfondo, sfondo, sfondo), maschera);
    return true;
}
