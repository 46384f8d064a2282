/*
 * Runs loading and saving of stock against real workbooks in a temporary folder. The fixture
 * writes three products, loads them through the configured path and leaves each test to make edits
 * and call salva, which asks for confirmation, makes a backup, writes the cells and tells the
 * context that data changed. Results are checked on disk by loading again or comparing bytes,
 * because the records in memory would show the edits even if nothing had been written. A save that
 * is declined or fails must leave the edits pending.
 */
#include "cassa/registro_azioni.h"
#include "catalogo/contesto.h"
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "magazzino/logica_magazzino.h"
#include "magazzino_prova.h"
#include "piattaforma/guasti.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"
#include "supporto/stampa_qt.h"

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// Discards status messages and counts the change notifications, so a test can tell a completed
// save, which sends one, from a declined or failed one, which sends none.
class ContestoMagazzino : public Contesto {
public:
    void stato(const QString&, const QString&) override {}
    void dati_cambiati() override { ++cambiati; }
    int cambiati = 0;
};

class SalvaMagazzino : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        // The configuration must be in place before carica, which asks for the path of the working
        // workbook without passing anything. The folder and the mode together lead to
        // Master/Cassa.xlsx.
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
        });
        QDir().mkpath(radice.filePath(QStringLiteral("Master")));
        master = radice.filePath(QStringLiteral("Master/Cassa.xlsx"));
        // The cost is not a stock column: it is there to show that a save leaves the rest of the
        // row alone.
        RigaValori p1 = riga_magazzino("P1", "Pane", "8001", Valore("No"), Valore(), Valore(4.0));
        p1[COL_COSTO - 1] = Valore(1.5);
        scrivi_libro_magazzino(
            master,
            {p1, riga_magazzino("P2", "Olio", "8002", Valore("Sì"), Valore(2.0), Valore(9.0)),
             riga_magazzino("P3", "Sale", {}, Valore("Sì"))});
        carica();
    }
    void TearDown() override { ripristina_stato_condiviso(); }

    // Replaces the records with what is on disk, so references obtained earlier from prodotto no
    // longer hold. An empty list from usa_caricati means no workbook was unreadable; the count of
    // three is needed as well, because a missing workbook is not reported there.
    void carica() {
        ASSERT_TRUE(
            logica.usa_caricati(LogicaMagazzino::carica(percorso_listino_lavoro())).isEmpty());
        ASSERT_EQ(logica.records.size(), 3u);
    }
    // Looks the product up by ID at each call, so it keeps working after a reload. A missing
    // product throws, which stops the test with a failure instead of returning a reference to
    // nothing.
    RecordProdotto& prodotto(const QString& id) {
        for (RecordProdotto& r : logica.records) {
            if (r.id == id) {
                return r;
            }
        }
        throw std::logic_error("prodotto assente");
    }
    // Sorted by name. If the Backup folder does not exist the list is empty, which lets a test
    // check that no copy was made.
    QStringList backup() const {
        return QDir(radice.filePath(QStringLiteral("Backup"))).entryList(QDir::Files, QDir::Name);
    }
    // Two edits pending: P1 managed with a quantity, P2's threshold cleared.
    void due_modifiche() {
        ASSERT_EQ(LogicaMagazzino::modifica_riga(prodotto("P1"), true, "3", "12,5"), std::nullopt);
        // The quantity typed is the one already stored, so it does not count as an edit; the
        // assertion below makes sure that the threshold alone is pending.
        ASSERT_EQ(LogicaMagazzino::modifica_riga(prodotto("P2"), true, "", "9"), std::nullopt);
        ASSERT_EQ(prodotto("P2").mod, std::set<int>{COL_SOGLIA - 1});
    }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    QString master;
    // Stops the clock so that the backup's name can be predicted: the time 10:15:00 becomes its
    // ending, 101500.
    OrologioFisso orologio{QDateTime(QDate(2026, 10, 24), QTime(10, 15, 0))};
    LogicaMagazzino logica;
    ContestoMagazzino ctx;
};

