/*
 * Picks a title for the products on a PDF page from the text lines around their code lines. For
 * one card, the lines above the code are filtered by column, size, nearness and wording, and the
 * survivors go into an ordered list of candidates whose first entry is the preferred title. The
 * candidates of a whole page are then compared to find titles that several cards share, and the
 * last step chooses a name not yet given, adding the label above the code or a format where
 * needed. Vertical positions grow downwards, so a smaller y is higher on the page. Cards are told
 * apart by address, so the product passed in must be an element of the card list itself, not a
 * copy.
 */
#include "pdf/lettori/titoli_schede_pdf.h"

#include "pdf/documento/espressioni_pdf.h"
#include "pdf/documento/pdf_base.h"
#include "pdf/documento/pdf_geometria.h"
#include "pdf/lettori/pdf_schede.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

using RE = QRegularExpression;

bool trova_titolo(const RE& re, const QString& testo) {
    return re.match(testo).hasMatch();
}

qsizetype spazi(const QString& t) {
    return t.count(u' ');
}

// The second test demands at least one letter with case: "123" equals its own upper case but is
// not an upper-case title.
bool titolo_maiuscolo(const QString& t) {
    return t.toUpper() == t && t.toLower() != t;
}

int conta_lettere_titolo(const QString& t) {
    int n = 0;
    for (QChar c : t)
        if (lettera_pdf(c))
            ++n;
    return n;
}

// Leading bullets, hyphens, en dashes, asterisks and blanks.
const RE& RE_ATTACCO_ELENCO() {
    static const RE re = crea_espressione_pdf(QStringLiteral(u"^[•·▪●\\-–*\\s]+"));
    return re;
}

// Works on a copy, because QString::remove changes the string in place. The pattern is anchored,
// so bullets and hyphens further inside the text stay.
QString senza_attacco_elenco(const QString& t) {
    QString s = t;
    return s.remove(RE_ATTACCO_ELENCO());
}

// Narrower than the leading-mark pattern above: a hyphen, dash or asterisk at the start does not
// count as a bullet here.
bool inizia_con_puntino(const QString& t) {
    return !t.isEmpty() && QStringView(u"•·▪●").contains(t.at(0));
}

// Leading marks are stripped first, so that a bullet cannot keep a pattern tied to the start of
// the text from matching.
bool non_titolo(const QString& t) {
    return trova_titolo(TESTI_NON_TITOLO(), senza_attacco_elenco(t));
}

bool percentuale(const QString& t) {
    static const RE re = crea_espressione_pdf(QStringLiteral("\\d\\s*%"));
    return trova_titolo(re, t);
}

bool ha_prezzo(const QString& t) {
    return prezzo_da_riga_pdf(t).has_value();
}

bool ha_codice(const QString& t) {
    return !codice_da_riga_pdf(t).isEmpty();
}

// The text's word roots: the first five characters of every word of four or more letters.
std::set<QString> radici(const QString& testo) {
    std::set<QString> r;
    for (const QString& parola : parole_di_lettere_pdf(testo.toLower()))
        if (parola.size() >= 4)
            r.insert(parola.left(5));
    return r;
}

int radici_comuni(const std::set<QString>& a, const std::set<QString>& b) {
    int n = 0;
    for (const QString& r : a)
        n += b.contains(r) ? 1 : 0;
    return n;
}

// True when the two share at least the larger of 1 and half of `base`'s count of roots.
bool condividono_radici(const std::set<QString>& a, const std::set<QString>& b, double base) {
    return radici_comuni(a, b) >= std::max(1.0, base / 2);
}

RecordPosizionato posizione(const ProdottoPDF& p) {
    return posizione_prodotto(p);
}

double distanza_verticale(const RecordPosizionato& a, const RecordPosizionato& b) {
    return distanza_y(PezzoPDF(a), PezzoPDF(b));
}

double tolleranza_14(const RecordPosizionato& a, const RecordPosizionato& b) {
    return tolleranza_y({PezzoPDF(a), PezzoPDF(b)}, 14, 3);
}

// Gives 0 for an empty group to avoid dividing by zero, so callers pass a group with lines in it
// when the centre matters.
double centro_medio(const LineePaginaPDF& gruppo) {
    double somma = 0;
    for (const auto& l : gruppo)
        somma += centro_x_pdf(l);
    return gruppo.empty() ? 0 : somma / static_cast<double>(gruppo.size());
}

// The lowest line (largest top), the first of equals.
const RigaTestoPDF* piu_bassa(const LineePaginaPDF& linee) {
    const RigaTestoPDF* migliore = nullptr;
    for (const auto& l : linee)
        if (!migliore || l.y > migliore->y)
            migliore = &l;
    return migliore;
}

// The stable sort leaves lines at equal distance in the order they had, which keeps the candidate
// order repeatable.
void per_vicinanza(LineePaginaPDF& linee, const RecordPosizionato& codice) {
    std::stable_sort(linee.begin(), linee.end(), [&](const RigaTestoPDF& a, const RigaTestoPDF& b) {
        return distanza_verticale(a, codice) < distanza_verticale(b, codice);
    });
}

// Reading order: top to bottom, then left to right for exactly equal tops. Lines whose tops differ
// by a fraction are ordered by that fraction, not by x.
void dall_alto(LineePaginaPDF& linee) {
    std::stable_sort(linee.begin(), linee.end(), [](const RigaTestoPDF& a, const RigaTestoPDF& b) {
        return a.y < b.y || (a.y == b.y && a.x < b.x);
    });
}

QString unisci(const LineePaginaPDF& linee) {
    QStringList testi;
    for (const auto& l : linee)
        testi << l.t;
    return testi.join(u' ').simplified();
}

