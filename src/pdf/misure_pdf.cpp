/*
 * Measures how well a list of products accounts for the text of its PDF, and judges the products
 * one by one. Rows are first reduced to an analysis of long words and priced rows, and coverage,
 * completeness and coherence are worked out by comparing it with the products' words and prices.
 * Overloads that take a document keep that analysis in the document's row cache, so several
 * measures share one pass; those that take rows analyse them at each call. The checks on single
 * products yield the credible share, which scales the coherence score. Separate helpers recognise
 * the kind of document from key phrases and validate VAT values.
 */
#include "pdf/misure_pdf.h"

#include "catalogo/anagrafiche.h"
#include "core/numeri.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

namespace {

using RE = QRegularExpression;

// With Unicode properties on, \d, \s and \b follow Unicode and not just ASCII. Callers keep the
// result in a function static, so each pattern is built once.
RE crea(const QString& modello) {
    RE re(modello, RE::UseUnicodePropertiesOption | RE::CaseInsensitiveOption);
    re.optimize();
    return re;
}

// The characters of row words and name keys: a-z and the Latin-1 lower-case block à-ÿ.
bool lettera_chiave(char16_t c) {
    // Capitals fail this test, so the text must be lower-cased or folded first.
    return (c >= u'a' && c <= u'z') || (c >= 0x00E0 && c <= 0x00FF);
}

bool carattere_parola(char16_t c) {
    return lettera_chiave(c) || (c >= u'0' && c <= u'9');
}

// The maximal runs of word characters of a lower-case text that hold at least `minimo` of them.
template <class Fn> void per_ogni_sequenza(const QString& minuscolo, qsizetype minimo, Fn&& fn) {
    const qsizetype n = minuscolo.size();
    qsizetype i = 0;
    while (i < n) {
        if (!carattere_parola(minuscolo.at(i).unicode())) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && carattere_parola(minuscolo.at(j).unicode()))
            ++j;
        // A run that is too short is skipped whole: with a minimum of 3, "olio 5l extra" yields
        // "olio" and "extra". The view points into minuscolo, so a callback that keeps the word
        // must copy it.
        if (j - i >= minimo)
            fn(QStringView(minuscolo).mid(i, j - i));
        i = j;
    }
}

