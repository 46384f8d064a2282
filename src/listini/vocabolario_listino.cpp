/*
 * Judges column titles by their words: it normalises them, tests them against word lists and
 * patterns, and scores them as the price of a sales mode. The patterns are case-sensitive, so
 * titles are lower-cased before a search, by norm_titolo or directly in the sale and purchase
 * tests. scegli_colonna_prezzo_speciale scores each title through punteggio_prezzo_speciale, which
 * relies on those tests, and then settles on one column or hands back candidates.
 */
#include "listini/vocabolario_listino.h"

#include "core/prezzi_codici.h"
#include "core/somiglianza.h"
#include "listini/schemi.h"

#include <algorithm>
#include <array>

namespace {

// White space as a title split on blanks sees it.
bool spazio(char16_t c) {
    if (c < 0x80) {
        return c == u' ' || (c >= u'\t' && c <= u'\r') || (c >= 0x1c && c <= 0x1f);
    }
    return QChar::isSpace(c);
}

// Plain a to z only: titolo_simile cuts words with it, and puo_somigliare turns their letters into
// indexes of a table of 26, so a wider test would reach outside that table.
bool lettera_az(QChar c) {
    return c >= u'a' && c <= u'z';
}

template <std::size_t N>
bool contiene_una(QStringView t, const std::array<QStringView, N>& parole) {
    return std::any_of(parole.begin(), parole.end(), [t](QStringView p) { return t.contains(p); });
}

bool contiene_una(QStringView t, std::initializer_list<QStringView> parole) {
    return std::any_of(parole.begin(), parole.end(), [t](QStringView p) { return t.contains(p); });
}

// Collapses runs of white space into one blank and trims both ends.
QString comprimi_spazi(QStringView s) {
    QString uscita;
    uscita.reserve(s.size());
    bool in_spazio = false;
    for (const QChar c : s) {
        if (spazio(c.unicode())) {
            // The blank is only noted here and written once a further character follows, so none
            // is left at the end; with nothing written yet it is not noted, which trims the start.
            in_spazio = !uscita.isEmpty();
            continue;
        }
        if (in_spazio) {
            uscita += u' ';
            in_spazio = false;
        }
        uscita += c;
    }
    return uscita;
}

const QRegularExpression& rivendit_parola() {
    static const QRegularExpression re = schema(QStringLiteral(R"(rivendit\w*)"));
    return re;
}

// The guards refuse neighbouring letters, accented ones included: "p.p." and "pubbl." match, while
// the "pp" of "app" and the "pub" of "pubblico" do not.
const QRegularExpression& sigla_prezzo_pubblico() {
    static const QRegularExpression re =
        schema(QStringLiteral(R"((?<![a-zà-ù])(?:p\.? ?p\.?|pub(?:bl)?\.?)(?![a-zà-ù]))"));
    return re;
}

const QRegularExpression& sigla_rivenditore() {
    static const QRegularExpression re =
        schema(QStringLiteral(R"((?<![a-zà-ù])riv\.?(?![a-zà-ù]))"));
    return re;
}

const QRegularExpression& iva_incl_parola() {
    static const QRegularExpression re = schema(QStringLiteral(R"(iva incl\b)"));
    return re;
}

const QRegularExpression& esclusa_iva() {
    static const QRegularExpression re = schema(QStringLiteral(R"(escl\w* iva)"));
    return re;
}

const QRegularExpression& ex_vat() {
    static const QRegularExpression re =
        schema(QStringLiteral(R"((?<![a-z])ex(?:cl)?\.? ?(?:vat|iva))"));
    return re;
}

const QRegularExpression& min_san() {
    static const QRegularExpression re = schema(QStringLiteral(R"(min\s*san)"));
    return re;
}

constexpr auto PAROLE_SEMBRA_PREZZO =
    std::to_array<QStringView>({u"prezzo", u"price", u"listino", u"pvp", u"euro", u"importo"});
constexpr auto PAROLE_DI_CONTORNO =
    std::to_array<QStringView>({u"prezzo", u"price", u"di", u"del", u"della", u"il", u"la", u"lo"});
constexpr auto PAROLE_MODALITA_IGNORATE =
    std::to_array<QStringView>({u"del", u"della", u"prezzi", u"prezzo"});

// The normalised sales-mode name when it is long enough to be looked for whole.
bool contiene_nome_modalita(QStringView t, const QString& nome) {
    // Without the length test an empty name would be found in any title.
    return nome.size() >= 3 && t.contains(nome);
}

} // namespace

