/*
 * Reads JSON into a tree of ValoreJson and writes a tree back in one fixed form, so that spacing,
 * key order and the choice of escapes in the input leave no trace in the output. Bytes are first
 * decoded as strict UTF-8, then a recursive-descent parser builds the tree from the code points.
 * Numbers stay in the tree as their source text and are converted only when written or asked for.
 * Reading and writing give no partial result on failure, just an empty optional. The remaining
 * functions take single values out of a tree and accept a null pointer, so a lookup can be passed
 * to them unchecked.
 */
#include "aggiornamenti/json_canonico.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Bounds the recursion, so that hostile or broken nesting cannot exhaust the stack. The root is
// level 0: 513 lists inside one another are read, and the 514th is refused.
constexpr int PROFONDITA_MASSIMA = 512;

bool surrogato(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
std::optional<std::u32string> decodifica_utf8(const QByteArray& byte) {
    std::u32string testo;
    // Each code point takes at least one byte, so the byte count is enough room.
    testo.reserve(static_cast<std::size_t>(byte.size()));
    const auto* p = reinterpret_cast<const unsigned char*>(byte.constData());
    const auto n = static_cast<std::size_t>(byte.size());
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            testo.push_back(b);
            ++i;
            continue;
        }
        int seguito = 0;
        char32_t c = 0;
        char32_t minimo = 0;
        // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so no
        // branch takes them; a stray continuation byte, 80 to BF, ends in the refusal too.
        if (b >= 0xC2 && b <= 0xDF) {
            seguito = 1;
            c = b & 0x1F;
            minimo = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            seguito = 2;
            c = b & 0x0F;
            minimo = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            seguito = 3;
            c = b & 0x07;
            minimo = 0x10000;
        } else {
            return std::nullopt;
        }
        // The last continuation byte stands at i + seguito, which must lie before n.
        if (i + static_cast<std::size_t>(seguito) >= n) {
            return std::nullopt;
        }
        for (int k = 1; k <= seguito; ++k) {
            const unsigned char s = p[i + static_cast<std::size_t>(k)];
            if ((s & 0xC0) != 0x80) {
                return std::nullopt;
            }
            // For E2 82 AC, c starts as 2, becomes 0x82 and then 0x20AC, the euro sign.
            c = (c << 6) | (s & 0x3F);
        }
        // E0 80 80 has the right shape but gives 0, below the 0x800 that three bytes are for: an
        // overlong form.
        if (c < minimo || c > 0x10FFFF || surrogato(c)) {
            return std::nullopt;
        }
        testo.push_back(c);
        i += static_cast<std::size_t>(seguito) + 1;
    }
    return testo;
}

class Lettore {
public:
    explicit Lettore(const std::u32string& t) : t_(t) {}

    std::optional<ValoreJson> documento() {
        spazi();
        auto v = valore(0);
        if (!v) {
            return std::nullopt;
        }
        spazi();
        // Only white space may follow the value: "{} x" is refused.
        if (i_ != t_.size()) {
            return std::nullopt;
        }
        return v;
    }

private:
    const std::u32string& t_;
    std::size_t i_ = 0;

    bool fine() const { return i_ >= t_.size(); }
    // The 0 given at the end matches no character the grammar looks for, so callers may compare
    // without testing for the end first.
    char32_t ora() const { return fine() ? 0 : t_[i_]; }

    void spazi() {
        while (!fine() && (ora() == U' ' || ora() == U'\t' || ora() == U'\n' || ora() == U'\r')) {
            ++i_;
        }
    }

    bool parola(std::u32string_view p) {
        // compare shortens the range at the end of the text, so a cut-off word just differs. What
        // follows the word is not looked at: in "truex" the x is left, and whoever reads next
        // refuses it.
        if (t_.compare(i_, p.size(), p) == 0) {
            i_ += p.size();
            return true;
        }
        return false;
    }

    // The first character alone decides the kind of value. White space must already be skipped,
    // and the methods for objects, lists and texts rely on `i_` still being on the opening
    // character.
    std::optional<ValoreJson> valore(int profondita) {
        if (profondita > PROFONDITA_MASSIMA || fine()) {
            return std::nullopt;
        }
        ValoreJson v;
        const char32_t c = ora();
        if (c == U'{') {
            return oggetto(profondita);
        }
        if (c == U'[') {
            return lista(profondita);
        }
        if (c == U'"') {
            auto s = testo();
            if (!s) {
                return std::nullopt;
            }
            v.tipo = ValoreJson::Tipo::Testo;
            v.testo = std::move(*s);
            return v;
        }
        if (parola(U"true")) {
            v.tipo = ValoreJson::Tipo::Booleano;
            v.booleano = true;
            return v;
        }
        if (parola(U"false")) {
            v.tipo = ValoreJson::Tipo::Booleano;
            return v;
        }
        if (parola(U"null")) {
            return v;
        }
        if (c == U'-' || (c >= U'0' && c <= U'9')) {
            return numero();
        }
        return std::nullopt;
    }

