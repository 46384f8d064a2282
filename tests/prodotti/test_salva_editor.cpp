/*
 * Runs product edits through the save path against a real workbook in a temporary folder and
 * checks what reaches disk and what stays in memory. The fixture writes four products, loads them
 * into LogicaEditor, and the tests then change records and call salva, salva_file or
 * registra_salva_editor. Results are read from several sides: workbook bytes, dated backups,
 * messages recorded by the fake ports, the action log and the context's counters. Failing disks
 * are simulated for the length of a block, so the state left behind can be examined afterwards.
 * One test also reads the result with openpyxl, independently of the program's own xlsx code.
 */
#include "cassa/registro_azioni.h"
#include "catalogo/anagrafiche.h"
#include "catalogo/contesto.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/salvataggi.h"
#include "piattaforma/guasti.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/libro.h"
#include "prodotti/celle_modifica.h"
#include "prodotti/logica_editor.h"
#include "prodotti_prova.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"
#include "supporto/stampa_qt.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Keeps the status calls in arrival order and counts the change notifications, so a test can
// compare both once salva has returned.
class ContestoSalvataggio : public Contesto {
public:
    void stato(const QString& testo, const QString& livello) override {
        stati.emplace_back(testo, livello);
    }
    void dati_cambiati() override { ++cambiati; }
    std::vector<std::pair<QString, QString>> stati;
    int cambiati = 0;
};

// What openpyxl reads back: the cells asked for (value, data type, number format) and the zip
// entries whose bytes differ between the two workbooks.
Json rilettura_openpyxl(const QString& percorso, const QString& originale,
                        const QStringList& celle) {
    // Arguments are the new workbook, the old one, then the cell references. Entry names are taken
    // from the union of both archives, so a part present in one alone is listed as different too.
    // Each cell comes back as [value, data type, number format], which is why callers index with
    // [0] for the value.
    static const char* const SCRIPT = R"(
import sys, json, zipfile, openpyxl
nuovo, vecchio = sys.argv[1], sys.argv[2]
ws = openpyxl.load_workbook(nuovo)["Prodotti"]
uscita = {"celle": {}, "diverse": []}
for rif in sys.argv[3:]:
    c = ws[rif]
    uscita["celle"][rif] = [c.value, c.data_type, c.number_format]
with zipfile.ZipFile(nuovo) as a, zipfile.ZipFile(vecchio) as b:
    nomi = sorted(set(a.namelist()) | set(b.namelist()))
    for nome in nomi:
        if nome not in a.namelist() or nome not in b.namelist() or a.read(nome) != b.read(nome):
            uscita["diverse"].append(nome)
print(json.dumps(uscita))
)";
    QProcess py;
    // With "-c", Python puts that switch itself in sys.argv[0], so the paths start at index 1 and
    // the cell references at index 3.
    py.start(python_debian(),
             QStringList{QStringLiteral("-c"), QString::fromUtf8(SCRIPT), percorso, originale} +
                 celle);
    // Waits up to two minutes. A timeout or a non-zero exit records a test failure and returns a
    // null Json, so the caller has to check is_null() before looking up cells.
    if (!py.waitForFinished(120000) || py.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl: " << py.readAllStandardError().toStdString();
        return nullptr;
    }
    const QByteArray uscita = py.readAllStandardOutput();
    return Json::parse(uscita.constBegin(), uscita.constEnd());
}

