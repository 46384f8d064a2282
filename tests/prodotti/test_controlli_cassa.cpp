/*
 * Runs the cash-register quality check on a real workbook on disk and follows what comes after it:
 * the list with its filters and search, the exported report, and the fixes that write back to the
 * workbook. A run fills the shared controlli_stato(), and the later calls work from it, so
 * controlla() comes first in nearly every test. A fix asks for confirmation, makes a backup,
 * rewrites the product sheet, adds an entry to the action log and reports; the tests stop that
 * chain at different points with simulated faults. Answers to dialogs are queued in advance in the
 * fake ports, and a fixed clock makes the dated names predictable.
 */
#include "cassa/registro_azioni.h"
#include "controlli_prova.h"
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "piattaforma/guasti.h"
#include "supporto/stampa_qt.h"

#include <QFile>
#include <QProcess>

#include <cerrno>

namespace {

// The zip entries whose bytes differ between two workbooks (read by Python's zipfile).
QStringList voci_diverse(const QString& a, const QString& b) {
    // Compares the entries by name over the union of both archives, so an entry present on one
    // side only is printed too. Reading them decompressed leaves out differences that exist only
    // in the zip wrapping.
    static const char* const SCRIPT = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as a, zipfile.ZipFile(sys.argv[2]) as b:
    for nome in sorted(set(a.namelist()) | set(b.namelist())):
        if nome not in a.namelist() or nome not in b.namelist() or a.read(nome) != b.read(nome):
            print(nome)
)";
    QProcess py;
    py.start(python_debian(), {QStringLiteral("-c"), QString::fromUtf8(SCRIPT), a, b});
    // Also true when the interpreter could not be started. The failure is recorded here because
    // the empty list returned would otherwise look like two identical workbooks to the caller.
    if (!py.waitForFinished(60000) || py.exitCode() != 0) {
        ADD_FAILURE() << py.readAllStandardError().toStdString();
        return {};
    }
    // The output ends with a newline, which would otherwise give one empty name at the end.
    return QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Adds to the shared fixture a starting workbook whose five products, in sheet rows 2 to 6, give
// known problems. P1 has none, P2 and P3 have the display-stand wording, P4 has curly quotes and a
// category that does not fit its department, P5 lacks a barcode, has price zero and also a wrong
// category. Tests that need other data write the workbook again over this one.
class ControlliCassa : public ProvaControlliCassa {
protected:
    void SetUp_righe_caratteri() {
        RigaValori p =
            riga_controllo("P2", "Olio “extra”", "AN22", "C", Valore(2.0), ean_controllo(2));
        // A number in the third column, among cells that normally hold text, to see that the
        // character fix leaves it a number.
        p[2] = Valore(12);
        scrivi_master(
            {riga_controllo("P1", "Pane", "AN22", "AN", Valore(1.5), ean_controllo(1)), p});
    }
    void SetUp() override {
        ProvaControlliCassa::SetUp();
        // The barcode argument is left out, which gives the missing-barcode problem besides the
        // zero price.
        RigaValori p5 = riga_controllo("P5", "Sale", "C10", "AN", Valore(0));
        scrivi_master({
            riga_controllo("P1", "Pane", "AN22", "AN", Valore(1.5), ean_controllo(1)),
            riga_controllo("P2", "Caramelle espositore 24 pz", "AN22", "AN", Valore(3.0),
                           ean_controllo(2)),
            riga_controllo("P3", "Scatola espositore vuoto", "AN22", "AN", Valore(5.0),
                           ean_controllo(3)),
            riga_controllo("P4", "Olio “extra”", "AN22", " C ", Valore(7.5), ean_controllo(4)),
            p5,
        });
    }
};

// The seven problems are 1 + 1 + 2 + 2 + 1 over five kinds. Two are errors, the curly quotes of P4
// and the zero price of P5; the other five are warnings or information.
TEST_F(ControlliCassa, EsitoFiltriOrdineERicerca) {
    const EsitoComposto esito = controlla();
    EXPECT_EQ(esito.voci,
              QStringList({"Tutti i problemi (7)", "Barcode mancante (1)",
                           "Prezzo mancante o zero (1)", "Categoria incoerente (2)",
                           "Espositore nella descrizione (2)", "Carattere non stampabile (1)"}))
        << esito.voci.join(" | ").toStdString();
    EXPECT_EQ(esito.frase, "Controllati 5 prodotti · 2 da correggere, 5 da controllare o "
                           "informazioni");
    EXPECT_EQ(esito.livello, "arancio");
    // The problems point into records that the shared state keeps alive.
    ASSERT_TRUE(controlli_stato().corsa);
    // The row pointer is what the fixes later use to find the product.
    ASSERT_NE(controlli_stato().problemi.at(0).rec, nullptr);

    // Errors first, then warnings; kinds by name, then IDs.
    std::vector<ProblemaQualita> vis = problemi_visibili("Tutti i problemi (7)");
    QStringList ordine;
    for (const ProblemaQualita& p : vis) {
        ordine << p.tipo + "/" + p.id;
    }
    EXPECT_EQ(ordine, QStringList({"Carattere non stampabile/P4", "Prezzo mancante o zero/P5",
                                   "Barcode mancante/P5", "Categoria incoerente/P4",
                                   "Categoria incoerente/P5", "Espositore nella descrizione/P2",
                                   "Espositore nella descrizione/P3"}))
        << ordine.join(" | ").toStdString();
    // The detail text is taken from the problem itself, so only its place in the row is checked,
    // not its wording. The last cell is the bare file name, without the folder.
    EXPECT_EQ(riga_problema(vis[0]),
              (std::array<QString, 6>{"Da correggere", "Carattere non stampabile", "P4",
                                      "Olio “extra”", vis[0].dettaglio, "Cassa.xlsx"}));

    // A kind entry selects exactly that kind, whatever its count.
    vis = problemi_visibili("Categoria incoerente (99)");
    // Only the name before the bracket matters, so an entry with an outdated count still works.
    ASSERT_EQ(vis.size(), 2u);
    EXPECT_EQ(vis[0].id, "P4");
    // The search ignores case and the blanks around it, and looks in every field.
    EXPECT_EQ(problemi_visibili("Tutti i problemi (7)", "  CARAMELLE ").size(), 1u);
    // The ID P5 occurs in its three problems: price, barcode and category.
    EXPECT_EQ(problemi_visibili("Tutti i problemi (7)", " p5 ").size(), 3u);
    // Every problem carries the file name, so this search keeps all seven.
    EXPECT_EQ(problemi_visibili("Tutti i problemi (7)", "cassa.xlsx").size(), 7u);
    // A text with other characters than ASCII is lowered whole, the ASCII before them too.
    EXPECT_EQ(problemi_visibili("Tutti i problemi (7)", "OLIO “EXTRA").size(), 2u);
    EXPECT_TRUE(problemi_visibili("Tutti i problemi (7)", "nessuno").empty());
    // The last search found nothing, and the shared list of visible problems follows it. The
    // report relies on that list, so each search also changes what would be exported.
    EXPECT_TRUE(controlli_stato().visibili.empty());
}

// The problems of the last run whose joined, lowered texts hold the lowered search text, as a
// list of "kind/ID" in display order.
QStringList attesi_ricerca_cc(const QString& tipo, const QString& cerca) {
    // The same treatment the search is expected to give: outer blanks removed, then lower case.
    // Blanks inside the text stay.
    const QString ago = cerca.trimmed().toLower();
    QStringList attesi;
    const StatoControlli& stato = controlli_stato();
    // These are positions in the problem list, already in display order, so the result needs no
    // sorting of its own.
    for (const std::size_t i : stato.ordinati) {
        const ProblemaQualita& p = stato.problemi[i];
        // Fields are joined with one blank, so a search can run across a border: "p5 s" matches
        // the end of the ID and the start of "Sale".
        const QString testo =
            QStringList{p.id, p.descrizione, p.dettaglio, p.tipo, p.file}.join(u' ').toLower();
        // An empty kind stands for all problems.
        if ((tipo.isEmpty() || p.tipo == tipo) && testo.contains(ago)) {
            attesi << p.tipo + "/" + p.id;
        }
    }
    return attesi;
}

TEST_F(ControlliCassa, RicercaAOgniTastoComeSulTestoIntero) {
    // A Kelvin sign lowers to an ASCII k; a text with one is lowered whole.
    scrivi_master({
        riga_controllo("P1", "Pane", "AN22", "AN", Valore(1.5), ean_controllo(1)),
        riga_controllo("P2", "Caramelle espositore 24 pz", "AN22", "AN", Valore(3.0),
                       ean_controllo(2)),
        riga_controllo("P4", "Olio “extra”", "AN22", " C ", Valore(7.5), ean_controllo(4)),
        riga_controllo("P5", "Sale", "C10", "AN", Valore(0)),
        riga_controllo("P6", "Termometro 300 \u212A", "AN22", "C", Valore(0)),
    });
    // One run serves all the steps below, so they share the same state.
    controlla();
    // Typed key by key, rubbed out, across two fields, then on one kind: each time the same
    // problems in the same order as the whole joined text gives.
    const std::pair<QString, QString> passi[] = {
        {"Tutti i problemi", ""},
        {"Tutti i problemi", "p"},
        {"Tutti i problemi", "p5"},
        {"Tutti i problemi", "p5 "},
        {"Tutti i problemi", "p5 s"},
        {"Tutti i problemi", "P5 SAL"},
        {"Tutti i problemi", "p"},
        {"Tutti i problemi", "k"},
        {"Tutti i problemi", "300 k"},
        {"Tutti i problemi", "o"},
        {"Tutti i problemi", "olio “"},
        {"Tutti i problemi", "olio “extra” "},
        {"Tutti i problemi", "incoerente cassa"},
        {"Categoria incoerente (2)", "p"},
        {"Categoria incoerente (2)", "p4"},
        {"Tutti i problemi", "p4"},
        {"Tutti i problemi", "zz"},
        {"Tutti i problemi", "zzz"},
    };
    // The order of the steps matters, since each search follows the previous one on the same
    // state. Going from "p5 sal" back to "p", or from one kind back to all, would lose problems if
    // the new result were drawn from the narrower old one.
    for (const auto& [voce, cerca] : passi) {
        // "Categoria incoerente (2)" is cut before the bracket to the bare kind, while the entry
        // for everything becomes an empty kind.
        const QString tipo = voce.startsWith("Tutti") ? QString() : voce.left(voce.indexOf(" ("));
        QStringList trovati;
        for (const ProblemaQualita& p : problemi_visibili(voce, cerca)) {
            trovati << p.tipo + "/" + p.id;
        }
        EXPECT_EQ(trovati, attesi_ricerca_cc(tipo, cerca))
            << voce.toStdString() << " / " << cerca.toStdString();
    }
    // These three guard the comparison above: without them, two empty lists would agree and the
    // searches across fields or with the Kelvin sign would prove nothing.
    EXPECT_FALSE(attesi_ricerca_cc({}, "p5 s").isEmpty());
    EXPECT_FALSE(attesi_ricerca_cc({}, "300 k").isEmpty());
    EXPECT_FALSE(attesi_ricerca_cc({}, "incoerente cassa").isEmpty());
}

TEST_F(ControlliCassa, IdOrdinatiPerCodiceAncheConLaStessaTesta) {
    // IDs sharing their first characters, shorter and longer, in upper and lower case.
    const QStringList ids = {"P1000", "P10",  "p1",  "P1", "P10000", "P2",
                             "P1001", "P100", "P1é", "A",  "AB",     "P1000a"};
    std::vector<RigaValori> righe;
    for (const QString& id : ids) {
        // The price is zero in each row, so every ID yields exactly one problem of the kind listed
        // below. The barcode number grows with the rows, from 1 to 12, to keep the codes distinct.
        righe.push_back(riga_controllo(id, "Articolo " + id, "AN22", "AN", Valore(0),
                                       ean_controllo(righe.size() + 1)));
    }
    scrivi_master(righe);
    controlla();
    QStringList trovati;
    for (const ProblemaQualita& p : problemi_visibili("Prezzo mancante o zero (12)")) {
        trovati << p.id;
    }
    QStringList attesi = ids;
    // Plain QString order compares code units, so capitals come before small letters and a shorter
    // ID before a longer one that starts with it: A, AB, P1, P10, P100, P1000, P10000, P1000a,
    // P1001, P1é, P2, p1.
    std::sort(attesi.begin(), attesi.end());
    EXPECT_EQ(trovati, attesi) << trovati.join(" ").toStdString();
}

TEST(TestoConteggio, SegnalaIlLimiteDellaTabella) {
    // Exactly at the limit no remark is added; one more problem brings it in. The problems are
    // left at their defaults, since only their number counts here.
    const std::vector<ProblemaQualita> duemila(2000);
    EXPECT_EQ(testo_conteggio(duemila), "2000 segnalazioni");
    const std::vector<ProblemaQualita> oltre(2001);
    EXPECT_EQ(testo_conteggio(oltre), "2001 segnalazioni (mostrate le prime 2000)");
    EXPECT_EQ(INTESTAZIONE_TABELLA()[0], "Gravità");
}

TEST_F(ControlliCassa, SenzaProblemiTuttoInOrdineERapportoVuoto) {
    scrivi_master({riga_controllo("P1", "Pane", "AN22", "AN", Valore(1.5), ean_controllo(1))});
    const EsitoComposto esito = controlla();
    EXPECT_EQ(esito.voci, QStringList({"Tutti i problemi (0)"}));
    EXPECT_EQ(esito.frase, "Controllati 1 prodotti · 0 da correggere, 0 da controllare o "
                           "informazioni · tutto in ordine ✔");
    EXPECT_EQ(esito.livello, "verde");
    // With a path given no chooser is involved, so the refusal comes from the empty result alone,
    // and no file may be created.
    EXPECT_FALSE(esporta_rapporto(dati.file("r.xlsx")));
    EXPECT_EQ(porte.messaggi().eventi,
              (std::vector<EventoRegistro>{
                  {"showinfo", "Nessun dato",
                   "Esegui prima l'analisi (e se non ci sono segnalazioni non c'è nulla da "
                   "esportare)."}}));
    EXPECT_FALSE(QFile::exists(dati.file("r.xlsx")));
}

TEST_F(ControlliCassa, FileIlleggibileEProdottiGiaEliminati) {
    RigaValori p2 = riga_controllo("P2", "Sale", "AN22", "AN", Valore(1.0), ean_controllo(2));
    // A product already marked is left out of the checked count and reported apart: one checked,
    // one ignored.
    p2[COL_DA_ELIMINARE - 1] = Valore("Sì");
    scrivi_master({riga_controllo("P1", "Pane", "AN22", "AN", Valore(1.5), ean_controllo(1)), p2});
    EXPECT_EQ(controlla().frase, "Controllati 1 prodotti (ignorati 1 già segnati 'Da Eliminare') "
                                 "· 0 da correggere, 0 da controllare o informazioni · tutto in "
                                 "ordine ✔");
    // The workbook is overwritten with bytes that are no zip. The run still completes, counts no
    // products and names the file in its sentence instead of raising an error.
    scrivi_file_test(master, "non è un libro");
    const EsitoComposto esito = controlla();
    EXPECT_EQ(esito.frase, "Controllati 0 prodotti · 0 da correggere, 0 da controllare o "
                           "informazioni · file non letti: Cassa.xlsx · tutto in ordine ✔");
}

TEST_F(ControlliCassa, RapportoTuttoTestoConLaDataDellOrologio) {
    // Two problems in all: the curly quotes of 00123 and the zero price of P2.
    scrivi_master(
        {riga_controllo("00123", "Olio “extra”", "AN22", "AN", Valore(2.0), ean_controllo(1)),
         riga_controllo("P2", "Sale", "AN22", "AN", Valore(0), ean_controllo(2))});
    controlla();
    // The chooser proposes the dated name; the visible problems go in, in their order.
    problemi_visibili("Tutti i problemi (2)", "00123");
    const QString destinazione = dati.file("rapporto.xlsx");
    // One answer is queued, for the export just below. The later call without a path finds none
    // left and acts as a cancelled chooser.
    porte.file().scelte = {{destinazione}};
    EXPECT_TRUE(esporta_rapporto());
    EXPECT_EQ(porte.file().titoli, QStringList({"Salva rapporto"}));
    EXPECT_EQ(porte.messaggi().eventi.back(),
              (EventoRegistro{"showinfo", "Completato", "Rapporto salvato."}));
    {
        Libro wb = apri_libro(destinazione);
        ASSERT_EQ(wb.nomi_fogli(), QStringList({"Controlli"}));
        const Foglio& ws = wb.foglio(0);
        EXPECT_EQ(ws.riga(1),
                  (RigaValori{Valore("Gravità"), Valore("Controllo"), Valore("ID"),
                              Valore("Descrizione"), Valore("Dettaglio"), Valore("File")}));
        // The leading zeros survive because the ID is written as text; as a number it would come
        // back as 123.
        EXPECT_EQ(ws.valore(2, 3), Valore("00123"));
        EXPECT_EQ(ws.valore(2, 1), Valore("Da correggere"));
        // The heading row plus the single problem that the search for 00123 left visible.
        EXPECT_EQ(ws.ultima_riga(), 2);
        // Text by value only: the cell does not also carry the text number format.
        EXPECT_FALSE(ws.stile(2, 3).formato_testo());
    }
    // Nothing visible: every problem of the run, in the order found.
    problemi_visibili("Tutti i problemi (2)", "niente");
    EXPECT_TRUE(esporta_rapporto(destinazione));
    {
        Libro wb = apri_libro(destinazione);
        // Heading plus both problems of the run, although the search before the export matched
        // none.
        EXPECT_EQ(wb.foglio(0).ultima_riga(), 3);
    }
    // A cancelled chooser saves nothing; a refused access leaves the old report whole.
    EXPECT_FALSE(esporta_rapporto());
    const QByteArray prima = leggi_file_test(destinazione);
    {
        // Only the replacement of the finished file fails, so the new report has been prepared but
        // cannot take the place of the old one. The fault lasts as long as this object, hence the
        // block.
        GuastoSimulato guasto("rapporto.xlsx", EACCES, {OperazioneFile::Sostituzione});
        EXPECT_FALSE(esporta_rapporto(destinazione));
    }
    EXPECT_EQ(leggi_file_test(destinazione), prima);
    EXPECT_EQ(porte.messaggi().eventi.back(),
              (EventoRegistro{"showerror", "Accesso negato",
                              MESSAGGIO_PERMESSI() +
                                  "\n\nControlla anche che il file non sia aperto in Excel."}));
}

TEST_F(ControlliCassa, NomeProposto) {
    // Notes what the export passes to the save dialog and then hands over to the ordinary fake.
    // With no answer queued there, the dialog counts as cancelled, which is enough to check the
    // proposal.
    struct SalvaFinto : FileFinti {
        QString asksaveasfilename(const QString& t, const QString& nome, const QString& c,
                                  const QString& est, const TipiFile& tipi) override {
            proposto = nome;
            estensione = est;
            this->tipi_salva = tipi;
            return FileFinti::asksaveasfilename(t, nome, c, est, tipi);
        }
        QString proposto;
        QString estensione;
        TipiFile tipi_salva;
    };
    auto finto = std::make_shared<SalvaFinto>();
    // From here on the file dialogs go to this object instead of the fixture's own fake.
    collega(nullptr, finto);
    controlla();
    EXPECT_FALSE(esporta_rapporto());
    // The date is the fixture's fixed clock, 24 October 2026, written without separators.
    EXPECT_EQ(finto->proposto, "20261024-Controlli qualità.xlsx");
    EXPECT_EQ(finto->estensione, ".xlsx");
    EXPECT_EQ(finto->tipi_salva, (TipiFile{{"Excel", "*.xlsx"}}));
}

TEST_F(ControlliCassa, SegnaDaEliminareRiscriveSoloProdotti) {
    controlla();
    // A copy taken before the fix, to compare the archives entry by entry afterwards.
    const QString vecchio = dati.file("vecchio.xlsx");
    QFile::copy(master, vecchio);
    // These are P4 and P5, in sheet rows 5 and 6.
    const std::vector<ProblemaQualita> scelti = del_tipo("Categoria incoerente");
    ASSERT_EQ(scelti.size(), 2u);
    // One "yes" for the confirmation. Answers are used up, so the second attempt further down
    // queues its own.
    porte.messaggi().risposte = {true};

    EXPECT_TRUE(segna_da_eliminare(scelti, false));

    EXPECT_EQ(porte.messaggi().eventi.at(0),
              (EventoRegistro{"askyesno", "Segna da eliminare",
                              "Segno 2 prodotti come da eliminare nel tuo listino?\nNon cancello "
                              "le righe: nella colonna «Da Eliminare» scrivo la parola «Sì».\n"
                              "Prima salvo una copia in Backup. Spariranno da Cassa quando "
                              "carichi l'export."}));
    EXPECT_EQ(porte.messaggi().eventi.at(1),
              (EventoRegistro{"showinfo", "Fatto",
                              "2 prodotti segnati da eliminare. Rilancio il controllo."}));
    // Rows 5 and 6 are marked, while row 2, whose product was not chosen, keeps an empty cell.
    EXPECT_EQ(cella(5, COL_DA_ELIMINARE), Valore("Sì"));
    EXPECT_EQ(cella(6, COL_DA_ELIMINARE), Valore("Sì"));
    EXPECT_EQ(cella(2, COL_DA_ELIMINARE), Valore());
    // The time in the name comes from the fixed clock, 10:15:00.
    EXPECT_EQ(backup(), QStringList({"Cassa_2026-10-24_101500.xlsx"}));
    // Only the product sheet (and the texts it shares) changed: one open, one save.
    for (const QString& voce : voci_diverse(master, vecchio)) {
        // Prodotti is the second sheet. The VAT sheet before it and the departments after it are
        // sheets 1 and 3, and their parts must stay identical byte by byte.
        EXPECT_TRUE(voce == "xl/worksheets/sheet2.xml" || voce == "xl/sharedStrings.xml" ||
                    voce == "xl/styles.xml")
            << voce.toStdString();
    }
    const std::vector<Azione> azioni = carica_registro_azioni();
    ASSERT_EQ(azioni.size(), 1u);
    EXPECT_EQ(azioni[0].titolo, "Segnato da eliminare");
    EXPECT_EQ(azioni[0].tipo, "eliminati");
    // A single log entry covers the whole fix and lists the descriptions of its products.
    EXPECT_EQ(azioni[0].dettaglio, "Olio “extra”, Sale");
    // The log keeps the earlier content of each changed cell, under its column number as text. The
    // cell was empty before, so an empty value is recorded.
    EXPECT_EQ(azioni[0].voci.at(0).prima,
              (std::vector<std::pair<QString, Valore>>{{"50", Valore()}}));

    // The same targets again: saved once more behind a new backup, nothing logged, count 0.
    orologio.avanza_secondi(1);
    // Emptied so that the positions 0 and 1 refer to the second call.
    porte.messaggi().eventi.clear();
    porte.messaggi().risposte = {true};
    EXPECT_TRUE(segna_da_eliminare(scelti, false));
    EXPECT_EQ(porte.messaggi().eventi.at(1),
              (EventoRegistro{"showinfo", "Fatto",
                              "0 prodotti segnati da eliminare. Rilancio il controllo."}));
    // The clock moved on by one second, so the second backup has a name of its own and does not
    // take the place of the first.
    EXPECT_EQ(backup().size(), 2);
    EXPECT_EQ(carica_registro_azioni().size(), 1u);
}

TEST_F(ControlliCassa, RigaCambiataFermaTutto) {
    controlla();
    {
        Libro wb = apri_libro(master);
        // Row 3 holds P2. Its ID is changed on disk after the run, so the problems in memory no
        // longer match the file.
        wb.cerca_foglio("Prodotti")->imposta(3, COL_ID, Valore("ALTRO"));
        salva_libro(wb, master);
    }
    const QByteArray prima = leggi_file_test(master);
    std::vector<ProblemaQualita> scelti = del_tipo("Espositore nella descrizione");
    // P4, whose row is unchanged, goes first in the selection. The unchanged bytes checked below
    // then show that one row that does not match stops the write for the others too.
    scelti.insert(scelti.begin(), del_tipo("Carattere non stampabile").front());
    porte.messaggi().risposte = {true};

    EXPECT_FALSE(segna_da_eliminare(scelti, false));

    EXPECT_EQ(porte.messaggi().eventi.back(),
              (EventoRegistro{"showerror", "Errore",
                              "Il file è cambiato (riga 3, prodotto P2). Rilancia il controllo."}));
    EXPECT_EQ(leggi_file_test(master), prima);
    // The backup already exists: the rows are compared with the file only after the copy is made.
    EXPECT_EQ(backup().size(), 1);
    EXPECT_TRUE(carica_registro_azioni().empty());
    // Two problems of one product make one target.
    std::vector<ProblemaQualita> due = del_tipo("Categoria incoerente");
    // P4 now appears twice, once for its category and once for its characters. The list of targets
    // keeps the first occurrence of each product, hence P4 and then P5.
    due.push_back(del_tipo("Carattere non stampabile").front());
    const std::vector<const RecordProdotto*> recs = recs_unici(due);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0]->id, "P4");
    EXPECT_EQ(recs[1]->id, "P5");
}

