#pragma once

#include "catalogo/anagrafiche.h"
#include "core/fogli_cassa.h"
#include "piattaforma/xlsx/libro.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Where the registries live and how the two stores are kept in step: the sheets of the working
// workbook itself and, in Cassa in Cloud mode, the per-user JSON store `anagrafiche_cassa.json`.
// Also the service's template headers and the alignment of loaded sheets to them, the index of
// the workbook's products, and the settings derived from the registries.
//
// Everything here runs on the interface thread except `intestazioni_template`,
// `indice_prodotti_cassa` and `assicura_fogli_anagrafica_in_wb`, which background jobs call too.

inline const QString NOME_FILE_ANAGRAFICHE = QStringLiteral("anagrafiche_cassa.json");

// ---- Template and alignment ----------------------------------------------------------------

// The titles of row 1 of each sheet of `templatecic.xlsx`, by sheet name, read once per
// process (empty when the file is missing). A template that exists but cannot be opened throws
// the workbook reader's error and nothing is kept, so the next call tries again.
MappaOrdinata<QStringList> intestazioni_template();
// Where the template is looked for: templatecic.xlsx in the program folder.
QString percorso_template_cassa();
// For tests: read the template from another file (empty: the program's own) and forget the
// titles kept so far.
void imposta_template_per_test(const QString& percorso);

// A sheet rebuilt on the template's titles for that exact sheet name ("Varianti" keeps the
// loaded attribute columns "[...]" the template lacks, just before its "Da Eliminare" title);
// unchanged when the template has no such sheet or the titles already match.
FoglioAnagrafica allinea_foglio_al_template(const QString& nome, const FoglioAnagrafica& dati);
// Aligns every sheet of the record except "Prodotti".
void allinea_fogli_caricati(Anagrafiche& a);

// ---- Workbooks -----------------------------------------------------------------------------

// Adds to an open workbook the registry sheets it lacks (from the current record) and puts the
// service's sheets in order. Nothing is saved.
void assicura_fogli_anagrafica_in_wb(Libro& wb);
// The same from a registries snapshot the caller holds (background jobs).
void assicura_fogli_anagrafica_in_wb(Libro& wb, const Anagrafiche& a);

// Writes the record's registry sheets into the working workbook (never touching "Prodotti").
// False after an error was shown through the ports.
bool scrivi_anagrafiche_in_cassa();

// ---- Stores --------------------------------------------------------------------------------

// Loads the record for the open usage mode (start-up, every change of linked folder or mode).
// In Cassa in Cloud mode the record is emptied first, so nothing of another mode or folder
// can reach Cassa.xlsx; the JSON store counts only for the working workbook it was written
// for (a store that names none counts for any). When the JSON's sheets must go into the
// working workbook, a dated backup of it is made first; without it nothing is written.
void carica_anagrafiche();
// Writes every store of the open mode; true when every attempted write succeeded.
bool salva_anagrafiche();
// Writes the JSON store alone.
bool salva_anagrafiche_json();
// Applies the sheets of the service's export (as leggi_export_cassa gives them): dated copies
// of the JSON store and of the working workbook first, then the new record is published,
// the derived settings rebuilt and the stores written (their failures are shown through the
// ports). Raises ErroreBackup, before anything has changed, when the working workbook's
// dated copy cannot be made: the caller stops the synchronisation and tells the user.
void applica_sincronizzazione(const FogliCassa& dati);
// Rebuilds the settings derived from the registries and saves the settings.
void ricostruisci_derivati();

// The key of the JSON store that names the working workbook the store was written for.
inline const QString CHIAVE_LISTINO_ANAGRAFICHE = QStringLiteral("listino_lavoro");
// The record as the JSON store holds it, naming `listino` (left out when empty). Date-times
// become their text ("2024-03-01 00:00:00").
Json anagrafiche_a_json(const Anagrafiche& a, const QString& listino);
// A JSON store read back: nothing unless it is an object whose `fogli` is an object.
struct StoreAnagrafiche {
    Anagrafiche anagrafiche;
    std::optional<QString> listino; // absent in stores written before it was recorded
};
std::optional<StoreAnagrafiche> anagrafiche_da_json(const Json& dati);

// ---- Products ------------------------------------------------------------------------------

// The products of the working workbook, re-read only when its modification time changes.
std::vector<ProdottoIndice> indice_prodotti_cassa();
// Forgets the kept index, so the next call reads the workbook again (after the variants
// feature rewrites it).
void dimentica_indice_prodotti();

// ---- What the variants feature fills in ----------------------------------------------------

// Reconciles the record's local variant attributes with the "Varianti" sheet of a
// synchronisation; called after the export's sheets were aligned, before the record is saved.
using PromozioneAttributi = std::function<void(Anagrafiche&)>;
void imposta_promozione_attributi(PromozioneAttributi promuovi);
// The note about variant attributes that the synchronisation shows; empty by default.
using VerificaSincronizzazione = std::function<QString()>;
void imposta_verifica_sincronizzazione(VerificaSincronizzazione verifica);
QString testo_verifica_sincronizzazione();