// True for an empty view as well; the callers here pass only runs of three or more characters.
bool solo_cifre(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Text sets looked up by views of a longer text, without a copy per word.
struct HashTesto {
    using is_transparent = void;
    // Stored strings and searched views are both hashed as views, so equal characters give equal
    // hashes, which lookup without a copy depends on.
    size_t operator()(QStringView s) const noexcept { return qHash(s); }
};
struct UgualeTesto {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
};
using InsiemeTesti = std::unordered_set<QString, HashTesto, UgualeTesto>;

// Detached decimals need a blank right before a point or a comma; most rows have none, and
// they are spared the replacement.
QString compatta(const QString& testo) {
    for (qsizetype i = 1; i < testo.size(); ++i) {
        const QChar c = testo.at(i);
        if ((c == u'.' || c == u',') && testo.at(i - 1).isSpace())
            return rendi_prezzi_compatti_pdf(testo);
    }
    return testo;
}

// Every row price holds a point or a comma followed by two digits: a row without one is spared
// the pattern.
bool forse_prezzo(const QString& compatto) {
    const qsizetype n = compatto.size();
    // Passing this filter proves nothing yet: "art.12" gets through too, and the pattern decides.
    for (qsizetype i = 0; i + 2 < n; ++i) {
        const QChar c = compatto.at(i);
        if ((c == u'.' || c == u',') && compatto.at(i + 1).isDigit() &&
            compatto.at(i + 2).isDigit())
            return true;
    }
    return false;
}

// Characters counted as the eye counts them: a surrogate pair is one.
qsizetype caratteri(const QString& s) {
    qsizetype n = s.size();
    for (QChar c : s)
        if (c.isLowSurrogate())
            --n;
    return n;
}

double prezzo_testo(const QString& trovato) {
    QString s = trovato;
    // A comma marks the decimals, and any points are then thousands separators: "1.234,50" becomes
    // 1234.5. Without a comma the point is the decimal mark, so "9.90" is 9.9.
    if (s.contains(u',')) {
        s.remove(u'.');
        s.replace(u',', u'.');
    }
    // Same rounding as prezzo_arrotondato, so row prices and product prices can be compared with
    // exact equality.
    return arrotonda_pari(s.toDouble(), 2);
}

// Expects text that has been through compatta; a price with a blank before its comma is not joined
// here.
std::vector<double> prezzi_testo_compatto(const QString& compatto) {
    std::vector<double> out;
    if (!forse_prezzo(compatto))
        return out;
    auto it = RE_PREZZO_LINEA_PDF().globalMatch(compatto);
    while (it.hasNext()) {
        const double v = prezzo_testo(it.next().captured(0));
        // Each value is kept once, in order of appearance. A row that prints 5,00 twice counts as
        // one price in the coverage figures.
        if (std::find(out.begin(), out.end(), v) == out.end())
            out.push_back(v);
    }
    return out;
}

// What the products of one page (or of the whole document) say.
struct IndiceProdotti {
    InsiemeTesti parole;
    std::unordered_set<double> prezzi;
};

// Calls fn with each row word of a text, as a view of its lower-case form.
template <class Fn> void per_ogni_parola_riga(const QString& minuscolo, Fn&& fn) {
    // Three-digit numbers, such as the 100 of "100 ml", are not words that can explain a row,
    // while "1000" and "b12" are.
    per_ogni_sequenza(minuscolo, 3, [&](QStringView s) {
        if (!(s.size() == 3 && solo_cifre(s)))
            fn(s);
    });
}

// A missing, infinite or NaN price gives nothing. A NaN in a price set would never equal anything,
// itself included.
std::optional<double> prezzo_arrotondato(const ProdottoPDF& p) {
    if (!p.prezzo || !std::isfinite(*p.prezzo))
        return std::nullopt;
    return arrotonda_pari(*p.prezzo, 2);
}

// Anchored at both ends, so "500 ml" and "(30 capsule)" match but "Olio 500 ml" does not. Only
// signs and blanks may surround the measure.
const RE& RE_SOLO_MISURA() {
    static const RE re = crea(QStringLiteral(
        "^[^\\p{L}\\p{N}_]*\\d+[.,]?\\d*\\s*"
        "(?:ml|g|gr|kg|mg|l|lt|cl|pz|pezzi|caps|cps|compresse|cpr|tav|tavolette|conf|capsule|"
        "bustine)[^\\p{L}\\p{N}_]*$"));
    return re;
}

// The names match anywhere in the text, even inside a longer word, whereas the year must stand
// alone: 2024 matches, 12024 does not.
const RE& RE_DATA_O_PAGINA() {
    static const RE re = crea(QStringLiteral(
        "gennaio|febbraio|marzo|aprile|maggio|giugno|luglio|agosto|settembre|ottobre|novembre|"
        "dicembre|listino|catalogo|pagina|\\b20\\d{2}\\b"));
    return re;
}

// Phrases in this list and the two below must be lower case with single blanks, because punti
// compares exactly and tipo_documento_pdf hands it text in that form.
const std::vector<QString>& parole_fattura() {
    static const std::vector<QString> v = {"imponibile",    "totale documento",
                                           "scadenza",      "p.iva",
                                           "partita iva",   "c.f.",
                                           "cod. fisc",     "iban",
                                           "banca",         "pagamento",
                                           "importo",       "destinatario",
                                           "causale",       "totale fattura",
                                           "riepilogo iva", "codice destinatario"};
    return v;
}

const std::vector<QString>& parole_listino() {
    static const std::vector<QString> v = {"listino",  "prezzo al pubblico", "prezzi al pubblico",
                                           "catalogo", "rivenditor",         "p.pubblico",
                                           "pvc",      "prezzo consigliato", "prezzi di vendita"};
    return v;
}

const std::vector<QString>& parole_ordine() {
    static const std::vector<QString> v = {"conferma d'ordine", "conferma ordine", "ordine n",
                                           "riepilogo ordine",  "carrello",        "preventivo"};
    return v;
}

// A phrase scores once however often it occurs, but phrases may overlap: "conferma ordine n. 5"
// holds both "conferma ordine" and "ordine n" and scores 2.
int punti(const QString& testo, const std::vector<QString>& parole) {
    int n = 0;
    for (const QString& p : parole)
        n += testo.contains(p) ? 1 : 0;
    return n;
}

} // namespace

