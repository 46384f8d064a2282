/*
 * Checks the rules by which LogicaAnagrafica lists, validates, saves and deletes registry rows,
 * using a small shop published in memory. The fixture resets the shared state, sets the mode and
 * publishes the shop before a test body runs; the calls under test then work on those shared
 * registries, and the tests fetch them again to see the effect. Rows are addressed by their
 * position in the sheet, which counts marked rows and differs from the position in the sorted
 * table. A save answers nullopt on success and otherwise the message for the user, so most checks
 * compare that answer first and the stored cells after it.
 */
#include "catalogo/logica_anagrafica.h"

#include "catalogo/anagrafiche.h"
#include "core/impostazioni.h"
#include "core/prezzi_codici.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/anagrafiche_prova.h"
#include "supporto/porte_finte.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <map>

namespace {

// These titles are lookup keys: the same text builds the sheet, fills the form values and reads
// the cells back, so a changed character would name another column.
const QString PULSANTE = QStringLiteral("Descrizione sul Pulsante (default: Descrizione)");
const QString SCONTRINO = QStringLiteral("Descrizione sullo Scontrino (default: Descrizione)");
const QString BENE = QStringLiteral("Tipologia di vendita \"Bene\"");
const QString SERVIZIO = QStringLiteral("Tipologia di vendita \"Servizio\"");

// The registries of a small shop, with titles as the service writes them: VAT rows v22 (22%),
// v10 (10%), v0 (0%, N2.1), v4 (4%, marked); categories AN "Alimentari" (price list L1), C
// "Cosmesi", X "Vecchia" (marked); departments AN22 (v22), C10 (v10), PA4 "Pane 4%" (v4,
// button text set apart), AN10 (v10, marked); two suppliers, a customer and a company.
Anagrafiche negozio_regole() {
    Anagrafiche a;
    // The rates are stored on purpose as a decimal, an integer and a text ("4"), so the rules have
    // to compare converted numbers and not raw cells.
    a.fogli.imposta(
        "Aliquote IVA",
        foglio_anagrafica({"ID", "Descrizione", "Tasso %", "Natura Esenzione",
                           "Escludi in stampe fiscali", "Escludi anche in documenti misti",
                           "Ventilazione abilitata", "Codice Ateco", DA_ELIMINARE_PROVA},
                          {{"v22", "Ordinaria", 22.0},
                           {"v10", "Ridotta", 10},
                           {"v0", "Esente", 0, "N_2_1", "No"},
                           {"v4", "Minima", "4", {}, {}, {}, {}, {}, "Sì"}}));
    // Cosmesi has no price list and Alimentari has L1, which lets the category test see where a
    // missing Listino 1 is taken from.
    a.fogli.imposta("Categorie",
                    foglio_anagrafica({"ID", "Descrizione", "Canale Cassa (default: Sì)",
                                       "Listino 1", "Listino 2", DA_ELIMINARE_PROVA},
                                      {{"AN", "Alimentari", true, "L1"},
                                       {"C", "Cosmesi", false},
                                       {"X", "Vecchia", {}, {}, {}, "Sì"}}));
    // PA4 has a button text unlike its description and a receipt text equal to it; a rename must
    // keep the first and carry the second along. Its rate v4 is marked, yet the department still
    // refers to it.
    a.fogli.imposta(
        "Reparti",
        foglio_anagrafica({"ID", "Descrizione", PULSANTE, SCONTRINO, "Aliquota IVA",
                           "Colore Pulsante", BENE, SERVIZIO, DA_ELIMINARE_PROVA},
                          {{"AN22", "Alimentari 22%", {}, {}, "v22", "98c32c", true, false},
                           {"C10", "Cosmesi 10%", {}, {}, "v10", {}, false, true},
                           {"PA4", "Pane 4%", "PANE", "Pane 4%", "v4"},
                           {"AN10", "Alimentari 10%", {}, {}, "v10", {}, {}, {}, "Sì"}}));
    a.fogli.imposta(
        "Fornitori",
        foglio_anagrafica({"ID", "Nominativo", "Partita IVA", "Email", DA_ELIMINARE_PROVA},
                          {{"f1", "Rossi Srl", "111"}, {"f2", "Bianchi"}}));
    a.fogli.imposta(
        "Clienti", foglio_anagrafica({"ID", "Nome e Cognome", "Sesso", "Email", DA_ELIMINARE_PROVA},
                                     {{"c1", "Mario Rossi", "X"}}));
    // This sheet has no ID column, so a company has to be recognised by its other cells.
    a.fogli.imposta("Aziende",
                    foglio_anagrafica({"Denominazione", "Partita IVA", "Città", DA_ELIMINARE_PROVA},
                                      {{"Acme", "IT01"}}));
    return a;
}

class LogicaAnagraficaTest : public ::testing::Test {
protected:
    // The reset comes first so that the mode and the shop are not laid over what an earlier test
    // left. The registries are published last, when the configuration already points at this
    // test's temporary folder.
    void SetUp() override {
        ripristina_stato_condiviso();
        usa(USO_CASSA);
        pubblica_anagrafiche(negozio_regole());
    }
    void TearDown() override {
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }
    // Sets folder and mode in one configuration update. A test may call it halfway to switch mode;
    // the published registries are not touched here, so row indices already found stay usable.
    void usa(const QString& uso) {
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(uso);
        });
    }
    // The row of a sheet whose `chiave` reads `testo`; fails the test when there is none.
    static int indice_di(const QString& foglio, const QString& chiave, const QString& testo) {
        // The shared pointer is kept in a local because `righe` refers into that snapshot, which
        // another publication could otherwise release during the loop.
        const auto a = anagrafiche();
        const auto& righe = righe_foglio(*a, foglio);
        // The first match wins and marked rows are counted, so the result is a sheet position, the
        // kind of index campi_modulo and valida_e_salva take.
        for (std::size_t i = 0; i < righe.size(); ++i) {
            if (testo_di(*a, foglio, righe[i], chiave) == testo) {
                return static_cast<int>(i);
            }
        }
        // ADD_FAILURE records the failure but does not stop the test. The -1 then becomes a huge
        // unsigned index in cella, where at() throws instead of reading a wrong row.
        ADD_FAILURE() << "nessuna riga " << testo.toStdString();
        return -1;
    }
    // Returns the value by copy, so the snapshot can go out of scope here. Each call fetches the
    // registries anew and therefore sees the latest save.
    static Valore cella(const QString& foglio, int indice, const QString& titolo) {
        const auto a = anagrafiche();
        return valore_riga_colonna(righe_foglio(*a, foglio).at(static_cast<std::size_t>(indice)),
                                   titolo);
    }
    // Returns a reference, so the static pointer keeps its snapshot alive after the return. The
    // next call replaces that snapshot: finish with one result before asking for another. The
    // sheet must have at least one row, since back() on an empty vector is undefined.
    static const RigaAnagrafica& ultima(const QString& foglio) {
        static std::shared_ptr<const Anagrafiche> tenuta;
        tenuta = anagrafiche();
        return righe_foglio(*tenuta, foglio).back();
    }

    // These members are built before SetUp and destroyed after TearDown, so the temporary folder
    // named in the configuration outlives the test body and the final resets.
    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
};

