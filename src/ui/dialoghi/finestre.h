#pragma once

class QWidget;

// Where dialogs are placed and how they go away.

// The parent of a new dialog: the top-level window of `widget`; without one, the active
// window; else the first top-level widget that is a window; else none. Dialogs awaiting
// release are passed over at every step: a dialog placed on one would go with it.
QWidget* finestra_madre(QWidget* widget = nullptr);

// Releases a dialog after its modal run, its answer already read: the dialog stays referenced
// until Qt reports it destroyed, and its deferred deletion is requested, so that it is
// destroyed by the interface thread's event loop and never in the middle of a call. A null
// dialog is ignored.
void rilascia_finestra(QWidget* finestra);

// How many released dialogs the event loop has not destroyed yet.
int finestre_in_rilascio();
