/*
 * Follows the choice between the two modes of the program, Cassa in Cloud and stand-alone, and the
 * work folder that belongs to each. The configuration keeps the folder in use under
 * "cartella_master" and remembers one folder for each mode under its own key; changing mode swaps
 * them. Linking a folder also lays out its subfolders, and reading the workbook is a separate step
 * when the mode changes or the program starts. The tests work on temporary folders and check both
 * the configuration in memory and the file on disk.
 */
#include "catalogo/uso_cartella.h"

#include "catalogo/anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "supporto/ambiente_test.h"
#include "supporto/listino_prova.h"
#include "supporto/porte_finte.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Gives each test its own data folder and two empty work folders. GoogleTest constructs the
// members before SetUp and destroys them after TearDown, so the temporary folders exist during
// both resets. The resets are needed because configuration and registries are global to the
// process.
class UsoCartella : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
    }
    void TearDown() override {
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }

    static void imposta(const char* chiave, const QString& valore) {
        aggiorna_config([&](Config& c) { c[chiave] = a_json(valore); });
    }
    static QString cartella_in(const QTemporaryDir& d, const QString& relativo) {
        return QDir(d.path()).filePath(relativo);
    }
    // Reads the configuration file again instead of asking the one in memory, so a check through
    // it proves that the value reached the disk. An unreadable file and a missing key both give a
    // null Json.
    static Json salvato(const char* chiave) {
        const auto letto = leggi_json(file_config());
        return letto && letto->contains(chiave) ? letto->at(chiave) : Json();
    }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir cassa;
    QTemporaryDir standalone;
};

TEST_F(UsoCartella, ModoNonSceltoESceltaDelModo) {
    EXPECT_TRUE(serve_scegliere_uso());
    EXPECT_EQ(cartella_per(USO_CASSA), QString());

    // A folder linked before modes existed: Cassa in Cloud without asking.
    imposta("cartella_master", cassa.path());
    // A linked folder is enough to settle the mode, so the user is not asked. The mode is only
    // deduced: the configuration has no "uso" key until a different one is chosen.
    EXPECT_FALSE(serve_scegliere_uso());
    EXPECT_EQ(uso_app(), USO_CASSA);
    EXPECT_EQ(cartella_per(USO_CASSA), cassa.path());
    EXPECT_EQ(cartella_per(USO_STANDALONE), QString());
    EXPECT_EQ(cartella_per(QStringLiteral("tilby")), QString());
    // The result tells whether the mode changed. Choosing the mode already in force or an unknown
    // one gives false and stores nothing.
    EXPECT_FALSE(imposta_uso(USO_CASSA));
    EXPECT_FALSE(imposta_uso(QStringLiteral("tilby")));
    EXPECT_FALSE(config()->contains("uso"));

    EXPECT_TRUE(imposta_uso(USO_STANDALONE));
    EXPECT_EQ(uso_app(), USO_STANDALONE);
    EXPECT_EQ(salvato("uso"), "standalone");
    // Once a mode is chosen, only the remembered folder counts.
    EXPECT_EQ(cartella_per(USO_CASSA), QString());
}

TEST_F(UsoCartella, PassaAUnaModalitaSenzaCartella) {
    applica_cartella(cassa.path());
    imposta("uso", USO_CASSA);
    {
        // The inner block destroys the temporary folder at its end, which leaves the configuration
        // pointing to a path that no longer exists.
        QTemporaryDir sparita;
        imposta("cartella_standalone", sparita.path());
    }
    // Passing to the current mode or to an unknown one is answered with an empty text and has no
    // effect.
    EXPECT_EQ(passa_a(USO_CASSA), QString());
    EXPECT_EQ(passa_a(QStringLiteral("tilby")), QString());

    // The mode changes even though its folder is gone. The folder in use is cleared, so that the
    // stand-alone mode cannot work on the Cassa in Cloud files, and the old path stays under
    // "cartella_cassa" for the way back.
    EXPECT_EQ(passa_a(USO_STANDALONE), PASSAGGIO_MANCA);
    EXPECT_EQ(uso_app(), USO_STANDALONE);
    EXPECT_EQ(config_testo(QStringLiteral("uso")), USO_STANDALONE);
    EXPECT_EQ(config_testo(QStringLiteral("cartella_master")), QString());
    EXPECT_EQ(config_testo(QStringLiteral("cartella_output")), QString());
    EXPECT_EQ(config_testo(QStringLiteral("cartella_cassa")), cassa.path());
    EXPECT_EQ(salvato("cartella_master"), "");
    EXPECT_EQ(salvato("cartella_cassa"), cassa.path().toStdString());
    // Nothing deleted.
    EXPECT_TRUE(QFileInfo(cartella_in(cassa, QStringLiteral("Master"))).isDir());
}

