/*
 * Finds pack sizes, VAT rates, prices, article codes and barcodes in single lines of PDF text by
 * matching them against shared regular expressions, and cleans product names. Each pattern or
 * table is a function's static object, built on the first call and then returned by constant
 * reference. The extractors try the most specific form first and fall back to a looser one; they
 * report "not found" as an empty string or an empty optional. The tests at the end tell words from
 * other text by one letter rule, so a change to that rule alters all of them.
 */
#include "pdf/documento/pdf_base.h"

#include "core/prezzi_codici.h"
#include "pdf/documento/espressioni_pdf.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using RE = QRegularExpression;

// The patterns that append this follow it with a word edge, which makes the order of the
// alternatives harmless: on "capsule" the shorter "caps" fails at the edge and the longer word is
// tried.
const QString UNITA_FORMATO =
    QStringLiteral("(?:ml|cl|l|g|kg|pz|pezzi|caps|capsule|compresse|bustine)");

QString collassa(const QString& s) {
    return s.simplified();
}

// Removes from both ends every character of `insieme`.
QString rifila(const QString& s, QStringView insieme) {
    // A text made only of characters of the set gives an empty string: the first loop stops at the
    // end and the second has nothing left to do.
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && insieme.contains(s.at(a)))
        ++a;
    while (b > a && insieme.contains(s.at(b - 1)))
        --b;
    return s.mid(a, b - a);
}

// The position of a pattern in the list is the digit it stands for, so the lists passed in must
// never be reordered.
std::map<QString, int> tabella(const std::array<const char*, 10>& modelli) {
    std::map<QString, int> m;
    for (int i = 0; i < 10; ++i)
        m.emplace(QString::fromLatin1(modelli[i]), i);
    return m;
}

} // namespace

// A price with its thousands grouped ("1.150,00", "1,150.00") is taken whole before the plain
// form, which would stop at its first group ("1.15").
const RE& RE_PREZZO_PDF() {
    static const RE re = crea_espressione_pdf(QStringLiteral(
        u"(?:P\\.?\\s*P\\.?\\s*)?(?:€\\s*)?"
        u"(\\d{1,3}(?:\\.\\d{3})+,\\d{2}|\\d{1,3}(?:,\\d{3})+\\.\\d{2}|\\d{1,4}[.,]\\d{2})\\s*€?"));
    return re;
}

const RE& RE_FONT_BARCODE_PDF() {
    static const RE re = crea_espressione_pdf(
        QStringLiteral(u"\\d[A-Z]{3,}[A-Za-z]*\\*[A-Za-z]{4,}\\+"), MaiuscolePDF::Distinte);
    return re;
}

const RE& RE_PREZZO_RIGA_PDF() {
    // Blanks are allowed around the separator and the euro sign is required. The anchors refuse a
    // grouped price: "1.150,00 €" stops matching after "1.15".
    static const RE re =
        crea_espressione_pdf(QStringLiteral(u"^\\s*(\\d{1,4})\\s*[.,]\\s*(\\d{2})\\s*€\\s*$"));
    return re;
}

const RE& RE_FORMATO_CATALOGO_PDF() {
    static const RE re = crea_espressione_pdf(QStringLiteral(
        "flacone|fiala|busta|bustine|gel|astuccio|box|compresse|capsule|perle|fiale|stick|"
        "barretta|vasetto|conf\\.?|expo"));
    return re;
}

const RE& RE_FORMATO_QTA_PDF() {
    // The unit is optional, so a bare number matches too, but the word edge refuses digits glued
    // to other letters, as in "10abc".
    static const RE re =
        crea_espressione_pdf(QStringLiteral("\\d+\\s*(?:ml|cl|g|kg|l|compresse|capsule|perle|"
                                            "buste|stick|pezzi)?\\b|expo\\s+x\\s+\\d+"));
    return re;
}