using Valori = std::map<QString, Valore>;

// Gives the values as the form sends them: the rate is still text, flags are booleans, and a dash
// stands for no exemption code. Tests vary the first three fields and leave the others at neutral
// values.
Valori aliquota(const QString& descrizione, const QString& tasso, const QString& natura = "—") {
    return {{"Descrizione", descrizione},
            {"Tasso %", tasso},
            {"Natura Esenzione", natura},
            {"Escludi in stampe fiscali", false},
            {"Escludi anche in documenti misti", false},
            {"Ventilazione abilitata", false},
            {"Codice Ateco", ""}};
}

} // namespace

TEST_F(LogicaAnagraficaTest, EtichetteDiCreazioneETabella) {
    // Varianti is not among the shop's sheets but has a label here, so the labels cannot depend on
    // loaded data; ha_dati, checked below, does.
    const std::pair<const char*, const char*> casi[] = {
        {"Aliquote IVA", "Nuova aliquota"}, {"Reparti", "Nuovo reparto"},
        {"Categorie", "Nuova categoria"},   {"Fornitori", "Nuovo fornitore"},
        {"Clienti", "Nuovo cliente"},       {"Aziende", "Nuova azienda"},
        {"Varianti", "Nuova variante"}};
    for (const auto& [foglio, voce] : casi) {
        const LogicaAnagrafica l(foglio);
        EXPECT_EQ(l.voce_nuova(), voce);
        EXPECT_EQ(l.titolo_form_nuovo(), voce);
    }
    const LogicaAnagrafica iva("Aliquote IVA");
    // Titles and widths are matched by position, so a column added to one list needs its entry in
    // the other. The table heading is the shorter "Natura", while the sheet column is "Natura
    // Esenzione".
    EXPECT_EQ(iva.intestazioni(), QStringList({"Descrizione", "Tasso %", "Natura"}));
    EXPECT_EQ(iva.larghezze(), std::vector<int>({240, 90, 90}));
    EXPECT_TRUE(iva.ha_dati());
    EXPECT_FALSE(LogicaAnagrafica("Varianti").ha_dati());
}

TEST_F(LogicaAnagraficaTest, TabellaSenzaRigheSegnateOrdinataSenzaMaiuscole) {
    modifica_anagrafiche([](Anagrafiche& a) {
        auto& r = *righe_foglio_modificabili(a, "Aliquote IVA");
        // A one-row sheet is built just to borrow its row. The row has three columns, so the
        // missing exemption cell must come out as empty text, as in "Esente|6.5|".
        r.push_back(foglio_anagrafica({"ID", "Descrizione", "Tasso %"}, {{"v5", "esente bis", 5}})
                        .righe.front());
        r.push_back(foglio_anagrafica({"ID", "Descrizione", "Tasso %"}, {{"v6", "Esente", 6.5}})
                        .righe.front());
    });
    // In sheet order the unmarked rows are Ordinaria, Ridotta, Esente, esente bis, Esente.
    // Ignoring case, both Esente rows come first and esente bis follows them; a plain character
    // comparison would put the lower-case name last.
    const auto righe = LogicaAnagrafica("Aliquote IVA").righe_tabella();
    QStringList prime;
    for (const auto& r : righe) {
        prime << r.testi.join('|');
    }
    // "Esente" and "Esente" (v0 and v6) keep the sheet's order; v4 is marked.
    EXPECT_EQ(prime, QStringList({"Esente|0|N2.1", "Esente|6.5|", "esente bis|5|", "Ordinaria|22|",
                                  "Ridotta|10|"}));
    // The first line of the table is v0, the third row of the sheet. The line carries that sheet
    // index, so a selection still leads to the right row after sorting.
    EXPECT_EQ(righe.front().indice, 2);

    const auto reparti = LogicaAnagrafica("Reparti").righe_tabella();
    ASSERT_EQ(reparti.size(), 3u);
    // The third text is not the stored cell "v22" but the rate found through it, and the last is
    // the button colour.
    EXPECT_EQ(reparti[0].testi, QStringList({"AN22", "Alimentari 22%", "22%", "98c32c"}));
    // The marked rate v4 is still resolved to 4% for an active department, and the colour it lacks
    // reads as empty text.
    EXPECT_EQ(reparti[2].testi, QStringList({"PA4", "Pane 4%", "4%", ""}));

    // An empty sheet, with neither columns nor rows, must give an empty table and not an error.
    modifica_anagrafiche([](Anagrafiche& a) { a.fogli.imposta("Reparti", {}); });
    EXPECT_TRUE(LogicaAnagrafica("Reparti").righe_tabella().empty());
}

