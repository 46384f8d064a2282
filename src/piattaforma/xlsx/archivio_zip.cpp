/*
 * Reads zip packages within size limits and writes new ones; libzip handles the directory and
 * ISA-L the deflate data. ArchivioZip opens a package and indexes its names, and FlussoVoce pulls
 * one entry in chunks under the archive's lock, checking limit, size and checksum. In the other
 * direction, Compressore turns pieces into a VoceCompressa, on the calling thread or on a worker,
 * and ScrittoreZip queues copied, plain and deflated entries. libzip reads the queued sources when
 * chiudi() runs, so their buffers, and the archives copied from, must live until then.
 */
#include "piattaforma/xlsx/archivio_zip.h"

#include "piattaforma/blocchi_grandi.h"
#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"

#include <QFile>
#include <QFileInfo>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace xlsx_interno {

namespace {

// Names are raw bytes, so each goes through unsigned char: a negative char is outside the range
// tolower accepts.
std::string minuscolo_nome(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// 500 KiB times 100 is about 49 MiB, so such a package gets the 64 MiB floor; a 10 MiB one gets
// 1000 MiB.
std::uint64_t limite_per(std::uint64_t dimensione_pacchetto) {
    return std::max(MINIMO_LIMITE_PARTE, dimensione_pacchetto * RAPPORTO_MASSIMO_PARTE);
}

} // namespace

// limite_per reads dati_, which is declared before limite_parte_ and so is already filled at this
// point.
ArchivioZip::ArchivioZip(QByteArray dati)
    : dati_(std::move(dati)), limite_parte_(limite_per(static_cast<std::uint64_t>(dati_.size()))) {
    zip_error_t errore;
    zip_error_init(&errore);
    // The 0 tells libzip not to free the buffer: dati_ owns the bytes and outlives zip_, which the
    // destructor body discards before the members go.
    zip_source_t* sorgente = zip_source_buffer_create(
        dati_.constData(), static_cast<zip_uint64_t>(dati_.size()), 0, &errore);
    zip_error_fini(&errore);
    if (!sorgente) {
        throw std::bad_alloc();
    }
    apri(sorgente);
}

ArchivioZip::ArchivioZip(const QString& percorso) {
    controlla_guasto(OperazioneFile::Lettura, percorso);
    {
        // A trial open with Qt finds the reason for a failure. Without it a missing file would
        // come out as a damaged package. The inner scope closes the file again at once.
        QFile prova(percorso);
        if (!prova.open(QIODevice::ReadOnly)) {
            // A file that exists but will not open counts as a permission problem. A directory
            // exists too, so it is told apart afterwards.
            int codice = QFile::exists(percorso) ? EACCES : ENOENT;
            if (QFileInfo(percorso).isDir()) {
                codice = EISDIR;
            }
            solleva_errore_io(codice, percorso);
        }
    }
    limite_parte_ =
        limite_per(static_cast<std::uint64_t>(std::max<qint64>(0, QFileInfo(percorso).size())));
    zip_error_t errore;
    zip_error_init(&errore);
    zip_source_t* sorgente =
        zip_source_file_create(QFile::encodeName(percorso).constData(), 0, -1, &errore);
    zip_error_fini(&errore);
    if (!sorgente) {
        solleva_errore_io(EIO, percorso);
    }
    apri(sorgente);
}

// Shared end of both constructors: opens `sorgente` read-only and fills nomi_ and the lower-case
// index. The destructor does not run when a constructor throws, so each failure here releases what
// it holds.
void ArchivioZip::apri(zip_source_t* sorgente) {
    zip_error_t errore;
    zip_error_init(&errore);
    zip_ = zip_open_from_source(sorgente, ZIP_RDONLY, &errore);
    if (!zip_) {
        // libzip takes the source over only when the open succeeds; after a failure it is still
        // ours to free.
        zip_source_free(sorgente);
        zip_error_fini(&errore);
        throw ZipDanneggiato("non è un archivio zip");
    }
    zip_error_fini(&errore);
    zip_int64_t n = zip_get_num_entries(zip_, 0);
    // Checked before the reserve, so a huge count in the directory does not drive an allocation.
    // Exactly 20000 entries still pass.
    if (n < 0 || n > MAX_VOCI) {
        zip_discard(zip_);
        zip_ = nullptr;
        throw ZipDanneggiato("troppe voci nell'archivio");
    }
    nomi_.reserve(static_cast<size_t>(n));
    for (zip_int64_t i = 0; i < n; ++i) {
        // A missing name becomes an empty one, so that nomi_[i] stays in step with entry i.
        const char* nome = zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        std::string s = nome ? nome : "";
        nomi_.push_back(s);
        // emplace keeps the first of two names that differ only in case: with "A.xml" at 3 and
        // "a.xml" at 7, both spellings lead to 3.
        indice_minuscolo_.emplace(minuscolo_nome(s), i);
    }
}

ArchivioZip::~ArchivioZip() {
    if (zip_) {
        zip_discard(zip_);
    }
}

std::string ArchivioZip::trova(const std::string& nome) const {
    auto it = indice_minuscolo_.find(minuscolo_nome(nome));
    if (it == indice_minuscolo_.end()) {
        return {};
    }
    return nomi_[static_cast<size_t>(it->second)];
}

// Ignores case, as trova() does, and gives -1 when there is no such entry. Nothing changes the map
// after construction, so callers need no lock.
std::int64_t ArchivioZip::indice(const std::string& nome_esatto) const {
    auto it = indice_minuscolo_.find(minuscolo_nome(nome_esatto));
    return it == indice_minuscolo_.end() ? -1 : it->second;
}

std::string ArchivioZip::leggi(const std::string& nome, std::uint64_t limite) const {
    std::string out;
    FlussoVoce flusso(*this, nome, limite);
    // Room for the size the directory records (within the limit): no growing by copies.
    out.reserve(
        static_cast<size_t>(std::min<std::uint64_t>(flusso.dimensione_dichiarata(), limite)) +
        (1 << 20));
    chiedi_pagine_grandi(out.data(), out.capacity());
    // Each round widens the string by 1 MiB before it knows whether data is left; the extra
    // megabyte reserved above lets the final round do so without reallocating.
    while (flusso.leggi_altro(out, 1 << 20)) {
    }
    return out;
}

// Finds the entry, refuses what must not be read and chooses between raw reading and libzip's
// decompression. The stricter of the caller's limit and the archive's applies. The lock covers
// stat and open, as both use the shared package.
FlussoVoce::FlussoVoce(const ArchivioZip& archivio, const std::string& nome, std::uint64_t limite)
    : blocco_(archivio.blocco()), limite_(std::min(limite, archivio.limite_parte())) {
    std::int64_t i = archivio.indice(nome);
    std::lock_guard<std::mutex> l(blocco_);
    if (i < 0) {
        throw ZipDanneggiato("manca la parte " + nome);
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archivio.grezzo(), static_cast<zip_uint64_t>(i), 0, &st) != 0) {
        throw ZipDanneggiato("voce illeggibile " + nome);
    }
    // Refuses an entry that declares too much before reading any of it. One that declares less
    // than it holds is caught by the running total in the read methods.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limite_) {
        throw ZipDanneggiato(std::string(PARTE_TROPPO_GRANDE) + " " + nome);
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        throw ZipDanneggiato("file protetto da password");
    }
    // Deflated and stored entries, nearly all there are, are read as stored and inflated
    // here; the checks libzip makes at the end (checksum, size) are made here too.
    grezzo_ = (st.valid & ZIP_STAT_COMP_METHOD) &&
              (st.comp_method == ZIP_CM_DEFLATE || st.comp_method == ZIP_CM_STORE);
    deflate_ = grezzo_ && st.comp_method == ZIP_CM_DEFLATE;
    ha_crc_ = (st.valid & ZIP_STAT_CRC) != 0;
    crc_atteso_ = st.crc;
    ha_dimensione_ = (st.valid & ZIP_STAT_SIZE) != 0;
    dimensione_attesa_ = st.size;
    // ZIP_FL_COMPRESSED asks for the bytes as stored, so libzip neither inflates nor checks them;
    // with 0 it does both.
    file_ = zip_fopen_index(archivio.grezzo(), static_cast<zip_uint64_t>(i),
                            grezzo_ ? ZIP_FL_COMPRESSED : 0);
    if (!file_) {
        throw ZipDanneggiato("voce illeggibile " + nome);
    }
    if (deflate_) {
        inflate_ = std::make_unique<inflate_state>();
        isal_inflate_init(inflate_.get());
        ingresso_.resize(256 << 10);
    }
}

