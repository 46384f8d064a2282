#pragma once

#include "piattaforma/valore.h"

#include <QString>

#include <optional>

// Raising or lowering a base price by a percentage: the block operation of the product editor
// and the mass edits share this rule.

inline const QString MSG_PERCENTUALE_NON_VALIDA =
    QStringLiteral("Scrivi una percentuale valida, ad esempio 5 oppure -10.");
inline const QString MSG_PERCENTUALE_TROPPO_BASSA =
    QStringLiteral("La percentuale deve essere maggiore di -100.");
inline const QString MSG_PERCENTUALE_TROPPO_ALTA =
    QStringLiteral("La percentuale non può superare 1000.");

struct PercentualeLetta {
    std::optional<double> percentuale;
    std::optional<QString> errore;
};

// The percentage the user typed: blanks around and every "%" ignored, a decimal comma or
// point, a sign and an exponent accepted ("5%", " 5 ", "5,5", "-10", "1e1"). Accepted when it
// is greater than -100 and at most 1000; otherwise, or for a text that is no number, the
// error text for the user ("nan" is refused as not greater than -100).
PercentualeLetta leggi_percentuale(const QString& testo);

// The price changed by the percentage, rounded to the cent half to even on its exact binary
// value (1.15 raised by 10 % gives 1.26); then, when the step reads as 5 or 10 cents, closed
// to it as the till's prices are (a direction holding "eccesso" rounds up, any other to the
// nearest step).
double prezzo_percentuale(double prezzo, double percentuale, const Valore& passo = Valore(),
                          const QString& direzione = QStringLiteral("variabile"));
