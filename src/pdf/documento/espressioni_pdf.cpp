/*
 * Compiles pattern text into a QRegularExpression with Unicode classes, folding case unless told
 * otherwise, and optimises it before returning it.
 */
#include "pdf/documento/espressioni_pdf.h"

QRegularExpression crea_espressione_pdf(const QString& modello, MaiuscolePDF maiuscole) {
    QRegularExpression::PatternOptions opzioni = QRegularExpression::UseUnicodePropertiesOption;
    if (maiuscole == MaiuscolePDF::Ignorate)
        opzioni |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(modello, opzioni);
    re.optimize();
    return re;
}
