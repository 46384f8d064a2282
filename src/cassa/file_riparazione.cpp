/*
 * Writes product workbooks to upload so that the service goes back to an earlier state: that of a
 * whole backup, or that before one recorded operation. Both flows read product rows with the same
 * options, work out the rows to send, ask, write them into a new export folder, record the repair
 * and finally show what was written. The result is the folder path, or null when the flow stopped
 * before a file was ready. The computed result is consumed in pieces, rows into the file and then
 * items and details into the register, so counts and texts drawn from it are taken before each
 * move.
 */
#include "cassa/file_riparazione.h"

#include "cassa/esporta_cassa.h"
#include "cassa/fotografia.h"
#include "cassa/libro_import.h"
#include "cassa/registro_azioni.h"
#include "cassa/righe_export.h"
#include "cassa/ritorno_backup.h"
#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/contesto.h"
#include "core/avvisi_cartella.h"
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "piattaforma/errori.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {

const QString TITOLO_RITORNO = QStringLiteral("Torna a un backup");
const QString TITOLO_ANNULLAMENTO = QStringLiteral("Esporta annullamento");
const QString FRASE_MAC = QStringLiteral("Accesso bloccato dal Mac o file aperto in Excel.");

// The exception text is read as UTF-8, so a message with accented letters must be encoded that way
// to show correctly.
QString testo_errore_riparazione(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// A failure of a repair flow: a refused access gets the short permission status and
// "Accesso negato", anything else `stato_errore` and "Errore" with its text.
void errore_flusso(Contesto& ctx, const std::exception& e, const QString& stato_errore) {
    // The pointer form of the cast gives null for other errors instead of throwing. It depends on
    // the callers catching by reference, which keeps the derived type.
    if (dynamic_cast<const ErrorePermessi*>(&e) != nullptr) {
        ctx.stato(avviso_permesso(FRASE_MAC), STATO_ROSSO);
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
        return;
    }
    ctx.stato(stato_errore, STATO_ROSSO);
    messagebox().showerror(QStringLiteral("Errore"), testo_errore_riparazione(e));
}

// An empty list stands for "titles unknown", which the backup flow tests to decide whether it must
// line up the columns itself. The titles are copied out because the pointer refers to the local
// map.
QStringList titoli_modello_prodotti() {
    const auto modello = intestazioni_template();
    const QStringList* titoli = modello.trova(FOGLIO_PRODOTTI);
    return titoli ? *titoli : QStringList{};
}

// Product rows with the marked ones, laid out under the template's titles when known.
ProdottiExport leggi_righe_riparazione(const QString& percorso, const QStringList& modello) {
    // Rows marked for deletion have to stay in: if they were skipped, a marked product would look
    // absent from the file to the comparison and to the undo.
    return leggi_prodotti_export_cassa(percorso, OpzioniProdottiExport{.salta_eliminati = false,
                                                                       .proietta = true,
                                                                       .titoli_modello = modello});
}

// Turns titles into column keys and keeps their order, so two lists compare equal when they name
// the same columns in the same positions, even under different titles.
QStringList chiavi(const QStringList& titoli) {
    QStringList k;
    for (const QString& t : titoli) {
        k << chiave_colonna_prodotti(t);
    }
    return k;
}

// Only 1 takes the singular; 0 gives "prodotti", as Italian wants.
QString parola_prodotti(std::size_t n) {
    return n == 1 ? QStringLiteral("prodotto") : QStringLiteral("prodotti");
}

void mostra_file_pronto(const FileRiparazione& file) {
    QStringList righe;
    for (const QString& nota : file.note) {
        righe << QStringLiteral("  • ") + nota;
    }
    messagebox().showinfo(QStringLiteral("File pronto"),
                          QStringLiteral("Da caricare in Cassa in Cloud:\n\n") + righe.join(u'\n') +
                              QStringLiteral("\n\nCartella:\n") + file.cartella);
}

// Records a repair on top of the operations register; the user is warned when it cannot be.
void registra_riparazione(const QString& titolo, const QString& dettaglio, const QString& tipo,
                          std::vector<VoceAzione> voci, std::vector<DettaglioOperazione> dettagli) {
    // The id and the time are made here, after the file has been written, so the record carries
    // the time of the finished repair.
    Azione operazione;
    operazione.id = nuovo_id_azione();
    operazione.quando = quando_azione_adesso();
    operazione.titolo = titolo;
    operazione.dettaglio = dettaglio;
    operazione.tipo = tipo;
    operazione.voci = std::move(voci);
    operazione.dettagli = std::move(dettagli);
    // A failure is only a warning, since the file already exists and can be uploaded without the
    // record.
    if (!accoda_operazione(operazione, true)) {
        messagebox().showwarning(
            QStringLiteral("Registro"),
            QStringLiteral(
                "Il file è pronto, ma non sono riuscito a ricordare questa operazione."));
    }
}

// Writes the repair file and tells how it went; nothing when nothing was written.
std::optional<FileRiparazione> scrivi_riparazione(Contesto& ctx, const QString& nome_base,
                                                  const QStringList& titoli,
                                                  std::vector<RigaValori> righe) {
    // Only an exception is told here. A null from the writer passes through as it is, and the
    // caller stops on either without recording anything.
    try {
        return scrivi_excel_righe(nome_base, titoli, std::move(righe));
    } catch (const std::exception& e) {
        errore_flusso(ctx, e, QStringLiteral("Errore durante l'esportazione."));
        return std::nullopt;
    }
}

} // namespace

