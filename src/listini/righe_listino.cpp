/*
 * Cleans the cell texts of a price-list table and sorts its rows into products and rows left out
 * for a reason. Raw cells pass through testo_cella first, because the row tests look for empty
 * texts, numbers and barcodes in the cleaned form. classifica_righe then drives the row tests: it
 * normalises the titles once, gives each row the first reason that fits, and in a second pass
 * looks for notes below the last well-formed product. Its result feeds conta_motivi, and those
 * counts feed testo_righe_scartate. Patterns and word sets are built on first use and only read
 * afterwards.
 */
#include "listini/righe_listino.h"

#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "listini/schemi.h"
#include "listini/vocabolario_listino.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// Only lower-case letters count, so the text must be lower-cased before: in "Prezzo" the run of
// letters would start at the "r".
bool lettera_titolo(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'\u00e0' && c <= u'\u00f9');
}

// Placeholders count as empty where a rule says so.
bool vuota(const QString& cella) {
    return cella_vuota(Valore(cella));
}

// An index of -1, used for a column that was not recognised, or one past a short row reads as an
// empty cell. The result is a reference into the row, or to the static empty text, so it must not
// outlive the row.
const QString& testo_cella(const QStringList& riga, int i) {
    static const QString nessuna;
    return i >= 0 && i < riga.size() ? riga[i] : nessuna;
}

bool separatore(QChar c) {
    return c == u'.' || c == u',';
}

// "12.0", "-3,00": the whole part, else the empty text.
QStringView parte_intera(QStringView s) {
    qsizetype i = s.startsWith(u'-') ? 1 : 0;
    const qsizetype cifre = i;
    while (i < s.size() && s[i].isDigit()) {
        ++i;
    }
    // At least one digit must come before the separator and one character after it, so "-,0" and
    // "12." are no match.
    if (i == cifre || i + 1 >= s.size() || !separatore(s[i])) {
        return {};
    }
    const qsizetype punto = i;
    for (++i; i < s.size(); ++i) {
        // A fraction other than zeros carries a value, so "12.50" is no match and the cell keeps
        // its text.
        if (s[i] != u'0') {
            return {};
        }
    }
    // The sign stays in the result: "-3,00" gives "-3". It is a view into the caller's text.
    return s.left(punto);
}

// "8.00E+12", "8,001234E+12", "-1e+16": digits, an optional fraction, an exponent.
bool forma_esponente(QStringView s) {
    qsizetype i = s.startsWith(u'-') ? 1 : 0;
    // Moves the shared position past a run of digits and tells whether there was at least one.
    const auto cifre = [&] {
        const qsizetype da = i;
        while (i < s.size() && cifra(s[i])) {
            ++i;
        }
        return i > da;
    };
    if (!cifre()) {
        return false;
    }
    if (i < s.size() && separatore(s[i])) {
        ++i;
        if (!cifre()) {
            return false;
        }
    }
    if (i >= s.size() || (s[i] != u'e' && s[i] != u'E')) {
        return false;
    }
    ++i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        ++i;
    }
    // The exponent needs a digit and must end the text: "8E+" and "8E+12 pz" both fail.
    return cifre() && i == s.size();
}

// togli_espositore changes nothing in a text without the display-box words, without runs of
// white space and without separators at its ends: skip its patterns for such texts.
bool da_pulire(const QString& s) {
    if (s.contains(u"expo", Qt::CaseInsensitive) || s.contains(u"espos", Qt::CaseInsensitive)) {
        return true;
    }
    const auto bordo = [](QChar c) {
        return c == u' ' || c == u',' || c == u';' || c == u'-' || c == u'\u2013';
    };
    // The emptiness test protects front() and back(). The return then separates the two cases: an
    // empty text needs no cleaning, a separator at either end does.
    if (s.isEmpty() || bordo(s.front()) || bordo(s.back())) {
        return !s.isEmpty();
    }
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (s[i].isSpace() && s[i - 1].isSpace()) {
            return true;
        }
    }
    return false;
}

