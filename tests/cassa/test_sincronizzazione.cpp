/*
 * Exercises the flows that bring an export workbook into the local Cassa.xlsx: the first
 * synchronisation, the rewrite of products, the check that only moves the snapshot, and the copy
 * of missing products. Small builders write both workbooks into temporary folders; a test then
 * runs one flow and looks at the messages caught by the fake ports, the states caught by the
 * context and the files left on disk. Configuration and registries are shared by the whole
 * process, so the fixture resets them before and after a test. The last tests work on the
 * row-writing and comparison helpers directly, without the fixture.
 */
#include "cassa/fotografia.h"
#include "cassa/libreria_cassa.h"
#include "cassa/registro_azioni.h"
#include "cassa/sincronizzazione.h"
#include "catalogo/anagrafiche.h"
#include "catalogo/analisi_cartella.h"
#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/contesto.h"
#include "core/avvisi_cartella.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "piattaforma/guasti.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <tuple>

namespace {

// A context that records what a flow tells it.
class ContestoRegistrato : public Contesto {
public:
    // Order is kept, so `stati.back()` is the final outcome of a flow, and an empty list shows
    // that it stopped before reporting anything.
    void stato(const QString& testo, const QString& livello) override {
        stati.emplace_back(testo, livello);
    }
    void dati_cambiati() override { ++riletture; }
    std::vector<std::pair<QString, QString>> stati;
    int riletture = 0;
};

// The service's own `Prodotti` titles (those of its import template), with column 22 named as
// given.
QStringList titoli_prodotti(const QString& prezzo = QStringLiteral("Prezzo Base")) {
    // The template titles are used only if they reach column 50; a missing sheet or a shorter list
    // falls back to `intestazione_prodotti()`. Indices here start at zero, so `t[21]` is column
    // 22.
    const auto modello = intestazioni_template();
    const QStringList* titoli = modello.trova(QStringLiteral("Prodotti"));
    QStringList t = titoli && titoli->size() >= 50 ? *titoli : intestazione_prodotti();
    t[21] = prezzo;
    return t;
}

// Builds a full-width row of 50 values where only ID, description, price and barcode are set and
// the rest stay empty. The barcode is a `Valore` so that a test can pass it as text or as a
// number, since both kinds occur in workbooks.
RigaValori prodotto_sincronizzazione(const QString& id, const QString& desc, double prezzo,
                                     const Valore& barcode = Valore()) {
    RigaValori r(50);
    r[0] = id;
    r[1] = desc;
    r[21] = prezzo;
    r[28] = barcode;
    return r;
}

// Sets the last of the 50 cells, the mark that `salta_eliminati` refers to when products are read.
// The row is taken by value, so the caller's copy stays unmarked.
RigaValori marcato(RigaValori r) {
    r[49] = QStringLiteral("Sì");
    return r;
}

// A workbook in the service's layout: `Prodotti` with the titles and rows given (or none at
// all when `titoli` is empty) and a "Reparti" sheet with the rows given.
void scrivi_libro_sincronizzazione(const QString& percorso, const QStringList& titoli,
                                   const std::vector<RigaValori>& righe,
                                   const QStringList& reparti = {},
                                   const QStringList& altre_colonne = {}) {
    // The sheets present depend on which lists are filled. With both empty, a neutral "Foglio1" is
    // created, because a workbook needs at least one sheet; this is also how a test gets a file
    // with nothing to recognise.
    QStringList fogli;
    if (!reparti.isEmpty()) {
        fogli << QStringLiteral("Reparti");
    }
    if (!titoli.isEmpty()) {
        fogli << QStringLiteral("Prodotti");
    }
    if (fogli.isEmpty()) {
        fogli << QStringLiteral("Foglio1");
    }
    Libro wb = nuovo_libro(fogli);
    // The lookup gives null when no titles were passed, and the product rows are then ignored.
    if (Foglio* ws = wb.cerca_foglio(QStringLiteral("Prodotti"))) {
        // Extra columns follow the 50 standard titles, so the first one lands in column 51. Rows
        // built by `prodotto_sincronizzazione` stop at 50, which leaves that column without values
        // until a test fills it.
        QStringList tutti = titoli + altre_colonne;
        for (int c = 0; c < tutti.size(); ++c) {
            ws->imposta(1, c + 1, tutti[c]);
        }
        // Row 1 holds the titles, so the first product is on row 2 and the product at index i on
        // row i + 2.
        int r = 2;
        for (const RigaValori& riga : righe) {
            for (std::size_t c = 0; c < riga.size(); ++c) {
                // Cells count from 1 and row values from 0: the price at index 21 goes to column
                // 22, the barcode at index 28 to column 29.
                ws->imposta(r, static_cast<int>(c) + 1, riga[c]);
            }
            ++r;
        }
    }
    if (Foglio* ws = wb.cerca_foglio(QStringLiteral("Reparti"))) {
        ws->imposta(1, 1, QStringLiteral("ID"));
        ws->imposta(1, 2, QStringLiteral("Descrizione"));
        for (int i = 0; i < reparti.size(); ++i) {
            ws->imposta(i + 2, 1, reparti[i]);
            ws->imposta(i + 2, 2, QStringLiteral("Reparto ") + reparti[i]);
        }
    }
    // The parent folder is created first, so a caller may name a path whose folder does not exist
    // yet.
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    wb.scrivi_su(percorso);
}

// Members are built before `SetUp` and destroyed after `TearDown`, so the temporary data folder
// and the fake ports are already in place when the shared state is reset, and still there for the
// last reset.
class Sincronizzazione : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        imposta_template_per_test({});
        // The master folder must be in the configuration before the folder structure is created
        // below, because that call takes no path and has only the shared settings to go by.
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
        });
        assicura_struttura_listino_generale();
    }
    void TearDown() override {
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }
    // Asked again at each call instead of being stored, so it follows the configuration in force
    // at that moment.
    QString cassa() const { return percorso_listino_lavoro(); }
    QString export_file(const QString& nome = QStringLiteral("export.xlsx")) const {
        return scaricati.filePath(nome);
    }
    std::vector<EventoRegistro> messaggi(const QString& op) { return porte.messaggi().di(op); }
    // Lists plain files only, so its size is the number of safety copies found in the backup
    // folder.
    QStringList backup() const { return QDir(cartella_backup_listino()).entryList(QDir::Files); }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    QTemporaryDir scaricati;
    // A fixed time makes the confirmation text of the check predictable: it shows 16:24 and leaves
    // out the 5 seconds.
    OrologioFisso orologio{QDateTime(QDate(2026, 10, 1), QTime(16, 24, 5))};
    ContestoRegistrato ctx;
};

