/*
 * Builds supplier price lists as real workbooks in a temporary folder and checks how their rows
 * become new products of the working workbook. The choices in the fixture become a context, a
 * prepara_ call filters the rows, and a scrivi_ call numbers them and writes a trial copy. From
 * there a new list is saved at once by salva_nuovo, while an update list goes through a question
 * in conferma_accodamento. Both compare the workbook with its state at the time of the trial, so
 * that order of calls matters. The last tests cover what surrounds this path: preview texts,
 * per-product cards, remembered supplier columns, VAT rates and odd characters.
 */
#include "cassa/registro_azioni.h"
#include "catalogo/anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "listini/profili_fornitori.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/libro.h"
#include "strumenti/nuovo_listino.h"
#include "supporto/ambiente_test.h"
#include "supporto/anagrafiche_prova.h"
#include "supporto/listino_prova.h"
#include "supporto/porte_finte.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A supplier list on sheet "Listino": description, price, VAT, barcode, department.
QString scrivi_fornitore_nuovo(const QString& percorso,
                               const std::vector<std::vector<Valore>>& righe) {
    Libro wb = nuovo_libro({"Listino"});
    Foglio& f = wb.foglio(0);
    const QStringList titoli{"Descrizione", "Prezzo", "IVA", "EAN", "Reparto"};
    for (int c = 0; c < titoli.size(); ++c) {
        f.imposta(1, c + 1, Valore(titoli.at(c)));
    }
    // Data index 0 lands on row 2, below the titles. A row may be shorter than the title list: its
    // missing trailing cells are simply not written, which is how most tests leave out the
    // department.
    for (int r = 0; r < static_cast<int>(righe.size()); ++r) {
        for (int c = 0; c < static_cast<int>(righe[r].size()); ++c) {
            const Valore& v = righe[r][c];
            // Index 3 is the barcode column. A text value there goes through the explicit text
            // setter, while prices such as "1,50" and numbers take the general one.
            if (c == 3 && v.e_testo()) {
                f.imposta_testo(r + 2, c + 1, v.testo());
            } else {
                f.imposta(r + 2, c + 1, v);
            }
        }
    }
    salva_libro(wb, percorso);
    return percorso;
}

// Column 1 is the ID, 2 the description, 29 the barcode. An empty barcode adds no cell at all, so
// the product counts as having none.
CelleProdotto prodotto_nuovo_listino(const QString& id, const QString& barcode = {}) {
    CelleProdotto p{{1, Valore(id)}, {2, Valore("Vecchio " + id)}};
    if (!barcode.isEmpty()) {
        p[29] = Valore(barcode);
    }
    return p;
}

// Reads the IDs from row 2 up to, but not including, the first free row, so the length of the
// result is also the number of products. The workbook must have a "Prodotti" sheet.
QStringList colonna_a(const QString& percorso) {
    Libro wb = apri_libro(percorso);
    const Foglio* ws = wb.cerca_foglio("Prodotti");
    QStringList ids;
    for (int r = 2; r < prossima_riga_libera(*ws); ++r) {
        ids << testo_valore(ws->valore(r, 1));
    }
    return ids;
}