std::vector<double> prezzi_testo_riga_pdf(const QString& testo) {
    return prezzi_testo_compatto(compatta(testo));
}

// Accepts the same rows that analizza_righe_pdf records as priced, apart from its skipping of
// repeated ones, so a change to either test belongs in both. The cheap filter runs first to spare
// most rows the patterns.
bool riga_con_prezzo_pdf(const QString& testo) {
    const QString compatto = compatta(testo);
    return forse_prezzo(compatto) && RE_PREZZO_LINEA_PDF().match(compatto).hasMatch() &&
           !RE_JUNK_DESC_PDF().match(compatto).hasMatch();
}

// Words keep their row order, and a repeated word stays repeated.
QStringList parole_riga_pdf(const QString& testo) {
    QStringList out;
    per_ogni_parola_riga(testo.toLower(), [&](QStringView s) { out << s.toString(); });
    return out;
}

AnalisiRighePDF analizza_righe_pdf(const RighePaginePDF& pagine) {
    AnalisiRighePDF a;
    for (size_t i = 0; i < pagine.size(); ++i) {
        for (const RigaVisivaPDF& riga : pagine[i]) {
            // Repeated rows add neither words nor prices, so a heading printed on every page does
            // not weigh on the measures.
            if (riga.ripetuta)
                continue;
            const QString compatto = compatta(riga.testo);
            // Long words are gathered before the price test below, so rows without a price also
            // count in the text share of the completeness. Runs made only of digits, barcodes
            // among them, are left out.
            per_ogni_sequenza(compatto.toLower(), 4, [&](QStringView s) {
                if (!solo_cifre(s))
                    a.parole_lunghe.push_back(s.toString());
            });
            std::vector<double> prezzi = prezzi_testo_compatto(compatto);
            if (prezzi.empty() || RE_JUNK_DESC_PDF().match(compatto).hasMatch())
                continue;
            AnalisiRighePDF::RigaPrezzo r;
            // Pages count from 1 here to match the products' own page numbers, where 0 means none.
            r.pagina = static_cast<int64_t>(i) + 1;
            r.testo = riga.testo;
            r.prezzi = std::move(prezzi);
            per_ogni_parola_riga(riga.testo.toLower(),
                                 [&](QStringView w) { r.parole.push_back(w.toString()); });
            a.righe_prezzo.push_back(std::move(r));
        }
    }
    return a;
}

// Analyses the rows on the first call and reuses the result afterwards. The reference points into
// the document's cache and must not outlive it.
const AnalisiRighePDF& analisi_righe_pdf(DocumentoPDF& documento) {
    const RighePaginePDF& pagine = righe_pagine_pdf(documento);
    CacheRighe& cache = documento.cache_righe();
    if (!cache.analisi)
        cache.analisi = std::make_shared<const AnalisiRighePDF>(analizza_righe_pdf(pagine));
    return *cache.analisi;
}

