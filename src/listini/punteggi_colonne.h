#pragma once

#include "core/impostazioni.h"
#include "core/mappa_ordinata.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

struct Anagrafiche;

// How one column of a supplier's price list is judged: by its title (keywords, typing errors,
// the traps of old prices, discounts and cartons, the titles the user taught), by its contents
// (fifteen statistics over its filled cells) and by the shop's own catalogue, plus the header
// row search and the two tests of a price with VAT included. Rows are lists of clean cell
// texts (column from 0).

// ---- what a recognition reads of the shared records ------------------------------------------

// The settings and registries a recognition reads, taken once per call so that a record
// published meanwhile cannot change the answer half way through.
struct ContestoRiconoscimento {
    // Normalised title → the field the user chose most often for it.
    QHash<QString, QString> titoli_appresi;
    // Normalised "Tasso %" of the active rows of "Aliquote IVA".
    QSet<QString> aliquote_anagrafica;
    bool minsan_sempre = false;
};

// From a settings map and a registries record.
ContestoRiconoscimento contesto_riconoscimento(const Config& cfg, const Anagrafiche& anagrafiche);
// From the current snapshots of both.
ContestoRiconoscimento contesto_corrente();

// ---- learned titles --------------------------------------------------------------------------

// Counts the titles the user confirmed (field key → column title) into `titoli_appresi` of
// the map given; empty titles and the placeholders of untitled columns are skipped. Edit the
// map inside modifica_config, which saves it.
void impara_titoli(Config& cfg, const MappaOrdinata<QString>& colonne);

// The field the user chose most often for a normalised title (on equal counts, the field
// counted first), or nothing.
std::optional<QString> campo_appreso(const Config& cfg, const QString& titolo_normalizzato);

// True when the user chose this normalised title most often for this field.
bool titolo_appreso(const ContestoRiconoscimento& ctx, const QString& t, QStringView campo);
bool titolo_appreso(const QString& t, QStringView campo);

// ---- VAT -------------------------------------------------------------------------------------

// The value as a VAT rate text when it is 0, 4, 5, 10, 22 or a rate of the registry; else
// nothing.
std::optional<QString> valore_iva_riconosciuto(const ContestoRiconoscimento& ctx, const QString& s);
std::optional<QString> valore_iva_riconosciuto(const QString& s);

// ---- title score -----------------------------------------------------------------------------

// How much a title says the column is this field, from 0 to 1.
double punteggio_titolo(const ContestoRiconoscimento& ctx, const QString& titolo,
                        QStringView campo);
double punteggio_titolo(const QString& titolo, QStringView campo);

// ---- column statistics -----------------------------------------------------------------------

// Figures over the filled cells of one column (shares from 0 to 1).
struct StatisticheColonna {
    int n = 0;               // filled cells
    double barcode_len = 0;  // barcode digits (8, 12, 13 or 14)
    double barcode_ok = 0;   // ... with a valid check digit
    double frac_num = 0;     // numbers of 0 or more
    double con_decimali = 0; // a point or comma followed by digits not all 0
    double iva_ok = 0;       // known VAT rates
    double frac_testo = 0;   // with a letter and no number
    double lung = 0;         // mean length of those textual values
    double univoci = 0;      // distinct values ÷ n
    double codice_ok = 0;    // simple codes of 3 to 25 characters
    double mediana = 0;      // upper median of the numbers of 0 or more
    double tre_decimali = 0; // "1.250", "0,500"
    double zeri = 0;         // "0", "0,00"
    int distinti = 0;        // distinct values
    int distinti_iva = 0;    // distinct known rates when iva_ok ≥ 0.5, else distinti
};

// Nothing for no values.
std::optional<StatisticheColonna> statistiche_colonna(const ContestoRiconoscimento& ctx,
                                                      const QStringList& valori);
std::optional<StatisticheColonna> statistiche_colonna(const QStringList& valori);

// ---- field score -----------------------------------------------------------------------------

struct PunteggioCampo {
    double score = 0;  // the column's score for the field
    double titolo = 0; // the title score
    double contenuto = 0;
};

// Title and contents together; without statistics only the title score is given.
PunteggioCampo punteggio_campo(const ContestoRiconoscimento& ctx, QStringView campo,
                               const QString& titolo, const StatisticheColonna* st);
PunteggioCampo punteggio_campo(QStringView campo, const QString& titolo,
                               const StatisticheColonna* st);

// ---- header row ------------------------------------------------------------------------------

// The row holding the column titles, from 0; 0 when no row qualifies.
int trova_riga_intestazione(const ContestoRiconoscimento& ctx,
                            const std::vector<QStringList>& righe);
int trova_riga_intestazione(const std::vector<QStringList>& righe);

// ---- the shop's catalogue --------------------------------------------------------------------

// The share of the values that, normalised, are in the set; 0 for an empty set or no values.
double corrispondenza_libreria(const QStringList& valori, const QSet<QString>& insieme,
                               const std::function<QString(const QString&)>& norma);

// ---- prices with VAT included ----------------------------------------------------------------

// True when, on at least 5 rows, 90 % of the gross prices are the net ones plus 4, 5, 10 or
// 22 % VAT (one rate for all).
bool e_prezzo_ivato_di(const std::vector<QStringList>& dati, int i_lordo, int i_netto);

// True when, on at least 5 rows with a known rate, 90 % of the gross prices are the net ones
// plus the row's own VAT.
bool e_prezzo_ivato_con_aliquota(const ContestoRiconoscimento& ctx,
                                 const std::vector<QStringList>& dati, int i_lordo, int i_netto,
                                 int i_iva);
bool e_prezzo_ivato_con_aliquota(const std::vector<QStringList>& dati, int i_lordo, int i_netto,
                                 int i_iva);

// ---- Minsan ----------------------------------------------------------------------------------

// What happens to the Minsan code of a supplier's rows, by the setting `minsan_sempre`.
QString nota_minsan(bool minsan_sempre);
QString nota_minsan();
