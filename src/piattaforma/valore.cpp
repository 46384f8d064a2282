/*
 * Gives a cell's number as a double and pads rows, leaving longer ones uncut.
 */
#include "piattaforma/valore.h"

double Valore::numero() const {
    if (e_intero()) {
        return static_cast<double>(intero());
    }
    // A value that is not a number makes std::get throw std::bad_variant_access.
    return std::get<double>(dati_);
}

void allunga_riga(RigaValori& riga, std::size_t larghezza) {
    if (riga.size() < larghezza) {
        riga.resize(larghezza);
    }
}