// With no Cassa.xlsx in place, the export itself becomes the price list and its departments go
// into the registries. The count in the message is 3, not 2, because the marked row is part of the
// file taken over.
TEST_F(Sincronizzazione, LaPrimaVoltaLExportDiventaIlListino) {
    scrivi_libro_sincronizzazione(export_file(), titoli_prodotti(),
                                  {prodotto_sincronizzazione("1", "Olio", 9.9),
                                   prodotto_sincronizzazione("2", "Pasta", 1.2),
                                   marcato(prodotto_sincronizzazione("3", "Vecchio", 1))},
                                  {"AN22", "C10"});
    sincronizza_da_export(ctx, export_file());

    // A fatal check: the reads that follow make sense only if the file was created.
    ASSERT_TRUE(QFileInfo(cassa()).isFile());
    // The whole file: the marked row stays, as the service exported it.
    EXPECT_EQ(leggi_prodotti_export_cassa(
                  cassa(), {.salta_eliminati = false, .proietta = true, .titoli_modello = {}})
                  .righe.size(),
              3u);
    // The size is asserted before index 0 is used, so a missing message ends the test instead of
    // reading past the end of the list.
    ASSERT_EQ(messaggi("showinfo").size(), 1u);
    const QString testo = messaggi("showinfo")[0].messaggio;
    // Only the start is compared, which leaves the flow free to add further advice after these
    // lines.
    EXPECT_TRUE(testo.startsWith(QStringLiteral("Aggiornato il tuo listino:\n\n2 reparti\n\n"
                                                "Creato Cassa.xlsx: file completo di Cassa in "
                                                "Cloud (3 prodotti).\nCopia di sicurezza salvata "
                                                "in Backup.\nDa ora lavori su questo file.")))
        << testo.toStdString();
    EXPECT_EQ(
        ctx.stati.back(),
        std::make_pair(QStringLiteral("Sincronizzazione completata: 2 reparti."), STATO_VERDE));
    // One copy is expected even though there was no earlier Cassa.xlsx to protect, in agreement
    // with the line about Backup in the message.
    EXPECT_EQ(backup().size(), 1);
    EXPECT_EQ(percorsi().ultimo_export_cassa, export_file());
    // No snapshot at the first synchronisation.
    EXPECT_FALSE(QFileInfo(percorso_fotografia_cassa()).exists());
}

// Two files without a `Prodotti` sheet. The first has departments, so the registries are updated
// and no price list is created; the second has neither sheet, so the outcome is a warning and a
// red state.
TEST_F(Sincronizzazione, SoloAnagraficheONienteDiRiconoscibile) {
    scrivi_libro_sincronizzazione(export_file(), {}, {}, {"AN22"});
    sincronizza_da_export(ctx, export_file());
    EXPECT_FALSE(QFileInfo(cassa()).exists());
    EXPECT_EQ(righe_foglio(*anagrafiche(), QStringLiteral("Reparti")).size(), 1u);
    // Compared in full, not by its start: when the export has no products, no sentence about
    // Cassa.xlsx may follow the counts.
    EXPECT_EQ(messaggi("showinfo").at(0).messaggio,
              QStringLiteral("Aggiornato il tuo listino:\n\n1 reparti"));

    // The department loaded by the first file is cleared here. Without this, the final check for
    // an empty "Reparti" could not show that the unrecognised file added nothing.
    ripristina_anagrafiche();
    scrivi_libro_sincronizzazione(export_file(QStringLiteral("altro.xlsx")), {}, {});
    sincronizza_da_export(ctx, export_file(QStringLiteral("altro.xlsx")));
    EXPECT_EQ(ctx.stati.back(),
              std::make_pair(QStringLiteral("File non riconosciuto."), STATO_ROSSO));
    ASSERT_EQ(messaggi("showwarning").size(), 1u);
    EXPECT_EQ(messaggi("showwarning")[0].titolo, QStringLiteral("File non riconosciuto"));
    EXPECT_TRUE(righe_foglio(*anagrafiche(), QStringLiteral("Reparti")).empty());
}

