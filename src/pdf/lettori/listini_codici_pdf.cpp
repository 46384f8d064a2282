/*
 * Reads products out of two layouts of price list, working from the positions of words on the
 * page. In the column layout a supplier code printed under a code heading opens a row, and the
 * name, price, EAN and VAT rate are the ones lying closest to that code. In the block layout a
 * valid EAN closes a block, and the words above it in the same column give the name, price and
 * pack. Both readers go through the pages in order and append to one vector; the column reader
 * notes the vector's size at the start of a page so that later steps touch that page's products
 * alone. The column reader finally drops repeated products, while the block reader returns all it
 * has read.
 */
#include "pdf/lettori/listini_codici_pdf.h"

#include "core/prezzi_codici.h"
#include "pdf/documento/barcode_disegnati.h"
#include "pdf/documento/espressioni_pdf.h"
#include "pdf/lettori/pdf_schede.h"

#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace {

using RE = QRegularExpression;

// Shared by the pattern for a whole measure and the one for a measure ending a name, so a unit
// added here counts in both; re_formato_nome keeps its own shorter list. "g" may stand before "gr"
// because both patterns are anchored at the end, which makes the match go on to the longer unit.
const QString UNITA_MISURA = QStringLiteral("(?:ml|cl|g|gr|kg|mg|l|lt|pz|pezzi|cps|cpr|caps)");

// True when the whole text is a measure: "50 ml" is one, "Crema 50 ml" is not.
bool e_misura(const QString& testo) {
    return RE_MISURA_LISTINO_PDF().match(testo.trimmed()).hasMatch();
}

bool ha_lettera(const QString& testo) {
    return std::any_of(testo.begin(), testo.end(), [](QChar c) { return c.isLetter(); });
}

// White space made single blanks, blanks and dashes trimmed from the ends.
QString pulisci_nome(const QString& testo) {
    const QString s = testo.simplified();
    qsizetype a = 0;
    qsizetype b = s.size();
    const auto bordo = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QChar(0x2013) ||
               c == QChar(0x2014);
    };
    // The loops stop where they meet, so a text made of blanks and dashes alone comes out empty.
    // Dashes inside the name stay.
    while (a < b && bordo(s.at(a)))
        ++a;
    while (b > a && bordo(s.at(b - 1)))
        --b;
    return s.mid(a, b - a);
}

// The comparison is strict: two words whose boxes merely touch are not on the same line.
bool sovrapposte_y(const ParolaPDF& a, const ParolaPDF& b) {
    return std::min(a.y1, b.y1) > std::max(a.y0, b.y0);
}

double centro_x(const ParolaPDF& p) {
    return (p.x0 + p.x1) / 2;
}

// The right border is excluded, so a point on the border between two adjoining bands belongs to
// the right-hand one and is not counted twice.
bool in_banda(double x, const BandaColonna& b) {
    return x >= b.sinistra && x < b.destra;
}

// ---------------------------------------------------------------------------------------------
// Column list

const RE& re_codice_listino() {
    // Accepts "AB1234C" but also a bare "250", so a match alone does not make a code:
    // leggi_pagina_listino also wants it under a code heading.
    static const RE re = crea_espressione_pdf(QStringLiteral("^[A-Z]{0,4}[0-9]{2,6}[A-Z]{0,3}$"),
                                              MaiuscolePDF::Distinte);
    return re;
}

const RE& re_prezzo_listino() {
    // The captured group leaves out the asterisk: "*12,50" gives "12,50".
    static const RE re = crea_espressione_pdf(QStringLiteral("^\\*?([0-9]{1,4}[.,][0-9]{2})$"),
                                              MaiuscolePDF::Distinte);
    return re;
}

const RE& re_pezzo_ean() {
    static const RE re =
        crea_espressione_pdf(QStringLiteral("^[0-9]{1,7}$"), MaiuscolePDF::Distinte);
    return re;
}

// A measure at the end of a name: a blank, a number and a unit.
const RE& re_misura_finale() {
    // The blank in front is required, so a text that is just "50 ml" is not cut down to nothing;
    // in "Crema 50 ml" the match starts at the blank and leaves "Crema".
    static const RE re = crea_espressione_pdf(QStringLiteral("\\s+[0-9]+(?:[.,][0-9]+)?\\s*") +
                                              UNITA_MISURA + QStringLiteral("\\.?$"));
    return re;
}

// A pack size inside a name.
const RE& re_formato_nome() {
    // The word boundary keeps "10 giorni" from being read as "10 g".
    static const RE re =
        crea_espressione_pdf(QStringLiteral("[0-9]+(?:[.,][0-9]+)?\\s*(?:ml|cl|g|kg|l|pz)\\b"));
    return re;
}

const QStringList& testi_non_nome() {
    static const QStringList t = {"Prodotto", "Cod.", "Codice", "Imballo", "IVA", "EAN", "USO"};
    return t;
}

// An EAN joined from its pieces; y is the mean of the pieces' tops.
struct EanListino {
    QString cifre;
    double x = 0;
    double y = 0;
};

struct PrezzoListino {
    double valore = 0;
    double y = 0;
};

// A page can repeat its headings, side by side or further down, so each kind is a list and
// header_sopra_pdf picks the one that fits a given word.
struct IntestazioniListino {
    std::vector<ParolaPDF> codice, ean, prodotto, imballo, prezzo, iva;
};

