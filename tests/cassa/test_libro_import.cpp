/*
 * Tests the export of product rows to Excel: first how rows are split into named files, then the
 * small values written beside them, then the finished workbook. The splitting tests build rows in
 * memory and compare only file names, row counts and ids, so they write no product file. The last
 * test writes real workbooks and reads them back through openpyxl, so that a separate library
 * judges the result. The tests depend on shared configuration, registries and a template path,
 * which the fixture resets around each one.
 */
#include "cassa/libro_import.h"
#include "cassa/righe_export.h"
#include "cassa/vocabolario_cassa.h"
#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "openpyxl_prova.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a 50-cell row. The column counts from 1, as the column functions do, so column 29 lands
// in cell 28; with 0 only the id and the name are filled.
RigaValori prodotto_libro_import(const Valore& id, int colonna = 0, const Valore& valore = {}) {
    RigaValori r(50);
    r[0] = id;
    r[1] = QStringLiteral("Prodotto");
    if (colonna > 0) {
        r[static_cast<std::size_t>(colonna - 1)] = valore;
    }
    return r;
}

// Ids run from 1 to the count, so an id found in a split file tells the row's original position.
std::vector<RigaValori> prodotti(int quanti) {
    std::vector<RigaValori> righe;
    for (int i = 1; i <= quanti; ++i) {
        righe.push_back(prodotto_libro_import(Valore(i)));
    }
    return righe;
}

// Names come back in file order, matching the counts from the next helper index by index.
QStringList nomi(const std::vector<FileExport>& file) {
    QStringList n;
    for (const auto& f : file) {
        n << f.first;
    }
    return n;
}

std::vector<std::size_t> quante(const std::vector<FileExport>& file) {
    std::vector<std::size_t> n;
    for (const auto& f : file) {
        n.push_back(f.second.size());
    }
    return n;
}

RigaAnagrafica riga(std::initializer_list<std::pair<QString, Valore>> voci) {
    RigaAnagrafica r;
    for (const auto& [k, v] : voci) {
        r.imposta(k, v);
    }
    return r;
}

// The shared state is reset both before and after a test, so neither leftovers from earlier tests
// nor changes made here leak across. The two directories are members, so they exist before SetUp
// runs and outlive TearDown.
class Export : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        // No test creates this file, so version lookups start with no template to read.
        imposta_template_per_test(cartella.filePath(QStringLiteral("manca.xlsx")));
    }
    void TearDown() override {
        imposta_template_per_test({});
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }
    QString file(const QString& nome) const { return cartella.filePath(nome); }

    CartellaDatiTemporanea dati;
    QTemporaryDir cartella;
};

// ---- Splitting ----

TEST_F(Export, PezziDiQuattromilaRighe) {
    // 4000 rows still fit in one file, whose name has no number. One row more gives two files, and
    // then the numbering starts from 1.
    EXPECT_EQ(nomi(spezza_righe_export(prodotti(4000), MODO_SPEZZA_COMPLETO)),
              QStringList{"Listino_completo.xlsx"});
    const auto due = spezza_righe_export(prodotti(4001), MODO_SPEZZA_COMPLETO);
    EXPECT_EQ(nomi(due), (QStringList{"Listino_completo_1.xlsx", "Listino_completo_2.xlsx"}));
    EXPECT_EQ(quante(due), (std::vector<std::size_t>{4000, 1}));
    EXPECT_EQ(due[1].second[0][0], Valore(4001));

    // Empty input still yields one file with no rows, under the given base name. An unknown mode
    // falls back to that same single, ungrouped file.
    const auto vuoto =
        spezza_righe_export({}, MODO_SPEZZA_MARCHIO, QStringLiteral("Listino_modifiche"));
    EXPECT_EQ(nomi(vuoto), QStringList{"Listino_modifiche.xlsx"});
    EXPECT_TRUE(vuoto[0].second.empty());
    EXPECT_EQ(nomi(spezza_righe_export(prodotti(2), QStringLiteral("altro"),
                                       QStringLiteral("Listino_modifiche"))),
              QStringList{"Listino_modifiche.xlsx"});
}

