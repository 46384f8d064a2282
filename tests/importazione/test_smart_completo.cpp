// The whole smart import of a supplier CSV, headless: the working workbook is read as at
// start-up, the list prepared and analysed, the new products confirmed with one department for
// all, then the prices; both writes are undone afterwards. Real units throughout; only the
// ports, the clock and the data folder are stand-ins.

#include "cassa/annulla_azioni.h"
#include "cassa/registro_azioni.h"
#include "catalogo/anagrafiche.h"
#include "catalogo/analisi_cartella.h"
#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/contesto.h"
#include "catalogo/reparti_iva.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "importazione/aiuti_smart.h"
#include "importazione/smart_logica.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Celle = std::vector<RigaValori>;

// Looks the sheet up in the table that intestazioni_template() gives. The table is kept in a named
// local because trova() hands back a pointer into it, and the headings are copied out before it
// goes. An unknown sheet name gives an empty list, not a failure.
QStringList titoli_modello(const QString& nome) {
    const auto modello = intestazioni_template();
    const QStringList* t = modello.trova(nome);
    return t ? *t : QStringList{};
}

// Builds a registry row in two passes: every heading first gets an empty value, then the given
// pairs are set over it. The order matters, since blanking last would wipe the values just set.
RigaAnagrafica riga_registro(const QStringList& colonne,
                             std::initializer_list<std::pair<QString, Valore>> voci) {
    RigaAnagrafica r;
    for (const QString& c : colonne) {
        r.imposta(c, Valore());
    }
    for (const auto& [k, v] : voci) {
        r.imposta(k, v);
    }
    return r;
}

// Every stored cell of `Prodotti`, row by row, as wide as the widest row.
Celle celle_prodotti(const QString& percorso) {
    Libro wb = apri_libro(percorso);
    const Foglio* f = wb.cerca_foglio(FOGLIO_PRODOTTI);
    // A helper that returns a value cannot use ASSERT, which needs a void function, so a missing
    // sheet is recorded with ADD_FAILURE and the caller gets an empty table.
    if (!f) {
        ADD_FAILURE() << "Prodotti mancante in " << percorso.toStdString();
        return {};
    }
    Celle celle;
    // The sheet counts rows and columns from 1 and the result from 0, so cell (r, c) ends up at
    // celle[r - 1][c - 1].
    for (int r = 1; r <= f->ultima_riga(); ++r) {
        RigaValori riga;
        for (int c = 1; c <= f->ultima_colonna(); ++c) {
            riga.push_back(f->valore(r, c));
        }
        celle.push_back(std::move(riga));
    }
    return celle;
}

// openpyxl's reading of `Prodotti`: for rows 2 on, [ID, description, base price, department,
// barcode, barcode type, supplier code, supplier code type] (types as openpyxl names them).
const char* const LETTURA_OPENPYXL = R"(
import sys, json, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Prodotti"]
righe = []
for r in range(2, ws.max_row + 1):
    c = lambda col: ws.cell(row=r, column=col)
    righe.append([c(1).value, c(2).value, c(22).value, c(13).value,
                  c(29).value, c(29).data_type, c(42).value, c(42).data_type])
print(json.dumps(righe))
)";

// Runs the script in a child process and parses the JSON it prints; the path given after the
// script becomes sys.argv[1]. On failure it returns nothing and puts the process's error output,
// or the text that would not parse, into errore.
std::optional<Json> leggi_con_openpyxl(const QString& percorso, QString& errore) {
    QProcess p;
    p.start(python_debian(), {QStringLiteral("-c"), QString::fromUtf8(LETTURA_OPENPYXL), percorso});
    // waitForFinished is false both when the interpreter cannot start and after two minutes, so it
    // is tested before the exit status and code. If the process never started, errore stays empty.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        errore = QString::fromUtf8(p.readAllStandardError());
        return std::nullopt;
    }
    const QByteArray uscita = p.readAllStandardOutput();
    // The final false turns exceptions off: bad JSON comes back as a discarded value, which the
    // next check catches.
    Json j = Json::parse(uscita.constBegin(), uscita.constEnd(), nullptr, false);
    if (j.is_discarded()) {
        errore = QString::fromUtf8(uscita);
        return std::nullopt;
    }
    return j;
}

