#pragma once

#include <QChar>
#include <QRegularExpression>
#include <QString>

// What the price-list units share to build their patterns: Unicode-aware classes always, any
// case on request, optimised once since each pattern is built once and used on every cell.
inline QRegularExpression schema(const QString& testo, bool senza_maiuscole = false) {
    QRegularExpression::PatternOptions opzioni = QRegularExpression::UseUnicodePropertiesOption;
    if (senza_maiuscole) {
        opzioni |= QRegularExpression::CaseInsensitiveOption;
    }
    QRegularExpression re(testo, opzioni);
    re.optimize();
    return re;
}

// An ASCII digit (the Unicode digit test would also take other scripts' digits).
inline bool cifra(QChar c) {
    return c >= u'0' && c <= u'9';
}
