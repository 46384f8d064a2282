#pragma once

#include "core/cartelle.h"

#include <QString>

// The short status sentence of a refused access, for the status line of a flow (the long text
// is MESSAGGIO_PERMESSI). On macOS each flow names its own cause; elsewhere a file open in
// Excel or a folder that cannot be written is the usual one.
inline const QString AVVISO_PERMESSO_ALTROVE =
    QStringLiteral("Accesso bloccato: chiudi il file se è aperto in Excel, oppure controlla che "
                   "la cartella sia scrivibile.");

QString avviso_permesso(Sistema sistema, const QString& frase_mac,
                        const QString& frase_altrove = AVVISO_PERMESSO_ALTROVE);
// The same on the system we run on.
QString avviso_permesso(const QString& frase_mac,
                        const QString& frase_altrove = AVVISO_PERMESSO_ALTROVE);
