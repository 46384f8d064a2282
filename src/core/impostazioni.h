#pragma once

#include "core/salvataggi.h"
#include "piattaforma/valore.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Foglio;

// The settings, the working paths and the master-data index that every part of the program
// reads, and the small vocabularies that hang on the settings (tags, sales modes, column
// letters, code variants, matching keys).
//
// How the shared records are published
// ------------------------------------
// Background jobs read `config` and `dati_master` while the interface keeps running, and no
// lock guards the code that reads them. So neither record is ever changed in place: each is an
// immutable snapshot behind a shared pointer.
//  - config() / dati_master() hand out the snapshot current at that moment. A job takes it once
//    (or at each call) and keeps reading the same values for as long as it holds it, whatever
//    the interface publishes meanwhile.
//  - A change copies the current snapshot, edits the copy and swaps the pointer in one step:
//    modifica_config (copy, edit, swap, then salva_config), aggiorna_config (the same without
//    saving: repairs kept in memory until the next save), modifica_dati_master. Settings are
//    changed on the interface thread only; the folder analysis may publish a new index from
//    its job, which is the only job running at that time.
//  - The swap itself is guarded, so taking a snapshot is safe from any thread.
// Callers that edit a nested map (tag names, supplier templates) do it inside modifica_config
// on the Config& it hands them, e.g. `modifica_config([](Config& c) {
// nomi_tag_attivi(c)["1"] = "Marchio"; });`.

// The settings map: one JSON object whose key order is kept. Keys the program does not know
// are kept and written back unchanged.
using Config = Json;

// ---- Settings ------------------------------------------------------------------------------

// The map before anything is loaded: the defaults, in their order.
Config config_predefinita();

// The current settings snapshot (never null).
std::shared_ptr<const Config> config();

// Copies the current map, lets `modifica` edit the copy, publishes it, then saves the settings.
// Returns the outcome of the save (a failure has already been shown to the user).
bool modifica_config(const std::function<void(Config&)>& modifica);

// The same without saving: for repairs kept in memory until the next save.
void aggiorna_config(const std::function<void(Config&)>& modifica);

// Publishes a whole map (start-up and tests); nothing is saved.
void pubblica_config(Config nuovo);

// Sets one key and saves.
bool imposta_config(const QString& chiave, const Json& valore);

// Loads config_generatore.json over the current map and repairs it. A missing, unreadable or
// damaged file leaves the map as it was, silently. Interface thread, before any window.
void carica_config();

// Writes the whole map to config_generatore.json atomically (indent 4, non-ASCII as itself).
// A failure shows "Errore" and leaves the previous file whole; nothing is raised.
bool salva_config();

// Readers of one key of a settings map (the current snapshot when none is given).
// The text of a text value; an empty text for anything else or for an absent key.
QString config_testo(const Config& cfg, const QString& chiave);
QString config_testo(const QString& chiave);
// Truth of a value as the settings file means it: true, a non-zero number, a non-empty text,
// list or map; false for an absent key.
bool config_flag(const Config& cfg, const QString& chiave);
bool config_flag(const QString& chiave);

// Truth of a JSON value by the rule above.
bool json_vero(const Json& valore);
// The text of a JSON value: a text itself, a number its shortest form, nothing an empty text.
QString testo_di_json(const Json& valore);
// A whole number the way the settings file may hold one: a number (a decimal one is
// truncated), a truth value (1 or 0) or a text of digits with an optional sign; else nothing.
std::optional<long long> intero_da_json(const Json& valore);

// ---- Working paths -------------------------------------------------------------------------

struct Percorsi {
    // The last Cassa in Cloud export the user chose; empty at start.
    QString ultimo_export_cassa;
};

Percorsi percorsi();
void modifica_percorsi(const std::function<void(Percorsi&)>& modifica);

// ---- Master-data index ---------------------------------------------------------------------

