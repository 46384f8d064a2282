#pragma once

#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/modali.h"
#include "supporto/porte_finte.h"
#include "ui/componenti/base.h"
#include "ui/componenti/riscontro.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/segnaposto.h"
#include "ui/tema/gestore_tema.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <vector>

// What the flow pages' tests share: a linked folder in Cassa in Cloud mode, the port doubles, a
// main window holding a stand-in home page and the pages under test, and small workbook writers.

// A product row of 50 cells: ID, description, base price.
inline RigaValori prodotto_prova(const QString& id, const QString& desc, double prezzo) {
    RigaValori r(50);
    r[0] = id;
    r[1] = desc;
    r[21] = prezzo;
    return r;
}

// A workbook in the service's layout: `Prodotti` (omitted when `con_prodotti` is off) and a
// "Reparti" sheet with one department.
inline void scrivi_export_prova(const QString& percorso, const std::vector<RigaValori>& righe,
                                bool con_prodotti = true) {
    Libro wb = nuovo_libro(con_prodotti
                               ? QStringList{QStringLiteral("Prodotti"), QStringLiteral("Reparti")}
                               : QStringList{QStringLiteral("Foglio1")});
    if (Foglio* ws = wb.cerca_foglio(QStringLiteral("Prodotti"))) {
        // The service's own titles (those of its import template), as its exports have them.
        const auto modello = intestazioni_template();
        const QStringList* del_modello = modello.trova(QStringLiteral("Prodotti"));
        const QStringList titoli = del_modello != nullptr && del_modello->size() >= 50
                                       ? *del_modello
                                       : intestazione_prodotti();
        for (int c = 0; c < titoli.size(); ++c) {
            ws->imposta(1, c + 1, titoli[c]);
        }
        int r = 2;
        for (const RigaValori& riga : righe) {
            for (std::size_t c = 0; c < riga.size(); ++c) {
                ws->imposta(r, static_cast<int>(c) + 1, riga[c]);
            }
            ++r;
        }
    }
    if (Foglio* ws = wb.cerca_foglio(QStringLiteral("Reparti"))) {
        ws->imposta(1, 1, QStringLiteral("ID"));
        ws->imposta(1, 2, QStringLiteral("Descrizione"));
        ws->imposta(2, 1, QStringLiteral("AN22"));
        ws->imposta(2, 2, QStringLiteral("Alimentari"));
    }
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    wb.scrivi_su(percorso);
}

inline QMimeData* mime_di(const QString& percorso) {
    auto* dati = new QMimeData;
    dati->setUrls({QUrl::fromLocalFile(percorso)});
    return dati;
}

// Drops one file on a widget as the window system would.
inline void rilascia_file(QWidget* bersaglio, const QString& percorso) {
    std::unique_ptr<QMimeData> dati(mime_di(percorso));
    QDragEnterEvent entrata(QPoint(5, 5), Qt::CopyAction, dati.get(), Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(bersaglio, &entrata);
    QDropEvent rilascio(QPointF(6, 6), Qt::CopyAction, dati.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bersaglio, &rilascio);
}

// The texts of the notices on show.
inline QStringList testi_notifiche() {
    QStringList testi;
    for (const QPointer<Toast>& t : Toast::attivi()) {
        if (t != nullptr) {
            testi << t->etichetta->text();
        }
    }
    return testi;
}

class AmbientePagine {
public:
    AmbientePagine() {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        imposta_template_per_test({});
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
            c["cartella_output"] = a_json(QDir(radice.path()).filePath(CARTELLA_ESPORTAZIONI));
        });
        assicura_struttura_listino_generale();
        finestra = std::make_unique<FinestraPrincipale>();
        finestra->registra(QStringLiteral("home"),
                           new PaginaSegnaposto(finestra.get(), QStringLiteral("home"), TITOLO_APP),
                           TITOLO_APP);
    }
    ~AmbientePagine() {
        (void)attendi_lavori();
        finestra.reset();
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }

    void mostra() {
        finestra->resize(1100, 860);
        finestra->show();
        QVERIFY(QTest::qWaitForWindowExposed(finestra.get(), ATTESA_MASSIMA_MS));
    }
    // Waits until the window's jobs (and the reads queued after them) are over.
    bool attendi_lavori() {
        return attendi_che(
            [this] { return !finestra->lavori->occupato() && !finestra->lettura_in_coda(); },
            "the window's background jobs and the reads queued after them to end");
    }
    std::vector<EventoRegistro> messaggi(const QString& op) { return porte.messaggi().di(op); }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    QTemporaryDir scaricati;
    std::unique_ptr<FinestraPrincipale> finestra;
};