// A spelling added here must begin with C or E, or con_intestazioni_listino passes over the word
// before asking.
bool intestazione_codice(const QString& t) {
    return t == QLatin1String("Cod.") || t == QLatin1String("Codice") ||
           t == QLatin1String("COD.") || t == QLatin1String("COD");
}

bool intestazione_ean(const QString& t) {
    return t == QLatin1String("EAN");
}

// Whether the words above `limite` hold both a code and an EAN heading, without which a page
// gives nothing: most pages do not, and their words are then not even copied.
bool con_intestazioni_listino(const std::vector<ParolaPDF>& parole, double limite) {
    bool codice = false, ean = false;
    for (const ParolaPDF& p : parole) {
        // Both headings start with C or E: other words are passed over at their first letter.
        const QString& t = p.testo;
        // The height test is the negation of the one leggi_pagina_listino copies words by, so both
        // look at the same words.
        if (t.isEmpty() || (t.front() != u'C' && t.front() != u'E') || !(p.y0 <= limite))
            continue;
        codice = codice || intestazione_codice(t);
        ean = ean || intestazione_ean(t);
        if (codice && ean)
            return true;
    }
    return false;
}

// The comparisons are case-sensitive and on the whole word, except for the price heading, which is
// known by its first three characters.
IntestazioniListino intestazioni_listino(const std::vector<ParolaPDF>& parole) {
    IntestazioniListino h;
    for (const ParolaPDF& p : parole) {
        const QString& t = p.testo;
        if (intestazione_codice(t))
            h.codice.push_back(p);
        else if (intestazione_ean(t))
            h.ean.push_back(p);
        else if (t == QLatin1String("Prodotto"))
            h.prodotto.push_back(p);
        else if (t == QLatin1String("Imballo"))
            h.imballo.push_back(p);
        else if (t.startsWith(QLatin1String("P.P")))
            h.prezzo.push_back(p);
        else if (t == QLatin1String("IVA"))
            h.iva.push_back(p);
    }
    return h;
}

// The EANs printed at the right of the page, joined from their pieces.
std::vector<EanListino> ean_listino(const std::vector<ParolaPDF>& parole) {
    // Words starting at x 450 or further left are ignored, which keeps the digits of names, packs
    // and prices on the left from being joined into an EAN.
    std::vector<ParolaPDF> pezzi;
    for (const ParolaPDF& p : parole)
        if (p.x0 > 450 && re_pezzo_ean().match(p.testo).hasMatch())
            pezzi.push_back(p);
    std::vector<EanListino> ean;
    for (std::vector<ParolaPDF>& gruppo : raggruppa_y_pdf(std::move(pezzi), 1.4)) {
        // The digits are joined in this order, so the pieces must run from left to right: "8",
        // "001234" and "567890" become one string of thirteen digits.
        std::stable_sort(gruppo.begin(), gruppo.end(),
                         [](const ParolaPDF& a, const ParolaPDF& b) { return a.x0 < b.x0; });
        QString cifre;
        double somma = 0;
        for (const ParolaPDF& p : gruppo) {
            cifre += p.testo;
            somma += p.y0;
        }
        // A group whose joined digits fail ean_valido is dropped whole; no shorter part of it is
        // tried.
        if (ean_valido(cifre))
            ean.push_back({cifre, gruppo.front().x0, somma / static_cast<double>(gruppo.size())});
    }
    return ean;
}

std::vector<PrezzoListino> prezzi_listino(const std::vector<ParolaPDF>& parole,
                                          const std::vector<ParolaPDF>& intestazioni) {
    std::vector<PrezzoListino> prezzi;
    for (const ParolaPDF& p : parole) {
        const QRegularExpressionMatch m = re_prezzo_listino().match(p.testo);
        if (!m.hasMatch())
            continue;
        // With a price heading above, the price must start within 40 points of it: under a heading
        // at x 400, one at 430 is kept and one at 445 is not. Without such a heading, any price
        // from x 380 rightwards is taken.
        const std::optional<ParolaPDF> h =
            intestazioni.empty() ? std::nullopt : header_sopra_pdf(intestazioni, p.x0, p.y0);
        if (h ? std::abs(h->x0 - p.x0) > 40 : p.x0 < 380)
            continue;
        if (const auto valore = prezzo_a_numero(Valore(m.captured(1))))
            prezzi.push_back({*valore, p.y0});
    }
    return prezzi;
}

// The font size of the span that prints the code, which decides what sizes nome_listino_codici_pdf
// accepts for the name. Words and spans are matched within 2 points in y and 4 in x; 9 is used
// when no span fits.
double size_codice(const std::vector<RigaTestoPDF>& spans, const ParolaPDF& codice) {
    for (const RigaTestoPDF& s : spans)
        if (std::abs(s.y - codice.y0) <= 2 && std::abs(s.x - codice.x0) <= 4 &&
            s.t.contains(codice.testo))
            return s.size;
    return 9;
}

