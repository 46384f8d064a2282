/*
 * Publishes one supplier sheet of good and unusable rows and checks the menu
 * elenco_fornitori_scelta builds from it: label first, ID second, ordered by name without regard
 * to case. Marked rows and those lacking a usable name or ID drop out. The registries are shared
 * state, so the test resets them before publishing and again at the end, when the list must be
 * empty.
 */
#include "catalogo/anagrafiche.h"
#include "catalogo/fornitori_scelta.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

namespace {

RigaAnagrafica fornitore(const Valore& id, const Valore& nome, const QString& elimina = {}) {
    RigaAnagrafica r;
    r.imposta("ID", id);
    r.imposta("Nominativo", nome);
    r.imposta("Da Eliminare", elimina.isEmpty() ? Valore() : Valore(elimina));
    return r;
}

} // namespace

TEST(FornitoriScelta, EtichetteOrdineEScarti) {
    ripristina_anagrafiche();
    Anagrafiche a;
    a.fogli.imposta(
        "Fornitori",
        FoglioAnagrafica{{"ID", "Nominativo", "Da Eliminare"},
                         {fornitore("F1", "Rossi"), fornitore("aaaabbbbccccdddd", " Rossi "),
                          fornitore("F3", "bianchi"), fornitore("F4", "Verdi", "Sì"), // deleted
                          fornitore("F5", "-"),            // placeholder name
                          fornitore(Valore(), "Senza ID"), // no ID
                          fornitore(" F7 ", Valore()),     // no name
                          fornitore(Valore(12.0), "Alfa"), // numeric ID
                          fornitore("F9", "ALFA")}});
    pubblica_anagrafiche(a);
    // The second Rossi, once trimmed, repeats a taken label and gains the first eight characters
    // of its ID. Alfa and ALFA differ in case, so neither gets a suffix.
    const std::vector<FornitoreScelta> attese{{"Alfa", "12"},
                                              {"ALFA", "F9"},
                                              {"bianchi", "F3"},
                                              {"Rossi", "F1"},
                                              {"Rossi (aaaabbbb)", "aaaabbbbccccdddd"}};
    EXPECT_EQ(elenco_fornitori_scelta(), attese);
    ripristina_anagrafiche();
    EXPECT_TRUE(elenco_fornitori_scelta().empty());
}
