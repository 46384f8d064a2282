/*
 * Checks how product rows are edited in memory: single cells, the form, searches, menus and
 * operations on many products. Tests add rows through aggiungi(), call LogicaEditor on the
 * returned references or on the whole list, then read back cells and pending marks. The common
 * thread is the pair r.mod and r.prima: imposta() fills them when a cell leaves the value it was
 * read with and clears them when it returns there, and the texts and lists of pending changes
 * follow from that. The registry is state shared outside the fixture, so it is published anew for
 * each test and reset on both sides of it.
 */
#include "catalogo/anagrafiche.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "prodotti/logica_editor.h"
#include "prodotti/percentuale.h"
#include "prodotti_prova.h"
#include "supporto/porte_finte.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Gives each test its own LogicaEditor, while the registry and the other shared state are reset
// around it. Records live inside logica.records, so each reference or pointer a test holds is
// valid only as long as that vector neither reallocates nor is replaced.
class Editor : public ::testing::Test {
protected:
    void SetUp() override {
        // Both resets run before the registry is published, so that the test's own registry is the
        // last one put in place and nothing from an earlier test mixes with it.
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        pubblica_anagrafiche(negozio_editor());
        // aggiungi() hands out references that must outlive later additions.
        logica.records.reserve(1000);
    }
    void TearDown() override {
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }

    RecordProdotto& aggiungi(RigaValori riga) {
        // Numbers start at 2 and follow the size: the first record gets 2, the second 3. They stay
        // distinct as long as records are only appended.
        const int n = static_cast<int>(logica.records.size()) + 2;
        logica.records.push_back(record_prodotto("/tmp/Cassa.xlsx", n, std::move(riga)));
        return logica.records.back();
    }

    // Columns count from 1 and the row vector from 0, hence the shift. There is no bounds check:
    // the column must lie between 1 and the size of the row.
    static const Valore& cella(const RecordProdotto& r, int colonna) {
        return r.v[static_cast<std::size_t>(colonna - 1)];
    }

    PorteFinte porte;
    LogicaEditor logica;
};

// A cell is pending only while it differs from the value first read, not because somebody wrote to
// it. The steps go away from 12.5 and back, and look at the marks after each one.
TEST_F(Editor, UnaCellaTornataAlValoreLettoNonEPiuInSospeso) {
    RecordProdotto& r = aggiungi(riga_editor("P1", "Pane", "AN22", "AN", Valore(12.5)));
    // The form turns "12,50" into 12.5: no change.
    EXPECT_EQ(LogicaEditor::applica_singolo(r, {{COL_PREZZO_BASE, Valore("12,50")}}), std::nullopt);
    EXPECT_TRUE(r.mod.empty());
    EXPECT_TRUE(LogicaEditor::imposta(r, COL_PREZZO_BASE, Valore(13.0)));
    // The two marks count differently: mod holds indexes from 0, prima is keyed by columns from 1.
    // Mixing them up would point at the neighbouring cell.
    EXPECT_EQ(r.mod, std::set<int>{COL_PREZZO_BASE - 1});
    EXPECT_EQ(r.prima.at(COL_PREZZO_BASE), Valore(12.5));
    EXPECT_TRUE(logica.ha_modifiche());
    // Going back to the read value still returns true, since the cell did change from 13.0; what
    // disappears is the pending mark together with the saved old value.
    EXPECT_TRUE(LogicaEditor::imposta(r, COL_PREZZO_BASE, Valore(12.5)));
    EXPECT_TRUE(r.mod.empty());
    EXPECT_FALSE(r.prima.contains(COL_PREZZO_BASE));
    EXPECT_FALSE(logica.ha_modifiche());
    // Equal by the cell rule: no change, nothing pending.
    EXPECT_FALSE(LogicaEditor::imposta(r, COL_PREZZO_BASE, Valore("12.5")));
    // Column 3 is empty in this row, and an empty text equals an empty cell, so the call reports
    // no change.
    EXPECT_FALSE(LogicaEditor::imposta(r, 3, Valore("")));
    EXPECT_TRUE(r.mod.empty());
    // A column past the row's end is reached too.
    EXPECT_TRUE(LogicaEditor::imposta(r, 55, Valore("x")));
    // The row grows just far enough to hold the column written: 55 cells for column 55.
    EXPECT_EQ(r.v.size(), 55u);
}

