#pragma once

// What follows a change of the registries: the modified mark, the settings derived from them
// and their stores. Interface thread.

// After a registry edit: marks the registries modified (unless told not to), rebuilds the
// settings derived from them and saves every store of the open mode. True when every save
// succeeded (a failure has been shown to the user).
bool dopo_modifica_anagrafiche(bool segna_modificato = true);

// After a backup was restored over the working workbook, in either mode: its registry sheets
// replace those of the record, aligned to the service's template, the modified mark cleared,
// the derived settings rebuilt and the registries file written. Nothing happens when the
// workbook is missing, cannot be read or holds no sheet with titles. True when the record
// was replaced.
bool applica_anagrafiche_da_cassa();
