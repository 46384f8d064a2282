/*
 * Scores how well a column fits each field of a price list, and uses the title scores to find the
 * header row. The wording of the title gives one score, the cells are reduced to shares and
 * counts, and punteggio_campo blends the two with rules for each field. A ContestoRiconoscimento
 * carries the learned titles and VAT rates through all of this; the overloads without one look up
 * the current settings at every call, so a loop should build one context and pass it on. Titles
 * confirmed by the user come back through impara_titoli and raise later title scores. The rest
 * compares columns with the catalogue and tells prices with VAT from net ones.
 */
#include "listini/punteggi_colonne.h"

#include "catalogo/anagrafiche.h"
#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "listini/schemi.h"
#include "listini/vocabolario_listino.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Settings entry of the form normalised title → field → count, written by impara_titoli and read
// by the context and campo_appreso.
const QString CHIAVE_APPRESI = QStringLiteral("titoli_appresi");
const QString FOGLIO_IVA = QStringLiteral("Aliquote IVA");

// These rates are recognised even when the registry lacks them. They are compared as text, so they
// must be in the form normalizza_iva gives.
constexpr auto ALIQUOTE_NOTE = std::to_array<QStringView>({u"0", u"4", u"5", u"10", u"22"});

// Capitals do not count as letters here, so the text must already be in lower case for the word
// limits to hold.
bool lettera_di_titolo(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'\u00e0' && c <= u'\u00f9');
}

// Plain containment, without word limits: "ean" is also found in "oceano". Use una_parola_intera
// where that matters.
bool contiene_una_parola(QStringView t, std::initializer_list<QStringView> parole) {
    return std::any_of(parole.begin(), parole.end(), [t](QStringView p) { return t.contains(p); });
}

// `parola` somewhere in `t` with no letter (a to z, à to ù) right before or after it.
bool parola_intera(QStringView t, QStringView parola) {
    if (parola.isEmpty()) {
        return false;
    }
    // A hit inside a longer word does not end the search: for "cod" in "codice cod" the first
    // place fails and the second succeeds. Digits are no letters, so "ean13" holds "ean" as a
    // whole word.
    for (qsizetype da = t.indexOf(parola); da >= 0; da = t.indexOf(parola, da + 1)) {
        const qsizetype fine = da + parola.size();
        const bool prima = da > 0 && lettera_di_titolo(t[da - 1]);
        const bool dopo = fine < t.size() && lettera_di_titolo(t[fine]);
        if (!prima && !dopo) {
            return true;
        }
    }
    return false;
}

bool una_parola_intera(QStringView t, std::initializer_list<QStringView> parole) {
    return std::any_of(parole.begin(), parole.end(),
                       [t](QStringView p) { return parola_intera(t, p); });
}

const QRegularExpression& prezzo_2_3() {
    // The closing word limit lets "prezzo 2" through but not "prezzo 25".
    static const QRegularExpression re = schema(QStringLiteral(R"(prezzo [23]\b)"));
    return re;
}

const QRegularExpression& scontato() {
    // The look-behind keeps "non scontato", which names the full price, from counting as
    // discounted.
    static const QRegularExpression re = schema(QStringLiteral(R"((?<!non )scontat)"));
    return re;
}

const QRegularExpression& iva_percento() {
    static const QRegularExpression re = schema(QStringLiteral(R"(iva\s*\d{1,2}\s*%)"));
    return re;
}

const QRegularExpression& data_nel_titolo() {
    static const QRegularExpression re = schema(QStringLiteral(R"(\b(data|date)\b)"));
    return re;
}

// Words that keep a column of small whole numbers from being a VAT column.
const QRegularExpression& non_iva() {
    static const QRegularExpression re = schema(
        QStringLiteral(R"((?<![a-z])(totale|importo|prezzo|prezzi|quantit|qta|q\.ta)(?![a-z]))"));
    return re;
}

// Titles that name the article rather than its code.
constexpr auto PAROLE_ARTICOLO = std::to_array<QStringView>(
    {u"articolo", u"articoli", u"prodotto", u"prodotti", u"item", u"items", u"nome"});

// The whole title must be one of the words: "articolo" passes, "codice articolo" does not.
bool parola_articolo(QStringView t) {
    return std::find(PAROLE_ARTICOLO.begin(), PAROLE_ARTICOLO.end(), t) != PAROLE_ARTICOLO.end();
}

