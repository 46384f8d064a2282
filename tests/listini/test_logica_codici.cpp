/*
 * Drives the import of supplier product codes from the menu of suppliers to the written workbook.
 * A supplier's file is recognised, its columns are proposed or chosen by hand, the choice is
 * checked, and the comparison yields updates that are written to a trial copy and then put in
 * place. LogicaCodici remembers the suppliers, file, sheet and title row between calls, so
 * elenco_fornitori and riconosci come before controlla. The later steps are static and work only
 * on the results passed to them. The fixture gives each test its own folder, configuration,
 * supplier list and fake message ports.
 */
#include "catalogo/anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/copia_prova.h"
#include "core/impostazioni.h"
#include "listini/logica_codici.h"
#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"
#include "supporto/stampa_qt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// A supplier's workbook: one sheet of rows of texts, the first row at row 1.
QString scrivi_fornitore_codici(const QString& percorso, const std::vector<QStringList>& righe,
                                const QString& foglio = QStringLiteral("Listino")) {
    Libro wb = nuovo_libro({foglio});
    Foglio& ws = wb.foglio(0);
    // Indexes here start at 0 and sheet cells at 1, hence the + 1 on both.
    for (int r = 0; r < static_cast<int>(righe.size()); ++r) {
        for (int c = 0; c < righe[r].size(); ++c) {
            // An empty text leaves its cell unset, so a row such as {"", "", "", "", "4"} has a
            // value in column 5 alone.
            if (!righe[r][c].isEmpty()) {
                ws.imposta_testo(r + 1, c + 1, righe[r][c]);
            }
        }
    }
    salva_libro(wb, percorso);
    return percorso;
}

// The row is the 1-based sheet row and row 1 holds the titles, so products start at 2. The last
// three fields have defaults: {2, "Crema", "Rosa", "8001234567897"} is a product with a barcode
// but no supplier or code yet.
struct ProdottoCodici {
    int riga;
    QString desc;
    QString marchio;
    QString barcode = {};
    QString fornitore = {};
    QString codice = {};
};

// A working workbook with the service's supplier titles on columns 39 and 42.
void scrivi_master_codici(const QString& percorso, const std::vector<ProdottoCodici>& prodotti) {
    Libro wb = nuovo_libro({"Prodotti"});
    Foglio& ws = wb.foglio(0);
    // Filler titles come first because the three real ones below overwrite columns 39, 42 and 50.
    for (int c = 1; c <= 50; ++c) {
        ws.imposta(1, c, Valore(QStringLiteral("Colonna %1").arg(c)));
    }
    ws.imposta(1, 39, Valore("Fornitore"));
    ws.imposta(1, 42, Valore("Codice Prodotto Fornitore"));
    ws.imposta(1, 50, Valore("Da Eliminare"));
    for (const ProdottoCodici& p : prodotti) {
        ws.imposta(p.riga, 1, Valore(QStringLiteral("P%1").arg(p.riga)));
        ws.imposta(p.riga, 2, Valore(p.desc));
        ws.imposta(p.riga, col_marchio(), Valore(p.marchio));
        ws.imposta_testo(p.riga, 29, p.barcode);
        // A product without a supplier gets an empty value, not an empty text.
        ws.imposta(p.riga, 39, p.fornitore.isEmpty() ? Valore() : Valore(p.fornitore));
        ws.imposta_testo(p.riga, 42, p.codice);
    }
    // The Master folder does not exist in a fresh temporary folder, so it is created before
    // saving.
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    salva_libro(wb, percorso);
}

RigaAnagrafica fornitore_codici(const QString& id, const QString& nome) {
    RigaAnagrafica r;
    r.imposta("ID", Valore(id));
    r.imposta("Nominativo", Valore(nome));
    return r;
}

