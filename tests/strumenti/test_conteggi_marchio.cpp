/*
 * Checks how the products of a supplier sheet are counted by brand, on a small workbook written
 * and read back from disk.
 */
#include "piattaforma/xlsx/libro.h"
#include "strumenti/conteggi_marchio.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ConteggiMarchio, ComeLImportazioneSenzaCelleVuote) {
    QTemporaryDir radice;
    Libro wb = nuovo_libro({"Listino"});
    const std::vector<QString> marchi = {"Bio", " bio ", "BIO", "-", "", "Sole", "Bio", "sole"};
    wb.foglio(0).imposta(1, 1, QStringLiteral("Descrizione"));
    wb.foglio(0).imposta(1, 2, QStringLiteral("Marchio"));
    for (int i = 0; i < static_cast<int>(marchi.size()); ++i) {
        wb.foglio(0).imposta(i + 2, 1, QStringLiteral("P%1").arg(i));
        wb.foglio(0).imposta(i + 2, 2, marchi[static_cast<std::size_t>(i)]);
    }
    const QString file = radice.filePath("marchi.xlsx");
    salva_libro(wb, file);
    const std::vector<ConteggioMarchio> conti = conteggi_marchio(file, "Listino", 0, 1);
    ASSERT_EQ(conti.size(), 2u);
    // The key is trimmed and in lower case, the label is the first spelling met: four forms of
    // "Bio" make 4, two of "Sole" make 2, and "-" and the empty cell count for nothing.
    EXPECT_EQ(conti[0], (ConteggioMarchio{"bio", "Bio", 4}));
    EXPECT_EQ(conti[1], (ConteggioMarchio{"sole", "Sole", 2}));
    // No column, a column beyond the sheet and a missing file give an empty list instead of an
    // error.
    EXPECT_TRUE(conteggi_marchio(file, "Listino", 0, -1).empty());
    EXPECT_TRUE(conteggi_marchio(file, "Listino", 0, 5).empty());
    EXPECT_TRUE(conteggi_marchio(radice.filePath("manca.xlsx"), "Listino", 0, 1).empty());
}
