/*
 * Runs a quality check over the product list and lets the user filter the reported issues, fix
 * them in bulk or one card at a time, mark products for deletion or open one in the editor. The
 * check is a background job: its result passes through fine_controllo(), which rebuilds the filter
 * and calls mostra() to fill the table and refresh the buttons. Row numbers link the table to the
 * filtered list, so both must keep the same order. The flag _selezione_aperta decides whether
 * ticks or highlighted rows count as the choice. A fix that reports success starts the check
 * again, so the table follows the changed data.
 */
#include "ui/pagine/controlli.h"

#include "core/avvisi_cartella.h"
#include "core/cartella_lavoro.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "prodotti/scorrimento.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/contesto_qt.h"
#include "ui/dialoghi/finestre.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/modulo.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/dialogo_scorrimento.h"
#include "ui/pagine/editor.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// These texts are constants because both the constructor and _modalita_selezione() set them:
// closing selection mode has to restore exactly what the buttons said at the start.
const QString MASSIVA_CONTROLLI = QStringLiteral("Correzione massiva ▾");
const QString SUGGERIMENTO_MASSIVA_CONTROLLI =
    QStringLiteral("Scegli la correzione da applicare a tutti i prodotti");
const QString SELEZIONA_CONTROLLI = QStringLiteral("Seleziona");
const QString SUGGERIMENTO_SELEZIONA_CONTROLLI =
    QStringLiteral("Apri le caselle per scegliere le segnalazioni");

// A panel of the page: a flat card with these margins, its column handed back.
QVBoxLayout* pannello_controlli(QWidget*& scheda, int alto, int basso, int spazio) {
    // The card is created without a parent and returned through the reference; the caller must add
    // it to the page layout, which then makes the page its owner.
    scheda = new Scheda(nullptr, false, true);
    auto* layout = new QVBoxLayout(scheda);
    layout->setContentsMargins(16, alto, 16, basso);
    layout->setSpacing(spazio);
    return layout;
}

// Pops up a menu of entries below the button's bottom-left corner; the index picked, or
// nothing.
std::optional<std::size_t> menu_sotto_controlli(Pulsante* pulsante, const QStringList& voci) {
    // exec() runs its own event loop, during which the button, and the menu it owns, could be
    // destroyed. The QPointer then turns null and the delete below does nothing.
    QPointer<QMenu> menu = new QMenu(pulsante);
    for (qsizetype i = 0; i < voci.size(); ++i) {
        menu->addAction(voci[i])->setData(static_cast<int>(i));
    }
    QAction* scelta = menu->exec(pulsante->mapToGlobal(QPoint(0, pulsante->height())));
    // The index is read before the menu is deleted, because the chosen action belongs to the menu.
    // Picking the third entry gives 2; dismissing the menu gives a null action and so -1, which
    // becomes nullopt.
    const int n = scelta != nullptr ? scelta->data().toInt() : -1;
    delete menu;
    if (n < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(n);
}

} // namespace

// Maps an issue's severity to the colour name used for its row. The map is built on the first
// call; mostra() supplies its own fallback for a severity that is not listed here.
const std::map<QString, QString>& PaginaControlli::GRAVITA_COLORE() {
    static const std::map<QString, QString> colori{{GRAVITA_ERRORE, QStringLiteral("rosso")},
                                                   {GRAVITA_AVVISO, QStringLiteral("arancio")},
                                                   {GRAVITA_INFO, QStringLiteral("tenue")}};
    return colori;
}

