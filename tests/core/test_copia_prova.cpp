#include "core/cartella_lavoro.h"
#include "core/copia_prova.h"
#include "core/impostazioni.h"
#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"
#include "piattaforma/orologio.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace {

void data_file(const QString& percorso, const QDateTime& quando) {
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(quando, QFileDevice::FileModificationTime));
}

class CopiaProva : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
        });
        master = scrivi_file_test(radice.filePath("Master/Cassa.xlsx"), "prima");
        data_file(master, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        temp = scrivi_file_test(radice.filePath("temp_master.xlsx"), "dopo la prova");
    }
    void TearDown() override { ripristina_stato_condiviso(); }

    QStringList backup() const { return QDir(radice.filePath("Backup")).entryList(QDir::Files); }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    OrologioFisso orologio{QDateTime(QDate(2026, 10, 24), QTime(10, 15, 0))};
    QString master;
    QString temp;
};

} // namespace

TEST_F(CopiaProva, ListinoInvariatoBackupPoiCopia) {
    const CopiaDiProva copia = copia_di_prova(temp, master);
    EXPECT_TRUE(copia_di_prova_attuale(copia));
    EXPECT_TRUE(conferma_copia_di_prova(copia));
    EXPECT_EQ(leggi_file_test(master), "dopo la prova");
    EXPECT_EQ(backup(), QStringList{"Cassa_2026-10-24_101500.xlsx"});
    EXPECT_EQ(leggi_file_test(radice.filePath("Backup/Cassa_2026-10-24_101500.xlsx")), "prima");
}

TEST_F(CopiaProva, ListinoCambiatoNelFrattempoRifiutato) {
    const CopiaDiProva copia = copia_di_prova(temp, master);
    // Same size, another time; then another size at the old time: both are a change.
    data_file(master, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 6)));
    EXPECT_FALSE(conferma_copia_di_prova(copia));
    scrivi_file_test(master, "altro contenuto");
    data_file(master, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    EXPECT_FALSE(conferma_copia_di_prova(copia));
    EXPECT_EQ(leggi_file_test(master), "altro contenuto");
    EXPECT_TRUE(backup().isEmpty());

    // A workbook that appeared after a trial that started without one is a change too.
    const CopiaDiProva senza = copia_di_prova(temp, radice.filePath("Master/Nuovo.xlsx"));
    scrivi_file_test(radice.filePath("Master/Nuovo.xlsx"), "x");
    EXPECT_FALSE(copia_di_prova_attuale(senza));
}

namespace {

// Rewrites a file in place (same file, new content), as some editors save.
void riscrivi_in_posto(const QString& percorso, const QByteArray& contenuto) {
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
    f.write(contenuto);
}

} // namespace

// The backup may keep the workbook's old file under a second name; whatever happens to the
// workbook afterwards, even a rewrite in place, leaves the backup as it was.
TEST_F(CopiaProva, BackupIndipendenteDalListinoSostituito) {
    ASSERT_TRUE(conferma_copia_di_prova(copia_di_prova(temp, master)));
    const QString copia = radice.filePath("Backup/Cassa_2026-10-24_101500.xlsx");
    EXPECT_EQ(QFileInfo(copia).lastModified(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    riscrivi_in_posto(master, "cambiato in posto");
    EXPECT_EQ(leggi_file_test(copia), "prima");
    // The trial stays where it was, for a step that is run again.
    EXPECT_EQ(leggi_file_test(temp), "dopo la prova");
}

TEST_F(CopiaProva, CopiaFallitaLasciaUnBackupAutonomo) {
    {
        GuastoSimulato guasto("Master/~salvataggio_Cassa", ENOSPC, {OperazioneFile::Apertura});
        EXPECT_THROW(conferma_copia_di_prova(copia_di_prova(temp, master)), ErroreIO);
    }
    EXPECT_EQ(leggi_file_test(master), "prima");
    ASSERT_EQ(backup(), QStringList{"Cassa_2026-10-24_101500.xlsx"});
    riscrivi_in_posto(master, "cambiato in posto");
    EXPECT_EQ(leggi_file_test(radice.filePath("Backup/Cassa_2026-10-24_101500.xlsx")), "prima");
}

// A workbook file that has another name too could be changed in place through it: its backup
// is a copy.
TEST_F(CopiaProva, ListinoConAltroNomeCopiato) {
    const QString altro = radice.filePath("altro_nome.xlsx");
    ASSERT_EQ(::link(QFile::encodeName(master).constData(), QFile::encodeName(altro).constData()),
              0);
    ASSERT_TRUE(conferma_copia_di_prova(copia_di_prova(temp, master)));
    riscrivi_in_posto(altro, "cambiato dall'altro nome");
    EXPECT_EQ(leggi_file_test(radice.filePath("Backup/Cassa_2026-10-24_101500.xlsx")), "prima");
}
