/*
 * Checks the product preview's columns, the removal of chosen new rows from a temporary workbook,
 * the restoring of earlier cell values and the text listing unknown department codes. The tests
 * that work on disk write a small workbook into a temporary directory, let the function under test
 * change it, then reopen it and compare cells, so they judge what was really saved. Sheet rows and
 * columns count from 1, with the titles in row 1, while the indexes of chosen items count from 0.
 * The column test also changes the shared configuration, so it runs on a fixture that resets it
 * afterwards.
 */
#include "catalogo/anagrafiche.h"
#include "core/impostazioni.h"
#include "listini/anteprima_prodotti.h"
#include "piattaforma/errori.h"
#include "supporto/stampa_qt.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Anteprima : public ::testing::Test {
protected:
    // The reset runs even when an expectation fails, so a changed brand tag can't leak into the
    // tests that follow.
    void TearDown() override { ripristina_stato_condiviso(); }
};

// A trial workbook: a cover sheet first, then Prodotti with its header, `vecchi` products and
// `nuovi` new ones (IDs "V1".., "N1"..), and below them `formattate` empty rows that carry
// only a style, as spreadsheet programs leave them.
QString libro_prova(const QTemporaryDir& d, int vecchi, int nuovi, int formattate) {
    // With the cover sheet in first place, code that took the first sheet instead of looking
    // Prodotti up by name would find no products here.
    Libro wb = nuovo_libro({QStringLiteral("Note"), QStringLiteral("Prodotti")});
    Foglio& ws = *wb.cerca_foglio(QStringLiteral("Prodotti"));
    ws.imposta(1, 1, Valore("ID"));
    ws.imposta(1, 2, Valore("Descrizione"));
    // One counter runs through the three loops, so the blocks touch: with 2 old, 3 new and 4
    // styled rows, they fill rows 2-3, 4-6 and 7-10.
    int riga = 2;
    for (int i = 1; i <= vecchi; ++i, ++riga) {
        ws.imposta(riga, 1, Valore(QStringLiteral("V%1").arg(i)));
        ws.imposta(riga, 2, Valore(QStringLiteral("Vecchio %1").arg(i)));
    }
    for (int i = 1; i <= nuovi; ++i, ++riga) {
        ws.imposta(riga, 1, Valore(QStringLiteral("N%1").arg(i)));
        ws.imposta(riga, 2, Valore(QStringLiteral("Nuovo %1").arg(i)));
    }
    ModificaStile grassetto;
    grassetto.grassetto = true;
    for (int i = 0; i < formattate; ++i, ++riga) {
        ws.applica_stile(riga, 1, grassetto);
        ws.applica_stile(riga, 2, grassetto);
    }
    // The file name is fixed, so a second call on the same directory replaces the first workbook.
    const QString p = d.filePath(QStringLiteral("temp_master.xlsx"));
    wb.scrivi_su(p);
    return p;
}

QStringList id_prodotti(const QString& percorso) {
    Libro wb = apri_libro(percorso);
    Foglio& ws = *wb.cerca_foglio(QStringLiteral("Prodotti"));
    QStringList ids;
    for (int r = 2; r <= ws.ultima_riga(); ++r) {
        const Valore v = ws.valore(r, 1);
        // Blank cells are passed over, so the result is the same whether a removed row was deleted
        // or just emptied, and styled rows add nothing.
        if (!v.vuoto()) {
            ids << v.testo();
        }
    }
    return ids;
}

} // namespace

TEST_F(Anteprima, ColonneETitoliSeguonoIlTagDelMarchio) {
    // The first six columns stay put; the seventh follows the brand tag, here 44 for tag 1.
    EXPECT_EQ(colonne_anteprima_prodotti(), (std::array<int, 7>{1, 2, 13, 22, 29, 42, 44}));
    const auto tabella = colonne_tabella_prodotti();
    EXPECT_EQ(tabella, (std::vector<std::pair<QString, int>>{{"ID", 80},
                                                             {"Descrizione", 300},
                                                             {"Reparto", 70},
                                                             {"Prezzo", 70},
                                                             {"Barcode", 120},
                                                             {"Cod. prodotto fornitore", 150},
                                                             {"Tag 1", 110}}));
    // Tag 3 moves the last column two places, from 44 to 46. Its name is stored under the same
    // number written as text, and the blanks around it must not reach the title.
    aggiorna_config([](Config& c) {
        c["tag_marchio"] = 3;
        nomi_tag_attivi(c)["3"] = " Marca ";
    });
    EXPECT_EQ(colonne_anteprima_prodotti()[6], 46);
    EXPECT_EQ(colonne_tabella_prodotti()[6], (std::pair<QString, int>{"Marca", 110}));
}

TEST(TogliNuoviEsclusi, SoloLeRigheNuoveSpuntateAncheConRigheFormattateSotto) {
    for (const int formattate : {0, 4}) {
        QTemporaryDir d;
        const QString p = libro_prova(d, 2, 3, formattate);
        // Indexes refer to the new block: 0 and 2 are N1 and N3. The return value is the number of
        // new rows left, 3 - 2 = 1, and styled rows below must not shift the block.
        EXPECT_EQ(togli_nuovi_esclusi_da_temp(p, 3, {0, 2}), 1) << formattate;
        EXPECT_EQ(id_prodotti(p), (QStringList{"V1", "V2", "N2"})) << formattate;

        const QString q = libro_prova(d, 2, 3, formattate);
        // Indexes outside 0-2 match no new row, so nothing is removed and the count stays 3.
        EXPECT_EQ(togli_nuovi_esclusi_da_temp(q, 3, {5, -1}), 3);
        EXPECT_EQ(id_prodotti(q), (QStringList{"V1", "V2", "N1", "N2", "N3"}));
    }
}