// Builds the page from top to bottom: the run and filter card, the count and selection row, the
// table, then the card with the actions. Signals are connected last, when the widgets their
// handlers use exist.
PaginaControlli::PaginaControlli(FinestraPrincipale* f, QWidget* parent) : Pagina(f, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 20, 32, 16);
    layout->setSpacing(12);

    QWidget* sopra = nullptr;
    QVBoxLayout* colonna_sopra = pannello_controlli(sopra, 14, 14, 10);
    btn_avvia = new Pulsante(QStringLiteral("Avvia il controllo"), QStringLiteral("primario"),
                             QStringLiteral("controlli"));
    btn_dimentica = new Pulsante(QStringLiteral("Dimentica i regolari"));
    btn_dimentica->setToolTip(
        QStringLiteral("I prodotti segnati come regolari tornano tutti nel controllo"));
    btn_dimentica->setEnabled(false);
    filtro = new Tendina;
    filtro->setMinimumWidth(280);
    // Adding the first entry moves the combo box's index from -1 to 0. The handler that calls
    // mostra() is connected further down, so this does not reach the table, which has not been
    // created yet.
    filtro->addItem(QStringLiteral("Tutti i problemi"));
    filtro->setEnabled(false);
    campo_cerca = new CampoTesto({}, QStringLiteral("Cerca nelle segnalazioni"));
    campo_cerca->setClearButtonEnabled(true);
    campo_cerca->setMinimumWidth(240);
    colonna_sopra->addLayout(riga({btn_avvia, btn_dimentica, filtro, nullptr, campo_cerca}, 10));
    lbl_stato = new Etichetta(QStringLiteral("Avvia il controllo per scorrere il listino."),
                              QStringLiteral("secondario"));
    colonna_sopra->addWidget(lbl_stato);
    layout->addWidget(sopra);

    lbl_conteggio = new Etichetta({}, QStringLiteral("secondario"), nullptr, false);
    btn_tutti = new Pulsante(QStringLiteral("Seleziona tutto"));
    btn_tutti->setToolTip(QStringLiteral("Spunta tutte le segnalazioni in elenco"));
    btn_tutti->hide();
    btn_seleziona =
        new Pulsante(SELEZIONA_CONTROLLI, QStringLiteral("secondario"), QStringLiteral("modifica"));
    btn_seleziona->setToolTip(SUGGERIMENTO_SELEZIONA_CONTROLLI);
    layout->addLayout(riga({lbl_conteggio, nullptr, btn_tutti, btn_seleziona}, 8));

    const auto& intestazione = INTESTAZIONE_TABELLA();
    tabella = new TabellaDati(QStringList(intestazione.begin(), intestazione.end()), true,
                              {{0, 130}, {1, 210}, {2, 100}, {3, 280}, {4, 300}}, {},
                              new StatoVuoto(QStringLiteral("controlli"),
                                             QStringLiteral("Nessuna segnalazione"),
                                             QStringLiteral("Premi «Avvia il controllo».")),
                              5);
    tabella->mostra_spunte(false);
    layout->addWidget(tabella, 1);

    QWidget* sotto = nullptr;
    QVBoxLayout* colonna_sotto = pannello_controlli(sotto, 12, 12, 12);
    btn_apri = new Pulsante(QStringLiteral("Apri il prodotto"), QStringLiteral("primario"));
    btn_massiva = new Pulsante(MASSIVA_CONTROLLI);
    btn_massiva->setToolTip(SUGGERIMENTO_MASSIVA_CONTROLLI);
    // The two fix buttons start disabled; _aggiorna_correzioni() decides their state once mostra()
    // has run.
    btn_massiva->setEnabled(false);
    btn_scorri = new Pulsante(QStringLiteral("Correggi a scorrimento ▾"));
    btn_scorri->setToolTip(
        QStringLiteral("Apri una scheda alla volta per i casi da decidere a mano"));
    btn_scorri->setEnabled(false);
    btn_segna = new Pulsante(QStringLiteral("Segna da eliminare"), QStringLiteral("pericolo"),
                             QStringLiteral("elimina"));
    lbl_scelti = new Etichetta({}, QStringLiteral("secondario"), nullptr, false);
    lbl_scelti->hide();
    btn_rapporto = new Pulsante(QStringLiteral("Salva il rapporto"), QStringLiteral("secondario"),
                                QStringLiteral("salva"));
    colonna_sotto->addLayout(riga(
        {btn_apri, btn_massiva, btn_scorri, btn_segna, lbl_scelti, nullptr, btn_rapporto}, 12));
    layout->addWidget(sotto);

    // Wraps the status label, so it can only be created after lbl_stato.
    ctx_stato_ = std::make_unique<ContestoQt>(f, lbl_stato);

    connect(btn_avvia, &QPushButton::clicked, this, al_clic(this, [this] { avvia(); }));
    connect(btn_dimentica, &QPushButton::clicked, this,
            al_clic(this, [this] { dimentica_regolari(); }));
    connect(filtro, &QComboBox::currentIndexChanged, this,
            protetto(this, [this](int) { mostra(); }));
    // Typing and the clear button alike.
    connect(campo_cerca, &QLineEdit::textChanged, this,
            protetto(this, [this](const QString&) { mostra(); }));
    connect(btn_tutti, &QPushButton::clicked, this, al_clic(this, [this] { _alterna_tutti(); }));
    connect(btn_seleziona, &QPushButton::clicked, this,
            al_clic(this, [this] { _modalita_selezione(); }));
    // A changed tick affects both the "select all" button, whose text depends on how many rows are
    // ticked, and the choice count with its fix buttons.
    connect(tabella->modello, &ModelloTabella::spunte_cambiate, this, protetto(this, [this] {
                aggiorna_tutti();
                _aggiorna_scelta();
            }));
    // Highlighting rows leaves the ticks as they are, so only the choice needs refreshing here.
    connect(tabella, &TabellaDati::selezione_cambiata, this,
            protetto(this, [this] { _aggiorna_scelta(); }));
    connect(tabella, &TabellaDati::riga_attivata, this,
            protetto(this, [this](int) { apri_nel_editor(); }));
    connect(btn_apri, &QPushButton::clicked, this, al_clic(this, [this] { apri_nel_editor(); }));
    connect(btn_massiva, &QPushButton::clicked, this, al_clic(this, [this] { correggi(); }));
    connect(btn_scorri, &QPushButton::clicked, this, al_clic(this, [this] { scorri(); }));
    connect(btn_segna, &QPushButton::clicked, this,
            al_clic(this, [this] { segna_da_eliminare(); }));
    connect(btn_rapporto, &QPushButton::clicked, this, al_clic(this, [this] { salva_rapporto(); }));
}