TEST_F(ControlliCassa, BackupFallitoOAccessoNegatoNonScrivono) {
    controlla();
    const QByteArray prima = leggi_file_test(master);
    const std::vector<ProblemaQualita> scelti = del_tipo("Prezzo mancante o zero");
    // Two answers, one for each of the attempts below.
    porte.messaggi().risposte = {true, true};
    {
        // The disk counts as full for paths that contain this text, so the backup fails. Without a
        // backup the fix must stop before it touches the workbook.
        GuastoSimulato guasto("/Backup", ENOSPC);
        EXPECT_FALSE(segna_da_eliminare(scelti, false));
    }
    ASSERT_EQ(porte.messaggi().di("showerror").size(), 1u);
    EXPECT_EQ(porte.messaggi().di("showerror")[0].titolo, "Errore");
    EXPECT_TRUE(porte.messaggi().di("showerror")[0].messaggio.contains("copia di sicurezza"))
        << porte.messaggi().di("showerror")[0].messaggio.toStdString();
    EXPECT_EQ(leggi_file_test(master), prima);
    {
        // Now the backup succeeds and only putting the new workbook in place of the old one is
        // refused. The old file stays whole, and the user gets the message about permissions.
        GuastoSimulato guasto("Master/Cassa.xlsx", EACCES, {OperazioneFile::Sostituzione});
        EXPECT_FALSE(segna_da_eliminare(scelti, false));
    }
    EXPECT_EQ(porte.messaggi().eventi.back(),
              (EventoRegistro{"showerror", "Accesso negato", MESSAGGIO_PERMESSI()}));
    EXPECT_EQ(leggi_file_test(master), prima);
    // The temporary file written beside the workbook must not be left behind after the refusal.
    EXPECT_FALSE(QFile::exists(radice.filePath("Master/~salvataggio_Cassa.xlsx")));
    EXPECT_TRUE(carica_registro_azioni().empty());
}

