/*
 * Reduces a cell's previous value to nothing, a truth value, a number or a text, and files it
 * under its column.
 */
#include "core/voce_azione.h"

#include "core/prezzi_codici.h"

#include <cmath>

void VoceAzione::imposta_prima(int colonna, const Valore& valore) {
    const QString chiave = QString::number(colonna);
    // A column set again keeps its place and takes the later value.
    for (auto& [c, v] : prima) {
        if (c == chiave) {
            v = cella_registro(valore);
            return;
        }
    }
    prima.emplace_back(chiave, cella_registro(valore));
}

Valore cella_registro(const Valore& v) {
    const Valore::Dati& d = v.dati();
    if (const double* x = std::get_if<double>(&d)) {
        if (std::isnan(*x)) {
            return Valore();
        }
        // The bound keeps the cast inside long long (about 9.22e18); 1e19 stays a double.
        if (std::isfinite(*x) && *x == std::trunc(*x) && std::fabs(*x) < 9.2e18) {
            return Valore(static_cast<long long>(*x));
        }
        return v;
    }
    if (v.vuoto() || v.e_booleano() || v.e_intero() || v.e_testo()) {
        return v;
    }
    return Valore(testo_valore(v));
}