// Gives each test its own folders, fake ports, fixed clock and freshly loaded editor, while the
// process-wide state is reset around it.
class SalvaEditor : public ::testing::Test {
protected:
    // Order matters: shared state is cleared before the registries are published and the
    // configuration is changed, and both the configuration and the workbook exist before carica(),
    // which asks percorso_listino_lavoro() for the file instead of being given a path.
    void SetUp() override {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        pubblica_anagrafiche(negozio_editor());
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
        });
        QDir().mkpath(radice.filePath(QStringLiteral("Master")));
        master = radice.filePath(QStringLiteral("Master/Cassa.xlsx"));
        // Rows are zero-based vectors while the COL_ constants count from 1, hence the -1. The
        // four products land in sheet rows 2 to 5, so P1's price is V2 and P4's deletion mark is
        // AX5.
        RigaValori p2 = riga_editor("P2", "Sale fino", "AN22", "AN", Valore(0.9));
        p2[COL_BARCODE - 1] = Valore("8001234567890");
        RigaValori p3 = riga_editor("P3", "Olio", "AN22", "AN", Valore(7.5));
        // P3 starts already marked for deletion, which lets one test remove the mark and another
        // check that an untouched mark survives a save.
        p3[COL_DA_ELIMINARE - 1] = Valore("Sì");
        scrivi_libro_editor(master, {riga_editor("P1", "Pane", "AN22", "AN", Valore(12.5)), p2, p3,
                                     riga_editor("P4", "Vino", "AN22", "AN", Valore(5))});
        carica();
    }
    // Undoes the process-wide changes so that the next test does not inherit these registries or
    // this configuration.
    void TearDown() override {
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }

    void carica() {
        // A failed ASSERT leaves carica() but not the test that called it; the test would go on
        // and prodotto() would then throw for a missing id.
        ASSERT_TRUE(logica.usa_caricati(LogicaEditor::carica(percorso_listino_lavoro())).isEmpty());
        ASSERT_EQ(logica.records.size(), 4u);
    }
    // Returns a reference into logica.records, not a copy, so edits made through it are the ones
    // salva finds. An unknown id throws, which ends the test instead of editing the wrong record.
    RecordProdotto& prodotto(const QString& id) {
        for (RecordProdotto& r : logica.records) {
            if (r.id == id) {
                return r;
            }
        }
        throw std::logic_error("prodotto assente");
    }
    // Sorted by name, and empty when the Backup folder has not been created yet.
    QStringList backup() const {
        return QDir(radice.filePath(QStringLiteral("Backup"))).entryList(QDir::Files, QDir::Name);
    }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    QString master;
    // The fixed time makes backup names predictable: 10:15:00 becomes the 101500 at the end of the
    // copy's name.
    OrologioFisso orologio{QDateTime(QDate(2026, 10, 24), QTime(10, 15, 0))};
    LogicaEditor logica;
    ContestoSalvataggio ctx;
};

