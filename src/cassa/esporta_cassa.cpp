/*
 * Writes the working workbook's products into import files for the service and keeps the snapshot
 * that tells later exports what the service already holds. Whole-catalogue and per-tag exports
 * leave out products marked for deletion; the changes-only export reads them too and compares the
 * rows with the snapshot. Both paths create their folder only once there is something to write,
 * and after a success both offer the realignment. That step replaces the snapshot first and clears
 * the lookup tables' changed flag afterwards, so a refusal or a failed write leaves the same
 * changes to export. The snapshot can also be taken without an export, when the user declares the
 * catalogue already loaded.
 */
#include "cassa/esporta_cassa.h"

#include "cassa/libro_import.h"
#include "cassa/righe_export.h"
#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/contesto.h"
#include "core/avvisi_cartella.h"
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "piattaforma/errori.h"
#include "piattaforma/orologio.h"
#include "piattaforma/scrittura_atomica.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace {

const QString TITOLO_ERRORE = QStringLiteral("Errore");
const QString TITOLO_ACCESSO_NEGATO = QStringLiteral("Accesso negato");
const QString STATO_PREPARAZIONE = QStringLiteral("Preparazione del file in corso...");
// Status text shared by the realignment and the manual confirmation when the snapshot cannot be
// stored.
const QString ERRORE_PUNTO_DI_PARTENZA =
    QStringLiteral("Non sono riuscito a salvare il punto di partenza.");

QString testo_errore_esportazione(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// The flag is turned round here: callers say whether they want the marked products, the reader is
// told whether to skip them.
OpzioniProdottiExport opzioni_listino(bool con_eliminati) {
    // The template stays in a local because `titoli` points into it; the titles are copied into
    // the options before it goes away. A template without the products sheet gives an empty title
    // list.
    const auto modello = intestazioni_template();
    const QStringList* titoli = modello.trova(FOGLIO_PRODOTTI);
    return {.salta_eliminati = !con_eliminati,
            .proietta = true,
            .titoli_modello = titoli ? *titoli : QStringList{}};
}

// The working workbook's product rows laid out under the template's titles.
ProdottiExport leggi_listino(bool con_eliminati) {
    // Holds every row in memory, which the per-tag split, the comparison and the snapshot need.
    return leggi_prodotti_export_cassa(percorso_listino_lavoro(), opzioni_listino(con_eliminati));
}
// The same, one row at a time.
QStringList scorri_listino(bool con_eliminati, const RigaProdottiExport& ricevi) {
    // `ricevi` gets the rows during the call; the titles are also returned at the end, so a caller
    // has them even when no row came.
    return scorri_prodotti_export_cassa(percorso_listino_lavoro(), opzioni_listino(con_eliminati),
                                        ricevi);
}

// Writes one file into `cartella` and gives its note.
QString scrivi_uno(const QString& cartella, const QStringList& titoli, const QString& nome,
                   const std::vector<RigaValori>& righe, bool includi) {
    // The count in the note is the number of rows handed to the writer, so a file made only for
    // the lookup tables is listed with 0 products.
    scrivi_file_prodotti_export(QDir(cartella).filePath(nome), titoli, righe, includi);
    return QStringLiteral("%1 (%2 prodotti, tutti i fogli Cassa in Cloud)")
        .arg(nome)
        .arg(righe.size());
}

// Writes each file into `cartella` and gives one note per file.
QStringList scrivi_file(const QString& cartella, const QStringList& titoli,
                        const std::vector<FileExport>& file, bool includi) {
    // The notes keep the order of the files, and the closing message lists them in that order.
    QStringList note;
    for (const auto& [nome, righe] : file) {
        note << scrivi_uno(cartella, titoli, nome, righe, includi);
    }
    return note;
}

QString elenco_note(const QStringList& note) {
    QStringList righe;
    for (const QString& n : note) {
        righe << QStringLiteral("  • ") + n;
    }
    return righe.join(u'\n');
}

// A failure while reading the working workbook or writing the export.
void errore_export(Contesto& ctx, const std::exception& e) {
    // The callers catch every standard exception in one handler, so the permission case is told
    // apart here. The pointer form of the cast gives null for another type instead of throwing.
    if (dynamic_cast<const ErrorePermessi*>(&e) != nullptr) {
        ctx.stato(
            avviso_permesso(QStringLiteral("Accesso bloccato dal Mac o file aperto in Excel.")),
            STATO_ROSSO);
        messagebox().showerror(TITOLO_ACCESSO_NEGATO, MESSAGGIO_PERMESSI());
        return;
    }
    ctx.stato(QStringLiteral("Errore durante l'esportazione."), STATO_ROSSO);
    messagebox().showerror(TITOLO_ERRORE, testo_errore_esportazione(e));
}

// The snapshot written after a whole or per-tag export: a product whose winning row is marked
// for deletion was not in those files, so it keeps what the service knew of it.
void tieni_schede_eliminati(FotografiaCassa& nuova, const std::optional<FotografiaCassa>& vecchia) {
    // Builds the list anew instead of erasing in place. Example: A is unmarked, B is marked and
    // has an old card, C is marked and has none. A keeps its new card, B gets the old one back, C
    // is left out, because the service was never sent it.
    std::vector<std::pair<QString, SchedaCassa>> tenute;
    // Each product yields at most one kept card, so the current size is enough.
    tenute.reserve(nuova.prodotti.size());
    for (auto& [id, scheda] : nuova.prodotti) {
        if (scheda.x == 0) {
            tenute.emplace_back(std::move(id), std::move(scheda));
        } else if (const SchedaCassa* prima = vecchia ? vecchia->scheda(id) : nullptr) {
            // The old card was looked up by `id` in the condition above, before the ID is moved
            // away here. The card itself is copied, since the old snapshot is const.
            tenute.emplace_back(std::move(id), *prima);
        }
    }
    nuova.prodotti = std::move(tenute);
    // Cards may have dropped out and the list has been replaced, so the index built for the former
    // list no longer fits.
    nuova.indicizza();
}

} // namespace