// Closing uses the shared package, so it takes the lock as well. The archive must outlive the
// stream.
FlussoVoce::~FlussoVoce() {
    if (file_) {
        std::lock_guard<std::mutex> l(blocco_);
        zip_fclose(file_);
    }
}

void FlussoVoce::verifica_fine() {
    if ((ha_crc_ && crc_ != crc_atteso_) || (ha_dimensione_ && letti_ != dimensione_attesa_)) {
        throw ZipDanneggiato("dati compressi danneggiati");
    }
}

// Widens the buffer by `quanto`, fills the tail and cuts it back to what was written; a failed
// read or inflate restores the old size before throwing. The inflate state and unread input carry
// over between calls, so a chunk may end anywhere in the deflate stream.
bool FlussoVoce::leggi_grezzo(std::string& buffer, std::size_t quanto) {
    size_t prima = buffer.size();
    buffer.resize(prima + quanto);
    auto* uscita = reinterpret_cast<unsigned char*>(buffer.data() + prima);
    size_t scritti = 0;
    if (!deflate_) {
        zip_int64_t n = 0;
        {
            std::lock_guard<std::mutex> l(blocco_);
            n = zip_fread(file_, uscita, quanto);
        }
        if (n < 0) {
            buffer.resize(prima);
            throw ZipDanneggiato("dati compressi danneggiati");
        }
        scritti = static_cast<size_t>(n);
        // A short read is not taken for the end: only a read of zero bytes is, and that call
        // returns false.
        finito_ = n == 0;
    } else {
        inflate_state& st = *inflate_;
        while (scritti < quanto) {
            // Input is refilled only once it is used up, so unread bytes are not overwritten. The
            // lock is held for the read alone, which lets other entries be read while this one
            // inflates.
            if (st.avail_in == 0 && !fine_input_) {
                zip_int64_t n = 0;
                {
                    std::lock_guard<std::mutex> l(blocco_);
                    n = zip_fread(file_, ingresso_.data(), ingresso_.size());
                }
                if (n < 0) {
                    buffer.resize(prima);
                    throw ZipDanneggiato("dati compressi danneggiati");
                }
                fine_input_ = n == 0;
                st.next_in = ingresso_.data();
                st.avail_in = static_cast<std::uint32_t>(n);
            }
            const std::uint32_t disponibili_prima = st.avail_in;
            st.next_out = uscita + scritti;
            st.avail_out = static_cast<std::uint32_t>(quanto - scritti);
            int esito = isal_inflate(&st);
            if (esito < 0) {
                buffer.resize(prima);
                throw ZipDanneggiato("dati compressi danneggiati");
            }
            // avail_out started as the free room, so the difference is what this call produced:
            // 1000 wanted, 200 done and 300 unused give 500 new bytes.
            size_t nuovi = quanto - scritti - st.avail_out;
            scritti += nuovi;
            if (st.block_state == ISAL_BLOCK_FINISH) {
                finito_ = true;
                break;
            }
            // No input left, none consumed and nothing produced: another round would be identical
            // and the loop would not end.
            if (fine_input_ && st.avail_in == 0 && nuovi == 0 && disponibili_prima == st.avail_in) {
                // The compressed data ends before the deflate stream does.
                buffer.resize(prima);
                throw ZipDanneggiato("dati compressi danneggiati");
            }
        }
    }
    // Shrinking a string does not move its bytes, so `uscita` is still valid for the checksum
    // below.
    buffer.resize(prima + scritti);
    crc_ = crc32_gzip_refl(crc_, uscita, scritti);
    letti_ += scritti;
    // Comes before verifica_fine(), so an entry past the limit is reported as too large and not as
    // damaged.
    if (letti_ > limite_) {
        throw ZipDanneggiato(PARTE_TROPPO_GRANDE);
    }
    if (scritti == 0 && !finito_) {
        // Inflating needs more room than nothing: cannot happen with quanto > 0.
        finito_ = true;
    }
    if (finito_) {
        verifica_fine();
    }
    // The last bytes of a deflated entry can arrive together with its end: they are returned with
    // true, and the next call gives false.
    return scritti > 0;
}

