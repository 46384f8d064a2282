/*
 * Gives the user feedback in three ways: brief notices stacked at the bottom of a window, a
 * turning spinner, and a veil that covers a window during a wait. A notice places itself, fades
 * in, waits for its timer, fades out and deletes itself; a shared list lets new ones stack above
 * those still showing. The veil holds the spinner, a text and an optional progress bar. Its show
 * and hide events install and remove an application-wide event filter, so keys are held back
 * exactly as long as it is showing.
 */
#include "ui/componenti/riscontro.h"

#include "ui/componenti/base.h"
#include "ui/tema/gestore_tema.h"
#include "ui/tema/token.h"

#include <QAction>
#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// --- Toast ---

namespace {

constexpr int MARGINE_LATO = 8;
constexpr int MARGINE_BASSO = 28;
constexpr int DISTANZA = 8;
constexpr int LARGHEZZA_TESTO = 520;

// The notices now showing, shared by every notice of the application.
QList<QPointer<Toast>>& lista_attivi() {
    // Built on first use. The guarded pointers turn null if a notice is destroyed, so a stale
    // entry can be recognised.
    static QList<QPointer<Toast>> lista;
    return lista;
}

// The three known types double as icon names; another text, empty included, gets "info".
QString icona_del_tipo(const QString& tipo) {
    if (tipo == QLatin1String("ok") || tipo == QLatin1String("errore") ||
        tipo == QLatin1String("avviso")) {
        return tipo;
    }
    return QStringLiteral("info");
}

} // namespace

// The order matters: the size must be final before `colloca` reads it, and the opacity must be 0
// before `show`, or the notice would flash before fading in.
Toast::Toast(QWidget* finestra, const QString& testo, const QString& tipo, int durata)
    : QFrame(finestra) {
    setObjectName(QStringLiteral("Toast"));
    auto* r = new QHBoxLayout(this);
    r->setContentsMargins(14, 10, 16, 10);
    r->setSpacing(10);
    icona = new IconaTema(icona_del_tipo(tipo), QStringLiteral("sfondo"), 18, this);
    etichetta = new Etichetta(testo, {}, this);
    etichetta->setMaximumWidth(LARGHEZZA_TESTO);
    r->addWidget(icona);
    r->addWidget(etichetta);
    // A wrapping label guesses a narrow width: a text that fits in one line keeps it.
    ensurePolished();
    // The style sheet's font has to be in place before the text is measured.
    etichetta->ensurePolished();
    const QRect naturale = etichetta->fontMetrics().boundingRect(
        QRect(0, 0, LARGHEZZA_TESTO, 10000), Qt::TextWordWrap, testo);
    // A text 180 wide gets a minimum of 181, while one that fills the limit stays at 520 instead
    // of 521.
    etichetta->setMinimumWidth(std::min(naturale.width() + 1, LARGHEZZA_TESTO));
    adjustSize();

    opacita = new QGraphicsOpacityEffect(this);
    opacita->setOpacity(0.0);
    setGraphicsEffect(opacita);

    colloca();
    show();
    raise();

    auto* entrata = new QPropertyAnimation(opacita, "opacity", this);
    entrata->setDuration(DURATA.normale);
    entrata->setEasingCurve(QEasingCurve::OutCubic);
    entrata->setStartValue(0.0);
    entrata->setEndValue(1.0);
    dissolvenza = entrata;
    entrata->start(QAbstractAnimation::DeleteWhenStopped);

    timer = new QTimer(this);
    timer->setSingleShot(true);
    // The countdown starts together with the fade-in, so `durata` includes it.
    timer->setInterval(durata);
    connect(timer, &QTimer::timeout, this, &Toast::sfuma_via);
    timer->start();
    lista_attivi().append(this);
}

// Covers a notice destroyed early, for example with its window; after a normal fade-out it is
// already off the list. Null entries are swept out as well.
Toast::~Toast() {
    lista_attivi().removeIf([this](const QPointer<Toast>& t) { return t.isNull() || t == this; });
}

// Without a parent the active window is used, and with neither no notice is made and the result is
// null. A notice deletes itself after fading out, so callers must not hold on to the plain
// pointer.
Toast* Toast::mostra(QWidget* parent, const QString& testo, const QString& tipo, int durata) {
    QWidget* finestra = parent != nullptr ? parent->window() : QApplication::activeWindow();
    if (finestra == nullptr) {
        return nullptr;
    }
    return new Toast(finestra, testo, tipo, durata);
}

const QList<QPointer<Toast>>& Toast::attivi() {
    return lista_attivi();
}

