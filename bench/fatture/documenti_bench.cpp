/*
 * Builds a JSON array from documents already read; no documents give an empty array, not null.
 */
#include "bench/fatture/documenti_bench.h"

#include "core/numeri.h"

Json json_documenti_bench(const std::vector<DocumentoBench>& documenti) {
    Json lista = Json::array();
    for (const DocumentoBench& d : documenti) {
        Json j = Json::object();
        j["numero"] = d.numero.toStdString();
        j["data"] = d.data.toStdString();
        // A missing total is written as null, so it stays distinct from a declared 0.
        j["totale"] = d.totale ? Json(*d.totale) : Json(nullptr);
        j["righe"] = d.righe;
        j["somma_righe"] = arrotonda_pari(d.somma_righe, 2);
        j["righe_merce"] = d.righe_merce;
        lista.push_back(std::move(j));
    }
    return lista;
}
