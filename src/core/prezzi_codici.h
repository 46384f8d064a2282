#pragma once

#include "piattaforma/valore.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

class QRegularExpression;

// Price, code, barcode and VAT helpers shared by every reader and writer of the program, so
// that a price, a code, a barcode or a VAT rate means the same thing wherever it is read.
// They take a cell value of any kind and never fail for content: what cannot be read comes
// back as nothing, as an empty text or as false. They hold no state.

// Text form of a cell value: a text stays as it is; a whole number gives its digits; a decimal
// number its shortest round-trip text with a decimal point ("12.0", "0.5", "1e+16"); a truth
// value "True" or "False"; a date-time "2024-03-01 08:30:00"; nothing, a decimal not-a-number
// and a missing date-time the placeholders "None", "nan" and "NaT".
QString testo_valore(const Valore& v);

// What suppliers write instead of an empty cell (compared trimmed and lower-cased).
inline constexpr std::array<QStringView, 14> VALORI_VUOTI = {
    u"",       u"-",      u"nd", u"nan", u"nat", u"none", u"null",
    u"\u2013", u"\u2014", u"--", u"---", u"n/a", u"n.a.", u"n.d."};

// True when the value is nothing or one of the placeholders. The number zero is not empty.
bool cella_vuota(const Valore& v);

// A price written with a currency sign or thousands separators ("€ 12,50", "1.234,56",
// "EUR 9"); nothing when the text is no price. A minus sign is never accepted here.
std::optional<double> numero_da_testo_prezzo(const Valore& valore);

// The one entry point every reader uses for a price: numbers as they are, then a plain decimal
// text, then the same with decimal commas, then numero_da_testo_prezzo. Never a
// not-a-number or an infinity.
std::optional<double> prezzo_a_numero(const Valore& valore);

// The price as the till shows it: rounded to the cent half up on its decimal text
// (2.675 gives 2.68). Nothing stays nothing; non-finite numbers come back unchanged.
std::optional<double> prezzo_per_cassa(std::optional<double> numero);

// True for a real code: not empty and not made of zeros only ("000", "0.0").
bool codice_valido(const Valore& v);

// The trimmed code text without the trailing ".0" a spreadsheet leaves on numbers
// ("8001234567890.0" gives "8001234567890", "12.00" stays). It works on the text form, so
// nothing gives "None": ask codice_valido first.
QString pulisci_codice(const Valore& v);

// The digits of a barcode written with blanks, points or hyphens, when there are 8, 12, 13 or
// 14 of them; otherwise nothing.
std::optional<QString> cifre_ean(const Valore& s);

// True when the text is only digits, 8, 12, 13 or 14 of them, with a correct GS1 check digit.
bool ean_valido(QStringView s);

// The nine digits of a Minsan code (Italian medicines), or the empty text.
QString codice_minsan(const Valore& valore);

// VAT rate as text: "22" for 22, "22%", "22,00" and 0.22; "4.5" for "4,5"; the empty text for
// an empty value; a text that is no number comes back cleaned ("N2.1" for "N2,1").
QString normalizza_iva(const Valore& valore);

// A number as a supplier invoice writes it, or nothing: numbers as they are, texts in Italian
// or English notation ("1.234,56" and "1,234.56" are 1234.56, "1.234.567" is 1234567, "12,5%"
// is 12.5). A single point is always the decimal point: "1.234" is 1.234. Truth values, dashes,
// empty texts, words and numbers that are not finite ("1e999") give nothing.
std::optional<double> numero_fattura(const Valore& valore);

// VAT codes that are shown as words: the code in upper case with a decimal point (FCI, N2.1)
// gives its display form (FC, N2.1).
const QHash<QString, QString>& IVA_SPECIALI();

// A VAT rate written as a code, any case: "22", "22%", "22,00", "IVA22", "I.V.A.10"; the one or
// two digits of the rate are group 1.
const QRegularExpression& RE_IVA_COD();

// A VAT rate or code in the form the program shows it: "22%" for 22, "22,00" or "IVA 22", "4%"
// for the number 4, "FC" for "fci", "N2.2" for "n2,2". Nothing and false give the empty text;
// a text that is neither a rate nor a code comes back trimmed and without blanks ("22.5",
// "N6.1"). Any two digits count as a rate: "50" gives "50%".
QString formatta_iva(const Valore& valore);

// Display-box wording ("expo", "espositore 24 pz") that suppliers append to descriptions.
// With completo false a bare "espositore" without a quantity does not count, as it may be
// part of a product's own name; with completo true it does.
bool ha_espositore(const QString& testo, bool completo = false);
QString togli_espositore(const QString& testo, bool completo = false);
// The description without the wording, as the quality fix proposes it, or nothing.
std::optional<QString> proposta_espositore(const QString& testo);

// The length of a text in characters, a character being a code point: a letter or an emoji
// outside the basic plane counts once, not as its two UTF-16 units.
qsizetype numero_caratteri(QStringView testo);

// A cell value as text: nothing gives the empty text, a decimal number without fractional
// part its whole digits (12.0 gives "12"), anything else its text form, untrimmed.
QString come_testo(const Valore& valore);

// A cell value as a preview shows it: nothing gives the empty text, a decimal number two
// decimals with a decimal comma (12.5 gives "12,50", 5.0 "5,00"), anything else as come_testo.
QString formatta_cella(const Valore& valore);

// Number form of a stock CSV cell: nothing gives the empty text, a whole value its digits
// (2.0 gives "2"), others at most three decimals without trailing zeros (2.5, 1.125).
QString csv_num(std::optional<double> n);
// The same form written at `fuori`, which holds at least CSV_NUM_MASSIMO characters (no
// terminator); the number of characters written. For files of many rows: no text per number.
inline constexpr std::size_t CSV_NUM_MASSIMO = 340;
std::size_t scrivi_csv_num(std::optional<double> n, char* fuori);