// The lists hold copies of lines, so the address test alone would miss the same line met through
// another list; text, position and size identify it then.
bool stessa_riga_testo(const RigaTestoPDF& a, const RigaTestoPDF& b) {
    return &a == &b || (a.t == b.t && a.x == b.x && a.y == b.y && a.size == b.size);
}

bool in_elenco(const LineePaginaPDF& linee, const RigaTestoPDF& riga) {
    return std::any_of(linee.begin(), linee.end(),
                       [&](const RigaTestoPDF& l) { return stessa_riga_testo(l, riga); });
}

// A candidate's text as it enters the list, or "" when it may not enter.
QString pulisci_candidato(const QString& grezzo) {
    static const RE e_iniziale = crea_espressione_pdf(QStringLiteral("^(?:ed|e)(?:\\s+|$)"));
    static const RE percento_iniziale = crea_espressione_pdf(QStringLiteral("^\\d{1,2}\\s*%"));
    static const RE contiene = crea_espressione_pdf(QStringLiteral("^contiene\\b"));
    QString t = senza_attacco_elenco(grezzo.simplified());
    t.remove(e_iniziale);
    t = togli_dicitura_titolo_pdf(t);
    if (t.isEmpty() || trova_titolo(RE_ETICHETTA_SPURIA_PDF(), t) ||
        trova_titolo(TESTI_NON_TITOLO(), t) || trova_titolo(TESTI_CORPO_SCHEDA(), t) ||
        sembra_frase_pdf(t) || trova_titolo(percento_iniziale, t) || t.contains(u'<') ||
        t.contains(u'>') || trova_titolo(contiene, t) || solo_dimensioni_scheda_pdf(t))
        return {};
    return t;
}

// Ordered list of candidates, best first. Entries added through aggiungi are cleaned and skipped
// when the same text is already there, so a text keeps the rank of its first appearance; the
// comparison respects case.
struct Elenco {
    QStringList testi;
    void aggiungi(const QString& grezzo) {
        const QString t = pulisci_candidato(grezzo);
        if (!t.isEmpty() && !testi.contains(t))
            testi << t;
    }
};

// The set must already hold lower-case names, since only the name looked up is lowered here.
bool dato(const QSet<QString>& dati_minuscoli, const QString& nome) {
    return dati_minuscoli.contains(nome.toLower());
}

} // namespace

// Finds a measure anywhere in the text, such as "12,5 x 3" or "10 cm"; it does not say that the
// text is nothing but a measure.
const QRegularExpression& RE_DIMENSIONI_SCHEDA_PDF() {
    static const RE re = crea_espressione_pdf(
        QStringLiteral(u"ø|Ø|serbatoio|\\b\\d+(?:[.,]\\d+)?\\s*[x×]\\s*\\d+(?:[.,]\\d+)?|"
                       u"\\b\\d+(?:[.,]\\d+)?\\s*(?:cm|mm)\\b"));
    return re;
}

// Anchored at both ends, so it takes a bare quantity such as "250 ml" or a bare date, while "Crema
// 250 ml" does not match.
const QRegularExpression& RE_ETICHETTA_SPURIA_PDF() {
    static const RE re = crea_espressione_pdf(QStringLiteral(
        "^(?:\\d+(?:[.,]\\d+)?\\s*(?:g|kg|mg|ml|l|cl|pz|pezzi|filtri|capsule|compresse)\\b\\.?|"
        "\\d{1,2}[/.\\-]\\d{1,2}[/.\\-]\\d{2,4})\\s*$"));
    return re;
}

// A line without a right edge (x2 of 0) has width 0 and passes. Without a page width, the larger
// of x2 and 500 stands in for it. On a page 600 wide the limit is 252; on one 400 wide, 0.42 gives
// 168 and the floor of 180 applies.
bool riga_troppo_larga_pdf(const RecordPosizionato& riga) {
    const double larghezza = riga.x2 != 0 ? riga.x2 - riga.x : 0;
    const double pagina = riga.pw != 0 ? riga.pw : std::max(riga.x2, 500.0);
    return larghezza > std::max(180.0, 0.42 * pagina);
}

// Tells descriptive text from a name. Empty text counts as descriptive, so callers need no
// separate check for it.
bool testo_di_scheda_non_nome_pdf(const QString& testo) {
    static const RE inizio = crea_espressione_pdf(QStringLiteral("^(?:durata|profilo)\\b"));
    static const QStringList legami = {"e", "ed", "di", "per", "a"};
    static const QStringList finali = {"ante", "anti", "ente", "enti", "ivo", "iva", "ivi", "ive",
                                       "oso",  "osa",  "osi",  "ose",  "ica", "ico", "ici", "iche"};
    const QString t = testo.simplified();
    if (t.isEmpty() || t.startsWith(u'&') || trova_titolo(inizio, t))
        return true;
    // Eight blanks mean nine words, as the text has been simplified to single blanks; with a full
    // stop, four words are enough.
    const qsizetype n = spazi(t);
    if (n >= 8 || (t.contains(u'.') && n >= 3))
        return true;
    QStringList parole;
    for (const QString& p : parole_di_lettere_pdf(t))
        if (!legami.contains(p.toLower()))
            parole << p.toLower();
    // One word alone is not judged by its ending, since a single-word name may well end like an
    // adjective. "Idratante e lenitiva" leaves two words after the link word is dropped, ending in
    // "ante" and "iva", and is taken as description.
    if (parole.size() < 2)
        return false;
    return std::all_of(parole.begin(), parole.end(), [](const QString& p) {
        return std::any_of(finali.begin(), finali.end(),
                           [&](const QString& f) { return p.endsWith(f); });
    });
}