const RE& RE_CODICE_PDF() {
    static const RE re = crea_espressione_pdf(QStringLiteral("\\b[A-Z]{2,}[0-9][A-Z0-9]{0,12}\\b"),
                                              MaiuscolePDF::Distinte);
    return re;
}

const RE& RE_FORMATO_PDF() {
    // The look-behind keeps a number from starting inside a word or a longer number: "B12 ml"
    // gives nothing, neither from the 1 nor from the 2.
    static const RE re = crea_espressione_pdf(
        QStringLiteral("(?<![\\p{L}\\p{N}])\\d+(?:[.,]\\d+)?\\s*") + UNITA_FORMATO + "\\b");
    return re;
}

const RE& RE_CONFEZIONE_PDF() {
    static const RE re = crea_espressione_pdf(
        QStringLiteral(u"(\\d+\\s*[x×]\\s*\\d+(?:[.,]\\d+)?\\s*") + UNITA_FORMATO +
        QStringLiteral(")\\b|(\\d+\\s*filtri\\s*/\\s*\\d+(?:[.,]\\d+)?\\s*"
                       "(?:ml|cl|l|g|kg))\\b"));
    return re;
}

const RE& RE_IVA_RIGA_PDF() {
    // The word edge before the rate refuses the tail of a longer number: "14%" does not give 4.
    static const RE re = crea_espressione_pdf(QStringLiteral("\\b(4|5|10|22)\\s*%"));
    return re;
}

const RE& TESTI_NON_TITOLO() {
    static const RE re = [] {
        const char16_t* parole[] = {
            u"novità",
            u"edizione",
            u"limitata",
            u"benefici",
            u"texture",
            u"utilizzo",
            u"estratti",
            u"botanici",
            u"ingredienti",
            u"dermatologicamente",
            u"materiale",
            u"punto vendita",
            u"ordine minimo",
            u"inclusa",
            u"sicurezza",
            u"componenti",
            u"estrazione",
            u"resa",
            u"diffusione",
            u"inalazione",
            u"applicazione",
            u"uso interno",
            u"nota",
            u"detersione",
            u"idratazione",
            u"accessori",
            u"promozione",
            u"articoli",
            u"dimensioni",
            u"integratore alimentare",
            u"dispositivo medico",
            u"prodotto in",
            u"made in",
            u"scadenza",
            u"da consumarsi",
        };
        QStringList alternative;
        // Each entry is matched literally, with exactly one blank inside the two-word ones, so a
        // text with doubled blanks must be collapsed before it is tested.
        for (const char16_t* p : parole)
            alternative << RE::escape(QString::fromUtf16(p));
        return crea_espressione_pdf("^(?:" + alternative.join('|') + ")\\b");
    }();
    return re;
}

const RE& RE_DICITURA_TITOLO_PDF() {
    static const RE re = [] {
        // The optional tail runs over letters, digits and white space, so it takes the ingredients
        // up to the first other character, such as a comma.
        const QString alimentare =
            QStringLiteral("integratore\\s+alimentare(?:\\s+a\\s+base\\s+di[\\p{L}\\p{N}\\s]*)?");
        const QString con_separatore =
            QStringLiteral(u"\\s*[-–—|:]\\s*(?:") + alimentare +
            QStringLiteral("|integratore\\s+dietetico|dispositivo\\s+medico(?:\\s+ce)?|cosmetico)");
        // Only the food supplement wording may follow the name after plain white space. The others
        // need a dash, bar or colon, so "Crema cosmetico" stays whole while "Crema - Cosmetico"
        // matches.
        return crea_espressione_pdf("(?:" + con_separatore + "|\\s+" + alimentare + ")\\b");
    }();
    return re;
}

const RE& TESTI_CORPO_SCHEDA() {
    // Cut stems such as "diluiz" are deliberate prefixes: without a closing word edge they match
    // every ending of the word.
    static const RE re = crea_espressione_pdf(QStringLiteral(
        "rivolgersi allo specialista|in caso di|diluiz|nessun effetto|non usare|non utilizzare|"
        "ipersensibilit|fotosensibilizz"));
    return re;
}

