/*
 * Recognises codes, pack sizes, labels and number runs with regular expressions, and cuts a
 * supplier code away from the name beside it. The patterns built here are function-local statics,
 * compiled on first call and then handed out by reference. The two splitters trim the cell, test
 * the word at its head or tail, and accept a cut only when resto_e_nome takes what is left for a
 * name. A pack size such as "500ml" also has the shape of a code, so they ask e_formato as well as
 * e_codice.
 */
#include "pdf/documento/espressioni_ancore.h"

#include "pdf/documento/espressioni_pdf.h"
#include "pdf/documento/pdf_base.h"

#include <QStringList>

#include <algorithm>

namespace {

using RE = QRegularExpression;

// A whole-text pattern: \A and \z, so a final newline is never skipped over.
RE crea_intero(const QString& modello, MaiuscolePDF maiuscole) {
    return crea_espressione_pdf(RE::anchoredPattern(modello), maiuscole);
}

// Anchored at the start only: "22% di sconto" matches as well as "22%", so a text that merely
// begins with a percentage is caught.
const RE& re_numero_percento() {
    static const RE re(QStringLiteral("^[0-9]+(?:[.,][0-9]+)?\\s*%"),
                       RE::UseUnicodePropertiesOption);
    return re;
}

const RE& re_solo_numeri_percento() {
    static const RE re(RE::anchoredPattern(QStringLiteral("[0-9.,\\s]+%?")),
                       RE::UseUnicodePropertiesOption);
    return re;
}

bool e_codice(const QString& s) {
    return RE_CODICE_ANC().match(s).hasMatch();
}

bool e_formato(const QString& s) {
    return RE_FORMATO_ANC().match(s).hasMatch();
}

} // namespace

// Removes from both ends every blank and every character of `insieme`.
QString rifila_pdf(const QString& s, QStringView insieme) {
    qsizetype a = 0;
    qsizetype b = s.size();
    const auto via = [&](QChar c) { return c.isSpace() || insieme.contains(c); };
    // The second loop stops at a, so a text made only of removable characters ends with a == b and
    // gives an empty string.
    while (a < b && via(s.at(a)))
        ++a;
    while (b > a && via(s.at(b - 1)))
        --b;
    return s.mid(a, b - a);
}

QStringList parole_pdf(const QString& s) {
    static const QRegularExpression spazi(QStringLiteral("\\s+"));
    return s.split(spazi, Qt::SkipEmptyParts);
}

const QRegularExpression& RE_CODICE_MAIUSC_ANC() {
    return RE_SOLO_CODICE_PDF();
}

const QRegularExpression& RE_CODICE_ANC() {
    // Case has to count: with it ignored, the third form would also take "3abc12".
    static const RE re = crea_intero(QStringLiteral("(?:[A-Za-z]{1,5}[-.]?[0-9]{2,8}[A-Za-z]{0,2}"
                                                    "|[0-9]{2,6}[A-Za-z]{1,2}"
                                                    "|[0-9][A-Z]{3,8}[0-9]{0,4})"
                                                    "(?:[-./][0-9]{1,4})?"),
                                     MaiuscolePDF::Distinte);
    return re;
}

const QRegularExpression& RE_ART_ANC() {
    static const RE re =
        crea_espressione_pdf(QStringLiteral("\\b(?:art\\.?|cod\\.?|codice|rif\\.?|ref\\.?|sku)"
                                            "\\s*[:.]?\\s*([A-Za-z0-9][A-Za-z0-9\\-./]{2,14})"));
    return re;
}

const QRegularExpression& RE_FORMATO_ANC() {
    // The \b after the unit makes the order of the units harmless: in "100 gr" the branch "g"
    // fails because "r" follows, and the engine goes on to "gr".
    static const RE re = crea_intero(
        QStringLiteral("\\W*(?:[0-9]+(?:[.,][0-9]+)?\\s*"
                       "(?:ml|cl|lt|l|g|gr|kg|mg|pz|pezzi|caps|cps|compresse|cpr|tav|tavolette"
                       "|bustine|capsule)\\b\\.?"
                       "|(?:pz|pezzi|conf)\\.?\\s*[0-9]+)\\W*"),
        MaiuscolePDF::Ignorate);
    return re;
}

