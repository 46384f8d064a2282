/*
 * Checks stock management in memory: how a row's status and numbers are derived, how edits become
 * pending, how filters choose products, and how bulk actions and the single-product dialog change
 * cells. The fixture holds one logic object whose records are filled by hand, while fake ports
 * record the message boxes and supply the yes/no answers. A search has to come before whatever
 * relies on trovati, including a bulk action without a selection, because cerca fills that list.
 * Column constants count from 1, whereas a record's values and its set of modified columns count
 * from 0.
 */
#include "catalogo/anagrafiche.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "magazzino/logica_magazzino.h"
#include "magazzino_prova.h"
#include "supporto/porte_finte.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

namespace {

// Starts with an empty record list that the test fills row by row, so the expected results can be
// worked out from the values in the test's own body.
class Magazzino : public ::testing::Test {
protected:
    // Configuration and registries are shared state, so they are reset here and again in TearDown.
    // One test renames tags and moves the brand tag, and the tests after it must not see that.
    void SetUp() override {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        // aggiungi() hands out references that must outlive later additions.
        logica.records.reserve(1000);
    }
    void TearDown() override {
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }

    // Stores a row as a record and returns a reference to the stored element. The number passed
    // along is the list size before the addition plus 2: the first record gets 2 and the second 3,
    // as on a sheet with headings in row 1. The reference stays valid while the vector does not
    // reallocate, that is up to the 1000 records reserved in SetUp; the largest test here adds
    // 801.
    RecordProdotto& aggiungi(RigaValori riga) {
        const int n = static_cast<int>(logica.records.size()) + 2;
        logica.records.push_back(record_magazzino(riga, n));
        return logica.records.back();
    }
    // Takes a 1-based column constant and lowers it by one for the 0-based values. Column 0 must
    // not be passed: the cast would turn -1 into a huge index.
    static const Valore& cella(const RecordProdotto& r, int colonna) {
        return r.v[static_cast<std::size_t>(colonna - 1)];
    }
    // Keeps the order of the last search, so comparing this list checks the sequence of the
    // products as well as which ones were found.
    QStringList id_trovati() const {
        QStringList id;
        for (const RecordProdotto* r : logica.trovati) {
            id << r->id;
        }
        return id;
    }

