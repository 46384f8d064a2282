#include "supporto/apritore_finto.h"

#include "supporto/ambiente_test.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sys/stat.h>

PathFinto::PathFinto() : vecchio_(qgetenv("PATH")) {
    qputenv("PATH", QFile::encodeName(cartella.path()));
}

PathFinto::~PathFinto() {
    qputenv("PATH", vecchio_);
}

// path_ is declared before uscita_, so the folder exists when this path is built.
ApritoreFinto::ApritoreFinto() : uscita_(path_.cartella.filePath(QStringLiteral("argomenti.txt"))) {
    // The script uses only shell built-ins, as PATH no longer reaches the system's commands.
    // Appending with >> keeps earlier calls.
    const QString script = scrivi_file_test(
        path_.cartella.filePath(QStringLiteral("xdg-open")),
        QByteArray("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '") +
            QFile::encodeName(uscita_) + "'\n");
    ::chmod(QFile::encodeName(script).constData(), 0755);
}

QStringList ApritoreFinto::aperti(int quante) const {
    QElapsedTimer attesa;
    attesa.start();
    QStringList righe;
    for (;;) {
        const QByteArray testo = leggi_file_test(uscita_);
        righe = QFile::decodeName(testo).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (righe.size() >= quante) {
            return righe;
        }
        if (attesa.elapsed() >= 60'000) {
            qWarning("Still waiting after 60 s for the file opener's call %d", quante);
            return righe;
        }
        QThread::msleep(20);
    }
}
