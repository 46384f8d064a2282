#pragma once

#include <QString>

class QWidget;

// Shows each pictured dialog on `finestra` with demo data and writes
// "<key>-<modo>.png" into `uscita`; returns how many pictures were written.
int fotografa_dialoghi(QWidget* finestra, const QString& uscita, const QString& modo);
