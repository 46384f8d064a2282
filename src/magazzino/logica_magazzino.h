#pragma once

#include "catalogo/prodotti_master.h"
#include "catalogo/reparti_iva.h"
#include "magazzino/export_giacenze.h"
#include "magazzino/foglio_verifica.h"
#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class Contesto;

// Stock lives in three columns of `Prodotti`: managed or not (25, "Sì"/"No"), alarm threshold
// (26) and quantity (27). LogicaMagazzino holds the products of the working workbook, finds
// them by text, stock state, category and tags, changes those three columns in memory (one
// product, the selected rows or everything the last search found) and writes the pending
// edits back through the product editor's writer. One object per main window, shared by the
// stock pages, so an edit made on one page is seen on the other; the same records feed the
// stock CSV files and the matching of invoice lines. Saving records no action-log entry: the
// stock columns are carried to the service by the CSV files, not by the product export.

// The state filter, in menu order.
inline const QStringList STATI_FILTRO = {
    QStringLiteral("Tutti"), QStringLiteral("Attivi a magazzino"), QStringLiteral("Sotto soglia"),
    QStringLiteral("Esauriti"), QStringLiteral("Non gestiti")};

// The columns of the stock table.
inline const QStringList INTESTAZIONE_GIACENZE = {
    QStringLiteral("ID"),        QStringLiteral("Barcode"), QStringLiteral("Descrizione"),
    QStringLiteral("Magazzino"), QStringLiteral("Soglia"),  QStringLiteral("Giacenza"),
    QStringLiteral("Stato")};

// The states of one product, as stato_giacenza_riga gives them.
inline const QString STATO_NON_GESTITO = QStringLiteral("Non gestito");
inline const QString STATO_ESAURITO = QStringLiteral("Esaurito");
inline const QString STATO_SOTTO_SOGLIA = QStringLiteral("Sotto soglia");
inline const QString STATO_GIACENZA_OK = QStringLiteral("Ok");

// The two bulk number actions: the action in words (for the confirmation), the dialog's title
// and its question.
struct TestoNumero {
    QString azione;
    QString titolo;
    QString domanda;
};
// Keys "giacenza" and "soglia".
const std::map<QString, TestoNumero>& TESTI_NUMERO();

// What every stock filter reads: the search text trimmed and in lower case, the state (one of
// STATI_FILTRO), the category code (empty for all), the chosen tags (tag number → value), the
// brand (empty when none is chosen) with its label, and the filter in words (empty when
// nothing is chosen).
struct ParametriFiltro {
    QString q;
    QString stato = STATI_FILTRO.at(0);
    QString cat;
    std::map<int, QString> tag_scelti;
    QString marchio;
    QString marchio_lbl;
    QString descrizione;
};

ParametriFiltro
parametri_filtro(const QString& testo = {}, const QString& stato = STATI_FILTRO.at(0),
                 const QString& etichetta_categoria = QStringLiteral("Tutte le categorie"),
                 const MenuAnagrafica& mappa_categorie = {},
                 const std::map<int, QString>& tag_scelti = {});

// A stock number as the pages show it: empty for nothing (or a text that is no number), the
// digits of a whole number, otherwise at most three decimals with a decimal comma (12.5 gives
// "12,5", 0.3333 "0,333", 7.0 "7"). The CSV form with a comma in place of the point.
QString fmt_numero_giacenza(const Valore& v);
QString fmt_numero_giacenza(std::optional<double> n);

// "Non gestito", "Esaurito" (no quantity, or at most 0, whatever the threshold), "Sotto soglia"
// (a threshold is set and the quantity is at most it) or "Ok", in that order.
QString stato_giacenza_riga(const RigaValori& riga);

// What the page asks when a bulk number is typed: (title, question) → the typed text, or
// nothing when the user cancels.
using ChiediNumero = std::function<std::optional<QString>(const QString&, const QString&)>;

// A warning for the user: (title, text).
using AvvisoMagazzino = std::pair<QString, QString>;

class LogicaMagazzino {
public:
    // The most rows the stock table shows.
    static constexpr int MAX_RISULTATI = 800;

    // The products of the working workbook, in sheet order; empty until read. Each record's
    // `mod` holds the stock columns changed since the last read or save (no `prima` is kept:
    // discarding edits means reading the workbook again).
    std::vector<RecordProdotto> records;
    // The products of the last search, in sheet order: row i of the stock table is trovati[i].
    // They point into `records`.
    std::vector<RecordProdotto*> trovati;

    // ---- Loading ----
    // The job body: the products of the workbook at `percorso` (taken on the interface thread,
    // usually percorso_listino_lavoro()). A missing workbook gives nothing and no name; one
    // that cannot be read gives its name among the unreadable. Touches no object.
    static ProdottiLetti carica(const QString& percorso);
    // On the interface thread once the job has returned: the read products replace `records`
    // in one assignment (pending edits and the last search go); gives the unreadable names.
    QStringList usa_caricati(ProdottiLetti letti);
    // Replaces `records` (the last search is dropped). An empty list empties the memory.
    void usa_records(std::vector<RecordProdotto> nuovi);

    // ---- Pending edits ----
    bool ha_modifiche() const;
    // ("⚠ Modifiche non salvate: {n} prodotti", "arancio") or ("Nessuna modifica in sospeso",
    // "tenue").
    std::pair<QString, QString> testo_pendenti() const;

