#pragma once

#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Contesto;

// Two repairs for Cassa in Cloud, each written as import workbooks in a new export folder for
// the user to load into the service: "Torna a un backup" (Ritorno_backup.xlsx) and "Esporta
// annullamento" of one recorded operation (Annulla_operazione.xlsx). Neither changes the
// working workbook, the snapshot or the action log, nor makes a backup: they only read, then
// write new files. Each run is recorded in the operations register, so that it can itself be
// undone later. Both run on the interface thread and talk through the ports and `ctx`.

inline const QString NOME_RITORNO_BACKUP = QStringLiteral("Ritorno_backup");
inline const QString NOME_ANNULLA_OPERAZIONE = QStringLiteral("Annulla_operazione");

struct FileRiparazione {
    QString cartella;
    QStringList note; // "Ritorno_backup.xlsx (12 prodotti)", one per file
};

// Writes `righe` under `titoli` (extended to 50) into a new export folder, 4,000 rows a file
// named after `nome_base`, each an import workbook without registries, and opens the folder.
// Nothing when the exports folder cannot be used (the user has been warned). Errors of the
// writing reach the caller (ErroreIO, ErrorePermessi, ErroreFile).
std::optional<FileRiparazione> scrivi_excel_righe(const QString& nome_base,
                                                  const QStringList& titoli,
                                                  std::vector<RigaValori> righe);

// "Torna a un backup": from the service's fresh export and a dated backup, writes the file that
// brings the service back to the backup, after the user confirms the summary. The folder
// written, or nothing.
std::optional<QString> esporta_ritorno_backup(Contesto& ctx, const QString& percorso_export,
                                              const QString& percorso_backup);

// "Esporta annullamento": writes the file that takes back the recorded operation with that ID
// on the service, from the working workbook's current rows. The folder written, or nothing.
std::optional<QString> esporta_annullamento_operazione(Contesto& ctx, const QString& azione_id);
