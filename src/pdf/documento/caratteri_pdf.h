#pragma once

// A page's text character by character, as the text layer gives it (a ligature stays one
// character, white space stays), and the glyph each character was drawn with: what is needed
// to tell apart two glyphs of one font that claim the same character.

#include "pdf/documento/pagina_pdf.h"

#include <QString>

#include <compare>
#include <cstdint>
#include <map>
#include <vector>

struct CarattereRigaPDF {
    char32_t c = 0;
    QString font; // the span's font name, without a subset prefix; empty when absent
    int gid = -1; // glyph number in its font, -1 when unknown
    double size = 0;
    PuntoPDF origine;
    RettangoloPDF bbox;
    int span = 0; // its span within the line (a run of one font, size and colour)
};

struct LineaCaratteriPDF {
    RettangoloPDF bbox;
    PuntoPDF dir{1, 0}; // unit vector of the baseline
    std::vector<CarattereRigaPDF> caratteri;
};

// Every line of the page's text blocks that has at least one character, in the library's
// order; glyph numbers are left at -1. Raises ErroreLibreriaPDF when the page cannot be read.
std::vector<LineaCaratteriPDF> caratteri_pagina(PaginaPDF& pagina);

// Where a glyph was drawn: its origin in tenths of a point and the character it claims.
struct PosizioneGlifo {
    int64_t x = 0;
    int64_t y = 0;
    char32_t c = 0;
    auto operator<=>(const PosizioneGlifo&) const = default;
};

// A coordinate in tenths of a point, rounded to one decimal as "%.1f" does (half to even on
// the exact binary value).
int64_t decimi_di_punto(double v);

// The glyph number of every character drawn on the page (filled, stroked, clipping or
// invisible text) under its origin and character; when two share a key the later one counts.
// Raises ErroreLibreriaPDF when the page cannot be run.
std::map<PosizioneGlifo, int> glifi_pagina(PaginaPDF& pagina);
