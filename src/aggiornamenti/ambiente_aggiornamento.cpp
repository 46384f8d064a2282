/*
 * Answers the installer's questions about the machine through Qt, a POSIX call and helpers of the
 * program, and starts commands in two ways. The blocking way waits for the command and hands back
 * its exit status; the detached way returns once the command is launched and keeps no hold on it.
 * The class has no state of its own, so the calls need no particular order.
 */
#include "aggiornamenti/ambiente_aggiornamento.h"

#include "piattaforma/temporanei.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

Sistema AmbienteAggiornamento::sistema() const {
    return sistema_corrente();
}

bool AmbienteAggiornamento::congelato() const {
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::congelato();
}

QString AmbienteAggiornamento::eseguibile() const {
    // applicationFilePath() needs an application object, so without one the path comes from the
    // kernel's link to the running program.
    const QString percorso = QCoreApplication::instance() != nullptr
                                 ? QCoreApplication::applicationFilePath()
                                 : QStringLiteral("/proc/self/exe");
    // The result is empty when the path does not exist.
    return QFileInfo(percorso).canonicalFilePath();
}

qint64 AmbienteAggiornamento::pid() const {
    return QCoreApplication::applicationPid();
}

bool AmbienteAggiornamento::cartella_scrivibile(const QString& cartella) const {
    // access() returns 0 only when both rights are granted; adding or removing entries in a folder
    // takes write and search permission together.
    return ::access(QFile::encodeName(cartella).constData(), W_OK | X_OK) == 0;
}

QString AmbienteAggiornamento::cartella_temporanea() const {
    return cartella_temporanea_privata();
}

QString AmbienteAggiornamento::file_log() const {
    return cartella_dati() + QStringLiteral("/aggiornamento.log");
}

std::optional<int> AmbienteAggiornamento::esegui(const QString& programma,
                                                 const QStringList& argomenti, int limite_ms) {
    QProcess processo;
    processo.setStandardInputFile(QProcess::nullDevice());
    processo.setStandardOutputFile(QProcess::nullDevice());
    processo.setStandardErrorFile(QProcess::nullDevice());
    processo.start(programma, argomenti);
    if (!processo.waitForStarted()) {
        return std::nullopt;
    }
    if (!processo.waitForFinished(limite_ms)) {
        processo.kill();
        // kill() does not wait, so this second wait lets the process end before its QProcess is
        // destroyed.
        processo.waitForFinished();
        return std::nullopt;
    }
    if (processo.exitStatus() != QProcess::NormalExit) {
        return std::nullopt;
    }
    // A non-zero status is still a result and goes to the caller as it is; only the failures above
    // give an empty optional.
    return processo.exitCode();
}

bool AmbienteAggiornamento::avvia_staccato(const QString& programma, const QStringList& argomenti) {
    QProcess processo;
    processo.setProgram(programma);
    processo.setArguments(argomenti);
#ifdef Q_OS_WIN
    // Without a console and without inherited handles the script has no standard streams.
    processo.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* a) {
        a->flags |= 0x00000008 | 0x00000200; // DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP
        a->inheritHandles = false;
    });
#else
    processo.setStandardInputFile(QProcess::nullDevice());
    processo.setStandardOutputFile(QProcess::nullDevice());
    processo.setStandardErrorFile(QProcess::nullDevice());
#endif
    // On Unix a detached start runs in a session of its own, without a controlling terminal.
    return processo.startDetached();
}
