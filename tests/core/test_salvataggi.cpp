/*
 * Checks how JSON files are written and read back and how a file is copied, above all that a
 * failed save leaves the old file whole. Each test works in its own temporary folder. Failures are
 * forced with GuastoSimulato, which takes a piece of the path, an error code and the operations to
 * hit, and acts while the object lives; an inner block therefore ends the fault before the test
 * goes on.
 */
#include "core/salvataggi.h"
#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"
#include "supporto/ambiente_test.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

namespace {

// The keys are out of alphabetical order, so a writer that sorted them would be caught. The accent
// tells plain from ASCII-only output, and the empty object must stay "{}" at any indent.
Json esempio() {
    Json j;
    j["zeta"] = "città";
    j["alfa"] = Json::array({1, 2.5});
    j["vuoto"] = Json::object();
    return j;
}

// The default is an indent of four spaces with accents kept as UTF-8. An indent of -1 puts
// everything on one line with no blanks.
TEST(ScriviJson, FormatiEOrdineDelleChiavi) {
    QTemporaryDir cartella;
    struct Caso {
        OpzioniJson opzioni;
        QByteArray atteso;
    };
    const Caso casi[] = {
        {{},
         "{\n    \"zeta\": \"città\",\n    \"alfa\": [\n        1,\n        2.5\n    ],\n"
         "    \"vuoto\": {}\n}"},
        {{.rientro = 1, .solo_ascii = false, .fratello = {}},
         "{\n \"zeta\": \"città\",\n \"alfa\": [\n  1,\n  2.5\n ],\n \"vuoto\": {}\n}"},
        {{.rientro = -1, .solo_ascii = false, .fratello = {}},
         "{\"zeta\":\"città\",\"alfa\":[1,2.5],\"vuoto\":{}}"},
        {{.rientro = -1, .solo_ascii = true, .fratello = {}},
         "{\"zeta\":\"citt\\u00e0\",\"alfa\":[1,2.5],\"vuoto\":{}}"},
    };
    // One path for all cases, so every write after the first also replaces an existing file.
    const QString percorso = cartella.filePath(QStringLiteral("dati.json"));
    for (const Caso& c : casi) {
        scrivi_json(percorso, esempio(), c.opzioni);
        EXPECT_EQ(leggi_file_test(percorso), c.atteso);
    }
    EXPECT_EQ(leggi_json(percorso), esempio());
}

TEST(ScriviJson, UnaScritturaInterrottaLasciaIlFileVecchio) {
    QTemporaryDir cartella;
    const QString percorso = cartella.filePath(QStringLiteral("config_generatore.json"));
    scrivi_json(percorso, Json{{"uso", "cassa"}});
    const QByteArray prima = leggi_file_test(percorso);
    {
        // The disk fills up during the write, after the file has been saved once. The old bytes
        // must survive and the temporary file beside it must be gone.
        GuastoSimulato guasto(QStringLiteral("config_generatore"), ENOSPC,
                              {OperazioneFile::Scrittura});
        EXPECT_THROW(scrivi_json(percorso, Json{{"uso", "standalone"}}), ErroreIO);
    }
    EXPECT_EQ(leggi_file_test(percorso), prima);
    EXPECT_FALSE(QFileInfo::exists(
        cartella.filePath(QStringLiteral("~salvataggio_config_generatore.json"))));
}

// With .fratello set, the data go first to that path instead of the usual "~salvataggio_" name.
// The fault hits only names with ".tmp", so its single hit proves that the requested file was the
// one opened. EACCES must surface as ErrorePermessi.
TEST(ScriviJson, FratelloTmpSeRichiesto) {
    QTemporaryDir cartella;
    const QString percorso = cartella.filePath(QStringLiteral("registro_operazioni.json"));
    GuastoSimulato guasto(QStringLiteral(".tmp"), EACCES, {OperazioneFile::Apertura});
    EXPECT_THROW(scrivi_json(percorso, Json::object(),
                             {.rientro = -1, .solo_ascii = false, .fratello = percorso + ".tmp"}),
                 ErrorePermessi);
    EXPECT_EQ(guasto.volte(), 1);
    EXPECT_FALSE(QFileInfo::exists(percorso));
}

// A missing file and a broken one give the same empty result, with no exception.
TEST(LeggiJson, FileMancanteORotto) {
    QTemporaryDir cartella;
    EXPECT_FALSE(leggi_json(cartella.filePath(QStringLiteral("manca.json"))).has_value());
    const QString rotto = scrivi_file_test(cartella.filePath(QStringLiteral("r.json")), "{\"a\": ");
    EXPECT_FALSE(leggi_json(rotto).has_value());
}

// Large objects find repeated keys through a hash: the outcome must stay the parser's own, a
// repeated key keeping its first place and taking the later value, at every depth and size.
TEST(LeggiJson, ComeIlParserAncheConChiaviRipetute) {
    std::string grande = "{";
    // 40 entries over 25 names: k0 to k14 come twice, so k0 keeps its first place but ends up as
    // 25.
    for (int k = 0; k < 40; ++k) {
        grande += "\"k" + std::to_string(k % 25) + "\":" + std::to_string(k) + ",";
    }
    // k3 comes a third time, now as an object with repeated keys of its own, also inside an array.
    grande += R"("k3":{"a":1,"a":[1,{"b":2,"b":null}]},"fine":true})";
    // The last text strips the outer braces of the large object to add one more key, whose value
    // is the large object again: repeated keys at two depths.
    const std::string testi[] = {
        R"({"a":1,"b":2,"a":3})",
        R"({"a":{"x":1},"a":[true,false],"b":"c"})",
        R"([{"a":1,"a":2},{"a":{}}, [], 1.5, -7, 18446744073709551615, "\u00e8"])",
        R"("solo testo")",
        R"(null)",
        grande,
        "{" + grande.substr(1, grande.size() - 2) + ",\"dentro\":" + grande + "}",
    };
    QTemporaryDir cartella;
    const QString percorso = cartella.filePath(QStringLiteral("dati.json"));
    for (const std::string& testo : testi) {
        SCOPED_TRACE(testo);
        scrivi_file_test(percorso, QByteArray::fromStdString(testo));
        const std::optional<Json> letto = leggi_json(percorso);
        ASSERT_TRUE(letto.has_value());
        const Json atteso = Json::parse(testo);
        EXPECT_EQ(*letto, atteso);
        // Same order of keys too: the written text is the same.
        EXPECT_EQ(letto->dump(), atteso.dump());
    }
    // "{} {}" starts with a valid document, yet what follows it makes the whole file unreadable.
    for (const char* rotto : {"{\"a\":1,}", "[1,2", "{} {}", "{\"a\" 1}", ""}) {
        scrivi_file_test(percorso, rotto);
        EXPECT_FALSE(leggi_json(percorso).has_value()) << rotto;
    }
}

TEST(CopiaSicura, CopiaTempiESostituisce) {
    QTemporaryDir cartella;
    const QString origine =
        scrivi_file_test(cartella.filePath(QStringLiteral("Cassa.xlsx")), "dati");
    const QString destinazione =
        scrivi_file_test(cartella.filePath(QStringLiteral("copia.xlsx")), "vecchio");
    QFile f(origine);
    // A date long past, so that the time of the copying cannot pass for the one carried over.
    const QDateTime vecchio(QDate(2022, 2, 2), QTime(2, 2, 2));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(vecchio, QFileDevice::FileModificationTime));
    f.close();
    {
        // The fault strikes when the new file takes the place of the old one, the last moment at
        // which the destination could be lost. Once the block ends, the same call must succeed.
        GuastoSimulato guasto(QStringLiteral("copia.xlsx"), EBUSY, {OperazioneFile::Sostituzione});
        EXPECT_THROW(copia_sicura(origine, destinazione), ErroreIO);
        EXPECT_EQ(leggi_file_test(destinazione), "vecchio");
    }
    copia_sicura(origine, destinazione);
    EXPECT_EQ(leggi_file_test(destinazione), "dati");
    EXPECT_EQ(QFileInfo(destinazione).lastModified(), vecchio);
    EXPECT_FALSE(QFileInfo::exists(cartella.filePath(QStringLiteral("~salvataggio_copia.xlsx"))));
}

} // namespace