// Expects lower-cased text. The closing \b after the point of "tot." asks for a letter or digit
// right behind it, so "tot.2" matches while "tot. 2" does not.
const QRegularExpression& parola_riepilogo() {
    static const QRegularExpression re =
        schema(QStringLiteral(R"(\b(totale|subtotale|tot\.|grand total|somma)\b)"));
    return re;
}

// Only letters next to the word rule a match out here, so "totale2" and "tot. 5" both match,
// unlike with the \b of parola_riepilogo.
const QRegularExpression& parola_totale() {
    static const QRegularExpression re = schema(
        QStringLiteral(R"((?<![a-zà-ù])(totale|subtotale|tot\.|grand total|somma)(?![a-zà-ù]))"),
        true);
    return re;
}

const QRegularExpression& inizia_con_totale() {
    static const QRegularExpression re = schema(
        QStringLiteral(R"(^\s*(totale|subtotale|tot\.|grand total|somma)(?![a-zà-ù]))"), true);
    return re;
}

// Cheap test before the total patterns: every total word holds "tot" or "somma", in any case.
bool forse_totale(QStringView s) {
    const auto minuscola = [](QChar c) {
        const char16_t u = c.unicode();
        // Folds A to Z only, which is enough for the letters compared here.
        return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + 32) : u;
    };
    const auto segue = [&](qsizetype i, std::u16string_view resto) {
        if (i + static_cast<qsizetype>(resto.size()) > s.size()) {
            return false;
        }
        for (std::size_t k = 0; k < resto.size(); ++k) {
            if (minuscola(s[i + static_cast<qsizetype>(k)]) != resto[k]) {
                return false;
            }
        }
        return true;
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = minuscola(s[i]);
        if ((c == u't' && segue(i + 1, u"ot")) || (c == u's' && segue(i + 1, u"omma"))) {
            return true;
        }
    }
    return false;
}

// Looked for anywhere in a normalised title, so a stem such as "dismess" covers "dismesso" and
// "dismessi".
constexpr auto TITOLI_FUORI_PRODUZIONE = std::to_array<QStringView>(
    {u"fuori produzione", u"fuori prod", u"non attivo", u"dismess", u"obsolet", u"discontinu"});
// Compared with the whole lower-cased cell. "1.0" serves texts that have not been through
// testo_cella, which would turn it into "1".
constexpr auto VALORI_FUORI_PRODUZIONE =
    std::to_array<QStringView>({u"1", u"1.0", u"s", u"si", u"sì", u"true", u"x", u"yes", u"y"});

// The reasons the summary sentence names, in its order.
constexpr auto ORDINE_RIEPILOGO = std::to_array<MotivoRiga>(
    {MotivoRiga::Intestazione, MotivoRiga::Totale, MotivoRiga::Coda, MotivoRiga::FuoriProduzione,
     MotivoRiga::SenzaDati, MotivoRiga::SenzaDescrizione});

// These go into the set as written, without norm_titolo or a length limit, so they must already be
// in normalised form ("quantita" without accent). This is how the two-letter "ml" and "pz" get in.
constexpr auto PAROLE_TITOLO_AGGIUNTE = std::to_array<QStringView>(
    {u"quantita", u"qta", u"omaggio", u"confezione", u"formato", u"gusto", u"contenuto", u"misura",
     u"colore", u"variante", u"totale", u"sconto", u"pezzi", u"peso", u"volume", u"ml", u"note",
     u"pz"});

// Runs of at least `minimo` letters (a to z, à to ù).
template <typename F> void parole(QStringView s, qsizetype minimo, F&& fai) {
    qsizetype i = 0;
    while (i < s.size()) {
        if (!lettera_titolo(s[i])) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < s.size() && lettera_titolo(s[j])) {
            ++j;
        }
        if (j - i >= minimo) {
            fai(s.mid(i, j - i));
        }
        i = j;
    }
}

// Title words of at least four letters, which also count as the start of a longer word.
const std::vector<QString>& radici_titolo() {
    static const std::vector<QString> radici = [] {
        std::vector<QString> r;
        for (const QString& p : PAROLE_TITOLO()) {
            if (p.size() >= 4) {
                r.push_back(p);
            }
        }
        return r;
    }();
    return radici;
}

