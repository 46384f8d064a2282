#pragma once

#include <QString>

// Design tokens: the spacings, radii, durations and sizes every page and kit widget uses.

struct TabellaSpazio {
    int xs = 4;
    int s = 8;
    int m = 12;
    int l = 16;
    int xl = 24;
    int xxl = 32;
};
inline constexpr TabellaSpazio SPAZIO{};

struct TabellaRaggio {
    int s = 6;
    int m = 10;
    int l = 14;
    int xl = 18;
};
inline constexpr TabellaRaggio RAGGIO{};

struct TabellaDurata {
    int veloce = 120;
    int normale = 200;
    int lenta = 320;
};
inline constexpr TabellaDurata DURATA{};

inline constexpr int ALTEZZA_CAMPO = 34;
inline constexpr int ALTEZZA_PULSANTE = 36;
inline constexpr int LARGHEZZA_MAX_CONTENUTO = 1180;

// The theme modes as the settings store them ("Chiaro", "Scuro", "Automatico") and as the
// theme keeps them ("chiaro", "scuro", "auto").
inline const QString MODO_CHIARO = QStringLiteral("chiaro");
inline const QString MODO_SCURO = QStringLiteral("scuro");
inline const QString MODO_AUTO = QStringLiteral("auto");

// The internal mode for a settings label or an internal value; any other text, or none,
// counts as the dark mode.
QString modo_da_testo(const QString& testo);

// The text scale of a settings label "Piccolo" 0.85, "Medio" 1.0, "Grande" 1.22; any other
// value gives 1.0.
double scala_font(const QString& etichetta);

// A size of n px at the text scale: the nearest whole number, never below `minimo`.
int px_scalati(int n, double scala, int minimo = 8);
