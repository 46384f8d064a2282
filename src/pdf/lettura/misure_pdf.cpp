#include "pdf/lettura/misure_pdf.h"

#include "catalogo/anagrafiche.h"
#include "core/numeri.h"
#include "pdf/documento/espressioni_pdf.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

using RE = QRegularExpression;

// The characters of row words and name keys: a-z and the Latin-1 lower-case block à-ÿ.
bool lettera_chiave(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= 0x00E0 && c <= 0x00FF);
}

bool cifra_ascii(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool carattere_parola(char16_t c) {
    return lettera_chiave(c) || cifra_ascii(c);
}

// The lower case of a Latin-1 character, as QString::toLower gives it.
char16_t minuscola_latina(char16_t c) {
    const bool maiuscola = (c >= u'A' && c <= u'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7);
    return maiuscola ? static_cast<char16_t>(c + 0x20) : c;
}

// The lower case of a text as QString::toLower gives it. Texts of Latin-1 characters, nearly
// all, are lowered into `spazio` without the case tables or a new allocation; the view lasts
// until `spazio` is used again.
QStringView minuscolo(const QString& testo, QString& spazio) {
    const qsizetype n = testo.size();
    spazio.resize(n);
    const QChar* da = testo.constData();
    QChar* a = spazio.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = da[i].unicode();
        if (c > 0xFF) {
            spazio = testo.toLower();
            return spazio;
        }
        a[i] = QChar(minuscola_latina(c));
    }
    return QStringView(spazio.constData(), n);
}

// The maximal runs of word characters of a lower-case text that hold at least `minimo` of them.
template <class Fn> void per_ogni_sequenza(QStringView minuscolo, qsizetype minimo, Fn&& fn) {
    const qsizetype n = minuscolo.size();
    qsizetype i = 0;
    while (i < n) {
        if (!carattere_parola(minuscolo[i].unicode())) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && carattere_parola(minuscolo[j].unicode()))
            ++j;
        if (j - i >= minimo)
            fn(minuscolo.mid(i, j - i));
        i = j;
    }
}

bool solo_cifre(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return cifra_ascii(c.unicode()); });
}

// Calls fn with each row word of a lower-case text.
template <class Fn> void per_ogni_parola_riga(QStringView minuscolo, Fn&& fn) {
    per_ogni_sequenza(minuscolo, 3, [&](QStringView s) {
        if (!(s.size() == 3 && solo_cifre(s)))
            fn(s);
    });
}

} // namespace

QStringView ParoleNumeratePDF::parola(uint32_t numero) const {
    const size_t inizio = inizi_[numero];
    return QStringView(caratteri_.data() + inizio,
                       static_cast<qsizetype>(inizi_[numero + 1] - inizio));
}

// The slot holding the word, or the empty slot where it would go.
size_t ParoleNumeratePDF::posto(QStringView cercata, uint32_t hash) const {
    const size_t maschera = posti_.size() - 1;
    size_t i = hash & maschera;
    while (posti_[i].numero != NESSUNA &&
           !(posti_[i].hash == hash && parola(posti_[i].numero) == cercata))
        i = (i + 1) & maschera;
    return i;
}

void ParoleNumeratePDF::riserva(size_t parole, size_t caratteri) {
    caratteri_.reserve(caratteri);
    inizi_.reserve(parole + 1);
    size_t posti = posti_.size();
    while (posti < 2 * parole + 2)
        posti *= 2;
    if (posti == posti_.size())
        return;
    std::vector<Posto> vecchi(posti);
    vecchi.swap(posti_);
    ridistribuisci(vecchi);
}

void ParoleNumeratePDF::ridistribuisci(const std::vector<Posto>& vecchi) {
    const size_t maschera = posti_.size() - 1;
    for (const Posto& p : vecchi) {
        if (p.numero == NESSUNA)
            continue;
        size_t j = p.hash & maschera;
        while (posti_[j].numero != NESSUNA)
            j = (j + 1) & maschera;
        posti_[j] = p;
    }
}

uint32_t ParoleNumeratePDF::trova(QStringView cercata) const {
    return posti_[posto(cercata, static_cast<uint32_t>(hash_breve_pdf(cercata)))].numero;
}

