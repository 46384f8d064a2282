/*
 * Answers the small questions the invoice readers ask of a word or a line: is it a unit, can it be
 * a code, which item does it stand for. The tests draw on word tables and compiled patterns, each
 * held in a function-local static built at the first call, so no set-up call or order of calls is
 * needed and the returned references stay valid until the program ends. A table lookup is an exact
 * comparison, so the tests bring a word to upper case first, and some drop points or other signs
 * as well. Line keys go one step further: the description loses its discount suffix and its outer
 * dashes before it is folded.
 */
#include "fatture/vocabolario_fattura.h"

#include "catalogo/anagrafiche.h"

#include <algorithm>

namespace {

// With Unicode properties \d also takes the decimal digits of other scripts, so a match does not
// prove that the characters are 0 to 9. Code that depends on that has to test the characters
// itself, as e_natura_iva_vocabolario does.
constexpr auto OPZIONI_UNICODE_VOCABOLARIO = QRegularExpression::UseUnicodePropertiesOption;
constexpr auto OPZIONI_OGNI_CASO_VOCABOLARIO =
    QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption;

// Compiled at once, so that threads that share a pattern afterwards only read it.
QRegularExpression schema_vocabolario(const QString& schema,
                                      QRegularExpression::PatternOptions opzioni) {
    QRegularExpression re(schema, opzioni);
    re.optimize();
    // The check runs in debug builds only. In a release build a pattern with a syntax error simply
    // matches nothing, so run a changed pattern at least once in debug, by calling its function.
    Q_ASSERT(re.isValid());
    return re;
}

QSet<QString> insieme_vocabolario(std::initializer_list<const char16_t*> voci) {
    QSet<QString> s;
    s.reserve(static_cast<qsizetype>(voci.size()));
    for (const char16_t* v : voci) {
        // Each entry is read up to its terminating zero and copied into the set. An entry listed
        // twice is kept once.
        s.insert(QString::fromUtf16(v));
    }
    return s;
}

// A VAT nature code, any case: N1 to N7 with an optional sub-code of one or two digits (N2.2,
// N6.9).
bool e_natura_iva_vocabolario(QStringView t) {
    auto cifra = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // The length is tested first because t[1] is read in the same condition; an empty or
    // one-letter word stops there.
    if (t.size() < 2 || (t[0] != u'N' && t[0] != u'n') || t[1] < u'1' || t[1] > u'7') {
        return false;
    }
    if (t.size() == 2) {
        return true;
    }
    // The length counts the whole code: N2.2 has 4 characters and N6.12 has 5. "N2." has 3 and is
    // refused, as is N22, which has no point in third place.
    return t[2] == u'.' && (t.size() == 4 || t.size() == 5) &&
           std::all_of(t.begin() + 3, t.end(), cifra);
}

// Upper case, then only A to Z and 0 to 9.
QString ridotta_dopo_um(QStringView tok) {
    // Upper case has to come before the filter, which would otherwise drop lower-case letters.
    // Accented letters are dropped, not replaced: "quantità" becomes QUANTITÀ and then QUANTIT.
    const QString su = tok.toString().toUpper();
    QString r;
    r.reserve(su.size());
    for (const QChar c : su) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) {
            r += c;
        }
    }
    return r;
}

bool combacia_vocabolario(const QRegularExpression& re, QStringView testo) {
    // Whether the whole word must fit depends on the pattern's own anchors; with an unanchored
    // pattern this is true for a match anywhere in the text.
    return re.match(testo).hasMatch();
}

} // namespace

// ---- Word tables -------------------------------------------------------------------------

const QSet<QString>& UM() {
    static const QSet<QString> s = insieme_vocabolario(
        {u"PZ", u"PZA", u"P.Z.", u"NR", u"N",  u"N.R",   u"KG",    u"G",  u"GR",
         u"LT", u"L",   u"ML",   u"CF", u"CT", u"CART",  u"BT",    u"FL", u"CONF",
         u"SC", u"SRV", u"H",    u"M",  u"MT", u"PEZZI", u"PEZZO", u"QTA"});
    return s;
}