// Gives each test its own master folder, sample registries and a complete set of choices in s. A
// test changes the fields it is about and then calls contesto() again, because a context is built
// from s and the configuration at that moment.
class NuovoListino : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        // Nothing creates this file in the temporary folder, so workbooks are built without a
        // template.
        imposta_template_per_test(radice.filePath("nessun_modello.xlsx"));
        // The folder has to be in the configuration before the structure is created, since that
        // call takes no path of its own.
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
            c["gestione_id"] = true;
        });
        assicura_struttura_listino_generale();
        // Only the path is set here. The workbook does not exist until a test writes it or a save
        // creates it.
        master = radice.filePath("Master/Cassa.xlsx");
        pubblica_anagrafiche(negozio_prova());
        listino = radice.filePath("fornitore.xlsx");

        s.percorso = listino;
        s.foglio = "Listino";
        s.iva_testo = "IVA";
        // These indices count from 0 and follow the titles written by scrivi_fornitore_nuovo,
        // while cells on a sheet count from 1.
        s.idx_d = 0;
        s.idx_p = 1;
        s.idx_i = 2;
        s.idx_b = 3;
        s.nome_forn = "Bellari";
        s.prefisso = "BL";
        s.modo_r = MODO_NEL_FILE;
        s.usa_mappa = true;
        // The rate read from a row selects the entry, and the part before the dot is the
        // department code: a row with VAT 22 ends up in AN22, one with 10 in C10.
        s.mappa_iva = {{"22", "AN22 · Alimentari 22%"}, {"10", "C10 · Cosmesi 10%"}};
        s.modo_c = MODO_PER_TUTTI;
        // This entry stands for no category chosen. It does no harm while departments come from
        // the VAT map, but it stops the per-product cards with a warning.
        s.categoria = "Scegli...";
        s.modo_m = MODO_PER_TUTTI;
        s.marchio = "Bellari";
    }
    void TearDown() override {
        imposta_template_per_test({});
        ripristina_stato_condiviso();
    }

    // Builds the context for a new list, or for an update list when nuovo is false. An unexpected
    // warning fails the test with its text, and an empty context is returned so that the caller
    // has no empty optional to read.
    ContestoStrumento contesto(bool nuovo = true) {
        auto [avviso, ctx] = costruisci(s, nuovo);
        EXPECT_FALSE(avviso) << (avviso ? avviso->second.toStdString() : std::string());
        return ctx.value_or(ContestoStrumento{});
    }

    // Five products with VAT 22 or 10 and their barcodes.
    void cinque_prodotti() {
        // The rates arrive as numbers, as "22%" and as "10,00". They must all be reduced to the
        // map keys "22" and "10", or fewer than five products would be numbered.
        scrivi_fornitore_nuovo(listino, {{"Uno", "1,50", 22, "8000000000011"},
                                         {"Due", "2", 10, "8000000000028"},
                                         {"Tre", "3", "22%", "8000000000035"},
                                         {"Quattro", "4", "10,00", "8000000000042"},
                                         {"Cinque", "5", 22, "8000000000059"}});
    }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    // The folder is deleted with the fixture object, which happens after TearDown has run.
    QTemporaryDir radice;
    QString master;
    QString listino;
    ScelteStrumento s;
    OrologioFisso orologio{QDateTime(QDate(2026, 10, 24), QTime(10, 15, 0))};
};

} // namespace

