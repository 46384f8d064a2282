#include "ui/tema/lingua_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool carica_traduzioni_qt(QCoreApplication& applicazione) {
    // A second call (a test that starts the interface twice) keeps the one already there.
    static const char* const NOME = "velmora_traduzioni_qt";
    if (applicazione.findChild<QTranslator*>(QLatin1String(NOME), Qt::FindDirectChildrenOnly) !=
        nullptr) {
        return true;
    }
    auto* traduzioni = new QTranslator(&applicazione);
    traduzioni->setObjectName(QLatin1String(NOME));
    const QString cartella = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!traduzioni->load(QStringLiteral("qtbase_it"), cartella) ||
        !QCoreApplication::installTranslator(traduzioni)) {
        delete traduzioni;
        return false;
    }
    return true;
}