// The rate of the VAT word in the IVA column on the code's line, or "".
QString iva_listino(const std::vector<ParolaPDF>& parole, const std::vector<ParolaPDF>& iva,
                    const ParolaPDF& codice) {
    if (iva.empty())
        return {};
    // The code is far from the IVA column, so the heading is sought near a point 380 points to its
    // right. The 4 added to y offsets the 2-point margin of header_sopra_pdf: for a code at y 200,
    // headings with a top above 202 qualify.
    const std::optional<ParolaPDF> h = header_sopra_pdf(iva, codice.x0 + 380, codice.y0 + 4);
    if (!h)
        return {};
    for (const ParolaPDF& p : parole) {
        // The rate may stand from 8 points above the code to 24 below it, within 30 points of the
        // heading; the first matching word in page order wins.
        if (std::abs(p.x0 - h->x0) > 30 || p.y0 < codice.y0 - 8 || p.y0 > codice.y0 + 24)
            continue;
        const QRegularExpressionMatch m = RE_IVA_LISTINO_PDF().match(p.testo);
        if (m.hasMatch())
            return m.captured(1);
    }
    return {};
}

// Gives the page's drawn barcodes to its products still without one, nearest tops first.
void barcode_disegnati_listino(PaginaPDF& pagina, std::vector<ProdottoPDF>& prodotti,
                               size_t primo) {
    std::vector<size_t> senza;
    // Barcodes already read as text on this page; a drawn barcode equal to one of them is skipped,
    // so it cannot go to a second product.
    std::set<QString> presenti;
    for (size_t i = primo; i < prodotti.size(); ++i) {
        if (prodotti[i].barcode.isEmpty())
            senza.push_back(i);
        else
            presenti.insert(prodotti[i].barcode);
    }
    // Leaving here spares the search for drawn barcodes when no product of the page needs one.
    if (senza.empty())
        return;
    const std::vector<BarcodePosizionato>& disegnati = barcode_disegnati_pdf(pagina);
    struct Coppia {
        double distanza;
        size_t barcode;
        size_t prodotto;
    };
    std::vector<Coppia> coppie;
    for (size_t b = 0; b < disegnati.size(); ++b) {
        if (presenti.count(disegnati[b].barcode))
            continue;
        for (const size_t i : senza) {
            const double d = std::abs(disegnati[b].y - prodotti[i].y.value_or(0));
            if (d <= 48)
                coppie.push_back({d, b, i});
        }
    }
    // Pairs are served from the closest, each barcode and each product once. With barcodes at y
    // 100 and 130 and products at 105 and 128, the distance 2 joins 130 to 128 first, then 5 joins
    // 100 to 105; the pairs at 25 and 28 are passed over. The stable sort settles ties by barcode
    // order, then product order.
    std::stable_sort(coppie.begin(), coppie.end(),
                     [](const Coppia& a, const Coppia& b) { return a.distanza < b.distanza; });
    std::set<size_t> barcode_usati;
    std::set<size_t> prodotti_serviti;
    for (const Coppia& c : coppie) {
        if (barcode_usati.count(c.barcode) || prodotti_serviti.count(c.prodotto))
            continue;
        barcode_usati.insert(c.barcode);
        prodotti_serviti.insert(c.prodotto);
        prodotti[c.prodotto].barcode = disegnati[c.barcode].barcode;
        prodotti[c.prodotto].sicurezza = QStringLiteral("alta");
    }
}

