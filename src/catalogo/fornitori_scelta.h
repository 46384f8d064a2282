#pragma once

// The suppliers offered in choice menus (cost tools, product editor, supplier-code pages).

#include <QString>

#include <vector>

struct FornitoreScelta {
    QString etichetta; // what the menu shows
    QString id;        // the supplier's ID
    friend bool operator==(const FornitoreScelta&, const FornitoreScelta&) = default;
};

// The active rows of the `Fornitori` registry, each with its name and ID trimmed; rows lacking
// either, or whose name is an empty placeholder ("-", "n/a"...), are left out. A name already
// given is labelled with the first 8 characters of its ID in round brackets ("Rossi (F0000002)"),
// so two suppliers of one name stay apart. Sorted by label without regard to case, the
// registry's order kept among equal labels.
std::vector<FornitoreScelta> elenco_fornitori_scelta();
