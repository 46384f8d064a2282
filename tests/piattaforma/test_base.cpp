#include "piattaforma/orologio.h"
#include "piattaforma/temporanei.h"
#include "piattaforma/valore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(Valore, TipiDistinti) {
    EXPECT_TRUE(Valore().vuoto());
    EXPECT_TRUE(Valore(true).e_booleano());
    EXPECT_TRUE(Valore(3).e_intero());
    EXPECT_TRUE(Valore(3.0).e_decimale());
    // A string literal is a text, never a truth value.
    EXPECT_TRUE(Valore("abc").e_testo());
    EXPECT_FALSE(Valore(true).e_numero());
    EXPECT_DOUBLE_EQ(Valore(7).numero(), 7.0);
    EXPECT_NE(Valore(1), Valore(1.0));
    EXPECT_EQ(Valore(QStringLiteral("è")), Valore("è"));
    RigaValori riga{Valore(1)};
    allunga_riga(riga);
    EXPECT_EQ(riga.size(), 50u);
    EXPECT_TRUE(riga[49].vuoto());
}

TEST(Orologio, FissoFinoAllaFine) {
    const QDateTime momento(QDate(2026, 3, 1), QTime(10, 0, 0));
    {
        OrologioFisso orologio(momento);
        EXPECT_EQ(adesso(), momento);
        orologio.avanza_secondi(61);
        EXPECT_EQ(adesso(), momento.addSecs(61));
    }
    // Back to the system's clock: the time lies between two readings of it.
    const QDateTime prima = QDateTime::currentDateTime();
    const QDateTime ora = adesso();
    EXPECT_LE(prima, ora);
    EXPECT_LE(ora, QDateTime::currentDateTime());
}

TEST(Temporanei, CartellaPrivata) {
    const QString privata = cartella_temporanea_privata();
    EXPECT_TRUE(cartella_privata_sicura(privata));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(privata).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const QString listini = cartella_temporanea(QStringLiteral("Velmora_listini"));
    EXPECT_EQ(listini, privata + QStringLiteral("/Velmora_listini"));
    EXPECT_TRUE(QFileInfo(listini).isDir());
    EXPECT_EQ(percorso_temporaneo(QStringLiteral("temp_master.xlsx")),
              privata + QStringLiteral("/temp_master.xlsx"));
}

TEST(Temporanei, CartelleNonSicure) {
    QTemporaryDir base;
    const QString aperta = base.filePath(QStringLiteral("aperta"));
    QDir().mkdir(aperta);
    ::chmod(QFile::encodeName(aperta).constData(), 0755);
    EXPECT_FALSE(cartella_privata_sicura(aperta));
    const QString vera = base.filePath(QStringLiteral("vera"));
    QDir().mkdir(vera);
    ::chmod(QFile::encodeName(vera).constData(), 0700);
    EXPECT_TRUE(cartella_privata_sicura(vera));
    const QString link = base.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(vera, link));
    EXPECT_FALSE(cartella_privata_sicura(link));
}

// A folder of the private folder's name that is not safe is never used, nor changed: a
// symbolic link (even to a private folder of ours), a folder of another user, a file. A fresh
// private folder is made instead. An open folder of ours is closed and used.
TEST(Temporanei, CartellaNonSicuraSostituitaDaUnaNuova) {
    QTemporaryDir base;
    const QString fissa = base.filePath(QStringLiteral("velmora-%1").arg(::geteuid()));
    auto controlla_nuova = [&](const char* caso) {
        const QString scelta = scegli_cartella_privata(base.path());
        EXPECT_TRUE(scelta.startsWith(fissa + QLatin1Char('-'))) << caso;
        EXPECT_TRUE(cartella_privata_sicura(scelta)) << caso;
        QDir(scelta).removeRecursively();
    };

    const QString bersaglio = base.filePath(QStringLiteral("bersaglio"));
    ASSERT_TRUE(QDir().mkdir(bersaglio));
    ::chmod(QFile::encodeName(bersaglio).constData(), 0700);
    ASSERT_TRUE(QFile::link(bersaglio, fissa));
    controlla_nuova("collegamento");
    EXPECT_TRUE(QFileInfo(fissa).isSymLink());
    QFile::remove(fissa);

    // Only a privileged user can give a folder away; elsewhere this case is left out.
    ASSERT_TRUE(QDir().mkdir(fissa));
    if (::chown(QFile::encodeName(fissa).constData(), ::geteuid() + 4242, static_cast<gid_t>(-1)) ==
        0) {
        controlla_nuova("di un altro utente");
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(fissa).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, ::geteuid() + 4242);
    }
    QDir(fissa).removeRecursively();

    {
        QFile file(fissa);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    controlla_nuova("file");
    QFile::remove(fissa);

    ASSERT_TRUE(QDir().mkdir(fissa));
    ::chmod(QFile::encodeName(fissa).constData(), 0755);
    EXPECT_EQ(scegli_cartella_privata(base.path()), fissa);
    EXPECT_TRUE(cartella_privata_sicura(fissa));
}

} // namespace
