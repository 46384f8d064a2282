/*
 * Runs the stock page: one tab searches products, lists them and edits them singly or in bulk, the
 * other creates a check sheet and reads it back. Control goes from a button or filter to a method
 * here, then to logica, which holds the found products and the pending edits, and back into the
 * table and labels. A search has to come before an action, because table rows are positions in
 * logica.trovati and the bulk actions reuse the text of the last search. Work that needs the
 * product records loaded is passed as a callback to assicura_records() or assicura_records_ora().
 */
#include "ui/pagine/gestione_magazzino.h"

#include "core/porte.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/schede.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/componenti/trascina.h"
#include "ui/dialoghi/finestre.h"
#include "ui/dialoghi/guardia.h"
#include "ui/finestra_principale.h"

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <utility>

namespace {

// Shared by the search fields of both tabs.
const QString SEGNAPOSTO_CERCA_MAGAZZINO = QStringLiteral("Descrizione, barcode o ID");

// A card holding a column of rows.
QVBoxLayout* scheda_gestione_magazzino(QWidget* parent, QVBoxLayout* dove) {
    // Hands back the inner column, not the card: callers add their rows to it, while the card
    // itself already sits in the layout they passed.
    auto* scheda = new Scheda(parent);
    auto* colonna = new QVBoxLayout(scheda);
    colonna->setContentsMargins(16, 14, 16, 14);
    colonna->setSpacing(10);
    dove->addWidget(scheda);
    return colonna;
}

} // namespace