// "Unnamed: 3", "unnamed 12", "Unnamed:4" (already trimmed and lower-cased).
bool segnaposto_senza_titolo(QStringView t) {
    if (!t.startsWith(u"unnamed")) {
        return false;
    }
    // Skips the seven letters of "unnamed".
    qsizetype i = 7;
    if (i < t.size() && t[i] == u':') {
        ++i;
    }
    if (i < t.size() && t[i] == u' ') {
        ++i;
    }
    // Without a number, "unnamed" or "unnamed:" is kept as a real title.
    if (i == t.size()) {
        return false;
    }
    for (; i < t.size(); ++i) {
        if (!t[i].isDigit()) {
            return false;
        }
    }
    return true;
}

// "Prezzo.1" gives "Prezzo": the point and number the table reader adds to repeated titles.
QStringView senza_numero_ripetuto(QStringView t) {
    qsizetype i = t.size();
    while (i > 0 && t[i - 1].isDigit()) {
        --i;
    }
    // Both the digits and the point are required: "Prezzo 2" stays whole. A title of just ".1"
    // becomes empty, and titoli_normalizzati then drops it.
    if (i < t.size() && i > 0 && t[i - 1] == u'.') {
        return t.left(i - 1);
    }
    return t;
}

// True for an empty text as well. Titles like "100" are dropped because cella_da_titolo also
// accepts a cell that merely contains a title, and a product text can easily contain such a
// number.
bool solo_cifre_e_segni(QStringView t) {
    return std::all_of(t.begin(), t.end(), [](QChar c) {
        return c.isDigit() || c == u'.' || c == u',' || c == u'%' || c == u' ';
    });
}

