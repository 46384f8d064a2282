#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

class FinestraPrincipale;
class QVBoxLayout;

// One screen of the application: built once with the main window, registered on it under a
// key, and opened, left and asked by the window through four hooks. Pages never reach each
// other directly: every move goes through the window's navigation.
class Pagina : public QWidget {
    Q_OBJECT
public:
    explicit Pagina(FinestraPrincipale* finestra, QWidget* parent = nullptr);

    // The title registered when the register gives none; empty for the base.
    virtual QString titolo() const { return {}; }

    // Called before the page is shown, with the caller's argument; and with none on the page
    // on show after each read of the working workbook. The page reads its data again here.
    virtual void su_apertura(const QVariant& argomento = {});
    // Called when the page is left, also when the same key is opened again.
    virtual void su_chiusura();
    // False keeps the page open (the page asks its own question first, e.g. for unsaved work).
    virtual bool puo_chiudere();
    // True when the page went back one inner step and stays on show.
    virtual bool torna_un_passo();

    // The main window, kept for the page's life.
    FinestraPrincipale* const finestra;
};

// The scrolling page column: gives `pagina` a layout holding a vertical scroll area, whose
// content centres a column at most `larghezza_max` px wide; the column's layout (no margins,
// 16 px spacing) is returned and the page adds its cards to it.
QVBoxLayout* contenitore_scorrevole(QWidget* pagina, int larghezza_max = 860);