std::optional<FileRiparazione> scrivi_excel_righe(const QString& nome_base,
                                                  const QStringList& titoli,
                                                  std::vector<RigaValori> righe) {
    // Checked before the folder is created, so an output setting that is not valid leaves no empty
    // folder behind.
    if (!cartella_output_valida()) {
        return std::nullopt;
    }
    FileRiparazione esito;
    // Raises when the folder cannot be created, and the exception leaves this function: a direct
    // caller must catch it, as scrivi_riparazione does.
    esito.cartella = crea_cartella_export();
    const QStringList intestazione = intestazione_export(titoli);
    // The rows may be split over several files. Each one repeats the same heading and adds its own
    // note, so the counts in the notes are per file: pieces of 500 and 20 rows give "(500
    // prodotti)" and "(20 prodotti)".
    for (const auto& [nome, pezzo] :
         spezza_righe_export(std::move(righe), MODO_SPEZZA_COMPLETO, nome_base)) {
        scrivi_file_prodotti_export(QDir(esito.cartella).filePath(nome), intestazione, pezzo,
                                    false);
        esito.note << QStringLiteral("%1 (%2 prodotti)").arg(nome).arg(pezzo.size());
    }
    // The folder is opened only once the last file is written, so a failed write does not show a
    // partial set.
    apri_file(esito.cartella);
    return esito;
}

