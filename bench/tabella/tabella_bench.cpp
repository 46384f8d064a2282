// tabella_bench FILE
// For every sheet of an .xlsx, .xlsm or .xls workbook prints "# " and the sheet's name, then
// its rows as the table reader gives them with no header, cells separated by tabs; prints
// "secondi=S" (opening and reading, not printing) on standard error.

#include "core/tabella.h"
#include "piattaforma/errori.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication applicazione(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Uso: tabella_bench FILE\n");
        return 2;
    }
    const QString percorso = QString::fromLocal8Bit(argv[1]);
    try {
        const auto inizio = std::chrono::steady_clock::now();
        const LibroTabelle libro(percorso);
        std::vector<std::pair<QString, Tabella>> fogli;
        for (const QString& nome : libro.nomi_fogli()) {
            fogli.emplace_back(nome, libro.leggi(nome));
        }
        const std::chrono::duration<double> durata = std::chrono::steady_clock::now() - inizio;

        std::string uscita;
        for (const auto& [nome, tabella] : fogli) {
            uscita += "# " + nome.toStdString() + '\n';
            for (const QStringList& riga : tabella.righe) {
                uscita += riga.join(u'\t').toStdString();
                uscita += '\n';
            }
        }
        std::fwrite(uscita.data(), 1, uscita.size(), stdout);
        std::fprintf(stderr, "secondi=%.6f\n", durata.count());
    } catch (const ErroreVelmora& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
