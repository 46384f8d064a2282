/*
 * Checks two things: the text shown when a file access is refused, which depends on the operating
 * system, and the check that finds or creates the exports folder before it is used. Tests of the
 * folder check write settings, call cartella_output_valida() and then look at the disk, the
 * settings in memory, the saved file and the recorded messages. Success has to be silent; a
 * failure returns false and shows one warning.
 */
#include "core/avvisi_cartella.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "piattaforma/guasti.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

const QString AVVISO_ESPORTAZIONI =
    QStringLiteral("Non riesco a usare la cartella Esportazioni (file aperto in Excel o cartella "
                   "non scrivibile).\n\nApri Impostazioni e collega di nuovo la cartella. Nessun "
                   "file è stato modificato.");

// On macOS the caller's text comes back as it is, on Windows a fixed sentence replaces it, and
// elsewhere the third argument is used.
TEST(AvvisoPermesso, FrasePerSistema) {
    const QString mac = QStringLiteral("Accesso bloccato dal Mac.");
    EXPECT_EQ(avviso_permesso_per(Sistema::MacOS, mac), mac);
    EXPECT_EQ(avviso_permesso_per(Sistema::Windows, mac),
              QStringLiteral("Accesso bloccato: chiudi il file se è aperto in Excel, oppure "
                             "controlla che la cartella sia scrivibile."));
    EXPECT_EQ(avviso_permesso_per(Sistema::Altro, mac, QStringLiteral("altro")),
              QStringLiteral("altro"));
    EXPECT_EQ(avviso_permesso(mac), AVVISO_PERMESSO_PREDEFINITO);
}

class CartellaOutput : public ::testing::Test {
protected:
    // The settings are shared by the whole process, so they are reset on both sides of a test. The
    // members below are built before SetUp and destroyed after TearDown, so they exist during both
    // resets.
    void SetUp() override { ripristina_stato_condiviso(); }
    void TearDown() override { ripristina_stato_condiviso(); }
    void imposta(const QString& chiave, const QString& valore) {
        aggiorna_config([&](Config& c) { c[a_json(chiave)] = a_json(valore); });
    }
    // Reads the file and not the settings in memory, so a value that was changed but not saved is
    // noticed. A missing file or key gives an empty string.
    QString salvata() const {
        const auto file = leggi_json(file_config());
        if (!file || !file->contains("cartella_output")) {
            return {};
        }
        return da_json((*file)["cartella_output"].get<std::string>());
    }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
};

TEST_F(CartellaOutput, CartellaCollegataCreaEsportazioniELaRicorda) {
    imposta(QStringLiteral("cartella_master"), radice.path());
    // A linked folder wins over this older setting, which must be replaced both in memory and on
    // disk.
    imposta(QStringLiteral("cartella_output"), QStringLiteral("/altrove"));

    EXPECT_TRUE(cartella_output_valida());

    const QString esportazioni = radice.filePath(QStringLiteral("Esportazioni"));
    EXPECT_TRUE(QFileInfo(esportazioni).isDir());
    EXPECT_TRUE(QFileInfo(radice.filePath(QStringLiteral("Master"))).isDir());
    EXPECT_EQ(config_testo(QStringLiteral("cartella_output")), esportazioni);
    EXPECT_EQ(salvata(), esportazioni);
    EXPECT_TRUE(porte.messaggi().eventi.empty());
}

TEST_F(CartellaOutput, SenzaCartellaCollegataValeLImpostazione) {
    // Two levels are missing here, so the whole path has to be created.
    const QString nuova = radice.filePath(QStringLiteral("uscite/qui"));
    imposta(QStringLiteral("cartella_output"), nuova);
    EXPECT_TRUE(cartella_output_valida());
    EXPECT_TRUE(QFileInfo(nuova).isDir());
    EXPECT_TRUE(porte.messaggi().eventi.empty());
}

TEST_F(CartellaOutput, CartellaInutilizzabileAvvisaERestituisceFalso) {
    // Nothing set at all.
    EXPECT_FALSE(cartella_output_valida());
    // A file where the folder should be.
    const QString file = scrivi_file_test(radice.filePath(QStringLiteral("un file")), "x");
    imposta(QStringLiteral("cartella_output"), file);
    EXPECT_FALSE(cartella_output_valida());
    // A refused access while creating Esportazioni of the linked folder.
    imposta(QStringLiteral("cartella_master"), radice.path());
    {
        // Only folder creation under this name fails, and only inside this block.
        GuastoSimulato guasto(QStringLiteral("/Esportazioni"), EACCES,
                              {OperazioneFile::CreazioneCartella});
        EXPECT_FALSE(cartella_output_valida());
    }
    EXPECT_FALSE(QFileInfo::exists(radice.filePath(QStringLiteral("Esportazioni"))));

    const auto avvisi = porte.messaggi().di(QStringLiteral("showwarning"));
    ASSERT_EQ(avvisi.size(), 3u);
    for (const EventoRegistro& e : avvisi) {
        EXPECT_EQ(e.titolo, QStringLiteral("Esportazioni non disponibile"));
        EXPECT_EQ(e.messaggio, AVVISO_ESPORTAZIONI);
    }
    // The total equals the number of warnings, so no other kind of message was shown.
    EXPECT_EQ(porte.messaggi().eventi.size(), 3u);
}

} // namespace
