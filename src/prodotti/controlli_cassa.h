#pragma once

#include "catalogo/controlli_listino.h"
#include "catalogo/controlli_qualita.h"
#include "catalogo/prodotti_master.h"
#include "core/voce_azione.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Foglio;

// The quality-check page's logic without widgets: the run of the checks and what the page shows
// of it, the report workbook, and the fixes that rewrite the working workbook's `Prodotti` sheet
// at once (behind a dated backup, with a check that every row still holds the product the check
// read). Everything but the run's job body works on the interface thread and talks to the user
// through the ports.

// ---- The run and its outcome ----------------------------------------------------------------

// The six column titles of the page's table and of the report.
const std::array<QString, 6>& INTESTAZIONE_TABELLA();
// The most rows the page's table shows.
inline constexpr int MAX_RIGHE_MOSTRATE = 2000;

// The job body: reads the working workbook's products and runs the checks over them. Opens no
// window and changes nothing shared; failures reach the caller.
ControlloListino leggi_e_controlla();

struct EsitoComposto {
    QStringList voci; // "Tutti i problemi ({n})", then "{kind} ({n})" per kind found
    QString frase;    // the status sentence
    QString livello;  // "arancio" or "verde"
};

// On the interface thread, after the job: keeps the run (its records included) in
// controlli_stato() and gives the filter entries and the status line.
EsitoComposto componi_esito(ControlloListino corsa);

// The problems of the chosen filter entry that match the search text, sorted by severity, kind
// and ID; also kept as `visibili` of controlli_stato().
const std::vector<ProblemaQualita>& problemi_visibili(const QString& voce,
                                                      const QString& cerca = {});

// The six cells of a problem, in the order of INTESTAZIONE_TABELLA.
std::array<QString, 6> riga_problema(const ProblemaQualita& p);

// "{n} segnalazioni", with " (mostrate le prime 2000)" past the table's limit.
QString testo_conteggio(const std::vector<ProblemaQualita>& visibili);

// Saves the report workbook (the visible problems, or all of the last run when none is
// visible) at `percorso`, or where the save chooser says. True when saved.
bool esporta_rapporto(const QString& percorso = {});

// ---- The safe rewrite ---------------------------------------------------------------------

// Title and text of the refusal while the product editor holds unsaved edits.
const std::pair<QString, QString>& MSG_SALVA_PRIMA();

// A change to the open `Prodotti` sheet; gives the action items it made.
using ModificaProdotti = std::function<std::vector<VoceAzione>(Foglio&)>;

// Opens the working workbook once, runs the change on `Prodotti` and saves it once through a
// sibling, behind a dated backup. Raises ErroreFile without a workbook or without `Prodotti`,
// ErroreBackup when the backup cannot be made (nothing is written then), ErroreProdottoSpostato
// from the row check, and the workbook layer's errors; the workbook is unchanged on any failure.
// With no item the workbook is still saved again (no cell changed).
std::vector<VoceAzione> riscrivi_cassa(const ModificaProdotti& modifica);

// Raises ErroreProdottoSpostato when row `rec.riga` of the sheet no longer holds `rec.id`.
void verifica_riga_prodotto(const Foglio& ws, const RecordProdotto& rec);

// ---- What a fix would change in one product -------------------------------------------------

// The first of columns 2..12 (as read) whose wording removal gives a new text: (text, proposal).
std::optional<std::pair<QString, QString>> proposta_su_prodotto(const RecordProdotto& rec);
// The same with the cleaning of non-printable characters.
std::optional<std::pair<QString, QString>> testi_da_pulire(const RecordProdotto& rec);
// The category the department implies, when column 14 holds another one.
std::optional<QString> categoria_da_scrivere(const RecordProdotto& rec);

// The problems a fix works on: all of the last run without a selection, else exactly those
// (a reference to the one or the other).
using SceltaProblemi = std::optional<std::vector<ProblemaQualita>>;
const std::vector<ProblemaQualita>& problemi_ambito(const SceltaProblemi& scelta = std::nullopt);
// The products of the problems, one per ID in order of first appearance (no record: skipped).
std::vector<const RecordProdotto*> recs_unici(const std::vector<ProblemaQualita>& problemi);

// ---- Writers (raise on failure; give the number of items logged) --------------------------------

int scrivi_da_eliminare_su_cassa(const std::vector<const RecordProdotto*>& recs);
int correggi_descrizioni_su_cassa(const std::vector<const RecordProdotto*>& recs);
int correggi_caratteri_su_cassa(const std::vector<const RecordProdotto*>& recs);
int scrivi_categorie(const std::vector<std::pair<const RecordProdotto*, QString>>& coppie);

// A decision of the guided review. `op`: "cella", "reparto", "elimina", "togli_barcode",
// "espositore", and "regolare" (never written here: the products are remembered as regular).
struct DecisioneScorrimento {
    QString op;
    const RecordProdotto* rec = nullptr;
    int colonna = 0;                         // cella
    Valore valore;                           // cella: the value; reparto: the department ID
    bool testo = false;                      // cella: write as a text cell
    std::optional<QString> categoria;        // reparto
    int slot = 0;                            // togli_barcode: 29, 30 or 31
    QString barcode;                         // togli_barcode
    std::vector<const RecordProdotto*> recs; // regolare
    friend bool operator==(const DecisioneScorrimento&, const DecisioneScorrimento&) = default;
};

// One decision on the open sheet, after the row check: the item, or nothing when it changed
// nothing.
std::optional<VoceAzione> applica_decisione(Foglio& ws, const DecisioneScorrimento& d);
int scrivi_decisioni(const std::vector<DecisioneScorrimento>& decisioni);

// ---- Fix entry points (true after a completed rewrite) ----------------------------------------

// "\nPer portarli (portarle) in Cassa in Cloud usa «Esporta per Cassa in Cloud»." in Cassa in
// Cloud mode, empty in stand-alone mode.
QString coda_export(bool femminile = false);

bool segna_da_eliminare(const std::vector<ProblemaQualita>& scelti, bool modifiche_in_sospeso);
bool correggi_espositori_sicuri(bool modifiche_in_sospeso, const SceltaProblemi& scelta = {});
bool correggi_caratteri_non_stampabili(bool modifiche_in_sospeso,
                                       const SceltaProblemi& scelta = {});
bool correggi_categorie(bool modifiche_in_sospeso, const SceltaProblemi& scelta = {});

// Reports a failed write through the ports: "Accesso negato" for a refused access, else
// "Errore" with the failure's text.
void mostra_errore_scrittura(const std::exception& e);
