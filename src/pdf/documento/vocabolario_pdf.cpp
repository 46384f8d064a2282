/*
 * Recognises the header row of a price table by keywords in its labels and then reads prices from
 * the rows below it. The keyword lists and expressions come first; the label functions use them to
 * split a label into price level, VAT state, tier and cleaned text. From those the header mapping
 * assigns column numbers to roles, and prezzi_riga_pdf later takes that mapping and a cell reader
 * to produce the prices of one data row. The quick test at the end looks only for a price word and
 * a description word, so that a caller can pass over rows that cannot be headers. Keyword searches
 * are case-sensitive substring tests, so text has to be lowered before it reaches them.
 */
#include "pdf/documento/vocabolario_pdf.h"

#include "core/prezzi_codici.h"
#include "pdf/documento/espressioni_pdf.h"
#include "pdf/documento/pdf_base.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

using RE = QRegularExpression;

// Longer labels are sentences, not column names.
constexpr qsizetype LUNGHEZZA_MASSIMA_ETICHETTA = 45;

QStringList elenco(std::initializer_list<const char16_t*> voci) {
    QStringList out;
    for (const char16_t* v : voci)
        out << QString::fromUtf16(v);
    return out;
}

bool cerca(const RE& re, const QString& testo) {
    return re.match(testo).hasMatch();
}

// The indexes of the labels (lower case) that are non-empty, not too long, hold an entry of
// `voci` and none of `escluse`.
std::vector<int> cerca_colonne(const std::vector<QString>& etichette, const QStringList& voci,
                               const QStringList* escluse = nullptr) {
    std::vector<int> out;
    for (size_t i = 0; i < etichette.size(); ++i) {
        const QString& e = etichette[i];
        // The length is that of the simplified label, so runs of blanks and line breaks in the
        // cell do not count towards the limit.
        if (e.isEmpty() || e.size() > LUNGHEZZA_MASSIMA_ETICHETTA)
            continue;
        if (!contiene_voce_pdf(e, voci))
            continue;
        // Exclusions win over a match: "codice articolo" holds "articolo" but also "codice", so it
        // is not taken as a description column.
        if (escluse && contiene_voce_pdf(e, *escluse))
            continue;
        out.push_back(static_cast<int>(i));
    }
    return out;
}

