#pragma once

#include <QString>

class FinestraPrincipale;

// Shows the tag page, the sales-modes page with two demo modes, and the sales-mode prices page
// opened for one of them (empty, then in "Manuale"), writing "<key>-<modo>.png" pictures into
// `uscita`; returns how many were written.
int fotografa_modalita(FinestraPrincipale& finestra, const QString& uscita, const QString& modo);
