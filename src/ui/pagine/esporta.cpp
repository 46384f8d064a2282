/*
 * Builds the export page around one cycle: a background job gathers the pending changes, the
 * starting point and the action log into a plain struct, and the page then rebuilds its cards from
 * it on the interface side. Exports, undos and starting-point actions run as flows through ctx_
 * and then ask for a new reading. A reading asked for while a flow or another job is running is
 * only noted, and starts when that work ends. Callbacks that can outlive the page hold it through
 * a QPointer and do nothing once it is gone.
 */
#include "ui/pagine/esporta.h"

#include "cassa/esporta_cassa.h"
#include "cassa/file_riparazione.h"
#include "cassa/fotografia.h"
#include "cassa/sincronizzazione.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "piattaforma/errori.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/trascina.h"
#include "ui/dialoghi/guardia.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <functional>

#include <algorithm>

namespace {

// A slot without arguments that runs `azione` inside the exception guard.
std::function<void()> in_guardia(QWidget* finestra, std::function<void()> azione) {
    // The window is held through a QPointer, so a slot that outlives it passes a null pointer
    // rather than a dangling one. Whatever `azione` captures gets no such cover: it relies on the
    // connection ending with its receiver.
    return [finestra = QPointer<QWidget>(finestra), azione = std::move(azione)] {
        guardia(finestra, azione);
    };
}

// Shown as the starting point when the feed carries no snapshot or an empty one.
const QString SENZA_PARTENZA =
    QStringLiteral("Se il listino è già quello in Cassa in Cloud, registralo. Altrimenti verifica "
                   "con un export.");
const QString NESSUNA_OPERAZIONE = QStringLiteral("Non c'è ancora nessuna operazione da mostrare.");
const QString NESSUN_FILE_CASSA = QStringLiteral("Nessun file di Cassa.");
// Positions in the control `modi`, so they must follow the order of MODI_EXPORT: entry 1 carries
// the tag menu and has its label rewritten, entry 2 is the one selected at each opening.
const int MODO_PER_TAG = 1;
const int MODO_MODIFICHE = 2;

QVBoxLayout* lista_verticale() {
    auto* lista = new QVBoxLayout;
    lista->setContentsMargins(0, 0, 0, 0);
    lista->setSpacing(8);
    return lista;
}

void togli_schede(QVBoxLayout* lista) {
    // takeAt(0) shifts the remaining items down, so the loop ends when the layout is empty and
    // returns null. It also hands the item over, hence the delete below, which frees the item but
    // not its widget.
    while (QLayoutItem* elemento = lista->takeAt(0)) {
        if (QWidget* w = elemento->widget()) {
            // Hidden at once because deleteLater waits for the event loop, and the old card would
            // stay visible until then. An immediate delete could destroy a button whose click is
            // still being handled, since a refresh may arrive while a flow runs.
            w->hide();
            w->deleteLater();
        }
        delete elemento;
    }
}

} // namespace

// ---- Cards -------------------------------------------------------------------------------------

VoceDaEsportare::VoceDaEsportare(VoceFeed v, QWidget* parent)
    : Scheda(parent, false, true), voce(std::move(v)) {
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(14, 10, 14, 10);
    auto* testi = new QVBoxLayout;
    testi->setSpacing(2);
    // Read from the member `voce`, not from the parameter `v`, which was emptied by the move in
    // the initialiser list.
    const QString t = titolo_voce(voce);
    titolo = new Etichetta(t.isEmpty() ? QStringLiteral("Modifica") : t,
                           QStringLiteral("sottotitolo"), this);
    testi->addWidget(titolo);
    // The second label is created only when there is text for it, so a card without details keeps
    // no blank line.
    if (const QString d = dettaglio_voce(voce); !d.isEmpty()) {
        dettaglio = new Etichetta(d, QStringLiteral("secondario"), this);
        testi->addWidget(dettaglio);
    }
    fila->addLayout(testi, 1);
    // Left without an action here: the page connects it in mostra, where the flow context is at
    // hand.
    annulla = new Pulsante(QStringLiteral("Annulla"), QStringLiteral("secondario"), {}, this);
    fila->addWidget(annulla, 0, Qt::AlignVCenter);
}

