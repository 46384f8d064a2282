/*
 * Builds the main window and drives what happens in it: moving between registered pages, linking
 * the working folder and reading its workbook in a background job. A move goes through vai, which
 * checks mode, folder and price list, asks the current page for leave, then swaps and fades in the
 * new one. Reads go through leggi, one at a time; their result is stored and the current page is
 * opened again to show it. Pages must be registered before they are visited. Closing asks the job
 * manager first and then the registered pages.
 */
#include "ui/finestra_principale.h"

#include "cassa/feed_export.h"
#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/uso_cartella.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "core/porte.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/riscontro.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagina.h"
#include "ui/tema/gestore_tema.h"
#include "ui/tema/token.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Reaching this page empties the history, and going back with an empty history leads here.
const QString HOME = QStringLiteral("home");
const QString SCELTA = QStringLiteral("scelta");

// Toasts have room for a summary only: "Errore\nDettagli" gives "Errore".
QString prima_riga(const QString& testo) {
    return testo.section(QLatin1Char('\n'), 0, 0);
}

// What one read of the folder hands back: the analysis and whether the export feed has
// entries.
struct EsitoLettura {
    EsitoCartella cartella;
    bool feed = false;
};

// The feed rebuilds its change groups from the whole workbook: it is asked here, in the read's
// job, and never by a page on show.
bool feed_non_vuoto() {
    try {
        return !voci_da_esportare().voci.empty();
    } catch (...) {
        // Only a tile's mark depends on it: the export page shows what went wrong.
        return false;
    }
}

} // namespace

// ---- Logo and icon ---------------------------------------------------------------------------

LogoBarra::LogoBarra(int dim, QWidget* parent) : QLabel(parent), dim_(dim) {
    setFixedSize(dim, dim);
    disegna();
}