TEST_F(NuovoListino, IdDopoIlPiuAltoDelPrefissoESenzaIvaNessunNumero) {
    // Case and the space before the number do not matter, so "bl 7" and "BL12" count for the
    // prefix BL and the highest number is 12. "BLX 40" has another prefix; if it counted, the next
    // ID would be BL 41 instead of BL 13.
    scrivi_listino_prova(master,
                         {prodotto_nuovo_listino("BL 1"), prodotto_nuovo_listino("bl 7"),
                          prodotto_nuovo_listino("BL12"), prodotto_nuovo_listino("BLX 40")});
    scrivi_fornitore_nuovo(listino, {{"Crema", "12,5", 22, "8000000000011"},
                                     {"Senza IVA", "3", Valore(), "8000000000028"},
                                     {"Siero", "9,90", 10, "8000000000035"}});
    const ContestoStrumento ctx = contesto();
    const PreparazioneNuovo prep = prepara_nuovo(ctx);
    // The row without VAT passes the filter and is counted apart by senza_iva. It is dropped only
    // when the rows are written, and it uses up no number: the third row gets BL 14, not BL 15.
    ASSERT_EQ(prep.fr.da_inserire.size(), 3u);
    EXPECT_EQ(prep.fr.n_gia, 0);
    EXPECT_EQ(senza_iva(ctx, prep.fr.da_inserire), 1);

    const RisultatoNuovo ris = scrivi_nuovo(ctx, prep.fr, {});
    EXPECT_TRUE(ris.esisteva);
    EXPECT_EQ(ris.scrittura.ids, (QStringList{"BL 13", "BL 14"}));
    ASSERT_EQ(ris.scrittura.scarti.size(), 1u);
    EXPECT_EQ(ris.scrittura.scarti[0],
              (RigaScartata{"Senza IVA", "senza IVA, non posso associare un reparto"}));
    EXPECT_EQ(ris.scrittura.combinazioni_reparto, (QSet<QString>{"AN22", "C10"}));
    EXPECT_EQ(QFileInfo(ris.scrittura.temp.temp).fileName(), NOME_TEMP_NUOVO);
    // The trial holds the new rows after the old ones; the workbook is untouched.
    EXPECT_EQ(colonna_a(ris.scrittura.temp.temp),
              (QStringList{"BL 1", "bl 7", "BL12", "BLX 40", "BL 13", "BL 14"}));
    EXPECT_EQ(colonna_a(master).size(), 4);
    Libro prova = apri_libro(ris.scrittura.temp.temp);
    const Foglio* p = prova.cerca_foglio("Prodotti");
    // Row 7 is the second new product: one title row, four old products, then "Crema" on row 6 and
    // "Siero" here. Its rate of 10 gives department C10.
    EXPECT_EQ(p->valore(7, 13), Valore("C10"));
    EXPECT_EQ(p->valore(7, 14), Valore("C")); // the department's category
    // The registry sheets the workbook lacked are added.
    EXPECT_NE(prova.cerca_foglio("Reparti"), nullptr);
    EXPECT_NE(prova.cerca_foglio("Categorie"), nullptr);

    // Without ID management the supplier name is the prefix, whatever was typed.
    aggiorna_config([](Config& c) { c["gestione_id"] = false; });
    // The context must be rebuilt to pick up the changed setting, while the filtered rows can be
    // reused. No existing ID starts with the supplier's name, so the count begins at 1.
    const RisultatoNuovo senza = scrivi_nuovo(contesto(), prep.fr, {});
    EXPECT_EQ(senza.scrittura.ids, (QStringList{"Bellari 1", "Bellari 2"}));
}

TEST_F(NuovoListino, SenzaListinoDiLavoroLaCopiaLoCreaPoiNeFaIlBackup) {
    cinque_prodotti();
    ASSERT_FALSE(QFileInfo::exists(master));
    const ContestoStrumento ctx = contesto();
    const PreparazioneNuovo prep = prepara_nuovo(ctx);
    // With no workbook to extend, the trial is a complete new one and numbering starts at 1. The
    // workbook itself appears only when salva_nuovo runs.
    const RisultatoNuovo ris = scrivi_nuovo(ctx, prep.fr, {});
    EXPECT_FALSE(ris.esisteva);
    EXPECT_EQ(ris.scrittura.ids, (QStringList{"BL 1", "BL 2", "BL 3", "BL 4", "BL 5"}));
    {
        Libro prova = apri_libro(ris.scrittura.temp.temp);
        ASSERT_NE(prova.cerca_foglio("Prodotti"), nullptr);
        EXPECT_NE(prova.cerca_foglio("Aliquote IVA"), nullptr);
        const Foglio& p = *prova.cerca_foglio("Prodotti");
        EXPECT_EQ(testo_valore(p.valore(1, 1)), intestazione_prodotti().value(0));
        EXPECT_EQ(p.valore(2, 1), Valore("BL 1"));
    }
    EXPECT_FALSE(QFileInfo::exists(master));

    // The second of five unticked: four products, IDs 1, 3, 4, 5 of the run.
    const auto [restano, ids] = applica_esclusi_prodotti(
        ris.scrittura.temp.temp, ris.scrittura.inseriti, {1}, ris.scrittura.ids);
    EXPECT_EQ(restano, 4);
    EXPECT_EQ(ids, (QStringList{"BL 1", "BL 3", "BL 4", "BL 5"}));

    // An empty optional would mean that nothing was saved. A present but empty text means saved
    // with no remark, and a non-empty one means saved with something to report.
    const std::optional<QString> avviso =
        salva_nuovo(ris.scrittura.temp, ris.esisteva, ids, "fornitore.xlsx", restano, {});
    ASSERT_TRUE(avviso);
    EXPECT_TRUE(avviso->isEmpty());
    EXPECT_EQ(colonna_a(master), ids);
    // No workbook existed before this save, so the backup can only hold the one just created.
    EXPECT_EQ(elenco_backup_listino().size(), 1);
    const std::vector<Azione> log = carica_registro_azioni();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].titolo, "Aggiunti 4 prodotti");
    EXPECT_EQ(log[0].dettaglio, "da fornitore.xlsx");
    EXPECT_EQ(log[0].tipo, "aggiunti");
    const auto info = porte.messaggi().di("showinfo");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].messaggio,
              "Aggiunti 4 prodotti in Cassa.xlsx.\nQuando hai finito, apri «Esporta per Cassa in "
              "Cloud» per i file da caricare in cassa.");
}

