#pragma once

#include "aggiornamenti/ambiente_aggiornamento.h"

#include <QString>

#include <optional>

// The macOS package: a ZIP archive holding Velmora.app. Everything is checked before the
// running application is touched.

// Whether the archive is a readable ZIP whose entry names are all relative, with no ".."
// component (backslashes count as slashes), and at least one names Velmora.app.
bool archivio_accettabile(const QString& archivio);

// The first folder named Velmora.app found walking `cartella` from the top, each folder
// before its subfolders (names in order); symbolic links are neither candidates nor followed.
// Empty when there is none.
QString trova_bundle(const QString& cartella);

struct BundleNuovo {
    QString bundle;   // the unpacked Velmora.app
    QString cartella; // the temporary folder it was unpacked into
};

// Unpacks an accepted archive with `ditto` (which keeps execute bits and links inside the
// bundle) into a fresh temporary folder and accepts the bundle found there when its
// executable is a file this user may run and `codesign` verifies it. Otherwise the folder is
// removed and nothing is returned.
std::optional<BundleNuovo> scompatta_bundle(const QString& archivio,
                                            AmbienteAggiornamento& ambiente);
