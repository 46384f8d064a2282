#pragma once

#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// Two small problems of supplier rows. Codes: the column taken for barcodes often also holds
// the supplier's internal codes ("CF003") or quantities ("60 Kg"); each code cell is told
// apart and an internal code moves to the supplier-code slot. Variants: one product listed
// in several sizes, colours or flavours on rows with the same name; up to two columns that
// make the repeated names distinct are chosen, a bare number taking its column's unit
// ("100" under "Contenuto (ml)" gives "100 ml").

enum class TipoCodice { Barcode, Codice, Nessuno };

// What a code cell holds, with its text: the digits of a barcode, the trimmed internal code,
// the empty text for none. With colonna_ean false (a column of internal codes the user chose
// as barcodes) every valid code stays a barcode, cleaned of a trailing ".0".
std::pair<TipoCodice, QString> classifica_codice(const Valore& valore, bool colonna_ean = true);

// True when at least half of the column's valid codes are barcodes.
bool colonna_con_ean(const std::vector<Valore>& valori);

// The row's (barcode, supplier code): an internal code found in the barcode column becomes
// the supplier code when the row has none, and is dropped otherwise.
std::pair<QString, QString> separa_codici(const Valore& valore_barcode,
                                          const Valore& valore_codforn, bool colonna_ean = false);

// The variant as written in a name: a bare number gets the unit of its column title; empty or
// placeholder cells give the empty text.
QString testo_variante(const Valore& valore, const QString& titolo = {});

// The name with the variants it does not already contain, in order.
QString descrizione_con_varianti(const QString& base, const QStringList& valori);

// Up to `massimo` columns (index, title as given) whose values make repeated names distinct,
// in the order chosen; empty when fewer than `minimo_doppioni` names repeat.
std::vector<std::pair<int, QString>>
scegli_colonne_varianti(const QStringList& descrizioni, const std::vector<QStringList>& righe,
                        const QStringList& titoli, const std::vector<int>& escluse, int massimo = 2,
                        int minimo_doppioni = 2);