void leggi_pagina_listino(PaginaPDF& pagina, int numero, std::vector<ProdottoPDF>& prodotti) {
    const double altezza = pagina.altezza() > 0 ? pagina.altezza() : 842;
    // Words whose top falls in the last 36 points of the page are left out of the whole reading,
    // headings included.
    const double limite = altezza - 36;
    if (!con_intestazioni_listino(pagina.parole(), limite))
        return;
    std::vector<ParolaPDF> parole;
    for (const ParolaPDF& p : pagina.parole())
        if (p.y0 <= limite)
            parole.push_back(p);

    const IntestazioniListino h = intestazioni_listino(parole);
    if (h.codice.empty() || h.ean.empty())
        return;

    // A code needs a code heading within 26 points sideways and at least 6 points higher; numbers
    // elsewhere that merely look like codes are dropped by this.
    std::vector<ParolaPDF> codici;
    for (const ParolaPDF& p : parole) {
        if (!re_codice_listino().match(p.testo).hasMatch())
            continue;
        const std::optional<ParolaPDF> sopra = header_sopra_pdf(h.codice, p.x0, p.y0);
        if (sopra && std::abs(sopra->x0 - p.x0) <= 26 && sopra->y0 <= p.y0 - 6)
            codici.push_back(p);
    }
    if (codici.empty())
        return;
    // The rows below depend on this order: the search for a row's end stops at the first code
    // found, prices and EANs go to the first row that claims them, and a second size looks at the
    // last product added.
    std::stable_sort(codici.begin(), codici.end(), [](const ParolaPDF& a, const ParolaPDF& b) {
        return std::tie(a.y0, a.x0) < std::tie(b.y0, b.x0);
    });

    const std::vector<EanListino> ean = ean_listino(parole);
    const std::vector<PrezzoListino> prezzi = prezzi_listino(parole, h.prezzo);
    std::vector<bool> ean_presi(ean.size(), false);
    std::vector<bool> prezzi_presi(prezzi.size(), false);
    const std::vector<RigaTestoPDF>& spans = spans_pagina_pdf(pagina);
    const size_t primo = prodotti.size();

    for (size_t i = 0; i < codici.size(); ++i) {
        const ParolaPDF& codice = codici[i];
        // A row ends at the next code in the same column, or 75 points down if that comes first.
        // For a code at y 200, a next one at 230 gives 230, while a next one at 300 gives 275.
        // Codes more than 40 points aside belong to another column and do not end the row.
        double fine = codice.y0 + 75;
        for (size_t j = i + 1; j < codici.size(); ++j)
            if (std::abs(codici[j].x0 - codice.x0) <= 40) {
                fine = std::min(fine, codici[j].y0);
                break;
            }

        // The name band starts just left of the "Prodotto" heading and ends just before "Imballo".
        // Without the first it starts 20 points right of the code; when the second is absent, or
        // no more than 30 points past the start, the band is 250 points wide.
        const std::optional<ParolaPDF> prodotto =
            header_sopra_pdf(h.prodotto, codice.x0 + 40, codice.y0);
        const double inizio_banda = prodotto ? prodotto->x0 - 6 : codice.x0 + 20;
        const std::optional<ParolaPDF> imballo =
            header_sopra_pdf(h.imballo, codice.x0 + 200, codice.y0);
        const double fine_banda =
            imballo && imballo->x0 > inizio_banda + 30 ? imballo->x0 - 8 : inizio_banda + 250;

        auto [nome, misura] = nome_listino_codici_pdf(spans, codice.y0, inizio_banda, fine_banda,
                                                      size_codice(spans, codice));

        // A row that gives only a measure is a second size of the product just above it.
        if (e_misura(nome) && prodotti.size() > primo) {
            const ProdottoPDF& precedente = prodotti.back();
            const double salto = codice.y0 - precedente.y.value_or(0);
            // The gap must be positive because the last product may stand on the same line, and at
            // most 40 points so that a distant product does not lend its name.
            if (salto > 0 && salto <= 40) {
                // The old measure gives way to the new one: under "Crema mani 50 ml", a row
                // reading "100 ml" becomes "Crema mani 100 ml".
                const QRegularExpressionMatch finale = re_misura_finale().match(precedente.desc);
                const QString base = finale.hasMatch()
                                         ? precedente.desc.left(finale.capturedStart())
                                         : precedente.desc;
                // If what remains is empty or itself a measure there is no name to lend, and the
                // row keeps its bare measure.
                if (!base.trimmed().isEmpty() && !e_misura(base))
                    nome = base + QLatin1Char(' ') + nome.trimmed();
            }
        }

        // The nearest price not yet taken, less than 12 points from the code and above the row's
        // end; on equal distance the earlier one stays.
        std::optional<size_t> prezzo;
        for (size_t k = 0; k < prezzi.size(); ++k) {
            if (prezzi_presi[k] || std::abs(prezzi[k].y - codice.y0) >= 12 || prezzi[k].y >= fine)
                continue;
            if (!prezzo ||
                std::abs(prezzi[k].y - codice.y0) < std::abs(prezzi[*prezzo].y - codice.y0))
                prezzo = k;
        }
        if (prezzo)
            prezzi_presi[*prezzo] = true;

        // The EAN may sit lower than the price: from 4 points above the code to 22 below, and more
        // than 2 points before the row's end. With codes at y 200 and 220, an EAN at 217 goes to
        // the first and one at 218 is left for the second.
        std::optional<size_t> codice_ean;
        for (size_t k = 0; k < ean.size(); ++k) {
            const double y = ean[k].y;
            if (ean_presi[k] || y < codice.y0 - 4 || y > codice.y0 + 22 || y >= fine - 2)
                continue;
            if (!codice_ean || std::abs(y - codice.y0) < std::abs(ean[*codice_ean].y - codice.y0))
                codice_ean = k;
        }
        if (codice_ean)
            ean_presi[*codice_ean] = true;

        // The test comes after the price and EAN have been marked as taken, so a row that gives no
        // product still keeps them from passing to a neighbouring row.
        if (nome.size() < 2 || !prezzo)
            continue;

        // The measure found beside the name wins; a pack size written inside the name is the
        // fallback.
        QString formato = misura;
        if (formato.isEmpty()) {
            const QRegularExpressionMatch m = re_formato_nome().match(nome);
            if (m.hasMatch())
                formato = m.captured(0).simplified();
        }

        ProdottoPDF p;
        p.desc = nome;
        p.prezzo = prezzi[*prezzo].valore;
        p.barcode = codice_ean ? ean[*codice_ean].cifre : QString();
        p.codforn = codice.testo;
        p.formato = formato;
        // Pages are counted from 0 here and from 1 in the product.
        p.pagina = numero + 1;
        p.iva = iva_listino(parole, h.iva, codice);
        p.x = codice.x0;
        p.x2 = codice.x0 + 40;
        p.y = codice.y0;
        p.sicurezza = p.barcode.isEmpty() ? QStringLiteral("media") : QStringLiteral("alta");
        prodotti.push_back(std::move(p));
    }
    // Runs once all the rows are read, because it must know which barcodes the page's text has
    // already given.
    barcode_disegnati_listino(pagina, prodotti, primo);
}

// ---------------------------------------------------------------------------------------------
// Block list

const RE& re_ean_blocchi() {
    static const RE re =
        crea_espressione_pdf(QStringLiteral("^(?:[0-9]{8}|[0-9]{13})$"), MaiuscolePDF::Distinte);
    return re;
}

