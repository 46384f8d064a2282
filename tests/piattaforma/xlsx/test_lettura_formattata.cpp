// What the row reader tells of the formatting: hidden rows, struck cells and merged ranges, in
// streaming mode (asked for) and in formatted mode, on a workbook saved by Gnumeric.

#include "supporto/stampa_qt.h"

#include "piattaforma/xlsx/libro.h"

#include <gtest/gtest.h>

namespace {

// The data folder comes from the environment; with the variable unset the path collapses to
// "/listini/pulizia.xlsx", at the filesystem root.
QString fixture_pulizia() {
    return qEnvironmentVariable("VELMORA_DATI_TEST") + QStringLiteral("/listini/pulizia.xlsx");
}

struct Letto {
    std::vector<int> nascoste;
    std::map<int, std::vector<bool>> barrate; // rows with some struck cell
    std::vector<Intervallo> unioni;
};

// Drains the first sheet's rows, then asks for the merged ranges: in the sheet's XML they are
// written after the rows.
Letto leggi(ModoApertura modo, bool formattazione) {
    Libro l = apri_libro(fixture_pulizia(), {modo});
    OpzioniLettura o;
    o.formattazione = formattazione;
    o.riempi_buchi = true;
    LettoreRighe r = l.foglio(0).righe(o);
    Letto out;
    while (r.prossima()) {
        if (r.nascosta()) {
            out.nascoste.push_back(r.numero());
        }
        std::vector<bool> b = r.barrate();
        if (std::find(b.begin(), b.end(), true) != b.end()) {
            // Brings the flags to one per value, padding with false, so that both modes compare
            // equal whatever length barrate() gives. Rows with no struck cell never enter the map.
            b.resize(r.valori().size());
            out.barrate[r.numero()] = b;
        }
    }
    out.unioni = r.unioni();
    // Makes the comparison independent of reading order. Only the starting row counts, so two
    // ranges starting on the same row would have no fixed order.
    std::sort(out.unioni.begin(), out.unioni.end(),
              [](const Intervallo& a, const Intervallo& b) { return a.riga1 < b.riga1; });
    return out;
}

TEST(LetturaFormattata, FlussoEModelloDiconoLoStesso) {
    for (ModoApertura modo : {ModoApertura::Flusso, ModoApertura::Formattato}) {
        SCOPED_TRACE(modo == ModoApertura::Flusso ? "flusso" : "formattato");
        Letto l = leggi(modo, true);
        // Hidden rows are still returned by the reader: row 8 is listed here and among the struck
        // ones below.
        EXPECT_EQ(l.nascoste, (std::vector<int>{7, 8}));
        std::map<int, std::vector<bool>> attese = {{4, {true, true, true, true}},
                                                   {5, {false, true, false}},
                                                   {6, {false, true, false}},
                                                   {8, {true, true, true}}};
        EXPECT_EQ(l.barrate, attese);
        EXPECT_EQ(l.unioni, (std::vector<Intervallo>{{1, 1, 1, 4}, {10, 1, 11, 1}}));
    }
}

// The same workbook gives non-empty results in the test above, so the empty ones here come from
// the option alone.
TEST(LetturaFormattata, SoloSeRichiestaInFlusso) {
    Letto l = leggi(ModoApertura::Flusso, false);
    EXPECT_TRUE(l.barrate.empty());
    EXPECT_TRUE(l.unioni.empty());
    EXPECT_TRUE(l.nascoste.empty());
}

} // namespace
