/*
 * Settles on one per-user folder under the system's temporary folder and builds the temporary
 * paths inside it. The fixed name is tried first, and a random one is made when that folder fails
 * its checks. The choice is shared by all threads behind a mutex and checked again at every call,
 * so a folder that has since vanished or changed is chosen anew.
 */
#include "piattaforma/temporanei.h"

#include "piattaforma/errori.h"
#include "piattaforma/scrittura_atomica.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool prova_cartella(const QString& percorso) {
    const QByteArray nativo = QFile::encodeName(percorso);
    struct stat st {};
    if (::lstat(nativo.constData(), &st) != 0) {
        // Only a missing folder is created. If another process makes it first, mkdir fails and the
        // caller falls back to a random name.
        if (errno != ENOENT || ::mkdir(nativo.constData(), 0700) != 0) {
            return false;
        }
        if (::lstat(nativo.constData(), &st) != 0) {
            return false;
        }
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        return false;
    }
    // Mode 0755 leaves 055 under this mask, so the folder is narrowed to 0700, once type and owner
    // are known to be right.
    if ((st.st_mode & 077) != 0 && ::chmod(nativo.constData(), 0700) != 0) {
        return false;
    }
    return cartella_privata_sicura(percorso);
}

} // namespace

bool cartella_privata_sicura(const QString& percorso) {
    struct stat st {};
    if (::lstat(QFile::encodeName(percorso).constData(), &st) != 0) {
        return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString scegli_cartella_privata(const QString& base) {
    const QString fissa = base + QStringLiteral("/velmora-") + QString::number(::geteuid());
    if (prova_cartella(fissa)) {
        return fissa;
    }
    QByteArray modello = QFile::encodeName(fissa + QStringLiteral("-XXXXXX"));
    // mkdtemp replaces the six X in the buffer itself, which then holds the real name.
    if (::mkdtemp(modello.data()) == nullptr) {
        solleva_errore_io(errno, fissa);
    }
    return QFile::decodeName(modello);
}

QString cartella_temporanea_privata() {
    static std::mutex m;
    static QString scelta;
    std::lock_guard blocco(m);
    if (!scelta.isEmpty() && cartella_privata_sicura(scelta)) {
        return scelta;
    }
    scelta = scegli_cartella_privata(QDir::tempPath());
    return scelta;
}

QString cartella_temporanea(const QString& nome) {
    QString percorso = cartella_temporanea_privata() + QLatin1Char('/') + nome;
    crea_cartelle(percorso);
    return percorso;
}

QString percorso_temporaneo(const QString& nome_file) {
    return cartella_temporanea_privata() + QLatin1Char('/') + nome_file;
}
