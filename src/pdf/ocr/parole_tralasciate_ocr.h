#pragma once

// Words of a table row that the engine's page layout leaves out. The engine reads a page in
// blocks it finds itself, and a word standing alone between two columns (a column's title
// left-aligned over prices aligned right, once the rules are gone) can fall out of every block:
// the row of titles then lacks "PREZZO" and the page's table has no header. The ink beside the
// lines the engine read, in the band of one of them and as tall as its text, that no line
// covers is such a word: it is read again alone, as one line, and kept when the engine is sure
// of it.

#include "pdf/ocr/motore_ocr.h"

#include <opencv2/core.hpp>

#include <vector>

// A word read again alone is kept from this confidence on.
inline constexpr double CONFIDENZA_TRALASCIATA = 0.6;

// A page with more ink left out than so many words holds something other than words the engine
// missed (a picture, a pattern): none is read again, and the time stays bounded.
inline constexpr size_t MAX_TRALASCIATE_PAGINA = 60;

// The boxes of ink of a grey page (8 bits, one channel) that no line of `righe` covers and that
// stand in the band of one of them: groups of at least two ink blots, each centred within the
// line's band and no taller than 1.3 times its height nor wider than twice it (a letter, or two
// that touch), together at least 0.6 times as tall, the blots less than the line's height
// apart. Top to bottom, left to right; none for a page mostly dark.
std::vector<cv::Rect> inchiostro_tralasciato(const cv::Mat& grigio,
                                             const std::vector<RigaMotoreOcr>& righe);

// The words left out of `righe` (inchiostro_tralasciato, none when more than
// MAX_TRALASCIATE_PAGINA) read again alone as one line each and added to `righe` when read with
// at least CONFIDENZA_TRALASCIATA and holding a letter or a digit. Raises when the engine fails.
void aggiungi_parole_tralasciate(MotoreOcr& motore, const cv::Mat& grigio,
                                 std::vector<RigaMotoreOcr>& righe);
