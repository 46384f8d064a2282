/*
 * Turns a PDF invoice into goods rows and document data (number, date, supplier, amounts).
 * leggi_righe_fattura_pdf opens the file, replaces a scan with its searchable copy when one can be
 * made, and hands the pages to righe_pdf, which reads them line by line under the column titles
 * last seen. The tables detected on the same pages are then read by righe_da_tabelle_pdf, and
 * integra_righe uses them to fill gaps in the walk's rows or to add missing ones. meta_pdf works
 * last, on the texts and first-page lines the walk collected, when the document is already closed.
 * esito_lettura_pdf turns the reading, or its error, into the outcome with its warnings.
 */
#include "fatture/fattura_pdf.h"

#include "catalogo/anagrafiche.h"
#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "fatture/riconciliazione_fattura.h"
#include "fatture/vocabolario_fattura.h"
#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/tabelle_pdf.h"
#include "pdf/ocr/ocr_componente.h"
#include "pdf/ocr/pagine_ocr.h"
#include "pdf/ocr/ricercabile_pdf.h"
#include "piattaforma/errori.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

// With Unicode properties \w, \d and \b follow Unicode, so an accented letter counts as part of a
// word and is no word boundary.
constexpr auto OPZIONI_FATTURA_PDF =
    QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption;

// How DocumentoPDF::apri ends its refusal of a file that needs a password to open.
const QString FINE_PROTETTO_FATTURA_PDF = QStringLiteral("il documento è protetto da una password");

// The match may be anywhere in the text; a pattern meant for a whole word must carry its own ^ and
// $, as re_undici_cifre_fattura_pdf does.
bool combacia_fattura_pdf(const QRegularExpression& re, const QString& t) {
    return re.match(t).hasMatch();
}

QString testo_linea_fattura_pdf(const LineaParole& linea) {
    return tokens(linea).join(u' ');
}

// The smallest y0 among the words, since words on one line can differ in height. The line must not
// be empty: front() is read before the loop, and y_tabella_prodotti skips empty lines for this
// reason.
double cima_linea_fattura_pdf(const LineaParole& linea) {
    double y = linea.front().y0;
    for (const ParolaPDF& p : linea) {
        y = std::min(y, p.y0);
    }
    return y;
}

// The words of a line that are not blank.
std::vector<const ParolaPDF*> parole_piene_fattura_pdf(const LineaParole& linea) {
    // The pointers refer to the words inside `linea`, so the result must not outlive that line or
    // a change to it.
    std::vector<const ParolaPDF*> parole;
    for (const ParolaPDF& p : linea) {
        if (!p.testo.trimmed().isEmpty()) {
            parole.push_back(&p);
        }
    }
    return parole;
}

// A product line: its first token is a code and one of its tokens a unit.
bool linea_prodotto_fattura_pdf(const QStringList& toks) {
    return !toks.isEmpty() && e_sku(toks.first()) &&
           std::any_of(toks.begin(), toks.end(), [](const QString& t) { return e_um(t); });
}

// A page's words, none when the library cannot give them.
std::vector<ParolaPDF> parole_pagina_fattura_pdf(DocumentoPDF& doc, int n) {
    // A page that throws becomes a page without words, so the walk goes on with the others. A
    // refusal of the whole document is picked up afterwards, where leggi_righe_fattura_pdf asks
    // doc->rifiuto() once the walk is over.
    try {
        return doc.pagina(n).parole();
    } catch (const std::exception&) {
        return {};
    }
}

// The number after the document's name: "Fattura n. 12", "FATTURA N. FT/2024/0006", "Nota di
// credito n. NC/3". Invoicing programs print prefixes, so the token may start with any
// character; numero_documento_ok decides whether it is a number.
const QRegularExpression& re_numero_testo_fattura_pdf() {
    static const QRegularExpression re(
        QStringLiteral(R"(\b(?:fattura|nota\s+(?:di\s+)?(?:ac)?credito)\s+(?:n[°º.]?\s*)?)"
                       R"(([\w/.\-]{3,25}))"),
        OPZIONI_FATTURA_PDF);
    return re;
}

