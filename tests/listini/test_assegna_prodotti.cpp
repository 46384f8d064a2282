/*
 * Drives the logic that assigns VAT, category, department and brand to products one card at a
 * time. The position `i` picks the current card; menu texts go in, are turned into codes, and
 * saving stores them in `assegnazioni` under the card's `idx`, which may differ from its position.
 * Saving also updates `memoria`, from which later cards take their proposals, but it doesn't move
 * `i`: the caller does that. A card that asks VAT and category gets its department from them,
 * while one that asks the department gets the other two from it.
 */
#include "catalogo/reparti_iva.h"
#include "core/impostazioni.h"
#include "listini/assegna_prodotti.h"
#include "supporto/anagrafiche_prova.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// These keys serve both as the list of fields a card asks and as the keys of the texts and codes
// exchanged with the logic.
const QString IVA = CAMPO_IVA;
const QString CAT = CAMPO_CATEGORIA;
const QString REP = CAMPO_REPARTO;
const QString MAR = CAMPO_MARCHIO;

// An empty category means that none is fixed for the card; a filled one narrows its department
// menu.
SchedaAssegnazione scheda(int idx, const QStringList& campi, const QString& categoria = {}) {
    SchedaAssegnazione s;
    s.idx = idx;
    s.desc = QStringLiteral("Prodotto %1").arg(idx);
    s.campi = campi;
    s.categoria = categoria;
    return s;
}

AssegnaPerProdotto assegna(std::vector<SchedaAssegnazione> schede) {
    return AssegnaPerProdotto(std::move(schede),
                              std::make_shared<const Anagrafiche>(negozio_prova()));
}

} // namespace

TEST(AssegnaPerProdotto, MenuDiRepartiECategorieSoloAttiviPerId) {
    const Anagrafiche a = negozio_prova();
    // Entries are sorted by ID as text, after the placeholder, so AN2 comes before AN22.
    EXPECT_EQ(valori_menu_categorie(a), (QStringList{"Scegli...", "AN · Alimentari", "B · Bevande",
                                                     "C · Cosmesi", "Z · Vuota"}));
    EXPECT_EQ(valori_menu_reparti(a),
              (QStringList{"Scegli...", "AN1 · Alimentari ridotta", "AN2 · Alimentari bis",
                           "AN22 · Alimentari 22%", "B22 · Bevande 22%", "C10 · Cosmesi 10%"}));
    // An empty registry still gives a menu with its placeholder, never an empty list.
    EXPECT_EQ(valori_menu_reparti(Anagrafiche{}), QStringList{"Scegli..."});
}

TEST(AssegnaPerProdotto, TestiDeiMenuDiventanoCodici) {
    const AssegnaPerProdotto logica = assegna({scheda(7, {IVA, CAT, REP, MAR})});
    // The code is the part before the dot separator. A rate loses its percent sign and its comma
    // becomes a point, so "5,5%" gives "5.5". The placeholder, a dash, an empty text and the
    // new-brand entry all become an empty code.
    struct Caso {
        TestiCampi testi;
        TestiCampi codici;
    } casi[] = {
        {{{IVA, "22%"}, {CAT, "AN · Alimentari"}, {REP, "C10 · Cosmesi 10%"}, {MAR, "Acme"}},
         {{IVA, "22"}, {CAT, "AN"}, {REP, "C10"}, {MAR, "Acme"}}},
        {{{IVA, "Scegli..."}, {CAT, "Scegli..."}, {REP, "Scegli..."}, {MAR, "Scegli..."}},
         {{IVA, ""}, {CAT, ""}, {REP, ""}, {MAR, ""}}},
        {{{IVA, "5,5%"}, {CAT, "-"}, {REP, ""}, {MAR, NUOVO_MARCHIO}},
         {{IVA, "5.5"}, {CAT, ""}, {REP, ""}, {MAR, ""}}},
        // A field without a menu text counts as not chosen.
        {{{MAR, "-"}}, {{IVA, ""}, {CAT, ""}, {REP, ""}, {MAR, ""}}},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(logica.valori_correnti(c.testi), c.codici);
    }
}

