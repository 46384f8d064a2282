#pragma once

#include "catalogo/analisi_cartella.h"

#include <QString>

// The core's state of use, without any window: which usage mode is open (Cassa in Cloud or
// stand-alone), which folder each mode remembers, the linking of a folder, the empty
// stand-alone workbook made from the service's template, and the core's start.
//
// The settings involved: `uso` (the mode), `cartella_cassa` and `cartella_standalone` (the
// folder each mode used last), `cartella_master` (the folder linked now) and `cartella_output`.

// ---- Texts of the first-start steps ----------------------------------------------------------

inline const QString TESTO_BENVENUTO = QStringLiteral(
    "Per iniziare crea o scegli una cartella dedicata a Velmora.\n\nDentro il programma crea da "
    "solo tre cartelle:\n• Master — il file principale Cassa.xlsx\n• Backup — le copie di "
    "sicurezza\n• Esportazioni — i file da caricare in Cassa in Cloud");
inline const QString TESTO_BENVENUTO_STANDALONE = QStringLiteral(
    "Per iniziare crea o scegli una cartella dedicata all'app.\n\nDentro il programma crea da "
    "solo tre cartelle:\n• Master — il file principale Master.xlsx\n• Backup — le copie di "
    "sicurezza\n• Esportazioni — le copie che tieni da parte");
inline const QString TESTO_EXPORT_CASSA = QStringLiteral(
    "Hai già un file Excel esportato da Cassa in Cloud?\n\nSì: lo carico e diventa Cassa.xlsx in "
    "Master, con tutti i fogli originali (prodotti, IVA, reparti, categorie, fornitori…).\n\nNo: "
    "usa Importazione Intelligente (o Nuovo listino) per il primo caricamento.");
inline const QString TESTO_SENZA_EXPORT = QStringLiteral(
    "La cartella è pronta (Master, Backup, Esportazioni). Usa Importazione Intelligente (o Nuovo "
    "listino) per il primo caricamento.\n\nFinché Cassa.xlsx non esiste, le altre operazioni "
    "restano spente.");

// ---- Usage mode --------------------------------------------------------------------------------

// True when no mode was ever chosen (`uso` absent or empty) and no folder is linked.
bool serve_scegliere_uso();

// Chooses the mode: false for anything but "cassa" and "standalone" or for the mode already
// open; else stores it, saves the settings and gives true.
bool imposta_uso(const QString& uso);

// The folder the mode remembers, when it is an existing folder. For "cassa" while no mode was
// ever chosen, the linked folder (the folder of a user from before modes existed). Else empty.
QString cartella_per(const QString& uso);

inline const QString PASSAGGIO_PRONTO = QStringLiteral("pronta");
inline const QString PASSAGGIO_MANCA = QStringLiteral("manca");

// Switches the mode. Empty for anything but the two modes or for the mode already open.
// The linked folder is remembered in the slot of the mode left; when the new mode has a
// folder it is linked without reading it (collega_senza_lettura: the interface reads it
// afterwards) and the result is "pronta"; else no folder stays linked and the result is
// "manca" (the interface asks for one). No file is deleted.
QString passa_a(const QString& uso);

// ---- Folder and workbook -----------------------------------------------------------------------

// True when an existing folder holds the other mode's working workbook and not this mode's
// (looked for in its Master and directly in it): in Cassa in Cloud mode "Master.xlsx" without
// "Cassa.xlsx" or "Listino.xlsx"; in stand-alone mode "Cassa.xlsx" or "Listino.xlsx" without
// "Master.xlsx". The interface refuses such a folder.
bool cartella_appartiene_all_altra(const QString& cartella);

// In stand-alone mode, when the linked folder has no working workbook (and no Cassa in Cloud
// one), copies the service's template from the program folder, with its times, to
// Master/Master.xlsx (through a sibling: never half written) and gives true. False in Cassa in
// Cloud mode, when the workbook exists, when the folder belongs to the other mode, without a
// linked folder or without the template. A failed copy raises ErroreIO / ErrorePermessi.
bool crea_listino_vuoto_se_manca();
// The same with the template at `modello`.
bool crea_listino_vuoto_se_manca(const QString& modello);

// Links a folder: it becomes `cartella_master` (its Esportazioni `cartella_output`), the
// open mode remembers it, the settings are saved, the folder laid out and analysed, the
// registries loaded again. Gives the analysis result. Does not test whether the folder
// belongs to the other mode: the callers do.
EsitoCartella applica_cartella(const QString& cartella);

// The link of applica_cartella without the read of the working workbook: settings, layout and
// registries, all quick and meant for the interface thread. The interface then reads the
// workbook in a background job (analizza_cartella), so that the slow read never blocks it and
// never runs beside another job's read.
void collega_senza_lettura(const QString& cartella);

// The core's start, before the ports are bound: settings loaded, the linked folder (when it
// exists) laid out, registries loaded. The working workbook is not read here.
void avvia();

// ---- First steps -------------------------------------------------------------------------------

struct PassiPrimoAvvio {
    bool cartella = false; // a folder is linked
    bool listino = false;  // ... and the working workbook exists
    friend bool operator==(const PassiPrimoAvvio&, const PassiPrimoAvvio&) = default;
};
PassiPrimoAvvio passi_primo_avvio();
inline PassiPrimoAvvio primi_passi() {
    return passi_primo_avvio();
}
