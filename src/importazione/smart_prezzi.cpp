// Sale prices of the smart import computed from the cost (or marked up from the file's price)
// with a multiplier or a margin, closed to 5 or 10 cents, and the price changes that the same
// value makes of the products whose price did not change.

#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "core/prezzo_vendita.h"
#include "importazione/smart_logica.h"

namespace {

// Derives sale prices from one typed value: valore_prezzo_fallback reads molt_testo,
// prezzo_da_valori chooses between the hand, file and computed price, and con_arrotondamento
// closes the computed ones. The prices stored in the new products do not follow the settings by
// themselves, so applica_prezzi_fallback must run after a change of text, mode or rounding.
// applica_moltiplicatore_uguali applies the same rule to the matched products and rebuilds their
// entries in a.variazioni. Costs, file prices and typed values of zero or less count as missing,
// which is the job of sopra_zero.
std::optional<double> sopra_zero(std::optional<double> x) {
    return x && *x > 0 ? x : std::nullopt;
}

// The key that tells one matched product from another: the index that matched and the code.
// A code alone is not enough: supplier code "1234" and barcode "1234" are different products.
QString chiave_uguale(IndiceCodice indice, const QString& cod) {
    // The control character keeps the two parts from running together: "1" with "23" and "12" with
    // "3" give different keys.
    return chiave_indice(indice) + QChar(u'\x1f') + cod;
}

} // namespace

// With the text cleared there is no value, so products return to the file's price, or to none if
// they have only a cost. Prices set by hand survive.
void LogicaSmart::init_prezzo_fallback() {
    molt_modo = QStringLiteral("moltiplicatore");
    molt_testo.clear();
    arrotondamento.reset();
    arrotondamento_modo = QStringLiteral("variabile");
    applica_prezzi_fallback();
}

// Looks at the file's price, not the current one, so a product already priced by the multiplier or
// by hand still counts.
bool LogicaSmart::manca_prezzo_vendita(const NuovoProdottoSmart& p) const {
    return sopra_zero(p.costo) && !sopra_zero(p.prezzo_file);
}

// Returns how many products lack a price and the multiplier found by the analysis; nothing if
// either is missing.
std::optional<std::pair<int, double>> LogicaSmart::proposta_moltiplicatore() const {
    if (!a.molt) {
        return std::nullopt;
    }
    int n = 0;
    for (const NuovoProdottoSmart& p : a.nuovi_prodotti) {
        n += manca_prezzo_vendita(p) ? 1 : 0;
    }
    if (n == 0) {
        return std::nullopt;
    }
    return std::pair{n, *a.molt};
}

std::optional<QString> LogicaSmart::testo_domanda_moltiplicatore() const {
    const std::optional<std::pair<int, double>> proposta = proposta_moltiplicatore();
    if (!proposta) {
        return std::nullopt;
    }
    const auto [n, molt] = *proposta;
    const QString m = testo_numero_prezzo(molt);
    QString esempio;
    for (const NuovoProdottoSmart& p : a.nuovi_prodotti) {
        if (!manca_prezzo_vendita(p)) {
            continue;
        }
        // The mode is fixed here, whatever molt_modo says, because accepting the proposal switches
        // to the multiplier.
        const std::optional<double> prezzo =
            prezzo_da_costo(Valore(*p.costo), QStringLiteral("moltiplicatore"), Valore(molt));
        const QString nome = p.desc.trimmed();
        if (prezzo && !nome.isEmpty()) {
            // The three texts go in with a single arg call, so a "%2" inside a product name is not
            // taken for a placeholder.
            esempio = QStringLiteral(" «%1» passa da %2 a %3.")
                          .arg(nome, fmt_euro_smart(p.costo), fmt_euro_smart(prezzo));
        }
        // Only the first product lacking a price can be the example; if it has no name or no
        // result, the question goes without one.
        break;
    }
    const QString riga =
        n == 1 ? QStringLiteral("1 prodotto ha il costo e non il prezzo di vendita.")
               : QStringLiteral("%1 prodotti hanno il costo e non il prezzo di vendita.").arg(n);
    return riga + QStringLiteral("\n\n") +
           (n == 1 ? QStringLiteral("Lo calcolo") : QStringLiteral("Li calcolo")) +
           QStringLiteral(" con moltiplicatore %1: il costo × %1.").arg(m) + esempio +
           QStringLiteral("\n\nIl numero si cambia in Altre opzioni.");
}

QString LogicaSmart::accetta_moltiplicatore_proposto() {
    const std::optional<std::pair<int, double>> proposta = proposta_moltiplicatore();
    if (!proposta) {
        return {};
    }
    // The mode must change before the prices are applied, or the multiplier would be used as a
    // margin when that mode was active.
    molt_modo = QStringLiteral("moltiplicatore");
    molt_testo = testo_numero_prezzo(proposta->second);
    applica_prezzi_fallback();
    return molt_testo;
}

