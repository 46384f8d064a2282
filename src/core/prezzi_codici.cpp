/*
 * Turns cell values of many kinds into prices, codes, barcodes, VAT rates, cleaned descriptions
 * and CSV numbers. Most readers start from the text form that testo_valore gives and then trim,
 * strip or reinterpret that text, so a change to it reaches nearly all of them. Prices go from the
 * strict reading to the looser one, and codes are cleaned before they are judged or counted. The
 * display-box functions share a set of patterns that are built on first use and only read
 * afterwards. The CSV writer works on raw characters and falls back on the exact library
 * conversion when its fast path could round wrongly.
 */
#include "core/prezzi_codici.h"

#include "core/numeri.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// Takes only 0 to 9, while QChar::isDigit would also accept the digits of other scripts.
// ean_valido relies on this when it subtracts u'0' to get a digit's value.
bool cifra_ascii(QChar c) {
    return c >= u'0' && c <= u'9';
}

QString testo_data(const QDateTime& d) {
    if (!d.isValid()) {
        return QStringLiteral("NaT");
    }
    QString t = d.date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' +
                d.time().toString(QStringLiteral("HH:mm:ss"));
    // Milliseconds are written as six digits, and only when there are some: 5 ms becomes 5000,
    // padded to ".005000".
    if (const int ms = d.time().msec(); ms != 0) {
        t += u'.' + QString::number(ms * 1000).rightJustified(6, u'0');
    }
    return t;
}

