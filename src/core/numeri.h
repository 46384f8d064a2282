#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Number helpers shared by every price and quantity in the program.
//
// Two roundings exist on purpose and must not be mixed up:
// - arrotonda_mezzo_su: what the till shows. The number is taken as the decimal text a user
//   would read (its shortest round-trip text) and rounded half up, ties away from zero:
//   2.675 gives 2.68 and 1.005 gives 1.01, although their binary values lie just below.
// - arrotonda_pari: every other rounding to n decimals. Half to even on the exact binary
//   value (1.25 * 0.9 gives 1.12, 0.15 * 0.5 gives 0.07).
// Neither ever computes round(x * 100) / 100. Both leave non-finite numbers unchanged and
// never give a negative zero.

double arrotonda_mezzo_su(double x, int decimali);
double arrotonda_pari(double x, int decimali);

// The shortest text that reads back to the same number, in the form the cell text form uses:
// always with a decimal point for fixed notation ("12.0", "0.5", "8001234567890.0"), the
// exponent form below 1e-4 and from 1e16 on ("1e-05", "1.5e+16"), and "nan", "inf", "-inf".
QString testo_numero(double x);

// The exact whole digits of a finite number with no fractional part (1e20 gives
// "100000000000000000000"; a negative zero gives "0").
QString testo_intero(double x);

// The number written with a fixed number of decimals, rounded half to even on the binary value
// (like printf's "%.*f" in the C locale, whatever the process locale).
QString testo_decimali(double x, int decimali);

// A plain decimal number: optional sign, digits with an optional decimal point, optional
// exponent ("12", "-3.5", ".5", "5.", "1e3"). No blanks, no thousands separators, no words
// such as "inf" or "nan". Too large a number gives an infinity, as reading it would.
std::optional<double> leggi_decimale(QStringView testo);
