/*
 * Reads products from pages whose barcodes stand in cells of their own, taking each barcode as an
 * anchor and gathering the cells around it. The document loop passes one page at a time to the
 * page reader, which splits it into cells, groups the anchors into columns, shares cells and words
 * out among those columns and builds one record per anchor. Repairs then follow in a fixed order:
 * table titles and variants within a column, colours and VAT rates over the page, equal names over
 * the whole document. Building a record may change the text of the page's shared cells, so
 * statistics, large titles and column choices are worked out before the first record.
 */
#include "pdf/lettori/lettura_ancore_pdf.h"

#include "pdf/documento/espressioni_ancore.h"
#include "pdf/lettori/pdf_schede.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The length limit, in characters, for names the repairs below put together. A name that no repair
// touches is not cut here.
constexpr qsizetype MAX_NOME = 180;

const QRegularExpression& re_stella() {
    static const QRegularExpression re(QStringLiteral("\\s*\\*\\s*"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// The pattern must cover the whole text and knows lower case only, so the caller lowers the text
// first. "min. ordine", "f.to" and "q.tà" match; "formato grande" does not.
const QRegularExpression& re_intestazione_composta() {
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(
            QStringLiteral("(?:unit[aà](?:\\s*imb\\.?)?|min\\.?\\s*ordine|f\\.?\\s*to|formato"
                           "|descrizione|q\\.?t[aà])\\.?")),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Counts runs of characters that are not spaces, so "12 x 0,5" gives 3 and a blank text gives 0.
qsizetype conta_parole_ancora(const QString& testo) {
    qsizetype n = 0;
    bool dentro = false;
    for (const QChar c : testo) {
        if (c.isSpace()) {
            dentro = false;
        } else if (!dentro) {
            dentro = true;
            ++n;
        }
    }
    return n;
}

int lettere(const QString& testo) {
    return static_cast<int>(std::ranges::count_if(testo, lettera_pdf));
}

QString tronca(const QString& testo) {
    return primi_caratteri_pdf(testo, MAX_NOME);
}

// First letter in capitals, the rest in lower case.
QString iniziale_maiuscola(const QString& testo) {
    QString t = testo.toLower();
    if (!t.isEmpty())
        t[0] = t[0].toUpper();
    return t;
}

// Each star goes together with the spaces around it and leaves one space: "Rosso * Blu" becomes
// "Rosso Blu", and "*Nero*" becomes "Nero" after the trim.
QString senza_stelle(const QString& testo) {
    QString t = testo;
    t.replace(re_stella(), QStringLiteral(" "));
    return t.trimmed();
}

// The whole text must be one of the colours: "Verde" passes, "verde acqua" does not. Outer spaces
// are not removed here, so callers pass text already trimmed.
bool e_colore(const QString& testo) {
    return COLORI_RIGA().contains(testo.toLower());
}

// The gap that splits a row's words into cells, from the page's text height.
double distanza_celle_ancore(double h) {
    // The floor of 4.5 keeps small print from being split at ordinary word spaces: a height of 6
    // would give 3.3 and gets 4.5, while a height of 10 gives 5.5.
    return std::max(4.5, 0.55 * h);
}

double centro_x(const CellaPaginaPDF& c) {
    return (c.x0 + c.x1) / 2;
}

double centro_x(const AncoraPDF& a) {
    return (a.x0 + a.x1) / 2;
}

// The middle value of a sorted list, the higher of the two middle ones for an even count.
double mediana_alta(std::vector<double> valori) {
    // The list must not be empty, since the middle element is read without a check. It is a copy,
    // so sorting leaves the caller's order alone. For 8, 9, 10, 30 the index is 2 and the result
    // 10.
    std::ranges::sort(valori);
    return valori[valori.size() / 2];
}

// A cell holding only free text or a label is not a field: it gets no anchor of its own and is
// placed by its band alone.
bool e_campo(const TipoCellaPDF& t) {
    return !t.prezzi.empty() || !t.codici.isEmpty() || !t.formato.isEmpty() || !t.iva.isEmpty();
}

// The cell types by index, as the cells read now: a record may have changed a cell's text.
class TipiCelle {
public:
    TipiCelle(std::span<const CellaPaginaPDF> celle, TipiTestiPDF& tipi)
        : celle_(celle), tipi_(tipi) {}
    // The lookup goes by the cell's present text rather than by its index, so a cell whose text
    // was changed gets the type of the new text.
    const TipoCellaPDF& operator[](size_t i) { return tipi_(celle_[i].testo); }

private:
    // A view on the page's cells: the vector behind it must not grow or be freed while this object
    // is in use.
    std::span<const CellaPaginaPDF> celle_;
    TipiTestiPDF& tipi_;
};

// The page's frequent short texts and code prefixes, from every cell's type.
void statistiche_pagina(std::span<const CellaPaginaPDF> celle, TipiCelle& tipi, size_t n_ancore,
                        ContestoRecordPDF& ctx) {
    QHash<QString, int> conteggi;
    // The hash has no dependable order, so the keys are also listed as first met; this keeps the
    // frequent texts in the same order from run to run.
    QStringList ordine;
    for (size_t i = 0; i < celle.size(); ++i) {
        const TipoCellaPDF& t = tipi[i];
        if (!t.testo.isEmpty() && t.testo.size() <= 28 && conta_parole_ancora(t.testo) <= 3) {
            const QString chiave = t.testo.toLower();
            if (++conteggi[chiave] == 1)
                ordine << chiave;
        }
        for (const QString& codice : t.codici) {
            // A prefix is taken only from a code that opens with at least two capitals A-Z
            // followed directly by a digit: "ABC123" gives "AB", while "A123" and "ABC-1" give
            // none.
            int maiuscole = 0;
            while (maiuscole < codice.size() && codice[maiuscole] >= u'A' &&
                   codice[maiuscole] <= u'Z')
                ++maiuscole;
            // isDigit also accepts the digits of other scripts; the bound of 128 keeps this to
            // 0-9.
            if (maiuscole >= 2 && maiuscole < codice.size() && codice[maiuscole].isDigit() &&
                codice[maiuscole].unicode() < 128) {
                const QString prefisso = codice.left(2);
                if (!ctx.prefissi_codice.contains(prefisso))
                    ctx.prefissi_codice << prefisso;
            }
        }
    }
    // A text is frequent from a quarter of the number of anchors, but never below 3 occurrences: 4
    // anchors ask for 3, 20 anchors ask for 5.
    const double soglia = std::max(3.0, 0.25 * static_cast<double>(n_ancore));
    for (const QString& chiave : ordine)
        if (conteggi.value(chiave) >= soglia)
            ctx.testi_frequenti << chiave;
}

// The column's own anchor of a field cell: the first anchor at or below the cell (half a line
// of slack) when it is near enough, else the nearest one.
size_t ancora_propria(const CellaPaginaPDF& c, std::span<const AncoraPDF> ancore, double h) {
    // The anchors must be in ascending y, because the search stops at the first one that is low
    // enough. With h 10 and a cell at 100, an anchor at 130 is taken even if another stands at 90.
    // If the lower one is at 140, past the 135 limit, the nearest wins and that is 90.
    for (size_t k = 0; k < ancore.size(); ++k) {
        if (ancore[k].y >= c.y - 0.5 * h) {
            if (ancore[k].y <= c.y + 3.5 * h)
                return k;
            break;
        }
    }
    // An equal distance keeps the earlier anchor. An empty list would give 0, an index the caller
    // uses only inside its loop over the anchors.
    size_t migliore = 0;
    double distanza = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < ancore.size(); ++k) {
        const double d = std::abs(ancore[k].y - c.y);
        if (d < distanza) {
            distanza = d;
            migliore = k;
        }
    }
    return migliore;
}

// The cells are indices into the page's cells, while the words are copies. The two can disagree: a
// cell moved by colonna_del_campo joins the other column, but its words stay where their own
// centres fall.
struct DatiColonna {
    std::vector<size_t> celle;
    std::vector<ParolaPDF> parole;
};

// The products of one column of anchors, in order of anchor y, before the cross-record repairs
// of the page.
std::vector<RecordProdottoPDF>
prodotti_colonna(const ColonnaAncorePDF& colonna, double xa, double xb, const DatiColonna& dati,
                 std::span<CellaPaginaPDF> celle, TipiCelle& tipi, const PaginaAncorePDF& pagina,
                 const FotoPaginaPDF& foto, const TitoliGrandiPDF& titoli, double y_min,
                 double y_max, const ContestoRecordPDF& ctx) {
    const double h = pagina.h;
    std::vector<RigaVisivaPDF> righe;
    std::vector<double> righe_y;
    // Rows are rebuilt from this column's words alone, so text standing in a neighbouring column
    // cannot join two rows or shift their height.
    for (std::vector<ParolaPDF>& gruppo : righe_da_parole_pdf(dati.parole, pagina.tolleranza)) {
        RigaVisivaPDF r;
        double somma = 0;
        for (const ParolaPDF& p : gruppo)
            somma += (p.y0 + p.y1) / 2;
        // The row's y is the mean of its words' middles: words spanning 100-110 and 102-112 give
        // 106. righe_y receives the same value and stays parallel to righe.
        r.y = somma / static_cast<double>(gruppo.size());
        r.parole = std::move(gruppo);
        righe_y.push_back(r.y);
        righe.push_back(std::move(r));
    }
    double x0 = 0;
    double x1 = 1;
    if (!dati.celle.empty()) {
        double piu_a_sinistra = std::numeric_limits<double>::infinity();
        double piu_a_destra = -std::numeric_limits<double>::infinity();
        for (const size_t i : dati.celle) {
            piu_a_sinistra = std::min(piu_a_sinistra, celle[i].x0);
            piu_a_destra = std::max(piu_a_destra, celle[i].x1);
        }
        // The extent is cut to the column's limits because a cell moved in from a neighbour can
        // lie outside them. Without cells, the placeholder extent 0 to 1 stands.
        x0 = std::max(xa, piu_a_sinistra);
        x1 = std::min(xb, piu_a_destra);
    }
    // The outermost columns have infinite limits, so the last two arguments cut them to the page's
    // own width.
    const ConfiniYPDF confini = confini_y(colonna, righe, h, pagina.separatori, x0, x1, foto,
                                          std::max(xa, 0.0), std::min(xb, pagina.larghezza));
    // From here on the anchors are those returned with the boundaries, not the column's own list;
    // k and the indices in proprie both refer to this list.
    const std::vector<AncoraPDF>& ancore = confini.ancore;
    const std::vector<BandaPDF> bande =
        record_della_colonna(ancore, confini.confini, y_min, y_max, righe_y, h);

    // The own anchor of each field cell of the column, found once.
    std::vector<std::optional<size_t>> proprie;
    // This list runs parallel to dati.celle: it is read by position n in the column, not by the
    // cell's page index. It is filled before this column's records can change a text.
    proprie.reserve(dati.celle.size());
    for (const size_t i : dati.celle) {
        if (e_campo(tipi[i]))
            proprie.push_back(ancora_propria(celle[i], ancore, h));
        else
            proprie.push_back(std::nullopt);
    }

    // The column bottom up, as the title search above a record walks it: sorted once here.
    std::vector<size_t> dal_basso = dati.celle;
    std::ranges::stable_sort(dal_basso,
                             [&](size_t a, size_t b) { return celle[a].y0 > celle[b].y0; });

    std::vector<RecordProdottoPDF> prodotti;
    // Anchors and bands are paired by index; the double bound protects the loop should their
    // numbers differ.
    for (size_t k = 0; k < ancore.size() && k < bande.size(); ++k) {
        const AncoraPDF& a = ancore[k];
        const BandaPDF& banda = bande[k];
        IndiciCellePDF record;
        for (size_t n = 0; n < dati.celle.size(); ++n) {
            const size_t i = dati.celle[n];
            // Large title cells do not enter a record through its band. The binary search needs
            // titoli.celle in ascending order, which titoli_grandi ensures.
            if (std::ranges::binary_search(titoli.celle, i))
                continue;
            const CellaPaginaPDF& c = celle[i];
            // The lower edge is excluded, so a cell lying exactly on the border between two
            // adjoining bands belongs to one of them only.
            const bool in_banda = c.y >= banda.da && c.y < banda.a;
            if (proprie[n]) {
                // A field near its own anchor is not given to another close one, even inside that
                // one's band. With h 10, a price at 100 whose own anchor is at 130 is refused to
                // the anchor at 90: the distances 30 and 40 are within 35 and 80. Beyond those
                // limits the band decides.
                const AncoraPDF& propria = ancore[*proprie[n]];
                if (*proprie[n] != k && std::abs(propria.y - c.y) <= 3.5 * h &&
                    std::abs(propria.y - a.y) <= 8 * h)
                    continue;
                // A field also reaches its own anchor from outside the band, up to 4 text heights
                // away; this covers a band border that falls between a price and its barcode.
                if (in_banda || (*proprie[n] == k && std::abs(c.y - a.y) <= 4 * h))
                    record.push_back(i);
            } else if (in_banda) {
                record.push_back(i);
            }
        }
        accosta_titolo_sopra(record, dal_basso, titoli.celle, celle, ctx.spans, h, ctx.tipi);
        std::optional<RecordProdottoPDF> prodotto = prodotto_dal_record(record, a, celle, ctx);
        if (!prodotto)
            continue;
        // A section found by the record itself is kept. Otherwise the last large title above the
        // anchor applies, and since the titles run from top to bottom the loop can simply keep the
        // latest match.
        if (prodotto->prodotto.sezione.value_or(QString()).isEmpty()) {
            const std::pair<double, QString>* sopra = nullptr;
            for (const auto& s : titoli.sezioni)
                if (s.first < a.y)
                    sopra = &s;
            if (sopra)
                prodotto->prodotto.sezione = sopra->second;
        }
        prodotti.push_back(std::move(*prodotto));
    }
    return prodotti;
}

} // namespace

// The entries are lower case and callers lower their text before the lookup; an entry with a
// capital would never be found.
const QStringList& COLORI_RIGA() {
    static const QStringList colori = {
        QStringLiteral("blu"),     QStringLiteral("nera"),     QStringLiteral("nero"),
        QStringLiteral("rosa"),    QStringLiteral("avana"),    QStringLiteral("beige"),
        QStringLiteral("rosso"),   QStringLiteral("verde"),    QStringLiteral("bianca"),
        QStringLiteral("bianco"),  QStringLiteral("fucsia"),   QStringLiteral("gialla"),
        QStringLiteral("giallo"),  QStringLiteral("neutra"),   QStringLiteral("neutro"),
        QStringLiteral("azzurra"), QStringLiteral("azzurro"),  QStringLiteral("magenta"),
        QStringLiteral("ottanio"), QStringLiteral("bordeaux"), QStringLiteral("arancione")};
    return colori;
}

// Gives the distinct words of a name in lower case, used to compare names with sections.
// Characters outside a-z, 0-9 and U+00E0 to U+00FF separate words, and words of one character are
// dropped: "Caffè 5 L Oro" gives "caffè" and "oro".
QSet<QString> parole_nome(const QString& nome) {
    QSet<QString> risultato;
    const QString t = nome.toLower();
    QString parola;
    auto chiudi = [&] {
        if (parola.size() > 1)
            risultato.insert(parola);
        parola.clear();
    };
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= 0xE0 && u <= 0xFF) || (u >= u'0' && u <= u'9'))
            parola += c;
        else
            chiudi();
    }
    // The last word has no separator after it, so it must be closed by hand or it would be lost.
    chiudi();
    return risultato;
}

