/*
 * Judges from word counts how well a page was read, picks the quarter turns worth trying and turns
 * the picture upright. Both line types feed the same count, so their readings are held to the same
 * thresholds.
 */
#include "pdf/ocr/orientamento_ocr.h"

#include "pdf/ocr/raddrizza_pagina_ocr.h"

#include <QRegularExpression>
#include <QTransform>

namespace {

void conta(SicurezzaPagina& s, double larghezza, double altezza, const QString& testo,
           double confidenza) {
    const int n = static_cast<int>(parole_riga_ocr(testo).size());
    s.parole += n;
    if (confidenza >= CONFIDENZA_SICURA) {
        (larghezza > altezza ? s.sicure : s.di_traverso) += n;
    }
}

} // namespace

SicurezzaPagina sicurezza_pagina(const std::vector<RigaMotoreOcr>& righe) {
    SicurezzaPagina s;
    for (const RigaMotoreOcr& r : righe) {
        const ScatolaRigaOcr b = scatola_riga_ocr(r);
        conta(s, b.x1 - b.x0, b.y1 - b.y0, r.testo, r.confidenza);
    }
    return s;
}

SicurezzaPagina sicurezza_pagina(const std::vector<RigaOcr>& righe) {
    SicurezzaPagina s;
    for (const RigaOcr& r : righe) {
        conta(s, r.x1 - r.x0, r.y1 - r.y0, r.testo, r.punteggio);
    }
    return s;
}

bool pagina_sicura(const SicurezzaPagina& sicurezza) {
    // A strict majority: 6 sure words of 10 pass, 5 do not, and a page without words fails.
    return 2 * sicurezza.sicure > sicurezza.parole;
}

bool pagina_illeggibile(const std::vector<RigaOcr>& righe) {
    return sicurezza_pagina(righe).sicure == 0;
}

// For example, 90 gives 90 then 270, 180 gives 180 alone, and 0 with 6 of 10 words across gives 90
// then 270.
std::vector<int> quarti_da_provare(std::optional<int> trovato, const SicurezzaPagina& sicurezza) {
    if (!trovato) {
        return {};
    }
    if (*trovato % 180 != 0) {
        return {*trovato, (*trovato + 180) % 360};
    }
    if (*trovato % 360 != 0) {
        return {*trovato}; // its opposite is the page as it was read
    }
    if (2 * sicurezza.di_traverso > sicurezza.parole) {
        return {90, 270};
    }
    return {};
}

std::optional<int> quarto_da_rotazione(int gradi_orari) {
    if (gradi_orari % 90 != 0) {
        return std::nullopt;
    }
    return ((360 - gradi_orari % 360) % 360 + 360) % 360;
}

QImage pagina_in_piedi(const QImage& immagine, int quarto) {
    QImage dritta = immagine;
    if (quarto % 360 != 0) {
        QTransform giro;
        // With y pointing down, a positive angle turns clockwise on screen, which undoes the
        // counter-clockwise feed.
        giro.rotate(quarto);
        dritta = immagine.transformed(giro);
        dritta.setDotsPerMeterX(immagine.dotsPerMeterX());
        dritta.setDotsPerMeterY(immagine.dotsPerMeterY());
    }
    raddrizza_pagina(dritta);
    return dritta;
}
