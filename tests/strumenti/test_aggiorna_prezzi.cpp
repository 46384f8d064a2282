/*
 * Drives the update of base prices from a supplier list through its whole path, on real workbooks
 * in a temporary folder. controlla_prezzi turns the user's choices into the files to work on,
 * lavoro_prezzi compares the supplier rows with the products and returns the changes,
 * dati_anteprima_prezzi sorts and sums them up, and conferma_prezzi asks, backs up, writes and
 * logs. The trial result must come before the confirmation, which leaves out the rows the user
 * unticked by their position in the preview. Questions, warnings and errors go to fake ports that
 * record them and give scripted answers, so a test can check what was asked as well as what
 * reached the disk.
 */
#include "cassa/registro_azioni.h"
#include "catalogo/archivio_anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/copia_prova.h"
#include "core/impostazioni.h"
#include "core/prezzi_codici.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/libro.h"
#include "strumenti/aggiorna_prezzi.h"
#include "supporto/ambiente_test.h"
#include "supporto/listino_prova.h"
#include "supporto/porte_finte.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

VariazionePrezzoBase cambio(const QString& codice, std::optional<Valore> attuale, double nuovo) {
    // An empty optional for the current price stands for a product that has none, which is not the
    // same as a price of 0.
    return {codice, QStringLiteral("Prodotto ") + codice, std::move(attuale), nuovo, 2};
}

// A supplier list on sheet "Listino": barcode, price.
QString scrivi_fornitore(const QString& percorso,
                         const std::vector<std::pair<QString, QString>>& righe) {
    Libro wb = nuovo_libro({"Listino"});
    wb.foglio(0).imposta(1, 1, QStringLiteral("EAN"));
    wb.foglio(0).imposta(1, 2, QStringLiteral("Prezzo"));
    int r = 2;
    for (const auto& [codice, prezzo] : righe) {
        // Written as text because some lists carry codes with leading zeros, such as "0001070",
        // and the match depends on them.
        wb.foglio(0).imposta_testo(r, 1, codice);
        wb.foglio(0).imposta(r, 2, prezzo);
        ++r;
    }
    salva_libro(wb, percorso);
    return percorso;
}

// A product row: ID, description, base price, barcode.
CelleProdotto prodotto(const QString& id, const QString& desc, Valore prezzo,
                       const QString& barcode) {
    // Columns count from 1 here: 22 is the base price that prezzi_master reads back, and 29 is the
    // column that colonna_del_tipo gives for CHIAVE_BARCODE.
    return {{1, Valore(id)}, {2, Valore(desc)}, {22, std::move(prezzo)}, {29, Valore(barcode)}};
}

// The base-price cells of the working workbook, by sheet row from 2.
std::vector<Valore> prezzi_master(const QString& percorso) {
    Libro wb = apri_libro(percorso);
    const Foglio* ws = wb.cerca_foglio("Prodotti");
    std::vector<Valore> prezzi;
    // Four rows, one for each product of prepara_prova, so index 0 is P1 and index 3 the product
    // without ID. The workbook must have a sheet named "Prodotti".
    for (int r = 2; r <= 5; ++r) {
        prezzi.push_back(ws->valore(r, 22));
    }
    return prezzi;
}

