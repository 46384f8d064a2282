#include "pdf/lettori/tabella_codice_pdf.h"

#include "core/prezzi_codici.h"
#include "pdf/documento/pdf_base.h"
#include "pdf/documento/righe_pdf.h"
#include "pdf/lettori/pdf_schede.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string_view>

namespace {

using RE = QRegularExpression;

constexpr double SENZA_FINE = std::numeric_limits<double>::infinity();

const QString MOTIVO_SCARTO = QStringLiteral("riga della tabella senza nome o senza prezzo");

// A column of the table: left edge included, right edge excluded.
struct Banda {
    double da = 0;
    double a = SENZA_FINE;
    bool contiene(double x) const { return x >= da && x < a; }
};

struct Bande {
    Banda codice;
    Banda nome;
    std::optional<Banda> formato;
    Banda prezzo;
    std::optional<Banda> barcode;
};

Bande bande_da_intestazione(const IntestazioneTabellaCodicePDF& h) {
    using C = ColonnaTabellaCodicePDF;
    const RigaTestoPDF& codice = h.at(C::Codice);
    const RigaTestoPDF& prezzo = h.at(C::Prezzo);
    const auto formato = h.find(C::Formato);
    const auto minimo = h.find(C::OrdineMinimo);
    const auto barcode = h.find(C::Barcode);
    const auto note = h.find(C::Note);
    Bande b;
    b.codice = {codice.x - 6, codice.x2 + 10};
    b.nome = {codice.x2 + 10, formato != h.end() ? formato->second.x - 10 : prezzo.x - 8};
    if (formato != h.end())
        b.formato =
            Banda{formato->second.x - 8, minimo != h.end() ? minimo->second.x - 4 : prezzo.x - 8};
    b.prezzo = {prezzo.x - 8, barcode != h.end() ? barcode->second.x - 8 : SENZA_FINE};
    if (barcode != h.end())
        b.barcode = Banda{barcode->second.x - 8, note != h.end() ? note->second.x - 4 : SENZA_FINE};
    return b;
}

const RE& re_titolo_sezione() {
    static const RE re(QStringLiteral(u"[A-Za-zÀ-ÿ]{3}"));
    return re;
}

// A price of a cell: 1-4 digits, a comma or point and two decimals, not inside a longer number.
const RE& re_prezzo_cella() {
    static const RE re(QStringLiteral("(?<![0-9.,])[0-9]{1,4}[.,][0-9]{2}(?![0-9])"));
    return re;
}

// A cell of 3 to 5 digits only: the price in cents.
const RE& re_prezzo_centesimi() {
    static const RE re(QStringLiteral("^[0-9]{3,5}$"));
    return re;
}

// A number in which O stands for 0 ("1O0 ml"), followed by a unit.
const RE& re_numero_con_o() {
    static const RE re(
        QStringLiteral(
            "(?<![\\p{L}\\p{N}])(?=[0-9Oo]*[0-9])[0-9Oo]{2,}(?=\\s*(?:ml|cl|g|kg|pz|l)\\b)"),
        RE::UseUnicodePropertiesOption);
    return re;
}

// Three lower-case letters glued to a capital where two lines were joined.
const RE& re_parole_incollate() {
    static const RE re(QStringLiteral("(\\p{Ll}{3})(\\p{Lu})"), RE::UseUnicodePropertiesOption);
    return re;
}

std::optional<double> prezzo_da_linea(const QString& testo) {
    const QString compatto = rendi_prezzi_compatti_pdf(testo);
    const QRegularExpressionMatch m = re_prezzo_cella().match(compatto);
    if (m.hasMatch())
        return prezzo_a_numero(Valore(m.captured(0)));
    const QString pulito = compatto.trimmed();
    if (re_prezzo_centesimi().match(pulito).hasMatch())
        return pulito.toLongLong() / 100.0;
    return std::nullopt;
}

QString ripara_nome(QString nome) {
    QString riparato;
    qsizetype da = 0;
    QRegularExpressionMatchIterator it = re_numero_con_o().globalMatch(nome);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        riparato += nome.mid(da, m.capturedStart() - da);
        QString numero = m.captured(0);
        numero.replace(QLatin1Char('O'), QLatin1Char('0'))
            .replace(QLatin1Char('o'), QLatin1Char('0'));
        riparato += numero;
        da = m.capturedEnd();
    }
    riparato += nome.mid(da);
    return riparato.replace(re_parole_incollate(), QStringLiteral("\\1 \\2"));
}

QString senza_spazi_maiuscolo(const QString& testo) {
    QString s;
    s.reserve(testo.size());
    for (const QChar c : testo)
        if (!c.isSpace())
            s += c;
    return s.toUpper();
}

// Whether a line's text, blanks left out and upper-cased, is a product code. For an all-ASCII text
// the pattern is checked letter by letter (upper case keeps ASCII letters and digits what they
// are); any other text goes through the pattern itself.
bool e_codice_tabella(const QString& testo) {
    int cifre = 0, lettere = 0, altri = 0;
    for (const QChar c : testo) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return RE_CODICE_TABELLA_PDF().match(senza_spazi_maiuscolo(testo)).hasMatch();
        if (c.isSpace())
            continue;
        if (u >= u'0' && u <= u'9')
            ++cifre;
        else if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            ++lettere;
        else
            ++altri;
    }
    const int n = cifre + lettere;
    return altri == 0 && cifre > 0 && lettere > 0 && n >= 4 && n <= 14;
}

