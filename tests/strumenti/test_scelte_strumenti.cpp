/*
 * Checks how costruisci turns the choices made for a price list into either a context or an error
 * holding a title and a text. The fixture publishes a small set of registries, links a temporary
 * folder and writes a working workbook there. Each test starts from choices that pass and changes
 * a few fields, so the outcome can be traced to that change. The flag given to costruisci selects
 * between a new list (true) and an update (false).
 */
#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "strumenti/scelte_strumenti.h"
#include "supporto/ambiente_test.h"
#include "supporto/listino_prova.h"
#include "supporto/porte_finte.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Pairs titles and values by position. The loop follows colonne and indexes valori unchecked, so a
// row needs at least one value per title.
RigaAnagrafica riga_scelte(const QStringList& colonne, const std::vector<Valore>& valori) {
    RigaAnagrafica r;
    for (int i = 0; i < colonne.size(); ++i) {
        r.imposta(colonne.at(i), valori[static_cast<std::size_t>(i)]);
    }
    return r;
}

Anagrafiche negozio_scelte() {
    Anagrafiche a;
    const QStringList iva = {"ID", "Descrizione", "Tasso %"};
    a.fogli.imposta("Aliquote IVA",
                    FoglioAnagrafica{iva, {riga_scelte(iva, {"v22", "Ordinaria", 22})}});
    const QStringList cat = {"ID", "Descrizione"};
    a.fogli.imposta("Categorie", FoglioAnagrafica{cat, {riga_scelte(cat, {"AN", "Alimentari"})}});
    const QStringList rep = {"ID", "Descrizione", "Aliquota IVA"};
    // The department points to its VAT row by ID: AN22 holds v22, which is the 22 % row above.
    a.fogli.imposta("Reparti",
                    FoglioAnagrafica{rep, {riga_scelte(rep, {"AN22", "Alimentari 22%", "v22"})}});
    return a;
}

// Choices that pass for both tools: description, price, barcode; everything given for all.
ScelteStrumento scelte_buone() {
    ScelteStrumento s;
    s.percorso = "/tmp/listino.xlsx";
    s.foglio = "Listino";
    // Column indices count from 0, and -1 means that no column is chosen.
    s.idx_d = 1;
    s.idx_p = 3;
    s.idx_b = 2;
    s.idx_m = 4;
    // The spaces around the name are deliberate: the context is expected to hold "Corvessa"
    // without them.
    s.nome_forn = " Corvessa ";
    s.modo_r = MODO_PER_TUTTI;
    s.reparto = "AN22";
    s.modo_c = MODO_PER_TUTTI;
    s.categoria = "AN";
    s.modo_m = MODO_PER_TUTTI;
    s.marchio = "Bio";
    s.modo_prezzo = "Moltiplicatore";
    return s;
}

class ScelteStrumenti : public ::testing::Test {
protected:
    // The fixture's members are built before this runs, so the data folder is already the
    // temporary one when the configuration is changed.
    void SetUp() override {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        pubblica_anagrafiche(negozio_scelte());
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
        });
        assicura_struttura_listino_generale();
        // A workbook without products is enough, but it has to exist: an update stops early when
        // it is missing.
        scrivi_listino_prova(radice.filePath("Master/Cassa.xlsx"), {});
    }
    // Registries and shared state outlive the fixture object, so they are reset here to keep them
    // from reaching the next test in the same process.
    void TearDown() override {
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }
    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
};

} // namespace

TEST_F(ScelteStrumenti, ContestoDelleDueListe) {
    for (const bool nuovo : {true, false}) {
        auto [errore, ctx] = costruisci(scelte_buone(), nuovo);
        // The message dereferences errore, which works because it is evaluated only when the
        // assertion fails, that is, when an error is present.
        ASSERT_FALSE(errore) << errore->second.toStdString();
        ASSERT_TRUE(ctx);
        EXPECT_EQ(ctx->nome_forn, "Corvessa");
        EXPECT_EQ(ctx->prefisso_scelto, "Corvessa");
        EXPECT_EQ(ctx->id_reparto, "AN22");
        EXPECT_EQ(ctx->codice_cat, "AN");
        EXPECT_EQ(ctx->cat_id_tutti, "AN");
        EXPECT_EQ(ctx->idx_m, -1); // the brand is given for all
        EXPECT_EQ(ctx->marchio_default, "Bio");
        EXPECT_EQ(ctx->chiave, CHIAVE_BARCODE);
        EXPECT_EQ(ctx->modo_prezzo, "moltiplicatore");
        EXPECT_EQ(ctx->arrotondamento_modo, "variabile");
        EXPECT_FALSE(ctx->marchi_ok);
        EXPECT_EQ(ctx->master, radice.filePath("Master/Cassa.xlsx"));
    }
    // Here the brand comes from the file, so column 4 is kept, while column 5 for VAT is dropped
    // to -1 with a fixed VAT chosen. The decimal comma is accepted too: "2,5" becomes 2.5.
    ScelteStrumento s = scelte_buone();
    s.iva_testo = "IVA fissa 22%";
    s.idx_i = 5;
    s.modo_m = MODO_NEL_FILE;
    s.marchi_ok = QSet<QString>{"bio"};
    s.molt_testo = "2,5";
    auto [errore, ctx] = costruisci(s, false);
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ctx->idx_i, -1);
    EXPECT_EQ(ctx->idx_m, 4);
    EXPECT_TRUE(ctx->marchio_dal_file);
    EXPECT_EQ(ctx->marchi_ok, QSet<QString>{"bio"});
    EXPECT_EQ(ctx->molt, 2.5);
}

