/*
 * Builds products from pages laid out as cards, where a line holding an article code and a price
 * marks a product. For each page with text, the brand is picked first, then the code lines become
 * products, and VAT rates printed nearby are attached. Naming follows, and it drops the products
 * left without a usable name. Only then is the page brand reconsidered, because that test needs
 * the names, and pack-only names and drawn barcodes are completed on the products that remain. At
 * the end a single product per article code survives across the document.
 */
#include "pdf/lettori/pdf_schede.h"

#include "pdf/documento/barcode_disegnati.h"
#include "pdf/documento/espressioni_pdf.h"
#include "pdf/documento/pdf_base.h"
#include "pdf/documento/pdf_geometria.h"
#include "pdf/lettori/titoli_schede_pdf.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

namespace {

using RE = QRegularExpression;

bool trova(const RE& re, const QString& testo) {
    return re.match(testo).hasMatch();
}

// The second test asks for at least one letter that has a case, so "123" does not count as upper
// case.
bool tutto_maiuscolo(const QString& t) {
    return t.toUpper() == t && t.toLower() != t;
}

int conta_lettere(const QString& t) {
    return static_cast<int>(std::count_if(t.begin(), t.end(), lettera_pdf));
}

} // namespace

const std::vector<RigaTestoPDF>& linee_pagina_pdf(PaginaPDF& pagina) {
    return pagina.linee();
}

const std::vector<RigaTestoPDF>& spans_pagina_pdf(PaginaPDF& pagina) {
    return pagina.spans();
}

// Tells running text from a product name. Empty text and text starting with a lower-case letter
// count as a sentence, so such text is never accepted as a name by nome_credibile_scheda_pdf.
bool sembra_frase_pdf(const QString& testo) {
    static const RE origine = crea_espressione_pdf(QStringLiteral("^(?:prodotto in|made in)\\b"));
    static const RE articolo =
        crea_espressione_pdf(QStringLiteral(u"^(?:l'|l’|un'|un’|il |la |le |i |gli )"));
    static const RE per_con = crea_espressione_pdf(QStringLiteral("\\b(?:per|con)\\b"));
    const QString t = testo.simplified();
    if (t.isEmpty() || (lettera_pdf(t.at(0)) && t.at(0).isLower()))
        return true;
    if (trova(TESTI_CORPO_SCHEDA(), t) || trova(origine, t))
        return true;
    const qsizetype spazi = t.count(u' ');
    // Six blanks mean seven words: "Crema viso, mani e corpo da notte" has six and a comma, so it
    // is a sentence. Without punctuation a long name passes this test.
    if (spazi >= 6 && (t.contains(u',') || t.contains(u'.') || t.contains(u':')))
        return true;
    return spazi >= 4 && trova(articolo, t) && trova(per_con, t);
}

bool composizione_non_nome_pdf(const QString& testo) {
    static const RE re = crea_espressione_pdf(QStringLiteral("^(?:con\\b|a base di)"));
    return trova(re, testo.simplified());
}

// Picks the highest large line in the upper 320 points of the page, or returns an empty text when
// no line qualifies. Prices and barcode-font text are left out before the largest size is
// measured, since their big type would raise the threshold above the real headings.
QString marchio_pagina_pdf(const std::vector<RigaTestoPDF>& linee) {
    std::vector<const RigaTestoPDF*> utili;
    for (const auto& l : linee)
        if (l.size > 0 && !testo_font_barre_pdf(l.t) && !prezzo_da_riga_pdf(l.t))
            utili.push_back(&l);
    double massima = 0;
    for (const auto* l : utili)
        massima = std::max(massima, l->size);
    if (utili.empty())
        massima = 18;
    // With a largest size of 24 the threshold is 16.8; with 12 it would be 8.4, so the floor of 11
    // applies.
    const double soglia = std::max(0.7 * massima, 11.0);
    const RigaTestoPDF* scelta = nullptr;
    for (const auto* l : utili) {
        const QString t = l->t.simplified();
        if (l->size >= soglia && t.size() >= 3 && t.size() <= 40 && l->y < 320 &&
            !trova(TESTI_NON_TITOLO(), t) && codice_da_riga_pdf(t).isEmpty() &&
            !solo_codice_pdf(t) && tre_lettere_di_fila_pdf(t) && (!scelta || l->y < scelta->y))
            scelta = l;
    }
    if (!scelta)
        return {};
    QString t = scelta->t.simplified();
    qsizetype a = 0;
    qsizetype b = t.size();
    while (a < b && (t.at(a) == u' ' || t.at(a) == u','))
        ++a;
    while (b > a && (t.at(b - 1) == u' ' || t.at(b - 1) == u','))
        --b;
    return t.mid(a, b - a);
}

