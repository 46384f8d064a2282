#pragma once

#include "importazione/smart.h"
#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Small workbooks for the smart import's tests.

// A workbook of one sheet whose rows are given from row 1.
void scrivi_foglio(const QString& percorso, const QString& nome,
                   const std::vector<std::vector<Valore>>& righe);

// One product of a working workbook: the columns the smart import reads.
struct ProdottoMaster {
    QString id;
    QString desc;
    Valore prezzo;
    QString barcode;
    QString minsan; // column 30
    QString codforn;
};

// A working workbook: "Prodotti" with its header in row 1 and the products from row 2.
void scrivi_master(const QString& percorso, const std::vector<ProdottoMaster>& prodotti);

// A valid EAN-13 from twelve digits.
QString ean(const QString& dodici);

// An environment with default settings (minsan_sempre as given), no registries and an empty
// master-data index.
AmbienteSmart ambiente_prova(const QString& master, bool minsan_sempre = false);
