#include "pdf/ocr/squadra_ocr.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Runs `fai(k)` for the next k not yet taken, below `quanti`, until none is left or one has
// failed; the first failure is kept in `errore`. `mutex` guards `prossimo` and `errore`.
template <typename Fai>
void prendi_e_fai(std::mutex& mutex, size_t& prossimo, size_t quanti, std::exception_ptr& errore,
                  Fai&& fai) {
    for (;;) {
        size_t k = 0;
        {
            const std::lock_guard<std::mutex> chiave(mutex);
            if (errore || prossimo >= quanti) {
                return;
            }
            k = prossimo++;
        }
        try {
            fai(k);
        } catch (...) {
            const std::lock_guard<std::mutex> chiave(mutex);
            if (!errore) {
                errore = std::current_exception();
            }
            return;
        }
    }
}

// What the workers share: the next page to take, the pages' results and the first failure.
struct Squadra {
    Squadra(const LeggiPaginaOcr& l, const std::function<void(size_t)>& f, size_t n)
        : leggi(l), fatta(f), pagine(n), lette(n) {}

    const LeggiPaginaOcr& leggi;
    const std::function<void(size_t)>& fatta;
    size_t pagine = 0;
    std::mutex mutex;
    size_t prossima = 0;
    size_t fatte = 0;
    std::exception_ptr errore;
    std::vector<PaginaOcrLetta> lette;
    std::vector<std::unique_ptr<MotoreOcr>> motori; // one a worker; a worker writes only its own
    size_t lettore_ultima = 0;                      // the worker that read the last page

    // The worker `k`: pages until none is left or one has failed.
    void lavora(size_t k) {
        MotoreOcr& motore = *motori[k];
        prendi_e_fai(mutex, prossima, pagine, errore, [&](size_t pagina) {
            PaginaOcrLetta letta = leggi(motore, pagina);
            const std::lock_guard<std::mutex> chiave(mutex);
            lette[pagina] = std::move(letta);
            if (pagina + 1 == pagine) {
                lettore_ultima = k;
            }
            // Under the lock, so the counts go out one at a time and in increasing order.
            if (fatta) {
                fatta(++fatte);
            } else {
                ++fatte;
            }
        });
    }
};

} // namespace

ArriviImmagini::ArriviImmagini(std::FILE* flusso) {
    filo_ = std::thread([stato = stato_, flusso] {
        for (int c; (c = std::getc(flusso)) != EOF;) {
            if (c == '\n') {
                {
                    const std::lock_guard<std::mutex> chiave(stato->mutex);
                    ++stato->arrivate;
                }
                stato->cambiato.notify_all();
            }
        }
        {
            const std::lock_guard<std::mutex> chiave(stato->mutex);
            stato->finite = true;
        }
        stato->cambiato.notify_all();
    });
}

ArriviImmagini::~ArriviImmagini() {
    bool finite = false;
    {
        const std::lock_guard<std::mutex> chiave(stato_->mutex);
        finite = stato_->finite;
    }
    // A parent that never closes the stream leaves the thread blocked on it: it ends with the
    // process.
    if (finite) {
        filo_.join();
    } else {
        filo_.detach();
    }
}

bool ArriviImmagini::attendi(size_t indice) {
    std::unique_lock<std::mutex> chiave(stato_->mutex);
    stato_->cambiato.wait(chiave, [&] { return stato_->arrivate > indice || stato_->finite; });
    return stato_->arrivate > indice;
}

LetturaSquadraOcr leggi_in_squadra(std::unique_ptr<MotoreOcr> primo,
                                   const CreaMotoreOcr& crea_motore, int lavoratori, size_t pagine,
                                   const LeggiPaginaOcr& leggi,
                                   const std::function<void(size_t fatte)>& fatta) {
    Squadra squadra(leggi, fatta, pagine);
    const size_t quanti =
        std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(std::max(1, lavoratori)),
                                             std::max<size_t>(1, pagine)));
    squadra.motori.resize(quanti);
    squadra.motori[0] = std::move(primo);
    std::vector<std::thread> fili;
    for (size_t k = 1; k < quanti; ++k) {
        try {
            fili.emplace_back([&squadra, &crea_motore, k] {
                // Each engine is loaded on its own worker: the workers load side by side.
                try {
                    squadra.motori[k] = crea_motore ? crea_motore() : nullptr;
                } catch (...) {
                    squadra.motori[k].reset();
                }
                if (squadra.motori[k]) {
                    squadra.lavora(k);
                }
            });
        } catch (const std::system_error&) {
            break; // no thread to be had: the workers started do the rest
        }
    }
    squadra.lavora(0);
    for (std::thread& filo : fili) {
        filo.join();
    }
    if (squadra.errore) {
        std::rethrow_exception(squadra.errore);
    }
    LetturaSquadraOcr lettura;
    lettura.pagine = std::move(squadra.lette);
    lettura.lavoratori = static_cast<int>(std::count_if(
        squadra.motori.begin(), squadra.motori.end(), [](const auto& m) { return m != nullptr; }));
    lettura.motore_ultima = std::move(squadra.motori[squadra.lettore_ultima]);
    for (std::unique_ptr<MotoreOcr>& motore : squadra.motori) {
        if (motore) {
            lettura.altri_motori.push_back(std::move(motore));
        }
    }
    return lettura;
}

std::vector<MotoreOcr*> LetturaSquadraOcr::motori() const {
    std::vector<MotoreOcr*> tutti;
    if (motore_ultima) {
        tutti.push_back(motore_ultima.get());
    }
    for (const std::unique_ptr<MotoreOcr>& motore : altri_motori) {
        tutti.push_back(motore.get());
    }
    return tutti;
}

void in_squadra(const std::vector<MotoreOcr*>& motori, size_t quanti,
                const std::function<void(MotoreOcr& motore, size_t k)>& fai) {
    std::mutex mutex;
    size_t prossimo = 0;
    std::exception_ptr errore;
    const auto lavora = [&](MotoreOcr& motore) {
        prendi_e_fai(mutex, prossimo, quanti, errore, [&](size_t k) { fai(motore, k); });
    };
    std::vector<std::thread> fili;
    for (size_t m = 1; m < motori.size() && m < quanti; ++m) {
        try {
            fili.emplace_back([&lavora, motore = motori[m]] { lavora(*motore); });
        } catch (const std::system_error&) {
            break; // no thread to be had: the others do the rest
        }
    }
    lavora(*motori.at(0));
    for (std::thread& filo : fili) {
        filo.join();
    }
    if (errore) {
        std::rethrow_exception(errore);
    }
}
