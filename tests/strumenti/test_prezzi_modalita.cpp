/*
 * Checks how the prices of a promotion file are written into one of the additional price columns
 * of the working workbook. A job matches the file's codes with the products, writes a trial copy
 * and returns a result holding the new prices, the cells to empty and the counts. The preview is
 * computed from that result, and its rows can be unticked. The same result then goes either to
 * esporta_promo_subito, which leaves the workbook alone, or to conferma_promo, which asks, makes a
 * backup, writes and logs. A result is valid for the workbook as it was when the job ran; after a
 * change the confirmation refuses it.
 */
#include "cassa/registro_azioni.h"
#include "catalogo/archivio_anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/copia_prova.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "piattaforma/guasti.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/libro.h"
#include "strumenti/prezzi_modalita.h"
#include "supporto/ambiente_test.h"
#include "supporto/apritore_finto.h"
#include "supporto/listino_prova.h"
#include "supporto/porte_finte.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// A product row: ID, description, base price, "Prezzo 2", barcode, supplier code, brand.
CelleProdotto prodotto_promo(const QString& id, Valore prezzo_2, const QString& barcode,
                             const QString& codforn, const QString& marchio) {
    // Column 22 is the base price, 10 for every product here, and 23 is "Prezzo 2". Columns 29, 42
    // and 44 hold barcode, supplier code and brand, and get no cell when the text is empty.
    CelleProdotto c{{1, Valore(id)},
                    {2, Valore(QStringLiteral("Prodotto ") + id)},
                    {22, Valore(10)},
                    {23, std::move(prezzo_2)}};
    if (!barcode.isEmpty()) {
        c[29] = Valore(barcode);
    }
    if (!codforn.isEmpty()) {
        c[42] = Valore(codforn);
    }
    if (!marchio.isEmpty()) {
        c[44] = Valore(marchio);
    }
    return c;
}

// A promotion file on sheet "Promo": EAN, supplier code, price; titles in row 1.
QString scrivi_promo(const QString& percorso, const std::vector<std::array<QString, 3>>& righe) {
    Libro wb = nuovo_libro({"Promo"});
    Foglio& ws = wb.foglio(0);
    ws.imposta(1, 1, QStringLiteral("EAN"));
    ws.imposta(1, 2, QStringLiteral("Codice"));
    ws.imposta(1, 3, QStringLiteral("Prezzo promo"));
    int r = 2;
    for (const auto& riga : righe) {
        for (int c = 0; c < 3; ++c) {
            // An empty text leaves the cell unwritten, so a row can have one code without the
            // other. The prices are stored as text too, which means the job has to read "5,00" as
            // a number.
            if (!riga[static_cast<std::size_t>(c)].isEmpty()) {
                ws.imposta_testo(r, c + 1, riga[static_cast<std::size_t>(c)]);
            }
        }
        ++r;
    }
    wb.scrivi_su(percorso);
    return percorso;
}

// Opens the file again on every call, so it sees what is on disk at that moment. The "Prodotti"
// sheet must exist.
Valore cella_libro(const QString& percorso, int riga, int colonna) {
    Libro wb = apri_libro(percorso);
    return wb.cerca_foglio("Prodotti")->valore(riga, colonna);
}

// The order is the priority: a product is looked up by its barcode in column 29 first, and by its
// supplier code in column 42 after that.
const SerieCodici SERIE_AUTOMATICA = {{QStringLiteral("barcode"), 29},
                                      {QStringLiteral("fornitore"), 42}};

