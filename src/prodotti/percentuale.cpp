/*
 * Reads a typed percentage into a bounded number or a message, and applies a percentage to a
 * price. Infinity and not-a-number are parsed as numbers, so they reach the range checks and get a
 * range message. A new price goes to cents first and to the step afterwards.
 */
#include "prodotti/percentuale.h"

#include "core/numeri.h"
#include "core/prezzo_vendita.h"

#include <cmath>
#include <limits>

namespace {

// A decimal number as the user may type it, also the words for not-a-number and infinity.
std::optional<double> numero_percentuale(const QString& testo) {
    if (const auto n = leggi_decimale(testo)) {
        return n;
    }
    QString parola = testo.toLower();
    double segno = 1.0;
    if (parola.startsWith(QLatin1Char('+')) || parola.startsWith(QLatin1Char('-'))) {
        segno = parola.startsWith(QLatin1Char('-')) ? -1.0 : 1.0;
        parola = parola.mid(1);
    }
    if (parola == QLatin1String("nan")) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // "-inf" then fails the lower bound and "inf" the upper one.
    if (parola == QLatin1String("inf") || parola == QLatin1String("infinity")) {
        return segno * std::numeric_limits<double>::infinity();
    }
    return std::nullopt;
}

} // namespace

PercentualeLetta leggi_percentuale(const QString& testo) {
    QString t = testo.trimmed();
    t.remove(QLatin1Char('%'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> p = numero_percentuale(t.trimmed());
    if (!p) {
        return {std::nullopt, MSG_PERCENTUALE_NON_VALIDA};
    }
    // NaN compares false with both bounds, so without its own test it would pass as a valid
    // percentage.
    if (std::isnan(*p) || *p <= -100.0) {
        return {std::nullopt, MSG_PERCENTUALE_TROPPO_BASSA};
    }
    if (*p > 1000.0) {
        return {std::nullopt, MSG_PERCENTUALE_TROPPO_ALTA};
    }
    return {*p, std::nullopt};
}

double prezzo_percentuale(double prezzo, double percentuale, const Valore& passo,
                          const QString& direzione) {
    const double nuovo = arrotonda_pari(prezzo * (1.0 + percentuale / 100.0), 2);
    if (passo_arrotondamento(passo)) {
        // Starts from the price already in cents; when no closed price comes back, that one
        // stands.
        if (const auto chiuso = arrotonda_prezzo(nuovo, passo, direzione)) {
            return *chiuso;
        }
    }
    return nuovo;
}
