// tabella_bench FILE
// For every sheet of an .xlsx, .xlsm or .xls workbook prints "# " and the sheet's name, then
// its rows as the table reader gives them with no header, cells separated by tabs (a cell's
// tab, carriage return, line feed and backslash written \t, \r, \n and \\, so that each
// row stays one line); prints "secondi=S" (opening and reading, not printing) on standard
// error.

#include "core/tabella.h"
#include "piattaforma/errori.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

void aggiungi_cella(std::string& uscita, const QString& cella) {
    const std::string testo = cella.toStdString();
    if (testo.find_first_of("\t\r\n\\") == std::string::npos) {
        uscita += testo;
        return;
    }
    for (const char c : testo) {
        switch (c) {
        case '\t':
            uscita += "\\t";
            break;
        case '\r':
            uscita += "\\r";
            break;
        case '\n':
            uscita += "\\n";
            break;
        case '\\':
            uscita += "\\\\";
            break;
        default:
            uscita += c;
        }
    }
}

} // namespace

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
                for (qsizetype c = 0; c < riga.size(); ++c) {
                    if (c > 0) {
                        uscita += '\t';
                    }
                    aggiungi_cella(uscita, riga[c]);
                }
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
