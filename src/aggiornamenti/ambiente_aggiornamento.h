#pragma once

#include "core/cartelle.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the install needs of the computer it runs on, behind one seam: the system, the running
// executable, the folders, and the commands it starts. The real one asks this process and
// this system; tests replace single answers to walk the macOS and Windows steps on any system.
class AmbienteAggiornamento {
public:
    virtual ~AmbienteAggiornamento() = default;

    virtual Sistema sistema() const;
    // A packaged build (only those install updates).
    virtual bool congelato() const;
    // The running executable's real path, links resolved.
    virtual QString eseguibile() const;
    virtual qint64 pid() const;
    // Whether this user may create and remove entries in `cartella`.
    virtual bool cartella_scrivibile(const QString& cartella) const;
    // Where downloads, unpack folders and scripts go (the private temporary folder).
    virtual QString cartella_temporanea() const;
    // "aggiornamento.log" in the data folder.
    virtual QString file_log() const;

    // Runs a command with its standard streams on the null device; its exit status, or
    // nothing when it could not start, crashed or ran past `limite_ms` (it is then killed).
    virtual std::optional<int> esegui(const QString& programma, const QStringList& argomenti,
                                      int limite_ms);
    // Starts a command detached from this process (its own session and process group; on
    // Windows DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, no inherited handles), standard
    // streams on the null device. False when it could not start.
    virtual bool avvia_staccato(const QString& programma, const QStringList& argomenti);
};
