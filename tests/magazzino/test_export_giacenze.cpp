/*
 * Checks the import of a stock export, as a workbook or as CSV, into the products in memory. Some
 * tests call the reader alone and look at the rows it returns; others go through the import, then
 * look at the cells of the records and at the recorded messages. Both paths share the same reader,
 * so a rule seen in the rows, such as the managed flag assumed when its column is absent, shows up
 * again in the products. Nothing is saved here: an import leaves its changes pending.
 */
#include "core/layout_master.h"
#include "core/salvataggi.h"
#include "magazzino/export_giacenze.h"
#include "magazzino/logica_magazzino.h"
#include "magazzino_prova.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"
#include "supporto/stampa_qt.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes the rows as given from row 1, so the caller passes the titles as the first of them. No
// text flags are passed, so a number stays a number cell.
void scrivi_export_giacenze(const QString& percorso, const std::vector<RigaValori>& righe) {
    Libro wb = nuovo_libro({QStringLiteral("Giacenze")});
    int n = 1;
    for (const RigaValori& r : righe) {
        wb.foglio(0).imposta_riga(n++, r);
    }
    salva_libro(wb, percorso);
}

class ExportGiacenze : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        // The tests keep the references returned by aggiungi() while adding more products. The
        // reserved room stops the vector from moving its records, up to 100 of them.
        logica.records.reserve(100);
    }
    void TearDown() override { ripristina_stato_condiviso(); }

    RecordProdotto& aggiungi(RigaValori riga) {
        const int n = static_cast<int>(logica.records.size()) + 2;
        logica.records.push_back(record_magazzino(riga, n));
        return logica.records.back();
    }
    // Column constants count from 1, the values of a record from 0.
    static const Valore& cella(const RecordProdotto& r, int colonna) {
        return r.v[static_cast<std::size_t>(colonna - 1)];
    }
    QString csv(const QString& nome, const QByteArray& contenuto) {
        return scrivi_file_test(cartella.filePath(nome), contenuto);
    }
    std::vector<EventoRegistro> eventi() { return porte.messaggi().eventi; }

    PorteFinte porte;
    QTemporaryDir cartella;
    LogicaMagazzino logica;
};

// The service's workbook export carries a managed column; a workbook without one is read
// literally, as not managed, so importing it turns management off on every product it matches,
// while the same rows as a CSV file turn it on.
TEST_F(ExportGiacenze, SenzaColonnaMagazzinoLibroSpegneCsvAccende) {
    // Both products start as managed, so the No found after the workbook import can only come from
    // the import itself.
    RecordProdotto& p1 = aggiungi(riga_magazzino("P1", "Pane", "8001234567890", Valore("Sì")));
    RecordProdotto& p2 = aggiungi(riga_magazzino("P2", "Olio", "8002", Valore("Sì")));
    const QString libro = cartella.filePath(QStringLiteral("giacenze.xlsx"));
    scrivi_export_giacenze(libro, {{Valore("Barcode Vendita 1"), Valore("Descrizione Prodotto"),
                                    Valore("Soglia"), Valore("Giacenza")},
                                   // A numeric barcode cell reads without ".0".
                                   {Valore(8001234567890.0), Valore("Pane"), Valore(2), Valore(7)},
                                   {Valore("8002"), Valore("Olio"), Valore(), Valore("3,5")}});

    // The reader is checked first on its own: an empty threshold comes back as no value and not as
    // zero, and the text 3,5 becomes 3.5.
    const std::vector<RigaExportGiacenze> righe = leggi_export_giacenze_cassa(libro);
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(righe[0].barcode, "8001234567890");
    EXPECT_EQ(righe[0].desc, "Pane");
    EXPECT_FALSE(righe[0].magazzino);
    EXPECT_EQ(righe[0].soglia, 2.0);
    EXPECT_EQ(righe[1].soglia, std::nullopt);
    EXPECT_EQ(righe[1].giacenza, 3.5);

    ASSERT_TRUE(logica.importa_file(libro));
    EXPECT_EQ(cella(p1, COL_MAGAZZINO), Valore("No"));
    EXPECT_EQ(cella(p2, COL_MAGAZZINO), Valore("No"));
    EXPECT_EQ(cella(p1, COL_QTA), Valore(7.0));
    EXPECT_EQ(cella(p2, COL_QTA), Valore(3.5));

    // The ending in capitals is still taken as CSV. With a semicolon between the fields, the comma
    // in 3,5 is a decimal one.
    const QString testo = csv("giacenze.CSV", "Barcode Vendita 1;Soglia;Giacenza\n"
                                              "8001234567890;2;7\n8002;;3,5\n");
    ASSERT_TRUE(logica.importa_file(testo));
    EXPECT_EQ(cella(p1, COL_MAGAZZINO), Valore("Sì"));
    EXPECT_EQ(cella(p2, COL_MAGAZZINO), Valore("Sì"));
}

