#pragma once

#include <QString>

class FinestraPrincipale;

// Shows the smart-import page in each of its steps with demo data and writes
// "smart-<step>-<modo>.png" into `uscita`; returns how many pictures were written.
int fotografa_smart(FinestraPrincipale& finestra, const QString& uscita, const QString& modo);
