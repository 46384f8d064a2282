/*
 * Turns a price catalogue into products, page by page, by cutting the page in a left and a right
 * half and each half into cards that run from one product name down to the next. Within a card,
 * barcodes choose their price and flavour first, and the prices left over then give products
 * without a barcode. The barcodes come from digits printed in three pieces, joined with the ones
 * drawn as bars. The two loops of a card share the sets of used flavours and covered prices, so
 * their order matters. A last pass over the whole document drops repeated products.
 */
#include "pdf/lettori/catalogo_prezzi_pdf.h"

#include "core/prezzi_codici.h"
#include "pdf/documento/barcode_disegnati.h"
#include "pdf/documento/pdf_base.h"
#include "pdf/lettori/pdf_schede.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// The font sizes of a product name.
constexpr double DIMENSIONE_NOME_MIN = 11.5;
// Both bounds are inclusive. The page pre-check and e_nome_catalogo_pdf share these constants, so
// the quick refusal cannot drop a size that the full test accepts.
constexpr double DIMENSIONE_NOME_MAX = 18;

// k scales the slack that tolleranza_y works out from the item itself. The starred flavour checks
// use the result across as well as down.
double tol(const PezzoPDF& a, double k) {
    return tolleranza_y({a}, k);
}

double tol(const PezzoPDF& a, const PezzoPDF& b, double k) {
    return tolleranza_y({a, b}, k);
}

