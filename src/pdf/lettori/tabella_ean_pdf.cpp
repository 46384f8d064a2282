/*
 * Turns each page's positioned words into table rows and each usable row into a product. The
 * header words give every column a horizontal range, the words below them are grouped into rows,
 * and each word goes to the column its left edge falls in. Nothing is carried from one page to the
 * next, so a page must show its own header to be read. Rows lacking a code, an article or a price
 * are dropped without a trace. The barcode is rebuilt last from its printed pieces, and whether
 * that succeeds decides the confidence given to the product.
 */
#include "pdf/lettori/tabella_ean_pdf.h"

#include "core/prezzi_codici.h"
#include "pdf/documento/pdf_base.h"
#include "pdf/lettori/listini_codici_pdf.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

namespace {

using RE = QRegularExpression;

// The values index the header words, the header pointers and the row cells, so their order must
// match the list in parole_intestazione; N_COLONNE_EAN is the count and must stay last.
enum ColonnaEan { Codice, Articolo, Botanico, Qualita, Quantita, Prezzo, Ean, N_COLONNE_EAN };

// The header word that anchors each column, matched whole and with its case.
const std::array<QString, N_COLONNE_EAN>& parole_intestazione() {
    static const std::array<QString, N_COLONNE_EAN> p = {
        QStringLiteral("aziendale"), QStringLiteral("Articolo"),  QStringLiteral("botanico"),
        QStringLiteral(u"Qualità"),  QStringLiteral(u"Quantità"), QStringLiteral("pubblico"),
        QStringLiteral("EAN")};
    return p;
}

// Takes "12,50" or "3.90"; a thousands separator, a currency sign or a single decimal makes the
// word no price.
const RE& re_prezzo() {
    static const RE re(QStringLiteral("^[0-9]{1,4}[.,][0-9]{2}$"));
    return re;
}

const RE& re_solo_cifre() {
    static const RE re(QStringLiteral("^[0-9]+$"));
    return re;
}

bool unita_quantita(const QString& testo) {
    static const QStringList unita = {"ml", "g", "gr", "kg", "cl", "l"};
    return unita.contains(testo.toLower());
}

bool lettera_o_cifra(const QString& testo) {
    return std::any_of(testo.begin(), testo.end(),
                       [](QChar c) { return c.isLetter() || c.isDigit(); });
}

struct ColonnaTabella {
    ColonnaEan colonna;
    double da = 0;
    double a = 0;
};

// A page missing any of the four required headings adds nothing. The stored word pointers refer to
// the page's own word list, which must stay unchanged during the call.
void leggi_pagina(PaginaPDF& pagina, int numero, std::vector<ProdottoPDF>& prodotti) {
    const std::vector<ParolaPDF>& parole = pagina.parole();
    std::array<const ParolaPDF*, N_COLONNE_EAN> intestazione{};
    for (const ParolaPDF& p : parole) {
        // Header words are sought only near the top of the page, and the first match for each
        // column is kept, so the same word further down cannot move a column.
        if (p.y0 >= 130)
            continue;
        for (int c = 0; c < N_COLONNE_EAN; ++c)
            if (!intestazione[c] && p.testo == parole_intestazione()[c])
                intestazione[c] = &p;
    }
    // The botanical, quality and quantity headings are optional: without one, its cell stays empty
    // and the neighbouring columns widen over its space.
    if (!intestazione[Ean] || !intestazione[Articolo] || !intestazione[Codice] ||
        !intestazione[Prezzo])
        return;
    const double alto = std::max({intestazione[Ean]->y0, intestazione[Articolo]->y0,
                                  intestazione[Codice]->y0, intestazione[Prezzo]->y0});

    // Each column runs halfway to its neighbours' header words.
    std::vector<ColonnaTabella> colonne;
    for (int c = 0; c < N_COLONNE_EAN; ++c)
        if (intestazione[c])
            colonne.push_back({static_cast<ColonnaEan>(c), intestazione[c]->x0, 0});
    std::stable_sort(colonne.begin(), colonne.end(),
                     [](const ColonnaTabella& a, const ColonnaTabella& b) { return a.da < b.da; });
    // The starting positions are copied because the loop below overwrites them while still needing
    // the neighbours' values. Headings at 40, 100 and 300 give the ranges 0 to 70, 70 to 200 and
    // 200 to 10000.
    std::vector<double> bordi;
    for (const ColonnaTabella& c : colonne)
        bordi.push_back(c.da);
    for (size_t i = 0; i < colonne.size(); ++i) {
        colonne[i].da = i == 0 ? 0 : (bordi[i - 1] + bordi[i]) / 2;
        colonne[i].a = i + 1 == colonne.size() ? 10000 : (bordi[i] + bordi[i + 1]) / 2;
    }

    std::vector<ParolaPDF> dati;
    // Data starts more than 8 below the lowest required heading, which keeps the header line
    // itself out of the rows.
    for (const ParolaPDF& p : parole)
        if (p.y0 > alto + 8)
            dati.push_back(p);

    for (std::vector<ParolaPDF>& riga : raggruppa_y_pdf(std::move(dati), 2.4)) {
        // Left-to-right order matters: cell texts and barcode pieces are joined in the order the
        // words come.
        std::stable_sort(riga.begin(), riga.end(),
                         [](const ParolaPDF& a, const ParolaPDF& b) { return a.x0 < b.x0; });
        std::array<std::vector<const ParolaPDF*>, N_COLONNE_EAN> celle;
        for (const ParolaPDF& p : riga)
            for (const ColonnaTabella& c : colonne)
                if (p.x0 >= c.da && p.x0 < c.a) {
                    celle[c.colonna].push_back(&p);
                    break;
                }
        const auto testo = [&](ColonnaEan c) {
            QStringList t;
            for (const ParolaPDF* p : celle[c])
                t << p->testo;
            return t.join(QLatin1Char(' '));
        };

        const QString codice = testo(Codice);
        const QString articolo = testo(Articolo);
        // Drops rows whose code is a single character or only punctuation, such as "--".
        if (codice.size() < 2 || articolo.size() < 2 || !lettera_o_cifra(codice))
            continue;
        std::optional<double> prezzo;
        for (const ParolaPDF* p : celle[Prezzo])
            if (re_prezzo().match(p->testo).hasMatch()) {
                prezzo = prezzo_a_numero(Valore(p->testo));
                break;
            }
        if (!prezzo)
            continue;

        // The format is the first whole number of the quantity cell, followed by a unit if one is
        // found: "250" and "ml" give "250 ml". The unit is looked for by its position across the
        // entire row, since it may fall outside the quantity column's range. Without a whole
        // number no unit is sought.
        QString formato;
        for (const ParolaPDF* p : celle[Quantita])
            if (re_solo_cifre().match(p->testo).hasMatch()) {
                formato = p->testo;
                break;
            }
        if (!formato.isEmpty())
            for (const ParolaPDF& p : riga)
                if (unita_quantita(p.testo) && p.x0 >= 390 && p.x0 <= 470) {
                    formato += QLatin1Char(' ') + p.testo;
                    break;
                }

        // The botanical text is left out of the name; its column still serves to keep those words
        // out of the article's cell.
        QStringList nome;
        for (const QString& parte : {articolo, testo(Qualita), formato})
            if (!parte.isEmpty())
                nome << parte;

        // A piece containing anything but digits is skipped whole, so an unreadable last digit
        // printed on its own leaves 12 digits for ean13_da_pezzi to complete.
        QString cifre;
        for (const ParolaPDF* p : celle[Ean])
            if (re_solo_cifre().match(p->testo).hasMatch())
                cifre += p->testo;

        ProdottoPDF prodotto;
        prodotto.desc = primi_caratteri_pdf(nome.join(QLatin1Char(' ')), MAX_DESC_PDF);
        prodotto.prezzo = prezzo;
        prodotto.barcode = ean13_da_pezzi(cifre);
        prodotto.codforn = codice;
        prodotto.iva = QString();
        prodotto.formato = formato;
        prodotto.pagina = numero + 1;
        prodotto.sicurezza =
            prodotto.barcode.isEmpty() ? QStringLiteral("media") : QStringLiteral("alta");
        prodotti.push_back(std::move(prodotto));
    }
}

} // namespace

QString ean13_da_pezzi(const QString& testo) {
    QString cifre;
    for (const QChar c : testo)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            cifre += c;
    if ((cifre.size() == 13 || cifre.size() == 8) && ean_valido(cifre))
        return cifre;
    // Just one digit can satisfy the check, so the order of trial does not matter: 800123456789
    // has a weighted sum of 28 + 3 × 25 = 103, needs 7 to reach 110, and becomes 8001234567897.
    if (cifre.size() == 12)
        for (char d = '0'; d <= '9'; ++d)
            if (ean_valido(cifre + QLatin1Char(d)))
                return cifre + QLatin1Char(d);
    return {};
}

std::vector<ProdottoPDF> prodotti_da_tabella_ean_pdf(DocumentoPDF& documento) {
    std::vector<ProdottoPDF> prodotti;
    for (int n = 0; n < documento.pagine(); ++n)
        leggi_pagina(documento.pagina(n), n, prodotti);
    return prodotti;
}
