/*
 * Checks how the structure around a price table is read: the VAT rate written above the header,
 * the merged cells of a workbook, the group titles over the columns and titles placed one column
 * away from their numbers. Most cases pass small in-memory tables, with the header given as a
 * zero-based row index. The merge test instead reads a real workbook from the test data folder,
 * and its ranges have the same type that applica_unioni takes to label columns.
 */
#include "listini/struttura_listino.h"
#include "supporto/ambiente_test.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The result is dereferenced without a check, so the text must be a well-formed range such as
// "A1:E1".
Intervallo iv(const char* testo) {
    return *Intervallo::da_testo(QString::fromLatin1(testo));
}

// The second value is the header's row index, and the rows above it are searched. Repeating one
// rate is fine, but 4 and 22 together are ambiguous and give nothing, as does 14, which is not an
// accepted rate.
TEST(IvaNellaTestata, Casi) {
    const struct {
        std::vector<QStringList> righe;
        int h;
        std::optional<QString> atteso;
    } casi[] = {
        {{{"Listino 2025", "IVA 22% inclusa"}, {"Codice", "Prezzo"}}, 1, "22"},
        {{{"aliquota: 10 %"}, {"Codice"}}, 1, "10"},
        {{{"IVA 4%", "", "IVA 22%"}, {"Codice"}}, 1, std::nullopt},
        {{{"IVA 22%"}, {"IVA 22 %"}, {"Codice"}}, 2, "22"},
        {{{"Prezzi iva inclusa al 10"}, {"Codice"}}, 1, "10"},
        {{{"IVA 14%"}, {"Codice"}}, 1, std::nullopt},
        {{{"Codice"}}, 0, std::nullopt},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(iva_nella_testata(c.righe, c.h), c.atteso);
    }
    // Only the first twelve rows are read.
    std::vector<QStringList> lunghe(12, QStringList{"Listino"});
    lunghe.push_back({"IVA 22%"});
    lunghe.push_back({"Codice"});
    EXPECT_EQ(iva_nella_testata(lunghe, 13), std::nullopt);
    // Index 11 is the twelfth row, the last one read. The 22% at index 12 stays out of reach, so
    // it does not make the 5 ambiguous.
    lunghe[11] = {"IVA 5%"};
    EXPECT_EQ(iva_nella_testata(lunghe, 13), "5");
}

TEST(UnioniFogli, FileDiLibreOfficeEAltriFile) {
    // The environment variable must name the test data folder, otherwise the workbook is not found
    // and the size assertion stops the test before the lookups by sheet name.
    const QString fixture =
        qEnvironmentVariable("VELMORA_DATI_TEST") + QStringLiteral("/xlsx/unioni_libreoffice.xlsx");
    const auto mappa = unioni_fogli(fixture);
    ASSERT_EQ(mappa.size(), 3u);
    EXPECT_EQ(mappa.at("Listino"),
              (std::vector<Intervallo>{iv("A1:E1"), iv("A2:B2"), iv("D2:E3"), iv("A304:E305")}));
    // A sheet without merged cells still has its entry, with an empty list.
    EXPECT_TRUE(mappa.at("Note e condizioni").empty());

    QTemporaryDir cartella;
    const QString copia = cartella.filePath("LISTINO.XLSM");
    ASSERT_TRUE(QFile::copy(fixture, copia));
    // The extension decides whether the file is read, whatever its case: the same bytes work as
    // ".XLSM" and give an empty map as ".xls". A missing or broken file also gives an empty map
    // instead of an error.
    EXPECT_EQ(unioni_fogli(copia).size(), 3u);
    const QString altro = cartella.filePath("listino.xls");
    ASSERT_TRUE(QFile::copy(fixture, altro));
    EXPECT_TRUE(unioni_fogli(altro).empty());
    EXPECT_TRUE(unioni_fogli(cartella.filePath("manca.xlsx")).empty());
    EXPECT_TRUE(
        unioni_fogli(scrivi_file_test(cartella.filePath("rotto.xlsx"), "non un libro")).empty());
}

