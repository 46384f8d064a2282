/*
 * Provides the base of the form dialogs, the fields they use and a builder that lays out a form
 * from a list of field descriptions. The constructor makes a scrolling body above a fixed row of
 * buttons; modulo_da_campi fills the body and returns the field widgets by column, to be read
 * later with valore_di. The OK button goes through conferma, which lets the dialog close only if
 * its check agrees. exec ends by requesting the dialog's deletion, so the fields have to be read
 * as soon as it returns.
 */
#include "ui/dialoghi/modulo.h"

#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/dialoghi/finestre.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/messaggi.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

// ---- DialogoModulo ----

DialogoModulo::DialogoModulo(QWidget* parent, const QString& titolo, int larghezza,
                             std::optional<int> altezza, const QString& testo_ok,
                             const QString& testo_annulla, Controllo controlla,
                             const QString& titolo_errore_)
    : QDialog(finestra_madre(parent)), _controlla(std::move(controlla)),
      titolo_errore(titolo_errore_) {
    setWindowTitle(titolo);
    setModal(true);
    // A dialog asked for at 760 can shrink to 420, while one asked for at 360 may stay at 360.
    setMinimumWidth(std::min(larghezza, 420));
    resize(larghezza, altezza.value_or(420));

    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    corpo_w = new QWidget;
    corpo = new QVBoxLayout(corpo_w);
    corpo->setContentsMargins(24, 20, 24, 12);
    corpo->setSpacing(6);
    scorrimento = new QScrollArea(this);
    // The body follows the width of the visible area, which matters because the horizontal scroll
    // bar is off.
    scorrimento->setWidgetResizable(true);
    scorrimento->setFrameShape(QFrame::NoFrame);
    scorrimento->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scorrimento->setWidget(corpo_w);
    // The scroll area takes all the spare height, and the buttons stay outside it, in view however
    // long the form is.
    colonna->addWidget(scorrimento, 1);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->setContentsMargins(24, 10, 24, 18);
    pulsanti->addStretch(1);
    btn_annulla = new Pulsante(testo_annulla, QStringLiteral("secondario"), {}, this);
    // Keeps OK as the default button even while this one has the focus, so Return does not cancel.
    btn_annulla->setAutoDefault(false);
    pulsanti->addWidget(btn_annulla);
    btn_ok = new Pulsante(testo_ok, QStringLiteral("primario"), {}, this);
    btn_ok->setDefault(true);
    pulsanti->addWidget(btn_ok);
    colonna->addLayout(pulsanti);

    connect(btn_annulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_ok, &QPushButton::clicked, this, &DialogoModulo::conferma);
}

// The dialog must be created with new and serves for one run, since it is released at the end.
// Deletion waits for the event loop, so a caller can still read the fields right after the return,
// unless the parent's destruction has already taken the dialog away.
int DialogoModulo::exec() {
    QPointer<DialogoModulo> io = this;
    int esito = QDialog::Rejected;
    try {
        esito = QDialog::exec();
    } catch (...) {
        if (io != nullptr) {
            rilascia_finestra(io);
        }
        throw;
    }
    // The dialog may have gone with its parent during the run.
    if (io != nullptr) {
        rilascia_finestra(io);
    }
    return esito;
}

// Without a layout the widget goes into the scrolling body.
void DialogoModulo::aggiungi_widget(QWidget* widget, QLayout* layout) {
    (layout != nullptr ? layout : corpo)->addWidget(widget);
}

Etichetta* DialogoModulo::etichetta(const QString& testo, QLayout* layout) {
    return aggiungi(new Etichetta(testo, QStringLiteral("secondario"), nullptr, false), layout);
}

// Closes the dialog when there is no check or when the check gives true or an empty text. False
// keeps it open without a word, so the check has to tell the user why by itself; any other text is
// shown as a warning first.
void DialogoModulo::conferma() {
    if (!_controlla) {
        accept();
        return;
    }
    // A check that throws shows "Errore" and leaves the dialog open with the user's input.
    EsitoControllo esito = false;
    if (!guardia(this, [&] { esito = _controlla(*this); })) {
        return;
    }
    // get_if gives null when the result holds the other type, so a text passes this test and is
    // handled below.
    if (const bool* b = std::get_if<bool>(&esito); b != nullptr && !*b) {
        return;
    }
    if (const QString* messaggio = std::get_if<QString>(&esito);
        messaggio != nullptr && !messaggio->isEmpty()) {
        avviso(this, titolo_errore, *messaggio);
        return;
    }
    accept();
}

// ---- Fields ----

CampoTesto::CampoTesto(const QString& valore, const QString& segnaposto, bool bloccato,
                       QWidget* parent)
    : QLineEdit(valore, parent) {
    if (!segnaposto.isEmpty()) {
        setPlaceholderText(segnaposto);
    }
    // A locked field is disabled but keeps its text, which valore_di still reads.
    setEnabled(!bloccato);
}