const RE& TESTI_SALTATI_PDF() {
    static const RE re =
        crea_espressione_pdf(QStringLiteral("ordine minimo|tel\\.|\\binfo@|folder |pagina "));
    return re;
}

const std::map<QString, int>& EAN13_L() {
    static const auto t = tabella({"0001101", "0011001", "0010011", "0111101", "0100011", "0110001",
                                   "0101111", "0111011", "0110111", "0001011"});
    return t;
}

const std::map<QString, int>& EAN13_G() {
    // Each pattern is the R pattern of the same digit read backwards; for 0, "1110010" becomes
    // "0100111".
    static const auto t = tabella({"0100111", "0110011", "0011011", "0100001", "0011101", "0111001",
                                   "0000101", "0010001", "0001001", "0010111"});
    return t;
}

const std::map<QString, int>& EAN13_R() {
    // Each pattern is the L pattern of the same digit with its modules inverted; for 0, "0001101"
    // becomes "1110010".
    static const auto t = tabella({"1110010", "1100110", "1101100", "1000010", "1011100", "1001110",
                                   "1010000", "1000100", "1001000", "1110100"});
    return t;
}

const std::map<QString, int>& EAN13_PARITA() {
    // Every entry starts with L, and six L's mean a leading digit 0.
    static const auto t = tabella({"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG", "LGGLLG",
                                   "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"});
    return t;
}

QString formato_da_riga_pdf(const QString& testo) {
    QString trovato;
    // The whole pack must be tried before the single measure, which would find only "3 g" in "18 x
    // 3 g".
    const auto confezione = RE_CONFEZIONE_PDF().match(testo);
    if (confezione.hasMatch()) {
        trovato =
            confezione.captured(1).isEmpty() ? confezione.captured(2) : confezione.captured(1);
    } else {
        const auto misura = RE_FORMATO_PDF().match(testo);
        if (misura.hasMatch())
            trovato = misura.captured(0);
    }
    return collassa(trovato);
}

QString formato_da_riga_pdf(const Valore& valore) {
    return formato_da_riga_pdf(testo_valore(valore));
}

