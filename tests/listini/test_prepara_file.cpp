/*
 * Runs the preparation of a price list from start to end and checks what the caller gets back: a
 * path to read, a temporary folder when a new file was made, and notes stored under the absolute
 * path of the prepared file. Failures come back as an empty result plus one error message on the
 * fake ports, not as an exception. The inputs are fixture copies or generated files, each in its
 * own temporary folder.
 */
#include "aiuti_listini.h"
#include "listini/prepara_file.h"
#include "piattaforma/guasti.h"
#include "piattaforma/scrittura_atomica.h"
#include "supporto/porte_finte.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(PreparaFileListino, FileNonLeggibile) {
    PorteFinte porte;
    QTemporaryDir d;
    QString p = d.filePath(QStringLiteral("entrata_pdf.xlsx"));
    scrivi_byte(p, "%PDF-1.4\n");
    EXPECT_FALSE(prepara_file_listino(p));
    auto errori = porte.messaggi().di(QStringLiteral("showerror"));
    ASSERT_EQ(errori.size(), 1u);
    EXPECT_EQ(errori[0].titolo, QStringLiteral("File non leggibile"));
    EXPECT_EQ(
        errori[0].messaggio,
        QStringLiteral(
            "Impossibile leggere questo file.\nQuesto file è un PDF, non un Excel (anche se ha "
            "un'altra estensione).\nProva ad aprirlo in Excel e a salvarlo come .xlsx."));
    // A refused file must leave no notes behind.
    EXPECT_FALSE(NOTE_PREPARAZIONE().leggi(QFileInfo(p).absoluteFilePath()));
}

TEST(PreparaFileListino, AltroErroreDiventaMessaggio) {
    PorteFinte porte;
    QTemporaryDir d;
    QString p = d.filePath(QStringLiteral("entrata_nascosta.xlsx"));
    scrivi_byte(p, leggi_byte(fixture_listino(QStringLiteral("pulizia.xlsx"))));
    // The cleaned file cannot be written: the disk is full.
    GuastoSimulato guasto(QStringLiteral("entrata_nascosta_pulito"), ENOSPC);
    EXPECT_FALSE(prepara_file_listino(p));
    auto errori = porte.messaggi().di(QStringLiteral("showerror"));
    ASSERT_EQ(errori.size(), 1u);
    EXPECT_EQ(errori[0].titolo, QStringLiteral("File non leggibile"));
    // Only the start and end are compared, which leaves the wording of the system error between
    // the brackets free.
    EXPECT_TRUE(
        errori[0].messaggio.startsWith(QStringLiteral("Impossibile leggere questo file (")));
    EXPECT_TRUE(errori[0].messaggio.endsWith(
        QStringLiteral(").\nProva ad aprirlo in Excel e a salvarlo come .xlsx.")));
}

TEST(PreparaFileListino, NoteConservateESostituite) {
    PorteFinte porte;
    QTemporaryDir d;
    QString p = d.filePath(QStringLiteral("entrata_note.xlsx"));
    scrivi_byte(p, leggi_byte(fixture_listino(QStringLiteral("pulizia.xlsx"))));
    // This result has to stay in scope to the end of the test: it holds the folder, and the
    // cleaned file is deleted with the folder.
    auto preparato = prepara_file_listino(p);
    ASSERT_TRUE(preparato);
    ASSERT_TRUE(preparato->cartella);
    const QString percorso = preparato->percorso;
    EXPECT_EQ(percorso,
              percorso_di_lavoro(*preparato->cartella, p, QStringLiteral("_pulito.xlsx")));
    // The notes are looked up by the path of the cleaned file, not by that of the source.
    auto note = NOTE_PREPARAZIONE().leggi(QFileInfo(percorso).absoluteFilePath());
    ASSERT_TRUE(note);
    EXPECT_EQ(note->size(), 2);

    // The cleaned file prepared again needs nothing: its old notes are not shown again.
    const auto di_nuovo = prepara_file_listino(percorso);
    ASSERT_TRUE(di_nuovo);
    EXPECT_EQ(di_nuovo->percorso, percorso);
    // No folder, because nothing new was written and the path is the one passed in.
    EXPECT_FALSE(di_nuovo->cartella);
    note = NOTE_PREPARAZIONE().leggi(QFileInfo(percorso).absoluteFilePath());
    // The entry still exists but its list is empty: the second run replaces the two notes instead
    // of removing them.
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isEmpty());
    EXPECT_TRUE(porte.messaggi().eventi.empty());
}

} // namespace

namespace {

// The preparation of a file joins sheets with the real column recognition plugged in.
TEST(PreparaFileListino, FogliUnitiConIlRiconoscimento) {
    PorteFinte porte;
    QTemporaryDir d;
    const QString p = d.filePath(QStringLiteral("due_parti.xlsx"));
    scrivi_xlsx({foglio_prodotti(QStringLiteral("Parte 1"), 0, 200),
                 foglio_prodotti(QStringLiteral("Parte 2"), 190, 150)},
                p);
    const auto preparato = prepara_file_listino(p);
    ASSERT_TRUE(preparato);
    const auto fogli = leggi_libro(preparato->percorso);
    ASSERT_EQ(fogli.size(), 1u);
    EXPECT_EQ(fogli[0].nome, QStringLiteral("Listino unito"));
    // One title row plus 200 and 150 product rows. No row is dropped, although the second sheet
    // starts at 190, inside the range of the first.
    EXPECT_EQ(fogli[0].righe.size(), 351u);
}

} // namespace
