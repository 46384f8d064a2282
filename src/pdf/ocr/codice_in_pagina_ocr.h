#pragma once

// A code of a code column as the OCR child keeps it from the reading of its page to the pass
// over the whole document: the pages are read side by side (squadra_ocr.h), the codes put right
// once all are read (codici_pagina_ocr.h).

#include <cstddef>
#include <utility>
#include <vector>

// A code of a code column, where its record stands and what its cell looks like.
struct CodiceInPagina {
    size_t pagina = 0;
    size_t riga = 0;   // the line's record on the page
    size_t parola = 0; // the code's first word in the record's text
    size_t parole = 1; // its words: more than one where the supplier printed blanks in it
    // The cell on the cleaned page, grey, with a margin around, kept as a PNG: a long scan
    // holds many thousand codes, and few are ever looked at again.
    std::vector<unsigned char> ritaglio;
    // The columns of its glyphs in `ritaglio`, left to right; empty when not found.
    std::vector<std::pair<int, int>> glifi;
    // A word of a description shaped like a code ("GRANDD1", "E14"): read again by the
    // document's models alone, never set against the codes. Its `parole` are more than one
    // where the space repair split it; read again, it is written back as one word.
    bool descrizione = false;
};
