#pragma once

// "Nuovo listino" and "Aggiorna listino" from the work context on: the choice of the supplier's
// rows, the cards for what is asked product by product, the trial write with the new IDs (one
// writer of new rows for both tools, listini/accodamento.h), the preview data, the removal of
// the unticked products, the new list's save and the update list's confirmation, and what the
// program remembers of the supplier. Also the two whole-sheet reads the cards run: the VAT
// rates of a column and the unprintable characters of a description column.
//
// Preparation and trial write are job bodies: they read the settings, registries and the
// master-data index and write only the trial file. Everything else runs on the interface
// thread.

#include "core/copia_prova.h"
#include "core/tabella.h"
#include "core/testo_fiscale.h"
#include "listini/accodamento.h"
#include "listini/assegna_prodotti.h"
#include "listini/profili_fornitori.h"
#include "listini/righe_fornitore.h"
#include "strumenti/scelte_strumenti.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

inline const QString NOME_TEMP_NUOVO = QStringLiteral("temp_nuovo_listino.xlsx");

inline const QString AVVISO_BACKUP_NUOVO =
    QStringLiteral("Non sono riuscito a salvare la copia di sicurezza: controlla i permessi della "
                   "cartella Backup.");

// The context of the shared row writer, from the manual-tool work context.
ContestoAccodamento contesto_accodamento(const ContestoStrumento& ctx);

// New list: the sheet's rows and the supplier-row selection (key: barcode; products already in
// the working workbook counted in n_gia before any other skip).
struct PreparazioneNuovo {
    Tabella df;
    RisultatoRigheFornitore fr;
};
PreparazioneNuovo prepara_nuovo(const ContestoStrumento& ctx);

// Update list: the shared preparation (prefix, highest ID, selection).
PreparazioneAccodamento prepara_accodamento(const ContestoStrumento& ctx);

// How many rows to add have no VAT while the department comes from the VAT map; 0 otherwise.
int senza_iva(const ContestoStrumento& ctx, const std::vector<RigaDaInserire>& righe);

// The assignment cards, or the warning (title, text) that stops the run.
std::pair<std::optional<std::vector<SchedaAssegnazione>>, std::optional<AvvisoStrumento>>
schede_da_inserire(const ContestoStrumento& ctx, const Tabella& df,
                   const std::vector<RigaDaInserire>& righe);

// The new list's write: the update list's write result plus what the save needs.
struct RisultatoNuovo {
    RisultatoAccodamento scrittura; // temp: temp_nuovo_listino.xlsx stamped on the workbook
    bool esisteva = false;
    QString destinazione;
    int n_gia = 0;
};
RisultatoNuovo scrivi_nuovo(const ContestoStrumento& ctx, const RisultatoRigheFornitore& fr,
                            const Assegnazioni& assegnazioni);
RisultatoAccodamento scrivi_accodamento(const ContestoStrumento& ctx,
                                        const PreparazioneAccodamento& prep,
                                        const Assegnazioni& assegnazioni);

// What the preview dialog shows for new products.
struct AnteprimaProdotti {
    QString titolo;
    QStringList riepilogo;
    std::vector<std::pair<QString, int>> colonne;
    std::vector<RigaValori> righe;
    std::vector<bool> evidenzia;
    std::vector<RigaScartata> scarti;
};
inline const QString CHIUSURA_ACCODAMENTO =
    QStringLiteral("Se è tutto corretto premi Continua: nulla viene salvato finché non confermi "
                   "anche il passaggio successivo.");
// The new list saves as soon as its preview is accepted, so it closes with this line instead.
QString chiusura_nuovo(const QString& destinazione);

// `nuovo` picks the closing line.
AnteprimaProdotti dati_anteprima_prodotti(const QString& titolo, const QString& destinazione,
                                          const std::vector<RigaValori>& righe,
                                          const std::vector<RigaScartata>& scarti,
                                          const QSet<QString>& reparti, int esclusi_marchio,
                                          int marchi_esclusi, bool nuovo);

// Deletes the unticked products (preview positions) from the trial file: (products left, IDs
// left in order). Raises when the trial cannot be opened or saved.
std::pair<int, QStringList> applica_esclusi_prodotti(const QString& temp, int inseriti,
                                                     const std::set<int>& esclusi,
                                                     const QStringList& ids);

// The new list's save: the trial replaces (or becomes) the working workbook, with its dated
// backup, the action-log entry, the re-read of the workbook and "Completato". Gives the text
// added to the page's green status (the backup warning when the backup of a workbook the copy
// created failed), or nothing when the workbook changed since the trial (the user has been
// told; nothing written). Any other failure raises; when the workbook existed, a failed backup
// (ErroreBackup) stops before the copy.
std::optional<QString> salva_nuovo(const CopiaDiProva& temp, bool esisteva, const QStringList& ids,
                                   const QString& nome_file, int inseriti,
                                   const QString& dettaglio);

// The update list's confirmation: after the question, backup and copy, action-log entry,
// re-read and "Completato". False when the user said no, the workbook changed since the trial
// or the write failed (the user has been told).
bool conferma_accodamento(const CopiaDiProva& temp, const QStringList& ids,
                          const QString& nome_file);

// Remembers the supplier's columns (field → column index within `titoli`) and settings.
// False when nothing was remembered or the settings could not be saved (the user was told).
bool ricorda_fornitore(const QString& nome, const QStringList& titoli,
                       const std::map<QString, int>& colonne,
                       const ImpostazioniProfilo& impostazioni);

// The distinct normalised VAT rates of a column (from 0) of a sheet below the title row, in
// order of first appearance; empty without file or column, when the sheet cannot be read or the
// column lies beyond it.
QStringList aliquote_nel_file(const QString& percorso, const QString& foglio, int header,
                              int idx_iva);

// The same, remembered for the file as it is on disk (size and modification time), the sheet,
// the title row and the column, so a map redrawn over the same file reads it once.
class MemoriaAliquote {
public:
    QStringList aliquote(const QString& percorso, const QString& foglio, int header, int idx_iva);

private:
    using Chiave = std::tuple<QString, qint64, QDateTime, QString, int, int>;
    std::optional<Chiave> chiave_;
    QStringList valore_;
};

// The unprintable characters of a description column (from 0) below the title row, over its
// non-empty cells ("nan" and "none" count as empty); nothing without file or column or when no
// cell holds one. The sheet "-" or empty is the first sheet.
std::optional<RiepilogoCaratteri>
riepilogo_descrizione(const QString& percorso, const QString& foglio, int header, int idx_d);
