#pragma once

// The one rule that decides which rows of a supplier's price list become new products, and
// the small pieces the list tools share around it: a row's price, cost and codes as they are
// written, whether its product is already in the working workbook, the Minsan code for
// barcode 2, the summary of skipped rows and the notices about missing choices.

#include "core/impostazioni.h"
#include "core/tabella.h"
#include "listini/righe_listino.h"
#include "piattaforma/valore.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// Identification keys: the code by which a supplier's products are matched to the workbook.
inline const QString CHIAVE_BARCODE = QStringLiteral("Codice a Barre");
inline const QString CHIAVE_CODICE_FORNITORE = QStringLiteral("Codice Prodotto Fornitore");
inline const QString CHIAVE_MINSAN = QStringLiteral("Codice Minsan");

// Column positions from 0 (-1: not chosen) and the options of the rule.
struct OpzioniRigheFornitore {
    int idx_d = -1;             // description
    int idx_p = -1;             // sale price
    int idx_i = -1;             // VAT
    int idx_b = -1;             // barcode
    int idx_c = -1;             // supplier's product code
    int idx_k = -1;             // purchase cost
    int idx_m = -1;             // brand
    int idx_minsan = -1;        // Minsan code
    std::optional<double> molt; // multiplier or margin for a price made from the cost
    QString modo_prezzo = QStringLiteral("moltiplicatore");
    QString marchio_default;
    bool marchio_dal_file = false;
    std::optional<QSet<QString>> marchi_ok; // brand keys to keep; nothing keeps all
    bool ignora_no_barcode = false;
    bool ignora_prezzi_nulli = false;
    QString chiave = CHIAVE_BARCODE;
    bool gia_prima = false;
    Valore passo;
    QString direzione = QStringLiteral("variabile");
};

struct RigaDaInserire {
    int id = 0;               // position of the row in the sheet's data rows, from 0
    QStringList celle;        // as read; an inherited description fills the empty description cell
    QString marchio;          // brand tag text
    QString prezzo;           // price text: as written, made from the cost, or "nan"
    bool colonna_ean = false; // the barcode column holds real barcodes
};

struct RigaScartata {
    QString etichetta;
    QString motivo;
    bool operator==(const RigaScartata&) const = default;
};

struct RisultatoRigheFornitore {
    std::vector<RigaDaInserire> da_inserire;
    std::vector<RigaScartata> scarti;
    QSet<QString> marchi_esclusi_set;
    int gia_presenti = 0;
    int scartati_prezzo = 0;
    int scartati_barcode = 0;
    int scartati_fuori = 0;
    int esclusi_marchio = 0;
    int n_gia = 0;
    std::map<MotivoRiga, int> scartate_altre;
    bool col_barcode_ean = false;
    int desc_ereditate = 0;
    int codici_ripetuti = 0;
};

// A cell of a supplier row as the helpers read it: nothing for a column not chosen (-1) or
// past the row's end.
Valore cella_riga(const QStringList& r, int indice);

// What the already-present test looks at: the master-data index and the Minsan setting, taken
// once by the caller's job.
struct LibreriaPresenti {
    const DatiMaster* dati = nullptr;
    bool minsan_sempre = false;
};
LibreriaPresenti libreria_presenti_corrente(const DatiMaster& dati);

// The rule over the data rows of a supplier's sheet (cells as texts, "nan" for empty).
RisultatoRigheFornitore filtra_righe_fornitore(const Tabella& df,
                                               const OpzioniRigheFornitore& opzioni,
                                               const LibreriaPresenti& libreria);

// True when the row's product is already in the working workbook: by its codes when it has
// any (compared exactly), else by a description of 6 or more characters.
bool gia_in_libreria(const QStringList& r, int idx_d, int idx_b, int idx_c, const QString& chiave,
                     int idx_minsan, const LibreriaPresenti& libreria);

// The row's (barcode, supplier code), split as the rule split them.
std::pair<QString, QString> codici_di_riga(const QStringList& r, int idx_b, int idx_c,
                                           bool colonna_ean);

struct CampiRigaFornitore {
    Valore prezzo; // a number rounded to the cent, the price text, or nothing
    std::optional<double> costo;
    QString barcode;
    QString codforn;
};
// Price, cost and codes of a row to insert, as they are written.
CampiRigaFornitore campi_riga_fornitore(const RigaDaInserire& r, int idx_k, int idx_b, int idx_c);

// The Minsan code for barcode 2: none when the cell holds none, or when the product has a
// barcode and the Minsan code is not always written.
QString barcode2_da_minsan(const QString& barcode, const Valore& minsan, bool minsan_sempre);

// " (Saltati: 3 già presenti, 2 fuori produzione)", or the empty text.
QString testo_saltati(int gia_presenti, int scartati_prezzo, int scartati_barcode,
                      int scartati_fuori, int esclusi_marchio);

// One card of the step that asks fields product by product.
struct SchedaAssegnazione {
    int idx = 0; // the row's index in the supplier's table
    QString desc;
    QString prezzo; // display text: "12,50 €", or the price cell's text
    QString formato;
    QString barcode;
    QStringList campi; // the fields to ask
    QString categoria; // a category ID or the empty text
    bool operator==(const SchedaAssegnazione&) const = default;
};

// The cards for the rows chosen for insertion, in order. `categoria_fissa` wins over the
// category column; column indexes are -1 when not given.
std::vector<SchedaAssegnazione> schede_wizard(const std::vector<RigaDaInserire>& righe, int idx_d,
                                              const std::vector<int>& extra, int idx_p, int idx_b,
                                              int idx_formato, const QStringList& campi,
                                              const QString& categoria_fissa = {},
                                              int idx_cat = -1);

// Warns about the files not yet chosen, (name, path) pairs; true when something was missing.
bool avviso_file_mancanti(const std::vector<std::pair<QString, QString>>& voci);

// The list of choices still missing in the column menus.
QString testo_colonne_mancanti(int idx_d, int idx_p, int idx_k, std::optional<double> molt,
                               int idx_i, bool iva_fissa);