    // Checks the number against the JSON grammar but does not convert it: the token is kept as
    // written, so a whole number of any length loses no digit.
    std::optional<ValoreJson> numero() {
        const std::size_t inizio = i_;
        auto cifre = [&] {
            const std::size_t da = i_;
            while (!fine() && ora() >= U'0' && ora() <= U'9') {
                ++i_;
            }
            return i_ - da;
        };
        if (ora() == U'-') {
            ++i_;
        }
        // A leading 0 stands alone. In "012" the token ends after the 0, and the caller refuses
        // the 1 that follows it.
        if (ora() == U'0') {
            ++i_;
        } else if (cifre() == 0) {
            return std::nullopt;
        }
        if (ora() == U'.') {
            ++i_;
            if (cifre() == 0) {
                return std::nullopt;
            }
        }
        if (ora() == U'e' || ora() == U'E') {
            ++i_;
            if (ora() == U'+' || ora() == U'-') {
                ++i_;
            }
            if (cifre() == 0) {
                return std::nullopt;
            }
        }
        ValoreJson v;
        v.tipo = ValoreJson::Tipo::Numero;
        for (std::size_t k = inizio; k < i_; ++k) {
            // The cast loses nothing: only digits, signs, a point and e or E can have been passed.
            v.numero.push_back(static_cast<char>(t_[k]));
        }
        return v;
    }

    // Wants exactly four digits. A failure may leave `i_` part of the way through them, so a
    // caller that goes on afterwards must restore it.
    std::optional<int> esadecimale4() {
        if (i_ + 4 > t_.size()) {
            return std::nullopt;
        }
        int valore = 0;
        for (int k = 0; k < 4; ++k) {
            const char32_t c = t_[i_++];
            int d;
            if (c >= U'0' && c <= U'9') {
                d = static_cast<int>(c - U'0');
            } else if (c >= U'a' && c <= U'f') {
                d = static_cast<int>(c - U'a') + 10;
            } else if (c >= U'A' && c <= U'F') {
                d = static_cast<int>(c - U'A') + 10;
            } else {
                return std::nullopt;
            }
            valore = valore * 16 + d;
        }
        return valore;
    }