// Gives each test a clean shared state, since configuration and supplier list outlive a single
// test. SetUp resets both before filling them and TearDown resets them again. The working workbook
// is not created here: a test that needs one calls scrivi_master_codici(master(), ...).
class LogicaCodiciTest : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
        });
        // Rossi is listed before Bianchi so that the menu test can tell sorting from plain sheet
        // order. The list is filled locally and takes effect only once published.
        Anagrafiche a;
        a.fogli.imposta("Fornitori", FoglioAnagrafica{{"ID", "Nominativo", "Da Eliminare"},
                                                      {fornitore_codici("F1", "Rossi"),
                                                       fornitore_codici("F2", "Bianchi")}});
        pubblica_anagrafiche(a);
    }
    void TearDown() override {
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }

    QString master() const { return radice.filePath("Master/Cassa.xlsx"); }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
};

// Six data rows follow the titles, and the fifth has nothing but a price, so five are readable.
// The prices cover one decimal, two decimals, a text, a whole number and an empty cell. The title
// of the code column is a parameter because recognition depends on it.
std::vector<QStringList> listino_con_codice(const QString& titolo_codice) {
    return {{titolo_codice, "Codice EAN", "Descrizione", "Marca", "Prezzo"},
            {"A100", "8001234567897", "Crema viso idratante", "Rosa", "12,5"},
            {"A101", "8001234567880", "Shampoo alle erbe", "Erbe", "7,90"},
            {"A102", "8001234567873", "Balsamo nutriente", "Rosa", "su richiesta"},
            {"A103", "8001234567866", "Sapone liquido", "Erbe", "3"},
            {"", "", "", "", "4"},
            {"A104", "8001234567859", "Olio corpo", "Rosa", ""}};
}

} // namespace

TEST_F(LogicaCodiciTest, MenuDeiFornitori) {
    LogicaCodici logica;
    // This call also fills the map from name to ID read below, which is why other tests call it
    // and ignore its result.
    EXPECT_EQ(logica.elenco_fornitori(), (QStringList{"Bianchi", "Rossi"}));
    EXPECT_EQ(logica.fornitori.at("Rossi"), "F1");
}

TEST_F(LogicaCodiciTest, IndiceInVoci) {
    // Column C is left out on purpose. Index 2 must give "C" and not voci[2], which is "B – EAN":
    // the lookup goes by column letter, not by position in the menu.
    const QStringList voci{"-", "A – Codice", "B – EAN", "D – Nome"};
    EXPECT_EQ(indice_in_voci(voci, 0), "A – Codice");
    EXPECT_EQ(indice_in_voci(voci, 3), "D – Nome");
    EXPECT_EQ(indice_in_voci(voci, 2), "C"); // no item: the bare letter
    EXPECT_EQ(indice_in_voci(voci, -1), "-");
    EXPECT_EQ(COLONNE_ANTEPRIMA().size(), 5U);
    EXPECT_EQ(COLONNE_ANTEPRIMA().at(3), (std::pair<QString, int>{"Codice attuale", 130}));
}

// "Codice articolo" is taken as the supplier's code, "Codice EAN" never; the reading rows skip
// the empty row and show prices with a decimal comma.
TEST_F(LogicaCodiciTest, RiconoscimentoConCodiceArticolo) {
    LogicaCodici logica;
    const QString file =
        scrivi_fornitore_codici(radice.filePath("f.xlsx"), listino_con_codice("Codice articolo"));
    const ReportCodici rep = logica.riconosci(file);
    ASSERT_TRUE(rep.ok) << rep.testo.toStdString();
    EXPECT_EQ(rep.livello, LIVELLO_VERDE);
    EXPECT_FALSE(rep.manuale);
    // The dash for no column takes position 0, so column A is at 1.
    EXPECT_EQ(rep.voci.value(0), "-");
    EXPECT_EQ(rep.voci.value(1), "A – Codice articolo");
    // The order is code, barcode, description, brand, the same in which controlla takes its
    // columns.
    EXPECT_EQ(rep.indici, (QStringList{"A – Codice articolo", "B – Codice EAN", "C – Descrizione",
                                       "D – Marca"}));
    EXPECT_EQ(rep.fogli, QStringList{"Listino"});
    EXPECT_EQ(rep.foglio, "Listino");
    // This row number counts from 1, while the price index below counts from 0: 4 is column E. The
    // header field of LogicaCodici counts from 0 too.
    EXPECT_EQ(rep.riga, 1);
    EXPECT_EQ(rep.idx_prezzo, 4);
    EXPECT_TRUE(rep.testo.contains("✔ Codice prodotto fornitore: colonna A «Codice articolo»"))
        << rep.testo.toStdString();
    EXPECT_TRUE(rep.testo.endsWith("Trovo i prodotti dal barcode. Se manca, uso nome e marchio "
                                   "solo quando la coppia è univoca."));
    // Six data rows less the one holding only a price. Index 4 is therefore A104, whose price is
    // empty.
    ASSERT_EQ(rep.righe_file.size(), 5U);
    // The fields are description, price, barcode and code. "12,5" is shown as "12,50", while a
    // price that is not a number stays as written.
    EXPECT_EQ(rep.righe_file[0],
              (RigaLettaCodici{"Crema viso idratante", "12,50", "8001234567897", "A100"}));
    EXPECT_EQ(rep.righe_file[2].prezzo, "su richiesta");
    EXPECT_EQ(rep.righe_file[3].prezzo, "3,00");
    EXPECT_EQ(rep.righe_file[4].prezzo, "");
}

