#pragma once

#include "cassa/registro_azioni.h"
#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <vector>

// The rows of the two repair files for the service: the return to a backup (the service's
// fresh export compared with a dated backup of the working workbook) and the undo of one
// recorded operation. Each row comes with the operation detail shown to the user and the item
// that would undo it in turn. Pure: nothing here reads or writes a file.
//
// Product rows are `Prodotti` rows in the service's layout (index = column - 1).

// The columns compared for a return: identity, prices, the other card columns, then 50.
extern const std::vector<int> COLONNE_RITORNO;

// Detail types of the two repairs.
inline const QString DETTAGLIO_PREZZO = QStringLiteral("Prezzo");
inline const QString DETTAGLIO_ALTRI_DATI = QStringLiteral("Altri dati");
inline const QString DETTAGLIO_DA_ELIMINARE = QStringLiteral("Da eliminare");
inline const QString DETTAGLIO_DA_REINSERIRE = QStringLiteral("Da reinserire");
inline const QString DETTAGLIO_VALORI_PRECEDENTI = QStringLiteral("Valori precedenti");

// The return columns, in order, whose comparison values differ; column 50 when exactly one of
// the rows is marked for deletion.
std::vector<int> colonne_diverse(const RigaValori& a, const RigaValori& b);

// "Prezzo 12,50, Descrizione Penna": each column's display name and display value, at most
// eight, then "e altri campi"; "—" without columns.
QString testo_campi(const RigaValori& riga, const std::vector<int>& colonne);

// The item of one product: its ID, the row's trimmed description, `aggiunto`, and the row's
// values of `colonne` stored as the action log stores them.
VoceAzione voce_prodotto(const QString& id, const RigaValori& riga, bool aggiunto,
                         const std::vector<int>& colonne);

// The titles a repair file is written under: `titoli` when there are at least 50, else
// extended by the default `Prodotti` titles beyond their length and empty titles up to 50.
QStringList intestazione_export(const QStringList& titoli);

struct RigheRiparazione {
    std::vector<RigaValori> righe;
    std::vector<DettaglioOperazione> dettagli;
    std::vector<VoceAzione> voci;
    QStringList mancanti; // undo only: the IDs no longer in the working workbook
};

// The rows that bring the service (`righe_cassa`, its export) back to `righe_backup`: products
// that differ get the backup's row ("Prezzo" or "Altri dati"), products only on the service
// are marked "Sì" ("Da eliminare"), products only in the backup are put back unmarked ("Da
// reinserire"). Rows, details and items in step.
RigheRiparazione confronta_per_ritorno(const std::vector<RigaValori>& righe_cassa,
                                       const std::vector<RigaValori>& righe_backup);

// The summary shown before writing the return file; `etichetta` names the backup.
QString testo_riepilogo_ritorno(const std::vector<DettaglioOperazione>& dettagli,
                                const QString& etichetta);
// The short detail of a recorded return: "2 prezzi, 1 da eliminare".
QString dettaglio_breve_ritorno(const std::vector<DettaglioOperazione>& dettagli);

// The rows that undo `azione` on the service, from the working workbook's current rows
// (marked ones included): an added product marked "Sì", any other product with its previous
// values put back. Products no longer in the workbook are listed in `mancanti`.
RigheRiparazione righe_per_annullare(const Azione& azione,
                                     const std::vector<RigaValori>& righe_listino);
