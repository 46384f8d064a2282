#pragma once

#include "core/impostazioni.h"
#include "core/mappa_ordinata.h"
#include "core/tabella.h"
#include "listini/punteggi_colonne.h"
#include "piattaforma/valore.h"
#include "piattaforma/xlsx/libro.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// The recognition of one table of a supplier's price list (a spreadsheet sheet or a table
// found on a PDF page): the header row, the column of every field, the corrections of the
// usual traps (prices with and without VAT, a cost that repeats the price, a cost higher than
// the price, a list price that is the shop's cost), the warnings and notes for the user.

// One recognised field.
struct Assegnazione {
    int indice = -1;             // column from 0
    double score = 0;            // the score with which the field won the column
    QString livello;             // "alta", "media", "bassa" or "da profilo"
    QString titolo;              // the column's title as the result shows it
    std::optional<int> conferma; // % of the values already in the catalogue, from 20
};

struct CandidatoPrezzo {
    int indice = -1;
    QString titolo;
    double score = 0;
};

struct RisultatoRiconoscimento {
    // Set by the recognition of one table.
    int riga = 0; // header row, from 0 within the table given
    QStringList titoli;
    std::map<int, int> titoli_spostati;  // column → column whose title it took
    MappaOrdinata<Assegnazione> colonne; // field keys of NOMI_CAMPI and "minsan"
    std::vector<std::pair<int, QString>> alternative_prezzo;
    std::vector<CandidatoPrezzo> candidati_prezzo;
    QStringList avvisi; // a result with warnings is not all right
    QStringList note;
    std::vector<MappaOrdinata<QString>> esempi; // first three data rows, by field
    int righe = 0;                              // data rows in the sample
    std::vector<QStringList> righe_dati;        // first three data rows, padded to the width
    std::vector<std::pair<int, QString>> suggerimenti_desc;
    std::optional<QString> iva_documento;

    // Set by the analysis of the whole workbook.
    QString foglio;
    QStringList fogli;
    std::map<QString, int> scarti_righe;
    bool righe_esatte = false;
    std::optional<Tabella> df; // the whole sheet read with the header row; callers take it out
    std::optional<int> prezzi_mancanti;
    std::optional<double> moltiplicatore_suggerito;

    // The index of a recognised field, or -1.
    int indice(const QString& campo) const {
        const Assegnazione* a = colonne.trova(campo);
        return a ? a->indice : -1;
    }
};

// The table's recognition, or nothing when it has fewer than 3 rows or fewer than 2 data rows.
// `libreria` is the master-data index the caller holds (nothing: none), `unioni` the sheet's
// merged ranges (nothing: none). The settings and the VAT registry are read from the context,
// taken once by the caller; the forms without it take the current snapshots.
std::optional<RisultatoRiconoscimento>
analizza_foglio_listino(const ContestoRiconoscimento& ctx, const std::vector<QStringList>& tabella,
                        const DatiMaster* libreria = nullptr,
                        const std::vector<Intervallo>* unioni = nullptr);
std::optional<RisultatoRiconoscimento>
analizza_foglio_listino(const std::vector<QStringList>& tabella,
                        const DatiMaster* libreria = nullptr,
                        const std::vector<Intervallo>* unioni = nullptr);
// Rows of cell values, as the preparation of a price list reads them.
std::optional<RisultatoRiconoscimento>
analizza_foglio_listino(const std::vector<RigaValori>& tabella,
                        const DatiMaster* libreria = nullptr,
                        const std::vector<Intervallo>* unioni = nullptr);

// False when no cell of the table reads as a number of zero or more. A price or a cost column is
// scored on the share of its values that are such numbers, so without any the recognition can find
// neither: a caller that needs one of them can skip the recognition of such a table.
bool puo_avere_prezzi(const std::vector<QStringList>& tabella);

// True when the required fields are there, none has level "bassa" and there are no warnings.
bool riconoscimento_sicuro(const RisultatoRiconoscimento& r);
