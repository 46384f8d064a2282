#pragma once

#include "core/cartelle.h"

#include <QString>

// The notices every flow that writes into the exports folder shares: the check of that folder
// before anything is written, and the short status sentence for a refused access.

inline const QString AVVISO_PERMESSO_PREDEFINITO =
    QStringLiteral("Accesso bloccato: chiudi il file se è aperto in Excel, oppure controlla che "
                   "la cartella sia scrivibile.");

// The short status sentence for a refused access on `sistema`: on macOS `frase_mac` word for
// word, elsewhere `frase_windows`.
QString avviso_permesso_per(Sistema sistema, const QString& frase_mac,
                            const QString& frase_windows = AVVISO_PERMESSO_PREDEFINITO);
// The same for this system.
QString avviso_permesso(const QString& frase_mac,
                        const QString& frase_windows = AVVISO_PERMESSO_PREDEFINITO);

// Makes sure the linked folder's subfolders exist, takes its Esportazioni (else the setting
// cartella_output when no folder is linked), creates it, and stores it as cartella_output
// (saving the settings) when the setting differs. True when the folder is set and is a
// folder; a refused access counts as unusable. When unusable the user is warned
// ("Esportazioni non disponibile") and nothing has been written. Interface thread.
bool cartella_output_valida();