class AggiornaPrezzi : public ::testing::Test {
protected:
    // The shared state is reset before the settings are changed, and the folder structure is asked
    // for only once cartella_master points into the temporary folder. The path in master is just
    // computed: each test writes the workbook itself, which lets the first one start without it.
    void SetUp() override {
        ripristina_stato_condiviso();
        imposta_template_per_test(radice.filePath("nessun_modello.xlsx"));
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            // The use decides the closing message: with USO_CASSA messaggio_fatto adds the hint
            // about the export, with USO_STANDALONE it does not.
            c["uso"] = a_json(USO_CASSA);
        });
        assicura_struttura_listino_generale();
        master = radice.filePath("Master/Cassa.xlsx");
    }
    void TearDown() override {
        // The template path and the settings outlive the fixture, so they are put back before the
        // next test runs.
        imposta_template_per_test({});
        ripristina_stato_condiviso();
    }

    // Four products (P4 without ID), a supplier list changing three prices and the job's result.
    RisultatoPrezziBase prepara_prova() {
        // Three prices change: P1 from 10 to 16, P2 from the text "2,00" to 2,2 and P3 from an
        // empty cell to 3. The fourth product already costs 1, and 9999 belongs to no product. The
        // text and the empty cell are there to show later that unticked products keep their cell
        // as it was.
        scrivi_listino_prova(master,
                             {prodotto("P1", "Olio", Valore(10), "8001"),
                              prodotto("P2", "Pasta", Valore(QStringLiteral("2,00")), "8002"),
                              prodotto("P3", "Riso", Valore(), "8003"),
                              prodotto("", "Sale", Valore(1), "8004")});
        const QString fornitore = scrivi_fornitore(
            radice.filePath("fornitore.xlsx"),
            {{"8001", "16"}, {"8002", "2,2"}, {"8003", "3"}, {"8004", "1"}, {"9999", "5"}});
        // The supplier's columns count from 0, unlike those of the product rows: 0 is the barcode
        // and 1 the price.
        const std::optional<QStringList> files = controlla_prezzi(fornitore, 0, 1);
        // An ASSERT would not compile in a method that returns a value, so the check does not stop
        // the test, and value_or below keeps an empty result from being dereferenced.
        EXPECT_TRUE(files);
        return lavoro_prezzi(fornitore, "Listino", 0, 0, 1, CHIAVE_BARCODE,
                             files.value_or(QStringList{}));
    }

    // Gives the texts of the yes/no questions asked so far. An empty list proves that a run
    // stopped before asking.
    QStringList domande() {
        QStringList testi;
        for (const EventoRegistro& e : porte.messaggi().di("askyesno")) {
            testi << e.messaggio;
        }
        return testi;
    }

    // Members are built in this order before SetUp and destroyed in reverse after TearDown, so the
    // temporary folders still exist while both run. The clock stands still for the whole test.
    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    QString master;
    OrologioFisso orologio{QDateTime(QDate(2026, 10, 24), QTime(10, 15, 0))};
};

} // namespace

TEST_F(AggiornaPrezzi, ControlliPrimaDelLavoro) {
    // No working workbook: its own warning, whatever else is chosen.
    EXPECT_FALSE(controlla_prezzi({}, -1, -1));
    // The messages pile up over the test, so this count holds only for the first call; the later
    // checks look at the last event.
    ASSERT_EQ(porte.messaggi().eventi.size(), 1u);
    scrivi_listino_prova(master, {prodotto("P1", "Olio", Valore(10), "8001")});
    EXPECT_FALSE(controlla_prezzi({}, 0, 1));
    EXPECT_EQ(porte.messaggi().eventi.back().messaggio,
              "Prima di continuare devi scegliere:\n\n• il listino con i prezzi nuovi");
    // An index of -1 means that no column was chosen. The file need not exist for this check.
    EXPECT_FALSE(controlla_prezzi("f.xlsx", -1, 1));
    EXPECT_TRUE(porte.messaggi().eventi.back().messaggio.startsWith(
        "Scegli la colonna del codice e quella del prezzo."));
    // With every choice made, the answer is the list of files that the job will take.
    EXPECT_EQ(controlla_prezzi("f.xlsx", 0, 1), QStringList{master});
    EXPECT_EQ(colonna_del_tipo(CHIAVE_MINSAN), 30);
    EXPECT_EQ(colonna_del_tipo(CHIAVE_BARCODE), 29);
    EXPECT_EQ(colonna_del_tipo(CHIAVE_CODICE_FORNITORE), 42);
}

