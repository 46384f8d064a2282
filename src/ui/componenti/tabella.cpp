/*
 * A searchable, sortable table in three layers: a model that holds the rows, their ticks and
 * colours, a proxy that filters and sorts, and a widget that shows either the view or a
 * placeholder. The proxy leaves the real work to the model, which keeps two caches built on
 * demand: the sort keys of one column, and the folded text of all rows. Both depend on the rows
 * and must be dropped whenever those are replaced. Row numbers given to callers are source rows,
 * whatever the sorting or search; column numbers need care, because an optional tick column shifts
 * the data columns by one.
 */
#include "ui/componenti/tabella.h"

#include "catalogo/anagrafiche.h"
#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "ui/componenti/sezioni.h"
#include "ui/tema/gestore_tema.h"

#include <QColor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStackedLayout>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Joins the folded cells of a row in the text the search runs on.
constexpr QChar SEPARATORE(u'\x1f');

constexpr int ALTEZZA_RIGA = 34;
constexpr int LARGHEZZA_SPUNTE = 44;

// Folds a text in place by full case folding; a plain ASCII text, the usual case, is folded
// here without going through ICU (in ASCII, folding only lowers A to Z).
void piega_qui(QString& testo) {
    // Read through a const view, so that a text shared with others is not copied just to be looked
    // at. One character outside ASCII sends the whole text to the full folding.
    for (const QChar c : std::as_const(testo)) {
        if (c.unicode() >= 0x80) {
            testo = piega_maiuscole(testo);
            return;
        }
    }
    for (QChar& c : testo) {
        if (c.unicode() >= u'A' && c.unicode() <= u'Z') {
            c = QChar(c.unicode() + (u'a' - u'A'));
        }
    }
}

QString piega(QString testo) {
    piega_qui(testo);
    return testo;
}

} // namespace

std::partial_ordering ChiaveOrdine::operator<=>(const ChiaveOrdine& altra) const {
    // Group first, then number, then text: numeric keys carry no text and text keys carry 0, so
    // within a group only one field decides. The order is partial because `numero` is a double;
    // `chiave_valore` never puts a not-a-number there.
    if (auto c = gruppo <=> altra.gruppo; c != 0) {
        return c;
    }
    if (auto c = numero <=> altra.numero; c != 0) {
        return c;
    }
    return testo.compare(altra.testo) <=> 0;
}

QString testo_cella_vista(const Valore& valore) {
    return valore.vuoto() ? QString() : testo_valore(valore);
}

ChiaveOrdine chiave_valore(const Valore& valore) {
    // Numbers are keyed by value: keyed by their text, 2.5 would read as 25 once its point
    // went, and 10.0 as 100. A not-a-number has no place among numbers and sorts as its text.
    if (valore.e_numero() && !std::isnan(valore.numero())) {
        return {0, valore.numero(), {}};
    }
    const QString mostrato = testo_cella_vista(valore);
    // Text is read with points as thousands separators and a comma as the decimal mark: "1.234,50"
    // becomes "1234,50", then "1234.50", and if that parses it sorts as 1234.5 among the true
    // numbers.
    QString pulito = mostrato.trimmed();
    pulito.remove(QLatin1Char('.'));
    pulito.replace(QLatin1Char(','), QLatin1Char('.'));
    if (const std::optional<double> n = leggi_decimale(pulito); n && !std::isnan(*n)) {
        return {0, *n, {}};
    }
    // Group 1 puts texts after all numbers in ascending order; folding gives "Rossi" and "ROSSI"
    // the same key.
    return {1, 0, piega(mostrato)};
}

// ---- ModelloTabella ----

ModelloTabella::ModelloTabella(const QStringList& intestazioni,
                               const std::vector<RigaValori>& righe, bool con_spunte,
                               const std::map<int, Qt::Alignment>& allineamenti, QObject* parent)
    : QAbstractTableModel(parent), intestazioni_(intestazioni), righe_(righe),
      con_spunte_(con_spunte), spunte_(righe.size(), true), allineamenti_(allineamenti) {
    // Coloured rows take the new palette's colour at once.
    connect(&tema(), &GestoreTema::cambiato, this, [this] {
        // `colori_` holds colour names that `data` resolves at each request, so asking the views
        // to repaint is enough.
        const int ultima = columnCount() - 1;
        for (auto it = colori_.cbegin(); it != colori_.cend(); ++it) {
            emit dataChanged(index(it.key(), 0), index(it.key(), ultima), {Qt::ForegroundRole});
        }
    });
}

