#pragma once

#include "core/porte.h"
#include "core/salvataggi.h"
#include "core/voce_azione.h"
#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The action log and the operations register, both kept beside the snapshot.
//
// Every write of the working workbook that the user may want to take back before the next
// export records, right after the workbook was replaced, one logged action holding the previous
// values of the cells it changed. The log (newest first, at most 80) describes the writes since
// the last snapshot and is emptied by every new snapshot. The operations register keeps the
// last 50 operations whole whatever happens afterwards, so that an import workbook undoing one
// of them can still be written later; every logged action is copied into it.
//
// Observers of the log (SU_REGISTRO_CAMBIATO) always run on the interface thread.

inline const QString NOME_REGISTRO_AZIONI = QStringLiteral("registro_azioni.json");
inline const QString NOME_REGISTRO_OPERAZIONI = QStringLiteral("registro_operazioni.json");
inline constexpr int MAX_AZIONI = 80;
inline constexpr int MAX_OPERAZIONI = 50;

// One line of an operation built by a return to a backup or the undo of an operation: all
// texts, for display.
struct DettaglioOperazione {
    QString id;
    QString desc;
    QString tipo;
    QString prima;
    QString dopo;
    friend bool operator==(const DettaglioOperazione&, const DettaglioOperazione&) = default;
};

// A logged action, or a recorded operation (which may also carry `dettagli`).
struct Azione {
    QString id;        // 12 lower-case hexadecimal digits
    QString quando;    // local time, "2026-10-01T16:24:05"
    QString titolo;    // as the writer gave it
    QString dettaglio; // empty when none
    QString tipo;      // kind word ("prezzi", "aggiunti", …); empty when none
    std::vector<VoceAzione> voci;
    std::optional<std::vector<DettaglioOperazione>> dettagli;
    friend bool operator==(const Azione&, const Azione&) = default;
};

// JSON form of an action and back (members in the stored order). Reading is lenient: a value
// that is not an object gives nothing; missing texts read as empty, items that are not
// objects are dropped.
Json azione_a_json(const Azione& azione);
std::optional<Azione> azione_da_json(const Json& valore);

// ---- Action log ------------------------------------------------------------------------------

// registro_azioni.json in the folder of the snapshot path; empty text without a linked folder.
QString percorso_registro_azioni();

// The logged actions, newest first. A missing or malformed file reads as an empty log.
std::vector<Azione> carica_registro_azioni();

struct EsitoRegistrazione {
    // The action written to the log; nothing when no item had a product ID or the log could
    // not be written (then the user has been warned and nothing counts as recorded).
    std::optional<Azione> azione;
    // True when the log write failed.
    bool scrittura_fallita = false;
    // True when the copy into the operations register was written too.
    bool operazione_salvata = false;

    explicit operator bool() const { return azione.has_value(); }
};

// Records an action after its writer replaced the working workbook: cleans the items (items
// without a product ID dropped, IDs and descriptions trimmed, previous values stored with
// cella_registro), puts the action on top of the log (80 kept), copies it on top of the
// operations register and notifies the observers once. Nothing is written and nobody is
// notified when no item has an ID. A failed write of the log or of the register is shown to
// the user as a warning and reported in the result.
EsitoRegistrazione registra_azione(const QString& titolo, const QString& dettaglio,
                                   const std::vector<VoceAzione>& voci, const QString& tipo = {});

// A new action's ID (12 lower-case hexadecimal digits) and its time ("2026-10-01T16:24:05",
// from the program's clock): logged actions and recorded operations take both from here.
QString nuovo_id_azione();
QString quando_azione_adesso();

// Removes the action with that ID from the log and writes the log; the operations register
// keeps its copy and the observers are not notified. The reason of a failed write, or nothing
// (also when the action was not there).
std::optional<QString> rimuovi_azione_registro(const QString& azione_id);

// Writes an empty log and notifies the observers (the operations register is not touched).
// False, after warning the user, when the log could not be written; true without a linked
// folder, where there is no log to empty.
[[nodiscard]] bool svuota_registro_azioni();

// ---- Operations register ---------------------------------------------------------------------

// registro_operazioni.json in the folder of the snapshot path; empty without a linked folder.
QString percorso_registro_operazioni();

// The recorded operations, newest first. A file holding a bare list is accepted; entries that
// are not objects are dropped; a missing or unreadable file reads as an empty list.
std::vector<Azione> carica_registro_operazioni();

// Puts an operation on top of the register and keeps the newest MAX_OPERAZIONI. False when the
// operation has no ID or the write failed (the caller warns); with `avvisa` the observers are
// notified after a successful write.
bool accoda_operazione(const Azione& azione, bool avvisa = true);

// The newest recorded operation with that ID.
std::optional<Azione> operazione_per_id(const QString& azione_id);

// ---- Observers -------------------------------------------------------------------------------

// Callbacks run, in the order they were added, after every change of the log. A callback that
// throws does not stop the next one.
class OsservatoriRegistro {
public:
    // Adds a callback; the key removes it again.
    int aggiungi(Funzione funzione);
    void rimuovi(int chiave);
    // Runs every callback of a copy of the list, on the interface thread: directly when called
    // there, otherwise handed over through the `app` port (and, while the port still runs its
    // work at once on the calling thread, queued to the interface thread).
    void notifica();

private:
    void esegui();
};

OsservatoriRegistro& SU_REGISTRO_CAMBIATO();

// ---- Texts -----------------------------------------------------------------------------------

// `uno` when n is 1, otherwise `tanti` with "{n}" replaced by n.
QString frase_n_azione(qint64 n, const QString& uno, const QString& tanti);

// Names for a detail line: trimmed, empty ones dropped; "A", "A, B", "A, B e altri 3".
QString dettaglio_nomi_azione(const QStringList& nomi);

// "oggi alle 16:24", "ieri alle 09:05", "3 mar alle 18:30" (no year); empty when the time
// cannot be read.
QString testo_quando_azione(const QString& iso);
