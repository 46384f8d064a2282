/*
 * Gives the local time from the system clock, unless a fixed moment is set, with a mutex around
 * each access to that moment.
 */
#include "piattaforma/orologio.h"

#include <mutex>
#include <optional>

namespace {

std::mutex& mutex_orologio() {
    static std::mutex m;
    return m;
}

// One moment shared by all OrologioFisso objects: a second one overwrites it, and the first
// destroyed brings the system clock back.
std::optional<QDateTime>& momento_fisso() {
    static std::optional<QDateTime> m;
    return m;
}

} // namespace

QDateTime adesso() {
    std::lock_guard blocco(mutex_orologio());
    if (momento_fisso()) {
        return *momento_fisso();
    }
    return QDateTime::currentDateTime();
}

OrologioFisso::OrologioFisso(const QDateTime& momento) {
    imposta(momento);
}

OrologioFisso::~OrologioFisso() {
    std::lock_guard blocco(mutex_orologio());
    momento_fisso().reset();
}

void OrologioFisso::imposta(const QDateTime& momento) {
    std::lock_guard blocco(mutex_orologio());
    momento_fisso() = momento;
}

void OrologioFisso::avanza_secondi(qint64 secondi) {
    std::lock_guard blocco(mutex_orologio());
    // Does nothing when no moment is fixed.
    if (momento_fisso()) {
        momento_fisso() = momento_fisso()->addSecs(secondi);
    }
}
