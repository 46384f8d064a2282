#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Throws the ErroreFile of a truncated or damaged legacy file.
[[noreturn]] void file_xls_danneggiato();

// Reader of the compound-file container in which legacy Office documents keep their
// streams. Everything it reads comes from untrusted files: every offset, size and
// sector chain is checked against the file before use, and chains that loop back on
// themselves are refused, so a damaged file gives ErroreFile and never a crash or a hang.
class FileComposto {
public:
    // Parses the container's header, allocation tables and directory.
    // Raises ErroreFile (Italian text) when the data is not a compound file or is damaged.
    explicit FileComposto(QByteArray dati);

    // True when the data begins with the compound-file signature.
    static bool ha_firma(const QByteArray& dati);

    // The content of the first stream with this name (compared without regard to case),
    // or nothing when no stream has it. Raises ErroreFile when its sectors are damaged.
    // The content may point into this object's data: keep the object while using it.
    std::optional<QByteArray> flusso(const QString& nome) const;

    // Names of every stream of the container, in directory order.
    std::vector<QString> nomi_flussi() const;

private:
    struct Voce {
        QString nome;
        std::uint8_t tipo = 0;
        std::uint32_t primo_settore = 0;
        std::uint64_t dimensione = 0;
    };

    QByteArray dati_;
    std::uint32_t dim_settore_ = 512;
    std::uint32_t dim_mini_settore_ = 64;
    std::uint32_t soglia_mini_ = 4096;
    std::uint64_t settori_nel_file_ = 0;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> mini_fat_;
    std::vector<Voce> voci_;
    QByteArray mini_flusso_;

    // The bytes of a chain in the main allocation table, cut to `dimensione` bytes
    // (or whole when `dimensione` is empty).
    QByteArray leggi_catena(std::uint32_t primo, std::optional<std::uint64_t> dimensione) const;
    std::optional<QByteArray> catena_contigua(std::uint32_t primo, std::uint64_t dimensione) const;
    QByteArray leggi_catena_mini(std::uint32_t primo, std::uint64_t dimensione) const;
    QByteArray leggi_voce(const Voce& voce) const;
};
