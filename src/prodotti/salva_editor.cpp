/*
 * Writes the products changed in the editor back to the workbooks they came from.
 * LogicaEditor::salva groups the changed records by file and, once the user agrees, takes each
 * file through backup, row check, write, action log and clearing of the pending marks. The log
 * must come before the clearing, because it reads the previous values that the clearing removes. A
 * file that cannot be saved keeps its changes pending and does not stop the files after it.
 */
#include "prodotti/logica_editor.h"

#include "cassa/libreria_cassa.h"
#include "cassa/registro_azioni.h"
#include "catalogo/contesto.h"
#include "core/avvisi_cartella.h"
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "core/voce_azione.h"
#include "piattaforma/xlsx/libro.h"

#include <QFileInfo>

namespace {

// The dated copy made before a workbook of products is rewritten. The working workbook's goes
// to Backup, as a second name of its file where the folder allows it, since the save replaces
// the file in one step (then `secondo_nome` is true); any other file's to the data folder. A
// copy that cannot be made stops the write.
struct BackupSalvataggio {
    std::optional<QString> percorso;
    bool secondo_nome = false;
};

// The mode follows from whether the path is the working workbook itself; outside the till's files
// an empty path from crea_backup becomes an ErroreBackup, so salva_file never gets as far as
// writing.
BackupSalvataggio backup_prima_del_salvataggio(const QString& percorso) {
    BackupSalvataggio b;
    if (e_file_cassa(percorso)) {
        b.secondo_nome = stessa_voce(percorso, percorso_listino_lavoro());
        b.percorso =
            backup_listino_lavoro(b.secondo_nome ? ModoBackup::SecondoNome : ModoBackup::Copia);
        return b;
    }
    b.percorso = crea_backup(percorso);
    if (!b.percorso) {
        throw ErroreBackup(0, QStringLiteral("Non sono riuscito a salvare la copia di sicurezza di "
                                             "%1, quindi non l'ho modificato.")
                                  .arg(QFileInfo(percorso).fileName()));
    }
    return b;
}

// Works on a freshly opened workbook and saves once at the end, so an exception in the checks or
// while the cells are being set leaves the file on disk as it was.
void scrivi_prodotti_cambiati(const QString& percorso,
                              const std::vector<const RecordProdotto*>& records) {
    Libro wb = apri_libro(percorso);
    Foglio* ws = wb.cerca_foglio(FOGLIO_PRODOTTI);
    if (ws == nullptr) {
        throw ErroreFile(QStringLiteral("In %1 non c'è il foglio Prodotti.")
                             .arg(QFileInfo(percorso).fileName()));
    }
    // Every row is checked before any cell is written.
    for (const RecordProdotto* r : records) {
        // The row number dates from the loading. If a row has since been inserted above a product
        // loaded at row 12, row 12 now holds another ID, and writing there would change the wrong
        // product.
        if (come_testo(ws->valore(r->riga, COL_ID)) != r->id) {
            throw ErroreProdottoSpostato(
                QStringLiteral("Il file è stato modificato dopo il caricamento (riga %1, prodotto "
                               "%2). Ricarica i prodotti.")
                    .arg(r->riga)
                    .arg(r->id));
        }
    }
    static const Valore nulla;
    for (const RecordProdotto* r : records) {
        for (const int i : r->mod) {
            // `mod` holds zero-based positions in `v`, while sheet columns count from one:
            // position 4 goes to column 5. A position past the end of a short `v` is written as an
            // empty value.
            const auto indice = static_cast<std::size_t>(i);
            scrivi_cella_prodotto(*ws, r->riga, i + 1, indice < r->v.size() ? r->v[indice] : nulla);
        }
    }
    salva_libro(wb, percorso);
}

// The program's own errors carry a text ready for the user; for the others the bytes of what() are
// read as UTF-8.
QString testo_errore_salvataggio(const std::exception& e) {
    if (const auto* v = dynamic_cast<const ErroreVelmora*>(&e)) {
        return v->testo();
    }
    return QString::fromUtf8(e.what());
}

} // namespace

// The backup comes first, so a failure there leaves the workbook untouched. The exception is
// passed on, and the caller decides how to report it.
void salva_file(const QString& percorso, const std::vector<const RecordProdotto*>& records) {
    const BackupSalvataggio backup = backup_prima_del_salvataggio(percorso);
    try {
        scrivi_prodotti_cambiati(percorso, records);
    } catch (...) {
        // The workbook was not replaced: its backup must not stay a second name of it.
        if (backup.secondo_nome && backup.percorso) {
            rendi_backup_indipendente(*backup.percorso);
        }
        throw;
    }
}

