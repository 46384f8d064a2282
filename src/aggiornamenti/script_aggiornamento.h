#pragma once

#include "core/versione.h"

#include <QString>

// The swap scripts that finish an update after the program has quit: they wait for its
// process to end, put the new build in place (or run the new installer), write each step to
// "aggiornamento.log" and open the program again. Every path enters a script as data, quoted
// for its interpreter, never as code.

// One single-quoted shell word: each ' becomes '\''.
QString parola_shell(const QString& testo);

// A path inside double quotes in a batch file: "%" doubled so that it is never expanded.
QString tra_virgolette_bat(const QString& testo);

// Text echoed by a batch file outside quotes: "%" doubled, ^ & | < > ( ) escaped with ^.
QString testo_eco_bat(const QString& testo);

// The macOS bash script: waits for `pid`, moves APP aside to "APP.precedente", moves NUOVA in
// (or moves the old one back), removes DEST and opens APP.
QString script_mac(qint64 pid, const QString& app, const QString& nuova, const QString& dest,
                   const QString& log, const QString& versione = VERSIONE_APP);

// The Windows batch script (LF line ends here; written with CR LF): waits for `pid`, runs the
// installer silently, deletes it and starts Velmora.exe from the application folder.
QString script_windows(qint64 pid, const QString& installatore, const QString& cartella_app,
                       const QString& log, const QString& versione = VERSIONE_APP);

// Writes `testo` in UTF-8 into a new file in `cartella` ending in ".bat" (CR LF line ends) when
// `windows`, else ".sh" (LF), readable, writable and executable by the owner only. Its path,
// or empty when it could not be written.
QString scrivi_script(const QString& cartella, const QString& testo, bool windows);
