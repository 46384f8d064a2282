/*
 * Exercises the linked folder that holds the working workbook: moving older layouts into the
 * current one, choosing the workbook, making, pruning and restoring dated backups, and the
 * openings, notices and scans built on these. Most tests share a fixture that links a temporary
 * folder, fixes the clock and records messages, so names and dialogs can be compared exactly. A
 * test lays out files, runs an operation and compares what is on disk. Simulated faults stand for
 * a refused access or a full disk. A restore backs up the current workbook first, and must leave
 * it alone if that backup fails.
 */
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"
#include "piattaforma/orologio.h"
#include "supporto/ambiente_test.h"
#include "supporto/apritore_finto.h"
#include "supporto/porte_finte.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>
#include <utime.h>

namespace {

// Backups made at this moment carry the stamp 2026-10-24_101500. The clock does not advance, so
// two backups in one test fall in the same second and must find different names.
const QDateTime MOMENTO(QDate(2026, 10, 24), QTime(10, 15, 0));

class CartellaLavoro : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        collega_cartella(radice.path());
    }
    void TearDown() override { ripristina_stato_condiviso(); }

    // Folder and mode are written in one update. An empty folder name stands for no linked folder,
    // which some tests use to undo the link made in SetUp.
    void collega_cartella(const QString& cartella, const QString& uso = USO_CASSA) {
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(cartella);
            c["uso"] = a_json(uso);
        });
    }
    QString in_radice(const QString& relativo) const { return radice.filePath(relativo); }
    QString crea(const QString& relativo, const QByteArray& contenuto = "x") const {
        return scrivi_file_test(in_radice(relativo), contenuto);
    }
    // Hidden and system entries are listed too, so a leftover temporary file or a dangling link
    // would show up in a comparison. The sort is by character code, with capitals before small
    // letters, and a missing folder gives an empty list.
    QStringList voci(const QString& relativo = {}) const {
        QStringList v =
            QDir(in_radice(relativo))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
        v.sort();
        return v;
    }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    OrologioFisso orologio{MOMENTO};
};

// Known files move from the root into Master and an unrelated workbook stays where it was. Since
// Cassa.xlsx is present, Listino.xlsx keeps its own name; the next test shows it renamed when it
// is alone.
TEST_F(CartellaLavoro, VecchiaDisposizioneSpostataInMaster) {
    crea(QStringLiteral("Cassa.xlsx"), "cassa");
    crea(QStringLiteral("Listino.xlsx"), "listino");
    crea(QStringLiteral("fotografia_cassa.json"), "{}");
    crea(QStringLiteral("Altro.xlsx"), "altro");

    assicura_struttura_listino_generale();

    EXPECT_EQ(voci(), (QStringList{"Altro.xlsx", "Backup", "Esportazioni", "Master"}));
    EXPECT_EQ(voci("Master"), (QStringList{"Cassa.xlsx", "Listino.xlsx", "fotografia_cassa.json"}));
    EXPECT_EQ(leggi_file_test(in_radice("Master/Cassa.xlsx")), "cassa");
    EXPECT_EQ(leggi_file_test(in_radice("Master/Listino.xlsx")), "listino");
    EXPECT_EQ(percorso_listino_lavoro(), in_radice("Master/Cassa.xlsx"));

    // The exports setting now points at Esportazioni, and it was saved.
    EXPECT_EQ(config_testo(QStringLiteral("cartella_output")), in_radice("Esportazioni"));
    const auto salvata = leggi_json(file_config());
    ASSERT_TRUE(salvata);
    EXPECT_EQ(da_json((*salvata)["cartella_output"].get<std::string>()), in_radice("Esportazioni"));

    // Running it again changes nothing.
    assicura_struttura_listino_generale();
    EXPECT_EQ(voci("Master"), (QStringList{"Cassa.xlsx", "Listino.xlsx", "fotografia_cassa.json"}));
}

TEST_F(CartellaLavoro, ListinoDaSoloDiventaCassaAncheInMaster) {
    crea(QStringLiteral("Listino.xlsx"), "vecchio");
    assicura_struttura_listino_generale();
    EXPECT_EQ(voci("Master"), QStringList{"Cassa.xlsx"});
    EXPECT_EQ(leggi_file_test(in_radice("Master/Cassa.xlsx")), "vecchio");

    // The same rename happens inside Master, in either mode.
    QFile::rename(in_radice("Master/Cassa.xlsx"), in_radice("Master/Listino.xlsx"));
    // Even in this mode the result is Cassa.xlsx and not Master.xlsx: the rename concerns the old
    // name, not the workbook the mode would use.
    collega_cartella(radice.path(), USO_STANDALONE);
    assicura_struttura_listino_generale();
    EXPECT_EQ(voci("Master"), QStringList{"Cassa.xlsx"});
}