VoceOperazione::VoceOperazione(Azione op, QWidget* parent)
    : Scheda(parent, false, true), operazione(std::move(op)) {
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(14, 10, 14, 10);
    colonna->setSpacing(6);
    auto* testa = new QHBoxLayout;
    auto* testi = new QVBoxLayout;
    testi->setSpacing(2);
    titolo = new Etichetta(operazione.titolo.isEmpty() ? QStringLiteral("Operazione")
                                                       : operazione.titolo,
                           QStringLiteral("sottotitolo"), this);
    testi->addWidget(titolo);
    if (const QString s = sottotitolo_operazione(operazione); !s.isEmpty()) {
        sottotitolo = new Etichetta(s, QStringLiteral("secondario"), this);
        testi->addWidget(sottotitolo);
    }
    testa->addLayout(testi, 1);
    esporta_annullamento = new Pulsante(QStringLiteral("Esporta annullamento"),
                                        QStringLiteral("secondario"), {}, this);
    testa->addWidget(esporta_annullamento, 0, Qt::AlignVCenter);
    colonna->addLayout(testa);

    prodotti = new SezioneRichiudibile(QStringLiteral("Prodotti"), false, this);
    colonna->addWidget(prodotti);
    // An operation may hold thousands of lines: they are written when first asked for.
    connect(prodotti, &SezioneRichiudibile::aperta_cambiata, this, [this](bool aperta) {
        // `linee` doubles as the mark that the text is already written. Closing the section, or
        // opening it a second time, stops here, so the label is built at most once per card.
        if (!aperta || linee != nullptr) {
            return;
        }
        const QStringList righe = linee_operazione(operazione);
        linee = new Etichetta(righe.isEmpty() ? QStringLiteral("Nessun prodotto ricordato.")
                                              : righe.join(QLatin1Char('\n')),
                              QStringLiteral("secondario"));
        prodotti->aggiungi(linee);
    });
}

// ---- Reading -----------------------------------------------------------------------------------

DatiEsporta leggi_dati_esporta() {
    // Runs as the work of the job started by aggiorna_dati, so it must not touch widgets: it
    // returns plain data, and mostra turns that into labels and cards.
    DatiEsporta dati;
    dati.feed = voci_da_esportare();
    // The feed carries the snapshot it read: no second reading of it.
    const std::shared_ptr<const FotografiaCassa>& foto = dati.feed.foto;
    dati.partenza = foto && !foto->vuota() ? testo_stato_fotografia(*foto) : SENZA_PARTENZA;
    // The text is not only for an empty feed: with three entries and id_illeggibili set, it is
    // filled as well, and the page shows both the message and the three cards. Left empty, it
    // makes mostra hide the label.
    if (dati.feed.voci.empty() || dati.feed.errore_listino || dati.feed.id_illeggibili) {
        dati.testo_vuoto = testo_feed_vuoto(dati.feed);
    }
    dati.operazioni = carica_registro_operazioni();
    return dati;
}

// ---- Page --------------------------------------------------------------------------------------

