#pragma once

#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Sale price from cost and closing of prices to 5 or 10 cents, shared by every tool that
// writes prices. Price modes: "moltiplicatore" (sale = cost × value) and "margine" (value is
// the margin in percent of the sale price: sale = cost ÷ (1 − value ÷ 100)).
// Pure functions: where no price can be given they answer nothing or the text "nan".

inline const QString MSG_VALORE_PREZZO = QStringLiteral(
    "Scrivi un numero maggiore di zero: per il moltiplicatore, es. 2; per il margine, es. 50 "
    "(il doppio del costo).");

// The multiplier or margin typed by the user (decimal comma or point). An empty text gives no
// value and no error; a number of 0 or less gives the error "Il valore deve essere maggiore di
// zero."; a text that is no finite number gives an error too. Pages show MSG_VALORE_PREZZO.
struct ValoreDigitato {
    std::optional<double> valore;
    std::optional<QString> errore;
    bool ok() const { return !errore.has_value(); }
};
ValoreDigitato leggi_moltiplicatore(const QString& testo);

// Sale price of a cost, rounded to the cent half up; nothing when cost or value is missing,
// no number or 0 or less, and for a margin of 100 or more.
std::optional<double> prezzo_da_costo(const Valore& costo, const QString& modo,
                                      const Valore& valore);

// The rounding step in cents: 5 (",5", "0,05", "5", 5), 10 (",10", "0,10", "10") or nothing.
std::optional<int> passo_arrotondamento(const Valore& valore);

// The price rounded to the cent, then closed to the step (any value passo_arrotondamento
// reads). A direction holding "eccesso" rounds up, any other to the nearest step, ties up.
std::optional<double> arrotonda_prezzo(std::optional<double> prezzo, const Valore& passo,
                                       const QString& direzione = QStringLiteral("variabile"));

// A number as a sentence shows it: "2" for 2.04, "2,5" for 2.5, "1,83" for 1.834.
QString testo_numero_prezzo(std::optional<double> n);

// The example sentence shown under the multiplier or margin field; it repeats the value as typed
// (whole only when it is whole, else up to two decimals).
QString testo_esempio_prezzo(const QString& modo, std::optional<double> valore,
                             double costo_es = 10.0, const Valore& passo = Valore(),
                             const QString& direzione = QStringLiteral("variabile"));

// Base price text of one supplier row (cells as texts, empty cells as "nan"): the price as
// written in the file, else the price computed from the cost with two decimals ("25.00"),
// else "nan". Column indexes are -1 when the column is absent.
QString prezzo_da_riga(const QStringList& r, int idx_p, int idx_k, std::optional<double> molt,
                       const QString& modo = QStringLiteral("moltiplicatore"),
                       const Valore& passo = Valore(),
                       const QString& direzione = QStringLiteral("variabile"));

// True when a "cost" column only repeats the price: at least `soglia` of the rows where both
// are numbers other than 0 differ by less than half a cent, over at least `minimo` rows.
bool costo_uguale_al_prezzo(const std::vector<QStringList>& dati, int i_prezzo, int i_costo,
                            double soglia = 0.95, int minimo = 5);

// The price with VAT added, rounded to the cent; nothing for a missing price or a rate that
// is no number or lies outside 0 < rate ≤ 30.
std::optional<double> prezzo_con_iva(const Valore& prezzo, const Valore& iva);