// Both old folders are merged into their new counterparts. For equal names the file already in the
// new folder wins, and the other is neither overwritten nor deleted.
TEST_F(CartellaLavoro, CartelleVecchieUniteSenzaSovrascrivere) {
    crea(QStringLiteral("Backup/Cassa_2026-01-01_000000.xlsx"), "nuovo");
    crea(QStringLiteral("backup_listino/Cassa_2026-01-01_000000.xlsx"), "vecchio");
    crea(QStringLiteral("backup_listino/Listino_20250101_000000.xlsx"), "da spostare");
    crea(QStringLiteral("esportazioni/Export_2025-01-01_000000/Listino_completo.xlsx"), "e");

    assicura_struttura_listino_generale();

    // The clashing name stays in the old folder, which is therefore kept.
    EXPECT_EQ(voci("backup_listino"), QStringList{"Cassa_2026-01-01_000000.xlsx"});
    EXPECT_EQ(leggi_file_test(in_radice("Backup/Cassa_2026-01-01_000000.xlsx")), "nuovo");
    EXPECT_EQ(voci("Backup"),
              (QStringList{"Cassa_2026-01-01_000000.xlsx", "Listino_20250101_000000.xlsx"}));
    // A folder emptied by the merge is removed; sub-folders move whole.
    EXPECT_FALSE(QFileInfo::exists(in_radice("esportazioni")));
    EXPECT_EQ(
        leggi_file_test(in_radice("Esportazioni/Export_2025-01-01_000000/Listino_completo.xlsx")),
        "e");
}

TEST_F(CartellaLavoro, CartellaVecchiaCheESolaNuovaLasciataStare) {
    // What a file system that ignores case shows: "esportazioni" is "Esportazioni" itself.
    crea(QStringLiteral("Esportazioni/Export_1/a.xlsx"));
    // The link target is relative, so it is resolved from the folder holding the link. Both names
    // then lead to one folder, and treating them as two would mean moving its entries onto
    // themselves.
    ASSERT_EQ(::symlink("Esportazioni", QFile::encodeName(in_radice("esportazioni")).constData()),
              0);
    EXPECT_TRUE(stessa_voce(in_radice("esportazioni"), in_radice("Esportazioni")));
    // Backup has not been created yet at this point: a path that does not exist is not the same
    // entry as one that does.
    EXPECT_FALSE(stessa_voce(in_radice("Backup"), in_radice("Esportazioni")));

    assicura_struttura_listino_generale();

    EXPECT_TRUE(QFileInfo(in_radice("esportazioni")).isSymLink());
    EXPECT_EQ(voci("Esportazioni"), QStringList{"Export_1"});
    EXPECT_EQ(voci("Esportazioni/Export_1"), QStringList{"a.xlsx"});
}

// A move that fails must not stop the program from working. The workbook stays in the root, the
// path lookup falls back to it there, and the next run completes the move once the fault is gone.
TEST_F(CartellaLavoro, SpostamentoFallitoIgnoratoERipresoDopo) {
    crea(QStringLiteral("Cassa.xlsx"), "cassa");
    {
        GuastoSimulato guasto(QStringLiteral("Master/Cassa.xlsx"), EACCES,
                              {OperazioneFile::Sostituzione});
        EXPECT_NO_THROW(assicura_struttura_listino_generale());
        // Proves that the move was really attempted and refused; without this, the absence of an
        // exception would say nothing.
        EXPECT_GT(guasto.volte(), 0);
    }
    EXPECT_TRUE(QFileInfo::exists(in_radice("Cassa.xlsx")));
    EXPECT_EQ(percorso_listino_lavoro(), in_radice("Cassa.xlsx"));
    assicura_struttura_listino_generale();
    EXPECT_EQ(percorso_listino_lavoro(), in_radice("Master/Cassa.xlsx"));
    EXPECT_FALSE(QFileInfo::exists(in_radice("Cassa.xlsx")));
}

// Without a linked folder the paths are empty strings, not paths relative to the current
// directory. The workbook still has a name for use in texts, while backup, restore and layout do
// nothing.
TEST_F(CartellaLavoro, NessunaCartellaCollegata) {
    collega_cartella(QString());
    EXPECT_EQ(cartella_file_master(), QString());
    EXPECT_EQ(cartella_backup_listino(), QString());
    EXPECT_EQ(cartella_esportazioni(), QString());
    EXPECT_EQ(percorso_listino_lavoro(), QString());
    EXPECT_EQ(percorso_fotografia_cassa(), QString());
    EXPECT_EQ(nome_listino(), QStringLiteral("Cassa.xlsx"));
    EXPECT_FALSE(listino_lavoro_esiste());
    EXPECT_EQ(backup_listino_lavoro(), std::nullopt);
    EXPECT_TRUE(elenco_backup_listino().isEmpty());
    // The file exists, so the refusal comes from the missing link and not from a missing backup.
    EXPECT_FALSE(ripristina_backup_listino(crea(QStringLiteral("Cassa_2026-01-01_000000.xlsx"))));
    assicura_struttura_listino_generale();
    EXPECT_EQ(voci(), QStringList{"Cassa_2026-01-01_000000.xlsx"});

    apri_cartella_backup_listino();
    apri_cartella_esportazioni();
    EXPECT_EQ(porte.messaggi().di("showinfo"),
              (std::vector<EventoRegistro>{
                  {"showinfo", "Backup",
                   "Prima collega la cartella di Velmora: i backup stanno in Backup."},
                  {"showinfo", "Esportazioni",
                   "Prima collega la cartella di Velmora: le esportazioni stanno in "
                   "Esportazioni."}}));
}

