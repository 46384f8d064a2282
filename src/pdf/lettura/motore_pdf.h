#pragma once

// The reading cascade: one PDF price list in, one reading result out. It opens the document
// once, hands scanned or unreadable pages to OCR when the component is there (and otherwise
// notes that OCR is needed), tries a learned layout, the price-variation list and sideways text,
// then the specialised readers in a fixed order with early exits for readings that are plainly
// right, scores the remaining candidates against each other, lets the page-by-page improvement
// work on the winner, restores codes after OCR and closes with the result stage, the layout
// fingerprint and the OCR notices.
//
// It reaches every reader through a set of places (lettori_pdf.h). One call is one read on one
// thread, with its own open document and page caches; it shows and asks nothing.

#include "core/lettura_sicura.h"
#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/risultato_pdf.h"
#include "pdf/lettura/lettori_pdf.h"

#include <QString>

#include <compare>
#include <cstdint>
#include <span>
#include <vector>

// Reads the PDF at `percorso`. `usa_appresi`: a learned layout may be used; `usa_ocr`: pages
// that need it may be sent to OCR; `su_avanzamento` (may be empty) is given only to OCR, which
// calls it per page recognised; `file_modelli` is the learned-layouts file ("" : none).
// The failure form comes back when the document does not open. A failure of a reader or test
// whose step does not count it as an empty reading, of the contest's measures or of the result
// stage is raised to the caller; the document is closed whatever happens.
RisultatoLetturaPDF estrai_prodotti_pdf(const QString& percorso, bool usa_appresi = true,
                                        bool usa_ocr = true,
                                        const FunzioneAvanzamento& su_avanzamento = {},
                                        const QString& file_modelli = {},
                                        const LettoriPDF& lettori = lettori_pdf());

// One candidate's score: five numbers compared in order, the first difference deciding.
struct PunteggioPDF {
    double coerenza = 0;    // one decimal
    double credibili = 0;   // two decimals
    double completezza = 0; // two decimals
    int64_t barcode = 0;
    int64_t prodotti = 0;
    auto operator<=>(const PunteggioPDF&) const = default;
};

// The score from the measures: coherence rounded to one decimal and the credible share to two,
// halves to the even digit on the exact binary value.
PunteggioPDF punteggio_pdf(double coerenza, double quota_credibili, double completezza,
                           int64_t barcode, int64_t prodotti);

// The score of a reading of the document; five zeros without products. The coherence's
// coverage measure is reused for the completeness, where the rows the reading set aside for a
// price the scan's engine lost (MOTIVO_PREZZO_ILLEGGIBILE_PDF among `scarti`) count as read.
PunteggioPDF punteggio_candidato_pdf(DocumentoPDF& documento, std::span<const ProdottoPDF> prodotti,
                                     std::span<const CoppiaTesti> scarti = {});

// The position of the highest score, the earliest among equals; 0 for an empty list.
size_t indice_vincitore_pdf(std::span<const PunteggioPDF> punteggi);

// The OCR notice that opens the notices of a reading made through OCR (`pagine`: the pages of
// the document read, `prodotti`: the reading's products); "" when there is none to give.
QString avviso_ocr_pdf(const InfoOCR& info, int64_t pagine, std::span<const ProdottoPDF> prodotti);

// One notice a page on which OCR read nothing surely, "pagina N: non leggibile" (N from 1), so
// the user knows which pages gave nothing.
QStringList avvisi_pagine_illeggibili(const InfoOCR& info);