namespace {

MisuraCoperturaPDF copertura_da_analisi(const AnalisiRighePDF& analisi,
                                        std::span<const ProdottoPDF> prodotti) {
    // Pages are compared with their own products as soon as one product has a page; only the
    // index that will be used is built.
    const bool con_pagine = std::any_of(prodotti.begin(), prodotti.end(),
                                        [](const ProdottoPDF& p) { return p.pagina != 0; });
    std::unordered_map<int64_t, IndiceProdotti> per_pagina;
    for (const ProdottoPDF& p : prodotti) {
        // Without any page, all products share key 0. Once one has a page, those without stay
        // under key 0, which no row looks up because row pages start at 1.
        IndiceProdotti& indice = per_pagina[con_pagine ? p.pagina : 0];
        per_ogni_parola_riga(p.desc.toLower(), [&](QStringView w) {
            // The search by view comes first so that a string is built only for a word not yet in
            // the set.
            if (indice.parole.find(w) == indice.parole.end())
                indice.parole.insert(w.toString());
        });
        // A code enters whole, as one word, so a row printing "AB1234" beside a price is explained
        // by the product with that code.
        if (!p.codforn.isEmpty())
            indice.parole.insert(p.codforn.toLower());
        if (!p.barcode.isEmpty())
            indice.parole.insert(p.barcode.toLower());
        if (const auto prezzo = prezzo_arrotondato(p))
            indice.prezzi.insert(*prezzo);
    }
    const IndiceProdotti nessuno;
    MisuraCoperturaPDF m;
    CoperturaPDF& c = m.copertura;
    // No row has page -1, so the first one forces a lookup. Rows come in page order, which makes
    // it one lookup per page.
    int64_t pagina_indice = -1;
    const IndiceProdotti* indice = &nessuno;
    for (const AnalisiRighePDF::RigaPrezzo& riga : analisi.righe_prezzo) {
        if (riga.pagina != pagina_indice) {
            pagina_indice = riga.pagina;
            const auto it = per_pagina.find(con_pagine ? riga.pagina : 0);
            indice = it == per_pagina.end() ? &nessuno : &it->second;
        }
        ++c.righe_con_prezzo;
        c.prezzi_nelle_righe += static_cast<int64_t>(riga.prezzi.size());
        int64_t letti = 0;
        for (double v : riga.prezzi)
            letti += indice->prezzi.count(v) ? 1 : 0;
        c.prezzi_letti += letti;
        // One matching price is enough, and words are tried only when no price matched. For a row
        // with 9,90 and 12,50 on a page whose only product costs 9.90, prices seen grow by 2,
        // prices read by 1 and rows read by 1.
        bool spiegata = letti > 0;
        for (size_t k = 0; !spiegata && k < riga.parole.size(); ++k)
            spiegata = indice->parole.count(riga.parole[k]) > 0;
        if (spiegata)
            ++c.righe_lette;
        else
            m.non_capite.emplace_back(riga.pagina,
                                      primi_caratteri_pdf(riga.testo, MAX_TESTO_NON_CAPITA_PDF));
    }
    return m;
}

double completezza_da_analisi(const AnalisiRighePDF& analisi, std::span<const ProdottoPDF> prodotti,
                              const MisuraCoperturaPDF& misura) {
    const CoperturaPDF& c = misura.copertura;
    // A document without any row price has nothing to miss, so its share is full; the text share
    // below follows the same rule.
    const double quota_prezzi =
        c.prezzi_nelle_righe > 0
            ? static_cast<double>(c.prezzi_letti) / static_cast<double>(c.prezzi_nelle_righe)
            : 1.0;
    // Counts how often each long word occurs in the products. Each occurrence can account for one
    // in the document: if the pages say "crema" five times and the products three, three are
    // found.
    std::unordered_map<QString, int64_t, HashTesto, UgualeTesto> parole_prodotti;
    auto aggiungi = [&](const QString& testo) {
        per_ogni_sequenza(testo.toLower(), 4, [&](QStringView s) {
            auto it = parole_prodotti.find(s);
            if (it == parole_prodotti.end())
                it = parole_prodotti.emplace(s.toString(), 0).first;
            ++it->second;
        });
    };
    for (const ProdottoPDF& p : prodotti) {
        aggiungi(p.desc);
        aggiungi(p.marchio);
        aggiungi(p.formato);
    }
    int64_t trovate = 0;
    for (const QString& w : analisi.parole_lunghe) {
        const auto it = parole_prodotti.find(w);
        if (it != parole_prodotti.end() && it->second > 0) {
            // Uses up one occurrence, so a single product cannot explain every repetition of its
            // words.
            --it->second;
            ++trovate;
        }
    }
    const int64_t viste = static_cast<int64_t>(analisi.parole_lunghe.size());
    const double quota_testo =
        viste > 0 ? static_cast<double>(trovate) / static_cast<double>(viste) : 1.0;
    // The plain mean of both shares: 3 of 4 prices and 65 of 100 words give (0.75 + 0.65) / 2 =
    // 0.7.
    return arrotonda_pari((quota_prezzi + quota_testo) / 2, 2);
}

// A measure passed in is used as it is, so it must come from the same rows and the same products;
// with null it is worked out here.
double completezza(const AnalisiRighePDF& analisi, std::span<const ProdottoPDF> prodotti,
                   const MisuraCoperturaPDF* misura) {
    if (prodotti.empty())
        return 0.0;
    if (misura)
        return completezza_da_analisi(analisi, prodotti, *misura);
    return completezza_da_analisi(analisi, prodotti, copertura_da_analisi(analisi, prodotti));
}

} // namespace