// A flat table: a valid parent is a cell, and cells have no children.
int ModelloTabella::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(righe_.size());
}

int ModelloTabella::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(intestazioni_.size()) + (con_spunte_ ? 1 : 0);
}

QString ModelloTabella::testo(int riga, int colonna_dati) const {
    const RigaValori& r = righe_[static_cast<std::size_t>(riga)];
    // A row may be shorter than the headings; its absent cells read as empty. The row number is
    // not checked here, so callers must pass a valid one.
    if (colonna_dati < 0 || static_cast<std::size_t>(colonna_dati) >= r.size()) {
        return {};
    }
    return testo_cella_vista(r[static_cast<std::size_t>(colonna_dati)]);
}

QVariant ModelloTabella::data(const QModelIndex& indice, int ruolo) const {
    if (!indice.isValid() || indice.row() >= rowCount() || indice.column() >= columnCount()) {
        return {};
    }
    const int colonna = colonna_dati(indice.column());
    // A negative data column means the tick column, which answers only for its check state and
    // shows no text.
    if (colonna < 0) {
        if (ruolo == Qt::CheckStateRole) {
            return static_cast<int>(
                spunte_[static_cast<std::size_t>(indice.row())] ? Qt::Checked : Qt::Unchecked);
        }
        return {};
    }
    switch (ruolo) {
    case Qt::DisplayRole:
        return testo(indice.row(), colonna);
    case Qt::TextAlignmentRole: {
        const auto it = allineamenti_.find(colonna);
        // Only the horizontal part of a configured alignment counts; the vertical one is always
        // centred.
        const Qt::Alignment orizzontale =
            it != allineamenti_.end() ? (it->second & Qt::AlignHorizontal_Mask) : Qt::AlignLeft;
        return static_cast<int>(orizzontale | Qt::AlignVCenter);
    }
    case Qt::ForegroundRole: {
        const auto it = colori_.constFind(indice.row());
        if (it == colori_.cend()) {
            return {};
        }
        const QColor colore(tema().colore(*it));
        // A name that gives no valid colour returns an empty value, which leaves the view's usual
        // text colour.
        return colore.isValid() ? QVariant(colore) : QVariant();
    }
    default:
        return {};
    }
}

QVariant ModelloTabella::headerData(int sezione, Qt::Orientation verso, int ruolo) const {
    if (verso != Qt::Horizontal || ruolo != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(sezione, verso, ruolo);
    }
    const int colonna = colonna_dati(sezione);
    if (colonna < 0 || colonna >= intestazioni_.size()) {
        return QString();
    }
    return intestazioni_[colonna];
}

