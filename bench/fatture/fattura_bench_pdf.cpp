/*
 * Reduces a PDF reading to one document, or to an empty list on error.
 */
#include "bench/fatture/fattura_bench_pdf.h"

std::vector<DocumentoBench> documenti_bench_pdf(const LetturaFatturaPdf& lettura) {
    if (lettura.errore) {
        return {};
    }
    double somma = 0;
    for (const RigaFattura& r : lettura.righe) {
        // A row without an amount adds 0 here but still counts in righe.
        somma += r.totale.value_or(0);
    }
    const int righe = static_cast<int>(lettura.righe.size());
    return {DocumentoBench{lettura.meta.numero, lettura.meta.data, lettura.meta.totale, righe,
                           somma, righe}};
}
