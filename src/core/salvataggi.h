#pragma once

#include "piattaforma/valore.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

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
