#pragma once

#include <QString>

// What a flow that rewrites the working workbook or the registries needs of whoever started
// it: a status line for its progress and result, and a way to say that the files changed.
// The pages derive their own; a flow given none uses this base, which shows nothing and
// reads the working workbook again at once.

inline const QString STATO_ATTESA = QStringLiteral("attesa");   // in progress
inline const QString STATO_VERDE = QStringLiteral("verde");     // done
inline const QString STATO_ROSSO = QStringLiteral("rosso");     // failed
inline const QString STATO_ARANCIO = QStringLiteral("arancio"); // warning
inline const QString STATO_TENUE = QStringLiteral("tenue");     // neutral

class Contesto {
public:
    virtual ~Contesto() = default;

    // Shows `testo` as the running flow's status line. The base shows nothing.
    virtual void stato(const QString& testo, const QString& livello = STATO_TENUE);

    // The working workbook or the registries changed on disk. The base reads the working
    // workbook again before it returns (the folder analysis), so the master-data index is
    // current when the flow goes on; the analysis's result is dropped.
    virtual void dati_cambiati();
};
