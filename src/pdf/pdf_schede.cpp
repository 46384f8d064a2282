/*
 * Tells kinds of text apart by their shape alone: barcode-font output, bare article codes and
 * Latin plant names. The tests are independent of one another and keep no state beyond constants
 * built on first use. The two page functions simply pass on the page's own lines and spans.
 */
#include "pdf/pdf_schede.h"

#include <QStringList>

namespace {

bool lettera(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= 0xC0 && u <= 0xFF);
}

bool tre_lettere_di_fila(const QString& s) {
    int fila = 0;
    for (QChar c : s) {
        fila = lettera(c) ? fila + 1 : 0;
        // Any other character resets the count, so "ab/cd" never reaches three.
        if (fila >= 3)
            return true;
    }
    return false;
}

// The maximal runs of letters.
QStringList parole_di_lettere(const QString& s) {
    QStringList parole;
    QString corrente;
    for (QChar c : s) {
        if (lettera(c)) {
            corrente.append(c);
        } else if (!corrente.isEmpty()) {
            parole << corrente;
            corrente.clear();
        }
    }
    if (!corrente.isEmpty())
        parole << corrente;
    return parole;
}

} // namespace

const std::vector<RigaTestoPDF>& linee_pagina_pdf(PaginaPDF& pagina) {
    return pagina.linee();
}

const std::vector<RigaTestoPDF>& spans_pagina_pdf(PaginaPDF& pagina) {
    return pagina.spans();
}

bool testo_font_barre_pdf(const QString& testo) {
    const QString t = testo.trimmed();
    if (t.isEmpty() || t.startsWith(u'.') || t.contains(u'<') || t.contains(u'>'))
        return true;
    // "1/2" counts as barcode text, while "acqua/olio" does not, having three letters in a row.
    return (t.contains(u'/') || t.contains(u'\\')) && !tre_lettere_di_fila(t);
}

const QRegularExpression& RE_SOLO_CODICE_PDF() {
    // "AB1" and "AB12C*" match; "A12" lacks the second capital and "ABC" the digit.
    static const QRegularExpression re(QStringLiteral("^[A-Z]{2,}[0-9][A-Z0-9]*\\*?$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool solo_codice_pdf(const QString& testo) {
    return RE_SOLO_CODICE_PDF().match(testo.trimmed()).hasMatch();
}

// Only the first two words are checked for case; a third or fourth may be anything made of
// letters. Digits and punctuation merely separate words.
bool nome_botanico_pdf(const QString& testo) {
    static const QStringList esclusi = {"kit",  "card",  "come",  "note",  "olio",
                                        "rosa", "acqua", "crema", "dalla", "spray"};
    const QStringList parole = parole_di_lettere(testo);
    if (parole.size() < 2 || parole.size() > 4)
        return false;
    const QString& primo = parole[0];
    if (primo.size() < 2 || !primo.at(0).isUpper())
        return false;
    for (qsizetype i = 1; i < primo.size(); ++i)
        if (!primo.at(i).isLower())
            return false;
    const QString& secondo = parole[1];
    if (secondo.size() < 5)
        return false;
    for (QChar c : secondo)
        if (!c.isLower())
            return false;
    // Ordinary product names such as "Olio essenziale" have the same shape as a plant name, so
    // their first word rules them out.
    return !esclusi.contains(primo.toLower());
}
