#pragma once

#include "piattaforma/valore.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The fiscal printer prints only a small alphabet: a product text with a character outside it
// (a typographic quote, a no-break space, an invisible joiner copied from a PDF) can stop it.
// This unit names the offending characters, summarises them for the importers' cleaning
// option, and cleans texts with a fixed substitution table.

// Printable: code points 32..126, the accented vowels à è é ì ò ù À È É Ì Ò Ù, and €.
bool carattere_sicuro(char32_t c);

// The word shown for a non-printable character: its name for the invisible ones, "carattere
// invisibile" for other control, format, private-use, unassigned or white-space characters
// (the blank excepted), else the character itself.
QString etichetta_carattere(char32_t c);

// The `Prodotti` text columns 2..12 that reach the printer, with the names used when the
// workbook's header has none.
const QMap<int, QString>& NOMI_TESTO_STAMPABILE();

// Title and question asked when the user switched the cleaning off; yes leaves the characters.
inline const std::pair<QString, QString> DOMANDA_LASCIARE_CARATTERI{
    QStringLiteral("Caratteri non stampabili"),
    QStringLiteral("Alcuni prodotti hanno caratteri che la stampante fiscale non stampa. "
                   "Vuoi lasciarli?")};

// The labels of the non-printable characters of a value's text, in order of first appearance,
// each label once.
QStringList caratteri_pericolosi(const Valore& testo);

struct RiepilogoCaratteri {
    int n = 0;          // texts holding at least one non-printable character
    QStringList esempi; // their labels, in order of first appearance, each once
    friend bool operator==(const RiepilogoCaratteri&, const RiepilogoCaratteri&) = default;
};

// Nothing when no text holds a non-printable character.
std::optional<RiepilogoCaratteri> riepilogo_caratteri(const std::vector<Valore>& testi);

// "Trovati in {n} prodotti: {the first four labels}."
QString testo_riepilogo_caratteri(const RiepilogoCaratteri& riepilogo);

// The cleaned text; nothing when there is nothing to clean or the result would be empty or
// equal to the trimmed input.
std::optional<QString> pulisci_caratteri_stampabili(const Valore& testo);

// The cleaned text, or else the input unchanged (an empty text for nothing).
QString descrizione_pulita(const Valore& testo);

// What an importer writes as a product text: cleaned when `pulisci` is on.
QString descrizione_da_scrivere(const Valore& testo, bool pulisci);

inline const QString DECISIONE_LASCIA = QStringLiteral("lascia");
inline const QString DECISIONE_CHIEDI = QStringLiteral("chiedi");
inline const QString DECISIONE_PULISCI = QStringLiteral("pulisci");

// "lascia" when nothing is non-printable; "chiedi" when the cleaning option is shown and off;
// else "pulisci".
QString decisione_pulizia(const std::vector<Valore>& testi, bool spunta_visibile,
                          bool spunta_accesa);