// Call it only when a file is about to be written: it creates the folder at once, and callers rely
// on an empty or cancelled export leaving none behind.
QString crea_cartella_export() {
    const QString base = config_testo(QStringLiteral("cartella_output"));
    // The stamp stops at the second, so two exports can ask for the same name; it goes through
    // `nome_libero` before the folder is created.
    const QString cartella = nome_libero(
        base, QStringLiteral("Export_") + adesso().toString(QStringLiteral("yyyy-MM-dd_HHmmss")));
    crea_cartelle(cartella);
    return cartella;
}

// Both texts open with a blank line because they are appended to a message already begun. The flag
// alone picks the text: pass the same value that is given to the file writer.
QString nota_anagrafiche_nel_file(bool includi) {
    if (includi) {
        return QStringLiteral("\n\nIl file è il modello Cassa in Cloud (tutti i fogli). IVA, "
                              "reparti, categorie, fornitori, clienti, aziende e varianti sono "
                              "compilati perché li hai modificati; gli altri fogli restano vuoti.");
    }
    return QStringLiteral("\n\nIl file è il modello Cassa in Cloud (tutti i fogli). Solo Prodotti "
                          "è compilato; gli altri fogli restano vuoti.");
}

// The export is named only when the origin says so and a file name was recorded; otherwise the
// general sentence is used, so the text never ends in an empty name.
QString testo_stato_fotografia(const FotografiaCassa& foto) {
    const QString quando = quando_conferma(foto.scattata_il);
    const std::size_t n = foto.prodotti.size();
    const QString prodotti = n == 1 ? QStringLiteral("prodotto") : QStringLiteral("prodotti");
    if (foto.origine == ORIGINE_EXPORT && !foto.file_export.isEmpty()) {
        return QStringLiteral("Sincronizzazione confermata il %1 · %2 %3, dall'export %4.")
            .arg(quando)
            .arg(n)
            .arg(prodotti, foto.file_export);
    }
    return QStringLiteral("Sincronizzazione confermata il %1 · %2 %3 già su Cassa in Cloud.")
        .arg(quando)
        .arg(n)
        .arg(prodotti);
}

void segna_anagrafiche_esportate() {
    // With nothing changed, the lookup tables are not saved again.
    if (!anagrafiche()->modificato) {
        return;
    }
    // The flag is cleared in memory before the save, so that the stored copy carries the cleared
    // value.
    modifica_anagrafiche([](Anagrafiche& a) { a.modificato = false; });
    salva_anagrafiche_json();
}

