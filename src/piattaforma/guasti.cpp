/*
 * Keeps the live simulated faults in one shared list behind a mutex. A GuastoSimulato adds its
 * entry when built and removes it when destroyed, while controlla_guasto searches the list and
 * raises the error of the entry that matches.
 */
#include "piattaforma/guasti.h"

#include "piattaforma/errori.h"

#include <algorithm>
#include <mutex>

namespace {

struct Guasto {
    int id;
    QString frammento;
    int codice;
    std::vector<OperazioneFile> operazioni;
    int volte = 0;
};

std::mutex& mutex_guasti() {
    static std::mutex m;
    return m;
}

std::vector<Guasto>& guasti() {
    static std::vector<Guasto> g;
    return g;
}

// Changed only under the mutex. Ids rather than positions tie an object to its entry, because
// erasing another entry moves the later ones.
int prossimo_id = 1;

} // namespace

GuastoSimulato::GuastoSimulato(QString frammento, int codice,
                               std::initializer_list<OperazioneFile> operazioni) {
    std::lock_guard blocco(mutex_guasti());
    id_ = prossimo_id++;
    guasti().push_back(Guasto{id_, std::move(frammento), codice, operazioni, 0});
}

GuastoSimulato::~GuastoSimulato() {
    std::lock_guard blocco(mutex_guasti());
    auto& g = guasti();
    g.erase(std::remove_if(g.begin(), g.end(), [this](const Guasto& x) { return x.id == id_; }),
            g.end());
}

int GuastoSimulato::volte() const {
    std::lock_guard blocco(mutex_guasti());
    for (const auto& g : guasti()) {
        if (g.id == id_) {
            return g.volte;
        }
    }
    return 0;
}

void controlla_guasto(OperazioneFile operazione, const QString& percorso) {
    int codice = 0;
    {
        std::lock_guard blocco(mutex_guasti());
        for (auto& g : guasti()) {
            // An empty list of operations matches every kind.
            bool tipo_giusto = g.operazioni.empty() ||
                               std::find(g.operazioni.begin(), g.operazioni.end(), operazione) !=
                                   g.operazioni.end();
            if (tipo_giusto && percorso.contains(g.frammento)) {
                ++g.volte;
                codice = g.codice;
                // With overlapping faults the oldest entry wins, and only its count rises.
                break;
            }
        }
    }
    // Raised once the lock is released; an entry with code 0 is counted but lets the operation go
    // on.
    if (codice != 0) {
        solleva_errore_io(codice, percorso);
    }
}
