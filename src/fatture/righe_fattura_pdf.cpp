/*
 * Rebuilds goods rows from the positioned words of a PDF. Words are grouped into visual lines, a
 * header line yields the column positions, and with these a line is split into cells that
 * riga_da_celle turns into a row; riga_pdf_fallback instead reads a row from the bare tokens,
 * without columns. riga_da_celle and parse_sku_riga check quantity, price, discount and amount
 * against each other and let calibra_numeri_riga choose another pair of numbers when they
 * disagree. The tests at the end tell goods from totals and notes, and accoda_riga applies
 * riga_merce_ok before it stores a row. Apart from compiled patterns nothing is kept between
 * calls.
 */
#include "fatture/righe_fattura_pdf.h"

#include "core/prezzi_codici.h"
#include "fatture/vocabolario_fattura.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

std::optional<double> numero_tok_fattura_pdf(const QString& t) {
    return numero_fattura(Valore(t));
}

bool combacia_righe_fattura_pdf(const QRegularExpression& re, const QString& t) {
    return re.match(t).hasMatch();
}

// Allows for the error of binary fractions, so a value that is whole but for such an error still
// counts as whole.
bool e_intero_righe_fattura_pdf(double x) {
    return std::abs(x - std::round(x)) <= 0.000001;
}

// A whole word of 12 to 14 digits.
const QRegularExpression& re_barcode_righe_fattura_pdf() {
    static const QRegularExpression re(QStringLiteral(R"((?<![\w])(\d{12,14})(?![\w]))"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Two to four digits, "/" and two digits at the start of a word (a date or a lot: 25/03).
const QRegularExpression& re_data_corta_righe_fattura_pdf() {
    static const QRegularExpression re(QStringLiteral(R"(^\d{2,4}/\d{2})"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// A separator and three final digits, as in "1.250" or "0,125"; sembra_prezzo_tok uses it to rule
// out a price in cents.
const QRegularExpression& re_migliaia_righe_fattura_pdf() {
    static const QRegularExpression re(QStringLiteral(R"([.,]\d{3}$)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& re_centesimi_righe_fattura_pdf() {
    static const QRegularExpression re(QStringLiteral(R"([.,]\d{2}$)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// The display forms that stand for a VAT code rather than a rate.
bool e_iva_speciale_righe_fattura_pdf(const QString& t) {
    const QString su = t.toUpper();
    if (IVA_SPECIALI().contains(su)) {
        return true;
    }
    // The map's keys are compared in upper case above; its display values are compared here
    // exactly as written.
    for (auto it = IVA_SPECIALI().cbegin(); it != IVA_SPECIALI().cend(); ++it) {
        if (it.value() == t) {
            return true;
        }
    }
    return false;
}

// True when a token is the VAT of a row: a rate in display form or a VAT code.
bool e_token_iva_righe_fattura_pdf(const QString& t) {
    const QString f = formatta_iva(Valore(t));
    return (!f.isEmpty() && f.endsWith(u'%')) || e_iva_speciale_righe_fattura_pdf(f) ||
           IVA_SPECIALI().contains(t.toUpper());
}

// A column the header lacks and a column without words both give an empty list, so callers need no
// separate test.
QStringList parole_di_righe_fattura_pdf(const ParoleColonne& dx, const QString& ruolo) {
    const auto it = dx.find(ruolo);
    return it == dx.end() ? QStringList() : it->second;
}

// The heading of the VAT summary that follows the goods table ("Riepilogo IVA", "Castelletto
// IVA", "RIEPILOGO ALIQUOTE").
const QRegularExpression& re_titolo_riepilogo_righe_fattura_pdf() {
    static const QRegularExpression re(QStringLiteral(R"(^(?:riepilogo|castelletto)\b)"),
                                       QRegularExpression::UseUnicodePropertiesOption |
                                           QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A word that starts the totals area: its heading, a total, the taxable amount or the tax.
const QRegularExpression& re_inizio_totali_righe_fattura_pdf() {
    static const QRegularExpression re(
        QStringLiteral(
            R"(^(?:riepilogo|castelletto|totale|totali|imponibil\w*|imposta|imposte)\b)"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool tolleranza_torna_righe_fattura_pdf(double qta, double pu, double f, double tot) {
    return std::abs(qta * pu * f - tot) <= 0.02 + 0.004 * std::abs(tot);
}

} // namespace

// ---- Word lines -------------------------------------------------------------------------------

std::vector<LineaParole> linee_parole(const std::vector<ParolaPDF>& parole) {
    std::vector<LineaParole> linee;
    if (parole.empty()) {
        return linee;
    }
    std::vector<double> altezze;
    altezze.reserve(parole.size());
    for (const ParolaPDF& p : parole) {
        // The floor keeps words of no or negative height from pulling the median towards zero.
        altezze.push_back(std::max(0.6, p.y1 - p.y0));
    }
    std::sort(altezze.begin(), altezze.end());
    const double mediana = altezze[altezze.size() / 2];
    // About half the usual word height, held between 2.6 and 7.0: a median of 10 gives 4.8, one of
    // 4 gives 2.6 and one of 20 gives 7.0.
    const double tolleranza = std::max(2.6, std::min(7.0, 0.48 * mediana));

    std::vector<ParolaPDF> ordinate = parole;
    // Sorting by top edge lets one pass build the lines, since a word then needs comparing with
    // the current line alone.
    std::stable_sort(ordinate.begin(), ordinate.end(), [](const ParolaPDF& a, const ParolaPDF& b) {
        return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0;
    });
    LineaParole corrente;
    double riferimento = 0;
    auto chiudi = [&] {
        // The words arrived by height, so slight differences in their tops may have mixed the
        // reading order; cells and tokens need it from left to right.
        std::stable_sort(corrente.begin(), corrente.end(),
                         [](const ParolaPDF& a, const ParolaPDF& b) { return a.x0 < b.x0; });
        linee.push_back(std::move(corrente));
        // A moved-from vector has no guaranteed content, so it is emptied before the next line
        // uses it.
        corrente.clear();
    };
    for (const ParolaPDF& p : ordinate) {
        if (!corrente.empty() && std::abs(p.y0 - riferimento) <= tolleranza) {
            corrente.push_back(p);
            // The reference follows the words, so a slightly slanted line stays whole. With a
            // tolerance of 4.8, tops at 100 and 103 move it to 101.5, and a word at 105 still
            // joins although it is 5 away from the first.
            riferimento = (riferimento + p.y0) / 2;
            continue;
        }
        if (!corrente.empty()) {
            chiudi();
        }
        corrente.push_back(p);
        riferimento = p.y0;
    }
    // The loop closes a line only when the next one begins, so the last is still open here; it
    // cannot be empty because `parole` was not.
    chiudi();
    return linee;
}

QStringList tokens(const LineaParole& linea) {
    QStringList t;
    for (const ParolaPDF& p : linea) {
        if (!p.testo.trimmed().isEmpty()) {
            t << p.testo;
        }
    }
    return t;
}

bool sembra_fattura_pdf(const QString& testo, int righe_merce) {
    // A credit note is an invoice document too: its own words stand where "fattura" would.
    const QString t = testo.left(12000);
    // Two conditions must hold: a word that names the document, and a sign of quantities. At least
    // two goods rows already found replace the quantity heading.
    const bool parola_fattura = combacia_righe_fattura_pdf(RE_FATTURA_PDF(), t) ||
                                combacia_righe_fattura_pdf(RE_COPIA_SDI(), t) ||
                                combacia_righe_fattura_pdf(RE_NOTA_CREDITO(), t);
    const bool quantita = combacia_righe_fattura_pdf(RE_QTA_PDF(), t) ||
                          combacia_righe_fattura_pdf(RE_QTA_EXTRA(), t) || righe_merce >= 2;
    if (!parola_fattura || !quantita) {
        return false;
    }
    // A price list can mention invoices further on, so its opening decides: "listino" in the first
    // 900 characters rejects the text unless that same part also names an invoice, an analogue
    // copy or a credit note.
    const QString inizio = testo.left(900);
    const QString basso = inizio.toLower();
    return !(basso.contains(u"listino") && !basso.contains(u"fattura") &&
             !basso.contains(u"copia analogica") &&
             !combacia_righe_fattura_pdf(RE_NOTA_CREDITO(), inizio));
}

// ---- Header -----------------------------------------------------------------------------------

QString norm_header(const QString& s) {
    // ruolo_header and the other header tests compare with this form, so their words must be
    // written in it: lower case, without these accents, with punctuation as single spaces. "Q.tà"
    // becomes "q ta" and "U.M." becomes "u m".
    QString t = s.toLower();
    t.replace(u'à', u'a').replace(u'ì', u'i');
    for (const QChar c : {QChar(u'°'), QChar(u'.'), QChar(u'/'), QChar(u','), QChar(u'’'),
                          QChar(u'\''), QChar(u'\n'), QChar(u'\r')}) {
        t.replace(c, u' ');
    }
    return t.simplified();
}

// The first test that fits wins, so their order carries meaning. "Codice EAN" must reach the
// barcode test before the code test, and "Prezzo netto" is a unit price while "Netto" alone is the
// row's amount. A new word has to be checked against the tests above it.
QString ruolo_header(const QString& testo) {
    const QString n = norm_header(testo);
    auto e_una = [&n](std::initializer_list<const char16_t*> voci) {
        return std::any_of(voci.begin(), voci.end(),
                           [&n](const char16_t* v) { return n == QStringView(v); });
    };
    auto contiene = [&n](std::initializer_list<const char16_t*> voci) {
        return std::any_of(voci.begin(), voci.end(),
                           [&n](const char16_t* v) { return n.contains(QStringView(v)); });
    };
    // A text longer than 40 characters is taken for a sentence, not a column title.
    if (n.isEmpty() || n.size() > 40) {
        return {};
    }
    if (contiene({u"barcode", u"ean", u"gtin", u"codice a barre"})) {
        return QStringLiteral("barcode");
    }
    if (contiene({u"quantit", u"q ta", u"qta", u"colli", u"pezzi", u"qty"})) {
        return QStringLiteral("qta");
    }
    // "unita" must match whole here; as a mere part it would also catch "unitario", which belongs
    // to the unit price below.
    if (e_una({u"um", u"u m", u"u d m", u"udm", u"unita", u"unita misura"}) ||
        n.startsWith(u"u m") || n.startsWith(u"u d")) {
        return QStringLiteral("um");
    }
    if ((n.contains(u"tipo") && n.contains(u"vend")) || n == u"tipo") {
        return QStringLiteral("tipo");
    }
    if (contiene({u"unitar", u"val unit", u"p unit", u"pr unit", u"costo unit"})) {
        return QStringLiteral("pu");
    }
    if (contiene({u"prz", u"prezzo", u"p unit", u"val unit"}) && n.contains(u"netto")) {
        return QStringLiteral("pu");
    }
    if (n.startsWith(u"imponibil") || n.contains(u"prezzo tot") ||
        e_una({u"importo", u"totale riga"})) {
        return QStringLiteral("tot");
    }
    if (n == u"netto") {
        return QStringLiteral("tot");
    }
    // The added space lets "sc" match at the end of the title as well as before another word.
    if (e_una({u"sconti", u"sconto"}) || (n + u' ').contains(u"sc ")) {
        return QStringLiteral("sconto");
    }
    if (e_una({u"iva", u"i v a", u"aliq", u"aliquota", u"c iva", u"% iva"})) {
        return QStringLiteral("iva");
    }
    if (n.startsWith(u"descriz") ||
        e_una({u"prodotto", u"denominazione", u"articolo descrizione"})) {
        return QStringLiteral("desc");
    }
    if (e_una({u"lotto", u"n lotto", u"nr lotto"})) {
        return QStringLiteral("lotto");
    }
    if (e_una({u"articolo", u"codice", u"cod", u"art", u"sku", u"rif", u"cod art", u"codice art",
               u"nr", u"n r", u"num"})) {
        return QStringLiteral("codice");
    }
    // The bare word comes last, when the longer titles with "prezzo" have had their turn.
    if (n == u"prezzo") {
        return QStringLiteral("pu");
    }
    return {};
}

std::optional<ColonneTestata> colonne_testata(const LineaParole& linea) {
    std::vector<const ParolaPDF*> parole;
    for (const ParolaPDF& p : linea) {
        if (!p.testo.trimmed().isEmpty()) {
            parole.push_back(&p);
        }
    }
    if (parole.size() < 3) {
        return std::nullopt;
    }
    QStringList testi;
    for (const ParolaPDF* p : parole) {
        testi << p->testo;
    }
    // A line is a header only if it names a quantity, a code or description, and a money column
    // together; ordinary text seldom has all three.
    const QString n = norm_header(testi.join(u' '));
    const bool quantita =
        n.contains(u"quantit") || n.contains(u" qta") || n.contains(u"q ta") || n.endsWith(u"qta");
    const bool codice = n.contains(u"codice") || n.contains(u"articolo") || n.contains(u"descriz");
    const bool denaro = n.contains(u"iva") || n.contains(u"imponibile") || n.contains(u"prezzo") ||
                        n.contains(u"importo") || n.contains(u"unitar");
    if (!quantita || !codice || !denaro) {
        return std::nullopt;
    }
    MappaColonne mappa;
    MappaColonne destre;
    QString appena_letto; // the role recorded by the step before, for titles such as
                          // "Prezzo unitario" whose later words name it again
    size_t i = 0;
    while (i < parole.size()) {
        QString ruolo = ruolo_header(parole[i]->testo);
        size_t passo = 1;
        // A word without a role of its own is tried with the next one: "Val." says nothing, but
        // "Val. unit." gives the unit price, and both words are then consumed.
        if (ruolo.isEmpty() && i + 1 < parole.size()) {
            ruolo = ruolo_header(parole[i]->testo + u' ' + parole[i + 1]->testo);
            passo = 2;
        }
        // The first title for a role fixes its column; a later one does not move it.
        if (!ruolo.isEmpty() && !mappa.count(ruolo)) {
            mappa[ruolo] = parole[i]->x0;
            // The right edge comes from the last word of the title, which celle_da_linea_destra
            // needs for numbers set flush right.
            destre[ruolo] = parole[i + passo - 1]->x1;
            appena_letto = ruolo;
            i += passo;
        } else {
            if (!ruolo.isEmpty() && passo == 1 && ruolo == appena_letto) {
                // In "Prezzo unitario" the first word already gives the unit price; the second
                // names the same role, so it only widens the column to the right.
                destre[ruolo] = std::max(destre[ruolo], parole[i]->x1);
            } else {
                // Another word in between ends the title, so a repetition further along the line
                // cannot stretch the column.
                appena_letto.clear();
            }
            // One word is skipped even after a pair was tried, so the second word still gets its
            // own turn.
            ++i;
        }
    }
    // The line's text can mention a quantity without any word or pair having given that column a
    // position, and a row cannot be read without it.
    if (!mappa.count(QStringLiteral("qta"))) {
        return std::nullopt;
    }
    return ColonneTestata{std::move(mappa), std::move(destre)};
}

std::optional<MappaColonne> testata_tabella(const LineaParole& linea) {
    std::optional<ColonneTestata> colonne = colonne_testata(linea);
    if (!colonne) {
        return std::nullopt;
    }
    return std::move(colonne->sinistre);
}

// ---- Line cells ---------------------------------------------------------------------------------

std::optional<double> x_taglio(const MappaColonne& cols) {
    std::optional<double> minimo;
    for (const char* ruolo : {"tipo", "um", "qta"}) {
        const auto it = cols.find(QString::fromLatin1(ruolo));
        if (it != cols.end() && (!minimo || it->second < *minimo)) {
            minimo = it->second;
        }
    }
    if (!minimo) {
        return std::nullopt;
    }
    return *minimo - 10;
}

// The nearest column by distance; on a tie the one that comes first in COLONNE_DX stays. The
// result is empty only when `cols` has none of those columns.
QString colonna_dx(double x, const MappaColonne& cols) {
    QString scelta;
    double migliore = 0;
    for (const QStringView ruolo : COLONNE_DX) {
        const auto it = cols.find(ruolo.toString());
        if (it == cols.end()) {
            continue;
        }
        const double d = std::abs(x - it->second);
        if (scelta.isEmpty() || d < migliore) {
            scelta = it->first;
            migliore = d;
        }
    }
    return scelta;
}

namespace {

// Left of the cut the code and the description; right of it each word under the column that
// `colonna` names for it.
template <typename Colonna>
CelleLinea celle_con(const LineaParole& linea, std::optional<double> taglio,
                     const Colonna& colonna) {
    CelleLinea c;
    QStringList sinistra;
    bool codice_trovato = false;
    for (const ParolaPDF& p : linea) {
        if (p.testo.trimmed().isEmpty()) {
            continue;
        }
        // A number set flush right under a narrower title starts left of the cut when it is
        // wide ("10,000" under "Qta"); reaching under the title, it is that column's number,
        // not the description's last word.
        const bool sotto_il_titolo =
            taglio && p.x1 > *taglio + 10 && numero_tok_fattura_pdf(p.testo).has_value();
        if (!taglio || (p.x0 < *taglio && !sotto_il_titolo)) {
            if (!codice_trovato) {
                // Before the code, words that look like a row number are skipped; after it the
                // same kind of word belongs to the description.
                if (combacia_righe_fattura_pdf(RE_RIGA_N(), p.testo)) {
                    continue;
                }
                c.sku = p.testo;
                codice_trovato = true;
            } else {
                sinistra << p.testo;
            }
            continue;
        }
        const QString ruolo = colonna(p);
        if (!ruolo.isEmpty()) {
            c.dx[ruolo] << p.testo;
        }
    }
    c.desc = sinistra.join(u' ');
    return c;
}

} // namespace

// Compares left edges with left edges, which suits columns whose content starts under its title.
CelleLinea celle_da_linea(const LineaParole& linea, const MappaColonne& cols) {
    return celle_con(linea, x_taglio(cols),
                     [&cols](const ParolaPDF& p) { return colonna_dx(p.x0, cols); });
}

// Takes each column to run from its title's start to the next title, and picks the one `x` falls
// in. With titles at 300, 360 and 420, an `x` of 410 belongs to the second, while colonna_dx would
// pick the third. An `x` left of all titles gets the leftmost column.
QString colonna_dx_campata(double x, const MappaColonne& cols) {
    QString scelta;
    double inizio = 0;
    QString prima;
    double prima_x = 0;
    for (const QStringView ruolo : COLONNE_DX) {
        const auto it = cols.find(ruolo.toString());
        if (it == cols.end()) {
            continue;
        }
        if (prima.isEmpty() || it->second < prima_x) {
            prima = it->first;
            prima_x = it->second;
        }
        if (it->second <= x && (scelta.isEmpty() || it->second > inizio)) {
            scelta = it->first;
            inizio = it->second;
        }
    }
    return scelta.isEmpty() ? prima : scelta;
}

CelleLinea celle_da_linea_campata(const LineaParole& linea, const MappaColonne& cols) {
    return celle_con(linea, x_taglio(cols),
                     [&cols](const ParolaPDF& p) { return colonna_dx_campata(p.x1, cols); });
}

// The cut still comes from the left edges; only the choice of column compares right edges, for
// tables whose numbers end where their titles end.
CelleLinea celle_da_linea_destra(const LineaParole& linea, const MappaColonne& cols,
                                 const MappaColonne& destre) {
    return celle_con(linea, x_taglio(cols),
                     [&destre](const ParolaPDF& p) { return colonna_dx(p.x1, destre); });
}

// ---- Numbers of a row ---------------------------------------------------------------------------

std::optional<double> primo_numero(const QStringList& parole) {
    for (const QString& p : parole) {
        // A percentage is a discount or a tax rate, so it must not be taken for a quantity, a
        // price or an amount.
        if (p.endsWith(u'%')) {
            continue;
        }
        if (const auto x = numero_tok_fattura_pdf(p)) {
            return x;
        }
    }
    return std::nullopt;
}

QString um_in(const QStringList& parole) {
    for (const QString& p : parole) {
        if (e_um(p)) {
            return p;
        }
    }
    return {};
}

// The threshold means a true quantity of 1000 or more also answers yes, so callers use this with a
// second sign before they discard the number.
bool e_lotto_o_anno(double x) {
    return e_intero_righe_fattura_pdf(x) && x >= 1000;
}

QString barcode_da_testo(const QString& testo) {
    const QRegularExpressionMatch m = re_barcode_righe_fattura_pdf().match(testo);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString pulisci_desc_testata(const QString& s) {
    QString d = s;
    d.replace(RE_PULISCI_DESC(), QStringLiteral(" "));
    return senza_trattini_ai_bordi(d.simplified());
}

// One factor per word, not one for the whole row. "30%+10%" written as a single word gives 0.7 x
// 0.9 = 0.63; the same discounts in two words give 0.7 and 0.9 separately.
std::vector<double> fattori_sconto(const QStringList& parole) {
    std::vector<double> fattori;
    for (const QString& parola : parole) {
        QString w = parola;
        w.remove(u' ');
        if (combacia_righe_fattura_pdf(RE_SCONTO_COMPOSTO(), w)) {
            QString senza = w;
            senza.remove(u'%');
            double f = 1;
            bool valido = true;
            for (const QString& parte : senza.split(u'+')) {
                const auto p = numero_tok_fattura_pdf(parte);
                // One part out of range voids the whole word. 100 is excluded because a factor of
                // 0 would make any price agree with an amount of zero; riga_da_celle recognises
                // free goods on its own.
                if (!p || *p <= 0 || *p >= 100) {
                    valido = false;
                    break;
                }
                f *= 1 - *p / 100;
            }
            if (valido) {
                fattori.push_back(f);
            }
            continue;
        }
        // A bare number is not a discount here, since it could be a price; calibra_numeri_riga
        // accepts it only from its `extra` words.
        if (w.endsWith(u'%')) {
            const auto p = numero_tok_fattura_pdf(w);
            if (p && *p > 0 && *p < 100) {
                fattori.push_back(1 - *p / 100);
            }
        }
    }
    return fattori;
}

bool aritmetica_torna(std::optional<double> qta, std::optional<double> pu,
                      std::optional<double> tot, const std::vector<double>& fattori) {
    if (!qta || *qta == 0 || !pu || !tot) {
        return false;
    }
    // The plain product is tried first, then each factor by itself: 10 x 5.00 against 45.00 fails
    // alone and agrees with the factor 0.9. A missing value or a zero quantity counts as
    // disagreement, which sends the callers on to calibra_numeri_riga.
    if (tolleranza_torna_righe_fattura_pdf(*qta, *pu, 1, *tot)) {
        return true;
    }
    return std::any_of(fattori.begin(), fattori.end(), [&](double f) {
        return tolleranza_torna_righe_fattura_pdf(*qta, *pu, f, *tot);
    });
}

std::optional<std::pair<double, double>> calibra_numeri_riga(std::optional<double> qta,
                                                             const QStringList& parole,
                                                             const QStringList& extra) {
    if (!qta) {
        return std::nullopt;
    }
    std::vector<double> valori;
    for (const QString& p : parole) {
        if (p.trimmed().isEmpty() || combacia_righe_fattura_pdf(RE_SCONTO_COMPOSTO(), p) ||
            p.endsWith(u'%') || !combacia_righe_fattura_pdf(RE_NUM(), p)) {
            continue;
        }
        if (const auto x = numero_tok_fattura_pdf(p)) {
            valori.push_back(*x);
        }
    }
    if (valori.size() < 2) {
        return std::nullopt;
    }
    std::vector<double> fattori = fattori_sconto(parole);
    // No discount is tried last, so a pair explained by a discount printed in the row is
    // preferred.
    fattori.push_back(1);
    for (const QString& e : extra) {
        const auto p = numero_tok_fattura_pdf(e);
        if (p && *p > 0 && *p < 100) {
            fattori.push_back(1 - *p / 100);
        }
    }
    for (const double f : fattori) {
        std::optional<std::pair<double, double>> migliore;
        for (size_t i = 0; i < valori.size(); ++i) {
            for (size_t j = 0; j < valori.size(); ++j) {
                const double tot = valori[i];
                const double pu = valori[j];
                // The pair must use two different positions, not two different values: with a
                // quantity of 1 the price and the amount may be equal.
                if (i == j || tot <= 0 || pu <= 0 ||
                    !tolleranza_torna_righe_fattura_pdf(*qta, pu, f, tot)) {
                    continue;
                }
                // Several pairs may fit the same factor; the one with the largest amount is kept.
                if (!migliore || tot > migliore->second) {
                    migliore = std::make_pair(pu, tot);
                }
            }
        }
        // The first factor with a fitting pair ends the search, so the order of `fattori` outranks
        // the size of the amount.
        if (migliore) {
            return migliore;
        }
    }
    return std::nullopt;
}

// ---- Row from cells -----------------------------------------------------------------------------

std::optional<RigaFattura> riga_da_celle(const QString& sku, const QString& desc,
                                         const ParoleColonne& dx) {
    // The code test comes first: a line without a plausible code gives no row, whatever numbers it
    // holds.
    if (!e_sku(sku) || desc.toLower().startsWith(u"iva ")) {
        return std::nullopt;
    }
    const QStringList tipo = parole_di_righe_fattura_pdf(dx, QStringLiteral("tipo"));
    const QStringList um = parole_di_righe_fattura_pdf(dx, QStringLiteral("um"));
    const QStringList qta_p = parole_di_righe_fattura_pdf(dx, QStringLiteral("qta"));
    const QStringList pu_p = parole_di_righe_fattura_pdf(dx, QStringLiteral("pu"));
    const QStringList sconto = parole_di_righe_fattura_pdf(dx, QStringLiteral("sconto"));
    const QStringList tot_p = parole_di_righe_fattura_pdf(dx, QStringLiteral("tot"));
    const QStringList iva_p = parole_di_righe_fattura_pdf(dx, QStringLiteral("iva"));
    const QStringList barcode_p = parole_di_righe_fattura_pdf(dx, QStringLiteral("barcode"));

    const QString insieme = (tipo + sconto + pu_p + tot_p + QStringList{desc}).join(u' ').toLower();
    // Without spaces "100 %" is found as well as "100%".
    QString senza_spazi = insieme;
    senza_spazi.remove(u' ');
    bool omaggio =
        combacia_righe_fattura_pdf(RE_SCONTO_MERCE(), insieme) || senza_spazi.contains(u"100%");
    // In the discount column a bare 100 has the same meaning as "100%".
    for (const QString& s : sconto) {
        const auto x = numero_tok_fattura_pdf(s);
        if (x && *x == 100) {
            omaggio = true;
        }
    }

    std::optional<double> qta = primo_numero(qta_p);
    QString unita = um_in(um);
    // The unit may have landed in the quantity column, as when "10" and "PZ" stand close together.
    if (unita.isEmpty()) {
        unita = um_in(qta_p);
    }
    std::optional<double> pu = primo_numero(pu_p);
    std::optional<double> tot = primo_numero(tot_p);

    // A whole number from 1000 up in the quantity column, with a small whole number first under
    // the price, means the columns slipped by one. With 2025 under the quantity and "12 3,50"
    // under the price, the quantity becomes 12 and the price 3.50. Without a further number the
    // price stays as it was.
    if (qta && e_lotto_o_anno(*qta) && pu && e_intero_righe_fattura_pdf(*pu) && *pu >= 1 &&
        *pu <= 499) {
        qta = pu;
        if (const auto dopo = primo_numero(pu_p.mid(1))) {
            pu = dopo;
        }
    }

    // A free row is left out because its amount is set to zero below and could not agree with its
    // price.
    if (!omaggio) {
        // The three columns are searched together, so a number that fell under a neighbouring
        // title can still be found.
        const QStringList parole = pu_p + sconto + tot_p;
        if (!aritmetica_torna(qta, pu, tot, fattori_sconto(parole))) {
            if (const auto coppia = calibra_numeri_riga(qta, parole, sconto)) {
                pu = coppia->first;
                tot = coppia->second;
            }
        }
    }

    QString iva = iva_p.isEmpty() ? QString() : formatta_iva(Valore(iva_p.last()));
    if (iva.isEmpty()) {
        // An exemption code can stand under the discount title. Only these codes are taken from
        // there, because a percentage in that column is a discount and not a tax rate.
        for (auto it = sconto.crbegin(); it != sconto.crend(); ++it) {
            const QString f = formatta_iva(Valore(*it));
            if (f == u"FC" || f == u"N1" || f == u"N2" || f == u"N3" || f == u"N4") {
                iva = f;
                break;
            }
        }
    }

    const QString basso = desc.toLower();
    if (basso.contains(u"materiale prom") || basso.contains(u"fc iva") || iva == u"FC") {
        tot = tot.value_or(0);
        pu = pu.value_or(0);
        omaggio = true;
    }
    if (omaggio) {
        // The amount becomes zero but a printed price is kept; esito_fattura still counts it in
        // the list-price value.
        tot = 0;
        pu = pu.value_or(0);
    }
    // Tested this late because the shift above can still replace the quantity.
    if (!qta || *qta == 0) {
        return std::nullopt;
    }

    RigaFattura r;
    r.sku = sku;
    // Three sources in order: the code itself, the barcode column with its words joined in case
    // the digits were split, and last a long number inside the description as it was before
    // cleaning.
    if (combacia_righe_fattura_pdf(RE_EAN(), sku)) {
        r.barcode = sku;
    } else if (const QString unito = barcode_p.join(QString());
               !barcode_p.isEmpty() && combacia_righe_fattura_pdf(RE_EAN(), unito)) {
        r.barcode = unito;
    } else {
        r.barcode = barcode_da_testo(desc);
    }
    r.desc = pulisci_desc_testata(desc);
    r.qta = qta;
    r.um = unita;
    r.prezzo_unitario = pu;
    r.totale = tot;
    r.iva = iva;
    r.omaggio = omaggio || (tot && *tot <= 0);
    return r;
}

// ---- Row grammars -------------------------------------------------------------------------------

std::optional<RigaFattura> riga_pdf_fallback(const QStringList& toks) {
    if (toks.isEmpty() || combacia_righe_fattura_pdf(RE_NON_RIGA(), toks.join(u' '))) {
        return std::nullopt;
    }
    const QString primo = toks.first().toLower();
    if (primo == u"ddt" || primo == u"totale" || primo == u"c.iva" || primo == u"iva" ||
        primo == u"pagina") {
        return std::nullopt;
    }
    // The grammar anchored on a type word is stricter, so it goes first; parse_sku_riga takes what
    // it refuses.
    if (auto r = riga_colonna_tipo(toks)) {
        return r;
    }
    return parse_sku_riga(toks);
}

// Reads rows shaped as code, description, type, quantity, unit, numbers and VAT, with "normale" or
// "sconto merce" as the anchor. After a code, "Crema viso normale 10 PZ 5,50 55,00 22%" gives the
// description "Crema viso", quantity 10, price 5.50 and amount 55.00.
std::optional<RigaFattura> riga_colonna_tipo(const QStringList& toks) {
    if (toks.size() < 6 || !combacia_righe_fattura_pdf(RE_SKU_PUNTI(), toks.first())) {
        return std::nullopt;
    }
    qsizetype pos_tipo = -1;
    qsizetype lunghezza_tipo = 0;
    bool sconto_merce = false;
    for (qsizetype i = 1; i < toks.size(); ++i) {
        const QString t = toks[i].toLower();
        if (t == u"normale") {
            pos_tipo = i;
            lunghezza_tipo = 1;
            break;
        }
        if (t == u"sconto" && i + 1 < toks.size() && toks[i + 1].toLower() == u"merce") {
            pos_tipo = i;
            lunghezza_tipo = 2;
            sconto_merce = true;
            break;
        }
    }
    if (pos_tipo < 0) {
        return std::nullopt;
    }
    const QStringList resto = toks.mid(pos_tipo + lunghezza_tipo);
    if (resto.size() < 3) {
        return std::nullopt;
    }
    const std::optional<double> qta = numero_tok_fattura_pdf(resto[0]);
    if (!qta || !e_um(resto[1])) {
        return std::nullopt;
    }
    QStringList dopo = resto.mid(2);
    QString iva;
    // The VAT is removed before the numbers are collected, or its rate would be taken for the
    // amount, which is the last number.
    if (!dopo.isEmpty() && e_token_iva_righe_fattura_pdf(dopo.last())) {
        iva = formatta_iva(Valore(dopo.last()));
        dopo.removeLast();
    }
    std::vector<double> numeri;
    for (const QString& t : dopo) {
        if (const auto x = numero_tok_fattura_pdf(t)) {
            numeri.push_back(*x);
        }
    }
    RigaFattura r;
    r.sku = toks.first();
    r.desc = toks.mid(1, pos_tipo - 1).join(u' ');
    r.qta = qta;
    r.um = resto[1];
    // Numbers between the first and the last are ignored. A single number serves as both price and
    // amount.
    if (!numeri.empty()) {
        r.prezzo_unitario = numeri.front();
        r.totale = numeri.back();
    }
    r.iva = iva;
    r.omaggio = sconto_merce || (r.totale && *r.totale <= 0);
    return r;
}

bool e_conf_size(const QString& tok) {
    QString t = tok.toUpper();
    t.remove(u' ');
    t.remove(u'.');
    return CONF_SIZE().contains(t) || combacia_righe_fattura_pdf(RE_CONF_TOKEN(), tok);
}

// Both passes run from the right because the description, on the left, may contain units of its
// own. The first accepts the units in UM_QTA; the second any unit that is not a pack size. MM and
// CM are passed over in both, as they measure the article and do not count it.
std::optional<qsizetype> indice_um_qta(const QStringList& corpo) {
    auto passata = [](const QString& t) {
        const QString su = t.toUpper();
        return su == u"MM" || su == u"CM";
    };
    for (qsizetype i = corpo.size() - 1; i >= 0; --i) {
        if (passata(corpo[i])) {
            continue;
        }
        QString su = corpo[i].toUpper();
        su.remove(u'.');
        if (UM_QTA().contains(su)) {
            return i;
        }
    }
    for (qsizetype i = corpo.size() - 1; i >= 0; --i) {
        if (passata(corpo[i])) {
            continue;
        }
        if (e_um(corpo[i]) && !e_conf_size(corpo[i])) {
            return i;
        }
    }
    return std::nullopt;
}

bool sembra_prezzo_tok(const QString& tok) {
    if (combacia_righe_fattura_pdf(re_migliaia_righe_fattura_pdf(), tok) ||
        !combacia_righe_fattura_pdf(re_centesimi_righe_fattura_pdf(), tok)) {
        return false;
    }
    const auto x = numero_tok_fattura_pdf(tok);
    // A whole value such as "10,00" may be a quantity written with decimals, so it does not count
    // as a price; "5,50" does.
    return !(x && e_intero_righe_fattura_pdf(*x));
}

bool salta_dopo_um(const QString& tok) {
    return saltata_dopo_um(tok) ||
           combacia_righe_fattura_pdf(re_data_corta_righe_fattura_pdf(), tok);
}

IvaEPrezzi iva_e_prezzi(const QStringList& prezzi) {
    IvaEPrezzi esito;
    QStringList resto = prezzi;
    if (!resto.isEmpty() && e_token_iva_righe_fattura_pdf(resto.last())) {
        esito.iva = formatta_iva(Valore(resto.last()));
        resto.removeLast();
    }
    std::vector<double> numeri;
    for (const QString& t : resto) {
        // Percentages are discounts: left in, one could become the first or last number and so the
        // price or the amount.
        if (t.endsWith(u'%') || !combacia_righe_fattura_pdf(RE_NUM(), t)) {
            continue;
        }
        if (const auto x = numero_tok_fattura_pdf(t)) {
            numeri.push_back(*x);
        }
    }
    if (!numeri.empty()) {
        esito.prezzo_unitario = numeri.front();
        esito.totale = numeri.back();
    }
    // Here a final 100 is read as a full discount. When it is the real amount, as for 20 pieces at
    // 5,00, the arithmetic check in parse_sku_riga fails and calibra_numeri_riga brings the 100
    // back.
    if (numeri.size() == 2 && numeri[1] == 100) {
        esito.totale = 0;
    }
    if ((!resto.isEmpty() && resto.last().toUpper() == u"FCI") || esito.iva == u"FC") {
        esito.prezzo_unitario = 0;
        esito.totale = 0;
        esito.iva = QStringLiteral("FC");
    }
    return esito;
}

namespace {

// The quantity beside the unit at `u`: the description's end, the quantity and where the price
// tokens start, or nothing.
struct QtaVicinoUm {
    double qta = 0;
    qsizetype fine_desc = 0;
    qsizetype inizio_prezzi = 0;
};

// Needs `u` to be at least 1, because the token before the unit is read without a test;
// parse_sku_riga refuses a unit in first place.
std::optional<QtaVicinoUm> qta_vicino_um(const QStringList& corpo, qsizetype u) {
    auto numero = [&corpo](qsizetype i) -> std::optional<double> {
        if (i < 0 || i >= corpo.size() || !combacia_righe_fattura_pdf(RE_NUM(), corpo[i])) {
            return std::nullopt;
        }
        return numero_tok_fattura_pdf(corpo[i]);
    };
    const std::optional<double> prima = numero(u - 1);
    qsizetype j = u + 1;
    // Tokens such as a short date can stand between the unit and a quantity that follows it.
    while (j < corpo.size() && salta_dopo_um(corpo[j])) {
        ++j;
    }
    const std::optional<double> dopo = numero(j);
    const bool confezione = (u >= 2 && e_conf_size(corpo[u - 2])) || e_conf_size(corpo[u - 1]);
    // When the quantity precedes the unit, the prices start right after the unit, so tokens
    // skipped above stay among them. When it follows, the description runs up to the unit and
    // keeps the number before it.
    const QtaVicinoUm da_prima{prima.value_or(0), u - 1, u + 1};
    const QtaVicinoUm da_dopo{dopo.value_or(0), u, j + 1};
    if (prima && dopo) {
        // A price after the unit leaves the number before it as the quantity: "10 PZ 5,50" gives
        // 10. Without one, a pack size before the unit means that the number there describes the
        // pack, so the one after counts.
        const bool prezzo_dopo = sembra_prezzo_tok(corpo[j]);
        if (confezione) {
            return prezzo_dopo ? da_prima : da_dopo;
        }
        if (prezzo_dopo) {
            return da_prima;
        }
        // Neither number looks like a price, so size decides. "250 PZ 6" gives 6, because 6 lies
        // between 1 and 48 and 250 is at least 10; "2 PZ 6" keeps 2. A whole number from 1000 up
        // before the unit is also passed over.
        if (e_lotto_o_anno(*prima) ||
            (e_intero_righe_fattura_pdf(*dopo) && *dopo >= 1 && *dopo <= 48 && *prima >= 10)) {
            return da_dopo;
        }
        return da_prima;
    }
    if (prima) {
        return da_prima;
    }
    if (dopo) {
        return da_dopo;
    }
    return std::nullopt;
}

} // namespace

std::optional<RigaFattura> parse_sku_riga(const QStringList& toks) {
    if (toks.size() < 4) {
        return std::nullopt;
    }
    qsizetype i_codice = 0;
    // A leading row number is dropped only if a code follows it and enough tokens remain;
    // otherwise the first token must itself be the code.
    if (combacia_righe_fattura_pdf(RE_RIGA_N(), toks[0]) && toks.size() > 4 && e_sku(toks[1])) {
        i_codice = 1;
    }
    const QString codice = toks[i_codice];
    if (!e_sku(codice)) {
        return std::nullopt;
    }
    const QStringList corpo = toks.mid(i_codice + 1);
    const std::optional<qsizetype> u = indice_um_qta(corpo);
    // A unit in first place leaves no description and would break what qta_vicino_um requires.
    if (!u || *u == 0) {
        return std::nullopt;
    }
    const std::optional<QtaVicinoUm> vicino = qta_vicino_um(corpo, *u);
    if (!vicino || vicino->qta == 0) {
        return std::nullopt;
    }
    const QStringList prezzi = corpo.mid(vicino->inizio_prezzi);
    IvaEPrezzi ip = iva_e_prezzi(prezzi);
    // First and last number are only a guess at price and amount; when they do not fit the
    // quantity, the search may replace both, and without a fitting pair the guess stands.
    if (!aritmetica_torna(vicino->qta, ip.prezzo_unitario, ip.totale, fattori_sconto(prezzi))) {
        if (const auto coppia = calibra_numeri_riga(vicino->qta, prezzi)) {
            ip.prezzo_unitario = coppia->first;
            ip.totale = coppia->second;
        }
    }
    const QString grezza = corpo.mid(0, vicino->fine_desc).join(u' ');
    const QString desc = pulisci_desc_testata(grezza);
    const QString basso = desc.toLower();
    // Only missing values are filled with zero here: a promotional row with a printed amount keeps
    // it, whereas riga_da_celle sets the amount to zero.
    if (basso.contains(u"materiale prom") || basso.contains(u"fc iva") || ip.iva == u"FC") {
        ip.totale = ip.totale.value_or(0);
        ip.prezzo_unitario = ip.prezzo_unitario.value_or(0);
    }
    RigaFattura r;
    r.sku = codice;
    // The barcode is looked for in the text before cleaning, so that nothing pulisci_desc_testata
    // replaces can hide it.
    r.barcode = combacia_righe_fattura_pdf(RE_EAN(), codice) ? codice : barcode_da_testo(grezza);
    r.desc = desc;
    r.qta = vicino->qta;
    r.um = corpo[*u];
    r.prezzo_unitario = ip.prezzo_unitario;
    r.totale = ip.totale;
    r.iva = ip.iva;
    r.omaggio =
        (ip.totale && *ip.totale <= 0) || combacia_righe_fattura_pdf(RE_SCONTO_MERCE(), desc);
    return r;
}

// ---- Row tests ----------------------------------------------------------------------------------

bool testata_riepilogo_iva(const QString& testo) {
    const QString n = norm_header(testo);
    // A goods header names a quantity, a code or a description; its first line alone, with
    // the quantity on the next, must still reach the two-line header.
    for (const char16_t* merce :
         {u"quantit", u"qta", u"q ta", u"codice", u"articolo", u"descriz"}) {
        if (n.contains(QStringView(merce))) {
            return false;
        }
    }
    return n.contains(u"imponibil") && (n.contains(u"imposta") || n.contains(u"iva"));
}

// Wider than chiude_tabella_merce in its opening words: a line that starts with a total, the
// taxable amount or the tax is enough. e_continuazione relies on it.
bool inizia_totali(const QString& testo) {
    return combacia_righe_fattura_pdf(re_inizio_totali_righe_fattura_pdf(), testo) ||
           testata_riepilogo_iva(testo);
}

bool chiude_tabella_merce(const QString& testo) {
    return combacia_righe_fattura_pdf(RE_FINE_TABELLA(), testo) ||
           combacia_righe_fattura_pdf(re_titolo_riepilogo_righe_fattura_pdf(), testo) ||
           testata_riepilogo_iva(testo);
}

// Accepts the wrapped rest of a description: at most four words and 40 characters, with no number
// among them. A piece such as "viso 50" is refused too, since its number could belong to another
// row.
bool e_continuazione(const QStringList& toks) {
    if (toks.isEmpty() || toks.size() > 4) {
        return false;
    }
    const QString unito = toks.join(u' ');
    if (unito.size() > 40) {
        return false;
    }
    // The totals area right under the table ("Riepilogo IVA", "Totale") is no part of the last
    // row's description.
    if (inizia_totali(unito)) {
        return false;
    }
    for (const QString& t : toks) {
        // One numeric token is enough to refuse the line.
        if (numero_tok_fattura_pdf(t)) {
            return false;
        }
    }
    if (combacia_righe_fattura_pdf(RE_NON_RIGA(), unito) ||
        combacia_righe_fattura_pdf(RE_PIE(), unito)) {
        return false;
    }
    const QString basso = unito.toLower();
    return !basso.contains(u"custom tariff") && !basso.contains(u"originale è");
}

bool riga_prezzi_ok(const std::optional<RigaFattura>& r) {
    if (!r) {
        return false;
    }
    // A row that lacks a value, or whose amount is zero or negative, cannot be judged by this
    // product, so it passes; only an absent row or a clear mismatch fails.
    if (!r->qta || *r->qta == 0 || !r->prezzo_unitario || *r->prezzo_unitario == 0 || !r->totale ||
        *r->totale == 0 || *r->totale <= 0) {
        return true;
    }
    const double atteso = std::abs(*r->prezzo_unitario * *r->qta);
    if (atteso == 0) {
        return true;
    }
    // The amount may differ by 20% from the full product or from the product less 30%, which
    // leaves room for common discounts. For 10 x 5.00 the margin is 10, so amounts from 40 to 60
    // and from 25 to 45 pass. The floor of 0.08 matters for products under 0.40.
    const double limite = std::max(0.2 * atteso, 0.08);
    const double importo = std::abs(*r->totale);
    return std::abs(atteso - importo) <= limite || std::abs(0.7 * atteso - importo) <= limite;
}

bool riga_merce_ok(const std::optional<RigaFattura>& r) {
    if (!r) {
        return false;
    }
    if (STOP_SKU_PDF().contains(r->sku.toUpper())) {
        return false;
    }
    // Expenses are looked for in the code as well, since a word like transport can stand in its
    // place.
    if (combacia_righe_fattura_pdf(RE_SPESA_XML(), r->desc) ||
        combacia_righe_fattura_pdf(RE_SPESA_XML(), r->sku)) {
        return false;
    }
    const QString basso = r->desc.toLower();
    for (const char16_t* v : {u"originale è", u"custom tariff", u"copia analogica",
                              u"ai fini fiscali", u"documento non valido", u"di credito"}) {
        if (basso.contains(QStringView(v))) {
            return false;
        }
    }
    if (!r->qta || *r->qta == 0) {
        return false;
    }
    if (combacia_righe_fattura_pdf(RE_SKU_PAGINA(), r->sku)) {
        return false;
    }
    // Only percentages are checked, and they must be whole and listed in IVA_OK: "22,5%" fails the
    // conversion and drops the row. Exemption codes and an empty VAT pass.
    if (r->iva.endsWith(u'%')) {
        bool intero = false;
        const int aliquota = r->iva.chopped(1).toInt(&intero);
        if (!intero || std::find(IVA_OK.begin(), IVA_OK.end(), aliquota) == IVA_OK.end()) {
            return false;
        }
    }
    return true;
}

// The result tells whether the row was stored. riga_prezzi_ok is not consulted, so a row whose
// amount disagrees with its price is stored unless the caller tests that first.
bool accoda_riga(std::vector<RigaFattura>& righe, const std::optional<RigaFattura>& r) {
    if (!riga_merce_ok(r)) {
        return false;
    }
    RigaFattura nuova = *r;
    nuova.iva = formatta_iva(Valore(nuova.iva));
    righe.push_back(std::move(nuova));
    return true;
}