TEST_F(LogicaAnagraficaTest, CampiDelModulo) {
    const LogicaAnagrafica iva("Aliquote IVA");
    // With an index the fields hold the stored row; without one, as further down, they hold the
    // defaults for a new row.
    const auto esente = iva.campi_modulo(indice_di("Aliquote IVA", "ID", "v0"));
    ASSERT_EQ(esente.size(), 7u);
    // The number 0 becomes the text "0", so a zero rate is not confused with a missing one.
    EXPECT_EQ(esente[1].valore, Valore("0"));
    // The sheet holds N_2_1 and the form shows N2.1. Saving converts the other way, as the test of
    // new rates checks with N4 and N_4.
    EXPECT_EQ(esente[2].valore, Valore("N2.1"));
    EXPECT_EQ(esente[2].scelte.size(), 25);
    EXPECT_EQ(esente[2].scelte.front(), "—");
    // A flag written "No" reads unticked.
    EXPECT_EQ(esente[3].valore, Valore(false));
    EXPECT_TRUE(esente[3].in_vista);
    EXPECT_EQ(iva.campi_modulo()[2].valore, Valore("—"));

    // A category's code can be typed only for a new row; its channels start ticked.
    const LogicaAnagrafica cat("Categorie");
    const auto nuova = cat.campi_modulo();
    ASSERT_EQ(nuova.size(), 5u); // ID, Descrizione, Canale Cassa, Listino 1, Listino 2
    EXPECT_FALSE(nuova[0].bloccato);
    EXPECT_EQ(nuova[2].col, "Canale Cassa (default: Sì)");
    EXPECT_EQ(nuova[2].valore, Valore(true));
    EXPECT_FALSE(nuova[2].in_vista);
    const auto cosmesi = cat.campi_modulo(indice_di("Categorie", "ID", "C"));
    // The code of a stored category is locked; for a new row the same field was open.
    EXPECT_TRUE(cosmesi[0].bloccato);
    // The stored false wins over the column's default of yes, which applies to a new row.
    EXPECT_EQ(cosmesi[2].valore, Valore(false));

    const auto reparto =
        LogicaAnagrafica("Reparti").campi_modulo(indice_di("Reparti", "ID", "C10"));
    // The Bene and Servizio columns are merged into one field of this type. C10 has Bene false and
    // Servizio true, which reads as Servizi.
    const auto tipologia = std::find_if(reparto.begin(), reparto.end(),
                                        [](const CampoModulo& c) { return c.tipo == "tipologia"; });
    // This must be an ASSERT: the lines below dereference the iterator, and an end iterator cannot
    // be read.
    ASSERT_NE(tipologia, reparto.end());
    EXPECT_EQ(tipologia->valore, Valore("Servizi"));
    EXPECT_EQ(tipologia->scelte, QStringList({"Beni", "Servizi"}));
    EXPECT_TRUE(tipologia->in_vista);

    // A stored sex that is neither M nor F stays among the choices.
    const auto cliente = LogicaAnagrafica("Clienti").campi_modulo(0);
    EXPECT_EQ(cliente[1].valore, Valore("X"));
    EXPECT_EQ(cliente[1].scelte, QStringList({"—", "M", "F", "X"}));
}