bool contiene(const std::vector<int>& v, int x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

// The first run of digits of a text as a whole number; nothing without digits or when the
// run is too long for 64 bits.
std::optional<int64_t> prime_cifre(const QString& testo) {
    qsizetype i = 0;
    // isDigit also accepts decimal digits of other scripts, which is why the value comes from
    // digitValue and not from subtracting u'0'. For "min. 12 pz" the scan stops at the 1 and the
    // result is 12.
    while (i < testo.size() && !testo.at(i).isDigit())
        ++i;
    if (i == testo.size())
        return std::nullopt;
    int64_t valore = 0;
    for (; i < testo.size() && testo.at(i).isDigit(); ++i) {
        const int cifra = testo.at(i).digitValue();
        // Tests before multiplying, because signed overflow is undefined. The maximum ends in 807:
        // with 922337203685477580 read so far a further 7 still fits, while an 8 lowers the limit
        // to ...579 and the run is refused.
        if (valore > (std::numeric_limits<int64_t>::max() - cifra) / 10)
            return std::nullopt;
        valore = valore * 10 + cifra;
    }
    return valore;
}

// Builds the column mapping of a header row, or gives nothing when the row is not one. Position i
// in the labels, in the qualifiers and in the cells is the same column, so blank cells must stay
// in place. The two testo_cella_pdf overloads let the same body serve plain and optional cells.
template <class Cella>
std::optional<MappaIntestazionePDF> mappa_da_celle(std::span<const Cella> celle) {
    std::vector<QString> etichette;
    etichette.reserve(celle.size());
    bool tutte_vuote = true;
    for (const Cella& c : celle) {
        etichette.push_back(testo_cella_pdf(c).toLower());
        if (!etichette.back().isEmpty())
            tutte_vuote = false;
    }
    // Also the way out for a row with no cells at all, since the flag then keeps its initial
    // value.
    if (tutte_vuote)
        return std::nullopt;
    // A cell that matches the price expression marks a row of data, so one such cell is enough to
    // refuse the whole row as a header.
    for (const QString& e : etichette)
        if (cerca(RE_PREZZO_PDF(), e))
            return std::nullopt;

    std::vector<QualificatoriEtichettaPDF> qualificatori;
    qualificatori.reserve(etichette.size());
    for (const QString& e : etichette)
        qualificatori.push_back(qualificatori_etichetta_pdf(e));

    std::vector<int> desc = cerca_colonne(etichette, KW_DESC_PDF(), &KW_ESCL_DESC_PDF());
    std::vector<int> prezzi = cerca_colonne(etichette, KW_PREZZO_PDF(), &KW_ESCL_PREZZO_PDF());
    // A header needs both kinds of column; past this point desc.front() is valid and the mapping
    // has at least one price column.
    if (desc.empty() || prezzi.empty())
        return std::nullopt;

    MappaIntestazionePDF mappa;
    std::vector<int> solo_desc;
    // A description column that is not also a price column is preferred. With "Prezzo articolo"
    // and "Descrizione" both are description candidates, but column 0 is a price too, so column 1
    // is chosen. If every candidate is also a price, the first one serves as both.
    for (int d : desc)
        if (!contiene(prezzi, d))
            solo_desc.push_back(d);
    mappa.desc = solo_desc.empty() ? desc.front() : solo_desc.front();

    // Public prices move to the front and the rest keep their printed order: with "Netto",
    // "Pubblico" and "Listino" in columns 1, 2 and 3 the list becomes 2, 1, 3. prezzi_riga_pdf
    // follows this order, so a stable partition is needed to keep its results predictable.
    std::stable_partition(prezzi.begin(), prezzi.end(), [&](int i) {
        return cerca(KW_PREZZO_PUBBLICO_PDF(), etichette[static_cast<size_t>(i)]);
    });
    mappa.prezzi = prezzi;

    mappa.ean = cerca_colonne(etichette, KW_EAN_PDF());
    // A barcode column is not listed as a code column as well. The exclusion list stops "codice a
    // barre", and the check against mappa.ean stops labels such as "gtin code", which no exclusion
    // entry matches.
    for (int c : cerca_colonne(etichette, KW_COD_PDF(), &KW_ESCL_COD_INTESTAZIONE_PDF()))
        if (!contiene(mappa.ean, c))
            mappa.cod.push_back(c);
    // The test runs on the cleaned label, so a VAT remark does not make a VAT column: "Importo IVA
    // inclusa" is reduced to "importo" and is left out, while "IVA %" stays.
    for (size_t i = 0; i < etichette.size(); ++i)
        if (!contiene(prezzi, static_cast<int>(i)) && e_colonna_iva_pdf(qualificatori[i].pulita))
            mappa.iva.push_back(static_cast<int>(i));
    mappa.marchio = cerca_colonne(etichette, KW_MARCHIO_PDF());
    mappa.formato = cerca_colonne(etichette, KW_FORMATO_INTESTAZIONE_PDF());

    for (size_t i = 0; i < etichette.size(); ++i) {
        const int colonna = static_cast<int>(i);
        if (etichette[i].isEmpty() || !qualificatori[i].tier || contiene(prezzi, colonna))
            continue;
        // Ties a minimum quantity to a price tier. "Qta minima prezzo 2" holds "prezzo", but
        // "minim" keeps it out of the price columns, and its tier 2 becomes the key under which
        // prezzi_riga_pdf finds this column for the price labelled "Prezzo 2".
        if (cerca(RE_ETICHETTA_QUANTITA_PDF(), etichette[i]))
            mappa.qta_min.emplace(*qualificatori[i].tier, colonna); // the first one stays
    }

    for (int p : prezzi) {
        const QualificatoriEtichettaPDF& q = qualificatori[static_cast<size_t>(p)];
        mappa.prezzi_info[p] = {q.livello, q.iva_inclusa, q.tier};
    }
    return mappa;
}

} // namespace

// Like the other lists and expressions here, this one is built on the first call and lives until
// the program ends, so callers may keep the reference. Entries must be lower case. An entry with a
// blank, here or in KW_PREZZO_PDF, makes the quick header test fall back to joining the rows.
const QStringList& KW_DESC_PDF() {
    static const QStringList l = elenco(
        {u"descrizione", u"prodotto", u"articolo", u"denominazione", u"nome", u"product", u"item",
         u"description", u"bezeichnung", u"designation", u"descripcion", u"produkt"});
    return l;
}