TEST_F(CartellaLavoro, ListinoDiLavoroSecondoLaModalita) {
    // The files to create, the mode, and the path expected from them, relative to the linked
    // folder.
    struct Caso {
        QStringList file;
        QString uso;
        QString atteso;
    };
    // With USO_CASSA the name counts before the place: Cassa.xlsx in the root beats
    // Master/Listino.xlsx, but between two files called Listino.xlsx the one in Master wins. With
    // USO_STANDALONE the answer is Master/Master.xlsx even if only Cassa.xlsx exists. When nothing
    // suitable is found, the result is the path where the workbook would belong, so callers have
    // to test for existence separately.
    const Caso casi[] = {
        {{}, USO_CASSA, "Master/Cassa.xlsx"},
        {{}, USO_STANDALONE, "Master/Master.xlsx"},
        {{"Listino.xlsx"}, USO_CASSA, "Listino.xlsx"},
        {{"Listino.xlsx", "Master/Listino.xlsx"}, USO_CASSA, "Master/Listino.xlsx"},
        {{"Cassa.xlsx", "Master/Listino.xlsx"}, USO_CASSA, "Cassa.xlsx"},
        {{"Master/Cassa.xlsx", "Master/Master.xlsx"}, USO_CASSA, "Master/Cassa.xlsx"},
        {{"Master/Cassa.xlsx", "Master/Master.xlsx"}, USO_STANDALONE, "Master/Master.xlsx"},
        {{"Master/Cassa.xlsx"}, USO_STANDALONE, "Master/Master.xlsx"},
        {{"Master.xlsx"}, USO_CASSA, "Master/Cassa.xlsx"},
    };
    for (const Caso& c : casi) {
        // A new folder for each case keeps the files of one row from deciding the result of the
        // next. The layout function is not called, so nothing is moved before the lookup.
        QTemporaryDir cartella;
        collega_cartella(cartella.path(), c.uso);
        for (const QString& f : c.file) {
            scrivi_file_test(cartella.filePath(f), "x");
        }
        SCOPED_TRACE(c.file.join(',').toStdString() + " " + c.uso.toStdString());
        EXPECT_EQ(percorso_listino_lavoro(), cartella.filePath(c.atteso));
        EXPECT_EQ(nome_listino(), QFileInfo(c.atteso).fileName());
        // The workbook exists only when the expected path is one of the files just created; in the
        // rows with a default path this must be false.
        EXPECT_EQ(listino_lavoro_esiste(), c.file.contains(c.atteso));
    }
    // Only the last part of the path is compared, and letter case matters: a folder named
    // Cassa.xlsx does not turn the file inside it into the workbook.
    EXPECT_TRUE(e_file_cassa(QStringLiteral("/a/Listino.xlsx")));
    EXPECT_TRUE(e_file_cassa(QStringLiteral("Master.xlsx")));
    EXPECT_FALSE(e_file_cassa(QStringLiteral("/a/cassa.xlsx")));
    EXPECT_FALSE(e_file_cassa(QStringLiteral("/Cassa.xlsx/altro.xlsx")));
}

// The lookup has three steps: the copy in Master, then the one in the root, then the Master path
// as the default when neither exists. Each file added here moves the answer one step.
TEST_F(CartellaLavoro, FotografiaInMasterPoiNellaRadice) {
    EXPECT_EQ(percorso_fotografia_cassa(), in_radice("Master/fotografia_cassa.json"));
    crea(QStringLiteral("fotografia_cassa.json"));
    EXPECT_EQ(percorso_fotografia_cassa(), in_radice("fotografia_cassa.json"));
    crea(QStringLiteral("Master/fotografia_cassa.json"));
    EXPECT_EQ(percorso_fotografia_cassa(), in_radice("Master/fotografia_cassa.json"));
}

// ---- dated backups ----

void imposta_data_file(const QString& percorso, const QDateTime& quando) {
    // Access and modification time get the same value, in whole seconds.
    const struct utimbuf tempi = {quando.toSecsSinceEpoch(), quando.toSecsSinceEpoch()};
    ::utime(QFile::encodeName(percorso).constData(), &tempi);
}

