#pragma once

#include <QString>

class FinestraPrincipale;

// The product editor (filters open, edited and marked rows), the mass edit (both cards filled)
// and the quality check after a run, with demo products, pictured on the window; gives the number
// of pictures written.
int fotografa_editor(FinestraPrincipale& finestra, const QString& uscita, const QString& modo);