// Mode 1 makes per-tag files, mode 2 only the changes; any other value exports the whole
// catalogue. `numero_tag` matters only to mode 1.
void esporta_listino_per_cassa(Contesto& ctx, int indice_modo, const Valore& numero_tag) {
    if (!cartella_output_valida() || avvisa_se_manca_listino()) {
        return;
    }
    // The changes-only export offers its own realignment, so control must return here or the user
    // would be asked twice.
    if (indice_modo == 2) {
        esporta_solo_modifiche(ctx);
        return;
    }
    // Declared outside the try block because the realignment after it needs to know whether the
    // lookup tables were in the files.
    bool includi = false;
    try {
        // Read once, so that every file of this export and the later question go by the same
        // answer.
        includi = anagrafiche_da_esportare();
        // The whole catalogue is written while it is read, 4,000 rows at a time: memory does
        // not grow with the catalogue. The per-tag files need every row to group them.
        QStringList titoli;
        std::vector<RigaValori> blocco;
        std::size_t n_prodotti = 0;
        QString cartella;
        QStringList note;
        int n_file = 0;
        // Shared by both modes: it writes whatever `blocco` holds and empties it. `titoli` is
        // captured by reference and must be filled before the first call.
        const auto scrivi_blocco = [&](const QString& nome) {
            // The folder is made with the first file, so a catalogue with nothing to export leaves
            // no empty folder.
            if (cartella.isEmpty()) {
                cartella = crea_cartella_export();
                ctx.stato(STATO_PREPARAZIONE, STATO_ATTESA);
            }
            note << scrivi_uno(cartella, titoli, nome, blocco, includi);
            blocco.clear();
            ++n_file;
        };
        if (indice_modo == 1) {
            ProdottiExport letti = leggi_listino(false);
            titoli = letti.titoli;
            // Counted before the rows are moved into the split below.
            n_prodotti = letti.righe.size();
            // Changed lookup tables are reason enough for an export even without products.
            if (n_prodotti > 0 || includi) {
                for (FileExport& f : spezza_righe_export(
                         std::move(letti.righe), MODO_SPEZZA_MARCHIO, std::nullopt, numero_tag)) {
                    blocco = std::move(f.second);
                    scrivi_blocco(f.first);
                }
            }
        } else {
            int pezzo = 0;
            titoli = scorri_listino(false, [&](const QStringList& t, RigaValori&& riga) {
                // A full block can be written while the reading is still going on, so the titles
                // are taken from the first row received and not from the return value, which
                // arrives only at the end.
                if (titoli.isEmpty()) {
                    titoli = t;
                }
                // A full block is written only when one more row arrives. With a limit of 4,000,
                // exactly 4,000 rows never trigger this and make a single file; 4,001 rows write
                // piece 1 here and leave one row for piece 2.
                if (blocco.size() == static_cast<std::size_t>(MAX_RIGHE_EXPORT)) {
                    scrivi_blocco(nome_pezzo(NOME_EXPORT_COMPLETO, ++pezzo));
                }
                blocco.push_back(std::move(riga));
                ++n_prodotti;
            });
            if (n_prodotti > 0 || includi) {
                // Writes the remainder, which holds at least one row whenever a product was read.
                // Piece number 0 means that no block was written before, so this is the only file;
                // after two full blocks the remainder is piece 3.
                scrivi_blocco(nome_pezzo(NOME_EXPORT_COMPLETO, pezzo == 0 ? 0 : pezzo + 1));
            }
        }
        // No block was written under this condition, so there is no folder to open and no
        // realignment to offer.
        if (n_prodotti == 0 && !includi) {
            messagebox().showwarning(
                QStringLiteral("Nessun prodotto"),
                QStringLiteral("In Cassa.xlsx non ci sono prodotti da esportare."));
            return;
        }
        ctx.stato(QStringLiteral("Esportati %1 file in %2.")
                      .arg(n_file)
                      .arg(QFileInfo(cartella).fileName()),
                  STATO_VERDE);
        apri_file(cartella);
        // The numbers are filled in before the notes and the path are joined on, so a percent sign
        // in a name is not taken for a placeholder.
        messagebox().showinfo(
            QStringLiteral("Completato"),
            QStringLiteral("File pronto per Cassa in Cloud (%1 prodotti):\n\n").arg(n_prodotti) +
                elenco_note(note) + QStringLiteral("\n\nCartella:\n") + cartella);
    } catch (const std::exception& e) {
        // Returning here keeps a failed export from reaching the realignment, which would record
        // its products as exported.
        errore_export(ctx, e);
        return;
    }
    // The last argument is false because the marked products were skipped: their former cards must
    // survive in the new snapshot.
    allinea_fotografia_dopo_export(ctx, includi, false);
}

