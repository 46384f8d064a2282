// Cost per cell of the helpers that every reader runs over whole price lists.
#include "core/prezzi_codici.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Builds 1,000 cells that cycle through eight kinds by i % 8, so each kind appears 125 times and
// the two cell benchmarks run over the same mix.
std::vector<Valore> celle() {
    std::vector<Valore> v;
    for (int i = 0; i < 1000; ++i) {
        switch (i % 8) {
        case 0:
            v.emplace_back(QStringLiteral("€ 1.234,56"));
            break;
        case 1:
            v.emplace_back(QStringLiteral("12,50"));
            break;
        case 2:
            // Adding i makes the numbers differ: i = 2 gives 14.5, i = 10 gives 22.5. The text
            // cells repeat unchanged.
            v.emplace_back(12.5 + i);
            break;
        case 3:
            v.emplace_back(QStringLiteral("nan"));
            break;
        case 4:
            v.emplace_back();
            break;
        case 5:
            v.emplace_back(QStringLiteral("su richiesta"));
            break;
        case 6:
            v.emplace_back(QStringLiteral("8001234567890"));
            break;
        default:
            v.emplace_back(static_cast<long long>(i));
            break;
        }
    }
    return v;
}

void prezzo(benchmark::State& stato) {
    // The cells are built before the timed loop, so their cost stays out of the measure.
    const auto v = celle();
    for (auto _ : stato) {
        for (const Valore& c : v) {
            // Without DoNotOptimize the compiler could drop a call whose result nobody reads.
            benchmark::DoNotOptimize(prezzo_a_numero(c));
        }
    }
    // Counts 1,000 items per iteration, which turns the reported rate into cells per second.
    stato.SetItemsProcessed(stato.iterations() * static_cast<long>(v.size()));
}
BENCHMARK(prezzo);

void vuota(benchmark::State& stato) {
    const auto v = celle();
    for (auto _ : stato) {
        for (const Valore& c : v) {
            benchmark::DoNotOptimize(cella_vuota(c));
        }
    }
    stato.SetItemsProcessed(stato.iterations() * static_cast<long>(v.size()));
}
BENCHMARK(vuota);

void espositore(benchmark::State& stato) {
    const QString descrizioni[] = {QStringLiteral("Crema mani idratante 75 ml, expo 24 pz"),
                                   QStringLiteral("Caramelle alla menta senza zucchero 50 g"),
                                   QStringLiteral("Barrette proteiche (espositore 20)")};
    for (auto _ : stato) {
        for (const QString& d : descrizioni) {
            benchmark::DoNotOptimize(togli_espositore(d));
        }
    }
    // The 3 is the length of descrizioni and must change with it, or the rate is wrong.
    stato.SetItemsProcessed(stato.iterations() * 3);
}
BENCHMARK(espositore);

} // namespace

BENCHMARK_MAIN();
