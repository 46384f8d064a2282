/*
 * Turns the rows of price tables drawn with ruling lines into products that carry a public and a
 * reseller price. The tables of a page go one by one through a reader that first locates the
 * columns in the top row, and gives the table up when the name or the public price column is
 * missing. The rows below are then read through those column indexes, where -1 stands for an
 * absent column. The products collect in one list in page order, and nothing is merged on the way.
 */
#include "pdf/lettori/listino_pubblico_iva_pdf.h"

#include "core/prezzi_codici.h"
#include "pdf/documento/pdf_base.h"
#include "pdf/documento/tabelle_pdf.h"
#include "pdf/documento/vocabolario_pdf.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace {

using RE = QRegularExpression;

// The dash is required and the note must close the text: "Crema -- sconto 5%" loses its tail,
// while "Crema sconto 5%" and "Crema - sconto 5% extra" stay whole.
const RE& re_nota_sconto() {
    static const RE re = [] {
        RE r(QStringLiteral(u"\\s*[-–—]{1,2}\\s*sconto\\s*\\d{1,2}\\s*%\\s*$"),
             RE::UseUnicodePropertiesOption | RE::CaseInsensitiveOption);
        r.optimize();
        return r;
    }();
    return re;
}

// The order matters: the columns are searched in this sequence, and the search for Iva reads the
// indexes already found for Pubblico and Rivendita. The last entry is the count that sizes the
// arrays.
enum ColonnaIva { Descrizione, Formato, Pubblico, Rivendita, Iva, N_COLONNE_IVA };

// The words that name each column, found inside the lower-case header cell.
const std::array<QStringList, N_COLONNE_IVA>& parole_colonne() {
    static const std::array<QStringList, N_COLONNE_IVA> p = {
        QStringList{"prodotto", "articolo", "descrizione"},
        QStringList{"contenuto", "formato", "conf"}, QStringList{"pubblico"},
        QStringList{"rivendita", "rivend"}, QStringList{"iva"}};
    return p;
}

// For each column, the first header cell that names it, or -1. The VAT column is never one of
// the price columns: a label such as "Prezzo al pubblico IVA inclusa" names a price, and its VAT
// wording only says how the price is meant.
std::array<int, N_COLONNE_IVA> colonne_intestazione(const std::vector<QString>& intestazione) {
    std::array<int, N_COLONNE_IVA> colonne;
    colonne.fill(-1);
    for (int c = 0; c < N_COLONNE_IVA; ++c) {
        for (size_t i = 0; i < intestazione.size() && colonne[c] < 0; ++i) {
            const int indice = static_cast<int>(i);
            if (c == Iva && (indice == colonne[Pubblico] || indice == colonne[Rivendita]))
                continue;
            if (contiene_voce_pdf(intestazione[i].toLower().simplified(), parole_colonne()[c]))
                colonne[c] = indice;
        }
    }
    return colonne;
}

// Gives an empty text for a column that was not found (-1) and for a row too short to reach the
// column, so callers can pass an index unchecked.
QString cella_iva(const std::vector<QString>& riga, int indice) {
    if (indice < 0 || static_cast<size_t>(indice) >= riga.size())
        return {};
    return riga[static_cast<size_t>(indice)];
}

void leggi_tabella(const TabellaPdf& tabella, int pagina, std::vector<ProdottoPDF>& prodotti) {
    std::vector<std::vector<QString>> righe = testi_tabella(tabella);
    // A header and at least two more rows are needed to go on.
    if (righe.size() < 3)
        return;
    for (auto& riga : righe) {
        for (QString& c : riga)
            c = c.trimmed();
    }
    const std::vector<QString>& intestazione = righe.front();
    const std::array<int, N_COLONNE_IVA> col = colonne_intestazione(intestazione);
    if (col[Descrizione] < 0 || col[Pubblico] < 0)
        return;
    // Whether VAT is included is taken from the header label, so it is read once here and copied
    // to the prices of the whole column.
    const std::optional<bool> iva_pubblico =
        qualificatori_etichetta_pdf(cella_iva(intestazione, col[Pubblico])).iva_inclusa;
    const std::optional<bool> iva_rivendita =
        col[Rivendita] < 0
            ? std::nullopt
            : qualificatori_etichetta_pdf(cella_iva(intestazione, col[Rivendita])).iva_inclusa;
    for (size_t r = 1; r < righe.size(); ++r) {
        const std::vector<QString>& riga = righe[r];
        QString desc = cella_iva(riga, col[Descrizione]);
        if (desc.size() < 2)
            continue;
        desc = senza_nota_sconto_pdf(desc);
        const std::optional<double> pubblico = prezzo_cella_pdf(cella_iva(riga, col[Pubblico]));
        const std::optional<double> rivendita =
            col[Rivendita] < 0 ? std::nullopt : prezzo_cella_pdf(cella_iva(riga, col[Rivendita]));
        // Presence decides, not value: a public price read as 0 still becomes the main price, but
        // it stays out of the list below, which takes positive amounts only.
        const std::optional<double> prezzo = pubblico ? pubblico : rivendita;
        if (!prezzo)
            continue;
        std::vector<PrezzoPDF> prezzi;
        if (pubblico && *pubblico > 0)
            prezzi.push_back({.valore = *pubblico,
                              .ruolo = QStringLiteral("pubblico"),
                              .iva_inclusa = iva_pubblico,
                              .qta_min = std::nullopt});
        if (rivendita && *rivendita > 0)
            prezzi.push_back({.valore = *rivendita,
                              .ruolo = QStringLiteral("rivendita"),
                              .iva_inclusa = iva_rivendita,
                              .qta_min = std::nullopt});
        ProdottoPDF p;
        p.desc = primi_caratteri_pdf(desc, MAX_DESC_PDF);
        p.prezzo = prezzo;
        p.formato = cella_iva(riga, col[Formato]);
        p.pagina = pagina;
        p.iva = col[Iva] < 0 ? QString() : normalizza_iva(Valore(cella_iva(riga, col[Iva])));
        p.sicurezza = QStringLiteral("media");
        p.prezzi = std::move(prezzi);
        prodotti.push_back(std::move(p));
    }
}

} // namespace

QString senza_nota_sconto_pdf(const QString& desc) {
    QString r = desc;
    r.remove(re_nota_sconto());
    return r.trimmed();
}

std::vector<ProdottoPDF> prodotti_da_listino_pubblico_iva_pdf(DocumentoPDF& documento) {
    std::vector<ProdottoPDF> prodotti;
    for (int n = 0; n < documento.pagine(); ++n) {
        for (const TabellaPdf& t : tabelle_pagina(documento.pagina(n), MetodoTabelle::Linee))
            leggi_tabella(t, n + 1, prodotti);
    }
    return prodotti;
}
