/*
 * Times one run of the promo price job against a copy of MASTER in temporary folders, so the
 * original workbook is only read. Settings, folder structure and copy are prepared in that order
 * before the clock starts. A failure in the folders or the copy prints a reason and returns 1.
 */
#include "promo_bench.h"

#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "strumenti/prezzi_modalita.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

int misura_promo(const QString& listino, const QString& master) {
    // Both folders are deleted when these objects go out of scope, so they must last until the job
    // has finished.
    QTemporaryDir dati_promo;
    QTemporaryDir cartella_promo;
    if (!dati_promo.isValid() || !cartella_promo.isValid()) {
        std::fprintf(stderr, "Cartelle temporanee non disponibili\n");
        return 1;
    }
    imposta_cartella_dati(dati_promo.path());
    modifica_config([&](Config& c) {
        c["uso"] = a_json(USO_CASSA);
        c["cartella_master"] = a_json(cartella_promo.path());
        nomi_tag_attivi(c)["1"] = "Marchio";
    });
    // Must come before the copy, because `QFile::copy` does not create missing folders.
    assicura_struttura_listino_generale();
    if (!QFile::copy(master, QDir(cartella_file_master()).filePath(NOME_FILE_CASSA))) {
        std::fprintf(stderr, "Non copio %s\n", qPrintable(master));
        return 1;
    }
    const auto inizio = std::chrono::steady_clock::now();
    const RisultatoPromo ris =
        lavoro_promo(listino, {}, 0, 1, COL_PREZZO_2, QStringLiteral("Promo"), {0},
                     {{QStringLiteral("barcode"), 29}, {QStringLiteral("fornitore"), 42}}, -1,
                     percorso_listino_lavoro(), *config());
    const double secondi =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
    std::printf("trovati=%d svuotati=%d secondi=%.3f\n", ris.prezzi_inseriti, ris.perse, secondi);
    return 0;
}