// Builds the two tabs first and connects the signals at the end, when the widgets the handlers use
// exist. No products are read here; that waits for su_apertura().
PaginaGestioneMagazzino::PaginaGestioneMagazzino(FinestraPrincipale* f, QWidget* parent)
    : PaginaLavoroMagazzino(f, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 20, 32, 16);
    layout->setSpacing(12);
    schede = new SchedeSelezione(this);
    layout->addWidget(schede, 1);

    // ---- Giacenze ----
    auto* giacenze = new QWidget;
    auto* colonna = new QVBoxLayout(giacenze);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(12);

    QVBoxLayout* cima = scheda_gestione_magazzino(giacenze, colonna);
    campo_cerca = new CampoTesto({}, SEGNAPOSTO_CERCA_MAGAZZINO);
    campo_cerca->setClearButtonEnabled(true);
    campo_cerca->setMinimumWidth(320);
    btn_cerca =
        new Pulsante(QStringLiteral("Cerca"), QStringLiteral("primario"), QStringLiteral("cerca"));
    btn_avanzate = new Pulsante(QStringLiteral("Impostazioni avanzate ▾"),
                                QStringLiteral("secondario"), QStringLiteral("filtri"));
    cima->addLayout(riga({campo_cerca, btn_cerca, btn_avanzate, nullptr}, 8));
    pannello_avanzate = new QWidget;
    auto* avanzate = new QVBoxLayout(pannello_avanzate);
    avanzate->setContentsMargins(0, 4, 0, 0);
    avanzate->setSpacing(8);
    // A filter change searches at once through this callback. The text field is different: it is
    // read when Enter or "Cerca" is pressed, or when something else starts a search.
    filtri = new FiltriMagazzino([this] { cerca(); }, pannello_avanzate);
    avanzate->addWidget(filtri);
    avanzate->addWidget(new Etichetta(
        QStringLiteral("I tasti in basso (attiva magazzino, soglia, giacenza…) valgono per le "
                       "righe selezionate, oppure per tutti i prodotti di questo filtro, anche se "
                       "in tabella se ne vedono solo alcuni."),
        QStringLiteral("secondario")));
    // Starts closed. The panel's own hidden state is the only record of open or closed;
    // alterna_avanzate() and etichetta_avanzate() read it back from there.
    pannello_avanzate->hide();
    cima->addWidget(pannello_avanzate);

    lbl_conteggio = new Etichetta({}, QStringLiteral("secondario"), nullptr, false);
    btn_tutti = new Pulsante(QStringLiteral("Seleziona tutti"), QStringLiteral("testo"));
    btn_nessuno = new Pulsante(QStringLiteral("Nessuno"), QStringLiteral("testo"));
    colonna->addLayout(riga({lbl_conteggio, nullptr, btn_tutti, btn_nessuno}, 8));

    tabella = new TabellaDati(INTESTAZIONE_GIACENZE, false, LARGHEZZE_GIACENZE, {},
                              new StatoVuoto(QStringLiteral("magazzino"),
                                             QStringLiteral("Nessun prodotto"),
                                             QStringLiteral("Cambia la ricerca o i filtri.")));
    colonna->addWidget(tabella, 1);

    QVBoxLayout* fondo = scheda_gestione_magazzino(giacenze, colonna);
    btn_attiva = new Pulsante(QStringLiteral("Attiva magazzino"), QStringLiteral("primario"),
                              QStringLiteral("ok"));
    btn_disattiva = new Pulsante(QStringLiteral("Disattiva"));
    btn_soglia = new Pulsante(QStringLiteral("Imposta soglia…"));
    btn_giacenza = new Pulsante(QStringLiteral("Imposta giacenza…"));
    fondo->addLayout(riga({btn_attiva, btn_disattiva, btn_soglia, btn_giacenza, nullptr}, 8));
    lbl_pendenti = new Etichetta({}, QStringLiteral("secondario"), nullptr, false);
    btn_modifica = new Pulsante(QStringLiteral("Modifica riga"), QStringLiteral("secondario"),
                                QStringLiteral("modifica"));
    btn_annulla = new Pulsante(QStringLiteral("Annulla modifiche"));
    btn_salva = new Pulsante(QStringLiteral("Salva nel listino"), QStringLiteral("primario"),
                             QStringLiteral("salva"));
    fondo->addLayout(riga({lbl_pendenti, nullptr, btn_modifica, btn_annulla, btn_salva}, 8));
    schede->add(SCHEDE_GESTIONE.at(0), giacenze);

    // ---- Foglio di verifica ----
    auto* verifica = new QWidget;
    QVBoxLayout* col_verifica = contenitore_scorrevole(verifica);
    col_verifica->addWidget(
        new Etichetta(QStringLiteral("Scegli i prodotti, crea il file e, dopo il controllo, "
                                     "riportalo qui."),
                      QStringLiteral("secondario")));
    auto* quali = new SchedaSezione(QStringLiteral("Quali prodotti"),
                                    QStringLiteral("Il file ha barcode e descrizione, in ordine di "
                                                   "descrizione. Quantità e soglia di allarme "
                                                   "restano vuote."));
    // A second, independent set of filters: it decides what goes into the sheet and only updates
    // the count beside the button, leaving the table of the other tab alone.
    filtri_verifica =
        quali->aggiungi(new FiltriMagazzino([this] { aggiorna_conteggio_verifica(); }));
    campo_verifica = new CampoTesto({}, SEGNAPOSTO_CERCA_MAGAZZINO);
    campo_verifica->setClearButtonEnabled(true);
    campo_verifica->setMinimumWidth(300);
    campo_verifica->setMaximumWidth(360);
    btn_cerca_verifica = new Pulsante(QStringLiteral("Cerca"), QStringLiteral("secondario"),
                                      QStringLiteral("cerca"));
    quali->aggiungi(riga({campo_verifica, btn_cerca_verifica, nullptr}, 8));
    lbl_verifica = new Etichetta({}, QStringLiteral("secondario"));
    btn_crea = new Pulsante(QStringLiteral("Crea file Excel"), QStringLiteral("primario"),
                            QStringLiteral("esporta"));
    quali->aggiungi(riga({lbl_verifica, nullptr, btn_crea}, 8));
    col_verifica->addWidget(quali);
    auto* importa = new SchedaSezione(
        QStringLiteral("Importa il file compilato"),
        QStringLiteral("Legge solo le caselle compilate. La quantità sostituisce la giacenza: se "
                       "scrivi 10, diventa 10. Le righe vuote non cambiano nulla. Poi, nella "
                       "scheda Giacenze, premi Salva."));
    zona_verifica = importa->aggiungi(new ZonaTrascina(
        QStringLiteral("Importa file compilato"),
        QStringLiteral("Trascina qui il foglio di verifica compilato."), EXCEL, false,
        QStringLiteral("Importa file compilato"), QStringLiteral("carica_file"), true));
    col_verifica->addWidget(importa);
    col_verifica->addStretch(1);
    schede->add(SCHEDE_GESTIONE.at(1), verifica);
    // Shown before the tab signal is connected below, so this first choice does not ask for the
    // records.
    schede->mostra(SCHEDE_GESTIONE.at(0));

    // ---- Signals ----
    connect(campo_cerca, &QLineEdit::returnPressed, this, al_clic(f, [this] { cerca(); }));
    connect(btn_cerca, &QPushButton::clicked, this, al_clic(f, [this] { cerca(); }));
    connect(btn_avanzate, &QPushButton::clicked, this, al_clic(f, [this] { alterna_avanzate(); }));
    connect(btn_tutti, &QPushButton::clicked, this,
            al_clic(f, [this] { tabella->vista->selectAll(); }));
    connect(btn_nessuno, &QPushButton::clicked, this,
            al_clic(f, [this] { tabella->vista->clearSelection(); }));
    // The row number in the signal is ignored; modifica_riga() takes the row from the selection,
    // the same way as for its button.
    connect(tabella, &TabellaDati::riga_attivata, this,
            protetto(f, [this](int) { modifica_riga(); }));
    connect(btn_attiva, &QPushButton::clicked, this,
            al_clic(f, [this] { attiva_magazzino(true); }));
    connect(btn_disattiva, &QPushButton::clicked, this,
            al_clic(f, [this] { attiva_magazzino(false); }));
    connect(btn_soglia, &QPushButton::clicked, this,
            al_clic(f, [this] { imposta_numero(QStringLiteral("soglia")); }));
    connect(btn_giacenza, &QPushButton::clicked, this,
            al_clic(f, [this] { imposta_numero(QStringLiteral("giacenza")); }));
    connect(btn_modifica, &QPushButton::clicked, this, al_clic(f, [this] { modifica_riga(); }));
    connect(btn_annulla, &QPushButton::clicked, this, al_clic(f, [this] { annulla_modifiche(); }));
    connect(btn_salva, &QPushButton::clicked, this, al_clic(f, [this] { salva(); }));
    // Here the count follows the typing, unlike the search of the first tab. Enter and the button
    // next to the field just count again.
    connect(campo_verifica, &QLineEdit::textChanged, this,
            protetto(f, [this](const QString&) { aggiorna_conteggio_verifica(); }));
    connect(campo_verifica, &QLineEdit::returnPressed, this,
            al_clic(f, [this] { aggiorna_conteggio_verifica(); }));
    connect(btn_cerca_verifica, &QPushButton::clicked, this,
            al_clic(f, [this] { aggiorna_conteggio_verifica(); }));
    connect(btn_crea, &QPushButton::clicked, this, al_clic(f, [this] { crea_foglio(); }));
    connect(zona_verifica, &ZonaTrascina::file_scelti, this,
            protetto(f, [this](const QStringList& percorsi) {
                // Only the first path is imported, and an empty list does nothing.
                if (!percorsi.isEmpty()) {
                    importa_foglio(percorsi.first());
                }
            }));
    connect(zona_verifica, &ZonaTrascina::rifiutato, this,
            protetto(f, [this](const QString& messaggio) {
                finestra->notifica(messaggio, QStringLiteral("avviso"));
            }));
    connect(schede, &SchedeSelezione::cambiata, this, protetto(f, [this](const QString& nome) {
                // Only the check-sheet tab needs work on opening. During su_apertura() it is
                // skipped, because aggiorna_tutto() refreshes the same filters and count right
                // after.
                if (nome != SCHEDE_GESTIONE.at(1) || in_apertura_) {
                    return;
                }
                assicura_records([this] {
                    // The filters come first, since the count is worked out from their values.
                    filtri_verifica->aggiorna(logica);
                    aggiorna_conteggio_verifica();
                });
            }));

    // Gives the label its text and colour for the state before any edit.
    aggiorna_pendenti();
}

