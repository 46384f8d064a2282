/*
 * Builds the home page once and then only refreshes it: the constructor creates every card, tile
 * and drop zone, and aggiorna() sets what is visible, enabled or highlighted from the usage mode
 * and the first-run steps. It runs at the end of construction, at each opening and after the
 * folder button. Clicks on cards and tiles go through apri(), dropped or chosen files through
 * importa(), and both hand their action to guardia(). Tiles and their table entries are matched by
 * position, so the two must stay in the same order.
 */
#include "ui/pagine/home.h"

#include "cassa/libro_import.h"
#include "catalogo/analisi_cartella.h"
#include "catalogo/uso_cartella.h"
#include "core/impostazioni.h"
#include "ui/componenti/base.h"
#include "ui/componenti/card.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/trascina.h"
#include "ui/dialoghi/guardia.h"
#include "ui/finestra_principale.h"
#include "ui/tema/token.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

// The constructor makes one tile per entry, in this order, and riempi_griglia() finds a tile's
// entry again by its index. A new entry therefore needs no other change to appear in Cassa mode;
// to show in stand-alone mode its key must also be in PAGINE_STANDALONE.
const std::vector<VoceDati> VOCI_DATI = {
    {QStringLiteral("Sincronizza con Cassa in Cloud"),
     QStringLiteral("Porta in Velmora i dati di Cassa in Cloud."), QStringLiteral("sincronizza"),
     QStringLiteral("sincronizza"), false},
    {QStringLiteral("IVA, Reparti e Categorie"),
     QStringLiteral("Le aliquote e come sono organizzati i prodotti."), QStringLiteral("iva"),
     QStringLiteral("iva"), false},
    {QStringLiteral("Tag"), QStringLiteral("Etichette per raggruppare e filtrare i prodotti."),
     QStringLiteral("tag"), QStringLiteral("tag"), false},
    {QStringLiteral("Fornitori"),
     QStringLiteral("I fornitori del negozio, i codici e la sigla dei prodotti nuovi."),
     QStringLiteral("fornitori"), QStringLiteral("fornitori"), false},
    {QStringLiteral("Clienti e aziende"), QStringLiteral("Clienti, aziende e loro dati."),
     QStringLiteral("clienti"), QStringLiteral("clienti"), false},
    {QStringLiteral("Varianti"), QStringLiteral("Taglie, colori e altre varianti."),
     QStringLiteral("varianti"), QStringLiteral("varianti"), true},
    {QStringLiteral("Modalità di vendita"),
     QStringLiteral("Prezzi diversi per canale (Prezzo 2 e 3)."), QStringLiteral("vendita"),
     QStringLiteral("modalita"), false},
};

// Keys of the tiles that stay visible outside Cassa mode. "esporta" is not among them, so the
// export tile is hidden there as well.
const QStringList PAGINE_STANDALONE = {QStringLiteral("iva"), QStringLiteral("tag"),
                                       QStringLiteral("fornitori")};

namespace {

const QString SALUTO = QStringLiteral("Cosa vuoi fare?");
const QString SOTTOTITOLO =
    QStringLiteral("Gestisci listini da migliaia di prodotti in modo semplice ed efficiente.");
const QString CARD_VUOTA = QStringLiteral("Prima carica il tuo listino (vedi «Per iniziare»).");
const QString DESC_MAGAZZINO_CASSA = QStringLiteral("Giacenze, fatture e CSV per la cassa");
const QString DESC_MAGAZZINO_SOLO = QStringLiteral("Giacenze e fatture del listino");
const QString TUTTO_PRONTO = QStringLiteral("Tutto pronto.");
const QString DA_COMPLETARE =
    QStringLiteral("Completa questi passaggi una volta sola. Serve aiuto? Apri la Guida.");
// Tiles per grid row; riempi_griglia() divides by it for the row and takes the remainder for the
// column.
constexpr int COLONNE = 4;
constexpr int LARGHEZZA_MIN_COLONNA = 560;

} // namespace

// ---- Summary row -------------------------------------------------------------------------------

RigaStatoHome::RigaStatoHome(const std::optional<bool>& stato, const QString& t, QWidget* parent)
    : QWidget(parent) {
    auto* r = new QHBoxLayout(this);
    r->setContentsMargins(0, 3, 0, 3);
    r->setSpacing(10);
    QString nome = QStringLiteral("avviso");
    QString colore = QStringLiteral("arancio");
    QString ruolo = QStringLiteral("secondario");
    // An empty optional equals neither true nor false, so it skips both branches and keeps the
    // orange warning set above. A known state replaces the icon and colour and clears the
    // secondary text role.
    if (stato == true) {
        nome = QStringLiteral("ok");
        colore = QStringLiteral("verde");
        ruolo.clear();
    } else if (stato == false) {
        nome = QStringLiteral("errore");
        colore = QStringLiteral("rosso");
        ruolo.clear();
    }
    icona = new IconaTema(nome, colore, 16, this);
    testo = new Etichetta(t, ruolo, this, false);
    testo->setToolTip(t);
    r->addWidget(icona);
    r->addWidget(testo, 1);
}

