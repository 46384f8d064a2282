/*
 * Runs flows one inside another while user input outside their own questions is thrown away, and
 * holds back other work until they end. The nesting depth and the waiting callbacks are shared by
 * the whole application, while the running flag and the pending re-read belong to each context.
 * When the outermost flow ends, queued input is drained, the filter is removed and the callbacks
 * run, in that order.
 */
#include "ui/contesto_qt.h"

#include "ui/componenti/base.h"
#include "ui/dialoghi/guardia.h"
#include "ui/finestra_principale.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QList>
#include <QWidget>

#include <utility>

namespace {

// The user input a running flow throws away.
bool e_input_utente(QEvent::Type tipo) {
    // Paint events and timers are not listed, so windows keep redrawing during a flow.
    switch (tipo) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

// True when the widget belongs to the modal box or the pop-up on show now: the flow's own
// questions.
bool della_domanda(const QWidget* widget) {
    // Compares top-level windows, so a button deep inside the dialog counts as part of it.
    const QWidget* finestra = widget->window();
    const QWidget* modale = QApplication::activeModalWidget();
    const QWidget* popup = QApplication::activePopupWidget();
    return (modale != nullptr && finestra == modale->window()) ||
           (popup != nullptr && finestra == popup->window());
}

// The application-wide filter installed while flows run, with the waiting callbacks.
class FiltroFlussi : public QObject {
public:
    int profondita = 0;
    // A callback is skipped if its owner is null when the flows end, as happens once the owner is
    // destroyed.
    QList<std::pair<QPointer<QObject>, std::function<void()>>> in_attesa;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        // The widget test must precede the cast, since an application filter also sees events of
        // objects that are not widgets.
        if (profondita > 0 && e_input_utente(evento->type()) && oggetto->isWidgetType() &&
            !della_domanda(static_cast<QWidget*>(oggetto))) {
            evento->accept();
            return true;
        }
        return QObject::eventFilter(oggetto, evento);
    }
};

FiltroFlussi& filtro() {
    // One per application, gone with it.
    static QPointer<FiltroFlussi> unico;
    if (unico == nullptr) {
        unico = new FiltroFlussi;
        unico->setParent(QCoreApplication::instance());
    }
    return *unico;
}

void inizia_flusso() {
    FiltroFlussi& f = filtro();
    // Only the step from 0 to 1 installs the filter; nested flows just count.
    if (f.profondita++ == 0) {
        QCoreApplication::instance()->installEventFilter(&f);
    }
}

void finisci_flusso() {
    FiltroFlussi& f = filtro();
    if (f.profondita > 1) {
        --f.profondita;
        return;
    }
    // The input that arrived while the flow ran and is still queued reaches the filter now and
    // is thrown away, before the filter goes.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Zeroed after the draining, because the filter discards only while the depth is above 0, and
    // before the callbacks, so that dopo_i_flussi called from one runs at once.
    f.profondita = 0;
    QCoreApplication::instance()->removeEventFilter(&f);
    // Taken out before the loop: a callback may run a flow whose end comes back here, and must
    // find the list empty.
    const auto attese = std::exchange(f.in_attesa, {});
    for (const auto& [proprietario, azione] : attese) {
        if (proprietario != nullptr && azione) {
            guardia(nullptr, azione);
        }
    }
}

} // namespace

bool flusso_in_corso() {
    // The application is checked first, since filtro() would otherwise create a filter without a
    // parent.
    return QCoreApplication::instance() != nullptr && filtro().profondita > 0;
}

void dopo_i_flussi(QObject* proprietario, std::function<void()> azione) {
    if (!flusso_in_corso()) {
        azione();
        return;
    }
    filtro().in_attesa.append({QPointer<QObject>(proprietario), std::move(azione)});
}

ContestoQt::ContestoQt(FinestraPrincipale* f, Etichetta* e) : finestra(f), etichetta(e) {}

void ContestoQt::stato(const QString& testo, const QString& livello) {
    if (etichetta == nullptr) {
        return;
    }
    QString ruolo = QStringLiteral("secondario");
    if (livello == STATO_VERDE || livello == STATO_ROSSO || livello == STATO_ARANCIO) {
        ruolo = livello;
    }
    etichetta->setText(testo);
    etichetta->imposta_ruolo(ruolo);
    // Lets the new text be painted while the flow holds the thread; user input stays queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ContestoQt::dati_cambiati() {
    if (in_esecuzione_) {
        // Three calls during a flow lead to one re-read at its end.
        rilettura_chiesta_ = true;
        return;
    }
    if (finestra != nullptr) {
        finestra->rilettura_immediata();
    }
}

void ContestoQt::esegui(const std::function<void(ContestoQt&)>& flusso) {
    const bool esterno = !in_esecuzione_;
    in_esecuzione_ = true;
    inizia_flusso();
    // A destructor does the closing, so it also happens when the flow throws. The re-read comes
    // before finisci_flusso, thus with input still blocked.
    struct Fine {
        ContestoQt* ctx;
        bool esterno;
        ~Fine() {
            if (esterno) {
                ctx->in_esecuzione_ = false;
                if (std::exchange(ctx->rilettura_chiesta_, false) && ctx->finestra != nullptr) {
                    ctx->finestra->rilettura_immediata();
                }
            }
            finisci_flusso();
        }
    } fine{this, esterno};
    flusso(*this);
}
