#include "piattaforma/xlsx/archivio_zip.h"

#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace xlsx_interno {

namespace {

std::string minuscolo(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

} // namespace

ArchivioZip::ArchivioZip(QByteArray dati) : dati_(std::move(dati)) {
    zip_error_t errore;
    zip_error_init(&errore);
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
        QFile prova(percorso);
        if (!prova.open(QIODevice::ReadOnly)) {
            int codice = QFile::exists(percorso) ? EACCES : ENOENT;
            if (QFileInfo(percorso).isDir()) {
                codice = EISDIR;
            }
            solleva_errore_io(codice, percorso);
        }
    }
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

void ArchivioZip::apri(zip_source_t* sorgente) {
    zip_error_t errore;
    zip_error_init(&errore);
    zip_ = zip_open_from_source(sorgente, ZIP_RDONLY, &errore);
    if (!zip_) {
        zip_source_free(sorgente);
        zip_error_fini(&errore);
        throw ZipDanneggiato("non è un archivio zip");
    }
    zip_error_fini(&errore);
    zip_int64_t n = zip_get_num_entries(zip_, 0);
    if (n < 0 || n > MAX_VOCI) {
        zip_discard(zip_);
        zip_ = nullptr;
        throw ZipDanneggiato("troppe voci nell'archivio");
    }
    nomi_.reserve(static_cast<size_t>(n));
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* nome = zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        std::string s = nome ? nome : "";
        nomi_.push_back(s);
        indice_minuscolo_.emplace(minuscolo(s), i);
    }
}

ArchivioZip::~ArchivioZip() {
    if (zip_) {
        zip_discard(zip_);
    }
}

std::string ArchivioZip::trova(const std::string& nome) const {
    auto it = indice_minuscolo_.find(minuscolo(nome));
    if (it == indice_minuscolo_.end()) {
        return {};
    }
    return nomi_[static_cast<size_t>(it->second)];
}

std::int64_t ArchivioZip::indice(const std::string& nome_esatto) const {
    auto it = indice_minuscolo_.find(minuscolo(nome_esatto));
    return it == indice_minuscolo_.end() ? -1 : it->second;
}

std::string ArchivioZip::leggi(const std::string& nome, std::uint64_t limite) const {
    std::string out;
    FlussoVoce flusso(*this, nome, limite);
    while (flusso.leggi_altro(out, 1 << 20)) {
    }
    return out;
}

FlussoVoce::FlussoVoce(const ArchivioZip& archivio, const std::string& nome, std::uint64_t limite)
    : limite_(limite) {
    std::int64_t i = archivio.indice(nome);
    if (i < 0) {
        throw ZipDanneggiato("manca la parte " + nome);
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archivio.grezzo(), static_cast<zip_uint64_t>(i), 0, &st) != 0) {
        throw ZipDanneggiato("voce illeggibile " + nome);
    }
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limite_) {
        throw ZipDanneggiato("parte troppo grande " + nome);
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        throw ZipDanneggiato("file protetto da password");
    }
    file_ = zip_fopen_index(archivio.grezzo(), static_cast<zip_uint64_t>(i), 0);
    if (!file_) {
        throw ZipDanneggiato("voce illeggibile " + nome);
    }
}

FlussoVoce::~FlussoVoce() {
    if (file_) {
        zip_fclose(file_);
    }
}

bool FlussoVoce::leggi_altro(std::string& buffer, std::size_t quanto) {
    if (finito_) {
        return false;
    }
    size_t prima = buffer.size();
    buffer.resize(prima + quanto);
    zip_int64_t n = zip_fread(file_, buffer.data() + prima, quanto);
    if (n < 0) {
        buffer.resize(prima);
        throw ZipDanneggiato("dati compressi danneggiati");
    }
    buffer.resize(prima + static_cast<size_t>(n));
    letti_ += static_cast<std::uint64_t>(n);
    if (letti_ > limite_) {
        throw ZipDanneggiato("parte troppo grande");
    }
    if (n == 0) {
        finito_ = true;
        return false;
    }
    return true;
}

ScrittoreZip::ScrittoreZip(const QString& percorso) : percorso_(percorso) {
    controlla_guasto(OperazioneFile::Apertura, percorso);
    int errore = 0;
    zip_ = zip_open(QFile::encodeName(percorso).constData(), ZIP_CREATE | ZIP_TRUNCATE, &errore);
    if (!zip_) {
        int codice = errore == ZIP_ER_OPEN || errore == ZIP_ER_TMPOPEN ? errno : EIO;
        solleva_errore_io(codice ? codice : EIO, percorso);
    }
}

ScrittoreZip::~ScrittoreZip() {
    if (zip_) {
        zip_discard(zip_);
    }
}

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

void ScrittoreZip::aggiungi(const std::string& nome, std::string contenuto) {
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
    // Fast deflate: large sheets are written in a fraction of the time of the default level,
    // for a file a little larger.
    zip_set_file_compression(zip_, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE,
                             c.size() > (1u << 20) ? 1 : 6);
}

void ScrittoreZip::chiudi() {
    controlla_guasto(OperazioneFile::Scrittura, percorso_);
    if (zip_close(zip_) != 0) {
        zip_error_t* e = zip_get_error(zip_);
        int codice = zip_error_code_system(e);
        if (zip_error_system_type(e) != ZIP_ET_SYS || codice == 0) {
            codice = EIO;
        }
        zip_discard(zip_);
        zip_ = nullptr;
        contenuti_.clear();
        solleva_errore_io(codice, percorso_);
    }
    zip_ = nullptr;
    contenuti_.clear();
}

} // namespace xlsx_interno