// A missing interpreter, a failed import and a minute without an answer all give false, so the
// caller treats them alike, as openpyxl being unavailable.
bool openpyxl_presente() {
    QProcess p;
    p.start(python_debian(), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Holds the temporary folder, the ports and the clock for one run. Members are built before SetUp
// and destroyed after TearDown, so the folder still exists while the shared state is being reset.
class SmartCompleto : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        dimentica_indice_prodotti();
        imposta_template_per_test({});
        // The settings come after the resets above, so that the linked folder and the use are set
        // on top of the restored state.
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
        });
        master = radice.filePath(QStringLiteral("Master/Cassa.xlsx"));
        // Only the Master folder is made here; the test writes the workbook itself.
        QDir().mkpath(QFileInfo(master).path());
    }
    void TearDown() override {
        imposta_template_per_test({});
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
        dimentica_indice_prodotti();
    }

    // Gives the text of the newest message, or an empty string when there is none, since back()
    // must not be called on an empty list. It explains a refused preparation in the test output.
    std::string ultimo_messaggio() {
        const auto& eventi = porte.messaggi().eventi;
        return eventi.empty() ? std::string() : eventi.back().messaggio.toStdString();
    }
    // The names carry date and time from year to second, so sorting by name also sorts by age. A
    // Backup folder that does not exist gives an empty list.
    QStringList backup() const {
        return QDir(radice.filePath(QStringLiteral("Backup"))).entryList(QDir::Files, QDir::Name);
    }
    QString file_backup(const QString& nome) const {
        return radice.filePath(QStringLiteral("Backup/") + nome);
    }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    QString master;
    // The time moves only when the test advances it, which makes the backup names predictable:
    // 09:00:00 on 3 November 2026 becomes Cassa_2026-11-03_090000.xlsx.
    OrologioFisso orologio{QDateTime(QDate(2026, 11, 3), QTime(9, 0, 0))};
};

