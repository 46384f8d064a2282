#pragma once

// EAN-13 barcodes drawn by the tests: the 95 modules of a code from its digits, with tables of
// its own (the tests check them once against a pattern written out by hand, so the encoder here
// and the decoder of the program never share a mistake), and their bars on a test page.

#include "supporto/pdf_di_prova.h"

#include <QImage>
#include <QString>

// The 95 modules ("1" a bar) of the code of 12 or 13 digits; with 12 the check digit is added.
QString moduli_ean13(const QString& cifre);

// The 13 digits of a code of 12 digits with its check digit added.
QString con_cifra_controllo(const QString& dodici);

struct BarreDiProva {
    double modulo = 1;             // points
    double altezza = 30;           // of the digit bars, points
    bool specchiato = false;       // modules drawn right to left
    double guardie_piu_lunghe = 0; // the guard bars reach this much lower
    double guardie_piu_alte = 0;   // the guard bars start this much higher
    // Bars drawn as stroked lines instead of rectangles: this many counted from the code's end
    // (2: the end guard), and the two bars of the middle guard.
    int finali_a_linee = 0;
    bool centrale_a_linee = false;
    bool tracciate = false; // every bar a stroked rectangle instead of a filled one
};

// Draws the bars with the first module's left edge at x and the digit bars' top at y; one
// rectangle for every run of bar modules. Returns the width drawn.
double disegna_ean13(PaginaDiProva& pagina, double x, double y, const QString& cifre,
                     const BarreDiProva& opzioni = {});

// The same modules as a black-on-white picture: `px_modulo` pixels a module, a quiet zone of
// `margine` modules on both sides, `altezza` pixels high.
QImage immagine_ean13(const QString& cifre, int px_modulo = 3, int altezza = 60, int margine = 10);
