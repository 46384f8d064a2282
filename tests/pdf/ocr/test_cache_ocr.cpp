#include "listino_rotto_di_prova.h"
#include "pdf/documento/impronta_file.h"
#include "pdf/documento/pagina_pdf.h"
#include "pdf/ocr/cache_ocr.h"
#include "piattaforma/scrittura_atomica.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

// The keys of a map in their order.
std::vector<std::string> chiavi_di(const Json& mappa) {
    std::vector<std::string> chiavi;
    for (const auto& [k, v] : mappa.items())
        chiavi.push_back(k);
    return chiavi;
}

} // namespace

TEST(CacheOcr, PrenotaCompletaETrovaPerContenuto) {
    QTemporaryDir cartella;
    const QString cache = cartella.filePath(QStringLiteral("Velmora_ocr"));
    const QString sorgente = cartella.filePath(QStringLiteral("scansione.pdf"));
    scrivi_byte_atomico(sorgente, QByteArrayLiteral("%PDF-1.4 una scansione"));
    EXPECT_FALSE(trova_in_cache(cache, sorgente, 160));

    // The place is named by the content and the OCR version, in a folder made for it; its
    // sibling stands beside it under a name of its own each time.
    const PostoCacheOcr posto = prenota_in_cache(cache, sorgente);
    EXPECT_TRUE(QFileInfo(cache).isDir());
    EXPECT_EQ(posto.pdf, QDir(cache).filePath(impronta_file(sorgente) +
                                              QStringLiteral("_v%1.pdf").arg(VERSIONE_OCR)));
    EXPECT_EQ(QFileInfo(posto.fratello).absolutePath(), QFileInfo(posto.pdf).absolutePath());
    EXPECT_TRUE(posto.fratello.startsWith(posto.pdf + QLatin1Char('.')));
    EXPECT_NE(prenota_in_cache(cache, sorgente).fratello, posto.fratello);
    // Reserved is not there yet.
    EXPECT_FALSE(trova_in_cache(cache, sorgente, 160));

    scrivi_byte_atomico(posto.pdf, QByteArrayLiteral("%PDF-1.4 la copia"), posto.fratello);
    // Pages 1, 2, 3 and 5 recognised (from 0: 0, 1, 2, 4), page 2 repaired, 3 past the cap.
    const Json meta = completa_in_cache(posto, {0, 1, 2, 4}, {1}, 3);
    EXPECT_EQ(chiavi_di(meta),
              (std::vector<std::string>{"pagine_riparate", "pagine_solo_ocr",
                                        "versione_riparazione", "pagine_saltate", "pagine_ocr"}));
    EXPECT_EQ(meta["pagine_riparate"], Json::array({2}));
    EXPECT_EQ(meta["pagine_solo_ocr"], Json::array({1, 3, 5}));
    EXPECT_EQ(meta["versione_riparazione"], VERSIONE_RIPARAZIONE);
    EXPECT_EQ(meta["pagine_saltate"], 3);
    EXPECT_EQ(meta["pagine_ocr"], 4);
    EXPECT_EQ(leggi_meta(posto.pdf), meta);
    EXPECT_EQ(percorso_meta(posto.pdf), posto.pdf + QStringLiteral(".json"));

    // The same bytes elsewhere find the entry; a run allowed more pages than it recognised
    // finds it incomplete and makes it again.
    const QString copia = cartella.filePath(QStringLiteral("copia della scansione.pdf"));
    ASSERT_TRUE(QFile::copy(sorgente, copia));
    for (const QString& p : {sorgente, copia}) {
        const auto voce = trova_in_cache(cache, p, 4);
        ASSERT_TRUE(voce) << p.toStdString();
        EXPECT_EQ(voce->pdf, posto.pdf);
        EXPECT_EQ(voce->meta, meta);
    }
    EXPECT_FALSE(trova_in_cache(cache, sorgente, 200));
    // Nothing but the entry is left in the folder.
    EXPECT_EQ(QDir(cache).entryList(QDir::Files, QDir::Name),
              (QStringList{QFileInfo(posto.pdf).fileName(),
                           QFileInfo(posto.pdf).fileName() + QStringLiteral(".json")}));

    // An entry without its meta file is found, with an empty map: it lacks a repair version.
    QFile::remove(percorso_meta(posto.pdf));
    const auto senza_meta = trova_in_cache(cache, sorgente, 200);
    ASSERT_TRUE(senza_meta);
    EXPECT_EQ(senza_meta->meta, Json::object());
}