// Also called directly by mode 2 above, yet it checks the folder and the workbook itself, so it
// can be started on its own.
void esporta_solo_modifiche(Contesto& ctx) {
    if (!cartella_output_valida() || avvisa_se_manca_listino()) {
        return;
    }
    const std::optional<FotografiaCassa> foto = carica_fotografia_cassa();
    // A snapshot without cards is treated like a missing one: against it there is nothing to
    // compare, so the user is told how to set the starting point.
    if (!foto || foto->vuota()) {
        messagebox().showinfo(
            QStringLiteral("Manca il punto di partenza"),
            QStringLiteral(
                "Non so ancora quali prodotti sono già su Cassa.\n\nQuando il tuo listino coincide "
                "con quello caricato, premi «Questo listino è già su Cassa in Cloud».\nSe non "
                "ricordi se l'hai già fatto, premi «Verifica con il file scaricato da Cassa in "
                "Cloud».\nPoi, dopo aver aggiornato prezzi o aggiunto prodotti, esporta solo "
                "quelli."));
        return;
    }
    ctx.stato(QStringLiteral("Confronto il listino con l'ultimo caricamento in Cassa..."),
              STATO_ATTESA);
    bool includi = false;
    try {
        // Marked products are read as well, because a deletion mark is itself a change to send.
        const ProdottiExport letti = leggi_listino(true);
        ClassificazioneModifiche diff = classifica_modifiche_cassa(letti.righe, foto);
        includi = anagrafiche_da_esportare();
        // Products that are in the snapshot but no longer in the workbook are only mentioned to
        // the user. They add no row to the file, and alone they do not cause an export.
        const QString nota_spariti =
            diff.spariti.isEmpty()
                ? QString()
                : QStringLiteral("\n\n%1 prodotti non sono più nel listino. Cassa li tiene finché "
                                 "non li segni «Da eliminare».")
                      .arg(diff.spariti.size());
        if (diff.righe.empty() && !includi) {
            ctx.stato(QStringLiteral("Nessuna modifica rispetto all'ultimo caricamento in Cassa."),
                      STATO_VERDE);
            messagebox().showinfo(
                QStringLiteral("Niente da esportare"),
                QStringLiteral("Il listino coincide con l'ultimo caricamento in Cassa.") +
                    nota_spariti);
            return;
        }
        // With no changed rows this point is reached only when the lookup tables are included,
        // which is why the first branch can pass a fixed true.
        const QString riepilogo =
            diff.righe.empty()
                ? QStringLiteral("I prodotti coincidono con l'ultimo caricamento in Cassa.") +
                      nota_spariti + nota_anagrafiche_nel_file(true)
                : testo_riepilogo_modifiche(diff, foto->scattata_il) + nota_spariti +
                      nota_anagrafiche_nel_file(includi);
        // Asked before the folder is created, so a refusal leaves nothing on disk.
        if (!messagebox().askyesno(QStringLiteral("Esporta solo le modifiche"),
                                   riepilogo + QStringLiteral("\n\nCreo il file?"))) {
            ctx.stato(QStringLiteral("Esportazione annullata."), STATO_TENUE);
            return;
        }
        // Taken before the rows are moved into the split, for the status text below.
        const std::size_t n_modificati = diff.righe.size();
        const std::vector<FileExport> file = spezza_righe_export(
            std::move(diff.righe), MODO_SPEZZA_COMPLETO, QStringLiteral("Listino_modifiche"));
        const QString cartella = crea_cartella_export();
        ctx.stato(STATO_PREPARAZIONE, STATO_ATTESA);
        // Titles and rows come from the same read, so the columns match.
        const QStringList note = scrivi_file(cartella, letti.titoli, file, includi);
        ctx.stato(QStringLiteral("File pronti: %1 prodotti in %2 file (massimo %3 ciascuno).")
                      .arg(n_modificati)
                      .arg(file.size())
                      .arg(MAX_RIGHE_EXPORT),
                  STATO_VERDE);
        apri_file(cartella);
        messagebox().showinfo(QStringLiteral("Completato"),
                              QStringLiteral("File pronto per Cassa in Cloud:\n\n") +
                                  elenco_note(note) + QStringLiteral("\n\nCartella:\n") + cartella);
    } catch (const std::exception& e) {
        errore_export(ctx, e);
        return;
    }
    // True here: the marked products took part in this export, so the new snapshot records them as
    // they stand now.
    allinea_fotografia_dopo_export(ctx, includi, true);
}