TEST_F(ControlliCassa, RegistroNonScrittoAvvisaMaLaCorrezioneResta) {
    controlla();
    porte.messaggi().risposte = {true};
    {
        // Both opening and replacing are refused for the log, so it can neither be read nor
        // written.
        GuastoSimulato guasto("registro_azioni", EACCES,
                              {OperazioneFile::Apertura, OperazioneFile::Sostituzione});
        EXPECT_TRUE(segna_da_eliminare(del_tipo("Prezzo mancante o zero"), false));
    }
    // The workbook is saved before the log is written, so a failing log brings one warning, but
    // the fix stays, the call returns true and the closing message is still shown.
    EXPECT_EQ(cella(6, COL_DA_ELIMINARE), Valore("Sì"));
    EXPECT_EQ(porte.messaggi().di("showwarning").size(), 1u);
    EXPECT_EQ(porte.messaggi().eventi.back().titolo, "Fatto");
}

TEST_F(ControlliCassa, CorniceComune) {
    // Pending edits in the editor come first; without a run there is nothing to fix.
    EXPECT_FALSE(correggi_categorie(true));
    // The warning about pending edits wins over the one for an empty selection: with the same
    // empty list and no pending edits, the message is the one about missing rows.
    EXPECT_FALSE(segna_da_eliminare({}, true));
    EXPECT_FALSE(correggi_espositori_sicuri(false));
    EXPECT_FALSE(correggi_caratteri_non_stampabili(false));
    EXPECT_FALSE(segna_da_eliminare({}, false));
    // One message for each of the five calls, in their order. None of them is a question, so the
    // refusals come before any confirmation.
    const std::vector<EventoRegistro> attesi{
        {"showwarning", "Salva prima",
         "Hai modifiche non salvate in Cerca e modifica. Salvale o annullale, poi torna qui."},
        {"showwarning", "Salva prima",
         "Hai modifiche non salvate in Cerca e modifica. Salvale o annullale, poi torna qui."},
        {"showinfo", "Avvia il controllo", "Avvia il controllo, poi riprova."},
        {"showinfo", "Avvia il controllo", "Avvia il controllo, poi riprova."},
        {"showinfo", "Nessuna riga", "Seleziona le segnalazioni da eliminare nell'elenco."}};
    EXPECT_EQ(porte.messaggi().eventi, attesi);
    // A "no" answer writes nothing.
    controlla();
    const QByteArray prima = leggi_file_test(master);
    // No answer is queued, which the fake treats as "no". The backup folder stays empty too, so
    // the copy is made only after a "yes".
    EXPECT_FALSE(correggi_categorie(false));
    EXPECT_EQ(leggi_file_test(master), prima);
    EXPECT_TRUE(backup().isEmpty());
}