TEST_F(LogicaAnagraficaTest, NuoveAliquoteControllateEConvertite) {
    const LogicaAnagrafica iva("Aliquote IVA");
    const QString numero = "Il campo 'Tasso %' deve essere un numero.";
    // Each case must give its exact message. "10,0" is converted before the comparison and so
    // meets the stored 10; "1.234,5" mixes two marks and is refused rather than interpreted;
    // "nan", "inf" and "1e999" are spellings a number parser may take as special or overflowing
    // values, and here they count as no number. A blank rate is reported as missing, not as
    // malformed. The 0% case fails for lack of an exemption code, not for repeating the rate of
    // v0.
    struct Caso {
        Valori valori;
        QString errore;
    } casi[] = {
        {aliquota("Zero", "0"), "Un'aliquota allo 0% richiede la Natura di esenzione (es. N4)."},
        {aliquota("Doppia", "22"), "Esiste già un'aliquota al 22%."},
        {aliquota("Doppia", "10,0"), "Esiste già un'aliquota al 10%."},
        {aliquota("Troppa", "100,5"), "Il tasso IVA deve essere compreso tra 0 e 100."},
        {aliquota("Negativa", "-1"), "Il tasso IVA deve essere compreso tra 0 e 100."},
        {aliquota("Vuota", " "), "Il campo 'Tasso %' è obbligatorio."},
        {aliquota("", "5"), "Il campo 'Descrizione' è obbligatorio."},
        {aliquota("Migliaia", "1.234,5"), numero},
        {aliquota("Parola", "abc"), numero},
        {aliquota("Nan", "nan"), numero},
        {aliquota("Inf", "inf"), numero},
        {aliquota("Enorme", "1e999"), numero},
    };
    for (const auto& c : casi) {
        // The row count is taken before each attempt, to show that a refused save leaves no
        // half-made row behind.
        const std::size_t prima = righe_foglio(*anagrafiche(), "Aliquote IVA").size();
        EXPECT_EQ(iva.valida_e_salva(std::nullopt, c.valori), c.errore)
            << c.valori.at("Descrizione").testo().toStdString();
        EXPECT_EQ(righe_foglio(*anagrafiche(), "Aliquote IVA").size(), prima);
    }
    // None of the refused saves may flag the registries as changed. This has to be checked here,
    // before the first save that succeeds.
    EXPECT_FALSE(anagrafiche()->modificato);
    // A rate of a marked row is free again.
    EXPECT_EQ(iva.valida_e_salva(std::nullopt, aliquota("Minima", "4")), std::nullopt);

    EXPECT_EQ(iva.valida_e_salva(std::nullopt, aliquota(" Esente N4 ", "0", "N4")), std::nullopt);
    // The reference is read up to the next call of ultima further down, which swaps the snapshot
    // it points into.
    const RigaAnagrafica& n4 = ultima("Aliquote IVA");
    EXPECT_EQ(valore_riga_colonna(n4, "Descrizione"), Valore("Esente N4"));
    // The typed text "0" is stored as a number, and the description above has lost its outer
    // spaces.
    EXPECT_EQ(valore_riga_colonna(n4, "Tasso %"), Valore(0.0));
    EXPECT_EQ(valore_riga_colonna(n4, "Natura Esenzione"), Valore("N_4"));
    EXPECT_EQ(valore_riga_colonna(n4, "Escludi in stampe fiscali"), Valore(false));
    // A text field left blank is stored as an empty value, not as an empty string.
    EXPECT_TRUE(valore_riga_colonna(n4, "Codice Ateco").vuoto());
    // This key marks a row created in memory. Deletion relies on it to choose between taking the
    // row out and marking it.
    EXPECT_EQ(valore_riga_colonna(n4, CHIAVE_RIGA_NUOVA), Valore(true));
    const QString id = come_testo(valore_riga_colonna(n4, "ID"));
    // The hyphenated form has 36 characters in groups of 8, 4, 4, 4 and 12. The third group starts
    // at 8 + 1 + 4 + 1 = 14, and its first digit is the version.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id.at(14), QLatin1Char('4')); // UUID version 4
    EXPECT_TRUE(anagrafiche()->modificato);

    // Several rates of 0 are allowed; a comma is a decimal mark.
    EXPECT_EQ(iva.valida_e_salva(std::nullopt, aliquota("Esente N2", "0", "N2.2")), std::nullopt);
    EXPECT_EQ(iva.valida_e_salva(std::nullopt, aliquota("Mezza", "12,5")), std::nullopt);
    EXPECT_EQ(valore_riga_colonna(ultima("Aliquote IVA"), "Tasso %"), Valore(12.5));
    // "12.5" meets the rate just saved from "12,5", since both become 12.5; the message prints the
    // number with a point however it was typed.
    EXPECT_EQ(iva.valida_e_salva(std::nullopt, aliquota("Mezza bis", "12.5")),
              "Esiste già un'aliquota al 12.5%.");
}

TEST_F(LogicaAnagraficaTest, IlTassoDiUnAliquotaUsataNonCambia) {
    const LogicaAnagrafica iva("Aliquote IVA");
    const int v22 = indice_di("Aliquote IVA", "ID", "v22");
    // The rate is locked because the active department AN22 refers to v22, and the message names
    // the departments in the way.
    EXPECT_EQ(iva.valida_e_salva(v22, aliquota("Ordinaria", "23")),
              "Non puoi cambiare il tasso: questa aliquota è usata da questi reparti: AN22.");
    // The same rate typed otherwise is no change; the description is free.
    EXPECT_EQ(iva.valida_e_salva(v22, aliquota("Ordinaria nuova", "22,0")), std::nullopt);
    // The edit happens in place, so the index found at the start still leads to the same row, with
    // its ID kept.
    EXPECT_EQ(cella("Aliquote IVA", v22, "Descrizione"), Valore("Ordinaria nuova"));
    EXPECT_EQ(cella("Aliquote IVA", v22, "ID"), Valore("v22"));
    // A row that came with the sheet does not become a new row by being edited; otherwise a later
    // deletion would drop it instead of marking it.
    EXPECT_TRUE(cella("Aliquote IVA", v22, CHIAVE_RIGA_NUOVA).vuoto());
    // v10 is used only by C10 (AN10 is marked).
    EXPECT_EQ(iva.valida_e_salva(indice_di("Aliquote IVA", "ID", "v10"), aliquota("R", "9")),
              "Non puoi cambiare il tasso: questa aliquota è usata da questi reparti: C10.");
}

