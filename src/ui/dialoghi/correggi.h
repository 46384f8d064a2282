#pragma once

// The two small dialogs that correct one row of the smart import's tables by hand: a new
// product, or the new price of a price change. They hand the typed texts, untrimmed, to the
// import, which checks them and changes the row; a message from the import keeps the dialog
// open with the texts as typed.

#include "importazione/smart.h"
#include "piattaforma/valore.h"
#include "ui/dialoghi/modulo.h"

#include <QString>

#include <optional>

class LogicaSmart;

// A price shown for editing: the import's euro text without the euro sign ("3,11"); empty for
// a missing or unreadable price.
QString testo_prezzo(const Valore& prezzo);
QString testo_prezzo(std::optional<double> prezzo);

// A VAT rate shown for editing: empty for an empty or blank value, else the normalised rate
// ("22" for "22%", "22,00" or 0.22).
QString normalizza_iva_campo(const Valore& iva);

// "Modifica prodotto": name, barcode, supplier code, price, VAT and Tag 1 of one new product.
class DialogoCorreggiNuovo : public DialogoModulo {
    Q_OBJECT
public:
    DialogoCorreggiNuovo(QWidget* parent, LogicaSmart& logica, const NuovoProdottoSmart& prodotto);

    // Hands the six texts to the import: nothing when it took them, else its message.
    std::optional<QString> salva();

    CampoTesto* campo_desc;
    CampoTesto* campo_barcode;
    CampoTesto* campo_sku;
    CampoTesto* campo_prezzo;
    CampoTesto* campo_iva;
    CampoTesto* campo_marchio;

private:
    LogicaSmart& logica_;
    int idx_;
};

// "Modifica prezzo": the new price of the change at `indice` among the shown changes.
class DialogoCorreggiPrezzo : public DialogoModulo {
    Q_OBJECT
public:
    DialogoCorreggiPrezzo(QWidget* parent, LogicaSmart& logica, int indice,
                          const VariazionePrezzo& variazione);

    // Hands the typed price to the import: nothing when it took it, else its message.
    std::optional<QString> salva();

    Etichetta* intestazione;
    Etichetta* prezzo_attuale;
    CampoTesto* campo_prezzo;

private:
    LogicaSmart& logica_;
    int indice_;
};
