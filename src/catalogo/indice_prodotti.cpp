/*
 * Reads the ID, description and barcodes of the products in the working workbook and keeps them in
 * one cache for the whole process. A call compares the file's path and modification time with
 * those of the cached rows: a match returns a copy, anything else reads the workbook again and
 * replaces the cache. A failed read gives an empty list and leaves the cache as it was.
 */
#include "catalogo/archivio_anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/prezzi_codici.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

namespace {

// The working workbook's path and modification time when the index was built.
struct Firma {
    QString percorso;
    std::filesystem::file_time_type modificato;
    friend bool operator==(const Firma&, const Firma&) = default;
};

// The mutex guards both fields. The rows count only while firma has a value, and belong to that
// file state.
struct CacheIndice {
    std::mutex mutex;
    std::optional<Firma> firma;
    std::vector<ProdottoIndice> righe;
};

// Background jobs look products up too, hence the lock.
CacheIndice& cache_indice() {
    static CacheIndice c;
    return c;
}

constexpr int COL_BARCODE_PRIMA = 29;
constexpr int COL_BARCODE_ULTIMA = 31;

// Columns are 1-based and the row is 0-based: column 29 reads index 28, and a shorter row gives an
// empty text.
QString testo_colonna(const RigaValori& riga, int colonna) {
    const auto i = static_cast<std::size_t>(colonna - 1);
    return i < riga.size() ? come_testo(riga[i]).trimmed() : QString();
}

std::vector<ProdottoIndice> leggi_indice(const QString& percorso) {
    const Libro libro = apri_libro(percorso, {.modo = ModoApertura::Flusso});
    const int i = libro.indice_foglio(FOGLIO_PRODOTTI);
    if (i < 0) {
        throw std::runtime_error("nessun foglio Prodotti");
    }
    std::vector<ProdottoIndice> righe;
    LettoreRighe lettore = libro.foglio(i).righe();
    while (lettore.prossima()) {
        if (lettore.numero() == 1) {
            continue;
        }
        const RigaValori& valori = lettore.valori();
        ProdottoIndice p;
        p.id = testo_colonna(valori, 1);
        if (p.id.isEmpty()) {
            continue; // no ID, or an empty row
        }
        p.desc = testo_colonna(valori, 2);
        for (int c = COL_BARCODE_PRIMA; c <= COL_BARCODE_ULTIMA; ++c) {
            if (QString b = testo_colonna(valori, c); !b.isEmpty()) {
                p.barcode << b;
            }
        }
        righe.push_back(std::move(p));
    }
    return righe;
}

} // namespace

std::vector<ProdottoIndice> indice_prodotti_cassa() {
    const QString percorso = percorso_listino_lavoro();
    if (percorso.isEmpty() || !QFileInfo(percorso).isFile()) {
        return {};
    }
    // Taken before the read, so a file changed meanwhile no longer matches at the next call.
    std::error_code errore;
    const auto momento = std::filesystem::last_write_time(
        std::filesystem::path(QFile::encodeName(percorso).toStdString()), errore);
    if (errore) {
        return {};
    }
    const Firma firma{percorso, momento};
    CacheIndice& c = cache_indice();
    {
        std::lock_guard blocco(c.mutex);
        if (c.firma == firma) {
            return c.righe;
        }
    }
    // Read without the lock, so that a slow read does not hold up other callers.
    std::vector<ProdottoIndice> righe;
    try {
        righe = leggi_indice(percorso);
    } catch (const std::exception&) {
        return {};
    }
    std::lock_guard blocco(c.mutex);
    c.firma = firma;
    c.righe = righe;
    return righe;
}

void dimentica_indice_prodotti() {
    CacheIndice& c = cache_indice();
    std::lock_guard blocco(c.mutex);
    // The rows stay, but an empty optional equals no Firma, so the next call reads the file.
    c.firma.reset();
}
