#pragma once

#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <vector>

// The import workbook of Cassa in Cloud: a new workbook in the service's own sheet layout,
// which the user loads into the service by hand. Every export mode, the return to a backup
// and the sales-mode price files write it here.

// The most product rows in one import workbook.
inline constexpr int MAX_RIGHE_EXPORT = 4000;

// The value written in column 50: "Sì" for a row marked for deletion, nothing otherwise.
Valore valore_da_eliminare_excel(bool attivo = true);

// True when the registries carry the modified flag and at least one of the seven registry
// sheets has titles: then the import workbook carries their rows.
bool anagrafiche_da_esportare();

// The version number the service wants in A2 of the version sheet: the registries'
// remembered version, else the one in their version sheet, else A2 of the template's version
// sheet, else 5 (also when the template is missing or cannot be read).
Valore versione_template_cassa();

// Writes one import workbook at `percorso` through a sibling file and one replace:
//  - the nine sheets of the service in its order, and no other;
//  - "Prodotti": `intestazione` in row 1 in the header style (without titles row 1 stays
//    empty and the longest row sets the width), then one row per product row, cut or padded
//    to that width; column 50 "Sì" or empty whatever truth word the row holds; the code
//    columns 29, 30, 31, 42, 43 as text cells with the text format ("8001234567890", never
//    "8001234567890.0");
//  - every other sheet headed by the template's titles for that name, else by the
//    registries' titles, else left empty; the version sheet also gets the version in A2 and
//    the point-of-sale ID in B2 when known;
//  - with `includi_anagrafiche`, the registries' rows in the seven registry sheets, each
//    value taken by title (exact, else by title key), "Da Eliminare" columns as "Sì" or empty.
// Errors of the workbook layer and of the file system reach the caller (ErroreFile, ErroreIO,
// ErrorePermessi); the previous file at `percorso` stays whole.
void scrivi_file_prodotti_export(const QString& percorso, const QStringList& intestazione,
                                 const std::vector<RigaValori>& righe,
                                 bool includi_anagrafiche = false);
