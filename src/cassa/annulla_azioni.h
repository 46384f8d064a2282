#pragma once

#include "cassa/fotografia.h"
#include "cassa/registro_azioni.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// Taking back, before an export, a write of the working workbook: a logged action (its items'
// previous values written back, the products it added removed) or a group of changes that no
// logged action covers, rebuilt from the snapshot and put back to the snapshot's values.
//
// The undo and the restore rewrite the working workbook: they run on the interface thread,
// one at a time, and always make the dated backup first (a failed backup writes nothing).
// Building the groups only reads and may run in a background job.

inline const QString SINTESI_ELIMINATI = QStringLiteral("eliminati");
inline const QString SINTESI_PREZZI = QStringLiteral("prezzi");
inline const QString SINTESI_NUOVI = QStringLiteral("nuovi");
inline const QString SINTESI_AGGIORNATI = QStringLiteral("aggiornati");

// What identifies a file's content cheaply: its size and modification time.
struct ImprontaFile {
    bool esiste = false;
    qint64 dimensione = 0;
    qint64 modificato_ms = 0;
    friend bool operator==(const ImprontaFile&, const ImprontaFile&) = default;
};
ImprontaFile impronta_su_disco(const QString& percorso);

// A rebuilt change group: changed products of one class that no logged action covers. Built on
// demand, never stored.
struct SintesiModifiche {
    QString id;        // "sintesi:" + the group word
    QString sintesi;   // SINTESI_ELIMINATI, SINTESI_PREZZI, SINTESI_NUOVI or SINTESI_AGGIORNATI
    QString titolo;    // "Aggiornati 3 prezzi"…
    QString dettaglio; // the products' names
    QString quando;    // always empty
    QString tipo;      // the group word
    QStringList ids;   // trimmed product IDs, in workbook order
    // The snapshot the group was built from, and the snapshot file as it was then: a restore
    // writes these cards, and only while the file is still the same.
    std::shared_ptr<const FotografiaCassa> foto;
    ImprontaFile impronta_foto;
};

// ---- Conflicts -------------------------------------------------------------------------------

// The titles of the later actions of `azioni` (log order, newest first) that touched a product
// of `azione`; "later" means a `quando` text strictly greater (the same second is not later),
// the action itself skipped; "un'azione successiva" for one without a title.
QStringList conflitti_azione(const Azione& azione, const std::vector<Azione>& azioni);

// ---- Undo of a logged action -----------------------------------------------------------------

struct EsitoAnnullamento {
    // Products put back (added products count once, others once per row written).
    int prodotti = 0;
    // Why nothing was written (the working workbook stays as it was); nothing on success.
    std::optional<QString> errore;
    // The workbook was replaced but the action could not be taken out of the log: it stays
    // listed, and undoing it again writes the same values again. The reason of the failure.
    std::optional<QString> errore_registro;

    bool riuscito() const { return !errore.has_value(); }
};

// Undoes the logged action with that ID in the working workbook and removes it from the log
// (the operations register keeps it). Errors: "Questa azione non è più nel registro.",
// "Cassa.xlsx non trovato.", the backup's text, "Nel file manca il foglio Prodotti.", or the
// workbook layer's text.
EsitoAnnullamento annulla_azione_registro(const QString& azione_id);

// ---- Rebuilt change groups -------------------------------------------------------------------

struct EsitoSintesi {
    std::vector<SintesiModifiche> gruppi;
    // The working workbook exists but could not be read: its reason. Then there are no groups,
    // which does not mean that nothing changed.
    std::optional<QString> errore;
    // The working workbook was read, but none of its products has an ID (its ID column renamed
    // or shifted): the groups are unknown all the same. The reason, beside a snapshot with
    // cards only.
    std::optional<QString> id_illeggibili;
    // The snapshot the groups were worked out against, as read (also one without cards); null
    // when there was none.
    std::shared_ptr<const FotografiaCassa> foto;
};

// The groups eliminati, prezzi, nuovi, aggiornati (in that order, empty ones left out) of the
// working workbook's changes against the snapshot, without the products in `ids_gia_annotati`.
// No groups without a snapshot with cards or without a working workbook. The snapshot is read
// on a thread of its own while the workbook is read.
EsitoSintesi sintesi_modifiche_non_annotate(const QSet<QString>& ids_gia_annotati);

// Puts the group's products back to the snapshot's values in the working workbook (`nuovi`:
// their rows removed). The number of the group's IDs, or the error's text: "Cassa.xlsx non
// trovato.", a changed snapshot file, the backup's text, "Nel file manca il foglio Prodotti.",
// or the workbook layer's text. A product without a card, or whose card cannot be split back
// into its columns, keeps its values.
std::pair<int, std::optional<QString>> ripristina_sintesi(const SintesiModifiche& sintesi);

// The text shown when the snapshot changed since the group was built.
inline const QString ERRORE_FOTOGRAFIA_CAMBIATA =
    QStringLiteral("Il punto di partenza è cambiato da quando hai aperto l'elenco. Riapri "
                   "l'elenco delle modifiche e riprova.");
