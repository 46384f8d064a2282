#pragma once

#include <QString>

#include <optional>
#include <vector>

// The stock export of Cassa in Cloud (Magazzino, Giacenze), as a workbook or a CSV file, read
// back so that each product's managed flag, threshold and quantity become pending stock edits
// (LogicaMagazzino::importa_file). The CSV reader also takes a plain two-column list of barcode
// and quantity.

// One data row that has an ID or a barcode. The description is read from workbooks only.
struct RigaExportGiacenze {
    QString id;
    QString barcode;
    QString desc;
    bool magazzino = false;
    std::optional<double> soglia;
    std::optional<double> giacenza;
};

// A ".csv" name (any case) goes to the CSV reader, anything else is opened as an XLSX workbook
// (its active sheet). Failures to open or read the file reach the caller.
//
// The two readers differ on a missing managed column, on purpose: a workbook row then reads as
// NOT managed, a CSV row as managed (a plain list of counts is meant for managed products).
// Importing a workbook without that column therefore turns management off ("No") on every
// product it matches.
std::vector<RigaExportGiacenze> leggi_export_giacenze_cassa(const QString& percorso);

// The CSV reader: strict UTF-8 with an optional byte-order mark; ";" when the first 4,096
// characters hold at least as many ";" as ",", else ","; double quotes enclose fields. The first
// row is the header; without an ID or barcode column a header of two or more fields means
// barcode and quantity in the first two columns.
std::vector<RigaExportGiacenze> leggi_csv_giacenze(const QString& percorso);