// Without a code column the menus are still filled, the report is orange and the comparison
// stops at the column warning until a column is chosen.
TEST_F(LogicaCodiciTest, SenzaColonnaCodice) {
    scrivi_master_codici(master(), {{2, "Crema", "Rosa", "8001234567897"}});
    LogicaCodici logica;
    logica.elenco_fornitori();
    const QString file = scrivi_fornitore_codici(
        radice.filePath("f.xlsx"), {{"Prodotto", "Marca", "EAN", "Prezzo"},
                                    {"Crema viso idratante", "Rosa", "8001234567897", "12,5"},
                                    {"Shampoo alle erbe", "Erbe", "8001234567880", "7,90"},
                                    {"Balsamo nutriente", "Rosa", "8001234567873", "5"},
                                    {"Sapone liquido", "Erbe", "8001234567866", "3"}});
    const ReportCodici rep = logica.riconosci(file);
    ASSERT_TRUE(rep.ok);
    // A missing code column lowers the level but leaves ok true, because the user can still pick
    // the column.
    EXPECT_EQ(rep.livello, LIVELLO_ARANCIO);
    EXPECT_TRUE(rep.testo.contains("✖ Codice prodotto fornitore: non trovato"))
        << rep.testo.toStdString();
    EXPECT_EQ(rep.indici, (QStringList{"-", "C – EAN", "A – Prodotto", "B – Marca"}));
    // Four columns plus the dash.
    EXPECT_EQ(rep.voci.size(), 5);

    EXPECT_FALSE(
        logica.controlla("Rossi", rep.indici[0], rep.indici[1], rep.indici[2], rep.indici[3]));
    ASSERT_EQ(porte.messaggi().eventi.size(), 1U);
    EXPECT_EQ(porte.messaggi().eventi[0].titolo, "Colonna");

    // One column may serve two roles: A is both code and description here. The file and sheet are
    // not passed in, they are the ones riconosci remembered.
    const auto scelta =
        logica.controlla("Rossi", "A – Prodotto", rep.indici[1], rep.indici[2], rep.indici[3]);
    ASSERT_TRUE(scelta);
    // The last four numbers are 0-based columns: code 0, barcode 2, description 0, brand 1.
    EXPECT_EQ(*scelta, (SceltaConfronto{"F1", master(), file, "Listino", 0, 0, 2, 0, 1}));
}

TEST_F(LogicaCodiciTest, FileIlleggibileONonRiconosciuto) {
    LogicaCodici logica;
    const QString rotto = scrivi_file_test(radice.filePath("rotto.xlsx"), "non un libro");
    ReportCodici rep = logica.riconosci(rotto);
    EXPECT_FALSE(rep.ok);
    EXPECT_EQ(rep.livello, LIVELLO_ROSSO);
    // An unreadable file offers no manual mode, unlike the readable but unrecognised one further
    // down, which is orange and sets manuale.
    EXPECT_FALSE(rep.manuale);
    EXPECT_TRUE(rep.testo.startsWith("Impossibile leggere il file: ")) << rep.testo.toStdString();
    // The path is remembered even when reading fails.
    EXPECT_EQ(logica.percorso, rotto);

    const QString vuoto =
        scrivi_fornitore_codici(radice.filePath("vuoto.xlsx"), {{"Note"}, {"ciao"}});
    rep = logica.riconosci(vuoto);
    EXPECT_FALSE(rep.ok);
    EXPECT_EQ(rep.livello, LIVELLO_ARANCIO);
    EXPECT_TRUE(rep.manuale);
    EXPECT_EQ(rep.testo, "Struttura del file non riconosciuta.\nUsa la modalità Manuale.");
    EXPECT_TRUE(rep.voci.isEmpty());
}

