// The two tables of the smart import (new products, price changes), their count lines and
// the hand corrections of one new product or one new price.

#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "importazione/smart_logica.h"
#include "listini/codici_varianti.h"

#include <algorithm>
#include <cmath>

namespace {

const QString BASSA = QStringLiteral("bassa");
const QString NON_PIU = QStringLiteral("Questo prodotto non è più nell'elenco.");
const QString MSG_PREZZO = QStringLiteral("Il prezzo non è un numero. Scrivilo come 3,11.");

// Only the exact text "bassa" counts as doubtful, so emptying credibilita, as correggi_nuovo does
// after a rename, is enough to lift the doubt.
bool dubbio(const NuovoProdottoSmart& p) {
    return p.credibilita == BASSA;
}

// "22%" for a rate, empty without one.
QString testo_aliquota(const QString& iva) {
    const QString r = normalizza_iva(Valore(iva));
    return r.isEmpty() ? QString() : r + QStringLiteral("%");
}

// The change in percent, written with its sign and one decimal ("+12,5%").
QString testo_variazione(double percento) {
    QString t = testo_decimali(percento, 1);
    // The sign is decided on the formatted text, not on the number: whatever does not begin with a
    // minus gets a plus, a zero change included.
    if (!t.startsWith(u'-')) {
        t.prepend(u'+');
    }
    return t.replace(u'.', u',') + QStringLiteral("%");
}

} // namespace

// ---- New products --------------------------------------------------------------------------

QStringList LogicaSmart::riga_nuovo(const NuovoProdottoSmart& p) const {
    return {p.desc, p.barcode, p.sku, fmt_euro_smart(p.prezzo), testo_aliquota(p.iva), p.marchio};
}

NuovoProdottoSmart* LogicaSmart::prodotto_per_idx(int idx) {
    // std::as_const selects the const overload below, which holds the whole lookup; without it
    // this method would call itself forever. Casting const away is legitimate because the object
    // is not const here.
    return const_cast<NuovoProdottoSmart*>(std::as_const(*this).prodotto_per_idx(idx));
}

const NuovoProdottoSmart* LogicaSmart::prodotto_per_idx(int idx) const {
    // The stored position is only a hint: it counts if it lies inside the list and the product
    // found there still carries this idx. Otherwise the list is scanned, and an unknown idx gives
    // null. The pointer leads into a.nuovi_prodotti, so don't keep it across a change to that
    // list.
    const auto it = posizione_idx_.constFind(idx);
    if (it != posizione_idx_.constEnd() && it.value() < a.nuovi_prodotti.size() &&
        a.nuovi_prodotti[it.value()].idx == idx) {
        return &a.nuovi_prodotti[it.value()];
    }
    // The list was replaced behind the index's back (a test, a caller filling `a` itself).
    const auto p = std::find_if(a.nuovi_prodotti.begin(), a.nuovi_prodotti.end(),
                                [idx](const NuovoProdottoSmart& n) { return n.idx == idx; });
    return p == a.nuovi_prodotti.end() ? nullptr : &*p;
}

TabellaNuovi LogicaSmart::tabella_nuovi() const {
    // The four lists run in parallel: entry i of each describes the same row, so they must be
    // filled together. Products beyond MAX_RIGHE get no row here but are still counted by
    // nota_nuovi.
    TabellaNuovi t;
    const std::vector<const NuovoProdottoSmart*> visibili = nuovi_visibili();
    const size_t n = std::min(visibili.size(), static_cast<size_t>(MAX_RIGHE));
    t.righe.reserve(n);
    t.idx.reserve(n);
    t.spuntati.reserve(n);
    t.senza_prezzo.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const NuovoProdottoSmart& p = *visibili[i];
        t.righe.push_back(riga_nuovo(p));
        t.idx.push_back(p.idx);
        // A row starts ticked only if it has a price and its name is not doubtful; nota_nuovi
        // later counts the unticked doubtful ones as still to check.
        t.spuntati.push_back(!p.senza_prezzo && !dubbio(p));
        t.senza_prezzo.push_back(p.senza_prezzo);
    }
    return t;
}