// ---- Opening and refreshing --------------------------------------------------------------------

void PaginaGestioneMagazzino::su_apertura(const QVariant& argomento) {
    {
        // The tab's own refresh is part of the one below.
        in_apertura_ = true;
        // Its destructor clears the flag on leaving the block, also when an exception passes
        // through. Left set, the flag would keep the check-sheet tab from refreshing on later tab
        // changes.
        struct FineApertura {
            bool& flag;
            ~FineApertura() { flag = false; }
        } fine{in_apertura_};
        // The argument may name the tab to open. Anything other than a string equal to one of the
        // tab names leaves the current tab open.
        if (argomento.typeId() == QMetaType::QString &&
            SCHEDE_GESTIONE.contains(argomento.toString())) {
            schede->mostra(argomento.toString());
        }
    }
    // Runs after the block above, so the flag is already down when the refresh begins.
    assicura_records([this] { aggiorna_tutto(); });
}

// Rebuilds the filters of both tabs before the search and the count that read them. Those two
// calls are also needed because requests made during a filter rebuild are ignored.
void PaginaGestioneMagazzino::aggiorna_tutto() {
    filtri->aggiorna(logica);
    filtri_verifica->aggiorna(logica);
    cerca();
    aggiorna_conteggio_verifica();
    aggiorna_pendenti();
}

