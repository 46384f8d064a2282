/*
 * Fallback for flows without a page: silent status, synchronous folder analysis.
 */
#include "catalogo/contesto.h"

#include "catalogo/analisi_cartella.h"

void Contesto::stato(const QString&, const QString&) {}

void Contesto::dati_cambiati() {
    analizza_cartella();
}