TEST_F(ExportGiacenze, CsvSeparatoriVirgolette) {
    struct Caso {
        const char* nome;
        QByteArray testo;
        QString barcode, id;
        bool magazzino;
        std::optional<double> soglia, giacenza;
    };
    // In the second case one title names both ID and barcode, so 8001 fills both fields from the
    // same column. The last two cases have no managed column, and the flag then comes out true.
    const std::vector<Caso> casi{
        // ";" with decimal commas, a byte-order mark and a quoted field.
        {"punto_e_virgola",
         "\xEF\xBB\xBF"
         "ID;Barcode di Vendita;Magazzino Attivo;Soglia di allarme;Giacenza\n"
         " P1 ;\"80;01\";no;1,5;12,5\n",
         "80;01", "P1", false, 1.5, 12.5},
        // "," wins on count: the decimal comma then needs quotes.
        {"virgola", "id / barcode di vendita,giacenza\n8001,\"12,5\"\n", "8001", "8001", true,
         std::nullopt, 12.5},
        // Neither ID nor barcode named, two columns: barcode and quantity from line 2.
        {"due_colonne", "Codice;Pezzi\n8003;4\n", "8003", "", true, std::nullopt, 4.0},
    };
    // Each case holds a single product row; the hard assertion on the size protects the reads of
    // righe[0] below it.
    for (const Caso& c : casi) {
        const auto righe = leggi_export_giacenze_cassa(csv(QString(c.nome) + ".csv", c.testo));
        ASSERT_EQ(righe.size(), 1u) << c.nome;
        EXPECT_EQ(righe[0].barcode, c.barcode) << c.nome;
        EXPECT_EQ(righe[0].id, c.id) << c.nome;
        EXPECT_EQ(righe[0].magazzino, c.magazzino) << c.nome;
        EXPECT_EQ(righe[0].soglia, c.soglia) << c.nome;
        EXPECT_EQ(righe[0].giacenza, c.giacenza) << c.nome;
        EXPECT_TRUE(righe[0].desc.isEmpty()) << c.nome;
    }
}

// A file row looks for its exact barcode first and then for its ID. 0001070 differs from the
// stored 1070 and its row has no ID, so it is the one not found; 7777 is unknown, so that row
// reaches B through the ID.
TEST_F(ExportGiacenze, BarcodeEsattoPoiIdEMessaggio) {
    RecordProdotto& a = aggiungi(riga_magazzino("A", "Zeri", "1070", Valore("No")));
    RecordProdotto& b = aggiungi(riga_magazzino("B", "Per ID", "9000"));
    RecordProdotto& c = aggiungi(riga_magazzino("C", "Marcato", "8003", {}, {}, Valore(5)));
    c.v[COL_DA_ELIMINARE - 1] = Valore("Sì");
    const QString percorso = csv("lista.csv", "id;barcode;soglia;giacenza\n"
                                              ";0001070;;1\n"  // no leading-zero variants
                                              "B;7777;;2\n"    // barcode unknown, ID known
                                              ";1070;;\n"      // no numbers: managed only
                                              "C;8003;;4\n"    // marked: updated all the same
                                              "C;8003;1;6\n"); // twice: counted twice

    ASSERT_TRUE(logica.importa_file(percorso));

    EXPECT_EQ(cella(a, COL_MAGAZZINO), Valore("Sì"));
    EXPECT_TRUE(cella(a, COL_QTA).vuoto());
    EXPECT_EQ(cella(b, COL_QTA), Valore(2.0));
    // Rows are applied in file order, so the stock of C goes from 5 to 4 and then to 6, and the
    // threshold comes from the last row.
    EXPECT_EQ(cella(c, COL_QTA), Valore(6.0));
    EXPECT_EQ(cella(c, COL_SOGLIA), Valore(1.0));
    // The counts are of file rows, not of distinct products: B, A and C twice make four updated
    // out of five.
    EXPECT_EQ(eventi(),
              (std::vector<EventoRegistro>{
                  {"showinfo", "Importazione giacenze",
                   "File: lista.csv\nProdotti nel file: 5\nAggiornati nel tuo listino (in "
                   "sospeso): 4\nNon trovati nel listino: 1\n\nPremi Salva per scrivere. Poi "
                   "torna indietro e apri CSV per Cassa in Cloud."}}));
}

TEST_F(ExportGiacenze, FileIlleggibiliVuotiOAnnullati) {
    aggiungi(riga_magazzino("P1", "Pane", "8001"));
    // The byte before the last line feed is not valid UTF-8 there, and the whole file is refused,
    // not just the row that holds it.
    const QString latin1 = csv("latin1.csv", "barcode;giacenza\n8001;\xE0\n");
    const QString xls = csv("vecchio.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    // This file can be read, but its only row has neither a key nor a number. That leads to an
    // information message and not to an error.
    const QString vuoto = csv("vuoto.csv", "barcode;giacenza\n;\n");

    EXPECT_FALSE(logica.importa_file(latin1));
    EXPECT_FALSE(logica.importa_file(xls));
    EXPECT_FALSE(logica.importa_file(vuoto));
    const auto ev = eventi();
    ASSERT_EQ(ev.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ev[i].operazione, "showerror");
        EXPECT_EQ(ev[i].titolo, "Importazione");
        EXPECT_TRUE(ev[i].messaggio.startsWith("Non riesco a leggere il file.\n")) << i;
        // The fixed first line is 30 characters long with its line feed, so a size above 31 shows
        // that a reason follows it.
        EXPECT_GT(ev[i].messaggio.size(), 31) << i;
    }
    EXPECT_EQ(ev[2],
              (EventoRegistro{"showinfo", "Importazione", "Nel file non ho trovato prodotti."}));

    // Cancelled in the open dialog, which offers the workbook and CSV filters.
    porte.messaggi().eventi.clear();
    // Without a path the import opens the dialog, and with no answer queued the dialog counts as
    // cancelled.
    EXPECT_FALSE(logica.importa_file());
    EXPECT_EQ(porte.file().titoli, QStringList{"File giacenze da Cassa in Cloud"});
    ASSERT_EQ(porte.file().tipi.size(), 1u);
    EXPECT_EQ(porte.file().tipi[0], (TipiFile{{"Excel o CSV", "*.xlsx *.xls *.csv"},
                                              {"Excel", "*.xlsx *.xls"},
                                              {"CSV", "*.csv"}}));
    EXPECT_TRUE(eventi().empty());
    // Neither the refused files nor the cancelled dialog may leave pending changes on the product.
    EXPECT_FALSE(logica.ha_modifiche());
}

} // namespace