const QSet<QString>& UM_QTA() {
    // Each entry is also in UM, so a word found here passes e_um too. Weights, volumes, lengths,
    // hours and the bare N stay out.
    static const QSet<QString> s =
        insieme_vocabolario({u"PZ", u"PZA", u"P.Z.", u"NR", u"N.R", u"CF", u"CT", u"CART", u"BT",
                             u"FL", u"CONF", u"SC", u"PEZZI", u"PEZZO", u"QTA"});
    return s;
}

const QSet<QString>& CONF_SIZE() {
    // These are the same nine units that RE_CONF_TOKEN accepts after a number, so a change here
    // belongs there as well. MG, CL, MM and CM are not in UM, and e_um therefore refuses them.
    static const QSet<QString> s =
        insieme_vocabolario({u"G", u"GR", u"ML", u"KG", u"L", u"MG", u"CL", u"MM", u"CM"});
    return s;
}

const QSet<QString>& STOP_SKU_PDF() {
    // RE_SKU_LET takes any word of 3 to 8 letters, so without this table PAGINA or EURO would pass
    // e_sku as a product code.
    static const QSet<QString> s = insieme_vocabolario(
        {u"DDT",      u"IVA",      u"TOTALE",   u"PAGINA",      u"LOTTO",     u"CUSTOM",
         u"TARIFF",   u"CODICE",   u"ARTICOLO", u"DESCRIZIONE", u"QUANTITA",  u"IMPORTO",
         u"PREZZO",   u"SCONTI",   u"FATTURA",  u"DOCUMENTO",   u"NOTE",      u"EURO",
         u"NR",       u"THE",      u"BOX",      u"RIF",         u"NS",        u"VS",
         u"STRADA",   u"NOTA",     u"DATA",     u"VIA",         u"TEL",       u"FAX",
         u"IBAN",     u"TIPO",     u"PAG",      u"COSTO",       u"CREDITO",   u"DESTINATARIO",
         u"SPETT",    u"PIVA",     u"PARTITA",  u"CLIENTE",     u"PAGAMENTO", u"BANCA",
         u"SCADENZA", u"CAPITALE", u"SOCIALE",  u"SEDE"});
    return s;
}

const QSet<QString>& SKIP_DOPO_UM() {
    // Spellings that differ in points or apostrophes become one after reduction: U.M, U.M. and UM
    // all give UM, and L'ORIGINALE gives LORIGINALE.
    static const QSet<QString> s = insieme_vocabolario(
        {u"UM",          u"U.M",          u"U.M.",     u"UDM",           u"QUANTITA",
         u"QUANTITA'",   u"QUANTITÀ",     u"QTA",      u"PREZZO",        u"SCONTI",
         u"SCONTO",      u"IMPORTO",      u"IVA",      u"NON",           u"VALIDO",
         u"AI",          u"FINI",         u"FISCALI",  u"ART",           u"DPR",
         u"DOCUMENTO",   u"DISPONIBILE",  u"PEC",      u"SDI",           u"FORNITO",
         u"OPPURE",      u"RISERVATA",    u"SENSI",    u"ALL'INDIRIZZO", u"NELL'AREA",
         u"L'ORIGINALE", u"ALLINDIRIZZO", u"NELLAREA", u"LORIGINALE"});
    return s;
}

const QSet<QString>& CODICI_EAN() {
    // This table and the three code-type tables after it share no entry, so a code type has at
    // most one role. Keep it so when adding one, or the role will depend on which table a reader
    // asks first.
    static const QSet<QString> s = insieme_vocabolario(
        {u"EAN", u"EAN13", u"EAN-13", u"EAN 13", u"EAN8", u"EAN-8", u"EAN 8", u"GTIN", u"UPC",
         u"BARCODE", u"CODICE A BARRE", u"CODICEABARRE", u"CODICE BARRE"});
    return s;
}

const QSet<QString>& CODICI_SKU() {
    static const QSet<QString> s =
        insieme_vocabolario({u"CODICE", u"CODICE ART.", u"CODICE ART", u"CODICE ART. FORNITORE",
                             u"CODICE ART FORNITORE", u"CODICE ARTICOLO", u"COD.ART", u"COD ART",
                             u"ART", u"ART.", u"ARTFOR", u"ASWARTFOR", u"FORNITORE", u"INTERNO",
                             u"SKU", u"CODICE FORNITORE", u"COD. FORNITORE"});
    return s;
}