// The group leaves out the mark: "#A123" gives "A123".
const RE& re_codice_cancelletto() {
    static const RE re =
        crea_espressione_pdf(QStringLiteral("^#([A-Z]?[0-9]{3,4})$"), MaiuscolePDF::Distinte);
    return re;
}

// A plain number of three or four digits passes too, so prodotto_blocco uses this only for words
// left of the EAN on its own line.
const RE& re_codice_interno() {
    static const RE re =
        crea_espressione_pdf(QStringLiteral("^[A-Z]?[0-9]{3,4}$"), MaiuscolePDF::Distinte);
    return re;
}

const RE& re_prezzo_blocco() {
    static const RE re =
        crea_espressione_pdf(QStringLiteral("^[0-9]{1,3},[0-9]{2}$"), MaiuscolePDF::Distinte);
    return re;
}

// Wider than re_prezzo_blocco, which wants a comma and at most three digits before it: this one
// keeps any price-like word out of the name, even one that could not serve as the block's price.
const RE& re_prezzo_qualsiasi() {
    static const RE re = crea_espressione_pdf(QStringLiteral("^\\*?[0-9]{1,4}[.,][0-9]{2}$"),
                                              MaiuscolePDF::Distinte);
    return re;
}

const RE& re_quantita() {
    static const RE re =
        crea_espressione_pdf(QStringLiteral("^[0-9]{1,4}$"), MaiuscolePDF::Distinte);
    return re;
}

const RE& re_paraf() {
    static const RE re = crea_espressione_pdf(QStringLiteral("^[0-9]{9}$"), MaiuscolePDF::Distinte);
    return re;
}

// Compares in lower case without the dots and colons at the ends, so "Conf.:" is found as "conf".
bool testo_intestazione_blocchi(const QString& testo) {
    QString t = testo.toLower();
    const auto segno = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(':'); };
    while (!t.isEmpty() && segno(t.front()))
        t.remove(0, 1);
    while (!t.isEmpty() && segno(t.back()))
        t.chop(1);
    return TESTI_INTESTAZIONE_BLOCCHI().contains(t);
}

bool e_ean_blocchi(const ParolaPDF& p) {
    return re_ean_blocchi().match(p.testo).hasMatch() && ean_valido(p.testo);
}

// The product of one EAN of a band, or nothing.
std::optional<ProdottoPDF> prodotto_blocco(const std::vector<const ParolaPDF*>& parole_banda,
                                           const ParolaPDF& ean, double sopra,
                                           const BandaColonna& banda, int numero) {
    // Words strictly below `sopra` and more than 0.4 points above the EAN's top; the EAN's own
    // line stays out.
    std::vector<const ParolaPDF*> blocco;
    for (const ParolaPDF* p : parole_banda)
        if (p->y0 > sopra && p->y0 < ean.y0 - 0.4)
            blocco.push_back(p);

    std::vector<const ParolaPDF*> riga_ean;
    for (const ParolaPDF* p : parole_banda)
        if (sovrapposte_y(*p, ean))
            riga_ean.push_back(p);
    std::stable_sort(riga_ean.begin(), riga_ean.end(),
                     [](const ParolaPDF* a, const ParolaPDF* b) { return a->x0 < b->x0; });
    // A code marked with "#" is preferred wherever it stands on the EAN's line; failing that, the
    // leftmost plain code before the EAN is taken. With neither, the product is still made, with
    // an empty code.
    QString codice;
    for (const ParolaPDF* p : riga_ean) {
        const QRegularExpressionMatch m = re_codice_cancelletto().match(p->testo);
        if (m.hasMatch()) {
            codice = m.captured(1);
            break;
        }
    }
    if (codice.isEmpty())
        for (const ParolaPDF* p : riga_ean)
            if (p->x0 < ean.x0 && re_codice_interno().match(p->testo).hasMatch()) {
                codice = p->testo;
                break;
            }

    // The lowest price in the block is the product's, being the closest to the EAN. A block
    // without a price gives no product.
    const ParolaPDF* prezzo = nullptr;
    for (const ParolaPDF* p : blocco)
        if (p->y0 < ean.y0 - 1 && re_prezzo_blocco().match(p->testo).hasMatch() &&
            (!prezzo || p->y0 > prezzo->y0))
            prezzo = p;
    if (!prezzo)
        return std::nullopt;

    std::vector<const ParolaPDF*> riga_prezzo;
    for (const ParolaPDF* p : blocco)
        if (p->y0 < ean.y0 && sovrapposte_y(*p, *prezzo))
            riga_prezzo.push_back(p);
    // Of the units left of the price on its line, the rightmost, that is the one nearest the
    // price.
    const ParolaPDF* unita = nullptr;
    for (const ParolaPDF* p : riga_prezzo)
        if (p->x0 < prezzo->x0 && UNITA_CONF_PDF().contains(p->testo.toLower()) &&
            (!unita || p->x0 > unita->x0))
            unita = p;
    const ParolaPDF* quantita = nullptr;
    if (unita) {
        // Numbers past 45% of the band's width come first, so that one in the left part is not
        // mistaken for the quantity: in a band from 100 to 300 they must start right of 190. If
        // there are none, numbers within 45 points of the unit are accepted.
        const double soglia = banda.sinistra + 0.45 * (banda.destra - banda.sinistra);
        std::vector<const ParolaPDF*> numeri;
        for (const ParolaPDF* p : riga_prezzo)
            if (re_quantita().match(p->testo).hasMatch() && p->x0 > soglia)
                numeri.push_back(p);
        if (numeri.empty())
            for (const ParolaPDF* p : riga_prezzo)
                if (re_quantita().match(p->testo).hasMatch() && std::abs(p->x0 - unita->x0) <= 45)
                    numeri.push_back(p);
        // Among several candidates the one whose centre is closest to the unit's centre is the
        // quantity.
        for (const ParolaPDF* p : numeri)
            if (!quantita || std::abs(centro_x(*p) - centro_x(*unita)) <
                                 std::abs(centro_x(*quantita) - centro_x(*unita)))
                quantita = p;
    }
    // Quantity and unit make "30 cps"; without a quantity the unit stands alone, and without a
    // unit the format is empty.
    const QString formato =
        unita
            ? ((quantita ? quantita->testo : QString()) + QLatin1Char(' ') + unita->testo).trimmed()
            : QString();

    // The name is what remains of the block once price, unit, quantity, other prices, barcodes,
    // nine-digit codes and heading words are removed. A lone "6" is dropped only within 35 points
    // of the band's right border; elsewhere it stays in the name.
    std::vector<const ParolaPDF*> nome_parole;
    for (const ParolaPDF* p : blocco) {
        const QString& t = p->testo;
        const bool fuori = p == prezzo || p == unita || p == quantita || p->y0 >= ean.y0 - 0.8 ||
                           re_prezzo_qualsiasi().match(t).hasMatch() || ean_valido(t) ||
                           re_paraf().match(t).hasMatch() || testo_intestazione_blocchi(t) ||
                           (t == QLatin1String("6") && std::abs(banda.destra - p->x0) <= 35);
        if (!fuori)
            nome_parole.push_back(p);
    }
    std::stable_sort(nome_parole.begin(), nome_parole.end(),
                     [](const ParolaPDF* a, const ParolaPDF* b) {
                         return std::tie(a->y0, a->x0) < std::tie(b->y0, b->x0);
                     });
    QStringList testi;
    for (const ParolaPDF* p : nome_parole)
        testi << p->testo;
    const QString nome = pulisci_nome(testi.join(QLatin1Char(' ')));
    if (nome.size() < 2)
        return std::nullopt;

    ProdottoPDF prodotto;
    prodotto.desc = nome;
    prodotto.prezzo = prezzo_a_numero(Valore(prezzo->testo));
    prodotto.barcode = ean.testo;
    prodotto.codforn = codice;
    prodotto.iva = QString();
    prodotto.formato = formato;
    prodotto.pagina = numero + 1;
    prodotto.sicurezza = QStringLiteral("alta");
    return prodotto;
}