TEST_F(CartellaLavoro, BackupConNomeDatatoEStessiTempi) {
    const QString lavoro = crea(QStringLiteral("Master/Cassa.xlsx"), "contenuto");
    // A date far from the fixed clock, so that the comparison of times below can only succeed if
    // the copy took over the time of its source.
    imposta_data_file(lavoro, QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)));

    const auto copia = backup_listino_lavoro();
    ASSERT_TRUE(copia);
    EXPECT_EQ(*copia, in_radice("Backup/Cassa_2026-10-24_101500.xlsx"));
    EXPECT_EQ(leggi_file_test(*copia), "contenuto");
    // As the copy keeps the age of the workbook, its modification time does not tell when the
    // backup was made; the stamp in the name does.
    EXPECT_EQ(QFileInfo(*copia).lastModified(), QFileInfo(lavoro).lastModified());

    // A second backup in the same second keeps the first.
    scrivi_file_test(lavoro, "cambiato");
    const auto seconda = backup_listino_lavoro();
    const auto terza = backup_listino_lavoro();
    ASSERT_TRUE(seconda && terza);
    EXPECT_EQ(*seconda, in_radice("Backup/Cassa_2026-10-24_101500_2.xlsx"));
    EXPECT_EQ(*terza, in_radice("Backup/Cassa_2026-10-24_101500_3.xlsx"));
    EXPECT_EQ(leggi_file_test(*copia), "contenuto");
    EXPECT_EQ(leggi_file_test(*seconda), "cambiato");
    // Newest first. All three have the same stamp, so the suffix decides the order: _3, then _2,
    // then the plain name. The label leaves the suffix out.
    EXPECT_EQ(elenco_backup_listino(), (QStringList{*terza, *seconda, *copia}));
    EXPECT_EQ(etichetta_backup_listino(*seconda), QStringLiteral("24 ott 2026, 10:15"));

    // The older name of the workbook names its backups too.
    QFile::rename(lavoro, in_radice("Master/Listino.xlsx"));
    // Same second but another base name, so nothing clashes and no suffix is added.
    EXPECT_EQ(backup_listino_lavoro(), in_radice("Backup/Listino_2026-10-24_101500.xlsx"));
}

TEST_F(CartellaLavoro, PotaturaTieneIVentiPiuRecentiDellaModalita) {
    crea(QStringLiteral("Master/Cassa.xlsx"));
    QStringList vecchi;
    // The files are all written at about the same time, so only the dates in their names can put
    // them in order.
    for (int g = 1; g <= 18; ++g) {
        vecchi << crea(
            QStringLiteral("Backup/Cassa_2026-01-%1_120000.xlsx").arg(g, 2, 10, QLatin1Char('0')));
    }
    // Named in the future: it counts as the newest and is never the one removed.
    const QString futuro = crea(QStringLiteral("Backup/Listino_20991231_235959.xlsx"));
    // Another mode's backups and files that are no backups are not counted nor touched.
    const QString altro_modo = crea(QStringLiteral("Backup/Master_2000-01-01_000000.xlsx"));
    const QString blocco = crea(QStringLiteral("Backup/~Cassa_2000-01-01_000000.xlsx"));
    const QString estraneo = crea(QStringLiteral("Backup/Cassa_note.txt"));

    // The 18 January files and the future one make 19, and this copy is the twentieth: the limit
    // is reached but not passed, so nothing is removed. Names starting with Listino count together
    // with those starting with Cassa.
    const auto ventesimo = backup_listino_lavoro();
    ASSERT_TRUE(ventesimo);
    for (const QString& v : vecchi) {
        EXPECT_TRUE(QFileInfo::exists(v)) << v.toStdString();
    }

    // The twenty-first copy passes the limit by one, so exactly the oldest, dated 2026-01-01, is
    // removed while the one dated 2026-01-02 remains.
    const auto ventunesimo = backup_listino_lavoro();
    ASSERT_TRUE(ventunesimo);
    EXPECT_FALSE(QFileInfo::exists(vecchi.first()));
    for (const QString& f :
         {vecchi[1], futuro, altro_modo, blocco, estraneo, *ventesimo, *ventunesimo}) {
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
    }
    const QStringList elenco = elenco_backup_listino();
    EXPECT_EQ(elenco.size(), 21); // 20 of this mode and the stand-alone one
    EXPECT_EQ(elenco.first(), futuro);
    EXPECT_EQ(elenco.last(), altro_modo);
}

// Every existing backup is dated from 2090 on, so the copy made in 2026 is the oldest by name and
// the plain rule would delete it at once. It is kept, and for that the list may hold one more than
// the limit.
TEST_F(CartellaLavoro, LaCopiaAppenaFattaNonVieneMaiPotata) {
    crea(QStringLiteral("Master/Cassa.xlsx"));
    for (int anno = 2090; anno < 2090 + MAX_BACKUP_LISTINO; ++anno) {
        crea(QStringLiteral("Backup/Cassa_%1-01-01_000000.xlsx").arg(anno));
    }
    const auto copia = backup_listino_lavoro();
    ASSERT_TRUE(copia);
    EXPECT_TRUE(QFileInfo::exists(*copia));
    EXPECT_EQ(elenco_backup_listino().size(), MAX_BACKUP_LISTINO + 1);
}