// Facts about the working workbook that importers and tools test against; filled by the
// folder analysis each time the workbook is read.
struct DatiMaster {
    QStringList marchi_esistenti; // brand values, sorted by code point
    QSet<QString> codici_esclusione_barcode;
    QSet<QString> codici_esclusione_fornitore;
    QSet<QString> codici_esclusione_minsan;
    QSet<QString> descrizioni; // description keys (norm_descrizione)
    QSet<QString> ids;
    int n_prodotti = 0;
    int n_file = 0;
};

std::shared_ptr<const DatiMaster> dati_master();
void pubblica_dati_master(DatiMaster nuovo);
void modifica_dati_master(const std::function<void(DatiMaster&)>& modifica);

// For tests: the three records back to their start values.
void ripristina_stato_condiviso();

// ---- Fixed words ---------------------------------------------------------------------------

inline const QString ETICHETTA_MARCHIO = QStringLiteral("Tag 1");
inline const QString NUOVO_MARCHIO = QStringLiteral("[+] Nuovo Tag 1");

// ---- Usage mode ----------------------------------------------------------------------------

inline const QString USO_CASSA = QStringLiteral("cassa");
inline const QString USO_STANDALONE = QStringLiteral("standalone");

// True when `cartella_master` is set and is an existing folder.
bool cartella_collegata(const Config& cfg);
bool cartella_collegata();
// "cassa" or "standalone" when chosen; "cassa" when a folder is linked; else empty.
QString uso_app(const Config& cfg);
QString uso_app();
// True unless the usage mode is "standalone".
bool in_modalita_cassa(const Config& cfg);
bool in_modalita_cassa();

// ---- Tags ----------------------------------------------------------------------------------

inline constexpr int N_TAG_CASSA = 5;
inline constexpr int COL_TAG_PRIMO = 44;
inline constexpr int COL_PREZZO_BASE = 22;
inline constexpr int COL_PREZZO_2 = 23;
inline constexpr int COL_PREZZO_3 = 24;
inline const QString ID_MODALITA_BASE = QStringLiteral("prezzo-base");

// The tag-name map of the open mode in `cfg`, repaired in place (a map with the keys "1" to
// "5"); edit it inside modifica_config.
Json& nomi_tag_attivi(Config& cfg);
// The same on the current settings: the repair is published when it changed anything (not
// saved) and a copy of the map is returned.
Json nomi_tag_attivi();

// `tag_marchio` brought to a whole number 1..5, then nomi_tag_attivi.
void assicura_config_tag(Config& cfg);
void assicura_config_tag();

// The brand tag number (1..5) as assicura_config_tag reads it, without storing it.
int numero_tag_marchio(const Config& cfg);
int numero_tag_marchio();

// 1-based Prodotti column of Tag n, and its index in a product row.
inline constexpr int col_tag(int n) {
    return COL_TAG_PRIMO + n - 1;
}
inline constexpr int idx_tag(int n) {
    return col_tag(n) - 1;
}
int col_marchio();
int idx_marchio();

// The name of Tag n in the open mode, trimmed, or "Tag {n}" when empty.
QString nome_tag(int n);
// True when Tag 1 of the open mode is named "marchio" (any case, blanks around).
bool gestisce_marchio();
// True when the name of Tag n is set and is not "tag {n}" in any case.
bool tag_ha_nome(int n);
std::vector<int> tag_configurati();
// "Tag {n} · {nome}" or "Tag {n}".
QString etichetta_tag(int n);
// "Tag {n} ({nome})" or "Tag {n}": the form used by settings and brand labels.
QString etichetta_tag_impostazione(int n = 1);

// ---- Sales modes ---------------------------------------------------------------------------

struct ModalitaVendita {
    QString id;
    QString nome;
    int colonna = COL_PREZZO_2; // 23 or 24
    QString reparto;            // substitute department; empty for none
    friend bool operator==(const ModalitaVendita&, const ModalitaVendita&) = default;
};

// The only columns a sales mode may fill, with their default names.
const QMap<int, QString>& COLONNE_PREZZO_MODALITA();

// The record as it is stored in the settings (exactly the four fields).
Json modalita_a_json(const ModalitaVendita& m);