// The form is all or nothing: one bad value refuses the whole set, so a row is never left half
// written.
TEST_F(Editor, IlModuloControllaTuttoPrimaDiApplicare) {
    RecordProdotto& r = aggiungi(riga_editor("P1", "Pane", "AN22", "AN", Valore(2.0)));
    // A copy, not a reference: it has to keep the cells as they were before the calls that follow.
    const RigaValori prima = r.v;
    struct Caso {
        ValoriModulo valori;
        QString errore;
    };
    // The first case pairs a good description with a bad price, so a form that wrote while
    // checking would leave "Pane nero" behind. In the third both values are bad and the
    // department's message is the one returned, which pins the order of the checks.
    const std::vector<Caso> casi{
        {{{COL_DESCRIZIONE, Valore("Pane nero")}, {COL_PREZZO_BASE, Valore("due")}},
         "Prezzo Base: 'due' non è un importo valido."},
        {{{23, Valore("-1")}, {COL_DESCRIZIONE, Valore("  ")}},
         "La descrizione non può essere vuota."},
        {{{COL_REPARTO, Valore("")}, {COL_PREZZO_BASE, Valore("x")}},
         "Il reparto non può essere vuoto."},
        {{{COL_PREZZO_BASE, Valore("-3")}}, "Prezzo Base: '-3' non è un importo valido."},
    };
    for (const Caso& c : casi) {
        // A missing error becomes an empty text here, which equals none of the expected messages,
        // so a form accepted by mistake fails too.
        EXPECT_EQ(LogicaEditor::applica_singolo(r, c.valori).value_or(QString()), c.errore);
        EXPECT_EQ(r.v, prima);
        EXPECT_TRUE(r.mod.empty());
    }
    // Prices read with a comma or a currency sign; texts trimmed; an empty text empties.
    EXPECT_EQ(LogicaEditor::applica_singolo(r, {{COL_PREZZO_BASE, Valore("€ 3,20")},
                                                {COL_DESCRIZIONE, Valore(" Pane nero ")},
                                                {COL_PREZZO_2, Valore("")},
                                                {COL_COSTO, Valore("1.5")}}),
              std::nullopt);
    EXPECT_EQ(cella(r, COL_PREZZO_BASE), Valore(3.2));
    EXPECT_EQ(cella(r, COL_DESCRIZIONE), Valore("Pane nero"));
    EXPECT_EQ(cella(r, COL_COSTO), Valore(1.5));
    // The second price is absent from the set although the form sent it: its cell was already
    // empty, and emptying it again changes nothing.
    EXPECT_EQ(r.mod, (std::set<int>{COL_DESCRIZIONE - 1, COL_PREZZO_BASE - 1, COL_COSTO - 1}));
}

TEST_F(Editor, IlRepartoPortaLaSuaCategoriaSalvoCategoriaCambiata) {
    // The department is unchanged, the category is not the department's: the form sets it.
    RecordProdotto& a = aggiungi(riga_editor("P1", "Pane", "AN22", "C"));
    EXPECT_EQ(LogicaEditor::applica_singolo(
                  a, {{COL_REPARTO, Valore("AN22")}, {COL_CATEGORIA, Valore("C")}}),
              std::nullopt);
    // The form sent "C" back just as it was in the cell, which does not count as a choice by the
    // user, so the category of AN22 replaces it.
    EXPECT_EQ(cella(a, COL_CATEGORIA), Valore("AN"));
    // A category changed in the form wins over the department's.
    RecordProdotto& b = aggiungi(riga_editor("P2", "Sapone", "AN22", "AN"));
    EXPECT_EQ(LogicaEditor::applica_singolo(
                  b, {{COL_REPARTO, Valore("C10")}, {COL_CATEGORIA, Valore("ZZ")}}),
              std::nullopt);
    // C10 would bring category "C", but "ZZ" differs from the "AN" in the cell and is therefore
    // taken as a deliberate choice.
    EXPECT_EQ(cella(b, COL_REPARTO), Valore("C10"));
    EXPECT_EQ(cella(b, COL_CATEGORIA), Valore("ZZ"));
    // A department without a category in the registry leaves the category alone.
    RecordProdotto& c = aggiungi(riga_editor("P3", "Sale", "AN22", "AN"));
    EXPECT_TRUE(LogicaEditor::imposta_reparto(c, "XY5"));
    EXPECT_EQ(cella(c, COL_CATEGORIA), Valore("AN"));
    // The second call finds "XY5" already in the cell and returns false; the first returned true
    // for the department alone, since the category did not move.
    EXPECT_FALSE(LogicaEditor::imposta_reparto(c, "XY5"));
}