Qt::ItemFlags ModelloTabella::flags(const QModelIndex& indice) const {
    if (!indice.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (colonna_dati(indice.column()) < 0) {
        f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

bool ModelloTabella::setData(const QModelIndex& indice, const QVariant& valore, int ruolo) {
    // Ticks are the only thing a view can write. A partially checked value counts as not ticked.
    if (!indice.isValid() || ruolo != Qt::CheckStateRole || colonna_dati(indice.column()) >= 0) {
        return false;
    }
    imposta_spunta(indice.row(), valore.toInt() == Qt::Checked);
    return true;
}

void ModelloTabella::ripulisci_cache() {
    // -1 matches no data column, so the next sort builds its keys again.
    colonna_chiavi_ = -1;
    chiavi_.clear();
    piegati_pronti_ = false;
    piegati_.clear();
    inizi_.clear();
    confini_.clear();
}

void ModelloTabella::imposta_dati(const QStringList& intestazioni,
                                  const std::vector<RigaValori>& righe,
                                  const std::optional<std::vector<bool>>& spunte) {
    beginResetModel();
    intestazioni_ = intestazioni;
    righe_ = righe;
    // Ticks are taken only when there is exactly one per row; otherwise every row starts ticked.
    spunte_ =
        spunte && spunte->size() == righe.size() ? *spunte : std::vector<bool>(righe.size(), true);
    // Colours are stored by row number and would land on unrelated new rows. They and the caches
    // go before `endResetModel`, since the proxy and the view may ask for the new rows as soon as
    // it signals.
    colori_.clear();
    ripulisci_cache();
    endResetModel();
}

void ModelloTabella::imposta_colore_riga(int i, const QString& nome_colore) {
    if (i < 0 || i >= rowCount()) {
        return;
    }
    if (nome_colore.isEmpty()) {
        colori_.remove(i);
    } else {
        colori_.insert(i, nome_colore);
    }
    // Without columns there is no valid index to report.
    if (columnCount() > 0) {
        emit dataChanged(index(i, 0), index(i, columnCount() - 1), {Qt::ForegroundRole});
    }
}

void ModelloTabella::imposta_spunta(int i, bool valore) {
    // Setting the value a row already has emits nothing, so a slot that writes the same tick back
    // does not start a loop.
    if (i < 0 || i >= rowCount() || spunte_[static_cast<std::size_t>(i)] == valore) {
        return;
    }
    spunte_[static_cast<std::size_t>(i)] = valore;
    // Ticks are kept, and `spunte_cambiate` emitted, even when the model has no tick column; only
    // the cell update depends on it.
    if (con_spunte_) {
        const QModelIndex cella = index(i, 0);
        emit dataChanged(cella, cella, {Qt::CheckStateRole});
    }
    emit spunte_cambiate();
}

void ModelloTabella::imposta_tutte(bool valore, const std::optional<std::vector<int>>& indici) {
    if (indici) {
        // Indices out of range are skipped, and rows not listed keep their ticks.
        for (const int i : *indici) {
            if (i >= 0 && i < rowCount()) {
                spunte_[static_cast<std::size_t>(i)] = valore;
            }
        }
    } else {
        std::fill(spunte_.begin(), spunte_.end(), valore);
    }
    if (con_spunte_ && rowCount() > 0) {
        // One range over all rows, even when few were listed, so the views get a single update
        // instead of one per row.
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
    }
    emit spunte_cambiate();
}

std::vector<int> ModelloTabella::indici_spuntati() const {
    std::vector<int> spuntati;
    for (std::size_t i = 0; i < spunte_.size(); ++i) {
        if (spunte_[i]) {
            spuntati.push_back(static_cast<int>(i));
        }
    }
    return spuntati;
}

const std::vector<ChiaveOrdine>& ModelloTabella::chiavi_colonna(int colonna) const {
    // A sort compares each row many times: the column's keys are made once.
    if (colonna_chiavi_ != colonna) {
        // The cache holds one column at a time, and the returned reference points into it: asking
        // for another column refills it. `colonna` must not be negative, which both callers check
        // first.
        chiavi_.clear();
        chiavi_.reserve(righe_.size());
        for (const RigaValori& r : righe_) {
            chiavi_.push_back(static_cast<std::size_t>(colonna) < r.size()
                                  ? chiave_valore(r[static_cast<std::size_t>(colonna)])
                                  : ChiaveOrdine{});
        }
        colonna_chiavi_ = colonna;
    }
    return chiavi_;
}

ChiaveOrdine ModelloTabella::chiave(const QModelIndex& indice) const {
    if (!indice.isValid() || indice.row() >= rowCount()) {
        return {};
    }
    const int colonna = colonna_dati(indice.column());
    if (colonna < 0) {
        // Ticks change without clearing the caches, so their keys are made on the spot; in
        // ascending order unticked rows come first.
        return {0, spunte_[static_cast<std::size_t>(indice.row())] ? 1.0 : 0.0, {}};
    }
    return chiavi_colonna(colonna)[static_cast<std::size_t>(indice.row())];
}

bool ModelloTabella::minore(const QModelIndex& a, const QModelIndex& b) const {
    const int colonna = colonna_dati(a.column());
    // The tick column, mismatched columns and invalid indices take the slower way through
    // `chiave`, which handles each of them.
    if (colonna < 0 || colonna != colonna_dati(b.column()) || !a.isValid() || !b.isValid() ||
        a.row() >= rowCount() || b.row() >= rowCount()) {
        return chiave(a) < chiave(b);
    }
    // Compares the cached keys in place; going through `chiave` would copy two of them at every
    // comparison of a sort.
    const std::vector<ChiaveOrdine>& chiavi = chiavi_colonna(colonna);
    return chiavi[static_cast<std::size_t>(a.row())] < chiavi[static_cast<std::size_t>(b.row())];
}

// Builds the search text once, at the first search after the data changed. With rows ("Ab", "c")
// and ("d", "e") the text is "ab", separator, "cd", separator, "e"; `inizi_` holds 0, 4, 7 and
// `confini_`, the end of each cell, holds 2, 4, 5, 7. Nothing separates one row from the next, so
// only `inizi_` tells them apart.
void ModelloTabella::prepara_piegati() const {
    if (piegati_pronti_) {
        return;
    }
    const std::size_t n_righe = righe_.size();
    const auto colonne = static_cast<std::size_t>(intestazioni_.size());
    // One text for all rows: a table of a hundred thousand rows makes one allocation, not one
    // per row. Each cell is folded alone and its end recorded as it is appended.
    piegati_.clear();
    // Only a reservation: a longer text still fits, at the cost of further allocations.
    piegati_.reserve(static_cast<qsizetype>(n_righe) * 96);
    // One entry more than the rows, so that the last row also finds its end at `r + 1`.
    inizi_.assign(n_righe + 1, 0);
    confini_.assign(n_righe * colonne, 0);
    for (std::size_t r = 0; r < n_righe; ++r) {
        inizi_[r] = piegati_.size();
        for (std::size_t c = 0; c < colonne; ++c) {
            if (c > 0) {
                piegati_ += SEPARATORE;
            }
            const QString t = testo(static_cast<int>(r), static_cast<int>(c));
            const bool ascii =
                std::all_of(t.cbegin(), t.cend(), [](QChar ch) { return ch.unicode() < 0x80; });
            if (ascii) {
                // In ASCII, full folding only lowers A to Z.
                const qsizetype da = piegati_.size();
                piegati_ += t;
                // Taken after the append, which may have moved the buffer; only the part just
                // added is folded.
                QChar* dati = piegati_.data();
                for (qsizetype i = da; i < piegati_.size(); ++i) {
                    const char16_t u = dati[i].unicode();
                    if (u >= u'A' && u <= u'Z') {
                        dati[i] = QChar(u + (u'a' - u'A'));
                    }
                }
            } else {
                piegati_ += piega_maiuscole(t);
            }
            // Measured after folding, because full folding can lengthen a text: "ß" becomes "ss".
            confini_[r * colonne + c] = piegati_.size();
        }
    }
    inizi_[n_righe] = piegati_.size();
    piegati_pronti_ = true;
}

// `piegato` must already be folded, since it is compared as it is. `colonne` holds model columns,
// so with ticks the first data column is 1; an empty list means all columns.
bool ModelloTabella::contiene(int riga, const QString& piegato,
                              const std::vector<int>& colonne) const {
    if (riga < 0 || riga >= rowCount()) {
        return false;
    }
    prepara_piegati();
    const auto r = static_cast<std::size_t>(riga);
    const int n = static_cast<int>(intestazioni_.size());
    const bool tutte = colonne.empty();
    const QStringView tutto(piegati_);
    // The separator never comes from a search field: without it in the filter, a match in the
    // row's joined text is a match within one cell.
    if (tutte && !piegato.contains(SEPARATORE)) {
        return tutto.mid(inizi_[r], inizi_[r + 1] - inizi_[r]).contains(piegato);
    }
    const std::size_t base = r * static_cast<std::size_t>(n);
    for (int c = 0; c < n; ++c) {
        if (!tutte &&
            std::find(colonne.begin(), colonne.end(), c + (con_spunte_ ? 1 : 0)) == colonne.end()) {
            continue;
        }
        // A cell starts one past the end of the previous one, to skip the separator. In the
        // example of `prepara_piegati`, the second cell of row 1 starts at 5 + 1 = 6 and ends at
        // 7: "e".
        const qsizetype inizio =
            c == 0 ? inizi_[r] : confini_[base + static_cast<std::size_t>(c) - 1] + 1;
        const qsizetype fine = confini_[base + static_cast<std::size_t>(c)];
        if (tutto.mid(inizio, fine - inizio).contains(piegato)) {
            return true;
        }
    }
    return false;
}

// ---- FiltroTabella ----

FiltroTabella::FiltroTabella(QObject* parent) : QSortFilterProxyModel(parent) {}

void FiltroTabella::imposta_testo(const QString& testo,
                                  const std::optional<std::vector<int>>& colonne) {
    // Folded once here, in the same way as the cells, so each row needs only a plain substring
    // test.
    testo_ = piega(testo.trimmed());
    colonne_ = colonne.value_or(std::vector<int>{});
    // Filtered again as a whole: taking out tens of thousands of rows range by range would
    // have the view follow each range.
    invalidate();
}

bool FiltroTabella::filterAcceptsRow(int riga, const QModelIndex& parent) const {
    // With no search text every row passes, and the folded text is not built at all.
    if (testo_.isEmpty() || parent.isValid()) {
        return true;
    }
    const auto* modello = qobject_cast<const ModelloTabella*>(sourceModel());
    // With a search text set, a source of another type shows no rows.
    return modello != nullptr && modello->contiene(riga, testo_, colonne_);
}

bool FiltroTabella::lessThan(const QModelIndex& a, const QModelIndex& b) const {
    const auto* modello = qobject_cast<const ModelloTabella*>(sourceModel());
    if (modello == nullptr) {
        return QSortFilterProxyModel::lessThan(a, b);
    }
    return modello->minore(a, b);
}

// ---- TabellaDati ----

TabellaDati::TabellaDati(const QStringList& intestazioni, bool con_spunte,
                         const std::map<int, int>& larghezze,
                         const std::map<int, Qt::Alignment>& allineamenti, StatoVuoto* stato_vuoto,
                         std::optional<int> colonna_elastica, QWidget* parent)
    : QWidget(parent), larghezze_(larghezze), colonna_elastica_(colonna_elastica) {
    modello = new ModelloTabella(intestazioni, {}, con_spunte, allineamenti, this);
    filtro = new FiltroTabella(this);
    filtro->setSourceModel(modello);

    vista = new QTableView(this);
    vista->setModel(filtro);
    vista->setAlternatingRowColors(true);
    vista->setShowGrid(false);
    vista->setSelectionBehavior(QAbstractItemView::SelectRows);
    vista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Turns off text editing only; a click on a check box still reaches `setData`.
    vista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vista->setWordWrap(false);
    vista->setTextElideMode(Qt::ElideRight);
    vista->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    vista->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows of one fixed height: nothing measures them, however many there are.
    QHeaderView* righe = vista->verticalHeader();
    righe->hide();
    righe->setSectionResizeMode(QHeaderView::Fixed);
    righe->setMinimumSectionSize(ALTEZZA_RIGA);
    righe->setDefaultSectionSize(ALTEZZA_RIGA);
    QHeaderView* testata = vista->horizontalHeader();
    testata->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    testata->setHighlightSections(false);
    testata->setStretchLastSection(false);
    testata->setSectionResizeMode(QHeaderView::Interactive);
    // Rows come in source order until the user first clicks a header.
    testata->setSortIndicator(-1, Qt::AscendingOrder);
    vista->setSortingEnabled(true);
    // `setSortingEnabled` turns the arrow on, so it must be hidden after that call; the first
    // header click brings it back.
    testata->setSortIndicatorShown(false);
    connect(testata, &QHeaderView::sectionClicked, this,
            [testata] { testata->setSortIndicatorShown(true); });

    // A placeholder passed in changes owner: adding it to the layout below makes it a child of
    // this widget.
    vuoto = stato_vuoto != nullptr
                ? stato_vuoto
                : new StatoVuoto(QStringLiteral("vuoto"), QStringLiteral("Niente da mostrare"));
    pila_ = new QStackedLayout(this);
    pila_->setContentsMargins(0, 0, 0, 0);
    pila_->addWidget(vista);
    pila_->addWidget(vuoto);

    connect(vista, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& indice) {
        // The view's index belongs to the proxy; mapped back, the row matches the data given to
        // `imposta_dati`.
        emit riga_attivata(filtro->mapToSource(indice).row());
    });
    // The selection model was created by `setModel` above. Another `setModel` on the view would
    // replace it, and this connection would no longer follow the selection.
    connect(vista->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit selezione_cambiata(); });
    // The number of rows left can change in any of these ways, and each one may call for swapping
    // the table and the placeholder.
    connect(filtro, &QAbstractItemModel::modelReset, this, &TabellaDati::aggiorna_vuoto);
    connect(filtro, &QAbstractItemModel::rowsInserted, this, &TabellaDati::aggiorna_vuoto);
    connect(filtro, &QAbstractItemModel::rowsRemoved, this, &TabellaDati::aggiorna_vuoto);
    connect(filtro, &QAbstractItemModel::layoutChanged, this, &TabellaDati::aggiorna_vuoto);

    _applica_larghezze();
    aggiorna_vuoto();
}

void TabellaDati::imposta_dati(const QStringList& intestazioni,
                               const std::vector<RigaValori>& righe,
                               const std::optional<std::vector<bool>>& spunte) {
    modello->imposta_dati(intestazioni, righe, spunte);
    // The new data may bring another number of columns, so widths and tick visibility are applied
    // again after the reset.
    _applica_larghezze();
    mostra_spunte(spunte_visibili_);
    aggiorna_vuoto();
}

void TabellaDati::mostra_spunte(bool visibili) {
    spunte_visibili_ = visibili;
    if (modello->_con_spunte()) {
        // Hides the column in the view only: the model keeps its ticks, and column numbers do not
        // shift.
        vista->setColumnHidden(0, !visibili);
    }
}

void TabellaDati::cerca(const QString& testo, const std::optional<std::vector<int>>& colonne) {
    filtro->imposta_testo(testo, colonne);
    aggiorna_vuoto();
}

// Source rows in the order shown on screen, after search and sorting.
std::vector<int> TabellaDati::righe_visibili() const {
    std::vector<int> visibili;
    const int n = filtro->rowCount();
    visibili.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        visibili.push_back(filtro->mapToSource(filtro->index(i, 0)).row());
    }
    return visibili;
}

