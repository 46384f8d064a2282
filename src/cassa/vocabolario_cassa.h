#pragma once

#include "core/fogli_cassa.h"
#include "core/salvataggi.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The vocabulary of the exchange with Cassa in Cloud beyond the workbook's layout: the
// snapshot cards that tell what the service holds, the names of the files we write for it and
// the stock CSVs.

// ---- Snapshot cards ------------------------------------------------------------------------

// `Prodotti` columns of each group of a snapshot card. Column 1 is the card's key, column 50
// its deletion flag; the stock columns 25 to 27 belong to no group, so a change of stock is
// never a change for the exchange.
extern const std::vector<int> COLONNE_IDENTITA_EXPORT;
extern const std::vector<int> COLONNE_PREZZO_EXPORT;
extern const std::vector<int> COLONNE_EXTRA_EXPORT;

// What the service holds of one product: comparison texts of the column groups joined by "|".
struct SchedaCassa {
    QString i;                // identity
    QString p;                // prices
    int x = 0;                // 1 when marked for deletion
    std::optional<QString> e; // the other columns; absent in cards of older versions
    friend bool operator==(const SchedaCassa&, const SchedaCassa&) = default;
};

// A card as stored in the snapshot file (members i, p, x, e in that order) and back. A stored
// value that is not a map gives nothing; a missing or unreadable `x` reads as 0, `x` given as
// a number or a text is taken as a whole number; a missing `e` stays missing.
Json scheda_a_json(const SchedaCassa& scheda);
std::optional<SchedaCassa> scheda_da_json(const Json& valore);

// True when the product has not changed for the exchange since the stored card: same `i`,
// `p` and `x`, and same `e` when the stored card has one (older cards are compared without).
bool stessa_scheda(const SchedaCassa& ora, const std::optional<SchedaCassa>& prima);
bool stessa_scheda(const SchedaCassa& ora, const Json& prima);

// ---- File names ----------------------------------------------------------------------------

// The file-name text of a tag value: runs of characters other than letters, digits and "_"
// (in any script) become one "_", no "_" at the ends, at most 50 characters; "Senza_marchio"
// when nothing is left ("Erbe & Co." → "Erbe_Co").
QString nome_export_marchio(const QString& marchio);

// ---- Stock CSVs ----------------------------------------------------------------------------

inline const QStringList CSV_GIACENZE_INTESTAZIONE = {
    QStringLiteral("Id / Barcode di Vendita"), QStringLiteral("Magazzino Attivo"),
    QStringLiteral("Soglia di Allarme"), QStringLiteral("Giacenza")};
inline const QStringList CSV_MOVIMENTI_INTESTAZIONE = {QStringLiteral("Id / Barcode di Vendita"),
                                                       QStringLiteral("Data"),
                                                       QStringLiteral("Tipo"),
                                                       QStringLiteral("Quantità"),
                                                       QStringLiteral("Costo"),
                                                       QStringLiteral("Note")};

// The user's movement word → the word written in the "Tipo" column.
extern const std::vector<std::pair<QString, QString>> TIPI_MOVIMENTO_CASSA;
// The CSV word of a movement word; nothing for an unknown word.
std::optional<QString> tipo_movimento_cassa(const QString& tipo);

// One row of the movements CSV, in the columns of CSV_MOVIMENTI_INTESTAZIONE: quantity and
// cost in the CSV number form (csv_num: nothing gives an empty field), the other fields as
// given. Movements from the catalogue and from supplier invoices alike.
QStringList riga_movimento_csv(const QString& chiave, const QString& data, const QString& tipo,
                               std::optional<double> quantita, std::optional<double> costo,
                               const QString& nota);

// The CSV text: UTF-8 with a byte-order mark, comma-separated, each line ending in one line
// feed, a field quoted only when it holds a comma, a double quote or a line break (with
// double quotes doubled); the header, then the rows as given.
QByteArray testo_csv_magazzino(const QStringList& intestazione,
                               const std::vector<QStringList>& righe);
// Writes it to a sibling that then replaces `percorso`: the previous file stays whole when
// anything fails. Raises ErroreIO / ErrorePermessi.
void scrivi_csv_magazzino(const QString& percorso, const QStringList& intestazione,
                          const std::vector<QStringList>& righe);
