#pragma once

#include "catalogo/prodotti_master.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class LogicaEditor;
struct RisultatoRiconoscimento;

// Cost and cost department of the products already in the working workbook. Cassa in Cloud
// keeps a purchase cost (column 40) and a cost department (column 41), whose VAT is the VAT of
// the cost. New values come from a supplier's file (its cost column) or from a margin on the
// base price; the department from a fixed choice, from the file, or from the sale. The
// proposals and the write read only their arguments and the snapshots of the settings, the
// registries and the master-data index: they run as background jobs.

inline constexpr int COL_REPARTO_COSTO = 41;
// The cost-department choice that fixes no department.
inline const QString COME_LA_VENDITA = QString();

// One product whose cost or cost department changes.
struct PropostaCosto {
    QString id;   // column 1, trimmed
    QString desc; // the product's name (description, else ID, else "Prodotto")
    int riga = 0; // sheet row
    double costo = 0;
    std::optional<double> costo_prima; // nothing when the cell holds no number
    QString reparto;                   // the new cost department's ID
    QString reparto_prima;             // column 41 trimmed, possibly empty
    friend bool operator==(const PropostaCosto&, const PropostaCosto&) = default;
};

// What both proposals give: on refusal `ok` false and the text to show in `motivo`.
struct RisultatoCosto {
    bool ok = false;
    QString motivo;
    std::vector<PropostaCosto> proposte;
    std::vector<std::pair<QString, QString>> scarti; // (label, reason)
    int invariati = 0;
    QStringList note;
};

// True only in Cassa in Cloud mode with the setting `gestione_costo` on.
bool gestione_costo_attiva(const Config& cfg);
bool gestione_costo_attiva();

// The margin typed by the user ("50", "50%", "50,0"): strictly between 0 and 100, or nothing.
std::optional<double> margine_valido(const QString& testo);

// The cost of a price at a margin, rounded to the cent half to even on the binary value; nothing
// for a price that is no number or not above 0, or for an invalid margin.
std::optional<double> costo_da_margine(const Valore& prezzo, const QString& margine);

// "20,00 €".
QString testo_euro(double valore);

// The product's name in every text: description, else ID, else "Prodotto".
QString nome_prodotto_costo(const RecordProdotto& r);

// One line of example on the first product of the group with a base price above 0.
QString esempio_margine(const std::vector<const RecordProdotto*>& prodotti, const QString& margine);

// The editor's filter (no search text) over the editor's records, then only the products of
// that supplier (column 39 trimmed) when one is given. Empty IDs mean all; the state is "In
// listino" when empty.
std::vector<RecordProdotto*> filtra_gruppo(LogicaEditor& logica, const QString& reparto,
                                           const QString& categoria, const QString& fornitore,
                                           const std::map<int, QString>& tag_scelti,
                                           const QString& stato = {});

// The first column (from 0), in title order, whose title holds both "reparto" and "costo" in
// any case; -1 when none.
int indice_reparto_costo(const RisultatoRiconoscimento& ris);
int indice_reparto_costo(const QStringList& titoli);

// The products a supplier's file names, in file order, and the error text (empty when the file
// was read and matched). Reads the file: the panel calls it on the interface thread.
std::pair<std::vector<const RecordProdotto*>, QString>
prodotti_nel_file(const std::vector<const RecordProdotto*>& records, const QString& percorso);

// The cost from the file's cost column; `reparto` a department ID or COME_LA_VENDITA.
RisultatoCosto proponi_da_file(const std::vector<const RecordProdotto*>& prodotti,
                               const QString& percorso, const QString& reparto);

// The cost from a margin on the base price; with a file path the file only says which products.
RisultatoCosto proponi_da_margine(const std::vector<const RecordProdotto*>& prodotti,
                                  const QString& margine, const QString& reparto,
                                  const QString& percorso = {});

// The preview rows: name, "cost before → after", "department before → after".
std::vector<RigaValori> testo_anteprima(const RisultatoCosto& risultato);

// The notes, then the counts of products to update, rows left out and products unchanged.
QStringList riepilogo(const RisultatoCosto& risultato);

// Writes the kept proposals into the working workbook: dated backup (a failure stops the write),
// a check that each proposal's row still holds its product (ErroreProdottoSpostato, nothing
// written), the changed cells, one atomic replace and one action-log entry of kind "costo".
// How many products changed; 0 when nothing differed (nothing saved, nothing logged). Raises
// ErroreFile "Non trovo il listino." without a working workbook.
int scrivi_proposte(const std::vector<PropostaCosto>& proposte);
