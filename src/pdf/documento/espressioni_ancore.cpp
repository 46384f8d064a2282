#include "pdf/espressioni_ancore.h"

#include "pdf/pdf_schede.h"

namespace {

using RE = QRegularExpression;

RE crea(const QString& modello, bool ignora_maiuscole) {
    RE::PatternOptions opzioni = RE::UseUnicodePropertiesOption;
    if (ignora_maiuscole)
        opzioni |= RE::CaseInsensitiveOption;
    RE re(modello, opzioni);
    re.optimize();
    return re;
}

// A whole-text pattern: \A and \z, so a final newline is never skipped over.
RE crea_intero(const QString& modello, bool ignora_maiuscole) {
    return crea(RE::anchoredPattern(modello), ignora_maiuscole);
}

} // namespace

const QRegularExpression& RE_CODICE_MAIUSC_ANC() {
    return RE_SOLO_CODICE_PDF();
}

const QRegularExpression& RE_CODICE_ANC() {
    static const RE re = crea_intero(QStringLiteral("(?:[A-Za-z]{1,5}[-.]?[0-9]{2,8}[A-Za-z]{0,2}"
                                                    "|[0-9]{2,6}[A-Za-z]{1,2}"
                                                    "|[0-9][A-Z]{3,8}[0-9]{0,4})"
                                                    "(?:[-./][0-9]{1,4})?"),
                                     false);
    return re;
}

const QRegularExpression& RE_ART_ANC() {
    static const RE re = crea(QStringLiteral("\\b(?:art\\.?|cod\\.?|codice|rif\\.?|ref\\.?|sku)"
                                             "\\s*[:.]?\\s*([A-Za-z0-9][A-Za-z0-9\\-./]{2,14})"),
                              true);
    return re;
}

const QRegularExpression& RE_FORMATO_ANC() {
    static const RE re = crea_intero(
        QStringLiteral("\\W*(?:[0-9]+(?:[.,][0-9]+)?\\s*"
                       "(?:ml|cl|lt|l|g|gr|kg|mg|pz|pezzi|caps|cps|compresse|cpr|tav|tavolette"
                       "|bustine|capsule)\\b\\.?"
                       "|(?:pz|pezzi|conf)\\.?\\s*[0-9]+)\\W*"),
        true);
    return re;
}

const QRegularExpression& RE_INTEST_COD_ANC() {
    static const RE re = crea_intero(
        QStringLiteral("\\W*(?:cod|codice|art|articolo|rif|sku|cod\\.?\\s*art)\\b\\.?\\W*"), true);
    return re;
}

const QRegularExpression& RE_IVA_ANC() {
    static const RE re =
        crea(QStringLiteral("\\biva\\s*:?\\s*([0-9]{1,2}(?:[.,][0-9]+)?)\\s*%"), true);
    return re;
}

const QRegularExpression& RE_ETICHETTA_ANC() {
    static const RE re =
        crea(QStringLiteral("prezz|vendita|consigliat|pubblico|rivend|codice|listino|costo"
                            "|totale|quantit|imponibile|\\b(?:pvp|iva|cod|netto)\\b|\\bart\\b\\.?"),
             true);
    return re;
}

const QRegularExpression& RE_PREZZO_UNITA_ANC() {
    static const RE re =
        crea(QStringLiteral(u"[0-9][.,][0-9]{2}\\s*(?:g|gr|kg|ml|cl|l|lt|%)(?![A-Za-zà-ÿ])"), true);
    return re;
}

const QRegularExpression& RE_SOLO_NUMERI_ANC() {
    static const RE re = crea_intero(QStringLiteral(u"[0-9][0-9.\\-\\s\"'’“”]*"), false);
    return re;
}