const QRegularExpression& RE_INTEST_COD_ANC() {
    static const RE re = crea_intero(
        QStringLiteral("\\W*(?:cod|codice|art|articolo|rif|sku|cod\\.?\\s*art)\\b\\.?\\W*"),
        MaiuscolePDF::Ignorate);
    return re;
}

const QRegularExpression& RE_IVA_ANC() {
    static const RE re =
        crea_espressione_pdf(QStringLiteral("\\biva\\s*:?\\s*([0-9]{1,2}(?:[.,][0-9]+)?)\\s*%"));
    return re;
}

const QRegularExpression& RE_ETICHETTA_ANC() {
    // Stems such as "prezz" match inside longer words, while the short words need boundaries:
    // without them "oliva" would count as "iva" and "cornetto" as "netto".
    static const RE re = crea_espressione_pdf(
        QStringLiteral("prezz|vendita|consigliat|pubblico|rivend|codice|listino|costo"
                       "|totale|quantit|imponibile|\\b(?:pvp|iva|cod|netto)\\b|\\bart\\b\\.?"));
    return re;
}

const QRegularExpression& RE_PREZZO_UNITA_ANC() {
    // The lookahead keeps "1,50 gel" from being read as a price per "g"; it lists accented letters
    // too.
    static const RE re = crea_espressione_pdf(
        QStringLiteral(u"[0-9][.,][0-9]{2}\\s*(?:g|gr|kg|ml|cl|l|lt|%)(?![A-Za-zà-ÿ])"));
    return re;
}

const QRegularExpression& RE_SOLO_NUMERI_ANC() {
    static const RE re =
        crea_intero(QStringLiteral(u"[0-9][0-9.\\-\\s\"'’“”]*"), MaiuscolePDF::Distinte);
    return re;
}

// The pack-size test is needed beside the letter count: "100 compresse" has nine letters and would
// pass for a name without it.
bool resto_e_nome(const QString& testo) {
    const QString t = testo.trimmed();
    if (t.isEmpty() || re_solo_numeri_percento().match(t).hasMatch() ||
        re_numero_percento().match(t).hasMatch() || e_formato(t))
        return false;
    return std::count_if(t.begin(), t.end(), lettera_pdf) >= 4;
}

std::optional<CodiceENome> codice_in_testa(const QString& testo) {
    const QString t = testo.trimmed();
    if (t.size() < 6 || e_formato(t) || re_numero_percento().match(t).hasMatch() || e_codice(t))
        return std::nullopt;
    const QStringList p = parole_pdf(t);
    const QString& primo = p.front();
    // Must come before the code test: "500ml" fits the code pattern too, and "500ml Crema viso"
    // would lose its size as a code.
    if (e_formato(primo))
        return std::nullopt;
    // The rest of the text after the first word, as written.
    const QString dopo_primo = t.mid(primo.size());
    if (e_codice(primo)) {
        if (p.size() >= 2 && resto_e_nome(dopo_primo))
            return CodiceENome{primo, dopo_primo.trimmed()};
        return std::nullopt;
    }
    // The code is glued to the name, so prefixes are tried from the shortest up. In "AB1234Crema
    // viso", "AB12" and "AB123" are codes but a digit follows them; "AB1234" is followed by "C"
    // and wins, before "AB1234C" could take a letter from the name.
    for (qsizetype l = 4; l < primo.size(); ++l) {
        const QString prefisso = primo.left(l);
        if (!e_codice(prefisso) || e_formato(prefisso) || !primo.at(l).isLetter())
            continue;
        const QString resto = t.mid(l).trimmed();
        if (resto_e_nome(resto))
            return CodiceENome{prefisso, resto};
    }
    return std::nullopt;
}

std::optional<CodiceENome> codice_in_coda(const QString& testo) {
    const QString t = testo.trimmed();
    const QStringList p = parole_pdf(t);
    if (p.size() < 2)
        return std::nullopt;
    const QString& ultimo = p.back();
    if (!e_codice(ultimo) || e_formato(ultimo) || e_formato(t))
        return std::nullopt;
    // The last occurrence is the one to cut at, since the same code may also stand earlier in the
    // text. "Crema viso - AB1234" leaves "Crema viso - ", which is trimmed to "Crema viso".
    const QString nome = rifila_pdf(t.left(t.lastIndexOf(ultimo)), u"-–—/|");
    if (!resto_e_nome(nome))
        return std::nullopt;
    return CodiceENome{ultimo, nome};
}
