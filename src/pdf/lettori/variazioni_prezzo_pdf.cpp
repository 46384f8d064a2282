/*
 * Rebuilds each page's rows from its positioned words, sorts every row into header, text or
 * priced, and makes products from the priced ones. The rows are walked in order, because the
 * meaning of a text row depends on the row after it: before a header it can be a brand title,
 * close above a priced row it is the first part of a name. One state object passes through all
 * pages, holding the current brand, the keys of products already taken, the products and the
 * discarded rows. The test for this kind of document is separate and reads only the opening pages'
 * text.
 */
#include "pdf/lettori/variazioni_prezzo_pdf.h"

#include "catalogo/anagrafiche.h"
#include "core/numeri.h"
#include "pdf/documento/espressioni_pdf.h"
#include "pdf/documento/pdf_base.h"
#include "pdf/documento/righe_pdf.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <set>
#include <tuple>

namespace {

using RE = QRegularExpression;

// Row step in points for a page with no usable distance between rows, such as one with a single
// row.
constexpr double PASSO_PREDEFINITO = 14.0;
const RE& re_prezzo_vecchio() {
    static const RE re =
        crea_espressione_pdf(QStringLiteral("prezzo\\s+(?:attuale|vecchio|precedente)|"
                                            "prezzi\\s+attuali"));
    return re;
}

const RE& re_prezzo_nuovo() {
    static const RE re =
        crea_espressione_pdf(QStringLiteral("nuovo\\s+prezzo|prezzo\\s+(?:nuovo|dal)|"
                                            "prezzi\\s+nuovi|nuovi\\s+prezzi"));
    return re;
}

// A word that is a price by itself.
const RE& re_prezzo_parola() {
    // Anchored at both ends: "12,50" and "1250.00" match, while "12,5" and "1.250,00" do not and
    // stay in the row's text.
    static const RE re = crea_espressione_pdf(QStringLiteral("^\\d{1,4}[.,]\\d{2}$"));
    return re;
}

// A number or a date at the start of a header word ("2025", "01/03", "01.03.2025").
const RE& re_numero_data() {
    static const RE re = crea_espressione_pdf(QStringLiteral("^\\d{1,4}(?:[/.\\-]\\d{1,2}){0,2}"));
    return re;
}

const RE& re_fuori_listino() {
    static const RE re = crea_espressione_pdf(
        QStringLiteral(u"fuori\\s+(?:commercio|produzione|listino)|discontinuat|"
                       u"non\\s+(?:più|piu)\\s+disponibil|esaurit"));
    return re;
}

// At least one of these must be in a header row: "dal 01/03/2025" alone is made of header words
// but is no header.
const QSet<QString>& parole_chiave_testata() {
    static const QSet<QString> p = {"prodotto", "prezzo", "attuale", "articolo", "descrizione"};
    return p;
}

// One visual row: the mean height of its words, the words that are not prices, and the prices in
// the order of the words.
struct RigaVariazione {
    double y = 0;
    QString testo;
    std::vector<double> prezzi;
    bool intest = false;
};

// Strips colons at both ends only, so "prezzo:" is found in the word list while a colon inside a
// word stays.
QString senza_due_punti(const QString& parola) {
    qsizetype a = 0;
    qsizetype b = parola.size();
    while (a < b && parola.at(a) == u':')
        ++a;
    while (b > a && parola.at(b - 1) == u':')
        --b;
    return parola.mid(a, b - a);
}

bool riga_di_testata(const QStringList& parole) {
    // Both iterators must come from the same list; they do, since the function returns a reference
    // to one static list.
    static const QSet<QString> testata(PAROLE_TESTATA_VARIAZIONI().begin(),
                                       PAROLE_TESTATA_VARIAZIONI().end());
    bool chiave = false;
    for (const QString& p : parole) {
        const QString w = senza_due_punti(p.toLower());
        // A single foreign word rules the row out: "Prezzo dal 01/03/2025" passes, "Prezzo sapone"
        // does not.
        if (!testata.contains(w) && !re_numero_data().match(w).hasMatch())
            return false;
        chiave = chiave || parole_chiave_testata().contains(w);
    }
    return chiave;
}

RigaVariazione riga_variazione(const std::vector<ParolaPDF>& parole) {
    RigaVariazione r;
    double somma = 0;
    QStringList testo;
    for (const ParolaPDF& p : parole) {
        somma += (p.y0 + p.y1) / 2;
        const QString scritta = p.testo.trimmed();
        QString nuda = scritta;
        nuda.remove(u'€');
        nuda = nuda.trimmed();
        // A euro sign standing alone is neither text nor price.
        if (nuda.isEmpty())
            continue;
        if (re_prezzo_parola().match(nuda).hasMatch()) {
            nuda.replace(u',', u'.');
            r.prezzi.push_back(nuda.toDouble());
        } else {
            testo << scritta;
        }
    }
    // The mean of the word centres, which evens out words of different height; a row without words
    // gets 0 instead of a division by zero.
    r.y = parole.empty() ? 0 : somma / static_cast<double>(parole.size());
    r.testo = testo.join(u' ');
    // A row with a price is never a header, whatever its words.
    r.intest = !testo.isEmpty() && r.prezzi.empty() && riga_di_testata(testo);
    return r;
}

// The median distance between consecutive rows, of those between 0 and 60 points.
double passo_righe(const std::vector<RigaVariazione>& righe) {
    std::vector<double> distanze;
    for (size_t i = 1; i < righe.size(); ++i) {
        const double d = righe[i].y - righe[i - 1].y;
        if (d > 0 && d < 60)
            distanze.push_back(d);
    }
    if (distanze.empty())
        return PASSO_PREDEFINITO;
    std::sort(distanze.begin(), distanze.end());
    // With an even count this is the upper of the two middle values: 10, 12, 14, 20 gives 14.
    return distanze[distanze.size() / 2];
}

// Short text in capitals without digits. This alone doesn't make a brand, as product names can
// look the same; the caller also wants a header row right below.
bool titolo_marchio(const QString& testo) {
    if (testo.isEmpty() || testo.size() > 40)
        return false;
    if (testo.split(u' ', Qt::SkipEmptyParts).size() > 4)
        return false;
    return std::none_of(testo.begin(), testo.end(),
                        [](QChar c) { return c.isLower() || c.isDigit(); });
}

// Each run of letters with a capital first and lower case after.
QString iniziali_maiuscole(const QString& testo) {
    QString r;
    r.reserve(testo.size());
    bool in_parola = false;
    for (QChar c : testo) {
        if (c.isLetter()) {
            r += in_parola ? c.toLower() : c.toUpper();
            in_parola = true;
        } else {
            // Any other character ends the run, so "ACQUA D'ORO" becomes "Acqua D'Oro".
            r += c;
            in_parola = false;
        }
    }
    return r;
}

using ChiaveVariazione = std::tuple<QString, QString, double>;

// Lives for the whole document: a brand title stays in force on the following pages until another
// replaces it, and a product repeated on a later page is still recognised.
struct StatoVariazioni {
    QString marchio;
    std::set<ChiaveVariazione> viste;
    std::vector<ProdottoPDF> prodotti;
    std::vector<CoppiaTesti> scarti;
};

// Needs a row with at least one price, since it reads the last one unconditionally. Names under
// two characters are dropped without being listed among the discards.
void prodotto_da_riga(StatoVariazioni& s, const RigaVariazione& riga, const QString& desc,
                      int pagina) {
    if (desc.size() < 2)
        return;
    if (re_fuori_listino().match(desc).hasMatch()) {
        s.scarti.emplace_back(primi_caratteri_pdf(desc, MAX_TESTO_SCARTO_PDF),
                              QStringLiteral("fuori commercio"));
        return;
    }
    const double nuovo = riga.prezzi.back();
    // Brand and name are folded and the price rounded to cents, so a repeat in other capitals is
    // skipped, while the same name at another new price is kept as its own product.
    const ChiaveVariazione chiave{piega_maiuscole(s.marchio), piega_maiuscole(desc),
                                  arrotonda_pari(nuovo, 2)};
    if (!s.viste.insert(chiave).second)
        return;
    ProdottoPDF p;
    p.desc = primi_caratteri_pdf(desc, MAX_DESC_PDF);
    p.prezzo = nuovo;
    p.marchio = s.marchio;
    p.pagina = pagina;
    p.iva = QString();
    p.sicurezza = QStringLiteral("media");
    std::vector<PrezzoPDF> prezzi{{.valore = nuovo,
                                   .ruolo = QStringLiteral("nuovo"),
                                   .iva_inclusa = std::nullopt,
                                   .qta_min = std::nullopt}};
    // With 10.00 and 12.00 the new price is 12.00 and the previous one 10.00; in a longer row the
    // prices in between are not used.
    if (riga.prezzi.size() >= 2) {
        p.prezzo_precedente = std::optional<double>(riga.prezzi.front());
        prezzi.push_back({.valore = riga.prezzi.front(),
                          .ruolo = QStringLiteral("precedente"),
                          .iva_inclusa = std::nullopt,
                          .qta_min = std::nullopt});
    } else {
        p.prezzo_precedente = std::optional<double>();
    }
    p.prezzi = std::move(prezzi);
    s.prodotti.push_back(std::move(p));
}

void leggi_pagina(StatoVariazioni& s, PaginaPDF& pagina) {
    std::vector<RigaVariazione> righe;
    for (const std::vector<ParolaPDF>& parole : righe_da_parole_pdf(pagina.parole()))
        righe.push_back(riga_variazione(parole));
    if (righe.empty())
        return;
    // Measured per page, so the closeness test below follows each page's own line spacing.
    const double passo = passo_righe(righe);
    QStringList in_attesa;
    for (size_t i = 0; i < righe.size(); ++i) {
        const RigaVariazione& riga = righe[i];
        const RigaVariazione* dopo = i + 1 < righe.size() ? &righe[i + 1] : nullptr;
        if (riga.intest) {
            in_attesa.clear();
        } else if (riga.prezzi.empty()) {
            // The title is recognised only through the header below it, and must be tested before
            // the wrapped-name case.
            if (dopo && dopo->intest && titolo_marchio(riga.testo)) {
                s.marchio = iniziali_maiuscole(riga.testo);
                // Text waiting from before the title must not run into the first name of the new
                // brand.
                in_attesa.clear();
            } else if (!riga.testo.isEmpty() && dopo && !dopo->prezzi.empty() &&
                       dopo->y - riga.y < 0.93 * passo) {
                in_attesa << riga.testo;
            } else {
                in_attesa.clear();
            }
        } else {
            // The row's own text follows the waiting line. It may be empty when the row holds only
            // prices, and then the waiting line is the whole name.
            in_attesa << riga.testo;
            const QString desc = in_attesa.join(u' ').trimmed();
            in_attesa.clear();
            prodotto_da_riga(s, riga, desc, pagina.numero() + 1);
        }
    }
}

} // namespace