TEST_F(CartellaLavoro, BackupFallitoFermaLaRiscrittura) {
    crea(QStringLiteral("Master/Cassa.xlsx"));
    struct Caso {
        QString frammento;
        int codice;
        OperazioneFile operazione;
    };
    // One row for each step that can fail: creating the folder, writing the copy and opening it.
    // The fragment for the folder has no final slash, since that path ends with the name; the
    // other two match files inside it.
    const Caso casi[] = {
        {"/Backup", EACCES, OperazioneFile::CreazioneCartella},
        {"/Backup/", ENOSPC, OperazioneFile::Scrittura},
        {"/Backup/", EROFS, OperazioneFile::Apertura},
    };
    for (const Caso& c : casi) {
        // Each case starts without the folder, so its creation is tried again and nothing found
        // below can come from an earlier row.
        QDir(in_radice("Backup")).removeRecursively();
        GuastoSimulato guasto(c.frammento, c.codice, {c.operazione});
        try {
            backup_listino_lavoro();
            ADD_FAILURE() << "nessun errore per " << c.frammento.toStdString();
        } catch (const ErrorePermessi&) {
            ADD_FAILURE() << "un backup fallito non è un accesso negato al listino";
        } catch (const ErroreBackup& e) {
            EXPECT_EQ(e.codice(), c.codice);
            EXPECT_EQ(e.tipo(), QStringLiteral("ErroreBackup"));
            EXPECT_TRUE(e.testo().startsWith(QStringLiteral(
                "Non sono riuscito a salvare la copia di sicurezza di Cassa.xlsx in Backup")))
                << e.testo().toStdString();
            EXPECT_TRUE(e.testo().contains(descrizione_errore_sistema(c.codice)));
        }
        // No partial copy may stay behind, as it would later be listed like a good backup. In the
        // first row the folder itself is missing, which also gives an empty list.
        EXPECT_TRUE(voci("Backup").isEmpty()) << voci("Backup").join(',').toStdString();
    }
}

