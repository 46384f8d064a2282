#pragma once

#include "piattaforma/valore.h"

class Foglio;

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// The products the working workbook already holds, as the exchange flows compare them with
// rows of the service, and the appending of new product rows to a workbook.

struct IndiceLibreria {
    QSet<QString> ids;
    QHash<QString, QString> barcodes; // cleaned barcode 1 → the ID that holds it
    QHash<QString, int> marchi;       // brand-tag text → products that carry it
    int n = 0;                        // rows with at least one value
    QStringList non_letti;            // the workbook's name when it could not be read
};

// The index of the working workbook, read streaming (only rows that hold values count,
// whatever size the sheet declares). Never fails: an unreadable workbook gives the empty index
// with its file name in `non_letti`.
IndiceLibreria indice_libreria();

struct BarcodeDoppio {
    QString id;
    QString barcode;
    QString altro_id; // the working workbook's product that has the barcode already
};

struct ConfrontoProdottiCassa {
    std::vector<RigaValori> nuovi;
    std::vector<RigaValori> gia;
    std::vector<BarcodeDoppio> doppi_barcode;
    int senza_id = 0;
};

// Splits the service's rows against the index, row by row in order: no ID, an ID already
// there, a barcode 1 that belongs to another ID (not added), or new.
ConfrontoProdottiCassa confronta_prodotti_cassa(const std::vector<RigaValori>& righe_cassa,
                                                const IndiceLibreria& indice);

// Appends product rows to the workbook at `percorso`, creating it (a `Prodotti` sheet with the
// header) when absent; the registry sheets it lacks are added in the service's order. An
// existing workbook gets its dated copy first: the working workbook's in Backup when the file
// bears a working-workbook name, else the generic one. Code columns are written as text cells.
// An empty `intestazione` means the default `Prodotti` titles. Returns the rows written.
// Failures to back up (ErroreBackup), open or save reach the caller; nothing is written then.
// Writes one `Prodotti` cell: a value in a code column as a text cell with the text format (so
// a barcode read as a number stays its digits), anything else as it comes, nothing included.
void scrivi_cella_prodotto(Foglio& ws, int riga, int colonna, const Valore& valore);
// Writes `Prodotti` row `riga`, columns 1 to `larghezza` (past the values: emptied), each cell
// as scrivi_cella_prodotto() would, in one pass over the row. A row that already holds exactly
// those cells is left untouched: false then, true when the row was written.
bool scrivi_valori_prodotto(Foglio& ws, int riga, const RigaValori& valori, int larghezza);
// The same when the row's values were already read (`attuale`, as Foglio::riga gives them), or
// without comparing when `attuale` is null (a row known to hold another product).
// `riga_prima`, when set, is the row where the product stood before: its texts are shared
// rather than stored again (Foglio::imposta_riga).
bool scrivi_valori_prodotto(Foglio& ws, int riga, const RigaValori& valori, int larghezza,
                            const RigaValori* attuale, int riga_prima = 0);

int accoda_righe_prodotti(const QString& percorso, const QStringList& intestazione,
                          const std::vector<RigaValori>& righe);