// Prepares a workbook of six products and a promotion file of six rows that overlap only in part.
// Since the jobs write to a trial, a test can run one and still compare the workbook with its
// first state.
class PrezziModalita : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        imposta_template_per_test(radice.filePath("nessun_modello.xlsx"));
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
            nomi_tag_attivi(c)["1"] = "Marchio";
        });
        assicura_struttura_listino_generale();
        master = radice.filePath("Master/Cassa.xlsx");
        // Row 2 P1 found by barcode (and by supplier code in another row); row 3 P2 found by
        // 0001070 against 1070; row 4 P3 of the same brand, absent, loses 3.50; row 5 P4 of
        // another brand and row 6 P5 without brand keep theirs; row 7 P6 of the brand, absent,
        // with an empty cell.
        scrivi_listino_prova(master, {prodotto_promo("P1", Valore(), "8001", "F1", "Acme"),
                                      prodotto_promo("P2", Valore(9), "0001070", "", "Acme"),
                                      prodotto_promo("P3", Valore(3.5), "8003", "", " ACME "),
                                      prodotto_promo("P4", Valore(2), "8004", "", "Altro"),
                                      prodotto_promo("P5", Valore(1.5), "8005", "", ""),
                                      prodotto_promo("P6", Valore(), "8006", "", "Acme")});
        file = scrivi_promo(radice.filePath("promo.xlsx"), {{"8001", "", "5,00"},
                                                            {"", "F1", "6,00"},
                                                            {"1070", "", "3"},
                                                            {"9999", "", "abc"},
                                                            {"1070", "", "4"},
                                                            {"7777", "", "2"}});
    }
    void TearDown() override {
        imposta_template_per_test({});
        ripristina_stato_condiviso();
    }

    // The usual job: titles at row index 0, prices in file column 2, codes in columns 0 and 1, and
    // column 23 of the workbook as destination.
    RisultatoPromo automatico() {
        return lavoro_promo(file, "Promo", 0, 2, 23, "Happy Hour", {0, 1}, SERIE_AUTOMATICA, -1,
                            master, *config());
    }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    QString master;
    QString file;
    OrologioFisso orologio{QDateTime(QDate(2026, 10, 24), QTime(10, 15, 0))};
    ApritoreFinto apritore;
};

} // namespace

TEST_F(PrezziModalita, LavoroAutomaticoEMarchiSvuotati) {
    const QByteArray prima = leggi_file_test(master);
    const RisultatoPromo ris = automatico();

    // Barcode before supplier code; 0001070 finds 1070 and the later row's price wins.
    ASSERT_EQ(ris.promo.size(), 2u);
    // The item holds code, description, base price, new price, sheet row and previous price. P1
    // takes 5 from its barcode row although F1 offers 6, and its empty cell gives no previous
    // price.
    EXPECT_EQ(ris.promo[0],
              (VocePromo{"8001", QStringLiteral("Prodotto P1"), Valore(10), 5.0, 2, std::nullopt}));
    // The code shown is the workbook's "0001070" and not the file's "1070". The two rows with that
    // code say 3 and then 4, and the later one counts.
    EXPECT_EQ(ris.promo[1],
              (VocePromo{"0001070", QStringLiteral("Prodotto P2"), Valore(10), 4.0, 3, Valore(9)}));
    EXPECT_EQ(ris.prezzi_inseriti, 2);
    // Six rows less the one priced "abc", which is not a number. The two rows for 1070 are both
    // counted.
    EXPECT_EQ(ris.n_mappa, 5);
    EXPECT_EQ(ris.n_trovati, 2);
    // P3 is the one product that loses a price. P6 has the same brand and is absent too, but its
    // cell was already empty.
    EXPECT_EQ(ris.perse, 1);
    EXPECT_EQ(ris.nome_mod, "Happy Hour");
    EXPECT_TRUE(ris.motivo_vuoto.isEmpty());
    // Rows 2 and 3 receive a price, while 4 and 7 belong to the brand and are not in the file. Row
    // 7 is listed even though nothing changes there, and that is why the export includes P6.
    EXPECT_EQ(ris.righe, (std::vector<int>{2, 3, 4, 7}));
    EXPECT_EQ(ris.ids.at(4), "P3");

    // The brand's absent product: its previous value is logged, it is no preview item.
    ASSERT_EQ(ris.voci_svuota.size(), 1u);
    EXPECT_EQ(ris.voci_svuota[0].id, "P3");
    EXPECT_EQ(ris.voci_svuota[0].prima,
              (std::vector<std::pair<QString, Valore>>{{"23", Valore(3.5)}}));
    ASSERT_EQ(ris.voci_promo.size(), 2u);
    // P1's empty cell is recorded as an empty value under its column number, not left out.
    EXPECT_EQ(ris.voci_promo[0].prima, (std::vector<std::pair<QString, Valore>>{{"23", Valore()}}));

    // The trial: new prices, the brand's cell emptied, the others and the base price untouched.
    const QString temp = ris.copia.temp;
    EXPECT_EQ(QFileInfo(temp).fileName(), "temp_listino_promozioni.xlsx");
    EXPECT_EQ(prezzo_a_numero(cella_libro(temp, 2, 23)), 5.0);
    EXPECT_EQ(prezzo_a_numero(cella_libro(temp, 3, 23)), 4.0);
    // P3's brand is written " ACME ", so outer spaces and case do not count when brands are
    // compared. P5 below has no brand and therefore belongs to none.
    EXPECT_TRUE(cella_libro(temp, 4, 23).vuoto());
    EXPECT_EQ(prezzo_a_numero(cella_libro(temp, 5, 23)), 2.0);
    EXPECT_EQ(prezzo_a_numero(cella_libro(temp, 6, 23)), 1.5);
    EXPECT_EQ(prezzo_a_numero(cella_libro(temp, 2, 22)), 10.0);
    EXPECT_EQ(leggi_file_test(master), prima);
}