TEST(AssegnaPerProdotto, RepartoDaCategoriaEIva) {
    // The card doesn't ask the department, so it has to come from category plus rate: AN with 22
    // gives AN22. When no such ID exists, a department of the category linked to that rate is
    // taken; C has none at 22, which blocks the card.
    AssegnaPerProdotto logica = assegna({scheda(3, {IVA, CAT, MAR})});
    struct Caso {
        QString categoria, iva, reparto;
        StatoReparto stato;
        QString errore;
    } casi[] = {
        {"AN · Alimentari", "22%", "AN22", {"Reparto: AN22 · Alimentari 22%", "verde"}, ""},
        // No AN10: the AN department pointing to the first 10 % row, though AN2 comes first.
        {"AN · Alimentari", "10%", "AN1", {"Reparto: AN1 · Alimentari ridotta", "verde"}, ""},
        {"C · Cosmesi",
         "22%",
         "",
         {"Questa categoria e IVA non corrispondono a un reparto di Cassa. Scegline un'altra.",
          "arancio"},
         "Questa categoria e IVA non corrispondono a un reparto di Cassa."},
        {"C · Cosmesi",
         "Scegli...",
         "",
         {"Il reparto si ottiene da categoria + IVA.", "tenue"},
         "Scegli IVA prima di andare avanti."},
    };
    for (const auto& c : casi) {
        const TestiCampi testi{{IVA, c.iva}, {CAT, c.categoria}, {MAR, "Acme"}};
        // The three answers must agree on the same texts: a department found means a green status
        // and no error, while an empty one must also stop the user from going on.
        EXPECT_EQ(logica.reparto_corrente(testi), c.reparto);
        EXPECT_EQ(logica.stato_reparto(testi), c.stato);
        EXPECT_EQ(logica.puo_andare(testi), c.errore);
    }
    logica.salva_corrente({{IVA, "22%"}, {CAT, "AN · Alimentari"}, {MAR, "Acme"}});
    // The key is the card's `idx`, 3, though the card is at position 0. The values are department,
    // category, brand and VAT.
    EXPECT_EQ(logica.assegnazioni.at(3), (SceltaProdotto{"AN22", "AN", "Acme", "22"}));
    // The derived AN22 is saved in the assignment but not remembered as a department, because the
    // card never asked for one.
    EXPECT_EQ(logica.memoria, (TestiCampi{{IVA, "22"}, {CAT, "AN"}, {MAR, "Acme"}, {REP, ""}}));
}

TEST(AssegnaPerProdotto, SchedaSoloRepartoSalvaIvaECategoriaDelReparto) {
    AssegnaPerProdotto logica = assegna({scheda(1, {REP}), scheda(2, {REP, CAT})});
    // Where the department is chosen directly there is nothing to derive, so the status text stays
    // empty.
    EXPECT_EQ(logica.stato_reparto({{REP, "Scegli..."}}), (StatoReparto{"", "tenue"}));
    // B22 names no active VAT row: the rate comes from the digits after its category.
    logica.salva_corrente({{REP, "B22 · Bevande 22%"}});
    EXPECT_EQ(logica.assegnazioni.at(1), (SceltaProdotto{"B22", "B", "", "22"}));
    // Saving the same card again replaces its entry. For AN1 the rate comes from the linked VAT
    // row, 10; the digits after the category would give 1.
    logica.salva_corrente({{REP, "AN1 · Alimentari ridotta"}});
    EXPECT_EQ(logica.assegnazioni.at(1), (SceltaProdotto{"AN1", "AN", "", "10"}));
    EXPECT_EQ(logica.assegnazioni.size(), 1u);
    EXPECT_EQ(logica.memoria.at(REP), "AN1");
    EXPECT_EQ(logica.memoria.at(CAT), ""); // the card did not ask it

    // A card that asks the category too keeps the chosen one.
    logica.i = 1;
    // C10 belongs to category C, yet the chosen B is kept; the rate, which the card doesn't ask,
    // still comes from the department.
    logica.salva_corrente({{REP, "C10 · Cosmesi 10%"}, {CAT, "B · Bevande"}});
    EXPECT_EQ(logica.assegnazioni.at(2), (SceltaProdotto{"C10", "B", "", "10"}));
}

