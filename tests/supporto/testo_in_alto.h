#pragma once

// Test pages laid out by the top of their words, as the readers see them: the page layer reports
// a word's top, while a test page places text by its baseline.

#include "pdf/documento/pagina_pdf.h"
#include "supporto/pdf_di_prova.h"

#include <map>

// How far below its top a word of this size in Helvetica has its baseline, measured once on a
// page of its own.
inline double base_sotto_alto(double size) {
    static std::map<double, double> misurate;
    const auto it = misurate.find(size);
    if (it != misurate.end())
        return it->second;
    PdfDiProva pdf;
    pdf.pagina().testo(50, 400, QStringLiteral("Hx"), size);
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    const double scarto = 400 - doc->pagina(0).parole().at(0).y0;
    misurate.emplace(size, scarto);
    return scarto;
}

// Text whose words have their top at `alto`.
inline PaginaDiProva& testo_in_alto(PaginaDiProva& pagina, double x, double alto,
                                    const QString& testo, double size = 9) {
    return pagina.testo(x, alto + base_sotto_alto(size), testo, size);
}
