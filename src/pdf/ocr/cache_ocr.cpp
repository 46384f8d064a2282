/*
 * Keeps PDFs with recognised text in a cache folder, each beside a JSON meta file that tells what
 * the run did. trova_in_cache finds an entry by the fingerprint of its source; for a new one,
 * prenota_in_cache gives the place, the caller puts the PDF there, and completa_in_cache records
 * the meta. aggiorna_riparazione_cache later repairs an existing entry and rewrites its meta. Page
 * indices start at 0 in the code and at 1 in the meta file.
 */
#include "pdf/ocr/cache_ocr.h"

#include "pdf/documento/impronta_file.h"
#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/scrittura_pdf.h"
#include "pdf/ocr/pagine_ocr.h"
#include "piattaforma/scrittura_atomica.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cmath>
#include <cstdint>
#include <set>

namespace {

// A sibling name no other run uses: two instances of the program may write one entry at once.
QString fratello_unico(const QString& destinazione, const QString& estensione) {
    // The destination's full name comes first, so the sibling lies in the same folder and differs
    // only by 12 random hexadecimal digits and the extension.
    return destinazione + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128).left(12) +
           estensione;
}

// A whole number of a meta value: empty counts 0, anything else that is no number is nothing.
std::optional<int64_t> intero_meta(const Json& v) {
    // Null and blank text count 0, 3.9 is cut to 3 and " 12 " gives 12, while true, a list or
    // "abc" give nothing.
    if (v.is_null()) {
        return 0;
    }
    if (v.is_number_integer()) {
        return v.get<int64_t>();
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        return std::isfinite(d) ? std::optional<int64_t>(static_cast<int64_t>(d)) : std::nullopt;
    }
    if (v.is_string()) {
        const QString t = da_json(v.get<std::string>()).trimmed();
        if (t.isEmpty()) {
            return 0;
        }
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        return ok ? std::optional<int64_t>(n) : std::nullopt;
    }
    return std::nullopt;
}

Json lista_pagine(const std::vector<int>& indici) {
    Json lista = Json::array();
    for (int i : indici) {
        lista.push_back(i + 1);
    }
    return lista;
}

// The meta keys an entry's repair sets: the pages of `riconosciute` the repair rewrote
// (`riparate`, ascending, once each), those left with OCR text only, and the repair's version.
Json meta_riparazione(const std::vector<int>& riconosciute, const std::vector<int>& riparate) {
    const std::set<int> insieme(riparate.begin(), riparate.end());
    std::vector<int> solo_ocr;
    for (int p : riconosciute) {
        if (!insieme.count(p)) {
            solo_ocr.push_back(p);
        }
    }
    return {{"pagine_riparate", lista_pagine({insieme.begin(), insieme.end()})},
            {"pagine_solo_ocr", lista_pagine(solo_ocr)},
            {"versione_riparazione", VERSIONE_RIPARAZIONE}};
}

// The pages an entry recognised, chosen again on its source: only as many as its meta file
// says it recognised, since an entry cut at the page cap lists no page beyond it.
std::vector<int> pagine_riconosciute(const SceltaPagineOcr& scelta, const Json& meta) {
    // If 40 pages are chosen and the meta says 25, the first 25 remain. This relies on the choice
    // listing pages in the order the run took them. A missing, unreadable, negative or larger
    // count leaves the choice whole.
    std::vector<int> scelte = scelta.pagine;
    if (meta.contains("pagine_ocr")) {
        if (const auto fatte = intero_meta(meta["pagine_ocr"]);
            fatte && *fatte >= 0 && static_cast<size_t>(*fatte) < scelte.size()) {
            scelte.resize(static_cast<size_t>(*fatte));
        }
    }
    return scelte;
}

