#pragma once

// The user's gestures on the pages' own controls, shared by the page tests.

#include "ui/componenti/pulsanti.h"

#include <QComboBox>
#include <QTest>

// Clicks the segment labelled `voce`, as the user does.
inline void clicca(ControlloSegmentato* seg, const QString& voce) {
    const qsizetype i = seg->voci().indexOf(voce);
    QVERIFY2(i >= 0, qPrintable(voce));
    QTest::mouseClick(seg->pulsanti.at(i), Qt::LeftButton);
}

// Chooses a menu entry as the user does: it becomes current and the menu reports the choice.
inline void scegli(QComboBox* menu, const QString& testo) {
    const int i = menu->findText(testo);
    QVERIFY2(i >= 0, qPrintable(testo));
    menu->setCurrentIndex(i);
    emit menu->activated(i);
}
