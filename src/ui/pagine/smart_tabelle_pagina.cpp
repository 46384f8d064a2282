// The smart-import page's work on its two tables: the connections of the panels' tools, the
// selection mode, the ticks and what they leave out, the rows set aside and put back, the
// correction dialogs, the equal-prices recalculation and the Tag 1 choice. The panels
// themselves (smart_tabelle.h) know nothing of the page.

#include "core/impostazioni.h"
#include "core/porte.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/correggi.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/marchi.h"
#include "ui/finestra_principale.h"
#include "ui/pagine/smart.h"
#include "ui/pagine/smart_tabelle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// These two names are compared with logica.passo as well as telling the tables apart, so they must
// match the step names used there.
const QString SCHEDA_NUOVI = QStringLiteral("nuovi");
const QString SCHEDA_PREZZI = QStringLiteral("prezzi");
const QString TENUE = QStringLiteral("tenue");
const QString ARANCIO = QStringLiteral("arancio");
const QString UNA_RIGA = QStringLiteral("Scegli una sola riga, oppure fai doppio clic.");

RigaValori riga_di_testi(const QStringList& testi) {
    RigaValori r;
    r.reserve(static_cast<size_t>(testi.size()));
    for (const QString& t : testi) {
        r.emplace_back(t);
    }
    return r;
}

