/*
 * Fills the places of the reading cascade with the program's own functions. Nothing is read here:
 * each place only stores a callable, which the cascade later runs with its open document.
 * Functions whose form already matches are bound directly, while lambdas fix extra arguments or
 * adapt a result.
 */
#include "pdf/lettura/lettori_pdf.h"

#include "pdf/lettori/catalogo_prezzi_pdf.h"
#include "pdf/lettori/listini_codici_pdf.h"
#include "pdf/lettori/listino_pubblico_iva_pdf.h"
#include "pdf/lettori/tabella_codice_pdf.h"
#include "pdf/lettori/tabella_ean_pdf.h"
#include "pdf/lettori/tabella_intestata_pdf.h"
#include "pdf/lettori/tabelle_listino_pdf.h"
#include "pdf/lettori/variazioni_prezzo_pdf.h"
#include "pdf/lettura/miglioramento_pagine_pdf.h"
#include "pdf/lettura/modelli_pdf.h"
#include "pdf/ocr/ocr_componente.h"
#include "pdf/ocr/pagine_ocr.h"
#include "pdf/ocr/ricercabile_pdf.h"
#include "pdf/ocr/ripristino_ocr.h"

LettoriPDF lettori_pdf() {
    LettoriPDF l;
    // The cascade asks for the pages to recognise with broken text counted; the pages whose
    // own text is thrown away matter only to the searchable copy.
    l.pagine_da_ocr = [](DocumentoPDF& documento) { return pagine_da_ocr(documento, true).pagine; };
    l.ocr_installato = [] { return ocr_installato(); };
    l.rendi_ricercabile = [](const QString& percorso, DocumentoPDF& documento,
                             const FunzioneAvanzamento& su_avanzamento) {
        // The copy is made from the document already open, passed by pointer. The time and page
        // limits are fixed here, since the place has no parameters for them.
        return rendi_ricercabile(percorso, &documento, su_avanzamento, TEMPO_MASSIMO_OCR,
                                 MAX_PAGINE_OCR, true);
    };
    l.impronta_layout = impronta_layout_pdf;
    l.modello_per_impronta = [](const QString& impronta,
                                const QString& file) -> std::optional<ModelloSalvatoPDF> {
        // The layout found is converted to the form the geometric reader takes. The return type is
        // spelled out because the two branches return different types, which a lambda cannot
        // deduce.
        if (const auto modello = modello_per_impronta_pdf(impronta, file)) {
            return modello_salvato_pdf(*modello);
        }
        return std::nullopt;
    };
    l.conta_uso_modello = conta_uso_modello_pdf;
    l.geometria_con_colonne = [](DocumentoPDF& documento, const ModelloSalvatoPDF& modello) {
        return prodotti_da_geometria_pdf(documento, modello);
    };
    l.pdf_di_variazioni = pdf_di_variazioni_prezzo;
    l.variazioni_prezzo = prodotti_da_variazioni_prezzo_pdf;
    l.testo_di_lato = testo_di_lato_pdf;
    // Called with the document alone, so no learned columns take part; the lambda gives the place
    // its one-argument form.
    l.geometria_di_lato = [](DocumentoPDF& documento) {
        return prodotti_da_geometria_pdf(documento);
    };
    l.tabella_codice = prodotti_da_tabella_codice_pdf;
    l.tabella_ean = prodotti_da_tabella_ean_pdf;
    l.listino_codici = prodotti_da_listino_codici_pdf;
    l.listino_blocchi = prodotti_da_listino_blocchi_pdf;
    l.listino_pubblico_iva = prodotti_da_listino_pubblico_iva_pdf;
    l.catalogo_prezzi = prodotti_da_catalogo_prezzi_pdf;
    l.tabella_intestata = prodotti_da_tabella_intestata_pdf;
    l.tabelle = [](DocumentoPDF& documento) { return prodotti_da_tabelle_pdf(documento); };
    l.schede = prodotti_da_schede_pdf;
    // This copies the callable held at this moment, so it must stay after the assignment of
    // `geometria_di_lato`. Moved above it, the place would be empty and the cascade would skip the
    // geometric candidate.
    l.geometria = l.geometria_di_lato;
    l.arricchisci_da_originale = [](std::vector<ProdottoPDF>& prodotti, const QString& percorso,
                                    const std::vector<int64_t>& pagine_solo_ocr) {
        arricchisci_da_originale_pdf(prodotti, percorso, pagine_solo_ocr);
    };
    l.migliora_per_pagina = migliora_per_pagina_pdf;
    return l;
}
