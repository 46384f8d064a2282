#pragma once

// "Aggiorna prezzi": a supplier file of codes and prices updates the base prices (column 22) of
// the working workbook's products found by barcode, supplier code or Minsan code. The job body
// runs without a window on the background-job thread: it reads the supplier file and the
// workbook once and writes only trial copies, which the tool shows and confirms
// (core/copia_prova.h); the backup and the action log are the tool's work. The code map is also
// what the promotions match a supplier file with.

#include "core/copia_prova.h"
#include "core/voce_azione.h"
#include "piattaforma/valore.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

struct Tabella;

// Supplier code → price text. Every code enters under each of its variants (varianti_codice),
// so that "0001070" in one file finds "1070" in the other; a later row overwrites an earlier one.
using MappaPrezzi = QHash<QString, QString>;

struct DatiIncrocioPrezzi {
    MappaPrezzi mappa;
    int righe_con_prezzo = 0; // supplier rows whose price reads as a price
};

// The keys one priced row of a supplier list put in the code map (every form of each of its
// codes): once the workbook is read, they tell whether any product was found through the row.
using ChiaviRiga = QStringList;

// Puts every form of a code in the map under the price, and in `chiavi` when given; a value
// that is no code puts nothing.
void inserisci_codice(MappaPrezzi& mappa, const Valore& codice, const QString& prezzo,
                      ChiaviRiga* chiavi = nullptr);

// Puts the codes of one priced row of a supplier table in the map under the row's price text,
// each by inserisci_codice with the keys' list it is given (none when the keys are not kept).
using CodiciDellaRiga = std::function<void(const QStringList& riga, const QString& prezzo,
                                           MappaPrezzi& mappa, ChiaviRiga* chiavi)>;

// The code map of a supplier table: its rows whose price reads as a number, counted, each
// putting its codes in by `codici`; a later row overwrites an earlier one. With
// `chiavi_righe`, also the keys of each priced row, in row order.
DatiIncrocioPrezzi incrocio_righe_con_prezzo(const Tabella& t, int idx_prezzo,
                                             const CodiciDellaRiga& codici,
                                             std::vector<ChiaviRiga>* chiavi_righe);

// The key under which the map holds a code's price: the first of its variants it holds.
std::optional<QString> chiave_nella_mappa(const QString& codice, const MappaPrezzi& mappa);

// The priced rows none of whose codes is a key by which a product found its price.
int righe_senza_prodotto(const std::vector<ChiaviRiga>& chiavi_righe,
                         const QSet<QString>& chiavi_usate);

// The working workbook, when it is an existing file, or the path given; else nothing. The price
// tool passes none: only the working workbook is ever updated.
QStringList listini_da_aggiornare(const QString& percorso_scelto = {});

// The code map of a supplier sheet (header row and positions from 0; -1 for a column not
// chosen; a header row below 0 reads the sheet without titles). A second code column, when none is
// given, is the EAN column found by title among the columns not otherwise chosen. Rows whose price
// does not read are skipped; a code or price position outside the sheet gives an empty map. With
// `chiavi_righe`, also the keys of each priced row, in row order. A file that cannot be read
// raises ErroreFile / ErroreIO.
DatiIncrocioPrezzi leggi_dati_incrocio_prezzi(const QString& percorso, const QString& foglio,
                                              int riga_header, int idx_chiave, int idx_prezzo,
                                              int idx_desc = -1, int idx_marchio_src = -1,
                                              int idx_altro = -1,
                                              std::vector<ChiaviRiga>* chiavi_righe = nullptr);
MappaPrezzi leggi_mappa_prezzi(const QString& percorso, const QString& foglio, int riga_header,
                               int idx_chiave, int idx_prezzo);

// The working workbook's key column for the identification key the tool offers.
inline constexpr int COL_CHIAVE_BARCODE = 29;   // "Codice a Barre"
inline constexpr int COL_CHIAVE_FORNITORE = 42; // "Codice Prodotto Fornitore"
inline constexpr int COL_CHIAVE_MINSAN = 30;    // "Codice Minsan"

// The job's inputs (built by the price tool).
struct ContestoPrezziBase {
    QString input;                           // supplier file
    QString foglio;                          // its sheet
    int header = 0;                          // header row, from 0
    int idx_chiave = 0;                      // code column, from 0
    int idx_prezzo = 1;                      // price column, from 0
    int col_master_idx = COL_CHIAVE_BARCODE; // 29, 42 or 30
    QStringList files;                       // the workbooks to update (listini_da_aggiornare)
};

// One changed price, in sheet order. (Named apart from the smart import's VariazionePrezzo:
// both rooms are linked into one program, where two classes of one name would be one class.)
struct VariazionePrezzoBase {
    QString codice;                // the product's code in the key column
    std::optional<QString> desc;   // its description, when it has one
    std::optional<Valore> attuale; // the current price cell, when not empty
    double nuovo = 0;              // the new price, rounded to the cent
    int riga = 0;                  // sheet row
    friend bool operator==(const VariazionePrezzoBase&, const VariazionePrezzoBase&) = default;
};

struct RisultatoPrezziBase {
    int prezzi_aggiornati = 0;
    int invariati = 0; // products found whose price was already the same
    std::vector<VariazionePrezzoBase> variazioni;
    int n_mappa = 0;   // keys of the code map, variants included
    int n_trovati = 0; // distinct codes of the workbooks found in the map
    // The list's rows that carry a readable price, and those of them through whose codes no
    // product was found (a row without a code among them): what the preview counts as the
    // list, found or not.
    int righe_listino = 0;
    int righe_non_trovate = 0;
    // Workbook → its trial copy (only workbooks with changes). Each copy carries the workbook's
    // size and time as the job read it: the confirmation refuses a workbook changed since.
    std::map<QString, CopiaDiProva> temp_map;
    // One item per change, in the order of `variazioni`, with the previous value of column 22.
    std::vector<VoceAzione> voci;
};

// Folder of the trial copies, in the private temporary folder; each copy is named by the
// workbook's position in `files` and its name ("0_Cassa.xlsx").
inline const QString CARTELLA_PROVE_PREZZI = QStringLiteral("Velmora_prezzi");

// The job body. A supplier file or workbook that cannot be read, and a trial copy that cannot
// be written, raise to the job (ErroreFile, ErroreIO); the working workbook is never written.
RisultatoPrezziBase lavoro_prezzi_base(const ContestoPrezziBase& ctx);
