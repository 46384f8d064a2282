#pragma once

// A scan made from a PDF with text: every page rendered at 200 dpi in grey and placed as a
// picture on a page of its own, so the scan has no text layer. Header only: the tests that use
// it link the PDF page layer themselves.

#include "pdf/documento/pagina_pdf.h"
#include "supporto/pdf_di_prova.h"

#include <QByteArray>
#include <QImage>

inline QByteArray scansione_di_prova(const QByteArray& testo) {
    auto doc = DocumentoPDF::da_byte(testo);
    PdfDiProva scan;
    for (int n = 0; n < doc->pagine(); ++n) {
        PaginaPDF& p = doc->pagina(n);
        const QImage immagine =
            p.renderizza(RettangoloPDF{}, 200).convertToFormat(QImage::Format_Grayscale8);
        scan.pagina(p.larghezza(), p.altezza())
            .immagine_pixel(0, 0, p.larghezza(), p.altezza(), immagine);
    }
    return scan.byte();
}