std::vector<int> TabellaDati::righe_selezionate() const {
    std::vector<int> scelte;
    for (const QModelIndex& indice : vista->selectionModel()->selectedRows()) {
        scelte.push_back(filtro->mapToSource(indice).row());
    }
    // The selection comes in no promised order; callers get ascending source rows without repeats,
    // not the order on screen.
    std::sort(scelte.begin(), scelte.end());
    scelte.erase(std::unique(scelte.begin(), scelte.end()), scelte.end());
    return scelte;
}

void TabellaDati::_applica_larghezze() {
    QHeaderView* testata = vista->horizontalHeader();
    testata->setStretchLastSection(false);
    // `larghezze_` and the elastic column count data columns, while header sections also count the
    // tick column.
    const int scarto = modello->_con_spunte() ? 1 : 0;
    const int n = static_cast<int>(modello->_intestazioni().size());
    if (scarto == 1) {
        testata->setSectionResizeMode(0, QHeaderView::Fixed);
        testata->resizeSection(0, LARGHEZZA_SPUNTE);
    }
    for (int c = 0; c < n; ++c) {
        // Set back to interactive first: a column stretched by an earlier call would not take a
        // fixed width.
        testata->setSectionResizeMode(c + scarto, QHeaderView::Interactive);
        if (const auto it = larghezze_.find(c); it != larghezze_.end()) {
            testata->resizeSection(c + scarto, it->second);
        }
    }
    // With no column chosen the last one stretches: three headings and a tick column give 2, hence
    // section 3. Without headings the value is -1, and the range check below rejects it.
    const int elastica = colonna_elastica_.value_or(n - 1);
    if (n > 0 && elastica >= 0 && elastica < n) {
        testata->setSectionResizeMode(elastica + scarto, QHeaderView::Stretch);
    }
}

void TabellaDati::aggiorna_vuoto() {
    // Counts the rows left by the filter, so a search without matches shows the placeholder too.
    // The cast gives both branches one pointer type.
    pila_->setCurrentWidget(filtro->rowCount() > 0 ? static_cast<QWidget*>(vista) : vuoto);
}
