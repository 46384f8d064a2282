#pragma once

#include "aggiornamenti/json_canonico.h"
#include "core/cartelle.h"
#include "core/versione.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The publisher's update manifest: its signed text, its signature and what it offers this
// computer.

// An available update, made only from a manifest that verified.
struct Novita {
    QString versione; // the manifest's version, trimmed
    bool importante = false;
    QString messaggio; // the sentence to show
    QString indirizzo; // HTTPS address of this computer's package, or empty
    QString sha256;    // 64 lower-case hexadecimal digits; set whenever indirizzo is
};

// The bytes the publisher signs: the manifest without its top-level "firma", in the canonical
// compact form. Nothing when it cannot be built (no object, a lone surrogate).
std::optional<QByteArray> testo_da_firmare(const ValoreJson& manifesto);

// Whether the manifest carries a valid signature by the key given as 64 hexadecimal digits.
// An empty or malformed key, or a "firma" that is no hexadecimal text, never verifies.
bool biglietto_firmato(const ValoreJson& manifesto, const QString& chiave_hex);

// The update a parsed manifest offers the computer whose package sits under `piattaforma`;
// nothing when it does not verify, names no newer version, or has neither a usable package
// nor a message.
std::optional<Novita> accetta_manifesto(const ValoreJson& manifesto, const QString& chiave_hex,
                                        const QString& piattaforma,
                                        const QString& versione_locale = VERSIONE_APP);

// Whether an address begins with "https://", in any case.
bool indirizzo_https(const QString& indirizzo);

// The manifest key of a computer: "intel" or "mac" on macOS by processor name, "windows" on
// Windows, "linux" elsewhere (a manifest without it offers Linux no package).
QString chiave_piattaforma(Sistema sistema, const QString& processore);

// The key of this computer.
QString piattaforma_corrente();
