/*
 * Reads the working workbook into an index of product IDs, barcodes and brand tags, sorts rows of
 * the service against that index, and writes product rows into a `Prodotti` sheet. The comparison
 * only reads the index, so its answers hold for the workbook as it stood when the index was built.
 * Appending hands each row to scrivi_valori_prodotto, which turns code values into text and skips
 * a row that already holds the same cells; the workbook is saved once, after the last row.
 */
#include "cassa/libreria_cassa.h"

#include "catalogo/archivio_anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "piattaforma/xlsx/libro.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Empty text counts as no value, but text made only of blanks does count. A row without cells
// passes too, because std::all_of is true on an empty range.
bool riga_senza_valori(const RigaValori& riga) {
    return std::all_of(riga.begin(), riga.end(), [](const Valore& v) {
        return v.vuoto() || (v.e_testo() && v.testo().isEmpty());
    });
}

// Only the file name is compared, not the folder, so a file elsewhere bearing one of these names
// also counts as a working workbook.
bool nome_di_listino_lavoro(const QString& percorso) {
    const QString nome = QFileInfo(percorso).fileName();
    return nome == NOME_FILE_CASSA || nome == NOME_FILE_CASSA_VECCHIO ||
           nome == NOME_FILE_STANDALONE;
}

} // namespace

// No path, no file or no `Prodotti` sheet gives the empty index with `non_letti` empty; only an
// exception while opening or reading puts the name there, which lets callers tell "nothing yet"
// from "could not be read".
IndiceLibreria indice_libreria() {
    IndiceLibreria indice;
    const QString percorso = percorso_listino_lavoro();
    if (percorso.isEmpty() || !QFileInfo(percorso).isFile()) {
        return indice;
    }
    const int colonna_marchio = col_marchio();
    // Filled apart from `indice`, so that an exception half way drops the partial counts and sets
    // together.
    IndiceLibreria letto;
    try {
        Libro libro = apri_libro(percorso, OpzioniApertura{.modo = ModoApertura::Flusso});
        const int posizione = libro.indice_foglio(FOGLIO_PRODOTTI);
        if (posizione < 0) {
            return indice;
        }
        LettoreRighe righe = libro.foglio(posizione).righe();
        while (righe.prossima()) {
            if (righe.numero() == 1) {
                continue;
            }
            const RigaValori& riga = righe.valori();
            if (riga_senza_valori(riga)) {
                continue;
            }
            ++letto.n;
            const QString id = riga.empty() ? QString() : come_testo(riga[0]);
            if (!id.isEmpty()) {
                letto.ids.insert(id);
            }
            // Index 28 is column 29, barcode 1. When two rows share a barcode the later one's ID
            // replaces the earlier; a row without an ID still registers its barcode, under the
            // empty ID.
            if (riga.size() >= 29 && codice_valido(riga[28])) {
                letto.barcodes.insert(pulisci_codice(riga[28]), id);
            }
            // A column number below 1 means there is no brand column to read, and then `marchi`
            // stays empty.
            if (colonna_marchio >= 1 && static_cast<int>(riga.size()) >= colonna_marchio) {
                const Valore& marchio = riga[static_cast<std::size_t>(colonna_marchio - 1)];
                const QString testo = marchio.vuoto() ? QString() : testo_valore(marchio).trimmed();
                if (!testo.isEmpty()) {
                    ++letto.marchi[testo];
                }
            }
        }
    } catch (const std::exception&) {
        // A workbook read half way is no index: the caller is told it could not be read.
        indice.non_letti << QFileInfo(percorso).fileName();
        return indice;
    }
    return letto;
}

// Each row lands in exactly one outcome. The index is not extended along the way, so rows are
// judged against the workbook and not against each other: two rows with the same unknown ID and no
// barcode clash both come out as new.
ConfrontoProdottiCassa confronta_prodotti_cassa(const std::vector<RigaValori>& righe_cassa,
                                                const IndiceLibreria& indice) {
    ConfrontoProdottiCassa esito;
    for (const RigaValori& riga : righe_cassa) {
        const QString id = riga.empty() ? QString() : come_testo(riga[0]);
        if (id.isEmpty()) {
            ++esito.senza_id;
            continue;
        }
        QString barcode;
        if (riga.size() >= 29 && codice_valido(riga[28])) {
            barcode = pulisci_codice(riga[28]);
        }
        // The ID is tested before the barcode: a row whose ID is known goes to `gia` even when its
        // barcode belongs to another product.
        if (indice.ids.contains(id)) {
            esito.gia.push_back(riga);
            continue;
        }
        if (!barcode.isEmpty()) {
            const auto altro = indice.barcodes.constFind(barcode);
            if (altro != indice.barcodes.constEnd() && *altro != id) {
                esito.doppi_barcode.push_back({id, barcode, *altro});
                continue;
            }
        }
        esito.nuovi.push_back(riga);
    }
    return esito;
}