    // Declared before logica, so it is built first and destroyed last. The logic object is given
    // no reference to it, yet the messages it raises end up here.
    PorteFinte porte;
    LogicaMagazzino logica;
};

// The first condition that applies decides. An unmanaged product is "Non gestito" whatever its
// numbers; a managed one with an empty, zero or negative quantity is "Esaurito", even when a
// threshold is set; then comes the comparison with the threshold, which includes equality: with
// threshold 5, a quantity of 5 is "Sotto soglia" and 5.5 is "Ok".
TEST(StatoGiacenza, DecideNellOrdineGestitoEsauritoSoglia) {
    struct Caso {
        Valore gestito, soglia, qta;
        QString stato;
    };
    // The same meaning arrives in several forms: "Sì", "si" and a boolean true all count as
    // managed, and "12,5" as text is compared as a number. An empty threshold gives no lower
    // limit, so 3 pieces are "Ok".
    const std::vector<Caso> casi{
        {Valore("Sì"), Valore(5.0), Valore(5.0), "Sotto soglia"},
        {Valore("Sì"), Valore(5.0), Valore(5.5), "Ok"},
        {Valore("Sì"), Valore(5.0), Valore(0.0), "Esaurito"},
        {Valore("Sì"), Valore(5.0), Valore(-2.0), "Esaurito"},
        {Valore("si"), Valore(), Valore(), "Esaurito"},
        {Valore(true), Valore(0.0), Valore(3.0), "Ok"},
        {Valore("Sì"), Valore(), Valore(3.0), "Ok"},
        {Valore("Sì"), Valore("12,5"), Valore("12,5"), "Sotto soglia"},
        {Valore("No"), Valore(5.0), Valore(1.0), "Non gestito"},
        {Valore(), Valore(5.0), Valore(0.0), "Non gestito"},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(stato_giacenza_riga(riga_magazzino("P", "x", {}, c.gestito, c.soglia, c.qta)),
                  c.stato)
            << come_testo(c.gestito).toStdString() << " " << come_testo(c.soglia).toStdString()
            << " " << come_testo(c.qta).toStdString();
    }
    // A row shorter than the stock columns is not managed.
    EXPECT_EQ(stato_giacenza_riga(RigaValori{Valore("P")}), "Non gestito");
}

// Numbers are rounded to three decimals and lose their trailing zeros: 0.3333 becomes "0,333",
// while 2.0004 rounds to 2.000 and is shown as "2". Text is parsed with either a comma or a point
// and shown with a comma. Words and booleans are not numbers and give an empty text.
TEST(NumeroGiacenza, InteroOTreDecimaliConLaVirgola) {
    const std::vector<std::pair<Valore, QString>> casi{
        {Valore(), ""},           {Valore(12.5), "12,5"},   {Valore(0.3333), "0,333"},
        {Valore(7.0), "7"},       {Valore(-3.0), "-3"},     {Valore(2.0004), "2"},
        {Valore("12,5"), "12,5"}, {Valore("1.25"), "1,25"}, {Valore("abc"), ""},
        {Valore(true), ""},
    };
    for (const auto& [v, atteso] : casi) {
        EXPECT_EQ(fmt_numero_giacenza(v), atteso) << come_testo(v).toStdString();
    }
}

// imposta returns whether the write counted as a change, and only a change marks the column as
// pending. The quantity is stored as text on purpose, to show that the comparison looks at the
// meaning of the value and not at its type.
TEST_F(Magazzino, LoStessoValoreNonELasciaModifiche) {
    RecordProdotto& r =
        aggiungi(riga_magazzino("P1", "Pane", {}, Valore("Sì"), Valore(10.0), Valore("10")));
    // 10 over 10, the number 10 over the text "10", "Sì" over "Sì", nothing over nothing.
    EXPECT_FALSE(LogicaMagazzino::imposta(r, COL_SOGLIA, Valore(10.0)));
    EXPECT_FALSE(LogicaMagazzino::imposta(r, COL_QTA, Valore(10.0)));
    EXPECT_FALSE(LogicaMagazzino::imposta(r, COL_MAGAZZINO, Valore("Sì")));
    EXPECT_FALSE(LogicaMagazzino::imposta(r, COL_COSTO, Valore("")));
    EXPECT_FALSE(logica.ha_modifiche());
    // The pair holds the text and the name of the tone it is shown in, which goes from "tenue" to
    // "arancio" as soon as something is pending.
    EXPECT_EQ(logica.testo_pendenti(),
              (std::pair<QString, QString>{"Nessuna modifica in sospeso", "tenue"}));

    EXPECT_TRUE(LogicaMagazzino::imposta(r, COL_QTA, Valore(11.0)));
    // The set holds 0-based indexes, hence the -1 from the column constant. The refused writes
    // above left no trace in it.
    EXPECT_EQ(r.mod, std::set<int>{COL_QTA - 1});
    // This record was not loaded from a workbook, and imposta does not fill in a previous value by
    // itself.
    EXPECT_TRUE(r.prima.empty());
    EXPECT_EQ(logica.testo_pendenti(),
              (std::pair<QString, QString>{"⚠ Modifiche non salvate: 1 prodotti", "arancio"}));
    // Without the value read there is no way back: the column stays pending.
    EXPECT_TRUE(LogicaMagazzino::imposta(r, COL_QTA, Valore(10.0)));
    EXPECT_TRUE(logica.ha_modifiche());
}

// Tag 2 is configured as the brand, but tag 3 is named "MARCHIO" and takes precedence, so the
// brand is "Fila" and not "Bic". Tag 1 has a name and tag 2 has none, which shows both forms of
// label in the description.
TEST_F(Magazzino, ParametriDelFiltroEMarchio) {
    aggiorna_config([](Config& c) {
        c["tag_marchio"] = 2;
        c["tag_nomi"]["3"] = "MARCHIO";
        c["tag_nomi"]["1"] = "Colore";
    });
    // Pairs the label shown in the menu with the category code: the filter compares the code,
    // while the description repeats the label.
    const MenuAnagrafica categorie{{"Tutte le categorie", ""}, {"Alimentari (AN)", "AN"}};

    // The search text contains "%1", which QString::arg would treat as a placeholder if the text
    // were put into a template and filled again. Of the five tags passed, the blank value of tag 4
    // and the entry for tag 9 are dropped.
    const ParametriFiltro p =
        parametri_filtro("  Pane 50%1 ", "Sotto soglia", "Alimentari (AN)", categorie,
                         {{1, "Rosso"}, {2, "Bic"}, {3, "Fila"}, {4, "  "}, {9, "x"}});
    // The text used for matching is trimmed and lowercased; the description further down keeps the
    // capitals the user typed.
    EXPECT_EQ(p.q, "pane 50%1");
    EXPECT_EQ(p.stato, "Sotto soglia");
    EXPECT_EQ(p.cat, "AN");
    EXPECT_EQ(p.tag_scelti, (std::map<int, QString>{{1, "Rosso"}, {2, "Bic"}, {3, "Fila"}}));
    // The brand tag's value, replaced by the tag named "marchio" in any case.
    EXPECT_EQ(p.marchio, "Fila");
    EXPECT_EQ(p.marchio_lbl, "Fila");
    // The parts follow a fixed order: search, status, category, then the tags by ascending number.
    EXPECT_EQ(p.descrizione, "ricerca «Pane 50%1», Sotto soglia, Alimentari (AN), Colore Rosso, "
                             "Tag 2 Bic, MARCHIO Fila");

    // A label that is not in the menu gives no category code, yet it still appears in the
    // description. "Tutti" adds nothing there, since it does not restrict the search.
    const ParametriFiltro vuoto = parametri_filtro({}, "Tutti", "Sconosciuta", categorie);
    EXPECT_EQ(vuoto.cat, "");
    EXPECT_EQ(vuoto.marchio_lbl, "Tutti i marchi");
    EXPECT_EQ(vuoto.descrizione, "Sconosciuta");
    EXPECT_EQ(parametri_filtro().descrizione, "");
}

// Five products, one for each outcome: P1 is under its threshold (3 against 5), P2 is managed with
// quantity 0, P3 is unmanaged, P4 is marked for deletion and P5 is fine (9 against 1). The managed
// products that count are therefore P1, P2 and P5.
TEST_F(Magazzino, RicercaSaltaGliEliminatiEContaIGestiti) {
    RigaValori pane =
        riga_magazzino("P1", "Pane integrale", "8001", Valore("Sì"), Valore(5.0), Valore(3.0));
    pane[COL_CATEGORIA - 1] = Valore("AN");
    // The blanks around the value are deliberate: the filter below asks for "BIC", so the match
    // has to ignore both outer blanks and case.
    pane[col_tag(1) - 1] = Valore(" Bic ");
    aggiungi(pane);
    aggiungi(riga_magazzino("P2", "Pane bianco", "8002", Valore("Sì"), Valore(), Valore(0.0)));
    aggiungi(riga_magazzino("P3", "Sapone", "8003", Valore("No"), Valore(), Valore(4.0)));
    RigaValori eliminato =
        riga_magazzino("P4", "Pane vecchio", "8004", Valore("Sì"), Valore(), Valore(1.0));
    eliminato[COL_DA_ELIMINARE - 1] = Valore("Sì");
    aggiungi(eliminato);
    aggiungi(riga_magazzino("P5", "Olio", "8005", Valore("Sì"), Valore(1.0), Valore(9.0)));

    struct Caso {
        ParametriFiltro p;
        QStringList trovati;
    };
    const auto con = [](const QString& stato, const QString& q = {}) {
        return parametri_filtro(q, stato);
    };
    // The category and tag filters are set straight on the parameters, so these cases do not
    // depend on menu labels or on the tag configuration.
    ParametriFiltro per_categoria = con("Tutti");
    per_categoria.cat = "AN";
    ParametriFiltro per_tag = con("Tutti");
    per_tag.tag_scelti = {{1, "BIC"}};
    // P2 appears under "Esauriti" but not under "Sotto soglia", because each product has a single
    // status. "integrale 8001" matches across the end of the description and the start of the
    // barcode, so the searched text runs from ID to description to barcode.
    const std::vector<Caso> casi{
        {con("Tutti"), {"P1", "P2", "P3", "P5"}},
        {con("Attivi a magazzino"), {"P1", "P2", "P5"}},
        {con("Sotto soglia"), {"P1"}},
        {con("Esauriti"), {"P2"}},
        {con("Non gestiti"), {"P3"}},
        {per_categoria, {"P1"}},
        {per_tag, {"P1"}},
        // The ID, a blank and the start of the description, typed as one text.
        {con("Tutti", "p1 pane"), {"P1"}},
        {con("Tutti", "integrale 8001"), {"P1"}},
        {con("Tutti", "PANE"), {"P1", "P2"}},
    };
    for (const Caso& c : casi) {
        // filtra returns the products and the number of managed ones without storing either. That
        // number covers the whole list and stays 3 even when the filter finds a single product.
        const auto [trovati, attivi] = logica.filtra(c.p);
        QStringList id;
        for (const RecordProdotto* r : trovati) {
            id << r->id;
        }
        EXPECT_EQ(id, c.trovati) << c.p.stato.toStdString() << " " << c.p.q.toStdString();
        // The deleted product is managed but never counted.
        EXPECT_EQ(attivi, 3);
    }

    // Still empty after all the calls to filtra: the count text describes the last cerca, and none
    // has been made yet.
    EXPECT_EQ(logica.testo_conteggio(), "");
    logica.cerca(parametri_filtro("pane", "Attivi a magazzino"));
    EXPECT_EQ(id_trovati(), (QStringList{"P1", "P2"}));
    EXPECT_EQ(logica.testo_conteggio(),
              "2 prodotti · filtro: ricerca «pane», Attivi a magazzino · 3 attivi a magazzino");
    // The user's words go into the count as typed.
    logica.cerca(parametri_filtro("x%1"));
    EXPECT_EQ(logica.testo_conteggio(),
              "0 prodotti · filtro: ricerca «x%1» · 3 attivi a magazzino");
    // The previous search found nothing, so it is repeated to have a first product to read.
    logica.cerca(parametri_filtro("pane", "Attivi a magazzino"));
    EXPECT_EQ(LogicaMagazzino::riga_tabella(*logica.trovati[0]),
              (QStringList{"P1", "8001", "Pane integrale", "Sì", "5", "3", "Sotto soglia"}));
    // This count applies the parameters it receives and not the last search, which found two
    // products. Five records less the one marked for deletion make 4.
    EXPECT_EQ(logica.testo_conteggio_verifica(parametri_filtro()), "4 prodotti nel foglio");
    EXPECT_EQ(logica.testo_conteggio_verifica(parametri_filtro("", "Esauriti")),
              "1 prodotti nel foglio · Esauriti");
    // Rows out of range are ignored, each row once.
    const auto scelti = logica.scelti({1, 7, -1, 1});
    // Row numbers are 0-based positions in the found list, so row 1 is P2. The size is asserted
    // because the next line reads the first element.
    ASSERT_EQ(scelti.size(), 1u);
    EXPECT_EQ(scelti[0]->id, "P2");

    // Replacing the records must also empty the found list, whose pointers refer to the records
    // being replaced.
    logica.usa_records({});
    EXPECT_EQ(logica.testo_conteggio_verifica(parametri_filtro()), "Nessun prodotto caricato.");
    EXPECT_TRUE(logica.trovati.empty());
}

// A code used by a product but unknown to the registry still gets a menu entry, so that its
// products can be filtered.
TEST_F(Magazzino, CategorieSenzaAnagraficaRestanoNelMenu) {
    RigaValori r = riga_magazzino("P1", "Pane");
    r[COL_CATEGORIA - 1] = Valore("ZZ");
    aggiungi(r);
    EXPECT_EQ(logica.mappa_categorie(),
              (MenuAnagrafica{{"Tutte le categorie", ""}, {"ZZ · (non in anagrafica)", "ZZ"}}));
    // aggiungi took its row by value, so this change does not reach the first record. The value is
    // therefore counted once although there are two products.
    r[col_tag(2) - 1] = Valore("Fila");
    aggiungi(r);
    EXPECT_EQ(logica.valori_tag().at(2), (std::map<QString, int>{{"Fila", 1}}));
}

// 801 is one more than the 800 rows the table shows, the smallest number that tells an action on
// everything found from an action on the visible rows.
TEST_F(Magazzino, AzioneDiBloccoSuTuttoIlTrovato) {
    for (int i = 0; i < 801; ++i) {
        aggiungi(riga_magazzino(QStringLiteral("P%1").arg(i), "Penna", {}, Valore("No")));
    }
    logica.cerca(parametri_filtro());
    ASSERT_EQ(logica.trovati.size(), 801u);
    EXPECT_EQ(logica.testo_conteggio(),
              "801 prodotti (in tabella i primi 800) · 0 attivi a magazzino");

    // Without selection the question names all 801 and the note on the 800 shown.
    porte.messaggi().risposte = {true};
    // Counts the openings of the number dialog: the value is asked once for the whole block, not
    // once per product.
    int chieste = 0;
    // Takes the place of the number dialog and checks the words the user would read. Its answer,
    // "1 000", must be read as 1000 despite the gap between the thousands.
    const ChiediNumero chiedi = [&](const QString& titolo, const QString& domanda) {
        ++chieste;
        EXPECT_EQ(titolo, "Imposta giacenza");
        EXPECT_EQ(domanda, "Nuovo valore di giacenza.\nSostituisce quello attuale: se scrivi 10, "
                           "diventa 10 (non si aggiunge 10).");
        return std::optional<QString>("1 000");
    };
    // The empty selection makes the action fall back on the products found, and that is why it
    // asks for confirmation. The last argument is the filter description quoted in the question.
    EXPECT_TRUE(logica.blocco_numero("giacenza", {}, chiedi, "Penne"));
    EXPECT_EQ(chieste, 1);
    ASSERT_EQ(porte.messaggi().eventi.size(), 2u);
    EXPECT_EQ(porte.messaggi().eventi[0],
              (EventoRegistro{"askyesno", "Applica al filtro",
                              "Imposto la giacenza (sostituisce il numero attuale) su 801 "
                              "prodotti.\nFiltro: Penne.\nIn tabella se ne vedono 800: l'azione "
                              "vale per tutti i 801.\n\nContinuo?"}));
    EXPECT_EQ(porte.messaggi().eventi[1],
              (EventoRegistro{"showinfo", "Magazzino",
                              "Aggiornati 801 prodotti: i numeri sostituiscono il valore "
                              "precedente.\nPremi Salva per scrivere nel tuo listino."}));
    // A bulk quantity turns management on, on every product found.
    for (const RecordProdotto& r : logica.records) {
        EXPECT_EQ(cella(r, COL_QTA), Valore(1000.0));
        EXPECT_EQ(cella(r, COL_MAGAZZINO), Valore("Sì"));
    }
    // Products are counted, not cells: each record has two modified columns, quantity and
    // management, yet the total is 801.
    EXPECT_EQ(logica.testo_pendenti().first, "⚠ Modifiche non salvate: 801 prodotti");
}

// Follows a bulk edit through its ways of ending: refused number, cancelled dialog, accepted
// value, no target, and a "no" or a "yes" to the confirmation.
TEST_F(Magazzino, NumeriDiBloccoRifiutatiOAnnullati) {
    RecordProdotto& a = aggiungi(riga_magazzino("P1", "Pane", {}, Valore("No"), Valore(2.0)));
    RecordProdotto& b = aggiungi(riga_magazzino("P2", "Olio", {}, Valore("No")));
    const std::vector<RecordProdotto*> selezione{&a, &b};
    // Builds a dialog that gives a fixed answer. The text is captured by value because the
    // returned function outlives this call.
    const auto risponde = [](std::optional<QString> testo) {
        return [testo](const QString&, const QString&) { return testo; };
    };
    // Refused numbers and a cancelled dialog change nothing; selected rows ask no question.
    for (const QString& testo : {QString("-1"), QString("dieci"), QString("")}) {
        EXPECT_FALSE(logica.blocco_numero("soglia", selezione, risponde(testo)));
    }
    // No value means the dialog was cancelled, which ends the action silently: the warnings
    // checked next stay at three, one for each refused text.
    EXPECT_FALSE(logica.blocco_numero("soglia", selezione, risponde(std::nullopt)));
    EXPECT_EQ(porte.messaggi().di("showwarning"),
              std::vector<EventoRegistro>(
                  3, EventoRegistro{"showwarning", "Valore", "Scrivi un numero valido."}));
    EXPECT_TRUE(porte.messaggi().di("askyesno").empty());
    EXPECT_FALSE(logica.ha_modifiche());

    // A threshold leaves management alone; 12,5 and 0 are accepted.
    EXPECT_TRUE(logica.blocco_numero("soglia", selezione, risponde("12,5")));
    EXPECT_EQ(cella(a, COL_SOGLIA), Valore(12.5));
    EXPECT_EQ(cella(b, COL_SOGLIA), Valore(12.5));
    EXPECT_EQ(cella(b, COL_MAGAZZINO), Valore("No"));
    // Only the threshold column is pending. A bulk quantity would have marked management as well.
    EXPECT_EQ(b.mod, std::set<int>{COL_SOGLIA - 1});
    EXPECT_TRUE(logica.blocco_numero("soglia", {&a}, risponde("0")));
    EXPECT_EQ(cella(a, COL_SOGLIA), Valore(0.0));

    // Without selection and without a search there is no target.
    porte.messaggi().eventi.clear();
    // No search has been made, so the found list is empty and the user gets a notice instead of a
    // question.
    EXPECT_FALSE(logica.blocco_magazzino(true, {}));
    EXPECT_EQ(porte.messaggi().eventi,
              (std::vector<EventoRegistro>{{"showinfo", "Magazzino",
                                            "Nessun prodotto con questi filtri. Cambia filtro o "
                                            "cerca, poi riprova."}}));
    // With a search and a "no" the products stay as they were.
    logica.cerca(parametri_filtro());
    porte.messaggi().eventi.clear();
    // No answer has been queued in this test so far, and the fake then replies "no" to the
    // question.
    EXPECT_FALSE(logica.blocco_magazzino(true, {}));
    EXPECT_EQ(porte.messaggi().eventi.at(0).messaggio,
              "Attivo il magazzino su 2 prodotti.\nNessun filtro: tutti i prodotti del tuo "
              "listino.\n\nContinuo?");
    EXPECT_EQ(cella(b, COL_MAGAZZINO), Valore("No"));
    porte.messaggi().risposte = {true};
    EXPECT_TRUE(logica.blocco_magazzino(true, {}));
    EXPECT_EQ(cella(b, COL_MAGAZZINO), Valore("Sì"));
    EXPECT_EQ(porte.messaggi().eventi.back(),
              (EventoRegistro{"showinfo", "Magazzino",
                              "Attivato su 2 prodotti.\nPremi Salva per scrivere nel tuo "
                              "listino."}));
}

// Checks that the dialog's values are applied together or not at all. modifica_riga returns a
// warning when it refuses them and nothing when it accepts them.
TEST_F(Magazzino, UnProdottoDalDialogo) {
    RecordProdotto& r =
        aggiungi(riga_magazzino("P1", "Pane", {}, Valore("Sì"), Valore(5.0), Valore(7.0)));
    // A copy of the values, not a reference, so it can reveal any cell touched by a refused edit.
    const RigaValori prima = r.v;
    struct Caso {
        QString soglia, qta;
        AvvisoMagazzino avviso;
    };
    // In the first case both fields are wrong and the threshold is reported, so it is checked
    // first. In the last the threshold 2 is valid, but the wrong quantity must keep it from being
    // written too.
    const std::vector<Caso> casi{
        {"-1", "abc", {"Soglia", "Soglia non valida."}},
        {"x", "3", {"Soglia", "Soglia non valida."}},
        {"2", "-1", {"Giacenza", "Giacenza non valida."}},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(LogicaMagazzino::modifica_riga(r, false, c.soglia, c.qta), c.avviso)
            << c.soglia.toStdString() << " " << c.qta.toStdString();
        EXPECT_EQ(r.v, prima);
        EXPECT_TRUE(r.mod.empty());
    }
    // The box unticked with a quantity typed: the quantity and "No"; an empty threshold clears.
    EXPECT_EQ(LogicaMagazzino::modifica_riga(r, false, "  ", " 12.5 "), std::nullopt);
    EXPECT_EQ(cella(r, COL_MAGAZZINO), Valore("No"));
    EXPECT_EQ(cella(r, COL_SOGLIA), Valore());
    EXPECT_EQ(cella(r, COL_QTA), Valore(12.5));
    EXPECT_EQ(r.mod, (std::set<int>{COL_MAGAZZINO - 1, COL_SOGLIA - 1, COL_QTA - 1}));
    // Zero is a valid entry in both fields, unlike an empty threshold, which clears the cell. With
    // management on again, quantity 0 makes the product "Esaurito".
    EXPECT_EQ(LogicaMagazzino::modifica_riga(r, true, "0", "0"), std::nullopt);
    EXPECT_EQ(stato_giacenza_riga(r.v), "Esaurito");
}

} // namespace
