#pragma once

#include "catalogo/prodotti_master.h"
#include "core/porte.h"
#include "piattaforma/valore.h"
#include "supporto/porte_finte.h"

#include <QString>
#include <QStringList>

#include <vector>

// One product row of 50 cells for the stock tests: ID, description, barcode 1 (a text cell),
// managed flag, threshold and quantity (empty values leave their cells empty).
RigaValori riga_magazzino(const QString& id, const QString& desc, const QString& barcode = {},
                          const Valore& gestito = Valore(), const Valore& soglia = Valore(),
                          const Valore& qta = Valore());

// The same row as a record of the working workbook at `percorso`, sheet row `riga`.
RecordProdotto record_magazzino(const RigaValori& valori, int riga = 2,
                                const QString& percorso = QStringLiteral("/tmp/Cassa.xlsx"));

// Writes a workbook with a VAT sheet and `Prodotti` holding the rows from row 2 (codes as text
// cells).
void scrivi_libro_magazzino(const QString& percorso, const std::vector<RigaValori>& righe);

// The file port of the doubles, also keeping what each save dialog was given.
class FileSalvataggioFinti : public FileFinti {
public:
    QString asksaveasfilename(const QString& t, const QString& nome, const QString& c,
                              const QString& est, const TipiFile& tipi_file) override;
    QStringList proposti;         // the proposed file names
    QStringList cartelle;         // the starting folders
    std::vector<TipiFile> filtri; // the filters offered
};
