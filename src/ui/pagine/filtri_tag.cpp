/*
 * Rebuilds a row of tag drop-downs in place: it notes the current choices, empties the layout,
 * then creates one labelled menu per named tag and puts the old choice back where it is still
 * listed. The caller's menu map is both the source of the old choices and the place where the new
 * menus are stored.
 */
#include "ui/pagine/filtri_tag.h"

#include "core/impostazioni.h"
#include "ui/componenti/base.h"
#include "ui/dialoghi/modulo.h"

#include <QHBoxLayout>
#include <QStringList>

#include <algorithm>

void ricostruisci_filtri_tag(QWidget* riga_w, QHBoxLayout* riga, std::map<int, Tendina*>& menu_tag,
                             const std::vector<int>& nominati,
                             const std::map<int, std::map<QString, int>>& valori,
                             const QString& tutti,
                             const std::function<Tendina*(QWidget*)>& crea_menu,
                             bool etichetta_a_capo, const std::function<void(Tendina*)>& collega) {
    // Read before the row is emptied, because the chosen texts live in the menus about to go.
    std::map<int, QString> prima;
    for (const auto& [n, menu] : menu_tag) {
        prima[n] = menu->currentText();
    }
    while (QLayoutItem* voce = riga->takeAt(0)) {
        // takeAt() only detaches the layout item, so the widget is removed on its own: hidden at
        // once, deleted later by the event loop, which lets a signal of one of these menus start
        // the rebuild.
        if (QWidget* w = voce->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete voce;
    }
    menu_tag.clear();
    for (const int n : nominati) {
        QStringList voci;
        if (const auto it = valori.find(n); it != valori.end()) {
            for (const auto& [valore, quanti] : it->second) {
                voci << valore;
            }
        }
        // The map orders values with capitals before small letters; this sort ignores case, and
        // values that differ only in case keep the map's order.
        std::stable_sort(voci.begin(), voci.end(), [](const QString& a, const QString& b) {
            return a.toLower() < b.toLower();
        });
        // Added after the sort so that it stays at index 0, the fallback used below.
        voci.prepend(tutti);
        Tendina* menu = crea_menu(riga_w);
        menu->addItems(voci);
        const auto scelto = prima.find(n);
        const int i = scelto != prima.end() ? voci.indexOf(scelto->second) : -1;
        menu->setCurrentIndex(i >= 0 ? i : 0);
        riga->addWidget(
            new Etichetta(nome_tag(n), QStringLiteral("secondario"), riga_w, etichetta_a_capo));
        riga->addWidget(menu);
        menu_tag[n] = menu;
        // Connected last, so that filling the menu and restoring the choice do not reach what is
        // connected here.
        collega(menu);
    }
    riga->addStretch(1);
    riga_w->setVisible(!menu_tag.empty());
}