// Repairs the broken pages of `scelte` in the cached copy, saved again only when a page changed;
// the pages repaired.
std::vector<int> ripara_in_cache(DocumentoPDF& documento, const SceltaPagineOcr& scelta,
                                 const std::vector<int>& scelte, const QString& pdf_in_cache,
                                 const RiparaPagineRotte& ripara) {
    std::vector<int> da_riparare;
    for (int p : scelte) {
        // Only pages that were both recognised and listed in scartate are handed to the repair.
        if (scelta.scartate.count(p)) {
            da_riparare.push_back(p);
        }
    }
    // Returning here spares opening the cached copy when there is no repair function or no page to
    // repair.
    if (!ripara || da_riparare.empty()) {
        return {};
    }
    const std::unique_ptr<DocumentoPDF> copia = DocumentoPDF::apri(pdf_in_cache);
    std::vector<int> riparate = ripara_senza_errori(ripara, documento, *copia, da_riparare);
    // An unchanged copy needs no rewriting.
    if (!riparate.empty()) {
        salva_pdf(*copia, pdf_in_cache, fratello_unico(pdf_in_cache, QStringLiteral(".rip.tmp")));
    }
    return riparate;
}

} // namespace

std::optional<VoceCacheOcr> trova_in_cache(const QString& cartella, const QString& percorso,
                                           int max_pagine) {
    const std::optional<QString> pdf = percorso_in_cache(percorso, cartella);
    if (!pdf) {
        return std::nullopt;
    }
    // A missing or unreadable meta file gives an empty object, which cache_incompleta does not
    // treat as incomplete, so such an entry is still used.
    VoceCacheOcr voce{*pdf, leggi_meta(*pdf)};
    // An entry that recognised all a run may is complete, whatever it skipped.
    if (cache_incompleta(voce.meta, max_pagine)) {
        return std::nullopt;
    }
    return voce;
}

PostoCacheOcr prenota_in_cache(const QString& cartella, const QString& percorso) {
    const QString impronta = impronta_file(percorso);
    crea_cartelle(cartella);
    PostoCacheOcr posto;
    // Without a fingerprint of the file, the name comes from its path. percorso_in_cache does not
    // look for such names, so the entry serves the current run and is not found again.
    posto.pdf = QDir(cartella).filePath(
        nome_in_cache(impronta.isEmpty() ? impronta_percorso(percorso) : impronta));
    posto.fratello = fratello_unico(posto.pdf, QStringLiteral(".tmp"));
    return posto;
}

Json completa_in_cache(const PostoCacheOcr& posto, const std::vector<int>& riconosciute,
                       const std::vector<int>& riparate, int saltate,
                       const std::vector<int>& illeggibili,
                       const std::vector<std::pair<int, int>>& girate) {
    Json meta = meta_riparazione(riconosciute, riparate);
    meta["pagine_saltate"] = saltate;
    meta["pagine_ocr"] = static_cast<int>(riconosciute.size());
    // This key and the next are written only when they have content, so their absence means no
    // such page.
    if (!illeggibili.empty()) {
        meta["pagine_illeggibili"] = lista_pagine(illeggibili);
    }
    if (!girate.empty()) {
        Json lista = Json::array();
        for (const auto& [indice, quarto] : girate) {
            // Each entry pairs the page, counted from 1, with its quarter value as given.
            lista.push_back(Json::array({indice + 1, quarto}));
        }
        meta["pagine_girate"] = std::move(lista);
    }
    // Errors in saving do not come back from this call, so the returned meta describes the run
    // even if the file was not written.
    salva_meta(posto.pdf, meta);
    return meta;
}