MisuraCoperturaPDF misura_copertura_pdf(const RighePaginePDF& pagine,
                                        std::span<const ProdottoPDF> prodotti) {
    return copertura_da_analisi(analizza_righe_pdf(pagine), prodotti);
}

MisuraCoperturaPDF misura_copertura_pdf(DocumentoPDF& documento,
                                        std::span<const ProdottoPDF> prodotti) {
    return copertura_da_analisi(analisi_righe_pdf(documento), prodotti);
}

double completezza_lettura_pdf(const RighePaginePDF& pagine, std::span<const ProdottoPDF> prodotti,
                               const MisuraCoperturaPDF* misura) {
    // Checked before the call because its argument would analyse all the rows just to return 0.
    if (prodotti.empty())
        return 0.0;
    return completezza(analizza_righe_pdf(pagine), prodotti, misura);
}

double completezza_lettura_pdf(DocumentoPDF& documento, std::span<const ProdottoPDF> prodotti,
                               const MisuraCoperturaPDF* misura) {
    if (prodotti.empty())
        return 0.0;
    return completezza(analisi_righe_pdf(documento), prodotti, misura);
}

bool prodotto_plausibile_pdf(const ProdottoPDF& prodotto) {
    static const RE percentuale_iniziale = crea(QStringLiteral("^\\d{1,2}\\s*%"));
    const QString d = prodotto.desc.simplified();
    const qsizetype lunghezza = caratteri(d);
    if (lunghezza < 3 || lunghezza > 160)
        return false;
    int lettere = 0;
    for (QChar c : d) {
        const char16_t u = c.unicode();
        // Only ASCII letters and the Latin-1 block from À to ÿ count, so a name written wholly in
        // another script is refused.
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= 0x00C0 && u <= 0x00FF))
            ++lettere;
    }
    if (lettere < 2)
        return false;
    if (!prezzi_testo_compatto(compatta(d)).empty() || RE_JUNK_DESC_PDF().match(d).hasMatch())
        return false;
    if (std::all_of(d.begin(), d.end(),
                    [](QChar c) { return c.isDigit() || c.isSpace() || c == u'%'; }))
        return false;
    // Refuses "20% sconto" but keeps "100% cotone", since the pattern allows at most two digits
    // before the sign. The length check above makes the first character available.
    if (d.at(0).isDigit() && percentuale_iniziale.match(d).hasMatch())
        return false;
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // too.
    if (prodotto.prezzo && !(*prodotto.prezzo >= 0.01 && *prodotto.prezzo <= 20000))
        return false;
    return true;
}

QString piega_nome_pdf(const QString& testo) {
    // For ASCII, full case folding is lower case.
    const bool ascii =
        std::all_of(testo.begin(), testo.end(), [](QChar c) { return c.unicode() < 0x80; });
    return ascii ? testo.toLower() : piega_maiuscole(testo);
}

// Only letters survive: "Crema 50 ml" and "Crema 100 ML" share the key "cremaml". Products that
// differ in size alone therefore fall into one group in the label check.
QString chiave_nome_pdf(const ProdottoPDF& prodotto) {
    const QString piegato = piega_nome_pdf(prodotto.desc + u' ' + prodotto.formato);
    QString out;
    out.reserve(piegato.size());
    for (QChar c : piegato)
        if (lettera_chiave(c.unicode()))
            out.append(c);
    return out;
}