const QStringList& PAROLE_TESTATA_VARIAZIONI() {
    static const QStringList p = {
        QStringLiteral("%"),          QStringLiteral("a"),           QStringLiteral("agosto"),
        QStringLiteral("al"),         QStringLiteral("aprile"),      QStringLiteral("articoli"),
        QStringLiteral("articolo"),   QStringLiteral("attuale"),     QStringLiteral("attuali"),
        QStringLiteral("aumento"),    QStringLiteral("da"),          QStringLiteral("dal"),
        QStringLiteral("del"),        QStringLiteral("descrizione"), QStringLiteral("di"),
        QStringLiteral("dicembre"),   QStringLiteral("febbraio"),    QStringLiteral("gennaio"),
        QStringLiteral("giugno"),     QStringLiteral("in"),          QStringLiteral("listino"),
        QStringLiteral("luglio"),     QStringLiteral("maggio"),      QStringLiteral("marzo"),
        QStringLiteral("novembre"),   QStringLiteral("nuovo"),       QStringLiteral("ottobre"),
        QStringLiteral("precedente"), QStringLiteral("prezzi"),      QStringLiteral("prezzo"),
        QStringLiteral("prodotti"),   QStringLiteral("prodotto"),    QStringLiteral("settembre"),
        QStringLiteral("variazione"), QStringLiteral("variazioni"),  QStringLiteral("vecchio"),
        QStringLiteral("vigore"),     QStringLiteral(u"€")};
    return p;
}

bool pdf_di_variazioni_prezzo(DocumentoPDF& documento) {
    QString testo;
    for (int n = 0; n < std::min(3, documento.pagine()); ++n)
        testo += u' ' + documento.pagina(n).testo();
    // Lower case and single spaces let a heading broken over two lines, "Nuovo" and "Prezzo",
    // match as one phrase.
    testo = testo.toLower().simplified();
    return re_prezzo_vecchio().match(testo).hasMatch() && re_prezzo_nuovo().match(testo).hasMatch();
}

std::pair<std::vector<ProdottoPDF>, std::vector<CoppiaTesti>>
prodotti_da_variazioni_prezzo_pdf(DocumentoPDF& documento) {
    StatoVariazioni s;
    // Pages must be read in order, because each one starts with the brand left by the one before.
    for (int n = 0; n < documento.pagine(); ++n)
        leggi_pagina(s, documento.pagina(n));
    return {std::move(s.prodotti), std::move(s.scarti)};
}