// Compares with the ASCII digits, since QChar::isDigit also accepts digits of other scripts. The
// empty text needs its own test, because all_of is true on an empty range.
bool solo_cifre(const QString& t) {
    return !t.isEmpty() &&
           std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Cuts the run of asterisks at the very end, then trims: "Fragola **" gives "Fragola", and a text
// made of asterisks alone gives an empty one. An asterisk followed by a blank and another asterisk
// stays, as the run stops at the blank.
QString senza_asterischi_finali(const QString& t) {
    qsizetype n = t.size();
    while (n > 0 && t.at(n - 1) == u'*')
        --n;
    return t.left(n).trimmed();
}

// Size 8 parts the prices in two groups with no overlap: from 8 up they are the card's prices,
// which barcodes are matched to; below 8 they can serve as a starred flavour's own price.
bool e_prezzo_span(const RigaTestoPDF& s) {
    return s.size >= 8 && prezzo_numero_riga_pdf(s.t).has_value();
}

bool e_prezzo_piccolo(const RigaTestoPDF& s) {
    return s.size < 8 && prezzo_numero_riga_pdf(s.t).has_value();
}

// A flavour is starred by a trailing asterisk or by a lone one printed just right of it.
bool gusto_con_asterisco(const RigaTestoPDF& gusto, const std::vector<RigaTestoPDF>& scheda) {
    if (gusto.t.endsWith(u'*'))
        return true;
    return std::any_of(scheda.begin(), scheda.end(), [&](const RigaTestoPDF& s) {
        // The lone mark may be the ASCII asterisk or the operator sign U+2217. It may start
        // slightly before the flavour's right edge, since text boxes can overlap, and up to four
        // tolerances after it.
        return (s.t == QStringLiteral("*") || s.t == QStringLiteral(u"∗")) &&
               stessa_riga_pdf(s, gusto, 1.2) && s.x >= gusto.x2 - tol(gusto, 1) &&
               s.x <= gusto.x2 + tol(gusto, 4);
    });
}

// The x limits of one half of the page.
struct Meta {
    double sinistra = 0;
    double destra = 0;
};

// What the cards of one page share. The text pieces are borrowed through a pointer, so a Pagina
// must not outlive the list it was filled from.
struct Pagina {
    const std::vector<RigaTestoPDF>* spans = nullptr;
    std::vector<BarcodePosizionato> ean;
    double larghezza = 0;
    double altezza = 0;
    double margine_x = 0;
    double margine_y = 0;
    // Counted from 1, unlike the page index of the document.
    int numero = 0;
};

// Joins name, flavour and format, leaving out the empty ones: "Barretta", "Cacao" and no format
// give "Barretta Cacao". The position stored is that of the card's price, even when the value
// comes from a flavour's small price.
void emetti(std::vector<ProdottoPDF>& prodotti, const Pagina& pg, const RigaTestoPDF& nome,
            const RigaTestoPDF& prezzo_span, double prezzo, const QString& gusto,
            const QString& formato, const QString& note, const QString& barcode) {
    QStringList parti;
    for (const QString& p : {nome.t, gusto, formato}) {
        if (!p.isEmpty())
            parti << p;
    }
    QString desc = parti.join(u' ');
    // Of the notes, this word alone reaches the product. Being part of the description, it also
    // keeps the product apart from an equal one without the note when repeats are dropped.
    if (note.contains(QStringLiteral("esaurimento"), Qt::CaseInsensitive) &&
        !desc.contains(QStringLiteral("esaurimento"), Qt::CaseInsensitive))
        desc += QStringLiteral(" esaurimento");
    if (desc.size() < 3)
        return;
    ProdottoPDF p;
    p.desc = primi_caratteri_pdf(desc, MAX_DESC_PDF);
    p.prezzo = prezzo;
    p.barcode = barcode;
    p.formato = formato;
    p.pagina = pg.numero;
    p.x = prezzo_span.x;
    p.x2 = prezzo_span.x2;
    p.y = prezzo_span.y;
    // A product tied to a barcode gets the higher confidence; one rebuilt from a price alone gets
    // the middle one.
    p.sicurezza = barcode.isEmpty() ? QStringLiteral("media") : QStringLiteral("alta");
    prodotti.push_back(std::move(p));
}

// The flavour of a price that no barcode took: among the flavours not used by a barcode, on
// the price's row or above it, the one whose left edge is nearest.
std::optional<size_t> gusto_per_prezzo(const RigaTestoPDF& prezzo,
                                       const std::vector<RigaTestoPDF>& gusti,
                                       const std::set<size_t>& usati) {
    std::optional<size_t> scelto;
    double migliore = 0;
    for (size_t i = 0; i < gusti.size(); ++i) {
        const RigaTestoPDF& g = gusti[i];
        if (usati.count(i))
            continue;
        // The flavour may overlap the price's row, or start from 12 tolerances above it to 1.2
        // below it. No column limit applies here, so a far flavour is still taken when no nearer
        // one exists.
        const bool vicino = sovrapposizione_y(g, prezzo) || (g.y >= prezzo.y - tol(g, prezzo, 12) &&
                                                             g.y <= prezzo.y + tol(g, prezzo, 1.2));
        if (!vicino)
            continue;
        const double d = std::abs(g.x - prezzo.x);
        if (!scelto || d < migliore) {
            scelto = i;
            migliore = d;
        }
    }
    // The choice is not added to `usati`: several prices without a barcode, such as two pack sizes
    // of one flavour, can share the same flavour.
    return scelto;
}

// Reads the card between `inizio` and `fine`. The texts are sorted into prices and flavours first,
// since the matching below works with indexes into those two lists, which must not change after
// that.
void leggi_scheda(std::vector<ProdottoPDF>& prodotti, const Pagina& pg, const Meta& meta,
                  const std::vector<const RigaTestoPDF*>& spans_meta, const RigaTestoPDF& nome,
                  double inizio, double fine) {
    const double pad = tol(nome, 0.25);
    // A text that names the card is never also its format or its flavour: a name such as
    // "Gel Doccia" holds a pack word, and would otherwise be read twice into the product.
    const auto e_il_nome = [&](const RigaTestoPDF& s) {
        return s.t.compare(nome.t, Qt::CaseInsensitive) == 0;
    };
    std::vector<RigaTestoPDF> scheda;
    std::vector<RigaTestoPDF> senza_nome;
    std::vector<RigaTestoPDF> prezzi;
    std::vector<RigaTestoPDF> gusti;
    for (const RigaTestoPDF* s : spans_meta) {
        // Half open and shifted up by the same pad at both ends: a text slightly higher than its
        // card's name still belongs to it, and one level with the next name goes to the next card.
        if (s->y >= inizio - pad && s->y < fine - pad) {
            scheda.push_back(*s);
            if (e_il_nome(*s))
                continue;
            senza_nome.push_back(*s);
            if (e_prezzo_span(*s))
                prezzi.push_back(*s);
            // A text cannot be in both lists: a flavour is at most 6.95 in size, a price at least
            // 8.
            if (e_gusto_catalogo_pdf(*s))
                gusti.push_back(*s);
        }
    }
    std::vector<BarcodePosizionato> ean;
    // Barcodes may stick out further on the right than on the left. On a page 600 wide the margin
    // is 7.2, so the allowance is max(14.4, 18) = 18; the doubled margin wins on pages narrower
    // than 400.
    const double destra_ean = meta.destra + std::max(2 * pg.margine_x, 0.03 * pg.larghezza);
    for (const BarcodePosizionato& e : pg.ean) {
        // The y range is looser than that of the texts and can overlap the next card's, so a
        // barcode near the border may be considered by both cards.
        if (e.y >= inizio - tol(nome, 0.8) && e.y < fine + tol(nome, 0.5) &&
            e.x >= meta.sinistra - pg.margine_x && e.x <= destra_ean)
            ean.push_back(e);
    }
    // Top to bottom, then left to right. The order counts because each barcode takes its flavour
    // away from the ones after it.
    std::stable_sort(ean.begin(), ean.end(),
                     [](const BarcodePosizionato& a, const BarcodePosizionato& b) {
                         return std::tie(a.y, a.x) < std::tie(b.y, b.x);
                     });
    if (prezzi.empty() && ean.empty())
        return;

    // The flavour's text, and its own price and notes when it is starred.
    struct Gusto {
        QString testo;
        std::optional<double> prezzo;
        QString note;
    };
    const auto leggi_gusto = [&](std::optional<size_t> i) {
        Gusto g;
        if (!i)
            return g;
        g.testo = senza_asterischi_finali(gusti[*i].t);
        std::tie(g.prezzo, g.note) = nota_prezzo_gusto_pdf(gusti[*i], scheda);
        return g;
    };

    // Indexes into `gusti` and `prezzi`. Barcodes must go first: if the prices went first, they
    // would come out without the barcode that belongs to them.
    std::set<size_t> usati;
    std::set<size_t> coperti;
    for (const BarcodePosizionato& e : ean) {
        // Several barcodes may choose the same price, as flavours sold at one price do. A barcode
        // without a price is skipped before it can take a flavour.
        const std::optional<size_t> ip = prezzo_per_ean_catalogo_pdf(e, prezzi);
        if (!ip)
            continue;
        const RigaTestoPDF& prezzo = prezzi[*ip];
        const QString formato = formato_sopra_prezzo_pdf(prezzo, senza_nome);
        const Gusto g = leggi_gusto(gusto_span_per_ean_pdf(e, gusti, usati));
        // The starred flavour's own price beats the card's: with 2,50 on the card and a small 1,90
        // beside the flavour, the product costs 1.9.
        const std::optional<double> valore = g.prezzo ? g.prezzo : prezzo_numero_riga_pdf(prezzo.t);
        coperti.insert(*ip);
        if (valore)
            emetti(prodotti, pg, nome, prezzo, *valore, g.testo, formato, g.note, e.barcode);
    }
    for (size_t i = 0; i < prezzi.size(); ++i) {
        if (coperti.count(i))
            continue;
        const RigaTestoPDF& prezzo = prezzi[i];
        const QString formato = formato_sopra_prezzo_pdf(prezzo, senza_nome);
        const Gusto g = leggi_gusto(gusto_per_prezzo(prezzo, gusti, usati));
        const std::optional<double> valore = g.prezzo ? g.prezzo : prezzo_numero_riga_pdf(prezzo.t);
        if (valore)
            emetti(prodotti, pg, nome, prezzo, *valore, g.testo, formato, g.note, QString());
    }
}

// Whether some span of the page is a product name. The page's spans are its blocks' spans with
// their texts collapsed, so they are judged straight from the blocks, unsorted; a name's size
// bounds are tested first, and on most pages no span passes them.
bool pagina_con_nomi(PaginaPDF& pagina) {
    for (const BloccoPDF& b : pagina.blocchi().blocks) {
        if (b.tipo != TipoBlocco::Testo)
            continue;
        for (const LineaPDF& l : b.linee) {
            for (const SpanPDF& s : l.spans) {
                if (s.size < DIMENSIONE_NOME_MIN || s.size > DIMENSIONE_NOME_MAX)
                    continue;
                // Only text and size are filled in, because e_nome_catalogo_pdf looks at nothing
                // else. If that test comes to read another field, it must be set here too, or
                // pages with names would be skipped.
                RigaTestoPDF span;
                span.t = s.testo.simplified();
                span.size = s.size;
                if (!span.t.isEmpty() && e_nome_catalogo_pdf(span))
                    return true;
            }
        }
    }
    return false;
}

void leggi_pagina(std::vector<ProdottoPDF>& prodotti, PaginaPDF& pagina) {
    if (!pagina_con_nomi(pagina))
        return;
    const std::vector<RigaTestoPDF>& spans = spans_pagina_pdf(pagina);
    Pagina pg;
    pg.spans = &spans;
    pg.larghezza = pagina.larghezza();
    pg.altezza = pagina.altezza();
    // On a page 600 by 800 the margins are 7.2 and 40. Names must then start between 40 and 768,
    // which leaves out headers and footers, and the last card ends at 772.
    pg.margine_x = std::max(6.0, 0.012 * pg.larghezza);
    pg.margine_y = std::max(8.0, 0.05 * pg.altezza);
    pg.numero = pagina.numero() + 1;
    std::vector<BarcodePosizionato> disegnati = barcode_disegnati_pdf(pagina);
    // The page width must be set before the merge, and before the column threshold of the flavour
    // search, which receives these barcodes.
    for (BarcodePosizionato& b : disegnati) {
        if (b.pw == 0)
            b.pw = pg.larghezza;
    }
    pg.ean = unisci_ean_testo_e_barre_pdf(ean_spezzati_da_righe(spans), disegnati);

    const double mezzo = pg.larghezza / 2;
    for (const Meta meta : {Meta{0, mezzo}, Meta{mezzo, pg.larghezza}}) {
        std::vector<const RigaTestoPDF*> spans_meta;
        std::vector<const RigaTestoPDF*> nomi;
        for (const RigaTestoPDF& s : spans) {
            // The halves overlap by one margin on each side: at width 600 a text centred between
            // 292.8 and 307.2 is in both. Equal products that result are dropped at the end of the
            // document.
            const double cx = centro_x_pdf(s);
            if (cx < meta.sinistra - pg.margine_x || cx > meta.destra + pg.margine_x)
                continue;
            spans_meta.push_back(&s);
            if (e_nome_catalogo_pdf(s) && s.y > pg.margine_y &&
                s.y < pg.altezza - 0.8 * pg.margine_y)
                nomi.push_back(&s);
        }
        std::stable_sort(nomi.begin(), nomi.end(),
                         [](const RigaTestoPDF* a, const RigaTestoPDF* b) { return a->y < b->y; });
        for (size_t i = 0; i < nomi.size(); ++i) {
            // Names at 100 and 250 make a first card from 100 to 250. Two names at the same y
            // leave the first with no texts, hence no product, and the second gets them all.
            const double fine =
                i + 1 < nomi.size() ? nomi[i + 1]->y : pg.altezza - 0.7 * pg.margine_y;
            leggi_scheda(prodotti, pg, meta, spans_meta, *nomi[i], nomi[i]->y, fine);
        }
    }
}

} // namespace