std::pair<QString, Json> aggiorna_riparazione_cache(const QString& sorgente,
                                                    const QString& pdf_in_cache, Json info,
                                                    const RiparaPagineRotte& ripara) {
    // Without the PDF library no page can be examined, so the entry and its info go back
    // unchanged.
    if (!libreria_pdf()) {
        return {pdf_in_cache, info};
    }
    const std::unique_ptr<DocumentoPDF> documento = DocumentoPDF::apri(sorgente);
    const SceltaPagineOcr scelta = pagine_da_ocr(*documento, true);
    // Read before anything is saved: its page count limits the choice below, and its run data are
    // carried into the new meta.
    const Json vecchio = leggi_meta(pdf_in_cache);
    const std::vector<int> scelte = pagine_riconosciute(scelta, vecchio);
    const std::vector<int> riparate =
        ripara_in_cache(*documento, scelta, scelte, pdf_in_cache, ripara);
    Json meta = meta_riparazione(scelte, riparate);
    // These keys describe the recognition and not the repair, so they pass over unchanged, and one
    // absent before stays absent. Losing the skipped count would make a partial entry look
    // complete to cache_incompleta.
    for (const char* chiave :
         {"pagine_saltate", "pagine_ocr", "pagine_illeggibili", "pagine_girate"}) {
        if (vecchio.contains(chiave)) {
            meta[chiave] = vecchio[chiave];
        }
    }
    // Saved after the repair, so if that raises an error the old meta stays, with its old repair
    // version.
    salva_meta(pdf_in_cache, meta);
    sovrapponi_meta(info, meta);
    return {pdf_in_cache, info};
}

// Replaces whole values key by key, without merging nested ones; keys found only in info stay.
void sovrapponi_meta(Json& info, const Json& meta) {
    if (!meta.is_object()) {
        return;
    }
    for (const auto& [chiave, valore] : meta.items()) {
        info[chiave] = valore;
    }
}

// The version is part of the name, so raising VERSIONE_OCR makes lookups pass over the entries
// written before.
QString nome_in_cache(const QString& impronta) {
    return impronta + QStringLiteral("_v%1.pdf").arg(VERSIONE_OCR);
}

// Hashes the text of the path and not the content, so the same path gives the same 24 digits even
// after the file changes.
QString impronta_percorso(const QString& percorso) {
    return QString::fromLatin1(
               QCryptographicHash::hash(percorso.toUtf8(), QCryptographicHash::Sha1).toHex())
        .left(24);
}

std::optional<QString> percorso_in_cache(const QString& percorso, const QString& cartella_cache) {
    const QString impronta = impronta_file(percorso);
    if (impronta.isEmpty()) {
        return std::nullopt;
    }
    const QString candidato = QDir(cartella_cache).filePath(nome_in_cache(impronta));
    // A folder that happens to bear the name counts as a miss.
    if (!QFileInfo(candidato).isFile()) {
        return std::nullopt;
    }
    return candidato;
}

bool cache_incompleta(const Json& meta, int max_pagine) {
    if (!meta.is_object() || !meta.contains("pagine_saltate")) {
        return false;
    }
    const std::optional<int64_t> saltate = intero_meta(meta["pagine_saltate"]);
    const std::optional<int64_t> fatte =
        meta.contains("pagine_ocr") ? intero_meta(meta["pagine_ocr"]) : std::optional<int64_t>(0);
    if (!saltate || !fatte) {
        return false;
    }
    // Incomplete means that pages were skipped and the present cap allows more than were
    // recognised. With 10 skipped and 50 recognised, a cap of 50 accepts the entry and a cap of
    // 200 has it redone.
    return *saltate > 0 && *fatte < max_pagine;
}

QString percorso_meta(const QString& pdf_in_cache) {
    return pdf_in_cache + QStringLiteral(".json");
}

// The result is an object in every case, so callers can look up keys without checking its type.
Json leggi_meta(const QString& pdf_in_cache) {
    const std::optional<Json> meta = leggi_json(percorso_meta(pdf_in_cache));
    return meta && meta->is_object() ? *meta : Json::object();
}

void salva_meta(const QString& pdf_in_cache, const Json& meta) {
    try {
        const QString destinazione = percorso_meta(pdf_in_cache);
        OpzioniJson opzioni;
        opzioni.fratello = fratello_unico(destinazione, QStringLiteral(".tmp"));
        scrivi_json(destinazione, meta, opzioni);
    } catch (...) {
        // The entry then counts as lacking a repair version and is brought up to date later.
    }
}