PaginaControlli::~PaginaControlli() = default;

// The number of products marked as regular belongs to the current working list, so it is read
// again each time the page opens.
void PaginaControlli::su_apertura(const QVariant&) {
    _aggiorna_dimentica();
}

// ---- The run ---------------------------------------------------------------------------------

void PaginaControlli::avvia() {
    // Text and role are saved together, because a refused start has to restore both the words and
    // their colour.
    const QString prima = lbl_stato->text();
    const QVariant ruolo_prima = lbl_stato->property("ruolo");
    // The progress text is set before the job is handed over, so it cannot overwrite something a
    // callback has already written to the line.
    lbl_stato->setText(QStringLiteral("Lettura dei prodotti in corso..."));
    lbl_stato->imposta_ruolo(QStringLiteral("secondario"));
    // The job's own lambda captures nothing, so the reading does not touch the page or its
    // widgets. The page is only involved in the two callbacks, one for the result and one for an
    // exception.
    const bool partito = finestra->lavori->avvia(
        [] { return leggi_e_controlla(); },
        [this](ControlloListino corsa) { fine_controllo(std::move(corsa)); },
        [this](std::exception_ptr e) { errore_controllo(std::move(e)); },
        QStringLiteral("Controllo qualità in corso…"));
    if (!partito) {
        // Refused while another job runs: the line keeps what it said.
        lbl_stato->setText(prima);
        lbl_stato->imposta_ruolo(ruolo_prima.toString());
    }
}

