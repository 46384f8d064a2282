/*
 * Carries out one reading order inside the child process and reports through the exit code. The
 * order is a JSON object naming the operation, the file, its parameters and the learned-layouts
 * file; the operation found in the given table returns the JSON that is then written out. Progress
 * goes to standard output, failure reasons to standard error. The memory limit is set by a
 * separate call, which has to come before lavoratore_lettura to protect the read.
 */
#include "pdf/lettura/lavoratore_lettura.h"

#include "piattaforma/scrittura_atomica.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro, Clang through __has_feature, so both are asked.
#define VELMORA_CON_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_CON_ASAN 1
#endif
#endif

namespace {

// Memory ran out: the process ends at once, without a result, with the code that says so. The
// library's failed allocations come here too (chiama_mupdf).
[[noreturn]] void memoria_esaurita() {
    ::_exit(CODICE_MEMORIA_ESAURITA);
}

// A missing key and a null both give an empty string. A value of another type makes get throw,
// which lavoratore_lettura turns into exit code 1.
QString testo_chiave(const Json& ordine, const char* chiave) {
    const auto valore = ordine.find(chiave);
    if (valore == ordine.end() || valore->is_null()) {
        return {};
    }
    return da_json(valore->get<std::string>());
}

} // namespace

// With 3 GiB of memory the limit is 1.5 GiB; 1 GiB would give half a GiB and is raised to 1, and
// 16 GiB would give 8 and is cut to 2.
int64_t limite_memoria_lettura(int64_t memoria_fisica) {
    constexpr int64_t GIB = int64_t{1} << 30;
    return std::clamp(memoria_fisica / 2, GIB, 2 * GIB);
}

bool limita_memoria_lettura() {
    // Installed before anything can return, so a failed `new` ends the process even where no limit
    // is set.
    std::set_new_handler(memoria_esaurita);
#ifdef VELMORA_CON_ASAN
    return false;
#else
    const long pagine = ::sysconf(_SC_PHYS_PAGES);
    const long pagina = ::sysconf(_SC_PAGESIZE);
    if (pagine <= 0 || pagina <= 0) {
        return false;
    }
    const auto limite = static_cast<rlim_t>(
        limite_memoria_lettura(static_cast<int64_t>(pagine) * static_cast<int64_t>(pagina)));
    rlimit attuale{};
    if (::getrlimit(RLIMIT_AS, &attuale) != 0) {
        return false;
    }
    if (attuale.rlim_cur != RLIM_INFINITY && attuale.rlim_cur <= limite) {
        return true; // a tighter limit is already there
    }
    rlimit nuovo = attuale;
    // Only the soft limit is lowered. It may not exceed the hard one, or setrlimit would refuse
    // the pair.
    nuovo.rlim_cur =
        attuale.rlim_max == RLIM_INFINITY ? limite : std::min(limite, attuale.rlim_max);
    return ::setrlimit(RLIMIT_AS, &nuovo) == 0;
#endif
}

void avanzamento(int a, int b) {
    std::printf("AVANZ %d %d\n", a, b);
    // Standard output to a pipe is buffered in blocks, so without the flush the parent would see
    // progress late.
    std::fflush(stdout);
}

int lavoratore_lettura(const QString& ingresso, const QString& uscita,
                       const OperazioniLettura& operazioni) {
    // A parent that has gone away must not kill the worker through its progress lines.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const QByteArray dati = leggi_byte(ingresso);
        const Json ordine = Json::parse(dati.constBegin(), dati.constEnd());
        if (!ordine.is_object()) {
            throw std::runtime_error("ordine di lettura non valido");
        }
        const QString operazione = testo_chiave(ordine, "operazione");
        const auto voce = operazioni.find(operazione);
        if (voce == operazioni.end() || !voce->second) {
            std::fprintf(stderr, "operazione sconosciuta\n");
            return 1;
        }
        Json parametri = Json::object();
        if (const auto p = ordine.find("parametri"); p != ordine.end() && !p->is_null()) {
            parametri = *p;
        }
        const Json risultato = voce->second(testo_chiave(ordine, "percorso"), parametri,
                                            testo_chiave(ordine, "file_modelli"), avanzamento);
        OpzioniJson opzioni;
        opzioni.rientro = -1;
        opzioni.fratello = uscita + QStringLiteral(".tmp");
        scrivi_json(uscita, risultato, opzioni);
        return 0;
    } catch (const std::bad_alloc&) {
        // Reached by a bad_alloc thrown without passing through the new handler. It must precede
        // the std::exception handler, which would catch it too and return 1.
        return CODICE_MEMORIA_ESAURITA;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "errore imprevisto\n");
    }
    return 1;
}