uint32_t ParoleNumeratePDF::aggiungi(QStringView nuova) {
    const auto hash = static_cast<uint32_t>(hash_breve_pdf(nuova));
    size_t i = posto(nuova, hash);
    if (posti_[i].numero != NESSUNA)
        return posti_[i].numero;
    const auto numero = static_cast<uint32_t>(size());
    caratteri_.insert(caratteri_.end(), nuova.utf16(), nuova.utf16() + nuova.size());
    inizi_.push_back(caratteri_.size());
    posti_[i] = Posto{hash, numero};
    // At most half the slots full: the table doubles and every word finds its slot again.
    if (2 * size() > posti_.size()) {
        std::vector<Posto> vecchi(posti_.size() * 2);
        vecchi.swap(posti_);
        ridistribuisci(vecchi);
    }
    return numero;
}

namespace {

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

// arrotonda_pari(x, 2) without its decimal text for a price already in cents: a double that
// is the nearest one to n/100 (IEEE division rounds n / 100 correctly) lies within half an ulp
// of it, far inside half a cent below 10^12, so its exact value rounds to n/100 again, whose
// nearest double is x itself. Zero is left to the general path, which gives +0 for -0.
double al_centesimo(double x) {
    if (x != 0 && std::abs(x) < 1e12) {
        const double centesimi = std::nearbyint(x * 100);
        if (centesimi / 100 == x)
            return x;
    }
    return arrotonda_pari(x, 2);
}

double prezzo_testo(const QString& trovato) {
    QString s = trovato;
    if (s.contains(u',')) {
        s.remove(u'.');
        s.replace(u',', u'.');
    }
    return al_centesimo(s.toDouble());
}

void aggiungi_prezzo(std::vector<double>& prezzi, double v) {
    if (std::find(prezzi.begin(), prezzi.end(), v) == prezzi.end())
        prezzi.push_back(v);
}

// The price pattern's digits are any decimal digits: a text whose digits are all 0-9 can be
// read by hand (below), one with other digits, characters beyond the basic plane or ones the
// character tables do not know is left to the pattern.
bool cifre_solo_ascii(QStringView s) {
    for (QChar c : s) {
        if (c.unicode() < 0x80)
            continue;
        if (c.isSurrogate() || c.isDigit() || c.category() == QChar::Other_NotAssigned)
            return false;
    }
    return true;
}

// The longest whole part read as exact cents: up to 13 digits, a number of cents and its
// hundredth are exact in a double, and so is its two-decimal rounding.
constexpr int MAX_CIFRE_INTERE = 13;

// The prices RE_PREZZO_LINEA_PDF finds in a text whose digits are all 0-9, read as whole cents
// over 100: the nearest double to the written value, which is also what the text conversion and
// the rounding to the cent give. Each of the pattern's two forms starts at the first digit of a
// run not preceded by a point, a comma or a slash, and can only match one way there, so the text
// is read once from left to right, resuming after each price as the pattern's search does.
// Nothing when a whole part is too long for exact cents.
std::optional<std::vector<double>> prezzi_cifre_ascii(QStringView s) {
    const qsizetype n = s.size();
    auto cifra = [&](qsizetype k) { return k < n && cifra_ascii(s[k].unicode()); };
    auto e = [&](qsizetype k, char16_t c) { return k >= 0 && k < n && s[k].unicode() == c; };
    std::vector<double> prezzi;
    qsizetype i = 0;
    while (i < n) {
        if (!cifra_ascii(s[i].unicode())) {
            ++i;
            continue;
        }
        const qsizetype inizio = i;
        qsizetype j = i;
        while (cifra(j))
            ++j;
        i = j;
        if (e(inizio - 1, u'.') || e(inizio - 1, u',') || e(inizio - 1, u'/'))
            continue;
        const qsizetype corsa = j - inizio;
        // Comma decimals, points between groups of three digits.
        qsizetype fine = -1;
        if (corsa <= 3) {
            qsizetype q = j;
            while (e(q, u'.') && cifra(q + 1) && cifra(q + 2) && cifra(q + 3))
                q += 4;
            if (e(q, u',') && cifra(q + 1) && cifra(q + 2) && !cifra(q + 3) && !e(q + 3, u','))
                fine = q + 3;
        }
        // Point decimals.
        if (fine < 0 && corsa <= 5 && e(j, u'.') && cifra(j + 1) && cifra(j + 2) && !cifra(j + 3) &&
            !e(j + 3, u'.') && !e(j + 3, u','))
            fine = j + 3;
        if (fine < 0)
            continue;
        int64_t centesimi = 0;
        int cifre = 0;
        for (qsizetype k = inizio; k < fine; ++k) {
            const char16_t c = s[k].unicode();
            if (!cifra_ascii(c))
                continue;
            if (++cifre > MAX_CIFRE_INTERE + 2)
                return std::nullopt;
            centesimi = centesimi * 10 + (c - u'0');
        }
        aggiungi_prezzo(prezzi, static_cast<double>(centesimi) / 100.0);
        i = fine;
    }
    return prezzi;
}

std::vector<double> prezzi_testo_compatto(const QString& compatto) {
    std::vector<double> out;
    if (!forse_prezzo(compatto))
        return out;
    if (cifre_solo_ascii(compatto))
        if (auto letti = prezzi_cifre_ascii(compatto))
            return std::move(*letti);
    auto it = RE_PREZZO_LINEA_PDF().globalMatch(compatto);
    while (it.hasNext())
        aggiungi_prezzo(out, prezzo_testo(it.next().captured(0)));
    return out;
}

std::optional<double> prezzo_arrotondato(const ProdottoPDF& p) {
    if (!p.prezzo || !std::isfinite(*p.prezzo))
        return std::nullopt;
    return al_centesimo(*p.prezzo);
}

const RE& RE_SOLO_MISURA() {
    static const RE re = crea_espressione_pdf(QStringLiteral(
        "^[^\\p{L}\\p{N}_]*\\d+[.,]?\\d*\\s*"
        "(?:ml|g|gr|kg|mg|l|lt|cl|pz|pezzi|caps|cps|compresse|cpr|tav|tavolette|conf|capsule|"
        "bustine)[^\\p{L}\\p{N}_]*$"));
    return re;
}

const RE& RE_DATA_O_PAGINA() {
    static const RE re = crea_espressione_pdf(QStringLiteral(
        "gennaio|febbraio|marzo|aprile|maggio|giugno|luglio|agosto|settembre|ottobre|novembre|"
        "dicembre|listino|catalogo|pagina|\\b20\\d{2}\\b"));
    return re;
}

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

bool riga_con_prezzo_pdf(const QString& testo) {
    const QString compatto = compatta(testo);
    return forse_prezzo(compatto) && RE_PREZZO_LINEA_PDF().match(compatto).hasMatch() &&
           !RE_JUNK_DESC_PDF().match(compatto).hasMatch();
}

QStringList parole_riga_pdf(const QString& testo) {
    QStringList out;
    QString spazio;
    per_ogni_parola_riga(minuscolo(testo, spazio), [&](QStringView s) { out << s.toString(); });
    return out;
}

AnalisiRighePDF analizza_righe_pdf(const RighePaginePDF& pagine) {
    AnalisiRighePDF a;
    // The words' characters are at most the rows': room reserved once is only touched as used.
    size_t caratteri = 0;
    for (const auto& righe : pagine)
        for (const RigaVisivaPDF& riga : righe)
            caratteri += static_cast<size_t>(riga.testo.size());
    a.parole.riserva(0, caratteri);
    QString spazio;
    for (size_t i = 0; i < pagine.size(); ++i) {
        for (const RigaVisivaPDF& riga : pagine[i]) {
            if (riga.ripetuta)
                continue;
            const QString compatto = compatta(riga.testo);
            std::vector<double> prezzi = prezzi_testo_compatto(compatto);
            const bool con_prezzo =
                !prezzi.empty() && !RE_JUNK_DESC_PDF().match(compatto).hasMatch();
            AnalisiRighePDF::RigaPrezzo r;
            // Joining detached decimals only takes out blanks between a digit and a point or a
            // comma, which part words either way: the words of the row and of its compact form
            // are the same.
            // A word both long and a row word is numbered once.
            per_ogni_sequenza(minuscolo(riga.testo, spazio), 3, [&](QStringView s) {
                const bool cifre = solo_cifre(s);
                const bool lunga = s.size() >= 4 && !cifre;
                const bool di_riga = con_prezzo && !(s.size() == 3 && cifre);
                if (!lunga && !di_riga)
                    return;
                const uint32_t numero = a.parole.aggiungi(s);
                if (lunga)
                    a.parole_lunghe.push_back(numero);
                if (di_riga)
                    r.parole.push_back(numero);
            });
            if (!con_prezzo)
                continue;
            r.pagina = static_cast<int64_t>(i) + 1;
            r.testo = riga.testo;
            r.prezzi = std::move(prezzi);
            a.righe_prezzo.push_back(std::move(r));
        }
    }
    return a;
}

const AnalisiRighePDF& analisi_righe_pdf(DocumentoPDF& documento) {
    const RighePaginePDF& pagine = righe_pagine_pdf(documento);
    CacheRighe& cache = documento.cache_righe();
    if (!cache.analisi)
        cache.analisi = std::make_shared<const AnalisiRighePDF>(analizza_righe_pdf(pagine));
    return *cache.analisi;
}

namespace {

// What the products of one page (or of the whole document) say: the numbers of their words
// that the document holds, and their prices.
struct IndiceProdotti {
    std::vector<uint32_t> parole;
    std::vector<double> prezzi; // sorted once filled
};

MisuraCoperturaPDF copertura_da_analisi(const AnalisiRighePDF& analisi,
                                        std::span<const ProdottoPDF> prodotti) {
    // Pages are compared with their own products as soon as one product has a page; only the
    // index that will be used is built.
    const bool con_pagine = std::any_of(prodotti.begin(), prodotti.end(),
                                        [](const ProdottoPDF& p) { return p.pagina != 0; });
    std::unordered_map<int64_t, IndiceProdotti> per_pagina;
    QString spazio;
    // A product word the document never holds explains no row: only known words are kept.
    auto aggiungi = [&](std::vector<uint32_t>& parole, QStringView parola) {
        const uint32_t numero = analisi.parole.trova(parola);
        if (numero != ParoleNumeratePDF::NESSUNA)
            parole.push_back(numero);
    };
    for (const ProdottoPDF& p : prodotti) {
        IndiceProdotti& indice = per_pagina[con_pagine ? p.pagina : 0];
        per_ogni_parola_riga(minuscolo(p.desc, spazio),
                             [&](QStringView w) { aggiungi(indice.parole, w); });
        if (!p.codforn.isEmpty())
            aggiungi(indice.parole, minuscolo(p.codforn, spazio));
        if (!p.barcode.isEmpty())
            aggiungi(indice.parole, minuscolo(p.barcode, spazio));
        if (const auto prezzo = prezzo_arrotondato(p))
            indice.prezzi.push_back(*prezzo);
    }
    for (auto& [pagina, indice] : per_pagina)
        std::sort(indice.prezzi.begin(), indice.prezzi.end());

    // The product words of the page being read are marked with its turn: a row word is one of
    // them when its mark is the current turn. Rows come page after page, each page once.
    std::vector<uint32_t> segno(analisi.parole.size(), 0);
    uint32_t turno = 0;
    const IndiceProdotti nessuno;
    MisuraCoperturaPDF m;
    CoperturaPDF& c = m.copertura;
    int64_t pagina_indice = -1;
    const IndiceProdotti* indice = &nessuno;
    for (const AnalisiRighePDF::RigaPrezzo& riga : analisi.righe_prezzo) {
        if (riga.pagina != pagina_indice) {
            pagina_indice = riga.pagina;
            const auto it = per_pagina.find(con_pagine ? riga.pagina : 0);
            indice = it == per_pagina.end() ? &nessuno : &it->second;
            ++turno;
            for (uint32_t numero : indice->parole)
                segno[numero] = turno;
        }
        ++c.righe_con_prezzo;
        c.prezzi_nelle_righe += static_cast<int64_t>(riga.prezzi.size());
        int64_t letti = 0;
        for (double v : riga.prezzi)
            letti += std::binary_search(indice->prezzi.begin(), indice->prezzi.end(), v) ? 1 : 0;
        c.prezzi_letti += letti;
        bool spiegata = letti > 0;
        for (size_t k = 0; !spiegata && k < riga.parole.size(); ++k)
            spiegata = segno[riga.parole[k]] == turno;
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
    const double quota_prezzi =
        c.prezzi_nelle_righe > 0
            ? static_cast<double>(c.prezzi_letti) / static_cast<double>(c.prezzi_nelle_righe)
            : 1.0;
    // How many times the products hold each word of the document: one of theirs is found for
    // each time the document's words hold it, as long as they have some left.
    std::vector<int64_t> disponibili(analisi.parole.size(), 0);
    QString spazio;
    auto aggiungi = [&](const QString& testo) {
        per_ogni_sequenza(minuscolo(testo, spazio), 4, [&](QStringView s) {
            const uint32_t numero = analisi.parole.trova(s);
            if (numero != ParoleNumeratePDF::NESSUNA)
                ++disponibili[numero];
        });
    };
    for (const ProdottoPDF& p : prodotti) {
        aggiungi(p.desc);
        aggiungi(p.marchio);
        aggiungi(p.formato);
    }
    int64_t trovate = 0;
    for (uint32_t numero : analisi.parole_lunghe) {
        if (disponibili[numero] > 0) {
            --disponibili[numero];
            ++trovate;
        }
    }
    const int64_t viste = static_cast<int64_t>(analisi.parole_lunghe.size());
    const double quota_testo =
        viste > 0 ? static_cast<double>(trovate) / static_cast<double>(viste) : 1.0;
    return arrotonda_pari((quota_prezzi + quota_testo) / 2, 2);
}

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

QString semplificato_pdf(const QString& testo) {
    const qsizetype n = testo.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = testo.at(i);
        if (c.isSpace() && (c != u' ' || i == 0 || i + 1 == n || testo.at(i + 1) == u' '))
            return testo.simplified();
    }
    return testo;
}

bool prodotto_plausibile_pdf(const ProdottoPDF& prodotto) {
    static const RE percentuale_iniziale = crea_espressione_pdf(QStringLiteral("^\\d{1,2}\\s*%"));
    const QString d = semplificato_pdf(prodotto.desc);
    const qsizetype lunghezza = caratteri(d);
    if (lunghezza < 3 || lunghezza > 160)
        return false;
    int lettere = 0;
    for (QChar c : d) {
        const char16_t u = c.unicode();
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
    if (d.at(0).isDigit() && percentuale_iniziale.match(d).hasMatch())
        return false;
    if (prodotto.prezzo && !(*prodotto.prezzo >= 0.01 && *prodotto.prezzo <= 20000))
        return false;
    return true;
}

namespace {

// Latin-1 texts without ß and µ, the only characters there whose full case folding is not their
// lower case, fold as they lower.
bool piega_come_minuscolo(QStringView testo) {
    return std::all_of(testo.begin(), testo.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u <= 0xFF && u != 0x00DF && u != 0x00B5;
    });
}

} // namespace

QString piega_nome_pdf(const QString& testo) {
    if (!piega_come_minuscolo(testo))
        return piega_maiuscole(testo);
    const qsizetype n = testo.size();
    qsizetype i = 0;
    while (i < n && minuscola_latina(testo.at(i).unicode()) == testo.at(i).unicode())
        ++i;
    if (i == n)
        return testo;
    QString out = testo;
    QChar* c = out.data();
    for (; i < n; ++i)
        c[i] = QChar(minuscola_latina(c[i].unicode()));
    return out;
}

namespace {

// The name key written into `spazio`; the view lasts until `spazio` is used again.
QStringView chiave_nome(const ProdottoPDF& prodotto, QString& spazio) {
    if (piega_come_minuscolo(prodotto.desc) && piega_come_minuscolo(prodotto.formato)) {
        spazio.resize(prodotto.desc.size() + prodotto.formato.size());
        QChar* out = spazio.data();
        qsizetype k = 0;
        for (const QString* testo : {&prodotto.desc, &prodotto.formato})
            for (QChar c : *testo)
                if (const char16_t l = minuscola_latina(c.unicode()); lettera_chiave(l))
                    out[k++] = QChar(l);
        return QStringView(spazio.constData(), k);
    }
    const QString piegato = piega_maiuscole(prodotto.desc + u' ' + prodotto.formato);
    spazio.clear();
    for (QChar c : piegato)
        if (lettera_chiave(c.unicode()))
            spazio.append(c);
    return spazio;
}

} // namespace

QString chiave_nome_pdf(const ProdottoPDF& prodotto) {
    QString spazio;
    return chiave_nome(prodotto, spazio).toString();
}

QStringView nome_piegato_pdf(const QString& testo, QString& spazio) {
    if (!piega_come_minuscolo(testo)) {
        spazio = piega_nome_pdf(testo.simplified());
        return spazio;
    }
    // White space made single and trimmed as QString::simplified does, lowered on the way.
    spazio.resize(testo.size());
    QChar* out = spazio.data();
    qsizetype k = 0;
    bool spazio_in_attesa = false;
    for (QChar c : testo) {
        if (c.isSpace()) {
            spazio_in_attesa = k > 0;
            continue;
        }
        if (spazio_in_attesa)
            out[k++] = QChar(u' ');
        spazio_in_attesa = false;
        out[k++] = QChar(minuscola_latina(c.unicode()));
    }
    return QStringView(spazio.constData(), k);
}

namespace {

// The products grouped by name key (keys shorter than 3 characters in no group) and which
// groups are labels: at least 3 products and fewer than half as many identities (code and
// barcode, for products with either). A group's identities stop being counted once it has
// enough of them not to be a label.
constexpr uint32_t NESSUN_GRUPPO = ParoleNumeratePDF::NESSUNA;

struct GruppiNomi {
    std::vector<uint32_t> gruppo; // per product; NESSUN_GRUPPO for short keys
    ParoleNumeratePDF chiavi;     // numbered as the groups
    std::vector<bool> etichetta;
    // Whether the name of product i is a label.
    bool di_etichetta(size_t i) const { return gruppo[i] != NESSUN_GRUPPO && etichetta[gruppo[i]]; }
};

struct IdentitaPDF {
    uint32_t gruppo = 0;
    QStringView codforn;
    QStringView barcode;
    bool operator==(const IdentitaPDF&) const = default;
};

struct HashIdentita {
    size_t operator()(const IdentitaPDF& i) const noexcept {
        return hash_breve_pdf(i.codforn) ^ (hash_breve_pdf(i.barcode) * 0x9E3779B97F4A7C15ULL) ^
               i.gruppo;
    }
};

GruppiNomi gruppi_nomi(std::span<const ProdottoPDF> prodotti) {
    GruppiNomi g;
    g.gruppo.assign(prodotti.size(), NESSUN_GRUPPO);
    std::vector<int64_t> conta;
    QString spazio;
    for (size_t i = 0; i < prodotti.size(); ++i) {
        const QStringView chiave = chiave_nome(prodotti[i], spazio);
        if (chiave.size() < 3)
            continue;
        const uint32_t n = g.chiavi.aggiungi(chiave);
        if (n == conta.size())
            conta.push_back(0);
        ++conta[n];
        g.gruppo[i] = n;
    }
    std::vector<int64_t> identita(conta.size(), 0);
    std::unordered_set<IdentitaPDF, HashIdentita> viste;
    for (size_t i = 0; i < prodotti.size(); ++i) {
        const uint32_t n = g.gruppo[i];
        if (n == NESSUN_GRUPPO || conta[n] < 3 || 2 * identita[n] >= conta[n])
            continue;
        const ProdottoPDF& p = prodotti[i];
        if ((!p.codforn.isEmpty() || !p.barcode.isEmpty()) &&
            viste.insert(IdentitaPDF{n, p.codforn, p.barcode}).second)
            ++identita[n];
    }
    g.etichetta.resize(conta.size());
    for (size_t n = 0; n < conta.size(); ++n)
        g.etichetta[n] = conta[n] >= 3 && 2 * identita[n] < conta[n];
    return g;
}

// A name made only of a measure starts, past signs and blanks, with a digit: a name whose first
// letter, digit or underscore is an ASCII letter or the underscore is spared the pattern.
bool forse_solo_misura(const QString& desc) {
    for (QChar c : desc) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || cifra_ascii(u))
            return true;
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_')
            return false;
    }
    return true;
}

bool solo_misura(const QString& desc) {
    return forse_solo_misura(desc) && RE_SOLO_MISURA().match(desc.trimmed()).hasMatch();
}

} // namespace

