#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/tabelle_pdf.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

namespace {

using Testi = std::vector<std::vector<QString>>;

// Cells of a grid whose rows are 20 points high: the text starts 4 points right of the cell's
// left side with its baseline 14 points below the row's top.
void riempi(PaginaDiProva& p, const std::vector<double>& xs, double y, const Testi& testi) {
    for (const auto& riga : testi) {
        for (std::size_t k = 0; k < riga.size(); ++k) {
            if (!riga[k].isEmpty()) {
                p.testo(xs[k] + 4, y + 14, riga[k]);
            }
        }
        y += 20;
    }
}

void griglia(PaginaDiProva& p, const std::vector<double>& xs, double y, int righe) {
    for (int r = 0; r <= righe; ++r) {
        p.linea(xs.front(), y + 20 * r, xs.back(), y + 20 * r);
    }
    for (double x : xs) {
        p.linea(x, y, x, y + 20 * righe);
    }
}

const std::vector<double> XS = {50, 130, 330, 420};
const Testi LISTINO = {
    {"Codice", "Descrizione", "Prezzo"},
    {"A100", "Crema viso idratante", "12,50"},
    {"B200", "Olio di mandorle", "3,00"},
    {"C300", "Sapone liquido", "2,10"},
};

std::unique_ptr<DocumentoPDF> apri_tabelle_pagina(const PdfDiProva& pdf) {
    return DocumentoPDF::da_byte(pdf.byte());
}

// Which method the readers' order of methods settles on, and what it finds, page by page.
TEST(TabellePagina, MetodoCheTrovaLaTabella) {
    PdfDiProva pdf;
    { // A fully ruled table.
        PaginaDiProva& p = pdf.pagina();
        p.testo(50, 80, "Listino prezzi 2024", 14);
        griglia(p, XS, 100, 4);
        riempi(p, XS, 100, LISTINO);
    }
    { // Only horizontal rules between the rows.
        PaginaDiProva& p = pdf.pagina();
        for (int r = 0; r <= 4; ++r) {
            p.linea(50, 100 + 20 * r, 420, 100 + 20 * r);
        }
        riempi(p, XS, 100, LISTINO);
    }
    { // No rules at all.
        PaginaDiProva& p = pdf.pagina();
        p.testo(50, 80, "Listino prezzi 2024", 14);
        riempi(p, XS, 100, LISTINO);
        p.testo(50, 220, "Prezzi IVA esclusa, validi fino al 31 dicembre salvo errori");
    }
    { // Prose and a boxed title: no table.
        PaginaDiProva& p = pdf.pagina();
        p.rettangolo(40, 60, 300, 30, false);
        p.testo(50, 80, "Condizioni generali di vendita", 14);
        p.testo(50, 120, "Gentile cliente, le inviamo il listino aggiornato con i nuovi");
        p.testo(50, 134, "prezzi. Gli ordini si ricevono entro le ore 12 di ogni giorno");
        p.testo(50, 148, "lavorativo. Cordiali saluti.");
    }
    auto doc = apri_tabelle_pagina(pdf);
    const struct {
        int pagina;
        MetodoTabelle metodo;
    } casi[] = {{0, MetodoTabelle::Linee}, {1, MetodoTabelle::Testo}, {2, MetodoTabelle::Testo}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.pagina);
        const auto& tabelle = prime_tabelle_pagina(doc->pagina(c.pagina));
        ASSERT_EQ(tabelle.size(), 1u);
        EXPECT_EQ(tabelle[0].metodo, c.metodo);
        EXPECT_EQ(testi_tabella(tabelle[0]), LISTINO);
    }
    for (MetodoTabelle m : METODI_TABELLE) {
        EXPECT_TRUE(tabelle_pagina(doc->pagina(3), m).empty()) << nome_metodo(m).toStdString();
    }
    EXPECT_TRUE(prime_tabelle_pagina(doc->pagina(3)).empty());
}