const QSet<QString>& CODICI_SKU_ALTRO() {
    static const QSet<QString> s = insieme_vocabolario({u"PARAF", u"MINSAN", u"AIC"});
    return s;
}

const QSet<QString>& CODICI_IGNORA() {
    static const QSet<QString> s = insieme_vocabolario({u"ASIN", u"ASWNOMCOMB"});
    return s;
}

const QSet<QString>& STOP_SKU_DESC() {
    // e_sku does not look here: PER, SPESA and TESTER pass it as words of 3 to 8 letters. A reader
    // that takes a code from a description has to ask this table separately.
    static const QSet<QString> s = insieme_vocabolario(
        {u"THE",         u"BOX",        u"PER",      u"CON",    u"UNA",      u"UNO",
         u"DAL",         u"DEL",        u"LOTTO",    u"DDT",    u"IVA",      u"NR",
         u"NAG",         u"TOTALE",     u"SPESA",    u"SPESE",  u"COSTO",    u"NOTE",
         u"RIF",         u"CONTRIBUTO", u"SERVIZIO", u"TESTER", u"CARTELLO", u"CARTELLONE",
         u"CAMPIONCINI", u"SHOPPERS",   u"SHOPPER"});
    return s;
}

bool saltata_dopo_um(QStringView tok) {
    // The entries are reduced once and kept, so a call reduces just the word it is given. No entry
    // reduces to the empty text, so a word without Latin letters or digits, such as a lone dash,
    // is not passed over.
    static const QSet<QString> ridotte = [] {
        QSet<QString> r;
        for (const QString& v : SKIP_DOPO_UM()) {
            r.insert(ridotta_dopo_um(v));
        }
        return r;
    }();
    return ridotte.contains(ridotta_dopo_um(tok));
}

// ---- Patterns -----------------------------------------------------------------------------

#define SCHEMA_VOCABOLARIO(nome, testo, opzioni)                                                   \
    const QRegularExpression& nome() {                                                             \
        static const QRegularExpression re = schema_vocabolario(QStringLiteral(testo), opzioni);   \
        return re;                                                                                 \
    }