TEST_F(NuovoListino, BackupMancato) {
    cinque_prodotti();
    // A file where the Backup folder should be: no dated copy can be made.
    QDir(radice.filePath("Backup")).removeRecursively();
    scrivi_file_test(radice.filePath("Backup"), "occupato");

    // The copy created the workbook: it stays, and the status says the backup failed.
    ContestoStrumento ctx = contesto();
    RisultatoNuovo ris = scrivi_nuovo(ctx, prepara_nuovo(ctx).fr, {});
    // The false says that there was no workbook at the time of the trial. There is nothing to
    // protect then, so the save comes first and a failed backup becomes a returned notice instead
    // of an error.
    const std::optional<QString> avviso =
        salva_nuovo(ris.scrittura.temp, false, ris.scrittura.ids, {}, ris.scrittura.inseriti, {});
    EXPECT_EQ(avviso, AVVISO_BACKUP_NUOVO);
    EXPECT_EQ(colonna_a(master).size(), 5);

    // An existing workbook is not replaced without its backup.
    s.prefisso = "ZZ";
    ctx = contesto();
    ris = scrivi_nuovo(ctx, prepara_nuovo(ctx).fr, {});
    const QByteArray prima = leggi_file_test(master);
    // With true the backup must succeed before the workbook is replaced. The exception leaves the
    // file unchanged byte for byte.
    EXPECT_THROW(
        salva_nuovo(ris.scrittura.temp, true, ris.scrittura.ids, {}, ris.scrittura.inseriti, {}),
        ErroreBackup);
    EXPECT_EQ(leggi_file_test(master), prima);

    // The update list's confirmation says so itself and leaves the workbook.
    ctx = contesto(false);
    const RisultatoAccodamento acc = scrivi_accodamento(ctx, prepara_accodamento(ctx), {});
    // The question is answered with Yes, so the false below comes from the failed backup. Here the
    // error is shown in a dialog and does not reach the caller as an exception.
    porte.messaggi().risposte = {true};
    EXPECT_FALSE(conferma_accodamento(acc.temp, acc.ids, {}));
    EXPECT_EQ(leggi_file_test(master), prima);
    const auto errori = porte.messaggi().di("showerror");
    ASSERT_EQ(errori.size(), 1u);
    EXPECT_EQ(errori[0].titolo, "Errore di Scrittura");
    EXPECT_TRUE(errori[0].messaggio.startsWith("Impossibile aggiornare il listino.\nDettaglio "
                                               "tecnico: "));
}