// Recognises a one-word line that finishes the phrase of the line above, such as "karité" under
// "con mandorle e". Such a word would make a misleading title on its own.
bool coda_di_frase_pdf(const RigaTestoPDF& riga, const LineePaginaPDF& linee) {
    // Built without the case-insensitive option, so a line ending in a capital "E", as in
    // "Vitamina E", is not taken for an unfinished phrase. The Unicode option keeps an accented
    // letter before the "e" from counting as a word boundary.
    static const RE fine =
        RE(QStringLiteral("(?:\\be|\\bed|,)\\s*$"), RE::UseUnicodePropertiesOption);
    if (parole_di_lettere_pdf(riga.t).size() != 1)
        return false;
    // The reach is two line sizes, at least 14: a line of size 10 looks up to 20 above itself, and
    // one without a size is treated as size 8, giving 16.
    const double limite = std::max(14.0, 2 * (riga.size > 0 ? riga.size : 8));
    const RigaTestoPDF* sopra = nullptr;
    for (const auto& l : linee) {
        if (stessa_riga_testo(l, riga))
            continue;
        const double su = riga.y - l.y;
        if (su > 0 && su <= limite && std::abs(l.x - riga.x) <= 40 && (!sopra || l.y > sopra->y))
            sopra = &l;
    }
    return sopra && trova_titolo(fine, sopra->t);
}

// Decides whether a line below a title may be joined to it.
bool sottotitolo_scheda_pdf(const QString& testo) {
    static const RE continua =
        crea_espressione_pdf(QStringLiteral("^(?:& |di |del |della |dello |dei |degli )"));
    static const RE e_commerciale = crea_espressione_pdf(QStringLiteral("^[&\\s]+"));
    static const RE non_seconda = crea_espressione_pdf(
        QStringLiteral(u"^(?:(?:l'|l’|un'|un’|con |per |il |la |le |i |gli )[\\p{L}\\p{N}]|"
                       u"(?:olio|spray|crema|kit|acqua|diffusore|candela|body|contiene)\\b)"));
    // An opening such as "di " or "& " can only continue something, so it is accepted before the
    // length and wording tests below, which do not apply to it.
    QString t = testo.simplified();
    if (trova_titolo(continua, t))
        return true;
    // Must come before the descriptive-text test, which rejects whatever starts with "&". It
    // serves forms such as "&Argan", which lack the blank the first pattern asks for.
    t.remove(e_commerciale);
    if (t.isEmpty() || sembra_frase_pdf(t) || nome_botanico_pdf(t) ||
        trova_titolo(TESTI_NON_TITOLO(), t) || testo_di_scheda_non_nome_pdf(t))
        return false;
    if (trova_titolo(RE_DICITURA_TITOLO_PDF(), QStringLiteral(" ") + t))
        return false;
    if (spazi(t) > 5)
        return false;
    return !trova_titolo(non_seconda, t);
}

// True when a text has a measure in it and, once measures, measure words and signs are removed, no
// three letters in a row remain. "12x5 cm" loses "12x5", then the "m", leaving "c", so it is
// dimensions only; "Vaso 12 cm" leaves "Vaso" and is not.
bool solo_dimensioni_scheda_pdf(const QString& testo) {
    static const RE segni = crea_espressione_pdf(QStringLiteral(u"[\\d.,:;/\\-–—x×høml]+"));
    static const RE parole = crea_espressione_pdf(
        QStringLiteral(u"\\b(?:serbatoio|dimensioni|diametro|altezza|capacità)\\b"));
    QString t = testo.simplified();
    if (!trova_titolo(RE_DIMENSIONI_SCHEDA_PDF(), t))
        return false;
    // The measure words go before the runs of measure letters, which would otherwise cut them
    // ("dimensioni" losing its "m") and leave them standing as words.
    t.remove(RE_DIMENSIONI_SCHEDA_PDF());
    t.remove(parole);
    t.remove(segni);
    return !tre_lettere_di_fila_pdf(t);
}

// Decides whether a line belongs to the column of this product's code, judging by the codes of the
// other cards at about the same height. The checks run from the firmest to the loosest, and the
// first that decides ends the function.
bool titolo_in_colonna_pdf(const RecordPosizionato& riga, const ProdottoPDF& prodotto,
                           const SchedePaginaPDF& schede) {
    const RecordPosizionato codice = posizione(prodotto);
    // Runs for every line above every card of a page: the other cards are walked in place.
    auto per_altre = [&](auto&& fai) {
        for (const auto& s : schede)
            if (&s != &prodotto && fai(posizione(s)))
                return true;
        return false;
    };
    // Another code at a similar height starting inside the line's span means the line stretches
    // over several columns, like a section heading. This runs before the same-column test, which
    // could otherwise accept such a line.
    if (per_altre([&](const RecordPosizionato& a) {
            return std::abs(a.y - codice.y) <= 60 && a.x > riga.x + 3 && a.x < riga.x2 - 3;
        }))
        return false;
    if (stessa_colonna_pdf(riga, codice))
        return true;
    // Neighbours are measured from 8 left of the code, with a margin of 20, so codes starting
    // almost level with this one set no column border.
    const double inizio = codice.x - 8;
    std::optional<double> limite_destro;
    std::optional<double> bordo_sinistro;
    // The callback returns false throughout so that the walk visits all the other cards; returning
    // true would stop it before the nearest neighbours are known.
    per_altre([&](const RecordPosizionato& a) {
        if (std::abs(a.y - codice.y) <= 60) {
            if (a.x > inizio + 20)
                limite_destro = limite_destro ? std::min(*limite_destro, a.x) : a.x;
            if (a.x < inizio - 20)
                bordo_sinistro = bordo_sinistro ? std::max(*bordo_sinistro, a.x) : a.x;
        }
        return false;
    });
    // The left border is halfway to the nearest code on the left, while the right border is the
    // next code's own start. With codes at 100, 300 and 500, the middle card takes centres from
    // 200 up to, but not including, 500.
    if (bordo_sinistro)
        bordo_sinistro = (*bordo_sinistro + codice.x) / 2;
    const double centro = centro_x_pdf(riga);
    const double al_codice = std::abs(centro - centro_x_pdf(codice));
    // A code whose centre is more than 12 closer to the line claims it. The margin keeps a near
    // tie from taking the line away from this card.
    if (per_altre([&](const RecordPosizionato& a) {
            return std::abs(a.y - codice.y) <= 80 &&
                   std::abs(centro - centro_x_pdf(a)) + 12 < al_codice;
        }))
        return false;
    if (bordo_sinistro && centro < *bordo_sinistro)
        return false;
    // With no neighbour on one side, a fixed reach replaces the missing border. On the left it is
    // 160 when both sides are open, but 80 when a column follows on the right.
    if (!limite_destro)
        return (bordo_sinistro || centro >= inizio - 160) &&
               centro <= std::max(codice.x2, codice.x) + 180;
    return (bordo_sinistro || centro >= inizio - 80) && centro < *limite_destro;
}