QString iva_da_riga_pdf(const QString& testo) {
    const auto m = RE_IVA_RIGA_PDF().match(testo);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString iva_da_riga_pdf(const Valore& valore) {
    return iva_da_riga_pdf(testo_valore(valore));
}

std::optional<double> prezzo_da_riga_pdf(const QString& testo) {
    // Service text anywhere in the line discards it, even when a price stands beside it.
    if (testo.isEmpty() || TESTI_SALTATI_PDF().match(testo).hasMatch())
        return std::nullopt;
    const auto m = RE_PREZZO_PDF().match(testo);
    if (!m.hasMatch())
        return std::nullopt;
    // Only group 1 is converted, so the euro sign and "P.P." stay out of the number.
    return prezzo_a_numero(Valore(m.captured(1)));
}

QString codice_da_riga_pdf(const QString& testo) {
    // A code that opens the line and is followed by a dash or slash needs no digit: "ABC - 10 ml"
    // gives "ABC". Elsewhere in the line a digit is required.
    static const RE iniziale = crea_espressione_pdf(
        QStringLiteral(u"^\\s*([A-Z]{2,}[A-Z0-9]{1,14})\\.?\\*?\\s*[-–/]"), MaiuscolePDF::Distinte);
    if (testo.isEmpty())
        return {};
    const auto m = iniziale.match(testo);
    if (m.hasMatch())
        return m.captured(1);
    auto it = RE_CODICE_PDF().globalMatch(testo);
    while (it.hasNext()) {
        const QString parola = it.next().captured(0);
        // Shorter matches such as "AB1" are passed over and the search goes on to the next one.
        if (parola.size() >= 4)
            return parola;
    }
    return {};
}

namespace {

bool cifra_ascii(QChar c) {
    return c >= u'0' && c <= u'9';
}

// A code in pieces needs at least two single separators each between two digits; most cells
// have none, and this spares them the pattern.
bool forse_a_pezzi(const QString& testo) {
    int separatori = 0;
    // The bounds leave a neighbour on both sides of every tested character, so texts of fewer than
    // three characters never enter the loop.
    for (qsizetype i = 1; i + 1 < testo.size(); ++i)
        if (!cifra_ascii(testo[i]) && cifra_ascii(testo[i - 1]) && cifra_ascii(testo[i + 1]) &&
            ++separatori == 2)
            return true;
    return false;
}

} // namespace

QString ean_da_testo(const QString& testo) {
    static const RE a_pezzi = crea_espressione_pdf(
        QStringLiteral("(?<![0-9])[0-9]{1,4}(?:[\\s.\\-][0-9]{2,7}){2,4}(?![0-9])"));
    if (testo.isEmpty())
        return {};
    std::vector<QString> candidati;
    // Keeps the order of discovery and drops repeats; that order decides between codes of equal
    // length.
    auto aggiungi = [&](const QString& c) {
        if (std::find(candidati.begin(), candidati.end(), c) == candidati.end())
            candidati.push_back(c);
    };
    // Every whole run of digits of a code's length.
    for (qsizetype i = 0; i < testo.size();) {
        if (!cifra_ascii(testo[i])) {
            ++i;
            continue;
        }
        // The run is taken to its end before its length is judged, so a 20-digit number never
        // yields a 13-digit piece of itself.
        qsizetype fine = i;
        while (fine < testo.size() && cifra_ascii(testo[fine]))
            ++fine;
        const auto n = fine - i;
        if (n == 8 || n == 12 || n == 13 || n == 14)
            aggiungi(testo.mid(i, n));
        i = fine;
    }
    if (forse_a_pezzi(testo)) {
        auto pezzi = a_pezzi.globalMatch(testo);
        while (pezzi.hasNext()) {
            // Dates have the same shape ("12.05.2024" joins into eight digits), so joined pieces
            // count only when ean_valido accepts them, while whole runs are kept unchecked.
            const auto unite = cifre_ean(Valore(pezzi.next().captured(0)));
            if (unite && ean_valido(*unite))
                aggiungi(*unite);
        }
    }
    if (candidati.empty())
        return {};
    auto scegli = [&](bool solo_validi) -> QString {
        // Length outranks position: a 13-digit code late in the text wins over an 8-digit one
        // before it.
        for (int lunghezza : {13, 12, 8, 14})
            for (const QString& c : candidati)
                if (c.size() == lunghezza && (!solo_validi || ean_valido(c)))
                    return c;
        return {};
    };
    const QString valido = scegli(true);
    // When no candidate passes the check, the best one by length is still returned, so the result
    // is not necessarily a valid code; callers that need one must test it.
    return valido.isEmpty() ? scegli(false) : valido;
}

QString pulisci_desc_da_ean(const QString& nome, const QString& barcode) {
    // The barcode must not be empty here, because replacing an empty string would put blanks
    // between all the characters.
    if (nome.isEmpty() || barcode.isEmpty())
        return nome;
    static const RE a_capo = crea_espressione_pdf(QStringLiteral("[\\r\\n]"));
    static const RE spazi = crea_espressione_pdf(QStringLiteral("\\s{2,}"));
    QString s = nome;
    // A blank takes the code's place so that the words around it do not join. Doubled blanks are
    // collapsed only after line breaks have become blanks: "Crema 8001234567895 - 50 ml" ends as
    // "Crema - 50 ml".
    s.replace(barcode, QStringLiteral(" "));
    s.replace(a_capo, QStringLiteral(" "));
    s.replace(spazi, QStringLiteral(" "));
    return rifila(s, u" -\u2013#,");
}

QString togli_dicitura_titolo_pdf(const QString& nome) {
    const QString base = collassa(nome);
    if (base.isEmpty() || !RE_DICITURA_TITOLO_PDF().match(base).hasMatch())
        return base;
    QString s = base;
    s.replace(RE_DICITURA_TITOLO_PDF(), QStringLiteral(" "));
    s = rifila(collassa(s), u" -\u2013\u2014|:");
    // A name that is nothing but "- Integratore alimentare" would end up empty, so its collapsed
    // form is returned instead.
    return s.isEmpty() ? base : s;
}

const QRegularExpression& RE_CODICE_TABELLA_PDF() {
    // The two look-aheads demand a digit and a capital in any order, so "1234" and "ABCD" both
    // fail while "12AB" passes.
    static const QRegularExpression re(
        QStringLiteral("^(?=[A-Z0-9]*[0-9])(?=[A-Z0-9]*[A-Z])[A-Z0-9]{4,14}$"));
    return re;
}

bool lettera_pdf(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= 0xC0 && u <= 0xFF);
}