// Spaces, stars and dots are stripped from both ends before the comparison, so "* Cod. *" is
// tested as "cod". Dots inside stay, which is why "P.P." is found as "p.p". An empty text is no
// heading.
bool e_intestazione_colonna(const QString& testo) {
    QString t = testo.simplified();
    auto da_togliere = [](QChar c) { return c == u' ' || c == u'*' || c == u'.'; };
    qsizetype da = 0;
    qsizetype a = t.size();
    while (da < a && da_togliere(t[da]))
        ++da;
    while (a > da && da_togliere(t[a - 1]))
        --a;
    t = t.mid(da, a - da).toLower();
    static const QStringList semplici = {
        QStringLiteral("cod"),    QStringLiteral("ean"),     QStringLiteral("eur"),
        QStringLiteral("iva"),    QStringLiteral("euro"),    QStringLiteral("codice"),
        QStringLiteral("prezzo"), QStringLiteral("barcode"), QStringLiteral("€"),
        QStringLiteral("p.p"),    QStringLiteral("p.p.")};
    if (semplici.contains(t))
        return true;
    return re_intestazione_composta().match(t).hasMatch();
}

std::vector<std::pair<double, QString>> titoli_di_tabella(std::span<const CellaPaginaPDF> celle) {
    // Cells are grouped by row height in tenths, so 123.41 and 123.44 share the key 1234. The
    // ordered map returns the rows from top to bottom, an order sistema_righe_tabella relies on.
    std::map<long long, std::vector<const CellaPaginaPDF*>> righe;
    for (const CellaPaginaPDF& c : celle)
        righe[std::llround(c.riga_y * 10)].push_back(&c);
    std::vector<std::pair<double, QString>> titoli;
    for (const auto& [chiave, riga] : righe) {
        int intestazioni = 0;
        QStringList altri;
        for (const CellaPaginaPDF* c : riga) {
            const QString t = c->testo.trimmed();
            if (t.isEmpty())
                continue;
            if (e_intestazione_colonna(t))
                ++intestazioni;
            else if (lettere(t) >= 3)
                altri << t;
        }
        // A title row needs at least two column headings and exactly one other text of three
        // letters or more: "Sapone", "Cod.", "Prezzo" gives "Sapone". Shorter texts neither count
        // nor disqualify the row.
        if (intestazioni < 2 || altri.size() != 1)
            continue;
        const QString titolo = senza_stelle(altri.front());
        if (!titolo.isEmpty())
            titoli.emplace_back(static_cast<double>(chiave) / 10.0, titolo);
    }
    return titoli;
}