TEST_F(SalvaMagazzino, ScriveLeCelleDelMagazzinoSenzaRegistro) {
    due_modifiche();
    porte.messaggi().risposte = {true};

    // Uses up the single "yes" queued above; a second question would find no answer waiting.
    EXPECT_TRUE(logica.salva(ctx));

    EXPECT_EQ(porte.messaggi().eventi,
              (std::vector<EventoRegistro>{
                  {"askyesno", "Salva magazzino",
                   "Scrivo magazzino, soglia e giacenza di 2 prodotti in Cassa.xlsx?\nPrima salvo "
                   "una copia in Backup."},
                  {"showinfo", "Completato",
                   "Magazzino salvato nel tuo listino.\nPer caricare in Cassa in Cloud torna "
                   "indietro e apri «CSV per Cassa in Cloud»."}}));
    EXPECT_FALSE(logica.ha_modifiche());
    EXPECT_EQ(logica.records.size(), 3u);
    EXPECT_EQ(ctx.cambiati, 1);
    EXPECT_EQ(backup(), QStringList({"Cassa_2026-10-24_101500.xlsx"}));
    // Stock goes to the service by CSV: no action-log entry.
    EXPECT_TRUE(carica_registro_azioni().empty());

    // Reads the workbook again, so the checks that follow concern what was written and not the
    // edited records.
    carica();
    EXPECT_EQ(prodotto("P1").v[COL_MAGAZZINO - 1], Valore("Sì"));
    // Numbers are compared through numero_giacenza, so the check does not depend on the form in
    // which the cell comes back.
    EXPECT_EQ(numero_giacenza(prodotto("P1").v[COL_SOGLIA - 1]), 3.0);
    EXPECT_EQ(numero_giacenza(prodotto("P1").v[COL_QTA - 1]), 12.5);
    EXPECT_EQ(numero_giacenza(prodotto("P1").v[COL_COSTO - 1]), 1.5);
    EXPECT_EQ(prodotto("P2").v[COL_SOGLIA - 1], Valore());
    EXPECT_EQ(numero_giacenza(prodotto("P2").v[COL_QTA - 1]), 9.0);

    // In stand-alone mode the reminder of the service's CSV is left out.
    aggiorna_config([&](Config& c) { c["uso"] = a_json(USO_STANDALONE); });
    // The stand-alone mode looks for its workbook under another name, so the file is renamed to
    // match; otherwise carica would find no products.
    QFile::rename(master, radice.filePath(QStringLiteral("Master/Master.xlsx")));
    carica();
    ASSERT_EQ(LogicaMagazzino::modifica_riga(prodotto("P3"), true, "1", ""), std::nullopt);
    porte.messaggi().risposte = {true};
    EXPECT_TRUE(logica.salva(ctx));
    EXPECT_EQ(porte.messaggi().eventi.back(),
              (EventoRegistro{"showinfo", "Completato", "Magazzino salvato nel tuo listino."}));
}

// Two ways of not saving: without edits there is a notice and no question; with edits the question
// is asked and, with no answer queued, the fake replies "no". The backup comes after the
// confirmation, so neither leaves a copy.
TEST_F(SalvaMagazzino, NienteDaSalvareONoNonScrive) {
    EXPECT_FALSE(logica.salva(ctx));
    due_modifiche();
    EXPECT_FALSE(logica.salva(ctx));
    EXPECT_EQ(porte.messaggi().eventi.size(), 2u);
    EXPECT_EQ(porte.messaggi().eventi[0],
              (EventoRegistro{"showinfo", "Salva", "Nessuna modifica da salvare."}));
    EXPECT_EQ(porte.messaggi().eventi[1].operazione, "askyesno");
    EXPECT_TRUE(backup().isEmpty());
    EXPECT_TRUE(logica.ha_modifiche());
    EXPECT_EQ(ctx.cambiati, 0);
}