std::optional<double> prezzo_numero_riga_pdf(const QString& testo) {
    QString t = testo;
    // One asterisk is removed, and only as the very first character, so a starred price still
    // reads as a price.
    if (t.startsWith(u'*'))
        t.remove(0, 1);
    t = t.trimmed();
    const QRegularExpressionMatch m = RE_PREZZO_RIGA_PDF().match(t);
    if (!m.hasMatch())
        return std::nullopt;
    // The two captured parts are rejoined with a comma, so the conversion gets the same form
    // whatever stood between them.
    return prezzo_a_numero(Valore(m.captured(1) + u',' + m.captured(2)));
}

// A price in large type must be refused, or it would open a card of its own and cut the real one
// in two.
bool e_nome_catalogo_pdf(const RigaTestoPDF& span) {
    const QString& t = span.t;
    return span.size >= DIMENSIONE_NOME_MIN && span.size <= DIMENSIONE_NOME_MAX && t.size() >= 3 &&
           t.size() <= 42 && !t.startsWith(QStringLiteral("linea"), Qt::CaseInsensitive) &&
           !t.contains(u'|') && !prezzo_numero_riga_pdf(t);
}

bool e_gusto_catalogo_pdf(const RigaTestoPDF& span) {
    if (span.size < 6.2 || span.size > 6.95)
        return false;
    // Judged without its final asterisks, so that a starred flavour passes like a plain one.
    const QString t = senza_asterischi_finali(span.t);
    if (t == QStringLiteral("-") || t == QStringLiteral(u"–") || t == QStringLiteral("*") ||
        t.compare(QStringLiteral("doping tested"), Qt::CaseInsensitive) == 0)
        return false;
    if (t.contains(u',') || t.contains(u'|') ||
        std::any_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        return false;
    QString parole = t;
    parole.replace(u'–', u'-');
    // Dashes standing alone are not words: "Cioccolato – Nocciola" splits in three pieces, less
    // one dash, and counts as two. A text left empty counts zero and is refused.
    const qsizetype n = parole.split(u' ', Qt::SkipEmptyParts).size() -
                        parole.split(u' ', Qt::SkipEmptyParts).count(QStringLiteral("-"));
    return n >= 1 && n <= 5 && t.size() <= 36;
}

// Rebuilds a barcode whose digits are printed as a lone 8 and two groups of six: "8", "001234" and
// "567890" give "8001234567890". Size, row and position decide which pieces belong together.
std::vector<BarcodePosizionato> ean_spezzati_da_righe(const std::vector<RigaTestoPDF>& spans) {
    std::vector<const RigaTestoPDF*> cifre;
    for (const RigaTestoPDF& s : spans) {
        if (s.size > 0 && s.size <= 8 && solo_cifre(s.t))
            cifre.push_back(&s);
    }
    // The leftmost six-digit piece on the row of `otto` that starts more than 1 point right of x.
    const auto pezzo = [&](const RigaTestoPDF& otto, double x) -> const RigaTestoPDF* {
        const RigaTestoPDF* scelto = nullptr;
        for (const RigaTestoPDF* s : cifre) {
            if (s->t.size() == 6 && s->x > x + 1 && stessa_riga_pdf(otto, *s, 1.2) &&
                (!scelto || s->x < scelto->x))
                scelto = s;
        }
        return scelto;
    };
    std::vector<BarcodePosizionato> ean;
    // The position is rounded to whole points, so digits printed twice on the same spot count once
    // while the same code elsewhere on the page is kept.
    std::set<std::tuple<QString, long, long>> visti;
    for (const RigaTestoPDF* otto : cifre) {
        if (otto->t != QStringLiteral("8"))
            continue;
        const RigaTestoPDF* medio = pezzo(*otto, otto->x);
        if (!medio)
            continue;
        // Searched on the row of the 8 again, but starting from the middle group, so that the same
        // piece cannot be taken twice.
        const RigaTestoPDF* fine = pezzo(*otto, medio->x);
        if (!fine)
            continue;
        BarcodePosizionato b;
        b.barcode = otto->t + medio->t + fine->t;
        b.disegnato = false;
        b.x = otto->x;
        b.x2 = fine->x2;
        b.y = otto->y;
        b.y2 = otto->y2;
        b.size = otto->size;
        b.pw = otto->pw;
        if (visti.emplace(b.barcode, std::lround(b.y), std::lround(b.x)).second)
            ean.push_back(std::move(b));
    }
    return ean;
}

// The two codes may differ and still be one barcode, when the digits stand where the bars do. With
// a known bottom edge the digits may start from one tolerance above the bars to 2.5 below them;
// otherwise closeness in y decides. The column is the caller's to check.
bool stesso_barcode_fisico_pdf(const BarcodePosizionato& disegnato,
                               const BarcodePosizionato& testo) {
    if (disegnato.barcode == testo.barcode)
        return true;
    if (disegnato.y2 > 0)
        return testo.y >= disegnato.y - tol(testo, 1) && testo.y <= disegnato.y2 + tol(testo, 2.5);
    return sovrapposizione_y(disegnato, testo) || distanza_y(disegnato, testo) <= tol(testo, 3.5);
}

// The printed digits win over the bars they belong to. Drawn barcodes are compared with the
// printed ones and not with each other, and those left are appended after them.
std::vector<BarcodePosizionato>
unisci_ean_testo_e_barre_pdf(const std::vector<BarcodePosizionato>& testo,
                             const std::vector<BarcodePosizionato>& disegnati) {
    std::vector<BarcodePosizionato> voci = testo;
    for (const BarcodePosizionato& b : disegnati) {
        const bool gia = std::any_of(testo.begin(), testo.end(), [&](const BarcodePosizionato& t) {
            return stessa_colonna_pdf(b, t) && stesso_barcode_fisico_pdf(b, t);
        });
        if (!gia)
            voci.push_back(b);
    }
    return voci;
}

QString formato_sopra_prezzo_pdf(const RigaTestoPDF& prezzo,
                                 const std::vector<RigaTestoPDF>& scheda) {
    std::vector<const RigaTestoPDF*> ordine;
    for (const RigaTestoPDF& s : scheda)
        ordine.push_back(&s);
    std::stable_sort(ordine.begin(), ordine.end(),
                     [](const RigaTestoPDF* a, const RigaTestoPDF* b) {
                         return std::tie(a->y, a->x) < std::tie(b->y, b->x);
                     });
    QStringList testi;
    for (const RigaTestoPDF* s : ordine) {
        // A text less than half a point higher than the price counts as level with it and is left
        // out: for a price at 200, it must start above 199.5. The x limit works on the right side
        // alone, so formats further left are accepted.
        if (s->y >= prezzo.y - 0.5 || distanza_y(*s, prezzo) > tol(prezzo, 4) ||
            s->x > prezzo.x + soglia_colonna_pdf({*s, prezzo}) || prezzo_numero_riga_pdf(s->t))
            continue;
        if ((RE_FORMATO_CATALOGO_PDF().match(s->t).hasMatch() ||
             RE_FORMATO_QTA_PDF().match(s->t).hasMatch()) &&
            !testi.contains(s->t))
            testi << s->t;
    }
    // Reading order, each different text once; empty when nothing above the price looks like a
    // format.
    return testi.join(u' ');
}

// Adds the chosen flavour to `usati`, so later barcodes and the leftover prices of the card cannot
// have it.
std::optional<size_t> gusto_span_per_ean_pdf(const BarcodePosizionato& ean,
                                             const std::vector<RigaTestoPDF>& gusti,
                                             std::set<size_t>& usati) {
    std::optional<size_t> scelto;
    double distanza = 0;
    for (size_t i = 0; i < gusti.size(); ++i) {
        const RigaTestoPDF& g = gusti[i];
        if (usati.count(i))
            continue;
        const bool vicino = sovrapposizione_y(g, ean) ||
                            (g.y >= ean.y - tol(g, ean, 12) && g.y <= ean.y + tol(g, ean, 1.2));
        const double d = std::abs(centro_x_pdf(g) - ean.x);
        if (!vicino || d > soglia_colonna_pdf({g, ean}))
            continue;
        // At equal distance the flavour lower on the page wins, being the closer one when several
        // are stacked above the barcode.
        if (!scelto || d < distanza || (d == distanza && g.y > gusti[*scelto].y)) {
            scelto = i;
            distanza = d;
        }
    }
    if (scelto)
        usati.insert(*scelto);
    return scelto;
}

std::optional<size_t> prezzo_per_ean_catalogo_pdf(const BarcodePosizionato& ean,
                                                  const std::vector<RigaTestoPDF>& prezzi) {
    std::optional<size_t> scelto;
    std::pair<double, double> migliore;
    for (size_t i = 0; i < prezzi.size(); ++i) {
        const RigaTestoPDF& p = prezzi[i];
        // dy is positive when the barcode starts below the price. It may start up to 3 tolerances
        // above the price or 10 below it.
        const double sotto = -tol(p, ean, 3);
        const double sopra = tol(p, ean, 10);
        const double dx = std::abs(ean.x - p.x);
        const double dy = ean.y - p.y;
        std::pair<double, double> voto;
        if (sovrapposizione_y(p, ean) || (dy >= sotto && dy <= sopra)) {
            // Pairs compare by their first value, so the vertical distance decides and the
            // horizontal one only breaks ties.
            voto = {std::abs(dy), dx};
        } else if (const double dy2 = ean.y2 - p.y;
                   ean.disegnato && ean.y2 > 0 && dy2 >= sotto && dy2 <= sopra) {
            // Bars are tall, so a price beside their foot is tried against the bottom edge, at a
            // cost of 0.5. For bars from 150 to 180 and a price at 178 the score is 2.5, which
            // loses to a price reached from the top at distance 2.
            voto = {std::abs(dy2) + 0.5, dx};
        } else {
            continue;
        }
        if (!scelto || voto < migliore) {
            scelto = i;
            migliore = voto;
        }
    }
    return scelto;
}

// Gives nothing for a flavour without an asterisk, whatever small prices stand near it.
std::pair<std::optional<double>, QString>
nota_prezzo_gusto_pdf(const RigaTestoPDF& gusto, const std::vector<RigaTestoPDF>& scheda) {
    if (!gusto_con_asterisco(gusto, scheda))
        return {std::nullopt, QString()};
    std::optional<double> prezzo;
    double migliore = 0;
    QStringList note;
    for (const RigaTestoPDF& s : scheda) {
        if (e_prezzo_piccolo(s) && distanza_y(s, gusto) <= tol(s, gusto, 6) &&
            s.x >= gusto.x - tol(gusto, 1.2)) {
            // Measured from the flavour's right edge to the price's left one, plus the difference
            // in y. For a flavour ending at 100 on y 50, a price at x 110 on the same y scores 10
            // and beats one at x 104 on y 58, which scores 12.
            const double d = std::abs(s.x - gusto.x2) + std::abs(s.y - gusto.y);
            if (!prezzo || d < migliore) {
                prezzo = prezzo_numero_riga_pdf(s.t);
                migliore = d;
            }
        }
        // Unlike the price, all matching notes are kept, in the card's order and without repeats.
        if ((s.t.contains(QStringLiteral("esaurimento"), Qt::CaseInsensitive) ||
             s.t.contains(QStringLiteral("non soggetto"), Qt::CaseInsensitive)) &&
            distanza_y(s, gusto) <= tol(s, gusto, 7) && s.x > gusto.x && !note.contains(s.t))
            note << s.t;
    }
    return {prezzo, note.join(u' ')};
}

std::vector<ProdottoPDF> prodotti_da_catalogo_prezzi_pdf(DocumentoPDF& documento) {
    std::vector<ProdottoPDF> tutti;
    for (int n = 0; n < documento.pagine(); ++n)
        leggi_pagina(tutti, documento.pagina(n));
    std::vector<ProdottoPDF> prodotti;
    std::set<std::tuple<QString, double, QString>> visti;
    for (ProdottoPDF& p : tutti) {
        // The first occurrence stays, with its page and position. Case and spacing of the
        // description are ignored, but a different price or barcode makes a different product. The
        // price can be dereferenced because emetti sets it on each product.
        if (visti.emplace(p.desc.toLower().simplified(), *p.prezzo, p.barcode).second)
            prodotti.push_back(std::move(p));
    }
    return prodotti;
}
