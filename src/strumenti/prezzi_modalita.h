#pragma once

// The prices of a sales mode ("Prezzo 2" or "Prezzo 3"): a supplier's promotion or mode list is
// matched with the working workbook by the products' codes; the job writes the mode column of a
// trial copy, emptying the mode price of the products of the same brands that the file no longer
// lists. Then a preview with suspicious discounts on top, and two ways out: an import workbook
// for Cassa in Cloud with only the touched products (the working workbook stays as it is), or
// the trial in place of the working workbook with a backup and one undoable action. The base
// price is never written here.

#include "core/copia_prova.h"
#include "core/impostazioni.h"
#include "core/voce_azione.h"
#include "listini/prezzi_base.h"
#include "piattaforma/valore.h"
#include "strumenti/aggiorna_prezzi.h"

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

struct RisultatoRiconoscimento;

// The trial copy's name, in the private temporary folder.
inline const QString NOME_TEMP_PROMOZIONI = QStringLiteral("temp_listino_promozioni.xlsx");

inline const QString MOTIVO_NESSUN_INCROCIO = QStringLiteral(
    "nel tuo listino quei prodotti non hanno il codice del fornitore e il file della promo non ha "
    "i barcode. Non ho potuto incrociare i prodotti in modo sicuro.");

// (series name, Prodotti column) by which a product is looked up, in order: "barcode",
// "fornitore", "minsan" for the automatic reading, "cod" for the manual one.
using SerieCodici = std::vector<std::pair<QString, int>>;

// One product found in the file, in the workbook's row order.
struct VocePromo {
    QString codice;                // the product's code that found it
    std::optional<QString> desc;   // column 2
    std::optional<Valore> base;    // column 22, nothing when empty
    double nuovo = 0;              // the file's price, not rounded
    int riga = 0;                  // sheet row
    std::optional<Valore> attuale; // the mode cell now, nothing when empty
    friend bool operator==(const VocePromo&, const VocePromo&) = default;
};

struct RisultatoPromo {
    int prezzi_inseriti = 0;
    int perse = 0; // products of the same brands that lose their mode price
    std::vector<VocePromo> promo;
    int n_mappa = 0;   // file rows whose price reads as a number
    int n_trovati = 0; // distinct workbook codes that found a product
    // Of the file rows counted in `n_mappa`, those through whose codes no product was found (a
    // row without a code among them): what the preview counts as not found.
    int righe_non_trovate = 0;
    // The trial copy with the working workbook's stamp as the job read it.
    CopiaDiProva copia;
    int col_dest = 23;
    QString nome_mod;
    QString motivo_vuoto;
    std::vector<VoceAzione> voci_promo;  // one per item of `promo`
    std::vector<VoceAzione> voci_svuota; // one per product that loses its price
    std::vector<int> righe;              // every row written in the trial, ascending
    std::map<int, QString> ids;          // row → product ID
};

// What the promotion job needs, taken on the interface thread. `header` is the title row from 0,
// nothing when the file has none.
struct IngressoPromo {
    QString percorso;
    QString foglio;
    std::optional<int> header;
    int idx_prezzo = -1;
    int col_dest = 23;
    QString nome_mod;
    // Automatic reading: the file's code columns and the series; empty series → manual reading.
    std::vector<int> indici_file;
    SerieCodici colonne_listino;
    int idx_minsan_file = -1;
    // Manual reading.
    int idx_chiave = -1;
    int idx_altro = -1;
    QString tipo;
    // The working workbook and the brand tag's column (from 1), from the settings snapshot.
    QString master;
    int col_marchio = 44;
};

// The automatic reading's code map: every code column's codes (a Minsan column also its
// nine-digit code) in all their forms, to the price text of their row. With `chiavi_righe`, also
// the keys of each priced row, in row order.
DatiIncrocioPrezzi mappa_codici_file(const QString& percorso, const QString& foglio,
                                     std::optional<int> header, int idx_prezzo,
                                     const std::vector<int>& indici_file, int idx_minsan_file,
                                     std::vector<ChiaviRiga>* chiavi_righe = nullptr);

// The promotion job. Raises the readers' and the writer's errors (ErroreFile, ErroreIO,
// ErrorePermessi); the working workbook is never written.
RisultatoPromo lavoro_promozioni(const IngressoPromo& in);

// The job bodies as the page calls them. `master` is the working workbook and `cfg` the
// settings snapshot (for the brand tag), both taken on the interface thread.
RisultatoPromo lavoro_promo(const QString& percorso, const QString& foglio,
                            std::optional<int> header, int idx_prezzo, int col_dest,
                            const QString& nome_mod, const std::vector<int>& indici_file,
                            const SerieCodici& colonne_listino, int idx_minsan_file,
                            const QString& master, const Config& cfg);
RisultatoPromo lavoro_promo_manuale(const QString& percorso, const QString& foglio,
                                    std::optional<int> header, int idx_chiave, int idx_prezzo,
                                    const QString& tipo, int col_dest, const QString& nome_mod,
                                    int idx_altro, const QString& master, const Config& cfg);

// The recognised column of a field, or -1.
int indice_colonna(const RisultatoRiconoscimento* ris, const QString& campo);

// The checks before a manual calculation; false after a warning. Interface thread.
bool file_promo_pronto(const QString& percorso, int idx_chiave, int idx_prezzo);

// The discount in percent, when the base is above 0.
std::optional<double> sconto_percento(const VocePromo& v);
// "?", "più alto", or the whole percentage (half to even) and "%".
QString testo_sconto(const std::optional<double>& sconto);

// The preview: code, description, base price, new price, discount; flagged rows first.
// `totale_listino` is the file's rows with a readable price, `trovati` the workbook's codes
// found in it, `non_trovate` the priced rows that found no product.
AnteprimaPrezzi dati_anteprima_promo(const QString& destinazione,
                                     const std::vector<VocePromo>& promo, int perse,
                                     int totale_listino, int trovati, int non_trovate, int col_dest,
                                     const QString& nome_mod);

struct EsclusioniPromo {
    int n = 0;
    std::set<int> esclusi;  // items of `promo`
    std::vector<int> righe; // rows to export
    std::set<QString> ids;  // IDs to export
    int colonna = 23;
};

// The unticked preview rows applied: their mode cells get back, in the trial, the workbook's
// value. Raises when the trial cannot be opened or saved.
EsclusioniPromo esclusioni_promo(const RisultatoPromo& ris, const std::set<int>& esclusi_vista,
                                 const std::vector<int>& ordine);

// "Prezzi_{nome}.xlsx" with every character but letters and digits made "_".
QString nome_file_modalita(const QString& nome);

// Writes at once the import workbook of the touched products; the working workbook stays as it
// is. Nothing when the user has been warned. Interface thread.
std::optional<StatoStrumento> esporta_promo_subito(const RisultatoPromo& ris,
                                                   const std::set<int>& esclusi_vista,
                                                   const std::vector<int>& ordine);

// Puts the trial in place of the working workbook after the question, with a backup and one
// action. Nothing when the user said no or a write failed. Interface thread.
std::optional<StatoStrumento> conferma_promo(const RisultatoPromo& ris,
                                             const std::set<int>& esclusi_vista,
                                             const std::vector<int>& ordine,
                                             const QString& nome_file);