// Separates product names from section headings by repetition: on a page with several cards, the
// size used for names tends to occur more than once. The result is empty only when the input is,
// because each doubtful case returns the input unchanged.
LineePaginaPDF senza_titoli_di_sezione(const LineePaginaPDF& grandi, const LineePaginaPDF& linee,
                                       const SchedePaginaPDF& schede, double soglia) {
    if (schede.size() < 2 || grandi.size() < 2)
        return grandi;
    std::vector<double> insieme;
    for (const auto& l : linee)
        if (l.size >= soglia && l.t.size() >= 3 && l.t.size() <= 60 && !sembra_frase_pdf(l.t) &&
            !non_titolo(l.t) && !testo_font_barre_pdf(l.t))
            insieme.push_back(l.size);
    // The line itself is normally among the sizes counted, so a result of 2 means one other line
    // of similar size. For size 20 the margin is 1.6.
    auto ripetizioni = [&](const RigaTestoPDF& l) {
        const double scarto = std::max(0.6, 0.08 * l.size);
        return std::count_if(insieme.begin(), insieme.end(),
                             [&](double s) { return std::abs(s - l.size) <= scarto; });
    };
    LineePaginaPDF ripetute;
    for (const auto& g : grandi)
        if (ripetizioni(g) >= 2)
            ripetute.push_back(g);
    if (ripetute.empty())
        return grandi;
    auto intestazione = [](const RigaTestoPDF& l) {
        return titolo_maiuscolo(l.t) && l.t.contains(u' ');
    };
    // Upper-case lines of several words look like headings and do not set the name size, unless
    // all the repeated lines are of that kind; then they are the only evidence there is.
    const bool tutte_intestazioni = std::all_of(ripetute.begin(), ripetute.end(), intestazione);
    double misura_nome = 0;
    for (const auto& r : ripetute)
        if (tutte_intestazioni || !intestazione(r))
            misura_nome = std::max(misura_nome, r.size);
    LineePaginaPDF tenute;
    for (const auto& g : grandi) {
        const bool vicina = std::abs(g.size - misura_nome) <= std::max(1.0, 0.15 * misura_nome);
        // A size met once is still kept while it is below 1.3 times the name size. With names at
        // 14, lines from 11.9 to 16.1 stay, a lone 18 stays and a lone 24 is dropped.
        const bool sola_piccola = ripetizioni(g) < 2 && g.size < 1.3 * misura_nome;
        if (vicina || sola_piccola)
            tenute.push_back(g);
    }
    return tenute.empty() ? grandi : tenute;
}

// Looks for a name inside a block of body text: climbs from the lowest line while the lines stay
// close together, then takes the largest ones. Returns an empty string when the block shows no
// clear difference in size.
QString nome_dal_corpo_pdf(const LineePaginaPDF& sopra) {
    LineePaginaPDF utili;
    for (const auto& l : sopra)
        if (l.size > 0 && !testo_font_barre_pdf(l.t) && tre_lettere_di_fila_pdf(l.t))
            utili.push_back(l);
    if (utili.size() < 2)
        return {};
    std::stable_sort(utili.begin(), utili.end(),
                     [](const RigaTestoPDF& a, const RigaTestoPDF& b) { return a.y > b.y; });
    LineePaginaPDF pila{utili.front()};
    for (size_t i = 1; i < utili.size(); ++i) {
        const RigaTestoPDF& ultima = pila.back();
        const RigaTestoPDF& prossima = utili[i];
        // The gap runs from the bottom of the upper line to the top of the lower one; without a
        // bottom edge, top plus size replaces it.
        const double fondo = prossima.y2 != 0 ? prossima.y2 : prossima.y + prossima.size;
        const double misura = ultima.size > 0 ? ultima.size : 8;
        if (ultima.y - fondo > std::max(16.0, 1.15 * misura))
            break;
        pila.push_back(prossima);
    }
    if (pila.size() < 2)
        return {};
    double massima = 0;
    for (const auto& l : pila)
        massima = std::max(massima, l.size);
    // At least one line must be 1.5 smaller than the largest, or nothing marks the name off from
    // the text around it. With sizes 9, 9, 12 and 12 the limit is 10.5, and the two lines at 12
    // form the name.
    if (std::none_of(pila.begin(), pila.end(),
                     [&](const RigaTestoPDF& l) { return l.size <= massima - 1.5; }))
        return {};
    LineePaginaPDF nome;
    for (const auto& l : pila)
        if (l.size >= massima - 0.4)
            nome.push_back(l);
    // The pile was gathered from the bottom up, so it must be put back in reading order before
    // joining.
    dall_alto(nome);
    const QString testo = unisci(nome);
    if (composizione_non_nome_pdf(testo) || testo_di_scheda_non_nome_pdf(testo) ||
        conta_lettere_titolo(testo) < 3)
        return {};
    return testo;
}