void allinea_fotografia_dopo_export(Contesto& ctx, bool anagrafiche_esportate,
                                    bool eliminati_esportati) {
    QString domanda = QStringLiteral(
        "Il file è pronto. Vuoi segnare Cassa.xlsx come allineato a questa esportazione?\n\nSì: "
        "prima salvo una copia in Backup, poi «Solo le modifiche» esporterà soltanto quello che "
        "cambierai da ora in poi.");
    if (anagrafiche_esportate) {
        domanda += QStringLiteral("\nSegno anche IVA, reparti, categorie, fornitori, clienti, "
                                  "aziende e varianti come già esportati.");
    }
    domanda += QStringLiteral("\nNo: le stesse modifiche restano da esportare di nuovo.");
    // On a refusal neither the snapshot nor the flag is touched, and the next changes-only export
    // finds the same differences.
    if (!messagebox().askyesno(QStringLiteral("Allineare con questa esportazione?"), domanda)) {
        return;
    }
    // The realignment rewrites no workbook: a failed copy is told, not fatal.
    bool copia_fatta = false;
    try {
        // The backup can also return without a copy and without throwing; that counts as not made
        // too, and the closing status turns orange.
        copia_fatta = backup_listino_lavoro().has_value();
    } catch (const ErroreVelmora&) {
        copia_fatta = false;
    }
    std::vector<RigaValori> righe;
    try {
        // The marked rows are needed even when the export skipped them: their cards are what
        // `tieni_schede_eliminati` recognises and replaces with the former ones.
        righe = leggi_listino(true).righe;
    } catch (const std::exception& e) {
        ctx.stato(QStringLiteral("Non sono riuscito a leggere Cassa.xlsx per allineare."),
                  STATO_ROSSO);
        messagebox().showerror(TITOLO_ERRORE, testo_errore_esportazione(e));
        return;
    }
    FotografiaCassa foto = fotografia_da_righe(righe, ORIGINE_LISTINO);
    if (!eliminati_esportati) {
        // The former snapshot has to be loaded before the write below replaces it.
        tieni_schede_eliminati(foto, carica_fotografia_cassa());
    }
    // A failed write returns before the lookup tables are marked as exported, so they stay due
    // together with the products.
    if (!scrivi_fotografia_cassa(foto)) {
        ctx.stato(ERRORE_PUNTO_DI_PARTENZA, STATO_ROSSO);
        messagebox().showerror(TITOLO_ERRORE,
                               QStringLiteral("Non sono riuscito a salvare il punto di partenza. "
                                              "Controlla i permessi della cartella Master."));
        return;
    }
    if (anagrafiche_esportate) {
        segna_anagrafiche_esportate();
    }
    // Announced only after the snapshot and the flag have both been updated, so a view that
    // refreshes now finds the new state.
    ctx.dati_cambiati();
    const std::size_t n = foto.prodotti.size();
    const QString stato = QStringLiteral("Allineato a questa esportazione (%1 prodotti).").arg(n);
    if (copia_fatta) {
        ctx.stato(stato + QStringLiteral(" Copia di sicurezza salvata in Backup."), STATO_VERDE);
    } else {
        ctx.stato(stato + QStringLiteral(" Non sono riuscito a salvare la copia in Backup."),
                  STATO_ARANCIO);
    }
    QString info = QStringLiteral("Ho ricordato %1 prodotti come già esportati.\n\nDa ora «Solo le "
                                  "modifiche» esporta soltanto prezzi, prodotti nuovi e altre "
                                  "variazioni fatte dopo.")
                       .arg(n);
    if (anagrafiche_esportate) {
        info += QStringLiteral("\nIVA, reparti, categorie, fornitori, clienti, aziende e varianti "
                               "sono allineati: ricompaiono nel file solo se li cambi di nuovo.");
    }
    messagebox().showinfo(QStringLiteral("Allineato"), info);
}