// The pieces join into one pattern, so each but the last must end with "|", and the last must not:
// an empty alternative would match every title. Short words are guarded against neighbouring
// letters, so "data" is not found in "database", while stems such as "quantit" stay open to any
// ending.
const QRegularExpression NEG_PREZZO_FORTE = schema(QStringLiteral(
    R"(vecchi|preceden|(?<![a-z])(old|prev|prec)(?![a-z])|variazion|margine|ricarico|)"
    R"((?<![a-z])(qta|qt|qty)(?![a-z])|quantit|giacenz|(?<![a-z])peso(?![a-z])|volume|)"
    R"((?<![a-z])(stock|kg|lt|ml|pz)(?![a-z])|disponib|scadenz|lotto|(?<![a-z])data(?![a-z])|)"
    R"(cartone|collo|pezzi|imball|per kg|al kg|al litro)"));
const QRegularExpression NEG_PREZZO_DEBOLE = schema(QStringLiteral(R"(sconto|%)"));
const QRegularExpression TITOLO_IMBALLO =
    schema(QStringLiteral(R"(cartone|collo|pallet|imball|scatola|)"
                          R"((?<![a-z])(box|master|outer|case|display|multiplo)(?![a-z]))"));

std::span<const QStringView> PAROLE_CHIAVE(QStringView campo) {
    for (const CampoListino& c : NOMI_CAMPI) {
        if (c.chiave == campo) {
            return c.parole;
        }
    }
    return {};
}

QStringView etichetta_campo(QStringView campo) {
    for (const CampoListino& c : NOMI_CAMPI) {
        if (c.chiave == campo) {
            return c.etichetta;
        }
    }
    return {};
}

// Plain ASCII titles are finished on a short path and the others on a longer one; a rule changed
// in one path must be changed in the other too.
QString norm_titolo(QStringView titolo) {
    // Camel case is split before lower-casing: "PrezzoVendita" has two words, "PVP" one.
    QString s;
    s.reserve(titolo.size() + 4);
    bool ascii = true;
    for (qsizetype i = 0; i < titolo.size(); ++i) {
        const QChar c = titolo[i];
        if (i > 0 && c >= u'A' && c <= u'Z' && lettera_az(titolo[i - 1])) {
            s += u' ';
        }
        ascii = ascii && c.unicode() < 0x80;
        s += c;
    }
    if (ascii) {
        // Nothing to decompose: lower-case and blank the underscores in place.
        for (QChar& c : s) {
            if (c >= u'A' && c <= u'Z') {
                c = QChar(c.unicode() + 32);
            } else if (c == u'_') {
                c = u' ';
            }
        }
        return comprimi_spazi(s);
    }
    s = s.toLower();
    s.replace(u'_', u' ');
    // Decomposition parts a letter from its accent, so that "quantità" becomes "quantita" once the
    // loop below drops the combining marks.
    s = s.normalized(QString::NormalizationForm_KD);
    QString senza_segni;
    senza_segni.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t cp = s[i].unicode();
        qsizetype n = 1;
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(s[i], s[i + 1]);
            n = 2;
        }
        if (QChar::combiningClass(cp) == 0) {
            senza_segni += QStringView(s).mid(i, n);
        }
        i += n - 1;
    }
    return comprimi_spazi(senza_segni);
}

QString norm_titolo(const Valore& titolo) {
    if (titolo.e_testo()) {
        return norm_titolo(QStringView(titolo.testo()));
    }
    return norm_titolo(QStringView(testo_valore(titolo)));
}

bool titolo_segnaposto(QStringView titolo_normalizzato) {
    return titolo_normalizzato.startsWith(u"unnamed");
}

namespace {

// Whether a word of letters a-z can reach `soglia` against a keyword: the letters both hold,
// order aside, bound the characters the full comparison can match, so a pair below the bound
// skips it. A keyword with characters outside the Basic Plane is never skipped.
bool puo_somigliare(QStringView parola, QStringView chiave, double soglia) {
    std::array<int, 26> conti{};
    for (const QChar c : parola) {
        ++conti[static_cast<std::size_t>(c.unicode() - u'a')];
    }
    std::size_t comuni = 0;
    for (const QChar c : chiave) {
        if (c.isSurrogate()) {
            return true;
        }
        if (lettera_az(c) && conti[static_cast<std::size_t>(c.unicode() - u'a')]-- > 0) {
            ++comuni;
        }
    }
    const auto totale = static_cast<double>(parola.size() + chiave.size());
    // "prezo" and "prezzo" share 5 letters out of 11 in all: 10 / 11 is about 0.91, so the full
    // comparison is made. "marca" and "linea" share one: 0.2, and it is skipped.
    return 2.0 * static_cast<double>(comuni) / totale >= soglia;
}

} // namespace

