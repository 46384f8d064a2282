#pragma once

#include "piattaforma/valore.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <compare>
#include <map>
#include <optional>
#include <vector>

class QStackedLayout;
class QTableView;
class StatoVuoto;

// The one table of the interface: plain rows of values in a model, shown through a sorting and
// filtering layer. Every row number that goes in or out is the row's position in the list handed
// to the table (a source row), whatever the sort and the filter show.

// The sort key of one cell: numbers (group 0) before texts (group 1), then by number, then by
// case-folded text.
struct ChiaveOrdine {
    int gruppo = 1;
    double numero = 0;
    QString testo;
    std::partial_ordering operator<=>(const ChiaveOrdine& altra) const;
    bool operator==(const ChiaveOrdine& altra) const = default;
};

// The text a table cell shows for a value: empty for nothing, else the value's text form.
QString testo_cella_vista(const Valore& valore);

// The key of a data cell. A value handed over as a number is keyed by its value. A text is
// trimmed, its points deleted and its commas turned into decimal points: when that reads as a
// number ("1.234,50" gives 1234.5, "1.5" gives 15) it is keyed by it, else by its folded text.
ChiaveOrdine chiave_valore(const Valore& valore);

class ModelloTabella : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModelloTabella(const QStringList& intestazioni = {},
                            const std::vector<RigaValori>& righe = {}, bool con_spunte = false,
                            const std::map<int, Qt::Alignment>& allineamenti = {},
                            QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& indice, int ruolo = Qt::DisplayRole) const override;
    QVariant headerData(int sezione, Qt::Orientation verso,
                        int ruolo = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;
    // Only a tick-state change of the tick column is carried out (through imposta_spunta).
    bool setData(const QModelIndex& indice, const QVariant& valore, int ruolo) override;

    // Replaces titles and rows in one reset; ticks become `spunte` (one per row) or all true,
    // and the row colours are cleared.
    void imposta_dati(const QStringList& intestazioni, const std::vector<RigaValori>& righe,
                      const std::optional<std::vector<bool>>& spunte = std::nullopt);

    const RigaValori& riga(int i) const { return righe_.at(static_cast<std::size_t>(i)); }
    const std::vector<RigaValori>& righe() const { return righe_; }
    const QStringList& _intestazioni() const { return intestazioni_; }
    bool _con_spunte() const { return con_spunte_; }

    // A palette role name gives row i that text colour; an empty name removes it.
    void imposta_colore_riga(int i, const QString& nome_colore = {});
    // The palette role of a row's colour; empty when it has none.
    QString colore_riga(int i) const { return colori_.value(i); }

    std::vector<bool> spunte() const { return spunte_; }
    // Sets one tick; emits `spunte_cambiate` only when it changed.
    void imposta_spunta(int i, bool valore);
    // Sets every tick, or those of the rows in `indici`; emits `spunte_cambiate` once.
    void imposta_tutte(bool valore, const std::optional<std::vector<int>>& indici = std::nullopt);
    // The ticked rows, ascending.
    std::vector<int> indici_spuntati() const;

    // The sort key of one cell of the model.
    ChiaveOrdine chiave(const QModelIndex& indice) const;
    // chiave(a) < chiave(b), without copying the keys.
    bool minore(const QModelIndex& a, const QModelIndex& b) const;

    // The data column of a model column; -1 for the tick column.
    int colonna_dati(int colonna_modello) const { return colonna_modello - (con_spunte_ ? 1 : 0); }
    // The text of one data cell as shown.
    QString testo(int riga, int colonna_dati) const;
    // True when the case-folded shown text of one of the model columns `colonne` (every column
    // when empty) of row `riga` contains `piegato`, itself already folded.
    bool contiene(int riga, const QString& piegato, const std::vector<int>& colonne) const;

signals:
    void spunte_cambiate();

private:
    void ripulisci_cache();
    void prepara_piegati() const;
    // The keys of data column `colonna`, made on first use.
    const std::vector<ChiaveOrdine>& chiavi_colonna(int colonna) const;

    QStringList intestazioni_;
    std::vector<RigaValori> righe_;
    bool con_spunte_;
    std::vector<bool> spunte_;
    std::map<int, Qt::Alignment> allineamenti_;
    QHash<int, QString> colori_;

    // The keys of the one data column sorted last, made at its first comparison and dropped
    // with the rows; the folded text of every row, its cells joined by a separator, made at the
    // first search and dropped with the rows.
    mutable int colonna_chiavi_ = -1;
    mutable std::vector<ChiaveOrdine> chiavi_;
    mutable bool piegati_pronti_ = false;
    mutable QString piegati_;                // every row's folded text, one after the other
    mutable std::vector<qsizetype> inizi_;   // where each row begins in it (and, last, the end)
    mutable std::vector<qsizetype> confini_; // where each cell ends in it
};

class FiltroTabella : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit FiltroTabella(QObject* parent = nullptr);

    // Stores the filter text (trimmed and case-folded; empty clears the filter) and the model
    // columns to search (none: every column), then filters the rows again.
    void imposta_testo(const QString& testo = {},
                       const std::optional<std::vector<int>>& colonne = std::nullopt);
    const QString& testo_filtro() const { return testo_; }

protected:
    bool filterAcceptsRow(int riga, const QModelIndex& parent) const override;
    bool lessThan(const QModelIndex& a, const QModelIndex& b) const override;

private:
    QString testo_;
    std::vector<int> colonne_;
};

class TabellaDati : public QWidget {
    Q_OBJECT
public:
    explicit TabellaDati(const QStringList& intestazioni = {}, bool con_spunte = false,
                         const std::map<int, int>& larghezze = {},
                         const std::map<int, Qt::Alignment>& allineamenti = {},
                         StatoVuoto* stato_vuoto = nullptr,
                         std::optional<int> colonna_elastica = std::nullopt,
                         QWidget* parent = nullptr);

    void imposta_dati(const QStringList& intestazioni, const std::vector<RigaValori>& righe,
                      const std::optional<std::vector<bool>>& spunte = std::nullopt);
    // Hides or shows the tick column; the ticks stay as they are.
    void mostra_spunte(bool visibili);
    void cerca(const QString& testo = {},
               const std::optional<std::vector<int>>& colonne = std::nullopt);
    // The source rows that pass the filter, in the order shown.
    std::vector<int> righe_visibili() const;
    // The source rows of the selected rows, ascending, each once.
    std::vector<int> righe_selezionate() const;
    // Applies the widths, the fixed tick column and the elastic column.
    void _applica_larghezze();

    ModelloTabella* modello;
    FiltroTabella* filtro;
    QTableView* vista;
    StatoVuoto* vuoto;

signals:
    void riga_attivata(int riga);
    void selezione_cambiata();

private:
    void aggiorna_vuoto();

    std::map<int, int> larghezze_;
    std::optional<int> colonna_elastica_;
    bool spunte_visibili_ = true;
    QStackedLayout* pila_;
};