TEST_F(NuovoListino, ProvaSuperataNonSovrascriveIlListino) {
    cinque_prodotti();
    // New list: a workbook that appeared after the trial counts as changed.
    ContestoStrumento ctx = contesto();
    const RisultatoNuovo nuovo = scrivi_nuovo(ctx, prepara_nuovo(ctx).fr, {});
    scrivi_listino_prova(master, {prodotto_nuovo_listino("A1")});
    // The trial recorded that no workbook existed, and now there is one. Going on would replace
    // product A1, so the save warns and returns an empty optional.
    EXPECT_FALSE(salva_nuovo(nuovo.scrittura.temp, nuovo.esisteva, nuovo.scrittura.ids, {}, 5, {}));
    EXPECT_EQ(colonna_a(master), QStringList{"A1"});
    EXPECT_EQ(porte.messaggi().di("showwarning").back().messaggio, MESSAGGIO_LISTINO_CAMBIATO);

    // Update list: the workbook edited after the trial is left as it is.
    ctx = contesto(false);
    const RisultatoAccodamento acc = scrivi_accodamento(ctx, prepara_accodamento(ctx), {});
    ASSERT_EQ(acc.inseriti, 5);
    scrivi_listino_prova(master, {prodotto_nuovo_listino("A1"), prodotto_nuovo_listino("A2")});
    // A Yes is ready, so a refusal cannot be mistaken for the user's No.
    porte.messaggi().risposte = {true};
    EXPECT_FALSE(conferma_accodamento(acc.temp, acc.ids, "fornitore.xlsx"));
    EXPECT_EQ(colonna_a(master), (QStringList{"A1", "A2"}));
    EXPECT_TRUE(carica_registro_azioni().empty());
}

TEST_F(NuovoListino, ConfermaDellAccodamento) {
    scrivi_listino_prova(master, {prodotto_nuovo_listino("Bellari 3", "8000000000028")});
    // The barcodes already in use reach the filter through the published data. "Due" carries this
    // one and is left out, so four of the five products remain.
    DatiMaster d;
    d.codici_esclusione_barcode = {"8000000000028"};
    pubblica_dati_master(d);
    cinque_prodotti();
    const ContestoStrumento ctx = contesto(false);
    const PreparazioneAccodamento prep = prepara_accodamento(ctx);
    // An update list uses the supplier's name and a space as prefix, even though ID management is
    // on and "BL" was typed. After "Bellari 3" the numbers run from 4 to 7.
    EXPECT_EQ(prep.prefisso, "Bellari ");
    EXPECT_EQ(prep.filtro.gia_presenti, 1);
    const RisultatoAccodamento acc = scrivi_accodamento(ctx, prep, {});
    EXPECT_EQ(acc.ids, (QStringList{"Bellari 4", "Bellari 5", "Bellari 6", "Bellari 7"}));

    // "No" leaves everything as it was.
    porte.messaggi().risposte = {false};
    EXPECT_FALSE(conferma_accodamento(acc.temp, acc.ids, "fornitore.xlsx"));
    EXPECT_EQ(colonna_a(master).size(), 1);
    EXPECT_EQ(porte.messaggi().di("askyesno").back().messaggio,
              "Stai per aggiungere i prodotti nuovi a Cassa.xlsx.\n\nPrima ne salvo una copia di "
              "sicurezza datata in Backup.\n\nProcedo?");

    porte.messaggi().risposte = {true};
    EXPECT_TRUE(conferma_accodamento(acc.temp, acc.ids, "fornitore.xlsx"));
    EXPECT_EQ(colonna_a(master).size(), 5);
    EXPECT_EQ(elenco_backup_listino().size(), 1);
    ASSERT_EQ(carica_registro_azioni().size(), 1u);
    EXPECT_EQ(carica_registro_azioni()[0].titolo, "Aggiunti 4 prodotti");
    EXPECT_TRUE(porte.messaggi()
                    .di("showinfo")
                    .back()
                    .messaggio.startsWith("Listino aggiornato (Cassa.xlsx).\n"));
}

