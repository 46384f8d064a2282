/*
 * Replaces files in one step, and also reads, writes and copies them and creates folders. An
 * atomic save fills a sibling file through a callback, flushes it, renames it over the target and
 * then flushes the folder. System failures leave as exceptions through solleva_errore_io, and the
 * controlla_guasto calls let a simulated fault strike at the same points. Code holding raw
 * descriptors closes them before it throws.
 */
#include "piattaforma/scrittura_atomica.h"

#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray nativo(const QString& percorso) {
    return QFile::encodeName(percorso);
}

// Flushes a file or folder to the disk, so that a crash right after the replace
// cannot leave an empty target.
void sincronizza(const QString& percorso) {
    // Read-only access is enough for fsync and is the only way to open a folder. A path that
    // cannot be opened is skipped without an error.
    int fd = ::open(nativo(percorso).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    ::fsync(fd);
    ::close(fd);
}

QString cartella_di(const QString& percorso) {
    QString cartella = QFileInfo(percorso).path();
    return cartella.isEmpty() ? QStringLiteral(".") : cartella;
}

} // namespace

// The sibling stays in the target's folder because rename cannot cross file systems. "dati/a.csv"
// gives "dati/~salvataggio_a.csv"; a bare "a.csv" gives "~salvataggio_a.csv", without the "./"
// that path() would bring.
QString percorso_fratello(const QString& destinazione) {
    QFileInfo info(destinazione);
    QString nome = QStringLiteral("~salvataggio_") + info.fileName();
    if (!destinazione.contains(QLatin1Char('/'))) {
        return nome;
    }
    return info.path() + QLatin1Char('/') + nome;
}

void scrivi_atomico(const QString& destinazione,
                    const std::function<void(const QString& fratello)>& scrivi,
                    const QString& fratello_scelto) {
    const QString fratello =
        fratello_scelto.isEmpty() ? percorso_fratello(destinazione) : fratello_scelto;
    try {
        controlla_guasto(OperazioneFile::Apertura, fratello);
        scrivi(fratello);
        // Checked after the callback, so that a simulated write fault finds a sibling on disk to
        // clean up.
        controlla_guasto(OperazioneFile::Scrittura, fratello);
        sincronizza(fratello);
        controlla_guasto(OperazioneFile::Sostituzione, destinazione);
        if (::rename(nativo(fratello).constData(), nativo(destinazione).constData()) != 0) {
            solleva_errore_io(errno, destinazione);
        }
        // The new name is an entry of the folder, so the folder needs its own flush for the rename
        // to survive a crash.
        sincronizza(cartella_di(destinazione));
    } catch (...) {
        ::unlink(nativo(fratello).constData());
        // The caller gets the original exception, with the sibling already removed; when the
        // failure came before the rename, the target still has its old content.
        throw;
    }
}

void scrivi_byte(const QString& percorso, const QByteArray& contenuto) {
    controlla_guasto(OperazioneFile::Apertura, percorso);
    int fd = ::open(nativo(percorso).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        solleva_errore_io(errno, percorso);
    }
    const char* dati = contenuto.constData();
    qsizetype resto = contenuto.size();
    while (resto > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; EINTR
        // means nothing was taken and the same bytes are tried again.
        ssize_t n = ::write(fd, dati, static_cast<size_t>(resto));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Saved first because close can change errno.
            int codice = errno;
            ::close(fd);
            solleva_errore_io(codice, percorso);
        }
        dati += n;
        resto -= n;
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0) {
        solleva_errore_io(errno, percorso);
    }
}

void scrivi_byte_atomico(const QString& destinazione, const QByteArray& contenuto,
                         const QString& fratello) {
    scrivi_atomico(
        destinazione, [&](const QString& f) { scrivi_byte(f, contenuto); }, fratello);
}

QByteArray leggi_byte(const QString& percorso) {
    controlla_guasto(OperazioneFile::Lettura, percorso);
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly)) {
        // QFile gives no errno, so the code is inferred: a missing path becomes ENOENT, a folder
        // EISDIR, and whatever else exists but does not open EACCES.
        int codice = QFileInfo::exists(percorso) ? EACCES : ENOENT;
        if (QFileInfo(percorso).isDir()) {
            codice = EISDIR;
        }
        solleva_errore_io(codice, percorso);
    }
    QByteArray dati = file.readAll();
    // readAll returns what it got before an error, so without this check a partial content would
    // pass for the whole file.
    if (file.error() != QFileDevice::NoError) {
        solleva_errore_io(EIO, percorso);
    }
    return dati;
}

void copia_con_attributi(const QString& origine, const QString& destinazione) {
    controlla_guasto(OperazioneFile::Lettura, origine);
    controlla_guasto(OperazioneFile::Apertura, destinazione);
    const QByteArray da = nativo(origine);
    const QByteArray a = nativo(destinazione);
    int in = ::open(da.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        solleva_errore_io(errno, origine);
    }
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        int codice = errno;
        ::close(in);
        solleva_errore_io(codice, origine);
    }
    // A newly created copy is open to its owner alone until the source's mode is applied at the
    // end.
    int out = ::open(a.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        int codice = errno;
        ::close(in);
        solleva_errore_io(codice, destinazione);
    }
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            int codice = errno;
            ::close(in);
            ::close(out);
            solleva_errore_io(codice, origine);
        }
        if (n == 0) {
            break;
        }
        // If 65536 bytes were read and write took 40000, the next turn writes the other 25536 from
        // offset 40000.
        ssize_t scritti = 0;
        while (scritti < n) {
            ssize_t m = ::write(out, buffer + scritti, static_cast<size_t>(n - scritti));
            if (m < 0 && errno == EINTR) {
                continue;
            }
            if (m < 0) {
                int codice = errno;
                ::close(in);
                ::close(out);
                solleva_errore_io(codice, destinazione);
            }
            scritti += m;
        }
    }
    ::close(in);
    ::fchmod(out, st.st_mode & 07777);
    // Set after the last write, which would otherwise move the modification time. The access time
    // was taken by fstat before the copy read the source.
    const struct timespec tempi[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, tempi);
    if (::close(out) != 0) {
        solleva_errore_io(errno, destinazione);
    }
}

void crea_cartelle(const QString& percorso) {
    controlla_guasto(OperazioneFile::CreazioneCartella, percorso);
    QFileInfo info(percorso);
    if (info.isDir()) {
        return;
    }
    // Something that is not a folder already has this name.
    if (info.exists()) {
        solleva_errore_io(EEXIST, percorso);
    }
    if (!QDir().mkpath(percorso)) {
        // Find the real reason: try the deepest missing folder ourselves.
        QString cartella = QDir::cleanPath(percorso);
        QStringList mancanti;
        // Climbs to the first existing ancestor, putting each parent before its children: for
        // "a/b/c" with only "a" present, the list is "a/b", "a/b/c", the order mkdir needs.
        while (!cartella.isEmpty() && !QFileInfo(cartella).exists()) {
            mancanti.prepend(cartella);
            QString su = QFileInfo(cartella).path();
            // A root is its own parent, so the climb must end here.
            if (su == cartella) {
                break;
            }
            cartella = su;
        }
        for (const QString& m : mancanti) {
            // EEXIST is accepted because another process may have created the folder meanwhile.
            if (::mkdir(nativo(m).constData(), 0777) != 0 && errno != EEXIST) {
                solleva_errore_io(errno, m);
            }
        }
        // These attempts may succeed where mkpath failed; EIO is raised only if the folder is
        // still not there.
        if (!QFileInfo(percorso).isDir()) {
            solleva_errore_io(EIO, percorso);
        }
    }
}