// Takes a finished run into the page. The order matters: the run is composed, the cached answer
// dropped and the filter refilled before mostra() reads them.
void PaginaControlli::fine_controllo(ControlloListino corsa) {
    if (corsa.letti.accesso_negato) {
        // The reader has shown "Accesso negato" already; the earlier results stay.
        stato_permesso();
        return;
    }
    // The run is moved away here, so corsa must not be read after this line; the filter entries
    // and the status sentence come from esito.
    const EsitoComposto esito = componi_esito(std::move(corsa));
    // The cached button states describe the previous run. They must go before mostra(), which ends
    // by asking for them again.
    voci_della_corsa_.reset();
    {
        // Clearing and refilling the combo box would emit currentIndexChanged and call mostra()
        // midway, once with an empty filter text. Signals stay blocked for this scope, and the
        // single mostra() below does the work.
        const QSignalBlocker blocco(filtro);
        filtro->clear();
        filtro->addItems(esito.voci);
        filtro->setCurrentIndex(0);
    }
    filtro->setEnabled(true);
    ctx_stato_->stato(esito.frase, esito.livello);
    mostra();
}

// Shared by the two ways a denied access arrives: as a flag in the run's result and as an
// exception from the job.
void PaginaControlli::stato_permesso() {
    lbl_stato->setText(avviso_permesso(QStringLiteral("Accesso bloccato dal Mac.")));
    lbl_stato->imposta_ruolo(QStringLiteral("rosso"));
}

// Called when the job ends with an exception. Denied access gets its own message on permissions;
// other errors show their own text. The table and filter keep the earlier results in both cases.
void PaginaControlli::errore_controllo(std::exception_ptr errore) {
    if (accesso_negato(errore)) {
        stato_permesso();
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
        return;
    }
    lbl_stato->setText(QStringLiteral("Errore di lettura."));
    lbl_stato->imposta_ruolo(QStringLiteral("rosso"));
    messagebox().showerror(QStringLiteral("Errore"), messaggio_errore(errore));
}

// ---- The table -------------------------------------------------------------------------------

void PaginaControlli::mostra() {
    const std::vector<ProblemaQualita>& elenco =
        problemi_visibili(filtro->currentText(), campo_cerca->text());
    // Only the first MAX_RIGHE_MOSTRATE issues become rows, while the count label below receives
    // the full list. With 3 matches under the limit n is 3; beyond the limit the remaining issues
    // can be reached by narrowing the filter or the search.
    const std::size_t n = std::min(elenco.size(), static_cast<std::size_t>(MAX_RIGHE_MOSTRATE));
    std::vector<RigaValori> righe;
    righe.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::array<QString, 6> celle = riga_problema(elenco[i]);
        righe.emplace_back(celle.begin(), celle.end());
    }
    const auto& intestazione = INTESTAZIONE_TABELLA();
    // Each new row starts unticked, so changing the filter or typing in the search field drops the
    // ticks made before.
    tabella->imposta_dati(QStringList(intestazione.begin(), intestazione.end()), righe,
                          std::vector<bool>(n, false));
    // Colours are set by row number, so the rows must already be in the model. A severity missing
    // from GRAVITA_COLORE() gets the ordinary text colour.
    for (std::size_t i = 0; i < n; ++i) {
        const auto colore = GRAVITA_COLORE().find(elenco[i].gravita);
        tabella->modello->imposta_colore_riga(static_cast<int>(i), colore != GRAVITA_COLORE().end()
                                                                       ? colore->second
                                                                       : QStringLiteral("testo"));
    }
    lbl_conteggio->setText(testo_conteggio(elenco));
    // These refreshes come after the rows are replaced, since they count rows and ticks in the new
    // table.
    aggiorna_tutti();
    _aggiorna_scelta();
    _aggiorna_dimentica();
}

// The one place that decides what "chosen" means: ticked rows while selection mode is open,
// highlighted rows otherwise. The count label, the fixes and the editor jump go through it.
std::vector<int> PaginaControlli::_indici_scelti() const {
    return _selezione_aperta ? tabella->modello->indici_spuntati() : tabella->righe_selezionate();
}

std::vector<ProblemaQualita> PaginaControlli::selezionati() const {
    std::vector<ProblemaQualita> scelti;
    for (const int i : _indici_scelti()) {
        // Row numbers outside the visible list are skipped instead of being used as an index: with
        // 3 visible issues, only 0, 1 and 2 pass.
        if (i >= 0 && static_cast<std::size_t>(i) < visibili().size()) {
            scelti.push_back(visibili()[static_cast<std::size_t>(i)]);
        }
    }
    return scelti;
}