const QStringList& KW_ESCL_DESC_PDF() {
    static const QStringList l =
        elenco({u"codice", u"cod.", u"barre", u"ean", u"code", u"cod ", u"artikelnr", u"numero"});
    return l;
}

const QStringList& KW_PREZZO_PDF() {
    static const QStringList l =
        elenco({u"prezzo", u"listino", u"pubblico", u"netto", u"costo", u"vendita", u"price",
                u"preis", u"prix", u"precio", u"pvp", u"pvc", u"uvp", u"msrp"});
    return l;
}

// Some entries are stems cut before the ending: "quantit" matches with or without the accented
// final letter, and "minim" matches minimo, minima and minimum.
const QStringList& KW_ESCL_PREZZO_PDF() {
    static const QStringList l = elenco({u"quantit", u"minim", u"totale", u"sconto", u"precedente",
                                         u"vecchio", u"qty", u"quantity", u"total", u"discount"});
    return l;
}

const QStringList& KW_COD_PDF() {
    static const QStringList l =
        elenco({u"codice", u"cod.", u"cod ", u"sku", u"art.", u"rif.", u"ref.", u"item code",
                u"code", u"artikelnummer", u"artnr"});
    return l;
}

const QStringList& KW_EAN_PDF() {
    static const QStringList l = elenco({u"ean", u"barcode", u"bar code", u"codice a barre",
                                         u"c. a barre", u"gtin", u"barre", u"strichcode"});
    return l;
}

const QStringList& KW_MARCHIO_PDF() {
    static const QStringList l = elenco({u"marchio", u"brand", u"produttore", u"marque"});
    return l;
}

const QStringList& KW_FORMATO_INTESTAZIONE_PDF() {
    static const QStringList l = elenco({u"contenuto", u"formato", u"confezione", u"imballo",
                                         u"capacità", u"capacita", u"size", u"conf."});
    return l;
}

// The single stem "capacit" covers both spellings that the header list writes out.
const QStringList& KW_FORMATO_CELLA_PDF() {
    static const QStringList l = elenco(
        {u"contenuto", u"formato", u"confezione", u"imballo", u"capacit", u"size", u"conf."});
    return l;
}

const QStringList& KW_ESCL_COD_INTESTAZIONE_PDF() {
    static const QStringList l = elenco({u"barre", u"ean", u"barcode"});
    return l;
}

// The text must already be in lower case. An entry may match inside a longer word, and an empty
// list matches nothing.
bool contiene_voce_pdf(const QString& testo_minuscolo, const QStringList& voci) {
    return std::any_of(voci.begin(), voci.end(),
                       [&](const QString& v) { return testo_minuscolo.contains(v); });
}

// The word boundaries matter for "vendita": without them "rivendita", a resale label, would count
// as a public price.
const RE& KW_PREZZO_PUBBLICO_PDF() {
    static const RE re = crea_espressione_pdf(
        QStringLiteral("pubblico|consigliat|retail|\\b(?:vendita|pvp|pvc|uvp|msrp)\\b"));
    return re;
}

// The boundaries keep "iva" from matching inside words such as "attiva" or "privato".
const RE& RE_IVA_PAROLA_PDF() {
    static const RE re = crea_espressione_pdf(QStringLiteral("\\b(?:iva|vat)\\b|mwst|aliq"));
    return re;
}

// The phrases end in (?!\w) and not in \b because some may end in a point. After "escl." a \b
// would demand a letter right behind the point, so the match would end before it and leave the
// point in the cleaned label.
const RE& RE_IVA_ESCLUSA_PDF() {
    static const RE re = crea_espressione_pdf(QStringLiteral(
        "\\+\\s*(?:iva|vat)(?!\\w)"
        "|\\b(?:iva|vat)\\s*(?:esclusa|escl\\.?|esente|excl\\.?|non\\s+(?:compresa|inclusa))(?!\\w)"
        "|\\b(?:esclusa|escl\\.?|senza|netto|excl\\.?)\\s+(?:di\\s+)?(?:iva|vat)(?!\\w)"
        "|\\bex\\.?\\s*iva(?!\\w)"));
    return re;
}

