// The whole-sheet passes over supplier price lists: clean texts of every cell, the class of
// every row and the description of every row, on a list of 100,000 rows.
#include "listini/righe_listino.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Three benchmarks time testo_cella, classifica_righe and descrizione_da_riga over the same
// made-up list. foglio builds the raw rows; the last two benchmarks pass them through puliti
// first, since they time work on cleaned cells. That preparation stays outside the timed loops,
// and the reported rate counts rows.
constexpr int RIGHE = 100000;

// A list as the table reader gives it: code, barcode, description, pack, price, VAT; a repeated
// header every 60 rows, a section title every 200, notes at the bottom.
std::vector<QStringList> foglio() {
    std::vector<QStringList> righe;
    righe.reserve(RIGHE);
    for (int i = 0; i < RIGHE; ++i) {
        // The header wins where both periods meet, as at row 599.
        if (i % 60 == 59) {
            righe.push_back({"CODICE", "EAN", "DESCRIZIONE", "CONF.", "PREZZO", "IVA"});
        } else if (i % 200 == 199) {
            // "nan" fills the cells without a value, so only the description column has text.
            righe.push_back({"nan", "nan", "LINEA CAPELLI", "nan", "nan", "nan"});
        } else {
            // Two barcodes in three are in exponent form: row 1 has "8.00123400001E+12", row 3 the
            // plain "8001234500003".
            righe.push_back(
                {QStringLiteral("AB%1").arg(i),
                 i % 3 ? QStringLiteral("8.001234%1E+12").arg(i % 100000, 5, 10, QChar('0'))
                       : QStringLiteral("80012345%1").arg(i % 100000, 5, 10, QChar('0')),
                 QStringLiteral("Shampoo alla camomilla %1 ml").arg(i % 500),
                 QStringLiteral("6 pz"), QStringLiteral("%1.0").arg(i % 90 + 1),
                 QStringLiteral("22")});
        }
    }
    for (int i = 0; i < 5; ++i) {
        // Text stands in the code and price columns too, so a filled cell there does not by itself
        // make a product.
        righe.push_back({"PER PARI A", "nan", "Condizioni di vendita", "nan", "vedi sopra", "nan"});
    }
    return righe;
}

// Rows and cells keep their positions, so column indexes chosen on the raw list still hold.
std::vector<QStringList> puliti(const std::vector<QStringList>& grezze) {
    std::vector<QStringList> r;
    r.reserve(grezze.size());
    for (const QStringList& riga : grezze) {
        QStringList p;
        for (const QString& c : riga) {
            p.append(testo_cella(c));
        }
        r.push_back(std::move(p));
    }
    return r;
}

void testi_puliti(benchmark::State& stato) {
    const auto grezze = foglio();
    for (auto _ : stato) {
        for (const QStringList& riga : grezze) {
            for (const QString& c : riga) {
                // Keeps the compiler from dropping a call whose result nobody uses.
                benchmark::DoNotOptimize(testo_cella(c));
            }
        }
    }
    stato.SetItemsProcessed(stato.iterations() * static_cast<long>(grezze.size()));
}

void classi_delle_righe(benchmark::State& stato) {
    const auto righe = puliti(foglio());
    const QStringList titoli = {"Codice", "EAN", "Descrizione", "Conf.", "Prezzo", "IVA"};
    // These indexes follow the cell order in foglio; pack (3) and VAT (5) are left unassigned.
    ColonneRiconosciute colonne;
    colonne.codforn = 0;
    colonne.barcode = 1;
    colonne.desc = 2;
    colonne.prezzo = 4;
    for (auto _ : stato) {
        benchmark::DoNotOptimize(classifica_righe(righe, colonne, titoli));
    }
    stato.SetItemsProcessed(stato.iterations() * static_cast<long>(righe.size()));
}

void descrizioni(benchmark::State& stato) {
    const auto righe = puliti(foglio());
    for (auto _ : stato) {
        for (const QStringList& r : righe) {
            // Column 2 is the description and 3 the pack; header, title and note rows go through
            // as well.
            benchmark::DoNotOptimize(descrizione_da_riga(r, 2, {3}));
        }
    }
    stato.SetItemsProcessed(stato.iterations() * static_cast<long>(righe.size()));
}

BENCHMARK(testi_puliti)->Unit(benchmark::kMillisecond);
BENCHMARK(classi_delle_righe)->Unit(benchmark::kMillisecond);
BENCHMARK(descrizioni)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
