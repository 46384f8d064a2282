/*
 * Builds the text of the scripts that finish an update once the program has quit, and writes such
 * a text to disk. script_mac and script_windows only compose strings, passing each path or version
 * through the quoting function for its interpreter; scrivi_script then stores the result as an
 * executable file and returns its path. Both scripts wait for the given process to end before
 * replacing anything, log their steps, and try to reopen the application even when the replacement
 * failed. Starting the script is left to the caller.
 */
#include "aggiornamenti/script_aggiornamento.h"

#include <QFile>
#include <QTemporaryFile>

QString parola_shell(const QString& testo) {
    QString t = testo;
    // Nothing can be escaped inside single quotes, so each one closes the word, adds an escaped
    // quote and reopens it: l'app becomes 'l'\''app'.
    t.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString tra_virgolette_bat(const QString& testo) {
    QString t = testo;
    t.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString testo_eco_bat(const QString& testo) {
    QString t;
    for (const QChar c : testo) {
        // A caret does not stop variable expansion in a batch file, so the percent sign is doubled
        // instead. "A&B 100%" comes out as "A^&B 100%%".
        if (c == QLatin1Char('%')) {
            t += QStringLiteral("%%");
            continue;
        }
        if (QStringLiteral("^&|<>()").contains(c)) {
            t += QLatin1Char('^');
        }
        t += c;
    }
    return t;
}

QString script_mac(qint64 pid, const QString& app, const QString& nuova, const QString& dest,
                   const QString& log, const QString& versione) {
    QString s;
    s += QStringLiteral("#!/bin/bash\n");
    // Values are assigned here and the fixed body below uses them only as quoted variables. arg()
    // is applied to this line alone, so a path holding "%1" is never taken for a placeholder.
    s += QStringLiteral("PID=%1\n").arg(pid);
    s += QStringLiteral("APP=") + parola_shell(app) + QLatin1Char('\n');
    s += QStringLiteral("NUOVA=") + parola_shell(nuova) + QLatin1Char('\n');
    s += QStringLiteral("DEST=") + parola_shell(dest) + QLatin1Char('\n');
    s += QStringLiteral("LOG=") + parola_shell(log) + QLatin1Char('\n');
    s += QStringLiteral("VERSIONE=") + parola_shell(versione) + QLatin1Char('\n');
    // kill -0 sends no signal, it only tests whether the process exists. An old "APP.precedente"
    // is removed first because mv would otherwise put the application inside that folder instead
    // of renaming it. The previous application is deleted only after the new one has taken its
    // place; if that move fails it is moved back. DEST goes only once NUOVA has been tried, and
    // open then starts whichever application is at APP.
    s += QStringLiteral(
        "exec >>\"$LOG\" 2>&1\n"
        "printf '%s\\n' \"$(date '+%Y-%m-%d %H:%M:%S') aggiornamento da $VERSIONE: $APP\"\n"
        "while kill -0 \"$PID\" 2>/dev/null; do\n"
        "  sleep 0.3\n"
        "done\n"
        "rm -rf \"$APP.precedente\"\n"
        "if ! mv \"$APP\" \"$APP.precedente\"; then\n"
        "  printf '%s\\n' \"non riesco a spostare l'app di adesso: resta lei\"\n"
        "  rm -rf \"$DEST\"\n"
        "  open \"$APP\"\n"
        "  exit 1\n"
        "fi\n"
        "if mv \"$NUOVA\" \"$APP\"; then\n"
        "  rm -rf \"$APP.precedente\"\n"
        "  xattr -dr com.apple.quarantine \"$APP\" || true\n"
        "  printf '%s\\n' \"app nuova al suo posto\"\n"
        "else\n"
        "  printf '%s\\n' \"non riesco a mettere l'app nuova: rimetto quella di prima\"\n"
        "  mv \"$APP.precedente\" \"$APP\"\n"
        "fi\n"
        "rm -rf \"$DEST\"\n"
        "if open \"$APP\"; then\n"
        "  printf '%s\\n' \"riaperta\"\n"
        "else\n"
        "  printf '%s\\n' \"open non riesce ad aprirla\"\n"
        "fi\n");
    return s;
}

QString script_windows(qint64 pid, const QString& installatore, const QString& cartella_app,
                       const QString& log, const QString& versione) {
    // The redirection stands before echo because a lone digit right before ">>" is read as a
    // stream number: "codice 2>>file" would lose its 2 and redirect stream 2.
    const QString registro =
        QStringLiteral(">>") + tra_virgolette_bat(log) + QStringLiteral(" echo ");
    const QString programma = cartella_app + QStringLiteral("\\Velmora.exe");
    const QString id = QString::number(pid);
    QString s;
    s += QStringLiteral("@echo off\n");
    // Paths in the user's folder may hold accented letters: read this file as UTF-8.
    s += QStringLiteral("chcp 65001 >nul\n");
    s += registro + QStringLiteral("%date% %time% aggiornamento da ") + testo_eco_bat(versione) +
         QStringLiteral(": ") + testo_eco_bat(cartella_app) + QLatin1Char('\n');
    // The CSV line of the process holds its ID in quotes: an exact match, never 1234 in 12345.
    s += QStringLiteral(":attendi\n");
    // Both %1 become the process ID. Inside find's quoted argument a doubled quote stands for one,
    // so the text sought is "1234" with its quotes. find reports 1 when there is no match, which
    // means the process has ended and the loop can stop.
    s += QStringLiteral("tasklist /FI \"PID eq %1\" /FO CSV /NH 2>nul | find \"\"\"%1\"\"\" >nul\n")
             .arg(id);
    s += QStringLiteral("if errorlevel 1 goto finito\n");
    // Two pings are sent about a second apart, which makes this the loop's pause; it needs no
    // console input.
    s += QStringLiteral("ping -n 2 127.0.0.1 >nul\n");
    s += QStringLiteral("goto attendi\n");
    s += QStringLiteral(":finito\n");
    // start takes its first quoted argument as a window title; without the empty one the
    // installer's path would be used as such. /wait holds the script until the installer ends, so
    // its exit code can be read.
    s += QStringLiteral("start \"\" /wait ") + tra_virgolette_bat(installatore) +
         QStringLiteral(" /S\n");
    // Saved at once because later commands may change errorlevel. In a .bat file a successful set
    // leaves errorlevel alone, so the test below still sees the installer's code.
    s += QStringLiteral("set CODICE=%errorlevel%\n");
    s += QStringLiteral("if errorlevel 1 goto non_riuscita\n");
    s += registro + QStringLiteral("app nuova al suo posto\n");
    s += QStringLiteral("goto pulizia\n");
    s += QStringLiteral(":non_riuscita\n");
    s += registro + QStringLiteral("installazione non riuscita, codice %CODICE%\n");
    s += QStringLiteral(":pulizia\n");
    // Reached after success and failure alike. If the installation failed but Velmora.exe is still
    // in the folder, it is started again.
    s += QStringLiteral("del /f /q ") + tra_virgolette_bat(installatore) +
         QStringLiteral(" >nul 2>&1\n");
    s += QStringLiteral("if not exist ") + tra_virgolette_bat(programma) +
         QStringLiteral(" goto mancante\n");
    s += QStringLiteral("start \"\" ") + tra_virgolette_bat(programma) + QLatin1Char('\n');
    s += registro + QStringLiteral("riaperta\n");
    s += QStringLiteral("goto fine\n");
    s += QStringLiteral(":mancante\n");
    s += registro + QStringLiteral("non trovo Velmora.exe dopo l'installazione\n");
    s += QStringLiteral(":fine\n");
    return s;
}

QString scrivi_script(const QString& cartella, const QString& testo, bool windows) {
    QTemporaryFile file(cartella + QStringLiteral("/velmora_aggiorna_XXXXXX") +
                        (windows ? QStringLiteral(".bat") : QStringLiteral(".sh")));
    // The script has to remain after this object is destroyed and the program has quit.
    file.setAutoRemove(false);
    if (!file.open()) {
        return {};
    }
    QString righe = testo;
    if (windows) {
        // Relies on the text having bare LF line ends, as script_windows makes them; an existing
        // CR LF would become CR CR LF.
        righe.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    }
    const QByteArray byte = righe.toUtf8();
    const bool scritto = file.write(byte) == byte.size() && file.flush();
    const bool permessi = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    const QString percorso = file.fileName();
    // Closed before a possible removal, since Windows does not delete a file that is held open
    // this way. With automatic removal off, a failed script must be deleted by hand.
    file.close();
    if (!scritto || !permessi) {
        QFile::remove(percorso);
        return {};
    }
    return percorso;
}