bool FlussoVoce::leggi_altro(std::string& buffer, std::size_t quanto) {
    if (finito_) {
        return false;
    }
    if (grezzo_) {
        return leggi_grezzo(buffer, quanto);
    }
    size_t prima = buffer.size();
    buffer.resize(prima + quanto);
    zip_int64_t n = 0;
    {
        std::lock_guard<std::mutex> l(blocco_);
        n = zip_fread(file_, buffer.data() + prima, quanto);
    }
    if (n < 0) {
        buffer.resize(prima);
        throw ZipDanneggiato("dati compressi danneggiati");
    }
    buffer.resize(prima + static_cast<size_t>(n));
    letti_ += static_cast<std::uint64_t>(n);
    if (letti_ > limite_) {
        throw ZipDanneggiato(PARTE_TROPPO_GRANDE);
    }
    if (n == 0) {
        finito_ = true;
        return false;
    }
    return true;
}

// ---- deflating ----

struct Compressore::Stato {
    isal_zstream flusso;
    // ISA-L's working memory. flusso keeps a pointer into it, so it must not be resized after the
    // constructor.
    std::vector<unsigned char> livello;
    VoceCompressa voce;
    std::size_t usati = 0; // bytes of voce.dati written so far

    // The worker of aggiungi_in_parallelo: pieces waiting, spent buffers to hand back.
    std::thread lavoratore;
    // Guards coda, liberi, chiuso and errore. flusso and voce have no lock: the worker uses them
    // while it runs, the caller only after the join.
    std::mutex blocco;
    std::condition_variable segnale;
    std::deque<std::string> coda;
    std::vector<std::string> liberi;
    bool chiuso = false;
    std::exception_ptr errore;
};