std::optional<QString> esporta_ritorno_backup(Contesto& ctx, const QString& percorso_export,
                                              const QString& percorso_backup) {
    // isFile() also refuses a folder or a path that no longer exists. Both paths are checked
    // before the status line changes, so a wrong choice leaves it as it was.
    if (percorso_export.isEmpty() || !QFileInfo(percorso_export).isFile()) {
        messagebox().showinfo(TITOLO_RITORNO,
                              QStringLiteral("Trascina l'Excel scaricato ora da Cassa in Cloud."));
        return std::nullopt;
    }
    if (percorso_backup.isEmpty() || !QFileInfo(percorso_backup).isFile()) {
        messagebox().showinfo(TITOLO_RITORNO, QStringLiteral("Scegli un backup di Velmora."));
        return std::nullopt;
    }
    ctx.stato(QStringLiteral("Confronto l'export di Cassa con il backup..."), STATO_ATTESA);
    ProdottiExport cassa;
    ProdottiExport backup;
    try {
        // Read once and passed to both readings, so that the two files are laid out alike. It sits
        // inside the try, so a template failure ends in the same message as an unreadable file.
        const QStringList modello = titoli_modello_prodotti();
        cassa = leggi_righe_riparazione(percorso_export, modello);
        backup = leggi_righe_riparazione(percorso_backup, modello);
        // Without the template's titles to line both files up, the backup's rows are laid
        // under the export's titles by name, so that each column means the same in both; a
        // column only titled another way ("Prezzo", "Prezzo Base") is the same column.
        if (modello.isEmpty() && !cassa.titoli.isEmpty() &&
            chiavi(backup.titoli) != chiavi(cassa.titoli)) {
            for (RigaValori& riga : backup.righe) {
                riga = proietta_riga_su_colonne(backup.titoli, riga, cassa.titoli);
            }
            // Replaced only after the loop, because each row above is still mapped from the old
            // titles.
            backup.titoli = cassa.titoli;
        }
    } catch (const std::exception& e) {
        errore_flusso(ctx, e, QStringLiteral("Non sono riuscito a leggere i file."));
        return std::nullopt;
    }
    // Only two empty files stop here. One empty side is still a difference: no rows in the export
    // against 40 in the backup goes on to the comparison.
    if (cassa.righe.empty() && backup.righe.empty()) {
        const QString testo = QStringLiteral("Nei due file non ho trovato prodotti.");
        ctx.stato(testo, STATO_ARANCIO);
        messagebox().showinfo(TITOLO_RITORNO, testo);
        return std::nullopt;
    }
    // The order of the arguments gives the direction: first the rows as the service has them now,
    // then those to go back to.
    RigheRiparazione confronto = confronta_per_ritorno(cassa.righe, backup.righe);
    const QString etichetta = etichetta_backup_listino(percorso_backup);
    // Built before the details are moved away, and used both when nothing differs and in the
    // question.
    const QString riepilogo = testo_riepilogo_ritorno(confronto.dettagli, etichetta);
    if (confronto.righe.empty()) {
        ctx.stato(QStringLiteral("Cassa è già allineata a questo backup."), STATO_VERDE);
        messagebox().showinfo(TITOLO_RITORNO, riepilogo);
        return std::nullopt;
    }
    if (!messagebox().askyesno(
            TITOLO_RITORNO, riepilogo + QStringLiteral("\n\nCreo il file da caricare in Cassa?"))) {
        ctx.stato(QStringLiteral("Ritorno annullato."), STATO_TENUE);
        return std::nullopt;
    }
    // Counted now because the rows are moved into the writer just below, after which their size
    // means nothing.
    const std::size_t n = confronto.righe.size();
    // The export's titles head the file, since the backup's rows were brought under the same
    // columns before the comparison.
    const std::optional<FileRiparazione> file =
        scrivi_riparazione(ctx, NOME_RITORNO_BACKUP, cassa.titoli, std::move(confronto.righe));
    if (!file) {
        return std::nullopt;
    }
    // Has to be computed before the details are moved into the record below.
    const QString breve = dettaglio_breve_ritorno(confronto.dettagli);
    // Recorded only once the file is there, so a failed write leaves no repair in the register.
    registra_riparazione(QStringLiteral("Ritorno al backup del %1").arg(etichetta), breve,
                         QStringLiteral("ritorno"), std::move(confronto.voci),
                         std::move(confronto.dettagli));
    ctx.stato(QStringLiteral("File di ritorno pronto: %1 prodotti.").arg(n), STATO_VERDE);
    mostra_file_pronto(*file);
    return file->cartella;
}

