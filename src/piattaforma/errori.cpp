/*
 * Turns errno values into Italian messages and typed exceptions. A failing file operation passes
 * its errno and path to solleva_errore_io, which takes the wording from descrizione_errore_sistema
 * and lets codice_di_permesso choose the class to throw. The two errore_ functions return their
 * exception instead, so throwing it is left to the caller.
 */
#include "piattaforma/errori.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

// testo_ is declared before utf8_ and so is initialised first; the conversion must read the
// member, since the parameter has already been moved from.
ErroreVelmora::ErroreVelmora(QString testo)
    : testo_(std::move(testo)), utf8_(testo_.toUtf8().toStdString()) {}

bool codice_di_permesso(int codice) {
    return codice == EACCES || codice == EPERM || codice == EROFS;
}

QString descrizione_errore_sistema(int codice) {
    switch (codice) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Permesso negato");
    case EROFS:
        return QStringLiteral("File system di sola lettura");
    case ENOSPC:
        return QStringLiteral("Spazio su disco esaurito");
    case EDQUOT:
        return QStringLiteral("Quota del disco superata");
    case ENOENT:
        return QStringLiteral("File o cartella inesistente");
    case EEXIST:
        return QStringLiteral("Il file esiste già");
    case EISDIR:
        return QStringLiteral("È una cartella");
    case ENOTDIR:
        return QStringLiteral("Non è una cartella");
    case EBUSY:
        return QStringLiteral("Risorsa occupata");
    case EIO:
        return QStringLiteral("Errore di ingresso/uscita");
    case ENAMETOOLONG:
        return QStringLiteral("Nome del file troppo lungo");
    default:
        return QString::fromLocal8Bit(std::strerror(codice));
    }
}

void solleva_errore_io(int codice, const QString& percorso) {
    QString testo =
        descrizione_errore_sistema(codice) + QStringLiteral(": '") + percorso + QStringLiteral("'");
    // ErrorePermessi derives from ErroreIO, so a handler that tells them apart must catch it
    // first.
    if (codice_di_permesso(codice)) {
        throw ErrorePermessi(codice, testo);
    }
    throw ErroreIO(codice, testo);
}

ErroreFile errore_memoria_insufficiente(const QString& percorso) {
    return ErroreFile(QStringLiteral("Non riesco a leggere il file «%1»: memoria insufficiente.")
                          .arg(QFileInfo(percorso).fileName()));
}

QString cifre_con_punti(long long n) {
    QString t = QString::number(n);
    const qsizetype prima = t.startsWith(u'-') ? 1 : 0;
    // Going from the right keeps the positions still to come unshifted: 1234567 gets a dot at 4,
    // then at 1, giving 1.234.567. Stopping at `prima` keeps -123 from becoming -.123.
    for (qsizetype i = t.size() - 3; i > prima; i -= 3) {
        t.insert(i, u'.');
    }
    return t;
}

ErroreTroppoGrande errore_oltre_limite_file(long long massimo, const QString& cosa) {
    return ErroreTroppoGrande(
        QStringLiteral("più di %1 %2 in tutti i fogli").arg(cifre_con_punti(massimo), cosa));
}