// The result is parallel to the anchors. The match goes through the barcode, so if one barcode
// stands in two columns both anchors get the later column; a barcode found in no column gets 0.
std::vector<size_t> colonna_di_ogni_ancora(std::span<const AncoraPDF> ancore,
                                           std::span<const ColonnaAncorePDF> colonne) {
    QHash<QString, size_t> colonna_di;
    for (size_t k = 0; k < colonne.size(); ++k)
        for (const AncoraPDF& a : colonne[k])
            colonna_di.insert(a.ean, k);
    std::vector<size_t> risultato;
    risultato.reserve(ancore.size());
    for (const AncoraPDF& a : ancore)
        risultato.push_back(colonna_di.value(a.ean, 0));
    return risultato;
}

// Finds the column a bare price or code really belongs to when it stands right of its anchor and
// past the column limit. With the limit at 200, anchors centred at 150 and 300 and a price at 210,
// the price falls in the second column. Its anchor there is 90 away on the right, the first is
// only 60 away on the left, so the first column is returned. Nothing means that the cell stays
// where its centre puts it.
std::optional<size_t> colonna_del_campo(const CellaPaginaPDF& cella, const TipoCellaPDF& tipo,
                                        bool fa_ancora, std::span<const AncoraPDF> ancore,
                                        std::span<const size_t> colonna_ancora,
                                        std::span<const double> limiti, double h) {
    if (fa_ancora || !tipo.testo.isEmpty() || !tipo.etichetta.isEmpty() ||
        (tipo.prezzi.empty() && tipo.codici.isEmpty()))
        return std::nullopt;
    const double cx = centro_x(cella);
    std::optional<size_t> geometrica;
    for (size_t k = 0; k + 1 < limiti.size(); ++k)
        if (cx >= limiti[k] && cx < limiti[k + 1])
            geometrica = k;
    if (!geometrica)
        return std::nullopt;
    // The vertical reach is 40 up to a text height of 8 and grows after that: a height of 10 gives
    // 50.
    const double vicino_y = std::max(40.0, 5 * h);
    std::optional<size_t> propria;
    double distanza_propria = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < ancore.size(); ++k) {
        if (std::abs(ancore[k].y - cella.y) > vicino_y || colonna_ancora[k] != *geometrica)
            continue;
        const double d = std::abs(cx - centro_x(ancore[k]));
        if (d < distanza_propria) {
            distanza_propria = d;
            propria = k;
        }
    }
    // If the nearest anchor of the cell's own column is to its left, or at most 12 to its right,
    // the cell is already well placed. With no anchor of that column nearby, it is not moved
    // either.
    if (!propria || centro_x(ancore[*propria]) <= cx + 12)
        return std::nullopt;
    std::optional<size_t> scelta;
    double distanza_scelta = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < ancore.size(); ++k) {
        if (std::abs(ancore[k].y - cella.y) > vicino_y || centro_x(ancore[k]) > cx + 12)
            continue;
        const double d = std::abs(cx - centro_x(ancore[k]));
        // The other anchor must be nearer by more than 8 and no more than 160 away, so near ties
        // do not move a cell.
        if (d + 8 >= distanza_propria || d > 160)
            continue;
        if (d < distanza_scelta) {
            distanza_scelta = d;
            scelta = k;
        }
    }
    if (!scelta || colonna_ancora[*scelta] == *geometrica)
        return std::nullopt;
    return colonna_ancora[*scelta];
}