// The scope handed to the fixes. With selection mode closed it is nullopt, meaning the whole run,
// even if rows are highlighted; with the mode open it is the ticked issues. An empty list is
// therefore not the same as nullopt: it means that nothing was ticked.
SceltaProblemi PaginaControlli::_ambito() const {
    if (!_selezione_aperta) {
        return std::nullopt;
    }
    return selezionati();
}

// Tells the fixes whether the editor holds unsaved changes. If the editor page is not in the
// window's map, or is of another type, the answer is false.
bool PaginaControlli::_editor_ha_modifiche() const {
    const auto it = finestra->_pagine.find(QStringLiteral("editor"));
    if (it == finestra->_pagine.end()) {
        return false;
    }
    const auto* editor = qobject_cast<const PaginaEditor*>(it->second);
    return editor != nullptr && editor->logica.ha_modifiche();
}

// Opens or closes selection mode. The flag is flipped first because the refreshes at the end read
// it through _indici_scelti().
void PaginaControlli::_modalita_selezione() {
    _selezione_aperta = !_selezione_aperta;
    // Both ticks and highlights are cleared, so a choice made in one mode does not carry over into
    // the other.
    tabella->modello->imposta_tutte(false);
    tabella->vista->clearSelection();
    btn_tutti->setVisible(_selezione_aperta);
    tabella->mostra_spunte(_selezione_aperta);
    if (_selezione_aperta) {
        btn_seleziona->setText(QStringLiteral("Fine"));
        btn_seleziona->setToolTip(QStringLiteral("Chiudi le caselle e togli la selezione"));
        btn_massiva->setText(QStringLiteral("Correggi i selezionati ▾"));
        btn_massiva->setToolTip(
            QStringLiteral("Scegli la correzione da applicare alle segnalazioni spuntate"));
    } else {
        btn_seleziona->setText(SELEZIONA_CONTROLLI);
        btn_seleziona->setToolTip(SUGGERIMENTO_SELEZIONA_CONTROLLI);
        btn_massiva->setText(MASSIVA_CONTROLLI);
        btn_massiva->setToolTip(SUGGERIMENTO_MASSIVA_CONTROLLI);
    }
    aggiorna_tutti();
    _aggiorna_scelta();
}

void PaginaControlli::aggiorna_tutti() {
    const int righe = tabella->modello->rowCount();
    // Without the check for rows, an empty table would compare 0 with 0 and offer "Deseleziona
    // tutto". With 5 rows, 5 ticks give that text and 4 ticks give "Seleziona tutto".
    const bool tutte =
        righe > 0 && static_cast<int>(tabella->modello->indici_spuntati().size()) == righe;
    btn_tutti->setText(tutte ? QStringLiteral("Deseleziona tutto")
                             : QStringLiteral("Seleziona tutto"));
    btn_tutti->setToolTip(tutte ? QStringLiteral("Togli la spunta a tutte le segnalazioni in "
                                                 "elenco")
                                : QStringLiteral("Spunta tutte le segnalazioni in elenco"));
}

// Uses the same test as aggiorna_tutti(), so the click does what the button says: with 4 of 5 rows
// ticked it ticks the fifth, with 5 of 5 it clears them. Button text and count are left to the
// spunte_cambiate handler.
void PaginaControlli::_alterna_tutti() {
    const int righe = tabella->modello->rowCount();
    const bool tutte =
        righe > 0 && static_cast<int>(tabella->modello->indici_spuntati().size()) == righe;
    tabella->modello->imposta_tutte(!tutte);
}

// Shows how many rows are chosen, highlighted ones included when selection mode is closed, then
// updates the fix buttons. The label is hidden at 0 and uses the singular form for 1.
void PaginaControlli::_aggiorna_scelta() {
    const std::size_t n = _indici_scelti().size();
    lbl_scelti->setVisible(n > 0);
    lbl_scelti->setText(n == 1 ? QStringLiteral("1 Selezionato")
                               : QStringLiteral("%1 Selezionati").arg(n));
    _aggiorna_correzioni();
}

