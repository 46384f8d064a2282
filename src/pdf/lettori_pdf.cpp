/*
 * Fills the table of readers, giving the geometry reader with a saved model its own entry and the
 * plain one two entries.
 */
#include "pdf/lettori_pdf.h"

LettoriPDF lettori_pdf() {
    LettoriPDF l;
    l.geometria_con_colonne = [](DocumentoPDF& documento, const ModelloSalvatoPDF& modello) {
        return prodotti_da_geometria_pdf(documento, modello);
    };
    l.testo_di_lato = testo_di_lato_pdf;
    l.geometria_di_lato = [](DocumentoPDF& documento) {
        return prodotti_da_geometria_pdf(documento);
    };
    l.geometria = l.geometria_di_lato;
    return l;
}