TEST_F(ScelteStrumenti, PrimoProblemaTrovato) {
    // One wrong set of choices: cambia spoils a fresh copy of the good ones, and testo is the
    // exact message expected for it.
    struct Caso {
        const char* nome;
        std::function<void(ScelteStrumento&)> cambia;
        bool nuovo;
        QString testo;
    };
    const std::vector<Caso> casi = {
        {"margine 100",
         [](ScelteStrumento& s) {
             // The limit itself is refused: a margin of 50 doubles the cost, 1 / (1 - 0.50) = 2,
             // while 100 would divide by zero.
             s.molt_testo = "100";
             s.modo_prezzo = "Margine %";
         },
         true, "Il margine deve essere tra 0 e 100, esclusi. Es. 50."},
        {"zero", [](ScelteStrumento& s) { s.molt_testo = "0"; }, false,
         "Scrivi un numero maggiore di zero: per il moltiplicatore, es. 2; per il margine, es. 50 "
         "(il doppio del costo)."},
        {"abc", [](ScelteStrumento& s) { s.molt_testo = "abc"; }, true,
         "Scrivi un numero maggiore di zero: per il moltiplicatore, es. 2; per il margine, es. 50 "
         "(il doppio del costo)."},
        {"senza fornitore",
         [](ScelteStrumento& s) {
             // Two mistakes at once fix the order of the checks: the blank supplier name is
             // reported before the unreadable multiplier.
             s.nome_forn = " ";
             s.molt_testo = "abc";
         },
         true,
         "Scrivi il nome del fornitore (per esempio Verdalis).\nCosì la prossima volta ritrovo "
         "subito le impostazioni di questo listino."},
        {"senza prezzo né costo", [](ScelteStrumento& s) { s.idx_p = -1; }, false,
         "Mancano queste informazioni. Scegli la colonna giusta nei menu:\n\n• il «Prezzo di "
         "vendita» (se nel listino c'è solo il costo: in «Altre opzioni» scegli il «Costo di "
         "acquisto» e scrivi il moltiplicatore, es. 2, oppure il margine, es. 50)\n• l'«IVA» (se "
         "è uguale per tutti, scegli «IVA fissa…» in fondo al menu)"},
        {"minsan", [](ScelteStrumento& s) { s.chiave = CHIAVE_MINSAN; }, false,
         "Hai scelto di riconoscere i prodotti tramite il Codice Minsan, ma in questo file non "
         "trovo la colonna.\nIl titolo deve contenere Minsan o Paraf, oppure cambia il metodo in "
         "«Riconosco i prodotti che hai già con»."},
        {"marchio segnaposto", [](ScelteStrumento& s) { s.marchio = NUOVO_MARCHIO; }, true,
         "Scegli il Tag 1 da dare a tutti i prodotti, oppure «Nel file» se è già scritto nel "
         "listino, oppure «Imposta per ogni prodotto»."},
        {"reparto", [](ScelteStrumento& s) { s.reparto = "Scegli..."; }, false,
         "Scegli il reparto da dare ai prodotti, oppure «Nel file» se c'è la colonna IVA o "
         "Reparto."},
        {"mappa IVA",
         [](ScelteStrumento& s) {
             // Only the rate still on the placeholder is named: 22 has its department, so the
             // message asks for 10.
             s.usa_mappa = true;
             s.mappa_iva = {{"22", "AN22"}, {"10", "Scegli..."}};
         },
         true, "Scegli il reparto per l'IVA 10%."},
        {"senza barcode",
         [](ScelteStrumento& s) {
             // Products are recognised by supplier code, with its column at 0, so the missing
             // barcode column matters only because of the request to skip products without one.
             s.ignora_barcode = true;
             s.idx_b = -1;
             s.idx_c = 0;
             s.chiave = CHIAVE_CODICE_FORNITORE;
         },
         false,
         "Hai scelto di saltare i prodotti senza barcode, ma non hai indicato la colonna del "
         "barcode.\nScegli la colonna del barcode oppure togli la spunta in «Altre opzioni»."},
    };
    for (const Caso& c : casi) {
        ScelteStrumento s = scelte_buone();
        c.cambia(s);
        auto [errore, ctx] = costruisci(s, c.nuovo);
        // Stops the test here if no error came back, since the next lines dereference it.
        ASSERT_TRUE(errore) << c.nome;
        EXPECT_EQ(errore->first, "Attenzione") << c.nome;
        EXPECT_EQ(errore->second, c.testo) << c.nome;
        EXPECT_FALSE(ctx) << c.nome;
    }
    // Counterpart of the case with margin 100: 50 lies inside the limits and gives no error.
    ScelteStrumento s = scelte_buone();
    s.molt_testo = "50";
    s.modo_prezzo = "Margine %";
    EXPECT_FALSE(costruisci(s, true).first);
}

TEST_F(ScelteStrumenti, AggiornaSenzaListinoGiaAvvisato) {
    // With the workbook gone, the bad multiplier and empty supplier set below go unreported: the
    // update checks the workbook first. The user has already been told through one message, so the
    // returned error is only the marker GIA_AVVISATO.
    QFile::remove(radice.filePath("Master/Cassa.xlsx"));
    ScelteStrumento s = scelte_buone();
    s.molt_testo = "abc";
    s.nome_forn.clear();
    auto [errore, ctx] = costruisci(s, false);
    ASSERT_TRUE(errore);
    EXPECT_EQ(*errore, GIA_AVVISATO);
    EXPECT_EQ(porte.messaggi().eventi.size(), 1u);
    // The new list needs no working workbook, only the linked folder.
    EXPECT_TRUE(costruisci(scelte_buone(), true).second);
    // Without a linked folder even a new list is refused, this time with an error of its own.
    aggiorna_config([](Config& c) { c["cartella_master"] = a_json(QString()); });
    EXPECT_EQ(costruisci(scelte_buone(), true).first->first, "Cartella di Velmora");
}