TitoliGrandiPDF titoli_grandi(std::span<const CellaPaginaPDF> celle,
                              std::span<const SpanStilePDF> spans) {
    TitoliGrandiPDF risultato;
    std::vector<double> dimensioni(celle.size(), 0);
    std::vector<double> positive;
    for (size_t i = 0; i < celle.size(); ++i) {
        // A cell whose size is not positive stays out of the median and can never reach the title
        // threshold.
        dimensioni[i] = stile_cella(celle[i], spans).size;
        if (dimensioni[i] > 0)
            positive.push_back(dimensioni[i]);
    }
    if (positive.empty())
        return risultato;
    const double corpo = mediana_alta(std::move(positive));
    std::vector<size_t> grandi;
    for (size_t i = 0; i < celle.size(); ++i) {
        const CellaPaginaPDF& c = celle[i];
        // With a body size of 10, a title needs at least 18. Prices and text in a barcode font are
        // often printed large too, so they are ruled out explicitly.
        if (dimensioni[i] >= 1.8 * corpo && lettere(c.testo) >= 3 &&
            !RE_PREZZO_LINEA_PDF().match(c.testo).hasMatch() && !testo_font_barre_pdf(c.testo))
            grandi.push_back(i);
    }
    // The indices are saved before the sort by position, while still ascending: prodotti_colonna
    // runs a binary search on them.
    risultato.celle = grandi;
    std::ranges::stable_sort(grandi, [&](size_t a, size_t b) {
        return std::pair(celle[a].y, celle[a].x0) < std::pair(celle[b].y, celle[b].x0);
    });
    std::vector<std::vector<size_t>> titoli;
    for (const size_t i : grandi) {
        const CellaPaginaPDF& c = celle[i];
        if (!titoli.empty()) {
            const CellaPaginaPDF& ultima = celle[titoli.back().back()];
            const CellaPaginaPDF& prima = celle[titoli.back().front()];
            // A cell continues the title when the gap below the last cell is at most 1.2 times its
            // own height and its left edge is within 120 of the title's first cell. Cells side by
            // side on one row pass as well, because their gap is negative.
            if (c.y0 - ultima.y1 <= 1.2 * (c.y1 - c.y0) && std::abs(c.x0 - prima.x0) < 120) {
                titoli.back().push_back(i);
                continue;
            }
        }
        titoli.push_back({i});
    }
    for (const std::vector<size_t>& titolo : titoli) {
        QStringList testi;
        for (const size_t i : titolo)
            testi << celle[i].testo;
        risultato.sezioni.emplace_back(celle[titolo.front()].y, testi.join(u' ').simplified());
    }
    return risultato;
}

