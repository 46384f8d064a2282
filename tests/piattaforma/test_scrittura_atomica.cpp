/*
 * Checks that a write goes first to a sibling file in the target's folder and then takes the
 * target's place, so that the target holds either its old content or the new one, whole. The
 * fixture gives each of its tests a temporary folder of its own. Failures come from a
 * GuastoSimulato placed in a scope around the call under test, and the tests then look at the
 * error's kind, the target's content and the sibling's absence. The last tests cover copying with
 * attributes, reading and making folders.
 */
#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"
#include "piattaforma/scrittura_atomica.h"
#include "supporto/ambiente_test.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

class ScritturaAtomica : public ::testing::Test {
protected:
    QTemporaryDir cartella;
    QString bersaglio() const { return cartella.filePath(QStringLiteral("Cassa.xlsx")); }
    // Spelled out by hand instead of calling percorso_fratello, so that a change in the naming
    // rule shows up in these tests too.
    QString fratello() const {
        return cartella.filePath(QStringLiteral("~salvataggio_Cassa.xlsx"));
    }
};

TEST(PercorsoFratello, StaNellaCartellaDelBersaglio) {
    EXPECT_EQ(percorso_fratello(QStringLiteral("/a/b/Cassa.xlsx")),
              QStringLiteral("/a/b/~salvataggio_Cassa.xlsx"));
    EXPECT_EQ(percorso_fratello(QStringLiteral("rel/c.json")),
              QStringLiteral("rel/~salvataggio_c.json"));
    // A bare name gives a bare sibling, with no folder put before it.
    EXPECT_EQ(percorso_fratello(QStringLiteral("c.json")), QStringLiteral("~salvataggio_c.json"));
}

TEST_F(ScritturaAtomica, CreaESostituisceSenzaLasciareIlFratello) {
    scrivi_byte_atomico(bersaglio(), "primo");
    EXPECT_EQ(leggi_file_test(bersaglio()), "primo");
    scrivi_byte_atomico(bersaglio(), "secondo");
    EXPECT_EQ(leggi_file_test(bersaglio()), "secondo");
    EXPECT_FALSE(QFileInfo::exists(fratello()));
}

// A disk that fills half way, a target locked by another program, a writer that fails: the
// previous file stays whole and no sibling remains.
TEST_F(ScritturaAtomica, UnGuastoLasciaIntattoIlFileDiPrima) {
    struct Caso {
        OperazioneFile operazione;
        int codice;
        // Whether the error must also be an ErrorePermessi: expected for EACCES and EROFS, not for
        // ENOSPC.
        bool permessi;
    };
    const Caso casi[] = {
        {OperazioneFile::Scrittura, ENOSPC, false},
        {OperazioneFile::Sostituzione, EACCES, true},
        {OperazioneFile::Apertura, EROFS, true},
    };
    scrivi_byte_atomico(bersaglio(), "buono");
    for (const Caso& caso : casi) {
        // Made after the good content is written and renewed at each turn, so each case meets only
        // its own fault and starts its count afresh.
        GuastoSimulato guasto(QStringLiteral("Cassa.xlsx"), caso.codice, {caso.operazione});
        try {
            scrivi_byte_atomico(bersaglio(), QByteArray(100000, 'x'));
            FAIL() << "nessun errore";
        } catch (const ErroreIO& e) {
            EXPECT_EQ(e.codice(), caso.codice);
            EXPECT_EQ(dynamic_cast<const ErrorePermessi*>(&e) != nullptr, caso.permessi);
        }
        // Exactly one: the fault was really met, and the failing step was not tried again.
        EXPECT_EQ(guasto.volte(), 1);
        EXPECT_EQ(leggi_file_test(bersaglio()), "buono");
        EXPECT_FALSE(QFileInfo::exists(fratello()));
    }
}

