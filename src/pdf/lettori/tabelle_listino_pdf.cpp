#include "pdf/lettori/tabelle_listino_pdf.h"

#include "core/prezzi_codici.h"
#include "listini/riconoscimento_listino.h"
#include "pdf/documento/barcode_disegnati.h"
#include "pdf/documento/pdf_base.h"
#include "pdf/documento/pdf_geometria.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <string_view>

namespace {

QString cella(const QStringList& riga, int indice) {
    if (indice < 0 || indice >= riga.size())
        return {};
    return riga.at(indice).trimmed();
}

// Cleaned code of a cell, or "" when it is no real code.
QString codice_cella(const QStringList& riga, int indice) {
    if (indice < 0)
        return {};
    const Valore v(cella(riga, indice));
    return codice_valido(v) ? pulisci_codice(v) : QString();
}

// Characters that may stand in a cell read as a number: besides digits and blanks, signs,
// separators, an exponent, currency signs and the letters of "euro" that the price reading
// drops.
bool segno_di_numero(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || c.isSpace() ||
           std::u16string_view(u"+-.,eEuUrRoO\u20ac$\u00a3").find(u) != std::u16string_view::npos;
}

} // namespace

bool cella_forse_numero_pdf(const QString& cella) {
    return std::all_of(cella.begin(), cella.end(), segno_di_numero) &&
           std::any_of(cella.begin(), cella.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

namespace {

void leggi_tabella(const TabellaPdf& tabella, int pagina, const DatiMaster* libreria,
                   std::vector<ProdottoPDF>& prodotti, std::vector<CoppiaTesti>& scarti) {
    std::vector<QStringList> righe;
    righe.reserve(tabella.righe.size());
    for (const std::vector<CellaTabella>& r : tabella.righe) {
        QStringList riga;
        riga.reserve(static_cast<qsizetype>(r.size()));
        for (const CellaTabella& c : r)
            riga << (c ? c->trimmed() : QString());
        righe.push_back(std::move(riga));
    }
    // A table without a single number yields no product: its recognition would find no price.
    // Most tables of a long list are ruled out by the quick look at their cells' characters.
    const auto forse_numero = [](const QStringList& riga) {
        return std::any_of(riga.begin(), riga.end(), cella_forse_numero_pdf);
    };
    if (righe.size() < 3 || std::none_of(righe.begin(), righe.end(), forse_numero) ||
        !puo_avere_prezzi(righe))
        return;
    const std::optional<RisultatoRiconoscimento> r = analizza_foglio_listino(righe, libreria);
    if (!r)
        return;
    const int i_desc = r->indice(QStringLiteral("desc"));
    int i_prezzo = r->indice(QStringLiteral("prezzo"));
    if (i_prezzo < 0)
        i_prezzo = r->indice(QStringLiteral("costo"));
    if (i_desc < 0 || i_prezzo < 0)
        return;
    const int i_barcode = r->indice(QStringLiteral("barcode"));
    const int i_codforn = r->indice(QStringLiteral("codforn"));
    const int i_marchio = r->indice(QStringLiteral("marchio"));
    const int i_iva = r->indice(QStringLiteral("iva"));
    const int necessarie = std::max(i_desc, i_prezzo) + 1;
    for (size_t n = static_cast<size_t>(std::max(r->riga, -1) + 1); n < righe.size(); ++n) {
        const QStringList& riga = righe[n];
        if (riga.size() < necessarie)
            continue;
        const QString nome = cella(riga, i_desc);
        const std::optional<double> prezzo = prezzo_a_numero(Valore(cella(riga, i_prezzo)));
        if (nome.isEmpty())
            continue;
        if (!prezzo) {
            scarti.emplace_back(primi_caratteri_pdf(nome, MAX_TESTO_SCARTO_PDF),
                                QStringLiteral("senza prezzo valido"));
            continue;
        }
        ProdottoPDF p;
        p.desc = primi_caratteri_pdf(nome, MAX_DESC_PDF);
        p.prezzo = prezzo;
        p.barcode = codice_cella(riga, i_barcode);
        p.codforn = codice_cella(riga, i_codforn);
        if (i_marchio >= 0 && !cella_vuota(Valore(cella(riga, i_marchio))))
            p.marchio = cella(riga, i_marchio);
        p.pagina = pagina;
        p.iva = i_iva < 0 ? QString() : normalizza_iva(Valore(cella(riga, i_iva)));
        p.sicurezza = QStringLiteral("alta");
        prodotti.push_back(std::move(p));
    }
}

// The page's drawn barcodes go to its products without one. A code that some product of the
// page already carries from its own cell is left out: offered to the others it would push every
// later row's barcode one row down.
void assegna_barcode_pagina(PaginaPDF& pagina, std::vector<ProdottoPDF>& prodotti) {
    if (std::all_of(prodotti.begin(), prodotti.end(),
                    [](const ProdottoPDF& p) { return !p.barcode.isEmpty(); }))
        return;
    QSet<QString> presenti;
    for (const ProdottoPDF& p : prodotti) {
        if (!p.barcode.isEmpty())
            presenti.insert(p.barcode);
    }
    std::vector<BarcodePosizionato> liberi;
    for (const BarcodePosizionato& b : barcode_disegnati_pdf(pagina)) {
        if (!presenti.contains(b.barcode))
            liberi.push_back(b);
    }
    assegna_barcode_disegnati(prodotti, std::move(liberi));
}

} // namespace

const std::vector<TabellaPdf>& find_tables_pagina(PaginaPDF& pagina) {
    return prime_tabelle_pagina(pagina);
}

std::pair<std::vector<ProdottoPDF>, std::vector<CoppiaTesti>>
prodotti_da_tabelle_pdf(DocumentoPDF& documento, const DatiMaster* libreria) {
    std::vector<ProdottoPDF> prodotti;
    std::vector<CoppiaTesti> scarti;
    for (int n = 0; n < documento.pagine(); ++n) {
        PaginaPDF& pagina = documento.pagina(n);
        std::vector<ProdottoPDF> della_pagina;
        for (const TabellaPdf& t : find_tables_pagina(pagina))
            leggi_tabella(t, n + 1, libreria, della_pagina, scarti);
        if (della_pagina.empty())
            continue;
        assegna_barcode_pagina(pagina, della_pagina);
        std::move(della_pagina.begin(), della_pagina.end(), std::back_inserter(prodotti));
    }
    return {std::move(prodotti), std::move(scarti)};
}

std::pair<std::vector<ProdottoPDF>, std::vector<CoppiaTesti>>
prodotti_da_tabelle_pdf(DocumentoPDF& documento) {
    // One snapshot for the whole read, whatever the interface publishes meanwhile.
    const std::shared_ptr<const DatiMaster> libreria = dati_master();
    return prodotti_da_tabelle_pdf(documento, libreria.get());
}
