#pragma once

#include <QString>

class FinestraPrincipale;

// Gives the demo a few suppliers and price-list templates, then pictures the suppliers page on
// its registry, codes and templates tabs ("fornitori-<vista>-<modo>.png") and the manual tools
// page with and without the working workbook ("manuali[-senza_listino]-<modo>.png") into
// `uscita`; returns how many pictures were written.
int fotografa_fornitori(FinestraPrincipale& finestra, const QString& uscita, const QString& modo);