// ---- learned titles ----

// The count a settings entry holds; anything that is no number counts 0.
double conteggio(const Json& v) {
    return v.is_number() ? v.get<double>() : 0.0;
}

std::optional<QString> campo_vincente(const Json& conteggi) {
    if (!conteggi.is_object()) {
        return std::nullopt;
    }
    std::optional<QString> migliore;
    double massimo = 0;
    for (auto it = conteggi.begin(); it != conteggi.end(); ++it) {
        const double n = conteggio(it.value());
        // Strictly greater, so on equal counts the field met first stays. The test on `migliore`
        // lets a lone entry with count 0 win as well.
        if (!migliore || n > massimo) {
            migliore = da_json(it.key());
            massimo = n;
        }
    }
    return migliore;
}

// ---- contents ----

qsizetype punti_di_codice(const QString& s) {
    qsizetype n = 0;
    for (const QChar c : s) {
        // A character outside the basic plane takes two QChars; skipping the second one counts it
        // once.
        if (!c.isLowSurrogate()) {
            ++n;
        }
    }
    return n;
}

bool ha_lettera(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
               (c >= u'\u00c0' && c <= u'\u00ff');
    });
}

// A point or comma followed by digits of which at least one is not 0.
bool con_decimali(const QString& s) {
    // "12,50" passes and "12,00" does not. Each separator is tried, and a thousands point looks
    // the same as a decimal one, so "1.250" passes too.
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'.' && s[i] != u',') {
            continue;
        }
        for (qsizetype j = i + 1; j < s.size() && cifra(s[j]); ++j) {
            if (s[j] != u'0') {
                return true;
            }
        }
    }
    return false;
}

bool alfanumerico(QChar c) {
    return cifra(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool forma_di_codice(const QString& s) {
    // "AB-12" has the form of a code; "-12" fails on its first character, "A 12" on the blank and
    // "A1" on its length.
    if (s.size() < 3 || s.size() > 25 || !alfanumerico(s[0])) {
        return false;
    }
    return std::all_of(s.begin() + 1, s.end(), [](QChar c) {
        return alfanumerico(c) || c == u'.' || c == u'_' || c == u'/' || c == u'-';
    });
}

// Digits, one separator, exactly three digits.
bool tre_decimali(const QString& s) {
    // The separator must be fourth from the end with a digit before it: "1.250" passes, ".250" and
    // "1.234.567" do not.
    const qsizetype sep = s.size() - 4;
    if (sep < 1 || (s[sep] != u'.' && s[sep] != u',')) {
        return false;
    }
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (i != sep && !cifra(s[i])) {
            return false;
        }
    }
    return true;
}

bool solo_zeri(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && s[i] == u'0') {
        ++i;
    }
    // At least one zero must open the text, so ",00" is refused.
    if (i == 0) {
        return false;
    }
    if (i == s.size()) {
        return true;
    }
    if (s[i] != u'.' && s[i] != u',') {
        return false;
    }
    const qsizetype dopo = ++i;
    while (i < s.size() && s[i] == u'0') {
        ++i;
    }
    // A separator needs zeros after it up to the end: "0,00" passes, "0," and "0,50" do not.
    return i > dopo && i == s.size();
}

std::optional<double> numero(const QString& s) {
    if (s.isEmpty()) {
        return std::nullopt;
    }
    return prezzo_a_numero(Valore(s));
}

// Short rows and a position of -1 read as an empty cell. Otherwise the reference points into
// `riga`, which must outlive it.
const QString& cella_punteggi(const QStringList& riga, int i) {
    static const QString nessuna;
    return i >= 0 && i < riga.size() ? riga[i] : nessuna;
}

// `tutto` must not be 0. The callers see to it, by returning early on empty input or by testing
// the row count first.
double quota(int parte, int tutto) {
    return static_cast<double>(parte) / tutto;
}

} // namespace

// ---- shared records ----