Tendina::Tendina(QWidget* parent) : QComboBox(parent) {
    // Entries are neither shortened nor scrolled sideways, so the list has to be wide enough for
    // them; showPopup sees to that.
    view()->setTextElideMode(Qt::ElideNone);
    view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Widens the list to `voluta`, at most the screen less 16 pixels, and moves it left if it would
// cross the right edge. On a screen from 0 to 1920, a list at 1700 that wants 400 would end at
// 2100, so it moves to 1920 - 400 - 4 = 1516. Top and height stay as they were.
QRect geometria_tendina(const QRect& lista, int voluta, const QRect& schermo) {
    const int larghezza = std::min(voluta, schermo.width() - 16);
    QRect geometria(lista.topLeft(), QSize(larghezza, lista.height()));
    // Computed by hand because QRect::right() is one less than x plus width.
    const int bordo_destro = schermo.x() + schermo.width();
    if (geometria.x() + larghezza > bordo_destro) {
        geometria.moveLeft(bordo_destro - larghezza - 4);
    }
    return geometria;
}

void Tendina::showPopup() {
    // The base class places the list first; the code below corrects that geometry, so it cannot
    // run earlier.
    QComboBox::showPopup();
    int voluta = width();
    if (count() > 0) {
        const QFontMetrics metrica(view()->font());
        int testo = 0;
        for (int i = 0; i < count(); ++i) {
            testo = std::max(testo, metrica.horizontalAdvance(itemText(i)));
        }
        // The list is never narrower than the box: a longest entry of 200 gives 264, which is used
        // unless the box is wider.
        voluta = std::max(testo + 64, width());
    }
    QWidget* finestra_lista = view()->window();
    // The list has no window of its own here, and setting the geometry would move the whole
    // dialog; only its minimum width is changed.
    if (finestra_lista == window()) {
        view()->setMinimumWidth(voluta);
        return;
    }
    const QScreen* schermo =
        finestra_lista->screen() != nullptr ? finestra_lista->screen() : screen();
    if (schermo == nullptr) {
        return;
    }
    finestra_lista->setGeometry(
        geometria_tendina(finestra_lista->geometry(), voluta, schermo->availableGeometry()));
}

CampoSceltaMenu::CampoSceltaMenu(const QStringList& scelte, const std::optional<QString>& valore,
                                 QWidget* parent)
    : Tendina(parent) {
    addItems(scelte);
    // A value that is not among the choices selects nothing, and the first choice stays current,
    // as Qt makes it when items are added to an empty box.
    if (valore && scelte.contains(*valore)) {
        setCurrentIndex(static_cast<int>(scelte.indexOf(*valore)));
    }
}

CampoSpunta::CampoSpunta(const QString& testo, bool valore, QWidget* parent)
    : QCheckBox(testo, parent) {
    setChecked(valore);
}

// A check box gives a boolean and the other known fields their current value. A null widget or one
// of another kind fails every cast and gives an empty Valore.
Valore valore_di(const QWidget* widget) {
    if (const auto* spunta = qobject_cast<const QCheckBox*>(widget)) {
        return spunta->isChecked();
    }
    if (const auto* riga = qobject_cast<const QLineEdit*>(widget)) {
        return riga->text();
    }
    if (const auto* tendina = qobject_cast<const QComboBox*>(widget)) {
        return tendina->currentText();
    }
    if (const auto* segmenti = qobject_cast<const ControlloSegmentato*>(widget)) {
        return segmenti->valore();
    }
    return {};
}

namespace {

// A value that is not text, such as a number, starts the field empty.
QString testo_di(const Valore& v) {
    return v.e_testo() ? v.testo() : QString();
}

// Draws one field into `layout`; gives the field's widget (never its caption).
QWidget* disegna_campo(DialogoModulo& dialogo, const CampoModulo& campo, QLayout* layout) {
    // A check box carries its own caption, so it returns before the label is added. A value that
    // is not a boolean leaves it unticked.
    if (campo.tipo == CAMPO_BOOL) {
        const bool spuntato = campo.valore.e_booleano() && campo.valore.booleano();
        return dialogo.aggiungi(new CampoSpunta(campo.etichetta, spuntato), layout);
    }
    dialogo.etichetta(campo.etichetta, layout);
    const QString valore = testo_di(campo.valore);
    if (campo.tipo == CAMPO_NATURA || campo.tipo == CAMPO_SESSO) {
        return dialogo.aggiungi(new CampoSceltaMenu(campo.scelte, valore), layout);
    }
    if (campo.tipo == CAMPO_TIPOLOGIA) {
        auto* segmenti = new ControlloSegmentato(campo.scelte);
        segmenti->imposta_valore(valore, false);
        return dialogo.aggiungi(segmenti, layout);
    }
    return dialogo.aggiungi(new CampoTesto(valore, {}, campo.bloccato), layout);
}

} // namespace

// Draws the fields in view first, then the others inside a collapsible section, each group in the
// order of the list. The widgets belong to the dialog, so the returned pointers last only as long
// as it does. If two fields share a column, the map keeps the one drawn last.
std::map<QString, QWidget*> modulo_da_campi(DialogoModulo& dialogo,
                                            const std::vector<CampoModulo>& campi) {
    std::map<QString, QWidget*> widget;
    for (const CampoModulo& campo : campi) {
        if (campo.in_vista) {
            widget[campo.col] = disegna_campo(dialogo, campo, nullptr);
        }
    }
    // The section is created only if some field needs it, so no empty heading appears.
    const bool altri =
        std::any_of(campi.begin(), campi.end(), [](const CampoModulo& c) { return !c.in_vista; });
    if (altri) {
        auto* sezione = new SezioneRichiudibile(QStringLiteral("Altri dettagli"));
        for (const CampoModulo& campo : campi) {
            if (!campo.in_vista) {
                // A small layout for each field keeps its caption close to its widget.
                auto* piccolo = new QVBoxLayout;
                piccolo->setSpacing(4);
                sezione->aggiungi(piccolo);
                widget[campo.col] = disegna_campo(dialogo, campo, piccolo);
            }
        }
        dialogo.aggiungi(sezione);
    }
    // The stretch pushes the fields to the top. A widget added to the body after this call lands
    // below it.
    dialogo.corpo->addStretch(1);
    return widget;
}
