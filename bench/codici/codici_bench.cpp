// Speed of the supplier-code tool on large files:
//   codici_bench FILE MASTER   recognises FILE, compares it with the working workbook MASTER
//                              on the recognised columns, then writes every update into the
//                              trial copy; prints "aggiornamenti=N secondi_confronto=S
//                              secondi_scrittura=T" (the recognition is not timed).
//   codici_bench FILE MASTER COPIA   the same, keeping the trial copy as COPIA (to compare the
//                              written workbook across changes).
// misura.sh generates the two workbooks and prints the peers' figures in the same run.

#include "core/impostazioni.h"
#include "listini/logica_codici.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <exception>

namespace {

double secondi_codici(std::chrono::steady_clock::time_point inizio) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 3 && a.size() != 4) {
        std::fprintf(stderr, "Uso: codici_bench FILE MASTER [COPIA]\n");
        return 2;
    }
    try {
        LogicaCodici logica;
        const ReportCodici rep = logica.riconosci(a[1]);
        if (!rep.ok || rep.indici.size() != 4) {
            std::fprintf(stderr, "%s\n", qPrintable(rep.testo));
            return 1;
        }
        SceltaConfronto s;
        s.id_fornitore = QStringLiteral("FBENCH");
        s.master = a[2];
        s.percorso = a[1];
        s.foglio = logica.foglio.value_or(QString());
        s.header = logica.header;
        s.idx_cod = lettera_a_indice(rep.indici[0]);
        s.idx_bar = lettera_a_indice(rep.indici[1]);
        s.idx_desc = lettera_a_indice(rep.indici[2]);
        s.idx_mar = lettera_a_indice(rep.indici[3]);

        auto inizio = std::chrono::steady_clock::now();
        const RisultatoIncrocioCodici ris = LogicaCodici::confronta(s);
        const double confronto = secondi_codici(inizio);

        inizio = std::chrono::steady_clock::now();
        const CopiaDiProva copia =
            LogicaCodici::scrivi(ris.letto, ris.aggiornamenti, s.id_fornitore);
        const double scrittura = secondi_codici(inizio);
        if (a.size() == 4) {
            QFile::remove(a[3]);
            if (!QFile::copy(copia.temp, a[3])) {
                std::fprintf(stderr, "Non riesco a tenere la copia in %s\n", qPrintable(a[3]));
                return 1;
            }
        }
        QFile::remove(copia.temp);

        std::printf("aggiornamenti=%zu secondi_confronto=%.3f secondi_scrittura=%.3f\n",
                    ris.aggiornamenti.size(), confronto, scrittura);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
