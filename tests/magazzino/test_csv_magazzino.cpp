/*
 * Checks the two CSV exports, stock levels and stock movements, from the products in memory to the
 * bytes on disk. A typical test fills the records, queues the path that the fake save dialog will
 * return, calls the export, then compares the result text, the file and the recorded messages. The
 * clock is fixed, so proposed names and movement times can be compared as literal text. An export
 * with no row to write must stop before the dialog, and a failed save must leave the earlier file
 * as it was.
 */
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "magazzino/csv_magazzino.h"
#include "magazzino/logica_magazzino.h"
#include "magazzino_prova.h"
#include "piattaforma/guasti.h"
#include "piattaforma/orologio.h"
#include "supporto/ambiente_test.h"
#include "supporto/apritore_finto.h"
#include "supporto/porte_finte.h"
#include "supporto/stampa_qt.h"

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// Runs each case against a temporary master folder with fake ports. Member order matters:
// esportazioni is built from radice, so radice must stay declared before it.
class CsvMagazzino : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        // The configuration must point at the temporary folder before an export asks for its
        // starting folder, because cartella_iniziale() looks for Esportazioni below
        // cartella_master.
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
        });
        QDir().mkpath(esportazioni);
        // Puts the recording file port in place. The messages are still read from porte
        // afterwards, so the null first argument leaves that double in use.
        collega(nullptr, file);
        // aggiungi() returns a reference into this vector. With room for 100 records reserved,
        // adding a product does not move the earlier ones, as long as a test stays within that
        // number.
        logica.records.reserve(100);
    }
    void TearDown() override { ripristina_stato_condiviso(); }

    RecordProdotto& aggiungi(RigaValori riga) {
        // Sheet row 1 holds the titles, so the first record gets row 2 and the fifth gets row 6.
        const int n = static_cast<int>(logica.records.size()) + 2;
        logica.records.push_back(record_magazzino(riga, n));
        return logica.records.back();
    }
    // The shop of most cases: two managed products with a barcode (one with cost 1.5), one
    // not managed, one managed but marked for deletion, one managed without a barcode.
    void negozio() {
        RigaValori p1 =
            riga_magazzino("P1", "Pane", "8001234567890", Valore("Sì"), Valore(5.0), Valore(12.5));
        p1[COL_COSTO - 1] = Valore("1,5");
        aggiungi(p1);
        // The blanks around 8002 must vanish in the file, the missing threshold gives an empty
        // field, and the zero stock is still written as 0.
        aggiungi(riga_magazzino("P2", "Olio", " 8002 ", Valore(true), Valore(), Valore(0.0)));
        aggiungi(riga_magazzino("P3", "Sale", "8003", Valore("No"), Valore(1.0), Valore(2.0)));
        RigaValori p4 = riga_magazzino("P4", "Vino", "8004", Valore("Sì"), Valore(), Valore(1.0));
        p4[COL_DA_ELIMINARE - 1] = Valore("Sì");
        aggiungi(p4);
        // With no barcode to write, this negative stock reaches a file only when the key is the
        // product ID.
        aggiungi(riga_magazzino("P5", "Riso", {}, Valore("Sì"), Valore(), Valore(-3.0)));
    }
    // Queues one answer for the save dialog, so it must be called before the export. An export
    // without a queued answer behaves as if the dialog had been cancelled.
    QString scegli(const QString& nome) {
        const QString percorso = QDir(esportazioni).filePath(nome);
        file->scelte.push_back({percorso});
        return percorso;
    }
    std::vector<EventoRegistro> info() { return porte.messaggi().di("showinfo"); }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    std::shared_ptr<FileSalvataggioFinti> file = std::make_shared<FileSalvataggioFinti>();
    QTemporaryDir radice;
    QString esportazioni = radice.filePath(QStringLiteral("Esportazioni"));
    OrologioFisso orologio{QDateTime(QDate(2026, 10, 24), QTime(10, 15, 0))};
    ApritoreFinto apritore;
    LogicaMagazzino logica;
};