ContestoRiconoscimento contesto_riconoscimento(const Config& cfg, const Anagrafiche& anagrafiche) {
    ContestoRiconoscimento ctx;
    const auto it = cfg.find(a_json(CHIAVE_APPRESI));
    if (it != cfg.end() && it->is_object()) {
        for (auto t = it->begin(); t != it->end(); ++t) {
            // The winning field of each title is settled here once, so scoring needs a single
            // lookup per title.
            if (auto campo = campo_vincente(t.value())) {
                ctx.titoli_appresi.insert(da_json(t.key()), *campo);
            }
        }
    }
    for (const RigaAnagrafica* riga : righe_attive(anagrafiche, FOGLIO_IVA)) {
        const QString tasso =
            normalizza_iva(valore_di(anagrafiche, FOGLIO_IVA, *riga, QStringLiteral("Tasso %")));
        if (!tasso.isEmpty()) {
            ctx.aliquote_anagrafica.insert(tasso);
        }
    }
    ctx.minsan_sempre = config_flag(cfg, QStringLiteral("minsan_sempre"));
    return ctx;
}

ContestoRiconoscimento contesto_corrente() {
    const auto cfg = config();
    const auto anagr = anagrafiche();
    return contesto_riconoscimento(*cfg, *anagr);
}

// ---- learned titles ----

void impara_titoli(Config& cfg, const MappaOrdinata<QString>& colonne) {
    Json& appresi = cfg[a_json(CHIAVE_APPRESI)];
    // A missing or damaged entry starts again as an empty map; the same is done below for each
    // title's counts.
    if (!appresi.is_object()) {
        appresi = Json::object();
    }
    for (const auto& [campo, titolo] : colonne) {
        const QString t = norm_titolo(titolo);
        if (t.isEmpty() || titolo_segnaposto(t)) {
            continue;
        }
        Json& conteggi = appresi[a_json(t)];
        if (!conteggi.is_object()) {
            conteggi = Json::object();
        }
        Json& n = conteggi[a_json(campo)];
        // A count stored as a fraction is cut to a whole number first, so 2.7 becomes 3; anything
        // that is no number starts again at 1.
        n = n.is_number() ? static_cast<long long>(n.get<double>()) + 1 : 1LL;
    }
}

// Gives the same answer as the context's table, for one title. The title must already be
// normalised, as the stored keys are.
std::optional<QString> campo_appreso(const Config& cfg, const QString& titolo_normalizzato) {
    const auto it = cfg.find(a_json(CHIAVE_APPRESI));
    if (it == cfg.end() || !it->is_object()) {
        return std::nullopt;
    }
    const auto voce = it->find(a_json(titolo_normalizzato));
    return voce == it->end() ? std::nullopt : campo_vincente(*voce);
}

bool titolo_appreso(const ContestoRiconoscimento& ctx, const QString& t, QStringView campo) {
    const auto it = ctx.titoli_appresi.constFind(t);
    return it != ctx.titoli_appresi.constEnd() && *it == campo;
}

bool titolo_appreso(const QString& t, QStringView campo) {
    const auto campo_scelto = campo_appreso(*config(), t);
    return campo_scelto && *campo_scelto == campo;
}

// ---- VAT ----

std::optional<QString> valore_iva_riconosciuto(const ContestoRiconoscimento& ctx,
                                               const QString& s) {
    QString aliquota = normalizza_iva(Valore(s));
    if (aliquota.isEmpty()) {
        return std::nullopt;
    }
    // A rate in neither list gives nothing, which keeps ordinary numbers from passing as VAT.
    if (std::find(ALIQUOTE_NOTE.begin(), ALIQUOTE_NOTE.end(), aliquota) != ALIQUOTE_NOTE.end() ||
        ctx.aliquote_anagrafica.contains(aliquota)) {
        return aliquota;
    }
    return std::nullopt;
}

std::optional<QString> valore_iva_riconosciuto(const QString& s) {
    return valore_iva_riconosciuto(contesto_corrente(), s);
}

// ---- title score ----

