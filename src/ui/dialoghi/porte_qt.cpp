/*
 * Carries the logic's requests for messages, file choices and timers over to Qt. Each request is
 * wrapped in a lambda and passed to sul_filo_interfaccia, whose result goes back to the caller.
 * Timers hang from one context object and are tracked by key in a map; firing and cancelling both
 * remove the key, so whichever comes first wins. collega_porte builds the adapters and hands them
 * over for the logic to use.
 */
#include "ui/dialoghi/porte_qt.h"

#include "ui/dialoghi/filo_interfaccia.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/dialoghi/scelte_file.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// Lets the logic leave the title out: an empty one becomes the Italian default, read as UTF-8.
QString o_predefinito(const QString& titolo, const char* predefinito) {
    return titolo.isEmpty() ? QString::fromUtf8(predefinito) : titolo;
}

// The fixed answer of the show... calls, which have no choice to report.
const QString OK = QStringLiteral("ok");

} // namespace

// ---- Messages ----

QString MessaggiQt::showinfo(const QString& titolo, const QString& messaggio) {
    // Capturing by reference works here and below because the caller waits until the lambda has
    // run, so its arguments outlive it.
    return sul_filo_interfaccia([&] {
        info(finestra_, titolo, messaggio);
        return OK;
    });
}

QString MessaggiQt::showwarning(const QString& titolo, const QString& messaggio) {
    return sul_filo_interfaccia([&] {
        avviso(finestra_, titolo, messaggio);
        return OK;
    });
}

QString MessaggiQt::showerror(const QString& titolo, const QString& messaggio) {
    return sul_filo_interfaccia([&] {
        errore(finestra_, titolo, messaggio);
        return OK;
    });
}

bool MessaggiQt::askyesno(const QString& titolo, const QString& domanda) {
    return sul_filo_interfaccia([&] { return chiedi(finestra_, titolo, domanda); });
}

bool MessaggiQt::askokcancel(const QString& titolo, const QString& domanda) {
    return sul_filo_interfaccia([&] { return chiedi_ok_annulla(finestra_, titolo, domanda); });
}

std::optional<bool> MessaggiQt::askyesnocancel(const QString& titolo, const QString& domanda) {
    return sul_filo_interfaccia([&] { return chiedi_si_no_annulla(finestra_, titolo, domanda); });
}

// ---- Files ----

QString FileQt::askopenfilename(const QString& titolo, const TipiFile& tipi,
                                const QString& cartella_iniziale) {
    return sul_filo_interfaccia([&] {
        return scegli_file(finestra_, o_predefinito(titolo, "Scegli il file"), filtro_qt(tipi),
                           cartella_iniziale);
    });
}

QStringList FileQt::askopenfilenames(const QString& titolo, const TipiFile& tipi,
                                     const QString& cartella_iniziale) {
    return sul_filo_interfaccia([&] {
        return scegli_file_multipli(finestra_, o_predefinito(titolo, "Scegli i file"),
                                    filtro_qt(tipi), cartella_iniziale);
    });
}

QString FileQt::asksaveasfilename(const QString& titolo, const QString& nome_proposto,
                                  const QString& cartella_iniziale, const QString& estensione,
                                  const TipiFile& tipi) {
    return sul_filo_interfaccia([&] {
        const QString scelto =
            salva_come(finestra_, o_predefinito(titolo, "Salva"),
                       proposta_salvataggio(cartella_iniziale, nome_proposto), filtro_qt(tipi));
        // A cancelled chooser gives an empty text, which con_estensione hands back as it is, so no
        // bare ".xlsx" can come out.
        return con_estensione(scelto, estensione);
    });
}

QString FileQt::askdirectory(const QString& titolo, const QString& cartella_iniziale) {
    return sul_filo_interfaccia([&] {
        return scegli_cartella(finestra_, o_predefinito(titolo, "Scegli la cartella"),
                               cartella_iniziale);
    });
}

// ---- Timers ----

TempoQt::TempoQt() {
    // Created on the interface thread because a QTimer must live in the same thread as its parent.
    sul_filo_interfaccia([this] { contesto_ = new QObject; });
}

TempoQt::~TempoQt() {
    // The pending timers go with their parent, on the interface thread.
    if (contesto_ != nullptr) {
        // deleteLater may be called from another thread: the deletion is carried out by the event
        // loop of the object's own thread.
        contesto_->deleteLater();
    }
}

std::optional<int> TempoQt::after(int ms, Funzione funzione) {
    if (!funzione) {
        return std::nullopt;
    }
    return sul_filo_interfaccia([&]() -> std::optional<int> {
        if (contesto_ == nullptr) {
            return std::nullopt;
        }
        // Incremented before use, so the first key is 1 and a key is not handed out again after
        // its timer has gone.
        const int chiave = ++ultima_chiave_;
        auto* timer = new QTimer(contesto_);
        timer->setSingleShot(true);
        // With contesto_ as receiver the lambda runs in that object's thread, and the connection
        // ends when the object is destroyed.
        QObject::connect(timer, &QTimer::timeout, contesto_,
                         [this, chiave, timer, funzione = std::move(funzione)] {
                             // Forgotten before the function runs: if the function cancels its own
                             // key, after_cancel finds nothing, and timer_in_attesa no longer
                             // counts it.
                             timer_.erase(chiave);
                             // Deferred, because the timer is still emitting its signal and its
                             // connection holds the lambda being run.
                             timer->deleteLater();
                             guardia(nullptr, funzione);
                         });
        timer_[chiave] = timer;
        // A negative delay counts as zero: after(-5, f) fires on a coming pass of the event loop,
        // not inside this call.
        timer->start(std::max(0, ms));
        return chiave;
    });
}

std::optional<int> TempoQt::after_idle(Funzione funzione) {
    return after(0, std::move(funzione));
}

void TempoQt::after_cancel(int chiave) {
    sul_filo_interfaccia([&] {
        const auto trovato = timer_.find(chiave);
        if (trovato == timer_.end()) {
            return;
        }
        QTimer* timer = trovato->second;
        timer_.erase(trovato);
        // Stopped at once, since deleteLater alone would leave the timer running until the event
        // loop deletes it.
        timer->stop();
        timer->deleteLater();
    });
}

void TempoQt::update() {
    sul_filo_interfaccia(
        [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

void TempoQt::update_idletasks() {
    update();
}

int TempoQt::winfo_screenwidth() {
    return sul_filo_interfaccia([] {
        const QScreen* schermo = QGuiApplication::primaryScreen();
        // Zero when there is no primary screen, so callers must not divide by it.
        return schermo != nullptr ? schermo->size().width() : 0;
    });
}

int TempoQt::winfo_screenheight() {
    return sul_filo_interfaccia([] {
        const QScreen* schermo = QGuiApplication::primaryScreen();
        return schermo != nullptr ? schermo->size().height() : 0;
    });
}

int TempoQt::timer_in_attesa() const {
    return static_cast<int>(timer_.size());
}

// ---- Binding ----

void collega_porte(QWidget* finestra) {
    // Messages and files each keep their own QPointer to the window, which turns null if the
    // window is destroyed.
    collega(std::make_shared<MessaggiQt>(finestra), std::make_shared<FileQt>(finestra),
            std::make_shared<TempoQt>());
}
