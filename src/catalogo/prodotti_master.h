#pragma once

#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <vector>

// The working workbook's products held in memory: one record per non-empty row of the
// `Prodotti` sheet, as editing, stock and the quality checks use them.

struct RecordProdotto {
    QString file;                // path of the workbook the row was read from
    QString nome;                // that workbook's file name
    int riga = 0;                // row number in the sheet (the header is row 1)
    RigaValori v;                // stored values, index = column - 1, at least 50 of them
    QString id;                  // column 1 as text (come_testo)
    std::set<int> mod;           // 0-based columns changed in memory; empty when read
    std::map<int, Valore> prima; // 1-based column -> value read, for each changed cell
};

struct ProdottiLetti {
    std::vector<RecordProdotto> record;
    QStringList illeggibili; // file names of workbooks that could not be read
    // True when one of them refused access: the reader has already shown "Accesso negato",
    // so the caller shows its own status and no second box.
    bool accesso_negato = false;
};

// Reads the products of the workbook at `percorso` (the working workbook), streaming, with
// stored values and without trusting the dimensions the sheet declares.
// - empty path: nothing read, nothing unreadable;
// - a workbook that cannot be opened or read (damaged, missing, no `Prodotti` sheet): no
//   records and its file name among the unreadable; a partly read sheet gives no records;
// - a refused access: also "Accesso negato" with the permission message, through the port.
// Never raises for the workbook's content.
ProdottiLetti leggi_prodotti_master(const QString& percorso);

// The record of one sheet row (row padded to 50 values, id from column 1).
RecordProdotto record_prodotto(const QString& percorso, int riga, RigaValori valori);