// Sorted because a QSet gives its elements in no fixed order.
std::vector<int> come_vettore(const QSet<int>& insieme) {
    std::vector<int> v(insieme.begin(), insieme.end());
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

// ---- Connections -------------------------------------------------------------------------------

void PaginaSmart::collega_tabelle() {
    // Wires what the two tables have in common. The slots capture the table and its name by value,
    // since they run long after this call has returned; the tools themselves are needed only while
    // connecting.
    const auto collega = [this](const StrumentiTabella& s, TabellaDati* t, const QString& quale) {
        connect(s.cerca, &QLineEdit::textChanged, this,
                protetto(finestra, [this, t, quale](const QString& testo) {
                    t->cerca(testo);
                    // The search changes which rows are visible, and with them what "Non caricarli
                    // ora" would take, so the keys are worked out again.
                    quale == SCHEDA_NUOVI ? _abilita_modifica_nuovi() : _abilita_modifica_prezzi();
                }));
        // Without a value the mode is toggled, so the same button opens and closes it.
        connect(s.seleziona, &QPushButton::clicked, this,
                al_clic(finestra, [this, quale] { _modalita_selezione(quale, std::nullopt); }));
        // Both this key and "Deseleziona" pass the visible rows alone: rows hidden by the search
        // keep their ticks.
        connect(s.tutto, &QPushButton::clicked, this,
                al_clic(finestra, [t] { t->modello->imposta_tutte(true, t->righe_visibili()); }));
        connect(s.deseleziona, &QPushButton::clicked, this,
                al_clic(finestra, [t] { t->modello->imposta_tutte(false, t->righe_visibili()); }));
        connect(t, &TabellaDati::selezione_cambiata, this, al_clic(finestra, [this, quale] {
                    quale == SCHEDA_NUOVI ? _abilita_modifica_nuovi() : _abilita_modifica_prezzi();
                }));
    };
    collega(nuovi->strumenti, nuovi->tabella, SCHEDA_NUOVI);
    collega(prezzi->strumenti, prezzi->tabella, SCHEDA_PREZZI);

    connect(nuovi->tabella->modello, &ModelloTabella::spunte_cambiate, this,
            al_clic(finestra, [this] { _spunte_nuovi(); }));
    connect(prezzi->tabella->modello, &ModelloTabella::spunte_cambiate, this,
            al_clic(finestra, [this] { _spunte_prezzi(); }));
    connect(nuovi->strumenti.modifica, &QPushButton::clicked, this,
            al_clic(finestra, [this] { modifica_nuovo(); }));
    connect(prezzi->strumenti.modifica, &QPushButton::clicked, this,
            al_clic(finestra, [this] { modifica_prezzo(); }));
    // The activated row is passed on, so the correction opens on it whatever the selection holds.
    connect(nuovi->tabella, &TabellaDati::riga_attivata, this,
            protetto(finestra, [this](int r) { modifica_nuovo(r); }));
    connect(prezzi->tabella, &TabellaDati::riga_attivata, this,
            protetto(finestra, [this](int r) { modifica_prezzo(r); }));
    connect(nuovi->strumenti.non_caricare, &QPushButton::clicked, this,
            al_clic(finestra, [this] { tieni_fuori_nuovi(); }));
    connect(prezzi->strumenti.non_caricare, &QPushButton::clicked, this,
            al_clic(finestra, [this] { tieni_fuori_prezzi(); }));
    connect(nuovi->strumenti.rimetti, &QPushButton::clicked, this,
            al_clic(finestra, [this] { rimetti_nuovi(); }));
    connect(prezzi->strumenti.rimetti, &QPushButton::clicked, this,
            al_clic(finestra, [this] { rimetti_prezzi(); }));
    connect(prezzi->btn_scegli, &QPushButton::clicked, this,
            al_clic(finestra, [this] { scegli_marchi(); }));
    connect(prezzi->btn_tutti, &QPushButton::clicked, this,
            al_clic(finestra, [this] { azzera_marchi(); }));
    // A change of method and a change of value both end in _cambio_uguali, which reads the two
    // controls afresh; the signals' arguments are not needed.
    connect(prezzi->calcolo, &ControlloSegmentato::cambiato, this,
            protetto(finestra, [this](int, const QString&) { _cambio_uguali(); }));
    connect(prezzi->valore, &QLineEdit::textChanged, this,
            protetto(finestra, [this](const QString&) { _cambio_uguali(); }));
}

// ---- Selection mode ----------------------------------------------------------------------------

void PaginaSmart::_modalita_selezione(const QString& quale, std::optional<bool> aperta) {
    // A reference, so the assignment below updates the page's own flag for that table. The button
    // text, the keys and the tick column are then all set from it and cannot disagree.
    bool& flag = quale == SCHEDA_NUOVI ? _selezione_nuovi : _selezione_prezzi;
    flag = aperta.value_or(!flag);
    const StrumentiTabella& s = quale == SCHEDA_NUOVI ? nuovi->strumenti : prezzi->strumenti;
    TabellaDati* t = quale == SCHEDA_NUOVI ? nuovi->tabella : prezzi->tabella;
    s.seleziona->setText(flag ? QStringLiteral("Fine selezione") : QStringLiteral("Seleziona"));
    s.chiavi->setVisible(flag);
    t->mostra_spunte(flag);
}

// Passes an explicit false instead of toggling, so closing a mode that is already closed changes
// nothing.
void PaginaSmart::_chiudi_selezione() {
    _modalita_selezione(SCHEDA_NUOVI, false);
    _modalita_selezione(SCHEDA_PREZZI, false);
}

// ---- New products ------------------------------------------------------------------------------

QSet<int> PaginaSmart::esclusi_nuovi() const {
    // Turns unticked rows into product indexes through _idx_nuovi, which runs parallel to the
    // model's rows. The double bound covers the case where one of the two is shorter. Unticked
    // products without a price are included.
    QSet<int> esclusi;
    const std::vector<bool> spunte = nuovi->tabella->modello->spunte();
    for (size_t i = 0; i < _idx_nuovi.size() && i < spunte.size(); ++i) {
        if (!spunte[i]) {
            esclusi.insert(_idx_nuovi[i]);
        }
    }
    return esclusi;
}

// Rebuilds the table in a fixed order: save the present ticks by product, ask logica for the new
// rows, work out their ticks, fill the model, colour it, then refresh what depends on the ticks.
// On another step it does nothing, so callers need not check.
void PaginaSmart::rifai_tabella_nuovi() {
    if (logica.passo != SCHEDA_NUOVI) {
        return;
    }
    ModelloTabella* m = nuovi->tabella->modello;
    // What the user ticked or unticked is remembered by product, across filters.
    const std::vector<bool> attuali = m->spunte();
    // This must run before _idx_nuovi is replaced, while it still describes the rows in the model.
    // The ticks on screen overwrite _tenuti_fuori here, so a caller that changes that set must
    // bring the model's ticks into line first.
    for (size_t i = 0; i < _idx_nuovi.size() && i < attuali.size(); ++i) {
        // An unticked row without a price is no choice of the user's; remembering it would keep
        // the product out even after a price is entered.
        if (i < _senza_prezzo.size() && _senza_prezzo[i]) {
            continue;
        }
        if (attuali[i]) {
            _tenuti_fuori.remove(_idx_nuovi[i]);
        } else {
            _tenuti_fuori.insert(_idx_nuovi[i]);
        }
    }
    TabellaNuovi t = logica.tabella_nuovi();
    // Taken and emptied in one go, so the correction forces the tick in this rebuild and not in
    // later ones.
    const std::optional<int> corretto = std::exchange(_includi_dopo_modifica, std::nullopt);
    if (corretto) {
        _tenuti_fuori.remove(*corretto);
    }
    _idx_nuovi = t.idx;
    _senza_prezzo = t.senza_prezzo;
    std::vector<bool> spunte(t.idx.size());
    std::vector<RigaValori> righe;
    righe.reserve(t.righe.size());
    for (size_t i = 0; i < t.idx.size(); ++i) {
        // Example: product 7 was held out and has just been corrected. It has left _tenuti_fuori
        // above, and if it has a price it is ticked here even when logica does not propose it.
        // With no correction pending the empty optional equals no index, and logica's proposal
        // stands unless the product is held out.
        const bool iniziale = t.spuntati[i] || (corretto == t.idx[i] && !t.senza_prezzo[i]);
        spunte[i] = iniziale && !_tenuti_fuori.contains(t.idx[i]);
        righe.push_back(riga_di_testi(t.righe[i]));
    }
    nuovi->tabella->imposta_dati(intestazione_nuovi(), righe, spunte);
    // Colours go by row number, so they are applied after the new rows are in. The missing price
    // is tested first: a row that is both unpriced and set aside shows orange, not grey.
    for (size_t i = 0; i < _idx_nuovi.size(); ++i) {
        const int r = static_cast<int>(i);
        if (_senza_prezzo[i]) {
            m->imposta_colore_riga(r, ARANCIO);
        } else if (_da_parte_nuovi.contains(_idx_nuovi[i])) {
            m->imposta_colore_riga(r, TENUE);
        }
    }
    impostazioni->aggiorna_riga_esclusi();
    // Reads the model's ticks through _idx_nuovi, so both must already hold the new rows.
    impostazioni->aggiorna_caratteri(esclusi_nuovi());
    _spunte_nuovi();
    _abilita_modifica_nuovi();
}

// Brings sets, colours, note and keys into line with the ticks. It runs on tick signals and is
// also called directly after a rebuild or a bulk change.
void PaginaSmart::_spunte_nuovi() {
    if (_spunte_silenzio) {
        return;
    }
    ModelloTabella* m = nuovi->tabella->modello;
    const std::vector<bool> spunte = m->spunte();
    int fuori = 0;
    for (size_t i = 0; i < _idx_nuovi.size() && i < spunte.size(); ++i) {
        const int idx = _idx_nuovi[i];
        // The count covers set-aside products present in the table; a row that is merely unticked
        // is not part of it.
        if (!_da_parte_nuovi.contains(idx)) {
            continue;
        }
        if (spunte[i]) {
            // Ticking a grey row puts that product back.
            _da_parte_nuovi.remove(idx);
            _tenuti_fuori.remove(idx);
            m->imposta_colore_riga(static_cast<int>(i), _senza_prezzo[i] ? ARANCIO : QString());
        } else {
            ++fuori;
        }
    }
    QString nota = logica.nota_nuovi(esclusi_nuovi());
    if (fuori == 1) {
        nota += QStringLiteral("  ·  1 lasciato fuori");
    } else if (fuori > 1) {
        nota += QStringLiteral("  ·  %1 lasciati fuori").arg(fuori);
    }
    nuovi->nota->setText(nota);
    // Looks at the whole set, so the key stays enabled even when the set-aside products are
    // filtered out of the table.
    nuovi->strumenti.rimetti->setEnabled(!_da_parte_nuovi.isEmpty());
    _aggiorna_azioni();
    _abilita_modifica_nuovi();
    impostazioni->aggiorna_layout();
}

// Asks the same rule as tieni_fuori_nuovi with the same input, so the key is enabled exactly when
// a press would take at least one row.
void PaginaSmart::_abilita_modifica_nuovi() {
    TabellaDati* t = nuovi->tabella;
    nuovi->strumenti.modifica->setEnabled(t->righe_selezionate().size() == 1);
    // Holds row numbers, not product indexes, because scelta_non_caricare compares it with visible
    // rows.
    QSet<int> senza;
    for (size_t i = 0; i < _senza_prezzo.size(); ++i) {
        if (_senza_prezzo[i]) {
            senza.insert(static_cast<int>(i));
        }
    }
    nuovi->strumenti.non_caricare->setEnabled(!scelta_non_caricare(t->righe_visibili(),
                                                                   t->modello->spunte(),
                                                                   t->righe_selezionate(), senza)
                                                   .righe.empty());
}

// Sets the chosen products aside: they stay in the table, grey and unticked. Example with four
// visible, priced rows, none set aside before: if row 2 alone is ticked, row 2 goes out and 0, 1
// and 3 are ticked back in. If all four are ticked and row 1 is highlighted, row 1 goes out and
// the others are left as they are.
void PaginaSmart::tieni_fuori_nuovi() {
    TabellaDati* t = nuovi->tabella;
    ModelloTabella* m = t->modello;
    QSet<int> senza;
    for (size_t i = 0; i < _senza_prezzo.size(); ++i) {
        if (_senza_prezzo[i]) {
            senza.insert(static_cast<int>(i));
        }
    }
    const std::vector<int> visibili = t->righe_visibili();
    const SceltaNonCaricare scelta =
        scelta_non_caricare(visibili, m->spunte(), t->righe_selezionate(), senza);
    if (scelta.righe.empty()) {
        return;
    }
    // Between here and the end of the bulk changes, some rows are already set aside but still
    // ticked. _spunte_nuovi would read that as the user putting them back, so it is silenced.
    _spunte_silenzio = true;
    for (int r : scelta.righe) {
        const int idx = _idx_nuovi[static_cast<size_t>(r)];
        _da_parte_nuovi.insert(idx);
        _tenuti_fuori.insert(idx);
        m->imposta_colore_riga(r, TENUE);
    }
    m->imposta_tutte(false, scelta.righe);
    // The ticks marked what to leave out, so the remaining visible rows have to be ticked again to
    // be loaded. Rows without a price and those set aside earlier are passed over, and rows hidden
    // by the search are not touched.
    if (scelta.da_spunte) {
        std::vector<int> altre;
        for (int r : visibili) {
            const int idx = _idx_nuovi[static_cast<size_t>(r)];
            if (!senza.contains(r) && !_da_parte_nuovi.contains(idx)) {
                _tenuti_fuori.remove(idx);
                altre.push_back(r);
            }
        }
        m->imposta_tutte(true, altre);
    }
    _spunte_silenzio = false;
    t->vista->clearSelection();
    // Called by hand because the tick signals were ignored during the silence; the flag must be
    // off by now or this would return at once.
    _spunte_nuovi();
    _abilita_modifica_nuovi();
}

// Puts back all the set-aside products, including those the filters hide: they leave _tenuti_fuori
// here without needing a row. The subtraction and the search for rows both need _da_parte_nuovi,
// so it is cleared after them.
void PaginaSmart::rimetti_nuovi() {
    _tenuti_fuori -= _da_parte_nuovi;
    std::vector<int> righe;
    for (size_t i = 0; i < _idx_nuovi.size(); ++i) {
        if (_da_parte_nuovi.contains(_idx_nuovi[i])) {
            righe.push_back(static_cast<int>(i));
        }
    }
    _da_parte_nuovi.clear();
    _spunte_silenzio = true;
    // The ticks must be on before the rebuild. It saves the ticks it finds, so a row left unticked
    // would go straight back into _tenuti_fuori and stay out.
    nuovi->tabella->modello->imposta_tutte(true, righe);
    _spunte_silenzio = false;
    rifai_tabella_nuovi();
}

// Called with a row by a row activation and without one by the key, which needs exactly one
// highlighted row. A cancelled dialog leaves the table as it was.
void PaginaSmart::modifica_nuovo(std::optional<int> indice) {
    if (!indice) {
        const std::vector<int> scelte = nuovi->tabella->righe_selezionate();
        if (scelte.size() != 1) {
            messagebox().showinfo(QStringLiteral("Modifica prodotto"), UNA_RIGA);
            return;
        }
        indice = scelte.front();
    }
    if (*indice < 0 || static_cast<size_t>(*indice) >= _idx_nuovi.size()) {
        return;
    }
    const int idx = _idx_nuovi[static_cast<size_t>(*indice)];
    if (logica.prodotto_per_idx(idx) == nullptr) {
        return;
    }
    if (!correggi_nuovo_dialogo(idx)) {
        return;
    }
    // Set before the rebuild, which uses it to tick the corrected product even if it was held out
    // or set aside.
    _includi_dopo_modifica = idx;
    rifai_tabella_nuovi();
}

// ---- Prices ------------------------------------------------------------------------------------

QSet<int> PaginaSmart::esclusi_prezzi() const {
    // Gives row positions, not product indexes, so the result holds only until the table is next
    // rebuilt.
    QSet<int> esclusi;
    const std::vector<bool> spunte = prezzi->tabella->modello->spunte();
    for (size_t i = 0; i < spunte.size(); ++i) {
        if (!spunte[i]) {
            esclusi.insert(static_cast<int>(i));
        }
    }
    return esclusi;
}

void PaginaSmart::rifai_tabelle() {
    if (logica.passo == SCHEDA_NUOVI) {
        rifai_tabella_nuovi();
    } else if (logica.passo == SCHEDA_PREZZI) {
        rifai_tabella_prezzi();
    }
}

// Ticks are derived from _da_parte_prezzi alone: a row that was merely unticked comes back ticked,
// unlike in the new-products table. modifica_prezzo restores such rows itself.
void PaginaSmart::rifai_tabella_prezzi() {
    if (logica.passo != SCHEDA_PREZZI) {
        return;
    }
    TabellaPrezzi t = logica.tabella_prezzi();
    // Must list the same prices in the same order as t.righe, since the loop pairs them by
    // position. The pointers are used within this call and what has to last is copied into the
    // keys.
    const std::vector<const VariazionePrezzo*> visibili = logica.prezzi_visibili();
    _anomale_prezzi = t.anomale;
    _chiavi_prezzi.clear();
    std::vector<RigaValori> righe;
    std::vector<bool> spunte;
    for (size_t i = 0; i < t.righe.size(); ++i) {
        const VariazionePrezzo* v = visibili[i];
        _chiavi_prezzi.emplace_back(static_cast<int>(v->indice), v->cod);
        righe.push_back(riga_di_testi(t.righe[i]));
        spunte.push_back(!_da_parte_prezzi.contains(_chiavi_prezzi.back()));
    }
    ModelloTabella* m = prezzi->tabella->modello;
    prezzi->tabella->imposta_dati(INTESTAZIONE_PREZZI(), righe, spunte);
    for (size_t i = 0; i < righe.size(); ++i) {
        // An unticked row here is one set aside, and its grey wins over the orange of an anomalous
        // price.
        if (!spunte[i]) {
            m->imposta_colore_riga(static_cast<int>(i), TENUE);
        } else if (_anomale_prezzi[i]) {
            m->imposta_colore_riga(static_cast<int>(i), ARANCIO);
        }
    }
    _spunte_prezzi();
}

// Counts every unticked row as left out, set aside or not, and puts back the set-aside rows that
// have been ticked.
void PaginaSmart::_spunte_prezzi() {
    ModelloTabella* m = prezzi->tabella->modello;
    const std::vector<bool> spunte = m->spunte();
    int fuori = 0;
    for (size_t i = 0; i < spunte.size() && i < _chiavi_prezzi.size(); ++i) {
        if (!spunte[i]) {
            ++fuori;
        } else if (_da_parte_prezzi.erase(_chiavi_prezzi[i]) > 0) {
            m->imposta_colore_riga(static_cast<int>(i), _anomale_prezzi[i] ? ARANCIO : QString());
        }
    }
    prezzi->nota->setText(logica.nota_prezzi(fuori));
    prezzi->strumenti.rimetti->setEnabled(!_da_parte_prezzi.empty());
    _aggiorna_azioni();
    _abilita_modifica_prezzi();
}

void PaginaSmart::_abilita_modifica_prezzi() {
    TabellaDati* t = prezzi->tabella;
    prezzi->strumenti.modifica->setEnabled(t->righe_selezionate().size() == 1);
    // The empty last set means that no price row is skipped, whereas the other table passes its
    // rows without a price.
    prezzi->strumenti.non_caricare->setEnabled(
        !scelta_non_caricare(t->righe_visibili(), t->modello->spunte(), t->righe_selezionate(), {})
             .righe.empty());
}

// Works like tieni_fuori_nuovi, but remembers keys in place of product indexes, so that a price
// set aside is found again wherever a rebuild places it.
void PaginaSmart::tieni_fuori_prezzi() {
    TabellaDati* t = prezzi->tabella;
    ModelloTabella* m = t->modello;
    const std::vector<int> visibili = t->righe_visibili();
    const SceltaNonCaricare scelta =
        scelta_non_caricare(visibili, m->spunte(), t->righe_selezionate(), {});
    if (scelta.righe.empty()) {
        return;
    }
    for (int r : scelta.righe) {
        _da_parte_prezzi.insert(_chiavi_prezzi[static_cast<size_t>(r)]);
        m->imposta_colore_riga(r, TENUE);
    }
    m->imposta_tutte(false, scelta.righe);
    // As the ticks named the prices to leave out, the other visible rows are ticked again, except
    // those set aside before.
    if (scelta.da_spunte) {
        std::vector<int> altre;
        for (int r : visibili) {
            if (!_da_parte_prezzi.contains(_chiavi_prezzi[static_cast<size_t>(r)])) {
                altre.push_back(r);
            }
        }
        m->imposta_tutte(true, altre);
    }
    t->vista->clearSelection();
    _spunte_prezzi();
    _abilita_modifica_prezzi();
}

// Emptying the set is enough, because the rebuild takes the ticks from it and does not save those
// on screen.
void PaginaSmart::rimetti_prezzi() {
    _da_parte_prezzi.clear();
    rifai_tabella_prezzi();
}

void PaginaSmart::modifica_prezzo(std::optional<int> indice) {
    if (!indice) {
        const std::vector<int> scelte = prezzi->tabella->righe_selezionate();
        if (scelte.size() != 1) {
            messagebox().showinfo(QStringLiteral("Modifica prezzo"), UNA_RIGA);
            return;
        }
        indice = scelte.front();
    }
    // The row has to exist both in logica's present list, which the dialog reads, and in the keys
    // of the table on screen.
    if (*indice < 0 || static_cast<size_t>(*indice) >= logica.prezzi_visibili().size() ||
        static_cast<size_t>(*indice) >= _chiavi_prezzi.size()) {
        return;
    }
    if (!correggi_prezzo_dialogo(*indice)) {
        return;
    }
    // Read before the rebuild, which would tick again the rows that were unticked without being
    // set aside.
    const std::vector<int> tolte = come_vettore(esclusi_prezzi());
    rifai_tabella_prezzi();
    std::vector<int> ancora;
    const int n = prezzi->tabella->modello->rowCount();
    // The rebuilt table may be shorter: with rows 1 and 5 unticked before and five rows now, just
    // row 1 is unticked again.
    for (int r : tolte) {
        if (r < n) {
            ancora.push_back(r);
        }
    }
    if (!ancora.empty()) {
        prezzi->tabella->modello->imposta_tutte(false, ancora);
    }
}

// ---- Equal prices ------------------------------------------------------------------------------

void PaginaSmart::_prepara_ricalcolo() {
    prezzi->lbl_quali->setText(
        QStringLiteral("Quali %1 aggiornare").arg(etichetta_tag_impostazione(1)));
    const bool uguali = !logica.a.uguali.empty();
    prezzi->box_uguali->setVisible(uguali);
    if (!uguali) {
        return;
    }
    // setText emits textChanged as typing does. Unblocked, _cambio_uguali would copy half-updated
    // controls back into logica and rebuild the table while the box is still being filled.
    _blocco_uguali = true;
    prezzi->calcolo->imposta_valore(
        logica.molt_modo == QStringLiteral("margine") ? MARGINE_SMART : MOLTIPLICATORE_SMART,
        false);
    prezzi->valore->setText(logica.molt_testo);
    prezzi->esempio->setText(logica.esempio_prezzo());
    _blocco_uguali = false;
}

void PaginaSmart::_cambio_uguali() {
    if (_blocco_uguali) {
        return;
    }
    // Leaving out the first letter makes the test match "Margine %" whether or not it is
    // capitalised; any other label means the multiplier.
    logica.molt_modo = prezzi->calcolo->valore().contains(QStringLiteral("argine"))
                           ? QStringLiteral("margine")
                           : QStringLiteral("moltiplicatore");
    logica.molt_testo = prezzi->valore->text();
    // Mode and text are stored first, so that both recalculations, the example and the rebuilt
    // table follow the new input.
    logica.applica_prezzi_fallback();
    logica.applica_moltiplicatore_uguali();
    prezzi->esempio->setText(logica.esempio_prezzo());
    rifai_tabella_prezzi();
}

// ---- Tag 1 choice ------------------------------------------------------------------------------

void PaginaSmart::aggiorna_scelta_marchi() {
    // An empty optional means no filter on Tag 1, which is different from an optional holding an
    // empty set.
    prezzi->lbl_scelta->setText(logica.marchi_scelti ? logica.testo_marchi_scelti()
                                                     : QStringLiteral("Tutti i marchi"));
}

void PaginaSmart::scegli_marchi() {
    const QString tag = etichetta_tag_impostazione(1);
    const QString titolo = QStringLiteral("Scegli %1").arg(tag);
    if (!logica.a.ha_marchio) {
        messagebox().showinfo(titolo,
                              QStringLiteral("In questo file non c'è una colonna %1.").arg(tag));
        return;
    }
    const std::vector<ConteggioMarchio> conteggi = conteggi_marchi(logica.prodotti_per_marchi());
    if (conteggi.empty()) {
        messagebox().showinfo(titolo,
                              QStringLiteral("Non trovo valori di %1 in questo file.").arg(tag));
        return;
    }
    QSet<QString> preselezionati;
    // With no filter in force every value starts ticked; otherwise just those in the current
    // choice.
    for (const ConteggioMarchio& c : conteggi) {
        if (!logica.marchi_scelti || logica.marchi_scelti->contains(c.chiave)) {
            preselezionati.insert(c.chiave);
        }
    }
    QSet<QString> noti;
    for (const QString& m : dati_master()->marchi_esistenti) {
        noti.insert(norm_marchio(Valore(m)));
    }
    auto* dialogo = new DialogoMarchi(this, QStringLiteral("%1 da importare").arg(tag), conteggi,
                                      preselezionati, noti);
    if (dialogo->exec() != QDialog::Accepted) {
        return;
    }
    const QSet<QString> scelti = dialogo->selezione();
    // conteggi cannot be empty here, which matters because all_of is true on an empty range.
    // Example: with three values, choosing all three clears the filter, choosing two stores those
    // two, and choosing none stores an empty set.
    const bool tutti =
        std::all_of(conteggi.begin(), conteggi.end(),
                    [&](const ConteggioMarchio& c) { return scelti.contains(c.chiave); });
    if (tutti) {
        logica.marchi_scelti.reset();
    } else {
        logica.marchi_scelti = scelti;
    }
    _dopo_cambio_marchi();
}

void PaginaSmart::azzera_marchi() {
    logica.marchi_scelti.reset();
    _dopo_cambio_marchi();
}

// Both rebuilds are requested, but each returns unless its own step is showing, so at most one
// table is rebuilt. The actions are refreshed last, on the new ticks.
void PaginaSmart::_dopo_cambio_marchi() {
    impostazioni->aggiorna_etichette_marchi();
    aggiorna_scelta_marchi();
    rifai_tabella_nuovi();
    rifai_tabella_prezzi();
    _aggiorna_azioni();
}

// ---- Correction dialogs ------------------------------------------------------------------------

bool PaginaSmart::correggi_nuovo_dialogo(int idx) {
    // A product that is no longer found gives false, which the caller treats like a cancelled
    // dialog.
    const NuovoProdottoSmart* prodotto = logica.prodotto_per_idx(idx);
    if (prodotto == nullptr) {
        return false;
    }
    auto* dialogo = new DialogoCorreggiNuovo(this, logica, *prodotto);
    return dialogo->exec() == QDialog::Accepted;
}

// The position is looked up in a list fetched now, so it must come from a table built on the same
// visible prices; out of range counts as not saved.
bool PaginaSmart::correggi_prezzo_dialogo(int posizione) {
    const std::vector<const VariazionePrezzo*> visibili = logica.prezzi_visibili();
    if (posizione < 0 || static_cast<size_t>(posizione) >= visibili.size()) {
        return false;
    }
    auto* dialogo = new DialogoCorreggiPrezzo(this, logica, posizione,
                                              *visibili[static_cast<size_t>(posizione)]);
    return dialogo->exec() == QDialog::Accepted;
}
