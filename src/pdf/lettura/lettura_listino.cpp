/*
 * Turns the caller's JSON parameters into the two switches of the PDF extraction, runs it, gives
 * the products back as JSON, and registers that reading under the name "listino".
 */
#include "pdf/lettura/lettura_listino.h"

#include "pdf/documento/risultato_pdf.h"
#include "pdf/lettura/motore_pdf.h"

namespace {

// Only an explicit JSON false switches an option off: null, 0 or the text "false" still count as
// true.
bool vero_se_assente(const Json& parametri, const char* chiave) {
    if (!parametri.is_object()) {
        return true;
    }
    const auto v = parametri.find(chiave);
    return v == parametri.end() || v->is_null() || !v->is_boolean() || v->get<bool>();
}

} // namespace

Json leggi_listino_pdf(const QString& percorso, const Json& parametri, const QString& file_modelli,
                       const FunzioneAvanzamento& avanzamento) {
    const bool usa_appresi = vero_se_assente(parametri, "usa_appresi");
    const bool usa_ocr = vero_se_assente(parametri, "usa_ocr");
    return risultato_a_json(
        estrai_prodotti_pdf(percorso, usa_appresi, usa_ocr, avanzamento, file_modelli));
}

OperazioniLettura operazioni_lettura_pdf() {
    return {{QStringLiteral("listino"), leggi_listino_pdf}};
}