// Without a master folder there is nowhere to put Cassa.xlsx, yet the department is still applied
// and the message ends by asking to connect the folder and load the same file again.
TEST_F(Sincronizzazione, SenzaCartellaLeAnagraficheSiApplicanoComunque) {
    aggiorna_config([](Config& c) { c["cartella_master"] = ""; });
    scrivi_libro_sincronizzazione(export_file(), titoli_prodotti(),
                                  {prodotto_sincronizzazione("1", "Olio", 2)}, {"AN22"});
    sincronizza_da_export(ctx, export_file());
    EXPECT_EQ(righe_foglio(*anagrafiche(), QStringLiteral("Reparti")).size(), 1u);
    EXPECT_TRUE(messaggi("showinfo")
                    .at(0)
                    .messaggio.endsWith(QStringLiteral(
                        "\n\nPrima collega la cartella di Velmora, poi ricarica questo file: "
                        "diventerà Cassa.xlsx in Master, con tutti i fogli.")));
}

// Starts from products 1, 2, 3 and 4 and an export with 1 at a new price, 2 unchanged, 5 new and 4
// marked. The rewritten sheet must hold 1, 2 and 5, in the order of the export, without losing
// what belongs to the workbook alone.
TEST_F(Sincronizzazione, RiscritturaDeiProdotti) {
    // The workbook calls column 22 "Prezzo" and has a column of its own ("Nota interna");
    // it holds four products, one of which the export no longer has.
    scrivi_libro_sincronizzazione(
        cassa(), titoli_prodotti(QStringLiteral("Prezzo")),
        {prodotto_sincronizzazione("1", "Olio", 9.9), prodotto_sincronizzazione("2", "Pasta", 1.2),
         prodotto_sincronizzazione("3", "Tolto", 3), prodotto_sincronizzazione("4", "Marcato", 4)},
        {}, {QStringLiteral("Nota interna")});
    {
        // Row 2 is product 1 and column 51 is "Nota interna". The value is set by hand because the
        // builder writes only the title of that column.
        Libro wb = apri_libro(cassa());
        wb.cerca_foglio(QStringLiteral("Prodotti"))->imposta(2, 51, QStringLiteral("scaffale A"));
        wb.scrivi_su(cassa());
    }
    // A snapshot exists: the rewrite takes a new one and empties the log.
    ASSERT_TRUE(salva_fotografia_cassa({prodotto_sincronizzazione("1", "Olio", 9.9)}));
    // The log needs an entry beforehand, otherwise finding it empty after the rewrite would prove
    // nothing.
    VoceAzione voce;
    voce.id = QStringLiteral("1");
    ASSERT_TRUE(registra_azione(QStringLiteral("Prima"), {}, {voce}));

    scrivi_libro_sincronizzazione(
        export_file(), titoli_prodotti(),
        {prodotto_sincronizzazione("1", "Olio", 10.5, Valore(8001234567890.0)),
         prodotto_sincronizzazione("2", "Pasta", 1.2), prodotto_sincronizzazione("5", "Nuovo", 7),
         marcato(prodotto_sincronizzazione("4", "Marcato", 4))});
    const QString testo = sovrascrivi_prodotti_da_cassa(export_file());
    // Product 1 is reset for its price and barcode, and 5 is added. Two are removed: 3, which the
    // export lacks, and 4, which the export has only as a marked row. Product 2 is identical and
    // is not mentioned.
    EXPECT_EQ(testo, QStringLiteral("\n\nHo reimpostato 1 prodotto come è in Cassa in Cloud. Ho "
                                    "aggiunto 1 prodotto che era solo in Cassa. Ho tolto 2 "
                                    "prodotti che non erano in questo export: la copia di prima è "
                                    "in Backup.\nIl punto di partenza di «Solo le modifiche» ora è "
                                    "questo file."));

    Libro wb = apri_libro(cassa());
    const Foglio& ws = *wb.cerca_foglio(QStringLiteral("Prodotti"));
    // The export calls this column "Prezzo Base"; the workbook's own title survives while the
    // value below it is updated.
    EXPECT_EQ(ws.valore(1, 22), Valore(QStringLiteral("Prezzo")));
    EXPECT_EQ(ws.valore(2, 22), Valore(10.5));
    // The barcode read as a number comes back as a text cell with the text format.
    EXPECT_EQ(ws.valore(2, 29), Valore(QStringLiteral("8001234567890")));
    // The format is checked apart from the value, since text digits in a cell with a general
    // format would pass the check above.
    EXPECT_TRUE(ws.stile(2, 29).formato_testo());
    // The workbook's own column keeps each product's value; a new product gets it empty.
    EXPECT_EQ(ws.valore(2, 51), Valore(QStringLiteral("scaffale A")));
    // The third export row lands on row 4, which held product 4 before. The note is checked as
    // well, because a leftover from the old occupant would show up there.
    EXPECT_EQ(ws.valore(4, 1), Valore(QStringLiteral("5")));
    EXPECT_TRUE(ws.valore(4, 51).vuoto());
    // The workbook was longer than the export: the rows below are blanked.
    EXPECT_TRUE(ws.valore(5, 1).vuoto());
    EXPECT_TRUE(ws.valore(5, 2).vuoto());

    const auto foto = carica_fotografia_cassa();
    ASSERT_TRUE(foto);
    EXPECT_EQ(foto->origine, ORIGINE_EXPORT);
    // Products 1, 2 and 5: the marked row stays out, and the earlier snapshot with a single
    // product has been replaced.
    EXPECT_EQ(foto->prodotti.size(), 3u);
    EXPECT_TRUE(carica_registro_azioni().empty());

    // The same export again: nothing to change, and a real client reads the workbook.
    EXPECT_EQ(sovrascrivi_prodotti_da_cassa(export_file()),
              QStringLiteral("\n\nI prodotti erano già come in Cassa in Cloud.\nIl punto di "
                             "partenza di «Solo le modifiche» ora è questo file."));
    // The workbook path becomes `sys.argv[1]` of the script. `repr` puts quotes around a string,
    // so the output tells a text cell from a numeric one, and "@" is the number format for text.
    QProcess py;
    py.start(
        python_debian(),
        {QStringLiteral("-c"),
         QStringLiteral("import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1])"
                        "['Prodotti']; c=ws.cell(2,29); print(repr(c.value), c.number_format)"),
         cassa()});
    ASSERT_TRUE(py.waitForFinished(60000)) << "openpyxl did not end within a minute";
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(),
              QStringLiteral("'8001234567890' @"));
}