    std::optional<std::u32string> testo() {
        ++i_; // the opening quote
        std::u32string s;
        while (true) {
            if (fine()) {
                return std::nullopt;
            }
            const char32_t c = t_[i_++];
            if (c == U'"') {
                return s;
            }
            // Control characters must be escaped in JSON, so a raw line break inside a text is
            // refused.
            if (c < 0x20) {
                return std::nullopt;
            }
            if (c != U'\\') {
                s.push_back(c);
                continue;
            }
            if (fine()) {
                return std::nullopt;
            }
            const char32_t e = t_[i_++];
            switch (e) {
            case U'"':
            case U'\\':
            case U'/':
                s.push_back(e);
                break;
            case U'b':
                s.push_back(U'\b');
                break;
            case U'f':
                s.push_back(U'\f');
                break;
            case U'n':
                s.push_back(U'\n');
                break;
            case U'r':
                s.push_back(U'\r');
                break;
            case U't':
                s.push_back(U'\t');
                break;
            case U'u': {
                auto u = esadecimale4();
                if (!u) {
                    return std::nullopt;
                }
                char32_t cp = static_cast<char32_t>(*u);
                // A high surrogate followed by an escaped low one makes one character;
                // anything else leaves it alone.
                if (cp >= 0xD800 && cp <= 0xDBFF && i_ + 1 < t_.size() && t_[i_] == U'\\' &&
                    t_[i_ + 1] == U'u') {
                    // The second escape may be no low surrogate, or be damaged. Going back lets
                    // the next round read it as a character of its own, or refuse it.
                    const std::size_t salvato = i_;
                    i_ += 2;
                    auto basso = esadecimale4();
                    if (basso && *basso >= 0xDC00 && *basso <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) +
                             (static_cast<char32_t>(*basso) - 0xDC00);
                    } else {
                        i_ = salvato;
                    }
                }
                // A lone surrogate is stored as it is; writing the text later fails on it, while
                // `come_testo` replaces it.
                s.push_back(cp);
                break;
            }
            default:
                return std::nullopt;
            }
        }
    }

    std::optional<ValoreJson> lista(int profondita) {
        ++i_;
        ValoreJson v;
        v.tipo = ValoreJson::Tipo::Lista;
        spazi();
        if (ora() == U']') {
            ++i_;
            return v;
        }
        while (true) {
            spazi();
            // After a comma a value must follow: in "[1,]" none starts with "]", so the list is
            // refused.
            auto elemento = valore(profondita + 1);
            if (!elemento) {
                return std::nullopt;
            }
            v.lista.push_back(std::move(*elemento));
            spazi();
            if (ora() == U',') {
                ++i_;
                continue;
            }
            if (ora() == U']') {
                ++i_;
                return v;
            }
            return std::nullopt;
        }
    }

    std::optional<ValoreJson> oggetto(int profondita) {
        ++i_;
        ValoreJson v;
        v.tipo = ValoreJson::Tipo::Oggetto;
        spazi();
        if (ora() == U'}') {
            ++i_;
            return v;
        }
        while (true) {
            spazi();
            // Also refuses a comma before the closing brace, as in {"a":1,}.
            if (ora() != U'"') {
                return std::nullopt;
            }
            auto chiave = testo();
            if (!chiave) {
                return std::nullopt;
            }
            spazi();
            if (ora() != U':') {
                return std::nullopt;
            }
            ++i_;
            spazi();
            auto membro = valore(profondita + 1);
            if (!membro) {
                return std::nullopt;
            }
            v.membri.emplace_back(std::move(*chiave), std::move(*membro));
            spazi();
            if (ora() == U',') {
                ++i_;
                continue;
            }
            if (ora() == U'}') {
                ++i_;
                break;
            }
            return std::nullopt;
        }
        // Sorted by code point; of a repeated key only the last occurrence stays.
        std::stable_sort(v.membri.begin(), v.membri.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<std::u32string, ValoreJson>> unici;
        unici.reserve(v.membri.size());
        for (auto& m : v.membri) {
            // The stable sort leaves equal keys in their source order, so overwriting the previous
            // one keeps the last: {"a":1,"a":2} is left with 2.
            if (!unici.empty() && unici.back().first == m.first) {
                unici.back() = std::move(m);
            } else {
                unici.push_back(std::move(m));
            }
        }
        v.membri = std::move(unici);
        return v;
    }
};

// Expects a code point up to U+10FFFF that is no surrogate. For U+00E9, 0xC0 | 3 and 0x80 | 0x29
// give the bytes C3 A9.
void aggiungi_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool scrivi_testo(std::string& out, const std::u32string& s) {
    static const char cifre[] = "0123456789abcdef";
    out.push_back('"');
    for (const char32_t c : s) {
        if (surrogato(c)) {
            return false;
        }
        switch (c) {
        case U'"':
            out += "\\\"";
            break;
        case U'\\':
            out += "\\\\";
            break;
        case U'\b':
            out += "\\b";
            break;
        case U'\f':
            out += "\\f";
            break;
        case U'\n':
            out += "\\n";
            break;
        case U'\r':
            out += "\\r";
            break;
        case U'\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(cifre[c >> 4]);
                out.push_back(cifre[c & 0xF]);
            } else {
                aggiungi_utf8(out, c);
            }
        }
    }
    out.push_back('"');
    return true;
}

// Judged by spelling, not by value: "100" is whole, while "100.0" and "1e2" are not.
bool token_intero(const std::string& token) {
    return token.find_first_of(".eE") == std::string::npos;
}

