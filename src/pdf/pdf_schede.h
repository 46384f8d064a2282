#pragma once

// Text tests of the catalogue-card reader that other readers share, and the page's text lines
// and spans. A letter here is an ASCII letter or a character from "À" to "ÿ".

#include "pdf/pagina_pdf.h"

#include <QRegularExpression>
#include <QString>

#include <vector>

// The page's text lines and spans, in reading order (see PaginaPDF::linee and ::spans).
const std::vector<RigaTestoPDF>& linee_pagina_pdf(PaginaPDF& pagina);
const std::vector<RigaTestoPDF>& spans_pagina_pdf(PaginaPDF& pagina);

// True when the text is what a barcode font prints rather than words: empty once trimmed,
// beginning with a point, holding "<" or ">", or holding "/" or "\" without three letters in a
// row.
bool testo_font_barre_pdf(const QString& testo);

// A whole text that is only an article code: two or more capitals, a digit, further capitals
// and digits, an optional final "*". Match it against the trimmed text.
const QRegularExpression& RE_SOLO_CODICE_PDF();
bool solo_codice_pdf(const QString& testo);

// A Latin plant name such as "Calendula officinalis".
bool nome_botanico_pdf(const QString& testo);