namespace {

// Finds names that behave like labels: at least three products carry the key, and the distinct
// code and barcode pairs are fewer than half of them. Five products with two pairs are flagged (4
// < 5), with three pairs they are not (6 > 5). The keys must run parallel to the products.
std::unordered_set<QString> etichette_da_chiavi(std::span<const ProdottoPDF> prodotti,
                                                const std::vector<QString>& chiavi) {
    struct Gruppo {
        int64_t prodotti = 0;
        std::set<std::pair<QString, QString>> identita;
    };
    std::unordered_map<QString, Gruppo> gruppi;
    for (size_t i = 0; i < prodotti.size(); ++i) {
        // Keys under three letters say too little: names made almost wholly of digits would
        // otherwise fall together.
        if (chiavi[i].size() < 3)
            continue;
        const ProdottoPDF& p = prodotti[i];
        Gruppo& g = gruppi[chiavi[i]];
        ++g.prodotti;
        // A product with neither code nor barcode still counts in the group but adds no identity,
        // which pushes the group towards being a label.
        if (!p.codforn.isEmpty() || !p.barcode.isEmpty())
            g.identita.emplace(p.codforn, p.barcode);
    }
    std::unordered_set<QString> etichette;
    for (const auto& [chiave, g] : gruppi)
        if (g.prodotti >= 3 && 2 * static_cast<int64_t>(g.identita.size()) < g.prodotti)
            etichette.insert(chiave);
    return etichette;
}

std::vector<QString> chiavi_nomi(std::span<const ProdottoPDF> prodotti) {
    std::vector<QString> chiavi;
    chiavi.reserve(prodotti.size());
    for (const ProdottoPDF& p : prodotti)
        chiavi.push_back(chiave_nome_pdf(p));
    return chiavi;
}

} // namespace

std::unordered_set<QString> etichette_ripetute_pdf(std::span<const ProdottoPDF> prodotti) {
    return etichette_da_chiavi(prodotti, chiavi_nomi(prodotti));
}

bool prezzo_assurdo_pdf(const ProdottoPDF& prodotto) {
    if (!prodotto.prezzo)
        return false;
    const double p = *prodotto.prezzo;
    if (p >= 100000)
        return true;
    // A whole number in this range may be a year read as a price, so the name decides: 2024 on
    // "Listino 2024" is absurd, 2024 on "Bicicletta" is not.
    if (p >= 1950 && p <= 2100 && p == std::floor(p))
        return RE_DATA_O_PAGINA().match(prodotto.desc.toLower()).hasMatch();
    return false;
}

// Returns one entry per product, at the same position. Labels can only be judged over the whole
// list, so the keys are built once and serve both the grouping and the lookup.
std::vector<ProblemiProdottoPDF> problemi_prodotti_pdf(std::span<const ProdottoPDF> prodotti) {
    const std::vector<QString> chiavi = chiavi_nomi(prodotti);
    const std::unordered_set<QString> etichette = etichette_da_chiavi(prodotti, chiavi);
    std::vector<ProblemiProdottoPDF> out;
    out.reserve(prodotti.size());
    for (size_t i = 0; i < prodotti.size(); ++i) {
        const ProdottoPDF& p = prodotti[i];
        ProblemiProdottoPDF pr;
        pr.implausibile = !prodotto_plausibile_pdf(p);
        pr.etichetta = etichette.count(chiavi[i]) > 0;
        pr.solo_misura = RE_SOLO_MISURA().match(p.desc.trimmed()).hasMatch();
        pr.prezzo = prezzo_assurdo_pdf(p);
        out.push_back(pr);
    }
    return out;
}

double quota_credibili_pdf(std::span<const ProdottoPDF> prodotti) {
    // Avoids dividing by zero: an empty list has no credible share.
    if (prodotti.empty())
        return 0.0;
    const auto problemi = problemi_prodotti_pdf(prodotti);
    const auto credibili = std::count_if(problemi.begin(), problemi.end(),
                                         [](const ProblemiProdottoPDF& p) { return p.nessuno(); });
    return static_cast<double>(credibili) / static_cast<double>(prodotti.size());
}

