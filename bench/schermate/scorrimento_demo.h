#pragma once

#include <QString>

class QWidget;

// Shows the guided review of the quality check on a card of colliding products and on a
// single product's card, with demo data, and writes "dialogo-scorrimento-<card>-<modo>.png"
// into `uscita`; returns how many pictures were written.
int fotografa_scorrimento(QWidget* finestra, const QString& uscita, const QString& modo);
