#pragma once

#include "supporto/attese.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Answers to modal boxes for widget tests: a box runs its own loop, so the answer is set up
// before it opens and given from a timer once the box is the active modal widget. An answer
// waits for its box as long as the test runs: a box that a slow job opens late is answered all
// the same, and one that never opens is found by the test's cleanup.

// The answers set up and not given yet.
inline QList<QPointer<QTimer>>& attese_modali() {
    static QList<QPointer<QTimer>> attese;
    return attese;
}

// Drops the answers not given yet (their captures may be gone with the test that set them up)
// and tells how many there were: a test's cleanup expects none.
inline int annulla_attese_modali() {
    int rimaste = 0;
    for (const QPointer<QTimer>& timer : attese_modali()) {
        if (timer != nullptr && timer->isActive()) {
            ++rimaste;
            timer->stop();
            timer->deleteLater();
        }
    }
    attese_modali().clear();
    if (rimaste > 0) {
        qWarning("%d expected modal box(es) never opened", rimaste);
    }
    return rimaste;
}

// Calls `azione` with the active modal widget as soon as there is one, once, however late it
// opens. Interface thread only.
inline void quando_modale(std::function<void(QWidget*)> azione) {
    auto* timer = new QTimer;
    attese_modali().append(timer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, azione = std::move(azione)] {
        QWidget* modale = QApplication::activeModalWidget();
        if (modale == nullptr) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        azione(modale);
    });
    timer->start(10);
}

// The button of a box with that text; null when none.
inline QPushButton* pulsante_con_testo(QWidget* finestra, const QString& testo) {
    for (QPushButton* p : finestra->findChildren<QPushButton*>()) {
        if (p->text() == testo) {
            return p;
        }
    }
    return nullptr;
}

// Clicks the button with that text on the next modal box.
inline void premi_su_modale(const QString& testo) {
    quando_modale([testo](QWidget* modale) {
        if (QPushButton* p = pulsante_con_testo(modale, testo)) {
            QTest::mouseClick(p, Qt::LeftButton);
        }
    });
}

// Sends a key to the next modal box, where its focus is, as the keyboard would.
inline void tasto_su_modale(Qt::Key tasto) {
    quando_modale([tasto](QWidget* modale) {
        QWidget* bersaglio = modale->focusWidget() != nullptr ? modale->focusWidget() : modale;
        QTest::keyClick(bersaglio, tasto);
    });
}

// Waits until no modal box is open.
inline bool attendi_nessun_modale() {
    return attendi_che([] { return QApplication::activeModalWidget() == nullptr; },
                       "every modal box to close");
}

// A box closed while no other window shows would make Qt quit, which ends every event loop,
// the next box's too: tests that run boxes without a main window turn that off.
inline void prepara_modali() {
    QApplication::setQuitOnLastWindowClosed(false);
}
