/*
 * Streams the product sheet of a workbook through a callback while measuring its width and depth,
 * and turns single cells of the rows handed over into trimmed text.
 */
#include "listini/foglio_prodotti.h"

#include "core/fogli_cassa.h"
#include "core/tabella.h"
#include "piattaforma/errori.h"
#include "piattaforma/xlsx/libro.h"

#include <QFileInfo>

#include <algorithm>

LetturaProdotti scorri_prodotti(const QString& master,
                                const std::function<void(int, const RigaValori&)>& per_riga) {
    Libro libro = apri_libro(master, {ModoApertura::Flusso});
    Foglio* foglio = libro.cerca_foglio(FOGLIO_PRODOTTI);
    if (foglio == nullptr) {
        throw ErroreFile(QStringLiteral("In %1 non trovo il foglio Prodotti.")
                             .arg(QFileInfo(master).fileName()));
    }
    LetturaProdotti lettura;
    LettoreRighe righe = foglio->righe();
    while (righe.prossima()) {
        const RigaValori& valori = righe.valori();
        // Trailing cells without text do not count: a row of five cells with text only in the
        // second gives fine = 2, a blank row gives 0.
        std::size_t fine = valori.size();
        while (fine > 0 && testo_cella_tabella(valori[fine - 1]).isEmpty()) {
            --fine;
        }
        if (fine == 0) {
            continue;
        }
        lettura.larghezza = std::max(lettura.larghezza, static_cast<int>(fine));
        const int numero = righe.numero();
        if (numero >= 2) {
            // Derived from the sheet row, not counted: a last filled row 10 gives 9, whatever
            // blank rows lie above it.
            lettura.righe = numero - 1;
            per_riga(numero, valori);
        }
    }
    return lettura;
}

QString testo_prodotto(const RigaValori& valori, int colonna) {
    if (colonna < 1 || colonna > static_cast<int>(valori.size())) {
        return {};
    }
    return testo_cella_tabella(valori[static_cast<std::size_t>(colonna - 1)]).trimmed();
}
