#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The update manifest's own JSON: read keeping every number's token as written and every
// text as code points (lone surrogates included, so that they can be refused), written back
// as the one compact text that the publisher signs. Separate from the JSON stores on purpose:
// a general JSON library turns numbers into doubles and may repair or reject surrogates, and
// a single changed byte would break the signature.

struct ValoreJson {
    enum class Tipo { Nullo, Booleano, Numero, Testo, Lista, Oggetto };

    Tipo tipo = Tipo::Nullo;
    bool booleano = false;
    // The number's token as read, such as "-12", "1.50" or "1E5".
    std::string numero;
    // Code points; a lone surrogate stays as its own value.
    std::u32string testo;
    std::vector<ValoreJson> lista;
    // Members sorted by key in code-point order, one per key (the last occurrence read).
    std::vector<std::pair<std::u32string, ValoreJson>> membri;

    // The member under `chiave`, or null when this is no object or has no such member.
    const ValoreJson* membro(std::u32string_view chiave) const;
};

// Parses a whole body as UTF-8 JSON; nothing for bad UTF-8, a byte-order mark, bad JSON,
// non-finite literals or nesting deeper than 512 levels.
std::optional<ValoreJson> leggi_json_canonico(const QByteArray& corpo);

// The compact form: members by code point, no blanks, non-ASCII as itself, numbers written
// back in their shortest exact form. Nothing when a text holds a lone surrogate, which UTF-8
// cannot encode.
std::optional<QByteArray> scrivi_json_canonico(const ValoreJson& valore);

// A double written as the canonical text writes it: "1.0", "1e-05", "1e+16", "100000.0".
std::string testo_decimale(double x);

// The value as text: a text as itself (a lone surrogate becomes U+FFFD), a number as its
// canonical token, true and false as such; empty for null, lists and objects.
QString come_testo(const ValoreJson* valore);

// Numeric value of a number (infinite when out of range); nothing for other kinds.
std::optional<double> come_numero(const ValoreJson* valore);

// A key given as ASCII text.
std::u32string chiave_json(std::string_view ascii);