bool e_segnaposto(QStringView testo) {
    const QStringView t = testo.trimmed();
    // This limit goes with VALORI_VUOTI: a longer entry added there would not match until the
    // limit is raised too.
    if (t.size() > 4) {
        return false; // the longest placeholder has four characters
    }
    for (const QStringView p : VALORI_VUOTI) {
        if (t.compare(p, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Leaves one decimal point in a number written with points and commas: the last of the two
// kinds is the decimal mark, a kind written more than once groups thousands, a lone comma is
// the decimal mark.
void separatori_in_punto(QString& s) {
    const qsizetype virgole = s.count(u',');
    const qsizetype punti = s.count(u'.');
    if (virgole > 0 && punti > 0) {
        // In "1.234,56" the comma comes last, so the points go and the comma becomes the point:
        // "1234.56". In "1,234.56" only the commas go, with the same result.
        if (s.lastIndexOf(u',') > s.lastIndexOf(u'.')) {
            s.remove(u'.');
            s.replace(u',', u'.');
        } else {
            s.remove(u',');
        }
    } else if (punti > 1) {
        // "1.234.567" becomes "1234567". A single point without commas meets none of these
        // branches and stays as the decimal mark.
        s.remove(u'.');
    } else if (virgole > 1) {
        s.remove(u',');
    } else if (virgole == 1) {
        s.replace(u',', u'.');
    }
}

// Digits, points and commas of a price once currency words, signs and white space are gone.
std::optional<double> numero_da_testo_prezzo_t(QStringView testo) {
    QString s;
    s.reserve(testo.size());
    const qsizetype n = testo.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = testo[i];
        // The currency word is skipped wherever it stands. The index is left on its last letter,
        // because the loop's own increment steps past it; a following "o" is taken along so that
        // "euro" leaves nothing behind.
        if (i + 2 < n && testo.sliced(i, 3).compare(u"eur", Qt::CaseInsensitive) == 0) {
            i += 2;
            if (i + 1 < n && (testo[i + 1] == u'o' || testo[i + 1] == u'O')) {
                ++i;
            }
            continue;
        }
        if (c == u'\u20ac' || c == u'$' || c == u'\u00a3' || c.isSpace()) {
            continue;
        }
        s += c;
    }
    // The first character left must be a digit, so "-5" and ",50" are both refused here. The test
    // for an empty text comes first because s[0] needs a character.
    if (s.isEmpty() || !cifra_ascii(s[0])) {
        return std::nullopt;
    }
    for (const QChar c : s) {
        if (!cifra_ascii(c) && c != u'.' && c != u',') {
            return std::nullopt;
        }
    }
    separatori_in_punto(s);
    // A text with two decimal points left ("1.234,56,7") does not read.
    return leggi_decimale(s);
}

bool da_togliere_ai_bordi(QChar c) {
    return c == u' ' || c == u',' || c == u';' || c == u'-' || c == u'\u2013';
}

// Strips from both ends only: " - Crema, viso; " gives "Crema, viso". A text made up of such
// characters alone gives an empty text, as both loops stop where the bounds meet.
QString togli_bordi(const QString& s) {
    qsizetype inizio = 0;
    qsizetype fine = s.size();
    while (inizio < fine && da_togliere_ai_bordi(s[inizio])) {
        ++inizio;
    }
    while (fine > inizio && da_togliere_ai_bordi(s[fine - 1])) {
        --fine;
    }
    return s.sliced(inizio, fine - inizio);
}

// The display-box patterns, built once. Compiled at once, so that threads that share them
// afterwards only read them.
constexpr auto OPZIONI =
    QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption;

QRegularExpression compilata(const QString& schema,
                             QRegularExpression::PatternOptions opzioni = OPZIONI) {
    QRegularExpression re(schema, opzioni);
    re.optimize();
    return re;
}

// A quantity after the word: "24", "x 24", "da 12 pz.", "di 6 buste".
QString quantita() {
    // The fragment is a single group, so a caller can append "?" to make the quantity as a whole
    // optional. The digits are required inside it, the linking word and the unit are not.
    return QStringLiteral(
        R"((?:\s*(?:x|×|da|di)?\s*\d+)"
        R"((?:\s*\b(?:pz|pezzi|buste|bustine|flaconi|gel|compresse|cpr|barrette)\b\.?)?))");
}

// A run of white space, commas, semicolons, hyphens and en dashes.
QString separatori() {
    // At least one separator is required, so wording at the very start of a text is not matched by
    // the forms built on this.
    return QStringLiteral(R"([\s,;\-\x{2013}]+)");
}

// "(expo 20)", "[Espositore da 12 pezzi]".
const QRegularExpression& forma_parentesi() {
    // At most 24 characters may stand between the word and the closing bracket, and none of them
    // may be a closing bracket, so a match cannot run on into a later pair.
    static const QRegularExpression re = compilata(
        QStringLiteral(R"(\s*[(\[]\s*\b(?:expo|espositore)\b[^)\]]{0,24}[)\]])"), OPZIONI);
    return re;
}

// "expo" with or without a quantity, "espositore" only with one; nothing may stick after it.
const QRegularExpression& forma_sicura() {
    // The lookahead rejects "export", where a letter follows "expo". The quantity may follow the
    // word directly, so "crema expo24" matches.
    static const QRegularExpression re =
        compilata(separatori() + QStringLiteral(R"(\b(?:expo)") + quantita() +
                      QStringLiteral("?|espositore") + quantita() + QStringLiteral(R"()(?!\w))"),
                  OPZIONI);
    return re;
}

// "expo" or "espositore" as a whole word, with or without a quantity.
const QRegularExpression& forma_completa() {
    // A word boundary is required right after the word, so unlike forma_sicura this form does not
    // match "expo24".
    static const QRegularExpression re =
        compilata(separatori() + QStringLiteral(R"(\b(?:expo|espositore)\b)") + quantita() +
                      QStringLiteral("?"),
                  OPZIONI);
    return re;
}

// "... con espositore" at the very end of a description.
const QRegularExpression& forma_finale() {
    static const QRegularExpression re =
        compilata(QStringLiteral(R"(\s+(?:\bcon\b\s+)?\b(?:expo|espositore)\s*$)"), OPZIONI);
    return re;
}

const QRegularExpression& spazi_multipli() {
    static const QRegularExpression re =
        compilata(QStringLiteral(R"(\s{2,})"), QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& spazi_codici() {
    static const QRegularExpression re =
        compilata(QStringLiteral(R"(\s+)"), QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Serves for comparison only: two texts that differ just in case or in the length of their white
// space become equal.
QString confrontabile(const QString& s) {
    QString t = s.toLower();
    t.replace(spazi_codici(), QStringLiteral(" "));
    return t;
}

} // namespace

// Skips a low surrogate only when a high one stands right before it, so an unpaired surrogate
// still counts as one character.
qsizetype numero_caratteri(QStringView testo) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        if (!(testo[i].isLowSurrogate() && i > 0 && testo[i - 1].isHighSurrogate())) {
            ++n;
        }
    }
    return n;
}

QString testo_valore(const Valore& v) {
    const Valore::Dati& d = v.dati();
    if (std::holds_alternative<std::monostate>(d)) {
        return QStringLiteral("None");
    }
    if (const bool* b = std::get_if<bool>(&d)) {
        return *b ? QStringLiteral("True") : QStringLiteral("False");
    }
    if (const std::int64_t* i = std::get_if<std::int64_t>(&d)) {
        return QString::number(*i);
    }
    if (const double* x = std::get_if<double>(&d)) {
        return testo_numero(*x);
    }
    if (const QString* s = std::get_if<QString>(&d)) {
        return *s;
    }
    // By now the value must hold a date-time, as std::get throws for any other alternative. A new
    // kind of value needs its own branch above.
    return testo_data(std::get<QDateTime>(d));
}

bool cella_vuota(const Valore& v) {
    const Valore::Dati& d = v.dati();
    if (std::holds_alternative<std::monostate>(d)) {
        return true;
    }
    if (const double* x = std::get_if<double>(&d)) {
        // Only a not-a-number counts as empty; an infinity does not, and prezzo_a_numero turns it
        // away separately.
        return std::isnan(*x);
    }
    if (const QString* s = std::get_if<QString>(&d)) {
        return e_segnaposto(*s);
    }
    if (const QDateTime* t = std::get_if<QDateTime>(&d)) {
        return !t->isValid();
    }
    return false; // whole numbers and truth values never read as a placeholder
}

std::optional<double> numero_da_testo_prezzo(const Valore& valore) {
    if (const QString* s = std::get_if<QString>(&valore.dati())) {
        return numero_da_testo_prezzo_t(*s);
    }
    // Other kinds pass through their text form and its character check, so a negative number or
    // one written with an exponent gives nothing here.
    return numero_da_testo_prezzo_t(testo_valore(valore));
}

std::optional<double> prezzo_a_numero(const Valore& valore) {
    std::optional<double> r;
    if (valore.e_numero()) {
        r = valore.numero();
    } else if (!valore.e_booleano()) {
        // A truth value is no price.
        const QString testo = testo_valore(valore);
        const QStringView t = QStringView(testo).trimmed();
        r = leggi_decimale(t);
        // "12,50" is read as 12.50 at this step, and "1,234" as 1.234, because the comma is taken
        // as a decimal mark. "1.234,56" would become "1.234.56", which does not read, and so goes
        // on to the looser reading below.
        if (!r && t.contains(u',')) {
            QString con_punti = t.toString();
            con_punti.replace(u',', u'.');
            r = leggi_decimale(con_punti);
        }
        if (!r) {
            r = numero_da_testo_prezzo_t(testo);
        }
    }
    // Checked once at the end, so that it covers a number taken as it is as well as one read from
    // text.
    if (r && !std::isfinite(*r)) {
        return std::nullopt;
    }
    return r;
}

std::optional<double> prezzo_per_cassa(std::optional<double> numero) {
    if (!numero) {
        return std::nullopt;
    }
    return arrotonda_mezzo_su(*numero, 2);
}

bool codice_valido(const Valore& v) {
    // Must come before the cleaning: nothing has the text form "None", whose letters would pass
    // the loop below as a real code.
    if (cella_vuota(v)) {
        return false;
    }
    // Judged on the cleaned code, so that a zero stored as a decimal number ("0.0") is no code.
    const QString t = pulisci_codice(v);
    for (const QChar c : t) {
        if (c != u'0') {
            return true;
        }
    }
    return false;
}

QString pulisci_codice(const Valore& v) {
    QString t = testo_valore(v).trimmed();
    // The ending is cut from text codes as well, and just once: "A1.0" gives "A1".
    if (t.endsWith(u".0")) {
        t.chop(2);
    }
    return t;
}

// Picks a text according to the kind of value, then keeps its digits. A zero or a false leaves the
// text empty, which ends as nothing because no digits are counted.
std::optional<QString> cifre_ean(const Valore& s) {
    QString testo;
    const Valore::Dati& d = s.dati();
    if (const double* x = std::get_if<double>(&d); x && std::isfinite(*x) && *x == std::trunc(*x)) {
        // A barcode stored as a number: its digits, not the ".0" of the text form, which
        // would pass for a fourteenth digit.
        if (*x != 0.0) {
            testo = testo_intero(*x);
        }
    } else if (const std::int64_t* i = std::get_if<std::int64_t>(&d)) {
        if (*i != 0) {
            testo = QString::number(*i);
        }
    } else if (const bool* b = std::get_if<bool>(&d)) {
        if (*b) {
            testo = testo_valore(s);
        }
    } else if (!s.vuoto()) {
        testo = testo_valore(s);
    }
    QString cifre;
    cifre.reserve(testo.size());
    for (const QChar c : testo) {
        // These three are dropped, while any other character that is not a digit rejects the whole
        // value: "800-1234.567 890" gives the 13 digits "8001234567890".
        if (c.isSpace() || c == u'.' || c == u'-') {
            continue;
        }
        if (!cifra_ascii(c)) {
            return std::nullopt;
        }
        cifre += c;
    }
    const qsizetype n = cifre.size();
    // Only the number of digits is judged here. Whether the check digit is right is for ean_valido
    // to say.
    if (n == 8 || n == 12 || n == 13 || n == 14) {
        return cifre;
    }
    return std::nullopt;
}

bool ean_valido(QStringView s) {
    const qsizetype n = s.size();
    if (n != 8 && n != 12 && n != 13 && n != 14) {
        return false;
    }
    for (const QChar c : s) {
        if (!cifra_ascii(c)) {
            return false;
        }
    }
    int somma = 0;
    int peso = 3;
    // Weights run from the right, 3 for the digit beside the check digit and then 1 and 3 in turn,
    // so one loop fits all four lengths. For "12345670" the sum is 21 + 6 + 15 + 4 + 9 + 2 + 3 =
    // 60.
    for (qsizetype i = n - 2; i >= 0; --i) {
        somma += (s[i].unicode() - u'0') * peso;
        peso = 4 - peso;
    }
    // The outer remainder turns a 10 into 0: a sum of 60 gives (10 - 0) % 10 = 0, which matches
    // the last digit of "12345670".
    return (10 - somma % 10) % 10 == s[n - 1].unicode() - u'0';
}

// Counts digits anywhere in the code and ignores the rest, so "A012345678" gives "012345678".
// Cleaning first matters for decimal numbers, whose ".0" would add a tenth digit.
QString codice_minsan(const Valore& valore) {
    const QString codice = pulisci_codice(valore);
    // Counted first: most codes are no Minsan, and those are answered without a text.
    if (std::count_if(codice.begin(), codice.end(), cifra_ascii) != 9) {
        return QString();
    }
    QString cifre;
    cifre.reserve(9);
    for (const QChar c : codice) {
        if (cifra_ascii(c)) {
            cifre += c;
        }
    }
    return cifre;
}

QString normalizza_iva(const Valore& valore) {
    QString t = testo_valore(valore).trimmed();
    t.remove(u'%');
    t.replace(u',', u'.');
    t = t.trimmed();
    if (t.isEmpty() || t.compare(u"nan", Qt::CaseInsensitive) == 0 ||
        t.compare(u"none", Qt::CaseInsensitive) == 0) {
        return QString();
    }
    const std::optional<double> letto = leggi_decimale(t);
    if (!letto || !std::isfinite(*letto)) {
        return t;
    }
    double x = *letto;
    // A value below one is taken as a fraction only if it stands for one of these four rates: 0.1
    // gives 10, while 0.5 would be 50 and stays as it is. The tolerance absorbs the binary noise
    // of the product.
    if (x > 0.0 && x < 1.0) {
        for (const int aliquota : {4, 5, 10, 22}) {
            if (std::fabs(x * 100.0 - aliquota) < 0.000001) {
                x = aliquota;
                break;
            }
        }
    }
    if (x == std::trunc(x)) {
        return testo_intero(x);
    }
    return testo_numero(x);
}

bool ha_espositore(const QString& testo, bool completo) {
    if (testo.isEmpty()) {
        return false;
    }
    // Wording in brackets counts whatever completo says, so "[espositore]" is enough even without
    // a quantity.
    if (forma_parentesi().match(testo).hasMatch()) {
        return true;
    }
    return (completo ? forma_completa() : forma_sicura()).match(testo).hasMatch();
}

QString togli_espositore(const QString& testo, bool completo) {
    if (testo.isEmpty()) {
        return testo;
    }
    QString r = testo;
    // The brackets go first. If the other form ran before, "( expo 20)" would lose its inner text
    // and leave "()" behind.
    r.remove(forma_parentesi());
    r.remove(completo ? forma_completa() : forma_sicura());
    r.replace(spazi_multipli(), QStringLiteral(" "));
    r = togli_bordi(r);
    // Too little would be left to serve as a description, so the original comes back untouched:
    // "AB expo" stays "AB expo" rather than "AB".
    if (numero_caratteri(r) < 3) {
        return testo;
    }
    return r;
}

std::optional<QString> proposta_espositore(const QString& testo) {
    if (!forma_parentesi().match(testo).hasMatch() && !forma_completa().match(testo).hasMatch()) {
        return std::nullopt;
    }
    const QString t = testo.trimmed();
    // The wider form only detects the wording; removal uses the narrower one, and forma_finale
    // then takes a bare word at the end. "Crema con espositore" gives "Crema", while in "Crema
    // espositore legno" the word stays and no proposal is made.
    QString r = togli_espositore(t, false);
    r.remove(forma_finale());
    r.replace(spazi_multipli(), QStringLiteral(" "));
    r = togli_bordi(r);
    if (numero_caratteri(r) < 3 || confrontabile(r) == confrontabile(t)) {
        return std::nullopt;
    }
    return r;
}

QString come_testo(const Valore& valore) {
    if (valore.vuoto()) {
        return QString();
    }
    if (const double* x = std::get_if<double>(&valore.dati());
        x && std::isfinite(*x) && *x == std::trunc(*x)) {
        return testo_intero(*x);
    }
    return testo_valore(valore);
}

QString formatta_cella(const Valore& valore) {
    // Only decimal numbers get two places: a cell holding the integer 5 goes on to come_testo and
    // stays "5".
    if (const double* x = std::get_if<double>(&valore.dati()); x && std::isfinite(*x)) {
        return testo_decimali(*x, 2).replace(u'.', u',');
    }
    return come_testo(valore);
}

namespace {

// The digits of a whole number of at most 19 digits, after a minus sign when negative.
char* scrivi_intero_csv_num(std::int64_t v, char* fuori) {
    if (v < 0) {
        *fuori++ = '-';
    }
    // The sign is dropped in unsigned arithmetic, because negating the smallest 64-bit integer as
    // a signed value would overflow.
    std::uint64_t resto = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    char cifre[20];
    int n = 0;
    // Digits come out from the last to the first, so they are collected here and copied in
    // reverse. Testing after the first pass makes zero give one digit.
    do {
        cifre[n++] = static_cast<char>('0' + resto % 10);
        resto /= 10;
    } while (resto > 0);
    while (n > 0) {
        *fuori++ = cifre[--n];
    }
    return fuori;
}

} // namespace

std::size_t scrivi_csv_num(std::optional<double> n, char* fuori) {
    // A missing or non-finite quantity leaves the cell empty rather than writing "nan".
    if (!n || !std::isfinite(*n)) {
        return 0;
    }
    char* const inizio = fuori;
    const double x = *n;
    const double intero = std::trunc(x);
    // Truncation, not rounding, decides this branch: 2.9999999999 is far from 2, so it goes on to
    // the thousandths and still ends as "3".
    if (std::fabs(x - intero) < 0.000000001) {
        if (intero == 0.0) {
            *fuori = '0';
            return 1;
        }
        // Below this bound the cast to a 64-bit integer cannot overflow. Larger values go to the
        // library conversion, whose at most 309 digits and a sign fit in CSV_NUM_MASSIMO.
        if (std::fabs(intero) < 1e18) {
            return static_cast<std::size_t>(
                scrivi_intero_csv_num(static_cast<std::int64_t>(intero), fuori) - inizio);
        }
        const auto r =
            std::to_chars(fuori, fuori + CSV_NUM_MASSIMO, intero, std::chars_format::fixed, 0);
        return static_cast<std::size_t>(r.ptr - inizio);
    }
    // Three decimals rounded on the binary value. Below 2^40 thousandths the product by 1000
    // is within 2^-12 of the exact one, so away from a half it rounds to the same thousandths;
    // a near half is left to the exact conversion.
    const double millesimi = x * 1000.0;
    const double vicino = std::nearbyint(millesimi);
    // For 1.125 the product is 1125 and the fast path applies. For 1.0005 it lies about half way
    // between two thousandths, so the exact conversion decides.
    if (std::fabs(millesimi) < 1e12 && std::fabs(millesimi - vicino) < 0.499) {
        const auto v = static_cast<std::int64_t>(vicino);
        if (v == 0) {
            *fuori = '0';
            return 1;
        }
        const std::uint64_t a =
            v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        // The sign is written apart because the whole part may be zero: -0.5 gives 500
        // thousandths, and 500 / 1000 alone would lose the minus.
        if (v < 0) {
            *fuori++ = '-';
        }
        fuori = scrivi_intero_csv_num(static_cast<std::int64_t>(a / 1000), fuori);
        std::uint64_t decimi = a % 1000;
        if (decimi != 0) {
            *fuori++ = '.';
            char tre[3] = {static_cast<char>('0' + decimi / 100),
                           static_cast<char>('0' + decimi / 10 % 10),
                           static_cast<char>('0' + decimi % 10)};
            int k = 3;
            // Needs no lower bound, since a remainder other than zero has at least one digit that
            // is not '0'. For 2.5 the digits "500" shrink to "5".
            while (tre[k - 1] == '0') {
                --k;
            }
            for (int i = 0; i < k; ++i) {
                *fuori++ = tre[i];
            }
        }
        return static_cast<std::size_t>(fuori - inizio);
    }
    const auto r = std::to_chars(fuori, fuori + CSV_NUM_MASSIMO, x, std::chars_format::fixed, 3);
    std::size_t lunghezza = static_cast<std::size_t>(r.ptr - inizio);
    // The conversion wrote a point and three decimals, so the loop stops at the point at the
    // latest and leaves the zeros of the whole part alone.
    while (lunghezza > 0 && inizio[lunghezza - 1] == '0') {
        --lunghezza;
    }
    if (lunghezza > 0 && inizio[lunghezza - 1] == '.') {
        --lunghezza;
    }
    // A small negative such as -0.0004995 is written "-0.000" and stripped to "-0"; it must read
    // "0".
    if (lunghezza == 2 && inizio[0] == '-' && inizio[1] == '0') {
        inizio[0] = '0';
        return 1;
    }
    return lunghezza;
}

QString csv_num(std::optional<double> n) {
    char testo[CSV_NUM_MASSIMO];
    return QString::fromLatin1(testo, static_cast<qsizetype>(scrivi_csv_num(n, testo)));
}

std::optional<double> numero_fattura(const Valore& valore) {
    if (valore.vuoto() || valore.e_booleano()) {
        return std::nullopt;
    }
    if (valore.e_numero()) {
        const double x = valore.numero();
        // JSON cannot carry a number that is not finite: it is no amount.
        return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
    }
    QString t = testo_valore(valore).trimmed();
    // Inner blanks go as well, so "1 234,56" reads as 1234.56 and "- -" is recognised as a dash.
    t.remove(u' ');
    t.remove(u'%');
    if (t.isEmpty() || t == u"-" || t == u"--" || t == u"\u2014") {
        return std::nullopt;
    }
    separatori_in_punto(t);
    const std::optional<double> letto = leggi_decimale(t);
    if (!letto || !std::isfinite(*letto)) {
        return std::nullopt;
    }
    return letto;
}

// Keys must be in upper case with a point, because formatta_iva converts its text to that form
// before the lookup.
const QHash<QString, QString>& IVA_SPECIALI() {
    static const QHash<QString, QString> speciali = {
        {QStringLiteral("FCI"), QStringLiteral("FC")},
        {QStringLiteral("FC"), QStringLiteral("FC")},
        {QStringLiteral("N1"), QStringLiteral("N1")},
        {QStringLiteral("N2"), QStringLiteral("N2")},
        {QStringLiteral("N3"), QStringLiteral("N3")},
        {QStringLiteral("N4"), QStringLiteral("N4")},
        {QStringLiteral("N2.1"), QStringLiteral("N2.1")},
        {QStringLiteral("N2.2"), QStringLiteral("N2.2")},
        {QStringLiteral("N3.1"), QStringLiteral("N3.1")},
        {QStringLiteral("N3.2"), QStringLiteral("N3.2")},
        {QStringLiteral("N4.1"), QStringLiteral("N4.1")},
        {QStringLiteral("N4.2"), QStringLiteral("N4.2")},
        {QStringLiteral("N4.3"), QStringLiteral("N4.3")},
        {QStringLiteral("N4.4"), QStringLiteral("N4.4")},
    };
    return speciali;
}

// Decimals are accepted only if they are all zeros, so "22,00" matches and "22.5" does not. The
// anchors make the pattern cover the whole text.
const QRegularExpression& RE_IVA_COD() {
    static const QRegularExpression re =
        compilata(QStringLiteral(R"(^(?:IV|IVA|I\.?V\.?A\.?)?(\d{1,2})(?:[.,]0+)?%?$)"));
    return re;
}

QString formatta_iva(const Valore& valore) {
    if (valore.vuoto() || (valore.e_booleano() && !valore.booleano())) {
        return QString();
    }
    QString t = testo_valore(valore).trimmed();
    t.remove(u' ');
    if (t.isEmpty()) {
        return t;
    }
    // Lookup and pattern work on this converted copy, while t keeps the original spelling for the
    // case where neither recognises it.
    const QString u = t.toUpper().replace(u',', u'.');
    if (const auto it = IVA_SPECIALI().constFind(u); it != IVA_SPECIALI().constEnd()) {
        return *it;
    }
    if (const QRegularExpressionMatch m = RE_IVA_COD().match(u); m.hasMatch()) {
        // The digits may be any script's decimal digits.
        int aliquota = 0;
        // Goes by code points, as a digit outside the basic plane takes two UTF-16 units. "04"
        // gives 0 and then 4, so the leading zero disappears.
        for (const char32_t c : m.capturedView(1).toUcs4()) {
            aliquota = aliquota * 10 + QChar::digitValue(c);
        }
        return QString::number(aliquota) + u'%';
    }
    // Catches numbers the pattern does not, such as "21.9999999", which gives "22%". Here a rate
    // must lie between 0 and 22, a limit the pattern does not have.
    if (const std::optional<double> x = numero_fattura(Valore(t))) {
        const double intero = std::round(*x);
        if (std::fabs(*x - intero) < 0.000001 && intero >= 0.0 && intero <= 22.0) {
            return QString::number(static_cast<int>(intero)) + u'%';
        }
    }
    return t;
}
