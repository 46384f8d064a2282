#pragma once

// The OCR engine as the OCR child uses it: Tesseract with its Italian data, made once per run
// and called once per page image. It returns the text lines of an image, each with the four
// corners of its box in image pixels, its text without the line end and a confidence from 0
// to 1. Nothing else of the engine is used: word positions come from the ink, never from the
// engine's own boxes. For the codes of a code column, it also reads a small image cut from the
// page alone, taking only a given set of characters; for a page read unsurely, it tells how the
// page was fed (orientamento_ocr.h).

#include <QString>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace cv {
class Mat;
}

// What the engine read in a small image read alone.
struct LetturaRitaglio {
    QString testo;
    double confidenza = 0; // 0 to 1
};

// One line as the engine returns it.
struct RigaMotoreOcr {
    std::array<std::array<double, 2>, 4> punti{}; // [x, y] corners, clockwise from top-left
    QString testo;
    double confidenza = 0; // 0 to 1
};

// The smallest box holding a line's four corners, in image pixels.
struct ScatolaRigaOcr {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
};
inline ScatolaRigaOcr scatola_riga_ocr(const RigaMotoreOcr& riga) {
    ScatolaRigaOcr s{riga.punti[0][0], riga.punti[0][1], riga.punti[0][0], riga.punti[0][1]};
    for (const auto& [x, y] : riga.punti) {
        s.x0 = std::min(s.x0, x);
        s.x1 = std::max(s.x1, x);
        s.y0 = std::min(s.y0, y);
        s.y1 = std::max(s.y1, y);
    }
    return s;
}

class MotoreOcr {
public:
    virtual ~MotoreOcr() = default;
    // The lines of one image: the decoded colour image (BGR, as OpenCV decodes it) when there
    // is one, else the image file's path. Throws when the engine fails on the image.
    virtual std::vector<RigaMotoreOcr> riconosci(const cv::Mat* colore,
                                                 const QString& percorso) = 0;
    // Reads a small grey image cut from the page last recognised again alone: as one line of
    // text, or as one character (`una_riga` false), taking only the characters of `ammessi`.
    // Nothing when the engine cannot. Throws when the engine fails on the image.
    virtual std::optional<LetturaRitaglio> rileggi(const cv::Mat& grigio, bool una_riga,
                                                   const QString& ammessi) {
        (void)grigio;
        (void)una_riga;
        (void)ammessi;
        return std::nullopt;
    }
    // The quarter turn (0, 90, 180, 270, counter-clockwise as seen) by which the page on the
    // grey image was fed, as the engine's orientation check finds it; nothing when the engine
    // cannot tell (too little text, no orientation data).
    virtual std::optional<int> orientamento(const cv::Mat& grigio) {
        (void)grigio;
        return std::nullopt;
    }
};

// Tesseract on the Italian data of `cartella_dati` (the folder holding "ita.traineddata"),
// with automatic page segmentation; nothing when the engine cannot be loaded. Its orientation
// check uses "osd.traineddata" of the same folder, loaded when first needed; without it the
// engine reads every page as it comes.
std::unique_ptr<MotoreOcr> crea_motore_tesseract(const QString& cartella_dati);