// Here 1,5L fits as digit, comma, digit and unit, while ML alone fails because a digit must come
// first. In the longer patterns below, the compiler joins the pieces of text into one: the bar
// that ends a piece separates its last alternative from the next piece's first. Dropping it fuses
// two alternatives, and doubling it adds an empty one that matches any text the rest of the
// pattern allows. Blanks inside an alternative count too: "totale " needs the blank after the
// word.
SCHEMA_VOCABOLARIO(RE_CONF_TOKEN, R"(^\d+[.,]?\d*(?:G|GR|ML|KG|L|MG|CL|MM|CM)$)",
                   OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_SKU_PUNTI, R"(^\d{2,4}\.\d{2,5}[A-Z]?$)", OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_SKU_ALFA, R"(^[A-Z]{2,}\d[A-Z0-9.\-]{0,18}$)", OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_SKU_NUM, R"(^\d{3,14}[A-Z]{0,3}$)", OPZIONI_UNICODE_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_SKU_MISTO, R"(^[A-Z0-9]{1,8}[-/][A-Z0-9.\-]{2,16}$)",
                   OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_SKU_CORTO, R"(^[A-Z]\d{1,12}[A-Z0-9]*$)", OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_SKU_LET, R"(^[A-Z]{3,8}$)", OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_SKU_PAGINA, R"(^\d{1,3}/\d{1,3}\.?$)", OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_SKU_RIEPILOGO, R"(^I\.?V\.?A?\.?\d{1,2}$)", OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_EAN, R"(^(?:\d{8}|\d{12,14})$)", OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_EAN_STRETTO, R"(^\d{12,14}$)", OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_RIGA_N, R"(^\d{1,2}$)", OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_NUM, R"(^-?\d{1,6}(?:[.,]\d{1,6})?%?$)", OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_QTA_EXTRA, R"(\bq\.?\s*t[aà]\b|\bqta\b|\bcolli\b)",
                   OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_DATA, R"(\b(\d{1,2})[./\-](\d{1,2})[./\-](\d{2,4})\b)",
                   OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_PIVA, R"(^IT\s*(\d{11})$)", OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_SFX_DESC, R"(\s*[-–]\s*(sconto\s+merce|storno\s+omaggio|omaggio|sconto)\s*$)",
                   OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_SCONTO_MERCE, R"(sconto\s+merce|sc\.?\s*in\s*merce)",
                   OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_NON_RIGA,
                   R"(^(ddt\s|totale |c\.?iva |scadenze|rata nr|pagina |copia analogica|)"
                   R"(articolo descrizione|codice descrizione|destinatario|spett\.le|)"
                   R"(trasporto a cura|valore merce|imponibile|condizione pagamento|)"
                   R"(data scadenza|prz\.?\s*base|codice ean|rif\.?\s*ns|n° lotto|)"
                   R"(nota di credito|nota credito))",
                   OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_PIE,
                   R"(totale |conai|iban|www\.|pagina |scadenze|imponibile|imposta|privacy|)"
                   R"(continua|vettore|trasporto|destinatario|aliquota|note$|segue\b|)"
                   R"(netto merce|valore merce|totale documento|totale fattura)",
                   OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_FINE_TABELLA,
                   R"(^(totale merce|c\.?iva\b|scadenze|rata nr|aliquota |valore merce|)"
                   R"(totale documento|totale fattura|totale da pagare|totale imponibile|)"
                   R"(netto merce))",
                   OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_FATTURA_PDF, R"(fattura|invoice)", OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_QTA_PDF, R"(quantit)", OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_COPIA_SDI, R"(copia analogica|sistema di interscambio|\bsdi\b)",
                   OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_NOTA_CREDITO, R"(nota di credito|nota di accredito|nota credito|\btd04\b)",
                   OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_CODICE_EAN_RIGA, R"(^codice\s+ean)", OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_PULISCI_DESC,
                   R"(\b(CODICE|ARTICOLO|DESCRIZIONE|QUANTITA'|QUANTITÀ|QUANTITA|PREZZO|)"
                   R"(SCONTI|IMPORTO|IVA|UM)\b)",
                   OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_SKU_DA_DESC, R"(^[A-Z]{2,10}\d{0,8}[A-Z0-9./\-]{0,8}$)",
                   OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_NOTA_XML,
                   R"(^(?:ns\.?\s*doc|r\.?\s*\(|rif\.|ordine n|nr\.\s*spedizione|causale |)"
                   R"(inizio fatturazione|veicolo |aggiunte del|\*\*\s*rif))",
                   OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_SPESA_XML,
                   R"(spese?\s+(?:di\s+)?(?:riba|spedizione|incasso|trasporto)|)"
                   R"(spese d['’]incasso|costo (?:di )?trasporto|costo bancale|giorni tariffa|)"
                   R"(adeguamento tariffa|fascia furgoni|elaborazione (?:dati|cedolini)|)"
                   R"(\bcommissioni\b|listino al pubblico|servizio di produzione|spesa per\b|)"
                   R"(totale imposte|oneri di sistema|interessi di mora|\bcontributo\b|)"
                   R"(royalties|franchising|arrotondamento|restituzione abbonamento|^km\s+\d)",
                   OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_DESC_DE, R"(descrittivo|#de#)", OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_SCONTO_COMPOSTO,
                   R"(^\d{1,2}(?:[.,]\d{1,3})?(?:\+\d{1,2}(?:[.,]\d{1,3})?)+%?$)",
                   OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_RIGA_TOTALI_PDF,
                   R"(imponibile|netto merce|totale merce|valore merce|totale documento|)"
                   R"(totale fattura|totale da pagare|netto a pagare|totale complessivo|)"
                   R"(importo totale|totale generale|totale netto|totale)",
                   OPZIONI_OGNI_CASO_VOCABOLARIO)
SCHEMA_VOCABOLARIO(RE_IMPORTO_PDF,
                   R"((?<![\d.,])\d{1,3}(?:\.\d{3})*,\d{2}(?![\d,])|)"
                   R"((?<![\d.,])\d+\.\d{2}(?![\d.,]))",
                   OPZIONI_OGNI_CASO_VOCABOLARIO)
// On bytes: ASCII letters and word boundaries, so no Unicode properties.
SCHEMA_VOCABOLARIO(RE_INIZIO_XML, R"(<\?xml|<(?:[A-Za-z0-9_\-]+:)?FatturaElettronica\b)",
                   QRegularExpression::CaseInsensitiveOption)