TEST_F(PrezziModalita, LavoroManualeEColonne) {
    // By supplier code the other row's price is found first.
    RisultatoPromo ris = lavoro_promo_manuale(file, "Promo", 0, 1, 2, CHIAVE_CODICE_FORNITORE, 24,
                                              {}, 0, master, *config());
    ASSERT_FALSE(ris.promo.empty());
    EXPECT_EQ(ris.promo[0].codice, "F1");
    EXPECT_EQ(ris.promo[0].nuovo, 6.0);
    EXPECT_EQ(ris.col_dest, 24);
    EXPECT_EQ(prezzo_a_numero(cella_libro(ris.copia.temp, 2, 24)), 6.0);
    EXPECT_TRUE(cella_libro(ris.copia.temp, 2, 23).vuoto());

    // A file without titles: the first product row is row 1 of the sheet.
    const QString senza_titoli = radice.filePath("senza.xlsx");
    Libro wb = nuovo_libro({"Foglio"});
    wb.foglio(0).imposta_testo(1, 1, "8004");
    wb.foglio(0).imposta(1, 2, 1.25);
    wb.scrivi_su(senza_titoli);
    // The missing title row makes row 1 count as data, and the empty sheet name still leads to the
    // file's one sheet. Code 8004 belongs to P4.
    ris = lavoro_promo_manuale(senza_titoli, {}, std::nullopt, 0, 1, CHIAVE_BARCODE, 23, {}, -1,
                               master, *config());
    ASSERT_EQ(ris.promo.size(), 1u);
    EXPECT_EQ(ris.promo[0].nuovo, 1.25);
    EXPECT_EQ(ris.n_mappa, 1);

    // Nothing found: the reason, no item, the trial still written unchanged.
    ris = lavoro_promo(file, "Promo", 0, 2, 0, {}, {0}, {{"fornitore", 42}}, -1, master, *config());
    EXPECT_EQ(ris.prezzi_inseriti, 0);
    EXPECT_EQ(ris.col_dest, 23);
    EXPECT_EQ(ris.motivo_vuoto, MOTIVO_NESSUN_INCROCIO);
    EXPECT_TRUE(QFileInfo::exists(ris.copia.temp));

    // The Minsan column also maps its nine-digit code.
    const QString minsan = radice.filePath("minsan.xlsx");
    Libro wm = nuovo_libro({"M"});
    wm.foglio(0).imposta(1, 1, QStringLiteral("Minsan"));
    wm.foglio(0).imposta(1, 2, QStringLiteral("Prezzo"));
    wm.foglio(0).imposta_testo(2, 1, "A012345678");
    wm.foglio(0).imposta(2, 2, 7);
    wm.scrivi_su(minsan);
    // Column 5 is beyond the two in the file and is ignored. One row produces two keys, with and
    // without the leading letter, but is counted as one priced row.
    const DatiIncrocioPrezzi m = mappa_codici_file(minsan, {}, 0, 1, {0, 1, 5}, 0);
    EXPECT_EQ(m.righe_con_prezzo, 1);
    EXPECT_TRUE(m.mappa.contains("012345678"));
    EXPECT_TRUE(m.mappa.contains("A012345678"));
    // A price column outside the file means that no row has a price, hence an empty map.
    EXPECT_TRUE(mappa_codici_file(minsan, {}, 0, 4, {0}, -1).mappa.isEmpty());
}