// With the default choices P1 and P2 are written. P3 is not managed and P4 is marked for deletion,
// so both are left out without a word, while P5 lacks a barcode and is counted in the message.
TEST_F(CsvMagazzino, GiacenzeByteAByte) {
    negozio();
    const QString percorso = scegli("giacenze.csv");

    const auto esito = logica.esporta_csv();

    ASSERT_TRUE(esito);
    EXPECT_EQ(esito->second, percorso);
    EXPECT_EQ(esito->first, "Salvato giacenze.csv · 2 righe.\n" + percorso);
    // The expected bytes begin with the UTF-8 byte-order mark, end lines with a bare line feed,
    // and show 5.0 as 5 and 12.5 with a decimal point.
    EXPECT_EQ(leggi_file_test(percorso),
              QByteArray("\xEF\xBB\xBF"
                         "Id / Barcode di Vendita,Magazzino Attivo,Soglia di Allarme,Giacenza\n"
                         "8001234567890,true,5,12.5\n"
                         "8002,true,,0\n"));
    EXPECT_EQ(file->titoli, QStringList{"Salva CSV Giacenze"});
    EXPECT_EQ(file->proposti, QStringList{"Giacenze-Cassa-20261024-1015.csv"});
    EXPECT_EQ(file->cartelle, QStringList{esportazioni});
    EXPECT_EQ(file->filtri.at(0), (TipiFile{{"CSV", "*.csv"}, {"Tutti i file", "*.*"}}));
    EXPECT_EQ(info(),
              (std::vector<EventoRegistro>{
                  {"showinfo", "CSV per Cassa in Cloud",
                   "Creato giacenze.csv (2 righe).\n1 senza barcode: non sono nel file.\n\nLa "
                   "colonna Giacenza IMPOSTA il numero: se scrivi 10, in Cassa in Cloud diventa 10 "
                   "(non si aggiunge 10).\n\nIn Cassa in Cloud: Magazzino → Giacenze → Importa da "
                   "CSV.\n• Separatore dei campi: ,  (virgola)\n• Separatore dei decimali: .  (es. "
                   "10.5)\n• Identificatore: Barcode di Vendita"}}));
    // The folder is shown in the file manager.
    EXPECT_EQ(apritore.aperti(), QStringList{esportazioni});
}

// Choosing all products by ID adds P3, with false in the managed column, and P5, which needs no
// barcode here. P4 stays out even so: the deletion mark counts whatever the product choice.
TEST_F(CsvMagazzino, TuttiIProdottiPerId) {
    negozio();
    const QString percorso = scegli("tutti.csv");

    ASSERT_TRUE(logica.esporta_csv("Tutti i prodotti", "ID prodotto"));

    EXPECT_EQ(leggi_file_test(percorso),
              QByteArray("\xEF\xBB\xBF"
                         "Id / Barcode di Vendita,Magazzino Attivo,Soglia di Allarme,Giacenza\n"
                         "P1,true,5,12.5\nP2,true,,0\nP3,false,1,2\nP5,true,,-3\n"));
    EXPECT_TRUE(info().at(0).messaggio.endsWith("• Identificatore: ID Esterno"));
    EXPECT_FALSE(info().at(0).messaggio.contains("senza barcode"));
}

