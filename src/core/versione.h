#pragma once

#include <QString>

// The version shown to users, given to Qt as the application version and compared by the
// update check.
inline const QString VERSIONE_APP = QStringLiteral("1.0.3");