Compressore::Compressore() : s_(std::make_unique<Stato>()) {
    isal_deflate_init(&s_->flusso);
    // Level 1 of ISA-L: about zlib's fast level in size, several times its speed.
    s_->flusso.level = 1;
    s_->livello.resize(ISAL_DEF_LVL1_DEFAULT);
    s_->flusso.level_buf = s_->livello.data();
    s_->flusso.level_buf_size = static_cast<std::uint32_t>(s_->livello.size());
    s_->flusso.flush = NO_FLUSH;
    s_->flusso.end_of_stream = 0;
}

Compressore::~Compressore() {
    ferma_lavoratore();
}

// Asks the worker to stop and waits for it. Queued pieces are not lost, as the loop leaves only on
// an empty queue. Without a running worker it does nothing, so finisci() and the destructor can
// both call it.
void Compressore::ferma_lavoratore() {
    if (!s_->lavoratore.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> l(s_->blocco);
        s_->chiuso = true;
    }
    s_->segnale.notify_all();
    s_->lavoratore.join();
}

void Compressore::ciclo_lavoratore() {
    Stato& s = *s_;
    for (;;) {
        std::string pezzo;
        {
            std::unique_lock<std::mutex> l(s.blocco);
            s.segnale.wait(l, [&] { return !s.coda.empty() || s.chiuso; });
            if (s.coda.empty()) {
                return;
            }
            pezzo = std::move(s.coda.front());
            s.coda.pop_front();
        }
        s.segnale.notify_all();
        bool fallito = false;
        {
            std::lock_guard<std::mutex> l(s.blocco);
            fallito = s.errore != nullptr;
        }
        // After a failure later pieces are taken and dropped: the queue still drains and the
        // thread can end, while the stream is not continued past a gap.
        if (!fallito) {
            try {
                aggiungi(pezzo);
            } catch (...) {
                std::lock_guard<std::mutex> l(s.blocco);
                // An exception leaving the thread would end the program; it is kept here for the
                // caller's thread to raise.
                s.errore = std::current_exception();
            }
        }
        pezzo.clear();
        {
            std::lock_guard<std::mutex> l(s.blocco);
            s.liberi.push_back(std::move(pezzo));
        }
        s.segnale.notify_all();
    }
}

void Compressore::aggiungi_in_parallelo(std::string& pezzo) {
    Stato& s = *s_;
    if (!s.lavoratore.joinable()) {
        s.lavoratore = std::thread([this] { ciclo_lavoratore(); });
    }
    std::string libero;
    {
        std::unique_lock<std::mutex> l(s.blocco);
        // A few pieces ahead at most: memory stays bounded when deflating is the slower.
        s.segnale.wait(l, [&] { return s.coda.size() < 3 || s.errore; });
        if (s.errore) {
            std::rethrow_exception(s.errore);
        }
        s.coda.push_back(std::move(pezzo));
        if (!s.liberi.empty()) {
            libero = std::move(s.liberi.back());
            s.liberi.pop_back();
        }
    }
    s.segnale.notify_all();
    pezzo = std::move(libero);
    pezzo.clear();
}