std::unordered_set<QString> etichette_ripetute_pdf(std::span<const ProdottoPDF> prodotti) {
    const GruppiNomi gruppi = gruppi_nomi(prodotti);
    std::unordered_set<QString> etichette;
    for (size_t n = 0; n < gruppi.chiavi.size(); ++n)
        if (gruppi.etichetta[n])
            etichette.insert(gruppi.chiavi.parola(static_cast<uint32_t>(n)).toString());
    return etichette;
}

bool prezzo_assurdo_pdf(const ProdottoPDF& prodotto) {
    if (!prodotto.prezzo)
        return false;
    const double p = *prodotto.prezzo;
    if (p >= 100000)
        return true;
    if (p >= 1950 && p <= 2100 && p == std::floor(p))
        return RE_DATA_O_PAGINA().match(prodotto.desc.toLower()).hasMatch();
    return false;
}

std::vector<ProblemiProdottoPDF> problemi_prodotti_pdf(std::span<const ProdottoPDF> prodotti,
                                                       bool plausibilita) {
    const GruppiNomi gruppi = gruppi_nomi(prodotti);
    std::vector<ProblemiProdottoPDF> out;
    out.reserve(prodotti.size());
    for (size_t i = 0; i < prodotti.size(); ++i) {
        const ProdottoPDF& p = prodotti[i];
        ProblemiProdottoPDF pr;
        pr.implausibile = plausibilita && !prodotto_plausibile_pdf(p);
        pr.etichetta = gruppi.di_etichetta(i);
        pr.solo_misura = solo_misura(p.desc);
        pr.prezzo = prezzo_assurdo_pdf(p);
        out.push_back(pr);
    }
    return out;
}