TEST_F(ControlliCassa, EspositoreSicuroEIncerto) {
    controlla();
    porte.messaggi().risposte = {true};
    EXPECT_TRUE(correggi_espositori_sicuri(false));
    // P2 is corrected because the wording follows the name of the product. P3 is only counted and
    // quoted, since taking the word away would leave a wrong description.
    EXPECT_EQ(
        porte.messaggi().eventi.at(0),
        (EventoRegistro{"askyesno", "Correggi dicitura Espositore",
                        "Correggo 1 descrizione: tolgo Expo o espositore solo quando è una "
                        "dicitura in più.\n\nEsempio:\n«Caramelle espositore 24 pz»\n→ "
                        "«Caramelle»\n\nNe restano 1, perché la parola è il nome del "
                        "prodotto, per esempio «Scatola espositore vuoto». Quelle non le cambio."
                        "\n\nCambio solo le descrizioni, non i prezzi. Prima salvo una "
                        "copia in Backup."}));
    EXPECT_EQ(porte.messaggi().eventi.at(1),
              (EventoRegistro{"showinfo", "Fatto",
                              "1 descrizioni corrette. Rilancio il controllo.\nPer portarle in "
                              "Cassa in Cloud usa «Esporta per Cassa in Cloud»."}));
    // The quantity after the word goes as well: "Caramelle espositore 24 pz" becomes "Caramelle".
    EXPECT_EQ(cella(3, COL_DESCRIZIONE), Valore("Caramelle"));
    EXPECT_EQ(cella(4, COL_DESCRIZIONE), Valore("Scatola espositore vuoto"));
    const std::vector<Azione> azioni = carica_registro_azioni();
    ASSERT_EQ(azioni.size(), 1u);
    EXPECT_EQ(azioni[0].titolo, "Tolto «Expo» dalla descrizione");
    EXPECT_EQ(azioni[0].tipo, "descrizioni");

    // Run again: only the uncertain one is left.
    controlla();
    porte.messaggi().eventi.clear();
    // P2 no longer has the wording after the second run, so only P3 is found. There is nothing to
    // confirm, and the call returns false after a single message.
    EXPECT_FALSE(correggi_espositori_sicuri(false));
    EXPECT_EQ(
        porte.messaggi().eventi,
        (std::vector<EventoRegistro>{
            {"showinfo", "Niente da correggere",
             "C’è una descrizione con Espositore, ma la parola è il nome del prodotto.\n\n"
             "Per esempio «Scatola espositore vuoto».\n\nNon la cambio: toglierla lascerebbe una "
             "descrizione sbagliata."}}));
    // A selection of another kind has neither.
    porte.messaggi().eventi.clear();
    // An explicit selection limits the search to its own products. The chosen problem belongs to
    // P5, "Sale", so not even the uncertain P3 is mentioned.
    EXPECT_FALSE(correggi_espositori_sicuri(false, del_tipo("Prezzo mancante o zero")));
    EXPECT_EQ(porte.messaggi().eventi.at(0).messaggio,
              "Tra le segnalazioni scelte non c'è una descrizione con Expo o espositore.");
}

