#pragma once

#include "catalogo/prodotti_master.h"
#include "catalogo/reparti_iva.h"
#include "piattaforma/errori.h"
#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class Contesto;

// The logic behind "Cerca e modifica prodotti", without widgets: every product of the working
// workbook in memory, search and filters, cell changes kept as pending edits against the value
// each cell had when it was read, one product's form, block operations on many products, and
// the save of the changed cells only. One object per main window: the editor page, the
// mass-edit page and the quality-check page share it, so a window has one set of pending
// edits. Everything runs on the interface thread except the reading of the workbook, whose job
// body (carica) touches no object.

// What the product form hands over: per column, a tick (a truth value) for the tick boxes, the
// typed text (or the chosen value) for every other field.
using ValoriModulo = std::map<int, Valore>;

// One row of the results table: ID, description, department, base price, barcode 1 and a tag,
// then the labels "eliminato" and "modificato" that apply.
struct RigaTabellaEditor {
    std::array<QString, 6> testi;
    QStringList etichette;
};

// The outcome of a block operation: products whose cell really changed, products skipped (only
// the percentage skips: those without a readable base price) and the refusal, when nothing was
// done.
struct EsitoBlocco {
    int cambiati = 0;
    int saltati = 0;
    std::optional<QString> errore;
};

class LogicaEditor {
public:
    // Rows the page shows, and the threshold of the whole-search rule of scelti().
    static constexpr int MAX_RISULTATI = 500;
    // The state filter, in order.
    static const QStringList& STATI();

    // Every product of the working workbook, in sheet order. Others may fill it with records of
    // their own through usa_records().
    std::vector<RecordProdotto> records;
    // The records of the last search, in sheet order: they point into `records`.
    std::vector<RecordProdotto*> trovati;

    // ---- Loading ----
    // The job body: reads the products of the workbook at `percorso` (taken on the interface
    // thread, usually percorso_listino_lavoro()). Touches no object.
    static ProdottiLetti carica(const QString& percorso);
    // On the interface thread, once the job has returned: the read products replace `records`
    // (every pending edit goes, and the last search with them); gives the names of the files
    // that could not be read.
    QStringList usa_caricati(ProdottiLetti letti);
    // Replaces `records` with other records (the last search is dropped).
    void usa_records(std::vector<RecordProdotto> nuovi);

    // ---- Menus and filters ----
    // "Tutti i reparti" → "", the active departments ("ID · Descrizione", by ID), then the codes
    // held by products and missing from the registry as "{codice} · (non in anagrafica)".
    MenuAnagrafica mappa_reparti() const;
    // "Tutte le categorie" → "", the active categories, then the codes missing from the
    // registry.
    MenuAnagrafica mappa_categorie() const;
    // For each tag 1..5, each trimmed non-empty value with its number of products.
    std::map<int, std::map<QString, int>> valori_tag() const;
    // The tags 1..5 that have a name of their own.
    static std::vector<int> tag_nominati();

    // The records matching every filter, in sheet order; changes nothing. The state is one of
    // STATI(); department and category must equal the cell's text exactly; each tag filter
    // (tag number → value, blank values ignored) the trimmed cell text ignoring case; the text,
    // trimmed and in lower case, must be found in the search columns' texts joined by blanks.
    std::vector<RecordProdotto*> filtra(const QString& testo, const QString& reparto = {},
                                        const QString& categoria = {},
                                        const std::map<int, QString>& tag_scelti = {},
                                        const QString& stato = QStringLiteral("In listino"));
    // The same, kept in `trovati`.
    const std::vector<RecordProdotto*>& cerca(const QString& testo, const QString& reparto = {},
                                              const QString& categoria = {},
                                              const std::map<int, QString>& tag_scelti = {},
                                              const QString& stato = QStringLiteral("In listino"));

    // ---- Results ----
    // The table row of a record; the tag column is that of the one tag in `tag_attivi` when
    // exactly one is given, otherwise the brand tag.
    static RigaTabellaEditor riga_tabella(const RecordProdotto& r,
                                          const std::vector<int>& tag_attivi = {});
    bool ci_sono_da_eliminare() const;
    // "{n} prodotti trovati su {totale}", with a note when more than MAX_RISULTATI were found.
    QString testo_risultati() const;
    // The records at those row positions of `trovati` (positions out of range ignored, each
    // once). Choosing every shown row of a search larger than MAX_RISULTATI chooses all of it.
    std::vector<RecordProdotto*> scelti(const std::vector<int>& indici) const;

    // ---- Changes ----
    // Sets column `colonna` (from 1) of the record; true when the cell changed. Remembers the
    // value read the first time a column is touched; back at that value the column is no
    // longer pending.
    static bool imposta(RecordProdotto& r, int colonna, const Valore& valore);
    // The department, then the category it belongs to (when the registry gives one); true when
    // either changed.
    static bool imposta_reparto(RecordProdotto& r, const QString& id_reparto);
    // Applies one product's form: every field checked first (the first refusal, in form order,
    // comes back and the record stays as it was); the department sets its category unless the
    // category was changed in the form. Nothing when applied.
    static std::optional<QString> applica_singolo(RecordProdotto& r, const ValoriModulo& valori);
    // One of OPERAZIONI_BLOCCO on the records; a refusal changes nothing. The workbook is not
    // written: the changes are pending edits.
    static EsitoBlocco applica_blocco(const std::vector<RecordProdotto*>& scelti,
                                      const QString& operazione, const QString& parametro = {},
                                      const Valore& passo = Valore(),
                                      const QString& direzione = QStringLiteral("variabile"));
    // "Segno {n} prodotti come da eliminare?" / "Tolgo «Da eliminare» da {n} prodotti?".
    static QString messaggio_eliminazione(int n, bool togli = false);

    // ---- Pending edits ----
    std::vector<RecordProdotto*> modificati();
    bool ha_modifiche() const;
    // ("⚠ Modifiche non salvate: {n} prodotti in {f} file", "arancio") or
    // ("Nessuna modifica in sospeso", "tenue").
    std::pair<QString, QString> testo_pendenti() const;

    // Asks for confirmation, then writes the pending edits file by file (salva_file), logs
    // what each written file changed and clears its pending edits. A file that fails keeps its
    // edits and is listed to the user with the reason. True when at least one file was written.
    bool salva(Contesto& ctx);
};

// Writes the changed cells of `records` (all of the workbook at `percorso`) into that workbook:
// dated backup first (the working workbook's in Backup, another file's in the data folder),
// then a check that every record's row still holds its product, then the changed columns of
// each record as they are now (codes as text cells), and one atomic replace. Raises
// ErroreBackup when the backup cannot be made, ErroreProdottoSpostato when a row holds another
// product, and the workbook layer's errors; the workbook is then as it was. Neither the pending
// edits nor the action log are touched. No ports: the stock save calls it too.
void salva_file(const QString& percorso, const std::vector<const RecordProdotto*>& records);

// A row of the workbook no longer holds the product read from it.
class ErroreProdottoSpostato : public ErroreVelmora {
public:
    using ErroreVelmora::ErroreVelmora;
    QString tipo() const override { return QStringLiteral("ErroreProdottoSpostato"); }
};

// The action-log entries of a save of these records (before their pending edits are cleared):
// products changed only in "Da Eliminare" under "eliminati" or "ripristinati" by their state
// now, every other under "modifiche".
void registra_salva_editor(const std::vector<const RecordProdotto*>& records);
