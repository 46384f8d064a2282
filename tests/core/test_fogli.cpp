/*
 * Checks that the next free row is the one after the last row holding a real value, both for a
 * workbook in memory and for the same one saved and reopened as a stream.
 */
#include "core/impostazioni.h"
#include "piattaforma/xlsx/libro.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ProssimaRigaLibera, ContaSoloLeRigheConUnValore) {
    Libro libro = nuovo_libro(
        {QStringLiteral("Prodotti"), QStringLiteral("Vuoto"), QStringLiteral("Solo titoli")});
    Foglio& prodotti = libro.foglio(0);
    prodotti.imposta(1, 1, Valore("ID"));
    prodotti.imposta(3, 2, Valore(0)); // zero is a value
    prodotti.imposta(5, 44, Valore("Nivea"));
    prodotti.imposta(8, 2, Valore("")); // an empty text is not
    // Row 12 gets a style but no value, so it must not push the result past row 5, the last with a
    // value.
    prodotti.applica_stile(12, 1,
                           ModificaStile{.formato_numero = FORMATO_TESTO,
                                         .grassetto = std::nullopt,
                                         .barrato = std::nullopt,
                                         .colore_testo = std::nullopt,
                                         .colore_riempimento = QStringLiteral("FFFF00")});
    EXPECT_EQ(prossima_riga_libera(prodotti), 6);

    // Row 1 is kept for the titles, so even an empty sheet answers 2.
    EXPECT_EQ(prossima_riga_libera(libro.foglio(1)), 2);
    libro.foglio(2).imposta(1, 1, Valore("Descrizione"));
    EXPECT_EQ(prossima_riga_libera(libro.foglio(2)), 2);

    // The same sheet opened for streaming, which keeps no cells.
    QTemporaryDir cartella;
    const QString percorso = cartella.filePath(QStringLiteral("Cassa.xlsx"));
    libro.scrivi_su(percorso);
    // Streaming must give the same answers as memory.
    const Libro flusso = apri_libro(percorso, {.modo = ModoApertura::Flusso});
    EXPECT_EQ(prossima_riga_libera(flusso.foglio(0)), 6);
    EXPECT_EQ(prossima_riga_libera(flusso.foglio(1)), 2);
}

} // namespace