TEST_F(CartellaLavoro, ElencoEdEtichette) {
    const QString a = crea(QStringLiteral("Backup/Cassa_2026-03-01_090000.xlsx"));
    const QString b = crea(QStringLiteral("backup_listino/Listino_20260401_080000.xlsx"));
    // Month 13 gives no valid date, so the entry is placed by its modification time, 1 February
    // 2026, and ends up after the one of 1 March.
    const QString mese13 = crea(QStringLiteral("Backup/Cassa_2026-13-01_090000.xlsx"));
    imposta_data_file(mese13, QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
    // A workbook without a stamp in its name is no backup and must not be listed.
    crea(QStringLiteral("backup_listino/Cassa.xlsx"));

    // Current and old backup folders are read as one list, ordered by date and not by folder.
    EXPECT_EQ(elenco_backup_listino(), (QStringList{b, a, mese13}));

    // The label is built from the name alone, with any folder part dropped. Each dash in the date
    // is optional by itself, so 2026-1231 is read as 31 December, and a final _2 is ignored. An
    // impossible month, a two-digit year or a prefix in small letters gives the name back
    // unchanged.
    const std::pair<QString, QString> etichette[] = {
        {"Cassa_2026-10-24_101500.xlsx", "24 ott 2026, 10:15"},
        {"/x/Listino_20260105_080910.xlsx", "5 gen 2026, 08:09"},
        {"Master_2026-1231_235959_2.xlsx", "31 dic 2026, 23:59"},
        {"Cassa_2026-13-01_090000.xlsx", "Cassa_2026-13-01_090000.xlsx"},
        {"Cassa_2026-00-01_090000.xlsx", "Cassa_2026-00-01_090000.xlsx"},
        {"Cassa_26-10-24_101500.xlsx", "Cassa_26-10-24_101500.xlsx"},
        {"cassa_2026-10-24_101500.xlsx", "cassa_2026-10-24_101500.xlsx"},
    };
    for (const auto& [nome, atteso] : etichette) {
        EXPECT_EQ(etichetta_backup_listino(nome), atteso);
    }
}

TEST_F(CartellaLavoro, RipristinoMetteDaParteLaCopiaScelta) {
    const QString lavoro = crea(QStringLiteral("Master/Cassa.xlsx"), "attuale");
    // The chosen backup is the oldest of a full folder: the backup made before the restore
    // prunes exactly that one.
    const QString scelto = crea(QStringLiteral("Backup/Cassa_2026-01-01_000000.xlsx"), "scelto");
    // Fills the folder up to the limit, the chosen file included. The backup of the current
    // workbook then goes one over and the oldest, which is the chosen one, is pruned. Its contents
    // must therefore be secured before that backup is made.
    for (int g = 2; g <= MAX_BACKUP_LISTINO; ++g) {
        crea(QStringLiteral("Backup/Cassa_2026-01-%1_000000.xlsx").arg(g, 2, 10, QLatin1Char('0')),
             "altro");
    }

    EXPECT_TRUE(ripristina_backup_listino(scelto));
    EXPECT_EQ(leggi_file_test(lavoro), "scelto");
    // What was in use before the restore is still available as a dated backup, so a wrong choice
    // can be undone.
    EXPECT_EQ(leggi_file_test(in_radice("Backup/Cassa_2026-10-24_101500.xlsx")), "attuale");
    EXPECT_TRUE(porte.messaggi().eventi.empty());
    // No temporary file of this name may remain beside the workbook.
    EXPECT_FALSE(QFileInfo::exists(in_radice("Master/~salvataggio_Cassa.xlsx")));
}

// The missing file has to be noticed before anything else happens: Backup stays empty, so not even
// the preliminary copy was made. The user gets one message that names the file.
TEST_F(CartellaLavoro, RipristinoDiUnaCopiaSparita) {
    const QString lavoro = crea(QStringLiteral("Master/Cassa.xlsx"), "attuale");
    EXPECT_FALSE(ripristina_backup_listino(in_radice("Backup/Cassa_2026-01-01_000000.xlsx")));
    EXPECT_EQ(leggi_file_test(lavoro), "attuale");
    ASSERT_EQ(porte.messaggi().eventi.size(), 1u);
    EXPECT_EQ(porte.messaggi().eventi[0].titolo, QStringLiteral("Backup"));
    EXPECT_TRUE(porte.messaggi().eventi[0].messaggio.contains(
        QStringLiteral("Cassa_2026-01-01_000000.xlsx")));
    EXPECT_TRUE(voci("Backup").isEmpty());
}

TEST_F(CartellaLavoro, RipristinoSenzaBackupPossibileNonTocca) {
    const QString lavoro = crea(QStringLiteral("Master/Cassa.xlsx"), "attuale");
    // Kept in the old folder on purpose: its path does not contain /Backup/, so the fault below
    // touches the new backup and not the file to restore.
    const QString scelto = crea(QStringLiteral("backup_listino/Cassa_2026-01-01_000000.xlsx"), "s");
    {
        GuastoSimulato guasto(QStringLiteral("/Backup/"), ENOSPC, {OperazioneFile::Scrittura});
        EXPECT_THROW(ripristina_backup_listino(scelto), ErroreBackup);
    }
    EXPECT_EQ(leggi_file_test(lavoro), "attuale");

    // Without a working workbook there is nothing to back up: the copy is simply made.
    QFile::remove(lavoro);
    EXPECT_TRUE(ripristina_backup_listino(scelto));
    EXPECT_EQ(leggi_file_test(lavoro), "s");

    // A failure of the copy itself reaches the caller and leaves the workbook whole.
    GuastoSimulato guasto(QStringLiteral("Master/"), ENOSPC, {OperazioneFile::Scrittura});
    // The argument is written under Backup, which the fault does not match. The preliminary backup
    // succeeds too, and only writing into Master fails, hence ErroreIO and not ErroreBackup.
    EXPECT_THROW(ripristina_backup_listino(
                     crea(QStringLiteral("Backup/Cassa_2026-02-01_000000.xlsx"), "nuovo")),
                 ErroreIO);
    EXPECT_EQ(leggi_file_test(lavoro), "s");
}

// ---- generic copies ----

TEST_F(CartellaLavoro, CopieGenericheDieciPerFile) {
    const QString origine = dati.file(QStringLiteral("anagrafiche_cassa.json"));
    scrivi_file_test(origine, "{}");
    const QString cartella = cartella_backup_dati();
    QStringList vecchie;
    // Ten copies, the full number allowed for one file. These names have no dashes in the date,
    // unlike those of the workbook backups.
    for (int g = 1; g <= 10; ++g) {
        vecchie << scrivi_file_test(cartella +
                                        QStringLiteral("/anagrafiche_cassa_202601%1_000000.json")
                                            .arg(g, 2, 10, QLatin1Char('0')),
                                    "v");
    }
    // Neither of these may be counted or deleted: the first shares the beginning of the name but
    // has no stamp, the second belongs to another file, although its date is the oldest of all.
    const QString estranea =
        scrivi_file_test(cartella + QStringLiteral("/anagrafiche_cassa_vecchia.json"), "e");
    const QString altro =
        scrivi_file_test(cartella + QStringLiteral("/altro_20200101_000000.json"), "a");

    // This is the eleventh copy, so the one of 1 January goes and the one of 2 January stays until
    // the next call.
    const auto copia = crea_backup(origine);
    ASSERT_TRUE(copia);
    EXPECT_EQ(*copia, cartella + QStringLiteral("/anagrafiche_cassa_20261024_101500.json"));
    EXPECT_EQ(leggi_file_test(*copia), "{}");
    EXPECT_FALSE(QFileInfo::exists(vecchie[0]));
    EXPECT_TRUE(QFileInfo::exists(vecchie[1]));
    EXPECT_TRUE(QFileInfo::exists(estranea));
    EXPECT_TRUE(QFileInfo::exists(altro));

    const auto seconda = crea_backup(origine);
    ASSERT_TRUE(seconda);
    EXPECT_EQ(*seconda, cartella + QStringLiteral("/anagrafiche_cassa_20261024_101500_2.json"));
    EXPECT_FALSE(QFileInfo::exists(vecchie[1]));
    EXPECT_TRUE(QFileInfo::exists(*copia));

    // No extension, a missing file, a failing copy.
    const QString senza = dati.file(QStringLiteral("note"));
    scrivi_file_test(senza, "n");
    // Without an extension the stamp simply ends the name, with no dot after it.
    EXPECT_EQ(crea_backup(senza), cartella + QStringLiteral("/note_20261024_101500"));
    EXPECT_EQ(crea_backup(dati.file(QStringLiteral("manca.json"))), std::nullopt);
    // A failed copy gives an empty result here, the same as a missing source. The workbook backup
    // is stricter and throws, because a rewrite must not go on without it.
    GuastoSimulato guasto(QStringLiteral("/backup/"), ENOSPC, {OperazioneFile::Scrittura});
    EXPECT_EQ(crea_backup(origine), std::nullopt);
}

// ---- opening with the system ----

TEST(ApriFile, ComandoPerSistema) {
    // The space is there to show that the path is passed as a single list element, without quotes
    // of its own.
    const QString p = QStringLiteral("/home/u/Velmora/Esportazioni/Export 1");
    EXPECT_EQ(comando_apri(Sistema::Altro, p),
              std::make_pair(QStringLiteral("xdg-open"), QStringList{p}));
    EXPECT_EQ(comando_apri(Sistema::MacOS, p),
              std::make_pair(QStringLiteral("open"), QStringList{p}));
    // Explorer gets backslashes, so the separators are converted for this system only.
    EXPECT_EQ(comando_apri(Sistema::Windows, QStringLiteral("C:/Velmora/Backup")),
              std::make_pair(QStringLiteral("explorer"), QStringList{"C:\\Velmora\\Backup"}));
}

TEST(ApriFile, IlPercorsoEUnSoloArgomento) {
    QTemporaryDir luogo;
    // A shell would split this name at the spaces and run the part in brackets. It must reach the
    // opener unchanged, as one argument.
    const QString strano =
        scrivi_file_test(luogo.filePath(QStringLiteral("a b;$(touch x) 'c'.xlsx")), "x");
    ApritoreFinto apritore;

    ASSERT_TRUE(apri_file(strano));
    EXPECT_EQ(apritore.aperti(), QStringList{strano});
    EXPECT_FALSE(QFileInfo::exists(luogo.filePath(QStringLiteral("x"))));
}

TEST(ApriFile, SenzaApritoreOFileNonSuccedeNulla) {
    QTemporaryDir luogo;
    // An existing folder still gives false when no opener can be found; a missing file and an
    // empty path are refused as well, without an exception.
    PathFinto path; // no xdg-open in it
    EXPECT_FALSE(apri_file(luogo.path()));
    EXPECT_FALSE(apri_file(luogo.filePath(QStringLiteral("manca.xlsx"))));
    EXPECT_FALSE(apri_file(QString()));
}

// The two folders behave differently when missing: Backup is created on the spot, while
// Esportazioni is not and a message explains its absence. With no opener in the path nothing
// starts, and that failure shows no message.
TEST_F(CartellaLavoro, ApriCartellaBackupLaCreaEsportazioniNo) {
    PathFinto path;
    apri_cartella_backup_listino();
    EXPECT_TRUE(QFileInfo(in_radice("Backup")).isDir());
    apri_cartella_esportazioni();
    EXPECT_FALSE(QFileInfo::exists(in_radice("Esportazioni")));
    ASSERT_EQ(porte.messaggi().eventi.size(), 1u);
    EXPECT_EQ(porte.messaggi().eventi[0].titolo, QStringLiteral("Esportazioni"));

    // Without a linked folder the exports setting is opened when it exists.
    collega_cartella(QString());
    aggiorna_config([&](Config& c) { c["cartella_output"] = a_json(radice.path()); });
    apri_cartella_esportazioni();
    // Still the single message from before, so the folder in the setting was accepted without
    // complaint.
    EXPECT_EQ(porte.messaggi().eventi.size(), 1u);

    collega_cartella(radice.path());
    // The folder was created earlier in this test, and the faults below act only on its creation.
    QDir(in_radice("Backup")).removeRecursively();
    {
        // The system's code decides the dialog: EACCES gives the access notice, while ENOSPC in
        // the next block gives a general error. Both are shown to the user and neither leaves the
        // function as an exception.
        GuastoSimulato guasto(QStringLiteral("/Backup"), EACCES,
                              {OperazioneFile::CreazioneCartella});
        apri_cartella_backup_listino();
    }
    {
        GuastoSimulato guasto(QStringLiteral("/Backup"), ENOSPC,
                              {OperazioneFile::CreazioneCartella});
        apri_cartella_backup_listino();
    }
    const auto errori = porte.messaggi().di("showerror");
    ASSERT_EQ(errori.size(), 2u);
    EXPECT_EQ(errori[0], (EventoRegistro{"showerror", "Accesso negato", MESSAGGIO_PERMESSI()}));
    EXPECT_EQ(errori[1].titolo, QStringLiteral("Errore"));
    EXPECT_FALSE(QFileInfo::exists(in_radice("Backup")));
}

// ---- notices and scans ----

TEST_F(CartellaLavoro, AvvisiSecondoModalita) {
    // True means that the workbook is missing and that the user has been warned. The label only
    // returns its hint as text and opens no dialog, which is why three messages are expected below
    // and not more.
    EXPECT_TRUE(avvisa_se_manca_listino());
    EXPECT_EQ(etichetta_listino_lavoro(),
              QStringLiteral("Cassa.xlsx non c'è ancora (usa Importazione Intelligente o Nuovo "
                             "listino)"));
    collega_cartella(radice.path(), USO_STANDALONE);
    EXPECT_TRUE(avvisa_se_manca_listino());
    avviso_listino_vuoto();
    const auto& ev = porte.messaggi().eventi;
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0], (EventoRegistro{"showwarning", "Manca Cassa.xlsx",
                                     "Nella cartella Master non c'è ancora Cassa.xlsx.\n\nCarica "
                                     "l'export di Cassa in Cloud da «Sincronizza con Cassa in "
                                     "Cloud», oppure usa Nuovo listino."}));
    EXPECT_EQ(ev[1], (EventoRegistro{"showwarning", "Manca Master.xlsx",
                                     "Nella cartella Master non c'è ancora Master.xlsx.\n\nUsa "
                                     "Nuovo listino oppure Importazione Intelligente."}));
    EXPECT_EQ(ev[2], (EventoRegistro{"showinfo", "Manca Master.xlsx",
                                     "In Master non c'è ancora Master.xlsx.\n\nUsa Importazione "
                                     "Intelligente oppure Nuovo listino."}));

    crea(QStringLiteral("Master/Master.xlsx"));
    EXPECT_FALSE(avvisa_se_manca_listino());
    EXPECT_EQ(etichetta_listino_lavoro(), QStringLiteral("Master.xlsx"));
    // The count comes from the data in memory: the file itself holds just an "x". Until a count is
    // set, the label is the bare name.
    modifica_dati_master([](DatiMaster& d) { d.n_prodotti = 1234; });
    EXPECT_EQ(etichetta_listino_lavoro(), QStringLiteral("Master.xlsx · 1234 prodotti"));
    EXPECT_EQ(ev.size(), 3u);
}

