#pragma once

// The entry point of the price-list flows (the smart import and the manual price tools, each
// from a background job): prepares a supplier's spreadsheet, tells the user when it cannot be
// read, and keeps the notes of the preparation for the later analysis of the workbook.

#include "listini/preparazione.h"

#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <optional>

// The notes of every preparation of this process, by absolute path of the prepared file. The
// preparation writes them from a job and the workbook analysis reads them from a later one.
class NotePreparazione {
public:
    // Replaces what was stored for the path (an empty list too, so that no stale note of an
    // earlier preparation of the same path is shown again).
    void imposta(const QString& percorso, const QStringList& note);
    // The notes stored for the path; nothing when none were ever stored.
    std::optional<QStringList> leggi(const QString& percorso) const;

private:
    mutable std::mutex mutex_;
    std::map<QString, QStringList> note_;
};

// The one store of the process; never emptied.
NotePreparazione& NOTE_PREPARAZIONE();

// The sheet analysis handed to the engine by the price-list flows: the column recognition of
// one sheet (without it no sheets are joined).
AnalizzaFoglio analisi_per_preparazione();

// The preparation (its `percorso` is the file to read: the supplier's or the prepared one), or
// nothing when the file cannot be read; then the user has already been told ("File non
// leggibile"). Never raises. The prepared file lasts as long as the result's `cartella` is held.
std::optional<RisultatoPreparazione> prepara_file_listino(const QString& percorso);
std::optional<RisultatoPreparazione> prepara_file_listino(const QString& percorso,
                                                          const AnalizzaFoglio& analizza);