TEST(ApplicaUnioni, EtichetteDalTitoloUnito) {
    const QStringList titoli = {"Codice", "Descrizione", "", "Prezzo", "", "Note"};
    QStringList gruppi(6);
    gruppi[5] = "Altro";
    const std::vector<Intervallo> unioni = {
        iv("D3:E3"), // the header row (index 2): E gets "Prezzo"
        iv("A1:F1"), // above the header: ignored
        iv("F2:G4"), // over the table's edge: nothing to give, "Altro" stays
        iv("B3:B4"), // one column
    };
    // Ranges count rows from 1, so row 3 is header index 2. D3:E3 covers columns 3 and 4, and the
    // empty title of column 4 receives "Prezzo" as its group. A null list leaves the groups
    // untouched.
    applica_unioni(titoli, gruppi, 2, &unioni);
    EXPECT_EQ(gruppi, (QStringList{"", "", "", "", "Prezzo", "Altro"}));
    EXPECT_EQ(titoli[4], "");
    applica_unioni(titoli, gruppi, 2, nullptr);
    EXPECT_EQ(gruppi[4], "Prezzo");
}

TEST(TitoliDiGruppo, RigaSopraLIntestazione) {
    const std::vector<QStringList> cinque = {{"Codici", "", "", "Prezzi", ""},
                                             {"Cod", "EAN", "Descr", "Netto", "Pubblico"}};
    // Each label spreads right over the blanks until the next one: "Codici" fills columns 0 to 2
    // and "Prezzi" 3 and 4. With the header at row 0 there is no row above, so the groups stay
    // empty.
    EXPECT_EQ(titoli_di_gruppo(cinque, 1, 5),
              (QStringList{"Codici", "Codici", "Codici", "Prezzi", "Prezzi"}));
    EXPECT_EQ(titoli_di_gruppo(cinque, 0, 5), QStringList(5));

    const std::vector<QStringList> nove = {{"Info", "", "", "", "", "", "Prezzi"}, {}};
    // "Info" would have to cover six columns, 0 to 5, and is given to none of them, while "Prezzi"
    // fills 6 to 8.
    EXPECT_EQ(titoli_di_gruppo(nove, 1, 9),
              (QStringList{"", "", "", "", "", "", "Prezzi", "Prezzi", "Prezzi"}));

    // A lone label is not taken as a row of groups, and neither are cells that hold numbers or
    // prices.
    EXPECT_EQ(titoli_di_gruppo({{"Solo", "", ""}, {}}, 1, 3), QStringList(3));
    EXPECT_EQ(titoli_di_gruppo({{"12", "13,5", "€ 3"}, {}}, 1, 3), QStringList(3));
    // More label cells than 0.6 of the width: a row of data, not of groups.
    EXPECT_EQ(titoli_di_gruppo({{"a", "b", "c", "d"}, {}}, 1, 4), QStringList(4));
}

TEST(TitoliSpostati, PrezzoSopraIlSimboloDellEuro) {
    QStringList titoli = {"Codice", "Descrizione", "Prezzo", "Unnamed: 3"};
    std::vector<QStringList> dati;
    for (int i = 0; i < 10; ++i) {
        dati.push_back({QString::number(100 + i), "Articolo", "€", QStringLiteral("%1,50").arg(i)});
    }
    // The map goes from the column that gained a title to the one that lost it. The list is
    // changed in place: "Prezzo" leaves the "€" column 2 for the numbers in column 3, replacing
    // the placeholder there.
    EXPECT_EQ(eredita_titoli_spostati(titoli, dati), (std::map<int, int>{{3, 2}}));
    EXPECT_EQ(titoli, (QStringList{"Codice", "Descrizione", "", "Prezzo"}));

    // A title over numbers keeps them; an untitled number column in between stops the search.
    QStringList fermi = {"Prezzo", "", ""};
    std::vector<QStringList> numeri(5, QStringList{"1", "2", "3"});
    EXPECT_TRUE(eredita_titoli_spostati(fermi, numeri).empty());
    EXPECT_EQ(fermi, (QStringList{"Prezzo", "", ""}));

    // Too few numbers in the untitled column.
    QStringList pochi = {"Prezzo", ""};
    // One value in three is a number, which is not enough to move the title.
    EXPECT_TRUE(eredita_titoli_spostati(pochi, {{"€", "1"}, {"€", ""}, {"€", "x"}}).empty());
}

} // namespace
