/*
 * Takes a second look at the file as it was before OCR to correct codes and barcodes in products
 * already read. The entry point selects products by page and keeps their indices, so every later
 * step edits the one vector in place and relies on its order and size staying put. Codes go first
 * and are matched against the whole document, since a code may be printed on any page. Barcodes
 * follow page by page: entries are collected with their heights, then paired with the products by
 * closeness.
 */
#include "pdf/ocr/ripristino_ocr.h"

#include "pdf/documento/barcode_disegnati.h"
#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/pdf_base.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

namespace {

// Resolution of the strip under a barcode-font span: its bars are thin.
constexpr double DPI_FONT_BARCODE = 600;
// The strip under a barcode-font span, from its top, and its margin on both sides.
constexpr double STRISCIA_DA = 1;
constexpr double STRISCIA_A = 14;
constexpr double MARGINE_STRISCIA = 3;
// A drawn barcode's entry stands this far above the bars' centre, where its product's top is.
constexpr double RIALZO_BARRE = 4;
// A drawn barcode already read from a barcode font within this distance is the same one.
constexpr double STESSO_BARCODE = 6;
// How far from a product's top its barcode may stand.
constexpr double DISTANZA_MASSIMA = 16;

// Symbol fonts encode their glyphs from U+F000: moved down, a barcode font reads as letters.
QString senza_area_simboli(const QString& testo) {
    QString s = testo;
    for (QChar& c : s) {
        // U+F041 becomes U+0041, the letter A; characters outside this range pass unchanged.
        if (c.unicode() >= 0xF000 && c.unicode() <= 0xF0FF) {
            c = QChar(static_cast<char16_t>(c.unicode() - 0xF000));
        }
    }
    return s;
}

// A missing list means every product is treated, while a list that is present but empty means none
// is.
bool trattata(const ProdottoPDF& p, const std::optional<std::vector<int64_t>>& pagine) {
    return !pagine || std::find(pagine->begin(), pagine->end(), p.pagina) != pagine->end();
}

// The file's article codes under their confused form (a later word wins), and every code seen.
struct CodiciOriginale {
    std::map<QString, QString> per_forma;
    std::set<QString> tutti;
};

// Reads all pages, not just those listed as OCR, and keeps codes trimmed and upper-cased, the form
// in which ripristina_codici looks them up.
CodiciOriginale codici_originale(DocumentoPDF& documento) {
    CodiciOriginale c;
    for (int n = 0; n < documento.pagine(); ++n) {
        for (const ParolaPDF& parola : documento.pagina(n).parole()) {
            const QString codice = parola.testo.trimmed().toUpper();
            if (RE_CODICE_TABELLA_PDF().match(codice).hasMatch()) {
                // If the file holds both AB01 and ABO1, they share the form A801 and the later one
                // stays here; the set below still knows both.
                c.per_forma[forma_confusa(codice)] = codice;
                c.tutti.insert(codice);
            }
        }
    }
    return c;
}

void ripristina_codici(std::vector<ProdottoPDF>& prodotti, const std::vector<size_t>& trattati,
                       const CodiciOriginale& codici) {
    for (size_t i : trattati) {
        ProdottoPDF& p = prodotti[i];
        const QString codice = p.codforn.trimmed().toUpper();
        // A code the file prints exactly is right as it stands. Without this test it could be
        // swapped for another code of the same form.
        if (codice.isEmpty() || codici.tutti.count(codice)) {
            continue;
        }
        // A product read as ABO1 has the form A801; if the file's code AB01 was stored under that
        // form, the product becomes AB01. With no such form the code stays as read.
        if (const auto trovato = codici.per_forma.find(forma_confusa(codice));
            trovato != codici.per_forma.end()) {
            p.codforn = trovato->second;
        }
    }
}

} // namespace

const std::map<QChar, QChar>& OCR_CONFUSI() {
    static const std::map<QChar, QChar> mappa = {
        {u'O', u'0'}, {u'I', u'1'}, {u'L', u'1'}, {u'S', u'5'},
        {u'B', u'8'}, {u'Z', u'2'}, {u'G', u'6'},
    };
    return mappa;
}

QString forma_confusa(const QString& testo) {
    QString s = testo.toUpper();
    for (QChar& c : s) {
        if (const auto d = OCR_CONFUSI().find(c); d != OCR_CONFUSI().end()) {
            c = d->second;
        }
    }
    return s;
}

