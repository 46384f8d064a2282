#include "core/avvisi_cartella.h"

QString avviso_permesso(Sistema sistema, const QString& frase_mac, const QString& frase_altrove) {
    return sistema == Sistema::MacOS ? frase_mac : frase_altrove;
}

QString avviso_permesso(const QString& frase_mac, const QString& frase_altrove) {
    return avviso_permesso(sistema_corrente(), frase_mac, frase_altrove);
}
