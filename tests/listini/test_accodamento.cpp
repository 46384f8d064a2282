/*
 * Runs the appending of a supplier's list to the working workbook, from accodamento_prepara, which
 * finds the prefix, the highest number and the rows to insert, to accodamento_scrivi, which writes
 * them into a trial copy. The fixture saves both workbooks in a temporary folder and fills a
 * context that the tests then adjust. The second call needs the result of the first, and the
 * written cells are checked by opening the trial copy again.
 */
#include "core/impostazioni.h"
#include "listini/accodamento.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"
#include "supporto/stampa_qt.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A working workbook with two products of the supplier and a list of four rows, one of them
// without a department.
class Accodamento : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        master = cartella.filePath("Cassa.xlsx");
        Libro wb = nuovo_libro({"Prodotti"});
        Foglio& p = wb.foglio(0);
        p.imposta(1, 1, Valore("ID"));
        p.imposta(1, 2, Valore("Descrizione"));
        // The numbers 11 and 12 set the starting point: the highest is 12, so the first new
        // product must be Rossi 13.
        p.imposta(2, 1, Valore("Rossi 11"));
        p.imposta(3, 1, Valore("Rossi 12"));
        // Stored as text so the barcode stays a string of digits; it is the same one as the list's
        // "Gia presente" row.
        p.imposta_testo(3, 29, "8001234567897");
        salva_libro(wb, master);

        listino = cartella.filePath("fornitore.xlsx");
        Libro l = nuovo_libro({"Listino"});
        Foglio& f = l.foglio(0);
        // Prices are texts with a decimal comma, as "12,5", so the append has to convert them to
        // numbers.
        const std::vector<std::vector<Valore>> righe = {
            {"Descrizione", "Prezzo", "EAN", "Reparto"},
            {"Crema mani expo 24 pz", "12,5", "8001234567880", "AN22"},
            {"Gia presente", "5", "8001234567897", "AN22"},
            {"Senza reparto", "7", "8001234567903", ""},
            {"Siero", "9,90", "8001234567910", "C10"},
        };
        for (int r = 0; r < static_cast<int>(righe.size()); ++r) {
            for (int c = 0; c < static_cast<int>(righe[r].size()); ++c) {
                f.imposta(r + 1, c + 1, righe[r][c]);
            }
        }
        salva_libro(l, listino);

        ctx.input = listino;
        ctx.foglio = "Listino";
        ctx.master = master;
        ctx.nome_forn = "Rossi";
        // Column indexes in the context count from 0, while the cells written above count from 1:
        // index 3 for the department is the fourth column.
        ctx.colonne.idx_d = 0;
        ctx.colonne.idx_p = 1;
        ctx.colonne.idx_b = 2;
        ctx.idx_r = 3;
        ctx.reparto_dal_file = true;
        ctx.codice_cat = "GEN";
        DatiMaster dati;
        dati.codici_esclusione_barcode = {"8001234567897"};
        pubblica_dati_master(dati);
    }
    void TearDown() override { ripristina_stato_condiviso(); }

    CartellaDatiTemporanea dati_cartella;
    PorteFinte porte;
    QTemporaryDir cartella;
    QString master;
    QString listino;
    ContestoAccodamento ctx;
};

} // namespace

TEST_F(Accodamento, ProdottiNuoviNellaCopiaDiProva) {
    const PreparazioneAccodamento prep = accodamento_prepara(ctx);
    // The prefix includes the space, so the number can be attached to it directly.
    EXPECT_EQ(prep.prefisso, "Rossi ");
    EXPECT_EQ(prep.max_id, 12);
    // Four rows less the one already present. The row without a department is still among the
    // three and is dropped only while writing.
    ASSERT_EQ(prep.filtro.da_inserire.size(), 3u);
    EXPECT_EQ(prep.filtro.gia_presenti, 1);

    const RisultatoAccodamento ris = accodamento_scrivi(ctx, prep, {});
    // The row without a department uses up no number.
    EXPECT_EQ(ris.ids, (QStringList{"Rossi 13", "Rossi 14"}));
    EXPECT_EQ(ris.inseriti, 2);
    EXPECT_EQ(ris.combinazioni_reparto, (QSet<QString>{"AN22", "C10"}));
    ASSERT_EQ(ris.scarti.size(), 2u);
    EXPECT_EQ(ris.scarti[1], (RigaScartata{"Senza reparto", "senza reparto"}));
    ASSERT_EQ(ris.anteprima.size(), 2u);
    // The display wording "expo 24 pz" is cut from the description.
    EXPECT_EQ(ris.anteprima[0][1], Valore("Crema mani"));
    EXPECT_EQ(ris.anteprima[0][3], Valore(12.5));
    EXPECT_EQ(ris.anteprima[0][4], Valore("8001234567880"));

    // The working workbook is untouched; the trial copy holds the new rows after the old ones.
    EXPECT_EQ(apri_libro(master).foglio(0).valore(4, 1), Valore());
    Libro prova = apri_libro(ris.temp.temp);
    EXPECT_EQ(prova.foglio(0).valore(4, 1), Valore("Rossi 13"));
    EXPECT_EQ(prova.foglio(0).valore(4, 14), Valore("GEN"));
    // Siero lands on row 5, right after Rossi 13 on row 4: the dropped row leaves no gap in the
    // sheet either.
    EXPECT_EQ(prova.foglio(0).valore(5, 13), Valore("C10"));
    EXPECT_TRUE(copia_di_prova_attuale(ris.temp));
}

