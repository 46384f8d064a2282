/*
 * Identifies a file in two ways: by a hash that reads its content, and by a cheaper stamp that
 * asks the system only for its size and time. Both report failure through an empty result, not an
 * exception.
 */
#include "pdf/documento/impronta_file.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>

#include <algorithm>

#include <sys/stat.h>

namespace {

constexpr qint64 LIMITE_INTERO = 62914560; // 60 MiB: read whole up to here
constexpr qint64 TRATTO = 8388608;         // 8 MiB from each end of a larger file
constexpr qint64 BLOCCO = 1048576;

// Adds `quanti` bytes from the file's current place; false when they could not all be read.
bool aggiungi(QCryptographicHash& hash, QFile& file, qint64 quanti) {
    // A request for zero bytes succeeds at once, so an empty file still gets a fingerprint.
    while (quanti > 0) {
        const QByteArray pezzo = file.read(std::min(quanti, BLOCCO));
        if (pezzo.isEmpty()) {
            return false;
        }
        hash.addData(pezzo);
        quanti -= pezzo.size();
    }
    return true;
}

} // namespace

QString impronta_file(const QString& percorso) {
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const qint64 dimensione = file.size();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // With the size in the hash, large files that share both ends but differ in length get
    // different fingerprints.
    hash.addData(QByteArray::number(dimensione));
    bool letto = false;
    if (dimensione <= LIMITE_INTERO) {
        letto = aggiungi(hash, file, dimensione);
    } else {
        // Above 60 MiB the two 8 MiB stretches cannot overlap.
        letto = aggiungi(hash, file, TRATTO) && file.seek(dimensione - TRATTO) &&
                aggiungi(hash, file, TRATTO);
    }
    if (!letto) {
        return {};
    }
    return QString::fromLatin1(hash.result().toHex().left(24));
}

std::optional<QString> timbro_file(const QString& percorso) {
    if (percorso.isEmpty()) {
        return std::nullopt;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(percorso).constData(), &st) != 0) {
        return std::nullopt;
    }
    const long long nanosecondi =
        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    // Ten bytes modified 2 s and 5 ns after the epoch give "10:2000000005".
    return QStringLiteral("%1:%2").arg(static_cast<long long>(st.st_size)).arg(nanosecondi);
}
