#pragma once

#include <QString>

class FinestraPrincipale;

// The stock pages with demo products: the choice page, the management page (filters open, one
// edit pending) and its verification tab, and the CSV page with a demo invoice read and its
// other two tabs; gives the number of pictures written.
int fotografa_magazzino(FinestraPrincipale& finestra, const QString& uscita, const QString& modo);
