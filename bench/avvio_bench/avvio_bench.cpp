// Speed of the interface's start-up on a linked folder.
//   avvio_bench FOLDER
// links FOLDER in Cassa in Cloud mode, with a temporary data folder and no update address,
// runs the start-up on the offscreen platform, waits for the delayed read of the working
// workbook, and prints
//   prodotti=N secondi_finestra=S
// where S runs from the program's start to the window shown on its first page; the time until
// the read has filled the index goes to standard error. The window must not wait for the
// workbook: S stays the same with 100,000 products as on a folder without a workbook.

#include "catalogo/analisi_cartella.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/avvio.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

double secondi_da(std::chrono::steady_clock::time_point inizio) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
}

} // namespace

int main(int argc, char** argv) {
    const auto inizio = std::chrono::steady_clock::now();
    if (argc != 2 || !QFileInfo(QString::fromLocal8Bit(argv[1])).isDir()) {
        std::fprintf(stderr, "Uso: avvio_bench CARTELLA\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dati;
    if (!dati.isValid()) {
        std::fprintf(stderr, "Nessuna cartella temporanea\n");
        return 1;
    }
    imposta_cartella_dati(dati.path());
    const QString cartella = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    modifica_config([&](Config& c) {
        c["uso"] = a_json(USO_CASSA);
        c["cartella_master"] = a_json(cartella);
        c["cartella_output"] = a_json(QDir(cartella).filePath(CARTELLA_ESPORTAZIONI));
    });

    int argc_qt = 1;
    OpzioniAvvio opzioni;
    opzioni.controllo = [] { return std::optional<Novita>(); };
    std::optional<Interfaccia> interfaccia = avvia_interfaccia(argc_qt, argv, opzioni);
    std::unique_ptr<QCoreApplication> applicazione(QCoreApplication::instance());
    if (!interfaccia) {
        std::fprintf(stderr, "Nessuna finestra\n");
        return 1;
    }
    FinestraPrincipale& finestra = *interfaccia->finestra;
    const double secondi_finestra = secondi_da(inizio);

    // Done when the first read has given its outcome (the stand-in home shows no summary yet).
    QTimer controllo;
    QObject::connect(&controllo, &QTimer::timeout, [&] {
        if (finestra.stato_cartella.livello != LIVELLO_VUOTO && !finestra.lavori->occupato()) {
            QCoreApplication::quit();
        }
    });
    controllo.start(5);
    QApplication::exec();
    std::fprintf(stderr, "secondi_lettura=%.3f %s\n", secondi_da(inizio),
                 qPrintable(finestra.stato_cartella.testo.section(QLatin1Char('\n'), 0, 0)));
    std::printf("prodotti=%d secondi_finestra=%.3f\n", dati_master()->n_prodotti, secondi_finestra);
    interfaccia->finestra.reset();
    return 0;
}
