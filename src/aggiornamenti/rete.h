#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Plain HTTP(S) GETs for the self-update, blocking the calling thread on a local event loop
// (the start-up check runs before any window; the install runs on a thread of its own).
// HTTPS uses the certificate bundle shipped in the resources ("certificati.pem") when there
// is one, else the system's trust store.

using Intestazioni = QList<std::pair<QByteArray, QByteArray>>;

// The whole body, or nothing on a network error, an HTTP error status, a body above
// `massimo` bytes, or when the whole exchange takes longer than `limite_ms`: a total
// deadline, not an inactivity timer.
std::optional<QByteArray> scarica_breve(const QString& indirizzo, const Intestazioni& intestazioni,
                                        int limite_ms, qint64 massimo);

// The body written into `file` (created or truncated); its size, or nothing on a network
// error, an HTTP error status, a write error, or `limite_inattivita_ms` without data.
std::optional<qint64> scarica_in_file(const QString& indirizzo, const Intestazioni& intestazioni,
                                      const QString& file, int limite_inattivita_ms);

// "Velmora/" and the running version.
QByteArray agente_utente();
