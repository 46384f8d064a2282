#pragma once

// A page image put straight before recognition. A sheet fed through a scanner or laid on its
// glass by hand comes out turned by up to a degree or more; across a row of a price list that
// moves the row's far end by most of a row's height, and the engine's lines then join the words
// of neighbouring rows. The skew is measured from the page's own horizontals (its rules where
// there are any, else the lines of text): the ink's row profile is set straight over a range of
// angles, and the angle whose profile changes most sharply from row to row is the page's. A
// page turned by 90° or 180° is no skew and is left as it is.

#include <QImage>

#include <optional>

namespace cv {
class Mat;
}

// A page turned by no more than this is left as it is: its rows stay apart.
inline constexpr double GRADI_MINIMI_RADDRIZZAMENTO = 0.1;
// The widest skew put straight.
inline constexpr double GRADI_MASSIMI_RADDRIZZAMENTO = 5.0;

// How far the page on a grey image (CV_8UC1) is turned, in degrees, counter-clockwise as the
// image is seen; nothing when it cannot be measured surely: too little ink (or so much that the
// page is a picture), the sharpest profile at the end of the angles tried (±12°), under three
// times the flattest, or under one and a half times the sharpest a degree or more away.
std::optional<double> inclinazione_pagina(const cv::Mat& grigio);

// The image turned clockwise by `gradi` about its centre: same size and format, resolution
// kept, the corners it uncovers filled with the page's paper (its median grey), the edges the
// turn's interpolation softens sharpened again. A format other
// than grey or 24-bit colour is turned as 24-bit colour.
QImage ruota_pagina(const QImage& immagine, double gradi);

// Puts the page image straight: when its skew is measured surely, more than
// GRADI_MINIMI_RADDRIZZAMENTO and at most GRADI_MASSIMI_RADDRIZZAMENTO, the image is turned
// back and the degrees it was turned back by are given; otherwise it is left untouched and 0 is
// given.
double raddrizza_pagina(QImage& immagine);

// A scanner's "text" mode keeps one bit a pixel: drawn at its own resolution, every pixel of the
// page is black or white, and a glyph's edge falls on whole pixels, differently on each glyph,
// where a grey scan shows how much of a pixel the stroke covers. The document's glyph models
// weigh such edges as shape; the page softened by a blur of this many pixels shows its glyphs
// as a grey scan of them does.
inline constexpr double SIGMA_BILIVELLO = 0.8;

// Softens a grey image (QImage::Format_Grayscale8) whose every pixel is black or white by a
// blur of SIGMA_BILIVELLO pixels and says so; any other image is left as it is.
bool ammorbidisci_bilivello(QImage& immagine);