bool titolo_simile(QStringView t, QStringView campo) {
    const std::span<const QStringView> parole = PAROLE_CHIAVE(campo);
    qsizetype i = 0;
    while (i < t.size()) {
        if (!lettera_az(t[i])) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < t.size() && lettera_az(t[j])) {
            ++j;
        }
        const QStringView parola = t.mid(i, j - i);
        // Moved on before the tests below, since the continue for short words would otherwise read
        // the same word forever.
        i = j;
        if (parola.size() < 5) {
            continue;
        }
        for (const QStringView chiave : parole) {
            // The cheap tests come first and the full comparison last. Words and keywords under
            // five letters are not compared, so "iva" and "ean" get no tolerance for errors.
            if (chiave.size() >= 5 && std::abs(chiave.size() - parola.size()) <= 2 &&
                puo_somigliare(parola, chiave, 0.84) &&
                rapporto_somiglianza(parola, chiave) >= 0.84) {
                return true;
            }
        }
    }
    return false;
}

bool titolo_prezzo_vendita(QStringView titolo) {
    QString t = titolo.toString().toLower();
    // "rivendita" and "rivenditore" speak of the reseller, not of the sale.
    if (t.contains(u"rivendit")) {
        // "rivendita" contains "vendita", so without this "Prezzo rivendita" would pass as a sale
        // price.
        t.replace(rivendit_parola(), QStringLiteral(" "));
    }
    return contiene_una(t, PAROLE_PREZZO_VENDITA) || sigla_prezzo_pubblico().match(t).hasMatch();
}

bool titolo_prezzo_acquisto(QStringView titolo) {
    const QString t = titolo.toString().toLower();
    return contiene_una(t, PAROLE_PREZZO_ACQUISTO) || t.contains(u"rivendit") ||
           sigla_rivenditore().match(t).hasMatch();
}

bool titolo_prezzo_ivato(QStringView titolo) {
    const QString t = norm_titolo(titolo);
    // Exclusion is tested first and wins: "Ivato / IVA esclusa" is not taken as a price with VAT.
    if (contiene_una(t, {u"escl", u"esclus", u"imponib", u"+iva", u"+ iva"})) {
        return false;
    }
    return contiene_una(t, {u"ivato", u"iva inclus", u"compres"}) ||
           iva_incl_parola().match(t).hasMatch();
}

bool titolo_prezzo_senza_iva(QStringView titolo) {
    const QString t = norm_titolo(titolo);
    // A purchase title passes even when it is silent about VAT: "Costo" is true here but false in
    // titolo_prezzo_iva_esclusa.
    return contiene_una(t, {u"iva escl", u"esclusa", u"imponib", u"+iva", u"+ iva"}) ||
           titolo_prezzo_acquisto(t);
}

bool titolo_prezzo_iva_esclusa(QStringView titolo) {
    const QString t = norm_titolo(titolo);
    // This refusal ensures that no title is both with VAT and without it.
    if (titolo_prezzo_ivato(titolo)) {
        return false;
    }
    return contiene_una(t, {u"iva escl", u"esclusa", u"imponib", u"+iva", u"+ iva", u"senza iva",
                            u"netto iva"}) ||
           esclusa_iva().match(t).hasMatch() || ex_vat().match(t).hasMatch();
}

bool e_titolo_minsan(QStringView titolo) {
    const QString t = norm_titolo(titolo);
    return t.contains(u"minsan") || t.contains(u"paraf") || min_san().match(t).hasMatch();
}

QString livello_sicurezza(double punteggio) {
    if (punteggio >= 0.8) {
        return QStringLiteral("alta");
    }
    if (punteggio >= 0.6) {
        return QStringLiteral("media");
    }
    return QStringLiteral("bassa");
}