// Collects up to three lines set like the code, with nearly the same size and left edge, directly
// above it. The climb ends at the first wide gap or at a line that cannot be part of a label.
QString etichetta_sopra_codice_pdf(const ProdottoPDF& prodotto, const LineePaginaPDF& linee) {
    static const RE fine =
        crea_espressione_pdf(QStringLiteral("^(?:non acquistabile|\\*|dimensioni|cm\\d)"));
    const RecordPosizionato codice = posizione(prodotto);
    const double misura = codice.size > 0 ? codice.size : 7;
    LineePaginaPDF stile;
    for (const auto& l : linee)
        if (codice.y - l.y > 0.5 && std::abs(l.size - misura) <= 0.6 &&
            std::abs(l.x - codice.x) <= 6)
            stile.push_back(l);
    std::stable_sort(stile.begin(), stile.end(),
                     [](const RigaTestoPDF& a, const RigaTestoPDF& b) { return a.y > b.y; });
    QStringList prese;
    double precedente = codice.y;
    for (const auto& l : stile) {
        // With size 7 the largest step is 10.15. From a code at 200, lines at 191 and 182 are
        // taken, and one at 165 ends the climb. Steps run from the last accepted line, not from
        // the code.
        if (precedente - l.y > 1.45 * misura)
            break;
        // A line of dimensions is left out of the label but still moves the reference up, so the
        // text above it remains reachable.
        if (solo_dimensioni_scheda_pdf(l.t)) {
            precedente = l.y;
            continue;
        }
        if (trova_titolo(TESTI_SALTATI_PDF(), l.t) || trova_titolo(TESTI_NON_TITOLO(), l.t) ||
            trova_titolo(TESTI_CORPO_SCHEDA(), l.t) || ha_prezzo(l.t) || ha_codice(l.t) ||
            solo_codice_pdf(l.t) || trova_titolo(fine, l.t))
            break;
        // Lines arrive from the bottom up; prepending restores reading order.
        prese.prepend(l.t);
        precedente = l.y;
        if (prese.size() == 3)
            break;
    }
    const QString etichetta = prese.join(u' ').simplified();
    if (etichetta.size() < 4 || etichetta.size() > 90 || !tre_lettere_di_fila_pdf(etichetta))
        return {};
    return etichetta;
}

// Chooses between the label and the large title, in an order that matters: an empty side first,
// then unusable texts, containment and shared words. It returns one of the two texts and does not
// join them; if both are empty, the result is empty.
QString combina_etichetta_titolo_pdf(const QString& etichetta_grezza,
                                     const QString& titolo_grezzo) {
    static const RE millimetri = crea_espressione_pdf(QStringLiteral(u"ø|Ø|\\d\\s*mm\\b"));
    const QString etichetta = etichetta_grezza.simplified();
    const QString titolo = titolo_grezzo.simplified();
    if (titolo.isEmpty())
        return etichetta;
    if (etichetta.isEmpty())
        return titolo;
    if (trova_titolo(millimetri, etichetta) || titolo.contains(etichetta, Qt::CaseInsensitive))
        return titolo;
    if (sembra_frase_pdf(titolo) || trova_titolo(TESTI_NON_TITOLO(), titolo) ||
        inizia_con_puntino(titolo))
        return etichetta;
    // When the label already includes the title, its extra words are worth keeping only if they
    // carry a format; otherwise the shorter title wins.
    if (etichetta.contains(titolo, Qt::CaseInsensitive))
        return trova_titolo(RE_FORMATO_PDF(), etichetta) ? etichetta : titolo;
    if (trova_titolo(RE_DIMENSIONI_SCHEDA_PDF(), etichetta))
        return titolo;
    // Enough common roots mean both texts name the same thing, and the longer one says more.
    // "Crema mani karité" and "Crema viso" share one root, and half of the smaller count, 2, asks
    // for one, so the longer text is returned.
    const auto r_etichetta = radici(etichetta);
    const auto r_titolo = radici(titolo);
    if (!r_etichetta.empty() && !r_titolo.empty() &&
        condividono_radici(r_etichetta, r_titolo,
                           static_cast<double>(std::min(r_etichetta.size(), r_titolo.size()))))
        return etichetta.size() > titolo.size() ? etichetta : titolo;
    return titolo;
}