TEST_F(AggiornaPrezzi, AnteprimaConVariazioniSospetteInCima) {
    const std::vector<VariazionePrezzoBase> var = {
        cambio("A", Valore(10), 11),                    // +10,0%: an ordinary increase
        cambio("B", Valore(10), 16),                    // +60,0%: flagged
        cambio("C", std::nullopt, 4),                   // no current price: "?"
        cambio("D", Valore(QStringLiteral("8,00")), 6), // -25,0%, a text read as a price
        cambio("E", Valore(10), 2),                     // -80,0%: flagged, above +60
        cambio("F", Valore(0), 3),                      // current 0: "?"
    };
    const AnteprimaPrezzi a = dati_anteprima_prezzi("Cassa.xlsx", var, 40, 6, 35, 2);
    // The order holds indices into var. Changes without a percentage come first, in their input
    // order (C, F), then the others by size whatever their sign: 80, 60, 25, 10.
    EXPECT_EQ(a.ordine, (std::vector<int>{2, 5, 4, 1, 3, 0}));
    // The flags follow the sorted rows, not the input: the four on top are the two "?" and the two
    // beyond 50%.
    EXPECT_EQ(a.evidenzia, (std::vector<bool>{true, true, true, true, false, false}));
    QStringList testi;
    for (const RigaValori& r : a.righe) {
        testi << r[4].testo();
    }
    EXPECT_EQ(testi, QStringList({"?", "?", "-80,0%", "+60,0%", "-25,0%", "+10,0%"}));
    // Row 3 of the preview is B, index 1 of the input; cell 2 holds the current price and cell 3
    // the new one.
    EXPECT_EQ(a.righe[3][2], Valore(10));
    EXPECT_EQ(a.righe[3][3], Valore(16.0));
    // C and F have no percentage and count neither as increases nor as decreases, so 6 changes
    // give 2 and 2. They do count in the warning: 2 of them plus B and E make 4.
    EXPECT_EQ(a.riepilogo,
              QStringList({"Righe nel listino: 40 · trovate nel listino «Cassa.xlsx»: 6 · non "
                           "trovate: 35",
                           "Prezzi da cambiare: 6 (aumenti 2, diminuzioni 2) · già uguali: 2",
                           "⚠ 4 variazioni sopra il ±50% o non calcolabili: controllale (sono in "
                           "cima all'elenco).",
                           "Se è tutto corretto premi Continua: nulla viene salvato finché non "
                           "confermi anche il passaggio successivo."}));
    EXPECT_EQ(a.colonne.size(), 5u);
    // A single +10% raises no flag, so the warning line is left out and three lines remain.
    EXPECT_EQ(dati_anteprima_prezzi("Cassa.xlsx", {var[0]}, 1, 1, 0, 0).riepilogo.size(), 3);

    // Turns positions in the view into indices of the changes: position 0 is change 2 and position
    // 3 is change 1. Positions 9 and -1 lie outside the order and are ignored.
    EXPECT_EQ(indici_esclusi(a.ordine, {0, 3, 9, -1}), (std::set<int>{2, 1}));
    EXPECT_TRUE(indici_esclusi(a.ordine, {}).empty());
}