TEST_F(SmartCompleto, NuoviPoiPrezziPoiAnnullaTutto) {
    const QString condiviso = ean("800100000001"); // two products of the shop share it
    const QString shampoo = ean("800100000002");
    const QString tisana = ean("080200000001"); // a leading zero a number would lose
    const QString miele = ean("800200000002");

    // ---- The working workbook: registries with one department, four products.
    {
        Libro wb = nuovo_libro({FOGLIO_PRODOTTI});
        Foglio& p = *wb.cerca_foglio(FOGLIO_PRODOTTI);
        const QStringList titoli = titoli_modello(FOGLIO_PRODOTTI);
        // With no headings the first row would stay blank and the later checks would fail for an
        // unclear reason, so the test stops here.
        ASSERT_FALSE(titoli.isEmpty());
        for (int c = 0; c < titoli.size(); ++c) {
            p.imposta(1, c + 1, titoli.at(c));
        }
        // The cases are chosen to differ: two rows with one barcode, one row with its own, and one
        // with no barcode that only its supplier code can match. The highest Verdalio number is 3,
        // so the new products must become 4 and 5; "Z 9" must not affect that.
        const struct {
            QString id, desc;
            Valore prezzo;
            QString barcode, codforn;
        } prodotti[] = {
            {"Verdalio 1", "Crema mani", Valore(4.5), condiviso, {}},
            {"Verdalio 2", "Crema mani grande", Valore(6), condiviso, {}},
            {"Verdalio 3", "Shampoo delicato", Valore(3.2), shampoo, {}},
            {"Z 9", "Sapone di Aleppo", Valore(2.5), {}, "K-077"},
        };
        int r = 2;
        for (const auto& d : prodotti) {
            p.imposta(r, COL_ID, d.id);
            p.imposta(r, COL_DESCRIZIONE, d.desc);
            p.imposta(r, COL_REPARTO, QStringLiteral("REP22"));
            p.imposta(r, COL_PREZZO_BASE, d.prezzo);
            // Both codes go in as text, which keeps a leading zero. An empty one, such as the
            // barcode of "Z 9", must read back as an empty cell.
            p.imposta_testo(r, COL_BARCODE, d.barcode);
            p.imposta_testo(r, COL_CODICE_FORNITORE, d.codforn);
            ++r;
        }
        const QStringList iva = titoli_modello(QStringLiteral("Aliquote IVA"));
        sostituisci_foglio_valori(
            wb, QStringLiteral("Aliquote IVA"), iva,
            {riga_registro(iva, {{"ID", "v22"}, {"Descrizione", "Ordinaria"}, {"Tasso %", 22}})});
        const QStringList rep = titoli_modello(QStringLiteral("Reparti"));
        // Registries refer to each other by ID: REP22 names the rate v22, whose row holds 22, the
        // same VAT as in the supplier's list.
        sostituisci_foglio_valori(wb, QStringLiteral("Reparti"), rep,
                                  {riga_registro(rep, {{"ID", "REP22"},
                                                       {"Descrizione", "Casa e persona"},
                                                       {"Aliquota IVA", "v22"}})});
        const QStringList cat = titoli_modello(QStringLiteral("Categorie"));
        sostituisci_foglio_valori(wb, QStringLiteral("Categorie"), cat,
                                  {riga_registro(cat, {{"ID", "CP"}, {"Descrizione", "Cura"}})});
        ordina_fogli_cassa(wb);
        salva_libro(wb, master);
    }
    // The cells are kept for the comparison after the undo, the bytes for the first backup, which
    // must be an exact copy. The undone workbook is compared by cells because a file written again
    // need not have the same bytes.
    const Celle originale = celle_prodotti(master);
    const QByteArray byte_originali = leggi_file_test(master);

    // ---- Start-up: the registries and the master-data index from the linked folder.
    carica_anagrafiche();
    EXPECT_EQ(analizza_cartella().livello, LIVELLO_OK);
    ASSERT_NE(anagrafiche()->fogli.trova(QStringLiteral("Reparti")), nullptr);

    // ---- The supplier's list: two new products, a price change on the shared barcode, one
    // by supplier code, one product unchanged.
    const QString listino = radice.filePath(QStringLiteral("verdalio_listino.csv"));
    // Fields are split by semicolons, so decimal commas need no quotes and "4,90" is read as 4.9.
    // K-077 has an empty EAN and is found by its code; ART3 costs 3,20, equal to the 3.2 in the
    // workbook, so it is not a change.
    scrivi_file_test(listino, QStringLiteral("Codice;EAN;Descrizione;Marca;Prezzo;IVA\n"
                                             "NEW1;%1;Tisana ai frutti;Verdalio;4,90;22\n"
                                             "NEW2;%2;Miele millefiori;Verdalio;7,50;22\n"
                                             "ART1;%3;Crema mani;Verdalio;5,20;22\n"
                                             "K-077;;Sapone di Aleppo;Verdalio;2,75;22\n"
                                             "ART3;%4;Shampoo delicato;Verdalio;3,20;22\n")
                                  .arg(tisana, miele, condiviso, shampoo)
                                  .toUtf8());

    LogicaSmart s;
    s.azzera(listino);
    ASSERT_TRUE(s.prepara_excel(listino));
    // analizza() returns the work as a callable; the second pair of brackets runs it here, and
    // applica_analisi takes its result into s.
    ASSERT_TRUE(s.applica_analisi(s.analizza()()));
    ASSERT_EQ(s.passi, QStringList({"nuovi", "prezzi"}));
    ASSERT_EQ(s.a.nuovi_prodotti.size(), 2u);
    // These are rows of the list, not of the workbook: the shared barcode counts once here,
    // although it will change two products.
    ASSERT_EQ(s.a.variazioni.size(), 2u);
    ASSERT_EQ(s.a.uguali.size(), 1u);
    Contesto ctx; // the flows' own: it reads the folder again after each write

    // ---- New products, one department for all.
    s.mostra_passo(QStringLiteral("nuovi"));
    ScelteNuovi scelte;
    scelte.fornitore = QStringLiteral("Verdalio");
    scelte.modo_r = QStringLiteral("Imposta per tutti");
    // The department is given as its label, while the cell checked later must hold just the ID
    // REP22.
    scelte.reparto = etichetta_reparto(*anagrafiche(), QStringLiteral("REP22"));
    scelte.modo_c = QStringLiteral("Imposta per tutti");
    scelte.categoria = QStringLiteral("CP");
    // This mode takes the brand from the list's Marca column instead of one value for all.
    scelte.modo_m = QStringLiteral("Nel file");
    const auto prep = s.prepara_nuovi(scelte, s.fuori_caricamento);
    ASSERT_TRUE(prep) << ultimo_messaggio();
    // The write uses what prepara_nuovi settled, and its result goes on to fine_nuovi together
    // with the same imp and dest.
    const RisultatoNuoviSmart scritti =
        scrivi_nuovi(LogicaSmart::contesto_nuovi(prep->imp, prep->prodotti, prep->dest, {}),
                     ambiente_smart_corrente());
    EXPECT_EQ(s.fine_nuovi(scritti, prep->imp, prep->dest, &ctx),
              (EsitoFineSmart{"2 prodotti aggiunti in Cassa.xlsx.", STATO_VERDE, true}));
    ASSERT_EQ(backup(), QStringList{"Cassa_2026-11-03_090000.xlsx"});
    // Bytes equal to the starting workbook show that the backup was taken before the additions.
    EXPECT_EQ(leggi_file_test(file_backup(backup()[0])), byte_originali);
    const Celle dopo_nuovi = celle_prodotti(master);
    // The index was read again: the new IDs are known to the next step.
    EXPECT_TRUE(dati_master()->ids.contains(QStringLiteral("Verdalio 5")));

    // ---- Prices, a minute later.
    orologio.avanza_secondi(60);
    // The step after "nuovi" in s.passi; prepara_prezzi then works on the variations of the same
    // analysis.
    ASSERT_EQ(s.prossimo_passo(), QStringLiteral("prezzi"));
    const auto prezzi = s.prepara_prezzi({});
    ASSERT_TRUE(prezzi);
    const RisultatoPrezziSmart nuovi_prezzi =
        scrivi_prezzi(prezzi->variazioni, prezzi->master, ambiente_smart_corrente());
    // Two variations give three prices: 5,20 goes to both rows with the shared barcode and 2,75 to
    // "Z 9".
    EXPECT_EQ(s.fine_prezzi(nuovi_prezzi, prezzi->variazioni, prezzi->master, &ctx),
              (EsitoFineSmart{"3 prezzi aggiornati in Cassa.xlsx.", STATO_VERDE, true}));
    ASSERT_EQ(backup(),
              QStringList({"Cassa_2026-11-03_090000.xlsx", "Cassa_2026-11-03_090100.xlsx"}));
    // The second backup must hold the workbook with the new products but still with the old
    // prices.
    EXPECT_EQ(celle_prodotti(file_backup(backup()[1])), dopo_nuovi);

    // ---- What Prodotti holds now.
    const Celle finale = celle_prodotti(master);
    // One heading row, four products from the start and two new ones.
    ASSERT_EQ(finale.size(), 7u);
    // Takes sheet numbers, from 1, and at() throws on a wrong one instead of reading past the end.
    const auto cella = [&](int riga, int col) { return finale.at(riga - 1).at(col - 1); };
    const struct {
        int riga;
        QString id, desc;
        double prezzo;
        QString barcode, codforn;
    } attesi[] = {
        {2, "Verdalio 1", "Crema mani", 5.2, condiviso, {}},
        {3, "Verdalio 2", "Crema mani grande", 5.2, condiviso, {}},
        {4, "Verdalio 3", "Shampoo delicato", 3.2, shampoo, {}},
        {5, "Z 9", "Sapone di Aleppo", 2.75, {}, "K-077"},
        {6, "Verdalio 4", "Tisana ai frutti", 4.9, tisana, "NEW1"},
        {7, "Verdalio 5", "Miele millefiori", 7.5, miele, "NEW2"},
    };
    for (const auto& e : attesi) {
        SCOPED_TRACE(e.riga);
        EXPECT_EQ(cella(e.riga, COL_ID), Valore(e.id));
        EXPECT_EQ(cella(e.riga, COL_DESCRIZIONE), Valore(e.desc));
        // The price is compared exactly, with no tolerance, so it must come back as the very
        // number written in the table above.
        EXPECT_EQ(prezzo_a_numero(cella(e.riga, COL_PREZZO_BASE)), e.prezzo);
        EXPECT_EQ(cella(e.riga, COL_REPARTO), Valore("REP22"));
        // Codes are text cells, never numbers.
        EXPECT_EQ(cella(e.riga, COL_BARCODE), e.barcode.isEmpty() ? Valore() : Valore(e.barcode));
        EXPECT_EQ(cella(e.riga, COL_CODICE_FORNITORE),
                  e.codforn.isEmpty() ? Valore() : Valore(e.codforn));
    }
    EXPECT_EQ(cella(6, COL_CATEGORIA), Valore("CP"));

    // ---- The action log: the prices on top, then the additions.
    const std::vector<Azione> log = carica_registro_azioni();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].tipo, "prezzi");
    EXPECT_EQ(log[0].titolo, "Aggiornati 3 prezzi");
    // One item for each changed row, so three again and not two.
    EXPECT_EQ(log[0].voci.size(), 3u);
    EXPECT_EQ(log[1].tipo, "aggiunti");
    EXPECT_EQ(log[1].titolo, "Aggiunti 2 prodotti");
    EXPECT_EQ(log[1].dettaglio, "da verdalio_listino.csv");

    // ---- A real client reads the result.
    if (openpyxl_presente()) {
        QString errore;
        const std::optional<Json> letto = leggi_con_openpyxl(master, errore);
        ASSERT_TRUE(letto) << errore.toStdString();
        // The script starts at sheet row 2, so index 4 here is row 6, the first new product, and
        // index 1 is row 3, the second product with the shared barcode. The type "s" is openpyxl's
        // mark for a text cell.
        ASSERT_EQ(letto->size(), 6u);
        EXPECT_EQ((*letto)[4], Json({"Verdalio 4", "Tisana ai frutti", 4.9, "REP22",
                                     tisana.toStdString(), "s", "NEW1", "s"}));
        EXPECT_EQ((*letto)[1][2], 5.2);
        EXPECT_EQ((*letto)[1][4], condiviso.toStdString());
    }

    // ---- Undo both, newest first: Prodotti is the original again, cell by cell.
    orologio.avanza_secondi(60);
    // The IDs come from the log as loaded before the undo, so they remain usable while the stored
    // log shrinks.
    const EsitoAnnullamento via_prezzi = annulla_azione_registro(log[0].id);
    EXPECT_FALSE(via_prezzi.errore) << via_prezzi.errore.value_or(QString()).toStdString();
    orologio.avanza_secondi(60);
    const EsitoAnnullamento via_nuovi = annulla_azione_registro(log[1].id);
    EXPECT_FALSE(via_nuovi.errore) << via_nuovi.errore.value_or(QString()).toStdString();
    EXPECT_TRUE(carica_registro_azioni().empty());

    const Celle ripristinato = celle_prodotti(master);
    ASSERT_EQ(ripristinato.size(), originale.size());
    for (size_t r = 0; r < originale.size(); ++r) {
        // Rows may differ in width after the undo: the loop runs to the wider one and takes a
        // missing cell as empty. An extra blank column passes, a value left behind fails. The
        // number of rows must match exactly.
        for (size_t c = 0; c < std::max(originale[r].size(), ripristinato[r].size()); ++c) {
            const Valore prima = c < originale[r].size() ? originale[r][c] : Valore();
            const Valore dopo = c < ripristinato[r].size() ? ripristinato[r][c] : Valore();
            EXPECT_EQ(dopo, prima) << "riga " << r + 1 << " colonna " << c + 1;
        }
    }

    // GTEST_SKIP leaves the test at once, so it stands last: all the other checks have run by
    // then, and only the openpyxl reading is reported as skipped.
    if (!openpyxl_presente()) {
        GTEST_SKIP() << "python3-openpyxl non disponibile: lettura con openpyxl saltata";
    }
}

} // namespace