TEST_F(NuovoListino, ProdottiGiaPresentiContatiPrimaDiTutto) {
    // Neither the ID nor the description resembles the supplier's row; the barcode alone makes
    // "Due" count as already present.
    scrivi_listino_prova(master, {prodotto_nuovo_listino("X 1", "8000000000028")});
    DatiMaster d;
    d.codici_esclusione_barcode = {"8000000000028"};
    pubblica_dati_master(d);
    cinque_prodotti();
    const PreparazioneNuovo prep = prepara_nuovo(contesto());
    EXPECT_EQ(prep.fr.n_gia, 1);
    EXPECT_EQ(prep.fr.da_inserire.size(), 4u);
}

TEST_F(NuovoListino, RepartoDelFileSconosciutoScrittoComeLettoEAvvisato) {
    scrivi_fornitore_nuovo(listino, {{"Crema", "12,5", 22, "8000000000011", "AN22"},
                                     {"Tè", "3", 10, "8000000000028", "ZZ9"}});
    // Without the map the department is taken from column index 4 of the file, as it is written
    // there.
    s.usa_mappa = false;
    s.mappa_iva.clear();
    s.idx_r = 4;
    const ContestoStrumento ctx = contesto();
    const RisultatoNuovo ris = scrivi_nuovo(ctx, prepara_nuovo(ctx).fr, {});
    ASSERT_EQ(ris.scrittura.anteprima.size(), 2u);
    // Index 2 of a preview row is the department. An unknown code does not discard the product: it
    // is kept as read and named in the summary.
    EXPECT_EQ(ris.scrittura.anteprima[1][2], Valore("ZZ9"));
    const AnteprimaProdotti a = dati_anteprima_prodotti(
        "Anteprima nuovo listino", "Cassa.xlsx", ris.scrittura.anteprima, ris.scrittura.scarti,
        ris.scrittura.combinazioni_reparto, 0, 0, true);
    EXPECT_TRUE(a.riepilogo.contains("⚠ Reparti che non esistono ancora in Cassa in Cloud: ZZ9. "
                                     "Scegline uno sincronizzato prima di continuare."));
}

TEST(AnteprimaNuoviProdotti, RigheDaControllareERiepilogo) {
    ripristina_stato_condiviso();
    // Lays out the seven preview cells in column order. An empty barcode becomes an empty value
    // and not an empty text.
    const auto riga = [](const char* id, const char* desc, Valore prezzo, const char* barcode) {
        return RigaValori{Valore(id),
                          Valore(desc),
                          Valore("AN22"),
                          std::move(prezzo),
                          barcode[0] ? Valore(barcode) : Valore(),
                          Valore(),
                          Valore()};
    };
    // A 1 is the one row with nothing to check. A 2 and A 3 share barcode 222, A 4 has no barcode,
    // A 5 costs 0 and A 6 has no description.
    const std::vector<RigaValori> righe = {
        riga("A 1", "Buono", Valore(2.5), "111"),    riga("A 2", "Doppio", Valore(3), "222"),
        riga("A 3", "Doppio bis", Valore(3), "222"), riga("A 4", "Senza codice", Valore(1), ""),
        riga("A 5", "Gratis", Valore(0), "333"),     riga("A 6", "", Valore(4), "444"),
    };
    const std::vector<RigaScartata> scarti = {
        {"x", "senza prezzo valido"}, {"y", "fuori produzione"}, {"z", "senza prezzo valido"}};
    const AnteprimaProdotti a =
        dati_anteprima_prodotti("T", "Cassa.xlsx", righe, scarti, {"AN22"}, 7, 2, false);
    EXPECT_EQ(a.evidenzia, (std::vector<bool>{false, true, true, true, true, true}));
    // Discarded rows are grouped by reason. Barcode 222 counts once although two rows carry it,
    // and A 6 is highlighted without a summary line of its own.
    EXPECT_EQ(a.riepilogo,
              (QStringList{"Verranno inseriti 6 prodotti in «Cassa.xlsx».",
                           "Esclusi 7 prodotti di 2 marchi che non hai scelto.",
                           "Saltate 3 righe: 2 senza prezzo valido, 1 fuori produzione.",
                           "⚠ 1 prodotti senza barcode.",
                           "⚠ 1 barcode compaiono più volte nel listino (es. 222).",
                           "⚠ 1 prodotti con prezzo mancante o a zero.", CHIUSURA_ACCODAMENTO}));
    ASSERT_EQ(a.colonne.size(), 7u);
    EXPECT_EQ(a.colonne[0], (std::pair<QString, int>{"ID", 80}));
    // The new list saves at once: its closing line says so.
    const AnteprimaProdotti n =
        dati_anteprima_prodotti("T", "Cassa.xlsx", {righe[0]}, {}, {}, 0, 0, true);
    EXPECT_EQ(n.riepilogo,
              (QStringList{"Verranno inseriti 1 prodotti in «Cassa.xlsx».",
                           "Se è tutto corretto premi Continua: salvo subito i prodotti in "
                           "Cassa.xlsx e ne tengo una copia in Backup."}));
}

