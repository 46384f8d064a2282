// Speed of the export of the whole catalogue for Cassa in Cloud.
//   scambio_bench esporta FOLDER
// links FOLDER in Cassa in Cloud mode with a temporary data folder and exports the whole
// catalogue of its working workbook (realignment answered no, no file manager on PATH);
//   scambio_bench scrivi FOLDER
// streams the same `Prodotti` rows and writes them, 4,000 a file, into plain one-sheet
// workbooks with the XLSX layer alone: the floor the export is compared with. Both print
//   righe=N file=K secondi=S
//   scambio_bench sincronizza EXPORT.xlsx
// links a fresh temporary folder, runs the first synchronisation from EXPORT.xlsx and then a
// second one over the workbook it created, and prints
//   prodotti=N secondi_primo=S secondi_sovrascrivi=T
// misura.sh generates a working workbook of 100,000 products and runs the first two.

#include "cassa/esporta_cassa.h"
#include "cassa/libro_import.h"
#include "cassa/sincronizzazione.h"
#include "catalogo/analisi_cartella.h"
#include "catalogo/contesto.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "piattaforma/xlsx/libro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <optional>

namespace {

double secondi_da(std::chrono::steady_clock::time_point inizio) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
}

// The rows of the newest export folder's workbooks, and how many workbooks.
std::pair<long long, int> conta_export(const QString& esportazioni) {
    const QStringList cartelle =
        QDir(esportazioni).entryList({QStringLiteral("Export_*")}, QDir::Dirs, QDir::Name);
    if (cartelle.isEmpty()) {
        return {0, 0};
    }
    const QDir cartella(QDir(esportazioni).filePath(cartelle.back()));
    long long righe = 0;
    int file = 0;
    for (const QString& nome : cartella.entryList({QStringLiteral("*.xlsx")}, QDir::Files)) {
        Libro libro = apri_libro(cartella.filePath(nome), {.modo = ModoApertura::Flusso});
        if (Foglio* f = libro.cerca_foglio(QStringLiteral("Prodotti"))) {
            LettoreRighe r = f->righe();
            while (r.prossima()) {
                righe += r.numero() > 1 ? 1 : 0;
            }
        }
        ++file;
    }
    return {righe, file};
}

int esporta(const QString& cartella) {
    QTemporaryDir vuota; // PATH without a file manager
    qputenv("PATH", QFile::encodeName(vuota.path()));
    Contesto ctx;
    const auto inizio = std::chrono::steady_clock::now();
    esporta_listino_per_cassa(ctx);
    const double secondi = secondi_da(inizio);
    const auto [righe, file] = conta_export(QDir(cartella).filePath(CARTELLA_ESPORTAZIONI));
    std::printf("righe=%lld file=%d secondi=%.3f\n", righe, file, secondi);
    return file > 0 ? 0 : 1;
}

int scrivi(const QString& uscita) {
    const auto inizio = std::chrono::steady_clock::now();
    Libro sorgente = apri_libro(percorso_listino_lavoro(), {.modo = ModoApertura::Flusso});
    Foglio* prodotti = sorgente.cerca_foglio(QStringLiteral("Prodotti"));
    if (prodotti == nullptr) {
        std::fprintf(stderr, "Nessun foglio Prodotti\n");
        return 1;
    }
    LettoreRighe r = prodotti->righe();
    RigaValori titoli;
    long long righe = 0;
    int file = 0;
    std::optional<Libro> libro;
    int riga = 0;
    const auto chiudi = [&] {
        if (libro) {
            libro->scrivi_su(QDir(uscita).filePath(QStringLiteral("Pezzo_%1.xlsx").arg(++file)));
            libro.reset();
        }
    };
    while (r.prossima()) {
        if (r.numero() == 1) {
            titoli = r.valori();
            continue;
        }
        if (!libro) {
            libro = nuovo_libro({QStringLiteral("Prodotti")});
            Foglio& f = libro->foglio(0);
            for (std::size_t c = 0; c < titoli.size(); ++c) {
                f.imposta(1, static_cast<int>(c) + 1, titoli[c]);
            }
            riga = 1;
        }
        Foglio& f = libro->foglio(0);
        ++riga;
        const RigaValori& valori = r.valori();
        for (std::size_t c = 0; c < valori.size(); ++c) {
            if (!valori[c].vuoto()) {
                f.imposta(riga, static_cast<int>(c) + 1, valori[c]);
            }
        }
        ++righe;
        if (riga - 1 == MAX_RIGHE_EXPORT) {
            chiudi();
        }
    }
    chiudi();
    std::printf("righe=%lld file=%d secondi=%.3f\n", righe, file, secondi_da(inizio));
    return 0;
}

int sincronizza(const QString& esportato) {
    Contesto ctx;
    auto inizio = std::chrono::steady_clock::now();
    sincronizza_da_export(ctx, esportato);
    const double primo = secondi_da(inizio);
    if (!listino_lavoro_esiste()) {
        std::fprintf(stderr, "La prima sincronizzazione non ha creato il listino\n");
        return 1;
    }
    inizio = std::chrono::steady_clock::now();
    sincronizza_da_export(ctx, esportato);
    const double secondo = secondi_da(inizio);
    std::printf("prodotti=%d secondi_primo=%.3f secondi_sovrascrivi=%.3f\n",
                prodotti_nel_listino(percorso_listino_lavoro()), primo, secondo);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const bool da_export = a.size() == 3 && a[1] == QLatin1String("sincronizza");
    if (a.size() != 3 ||
        (a[1] != QLatin1String("esporta") && a[1] != QLatin1String("scrivi") && !da_export) ||
        (da_export ? !QFileInfo(a[2]).isFile() : !QFileInfo(a[2]).isDir())) {
        std::fprintf(stderr, "Uso: scambio_bench esporta|scrivi CARTELLA\n"
                             "     scambio_bench sincronizza EXPORT.xlsx\n");
        return 2;
    }
    QTemporaryDir dati;
    QTemporaryDir uscita;
    QTemporaryDir collegata;
    if (!dati.isValid() || !uscita.isValid() || !collegata.isValid()) {
        std::fprintf(stderr, "Nessuna cartella temporanea\n");
        return 1;
    }
    imposta_cartella_dati(dati.path());
    const QString cartella = da_export ? collegata.path() : QFileInfo(a[2]).absoluteFilePath();
    modifica_config([&](Config& c) {
        c["uso"] = a_json(USO_CASSA);
        c["cartella_master"] = a_json(cartella);
        c["cartella_output"] = a_json(QDir(cartella).filePath(CARTELLA_ESPORTAZIONI));
    });
    assicura_struttura_listino_generale();
    const int esito = da_export ? sincronizza(QFileInfo(a[2]).absoluteFilePath())
                      : a[1] == QLatin1String("esporta") ? esporta(cartella)
                                                         : scrivi(uscita.path());
    imposta_cartella_dati({});
    return esito;
}
