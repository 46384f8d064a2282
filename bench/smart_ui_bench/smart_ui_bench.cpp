// smart_ui_bench LISTINO MASTER
// Links a temporary folder whose working workbook is a copy of MASTER (Cassa in Cloud mode),
// opens the window offscreen with the smart-import page and times, in one run:
//   S: apri_importazione(LISTINO) until the first step is shown (jobs included);
//   T: one tick taken off in the step's table;
//   V: one key typed in the "Valore" field of the equal-prices box;
//   P: the prices step shown.
// Prints "nuovi=N prezzi=M secondi_spunta=T secondi_valore=V secondi_passo=P secondi=S".
// A failure prints its reason on standard error and exits with 1.

#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "ui/componenti/tabella.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/segnaposto.h"
#include "ui/pagine/smart.h"
#include "ui/pagine/smart_tabelle.h"
#include "ui/tema/gestore_tema.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>

namespace {

using Orologio = std::chrono::steady_clock;

double secondi_da(Orologio::time_point inizio) {
    return std::chrono::duration<double>(Orologio::now() - inizio).count();
}

int fallisci(const char* motivo) {
    std::fprintf(stderr, "%s\n", motivo);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Uso: smart_ui_bench LISTINO MASTER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication applicazione(argc, argv);
    const QString listino = QString::fromLocal8Bit(argv[1]);
    const QString master = QString::fromLocal8Bit(argv[2]);
    QTemporaryDir dati;
    QTemporaryDir cartella;
    if (!dati.isValid() || !cartella.isValid()) {
        return fallisci("Cartelle temporanee non disponibili");
    }
    imposta_cartella_dati(dati.path());
    QDir(cartella.path()).mkpath(CARTELLA_FILE_MASTER);
    if (!QFile::copy(master,
                     QDir(cartella.path())
                         .filePath(CARTELLA_FILE_MASTER + QLatin1Char('/') + NOME_FILE_CASSA))) {
        return fallisci("MASTER non copiato");
    }
    modifica_config([&](Config& c) {
        c["uso"] = a_json(USO_CASSA);
        c["cartella_master"] = a_json(cartella.path());
        c["cartella_output"] = a_json(QDir(cartella.path()).filePath(CARTELLA_ESPORTAZIONI));
    });
    tema().imposta(MODO_CHIARO, 1.0);

    FinestraPrincipale finestra;
    finestra.registra(QStringLiteral("home"),
                      new PaginaSegnaposto(&finestra, QStringLiteral("home"), TITOLO_APP),
                      TITOLO_APP);
    auto* pagina = new PaginaSmart(&finestra);
    finestra.registra(QStringLiteral("smart"), pagina);
    finestra.resize(1280, 800);
    finestra.show();
    const auto a_riposo = [&] {
        return QTest::qWaitFor(
            [&] { return !finestra.lavori->occupato() && !finestra.lettura_in_coda(); }, 600000);
    };
    finestra.ricarica_dati_master();
    if (!a_riposo()) {
        return fallisci("Lettura del listino di lavoro non finita");
    }

    auto inizio = Orologio::now();
    finestra.apri_importazione(listino);
    if (!QTest::qWaitFor(
            [&] {
                return !pagina->logica.passo.isEmpty() ||
                       finestra.chiave_corrente() != QStringLiteral("smart");
            },
            600000) ||
        !a_riposo()) {
        return fallisci("Importazione non arrivata al primo passo");
    }
    const double s = secondi_da(inizio);
    if (pagina->logica.passo.isEmpty() || pagina->logica.passo == QStringLiteral("fine")) {
        return fallisci("Nessun passo da mostrare");
    }

    TabellaDati* tabella = pagina->logica.passo == QStringLiteral("nuovi")
                               ? pagina->nuovi->tabella
                               : pagina->prezzi->tabella;
    inizio = Orologio::now();
    if (tabella->modello->rowCount() > 0) {
        tabella->modello->imposta_spunta(0, false);
    }
    QCoreApplication::processEvents();
    const double t = secondi_da(inizio);

    double p = 0;
    if (pagina->logica.passo == QStringLiteral("nuovi")) {
        inizio = Orologio::now();
        pagina->salta();
        QCoreApplication::processEvents();
        p = secondi_da(inizio);
    }
    double v = 0;
    if (pagina->logica.passo == QStringLiteral("prezzi")) {
        if (p == 0) {
            // The step was already on show: time showing it again.
            inizio = Orologio::now();
            pagina->mostra_passo(QStringLiteral("prezzi"));
            QCoreApplication::processEvents();
            p = secondi_da(inizio);
        }
        inizio = Orologio::now();
        QTest::keyClick(pagina->prezzi->valore, Qt::Key_2);
        QCoreApplication::processEvents();
        v = secondi_da(inizio);
    }
    std::printf("nuovi=%zu prezzi=%zu secondi_spunta=%.6f secondi_valore=%.6f "
                "secondi_passo=%.6f secondi=%.6f\n",
                pagina->logica.a.nuovi_prodotti.size(), pagina->logica.a.variazioni.size(), t, v, p,
                s);
    return 0;
}
