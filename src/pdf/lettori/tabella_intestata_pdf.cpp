/*
 * Reads ruled tables row by row, with one state object passed through the whole document. Each
 * table's cells are first turned into text; then every row is taken as a totals row, a header or
 * data, and data rows are read through the column map in force. The state keeps the last header,
 * the keys of the rows already accepted and both result lists, so headers and duplicate checks
 * reach across pages. Pages must therefore be read in order.
 */
#include "pdf/lettori/tabella_intestata_pdf.h"

#include "catalogo/anagrafiche.h"
#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "pdf/documento/linee_scansione_pdf.h"
#include "pdf/documento/pdf_base.h"
#include "pdf/documento/tabelle_pdf.h"
#include "pdf/documento/vocabolario_pdf.h"
#include "pdf/lettori/pdf_schede.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>

namespace {

using ChiaveRiga = std::tuple<QString, QString, double, QString>;

// The column count is that of the widest row in the header's table, and it decides whether a later
// table may borrow the map.
struct Intestazione {
    MappaIntestazionePDF mappa;
    int colonne = 0;
};

struct Stato {
    std::optional<Intestazione> ricordata;
    std::set<ChiaveRiga> viste;
    std::vector<ProdottoPDF> prodotti;
    std::vector<CoppiaTesti> scarti;
};

// An index that is negative or beyond the row's end gives an empty text, so rows shorter than
// their header need no check by the callers.
QString cella_intestata(const std::vector<QString>& riga, int indice) {
    if (indice < 0 || static_cast<size_t>(indice) >= riga.size())
        return {};
    return riga[static_cast<size_t>(indice)];
}

QString prima_cella(const std::vector<QString>& riga, const std::vector<int>& colonne) {
    return colonne.empty() ? QString() : cella_intestata(riga, colonne.front());
}

// A totals row: a cell starting with "totale" beside a "descrizione" cell.
bool riga_totale(const std::vector<QString>& riga) {
    const auto totale = std::any_of(riga.begin(), riga.end(), [](const QString& c) {
        return c.startsWith(QStringLiteral("totale"), Qt::CaseInsensitive);
    });
    const auto descrizione = std::any_of(riga.begin(), riga.end(), [](const QString& c) {
        return c.contains(QStringLiteral("descrizione"), Qt::CaseInsensitive);
    });
    return totale && descrizione;
}

// Whether a text holds `parola` (lower-case ASCII) in any case, the text being all ASCII.
bool contiene_ascii(QStringView testo, std::string_view parola) {
    const auto uguale = [](QChar c, char p) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z' ? u + (u'a' - u'A') : u) == char16_t(p);
    };
    return std::search(testo.begin(), testo.end(), parola.begin(), parola.end(), uguale) !=
           testo.end();
}

