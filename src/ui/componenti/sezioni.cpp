/*
 * A section that slides open and shut, and a placeholder for empty lists. The section works on one
 * quantity, the maximum height of its body: 0 when closed, the height reached during a slide, no
 * limit when open. A header click or a caller goes through `imposta_aperta`, which records the
 * state and starts the slide; `fine_animazione` then settles the body according to the state
 * recorded last. The placeholder is a centred column whose button exists only when there is
 * something for it to do.
 */
#include "ui/componenti/sezioni.h"

#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/tema/token.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QVBoxLayout>

// --- SezioneRichiudibile ---

SezioneRichiudibile::SezioneRichiudibile(const QString& testo_titolo, bool aperta, QWidget* parent)
    : QWidget(parent) {
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    testata = new Pulsante({}, QStringLiteral("testo"), {}, this);
    testata->setFixedHeight(34);
    auto* dentro = new QHBoxLayout(testata);
    dentro->setContentsMargins(SPAZIO.xs, SPAZIO.xs, SPAZIO.xs, SPAZIO.xs);
    icona = new IconaTema(QStringLiteral("avanti"), QStringLiteral("tenue"), 16, testata);
    titolo = new Etichetta(testo_titolo, QStringLiteral("sottotitolo"), testata, false);
    dentro->addWidget(icona);
    dentro->addWidget(titolo);
    dentro->addStretch(1);
    colonna->addWidget(testata);

    corpo = new QWidget(this);
    layout_corpo = new QVBoxLayout(corpo);
    layout_corpo->setContentsMargins(22, 4, 0, 4);
    layout_corpo->setSpacing(SPAZIO.m);
    // Matches `aperta_` being false, and gives the first opening slide its start at 0.
    corpo->setMaximumHeight(0);
    corpo->hide();
    colonna->addWidget(corpo);

    animazione = new QPropertyAnimation(corpo, "maximumHeight", this);
    animazione->setDuration(DURATA.normale);
    animazione->setEasingCurve(QEasingCurve::InOutCubic);
    connect(animazione, &QPropertyAnimation::finished, this, &SezioneRichiudibile::fine_animazione);
    connect(testata, &QPushButton::clicked, this, [this] { imposta_aperta(!aperta_); });

    // Built open, the section skips the slide and its body has no height limit from the start.
    if (aperta) {
        imposta_aperta(true, false);
    }
}

void SezioneRichiudibile::aggiungi(QWidget* widget) {
    layout_corpo->addWidget(widget);
}

void SezioneRichiudibile::aggiungi(QLayout* layout) {
    layout_corpo->addLayout(layout);
}

void SezioneRichiudibile::imposta_aperta(bool aperta, bool animato) {
    aperta_ = aperta;
    icona->imposta(aperta ? QStringLiteral("apri") : QStringLiteral("avanti"));
    // Stopped before the limit is read, so the old slide no longer writes it. A slide stopped part
    // way does not emit `finished`, so `fine_animazione` does not run for it.
    animazione->stop();
    const int limite = corpo->maximumHeight();
    const bool illimitato = limite >= QWIDGETSIZE_MAX;
    if (aperta) {
        corpo->show();
        if (animato) {
            // A reopening during a closing slide goes on from the height reached: stopped at 80,
            // it runs from 80 up to the size hint instead of jumping to 0.
            animazione->setStartValue(illimitato ? 0 : limite);
            animazione->setEndValue(corpo->sizeHint().height());
            animazione->start();
        } else {
            corpo->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    } else if (animato) {
        // Half way through a slide the limit is the height reached (the layout may not have
        // resized the body to it yet).
        animazione->setStartValue(illimitato ? corpo->height() : limite);
        animazione->setEndValue(0);
        animazione->start();
    } else {
        corpo->setMaximumHeight(0);
        corpo->hide();
    }
    // Emitted without waiting for an animated slide to end, so the body may still be moving when
    // slots run.
    emit aperta_cambiata(aperta);
}

void SezioneRichiudibile::fine_animazione() {
    if (aperta_) {
        corpo->setMaximumHeight(QWIDGETSIZE_MAX); // the content may grow afterwards
    } else {
        // Hidden only now, so that the content stays in view while it shrinks.
        corpo->hide();
    }
}

// --- StatoVuoto ---

StatoVuoto::StatoVuoto(const QString& nome_icona, const QString& testo_titolo,
                       const QString& testo_testo, std::function<void()> azione,
                       const QString& testo_azione, QWidget* parent)
    : QFrame(parent) {
    auto* colonna = new QVBoxLayout(this);
    colonna->setSpacing(SPAZIO.s);
    // This stretch and the one at the end keep the group in the vertical middle.
    colonna->addStretch(1);
    icona = new IconaTema(nome_icona, QStringLiteral("tenue2"), 40, this);
    colonna->addWidget(icona, 0, Qt::AlignHCenter);
    titolo = new Etichetta(testo_titolo, QStringLiteral("sottotitolo"), this);
    titolo->setAlignment(Qt::AlignCenter);
    colonna->addWidget(titolo);
    testo = new Etichetta(testo_testo, QStringLiteral("secondario"), this);
    testo->setAlignment(Qt::AlignCenter);
    colonna->addWidget(testo);
    if (azione && !testo_azione.isEmpty()) {
        colonna->addSpacing(SPAZIO.s);
        pulsante = new Pulsante(testo_azione, QStringLiteral("primario"), {}, this);
        // The connection takes over the function and ends with this widget, its context object.
        connect(pulsante, &QPushButton::clicked, this, std::move(azione));
        colonna->addWidget(pulsante, 0, Qt::AlignHCenter);
    }
    colonna->addStretch(1);
}

void StatoVuoto::imposta_testi(const std::optional<QString>& t, const std::optional<QString>& x) {
    if (t) {
        titolo->setText(*t);
    }
    if (x) {
        testo->setText(*x);
    }
}