// Gives a table's title to rows whose name is only a colour, a note or another table's title. It
// expects the column's records already built, and runs before the variants are linked so that
// these see the repaired names.
void sistema_righe_tabella(std::vector<RecordProdottoPDF>& prodotti,
                           std::span<const CellaPaginaPDF> celle) {
    const std::vector<std::pair<double, QString>> titoli = titoli_di_tabella(celle);
    if (titoli.empty())
        return;
    std::vector<bool> rinominato(prodotti.size(), false);
    for (size_t n = 0; n < prodotti.size(); ++n) {
        RecordProdottoPDF& r = prodotti[n];
        const QString* titolo = nullptr;
        // The titles are in ascending y, so the last match is the closest one above; the margin of
        // 2 keeps out a title on the record's own row.
        for (const auto& t : titoli)
            if (t.first < r.y - 2)
                titolo = &t.second;
        if (!titolo)
            continue;
        const QString desc = r.prodotto.desc.simplified();
        const QString pulito = senza_stelle(desc);
        const QString etichetta = r.etichetta.simplified();
        const bool colore = e_colore(pulito);
        const bool nota = desc.startsWith(u'*') || pulito.toLower().startsWith(u"con ");
        const bool altro_titolo = std::ranges::any_of(titoli, [&](const auto& t) {
            return t.second.compare(*titolo, Qt::CaseInsensitive) != 0 &&
                   pulito.compare(t.second, Qt::CaseInsensitive) == 0;
        });
        const bool stesso_titolo = pulito.compare(*titolo, Qt::CaseInsensitive) == 0;
        // A name equal to its own table's title is changed only when a colour label gives
        // something to add to it.
        if (!colore && !nota && !altro_titolo && !(stesso_titolo && e_colore(etichetta)))
            continue;
        QString pezzo;
        if (colore)
            pezzo = iniziale_maiuscola(pulito);
        else if (e_colore(etichetta))
            pezzo = iniziale_maiuscola(etichetta);
        // Under "Sapone", the name "*rosso*" becomes "Sapone Rosso". A note such as "con tappo"
        // without a colour label becomes plain "Sapone": the words of the note are not kept.
        r.prodotto.desc = tronca((*titolo + u' ' + pezzo).trimmed());
        rinominato[n] = true;
    }
    // Rows of one name that differ only by pack size keep their pack size in the name.
    std::map<QString, std::vector<size_t>> gruppi;
    for (size_t n = 0; n < prodotti.size(); ++n)
        gruppi[prodotti[n].prodotto.desc].push_back(n);
    for (const auto& [nome, membri] : gruppi) {
        // Groups in which no name was changed above are left as they were read.
        if (std::ranges::none_of(membri, [&](size_t n) { return rinominato[n]; }))
            continue;
        QSet<QString> formati;
        for (const size_t n : membri)
            formati.insert(prodotti[n].prodotto.formato.trimmed());
        // An empty pack size counts as a value of its own: one row without a size and one of "500
        // ml" make two, and only the second gets a suffix.
        if (formati.size() < 2)
            continue;
        for (const size_t n : membri) {
            ProdottoPDF& p = prodotti[n].prodotto;
            const QString formato = p.formato.trimmed();
            if (!formato.isEmpty() && !p.desc.contains(formato, Qt::CaseInsensitive))
                p.desc = tronca(p.desc + u' ' + formato);
        }
    }
}