TEST_F(NuovoListino, SchedePerProdottoEIlLoroAvviso) {
    cinque_prodotti();
    s.usa_mappa = false;
    s.mappa_iva.clear();
    s.modo_r = MODO_PER_PRODOTTO;
    const ContestoStrumento senza_categoria = contesto();
    const PreparazioneNuovo prep = prepara_nuovo(senza_categoria);
    // Either the cards or a warning comes back. The filtered rows are reused for the three
    // attempts, since only the choices change between them.
    auto [schede, avviso] = schede_da_inserire(senza_categoria, prep.df, prep.fr.da_inserire);
    ASSERT_TRUE(avviso);
    EXPECT_EQ(avviso->second, "Scegli la categoria da dare a tutti i prodotti.\nPoi, per ogni "
                              "prodotto, sceglierai solo il Reparto/IVA.");

    s.categoria = "Z · Vuota"; // a category without departments
    std::tie(schede, avviso) = schede_da_inserire(contesto(), prep.df, prep.fr.da_inserire);
    ASSERT_TRUE(avviso);
    EXPECT_TRUE(avviso->second.startsWith("Per questa categoria non c'è nessun Reparto/IVA"));

    s.categoria = "AN · Alimentari";
    s.modo_m = MODO_PER_PRODOTTO;
    std::tie(schede, avviso) = schede_da_inserire(contesto(), prep.df, prep.fr.da_inserire);
    ASSERT_FALSE(avviso);
    ASSERT_EQ(schede->size(), 5u);
    // The cards ask for what is not fixed for the whole list: the department and, now, the brand.
    // The category applies to all products, so it is passed along as the code before the dot.
    EXPECT_EQ((*schede)[1].campi, (QStringList{"reparto", "marchio"}));
    EXPECT_EQ((*schede)[1].categoria, "AN");
    EXPECT_EQ((*schede)[0].prezzo, "1,50 €");
}

