/*
 * Turns the cells gathered around a barcode anchor into one product. Each cell text is first
 * sorted by tipo_cella into VAT, prices, codes, pack size, label or plain text, and the later
 * steps work on that sorting. prodotto_dal_record leads: it strips section titles, ranks the
 * prices, picks the supplier code nearest the anchor and asks titolo_del_record for the name.
 * accosta_titolo_sopra can widen a record with a larger title above it, and
 * testata_prezzi_documento finds a table header whose columns give a level to prices without a
 * label. Cells are passed as indices into one shared array, so that array must keep its order
 * throughout.
 */
#include "pdf/lettori/record_ancore_pdf.h"

#include "pdf/documento/espressioni_ancore.h"
#include "pdf/documento/vocabolario_pdf.h"
#include "pdf/lettori/colonne_pdf.h"
#include "pdf/lettori/pdf_schede.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The whole cell must be a rate, so tipo_cella can stop there: nothing else is left to read.
const QRegularExpression& re_solo_iva() {
    static const QRegularExpression re(QStringLiteral("^\\s*(4|5|10|22)\\s*%\\s*$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// The word boundary keeps "14 %" from being read as 4, since there is none between the 1 and the
// 4.
const QRegularExpression& re_iva_nuda() {
    static const QRegularExpression re(QStringLiteral("\\b(4|5|10|22)\\s*%"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Takes the symbols and the whole words "eur" and "euro" in either case; inside a longer word such
// as "europeo" the boundary stops the match.
const QRegularExpression& re_valuta() {
    static const QRegularExpression re(QStringLiteral("[€$£]|\\beuro?\\b"),
                                       QRegularExpression::UseUnicodePropertiesOption |
                                           QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& re_spazi() {
    static const QRegularExpression re(QStringLiteral("\\s+"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Two to eight digits, so a 13-digit barcode cannot pass as a supplier code. Such a number becomes
// a code only when it stands under a code heading.
const QRegularExpression& re_cifre_codice() {
    static const QRegularExpression re(QStringLiteral("^[0-9]{2,8}$"));
    return re;
}

// Capitals alone prove nothing, since a shouted product word fits too; prodotto_dal_record also
// asks for a known code prefix and a place on the price line.
const QRegularExpression& re_codice_maiuscolo() {
    static const QRegularExpression re(QStringLiteral("^[A-Z]{7,16}\\*?$"));
    return re;
}

// Spots a quantity stuck to a word, such as "12PEZZI", which sembra_codice must not take for a
// code.
const QRegularExpression& re_cifra_e_lettere() {
    static const QRegularExpression re(QStringLiteral("[0-9][A-Za-z]{3,}"));
    return re;
}

// Asks the first match found to cover the whole text. The expression is not tried again for a
// longer match, so one whose earlier alternative stops short gives false.
bool corrisponde_tutto(const QRegularExpression& re, const QString& testo) {
    const QRegularExpressionMatch m = re.match(testo);
    return m.hasMatch() && m.capturedStart() == 0 && m.capturedLength() == testo.size();
}

QString semplifica(const QString& testo) {
    return testo.simplified();
}

QStringList parole(const QString& testo) {
    return testo.split(re_spazi(), Qt::SkipEmptyParts);
}

int lettere_record(const QString& testo) {
    int n = 0;
    for (const QChar c : testo)
        if (lettera_pdf(c))
            ++n;
    return n;
}

bool ha_cifra(const QString& testo) {
    return std::ranges::any_of(testo, [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The empty test is needed because all_of is true on an empty range.
bool solo_cifre_record(const QString& testo) {
    return !testo.isEmpty() &&
           std::ranges::all_of(testo, [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Blanks and the dashes, bars and dots that frame a leftover piece of text.
bool da_sfrondare(QChar c) {
    return c.isSpace() || QStringView(u"-–—/|:·•").contains(c);
}

// Trims from both ends only, so a dash inside a name stays. Text made up entirely of framing signs
// comes out empty.
QString sfronda(const QString& testo) {
    qsizetype da = 0;
    qsizetype a = testo.size();
    while (da < a && da_sfrondare(testo[da]))
        ++da;
    while (a > da && da_sfrondare(testo[a - 1]))
        --a;
    return testo.mid(da, a - da);
}

QString senza_punti_ai_lati(QString testo) {
    while (testo.startsWith(u'.'))
        testo.remove(0, 1);
    while (testo.endsWith(u'.'))
        testo.chop(1);
    return testo;
}

// Cuts the match out, leaving a blank in its place.
void taglia(QString& testo, const QRegularExpressionMatch& m, int gruppo = 0) {
    testo.replace(m.capturedStart(gruppo), m.capturedLength(gruppo), QStringLiteral(" "));
}

// Two ways in: the general code shape, which needs a digit and something besides digits, or the
// capitals shape without a digit followed by three letters. Twelve letters or more are refused
// beforehand as wording.
bool sembra_codice(const QString& r) {
    if (lettere_record(r) >= 12)
        return false;
    if (corrisponde_tutto(RE_CODICE_ANC(), r) && ha_cifra(r) && !solo_cifre_record(r))
        return true;
    return corrisponde_tutto(RE_CODICE_MAIUSC_ANC(), r) &&
           !re_cifra_e_lettere().match(r).hasMatch();
}

double altezza(const CellaPaginaPDF& c) {
    return c.y1 - c.y0;
}

// A result of 0 is handled by the callers as an unknown size: the median leaves it out and the
// size comparisons in the title search skip it.
double dimensione(const CellaPaginaPDF& c, std::span<const SpanStilePDF> spans) {
    return stile_cella(c, spans).size;
}

// Compares y exactly, with no tolerance: a "nearly the same row" test would not be transitive and
// could not serve as a sort order. Cells of one row with slightly different centres may therefore
// come out of left-to-right order.
bool prima_in_lettura(const CellaPaginaPDF& a, const CellaPaginaPDF& b) {
    if (a.y != b.y)
        return a.y < b.y;
    return a.x0 < b.x0;
}

void ordina_in_lettura(IndiciCellePDF& indici, std::span<const CellaPaginaPDF> celle) {
    std::ranges::stable_sort(
        indici, [&](size_t a, size_t b) { return prima_in_lettura(celle[a], celle[b]); });
}

bool contiene(std::span<const size_t> indici, size_t i) {
    return std::ranges::find(indici, i) != indici.end();
}

// Joins in the order given, so callers sort the indices into reading order first.
QString unisci_testi(std::span<const size_t> indici, std::span<const CellaPaginaPDF> celle) {
    QStringList pezzi;
    for (const size_t i : indici)
        pezzi << celle[i].testo;
    return semplifica(pezzi.join(u' '));
}

// The middle value of the sizes above 0 (the higher one of an even count), 0 without any.
double mediana_dimensioni(std::vector<double> dimensioni) {
    std::erase_if(dimensioni, [](double d) { return d <= 0; });
    if (dimensioni.empty())
        return 0;
    std::ranges::sort(dimensioni);
    return dimensioni[dimensioni.size() / 2];
}

// Adds up signs for and against a cell being the product name; only the comparison between cells
// of one record matters, and the total may be negative. pos is the cell's place in reading order,
// and codice may be null when the record has no code cell.
double punteggio_titolo(const CellaPaginaPDF& c, size_t pos, double mediana,
                        const StileCellaPDF& stile, bool corsivo, const CellaPaginaPDF* codice,
                        bool botanico_sotto_testo) {
    const QString& t = c.testo;
    double punti = 0;
    if (stile.grassetto)
        punti += 2.0;
    // The bonus grows with the lead over the median. With a median of 10, size 11.5 gives 2 * 1.5
    // / 3 = 1 point, and 13 or more gives the full 2.
    if (mediana > 0 && stile.size >= mediana + 1.5)
        punti += 2.0 * std::min(1.0, (stile.size - mediana) / std::max(1.0, 0.3 * mediana));
    int n_lettere = 0;
    int maiuscole = 0;
    for (const QChar ch : t) {
        if (lettera_pdf(ch)) {
            ++n_lettere;
            if (ch.isUpper())
                ++maiuscole;
        }
    }
    // With 10 letters, 8 capitals earn the point and 7 do not. Under four letters the share says
    // too little.
    if (n_lettere >= 4 && maiuscole > 0.7 * n_lettere)
        punti += 1.0;
    // Text on the code's row that starts at its right edge or beyond, with one unit of overlap
    // allowed.
    if (codice && std::abs(c.y - codice->y) < std::max(6.0, altezza(c)) && c.x0 >= codice->x1 - 1)
        punti += 2.0;
    if (pos < 3)
        punti += 1.0;
    if (!t.isEmpty() && lettera_pdf(t[0]) && t[0].isLower())
        punti -= 3.0;
    const QString fine = t.trimmed();
    if (fine.endsWith(u'.') || fine.endsWith(u',') || fine.endsWith(u';'))
        punti -= 2.0;
    if (parole(t).size() > 12)
        punti -= 2.0;
    if (t.size() > 90)
        punti -= 1.5;
    if (sembra_elenco(t))
        punti -= 3.0;
    // The bonuses above add up to 8 at most, so a running page header cannot end above zero.
    if (e_testata_pagina(t))
        punti -= 8.0;
    if (corsivo)
        punti -= 2.0;
    if (botanico_sotto_testo)
        punti -= 2.5;
    return punti;
}

// At most n UTF-16 units, never ending on the first half of a surrogate pair.
QString tronca(const QString& testo, qsizetype n) {
    if (testo.size() <= n)
        return testo;
    qsizetype fine = n;
    if (testo[fine - 1].isHighSurrogate())
        --fine;
    return testo.left(fine);
}

// Sideways distance weighs about a third of vertical distance, so cells on the anchor's row win:
// 10 units to the side cost 3.5, 10 units up or down cost 10.
double distanza_ancora(double x, double y, const AncoraPDF& ancora) {
    return std::abs(y - ancora.y) + 0.35 * std::abs(x - (ancora.x0 + ancora.x1) / 2);
}

// A cell with two prices gives two entries at the same position.
struct VocePrezzo {
    PrezzoPDF prezzo;
    double x = 0; // left edge of its cell
    double y = 0; // vertical centre of its cell
};

} // namespace

// Works by elimination on r: each kind that is recognised is cut out before the next one is looked
// for. VAT goes first so that its figure is not read as a price, and codes and names are sought
// only in what the prices leave behind.
TipoCellaPDF tipo_cella(const QString& testo) {
    TipoCellaPDF tipo;
    const QString t = testo;
    QString r = t;
    const QRegularExpressionMatch unita = RE_PREZZO_UNITA_ANC().match(t);
    // A unit price without a euro sign skips the whole block, so its figure is not taken as the
    // product's price. The rest of the text is still sorted below.
    if (!(unita.hasMatch() && !t.contains(u'€'))) {
        if (const QRegularExpressionMatch m = RE_IVA_ANC().match(r); m.hasMatch()) {
            tipo.iva = m.captured(1).replace(u',', u'.');
            taglia(r, m);
        }
        if (tipo.iva.isEmpty()) {
            if (const QRegularExpressionMatch m = re_solo_iva().match(r); m.hasMatch()) {
                tipo.iva = m.captured(1);
                return tipo;
            }
            if (const QRegularExpressionMatch m = re_iva_nuda().match(r); m.hasMatch()) {
                tipo.iva = m.captured(1);
                taglia(r, m);
            }
        }
        // A capture without a digit is not taken as a code, and its match then stays in r for the
        // later tests.
        if (const QRegularExpressionMatch m = RE_ART_ANC().match(r);
            m.hasMatch() && ha_cifra(m.captured(1))) {
            tipo.codici << senza_punti_ai_lati(m.captured(1));
            taglia(r, m);
        }
        // Prices are sought in a compacted copy. That copy replaces r only when at least one price
        // above zero was accepted; otherwise the text keeps its own spacing.
        const QString compatto = rendi_prezzi_compatti_pdf(r);
        auto it = RE_PREZZO_LINEA_PDF().globalMatch(compatto);
        while (it.hasNext())
            if (const std::optional<double> v = prezzo_cella_pdf(it.next().captured(0));
                v && *v > 0)
                tipo.prezzi.push_back(*v);
        if (!tipo.prezzi.empty())
            r = QString(compatto).replace(RE_PREZZO_LINEA_PDF(), QStringLiteral(" "));
    }
    r.replace(re_valuta(), QStringLiteral(" "));
    r = sfronda(semplifica(r));
    if (r.isEmpty())
        return tipo;

    // Words set in a bar font are dropped one by one, so a name printed beside drawn bars
    // survives. A cell holding nothing else ends here with whatever was found so far.
    const QStringList tutte = parole(r);
    QStringList rimaste;
    for (const QString& p : tutte)
        if (!testo_font_barre_pdf(p))
            rimaste << p;
    if (rimaste.isEmpty())
        return tipo;
    if (rimaste.size() != tutte.size())
        r = rimaste.join(u' ');

    if (corrisponde_tutto(RE_FORMATO_ANC(), r)) {
        tipo.formato = r;
        return tipo;
    }

    // A code at the start wins over one at the end.
    std::optional<CodiceENome> diviso = codice_in_testa(r);
    if (!diviso)
        diviso = codice_in_coda(r);
    // A code followed by nothing but a pack size has no name to split off, so the two halves are
    // tested separately and the name is left empty.
    if (!diviso && rimaste.size() >= 2 && corrisponde_tutto(RE_CODICE_ANC(), rimaste.first())) {
        const QString resto = rimaste.mid(1).join(u' ');
        if (corrisponde_tutto(RE_FORMATO_ANC(), resto)) {
            diviso = CodiceENome{rimaste.first(), QString()};
            tipo.formato = resto;
        }
    }
    if (diviso) {
        tipo.codici << diviso->codice;
        r = diviso->nome;
    }
    // The order decides: code, then label of up to eight words, then text with at least three
    // letters. What fits none of them is not recorded, and prodotto_dal_record later looks at such
    // bare numbers again under a code heading.
    if (sembra_codice(r))
        tipo.codici << r;
    else if (RE_ETICHETTA_ANC().match(r).hasMatch() && parole(r).size() <= 8)
        tipo.etichetta = r;
    else if (lettere_record(r) >= 3)
        tipo.testo = r;
    return tipo;
}

// The sorting depends on the text alone, so one cache can serve every record and page. The
// reference points into the cache: copy the value before changing or moving it.
const TipoCellaPDF& TipiTestiPDF::operator()(const QString& testo) {
    auto it = tipi_.find(testo);
    if (it == tipi_.end())
        it = tipi_.emplace(testo, tipo_cella(testo)).first;
    return it->second;
}

// A header row has no price, at least three groups of at most four words each, and three different
// roles. Two columns with the same role count once, so "price, price, code" is not enough.
bool e_riga_testata(const RigaVisivaPDF& riga, double distanza) {
    if (RE_PREZZO_LINEA_PDF().match(rendi_prezzi_compatti_pdf(riga.testo)).hasMatch())
        return false;
    const std::vector<CellaParolePDF> gruppi = gruppi_x_pdf(riga.parole, distanza);
    if (gruppi.size() < 3)
        return false;
    QSet<QString> ruoli;
    for (const CellaParolePDF& g : gruppi) {
        if (parole(g.testo).size() > 4)
            return false;
        if (const QString ruolo = ruolo_cella_pdf(g.testo); !ruolo.isEmpty())
            ruoli.insert(ruolo);
    }
    return ruoli.size() >= 3;
}

// Returns the first header with a usable price column, looking at up to 8 pages and 60 rows on
// each. Later headers are not compared with it.
std::optional<TestataPrezziPDF> testata_prezzi_documento(std::span<const PaginaTestataPDF> pagine) {
    const size_t n_pagine = std::min<size_t>(pagine.size(), 8);
    for (size_t p = 0; p < n_pagine; ++p) {
        const PaginaTestataPDF& pagina = pagine[p];
        if (pagina.righe.size() < 3)
            continue;
        const size_t n_righe = std::min<size_t>(pagina.righe.size(), 60);
        for (size_t k = 0; k < n_righe; ++k) {
            const QString& testo = pagina.righe[k].testo;
            // This test on the text comes before the full search by position. The row is also
            // tried joined to the next one, for headers printed over two rows.
            bool forse = forse_testata_pdf(testo);
            if (!forse && k + 1 < pagina.righe.size())
                forse = forse_testata_pdf(testo + u' ' + pagina.righe[k + 1].testo);
            if (!forse)
                continue;
            const std::optional<TestataTrovataPDF> trovata =
                trova_testata_pdf(pagina.righe, k, pagina.distanza, pagina.h);
            if (!trovata || trovata->cols.prezzi.empty())
                continue;
            TestataPrezziPDF testata{.larghezza = pagina.larghezza, .colonne = {}};
            for (const int indice : trovata->cols.prezzi) {
                // Column indices are checked against the cells before use; one that points outside
                // is passed over, and a header left with no column does not end the search.
                if (indice < 0 || static_cast<size_t>(indice) >= trovata->celle.size())
                    continue;
                const CellaParolePDF& cella = trovata->celle[static_cast<size_t>(indice)];
                ColonnaPrezziTestataPDF colonna{
                    .x0 = cella.x0, .x1 = cella.x1, .ruolo = QString(), .iva_inclusa = {}};
                if (const auto info = trovata->cols.prezzi_info.find(indice);
                    info != trovata->cols.prezzi_info.end()) {
                    colonna.ruolo = info->second.ruolo;
                    colonna.iva_inclusa = info->second.iva_inclusa;
                }
                testata.colonne.push_back(colonna);
            }
            if (!testata.colonne.empty())
                return testata;
        }
    }
    return std::nullopt;
}

// Gathers rows and measures for the same first 8 pages that the other overload reads, so no later
// page is measured for nothing. The row list may be shorter than the document, hence the three-way
// minimum.
std::optional<TestataPrezziPDF> testata_prezzi_documento(DocumentoPDF& documento) {
    const RighePaginePDF& righe = righe_pagine_pdf(documento);
    std::vector<PaginaTestataPDF> pagine;
    const int n = std::min({documento.pagine(), static_cast<int>(righe.size()), 8});
    for (int p = 0; p < n; ++p) {
        const std::vector<RigaVisivaPDF>& r = righe[static_cast<size_t>(p)];
        PaginaPDF& pagina = documento.pagina(p);
        const MisureCellePDF misure = misure_celle_pdf(r);
        pagine.push_back(PaginaTestataPDF{.righe = r,
                                          .larghezza = pagina.larghezza(),
                                          .h = pagina.altezza_testo(),
                                          .distanza = misure.distanza_celle});
    }
    return testata_prezzi_documento(pagine);
}

// Gives the header column that overlaps the cell most. Mere contact of the edges is no overlap,
// and on a tie the first column stays.
std::optional<ColonnaPrezziTestataPDF>
ruolo_da_testata(const std::optional<TestataPrezziPDF>& testata, double larghezza,
                 const CellaPaginaPDF& cella) {
    if (!testata || larghezza <= 0 || testata->larghezza <= 0)
        return std::nullopt;
    // Header positions are used unscaled, so they hold only on pages of nearly the same width: a
    // header found on a page 600 wide serves pages from about 588 to 612.
    const double rapporto = larghezza / testata->larghezza;
    if (rapporto < 0.98 || rapporto > 1.02)
        return std::nullopt;
    std::optional<ColonnaPrezziTestataPDF> migliore;
    double sovrapposizione_migliore = 0;
    for (const ColonnaPrezziTestataPDF& c : testata->colonne) {
        const double s = std::min(c.x1, cella.x1) - std::max(c.x0, cella.x0);
        if (s > sovrapposizione_migliore) {
            sovrapposizione_migliore = s;
            migliore = c;
        }
    }
    return migliore;
}

// Three commas are enough. With two, the text needs six words and a lower-case piece after a
// comma: "Crema mani, burro di karité, olio di argan" is a list, while "Sapone, Lavanda, Rosa" is
// not.
bool sembra_elenco(const QString& testo) {
    const qsizetype virgole = testo.count(u',');
    if (virgole < 2)
        return false;
    if (virgole >= 3)
        return true;
    if (parole(testo).size() < 6)
        return false;
    const QStringList pezzi = testo.split(u',');
    for (qsizetype i = 1; i < pezzi.size(); ++i) {
        const QString p = pezzi[i].trimmed();
        if (!p.isEmpty() && p[0].isLower())
            return true;
    }
    return false;
}

// The bar must have blanks on both sides once runs of spaces are reduced to one; "A|B" does not
// count.
bool e_testata_pagina(const QString& testo) {
    return semplifica(testo).contains(QStringLiteral(" | "));
}

// Adds to the record the larger titles standing just above its text. The record is left alone when
// it has no text cell, or when one already has three words and ten letters, which is enough for a
// name. Cells in titoli_grandi are not taken.
void accosta_titolo_sopra(IndiciCellePDF& record, std::span<const size_t> colonna,
                          std::span<const size_t> titoli_grandi,
                          std::span<const CellaPaginaPDF> celle,
                          std::span<const SpanStilePDF> spans, double h, TipiTestiPDF* tipi) {
    TipiTestiPDF propri;
    TipiTestiPDF& tipo = tipi ? *tipi : propri;
    auto e_testo = [&](size_t i) {
        return !tipo(celle[i].testo).testo.isEmpty() && !testo_font_barre_pdf(celle[i].testo);
    };
    std::optional<size_t> cima;
    double massima = 0;
    for (const size_t i : record) {
        if (!e_testo(i))
            continue;
        const CellaPaginaPDF& c = celle[i];
        if (parole(c.testo).size() >= 3 && lettere_record(c.testo) >= 10)
            return;
        if (!cima || c.y0 < celle[*cima].y0)
            cima = i;
        massima = std::max(massima, dimensione(c, spans));
    }
    if (!cima)
        return;
    // Bottom up. The reader gives every record of a column the column already in this order:
    // it is not sorted again (unless some height is not a number, which no order can hold).
    const auto piu_in_basso = [&](size_t a, size_t b) { return celle[a].y0 > celle[b].y0; };
    std::span<const size_t> ordine = colonna;
    std::vector<size_t> ordinata;
    if (!std::ranges::all_of(colonna, [&](size_t i) { return std::isfinite(celle[i].y0); }) ||
        !std::ranges::is_sorted(colonna, piu_in_basso)) {
        ordinata.assign(colonna.begin(), colonna.end());
        std::ranges::stable_sort(ordinata, piu_in_basso);
        ordine = ordinata;
    }
    // With h = 10 a title may end up to 24 units above the current top cell; small text still gets
    // 18.
    const double salita = std::max(2.4 * h, 18.0);
    for (const size_t i : ordine) {
        // The nearness first: it is cheap and leaves out almost every cell of the column.
        const CellaPaginaPDF& c = celle[i];
        // Measured from the present top, which moves up with each title taken. That is why the
        // column must be walked from the bottom.
        const double distanza = celle[*cima].y0 - c.y1;
        if (distanza < -1 || distanza > salita)
            continue;
        if (contiene(record, i) || contiene(titoli_grandi, i) || !e_testo(i) ||
            e_testata_pagina(c.testo))
            continue;
        const double size = dimensione(c, spans);
        // Each title must be clearly larger than all the text so far. From size 9, a title of 14
        // is accepted, and the next one then needs 15.4.
        if (size < massima + 1.4)
            continue;
        record.push_back(i);
        massima = std::max(massima, size);
        if (c.y0 < celle[*cima].y0)
            cima = i;
    }
}

// Collects the column of text that ends at the code's row, from the bottom up. Fewer than two
// cells give an empty pile, since nome_della_pila needs two sizes to compare.
IndiciCellePDF pila_sopra_codice(std::span<const size_t> testi, size_t codice,
                                 std::span<const CellaPaginaPDF> celle) {
    if (testi.empty())
        return {};
    const CellaPaginaPDF& cod = celle[codice];
    // Two limits are at work: the wider one lets in text slightly below the code, and the narrower
    // stessa_riga removes it again when a text of two words or more already stands on or above the
    // row.
    const double limite = cod.y + std::max(6.0, 0.8 * altezza(cod));
    IndiciCellePDF candidati;
    for (const size_t i : testi)
        if (celle[i].y <= limite && !testo_font_barre_pdf(celle[i].testo))
            candidati.push_back(i);
    const double stessa_riga = cod.y + std::max(3.0, 0.35 * altezza(cod));
    if (std::ranges::any_of(candidati, [&](size_t i) {
            return celle[i].y <= stessa_riga && parole(celle[i].testo).size() >= 2;
        }))
        std::erase_if(candidati, [&](size_t i) { return celle[i].y > stessa_riga; });
    if (candidati.size() < 2)
        return {};
    std::ranges::stable_sort(candidati,
                             [&](size_t a, size_t b) { return celle[a].y > celle[b].y; });
    IndiciCellePDF pila{candidati.front()};
    size_t cima = candidati.front();
    for (size_t k = 1; k < candidati.size(); ++k) {
        const CellaPaginaPDF& c = celle[candidati[k]];
        const CellaPaginaPDF& alto = celle[cima];
        const double buco = alto.y0 - c.y1;
        // The climb ends at the first wide gap. Heights of 10 allow 16 units and a height of 20
        // allows 23; cells side by side have a negative gap and stay together.
        if (buco > std::max(16.0, 1.15 * std::max({altezza(alto), altezza(c), 6.0})))
            break;
        pila.push_back(candidati[k]);
        if (c.y0 < alto.y0)
            cima = candidati[k];
    }
    return pila;
}

QString nome_della_pila(std::span<const size_t> pila, std::span<const CellaPaginaPDF> celle,
                        std::span<const SpanStilePDF> spans, IndiciCellePDF& usate) {
    if (pila.size() < 2)
        return {};
    std::vector<double> dimensioni;
    for (const size_t i : pila)
        dimensioni.push_back(dimensione(celle[i], spans));
    const double massima = std::ranges::max(dimensioni);
    if (massima <= 0)
        return {};
    if (std::ranges::none_of(dimensioni, [&](double d) { return d > 0 && d <= massima - 1.5; }))
        return {};
    IndiciCellePDF nome;
    for (size_t k = 0; k < pila.size(); ++k)
        if (dimensioni[k] >= massima - 0.4)
            nome.push_back(pila[k]);
    ordina_in_lettura(nome, celle);
    usate.insert(usate.end(), nome.begin(), nome.end());
    return unisci_testi(nome, celle);
}

// Tries the pile above the code first, then scores every text and extends the best one with
// neighbours in the same style. The cells that make up the name are appended to usate, so the
// caller can tell them from the leftovers.
QString titolo_del_record(std::span<const size_t> testi_dati, std::optional<size_t> codice,
                          std::span<const CellaPaginaPDF> celle,
                          std::span<const SpanStilePDF> spans, std::span<const size_t> extra,
                          IndiciCellePDF& usate) {
    if (testi_dati.empty())
        return {};
    IndiciCellePDF testi(testi_dati.begin(), testi_dati.end());
    const CellaPaginaPDF* cod = codice ? &celle[*codice] : nullptr;
    if (cod) {
        // The big title of the next card below the code line is left out.
        const double stessa_riga = cod->y + std::max(3.0, 0.35 * altezza(*cod));
        std::optional<double> tetto;
        // The ceiling comes from texts of three words or more on or above the code's row. If the
        // largest is 10, cells below the row of size 11.5 or more are dropped; without such a text
        // nothing is dropped.
        for (const size_t i : testi)
            if (celle[i].y <= stessa_riga && parole(celle[i].testo).size() >= 3)
                tetto = std::max(tetto.value_or(0.0), dimensione(celle[i], spans));
        if (tetto)
            std::erase_if(testi, [&](size_t i) {
                return celle[i].y > stessa_riga && dimensione(celle[i], spans) >= *tetto + 1.5;
            });
        const IndiciCellePDF pila = pila_sopra_codice(testi, *codice, celle);
        if (QString nome = nome_della_pila(pila, celle, spans, usate); !nome.isEmpty())
            return nome;
    }
    // Running headers go only when something else remains, so a record holding nothing but them
    // still has candidates.
    if (std::ranges::any_of(testi, [&](size_t i) { return !e_testata_pagina(celle[i].testo); }))
        std::erase_if(testi, [&](size_t i) { return e_testata_pagina(celle[i].testo); });
    if (testi.empty())
        return {};

    std::vector<StileCellaPDF> stili;
    std::vector<double> dimensioni;
    // Must come before the styles are read: stili and dimensioni follow the order of testi, and
    // the score rewards the first three positions.
    ordina_in_lettura(testi, celle);
    for (const size_t i : testi) {
        stili.push_back(stile_cella(celle[i], spans));
        dimensioni.push_back(stili.back().size);
    }
    const double mediana = mediana_dimensioni(dimensioni);
    size_t migliore = 0;
    // Starting from minus infinity lets a negative score win when all are negative. The strict
    // comparison below keeps the earlier cell on a tie.
    double punti_migliori = -std::numeric_limits<double>::infinity();
    for (size_t pos = 0; pos < testi.size(); ++pos) {
        const CellaPaginaPDF& c = celle[testi[pos]];
        bool botanico_sotto_testo = false;
        // A botanical name is penalised only when other, non-botanical text stands above it; on
        // top of the record it may be the title itself.
        if (nome_botanico_pdf(c.testo))
            botanico_sotto_testo = std::ranges::any_of(testi, [&](size_t j) {
                return celle[j].y < c.y - 1 && !nome_botanico_pdf(celle[j].testo);
            });
        const double punti = punteggio_titolo(c, pos, mediana, stili[pos], corsivo_cella(c, spans),
                                              cod, botanico_sotto_testo);
        if (punti > punti_migliori) {
            punti_migliori = punti;
            migliore = pos;
        }
    }

    const size_t best = testi[migliore];
    const CellaPaginaPDF& b = celle[best];
    const StileCellaPDF stile_b = stili[migliore];
    // Names broken over several lines are put together here, up to four cells. The pack-size cells
    // in extra may join as well, under the same tests.
    IndiciCellePDF gruppo{best};
    IndiciCellePDF candidati = testi;
    candidati.insert(candidati.end(), extra.begin(), extra.end());
    ordina_in_lettura(candidati, celle);
    for (const size_t i : candidati) {
        if (gruppo.size() >= 4)
            break;
        if (contiene(gruppo, i))
            continue;
        const CellaPaginaPDF& c = celle[i];
        if (sembra_elenco(c.testo) || e_testata_pagina(c.testo))
            continue;
        const StileCellaPDF stile = stile_cella(c, spans);
        if (stile.grassetto != stile_b.grassetto)
            continue;
        // Sizes may differ by a tenth of the best cell's size; an unknown size on either side
        // skips the test.
        if (stile.size > 0 && stile_b.size > 0 &&
            std::abs(stile.size - stile_b.size) > 0.1 * stile_b.size)
            continue;
        const bool allineata =
            std::abs(c.x0 - b.x0) <= 8 || std::abs((c.x0 + c.x1) / 2 - (b.x0 + b.x1) / 2) <= 8;
        if (!allineata)
            continue;
        const double soglia = 0.9 * std::max(altezza(c), altezza(b));
        // Alignment is checked against the best cell, nearness against any cell already in the
        // group, so the name can grow line by line. There is a single pass in reading order: a
        // cell is not tried again after a later one has joined.
        const bool vicina = std::ranges::any_of(gruppo, [&](size_t g) {
            const CellaPaginaPDF& m = celle[g];
            return std::max(c.y0 - m.y1, m.y0 - c.y1) <= soglia;
        });
        if (vicina)
            gruppo.push_back(i);
    }
    ordina_in_lettura(gruppo, celle);
    usate.insert(usate.end(), gruppo.begin(), gruppo.end());
    return unisci_testi(gruppo, celle);
}

// Needs at least one price to give a product; name, code and VAT may stay empty. The order of the
// steps matters: section titles leave the record first, then the cells are sorted into kinds, and
// the chosen price fixes the row that later steps measure from. It works on its own copy of record
// but may rewrite texts in celle.
std::optional<RecordProdottoPDF> prodotto_dal_record(IndiciCellePDF record, const AncoraPDF& ancora,
                                                     std::span<CellaPaginaPDF> celle,
                                                     const ContestoRecordPDF& ctx) {
    const double h = ctx.h;
    TipiTestiPDF propri;
    TipiTestiPDF& tipo_di = ctx.tipi ? *ctx.tipi : propri;
    // The anchor's own cells hold the barcode already known, and must not compete as code or text.
    std::erase_if(record, [&](size_t i) { return contiene(ancora.celle, i); });

    // A table's header row inside the record: what lies above it is the section's title.
    QString sezione;
    if (!record.empty()) {
        double y_min = celle[record.front()].y;
        double y_max = y_min;
        for (const size_t i : record) {
            y_min = std::min(y_min, celle[i].y);
            y_max = std::max(y_max, celle[i].y);
        }
        // Of the header rows within one h of the record, the lowest counts, so that everything
        // above it is taken away together.
        std::optional<double> y_testata;
        for (const double y : ctx.y_testate)
            if (y >= y_min - h && y <= y_max + h)
                y_testata = std::max(y_testata.value_or(y), y);
        if (y_testata) {
            IndiciCellePDF sopra;
            // Cells down to half an h below the header's centre leave the record. With h = 10 and
            // a header at 200, those up to 205 go, and of these the ones within 6 units of the
            // header are kept out of the title as well.
            std::erase_if(record, [&](size_t i) {
                if (celle[i].y > *y_testata + 0.5 * h)
                    return false;
                sopra.push_back(i);
                return true;
            });
            std::ranges::stable_sort(sopra,
                                     [&](size_t a, size_t b) { return celle[a].y < celle[b].y; });
            QStringList pezzi;
            for (const size_t i : sopra) {
                const CellaPaginaPDF& c = celle[i];
                if (tipo_di(c.testo).etichetta.isEmpty() && std::abs(c.y - *y_testata) > 0.6 * h &&
                    lettere_record(c.testo) >= 3)
                    pezzi << c.testo;
            }
            sezione = pezzi.join(u' ');
        }
    }

    // A wide line alone in the record names the section, never the product.
    {
        IndiciCellePDF linee;
        for (const size_t i : record) {
            const CellaPaginaPDF& c = celle[i];
            // Alone means that no other cell has its centre within 0.6 h; the line must also span
            // 45% of the page width and carry no price.
            const bool sola = std::ranges::none_of(
                record, [&](size_t j) { return j != i && std::abs(celle[j].y - c.y) <= 0.6 * h; });
            if (sola && c.x1 - c.x0 >= 0.45 * ctx.larghezza && tipo_di(c.testo).prezzi.empty())
                linee.push_back(i);
        }
        if (!linee.empty()) {
            // Replaces a title taken from above a table header. With several wide lines the last
            // in record order names the section, but all of them leave the record.
            sezione = celle[linee.back()].testo;
            std::erase_if(record, [&](size_t i) { return contiene(linee, i); });
        }
    }

    // Runs parallel to record: tipi[k] describes celle[record[k]]. From here on, record must not
    // be reordered or shortened.
    std::vector<TipoCellaPDF> tipi;
    tipi.reserve(record.size());
    for (const size_t i : record) {
        TipoCellaPDF tipo = tipo_di(celle[i].testo);
        // The cell keeps only its name part, so a name later built from the cell texts does not
        // repeat the code. From this point the code is found in tipi alone. The type is a copy,
        // because moving the cached one would empty it for later records.
        if (!tipo.codici.isEmpty() && !tipo.testo.isEmpty() && tipo.testo != celle[i].testo)
            celle[i].testo = tipo.testo;
        tipi.push_back(std::move(tipo));
    }

    // Prices, each with the level its label or the header's column gives it.
    std::vector<VocePrezzo> voci;
    for (size_t k = 0; k < record.size(); ++k) {
        if (tipi[k].prezzi.empty())
            continue;
        const CellaPaginaPDF& c = celle[record[k]];
        QString etichetta = tipi[k].etichetta;
        // Without a label of its own, a price takes the nearest label cell that has no price: to
        // its left on the same row within 6 h, or just above it with some horizontal overlap.
        if (etichetta.isEmpty()) {
            double migliore = std::numeric_limits<double>::infinity();
            for (size_t j = 0; j < record.size(); ++j) {
                if (tipi[j].etichetta.isEmpty() || !tipi[j].prezzi.empty())
                    continue;
                const CellaPaginaPDF& e = celle[record[j]];
                const bool a_sinistra =
                    std::abs(e.y - c.y) < 0.7 * h && e.x1 <= c.x0 + 2 && c.x0 - e.x1 < 6 * h;
                const double salto = c.y0 - e.y1;
                const bool sopra = salto > 0 && salto < 1.5 * h && e.x0 < c.x1 && c.x0 < e.x1;
                if (!a_sinistra && !sopra)
                    continue;
                const double d = std::abs(e.y - c.y) + std::abs(e.x0 - c.x0);
                if (d < migliore) {
                    migliore = d;
                    etichetta = tipi[j].etichetta;
                }
            }
        }
        QString livello;
        std::optional<bool> iva_inclusa;
        if (!etichetta.isEmpty()) {
            const QualificatoriEtichettaPDF q = qualificatori_etichetta_pdf(etichetta);
            livello = q.livello;
            iva_inclusa = q.iva_inclusa;
        }
        // The header's column is asked only when the label gave no level, and its VAT flag fills
        // in only where the label left it open.
        if (livello.isEmpty() && ctx.testata) {
            if (const auto colonna = ruolo_da_testata(*ctx.testata, ctx.larghezza, c)) {
                livello = colonna->ruolo;
                if (!iva_inclusa)
                    iva_inclusa = colonna->iva_inclusa;
            }
        }
        for (const double v : tipi[k].prezzi)
            voci.push_back(VocePrezzo{.prezzo = PrezzoPDF{.valore = v,
                                                          .ruolo = livello,
                                                          .iva_inclusa = iva_inclusa,
                                                          .qta_min = {}},
                                      .x = c.x0,
                                      .y = c.y});
    }
    // No price, no product. Cell texts may already have been rewritten at this point.
    if (voci.empty())
        return std::nullopt;

    // One public price settles the unnamed ones as resale prices: with 5.00 unnamed and 9.90
    // "pubblico", 9.90 becomes the main price and 5.00 gets "rivendita".
    const auto pubblico = std::ranges::find_if(
        voci, [](const VocePrezzo& v) { return v.prezzo.ruolo == u"pubblico"; });
    if (pubblico != voci.end())
        for (VocePrezzo& v : voci)
            if (v.prezzo.ruolo.isEmpty())
                v.prezzo.ruolo = QStringLiteral("rivendita");
    // The first public price wins. Without one, the nearest to the anchor is chosen if no price
    // has a level; if some have one, the first in record order stays.
    size_t scelta = 0;
    if (pubblico != voci.end()) {
        scelta = static_cast<size_t>(pubblico - voci.begin());
    } else if (voci.size() >= 2 && std::ranges::all_of(voci, [](const VocePrezzo& v) {
                   return v.prezzo.ruolo.isEmpty();
               })) {
        double migliore = std::numeric_limits<double>::infinity();
        for (size_t k = 0; k < voci.size(); ++k) {
            const double d = distanza_ancora(voci[k].x, voci[k].y, ancora);
            if (d < migliore) {
                migliore = d;
                scelta = k;
            }
        }
    }
    // The row of the chosen price is the reference for the capitals code, for nome_sopra and for
    // the label below.
    const double y_prezzo = voci[scelta].y;

    // A bare number under a code heading is the code.
    for (size_t k = 0; k < record.size(); ++k) {
        TipoCellaPDF& t = tipi[k];
        const CellaPaginaPDF& c = celle[record[k]];
        if (!t.codici.isEmpty() || !t.testo.isEmpty() || !t.prezzi.empty() ||
            !re_cifre_codice().match(c.testo).hasMatch())
            continue;
        const double cx = (c.x0 + c.x1) / 2;
        // The number's centre must fall within the heading's span, widened by 3 on each side: a
        // heading from 40 to 80 takes centres from 37 to 83.
        if (std::ranges::any_of(ctx.intestazioni_codice, [&](const std::pair<double, double>& e) {
                return cx >= e.first - 3 && cx <= e.second + 3;
            }))
            t.codici << c.testo;
    }

    // A word of capitals that begins like the page's codes, on the price line.
    if (!ctx.prefissi_codice.isEmpty() &&
        std::ranges::none_of(tipi, [](const TipoCellaPDF& t) { return !t.codici.isEmpty(); })) {
        for (size_t k = 0; k < record.size(); ++k) {
            TipoCellaPDF& t = tipi[k];
            const CellaPaginaPDF& c = celle[record[k]];
            if (t.testo.isEmpty() || std::abs(c.y - y_prezzo) > 0.8 * h ||
                !re_codice_maiuscolo().match(c.testo).hasMatch())
                continue;
            if (std::ranges::none_of(ctx.prefissi_codice,
                                     [&](const QString& p) { return c.testo.startsWith(p); }))
                continue;
            t.codici << c.testo;
            // Clearing the text keeps the word out of the name candidates, now that it serves as
            // the code. The loop stops at the first such word.
            t.testo.clear();
            break;
        }
    }

    // The supplier code nearest to the barcode, preferring cells that hold only codes.
    std::optional<size_t> cella_codice;
    QString codforn;
    {
        // Takes the first code of the nearest suitable cell. The cell is remembered too, because
        // titolo_del_record uses its position to look for the name.
        auto scegli = [&](bool solo_codici) {
            double migliore = std::numeric_limits<double>::infinity();
            for (size_t k = 0; k < record.size(); ++k) {
                const TipoCellaPDF& t = tipi[k];
                if (t.codici.isEmpty() ||
                    (solo_codici && (!t.testo.isEmpty() || !t.prezzi.empty())))
                    continue;
                const CellaPaginaPDF& c = celle[record[k]];
                const double d = distanza_ancora((c.x0 + c.x1) / 2, c.y, ancora);
                if (d < migliore) {
                    migliore = d;
                    cella_codice = record[k];
                    codforn = t.codici.first();
                }
            }
        };
        scegli(true);
        // Cells that also hold text or a price are considered only when no pure code cell exists,
        // however near they are.
        if (!cella_codice)
            scegli(false);
    }

    // The name among the text cells, leaving out the page's frequent short texts.
    IndiciCellePDF tutti_testi;
    IndiciCellePDF testi;
    IndiciCellePDF formati;
    for (size_t k = 0; k < record.size(); ++k) {
        const TipoCellaPDF& t = tipi[k];
        if (!t.testo.isEmpty() && t.prezzi.empty()) {
            tutti_testi.push_back(record[k]);
            // The frequent texts are looked up in lower case, so the set must hold them that way.
            if (!ctx.testi_frequenti.contains(celle[record[k]].testo.toLower()))
                testi.push_back(record[k]);
        }
        if (!t.formato.isEmpty() && t.testo.isEmpty() && t.prezzi.empty())
            formati.push_back(record[k]);
    }
    // When every text is a frequent one, they all come back as candidates rather than leaving the
    // product without a name.
    if (testi.empty())
        testi = tutti_testi;
    IndiciCellePDF usate;
    QString nome = titolo_del_record(testi, cella_codice, celle, ctx.spans, formati, usate);
    // A name with fewer than three letters is dropped, but the product is still returned. usate
    // keeps its cells, so nome_sopra is computed from them all the same.
    if (lettere_record(nome) < 3)
        nome.clear();

    RecordProdottoPDF risultato;
    risultato.y = ancora.y;
    if (!usate.empty()) {
        double piu_bassa = celle[usate.front()].y;
        for (const size_t i : usate)
            piu_bassa = std::max(piu_bassa, celle[i].y);
        // Even the lowest line of the name must be more than half an h above the price's row.
        risultato.nome_sopra = piu_bassa < y_prezzo - 0.5 * h;
    }
    std::optional<size_t> etichetta;
    // The leftmost short text on the price's row that the name did not use. It looks through
    // tutti_testi, so a frequent text left out of the name search can still be the label.
    for (const size_t i : tutti_testi) {
        const CellaPaginaPDF& c = celle[i];
        if (contiene(usate, i) || std::abs(c.y - y_prezzo) > 0.7 * h || c.testo.size() > 28 ||
            parole(c.testo).size() > 3)
            continue;
        if (!etichetta || c.x0 < celle[*etichetta].x0)
            etichetta = i;
    }
    if (etichetta)
        risultato.etichetta = celle[*etichetta].testo;

    QString iva;
    QString formato;
    // The first value found in record order wins, for VAT and pack size separately.
    for (const TipoCellaPDF& t : tipi) {
        if (iva.isEmpty())
            iva = t.iva;
        if (formato.isEmpty())
            formato = t.formato;
    }

    // The chosen price goes first and the others keep their order, so the head of the list agrees
    // with p.prezzo.
    std::vector<PrezzoPDF> prezzi{voci[scelta].prezzo};
    for (size_t k = 0; k < voci.size(); ++k)
        if (k != scelta)
            prezzi.push_back(voci[k].prezzo);

    ProdottoPDF& p = risultato.prodotto;
    p.desc = tronca(nome, 180);
    p.prezzo = voci[scelta].prezzo.valore;
    p.barcode = ancora.ean;
    p.codforn = codforn;
    p.formato = formato;
    p.pagina = ctx.pagina;
    p.iva = iva;
    p.sicurezza = QStringLiteral("media");
    p.prezzi = std::move(prezzi);
    p.sezione = sezione;
    return risultato;
}
