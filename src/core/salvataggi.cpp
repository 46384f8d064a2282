/*
 * Saves workbooks, file copies and JSON through a sibling file that takes the target's place,
 * reads JSON back, and turns cell values into JSON and back. In leggi_json the parser sends its
 * events to a CostruttoreJson, where each value passes through metti, which finds its place from
 * the innermost open container on pila_ and, inside an object, from the key waiting in chiave_.
 * The order of events therefore matters: a key comes before its value, and each start is matched
 * by its end.
 */
#include "core/salvataggi.h"
#include "core/prezzi_codici.h"

#include "piattaforma/errori.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/xlsx/libro.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// ---- Reading JSON ----------------------------------------------------------------------------

CostruttoreJson::CostruttoreJson(Json& radice) : radice_(radice) {}

bool CostruttoreJson::null() {
    metti(Json());
    return true;
}
bool CostruttoreJson::boolean(bool b) {
    metti(Json(b));
    return true;
}
bool CostruttoreJson::number_integer(Json::number_integer_t n) {
    metti(Json(n));
    return true;
}
bool CostruttoreJson::number_unsigned(Json::number_unsigned_t n) {
    metti(Json(n));
    return true;
}
bool CostruttoreJson::number_float(Json::number_float_t x, const Json::string_t& /*testo*/) {
    metti(Json(x));
    return true;
}
bool CostruttoreJson::string(Json::string_t& s) {
    // Copied, not taken: the parser keeps its buffer's room for the next text, where a buffer
    // taken away would grow again from nothing, allocation after allocation.
    metti(Json(s));
    return true;
}
bool CostruttoreJson::binary(Json::binary_t& b) {
    metti(Json::binary(std::move(b)));
    return true;
}
bool CostruttoreJson::start_object(std::size_t /*n*/) {
    // The level points at the empty object where metti has put it, so later events fill it in
    // place and closing it only pops the level.
    pila_.push_back(Livello{.valore = metti(Json::object()), .posizioni = {}});
    return true;
}
bool CostruttoreJson::key(Json::string_t& chiave) {
    // One pending key serves every depth: a container takes its place in the parent before its own
    // first key arrives and overwrites this one.
    chiave_ = std::move(chiave);
    return true;
}
bool CostruttoreJson::end_object() {
    pila_.pop_back();
    return true;
}
bool CostruttoreJson::start_array(std::size_t /*n*/) {
    pila_.push_back(Livello{.valore = metti(Json::array()), .posizioni = {}});
    return true;
}
bool CostruttoreJson::end_array() {
    pila_.pop_back();
    return true;
}
bool CostruttoreJson::parse_error(std::size_t /*posizione*/, const std::string& /*ultimo*/,
                                  const nlohmann::detail::exception& /*errore*/) {
    // False makes sax_parse fail; radice_ may by then hold part of the value.
    return false;
}

// A container's place stays valid while it is open: its parent grows only after it closes.
Json* CostruttoreJson::metti(Json&& v) {
    if (pila_.empty()) {
        radice_ = std::move(v);
        return &radice_;
    }
    Livello& livello = pila_.back();
    if (livello.valore->is_array()) {
        auto& elementi = livello.valore->get_ref<Json::array_t&>();
        elementi.push_back(std::move(v));
        return &elementi.back();
    }
    auto& oggetto = livello.valore->get_ref<Json::object_t&>();
    if (const std::optional<std::size_t> posto = posto_chiave(livello, oggetto)) {
        // The later value replaces the earlier one whole, containers included: {"a":1,"b":2,"a":3}
        // gives a = 3, then b = 2.
        Json& esistente = (oggetto.begin() + static_cast<std::ptrdiff_t>(*posto))->second;
        esistente = std::move(v);
        return &esistente;
    }
    // An empty index has not been built yet and needs no upkeep. Once built, it must learn the key
    // before the append: the size is still the new key's place, and chiave_ has not been moved
    // away.
    if (!livello.posizioni.empty()) {
        livello.posizioni.emplace(chiave_, oggetto.size());
    }
    oggetto.emplace_back(std::move(chiave_), std::move(v));
    return &oggetto.back().second;
}