TEST_F(Accodamento, SceltePerProdottoEIdDalNomeSenzaGestioneId) {
    ctx.per_uno_r = true;
    ctx.per_uno_m = true;
    const PreparazioneAccodamento prep = accodamento_prepara(ctx);
    std::map<int, SceltaProdotto> scelte;
    // Keys 0 and 3 are the first and last data rows of the list, counted from 0. The choice wins
    // over the sheet's AN22 for the department and over "GEN" for the category, as the cells below
    // show.
    scelte[0] = {"XY1", "XY", "Alfa", "22"};
    scelte[3] = {"", "", "", ""}; // chosen per product, no department: not written
    const RisultatoAccodamento ris = accodamento_scrivi(ctx, prep, scelte);
    EXPECT_EQ(ris.ids, QStringList{"Rossi 13"});
    Libro prova = apri_libro(ris.temp.temp);
    EXPECT_EQ(prova.foglio(0).valore(4, 13), Valore("XY1"));
    EXPECT_EQ(prova.foglio(0).valore(4, 14), Valore("XY"));
    EXPECT_EQ(prova.foglio(0).valore(4, col_marchio()), Valore("Alfa"));
}

// Empty cells of the supplier's sheet are empty for the row classes too: the last two
// products, priced from their cost, are written, and only the total is left out.
TEST_F(Accodamento, UltimiProdottiSenzaPrezzoETotaleInFondo) {
    const QString file = cartella.filePath("costi.xlsx");
    Libro l = nuovo_libro({"Listino"});
    Foglio& f = l.foglio(0);
    const QStringList titoli = {"Descrizione", "Prezzo", "Codice", "Costo"};
    for (int c = 0; c < titoli.size(); ++c) {
        f.imposta(1, c + 1, Valore(titoli[c]));
    }
    // Products fill rows 2 to 13 and the total goes on row 14. Products 11 and 12 have only a cost
    // of 13,00, which makes them look most like the total row beneath them.
    for (int n = 1; n <= 12; ++n) {
        f.imposta(n + 1, 1, Valore(QStringLiteral("Prodotto %1").arg(n)));
        if (n <= 10) {
            f.imposta(n + 1, 2, Valore("5,00"));
        }
        f.imposta(n + 1, 3, Valore(QStringLiteral("C%1").arg(n, 3, 10, QLatin1Char('0'))));
        f.imposta(n + 1, 4, Valore(n <= 10 ? "2,50" : "13,00"));
    }
    f.imposta(14, 1, Valore("Totale"));
    f.imposta(14, 4, Valore("12.345,00"));
    salva_libro(l, file);

    ctx.input = file;
    // Clears the indexes from SetUp first; otherwise the barcode would still be read from index 2,
    // which holds the codes here.
    ctx.colonne = {};
    ctx.colonne.idx_d = 0;
    ctx.colonne.idx_p = 1;
    ctx.colonne.idx_c = 2;
    ctx.colonne.idx_k = 3;
    // The missing prices come from the cost: 13,00 times 2 gives the 26 checked at the end.
    ctx.colonne.molt = 2.0;
    ctx.reparto_dal_file = false;
    ctx.idx_r = -1;
    ctx.id_reparto = "AN22";
    const PreparazioneAccodamento prep = accodamento_prepara(ctx);
    ASSERT_EQ(prep.filtro.scarti.size(), 1u);
    EXPECT_EQ(prep.filtro.scarti[0].motivo, "righe di totale");

    const RisultatoAccodamento ris = accodamento_scrivi(ctx, prep, {});
    EXPECT_EQ(ris.inseriti, 12);
    Libro prova = apri_libro(ris.temp.temp);
    // Two old products on rows 2 and 3 and twelve new ones from row 4 put the last on row 15.
    EXPECT_EQ(prova.foglio(0).valore(15, 2), Valore("Prodotto 12"));
    const Valore prezzo = prova.foglio(0).valore(15, 22);
    ASSERT_TRUE(prezzo.e_numero());
    EXPECT_EQ(prezzo.numero(), 26.0);
}