bool tre_lettere_di_fila_pdf(const QString& s) {
    int fila = 0;
    for (QChar c : s) {
        fila = lettera_pdf(c) ? fila + 1 : 0;
        if (fila >= 3)
            return true;
    }
    return false;
}

QStringList parole_di_lettere_pdf(const QString& s) {
    QStringList parole;
    QString corrente;
    for (QChar c : s) {
        if (lettera_pdf(c)) {
            corrente.append(c);
        } else if (!corrente.isEmpty()) {
            parole << corrente;
            corrente.clear();
        }
    }
    // A run that reaches the end of the text has no closing character, so it is added here.
    if (!corrente.isEmpty())
        parole << corrente;
    return parole;
}

bool testo_font_barre_pdf(const QString& testo) {
    const QString t = testo.trimmed();
    if (t.isEmpty() || t.startsWith(u'.') || t.contains(u'<') || t.contains(u'>'))
        return true;
    // A slash alone is not enough: "50/100" counts as bar font text, while "gel/crema" has three
    // letters in a row and counts as words.
    return (t.contains(u'/') || t.contains(u'\\')) && !tre_lettere_di_fila_pdf(t);
}

const QRegularExpression& RE_SOLO_CODICE_PDF() {
    static const QRegularExpression re(QStringLiteral("^[A-Z]{2,}[0-9][A-Z0-9]*\\*?$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool solo_codice_pdf(const QString& testo) {
    // The pattern leaves no room for white space at its ends, hence the trimming.
    return RE_SOLO_CODICE_PDF().match(testo.trimmed()).hasMatch();
}

bool nome_botanico_pdf(const QString& testo) {
    static const QStringList esclusi = {"kit",  "card",  "come",  "note",  "olio",
                                        "rosa", "acqua", "crema", "dalla", "spray"};
    const QStringList parole = parole_di_lettere_pdf(testo);
    // Digits and punctuation only separate words, so "Calendula officinalis 50" still counts two.
    // A third and fourth word are allowed but not examined.
    if (parole.size() < 2 || parole.size() > 4)
        return false;
    const QString& primo = parole[0];
    if (primo.size() < 2 || !primo.at(0).isUpper())
        return false;
    for (qsizetype i = 1; i < primo.size(); ++i)
        if (!primo.at(i).isLower())
            return false;
    const QString& secondo = parole[1];
    if (secondo.size() < 5)
        return false;
    for (QChar c : secondo)
        if (!c.isLower())
            return false;
    // Ordinary names such as "Olio essenziale" have the same shape, a capitalised word and then a
    // small one of five letters or more, so common first words are ruled out. The list is in small
    // letters, hence the conversion.
    return !esclusi.contains(primo.toLower());
}
