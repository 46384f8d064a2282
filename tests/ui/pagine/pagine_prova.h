#pragma once

// Shared pieces of the start pages' widget tests: the window with every page, a page that
// records its openings, drops with file URLs, and the reading of the pages' own boxes.

#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "supporto/ambiente_test.h"
#include "supporto/modali.h"
#include "supporto/porte_finte.h"
#include "ui/componenti/base.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagina.h"
#include "ui/pagine/avvio.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

// A page put in place of a stand-in: it keeps the arguments it was opened with.
class PaginaRegistra : public Pagina {
public:
    using Pagina::Pagina;
    void su_apertura(const QVariant& argomento) override { aperture.append(argomento); }
    QVariantList aperture;
};

// Sends a drag with these local files, then their drop, to `bersaglio`; true when the drop
// was accepted.
inline bool rilascia_file(QWidget* bersaglio, const QStringList& percorsi) {
    QMimeData dati;
    QList<QUrl> url;
    for (const QString& p : percorsi) {
        url << QUrl::fromLocalFile(p);
    }
    dati.setUrls(url);
    QDragEnterEvent entrata(QPoint(5, 5), Qt::CopyAction, &dati, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bersaglio, &entrata);
    if (!entrata.isAccepted()) {
        return false;
    }
    QDropEvent rilascio(QPointF(6, 6), Qt::CopyAction, &dati, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bersaglio, &rilascio);
    return rilascio.isAccepted();
}

// A page's own box as the user saw it.
struct BoxVisto {
    QString titolo;
    QString testo;
};

// One box to answer: what it showed is kept in `visto`, then `pulsante` is pressed.
struct Risposta {
    std::shared_ptr<BoxVisto> visto;
    QString pulsante;
};

// Answers the next boxes in order, each as soon as it is the active modal one: a box opened
// by the answer to the previous one is answered too.
inline void rispondi_in_ordine(QList<Risposta> risposte) {
    if (risposte.isEmpty()) {
        return;
    }
    const Risposta prima = risposte.takeFirst();
    quando_modale([prima, risposte](QWidget* modale) {
        if (auto* box = qobject_cast<DialogoMessaggio*>(modale)) {
            prima.visto->titolo = box->etichetta_titolo->text();
            prima.visto->testo = box->etichetta_testo->text();
        }
        rispondi_in_ordine(risposte);
        if (QPushButton* p = pulsante_con_testo(modale, prima.pulsante)) {
            QTest::mouseClick(p, Qt::LeftButton);
        }
    });
}

inline void leggi_e_premi(std::shared_ptr<BoxVisto> visto, const QString& pulsante) {
    rispondi_in_ordine({{std::move(visto), pulsante}});
}

// The shared state of one test: a data folder, port doubles, a working folder and the window
// with every page registered.
class AmbientePagine {
public:
    AmbientePagine() {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        porte = std::make_unique<PorteFinte>();
        finestra = crea_finestra();
        finestra->show();
    }
    ~AmbientePagine() {
        (void)attendi_lavori();
        finestra.reset();
        porte.reset();
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }

    // The folder, as the settings link it, without reading it.
    void collega(const QString& uso, const QString& percorso) {
        aggiorna_config([&](Config& c) {
            c["uso"] = a_json(uso);
            c["cartella_master"] = a_json(percorso);
        });
    }
    QString in_cartella(const QString& relativo) const { return cartella.filePath(relativo); }
    bool attendi_lavori() {
        return attendi_che([this] { return !finestra->lavori->occupato(); },
                           "the window's background job to end");
    }

    CartellaDatiTemporanea dati;
    QTemporaryDir cartella;
    std::unique_ptr<PorteFinte> porte;
    std::unique_ptr<FinestraPrincipale> finestra;
};