void leggi_pagina_blocchi(PaginaPDF& pagina, int numero, std::vector<ProdottoPDF>& prodotti) {
    const std::vector<ParolaPDF>& parole = pagina.parole();
    std::vector<ParolaPDF> ean;
    for (const ParolaPDF& p : parole)
        if (e_ean_blocchi(p))
            ean.push_back(p);
    // A page with fewer than eight valid EANs is not read as a block list.
    if (ean.size() < 8)
        return;
    const std::vector<BandaColonna> bande = bande_colonne_ean_pdf(ean, pagina.larghezza());

    // The table heading is known by "NOME" with "PRODOTTO" on nearly the same line, since either
    // word alone may occur in other text.
    std::optional<double> intestazione;
    for (const ParolaPDF& p : parole) {
        if (p.testo != QLatin1String("NOME"))
            continue;
        const bool accanto = std::any_of(parole.begin(), parole.end(), [&](const ParolaPDF& q) {
            return q.testo == QLatin1String("PRODOTTO") && std::abs(q.y0 - p.y0) < 4;
        });
        if (accanto) {
            intestazione = p.y0;
            break;
        }
    }

    for (const BandaColonna& banda : bande) {
        // These pointers, like those in `parole_banda`, refer to elements of `ean` and `parole`,
        // so neither vector may change while the bands are read.
        std::vector<const ParolaPDF*> ean_banda;
        for (const ParolaPDF& e : ean)
            if (in_banda(e.x0, banda))
                ean_banda.push_back(&e);
        std::stable_sort(ean_banda.begin(), ean_banda.end(),
                         [](const ParolaPDF* a, const ParolaPDF* b) { return a->y0 < b->y0; });
        // The bands are built from the EANs' left edges, so EANs are placed by that edge; other
        // words go by their centre, which gives a word lying across a border to the band holding
        // most of it.
        std::vector<const ParolaPDF*> parole_banda;
        for (const ParolaPDF& p : parole)
            if (in_banda(centro_x(p), banda))
                parole_banda.push_back(&p);

        // The heading keeps the page's upper text out of the first product's name. If the band has
        // an EAN above the heading, it cannot be the floor: with the EAN at y 100 and the heading
        // at 300, the first block would be empty.
        double pavimento = 0;
        if (intestazione && std::none_of(ean_banda.begin(), ean_banda.end(),
                                         [&](const ParolaPDF* e) { return e->y0 < *intestazione; }))
            pavimento = *intestazione;
        for (size_t k = 0; k < ean_banda.size(); ++k) {
            // Starting 3 points below the previous EAN's top leaves that EAN's line out of the
            // next block. For EANs at y 200 and 260, the second block holds words with tops
            // between 203 and 259.6.
            const double sopra = k == 0 ? pavimento : ean_banda[k - 1]->y0 + 3;
            if (auto p = prodotto_blocco(parole_banda, *ean_banda[k], sopra, banda, numero))
                prodotti.push_back(std::move(*p));
        }
    }
}

} // namespace