TEST_F(LogicaAnagraficaTest, NuoveCategorie) {
    const LogicaAnagrafica cat("Categorie");
    auto valori = [](const QString& codice, const QString& descrizione,
                     const QString& listino2 = {}) {
        return Valori{{"ID", codice},
                      {"Descrizione", descrizione},
                      {"Canale Cassa (default: Sì)", true},
                      {"Listino 1", ""},
                      {"Listino 2", listino2}};
    };
    const QString lettere =
        "Il codice categoria deve contenere solo lettere (massimo 6), ad esempio AN.";
    // AN1 fails because of the digit, and the next code because it has seven letters, one over the
    // limit.
    EXPECT_EQ(cat.valida_e_salva(std::nullopt, valori("AN1", "Uno")), lettere);
    EXPECT_EQ(cat.valida_e_salva(std::nullopt, valori("ABCDEFG", "Sette")), lettere);
    // The code is upper-cased before the search, which includes marked rows: "x" becomes X and
    // meets the marked category.
    EXPECT_EQ(cat.valida_e_salva(std::nullopt, valori("x", "Nuova")),
              "Il codice X esiste già (anche se eliminato).");
    EXPECT_EQ(cat.valida_e_salva(std::nullopt, valori("AN", "Nuova")),
              "Il codice AN esiste già (anche se eliminato).");
    // Descriptions are compared trimmed and without regard to case, so " cosmesi " meets Cosmesi
    // even under a free code.
    EXPECT_EQ(cat.valida_e_salva(std::nullopt, valori("BE", " cosmesi ")),
              "Esiste già una categoria con questa descrizione.");
    // The message calls the field Codice although its column, and the key in the form values, is
    // ID.
    EXPECT_EQ(cat.valida_e_salva(std::nullopt, valori("", "Vuoto")),
              "Il campo 'Codice' è obbligatorio.");

    // Stored upper-cased; an empty price list comes from the first active category.
    EXPECT_EQ(cat.valida_e_salva(std::nullopt, valori(" an ", "Vecchia", "L9")),
              "Il codice AN esiste già (anche se eliminato).");
    // Listino 1 is sent empty and is filled with L1 from Alimentari, while the typed L9 in Listino
    // 2 is kept. The code " be " is trimmed and becomes BE.
    EXPECT_EQ(cat.valida_e_salva(std::nullopt, valori(" be ", "Bevande", "L9")), std::nullopt);
    const RigaAnagrafica& be = ultima("Categorie");
    EXPECT_EQ(valore_riga_colonna(be, "ID"), Valore("BE"));
    EXPECT_EQ(valore_riga_colonna(be, "Listino 1"), Valore("L1"));
    EXPECT_EQ(valore_riga_colonna(be, "Listino 2"), Valore("L9"));
    EXPECT_EQ(valore_riga_colonna(be, "Canale Cassa (default: Sì)"), Valore(true));

    // Editing keeps the code, whatever the form sends, and checks the description against the
    // others only.
    const int c = indice_di("Categorie", "ID", "C");
    // The form sends ZZ, but the stored code stays C. The unchanged description is no duplicate,
    // because the row being edited is left out of the comparison.
    EXPECT_EQ(cat.valida_e_salva(c, valori("ZZ", "Cosmesi")), std::nullopt);
    EXPECT_EQ(cella("Categorie", c, "ID"), Valore("C"));
    EXPECT_EQ(cat.valida_e_salva(c, valori("C", "alimentari")),
              "Esiste già una categoria con questa descrizione.");
}

TEST_F(LogicaAnagraficaTest, RepartiDescrizioneColoreTipologia) {
    const LogicaAnagrafica rep("Reparti");
    const int pa4 = indice_di("Reparti", "ID", "PA4");
    // The rate is left out of these values on purpose: a column the form does not send must keep
    // its stored cell, as checked below for v4.
    auto valori = [](const QString& descrizione, const QString& colore,
                     const QString& tipologia = "Beni") {
        return Valori{{"Descrizione", descrizione},
                      {PULSANTE, descrizione == "Pane" ? "PANE" : ""},
                      {SCONTRINO, "Pane 4%"},
                      {"Colore Pulsante", colore},
                      {BENE, tipologia}};
    };
    // The leading # makes seven characters, so it is refused and not stripped; in the next attempt
    // the length is right but Z is no hexadecimal digit.
    EXPECT_EQ(rep.valida_e_salva(pa4, valori("Pane", "#98c32c")),
              "Il colore deve essere di 6 caratteri esadecimali (0-9, a-f), ad esempio 98c32c.");
    EXPECT_EQ(rep.valida_e_salva(pa4, valori("Pane", "98C3ZC")),
              "Il colore deve essere di 6 caratteri esadecimali (0-9, a-f), ad esempio 98c32c.");
    EXPECT_EQ(rep.valida_e_salva(pa4, valori("Pane", "98C32C", "Servizi")), std::nullopt);
    EXPECT_EQ(cella("Reparti", pa4, "Descrizione"), Valore("Pane"));
    // The old button text PANE differed from the old description "Pane 4%", so it counts as set by
    // hand and is kept.
    EXPECT_EQ(cella("Reparti", pa4, PULSANTE), Valore("PANE"));
    // The receipt text equalled the old description, so it follows the rename from "Pane 4%" to
    // "Pane", even though the form sent the old text.
    EXPECT_EQ(cella("Reparti", pa4, SCONTRINO), Valore("Pane"));
    // The colour was typed as 98C32C and is stored in lower case.
    EXPECT_EQ(cella("Reparti", pa4, "Colore Pulsante"), Valore("98c32c"));
    // The single choice Servizi is written back as two opposite flags, the reverse of what the
    // form fields show.
    EXPECT_EQ(cella("Reparti", pa4, BENE), Valore(false));
    EXPECT_EQ(cella("Reparti", pa4, SERVIZIO), Valore(true));
    EXPECT_EQ(cella("Reparti", pa4, "Aliquota IVA"), Valore("v4"));

    // An empty button text follows the description too.
    const int an22 = indice_di("Reparti", "ID", "AN22");
    EXPECT_EQ(rep.valida_e_salva(an22, Valori{{"Descrizione", "Alimentari"}, {BENE, "Beni"}}),
              std::nullopt);
    EXPECT_EQ(cella("Reparti", an22, PULSANTE), Valore("Alimentari"));
    EXPECT_EQ(cella("Reparti", an22, SCONTRINO), Valore("Alimentari"));
    EXPECT_EQ(cella("Reparti", an22, BENE), Valore(true));
}

