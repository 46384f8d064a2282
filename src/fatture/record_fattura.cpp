/*
 * Turns the invoice records into JSON and back, so that an outcome can leave one process and be
 * rebuilt in another. Writers and readers are paired by key strings: a missing key reads as unset,
 * so a key renamed on one side alone loses its value without any error. The outcome functions call
 * those for the goods lines and the reconciliation, and reading goes through the small typed
 * helpers at the top. `ok` steers both directions: a failed outcome is written short and read back
 * without its document fields.
 */
#include "fatture/record_fattura.h"

#include <cmath>

namespace {

// Helpers of the JSON boundary. A value of the wrong type reads as unset, never as an error:
// the other side is another process whose output is not trusted blindly.

const Json* voce_record(const Json& j, const char* chiave) {
    if (!j.is_object()) {
        return nullptr;
    }
    // The returned pointer leads into `j`, so it may be used only while `j` lives unchanged. A key
    // that holds null gives a pointer to that null; the type test in each caller is what turns it
    // into unset.
    const auto it = j.find(chiave);
    return it == j.end() ? nullptr : &*it;
}

QString testo_record(const Json& j, const char* chiave) {
    const Json* v = voce_record(j, chiave);
    return v && v->is_string() ? da_json(v->get<std::string>()) : QString();
}

// Whole and fractional JSON numbers both count; a number written as text, such as "3", reads as
// unset.
std::optional<double> numero_record(const Json& j, const char* chiave) {
    const Json* v = voce_record(j, chiave);
    if (!v || !v->is_number()) {
        return std::nullopt;
    }
    const double x = v->get<double>();
    // An infinity or a NaN would spread through every sum it enters, so it counts as unset.
    return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
}

// Keeps three states apart: `serve_ocr` can stay unset, while `ok` and `omaggio` choose false at
// the call.
std::optional<bool> vero_record(const Json& j, const char* chiave) {
    const Json* v = voce_record(j, chiave);
    return v && v->is_boolean() ? std::optional<bool>(v->get<bool>()) : std::nullopt;
}

// Elements that are not text are skipped, so the result can be shorter than the array.
QStringList lista_record(const Json& j, const char* chiave) {
    QStringList testi;
    if (const Json* v = voce_record(j, chiave); v && v->is_array()) {
        for (const Json& e : *v) {
            if (e.is_string()) {
                testi << da_json(e.get<std::string>());
            }
        }
    }
    return testi;
}

// Nothing is null, never 0.
Json numero_a_json_record(const std::optional<double>& x) {
    return x ? Json(*x) : Json(nullptr);
}

Json lista_a_json_record(const QStringList& testi) {
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    Json lista = Json::array();
    for (const QString& t : testi) {
        lista.push_back(a_json(t));
    }
    return lista;
}

} // namespace

RigaFattura riga_fattura_vuota() {
    return RigaFattura{};
}

// `serve_ocr` and `dalla_memoria` stay unset here; a caller that needs them sets them on the
// result.
EsitoFattura errore_fattura(const QString& messaggio, const QString& percorso) {
    EsitoFattura e;
    e.ok = false;
    e.errore = messaggio;
    e.origine = percorso;
    return e;
}

Json riga_fattura_a_json(const RigaFattura& r) {
    Json j = Json::object();
    j["sku"] = a_json(r.sku);
    j["barcode"] = a_json(r.barcode);
    j["desc"] = a_json(r.desc);
    j["qta"] = numero_a_json_record(r.qta);
    j["um"] = a_json(r.um);
    j["prezzo_unitario"] = numero_a_json_record(r.prezzo_unitario);
    j["totale"] = numero_a_json_record(r.totale);
    j["iva"] = a_json(r.iva);
    j["omaggio"] = r.omaggio;
    // An unsigned line writes no key, and the reader gives a missing key back as empty text, so
    // the round trip keeps the line equal.
    if (!r.tipo_movimento.isEmpty()) {
        j["tipo_movimento"] = a_json(r.tipo_movimento);
    }
    return j;
}

RigaFattura riga_fattura_da_json(const Json& j) {
    RigaFattura r;
    r.sku = testo_record(j, "sku");
    r.barcode = testo_record(j, "barcode");
    r.desc = testo_record(j, "desc");
    r.qta = numero_record(j, "qta");
    r.um = testo_record(j, "um");
    r.prezzo_unitario = numero_record(j, "prezzo_unitario");
    r.totale = numero_record(j, "totale");
    r.iva = testo_record(j, "iva");
    r.omaggio = vero_record(j, "omaggio").value_or(false);
    r.tipo_movimento = testo_record(j, "tipo_movimento");
    return r;
}

Json riconciliazione_a_json(const Riconciliazione& r) {
    Json j = Json::object();
    j["stato"] = a_json(r.stato);
    j["somma_righe"] = r.somma_righe;
    j["riferimento"] = numero_a_json_record(r.riferimento);
    j["differenza"] = numero_a_json_record(r.differenza);
    j["scartato"] = r.scartato;
    j["messaggio"] = a_json(r.messaggio);
    if (r.confronto) {
        j["confronto"] = a_json(*r.confronto);
    }
    return j;
}