// A tick is compared with what the cell means, not with how it is written, so saving an untouched
// form does not rewrite "si" as another spelling.
TEST_F(Editor, SpunteDelModulo) {
    RigaValori riga = riga_editor("P1", "Pane");
    riga[COL_DA_ELIMINARE - 1] = Valore("si");
    riga[COL_MAGAZZINO - 1] = Valore("No");
    riga[14] = Valore("x"); // flag column 15: any non-empty text shows ticked
    riga[15] = Valore(0);   // flag column 16
    RecordProdotto& r = aggiungi(riga);
    EXPECT_EQ(LogicaEditor::applica_singolo(r, {{COL_DA_ELIMINARE, Valore(true)},
                                                {COL_MAGAZZINO, Valore(false)},
                                                {15, Valore(true)},
                                                {16, Valore(false)}}),
              std::nullopt);
    EXPECT_TRUE(r.mod.empty()); // every tick matched its cell
    EXPECT_EQ(LogicaEditor::applica_singolo(r, {{COL_DA_ELIMINARE, Valore(false)},
                                                {COL_MAGAZZINO, Valore(true)},
                                                {15, Valore(false)},
                                                {16, Valore(true)}}),
              std::nullopt);
    // The written value depends on the column: clearing the deletion tick empties its cell,
    // setting the stock tick writes "Sì", and the flag columns 15 and 16 take real booleans.
    EXPECT_EQ(cella(r, COL_DA_ELIMINARE), Valore());
    EXPECT_EQ(cella(r, COL_MAGAZZINO), Valore("Sì"));
    EXPECT_EQ(cella(r, 15), Valore(false));
    EXPECT_EQ(cella(r, 16), Valore(true));
}