// True when the page heading contains the name of one of its products, which makes it a title and
// not a brand. The direction matters: a product name that contains the brand proves nothing. Texts
// under four characters are ignored because they would be found inside unrelated words.
bool marchio_e_titolo_pagina_pdf(const QString& marchio, const QStringList& nomi_dati) {
    const QString m = marchio.simplified().toLower();
    if (m.size() < 4)
        return false;
    return std::any_of(nomi_dati.begin(), nomi_dati.end(), [&](const QString& nome) {
        const QString n = nome.simplified().toLower();
        return n.size() >= 4 && m.contains(n);
    });
}

bool linea_condivisa_pdf(const QString& testo) {
    static const RE catalogo = crea_espressione_pdf(QStringLiteral("^(?:catalogo|listino)\\b"));
    const QString t = testo.simplified();
    if (t.size() < 4 || tutto_maiuscolo(t) || trova(TESTI_NON_TITOLO(), t) || sembra_frase_pdf(t) ||
        trova(catalogo, t))
        return false;
    // An ampersand is enough by itself, whatever the length; other texts need a capital first
    // letter and at most seven words.
    if (t.contains(u'&'))
        return true;
    return t.at(0).isUpper() && t.split(u' ').size() <= 7;
}

// A name that fails here is still kept by nomina_schede, but with low confidence and without the
// format added. Two commas suggest a list of ingredients or features. The comparison with the
// brand happens only when the caller passes one.
bool nome_credibile_scheda_pdf(const QString& nome, const std::optional<QString>& marchio) {
    const QString t = nome.simplified();
    if (conta_lettere(t) < 3 || solo_codice_pdf(t) || testo_font_barre_pdf(t) ||
        sembra_frase_pdf(t) || t.count(u',') >= 2)
        return false;
    return !marchio || t.compare(marchio->simplified(), Qt::CaseInsensitive) != 0;
}

// Works from the rates towards the products: each line with a rate picks its nearest product,
// using the first rate in the line. If that product already has a VAT rate, the new one is dropped
// and not offered to the next nearest.
void iva_della_riga_scheda(std::vector<ProdottoPDF>& prodotti,
                           const std::vector<RigaTestoPDF>& linee) {
    // The lookbehind stops the tail of a longer number from matching, so neither "14%" nor "2,5%"
    // gives a rate.
    static const RE aliquota = crea_espressione_pdf(QStringLiteral("(?<![\\d.,])(4|5|10|22)\\s*%"));
    for (const auto& l : linee) {
        const auto m = aliquota.match(l.t);
        if (!m.hasMatch())
            continue;
        ProdottoPDF* vincitore = nullptr;
        double migliore = 0;
        for (auto& p : prodotti) {
            const RecordPosizionato pos = posizione_prodotto(p);
            const double dy = std::abs(pos.y - l.y);
            // The rate must be on about the same row and to the right of the product's left edge,
            // with 8 points of slack.
            if (dy > 18 || pos.x > l.x + 8)
                continue;
            // Vertical distance weighs double. A rate 100 points to the right and 5 lower scores
            // 110 and is accepted; one 130 to the right and 18 lower scores 166, over the limit of
            // 160.
            const double punti = (l.x - pos.x) + 2 * dy;
            if (!vincitore || punti < migliore) {
                vincitore = &p;
                migliore = punti;
            }
        }
        if (vincitore && vincitore->iva.value_or(QString()).isEmpty() && migliore <= 160)
            vincitore->iva = m.captured(1);
    }
}

// Gives a product named only by its pack the name used by its relatives on the page. Relatives are
// products whose code starts with the same leading capitals: "CREM100" looks for codes starting
// with "CREM". Fewer than four capitals give no family.
void nomi_di_famiglia_pdf(std::vector<ProdottoPDF>& prodotti) {
    static const RE confezione = crea_espressione_pdf(QStringLiteral("^(?:scatola da|singolo\\b)"));
    static const RE lettere_codice(QStringLiteral("^[A-Z]{4,}"));
    for (auto& p : prodotti) {
        const auto m = lettere_codice.match(p.codforn);
        if (!trova(confezione, p.desc) || !m.hasMatch())
            continue;
        const QString radice = m.captured(0);
        std::set<QString> nomi;
        for (const auto& q : prodotti)
            if (&q != &p && q.codforn.startsWith(radice) && !trova(confezione, q.desc) &&
                !q.desc.isEmpty() && q.desc.at(0).isUpper())
                nomi.insert(q.desc);
        // With two or more different names the family is ambiguous, so the pack text stays as the
        // name.
        if (nomi.size() != 1)
            continue;
        // The pack text moves to the format before the name is overwritten, otherwise it would be
        // lost; a format already read has precedence.
        if (p.formato.isEmpty())
            p.formato = p.desc;
        p.desc = *nomi.begin();
    }
}

