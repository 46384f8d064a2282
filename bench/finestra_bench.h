#pragma once

// What the page benchmarks share: a linked working folder in temporary folders, the window with
// a stand-in home page, waiting for the window's jobs, and a file dropped on a drop zone.

#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "core/salvataggi.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/segnaposto.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

// Settings kept in `dati`, the service mode, and `collegata` linked with its folders; returns
// the working workbook's path (the workbook itself is not made).
inline QString collega_cartella_bench(const QString& dati, const QString& collegata) {
    imposta_cartella_dati(dati);
    modifica_config([&](Config& c) {
        c["uso"] = a_json(USO_CASSA);
        c["cartella_master"] = a_json(collegata);
        c["cartella_output"] = a_json(QDir(collegata).filePath(CARTELLA_ESPORTAZIONI));
    });
    assicura_struttura_listino_generale();
    return percorso_listino_lavoro();
}

inline void registra_home_bench(FinestraPrincipale& finestra) {
    finestra.registra(QStringLiteral("home"),
                      new PaginaSegnaposto(&finestra, QStringLiteral("home"), TITOLO_APP),
                      TITOLO_APP);
}

// Waits, at most ten minutes, until no job runs and no reading is queued.
inline bool a_riposo_bench(FinestraPrincipale& finestra) {
    return QTest::qWaitFor(
        [&] { return !finestra.lavori->occupato() && !finestra.lettura_in_coda(); }, 600000);
}

// The file at `percorso` dragged onto `bersaglio` and dropped there.
inline void rilascia_file_bench(QWidget* bersaglio, const QString& percorso) {
    QMimeData dati;
    dati.setUrls({QUrl::fromLocalFile(percorso)});
    QDragEnterEvent entrata(QPoint(5, 5), Qt::CopyAction, &dati, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bersaglio, &entrata);
    QDropEvent rilascio(QPointF(6, 6), Qt::CopyAction, &dati, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bersaglio, &rilascio);
}
