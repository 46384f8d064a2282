#pragma once

// A small PDF whose text is broken as a badly embedded font leaves it.

#include "supporto/pdf_di_prova.h"

#include <QString>

// Two pages whose prices print with symbol digits (broken text) and a page without text, saved
// at `percorso`; returns the path PdfDiProva::salva gives.
inline QString listino_rotto(const QString& percorso) {
    PdfDiProva pdf;
    for (int n = 0; n < 2; ++n)
        pdf.pagina()
            .testo(50, 100, QStringLiteral("Crema viso idratante ORIGINALE #$,&' pz"))
            .testo(50, 120,
                   QStringLiteral("Shampoo delicato per capelli normali e secchi, "
                                  "confezione grande da banco"));
    pdf.pagina().rettangolo(10, 10, 5, 5);
    return pdf.salva(percorso);
}