namespace {

// A product of the page being read, with what only the reading of the page needs.
struct SchedeDellaPagina {
    // The three lists are parallel: index k is the same product in each, so none may be sorted or
    // filtered alone.
    std::vector<ProdottoPDF> prodotti;
    QStringList testi_riga;    // the code line of each product
    std::vector<bool> propria; // whether the product has a title of its own
};

// The price with its "P.P." and euro signs, the code and the separators out of a code line.
QString nome_dalla_riga_codice(const QString& riga, const QString& codice) {
    static const RE separatori = crea_espressione_pdf(QStringLiteral(u"[\\-–—.?*€\\s]+"));
    QString t = riga;
    // Price and code go before the separators are flattened: a price written "12.50" would become
    // "12 50", and a code "AB-12" would become "AB 12", and neither would be found any more.
    t.remove(RE_PREZZO_PDF());
    if (!codice.isEmpty())
        t.remove(codice, Qt::CaseInsensitive);
    t.replace(separatori, QStringLiteral(" "));
    t = t.simplified();
    qsizetype a = 0;
    qsizetype b = t.size();
    const QStringView fine(u" -\u2013");
    while (a < b && fine.contains(t.at(a)))
        ++a;
    while (b > a && fine.contains(t.at(b - 1)))
        --b;
    t = t.mid(a, b - a);
    // An empty result makes the caller discard the product when no title was found either.
    return composizione_non_nome_pdf(t) ? QString() : t;
}

// Step 2 of a line: a code line without a price takes the price line right below it.
QString unisci_prezzo_sotto(const std::vector<RigaTestoPDF>& linee, size_t i,
                            std::vector<bool>& unite) {
    static const RE ordine = crea_espressione_pdf(QStringLiteral("\\|?\\s*ordine minimo"));
    const RigaTestoPDF& riga = linee[i];
    QString testo = riga.t;
    if (prezzo_da_riga_pdf(testo) ||
        (codice_da_riga_pdf(testo).isEmpty() && !trova(RE_CODICE_FINE_RIGA_PDF(), testo)))
        return testo;
    // The reach grows with the type size: 24 points for size 10, and never less than 14.4, even
    // when the size is 0.
    const double limite = 2.4 * std::max(riga.size, 6.0);
    for (size_t j = 0; j < linee.size(); ++j) {
        if (j == i || unite[j])
            continue;
        const double giu = linee[j].y - riga.y;
        if (giu <= 0 || giu > limite || std::abs(linee[j].x - riga.x) > 8)
            continue;
        QString parte = linee[j].t;
        const auto m = ordine.match(parte);
        // The minimum-order note is cut off so that its text does not end up in the joined line,
        // from which format and VAT are read later.
        if (m.hasMatch())
            parte = parte.left(m.capturedStart());
        parte = parte.trimmed();
        if (prezzo_da_riga_pdf(parte) && codice_da_riga_pdf(parte).isEmpty()) {
            testo += u' ' + parte;
            // Marks the line as used, so the main loop does not read it again.
            unite[j] = true;
        }
        // Only the first line in the right position is tried. If it holds no price, the code line
        // stays without one and gives no product.
        break;
    }
    return testo;
}

// The barcode of a code line without one in its text: a line on its row and in its column, or
// the nearest line of digits below it.
QString barcode_vicino(const std::vector<RigaTestoPDF>& linee, const RigaTestoPDF& riga) {
    static const RE cifre(QStringLiteral("^[\\d ]{8,18}$"));
    for (const auto& l : linee)
        if (stessa_riga_pdf(PezzoPDF(l), PezzoPDF(riga), 2.5) && stessa_colonna_pdf(l, riga)) {
            const QString ean = ean_da_testo(l.t);
            if (!ean.isEmpty())
                return ean;
        }
    QString migliore;
    double punti_migliori = 0;
    for (const auto& l : linee) {
        if (!cifre.match(l.t).hasMatch())
            continue;
        const QString ean = ean_da_testo(l.t);
        const double dy = l.y - riga.y;
        // The digits may start up to 3 points above the code line, which allows for uneven
        // baselines, and up to 60 below.
        if (ean.isEmpty() || dy < -3 || dy > 60)
            continue;
        double distacco = 0;
        if (l.x > riga.x2)
            distacco = l.x - riga.x2;
        else if (riga.x > l.x2)
            distacco = riga.x - l.x2;
        if (distacco > 60)
            continue;
        // Sideways distance costs double: digits 20 points lower with a gap of 10 score 40 and
        // beat digits 45 points straight below. Boxes that overlap horizontally have no gap.
        const double punti = std::abs(dy) + 2 * distacco;
        if (migliore.isEmpty() || punti < punti_migliori) {
            migliore = ean;
            punti_migliori = punti;
        }
    }
    return migliore;
}

// Creates a product for each line that gives both a price and a code once the price line below has
// been joined. The name is left empty for nomina_schede, which needs the whole page's products to
// choose titles. Service texts are reported in scarti, except minimum-order notes, which are
// skipped silently.
SchedeDellaPagina schede_della_pagina(const std::vector<RigaTestoPDF>& linee, int pagina,
                                      const QString& marchio, std::vector<CoppiaTesti>& scarti) {
    SchedeDellaPagina schede;
    std::vector<bool> unite(linee.size(), false);
    for (size_t i = 0; i < linee.size(); ++i) {
        if (unite[i])
            continue;
        const RigaTestoPDF& riga = linee[i];
        if (trova(TESTI_SALTATI_PDF(), riga.t)) {
            if (!riga.t.contains(QStringLiteral("ordine minimo"), Qt::CaseInsensitive))
                aggiungi_scarto(scarti, riga.t, QStringLiteral("testo di servizio"));
            continue;
        }
        const QString testo = unisci_prezzo_sotto(linee, i, unite);
        const auto prezzo = prezzo_da_riga_pdf(testo);
        const QString codice = codice_da_riga_pdf(testo);
        if (!prezzo || codice.isEmpty())
            continue;
        ProdottoPDF p;
        p.prezzo = prezzo;
        p.barcode = ean_da_testo(testo);
        if (p.barcode.isEmpty())
            p.barcode = barcode_vicino(linee, riga);
        p.codforn = codice;
        p.marchio = marchio;
        p.formato = formato_da_riga_pdf(testo);
        p.iva = iva_da_riga_pdf(testo);
        p.pagina = pagina;
        p.sicurezza = QStringLiteral("alta");
        // The position is that of the code line even when the price came from the line below; the
        // VAT and title searches measure from here.
        p.x = riga.x;
        p.x2 = riga.x2;
        p.y = riga.y;
        p.y2 = riga.y2;
        p.size = riga.size;
        p.pw = riga.pw;
        schede.prodotti.push_back(std::move(p));
        schede.testi_riga << testo;
    }
    schede.propria.assign(schede.prodotti.size(), false);
    return schede;
}

// Names the page's products; the discarded ones come back false in the mask.
std::vector<bool> nomina_schede(SchedeDellaPagina& schede, const std::vector<RigaTestoPDF>& linee,
                                const QString& marchio, QStringList& nomi_dati,
                                std::vector<CoppiaTesti>& scarti) {
    auto& prodotti = schede.prodotti;
    const size_t n = prodotti.size();
    // Each list is made once: the title choice is pure, so the section test, the own-title
    // flag and the name share it.
    std::vector<CandidatiTitoloPDF> candidati;
    candidati.reserve(n);
    for (const auto& p : prodotti)
        candidati.push_back(candidati_titolo_pdf(p, linee, prodotti));
    // Needs the candidates of all products, so it cannot move into the naming loop.
    const QSet<QString> condivisi = titoli_condivisi_pdf(candidati);

    // Decides whether the heading is a section title and so no valid product name. At least two
    // products must have it as first candidate, with a repeated format: "50 ml" twice is one
    // distinct value out of two, so it is a section. "50 ml" and "100 ml" may be two sizes of one
    // product, so the heading remains usable as a name.
    bool marchio_sezione = false;
    if (!marchio.isEmpty() && n >= 2) {
        QStringList formati;
        for (size_t k = 0; k < n; ++k)
            if (!candidati[k].candidati.isEmpty() &&
                candidati[k].candidati.front().compare(marchio, Qt::CaseInsensitive) == 0)
                formati << prodotti[k].formato.trimmed().toLower();
        if (formati.size() >= 2) {
            const QSet<QString> diversi(formati.begin(), formati.end());
            marchio_sezione = diversi.size() < formati.size();
        }
    }

    std::vector<size_t> ordine(n);
    std::iota(ordine.begin(), ordine.end(), size_t{0});
    // Products are named from top to bottom and left to right because the title choice receives
    // the names given so far; another order could change the result.
    std::stable_sort(ordine.begin(), ordine.end(), [&](size_t a, size_t b) {
        const double ya = prodotti[a].y.value_or(0), yb = prodotti[b].y.value_or(0);
        return ya < yb || (ya == yb && prodotti[a].x.value_or(0) < prodotti[b].x.value_or(0));
    });
    std::vector<bool> tenuti(n, true);
    const std::optional<QString> confronto =
        marchio_sezione ? std::optional<QString>(marchio) : std::nullopt;
    for (size_t k : ordine) {
        ProdottoPDF& p = prodotti[k];
        schede.propria[k] = candidati[k].grandi >= 1;
        QString nome = titolo_per_prodotto_pdf(p, linee, nomi_dati, condivisi, candidati[k]);
        if (nome.isEmpty())
            nome = nome_dalla_riga_codice(schede.testi_riga[k], p.codforn);
        // The product is only marked here; erasing it would shift the indexes shared with the
        // candidates and the code lines.
        if (nome.size() < 3) {
            aggiungi_scarto(scarti, schede.testi_riga[k],
                            QStringLiteral("prezzo senza nome del prodotto"));
            tenuti[k] = false;
            continue;
        }
        const bool credibile = nome_credibile_scheda_pdf(nome, confronto);
        QString finale = nome;
        if (!p.formato.isEmpty() && !nome.contains(p.formato, Qt::CaseInsensitive) && credibile)
            finale = nome + u' ' + p.formato;
        p.desc = primi_caratteri_pdf(finale, 180);
        const bool alta = credibile && p.prezzo.value_or(0) != 0 && nome.size() <= 90;
        p.sicurezza = alta ? QStringLiteral("alta") : QStringLiteral("bassa");
        // Stores the name without the format, since marchio_e_titolo_pagina_pdf looks for it
        // inside the heading and an added "50 ml" could prevent the match.
        nomi_dati << nome;
    }
    return tenuti;
}

} // namespace