// "non trovate" counts the file's priced rows through whose codes no product was found, never
// the rows less the products: one row whose barcode finds P4 and whose supplier code finds P1
// is one row found; in the shared file both 1070 rows are found through P2, while the F1 row
// finds nothing (P1 is found by its barcode first) and neither does 7777.
TEST_F(PrezziModalita, RigheNonTrovateNelRiepilogo) {
    // Barcode 8005 belongs to P5, but "su richiesta" is not a price, so the second row is left out
    // of every count. One row and two products remain, and subtracting them would give -1.
    const QString doppia = scrivi_promo(radice.filePath("doppia.xlsx"),
                                        {{"8004", "F1", "1,00"}, {"8005", "", "su richiesta"}});
    struct Caso {
        const char* nome;
        RisultatoPromo ris;
        QString riga;
    };
    // The jobs run while this list is built. The loop reads just the counts kept in the results,
    // so it does not matter what a later job does to an earlier trial.
    const std::vector<Caso> casi = {
        {"manuale",
         lavoro_promo_manuale(doppia, "Promo", 0, 0, 2, CHIAVE_BARCODE, 23, {}, 1, master,
                              *config()),
         "Righe nel file: 1 · trovate in «Cassa.xlsx»: 2 · non trovate: 0"},
        {"automatica",
         lavoro_promo(doppia, "Promo", 0, 2, 23, {}, {0, 1}, SERIE_AUTOMATICA, -1, master,
                      *config()),
         "Righe nel file: 1 · trovate in «Cassa.xlsx»: 2 · non trovate: 0"},
        {"condiviso", automatico(),
         "Righe nel file: 5 · trovate in «Cassa.xlsx»: 2 · non trovate: 2"},
    };
    for (const Caso& c : casi) {
        const AnteprimaPrezzi a =
            dati_anteprima_promo("Cassa.xlsx", c.ris.promo, c.ris.perse, c.ris.n_mappa,
                                 c.ris.n_trovati, c.ris.righe_non_trovate, 23, {});
        EXPECT_EQ(a.riepilogo.value(0), c.riga) << c.nome;
    }
}