// Enables the fix buttons in three cases: mode open with no ticks, mode closed, and mode open with
// ticks.
void PaginaControlli::_aggiorna_correzioni() {
    if (_selezione_aperta && _indici_scelti().empty()) {
        // The bulk button stays enabled with nothing ticked, so that a click reaches
        // nessuna_selezione() and the user is told to tick something.
        btn_massiva->setEnabled(true);
        btn_scorri->setEnabled(false);
        return;
    }
    if (!_selezione_aperta) {
        // Highlighted rows never narrow the fixes: the answer is the whole run's.
        if (!voci_della_corsa_) {
            // Computed once and kept, because this method runs at each change of highlight, filter
            // or search text while the answer depends only on the run. The first value is for the
            // bulk fixes, the second for the cards; fine_controllo() resets the pair.
            voci_della_corsa_ = std::pair{!voci_massive().empty(), ci_sono_voci_scorrimento()};
        }
        btn_massiva->setEnabled(voci_della_corsa_->first);
        btn_scorri->setEnabled(voci_della_corsa_->second);
        return;
    }
    // Here the answer depends on which issues are ticked, so it is worked out again each time and
    // not stored.
    const SceltaProblemi scelta = _ambito();
    btn_massiva->setEnabled(!voci_massive(scelta).empty());
    btn_scorri->setEnabled(ci_sono_voci_scorrimento(scelta));
}

// Reads the count for the current working list and adapts the button: disabled at 0, with separate
// tooltip wording for one product and for several.
void PaginaControlli::_aggiorna_dimentica() {
    const int n = quanti_prodotti_regolari(percorso_listino_lavoro());
    btn_dimentica->setEnabled(n > 0);
    btn_dimentica->setToolTip(
        n == 0 ? QStringLiteral("Nessun prodotto è segnato come regolare")
        : n == 1
            ? QStringLiteral("1 prodotto segnato come regolare torna nel controllo")
            : QStringLiteral("%1 prodotti segnati come regolari tornano nel controllo").arg(n));
}

// ---- Fixes -----------------------------------------------------------------------------------

bool PaginaControlli::nessuna_selezione() {
    // True tells the caller to stop, after the message has been shown. With selection mode closed
    // it returns false even if no row is highlighted, because the fixes then cover the whole run.
    if (_selezione_aperta && _indici_scelti().empty()) {
        messagebox().showinfo(QStringLiteral("Nessuna selezione"),
                              QStringLiteral("Spunta le segnalazioni da correggere."));
        return true;
    }
    return false;
}

// Offers the bulk fixes that apply to the current scope, runs the one picked and checks the list
// again if it reports success.
void PaginaControlli::correggi() {
    if (nessuna_selezione()) {
        return;
    }
    // The scope is taken before the menu opens, so the entries offered and the fix that follows
    // work on the same issues.
    const SceltaProblemi scelta = _ambito();
    const std::vector<VoceCorrezione> voci = voci_massive(scelta);
    if (voci.empty()) {
        return;
    }
    QStringList testi;
    for (const VoceCorrezione& v : voci) {
        testi << v.etichetta;
    }
    const std::optional<std::size_t> n = menu_sotto_controlli(btn_massiva, testi);
    if (!n) {
        return;
    }
    // The menu texts were added in the order of voci, so the picked index is valid for it too. An
    // id that matches no branch leaves fatto false, and no new check starts.
    const QString& id = voci[*n].id;
    bool fatto = false;
    if (id == QStringLiteral("espositore")) {
        // The editor is asked about unsaved changes only now, after the menu has closed, so the
        // answer is current when the fix begins.
        fatto = correggi_espositori_sicuri(_editor_ha_modifiche(), scelta);
    } else if (id == QStringLiteral("caratteri")) {
        fatto = correggi_caratteri_non_stampabili(_editor_ha_modifiche(), scelta);
    } else if (id == QStringLiteral("categoria")) {
        fatto = correggi_categorie(_editor_ha_modifiche(), scelta);
    }
    if (fatto) {
        avvia();
    }
}

