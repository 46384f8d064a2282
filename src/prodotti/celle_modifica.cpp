/*
 * Decides when two cell values are equal and when one reads as on; a comparison looks at number
 * pairs first, then at emptiness, then at text.
 */
#include "prodotti/celle_modifica.h"

#include "core/prezzi_codici.h"

#include <cmath>

namespace {

bool cella_modifica_vuota(const Valore& v) {
    return v.vuoto() || (v.e_testo() && v.testo().isEmpty());
}

} // namespace

bool valori_cella_uguali(const Valore& a, const Valore& b) {
    if (a.e_numero() && b.e_numero()) {
        // Whole numbers are compared as integers, so large neighbours that a double would merge
        // still differ.
        if (a.e_intero() && b.e_intero()) {
            return a.intero() == b.intero();
        }
        return std::fabs(a.numero() - b.numero()) < 1e-9;
    }
    if (cella_modifica_vuota(a) != cella_modifica_vuota(b)) {
        return false;
    }
    return come_testo(a) == come_testo(b);
}

bool cella_vera(const Valore& v) {
    if (v.vuoto()) {
        return false;
    }
    if (v.e_booleano()) {
        return v.booleano();
    }
    if (v.e_numero()) {
        return v.numero() != 0.0;
    }
    if (v.e_testo()) {
        return !v.testo().isEmpty();
    }
    return true;
}