// Whether a page's text speaks of prices ("prezzo" or "listino" in its lower-case form). An
// all-ASCII text lowers letter by letter, so it is searched as it stands; any other is lowered
// first, as lower case may change its length.
bool nomina_prezzi(const QString& testo) {
    if (std::all_of(testo.begin(), testo.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return contiene_ascii(testo, "prezzo") || contiene_ascii(testo, "listino");
    const QString minuscolo = testo.toLower();
    return minuscolo.contains(QStringLiteral("prezzo")) ||
           minuscolo.contains(QStringLiteral("listino"));
}

void leggi_riga(Stato& s, const MappaIntestazionePDF& m, const std::vector<QString>& riga,
                int pagina) {
    const auto piene =
        std::count_if(riga.begin(), riga.end(), [](const QString& c) { return !c.isEmpty(); });
    // A row with a single filled cell, such as a section title, is neither a product nor a
    // discard.
    if (piene < 2)
        return;
    const QString desc = cella_intestata(riga, m.desc);
    if (desc.size() < 2 || std::none_of(desc.begin(), desc.end(), lettera_pdf))
        return;
    // The first price column with a value above zero wins: cells "0,00" and "12,50" give 12.50. A
    // row whose prices are all zero or unreadable goes to the discards.
    std::optional<double> prezzo;
    for (int c : m.prezzi) {
        const std::optional<double> v = prezzo_cella_pdf(cella_intestata(riga, c));
        if (v && *v > 0) {
            prezzo = v;
            break;
        }
    }
    if (!prezzo) {
        s.scarti.emplace_back(primi_caratteri_pdf(desc, MAX_TESTO_SCARTO_PDF),
                              QStringLiteral("senza prezzo"));
        return;
    }
    // Candidate columns are tried in the map's order until one gives a usable code; the barcode
    // below is found the same way. Either may stay empty without losing the row.
    QString codforn;
    for (int c : m.cod) {
        const Valore v(cella_intestata(riga, c));
        const QString codice = pulisci_codice(v);
        if (!codice.isEmpty() && codice_valido(v)) {
            codforn = codice;
            break;
        }
    }
    QString barcode;
    for (int c : m.ean) {
        barcode = ean_da_testo(cella_intestata(riga, c));
        if (!barcode.isEmpty())
            break;
    }
    const QString iva =
        m.iva.empty() ? QString() : normalizza_iva(Valore(cella_intestata(riga, m.iva[0])));
    // The description enters the key only when both codes are missing; otherwise two rows with the
    // same codes and price count as one even if their wording differs. The price is part of the
    // key, so one code at 5.00 and at 6.00 gives two products, while 5.001 and 5.00 give one.
    const bool senza_codici = codforn.isEmpty() && barcode.isEmpty();
    ChiaveRiga chiave{codforn, barcode, arrotonda_pari(*prezzo, 2),
                      senza_codici ? piega_maiuscole(desc) : QString()};
    // The first occurrence is kept, with its page number and texts. Discards left the method
    // earlier, so repeated rows without a price are each listed.
    if (!s.viste.insert(std::move(chiave)).second)
        return;
    ProdottoPDF p;
    p.desc = primi_caratteri_pdf(desc, MAX_DESC_PDF);
    p.prezzo = prezzo;
    p.barcode = barcode;
    p.codforn = codforn;
    p.marchio = prima_cella(riga, m.marchio);
    p.formato = prima_cella(riga, m.formato);
    p.pagina = pagina;
    p.iva = iva;
    p.sicurezza = senza_codici ? QStringLiteral("media") : QStringLiteral("alta");
    p.prezzi = prezzi_riga_pdf(m, [&riga](int c) { return cella_intestata(riga, c); });
    s.prodotti.push_back(std::move(p));
}

void leggi_tabella(Stato& s, const TabellaPdf& tabella, int pagina) {
    if (tabella.righe.size() < 2)
        return;
    // All rows are converted before any is read, because the table's full width must be known to
    // tell whether the remembered header fits.
    std::vector<std::vector<QString>> righe;
    righe.reserve(tabella.righe.size());
    int larghezza = 0;
    for (const auto& r : tabella.righe) {
        std::vector<QString> testi;
        testi.reserve(r.size());
        for (const CellaTabella& c : r)
            testi.push_back(testo_cella_pdf(c));
        larghezza = std::max(larghezza, static_cast<int>(testi.size()));
        righe.push_back(std::move(testi));
    }
    // With no remembered header of the same width, rows are ignored until the table brings its
    // own. A header remembered for 6 columns is not applied to a table of 5, where its indexes
    // could point at the wrong cells.
    std::optional<MappaIntestazionePDF> correnti;
    if (s.ricordata && s.ricordata->colonne == larghezza)
        correnti = s.ricordata->mappa;
    for (const std::vector<QString>& riga : righe) {
        // Tested before the header, as a totals row also holds a "descrizione" cell. It ends
        // reading for the rest of this table unless another header follows; the remembered header
        // stays, so the next table of equal width is read again.
        if (riga_totale(riga)) {
            correnti.reset();
            continue;
        }
        if (std::optional<MappaIntestazionePDF> m = colonne_intestazione_pdf(riga)) {
            // Both copies are updated: one serves the rows below, the other the later tables. The
            // header row itself never becomes a product.
            s.ricordata = Intestazione{*m, larghezza};
            correnti = std::move(m);
            continue;
        }
        if (correnti)
            leggi_riga(s, *correnti, riga, pagina);
    }
}

} // namespace

std::pair<std::vector<ProdottoPDF>, std::vector<CoppiaTesti>>
prodotti_da_tabella_intestata_pdf(DocumentoPDF& documento) {
    Stato s;
    for (int n = 0; n < documento.pagine(); ++n) {
        PaginaPDF& pagina = documento.pagina(n);
        // Until a header is found, pages that do not mention prices are passed over without
        // looking for tables. Afterwards every page is examined, since a continuation page may
        // hold nothing but rows.
        if (!s.ricordata && !nomina_prezzi(pagina.testo()))
            continue;
        const std::vector<TabellaPdf>& tabelle = tabelle_pagina(pagina, MetodoTabelle::Linee);
        // The picture's rules are tried only when line detection finds no table at all; tables
        // found without a usable header still end the work on this page.
        if (!tabelle.empty()) {
            for (const TabellaPdf& t : tabelle)
                leggi_tabella(s, t, n + 1);
            continue;
        }
        // A scanned ruled list has its rules in the page's picture only: its table is found
        // with them, header and all, as on the original.
        for (const TabellaPdf& t : tabelle_scansione_pdf(pagina))
            leggi_tabella(s, t, n + 1);
    }
    return {std::move(s.prodotti), std::move(s.scarti)};
}
