/*
 * Builds the product rows, records and workbooks that the stock tests share. A row holds one value
 * per master column, at the column number minus one, and the same row can become a record in
 * memory or a line of a saved workbook. The file port double notes what a save dialog was given,
 * then lets its base class answer.
 */
#include "magazzino_prova.h"

#include "core/fogli_cassa.h"
#include "core/layout_master.h"
#include "core/salvataggi.h"
#include "piattaforma/xlsx/libro.h"

RigaValori riga_magazzino(const QString& id, const QString& desc, const QString& barcode,
                          const Valore& gestito, const Valore& soglia, const Valore& qta) {
    RigaValori r(N_COLONNE_PRODOTTI);
    r[COL_ID - 1] = Valore(id);
    r[COL_DESCRIZIONE - 1] = Valore(desc);
    // Without a barcode the cell keeps its default value and does not become an empty text.
    if (!barcode.isEmpty()) {
        r[COL_BARCODE - 1] = Valore(barcode);
    }
    r[COL_MAGAZZINO - 1] = gestito;
    r[COL_SOGLIA - 1] = soglia;
    r[COL_QTA - 1] = qta;
    return r;
}

RecordProdotto record_magazzino(const RigaValori& valori, int riga, const QString& percorso) {
    return record_prodotto(percorso, riga, valori);
}

void scrivi_libro_magazzino(const QString& percorso, const std::vector<RigaValori>& righe) {
    Libro wb = nuovo_libro({QStringLiteral("Aliquote IVA"), QStringLiteral("Prodotti")});
    wb.foglio(0).imposta_riga(1, {Valore("ID"), Valore("Tasso %")});
    wb.foglio(0).imposta_riga(2, {Valore("v22"), Valore(22)});
    Foglio& p = wb.foglio(1);
    RigaValori titoli;
    for (int c = 1; c <= N_COLONNE_PRODOTTI; ++c) {
        titoli.emplace_back(QStringLiteral("Colonna %1").arg(c));
    }
    p.imposta_riga(1, titoli);
    // The flags use the same zero-based positions as the values of a row.
    std::vector<bool> testo(N_COLONNE_PRODOTTI, false);
    for (const int c : COLONNE_TESTO_PRODOTTI) {
        testo[static_cast<std::size_t>(c - 1)] = true;
    }
    // Row 1 holds the titles, so the first product lands on row 2, which is also the default row
    // of record_magazzino().
    int n = 2;
    for (const RigaValori& r : righe) {
        p.imposta_riga(n++, r, testo);
    }
    salva_libro(wb, percorso);
}

QString FileSalvataggioFinti::asksaveasfilename(const QString& t, const QString& nome,
                                                const QString& c, const QString& est,
                                                const TipiFile& tipi_file) {
    proposti << nome;
    cartelle << c;
    filtri.push_back(tipi_file);
    return FileFinti::asksaveasfilename(t, nome, c, est, tipi_file);
}
