/*
 * Sends each read of a price list or an invoice to one bound reader and returns its JSON answer,
 * or a failure map when no reader is bound or it throws a standard exception. The reader sits in a
 * single mutex-guarded slot, copied out for each read. The two read functions only choose
 * parameters and callbacks before meeting in leggi. Two further steps work on the returned map:
 * one offers OCR and reads again, the other judges whether enough rows became products.
 */
#include "core/lettura_sicura.h"

#include "core/porte.h"

#include <mutex>

namespace {

struct Collegamento {
    std::mutex mutex;
    LettoreIsolato lettore;
};

// The static is built on first use, so binding works even from code that runs before main.
Collegamento& collegamento() {
    static Collegamento c;
    return c;
}

// Gives a copy, so the lock is not held during a long read, and rebinding meanwhile leaves a
// running read with the reader it started with.
LettoreIsolato lettore() {
    std::lock_guard blocco(collegamento().mutex);
    return collegamento().lettore;
}

Json leggi(const QString& operazione, const QString& percorso, const Json& parametri,
           const FunzioneRidisegno& mentre, const FunzioneAvanzamento& avanzamento) {
    const LettoreIsolato l = lettore();
    // Calling an empty std::function would throw, so an unbound reader gets its own message here.
    if (!l.leggi) {
        return errore_lettura(operazione,
                              QStringLiteral("Lettura non riuscita.\nIl lettore dei file non è "
                                             "disponibile in questa versione."));
    }
    try {
        return l.leggi(operazione, percorso, parametri, mentre, avanzamento);
    } catch (const std::exception& e) {
        // The isolated reader answers failures as values; anything else still never reaches
        // the feature as an exception.
        return errore_lettura(
            operazione,
            QStringLiteral("Lettura non riuscita.\n%1").arg(QString::fromUtf8(e.what())));
    }
}

double numero(const Json& j, const char* chiave) {
    if (!j.is_object()) {
        return 0;
    }
    const auto it = j.find(chiave);
    return it != j.end() && it->is_number() ? it->get<double>() : 0;
}

// A missing, null or empty-string error counts as none; any other value, even false or 0, counts
// as a failure.
bool ha_errore(const Json& esito) {
    const auto it = esito.find("errore");
    if (it == esito.end() || it->is_null()) {
        return false;
    }
    return !it->is_string() || !it->get<std::string>().empty();
}

} // namespace

Json errore_lettura(const QString& operazione, const QString& testo) {
    Json esito = Json::object();
    if (operazione == QLatin1String("fattura")) {
        esito["ok"] = false;
        esito["errore"] = a_json(testo);
        esito["righe"] = Json::array();
    } else {
        esito["errore"] = a_json(testo);
    }
    return esito;
}

void collega_lettore_isolato(LettoreIsolato nuovo) {
    std::lock_guard blocco(collegamento().mutex);
    collegamento().lettore = std::move(nuovo);
}

Json leggi_pdf_sicuro(const QString& percorso, const Json& modello, bool usa_appresi,
                      const FunzioneAvanzamento& avanzamento, bool ridisegna) {
    Json parametri = Json::object();
    parametri["modello"] = modello;
    parametri["usa_appresi"] = usa_appresi;
    // Without repainting both callbacks stay empty, even when avanzamento was given.
    if (!ridisegna) {
        return leggi(QStringLiteral("listino"), percorso, parametri, {}, {});
    }
    return leggi(
        QStringLiteral("listino"), percorso, parametri, [] { app().update_idletasks(); },
        avanzamento);
}

Json leggi_fattura_sicura(const QString& percorso) {
    return leggi(QStringLiteral("fattura"), percorso, Json::object(),
                 [] { app().update_idletasks(); }, {});
}

Json proponi_ocr_fattura(const QString& percorso, const Json& esito) {
    if (!messagebox().askyesno(
            QStringLiteral("Fattura scansionata"),
            QStringLiteral(
                "Questa fattura è una scansione (solo immagini), quindi non c'è testo da "
                "leggere.\n\nPosso riconoscere il testo con l'OCR sul tuo computer.\n"
                "Con una scansione controlla bene quantità, prezzi e totali.\n\n"
                "Lo preparo adesso?"))) {
        return esito;
    }
    const LettoreIsolato l = lettore();
    // An empty ocr_installato counts as not installed and an empty installa_ocr as failed; the
    // installer runs only when the component is absent.
    const bool presente = l.ocr_installato && l.ocr_installato();
    if (!presente && !(l.installa_ocr && l.installa_ocr())) {
        messagebox().showwarning(QStringLiteral("OCR"),
                                 QStringLiteral("Non sono riuscito a preparare il riconoscimento "
                                                "testo.\nServe il pacchetto tesseract-ocr-ita. Se "
                                                "hai l'XML della fattura usa quello."));
        return esito;
    }
    // With the component present the reader turns the scan into text itself; its memory does not
    // give back the first reading, whose key says OCR was missing.
    return leggi_fattura_sicura(percorso);
}

bool lettura_pdf_da_rivedere(const Json& esito) {
    if (!esito.is_object() || esito.empty() || ha_errore(esito)) {
        return false;
    }
    const auto metodo = esito.find("metodo");
    if (metodo != esito.end() && metodo->is_string() &&
        metodo->get<std::string>() == "modello_manuale") {
        return false;
    }
    const auto prodotti = esito.find("prodotti");
    if (prodotti == esito.end() || !prodotti->is_array() || prodotti->empty()) {
        return true;
    }
    const auto copertura = esito.find("copertura");
    // A named object, because c refers to it when copertura is absent; both counts then read as 0
    // and the answer is false.
    const Json vuota = Json::object();
    const Json& c = copertura != esito.end() ? *copertura : vuota;
    const double con_prezzo = numero(c, "righe_con_prezzo");
    const double lette = numero(c, "righe_lette");
    // With 20 priced rows the limit is 17: 16 read rows ask for confirmation, 17 do not.
    return con_prezzo >= 8 && lette < 0.85 * con_prezzo;
}
