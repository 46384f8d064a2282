#pragma once

#include "listini/preparazione.h"
#include "piattaforma/xlsx/libro.h"

#include <QString>
#include <QTemporaryDir>

// The folder of the price-list fixtures.
QString fixture_listino(const QString& nome);

// Every sheet of a workbook as its stored values (streaming reading: what covered cells still
// hold shows too), rows without trailing empty cells, empty rows kept.
struct FoglioLetto {
    QString nome;
    VisibilitaFoglio visibilita = VisibilitaFoglio::Visibile;
    std::vector<RigaValori> righe;
    std::vector<Intervallo> unioni;
};
std::vector<FoglioLetto> leggi_libro(const QString& percorso);

// The texts of one column (from 0) of the rows, nothing as "".
QStringList colonna(const std::vector<RigaValori>& righe, int indice);

// A stand-in for the column recognition: the first row holds the titles; "Descrizione",
// "Prezzo", "Costo", "EAN" and "Codice" name the fields "desc", "prezzo", "costo", "barcode"
// and "codforn"; the data rows are the rows after it.
std::optional<AnalisiFoglio> analisi_finta(const std::vector<RigaValori>& righe);

// A price-list sheet: titles Codice, Descrizione, Prezzo, EAN and one row per product, with
// barcodes "800000" followed by the product number (from `primo`) on 7 digits.
TabellaListino foglio_prodotti(const QString& nome, int primo, int quanti);