const RE& RE_IVA_INCLUSA_PDF() {
    static const RE re = crea_espressione_pdf(QStringLiteral(
        "\\b(?:iva|vat)\\s*(?:inclusa|incl\\.?|compresa|compr\\.?|inclusi)(?!\\w)"
        "|\\b(?:inclusa|incl\\.?|compresa|con|comprensivo\\s+di)\\s+(?:di\\s+)?(?:iva|vat)(?!\\w)"
        "|\\bivata(?!\\w)"));
    return re;
}

const RE& RE_LIVELLO_RIVENDITA_PDF() {
    static const RE re = crea_espressione_pdf(
        QStringLiteral("\\b(?:rivendit|rivenditor|ingrosso|acquisto|costo|netto)"
                       "|wholesale|dealer|riservat"));
    return re;
}

// Takes a single digit only: "prezzo 2" and "p. 3" give tiers 2 and 3, while "prezzo 10" and
// "listino 2024" give none, since another digit follows the first.
const RE& RE_FASCIA_PREZZO_PDF() {
    static const RE re =
        crea_espressione_pdf(QStringLiteral("(?:prezzo|price|listino|\\bp\\.?)\\s*(\\d)(?!\\d)"));
    return re;
}

const RE& RE_ETICHETTA_QUANTITA_PDF() {
    static const RE re = crea_espressione_pdf(QStringLiteral("quantit|\\bqta\\b|\\bqty\\b|minim"));
    return re;
}

QString testo_cella_pdf(const QString& cella) {
    return cella.simplified();
}

// A missing cell turns into an empty text, so callers need no separate case for it.
QString testo_cella_pdf(const std::optional<QString>& cella) {
    return cella ? testo_cella_pdf(*cella) : QString();
}

namespace {

bool cifra(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Whether a text holds two numbers that white space keeps apart: a number that ends in its
// decimals ("74,00") or a rate ("22%") is whole, so a number after it is another one. Dropping
// the blanks would read "74,00 90,28" as 74009028 and "8,00 9,76" as 800976; "1 234,50",
// "12 ,50" and "12, 50" stay one number.
bool numeri_staccati(QStringView testo) {
    bool chiuso = false; // the last piece with a digit ended a number
    qsizetype i = 0;
    const qsizetype n = testo.size();
    while (i < n) {
        while (i < n && testo[i].isSpace())
            ++i;
        const qsizetype inizio = i;
        while (i < n && !testo[i].isSpace())
            ++i;
        const QStringView pezzo = testo.sliced(inizio, i - inizio);
        // Pieces without digits are skipped and leave `chiuso` as it was, so a currency sign
        // between two prices does not hide the second: "74,00 € 90,28" still counts as two
        // numbers.
        if (!std::any_of(pezzo.begin(), pezzo.end(), cifra))
            continue;
        if (chiuso && cifra(pezzo.front()))
            return true;
        const qsizetype k = pezzo.size();
        // One or two digits after a point or comma that itself follows a digit count as decimals.
        // "1.234" does not close the number, as three digits may be a thousands group. The length
        // checks come first so that the indexes stay inside the piece.
        const bool decimali =
            (k >= 3 && cifra(pezzo[k - 1]) && (pezzo[k - 2] == u',' || pezzo[k - 2] == u'.') &&
             cifra(pezzo[k - 3])) ||
            (k >= 4 && cifra(pezzo[k - 1]) && cifra(pezzo[k - 2]) &&
             (pezzo[k - 3] == u',' || pezzo[k - 3] == u'.') && cifra(pezzo[k - 4]));
        chiuso = decimali || pezzo.back() == u'%';
    }
    return false;
}

} // namespace

// Reads the price of a cell in steps, each tried only when the one before gave no number: the
// whole text, then the text without its symbols, then the first price found inside it. The test
// for separate numbers has to come first, because the later steps could merge them into one.
std::optional<double> prezzo_cella_pdf(const QString& testo) {
    // Two numbers side by side are no one price: the first price printed is the cell's.
    if (numeri_staccati(testo)) {
        const auto m = RE_PREZZO_PDF().match(testo);
        if (m.hasMatch())
            return prezzo_a_numero(Valore(m.captured(1)));
        return std::nullopt;
    }
    if (auto v = numero_da_testo_prezzo(Valore(testo)))
        return v;
    if (auto v = prezzo_a_numero(Valore(testo)))
        return v;
    // Letters are A to Z in either case and the range U+00C0 to U+00FF. Symbols are dropped only
    // when there are none: "€ 12,50" is reduced to "12,50", whereas stripping "2 x 500 ml" would
    // leave unrelated figures side by side.
    const bool ha_lettere = std::any_of(testo.begin(), testo.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= 0xC0 && u <= 0xFF);
    });
    if (!ha_lettere) {
        QString resto;
        for (QChar c : testo)
            if (c.isDigit() || c == u'.' || c == u',' || c.isSpace())
                resto.append(c);
        if (auto v = numero_da_testo_prezzo(Valore(resto.trimmed())))
            return v;
    }
    // Last resort for texts with words around the price; the first capture group holds the number
    // without its surroundings.
    const auto m = RE_PREZZO_PDF().match(testo);
    if (m.hasMatch())
        return prezzo_a_numero(Valore(m.captured(1)));
    return std::nullopt;
}

