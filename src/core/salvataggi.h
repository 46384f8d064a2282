#pragma once

#include "piattaforma/valore.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class Libro;

// Atomic writes of copies and JSON stores: a sibling first, then one replace (see
// piattaforma/scrittura_atomica.h). Errors reach the caller, which reports them in its own
// words; the previous file stays whole and no sibling is left behind.

using Json = nlohmann::ordered_json;

// Saves a workbook: written whole to the sibling, which then replaces `percorso`.
void salva_libro(Libro& wb, const QString& percorso);

// Copies a file with its times and permissions.
void copia_sicura(const QString& origine, const QString& destinazione);

struct OpzioniJson {
    // Spaces per level; negative writes compactly (no blanks after separators).
    int rientro = 4;
    // Escape characters outside ASCII; by default they are written as themselves.
    bool solo_ascii = false;
    // Another sibling than "~salvataggio_<name>", such as "<path>.tmp".
    QString fratello;
};

// The JSON text exactly as scrivi_json writes it.
QByteArray testo_json(const Json& dati, const OpzioniJson& opzioni = {});

// Writes `dati` as JSON in UTF-8, key order kept.
void scrivi_json(const QString& percorso, const Json& dati, const OpzioniJson& opzioni = {});

// Reads a JSON file; nothing when it is missing, unreadable or not valid JSON.
std::optional<Json> leggi_json(const QString& percorso);

// Builds the value of a JSON text from the parser's events (Json::sax_parse) as Json::parse
// does: a repeated key keeps its first place and takes the later value. A large object finds
// repeated keys through a hash, where the ordered object's own lookup scans every key (reading
// an object of 100,000 keys compared billions of strings). Also for a reader that builds only
// parts of a large file, one value at a time.
class CostruttoreJson {
public:
    explicit CostruttoreJson(Json& radice);

    bool null();
    bool boolean(bool b);
    bool number_integer(Json::number_integer_t n);
    bool number_unsigned(Json::number_unsigned_t n);
    bool number_float(Json::number_float_t x, const Json::string_t& testo);
    bool string(Json::string_t& s);
    bool binary(Json::binary_t& b);
    bool start_object(std::size_t n);
    bool key(Json::string_t& chiave);
    bool end_object();
    bool start_array(std::size_t n);
    bool end_array();
    bool parse_error(std::size_t posizione, const std::string& ultimo,
                     const nlohmann::detail::exception& errore);

private:
    struct Livello {
        Json* valore;
        // Key → place in the object, once the object has grown large.
        std::unordered_map<std::string, std::size_t> posizioni;
    };

    // Puts `v` where the parse stands (the root, the open array's end or the open object under
    // the last key) and gives where it now lives.
    Json* metti(Json&& v);
    // The place of the pending key in `oggetto`; nothing when it is new.
    std::optional<std::size_t> posto_chiave(Livello& livello, const Json::object_t& oggetto);

    Json& radice_;
    std::vector<Livello> pila_;
    std::string chiave_;
};

// Text conversions at the JSON boundary.
inline QString da_json(const std::string& s) {
    return QString::fromStdString(s);
}
inline std::string a_json(const QString& s) {
    return s.toStdString();
}

// A cell value at the JSON boundary: truth values and numbers as themselves (a number JSON
// cannot hold becomes null), texts as strings, date-times as their text form
// ("2024-03-01 00:00:00"), nothing as null.
Json valore_a_json(const Valore& v);
// Back from JSON: null is nothing; a whole number too large for 64 bits becomes a decimal;
// arrays and objects come back as their JSON text.
Valore valore_da_json(const Json& j);
