#pragma once

// One product touched by a logged action and the form in which the log stores a cell's previous
// value. They sit here, below the action log itself, because the tools that build an action's
// items (price updates, imports, undo) live in rooms that may not use the log's room.

#include "piattaforma/valore.h"

#include <QString>

#include <utility>
#include <vector>

// One product touched by an action.
struct VoceAzione {
    QString id;   // product ID, trimmed
    QString desc; // product description, trimmed; empty when none
    bool aggiunto = false;
    // Sheet column number as decimal text ("22", "50") → the cell's value before the action,
    // as stored (cella_registro). Added products have none.
    std::vector<std::pair<QString, Valore>> prima;

    // Adds the previous value of one column, stored as cella_registro stores it.
    void imposta_prima(int colonna, const Valore& valore);
    friend bool operator==(const VoceAzione&, const VoceAzione&) = default;
};

// A cell value as the log stores it: nothing and not-a-number become nothing; a decimal with
// no fractional part becomes a whole number (12.0 → 12); truth values, whole numbers and other
// decimals stay; a date-time or a text becomes its text.
Valore cella_registro(const Valore& v);
