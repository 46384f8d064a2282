#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class VeloAttesa;

// Slow work runs through the window's one job manager: one function at a time on a worker
// thread, behind the waiting veil and the busy pointer, its result or error handed back on the
// interface thread. There is no queue and no cancellation.
//
// What a job may do: it takes plain inputs prepared on the interface thread (paths, parameter
// maps, the snapshots config(), dati_master(), anagrafiche()), changes shared records only as
// their headers allow, and touches no widget: it creates, changes and releases none, and
// nothing it captures or returns owns one. To tell or ask the user it uses the ports, whose Qt
// binding carries the call to the interface thread and waits for the answer.

// The progress reporter handed to a job: a percent, of which the whole part is shown on the
// veil's bar, and an optional text that replaces the veil's text. Callable from the job's
// thread only.
class Avanzamento {
public:
    using Invio = std::function<void(int percento, const QString& testo)>;
    explicit Avanzamento(Invio invio = {}) : invio_(std::move(invio)) {}
    void operator()(double percento, const QString& testo = {}) const;

private:
    Invio invio_;
};

// The thread of one job. Its signals reach the interface thread queued; it is destroyed only
// by deferred deletion after its thread has finished.
class Filo : public QThread {
    Q_OBJECT
public:
    // The job, type-erased: it gets the reporter and gives its result (null for none).
    using Lavoro = std::function<std::shared_ptr<void>(const Avanzamento&)>;

    Filo(Lavoro lavoro, bool con_avanzamento);

signals:
    void finito(std::shared_ptr<void> risultato);
    void fallito(std::exception_ptr errore);
    void avanzamento(int percento, const QString& testo);

protected:
    void run() override;

private:
    Lavoro lavoro_;
    bool con_avanzamento_;
};

// What the job manager calls with a job's error.
using SuErrore = std::function<void(std::exception_ptr)>;

inline const QString TESTO_ATTESA = QStringLiteral("Operazione in corso…");
// The box shown when something is asked while a job runs.
inline const QString TITOLO_OCCUPATO = QStringLiteral("Attendi");
inline const QString TESTO_OCCUPATO =
    QStringLiteral("C'è già un'operazione in corso. Aspetta che finisca.");

namespace dettagli_lavori {

// The result type of a job: it takes the reporter when it can.
template <class F> auto chiama(F& funzione, const Avanzamento& avanzamento) {
    if constexpr (std::is_invocable_v<F&, const Avanzamento&>) {
        return funzione(avanzamento);
    } else {
        return funzione();
    }
}
template <class F>
using Risultato = decltype(chiama(std::declval<F&>(), std::declval<const Avanzamento&>()));

} // namespace dettagli_lavori

class GestoreLavori : public QObject {
    Q_OBJECT
public:
    // The window is the parent of the manager, of its veil and of the boxes it shows.
    explicit GestoreLavori(QWidget* finestra);
    ~GestoreLavori() override;

    // True from the start of a job until its result or error was taken on the interface
    // thread. The window reads it before closing: a running job is never waited for, and its
    // thread object must not be destroyed while it runs.
    bool occupato() const { return occupato_; }

    // Starts `funzione` on a new thread and returns true; while a job runs, shows "Attendi"
    // and returns false, dropping the request.
    // - `funzione` takes no argument, or the reporter (Avanzamento); it returns a value of any
    //   copyable or movable kind, or nothing. It must be copyable.
    // - `su_fine` gets the result (nothing for a job without one); `su_errore` the error.
    //   Both run on the interface thread inside the exception guard, with the manager idle
    //   again, so they may start the next job. Without `su_errore` the "Errore" box shows
    //   "{kind}: {message}".
    // - `testo` is the veil's text; `con_avanzamento` off hands the job a reporter that shows
    //   nothing; `mostra_velo` off runs the job without the veil (the busy pointer stays).
    template <class F, class G>
    bool avvia(F funzione, G su_fine, SuErrore su_errore = {}, const QString& testo = TESTO_ATTESA,
               bool con_avanzamento = false, bool mostra_velo = true) {
        using R = dettagli_lavori::Risultato<F>;
        Filo::Lavoro lavoro = [funzione = std::move(funzione)](
                                  const Avanzamento& avanzamento) mutable -> std::shared_ptr<void> {
            if constexpr (std::is_void_v<R>) {
                dettagli_lavori::chiama(funzione, avanzamento);
                return nullptr;
            } else {
                return std::make_shared<R>(dettagli_lavori::chiama(funzione, avanzamento));
            }
        };
        std::function<void(std::shared_ptr<void>)> al_termine =
            [su_fine = std::move(su_fine)](std::shared_ptr<void> risultato) mutable {
                if constexpr (std::is_void_v<R>) {
                    su_fine();
                } else {
                    su_fine(std::move(*std::static_pointer_cast<R>(risultato)));
                }
            };
        return avvia_filo(std::move(lavoro), std::move(al_termine), std::move(su_errore), testo,
                          con_avanzamento, mostra_velo);
    }

    // The main window.
    QPointer<QWidget> finestra;
    // The one veil, reused by every job; null without a window.
    QPointer<VeloAttesa> velo;

    // The thread object of the last job started; null once Qt destroyed it.
    Filo* filo_attuale() const { return attuale_; }
    // Thread objects of earlier jobs not yet destroyed by Qt.
    QList<Filo*> fili_conclusi() const;

signals:
    // After a job's result or error was handled (its callbacks ran, and may have started the
    // next job): work that waits for the manager to be idle checks occupato() here.
    void concluso();

private:
    bool avvia_filo(Filo::Lavoro lavoro, std::function<void(std::shared_ptr<void>)> al_termine,
                    SuErrore su_errore, const QString& testo, bool con_avanzamento,
                    bool mostra_velo);
    void concludi();

    bool occupato_ = false;
    QPointer<Filo> attuale_;
    QList<QPointer<Filo>> conclusi_;
};
