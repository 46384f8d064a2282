/*
 * Checks that new values for one column are written to a copy of a workbook while the original
 * keeps its exact bytes. A workbook is built and saved, copied with the changes, then opened again
 * to compare cells, styles and the other sheet. When the source cannot be used, the call must
 * throw and leave no copy.
 */
#include "catalogo/valori_su_copia.h"
#include "piattaforma/errori.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A small working workbook: `Prodotti` with a price in row 3 formatted as currency, a
// formula in row 4 and a second sheet that must come through unchanged.
QString libro_di_prova(const QString& percorso) {
    Libro wb = nuovo_libro({"Prodotti", "Reparti"});
    Foglio& ws = wb.foglio(0);
    ws.imposta(1, 1, Valore("ID"));
    ws.imposta(1, 22, Valore("Prezzo"));
    for (int r = 2; r <= 5; ++r) {
        // Row r holds ID "Pr" and price 10 + r, so an untouched price is easy to recognise: 12 in
        // row 2, 14 in row 4.
        ws.imposta(r, 1, Valore(QStringLiteral("P%1").arg(r)));
        ws.imposta(r, 22, Valore(10.0 + r));
    }
    ModificaStile euro;
    euro.formato_numero = QStringLiteral("#,##0.00 €");
    ws.applica_stile(3, 22, euro);
    wb.foglio(1).imposta(1, 1, Valore("resta"));
    wb.scrivi_su(percorso);
    return percorso;
}

} // namespace

TEST(ValoriSuCopia, ScriveSoloLeCelleDateSullaCopia) {
    CartellaDatiTemporanea dir;
    const QString origine = libro_di_prova(dir.file("Cassa.xlsx"));
    const QByteArray prima = leggi_file_test(origine);
    const QString temp = dir.file("0_Cassa.xlsx");
    // A file already at the destination must be replaced, not refused.
    scrivi_file_test(temp, "una copia vecchia");

    // The keys are sheet rows, counted from 1. Row 7 lies past the data, and row 0 does not exist,
    // so its value must neither stop the call nor land in the title row.
    const std::map<int, Valore> valori{
        {3, Valore(9.99)}, {5, Valore("=SOMMA(A1)")}, {7, Valore(1.5)}, {0, Valore(1.0)}};
    EXPECT_EQ(scrivi_valori_su_copia(origine, 22, valori, temp), temp);

    EXPECT_EQ(leggi_file_test(origine), prima); // the working workbook is never written
    Libro letto = apri_libro(temp);
    const Foglio& ws = *letto.cerca_foglio("Prodotti");
    EXPECT_EQ(ws.valore(2, 22), Valore(12));
    EXPECT_EQ(ws.valore(3, 22), Valore(9.99));
    // The new price keeps the cell's currency format, because only the value is replaced.
    EXPECT_EQ(ws.stile(3, 22).formato_numero, QStringLiteral("#,##0.00 €"));
    EXPECT_EQ(ws.valore(4, 22), Valore(14));
    EXPECT_EQ(ws.valore(5, 22), Valore("=SOMMA(A1)")); // a text, never a formula
    EXPECT_EQ(ws.valore(7, 22), Valore(1.5));          // a row past the last is added
    EXPECT_EQ(ws.valore(1, 22), Valore("Prezzo"));
    EXPECT_EQ(letto.foglio(1).valore(1, 1), Valore("resta"));
}

TEST(ValoriSuCopia, SenzaFoglioProdottiONonLibroNonScriveNulla) {
    CartellaDatiTemporanea dir;
    const QString senza = dir.file("senza.xlsx");
    nuovo_libro({"Altro"}).scrivi_su(senza);
    const QString rotto = scrivi_file_test(dir.file("rotto.xlsx"), "non è uno zip");
    const QString temp = dir.file("temp.xlsx");
    // One source is a valid workbook without `Prodotti`, the other is no workbook at all. Both
    // must fail with the same error type, before the destination is created.
    for (const QString& origine : {senza, rotto}) {
        EXPECT_THROW(scrivi_valori_su_copia(origine, 22, {{2, Valore(1.0)}}, temp), ErroreFile);
        EXPECT_FALSE(QFile::exists(temp)) << origine.toStdString();
    }
}
