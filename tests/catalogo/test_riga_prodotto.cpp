/*
 * Checks how a new product is written into a row of the `Prodotti` sheet and how a supplier's name
 * is turned into its ID. The row writer works on the sheet it is given and must leave unrelated
 * cells alone. The supplier lookup takes only a name and reads the published registries, which are
 * shared by the whole process, so that test restores them at both ends.
 */
#include "catalogo/anagrafiche.h"
#include "catalogo/riga_prodotto.h"
#include "core/impostazioni.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

namespace {

// An empty third argument still creates the deletion key, with an empty value, so the row counts
// as active.
RigaAnagrafica fornitore_riga_prodotto(const QString& id, const QString& nome,
                                       const QString& elimina = {}) {
    RigaAnagrafica r;
    r.imposta("ID", Valore(id));
    r.imposta("Nominativo", Valore(nome));
    r.imposta("Da Eliminare", elimina.isEmpty() ? Valore() : Valore(elimina));
    return r;
}

} // namespace

TEST(RigaProdotto, ScriveSoloLeColonneDelProdottoNuovo) {
    ripristina_stato_condiviso();
    Libro wb = nuovo_libro({"Prodotti"});
    Foglio& ws = wb.foglio(0);
    // Column 5 is not a column of the writer, and column 14 gets a category only when one is
    // given. Both old values must survive.
    ws.imposta(2, 5, Valore("resta"));
    ws.imposta(2, 14, Valore("vecchia"));

    scrivi_riga_prodotto(ws, 2, "ROS1", "Crema mani expo 24 pz", "AN22", "", Valore(12.5), 4.2,
                         "8001234567890", "0012", "Alfa", " F7 ", "012345678");
    EXPECT_EQ(ws.valore(2, 1), Valore("ROS1"));
    // The promotional words and the pack size are cut from the description before it is written.
    EXPECT_EQ(ws.valore(2, 2), Valore("Crema mani"));
    EXPECT_EQ(ws.valore(2, 5), Valore("resta"));
    EXPECT_EQ(ws.valore(2, 13), Valore("AN22"));
    EXPECT_EQ(ws.valore(2, 14), Valore("vecchia")); // an empty category is not written
    EXPECT_EQ(ws.valore(2, 22), Valore(12.5));
    // Codes are stored as text in cells with a text format, otherwise "0012" could turn into 12
    // and lose its zeros.
    for (const auto& [colonna, codice] :
         {std::pair{29, "8001234567890"}, std::pair{30, "012345678"}, std::pair{42, "0012"}}) {
        EXPECT_EQ(ws.valore(2, colonna), Valore(codice)) << colonna;
        EXPECT_TRUE(ws.stile(2, colonna).formato_testo()) << colonna;
    }
    EXPECT_EQ(ws.valore(2, 39), Valore("F7"));
    EXPECT_EQ(ws.valore(2, 40), Valore(4.2));
    EXPECT_EQ(ws.valore(2, col_marchio()), Valore("Alfa"));

    // Nothing given: nothing written but the ID, description, department and brand.
    scrivi_riga_prodotto(ws, 3, "ROS2", "", "", "", Valore(), std::nullopt, "", "", "");
    EXPECT_EQ(ws.valore(3, 1), Valore("ROS2"));
    for (const int c : {2, 13, 22, 29, 30, 39, 40, 42, col_marchio()}) {
        EXPECT_TRUE(ws.valore(3, c).vuoto()) << c;
    }
    // A price that reads as no number goes in as its text.
    scrivi_riga_prodotto(ws, 4, "ROS3", "Siero", "AN22", "AN", Valore("su richiesta"), std::nullopt,
                         "", "", "");
    EXPECT_EQ(ws.valore(4, 22), Valore("su richiesta"));
    EXPECT_EQ(ws.valore(4, 14), Valore("AN"));
}

TEST(RigaProdotto, IdFornitoreDalNome) {
    ripristina_anagrafiche();
    Anagrafiche a;
    a.fogli.imposta("Fornitori",
                    FoglioAnagrafica{{"ID", "Nominativo", "Da Eliminare"},
                                     {fornitore_riga_prodotto("F1", "Rossi  Srl", "Sì"),
                                      fornitore_riga_prodotto("F2", " rossi srl "),
                                      fornitore_riga_prodotto("F3", "Bianchi")}});
    // Until the registries are published, the lookup cannot see this local copy.
    pubblica_anagrafiche(a);
    // Case and outer spaces are ignored, so "ROSSI SRL" finds " rossi srl ".
    EXPECT_EQ(id_fornitore_da_nome("ROSSI SRL"), "F2"); // the deleted row is skipped
    EXPECT_EQ(id_fornitore_da_nome("Bianchi"), "F3");
    EXPECT_EQ(id_fornitore_da_nome("Verdi"), "");
    EXPECT_EQ(id_fornitore_da_nome("  "), "");
    ripristina_anagrafiche();
    EXPECT_EQ(id_fornitore_da_nome("Bianchi"), "");
}