LetturaSchedePDF prodotti_da_schede_pdf(DocumentoPDF& documento) {
    LetturaSchedePDF lettura;
    for (int numero = 0; numero < documento.pagine(); ++numero) {
        PaginaPDF& pagina = documento.pagina(numero);
        const std::vector<RigaTestoPDF>& linee = linee_pagina_pdf(pagina);
        if (linee.empty()) {
            ++lettura.pagine_senza_testo;
            continue;
        }
        const QString marchio = marchio_pagina_pdf(linee);
        SchedeDellaPagina schede = schede_della_pagina(linee, numero + 1, marchio, lettura.scarti);
        iva_della_riga_scheda(schede.prodotti, linee);
        QStringList nomi_dati;
        const std::vector<bool> tenuti =
            nomina_schede(schede, linee, marchio, nomi_dati, lettura.scarti);

        // The own-title flags are copied together with the products that stay, so the indexes
        // still agree in the brand step below.
        std::vector<ProdottoPDF> tenuti_pagina;
        std::vector<bool> propria;
        for (size_t k = 0; k < schede.prodotti.size(); ++k)
            if (tenuti[k]) {
                tenuti_pagina.push_back(std::move(schede.prodotti[k]));
                propria.push_back(schede.propria[k]);
            }

        if (!marchio.isEmpty()) {
            if (marchio_e_titolo_pagina_pdf(marchio, nomi_dati)) {
                for (auto& p : tenuti_pagina)
                    p.marchio.clear();
            } else if (marchio.contains(u'&') && linea_condivisa_pdf(marchio) &&
                       tenuti_pagina.size() >= 2) {
                // A product-line title over the page: it completes the names of the cards
                // without a title of their own and is no brand.
                for (size_t k = 0; k < tenuti_pagina.size(); ++k) {
                    ProdottoPDF& p = tenuti_pagina[k];
                    if (!p.desc.contains(marchio, Qt::CaseInsensitive) && !propria[k])
                        p.desc = primi_caratteri_pdf(p.desc + u' ' + marchio, 180);
                    p.marchio.clear();
                }
            }
        }
        // Runs after the brand step, so a family name already carries any product-line title added
        // there.
        nomi_di_famiglia_pdf(tenuti_pagina);
        assegna_barcode_schede(tenuti_pagina, barcode_disegnati_pdf(pagina, true), linee);
        for (auto& p : tenuti_pagina)
            lettura.prodotti.push_back(std::move(p));
    }
    // Codes are compared exactly, upper and lower case included, and the first product with a code
    // wins, so a repeat on a later page is dropped without an entry in scarti.
    std::set<QString> codici;
    std::erase_if(lettura.prodotti,
                  [&](const ProdottoPDF& p) { return !codici.insert(p.codforn).second; });
    return lettura;
}
