#pragma once

#include "core/impostazioni.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <optional>
#include <vector>

class Foglio;

// The reading of the linked folder: the folder analysis that fills the master-data index from
// the working workbook and says in a few words what it found, the rows of the home page's
// summary, and the hand-typed brands kept selectable.
//
// The analysis runs on a background job's thread and on the interface thread. It builds a
// whole new index and publishes it in one step (pubblica_dati_master): a job holding the
// previous snapshot keeps reading it unchanged. It keeps one cache for the process, guarded
// by a lock, so that a workbook that has not changed is not read again.

// ---- Result ----------------------------------------------------------------------------------

inline const QString LIVELLO_OK = QStringLiteral("ok");
inline const QString LIVELLO_AVVISO = QStringLiteral("avviso");
inline const QString LIVELLO_ERRORE = QStringLiteral("errore");
inline const QString LIVELLO_VUOTO = QStringLiteral("vuoto");

// What the analysis found: a text whose first line is the headline (more lines may follow)
// and its level ("ok", "avviso", "errore", "vuoto").
struct EsitoCartella {
    QString testo;
    QString livello = LIVELLO_VUOTO;
    friend bool operator==(const EsitoCartella&, const EsitoCartella&) = default;
};

inline const QString TESTO_CARTELLA_SPARITA =
    QStringLiteral("✖ La cartella di Velmora non esiste più (spostata o rinominata). "
                   "Collegane un'altra.");
inline const QString TESTO_CARTELLA_BLOCCATA =
    QStringLiteral("Accesso alla cartella di Velmora bloccato dal sistema.");

// Reads the working workbook into the master-data index and describes it:
// - no linked folder: ("", "vuoto"); a linked folder that no longer exists: "errore";
// - otherwise the folder is laid out, an old "Listino.xlsx" renamed, and the workbook read
//   (streaming, stored values) unless its signature equals the one of the last read: the same
//   path, modification time and size, and the same usage mode, Tag 1 name, brand tag,
//   hand-typed brands, backups and other workbooks in the folder, so that nothing the text
//   shows can be stale;
// - "ok" with the product and brand counts; "avviso" when the workbook is missing, has no
//   `Prodotti` sheet or cannot be read (open in another program, damaged);
// - a refused access shows "Accesso negato" with the permission message and gives "errore";
//   any other failure gives "errore" with its text.
// Never raises for the workbook's content. A failure while laying out the folder is not
// caught here.
EsitoCartella analizza_cartella();

// How many times the analysis has read a workbook in this process (a read skipped thanks to
// the cache, or to the sheet a save handed over, does not count).
int letture_analisi();

// The products of a workbook as the analysis counts them: `Prodotti` rows below the header
// whose description is not empty. 0 for a workbook that cannot be read or has no such sheet.
int prodotti_nel_listino(const QString& percorso);

// Hands the next analysis the `Prodotti` sheet of the working workbook just saved at
// `percorso` (called right after the save, with the sheet as saved), so that it takes the
// index from the cells in memory instead of reading the file again. The next analysis takes it
// only while the file is still that save, by the same signature as its own cache (path,
// modification time and size), and the brand column has not changed; a sheet with merged
// ranges is not taken, since its covered cells read otherwise from the file.
void ricorda_listino_salvato(const QString& percorso, const Foglio& prodotti);

// What the exchange with the service does after every analysis (it brings an older snapshot's
// cards up to date with the workbook). The catalogue knows nothing of the snapshot, so the
// exchange binds it at start-up; nothing runs until then.
using DopoAnalisi = std::function<void()>;
void imposta_dopo_analisi(DopoAnalisi azione);

// ---- Home summary ------------------------------------------------------------------------------

// One row: true done (green), nothing pending (neutral), false missing.
struct RigaRiepilogo {
    std::optional<bool> stato;
    QString testo;
    friend bool operator==(const RigaRiepilogo&, const RigaRiepilogo&) = default;
};

struct Riepilogo {
    std::vector<RigaRiepilogo> righe;
    bool pronto = true; // every step done
};

// The rows of the home page's summary: linked folder, working workbook, backups, exports
// and, in Cassa in Cloud mode, the last synchronisation.
Riepilogo stato_riepilogo();

// ---- Brands typed by hand ------------------------------------------------------------------

// Keeps a brand typed by hand selectable before it reaches the workbook: added to the
// setting `marchi_creati` (saved) and to the index's brand list, unless a brand with the
// same key is already there. Empty texts, placeholders and "[+] Nuovo Tag 1" are ignored.
// Interface thread.
void ricorda_marchio(const QString& nome);

// The trimmed non-empty entries of the setting `marchi_creati`, in order.
QStringList marchi_creati(const Config& cfg);