// Follows the filters one at a time over three products, P3 being marked for deletion, then
// reloads the list and repeats the text comparisons with accents and numbers.
TEST_F(Editor, FiltriERicerca) {
    aggiungi(riga_editor("P1", "Pane integrale", "AN22", "AN", Valore(2), "Bio"));
    aggiungi(riga_editor("P2", "Sapone", "C10", "C", Valore(3), " bio "));
    RigaValori segnato = riga_editor("P3", "Pane bianco", "AN22", "AN", Valore(1), "Altro");
    segnato[COL_DA_ELIMINARE - 1] = Valore(true);
    aggiungi(segnato);
    // Turns the found pointers into IDs, so that one comparison checks both which products were
    // found and in which order.
    const auto ids = [](const std::vector<RecordProdotto*>& elenco) {
        QStringList out;
        for (const RecordProdotto* r : elenco) {
            out << r->id;
        }
        return out;
    };
    // Without a state argument the marked P3 is left out; "Da eliminare" keeps just the marked
    // ones and "Tutti" keeps both kinds.
    EXPECT_EQ(ids(logica.filtra("")), QStringList({"P1", "P2"}));
    EXPECT_EQ(ids(logica.filtra("", {}, {}, {}, "Da eliminare")), QStringList({"P3"}));
    EXPECT_EQ(ids(logica.filtra("", {}, {}, {}, "Tutti")), QStringList({"P1", "P2", "P3"}));
    EXPECT_EQ(ids(logica.filtra("  PANE ", {}, {}, {}, "Tutti")), QStringList({"P1", "P3"}));
    EXPECT_EQ(ids(logica.filtra("", "C10")), QStringList({"P2"}));
    // Department codes are compared whole: "C1" does not find "C10".
    EXPECT_EQ(ids(logica.filtra("", "C1")), QStringList());
    EXPECT_EQ(ids(logica.filtra("", {}, "AN", {}, "Tutti")), QStringList({"P1", "P3"}));
    // Tags match without regard to case or blanks around them, so "BIO" finds "Bio" and " bio ".
    // The blank text for tag 2 sets no condition; otherwise both products would drop out.
    EXPECT_EQ(ids(logica.filtra("", {}, {}, {{1, "BIO"}, {2, "  "}})), QStringList({"P1", "P2"}));
    // The search fields are joined with one blank: a text can span two neighbours (ID and
    // description here).
    EXPECT_EQ(ids(logica.filtra("p2 sap")), QStringList({"P2"}));
    // filtra() only returns its result, whereas cerca() also keeps it in trovati, which
    // testo_risultati() and scelti() work from.
    EXPECT_TRUE(logica.trovati.empty());
    EXPECT_EQ(ids(logica.cerca("pane")), QStringList({"P1"}));
    EXPECT_EQ(ids(logica.trovati), QStringList({"P1"}));
    // The total counts all the loaded records, the marked P3 included, not just those the state
    // filter would let through.
    EXPECT_EQ(logica.testo_risultati(), "1 prodotti trovati su 3");
    EXPECT_TRUE(logica.ci_sono_da_eliminare());

    const auto riga = LogicaEditor::riga_tabella(logica.records[2]);
    EXPECT_EQ(riga.testi, (std::array<QString, 6>{"P3", "Pane bianco", "AN22", "1", "", "Altro"}));
    EXPECT_EQ(riga.etichette, QStringList({"eliminato"}));
    LogicaEditor::imposta(logica.records[1], col_tag(3), Valore("Rosso"));
    // The second argument picks the tag shown in the last column, tag 3 here in place of the
    // default tag 1. The change just made to the row is what brings the label "modificato".
    const auto seconda = LogicaEditor::riga_tabella(logica.records[1], {3});
    EXPECT_EQ(seconda.testi[5], "Rosso");
    EXPECT_EQ(seconda.etichette, QStringList({"modificato"}));

    // Loading new records drops the last search, which pointed into the old ones.
    logica.usa_records({});
    EXPECT_TRUE(logica.trovati.empty());
    // Letters beyond ASCII and numbers are compared by their lower-case text as well.
    aggiungi(riga_editor("P4", "Caffè", "AN22", "AN", Valore(4), "\tÀNCORA "));
    RigaValori numerico = riga_editor("P5", "Tè", "AN22", "AN", Valore(5));
    numerico[static_cast<std::size_t>(col_tag(1) - 1)] = Valore(5);
    // The reference returned is dropped on purpose: after usa_records() replaced the vector, the
    // room reserved in SetUp() can no longer be counted on.
    aggiungi(numerico);
    EXPECT_EQ(ids(logica.filtra("", {}, {}, {{1, "àncora"}})), QStringList({"P4"}));
    EXPECT_EQ(ids(logica.filtra("", {}, {}, {{1, "5"}})), QStringList({"P5"}));
    EXPECT_EQ(ids(logica.filtra("", {}, {}, {{1, "bi"}})), QStringList());
    // The searched text is in lower case beyond ASCII too, and each product is judged on its
    // own texts alone: nothing of the product before it is left over.
    aggiungi(riga_editor("P6", "ACQUA", "AN22", "AN", Valore(6)));
    EXPECT_EQ(ids(logica.filtra("CAFFÈ")), QStringList({"P4"}));
    // P4 holds this word in its first tag and not in its description, so the free text search
    // covers the tag as well.
    EXPECT_EQ(ids(logica.filtra("àncora")), QStringList({"P4"}));
    EXPECT_EQ(ids(logica.filtra("acqua")), QStringList({"P6"}));
    EXPECT_EQ(ids(logica.filtra("tè")), QStringList({"P5"}));
}

TEST_F(Editor, MenuDeiFiltri) {
    aggiungi(riga_editor("P1", "Pane", "AN22", "AN", Valore(), "Bio"));
    aggiungi(riga_editor("P2", "Vino", "ZZ5", "ZZ", Valore(), "Bio"));
    aggiungi(riga_editor("P3", "Olio", "BB4", "AN"));
    // The entry for all departments comes first with an empty code, then the registry's, then
    // codes found only in the products. That last group is appended in its own order and not
    // merged: BB4 stands after C10, and before ZZ5 although its product was added later.
    const MenuAnagrafica reparti{{"Tutti i reparti", ""},
                                 {"AN22 · Alimentari 22%", "AN22"},
                                 {"C10 · Cosmesi 10%", "C10"},
                                 {"BB4 · (non in anagrafica)", "BB4"},
                                 {"ZZ5 · (non in anagrafica)", "ZZ5"}};
    EXPECT_EQ(logica.mappa_reparti(), reparti);
    const MenuAnagrafica categorie{{"Tutte le categorie", ""},
                                   {"Alimentari (AN)", "AN"},
                                   {"Cosmesi (C)", "C"},
                                   {"ZZ · (non in anagrafica)", "ZZ"}};
    EXPECT_EQ(logica.mappa_categorie(), categorie);
    // Values are counted per tag number; P3 has no brand and adds no entry for an empty text.
    EXPECT_EQ(logica.valori_tag().at(1), (std::map<QString, int>{{"Bio", 2}}));
}