// Deflates onto the end of voce.dati and keeps the checksum and size of the plain bytes. The do
// loop runs once even for n = 0, which is how finisci() ends the stream without new data.
void Compressore::comprimi(const unsigned char* dati, std::size_t n, bool ultimo) {
    isal_zstream& z = s_->flusso;
    std::string& out = s_->voce.dati;
    // Pieces are given to ISA-L a few megabytes at a time (its counters are 32 bits).
    constexpr std::size_t PASSO = 16u << 20;
    do {
        std::size_t pezzo = std::min(n, PASSO);
        z.next_in = const_cast<unsigned char*>(dati);
        z.avail_in = static_cast<std::uint32_t>(pezzo);
        // Only the final step may end the stream: 40 MiB go in as 16, 16 and 8, and the flag is
        // set with the 8.
        z.end_of_stream = ultimo && pezzo == n ? 1 : 0;
        for (;;) {
            // The output grows by doubling and is cut to size at the end: no filling of
            // room that is never used.
            std::size_t serve = pezzo / 4 + (64u << 10);
            if (out.size() - s_->usati < serve) {
                out.resize(std::max(out.size() * 2, s_->usati + serve));
            }
            std::size_t spazio = std::min<std::size_t>(out.size() - s_->usati, PASSO);
            z.next_out = reinterpret_cast<unsigned char*>(out.data() + s_->usati);
            z.avail_out = static_cast<std::uint32_t>(spazio);
            if (isal_deflate(&z) != COMP_OK) {
                throw std::runtime_error("compressione non riuscita");
            }
            s_->usati += spazio - z.avail_out;
            // Mid-stream it is enough that the input is taken. At the end ISA-L may still hold
            // output, so the loop runs until the state says the stream is closed.
            bool fatto =
                z.avail_in == 0 && (!z.end_of_stream || z.internal_state.state == ZSTATE_END);
            if (fatto) {
                break;
            }
        }
        s_->voce.crc = crc32_gzip_refl(s_->voce.crc, dati, pezzo);
        s_->voce.dimensione += pezzo;
        dati += pezzo;
        n -= pezzo;
    } while (n > 0);
}

void Compressore::aggiungi(std::string_view pezzo) {
    if (!pezzo.empty()) {
        comprimi(reinterpret_cast<const unsigned char*>(pezzo.data()), pezzo.size(), false);
    }
}

// Joining first leaves this thread alone with the stream and with errore, so neither needs the
// lock.
VoceCompressa Compressore::finisci() {
    ferma_lavoratore();
    if (s_->errore) {
        std::rethrow_exception(s_->errore);
    }
    comprimi(nullptr, 0, true);
    s_->voce.dati.resize(s_->usati);
    return std::move(s_->voce);
}

ScrittoreZip::ScrittoreZip(const QString& percorso) : percorso_(percorso) {
    controlla_guasto(OperazioneFile::Apertura, percorso);
    int errore = 0;
    zip_ = zip_open(QFile::encodeName(percorso).constData(), ZIP_CREATE | ZIP_TRUNCATE, &errore);
    if (!zip_) {
        // errno explains the failure only when libzip could not open a file; other failures, and
        // an errno of 0, become EIO.
        int codice = errore == ZIP_ER_OPEN || errore == ZIP_ER_TMPOPEN ? errno : EIO;
        solleva_errore_io(codice ? codice : EIO, percorso);
    }
}

ScrittoreZip::~ScrittoreZip() {
    if (zip_) {
        zip_discard(zip_);
    }
}