SCHEMA_VOCABOLARIO(RE_FINE_XML, R"(</(?:[A-Za-z0-9_\-]+:)?FatturaElettronica>)",
                   QRegularExpression::CaseInsensitiveOption)

#undef SCHEMA_VOCABOLARIO

// ---- Tests and keys ---------------------------------------------------------------------------

bool e_um(QStringView tok) {
    const QString su = tok.trimmed().toString().toUpper();
    if (UM().contains(su)) {
        return true;
    }
    // The first lookup finds entries written with points, such as P.Z.; this one finds spellings
    // the table lacks: "n.r." becomes N.R., which is no entry, and then NR, which is.
    QString senza_punti = su;
    senza_punti.remove(u'.');
    return UM().contains(senza_punti);
}

bool e_sku(QStringView tok) {
    const QStringView t = tok.trimmed();
    const QString su = t.toString().toUpper();
    // What the VAT column prints (a nature such as N4 or N2.2, FC) names no product, also
    // where a row's code cell is empty and the nature is its first word that looks like a code.
    if (t.isEmpty() || STOP_SKU_PDF().contains(su) || IVA_SPECIALI().contains(su) ||
        e_natura_iva_vocabolario(t) || combacia_vocabolario(RE_SKU_RIEPILOGO(), t) ||
        combacia_vocabolario(RE_SKU_PAGINA(), t)) {
        return false;
    }
    // One fitting shape is enough, so their order does not change the answer. The list holds
    // pointers to the shared patterns to avoid copying them. The shapes know the letters A to Z
    // only: a word with an accented letter, such as "Purè", fits none.
    for (const QRegularExpression* re : {&RE_SKU_PUNTI(), &RE_SKU_ALFA(), &RE_EAN(), &RE_SKU_NUM(),
                                         &RE_SKU_MISTO(), &RE_SKU_CORTO(), &RE_SKU_LET()}) {
        if (combacia_vocabolario(*re, t)) {
            return true;
        }
    }
    return false;
}

QString senza_trattini_ai_bordi(const QString& testo) {
    qsizetype inizio = 0;
    qsizetype fine = testo.size();
    // Of the blanks only the plain space counts, not tabs or line breaks; desc_base turns those
    // into spaces before it calls.
    auto di_bordo = [](QChar c) { return c == u' ' || c == u'-' || c == u'\u2013'; };
    while (inizio < fine && di_bordo(testo[inizio])) {
        ++inizio;
    }
    // Stopping at inizio keeps the two ends from crossing: a text of dashes and spaces only gives
    // a length of 0 and so an empty result. For "- Crema -" inizio stops at 2 and fine at 7, which
    // leaves the five letters.
    while (fine > inizio && di_bordo(testo[fine - 1])) {
        --fine;
    }
    return testo.sliced(inizio, fine - inizio);
}

QString desc_base(const QString& desc) {
    QString d = desc.simplified();
    // The pattern is tied to the end of the text, so one suffix goes per call: "Crema - omaggio -
    // sconto" keeps "Crema - omaggio". The dash is required, which is why a lone "Omaggio" stays
    // while "- sconto" leaves nothing.
    d.remove(RE_SFX_DESC());
    return senza_trattini_ai_bordi(d);
}

QString chiave_riga(const QString& sku, const QString& barcode, const QString& desc) {
    // The first field that is not blank decides alone: two lines with the same code share a key
    // even if their barcodes differ, and a line with a code never meets one that has just the
    // barcode. The prefixes keep the kinds apart, so code 12345678 and barcode 12345678 give
    // different keys.
    if (const QString s = sku.trimmed(); !s.isEmpty()) {
        return QStringLiteral("s:") + piega_maiuscole(s);
    }
    if (const QString b = barcode.trimmed(); !b.isEmpty()) {
        return QStringLiteral("b:") + b;
    }
    // Going through desc_base gives a gift line the key of the item it belongs to: "Crema viso -
    // SCONTO MERCE" and "Crema viso" both end as "d:crema viso".
    if (const QString d = desc_base(desc); !d.isEmpty()) {
        return QStringLiteral("d:") + piega_maiuscole(d);
    }
    // Lines without any identity all get this same empty text, so a caller must test for it before
    // taking equal keys as the same item.
    return QString();
}