// The menu word picks the movement type. A word that is none of the three known ones, such as
// Altro, is treated like Carico, cost included.
TEST_F(CsvMagazzino, MovimentiPerTipo) {
    negozio();
    struct Caso {
        QString menu;
        QByteArray righe;
    };
    // Carico carries each product's cost (empty where none); the others never a cost.
    const std::vector<Caso> casi{
        {"Carico", "8001234567890,2026-10-24 10:15,SUPPLY,2,1.5,\"carico, lunedì\"\n"
                   "8002,2026-10-24 10:15,SUPPLY,2,,\"carico, lunedì\"\n"},
        {"Scarico", "8001234567890,2026-10-24 10:15,SALE,2,,\"carico, lunedì\"\n"
                    "8002,2026-10-24 10:15,SALE,2,,\"carico, lunedì\"\n"},
        {"Rettifica", "8001234567890,2026-10-24 10:15,CORRECTION,2,,\"carico, lunedì\"\n"
                      "8002,2026-10-24 10:15,CORRECTION,2,,\"carico, lunedì\"\n"},
        {"Altro", "8001234567890,2026-10-24 10:15,SUPPLY,2,1.5,\"carico, lunedì\"\n"
                  "8002,2026-10-24 10:15,SUPPLY,2,,\"carico, lunedì\"\n"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.menu.toStdString());
        const QString percorso = scegli(c.menu + ".csv");
        // Quantity and note are passed with blanks around them. The file holds 2 and the trimmed
        // note, which is quoted because it contains the field separator.
        ASSERT_TRUE(
            logica.esporta_csv_movimenti(c.menu, "Quantità fissa", " 2 ", " carico, lunedì "));
        EXPECT_EQ(leggi_file_test(percorso),
                  QByteArray("\xEF\xBB\xBF"
                             "Id / Barcode di Vendita,Data,Tipo,Quantità,Costo,Note\n") +
                      c.righe);
    }
    EXPECT_EQ(file->proposti.at(0), "Movimenti-Cassa-20261024-1015.csv");
    EXPECT_EQ(file->titoli.at(0), "Salva CSV Movimenti");
    EXPECT_EQ(info().at(0).titolo, "CSV movimenti");
    // The one skipped row is P5, which has no barcode. Index 0 belongs to the first pass of the
    // loop, hence Carico and SUPPLY.
    EXPECT_EQ(info().at(0).messaggio,
              "Creato Carico.csv (2 righe, tipo SUPPLY).\nSaltate 1 righe (senza barcode/ID o "
              "senza quantità).\n\nQuesto file SOMMA o TOGLIE: SUPPLY aggiunge, SALE toglie, "
              "CORRECTION rettifica.\nNon sostituisce la giacenza come il CSV Giacenze.\n\nIn "
              "Cassa in Cloud: Magazzino → Movimenti → Importa da CSV.\n• Separatore dei campi: "
              ",  (virgola)\n• Separatore dei decimali: .  (es. 10.5)\n• Identificatore: Barcode "
              "di Vendita");
}

TEST_F(CsvMagazzino, GiacenzaAttualeSaltaLoZeroEScriveIlNegativo) {
    negozio();
    aggiungi(riga_magazzino("P6", "Miele", "8006", Valore("Sì")));
    const QString percorso = scegli("attuale");

    // Four managed products are considered. P2 has stock 0 and P6 has none, so both are skipped;
    // P1 and P5 are written with 12.5 and -3. P1's cost stays out because the type is CORRECTION.
    const auto esito = logica.esporta_csv_movimenti("Rettifica", "Giacenza attuale", "", "",
                                                    "Attivi a magazzino", "ID prodotto");

    ASSERT_TRUE(esito);
    // The fake dialog adds the extension to a name without one.
    EXPECT_EQ(esito->second, percorso + ".csv");
    EXPECT_EQ(esito->first, "Salvato attuale.csv · 2 movimenti CORRECTION.\n" + percorso + ".csv");
    EXPECT_EQ(leggi_file_test(percorso + ".csv"),
              QByteArray("\xEF\xBB\xBF"
                         "Id / Barcode di Vendita,Data,Tipo,Quantità,Costo,Note\n"
                         "P1,2026-10-24 10:15,CORRECTION,12.5,,\n"
                         "P5,2026-10-24 10:15,CORRECTION,-3,,\n"));
    EXPECT_TRUE(info().at(0).messaggio.contains("\nSaltate 2 righe (senza barcode/ID o senza "
                                                "quantità).\n"));
}

