#pragma once

// A small working workbook for the variants tests: "Prodotti" with the service's key columns
// and four products, "Varianti" with the service's titles and the rows a test gives.

#include "core/salvataggi.h"
#include "piattaforma/valore.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/anagrafiche_prova.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <tuple>
#include <vector>

inline const QStringList TITOLI_VARIANTI_LIBRO = {"ID",
                                                  "Prodotto",
                                                  "Descrizione",
                                                  "Descrizione sullo Scontrino",
                                                  "Prezzo Base",
                                                  "Barcode Vendita 1",
                                                  "[Taglia]",
                                                  "[Colore]",
                                                  DA_ELIMINARE_PROVA,
                                                  "Nota"};

inline QStringList titoli_prodotti_varianti() {
    QStringList t;
    for (int c = 1; c <= 50; ++c) {
        t << QStringLiteral("Colonna %1").arg(c);
    }
    t[0] = "ID";
    t[1] = "Descrizione";
    t[20] = "Ha Varianti (default: No)";
    t[21] = "Prezzo Base";
    t[28] = "Barcode Vendita 1";
    t[49] = DA_ELIMINARE_PROVA;
    return t;
}

// Products P1 "Maglia Basic" 12.5 (barcode 8001), P2 without description priced "7,5", P3
// "Vecchia" marked for deletion, P4 "Felpa" with "Ha Varianti" written " sì " and a price that
// is no number; then the variant rows as given, from row 2 (column I, the deletion column, is
// 21.5 wide).
inline void scrivi_libro_varianti(const QString& percorso,
                                  const std::vector<RigaValori>& varianti) {
    Libro wb = nuovo_libro({"Prodotti", "Varianti"});
    Foglio& p = *wb.cerca_foglio("Prodotti");
    const QStringList tp = titoli_prodotti_varianti();
    for (int c = 0; c < tp.size(); ++c) {
        p.imposta(1, c + 1, tp[c]);
    }
    const std::vector<std::tuple<QString, QString, Valore, Valore, Valore, QString>> prodotti = {
        {"P1", "Maglia Basic", Valore(12.5), Valore(false), Valore(), "8001"},
        {"P2", "", Valore("7,5"), Valore(), Valore(), ""},
        {"P3", "Vecchia", Valore(3), Valore(true), Valore("Sì"), ""},
        {"P4", "Felpa", Valore("su richiesta"), Valore(" sì "), Valore(), ""},
    };
    int r = 2;
    for (const auto& [id, desc, prezzo, ha, eliminato, barcode] : prodotti) {
        p.imposta(r, 1, id);
        p.imposta(r, 2, desc);
        p.imposta(r, 21, ha);
        p.imposta(r, 22, prezzo);
        p.imposta(r, 50, eliminato);
        p.imposta_testo(r, 29, barcode);
        ++r;
    }
    Foglio& v = *wb.cerca_foglio("Varianti");
    for (int c = 0; c < TITOLI_VARIANTI_LIBRO.size(); ++c) {
        v.imposta(1, c + 1, TITOLI_VARIANTI_LIBRO[c]);
    }
    v.imposta_larghezza_colonna(9, 21.5);
    r = 2;
    for (const RigaValori& riga : varianti) {
        for (std::size_t c = 0; c < riga.size(); ++c) {
            v.imposta(r, static_cast<int>(c) + 1, riga[c]);
        }
        ++r;
    }
    QDir().mkpath(QFileInfo(percorso).path());
    salva_libro(wb, percorso);
}