TEST_F(ScritturaAtomica, UnoScrittoreCheFallisceNonTocca) {
    scrivi_byte_atomico(bersaglio(), "buono");
    EXPECT_THROW(scrivi_atomico(bersaglio(),
                                [](const QString& f) {
                                    // Leaves a half-written sibling before throwing, so there is
                                    // something to clean up.
                                    scrivi_byte(f, "mezzo");
                                    throw ErroreFile(QStringLiteral("rotto"));
                                }),
                 ErroreFile);
    EXPECT_EQ(leggi_file_test(bersaglio()), "buono");
    EXPECT_FALSE(QFileInfo::exists(fratello()));
}

TEST_F(ScritturaAtomica, Disco_pieno_da_il_testo_italiano) {
    GuastoSimulato guasto(QStringLiteral("Cassa"), ENOSPC, {OperazioneFile::Scrittura});
    try {
        scrivi_byte_atomico(bersaglio(), "x");
        FAIL();
    } catch (const ErroreIO& e) {
        // Compared only up to the opening quote, so the test does not depend on what is quoted.
        EXPECT_TRUE(e.testo().startsWith(QStringLiteral("Spazio su disco esaurito: '")));
    }
}

TEST_F(ScritturaAtomica, SenzaCartellaScriveNellaCartellaCorrente) {
    // The current folder belongs to the whole process, so it is put back before the checks.
    const QString prima = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cartella.path()));
    bool fratello_visto = false;
    scrivi_atomico(QStringLiteral("dati.json"), [&](const QString& f) {
        EXPECT_EQ(f, QStringLiteral("~salvataggio_dati.json"));
        scrivi_byte(f, "{}");
        // Looked for while the writer runs, since the sibling is gone once the target is replaced.
        fratello_visto =
            QFileInfo::exists(cartella.filePath(QStringLiteral("~salvataggio_dati.json")));
    });
    QDir::setCurrent(prima);
    EXPECT_TRUE(fratello_visto);
    EXPECT_EQ(leggi_file_test(cartella.filePath(QStringLiteral("dati.json"))), "{}");
}

TEST_F(ScritturaAtomica, CopiaConservaTempiEPermessi) {
    const QString origine = scrivi_file_test(cartella.filePath(QStringLiteral("o.txt")), "abc");
    ::chmod(QFile::encodeName(origine).constData(), 0640);
    QFile f(origine);
    const QDateTime vecchio = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5));
    // Setting the time needs an open file, and ReadWrite does not truncate it as WriteOnly would.
    // The time comes after the content because a later write would move it.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(vecchio, QFileDevice::FileModificationTime));
    f.close();
    const QString copia = cartella.filePath(QStringLiteral("c.txt"));
    copia_con_attributi(origine, copia);
    EXPECT_EQ(leggi_file_test(copia), "abc");
    EXPECT_EQ(QFileInfo(copia).lastModified(), vecchio);
    EXPECT_EQ(QFileInfo(copia).permissions(), QFileInfo(origine).permissions());
}

TEST_F(ScritturaAtomica, ErroriDiLetturaECartelle) {
    EXPECT_THROW(leggi_byte(cartella.filePath(QStringLiteral("manca"))), ErroreIO);
    {
        // The inner scope ends the fault before the folders below are made.
        GuastoSimulato guasto(QStringLiteral("bloccata"), EACCES,
                              {OperazioneFile::CreazioneCartella});
        EXPECT_THROW(crea_cartelle(cartella.filePath(QStringLiteral("bloccata/sotto"))),
                     ErrorePermessi);
    }
    crea_cartelle(cartella.filePath(QStringLiteral("a/b/c")));
    EXPECT_TRUE(QFileInfo(cartella.filePath(QStringLiteral("a/b/c"))).isDir());
    scrivi_file_test(cartella.filePath(QStringLiteral("file")), "x");
    // A plain file already at that path is an error, not a folder that exists.
    EXPECT_THROW(crea_cartelle(cartella.filePath(QStringLiteral("file"))), ErroreIO);
}

} // namespace