// The table shows at most 500 rows, yet choosing all of them has to mean the whole search. The two
// sides of that rule are checked with 500 and 499 rows chosen.
TEST_F(Editor, SceltiDiUnaRicercaOltreIlLimite) {
    for (int i = 0; i < 700; ++i) {
        aggiungi(riga_editor(QString::number(i), "Prodotto"));
    }
    logica.cerca("prodotto");
    ASSERT_EQ(logica.trovati.size(), 700u);
    EXPECT_EQ(logica.testo_risultati(),
              "700 prodotti trovati su 700 (mostrati i primi 500: affina la ricerca)");
    std::vector<int> tutti_mostrati(500);
    std::iota(tutti_mostrati.begin(), tutti_mostrati.end(), 0);
    // All the shown rows, 0 to 499, stand for the 700 found; with one row fewer the choice is
    // taken literally and gives 499.
    EXPECT_EQ(logica.scelti(tutti_mostrati).size(), 700u);
    tutti_mostrati.pop_back();
    EXPECT_EQ(logica.scelti(tutti_mostrati).size(), 499u);
    // Valid rows are 0 to 699, so -1 and 700 are ignored, and the repeated 3 counts once: two
    // products remain of five numbers.
    const auto pochi = logica.scelti({3, -1, 700, 3, 5});
    ASSERT_EQ(pochi.size(), 2u);
    EXPECT_EQ(pochi[0]->id, "3");
    EXPECT_EQ(pochi[1]->id, "5");
    // A small search chosen whole is just that.
    logica.cerca("", {}, {}, {}, "Da eliminare");
    // No product is marked, so the search is empty and row 0 points at nothing.
    EXPECT_TRUE(logica.scelti({0}).empty());
}

// The three prices are a number, a text that is no price and a text with a comma, so that each
// operation meets all three. The steps build on each other: later counts depend on what earlier
// operations wrote.
TEST_F(Editor, OperazioniSuPiuProdotti) {
    RecordProdotto& a = aggiungi(riga_editor("P1", "Pane", "AN22", "AN", Valore(9.99), "Bio"));
    RecordProdotto& b = aggiungi(riga_editor("P2", "Sale", "AN22", "AN", Valore("n.d.")));
    RecordProdotto& c = aggiungi(riga_editor("P3", "Olio", "C10", "C", Valore("2,00")));
    const std::vector<RecordProdotto*> tutti{&a, &b, &c};
    // Operations are picked by position: 0 department, 1 brand, 2 percentage, 3 price, 4 mark for
    // deletion, 5 unmark. Reordering the list would silently change what these tests run.
    const QStringList& op = OPERAZIONI_BLOCCO();

    const auto esito = [](const EsitoBlocco& e) {
        return std::make_tuple(e.cambiati, e.saltati, e.errore.value_or(QString()));
    };
    EXPECT_EQ(esito(LogicaEditor::applica_blocco(tutti, op[0], " ")),
              std::make_tuple(0, 0, QString("Scegli il reparto.")));
    EXPECT_EQ(esito(LogicaEditor::applica_blocco(tutti, op[1], "  ")),
              std::make_tuple(0, 0, QString("Scrivi il marchio da impostare.")));
    // A fall of 100 % would bring each price to zero, so the limit itself is already refused.
    EXPECT_EQ(esito(LogicaEditor::applica_blocco(tutti, op[2], "-100")),
              std::make_tuple(0, 0, MSG_PERCENTUALE_TROPPO_BASSA));
    EXPECT_EQ(esito(LogicaEditor::applica_blocco(tutti, op[3], "")),
              std::make_tuple(0, 0, QString("Scrivi un prezzo valido.")));
    EXPECT_EQ(esito(LogicaEditor::applica_blocco(tutti, op[3], "-2")),
              std::make_tuple(0, 0, QString("Scrivi un prezzo valido.")));
    EXPECT_EQ(esito(LogicaEditor::applica_blocco(tutti, "Cancella tutto")),
              std::make_tuple(0, 0, QString("Operazione non riconosciuta.")));
    EXPECT_TRUE(a.mod.empty() && b.mod.empty() && c.mod.empty());

    // Percentage: products without a readable price are skipped.
    EXPECT_EQ(esito(LogicaEditor::applica_blocco(tutti, op[2], "10", Valore(",5"))),
              std::make_tuple(2, 1, QString()));
    // 9.99 plus 10 % is 10.989, which the step of 0.50 takes to 11.00. The 2.00 becomes 2.20,
    // which is no multiple of 0.50, so the step is not forced on every price.
    EXPECT_EQ(cella(a, COL_PREZZO_BASE), Valore(11.0));
    EXPECT_EQ(cella(c, COL_PREZZO_BASE), Valore(2.2));
    EXPECT_EQ(cella(b, COL_PREZZO_BASE), Valore("n.d."));
    // A group in which no price can be read is no error: it reports zero changed and one skipped.
    EXPECT_EQ(esito(LogicaEditor::applica_blocco({&b}, op[2], "5")),
              std::make_tuple(0, 1, QString()));

    EXPECT_EQ(esito(LogicaEditor::applica_blocco(tutti, op[0], "C10")),
              std::make_tuple(2, 0, QString()));
    // The category follows the department here too. The product already in C10 counts neither as
    // changed nor as skipped, which is why the result was 2 and 0.
    EXPECT_EQ(cella(a, COL_CATEGORIA), Valore("C"));
    EXPECT_EQ(esito(LogicaEditor::applica_blocco(tutti, op[1], " Bio ")),
              std::make_tuple(2, 0, QString()));
    EXPECT_EQ(cella(b, col_marchio()), Valore("Bio"));
    // The set price is written unrounded, also where there was none.
    EXPECT_EQ(esito(LogicaEditor::applica_blocco(tutti, op[3], "1,005")),
              std::make_tuple(3, 0, QString()));
    // All three decimals survive, and the text "n.d." is overwritten: unlike the percentage, a set
    // price needs no old one to start from.
    EXPECT_EQ(cella(b, COL_PREZZO_BASE), Valore(1.005));
}