// The cleaned list of `valore` (see the repair in impostazioni.cpp).
Json modalita_riparate(const Json& valore);
// Repairs `modalita_vendita` in place.
void assicura_modalita_vendita(Config& cfg);
// The same on the current settings; published when it changed anything (not saved).
void assicura_modalita_vendita();
// Repairs, then returns the sales modes.
std::vector<ModalitaVendita> elenco_modalita_vendita();
// The mode whose id equals `mid`, or nothing.
std::optional<ModalitaVendita> modalita_per_id(const QString& mid);

// 23 or 24 when `col` is that number; 23 for anything else.
int colonna_prezzo_modalita(const Json& col);
// "Prezzo 2" for 23, "Prezzo 3" for 24, "Prezzo 2" for anything else.
QString nome_colonna_prezzo(int col);
// The first of 23 and 24 that no sales mode uses; 23 when both are used.
int colonna_libero_preferita();

// ---- Column letters ------------------------------------------------------------------------

// 0-based index to spreadsheet letters (0 → "A", 701 → "ZZ"); empty for a negative index.
QString indice_a_lettera(int col_idx);
// Reads a column menu entry ("H", "H – Prezzo", "ab:") back to its 0-based index; −1 otherwise.
int lettera_a_indice(const QString& lettera_str);
// One menu entry per title: letter, " – " and the first 32 characters of the title.
QStringList etichette_colonne(const QStringList& titoli);

// ---- Codes and matching keys ---------------------------------------------------------------

// An empty text for nothing, an empty text, 0 or false; otherwise the cleaned code.
QString codice_cella(const Valore& v);

// The key variants of a code, so that "0001070" and "1070" meet in the code maps: the code as
// written and, for a code of digits only, the digits without leading zeros and those padded
// to 7 digits when shorter than 8. None for an invalid code. In this order, without repeats.
QStringList varianti_codice(const Valore& v);

// The value stored under the first variant of `cod` that `mappa` holds (variants tried in the
// order of varianti_codice), or nothing. Works with Qt and standard maps keyed by QString.
template <class Mappa>
std::optional<typename Mappa::mapped_type> prezzo_da_mappa(const Valore& cod, const Mappa& mappa) {
    if (mappa.empty()) {
        return std::nullopt;
    }
    for (const QString& variante : varianti_codice(cod)) {
        const auto it = mappa.find(variante);
        if (it != mappa.end()) {
            if constexpr (requires { it.value(); }) {
                return it.value();
            } else {
                return it->second;
            }
        }
    }
    return std::nullopt;
}

// Product-name key of the promotion and price tools: lower case, accents and apostrophes
// removed, hyphens made blanks, white space collapsed.
QString norm_desc_promo(const Valore& v);
// Brand key of the same tools: as above without touching hyphens, and one leading article
// ("la", "il", "lo", "i", "gli", "le", "the") dropped.
QString nucleo_marchio_promo(const Valore& v);
// Equal keys, or both of at least 5 characters and one inside the other.
bool marchi_compatibili_promo(const QString& a, const QString& b);

// Description key of the master-data index: trimmed, lower case, white space collapsed.
QString norm_descrizione(const Valore& v);
// The same key of a text (norm_descrizione of a text cell holding it).
QString norm_descrizione_testo(const QString& testo);
// Brand key wherever brands are compared: empty for an empty cell, else trimmed, white space
// collapsed, lower case.
QString norm_marchio(const Valore& v);

// ---- Sheets ----------------------------------------------------------------------------------

// Some programs save workbooks that declare about a million empty rows; a reader that trusted
// that would hang scanning them. Our workbook layer never trusts declared dimensions and
// always takes them from the cells it reads, so there is nothing left to forget here: kept so
// that the code that appends rows states its intent.
void dimensioni_foglio(const Foglio& ws);

// The first row to write when appending to a sheet: one more than the highest row holding a
// value other than nothing or an empty text (rows that only look used, such as styled blanks,
// do not count), never less than 2 (row 1 is the header). Also on a sheet opened for
// streaming, whose rows are read once for this.
int prossima_riga_libera(const Foglio& ws);
