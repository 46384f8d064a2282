#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// Runs `azione` on the interface thread and hands its result back to the caller. On the
// interface thread itself (or with no application) it runs directly, since a blocking call to
// one's own thread would never return; from another thread the call is queued to the
// interface thread and the caller waits for it. What `azione` throws is carried back and
// thrown again on the calling thread, so that nothing crosses the event loop. When the
// application goes away before the call runs, the caller gets a default-built answer.
template <class F> auto sul_filo_interfaccia(F&& azione) -> std::invoke_result_t<F&> {
    using Risultato = std::invoke_result_t<F&>;
    QCoreApplication* applicazione = QCoreApplication::instance();
    if (applicazione == nullptr || QThread::currentThread() == applicazione->thread()) {
        return azione();
    }
    std::exception_ptr eccezione;
    if constexpr (std::is_void_v<Risultato>) {
        QMetaObject::invokeMethod(
            applicazione,
            [&] {
                try {
                    azione();
                } catch (...) {
                    eccezione = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (eccezione) {
            std::rethrow_exception(eccezione);
        }
    } else {
        std::optional<Risultato> risultato;
        QMetaObject::invokeMethod(
            applicazione,
            [&] {
                try {
                    risultato.emplace(azione());
                } catch (...) {
                    eccezione = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (eccezione) {
            std::rethrow_exception(eccezione);
        }
        return risultato ? std::move(*risultato) : Risultato{};
    }
}
