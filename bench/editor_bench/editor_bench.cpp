// Speed of the product editor on a large working workbook.
//   editor_bench MASTER
// copies MASTER into a fresh linked folder (Cassa in Cloud mode, temporary data folder; not
// timed), then, as the editor page does: loads the products as the loading job does, searches
// "prodotto" with Tag 1 set to one of the generator's eight values, applies "Prezzo Base:
// variazione in %" with "5" and the step ",5" to the first 10,000 found, and saves with the
// question answered yes (dated backup included). Prints
//   prodotti=N trovati=T modificati=M secondi_carica=A secondi_cerca=B secondi_blocco=C
//   secondi_salva=D secondi=S
// and the processor seconds of each step, with the page faults of the load and the processor
// seconds of its calling thread, on standard error.
// misura.sh generates a workbook of 100,000 products and runs it beside xlsx_bench leggi and
// modifica on the same file.

#include "catalogo/contesto.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "prodotti/logica_editor.h"

#include "../cronometro.h"
#include "../porte_bench.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// The page reads the workbook again after the save, outside the editor's own work.
class ContestoBench : public Contesto {
public:
    void dati_cambiati() override {}
};

// Page faults so far: fresh memory is what the load pays for beyond reading.
long faults_editor_bench() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

// Processor seconds of the calling thread alone: the load's critical path when it hands work
// to other threads.
double cpu_filo_editor_bench() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 2 || !QFileInfo(a[1]).isFile()) {
        std::fprintf(stderr, "Uso: editor_bench MASTER\n");
        return 2;
    }
    QTemporaryDir dati;
    QTemporaryDir collegata;
    if (!dati.isValid() || !collegata.isValid()) {
        std::fprintf(stderr, "Nessuna cartella temporanea\n");
        return 1;
    }
    imposta_cartella_dati(dati.path());
    modifica_config([&](Config& c) {
        c["uso"] = a_json(USO_CASSA);
        c["cartella_master"] = a_json(collegata.path());
    });
    assicura_struttura_listino_generale();
    const QString lavoro =
        QDir(collegata.path())
            .filePath(CARTELLA_FILE_MASTER + QStringLiteral("/") + NOME_FILE_CASSA);
    if (!QFile::copy(a[1], lavoro)) {
        std::fprintf(stderr, "Non copio %s\n", qPrintable(a[1]));
        return 1;
    }
    collega(std::make_shared<RisposteSiBench>());

    LogicaEditor logica;
    ContestoBench ctx;
    Cronometro c;
    const long faults_prima = faults_editor_bench();
    const double filo_prima = cpu_filo_editor_bench();
    const QString percorso = percorso_listino_lavoro();
    const QStringList illeggibili = logica.usa_caricati(LogicaEditor::carica(percorso));
    const auto carica = c.giro();
    const long faults_carica = faults_editor_bench() - faults_prima;
    const double filo_carica = cpu_filo_editor_bench() - filo_prima;
    logica.cerca(QStringLiteral("prodotto"), {}, {}, {{1, QStringLiteral("Pilot")}});
    const auto cerca = c.giro();
    std::vector<RecordProdotto*> primi(
        logica.trovati.begin(), logica.trovati.begin() + static_cast<long>(std::min<std::size_t>(
                                                             logica.trovati.size(), 10000)));
    const EsitoBlocco esito = LogicaEditor::applica_blocco(
        primi, OPERAZIONI_BLOCCO().at(2), QStringLiteral("5"), Valore(QStringLiteral(",5")));
    const auto blocco = c.giro();
    const std::size_t modificati = logica.modificati().size();
    const bool salvato = logica.salva(ctx);
    const auto salva = c.giro();

    std::printf("prodotti=%zu trovati=%zu modificati=%zu secondi_carica=%.3f secondi_cerca=%.3f "
                "secondi_blocco=%.3f secondi_salva=%.3f secondi=%.3f\n",
                logica.records.size(), logica.trovati.size(), modificati, carica.first, cerca.first,
                blocco.first, salva.first, carica.first + cerca.first + blocco.first + salva.first);
    std::fprintf(stderr,
                 "cpu_carica=%.3f cpu_cerca=%.3f cpu_blocco=%.3f cpu_salva=%.3f cambiati=%d "
                 "saltati=%d page_faults_carica=%ld cpu_filo_carica=%.3f\n",
                 carica.second, cerca.second, blocco.second, salva.second, esito.cambiati,
                 esito.saltati, faults_carica, filo_carica);
    ripristina_fallback();
    imposta_cartella_dati({});
    return illeggibili.isEmpty() && salvato && !logica.ha_modifiche() ? 0 : 1;
}
