#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <utility>

// The one guard against exceptions in the interface. Nothing thrown may cross a Qt slot, an
// event or a thread: the callbacks of background jobs, timer functions and the pages' slots
// run inside it, and whatever escapes them ends in the "Errore" box.

// "{kind}: {message}": for an ErroreVelmora its kind and text, for another std::exception its
// class name and what(); "Eccezione sconosciuta" for anything else. A null pointer gives an
// empty text.
QString testo_errore(std::exception_ptr eccezione);

// The message alone, without its kind: an ErroreVelmora's text, another std::exception's what(),
// "Eccezione sconosciuta" for anything else.
QString messaggio_errore(std::exception_ptr eccezione);

// True when the error is a refused access (ErrorePermessi).
bool accesso_negato(std::exception_ptr eccezione);

// The "Errore" box with testo_errore, parented by the dialog parent rule. Never throws: a
// failure while showing it is written to the log.
void mostra_errore(QWidget* finestra, std::exception_ptr eccezione);

// Runs `azione`; anything it throws is shown with mostra_errore on `finestra`. True when
// `azione` ended normally.
bool guardia(QWidget* finestra, const std::function<void()>& azione);

// A callable for a slot or a callback that runs `azione` inside the guard, forwarding its
// arguments. A window destroyed meanwhile leaves the box to the dialog parent rule.
template <class F> auto protetto(QWidget* finestra, F azione) {
    return [finestra = QPointer<QWidget>(finestra),
            azione = std::move(azione)](auto&&... argomenti) mutable {
        guardia(finestra, [&] { azione(std::forward<decltype(argomenti)>(argomenti)...); });
    };
}

// A click handler that runs `azione` inside the guard; a button's `checked` flag is not passed
// on.
template <class F> auto al_clic(QWidget* finestra, F azione) {
    return [finestra = QPointer<QWidget>(finestra), azione = std::move(azione)]() mutable {
        guardia(finestra, azione);
    };
}