namespace {

// The title score of a normalised title that is neither empty nor a placeholder.
double punteggio_titolo_normalizzato(const ContestoRiconoscimento& ctx, const QString& t,
                                     QStringView campo) {
    // The best keyword decides: 1.0 for the exact title, 0.85 for a whole word, 0.6 for a part of
    // a word. Keywords under four characters get nothing for the last case, since they turn up by
    // chance inside other words.
    double s = 0.0;
    for (const QStringView parola : PAROLE_CHIAVE(campo)) {
        if (t == parola) {
            s = std::max(s, 1.0);
        } else if (parola_intera(t, parola)) {
            s = std::max(s, 0.85);
        } else if (parola.size() >= 4 && t.contains(parola)) {
            s = std::max(s, 0.6);
        }
    }
    // Similarity is a fallback for titles no keyword matched; it cannot lift a score already
    // found.
    if (s == 0.0 && titolo_simile(t, campo)) {
        s = 0.6;
    }
    const bool prezzo = campo == u"prezzo";
    const bool costo = campo == u"costo";
    const bool forte = (prezzo || costo) && NEG_PREZZO_FORTE.match(t).hasMatch();
    // A strong negative cuts the score whatever else the title says; a weak one does so when no
    // price word is present. A score of 0.85 falls to about 0.13.
    if ((prezzo || costo) && s > 0 &&
        (forte || (NEG_PREZZO_DEBOLE.match(t).hasMatch() &&
                   !contiene_una_parola(t, {u"prezz", u"price", u"costo", u"netto", u"cost",
                                            u"listino", u"pvp"})))) {
        s *= 0.15;
    }
    if ((campo == u"barcode" || campo == u"codforn") && TITOLO_IMBALLO.match(t).hasMatch()) {
        s *= 0.25;
    }
    if (prezzo) {
        // A title of a full selling price gets the top score unless a strong negative spoke
        // against it. Second or third prices and discounted ones keep 70%, so the main price
        // column wins over them.
        if (titolo_prezzo_vendita(t) || t.contains(u"prezzo base") || t.contains(u"non scontat")) {
            if (!forte) {
                s = 1.0;
            }
        } else if (prezzo_2_3().match(t).hasMatch() || scontato().match(t).hasMatch()) {
            s *= 0.7;
        }
        // This test ignores `forte`, so a price with VAT included regains the full score even
        // after a strong negative.
        if (titolo_prezzo_ivato(t)) {
            s = std::max(s, 1.0);
        }
        // Must follow the raises above, so that it also cuts a score they set: 1.0 becomes 0.2.
        if (titolo_prezzo_acquisto(t) || titolo_prezzo_senza_iva(t)) {
            s *= 0.2;
        }
    }
    if (costo) {
        std::vector<QStringView> trovate;
        for (const QStringView p : PAROLE_NON_COSTO) {
            if (t.contains(p)) {
                trovate.push_back(p);
            }
        }
        // "Costo IVA 22%": the percent sign is the VAT's, not a discount's.
        if (trovate.size() == 1 && trovate.front() == u"%" && iva_percento().match(t).hasMatch() &&
            !t.contains(u"sconto")) {
            trovate.clear();
        }
        if (!trovate.empty()) {
            s = 0.0;
        }
    }
    // Without a brand word in the title the match is held to 0.6, leaving room for a column that
    // names the brand outright.
    if (campo == u"marchio" && s > 0.6 &&
        !contiene_una_parola(t, {u"marchi", u"brand", u"marca"})) {
        s = 0.6;
    }
    if (campo == u"codforn") {
        // Words of another field rule the supplier code out. A bare article word merely cuts the
        // score to a quarter, while the description rule below raises the same title to at least
        // 0.92.
        if (contiene_una_parola(
                t, {u"barre", u"ean", u"barcode", u"gtin", u"descr", u"iva", u"prezzo"})) {
            s = 0.0;
        } else if (parola_articolo(t)) {
            s *= 0.25;
        }
    }
    if (campo == u"desc") {
        // A title that speaks of codes keeps 30% of its score as a description, unless it contains
        // "descr".
        if (!t.contains(u"descr") &&
            (contiene_una_parola(t, {u"codice", u"cod.", u"barre", u"ean"}) ||
             una_parola_intera(t, {u"no", u"no.", u"n.", u"num", u"code", u"cod", u"sku"}))) {
            s *= 0.3;
        }
        if (parola_articolo(t)) {
            s = std::max(s, 0.92);
        }
    }
    // Comes after the cuts, so a title the user confirmed for this field gets at least 0.95 even
    // where a rule above set 0.
    if (titolo_appreso(ctx, t, campo)) {
        s = std::max(s, 0.95);
    }
    // Stays last so that not even a learned title can make a Minsan column a supplier code,
    // barcode or description.
    if ((campo == u"codforn" || campo == u"barcode" || campo == u"desc") && e_titolo_minsan(t)) {
        s = 0.0;
    }
    return s;
}

} // namespace