TEST_F(LogicaAnagraficaTest, FornitoriClientiAziende) {
    const LogicaAnagrafica forn("Fornitori");
    // The name is trimmed and compared without regard to case, so it meets "Rossi Srl".
    EXPECT_EQ(forn.valida_e_salva(std::nullopt, {{"Nominativo", " rossi srl"}}),
              "Esiste già un fornitore con questo nominativo.");
    EXPECT_EQ(forn.valida_e_salva(std::nullopt, {{"Nominativo", "Verdi"}, {"Email", "verdi.it"}}),
              "L'indirizzo email non sembra valido.");
    // Row 0 is Rossi Srl itself. Changing the case of its own name must not be reported as a
    // duplicate.
    EXPECT_EQ(forn.valida_e_salva(0, {{"Nominativo", "Rossi SRL"}, {"Email", "a@b.it"}}),
              std::nullopt);

    EXPECT_EQ(LogicaAnagrafica("Clienti").valida_e_salva(
                  std::nullopt, {{"Nome e Cognome", "Anna"}, {"Sesso", "—"}, {"Email", "anna"}}),
              "L'indirizzo email non sembra valido.");

    const LogicaAnagrafica az("Aziende");
    // The typed number is trimmed before the search and meets the IT01 of Acme. Companies are told
    // apart by this number, as the sheet has no ID.
    EXPECT_EQ(
        az.valida_e_salva(std::nullopt, {{"Denominazione", "Beta"}, {"Partita IVA", " IT01 "}}),
        "Esiste già un'azienda con questa partita IVA.");
    EXPECT_EQ(az.valida_e_salva(std::nullopt, {{"Denominazione", "Beta"}, {"Partita IVA", "IT02"}}),
              std::nullopt);
    // No identifier is generated for a company, and its VAT number is fixed once made.
    EXPECT_EQ(ultima("Aziende").chiavi(), QStringList({"Denominazione", "Partita IVA", "Città",
                                                       DA_ELIMINARE_PROVA, CHIAVE_RIGA_NUOVA}));
    // IT02 now belongs to Beta, but the number sent for an existing company is ignored, so no
    // duplicate is reported and the stored IT01 stays.
    EXPECT_EQ(az.valida_e_salva(0, {{"Denominazione", "Acme spa"}, {"Partita IVA", "IT02"}}),
              std::nullopt);
    EXPECT_EQ(cella("Aziende", 0, "Partita IVA"), Valore("IT01"));
}

TEST_F(LogicaAnagraficaTest, NuovoRepartoDaCategoriaEAliquota) {
    const LogicaAnagrafica rep("Reparti");
    // Adds a second active 10% rate. The menu must offer each rate once, so the entry for 10 still
    // appears a single time.
    modifica_anagrafiche([](Anagrafiche& a) {
        righe_foglio_modificabili(a, "Aliquote IVA")
            ->push_back(foglio_anagrafica({"ID", "Tasso %"}, {{"v10b", "10"}}).righe.front());
    });
    const ScelteNuovoReparto scelte = rep.scelte_nuovo_reparto();
    EXPECT_EQ(scelte.categorie, MenuAnagrafica({{"Alimentari (AN)", "AN"}, {"Cosmesi (C)", "C"}}));
    // The entries follow the sheet's order and carry the rate itself, not the row's ID. The marked
    // 4% is left out.
    EXPECT_EQ(scelte.aliquote, MenuAnagrafica({{"22%", "22"}, {"10%", "10"}, {"0%", "0"}}));

    // The department code is the category code followed by the rate: AN and 22 give AN22, which is
    // active and so refused.
    EXPECT_EQ(rep.crea_reparto_da_scelta("AN", "22"), "Il reparto AN22 esiste già.");
    // A marked category and, on the next line, a marked rate are refused even though their rows
    // are still in the sheets.
    EXPECT_EQ(rep.crea_reparto_da_scelta("X", "22"), "Categoria o aliquota IVA non valide.");
    EXPECT_EQ(rep.crea_reparto_da_scelta("AN", "4"), "Categoria o aliquota IVA non valide.");

    // AN10 is marked: it comes back with its own values.
    const std::size_t prima = righe_foglio(*anagrafiche(), "Reparti").size();
    EXPECT_EQ(rep.crea_reparto_da_scelta("AN", "10"), std::nullopt);
    // The count is unchanged because the marked row is reused; a second AN10 row would give two
    // departments the same code.
    EXPECT_EQ(righe_foglio(*anagrafiche(), "Reparti").size(), prima);
    const int an10 = indice_di("Reparti", "ID", "AN10");
    EXPECT_TRUE(cella("Reparti", an10, DA_ELIMINARE_PROVA).vuoto());
    EXPECT_EQ(cella("Reparti", an10, "Descrizione"), Valore("Alimentari 10%"));
    EXPECT_TRUE(anagrafiche()->modificato);

    // No C22 exists, marked or not, so this time a row is added, named from the category and the
    // rate: "Cosmesi 22%".
    EXPECT_EQ(rep.crea_reparto_da_scelta("C", "22"), std::nullopt);
    const RigaAnagrafica& c22 = ultima("Reparti");
    EXPECT_EQ(valore_riga_colonna(c22, "ID"), Valore("C22"));
    EXPECT_EQ(valore_riga_colonna(c22, "Descrizione"), Valore("Cosmesi 22%"));
    EXPECT_EQ(valore_riga_colonna(c22, PULSANTE), Valore("Cosmesi 22%"));
    EXPECT_EQ(valore_riga_colonna(c22, "Aliquota IVA"), Valore("v22"));
    EXPECT_EQ(valore_riga_colonna(c22, SERVIZIO), Valore(true)); // as C10
    EXPECT_EQ(valore_riga_colonna(c22, CHIAVE_RIGA_NUOVA), Valore(true));
}