// A title row typed by hand: "0" reads the first row, letters keep the current row, a missing
// sheet gives its error and changes nothing.
TEST_F(LogicaCodiciTest, FoglioETitoliAMano) {
    LogicaCodici logica;
    // Before a file has been read there is neither a menu nor an error to return.
    EXPECT_EQ(logica.colonne_foglio(std::nullopt, "1"),
              (std::pair<std::optional<QStringList>, std::optional<QString>>{}));

    // The extra line pushes the titles to the second sheet row, so the 0-based header becomes 1.
    std::vector<QStringList> righe{{"Listino fornitore 2026"}};
    for (const QStringList& r : listino_con_codice("Cod.")) {
        righe.push_back(r);
    }
    const QString file = scrivi_fornitore_codici(radice.filePath("f.xlsx"), righe);
    ASSERT_TRUE(logica.riconosci(file).ok);
    EXPECT_EQ(logica.header, 1);

    auto [voci, errore] = logica.colonne_foglio(std::nullopt, "0");
    ASSERT_TRUE(voci);
    EXPECT_FALSE(errore);
    EXPECT_EQ(logica.header, 0);
    EXPECT_EQ(voci->value(1), "A – Listino fornitore 2026");

    std::tie(voci, errore) = logica.colonne_foglio(QString("Listino"), "abc");
    ASSERT_TRUE(voci);
    EXPECT_EQ(logica.header, 0);

    // A null sheet name keeps the current sheet. The typed row counts from 1 and may have blanks
    // around it, so " 2 " gives header 1.
    std::tie(voci, errore) = logica.colonne_foglio(QString(), " 2 ");
    ASSERT_TRUE(voci);
    EXPECT_EQ(voci->value(1), "A – Cod.");
    EXPECT_EQ(logica.header, 1);
    EXPECT_EQ(logica.righe_lette(0, 1, 2, 4).size(), 5U);

    // The typed row 1 would have moved the header to 0. It stays at 1 because a failed request
    // must not alter the sheet or the row.
    std::tie(voci, errore) = logica.colonne_foglio(QString("Manca"), "1");
    EXPECT_FALSE(voci);
    ASSERT_TRUE(errore);
    EXPECT_FALSE(errore->isEmpty());
    EXPECT_EQ(logica.foglio, QString("Listino"));
    EXPECT_EQ(logica.header, 1);
}

