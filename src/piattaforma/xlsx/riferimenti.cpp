/*
 * Converts between the A1 notation of spreadsheet cells and row and column numbers counted from 1,
 * for single cells and for rectangular ranges. Intervallo::da_testo reads each corner with
 * leggi_cella, which leaves the letters to numero_colonna; testo goes the other way through
 * riferimento_cella and nome_colonna. The end of the file builds the style of header cells.
 */
#include "piattaforma/xlsx/interni.h"
#include "piattaforma/xlsx/libro.h"

QString nome_colonna(int colonna) {
    if (colonna < 1 || colonna > xlsx_interno::MAX_COLONNE) {
        return {};
    }
    QString s;
    // Letters are digits from 1 to 26 with no zero, hence the minus one at both steps: 28 gives
    // 'B' and leaves 1, which gives 'A', so "AB".
    while (colonna > 0) {
        int r = (colonna - 1) % 26;
        s.prepend(QChar(u'A' + r));
        colonna = (colonna - 1) / 26;
    }
    return s;
}

int numero_colonna(QStringView nome) {
    // Three letters keep n at 18278 at most, so the sum below cannot overflow.
    if (nome.isEmpty() || nome.size() > 3) {
        return 0;
    }
    int n = 0;
    for (QChar c : nome) {
        char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z') {
            return 0;
        }
        n = n * 26 + (u - u'A' + 1);
    }
    return n <= xlsx_interno::MAX_COLONNE ? n : 0;
}

QString riferimento_cella(int riga, int colonna) {
    return nome_colonna(colonna) + QString::number(riga);
}

namespace {

bool leggi_cella(QStringView s, int& riga, int& colonna) {
    qsizetype i = 0;
    if (i < s.size() && s[i] == u'$') {
        ++i;
    }
    qsizetype inizio = i;
    while (i < s.size() && s[i].isLetter()) {
        ++i;
    }
    colonna = numero_colonna(s.mid(inizio, i - inizio));
    if (i < s.size() && s[i] == u'$') {
        ++i;
    }
    bool ok = false;
    riga = s.mid(i).toInt(&ok);
    // toInt alone would accept a sign, so the first character after the letters must be a digit:
    // "A+5" is refused.
    return ok && colonna > 0 && riga >= 1 && riga <= xlsx_interno::MAX_RIGHE && i < s.size() &&
           s[i].isDigit();
}

} // namespace

QString Intervallo::testo() const {
    QString a = riferimento_cella(riga1, colonna1);
    if (riga1 == riga2 && colonna1 == colonna2) {
        return a;
    }
    return a + QLatin1Char(':') + riferimento_cella(riga2, colonna2);
}

std::optional<Intervallo> Intervallo::da_testo(QStringView testo) {
    testo = testo.trimmed();
    qsizetype dp = testo.indexOf(u':');
    Intervallo r;
    if (dp < 0) {
        if (!leggi_cella(testo, r.riga1, r.colonna1)) {
            return std::nullopt;
        }
        r.riga2 = r.riga1;
        r.colonna2 = r.colonna1;
        return r;
    }
    if (!leggi_cella(testo.left(dp), r.riga1, r.colonna1) ||
        !leggi_cella(testo.mid(dp + 1), r.riga2, r.colonna2)) {
        return std::nullopt;
    }
    // Corners may come in either order: "C5:A2" becomes A2:C5.
    if (r.riga2 < r.riga1) {
        std::swap(r.riga1, r.riga2);
    }
    if (r.colonna2 < r.colonna1) {
        std::swap(r.colonna1, r.colonna2);
    }
    return r;
}

ModificaStile stile_intestazione() {
    ModificaStile m;
    m.grassetto = true;
    m.colore_testo = QStringLiteral("FFFFFFFF");
    m.colore_riempimento = QStringLiteral("FF34495E");
    return m;
}