TEST_F(Export, GruppiPerMarchio) {
    const int m = col_marchio();
    // Ids 2, 4, 6 and 8 count as having no brand: a dash, a zero, an empty cell and a row too
    // short to reach the brand column. Spaces around "Alfa" are trimmed, and "../x" must lose its
    // path characters before it becomes part of a file name.
    std::vector<RigaValori> righe = {
        prodotto_libro_import(1, m, QStringLiteral("beta")),
        prodotto_libro_import(2, m, QStringLiteral("-")),
        prodotto_libro_import(3, m, QStringLiteral(" Alfa ")),
        prodotto_libro_import(4, m, Valore(0)),
        prodotto_libro_import(5, m, QStringLiteral("beta")),
        prodotto_libro_import(6),
        prodotto_libro_import(7, m, QStringLiteral("../x")),
        RigaValori{Valore(8)},
    };
    const auto file = spezza_righe_export(righe, MODO_SPEZZA_MARCHIO);
    // Groups follow the brand text, not the cleaned file name: "../x" comes first because of its
    // dot, although its file is called x. The group without a brand comes last.
    EXPECT_EQ(nomi(file), (QStringList{"Listino_x.xlsx", "Listino_Alfa.xlsx", "Listino_beta.xlsx",
                                       "Listino_Senza_marchio.xlsx"}));
    EXPECT_EQ(quante(file), (std::vector<std::size_t>{1, 1, 2, 4}));
    // Rows keep their order inside a group.
    EXPECT_EQ(file[3].second[0][0], Valore(2));
    EXPECT_EQ(file[3].second[3][0], Valore(8));
    // The brand tag's own number and numbers that are no tag group by the brand too.
    for (const Valore& n : {Valore(1), Valore(QStringLiteral("1")), Valore(7), Valore(2.5),
                            Valore(QStringLiteral("x"))}) {
        EXPECT_EQ(nomi(spezza_righe_export(righe, MODO_SPEZZA_MARCHIO, {}, n)), nomi(file));
    }
}

TEST_F(Export, GruppiPerAltroTag) {
    aggiorna_config([](Config& c) { nomi_tag_attivi(c)["3"] = "Linea"; });
    const int t = col_tag(3);
    // Row 2 has a brand but no Tag 3, and "nan" counts as empty, so both fall into the group
    // without a tag. The tag number is also accepted as text with spaces around it.
    std::vector<RigaValori> righe = {prodotto_libro_import(1, t, QStringLiteral("Linea Verde")),
                                     prodotto_libro_import(2, col_marchio(), QStringLiteral("Bio")),
                                     prodotto_libro_import(3, t, QStringLiteral("nan"))};
    const auto file = spezza_righe_export(righe, MODO_SPEZZA_MARCHIO, {}, QStringLiteral(" 3 "));
    EXPECT_EQ(nomi(file),
              (QStringList{"Listino_Linea_Verde.xlsx", "Listino_Senza_Tag_3_Linea.xlsx"}));
    EXPECT_EQ(quante(file), (std::vector<std::size_t>{1, 2}));
    // With another brand tag, Tag 1 is an ordinary tag.
    aggiorna_config([](Config& c) { c["tag_marchio"] = 3; });
    EXPECT_EQ(nomi(spezza_righe_export(righe, MODO_SPEZZA_MARCHIO, {}, Valore(1))),
              (QStringList{"Listino_Bio.xlsx", "Listino_Senza_Tag_1.xlsx"}));
}