double punteggio_titolo(const ContestoRiconoscimento& ctx, const QString& titolo,
                        QStringView campo) {
    const QString t = norm_titolo(titolo);
    if (t.isEmpty() || titolo_segnaposto(t)) {
        return 0.0;
    }
    return punteggio_titolo_normalizzato(ctx, t, campo);
}

double punteggio_titolo(const QString& titolo, QStringView campo) {
    return punteggio_titolo(contesto_corrente(), titolo, campo);
}

// ---- column statistics ----

std::optional<StatisticheColonna> statistiche_colonna(const ContestoRiconoscimento& ctx,
                                                      const QStringList& valori) {
    // Every share below divides by the number of values, so an empty column has no statistics.
    if (valori.isEmpty()) {
        return std::nullopt;
    }
    const int n = static_cast<int>(valori.size());
    int barcode_len = 0;
    int barcode_ok = 0;
    int num = 0;
    int decimali = 0;
    int iva = 0;
    int testo = 0;
    qsizetype lunghezza = 0;
    int codici = 0;
    int tre = 0;
    int zeri = 0;
    std::vector<double> numeri;
    QSet<QString> distinti;
    QSet<QString> aliquote;
    for (const QString& v : valori) {
        distinti.insert(v);
        if (const auto cifre = cifre_ean(Valore(v))) {
            ++barcode_len;
            // Valid codes are counted among those of barcode form, yet both shares are taken over
            // all values, so `barcode_ok` cannot exceed `barcode_len`.
            barcode_ok += ean_valido(*cifre) ? 1 : 0;
        }
        const std::optional<double> x = numero(v);
        // A negative number is left out of the numbers, and because `x` is set it does not count
        // as text either.
        if (x && *x >= 0) {
            ++num;
            numeri.push_back(*x);
        }
        decimali += con_decimali(v) ? 1 : 0;
        if (const auto aliquota = valore_iva_riconosciuto(ctx, v)) {
            ++iva;
            aliquote.insert(*aliquota);
        }
        if (!x && ha_lettera(v)) {
            ++testo;
            lunghezza += punti_di_codice(v);
        }
        codici += forma_di_codice(v) ? 1 : 0;
        tre += tre_decimali(v) ? 1 : 0;
        zeri += solo_zeri(v) ? 1 : 0;
    }
    StatisticheColonna st;
    st.n = n;
    st.barcode_len = quota(barcode_len, n);
    st.barcode_ok = quota(barcode_ok, n);
    st.frac_num = quota(num, n);
    st.con_decimali = quota(decimali, n);
    st.iva_ok = quota(iva, n);
    st.frac_testo = quota(testo, n);
    // The mean length is over the text cells alone, so numbers and blanks do not shorten it.
    st.lung = testo ? static_cast<double>(lunghezza) / testo : 0.0;
    st.distinti = static_cast<int>(distinti.size());
    st.univoci = quota(st.distinti, n);
    st.codice_ok = quota(codici, n);
    if (!numeri.empty()) {
        const auto meta = numeri.begin() + static_cast<std::ptrdiff_t>(numeri.size() / 2);
        // Puts the middle value in its place without a full sort. With an even count it is the
        // upper of the two: 1, 2, 3, 10 give 3.
        std::nth_element(numeri.begin(), meta, numeri.end());
        st.mediana = *meta;
    }
    st.tre_decimali = quota(tre, n);
    st.zeri = quota(zeri, n);
    // In a column that is at least half VAT, cells normalised to the same rate count once.
    // Elsewhere the distinct texts are counted, which usually takes an ordinary column past the
    // limit of 6 used in punteggio_campo.
    st.distinti_iva = st.iva_ok >= 0.5 ? static_cast<int>(aliquote.size()) : st.distinti;
    return st;
}

std::optional<StatisticheColonna> statistiche_colonna(const QStringList& valori) {
    return statistiche_colonna(contesto_corrente(), valori);
}

// ---- field score ----

