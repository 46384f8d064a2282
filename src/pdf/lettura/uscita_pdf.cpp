/*
 * Turns a finished reading into what the user needs next: groups of products that share a barcode,
 * a short label for each candidate, and an Excel workbook. The functions share no state, and the
 * only one that touches the disk is scrivi_excel_da_pdf, which takes its file name from
 * nome_excel_da_pdf. Group positions are indices into the span passed in, so they hold only while
 * that list keeps its order and length.
 */
#include "pdf/lettura/uscita_pdf.h"

#include "core/numeri.h"
#include "core/salvataggi.h"
#include "piattaforma/temporanei.h"
#include "piattaforma/xlsx/libro.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <map>

namespace {

const QString CARTELLA_LISTINI = QStringLiteral("Velmora_listini");
const QString FOGLIO_LISTINO = QStringLiteral("Listino");

void testo_se_pieno(Foglio& foglio, int riga, int colonna, const QString& testo) {
    if (!testo.isEmpty())
        foglio.imposta(riga, colonna, Valore(testo));
}

} // namespace

std::vector<GruppoBarcodePDF> gruppi_barcode_doppioni_pdf(std::span<const ProdottoPDF> prodotti) {
    std::vector<GruppoBarcodePDF> gruppi;
    // Maps a barcode to its slot in gruppi. Slots stay right during the loop because groups are
    // only appended there.
    std::map<QString, size_t> indice;
    for (size_t i = 0; i < prodotti.size(); ++i) {
        const QString chiave = prodotti[i].barcode.trimmed();
        if (chiave.isEmpty())
            continue;
        // The size is taken before the push, so a new key records the slot its group is about to
        // fill. Barcodes A, B, A get slots 0, 1, 0, and group A ends with positions 0 and 2.
        auto [it, nuovo] = indice.try_emplace(chiave, gruppi.size());
        if (nuovo)
            gruppi.push_back({chiave, {}});
        gruppi[it->second].posizioni.push_back(i);
    }
    // This erase shifts the slots held in indice, so it must come after the last lookup.
    std::erase_if(gruppi, [](const GruppoBarcodePDF& g) { return g.posizioni.size() < 2; });
    return gruppi;
}

QString etichetta_scelta_pdf(const ProdottoPDF& prodotto) {
    QStringList parti;
    const QString desc = prodotto.desc.trimmed();
    if (!desc.isEmpty())
        parti << desc;
    if (prodotto.prezzo)
        parti << testo_decimali(*prodotto.prezzo, 2).replace(QLatin1Char('.'), QLatin1Char(',')) +
                     QStringLiteral(" €");
    // Page 0 stands for a product without a page.
    if (prodotto.pagina != 0)
        parti << QStringLiteral("pagina %1").arg(prodotto.pagina);
    return parti.join(QStringLiteral("  ·  "));
}

QString nome_excel_da_pdf(const QString& origine) {
    const QString nome = QFileInfo(origine).fileName();
    // Only the last point counts: "listino.2024.pdf" becomes "listino.2024_da_pdf.xlsx".
    const qsizetype punto = nome.lastIndexOf(QLatin1Char('.'));
    // A name that only begins or ends with a point (".listino", "listino.") has no extension.
    QString radice = punto > 0 && punto < nome.size() - 1 ? nome.left(punto) : nome;
    // Reached when the path has no file name at all, as with an empty path or one ending in a
    // slash.
    if (radice.isEmpty())
        radice = QStringLiteral("listino");
    return radice + QStringLiteral("_da_pdf.xlsx");
}

QString scrivi_excel_da_pdf(const RisultatoLetturaPDF& lettura) {
    const std::vector<ProdottoPDF>& prodotti = lettura.prodotti;
    // The same flag decides both the title and the cells of column 7, so the two cannot disagree.
    const bool con_iva = std::any_of(prodotti.begin(), prodotti.end(), [](const ProdottoPDF& p) {
        return p.iva && !p.iva->isEmpty();
    });
    QStringList titoli = {
        QStringLiteral("Descrizione"), QStringLiteral("Prezzo"),
        QStringLiteral("Barcode"),     QStringLiteral("Codice prodotto fornitore"),
        QStringLiteral("Marchio"),     QStringLiteral("Formato")};
    if (con_iva)
        titoli << QStringLiteral("IVA");

    Libro libro = nuovo_libro({FOGLIO_LISTINO});
    Foglio& foglio = libro.foglio(0);
    for (int c = 0; c < titoli.size(); ++c)
        foglio.imposta(1, c + 1, Valore(titoli[c]));
    // Row 1 holds the titles. The loop increments before writing, so the first product goes to row
    // 2.
    int riga = 1;
    ModificaStile testo;
    testo.formato_numero = FORMATO_TESTO;
    for (const ProdottoPDF& p : prodotti) {
        ++riga;
        testo_se_pieno(foglio, riga, 1, p.desc);
        if (p.prezzo)
            foglio.imposta(riga, 2, Valore(*p.prezzo));
        // Codes and barcodes stay texts, leading zeros and all, even in the empty cells.
        foglio.imposta_testo(riga, 3, p.barcode);
        foglio.imposta_testo(riga, 4, p.codforn);
        foglio.applica_stile(riga, 3, testo);
        foglio.applica_stile(riga, 4, testo);
        testo_se_pieno(foglio, riga, 5, p.marchio);
        testo_se_pieno(foglio, riga, 6, p.formato);
        if (con_iva && p.iva)
            testo_se_pieno(foglio, riga, 7, *p.iva);
    }

    const QString cartella = cartella_temporanea(CARTELLA_LISTINI);
    // Only the file name of origine counts: lists of the same name from two folders share one
    // path, and the later replaces the earlier.
    const QString percorso = QDir(cartella).filePath(nome_excel_da_pdf(lettura.origine));
    salva_libro(libro, percorso);
    return percorso;
}
