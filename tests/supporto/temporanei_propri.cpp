// Linked into every widget test program. Those programs run many at once, and the same program
// may run twice at once (two runs of the suite on one build): each process takes a temporary
// folder of its own inside the one CTest gives the program, before anything reads it, so that
// no two share a trial copy written under a fixed name. The folder goes when the process ends.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

class TemporaneiPropri {
public:
    TemporaneiPropri() {
        const char* base = std::getenv("TMPDIR");
        std::string modello =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/prova_XXXXXX";
        if (::mkdtemp(modello.data()) != nullptr) {
            cartella_ = modello;
            ::setenv("TMPDIR", cartella_.c_str(), 1);
        }
    }
    ~TemporaneiPropri() {
        if (!cartella_.empty()) {
            std::error_code errore;
            std::filesystem::remove_all(cartella_, errore); // what cannot go simply stays
        }
    }
    TemporaneiPropri(const TemporaneiPropri&) = delete;
    TemporaneiPropri& operator=(const TemporaneiPropri&) = delete;

private:
    std::string cartella_;
};

const TemporaneiPropri temporanei_propri;

} // namespace