TEST_F(AggiornaPrezzi, ConfermaConRigheTolteERegistro) {
    const RisultatoPrezziBase ris = prepara_prova();
    ASSERT_EQ(ris.prezzi_aggiornati, 3);
    const AnteprimaPrezzi a =
        dati_anteprima_prezzi("Cassa.xlsx", ris.variazioni, ris.righe_listino, ris.n_trovati,
                              ris.righe_non_trovate, ris.invariati);
    // Untick the products P2 ("2,00" text) and P3 (empty cell).
    std::set<int> vista;
    // The positions must go through a.ordine, since the preview is sorted: P3 with "?" comes
    // first, P1 at +60% second, P2 at +10% last, so the view holds 0 and 2. The codice of a change
    // is the barcode here, not the product ID.
    for (std::size_t i = 0; i < a.ordine.size(); ++i) {
        if (ris.variazioni[static_cast<std::size_t>(a.ordine[i])].codice != "8001") {
            vista.insert(static_cast<int>(i));
        }
    }
    ASSERT_EQ(vista.size(), 2u);

    // "No" writes nothing, and a second confirmation counts the same.
    const QByteArray prima = leggi_file_test(master);
    porte.messaggi().risposte = {false};
    // A refusal gives an empty result rather than a state, which sets it apart from a run that
    // ended.
    EXPECT_FALSE(conferma_prezzi(ris, vista, a.ordine, "fornitore.xlsx"));
    EXPECT_EQ(leggi_file_test(master), prima);
    porte.messaggi().risposte = {true};
    const std::optional<StatoStrumento> stato =
        conferma_prezzi(ris, vista, a.ordine, "fornitore.xlsx");
    ASSERT_TRUE(stato);
    EXPECT_EQ(*stato, (StatoStrumento{"Listino aggiornato.", "testo", true}));
    const QStringList chieste = domande();
    ASSERT_EQ(chieste.size(), 2);
    EXPECT_EQ(chieste[0], chieste[1]);
    EXPECT_EQ(chieste[0], "Stai per aggiornare i prezzi in Cassa.xlsx.\n\nPrima ne salvo una copia "
                          "di sicurezza datata in Backup.\n\nProcedo?");

    // The unticked products keep their exact value and kind.
    const std::vector<Valore> prezzi = prezzi_master(master);
    // Compared as a number, so the check does not depend on how the cell stores the new price.
    EXPECT_EQ(prezzo_a_numero(prezzi[0]), 16.0);
    EXPECT_EQ(prezzi[1], Valore(QStringLiteral("2,00")));
    EXPECT_TRUE(prezzi[2].vuoto());
    // One copy after two confirmations: the refused one made none.
    EXPECT_EQ(QDir(radice.filePath("Backup")).entryList(QDir::Files).size(), 1);

    const std::vector<Azione> log = carica_registro_azioni();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].titolo, "Aggiornato 1 prezzo");
    EXPECT_EQ(log[0].dettaglio, "da fornitore.xlsx");
    // The log names just the product that was written, by its ID, and its title counts that one
    // price.
    ASSERT_EQ(log[0].voci.size(), 1u);
    EXPECT_EQ(log[0].voci[0].id, "P1");
    const std::vector<EventoRegistro> info = porte.messaggi().di("showinfo");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].titolo, "Completato");
    EXPECT_EQ(info[0].messaggio,
              "Prezzi aggiornati in Cassa.xlsx.\nQuando hai finito, apri «Esporta "
              "per Cassa in Cloud» per i file da caricare in cassa.");
}

// The preview counts rows of the list, not forms of codes: each code enters the map with and
// without its zeros, and a priced row without a code enters it not at all. A row whose product
// already has its price was found all the same; so was a row whose price a later row replaced.
TEST_F(AggiornaPrezzi, RigheDelListinoTrovateENon) {
    scrivi_listino_prova(master, {prodotto("P1", "Olio", Valore(5), "1070"),
                                  prodotto("P2", "Pasta", Valore(7), "2080")});
    const QString fornitore =
        scrivi_fornitore(radice.filePath("fornitore.xlsx"), {{"0001070", "6"},
                                                             {"0002080", "7"},
                                                             {"0003090", "8"},
                                                             {"", "9"},
                                                             {"0004000", "su richiesta"},
                                                             {"1070", "6"}});
    const RisultatoPrezziBase ris =
        lavoro_prezzi(fornitore, "Listino", 0, 0, 1, CHIAVE_BARCODE, {master});
    // Three codes with a readable price, each with and without its zeros, make 6 keys; the last
    // row repeats one of them.
    EXPECT_EQ(ris.n_mappa, 6); // the job's own count: keys of the map
    // Five of the six rows have a readable price: "su richiesta" is left out, the row without a
    // code is not. Three of the five match, but two of those are P1, so 2 products are found;
    // 0003090 and the row without a code are the 2 not found.
    EXPECT_EQ(ris.righe_listino, 5);
    EXPECT_EQ(ris.n_trovati, 2);
    EXPECT_EQ(ris.righe_non_trovate, 2);
    const AnteprimaPrezzi a =
        dati_anteprima_prezzi("Cassa.xlsx", ris.variazioni, ris.righe_listino, ris.n_trovati,
                              ris.righe_non_trovate, ris.invariati);
    EXPECT_EQ(a.riepilogo.value(0),
              "Righe nel listino: 5 · trovate nel listino «Cassa.xlsx»: 2 · non trovate: 2");
    EXPECT_EQ(a.riepilogo.value(1),
              "Prezzi da cambiare: 1 (aumenti 1, diminuzioni 0) · già uguali: 1");
}

