/*
 * Checks which data folder is chosen, how resource and worker command paths are built, and how
 * data files found beside the executable are carried into the data folder. The first tests compare
 * computed paths with expected strings. The PreparaDati tests work on real files: each fills a
 * source and a destination, calls prepara_dati_da once and then reads the result, on the rule that
 * what the destination already holds wins and only gaps are filled.
 */
#include "core/cartelle.h"
#include "supporto/ambiente_test.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(CartellaDati, UnaPerSistema) {
    struct Caso {
        Sistema sistema;
        QString appdata;
        QString atteso;
    };
    const QString home = QStringLiteral("/home/negozio");
    // Windows with an empty appdata falls back to a folder under home, while the last row passes
    // an appdata on another system to show that it has no effect there.
    const Caso casi[] = {
        {Sistema::MacOS, {}, QStringLiteral("/home/negozio/Library/Application Support/Velmora")},
        {Sistema::Windows, QStringLiteral("C:/Users/n/AppData/Roaming"),
         QStringLiteral("C:/Users/n/AppData/Roaming/Velmora")},
        {Sistema::Windows, {}, QStringLiteral("/home/negozio/Velmora")},
        {Sistema::Altro, QStringLiteral("/ignorata"), QStringLiteral("/home/negozio/.velmora")},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(cartella_dati_per(c.sistema, home, c.appdata), c.atteso);
    }
}

TEST(CartellaDati, DallaCartellaDelProgrammaOppureDaiTest) {
    EXPECT_FALSE(congelato());
    {
        // The data folder is redirected only while this object lives. The inner block ends its
        // life before the last check, which needs the normal folder back.
        CartellaDatiTemporanea dati;
        EXPECT_EQ(cartella_dati(), dati.percorso());
        EXPECT_EQ(file_config(), dati.file(QStringLiteral("config_generatore.json")));
        EXPECT_EQ(file_anagrafiche(), dati.file(QStringLiteral("anagrafiche_cassa.json")));
    }
    // A run from the build tree keeps its data in the program folder.
    EXPECT_EQ(cartella_dati(), cartella_programma());
}

TEST(Risorse, SottoUiRisorse) {
    EXPECT_EQ(risorsa({QStringLiteral("icone"), QStringLiteral("home.svg")}),
              cartella_programma() + QStringLiteral("/ui/risorse/icone/home.svg"));
}

TEST(ComandoLavoratore, EseguibileFlagEFile) {
    const QStringList c =
        comando_lavoratore(FLAG_OCR, {QStringLiteral("in.json"), QStringLiteral("out.json")});
    // ASSERT ends the test here, because the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(c.size(), 4);
    EXPECT_EQ(c[0], eseguibile_programma());
    EXPECT_EQ(c[1], QStringLiteral("--lavoratore-ocr"));
    EXPECT_EQ(c[2], QStringLiteral("in.json"));
    EXPECT_EQ(c[3], QStringLiteral("out.json"));
    EXPECT_TRUE(QFileInfo(c[0]).fileName() == QStringLiteral("velmora"));
}

class PreparaDati : public ::testing::Test {
protected:
    QTemporaryDir accanto;
    QTemporaryDir base;
    // A subfolder of base, not base itself: QTemporaryDir creates only base, so a test starts
    // without a data folder until something is written there.
    QString dati() const { return base.filePath(QStringLiteral("Velmora")); }
};

TEST_F(PreparaDati, CopiaSoloCiòCheManca) {
    scrivi_file_test(accanto.filePath(QStringLiteral("config_generatore.json")), "nuovo");
    scrivi_file_test(accanto.filePath(QStringLiteral("anagrafiche_cassa.json")), "anag");
    scrivi_file_test(accanto.filePath(QStringLiteral("altro.json")), "no");
    // Same name but other bytes than the source, so a copy over it would be seen as "nuovo".
    scrivi_file_test(dati() + QStringLiteral("/config_generatore.json"), "mio");

    prepara_dati_da(accanto.path(), dati());

    EXPECT_EQ(leggi_file_test(dati() + QStringLiteral("/config_generatore.json")), "mio");
    EXPECT_EQ(leggi_file_test(dati() + QStringLiteral("/anagrafiche_cassa.json")), "anag");
    EXPECT_FALSE(QFileInfo::exists(dati() + QStringLiteral("/altro.json")));
    // Neither folder had this file, so none may appear. The backup folder is expected even though
    // the source has none.
    EXPECT_FALSE(QFileInfo::exists(dati() + QStringLiteral("/modelli_pdf_appresi.json")));
    EXPECT_TRUE(QFileInfo(dati() + QStringLiteral("/backup")).isDir());
    // Nothing beside the executable changes.
    EXPECT_EQ(leggi_file_test(accanto.filePath(QStringLiteral("config_generatore.json"))), "nuovo");
}

TEST_F(PreparaDati, AlberoDiBackupCompletatoSenzaSovrascrivere) {
    scrivi_file_test(accanto.filePath(QStringLiteral("backup/a.json")), "a-nuovo");
    scrivi_file_test(accanto.filePath(QStringLiteral("backup/sotto/b.json")), "b");
    // An empty folder holds no file that could bring it along, so it shows that folders are copied
    // in their own right.
    QDir().mkpath(accanto.filePath(QStringLiteral("backup/vuota")));
    scrivi_file_test(dati() + QStringLiteral("/backup/a.json"), "a-mio");
    QFile f(accanto.filePath(QStringLiteral("backup/sotto/b.json")));
    // A date far in the past, which a copy stamped with the current time could not match.
    const QDateTime vecchio(QDate(2021, 5, 6), QTime(7, 8, 9));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(vecchio, QFileDevice::FileModificationTime));
    f.close();

    prepara_dati_da(accanto.path(), dati());

    EXPECT_EQ(leggi_file_test(dati() + QStringLiteral("/backup/a.json")), "a-mio");
    EXPECT_EQ(leggi_file_test(dati() + QStringLiteral("/backup/sotto/b.json")), "b");
    EXPECT_EQ(QFileInfo(dati() + QStringLiteral("/backup/sotto/b.json")).lastModified(), vecchio);
    EXPECT_TRUE(QFileInfo(dati() + QStringLiteral("/backup/vuota")).isDir());
}

} // namespace
