/*
 * Checks what happens to the sheets of a price list between reading and writing: rows that are
 * hidden or struck out are removed, sheets that are parts of one list are joined, and the result
 * is written to a workbook. Sheets are built in memory, and joining takes the sheet analysis as a
 * function, so a test can pass a fake or a failing one. The writing test reads its file back and
 * compares names, values and merged ranges. No state is shared between the tests.
 */
#include "aiuti_listini.h"
#include "supporto/stampa_qt.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each row holds its own starting index, so the values left after a removal show which rows went.
TabellaListino numerata(int righe) {
    TabellaListino t;
    t.nome = QStringLiteral("T");
    for (int i = 0; i < righe; ++i) {
        t.righe.push_back({Valore(i)});
    }
    return t;
}

TEST(TogliRighe, ConteggiERangeUniti) {
    TabellaListino t = numerata(10);
    // Row indices here count from 0, while the merged ranges below are first row, first column,
    // last row, last column, counting from 1. Index 40 lies past the ten rows and must be neither
    // counted nor a cause of failure.
    t.nascoste = {2, 5, 40};
    t.barrate = {5, 7};
    t.unioni = {{1, 1, 2, 3},                        // rows 0-1: kept
                {3, 1, 5, 1},                        // rows 2-4: its first row went
                {5, 2, 7, 2},                        // rows 4-6: a row inside went
                {7, 1, 8, 1},                        // rows 6-7: its last row went
                {9, 1, 10, 2}};                      // rows 8-9: kept, three rows up
    EXPECT_EQ(togli_righe(t), std::make_pair(2, 1)); // row 5 hidden and struck counts as hidden
    std::vector<RigaValori> attese = {{Valore(0)}, {Valore(1)}, {Valore(3)}, {Valore(4)},
                                      {Valore(6)}, {Valore(8)}, {Valore(9)}};
    EXPECT_EQ(t.righe, attese);
    // Rows 2, 5 and 7 are gone, all above the last range, so its rows 9-10 become 6-7. A range
    // that lost any of its rows is dropped whole, not shrunk.
    EXPECT_EQ(t.unioni, (std::vector<UnioneListino>{{1, 1, 2, 3}, {6, 1, 7, 2}}));
    // The marks must go with the rows: the old indices would now point at other rows.
    EXPECT_TRUE(t.nascoste.empty());
    EXPECT_TRUE(t.barrate.empty());
}

std::vector<QString> nomi(const std::vector<TabellaListino>& t) {
    std::vector<QString> out;
    for (const auto& x : t) {
        out.push_back(x.nome);
    }
    return out;
}

TEST(UnisciFogli, PartiDiUnElencoOVersioni) {
    // 200 and 150 products, 10 barcodes in common: two parts of one list.
    auto [unite, nota] =
        unisci_fogli_simili({foglio_prodotti(QStringLiteral("Nord"), 0, 200),
                             foglio_prodotti(QStringLiteral("Sud"), 190, 150),
                             foglio_prodotti(QStringLiteral("Istruzioni"), 1000, 50)},
                            analisi_finta);
    // The note is present only when sheets were joined, so it must be checked before it is read.
    ASSERT_TRUE(nota);
    EXPECT_EQ(*nota, QStringLiteral(
                         "Ho unito 2 fogli con le stesse colonne (Nord, Sud) in un elenco solo."));
    // The joined sheet comes first under a new name, and the sheet left out of it follows under
    // its own.
    EXPECT_EQ(nomi(unite), (std::vector<QString>{"Listino unito", "Istruzioni"}));
    // One title row plus 200 and 150 products: the title of the second sheet is dropped, but the
    // ten products in common are kept twice.
    EXPECT_EQ(unite[0].righe.size(), 351u);
    EXPECT_EQ(unite[0].righe[0][1], Valore("Descrizione"));
    // Row 0 is the title and rows 1-200 come from Nord, so row 201 is the first product of Sud.
    EXPECT_EQ(unite[0].righe[201][0], Valore("C190"));

    // 60 in common (40 % of 150): versions of one list, left apart.
    auto [apart, niente] = unisci_fogli_simili({foglio_prodotti(QStringLiteral("Nord"), 0, 200),
                                                foglio_prodotti(QStringLiteral("Sud"), 140, 150)},
                                               analisi_finta);
    EXPECT_FALSE(niente);
    EXPECT_EQ(nomi(apart), (std::vector<QString>{"Nord", "Sud"}));
}

TEST(UnisciFogli, QualiFogliSonoCandidati) {
    struct Caso {
        const char* nome;
        bool unito;
    };
    // The two sheets have the same columns and no product in common, so only the second one's name
    // can decide.
    const std::vector<Caso> casi = {{"Istruzioni", false},
                                    {"Indice listino prezzi", true},
                                    {"Listino OLD", false},
                                    {"Vecchi prezzi", false},
                                    {"Primavera", true}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        auto [t, nota] = unisci_fogli_simili({foglio_prodotti(QStringLiteral("Base"), 0, 20),
                                              foglio_prodotti(QString::fromUtf8(c.nome), 100, 20)},
                                             analisi_finta);
        EXPECT_EQ(nota.has_value(), c.unito);
    }
    // Hidden, too short, failing or unrecognised sheets are never joined.
    TabellaListino nascosto = foglio_prodotti(QStringLiteral("B"), 100, 20);
    nascosto.visibile = false;
    EXPECT_FALSE(
        unisci_fogli_simili({foglio_prodotti(QStringLiteral("A"), 0, 20), nascosto}, analisi_finta)
            .second);
    EXPECT_FALSE(unisci_fogli_simili({foglio_prodotti(QStringLiteral("A"), 0, 20),
                                      foglio_prodotti(QStringLiteral("B"), 100, 2)},
                                     analisi_finta)
                     .second);
    // Both sheets have 20 products and make this analysis throw. The exception must stay inside
    // the joining, which then leaves the sheets as they are.
    auto guasta = [](const std::vector<RigaValori>& r) -> std::optional<AnalisiFoglio> {
        if (r.size() > 10) {
            throw std::runtime_error("analisi fallita");
        }
        return analisi_finta(r);
    };
    EXPECT_FALSE(unisci_fogli_simili({foglio_prodotti(QStringLiteral("A"), 0, 20),
                                      foglio_prodotti(QStringLiteral("B"), 100, 20)},
                                     guasta)
                     .second);
    // With {} in place of the analysis there is nothing to recognise the sheets by, so none are
    // joined.
    EXPECT_FALSE(unisci_fogli_simili({foglio_prodotti(QStringLiteral("A"), 0, 20),
                                      foglio_prodotti(QStringLiteral("B"), 100, 20)},
                                     {})
                     .second);
}

