/*
 * Provides the basic widgets the interface is built from: labels, pills, separators, themed icons,
 * cards, and a helper for rows. Their look is chosen through dynamic properties that style sheet
 * rules can match, so a change on a living widget goes through imposta_proprieta, which sets the
 * values and then has the style applied again. What a style sheet cannot draw, the icon pixmaps
 * and the card shadow, is redone by hand whenever the theme signals a change. SchedaSezione builds
 * on Scheda and adds a title, an optional description and a content area.
 */
#include "ui/componenti/base.h"

#include "ui/tema/gestore_tema.h"
#include "ui/tema/token.h"

#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QStyle>
#include <QVBoxLayout>

// Qt does not work out the style sheet rules again when a dynamic property changes; removing and
// applying the style forces it. Null is accepted and ignored.
void ricarica_stile(QWidget* widget) {
    if (widget == nullptr) {
        return;
    }
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// Booleans are stored as the words "true" and "false", so a style rule compares text in each case.
Proprieta::Proprieta(const char* n, bool v)
    : nome(n), valore(v ? QStringLiteral("true") : QStringLiteral("false")) {}
Proprieta::Proprieta(const char* n, const QString& v) : nome(n), valore(v) {}
Proprieta::Proprieta(const char* n, const char* v) : nome(n), valore(QString::fromUtf8(v)) {}

// Sets the whole group before one single reload, so the widget is not restyled once per property.
void imposta_proprieta(QWidget* widget, std::initializer_list<Proprieta> proprieta) {
    for (const Proprieta& p : proprieta) {
        widget->setProperty(p.nome, p.valore);
    }
    ricarica_stile(widget);
}

// --- Etichetta ---

Etichetta::Etichetta(const QString& testo, const QString& ruolo, QWidget* parent, bool a_capo)
    : QLabel(testo, parent) {
    setWordWrap(a_capo);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // No reload is needed in a constructor: the style is first applied later, when the property is
    // already there.
    if (!ruolo.isEmpty()) {
        setProperty("ruolo", ruolo);
    }
}

void Etichetta::imposta_ruolo(const QString& ruolo) {
    imposta_proprieta(this, {{"ruolo", ruolo}});
}

// --- Pillola ---

Pillola::Pillola(const QString& testo, const QString& tipo, QWidget* parent)
    : QLabel(testo, parent) {
    setAlignment(Qt::AlignCenter);
    // The pill may not grow wider than its text needs, even when the layout has room to spare.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setProperty("pillola", tipo);
}

void Pillola::imposta(const QString& testo, const QString& tipo) {
    setText(testo);
    imposta_proprieta(this, {{"pillola", tipo}});
}

// --- Linea ---

Linea::Linea(QWidget* parent) : QFrame(parent) {
    setProperty("linea", QStringLiteral("true"));
    setFixedHeight(1);
}

// --- IconaTema ---

IconaTema::IconaTema(const QString& nome, const QString& colore, int dim, QWidget* parent)
    : QLabel(parent), nome_(nome), colore_(colore), dim_(dim) {
    setFixedSize(dim, dim);
    setAlignment(Qt::AlignCenter);
    ridisegna();
    // Bound to this label: a redraw never reaches a destroyed one.
    connect(&tema(), &GestoreTema::cambiato, this, &IconaTema::ridisegna);
}

// An empty argument keeps the current value, so the colour can change without repeating the icon
// name, and the other way round.
void IconaTema::imposta(const QString& nome, const QString& colore) {
    if (!nome.isEmpty()) {
        nome_ = nome;
    }
    if (!colore.isEmpty()) {
        colore_ = colore;
    }
    ridisegna();
}

void IconaTema::ridisegna() {
    double ratio = devicePixelRatioF();
    if (ratio <= 0) {
        ratio = 2.0;
    }
    setPixmap(tema().pixmap(nome_, colore_, dim_, ratio));
}

// --- Scheda ---

namespace {

constexpr double SFOCATURA_SOPRA = 22.0;
// Opacity out of 255: 38 is about 15 percent, 110 about 43. The dark theme gets the stronger one,
// as a faint black shadow would hardly show on a dark background.
constexpr int ALFA_OMBRA_CHIARO = 38;
constexpr int ALFA_OMBRA_SCURO = 110;

} // namespace

Scheda::Scheda(QWidget* parent, bool cliccabile, bool piatta)
    : QFrame(parent), cliccabile_(cliccabile) {
    setProperty("scheda", piatta ? QStringLiteral("piatta") : QStringLiteral("true"));
    // A card that is not clickable gets no shadow, pointer or keyboard focus; the shadow methods
    // return at once when there is no effect.
    if (!cliccabile_) {
        return;
    }
    setProperty("cliccabile", QStringLiteral("true"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    ombra_ = new QGraphicsDropShadowEffect(this);
    ombra_->setOffset(0, 2);
    ombra_->setBlurRadius(0);
    // The signal connected below covers later theme changes only, so the first colour is set here.
    colora_ombra();
    setGraphicsEffect(ombra_);
    connect(&tema(), &GestoreTema::cambiato, this, &Scheda::colora_ombra);
}

void Scheda::colora_ombra() {
    if (ombra_ == nullptr) {
        return;
    }
    const bool scuro = tema().modo_effettivo() == MODO_SCURO;
    ombra_->setColor(QColor(0, 0, 0, scuro ? ALFA_OMBRA_SCURO : ALFA_OMBRA_CHIARO));
}

void Scheda::anima_ombra(double verso) {
    if (ombra_ == nullptr) {
        return;
    }
    // Two animations running together would both write the blur radius, so the old one ends first.
    if (animazione_ != nullptr) {
        animazione_->stop(); // deletes itself when stopped
    }
    auto* anim = new QPropertyAnimation(ombra_, "blurRadius", this);
    anim->setDuration(DURATA.normale);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    // Starts from the radius of this moment: if the pointer leaves when the blur has reached 10 of
    // 22, it goes from 10 to 0 without a jump.
    anim->setStartValue(ombra_->blurRadius());
    anim->setEndValue(verso);
    animazione_ = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void Scheda::enterEvent(QEnterEvent* evento) {
    if (cliccabile_ && isEnabled()) {
        anima_ombra(SFOCATURA_SOPRA);
    }
    QFrame::enterEvent(evento);
}

void Scheda::leaveEvent(QEvent* evento) {
    // Unlike on entering, the enabled state is not asked: a card disabled under the pointer must
    // still lose its shadow.
    if (cliccabile_) {
        anima_ombra(0.0);
    }
    QFrame::leaveEvent(evento);
}

void Scheda::mouseReleaseEvent(QMouseEvent* evento) {
    // The release must fall inside the card, so a user who pressed by mistake can drag out and let
    // go without a click.
    if (cliccabile_ && isEnabled() && evento->button() == Qt::LeftButton &&
        rect().contains(evento->position().toPoint())) {
        emit cliccata();
    }
    QFrame::mouseReleaseEvent(evento);
}

void Scheda::keyPressEvent(QKeyEvent* evento) {
    if (cliccabile_ && isEnabled()) {
        const int tasto = evento->key();
        if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter || tasto == Qt::Key_Space) {
            emit cliccata();
            // Accepting and returning keeps the key from also reaching the parent; other keys go
            // on to the base class.
            evento->accept();
            return;
        }
    }
    QFrame::keyPressEvent(evento);
}

// --- SchedaSezione ---

SchedaSezione::SchedaSezione(const QString& testo_titolo, const QString& testo_descrizione,
                             QWidget* parent)
    : Scheda(parent, false, false) {
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(SPAZIO.xl, 18, SPAZIO.xl, SPAZIO.xl);
    colonna->setSpacing(SPAZIO.m);
    titolo = new Etichetta(testo_titolo, QStringLiteral("titolo_card"), this);
    colonna->addWidget(titolo);
    if (!testo_descrizione.isEmpty()) {
        descrizione = new Etichetta(testo_descrizione, QStringLiteral("secondario"), this);
        colonna->addWidget(descrizione);
    }
    // Content has a layout of its own, so whatever is added later stays below the title and
    // description.
    contenuto = new QVBoxLayout;
    contenuto->setSpacing(SPAZIO.m);
    colonna->addLayout(contenuto);
}

void SchedaSezione::aggiungi_a_contenuto(QWidget* widget) {
    contenuto->addWidget(widget);
}
void SchedaSezione::aggiungi_a_contenuto(QLayout* layout) {
    contenuto->addLayout(layout);
}

// --- riga ---

QHBoxLayout* riga(std::initializer_list<ElementoRiga> elementi, int spazio, bool stira_ultimo) {
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spazio);
    const auto n = elementi.size();
    std::size_t i = 0;
    for (const ElementoRiga& e : elementi) {
        // The counter moves only when stira_ultimo is set, which is the only time it is needed:
        // with three elements it reaches 3 at the last, which gets factor 1 while the others get
        // 0.
        const int fattore = (stira_ultimo && ++i == n) ? 1 : 0;
        if (e.widget != nullptr) {
            r->addWidget(e.widget, fattore);
        } else if (e.layout != nullptr) {
            r->addLayout(e.layout, fattore);
        } else {
            // An element with neither widget nor layout stands for an elastic space, whatever its
            // position.
            r->addStretch(1);
        }
    }
    // The layout has no parent yet: the caller must put it into a widget or another layout, which
    // then owns it.
    return r;
}
