// Speed of the folder analysis and of the quality checks on a whole working workbook.
//   analisi_bench FOLDER
// links FOLDER in Cassa in Cloud mode, with a temporary data folder, runs the folder analysis
// and then the fourteen checks over the products read from the working workbook, and prints
//   prodotti=N marchi=M problemi=P secondi_analisi=S secondi_controlli=T
// (the time of the checks alone; the time of reading the products goes to standard error).
// misura.sh generates workbooks of 20,000 and 100,000 products and compares the analysis
// with the XLSX layer's streaming read of the same columns (xlsx_bench prodotti).

#include "catalogo/analisi_cartella.h"
#include "catalogo/controlli_listino.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

double secondi_da(std::chrono::steady_clock::time_point inizio) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 2 || !QFileInfo(a[1]).isDir()) {
        std::fprintf(stderr, "Uso: analisi_bench CARTELLA\n");
        return 2;
    }
    QTemporaryDir dati;
    if (!dati.isValid()) {
        std::fprintf(stderr, "Nessuna cartella temporanea\n");
        return 1;
    }
    imposta_cartella_dati(dati.path());

    const QString cartella = QFileInfo(a[1]).absoluteFilePath();
    modifica_config([&](Config& c) {
        c["uso"] = a_json(USO_CASSA);
        c["cartella_master"] = a_json(cartella);
        c["cartella_output"] = a_json(QDir(cartella).filePath(CARTELLA_ESPORTAZIONI));
    });
    assicura_struttura_listino_generale();

    auto inizio = std::chrono::steady_clock::now();
    const EsitoCartella esito = analizza_cartella();
    const double secondi_analisi = secondi_da(inizio);
    if (esito.livello != LIVELLO_OK) {
        std::fprintf(stderr, "%s\n", qPrintable(esito.testo));
    }

    inizio = std::chrono::steady_clock::now();
    const ProdottiLetti letti = leggi_prodotti_master(percorso_listino_lavoro());
    std::fprintf(stderr, "record=%zu secondi_lettura=%.3f\n", letti.record.size(),
                 secondi_da(inizio));

    const ContestoControlli contesto = contesto_controlli_listino();
    inizio = std::chrono::steady_clock::now();
    const EsitoControlli controlli = esegui_controlli(letti.record, contesto);
    const double secondi_controlli = secondi_da(inizio);

    const auto indice = dati_master();
    std::printf(
        "prodotti=%d marchi=%lld problemi=%zu secondi_analisi=%.3f secondi_controlli=%.3f\n",
        indice->n_prodotti, static_cast<long long>(indice->marchi_esistenti.size()),
        controlli.problemi.size(), secondi_analisi, secondi_controlli);
    imposta_cartella_dati({});
    return 0;
}