PunteggioCampo punteggio_campo(const ContestoRiconoscimento& ctx, QStringView campo,
                               const QString& titolo, const StatisticheColonna* st) {
    const double h = punteggio_titolo(ctx, titolo, campo);
    // Without contents the total is 0, but the title's part is still reported.
    if (!st) {
        return {0.0, h, 0.0};
    }
    double c = 0.0;
    double s = 0.0;
    if (campo == u"barcode") {
        // With 90% of values in barcode form and 80% valid, the contents score 0.9 × (0.5 + 0.4) =
        // 0.81. Below 60% the share counts for less than half.
        c = st->barcode_len >= 0.6 ? st->barcode_len * (0.5 + 0.5 * st->barcode_ok)
                                   : st->barcode_len * 0.4;
        // Strong contents can do without a title: 0.81 alone gives 0.9 × 0.81 = 0.73.
        s = std::max(0.55 * h + 0.45 * c, c >= 0.75 ? 0.9 * c : 0.0);
        // The cap applies after the contents have spoken, because the codes in such a column can
        // be perfectly valid barcodes.
        if (TITOLO_IMBALLO.match(norm_titolo(titolo)).hasMatch()) {
            s = std::min(s, 0.4);
        }
    } else if (campo == u"iva") {
        // More than six different rates, or a column that is half barcodes, cannot be VAT whatever
        // its cells read as.
        c = st->distinti_iva <= 6 && st->barcode_len < 0.5 ? st->iva_ok : 0.0;
        s = std::max(0.55 * h + 0.45 * c, c >= 0.9 ? 0.75 * c : 0.0);
        // The title suggests VAT but the cells do not bear it out, so half the score goes.
        if (h > 0 && c < 0.5) {
            s /= 2;
        }
        // Without a title, a single repeated value or mostly zeros proves little, since many
        // columns look like that.
        if (h == 0 && (st->distinti_iva <= 1 || st->zeri > 0.5)) {
            s = std::min(s, 0.4);
        }
        if (non_iva().match(norm_titolo(titolo)).hasMatch()) {
            s = 0.0;
        }
    } else if (campo == u"prezzo" || campo == u"costo") {
        // Whole numbers still earn 55%: if every cell is a number and half have decimals, the
        // contents score 0.55 + 0.225 = 0.775. The tests below then multiply this down or clear
        // it, and their effects add up.
        c = st->frac_num * (0.55 + 0.45 * st->con_decimali);
        if (st->barcode_len >= 0.5) {
            c = 0.0;
        }
        if (st->iva_ok >= 0.9 && st->distinti_iva <= 6) {
            c *= 0.15; // a VAT column
        }
        if (st->mediana > 100000) {
            c = 0.0;
        }
        if (st->tre_decimali > 0.5) {
            c *= 0.2; // weights or thousands
        }
        // At least eight values are needed before a column of distinct whole numbers is judged to
        // be a count.
        if (st->n >= 8 && st->frac_num > 0.9 && st->con_decimali < 0.05 && st->univoci > 0.95) {
            c *= 0.3; // running numbers
        }
        // In a spreadsheet's day count these limits run from about 1982 to 2064.
        if (st->mediana > 30000 && st->mediana < 60000 && st->con_decimali < 0.08 &&
            st->univoci > 0.9) {
            c *= 0.15; // dates held as day numbers
        }
        if (data_nel_titolo().match(norm_titolo(titolo)).hasMatch()) {
            c = 0.0;
        }
        if (campo == u"costo") {
            s = h > 0 && c >= 0.5 ? 0.55 * h + 0.45 * c : 0.0; // a cost needs a title
        } else if (h > 0) {
            // A titled price column needs very little from its contents, but not nothing. An
            // untitled one cannot pass 0.55.
            s = c >= 0.1 ? 0.55 * h + 0.45 * c : 0.0;
        } else {
            s = 0.55 * c; // a price column may have no title
        }
    } else if (campo == u"desc") {
        // Full marks need text averaging 20 characters or more. With 90% text of mean length 10,
        // all distinct, the contents score 0.9 × 0.5 × 1 = 0.45.
        c = st->frac_testo * std::min(1.0, st->lung / 20) * (0.5 + 0.5 * st->univoci);
        s = std::max(0.5 * h + 0.5 * c, 0.8 * c);
    } else if (campo == u"codforn") {
        // Repeated values lower the score, as a supplier code should tell products apart; a column
        // mostly of barcodes is left to the barcode field.
        c = st->barcode_len < 0.6 ? st->codice_ok * st->univoci : 0.0;
        s = h > 0 && c >= 0.4 ? 0.55 * h + 0.45 * c : 0.0;
    } else if (campo == u"marchio" || campo == u"reparto" || campo == u"categoria") {
        // Such columns repeat a limited set of names: in 500 rows up to 100 distinct texts pass,
        // in a short list up to 30. The contents move the total by at most 0.21, so the title
        // decides.
        c = st->frac_testo > 0.7 &&
                    (st->distinti <= std::max(30.0, 0.2 * st->n) || st->univoci < 0.6)
                ? 1.0
                : 0.3;
        s = h > 0 ? 0.7 * h + 0.3 * c : 0.0;
    }
    return {s, h, c};
}

