#pragma once

// The OCR cache: the searchable copies already made, kept under their source file's content
// fingerprint, so the same content is never recognised twice. A run asks it for an entry
// (trova_in_cache), and when there is none it reserves the entry's place (prenota_in_cache),
// writes the copy there itself and completes the entry with its meta file (completa_in_cache).
// An entry made by an older broken-font repair is repaired again in place, without a new
// recognition (aggiorna_riparazione_cache).
//
// An entry is the copy, "<fingerprint>_v17.pdf", and its meta file, the copy's path with ".json"
// appended. Entries are never deleted; a new OCR version simply gives new names. Every file goes
// to a sibling of a name no other run uses, then replaces its target: two instances of the
// program may write one entry at once.

#include "core/salvataggi.h"
#include "pdf/ocr/riparazione_font.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The cache's folder inside the private temporary folder.
inline const QString CARTELLA_CACHE_OCR = QStringLiteral("Velmora_ocr");
// In the cached copy's name: a new version leaves older entries unreachable.
inline constexpr int VERSIONE_OCR = 31;

// An entry found: the cached copy and its meta map (empty when the meta file is missing or
// unreadable).
struct VoceCacheOcr {
    QString pdf;
    Json meta;
};

// The entry of the file at `percorso` in `cartella`, found by the file's content: nothing when
// there is none (or the file cannot be fingerprinted), and nothing for an entry that is
// incomplete for a run that may recognise `max_pagine` pages (cache_incompleta), which such a
// run makes again.
std::optional<VoceCacheOcr> trova_in_cache(const QString& cartella, const QString& percorso,
                                           int max_pagine);

// The place of a new entry: the copy's path and the sibling it is written through.
struct PostoCacheOcr {
    QString pdf;
    QString fratello;
};

// Reserves the place of the entry of the file at `percorso` in `cartella`, creating the folder:
// named by the file's fingerprint, or for a file that has none by its path's
// (impronta_percorso; never found again, since the lookup needs a fingerprint). Raises when the
// folder cannot be created.
PostoCacheOcr prenota_in_cache(const QString& cartella, const QString& percorso);

// Completes the entry whose copy was written at `posto`: its meta file lists the pages with a
// repaired text and those with OCR text only (numbered from 1, of `riconosciute`, from 0), the
// repair's version, the pages skipped past the cap and those recognised, in that order; then,
// when there are any, the pages nothing was read surely on ("pagine_illeggibili", from 1) and
// those set upright with their quarter turn ("pagine_girate", [page from 1, degrees]). Gives
// the meta map; a meta file that cannot be written is left out (the entry then counts as
// lacking a repair version and is brought up to date when found).
Json completa_in_cache(const PostoCacheOcr& posto, const std::vector<int>& riconosciute,
                       const std::vector<int>& riparate, int saltate,
                       const std::vector<int>& illeggibili = {},
                       const std::vector<std::pair<int, int>>& girate = {});

// Brings the repair of a cached entry up to date without recognising again: the pages are
// chosen again on the source (broken text counted, only as many as the entry recognised), the
// repair rewrites what it can, and the meta file gets repair version 2. Gives the path and the
// information with the new keys laid over; raises when the documents cannot be read or written.
std::pair<QString, Json> aggiorna_riparazione_cache(const QString& sorgente,
                                                    const QString& pdf_in_cache, Json info,
                                                    const RiparaPagineRotte& ripara);

// Lays every key of the meta map `meta` over `info` (nothing when it is no map).
void sovrapponi_meta(Json& info, const Json& meta);

// The cached copy's path for this file's fingerprint when that copy exists; nothing otherwise
// (nothing too for a file that cannot be fingerprinted).
std::optional<QString> percorso_in_cache(const QString& percorso, const QString& cartella_cache);

// The cached copy's file name for a fingerprint: "<fingerprint>_v<VERSIONE_OCR>.pdf".
QString nome_in_cache(const QString& impronta);

// The first 24 hexadecimal digits of the SHA-1 of the path: the name of an entry for a file
// without a fingerprint.
QString impronta_percorso(const QString& percorso);

// True only for a meta map holding "pagine_saltate" whose skipped pages are > 0 while fewer than
// `max_pagine` pages were recognised; empty values count 0, a value that is no number makes the
// entry complete.
bool cache_incompleta(const Json& meta, int max_pagine);

// The meta file of a cached copy: its path with ".json" appended.
QString percorso_meta(const QString& pdf_in_cache);
// The meta map of a cached copy; an empty map on any error.
Json leggi_meta(const QString& pdf_in_cache);
// Writes the meta file (through a sibling of its own); errors are ignored.
void salva_meta(const QString& pdf_in_cache, const Json& meta);