// Builds the ranked candidates for one card, from large title lines down to any line above the
// code. The numbered steps depend on their order: candidates are ranked by when they enter the
// list, and later steps use what earlier ones left in the working lists.
CandidatiTitoloPDF candidati_titolo_pdf(const ProdottoPDF& prodotto, const LineePaginaPDF& linee,
                                        const SchedePaginaPDF& schede) {
    static const RE articolo_lungo = crea_espressione_pdf(QStringLiteral(
        u"^(?:l'|l’|un'|un’|il |la |le |i |gli |un |una |lo |con |per |nel |nella |dal |dalla )"));
    static const RE contiene = crea_espressione_pdf(QStringLiteral("^(?:contiene\\b|con \\p{L})"));
    static const RE continuazione =
        crea_espressione_pdf(QStringLiteral("^\\s*(?:& |di |del |della |dello |dei |degli )"));
    const RecordPosizionato codice = posizione(prodotto);

    // 1. The lines above the code line that belong to the card.
    LineePaginaPDF sopra;
    for (const auto& l : linee)
        if (codice.y - l.y > 0.5 && !riga_troppo_larga_pdf(l) &&
            titolo_in_colonna_pdf(l, prodotto, schede) && !ha_prezzo(l.t) && !ha_codice(l.t) &&
            !solo_codice_pdf(l.t) && tre_lettere_di_fila_pdf(l.t) && !testo_font_barre_pdf(l.t))
            sopra.push_back(l);

    // 2. The large-line threshold.
    double somma = 0;
    int quante = 0;
    for (const auto& l : linee)
        if (l.size > 0) {
            somma += l.size;
            ++quante;
        }
    const double media = quante > 0 ? somma / quante : 10;
    // An average size of 10 gives a threshold of 12; an average of 8 would give 9.6, so the floor
    // of 11 applies. The average covers the whole page, not just this card.
    const double soglia = std::max(11.0, 1.2 * media);

    // 3. Large lines.
    LineePaginaPDF grandi;
    for (const auto& l : sopra)
        if (l.size >= soglia && l.t.size() >= 3 && l.t.size() <= 60 && !sembra_frase_pdf(l.t) &&
            !non_titolo(l.t) && !inizia_con_puntino(l.t) && !percentuale(l.t) &&
            !solo_dimensioni_scheda_pdf(l.t))
            grandi.push_back(l);
    // Kept before the nearness filter, because the chain test and the search for the start of a
    // broken title need large lines that the filter may remove.
    const LineePaginaPDF tutte_grandi = grandi;

    // 4. The cards above, nearest first.
    std::vector<RecordPosizionato> schede_sopra;
    for (const auto& s : schede) {
        const RecordPosizionato a = posizione(s);
        if (&s != &prodotto && std::abs(a.x - codice.x) <= 6 && a.y < codice.y)
            schede_sopra.push_back(a);
    }
    std::stable_sort(
        schede_sopra.begin(), schede_sopra.end(),
        [](const RecordPosizionato& a, const RecordPosizionato& b) { return a.y > b.y; });

    // 5. Nearness, chained through the cards above for large lines.
    auto vicina = [&](const RigaTestoPDF& l, bool catena) {
        if (schede.size() < 2)
            return true;
        if (distanza_verticale(l, codice) <= tolleranza_14(l, codice))
            return true;
        if (!catena)
            return false;
        // A line just under one at least 1.3 times larger is probably the second line of a
        // heading, so it may not be handed down the stack of cards.
        for (const auto& g : tutte_grandi) {
            const double su = l.y - g.y;
            if (g.size >= 1.3 * l.size && su > 0 && su <= 2.2 * g.size)
                return false;
        }
        // Lets a column of variants share the title at its top. With codes at 300, 260 and 220 and
        // a title close above the one at 220, the steps of 40 are within 80, so the card at 300
        // reaches it too. A wider gap ends the chain, as does a card that is not below the line.
        double precedente = codice.y;
        for (const auto& s : schede_sopra) {
            if (precedente - s.y > 80 || s.y <= l.y)
                break;
            if (distanza_verticale(l, s) <= tolleranza_14(l, s))
                return true;
            precedente = s.y;
        }
        return false;
    };

    // 6. Near large lines without section titles.
    {
        LineePaginaPDF vicine;
        for (const auto& g : grandi)
            if (vicina(g, true))
                vicine.push_back(g);
        grandi = senza_titoli_di_sezione(vicine, linee, schede, soglia);
    }

    // 7. Small lines.
    LineePaginaPDF piccole;
    for (const auto& l : sopra) {
        const qsizetype n = spazi(l.t);
        // Lines above the threshold are left out only while large lines exist. If the previous
        // step removed them all, a line of that size can still enter here.
        if (l.size < 8.5 || (!grandi.empty() && l.size >= soglia) || l.t.size() < 3 ||
            l.t.size() > 52 || n > 6)
            continue;
        if ((l.t.size() > 40 || n > 5) && trova_titolo(articolo_lungo, l.t))
            continue;
        if (l.t.endsWith(u'.') || trova_titolo(contiene, l.t) || inizia_con_puntino(l.t) ||
            percentuale(l.t) || sembra_frase_pdf(l.t) || non_titolo(l.t) || nome_botanico_pdf(l.t))
            continue;
        if (vicina(l, false))
            piccole.push_back(l);
    }

    // 8. and 9.
    if (grandi.empty())
        grandi = piccole;
    auto maiuscole_con_spazio = [](const RigaTestoPDF& l) {
        return titolo_maiuscolo(l.t) && l.t.contains(u' ');
    };
    if (!grandi.empty()) {
        // Upper-case headings give way as soon as one line of another kind is present; that line
        // remains, so the list cannot become empty.
        if (std::any_of(grandi.begin(), grandi.end(),
                        [&](const RigaTestoPDF& l) { return !maiuscole_con_spazio(l); })) {
            std::erase_if(grandi, maiuscole_con_spazio);
        } else if (!piccole.empty() && schede.size() >= 2) {
            const RigaTestoPDF bassa = *piu_bassa(grandi);
            const double scarto = std::max(1.0, 0.08 * bassa.size);
            const auto simili = std::count_if(linee.begin(), linee.end(), [&](const auto& l) {
                return l.t.size() >= 3 && l.t.size() <= 60 &&
                       std::abs(l.size - bassa.size) <= scarto;
            });
            // All large lines are headings here. If their size is not repeated on the page and the
            // small lines sit well below, the heading belongs to a section and the small lines
            // name the card.
            if (simili < 2 && piu_bassa(piccole)->y - bassa.y > std::max(8.0, bassa.size))
                grandi = piccole;
        }
    }

    Elenco elenco;
    // 10. The title group.
    if (!grandi.empty()) {
        // A copy, since it may be replaced below by a line from a list that ends with its block.
        // The lowest line is only the starting point for finding the title.
        RigaTestoPDF vicina_al_codice = *piu_bassa(grandi);
        {
            LineePaginaPDF maggiori;
            for (const auto& g : grandi) {
                const double su = vicina_al_codice.y - g.y;
                const double misura = g.size > 0 ? g.size : 12;
                // A clearly larger line shortly above is preferred to the lowest one. With a line
                // of size 12 at 150 and one of size 18 at 110, the distance of 40 is within 54 and
                // the size is 6 greater, so the group forms around the upper line.
                if (su > 1 && su <= std::max(48.0, 3 * misura) &&
                    g.size >= vicina_al_codice.size + 3 && spazi(g.t) <= 6 && !g.t.endsWith(u'.'))
                    maggiori.push_back(g);
            }
            if (!maggiori.empty())
                vicina_al_codice = *piu_bassa(maggiori);
        }
        // The reference line comes from the large list and matches itself, so the group has at
        // least one line; the calls to front below rely on that. Around size 20 it gathers lines
        // within 24 vertically and 3.6 in size.
        LineePaginaPDF gruppo;
        for (const auto& g : grandi)
            if (std::abs(g.y - vicina_al_codice.y) <= std::max(3.0, 1.2 * vicina_al_codice.size) &&
                std::abs(g.size - vicina_al_codice.size) <=
                    std::max(1.0, 0.18 * vicina_al_codice.size))
                gruppo.push_back(g);
        dall_alto(gruppo);
        double misura_gruppo = 0;
        for (const auto& g : gruppo)
            misura_gruppo = std::max(misura_gruppo, g.size);
        // A group whose lines all open with words like "di" or "&" lacks its beginning. The
        // nearest fitting line above is searched among the large lines saved before filtering and
        // put in front.
        if (std::all_of(gruppo.begin(), gruppo.end(),
                        [&](const RigaTestoPDF& g) { return trova_titolo(continuazione, g.t); })) {
            const double cima = gruppo.front().y;
            const double centro = centro_medio(gruppo);
            LineePaginaPDF prima;
            for (const auto& g : tutte_grandi) {
                const double su = cima - g.y;
                if (!in_elenco(gruppo, g) && !g.t.startsWith(u'&') && su > 0 &&
                    su <= std::max(1.9 * misura_gruppo, 26.0) &&
                    std::abs(g.size - misura_gruppo) <= std::max(1.0, 0.18 * misura_gruppo) &&
                    std::abs(centro_x_pdf(g) - centro) <= 70)
                    prima.push_back(g);
            }
            if (!prima.empty())
                gruppo.insert(gruppo.begin(), *piu_bassa(prima));
        }
        // Botanical names are dropped from the title unless nothing else is there, so this cannot
        // empty the group.
        if (!std::all_of(gruppo.begin(), gruppo.end(),
                         [](const RigaTestoPDF& g) { return nome_botanico_pdf(g.t); }))
            std::erase_if(gruppo, [](const RigaTestoPDF& g) { return nome_botanico_pdf(g.t); });
        if (!gruppo.empty()) {
            double fondo_cime = gruppo.front().y;
            for (const auto& g : gruppo)
                fondo_cime = std::max(fondo_cime, g.y);
            const double centro = centro_medio(gruppo);
            LineePaginaPDF tutto = gruppo;
            for (const auto& l : sopra) {
                const double giu = l.y - fondo_cime;
                // Adds subtitles just below the title, measured from the lowest top in the group.
                // For size 20 the reach is 32 and the smallest accepted size is 13.
                if (giu >= 3 && giu <= std::max(1.6 * misura_gruppo, 22.0) &&
                    std::abs(centro_x_pdf(l) - centro) <= 50 && l.size >= 0.65 * misura_gruppo &&
                    sottotitolo_scheda_pdf(l.t) && !in_elenco(tutto, l))
                    tutto.push_back(l);
            }
            dall_alto(tutto);
            elenco.aggiungi(unisci(tutto));
        }
    }

    // 11. and 12. Every large line, nearest first.
    {
        // These follow the joined title as fallbacks. When the group was a single line, its text
        // is already listed and is not added again.
        LineePaginaPDF ordinate = grandi;
        per_vicinanza(ordinate, codice);
        for (const auto& g : ordinate)
            elenco.aggiungi(g.t);
    }
    // Taken before the label and the smaller nearby lines are added, so they do not count. Moving
    // the body name to the front later leaves this number as it is.
    const int n_grandi = static_cast<int>(elenco.testi.size());

    // 13. The label above the code.
    const QString etichetta = etichetta_sopra_codice_pdf(prodotto, linee);
    if (!etichetta.isEmpty())
        elenco.aggiungi(etichetta);

    // 14. Very near lines.
    {
        LineePaginaPDF vicinissime;
        for (const auto& l : sopra) {
            if (l.t.size() < 4 || l.t.size() > 90 || l.size < 6 || nome_botanico_pdf(l.t))
                continue;
            if (sovrapposizione_y(PezzoPDF(l), PezzoPDF(codice)) ||
                distanza_verticale(l, codice) <= std::max(3.0, 2.8 * std::max(l.size, codice.size)))
                vicinissime.push_back(l);
        }
        // Without a label, the nearby lines are first offered joined in reading order, since a
        // name may be split over several lines; then they are offered singly, nearest first.
        if (vicinissime.size() >= 2 && etichetta.isEmpty()) {
            LineePaginaPDF in_ordine = vicinissime;
            dall_alto(in_ordine);
            elenco.aggiungi(unisci(in_ordine));
        }
        per_vicinanza(vicinissime, codice);
        for (const auto& l : vicinissime)
            if (!coda_di_frase_pdf(l, linee))
                elenco.aggiungi(l.t);
    }

    // 15. Near lines.
    {
        LineePaginaPDF vicine;
        for (const auto& l : sopra)
            if (l.t.size() >= 5 && l.t.size() <= 90 && l.size >= 6.5 &&
                distanza_verticale(l, codice) <= std::max(3.0, 8 * std::max(l.size, codice.size)))
                vicine.push_back(l);
        per_vicinanza(vicine, codice);
        for (const auto& l : vicine)
            if (!coda_di_frase_pdf(l, linee))
                elenco.aggiungi(l.t);
    }

    // 16. The name from the body, when the card has no title of 14 points or more.
    {
        const QString corpo = nome_dal_corpo_pdf(sopra);
        // A line counts as a page heading when other cards more than 15 below it stand in at least
        // two bands 100 wide: codes at x 40 and 320 fall in bands 0 and 3. Such a line must not
        // stop the body name from being used.
        auto intestazione = [&](const RigaTestoPDF& l) {
            std::set<int> colonne;
            for (const auto& s : schede) {
                const RecordPosizionato a = posizione(s);
                if (&s != &prodotto && a.y > l.y + 15)
                    colonne.insert(static_cast<int>(std::floor(a.x / 100)));
            }
            return colonne.size() >= 2;
        };
        const bool titolo_scheda = std::any_of(grandi.begin(), grandi.end(), [&](const auto& g) {
            return g.size >= 14 && !intestazione(g);
        });
        if (!corpo.isEmpty() && !titolo_scheda) {
            // Any earlier entry is removed so that the name appears once, at the front. It goes
            // straight into the list, without the cleaning that aggiungi applies.
            elenco.testi.removeAll(corpo);
            elenco.testi.prepend(corpo);
        }
    }

    // 17. The lowest line above as the last resort.
    if (elenco.testi.isEmpty()) {
        if (const RigaTestoPDF* bassa = piu_bassa(sopra))
            elenco.testi << bassa->t.simplified();
    }
    return {elenco.testi, n_grandi};
}

