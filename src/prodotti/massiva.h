#pragma once

#include "catalogo/prodotti_master.h"
#include "catalogo/reparti_iva.h"
#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class LogicaEditor;

// Mass edits, without widgets: a group of products (one brand, one category, one department,
// or the products chosen in the editor), the six operations that can be applied to it with
// the texts shown for them, and the texts of a language column taken from a workbook of
// barcodes. The operations are the editor logic's block operations and every change is a
// pending edit of the shared editor logic object: nothing here writes a workbook or keeps
// state.

// ---- Groups ----------------------------------------------------------------------------------

// How a group is formed.
inline const QString ASSE_MARCHIO = QStringLiteral("marchio");
inline const QString ASSE_CATEGORIA = QStringLiteral("categoria");
inline const QString ASSE_REPARTO = QStringLiteral("reparto");
inline const QString ASSE_SELEZIONATI = QStringLiteral("selezionati");

// The brand axis reads the brand tag ("Tag n" with " · " and its name when it has one).
QString etichetta_asse(const QString& asse);
// 0-based column of the axis; nothing for the chosen products (and an unknown axis).
std::optional<int> indice_asse(const QString& asse);

// Each non-empty trimmed cell text of the axis's column with its number of products, sorted
// without regard to case (code points of the lower-cased texts; equal keys in the order met).
// Texts that differ only in case are different values. The chosen-products axis has none.
std::vector<std::pair<QString, int>> valori_asse(const std::vector<RecordProdotto>& records,
                                                 const QString& asse);

// The records whose trimmed cell text is exactly `valore` (case counts), in sheet order; for
// the chosen-products axis the chosen products as given. No value gives no products.
std::vector<RecordProdotto*> prodotti_gruppo(std::vector<RecordProdotto>& records,
                                             const QString& asse, const QString& valore,
                                             const std::vector<RecordProdotto*>& scelti = {});

// ---- Operations ------------------------------------------------------------------------------

struct OperazioneMassiva {
    QString chiave;
    QString etichetta; // as the page lists it
    QString blocco;    // the editor logic's block operation
    QString parametro; // "", "reparto", "marchio", "percentuale" or "prezzo"
};

// The six operations, in menu order.
const std::vector<OperazioneMassiva>& OPERAZIONI();
// The operation with this key; nothing for an unknown key.
const OperazioneMassiva* operazione_massiva(const QString& chiave);
// The sentence shown under each operation, by key.
const std::map<QString, QString>& FRASI_OPERAZIONE();

QString frase_operazione(const QString& chiave);
QString frase_operazione(const OperazioneMassiva& operazione);

// The effect of the operation on one product of the group, shown before applying: the first
// product with a readable base price for the two price operations, the first product for the
// others. `parametro` is the department ID, the brand or the typed text; `reparti` maps
// department IDs to their labels. Refused parameters come back as text, never raised.
QString esempio_operazione(const std::vector<RecordProdotto*>& gruppo, const QString& chiave,
                           const QString& parametro, const Valore& passo = Valore(),
                           const QString& direzione = QStringLiteral("variabile"),
                           const std::map<QString, QString>& reparti = {});
QString esempio_operazione(const std::vector<RecordProdotto*>& gruppo,
                           const OperazioneMassiva& operazione, const QString& parametro,
                           const Valore& passo = Valore(),
                           const QString& direzione = QStringLiteral("variabile"),
                           const std::map<QString, QString>& reparti = {});

// The confirmation question for `n` products.
QString domanda_operazione(const OperazioneMassiva& operazione, int n);

// The active departments as ("ID · Descrizione", ID), by ID without regard to case.
MenuAnagrafica reparti_scelta();

// The brand menu: "[+] Nuovo Tag 1" first, then one spelling per brand key (the first met
// among the products' brand values in alphabetical order, the master-data index's brands and
// the brands typed by hand earlier), sorted without regard to case.
QStringList scelte_marchio(const std::vector<RecordProdotto>& records);

// ---- Texts from a workbook -------------------------------------------------------------------

// What leggi_excel reads: the titles, and the data rows, each exactly as wide as the titles.
struct RigheImport {
    QStringList intestazione;
    std::vector<QStringList> righe;
};

// The first sheet of an .xlsx or .xlsm workbook, stored values, every cell as trimmed text
// (whole decimals without ".0"). The first sheet row gives the titles, less its trailing empty
// ones; when it has none the titles are "Colonna 1", "Colonna 2"... as many as the longest
// row. The later rows are the data, padded or cut to the titles' width, empty ones dropped.
// Raises ErroreFile when the file is not such a workbook (a legacy .xls included) or is
// damaged, or when the sheet would make a table of more than MASSIMO_CELLE_TABELLA cells;
// ErroreIO / ErrorePermessi when it cannot be read.
RigheImport leggi_excel(const QString& percorso);

// (barcode column, text column) proposed from the titles; -1 for none.
std::pair<int, int> proponi_colonne(const QStringList& intestazione);

// A product and the text a row of the workbook gives it.
struct AbbinamentoLingua {
    RecordProdotto* prodotto = nullptr;
    QString testo;
};

struct AnteprimaLingua {
    std::vector<AbbinamentoLingua> abbinati; // one per product, in order of first match
    int non_trovati = 0;                     // rows whose barcode no product holds
    int vuote = 0;                           // rows without barcode or text
};

// Matches the rows to the products by sale barcode (columns 29, 30, 31, exact trimmed text:
// leading zeros count). A barcode held by several products pairs them all; a product paired
// again by a later row takes that row's text.
AnteprimaLingua anteprima_lingua(std::vector<RecordProdotto>& records,
                                 const std::vector<QStringList>& righe, int col_barcode,
                                 int col_testo);

// Writes each text into column `colonna` (from 1) as a pending edit of the editor logic;
// gives the number of products whose cell changed.
int applica_lingua(LogicaEditor& logica, const std::vector<AbbinamentoLingua>& abbinati,
                   int colonna);

// The columns the texts may be written to, in menu order: (column from 1, label).
const std::vector<std::pair<int, QString>>& DESTINAZIONI();

QString domanda_lingua(int n);
// "2 abbinati, 1 barcode non trovato, 1 riga vuota." (zero counts after the first left out).
QString testo_anteprima(int abbinati, int non_trovati, int vuote);
