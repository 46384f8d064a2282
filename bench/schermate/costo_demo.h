#pragma once

#include <QString>

class FinestraPrincipale;

// The product form and the cost panel with demo data, pictured on the window; gives the
// number of pictures written.
int fotografa_costo(FinestraPrincipale& finestra, const QString& uscita, const QString& modo);
