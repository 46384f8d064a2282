#pragma once

#include "cassa/vocabolario_cassa.h"
#include "core/salvataggi.h"
#include "piattaforma/valore.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Foglio;

// What Cassa in Cloud holds, as far as we know it: the snapshot. For every product ID a short
// card of comparison texts, taken from the working workbook when the user states that it
// matches the service, or from a product export of the service. Every exchange step compares
// the working workbook's product rows with these cards.
//
// Product rows are the cells of one `Prodotti` row, index = column - 1.

inline const QString ORIGINE_LISTINO = QStringLiteral("listino");
inline const QString ORIGINE_EXPORT = QStringLiteral("export");

// ---- Product rows ------------------------------------------------------------------------------

// The product ID of a row: its first cell as text, trimmed (a whole-valued decimal without
// ".0"); empty for an empty cell or an empty row.
QString id_prodotto(const RigaValori& riga);
// The `Prodotti` titles of a title row as the product readers take them: each value as its
// text, blank titles at the end dropped.
QStringList titoli_da_riga(const RigaValori& riga);

// True when column 50 holds a deletion mark; a row shorter than 50 cells is not marked.
bool riga_da_eliminare(const RigaValori& riga);

// ---- Reading product rows ----------------------------------------------------------------------

struct ProdottiExport {
    QStringList titoli;
    std::vector<RigaValori> righe;
};

struct OpzioniProdottiExport {
    // Leave out rows marked for deletion (only when the sheet has at least 50 titles).
    bool salta_eliminati = true;
    // Lay the rows out under `titoli_modello` when the sheet's title keys differ from them.
    bool proietta = true;
    // The `Prodotti` titles of the service's import template; empty when not known.
    QStringList titoli_modello;
};

// Reads the `Prodotti` sheet of a workbook in the service's layout (working workbook, export,
// backup, trial copy), streaming and ignoring the sheet's declared size. Rows are cut or padded
// to the number of titles; rows with only empty cells are skipped. A workbook without
// "Prodotti" gives no titles and no rows. Errors of the workbook layer (ErroreFile, ErroreIO,
// ErrorePermessi) reach the caller.
ProdottiExport leggi_prodotti_export_cassa(const QString& percorso,
                                           const OpzioniProdottiExport& opzioni = {});

// The same reading of a `Prodotti` sheet already open (in either mode), for a flow that has
// the workbook loaded anyway. In the formatted mode a cell covered by a merged range reads as
// empty (see LettoreRighe).
ProdottiExport leggi_prodotti_foglio(const Foglio& foglio,
                                     const OpzioniProdottiExport& opzioni = {});

// The same rows handed one at a time, in order, without holding them: `ricevi` gets the
// titles the rows are laid out under and each row. Gives those titles (also when no row
// came). Errors as above; rows handed before an error stay handed.
using RigaProdottiExport = std::function<void(const QStringList& titoli, RigaValori&& riga)>;
QStringList scorri_prodotti_export_cassa(const QString& percorso,
                                         const OpzioniProdottiExport& opzioni,
                                         const RigaProdottiExport& ricevi);

// ---- Comparison values and cards ---------------------------------------------------------------

// The text under which one cell is compared with the service (column from 1): empty for an
// empty cell or a placeholder; prices and cost (22, 23, 24, 40) with two decimals when they read
// as numbers ("12,5" and 12.5 give "12.50"); codes (29, 30, 31, 42, 43) trimmed without one
// trailing ".0"; anything else as text, trimmed, runs of white space made one blank.
QString valore_confronto(const RigaValori& riga, int colonna);

// The values of one card group joined with "|". Inside a value "\" is written "\\" and "|" is
// written "\|", so that a group can always be split back into its columns; values without
// those characters are written as they are.
QString unisci_valori_scheda(const QStringList& valori);
// The values of a group text, split at each "|" that is not escaped, escapes undone.
QStringList dividi_valori_scheda(const QString& testo);

// The card of one product row.
SchedaCassa scheda_confronto(const RigaValori& riga);

// ---- The snapshot ------------------------------------------------------------------------------

struct FotografiaCassa {
    QString scattata_il; // "01/10/2026 16:24"
    QString origine;     // "listino" or "export"
    QString file_export; // base name of the export it came from; empty when none
    // Product ID → card, in file order.
    std::vector<std::pair<QString, SchedaCassa>> prodotti;