// The folder read after a rewrite takes its index from the sheet just saved, without reading
// the file, and finds what a read of the file finds; a file changed since is read again, and
// so is a sheet with merged ranges.
TEST_F(Sincronizzazione, LaLetturaDopoLaRiscritturaComeDalFile) {
    // The ID is passed as a `Valore` so that it can be a number as well as text; the empty ID
    // given to the base builder is only a placeholder, replaced on the next line.
    const auto prodotto_indice = [](const Valore& id, const QString& desc, const QString& marchio,
                                    const Valore& barcode, const Valore& minsan,
                                    const Valore& fornitore) {
        RigaValori r = prodotto_sincronizzazione(QString(), desc, 1, barcode);
        r[0] = id;
        r[29] = minsan;
        r[41] = fornitore;
        r[static_cast<std::size_t>(idx_marchio())] = marchio;
        return r;
    };
    const std::vector<RigaValori> locali = {
        prodotto_indice(Valore(QStringLiteral("1")), QStringLiteral("Olio"), QStringLiteral("Bio"),
                        Valore(QStringLiteral("800123")), Valore(), Valore(QStringLiteral("F-1"))),
        prodotto_indice(Valore(QStringLiteral("2")), QStringLiteral("Pasta"), QString(), Valore(),
                        Valore(QStringLiteral("012345678")), Valore())};
    // The values are chosen to make the two ways of indexing disagree if they normalise
    // differently: a numeric ID, spaces around texts, a barcode stored as a floating-point number,
    // codes with leading zeros or a letter in front, a marked row and a product without a
    // description.
    const std::vector<RigaValori> esterni = {
        prodotto_indice(Valore(std::int64_t{7}), QStringLiteral("  Sale fino "),
                        QStringLiteral(" Marina "), Valore(8001234567890.0),
                        Valore(std::int64_t{12345678}), Valore(2.5)),
        prodotto_indice(Valore(QStringLiteral("2")), QStringLiteral("Pasta & co"),
                        QStringLiteral("Bio"), Valore(QStringLiteral("0042")),
                        Valore(QStringLiteral("A012345678")), Valore(QStringLiteral("x"))),
        marcato(prodotto_indice(Valore(QStringLiteral("9")), QStringLiteral("Marcato"),
                                QStringLiteral("Via"), Valore(), Valore(), Valore())),
        prodotto_indice(Valore(QStringLiteral("1")), QString(), QString(), Valore(), Valore(),
                        Valore(QStringLiteral("F-1")))};
    // Gathers the compared fields of the shared index in one tuple, so a single equality covers
    // them all. Element 0 is the number of products.
    const auto indice = [] {
        const auto d = dati_master();
        return std::tuple(d->n_prodotti, d->n_file, d->marchi_esistenti, d->ids, d->descrizioni,
                          d->codici_esclusione_barcode, d->codici_esclusione_fornitore,
                          d->codici_esclusione_minsan);
    };
    const auto rileggi_dal_file = [&] {
        // A later modification time: the file is no longer the one saved.
        QFile f(cassa());
        // `setFileTime` works on an open file, and `ReadWrite` opens it without truncating, so
        // only the time changes. The five seconds keep the difference visible even where file
        // times are coarse.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QFileInfo(cassa()).lastModified().addSecs(5),
                                  QFileDevice::FileModificationTime));
    };
    // The first round has a plain sheet, the second a merged range, and the rest is the same, so
    // any difference in the number of reads comes from the merge.
    for (const bool unito : {false, true}) {
        SCOPED_TRACE(unito);
        scrivi_libro_sincronizzazione(cassa(), titoli_prodotti(), locali);
        if (unito) {
            Libro wb = apri_libro(cassa());
            wb.cerca_foglio(QStringLiteral("Prodotti"))->unisci({9, 1, 9, 3});
            wb.scrivi_su(cassa());
        }
        scrivi_libro_sincronizzazione(export_file(), titoli_prodotti(), esterni);
        sovrascrivi_prodotti_da_cassa(export_file());
        // The counter is taken after the rewrite, so that only reads made by the folder analysis
        // are counted.
        const int letture = letture_analisi();
        const EsitoCartella esito = analizza_cartella();
        // Plain sheet: no new read, because the index comes from the saved cells. Merged sheet:
        // one read.
        EXPECT_EQ(letture_analisi(), letture + (unito ? 1 : 0));
        const auto dalle_celle = indice();
        // The export has three unmarked rows, IDs 7, 2 and 1, but the index counts two products;
        // the row of ID 1 has no description.
        EXPECT_EQ(std::get<0>(dalle_celle), 2);
        rileggi_dal_file();
        EXPECT_EQ(analizza_cartella(), esito);
        // Touching the file forces one more read in both rounds, so the totals above the starting
        // count are 1 for the plain sheet and 2 for the merged one.
        EXPECT_EQ(letture_analisi(), letture + (unito ? 2 : 1));
        // This is the point of the test: the index taken from the cells and the one read back from
        // the file must match field by field.
        EXPECT_EQ(indice(), dalle_celle);
    }
}

