#pragma once

// The recognition half of `listino_bench riconosci FILE`: the sheet the workbook analysis
// picks in a workbook already prepared, read with no header, recognised with default settings,
// an empty library and the sheet's merged ranges, and the one JSON line that reports it. Shared
// by the programs that time a price list's recognition.

#include "core/tabella.h"
#include "listini/analisi_listino.h"
#include "listini/riconoscimento_listino.h"
#include "listini/righe_listino.h"
#include "listini/struttura_listino.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

// The sheet the workbook analysis chooses (default settings, empty library); when it chooses
// none, the first sheet in workbook order with a filled cell, else the first sheet.
inline std::pair<QString, Tabella> foglio_da_riconoscere(const LibroTabelle& libro,
                                                         const QString& percorso) {
    if (const auto scelta =
            scegli_foglio_listino(libro, percorso, ContestoRiconoscimento{}, nullptr)) {
        return {scelta->foglio, libro.leggi(scelta->foglio)};
    }
    std::optional<std::pair<QString, Tabella>> primo;
    for (const QString& nome : libro.nomi_fogli()) {
        Tabella t = libro.leggi(nome);
        const bool pieno = std::any_of(t.righe.begin(), t.righe.end(), [](const QStringList& r) {
            return std::any_of(r.begin(), r.end(), [](const QString& c) {
                return !c.isEmpty() && c != TESTO_CELLA_VUOTA;
            });
        });
        if (pieno) {
            return {nome, std::move(t)};
        }
        if (!primo) {
            primo.emplace(nome, std::move(t));
        }
    }
    return primo ? std::move(*primo) : std::pair<QString, Tabella>{};
}

// Rows below the header that the recognition keeps as data rows, over the whole sheet.
inline int righe_dati_del_foglio(const std::vector<QStringList>& righe, int h) {
    int n = 0;
    for (std::size_t i = static_cast<std::size_t>(h) + 1; i < righe.size(); ++i) {
        QStringList pulita;
        int piene = 0;
        for (const QString& c : righe[i]) {
            pulita.append(testo_cella(c));
            piene += pulita.back().isEmpty() ? 0 : 1;
        }
        n += piene >= 2 && !riga_di_riepilogo(pulita) ? 1 : 0;
    }
    return n;
}

// The JSON line for the workbook at `percorso` (already prepared); `inizio` is when the whole
// run began. Raises what the table reader raises for a file it cannot read.
inline std::string json_riconoscimento(const QString& percorso,
                                       std::chrono::steady_clock::time_point inizio) {
    const LibroTabelle libro(percorso);
    auto [foglio, tabella] = foglio_da_riconoscere(libro, percorso);
    const auto unioni = unioni_fogli(percorso);
    const auto it = unioni.find(foglio);
    const auto r = analizza_foglio_listino(ContestoRiconoscimento{}, tabella.righe, nullptr,
                                           it == unioni.end() ? nullptr : &it->second);
    nlohmann::ordered_json j;
    j["foglio"] = foglio.toStdString();
    j["riga"] = r ? nlohmann::ordered_json(r->riga) : nlohmann::ordered_json(nullptr);
    j["titoli"] = nlohmann::ordered_json::array();
    j["colonne"] = nlohmann::ordered_json::object();
    if (r) {
        for (const QString& t : r->titoli) {
            j["titoli"].push_back(t.toStdString());
        }
        for (const auto& [campo, a] : r->colonne) {
            j["colonne"][campo.toStdString()] = a.indice;
        }
    }
    j["righe_dati"] = r ? righe_dati_del_foglio(tabella.righe, r->riga) : 0;
    const std::chrono::duration<double> durata = std::chrono::steady_clock::now() - inizio;
    j["secondi"] = durata.count();
    return j.dump();
}