std::optional<QString> LogicaSmart::correggi_nuovo(int idx, const CampiCorrezione& campi) {
    // Every field is checked into a local variable before the product is touched, so a returned
    // message means nothing was changed. An empty result means success.
    NuovoProdottoSmart* p = prodotto_per_idx(idx);
    if (!p) {
        return NON_PIU;
    }
    const QString desc = campi.desc.trimmed();
    if (desc.isEmpty()) {
        return QStringLiteral("Scrivi il nome del prodotto.");
    }

    QString barcode;
    // A blank barcode is accepted and clears the one the product had.
    if (!campi.barcode.trimmed().isEmpty()) {
        const std::optional<QString> cifre = cifre_ean(Valore(campi.barcode));
        if (!cifre || !ean_valido(*cifre)) {
            return QStringLiteral("Il barcode non è valido. Servono 8, 12, 13 o 14 cifre, con la "
                                  "cifra di controllo.");
        }
        barcode = *cifre;
        for (const NuovoProdottoSmart& altro : a.nuovi_prodotti) {
            // The product itself is skipped by address, so saving it again with its own barcode is
            // not taken for a duplicate.
            if (&altro != p && altro.barcode.trimmed() == barcode) {
                const QString nome = altro.desc.trimmed();
                return QStringLiteral("Questo barcode è già su «%1».")
                    .arg(nome.isEmpty() ? QStringLiteral("senza nome") : nome);
            }
        }
    }

    std::optional<double> prezzo;
    if (!campi.prezzo.trimmed().isEmpty()) {
        prezzo = prezzo_a_numero(Valore(campi.prezzo.trimmed()));
        // Written as a negated "greater than" so that NaN is refused along with zero and negative
        // prices, since comparisons with NaN are false. A blank price skips this check and means
        // "no price".
        if (!prezzo || !(*prezzo > 0)) {
            return MSG_PREZZO;
        }
        prezzo = prezzo_per_cassa(prezzo);
    }

    QString iva;
    if (!campi.iva.trimmed().isEmpty()) {
        iva = normalizza_iva(Valore(campi.iva.trimmed()));
        if (!iva.isEmpty()) {
            const std::optional<double> r = leggi_decimale(iva);
            // Both ends are allowed, so 0 and 100 pass; NaN fails by the same negated form used
            // for the price.
            if (!r || !(*r >= 0 && *r <= 100)) {
                return QStringLiteral("L'IVA non è una percentuale. Scrivila come 10 o 22.");
            }
        }
    }

    // Only a name that really changed is marked as typed by hand, which stops al_cambio_varianti
    // from overwriting it, and loses its doubt. Correcting just the price leaves a doubtful
    // product doubtful.
    if (desc != p->desc) {
        p->desc = desc;
        p->desc_manuale = true;
        p->credibilita.clear();
    }
    p->barcode = barcode;
    p->sku = campi.sku.trimmed();
    p->prezzo = prezzo;
    // Both price fields take the same value. If the price was left blank they are both empty and
    // senza_prezzo turns true, which leaves the row unticked in tabella_nuovi.
    p->prezzo_file = prezzo;
    p->prezzo_a_mano = true;
    p->senza_prezzo = !prezzo;
    p->iva = iva;
    p->marchio = campi.marchio.trimmed();
    return std::nullopt;
}

QString LogicaSmart::nota_nuovi(const QSet<int>& esclusi) const {
    const std::vector<const NuovoProdottoSmart*> visibili = nuovi_visibili();
    int da_inserire = 0;
    int senza_prezzo = 0;
    int da_controllare = 0;
    for (const NuovoProdottoSmart* p : visibili) {
        // A product without a price is counted here alone, whether or not its idx is in esclusi,
        // so no product is counted twice.
        if (p->senza_prezzo) {
            ++senza_prezzo;
            continue;
        }
        // Take five visible products, one without a price and two of the others excluded, one of
        // these doubtful: the line says 2 to insert, 1 without price, 1 to check. The excluded
        // product that is not doubtful appears in no count.
        if (!esclusi.contains(p->idx)) {
            ++da_inserire;
        } else if (dubbio(*p)) {
            ++da_controllare;
        }
    }
    QString t = QStringLiteral("%1 da inserire").arg(da_inserire);
    if (senza_prezzo > 0) {
        t += QStringLiteral("  ·  %1 senza prezzo (in arancione, non li inserisco)")
                 .arg(senza_prezzo);
    }
    if (da_controllare > 0) {
        t += QStringLiteral("  ·  %1 da controllare").arg(da_controllare);
    }
    // The counts above cover all the visible products; this part only warns that the table shows
    // fewer.
    if (visibili.size() > static_cast<size_t>(MAX_RIGHE)) {
        t += QStringLiteral("  ·  mostro i primi %1").arg(MAX_RIGHE);
    }
    return t;
}

