/*
 * Default page hooks that do nothing on opening or leaving, allow closing and report no inner
 * step, plus the builder of the scrolling column.
 */
#include "ui/pagina.h"

#include "ui/tema/token.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

Pagina::Pagina(FinestraPrincipale* f, QWidget* parent) : QWidget(parent), finestra(f) {
    setObjectName(QStringLiteral("Pagina"));
}

void Pagina::su_apertura(const QVariant& /*argomento*/) {}

void Pagina::su_chiusura() {}

bool Pagina::puo_chiudere() {
    return true;
}

bool Pagina::torna_un_passo() {
    return false;
}

QVBoxLayout* contenitore_scorrevole(QWidget* pagina, int larghezza_max) {
    auto* esterno = new QVBoxLayout(pagina);
    esterno->setContentsMargins(0, 0, 0, 0);

    auto* area = new QScrollArea(pagina);
    area->setObjectName(QStringLiteral("Pagina"));
    // The content follows the viewport's width; without this the stretches below would have no
    // spare width to share out.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    esterno->addWidget(area);

    auto* contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("Pagina"));
    auto* riga = new QHBoxLayout(contenuto);
    riga->setContentsMargins(SPAZIO.xl, SPAZIO.xl, SPAZIO.xl, SPAZIO.xxl);
    riga->addStretch(1);

    auto* colonna = new QWidget;
    colonna->setObjectName(QStringLiteral("Pagina"));
    colonna->setMaximumWidth(larghezza_max);
    // Stretches 1:100:1 centre the column: of 1020 px its share is 1000, capped at 860, leaving
    // about 80 each side.
    riga->addWidget(colonna, 100);
    riga->addStretch(1);

    auto* l = new QVBoxLayout(colonna);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(SPAZIO.l);
    // The area takes ownership of the content, whose layout must already be set here.
    area->setWidget(contenuto);
    return l;
}