PaginaEsporta::PaginaEsporta(FinestraPrincipale* f) : Pagina(f) {
    QVBoxLayout* colonna = contenitore_scorrevole(this);

    card_feed = new SchedaSezione(QStringLiteral("Da esportare"));
    lbl_feed_vuoto = card_feed->aggiungi(new Etichetta({}, QStringLiteral("secondario")));
    lista_feed_ = card_feed->aggiungi(lista_verticale());
    colonna->addWidget(card_feed);

    auto* card_partenza = new SchedaSezione(QStringLiteral("Punto di partenza"));
    lbl_partenza = card_partenza->aggiungi(new Etichetta({}, QStringLiteral("secondario")));
    btn_gia_su_cassa = new Pulsante(QStringLiteral("Questo listino è già su Cassa in Cloud"),
                                    QStringLiteral("primario"), QStringLiteral("ok"));
    btn_verifica = new Pulsante(QStringLiteral("Verifica con il file scaricato da Cassa in Cloud"),
                                QStringLiteral("secondario"), QStringLiteral("carica_file"));
    card_partenza->aggiungi(riga({btn_gia_su_cassa, btn_verifica, nullptr}));
    colonna->addWidget(card_partenza);

    auto* card_come = new SchedaSezione(QStringLiteral("Come esportare"));
    lbl_listino = card_come->aggiungi(new Etichetta());
    modi = new ControlloSegmentato({MODI_EXPORT[0], MODI_EXPORT[1], MODI_EXPORT[2]}, nullptr,
                                   MODO_MODIFICHE);
    btn_esporta = new Pulsante(QStringLiteral("Esporta"), QStringLiteral("primario"),
                               QStringLiteral("esporta"));
    card_come->aggiungi(riga({modi, btn_esporta, nullptr}));
    lbl_stato = card_come->aggiungi(new Etichetta());
    colonna->addWidget(card_come);

    btn_apri_esportazioni = new Pulsante(QStringLiteral("Apri Esportazioni"),
                                         QStringLiteral("secondario"), QStringLiteral("cartella"));
    colonna->addLayout(riga({btn_apri_esportazioni, nullptr}));

    auto* card_ritorno = new SchedaSezione(
        QStringLiteral("Torna a un backup"),
        QStringLiteral("L'Excel scaricato ora da Cassa e un backup vecchio di Velmora. Il file che "
                       "esce riporta i prezzi di allora, segna da eliminare i prodotti arrivati "
                       "dopo e rimette quelli che mancano."));
    zona_ritorno = card_ritorno->aggiungi(
        new ZonaTrascina(QStringLiteral("Trascina l'Excel scaricato da Cassa in Cloud"), {}, EXCEL,
                         false, QStringLiteral("Scegli file"), QStringLiteral("trascina"), true));
    lbl_file_cassa =
        card_ritorno->aggiungi(new Etichetta(NESSUN_FILE_CASSA, QStringLiteral("secondario")));
    scelta_backup = card_ritorno->aggiungi(new QComboBox);
    scelta_backup->setObjectName(QStringLiteral("SceltaBackup"));
    scelta_backup->setMinimumHeight(36);
    btn_ritorno = new Pulsante(QStringLiteral("Crea il file di ritorno"),
                               QStringLiteral("primario"), QStringLiteral("esporta"));
    card_ritorno->aggiungi(riga({btn_ritorno, nullptr}));
    colonna->addWidget(card_ritorno);

    auto* card_operazioni = new SchedaSezione(
        QStringLiteral("Ultime operazioni"),
        QStringLiteral("Le ultime 50 cose fatte sul listino. Puoi esportare un file che annulla "
                       "una sola di queste, senza toccare le altre."));
    lbl_operazioni_vuoto =
        card_operazioni->aggiungi(new Etichetta(NESSUNA_OPERAZIONE, QStringLiteral("secondario")));
    lista_operazioni_ = card_operazioni->aggiungi(lista_verticale());
    colonna->addWidget(card_operazioni);
    colonna->addStretch(1);

    // Needs lbl_stato to exist already, and must come before the slots below can fire, since they
    // use ctx_ without testing it.
    ctx_ = std::make_unique<ContestoQt>(f, lbl_stato);

    // Puts back the starting-point text kept from the last successful reading, without starting a
    // new one.
    connect(modi, &ControlloSegmentato::cambiato, this,
            [this] { lbl_partenza->setText(partenza_); });
    connect(btn_esporta, &QPushButton::clicked, this, in_guardia(finestra, [this] { esporta(); }));
    connect(btn_gia_su_cassa, &QPushButton::clicked, this, in_guardia(finestra, [this] {
                ctx_->esegui([](ContestoQt& ctx) { segna_listino_gia_su_cassa(ctx); });
                aggiorna_dati();
            }));
    connect(btn_verifica, &QPushButton::clicked, this, in_guardia(finestra, [this] {
                ctx_->esegui([](ContestoQt& ctx) { verifica_sincronizzazione_da_export(ctx); });
                aggiorna_dati();
            }));
    connect(btn_apri_esportazioni, &QPushButton::clicked, this,
            in_guardia(finestra, [] { apri_cartella_esportazioni(); }));
    connect(zona_ritorno, &ZonaTrascina::file_scelti, this, [this](const QStringList& p) {
        // Only the first path counts; an empty list leaves the file chosen earlier in place.
        if (!p.isEmpty()) {
            imposta_file_cassa(p.first());
        }
    });
    connect(zona_ritorno, &ZonaTrascina::rifiutato, this, [this](const QString& messaggio) {
        finestra->notifica(messaggio, QStringLiteral("avviso"));
    });
    connect(btn_ritorno, &QPushButton::clicked, this,
            in_guardia(finestra, [this] { crea_file_ritorno(); }));

    // A refresh that waited for a job runs once the window's manager is idle again.
    connect(finestra->lavori, &GestoreLavori::concluso, this, [this] { dopo_un_lavoro(); });

    // Every change of the action log, wherever it was made, refreshes the lists on show. A page
    // not on show reads everything again when it opens: a reading started now would take the
    // window's one job slot from the page that logged the change. The observer goes with the
    // page: a change after it would otherwise call into a freed page.
    QPointer<PaginaEsporta> pagina(this);
    osservatore_ = SU_REGISTRO_CAMBIATO().aggiungi([pagina] {
        if (pagina != nullptr && pagina->finestra->pila->currentWidget() == pagina) {
            pagina->aggiorna_dati();
        }
    });
}