QString LogicaSmart::testo_righe_escluse() const {
    int n = 0;
    bool senza_prezzo = false;
    bool senza_barcode = false;
    bool senza_iva = false;
    bool tag = false;
    for (const NuovoProdottoSmart* p : nuovi_base()) {
        if (!escluso_dai_filtri(*p)) {
            continue;
        }
        ++n;
        // A reason is named only while its own filter is on. These are flags, not counts, and one
        // product can raise several: a single one lacking both barcode and VAT, with both filters
        // on, gives "1 non si aggiunge · senza barcode, senza IVA".
        senza_prezzo = senza_prezzo || (escludi_prezzo && prezzo_ancora_assente(*p));
        senza_barcode = senza_barcode || (escludi_barcode && p->barcode.trimmed().isEmpty());
        senza_iva = senza_iva || (escludi_iva && normalizza_iva(Valore(p->iva)).isEmpty());
        tag = tag || (!esclusi_tag.isEmpty() && esclusi_tag.contains(norm_marchio(p->marchio)));
    }
    if (n == 0) {
        return {};
    }
    QString t = n == 1 ? QStringLiteral("1 non si aggiunge")
                       : QStringLiteral("%1 non si aggiungono").arg(n);
    QStringList motivi;
    if (senza_prezzo) {
        motivi << QStringLiteral("senza prezzo di vendita");
    }
    if (senza_barcode) {
        motivi << QStringLiteral("senza barcode");
    }
    if (senza_iva) {
        motivi << QStringLiteral("senza IVA");
    }
    if (tag) {
        motivi << QStringLiteral("tag esclusi");
    }
    if (!motivi.isEmpty()) {
        t += QStringLiteral(" · ") + motivi.join(QStringLiteral(", "));
    }
    return t;
}

QStringList LogicaSmart::aliquote_nuovi() const {
    QStringList aliquote;
    QSet<QString> viste;
    for (const NuovoProdottoSmart* p : nuovi_da_inserire(fuori_caricamento)) {
        // Rates are compared after normalising, so different spellings with the same normalised
        // text yield one entry.
        const QString r = normalizza_iva(Valore(p->iva));
        if (!r.isEmpty() && !viste.contains(r)) {
            viste.insert(r);
            aliquote << r;
        }
    }
    // Numbers by value; a rate that is no plain number goes after them, in its place.
    std::stable_sort(aliquote.begin(), aliquote.end(), [](const QString& x, const QString& y) {
        const std::optional<double> nx = leggi_decimale(x);
        const std::optional<double> ny = leggi_decimale(y);
        if (nx && ny) {
            return *nx < *ny;
        }
        // Reached when at least one text is no number: the number goes first, and two non-numbers
        // count as equal, so the stable sort keeps their order of appearance. "22", "x", "10"
        // becomes "10", "22", "x".
        return nx.has_value() && !ny.has_value();
    });
    return aliquote;
}

void LogicaSmart::al_cambio_varianti(bool attive) {
    a.varianti_attive = attive;
    for (NuovoProdottoSmart& p : a.nuovi_prodotti) {
        // Names typed by hand and products with no base name keep their text.
        if (!p.desc_base || p.desc_manuale) {
            continue;
        }
        // The name is rebuilt from desc_base, never from the current desc, so switching variants
        // on and off repeatedly cannot pile up suffixes.
        p.desc = attive ? descrizione_con_varianti(*p.desc_base, p.valori_varianti) : *p.desc_base;
    }
}

std::pair<QStringList, std::optional<QString>> LogicaSmart::note() const {
    QStringList righe;
    for (const QString& n : a.note) {
        if (n.isEmpty()) {
            continue;
        }
        // With variant columns at hand, this note gives way to the offer returned as the second
        // value. The match is on the opening words, so rewording the note where it is produced
        // would bring it back.
        if (!a.varianti.empty() && n.startsWith(QStringLiteral("Molti prodotti avevano lo "
                                                               "stesso nome"))) {
            continue;
        }
        righe << n;
    }
    if (a.varianti.empty()) {
        return {righe, std::nullopt};
    }
    // Two titles, Taglia and Colore, give "Aggiungi «Taglia» + «Colore» al nome dei prodotti con
    // lo stesso nome".
    QStringList titoli;
    for (const auto& [colonna, titolo] : a.varianti) {
        titoli << QStringLiteral("«") + titolo + QStringLiteral("»");
    }
    return {righe, QStringLiteral("Aggiungi ") + titoli.join(QStringLiteral(" + ")) +
                       QStringLiteral(" al nome dei prodotti con lo stesso nome")};
}

// ---- Price changes -------------------------------------------------------------------------

std::vector<size_t> LogicaSmart::posizioni_prezzi_visibili() const {
    // The place of an entry in this result is the row number that tabella_prezzi,
    // prezzi_da_aggiornare and correggi_prezzo share; its value is the position in a.variazioni.
    // If the brand filter hides position 1 of four, the result is 0, 2, 3 and table row 1 means
    // a.variazioni[2].
    std::vector<size_t> v;
    v.reserve(a.variazioni.size());
    for (size_t i = 0; i < a.variazioni.size(); ++i) {
        if (!a.ha_marchio || marchio_ok(a.variazioni[i].marchio)) {
            v.push_back(i);
        }
    }
    return v;
}

