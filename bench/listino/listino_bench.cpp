// listino_bench prepara FILE
// listino_bench riconosci FILE
// listino_bench analizza FILE
// Prepares a supplier's price list as the price-list flows do (with the sheet analysis they
// pass) and prints "righe=N colonne=M secondi=S": N rows and M columns of the first sheet of
// the file to read from now on, as the table reader sees it (counted after the timing), and S
// the seconds of the preparation alone. "riconosci" prepares the file, then recognises the sheet
// the import would pick and prints one JSON line (sheet, header row, titles, columns, data rows
// and the seconds of preparation and recognition together). "analizza" runs the analysis of
// the whole workbook (sheet choice, recognition, one reading of the chosen sheet) on the file as
// it is, with default settings and an empty library, and prints "righe=N secondi=S": N product
// rows of the chosen sheet and S the seconds of the analysis.

#include "bench/listini/riconosci_listino.h"
#include "core/tabella.h"
#include "listini/analisi_listino.h"
#include "listini/prepara_file.h"
#include "listini/preparazione.h"
#include "piattaforma/errori.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QCoreApplication applicazione(argc, argv);
    const bool riconosci = argc == 3 && std::strcmp(argv[1], "riconosci") == 0;
    const bool analisi = argc == 3 && std::strcmp(argv[1], "analizza") == 0;
    if (argc != 3 || (std::strcmp(argv[1], "prepara") != 0 && !riconosci && !analisi)) {
        std::fprintf(stderr, "Uso: listino_bench prepara|riconosci|analizza FILE\n");
        return 2;
    }
    const QString percorso = QString::fromLocal8Bit(argv[2]);
    try {
        if (analisi) {
            const auto inizio = std::chrono::steady_clock::now();
            const auto r = analizza_listino(percorso, ContestoRiconoscimento{}, nullptr);
            const std::chrono::duration<double> durata = std::chrono::steady_clock::now() - inizio;
            if (!r) {
                std::fprintf(stderr, "Nessun foglio riconosciuto\n");
                return 1;
            }
            std::printf("righe=%d secondi=%.6f\n", r->righe, durata.count());
            std::fprintf(stderr, "foglio=%s\n", r->foglio.toUtf8().constData());
            return 0;
        }
        const AnalizzaFoglio analizza = analisi_per_preparazione();
        const auto inizio = std::chrono::steady_clock::now();
        const RisultatoPreparazione r = prepara_listino(percorso, analizza);
        if (riconosci) {
            std::printf("%s\n", json_riconoscimento(r.percorso, inizio).c_str());
            return 0;
        }
        const std::chrono::duration<double> durata = std::chrono::steady_clock::now() - inizio;

        const Tabella t = leggi_tabella(r.percorso, QString());
        std::printf("righe=%zu colonne=%d secondi=%.6f\n", t.righe.size(), t.larghezza(),
                    durata.count());
        for (const QString& nota : r.note) {
            std::fprintf(stderr, "%s\n", nota.toUtf8().constData());
        }
    } catch (const ErroreVelmora& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
