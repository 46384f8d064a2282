#pragma once

// Devices of our own that the library runs a page through: the vector paths and the image
// placements, in page coordinates.

#include "pdf/pagina_pdf.h"

#include <mupdf/fitz.h>

#include <vector>

struct GraficaPDF {
    std::vector<DisegnoPDF> disegni;
    std::vector<ImmaginePDF> immagini;
};

// Runs the page once and gathers what is asked. Throws ErroreLibreriaPDF when the library
// fails before the page is done.
GraficaPDF estrai_grafica(fz_context* ctx, fz_page* page, bool disegni, bool immagini);

// The items of a path in page coordinates. Closed axis-aligned four-corner outlines become
// rectangles ("re"), as do the library's rectangle commands when the matrix keeps them upright.
// `riempito` tells whether the path is being filled (an open outline then closes by itself).
std::vector<ElementoDisegnoPDF> elementi_percorso(fz_context* ctx, const fz_path* path,
                                                  fz_matrix ctm, bool riempito);