PunteggioCampo punteggio_campo(QStringView campo, const QString& titolo,
                               const StatisticheColonna* st) {
    return punteggio_campo(contesto_corrente(), campo, titolo, st);
}

// ---- header row ----

int trova_riga_intestazione(const ContestoRiconoscimento& ctx,
                            const std::vector<QStringList>& righe) {
    const auto piene = [](const QStringList& r) {
        return static_cast<int>(
            std::count_if(r.begin(), r.end(), [](const QString& c) { return !c.isEmpty(); }));
    };
    const int totale = static_cast<int>(righe.size());
    int larghezza = 1;
    // The widest of the first 40 rows is the measure for the candidates. Starting from 1 avoids a
    // division by 0 on blank rows.
    for (int i = 0; i < std::min(totale, 40); ++i) {
        larghezza = std::max(larghezza, piene(righe[static_cast<std::size_t>(i)]));
    }
    // Whether a cell reads as some field's title, asked once per distinct text: the rows of a
    // list repeat their wording from row to row.
    QHash<QString, bool> titoli;
    const auto e_titolo = [&](const QString& c) {
        const auto trovato = titoli.constFind(c);
        if (trovato != titoli.constEnd()) {
            return *trovato;
        }
        // The title is normalised once for all the fields.
        const QString t = norm_titolo(c);
        const bool titolo =
            !t.isEmpty() && !titolo_segnaposto(t) &&
            std::any_of(NOMI_CAMPI.begin(), NOMI_CAMPI.end(), [&](const CampoListino& campo) {
                return punteggio_titolo_normalizzato(ctx, t, campo.chiave) > 0;
            });
        titoli.insert(c, titolo);
        return titolo;
    };
    int migliore = 0;
    std::optional<double> punti_migliori;
    for (int i = 0; i < std::min(totale, 30); ++i) {
        const QStringList& riga = righe[static_cast<std::size_t>(i)];
        const int k = piene(riga);
        // A row with a single filled cell is more likely a heading of the document, and the last
        // row has no data under it. The second test also guarantees at least one following row for
        // the share below.
        if (k < 2 || i + 1 >= totale) {
            continue;
        }
        int x = 0;
        int w = 0;
        for (const QString& c : riga) {
            // Cells that read as numbers earn nothing, which holds data rows back.
            if (c.isEmpty() || numero(c)) {
                continue;
            }
            ++x;
            w += e_titolo(c) ? 1 : 0;
        }
        // A following row counts as dense with half the candidate's filled cells, and at least
        // two, so gaps in the data are tolerated.
        const int soglia = std::max(2, k / 2);
        int seguenti = 0;
        int dense = 0;
        for (int j = i + 1; j < totale && j <= i + 5; ++j) {
            ++seguenti;
            dense += piene(righe[static_cast<std::size_t>(j)]) >= soglia ? 1 : 0;
        }
        const double f = quota(dense, seguenti);
        // Recognised titles weigh most. Four text cells, three of them titles, over dense rows at
        // full width give 9 + 2 + 1 + 0.5 = 12.5; a data row with two text cells and no title
        // gives 0 + 1 + 1 + 0.5 = 2.5.
        const double punti = 3.0 * w + 2.0 * (static_cast<double>(x) / k) + f +
                             0.5 * (static_cast<double>(k) / larghezza);
        // On equal points the upper row stays. When no row qualifies the answer is 0, the same as
        // for a header in the first row.
        if (!punti_migliori || punti > *punti_migliori) {
            punti_migliori = punti;
            migliore = i;
        }
    }
    return migliore;
}

