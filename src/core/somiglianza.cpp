/*
 * Feeds texts, split into code points, and lists of texts to a new ConfrontoSequenze at each call,
 * so no state passes between comparisons.
 */
#include "core/somiglianza.h"

#include <QHash>

namespace {

std::vector<char32_t> punti_codice(QStringView testo) {
    std::vector<char32_t> punti;
    // The UTF-16 length is enough room: a character outside the basic plane takes two units but
    // gives one code point.
    punti.reserve(static_cast<std::size_t>(testo.size()));
    for (const char32_t c : testo.toUcs4()) {
        punti.push_back(c);
    }
    return punti;
}

struct HashQString {
    std::size_t operator()(const QString& s) const noexcept { return qHash(s); }
};

} // namespace

double rapporto_somiglianza(QStringView a, QStringView b, bool scarta_frequenti) {
    return ConfrontoSequenze<char32_t>(punti_codice(a), punti_codice(b), scarta_frequenti)
        .rapporto();
}

double rapporto_somiglianza_rapido(QStringView a, QStringView b) {
    // The rule on frequent items is off because rapporto_rapido counts the items themselves and
    // never reads the positions that rule thins out.
    return ConfrontoSequenze<char32_t>(punti_codice(a), punti_codice(b), false).rapporto_rapido();
}

std::vector<BloccoUguale> blocchi_uguali(QStringView a, QStringView b, bool scarta_frequenti) {
    return ConfrontoSequenze<char32_t>(punti_codice(a), punti_codice(b), scarta_frequenti)
        .blocchi();
}

double rapporto_somiglianza_elenchi(const std::vector<QString>& a, const std::vector<QString>& b,
                                    bool scarta_frequenti) {
    return ConfrontoSequenze<QString, HashQString>(a, b, scarta_frequenti).rapporto();
}