PaginaEsporta::~PaginaEsporta() {
    SU_REGISTRO_CAMBIATO().rimuovi(osservatore_);
}

std::vector<int> PaginaEsporta::tag_offerti() {
    // With no configured tags the offer is the full range 1 to N_TAG_CASSA, so the result is not
    // empty. tag_mostrato relies on this when it calls front().
    std::vector<int> offerti = tag_configurati();
    if (offerti.empty()) {
        for (int n = 1; n <= N_TAG_CASSA; ++n) {
            offerti.push_back(n);
        }
    }
    return offerti;
}

int PaginaEsporta::tag_mostrato() {
    const std::vector<int> offerti = tag_offerti();
    const auto cfg = config();
    const auto trovato = cfg->find("tag_export");
    if (trovato != cfg->end()) {
        // The saved tag counts only if it is still offered: with 3 saved and 2 and 5 offered, the
        // result is 2. The comparison is made on the long long, before the cast, so an oversized
        // number such as 4294967298 cannot be cut down to a valid tag.
        if (const std::optional<long long> n = intero_da_json(*trovato);
            n && std::find(offerti.begin(), offerti.end(), *n) != offerti.end()) {
            return static_cast<int>(*n);
        }
    }
    return offerti.front();
}

void PaginaEsporta::su_apertura(const QVariant& /*argomento*/) {
    // The labels, modes and backups are set straight away, while the lists keep their previous
    // content until the reading ends. That reading may be put off if a flow or a job is running.
    lbl_listino->setText(etichetta_listino_lavoro());
    lbl_stato->clear();
    lbl_stato->imposta_ruolo({});
    prepara_modi();
    riempi_backup();
    aggiorna_dati();
}

void PaginaEsporta::etichetta_modi() {
    modi->imposta_voci({MODI_EXPORT[0],
                        QStringLiteral("Per ") + etichetta_tag_impostazione(tag_export_),
                        MODI_EXPORT[2]});
}