// Whether a token that no double can hold is too large (else too small): the sign of the
// decimal exponent of its first significant digit.
bool troppo_grande(const std::string& token) {
    const std::size_t e = token.find_first_of("eE");
    long long esponente = 0;
    if (e != std::string::npos) {
        std::size_t k = e + 1;
        const bool negativo = k < token.size() && token[k] == '-';
        if (k < token.size() && (token[k] == '+' || token[k] == '-')) {
            ++k;
        }
        for (; k < token.size(); ++k) {
            // The cap keeps a very long exponent from overflowing; a value this large settles the
            // result for tokens of ordinary length.
            esponente = std::min<long long>(esponente * 10 + (token[k] - '0'), 1'000'000'000LL);
        }
        if (negativo) {
            esponente = -esponente;
        }
    }
    // Gathers the digits without sign or point, and in `intere` how many stand before the point.
    // When there is no "e", `e` is npos and the minimum is the token's length.
    std::string cifre;
    long long intere = -1;
    for (std::size_t k = 0; k < std::min(e, token.size()); ++k) {
        if (token[k] == '.') {
            intere = static_cast<long long>(cifre.size());
        } else if (token[k] != '-') {
            cifre.push_back(token[k]);
        }
    }
    if (intere < 0) {
        intere = static_cast<long long>(cifre.size());
    }
    const std::size_t prima = cifre.find_first_not_of('0');
    if (prima == std::string::npos) {
        return false;
    }
    // "1e400" gives 1 - 1 - 0 + 400 = 400, too large. "0.001e-400" has digits 0001, one of them
    // before the point and the first significant one at index 3: 1 - 1 - 3 - 400 = -403, too
    // small.
    return intere - 1 - static_cast<long long>(prima) + esponente > 0;
}

// Conversion that does not depend on the locale. Where no double can hold the number, the result
// is an infinity or a zero with the token's sign, so "-1e-400" gives -0.0.
double valore_double(const std::string& token) {
    double x = 0;
    const auto [fine, errore] = std::from_chars(token.data(), token.data() + token.size(), x);
    (void)fine;
    // from_chars reports both overflow and underflow with this one error and leaves x untouched,
    // so the token itself must tell which it was.
    if (errore == std::errc::result_out_of_range) {
        const bool negativo = !token.empty() && token[0] == '-';
        if (troppo_grande(token)) {
            x = std::numeric_limits<double>::infinity();
        } else {
            x = 0.0;
        }
        return negativo ? -x : x;
    }
    return x;
}

std::string testo_numero(const std::string& token) {
    if (token_intero(token)) {
        // Whole numbers keep every digit; only a negative zero loses its sign.
        if (token.find_first_not_of("-0") == std::string::npos) {
            // Only zeros and a sign are left in such a token, so "-0" is written as "0".
            return "0";
        }
        return token;
    }
    // Other spellings pass through a double and come out alike: "1.50" becomes "1.5", and both
    // "1e2" and "100.0" become "100.0".
    return testo_decimale(valore_double(token));
}

// Appends the value with no white space, calling itself for elements and members. The first false
// stops the whole writing and leaves `out` incomplete, so the caller must throw it away.
bool scrivi(std::string& out, const ValoreJson& v) {
    switch (v.tipo) {
    case ValoreJson::Tipo::Nullo:
        out += "null";
        return true;
    case ValoreJson::Tipo::Booleano:
        out += v.booleano ? "true" : "false";
        return true;
    case ValoreJson::Tipo::Numero:
        out += testo_numero(v.numero);
        return true;
    case ValoreJson::Tipo::Testo:
        return scrivi_testo(out, v.testo);
    case ValoreJson::Tipo::Lista: {
        out.push_back('[');
        bool primo = true;
        for (const auto& e : v.lista) {
            if (!primo) {
                out.push_back(',');
            }
            primo = false;
            if (!scrivi(out, e)) {
                return false;
            }
        }
        out.push_back(']');
        return true;
    }
    case ValoreJson::Tipo::Oggetto: {
        // Members may have been added by hand: sort a view of them.
        std::vector<const std::pair<std::u32string, ValoreJson>*> ordinati;
        for (const auto& m : v.membri) {
            ordinati.push_back(&m);
        }
        // u32string compares by code point, the same order the parser uses, so a tree that was
        // read and one built by hand are written alike.
        std::stable_sort(ordinati.begin(), ordinati.end(),
                         [](const auto* a, const auto* b) { return a->first < b->first; });
        out.push_back('{');
        bool primo = true;
        for (const auto* m : ordinati) {
            if (!primo) {
                out.push_back(',');
            }
            primo = false;
            if (!scrivi_testo(out, m->first)) {
                return false;
            }
            out.push_back(':');
            if (!scrivi(out, m->second)) {
                return false;
            }
        }
        out.push_back('}');
        return true;
    }
    }
    return false;
}

} // namespace

// Goes through all members so that the last of a repeated key wins, as in the parser. The pointer
// leads into this value's own members: it lasts only while they are neither changed nor destroyed.
const ValoreJson* ValoreJson::membro(std::u32string_view chiave) const {
    if (tipo != Tipo::Oggetto) {
        return nullptr;
    }
    const ValoreJson* trovato = nullptr;
    for (const auto& m : membri) {
        if (m.first == chiave) {
            trovato = &m.second;
        }
    }
    return trovato;
}