TEST_F(UsoCartella, PassaAUnaModalitaConLaSuaCartella) {
    // One workbook has one product and the other has two, so the count shows which of them is in
    // memory.
    scrivi_listino_prova(cartella_in(cassa, QStringLiteral("Master/Cassa.xlsx")),
                         {{{2, Valore("Pasta")}}});
    scrivi_listino_prova(cartella_in(standalone, QStringLiteral("Master.xlsx")),
                         {{{2, Valore("Olio")}}, {{2, Valore("Sale")}}});
    imposta("uso", USO_CASSA);
    EXPECT_EQ(applica_cartella(cassa.path()).testo, QStringLiteral("✔ Cassa.xlsx: 1 prodotti."));
    imposta("cartella_standalone", standalone.path());

    EXPECT_EQ(passa_a(USO_STANDALONE), PASSAGGIO_PRONTO);
    EXPECT_EQ(cartella_app(), standalone.path());
    EXPECT_EQ(config_testo(QStringLiteral("cartella_cassa")), cassa.path());
    // Linked and laid out; the read is left to the interface's background job.
    EXPECT_TRUE(QFileInfo(cartella_in(standalone, QStringLiteral("Master/Master.xlsx"))).isFile());
    // The count still belongs to the previous folder, because the switch does not read the new
    // workbook. Only analizza_cartella brings it to 2, and the return trip below behaves the same
    // way.
    EXPECT_EQ(dati_master()->n_prodotti, 1);
    analizza_cartella();
    EXPECT_EQ(dati_master()->n_prodotti, 2);

    EXPECT_EQ(passa_a(USO_CASSA), PASSAGGIO_PRONTO);
    EXPECT_EQ(cartella_app(), cassa.path());
    EXPECT_EQ(config_testo(QStringLiteral("cartella_standalone")), standalone.path());
    EXPECT_EQ(dati_master()->n_prodotti, 2);
    analizza_cartella();
    EXPECT_EQ(dati_master()->n_prodotti, 1);
}

TEST_F(UsoCartella, ApplicaCartella) {
    // A folder of the old layout: the workbook at the top, no subfolders yet.
    scrivi_listino_prova(cartella_in(cassa, QStringLiteral("Cassa.xlsx")),
                         {{{2, Valore("Pasta")}}});
    const EsitoCartella esito = applica_cartella(cassa.path());
    EXPECT_EQ(esito, (EsitoCartella{QStringLiteral("✔ Cassa.xlsx: 1 prodotti."), LIVELLO_OK}));
    EXPECT_TRUE(QFileInfo(cartella_in(cassa, QStringLiteral("Master/Cassa.xlsx"))).isFile());
    EXPECT_TRUE(QFileInfo(cartella_in(cassa, QStringLiteral("Backup"))).isDir());
    const QString esportazioni = cartella_in(cassa, QStringLiteral("Esportazioni"));
    EXPECT_TRUE(QFileInfo(esportazioni).isDir());
    EXPECT_EQ(salvato("cartella_master"), cassa.path().toStdString());
    EXPECT_EQ(salvato("cartella_output"), esportazioni.toStdString());
    // No mode chosen: the folder is Cassa in Cloud's.
    EXPECT_EQ(salvato("cartella_cassa"), cassa.path().toStdString());
    EXPECT_FALSE(config()->contains("cartella_standalone"));
    // The two flags stand for a linked folder and a workbook found in it.
    EXPECT_EQ(primi_passi(), (PassiPrimoAvvio{true, true}));
}