// Covers the workbook's own column when products change row, which a row-by-row overwrite would
// mix up.
TEST_F(Sincronizzazione, RiscritturaInUnAltroOrdine) {
    // The export puts a new product first and the others in another order: every product
    // keeps the value of the workbook's own column that was on its old row, even when its
    // old row was written over before its turn came.
    scrivi_libro_sincronizzazione(cassa(), titoli_prodotti(),
                                  {prodotto_sincronizzazione("1", "Olio", 9.9),
                                   prodotto_sincronizzazione("2", "Pasta", 1.2),
                                   prodotto_sincronizzazione("3", "Sale", 3)},
                                  {}, {QStringLiteral("Nota interna")});
    {
        Libro wb = apri_libro(cassa());
        Foglio& ws = *wb.cerca_foglio(QStringLiteral("Prodotti"));
        // Notes A, B and C belong to products 1, 2 and 3, on rows 2, 3 and 4.
        ws.imposta(2, 51, QStringLiteral("A"));
        ws.imposta(3, 51, QStringLiteral("B"));
        ws.imposta(4, 51, QStringLiteral("C"));
        wb.scrivi_su(cassa());
    }
    // Product 5 goes to row 2, where product 1 had note A, and product 1 is written only later, on
    // row 4. Its note must therefore be taken from the old sheet before row 2 is overwritten;
    // reading it when its turn comes would lose it.
    scrivi_libro_sincronizzazione(export_file(), titoli_prodotti(),
                                  {prodotto_sincronizzazione("5", "Nuovo", 7),
                                   prodotto_sincronizzazione("3", "Sale", 3),
                                   prodotto_sincronizzazione("1", "Olio", 9.9),
                                   prodotto_sincronizzazione("2", "Pasta grossa", 1.2)});
    // Only product 2 counts as reset, for its new description; 1 and 3 merely moved, and a change
    // of row is not a difference. With nothing removed and no snapshot present, the sentences
    // about those are absent.
    EXPECT_EQ(sovrascrivi_prodotti_da_cassa(export_file()),
              QStringLiteral("\n\nHo reimpostato 1 prodotto come è in Cassa in Cloud. Ho "
                             "aggiunto 1 prodotto che era solo in Cassa."));
    Libro wb = apri_libro(cassa());
    const Foglio& ws = *wb.cerca_foglio(QStringLiteral("Prodotti"));
    const std::vector<std::tuple<int, QString, QString, Valore>> attese = {
        {2, "5", "Nuovo", Valore()},
        {3, "3", "Sale", Valore(QStringLiteral("C"))},
        {4, "1", "Olio", Valore(QStringLiteral("A"))},
        {5, "2", "Pasta grossa", Valore(QStringLiteral("B"))}};
    for (const auto& [r, id, desc, nota] : attese) {
        EXPECT_EQ(ws.valore(r, 1), Valore(id)) << r;
        EXPECT_EQ(ws.valore(r, 2), Valore(desc)) << r;
        EXPECT_EQ(ws.valore(r, 51), nota) << r;
    }
    // Four products end on row 5, so nothing may be left or duplicated below.
    EXPECT_TRUE(ws.valore(6, 1).vuoto());
}

// An export with an empty `Prodotti` sheet and one without the sheet get different answers, but
// both must leave the price list alone: an empty export is not taken as an order to delete
// everything.
TEST_F(Sincronizzazione, ExportSenzaProdottiNonTaccaIlListino) {
    scrivi_libro_sincronizzazione(cassa(), titoli_prodotti(),
                                  {prodotto_sincronizzazione("1", "Olio", 9.9)});
    // The raw bytes are kept, so even a save with equal contents but a different file would be
    // noticed.
    const QByteArray prima = leggi_file_test(cassa());
    scrivi_libro_sincronizzazione(export_file(), titoli_prodotti(), {});
    EXPECT_EQ(sovrascrivi_prodotti_da_cassa(export_file()),
              QStringLiteral("\n\nIn questo export non ci sono prodotti: il listino non è stato "
                             "svuotato."));
    scrivi_libro_sincronizzazione(export_file(QStringLiteral("reparti.xlsx")), {}, {}, {"AN22"});
    EXPECT_EQ(sovrascrivi_prodotti_da_cassa(export_file(QStringLiteral("reparti.xlsx"))),
              QStringLiteral("\n\nIn questo export non c'è il foglio Prodotti."));
    EXPECT_EQ(leggi_file_test(cassa()), prima);
    // Without a snapshot none is taken.
    scrivi_libro_sincronizzazione(export_file(), titoli_prodotti(),
                                  {prodotto_sincronizzazione("1", "Olio", 8)});
    // This export does rewrite the list, but since no snapshot exists the text says nothing about
    // a new starting point, and none is created on disk.
    EXPECT_FALSE(sovrascrivi_prodotti_da_cassa(export_file()).contains(QStringLiteral("partenza")));
    EXPECT_FALSE(QFileInfo(percorso_fotografia_cassa()).exists());
}

