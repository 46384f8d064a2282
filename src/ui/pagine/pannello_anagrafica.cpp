/*
 * Shows the rows of one registry sheet in a filterable table and runs the dialogs that add, edit
 * and remove them. The table knows only positions, so each refresh rebuilds the list that ties a
 * position to its sheet row, and the commands translate the selection through that list before
 * they call the logic object. Forms save from inside their check function, while the dialog is
 * still open. Once a change has gone through, the panel first reloads itself and then signals, so
 * that whoever owns it can refresh whatever depends on the same data.
 */
#include "ui/pagine/pannello_anagrafica.h"

#include "core/porte.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/dialoghi/modulo.h"

#include <QHBoxLayout>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

// The form's height for its fields in view: room for at least three, at most 720 px.
int altezza_modulo_anagrafica(const std::vector<CampoModulo>& campi) {
    const auto in_vista = static_cast<int>(
        std::count_if(campi.begin(), campi.end(), [](const CampoModulo& c) { return c.in_vista; }));
    // Two visible fields count as three and give 220 + 52 * 3 = 376 px; nine give 688; ten would
    // give 740 and are held at 720.
    return std::min(720, 220 + 52 * std::max(in_vista, 3));
}

// Keys each width by its column index, the shape the table takes: {80, 200} becomes {0: 80, 1:
// 200}.
std::map<int, int> larghezze_pannello(const std::vector<int>& larghezze) {
    std::map<int, int> mappa;
    for (std::size_t i = 0; i < larghezze.size(); ++i) {
        mappa[static_cast<int>(i)] = larghezze[i];
    }
    return mappa;
}

} // namespace

PannelloAnagrafica::PannelloAnagrafica(const QString& nome_foglio, QWidget* parent)
    : QWidget(parent), logica_(nome_foglio) {
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(10);

    info = new Etichetta({}, QStringLiteral("secondario"), nullptr, false);
    cerca = new QLineEdit;
    cerca->setPlaceholderText(QStringLiteral("Cerca…"));
    cerca->setClearButtonEnabled(true);
    cerca->setMaximumWidth(260);
    colonna->addLayout(riga({info, nullptr, cerca}));

    // Created before the table because the table receives it as its empty state; aggiorna() later
    // changes its texts through this same pointer.
    vuoto = new StatoVuoto(QStringLiteral("vuoto"), QStringLiteral("Nessun dato"),
                           messaggio_nessun_dato());
    tabella = new TabellaDati(logica_.intestazioni(), false,
                              larghezze_pannello(logica_.larghezze()), {}, vuoto);
    tabella->setMinimumHeight(260);
    colonna->addWidget(tabella, 1);

    btn_nuovo =
        new Pulsante(logica_.voce_nuova(), QStringLiteral("primario"), QStringLiteral("piu"));
    btn_modifica = new Pulsante(QStringLiteral("Modifica"), QStringLiteral("secondario"),
                                QStringLiteral("modifica"));
    btn_elimina = new Pulsante(QStringLiteral("Elimina"), QStringLiteral("pericolo"),
                               QStringLiteral("elimina"));
    colonna->addLayout(riga({btn_nuovo, btn_modifica, btn_elimina, nullptr}));

    connect(cerca, &QLineEdit::textChanged, this,
            protetto(this, [this](const QString& testo) { tabella->cerca(testo); }));
    // The activated row number is ignored: modifica() works from the selection, just as the button
    // does.
    connect(tabella, &TabellaDati::riga_attivata, this,
            protetto(this, [this](int /*riga*/) { modifica(); }));
    connect(btn_nuovo, &QPushButton::clicked, this, protetto(this, [this](bool) { nuovo(); }));
    connect(btn_modifica, &QPushButton::clicked, this,
            protetto(this, [this](bool) { modifica(); }));
    connect(btn_elimina, &QPushButton::clicked, this, protetto(this, [this](bool) { elimina(); }));
}