void PaginaEsporta::prepara_modi() {
    // Comes first because both the label of the tag entry and the value marked in its menu are
    // taken from tag_export_.
    tag_export_ = tag_mostrato();
    etichetta_modi();
    QList<VoceMenu> voci;
    for (int n : tag_offerti()) {
        voci.append(VoceMenu{etichetta_tag_impostazione(n), n});
    }
    QPointer<PaginaEsporta> pagina(this);
    modi->imposta_menu(
        MODO_PER_TAG, voci,
        [pagina](const QVariant& valore) {
            // The control keeps this callback, so the page is tested before its window is read.
            if (pagina != nullptr) {
                guardia(pagina->finestra, [&] { pagina->scegli_tag(valore.toInt()); });
            }
        },
        tag_export_);
    // Each opening goes back to the changes mode, even if the tag mode was used last; the tag
    // itself stays remembered in the configuration.
    modi->imposta_indice(MODO_MODIFICHE, false);
}

void PaginaEsporta::scegli_tag(int numero) {
    // Set before etichetta_modi, which reads it. Choosing tag 4 while in changes mode saves 4,
    // rewrites the middle label, marks 4 in the menu and moves the control to the tag mode.
    tag_export_ = numero;
    imposta_config(QStringLiteral("tag_export"), numero);
    etichetta_modi();
    modi->segna_valore_menu(MODO_PER_TAG, numero);
    modi->imposta_indice(MODO_PER_TAG);
}

void PaginaEsporta::riempi_backup() {
    // Taken before clear(), which would lose it. Signals are blocked so that emptying and
    // refilling the box does not look like a choice by the user.
    const QString scelto = scelta_backup->currentData().toString();
    const QSignalBlocker blocco(scelta_backup);
    scelta_backup->clear();
    const QStringList copie = elenco_backup_listino();
    for (const QString& percorso : copie) {
        scelta_backup->addItem(etichetta_backup_listino(percorso), percorso);
    }
    if (copie.isEmpty()) {
        // The choice is found again by path, not by position, as new copies may shift the rows. If
        // its file is gone, the first row stays current, as QComboBox selects it when filled from
        // empty.
        scelta_backup->addItem(QStringLiteral("Nessun backup"), QString());
    } else if (const int i = scelta_backup->findData(scelto); !scelto.isEmpty() && i >= 0) {
        scelta_backup->setCurrentIndex(i);
    }
    scelta_backup->setEnabled(!copie.isEmpty());
}

// ---- Refresh -----------------------------------------------------------------------------------

void PaginaEsporta::aggiorna_dati() {
    // in_attesa_ says a refresh is owed, attesa_flusso_ that a callback is already registered.
    // Three requests during one flow therefore register one callback and lead to one reading.
    if (flusso_in_corso()) {
        in_attesa_ = true;
        if (!attesa_flusso_) {
            attesa_flusso_ = true;
            dopo_i_flussi(this, [this] {
                // Cleared before the new attempt, so that if another flow has started meanwhile,
                // aggiorna_dati can register again instead of waiting for a callback that has
                // already run.
                attesa_flusso_ = false;
                if (in_attesa_) {
                    aggiorna_dati();
                }
            });
        }
        return;
    }
    // No callback is needed here: the manager's concluso signal reaches dopo_un_lavoro, which
    // picks up the owed refresh.
    if (finestra->lavori->occupato()) {
        in_attesa_ = true;
        return;
    }
    in_attesa_ = false;
    // Counts readings actually started, not requests: the postponed ones return above.
    ++aggiornamenti_;
    QPointer<PaginaEsporta> pagina(this);
    finestra->lavori->avvia([] { return leggi_dati_esporta(); },
                            [pagina](DatiEsporta dati) {
                                if (pagina != nullptr) {
                                    pagina->mostra(std::move(dati));
                                }
                            },
                            [pagina](std::exception_ptr errore) {
                                if (pagina != nullptr) {
                                    pagina->mostra_errore_lettura(testo_errore(errore));
                                }
                            });
}

void PaginaEsporta::dopo_un_lavoro() {
    // While a flow callback is registered, the refresh is left to it. The manager is checked again
    // because another receiver of the same signal may have started a new job; the end of that one
    // brings control back here.
    if (in_attesa_ && !attesa_flusso_ && !finestra->lavori->occupato()) {
        aggiorna_dati();
    }
}