// The lookup ignores case, but the new entry is called `nome` as given. An entry already added
// under that name is replaced.
void ScrittoreZip::copia(const ArchivioZip& origine, const std::string& nome) {
    std::int64_t i = origine.indice(nome);
    zip_source_t* s = i < 0 ? nullptr
                            : zip_source_zip(zip_, origine.grezzo(), static_cast<zip_uint64_t>(i),
                                             ZIP_FL_COMPRESSED, 0, -1);
    if (!s) {
        throw ZipDanneggiato("voce illeggibile " + nome);
    }
    if (zip_file_add(zip_, nome.c_str(), s, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(s);
        throw ZipDanneggiato("voce non copiabile " + nome);
    }
}

namespace {

// A libzip source giving a part deflated beforehand: libzip writes it as it is, as it does
// with the entries copied from another package.
struct SorgenteCompressa {
    const VoceCompressa* voce = nullptr;
    zip_uint64_t posizione = 0;
    time_t ora = 0;
    zip_error_t errore;
};

// Serves libzip's commands for one deflated part. At the end of the data `resto` is 0, and a read
// of 0 bytes tells libzip to stop.
zip_int64_t sorgente_compressa(void* dati_utente, void* dati, zip_uint64_t lunghezza,
                               zip_source_cmd_t comando) {
    auto* s = static_cast<SorgenteCompressa*>(dati_utente);
    switch (comando) {
    case ZIP_SOURCE_OPEN:
        s->posizione = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        zip_uint64_t resto = s->voce->dati.size() - s->posizione;
        zip_uint64_t n = std::min(lunghezza, resto);
        std::memcpy(dati, s->voce->dati.data() + s->posizione, n);
        s->posizione += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, dati, lunghezza, &s->errore);
        if (!st) {
            return -1;
        }
        zip_stat_init(st);
        // Declaring deflate together with both sizes and the checksum lets libzip write the bytes
        // unchanged. size and crc describe the plain text, comp_size the deflated bytes.
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                    ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
        st->size = s->voce->dimensione;
        st->comp_size = s->voce->dati.size();
        st->comp_method = ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        st->crc = s->voce->crc;
        st->mtime = s->ora;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->errore, dati, lunghezza);
    case ZIP_SOURCE_FREE:
        // Releases the state made in aggiungi_compressa(); the deflated bytes belong to compresse_
        // and stay.
        zip_error_fini(&s->errore);
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&s->errore, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

void ScrittoreZip::aggiungi(const std::string& nome, std::string contenuto) {
    if (contenuto.size() > SOGLIA_COMPRESSIONE_RAPIDA) {
        // Large sheets: the fast level, in a fraction of the time of the default one.
        Compressore c;
        c.aggiungi(contenuto);
        // Frees the plain text before the deflated part is queued, so that only the latter is kept
        // until chiudi().
        contenuto = std::string();
        aggiungi_compressa(nome, c.finisci());
        return;
    }
    // Held through a pointer because libzip keeps the address of the bytes: a short string stores
    // its characters inside itself, and growth of the vector would move them.
    contenuti_.push_back(std::make_unique<std::string>(std::move(contenuto)));
    const std::string& c = *contenuti_.back();
    zip_source_t* s = zip_source_buffer(zip_, c.data(), c.size(), 0);
    if (!s) {
        throw std::bad_alloc();
    }
    zip_int64_t i = zip_file_add(zip_, nome.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (i < 0) {
        zip_source_free(s);
        throw std::runtime_error("voce non aggiunta");
    }
    zip_set_file_compression(zip_, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 6);
}

void ScrittoreZip::aggiungi_compressa(const std::string& nome, VoceCompressa voce) {
    compresse_.push_back(std::make_unique<VoceCompressa>(std::move(voce)));
    auto* dati = new SorgenteCompressa;
    dati->voce = compresse_.back().get();
    dati->ora = time(nullptr);
    zip_error_init(&dati->errore);
    zip_source_t* s = zip_source_function(zip_, sorgente_compressa, dati);
    if (!s) {
        // Until the source exists the state is ours to delete. Afterwards zip_source_free()
        // reaches it through ZIP_SOURCE_FREE, so the failure below must not delete it again.
        zip_error_fini(&dati->errore);
        delete dati;
        throw std::bad_alloc();
    }
    if (zip_file_add(zip_, nome.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(s);
        throw std::runtime_error("voce non aggiunta");
    }
}

void ScrittoreZip::chiudi() {
    controlla_guasto(OperazioneFile::Scrittura, percorso_);
    if (zip_close(zip_) != 0) {
        zip_error_t* e = zip_get_error(zip_);
        // Read before the discard, since the error is freed along with the package. A failed close
        // leaves the package open, hence the discard.
        int codice = zip_error_code_system(e);
        if (zip_error_system_type(e) != ZIP_ET_SYS || codice == 0) {
            codice = EIO;
        }
        zip_discard(zip_);
        zip_ = nullptr;
        contenuti_.clear();
        compresse_.clear();
        solleva_errore_io(codice, percorso_);
    }
    // A successful close has freed the package; a null pointer keeps the destructor from
    // discarding it again.
    zip_ = nullptr;
    contenuti_.clear();
    compresse_.clear();
}

} // namespace xlsx_interno