// Each refusal warns once, in the order of the checks.
TEST_F(LogicaCodiciTest, ControlliPrimaDelConfronto) {
    LogicaCodici logica;
    logica.elenco_fornitori();
    const QString file =
        scrivi_fornitore_codici(radice.filePath("f.xlsx"), listino_con_codice("Codice"));
    struct Caso {
        QString fornitore;
        QString file;
        QStringList colonne;
        bool con_master;
        QString titolo;
    };
    const QStringList tutte{"A – Codice", "B – EAN", "C – Nome", "D – Marca"};
    // Each case passes the checks before the one it targets. The fourth lacks the code column. The
    // fifth has a code and a name but neither barcode nor brand, so products could not be matched.
    // The sixth is complete but has no working workbook.
    const std::vector<Caso> casi{
        {"Scegli...", file, tutte, true, "Fornitore"},
        {"Rossi", "", tutte, true, "File"},
        {"Rossi", radice.filePath("manca.xlsx"), tutte, true, "File"},
        {"Rossi", file, {"-", "B – EAN", "C", "D"}, true, "Colonna"},
        {"Rossi", file, {"A", "-", "C – Nome", "-"}, true, "Colonne"},
        {"Rossi", file, tutte, false, "Listino non trovato"},
    };
    for (const Caso& c : casi) {
        // Cleared for each case, so that the count of one below covers this case alone.
        porte.messaggi().eventi.clear();
        // Removes the workbook left by the previous case, otherwise the last one would find it.
        QFile::remove(master());
        if (c.con_master) {
            scrivi_master_codici(master(), {});
        }
        // Set directly, without riconosci, because these checks need only a path.
        logica.percorso = c.file;
        EXPECT_FALSE(
            logica.controlla(c.fornitore, c.colonne[0], c.colonne[1], c.colonne[2], c.colonne[3]))
            << c.titolo.toStdString();
        ASSERT_EQ(porte.messaggi().eventi.size(), 1U) << c.titolo.toStdString();
        if (c.con_master) {
            EXPECT_EQ(porte.messaggi().eventi[0].titolo, c.titolo);
        }
    }
    porte.messaggi().eventi.clear();
    // The last case left no workbook, so one is written again before the choice that must pass.
    scrivi_master_codici(master(), {});
    // Without a barcode, name and brand together are enough.
    EXPECT_TRUE(logica.controlla("Rossi", "A", "-", "C", "D"));
    EXPECT_TRUE(porte.messaggi().eventi.empty());
}

TEST_F(LogicaCodiciTest, NessunCodiceMotiviPiuFrequenti) {
    RisultatoIncrocioCodici ris;
    ris.n_file = 12;
    ris.gia_ok = 2;
    EsitoNessunCodice esito = LogicaCodici::nessun_codice(ris);
    EXPECT_EQ(esito.stato, "Nessun codice da scrivere. Nel file: 12 codici. Già a posto: 2.");
    EXPECT_FALSE(esito.dettaglio);

    // Ten discards with eight different reasons: m2 and m7 occur twice, the others once. Six
    // reasons are listed, the most frequent first, so m6 and m8 drop out. Equal counts follow
    // first appearance, which here is also alphabetical order.
    for (const char* m : {"m1", "m2", "m3", "m2", "m4", "m5", "m6", "m7", "m7", "m8"}) {
        ris.scarti.emplace_back("x", m);
    }
    esito = LogicaCodici::nessun_codice(ris);
    ASSERT_TRUE(esito.dettaglio);
    EXPECT_EQ(*esito.dettaglio, "Nel file ci sono 12 codici. Già a posto: 2.\n\n"
                                "· 2 m2\n· 2 m7\n· 1 m1\n· 1 m3\n· 1 m4\n· 1 m5");
}