// In a window of 800 by 600, a notice of 300 by 40 goes to x 250 and y 532. With another 40 high
// already there, y drops by 48 to 484. In a window 200 wide the centred x would be -50, so the
// side margin of 8 applies.
void Toast::colloca() {
    QWidget* finestra = parentWidget();
    if (finestra == nullptr) {
        return;
    }
    const int x = std::max(MARGINE_LATO, (finestra->width() - width()) / 2);
    int y = finestra->height() - height() - MARGINE_BASSO;
    for (const QPointer<Toast>& altro : std::as_const(lista_attivi())) {
        // Notices of other windows do not count, but one that is fading out does, since it leaves
        // the list when its fade ends.
        if (altro != nullptr && altro != this && altro->parentWidget() == finestra &&
            altro->isVisibleTo(finestra)) {
            y -= altro->height() + DISTANZA;
        }
    }
    move(x, y);
}

void Toast::sfuma_via() {
    // Two animations on the same opacity would overwrite each other's values.
    if (dissolvenza != nullptr) {
        dissolvenza->stop(); // the fade-in deletes itself
    }
    auto* uscita = new QPropertyAnimation(opacita, "opacity", this);
    uscita->setDuration(DURATA.lenta);
    uscita->setEasingCurve(QEasingCurve::Linear);
    // Starting from the present opacity avoids a jump when the time runs out during the fade-in.
    uscita->setStartValue(opacita->opacity());
    uscita->setEndValue(0.0);
    connect(uscita, &QPropertyAnimation::finished, this, [this] {
        // Taken off the list at once, because `deleteLater` acts later and a new notice would
        // still leave room for this one.
        lista_attivi().removeIf(
            [this](const QPointer<Toast>& t) { return t.isNull() || t == this; });
        hide();
        deleteLater();
    });
    dissolvenza = uscita;
    uscita->start(QAbstractAnimation::DeleteWhenStopped);
}

// --- Spinner ---

namespace {

// A turn takes 360 / 6 = 60 steps of 16 ms, about 0.96 seconds.
constexpr int PASSO_MS = 16;
constexpr double PASSO_GRADI = 6.0;
constexpr double SPESSORE = 3.2;
constexpr int RIENTRO = 4;
constexpr int ARCO_GRADI = 100;

} // namespace

Spinner::Spinner(int dim, QWidget* parent) : QWidget(parent) {
    setFixedSize(dim, dim);
    // The timer is only set up here; `showEvent` starts it, so a hidden spinner causes no
    // repaints.
    timer_.setInterval(PASSO_MS);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Keeps the angle below 360: 354 + 6 gives 0, and the number never grows during a long
        // wait.
        angolo_ = std::fmod(angolo_ + PASSO_GRADI, 360.0);
        update();
    });
}

// Draws a full ring and a shorter arc over it, with colours read from the theme at each paint. At
// an angle of 90 the arc starts at -1440 sixteenths, the bottom of the ring, and runs 100 degrees
// clockwise.
void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke is centred on the outline, so half of its 3.2 lies outside; the inset keeps it
    // from being cut off at the edge.
    const QRectF quadro = QRectF(rect()).adjusted(RIENTRO, RIENTRO, -RIENTRO, -RIENTRO);
    QPen penna(QColor(tema().colore(QStringLiteral("bordo"))), SPESSORE);
    p.setPen(penna);
    p.drawEllipse(quadro);
    penna.setColor(QColor(tema().colore(QStringLiteral("marca"))));
    penna.setCapStyle(Qt::RoundCap);
    p.setPen(penna);
    // Qt counts angles in sixteenths of a degree, counter-clockwise: a clockwise span is
    // negative.
    p.drawArc(quadro, static_cast<int>(std::lround(-angolo_ * 16)), -ARCO_GRADI * 16);
}

void Spinner::showEvent(QShowEvent* evento) {
    timer_.start();
    QWidget::showEvent(evento);
}

void Spinner::hideEvent(QHideEvent* evento) {
    timer_.stop();
    QWidget::hideEvent(evento);
}

// --- VeloAttesa ---

VeloAttesa::VeloAttesa(QWidget* finestra) : QFrame(finestra), finestra_(finestra) {
    setObjectName(QStringLiteral("VeloAttesa"));
    setAttribute(Qt::WA_StyledBackground);
    auto* centro = new QVBoxLayout(this);

    pannello = new QFrame(this);
    pannello->setObjectName(QStringLiteral("PannelloAttesa"));
    pannello->setMinimumWidth(340);
    auto* colonna = new QVBoxLayout(pannello);
    colonna->setContentsMargins(28, SPAZIO.xl, 28, SPAZIO.xl);
    colonna->setSpacing(SPAZIO.m);
    spinner = new Spinner(38, pannello);
    colonna->addWidget(spinner, 0, Qt::AlignHCenter);
    testo = new Etichetta({}, QStringLiteral("sottotitolo"), pannello);
    testo->setAlignment(Qt::AlignCenter);
    colonna->addWidget(testo);
    barra = new QProgressBar(pannello);
    barra->setTextVisible(false);
    barra->hide();
    colonna->addWidget(barra);
    centro->addWidget(pannello, 0, Qt::AlignCenter);

    // An explicit hide, so that showing the window does not bring up the veil with it.
    hide();
    if (finestra_ != nullptr) {
        setGeometry(finestra_->rect());
        // This filter stays on the window for good and follows its size, apart from the one on the
        // application that holds back keys.
        finestra_->installEventFilter(this);
    }
}

