/*
 * Turns digits into a string of 95 modules and renders it as bars on a PDF page or as pixels of an
 * image. Both renderers start from moduli_ean13, so a drawn code and its picture carry the same
 * pattern. Digits index the tables directly, so callers must pass decimal digits only.
 */
#include "supporto/ean_di_prova.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Number set A (odd parity) of the digits 0 to 9; set C is its complement and set B the mirror
// image of set C.
const char* const INSIEME_A[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                   "0110001", "0101111", "0111011", "0110111", "0001011"};
// Which of the six left digits use set B, by leading digit.
const char* const PARITA[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};

QString insieme_c(int cifra) {
    QString s = QString::fromLatin1(INSIEME_A[cifra]);
    for (QChar& c : s)
        c = c == u'1' ? u'0' : u'1';
    return s;
}

// For 0, set C gives 1110010 and its mirror is 0100111.
QString insieme_b(int cifra) {
    QString s = insieme_c(cifra);
    std::reverse(s.begin(), s.end());
    return s;
}

// Takes a module's place in the code, not on the page, so mirrored drawing still finds the guards.
bool guardia(int modulo) {
    return modulo < 3 || (modulo >= 45 && modulo < 50) || modulo >= 92;
}

} // namespace

// Weights run 1, 3, 1, 3 from the left: 800123456789 sums to 28 + 3 * 25 = 103, so the check digit
// is 7. The outer remainder turns a 10 into 0 when the sum is already a multiple of ten.
QString con_cifra_controllo(const QString& dodici) {
    int somma = 0;
    for (int i = 0; i < 12; ++i)
        somma += dodici.at(i).digitValue() * (i % 2 ? 3 : 1);
    return dodici + QString::number((10 - somma % 10) % 10);
}

// The first digit has no modules of its own: it shows only in the choice of sets for the next six.
// The lengths add up as 3 + 42 + 5 + 42 + 3 = 95.
QString moduli_ean13(const QString& cifre) {
    const QString codice = cifre.size() == 12 ? con_cifra_controllo(cifre) : cifre;
    const int prima = codice.at(0).digitValue();
    QString m = QStringLiteral("101");
    for (int i = 0; i < 6; ++i) {
        const int c = codice.at(1 + i).digitValue();
        m += PARITA[prima][i] == 'A' ? QString::fromLatin1(INSIEME_A[c]) : insieme_b(c);
    }
    m += QStringLiteral("01010");
    for (int i = 0; i < 6; ++i)
        m += insieme_c(codice.at(7 + i).digitValue());
    m += QStringLiteral("101");
    return m;
}

double disegna_ean13(PaginaDiProva& pagina, double x, double y, const QString& cifre,
                     const BarreDiProva& o) {
    const QString m = moduli_ean13(cifre);
    // The bars as runs of modules, in the code's order.
    std::vector<std::pair<int, int>> barre; // first module, modules
    for (int i = 0; i < m.size();) {
        if (m.at(i) != u'1') {
            ++i;
            continue;
        }
        int fine = i;
        while (fine < m.size() && m.at(fine) == u'1')
            ++fine;
        barre.push_back({i, fine - i});
        i = fine;
    }
    const int n = static_cast<int>(barre.size());
    for (int k = 0; k < n; ++k) {
        const auto [primo, moduli] = barre[static_cast<size_t>(k)];
        // Mirroring also subtracts the run's length, because the run's last module becomes its
        // left edge: the first bar (0, one module) lands at 94.
        const int posizione = o.specchiato ? 95 - primo - moduli : primo;
        const double sinistra = x + posizione * o.modulo;
        const double larghezza = moduli * o.modulo;
        double alto = y;
        double altezza = o.altezza;
        if (guardia(primo)) {
            alto -= o.guardie_piu_alte;
            // The height grows by both amounts because the top has already moved up; the bottom
            // drops only by guardie_piu_lunghe.
            altezza += o.guardie_piu_alte + o.guardie_piu_lunghe;
        }
        const bool centrale = primo >= 45 && primo < 50;
        // A stroke is centred on its path, so a line through the middle, as thick as the bar is
        // wide, covers the same width as the rectangle.
        if (k >= n - o.finali_a_linee || (o.centrale_a_linee && centrale))
            pagina.linea(sinistra + larghezza / 2, alto, sinistra + larghezza / 2, alto + altezza,
                         larghezza);
        else
            pagina.rettangolo(sinistra, alto, larghezza, altezza, !o.tracciate);
    }
    return 95 * o.modulo;
}

QImage immagine_ean13(const QString& cifre, int px_modulo, int altezza, int margine) {
    const QString m = moduli_ean13(cifre);
    QImage im((95 + 2 * margine) * px_modulo, altezza, QImage::Format_Grayscale8);
    im.fill(255);
    for (int i = 0; i < 95; ++i) {
        if (m.at(i) != u'1')
            continue;
        for (int y = 0; y < altezza; ++y)
            for (int k = 0; k < px_modulo; ++k)
                im.scanLine(y)[(margine + i) * px_modulo + k] = 0;
    }
    return im;
}
