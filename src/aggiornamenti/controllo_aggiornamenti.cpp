#include "aggiornamenti/controllo_aggiornamenti.h"

#include "aggiornamenti/rete.h"
#include "piattaforma/errori.h"
#include "piattaforma/orologio.h"

#ifndef VELMORA_URL_MANIFESTO
#define VELMORA_URL_MANIFESTO ""
#endif
#ifndef VELMORA_CHIAVE_PUBBLICA
#define VELMORA_CHIAVE_PUBBLICA ""
#endif

namespace {

// A manifest is a few hundred bytes; anything far larger is not one.
constexpr qint64 MASSIMO_MANIFESTO = 1 << 20;

} // namespace

ImpostazioniControllo impostazioni_controllo() {
    ImpostazioniControllo impostazioni;
    const QString ambiente = qEnvironmentVariable("VELMORA_VERSIONE_URL");
    impostazioni.indirizzo = ambiente.isEmpty() ? QStringLiteral(VELMORA_URL_MANIFESTO) : ambiente;
    impostazioni.chiave_hex = QStringLiteral(VELMORA_CHIAVE_PUBBLICA);
    impostazioni.piattaforma = piattaforma_corrente();
    return impostazioni;
}

QString indirizzo_con_ora(const QString& indirizzo, qint64 secondi) {
    const QChar separatore =
        indirizzo.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return indirizzo + separatore + QStringLiteral("ora=") + QString::number(secondi);
}

std::optional<Novita> controlla() {
    return controlla(impostazioni_controllo());
}

std::optional<Novita> controlla(const ImpostazioniControllo& impostazioni) {
    try {
        if (impostazioni.indirizzo.isEmpty()) {
            return std::nullopt;
        }
        const QString indirizzo =
            indirizzo_con_ora(impostazioni.indirizzo, adesso().toSecsSinceEpoch());
        const auto corpo = scarica_breve(
            indirizzo, {{"Accept", "application/json"}, {"User-Agent", agente_utente()}},
            impostazioni.limite_ms, MASSIMO_MANIFESTO);
        if (!corpo) {
            return std::nullopt;
        }
        const auto manifesto = leggi_json_canonico(*corpo);
        if (!manifesto) {
            return std::nullopt;
        }
        return accetta_manifesto(*manifesto, impostazioni.chiave_hex, impostazioni.piattaforma);
    } catch (const ErroreVelmora&) {
        // The check is silent by design: without it the program simply starts. Every failure
        // it expects (no network, a refused or damaged manifest) comes back as nothing from
        // the steps above; only a file error may still arrive as an exception. Anything else
        // is a fault of the program and is not hidden.
        return std::nullopt;
    }
}