// Accepts any spacing and key order; the fixed form arises only in writing. The decoded text lives
// until the parser, which refers to it, has finished.
std::optional<ValoreJson> leggi_json_canonico(const QByteArray& corpo) {
    const auto testo = decodifica_utf8(corpo);
    if (!testo) {
        return std::nullopt;
    }
    // A byte-order mark is no white space in JSON: such a body is refused.
    return Lettore(*testo).documento();
}

std::optional<QByteArray> scrivi_json_canonico(const ValoreJson& valore) {
    std::string out;
    // Fails when a text or a key holds a lone surrogate; what was written up to there is dropped.
    if (!scrivi(out, valore)) {
        return std::nullopt;
    }
    return QByteArray::fromStdString(out);
}

// Writes a double so that it always shows a point or an exponent, and so cannot be taken for a
// whole number. Exponents from -4 to 15 give plain decimals, others the scientific form.
std::string testo_decimale(double x) {
    if (std::isnan(x)) {
        return "NaN";
    }
    if (std::isinf(x)) {
        return x < 0 ? "-Infinity" : "Infinity";
    }
    // Zero is handled apart so that its sign is kept: -0.0 and 0.0 compare equal.
    if (x == 0) {
        return std::signbit(x) ? "-0.0" : "0.0";
    }
    // The shortest digits that read back the same double, and their decimal exponent.
    char buffer[64];
    const auto [fine, errore] =
        std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    (void)errore;
    const std::string sci(buffer, fine);
    // For 123.45 the text is "1.2345e+02": the loop collects 12345, and the exponent is 2.
    const std::size_t e = sci.find('e');
    std::string cifre;
    bool negativo = false;
    for (std::size_t k = 0; k < e; ++k) {
        if (sci[k] == '-') {
            negativo = true;
        } else if (sci[k] != '.') {
            cifre.push_back(sci[k]);
        }
    }
    const int esponente = std::stoi(sci.substr(e + 1));
    std::string out = negativo ? "-" : "";
    // 1e16 is written "1e+16" and 0.000015 "1.5e-05": no point after a single digit, a sign in
    // each case, and at least two digits of exponent.
    if (esponente < -4 || esponente >= 16) {
        out.push_back(cifre[0]);
        if (cifre.size() > 1) {
            out.push_back('.');
            out += cifre.substr(1);
        }
        out.push_back('e');
        out.push_back(esponente < 0 ? '-' : '+');
        const std::string valore = std::to_string(std::abs(esponente));
        if (valore.size() < 2) {
            out.push_back('0');
        }
        out += valore;
        return out;
    }
    if (esponente >= 0) {
        const auto intere = static_cast<std::size_t>(esponente) + 1;
        // With exponent 2, three digits belong before the point: 12345 becomes "123.45", while a
        // lone 5 is filled up to "500.0".
        if (cifre.size() <= intere) {
            out += cifre + std::string(intere - cifre.size(), '0') + ".0";
        } else {
            out += cifre.substr(0, intere) + "." + cifre.substr(intere);
        }
        return out;
    }
    // The exponent is -1 to -4 here, and one zero fewer than its size follows the point: 1.2e-04
    // gives three zeros, "0.00012".
    out += "0." + std::string(static_cast<std::size_t>(-esponente - 1), '0') + cifre;
    return out;
}

// Empty for a missing value, null, a list or an object, so a caller cannot tell these from an
// empty text. Numbers come in their canonical spelling, not as they stood in the source.
QString come_testo(const ValoreJson* valore) {
    if (valore == nullptr) {
        return {};
    }
    switch (valore->tipo) {
    case ValoreJson::Tipo::Testo: {
        std::u32string s = valore->testo;
        // Each lone surrogate becomes the replacement character, so the QString holds valid
        // UTF-16.
        std::replace_if(s.begin(), s.end(), surrogato, U'\uFFFD');
        return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size()));
    }
    case ValoreJson::Tipo::Numero:
        return QString::fromStdString(testo_numero(valore->numero));
    case ValoreJson::Tipo::Booleano:
        return valore->booleano ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

// Converts number tokens only: the text "5" gives nothing. Long whole numbers are rounded to the
// nearest double, 9007199254740993 to 9007199254740992, and 1e400 comes back as infinity.
std::optional<double> come_numero(const ValoreJson* valore) {
    if (valore == nullptr || valore->tipo != ValoreJson::Tipo::Numero) {
        return std::nullopt;
    }
    return valore_double(valore->numero);
}

// Widens byte by byte without decoding UTF-8, so it suits ASCII keys only.
std::u32string chiave_json(std::string_view ascii) {
    return std::u32string(ascii.begin(), ascii.end());
}
