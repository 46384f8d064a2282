#include "bench/fatture/fattura_bench_pdf.h"

#include "core/numeri.h"
#include "core/salvataggi.h"
#include "fatture/fattura_pdf.h"

#include <chrono>
#include <cstdio>

int fattura_bench_pdf(const QString& percorso) {
    const auto inizio = std::chrono::steady_clock::now();
    const LetturaFatturaPdf lettura = leggi_righe_fattura_pdf(percorso);
    const std::chrono::duration<double> durata = std::chrono::steady_clock::now() - inizio;

    Json uscita = Json::object();
    uscita["cedente_piva"] = a_json(lettura.meta.piva);
    Json documenti = Json::array();
    if (!lettura.errore) {
        double somma = 0;
        for (const RigaFattura& r : lettura.righe) {
            somma += r.totale.value_or(0);
        }
        Json documento = Json::object();
        documento["numero"] = a_json(lettura.meta.numero);
        documento["data"] = a_json(lettura.meta.data);
        documento["totale"] = lettura.meta.totale ? Json(*lettura.meta.totale) : Json(nullptr);
        documento["righe"] = lettura.righe.size();
        documento["somma_righe"] = arrotonda_pari(somma, 2);
        documento["righe_merce"] = lettura.righe.size();
        documenti.push_back(std::move(documento));
    }
    uscita["documenti"] = std::move(documenti);
    if (lettura.errore) {
        uscita["errore"] = a_json(lettura.errore->errore);
    }
    std::printf("%s\n", uscita.dump(-1, ' ', false).c_str());
    std::fprintf(stderr, "secondi=%.3f\n", durata.count());
    return 0;
}
