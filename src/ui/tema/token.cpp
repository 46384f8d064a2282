/*
 * Turns settings texts into a theme mode and a text scale, with a fallback for unknown ones, and
 * scales pixel sizes.
 */
#include "ui/tema/token.h"

#include <algorithm>
#include <cmath>

QString modo_da_testo(const QString& testo) {
    if (testo == QStringLiteral("Chiaro") || testo == MODO_CHIARO) {
        return MODO_CHIARO;
    }
    if (testo == QStringLiteral("Automatico") || testo == MODO_AUTO) {
        return MODO_AUTO;
    }
    return MODO_SCURO;
}

double scala_font(const QString& etichetta) {
    if (etichetta == QStringLiteral("Piccolo")) {
        return 0.85;
    }
    if (etichetta == QStringLiteral("Grande")) {
        return 1.22;
    }
    return 1.0;
}

int px_scalati(int n, double scala, int minimo) {
    // With the default minimum, 8 × 0.85 = 6.8 rounds to 7 and is raised to 8.
    return std::max(minimo, static_cast<int>(std::lround(n * scala)));
}