std::vector<const VariazionePrezzo*> LogicaSmart::prezzi_visibili() const {
    std::vector<const VariazionePrezzo*> v;
    for (size_t i : posizioni_prezzi_visibili()) {
        // These pointers lead into a.variazioni and last only until that list changes.
        v.push_back(&a.variazioni[i]);
    }
    return v;
}

std::vector<VariazionePrezzo> LogicaSmart::prezzi_da_aggiornare(const QSet<int>& esclusi) const {
    std::vector<VariazionePrezzo> v;
    const std::vector<size_t> visibili = posizioni_prezzi_visibili();
    for (size_t k = 0; k < visibili.size(); ++k) {
        // Unlike in nota_nuovi, esclusi holds row numbers here, not product idx values, so it is
        // valid only for the brand filter under which it was collected. Rows past MAX_RIGHE are
        // returned too unless excluded.
        if (!esclusi.contains(static_cast<int>(k))) {
            v.push_back(a.variazioni[visibili[k]]);
        }
    }
    return v;
}

TabellaPrezzi LogicaSmart::tabella_prezzi() const {
    TabellaPrezzi t;
    const std::vector<size_t> visibili = posizioni_prezzi_visibili();
    const size_t n = std::min(visibili.size(), static_cast<size_t>(MAX_RIGHE));
    t.righe.reserve(n);
    t.anomale.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        const VariazionePrezzo& v = a.variazioni[visibili[k]];
        std::optional<double> percento;
        // Without an old price above zero there is nothing to divide by; the row then shows "?"
        // and is marked anomalous. From 2.00 to 3.11 the change is 1.11 / 2.00, or 55.5 percent.
        if (v.old && *v.old > 0 && std::isfinite(v.nuovo)) {
            percento = (v.nuovo - *v.old) / *v.old * 100.0;
        }
        t.righe.push_back({v.cod, v.desc, fmt_euro_smart(v.old),
                           fmt_euro_smart(std::optional<double>(v.nuovo)),
                           percento ? testo_variazione(*percento) : QStringLiteral("?")});
        // The limit holds in both directions and is strict: from 10 to 15 is exactly 50 percent
        // and is not marked.
        t.anomale.push_back(!percento || std::fabs(*percento) > 50.0);
    }
    return t;
}

std::optional<QString> LogicaSmart::correggi_prezzo(int indice, const QString& testo) {
    const std::vector<size_t> visibili = posizioni_prezzi_visibili();
    // The row number is checked against the rows visible now, since the filter may have shortened
    // the list after the table was drawn.
    if (indice < 0 || static_cast<size_t>(indice) >= visibili.size()) {
        return NON_PIU;
    }
    const std::optional<double> prezzo = prezzo_a_numero(Valore(testo.trimmed()));
    if (!prezzo || !(*prezzo > 0)) {
        return MSG_PREZZO;
    }
    a.variazioni[visibili[static_cast<size_t>(indice)]].nuovo = *prezzo_per_cassa(prezzo);
    return std::nullopt;
}

QString LogicaSmart::nota_prezzi(int n_fuori) const {
    const size_t visibili = posizioni_prezzi_visibili().size();
    // Nothing to update but some prices equal to the list: a hint on how to recalculate them
    // replaces the usual count.
    if (visibili == 0 && !a.uguali.empty()) {
        const size_t n = a.uguali.size();
        return (n == 1 ? QStringLiteral("1 prezzo coincide")
                       : QStringLiteral("%1 prezzi coincidono").arg(n)) +
               QStringLiteral(" con il listino. Scrivi un moltiplicatore (es. 2) o un margine per "
                              "ricalcolarli e aggiornarli.");
    }
    // The subtraction is done on signed numbers and held at zero; unsigned, 3 visible rows with 5
    // left out would wrap to a huge count.
    const qsizetype n = std::max<qsizetype>(0, static_cast<qsizetype>(visibili) - n_fuori);
    QString t = n == 1 ? QStringLiteral("1 prezzo da aggiornare")
                       : QStringLiteral("%1 prezzi da aggiornare").arg(n);
    if (n_fuori != 0) {
        t += n_fuori == 1 ? QStringLiteral("  ·  1 lasciato fuori")
                          : QStringLiteral("  ·  %1 lasciati fuori").arg(n_fuori);
    }
    if (visibili > static_cast<size_t>(MAX_RIGHE)) {
        t += QStringLiteral("  ·  mostro i primi %1").arg(MAX_RIGHE);
    }
    return t;
}
