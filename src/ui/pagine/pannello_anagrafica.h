#pragma once

#include "catalogo/logica_anagrafica.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class Etichetta;
class Pulsante;
class QLineEdit;
class StatoVuoto;
class TabellaDati;

// One registry sheet as a searchable table with the commands to create, edit and delete its
// rows. Every rule lives in LogicaAnagrafica: the panel gathers input, shows the answers and
// refreshes. Position k of the table is the sheet row indici()[k].
class PannelloAnagrafica : public QWidget {
    Q_OBJECT
public:
    explicit PannelloAnagrafica(const QString& nome_foglio, QWidget* parent = nullptr);

    const QString& foglio() const { return logica_.foglio(); }
    const LogicaAnagrafica& logica() const { return logica_; }
    // The sheet rows shown, in table order.
    const std::vector<int>& indici() const { return indici_; }

    // Reloads the rows and the texts.
    void aggiorna();
    // The sheet rows of the selected table rows, in table order.
    std::vector<int> indici_scelti() const;

    void nuovo();
    void modifica();
    void elimina();
    // The form of the sheet row `indice`, or of a new row.
    void apri_modulo(std::optional<int> indice = std::nullopt);
    // The dialog that makes a department from a category and a VAT rate.
    void nuovo_reparto();

    Etichetta* info;
    QLineEdit* cerca;
    TabellaDati* tabella;
    StatoVuoto* vuoto;
    Pulsante* btn_nuovo;
    Pulsante* btn_modifica;
    Pulsante* btn_elimina;

signals:
    // After every change the panel made.
    void cambiato();

private:
    LogicaAnagrafica logica_;
    std::vector<int> indici_;
};