TEST_F(PrezziModalita, AnteprimaSconti) {
    // Fills in what these checks do not depend on: the code, no description, row 2 and no previous
    // price.
    const auto voce = [](std::optional<Valore> base, double nuovo) {
        return VocePromo{"C", std::nullopt, std::move(base), nuovo, 2, std::nullopt};
    };
    // In order: same as the base, above it, 80% off, 30% off, no base price, and 7.5 against a
    // base written as the text "8,00".
    const std::vector<VocePromo> promo = {voce(Valore(10), 10),  voce(Valore(10), 12),
                                          voce(Valore(10), 2),   voce(Valore(10), 7),
                                          voce(std::nullopt, 5), voce(Valore("8,00"), 7.5)};
    // The 35 rows not found are passed in and shown as given; 40 less 6 would be 34.
    const AnteprimaPrezzi a = dati_anteprima_promo("Cassa.xlsx", promo, 1, 40, 6, 35, 24, {});
    EXPECT_EQ(a.titolo, "Anteprima Prezzo 3");
    // Items to check come first and the others follow, both groups in their original order. Items
    // 0, 1, 2 and 4 are not below the base, more than 70% off or without a base. The list turns a
    // position on screen into an index of promo.
    EXPECT_EQ(a.ordine, (std::vector<int>{0, 1, 2, 4, 3, 5}));
    EXPECT_EQ(a.evidenzia, (std::vector<bool>{true, true, true, true, false, false}));
    QStringList testi;
    for (const RigaValori& r : a.righe) {
        // Cell 4 is the discount, and the rows are already in display order: "?" is fourth because
        // item 4, without a base price, moved ahead of item 3.
        testi << r[4].testo();
    }
    // 6.25% rounds half to even: 6%.
    EXPECT_EQ(testi, QStringList({"0%", "più alto", "80%", "?", "30%", "6%"}));
    EXPECT_EQ(a.righe[5][2], Valore(8.0));
    // Column 24 is shown as "Prezzo 3". The mode has no name here, so the same title stands in for
    // it in the summary as well.
    EXPECT_EQ(a.colonne[3], (std::pair<QString, int>{"Prezzo 3", 110}));
    EXPECT_EQ(a.riepilogo,
              QStringList({"Righe nel file: 40 · trovate in «Cassa.xlsx»: 6 · non trovate: 35",
                           "Prezzi da scrivere in Prezzo 3 (Prezzo 3): 6",
                           "⚠ 1 prodotti di questo marchio che oggi hanno un prezzo in Prezzo 3 lo "
                           "PERDERANNO perché non sono nel file.",
                           "⚠ 4 prezzi uguali o superiori al Prezzo Base, o con sconto oltre il "
                           "70%: controllale (sono in cima all'elenco).",
                           "Il Prezzo Base non viene modificato. Se è tutto corretto premi "
                           "Continua: nulla viene salvato finché non confermi anche il passaggio "
                           "successivo."}));
    // Rounding half up would give 13% here. The next value, 13.5, goes to 14 under both rules.
    EXPECT_EQ(testo_sconto(12.5), "12%");
    EXPECT_EQ(testo_sconto(13.5), "14%");
    // With nothing lost and a discount of 30% both warnings drop out, leaving three of the five
    // lines.
    EXPECT_EQ(dati_anteprima_promo("C", {promo[3]}, 0, 1, 1, 0, 23, "Asporto").riepilogo.size(), 3);
}

TEST_F(PrezziModalita, NomeDelFile) {
    // A character that is neither letter nor digit becomes an underscore, so the space, "&" and
    // space in "Caffè & Co." give three. Underscores at the end are removed, accented letters
    // stay, and a name with nothing left takes the default.
    const std::vector<std::pair<QString, QString>> casi = {
        {"Happy Hour", "Prezzi_Happy_Hour.xlsx"},
        {"", "Prezzi_modalita.xlsx"},
        {" -- ", "Prezzi_modalita.xlsx"},
        {"Caffè & Co.", "Prezzi_Caffè___Co.xlsx"},
        {"Pranzo 2", "Prezzi_Pranzo_2.xlsx"}};
    for (const auto& [nome, atteso] : casi) {
        EXPECT_EQ(nome_file_modalita(nome), atteso) << nome.toStdString();
    }
}