// A number's letter prefix printed as a word of its own: one to four letters.
const QRegularExpression& re_prefisso_numero_fattura_pdf() {
    static const QRegularExpression re(QStringLiteral(R"(^\p{L}{1,4}$)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// The word after such a prefix, on the same line.
const QRegularExpression& re_seguito_numero_fattura_pdf() {
    // [ \t]+ and not \s+, because the lines of the text are joined with line feeds and \s would
    // cross into the next one. One character is enough here, so that "FPR 7" is read as well as
    // "FPR 16/20".
    static const QRegularExpression re(QStringLiteral(R"([ \t]+([\w/.\-]{1,25}))"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Short words that stand after the document's name and are no prefix of its number.
const QStringList PAROLE_NON_PREFISSO_FATTURA_PDF = {
    QStringLiteral("del"), QStringLiteral("dal"), QStringLiteral("data"), QStringLiteral("n"),
    QStringLiteral("nr"),  QStringLiteral("num"), QStringLiteral("no"),   QStringLiteral("di"),
    QStringLiteral("da"),  QStringLiteral("per"), QStringLiteral("in"),   QStringLiteral("a"),
    QStringLiteral("il"),  QStringLiteral("nota")};

// A whole word of eleven digits, with or without "IT" before them: a VAT number.
bool e_partita_iva_fattura_pdf(const QString& t) {
    // "IT" followed by eleven digits is 13 characters; dropping two leaves the eleven to check.
    // The comparison with '0' and '9' admits ASCII digits only, where isDigit() would also take
    // those of other scripts.
    const QStringView cifre = t.size() == 13 && t.startsWith(u"IT", Qt::CaseInsensitive)
                                  ? QStringView(t).mid(2)
                                  : QStringView(t);
    return cifre.size() == 11 &&
           std::all_of(cifre.begin(), cifre.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A token after the document's name that is its number: it holds a digit (so "del",
// "elettronica" or "accompagnatoria" are not) and is no date (15/03/2024) nor VAT number.
bool numero_documento_ok(const QString& token) {
    if (std::none_of(token.begin(), token.end(), [](QChar c) { return c.isDigit(); }) ||
        e_partita_iva_fattura_pdf(token)) {
        return false;
    }
    // The date must cover the whole token to disqualify it: a number that merely contains
    // something like a date, with a prefix or suffix of its own, is still accepted.
    const QRegularExpressionMatch data = RE_DATA().match(token);
    return !(data.hasMatch() && data.capturedStart() == 0 && data.capturedLength() == token.size());
}

// A line that names the document: the word "fattura", or a credit note's wording.
bool nomina_documento_fattura_pdf(const std::vector<const ParolaPDF*>& parole,
                                  const LineaParole& linea) {
    // The word must be exactly "fattura" once lowered: "fatture" or "fattura:" do not count here.
    // A credit note's wording can span several words, so it is searched in the joined line.
    return std::any_of(parole.begin(), parole.end(),
                       [](const ParolaPDF* p) { return p->testo.toLower() == u"fattura"; }) ||
           combacia_fattura_pdf(RE_NOTA_CREDITO(), testo_linea_fattura_pdf(linea));
}

// An amount of `testo` matched at `inizio` with `lunghezza` characters, read with its sign: a
// minus right before it or right after it ("-1,83", "1,83-") makes it negative.
std::optional<double> importo_con_segno_fattura_pdf(const QString& testo, qsizetype inizio,
                                                    qsizetype lunghezza) {
    // The offsets refer to `testo` itself, so a caller that matched on a piece of a longer string
    // must either pass that piece or shift the start, as totale_da_testo_fattura_pdf does.
    std::optional<double> x = numero_fattura(Valore(testo.mid(inizio, lunghezza)));
    // U+2212 is the typographic minus sign, which some documents print in place of the hyphen.
    auto meno = [](QChar c) { return c == u'-' || c == u'\u2212'; };
    const qsizetype dopo = inizio + lunghezza;
    if (x && ((inizio > 0 && meno(testo.at(inizio - 1))) ||
              (dopo < testo.size() && meno(testo.at(dopo))))) {
        x = -*x;
    }
    return x;
}

// The points are optional, so "S.r.l.", "srl", "S.P.A." and "SpA" match alike; "sas" counts only
// as a whole word.
const QRegularExpression& re_forma_societa_fattura_pdf() {
    static const QRegularExpression re(QStringLiteral(R"(\bs\.?r\.?l\.?|\bs\.?p\.?a\.?|\bsas\b)"),
                                       OPZIONI_FATTURA_PDF);
    return re;
}

const QRegularExpression& re_sito_fattura_pdf() {
    static const QRegularExpression re(QStringLiteral(R"(www\.([a-z0-9\-]+)\.(?:it|com|eu)\b)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Without the Unicode option \d means the ASCII digits 0 to 9. It serves for the digits that
// follow an "IT" printed as a separate word.
const QRegularExpression& re_undici_cifre_fattura_pdf() {
    static const QRegularExpression re(QStringLiteral(R"(^\d{11}$)"));
    return re;
}

// The number of the invoice: the word under a "Numero fattura" or "N. doc" label, else the
// number after the word "fattura" near the start of the text.
QString numero_da_pagina_fattura_pdf(const QString& testo, const std::vector<LineaParole>& linee) {
    // The labels are looked for in the first 36 lines at most, and the lines under a label stop at
    // the same bound.
    const size_t limite = std::min<size_t>(36, linee.size());
    for (size_t li = 0; li < limite; ++li) {
        const std::vector<const ParolaPDF*> parole = parole_piene_fattura_pdf(linee[li]);
        const bool con_fattura = nomina_documento_fattura_pdf(parole, linee[li]);
        for (size_t k = 0; k < parole.size(); ++k) {
            const QString w = parole[k]->testo.toLower();
            const QString dopo = k + 1 < parole.size() ? parole[k + 1]->testo.toLower() : QString();
            // "Numero" alone could announce an order or a telephone, so it counts only on a line
            // that also names the document and not before "telefonico". "Num." and "N." need a
            // following word that starts with "doc".
            const bool etichetta = ((w == u"num." || w == u"n.") && dopo.startsWith(u"doc")) ||
                                   (w == u"numero" && con_fattura && dopo != u"telefonico");
            if (!etichetta) {
                continue;
            }
            // Goes down from the label, line by line, taking the word nearest to the label's left
            // edge. A line with nothing near it ends the search for this label; a word that is
            // itself part of a title is stepped over, and the next line is tried.
            for (size_t lj = li + 1; lj < limite; ++lj) {
                const ParolaPDF* vicino = token_vicino_x(linee[lj], parole[k]->x0);
                if (!vicino) {
                    break;
                }
                const QString v = vicino->testo.toLower();
                if (v == u"del" || v == u"pagina" || v == u"elettronica" || v == u"numero" ||
                    v == u"doc" || v == u"documento") {
                    continue;
                }
                return vicino->testo;
            }
        }
    }
    // No label gave a number, so the running text is searched, within its first 1800 characters:
    // further down, the word "fattura" may well refer to another document.
    const QString inizio = testo.left(1800);
    auto it = re_numero_testo_fattura_pdf().globalMatch(inizio);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString token = m.captured(1);
        if (numero_documento_ok(token)) {
            return token;
        }
        // "FATTURA N. FPR 16/20": a short letter prefix, then the word with the digits.
        if (combacia_fattura_pdf(re_prefisso_numero_fattura_pdf(), token) &&
            !PAROLE_NON_PREFISSO_FATTURA_PDF.contains(token.toLower())) {
            // The match is anchored to the end of the prefix, because an unanchored search could
            // join it to a word far below. For "FATTURA N. FPR 16/20" the token is "FPR", the
            // match gives "16/20", and the result is "FPR 16/20".
            const QRegularExpressionMatch seguito = re_seguito_numero_fattura_pdf().match(
                inizio, m.capturedEnd(1), QRegularExpression::NormalMatch,
                QRegularExpression::AnchorAtOffsetMatchOption);
            if (seguito.hasMatch() && numero_documento_ok(seguito.captured(1))) {
                return token + u' ' + seguito.captured(1);
            }
        }
    }
    return {};
}

// The three groups of RE_DATA are passed as day, month and year, in that order. An impossible date
// comes back empty, and the callers then go on to the next match.
QString data_da_match_fattura_pdf(const QRegularExpressionMatch& m) {
    return data_ok(m.captured(1), m.captured(2), m.captured(3));
}

// The date of the invoice: under a "Data doc" label or the "del" of a "Numero fattura del"
// line, else the first date near the start of the text that is not a law's date.
QString data_da_pagina_fattura_pdf(const QString& testo, const std::vector<LineaParole>& linee) {
    const size_t limite = std::min<size_t>(36, linee.size());
    for (size_t li = 0; li < limite; ++li) {
        const std::vector<const ParolaPDF*> parole = parole_piene_fattura_pdf(linee[li]);
        auto ha = [&parole](const char16_t* parola) {
            return std::any_of(parole.begin(), parole.end(), [parola](const ParolaPDF* p) {
                return p->testo.toLower() == QStringView(parola);
            });
        };
        // "Del" is too common a word to be a label by itself; it stands over a date only on a
        // title line such as "Numero fattura del".
        const bool fattura_e_numero =
            nomina_documento_fattura_pdf(parole, linee[li]) && ha(u"numero");
        for (size_t k = 0; k < parole.size(); ++k) {
            const QString w = parole[k]->testo.toLower();
            const QString dopo = k + 1 < parole.size() ? parole[k + 1]->testo.toLower() : QString();
            const bool etichetta =
                (w == u"data" && dopo.startsWith(u"doc")) || (w == u"del" && fattura_e_numero);
            if (!etichetta) {
                continue;
            }
            // Only the line right under the label is read, unlike the number's search. The test is
            // against the page's real line count, so a label on the 36th line can still use the
            // 37th.
            if (li + 1 < linee.size()) {
                if (const ParolaPDF* vicino = token_vicino_x(linee[li + 1], parole[k]->x0)) {
                    auto it = RE_DATA().globalMatch(vicino->testo);
                    while (it.hasNext()) {
                        const QString d = data_da_match_fattura_pdf(it.next());
                        if (!d.isEmpty()) {
                            return d;
                        }
                    }
                }
            }
            break; // only the first label of a line
        }
    }
    const QString inizio = testo.left(1800);
    auto it = RE_DATA().globalMatch(inizio);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Looks at up to eight characters before the date and never before the start of the text:
        // a date at offset 3 gets a window of three. In "D.Lgs. 09/10/2022" the window holds
        // "d.lgs. ", which contains "d.l", so the date is passed over.
        const qsizetype da = std::max<qsizetype>(0, m.capturedStart() - 8);
        const QString prima = inizio.mid(da, m.capturedStart() - da).toLower();
        if (prima.contains(u"d.l") || prima.contains(u"dl.") || prima.contains(u"legge") ||
            prima.contains(u"art.") || prima.contains(u"ue ")) {
            continue;
        }
        const QString d = data_da_match_fattura_pdf(m);
        if (!d.isEmpty()) {
            return d;
        }
    }
    return {};
}

// The supplier is the first of the top 18 lines that starts on the left part of the page, names a
// company form and holds none of the excluded words. Failing that, the name inside the first web
// address of the whole text is used, and an empty string when there is none.
QString fornitore_da_pagina_fattura_pdf(const QString& testo,
                                        const std::vector<LineaParole>& linee) {
    const size_t limite = std::min<size_t>(18, linee.size());
    for (size_t li = 0; li < limite; ++li) {
        const std::vector<const ParolaPDF*> parole = parole_piene_fattura_pdf(linee[li]);
        // The first printed word decides the side: a line whose text starts beyond 280 is passed
        // over, while one that starts on the left is taken with everything on it, right part
        // included.
        if (parole.empty() || parole.front()->x0 > 280) {
            continue;
        }
        const QString t = testo_linea_fattura_pdf(linee[li]);
        const QString basso = t.toLower();
        bool escluso = false;
        // These words mark lines about the addressee, a bank or payment data, which can carry a
        // company form too and would otherwise be taken for the supplier. They are matched as
        // parts of words, so "spett" covers "Spett.le" and "bonific" covers "bonifico".
        for (const char16_t* v :
             {u"spett", u"destinazione", u"intestatario", u"codice univoco", u"partita iva",
              u"banca", u"iban", u"unicredit", u"intesa", u"bonific"}) {
            escluso = escluso || basso.contains(QStringView(v));
        }
        if (!escluso && combacia_fattura_pdf(re_forma_societa_fattura_pdf(), t)) {
            return t.trimmed();
        }
    }
    const QRegularExpressionMatch m = re_sito_fattura_pdf().match(testo.toLower());
    return m.hasMatch() ? m.captured(1) : QString();
}

// Searches the top 22 lines for the supplier's VAT number and gives it with "IT" in front,
// whichever way it was printed. Lines that mention the customer and words that start beyond 270
// are skipped, so that the customer's number is not returned as the supplier's.
QString piva_da_pagina_fattura_pdf(const std::vector<LineaParole>& linee) {
    const size_t limite = std::min<size_t>(22, linee.size());
    for (size_t li = 0; li < limite; ++li) {
        if (testo_linea_fattura_pdf(linee[li]).toLower().contains(u"cliente")) {
            continue;
        }
        const std::vector<const ParolaPDF*> parole = parole_piene_fattura_pdf(linee[li]);
        for (size_t k = 0; k < parole.size(); ++k) {
            if (parole[k]->x0 > 270) {
                continue;
            }
            QString senza = parole[k]->testo;
            senza.remove(u' ');
            const QRegularExpressionMatch m = RE_PIVA().match(senza);
            if (m.hasMatch()) {
                return QStringLiteral("IT") + m.captured(1);
            }
            // "IT" and the digits can be two words on the page. The digits stand further right
            // than the "IT" they follow, so their limit is 280 where the first word's is 270.
            if (parole[k]->testo.toUpper() == u"IT" && k + 1 < parole.size() &&
                parole[k + 1]->x0 <= 280 &&
                combacia_fattura_pdf(re_undici_cifre_fattura_pdf(), parole[k + 1]->testo)) {
                return QStringLiteral("IT") + parole[k + 1]->testo;
            }
        }
    }
    return {};
}

std::optional<double> totale_da_testo_fattura_pdf(const QString& testo) {
    const QString basso = testo.toLower();
    // The order is one of preference, not of position: a "totale documento" low in the text wins
    // over a "totale imponibile" above it. A label whose first occurrence has no amount near it
    // gives way to the next label.
    for (const char16_t* chiave :
         {u"totale documento", u"totale fattura", u"totale imponibile", u"netto merce"}) {
        const qsizetype pos = basso.indexOf(QStringView(chiave));
        if (pos < 0) {
            continue;
        }
        // The last amount in the 80 characters from the label is taken, since a total may close a
        // row of partial figures: "totale documento 100,00 22,00 122,00" gives 122.00.
        auto it = RE_IMPORTO_PDF().globalMatch(basso.mid(pos, 80));
        std::optional<QRegularExpressionMatch> ultimo;
        while (it.hasNext()) {
            ultimo = it.next();
        }
        if (ultimo) {
            // The match's start is relative to the piece cut at `pos`; adding `pos` brings it back
            // to the full text, where a minus just outside the piece can still be seen.
            return importo_con_segno_fattura_pdf(basso, pos + ultimo->capturedStart(),
                                                 ultimo->capturedLength());
        }
    }
    return std::nullopt;
}

// A number of a scan with a separator the engine put after it ("5,00.", "12,000,"), without
// that separator; any other text as it is. Read as it stands, the stray point would make the
// decimal comma a thousands separator: "5,00." reads 500.
const QRegularExpression& re_separatore_vagante_fattura_pdf() {
    static const QRegularExpression re(QStringLiteral(R"(^(-?\d+(?:[.,]\d+)*)[.,]$)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

QString senza_separatore_vagante_fattura_pdf(const QString& testo) {
    const QRegularExpressionMatch m = re_separatore_vagante_fattura_pdf().match(testo);
    // The decimals are optional in the pattern, so "3." becomes "3" too. "5.00" ends with a digit,
    // does not match, and stays as it is.
    return m.hasMatch() ? m.captured(1) : testo;
}

// A row whose reading says everything: goods, with unit price and amount that agree with the
// quantity.
bool riga_completa_fattura_pdf(const std::optional<RigaFattura>& r) {
    // riga_merce_ok has to come first: it stands before the two reads through r->, which need a
    // row to be there.
    return riga_merce_ok(r) && r->prezzo_unitario && r->totale && riga_prezzi_ok(r);
}

// What the discarded texts say of a scan's row whose numbers disagree.
QString scarto_dubbio_fattura_pdf(const RigaFattura& r) {
    // simplified() also removes the blank that an empty code would leave in front of the
    // description.
    const QString riga = QStringList{r.sku, r.desc}.join(u' ').simplified().left(80);
    return riga + QStringLiteral(" (dalla scansione: quantità, prezzo e importo non tornano)");
}

// The searchable copy made with the program's defaults.
CopiaRicercabilePDF ricercabile_predefinita_fattura_pdf(const QString& percorso,
                                                        DocumentoPDF& doc) {
    return rendi_ricercabile(percorso, &doc);
}

// A goods table's title row: a quantity title and a code or description title.
bool testata_merce_fattura_pdf(const QString& testo) {
    const QString n = norm_header(testo);
    // Stems instead of whole words, so that "quantità" is found with or without its accent and
    // "descriz" covers the shortened forms.
    return (n.contains(u"quantit") || n.contains(u"qta") || n.contains(u"q ta")) &&
           (n.contains(u"codice") || n.contains(u"articolo") || n.contains(u"descriz"));
}

// An amount that is a whole word ("25,00", "1.234,56").
std::optional<double> importo_parola_fattura_pdf(const QString& t) {
    const QRegularExpressionMatch m = RE_IMPORTO_PDF().match(t);
    if (!m.hasMatch() || m.capturedStart() != 0 || m.capturedLength() != t.size()) {
        return std::nullopt;
    }
    return numero_fattura(Valore(t));
}

// The taxable column of the first VAT summary, read as the walk passes its lines: its title row
// ("Aliquota Imponibile Imposta"), then one row per rate. An amount is under the title that
// starts last at or before the amount's right edge, as numbers stand flush right in their
// columns. The rows end at a line without an amount under the taxable title, or at a total.
class ColonnaImponibileFatturaPdf {
public:
    // Goes through three states: no titles yet, reading rows, closed. Nothing reopens it, so a
    // second summary later in the document cannot add to the sum. The lines must arrive in reading
    // order, and the state carries over from one page to the next.
    void linea(const LineaParole& linea, const QString& testo) {
        if (chiusa_) {
            return;
        }
        if (titoli_.empty()) {
            if (!testata_riepilogo_iva(testo)) {
                return;
            }
            for (const ParolaPDF* p : parole_piene_fattura_pdf(linea)) {
                titoli_.emplace_back(p->x0, p->testo.toLower().startsWith(u"imponibil"));
            }
            // A title row whose words do not include one starting with "imponibil" is forgotten,
            // which leaves the search open for a later one; kept, it would make the next line
            // close the column.
            if (std::none_of(titoli_.begin(), titoli_.end(),
                             [](const auto& t) { return t.second; })) {
                titoli_.clear();
            }
            return;
        }
        std::optional<double> valore;
        for (const ParolaPDF* p : parole_piene_fattura_pdf(linea)) {
            const std::optional<double> x = importo_parola_fattura_pdf(p->testo);
            if (!x) {
                continue;
            }
            // Starting from the first title gives an owner even to an amount that ends left of
            // every title. With titles at 50, 150 and 300, an amount ending at 200 belongs to the
            // one at 150, and one ending at 340 to the one at 300.
            const std::pair<double, bool>* titolo = &titoli_.front();
            for (const auto& t : titoli_) {
                if (t.first <= p->x1 && t.first >= titolo->first) {
                    titolo = &t;
                }
            }
            if (titolo->second) {
                valore = x;
                break;
            }
        }
        // Checked before adding: a totals row has an amount in the taxable column as well, and
        // summing it would count the rates twice.
        if (!valore || inizia_totali(testo)) {
            chiusa_ = true;
            return;
        }
        somma_ += *valore;
        ++righe_;
    }

    std::optional<double> somma() const {
        // Without a row the sum is unknown and not zero, so nothing is returned. Rounding happens
        // here once, on the full sum, and not at each addition.
        return righe_ > 0 ? std::optional<double>(arrotonda_pari(somma_, 2)) : std::nullopt;
    }

private:
    std::vector<std::pair<double, bool>> titoli_; // left edge, and whether it is the taxable one
    bool chiusa_ = false;
    double somma_ = 0;
    int righe_ = 0;
};

const QRegularExpression& re_totale_merce_fattura_pdf() {
    static const QRegularExpression re(
        QStringLiteral(R"(\b(?:totale|netto|valore|imponibile)\s+merce\b)"), OPZIONI_FATTURA_PDF);
    return re;
}

// Kept apart from the goods-total label because imponibile_dichiarato_pdf tries it second, when
// the first gave no amount.
const QRegularExpression& re_totale_imponibile_fattura_pdf() {
    static const QRegularExpression re(QStringLiteral(R"(\btotale\s+imponibile\b)"),
                                       OPZIONI_FATTURA_PDF);
    return re;
}

// The bare word is also found inside longer labels such as "totale imponibile", so it is the last
// one tried.
const QRegularExpression& re_imponibile_fattura_pdf() {
    static const QRegularExpression re(QStringLiteral(R"(\bimponibile\b)"), OPZIONI_FATTURA_PDF);
    return re;
}

// The first positive amount after the label on each line that has the label and such an
// amount within 80 characters after it; a goods table's title row is passed over.
std::vector<double> importi_dopo_fattura_pdf(const QStringList& linee,
                                             const QRegularExpression& etichetta) {
    std::vector<double> valori;
    for (const QString& l : linee) {
        const QRegularExpressionMatch m = etichetta.match(l);
        if (!m.hasMatch() || testata_merce_fattura_pdf(l)) {
            continue;
        }
        const QString dopo = l.mid(m.capturedEnd(), 80);
        // Only the first amount after the label is considered; if it is zero or negative the line
        // contributes nothing. "Totale imponibile 250,00 IVA 55,00" gives 250.00, and the 55,00 is
        // not looked at.
        const QRegularExpressionMatch a = RE_IMPORTO_PDF().match(dopo);
        if (!a.hasMatch()) {
            continue;
        }
        const std::optional<double> x =
            importo_con_segno_fattura_pdf(dopo, a.capturedStart(), a.capturedLength());
        if (x && *x > 0) {
            valori.push_back(arrotonda_pari(*x, 2));
        }
    }
    return valori;
}

} // namespace

// ---- Reading ------------------------------------------------------------------------------------

LetturaFatturaPdf leggi_righe_fattura_pdf(const QString& percorso,
                                          const AmbienteFatturaPdf& ambiente) {
    LetturaFatturaPdf lettura;
    // Writes the error into `lettura` by reference and returns a copy, so it serves both as a
    // return value and, in the scan branch, just to set the error before adding to it.
    auto fallita = [&lettura, &percorso](const QString& messaggio) {
        lettura.errore = errore_fattura(messaggio, percorso);
        return lettura;
    };
    if (!libreria_pdf()) {
        return fallita(MSG_FATTURA_PDF_LIBRERIA);
    }
    std::unique_ptr<DocumentoPDF> doc;
    try {
        doc = DocumentoPDF::apri(percorso);
    } catch (const ErroreFile& e) {
        // The password case is recognised by the ending of the message, so that constant and the
        // text of DocumentoPDF::apri must change together; otherwise the user gets the general
        // refusal text.
        return fallita(e.testo().endsWith(FINE_PROTETTO_FATTURA_PDF) ? MSG_FATTURA_PDF_PASSWORD
                                                                     : e.testo());
    }
    try {
        const bool scansione = !pdf_scansionato(*doc).empty();
        // Every page has been looked at: one past a bound of the page layer ends the read.
        if (const std::optional<QString> rifiuto = doc->rifiuto()) {
            return fallita(*rifiuto);
        }
        if (scansione) {
            // Each function in `ambiente` replaces the real one when it is set; an empty one falls
            // back to the program's own.
            const bool ocr = ambiente.ocr_installato ? ambiente.ocr_installato() : ocr_installato();
            if (!ocr) {
                // The returned copy is dropped on purpose: the call has already set
                // lettura.errore, which the next line needs in order to mark that OCR would help.
                fallita(MSG_FATTURA_PDF_SCANSIONE);
                lettura.errore->serve_ocr = true;
                return lettura;
            }
            try {
                const CopiaRicercabilePDF copia =
                    ambiente.rendi_ricercabile
                        ? ambiente.rendi_ricercabile(percorso, *doc)
                        : ricercabile_predefinita_fattura_pdf(percorso, *doc);
                if (copia.percorso) {
                    // The copy is opened into its own pointer first. If that throws, `doc` still
                    // holds the original, and con_ocr stays false because it is set only after the
                    // exchange.
                    std::unique_ptr<DocumentoPDF> nuovo = DocumentoPDF::apri(*copia.percorso);
                    doc = std::move(nuovo);
                    lettura.con_ocr = true;
                    lettura.pagine_ocr = static_cast<int>(copia.info.pagine_ocr);
                    lettura.pagine_saltate = static_cast<int>(copia.info.pagine_saltate);
                }
            } catch (const std::exception&) {
                // The first document stays in use.
            }
        }
        // Runs on whichever document is now in use. The second argument is con_ocr and not
        // `scansione`: a scan whose copy could not be made is read as an ordinary document,
        // without the scan's corrections and checks.
        RighePdfFattura walk = righe_pdf(*doc, lettura.con_ocr);
        // Asked again because the walk may have been on the searchable copy, which the first check
        // never saw, and because parole_pagina_fattura_pdf turns a page's exception into an empty
        // page.
        if (const std::optional<QString> rifiuto = doc->rifiuto()) {
            return fallita(*rifiuto);
        }
        // The walk's result holds its own rows, texts and first-page lines, so the file can be
        // closed here. From this point `doc` is null and must not be used.
        doc.reset();
        // This check comes before the one for missing rows, so that a document of another kind is
        // reported as such and not as an invoice without goods.
        if (!sembra_fattura_pdf(walk.testo, static_cast<int>(walk.righe.size()))) {
            return fallita(MSG_FATTURA_PDF_NON_FATTURA);
        }
        if (walk.righe.empty()) {
            return fallita(MSG_FATTURA_PDF_SENZA_RIGHE);
        }
        lettura.meta =
            meta_pdf(walk.testo, walk.linee_p1, &walk.testo_totali, walk.imponibile_riepilogo);
        lettura.righe = std::move(walk.righe);
        lettura.scarti = std::move(walk.scarti);
        lettura.righe_dubbie = walk.righe_dubbie;
    } catch (const ErroreVelmora& e) {
        // This handler has to precede the one for std::exception: these errors carry a text meant
        // for the user, which is shown as it is.
        return fallita(e.testo());
    } catch (const std::exception& e) {
        // A failure of the library that the page layer did not absorb: the file is unreadable.
        // The library's own words are for the log.
        qWarning("Fattura PDF non letta: %s", e.what());
        return fallita(QStringLiteral("Impossibile aprire questo PDF.\nIl file è danneggiato "
                                      "oppure non è un PDF."));
    }
    return lettura;
}

EsitoFattura leggi_fattura_pdf(const QString& percorso, const AmbienteFatturaPdf& ambiente) {
    return esito_lettura_pdf(leggi_righe_fattura_pdf(percorso, ambiente), percorso);
}

EsitoFattura esito_lettura_pdf(const LetturaFatturaPdf& lettura, const QString& percorso) {
    if (lettura.errore) {
        // An error replaces the whole outcome: neither rows nor warnings are reported beside it.
        return *lettura.errore;
    }
    QStringList avvisi;
    if (lettura.con_ocr) {
        QString avviso = AVVISO_FATTURA_PDF_OCR;
        // The number in the warning is the count of pages recognised: with 40 recognised and 5
        // skipped it says that only the first 40 were read.
        if (lettura.pagine_saltate > 0) {
            avviso += QStringLiteral(" Ho letto solo le prime %1 pagine.").arg(lettura.pagine_ocr);
        }
        avvisi << avviso;
    }
    if (lettura.righe_dubbie > 0) {
        avvisi << avviso_righe_dubbie_fattura_pdf(lettura.righe_dubbie);
    }
    return esito_fattura(lettura.righe, lettura.scarti, QStringLiteral("pdf_fattura"),
                         QStringLiteral("pdf_tabella"), lettura.meta, percorso, avvisi);
}

// ---- Page walk ----------------------------------------------------------------------------------

RighePdfFattura righe_pdf(DocumentoPDF& doc, bool da_scansione) {
    // Each line is tried in a fixed order: second half of a title, barcode of the row above, end
    // of the table, title, row by columns, row by word order, continuation of the description,
    // discard. The first that fits consumes the line, so moving a step changes what the later ones
    // see.
    RighePdfFattura esito;
    std::vector<std::vector<LineaParole>> linee_pagine;
    QStringList testi_pagine;
    QStringList totali_pagine;
    ColonnaImponibileFatturaPdf colonna_imponibile;
    // Declared outside the page loop so that a table continuing on the next page without repeating
    // its titles is still read with the same columns.
    std::optional<MappaColonne> mappa;
    std::optional<MappaColonne> destre; // the same columns by their titles' right edges
    for (int n = 0; n < doc.pagine(); ++n) {
        std::vector<ParolaPDF> parole = parole_pagina_fattura_pdf(doc, n);
        if (da_scansione) {
            for (ParolaPDF& p : parole) {
                // Done before the words are grouped, so that the cells, the tokens and the
                // collected texts all see the corrected numbers.
                p.testo = senza_separatore_vagante_fattura_pdf(p.testo);
            }
        }
        std::vector<LineaParole> linee = linee_parole(parole);
        // An index and not a pointer, because appending to esito.righe can move the rows. It
        // starts empty on each page: a barcode or a continuation is never attached to a row of the
        // page before.
        std::optional<size_t> precedente;
        bool testata_vista = false;
        bool salta = false;
        QStringList testo_pagina;
        // The page's text without the goods table's lines, where declared amounts are looked
        // for: a title such as "Imponibile" over the first row declares nothing.
        QStringList totali_pagina;
        // Empties the entry and keeps its place, so this list stays line for line with
        // testo_pagina. importi_documento_pdf also reads the line after a label, and removing
        // entries would make distant lines neighbours. An entry for the current line must already
        // have been added.
        auto della_tabella = [&totali_pagina] { totali_pagina.last().clear(); };
        for (size_t k = 0; k < linee.size(); ++k) {
            const LineaParole& linea = linee[k];
            const QStringList toks = tokens(linea);
            // The previous line was read together with this one as a two-line title. Its words go
            // into the page's text, but its place in the totals text is left empty.
            if (salta) {
                salta = false;
                if (!toks.isEmpty()) {
                    testo_pagina << toks.join(u' ');
                    totali_pagina << QString();
                }
                continue;
            }
            if (toks.isEmpty()) {
                continue;
            }
            const QString testo = toks.join(u' ');
            testo_pagina << testo;
            totali_pagina << testo;
            // Called before the branches below can consume the line, so that the VAT summary is
            // followed whatever else the line is taken for.
            colonna_imponibile.linea(linea, testo);
            // The line belongs to the row above. It is consumed even when no barcode can be read
            // from it, since it would otherwise be added to the description or tried as a row.
            if (precedente && combacia_fattura_pdf(RE_CODICE_EAN_RIGA(), testo)) {
                if (const QString b = barcode_da_testo(testo); !b.isEmpty()) {
                    esito.righe[*precedente].barcode = b;
                }
                della_tabella();
                continue;
            }
            // Forgets the columns and the last row, so that what follows is not read as goods
            // under them. The line keeps its text in totali_pagina, because a closing line can
            // itself carry a declared amount.
            if (chiude_tabella_merce(testo)) {
                mappa.reset();
                destre.reset();
                precedente.reset();
                continue;
            }
            std::optional<ColonneTestata> testata = colonne_testata(linea);
            bool due_linee = false;
            // The titles may be split over two lines. The pair is tried only if the next line is
            // not a product line, which would be swallowed as a title, and if this one already
            // holds a typical title word.
            if (!testata && k + 1 < linee.size() &&
                !linea_prodotto_fattura_pdf(tokens(linee[k + 1]))) {
                const QString n_testo = norm_header(testo);
                if (n_testo.contains(u"codice") || n_testo.contains(u"articolo") ||
                    n_testo.contains(u"descriz") || n_testo.contains(u"quantit")) {
                    LineaParole unite = linea;
                    unite.insert(unite.end(), linee[k + 1].begin(), linee[k + 1].end());
                    testata = colonne_testata(unite);
                    due_linee = testata.has_value();
                }
            }
            // A new title row replaces the columns in use, so each page or table can have its own
            // layout. The last row is dropped too: what comes next does not continue it.
            if (testata) {
                mappa = std::move(testata->sinistre);
                destre = std::move(testata->destre);
                testata_vista = true;
                precedente.reset();
                salta = due_linee;
                della_tabella();
                // The line recognised as a title may hold a goods row as well, so the row grammar
                // gets a try before the line is left.
                if (accoda_riga(esito.righe, riga_pdf_fallback(toks))) {
                    precedente = esito.righe.size() - 1;
                }
                continue;
            }
            // Until a title is seen, and with no columns carried over from the page before, lines
            // count as text only: an address line could look like a row. Once a page has shown a
            // title this stays open to its end, even after a closing line.
            if (!testata_vista && !mappa) {
                continue;
            }
            std::optional<RigaFattura> riga;
            if (mappa) {
                const CelleLinea celle = celle_da_linea(linea, *mappa);
                if (e_sku(celle.sku)) {
                    riga = riga_da_celle(celle.sku, celle.desc, celle.dx);
                    // Numbers printed flush right under titles that are not can fall under
                    // the wrong title by their left edges (a narrow quantity under the price):
                    // a row that the left edges leave short is read again by the right edges.
                    // Numbers flush right under titles flush left can stand nearer to the next
                    // title's right edge as well (a wide amount under "Imponibile", a narrow
                    // quantity under "Qta"): the column each number ends in places it then.
                    auto prova_celle = [&riga](const CelleLinea& c) {
                        // The other reading must be goods with numbers that agree. It then
                        // replaces a row that is not goods, or any row it can improve on by being
                        // complete; one incomplete reading does not displace another that is
                        // already goods.
                        std::optional<RigaFattura> alternativa = riga_da_celle(c.sku, c.desc, c.dx);
                        if (riga_merce_ok(alternativa) && riga_prezzi_ok(alternativa) &&
                            (!riga_merce_ok(riga) || riga_completa_fattura_pdf(alternativa))) {
                            riga = std::move(alternativa);
                        }
                    };
                    if (destre && !riga_completa_fattura_pdf(riga)) {
                        prova_celle(celle_da_linea_destra(linea, *mappa, *destre));
                    }
                    if (!riga_completa_fattura_pdf(riga)) {
                        prova_celle(celle_da_linea_campata(linea, *mappa));
                    }
                    // The columns gave numbers that contradict each other, so the words are read
                    // in their order instead. If that does no better, the row stays as it is; the
                    // last step of the walk removes such rows, and only for a scan.
                    if (riga && !riga_prezzi_ok(riga)) {
                        std::optional<RigaFattura> alternativa = riga_pdf_fallback(toks);
                        if (riga_merce_ok(alternativa) && riga_prezzi_ok(alternativa)) {
                            riga = std::move(alternativa);
                        }
                    } else if (riga && !riga_completa_fattura_pdf(riga)) {
                        // Columns that still give no unit price or no amount: the row grammar
                        // reads the words in their order, and a row it reads whole wins.
                        std::optional<RigaFattura> alternativa = riga_pdf_fallback(toks);
                        if (riga_completa_fattura_pdf(alternativa)) {
                            riga = std::move(alternativa);
                        }
                    }
                } else if (precedente && e_continuazione(toks)) {
                    // The description cell is preferred, so that words standing under other
                    // columns are not added; the whole line is used when that cell is empty.
                    esito.righe[*precedente].desc +=
                        u' ' + (celle.desc.isEmpty() ? testo : celle.desc);
                    della_tabella();
                    continue;
                }
            }
            // Reached without columns, or when they gave no row, for example because the code is
            // printed outside its own column.
            if (!riga) {
                riga = riga_pdf_fallback(toks);
            }
            if (accoda_riga(esito.righe, riga)) {
                precedente = esito.righe.size() - 1;
                della_tabella();
                continue;
            }
            // The line was not accepted as a row, so it can still be the rest of the description
            // above it. Here the whole text is added, since no cells are at hand.
            if (precedente && e_continuazione(toks)) {
                esito.righe[*precedente].desc += u' ' + testo;
                della_tabella();
                continue;
            }
            // Starts with a code and has at least four words, yet no reading accepted it: it is
            // reported among the discarded texts, cut to 80 characters, so that the loss is
            // visible to whoever checks the result.
            if (toks.size() >= 4 && e_sku(toks.first())) {
                esito.scarti << testo.left(80);
                // Under known columns the line is part of the table and its amounts declare
                // nothing. Without columns it may be something else, so its text stays where
                // totals are looked for.
                if (mappa) {
                    della_tabella();
                }
            }
        }
        testi_pagine << testo_pagina.join(u'\n');
        totali_pagine << totali_pagina.join(u'\n');
        // The copy has to be taken before the move just below, which leaves `linee` without its
        // content.
        if (n == 0) {
            esito.linee_p1 = linee;
        }
        // An entry is added for each page, even one without words, because righe_da_tabelle_pdf
        // uses the page number as the index.
        linee_pagine.push_back(std::move(linee));
    }
    esito.testo = testi_pagine.join(u'\n');
    esito.testo_totali = totali_pagine.join(u'\n');
    esito.imponibile_riepilogo = colonna_imponibile.somma();
    // The second reading comes after the whole walk, since it needs the lines of the pages to find
    // where each goods table stands.
    std::vector<RigaFattura> da_tabelle = righe_da_tabelle_pdf(doc, linee_pagine);
    if (!da_tabelle.empty()) {
        esito.righe =
            esito.righe.empty() ? std::move(da_tabelle) : integra_righe(esito.righe, da_tabelle);
    }
    // Placed after the merge, so that rows coming from the detected tables are checked as well and
    // a price filled in from them is part of the check.
    if (da_scansione) {
        // A lost or misread separator in a scan scales a number; a row whose quantity, unit
        // price and amount disagree is left out rather than guessed.
        std::vector<RigaFattura> tenute;
        for (RigaFattura& r : esito.righe) {
            if (riga_prezzi_ok(r)) {
                tenute.push_back(std::move(r));
            } else {
                esito.scarti << scarto_dubbio_fattura_pdf(r);
                ++esito.righe_dubbie;
            }
        }
        esito.righe = std::move(tenute);
    }
    return esito;
}

// ---- Detected tables ----------------------------------------------------------------------------

std::optional<BandaTabellaPdf> y_tabella_prodotti(const std::vector<LineaParole>& linee,
                                                  double altezza_pagina) {
    // The first line with goods titles marks the top; only the first such table of a page is
    // delimited.
    std::optional<size_t> testata;
    for (size_t i = 0; i < linee.size() && !testata; ++i) {
        if (linee[i].empty()) {
            continue;
        }
        if (testata_merce_fattura_pdf(testo_linea_fattura_pdf(linee[i]))) {
            testata = i;
        }
    }
    if (!testata) {
        return std::nullopt;
    }
    BandaTabellaPdf banda;
    banda.hy = cima_linea_fattura_pdf(linee[*testata]);
    std::optional<double> fine;
    for (size_t i = *testata + 1; i < linee.size(); ++i) {
        if (!linee[i].empty() && chiude_tabella_merce(testo_linea_fattura_pdf(linee[i]))) {
            fine = cima_linea_fattura_pdf(linee[i]);
            break;
        }
    }
    // A closing line missing, or no more than 24 below the title's top, cannot bound a table with
    // rows, so the band runs to 88% of the page. On a page 842 high with the title at 300, an end
    // at 320 gives 740.96, while an end at 600 is kept.
    banda.fy = (!fine || *fine - banda.hy <= 24) ? 0.88 * altezza_pagina : *fine;
    return banda;
}

// Starts 4 above the title so that its row is inside, and stops 1 short of the closing line so
// that it stays out, within the page's edges. A band from 300 to 600 gives 296 to 599; a title at
// 2 starts at 0.
RettangoloPDF tabelle_clip(const PaginaPDF& pagina, double hy, double fy) {
    return RettangoloPDF{0, std::max(0.0, hy - 4), pagina.larghezza(),
                         std::min(pagina.altezza(), fy - 1)};
}

// Line breaks inside a cell become single blanks, which the splitting on blanks in riga_da_matrice
// relies on.
QString cella_txt(const QString& c) {
    return c.simplified();
}

std::optional<std::map<QString, int>> mappa_colonne_matrice(const std::vector<QString>& riga) {
    std::map<QString, int> mappa;
    for (size_t i = 0; i < riga.size(); ++i) {
        const QString ruolo = ruolo_header(cella_txt(riga[i]));
        // When two columns have the same role the leftmost keeps it.
        if (!ruolo.isEmpty() && !mappa.count(ruolo)) {
            mappa[ruolo] = static_cast<int>(i);
        }
    }
    // A row without a quantity or a unit title is no goods title, whatever other roles it shows;
    // the caller then tries the next row.
    if (!mappa.count(QStringLiteral("qta")) && !mappa.count(QStringLiteral("um"))) {
        return std::nullopt;
    }
    return mappa;
}

std::optional<RigaFattura> riga_da_matrice(const std::vector<QString>& celle,
                                           const std::map<QString, int>& cols) {
    auto cella = [&](const QString& ruolo) -> QString {
        const auto it = cols.find(ruolo);
        // A role without a column, or a row shorter than the title row, reads as an empty cell
        // instead of going out of range.
        if (it == cols.end() || it->second < 0 || static_cast<size_t>(it->second) >= celle.size()) {
            return {};
        }
        return cella_txt(celle[static_cast<size_t>(it->second)]);
    };
    const QStringList parole_codice =
        cella(QStringLiteral("codice")).split(u' ', Qt::SkipEmptyParts);
    // value(0) gives an empty string when the cell has no words, where first() would need at least
    // one.
    QString codice = parole_codice.value(0);
    // A line number can share the cell with the code. When the first word matches RE_RIGA_N and
    // another follows, that second word is taken.
    if (combacia_fattura_pdf(RE_RIGA_N(), codice) && parole_codice.size() > 1) {
        codice = parole_codice[1];
    }
    // The code column gave no code, so the first word of each cell is tried from left to right.
    // Words matching RE_RIGA_N or RE_SKU_LET are excluded, because here no title vouches for them.
    // If none fits, the word found before goes on as it is.
    if (!e_sku(codice)) {
        for (const QString& c : celle) {
            const QString primo = cella_txt(c).section(u' ', 0, 0);
            if (e_sku(primo) && !combacia_fattura_pdf(RE_RIGA_N(), primo) &&
                !combacia_fattura_pdf(RE_SKU_LET(), primo)) {
                codice = primo;
                break;
            }
        }
    }
    QString desc = cella(QStringLiteral("desc"));
    // No description column, or an empty one: the cells without a role are joined in order. With
    // the code in column 0 and the quantity in column 3 of four, columns 1 and 2 make the
    // description.
    if (desc.isEmpty()) {
        std::set<int> assegnate;
        for (const auto& [ruolo, i] : cols) {
            assegnate.insert(i);
        }
        QStringList altre;
        for (size_t i = 0; i < celle.size(); ++i) {
            const QString t = cella_txt(celle[i]);
            if (!assegnate.count(static_cast<int>(i)) && !t.isEmpty()) {
                altre << t;
            }
        }
        desc = altre.join(u' ');
    }
    ParoleColonne dx;
    for (const QStringView ruolo : COLONNE_DX) {
        const QStringList parole = cella(ruolo.toString()).split(u' ', Qt::SkipEmptyParts);
        // A column without words is left out of the map altogether, so an absent entry means that
        // nothing was printed there.
        if (!parole.isEmpty()) {
            dx[ruolo.toString()] = parole;
        }
    }
    return riga_da_celle(codice, desc, dx);
}

std::vector<RigaFattura>
righe_da_tabelle_pdf(DocumentoPDF& doc, const std::vector<std::vector<LineaParole>>& linee_pagine) {
    std::vector<RigaFattura> righe;
    // Both limits are needed, as the lines were collected by the caller and the two counts are not
    // tied together here.
    for (int n = 0; n < doc.pagine() && static_cast<size_t>(n) < linee_pagine.size(); ++n) {
        // One try for each page, so a failure costs the rest of that page only; rows already
        // appended from it are kept.
        try {
            PaginaPDF& pagina = doc.pagina(n);
            const auto banda =
                y_tabella_prodotti(linee_pagine[static_cast<size_t>(n)], pagina.altezza());
            if (!banda) {
                continue;
            }
            // The library's text method is never needed as a fallback here: our own detection
            // accepts rows from text with columns from ruling lines on any page.
            const std::vector<TabellaPdf>& tabelle = tabelle_pagina(
                pagina, MetodoTabelle::RigheTesto, tabelle_clip(pagina, banda->hy, banda->fy));
            for (const TabellaPdf& tabella : tabelle) {
                // One row can be a title or data but not both, so nothing could be read from it.
                if (tabella.righe.size() < 2) {
                    continue;
                }
                const std::vector<std::vector<QString>> testi = testi_tabella(tabella);
                std::optional<std::map<QString, int>> cols;
                size_t inizio = 0;
                // The title is looked for in the first eight rows, since the detected table may
                // begin with other lines of the document. The data start right after it.
                for (size_t i = 0; i < testi.size() && i < 8 && !cols; ++i) {
                    const auto m = mappa_colonne_matrice(testi[i]);
                    if (m &&
                        (m->count(QStringLiteral("codice")) || m->count(QStringLiteral("desc"))) &&
                        (m->count(QStringLiteral("qta")) || m->count(QStringLiteral("um")))) {
                        cols = m;
                        inizio = i + 1;
                    }
                }
                if (!cols) {
                    continue;
                }
                for (size_t i = inizio; i < testi.size(); ++i) {
                    QStringList pulite;
                    for (const QString& c : testi[i]) {
                        pulite << cella_txt(c);
                    }
                    const QString unito = pulite.join(u' ');
                    // Ends this table only: the following tables of the page are still read.
                    if (chiude_tabella_merce(unito)) {
                        break;
                    }
                    if (unito.trimmed().isEmpty() || combacia_fattura_pdf(RE_NON_RIGA(), unito)) {
                        continue;
                    }
                    accoda_riga(righe, riga_da_matrice(testi[i], *cols));
                }
            }
        } catch (const std::exception&) {
            // A page whose tables cannot be read gives none.
        }
    }
    return righe;
}

// The first reading rules: its rows keep their place and their code, and the second only fills
// empty fields, lengthens a description or appends rows for codes not seen yet.
std::vector<RigaFattura> integra_righe(const std::vector<RigaFattura>& primarie,
                                       const std::vector<RigaFattura>& secondarie) {
    std::vector<RigaFattura> righe = primarie;
    std::set<QString> codici_visti;
    std::map<QString, size_t> per_chiave;
    for (size_t i = 0; i < primarie.size(); ++i) {
        codici_visti.insert(piega_maiuscole(primarie[i].sku));
        // emplace keeps the first index when two rows share a key, so a table row completes the
        // earlier of them. The indexes stay valid in `righe`, which starts as a copy of `primarie`
        // and only grows at its end.
        per_chiave.emplace(chiave_riga(primarie[i].sku, primarie[i].barcode, primarie[i].desc), i);
    }
    for (const RigaFattura& t : secondarie) {
        const QString codice = piega_maiuscole(t.sku);
        if (codici_visti.count(codice)) {
            const auto it = per_chiave.find(chiave_riga(t.sku, t.barcode, t.desc));
            // The code is known but the rest of the key matches no row of the first reading: the
            // table row is taken as another view of a row already there and is dropped, since
            // adding it could count the goods twice.
            if (it == per_chiave.end()) {
                continue;
            }
            RigaFattura& w = righe[it->second];
            if (t.desc.size() > w.desc.size()) {
                w.desc = t.desc;
            }
            if (w.iva.isEmpty()) {
                w.iva = t.iva;
            }
            if (w.um.isEmpty()) {
                w.um = t.um;
            }
            if (w.barcode.isEmpty()) {
                w.barcode = t.barcode;
            }
            if (!w.prezzo_unitario) {
                w.prezzo_unitario = t.prezzo_unitario;
            }
            if (!w.totale) {
                w.totale = t.totale;
            }
            continue;
        }
        // A code printed inside another row's description is part of that row and not a product of
        // its own: "AB12" is dropped when a row reads "VITE AB12 ZINCATA". The emptiness test
        // matters because every string contains the empty one.
        const bool in_descrizione =
            !codice.isEmpty() &&
            std::any_of(righe.begin(), righe.begin() + static_cast<std::ptrdiff_t>(primarie.size()),
                        [&codice](const RigaFattura& w) {
                            return piega_maiuscole(w.desc).contains(codice);
                        });
        if (in_descrizione) {
            continue;
        }
        righe.push_back(t);
        // Makes a later table row with this code count as seen, for instance when two overlapping
        // tables give it twice. It gets no entry in per_chiave, so appended rows are not completed
        // afterwards.
        codici_visti.insert(codice);
    }
    return righe;
}

// ---- Document data ------------------------------------------------------------------------------

const ParolaPDF* token_vicino_x(const LineaParole& linea, double x) {
    // The result points into `linea` and lives as long as it does; it is null when no printed word
    // is near enough.
    const ParolaPDF* migliore = nullptr;
    double distanza = 0;
    for (const ParolaPDF& p : linea) {
        if (p.testo.trimmed().isEmpty()) {
            continue;
        }
        const double d = std::abs(p.x0 - x);
        if (!migliore || d < distanza) {
            migliore = &p;
            distanza = d;
        }
    }
    // The left edges may differ by 58 at most. For a label at 100, words at 60 and 145 are 40 and
    // 45 away, so the first is chosen; a lone word at 160 is 60 away and gives null. At equal
    // distance the earlier word stays.
    return migliore && distanza <= 58 ? migliore : nullptr;
}

QString data_ok(const QString& g, const QString& mth, const QString& a) {
    bool ok_g = false;
    bool ok_m = false;
    bool ok_a = false;
    const int giorno = g.toInt(&ok_g);
    const int mese = mth.toInt(&ok_m);
    int anno = a.toInt(&ok_a);
    if (!ok_g || !ok_m || !ok_a) {
        return {};
    }
    // The number of characters decides, not the value: "24" becomes 2024, while a year of four
    // digits is left alone.
    if (a.size() == 2) {
        anno += 2000;
    }
    // The bounds on the year discard groups of digits that merely look like a date. An empty
    // result tells the callers to try the next match.
    if (anno < 2020 || anno > 2035 || mese < 1 || mese > 12 || giorno < 1 || giorno > 31) {
        return {};
    }
    // Year first and padded with zeros, so that the texts sort by date: "5", "3", "24" gives
    // "2024-03-05".
    return QStringLiteral("%1-%2-%3")
        .arg(anno, 4, 10, QLatin1Char('0'))
        .arg(mese, 2, 10, QLatin1Char('0'))
        .arg(giorno, 2, 10, QLatin1Char('0'));
}

std::vector<double> importi_documento_pdf(const QString& testo) {
    const QStringList linee = testo.split(u'\n');
    // The set removes repeated amounts and returns them in ascending order. The values are rounded
    // before they go in, so that equal amounts compare equal.
    std::set<double> importi;
    for (qsizetype i = 0; i < linee.size(); ++i) {
        if (!combacia_fattura_pdf(RE_RIGA_TOTALI_PDF(), linee[i]) ||
            testata_merce_fattura_pdf(linee[i])) {
            continue;
        }
        // Reads the totals line and the one after it, because the amounts are often printed under
        // their titles. Amounts below 1, negative ones included, are left out.
        for (qsizetype j = i; j <= i + 1 && j < linee.size(); ++j) {
            auto it = RE_IMPORTO_PDF().globalMatch(linee[j]);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                const auto x =
                    importo_con_segno_fattura_pdf(linee[j], m.capturedStart(), m.capturedLength());
                if (x && *x >= 1) {
                    importi.insert(arrotonda_pari(*x, 2));
                }
            }
        }
    }
    return std::vector<double>(importi.begin(), importi.end());
}

std::optional<double> imponibile_dichiarato_pdf(const QString& testo,
                                                std::optional<double> riepilogo) {
    const QStringList linee = testo.split(u'\n');
    // The labels are tried from the most specific: the goods total first, then the total taxable
    // amount, each with the first value in reading order. The sum from the VAT summary comes after
    // both.
    for (const QRegularExpression* re :
         {&re_totale_merce_fattura_pdf(), &re_totale_imponibile_fattura_pdf()}) {
        const std::vector<double> valori = importi_dopo_fattura_pdf(linee, *re);
        if (!valori.empty()) {
            return valori.front();
        }
    }
    if (riepilogo && *riepilogo > 0) {
        return riepilogo;
    }
    // "Imponibile" beside one amount, on one line only: on several lines it is one rate's share.
    const std::vector<double> valori = importi_dopo_fattura_pdf(linee, re_imponibile_fattura_pdf());
    // With lines of 100,00 and 50,00 for two rates neither is the document's amount, so nothing is
    // declared.
    if (valori.size() == 1) {
        return valori.front();
    }
    return std::nullopt;
}

DocumentoFattura meta_pdf(const QString& testo, const std::vector<LineaParole>& linee_p1,
                          const QString* testo_totali, std::optional<double> imponibile_riepilogo) {
    DocumentoFattura meta;
    // The wording is looked for in the first 4500 characters only, as a later mention may refer to
    // another document. TD04 is the FatturaPA document type of a credit note; without a match
    // tipo_doc keeps its default.
    if (combacia_fattura_pdf(RE_NOTA_CREDITO(), testo.left(4500))) {
        meta.tipo_doc = QStringLiteral("TD04");
    }
    meta.numero = numero_da_pagina_fattura_pdf(testo, linee_p1);
    meta.data = data_da_pagina_fattura_pdf(testo, linee_p1);
    meta.fornitore = fornitore_da_pagina_fattura_pdf(testo, linee_p1);
    meta.piva = piva_da_pagina_fattura_pdf(linee_p1);
    // Gives the supplier a recognisable name when only the VAT number was found, which is why piva
    // has to be read before this step.
    if (meta.fornitore.isEmpty() && !meta.piva.isEmpty()) {
        meta.fornitore = QStringLiteral("P.IVA ") + meta.piva;
    }
    meta.totale = totale_da_testo_fattura_pdf(testo);
    // Declared amounts are looked for in the text without the table's lines when the caller has
    // it, and in the full text otherwise. The total above uses the full text in both cases.
    const QString& totali = testo_totali != nullptr ? *testo_totali : testo;
    meta.importi_documento = importi_documento_pdf(totali);
    meta.imponibile_dichiarato = imponibile_dichiarato_pdf(totali, imponibile_riepilogo);
    return meta;
}