// Runs at construction and again at each show, because the pixel ratio can differ once the window
// is on its screen.
void LogoBarra::disegna() {
    QPixmap logo(risorsa({QStringLiteral("logo.png")}));
    // Without a readable image the label is left blank but keeps its fixed size, so the header
    // does not shift.
    if (logo.isNull()) {
        clear();
        return;
    }
    double ratio = devicePixelRatioF();
    // Written as a negation so that a NaN is caught along with zero and negative ratios.
    if (!(ratio > 0)) {
        ratio = 1.0;
    }
    // Scaled in physical pixels for sharpness: 32 at a ratio of 1.5 gives 48 pixels, which
    // setDevicePixelRatio then shows as 32 logical ones.
    const int lato = std::max(1, static_cast<int>(std::lround(dim_ * ratio)));
    QPixmap scalato = logo.scaled(lato, lato, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scalato.setDevicePixelRatio(ratio);
    setPixmap(scalato);
}

void LogoBarra::showEvent(QShowEvent* evento) {
    disegna();
    QLabel::showEvent(evento);
}

QIcon icona_app() {
    const QImage logo(risorsa({QStringLiteral("logo.png")}));
    if (logo.isNull()) {
        return {};
    }
    // A square logo fills 824 of the 1024 pixels, leaving a transparent margin of (1024 - 824) / 2
    // = 100 on each side; a different shape is centred with a wider margin on its short side.
    const QImage adattato = logo.scaled(824, 824, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage tela(1024, 1024, QImage::Format_ARGB32_Premultiplied);
    tela.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is converted below.
        QPainter pittore(&tela);
        pittore.drawImage((1024 - adattato.width()) / 2, (1024 - adattato.height()) / 2, adattato);
    }
    return QIcon(QPixmap::fromImage(tela));
}

// ---- Window ----------------------------------------------------------------------------------

FinestraPrincipale::FinestraPrincipale() : QMainWindow(nullptr) {
    setWindowTitle(TITOLO_APP);
    resize(1100, 860);
    setMinimumSize(860, 620);
    // A click on an area that takes no focus itself moves it to the window, which still stays out
    // of the Tab chain.
    setFocusPolicy(Qt::ClickFocus);

    auto* centrale = new QWidget(this);
    centrale->setObjectName(QStringLiteral("Finestra"));
    auto* colonna = new QVBoxLayout(centrale);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    testata = new QWidget(centrale);
    testata->setObjectName(QStringLiteral("Testata"));
    // Lets this plain widget paint the background that stile_testata gives it by style sheet.
    testata->setAttribute(Qt::WA_StyledBackground, true);
    testata->setFixedHeight(60);
    auto* riga = new QHBoxLayout(testata);
    riga->setContentsMargins(20, 0, 20, 0);
    riga->setSpacing(SPAZIO.m);

    auto* marca = new QWidget(testata);
    marca->setObjectName(QStringLiteral("Marca"));
    auto* riga_marca = new QHBoxLayout(marca);
    riga_marca->setContentsMargins(0, 0, 0, 0);
    riga_marca->setSpacing(SPAZIO.s);
    logo = new LogoBarra(32, marca);
    lbl_marca = new Etichetta(TITOLO_APP, QStringLiteral("titolo_card"), marca, false);
    riga_marca->addWidget(logo);
    riga_marca->addWidget(lbl_marca);
    riga->addWidget(marca);

    btn_indietro = new Pulsante(QStringLiteral("Indietro"), QStringLiteral("testo"),
                                QStringLiteral("indietro"), testata);
    riga->addWidget(btn_indietro);
    // Empty and hidden until the first vai gives it a page title.
    lbl_titolo = new Etichetta({}, QStringLiteral("sottotitolo"), testata, false);
    lbl_titolo->hide();
    riga->addWidget(lbl_titolo);
    riga->addStretch(1);
    btn_guida = new Pulsante(QStringLiteral("Guida"), QStringLiteral("secondario"),
                             QStringLiteral("guida"), testata);
    btn_impostazioni = new Pulsante(QStringLiteral("Impostazioni"), QStringLiteral("secondario"),
                                    QStringLiteral("impostazioni"), testata);
    riga->addWidget(btn_guida);
    riga->addWidget(btn_impostazioni);

    colonna->addWidget(testata);
    colonna->addWidget(new Linea(centrale));
    pila = new QStackedWidget(centrale);
    colonna->addWidget(pila, 1);
    setCentralWidget(centrale);
    // Its resize events reach eventFilter, which keeps the update card in place.
    centrale->installEventFilter(this);

    // Header clicks are slots: whatever a page raises ends in the "Errore" box.
    connect(btn_guida, &QPushButton::clicked, this,
            [this] { guardia(this, [this] { vai(QStringLiteral("guida")); }); });
    connect(btn_impostazioni, &QPushButton::clicked, this,
            [this] { guardia(this, [this] { vai(QStringLiteral("impostazioni")); }); });
    connect(btn_indietro, &QPushButton::clicked, this,
            [this] { guardia(this, [this] { indietro(); }); });

    stile_testata();
    connect(&tema(), &GestoreTema::cambiato, this, &FinestraPrincipale::stile_testata);

    lavori = new GestoreLavori(this);
    // Runs a read that leggi put off. If another job has already started, the flag stays set and
    // the next `concluso` tries again. It is cleared before the call, since leggi may need to set
    // it anew.
    connect(lavori, &GestoreLavori::concluso, this, [this] {
        if (lettura_in_coda_ && !lavori->occupato()) {
            lettura_in_coda_ = false;
            ricarica_dati_master();
        }
    });
}

FinestraPrincipale::~FinestraPrincipale() = default;

void FinestraPrincipale::stile_testata() {
    testata->setStyleSheet(
        QStringLiteral("QWidget#Testata { background: %1; } QWidget#Marca { background: "
                       "transparent; }")
            .arg(tema().colore(QStringLiteral("card"))));
}

void FinestraPrincipale::registra(const QString& chiave, Pagina* p,
                                  const std::optional<QString>& titolo) {
    // Registering a key again replaces its page and title but keeps its first place in the order,
    // which is the order puo_uscire asks in.
    if (_pagine.find(chiave) == _pagine.end()) {
        ordine_.append(chiave);
    }
    _pagine[chiave] = p;
    // An explicit title wins, even an empty one; the page's own is used only when none is given.
    titoli_[chiave] = titolo.value_or(p->titolo());
    pila->addWidget(p);
}

Pagina* FinestraPrincipale::pagina(const QString& chiave) const {
    const auto trovata = _pagine.find(chiave);
    if (trovata == _pagine.end()) {
        // An unknown key is an error to raise, not a refusal: vai looks the page up first, so
        // nothing has changed when this is thrown.
        throw ErrorePagina(QStringLiteral("Pagina sconosciuta: %1").arg(chiave));
    }
    return trovata->second;
}

QString FinestraPrincipale::titolo_registrato(const QString& chiave) const {
    const auto trovato = titoli_.find(chiave);
    return trovato == titoli_.end() ? QString() : trovato->second;
}

// ---- Navigation ------------------------------------------------------------------------------

bool FinestraPrincipale::vai(const QString& chiave, const QVariant& argomento,
                             const std::optional<QString>& titolo, bool registra_cronologia) {
    // A false result means the move was refused by a check or by the current page. The history,
    // the current key and the header are touched only after all of them have agreed.
    Pagina* nuova = pagina(chiave);
    if (PAGINE_SOLO_CASSA.contains(chiave) && !in_modalita_cassa()) {
        return false;
    }
    if (!SENZA_CARTELLA.contains(chiave)) {
        // The folder is tested again after the questions: the move goes on only if a folder is
        // really linked, whatever the questions returned.
        if (!cartella_collegata() && !(avvia_cartella_della_modalita() && cartella_collegata())) {
            return false;
        }
        // Nested on purpose: a page listed in SENZA_CARTELLA skips the price list test as well.
        if (!SENZA_LISTINO.contains(chiave) && !listino_lavoro_esiste()) {
            avviso_listino_vuoto();
            return false;
        }
    }

    // Taken only now: the folder questions may have opened another page meanwhile.
    Pagina* attuale = corrente_ ? _pagine.at(*corrente_) : nullptr;
    // Opening the current page again does not ask puo_chiudere and adds nothing to the history,
    // yet su_chiusura and su_apertura still run, so it works as a refresh.
    const bool stessa = corrente_ && *corrente_ == chiave;
    bool lascia = true;
    // Holds the target key just while the current page answers puo_chiudere. It is cleared after a
    // throw too, or a later question would find a stale target.
    destinazione = chiave;
    if (attuale != nullptr && !stessa) {
        try {
            lascia = attuale->puo_chiudere();
        } catch (...) {
            destinazione.reset();
            throw;
        }
    }
    destinazione.reset();
    if (!lascia) {
        return false;
    }

    if (attuale != nullptr) {
        attuale->su_chiusura();
        // From home to A to B the history is home, A; going back takes A and leaves home.
        if (registra_cronologia && !stessa) {
            cronologia_.append(*corrente_);
        }
    }
    // Comes after the append above, so the page just left is dropped as well and home starts with
    // an empty history.
    if (chiave == HOME) {
        cronologia_.clear();
    }
    // Set before su_apertura, so code run by the opening page already finds itself current. The
    // page is filled before the stack shows it, which avoids a glimpse of its old content.
    corrente_ = chiave;
    aggiorna_testata(chiave, titolo.value_or(titoli_[chiave]));
    nuova->su_apertura(argomento);
    pila->setCurrentWidget(nuova);
    sfuma(nuova);
    togli_fuoco_testata();
    return true;
}

void FinestraPrincipale::indietro() {
    // The page goes first: one with inner steps can go back by one of them and stay open.
    if (corrente_ && _pagine.at(*corrente_)->torna_un_passo()) {
        return;
    }
    const QString meta = cronologia_.isEmpty() ? HOME : cronologia_.takeLast();
    // The history is not recorded here, or the page being left would be added and a second
    // "Indietro" would return to it.
    vai(meta, {}, std::nullopt, false);
}

void FinestraPrincipale::aggiorna_testata(const QString& chiave, const QString& titolo) {
    lbl_titolo->setText(titolo);
    // On a page whose title is the application's name the label would repeat the brand, so it is
    // hidden.
    lbl_titolo->setVisible(!titolo.isEmpty() && titolo != TITOLO_APP);
    lbl_marca->setVisible(chiave == HOME);
    btn_indietro->setVisible(chiave != HOME && chiave != SCELTA);
    btn_guida->setVisible(chiave != QLatin1String("guida"));
    btn_impostazioni->setVisible(chiave != QLatin1String("impostazioni"));
}

void FinestraPrincipale::sfuma(QWidget* p) {
    // Stopping a fade midway does not emit `finished`, so its clean-up would not run and the page
    // would stay half transparent. The old effect is therefore looked for among the pages and
    // removed here; `p` is skipped because setGraphicsEffect below replaces its effect anyway.
    if (dissolvenza != nullptr) {
        dissolvenza->stop();
        if (auto* vecchio = qobject_cast<QGraphicsOpacityEffect*>(dissolvenza->targetObject())) {
            for (const auto& [chiave, altra] : _pagine) {
                if (altra->graphicsEffect() == vecchio && altra != p) {
                    altra->setGraphicsEffect(nullptr);
                }
            }
        }
        dissolvenza->deleteLater();
    }
    auto* effetto = new QGraphicsOpacityEffect(p);
    effetto->setOpacity(0.0);
    p->setGraphicsEffect(effetto);
    auto* animazione = new QPropertyAnimation(effetto, "opacity", this);
    animazione->setDuration(DURATA.normale);
    animazione->setStartValue(0.0);
    animazione->setEndValue(1.0);
    animazione->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> bersaglio(p);
    QPointer<QGraphicsOpacityEffect> questo(effetto);
    // The effect is removed at the end so that the page paints directly again. The comparison
    // leaves alone an effect set by a later fade, and the QPointers cover a page or effect
    // destroyed meanwhile.
    connect(animazione, &QPropertyAnimation::finished, this, [bersaglio, questo] {
        if (bersaglio != nullptr && questo != nullptr && bersaglio->graphicsEffect() == questo) {
            bersaglio->setGraphicsEffect(nullptr);
        }
    });
    dissolvenza = animazione;
    animazione->start();
}

void FinestraPrincipale::togli_fuoco_testata_ora() {
    QWidget* fuoco = QApplication::focusWidget();
    // Focus inside a page is left where it is; only a focused header widget loses it, to the
    // window.
    if (fuoco != nullptr && testata->isAncestorOf(fuoco)) {
        setFocus(Qt::OtherFocusReason);
    }
}

void FinestraPrincipale::togli_fuoco_testata() {
    togli_fuoco_testata_ora();
    // Repeated on the next pass of the event loop, in case events still pending put the focus back
    // in the header.
    QTimer::singleShot(0, this, [this] { togli_fuoco_testata_ora(); });
}

void FinestraPrincipale::showEvent(QShowEvent* evento) {
    QMainWindow::showEvent(evento);
    QTimer::singleShot(0, this, [this] { togli_fuoco_testata_ora(); });
}

void FinestraPrincipale::changeEvent(QEvent* evento) {
    QMainWindow::changeEvent(evento);
    // Activation can restore the focus to the header widget that had it last. The event also comes
    // on deactivation, which isActiveWindow rules out.
    if (evento->type() == QEvent::ActivationChange && isActiveWindow()) {
        QTimer::singleShot(0, this, [this] { togli_fuoco_testata_ora(); });
    }
}

// ---- Reading the working workbook --------------------------------------------------------------

void FinestraPrincipale::leggi(const QString& testo) {
    // Never two reads at once, nor one on this thread beside a job: an older read ending last
    // would publish a stale index. The read waits for the job instead.
    if (lavori->occupato()) {
        // A flag rather than a queue: however many requests arrive during a job, one read follows.
        // It goes through ricarica_dati_master, so `testo` is not kept.
        lettura_in_coda_ = true;
        return;
    }
    // Taken before the job starts and copied into it, so a mode change during the read does not
    // affect it.
    const bool cassa = in_modalita_cassa();
    lavori->avvia(
        [cassa] {
            EsitoLettura esito{analizza_cartella()};
            // The tests run from left to right: the costly feed is built only in cash mode and
            // when the workbook exists.
            esito.feed = cassa && listino_lavoro_esiste() && feed_non_vuoto();
            return esito;
        },
        [this](const EsitoLettura& esito) {
            // Set before esito_lettura, which opens the current page again and so lets it find the
            // new value.
            feed_da_esportare = esito.feed;
            esito_lettura(esito.cartella);
        },
        {}, testo);
}

void FinestraPrincipale::ricarica_dati_master() {
    leggi(QStringLiteral("Lettura di %1 in corso…").arg(nome_listino()));
}

void FinestraPrincipale::rilettura_immediata() {
    // Immediate only when no job is running; otherwise it waits like any other read.
    ricarica_dati_master();
}

void FinestraPrincipale::collega_cartella(const QString& cartella) {
    // Linked first, since the read is given no folder of its own.
    collega_senza_lettura(cartella);
    leggi(QStringLiteral("Preparo la cartella…"));
}

void FinestraPrincipale::esito_lettura(const EsitoCartella& esito) {
    // Stored before the page is opened again, so that the page sees this result.
    stato_cartella = esito;
    if (corrente_) {
        Pagina* p = _pagine.at(*corrente_);
        // Only su_apertura is called, with no su_chiusura before it: pages must accept being
        // opened repeatedly. The guard keeps a page's error from stopping the notice below.
        guardia(this, [p] { p->su_apertura({}); });
    }
    if ((esito.livello == LIVELLO_AVVISO || esito.livello == LIVELLO_ERRORE) &&
        !esito.testo.isEmpty()) {
        // The toast lasts five seconds and shows just the first line; the full text stays in
        // stato_cartella.
        notifica(prima_riga(esito.testo),
                 esito.livello == LIVELLO_ERRORE ? QStringLiteral("errore")
                                                 : QStringLiteral("avviso"),
                 5000);
    }
}

// ---- Linking the first folder -------------------------------------------------------------------

bool FinestraPrincipale::avvia_cartella_della_modalita() {
    return in_modalita_cassa() ? scegli_cartella_velmora() : scegli_cartella_standalone();
}

std::optional<QString> FinestraPrincipale::domanda_cartella(const QString& titolo,
                                                            const QString& altra,
                                                            const QString& annulla) {
    // Repeats until the folder is acceptable or the user cancels. A folder of the other mode shows
    // `altra` and asks again; a cancel shows `annulla` and gives nothing.
    while (true) {
        const QString cartella = filedialog().askdirectory(titolo, {});
        if (cartella.isEmpty()) {
            messagebox().showinfo(QStringLiteral("Cartella non scelta"), annulla);
            return std::nullopt;
        }
        if (!cartella_appartiene_all_altra(cartella)) {
            return cartella;
        }
        messagebox().showinfo(QStringLiteral("Cartella dell'altra modalità"), altra);
    }
}

void FinestraPrincipale::domanda_export() {
    if (messagebox().askyesno(QStringLiteral("File di Cassa in Cloud"), TESTO_EXPORT_CASSA)) {
        // This can change the current page in the middle of a vai that is still asking for the
        // folder, which is why vai reads the current page only afterwards.
        vai(QStringLiteral("sincronizza"));
    } else {
        messagebox().showinfo(QStringLiteral("Cassa.xlsx non c'è ancora"), TESTO_SENZA_EXPORT);
    }
}

bool FinestraPrincipale::scegli_cartella_velmora() {
    // An existing link counts as success, with no question and no new read.
    if (cartella_collegata()) {
        return true;
    }
    messagebox().showinfo(QStringLiteral("Benvenuto in Velmora"), TESTO_BENVENUTO);
    const std::optional<QString> cartella = domanda_cartella(
        QStringLiteral("Crea o scegli la cartella di Velmora"), AVVISO_CARTELLA_CASSA,
        QStringLiteral("Senza una cartella non posso salvare Cassa.xlsx.\n\nQuando sei pronto, "
                       "apri Impostazioni e collega la cartella di Velmora."));
    if (!cartella) {
        return false;
    }
    collega_senza_lettura(*cartella);
    // The read is requested before the question, so it does not depend on the answer.
    ricarica_dati_master();
    domanda_export();
    return true;
}

bool FinestraPrincipale::scegli_cartella_standalone() {
    bool collegata_ora = false;
    if (!cartella_collegata()) {
        messagebox().showinfo(QStringLiteral("Benvenuto in Velmora"), TESTO_BENVENUTO_STANDALONE);
        const std::optional<QString> cartella = domanda_cartella(
            QStringLiteral("Crea o scegli la cartella di lavoro"), AVVISO_CARTELLA_SOLO,
            QStringLiteral("Senza una cartella non posso salvare Master.xlsx.\n\nQuando sei "
                           "pronto, apri Impostazioni e collega la cartella."));
        if (!cartella) {
            return false;
        }
        collega_senza_lettura(*cartella);
        collegata_ora = true;
    }
    // Done for a folder that was already linked too, so a missing workbook is created again. The
    // read below is requested only if the folder or the workbook is new.
    const bool creato = crea_listino_vuoto_se_manca();
    carica_anagrafiche();
    if (collegata_ora || creato) {
        ricarica_dati_master();
    }
    return true;
}

void FinestraPrincipale::applica_cambio_uso() {
    if (!cartella_collegata()) {
        avvia_cartella_della_modalita();
    } else {
        // The mode switch linked the mode's folder without reading it.
        ricarica_dati_master();
        if (in_modalita_cassa() && !listino_lavoro_esiste()) {
            domanda_export();
        }
    }
    // domanda_export may just have opened this page, and going home would take the user away from
    // it. Any other page gives way to home, as it may not belong to the new mode.
    if (chiave_corrente() != QStringLiteral("sincronizza")) {
        vai(HOME, {}, std::nullopt, false);
    }
}

void FinestraPrincipale::apri_importazione(const QString& percorso) {
    // Asked here before vai: after a refusal vai is not reached, so the user is not asked a second
    // time.
    if (!cartella_collegata() && !avvia_cartella_della_modalita()) {
        return;
    }
    // An empty path becomes an invalid QVariant, so the page can tell that no file was given.
    vai(QStringLiteral("smart"), percorso.isEmpty() ? QVariant() : QVariant(percorso));
}

// ---- Toasts, update card, closing --------------------------------------------------------------

Toast* FinestraPrincipale::notifica(const QString& testo, const QString& tipo, int durata) {
    return new Toast(this, testo, tipo, durata);
}

void FinestraPrincipale::mostra_avviso_aggiornamento(const Novita& novita) {
    // A newer notice takes the place of the one on show, so two cards do not overlap.
    if (avviso_ != nullptr) {
        avviso_->deleteLater();
    }
    // The card receives puo_uscire as a callback, the same test that closeEvent applies.
    avviso_ = new AvvisoAggiornamento(centralWidget(), novita, installatore, uscita,
                                      [this] { return puo_uscire(); });
    avviso_->riposiziona();
}

bool FinestraPrincipale::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == centralWidget() && evento->type() == QEvent::Resize && avviso_ != nullptr &&
        avviso_->isVisible()) {
        avviso_->riposiziona();
    }
    // The resize is only observed: the event still goes on to its widget.
    return QMainWindow::eventFilter(oggetto, evento);
}

bool FinestraPrincipale::puo_uscire() {
    // A running job blocks the exit before any page is asked, so the user does not answer
    // questions for nothing.
    if (lavori->occupato()) {
        info(this, TITOLO_OCCUPATO, TESTO_OCCUPATO);
        return false;
    }
    // Empty here and filled during vai, it lets a page asked puo_chiudere tell leaving the program
    // from moving to another page.
    destinazione.reset();
    // Pages are asked in registration order, including those not on show, and the first refusal
    // ends the round.
    for (const QString& chiave : std::as_const(ordine_)) {
        if (!_pagine.at(chiave)->puo_chiudere()) {
            return false;
        }
    }
    return true;
}

void FinestraPrincipale::closeEvent(QCloseEvent* evento) {
    // Starts as false: if a page throws inside the guard, no answer is assigned and the window
    // stays open.
    bool esci = false;
    guardia(this, [&] { esci = puo_uscire(); });
    if (esci) {
        evento->accept();
    } else {
        evento->ignore();
    }
}
