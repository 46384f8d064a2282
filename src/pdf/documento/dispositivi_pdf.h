#pragma once

// Devices of our own that the library runs a page through: the vector paths and the image
// placements, in page coordinates.

#include "pdf/documento/pagina_pdf.h"

#include <mupdf/fitz.h>

#include <optional>
#include <vector>

struct GraficaPDF {
    std::vector<DisegnoPDF> disegni;
    std::vector<ImmaginePDF> immagini;
};

// Runs the page once and gathers what is asked. Throws ErroreLibreriaPDF when the library
// fails before the page is done.
GraficaPDF estrai_grafica(fz_context* ctx, fz_page* page, bool disegni, bool immagini);

// The structured text of a page's contents and the graphics of the whole page, from one run
// of the contents: the text device and the graphics device each see exactly what their own run
// would show them, so both come out as fz_new_stext_page_from_page and estrai_grafica give
// them. `grafica` is empty when the graphics could not be gathered (their own run then tells
// why). Throws ErroreLibreriaPDF when the contents fail, and then nothing is kept; the caller
// owns the structured text.
struct TestoEGraficaPDF {
    fz_stext_page* testo = nullptr;
    std::optional<GraficaPDF> grafica;
};
TestoEGraficaPDF estrai_testo_e_grafica(fz_context* ctx, fz_page* page,
                                        const fz_stext_options& opzioni);

// The structured text of a page's contents, as fz_new_stext_page_from_page makes it, the run
// watched by a sentinel (limiti_pdf.h). Throws ErroreLibreriaPDF when the library fails,
// ErroreLimitePDF when a bound stops the run; the caller owns the result.
fz_stext_page* testo_strutturato_pagina(fz_context* ctx, fz_page* page,
                                        const fz_stext_options& opzioni);

// The items of a path in page coordinates. Closed axis-aligned four-corner outlines become
// rectangles ("re"), as do the library's rectangle commands when the matrix keeps them upright.
// `riempito` tells whether the path is being filled (an open outline then closes by itself).
std::vector<ElementoDisegnoPDF> elementi_percorso(fz_context* ctx, const fz_path* path,
                                                  fz_matrix ctm, bool riempito);