// ---- Page
// ----------------------------------------------------------------------------------------

Dashboard::Dashboard(FinestraPrincipale* f) : Pagina(f) {
    auto* esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("Pagina"));
    // The content follows the width of the viewport. With the horizontal bar switched off,
    // anything wider than the viewport would have no bar to reach it.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    esterno->addWidget(area);

    contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("Pagina"));
    auto* fascia = new QHBoxLayout(contenuto);
    fascia->setContentsMargins(SPAZIO.xl, 28, SPAZIO.xl, SPAZIO.xxl);
    fascia->addStretch(1);
    auto* colonna_w = new QWidget(contenuto);
    colonna_w->setObjectName(QStringLiteral("Pagina"));
    colonna_w->setMinimumWidth(LARGHEZZA_MIN_COLONNA);
    colonna_w->setMaximumWidth(LARGHEZZA_MAX_CONTENUTO - 160);
    // Stretch 100 against 1 on each side gives the column nearly all the width until it reaches
    // its maximum; beyond that the surplus goes to the two side stretches and the column stays
    // centred.
    fascia->addWidget(colonna_w, 100);
    fascia->addStretch(1);
    auto* colonna = new QVBoxLayout(colonna_w);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(SPAZIO.xl);
    // The scroll area takes ownership of contenuto, which was created without a parent. Its layout
    // is already set, as QScrollArea requires before this call.
    area->setWidget(contenuto);

    // 1. The greeting.
    auto* testa = new QVBoxLayout;
    testa->setSpacing(6);
    saluto = new Etichetta(SALUTO, QStringLiteral("titolo_pagina"), colonna_w);
    saluto->setAlignment(Qt::AlignHCenter);
    sottotitolo = new Etichetta({}, QStringLiteral("secondario"), colonna_w);
    sottotitolo->setAlignment(Qt::AlignHCenter);
    testa->addWidget(saluto);
    testa->addWidget(sottotitolo);
    colonna->addLayout(testa);

    // 2. "Per iniziare".
    card_iniziare = new SchedaSezione(QStringLiteral("Per iniziare"), {}, colonna_w);
    // Makes one step row and returns its pointers by value. The widgets belong to the row and the
    // row to card_iniziare, so the copies own nothing; aggiorna_iniziare() uses them later to tick
    // and disable the row.
    const auto crea_riga = [this](const QString& testo, const QString& pulsante) {
        RigaIniziare r;
        r.riga = new QWidget(card_iniziare);
        auto* l = new QHBoxLayout(r.riga);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(SPAZIO.m);
        r.icona = new IconaTema(QStringLiteral("scheda"), QStringLiteral("tenue"), 18, r.riga);
        r.testo = new Etichetta(testo, {}, r.riga);
        r.pulsante = new Pulsante(pulsante, QStringLiteral("primario"), {}, r.riga);
        l->addWidget(r.icona);
        l->addWidget(r.testo, 1);
        l->addWidget(r.pulsante);
        card_iniziare->aggiungi(r.riga);
        return r;
    };
    riga_cartella = crea_riga(QStringLiteral("Scegli la cartella dove Velmora tiene i tuoi file."),
                              QStringLiteral("Scegli la cartella"));
    riga_sincronizza =
        crea_riga(QStringLiteral("Porta in Velmora i dati di Cassa in Cloud (serve a "
                                 "Magazzino e a Cerca e modifica)."),
                  QStringLiteral("Sincronizza con Cassa in Cloud"));
    colonna->addWidget(card_iniziare);
    // The refresh follows the folder call directly, so the step's tick and the rest of the page
    // reflect the new state without reopening the page.
    connect(riga_cartella.pulsante, &QPushButton::clicked, this, al_clic(finestra, [this] {
                finestra->avvia_cartella_della_modalita();
                aggiorna();
            }));
    connect(riga_sincronizza.pulsante, &QPushButton::clicked, this,
            [this] { apri(QStringLiteral("sincronizza")); });

    // 3. The smart import's drop zone; the whole page takes drops as well.
    zona = new ZonaTrascina(
        QStringLiteral("Importazione Intelligente"),
        QStringLiteral("Trascina qui un listino Excel, CSV o PDF: trovo io i prodotti nuovi e i "
                       "prezzi cambiati."),
        LISTINI, false, QStringLiteral("Scegli file"), QStringLiteral("importa_smart"), false,
        false, colonna_w);
    colonna->addWidget(zona);
    connect(zona, &ZonaTrascina::file_scelti, this, &Dashboard::importa);
    connect(zona, &ZonaTrascina::rifiutato, this, &Dashboard::rifiuta);
    // Drops on the page and files from the zone end in the same two slots, so both follow the same
    // rules on accepted files and refusals.
    rilasci_pagina = new AscoltaRilasci(contenuto, LISTINI, false);
    connect(rilasci_pagina, &AscoltaRilasci::file_scelti, this, &Dashboard::importa);
    connect(rilasci_pagina, &AscoltaRilasci::rifiutato, this, &Dashboard::rifiuta);

    // 4. The three entry cards.
    card_magazzino = new CardIngresso(QStringLiteral("Magazzino e fatture"), DESC_MAGAZZINO_CASSA,
                                      QStringLiteral("magazzino"), true, CARD_VUOTA, colonna_w);
    card_editor = new CardIngresso(QStringLiteral("Cerca e modifica prodotti"),
                                   QStringLiteral("Trova e correggi i prodotti, con i controlli "
                                                  "qualità"),
                                   QStringLiteral("cerca"), true, CARD_VUOTA, colonna_w);
    card_manuali = new CardIngresso(QStringLiteral("Strumenti manuali"),
                                    QStringLiteral("Nuovo listino, Aggiorna listino e prezzi"),
                                    QStringLiteral("strumenti"), false, {}, colonna_w);
    auto* carte = new QHBoxLayout;
    carte->setSpacing(SPAZIO.l);
    for (auto [card, chiave] : {std::pair{card_magazzino, QStringLiteral("magazzino")},
                                std::pair{card_editor, QStringLiteral("editor")},
                                std::pair{card_manuali, QStringLiteral("manuali")}}) {
        carte->addWidget(card, 1);
        // The key is captured by value, because the pairs in the braced list are gone by the time
        // a card is clicked.
        connect(card, &Scheda::cliccata, this, [this, chiave] { apri(chiave); });
    }
    colonna->addLayout(carte);

    // 5 and 6. The data and configuration tiles.
    colonna->addWidget(new Etichetta(QStringLiteral("DATI E CONFIGURAZIONI"),
                                     QStringLiteral("sezione"), colonna_w));
    griglia = new QGridLayout;
    griglia->setSpacing(SPAZIO.m);
    // Equal stretch on all four columns keeps the tile width constant: with only three tiles the
    // last column stays empty instead of widening the others.
    for (int c = 0; c < COLONNE; ++c) {
        griglia->setColumnStretch(c, 1);
    }
    // The tiles are only created here, in table order; riempi_griglia() places them in the grid.
    for (const VoceDati& voce : VOCI_DATI) {
        auto* p = new PiastrellaDati(voce.titolo, voce.icona, voce.richiede_listino,
                                     TESTO_TILE_VUOTO, colonna_w);
        p->imposta_suggerimento(voce.descrizione);
        const QString chiave = voce.chiave;
        connect(p, &Scheda::cliccata, this, [this, chiave] { apri(chiave); });
        piastrelle.push_back(p);
    }
    // Kept outside piastrelle, so loops over that vector miss it: aggiorna() enables it separately
    // and riempi_griglia() appends it as the last tile.
    piastrella_esporta =
        new PiastrellaDati(QStringLiteral("Esporta per Cassa in Cloud"), QStringLiteral("esporta"),
                           true, TESTO_ESPORTA_VUOTO, colonna_w);
    connect(piastrella_esporta, &Scheda::cliccata, this,
            [this] { apri(QStringLiteral("esporta")); });
    colonna->addLayout(griglia);

    // 7. The summary panel.
    pannello = new Scheda(colonna_w, false, true);
    imposta_proprieta(pannello, {{"pannello", "registro"}});
    righe_riepilogo = new QVBoxLayout(pannello);
    righe_riepilogo->setContentsMargins(18, 14, 18, 14);
    righe_riepilogo->setSpacing(2);
    colonna->addWidget(pannello);
    colonna->addStretch(1);

    // Must come last, since it touches the cards, the tiles, the grid and the summary layout
    // created above.
    aggiorna();
}