// The update whose product already has another code is shown first and flagged; the order maps
// the shown rows back to the updates.
TEST_F(LogicaCodiciTest, AnteprimaConCodiceDiverso) {
    RisultatoIncrocioCodici ris;
    // The last two fields are the current and the new code. C2 against C2 is no conflict and an
    // empty current code is none either, so only the third update is flagged.
    ris.aggiornamenti = {{2, "Crema", "Rosa", "800", "", "C1"},
                         {3, "Gel", "", "", "C2", "C2"},
                         {4, "Olio", "Alfa", "", "VECCHIO", "C3"}};
    ris.scarti = {{"Sapone · C9", "non è nel tuo listino"}};
    ris.n_file = 5;
    ris.gia_ok = 1;
    const AnteprimaCodici a = LogicaCodici::anteprima(ris, "Rossi");
    // Shown row 0 is update 2, then updates 0 and 1 follow in their original order. The flags go
    // with the shown rows, not with the updates.
    EXPECT_EQ(a.ordine, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(a.evidenzia, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(a.righe[0], (QStringList{"Olio", "Alfa", "", "VECCHIO", "C3"}));
    // An empty current code is shown as a dash, whereas an empty barcode stays empty, as in the
    // row above.
    EXPECT_EQ(a.righe[1], (QStringList{"Crema", "Rosa", "800", "—", "C1"}));
    // "Da scrivere" counts all three updates, including the one whose code is already equal, and
    // "non usati" counts the discards.
    EXPECT_EQ(a.riepilogo,
              (QStringList{"Codici nel file: 5 · da scrivere: 3 · già a posto: 1 · non usati: 1",
                           "Fornitore: Rossi. Il codice va in Codice Prodotto Fornitore.",
                           "⚠ 1 prodotti hanno già un codice diverso: in cima all'elenco, "
                           "controllali.",
                           "Si toccano solo Fornitore e Codice Prodotto Fornitore. Gli altri "
                           "prodotti restano come sono."}));
}

// Comparison, trial write and finish on real workbooks; the finish refuses a workbook changed
// since the comparison and stops when its backup fails.
TEST_F(LogicaCodiciTest, ConfrontoScritturaEFine) {
    // Only two of the file's five products are in the workbook, so the comparison must give
    // exactly two updates, A100 and A101.
    scrivi_master_codici(master(), {{2, "Crema viso idratante", "Rosa", "8001234567897"},
                                    {3, "Shampoo alle erbe", "Erbe", "8001234567880"}});
    LogicaCodici logica;
    logica.elenco_fornitori();
    const QString file =
        scrivi_fornitore_codici(radice.filePath("f.xlsx"), listino_con_codice("Codice"));
    const ReportCodici rep = logica.riconosci(file);
    ASSERT_TRUE(rep.ok);
    const auto scelta =
        logica.controlla("Rossi", rep.indici[0], rep.indici[1], rep.indici[2], rep.indici[3]);
    ASSERT_TRUE(scelta);
    const RisultatoIncrocioCodici ris = LogicaCodici::confronta(*scelta);
    ASSERT_EQ(ris.aggiornamenti.size(), 2U);
    EXPECT_EQ(ris.aggiornamenti[0].codice, "A100");

    // The bytes are kept to show that neither the trial write nor the failed finish touches the
    // working workbook.
    const QByteArray prima = leggi_file_test(master());
    CopiaDiProva copia = LogicaCodici::scrivi(ris.letto, ris.aggiornamenti, "F1");
    EXPECT_EQ(leggi_file_test(master()), prima);
    {
        // The simulated error is confined to this block, so the finish further down can succeed
        // with the same trial copy.
        GuastoSimulato guasto(QStringLiteral("Backup"), EIO);
        EXPECT_THROW(LogicaCodici::fine_scrittura(copia, 2, nullptr), ErroreIO);
    }
    EXPECT_EQ(leggi_file_test(master()), prima);

    // Changes the use set by SetUp, which sets it again for the next test.
    aggiorna_config([](Config& c) { c["uso"] = a_json(USO_STANDALONE); });
    EXPECT_EQ(LogicaCodici::fine_scrittura(copia, 2, nullptr),
              "2 prodotti aggiornati in Cassa.xlsx.");
    // Opened again from disk, so the checks see what was really saved.
    Libro wb = apri_libro(master());
    Foglio* ws = wb.cerca_foglio("Prodotti");
    ASSERT_NE(ws, nullptr);
    // The supplier column receives the ID F1, not the name Rossi.
    EXPECT_EQ(ws->valore(2, 39).testo(), "F1");
    EXPECT_EQ(ws->valore(3, 42).testo(), "A101");

    // The trial again, now that the workbook changed since the comparison read it.
    try {
        // ris.letto still describes the workbook as the comparison found it, before the finish
        // above replaced it.
        LogicaCodici::scrivi(ris.letto, ris.aggiornamenti, "F1");
        ADD_FAILURE() << "a changed workbook is refused";
    } catch (const ErroreFile& e) {
        EXPECT_EQ(e.testo(), MESSAGGIO_LISTINO_CAMBIATO);
    }
    // With dimensione raised by one, the copy accepted earlier must now end in the same refusal,
    // this time from the finish itself.
    copia.dimensione += 1;
    try {
        LogicaCodici::fine_scrittura(copia, 2, nullptr);
        ADD_FAILURE() << "a changed workbook is refused";
    } catch (const ErroreFile& e) {
        EXPECT_EQ(e.testo(), MESSAGGIO_LISTINO_CAMBIATO);
    }
}
