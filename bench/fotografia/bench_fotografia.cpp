// Comparing a whole catalogue with the snapshot: the export of only the changes and the
// pending-export feed classify every product row each time they run. Target: 50,000 products
// well under a second.
#include "cassa/fotografia.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A catalogue shaped like a real one: descriptions, departments, prices as numbers and texts,
// barcodes as numbers, supplier codes, tags, costs, stock fields.
std::vector<RigaValori> catalogo(int n) {
    std::vector<RigaValori> righe;
    righe.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        RigaValori r(50);
        r[0] = Valore(100000 + k);
        r[1] = QStringLiteral("Prodotto di prova numero %1 confezione da 500 g").arg(k);
        r[12] = QStringLiteral("AN22");
        r[13] = QStringLiteral("Alimentari");
        r[21] = k % 3 == 0 ? Valore(QStringLiteral("%1,50").arg(k % 90)) : Valore(1.25 + k % 70);
        r[22] = Valore(2.0 + k % 40);
        r[24] = QStringLiteral("Sì");
        r[25] = Valore(3);
        r[26] = Valore(k % 25);
        r[28] = Valore(8001234000000.0 + k);
        r[38] = QStringLiteral("Fornitore %1").arg(k % 50);
        r[39] = Valore(0.8 + k % 30);
        r[41] = QStringLiteral("F-%1").arg(k);
        r[43] = QStringLiteral("Marca %1").arg(k % 200);
        r[49] = QStringLiteral("No");
        righe.push_back(std::move(r));
    }
    return righe;
}

FotografiaCassa foto_di(const std::vector<RigaValori>& righe) {
    FotografiaCassa foto;
    foto.prodotti.reserve(righe.size());
    for (const RigaValori& r : righe) {
        foto.prodotti.emplace_back(id_prodotto(r), scheda_confronto(r));
    }
    foto.indicizza();
    return foto;
}

// 50,000 products against their snapshot, one in ten changed (prices, descriptions, new ones).
void classifica_50000(benchmark::State& stato) {
    std::vector<RigaValori> righe = catalogo(50000);
    const std::optional<FotografiaCassa> foto = foto_di(righe);
    for (std::size_t k = 0; k < righe.size(); k += 10) {
        switch ((k / 10) % 3) {
        case 0:
            righe[k][21] = Valore(99.9);
            break;
        case 1:
            righe[k][1] = QStringLiteral("Descrizione cambiata %1").arg(k);
            break;
        default:
            righe[k][0] = Valore(static_cast<long long>(900000 + k));
            break;
        }
    }
    for (auto _ : stato) {
        ClassificazioneModifiche diff = classifica_modifiche_cassa(righe, foto);
        benchmark::DoNotOptimize(diff.righe.data());
    }
    stato.SetItemsProcessed(stato.iterations() * static_cast<int64_t>(righe.size()));
}
BENCHMARK(classifica_50000)->Unit(benchmark::kMillisecond);

// The cards alone, as a new snapshot builds them.
void schede_50000(benchmark::State& stato) {
    const std::vector<RigaValori> righe = catalogo(50000);
    for (auto _ : stato) {
        FotografiaCassa foto = foto_di(righe);
        benchmark::DoNotOptimize(foto.prodotti.data());
    }
}
BENCHMARK(schede_50000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
