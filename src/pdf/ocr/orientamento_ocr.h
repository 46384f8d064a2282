#pragma once

// A scanned page fed the wrong way round: upside down from a stack put in the feeder turned, or
// sideways from a landscape sheet among portrait ones. The engine reads such a page as a few
// hundred words of nonsense, or, turned sideways one way, as upright lines of good text that
// stand across the rows; either way no row of the list is found. A page read surely, most of its
// words on lines lying along the page and read with a high confidence, is upright; any other
// page has its orientation found by the engine, is turned upright (its remaining skew put
// straight) and read again, and keeps whichever reading is surer. The check and the second
// reading are paid only on the pages that need them: the orientation check alone costs about a
// sixth of a page's reading.

#include "pdf/ocr/motore_ocr.h"
#include "pdf/ocr/riga_ocr.h"

#include <QImage>

#include <optional>
#include <vector>

// A line read with at least this confidence is read surely.
inline constexpr double CONFIDENZA_SICURA = 0.7;

// How surely a page was read: its words, those on lines read surely that lie along the page
// (wider than tall), and those on lines read surely that stand across it.
struct SicurezzaPagina {
    int parole = 0;
    int sicure = 0;
    int di_traverso = 0;
};
SicurezzaPagina sicurezza_pagina(const std::vector<RigaMotoreOcr>& righe);
SicurezzaPagina sicurezza_pagina(const std::vector<RigaOcr>& righe);

// True when most of the page's words are sure: the page is upright and needs no check.
bool pagina_sicura(const SicurezzaPagina& sicurezza);

// True when nothing on the page was read surely (a blank page, a photograph): it gives no text.
bool pagina_illeggibile(const std::vector<RigaOcr>& righe);

// The quarter turns to try, in order, on a page read unsurely, from the quarter turn the engine's
// orientation check found (nothing when it could not tell). The check mistakes a turn for its
// opposite now and then, so the opposite follows it; a page it finds upright but whose sure lines
// stand across it is sideways one way or the other. A page it cannot tell about, or finds
// upright with nothing standing across it, is tried no further.
std::vector<int> quarti_da_provare(std::optional<int> trovato, const SicurezzaPagina& sicurezza);

// The quarter turn a page was fed by (0, 90, 180 or 270, counter-clockwise as the picture is
// seen) from the clockwise rotation the engine's orientation check reports; nothing for an angle
// that is no quarter turn.
std::optional<int> quarto_da_rotazione(int gradi_orari);

// The picture of a page fed turned by `quarto` (counter-clockwise) set upright: turned back by
// the quarter turn, then its remaining skew put straight (raddrizza_pagina); its resolution kept.
QImage pagina_in_piedi(const QImage& immagine, int quarto);