double quota_credibili_pdf(std::span<const ProdottoPDF> prodotti) {
    if (prodotti.empty())
        return 0.0;
    // A product is credible when it has none of the problems: the cheap tests come first and the
    // first problem found spares the others, which would not change the count.
    const GruppiNomi gruppi = gruppi_nomi(prodotti);
    int64_t credibili = 0;
    for (size_t i = 0; i < prodotti.size(); ++i) {
        const ProdottoPDF& p = prodotti[i];
        const bool credibile = !gruppi.di_etichetta(i) && !prezzo_assurdo_pdf(p) &&
                               !solo_misura(p.desc) && prodotto_plausibile_pdf(p);
        credibili += credibile ? 1 : 0;
    }
    return static_cast<double>(credibili) / static_cast<double>(prodotti.size());
}

namespace {

CoerenzaPDF coerenza_da_misura(MisuraCoperturaPDF misura, std::span<const ProdottoPDF> prodotti) {
    CoerenzaPDF out;
    out.misura = std::move(misura);
    const CoperturaPDF& c = out.misura->copertura;
    const double n = static_cast<double>(prodotti.size());
    double copertura = 0.5;
    double eccesso = 1.0;
    if (c.righe_con_prezzo > 0) {
        copertura = std::min(1.0, static_cast<double>(c.righe_lette) /
                                      static_cast<double>(c.righe_con_prezzo));
        eccesso =
            std::min(1.0, static_cast<double>(std::max(c.righe_con_prezzo, c.prezzi_nelle_righe)) *
                              1.15 / n);
    }
    out.credibili = quota_credibili_pdf(prodotti);
    out.coerenza = arrotonda_pari(copertura * out.credibili * eccesso, 3);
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

QString tipo_documento_pdf(const QStringList& testi_pagine) {
    QString testo;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, testi_pagine.size()); ++i)
        testo += u' ' + testi_pagine.at(i);
    testo = testo.toLower().simplified();
    const int fattura = punti(testo, parole_fattura());
    const int listino = punti(testo, parole_listino());
    const int ordine = punti(testo, parole_ordine());
    const bool parla_di_documento =
        testo.contains(QStringLiteral("fattura")) || testo.contains(QStringLiteral("documento"));
    if (fattura >= 4 && parla_di_documento && fattura > listino)
        return QStringLiteral("fattura");
    if (ordine >= 2 && ordine > listino)
        return QStringLiteral("ordine");
    if (listino >= 2)
        return QStringLiteral("listino");
    return {};
}