std::optional<double> LogicaSmart::valore_prezzo_fallback() const {
    const ValoreDigitato v = leggi_moltiplicatore(molt_testo);
    return v.ok() ? sopra_zero(v.valore) : std::nullopt;
}

// A hand price wins, then the file's price, then the cost. With multiplier 2 and no rounding, cost
// 5 alone gives 10, file price 8 alone gives 16, and both together give 8.
std::optional<double> LogicaSmart::prezzo_da_valori(bool a_mano, std::optional<double> prezzo,
                                                    std::optional<double> prezzo_file,
                                                    std::optional<double> costo,
                                                    std::optional<double> valore) const {
    if (a_mano) {
        return sopra_zero(prezzo);
    }
    const std::optional<double> file = sopra_zero(prezzo_file);
    const std::optional<double> c = sopra_zero(costo);
    // Must come before the plain return of the file's price, which would otherwise hide this case.
    if (valore && file && !c) {
        // A list with sale prices and no costs: the value marks the list's price up.
        return con_arrotondamento(prezzo_da_costo(Valore(*file), molt_modo, Valore(*valore)));
    }
    if (file) {
        return file;
    }
    if (!c || !valore) {
        return std::nullopt;
    }
    return con_arrotondamento(prezzo_da_costo(Valore(*c), molt_modo, Valore(*valore)));
}

std::optional<double> LogicaSmart::prezzo_calcolato(const NuovoProdottoSmart& p) const {
    return prezzo_da_valori(p.prezzo_a_mano, p.prezzo, p.prezzo_file, p.costo,
                            valore_prezzo_fallback());
}

std::optional<double> LogicaSmart::con_arrotondamento(std::optional<double> prezzo) const {
    if (!prezzo) {
        return std::nullopt;
    }
    return arrotonda_prezzo(prezzo, arrotondamento ? Valore(*arrotondamento) : Valore(),
                            arrotondamento_modo);
}

void LogicaSmart::applica_prezzi_fallback() {
    // The value is read once for the whole list: every keystroke in its field comes here.
    const std::optional<double> valore = valore_prezzo_fallback();
    for (NuovoProdottoSmart& p : a.nuovi_prodotti) {
        // Computed from the cost or the file's price, never from the previous result, so repeated
        // calls do not compound: on cost 5, multiplier 2 and then 3 give 10 and then 15.
        p.prezzo = prezzo_da_valori(p.prezzo_a_mano, p.prezzo, p.prezzo_file, p.costo, valore);
        p.senza_prezzo = !p.prezzo || *p.prezzo == 0;
    }
}

// Can be repeated: entries of the matched products are dropped first and then computed again, so
// none is doubled. Without a valid value they are only dropped, and the other changes remain.
void LogicaSmart::applica_moltiplicatore_uguali() {
    QSet<QString> chiavi;
    chiavi.reserve(static_cast<qsizetype>(a.uguali.size()));
    for (const ProdottoUguale& u : a.uguali) {
        chiavi.insert(chiave_uguale(u.indice, u.cod));
    }
    std::vector<VariazionePrezzo> variazioni;
    variazioni.reserve(a.variazioni.size());
    for (VariazionePrezzo& v : a.variazioni) {
        if (!chiavi.contains(chiave_uguale(v.indice, v.cod))) {
            // The kept entries are moved out, so a.variazioni must not be read again until it is
            // replaced at the end.
            variazioni.push_back(std::move(v));
        }
    }
    const std::optional<double> valore = valore_prezzo_fallback();
    if (valore) {
        for (const ProdottoUguale& u : a.uguali) {
            const std::optional<double> prezzo =
                prezzo_da_valori(false, std::nullopt, u.prezzo_file, u.costo, valore);
            if (!prezzo || !(*prezzo > 0)) {
                continue;
            }
            const double nuovo = *prezzo_per_cassa(prezzo);
            // Both sides get the same conversion and are compared to 4 decimals, so a tiny
            // floating-point difference is not a price change. A product with no old price is
            // always added.
            if (u.old && arrotonda_pari(*prezzo_per_cassa(u.old), 4) == arrotonda_pari(nuovo, 4)) {
                continue;
            }
            variazioni.push_back({u.cod, u.desc, u.old, nuovo, u.marchio, u.id, u.indice});
        }
    }
    a.variazioni = std::move(variazioni);
}

// Works on a sample amount of 10 with the current mode, value and rounding, so no product is
// needed.
QString LogicaSmart::esempio_prezzo() const {
    return testo_esempio_prezzo(molt_modo, valore_prezzo_fallback(), 10.0,
                                arrotondamento ? Valore(*arrotondamento) : Valore(),
                                arrotondamento_modo);
}