// An invoice's goods table: column rules, a two-line description, a header found in the first
// row, and a clip that leaves out the table of addresses above it.
TEST(TabellePagina, FatturaNellaFasciaDellaTabella) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    const std::vector<double> xs_indirizzi = {50, 250, 450};
    griglia(p, xs_indirizzi, 60, 2);
    riempi(p, xs_indirizzi, 60, {{"Fornitore", "Cliente"}, {"Rossi srl", "Bianchi spa"}});
    const std::vector<double> xs = {50, 120, 300, 350, 420, 500};
    p.linea(50, 200, 500, 200);
    p.linea(50, 220, 500, 220);
    p.linea(50, 300, 500, 300);
    for (double x : xs) {
        p.linea(x, 200, x, 300);
    }
    riempi(p, xs, 200, {{"Codice", "Descrizione", "Qta", "Prezzo", "Importo"}});
    p.testo(54, 234, "A100");
    p.testo(124, 234, "Crema viso");
    p.testo(124, 246, "idratante 50 ml");
    p.testo(304, 234, "2");
    p.testo(354, 234, "12,50");
    p.testo(424, 234, "25,00");
    p.testo(54, 262, "B200");
    p.testo(124, 262, "Olio di mandorle");
    p.testo(304, 262, "1");
    p.testo(354, 262, "3,00");
    p.testo(424, 262, "3,00");
    p.testo(50, 320, "Totale documento 28,00");
    auto doc = apri_tabelle_pagina(pdf);
    PaginaPDF& pagina = doc->pagina(0);

    // Without a clip the addresses are a table too.
    EXPECT_EQ(tabelle_pagina(pagina, MetodoTabelle::RigheTesto).size(), 2u);
    const RettangoloPDF fascia{0, 196, pagina.larghezza(), 305};
    const auto& tabelle = tabelle_pagina(pagina, MetodoTabelle::RigheTesto, fascia);
    ASSERT_EQ(tabelle.size(), 1u);
    EXPECT_EQ(testi_tabella(tabelle[0]), (Testi{
                                             {"Codice", "Descrizione", "Qta", "Prezzo", "Importo"},
                                             {"A100", "Crema viso", "2", "12,50", "25,00"},
                                             {"", "idratante 50 ml", "", "", ""},
                                             {"B200", "Olio di mandorle", "1", "3,00", "3,00"},
                                         }));
    // The ruled method keeps the two description lines in one cell.
    const auto& rigate = tabelle_pagina(pagina, MetodoTabelle::Linee, fascia);
    ASSERT_EQ(rigate.size(), 1u);
    ASSERT_EQ(rigate[0].righe.size(), 2u);
    EXPECT_EQ(rigate[0].righe[1][1],
              QStringLiteral("Crema viso\nidratante 50 ml\nOlio di mandorle"));
}

TEST(TabellePagina, UnaRicercaPerMetodoEClip) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    griglia(p, XS, 100, 4);
    riempi(p, XS, 100, LISTINO);
    auto doc = apri_tabelle_pagina(pdf);
    PaginaPDF& pagina = doc->pagina(0);

    const auto& prima = tabelle_pagina(pagina, MetodoTabelle::Testo);
    const auto& ancora = tabelle_pagina(pagina, MetodoTabelle::Testo);
    EXPECT_EQ(&prima, &ancora);
    EXPECT_EQ(pagina.cache_tabelle().ricerche, 1);
    prime_tabelle_pagina(pagina);
    prime_tabelle_pagina(pagina);
    EXPECT_EQ(pagina.cache_tabelle().ricerche, 2); // Linee, found at once
    tabelle_pagina(pagina, MetodoTabelle::Testo, RettangoloPDF{0, 0, 600, 150});
    EXPECT_EQ(pagina.cache_tabelle().ricerche, 3);
    // The page's words and drawings were read once for all of them.
    EXPECT_EQ(pagina.calcoli(EstrazionePDF::Parole), 1);
    EXPECT_EQ(pagina.calcoli(EstrazionePDF::Disegni), 1);
}

} // namespace
