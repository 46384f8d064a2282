/*
 * Fills one column of a workbook copy: the source is loaded, changed in memory and saved under
 * percorso_temp, whose path is handed back to the caller.
 */
#include "catalogo/valori_su_copia.h"

#include "core/fogli_cassa.h"
#include "core/salvataggi.h"
#include "piattaforma/errori.h"
#include "piattaforma/xlsx/libro.h"

#include <QFileInfo>

QString scrivi_valori_su_copia(const QString& origine, int colonna,
                               const std::map<int, Valore>& valori, const QString& percorso_temp) {
    Libro wb = apri_libro(origine);
    Foglio* ws = wb.cerca_foglio(FOGLIO_PRODOTTI);
    // Raised before the save, so a workbook without the sheet leaves no copy behind.
    if (ws == nullptr) {
        throw ErroreFile(QStringLiteral("In %1 non trovo il foglio Prodotti.")
                             .arg(QFileInfo(origine).fileName()));
    }
    for (const auto& [riga, valore] : valori) {
        if (riga >= 1) {
            ws->imposta(riga, colonna, valore);
        }
    }
    salva_libro(wb, percorso_temp);
    return percorso_temp;
}