void completa_iva_sulla_riga(std::vector<RecordProdottoPDF>& prodotti,
                             std::span<const CellaPaginaPDF> celle,
                             std::span<const AncoraPDF> ancore) {
    // The first anchor of a barcode wins. The map holds pointers into the caller's anchors, which
    // must stay in place during this call.
    QHash<QString, const AncoraPDF*> per_ean;
    for (const AncoraPDF& a : ancore)
        if (!per_ean.contains(a.ean))
            per_ean.insert(a.ean, &a);
    for (const CellaPaginaPDF& c : celle) {
        // Every way of writing a rate ends in "%": other cells need no typing.
        if (!c.testo.contains(u'%'))
            continue;
        const TipoCellaPDF t = tipo_cella(c.testo);
        // Only a cell holding nothing but a rate is used; a rate printed together with a price,
        // code or text is left to the record that holds it.
        if (t.iva.isEmpty() || !t.prezzi.empty() || !t.codici.isEmpty() || !t.testo.isEmpty())
            continue;
        const double cx = centro_x(c);
        RecordProdottoPDF* scelto = nullptr;
        double distanza = std::numeric_limits<double>::infinity();
        for (RecordProdottoPDF& r : prodotti) {
            const AncoraPDF* a = per_ean.value(r.prodotto.barcode, nullptr);
            if (!a || std::abs(a->y - c.y) > 40 || centro_x(*a) > cx + 12)
                continue;
            // The distance is signed and may go down to -12, so an anchor slightly to the right
            // beats one on the left: for a rate at 300, an anchor at 308 gives -8 and wins over
            // one at 150.
            const double d = cx - centro_x(*a);
            if (d < distanza) {
                distanza = d;
                scelto = &r;
            }
        }
        // A rate already read is never replaced, and if the chosen product has one the cell is not
        // offered to the next nearest.
        if (scelto && distanza <= 200 && scelto->prodotto.iva.value_or(QString()).isEmpty())
            scelto->prodotto.iva = t.iva;
    }
}

// Puts the section before a name that is only a colour: section "Tovaglioli" and name "ROSSO" give
// "Tovaglioli Rosso". Sections longer than three words are not used.
void nome_colore_con_sezione(std::vector<RecordProdottoPDF>& prodotti) {
    for (RecordProdottoPDF& r : prodotti) {
        ProdottoPDF& p = r.prodotto;
        const QString nome = p.desc.simplified();
        const QString sezione = p.sezione.value_or(QString()).simplified();
        if (!e_colore(nome) || sezione.isEmpty() || conta_parole_ancora(sezione) > 3 ||
            nome.contains(sezione, Qt::CaseInsensitive))
            continue;
        p.desc = tronca(sezione + u' ' + iniziale_maiuscola(nome));
    }
}

// Gives a base product's name to the products listed under it. A base has nome_sopra set and a
// name; its followers have nome_sopra unset, and each lies at most 4.5 text heights below the one
// before. The records must therefore come in column order.
void collega_varianti(std::vector<RecordProdottoPDF>& prodotti, double h) {
    auto breve = [](const QString& nome) {
        return !nome.isEmpty() && nome.size() <= 28 && conta_parole_ancora(nome) <= 3;
    };
    std::vector<bool> distingui_formato(prodotti.size(), false);
    size_t i = 0;
    while (i < prodotti.size()) {
        RecordProdottoPDF& base = prodotti[i];
        if (!base.nome_sopra || base.prodotto.desc.isEmpty()) {
            ++i;
            continue;
        }
        size_t fine = i + 1;
        while (fine < prodotti.size() && !prodotti[fine].nome_sopra &&
               prodotti[fine].y - prodotti[fine - 1].y <= 4.5 * h)
            ++fine;
        if (fine == i + 1) {
            ++i;
            continue;
        }
        // The followers' names count as variants only if there are at least two, the base has a
        // label, and the names are short and differ from that label and from each other. Base
        // "Piatti" labelled "Rosso", followed by "Blu" and "Verde", gives "Piatti Rosso", "Piatti
        // Blu" and "Piatti Verde".
        bool gruppo = fine - i - 1 >= 2 && !base.etichetta.isEmpty();
        if (gruppo) {
            QSet<QString> visti{base.etichetta.toLower()};
            for (size_t k = i + 1; k < fine && gruppo; ++k) {
                const QString& nome = prodotti[k].prodotto.desc;
                gruppo = breve(nome) && !visti.contains(nome.toLower());
                visti.insert(nome.toLower());
            }
        }
        // This must be a copy: the base is renamed first, and a reference would turn the next name
        // into "Piatti Rosso Blu".
        const QString nome_base = base.prodotto.desc;
        if (gruppo) {
            base.prodotto.desc = tronca(nome_base + u' ' + base.etichetta);
            for (size_t k = i + 1; k < fine; ++k)
                prodotti[k].prodotto.desc = tronca(nome_base + u' ' + prodotti[k].prodotto.desc);
        } else {
            for (size_t k = i + 1; k < fine; ++k) {
                ProdottoPDF& m = prodotti[k].prodotto;
                // A follower with at least three words and ten letters has a full name of its own
                // and keeps it.
                if (conta_parole_ancora(m.desc) >= 3 && lettere(m.desc) >= 10)
                    continue;
                const QString& formato_base = base.prodotto.formato;
                // When both sizes are known and differ, the size tells the names apart: base
                // "Detersivo" of 1 L with a follower of 5 L gives "Detersivo 5 L". Otherwise the
                // follower takes the base name unchanged.
                if (!formato_base.isEmpty() && !m.formato.isEmpty() &&
                    formato_base.toLower() != m.formato.toLower()) {
                    m.desc = tronca(nome_base + u' ' + m.formato);
                    distingui_formato[i] = true;
                } else {
                    m.desc = nome_base;
                }
            }
        }
        i = fine;
    }
    for (size_t k = 0; k < prodotti.size(); ++k) {
        // The base gets its own size only here, once, however many followers asked for it, and not
        // if the name already contains it.
        ProdottoPDF& p = prodotti[k].prodotto;
        if (distingui_formato[k] && !p.desc.contains(p.formato, Qt::CaseInsensitive))
            p.desc = tronca(p.desc + u' ' + p.formato);
    }
}