// A special word gives 10 points, the whole mode name 12 or else each of its words found 8, and
// the look of a price 2. For the mode "Happy Hour", "Prezzo Happy Hour" gets 10 + 12 + 2 = 24 and
// "Prezzo vendita" gets 2.
int punteggio_prezzo_speciale(QStringView titolo, QStringView nome_modalita) {
    const QString t = norm_titolo(titolo);
    if (t.isEmpty() || titolo_segnaposto(t)) {
        return 0;
    }
    const bool sembra_prezzo = contiene_una(t, PAROLE_SEMBRA_PREZZO) || titolo.contains(u"€");
    // Settled before the special words, because "scontato" is one of them: "Prezzo non scontato"
    // gets the 2 points of an ordinary price.
    if (t.contains(u"non scontat") || t.contains(u"prezzo pieno")) {
        return sembra_prezzo ? 2 : 0;
    }
    bool speciale = contiene_una(t, PAROLE_PREZZO_SPECIALE);
    if (speciale && !sembra_prezzo) {
        // Without a price word the title must be made of special words alone ("Offerta"),
        // not merely mention one ("Tipologia promozione").
        QString resto = t;
        for (const QStringView p : PAROLE_PREZZO_SPECIALE) {
            resto.replace(p.toString(), QStringLiteral(" "));
        }
        for (const QStringView p : PAROLE_DI_CONTORNO) {
            resto.replace(p.toString(), QStringLiteral(" "));
        }
        speciale = resto.trimmed().isEmpty();
    }
    if (!speciale && (titolo_prezzo_acquisto(titolo) || !sembra_prezzo)) {
        return 0;
    }
    int punti = speciale ? 10 : 0;
    const QString nome = norm_titolo(nome_modalita);
    if (contiene_nome_modalita(t, nome)) {
        punti += 12;
    } else {
        for (const QStringView parola : QStringView(nome).split(u' ', Qt::SkipEmptyParts)) {
            // Generic words are left out because, for a mode called "Prezzo bar", "prezzo" would
            // give 8 points to any title containing it.
            if (parola.size() >= 3 &&
                std::find(PAROLE_MODALITA_IGNORATE.begin(), PAROLE_MODALITA_IGNORATE.end(),
                          parola) == PAROLE_MODALITA_IGNORATE.end() &&
                t.contains(parola)) {
                punti += 8;
            }
        }
    }
    if (sembra_prezzo || titolo_prezzo_vendita(titolo)) {
        punti += 2;
    }
    return punti;
}

SceltaPrezzoSpeciale scegli_colonna_prezzo_speciale(const QStringList& titoli,
                                                    QStringView nome_modalita) {
    struct Punteggio {
        int punti;
        int indice;
        QString titolo;
    };
    std::vector<Punteggio> tenuti;
    for (int i = 0; i < titoli.size(); ++i) {
        const int punti = punteggio_prezzo_speciale(titoli[i], nome_modalita);
        if (punti > 0) {
            tenuti.push_back({punti, i, titoli[i].trimmed()});
        }
    }
    // A stable sort keeps titles with equal points in sheet order.
    std::stable_sort(tenuti.begin(), tenuti.end(),
                     [](const Punteggio& a, const Punteggio& b) { return a.punti > b.punti; });
    SceltaPrezzoSpeciale scelta;
    // Filled before the choice is made, so a clear result carries its candidates too, best first.
    for (const Punteggio& p : tenuti) {
        scelta.candidati.emplace_back(p.indice, p.titolo);
    }
    // A plain price title with 2 points cannot be chosen, and a lone candidate is measured against
    // 0. With no mode name, "Prezzo promo" and "Prezzo offerta" both get 12, so the choice stays
    // open.
    if (!tenuti.empty() && tenuti.front().punti >= 10) {
        const int secondo = tenuti.size() > 1 ? tenuti[1].punti : 0;
        bool chiara = tenuti.front().punti - secondo >= 6;
        if (!chiara) {
            const QString nome = norm_titolo(nome_modalita);
            const auto ha_nome = [&](const Punteggio& p) {
                return contiene_nome_modalita(norm_titolo(p.titolo), nome);
            };
            // A narrow lead is enough when the first title alone holds the whole mode name: for
            // the mode "Bar", "Listino bar" has 14 points and "Prezzo promo" 12, and the first is
            // chosen.
            chiara =
                ha_nome(tenuti.front()) && std::none_of(tenuti.begin() + 1, tenuti.end(), ha_nome);
        }
        if (chiara) {
            scelta.chiara = true;
            scelta.indice = tenuti.front().indice;
            scelta.titolo = tenuti.front().titolo;
            return scelta;
        }
    }
    // When nothing scored, the titled columns are all offered in sheet order, with chiara still
    // false and indice empty.
    if (tenuti.empty()) {
        for (int i = 0; i < titoli.size(); ++i) {
            const QString titolo = titoli[i].trimmed();
            if (!titolo.isEmpty() && !titolo.toLower().startsWith(u"unnamed")) {
                scelta.candidati.emplace_back(i, titolo);
            }
        }
    }
    return scelta;
}