    // ---- Menus ----
    // "Tutte le categorie" → "", the registry's active categories, then the codes the
    // products hold and the registry lacks, as "{codice} · (non in anagrafica)".
    MenuAnagrafica mappa_categorie() const;
    // For tags 1..5, each trimmed non-empty value with the number of products holding it.
    std::map<int, std::map<QString, int>> valori_tag() const;

    // ---- One cell ----
    // Sets column `colonna` (from 1) of the record by the editor's cell equality; true when
    // the cell changed (its column is then pending).
    static bool imposta(RecordProdotto& r, int colonna, const Valore& valore);

    // ---- Search ----
    // The products passing the filter, in sheet order, and how many products not marked for
    // deletion are managed (counted before the filters). Changes nothing.
    std::pair<std::vector<RecordProdotto*>, int> filtra(const ParametriFiltro& p);
    // The same, kept in `trovati` with its count text.
    const std::vector<RecordProdotto*>& cerca(const ParametriFiltro& p);
    // "{n} prodotti[ (in tabella i primi 800)][ · filtro: …] · {attivi} attivi a magazzino"
    // of the last search; empty before the first.
    QString testo_conteggio() const;
    // The count of the verification tab: "Nessun prodotto caricato." or "{n} prodotti nel
    // foglio[ · {descrizione}]".
    QString testo_conteggio_verifica(const ParametriFiltro& p);
    // ID, barcode 1, description, "Sì"/"No", threshold, quantity, state.
    static QStringList riga_tabella(const RecordProdotto& r);
    // The records at those rows of `trovati` (rows out of range ignored, each once).
    std::vector<RecordProdotto*> scelti(const std::vector<int>& indici) const;

    // ---- Bulk actions ----
    // The selected records when there are any; else, after a question naming the filter, every
    // product of the last search; empty when there is nothing or the user says no.
    std::vector<RecordProdotto*> bersaglio(const std::vector<RecordProdotto*>& selezionati,
                                           const QString& azione,
                                           const QString& descrizione_filtro = {}) const;
    // Turns management on or off for the target; true when there was a target.
    bool blocco_magazzino(bool gestito, const std::vector<RecordProdotto*>& selezionati,
                          const QString& descrizione_filtro = {});
    // Sets the quantity ("giacenza", which also turns management on) or the threshold
    // ("soglia") of the target to the number typed; true when something was set.
    bool blocco_numero(const QString& campo, const std::vector<RecordProdotto*>& selezionati,
                       const ChiediNumero& chiedi_numero, const QString& descrizione_filtro = {});
    // The dialog of one product: management follows the tick, an empty field clears its cell.
    // Nothing when applied; the warning when a number is refused (the record stays as it was).
    static std::optional<AvvisoMagazzino> modifica_riga(RecordProdotto& r, bool gestito,
                                                        const QString& testo_soglia,
                                                        const QString& testo_qta);

    // ---- Save ----
    // Asks, then writes the pending stock cells into the working workbook through salva_file
    // (dated backup, row check, changed cells only, one atomic replace). True when written; on
    // any failure the user is told and every edit stays pending.
    bool salva(Contesto& ctx);

    // ---- Stock CSV files (csv_magazzino.cpp) ----
    // The products to write (not marked for deletion, in sheet order; only the managed ones
    // unless `quali` is "Tutti i prodotti") and the key mode: "barcode" for "Barcode di
    // Vendita", else "id".
    std::pair<std::vector<const RecordProdotto*>, QString> csv_selezione_export(
        const QString& quali = QStringLiteral("Attivi a magazzino"),
        const QString& identificatore = QStringLiteral("Barcode di Vendita")) const;
    // The import instructions of the service for a file of `dove` ("Giacenze" or "Movimenti").
    static QString msg_import_csv_cassa(const QString& modo, const QString& dove);
    // Writes the stock levels CSV: (status text, path), or nothing when no file was written.
    std::optional<std::pair<QString, QString>>
    esporta_csv(const QString& quali = QStringLiteral("Attivi a magazzino"),
                const QString& identificatore = QStringLiteral("Barcode di Vendita")) const;
    // Writes the stock movements CSV: (status text, path), or nothing.
    std::optional<std::pair<QString, QString>> esporta_csv_movimenti(
        const QString& tipo_menu = QStringLiteral("Carico"),
        const QString& scelta_qta = QStringLiteral("Quantità fissa"), const QString& testo_qta = {},
        const QString& nota = {}, const QString& quali = QStringLiteral("Attivi a magazzino"),
        const QString& identificatore = QStringLiteral("Barcode di Vendita")) const;

    // ---- Shelf verification workbook (foglio_verifica.cpp) ----
    // Writes the workbook of the products of the filter (asking where); true when written.
    bool foglio_verifica(const ParametriFiltro& p);
    // Reads a filled workbook (asking for it without a path) and, after a question, puts its
    // counts among the pending edits; true when values were applied.
    bool importa_foglio_verifica(const std::optional<QString>& percorso = std::nullopt);
    // The barcode index of the products in memory not marked for deletion.
    IndiceBarcode indice_barcode();

    // ---- Stock export of the service (export_giacenze.cpp) ----
    // Reads the service's stock export (asking for it without a path) and copies managed flag,
    // threshold and quantity into the pending edits of the products matched by barcode 1, then
    // by ID; true when the file was read and applied, even when nothing matched.
    bool importa_file(const std::optional<QString>& percorso = std::nullopt);

private:
    // Reads the working workbook when nothing is in memory yet.
    void assicura_caricati();

    QString conteggio_;
};