TEST(AssegnaPerProdotto, MessaggiPerICampiMancanti) {
    // The smart import's card asks all three, with the category fixed for the whole import.
    AssegnaPerProdotto logica =
        assegna({scheda(0, {REP, CAT, MAR}), scheda(1, {REP, MAR}, "Z"), scheda(2, {MAR})});
    const TestiCampi nulla{{REP, "Scegli..."}, {CAT, "Scegli..."}, {MAR, "Scegli..."}};
    // The missing fields are joined into one sentence. VAT is not among them because the card asks
    // the department instead.
    EXPECT_EQ(logica.puo_andare(nulla),
              "Scegli Reparto/IVA e categoria e marchio prima di andare avanti.");
    EXPECT_EQ(logica.mancanti({{CAT, "AN · Alimentari"}, {MAR, "Acme"}}), QStringList{REP});
    EXPECT_EQ(logica.puo_andare(
                  {{REP, "AN22 · Alimentari 22%"}, {CAT, "AN · Alimentari"}, {MAR, "Acme"}}),
              "");

    logica.i = 1; // category Z has no department
    EXPECT_EQ(logica.valori_reparto(), QStringList{"Scegli..."});
    // An empty department menu has its own message, since asking the user to choose would lead
    // nowhere.
    EXPECT_EQ(logica.puo_andare({{REP, "Scegli..."}, {MAR, "Acme"}}),
              "Per questa categoria non c'è un Reparto/IVA in Cassa.");

    logica.i = 2;
    // The new-brand entry is an action in the menu, not a brand, so the field still counts as
    // missing.
    EXPECT_EQ(logica.puo_andare({{MAR, NUOVO_MARCHIO}}), "Scegli marchio prima di andare avanti.");
    logica.salva_corrente({{MAR, "Bio"}});
    EXPECT_EQ(logica.assegnazioni.at(2), (SceltaProdotto{"", "", "Bio", ""}));
}

TEST(AssegnaPerProdotto, MenuRepartiPerCategoriaFattiUnaVolta) {
    AssegnaPerProdotto logica = assegna({scheda(0, {REP}, "C"), scheda(1, {REP, CAT})});
    EXPECT_EQ(logica.categoria_proposta(), "C");
    // Without an argument the menu uses the category proposed for the current card, here the fixed
    // C.
    EXPECT_EQ(logica.valori_reparto(), (QStringList{"Scegli...", "C10 · Cosmesi 10%"}));
    EXPECT_EQ(logica.valori_reparto(QString("AN")),
              (QStringList{"Scegli...", "AN1 · Alimentari ridotta", "AN2 · Alimentari bis",
                           "AN22 · Alimentari 22%"}));
    // A null category filters nothing: five departments plus the placeholder make six entries.
    EXPECT_EQ(logica.valori_reparto(QString()).size(), 6);
    // Comparing addresses shows that the second call returns the list already built; one rebuilt
    // or returned by value would fail.
    EXPECT_EQ(&logica.valori_reparto(QString("AN")), &logica.valori_reparto(QString("AN")));

    logica.i = 1; // asks the category: nothing saved or remembered yet
    EXPECT_EQ(logica.categoria_proposta(), "");
    logica.memoria[CAT] = "B";
    EXPECT_EQ(logica.categoria_proposta(), "B");
    // A saved assignment wins over the remembered category, so going back to a card shows what was
    // chosen there.
    logica.assegnazioni[1] = {"AN22", "AN", "", "22"};
    EXPECT_EQ(logica.categoria_proposta(), "AN");
}