TEST_F(PrezziModalita, EsportaSubitoSenzaLeRigheTolte) {
    const RisultatoPromo ris = automatico();
    const AnteprimaPrezzi a =
        dati_anteprima_promo("Cassa.xlsx", ris.promo, ris.perse, ris.n_mappa, ris.n_trovati,
                             ris.righe_non_trovate, 23, ris.nome_mod);
    // Untick P1.
    std::set<int> vista;
    for (std::size_t i = 0; i < a.ordine.size(); ++i) {
        if (a.ordine[i] == 0) {
            vista.insert(static_cast<int>(i));
        }
    }
    const QByteArray prima = leggi_file_test(master);
    const std::optional<StatoStrumento> stato = esporta_promo_subito(ris, vista, a.ordine);
    ASSERT_TRUE(stato);
    EXPECT_EQ(stato->testo, "File pronto in Esportazioni. Cassa.xlsx non è stato modificato.");
    EXPECT_EQ(stato->livello, "verde");
    EXPECT_EQ(leggi_file_test(master), prima);

    // The folder's name comes from the fixed clock, so it can be written out here.
    const QString cartella = radice.filePath("Esportazioni/Export_2026-10-24_101500");
    const QString esportato = cartella + "/Prezzi_Happy_Hour.xlsx";
    ASSERT_TRUE(QFileInfo::exists(esportato));
    Libro wb = apri_libro(esportato);
    const Foglio* ws = wb.cerca_foglio("Prodotti");
    QStringList ids;
    // Rows 2 to 10 cover all six products. Skipping the blank ones makes the check hold whether
    // the left-out rows are removed or just emptied.
    for (int r = 2; r <= 10; ++r) {
        if (!ws->valore(r, 1).vuoto()) {
            ids << ws->valore(r, 1).testo();
        }
    }
    // The ticked product and the brand's emptied ones; never the unticked P1.
    EXPECT_EQ(ids, QStringList({"P2", "P3", "P6"}));
    EXPECT_EQ(apritore.aperti(), QStringList{cartella});
    const auto info = porte.messaggi().di("showinfo");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].titolo, "File pronto");
    EXPECT_EQ(info[0].messaggio, "Ho preparato il file per Cassa in Cloud con i prezzi di «Happy "
                                 "Hour» in Prezzo 2.\n\nCassa.xlsx non è stato modificato.\n\n"
                                 "Cartella:\n" +
                                     cartella);
    // The log records changes to the workbook, and an export makes none.
    EXPECT_TRUE(carica_registro_azioni().empty());
}

TEST_F(PrezziModalita, UsciteFermateDaUnGuasto) {
    const RisultatoPromo ris = automatico();
    const QByteArray prima = leggi_file_test(master);
    struct Caso {
        OperazioneFile operazione;
        QString frammento;
        int codice;
        QString titolo;
    };
    // The restore of the unticked cell refused, the trial unreadable, the export not writable.
    const std::vector<Caso> casi = {
        {OperazioneFile::Lettura, "temp_listino_promozioni", EACCES, "Accesso negato"},
        {OperazioneFile::Lettura, "temp_listino_promozioni", EIO, "Errore"},
        {OperazioneFile::Apertura, "Prezzi_Happy", ENOSPC, "Errore"}};
    for (const Caso& c : casi) {
        // Dialogs of the previous case are dropped, so the count below concerns this one alone.
        porte.messaggi().eventi.clear();
        GuastoSimulato guasto(c.frammento, c.codice, {c.operazione});
        // With an empty order the positions are taken as indices of promo, so {0} unticks P1. Its
        // cell must be put back in the trial before anything is exported.
        EXPECT_FALSE(esporta_promo_subito(ris, {0}, {}));
        const auto errori = porte.messaggi().di("showerror");
        ASSERT_EQ(errori.size(), 1u) << c.frammento.toStdString();
        EXPECT_EQ(errori[0].titolo, c.titolo);
        if (c.codice == EACCES) {
            EXPECT_EQ(errori[0].messaggio, MESSAGGIO_PERMESSI());
            // Questions would now be answered with Yes. That none was asked shows that the trial
            // is put right before the user is asked to confirm.
            porte.messaggi().risposta_predefinita = true;
            EXPECT_FALSE(conferma_promo(ris, {0}, {}, "promo.xlsx"));
            EXPECT_TRUE(porte.messaggi().di("askyesno").empty());
        }
        // Shows that the simulated failure was really met; without this an unrelated error could
        // satisfy the case.
        EXPECT_GT(guasto.volte(), 0);
    }
    EXPECT_EQ(leggi_file_test(master), prima);
    EXPECT_FALSE(QFileInfo::exists(
        radice.filePath("Esportazioni/Export_2026-10-24_101500/Prezzi_Happy_Hour.xlsx")));
}