// Takes the filters and the text, lets logica find the products, then redraws table, count and
// button from its result. The order matters: riempi_tabella() and the count read what
// logica.cerca() has just stored.
void PaginaGestioneMagazzino::cerca() {
    // While the filters are being refilled their values are incomplete, so a search started by
    // them is dropped; aggiorna_tutto() searches once they are ready.
    if (filtri->in_ricostruzione()) {
        return;
    }
    const ParametriFiltro p = filtri->parametri(campo_cerca->text());
    // Kept for the bulk actions, which need the text that produced the current results and not
    // what has been typed in the field since.
    descrizione_ricerca_ = p.descrizione;
    logica.cerca(p);
    riempi_tabella();
    lbl_conteggio->setText(logica.testo_conteggio());
    etichetta_avanzate();
}

void PaginaGestioneMagazzino::riempi_tabella() {
    // Caps the rows drawn, not the result: with three products found there are three rows, with
    // more than MAX_RISULTATI there are MAX_RISULTATI, and logica.trovati stays whole. Row i is
    // the product trovati[i], a match dopo_modifica() depends on.
    const std::size_t n =
        std::min(logica.trovati.size(), static_cast<std::size_t>(LogicaMagazzino::MAX_RISULTATI));
    std::vector<RigaValori> righe;
    righe.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const QStringList testi = LogicaMagazzino::riga_tabella(*logica.trovati[i]);
        righe.emplace_back(testi.begin(), testi.end());
    }
    tabella->imposta_dati(INTESTAZIONE_GIACENZE, righe);
}

// Three states: open panel, closed panel with filters that differ from the default, closed panel
// with default filters. The middle one keeps the button highlighted, so that hidden filters
// narrowing the results are still noticed.
void PaginaGestioneMagazzino::etichetta_avanzate() {
    // isVisibleTo() asks whether the panel would show if the page did. isVisible() would say no
    // while the page itself is hidden, and the button would get the wrong text.
    if (pannello_avanzate->isVisibleTo(this)) {
        btn_avanzate->setText(QStringLiteral("Impostazioni avanzate ▴"));
        btn_avanzate->imposta_ruolo(QStringLiteral("primario"));
    } else if (filtri->diverso_dal_default()) {
        btn_avanzate->setText(QStringLiteral("Impostazioni avanzate · attive"));
        btn_avanzate->imposta_ruolo(QStringLiteral("primario"));
    } else {
        btn_avanzate->setText(QStringLiteral("Impostazioni avanzate ▾"));
        btn_avanzate->imposta_ruolo(QStringLiteral("secondario"));
    }
}

void PaginaGestioneMagazzino::alterna_avanzate() {
    // Tested relative to the page, as in etichetta_avanzate(), which has to run after the change
    // to read the new state.
    pannello_avanzate->setVisible(!pannello_avanzate->isVisibleTo(this));
    etichetta_avanzate();
}

void PaginaGestioneMagazzino::aggiorna_pendenti() {
    const auto [testo, livello] = logica.testo_pendenti();
    lbl_pendenti->setText(testo);
    // Only the level "arancio" changes the colour; any other level falls back to the secondary
    // role.
    lbl_pendenti->imposta_ruolo(livello == QStringLiteral("arancio")
                                    ? QStringLiteral("arancio")
                                    : QStringLiteral("secondario"));
}

void PaginaGestioneMagazzino::aggiorna_conteggio_verifica() {
    // Same guard as in cerca(): a count made from half-filled filters would be wrong, and the
    // refresh that rebuilds them counts again afterwards.
    if (filtri_verifica->in_ricostruzione()) {
        return;
    }
    lbl_verifica->setText(
        logica.testo_conteggio_verifica(filtri_verifica->parametri(campo_verifica->text())));
}

// ---- Selection -------------------------------------------------------------------------------

std::vector<RecordProdotto*> PaginaGestioneMagazzino::selezionati() const {
    // Turns the selected rows into products through logica. With no selection the list is empty,
    // and the bulk actions pass it on as it is; as the note in the filter panel says, they then
    // apply to the products of the filter.
    const std::vector<int> righe = tabella->righe_selezionate();
    return righe.empty() ? std::vector<RecordProdotto*>{} : logica.scelti(righe);
}