TEST_F(LogicaAnagraficaTest, EliminazioneBlocchiDomandaESegni) {
    const LogicaAnagrafica cat("Categorie");
    const LogicaAnagrafica rep("Reparti");
    const LogicaAnagrafica iva("Aliquote IVA");
    const int an = indice_di("Categorie", "ID", "AN");
    const int c = indice_di("Categorie", "ID", "C");

    // Indices outside the sheet, here 99 and -1, are dropped without an error, which leaves the
    // rows of C and AN.
    EXPECT_EQ(cat.righe_da_indici({c, 99, -1, an}).size(), 2u);
    // Three rows with the second blocked: the block names it.
    const auto tre = iva.righe_da_indici({indice_di("Aliquote IVA", "ID", "v0"),
                                          indice_di("Aliquote IVA", "ID", "v22"),
                                          indice_di("Aliquote IVA", "ID", "v10")});
    const auto blocco = iva.primo_blocco(tre);
    // The block is dereferenced next, so an empty result has to stop the test here.
    ASSERT_TRUE(blocco);
    EXPECT_EQ(blocco->nome, "Ordinaria");
    EXPECT_EQ(blocco->motivo, "Non puoi eliminare questa aliquota: è usata dai reparti AN22.");

    // The row is fetched once and asked about twice. The answer changes after AN22 is marked, so
    // the check looks up the departments at the moment of the call and not when the row was
    // picked.
    const auto categoria = cat.righe_da_indici({an});
    // Just AN22 is named: AN10 belongs to the same category but is already marked and does not
    // hold it back.
    EXPECT_EQ(cat.blocco_eliminazione(categoria.front().riga),
              "Non puoi eliminare questa categoria: ha ancora questi reparti attivi: AN22. Elimina "
              "prima i reparti.");
    rep.elimina(rep.righe_da_indici({indice_di("Reparti", "ID", "AN22")}));
    EXPECT_EQ(cat.blocco_eliminazione(categoria.front().riga), std::nullopt);
    EXPECT_EQ(cella("Reparti", indice_di("Reparti", "ID", "AN22"), DA_ELIMINARE_PROVA),
              Valore("Sì"));

    // A row created here leaves the sheet; a row read from the workbook is marked and hidden.
    ASSERT_EQ(rep.crea_reparto_da_scelta("C", "22"), std::nullopt);
    const std::size_t n = righe_foglio(*anagrafiche(), "Reparti").size();
    // New rows go to the end of the sheet, so C22 sits at n - 1; with n equal to 5 that is index
    // 4.
    const int c22 = static_cast<int>(n) - 1;
    const int pa4 = indice_di("Reparti", "ID", "PA4");
    // One call mixes both kinds of row. PA4, at index 2, is marked and stays; C22, behind it, is
    // removed, so the index of PA4 remains valid for the check below.
    rep.elimina(rep.righe_da_indici({pa4, c22}));
    EXPECT_EQ(righe_foglio(*anagrafiche(), "Reparti").size(), n - 1);
    EXPECT_EQ(cella("Reparti", pa4, DA_ELIMINARE_PROVA), Valore("Sì"));
    QStringList codici;
    for (const auto& r : rep.righe_tabella()) {
        codici << r.testi.front();
    }
    // AN22, PA4 and AN10 are now marked and C22 is gone, which leaves C10 alone in the table.
    EXPECT_EQ(codici, QStringList({"C10"}));
}

TEST_F(LogicaAnagraficaTest, DomandaDiEliminazione) {
    const LogicaAnagrafica rep("Reparti");
    const auto pane = rep.righe_da_indici({indice_di("Reparti", "ID", "PA4")});
    // A single row is named by its description, not by its button text, and departments add the
    // warning about their products.
    EXPECT_EQ(rep.domanda_eliminazione(pane),
              "Eliminare 'Pane 4%'?\nIn Cassa in Cloud verrà segnato come 'Da Eliminare' quando "
              "importi il file.\n\nI prodotti che usano questi reparti dovranno essere spostati in "
              "un altro reparto.");
    const LogicaAnagrafica forn("Fornitori");
    // With more than one row the question gives the count instead of a name, and the verbs turn
    // plural.
    EXPECT_EQ(forn.domanda_eliminazione(forn.righe_da_indici({0, 1})),
              "Eliminare 2 elementi?\nIn Cassa in Cloud verranno segnati come 'Da Eliminare' "
              "quando importi il file.");
    // The mode changes after `forn` was built, and the question must follow it: the wording is
    // chosen when it is asked, not at construction.
    usa(USO_STANDALONE);
    EXPECT_EQ(forn.domanda_eliminazione(forn.righe_da_indici({1})),
              "Eliminare 'Bianchi'?\nNel listino viene segnato come 'Da Eliminare'.");
    EXPECT_EQ(forn.domanda_eliminazione(forn.righe_da_indici({0, 1})),
              "Eliminare 2 elementi?\nNel listino vengono segnati come 'Da Eliminare'.");
    // Customers go by ID; a company, which has none, by the first text of its line.
    const LogicaAnagrafica cli("Clienti");
    EXPECT_EQ(cli.domanda_eliminazione(cli.righe_da_indici({0})),
              "Eliminare 'c1'?\nNel listino viene segnato come 'Da Eliminare'.");
    const LogicaAnagrafica az("Aziende");
    EXPECT_EQ(az.domanda_eliminazione(az.righe_da_indici({0})),
              "Eliminare 'Acme'?\nNel listino viene segnato come 'Da Eliminare'.");
}

