// A development tool: pictures of the pages.
//   schermate OUTDIR
// builds a small demo linked folder in a temporary folder, opens the window offscreen at
// 1280 × 800 and writes "<key>-<chiaro|scuro>.png" into OUTDIR for every page of PAGINE,
// after its jobs and its fade have ended. Stand-in pages are not pictured: each page's issue
// adds its key to PAGINE.

#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "costo_demo.h"
#include "dialoghi_demo.h"
#include "smart_demo.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/avvio.h"
#include "ui/pagine/segnaposto.h"
#include "ui/tema/gestore_tema.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// The pages pictured, in this order.
const QStringList PAGINE = {
    QStringLiteral("home"),        QStringLiteral("scelta"),  QStringLiteral("impostazioni"),
    QStringLiteral("sincronizza"), QStringLiteral("esporta"), QStringLiteral("guida"),
};

bool attendi(const std::function<bool()>& condizione) {
    return QTest::qWaitFor(condizione, 30000);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Uso: schermate CARTELLA_USCITA\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString uscita = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dati;
    QTemporaryDir demo;
    if (!dati.isValid() || !demo.isValid() || !QDir().mkpath(uscita)) {
        std::fprintf(stderr, "Cartelle non disponibili\n");
        return 1;
    }
    imposta_cartella_dati(dati.path());
    // The demo folder: the service's template as its working workbook.
    QDir(demo.path()).mkpath(CARTELLA_FILE_MASTER);
    QFile::copy(
        QDir(cartella_programma()).filePath(QStringLiteral("templatecic.xlsx")),
        QDir(demo.path()).filePath(CARTELLA_FILE_MASTER + QLatin1Char('/') + NOME_FILE_CASSA));
    modifica_config([&](Config& c) {
        c["uso"] = a_json(USO_CASSA);
        c["cartella_master"] = a_json(demo.path());
        c["cartella_output"] = a_json(QDir(demo.path()).filePath(CARTELLA_ESPORTAZIONI));
    });

    int argc_qt = 1;
    OpzioniAvvio opzioni;
    opzioni.controllo = [] { return std::optional<Novita>(); };
    std::optional<Interfaccia> interfaccia = avvia_interfaccia(argc_qt, argv, opzioni);
    std::unique_ptr<QCoreApplication> applicazione(QCoreApplication::instance());
    if (!interfaccia) {
        return 1;
    }
    FinestraPrincipale& finestra = *interfaccia->finestra;
    finestra.resize(1280, 800);
    attendi(
        [&] { return finestra.findChild<QTimer*>(QStringLiteral("prima_lettura")) == nullptr; });

    int scritte = 0;
    for (const QString& modo : {MODO_CHIARO, MODO_SCURO}) {
        tema().imposta(modo, std::nullopt, true);
        for (const QString& chiave : PAGINE) {
            if (qobject_cast<PaginaSegnaposto*>(finestra.pagina(chiave)) != nullptr) {
                continue;
            }
            finestra.vai(chiave);
            attendi([&] {
                return !finestra.lavori->occupato() &&
                       (finestra.dissolvenza == nullptr ||
                        finestra.dissolvenza->state() == QAbstractAnimation::Stopped);
            });
            const QString file = QDir(uscita).filePath(chiave + QLatin1Char('-') + modo + ".png");
            if (finestra.grab().save(file)) {
                ++scritte;
            }
        }
    }
    // The smart import, step by step with demo data.
    for (const QString& modo : {MODO_CHIARO, MODO_SCURO}) {
        tema().imposta(modo, std::nullopt, true);
        scritte += fotografa_smart(finestra, uscita, modo);
    }
    // The dialogs, each shown on the window with demo data.
    for (const QString& modo : {MODO_CHIARO, MODO_SCURO}) {
        tema().imposta(modo, std::nullopt, true);
        scritte += fotografa_dialoghi(&finestra, uscita, modo);
    }
    // The product form and the cost panel with demo data.
    for (const QString& modo : {MODO_CHIARO, MODO_SCURO}) {
        tema().imposta(modo, std::nullopt, true);
        scritte += fotografa_costo(finestra, uscita, modo);
    }
    std::printf("schermate=%d\n", scritte);
    interfaccia->finestra.reset();
    return 0;
}
