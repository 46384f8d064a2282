/*
 * Runs the engine on one path and turns each failure into a message box plus an empty optional, so
 * that callers test the result and catch nothing. On success the notes go into the shared store
 * before the result is returned, and a later analysis finds them by the absolute path of the file
 * it reads. The store has its own mutex because writer and reader may be on different threads.
 */
#include "listini/prepara_file.h"

#include "core/impostazioni.h"
#include "core/porte.h"
#include "listini/riconoscimento_listino.h"
#include "piattaforma/errori.h"

#include <QFileInfo>

namespace {

const QString TITOLO_ERRORE = QStringLiteral("File non leggibile");

void mostra_errore(const QString& messaggio) {
    try {
        messagebox().showerror(TITOLO_ERRORE, messaggio);
    } catch (...) {
        // Nothing may leave the job: a message that cannot be shown is lost.
    }
}

QString altro_errore(const QString& testo) {
    // Only the first 120 characters of the reason are shown, so that a long one does not bury the
    // advice after it.
    return QStringLiteral("Impossibile leggere questo file (%1).\nProva ad aprirlo in Excel e a "
                          "salvarlo come .xlsx.")
        .arg(testo.left(120));
}

} // namespace

void NotePreparazione::imposta(const QString& percorso, const QStringList& note) {
    std::lock_guard blocco(mutex_);
    note_[percorso] = note;
}

std::optional<QStringList> NotePreparazione::leggi(const QString& percorso) const {
    // The list is copied out under the lock, so the caller's copy is not touched by a later
    // imposta for the same path.
    std::lock_guard blocco(mutex_);
    auto it = note_.find(percorso);
    if (it == note_.end()) {
        return std::nullopt;
    }
    return it->second;
}

NotePreparazione& NOTE_PREPARAZIONE() {
    static NotePreparazione note;
    return note;
}

AnalizzaFoglio analisi_per_preparazione() {
    // One snapshot of the master-data index for the whole preparation, taken by the caller's
    // thread: the recognition compares the codes of each sheet with it.
    return [libreria = dati_master()](
               const std::vector<RigaValori>& righe) -> std::optional<AnalisiFoglio> {
        const auto r = analizza_foglio_listino(righe, libreria.get());
        if (!r) {
            return std::nullopt;
        }
        AnalisiFoglio analisi;
        analisi.riga = r->riga;
        analisi.titoli = r->titoli;
        // Only the column index of each assignment goes on: the engine compares sheets by field
        // and position.
        for (const auto& [campo, assegnazione] : r->colonne) {
            analisi.colonne[campo] = assegnazione.indice;
        }
        analisi.righe = r->righe;
        return analisi;
    };
}

std::optional<RisultatoPreparazione> prepara_file_listino(const QString& percorso) {
    return prepara_file_listino(percorso, analisi_per_preparazione());
}

std::optional<RisultatoPreparazione> prepara_file_listino(const QString& percorso,
                                                          const AnalizzaFoglio& analizza) {
    try {
        RisultatoPreparazione r = prepara_listino(percorso, analizza);
        // The key is the path in the result, not the argument: after a conversion the notes belong
        // to the prepared workbook.
        NOTE_PREPARAZIONE().imposta(QFileInfo(r.percorso).absoluteFilePath(), r.note);
        return r;
    } catch (const ErroreFile& e) {
        // These texts are shown whole; the handlers below cut theirs.
        mostra_errore(QStringLiteral("Impossibile leggere questo file.\n%1\nProva ad aprirlo in "
                                     "Excel e a salvarlo come .xlsx.")
                          .arg(e.testo()));
    } catch (const ErroreVelmora& e) {
        mostra_errore(altro_errore(e.testo()));
    } catch (const std::exception& e) {
        mostra_errore(altro_errore(QString::fromUtf8(e.what())));
    } catch (...) {
        mostra_errore(altro_errore(QStringLiteral("errore sconosciuto")));
    }
    return std::nullopt;
}
