#include "aiuti_testo.h"

#include <random>

QString fixture_listini(const QString& nome) {
    return qEnvironmentVariable("VELMORA_DATI_TEST") + QStringLiteral("/listini/") + nome;
}

void prova_copie_guaste(const QByteArray& originale,
                        const std::function<void(const QByteArray&)>& leggi) {
    const qsizetype n = originale.size();
    for (qsizetype lunghezza = 0; lunghezza < n; lunghezza += std::max<qsizetype>(1, n / 97)) {
        leggi(originale.left(lunghezza));
    }
    std::mt19937 caso(20261214);
    for (int prova = 0; prova < 200; ++prova) {
        QByteArray guasto = originale;
        for (int k = 0; k < 4; ++k) {
            auto pos =
                static_cast<qsizetype>(caso() % static_cast<unsigned>(std::max<qsizetype>(1, n)));
            if (pos < guasto.size()) {
                guasto[pos] = static_cast<char>(caso() % 256);
            }
        }
        leggi(guasto);
    }
}