TEST_F(ControlliCassa, CaratteriInModalitaSenzaCassa) {
    // The workbook written by the fixture belongs to the cash-register mode. It is removed before
    // the switch, after which master points to Master.xlsx and the rows are written there.
    QFile::remove(master);
    usa_modalita(USO_STANDALONE);
    SetUp_righe_caratteri();
    controlla();
    porte.messaggi().risposte = {true};
    // A selection of another kind still cleans the products whose texts allow it.
    EXPECT_TRUE(correggi_caratteri_non_stampabili(false, del_tipo("Categoria incoerente")));
    // The selection holds the category problem of P2, whose description also has curly quotes. The
    // fix goes from the selected problem to its product, not only to problems of its own kind.
    EXPECT_EQ(porte.messaggi().eventi.at(0).titolo, "Elimina caratteri Non Stampabili");
    EXPECT_TRUE(porte.messaggi().eventi.at(0).messaggio.startsWith(
        "Tolgo i caratteri rischiosi da 1 prodotto: descrizione,"));
    EXPECT_TRUE(porte.messaggi().eventi.at(0).messaggio.contains(
        "Esempio:\n«Olio “extra”»\n→ «Olio \"extra\"»\n\nNon svuoto"));
    EXPECT_EQ(porte.messaggi().eventi.at(1),
              (EventoRegistro{"showinfo", "Fatto", "1 prodotti corretti. Rilancio il controllo."}));
    // P2 is the second product here and sits in row 3. Its curly quotes are replaced by straight
    // ones, not dropped.
    EXPECT_EQ(cella(3, COL_DESCRIZIONE), Valore("Olio \"extra\""));
    // A number among the texts is never changed.
    EXPECT_EQ(cella(3, 3), Valore(12));
    EXPECT_EQ(carica_registro_azioni().at(0).tipo, "caratteri");
}