Riconciliazione riconciliazione_da_json(const Json& j) {
    Riconciliazione r;
    // A missing or empty state keeps the default "non_verificabile". Any other text is taken as it
    // stands, without a check against the known states.
    if (const QString stato = testo_record(j, "stato"); !stato.isEmpty()) {
        r.stato = stato;
    }
    r.somma_righe = numero_record(j, "somma_righe").value_or(0);
    r.riferimento = numero_record(j, "riferimento");
    r.differenza = numero_record(j, "differenza");
    r.scartato = numero_record(j, "scartato").value_or(0);
    r.messaggio = testo_record(j, "messaggio");
    // testo_record would give the same empty text for a missing key and for an empty one; here
    // unset must stay different from set.
    if (const Json* v = voce_record(j, "confronto"); v && v->is_string()) {
        r.confronto = da_json(v->get<std::string>());
    }
    return r;
}

Json esito_fattura_a_json(const EsitoFattura& e) {
    Json j = Json::object();
    j["ok"] = e.ok;
    j["errore"] = a_json(e.errore);
    if (e.ok) {
        j["formato"] = a_json(e.formato);
        j["metodo"] = a_json(e.metodo);
    }
    j["origine"] = a_json(e.origine);
    if (e.ok) {
        j["fornitore"] = a_json(e.fornitore);
        j["piva"] = a_json(e.piva);
        j["numero"] = a_json(e.numero);
        j["data"] = a_json(e.data);
        j["tipo_doc"] = a_json(e.tipo_doc);
        j["tipo_movimento"] = a_json(e.tipo_movimento);
        j["totale_documento"] = numero_a_json_record(e.totale_documento);
    }
    Json righe = Json::array();
    if (e.ok) {
        for (const RigaFattura& r : e.righe) {
            righe.push_back(riga_fattura_a_json(r));
        }
    }
    // Whatever lines, discards and warnings a failed outcome holds are not written: its three
    // lists leave as empty arrays.
    j["righe"] = std::move(righe);
    j["scarti"] = e.ok ? lista_a_json_record(e.scarti) : Json::array();
    j["avvisi"] = e.ok ? lista_a_json_record(e.avvisi) : Json::array();
    if (e.ok) {
        j["n_righe"] = e.n_righe;
        j["n_qta"] = e.n_qta;
        j["riconciliazione"] = riconciliazione_a_json(e.riconciliazione);
    }
    // These two flags stand outside the `ok` test because a failed reading carries them too.
    if (e.serve_ocr) {
        j["serve_ocr"] = *e.serve_ocr;
    }
    if (e.dalla_memoria) {
        j["dalla_memoria"] = *e.dalla_memoria;
    }
    return j;
}

EsitoFattura esito_fattura_da_json(const Json& j) {
    EsitoFattura e;
    e.ok = vero_record(j, "ok").value_or(false);
    e.errore = testo_record(j, "errore");
    e.origine = testo_record(j, "origine");
    e.serve_ocr = vero_record(j, "serve_ocr");
    e.dalla_memoria = vero_record(j, "dalla_memoria");
    // The message, the path and the two flags are read before this return since a failure needs
    // them. If `j` is not an object, every helper answers unset and the function ends here with an
    // empty message.
    if (!e.ok) {
        return e;
    }
    e.formato = testo_record(j, "formato");
    e.metodo = testo_record(j, "metodo");
    e.fornitore = testo_record(j, "fornitore");
    e.piva = testo_record(j, "piva");
    e.numero = testo_record(j, "numero");
    e.data = testo_record(j, "data");
    e.tipo_doc = testo_record(j, "tipo_doc");
    e.tipo_movimento = testo_record(j, "tipo_movimento");
    e.totale_documento = numero_record(j, "totale_documento");
    if (const Json* v = voce_record(j, "righe"); v && v->is_array()) {
        for (const Json& r : *v) {
            if (r.is_object()) {
                e.righe.push_back(riga_fattura_da_json(r));
            }
        }
    }
    e.scarti = lista_record(j, "scarti");
    e.avvisi = lista_record(j, "avvisi");
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. An excluded value leaves 0, and a fraction is cut: 2.7 becomes 2. The count is
    // read on its own and is not compared with the lines rebuilt above.
    if (const std::optional<double> n = numero_record(j, "n_righe"); n && *n >= 0 && *n <= 1e9) {
        e.n_righe = static_cast<int>(*n);
    }
    e.n_qta = numero_record(j, "n_qta").value_or(0);
    if (const Json* v = voce_record(j, "riconciliazione"); v && v->is_object()) {
        e.riconciliazione = riconciliazione_da_json(*v);
    }
    return e;
}
