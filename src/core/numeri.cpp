/*
 * Rounds, prints and parses doubles by way of their decimal text, using std::to_chars and
 * std::from_chars so that the process locale plays no part. Half-up rounding and the shortest text
 * both start from the digits and exponent that cifre_brevi extracts. Half-even rounding and
 * whole-number text both go through testo_decimali, which rounds the binary value. The parser
 * checks the syntax itself before converting. No state is kept between calls.
 */
#include "core/numeri.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Shortest round-trip digits of a finite, non-zero number: x = 0.d1d2... * 10^(esponente + 1),
// that is d1.d2... * 10^esponente.
struct Cifre {
    bool negativo = false;
    std::string cifre;
    int esponente = 0;
};

// Splits the scientific text at its point and exponent: -0.05 is written "-5e-02" and gives
// negativo true, cifre "5" and esponente -2.
Cifre cifre_brevi(double x) {
    std::array<char, 64> buf{};
    const auto r =
        std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::scientific);
    Cifre c;
    const char* p = buf.data();
    if (*p == '-') {
        c.negativo = true;
        ++p;
    }
    for (; p < r.ptr && *p != 'e'; ++p) {
        if (*p != '.') {
            c.cifre.push_back(*p);
        }
    }
    // p now points to 'e'.
    int esp = 0;
    // from_chars accepts a minus but not a plus, so the plus of "e+03" is stepped over.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, esp);
    c.esponente = esp;
    return c;
}

double da_testo_ascii(const std::string& s) {
    double v = 0.0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// Negative zero compares equal to 0.0 and is replaced by the positive literal; NaN compares
// unequal and passes through.
double senza_zero_negativo(double x) {
    return x == 0.0 ? 0.0 : x;
}

} // namespace

