#pragma once

// The zip package under a workbook: bounded reading of entries (whole or in chunks) and the
// writing of a new package that copies unchanged entries without recompressing them.
// libzip reads the package's directory and writes the package; the deflate data of the parts
// themselves goes through ISA-L, several times faster than zlib both ways.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct zip;
struct zip_source;
struct zip_file;
struct inflate_state;

namespace xlsx_interno {

// Limits against hostile packages.
inline constexpr std::int64_t MAX_VOCI = 20000;
inline constexpr std::uint64_t MAX_PARTE_IN_MEMORIA = 256ull << 20; // parts read whole
inline constexpr std::uint64_t MAX_PARTE_FOGLIO = 2048ull << 20;    // a sheet, streamed
// Whatever those say, no part may inflate to more than this many times the whole package's
// size, with this floor: real sheets compress ten or twenty times, while a package of one
// megabyte of blanks can hold a gigabyte.
inline constexpr std::uint64_t RAPPORTO_MASSIMO_PARTE = 100;
inline constexpr std::uint64_t MINIMO_LIMITE_PARTE = 64ull << 20;
// The start of the reason given for a part past its limit.
inline constexpr const char* PARTE_TROPPO_GRANDE = "parte troppo grande";

// Raised for a package that cannot be read; turned into ErroreFile by the callers.
struct ZipDanneggiato : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ArchivioZip {
public:
    // Opens the package held in `dati` (kept alive by the archive).
    explicit ArchivioZip(QByteArray dati);
    // Opens the package from its file, reading entries from the disk as they are needed
    // (streaming: memory does not grow with the file). Raises ErroreIO / ErrorePermessi.
    explicit ArchivioZip(const QString& percorso);
    ~ArchivioZip();
    ArchivioZip(const ArchivioZip&) = delete;
    ArchivioZip& operator=(const ArchivioZip&) = delete;

    const std::vector<std::string>& nomi() const { return nomi_; }
    // The entry's exact name for a part name (compared without regard to case); empty if none.
    std::string trova(const std::string& nome) const;
    bool contiene(const std::string& nome) const { return !trova(nome).empty(); }
    std::int64_t indice(const std::string& nome_esatto) const;

    // A whole entry, at most `limite` bytes once decompressed.
    std::string leggi(const std::string& nome, std::uint64_t limite = MAX_PARTE_IN_MEMORIA) const;

    zip* grezzo() const { return zip_; }
    // The most any one part may inflate to: a multiple of the package's size, with a floor.
    std::uint64_t limite_parte() const { return limite_parte_; }
    // Held around every call into the package: its entries share one source, and a large
    // sheet is inflated by a thread of its own while the caller may open another part.
    std::mutex& blocco() const { return blocco_; }

private:
    void apri(zip_source* sorgente);
    QByteArray dati_;
    zip* zip_ = nullptr;
    std::vector<std::string> nomi_;
    std::unordered_map<std::string, std::int64_t> indice_minuscolo_;
    std::uint64_t limite_parte_ = MAX_PARTE_FOGLIO;
    mutable std::mutex blocco_;
};

// Reads one entry in chunks, appending to a buffer that the caller consumes.
class FlussoVoce {
public:
    FlussoVoce(const ArchivioZip& archivio, const std::string& nome,
               std::uint64_t limite = MAX_PARTE_FOGLIO);
    ~FlussoVoce();
    FlussoVoce(const FlussoVoce&) = delete;
    FlussoVoce& operator=(const FlussoVoce&) = delete;

    // Appends up to `quanto` bytes to `buffer`; false at the end of the entry.
    bool leggi_altro(std::string& buffer, std::size_t quanto = 1 << 20);
    // The size the package's directory records once inflated (0 when unknown).
    std::uint64_t dimensione_dichiarata() const { return ha_dimensione_ ? dimensione_attesa_ : 0; }

private:
    // A deflated or stored entry read raw and inflated here; libzip decompresses the rest.
    bool leggi_grezzo(std::string& buffer, std::size_t quanto);
    void verifica_fine();

    std::mutex& blocco_; // the archive's
    zip_file* file_ = nullptr;
    std::uint64_t letti_ = 0;
    std::uint64_t limite_;
    bool finito_ = false;

    bool grezzo_ = false;  // reading the stored bytes ourselves
    bool deflate_ = false; // ... and inflating them
    bool fine_input_ = false;
    std::uint32_t crc_ = 0;
    std::uint32_t crc_atteso_ = 0;
    bool ha_crc_ = false;
    std::uint64_t dimensione_attesa_ = 0;
    bool ha_dimensione_ = false;
    std::unique_ptr<inflate_state> inflate_;
    std::vector<unsigned char> ingresso_;
};

// A part already deflated (raw deflate data), with what the package's directory records.
struct VoceCompressa {
    std::string dati;
    std::uint32_t crc = 0;
    std::uint64_t dimensione = 0; // bytes once inflated
};

// Deflates a part given in pieces (fast level, for large parts): no copy of the whole text
// is ever needed.
class Compressore {
public:
    Compressore();
    ~Compressore();
    Compressore(const Compressore&) = delete;
    Compressore& operator=(const Compressore&) = delete;

    void aggiungi(std::string_view pezzo);
    // Hands a piece to a worker thread, which deflates while the caller writes the next:
    // `pezzo` comes back empty (with room kept from an earlier piece). Pieces given this way
    // and through aggiungi() must not be mixed.
    void aggiungi_in_parallelo(std::string& pezzo);
    // Ends the stream; the compressor is spent afterwards. Raises what the worker raised.
    VoceCompressa finisci();

private:
    void comprimi(const unsigned char* dati, std::size_t n, bool ultimo);
    void ciclo_lavoratore();
    void ferma_lavoratore();
    struct Stato;
    std::unique_ptr<Stato> s_;
};

// Writes a new package to a file.
class ScrittoreZip {
public:
    explicit ScrittoreZip(const QString& percorso);
    ~ScrittoreZip();
    ScrittoreZip(const ScrittoreZip&) = delete;
    ScrittoreZip& operator=(const ScrittoreZip&) = delete;

    // Copies an entry of another package as it is stored (no recompression).
    void copia(const ArchivioZip& origine, const std::string& nome);
    // Adds an entry (the content is moved in and kept until chiudi()). A large part is
    // deflated here, at the fast level; a small one by libzip at the default level.
    void aggiungi(const std::string& nome, std::string contenuto);
    // Adds an entry deflated beforehand (kept until chiudi()).
    void aggiungi_compressa(const std::string& nome, VoceCompressa voce);
    // Writes the file; raises ErroreIO / ErrorePermessi on failure.
    void chiudi();

private:
    QString percorso_;
    zip* zip_ = nullptr;
    std::vector<std::unique_ptr<std::string>> contenuti_;
    std::vector<std::unique_ptr<VoceCompressa>> compresse_;
};

// Parts larger than this are deflated by Compressore at the fast level.
inline constexpr std::size_t SOGLIA_COMPRESSIONE_RAPIDA = 1u << 20;

} // namespace xlsx_interno
