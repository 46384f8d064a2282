#pragma once

// The letters the glyph models put in a code, checked against the trusted models. The models of
// the codes learn from the codes as read: on a scan turned and put straight, the same letter
// comes out a little different at each place of the page, and a letter printed on a few codes
// ("Q") learns the look of the few places it stands at; the "O"s printed at such places then
// stand nearer it than their own model, teach it more of their shape, and spread it to codes
// and words all over the document. The trusted models learn from the descriptions' words and
// the prices read surely, everywhere on the page, and no code's reading teaches them.

#include "pdf/ocr/modelli_glifi_ocr.h"

#include <opencv2/core.hpp>

#include <QString>

#include <vector>

// `nuovo`, a code or word that the glyph models read otherwise than the engine did (`letto`, as
// long; `forme`, the shapes of `nuovo`'s characters as forme_caratteri gives them), with each
// letter the models put in place of `letto`'s look-alike (simili_carattere) replaced by the
// look-alike letter whose trusted model (`fidati`, read on at least MIN_CAMPIONI_FIDATI glyphs)
// its glyph stands clearly nearer (QUOTA_DISTANZA_GLIFO). A letter without a shape, or whose
// trusted model is unknown, stays; `nuovo` as it is when the lengths differ.
QString lettere_dai_fidati(const QString& letto, const QString& nuovo,
                           const std::vector<cv::Mat>& forme, const ModelliGlifi& fidati);