void disambigua_nomi(LetturaAncorePDF& lettura) {
    std::map<QString, std::vector<ProdottoPDF*>> gruppi;
    // The groups hold pointers into the page lists, so no product may be added or removed until
    // the renaming is done.
    for (auto& [pagina, prodotti] : lettura)
        for (ProdottoPDF& p : prodotti)
            gruppi[p.desc.toLower()].push_back(&p);
    for (auto& [nome, membri] : gruppi) {
        if (membri.size() < 2)
            continue;
        QSet<QString> sezioni;
        QSet<QString> barcode;
        for (const ProdottoPDF* p : membri) {
            sezioni.insert(p->sezione.value_or(QString()).toLower());
            if (!p->barcode.isEmpty())
                barcode.insert(p->barcode);
        }
        // Equal names are left alone if they share one section or if their barcodes come down to a
        // single one, which is the same product listed again. An empty section counts as a
        // section, and a group without barcodes goes on.
        if (sezioni.size() < 2 || barcode.size() == 1)
            continue;
        for (ProdottoPDF* p : membri) {
            const QString sezione = p->sezione.value_or(QString()).trimmed();
            if (sezione.isEmpty())
                continue;
            // A single word of up to four characters, such as "BIO", is too short to serve as a
            // prefix.
            if (conta_parole_ancora(sezione) == 1 && sezione.size() <= 4)
                continue;
            // The prefix is skipped when the name already holds the section's words in whatever
            // order. A section made only of symbols yields an empty set, which is always
            // contained, so it is skipped too.
            if (parole_nome(p->desc).contains(parole_nome(sezione)))
                continue;
            p->desc = tronca(sezione + u' ' + p->desc);
        }
    }
}

// Reads one page: cells and anchors first, then the page's context, then the columns and their
// records, then the repairs. The page data is taken by value because its spans and separators are
// filled in here.
std::vector<ProdottoPDF> prodotti_pagina_ancore(PaginaAncorePDF pagina,
                                                const TestataDocumentoPDF& testata) {
    const double h = pagina.h;
    const double distanza = distanza_celle_ancore(h);
    std::vector<CellaPaginaPDF> celle = celle_pagina(pagina.righe, distanza);
    const std::vector<AncoraPDF> ancore = ancore_pagina(celle);
    if (ancore.empty())
        return {};

    ContestoRecordPDF ctx;
    ctx.pagina = pagina.numero;
    ctx.larghezza = pagina.larghezza;
    ctx.h = h;
    for (const RigaVisivaPDF& r : pagina.righe)
        if (e_riga_testata(r, distanza))
            ctx.y_testate.push_back(r.y);
    for (const CellaPaginaPDF& c : celle)
        if (RE_INTEST_COD_ANC().match(c.testo).hasMatch())
            ctx.intestazioni_codice.emplace_back(c.x0, c.x1);
    // The price heading is asked for only once the page is known to have anchors. The context
    // keeps a pointer to the result, so the function must return a reference that outlives this
    // call.
    ctx.testata = &testata();

    // Without a page object, the photos, spans and separators supplied by the caller are used;
    // with one, they are replaced by what the page itself gives.
    FotoPaginaPDF foto(pagina.foto);
    if (pagina.pagina) {
        pagina.spans = spans_pagina(*pagina.pagina);
        pagina.separatori = separatori_orizzontali(*pagina.pagina);
        foto = FotoPaginaPDF(*pagina.pagina);
    }
    // This must come after the spans are loaded, or the context would be set from those held
    // before.
    ctx.spans = pagina.spans;
    const TitoliGrandiPDF titoli = titoli_grandi(celle, pagina.spans);

    std::vector<ParolaPDF> parole_pagina;
    for (const RigaVisivaPDF& r : pagina.righe)
        parole_pagina.insert(parole_pagina.end(), r.parole.begin(), r.parole.end());
    const std::vector<ColonnaAncorePDF> colonne = colonne_ancore(ancore, pagina.larghezza);
    // Column k lies between limits k and k + 1, so n columns need n - 1 inner boundaries plus the
    // two infinite ends: 200 and 400 serve three columns. The infinite ends keep cells beyond the
    // outer anchors.
    std::vector<double> limiti{-std::numeric_limits<double>::infinity()};
    for (const double x : confini_x(colonne, parole_pagina))
        limiti.push_back(x);
    limiti.push_back(std::numeric_limits<double>::infinity());

    // Labels and running texts come back on many cards of a page: each text is typed once.
    TipiTestiPDF tipi_testi;
    ctx.tipi = &tipi_testi;
    TipiCelle tipi(celle, tipi_testi);
    // The statistics are taken before a record can change a cell's text.
    statistiche_pagina(celle, tipi, ancore.size(), ctx);

    double y_min = std::numeric_limits<double>::infinity();
    double y_max = -std::numeric_limits<double>::infinity();
    for (const CellaPaginaPDF& c : celle) {
        y_min = std::min(y_min, c.y0 - 1);
        y_max = std::max(y_max, c.y1 + 1);
    }

    // Cells that form an anchor are marked so that colonna_del_campo never moves them away from
    // it.
    std::vector<bool> fa_ancora(celle.size(), false);
    for (const AncoraPDF& a : ancore)
        for (const size_t i : a.celle)
            fa_ancora[i] = true;
    const std::vector<size_t> colonna_ancora = colonna_di_ogni_ancora(ancore, colonne);
    std::vector<std::optional<size_t>> spostata(celle.size());
    for (size_t i = 0; i < celle.size(); ++i)
        spostata[i] =
            colonna_del_campo(celle[i], tipi[i], fa_ancora[i], ancore, colonna_ancora, limiti, h);

    std::vector<DatiColonna> dati(colonne.size());
    for (size_t i = 0; i < celle.size(); ++i) {
        // A moved cell goes only to its new column; without the continue it would also be added to
        // the one its centre falls in.
        if (spostata[i]) {
            dati[*spostata[i]].celle.push_back(i);
            continue;
        }
        const double cx = centro_x(celle[i]);
        for (size_t k = 0; k < colonne.size(); ++k)
            if (cx >= limiti[k] && cx < limiti[k + 1])
                dati[k].celle.push_back(i);
    }
    for (const ParolaPDF& p : parole_pagina) {
        const double cx = (p.x0 + p.x1) / 2;
        for (size_t k = 0; k < colonne.size(); ++k)
            if (cx >= limiti[k] && cx < limiti[k + 1])
                dati[k].parole.push_back(p);
    }

    std::vector<RecordProdottoPDF> prodotti_pagina;
    for (size_t k = 0; k < colonne.size(); ++k) {
        std::vector<RecordProdottoPDF> prodotti =
            prodotti_colonna(colonne[k], limiti[k], limiti[k + 1], dati[k], celle, tipi, pagina,
                             foto, titoli, y_min, y_max, ctx);
        // The order matters: collega_varianti builds on the names as corrected by the table
        // titles.
        sistema_righe_tabella(prodotti, celle);
        collega_varianti(prodotti, h);
        // Products without a name are dropped only now, since collega_varianti can still give them
        // the base name.
        for (RecordProdottoPDF& r : prodotti)
            if (!r.prodotto.desc.isEmpty())
                prodotti_pagina.push_back(std::move(r));
    }
    nome_colore_con_sezione(prodotti_pagina);
    // This runs over the page's products together because the nearest anchor left of a rate may
    // stand in another column.
    completa_iva_sulla_riga(prodotti_pagina, celle, ancore);

    std::vector<ProdottoPDF> risultato;
    risultato.reserve(prodotti_pagina.size());
    for (RecordProdottoPDF& r : prodotti_pagina)
        risultato.push_back(std::move(r.prodotto));
    return risultato;
}

