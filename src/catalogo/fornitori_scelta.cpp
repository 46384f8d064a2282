/*
 * Builds the supplier menu from the active rows of the registry: labels are given in registry
 * order, and only then is the list sorted.
 */
#include "catalogo/fornitori_scelta.h"

#include "catalogo/anagrafiche.h"
#include "core/prezzi_codici.h"

#include <QSet>

#include <algorithm>

std::vector<FornitoreScelta> elenco_fornitori_scelta() {
    const auto a = anagrafiche();
    const QString foglio = QStringLiteral("Fornitori");
    std::vector<FornitoreScelta> elenco;
    QSet<QString> date;
    for (const RigaAnagrafica* r : righe_attive(*a, foglio)) {
        const Valore nominativo = valore_di(*a, foglio, *r, QStringLiteral("Nominativo"));
        const QString nome = testo_di(*a, foglio, *r, QStringLiteral("Nominativo"));
        const QString id = testo_di(*a, foglio, *r, QStringLiteral("ID"));
        // The raw cell is tested too, because a placeholder such as "-" is not an empty text.
        if (nome.isEmpty() || id.isEmpty() || cella_vuota(nominativo)) {
            continue;
        }
        QString etichetta = nome;
        // Only plain names can clash here, so the first row of a name keeps it bare and later ones
        // get the ID suffix.
        if (date.contains(etichetta)) {
            etichetta = QStringLiteral("%1 (%2)").arg(nome, id.left(8));
        }
        date.insert(etichetta);
        elenco.push_back({etichetta, id});
    }
    std::stable_sort(elenco.begin(), elenco.end(),
                     [](const FornitoreScelta& x, const FornitoreScelta& y) {
                         return x.etichetta.toLower() < y.etichetta.toLower();
                     });
    return elenco;
}
