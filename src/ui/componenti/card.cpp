/*
 * Builds two kinds of clickable card: one with a badge, an arrow and a description, the other a
 * single line of icon and title. A page calls `imposta_abilitata` to turn one yes-or-no state into
 * the enabled flag, icon colour, cursor and explanatory text. Pointer events on the large card
 * show or hide its arrow, then go on to Scheda. The tile's coloured border is a style sheet of its
 * own, rewritten from the stored colour name when the theme changes.
 */
#include "ui/componenti/card.h"

#include "ui/tema/gestore_tema.h"
#include "ui/tema/token.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Palette role names rather than colours, so the icons keep following the theme after a switch
// between the two.
const QString COLORE_ATTIVO = QStringLiteral("marca");
const QString COLORE_SPENTO = QStringLiteral("tenue2");

} // namespace

// --- CardIngresso ---

CardIngresso::CardIngresso(const QString& testo_titolo, const QString& testo_descrizione,
                           const QString& nome_icona, bool richiede, const QString& vuoto,
                           QWidget* parent)
    : Scheda(parent, true), richiede_listino(richiede), desc(testo_descrizione), desc_vuoto(vuoto) {
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(20, 18, 20, 18);
    colonna->setSpacing(SPAZIO.m);
    setMinimumHeight(128);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    badge = new QFrame(this);
    badge->setProperty("badge", QStringLiteral("true"));
    badge->setFixedSize(44, 44);
    auto* dentro = new QHBoxLayout(badge);
    dentro->setContentsMargins(0, 0, 0, 0);
    icona = new IconaTema(nome_icona, COLORE_ATTIVO, 22, badge);
    dentro->addWidget(icona, 0, Qt::AlignCenter);

    freccia = new IconaTema(QStringLiteral("freccia_su"), COLORE_ATTIVO, 18, this);
    // Hidden, yet keeping its place, so nothing moves when it appears.
    QSizePolicy politica = freccia->sizePolicy();
    politica.setRetainSizeWhenHidden(true);
    freccia->setSizePolicy(politica);
    freccia->hide();

    auto* alto = new QHBoxLayout;
    alto->setContentsMargins(0, 0, 0, 0);
    alto->addWidget(badge);
    alto->addStretch(1);
    alto->addWidget(freccia, 0, Qt::AlignTop);
    colonna->addLayout(alto);

    titolo = new Etichetta(testo_titolo, QStringLiteral("titolo_card"), this);
    descrizione = new Etichetta(testo_descrizione, QStringLiteral("secondario"), this);
    colonna->addWidget(titolo);
    colonna->addWidget(descrizione);
    colonna->addStretch(1);
}

void CardIngresso::imposta_abilitata(bool abilitata) {
    // A card that does not need the workbook stays on even for `abilitata` false; with
    // `richiede_listino` true the argument decides alone.
    const bool acceso = abilitata || !richiede_listino;
    setEnabled(acceso);
    // The `||` binds before the `?`: the card falls back to `desc` when it is on or when there is
    // no text for the off state.
    descrizione->setText(acceso || desc_vuoto.isEmpty() ? desc : desc_vuoto);
    // The empty name keeps the present icon and changes its colour alone.
    icona->imposta({}, acceso ? COLORE_ATTIVO : COLORE_SPENTO);
    imposta_proprieta(badge, {{"badge", acceso}});
    setCursor(acceso ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The pointer may be resting on the card when it goes off, so the arrow cannot wait for a
    // leave event.
    if (!acceso) {
        freccia->hide();
    }
}

void CardIngresso::enterEvent(QEnterEvent* evento) {
    // Qt still delivers enter events to a disabled widget, hence the check.
    if (isEnabled()) {
        freccia->show();
    }
    Scheda::enterEvent(evento);
}

void CardIngresso::leaveEvent(QEvent* evento) {
    freccia->hide();
    Scheda::leaveEvent(evento);
}

// --- PiastrellaDati ---

PiastrellaDati::PiastrellaDati(const QString& testo_titolo, const QString& nome_icona,
                               bool richiede, const QString& vuoto, QWidget* parent)
    : Scheda(parent, true), richiede_listino(richiede), desc_vuoto(vuoto) {
    auto* r = new QHBoxLayout(this);
    r->setContentsMargins(16, 12, 14, 12);
    r->setSpacing(SPAZIO.m);
    icona = new IconaTema(nome_icona, COLORE_ATTIVO, 20, this);
    titolo = new Etichetta(testo_titolo, QStringLiteral("sottotitolo"), this);
    r->addWidget(icona);
    r->addWidget(titolo, 1);
    setMinimumHeight(60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The border's style sheet holds a resolved colour, so a new theme has to write it again.
    connect(&tema(), &GestoreTema::cambiato, this, &PiastrellaDati::scrivi_bordo);
}

void PiastrellaDati::imposta_abilitata(bool abilitata) {
    const bool acceso = abilitata || !richiede_listino;
    setEnabled(acceso);
    icona->imposta({}, acceso ? COLORE_ATTIVO : COLORE_SPENTO);
    // There is no fallback here: an empty `desc_vuoto` leaves the switched-off tile without a
    // tooltip.
    setToolTip(acceso ? suggerimento_ : desc_vuoto);
    setCursor(acceso ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PiastrellaDati::imposta_suggerimento(const QString& testo) {
    // Stored even while the tile is off, so that `imposta_abilitata` can show it later.
    suggerimento_ = testo;
    if (isEnabled()) {
        setToolTip(testo);
    }
}

void PiastrellaDati::imposta_bordo(const QString& colore) {
    bordo_ = colore;
    scrivi_bordo();
}

// Labels are QFrames too, so the rule tests the `scheda` property: a bare QFrame selector would
// also draw a border round the icon and the title. Without a colour, the sheet is cleared if there
// is one, and theme changes then cost no restyling.
void PiastrellaDati::scrivi_bordo() {
    if (bordo_.isEmpty()) {
        if (!styleSheet().isEmpty()) {
            setStyleSheet({});
        }
        return;
    }
    // The one rule the kit writes in code: the colour resolved in the current palette.
    setStyleSheet(QStringLiteral("QFrame[scheda=\"true\"] { border: 1.5px solid %1; }")
                      .arg(tema().risolvi_colore(bordo_)));
}
