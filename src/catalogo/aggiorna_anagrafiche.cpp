/*
 * Carries a registry change through to the derived settings and the stores, whether it comes from
 * an edit or from the working workbook.
 */
#include "catalogo/aggiorna_anagrafiche.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"

#include <QFileInfo>

#include <exception>

bool dopo_modifica_anagrafiche(bool segna_modificato) {
    if (segna_modificato) {
        modifica_anagrafiche([](Anagrafiche& a) { a.modificato = true; });
    }
    ricostruisci_derivati();
    return salva_anagrafiche();
}

bool applica_anagrafiche_da_cassa() {
    const QString percorso = percorso_listino_lavoro();
    if (percorso.isEmpty() || !QFileInfo(percorso).isFile()) {
        return false;
    }
    FogliCassa letti;
    try {
        letti = leggi_export_cassa(percorso);
    } catch (const std::exception&) {
        return false;
    }
    // Every check comes before the record is touched, so a false from here or above leaves the
    // registries as they were.
    if (letti.empty()) {
        return false;
    }
    modifica_anagrafiche([&](Anagrafiche& a) {
        a.fogli = std::move(letti);
        allinea_fogli_caricati(a);
        a.modificato = false;
    });
    ricostruisci_derivati();
    return salva_anagrafiche_json();
}
