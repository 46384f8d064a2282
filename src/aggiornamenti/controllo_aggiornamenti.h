#pragma once

#include "aggiornamenti/manifesto.h"

#include <QString>

#include <optional>

// The check made once per start, before any window: fetch the manifest, verify it, and offer
// the update it names. Every failure is silent: the program simply starts.

// The whole check may take this long: a total deadline, not an inactivity timer.
inline constexpr int LIMITE_CONTROLLO_MS = 8000;

struct ImpostazioniControllo {
    QString indirizzo;   // the manifest's address; empty checks nothing
    QString chiave_hex;  // the publisher's public key; empty accepts no manifest
    QString piattaforma; // this computer's key in the manifest
    int limite_ms = LIMITE_CONTROLLO_MS;
};

// The build's settings: the address (VELMORA_VERSIONE_URL replaces it when set and not
// empty), the public key, and this computer's platform key.
ImpostazioniControllo impostazioni_controllo();

// The address with the query "ora=<seconds since 1970 UTC>" added after "?" or "&".
QString indirizzo_con_ora(const QString& indirizzo, qint64 secondi);

// The check with the build's settings, and with given ones. Never throws.
std::optional<Novita> controlla();
std::optional<Novita> controlla(const ImpostazioniControllo& impostazioni);