QString Dashboard::titolo() const {
    return TITOLO_APP;
}

void Dashboard::su_apertura(const QVariant& /*argomento*/) {
    aggiorna();
}

// The single way from this page's cards, tiles and sync button to another page. The closure copies
// the key, so it does not depend on the caller's string.
void Dashboard::apri(const QString& chiave) {
    guardia(finestra, [this, chiave] { finestra->vai(chiave); });
}

// Opens only the first path: a drop of three files imports the first and ignores the other two.
// The empty check comes first because first() needs a non-empty list.
void Dashboard::importa(const QStringList& percorsi) {
    if (percorsi.isEmpty()) {
        return;
    }
    const QString primo = percorsi.first();
    guardia(finestra, [this, primo] { finestra->apri_importazione(primo); });
}

void Dashboard::rifiuta(const QString& messaggio) {
    finestra->notifica(messaggio, QStringLiteral("avviso"));
}

// Re-reads mode and first-run state and applies them to the existing widgets, so it can be called
// repeatedly. The listino step enables or disables two of the entry cards and all the tiles, while
// the manual tools stay enabled without it.
void Dashboard::aggiorna() {
    const bool cassa = in_modalita_cassa();
    sottotitolo->setText(SOTTOTITOLO);
    riga_sincronizza.riga->setVisible(cassa);
    riempi_griglia(cassa);

    const bool ha_listino = primi_passi().listino;
    card_magazzino->desc = cassa ? DESC_MAGAZZINO_CASSA : DESC_MAGAZZINO_SOLO;
    card_magazzino->imposta_abilitata(ha_listino);
    card_editor->imposta_abilitata(ha_listino);
    card_manuali->imposta_abilitata(true);
    for (PiastrellaDati* p : piastrelle) {
        p->imposta_abilitata(ha_listino);
    }
    piastrella_esporta->imposta_abilitata(ha_listino);

    // The feed was asked in the window's last read; the registries' flag lives in memory.
    bool da_esportare = false;
    // Outside Cassa mode, or with no listino, neither source is asked and the flag stays false.
    // Otherwise the registries are checked only when the feed has not already answered yes.
    if (cassa && ha_listino) {
        da_esportare = finestra->feed_da_esportare;
        if (!da_esportare) {
            try {
                da_esportare = anagrafiche_da_esportare();
            } catch (...) {
                // A failed check counts as nothing to export: only the green border is lost and
                // the page still refreshes.
                da_esportare = false;
            }
        }
    }
    piastrella_esporta->imposta_bordo(da_esportare ? QStringLiteral("verde") : QString());

    aggiorna_iniziare();
    aggiorna_riepilogo();
}

