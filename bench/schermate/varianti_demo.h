#pragma once

#include <QString>

class FinestraPrincipale;

// Fills the demo's working workbook with a few products and variants (once), then shows the
// variants page on each tab, with a parent open, and its generation dialog, writing
// "varianti-<vista>-<modo>.png" into `uscita`; returns how many pictures were written.
int fotografa_varianti(FinestraPrincipale& finestra, const QString& uscita, const QString& modo);
