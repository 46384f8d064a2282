/*
 * Collects the non-blank brand cells of one column and has conteggi_marchi count them, giving an
 * empty result when the reading fails.
 */
#include "strumenti/conteggi_marchio.h"

#include "core/impostazioni.h"
#include "core/tabella.h"

#include <algorithm>

std::vector<ConteggioMarchio> conteggi_marchio(const QString& percorso, const QString& foglio,
                                               int header, int idx_m) {
    if (idx_m < 0 || percorso.isEmpty()) {
        return {};
    }
    Tabella t;
    try {
        t = leggi_tabella(percorso, foglio, {.intestazione = std::max(header, 0)});
    } catch (...) {
        return {};
    }
    if (idx_m >= t.larghezza()) {
        return {};
    }
    std::vector<Valore> marchi;
    marchi.reserve(t.righe.size());
    for (const QStringList& riga : t.righe) {
        // A row can be shorter than the table's width; its absent cell is treated as empty.
        const Valore cella(idx_m < riga.size() ? riga.at(idx_m) : QString());
        if (!norm_marchio(cella).isEmpty()) {
            // The cell is kept as read.
            marchi.push_back(cella);
        }
    }
    return conteggi_marchi(marchi);
}