// The export would change both the price list and the registries. When the safety copy cannot be
// written, neither may change, so a failure never leaves the user with new data and no way back.
TEST_F(Sincronizzazione, UnaCopiaDiSicurezzaMancataFermaTutto) {
    scrivi_libro_sincronizzazione(cassa(), titoli_prodotti(),
                                  {prodotto_sincronizzazione("1", "Olio", 9.9)});
    const QByteArray prima = leggi_file_test(cassa());
    scrivi_libro_sincronizzazione(export_file(), titoli_prodotti(),
                                  {prodotto_sincronizzazione("1", "Olio", 1)}, {"AN22"});
    {
        // The fault hits opening and writing on paths that contain "/Backup/", as if the disk were
        // full. The inner block ends it before the checks, which need normal file access.
        GuastoSimulato guasto(QStringLiteral("/Backup/"), ENOSPC,
                              {OperazioneFile::Apertura, OperazioneFile::Scrittura});
        sincronizza_da_export(ctx, export_file());
    }
    EXPECT_EQ(ctx.stati.back(), std::make_pair(QStringLiteral("Errore di sistema."), STATO_ROSSO));
    ASSERT_EQ(messaggi("showerror").size(), 1u);
    EXPECT_EQ(messaggi("showerror")[0].titolo, QStringLiteral("Errore"));
    // Keeps this failure apart from messages that open with "Impossibile": a full disk must come
    // out through the general system error.
    EXPECT_FALSE(messaggi("showerror")[0].messaggio.startsWith(QStringLiteral("Impossibile")));
    // Department AN22 was in the export, so an empty sheet shows that the registries were not
    // updated ahead of the failed copy.
    EXPECT_TRUE(righe_foglio(*anagrafiche(), QStringLiteral("Reparti")).empty());
    EXPECT_EQ(leggi_file_test(cassa()), prima);
}

// A refused read of the export is told apart from other system errors: `EACCES` leads to the
// permission message and its own title, where `ENOSPC` in the test above gives the generic one.
TEST_F(Sincronizzazione, AccessoNegatoAlFile) {
    scrivi_libro_sincronizzazione(export_file(), titoli_prodotti(),
                                  {prodotto_sincronizzazione("1", "Olio", 1)}, {"AN22"});
    GuastoSimulato guasto(QStringLiteral("export.xlsx"), EACCES, {OperazioneFile::Lettura});
    sincronizza_da_export(ctx, export_file());
    EXPECT_EQ(ctx.stati.back(),
              std::make_pair(avviso_permesso(QStringLiteral("Accesso al file bloccato dal Mac.")),
                             STATO_ROSSO));
    ASSERT_EQ(messaggi("showerror").size(), 1u);
    EXPECT_EQ(messaggi("showerror")[0].titolo, QStringLiteral("Accesso negato"));
    EXPECT_EQ(messaggi("showerror")[0].messaggio, MESSAGGIO_PERMESSI());
}

// Registry changes not yet exported would be overwritten by a synchronisation, so the flow asks
// first. The scripted answer is no.
TEST_F(Sincronizzazione, ModificheNonEsportateChiedonoConferma) {
    modifica_anagrafiche([](Anagrafiche& a) { a.modificato = true; });
    scrivi_libro_sincronizzazione(export_file(), titoli_prodotti(),
                                  {prodotto_sincronizzazione("1", "Olio", 1)}, {"AN22"});
    porte.messaggi().risposte = {false};
    sincronizza_da_export(ctx, export_file());
    EXPECT_EQ(messaggi("askyesno").size(), 1u);
    // No state at all, not even a cancelled one, and the modified flag below is still set, so the
    // refusal left the pending changes as they were.
    EXPECT_TRUE(ctx.stati.empty());
    EXPECT_TRUE(anagrafiche()->modificato);
}