// Finds first candidates held by at least two cards, leaving out cards without large titles. The
// names come back in lower case, so lookups must lower theirs too.
QSet<QString> titoli_condivisi_pdf(const std::vector<CandidatiTitoloPDF>& candidati) {
    std::map<QString, int> conti;
    for (const auto& c : candidati)
        if (c.grandi >= 1 && !c.candidati.isEmpty())
            ++conti[c.candidati.front().toLower()];
    QSet<QString> condivisi;
    for (const auto& [titolo, n] : conti)
        if (n >= 2)
            condivisi.insert(titolo);
    return condivisi;
}

// Works out the candidates of all cards just for this answer. A caller that also needs them for
// naming can build them once and use the overload above.
QSet<QString> titoli_condivisi_pdf(const SchedePaginaPDF& schede, const LineePaginaPDF& linee) {
    std::vector<CandidatiTitoloPDF> candidati;
    for (const auto& s : schede)
        candidati.push_back(candidati_titolo_pdf(s, linee, schede));
    return titoli_condivisi_pdf(candidati);
}

QString titolo_per_prodotto_pdf(const ProdottoPDF& prodotto, const LineePaginaPDF& linee,
                                const QStringList& nomi_dati, const SchedePaginaPDF& schede,
                                const QSet<QString>& condivisi) {
    return titolo_per_prodotto_pdf(prodotto, linee, nomi_dati, condivisi,
                                   candidati_titolo_pdf(prodotto, linee, schede));
}

