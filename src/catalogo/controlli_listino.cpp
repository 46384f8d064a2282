/*
 * Joins the working workbook's path and products with the departments of one registries snapshot,
 * then runs the quality checks and returns their findings beside the records they refer to.
 */
#include "catalogo/controlli_listino.h"

#include "catalogo/reparti_iva.h"
#include "core/cartella_lavoro.h"

#include <utility>

QStringList id_reparti_attivi(const Anagrafiche& a) {
    static const QString REPARTI = QStringLiteral("Reparti");
    QStringList ids;
    for (const RigaAnagrafica* riga : righe_attive(a, REPARTI)) {
        const QString id = testo_di(a, REPARTI, *riga, QStringLiteral("ID"));
        if (!id.isEmpty()) {
            ids << id;
        }
    }
    return ids;
}

ContestoControlli contesto_controlli_listino() {
    return contesto_controlli_listino(anagrafiche());
}

ContestoControlli contesto_controlli_listino(std::shared_ptr<const Anagrafiche> a) {
    // Read before the lambda below takes over `a`, since the move leaves this pointer empty.
    const QStringList reparti = id_reparti_attivi(*a);
    return contesto_controlli(
        percorso_listino_lavoro(), reparti,
        [a = std::move(a)](const QString& reparto) { return categoria_di_reparto(*a, reparto); });
}

ControlloListino controlla_listino_lavoro() {
    ControlloListino c;
    // No working workbook reads as no products, not as an unreadable file.
    c.letti =
        leggi_prodotti_master(listino_lavoro_esiste() ? percorso_listino_lavoro() : QString());
    // The records must already sit in `c`, because the findings keep pointers to its elements.
    c.esito = esegui_controlli(c.letti.record, contesto_controlli_listino());
    return c;
}
