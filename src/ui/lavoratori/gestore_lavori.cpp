#include "ui/lavoratori/gestore_lavori.h"

#include "ui/componenti/riscontro.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/messaggi.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <cmath>

namespace {

// The whole part of a percent, kept inside the bar's range (0 for a value that is no number).
int percento_intero(double percento) {
    if (!std::isfinite(percento)) {
        return 0;
    }
    return static_cast<int>(std::clamp(std::trunc(percento), 0.0, 100.0));
}

} // namespace

void Avanzamento::operator()(double percento, const QString& testo) const {
    if (invio_) {
        invio_(percento_intero(percento), testo);
    }
}

Filo::Filo(Lavoro lavoro, bool con_avanzamento)
    : lavoro_(std::move(lavoro)), con_avanzamento_(con_avanzamento) {
    setObjectName(QStringLiteral("FiloLavoro"));
}

void Filo::run() {
    const Avanzamento avanzamento =
        con_avanzamento_
            ? Avanzamento([this](int p, const QString& t) { emit this->avanzamento(p, t); })
            : Avanzamento();
    // Whatever the job throws stays on this thread and travels as a value.
    try {
        std::shared_ptr<void> risultato = lavoro_(avanzamento);
        emit finito(std::move(risultato));
    } catch (...) {
        emit fallito(std::current_exception());
    }
}

GestoreLavori::GestoreLavori(QWidget* f) : QObject(f), finestra(f) {
    if (f != nullptr) {
        velo = new VeloAttesa(f);
    }
}

GestoreLavori::~GestoreLavori() {
    // A job still running is left to end on its own: its thread object has no parent, so
    // nothing here destroys it, and it goes by deferred deletion once its thread finished.
    // Only the pointer it set is given back.
    if (occupato_) {
        QApplication::restoreOverrideCursor();
    }
}

QList<Filo*> GestoreLavori::fili_conclusi() const {
    QList<Filo*> vivi;
    for (const QPointer<Filo>& filo : conclusi_) {
        if (filo != nullptr) {
            vivi.append(filo);
        }
    }
    return vivi;
}

bool GestoreLavori::avvia_filo(Filo::Lavoro lavoro,
                               std::function<void(std::shared_ptr<void>)> al_termine,
                               SuErrore su_errore, const QString& testo, bool con_avanzamento,
                               bool mostra_velo) {
    if (occupato_) {
        info(finestra, TITOLO_OCCUPATO, TESTO_OCCUPATO);
        return false;
    }
    occupato_ = true;

    // Earlier thread objects are held until Qt destroyed them, never destroyed here.
    conclusi_.removeAll(QPointer<Filo>());
    if (attuale_ != nullptr) {
        conclusi_.append(attuale_);
    }
    auto* filo = new Filo(std::move(lavoro), con_avanzamento);
    attuale_ = filo;

    if (mostra_velo && velo != nullptr) {
        velo->mostra(testo);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);

    connect(
        filo, &Filo::avanzamento, this,
        [this](int percento, const QString& t) {
            if (velo != nullptr) {
                velo->imposta_avanzamento(percento, t);
            }
        },
        Qt::QueuedConnection);
    connect(
        filo, &Filo::finito, this,
        [this, al_termine = std::move(al_termine)](std::shared_ptr<void> risultato) {
            concludi();
            guardia(finestra, [&] { al_termine(std::move(risultato)); });
            emit concluso();
        },
        Qt::QueuedConnection);
    connect(
        filo, &Filo::fallito, this,
        [this, su_errore = std::move(su_errore)](std::exception_ptr errore) {
            concludi();
            if (su_errore) {
                guardia(finestra, [&] { su_errore(errore); });
            } else {
                mostra_errore(finestra, errore);
            }
            emit concluso();
        },
        Qt::QueuedConnection);
    connect(filo, &QThread::finished, filo, &QObject::deleteLater);

    filo->start();
    return true;
}

// Before the caller's callback: idle again, veil hidden (also when none was shown), pointer
// restored once.
void GestoreLavori::concludi() {
    occupato_ = false;
    if (velo != nullptr) {
        velo->nascondi();
    }
    QApplication::restoreOverrideCursor();
}