QString tipo_documento_pdf(DocumentoPDF& documento) {
    QStringList testi;
    for (int i = 0; i < std::min(2, documento.pagine()); ++i)
        testi << documento.pagina(i).testo();
    return tipo_documento_pdf(testi);
}

QString iva_valida_pdf(const QString& valore) {
    static const RE esenzione =
        crea_espressione_pdf(QStringLiteral("^(?:esente|n\\.?\\s?i\\.?|escl\\.?|fuori campo)$"));
    // One or two digits alone, the usual form, are a whole rate as the general path reads them.
    if (const qsizetype n = valore.size(); (n == 1 || n == 2) && solo_cifre(valore)) {
        const int aliquota = n == 1 ? valore.at(0).digitValue()
                                    : 10 * valore.at(0).digitValue() + valore.at(1).digitValue();
        return aliquota <= 30 ? valore : QString();
    }
    const QString t = valore.trimmed();
    if (t.isEmpty())
        return {};
    QString pulito = t;
    pulito.remove(u'%');
    pulito.replace(u',', u'.');
    pulito = pulito.trimmed();
    if (const auto numero = leggi_decimale(pulito))
        return *numero >= 0 && *numero <= 30 ? t : QString();
    return esenzione.match(pulito).hasMatch() ? t : QString();
}