// Same path as correggi(), but for cases decided one card at a time. Each menu entry carries its
// number of cases, for example "(12)" after the label.
void PaginaControlli::scorri() {
    if (nessuna_selezione()) {
        return;
    }
    const SceltaProblemi scelta = _ambito();
    const std::vector<VoceCorrezione> voci = voci_scorrimento(scelta);
    if (voci.empty()) {
        return;
    }
    QStringList testi;
    for (const VoceCorrezione& v : voci) {
        testi << QStringLiteral("%1 (%2)").arg(v.etichetta).arg(v.n);
    }
    if (const std::optional<std::size_t> n = menu_sotto_controlli(btn_scorri, testi)) {
        _apri_scorrimento(voci[*n].id, scelta);
    }
}

// Shows the cards for one kind of issue and applies the decisions only if the dialog is accepted.
// With no cards, no dialog opens.
void PaginaControlli::_apri_scorrimento(const QString& id, const SceltaProblemi& scelta) {
    std::vector<SchedaScorrimento> schede = schede_scorrimento(id, scelta);
    if (schede.empty()) {
        return;
    }
    auto* dialogo = new DialogoScorrimento(finestra_madre(this), std::move(schede));
    const bool accettato = dialogo->exec() == QDialog::Accepted;
    // Decisions are copied out before the dialog is released, since it must not be used after
    // that. On cancel the list stays empty and the method returns without applying anything.
    const std::vector<DecisioneScorrimento> decisioni =
        accettato ? dialogo->decisioni() : std::vector<DecisioneScorrimento>{};
    rilascia_finestra(dialogo);
    if (!accettato) {
        return;
    }
    if (applica_decisioni_scorrimento(decisioni, _editor_ha_modifiche())) {
        avvia();
    }
}

void PaginaControlli::segna_da_eliminare() {
    // The leading :: calls the free function of the same name; without it the name would resolve
    // to this member. Unlike the bulk fixes, this works on selezionati() in both modes, so with
    // the boxes closed the highlighted rows are the ones marked.
    if (::segna_da_eliminare(selezionati(), _editor_ha_modifiche())) {
        avvia();
    }
}

void PaginaControlli::apri_nel_editor() {
    // Only the first chosen row is opened, even if several are ticked or highlighted. An empty
    // choice, or a row number beyond the visible list, leads to the message instead.
    const std::vector<int> indici = _indici_scelti();
    if (indici.empty() || static_cast<std::size_t>(indici.front()) >= visibili().size()) {
        messagebox().showinfo(QStringLiteral("Seleziona una riga"),
                              QStringLiteral("Seleziona la segnalazione da aprire."));
        return;
    }
    finestra->vai(QStringLiteral("editor"), visibili()[static_cast<std::size_t>(indici.front())].id,
                  QStringLiteral("Cerca e modifica"));
}

void PaginaControlli::dimentica_regolari() {
    // The path is kept in a local variable, so the count shown in the question and the removal
    // that follows refer to the same list.
    const QString percorso = percorso_listino_lavoro();
    // The count is read again because it may have changed since the button was last updated; at 0
    // the button is refreshed so that it becomes disabled.
    const int n = quanti_prodotti_regolari(percorso);
    if (n == 0) {
        messagebox().showinfo(QStringLiteral("Nessun prodotto"),
                              QStringLiteral("Non c'è nessun prodotto segnato come regolare."));
        _aggiorna_dimentica();
        return;
    }
    const QString frase = n == 1 ? QStringLiteral("1 prodotto segnato come regolare")
                                 : QStringLiteral("%1 prodotti segnati come regolari").arg(n);
    if (!messagebox().askyesno(
            QStringLiteral("Dimentica i regolari"),
            QStringLiteral("Dimentico %1.\nTornano nel controllo.").arg(frase))) {
        return;
    }
    dimentica_prodotti_regolari(percorso);
    // The new check brings the forgotten products back into the results and, through mostra(),
    // updates the button's count.
    avvia();
}

// The export is given no scope, so ticked or highlighted rows are not passed to it.
void PaginaControlli::salva_rapporto() {
    esporta_rapporto();
}