TEST_F(CsvMagazzino, RifiutiPrimaDelDialogo) {
    // No product to write, in either file.
    EXPECT_FALSE(logica.esporta_csv());
    EXPECT_FALSE(logica.esporta_csv_movimenti("Carico", "Quantità fissa", "5"));
    const QString nessuno =
        "Nessun prodotto da esportare. Accendi il magazzino sui prodotti, poi riprova.";
    EXPECT_EQ(info(), (std::vector<EventoRegistro>{{"showinfo", "CSV", nessuno},
                                                   {"showinfo", "CSV movimenti", nessuno}}));
    // A fixed quantity that is missing, zero, negative or no number.
    negozio();
    porte.messaggi().eventi.clear();
    // The four texts must be turned down with the same message, hence the vector of four equal
    // events below.
    for (const QString& qta : {QString(), QString("0"), QString("-2"), QString("tre")}) {
        EXPECT_FALSE(logica.esporta_csv_movimenti("Carico", "Quantità fissa", qta));
    }
    EXPECT_EQ(info(), std::vector<EventoRegistro>(
                          4, EventoRegistro{"showinfo", "Quantità",
                                            "Scrivi la quantità da mettere in ogni riga (es. "
                                            "10)."}));
    // Only products without a key: nothing to write.
    porte.messaggi().eventi.clear();
    // The empty list drops the shop, so the one product left is managed but has no barcode to act
    // as the default key.
    logica.usa_records({});
    aggiungi(riga_magazzino("P1", "Pane", {}, Valore("Sì"), Valore(), Valore(1.0)));
    EXPECT_FALSE(logica.esporta_csv());
    EXPECT_FALSE(logica.esporta_csv_movimenti("Carico", "Quantità fissa", "1"));
    EXPECT_EQ(info(), (std::vector<EventoRegistro>{
                          {"showinfo", "CSV", "Nessuna riga da scrivere: manca il barcode o l'ID."},
                          {"showinfo", "CSV movimenti",
                           "Nessuna riga da scrivere: manca il barcode/ID oppure la quantità è "
                           "zero."}}));
    // No dialog title was recorded and the folder is still empty, so the refusals above came
    // before a path was asked for.
    EXPECT_TRUE(file->titoli.isEmpty());
    EXPECT_TRUE(QDir(esportazioni).isEmpty());
}

TEST_F(CsvMagazzino, DialogoEScrittura) {
    negozio();
    // A name that does not end with .csv gets it; one in capitals keeps its own.
    const QString v2 = scegli("scorte.v2");
    // The check looks at the ending and not at the presence of a dot: scorte.v2 becomes
    // scorte.v2.csv.
    ASSERT_TRUE(logica.esporta_csv());
    EXPECT_TRUE(QFileInfo::exists(v2 + ".csv"));
    const QString maiuscolo = scegli("SCORTE.CSV");
    ASSERT_TRUE(logica.esporta_csv());
    EXPECT_TRUE(QFileInfo::exists(maiuscolo));

    // Cancelled: nothing written, nothing said.
    porte.messaggi().eventi.clear();
    // No path is queued at this point, so the fake dialog answers as cancelled.
    EXPECT_FALSE(logica.esporta_csv());
    EXPECT_TRUE(porte.messaggi().eventi.empty());

    // Refused access and a disk that fills up: the earlier file stays whole.
    const QByteArray prima = leggi_file_test(maiuscolo);
    {
        // The fault lasts as long as this block, so the next block can simulate a different
        // failure on the same name.
        GuastoSimulato guasto(QStringLiteral("SCORTE"), EACCES, {OperazioneFile::Apertura});
        scegli("SCORTE.CSV");
        EXPECT_FALSE(logica.esporta_csv());
    }
    {
        GuastoSimulato guasto(QStringLiteral("SCORTE"), ENOSPC, {OperazioneFile::Scrittura});
        scegli("SCORTE.CSV");
        EXPECT_FALSE(logica.esporta_csv_movimenti("Carico", "Quantità fissa", "1"));
    }
    const auto errori = porte.messaggi().di("showerror");
    ASSERT_EQ(errori.size(), 2u);
    // Refused access has a title and text of its own. The full disk gets the general message,
    // which must carry a reason after its first line.
    EXPECT_EQ(errori[0], (EventoRegistro{"showerror", "Accesso negato", MESSAGGIO_PERMESSI()}));
    EXPECT_EQ(errori[1].titolo, "CSV");
    EXPECT_TRUE(errori[1].messaggio.startsWith("Non sono riuscito a salvare il file:\n"));
    EXPECT_GT(errori[1].messaggio.size(), QString("Non sono riuscito a salvare il file:\n").size());
    EXPECT_EQ(leggi_file_test(maiuscolo), prima);
    // The events were last cleared before the cancelled export, so this shows that neither failed
    // save announced a success.
    EXPECT_TRUE(info().empty());
}

TEST_F(CsvMagazzino, CartellaIniziale) {
    EXPECT_EQ(cartella_iniziale(), esportazioni);
    // The export folder is offered only while it exists; once it is removed, the home folder takes
    // its place.
    QDir(esportazioni).removeRecursively();
    EXPECT_EQ(cartella_iniziale(), QDir::homePath());
    aggiorna_config([](Config& c) { c["cartella_master"] = ""; });
    EXPECT_EQ(cartella_iniziale(), QDir::homePath());
}

} // namespace
