#pragma once

#include "catalogo/prodotti_master.h"
#include "prodotti/logica_editor.h"
#include "ui/dialoghi/modulo.h"

#include <map>

class QWidget;

// The form of one product: every field of the row, those in view first and the others in the
// closed section "Altre informazioni". It writes nothing: "Applica" hands the typed values to
// the editor logic, which checks them all and keeps them as pending edits.

// Lays the fields of the record into the dialog's body; column → widget for every field.
std::map<int, QWidget*> disegna_campi_prodotto(DialogoModulo& dialogo, const RecordProdotto& r);

// The fields read back: a tick box gives true or false, a drop-down the value behind its label
// (the empty text for "—"), a text field its text as typed.
ValoriModulo valori_inseriti(const std::map<int, QWidget*>& campi);

class DialogoProdotto : public DialogoModulo {
    Q_OBJECT
public:
    // The record stays the caller's; it changes only when "Applica" succeeds.
    DialogoProdotto(QWidget* parent, LogicaEditor& logica, RecordProdotto& record);

    std::map<int, QWidget*> campi;

private:
    LogicaEditor& logica_;
    RecordProdotto& record_;
};