// Matches a text that is a measure from start to end, such as "1,5 l" or "50 ml.".
const RE& RE_MISURA_LISTINO_PDF() {
    static const RE re = crea_espressione_pdf(QStringLiteral("^[0-9]+(?:[.,][0-9]+)?\\s*") +
                                              UNITA_MISURA + QStringLiteral("\\.?$"));
    return re;
}

// Just these four rates are accepted, with or without blanks before the sign; the group holds the
// bare number, so "22 %" gives "22".
const RE& RE_IVA_LISTINO_PDF() {
    static const RE re =
        crea_espressione_pdf(QStringLiteral("^(4|5|10|22)\\s*%$"), MaiuscolePDF::Distinte);
    return re;
}

// Entries must be in lower case, as prodotto_blocco lowers the word before looking it up.
const QStringList& UNITA_CONF_PDF() {
    static const QStringList u = {"g",   "ml",   "cpr",     "cps",       "prl",
                                  "tav", "dosi", "gommose", "flaconcini"};
    return u;
}

// Entries must be in lower case and without dots or colons at the ends, the form
// testo_intestazione_blocchi brings a word to.
const QStringList& TESTI_INTESTAZIONE_BLOCCHI() {
    static const QStringList t = {"ean",
                                  "conf",
                                  "nome",
                                  "linea",
                                  "paraf",
                                  "codici",
                                  "interno",
                                  "legenda",
                                  "prodotto",
                                  "cosmetica",
                                  "integratori",
                                  QStringLiteral(u"•"),
                                  QStringLiteral(u"€")};
    return t;
}

// The heading a word at (x, y) belongs to: among those more than 2 points above it, the closest
// sideways, and on a tie the lowest. Sideways distance comes first: for x 100, a heading at x 98
// far up the page beats one at x 110 just above. Thus a heading repeated at the same x governs the
// rows beneath it. Nothing when no heading is above.
std::optional<ParolaPDF> header_sopra_pdf(const std::vector<ParolaPDF>& intestazioni, double x,
                                          double y) {
    const ParolaPDF* scelta = nullptr;
    for (const ParolaPDF& h : intestazioni) {
        if (h.y0 >= y - 2)
            continue;
        if (!scelta || std::make_pair(std::abs(h.x0 - x), y - h.y0) <
                           std::make_pair(std::abs(scelta->x0 - x), y - scelta->y0))
            scelta = &h;
    }
    if (!scelta)
        return std::nullopt;
    return *scelta;
}

std::pair<QString, QString> nome_listino_codici_pdf(const std::vector<RigaTestoPDF>& spans,
                                                    double alto_codice, double inizio_banda,
                                                    double fine_banda, double size_codice) {
    std::vector<const RigaTestoPDF*> nomi;
    std::vector<const RigaTestoPDF*> misure;
    for (const RigaTestoPDF& s : spans) {
        // Keeps spans set about as large as the code, inside the band, from 22 points above the
        // code to 12 below. For a code of size 9 the sizes run from 8.2 to 10.2, which leaves out
        // smaller notes and larger titles.
        if (s.size < size_codice - 0.8 || s.size > size_codice + 1.2 || s.x < inizio_banda ||
            s.x >= fine_banda || s.y < alto_codice - 22 || s.y > alto_codice + 12 ||
            testi_non_nome().contains(s.t.trimmed()))
            continue;
        if (e_misura(s.t))
            misure.push_back(&s);
        else if (ha_lettera(s.t))
            nomi.push_back(&s);
    }

    QString nome;
    double riferimento = alto_codice;
    std::vector<const RigaTestoPDF*> scelti;
    if (!nomi.empty()) {
        // The name line closest to the code is the reference; of two equally close, the upper one.
        const RigaTestoPDF* vicino = nullptr;
        for (const RigaTestoPDF* s : nomi) {
            const double d = std::abs(s->y - alto_codice);
            if (!vicino || d < std::abs(vicino->y - alto_codice) ||
                (d == std::abs(vicino->y - alto_codice) && s->y < vicino->y))
                vicino = s;
        }
        riferimento = vicino->y;
        // Lines within 12.5 points of the reference belong to the same name. For a code at y 200
        // and lines at 190, 201 and 212, the reference is 201 and all three are joined from top to
        // bottom.
        for (const RigaTestoPDF* s : nomi)
            if (std::abs(s->y - riferimento) <= 12.5)
                scelti.push_back(s);
        std::stable_sort(scelti.begin(), scelti.end(),
                         [](const RigaTestoPDF* a, const RigaTestoPDF* b) {
                             return std::tie(a->y, a->x) < std::tie(b->y, b->x);
                         });
        QStringList testi;
        for (const RigaTestoPDF* s : scelti)
            testi << s->t.trimmed();
        nome = pulisci_nome(testi.join(QLatin1Char(' ')));
    }

    const RigaTestoPDF* misura = nullptr;
    for (const RigaTestoPDF* m : misure) {
        // A measure counts if it is level with the code within 8 points, or with one of the chosen
        // name lines within 3, so the measure of a neighbouring row is not picked up.
        const bool vicina = std::abs(m->y - alto_codice) <= 8 ||
                            std::any_of(scelti.begin(), scelti.end(), [&](const RigaTestoPDF* s) {
                                return std::abs(m->y - s->y) <= 3;
                            });
        if (!vicina)
            continue;
        if (!misura || std::make_pair(std::abs(m->y - alto_codice), std::abs(m->y - riferimento)) <
                           std::make_pair(std::abs(misura->y - alto_codice),
                                          std::abs(misura->y - riferimento)))
            misura = m;
    }
    const QString testo_misura = misura ? misura->t.simplified() : QString();
    // The measure is added unless the name already contains it, in any case: "Crema 50 ML" with
    // "50 ml" stays as it is.
    if (!nome.isEmpty() && !testo_misura.isEmpty() &&
        !nome.toLower().contains(testo_misura.toLower()))
        nome += QLatin1Char(' ') + testo_misura;

    // With no name, the measure nearest the code stands in for it, even beyond the 8 points asked
    // above. leggi_pagina_listino recognises such a name with e_misura and treats the row as a
    // second size.
    if (nome.isEmpty()) {
        const RigaTestoPDF* vicina = nullptr;
        for (const RigaTestoPDF* m : misure)
            if (!vicina || std::abs(m->y - alto_codice) < std::abs(vicina->y - alto_codice))
                vicina = m;
        if (vicina)
            nome = vicina->t.simplified();
    }
    return {nome, testo_misura};
}

