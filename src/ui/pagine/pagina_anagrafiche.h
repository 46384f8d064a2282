#pragma once

#include "ui/pagina.h"

#include <QString>
#include <QVariant>

#include <map>

class Etichetta;
class PannelloAnagrafica;
class RigaStato;
class SchedeSelezione;

// A page of registry sheets: one PannelloAnagrafica per sheet as tabs, under the registries'
// status line. Every change a panel makes, and every opening, refreshes all the panels and
// the line.
class PaginaAnagrafiche : public Pagina {
    Q_OBJECT
public:
    explicit PaginaAnagrafiche(FinestraPrincipale* finestra);

    // Adds the panel of `foglio` as the tab `titolo_scheda` and hands it back.
    PannelloAnagrafica* aggiungi_pannello(const QString& titolo_scheda, const QString& foglio);
    // The panel of a sheet; null for a sheet without one.
    PannelloAnagrafica* pannello(const QString& foglio) const;

    // Refreshes every panel, then the status line. Pages with more tabs refresh them too.
    virtual void aggiorna();
    void su_apertura(const QVariant& argomento = {}) override;

    // True: the status line shows also when the registries are synchronised and unchanged.
    virtual bool mostra_stato_sempre() const { return true; }
    // A text above the status line; none when empty.
    virtual QString descrizione() const { return {}; }

    Etichetta* lbl_descrizione;
    RigaStato* stato;
    SchedeSelezione* schede;

private:
    std::map<QString, PannelloAnagrafica*> pannelli_;
};

// "IVA, Reparti e Categorie": VAT rates, departments and categories.
class PaginaMappatura : public PaginaAnagrafiche {
    Q_OBJECT
public:
    explicit PaginaMappatura(FinestraPrincipale* finestra);
    QString titolo() const override { return QStringLiteral("IVA, Reparti e Categorie"); }
    bool mostra_stato_sempre() const override { return false; }
};

// "Clienti e aziende": the service's customers and companies.
class PaginaClienti : public PaginaAnagrafiche {
    Q_OBJECT
public:
    explicit PaginaClienti(FinestraPrincipale* finestra);
    QString titolo() const override { return QStringLiteral("Clienti e aziende"); }
    bool mostra_stato_sempre() const override { return false; }
};