VeloAttesa::~VeloAttesa() {
    // A veil destroyed while showing still has its filter on the application, and the base
    // destructor can no longer reach this class's `hideEvent`. The application itself may be gone
    // by then.
    if (filtro_installato_ && qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
}

void VeloAttesa::mostra(const QString& t) {
    testo->setText(t);
    // Hides the progress of an earlier wait; `imposta_avanzamento` brings the bar back.
    barra->hide();
    if (finestra_ != nullptr) {
        setGeometry(finestra_->rect());
    }
    show();
    // Puts the veil above widgets added to the window after it.
    raise();
}

// 42.9 shows as 42, 130 as 100, -5 as 0, and a value that is not finite as 0. Limiting comes
// before the conversion to `int`, which is undefined for a number that does not fit. An empty text
// keeps the present one, and the veil itself is not shown here.
void VeloAttesa::imposta_avanzamento(double percento, const QString& t) {
    if (!t.isEmpty()) {
        testo->setText(t);
    }
    // The whole part, kept inside the bar's range (a value outside it would be ignored).
    const double intero =
        std::isfinite(percento) ? std::clamp(std::trunc(percento), 0.0, 100.0) : 0.0;
    barra->setRange(0, 100);
    barra->setValue(static_cast<int>(intero));
    barra->show();
}

void VeloAttesa::nascondi() {
    hide();
}

// Keys and shortcuts are held back by a filter on the application while the veil shows, so
// that a focused widget under it keeps its focus (and gets it back untouched) yet cannot act.
void VeloAttesa::showEvent(QShowEvent* evento) {
    // Show and hide events also come when the window is minimised and restored; the flag keeps
    // installing and removing in pairs.
    if (!filtro_installato_) {
        qApp->installEventFilter(this);
        filtro_installato_ = true;
    }
    QFrame::showEvent(evento);
}

void VeloAttesa::hideEvent(QHideEvent* evento) {
    if (filtro_installato_) {
        qApp->removeEventFilter(this);
        filtro_installato_ = false;
    }
    QFrame::hideEvent(evento);
}

// A dialog is a window of its own, so its keys still work while the veil covers another window.
// Null, which is what the casts give for an object that is not a widget, counts as outside.
bool VeloAttesa::della_finestra(const QWidget* widget) const {
    return widget != nullptr && widget->window() == window();
}

bool VeloAttesa::trattiene(QObject* oggetto, QEvent* evento) const {
    switch (evento->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        return della_finestra(qobject_cast<QWidget*>(oggetto));
    case QEvent::ShortcutOverride:
        // Accepted, the key is no shortcut: it goes on as a key press, held back above.
        if (della_finestra(qobject_cast<QWidget*>(oggetto))) {
            evento->accept();
            return true;
        }
        return false;
    case QEvent::Shortcut:
        // Qt sends this event to the shortcut or action itself, not to a widget, so the window has
        // to be found through the shortcut's parent or the widgets the action was added to.
        if (auto* scorciatoia = qobject_cast<QShortcut*>(oggetto)) {
            return della_finestra(qobject_cast<QWidget*>(scorciatoia->parent()));
        }
        if (auto* azione = qobject_cast<QAction*>(oggetto)) {
            const QList<QObject*> legati = azione->associatedObjects();
            // One widget in this window is enough to hold back an action, even if it is shared
            // with other windows.
            return std::any_of(legati.begin(), legati.end(), [this](QObject* o) {
                return della_finestra(qobject_cast<QWidget*>(o));
            });
        }
        return false;
    default:
        return false;
    }
}

bool VeloAttesa::eventFilter(QObject* oggetto, QEvent* evento) {
    // Returns false so that the window still handles its own resize. While the veil shows, both
    // filters see this event; setting the same geometry twice changes nothing.
    if (oggetto == finestra_ && evento->type() == QEvent::Resize) {
        setGeometry(finestra_->rect());
        return false;
    }
    // The flag comes first: a hidden veil holds nothing back.
    if (filtro_installato_ && trattiene(oggetto, evento)) {
        return true;
    }
    return QFrame::eventFilter(oggetto, evento);
}

// A QWidget ignores mouse events by default and they pass to its parent; accepting them stops
// clicks on the veil from reaching the window beneath.
void VeloAttesa::mousePressEvent(QMouseEvent* evento) {
    evento->accept();
}
void VeloAttesa::mouseReleaseEvent(QMouseEvent* evento) {
    evento->accept();
}
// Handled separately because Qt sends the second press of a double click as its own event.
void VeloAttesa::mouseDoubleClickEvent(QMouseEvent* evento) {
    evento->accept();
}
