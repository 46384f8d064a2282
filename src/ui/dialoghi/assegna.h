#pragma once

#include "catalogo/anagrafiche.h"
#include "listini/assegna_prodotti.h"
#include "ui/dialoghi/modulo.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class Etichetta;
class Pulsante;

// "Assegna a ogni prodotto": one product at a time, a menu for each field it needs; the confirm
// button (Enter) saves the card and shows the next one, and filling the last missing field of a
// card moves on by itself. Accepted once the last card is saved. The entry lists are made when
// the dialog is built and a menu is refilled only when its entries change, so that a card shows
// at once even with thousands of Tag 1 values.
class DialogoAssegna : public DialogoModulo {
    Q_OBJECT
public:
    DialogoAssegna(QWidget* parent, std::vector<SchedaAssegnazione> schede,
                   std::shared_ptr<const Anagrafiche> registri = anagrafiche());

    // The per-product assignments saved so far.
    const Assegnazioni& assegnazioni() const { return logica.assegnazioni; }
    // The texts of the menus of the current card's fields.
    TestiCampi testi() const;
    // Shows the current card.
    void mostra();
    // Confirms the current card: saves it and shows the next one, or closes as accepted.
    void avanti();
    // Back to the previous card, saving this one only when it is complete.
    void indietro();

    AssegnaPerProdotto logica;
    Etichetta* progresso;
    Etichetta* suggerimento;
    std::map<QString, Etichetta*> valori; // "desc", "prezzo", "formato", "barcode"
    std::map<QString, Tendina*> menu;     // by field
    std::map<QString, QWidget*> righe;    // the row of each field's menu
    Etichetta* stato;
    Etichetta* errore;
    Pulsante* btn_indietro;

private:
    void cambiato(const QString& campo);
    void nuovo_marchio();
    void aggiorna_stato();
    // Sets the menu's entries (only when they differ from those it shows) and its text.
    void riempi(Tendina* tendina, const QStringList& voci, const QString& iniziale);
    void riempi_marchi(const QString& iniziale);
    void imposta_marchi(QStringList voci);

    bool sospeso_ = false;
    bool mancava_ = false;
    // The Tag 1 entries: "Scegli...", "[+] Nuovo Tag 1", the values in use.
    QStringList marchi_;
    // Where each of those entries stands (the first of equal ones).
    QHash<QString, int> posto_marchio_;
    std::map<Tendina*, QStringList> voci_;
    // The value inserted as third entry of the Tag 1 menu, when one is.
    QString marchio_inserito_;
};