// Names that coincide without regard to case would replace each other in one folder.
TEST_F(Export, NomiCheCoincidonoCondividonoIFile) {
    const int m = col_marchio();
    std::vector<RigaValori> righe = {prodotto_libro_import(1, m, QStringLiteral("A-B")),
                                     prodotto_libro_import(2, m, QStringLiteral("Bic")),
                                     prodotto_libro_import(3, m, QStringLiteral("A B")),
                                     prodotto_libro_import(4, m, QStringLiteral("BIC")),
                                     prodotto_libro_import(5, m, QStringLiteral("A-B"))};
    // "A-B" and "A B" both clean up to A_B, so their three rows share one file; "Bic" and "BIC"
    // differ only by case and share the name that came first.
    const auto file = spezza_righe_export(righe, MODO_SPEZZA_MARCHIO);
    EXPECT_EQ(nomi(file), (QStringList{"Listino_A_B.xlsx", "Listino_Bic.xlsx"}));
    ASSERT_EQ(quante(file), (std::vector<std::size_t>{3, 2}));
    // Group order: "a b" before "a-b"; "Bic" and "BIC" as they came.
    EXPECT_EQ(file[0].second[0][0], Valore(3));
    EXPECT_EQ(file[0].second[1][0], Valore(1));
    EXPECT_EQ(file[0].second[2][0], Valore(5));
    EXPECT_EQ(file[1].second[1][0], Valore(4));

    // A numbered piece meeting another group's name.
    std::vector<RigaValori> molte;
    // The 4001 rows of brand "A" need two pieces, A_1 and A_2. Brand "A 1" would also become A_1,
    // so it takes a further suffix and ends up as A_1_2.
    for (int i = 0; i < 4001; ++i) {
        molte.push_back(prodotto_libro_import(i, m, QStringLiteral("A")));
    }
    molte.push_back(prodotto_libro_import(9999, m, QStringLiteral("A 1")));
    EXPECT_EQ(nomi(spezza_righe_export(molte, MODO_SPEZZA_MARCHIO)),
              (QStringList{"Listino_A_1.xlsx", "Listino_A_2.xlsx", "Listino_A_1_2.xlsx"}));
}

// ---- Small values ----

TEST_F(Export, ValoriEVersione) {
    EXPECT_EQ(valore_da_eliminare_excel(), Valore(QStringLiteral("Sì")));
    EXPECT_EQ(valore_da_eliminare_excel(false), Valore());
    // A whole quantity loses its decimals and the price is cut to three. The comma in the last
    // field comes back unquoted, since the result is a list of fields and not a joined line.
    EXPECT_EQ(riga_movimento_csv(QStringLiteral("800123"), QStringLiteral("24/10/2026"),
                                 QStringLiteral("Carico"), 2.0, 1.12345, QStringLiteral("a, b")),
              (QStringList{"800123", "24/10/2026", "Carico", "2", "1.123", "a, b"}));
    EXPECT_EQ(riga_movimento_csv({}, {}, {}, std::nullopt, std::nullopt, {}),
              (QStringList{"", "", "", "", "", ""}));

    // Neither stored version nor template.
    EXPECT_EQ(versione_template_cassa(), Valore(5));
    // The template's A2.
    Libro modello = nuovo_libro({QStringLiteral("Prodotti"), QStringLiteral(" VERSIONE ")});
    modello.foglio(1).imposta(1, 1, QStringLiteral("Versione"));
    modello.foglio(1).imposta(2, 1, Valore(7));
    modello.scrivi_su(file(QStringLiteral("templatecic.xlsx")));
    imposta_template_per_test(file(QStringLiteral("templatecic.xlsx")));
    EXPECT_EQ(versione_template_cassa(), Valore(7));
    // The registries' version sheet, then their remembered version.
    modifica_anagrafiche([](Anagrafiche& a) {
        a.fogli.imposta(FOGLIO_VERSIONE, {{"Versione"}, {riga({{"Versione", Valore(8)}})}});
    });
    EXPECT_EQ(versione_template_cassa(), Valore(8));
    modifica_anagrafiche([](Anagrafiche& a) { a.versione_template = Valore(9); });
    EXPECT_EQ(versione_template_cassa(), Valore(9));
    // A damaged template counts as none.
    ripristina_anagrafiche();
    scrivi_file_test(file(QStringLiteral("rotto.xlsx")), "non è un libro");
    imposta_template_per_test(file(QStringLiteral("rotto.xlsx")));
    EXPECT_EQ(versione_template_cassa(), Valore(5));
}

