#pragma once

#include "ui/componenti/base.h"

#include <QString>

// The large entry card of the start pages: an icon in a badge, a title, a description, and an
// arrow that shows while the pointer is over the enabled card. A card that depends on the
// working workbook is switched off until it exists and then says why.
class CardIngresso : public Scheda {
    Q_OBJECT
public:
    CardIngresso(const QString& titolo, const QString& descrizione, const QString& icona,
                 bool richiede_listino = false, const QString& desc_vuoto = {},
                 QWidget* parent = nullptr);

    // Enabled when `abilitata` or when the card does not depend on the working workbook.
    void imposta_abilitata(bool abilitata);

    QFrame* badge;
    IconaTema* icona;
    IconaTema* freccia;
    Etichetta* titolo;
    Etichetta* descrizione;
    bool richiede_listino;
    // The description while enabled (pages replace it before calling `imposta_abilitata`).
    QString desc;
    // The description while off; `desc` when empty.
    QString desc_vuoto;

protected:
    void enterEvent(QEnterEvent* evento) override;
    void leaveEvent(QEvent* evento) override;
};

// The small tile of the home page's data grid: an icon and a title on one line, with an
// optional coloured border for a tile that needs attention.
class PiastrellaDati : public Scheda {
    Q_OBJECT
public:
    PiastrellaDati(const QString& titolo, const QString& icona, bool richiede_listino = false,
                   const QString& desc_vuoto = {}, QWidget* parent = nullptr);

    // Enabled when `abilitata` or when the tile does not depend on the working workbook; the
    // tooltip is the page's while enabled, `desc_vuoto` while off.
    void imposta_abilitata(bool abilitata);
    // A 1.5 px border in a palette colour ("verde"), following the theme; empty gives back
    // the ordinary card border.
    void imposta_bordo(const QString& colore = {});
    // The tooltip the page gives the tile, shown while it is enabled.
    void imposta_suggerimento(const QString& testo);

    const QString& bordo() const { return bordo_; }

    IconaTema* icona;
    Etichetta* titolo;
    bool richiede_listino;
    QString desc_vuoto;

private:
    void scrivi_bordo();

    QString bordo_;
    QString suggerimento_;
};