TEST(CacheOcr, FileSenzaImprontaMaiTrovato) {
    QTemporaryDir cartella;
    const QString cache = cartella.filePath(QStringLiteral("Velmora_ocr"));
    // A file that cannot be read has no fingerprint: its entry is named by its path and never
    // found again.
    const QString sparito = cartella.filePath(QStringLiteral("sparito.pdf"));
    const PostoCacheOcr posto = prenota_in_cache(cache, sparito);
    const QString nome = QFileInfo(posto.pdf).fileName();
    EXPECT_EQ(nome, impronta_percorso(sparito) + QStringLiteral("_v%1.pdf").arg(VERSIONE_OCR));
    EXPECT_EQ(impronta_percorso(sparito).size(), 24);
    EXPECT_NE(impronta_percorso(sparito), impronta_percorso(sparito + QLatin1Char('x')));
    scrivi_byte_atomico(posto.pdf, QByteArrayLiteral("%PDF-1.4 la copia"));
    completa_in_cache(posto, {0}, {}, 0);
    EXPECT_FALSE(trova_in_cache(cache, sparito, 160));
    EXPECT_FALSE(percorso_in_cache(sparito, cache));
}

TEST(CacheOcr, CacheIncompleta) {
    struct Caso {
        Json meta;
        int max_pagine;
        bool incompleta;
    };
    const std::vector<Caso> casi = {
        {Json{{"pagine_saltate", 40}, {"pagine_ocr", 160}}, 160, false},
        {Json{{"pagine_saltate", 40}, {"pagine_ocr", 160}}, 200, true},
        {Json{{"pagine_saltate", 0}, {"pagine_ocr", 10}}, 200, false},
        {Json{{"pagine_saltate", "3"}, {"pagine_ocr", ""}}, 160, true},
        {Json{{"pagine_saltate", 3}, {"pagine_ocr", nullptr}}, 160, true},
        {Json{{"pagine_saltate", "molte"}, {"pagine_ocr", 1}}, 160, false},
        {Json{{"pagine_ocr", 1}}, 160, false},
        {Json::object(), 160, false},
        {Json::array(), 160, false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(cache_incompleta(c.meta, c.max_pagine), c.incompleta) << c.meta.dump();
}

// An entry repaired by an older repair is repaired again in place: only the broken pages it
// recognised are tried, and its meta file keeps what it counted.
TEST(CacheOcr, RiparazioneAggiornataSenzaRiconoscereDiNuovo) {
    QTemporaryDir cartella;
    const QString cache = cartella.filePath(QStringLiteral("Velmora_ocr"));
    const QString sorgente = listino_rotto(cartella.filePath(QStringLiteral("rotto.pdf")));
    const PostoCacheOcr posto = prenota_in_cache(cache, sorgente);
    ASSERT_TRUE(QFile::copy(sorgente, posto.pdf));
    // The entry recognised 2 of the 3 pages (the cap) and carries no repair version.
    salva_meta(posto.pdf, Json{{"pagine_saltate", 1}, {"pagine_ocr", 2}});

    struct Caso {
        const char* nome;
        std::vector<int> riparate; // what the repair gives; {-1}: it fails
        Json pagine_riparate;
        Json pagine_solo_ocr;
    };
    const Caso casi[] = {
        {"una riparata", {1}, Json::array({2}), Json::array({1})},
        {"nessuna", {}, Json::array(), Json::array({1, 2})},
        {"riparazione guasta", {-1}, Json::array(), Json::array({1, 2})},
    };
    for (const Caso& c : casi) {
        std::vector<int> chieste;
        const RiparaPagineRotte ripara = [&](DocumentoPDF&, DocumentoPDF& copia,
                                             const std::vector<int>& pagine) {
            chieste = pagine;
            EXPECT_EQ(copia.pagine(), 3);
            if (c.riparate == std::vector<int>{-1})
                throw std::runtime_error("guasto");
            return c.riparate;
        };
        const auto [percorso, info] =
            aggiorna_riparazione_cache(sorgente, posto.pdf, Json{{"da_cache", true}}, ripara);
        EXPECT_EQ(percorso, posto.pdf) << c.nome;
        EXPECT_EQ(chieste, (std::vector<int>{0, 1})) << c.nome;
        const Json meta = leggi_meta(posto.pdf);
        EXPECT_EQ(chiavi_di(meta), (std::vector<std::string>{"pagine_riparate", "pagine_solo_ocr",
                                                             "versione_riparazione",
                                                             "pagine_saltate", "pagine_ocr"}))
            << c.nome;
        EXPECT_EQ(meta["pagine_riparate"], c.pagine_riparate) << c.nome;
        EXPECT_EQ(meta["pagine_solo_ocr"], c.pagine_solo_ocr) << c.nome;
        EXPECT_EQ(meta["versione_riparazione"], VERSIONE_RIPARAZIONE) << c.nome;
        EXPECT_EQ(meta["pagine_saltate"], 1) << c.nome;
        EXPECT_EQ(meta["pagine_ocr"], 2) << c.nome;
        // The information has the new keys laid over what it held.
        EXPECT_EQ(info["da_cache"], true) << c.nome;
        EXPECT_EQ(info["pagine_riparate"], c.pagine_riparate) << c.nome;
        EXPECT_EQ(info["pagine_solo_ocr"], c.pagine_solo_ocr) << c.nome;
        EXPECT_EQ(QDir(cache).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList())
            << c.nome;
    }
}
