#pragma once

#include "catalogo/contesto.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class Etichetta;
class FinestraPrincipale;

// The interface's flow context. A page that runs a writing flow of the logic builds one on its
// status label and runs the flow through `esegui`: the flow's progress and result lines appear
// on the label while the flow goes on running on the interface thread, and "the files changed"
// becomes one read of the working workbook by the window once the flow has returned.
//
// While a flow runs, the window takes no clicks, keys or drops: the status line is drawn by
// handing the event loop only the events that are not user input, and the user input that
// arrives meanwhile is thrown away, never replayed after the flow (a second click would
// otherwise start a flow inside the first). The flow's own modal questions take input as usual.
// Interface thread only.
class ContestoQt : public Contesto {
public:
    explicit ContestoQt(FinestraPrincipale* finestra, Etichetta* etichetta = nullptr);

    // Without a label nothing happens. With one: the label gets the text and the role of the
    // level ("verde", "rosso", "arancio"; any other level gives "secondario"), then the pending
    // events that are not user input are processed, so that the line is drawn at once.
    void stato(const QString& testo, const QString& livello = STATO_TENUE) override;

    // Inside `esegui`: one read of the working workbook is asked for when the flow returns,
    // however many times this is called. Otherwise the window reads it at once
    // (rilettura_immediata).
    void dati_cambiati() override;

    // Runs one flow with this context, input held back as described above; afterwards the
    // read asked for by dati_cambiati, if any, then the callbacks waiting for the end of the
    // flows (dopo_i_flussi). What the flow raises goes through, after the same clean-up.
    void esegui(const std::function<void(ContestoQt&)>& flusso);

    FinestraPrincipale* const finestra;
    const QPointer<Etichetta> etichetta;

private:
    bool in_esecuzione_ = false;
    bool rilettura_chiesta_ = false;
};

// True while any flow runs through a ContestoQt.
bool flusso_in_corso();

// Calls `azione` once, when no flow runs any more: at once when none runs, else right after
// the outermost flow returned. Nothing when `proprietario` is gone by then.
void dopo_i_flussi(QObject* proprietario, std::function<void()> azione);