TEST_F(PrezziModalita, ConfermaScriveERegistra) {
    const RisultatoPromo ris = automatico();
    // P2 (item 1) unticked; "No" first writes nothing.
    porte.messaggi().risposte = {false};
    const QByteArray prima = leggi_file_test(master);
    EXPECT_FALSE(conferma_promo(ris, {1}, {}, "promo.xlsx"));
    EXPECT_EQ(leggi_file_test(master), prima);

    porte.messaggi().risposte = {true};
    // The result used for the No is used again: a refusal leaves the trial ready for another
    // attempt, with P2 still unticked.
    const std::optional<StatoStrumento> stato = conferma_promo(ris, {1}, {}, "promo.xlsx");
    ASSERT_TRUE(stato);
    EXPECT_EQ(*stato,
              (StatoStrumento{"Prezzi di «Happy Hour» salvati in Prezzo 2.", "testo", true}));
    const auto domande = porte.messaggi().di("askyesno");
    ASSERT_EQ(domande.size(), 2u);
    EXPECT_EQ(domande[1].titolo, "Conferma prezzi");
    EXPECT_EQ(
        domande[1].messaggio,
        "Stai per scrivere i prezzi in Prezzo 2 (Happy Hour) in Cassa.xlsx.\n\nPrima ne salvo "
        "una copia di sicurezza datata in Backup.\nIl Prezzo Base non viene toccato. I prezzi "
        "degli altri marchi restano com'erano.\n\nProcedo?");
    EXPECT_EQ(prezzo_a_numero(cella_libro(master, 2, 23)), 5.0);
    EXPECT_EQ(cella_libro(master, 3, 23), Valore(9)); // unticked: as it was
    EXPECT_TRUE(cella_libro(master, 4, 23).vuoto());
    // One backup after two attempts: the one that ended with No made none.
    EXPECT_EQ(QDir(radice.filePath("Backup")).entryList(QDir::Files).size(), 1);

    const std::vector<Azione> log = carica_registro_azioni();
    ASSERT_EQ(log.size(), 1u);
    // The two are P1, which received a price, and P3, which lost its own. P2 was unticked and P6
    // had nothing to change.
    EXPECT_EQ(log[0].titolo, "Aggiornati 2 prezzi");
    EXPECT_EQ(log[0].dettaglio, "da promo.xlsx · Happy Hour");
    EXPECT_EQ(log[0].tipo, "prezzi");
    ASSERT_EQ(log[0].voci.size(), 2u);
    EXPECT_EQ(log[0].voci[0].id, "P1");
    EXPECT_EQ(log[0].voci[1].id, "P3");
    const auto info = porte.messaggi().di("showinfo");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].messaggio, "Prezzi scritti in Cassa.xlsx (Prezzo 2 · Happy Hour).\nQuando "
                                 "hai finito, apri «Esporta per Cassa in Cloud» per i file da "
                                 "caricare in cassa.");

    // Everything unticked: nothing to write, no question.
    porte.messaggi().eventi.clear();
    // Having nothing to write is reported as a status, unlike a No or a failure, which return an
    // empty optional.
    const std::optional<StatoStrumento> niente = conferma_promo(ris, {0, 1}, {}, {});
    ASSERT_TRUE(niente);
    EXPECT_EQ(niente->livello, "arancio");
}