void PaginaGestioneMagazzino::dopo_modifica() {
    // The same products stay selected in the table made again.
    const std::vector<RecordProdotto*> prima = selezionati();
    // The products were noted as pointers beforehand because the new search can move rows: one
    // selected at row 4 and now found at row 2 is selected at row 2. One that no longer matches
    // the search is simply not selected again.
    cerca();
    aggiorna_pendenti();
    const std::set<const RecordProdotto*> cercati(prima.begin(), prima.end());
    QItemSelection selezione;
    const int n = tabella->modello->rowCount();
    // The limit is the number of rows drawn, which riempi_tabella() keeps within the size of
    // trovati, so the index below stays in range. With nothing selected before, the loop does not
    // run.
    for (int i = 0; i < n && !cercati.empty(); ++i) {
        if (cercati.count(logica.trovati[static_cast<std::size_t>(i)]) != 0) {
            // The view shows the model through a proxy, so the row has to be translated from the
            // model's order to the order on screen.
            const QModelIndex indice =
                tabella->filtro->mapFromSource(tabella->modello->index(i, 0));
            selezione.select(indice, indice);
        }
    }
    if (!selezione.isEmpty()) {
        // Applied in one call after the loop, replacing what was selected. The Rows flag widens
        // the single cell collected for each product to its whole row.
        tabella->vista->selectionModel()->select(selezione, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
    }
}

// ---- Actions ---------------------------------------------------------------------------------

void PaginaGestioneMagazzino::attiva_magazzino(bool gestito) {
    // Selection and last search text go together, so that logica can work with or without selected
    // rows. The page is redrawn only when it answers true.
    if (logica.blocco_magazzino(gestito, selezionati(), descrizione_ricerca_)) {
        dopo_modifica();
    }
}

// Asks for a number and returns it as typed, without checking it here. No value means the dialog
// was closed without accepting, which stays distinct from an accepted empty text.
std::optional<QString> PaginaGestioneMagazzino::chiedi_numero(const QString& titolo,
                                                              const QString& domanda) {
    auto* dialogo = new DialogoNumero(finestra_madre(this), titolo, domanda);
    if (dialogo->exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialogo->testo();
}

void PaginaGestioneMagazzino::imposta_numero(const QString& campo) {
    // Passed as a function so that logica decides whether and with which words to ask, while the
    // dialog stays on the page's side.
    const ChiediNumero chiedi = [this](const QString& titolo, const QString& domanda) {
        return chiedi_numero(titolo, domanda);
    };
    if (logica.blocco_numero(campo, selezionati(), chiedi, descrizione_ricerca_)) {
        dopo_modifica();
    }
}

// Edits a single product in its own dialog. Double click and button both end here, so the
// selection is checked here and not in the handlers.
void PaginaGestioneMagazzino::modifica_riga() {
    const std::vector<RecordProdotto*> scelti = selezionati();
    // Rows are counted as well as products, because the products are obtained from the rows
    // through logica and the two numbers are separate results.
    if (scelti.size() != 1 || tabella->righe_selezionate().size() != 1) {
        messagebox().showinfo(QStringLiteral("Seleziona"),
                              QStringLiteral("Doppio clic o seleziona una sola riga."));
        return;
    }
    // The dialog receives logica and the product itself by reference; the page only redraws, and
    // only after an accepted dialog.
    auto* dialogo = new DialogoGiacenza(finestra_madre(this), logica, *scelti.front());
    if (dialogo->exec() == QDialog::Accepted) {
        dopo_modifica();
    }
}

void PaginaGestioneMagazzino::annulla_modifiche() {
    // Without pending edits there is nothing to lose, so no question is asked.
    if (!logica.ha_modifiche()) {
        return;
    }
    if (!messagebox().askyesno(QStringLiteral("Annulla"),
                               QStringLiteral("Scartare le modifiche al magazzino non salvate?"))) {
        return;
    }
    // The edits are dropped by giving logica an empty set of records. The full refresh then waits
    // for assicura_records(), because filters, table and counts must be rebuilt from the records
    // and not from the emptied set.
    logica.usa_records({});
    assicura_records([this] { aggiorna_tutto(); });
}

// Redraws whatever the outcome of the saving, so that table and pending count show the state
// logica is left in. Unlike dopo_modifica(), it does not select the products again.
void PaginaGestioneMagazzino::salva() {
    logica.salva(ctx);
    cerca();
    aggiorna_pendenti();
}

void PaginaGestioneMagazzino::crea_foglio() {
    // Filters and text are read inside the callback, so the sheet follows their values at the
    // moment the records are available.
    assicura_records_ora(
        [this] { logica.foglio_verifica(filtri_verifica->parametri(campo_verifica->text())); });
}

void PaginaGestioneMagazzino::importa_foglio(const QString& percorso) {
    // The path is captured by copy, so the callback does not depend on the caller's string.
    assicura_records_ora([this, percorso] {
        // Only a successful import moves to the first tab, where the changes can be checked and
        // "Salva nel listino" is at hand. Nothing is saved here: the pending label is updated to
        // show what the file has brought in.
        if (logica.importa_foglio_verifica(percorso)) {
            schede->mostra(SCHEDE_GESTIONE.at(0));
            cerca();
            aggiorna_pendenti();
        }
    });
}