int trova_riga_intestazione(const std::vector<QStringList>& righe) {
    return trova_riga_intestazione(contesto_corrente(), righe);
}

// ---- the shop's catalogue ----

double corrispondenza_libreria(const QStringList& valori, const QSet<QString>& insieme,
                               const std::function<QString(const QString&)>& norma) {
    // `insieme` must hold its entries in the form `norma` gives, as the values alone are converted
    // here.
    if (insieme.isEmpty() || valori.isEmpty()) {
        return 0.0;
    }
    const auto trovati = std::count_if(
        valori.begin(), valori.end(), [&](const QString& v) { return insieme.contains(norma(v)); });
    return static_cast<double>(trovati) / static_cast<double>(valori.size());
}

// ---- prices with VAT included ----

bool e_prezzo_ivato_di(const std::vector<QStringList>& dati, int i_lordo, int i_netto) {
    std::vector<double> rapporti;
    for (const QStringList& r : dati) {
        const auto lordo = numero(cella_punteggi(r, i_lordo));
        const auto netto = numero(cella_punteggi(r, i_netto));
        if (lordo && netto && *lordo > 0 && *netto > 0) {
            rapporti.push_back(*lordo / *netto);
        }
    }
    // Fewer than five usable rows could agree on a rate by chance.
    if (rapporti.size() < 5) {
        return false;
    }
    // Nine ratios in ten must lie near the same rate: 12.20 over 10.00 gives 1.22. A list mixing
    // several rates fails here and needs the check that reads each row's own rate.
    for (const double atteso : {1.04, 1.05, 1.1, 1.22}) {
        const auto vicini = std::count_if(rapporti.begin(), rapporti.end(),
                                          [&](double r) { return std::fabs(r - atteso) < 0.012; });
        if (static_cast<double>(vicini) / static_cast<double>(rapporti.size()) >= 0.9) {
            return true;
        }
    }
    return false;
}

bool e_prezzo_ivato_con_aliquota(const ContestoRiconoscimento& ctx,
                                 const std::vector<QStringList>& dati, int i_lordo, int i_netto,
                                 int i_iva) {
    if (i_iva < 0) {
        return false;
    }
    int righe = 0;
    int giuste = 0;
    for (const QStringList& r : dati) {
        const auto lordo = numero(cella_punteggi(r, i_lordo));
        const auto netto = numero(cella_punteggi(r, i_netto));
        const auto aliquota = valore_iva_riconosciuto(ctx, cella_punteggi(r, i_iva));
        // A row lacking either price or a recognised rate is left out of the count, so it weighs
        // neither for nor against.
        if (!lordo || !netto || *lordo == 0 || *netto == 0 || !aliquota) {
            continue;
        }
        const auto tasso = leggi_decimale(*aliquota);
        if (!tasso) {
            continue;
        }
        ++righe;
        // The row's own rate sets the expected ratio: 11.00 over 10.00 with rate "10" gives 1.10
        // against 1 + 10 / 100. The margin absorbs rounding to the cent.
        giuste += std::fabs(*lordo / *netto - (1 + *tasso / 100)) < 0.02 ? 1 : 0;
    }
    // The row count is tested first, which also keeps quota from dividing by 0.
    return righe >= 5 && quota(giuste, righe) >= 0.9;
}

bool e_prezzo_ivato_con_aliquota(const std::vector<QStringList>& dati, int i_lordo, int i_netto,
                                 int i_iva) {
    return e_prezzo_ivato_con_aliquota(contesto_corrente(), dati, i_lordo, i_netto, i_iva);
}

// ---- Minsan ----

QString nota_minsan(bool minsan_sempre) {
    if (minsan_sempre) {
        return QStringLiteral("Il codice Minsan non è il codice del fornitore. Lo scrivo nel "
                              "barcode 2 anche quando il barcode c'è. Lo uso anche per trovare i "
                              "prodotti già nel listino.");
    }
    return QStringLiteral(
        "Il codice Minsan non è il codice del fornitore. Se manca il barcode, lo scrivo nel "
        "barcode 2.");
}

QString nota_minsan() {
    // Reads the same setting the context keeps in `minsan_sempre`, so the note shown agrees with
    // what the recognition was told.
    return nota_minsan(config_flag(QStringLiteral("minsan_sempre")));
}