TEST_F(SalvaEditor, ScriveSoloLeCelleCambiateERegistraLeAzioni) {
    // A price, a barcode typed as digits, and a row only marked for deletion.
    ASSERT_EQ(LogicaEditor::applica_singolo(prodotto("P1"), {{COL_PREZZO_BASE, Valore("13")}}),
              std::nullopt);
    // The leading zero would be lost if the code were stored as a number. The blank second barcode
    // is not a change: the log below has column 29 alone for P2.
    ASSERT_EQ(LogicaEditor::applica_singolo(prodotto("P2"), {{COL_BARCODE, Valore("0801234567890")},
                                                             {COL_BARCODE_2, Valore("")}}),
              std::nullopt);
    LogicaEditor::imposta(prodotto("P4"), COL_DA_ELIMINARE, Valore("Sì"));
    // Queues one yes, used up by the confirmation question.
    porte.messaggi().risposte = {true};

    EXPECT_TRUE(logica.salva(ctx));

    // The question comes first and the closing message second; no warning may appear between them.
    ASSERT_EQ(porte.messaggi().eventi.size(), 2u);
    EXPECT_EQ(porte.messaggi().eventi[0],
              (EventoRegistro{"askyesno", "Conferma salvataggio",
                              "Stai per modificare 3 prodotti in Cassa.xlsx.\n\nPrima viene fatta "
                              "una copia di sicurezza datata in Backup.\n\nProcedo?"}));
    EXPECT_EQ(porte.messaggi().eventi[1],
              (EventoRegistro{"showinfo", "Completato",
                              "Modifiche salvate in Cassa.xlsx. Quando hai finito, apri «Esporta "
                              "per Cassa in Cloud»."}));
    EXPECT_EQ(ctx.stati, (std::vector<std::pair<QString, QString>>{
                             {"Salvataggio di Cassa.xlsx...", "attesa"}}));
    EXPECT_EQ(ctx.cambiati, 1);
    EXPECT_FALSE(logica.ha_modifiche());
    // A successful save empties the remembered old values, so the saved state becomes the new
    // baseline for later edits.
    EXPECT_TRUE(prodotto("P1").prima.empty());
    EXPECT_EQ(backup(), QStringList({"Cassa_2026-10-24_101500.xlsx"}));

    // The log: the modified products on top, the marked one below.
    const std::vector<Azione> azioni = carica_registro_azioni();
    ASSERT_EQ(azioni.size(), 2u);
    // Three products were changed, yet the title says two: P4 had nothing but its deletion mark
    // set, so it goes into an action of its own. P3, marked since loading, appears in neither.
    EXPECT_EQ(azioni[0].titolo, "Modificati 2 prodotti");
    EXPECT_EQ(azioni[0].tipo, "modifiche");
    EXPECT_EQ(azioni[0].dettaglio, "Pane, Sale fino");
    ASSERT_EQ(azioni[0].voci.size(), 2u);
    // Old values are keyed by the column number as text: 22 is column V, 29 is column AC.
    EXPECT_EQ(azioni[0].voci[0].prima,
              (std::vector<std::pair<QString, Valore>>{{"22", Valore(12.5)}}));
    EXPECT_EQ(azioni[0].voci[1].prima,
              (std::vector<std::pair<QString, Valore>>{{"29", Valore("8001234567890")}}));
    EXPECT_EQ(azioni[1].titolo, "Segnato da eliminare");
    EXPECT_EQ(azioni[1].tipo, "eliminati");
    EXPECT_EQ(azioni[1].dettaglio, "Vino");

    // openpyxl reads the new values; the code stays a text cell; only the product sheet and
    // what its cells refer to (texts, styles) changed.
    const QString vecchio = radice.filePath(QStringLiteral("Backup/Cassa_2026-10-24_101500.xlsx"));
    // V2, AC3 and AX5 were edited; V4 and AX4 belong to P3 and show that a neighbouring row keeps
    // its price and mark.
    const Json letto = rilettura_openpyxl(master, vecchio, {"V2", "AC3", "AX5", "V4", "AX4"});
    ASSERT_FALSE(letto.is_null());
    EXPECT_EQ(letto["celle"]["V2"][0], 13.0);
    // In openpyxl terms "s" is a string cell and "@" the text format, so the digits stay text with
    // their leading zero.
    EXPECT_EQ(letto["celle"]["AC3"], Json::parse(R"(["0801234567890", "s", "@"])"));
    EXPECT_EQ(letto["celle"]["AX5"][0], "Sì");
    EXPECT_EQ(letto["celle"]["V4"][0], 7.5);
    EXPECT_EQ(letto["celle"]["AX4"][0], "Sì");
    // The three names are an upper limit: the loop accepts fewer changed parts but fails on
    // another one, such as a different sheet.
    for (const auto& nome : letto["diverse"]) {
        const std::string n = nome.get<std::string>();
        EXPECT_TRUE(n == "xl/worksheets/sheet2.xml" || n == "xl/styles.xml" ||
                    n == "xl/sharedStrings.xml")
            << n;
    }
    // Read again, the workbook gives what was saved and nothing is pending.
    carica();
    EXPECT_EQ(prodotto("P2").v[COL_BARCODE - 1], Valore("0801234567890"));
    EXPECT_TRUE(valori_cella_uguali(prodotto("P1").v[COL_PREZZO_BASE - 1], Valore(13.0)));
}

