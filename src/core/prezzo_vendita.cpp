/*
 * Works out sale prices from a cost and a multiplier or margin, and rounds them to steps of 5 or
 * 10 cents. prezzo_da_costo computes the price to the cent and arrotonda_prezzo then applies the
 * step; both the example sentence and the price of a table row go through this pair, so they
 * agree. A price that cannot be computed travels as nothing, and prezzo_da_riga writes it as
 * "nan". Two further functions compare the cost and price columns and add VAT.
 */
#include "core/prezzo_vendita.h"

#include "core/numeri.h"
#include "core/prezzi_codici.h"

#include <cmath>

namespace {

// Any wording that contains "eccesso" rounds up; everything else, an empty text included, means
// the nearest step.
bool per_eccesso(const QString& direzione) {
    return direzione.contains(QStringLiteral("eccesso"), Qt::CaseInsensitive);
}

QString frase_arrotondamento(std::optional<int> passo, const QString& direzione) {
    if (!passo) {
        return QString();
    }
    return QStringLiteral(" Arrotondo a %1 centesimi, %2.")
        .arg(*passo)
        .arg(per_eccesso(direzione) ? QStringLiteral("per eccesso")
                                    : QStringLiteral("al più vicino"));
}

// The typed value as the example repeats it: whole only when it is one (a value of 2,95 must not
// read "× 3" beside a price made with 2,95), else with at most two decimals.
QString testo_valore_digitato(double n) {
    const double vicino = std::nearbyint(n);
    if (std::fabs(n - vicino) < 1e-9) {
        return testo_intero(vicino);
    }
    QString t = testo_decimali(n, 2);
    // Zeros go before the point does: 2.5 passes through "2.50" and ends as "2,5", while 2.001
    // passes through "2.00" and "2." and ends as "2".
    while (t.endsWith(u'0')) {
        t.chop(1);
    }
    if (t.endsWith(u'.')) {
        t.chop(1);
    }
    t.replace(u'.', u',');
    return t;
}

QString cella(const QStringList& r, int indice) {
    if (indice < 0 || indice >= r.size()) {
        // cella_vuota counts this text as a placeholder, so callers treat a missing column like an
        // empty cell.
        return QStringLiteral("nan"); // a row shorter than the header: the cell is empty
    }
    return r[indice];
}

// A positive finite number, else nothing.
std::optional<double> positivo(const Valore& v) {
    const std::optional<double> x = prezzo_a_numero(v);
    if (!x || *x <= 0.0) {
        return std::nullopt;
    }
    return x;
}

} // namespace

// An empty text returns before the checks and so gets neither message. The upper limit of a margin
// is not tested here, since the mode is unknown; prezzo_da_costo refuses 100 and above.
ValoreDigitato leggi_moltiplicatore(const QString& testo) {
    QString t = testo.trimmed();
    t.replace(u',', u'.');
    if (t.isEmpty()) {
        return {};
    }
    const std::optional<double> x = leggi_decimale(t);
    if (!x || !std::isfinite(*x)) {
        return {std::nullopt, QStringLiteral("Il valore non è un numero.")};
    }
    if (*x <= 0.0) {
        return {std::nullopt, QStringLiteral("Il valore deve essere maggiore di zero.")};
    }
    return {x, std::nullopt};
}

std::optional<double> prezzo_da_costo(const Valore& costo, const QString& modo,
                                      const Valore& valore) {
    const std::optional<double> c = positivo(costo);
    const std::optional<double> v = positivo(valore);
    if (!c || !v) {
        return std::nullopt;
    }
    // The margin is a share of the sale price, not of the cost: cost 10 with margin 50 gives 10 /
    // (1 - 0.5) = 20. At 100 the divisor would be zero, and beyond that negative. Any other mode
    // multiplies.
    if (modo == u"margine") {
        if (*v >= 100.0) {
            return std::nullopt;
        }
        return prezzo_per_cassa(*c / (1.0 - *v / 100.0));
    }
    return prezzo_per_cassa(*c * *v);
}

std::optional<int> passo_arrotondamento(const Valore& valore) {
    QString t = come_testo(valore).trimmed();
    t.replace(u',', u'.');
    qsizetype i = 0;
    // Leading points are skipped so that ".05" is read as "05" and gives 5. A text that is none of
    // the listed spellings means no rounding step.
    while (i < t.size() && t[i] == u'.') {
        ++i;
    }
    const QStringView s = QStringView(t).sliced(i);
    if (s == u"5" || s == u"0.05" || s == u"05") {
        return 5;
    }
    if (s == u"10" || s == u"0.10" || s == u"010") {
        return 10;
    }
    return std::nullopt;
}

// Without a valid step the price still comes back rounded to the cent, so callers need not do that
// themselves.
std::optional<double> arrotonda_prezzo(std::optional<double> prezzo, const Valore& passo,
                                       const QString& direzione) {
    const std::optional<double> p = prezzo_per_cassa(prezzo);
    const std::optional<int> step = passo_arrotondamento(passo);
    if (!step || !p || !std::isfinite(*p) || *p <= 0.0) {
        return p;
    }
    // The price already has two decimals: its cents are a whole number up to binary noise.
    long long centesimi = std::llround(*p * 100.0);
    const long long resto = centesimi % *step;
    if (resto == 0) {
        return p;
    }
    // With step 10, 12.34 leaves 4 and goes down to 12.30, or up to 12.40 "per eccesso". 12.35
    // leaves 5, exactly half, and goes up in both cases.
    if (per_eccesso(direzione) || 2 * resto >= *step) {
        centesimi += *step - resto;
    } else {
        centesimi -= resto;
    }
    return static_cast<double>(centesimi) / 100.0;
}