void PannelloAnagrafica::aggiorna() {
    // The selection survives a refresh when its rows are still listed.
    const std::vector<int> prima = indici_scelti();
    // These are sheet rows, not table positions, and they have to be read before indici_ is
    // cleared below. Positions can shift when rows are added or removed, so they could not be used
    // to find the same rows again.
    const QSet<int> scelte(prima.begin(), prima.end());

    const std::vector<RigaTabellaAnagrafica> righe = logica_.righe_tabella();
    indici_.clear();
    std::vector<RigaValori> dati;
    dati.reserve(righe.size());
    for (const RigaTabellaAnagrafica& r : righe) {
        // Filled in the same loop as the table data, so entry k here and table row k describe the
        // same sheet row. Skipping or reordering rows in only one of the two would make edit and
        // delete act on the wrong row.
        indici_.push_back(r.indice);
        RigaValori valori;
        for (const QString& t : r.testi) {
            valori.emplace_back(t);
        }
        dati.push_back(std::move(valori));
    }
    tabella->imposta_dati(logica_.intestazioni(), dati);

    if (!scelte.isEmpty()) {
        QItemSelection selezione;
        for (std::size_t k = 0; k < indici_.size(); ++k) {
            if (scelte.contains(indici_[k])) {
                const QModelIndex sorgente = tabella->modello->index(static_cast<int>(k), 0);
                // k counts rows of the unfiltered model, while the selection belongs to the
                // filtered view. A row hidden by the current search maps to an invalid index and
                // so drops out of the selection.
                const QModelIndex vista = tabella->filtro->mapFromSource(sorgente);
                if (vista.isValid()) {
                    selezione.select(vista, vista);
                }
            }
        }
        // One cell per row is enough in the selection, because the Rows flag extends it to the
        // whole row. ClearAndSelect replaces whatever the view had selected in the meantime.
        tabella->vista->selectionModel()->select(selezione, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
    }

    const bool colonne = logica_.ha_dati();
    if (colonne) {
        vuoto->imposta_testi(
            QStringLiteral("Ancora niente qui"),
            QStringLiteral("Premi «%1» per aggiungerne uno.").arg(logica_.voce_nuova()));
        // Counts all the rows of the sheet, not just those the search leaves in view.
        info->setText(QStringLiteral("%1 elementi").arg(indici_.size()));
        info->imposta_ruolo(QStringLiteral("secondario"));
    } else {
        vuoto->imposta_testi(QStringLiteral("Nessun dato"), messaggio_nessun_dato());
        info->setText(messaggio_nessun_dato());
        info->imposta_ruolo(QStringLiteral("arancio"));
    }
}

// Translates table positions to sheet rows: with indici_ = {4, 7, 9} and positions 0 and 2
// selected, the result is {4, 9}. Positions outside the list are skipped, so the result can be
// shorter than the selection.
std::vector<int> PannelloAnagrafica::indici_scelti() const {
    std::vector<int> scelti;
    for (const int k : tabella->righe_selezionate()) {
        if (k >= 0 && static_cast<std::size_t>(k) < indici_.size()) {
            scelti.push_back(indici_[static_cast<std::size_t>(k)]);
        }
    }
    return scelti;
}

void PannelloAnagrafica::nuovo() {
    if (!logica_.ha_dati()) {
        messagebox().showinfo(QStringLiteral("Dati mancanti"), messaggio_dati_mancanti());
        return;
    }
    // A department is made by combining two existing records, so it has a dialog of its own
    // instead of the generic form.
    if (logica_.foglio() == QStringLiteral("Reparti")) {
        nuovo_reparto();
    } else {
        apri_modulo(std::nullopt);
    }
}

void PannelloAnagrafica::modifica() {
    const std::vector<int> scelti = indici_scelti();
    if (scelti.empty()) {
        messagebox().showinfo(
            QStringLiteral("Seleziona una riga"),
            QStringLiteral("Clicca prima su un %1 dell'elenco.").arg(logica_.singolare()));
        return;
    }
    // The form edits a single row; with several selected, the first one is taken.
    apri_modulo(scelti.front());
}

// An index edits that row and no index creates a new one. The same optional goes to the logic for
// the fields and again for the save, so both steps agree on which case it is.
void PannelloAnagrafica::apri_modulo(std::optional<int> indice) {
    const std::vector<CampoModulo> campi = logica_.campi_modulo(indice);
    const QString titolo = indice ? QStringLiteral("Modifica %1").arg(logica_.singolare())
                                  : logica_.titolo_form_nuovo();
    auto* dialogo = new DialogoModulo(this, titolo, 520, altezza_modulo_anagrafica(campi));
    const std::map<QString, QWidget*> widget = modulo_da_campi(*dialogo, campi);
    // The check also does the saving: valida_e_salva() either returns an error, which goes back to
    // the dialog, or has stored the row. The input widgets are captured by column name, and their
    // values are read afresh at each attempt.
    dialogo->_controlla = [this, indice, widget](DialogoModulo&) -> EsitoControllo {
        std::map<QString, Valore> valori;
        for (const auto& [col, w] : widget) {
            valori[col] = valore_di(w);
        }
        if (auto errore = logica_.valida_e_salva(indice, valori)) {
            return *errore;
        }
        return std::monostate{};
    };
    if (dialogo->exec() == QDialog::Accepted) {
        // Nothing is left to save here, only to show. The panel refreshes itself so that it is up
        // to date even when nobody listens to the signal.
        aggiorna();
        emit cambiato();
    }
}

void PannelloAnagrafica::nuovo_reparto() {
    const ScelteNuovoReparto scelte = logica_.scelte_nuovo_reparto();
    if (scelte.categorie.empty() || scelte.aliquote.empty()) {
        messagebox().showwarning(QStringLiteral("Dati mancanti"),
                                 QStringLiteral("Servono almeno una categoria e un'aliquota IVA. "
                                                "Aggiungile nelle schede Categorie e IVA."));
        return;
    }
    auto* dialogo = new DialogoModulo(this, QStringLiteral("Nuovo reparto"), 480, 330,
                                      QStringLiteral("Crea reparto"), QStringLiteral("Annulla"), {},
                                      QStringLiteral("Reparto non creato"));
    dialogo->aggiungi(new Etichetta(
        QStringLiteral("Il reparto viene creato combinando una categoria e un'IVA già esistenti."),
        QStringLiteral("secondario")));
    QStringList etichette_categorie;
    // The labels keep the order of the choices, so a menu index is also the index into
    // scelte.categorie; the rates below follow the same rule. Sorting the labels alone would
    // create departments from the wrong pair.
    for (const auto& [etichetta, codice] : scelte.categorie) {
        etichette_categorie << etichetta;
    }
    QStringList etichette_aliquote;
    for (const auto& [etichetta, tasso] : scelte.aliquote) {
        etichette_aliquote << etichetta;
    }
    dialogo->etichetta(QStringLiteral("Categoria:"));
    auto* categoria = dialogo->aggiungi(new CampoSceltaMenu(etichette_categorie));
    dialogo->etichetta(QStringLiteral("Aliquota IVA:"));
    auto* aliquota = dialogo->aggiungi(new CampoSceltaMenu(etichette_aliquote));
    dialogo->corpo->addStretch(1);
    dialogo->_controlla = [this, scelte, categoria, aliquota](DialogoModulo&) -> EsitoControllo {
        const int c = categoria->currentIndex();
        const int i = aliquota->currentIndex();
        // A combo box reports -1 when nothing is chosen; stopping here keeps that value from being
        // cast to a huge unsigned index.
        if (c < 0 || i < 0) {
            return false;
        }
        if (auto errore = logica_.crea_reparto_da_scelta(
                scelte.categorie.at(static_cast<std::size_t>(c)).second,
                scelte.aliquote.at(static_cast<std::size_t>(i)).second)) {
            return *errore;
        }
        return std::monostate{};
    };
    if (dialogo->exec() == QDialog::Accepted) {
        aggiorna();
        emit cambiato();
    }
}

void PannelloAnagrafica::elimina() {
    const std::vector<int> scelti = indici_scelti();
    if (scelti.empty()) {
        messagebox().showinfo(QStringLiteral("Seleziona"),
                              QStringLiteral("Seleziona i %1 da eliminare (Maiusc o Cmd/Ctrl per "
                                             "sceglierne più d'uno), oppure clicca una riga.")
                                  .arg(logica_.singolare()));
        return;
    }
    const std::vector<RigaScelta> da_fare = logica_.righe_da_indici(scelti);
    if (da_fare.empty()) {
        return;
    }
    // One blocked row stops the whole deletion: nothing is removed, even if the other selected
    // rows could be. The check comes before the question, so the user is not asked to confirm
    // something that cannot be done.
    if (const auto blocco = logica_.primo_blocco(da_fare)) {
        messagebox().showwarning(QStringLiteral("Eliminazione non possibile"),
                                 blocco->nome + QStringLiteral(": ") + blocco->motivo);
        return;
    }
    if (!chiedi(this, QStringLiteral("Conferma eliminazione"),
                logica_.domanda_eliminazione(da_fare), QStringLiteral("Sì"), QStringLiteral("No"),
                true)) {
        return;
    }
    // Works on the rows gathered before the question. The refresh must follow at once, since after
    // the removal the old position list may no longer match the sheet.
    logica_.elimina(da_fare);
    aggiorna();
    emit cambiato();
}