// Before writing, salva compares the id in the row with the product loaded from it. One mismatch
// stops the whole file, including P1, whose own row still matches.
TEST_F(SalvaEditor, UnaRigaConUnAltroProdottoFermaIlFile) {
    LogicaEditor::imposta(prodotto("P1"), COL_PREZZO_BASE, Valore(20.0));
    LogicaEditor::imposta(prodotto("P3"), COL_DESCRIZIONE, Valore("Olio nuovo"));
    // Meanwhile someone else puts another product in row 4.
    {
        Libro wb = apri_libro(master);
        wb.cerca_foglio(QStringLiteral("Prodotti"))->imposta(4, COL_ID, Valore("ALTRO"));
        salva_libro(wb, master);
    }
    // Taken after the foreign change, so the comparison shows that salva wrote nothing, not that
    // the file is as first created.
    const QByteArray prima = leggi_file_test(master);
    porte.messaggi().risposte = {true};

    EXPECT_FALSE(logica.salva(ctx));

    EXPECT_EQ(leggi_file_test(master), prima);
    EXPECT_EQ(porte.messaggi().di("showwarning"),
              (std::vector<EventoRegistro>{
                  {"showwarning", "Salvataggio con problemi",
                   "File salvati correttamente: 0\n\nProblemi:\nCassa.xlsx: Il file è stato "
                   "modificato dopo il caricamento (riga 4, prodotto P3). Ricarica i prodotti.\n\n"
                   "Le modifiche dei file non salvati sono ancora in sospeso."}}));
    EXPECT_EQ(logica.modificati().size(), 2u);
    EXPECT_TRUE(carica_registro_azioni().empty());
    // The context is notified although nothing was written; a refused confirmation, by contrast,
    // leaves the counter at 0.
    EXPECT_EQ(ctx.cambiati, 1);
    // The backup made before the check is a file of its own, not a second name of the workbook.
    ASSERT_EQ(backup().size(), 1u);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(master).constData(), &info), 0);
    // A backup made as a hard link would give a count of 2, and both names would then share the
    // same content.
    EXPECT_EQ(info.st_nlink, 1u);
}

// The backup is a precondition of the write: when it cannot be made, the workbook keeps its bytes
// and the edits stay pending.
TEST_F(SalvaEditor, SenzaCopiaDiSicurezzaIlFileNonVieneScritto) {
    LogicaEditor::imposta(prodotto("P1"), COL_PREZZO_BASE, Valore(20.0));
    const QByteArray prima = leggi_file_test(master);
    porte.messaggi().risposte = {true};
    {
        // The simulated full disk lasts until the block closes, so the checks and the later saves
        // run without it.
        GuastoSimulato guasto(QStringLiteral("/Backup"), ENOSPC);
        EXPECT_FALSE(logica.salva(ctx));
    }
    EXPECT_EQ(leggi_file_test(master), prima);
    const auto avvisi = porte.messaggi().di("showwarning");
    ASSERT_EQ(avvisi.size(), 1u);
    // Just the start is compared; whatever follows the line break is left open.
    EXPECT_TRUE(avvisi[0].messaggio.startsWith(
        "File salvati correttamente: 0\n\nProblemi:\nCassa.xlsx: Non sono riuscito a salvare la "
        "copia di sicurezza di Cassa.xlsx in Backup, quindi non l'ho modificato.\n"))
        << avvisi[0].messaggio.toStdString();
    EXPECT_TRUE(logica.ha_modifiche());
    EXPECT_TRUE(carica_registro_azioni().empty());

    // Another file, whose dated copy goes to the data folder, is stopped alike.
    const QString altro = radice.filePath(QStringLiteral("Altro.xlsx"));
    QFile::copy(master, altro);
    // A copy, so pointing it at another file does not touch the editor's record. It still carries
    // the pending price of 20.
    RecordProdotto r = prodotto("P1");
    r.file = altro;
    {
        GuastoSimulato guasto(QStringLiteral("/backup/"), ENOSPC);
        // Called directly, salva_file reports the failed backup by throwing; salva turned the same
        // kind of failure into a warning above.
        EXPECT_THROW(salva_file(altro, {&r}), ErroreBackup);
    }
    EXPECT_EQ(leggi_file_test(altro), prima);
    // The same record is saved again without the fault, so the failed attempt must not have used
    // up its pending change.
    salva_file(altro, {&r});
    LogicaEditor letto;
    letto.usa_caricati(LogicaEditor::carica(altro));
    EXPECT_TRUE(valori_cella_uguali(letto.records.at(0).v[COL_PREZZO_BASE - 1], Valore(20.0)));
}