namespace {

// Multiplies three factors, each from 0 to 1, so one bad factor pulls down the whole score. The
// list must not be empty, because its size is a divisor; both callers return early in that case.
CoerenzaPDF coerenza_da_misura(MisuraCoperturaPDF misura, std::span<const ProdottoPDF> prodotti) {
    CoerenzaPDF out;
    out.misura = std::move(misura);
    const CoperturaPDF& c = out.misura->copertura;
    const double n = static_cast<double>(prodotti.size());
    // With no priced row to compare against, coverage stays at a middle value and excess is not
    // penalised, so the score cannot pass 0.5.
    double copertura = 0.5;
    double eccesso = 1.0;
    if (c.righe_con_prezzo > 0) {
        copertura = std::min(1.0, static_cast<double>(c.righe_lette) /
                                      static_cast<double>(c.righe_con_prezzo));
        // Penalises more products than the rows can hold, with a margin of 15%. With 100 priced
        // rows and 120 prices, up to 138 products cost nothing, and 276 halve the score.
        eccesso =
            std::min(1.0, static_cast<double>(std::max(c.righe_con_prezzo, c.prezzi_nelle_righe)) *
                              1.15 / n);
    }
    out.coerenza = arrotonda_pari(copertura * quota_credibili_pdf(prodotti) * eccesso, 3);
    return out;
}

} // namespace

CoerenzaPDF punteggio_coerenza_pdf(const RighePaginePDF& pagine,
                                   std::span<const ProdottoPDF> prodotti) {
    if (prodotti.empty())
        return {};
    return coerenza_da_misura(misura_copertura_pdf(pagine, prodotti), prodotti);
}

CoerenzaPDF punteggio_coerenza_pdf(DocumentoPDF& documento, std::span<const ProdottoPDF> prodotti) {
    if (prodotti.empty())
        return {};
    return coerenza_da_misura(misura_copertura_pdf(documento, prodotti), prodotti);
}

// Looks at the first two pages only and returns an empty string when no kind has enough phrases.
// Invoices are tested first, then orders, then price lists.
QString tipo_documento_pdf(const QStringList& testi_pagine) {
    QString testo;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, testi_pagine.size()); ++i)
        testo += u' ' + testi_pagine.at(i);
    // Collapsing blanks lets a phrase match even when a line break splits it.
    testo = testo.toLower().simplified();
    const int fattura = punti(testo, parole_fattura());
    const int listino = punti(testo, parole_listino());
    const int ordine = punti(testo, parole_ordine());
    // The phrase "totale documento" meets this condition by itself, besides scoring as an invoice
    // phrase.
    const bool parla_di_documento =
        testo.contains(QStringLiteral("fattura")) || testo.contains(QStringLiteral("documento"));
    if (fattura >= 4 && parla_di_documento && fattura > listino)
        return QStringLiteral("fattura");
    // A tie goes to the price list: two order phrases and two list phrases give "listino".
    if (ordine >= 2 && ordine > listino)
        return QStringLiteral("ordine");
    if (listino >= 2)
        return QStringLiteral("listino");
    return {};
}

QString tipo_documento_pdf(DocumentoPDF& documento) {
    QStringList testi;
    // The same two-page limit as the overload on texts, so no other page has its text extracted;
    // change both together.
    for (int i = 0; i < std::min(2, documento.pagine()); ++i)
        testi << documento.pagina(i).testo();
    return tipo_documento_pdf(testi);
}

// Returns the trimmed input and not the cleaned form, so "22 %" comes back as "22 %". An empty
// result means the value is not valid.
QString iva_valida_pdf(const QString& valore) {
    static const RE esenzione =
        crea(QStringLiteral("^(?:esente|n\\.?\\s?i\\.?|escl\\.?|fuori campo)$"));
    const QString t = valore.trimmed();
    if (t.isEmpty())
        return {};
    QString pulito = t;
    pulito.remove(u'%');
    pulito.replace(u',', u'.');
    pulito = pulito.trimmed();
    // A number is judged by its range alone: "10,5" is kept and "35" refused. Exemption words are
    // tried only when the text is no number.
    if (const auto numero = leggi_decimale(pulito))
        return *numero >= 0 && *numero <= 30 ? t : QString();
    return esenzione.match(pulito).hasMatch() ? t : QString();
}