// The check compares without touching Cassa.xlsx; its only lasting effects come after a yes.
// Product 9 is only in the workbook and counts as new, 2 differs in price (1.2 against 1.5), and 3
// is only in the export, so it is reported but not copied.
TEST_F(Sincronizzazione, VerificaConfermataONo) {
    scrivi_libro_sincronizzazione(cassa(), titoli_prodotti(),
                                  {prodotto_sincronizzazione("1", "Olio", 9.9),
                                   prodotto_sincronizzazione("2", "Pasta", 1.2),
                                   prodotto_sincronizzazione("9", "Solo qui", 1)});
    // An older snapshot with an unrelated product makes it possible to see whether it was kept
    // after a no and replaced after a yes.
    ASSERT_TRUE(salva_fotografia_cassa({prodotto_sincronizzazione("7", "Vecchio", 1)}));
    scrivi_libro_sincronizzazione(export_file(), titoli_prodotti(),
                                  {prodotto_sincronizzazione("1", "Olio", 9.9),
                                   prodotto_sincronizzazione("2", "Pasta", 1.5),
                                   prodotto_sincronizzazione("3", "Là", 2)});
    const QByteArray foto_prima = leggi_file_test(percorso_fotografia_cassa());

    porte.messaggi().risposte = {false};
    verifica_sincronizzazione_da_export(ctx, export_file());
    ASSERT_EQ(messaggi("askyesno").size(), 1u);
    EXPECT_EQ(messaggi("askyesno")[0].messaggio,
              QStringLiteral("Export di Cassa in Cloud (export.xlsx): 3 prodotti.\n"
                             "Cassa.xlsx: 3 prodotti.\n\n"
                             "Rispetto a questo export, in Cassa.xlsx ci sono:\n"
                             "• 1 prodotti nuovi\n• 1 prezzi diversi\n\n"
                             "Se confermi, «Solo le modifiche» esporterà solo queste differenze.\n"
                             "1 prodotti sono nell'export ma non in Cassa.xlsx: restano su Cassa, "
                             "qui non li copio.\n\n"
                             "Cassa.xlsx non viene modificato. Confermo questa verifica come "
                             "sincronizzazione?"));
    EXPECT_EQ(ctx.stati.back(), std::make_pair(QStringLiteral("Verifica annullata."), STATO_TENUE));
    // Answering no must leave the old snapshot identical to the byte, not just equivalent.
    EXPECT_EQ(leggi_file_test(percorso_fotografia_cassa()), foto_prima);

    const QByteArray listino = leggi_file_test(cassa());
    // The same check is run again on unchanged files, so the answer is the only thing that differs
    // from the first run.
    porte.messaggi().risposte = {true};
    verifica_sincronizzazione_da_export(ctx, export_file());
    const auto foto = carica_fotografia_cassa();
    ASSERT_TRUE(foto);
    // Three products in place of the single one saved at the start show that the snapshot was
    // replaced.
    EXPECT_EQ(foto->prodotti.size(), 3u);
    EXPECT_EQ(foto->file_export, QStringLiteral("export.xlsx"));
    EXPECT_EQ(ctx.stati.back(),
              std::make_pair(QStringLiteral("Sincronizzazione confermata il 01/10/2026 alle 16:24, "
                                            "dall'export export.xlsx."),
                             STATO_VERDE));
    EXPECT_EQ(leggi_file_test(cassa()), listino);
    EXPECT_EQ(percorsi().ultimo_export_cassa, export_file());
}

// Only adds what is missing. Of the four export rows, 1 is already there by ID, 2 is copied, 3 is
// held back for its barcode and the last has no ID; product 8 exists only in the workbook and is
// just counted.
TEST_F(Sincronizzazione, CopiaDeiProdottiMancanti) {
    // The barcode is text here and a number on product 3 of the export. They must compare as the
    // same code, otherwise product 3 would be copied as a duplicate of product 1.
    scrivi_libro_sincronizzazione(
        cassa(), titoli_prodotti(),
        {prodotto_sincronizzazione("1", "Olio", 9.9, QStringLiteral("8001234567890")),
         prodotto_sincronizzazione("8", "Mio", 1)});
    scrivi_libro_sincronizzazione(
        export_file(), titoli_prodotti(),
        {prodotto_sincronizzazione("1", "Olio", 9.9), prodotto_sincronizzazione("2", "Pasta", 1.2),
         prodotto_sincronizzazione("3", "Doppione", 2, Valore(8001234567890.0)),
         prodotto_sincronizzazione("", "Senza", 1)});
    porte.messaggi().risposte = {true};
    copia_prodotti_da_cassa(ctx, export_file());
    ASSERT_EQ(messaggi("askyesno").size(), 1u);
    EXPECT_EQ(messaggi("askyesno")[0].messaggio,
              QStringLiteral("In Cassa in Cloud: 4 prodotti.\n"
                             "Già nel tuo listino (stesso codice): 1.\n"
                             "Da copiare in Cassa.xlsx: 1.\n"
                             "Non copio 1 prodotti: hanno un barcode già presente con un altro ID "
                             "(evito un doppione).\n"
                             "In Cassa.xlsx ma non in questo export: 1 (forse non ancora caricati "
                             "in cassa, o creati solo qui).\n"
                             "Saltati 1 senza ID.\n\n"
                             "I prodotti già nel tuo listino non vengono toccati.\nVuoi copiare "
                             "quelli che mancano?"));
    const auto righe = leggi_prodotti_export_cassa(cassa()).righe;
    // Products 1 and 8 keep their places and 2 is appended after them, hence index 2 below.
    ASSERT_EQ(righe.size(), 3u);
    EXPECT_EQ(id_prodotto(righe[2]), QStringLiteral("2"));
    EXPECT_EQ(backup().size(), 1);
    EXPECT_EQ(
        ctx.stati.back(),
        std::make_pair(QStringLiteral("Prodotti di Cassa copiati nel tuo listino."), STATO_VERDE));

    // Again: nothing new.
    copia_prodotti_da_cassa(ctx, export_file());
    // Product 2 is now found by its ID, while 3 and the row without an ID are still excluded, so
    // nothing remains to copy and the flow ends with a green state.
    EXPECT_EQ(ctx.stati.back(),
              std::make_pair(QStringLiteral("Nessun prodotto nuovo da copiare."), STATO_VERDE));
}