TEST(AssegnaPerProdotto, InizialiDallaSchedaSalvataPoiDallaMemoria) {
    AssegnaPerProdotto logica =
        assegna({scheda(10, {IVA, CAT, MAR}), scheda(11, {IVA, CAT, MAR}), scheda(12, {REP})});
    EXPECT_EQ(logica.iniziali(),
              (TestiCampi{{IVA, "Scegli..."}, {CAT, "Scegli..."}, {MAR, "Scegli..."}}));
    logica.salva_corrente({{IVA, "22%"}, {CAT, "AN · Alimentari"}, {MAR, "Acme"}});
    logica.i = 1;
    // Memory holds codes, but the proposals must be full menu texts, or the menus could not select
    // them: AN becomes "AN · Alimentari" again.
    EXPECT_EQ(logica.iniziali(),
              (TestiCampi{{IVA, "22%"}, {CAT, "AN · Alimentari"}, {MAR, "Acme"}}));
    logica.salva_corrente({{IVA, "10%"}, {CAT, "C · Cosmesi"}, {MAR, "Bio"}});
    EXPECT_EQ(logica.assegnazioni.at(11).reparto, "C10");

    // Back on the first card: its own values, not the latest memory.
    logica.i = 0;
    EXPECT_EQ(logica.iniziali(),
              (TestiCampi{{IVA, "22%"}, {CAT, "AN · Alimentari"}, {MAR, "Acme"}}));

    // A department-only card proposes the department remembered, when its menu holds it; the
    // VAT taken from a department is remembered too.
    logica.i = 2;
    // The two earlier cards derived their departments, so there is none in memory to propose yet.
    EXPECT_EQ(logica.iniziali(), (TestiCampi{{REP, "Scegli..."}}));
    logica.salva_corrente({{REP, "B22 · Bevande 22%"}});
    // Saving B22 changes the remembered rate from 10 to 22, but the category stays C: the one
    // taken from the department is not remembered.
    EXPECT_EQ(logica.memoria, (TestiCampi{{IVA, "22"}, {CAT, "C"}, {MAR, "Bio"}, {REP, "B22"}}));
    // Removing the saved entry makes the next call fall back on memory.
    logica.assegnazioni.erase(12);
    EXPECT_EQ(logica.iniziali(), (TestiCampi{{REP, "B22 · Bevande 22%"}}));

    // Values that are no longer entries of their menus are not preselected; an empty choice
    // never clears the memory.
    logica.i = 1;
    logica.assegnazioni.erase(11);
    logica.memoria = {{IVA, "7"}, {CAT, "X"}, {MAR, ""}, {REP, "AN99"}};
    EXPECT_EQ(logica.iniziali(),
              (TestiCampi{{IVA, "Scegli..."}, {CAT, "Scegli..."}, {MAR, "Scegli..."}}));
    logica.salva_corrente({{IVA, "Scegli..."}, {CAT, "Scegli..."}, {MAR, "Scegli..."}});
    // The empty choices just saved leave the old rate in place, even though the menu no longer
    // offers it.
    EXPECT_EQ(logica.memoria.at(IVA), "7");
}

TEST(AssegnaPerProdotto, UltimaSchedaECampiPerIndice) {
    AssegnaPerProdotto una = assegna({scheda(0, {MAR})});
    EXPECT_TRUE(una.ultimo());
    AssegnaPerProdotto due = assegna({scheda(0, {MAR}), scheda(1, {})});
    EXPECT_FALSE(due.ultimo());
    EXPECT_EQ(due.campi(1), QStringList{});
    // A position past the last card gives an empty list instead of an error.
    EXPECT_EQ(due.campi(5), QStringList{});
    due.i = 1;
    EXPECT_TRUE(due.ultimo());
    EXPECT_EQ(due.campi(), QStringList{});
    EXPECT_EQ(due.puo_andare({}), ""); // a card that asks nothing may go on
}
