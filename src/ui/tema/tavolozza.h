#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The colours of one look of the interface. Every colour of the program comes from here.
struct Tavolozza {
    QString nome;
    QString sfondo;        // window and dialog background
    QString card;          // cards, buttons, tables, menus, header
    QString card_hover;    // hovered cards and buttons
    QString campo;         // input fields, check boxes
    QString bordo;         // borders and lines
    QString bordo_forte;   // borders of buttons and fields, scroll handles
    QString testo;         // text
    QString tenue;         // secondary text
    QString tenue2;        // disabled text, placeholders
    QString marca;         // brand colour: primary buttons, focus, ticks, list selection
    QString marca_hover;   // hovered primary button
    QString marca_premuto; // pressed primary button
    QString marca_tenue;   // soft brand background
    QString su_marca;      // text on the brand colour
    QString verde;         // success text
    QString verde_tenue;   // success pill background
    QString rosso;         // error and danger
    QString rosso_tenue;   // error and danger backgrounds
    QString arancio;       // warnings, rows to check
    QString arancio_tenue; // warning pill background
    QString riga_alterna;  // alternate rows, neutral pills, segmented control background
    QString selezione;     // selected rows and text
    QString ombra;         // shadow tint (no style-sheet rule uses it)
};

extern const Tavolozza CHIARO;
extern const Tavolozza SCURO;

// The dark palette's brand colour, used where a colour is needed before any theme applies.
inline const QString MARCA = QStringLiteral("#1F6AA5");

// The palette's fields as (name, value) pairs, in declaration order.
std::vector<std::pair<QString, QString>> campi_tavolozza(const Tavolozza& tav);

// The value of the field called `nome`; nothing for a name that is no field.
std::optional<QString> campo_tavolozza(const Tavolozza& tav, const QString& nome);
