#pragma once

// The supplier-code pages: for each article of a supplier's file, find the product of the
// working workbook that it is (by barcode, or else by name and brand) and write the supplier's
// ID (column 39) and article code (column 42) into a trial copy, which the pages back up and
// put in place. The crossing runs on the background-job thread; nothing here writes the working
// workbook.

#include "core/copia_prova.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// One product to change.
struct AggiornamentoCodice {
    int riga = 0;           // sheet row
    QString desc;           // column 2
    QString mar;            // the brand tag's column
    QString bar;            // code of column 29
    QString codice_attuale; // code of column 42
    QString codice;         // the supplier's code to write
    friend bool operator==(const AggiornamentoCodice&, const AggiornamentoCodice&) = default;
};

struct RisultatoIncrocioCodici {
    std::vector<AggiornamentoCodice> aggiornamenti;
    std::vector<std::pair<QString, QString>> scarti; // (label, reason) per row not applied
    int n_file = 0;                                  // supplier rows with a real code
    int gia_ok = 0; // products that already have this supplier and this code
    // The working workbook's size and time as the crossing read it, for the writing step (and
    // the trial copy's path, temp_codici_fornitore.xlsx in the private temporary folder).
    CopiaDiProva letto;
};

inline const QString NOME_TEMP_CODICI_FORNITORE = QStringLiteral("temp_codici_fornitore.xlsx");

// The crossing. Positions from 0, -1 for a column not chosen (only `idx_cod` is required). A
// code position outside the supplier sheet, or a working workbook without products or with
// fewer than 42 columns, gives an empty result. Files that cannot be read raise to the job.
RisultatoIncrocioCodici incrocia_codici_fornitore(const QString& master, const QString& percorso,
                                                  const QString& foglio, int header, int idx_cod,
                                                  int idx_bar, int idx_desc, int idx_mar,
                                                  const QString& id_fornitore);

struct EsitoCodiciFornitore {
    // The trial copy, stamped with the workbook as the crossing read it; nothing on failure.
    std::optional<CopiaDiProva> copia;
    QString errore; // the user's message when nothing was written
};

// Writes the crossing's changes into the trial copy: the supplier ID into column 39 and the code
// (trimmed, as a text cell) into column 42, skipping empty codes and codes equal to the ID. The
// rows are those the crossing found, so a workbook changed since is refused
// (MESSAGGIO_LISTINO_CAMBIATO) before anything is written, as is one whose columns 39 and 42 do
// not carry the supplier titles. A copy that cannot be written raises ErroreIO.
EsitoCodiciFornitore scrivi_codici_fornitore(const CopiaDiProva& letto,
                                             const std::vector<AggiornamentoCodice>& aggiornamenti,
                                             const QString& id_fornitore);
