#pragma once

#include <QString>

#include <functional>
#include <map>
#include <vector>

class QHBoxLayout;
class QWidget;
class Tendina;

// Rebuilds a search page's row of tag filters: for each named tag `n` a label and a drop-down
// made by `crea_menu`, listing `tutti` and then the tag's values (`valori[n]`) in case-blind
// order. Each drop-down keeps the value chosen before when it is still listed, else `tutti`.
// `collega` is called once with each new drop-down, to connect it. The row is hidden when no
// tag has a name.
void ricostruisci_filtri_tag(QWidget* riga_w, QHBoxLayout* riga, std::map<int, Tendina*>& menu_tag,
                             const std::vector<int>& nominati,
                             const std::map<int, std::map<QString, int>>& valori,
                             const QString& tutti,
                             const std::function<Tendina*(QWidget*)>& crea_menu,
                             bool etichetta_a_capo, const std::function<void(Tendina*)>& collega);
