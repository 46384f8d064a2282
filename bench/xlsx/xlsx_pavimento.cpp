// The floor xlsx_bench leggi is measured against: every entry of the package inflated with
// zlib (through libzip, as the common unzip tools do) and the cells counted, nothing parsed.
//   xlsx_pavimento FILE     prints "celle=N secondi=S" (N the "<c " tags of every entry)
// misura_rapporti.sh runs both, back to back.

#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Uso: xlsx_pavimento FILE\n");
        return 2;
    }
    const auto inizio = std::chrono::steady_clock::now();
    int errore = 0;
    zip_t* z = zip_open(argv[1], ZIP_RDONLY, &errore);
    if (!z) {
        std::fprintf(stderr, "Non è un archivio zip\n");
        return 1;
    }
    std::vector<char> buffer(1 << 20);
    long long celle = 0;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f) {
            std::fprintf(stderr, "Voce illeggibile\n");
            return 1;
        }
        // Two bytes of the previous chunk kept in front, for a tag cut between chunks.
        std::size_t riporto = 0;
        for (;;) {
            const zip_int64_t letti =
                zip_fread(f, buffer.data() + riporto, buffer.size() - riporto);
            if (letti < 0) {
                std::fprintf(stderr, "Dati danneggiati\n");
                return 1;
            }
            if (letti == 0) {
                break;
            }
            const char* p = buffer.data();
            const char* fine = p + riporto + static_cast<std::size_t>(letti);
            while ((p = static_cast<const char*>(
                        std::memchr(p, '<', static_cast<std::size_t>(fine - p))))) {
                if (fine - p < 3) {
                    break;
                }
                celle += p[1] == 'c' && p[2] == ' ';
                ++p;
            }
            riporto = p ? static_cast<std::size_t>(fine - p) : 0;
            std::memmove(buffer.data(), fine - riporto, riporto);
        }
        zip_fclose(f);
    }
    zip_close(z);
    const double secondi =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
    std::printf("celle=%lld secondi=%.3f\n", celle, secondi);
    return 0;
}
