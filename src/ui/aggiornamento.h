#pragma once

#include "aggiornamenti/installazione.h"
#include "aggiornamenti/manifesto.h"

#include <QDialog>
#include <QFrame>

#include <functional>
#include <optional>

class Etichetta;
class Pulsante;

// The two ways an available update reaches the user: a small card at the bottom left of the
// main window for an ordinary update, and a blocking dialog before any window for an important
// one. Both run the install on a plain thread of their own (no job, no veil) and take its
// result back on the interface thread through a queued call; a successful install quits the
// application so that the swap script can replace it.

// Runs the install; called on the install's own thread. By default `installa`.
using Installatore = std::function<Esito(const std::optional<Novita>&)>;
// Ends the application after a successful install. By default QCoreApplication::quit.
using Uscita = std::function<void()>;

// Carries an install's result from its thread to the interface thread.
class SegnaleInstallazione : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void finito(const Esito& esito);
};

// Starts the install of `novita` on a detached thread that never keeps the process alive; an
// unexpected error counts as not ok with MSG_INSTALLA. The result is emitted by `segnale` on
// the interface thread, unless `segnale` is gone by then.
void avvia_installazione(const Novita& novita, const Installatore& installatore,
                         SegnaleInstallazione* segnale);

// The card of an ordinary update (object name AvvisoAggiornamento).
class AvvisoAggiornamento : public QFrame {
    Q_OBJECT
public:
    // `consenso` is asked before the install starts (the window asks its pages whether the
    // application may end); false leaves the card as it is.
    AvvisoAggiornamento(QWidget* parent, const Novita& novita, Installatore installatore = {},
                        Uscita uscita = {}, std::function<bool()> consenso = {});

    // Back to the bottom-left corner of the parent, in front of its siblings.
    void riposiziona();

    Etichetta* testo;
    Pulsante* pulsante_dopo = nullptr;     // "Più tardi", with a package
    Pulsante* pulsante_installa = nullptr; // "Installa", with a package
    Pulsante* pulsante_ok = nullptr;       // "Va bene", without a package
    SegnaleInstallazione* segnale;

private:
    void chiudi();
    void installa_ora();
    void su_esito(const Esito& esito);
    void abilita(bool attivi);

    Novita novita_;
    Installatore installatore_;
    Uscita uscita_;
    std::function<bool()> consenso_;
};

// The blocking dialog of an important update, modal and without a parent window.
class FinestraAggiornamento : public QDialog {
    Q_OBJECT
public:
    explicit FinestraAggiornamento(const Novita& novita, Installatore installatore = {},
                                   Uscita uscita = {});

    // May the shop open: true only after "Continua".
    bool entra = false;

    Etichetta* titolo;
    Etichetta* testo;
    Pulsante* pulsante_esci;
    Pulsante* pulsante_installa = nullptr; // with a package
    Pulsante* pulsante_continua = nullptr; // without a package
    SegnaleInstallazione* segnale;

private:
    void installa_ora();
    void su_esito(const Esito& esito);

    Novita novita_;
    Installatore installatore_;
    Uscita uscita_;
};

// Shows the blocking dialog, releases it after its run and tells whether the shop may open.
bool chiedi_aggiornamento(const Novita& novita, Installatore installatore = {}, Uscita uscita = {});