TEST_F(SalvaMagazzino, UnSalvataggioFallitoLasciaTuttoInSospeso) {
    struct Caso {
        const char* nome;
        // Sets up the failure and returns the object that simulates it, or null when the workbook
        // itself has been changed instead. The fault is tied to that object, so the caller has to
        // hold it during the save.
        std::function<std::unique_ptr<GuastoSimulato>()> prepara;
        QString messaggio;
    };
    const std::vector<Caso> casi{
        // The workbook refused: the advice to close it in Excel.
        {"accesso",
         [] {
             return std::make_unique<GuastoSimulato>(
                 QStringLiteral("Cassa.xlsx"), EACCES,
                 std::initializer_list<OperazioneFile>{OperazioneFile::Apertura,
                                                       OperazioneFile::Sostituzione});
         },
         "Accesso bloccato: chiudi Cassa.xlsx se è aperto in Excel."},
        // The backup refused: no rewrite, and the backup's own words, not the Excel advice.
        {"backup",
         [] {
             return std::make_unique<GuastoSimulato>(
                 QStringLiteral("Backup"), EACCES,
                 std::initializer_list<OperazioneFile>{OperazioneFile::CreazioneCartella});
         },
         "Non sono riuscito a salvare la copia di sicurezza di Cassa.xlsx in Backup, quindi non "
         "l'ho modificato."},
        // Another product in a row read: the reload advice.
        {"riga",
         [this] {
             // Puts another ID in row 2, where P1 was read, so saving by row number would write
             // P1's stock onto another product. This case comes last because its change stays on
             // disk and later cases would meet it too.
             Libro wb = apri_libro(master);
             wb.cerca_foglio(QStringLiteral("Prodotti"))->imposta(2, COL_ID, Valore("ALTRO"));
             salva_libro(wb, master);
             return std::unique_ptr<GuastoSimulato>();
         },
         "Il file è stato modificato dopo il caricamento (riga 2, prodotto P1). Ricarica i "
         "prodotti."},
    };
    // Made once for all the cases: each failed save must hand the same pending edits on to the
    // next.
    due_modifiche();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        porte.messaggi().eventi.clear();
        porte.messaggi().risposte = {true};
        // Kept in a variable so that the simulated fault lasts until the end of this round.
        const auto guasto = c.prepara();
        // Read after the preparation, so that the ID changed by the last case belongs to the
        // reference and only what salva writes could make a difference.
        const QByteArray prima = leggi_file_test(master);

        EXPECT_FALSE(logica.salva(ctx));

        ASSERT_EQ(porte.messaggi().di("showerror").size(), 1u);
        const EventoRegistro errore = porte.messaggi().di("showerror")[0];
        EXPECT_EQ(errore.titolo, "Salvataggio");
        // Compares the beginning alone, leaving room for further details after the expected words.
        EXPECT_TRUE(errore.messaggio.startsWith(c.messaggio)) << errore.messaggio.toStdString();
        EXPECT_EQ(leggi_file_test(master), prima);
        EXPECT_EQ(prodotto("P1").mod,
                  (std::set<int>{COL_MAGAZZINO - 1, COL_SOGLIA - 1, COL_QTA - 1}));
        EXPECT_EQ(prodotto("P2").mod, std::set<int>{COL_SOGLIA - 1});
        EXPECT_EQ(ctx.cambiati, 0);
    }
}

// A missing workbook and a damaged one are told apart: the first gives an empty result with
// nothing to report, the second gives its file name for the user to see.
TEST_F(SalvaMagazzino, CaricaSenzaListinoOConListinoGuasto) {
    // No working workbook yet: nothing, and no name to report.
    const ProdottiLetti assente =
        LogicaMagazzino::carica(radice.filePath(QStringLiteral("Master/Nessuno.xlsx")));
    EXPECT_TRUE(assente.record.empty());
    EXPECT_TRUE(assente.illeggibili.isEmpty());
    EXPECT_TRUE(LogicaMagazzino::carica({}).illeggibili.isEmpty());
    // A damaged one is named, and the records it replaces go with the last search.
    logica.cerca(parametri_filtro());
    // The search before this line has filled the found list, so its being empty at the end shows
    // that usa_caricati cleared it together with the records.
    scrivi_file_test(master, "non è un libro");
    EXPECT_EQ(logica.usa_caricati(LogicaMagazzino::carica(master)), QStringList{"Cassa.xlsx"});
    EXPECT_TRUE(logica.records.empty());
    EXPECT_TRUE(logica.trovati.empty());
}

} // namespace