TEST_F(AggiornaPrezzi, TutteTolteNessunPrezzo) {
    const RisultatoPrezziBase ris = prepara_prova();
    const QByteArray prima = leggi_file_test(master);
    // The order is empty here, and positions 0 to 2 must still take out all three changes. Nothing
    // is left to write, so the run ends before the question and the backup.
    const std::optional<StatoStrumento> stato = conferma_prezzi(ris, {0, 1, 2}, {}, "f.xlsx");
    ASSERT_TRUE(stato);
    EXPECT_EQ(stato->testo, NESSUN_PREZZO_DA_CAMBIARE);
    EXPECT_EQ(stato->livello, "arancio");
    EXPECT_TRUE(domande().isEmpty());
    EXPECT_EQ(leggi_file_test(master), prima);
}

TEST_F(AggiornaPrezzi, ListinoCambiatoDopoLaProva) {
    const RisultatoPrezziBase ris = prepara_prova();
    sposta_orario(master, 5);
    // Read after the shift, so the comparison below covers only what conferma_prezzi does.
    const QByteArray prima = leggi_file_test(master);
    // A question would be answered yes, so the untouched file shows that the changed workbook is
    // noticed earlier, not that the user refused.
    porte.messaggi().risposta_predefinita = true;
    const std::optional<StatoStrumento> stato = conferma_prezzi(ris, {}, {}, "f.xlsx");
    ASSERT_TRUE(stato);
    EXPECT_TRUE(stato->concluso);
    EXPECT_EQ(stato->testo, MESSAGGIO_LISTINO_CAMBIATO);
    EXPECT_TRUE(domande().isEmpty());
    EXPECT_EQ(leggi_file_test(master), prima);
    EXPECT_TRUE(carica_registro_azioni().empty());
}

TEST_F(AggiornaPrezzi, BackupFallitoFermaLaCopia) {
    const RisultatoPrezziBase ris = prepara_prova();
    // The folder has to go first, or the file could not take its name.
    QDir(radice.filePath("Backup")).removeRecursively();
    scrivi_file_test(radice.filePath("Backup"), "x"); // a file where the folder should be
    const QByteArray prima = leggi_file_test(master);
    porte.messaggi().risposta_predefinita = true;
    EXPECT_FALSE(conferma_prezzi(ris, {}, {}, "f.xlsx"));
    const std::vector<EventoRegistro> errori = porte.messaggi().di("showerror");
    ASSERT_EQ(errori.size(), 1u);
    EXPECT_EQ(errori[0].titolo, "Errore di Scrittura");
    // Only the opening is compared, because the technical detail depends on the system.
    EXPECT_TRUE(errori[0].messaggio.startsWith("Impossibile aggiornare il listino.\nDettaglio "
                                               "tecnico: "));
    // The backup comes before the write and the log entry, so its failure must leave both the
    // workbook and the log as they were.
    EXPECT_EQ(leggi_file_test(master), prima);
    EXPECT_TRUE(carica_registro_azioni().empty());
}

TEST_F(AggiornaPrezzi, SaltatiEMessaggioFatto) {
    // The counts go by position. A 0 and a missing count are both left out, so 3, 1 and 2 give
    // three parts, and no counts at all give no text.
    EXPECT_EQ(dettaglio_saltati({}), "");
    EXPECT_EQ(dettaglio_saltati({3, 0, 1, std::nullopt, 2}),
              " (Saltati: 3 già presenti, 1 senza barcode, 2 di marchi non scelti)");

    EXPECT_TRUE(messaggio_fatto("Fatto.").startsWith("Fatto.\nQuando hai finito"));
    // The use is looked up at each call: the same text loses its hint as soon as the setting
    // changes.
    aggiorna_config([](Config& c) { c["uso"] = a_json(USO_STANDALONE); });
    EXPECT_EQ(messaggio_fatto("Fatto."), "Fatto.");
}
