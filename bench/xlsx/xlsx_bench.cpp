// Speed of the XLSX layer on large workbooks. Other tools rely on this interface:
//   xlsx_bench leggi FILE          reads every sheet in streaming mode;
//                                  prints "celle=N secondi=S" (N the non-empty cells)
//   xlsx_bench prodotti FILE       streams only "Prodotti" and looks at the columns the folder
//                                  analysis uses (1, 2, 29, 30, 42, 44); prints
//                                  "righe=N secondi=S" (N the rows after the header)
//   xlsx_bench modifica FILE OUT   opens FILE with formatting, sets B2 of "Prodotti" (the first
//                                  sheet when there is none) to the text MODIFICATO, saves
//                                  to OUT; prints "secondi=S"
// genera_libro_servizio.py makes a service-layout workbook to measure; misura_openpyxl.py
// gives openpyxl's figures on the same file; misura_rapporti.sh prints ours against the floor
// (xlsx_pavimento, `unzip -p | gzip -6`) and the ratios, in one run.

#include "core/salvataggi.h"
#include "piattaforma/errori.h"
#include "piattaforma/xlsx/libro.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

namespace {

int uso() {
    std::fprintf(stderr, "Uso: xlsx_bench leggi FILE | xlsx_bench prodotti FILE | xlsx_bench "
                         "modifica FILE OUT\n");
    return 2;
}

double secondi_da(std::chrono::steady_clock::time_point inizio) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3) {
        return uso();
    }
    try {
        auto inizio = std::chrono::steady_clock::now();
        if (a[1] == QLatin1String("leggi") && a.size() == 3) {
            Libro wb = apri_libro(a[2], {ModoApertura::Flusso});
            long long celle = 0;
            for (int i = 0; i < wb.numero_fogli(); ++i) {
                LettoreRighe righe = wb.foglio(i).righe();
                while (righe.prossima()) {
                    for (const Valore& v : righe.valori()) {
                        celle += v.vuoto() ? 0 : 1;
                    }
                }
            }
            std::printf("celle=%lld secondi=%.3f\n", celle, secondi_da(inizio));
            return 0;
        }
        if (a[1] == QLatin1String("prodotti") && a.size() == 3) {
            Libro wb = apri_libro(a[2], {ModoApertura::Flusso});
            Foglio* f = wb.cerca_foglio(QStringLiteral("Prodotti"));
            if (!f) {
                std::fprintf(stderr, "Nessun foglio Prodotti\n");
                return 1;
            }
            long long righe_lette = 0;
            long long piene = 0;
            LettoreRighe righe = f->righe();
            while (righe.prossima()) {
                if (righe.numero() < 2) {
                    continue;
                }
                ++righe_lette;
                const RigaValori& r = righe.valori();
                for (int c : {1, 2, 29, 30, 42, 44}) {
                    piene += c <= static_cast<int>(r.size()) &&
                             !r[static_cast<std::size_t>(c - 1)].vuoto();
                }
            }
            std::printf("righe=%lld secondi=%.3f\n", righe_lette, secondi_da(inizio));
            return piene < 0 ? 1 : 0;
        }
        if (a[1] == QLatin1String("modifica") && a.size() == 4) {
            Libro wb = apri_libro(a[2]);
            Foglio* f = wb.cerca_foglio(QStringLiteral("Prodotti"));
            (f ? *f : wb.foglio(0)).imposta(2, 2, Valore(QStringLiteral("MODIFICATO")));
            salva_libro(wb, a[3]);
            std::printf("secondi=%.3f\n", secondi_da(inizio));
            return 0;
        }
    } catch (const ErroreVelmora& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return uso();
}