std::optional<QString> esporta_annullamento_operazione(Contesto& ctx, const QString& azione_id) {
    // Held as a copy, so it stays usable to the end of the flow even though recording the repair
    // changes the register.
    const std::optional<Azione> operazione = operazione_per_id(azione_id);
    if (!operazione) {
        messagebox().showinfo(TITOLO_ANNULLAMENTO,
                              QStringLiteral("Questa operazione non è più tra le ultime 50."));
        return std::nullopt;
    }
    // True ends the flow before the status line announces any work.
    if (avvisa_se_manca_listino()) {
        return std::nullopt;
    }
    const QString t =
        operazione->titolo.isEmpty() ? QStringLiteral("operazione") : operazione->titolo;
    ctx.stato(QStringLiteral("Preparo l'annullamento di «%1»...").arg(t), STATO_ATTESA);
    ProdottiExport listino;
    try {
        // The rows come from the working workbook as it is now, not from the time of the
        // operation, so a product removed since then cannot be put in the file and is counted in
        // `mancanti`.
        listino = leggi_righe_riparazione(percorso_listino_lavoro(), titoli_modello_prodotti());
    } catch (const std::exception& e) {
        errore_flusso(ctx, e, QStringLiteral("Non sono riuscito a leggere il listino."));
        return std::nullopt;
    }
    RigheRiparazione annullo = righe_per_annullare(*operazione, listino.righe);
    // No row means that there is nothing to write, so the flow ends without a question and without
    // creating a folder.
    if (annullo.righe.empty()) {
        ctx.stato(QStringLiteral("Nessun prodotto di questa operazione è ancora nel listino."),
                  STATO_ARANCIO);
        messagebox().showinfo(TITOLO_ANNULLAMENTO,
                              QStringLiteral("Nessun prodotto di questa operazione è ancora nel "
                                             "listino, quindi non posso preparare il file."));
        return std::nullopt;
    }
    // Taken before the rows are moved. The same text then serves the question, the record and the
    // final status, so the three agree: 1 gives "1 prodotto", 4 gives "4 prodotti".
    const std::size_t n = annullo.righe.size();
    const QString prodotti = QStringLiteral("%1 %2").arg(n).arg(parola_prodotti(n));
    QString domanda = QStringLiteral("Annullare solo «%1»?\n\nIl file contiene %2. Le altre "
                                     "operazioni non ci entrano e Cassa.xlsx non viene modificato.")
                          .arg(t, prodotti);
    // Zero adds no sentence. One has its own because the verbs change as well as the noun: "non è
    // più" for 1, "non sono più" for 3.
    const qsizetype m = annullo.mancanti.size();
    if (m == 1) {
        domanda += QStringLiteral("\n\n1 prodotto non è più nel listino e non entra nel file.");
    } else if (m > 1) {
        domanda +=
            QStringLiteral("\n\n%1 prodotti non sono più nel listino e non entrano nel file.")
                .arg(m);
    }
    domanda += QStringLiteral("\n\nCreo il file da caricare in Cassa?");
    if (!messagebox().askyesno(TITOLO_ANNULLAMENTO, domanda)) {
        ctx.stato(QStringLiteral("Annullamento annullato."), STATO_TENUE);
        return std::nullopt;
    }
    // The workbook's own titles head the file, as the rows were derived from it.
    const std::optional<FileRiparazione> file =
        scrivi_riparazione(ctx, NOME_ANNULLA_OPERAZIONE, listino.titoli, std::move(annullo.righe));
    if (!file) {
        return std::nullopt;
    }
    // The undo becomes an operation of its own, with its own items and details; nothing here takes
    // the original one off the register.
    registra_riparazione(QStringLiteral("Annullamento di «%1»").arg(t), prodotti,
                         QStringLiteral("annullamento"), std::move(annullo.voci),
                         std::move(annullo.dettagli));
    ctx.stato(QStringLiteral("File di annullamento pronto: %1.").arg(prodotti), STATO_VERDE);
    mostra_file_pronto(*file);
    return file->cartella;
}
