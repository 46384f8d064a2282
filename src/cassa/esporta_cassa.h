#pragma once

#include "cassa/fotografia.h"
#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <optional>

class Contesto;

// The export modes of the export page and the flows around them: the whole catalogue, one
// set of files per tag value, or only what changed since the snapshot, each written into a
// new "Export_…" folder of the exports folder and opened for the user; then the question
// whether the working workbook is now aligned with the service. Also the starting point
// "Questo listino è già su Cassa in Cloud" and the texts the export page shows.
//
// The flows run on the interface thread (they change the settings, the registries' flag and
// the snapshot) and talk to the user through the ports and `ctx`. An export never changes
// the working workbook.

// Index 0 "Excel completo", 1 "Per marchio", 2 "Solo le modifiche".
inline const QStringList MODI_EXPORT = {QStringLiteral("Excel completo"),
                                        QStringLiteral("Per marchio"),
                                        QStringLiteral("Solo le modifiche")};

// Exports the whole catalogue (rows marked for deletion left out) or, with `indice_modo` 1,
// one set of files per value of Tag `numero_tag` (the brand tag when it is not another valid
// tag number); index 2 hands over to esporta_solo_modifiche.
void esporta_listino_per_cassa(Contesto& ctx, int indice_modo = 0, const Valore& numero_tag = {});

// Exports the product rows that changed since the snapshot (deletions with "Sì"), and the
// registries when they changed, after the user confirms the summary.
void esporta_solo_modifiche(Contesto& ctx);

// Asks whether the working workbook is aligned with the export just written; yes makes a
// dated backup (its failure is told, not fatal), takes a new snapshot from the working
// workbook and, when the registries went out, clears their modified flag. With
// `eliminati_esportati` false (the whole and per-tag files, which leave rows marked for
// deletion out) such rows keep the card the old snapshot had for them, none when it had
// none, so that the deletion still goes out with the next «Solo le modifiche».
void allinea_fotografia_dopo_export(Contesto& ctx, bool anagrafiche_esportate = false,
                                    bool eliminati_esportati = true);

// "Questo listino è già su Cassa in Cloud": after the user confirms, the working workbook's
// rows become the snapshot.
void segna_listino_gia_su_cassa(Contesto& ctx);

// Clears the registries' modified flag and saves the registries file; nothing when the flag
// is not set.
void segna_anagrafiche_esportate();

// A new folder for one export: "Export_%Y-%m-%d_%H%M%S" in the exports folder (the setting
// cartella_output), "_2", "_3"… when this second's name is taken. Raises ErroreIO /
// ErrorePermessi when it cannot be created.
QString crea_cartella_export();

// The state line of a snapshot with cards.
QString testo_stato_fotografia(const FotografiaCassa& foto);

// The note on which sheets of the import workbook are filled.
QString nota_anagrafiche_nel_file(bool includi);
