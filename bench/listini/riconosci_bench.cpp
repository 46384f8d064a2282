// riconosci_bench FILE
// The recognition of a workbook that needs no preparation, as `listino_bench riconosci` reports
// it once the preparation runs before it: one JSON line on standard output; a file that cannot
// be read gives its error on standard error and exit code 1.

#include "bench/listini/riconosci_listino.h"
#include "piattaforma/errori.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication applicazione(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Uso: riconosci_bench FILE\n");
        return 2;
    }
    const auto inizio = std::chrono::steady_clock::now();
    try {
        const std::string riga = json_riconoscimento(QString::fromLocal8Bit(argv[1]), inizio);
        std::printf("%s\n", riga.c_str());
    } catch (const ErroreVelmora& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