void PaginaEsporta::svuota_liste() {
    // The vectors hold bare pointers to the cards in the layouts, so each must be cleared together
    // with its list or it would point to deleted cards.
    togli_schede(lista_feed_);
    voci_feed.clear();
    togli_schede(lista_operazioni_);
    voci_operazioni.clear();
}

void PaginaEsporta::mostra(DatiEsporta dati) {
    svuota_liste();
    partenza_ = dati.partenza;
    lbl_partenza->setText(partenza_);

    lbl_feed_vuoto->setText(dati.testo_vuoto);
    lbl_feed_vuoto->setVisible(!dati.testo_vuoto.isEmpty());
    for (VoceFeed& v : dati.feed.voci) {
        auto* card = new VoceDaEsportare(std::move(v));
        lista_feed_->addWidget(card);
        voci_feed.push_back(card);
        // Points into the card, not into `dati`, whose entry has been moved from and dies on
        // return. The pointer holds as long as the card does, and the button that uses it goes
        // with the card.
        const VoceFeed* voce = &card->voce;
        connect(card->annulla, &QPushButton::clicked, this,
                in_guardia(finestra, [this, voce] { annulla(*voce); }));
    }

    lbl_operazioni_vuoto->setVisible(dati.operazioni.empty());
    for (Azione& op : dati.operazioni) {
        auto* card = new VoceOperazione(std::move(op));
        lista_operazioni_->addWidget(card);
        voci_operazioni.push_back(card);
        // Copied by value, so the slot needs nothing from the card.
        const QString id = card->operazione.id;
        connect(card->esporta_annullamento, &QPushButton::clicked, this,
                in_guardia(finestra, [this, id] { esporta_annullamento(id); }));
    }
}

void PaginaEsporta::mostra_errore_lettura(const QString& motivo) {
    svuota_liste();
    // Whatever stopped the reading, the page must not promise an export without changes.
    lbl_feed_vuoto->setText(testo_feed_illeggibile(motivo));
    lbl_feed_vuoto->show();
    lbl_operazioni_vuoto->setVisible(true);
}

// ---- Actions -----------------------------------------------------------------------------------

void PaginaEsporta::esporta() {
    const int modo = modi->indice();
    // The tag accompanies only the tag mode; the other modes pass an empty Valore, even though
    // tag_export_ still holds a number.
    const Valore tag =
        modo == MODO_PER_TAG ? Valore(static_cast<long long>(tag_export_)) : Valore();
    // The lambda captures locals by reference, so this relies on esegui finishing the flow before
    // it returns; the refresh after it counts on the same order.
    ctx_->esegui([&](ContestoQt& ctx) { esporta_listino_per_cassa(ctx, modo, tag); });
    aggiorna_dati();
}

void PaginaEsporta::annulla(const VoceFeed& voce) {
    // The card may go while the flow runs (a refresh): the entry is copied first.
    const VoceFeed copia = voce;
    ctx_->esegui([&](ContestoQt& ctx) { annulla_voce_feed(copia, ctx); });
    aggiorna_dati();
}

void PaginaEsporta::imposta_file_cassa(const QString& percorso) {
    // The full path is kept for crea_file_ritorno, while the label shows just the file name.
    // Nothing is opened or checked at this point.
    percorso_export_ = percorso;
    lbl_file_cassa->setText(QFileInfo(percorso).fileName());
}

void PaginaEsporta::crea_file_ritorno() {
    // Read before the flow starts, so a change in the box during it cannot alter the backup in
    // use. The path is empty when the box holds only the "Nessun backup" row.
    const QString backup = scelta_backup->currentData().toString();
    ctx_->esegui([&](ContestoQt& ctx) { esporta_ritorno_backup(ctx, percorso_export_, backup); });
    // Lists the copies again as they stand after the flow, keeping the chosen one if it is still
    // there.
    riempi_backup();
    aggiorna_dati();
}

void PaginaEsporta::esporta_annullamento(const QString& id) {
    ctx_->esegui([&](ContestoQt& ctx) { esporta_annullamento_operazione(ctx, id); });
    aggiorna_dati();
}
