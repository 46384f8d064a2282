/*
 * Gives tests a temporary data folder, small file helpers and the Python interpreter's path, which
 * VELMORA_PYTHON can override.
 */
#include "supporto/ambiente_test.h"

#include "core/cartelle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

CartellaDatiTemporanea::CartellaDatiTemporanea() {
    imposta_cartella_dati(cartella_.path());
}

CartellaDatiTemporanea::~CartellaDatiTemporanea() {
    imposta_cartella_dati({});
}

QString scrivi_file_test(const QString& percorso, const QByteArray& contenuto) {
    // QFile creates no missing folders, so they are made first. Opening with WriteOnly empties an
    // existing file, so contents are replaced, not appended.
    QDir().mkpath(QFileInfo(percorso).path());
    QFile f(percorso);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(contenuto);
    }
    return percorso;
}

QByteArray leggi_file_test(const QString& percorso) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

QString python_debian() {
    QString p = qEnvironmentVariable("VELMORA_PYTHON");
    return p.isEmpty() ? QStringLiteral("/usr/bin/python3") : p;
}
