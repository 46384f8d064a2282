/*
 * Reads a price-list PDF with the geometric reader and returns the outcome as JSON, offered to
 * callers under the operation name "listino". The file is opened, its products and discards are
 * extracted, the result stage builds the outcome, and the layout fingerprint is added before
 * conversion. A file that cannot be opened gives a failed result in the same JSON form, so callers
 * handle one shape.
 */
#include "pdf/lettura_listino.h"

#include "pdf/esito_pdf.h"
#include "pdf/lettore_geometrico.h"
#include "pdf/modelli_pdf.h"
#include "pdf/pagina_pdf.h"
#include "pdf/risultato_pdf.h"
#include "piattaforma/errori.h"

namespace {

// Only an explicit boolean false turns an option off: a missing key, a null, the number 0 or the
// text "false" all count as true.
bool vero_se_assente(const Json& parametri, const char* chiave) {
    if (!parametri.is_object()) {
        return true;
    }
    const auto v = parametri.find(chiave);
    return v == parametri.end() || v->is_null() || !v->is_boolean() || v->get<bool>();
}

// The reading until the reading cascade takes this place: the geometric reader, which reads
// any price list with a header, and the result stage every reading ends in.
Json leggi_con_geometria(const QString& percorso) {
    std::unique_ptr<DocumentoPDF> documento;
    try {
        // Only the opening is guarded; an error raised by a later step goes on to the caller.
        documento = DocumentoPDF::apri(percorso);
    } catch (const ErroreFile& e) {
        return risultato_a_json(RisultatoLetturaPDF::fallimento(e.testo()));
    }
    auto [prodotti, scarti] = prodotti_da_geometria_pdf(*documento);
    IngressoEsitoPDF ingresso;
    ingresso.scarti = std::move(scarti);
    ingresso.metodo = QStringLiteral("geometrico");
    ingresso.pagine = documento->pagine();
    ingresso.percorso = percorso;
    RisultatoLetturaPDF risultato = esito_lettura_pdf(std::move(prodotti), ingresso, *documento);
    risultato.impronta = impronta_layout_pdf(*documento);
    return risultato_a_json(risultato);
}

} // namespace

Json leggi_listino_pdf(const QString& percorso, const Json& parametri, const QString& file_modelli,
                       const FunzioneAvanzamento& avanzamento) {
    const bool usa_appresi = vero_se_assente(parametri, "usa_appresi");
    const bool usa_ocr = vero_se_assente(parametri, "usa_ocr");
    static_cast<void>(usa_appresi);
    static_cast<void>(usa_ocr);
    static_cast<void>(file_modelli);
    static_cast<void>(avanzamento);
    return leggi_con_geometria(percorso);
}

OperazioniLettura operazioni_lettura_pdf() {
    return {{QStringLiteral("listino"), leggi_listino_pdf}};
}
