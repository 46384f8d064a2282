#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Files are never left half written: the content goes to a sibling in the target's folder,
// which then replaces the target in one step. Errors (ErroreIO, ErrorePermessi or whatever
// the writer raises) reach the caller; the previous file stays whole and no sibling is left.

// "~salvataggio_<name>" beside the target (in the current folder when the path has none).
QString percorso_fratello(const QString& destinazione);

// Calls `scrivi` with the sibling's path, then makes the sibling the target.
// `fratello` names another sibling (such as "<path>.tmp"); empty means percorso_fratello().
void scrivi_atomico(const QString& destinazione,
                    const std::function<void(const QString& fratello)>& scrivi,
                    const QString& fratello = {});

// The same for a content already in memory.
void scrivi_byte_atomico(const QString& destinazione, const QByteArray& contenuto,
                         const QString& fratello = {});

// Writes `contenuto` to `percorso` (not atomically: the callers above do it on a sibling).
void scrivi_byte(const QString& percorso, const QByteArray& contenuto);

// Reads a whole file; raises ErroreIO or ErrorePermessi.
QByteArray leggi_byte(const QString& percorso);

// Copies a file's content, permissions and access and modification times.
void copia_con_attributi(const QString& origine, const QString& destinazione);

// Creates a folder and its parents; raises ErroreIO or ErrorePermessi.
void crea_cartelle(const QString& percorso);
