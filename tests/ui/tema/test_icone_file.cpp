/*
 * Checks the cache of coloured icons: a request for an icon name and a colour yields the path of
 * an SVG file in the private temporary folder, with the colour written where currentColor stood.
 * The tests overwrite and delete the real file between equal requests, which shows when it is
 * written again and when it is left alone.
 */
#include "piattaforma/temporanei.h"
#include "supporto/ambiente_test.h"
#include "ui/tema/icone.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(FileColorato, ScrittoUnaVoltaERiscrittoSeSparisce) {
    const QString percorso =
        icone::file_colorato(QStringLiteral("apri"), QStringLiteral("#6D675F"));
    ASSERT_FALSE(percorso.isEmpty());
    EXPECT_EQ(percorso,
              cartella_temporanea_privata() + QStringLiteral("/velmora_ui_cache/apri_6D675F.svg"));
    EXPECT_FALSE(percorso.contains(QLatin1Char('\\')));
    EXPECT_TRUE(cartella_privata_sicura(cartella_temporanea_privata()));
    const QByteArray svg = leggi_file_test(percorso);
    EXPECT_TRUE(svg.contains("#6D675F"));
    EXPECT_FALSE(svg.contains("currentColor"));

    // While the file exists it is not written again.
    scrivi_file_test(percorso, "segnaposto");
    // A second write would replace the marker text with the real SVG, so finding the marker intact
    // proves that the file was left alone.
    EXPECT_EQ(icone::file_colorato(QStringLiteral("apri"), QStringLiteral("#6D675F")), percorso);
    EXPECT_EQ(leggi_file_test(percorso), QByteArray("segnaposto"));

    // Deleted while the program runs: written again at the next request.
    ASSERT_TRUE(QFile::remove(percorso));
    EXPECT_EQ(icone::file_colorato(QStringLiteral("apri"), QStringLiteral("#6D675F")), percorso);
    EXPECT_EQ(leggi_file_test(percorso), svg);
}

TEST(FileColorato, OgniColoreIlSuoFileEIconaMancanteSenzaFile) {
    const QString bianco =
        icone::file_colorato(QStringLiteral("spunta"), QStringLiteral("#FFFFFF"));
    const QString verde = icone::file_colorato(QStringLiteral("spunta"), QStringLiteral("#2A6B42"));
    EXPECT_NE(bianco, verde);
    // The name joins icon and colour without the #, so white and green need two files.
    EXPECT_TRUE(QFileInfo(bianco).fileName() == QStringLiteral("spunta_FFFFFF.svg"));
    EXPECT_TRUE(leggi_file_test(verde).contains("#2A6B42"));
    EXPECT_TRUE(
        icone::file_colorato(QStringLiteral("non_esiste"), QStringLiteral("#FFFFFF")).isEmpty());
    // A colour text can never lead outside the cache folder.
    const QString strano =
        icone::file_colorato(QStringLiteral("spunta"), QStringLiteral("../../x"));
    // absolutePath() only strips the file name, so a slash kept from ../../x would show up here as
    // another folder.
    EXPECT_EQ(QFileInfo(strano).absolutePath(), icone::cartella_cache());
}

} // namespace