// Splits a label into its qualifiers and what remains of it. "Prezzo 2 (IVA esclusa)" gives tier
// 2, VAT not included and the cleaned text "prezzo 2".
QualificatoriEtichettaPDF qualificatori_etichetta_pdf(const QString& etichetta) {
    QualificatoriEtichettaPDF q;
    const QString e = etichetta.toLower();
    const bool esclusa = cerca(RE_IVA_ESCLUSA_PDF(), e);
    const bool inclusa = cerca(RE_IVA_INCLUSA_PDF(), e);
    // Set only when exactly one of the two expressions matches. "Netto IVA inclusa" matches both,
    // through "netto iva" and "iva inclusa", and so decides nothing.
    if (esclusa != inclusa)
        q.iva_inclusa = inclusa;
    // Public is tested first and wins when a label holds words of both levels, as in "pubblico
    // netto".
    if (cerca(KW_PREZZO_PUBBLICO_PDF(), e))
        q.livello = QStringLiteral("pubblico");
    else if (cerca(RE_LIVELLO_RIVENDITA_PDF(), e))
        q.livello = QStringLiteral("rivendita");
    const auto fascia = RE_FASCIA_PREZZO_PDF().match(e);
    if (fascia.hasMatch())
        q.tier = fascia.captured(1).toInt();
    QString pulita = e;
    // Each phrase is replaced by a blank, not by nothing, so that the words on either side do not
    // fuse; simplified() removes the surplus afterwards. A label made only of a VAT phrase ends up
    // empty.
    pulita.replace(RE_IVA_ESCLUSA_PDF(), QStringLiteral(" "));
    pulita.replace(RE_IVA_INCLUSA_PDF(), QStringLiteral(" "));
    for (QChar& c : pulita)
        if (c == u'(' || c == u')' || c == u'[' || c == u']')
            c = u' ';
    q.pulita = pulita.simplified();
    return q;
}

// Expects the cleaned label, where VAT phrases are already gone. A label that still names VAT
// beside a price word is a price, as "prezzo iva", unless a percent sign or "aliq" shows that it
// holds a rate.
bool e_colonna_iva_pdf(const QString& pulita) {
    if (pulita.isEmpty() || pulita.size() > LUNGHEZZA_MASSIMA_ETICHETTA)
        return false;
    if (!cerca(RE_IVA_PAROLA_PDF(), pulita))
        return false;
    const QString e = pulita.toLower();
    return !contiene_voce_pdf(e, KW_PREZZO_PDF()) || e.contains(u'%') ||
           e.contains(QStringLiteral("aliq"));
}

// Gives one role to a single label, so the order of the tests decides between overlapping
// keywords. Barcodes come before codes because "codice a barre" also holds "codice"; "codice
// articolo" is refused as a description by the exclusions and reaches the code test. An empty
// result means no role.
QString ruolo_cella_pdf(const QString& etichetta) {
    const QString e = etichetta.simplified().toLower();
    if (e.isEmpty() || e.size() > LUNGHEZZA_MASSIMA_ETICHETTA)
        return {};
    const QString pulita = qualificatori_etichetta_pdf(e).pulita;
    if (e_colonna_iva_pdf(pulita))
        return QStringLiteral("iva");
    // When cleaning removed everything, the keywords are tried on the whole label instead.
    const QString& t = pulita.isEmpty() ? e : pulita;
    if (contiene_voce_pdf(t, KW_EAN_PDF()))
        return QStringLiteral("ean");
    if (contiene_voce_pdf(t, KW_DESC_PDF()) && !contiene_voce_pdf(t, KW_ESCL_DESC_PDF()))
        return QStringLiteral("desc");
    if (contiene_voce_pdf(t, KW_PREZZO_PDF()) && !contiene_voce_pdf(t, KW_ESCL_PREZZO_PDF()))
        return QStringLiteral("prezzo");
    if (contiene_voce_pdf(t, KW_COD_PDF()))
        return QStringLiteral("cod");
    if (contiene_voce_pdf(t, KW_FORMATO_CELLA_PDF()))
        return QStringLiteral("formato");
    if (contiene_voce_pdf(t, KW_MARCHIO_PDF()))
        return QStringLiteral("marchio");
    return {};
}