// Call it after a successful write and before `mod` and `prima` are cleared, since both are read
// here. Each product lands in at most one of three lists, and each list that is not empty becomes
// one logged action.
void registra_salva_editor(const std::vector<const RecordProdotto*>& records) {
    std::vector<VoceAzione> eliminati;
    std::vector<VoceAzione> ripristinati;
    std::vector<VoceAzione> modificati;
    static const Valore nulla;
    for (const RecordProdotto* r : records) {
        VoceAzione voce;
        voce.id = r->id;
        voce.desc = come_testo(r->v.size() > 1 ? r->v[1] : nulla);
        bool solo_eliminazione = true;
        for (const int i : r->mod) {
            // `prima` is keyed by sheet column, one more than the position in `mod`. A changed
            // cell with no recorded previous value is left out of the log.
            const auto prima = r->prima.find(i + 1);
            if (prima == r->prima.end()) {
                continue;
            }
            voce.imposta_prima(i + 1, prima->second);
            // Stays true only while every logged column is the deletion mark: a product with both
            // its mark and its price changed counts as modified.
            solo_eliminazione = solo_eliminazione && i + 1 == COL_DA_ELIMINARE;
        }
        // Must precede the sorting: with nothing recorded `solo_eliminazione` is still true, and
        // the product would be logged as marked or restored.
        if (voce.prima.empty()) {
            continue;
        }
        if (!solo_eliminazione) {
            // Only the mark changed, so its present value tells whether it was set or taken away.
            modificati.push_back(std::move(voce));
        } else if (e_da_eliminare_valore(
                       r->v.size() >= COL_DA_ELIMINARE ? r->v[COL_DA_ELIMINARE - 1] : nulla)) {
            eliminati.push_back(std::move(voce));
        } else {
            ripristinati.push_back(std::move(voce));
        }
    }
    const auto registra = [](const std::vector<VoceAzione>& voci, const QString& titolo,
                             const QString& tipo) {
        if (voci.empty()) {
            return;
        }
        QStringList nomi;
        for (const VoceAzione& v : voci) {
            nomi << v.desc;
        }
        registra_azione(titolo, dettaglio_nomi_azione(nomi), voci, tipo);
    };
    registra(eliminati, QStringLiteral("Segnato da eliminare"), QStringLiteral("eliminati"));
    registra(ripristinati, QStringLiteral("Tolta l'eliminazione"), QStringLiteral("ripristinati"));
    registra(modificati,
             frase_n_azione(static_cast<qint64>(modificati.size()),
                            QStringLiteral("Modificato 1 prodotto"),
                            QStringLiteral("Modificati {n} prodotti")),
             QStringLiteral("modifiche"));
}

// Returns true when at least one file was saved: with two files and one failure the user sees the
// warning and the caller still gets true.
bool LogicaEditor::salva(Contesto& ctx) {
    const std::vector<RecordProdotto*> cambiati = modificati();
    if (cambiati.empty()) {
        messagebox().showinfo(QStringLiteral("Nessuna modifica"),
                              QStringLiteral("Non ci sono modifiche da salvare."));
        return false;
    }
    std::vector<std::pair<QString, std::vector<RecordProdotto*>>> per_file;
    for (RecordProdotto* r : cambiati) {
        // Groups keep the order in which their files first appear, and each file gets a single
        // backup and a single write however many products it holds.
        auto gruppo = std::find_if(per_file.begin(), per_file.end(),
                                   [r](const auto& g) { return g.first == r->file; });
        if (gruppo == per_file.end()) {
            per_file.emplace_back(r->file, std::vector<RecordProdotto*>{});
            gruppo = std::prev(per_file.end());
        }
        gruppo->second.push_back(r);
    }
    const QString nome = nome_listino();
    const bool procedi = messagebox().askyesno(
        QStringLiteral("Conferma salvataggio"),
        QStringLiteral("Stai per modificare %1 prodotti in %2.\n\nPrima viene fatta una copia di "
                       "sicurezza datata in Backup.\n\nProcedo?")
            .arg(cambiati.size())
            .arg(nome));
    if (!procedi) {
        return false;
    }
    int salvati = 0;
    QStringList errori;
    for (const auto& [file, gruppo] : per_file) {
        const QString nome_file = QFileInfo(file).fileName();
        ctx.stato(QStringLiteral("Salvataggio di %1...").arg(nome_file), STATO_ATTESA);
        // A vector of pointers to mutable records does not convert to one of pointers to const, so
        // the list is built anew; `gruppo` stays mutable for the clearing below.
        const std::vector<const RecordProdotto*> da_scrivere(gruppo.begin(), gruppo.end());
        try {
            // Each failure is noted and the loop goes on. The `continue` skips the log and the
            // clearing, which is what keeps that file's changes pending.
            salva_file(file, da_scrivere);
        } catch (const ErrorePermessi&) {
            errori << nome_file + QStringLiteral(": ") +
                          avviso_permesso(
                              QStringLiteral("accesso bloccato dal Mac o file aperto in Excel."));
            continue;
        } catch (const std::exception& e) {
            errori << nome_file + QStringLiteral(": ") + testo_errore_salvataggio(e);
            continue;
        }
        registra_salva_editor(da_scrivere);
        for (RecordProdotto* r : gruppo) {
            r->mod.clear();
            r->prima.clear();
        }
        ++salvati;
    }
    try {
        ctx.dati_cambiati();
    } catch (...) {
        // The files are written; a failed re-read only leaves the window's figures behind.
    }
    if (!errori.isEmpty()) {
        messagebox().showwarning(
            QStringLiteral("Salvataggio con problemi"),
            QStringLiteral("File salvati correttamente: %1\n\nProblemi:\n%2\n\nLe modifiche dei "
                           "file non salvati sono ancora in sospeso.")
                .arg(salvati)
                .arg(errori.join(QLatin1Char('\n'))));
    } else {
        QString testo = QStringLiteral("Modifiche salvate in %1.").arg(nome);
        if (in_modalita_cassa()) {
            testo += QStringLiteral(" Quando hai finito, apri «Esporta per Cassa in Cloud».");
        }
        messagebox().showinfo(QStringLiteral("Completato"), testo);
    }
    return salvati > 0;
}
