#pragma once

#include "ui/pagina.h"

class CardIngresso;
class Etichetta;
class Pulsante;
class QStackedWidget;

// A page that follows the usage mode by itself (the stock hub): asked to refresh for the mode
// when the first-start wizard arrives at the home page.
class SegueModalita {
public:
    virtual ~SegueModalita() = default;
    virtual void aggiorna_modalita() = 0;
};

// Opens the home page with an emptied history, which refreshes itself, and asks the page
// registered as "magazzino" to follow the mode when it can.
void arriva_a_home(FinestraPrincipale& finestra);

// The first-start wizard, "Come vuoi usarla": the usage mode, the working folder and, in
// Cassa in Cloud mode, whether the user has the service's export. Its only state is the step
// on show, chosen again on every opening.
class PaginaSceltaUso : public Pagina {
    Q_OBJECT
public:
    enum Passo { PASSO_MODO = 0, PASSO_CARTELLA = 1, PASSO_EXPORT = 2 };

    explicit PaginaSceltaUso(FinestraPrincipale* finestra);

    QString titolo() const override { return QStringLiteral("Come vuoi usarla"); }
    void su_apertura(const QVariant& argomento = {}) override;
    bool torna_un_passo() override;

    // Shows the step that fits the settings.
    void prepara();
    // Makes a step current; the back button shows on every step but the first.
    void mostra_passo(Passo passo);
    Passo passo() const;

    QStackedWidget* pila;
    CardIngresso* card_standalone;
    CardIngresso* card_cassa;
    CardIngresso* card_tilby;
    Etichetta* testo_benvenuto;
    Pulsante* btn_scegli;
    Pulsante* btn_si;
    Pulsante* btn_no;

private:
    void scegli_modo(const QString& uso);
    void scegli_cartella();
};
