#pragma once

// The ink of a line's box on a grey page image: which pixel columns hold ink, and where each word
// of the line's text stands on it. The OCR child's space repair and word positions and its code
// cells all read the ink through here.

#include "pdf/ocr/riga_ocr.h"

#include <QString>

#include <optional>
#include <vector>

namespace cv {
class Mat;
}

// The ink profile of a line's box on a grey image: one flag per column of the crop (2 columns
// more on the left, 3 on the right, the rows y0 to y1 included, clipped to the image), a column
// being inked from max(1, ⌊0.08 × crop height⌋) ink pixels after Otsu's threshold, the crop read
// inverted when it is mostly dark. Nothing when the crop is under 4 × 4 pixels.
std::optional<ProfiloInchiostro> inchiostro_riga(const cv::Mat& grigio, double x0, double y0,
                                                 double x1, double y1);

// Where each white-space separated word of `testo` stands in the box, in image pixels: the
// widest gaps of the ink (⌊0.06 × height⌋ pixels make a column inked) are the word breaks, the
// rightmost first among equals. Nothing without words or ink, with fewer gaps than breaks, or
// when the narrowest break is under max(2, 0.12 × height) pixels.
std::optional<std::vector<PosizioneParolaOcr>> posizioni_parole(const cv::Mat& grigio, double x0,
                                                                double y0, double x1, double y1,
                                                                const QString& testo);