TEST_F(NuovoListino, MemoriaDelFornitore) {
    const QStringList titoli{"Descrizione", "Prezzo", "Unnamed: 2", "EAN"};
    ImpostazioniProfilo prima;
    prima.prefisso = "BL";
    prima.moltiplicatore = "2,5";
    // The lookup key ignores case and repeated spaces, so "bellari srl" finds this entry. The
    // stored name loses only its outer spaces.
    ASSERT_TRUE(ricorda_fornitore(
        "  Bellari   Srl ", titoli,
        {{"desc", 0}, {"prezzo", 1}, {"iva", 2}, {"barcode", 3}, {"costo", 9}}, prima));
    std::optional<ProfiloFornitore> p = cerca_profilo("bellari srl");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->nome, "Bellari   Srl");
    EXPECT_EQ(profili_fornitori().contains("bellari srl"), true);
    // The profile keeps the column's title and not its position: index 3 is stored as "EAN".
    ASSERT_TRUE(p->colonne.trova("barcode"));
    EXPECT_EQ(*p->colonne.trova("barcode"), "EAN");
    EXPECT_FALSE(p->colonne.contiene("iva"));   // an untitled column
    EXPECT_FALSE(p->colonne.contiene("costo")); // beyond the titles
    EXPECT_EQ(p->moltiplicatore, "2,5");

    // The second save replaces the whole entry.
    ImpostazioniProfilo seconda;
    seconda.prefisso = "BL";
    ASSERT_TRUE(ricorda_fornitore("Bellari Srl", titoli, {{"desc", 0}}, seconda));
    p = cerca_profilo("Bellari Srl");
    EXPECT_TRUE(p->moltiplicatore.isEmpty());
    EXPECT_FALSE(p->colonne.contiene("barcode"));
    // No titles, or no name: nothing is remembered.
    EXPECT_FALSE(ricorda_fornitore("Altro", {}, {{"desc", 0}}, seconda));
    EXPECT_FALSE(ricorda_fornitore("   ", titoli, {{"desc", 0}}, seconda));
}

TEST_F(NuovoListino, AliquoteDelFileEMemoriaPerFileCambiato) {
    scrivi_fornitore_nuovo(listino, {{"A", 1, 22},
                                     {"B", 1, "10%"},
                                     {"C", 1, "22,00"},
                                     {"D", 1, Valore()},
                                     {"E", 1, 0.04},
                                     {"F", 1, "22.0"}});
    // Each rate is listed once, in order of first appearance: "22,00" and "22.0" are the same as
    // 22, the empty cell is skipped, and 0.04 is read as a fraction, giving 4.
    EXPECT_EQ(aliquote_nel_file(listino, "Listino", 0, 2), (QStringList{"22", "10", "4"}));
    // A column, sheet or path that does not exist gives an empty list and no error.
    EXPECT_TRUE(aliquote_nel_file(listino, "Listino", 0, 9).isEmpty());
    EXPECT_TRUE(aliquote_nel_file(listino, "Manca", 0, 2).isEmpty());
    EXPECT_TRUE(aliquote_nel_file({}, "Listino", 0, 2).isEmpty());

    MemoriaAliquote memoria;
    EXPECT_EQ(memoria.aliquote(listino, "Listino", 0, 2), (QStringList{"22", "10", "4"}));
    // The same file edited on disk is read again.
    scrivi_fornitore_nuovo(listino, {{"A", 1, 5}});
    // Two quick writes can carry the same file time. Moving it makes the change visible without
    // waiting.
    sposta_orario(listino, 5);
    EXPECT_EQ(memoria.aliquote(listino, "Listino", 0, 2), QStringList{"5"});
}

TEST_F(NuovoListino, RiepilogoDeiCaratteriDiUnaColonna) {
    scrivi_fornitore_nuovo(
        listino,
        {{"Crema “bio”", 1}, {"nan", 1}, {"None", 1}, {"Gel", 1}, {QString("Olio\u00A0extra"), 1}});
    // "-" is not the name of a sheet in this file, and the description column is still read. The
    // two rows counted are the one with curly quotes and the one with the no-break space; "nan",
    // "None" and "Gel" add nothing.
    const std::optional<RiepilogoCaratteri> r = riepilogo_descrizione(listino, "-", 0, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->n, 2);
    // The price column holds plain numbers and index -1 is no column, so neither has a summary.
    EXPECT_FALSE(riepilogo_descrizione(listino, "Listino", 0, 1));
    EXPECT_FALSE(riepilogo_descrizione(listino, "Listino", 0, -1));
}