// The column numbers in the result are positions in `celle`, so the data rows read with it must be
// split into the same columns.
std::optional<MappaIntestazionePDF> colonne_intestazione_pdf(std::span<const QString> celle) {
    return mappa_da_celle(celle);
}

std::optional<MappaIntestazionePDF>
colonne_intestazione_pdf(std::span<const std::optional<QString>> celle) {
    return mappa_da_celle(celle);
}

// Reads the prices of one data row in the order of mappa.prezzi, public ones first. `leggi`
// receives a column number and returns that cell's text; it is also called for a quantity column,
// but only after a usable price with a matching tier was found.
std::vector<PrezzoPDF> prezzi_riga_pdf(const MappaIntestazionePDF& mappa,
                                       const std::function<QString(int)>& leggi) {
    std::vector<PrezzoPDF> out;
    for (int colonna : mappa.prezzi) {
        const QString testo = testo_cella_pdf(leggi(colonna));
        if (testo.isEmpty())
            continue;
        const std::optional<double> valore = prezzo_cella_pdf(testo);
        // Written as a negated comparison so that a NaN is dropped together with zero and negative
        // values.
        if (!valore || !(*valore > 0))
            continue;
        PrezzoPDF prezzo;
        prezzo.valore = *valore;
        const auto info = mappa.prezzi_info.find(colonna);
        if (info != mappa.prezzi_info.end()) {
            prezzo.ruolo = info->second.ruolo;
            prezzo.iva_inclusa = info->second.iva_inclusa;
            if (info->second.tier) {
                const auto qta = mappa.qta_min.find(*info->second.tier);
                // The price and its quantity column meet through the tier: for a price of tier 2
                // with "12 pz" in the quantity column of tier 2 the minimum is 12. A cell without
                // digits leaves the minimum without a value.
                if (qta != mappa.qta_min.end())
                    prezzo.qta_min = prime_cifre(leggi(qta->second));
            }
        }
        out.push_back(std::move(prezzo));
    }
    return out;
}

// A coarse filter without exclusions or a length limit, so a true result only means that the row
// is worth mapping. The mapping itself needs a keyword of both kinds, so a row text that lacks one
// cannot pass there either.
bool forse_testata_pdf(const QString& testo) {
    const QString e = testo.toLower();
    return contiene_voce_pdf(e, KW_PREZZO_PDF()) && contiene_voce_pdf(e, KW_DESC_PDF());
}

namespace {

// A keyword with its letters a–z as one bit each: a row that lacks one of them cannot hold the
// keyword, and the search is skipped.
struct VoceConLettere {
    QString testo;
    uint32_t lettere = 0;
};

uint32_t bit_lettera(char16_t c) {
    // Other characters give no bit. A keyword with a point or an accent therefore has a looser
    // mask, which may let a useless search through but cannot suppress a match.
    return c >= u'a' && c <= u'z' ? 1u << (c - u'a') : 0u;
}

std::vector<VoceConLettere> con_lettere(const QStringList& voci) {
    std::vector<VoceConLettere> out;
    for (const QString& v : voci) {
        uint32_t lettere = 0;
        for (const QChar c : v)
            lettere |= bit_lettera(c.unicode());
        out.push_back({v, lettere});
    }
    return out;
}

// Whether `testo` holds `voce`, by a plain scan: a row and a keyword are too short to repay
// the set-up of a general search.
bool contiene_breve(QStringView testo, QStringView voce) {
    if (voce.isEmpty())
        return true;
    // Negative when the keyword is longer than the text; the loop then does not run and the answer
    // is false.
    const qsizetype ultimo = testo.size() - voce.size();
    for (qsizetype i = 0; i <= ultimo; ++i)
        if (testo[i] == voce.front() && testo.sliced(i, voce.size()) == voce)
            return true;
    return false;
}

bool contiene_voce_con_lettere(QStringView testo, uint32_t lettere,
                               const std::vector<VoceConLettere>& voci) {
    return std::any_of(voci.begin(), voci.end(), [&](const VoceConLettere& v) {
        // The left side keeps the letters that the keyword needs and the row lacks. "pvp" needs p
        // and v, so for the row "descrizione" the result is not zero and the scan is skipped.
        return (v.lettere & ~lettere) == 0 && contiene_breve(testo, v.testo);
    });
}

// Lowering goes character by character and no keyword of the quick test holds a blank, so a
// keyword of two rows joined by a blank lies wholly in one of them.
bool voci_testata_senza_spazi() {
    // Worked out once, on the first call, from the lists themselves, so a later change to the
    // keywords cannot silently break the shortcut that relies on it.
    static const bool senza_spazi = [] {
        for (const QStringList* voci : {&KW_PREZZO_PDF(), &KW_DESC_PDF()})
            for (const QString& v : *voci)
                if (std::any_of(v.begin(), v.end(), [](QChar c) { return c.isSpace(); }))
                    return false;
        return true;
    }();
    return senza_spazi;
}

} // namespace