TEST_F(ControlliCassa, CategoriaDelReparto) {
    controlla();
    // P4 holds " C " for AN22, P5 "AN" for C10.
    porte.messaggi().risposte = {true};
    EXPECT_TRUE(correggi_categorie(false));
    EXPECT_EQ(porte.messaggi().eventi.at(0),
              (EventoRegistro{"askyesno", "Allinea la categoria al reparto",
                              "Allineo la categoria di 2 prodotti a quella del reparto.\n\n"
                              "Esempio: P4, reparto AN22 → categoria AN.\n\nPrima salvo una copia "
                              "in Backup."}));
    EXPECT_EQ(porte.messaggi().eventi.at(1).messaggio,
              "2 categorie allineate. Rilancio il controllo.\nPer portarli in Cassa in Cloud usa "
              "«Esporta per Cassa in Cloud».");
    // Each category follows its own department: P4 under AN22 becomes AN, P5 under C10 becomes C.
    EXPECT_EQ(cella(5, COL_CATEGORIA), Valore("AN"));
    EXPECT_EQ(cella(6, COL_CATEGORIA), Valore("C"));
    // The log holds the old text exactly as it was, blanks included, although comparing categories
    // ignores them.
    EXPECT_EQ(carica_registro_azioni().at(0).voci.at(0).prima,
              (std::vector<std::pair<QString, Valore>>{{"14", Valore(" C ")}}));
    // With blanks around the right category nothing is left to align.
    scrivi_master({riga_controllo("P1", "Pane", "AN22", " AN ", Valore(1.5), ean_controllo(1))});
    controlla();
    // A copy of the run's first record, so the change below does not touch the shared state.
    RecordProdotto r = *controlli_stato().corsa->letti.record.data();
    // No value means there is nothing to write: " AN " already counts as the department's AN.
    EXPECT_EQ(categoria_da_scrivere(r), std::nullopt);
    r.v[COL_CATEGORIA - 1] = Valore("C");
    // With a category that really differs, the function returns the one to write.
    EXPECT_EQ(categoria_da_scrivere(r), QString("AN"));
}

} // namespace