std::optional<std::size_t> CostruttoreJson::posto_chiave(Livello& livello,
                                                         const Json::object_t& oggetto) {
    // Below this many keys a plain scan finds a repeated key faster than a hash.
    constexpr std::size_t CHIAVI_SENZA_INDICE = 16;
    if (oggetto.size() < CHIAVI_SENZA_INDICE) {
        for (auto it = oggetto.begin(); it != oggetto.end(); ++it) {
            if (it->first == chiave_) {
                return static_cast<std::size_t>(it - oggetto.begin());
            }
        }
        return std::nullopt;
    }
    // Built once, at the first key that finds 16 or more already there; from then on metti keeps
    // it up to date, so with 16 keys held a new one gets place 16.
    if (livello.posizioni.empty()) {
        livello.posizioni.reserve(oggetto.size() * 2);
        for (auto it = oggetto.begin(); it != oggetto.end(); ++it) {
            livello.posizioni.emplace(it->first, static_cast<std::size_t>(it - oggetto.begin()));
        }
    }
    const auto it = livello.posizioni.find(chiave_);
    if (it == livello.posizioni.end()) {
        return std::nullopt;
    }
    return it->second;
}

void salva_libro(Libro& wb, const QString& percorso) {
    scrivi_atomico(percorso, [&](const QString& fratello) { wb.scrivi_su(fratello); });
}

void copia_sicura(const QString& origine, const QString& destinazione) {
    scrivi_atomico(destinazione,
                   [&](const QString& fratello) { copia_con_attributi(origine, fratello); });
}

QByteArray testo_json(const Json& dati, const OpzioniJson& opzioni) {
    // Bytes that are not valid UTF-8 are written as the replacement character, where the default
    // handler would throw. An indent of 0 still breaks lines.
    const std::string testo = dati.dump(opzioni.rientro < 0 ? -1 : opzioni.rientro, ' ',
                                        opzioni.solo_ascii, Json::error_handler_t::replace);
    return QByteArray::fromStdString(testo);
}

void scrivi_json(const QString& percorso, const Json& dati, const OpzioniJson& opzioni) {
    // Serialise first: a value that cannot be written never touches the file.
    const QByteArray contenuto = testo_json(dati, opzioni);
    scrivi_byte_atomico(percorso, contenuto, opzioni.fratello);
}

std::optional<Json> leggi_json(const QString& percorso) {
    QByteArray dati;
    // Only ErroreIO counts as an unreadable file; other exceptions reach the caller.
    try {
        dati = leggi_byte(percorso);
    } catch (const ErroreIO&) {
        return std::nullopt;
    }
    Json valore;
    CostruttoreJson costruttore(valore);
    // The whole content must be one JSON value, so an empty file or text after the value gives
    // nothing. A file holding just null gives a null Json, not an empty optional.
    if (!Json::sax_parse(dati.constBegin(), dati.constEnd(), &costruttore)) {
        return std::nullopt;
    }
    return valore;
}

Json valore_a_json(const Valore& v) {
    const Valore::Dati& d = v.dati();
    if (const bool* b = std::get_if<bool>(&d)) {
        return *b;
    }
    if (const std::int64_t* i = std::get_if<std::int64_t>(&d)) {
        return *i;
    }
    if (const double* x = std::get_if<double>(&d)) {
        return std::isfinite(*x) ? Json(*x) : Json();
    }
    if (const QString* s = std::get_if<QString>(&d)) {
        return a_json(*s);
    }
    if (v.e_data()) {
        return a_json(testo_valore(v));
    }
    return nullptr;
}

Valore valore_da_json(const Json& j) {
    switch (j.type()) {
    case Json::value_t::boolean:
        return Valore(j.get<bool>());
    case Json::value_t::number_integer:
        return Valore(static_cast<long long>(j.get<std::int64_t>()));
    // The parser reports whole numbers without a minus sign as unsigned, so 5 arrives here and -5
    // in the case above. 9223372036854775807 still fits; one more becomes a double, which may lose
    // the last digits.
    case Json::value_t::number_unsigned: {
        const auto u = j.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return Valore(static_cast<long long>(u));
        }
        return Valore(static_cast<double>(u));
    }
    case Json::value_t::number_float:
        return Valore(j.get<double>());
    case Json::value_t::string:
        return Valore(da_json(j.get<std::string>()));
    case Json::value_t::null:
    case Json::value_t::discarded:
        return Valore();
    default:
        // The array [1,2] becomes the text "[1,2]", which valore_a_json would write back as a
        // string, not as an array.
        return Valore(da_json(j.dump()));
    }
}