LetturaAncorePDF prodotti_da_ancore_pdf(DocumentoPDF& documento,
                                        const std::optional<std::set<int>>& pagine) {
    const RighePaginePDF* righe = nullptr;
    try {
        righe = &righe_pagine_pdf(documento);
    } catch (...) {
        return {};
    }
    // The outer optional tells whether the search has run, the inner one what it found. A failed
    // search is stored as an empty result, so it is not repeated for each page.
    std::optional<std::optional<TestataPrezziPDF>> testata;
    const TestataDocumentoPDF cerca_testata = [&]() -> const std::optional<TestataPrezziPDF>& {
        if (!testata) {
            try {
                testata.emplace(testata_prezzi_documento(documento));
            } catch (...) {
                testata.emplace();
            }
        }
        return *testata;
    };
    LetturaAncorePDF lettura;
    const int n = std::min(documento.pagine(), static_cast<int>(righe->size()));
    for (int p = 0; p < n; ++p) {
        // The requested pages and the keys of the result count from 1, while p counts from 0.
        if (pagine && !pagine->contains(p + 1))
            continue;
        const std::vector<RigaVisivaPDF>& righe_pagina = (*righe)[static_cast<size_t>(p)];
        if (righe_pagina.size() < 3)
            continue;
        // A failure while reading a page loses that page only; the loop goes on with the next.
        try {
            PaginaPDF& pagina = documento.pagina(p);
            const double h = pagina.altezza_testo();
            // Most pages of a list print no barcode in cells of its own: they yield nothing and
            // are passed over before their cells are made.
            if (!ancore_possibili(righe_pagina, distanza_celle_ancore(h)))
                continue;
            PaginaAncorePDF dati;
            dati.numero = p + 1;
            dati.larghezza = pagina.larghezza();
            dati.h = h;
            dati.tolleranza = pagina.tolleranza_riga();
            dati.pagina = &pagina;
            // Rows marked as repeated are left out here, after the check for three rows, which
            // still counts them.
            for (const RigaVisivaPDF& r : righe_pagina)
                if (!r.ripetuta)
                    dati.righe.push_back(r);
            std::vector<ProdottoPDF> prodotti =
                prodotti_pagina_ancore(std::move(dati), cerca_testata);
            // A page that gives no products has no entry in the result.
            if (!prodotti.empty())
                lettura[p + 1] = std::move(prodotti);
        } catch (...) {
        }
    }
    // This waits until the last page is read, because equal names are compared across pages.
    disambigua_nomi(lettura);
    return lettura;
}
