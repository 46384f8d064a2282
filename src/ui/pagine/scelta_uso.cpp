/*
 * Leads a first-time user through a stack of three steps: mode, working folder and, for Cassa in
 * Cloud, the question about an existing export. Choosing a mode saves it and shows the folder
 * step; choosing a folder links it and then goes either to the export step or straight to the home
 * page. The saved settings, not the page, decide where the wizard starts, because prepara reads
 * them again at every opening. Both ways that end at the home page pass through arriva_a_home, so
 * the stock page hears of the mode chosen.
 */
#include "ui/pagine/scelta_uso.h"

#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/uso_cartella.h"
#include "core/impostazioni.h"
#include "core/porte.h"
#include "ui/componenti/base.h"
#include "ui/componenti/card.h"
#include "ui/componenti/pulsanti.h"
#include "ui/dialoghi/guardia.h"
#include "ui/finestra_principale.h"
#include "ui/tema/token.h"

#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int LARGHEZZA_COLONNA = 720;

// One step: a column without margins, its items 16 px apart, closed by a stretch (added by
// the caller once the step is full).
QVBoxLayout* nuovo_passo(QStackedWidget* pila, const QString& titolo) {
    auto* passo = new QWidget(pila);
    passo->setObjectName(QStringLiteral("Pagina"));
    auto* l = new QVBoxLayout(passo);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(SPAZIO.l);
    auto* t = new Etichetta(titolo, QStringLiteral("titolo_pagina"), passo);
    t->setAlignment(Qt::AlignHCenter);
    l->addWidget(t);
    // The stack numbers its steps in the order they are added, and passo() and mostra_passo() use
    // that number as a Passo value. The constructor must therefore create mode, folder and export
    // in this order, giving 0, 1 and 2.
    pila->addWidget(passo);
    return l;
}

} // namespace

void arriva_a_home(FinestraPrincipale& finestra) {
    finestra.vai(QStringLiteral("home"), {}, std::nullopt, false);
    // The key is looked for first, so the wizard also works in a window where the stock page is
    // not registered. A page that does not implement SegueModalita is simply left alone.
    if (finestra.chiavi().contains(QStringLiteral("magazzino"))) {
        if (auto* m = dynamic_cast<SegueModalita*>(finestra.pagina(QStringLiteral("magazzino")))) {
            m->aggiorna_modalita();
        }
    }
}

PaginaSceltaUso::PaginaSceltaUso(FinestraPrincipale* f) : Pagina(f) {
    QVBoxLayout* colonna = contenitore_scorrevole(this, LARGHEZZA_COLONNA);
    pila = new QStackedWidget(this);
    colonna->addWidget(pila, 1);

    // The mode.
    QVBoxLayout* modo = nuovo_passo(pila, QStringLiteral("Come vuoi usare l'app?"));
    modo->addWidget(new Etichetta(
        QStringLiteral("Puoi cambiare idea dalle Impostazioni. I file che hai già non si "
                       "cancellano."),
        QStringLiteral("secondario")));
    card_standalone = new CardIngresso(
        QStringLiteral("Stand alone"),
        QStringLiteral("Gestisci migliaia di prodotti facilmente in un file Excel."),
        QStringLiteral("lista"));
    card_cassa =
        new CardIngresso(QStringLiteral("In supporto a Cassa in Cloud"),
                         QStringLiteral("Prepari il listino e lo carichi in Cassa in Cloud."),
                         QStringLiteral("sincronizza"));
    // Built as needing the workbook and switched off at once: it can never be clicked.
    card_tilby = new CardIngresso(
        QStringLiteral("In supporto a Tilby"), QStringLiteral("Non ancora disponibile."),
        QStringLiteral("scheda"), true, QStringLiteral("Non ancora disponibile."));
    card_tilby->imposta_abilitata(false);
    // The cards were made without a parent; adding them to the layout hands them to the step's
    // widget, which then owns them.
    for (CardIngresso* c : {card_standalone, card_cassa, card_tilby}) {
        modo->addWidget(c);
    }
    modo->addStretch(1);
    // Only these two cards lead on, each with the constant that scegli_modo saves.
    connect(card_standalone, &Scheda::cliccata, this, [this] { scegli_modo(USO_STANDALONE); });
    connect(card_cassa, &Scheda::cliccata, this, [this] { scegli_modo(USO_CASSA); });

    // The folder.
    QVBoxLayout* cartella = nuovo_passo(pila, QStringLiteral("Scegli la cartella di lavoro"));
    testo_benvenuto = new Etichetta({}, QStringLiteral("secondario"));
    cartella->addWidget(testo_benvenuto);
    btn_scegli = new Pulsante(QStringLiteral("Scegli la cartella"), QStringLiteral("primario"));
    cartella->addWidget(btn_scegli, 0, Qt::AlignLeft);
    cartella->addStretch(1);
    connect(btn_scegli, &QPushButton::clicked, this,
            al_clic(finestra, [this] { scegli_cartella(); }));

    // The service's export.
    QVBoxLayout* esporta = nuovo_passo(pila, QStringLiteral("File di Cassa in Cloud"));
    esporta->addWidget(new Etichetta(TESTO_EXPORT_CASSA));
    esporta->addWidget(new Etichetta(TESTO_SENZA_EXPORT, QStringLiteral("secondario")));
    btn_si = new Pulsante(QStringLiteral("Sì, ho il file"), QStringLiteral("primario"));
    btn_no = new Pulsante(QStringLiteral("No, parto da zero"), QStringLiteral("secondario"));
    esporta->addWidget(btn_si, 0, Qt::AlignLeft);
    esporta->addWidget(btn_no, 0, Qt::AlignLeft);
    esporta->addStretch(1);
    // With the export in hand the user goes directly to the synchronisation page, without passing
    // through the home page.
    connect(btn_si, &QPushButton::clicked, this,
            al_clic(finestra, [this] { finestra->vai(QStringLiteral("sincronizza")); }));
    connect(btn_no, &QPushButton::clicked, this,
            al_clic(finestra, [this] { arriva_a_home(*finestra); }));
}