// Chooses the final name, comparing with the names already given without regard to case. The given
// names are only read here; the chosen one is not added to them.
QString titolo_per_prodotto_pdf(const ProdottoPDF& prodotto, const LineePaginaPDF& linee,
                                const QStringList& nomi_dati, const QSet<QString>& condivisi,
                                const CandidatiTitoloPDF& candidati) {
    QSet<QString> dati;
    for (const QString& n : nomi_dati)
        dati.insert(n.toLower());
    const QStringList& lista = candidati.candidati;

    if (candidati.grandi > 0 && !lista.isEmpty()) {
        const QString& titolo = lista.front();
        const QString etichetta = etichetta_sopra_codice_pdf(prodotto, linee);
        // A title shared by several cards does not identify this one, so the label is brought in.
        // With the shared title "Candela profumata", the label "Candela lavanda" has one of its
        // two roots and is used alone, while "Lavanda" gives "Lavanda Candela profumata".
        if (condivisi.contains(titolo.toLower()) && !etichetta.isEmpty()) {
            const auto r_titolo = radici(titolo);
            QString nome;
            if (etichetta.contains(titolo, Qt::CaseInsensitive) ||
                (!r_titolo.empty() && condividono_radici(r_titolo, radici(etichetta),
                                                         static_cast<double>(r_titolo.size()))))
                nome = etichetta;
            else if (trova_titolo(RE_DIMENSIONI_SCHEDA_PDF(), etichetta))
                nome = titolo;
            else
                nome = etichetta + u' ' + titolo;
            if (!dato(dati, nome))
                return nome;
        }
        // Reached when the title is not shared, when there is no label, or when the name built
        // above is already taken.
        const QString combinato = combina_etichetta_titolo_pdf(etichetta, titolo);
        if (!combinato.isEmpty() && !dato(dati, combinato))
            return combinato;
    }

    QStringList extra;
    for (const QString& e : {prodotto.formato.trimmed(), prodotto.codforn.trimmed()})
        if (!e.isEmpty())
            extra << e;

    // A taken first candidate is extended with the format, then with codforn, before weaker
    // candidates are tried, because the best title with a suffix says more than a distant line.
    if (!lista.isEmpty() && dato(dati, lista.front()) &&
        (candidati.grandi > 0 || lista.size() > 1)) {
        for (const QString& e : extra) {
            const QString nome = lista.front() + u' ' + e;
            if (!dato(dati, nome))
                return nome;
        }
    }
    for (const QString& c : lista)
        if (!solo_dimensioni_scheda_pdf(c) && !dato(dati, c))
            return c;
    // Covers the single candidate without large titles that the block above passes over, and
    // otherwise repeats a name already found taken.
    if (!extra.isEmpty() && !lista.isEmpty()) {
        const QString nome = lista.front() + u' ' + extra.front();
        if (!dato(dati, nome))
            return nome;
    }
    // The last resort may return a name already given, so the result is not guaranteed to be
    // unique; it is empty only when there are no candidates.
    return lista.isEmpty() ? QString() : lista.front();
}