    // The card under an ID; nullptr when there is none.
    const SchedaCassa* scheda(const QString& id) const;
    bool vuota() const { return prodotti.empty(); }
    // Rebuilds the lookup after `prodotti` was changed by hand.
    void indicizza();

private:
    QHash<QString, std::size_t> indice_;
};

// JSON form of a snapshot (members scattata_il, origine, file_export, prodotti) and back.
// Reading gives nothing when the value is not an object or has no `prodotti` object; cards that
// are not objects are left out.
Json fotografia_a_json(const FotografiaCassa& foto);
std::optional<FotografiaCassa> fotografia_da_json(const Json& valore);

// The snapshot in `percorso`, or nothing when it is missing or unreadable.
std::optional<FotografiaCassa> carica_fotografia_cassa(const QString& percorso);
// The same at the linked folder's snapshot path.
std::optional<FotografiaCassa> carica_fotografia_cassa();

// Takes a snapshot of the given rows now and writes it to the linked folder's snapshot path
// (through "<path>.tmp" and one replace; the old file stays whole on failure). The later row's
// card wins when two share an ID; rows without an ID are left out. `file_export` is the export
// the rows came from (its base name is kept). On success the action log is emptied. Nothing
// without a linked folder or when the write failed.
std::optional<FotografiaCassa> salva_fotografia_cassa(const std::vector<RigaValori>& righe,
                                                      const QString& origine = ORIGINE_LISTINO,
                                                      const QString& file_export = {});

// A snapshot built row by row, by the rules above, for callers that do not hold the rows.
class RaccoltaFotografia {
public:
    void riserva(std::size_t righe) {
        foto_.prodotti.reserve(righe);
        posizioni_.reserve(static_cast<qsizetype>(righe));
    }
    void aggiungi(const RigaValori& riga);
    // The snapshot of the rows given, taken now.
    FotografiaCassa fine(const QString& origine = ORIGINE_LISTINO,
                         const QString& file_export = {}) &&;

private:
    FotografiaCassa foto_;
    QHash<QString, std::size_t> posizioni_;
};

// The snapshot of the given rows taken now, by the rules above, without writing it.
FotografiaCassa fotografia_da_righe(const std::vector<RigaValori>& righe,
                                    const QString& origine = ORIGINE_LISTINO,
                                    const QString& file_export = {});
// Writes a snapshot to the linked folder's snapshot path as salva_fotografia_cassa does and,
// on success, empties the action log. False without a linked folder or when the write failed.
bool scrivi_fotografia_cassa(const FotografiaCassa& foto);

// Upgrade of snapshots written before cards had `e`: reads the working workbook (rows marked
// for deletion included, laid out under `titoli_modello` when given) and stores the extra part
// into each card without `e` whose product has not changed since (same `i`, `p` and `x`).
// Cards of products that changed stay without `e`, so that a change of their extra columns
// never counts for them. The file is rewritten with every other member as it was, and the
// action log is left alone. True when it rewrote the snapshot; every failure gives false.
bool completa_fotografia_campi_listino(const QStringList& titoli_modello = {});

// Makes every folder analysis complete an older snapshot's cards as above, with the titles of
// the service's template. Called once at start-up.
void collega_fotografia_all_analisi();

// ---- Change classification ---------------------------------------------------------------------

struct ClassificazioneModifiche {
    std::vector<RigaValori> nuovi;
    std::vector<RigaValori> prezzi;
    std::vector<RigaValori> aggiornati;
    std::vector<RigaValori> eliminati;
    QStringList spariti;           // snapshot IDs not among the rows, not marked in the snapshot
    std::vector<RigaValori> righe; // every row of the four lists, in the order given
};

// Classifies product rows against the snapshot (nothing counts as a snapshot without cards).
ClassificazioneModifiche classifica_modifiche_cassa(const std::vector<RigaValori>& righe,
                                                    const std::optional<FotografiaCassa>& foto);

// "01/10/2026 16:24" → "01/10/2026 alle 16:24"; the trimmed text when it has no time; "—" when
// empty.
QString quando_conferma(const QString& scattata);

// The summary of a classification, with the snapshot's time when known.
QString testo_riepilogo_modifiche(const ClassificazioneModifiche& diff, const QString& quando = {});
