#include "core/salvataggi.h"
#include "core/prezzi_codici.h"

#include "piattaforma/errori.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/xlsx/libro.h"

#include <cmath>
#include <limits>

void salva_libro(Libro& wb, const QString& percorso) {
    scrivi_atomico(percorso, [&](const QString& fratello) { wb.scrivi_su(fratello); });
}

void copia_sicura(const QString& origine, const QString& destinazione) {
    scrivi_atomico(destinazione,
                   [&](const QString& fratello) { copia_con_attributi(origine, fratello); });
}

QByteArray testo_json(const Json& dati, const OpzioniJson& opzioni) {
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
    try {
        dati = leggi_byte(percorso);
    } catch (const ErroreIO&) {
        return std::nullopt;
    }
    Json valore = Json::parse(dati.constBegin(), dati.constEnd(), nullptr, false);
    if (valore.is_discarded()) {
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
        return Valore(da_json(j.dump()));
    }
}
