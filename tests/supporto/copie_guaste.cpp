/*
 * Feeds a reader ever longer prefixes of the bytes, then copies of the full length with random
 * damage.
 */
#include "supporto/copie_guaste.h"

#include <algorithm>
#include <random>

void prova_copie_guaste(const QByteArray& originale,
                        const std::function<void(const QByteArray&)>& leggi, int tagli,
                        int guasti) {
    const qsizetype n = originale.size();
    // With 1000 bytes and tagli 97 the step is 10; under 97 bytes the division gives 0, and the
    // minimum of 1 keeps the loop moving.
    for (qsizetype lunghezza = 0; lunghezza < n; lunghezza += std::max<qsizetype>(1, n / tagli)) {
        leggi(originale.left(lunghezza));
    }
    std::mt19937 caso(20261214);
    for (int prova = 0; prova < guasti && n > 0; ++prova) {
        QByteArray guasto = originale;
        for (int k = 0; k < 4; ++k) {
            auto pos = static_cast<qsizetype>(caso() % static_cast<unsigned>(n));
            guasto[pos] = static_cast<char>(caso() % 256);
        }
        leggi(guasto);
    }
}