void PaginaSceltaUso::su_apertura(const QVariant& /*argomento*/) {
    prepara();
}

PaginaSceltaUso::Passo PaginaSceltaUso::passo() const {
    return static_cast<Passo>(pila->currentIndex());
}

void PaginaSceltaUso::mostra_passo(Passo p) {
    // The welcome text is set each time the step is shown, because the user can go back, pick the
    // other mode and return here.
    if (p == PASSO_CARTELLA) {
        testo_benvenuto->setText(in_modalita_cassa() ? TESTO_BENVENUTO
                                                     : TESTO_BENVENUTO_STANDALONE);
    }
    pila->setCurrentIndex(p);
    finestra->btn_indietro->setVisible(p != PASSO_MODO);
}

// The checks run from the first missing choice onwards. No mode gives the mode step; a mode
// without a linked folder gives the folder step; with both, Cassa in Cloud mode gives the export
// step, while stand alone mode has no third step and shows the folder again.
void PaginaSceltaUso::prepara() {
    if (config_testo(QStringLiteral("uso")).isEmpty()) {
        mostra_passo(PASSO_MODO);
    } else if (!cartella_collegata()) {
        mostra_passo(PASSO_CARTELLA);
    } else if (in_modalita_cassa()) {
        mostra_passo(PASSO_EXPORT);
    } else {
        mostra_passo(PASSO_CARTELLA);
    }
}

// Returns true when it has moved back inside the wizard, 2 to 1 or 1 to 0. On the first step it
// changes nothing and returns false, which tells the caller that the wizard did not use the
// request.
bool PaginaSceltaUso::torna_un_passo() {
    switch (passo()) {
    case PASSO_EXPORT:
        mostra_passo(PASSO_CARTELLA);
        return true;
    case PASSO_CARTELLA:
        mostra_passo(PASSO_MODO);
        return true;
    default:
        return false;
    }
}

void PaginaSceltaUso::scegli_modo(const QString& uso) {
    // The mode is saved before the step changes, since mostra_passo asks for the current mode to
    // choose the welcome text.
    imposta_uso(uso);
    mostra_passo(PASSO_CARTELLA);
}

void PaginaSceltaUso::scegli_cartella() {
    const bool cassa = in_modalita_cassa();
    const QString titolo = cassa ? QStringLiteral("Crea o scegli la cartella di Velmora")
                                 : QStringLiteral("Crea o scegli la cartella di lavoro");
    QString cartella;
    // Asks again until the folder does not belong to the other mode. Cancelling gives an empty
    // path and leaves the wizard on this step with nothing linked.
    while (true) {
        cartella = filedialog().askdirectory(titolo, {});
        if (cartella.isEmpty()) {
            return;
        }
        if (!cartella_appartiene_all_altra(cartella)) {
            break;
        }
        messagebox().showinfo(QStringLiteral("Cartella dell'altra modalità"),
                              cassa ? AVVISO_CARTELLA_CASSA : AVVISO_CARTELLA_SOLO);
    }
    if (cassa) {
        // Settings, layout and registries now; the workbook is read in the window's job.
        finestra->collega_cartella(cartella);
        mostra_passo(PASSO_EXPORT);
        return;
    }
    // The calls that follow receive no path, so the folder has to be linked before them. The empty
    // price list is created before the window reloads the master data, and the home page is opened
    // last, once the data is in place.
    collega_senza_lettura(cartella);
    crea_listino_vuoto_se_manca();
    carica_anagrafiche();
    finestra->ricarica_dati_master();
    arriva_a_home(*finestra);
}
