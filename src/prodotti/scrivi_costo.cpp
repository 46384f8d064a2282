#include "cassa/libreria_cassa.h"
#include "cassa/registro_azioni.h"
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "core/voce_azione.h"
#include "piattaforma/xlsx/libro.h"
#include "prodotti/costo.h"
#include "prodotti/logica_editor.h"

#include <QFileInfo>

#include <cmath>

namespace {

// Writes the changed cells of the proposals into the open sheet and gives the log items. Every
// row is checked first: after an undo or a synchronisation a row may hold another product, and
// then nothing is written.
std::vector<VoceAzione> scrivi_celle_costo(Foglio& ws,
                                           const std::vector<const PropostaCosto*>& proposte) {
    for (const PropostaCosto* p : proposte) {
        if (come_testo(ws.valore(p->riga, COL_ID)).trimmed() != p->id.trimmed()) {
            throw ErroreProdottoSpostato(
                QStringLiteral("Il file è cambiato (riga %1, prodotto %2). Rifai l'anteprima.")
                    .arg(p->riga)
                    .arg(p->id));
        }
    }
    std::vector<VoceAzione> voci;
    for (const PropostaCosto* p : proposte) {
        VoceAzione voce;
        voce.id = p->id.trimmed();
        voce.desc = p->desc;
        const Valore costo_prima = ws.valore(p->riga, COL_COSTO);
        const std::optional<double> numero = prezzo_a_numero(costo_prima);
        if (!numero || std::fabs(*numero - p->costo) >= 0.001) {
            voce.imposta_prima(COL_COSTO, costo_prima);
            scrivi_cella_prodotto(ws, p->riga, COL_COSTO, Valore(p->costo));
        }
        const Valore reparto_prima = ws.valore(p->riga, COL_REPARTO_COSTO);
        const QString reparto = p->reparto.trimmed();
        if (come_testo(reparto_prima).trimmed() != reparto) {
            voce.imposta_prima(COL_REPARTO_COSTO, reparto_prima);
            scrivi_cella_prodotto(ws, p->riga, COL_REPARTO_COSTO,
                                  reparto.isEmpty() ? Valore() : Valore(reparto));
        }
        if (!voce.prima.empty()) {
            voci.push_back(std::move(voce));
        }
    }
    return voci;
}

} // namespace

int scrivi_proposte(const std::vector<PropostaCosto>& proposte) {
    std::vector<const PropostaCosto*> con_riga;
    for (const PropostaCosto& p : proposte) {
        if (p.riga > 0) {
            con_riga.push_back(&p);
        }
    }
    if (con_riga.empty()) {
        return 0;
    }
    const QString percorso = percorso_listino_lavoro();
    if (percorso.isEmpty() || !QFileInfo(percorso).isFile()) {
        throw ErroreFile(QStringLiteral("Non trovo il listino."));
    }
    // A backup that cannot be made raises and stops the write. It is a second name of the
    // workbook's file until the workbook is replaced, so every road that leaves the file in
    // place makes it a copy of its own.
    const std::optional<QString> backup = backup_listino_lavoro(ModoBackup::SecondoNome);
    const auto stacca_backup = [&backup] {
        if (backup) {
            rendi_backup_indipendente(*backup);
        }
    };
    std::vector<VoceAzione> voci;
    try {
        Libro wb = apri_libro(percorso);
        Foglio* ws = wb.cerca_foglio(FOGLIO_PRODOTTI);
        if (ws == nullptr) {
            throw ErroreFile(QStringLiteral("In %1 non c'è il foglio Prodotti.")
                                 .arg(QFileInfo(percorso).fileName()));
        }
        voci = scrivi_celle_costo(*ws, con_riga);
        if (voci.empty()) {
            stacca_backup();
            return 0;
        }
        salva_libro(wb, percorso);
    } catch (...) {
        stacca_backup();
        throw;
    }
    const auto n = static_cast<qint64>(voci.size());
    registra_azione(
        frase_n_azione(n, QStringLiteral("Aggiornato costo e reparto costo di 1 prodotto"),
                       QStringLiteral("Aggiornati costo e reparto costo di {n} prodotti")),
        QString(), voci, QStringLiteral("costo"));
    return static_cast<int>(n);
}
