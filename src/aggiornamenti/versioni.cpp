/*
 * Compares dotted version numbers to tell whether the remote one is newer. pezzi cuts each version
 * into digit texts, piu_nuova evens out their lengths, and confronta decides at the first piece
 * that differs. No piece is converted to an integer, so none can overflow.
 */
#include "aggiornamenti/versioni.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace {

// The pieces as digit texts without leading zeros ("" is zero), so that numbers of any length
// compare exactly.
std::optional<std::vector<QString>> pezzi(const QString& versione) {
    const QString pulita = versione.trimmed();
    if (pulita.isEmpty()) {
        return std::nullopt;
    }
    std::vector<QString> numeri;
    // Empty pieces are kept by split and refused below, so "1..2" and "1." are unreadable. Only
    // the leading digits of a piece count: "3rc1" reads as 3.
    for (const QString& pezzo : pulita.split(QLatin1Char('.'))) {
        qsizetype n = 0;
        while (n < pezzo.size() && pezzo[n] >= QLatin1Char('0') && pezzo[n] <= QLatin1Char('9')) {
            ++n;
        }
        if (n == 0) {
            return std::nullopt;
        }
        qsizetype zeri = 0;
        while (zeri < n && pezzo[zeri] == QLatin1Char('0')) {
            ++zeri;
        }
        numeri.push_back(pezzo.mid(zeri, n - zeri));
    }
    return numeri;
}

// With leading zeros gone, the longer text is the larger number: "10" beats "9". Equal lengths
// compare digit by digit.
int confronta(const QString& a, const QString& b) {
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return QString::compare(a, b);
}

} // namespace

bool piu_nuova(const QString& remota, const QString& locale) {
    auto r = pezzi(remota);
    auto l = pezzi(locale);
    if (!r || !l) {
        return false;
    }
    const std::size_t lunghezza = std::max(r->size(), l->size());
    // Added pieces are empty texts, the form zero has here, so "1.2" equals "1.2.0" and is older
    // than "1.2.1".
    r->resize(lunghezza);
    l->resize(lunghezza);
    for (std::size_t i = 0; i < lunghezza; ++i) {
        const int c = confronta((*r)[i], (*l)[i]);
        if (c != 0) {
            return c > 0;
        }
    }
    return false;
}
