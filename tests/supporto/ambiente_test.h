#pragma once

#include <QString>
#include <QTemporaryDir>

#include "supporto/stampa_qt.h"

// A fresh data folder for one test, in place of the real one; restored afterwards.
class CartellaDatiTemporanea {
public:
    CartellaDatiTemporanea();
    ~CartellaDatiTemporanea();
    QString percorso() const { return cartella_.path(); }
    // A path inside the folder.
    QString file(const QString& nome) const { return cartella_.filePath(nome); }

private:
    QTemporaryDir cartella_;
};

// Writes a small file for a test (creating its folders); returns its path.
QString scrivi_file_test(const QString& percorso, const QByteArray& contenuto);

// Reads a whole file for a test; empty when missing.
QByteArray leggi_file_test(const QString& percorso);

// Debian's interpreter, which has the python3 packages the interop tests use.
QString python_debian();
