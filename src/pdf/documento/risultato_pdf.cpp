/*
 * Turns a PDF reading into JSON and back, and holds the small helpers that count barcodes, cut
 * texts and collect discarded rows. Writing goes from the result down to its products and their
 * prices; reading mirrors it through lookups that turn a missing key or a wrong type into an unset
 * or default value instead of an error. The two directions share nothing but the key names,
 * spelled out in both, so a field added or renamed on one side alone is silently lost on the way.
 */
#include "pdf/documento/risultato_pdf.h"

#include <cmath>

namespace {

std::string s(const QString& t) {
    return t.toStdString();
}

// --- reading, tolerant of missing keys and wrong types ---

const Json* voce(const Json& j, const char* chiave) {
    if (!j.is_object())
        return nullptr;
    // The pointer looks into `j`, so it is good only while `j` lives unchanged. A key that holds
    // null is found and gives a pointer to a null value: `prodotto_da_json` needs this to tell a
    // null old price from an absent one.
    auto it = j.find(chiave);
    return it == j.end() ? nullptr : &*it;
}

// An empty string counts as set; only a missing key or a value that is not a string gives unset.
std::optional<QString> testo_opz(const Json& j, const char* chiave) {
    const Json* v = voce(j, chiave);
    if (v && v->is_string())
        return QString::fromStdString(v->get<std::string>());
    return std::nullopt;
}

QString testo(const Json& j, const char* chiave) {
    return testo_opz(j, chiave).value_or(QString());
}

// Takes whole numbers and fractions alike. The null pointer `voce` gives for a missing key is
// accepted, and a value that is not finite counts as unset.
std::optional<double> numero(const Json* v) {
    if (v && v->is_number()) {
        const double d = v->get<double>();
        if (std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

std::optional<double> numero(const Json& j, const char* chiave) {
    return numero(voce(j, chiave));
}

std::optional<int64_t> intero(const Json* v) {
    if (!v)
        return std::nullopt;
    if (v->is_number_integer())
        return v->get<int64_t>();
    // A number written with a fraction is cut towards zero: 3.0 gives 3 and 2.9 gives 2. The bound
    // stays just under the largest int64_t (about 9.22e18), because casting a double beyond that
    // range is undefined.
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (std::isfinite(d) && std::abs(d) < 9e18)
            return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

// Missing and 0 read the same here; callers that must tell them apart use the overload that takes
// a pointer.
int64_t intero(const Json& j, const char* chiave) {
    return intero(voce(j, chiave)).value_or(0);
}

// Only a JSON true counts: the number 1 or the text "true" reads as false.
bool vero(const Json& j, const char* chiave) {
    const Json* v = voce(j, chiave);
    return v && v->is_boolean() && v->get<bool>();
}

QStringList lista_testi(const Json& j, const char* chiave) {
    QStringList out;
    if (const Json* v = voce(j, chiave); v && v->is_array())
        for (const Json& e : *v)
            if (e.is_string())
                out << QString::fromStdString(e.get<std::string>());
    return out;
}

// Elements that are not numbers are skipped and the rest close up, so an index in the result need
// not be the index in the JSON.
std::vector<int64_t> lista_interi(const Json& j, const char* chiave) {
    std::vector<int64_t> out;
    if (const Json* v = voce(j, chiave); v && v->is_array())
        for (const Json& e : *v)
            if (auto n = intero(&e))
                out.push_back(*n);
    return out;
}

// A value of a pair as text; numbers are given their text so nothing is lost.
QString come_testo(const Json& v) {
    // Text is taken as it is, since dump() would put quotes around it. Null gives an empty text,
    // and other values their JSON form: 12.5 becomes "12.5", true becomes "true".
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_null())
        return {};
    return QString::fromStdString(v.dump());
}

Json prezzo_a_json(const PrezzoPDF& p) {
    Json j = Json::object();
    j["valore"] = p.valore;
    j["ruolo"] = s(p.ruolo);
    // Both optional fields keep their key and hold null when unset, so "the document does not say"
    // stays apart from false, and no minimum quantity from 0.
    j["iva_inclusa"] = p.iva_inclusa ? Json(*p.iva_inclusa) : Json(nullptr);
    j["qta_min"] = p.qta_min ? Json(*p.qta_min) : Json(nullptr);
    return j;
}

PrezzoPDF prezzo_da_json(const Json& j) {
    PrezzoPDF p;
    p.valore = numero(j, "valore").value_or(0);
    p.ruolo = testo(j, "ruolo");
    // A null is not a boolean, so it leaves the field unset, undoing what `prezzo_a_json` wrote.
    if (const Json* v = voce(j, "iva_inclusa"); v && v->is_boolean())
        p.iva_inclusa = v->get<bool>();
    p.qta_min = intero(voce(j, "qta_min"));
    return p;
}

Json opz(const std::optional<double>& v) {
    return v ? Json(*v) : Json(nullptr);
}

} // namespace

// The other fields keep their defaults. An empty `errore` still makes a failure, since `fallito`
// looks at whether the text is set and not at what it says.
RisultatoLetturaPDF RisultatoLetturaPDF::fallimento(const QString& errore) {
    RisultatoLetturaPDF r;
    r.errore = errore;
    return r;
}

int64_t conta_barcode(const std::vector<ProdottoPDF>& prodotti) {
    int64_t n = 0;
    for (const auto& p : prodotti)
        n += p.barcode.isEmpty() ? 0 : 1;
    return n;
}

QString primi_caratteri_pdf(const QString& testo, qsizetype n) {
    if (n <= 0)
        return {};
    qsizetype i = 0;
    qsizetype contati = 0;
    // `i` counts UTF-16 units and `contati` code points. For "a", an emoji and "b" (4 units) with
    // n = 2, `i` goes 0, 1, 3 and the cut falls after the whole emoji. A surrogate without its
    // partner counts as one character.
    while (i < testo.size() && contati < n) {
        i += testo.at(i).isHighSurrogate() && i + 1 < testo.size() &&
                     testo.at(i + 1).isLowSurrogate()
                 ? 2
                 : 1;
        ++contati;
    }
    return i == testo.size() ? testo : testo.left(i);
}

void aggiungi_scarto(std::vector<CoppiaTesti>& scarti, const QString& testo,
                     const QString& motivo) {
    // Once the list is full, later rows are dropped without a trace, so its size does not tell how
    // many were discarded. Only the text is cut; the reason is kept whole.
    if (static_cast<int>(scarti.size()) >= MAX_SCARTI_PDF)
        return;
    scarti.emplace_back(primi_caratteri_pdf(testo, MAX_TESTO_SCARTO_PDF), motivo);
}

Json prodotto_a_json(const ProdottoPDF& p) {
    Json j = Json::object();
    j["desc"] = s(p.desc);
    j["prezzo"] = opz(p.prezzo);
    j["barcode"] = s(p.barcode);
    j["codforn"] = s(p.codforn);
    j["marchio"] = s(p.marchio);
    j["formato"] = s(p.formato);
    j["pagina"] = p.pagina;
    if (p.iva)
        j["iva"] = s(*p.iva);
    j["sicurezza"] = s(p.sicurezza);
    // A list that is set but empty is written as [], and so comes back as set and empty, not as
    // unset.
    if (p.prezzi) {
        Json lista = Json::array();
        for (const auto& e : *p.prezzi)
            lista.push_back(prezzo_a_json(e));
        j["prezzi"] = std::move(lista);
    }
    if (p.credibilita)
        j["credibilita"] = s(*p.credibilita);
    const std::pair<const char*, const std::optional<double>*> posizioni[] = {
        {"x", &p.x}, {"x2", &p.x2}, {"y", &p.y}, {"y2", &p.y2}, {"size", &p.size}, {"pw", &p.pw}};
    // Each coordinate has its own key, written only when set; a position can therefore be partly
    // there.
    for (const auto& [chiave, valore] : posizioni)
        if (*valore)
            j[chiave] = **valore;
    if (p.sezione)
        j["sezione"] = s(*p.sezione);
    // Three cases: outer level unset, no key; outer set and inner unset, null; both set, the
    // number.
    if (p.prezzo_precedente)
        j["prezzo_precedente"] = opz(*p.prezzo_precedente);
    return j;
}

ProdottoPDF prodotto_da_json(const Json& j) {
    ProdottoPDF p;
    p.desc = testo(j, "desc");
    p.prezzo = numero(j, "prezzo");
    p.barcode = testo(j, "barcode");
    p.codforn = testo(j, "codforn");
    p.marchio = testo(j, "marchio");
    p.formato = testo(j, "formato");
    p.pagina = static_cast<int>(intero(j, "pagina"));
    p.iva = testo_opz(j, "iva");
    p.sicurezza = testo(j, "sicurezza");
    if (const Json* v = voce(j, "prezzi"); v && v->is_array()) {
        // Made before the loop, so that an empty array, or one whose elements are all skipped,
        // still gives a set list.
        p.prezzi.emplace();
        for (const Json& e : *v)
            if (e.is_object())
                p.prezzi->push_back(prezzo_da_json(e));
    }
    p.credibilita = testo_opz(j, "credibilita");
    p.x = numero(j, "x");
    p.x2 = numero(j, "x2");
    p.y = numero(j, "y");
    p.y2 = numero(j, "y2");
    p.size = numero(j, "size");
    p.pw = numero(j, "pw");
    p.sezione = testo_opz(j, "sezione");
    // The presence of the key sets the outer level, even when `numero` finds null or a wrong type
    // and leaves the inner one unset. Without this test an absent key would come back as a null
    // price.
    if (voce(j, "prezzo_precedente"))
        p.prezzo_precedente = numero(j, "prezzo_precedente");
    return p;
}

Json risultato_a_json(const RisultatoLetturaPDF& r) {
    Json j = Json::object();
    // Returns before the other keys are written, so whatever else the record holds is not in the
    // JSON of a failure.
    if (r.errore) {
        j["errore"] = s(*r.errore);
        return j;
    }
    Json prodotti = Json::array();
    for (const auto& p : r.prodotti)
        prodotti.push_back(prodotto_a_json(p));
    j["prodotti"] = std::move(prodotti);
    Json scarti = Json::array();
    for (const auto& [t, motivo] : r.scarti)
        scarti.push_back(Json::array({s(t), s(motivo)}));
    j["scarti"] = std::move(scarti);
    j["metodo"] = s(r.metodo);
    j["pagine"] = r.pagine;
    Json problemi = Json::array();
    for (const auto& t : r.problemi)
        problemi.push_back(s(t));
    j["problemi"] = std::move(problemi);
    Json avvisi = Json::array();
    for (const auto& t : r.avvisi)
        avvisi.push_back(s(t));
    j["avvisi"] = std::move(avvisi);
    j["n_barcode"] = r.n_barcode;
    j["origine"] = s(r.origine);
    // Written as an empty object when unset, not as null or a missing key; `risultato_da_json`
    // takes the empty object back to unset.
    Json copertura = Json::object();
    if (r.copertura) {
        copertura["righe_con_prezzo"] = r.copertura->righe_con_prezzo;
        copertura["righe_lette"] = r.copertura->righe_lette;
        copertura["prezzi_nelle_righe"] = r.copertura->prezzi_nelle_righe;
        copertura["prezzi_letti"] = r.copertura->prezzi_letti;
    }
    j["copertura"] = std::move(copertura);
    Json non_capite = Json::array();
    for (const auto& [pagina, t] : r.non_capite)
        non_capite.push_back(Json::array({pagina, s(t)}));
    j["non_capite"] = std::move(non_capite);
    j["tipo_documento"] = s(r.tipo_documento);
    j["impronta"] = s(r.impronta);
    if (r.ocr) {
        const InfoOCR& o = *r.ocr;
        // Each inner pair starts with a text, which makes the braces build an object and not an
        // array of arrays.
        j["ocr"] = Json{{"pagine_ocr", o.pagine_ocr},
                        {"pagine_saltate", o.pagine_saltate},
                        {"secondi", o.secondi},
                        {"da_cache", o.da_cache},
                        {"pagine_riparate", o.pagine_riparate},
                        {"pagine_solo_ocr", o.pagine_solo_ocr},
                        {"versione_riparazione", o.versione_riparazione}};
        // The unreadable and the turned pages get a key only when there are some; with no key the
        // reader gives back an empty list, so nothing changes on the way.
        if (!o.pagine_illeggibili.empty())
            j["ocr"]["pagine_illeggibili"] = o.pagine_illeggibili;
        if (!o.pagine_girate.empty()) {
            Json girate = Json::array();
            for (const auto& [pagina, quarto] : o.pagine_girate)
                girate.push_back(Json::array({pagina, quarto}));
            j["ocr"]["pagine_girate"] = std::move(girate);
        }
    }
    // The three flags are written only when true, and `vero` reads a missing key as false.
    if (r.serve_ocr)
        j["serve_ocr"] = true;
    if (r.dalla_memoria)
        j["dalla_memoria"] = true;
    if (r.ocr_non_riuscito)
        j["ocr_non_riuscito"] = true;
    return j;
}

RisultatoLetturaPDF risultato_da_json(const Json& j) {
    if (auto errore = testo_opz(j, "errore"))
        return RisultatoLetturaPDF::fallimento(*errore);
    // An error that is not a text is still a failure, with its JSON form as the message:
    // {"errore": 5} fails with "5". A null `errore` is not one, and reading goes on.
    if (const Json* v = voce(j, "errore"); v && !v->is_null())
        return RisultatoLetturaPDF::fallimento(come_testo(*v));
    RisultatoLetturaPDF r;
    if (const Json* v = voce(j, "prodotti"); v && v->is_array())
        for (const Json& e : *v)
            if (e.is_object())
                r.prodotti.push_back(prodotto_da_json(e));
    // Shorter arrays are skipped, and elements after the second are ignored.
    if (const Json* v = voce(j, "scarti"); v && v->is_array())
        for (const Json& e : *v)
            if (e.is_array() && e.size() >= 2)
                r.scarti.emplace_back(come_testo(e[0]), come_testo(e[1]));
    r.metodo = testo(j, "metodo");
    r.pagine = intero(j, "pagine");
    r.problemi = lista_testi(j, "problemi");
    r.avvisi = lista_testi(j, "avvisi");
    r.n_barcode = intero(j, "n_barcode");
    r.origine = testo(j, "origine");
    // The empty object stands for no coverage. One with some of its keys is taken, the missing
    // counts reading as 0.
    if (const Json* v = voce(j, "copertura"); v && v->is_object() && !v->empty()) {
        CoperturaPDF c;
        c.righe_con_prezzo = intero(*v, "righe_con_prezzo");
        c.righe_lette = intero(*v, "righe_lette");
        c.prezzi_nelle_righe = intero(*v, "prezzi_nelle_righe");
        c.prezzi_letti = intero(*v, "prezzi_letti");
        r.copertura = c;
    }
    // An entry whose page is not a number is kept with page 0, so its text is not lost.
    if (const Json* v = voce(j, "non_capite"); v && v->is_array())
        for (const Json& e : *v)
            if (e.is_array() && e.size() >= 2)
                r.non_capite.emplace_back(intero(&e[0]).value_or(0), come_testo(e[1]));
    r.tipo_documento = testo(j, "tipo_documento");
    r.impronta = testo(j, "impronta");
    if (const Json* v = voce(j, "ocr"); v && v->is_object()) {
        InfoOCR o;
        o.pagine_ocr = intero(*v, "pagine_ocr");
        o.pagine_saltate = intero(*v, "pagine_saltate");
        o.secondi = numero(*v, "secondi").value_or(0);
        o.da_cache = vero(*v, "da_cache");
        o.pagine_riparate = lista_interi(*v, "pagine_riparate");
        o.pagine_solo_ocr = lista_interi(*v, "pagine_solo_ocr");
        o.versione_riparazione = intero(*v, "versione_riparazione");
        o.pagine_illeggibili = lista_interi(*v, "pagine_illeggibili");
        // Here both numbers are needed: a pair with either one unreadable is dropped, as a page
        // without its turn, or a turn without its page, says nothing.
        if (const Json* g = voce(*v, "pagine_girate"); g && g->is_array())
            for (const Json& e : *g)
                if (e.is_array() && e.size() >= 2)
                    if (auto pagina = intero(&e[0]), quarto = intero(&e[1]); pagina && quarto)
                        o.pagine_girate.emplace_back(*pagina, *quarto);
        r.ocr = o;
    }
    r.serve_ocr = vero(j, "serve_ocr");
    r.dalla_memoria = vero(j, "dalla_memoria");
    r.ocr_non_riuscito = vero(j, "ocr_non_riuscito");
    return r;
}
