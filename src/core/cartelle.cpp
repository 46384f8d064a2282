/*
 * Works out where the program, its resources and its data live, and seeds the data folder of a
 * packaged build. congelato(), fixed at compile time, chooses between two layouts: paths beside
 * the executable or paths given by the build. The data paths go through cartella_dati(), which
 * prefers the folder set by imposta_cartella_dati(), kept behind a mutex, and creates the folder
 * it answers with. prepara_dati() uses the same function, so a folder set earlier also decides
 * where the older files are copied.
 */
#include "core/cartelle.h"

#include "piattaforma/scrittura_atomica.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <mutex>

#ifndef VELMORA_CARTELLA_BUILD
#define VELMORA_CARTELLA_BUILD "."
#endif
#ifndef VELMORA_ESEGUIBILE
#define VELMORA_ESEGUIBILE "velmora"
#endif

namespace {

// A static inside a function is built on first use, so the lock and the text it guards are ready
// even for a call made while other globals are still being initialised.
std::mutex& mutex_cartelle() {
    static std::mutex m;
    return m;
}

QString& cartella_dati_imposta() {
    static QString c;
    return c;
}

QString percorso_in(const QString& a, const QString& b) {
    return a + QLatin1Char('/') + b;
}

// The executable of this process, read from the kernel.
QString eseguibile_corrente() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace

Sistema sistema_corrente() {
#if defined(Q_OS_MACOS)
    return Sistema::MacOS;
#elif defined(Q_OS_WIN)
    return Sistema::Windows;
#else
    return Sistema::Altro;
#endif
}

bool congelato() {
#ifdef VELMORA_PACCHETTO
    return true;
#else
    return false;
#endif
}

QString cartella_programma() {
    if (congelato()) {
        return QFileInfo(eseguibile_corrente()).path();
    }
    return QStringLiteral(VELMORA_CARTELLA_BUILD);
}

QString cartella_dati_per(Sistema sistema, const QString& home, const QString& appdata) {
    switch (sistema) {
    case Sistema::MacOS:
        return percorso_in(percorso_in(percorso_in(home, QStringLiteral("Library")),
                                       QStringLiteral("Application Support")),
                           QStringLiteral("Velmora"));
    case Sistema::Windows:
        // With APPDATA empty the home folder takes its place; joining the empty text would give
        // "/Velmora".
        return percorso_in(appdata.isEmpty() ? home : appdata, QStringLiteral("Velmora"));
    case Sistema::Altro:
        break;
    }
    return percorso_in(home, QStringLiteral(".velmora"));
}

void imposta_cartella_dati(const QString& percorso) {
    std::lock_guard blocco(mutex_cartelle());
    cartella_dati_imposta() = percorso;
}

QString cartella_dati() {
    QString cartella;
    {
        // The lock covers only the copy of the text, so the folder creation below runs without
        // holding it.
        std::lock_guard blocco(mutex_cartelle());
        cartella = cartella_dati_imposta();
    }
    if (cartella.isEmpty()) {
        cartella = congelato() ? cartella_dati_per(sistema_corrente(), QDir::homePath(),
                                                   qEnvironmentVariable("APPDATA"))
                               : cartella_programma();
    }
    // Runs at each call, so file_config() and the other getters built on this one also touch the
    // disk and can raise.
    crea_cartelle(cartella);
    return cartella;
}

QString file_config() {
    return percorso_in(cartella_dati(), CONFIG_FILE_NOME);
}
QString file_anagrafiche() {
    return percorso_in(cartella_dati(), ANAGRAFICHE_FILE_NOME);
}
QString cartella_backup_dati() {
    return percorso_in(cartella_dati(), BACKUP_DIR_NOME);
}

QString risorsa(std::initializer_list<QString> parti) {
    QString percorso = percorso_in(percorso_in(cartella_programma(), QStringLiteral("ui")),
                                   QStringLiteral("risorse"));
    for (const QString& p : parti) {
        percorso = percorso_in(percorso, p);
    }
    return percorso;
}

QString eseguibile_programma() {
    if (congelato()) {
        return eseguibile_corrente();
    }
    return QStringLiteral(VELMORA_ESEGUIBILE);
}

QStringList comando_lavoratore(const QString& flag, const QStringList& argomenti) {
    // The executable is the first element, so a caller that passes program and arguments
    // separately has to split it off.
    QStringList comando{eseguibile_programma(), flag};
    comando += argomenti;
    return comando;
}

void prepara_dati_da(const QString& accanto, const QString& dati) {
    crea_cartelle(dati);
    const QString backup_dati = percorso_in(dati, BACKUP_DIR_NOME);
    crea_cartelle(backup_dati);
    for (const QString& nome : {CONFIG_FILE_NOME, ANAGRAFICHE_FILE_NOME, MODELLI_PDF_NOME}) {
        const QString destinazione = percorso_in(dati, nome);
        const QFileInfo origine(percorso_in(accanto, nome));
        // exists() follows links and is false for a dangling one, so the link is asked about
        // separately: it too counts as taken and is left alone.
        if (!QFileInfo(destinazione).exists() && !QFileInfo(destinazione).isSymLink() &&
            origine.isFile()) {
            copia_con_attributi(origine.filePath(), destinazione);
        }
    }
    const QString backup_accanto = percorso_in(accanto, BACKUP_DIR_NOME);
    if (!QFileInfo(backup_accanto).isDir()) {
        return;
    }
    const QDir radice(backup_accanto);
    // Hidden entries are listed too; linked folders are not entered.
    QDirIterator it(backup_accanto, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString percorso = it.next();
        const QFileInfo info = it.fileInfo();
        // The path below the old backup folder is kept: "backup/2024/a.json" beside the executable
        // becomes "backup/2024/a.json" in the data folder.
        const QString destinazione = percorso_in(backup_dati, radice.relativeFilePath(percorso));
        if (info.isDir()) {
            crea_cartelle(destinazione);
        } else if (info.isFile()) {
            QFileInfo gia(destinazione);
            if (!gia.exists() && !gia.isSymLink()) {
                crea_cartelle(gia.path());
                copia_con_attributi(percorso, destinazione);
            }
        }
    }
}

void prepara_dati() {
    if (!congelato()) {
        return;
    }
    prepara_dati_da(QFileInfo(eseguibile_corrente()).path(), cartella_dati());
}