VociTestataPDF voci_testata_pdf(const QString& riga) {
    static const std::vector<VoceConLettere> prezzo = con_lettere(KW_PREZZO_PDF());
    static const std::vector<VoceConLettere> desc = con_lettere(KW_DESC_PDF());
    // Up to U+00FF every character lowers into one character of its own, the same one alone
    // (QChar::toLower) as within the text (QString::toLower): the row is lowered on the stack.
    // A row with any other character is lowered whole, as the keyword test always did.
    QVarLengthArray<char16_t, 256> minuscolo;
    uint32_t lettere = 0;
    for (const QChar c : riga) {
        // A single such character, for example the euro sign, sends the whole row down this path
        // and discards what was lowered so far; the answer has the same meaning either way.
        if (c.unicode() > 0xFF) {
            const QString tutto = riga.toLower();
            return {contiene_voce_pdf(tutto, KW_PREZZO_PDF()),
                    contiene_voce_pdf(tutto, KW_DESC_PDF())};
        }
        const char16_t u = c.unicode();
        const char16_t l =
            u < 0x80 ? (u >= u'A' && u <= u'Z' ? u + (u'a' - u'A') : u) : c.toLower().unicode();
        // Rows of up to 256 characters stay on the stack; a longer one moves the array to the
        // heap.
        minuscolo.append(l);
        lettere |= bit_lettera(l);
    }
    // Taken only after the loop, because an append may move the buffer that the view points to.
    const QStringView testo(minuscolo.constData(), minuscolo.size());
    return {contiene_voce_con_lettere(testo, lettere, prezzo),
            contiene_voce_con_lettere(testo, lettere, desc)};
}

// Whether the row, alone or joined with the next one, may be a header. `voci` and `voci_seguente`
// must be the results of voci_testata_pdf for those same rows; a caller that walks down a page can
// keep them and scan each row once. The texts themselves are used only by the fallback.
bool forse_testata_riga_pdf(const QString& riga, VociTestataPDF voci, const QString* seguente,
                            const VociTestataPDF* voci_seguente) {
    if (!voci_testata_senza_spazi())
        return forse_testata_pdf(riga) || (seguente && forse_testata_pdf(riga + u' ' + *seguente));
    if (voci.prezzo && voci.desc)
        return true;
    if (!seguente || !voci_seguente)
        return false;
    // Equals testing the two rows joined by a blank: "Descrizione" followed by "Prezzo" passes
    // because each row supplies one kind. It also passes when the next row alone holds both, just
    // as the joined text would.
    return (voci.prezzo || voci_seguente->prezzo) && (voci.desc || voci_seguente->desc);
}

// For callers that keep no scan results: both rows are scanned here on each call.
bool forse_testata_riga_pdf(const QString& riga, const QString* seguente) {
    const VociTestataPDF voci = voci_testata_pdf(riga);
    if (!seguente)
        return forse_testata_riga_pdf(riga, voci, nullptr, nullptr);
    const VociTestataPDF voci_seguente = voci_testata_pdf(*seguente);
    return forse_testata_riga_pdf(riga, voci, seguente, &voci_seguente);
}
