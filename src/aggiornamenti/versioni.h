#pragma once

#include "core/versione.h"

#include <QString>

// Whether `remota` names a newer version than `locale` (the running one by default).
// Each dotted piece counts by its leading ASCII digits ("2.0-beta" is 2.0); a piece that does
// not begin with a digit, or an empty text, makes the version unreadable, and an unreadable
// version is never newer. Shorter lists are padded with zeros, so 1.1 equals 1.1.0.
bool piu_nuova(const QString& remota, const QString& locale = VERSIONE_APP);