// Lays the visible tiles out again without gaps. In Cassa mode all eight show and the export tile,
// with n = 7, lands in row 1, column 3. In stand-alone mode the three allowed ones, at indexes 1
// to 3, take columns 0 to 2 of row 0.
void Dashboard::riempi_griglia(bool cassa) {
    std::vector<PiastrellaDati*> tutte = piastrelle;
    tutte.push_back(piastrella_esporta);
    for (PiastrellaDati* p : tutte) {
        // Only takes the tile out of the layout; it stays alive as a child of the column. Without
        // this a tile would keep its old cell after a change of mode.
        griglia->removeWidget(p);
    }
    int n = 0;
    for (std::size_t i = 0; i < tutte.size(); ++i) {
        // The one index past the table belongs to the export tile appended above, which has no
        // entry in VOCI_DATI.
        const QString chiave =
            i < VOCI_DATI.size() ? VOCI_DATI[i].chiave : QStringLiteral("esporta");
        const bool mostra = cassa || PAGINE_STANDALONE.contains(chiave);
        tutte[i]->setVisible(mostra);
        if (mostra) {
            griglia->addWidget(tutte[i], n / COLONNE, n % COLONNE);
            // Counts shown tiles only, so hidden ones leave no empty cell.
            ++n;
        }
    }
}

void Dashboard::aggiorna_iniziare() {
    const PassiPrimoAvvio passi = primi_passi();
    // The card disappears only when both steps are done. With the folder chosen but no listino it
    // stays, with the first row ticked and its button disabled.
    card_iniziare->setVisible(!(passi.cartella && passi.listino));
    for (auto [riga, fatto] :
         {std::pair{&riga_cartella, passi.cartella}, std::pair{&riga_sincronizza, passi.listino}}) {
        riga->icona->imposta(fatto ? QStringLiteral("spunta") : QStringLiteral("scheda"),
                             fatto ? QStringLiteral("verde") : QStringLiteral("tenue"));
        riga->testo->setEnabled(!fatto);
        riga->pulsante->setEnabled(!fatto);
    }
}

void Dashboard::aggiorna_riepilogo() {
    // takeAt() returns null on an empty layout, which ends the loop. The widget is deleted as well
    // as the item, since deleting the item alone would leave the old row on the panel.
    while (QLayoutItem* elemento = righe_riepilogo->takeAt(0)) {
        delete elemento->widget();
        delete elemento;
    }
    const Riepilogo riepilogo = stato_riepilogo();
    righe_riepilogo->addWidget(new Etichetta(riepilogo.pronto ? TUTTO_PRONTO : DA_COMPLETARE,
                                             QStringLiteral("sottotitolo"), pannello));
    // One row per entry, in the order given; an entry without a known state appears as a warning.
    for (const RigaRiepilogo& r : riepilogo.righe) {
        righe_riepilogo->addWidget(new RigaStatoHome(r.stato, r.testo, pannello));
    }
}