TEST_F(LogicaAnagraficaTest, RigaDiStatoEMessaggiPerModalita) {
    // The cases fix which condition wins. In standalone mode missing sheets come before the other
    // states. In the other mode, no sheets and no synchronisation date mean data not loaded, even
    // with the changed flag set; with sheets present, a missing date prints as "-". The last case
    // has no sheets but does have a date, and that is enough to count as loaded.
    struct Caso {
        QString uso;
        bool fogli;
        QString sincronizzato;
        bool modificato;
        QString testo;
        QString livello;
    } casi[] = {
        {USO_STANDALONE, false, "", false, "Nessuna voce ancora. Creale in questa scheda.",
         "avviso"},
        {USO_STANDALONE, true, "", true, "Modifiche non ancora salvate in Master.xlsx.", "avviso"},
        {USO_STANDALONE, true, "", false, "In Master.xlsx.", "tenue"},
        {USO_CASSA, false, "", true,
         "Dati non ancora caricati: sincronizza con il file scaricato da Cassa in Cloud.",
         "avviso"},
        {USO_CASSA, true, "", true,
         "⚠ Modifiche non ancora esportate (ultima sincronizzazione: -). Esportale da «Esporta "
         "per Cassa in Cloud»: nello stesso Excel dei prodotti, fogli compilati; gli altri "
         "restano vuoti.",
         "avviso"},
        {USO_CASSA, false, "01/03/2026 10:30", false,
         "In Cassa.xlsx. Ultima sincronizzazione: 01/03/2026 10:30", "tenue"},
    };
    for (const Caso& c : casi) {
        // The mode is set again for each case because the status text depends on it as well as on
        // the published registries.
        usa(c.uso);
        Anagrafiche a = c.fogli ? negozio_regole() : Anagrafiche{};
        a.sincronizzato_il = c.sincronizzato;
        a.modificato = c.modificato;
        pubblica_anagrafiche(std::move(a));
        const StatoAnagrafiche stato = stato_anagrafiche();
        EXPECT_EQ(stato.testo, c.testo);
        EXPECT_EQ(stato.livello, c.livello);
    }
    // The two constants are the wording for USO_CASSA. This works because the last case of the
    // loop leaves that mode active, so a case added at the end must do the same or set it here
    // again.
    EXPECT_EQ(messaggio_nessun_dato(), MSG_NESSUN_DATO);
    EXPECT_EQ(messaggio_dati_mancanti(), MSG_DATI_MANCANTI);
    usa(USO_STANDALONE);
    EXPECT_EQ(messaggio_nessun_dato(), "Nessuna voce ancora. Creala qui: resta nel tuo listino.");
    EXPECT_EQ(messaggio_dati_mancanti(),
              "Prima serve Master.xlsx, così conosco la struttura dei fogli.");
    // Without columns nothing can be created.
    EXPECT_EQ(LogicaAnagrafica("Varianti").valida_e_salva(std::nullopt, {}),
              messaggio_dati_mancanti());
}

TEST_F(LogicaAnagraficaTest, UnSalvataggioRaggiungeIlListinoSenzaIlSegnoDiRigaNuova) {
    const QString cassa = radice.filePath(QStringLiteral("Master/Cassa.xlsx"));
    ASSERT_TRUE(QDir().mkpath(radice.filePath(QStringLiteral("Master"))));
    // The workbook starts with the products sheet alone, so a Categorie sheet read back later can
    // only have been put there by a save.
    Libro wb = nuovo_libro({QStringLiteral("Prodotti")});
    wb.foglio(0).imposta(1, 1, QStringLiteral("ID"));
    wb.scrivi_su(cassa);

    const LogicaAnagrafica cat("Categorie");
    ASSERT_EQ(cat.valida_e_salva(std::nullopt, {{"ID", "be"}, {"Descrizione", "Bevande"}}),
              std::nullopt);
    // Reads the file from disk at each call, so what it returns is what a save wrote and not the
    // state in memory.
    auto righe_in_cassa = [&] {
        const FogliCassa fogli = leggi_export_cassa(cassa);
        const FoglioAnagrafica* f = fogli.trova("Categorie");
        // These checks do not stop the test, which is why the next lines still guard against a
        // null sheet.
        EXPECT_NE(f, nullptr);
        EXPECT_FALSE(f == nullptr || f->colonne.contains(CHIAVE_RIGA_NUOVA));
        QStringList righe;
        // The conditional yields a vector by value: a copy of the rows, or an empty one if the
        // sheet is missing. The range-for keeps that temporary alive for the whole loop.
        for (const RigaAnagrafica& r : f != nullptr ? f->righe : std::vector<RigaAnagrafica>{}) {
            // Code and deletion mark are joined, so "X|Sì" is a marked row and "AN|" an active
            // one.
            righe << come_testo(valore_riga_colonna(r, "ID")) + "|" +
                         come_testo(valore_riga_colonna(r, DA_ELIMINARE_PROVA));
        }
        return righe;
    };
    // The new category is already in the file after the save, behind the three it started with,
    // and the marked X is written too.
    EXPECT_EQ(righe_in_cassa(), QStringList({"AN|", "C|", "X|Sì", "BE|"}));
    // The mark stays in memory until the registries are read again.
    EXPECT_EQ(valore_riga_colonna(ultima("Categorie"), CHIAVE_RIGA_NUOVA), Valore(true));

    // BE has reached the file but still carries the new-row mark in memory, so it is taken out
    // altogether. C came with the sheet, so it stays and is marked Sì.
    cat.elimina(cat.righe_da_indici(
        {indice_di("Categorie", "ID", "BE"), indice_di("Categorie", "ID", "C")}));
    EXPECT_EQ(righe_in_cassa(), QStringList({"AN|", "C|Sì", "X|Sì"}));
}