// Records the present workbook as already loaded without producing a file. Changes not yet sent
// would then drop out of the changes-only export, hence the confirmation in both cases below.
void segna_listino_gia_su_cassa(Contesto& ctx) {
    if (avvisa_se_manca_listino()) {
        return;
    }
    const std::optional<FotografiaCassa> vecchia = carica_fotografia_cassa();
    bool procedi = false;
    // Only a snapshot with cards gets the stronger warning, as only then is a usable starting
    // point replaced.
    if (vecchia && !vecchia->vuota()) {
        const QString scattata =
            vecchia->scattata_il.isEmpty() ? QStringLiteral("—") : vecchia->scattata_il;
        procedi = messagebox().askyesno(
            QStringLiteral("Punto di partenza già presente"),
            QStringLiteral("C'è già una fotografia del %1.\n\nSe continui, le modifiche non ancora "
                           "caricate in Cassa verranno considerate già presenti e non usciranno "
                           "nel file.\n\nProcedo?")
                .arg(scattata));
    } else {
        procedi = messagebox().askyesno(
            QStringLiteral("Listino già su Cassa in Cloud"),
            QStringLiteral("Segno i prodotti di %1 come già caricati in Cassa in Cloud.\n\nFallo "
                           "solo se il listino coincide con quello che è già in cassa.\nLe "
                           "modifiche già scritte qui, se non le hai ancora caricate, non "
                           "usciranno in «Solo le modifiche».\n\nProcedo?")
                .arg(NOME_FILE_CASSA));
    }
    if (!procedi) {
        return;
    }
    ctx.stato(QStringLiteral("Leggo il listino..."), STATO_ATTESA);
    try {
        // Marked products are included and, unlike after a whole export, recorded as they stand:
        // the user is declaring that the service matches the workbook.
        const std::vector<RigaValori> righe = leggi_listino(true).righe;
        // Checked before saving, so that a workbook whose rows all lack an ID cannot replace a
        // usable snapshot. One product with an ID is enough to go on.
        const bool con_id = std::any_of(righe.begin(), righe.end(), [](const RigaValori& r) {
            return !id_prodotto(r).isEmpty();
        });
        if (!con_id) {
            ctx.stato(QStringLiteral("Nel listino non ci sono prodotti con un ID."), STATO_ARANCIO);
            messagebox().showwarning(
                QStringLiteral("Listino vuoto"),
                QStringLiteral("Nel listino non ci sono prodotti con un ID da ricordare."));
            return;
        }
        const std::optional<FotografiaCassa> foto = salva_fotografia_cassa(righe, ORIGINE_LISTINO);
        // An empty result means the save failed without an exception, so it needs its own message
        // beside the handlers below.
        if (!foto) {
            ctx.stato(ERRORE_PUNTO_DI_PARTENZA, STATO_ROSSO);
            messagebox().showerror(TITOLO_ERRORE,
                                   QStringLiteral("Non sono riuscito a salvare il punto di "
                                                  "partenza. Controlla i permessi della cartella "
                                                  "Master."));
            return;
        }
        ctx.dati_cambiati();
        const QString quando = quando_conferma(foto->scattata_il);
        const std::size_t n = foto->prodotti.size();
        ctx.stato(
            QStringLiteral("Sincronizzazione confermata il %1: %2 prodotti già su Cassa in Cloud.")
                .arg(quando)
                .arg(n),
            STATO_VERDE);
        messagebox().showinfo(
            QStringLiteral("Sincronizzazione confermata"),
            QStringLiteral("Confermata il %1.\nHo ricordato %2 prodotti come già presenti in "
                           "Cassa.\n\nDa ora «Solo le modifiche» esporta soltanto prezzi, prodotti "
                           "nuovi e altre variazioni fatte dopo.")
                .arg(quando)
                .arg(n));
    } catch (const ErrorePermessi&) {
        // The permission handler stands before the general one because the first matching handler
        // wins; in the other order this advice would not be shown.
        ctx.stato(avviso_permesso(QStringLiteral("Accesso bloccato dal Mac.")), STATO_ROSSO);
        messagebox().showerror(TITOLO_ACCESSO_NEGATO, MESSAGGIO_PERMESSI());
    } catch (const std::exception& e) {
        ctx.stato(ERRORE_PUNTO_DI_PARTENZA, STATO_ROSSO);
        messagebox().showerror(TITOLO_ERRORE, testo_errore_esportazione(e));
    }
}