std::vector<BandaColonna> bande_colonne_ean_pdf(const std::vector<ParolaPDF>& ean,
                                                double larghezza_pagina) {
    std::vector<double> bordi;
    for (const ParolaPDF& e : ean)
        bordi.push_back(e.x0);
    std::sort(bordi.begin(), bordi.end());
    // Left edges further apart than this belong to different columns: 72 points on a page 600
    // wide, and no less than 40 on a narrow one.
    const double soglia = std::max(40.0, 0.12 * (larghezza_pagina > 0 ? larghezza_pagina : 600));
    std::vector<double> medie;
    int quanti = 0;
    for (const double x : bordi) {
        // The edges are sorted, so comparing with the last group is enough. The group's mean moves
        // with each edge: 100 and then 104 give 102.
        if (medie.empty() || std::abs(x - medie.back()) > soglia) {
            medie.push_back(x);
            quanti = 1;
        } else {
            ++quanti;
            medie.back() += (x - medie.back()) / quanti;
        }
    }
    std::vector<BandaColonna> bande;
    // The band opens 55 points left of the mean, to take in words printed before the EAN, and does
    // not go below 0.
    for (const double m : medie)
        bande.push_back({std::max(0.0, m - 55), 0});
    // The right borders need the next band's left one, hence a second pass. On a page 600 wide,
    // means of 102 and 300 give bands from 47 to 245 and from 245 to 600.
    for (size_t i = 0; i < bande.size(); ++i)
        bande[i].destra = i + 1 < bande.size()   ? bande[i + 1].sinistra
                          : larghezza_pagina > 0 ? larghezza_pagina
                                                 : bande[i].sinistra + 200;
    return bande;
}

// The three headings may stand anywhere on the page, but each must be a word of its own in
// capitals.
bool pagina_listino_blocchi_pdf(const std::vector<ParolaPDF>& parole) {
    bool paraf = false;
    bool ean = false;
    bool conf = false;
    for (const ParolaPDF& p : parole) {
        paraf = paraf || p.testo == QLatin1String("PARAF");
        ean = ean || p.testo == QLatin1String("EAN");
        conf = conf || p.testo == QLatin1String("CONF.") || p.testo == QLatin1String("CONF");
    }
    return paraf && ean && conf;
}

std::vector<ProdottoPDF> prodotti_da_listino_codici_pdf(DocumentoPDF& documento) {
    std::vector<ProdottoPDF> letti;
    for (int n = 0; n < documento.pagine(); ++n)
        leggi_pagina_listino(documento.pagina(n), n, letti);

    // The same code, barcode and price met twice is one product.
    std::vector<ProdottoPDF> prodotti;
    // The first occurrence is kept, with its page and position. Products lacking a code or barcode
    // are compared with that field empty, and a price that prezzo_per_cassa cannot convert counts
    // as 0.
    std::set<std::tuple<QString, QString, double>> visti;
    for (ProdottoPDF& p : letti) {
        const double centesimi = prezzo_per_cassa(p.prezzo).value_or(0);
        if (visti.insert({p.codforn, p.barcode, centesimi}).second)
            prodotti.push_back(std::move(p));
    }
    return prodotti;
}

// One page with the headings is enough to accept the document; then all its pages are read, since
// later ones may not repeat the headings. A document without such a page gives an empty list.
std::vector<ProdottoPDF> prodotti_da_listino_blocchi_pdf(DocumentoPDF& documento) {
    bool trovata = false;
    for (int n = 0; n < documento.pagine() && !trovata; ++n)
        trovata = pagina_listino_blocchi_pdf(documento.pagina(n).parole());
    std::vector<ProdottoPDF> prodotti;
    if (!trovata)
        return prodotti;
    for (int n = 0; n < documento.pagine(); ++n)
        leggi_pagina_blocchi(documento.pagina(n), n, prodotti);
    return prodotti;
}