QString testo_numero_prezzo(std::optional<double> n) {
    if (!n || !std::isfinite(*n)) {
        return QString();
    }
    const double vicino = std::nearbyint(*n); // ties to even, as only the distance matters
    // A price within about five cents of a whole number is shown as that number: 12.05 gives "12"
    // and 12.95 gives "13", but 12.06 gives "12,06".
    if (std::fabs(*n - vicino) < 0.051) {
        return testo_intero(vicino);
    }
    QString t = testo_decimali(*n, 2);
    while (t.endsWith(u'0')) {
        t.chop(1);
    }
    if (t.endsWith(u'.')) {
        t.chop(1);
    }
    t.replace(u'.', u',');
    return t;
}

QString testo_esempio_prezzo(const QString& modo, std::optional<double> valore, double costo_es,
                             const Valore& passo, const QString& direzione) {
    const std::optional<int> step = passo_arrotondamento(passo);
    const bool margine = modo == u"margine";
    if (!valore) {
        return (margine
                    ? QStringLiteral("Scrivi il margine sul prezzo di vendita (es. 50 = il "
                                     "doppio del costo).")
                    : QStringLiteral("Scrivi il moltiplicatore (es. 2 = il doppio del costo).")) +
               frase_arrotondamento(step, direzione);
    }
    const std::optional<double> prezzo = prezzo_da_costo(costo_es, modo, *valore);
    if (!prezzo) {
        return QStringLiteral("Il margine deve essere tra 0 e 100, esclusi. Es. 40 oppure 50.");
    }
    // The dereference relies on arrotonda_prezzo returning a value whenever it is given one, and
    // prezzo was checked just above.
    QString testo_prezzo = testo_decimali(*arrotonda_prezzo(prezzo, passo, direzione), 2);
    testo_prezzo.replace(u'.', u',');
    const QString v = testo_valore_digitato(*valore);
    // The sentence names a cost of 10 €, so costo_es must be 10 for the price shown to agree with
    // it.
    const QString frase =
        margine ? QStringLiteral("Esempio: costo 10 €, margine %1% → vendita %2 €.")
                      .arg(v, testo_prezzo)
                : QStringLiteral("Esempio: costo 10 € × %1 → vendita %2 €.").arg(v, testo_prezzo);
    return frase + frase_arrotondamento(step, direzione);
}

// A readable price in the row wins over a computed one. Otherwise the price comes from the cost,
// provided there is a cost column and a multiplier.
QString prezzo_da_riga(const QStringList& r, int idx_p, int idx_k, std::optional<double> molt,
                       const QString& modo, const Valore& passo, const QString& direzione) {
    if (idx_p >= 0) {
        const QString t = cella(r, idx_p).trimmed();
        if (!cella_vuota(t) && prezzo_a_numero(t)) {
            return t; // as written in the file, never closed
        }
        // With nothing to compute from, the unreadable text is handed back as it stands, so that
        // it is not lost.
        if (idx_k < 0 || !molt) {
            return t.isEmpty() ? QStringLiteral("nan") : t;
        }
    }
    if (idx_k >= 0 && molt) {
        const QString c = cella(r, idx_k);
        const Valore costo = cella_vuota(c) ? Valore() : Valore(c);
        const std::optional<double> prezzo =
            arrotonda_prezzo(prezzo_da_costo(costo, modo, *molt), passo, direzione);
        if (!prezzo) {
            return QStringLiteral("nan");
        }
        return testo_decimali(*prezzo, 2);
    }
    return QStringLiteral("nan");
}

bool costo_uguale_al_prezzo(const std::vector<QStringList>& dati, int i_prezzo, int i_costo,
                            double soglia, int minimo) {
    if (i_prezzo < 0 || i_costo < 0) {
        return false;
    }
    int coppie = 0;
    int uguali = 0;
    for (const QStringList& riga : dati) {
        if (i_prezzo >= riga.size() || i_costo >= riga.size()) {
            continue;
        }
        const Valore p(riga[i_prezzo]);
        const Valore k(riga[i_costo]);
        if (cella_vuota(p) || cella_vuota(k)) {
            continue;
        }
        const std::optional<double> np = prezzo_a_numero(p);
        const std::optional<double> nk = prezzo_a_numero(k);
        // Zeros are left out, as two unfilled cells holding 0 would otherwise count as an equal
        // pair.
        if (!np || !nk || *np == 0.0 || *nk == 0.0) {
            continue;
        }
        ++coppie;
        if (std::fabs(*np - *nk) < 0.005) {
            ++uguali;
        }
    }
    // The second test prevents a division by zero when minimo is 0 or less. With 10 pairs, 9 of
    // them equal, the share is 0.9 and reaches a threshold of 0.9.
    if (coppie < minimo || coppie == 0) {
        return false;
    }
    return static_cast<double>(uguali) / coppie >= soglia;
}

std::optional<double> prezzo_con_iva(const Valore& prezzo, const Valore& iva) {
    const std::optional<double> p = prezzo_a_numero(prezzo);
    const std::optional<double> aliquota = leggi_decimale(normalizza_iva(iva));
    // The range is written as a negated condition so that a not-a-number, for which every
    // comparison is false, is refused too. normalizza_iva has already turned 0.22 into 22, so a
    // price of 10 gives 12.2.
    if (!p || !aliquota || !(*aliquota > 0.0 && *aliquota <= 30.0)) {
        return std::nullopt;
    }
    // The tiny addition makes a result that falls on half a cent go up.
    return arrotonda_pari(*p * (1.0 + *aliquota / 100.0) + 0.000000001, 2);
}
