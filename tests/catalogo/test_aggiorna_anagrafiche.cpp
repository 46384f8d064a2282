/*
 * Checks how the registries in memory are replaced from the workbook in stand-alone mode, and how
 * an edit marks and saves them. A read that cannot succeed must leave the record alone, while a
 * good one clears the modified mark and writes the registries file. Configuration and registries
 * are global, so the fixture resets them around each test.
 */
#include "catalogo/aggiorna_anagrafiche.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class AggiornaAnagrafiche : public ::testing::Test {
protected:
    void SetUp() override {
        // The resets come before the folder is linked, so that they cannot undo the link.
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = "standalone";
        });
        QDir().mkpath(QDir(radice.path()).filePath(QStringLiteral("Master")));
    }
    void TearDown() override {
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }
    QString listino() const {
        return QDir(radice.path()).filePath(QStringLiteral("Master/Master.xlsx"));
    }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
};

TEST_F(AggiornaAnagrafiche, DopoUnRipristinoLeAnagraficheVengonoDalListino) {
    // Nothing to read: the record stays as it is.
    modifica_anagrafiche([](Anagrafiche& a) {
        // The mark is the witness for the two calls that must fail: a record replaced by either of
        // them would no longer carry it.
        a.modificato = true;
        a.fogli[QStringLiteral("Reparti")].colonne = {QStringLiteral("ID")};
    });
    EXPECT_FALSE(applica_anagrafiche_da_cassa());
    scrivi_file_test(listino(), "non è uno zip");
    EXPECT_FALSE(applica_anagrafiche_da_cassa());
    EXPECT_TRUE(anagrafiche()->modificato);

    Libro wb = nuovo_libro({QStringLiteral("Prodotti"), QStringLiteral("Reparti")});
    wb.foglio(0).imposta(1, 1, QStringLiteral("ID"));
    Foglio& reparti = wb.foglio(1);
    // Rows and columns count from 1 and row 1 holds the titles, so AN22 in row 2 is the single
    // record expected below.
    reparti.imposta(1, 1, QStringLiteral("ID"));
    reparti.imposta(1, 2, QStringLiteral("Descrizione"));
    reparti.imposta(2, 1, QStringLiteral("AN22"));
    reparti.imposta(2, 2, QStringLiteral("Alimentari"));
    wb.scrivi_su(listino());

    EXPECT_TRUE(applica_anagrafiche_da_cassa());
    const auto a = anagrafiche();
    EXPECT_FALSE(a->modificato);
    ASSERT_EQ(righe_foglio(*a, QStringLiteral("Reparti")).size(), 1u);
    EXPECT_EQ(testo_di(*a, QStringLiteral("Reparti"),
                       righe_foglio(*a, QStringLiteral("Reparti"))[0], QStringLiteral("ID")),
              QStringLiteral("AN22"));
    // Written to the registries file, in stand-alone mode too.
    EXPECT_TRUE(QFileInfo(file_anagrafiche()).isFile());
}

TEST_F(AggiornaAnagrafiche, DopoUnaModificaSegnaESalva) {
    // With false the call succeeds and leaves the mark off; without an argument it sets it. The
    // order matters, because a mark already set would hide the first case.
    EXPECT_TRUE(dopo_modifica_anagrafiche(false));
    EXPECT_FALSE(anagrafiche()->modificato);
    EXPECT_TRUE(dopo_modifica_anagrafiche());
    EXPECT_TRUE(anagrafiche()->modificato);
}

} // namespace
