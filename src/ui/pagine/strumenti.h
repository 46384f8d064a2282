#pragma once

#include "ui/pagina.h"

#include <QString>
#include <QVariant>

#include <vector>

class CardIngresso;
class Etichetta;

// "Strumenti manuali": the choice among the three tools that work from a supplier's list. The
// two that change the working workbook stay off until it exists; the cards are brought up to
// date at every opening.
class PaginaStrumenti : public Pagina {
    Q_OBJECT
public:
    explicit PaginaStrumenti(FinestraPrincipale* finestra);

    QString titolo() const override { return QStringLiteral("Strumenti manuali"); }
    void su_apertura(const QVariant& argomento = {}) override;

    Etichetta* intro;
    // "Nuovo listino", "Aggiorna listino", "Aggiorna prezzi".
    std::vector<CardIngresso*> carte;
};
