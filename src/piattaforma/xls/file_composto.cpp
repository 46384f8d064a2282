/*
 * Parses a compound file held in memory and gives out its streams by name. The constructor's order
 * matters: header, list of allocation sectors, fat_, and only then the directory and the mini
 * table, because leggi_catena follows both of these through fat_. Later flusso finds an entry and
 * leggi_voce chooses the path by size: small streams are pieced together from mini sectors inside
 * the root entry's stream, larger ones from full sectors. Damage met on the way ends in
 * file_xls_danneggiato, which throws.
 */
#include "piattaforma/xls/file_composto.h"

#include "piattaforma/errori.h"

#include <algorithm>

namespace {

constexpr std::uint32_t FINE_CATENA = 0xFFFFFFFEu;
constexpr std::uint32_t SETTORE_LIBERO = 0xFFFFFFFFu;
// Used as an exclusive bound: from this value on, a number is a mark and not a sector.
constexpr std::uint32_t ULTIMO_SETTORE_VALIDO = 0xFFFFFFFAu;
constexpr qsizetype DIM_INTESTAZIONE = 512;
constexpr qsizetype DIM_VOCE = 128;
constexpr int VOCI_DIFAT_INTESTAZIONE = 109;

constexpr std::uint8_t TIPO_FLUSSO = 2;
constexpr std::uint8_t TIPO_RADICE = 5;

const unsigned char FIRMA[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Joins the bytes low one first, whatever the machine's byte order or the alignment. The range is
// not tested here, so the caller must know that both bytes exist; the same holds for u32 and its
// four.
std::uint16_t u16(const QByteArray& b, qsizetype i) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + i;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t u32(const QByteArray& b, qsizetype i) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + i;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

[[noreturn]] void file_xls_danneggiato() {
    throw ErroreFile(QStringLiteral("il file è troncato o danneggiato"));
}

bool FileComposto::ha_firma(const QByteArray& dati) {
    return dati.size() >= 8 &&
           std::equal(FIRMA, FIRMA + 8, reinterpret_cast<const unsigned char*>(dati.constData()));
}

FileComposto::FileComposto(QByteArray dati) : dati_(std::move(dati)) {
    if (!ha_firma(dati_)) {
        throw ErroreFile(QStringLiteral("non è un file Excel 97-2003"));
    }
    // Data with the right signature but less than a header counts as damaged, not as another kind
    // of file. The fixed header offsets read below rely on this test.
    if (dati_.size() < DIM_INTESTAZIONE) {
        file_xls_danneggiato();
    }
    const std::uint16_t versione = u16(dati_, 0x1A);
    const std::uint16_t esp_settore = u16(dati_, 0x1E);
    const std::uint16_t esp_mini = u16(dati_, 0x20);
    // Sectors are 512 or 4096 bytes; a mini sector has at least 4 bytes and is smaller than a
    // sector. The test also keeps the shifts below in range.
    if ((esp_settore != 9 && esp_settore != 12) || esp_mini < 2 || esp_mini >= esp_settore) {
        file_xls_danneggiato();
    }
    dim_settore_ = 1u << esp_settore;
    dim_mini_settore_ = 1u << esp_mini;
    soglia_mini_ = u32(dati_, 0x38);
    // The header takes the place of sector -1; a last sector cut short still counts.
    const auto dim = static_cast<std::uint64_t>(dati_.size());
    // With 512-byte sectors a file of 1300 bytes has 788 after the header, rounded up to 2
    // sectors, the second holding 276 bytes. The first case keeps the unsigned subtraction from
    // wrapping.
    settori_nel_file_ =
        dim <= dim_settore_ ? 0 : (dim - dim_settore_ + dim_settore_ - 1) / dim_settore_;

    // Sectors of the allocation table: 109 in the header, the rest in a chain of
    // extension sectors whose last slot points to the next one.
    std::vector<std::uint32_t> settori_fat;
    // Skips unused slots. Refusing more entries than the file has sectors bounds the size of fat_
    // even when the same number is repeated.
    auto aggiungi = [&](std::uint32_t s) {
        if (s >= ULTIMO_SETTORE_VALIDO) {
            return;
        }
        if (s >= settori_nel_file_ || settori_fat.size() >= settori_nel_file_) {
            file_xls_danneggiato();
        }
        settori_fat.push_back(s);
    };
    // The 109 slots of 4 bytes start at 76 and end at 512, exactly the end of the header.
    for (int i = 0; i < VOCI_DIFAT_INTESTAZIONE; ++i) {
        aggiungi(u32(dati_, 0x4C + 4 * i));
    }
    std::uint32_t difat = u32(dati_, 0x44);
    std::vector<bool> visti_difat(settori_nel_file_, false);
    const std::uint32_t per_settore = dim_settore_ / 4;
    while (difat < ULTIMO_SETTORE_VALIDO) {
        // A sector met twice means a loop in the chain; without this test the reading would not
        // end.
        if (difat >= settori_nel_file_ || visti_difat[difat]) {
            file_xls_danneggiato();
        }
        visti_difat[difat] = true;
        const qsizetype inizio = (static_cast<qsizetype>(difat) + 1) * dim_settore_;
        if (inizio + dim_settore_ > dati_.size()) {
            file_xls_danneggiato();
        }
        // A 512-byte sector has 128 slots: 127 entries, then the link read after the loop.
        for (std::uint32_t i = 0; i + 1 < per_settore; ++i) {
            aggiungi(u32(dati_, inizio + 4 * i));
        }
        difat = u32(dati_, inizio + 4 * (per_settore - 1));
    }
    if (settori_fat.empty()) {
        file_xls_danneggiato();
    }

    fat_.reserve(settori_fat.size() * per_settore);
    for (std::uint32_t s : settori_fat) {
        const qsizetype inizio = (static_cast<qsizetype>(s) + 1) * dim_settore_;
        for (std::uint32_t i = 0; i < per_settore; ++i) {
            const qsizetype pos = inizio + 4 * i;
            // Slots beyond a cut-off end are filled in as free rather than left out, so that the
            // entries of the following sectors keep their place. A chain that goes on through such
            // a slot is refused in leggi_catena.
            fat_.push_back(pos + 4 <= dati_.size() ? u32(dati_, pos) : SETTORE_LIBERO);
        }
    }

    // No size is passed for the directory, so its chain is read up to the end mark.
    const QByteArray directory = leggi_catena(u32(dati_, 0x30), std::nullopt);
    const bool versione_3 = versione == 3;
    for (qsizetype pos = 0; pos + DIM_VOCE <= directory.size(); pos += DIM_VOCE) {
        Voce voce;
        voce.tipo = static_cast<std::uint8_t>(directory[pos + 0x42]);
        // The length is in bytes and includes a closing zero: 18 gives 18 / 2 - 1 = 8 characters.
        // The cap of 64 keeps the name inside its field, and a length of 0 gives an empty name.
        const int lunghezza = std::min<int>(u16(directory, pos + 0x40), 64);
        const int caratteri = std::max(0, lunghezza / 2 - 1);
        voce.nome = QString::fromUtf16(
            reinterpret_cast<const char16_t*>(directory.constData() + pos), caratteri);
        voce.primo_settore = u32(directory, pos + 0x74);
        voce.dimensione = u32(directory, pos + 0x78);
        // In version 3 the upper half of the size is ignored, whatever it holds.
        if (!versione_3) {
            voce.dimensione |= static_cast<std::uint64_t>(u32(directory, pos + 0x7C)) << 32;
        }
        voci_.push_back(std::move(voce));
    }
    // leggi_catena_mini takes the first entry as the holder of the mini sectors, so it must be the
    // root.
    if (voci_.empty() || voci_.front().tipo != TIPO_RADICE) {
        file_xls_danneggiato();
    }

    const std::uint32_t primo_mini_fat = u32(dati_, 0x3C);
    // Without a mini table mini_fat_ stays empty, and a non-empty stream below the threshold is
    // then refused when read.
    if (primo_mini_fat < ULTIMO_SETTORE_VALIDO) {
        const QByteArray tabella = leggi_catena(primo_mini_fat, std::nullopt);
        mini_fat_.reserve(tabella.size() / 4);
        for (qsizetype pos = 0; pos + 4 <= tabella.size(); pos += 4) {
            mini_fat_.push_back(u32(tabella, pos));
        }
    }
}

// With a size, reads exactly that many bytes and does not ask for an end mark after them; a chain
// that ends sooner is damage. Without one, reads whole sectors up to the end mark.
QByteArray FileComposto::leggi_catena(std::uint32_t primo,
                                      std::optional<std::uint64_t> dimensione) const {
    QByteArray esito;
    if (dimensione) {
        // The chain can never hold more than the file; a larger size is a lie.
        if (*dimensione > static_cast<std::uint64_t>(dati_.size())) {
            file_xls_danneggiato();
        }
        if (const auto vista = catena_contigua(primo, *dimensione)) {
            return *vista;
        }
        esito.reserve(static_cast<qsizetype>(*dimensione));
    }
    std::vector<bool> visti(settori_nel_file_, false);
    std::uint32_t s = primo;
    while (!dimensione || static_cast<std::uint64_t>(esito.size()) < *dimensione) {
        if (s == FINE_CATENA && !dimensione) {
            break;
        }
        // Also catches an end mark that comes before the full size, since its value is no sector
        // of the file. Marking each sector as seen stops loops.
        if (s >= settori_nel_file_ || s >= fat_.size() || visti[s]) {
            file_xls_danneggiato();
        }
        visti[s] = true;
        const qsizetype inizio = (static_cast<qsizetype>(s) + 1) * dim_settore_;
        qsizetype quanti = dim_settore_;
        if (dimensione) {
            // A stream of 1000 bytes takes 512 from its first sector and 488 from the second.
            quanti = static_cast<qsizetype>(std::min<std::uint64_t>(
                quanti, *dimensione - static_cast<std::uint64_t>(esito.size())));
        }
        // Only the bytes needed must exist, so a last sector cut short is accepted when the stream
        // ends before the cut.
        if (dati_.size() - inizio < quanti) {
            file_xls_danneggiato();
        }
        esito.append(dati_.constData() + inizio, quanti);
        s = fat_[s];
    }
    return esito;
}

std::optional<QByteArray> FileComposto::catena_contigua(std::uint32_t primo,
                                                        std::uint64_t dimensione) const {
    // Writers usually store a stream in consecutive sectors: then it is read in place,
    // without copying it (the file's data stays alive as long as this object).
    const std::uint64_t settori = (dimensione + dim_settore_ - 1) / dim_settore_;
    // Nothing is returned here instead of an error: leggi_catena then follows the chain step by
    // step and judges it itself.
    if (settori == 0 || primo >= settori_nel_file_ || primo + settori > settori_nel_file_ ||
        primo + settori > fat_.size()) {
        return std::nullopt;
    }
    // Tests only the links between the sectors used: for 1000 bytes from sector 5, fat_[5] must be
    // 6, while fat_[6] is not looked at.
    for (std::uint64_t i = 0; i + 1 < settori; ++i) {
        if (fat_[primo + i] != primo + i + 1) {
            return std::nullopt;
        }
    }
    const qsizetype inizio = (static_cast<qsizetype>(primo) + 1) * dim_settore_;
    if (inizio + static_cast<qsizetype>(dimensione) > dati_.size()) {
        return std::nullopt;
    }
    return QByteArray::fromRawData(dati_.constData() + inizio, static_cast<qsizetype>(dimensione));
}

QByteArray FileComposto::leggi_catena_mini(std::uint32_t primo, std::uint64_t dimensione) const {
    const Voce& radice = voci_.front();
    // The root entry's stream is the space that mini sectors are cut from; its own chain runs
    // through the main table.
    const QByteArray mini = leggi_catena(radice.primo_settore, radice.dimensione);
    QByteArray esito;
    // Reserves no more than the mini sectors can hold, whatever size the entry declares.
    esito.reserve(static_cast<qsizetype>(std::min<std::uint64_t>(dimensione, mini.size())));
    std::vector<bool> visti(mini_fat_.size(), false);
    std::uint32_t s = primo;
    while (static_cast<std::uint64_t>(esito.size()) < dimensione) {
        if (s >= mini_fat_.size() || visti[s]) {
            file_xls_danneggiato();
        }
        visti[s] = true;
        // Mini sectors count from the start of that stream, with no header before them: number 3
        // of 64 bytes starts at 192.
        const qsizetype inizio = static_cast<qsizetype>(s) * dim_mini_settore_;
        const qsizetype quanti = static_cast<qsizetype>(std::min<std::uint64_t>(
            dim_mini_settore_, dimensione - static_cast<std::uint64_t>(esito.size())));
        if (inizio + quanti > mini.size()) {
            file_xls_danneggiato();
        }
        esito.append(mini.constData() + inizio, quanti);
        s = mini_fat_[s];
    }
    return esito;
}

QByteArray FileComposto::leggi_voce(const Voce& voce) const {
    // An empty stream is answered before its first sector is looked at, as that number need not be
    // valid.
    if (voce.dimensione == 0) {
        return {};
    }
    // A stream exactly as long as the threshold is in full sectors: with 4096, size 4095 goes to
    // the mini path and 4096 does not.
    if (voce.dimensione < soglia_mini_) {
        return leggi_catena_mini(voce.primo_settore, voce.dimensione);
    }
    return leggi_catena(voce.primo_settore, voce.dimensione);
}

std::optional<QByteArray> FileComposto::flusso(const QString& nome) const {
    for (const Voce& voce : voci_) {
        // Entries of another type are passed over even when the name matches. An existing but
        // empty stream gives an empty array, not nothing.
        if (voce.tipo == TIPO_FLUSSO && voce.nome.compare(nome, Qt::CaseInsensitive) == 0) {
            return leggi_voce(voce);
        }
    }
    return std::nullopt;
}

std::vector<QString> FileComposto::nomi_flussi() const {
    std::vector<QString> nomi;
    for (const Voce& voce : voci_) {
        if (voce.tipo == TIPO_FLUSSO) {
            nomi.push_back(voce.nome);
        }
    }
    return nomi;
}