// Works on the digit string: 2.675 to 2 decimals has digits "2675" and exponent 0, so tenute is 3,
// "267" is kept, the following 5 raises it to "268", and "268e-2" is parsed back as 2.68.
double arrotonda_mezzo_su(double x, int decimali) {
    if (!std::isfinite(x) || x == 0.0) {
        return senza_zero_negativo(x);
    }
    const Cifre c = cifre_brevi(x);
    // Number of significant digits that stand before the rounding position.
    const long tenute = static_cast<long>(c.esponente) + 1 + decimali;
    const long lunghezza = static_cast<long>(c.cifre.size());
    if (tenute >= lunghezza) {
        return x; // already exact to that many decimals
    }
    // Below zero the number is under a tenth of the last place, so it cannot round up. Exactly
    // zero must go on: 0.005 to 2 decimals keeps no digit, yet its 5 produces "1e-2".
    if (tenute < 0) {
        return 0.0;
    }
    std::string cifre = c.cifre.substr(0, static_cast<std::size_t>(tenute));
    long esponente_ultima = static_cast<long>(c.esponente) - tenute + 1; // weight of the last kept
    // The first dropped digit alone decides, and the sign is not looked at, which sends ties away
    // from zero.
    if (c.cifre[static_cast<std::size_t>(tenute)] >= '5') {
        // Add one unit in the last kept place, carrying leftwards.
        int i = static_cast<int>(cifre.size()) - 1;
        // For 9.995 to 2 decimals "999" turns into "000" and a leading 1 is inserted; "1000e-2" is
        // still right because the weight of the last digit has not moved.
        while (i >= 0 && cifre[static_cast<std::size_t>(i)] == '9') {
            cifre[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++cifre[static_cast<std::size_t>(i)];
        } else {
            cifre.insert(cifre.begin(), '1');
        }
    }
    if (cifre.empty() || cifre.find_first_not_of('0') == std::string::npos) {
        return 0.0;
    }
    std::string testo = c.negativo ? "-" : "";
    testo += cifre;
    testo += 'e';
    testo += std::to_string(esponente_ultima);
    return senza_zero_negativo(da_testo_ascii(testo));
}

// Unlike arrotonda_mezzo_su, this gives 2.67 for 2.675 to 2 decimals, and a negative decimali acts
// as 0.
double arrotonda_pari(double x, int decimali) {
    if (!std::isfinite(x)) {
        return x;
    }
    const QString t = testo_decimali(x, decimali);
    // A small negative such as -0.001 is printed "-0.00", so the sign of the zero is removed after
    // parsing.
    return senza_zero_negativo(da_testo_ascii(t.toStdString()));
}

QString testo_numero(double x) {
    if (std::isnan(x)) {
        return QStringLiteral("nan");
    }
    if (std::isinf(x)) {
        return x > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    }
    if (x == 0.0) {
        return std::signbit(x) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    }
    const Cifre c = cifre_brevi(x);
    std::string s = c.negativo ? "-" : "";
    const int e = c.esponente;
    const std::string& d = c.cifre;
    // The exponent gets at least two digits, and the point appears only when there is more than
    // one digit.
    if (e < -4 || e >= 16) {
        s += d[0];
        if (d.size() > 1) {
            s += '.';
            s.append(d, 1);
        }
        s += 'e';
        s += e < 0 ? '-' : '+';
        const int a = e < 0 ? -e : e;
        if (a < 10) {
            s += '0';
        }
        s += std::to_string(a);
    } else if (e >= 0) {
        // Digits before the point: 1200 has digits "12" and exponent 3, so two zeros fill the four
        // places; 12.5 has "125" and exponent 1, so the point goes after the second digit.
        const auto interi = static_cast<std::size_t>(e) + 1;
        if (d.size() <= interi) {
            s += d;
            s.append(interi - d.size(), '0');
            s += ".0";
        } else {
            s.append(d, 0, interi);
            s += '.';
            s.append(d, interi);
        }
    } else {
        s += "0.";
        s.append(static_cast<std::size_t>(-e - 1), '0');
        s += d;
    }
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

QString testo_intero(double x) {
    // Without this a negative zero would be printed "-0".
    if (x == 0.0) {
        return QStringLiteral("0");
    }
    return testo_decimali(x, 0);
}

QString testo_decimali(double x, int decimali) {
    if (!std::isfinite(x)) {
        return testo_numero(x);
    }
    // Up to 309 whole digits, a sign, a point and the decimals.
    std::string buf(static_cast<std::size_t>(330 + (decimali > 0 ? decimali : 0)), '\0');
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed,
                                 decimali > 0 ? decimali : 0);
    return QString::fromLatin1(buf.data(), static_cast<qsizetype>(r.ptr - buf.data()));
}

// Copies the accepted characters into s while checking them, since from_chars alone would also
// take "inf" and "nan". Only ASCII digits count; other characters end the scan and make the input
// refused.
std::optional<double> leggi_decimale(QStringView testo) {
    std::string s;
    s.reserve(static_cast<std::size_t>(testo.size()));
    qsizetype i = 0;
    const qsizetype n = testo.size();
    auto cifra = [&](qsizetype k) { return k < n && testo[k] >= u'0' && testo[k] <= u'9'; };
    // A plus is dropped from the copy because from_chars refuses it.
    if (i < n && (testo[i] == u'+' || testo[i] == u'-')) {
        if (testo[i] == u'-') {
            s += '-';
        }
        ++i;
    }
    // Mantissa: digits, optional point, digits; at least one digit in all.
    int cifre_intere = 0;
    int cifre_mantissa = 0;
    int prima_non_zero = -1; // index among the mantissa digits
    bool punto = false;
    for (; i < n; ++i) {
        const QChar ch = testo[i];
        if (ch >= u'0' && ch <= u'9') {
            if (prima_non_zero < 0 && ch != u'0') {
                prima_non_zero = cifre_mantissa;
            }
            ++cifre_mantissa;
            if (!punto) {
                ++cifre_intere;
            }
            s += static_cast<char>(ch.unicode());
        } else if (ch == u'.' && !punto) {
            punto = true;
            s += '.';
        } else {
            break;
        }
    }
    if (cifre_mantissa == 0) {
        return std::nullopt;
    }
    long esponente = 0;
    if (i < n && (testo[i] == u'e' || testo[i] == u'E')) {
        s += 'e';
        ++i;
        bool meno = false;
        if (i < n && (testo[i] == u'+' || testo[i] == u'-')) {
            meno = testo[i] == u'-';
            s += meno ? '-' : '+';
            ++i;
        }
        if (!cifra(i)) {
            return std::nullopt;
        }
        for (; cifra(i); ++i) {
            s += static_cast<char>(testo[i].unicode());
            // The cap keeps the counter from overflowing on a very long exponent; s still receives
            // every digit.
            if (esponente < 100000) {
                esponente = esponente * 10 + (testo[i].unicode() - u'0');
            }
        }
        if (meno) {
            esponente = -esponente;
        }
    }
    if (i != n) {
        return std::nullopt;
    }
    double v = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large becomes an infinity, too small a zero, as a float conversion gives.
        const bool negativo = !s.empty() && s[0] == '-';
        if (prima_non_zero < 0) {
            return negativo ? -0.0 : 0.0;
        }
        // Power of ten of the first non-zero digit, which tells overflow from underflow: "1e400"
        // gives 400 and infinity, "0.001e-400" gives -403 and zero.
        const long grandezza = static_cast<long>(cifre_intere) - prima_non_zero - 1 + esponente;
        const double risultato = grandezza > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return negativo ? -risultato : risultato;
    }
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
        return std::nullopt;
    }
    return v;
}