// Blanks are not allowed, which tells codes from phrases: "AB-12/3" passes, "vedi nota" fails. The
// length test also makes reading the first character valid.
bool codice_semplice(QStringView s) {
    if (s.size() < 2 || s.size() > 25) {
        return false;
    }
    const auto alfanumerico = [](QChar c) {
        return cifra(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    if (!alfanumerico(s[0])) {
        return false;
    }
    return std::all_of(s.begin() + 1, s.end(), [&](QChar c) {
        return alfanumerico(c) || c == u'.' || c == u'_' || c == u'/' || c == u'-';
    });
}

bool e_numero_riga(const QString& s) {
    return prezzo_a_numero(Valore(s)).has_value();
}

// Decides from where the total word stands, since product names can hold one too. Filled cells are
// counted with isEmpty, so the row should hold clean texts.
bool riga_di_totale(const QStringList& r, const ColonneRiconosciute& c) {
    bool una_parola = false;
    bool parola_fuori = false;
    int piene = 0;
    for (int i = 0; i < r.size(); ++i) {
        if (r[i].isEmpty()) {
            continue;
        }
        ++piene;
        if (forse_totale(r[i]) && parola_totale().match(r[i]).hasMatch()) {
            una_parola = true;
            // Without a description column (-1), a hit in any column counts as outside it.
            parola_fuori = parola_fuori || i != c.desc;
        }
    }
    // More than six filled cells, or barcode digits in the barcode column, speak for a product
    // whatever words the row holds.
    if (!una_parola || piene > 6 || cifre_ean(Valore(testo_cella(r, c.barcode))).has_value()) {
        return false;
    }
    const QString& descrizione = testo_cella(r, c.desc);
    // For example an empty description, "Totale" in another column and "120,00" in the price
    // column.
    if (parola_fuori && descrizione.trimmed().isEmpty()) {
        return true;
    }
    // With a filled description the word must open it: "Totale fornitura" goes on to the code
    // check, "Crema effetto totale" is no total.
    if (!forse_totale(descrizione) || !inizia_con_totale().match(descrizione).hasMatch()) {
        return false;
    }
    // A valid code in either column keeps a product whose name happens to begin with a total word.
    for (const int i : {c.barcode, c.codforn}) {
        if (i >= 0 && codice_valido(Valore(testo_cella(r, i)))) {
            return false;
        }
    }
    return true;
}

} // namespace

QString testo_cella(const QString& testo) {
    QString s = testo.trimmed();
    // Trimming has already removed no-break spaces at the ends; these are the inner ones.
    if (s.contains(QChar(0xA0))) {
        s.replace(QChar(0xA0), u' ');
    }
    // The marks must fill the whole cell, so "Nancy" stays. The length test spares longer texts
    // the three comparisons.
    if (s.size() <= 4 && (s.compare(u"nan", Qt::CaseInsensitive) == 0 ||
                          s.compare(u"none", Qt::CaseInsensitive) == 0 ||
                          s.compare(u"nat", Qt::CaseInsensitive) == 0)) {
        return {};
    }
    // at(), not operator[]: the latter would copy the text shared with the table, cell by cell.
    if (s.isEmpty() || !(s.at(0).isDigit() || s.at(0) == u'-')) {
        // Both number forms below start with a digit or a minus, so other texts can leave here.
        return s;
    }
    // A decimal comma reads as a point in both forms below.
    if (const QStringView intera = parte_intera(s); !intera.isEmpty()) {
        return intera.toString();
    }
    // Barcodes that a spreadsheet shows in scientific notation.
    if (forma_esponente(s)) {
        // Works on a copy, because the cell must come back unchanged when the value fails the next
        // test.
        QString punti = s;
        punti.replace(u',', u'.');
        // Below one million the text stays as it is: "1.5E+3" is kept, while "8,001234E+12"
        // becomes "8001234000000".
        if (const auto x = leggi_decimale(punti); x && std::isfinite(*x) && std::fabs(*x) >= 1e6) {
            return testo_intero(std::nearbyint(std::fabs(*x)));
        }
    }
    return s;
}

QString testo_cella(const Valore& v) {
    if (v.vuoto()) {
        return {};
    }
    if (v.e_testo()) {
        return testo_cella(v.testo());
    }
    // Values of other kinds go through their text form, so they get the same clean-up as typed
    // texts.
    return testo_cella(testo_valore(v));
}

// Empty cells are kept in place, so column indexes found on the titles stay valid for the cleaned
// rows.
std::vector<QStringList> righe_da_dataframe(const Tabella& tabella) {
    std::vector<QStringList> righe;
    righe.reserve(tabella.righe.size());
    for (const QStringList& r : tabella.righe) {
        QStringList pulita;
        pulita.reserve(r.size());
        for (const QString& c : r) {
            pulita.append(testo_cella(c));
        }
        righe.push_back(std::move(pulita));
    }
    return righe;
}

// The description comes first, then the extra cells in the order given; an index listed twice adds
// its text twice. "Shampoo", "nan" and "250 ml" should give "Shampoo 250 ml".
QString descrizione_da_riga(const QStringList& riga, int idx_d, const std::vector<int>& extra) {
    QString testo;
    const auto aggiungi = [&](int i) {
        if (i < 0 || i >= riga.size()) {
            return;
        }
        const QString c = riga[i].trimmed();
        if (vuota(c)) {
            return;
        }
        if (!testo.isEmpty()) {
            testo += u' ';
        }
        testo += c;
    };
    aggiungi(idx_d);
    for (const int i : extra) {
        aggiungi(i);
    }
    return da_pulire(testo) ? togli_espositore(testo) : testo;
}

// Tests the filled cells joined into one text, so "Grand" and "Total" in neighbouring cells still
// match. Unlike riga_di_totale it knows no columns, and a total word inside a description counts
// too.
bool riga_di_riepilogo(const QStringList& riga) {
    QString testo;
    int piene = 0;
    for (const QString& c : riga) {
        if (c.isEmpty()) {
            continue;
        }
        if (piene++ > 0) {
            testo += u' ';
        }
        testo += c;
    }
    if (piene < 1 || piene > 5 || !forse_totale(testo)) {
        return false;
    }
    return parola_riepilogo().match(testo.toLower()).hasMatch();
}

// The leftmost matching column wins, whichever of the markers it matches.
int indice_fuori_produzione(const QStringList& colonne) {
    for (int i = 0; i < colonne.size(); ++i) {
        const QString t = norm_titolo(colonne[i]);
        for (const QStringView p : TITOLI_FUORI_PRODUZIONE) {
            if (t.contains(p)) {
                return i;
            }
        }
    }
    return -1;
}

bool e_fuori_produzione(const QString& testo_cella) {
    if (vuota(testo_cella)) {
        return false;
    }
    const QString t = testo_cella.trimmed().toLower();
    return std::find(VALORI_FUORI_PRODUZIONE.begin(), VALORI_FUORI_PRODUZIONE.end(),
                     QStringView(t)) != VALORI_FUORI_PRODUZIONE.end();
}

// `insieme` serves the exact lookup and `elenco` the containment test in cella_da_titolo. The list
// keeps the order of the titles and may hold repeats.
TitoliNormalizzati titoli_normalizzati(const QStringList& titoli) {
    TitoliNormalizzati n;
    for (const QString& titolo : titoli) {
        const QString t = titolo.trimmed();
        if (segnaposto_senza_titolo(t.toLower())) {
            continue;
        }
        // The repeat number is removed before normalising, so "Prezzo.1" and "Prezzo" lead to the
        // same entry.
        const QString norm = norm_titolo(senza_numero_ripetuto(t));
        if (norm.isEmpty() || solo_cifre_e_segni(norm)) {
            continue;
        }
        n.elenco.append(norm);
        n.insieme.insert(norm);
    }
    return n;
}

const QSet<QString>& PAROLE_TITOLO() {
    static const QSet<QString> insieme = [] {
        QSet<QString> s;
        for (const CampoListino& campo : NOMI_CAMPI) {
            for (const QStringView chiave : campo.parole) {
                const QString n = norm_titolo(chiave);
                // The words are views into the local `n`, so they are copied into the set.
                parole(n, 3, [&](QStringView p) { s.insert(p.toString()); });
            }
        }
        for (const QStringView p : PAROLE_TITOLO_AGGIUNTE) {
            s.insert(p.toString());
        }
        return s;
    }();
    return insieme;
}

// Tries the cheapest proof first: an exact title, then a title inside the cell or the cell inside
// a title, then a text made up only of known title words. A cell that reads as a number is never a
// title.
bool cella_da_titolo(const QString& testo_cella, const TitoliNormalizzati& titoli) {
    if (testo_cella.trimmed().isEmpty() || e_numero_riga(testo_cella)) {
        return false;
    }
    const QString n = norm_titolo(testo_cella);
    if (n.isEmpty()) {
        return false;
    }
    if (titoli.insieme.contains(n)) {
        return true;
    }
    // The minimum of three characters on both sides keeps very short texts from matching inside
    // nearly anything.
    if (n.size() >= 3) {
        for (const QString& t : titoli.elenco) {
            if (t.size() >= 3 && (n.contains(t) || t.contains(n))) {
                return true;
            }
        }
    }
    // The limit covers only the word test below; a longer text that contains a title has already
    // been accepted above.
    if (n.size() > 40) {
        return false;
    }
    const QSet<QString>& parole_titolo = PAROLE_TITOLO();
    bool almeno_una = false;
    bool tutte = true;
    // Two-letter words count here, so "ml" passes but an unknown one such as "di" fails the whole
    // cell. The walk cannot be stopped from inside, so after a failure the remaining words are
    // just skipped.
    parole(n, 2, [&](QStringView p) {
        almeno_una = true;
        if (!tutte || parole_titolo.contains(p.toString())) {
            return;
        }
        tutte = std::any_of(radici_titolo().begin(), radici_titolo().end(),
                            [p](const QString& r) { return p.startsWith(r); });
    });
    // A text without any word of two letters is no title, even though nothing in it failed.
    return almeno_una && tutte;
}

bool e_intestazione_ripetuta(const QStringList& celle, const TitoliNormalizzati& titoli,
                             const std::vector<int>& indici_prezzo,
                             const std::vector<int>& indici_barcode) {
    // The cheap tests first: a product row has a price or a barcode.
    for (const int i : indici_prezzo) {
        const QString& c = testo_cella(celle, i);
        if (!c.isEmpty() && e_numero_riga(c)) {
            return false;
        }
    }
    for (const int i : indici_barcode) {
        const QString& c = testo_cella(celle, i);
        if (!c.isEmpty() && cifre_ean(Valore(c)).has_value()) {
            return false;
        }
    }
    // Points at the cells instead of copying them; the pointers are used only while `celle` is
    // alive.
    std::vector<const QString*> piene;
    piene.reserve(static_cast<std::size_t>(celle.size()));
    for (const QString& c : celle) {
        if (!vuota(c)) {
            piene.push_back(&c);
        }
    }
    if (piene.size() < 2) {
        return false;
    }
    // Stop as soon as too many cells are no title for the row to be a header.
    const double massimo_altre = 0.4 * static_cast<double>(piene.size());
    // With 5 filled cells the limit is 2, so the third cell that is no title ends the search. With
    // 2 filled cells the limit is 0.8, so both must be titles.
    std::size_t titoli_trovati = 0;
    std::size_t altre = 0;
    for (const QString* c : piene) {
        if (cella_da_titolo(*c, titoli)) {
            ++titoli_trovati;
        } else if (++altre > massimo_altre) {
            return false;
        }
    }
    return titoli_trovati >= 2 && titoli_trovati >= 0.6 * static_cast<double>(piene.size());
}

// Empty cells say nothing either way, and one odd cell is enough. Indexes of columns that were not
// recognised should be left out of the lists, though -1 would simply read as empty.
bool riga_senza_forma_di_prodotto(const QStringList& celle, const std::vector<int>& indici_codice,
                                  const std::vector<int>& indici_prezzo) {
    for (const int i : indici_codice) {
        const QString& c = testo_cella(celle, i);
        if (!c.isEmpty() && !codice_semplice(c) && !cifre_ean(Valore(c)).has_value()) {
            return true;
        }
    }
    for (const int i : indici_prezzo) {
        const QString& c = testo_cella(celle, i);
        if (!c.isEmpty() && !e_numero_riga(c)) {
            return true;
        }
    }
    return false;
}

const DescrizioneMotivo& descrizione_motivo(MotivoRiga motivo) {
    for (const DescrizioneMotivo& d : MOTIVI_RIGA_SCARTATA) {
        if (d.motivo == motivo) {
            return d;
        }
    }
    // A reason missing from the table gets the texts of its first entry, so a new enum value needs
    // its own line there.
    return MOTIVI_RIGA_SCARTATA.front();
}

// The order of the tests matters, because the first reason that fits is final. `colonne` and
// `idx_fp` must refer to the same column positions as `righe`.
std::vector<std::optional<MotivoRiga>> classifica_righe(const std::vector<QStringList>& righe,
                                                        const ColonneRiconosciute& colonne,
                                                        const QStringList& titoli, int idx_fp) {
    const TitoliNormalizzati norm = titoli_normalizzati(titoli);
    std::vector<int> indici_prezzo, indici_barcode, indici_codice, riconosciute;
    for (const int i : {colonne.prezzo, colonne.costo}) {
        if (i >= 0) {
            indici_prezzo.push_back(i);
        }
    }
    if (colonne.barcode >= 0) {
        indici_barcode.push_back(colonne.barcode);
    }
    // The barcode column is checked as a code as well, so a phrase in it marks the row as oddly
    // formed.
    for (const int i : {colonne.barcode, colonne.codforn}) {
        if (i >= 0) {
            indici_codice.push_back(i);
        }
    }
    for (const int i :
         {colonne.desc, colonne.prezzo, colonne.costo, colonne.barcode, colonne.codforn}) {
        if (i >= 0) {
            riconosciute.push_back(i);
        }
    }

    // An empty entry means product; `senza_forma` marks, among these, the rows that do not look
    // like one.
    std::vector<std::optional<MotivoRiga>> motivi(righe.size());
    std::vector<char> senza_forma(righe.size(), 0);
    std::size_t prodotti = 0;
    std::size_t prodotti_senza_forma = 0;
    for (std::size_t n = 0; n < righe.size(); ++n) {
        const QStringList& r = righe[n];
        const auto piene =
            std::count_if(r.begin(), r.end(), [](const QString& c) { return !vuota(c); });
        // Placeholders do not count as filled. A section title alone in its row therefore ends
        // here as Vuota, and Sezione is left for titles with some other filled cell.
        if (piene <= 1) {
            motivi[n] = MotivoRiga::Vuota;
        } else if (e_intestazione_ripetuta(r, norm, indici_prezzo, indici_barcode)) {
            // Must come before the total test: with no description column, a header holding the
            // title "Totale" could pass for a total.
            motivi[n] = MotivoRiga::Intestazione;
        } else if (riga_di_totale(r, colonne)) {
            motivi[n] = MotivoRiga::Totale;
        } else if (idx_fp >= 0 && e_fuori_produzione(testo_cella(r, idx_fp))) {
            motivi[n] = MotivoRiga::FuoriProduzione;
        } else {
            // Counts only the recognised columns: none filled means no product data, exactly one
            // reads as a section title, two or more make a product.
            const auto riempite = std::count_if(riconosciute.begin(), riconosciute.end(),
                                                [&](int i) { return !vuota(testo_cella(r, i)); });
            if (riempite == 0) {
                motivi[n] = MotivoRiga::SenzaDati;
            } else if (riempite == 1) {
                motivi[n] = MotivoRiga::Sezione;
            } else {
                ++prodotti;
                senza_forma[n] = riga_senza_forma_di_prodotto(r, indici_codice, indici_prezzo);
                prodotti_senza_forma += senza_forma[n];
            }
        }
    }

    // Notes and conditions of sale after the last product that has the form of one.
    if (prodotti >= 10 && static_cast<double>(prodotti_senza_forma) < 0.4 * prodotti) {
        // The search runs only when the list has enough products and few odd ones, since otherwise
        // the form of a row tells little: with 20 products, 8 odd ones already rule it out. The
        // row count stands for "not found".
        std::size_t ultima = righe.size();
        // Decreasing inside the condition lets the unsigned index reach row 0 without wrapping
        // into the loop body.
        for (std::size_t n = righe.size(); n-- > 0;) {
            if (!motivi[n] && !senza_forma[n]) {
                ultima = n;
                break;
            }
        }
        if (ultima < righe.size()) {
            std::size_t ancora = 0;
            bool segnale = false;
            for (std::size_t n = ultima + 1; n < righe.size(); ++n) {
                // Every row still without a reason down here is oddly formed, because `ultima` is
                // the last product with a proper form.
                if (!motivi[n]) {
                    ++ancora;
                } else if (*motivi[n] == MotivoRiga::Intestazione ||
                           *motivi[n] == MotivoRiga::Totale || *motivi[n] == MotivoRiga::Sezione ||
                           *motivi[n] == MotivoRiga::Vuota) {
                    segnale = true;
                }
            }
            // Two odd rows are enough. A single one also needs a header, total, section or empty
            // row near it at the bottom, so an unusual last product is not lost: one odd row
            // directly after the last good one stays a product.
            if (ancora >= 2 || (ancora >= 1 && segnale)) {
                for (std::size_t n = ultima + 1; n < righe.size(); ++n) {
                    // Rows that already have a reason keep it, so the counts still show totals and
                    // empty rows in the tail as such.
                    if (!motivi[n]) {
                        motivi[n] = MotivoRiga::Coda;
                    }
                }
            }
        }
    }
    return motivi;
}

// Products are not counted, and a reason that never occurs has no entry, so readers should use
// find rather than expect every key.
std::map<MotivoRiga, int> conta_motivi(const std::vector<std::optional<MotivoRiga>>& motivi) {
    std::map<MotivoRiga, int> conteggi;
    for (const auto& m : motivi) {
        if (m) {
            ++conteggi[*m];
        }
    }
    return conteggi;
}

// The order comes from ORDINE_RIEPILOGO, not from the map. Empty rows, section titles and repeated
// codes are missing from that list, so they never show up in the sentence even when counted.
QString testo_righe_scartate(const std::map<MotivoRiga, int>& conteggi) {
    QStringList parti;
    for (const MotivoRiga m : ORDINE_RIEPILOGO) {
        const DescrizioneMotivo& d = descrizione_motivo(m);
        const auto it = conteggi.find(m);
        // A count of zero is treated like a missing one, so a map filled in by other means gives
        // no "0 righe".
        if (it == conteggi.end() || it->second <= 0) {
            continue;
        }
        parti.append(
            QStringLiteral("%1 %2").arg(it->second).arg(it->second == 1 ? d.singolare : d.plurale));
    }
    return parti.join(QStringLiteral(", "));
}
