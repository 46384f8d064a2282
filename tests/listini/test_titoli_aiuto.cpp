#include "listini/titoli_aiuto.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

TEST(TitoliAiuto, DescrizioneMarchioEan) {
    struct Caso {
        QStringList colonne;
        std::vector<int> esclusi;
        IndiciAiuto atteso;
    };
    const Caso casi[] = {
        {{"Codice", "Descrizione articolo", " MARCA ", "EAN"}, {}, {1, 2, 3}},
        // Words in order: "prodotto" before "nome", whatever the columns' order.
        {{"Nome", "Prodotto"}, {}, {1, -1, -1}},
        // A word followed by a blank or a colon; not by anything else.
        {{"Marchio:", "EAN13", "Codice  a   barre"}, {}, {-1, 0, 2}},
        {{"Nomenclatura", "Brand-name", "gtin"}, {}, {-1, -1, 2}},
        // Excluded, untitled and "Unnamed" columns are never taken.
        {{"Descrizione", "Nome", "", "Unnamed: 3", "Barcode"}, {0, 4}, {1, -1, -1}},
        {{"Unnamed: 0", "unnamed: 1 nome"}, {}, {-1, -1, -1}},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(indici_aiuto_listino(c.colonne, c.esclusi), c.atteso)
            << c.colonne.join('|').toStdString();
    }
}

TEST(TitoliAiuto, CodiceArticolo) {
    struct Caso {
        QStringList titoli;
        std::vector<int> esclusi;
        int atteso;
    };
    const Caso casi[] = {
        {{"Codice EAN", "Cod. fornitore"}, {}, 1},
        {{"Codice EAN", "Codice a barre", "Codice barcode"}, {}, -1},
        {{"Cod. art.", "SKU"}, {}, 1}, // an exact title comes before a prefix
        {{"Descrizione", "  CODICE   ARTICOLO "}, {}, 1},
        {{"Unnamed: 0", "Codice"}, {1}, -1},
        {{"Codice interno"}, {}, 0},
        {{"Cod art"}, {}, -1},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(indice_titolo_codice(c.titoli, c.esclusi), c.atteso)
            << c.titoli.join('|').toStdString();
    }
}