TEST_F(CartellaLavoro, FileExcelNellaLibreria) {
    // The mix covers what must be left out: a lock file starting with ~$, a hidden file, an
    // extension in capitals and another file type.
    for (const char* f : {"Master/Cassa.xlsx", "Master/b.xls", "Master/a.xlsx", "Master/~$a.xlsx",
                          "Master/.nascosto.xlsx", "Master/c.XLSX", "Master/d.csv", "Z.xlsx",
                          "Listino.xlsx", "B.xlsx"}) {
        crea(QString::fromUtf8(f));
    }
    // A folder with a matching name must not be taken for a workbook.
    QDir().mkpath(in_radice("Master/cartella.xlsx"));
    // Files in Master come before those in the root, and each group is sorted with capitals first,
    // so Cassa.xlsx precedes a.xlsx.
    EXPECT_EQ(file_excel_in_libreria(),
              (QStringList{in_radice("Master/Cassa.xlsx"), in_radice("Master/a.xlsx"),
                           in_radice("Master/b.xls"), in_radice("B.xlsx"),
                           in_radice("Listino.xlsx"), in_radice("Z.xlsx")}));
    // With true, the names used for the working workbook are dropped in both places: Cassa.xlsx
    // from Master and Listino.xlsx from the root.
    EXPECT_EQ(file_excel_in_libreria(true),
              (QStringList{in_radice("Master/a.xlsx"), in_radice("Master/b.xls"),
                           in_radice("B.xlsx"), in_radice("Z.xlsx")}));
}

} // namespace
