#include "ui/dialoghi/finestre.h"

#include <QApplication>
#include <QList>
#include <QObject>
#include <QWidget>

namespace {

// The dialogs released and not yet destroyed. Touched only on the interface thread.
QList<QWidget*>& in_rilascio() {
    static QList<QWidget*> elenco;
    return elenco;
}

// A window awaiting release is never a parent: a dialog placed on it would go with it. Right
// after a box closes it may still read as the active window.
bool disponibile(QWidget* finestra) {
    return finestra != nullptr && !in_rilascio().contains(finestra);
}

} // namespace

QWidget* finestra_madre(QWidget* widget) {
    if (widget != nullptr && disponibile(widget->window())) {
        return widget->window();
    }
    if (QWidget* attiva = QApplication::activeWindow(); disponibile(attiva)) {
        return attiva;
    }
    const QList<QWidget*> principali = QApplication::topLevelWidgets();
    for (QWidget* w : principali) {
        if (w->isWindow() && disponibile(w)) {
            return w;
        }
    }
    return nullptr;
}

void rilascia_finestra(QWidget* finestra) {
    if (finestra == nullptr || in_rilascio().contains(finestra)) {
        return;
    }
    in_rilascio().append(finestra);
    QObject::connect(finestra, &QObject::destroyed, qApp,
                     [finestra] { in_rilascio().removeAll(finestra); });
    finestra->deleteLater();
}

int finestre_in_rilascio() {
    return static_cast<int>(in_rilascio().size());
}