namespace {

// A code column's value goes in as its text (and gets the text format); the rest as it comes.
bool come_codice(int colonna, const Valore& valore) {
    // Empty values are excluded so that a blank code column stays an empty cell instead of
    // becoming a text cell.
    return colonna_testo_prodotti(colonna) && !valore.vuoto() &&
           !(valore.e_testo() && valore.testo().isEmpty());
}

} // namespace

void scrivi_cella_prodotto(Foglio& ws, int riga, int colonna, const Valore& valore) {
    if (come_codice(colonna, valore)) {
        ws.imposta_testo(riga, colonna, come_testo(valore));
    } else {
        ws.imposta(riga, colonna, valore);
    }
}

namespace {

// True when `riga` of `ws` already holds exactly `celle` (same kinds and values, the text
// format on the cells that need it, nothing where they are empty).
bool riga_gia_uguale(const Foglio& ws, int riga, const RigaValori& attuale, const RigaValori& celle,
                     const std::vector<bool>& testo) {
    if (!ws.unioni().empty()) {
        return false; // covered cells read as empty: the row cannot be compared by its values
    }
    static const Valore nulla;
    for (std::size_t i = 0; i < celle.size(); ++i) {
        // Cells past the end of `attuale` compare as empty: a row of 40 cells still equals 50 new
        // ones when the last ten are empty.
        if (!(celle[i] == (i < attuale.size() ? attuale[i] : nulla))) {
            return false;
        }
        // Equal text is not enough: a code cell lacking the text format makes the row count as
        // different, so it is rewritten with the format.
        if (testo[i] && !ws.stile(riga, static_cast<int>(i) + 1).formato_testo()) {
            return false;
        }
    }
    return true;
}

} // namespace

bool scrivi_valori_prodotto(Foglio& ws, int riga, const RigaValori& valori, int larghezza) {
    const RigaValori attuale = ws.riga(riga);
    return scrivi_valori_prodotto(ws, riga, valori, larghezza, &attuale);
}

bool scrivi_valori_prodotto(Foglio& ws, int riga, const RigaValori& valori, int larghezza,
                            const RigaValori* attuale, int riga_prima) {
    // Sizing by `larghezza` both cuts and pads: with width 3, five values lose the last two, while
    // two values leave the third cell empty. A negative width becomes 0. `testo` runs parallel to
    // `celle` and marks the cells that need the text format.
    RigaValori celle(static_cast<std::size_t>(std::max(larghezza, 0)));
    std::vector<bool> testo(celle.size(), false);
    for (std::size_t i = 0; i < celle.size() && i < valori.size(); ++i) {
        const int colonna = static_cast<int>(i) + 1;
        if (come_codice(colonna, valori[i])) {
            celle[i] = Valore(come_testo(valori[i]));
            testo[i] = true;
        } else {
            celle[i] = valori[i];
        }
    }
    // Rewriting a whole catalogue where a few products changed would mostly write back what is
    // there: a row already holding these cells is left as it is.
    if (attuale && riga_gia_uguale(ws, riga, *attuale, celle, testo)) {
        return false;
    }
    ws.imposta_riga(riga, celle, testo, riga_prima);
    return true;
}

// The order matters: backup, open, find the free row, write, save. An exception at any step before
// the save leaves the file at `percorso` as it was.
int accoda_righe_prodotti(const QString& percorso, const QStringList& intestazione,
                          const std::vector<RigaValori>& righe) {
    const QStringList titoli = intestazione.isEmpty() ? intestazione_prodotti() : intestazione;
    QDir().mkpath(QFileInfo(percorso).absolutePath());

    Libro wb = [&] {
        if (QFileInfo(percorso).isFile()) {
            // The copy comes before anything is opened: a failed backup stops the write.
            if (nome_di_listino_lavoro(percorso)) {
                backup_listino_lavoro();
            } else {
                crea_backup(percorso);
            }
            return apri_libro(percorso);
        }
        Libro nuovo = nuovo_libro({FOGLIO_PRODOTTI});
        Foglio& ws = nuovo.foglio(0);
        for (int c = 0; c < titoli.size(); ++c) {
            ws.imposta(1, c + 1, titoli[c]);
            ws.applica_stile(1, c + 1, stile_intestazione());
        }
        return nuovo;
    }();
    // A workbook without a `Prodotti` sheet receives the rows in its first sheet.
    Foglio* trovato = wb.cerca_foglio(FOGLIO_PRODOTTI);
    Foglio& ws = trovato ? *trovato : wb.foglio(0);
    int riga_foglio = prossima_riga_libera(ws);
    assicura_fogli_anagrafica_in_wb(wb);

    // The width covers the sheet's last used column as well as the titles: 50 titles in a sheet
    // used up to column 53 give 53. Values beyond that width are not written.
    const int larghezza = std::max(static_cast<int>(titoli.size()), ws.ultima_colonna());
    for (const RigaValori& riga : righe) {
        scrivi_valori_prodotto(ws, riga_foglio, riga, larghezza);
        // The row number advances even when scrivi_valori_prodotto reports nothing written, so a
        // fully empty product row still takes up its place.
        ++riga_foglio;
    }
    salva_libro(wb, percorso);
    return static_cast<int>(righe.size());
}
