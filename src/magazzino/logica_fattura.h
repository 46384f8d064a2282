#pragma once

#include "catalogo/prodotti_master.h"
#include "fatture/record_fattura.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// "Carico da fattura": a supplier invoice read by the invoice engine (in the reading child),
// each goods line matched to a product of the working workbook, the rows of the ticked table,
// and the ticked lines of known products written as a stock movements CSV for the service.
// Nothing is written into the working workbook.

// The match maps over the products not marked for deletion, in sheet order (a later product
// replaces an earlier one under the same key): supplier code (column 42, trimmed and fully
// case-folded, and the same without its points), barcode 1 (pulisci_codice) and ID (trimmed,
// case-folded).
struct IndiceCassaFattura {
    QHash<QString, const RecordProdotto*> per_codice;
    QHash<QString, const RecordProdotto*> per_barcode;
    QHash<QString, const RecordProdotto*> per_id;
};

// With `solo_per`, only the keys those lines can look up are kept: the same matches for them,
// without a map of the whole catalogue.
IndiceCassaFattura indice_cassa_fattura(const std::vector<RecordProdotto>& records,
                                        const std::vector<RigaFattura>* solo_per = nullptr);

// The product of one invoice line and how it matched ("barcode", "codice fornitore", "id"),
// first hit wins; (nothing, "") when none.
std::pair<const RecordProdotto*, QString> abbina_riga_fattura(const RigaFattura& riga,
                                                              const IndiceCassaFattura& indice);

// The key of a product in the invoice's movements CSV: barcode 1 (pulisci_codice), else the
// trimmed ID. It does not follow the identifier choice of the other stock files.
QString chiave_csv_fattura(const RecordProdotto& r);

// "Codice", "Descrizione", "Qta", "Costo", "IVA", "In {nome_listino}".
QStringList intestazione_fattura();

// One invoice line with the product it matched: a copy of the record, so that a later reload
// of the products leaves the table sound.
struct AbbinataFattura {
    RigaFattura riga;
    std::optional<RecordProdotto> rec;
    QString come;
};

// What an export gives back: the status text, the path written and the table rows to untick.
struct EsportazioneFattura {
    QString testo;
    QString percorso;
    std::vector<int> da_togliere;
};

using FunzioneStatoFattura = std::function<void(const QString&)>;

class LogicaFattura {
public:
    // The result of the last reading shown, or nothing.
    std::optional<EsitoFattura> esito;
    // One entry per line of `esito`, in its order.
    std::vector<AbbinataFattura> abbinate;

    // Reads the invoice on the interface thread through the reading child (the window repaints
    // meanwhile); a scan offers OCR, announced on the status line. Never raises: a failure, or
    // an answer that is no invoice reading, comes back with `ok` false and its text.
    static EsitoFattura leggi(const QString& percorso, const FunzioneStatoFattura& stato = {});

    // Keeps the result, matches its lines against `records` and gives the status line (text,
    // level).
    std::pair<QString, QString> mostra_esito(const std::optional<EsitoFattura>& nuovo,
                                             const std::vector<RecordProdotto>& records);

    // Six texts per line of `abbinate`.
    std::vector<QStringList> righe_tabella() const;
    // The matched and the unmatched lines (indexes from 0).
    std::vector<int> indici_in_listino() const;
    std::vector<int> indici_fuori_listino() const;

    // Writes the chosen lines of known products as a movements CSV. `spuntati` are the ticked
    // rows (an empty list chooses every matched line); with `escludi` false the user is asked
    // before unmatched chosen lines are left out. Nothing when no file was written.
    std::optional<EsportazioneFattura> esporta_csv(const std::vector<int>& spuntati,
                                                   bool escludi = true) const;
};