TEST(UnisciFogli, GruppoPiuGrandeENomiLunghi) {
    std::vector<TabellaListino> tabelle;
    // A group of two small sheets with other titles, then five bigger ones.
    for (int i = 0; i < 2; ++i) {
        TabellaListino t = foglio_prodotti(QStringLiteral("Costi %1").arg(i), i * 100, 5);
        // One different title is enough to put these sheets in a group of their own.
        t.righe[0][2] = Valore("Costo");
        tabelle.push_back(t);
    }
    for (int i = 0; i < 5; ++i) {
        // Numbering starts at 1000 in steps of 100 with ten products each, so no two sheets
        // overlap and none can pass for a version of another.
        tabelle.push_back(foglio_prodotti(QStringLiteral("Zona %1").arg(i), 1000 + i * 100, 10));
    }
    // The big group's data rows add up to the most, so it wins.
    auto [t, nota] = unisci_fogli_simili(tabelle, analisi_finta);
    ASSERT_TRUE(nota);
    // The note counts all five sheets but names only the first four, then an ellipsis.
    EXPECT_EQ(*nota,
              QStringLiteral(
                  "Ho unito 5 fogli con le stesse colonne (Zona 0, Zona 1, Zona 2, Zona 3…) in un "
                  "elenco solo."));
    // Only one group is joined: the two Costi sheets match each other, yet stay separate and move
    // behind the joined sheet.
    EXPECT_EQ(nomi(t), (std::vector<QString>{"Listino unito", "Costi 0", "Costi 1"}));
    // Five sheets of ten products and one title row; the Costi group would bring only ten
    // products.
    EXPECT_EQ(t[0].righe.size(), 51u);
}

TEST(ScriviXlsx, NomiValoriEUnioni) {
    QTemporaryDir d;
    auto tabella = [](const QString& nome) {
        TabellaListino t;
        t.nome = nome;
        t.righe = {{Valore("=SOMMA(A1:A2)"), Valore(""), Valore(3)}};
        return t;
    };
    std::vector<TabellaListino> tabelle = {
        tabella(QStringLiteral("Listino: a/b [1]")),
        tabella(QStringLiteral("LISTINO  A B  1 ")),
        tabella(QString()),
        tabella(QStringLiteral("'Citato'")),
        tabella(QStringLiteral("Un nome lunghissimo che supera i trentuno caratteri")),
        tabella(QStringLiteral("Un nome lunghissimo che supera i trentuno caratteri"))};
    // The second range shares row 1, column 2 with the first, and the earlier one is kept. The
    // third covers one cell, and the fourth starts at row 0, which does not exist.
    tabelle[0].unioni = {{1, 1, 1, 2}, {1, 2, 2, 3}, {5, 5, 5, 5}, {0, 1, 1, 1}};
    QString p = d.filePath(QStringLiteral("scritto.xlsx"));
    scrivi_xlsx(tabelle, p);
    auto fogli = leggi_libro(p);
    // Characters a sheet name cannot hold become blanks, and quotes at the ends are dropped. Names
    // that differ only in case clash, so the second gets a 2. Long names are cut to 31 characters;
    // the repeated one is cut to 28 before its " 2", which makes 30.
    std::vector<QString> attesi = {"Listino  a b  1 ",
                                   "LISTINO  A B  1  2",
                                   "Foglio",
                                   "Citato",
                                   "Un nome lunghissimo che supera ",
                                   "Un nome lunghissimo che supe 2"};
    // The loop reads fogli by the index of attesi, so a different count must stop the test here.
    ASSERT_EQ(fogli.size(), attesi.size());
    for (std::size_t i = 0; i < attesi.size(); ++i) {
        EXPECT_EQ(fogli[i].nome, attesi[i]);
    }
    // A text that begins with "=" stays a text; the empty text is no cell.
    EXPECT_EQ(fogli[0].righe[0], (RigaValori{Valore("=SOMMA(A1:A2)"), Valore(), Valore(3)}));
    // Overlapping, single-cell and impossible ranges are left out.
    EXPECT_EQ(fogli[0].unioni, (std::vector<Intervallo>{{1, 1, 1, 2}}));

    QString vuoto = d.filePath(QStringLiteral("vuoto.xlsx"));
    // A workbook needs at least one sheet, so an empty list still gives one, with the same name as
    // a sheet without a name.
    scrivi_xlsx({}, vuoto);
    fogli = leggi_libro(vuoto);
    ASSERT_EQ(fogli.size(), 1u);
    EXPECT_EQ(fogli[0].nome, QStringLiteral("Foglio"));
}

} // namespace
