#include "core/contesto.h"

#include "core/analisi_cartella.h"

void Contesto::stato(const QString&, const QString&) {}

void Contesto::dati_cambiati() {
    analizza_cartella();
}