// Appending to a path that does not exist creates the folder, the workbook and a bold header;
// appending again to the same path goes below the existing rows.
TEST(LibreriaCassa, AccodaCreaUnLibroConIntestazioneECodiciComeTesto) {
    CartellaDatiTemporanea dati;
    QTemporaryDir cartella;
    const QString percorso = cartella.filePath(QStringLiteral("nuovo/altro.xlsx"));
    RigaValori r = prodotto_sincronizzazione("A 1", "Olio", 9.9, Valore(8001234567890.0));
    // A supplier code given as a number, to see it stored as the text "1070" and not as a numeric
    // value.
    r[41] = Valore(1070);
    EXPECT_EQ(
        accoda_righe_prodotti(percorso, {QStringLiteral("ID"), QStringLiteral("Descrizione")}, {r}),
        1);
    Libro wb = apri_libro(percorso);
    EXPECT_EQ(wb.nomi_fogli().first(), QStringLiteral("Prodotti"));
    const Foglio& ws = *wb.cerca_foglio(QStringLiteral("Prodotti"));
    EXPECT_EQ(ws.valore(1, 2), Valore(QStringLiteral("Descrizione")));
    EXPECT_TRUE(ws.stile(1, 1).grassetto);
    // The width is the header's: values beyond it are not written.
    EXPECT_EQ(ws.valore(2, 1), Valore(QStringLiteral("A 1")));
    // The row has a price at index 21, but the header passed has two titles, so column 22 stays
    // empty.
    EXPECT_TRUE(ws.valore(2, 22).vuoto());

    // Appended under a wider header, codes become text cells.
    EXPECT_EQ(accoda_righe_prodotti(percorso, intestazione_prodotti(), {r}), 1);
    Libro dopo = apri_libro(percorso);
    const Foglio& ws2 = *dopo.cerca_foglio(QStringLiteral("Prodotti"));
    // The first append filled row 2, so this one is on row 3. With the full header, columns 29 and
    // 42 are reached and their numbers become text.
    EXPECT_EQ(ws2.valore(3, 29), Valore(QStringLiteral("8001234567890")));
    EXPECT_EQ(ws2.valore(3, 42), Valore(QStringLiteral("1070")));
    EXPECT_TRUE(ws2.stile(3, 42).formato_testo());
    // Conversion to text is for codes only: the price must stay a number.
    EXPECT_EQ(ws2.valore(3, 22), Valore(9.9));
}

// The return value tells whether anything was written. A row counts as equal only if value, text
// format and the empty cells up to the given width all match.
TEST(LibreriaCassa, UnaRigaGiaUgualeNonVieneRiscritta) {
    Libro wb = nuovo_libro({QStringLiteral("Prodotti")});
    Foglio& ws = wb.foglio(0);
    RigaValori r = prodotto_sincronizzazione("1", "Olio", 9.9, Valore(8001234567890.0));
    EXPECT_TRUE(scrivi_valori_prodotto(ws, 2, r, 60));
    // The barcode is given as a number but stored as text, so the comparison has to be made on the
    // converted value; comparing the raw one would report a change at each call.
    EXPECT_FALSE(scrivi_valori_prodotto(ws, 2, r, 60));
    // The same digits as a plain text cell, without the text format: written again.
    ws.imposta(2, 29, QStringLiteral("8001234567890"));
    ModificaStile generale;
    generale.formato_numero = QStringLiteral("General");
    ws.applica_stile(2, 29, generale);
    // Makes sure that the general format really took effect; otherwise the next write would be
    // tested against a cell that was already right.
    ASSERT_FALSE(ws.stile(2, 29).formato_testo());
    EXPECT_TRUE(scrivi_valori_prodotto(ws, 2, r, 60));
    EXPECT_TRUE(ws.stile(2, 29).formato_testo());
    // A stray value past the given values, within the width, is emptied.
    ws.imposta(2, 55, QStringLiteral("resto"));
    // The row has 50 values and the width is 60, so column 55 lies in the stretch that must be
    // blank, and the leftover there forces a write.
    EXPECT_TRUE(scrivi_valori_prodotto(ws, 2, r, 60));
    EXPECT_TRUE(ws.valore(2, 55).vuoto());
}

// The four rows fall into one group apiece: 1 is known by ID, 2 is new but carries the barcode of
// 1, the third has no ID, and 3 is new in both respects.
TEST(LibreriaCassa, ConfrontoConLIndice) {
    IndiceLibreria indice;
    indice.ids = {QStringLiteral("1")};
    // Maps a barcode to the ID that owns it, which is how the result can name the other product in
    // `altro_id`.
    indice.barcodes = {{QStringLiteral("8001234567890"), QStringLiteral("1")}};
    const auto esito = confronta_prodotti_cassa(
        {prodotto_sincronizzazione("1", "Olio", 1),
         prodotto_sincronizzazione("2", "Doppio", 1, QStringLiteral("8001234567890")),
         prodotto_sincronizzazione("", "Senza", 1),
         prodotto_sincronizzazione("3", "Nuovo", 1, QStringLiteral("8001234567883"))},
        indice);
    EXPECT_EQ(esito.gia.size(), 1u);
    ASSERT_EQ(esito.doppi_barcode.size(), 1u);
    EXPECT_EQ(esito.doppi_barcode[0].altro_id, QStringLiteral("1"));
    EXPECT_EQ(esito.senza_id, 1);
    ASSERT_EQ(esito.nuovi.size(), 1u);
    EXPECT_EQ(come_testo(esito.nuovi[0][0]), QStringLiteral("3"));
}

} // namespace