// The texts of the row's lines in a band, top to bottom, joined by blanks and trimmed.
QString testo_banda(const std::vector<const RigaTestoPDF*>& riga, const Banda& banda) {
    QStringList testi;
    for (const RigaTestoPDF* l : riga)
        if (banda.contiene(l->x))
            testi << l->t;
    return testi.join(QLatin1Char(' ')).trimmed();
}

QString cifre_codice(const QString& testo) {
    QString cifre;
    for (const QChar c : testo)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            cifre += c;
    return cifre;
}

// Whether a text whose first visible character is `c` could name a column: every heading starts
// with one of these letters once upper-cased. A character outside ASCII is given the benefit of
// the doubt (its upper case may be anything).
bool iniziale_di_colonna(QChar c) {
    if (c.unicode() >= 0x80)
        return true;
    const char lettera = static_cast<char>(QChar::toUpper(c.unicode()));
    return std::string_view("CFMPLBEN").find(lettera) != std::string_view::npos;
}

// The same for a line of the page's blocks, from the first visible character of its spans.
bool puo_essere_colonna(const LineaPDF& linea) {
    for (const SpanPDF& s : linea.spans) {
        for (const QChar c : s.testo) {
            if (!c.isSpace())
                return iniziale_di_colonna(c);
        }
    }
    return false;
}

// Whether a page holds a complete header, as intestazione_tabella_codice_pdf would find on its
// lines. Which columns a page names does not depend on the order of its lines, so the lines are
// read straight from the page's blocks, unsorted, and only those that may name a column are
// collapsed as the page's lines are: spans joined by a blank, white space simplified.
bool pagina_con_intestazione(PaginaPDF& pagina) {
    using C = ColonnaTabellaCodicePDF;
    std::set<C> colonne;
    for (const BloccoPDF& b : pagina.blocchi().blocks) {
        if (b.tipo != TipoBlocco::Testo)
            continue;
        for (const LineaPDF& l : b.linee) {
            if (!puo_essere_colonna(l))
                continue;
            QString testo;
            for (size_t i = 0; i < l.spans.size(); ++i) {
                if (i)
                    testo.append(u' ');
                testo.append(l.spans[i].testo);
            }
            if (const auto colonna = colonna_tabella_codice_pdf(testo.simplified()))
                colonne.insert(*colonna);
        }
    }
    return colonne.count(C::Codice) && colonne.count(C::Prezzo) &&
           (colonne.count(C::Barcode) || colonne.count(C::Formato));
}

struct StatoCodice {
    std::optional<IntestazioneTabellaCodicePDF> intestazione;
    QString sezione;
    std::vector<ProdottoPDF> prodotti;
    std::vector<CoppiaTesti> scarti;
};