// A folder is refused only when it holds the other mode's workbook and not the current one's.
// Cassa.xlsx and Listino.xlsx belong to Cassa in Cloud and Master.xlsx to the stand-alone mode,
// either at the top or under Master. With both kinds present, neither mode refuses it.
TEST_F(UsoCartella, CartellaDellAltraModalita) {
    struct Caso {
        QStringList file;
        bool rifiutata_cassa;
        bool rifiutata_standalone;
    };
    for (const Caso& caso : std::vector<Caso>{
             {{}, false, false},
             {{"Master/Master.xlsx"}, true, false},
             {{"Master.xlsx"}, true, false},
             {{"Master/Master.xlsx", "Master/Cassa.xlsx"}, false, false},
             {{"Master/Cassa.xlsx"}, false, true},
             {{"Listino.xlsx"}, false, true},
             {{"Master.xlsx", "Master/Listino.xlsx"}, false, false},
         }) {
        // Each case needs a new folder, since files from the case before would change the answer.
        // The files contain a single letter because only their names matter.
        QTemporaryDir d;
        for (const QString& f : caso.file) {
            scrivi_file_test(cartella_in(d, f), "x");
        }
        imposta("uso", USO_CASSA);
        EXPECT_EQ(cartella_appartiene_all_altra(d.path()), caso.rifiutata_cassa)
            << caso.file.join(',').toStdString();
        imposta("uso", USO_STANDALONE);
        EXPECT_EQ(cartella_appartiene_all_altra(d.path()), caso.rifiutata_standalone)
            << caso.file.join(',').toStdString();
    }
    // A folder that does not exist holds no workbook and is therefore not refused.
    EXPECT_FALSE(cartella_appartiene_all_altra(cartella_in(cassa, QStringLiteral("nessuna"))));
}

TEST_F(UsoCartella, ListinoVuotoDalModello) {
    const QString modello = scrivi_file_test(cartella_in(cassa, QStringLiteral("modello.xlsx")),
                                             "contenuto del modello");
    // Moves the template an hour into the past. If the copy took the current time instead of the
    // template's, the comparison of dates below would fail.
    sposta_orario(modello, -3600);
    const QString master = cartella_in(standalone, QStringLiteral("Master/Master.xlsx"));

    imposta("uso", USO_STANDALONE);
    // The three refusals each lack one condition: a linked folder, the stand-alone mode, an
    // existing template. None of them may leave a workbook behind.
    EXPECT_FALSE(crea_listino_vuoto_se_manca(modello)); // no folder linked
    imposta("cartella_master", standalone.path());
    imposta("uso", USO_CASSA);
    EXPECT_FALSE(crea_listino_vuoto_se_manca(modello));
    imposta("uso", USO_STANDALONE);
    EXPECT_FALSE(crea_listino_vuoto_se_manca(cartella_in(cassa, QStringLiteral("manca.xlsx"))));
    EXPECT_FALSE(QFileInfo::exists(master));

    EXPECT_TRUE(crea_listino_vuoto_se_manca(modello));
    EXPECT_EQ(leggi_file_test(master), QByteArray("contenuto del modello"));
    EXPECT_EQ(QFileInfo(master).lastModified(), QFileInfo(modello).lastModified());
    // The new workbook is the only file in the folder, so no partial or temporary copy stays next
    // to it.
    EXPECT_EQ(QDir(cartella_in(standalone, QStringLiteral("Master"))).entryList(QDir::Files),
              QStringList{"Master.xlsx"});
    EXPECT_EQ(primi_passi(), (PassiPrimoAvvio{true, true}));
    // An existing workbook is never replaced by the empty one, as it may already hold the user's
    // products.
    EXPECT_FALSE(crea_listino_vuoto_se_manca(modello)); // exists now

    // A Cassa in Cloud folder gets no stand-alone workbook.
    QTemporaryDir altra;
    scrivi_file_test(cartella_in(altra, QStringLiteral("Cassa.xlsx")), "x");
    imposta("cartella_master", altra.path());
    EXPECT_FALSE(crea_listino_vuoto_se_manca(modello));
    EXPECT_EQ(primi_passi(), (PassiPrimoAvvio{true, false}));
}

TEST_F(UsoCartella, Avvio) {
    Json cfg = config_predefinita();
    cfg["cartella_master"] = cassa.path().toStdString();
    cfg["uso"] = "cassa";
    // Writes the file directly, bypassing the configuration in memory. The first steps therefore
    // still look undone until avvia() loads it.
    scrivi_json(file_config(), cfg);
    EXPECT_EQ(primi_passi(), (PassiPrimoAvvio{false, false}));
    avvia();
    EXPECT_EQ(cartella_app(), cassa.path());
    EXPECT_TRUE(QFileInfo(cartella_in(cassa, QStringLiteral("Master"))).isDir());
    EXPECT_EQ(primi_passi(), (PassiPrimoAvvio{true, false}));
    // The workbook is not read at start.
    EXPECT_EQ(dati_master()->n_file, 0);
}

} // namespace