TEST_F(Editor, SegnareETogliereDaEliminare) {
    const QStringList& op = OPERAZIONI_BLOCCO();
    std::vector<RecordProdotto*> scelti;
    // The five starting values cover the exact mark, two other ways of saying yes, an empty cell
    // and a no. The rows share one ID, so they are told apart by position only.
    for (const Valore& v : {Valore("Sì"), Valore("si"), Valore(true), Valore(), Valore("No")}) {
        RigaValori r = riga_editor("P", "X");
        r[COL_DA_ELIMINARE - 1] = v;
        scelti.push_back(&aggiungi(r));
    }
    // "si" and true are rewritten as "Sì"; "No" and the empty cell get the mark.
    EXPECT_EQ(LogicaEditor::applica_blocco(scelti, op[4]).cambiati, 4);
    // Four changes and not five, because the first row held the exact "Sì" from the start.
    for (const RecordProdotto* r : scelti) {
        EXPECT_EQ(cella(*r, COL_DA_ELIMINARE), Valore("Sì"));
    }
    // Unmarking empties each cell: the row read empty is back as it was, the one read "No"
    // now differs from it and stays pending.
    EXPECT_EQ(LogicaEditor::applica_blocco(scelti, op[5]).cambiati, 5);
    EXPECT_TRUE(logica.records[3].mod.empty());
    EXPECT_FALSE(logica.records[4].mod.empty());
    // The noun follows the number, and the second argument switches the question from marking to
    // unmarking.
    EXPECT_EQ(LogicaEditor::messaggio_eliminazione(1), "Segno 1 prodotto come da eliminare?");
    EXPECT_EQ(LogicaEditor::messaggio_eliminazione(3, true), "Tolgo «Da eliminare» da 3 prodotti?");
}

TEST_F(Editor, TestoDelleModificheInSospeso) {
    EXPECT_EQ(logica.testo_pendenti(),
              std::make_pair(QString("Nessuna modifica in sospeso"), QString("tenue")));
    aggiungi(riga_editor("P1", "Pane"));
    aggiungi(riga_editor("P2", "Sale"));
    aggiungi(riga_editor("P3", "Olio"));
    // The third record moves to another file before it is changed, so the message has to count two
    // distinct files.
    logica.records[2].file = "/tmp/Altro.xlsx";
    LogicaEditor::imposta(logica.records[0], 3, Valore("a"));
    LogicaEditor::imposta(logica.records[2], 3, Valore("b"));
    EXPECT_EQ(logica.testo_pendenti(),
              std::make_pair(QString("⚠ Modifiche non salvate: 2 prodotti in 2 file"),
                             QString("arancio")));
    const auto cambiati = logica.modificati();
    ASSERT_EQ(cambiati.size(), 2u);
    // P2, which nobody changed, is skipped, and the others keep the order of the records.
    EXPECT_EQ(cambiati[1]->id, "P3");
}

} // namespace