std::vector<VoceBarcodeOcr> voci_barcode_originale(PaginaPDF& pagina) {
    std::vector<VoceBarcodeOcr> voci;
    for (const BloccoPDF& blocco : pagina.blocchi().blocks) {
        for (const LineaPDF& linea : blocco.linee) {
            for (const SpanPDF& span : linea.spans) {
                if (!RE_FONT_BARCODE_PDF().match(senza_area_simboli(span.testo)).hasMatch()) {
                    continue;
                }
                // A span from x 50 to 120 with its top at 200 gives a strip from 47 to 123 across
                // and 201 to 214 down. The span's own height plays no part.
                const RettangoloPDF striscia{
                    span.bbox.x0 - MARGINE_STRISCIA, span.bbox.y0 + STRISCIA_DA,
                    span.bbox.x1 + MARGINE_STRISCIA, span.bbox.y0 + STRISCIA_A};
                const QString codice = ean13_da_ritaglio_pagina(pagina, striscia, DPI_FONT_BARCODE);
                if (!codice.isEmpty()) {
                    voci.push_back({(span.bbox.y0 + span.bbox.y1) / 2, codice});
                }
            }
        }
    }
    try {
        const size_t dai_font = voci.size();
        // Drawn barcodes wait in a list of their own, so a failure midway drops them all and
        // leaves the font entries untouched. It also means each is compared with font entries
        // only: two equal drawn ones both stay.
        std::vector<VoceBarcodeOcr> disegnate;
        for (const BarcodePosizionato& b : barcode_disegnati_pdf(pagina, true)) {
            const double centro = (b.y + b.y2) / 2;
            const bool gia_letto = std::any_of(
                voci.begin(), voci.begin() + static_cast<std::ptrdiff_t>(dai_font),
                [&](const VoceBarcodeOcr& v) {
                    // The true centre is compared here, not the raised one, because font entries
                    // are stored at their centre.
                    return v.codice == b.barcode && std::abs(v.altezza - centro) <= STESSO_BARCODE;
                });
            if (!gia_letto) {
                // Bars centred at 110 are entered at 106.
                disegnate.push_back({centro - RIALZO_BARRE, b.barcode});
            }
        }
        voci.insert(voci.end(), disegnate.begin(), disegnate.end());
    } catch (...) {
        // Unreadable drawings: the barcode-font entries stand alone.
    }
    return voci;
}

// Greedy, from the top of the page down: with products at 100 and 110 and a single entry at 108,
// the first product takes it, 8 points away, although the second is nearer.
void assegna_barcode_originale(std::vector<ProdottoPDF>& prodotti,
                               const std::vector<size_t>& della_pagina,
                               const std::vector<VoceBarcodeOcr>& voci) {
    std::vector<size_t> con_cima;
    for (size_t i : della_pagina) {
        if (prodotti[i].y) {
            con_cima.push_back(i);
        }
    }
    // Products with equal tops keep the order they have in `della_pagina`. The dereference relies
    // on the filter above.
    std::stable_sort(con_cima.begin(), con_cima.end(),
                     [&](size_t a, size_t b) { return *prodotti[a].y < *prodotti[b].y; });
    std::vector<bool> presa(voci.size(), false);
    for (size_t i : con_cima) {
        const double cima = *prodotti[i].y;
        std::optional<size_t> scelta;
        double migliore = std::numeric_limits<double>::infinity();
        for (size_t v = 0; v < voci.size(); ++v) {
            const double distanza = std::abs(voci[v].altezza - cima);
            if (!presa[v] && distanza <= DISTANZA_MASSIMA && distanza < migliore) {
                migliore = distanza;
                scelta = v;
            }
        }
        if (scelta) {
            presa[*scelta] = true;
            // Overwrites whatever barcode the product had; a product with no entry in reach keeps
            // its own.
            prodotti[i].barcode = voci[*scelta].codice;
        }
    }
}

void arricchisci_da_originale_pdf(std::vector<ProdottoPDF>& prodotti,
                                  const QString& percorso_originale,
                                  const std::optional<std::vector<int64_t>>& pagine_solo_ocr) {
    std::vector<size_t> trattati;
    for (size_t i = 0; i < prodotti.size(); ++i) {
        if (trattata(prodotti[i], pagine_solo_ocr)) {
            trattati.push_back(i);
        }
    }
    if (trattati.empty() || !libreria_pdf() || percorso_originale.isEmpty() ||
        !QFileInfo::exists(percorso_originale)) {
        return;
    }
    try {
        const std::unique_ptr<DocumentoPDF> documento = DocumentoPDF::apri(percorso_originale);
        // The codes are gathered in full before any product changes, so a page that fails to read
        // here leaves all products as they were.
        ripristina_codici(prodotti, trattati, codici_originale(*documento));
        std::map<int, std::vector<size_t>> per_pagina;
        for (size_t i : trattati) {
            // Product pages count from 1 and document pages from 0, hence the −1 below. A product
            // whose page lies outside the document gets no barcode, but its code has already been
            // through the repair.
            if (prodotti[i].pagina >= 1 && prodotti[i].pagina <= documento->pagine()) {
                per_pagina[prodotti[i].pagina].push_back(i);
            }
        }
        for (const auto& [numero, della_pagina] : per_pagina) {
            assegna_barcode_originale(prodotti, della_pagina,
                                      voci_barcode_originale(documento->pagina(numero - 1)));
        }
    } catch (...) {
        // The products stay as far as they were repaired.
    }
}
