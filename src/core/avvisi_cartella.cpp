/*
 * Checks that the exports folder can be used before a flow writes into it, and picks the wording
 * of a refused access by system. The check brings the linked folder's layout up to date, settles
 * which folder to use, records it in the settings and answers with a bool, warning the user itself
 * on failure.
 */
#include "core/avvisi_cartella.h"

#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/porte.h"
#include "piattaforma/errori.h"
#include "piattaforma/scrittura_atomica.h"

#include <QFileInfo>

QString avviso_permesso_per(Sistema sistema, const QString& frase_mac,
                            const QString& frase_windows) {
    return sistema == Sistema::MacOS ? frase_mac : frase_windows;
}

QString avviso_permesso(const QString& frase_mac, const QString& frase_windows) {
    return avviso_permesso_per(sistema_corrente(), frase_mac, frase_windows);
}

bool cartella_output_valida() {
    // This comes first because it may move the files of an older exports folder and rewrite
    // cartella_output, which is read below.
    assicura_struttura_listino_generale();
    QString cartella = cartella_esportazioni();
    if (cartella.isEmpty()) {
        cartella = config_testo(QStringLiteral("cartella_output"));
    }
    bool usabile = !cartella.isEmpty();
    if (usabile) {
        try {
            crea_cartelle(cartella);
        } catch (const ErroreIO&) {
            // The failure is remembered, not returned at once, so the setting below is updated
            // even for a folder that could not be created.
            usabile = false;
        }
        if (config_testo(QStringLiteral("cartella_output")) != cartella) {
            modifica_config([&](Config& c) { c["cartella_output"] = a_json(cartella); });
        }
        usabile = usabile && QFileInfo(cartella).isDir();
    }
    if (!usabile) {
        messagebox().showwarning(
            QStringLiteral("Esportazioni non disponibile"),
            avviso_permesso(
                QStringLiteral("Non riesco a usare la cartella Esportazioni (permessi del Mac o "
                               "cartella di Velmora mancante).\n\nApri Impostazioni e collega di "
                               "nuovo la cartella. Nessun file è stato modificato."),
                QStringLiteral("Non riesco a usare la cartella Esportazioni (file aperto in Excel "
                               "o cartella non scrivibile).\n\nApri Impostazioni e collega di "
                               "nuovo la cartella. Nessun file è stato modificato.")));
    }
    return usabile;
}
