#pragma once

#include "core/porte.h"

#include <QString>

class Contesto;

// "Sincronizza con Cassa in Cloud" and its two companions. Each flow takes the product and
// registry workbook the user downloaded from the service (the export) and runs on the
// interface thread; it talks to the user only through the ports and reports its progress
// through the flow's context. No error leaves a flow: each ends in a status line and one
// message.

// The file chooser's filter of the three flows.
extern const TipiFile FILTRO_EXCEL;

// Replaces the registries with the export's and makes `Prodotti` the export's product list
// (the first time, the export itself becomes the working workbook). With `percorso` empty the
// user chooses the file.
void sincronizza_da_export(Contesto& ctx, const QString& percorso = {});

// First synchronisation: the export file becomes the working workbook. Returns the text to
// append to the final message (it starts with a blank line). ErroreBackup never comes out of
// it: the new workbook stands and the text says the copy could not be made.
QString crea_listino_da_export_cassa(const QString& percorso, Contesto* ctx = nullptr);

// Rewrites the working workbook's `Prodotti` from the export's rows (marked rows left out),
// keeping the columns only the workbook has; takes a new snapshot when one exists. Returns the
// text to append to the final message. Failures reach the caller.
QString sovrascrivi_prodotti_da_cassa(const QString& percorso);

// Compares the working workbook with an export and, when the user confirms, takes the snapshot
// from the export. The working workbook is never changed.
void verifica_sincronizzazione_da_export(Contesto& ctx, const QString& percorso = {});

// Appends to the working workbook the export's products it lacks (creating it when missing);
// products already there are never touched.
void copia_prodotti_da_cassa(Contesto& ctx, const QString& percorso = {});