TEST_F(Export, AnagraficheDaEsportare) {
    EXPECT_FALSE(anagrafiche_da_esportare());
    // Two conditions must hold together: the modified flag and a registry sheet with titles. The
    // products sheet does not count as a registry, whereas titles without rows are enough for
    // "Reparti".
    modifica_anagrafiche([](Anagrafiche& a) {
        a.modificato = true;
        a.fogli.imposta(FOGLIO_PRODOTTI, {{"ID"}, {}});
    });
    EXPECT_FALSE(anagrafiche_da_esportare()); // no registry sheet has titles
    modifica_anagrafiche([](Anagrafiche& a) { a.fogli.imposta("Reparti", {{"ID"}, {}}); });
    EXPECT_TRUE(anagrafiche_da_esportare());
    modifica_anagrafiche([](Anagrafiche& a) { a.modificato = false; });
    EXPECT_FALSE(anagrafiche_da_esportare());
}

// ---- The workbook, as openpyxl reads it ----

TEST_F(Export, LibroLettoDaOpenpyxl) {
    const QStringList titoli = intestazione_prodotti();
    // Cells 28, 29, 41 and 42 are the code columns AC, AD, AP and AQ, where values must be written
    // as text: a number would show as 12.0 or lose its leading zeros. Cell 21 is an ordinary
    // column and keeps its number.
    RigaValori a = prodotto_libro_import(Valore(1), 29, Valore(8001234567890.0));
    a[29] = Valore(QStringLiteral("0012345678905"));
    a[41] = Valore(12.0);
    a[21] = Valore(2.5);
    a[49] = Valore(QStringLiteral(" true "));
    RigaValori b = prodotto_libro_import(Valore(2), 50, Valore(QStringLiteral("No")));
    b[42] = Valore(QStringLiteral("=SOMMA(A1)"));
    RigaValori corta{Valore(3), Valore(QStringLiteral("Corta"))};
    RigaValori lunga = prodotto_libro_import(Valore(4), 50, Valore(1));
    lunga.emplace_back(QStringLiteral("oltre"));
    // The key "descrizione " differs from its title in case and a trailing space, yet must still
    // match it. "Note" is not one of the exported sheets, and the version sheet has titles but no
    // row, so its values must come from elsewhere.
    modifica_anagrafiche([](Anagrafiche& a) {
        a.fogli.imposta(QStringLiteral("Reparti"),
                        {{"ID", "Descrizione", "Da Eliminare (default: No)"},
                         {riga({{"ID", "AN22"},
                                {"descrizione ", "Alimentari"},
                                {"Da Eliminare (default: No)", "si"}}),
                          riga({{"ID", "BE10"}, {"Descrizione", "Bevande"}})}});
        a.fogli.imposta(QStringLiteral("Clienti"), {{"Nome"}, {}});
        a.fogli.imposta(FOGLIO_VERSIONE, {{"Versione", "ID Punto Vendita"}, {}});
        a.fogli.imposta(QStringLiteral("Note"), {{"Testo"}, {riga({{"Testo", "x"}})}});
        a.id_punto_vendita = Valore(QStringLiteral("PV-1"));
    });

    const QString senza = file(QStringLiteral("senza.xlsx"));
    scrivi_file_prodotti_export(senza, titoli, {a, b, corta, lunga});
    const Json letto = leggi_con_openpyxl(senza);
    ASSERT_FALSE(letto.is_null());
    // All nine sheets are present even when nothing is stored for them. The last name ends with a
    // space, which lookups must keep.
    EXPECT_EQ(letto["fogli"], Json({"Aliquote IVA", "Reparti", "Categorie", "Fornitori", "Prodotti",
                                    "Varianti", "Aziende", "Clienti", "Versione "}));
    EXPECT_EQ(letto["intestazione"], Json({{"grassetto", true},
                                           {"colore", "FFFFFFFF"},
                                           {"riempimento", "FF34495E"},
                                           {"tipo_riempimento", "solid"}}));
    const Json& p = letto["valori"]["Prodotti"];
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].size(), 50u);
    EXPECT_EQ(p[0][0], a_json(titoli[0]));
    EXPECT_EQ(p[1][28], "8001234567890");
    EXPECT_EQ(p[1][29], "0012345678905");
    EXPECT_EQ(p[1][41], "12");
    EXPECT_EQ(p[1][21], 2.5);
    EXPECT_EQ(p[1][49], "Sì");
    EXPECT_EQ(p[2].size(), 43u); // "No" is no mark: column 50 stays empty
    EXPECT_EQ(p[2][42], "=SOMMA(A1)");
    EXPECT_EQ(p[3], Json({3, "Corta"}));
    EXPECT_EQ(p[4].size(), 50u); // cut to the titles
    EXPECT_EQ(p[4][49], "Sì");
    // Each entry gives a cell's type and number format: "s" is a string and "@" is Excel's text
    // format. AQ3 is the second product's "=SOMMA(A1)", so it stays text and is not run as a
    // formula.
    EXPECT_EQ(
        letto["formati_codici"],
        Json({{"AC2", {"s", "@"}}, {"AD2", {"s", "@"}}, {"AP2", {"s", "@"}}, {"AQ3", {"s", "@"}}}));
    // Registry sheets with their titles only; the version sheet with A2 and B2.
    EXPECT_EQ(letto["valori"]["Reparti"],
              Json({{"ID", "Descrizione", "Da Eliminare (default: No)"}}));
    EXPECT_EQ(letto["valori"]["Clienti"], Json({{"Nome"}}));
    EXPECT_EQ(letto["valori"]["Categorie"], Json::array());
    // The 5 is the default version, as no template or stored version exists here, and "PV-1" is
    // the point-of-sale id set on the registries.
    EXPECT_EQ(letto["valori"]["Versione "], Json({{"Versione", "ID Punto Vendita"}, {5, "PV-1"}}));

    // With the registries: their rows by title, deletion marks as "Sì".
    const QString con = file(QStringLiteral("con.xlsx"));
    scrivi_file_prodotti_export(con, titoli, {}, true);
    const Json pieno = leggi_con_openpyxl(con);
    ASSERT_FALSE(pieno.is_null());
    EXPECT_EQ(pieno["valori"]["Prodotti"].size(), 1u);
    EXPECT_EQ(pieno["valori"]["Reparti"], Json({{"ID", "Descrizione", "Da Eliminare (default: No)"},
                                                {"AN22", "Alimentari", "Sì"},
                                                {"BE10", "Bevande"}}));
    EXPECT_EQ(pieno["valori"]["Versione "], Json({{"Versione", "ID Punto Vendita"}, {5, "PV-1"}}));
    // Still nine: "Note" is left out even when registry rows are exported.
    EXPECT_EQ(pieno["fogli"].size(), 9u);

    // Without titles the longest row sets the width and row 1 stays empty.
    const QString nudo = file(QStringLiteral("nudo.xlsx"));
    scrivi_file_prodotti_export(nudo, {}, {corta, RigaValori{Valore(5)}});
    const Json senza_titoli = leggi_con_openpyxl(nudo);
    ASSERT_FALSE(senza_titoli.is_null());
    EXPECT_EQ(senza_titoli["valori"]["Prodotti"], Json({Json::array(), {3, "Corta"}, {5}}));
}

} // namespace
