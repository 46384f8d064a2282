/*
 * Writes the small workbooks that the smart import's tests read back from disk, and builds the
 * environment they pass to its jobs.
 */
#include "importazione/aiuti_smart.h"

#include "core/layout_master.h"
#include "core/salvataggi.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ean_di_prova.h"

#include <memory>

void scrivi_foglio(const QString& percorso, const QString& nome,
                   const std::vector<std::vector<Valore>>& righe) {
    Libro wb = nuovo_libro({nome});
    Foglio& f = wb.foglio(0);
    for (int r = 0; r < static_cast<int>(righe.size()); ++r) {
        for (int c = 0; c < static_cast<int>(righe[r].size()); ++c) {
            // The vectors count from 0 and the sheet from 1; rows may have different lengths.
            f.imposta(r + 1, c + 1, righe[r][c]);
        }
    }
    salva_libro(wb, percorso);
}

void scrivi_master(const QString& percorso, const std::vector<ProdottoMaster>& prodotti) {
    Libro wb = nuovo_libro({"Prodotti"});
    Foglio& f = wb.foglio(0);
    const QStringList titoli = intestazione_prodotti();
    for (int c = 0; c < titoli.size(); ++c) {
        f.imposta(1, c + 1, Valore(titoli.at(c)));
    }
    int riga = 2;
    for (const ProdottoMaster& p : prodotti) {
        f.imposta(riga, COL_ID, Valore(p.id));
        f.imposta(riga, COL_DESCRIZIONE, Valore(p.desc));
        f.imposta(riga, 22, p.prezzo);
        // Codes go in as text: a number cell would drop the leading zero of "012345678".
        f.imposta_testo(riga, COL_BARCODE, p.barcode);
        f.imposta_testo(riga, COL_BARCODE_2, p.minsan);
        f.imposta_testo(riga, COL_CODICE_FORNITORE, p.codforn);
        ++riga;
    }
    salva_libro(wb, percorso);
}

QString ean(const QString& dodici) {
    // For "800123400001" the weights 1 and 3 in turn give 29, so the digit that reaches 30 is 1.
    return con_cifra_controllo(dodici);
}

AmbienteSmart ambiente_prova(const QString& master, bool minsan_sempre) {
    Config cfg = config_predefinita();
    cfg["minsan_sempre"] = minsan_sempre;
    // The shared parts are const, so a test that needs registries replaces the whole pointer.
    return {std::make_shared<const Config>(std::move(cfg)), std::make_shared<const Anagrafiche>(),
            std::make_shared<const DatiMaster>(), master};
}