TEST(TogliNuoviEsclusi, NienteDaFareNonApreIlFile) {
    QTemporaryDir d;
    const QString manca = d.filePath(QStringLiteral("non_esiste.xlsx"));
    // With no path, no new rows or no chosen index, the count passed in comes back unchanged.
    EXPECT_EQ(togli_nuovi_esclusi_da_temp(QString(), 3, {0}), 3);
    EXPECT_EQ(togli_nuovi_esclusi_da_temp(manca, 0, {0}), 0);
    EXPECT_EQ(togli_nuovi_esclusi_da_temp(manca, 3, {}), 3);
    // The same missing file does raise an error once there is work to do, which proves that the
    // two calls before it returned without opening it.
    EXPECT_THROW(togli_nuovi_esclusi_da_temp(manca, 3, {0}), ErroreVelmora);
}

TEST(TogliNuoviEsclusi, LaRigaDeiTitoliNonSiToccaMai) {
    Libro wb = nuovo_libro({QStringLiteral("Prodotti")});
    Foglio& ws = wb.foglio(0);
    ws.imposta(1, 1, Valore("ID"));
    // The sheet has a single new row but two are declared: counted back from row 2 they would
    // reach row 1, where the titles must survive.
    ws.imposta(2, 1, Valore("N1"));
    // The caller counts more new rows than the sheet holds.
    EXPECT_EQ(togli_nuovi_esclusi_da_workbook(ws, 1, 2, {0, 1}), 1);
    EXPECT_EQ(ws.valore(1, 1), Valore("ID"));
    EXPECT_TRUE(ws.valore(2, 1).vuoto());
}

TEST(RipristinaCelle, RimetteIValoriPrecedentiDelleVociSpuntate) {
    QTemporaryDir d;
    const QString p = libro_prova(d, 4, 0, 0);
    // Items: (description, previous value, sheet row).
    const std::vector<RigaValori> elenco{
        {Valore("V1"), Valore(9.5), Valore(2)},     {Valore("V2"), Valore("vecchio")}, // too short
        {Valore("V3"), Valore("tre"), Valore("4")}, // the row as a text
        {Valore("V4"), Valore(7), Valore(1)},       // the header row: never
        {Valore("V4"), Valore(7), Valore(5.5)},     // no whole row
    };
    // Column 22 is the target; 1 and 2 are the positions of the old value and of the row inside
    // each item. Just items 0 and 2 are usable, and index 9 lies past the end of the list.
    EXPECT_EQ(ripristina_celle_esclusi_in_temp(p, elenco, {0, 1, 2, 3, 4, 9}, 22, 1, 2), 2);
    Libro wb = apri_libro(p);
    Foglio& ws = *wb.cerca_foglio(QStringLiteral("Prodotti"));
    EXPECT_EQ(ws.valore(2, 22), Valore(9.5));
    EXPECT_EQ(ws.valore(4, 22), Valore("tre"));
    EXPECT_TRUE(ws.valore(1, 22).vuoto());
    EXPECT_TRUE(ws.valore(3, 22).vuoto());

    // Unlike the removal of new rows, a missing file is no error here: it counts as zero cells
    // restored.
    EXPECT_EQ(ripristina_celle_esclusi_in_temp(d.filePath("manca.xlsx"), elenco, {0}, 22, 1, 2), 0);
    EXPECT_EQ(ripristina_celle_esclusi_in_temp(p, elenco, {}, 22, 1, 2), 0);
    EXPECT_EQ(ripristina_celle_esclusi_in_temp(QString(), elenco, {0}, 22, 1, 2), 0);
}

TEST(RepartiMancanti, SoloQuelliChiNonSonoInAnagrafica) {
    const QStringList in_uso{"C10", " C10 ", "AN22", "", "B4", "AN22", "OLD"};
    // With no departments to compare against, nothing is reported, rather than every code in use.
    EXPECT_EQ(reparti_mancanti_testo(in_uso, Anagrafiche{}), "");

    Anagrafiche a;
    FoglioAnagrafica reparti;
    reparti.colonne = {"ID", "Da Eliminare"};
    for (const auto& [id, eliminare] :
         std::vector<std::pair<QString, QString>>{{"C10", ""}, {"OLD", "Sì"}}) {
        RigaAnagrafica r;
        r.imposta("ID", Valore(id));
        if (!eliminare.isEmpty()) {
            r.imposta("Da Eliminare", Valore(eliminare));
        }
        reparti.righe.push_back(std::move(r));
    }
    a.fogli.imposta("Reparti", reparti);
    // Codes are trimmed and listed once, and blanks are dropped. OLD is in the registry but marked
    // for deletion, so it counts as missing.
    EXPECT_EQ(reparti_mancanti_testo(in_uso, a), "AN22, B4, OLD");
    EXPECT_EQ(reparti_mancanti_testo({"C10", " C10 "}, a), "");
}