void leggi_pagina(const std::vector<RigaTestoPDF>& linee, bool propria, int numero,
                  StatoCodice& stato) {
    const IntestazioneTabellaCodicePDF& h = *stato.intestazione;
    const Bande bande = bande_da_intestazione(h);

    // On a page with its own header only what stands under the CODICE heading belongs to the
    // table.
    std::vector<const RigaTestoPDF*> utili;
    const double sotto = h.at(ColonnaTabellaCodicePDF::Codice).y + 3;
    for (const RigaTestoPDF& l : linee)
        if (!propria || l.y > sotto)
            utili.push_back(&l);

    std::vector<const RigaTestoPDF*> ancore;
    std::vector<const RigaTestoPDF*> titoli;
    for (const RigaTestoPDF* l : utili) {
        if (bande.codice.contiene(l->x) && e_codice_tabella(l->t))
            ancore.push_back(l);
        else if (l->x < bande.codice.da && l->t.size() >= 2 && l->t.size() <= 40 &&
                 re_titolo_sezione().match(l->t).hasMatch())
            titoli.push_back(l);
    }
    std::stable_sort(ancore.begin(), ancore.end(),
                     [](const RigaTestoPDF* a, const RigaTestoPDF* b) { return a->y < b->y; });

    for (size_t i = 0; i < ancore.size(); ++i) {
        const RigaTestoPDF& ancora = *ancore[i];
        const double alto = i == 0 ? ancora.y - 14 : (ancore[i - 1]->y + ancora.y) / 2;
        const double basso =
            i + 1 == ancore.size() ? ancora.y + 22 : (ancora.y + ancore[i + 1]->y) / 2;

        const RigaTestoPDF* titolo = nullptr;
        for (const RigaTestoPDF* t : titoli) {
            const bool sopra = t->y < ancora.y && ancora.y - t->y <= 45;
            const bool dopo_precedente = i == 0 || t->y > ancore[i - 1]->y;
            if (sopra && dopo_precedente && (!titolo || t->y > titolo->y))
                titolo = t;
        }
        if (titolo)
            stato.sezione = titolo->t.trimmed();

        std::vector<const RigaTestoPDF*> riga;
        for (const RigaTestoPDF* l : utili)
            if (l->y >= alto && l->y < basso)
                riga.push_back(l);
        std::stable_sort(riga.begin(), riga.end(),
                         [](const RigaTestoPDF* a, const RigaTestoPDF* b) { return a->y < b->y; });

        const QString nome = testo_banda(riga, bande.nome);
        const QString formato = bande.formato ? testo_banda(riga, *bande.formato) : QString();
        std::optional<double> prezzo;
        QString barcode;
        for (const RigaTestoPDF* l : riga) {
            if (bande.prezzo.contiene(l->x))
                if (const auto p = prezzo_da_linea(l->t))
                    prezzo = p;
            if (barcode.isEmpty() && bande.barcode && bande.barcode->contiene(l->x)) {
                const QString cifre = cifre_codice(l->t);
                if (ean_valido(cifre))
                    barcode = cifre;
            }
        }
        const QString codice = senza_spazi_maiuscolo(ancora.t);

        if (nome.isEmpty() || !prezzo) {
            stato.scarti.emplace_back(
                primi_caratteri_pdf(codice + QLatin1Char(' ') + nome, MAX_TESTO_SCARTO_PDF),
                MOTIVO_SCARTO);
            continue;
        }
        QString desc = ripara_nome(nome);
        if (!formato.isEmpty() && !desc.toLower().contains(formato.toLower()))
            desc += QLatin1Char(' ') + formato;

        ProdottoPDF p;
        p.desc = primi_caratteri_pdf(desc.simplified(), MAX_DESC_PDF);
        p.prezzo = prezzo;
        p.barcode = barcode;
        p.codforn = codice;
        p.marchio = stato.sezione;
        p.formato = formato;
        p.pagina = numero + 1;
        p.x = ancora.x;
        p.x2 = ancora.x2;
        p.y = ancora.y;
        p.y2 = ancora.y2;
        p.size = ancora.size;
        p.pw = ancora.pw;
        p.sicurezza = QStringLiteral("alta");
        stato.prodotti.push_back(std::move(p));
    }
}

} // namespace

std::optional<ColonnaTabellaCodicePDF> colonna_tabella_codice_pdf(const QString& testo) {
    using C = ColonnaTabellaCodicePDF;
    const auto primo =
        std::find_if(testo.begin(), testo.end(), [](QChar c) { return !c.isSpace(); });
    if (primo == testo.end() || !iniziale_di_colonna(*primo))
        return std::nullopt;
    const QString t = testo.trimmed().toUpper().replace(QLatin1String("0."), QLatin1String("O."));
    if (t == QLatin1String("CODICE"))
        return C::Codice;
    if (t == QLatin1String("FORMATO"))
        return C::Formato;
    if (t == QLatin1String("M.O.") || t == QLatin1String("MO") || t == QLatin1String("M.O"))
        return C::OrdineMinimo;
    if (t.startsWith(QLatin1String("P.P")) || t == QLatin1String("PREZZO") ||
        t == QLatin1String("PREZZI") || t == QLatin1String("LISTINO") ||
        t == QLatin1String("PREZZO LISTINO"))
        return C::Prezzo;
    if (t == QLatin1String("BARCODE") || t == QLatin1String("EAN"))
        return C::Barcode;
    if (t == QLatin1String("NOTE"))
        return C::Note;
    return std::nullopt;
}

std::optional<IntestazioneTabellaCodicePDF>
intestazione_tabella_codice_pdf(const std::vector<RigaTestoPDF>& linee) {
    using C = ColonnaTabellaCodicePDF;
    IntestazioneTabellaCodicePDF h;
    for (const RigaTestoPDF& l : linee)
        if (const auto colonna = colonna_tabella_codice_pdf(l.t))
            h.insert_or_assign(*colonna, l);
    const bool completa =
        h.count(C::Codice) && h.count(C::Prezzo) && (h.count(C::Barcode) || h.count(C::Formato));
    if (!completa)
        return std::nullopt;
    return h;
}

std::pair<std::vector<ProdottoPDF>, std::vector<CoppiaTesti>>
prodotti_da_tabella_codice_pdf(DocumentoPDF& documento) {
    StatoCodice stato;
    for (int n = 0; n < documento.pagine(); ++n) {
        PaginaPDF& pagina = documento.pagina(n);
        // Before the first header a page without one gives nothing: its sorted lines are not
        // needed.
        if (!stato.intestazione && !pagina_con_intestazione(pagina))
            continue;
        const std::vector<RigaTestoPDF>& linee = linee_pagina_pdf(pagina);
        if (linee.empty())
            continue;
        bool propria = false;
        if (auto h = intestazione_tabella_codice_pdf(linee)) {
            stato.intestazione = std::move(h);
            propria = true;
        }
        if (!stato.intestazione)
            continue;
        leggi_pagina(linee, propria, n, stato);
    }
    return {std::move(stato.prodotti), std::move(stato.scarti)};
}