TEST_F(SalvaEditor, AccessoNegatoTieneLeModifiche) {
    LogicaEditor::imposta(prodotto("P1"), COL_PREZZO_BASE, Valore(20.0));
    const QByteArray prima = leggi_file_test(master);
    porte.messaggi().risposte = {true};
    {
        // The fault is limited to the replacement step, so reading the workbook and making the
        // backup still work and the refusal comes at the last moment.
        GuastoSimulato guasto(QStringLiteral("Master/Cassa.xlsx"), EACCES,
                              {OperazioneFile::Sostituzione});
        EXPECT_FALSE(logica.salva(ctx));
    }
    EXPECT_EQ(leggi_file_test(master), prima);
    const auto avvisi = porte.messaggi().di("showwarning");
    ASSERT_EQ(avvisi.size(), 1u);
    EXPECT_TRUE(avvisi[0].messaggio.contains(
        "\nCassa.xlsx: Accesso bloccato: chiudi il file se è aperto in Excel, oppure controlla "
        "che la cartella sia scrivibile.\n"));
    EXPECT_TRUE(logica.ha_modifiche());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(master).constData(), &info), 0);
    // Even after the failed replacement the workbook must not be left sharing its content with a
    // second name.
    EXPECT_EQ(info.st_nlink, 1u);
}

// Covers two ways to stop before any backup is made: nothing pending, where the question is not
// even asked, and a confirmation that is refused.
TEST_F(SalvaEditor, NienteDaSalvareONessunaConferma) {
    EXPECT_FALSE(logica.salva(ctx));
    EXPECT_EQ(porte.messaggi().eventi,
              (std::vector<EventoRegistro>{
                  {"showinfo", "Nessuna modifica", "Non ci sono modifiche da salvare."}}));
    const QByteArray prima = leggi_file_test(master);
    LogicaEditor::imposta(prodotto("P1"), COL_PREZZO_BASE, Valore(20.0));
    EXPECT_FALSE(logica.salva(ctx)); // the question answers no
    EXPECT_EQ(leggi_file_test(master), prima);
    EXPECT_TRUE(backup().isEmpty());
    EXPECT_TRUE(logica.ha_modifiche());
    EXPECT_EQ(ctx.cambiati, 0);
}

TEST_F(SalvaEditor, VociDelRegistroSecondoLoStatoFinale) {
    // Unmarked only: restored. A price there and back: no item. Mark and description: modified.
    LogicaEditor::imposta(prodotto("P3"), COL_DA_ELIMINARE, Valore());
    LogicaEditor::imposta(prodotto("P1"), COL_PREZZO_BASE, Valore(13.0));
    LogicaEditor::imposta(prodotto("P1"), COL_PREZZO_BASE, Valore(12.5));
    LogicaEditor::imposta(prodotto("P4"), COL_DA_ELIMINARE, Valore("Sì"));
    LogicaEditor::imposta(prodotto("P4"), COL_DESCRIZIONE, Valore("Vino rosso"));
    // All four records are passed, including the untouched P2, so choosing which deserve an entry
    // is left to registra_salva_editor.
    std::vector<const RecordProdotto*> tutti;
    for (const RecordProdotto& r : logica.records) {
        tutti.push_back(&r);
    }
    // Entries follow the difference between first and final value: P1 goes 12.5, 13, 12.5 and
    // leaves no trace. No workbook is written here.
    registra_salva_editor(tutti);
    const std::vector<Azione> azioni = carica_registro_azioni();
    ASSERT_EQ(azioni.size(), 2u);
    EXPECT_EQ(azioni[0].titolo, "Modificato 1 prodotto");
    EXPECT_EQ(azioni[0].dettaglio, "Vino rosso");
    // P4 has both a mark and a new description, so it counts as modified and its single entry
    // holds both old values; the empty Valore means that it was not marked before.
    EXPECT_EQ(azioni[0].voci.at(0).prima,
              (std::vector<std::pair<QString, Valore>>{{"2", Valore("Vino")}, {"50", Valore()}}));
    EXPECT_EQ(azioni[1].titolo, "Tolta l'eliminazione");
    EXPECT_EQ(azioni[1].tipo, "ripristinati");
    EXPECT_EQ(azioni[1].voci.at(0).id, "P3");
}

} // namespace
