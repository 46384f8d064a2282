#pragma once

// The OCR child's side of price columns. In a small font the engine misreads a price's digits
// ("71,55" for "77,55"), reads one as letters ("ATAI" for "47,41", and the row has no price) or
// loses its decimals; a price is a short run of digits and marks, which the engine reads as
// printed once its glyphs are large. The column tells which cells hold prices: most of its
// cells, flush right, read as prices.
//
// Positions are pixels of the page image, as the OCR child has them.

#include "pdf/ocr/colonna_codici_ocr.h"
#include "pdf/ocr/modelli_glifi_ocr.h"
#include "pdf/ocr/motore_ocr.h"

#include <opencv2/core.hpp>

#include <QString>

#include <optional>
#include <vector>

// The characters of a price column.
inline const QString CARATTERI_PREZZO = QStringLiteral("0123456789.,");

// The height, in pixels, that a price's digits are enlarged to before they are read again.
inline constexpr double ALTEZZA_CIFRE_PREZZO = 36;

// A price as a list prints it: digits with thousands points, a decimal comma and two decimals
// ("1.150,00", "74,25").
bool parola_prezzo(const QString& parola);

// The cells of a page's price columns: cells of one word whose right edges follow one another
// within half a line's height, at least 5 of them, more than half read as prices.
std::vector<CellaOcr> celle_prezzo(const std::vector<RigaParole>& righe);

// Where a price starting at `sinistra` on the line from y0 to y1 really starts: the ink that runs
// on left of it with gaps under half the line's height is its own (the engine's box can leave
// out a first digit: "1.170,00" read ".170,00"); ink further away is another cell's.
double inizio_prezzo(const cv::Mat& grigio, double y0, double y1, double sinistra);

// The price cell from `sinistra` to `destra` on the line from y0 to y1 (pixels of the cleaned
// page), from where it really starts (inizio_prezzo), cut alone on white, enlarged so that its
// digits are at least ALTEZZA_CIFRE_PREZZO pixels tall and read again with digits, points and
// commas only; the price read and the engine's confidence in it, or nothing when the reading is no
// price.
std::optional<LetturaRitaglio> rileggi_prezzo(MotoreOcr& motore, const cv::Mat& grigio, double y0,
                                              double y1, double sinistra, double destra);

// A mark of a price (its point or comma) stands below this part of the digits' height: its ink
// starts under their middle.
inline constexpr double QUOTA_CIMA_SEGNO_PREZZO = 0.5;

// The confidence given to a price the document's digit models read.
inline constexpr double CONFIDENZA_PREZZO_DAI_MODELLI = 0.5;

// The price cell from `sinistra` to `destra` on the line from y0 to y1 (pixels of the cleaned
// page), from where it really starts (inizio_prezzo), read by the document's own digit models
// (`modelli`, their digits learnt from the prices the engine read again): in a JPEG's ringing the
// engine reads a short price as letters and signs ("191" with a euro sign for "1,71") even alone
// and enlarged, while each of its digits' glyphs still has the shape of the others printed. The
// glyphs whose ink starts below QUOTA_CIMA_SEGNO_PREZZO of the tallest are its marks, the last
// one the decimal comma; each run of glyphs between them is read by the digit models alone
// (codice_letto_dalle_forme). Nothing unless every glyph is surely a digit and the marks part
// the digits as a price does (two decimals, thousands of three).
std::optional<QString> prezzo_dai_modelli(const cv::Mat& grigio, double y0, double y1,
                                          double sinistra, double destra,
                                          const ModelliGlifi& modelli);

// The price the engine read surely as `letto` in that cell, set against prezzo_dai_modelli: in
// a scan's ringing or on a page fed turned the engine reads a short price surely and wrongly
// ("7,75" as "7,79", "37,55" as "37,59"), while the page's digits, taught by all its prices,
// read each glyph as printed. Their reading when it has as many digits as `letto` and others;
// nothing when they agree, cannot read it, or count the digits otherwise (a glyph split or
// joined, as a "0" cut in two on a one-bit page, which the engine's reading knows better).
std::optional<QString> prezzo_corretto_dai_modelli(const QString& letto, const cv::Mat& grigio,
                                                   double y0, double y1, double sinistra,
                                                   double destra, const ModelliGlifi& modelli);