TEST_F(PrezziModalita, ConfermaRifiutataSenzaScrivere) {
    // A failed backup, then a workbook changed since the job: nothing is written either time.
    RisultatoPromo ris = automatico();
    QDir(radice.filePath("Backup")).removeRecursively();
    scrivi_file_test(radice.filePath("Backup"), "x");
    // Questions are answered with Yes, so what stops the writing is the backup, which has to
    // succeed before the workbook is replaced.
    porte.messaggi().risposta_predefinita = true;
    const QByteArray prima = leggi_file_test(master);
    EXPECT_FALSE(conferma_promo(ris, {}, {}, "promo.xlsx"));
    const auto errori = porte.messaggi().di("showerror");
    ASSERT_EQ(errori.size(), 1u);
    EXPECT_EQ(errori[0].titolo, "Errore di Scrittura");
    EXPECT_TRUE(errori[0].messaggio.startsWith("Impossibile aggiornare il listino.\nDettaglio "
                                               "tecnico: "));
    EXPECT_EQ(leggi_file_test(master), prima);

    // Frees the name of the Backup folder, so that the second refusal cannot be put down to the
    // backup again.
    QFile::remove(radice.filePath("Backup"));
    ris = automatico();
    // Only the file's time moves and its content stays the same, yet that is enough to count as
    // changed. The job has to run before this line, because the result keeps the earlier state.
    sposta_orario(master, 5);
    porte.messaggi().eventi.clear();
    const std::optional<StatoStrumento> stato = conferma_promo(ris, {}, {}, "promo.xlsx");
    ASSERT_TRUE(stato);
    EXPECT_EQ(stato->testo, MESSAGGIO_LISTINO_CAMBIATO);
    // The check comes before the question, so the user is not asked to confirm something that
    // could not be written.
    EXPECT_TRUE(porte.messaggi().di("askyesno").empty());
    EXPECT_EQ(leggi_file_test(master), prima);
    EXPECT_TRUE(carica_registro_azioni().empty());
}

TEST_F(PrezziModalita, RegistroNonScrittoMaPrezziSalvati) {
    // The log write warns by itself; the prices are in the workbook, so the exit is done.
    const RisultatoPromo ris = automatico();
    porte.messaggi().risposta_predefinita = true;
    // The failure affects files with this fragment in their path, so the workbook and its backup
    // are written normally.
    GuastoSimulato guasto(
        "registro_azioni", ENOSPC,
        {OperazioneFile::Apertura, OperazioneFile::Scrittura, OperazioneFile::Sostituzione});
    const std::optional<StatoStrumento> stato = conferma_promo(ris, {}, {}, {});
    ASSERT_TRUE(stato);
    // The level is the same as after a complete success. The log is written once the prices are in
    // place, and its failure does not undo them.
    EXPECT_EQ(stato->livello, "testo");
    EXPECT_GT(guasto.volte(), 0);
    EXPECT_FALSE(porte.messaggi().di("showwarning").empty());
    EXPECT_EQ(prezzo_a_numero(cella_libro(master, 2, 23)), 5.0);
}

TEST_F(PrezziModalita, ControlliPrimaDelCalcolo) {
    // A missing column list gives -1, the same value that stands for a column not yet chosen.
    EXPECT_EQ(indice_colonna(nullptr, "barcode"), -1);
    EXPECT_FALSE(file_promo_pronto({}, 0, 1));
    EXPECT_EQ(porte.messaggi().eventi.back().messaggio,
              "Prima di continuare devi scegliere:\n\n• il listino con i prezzi");
    // The file is there but the price column is -1, so the message is about the columns and no
    // longer about the file.
    EXPECT_FALSE(file_promo_pronto(file, 0, -1));
    EXPECT_TRUE(porte.messaggi().eventi.back().messaggio.startsWith(
        "Scegli la colonna del codice e quella del prezzo."));
    EXPECT_TRUE(file_promo_pronto(file, 0, 2));
    // File and columns are still valid, so the one message expected below is due to the missing
    // workbook.
    QFile::remove(master);
    porte.messaggi().eventi.clear();
    EXPECT_FALSE(file_promo_pronto(file, 0, 2));
    EXPECT_EQ(porte.messaggi().eventi.size(), 1u);
}
