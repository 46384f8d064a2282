/*
 * Exercises the path that turns a margin or a supplier's file into new product costs and then
 * writes them to the workbook. The fixture saves a workbook of five products, points the
 * configuration at its folder and reads the rows back as records. The proposal functions take
 * pointers to those records and return proposals, discarded rows with a reason, and notes, or a
 * reason for refusing. Writing is a separate step that finds the workbook through the
 * configuration, so the configuration and the file must be in place before a test starts. The
 * expected values in the tests depend on the exact rows laid down in the fixture.
 */
#include "cassa/registro_azioni.h"
#include "catalogo/anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/salvataggi.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/libro.h"
#include "prodotti/costo.h"
#include "prodotti/logica_editor.h"
#include "prodotti_prova.h"
#include "supporto/ambiente_test.h"
#include "supporto/ean_di_prova.h"
#include "supporto/porte_finte.h"
#include "supporto/stampa_qt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Scarti = std::vector<std::pair<QString, QString>>;

const QString EAN_GEL = con_cifra_controllo(QStringLiteral("800123456701"));
const QString EAN_SHAMPOO = con_cifra_controllo(QStringLiteral("800123456702"));
const QString EAN_CREMA = con_cifra_controllo(QStringLiteral("800123456703"));
const QString EAN_SENZA = con_cifra_controllo(QStringLiteral("800123456704"));
// This code and EAN_ALTRO are in no workbook row, so a supplier line carrying one of them can
// match a product through another key or not at all.
const QString EAN_IGNOTO = con_cifra_controllo(QStringLiteral("800123456709"));
const QString EAN_ALTRO = con_cifra_controllo(QStringLiteral("800123456708"));

// The working workbook of the cost tests, its codes as text cells.
void scrivi_master_costo(const QString& percorso, const std::vector<RigaValori>& righe) {
    Libro wb = nuovo_libro({QStringLiteral("Prodotti")});
    Foglio& p = wb.foglio(0);
    RigaValori titoli;
    for (int c = 1; c <= N_COLONNE_PRODOTTI; ++c) {
        titoli.emplace_back(QStringLiteral("Colonna %1").arg(c));
    }
    // Row 1 holds placeholder titles that say nothing about the content, so a value is tied to its
    // meaning by column position alone.
    p.imposta_riga(1, titoli);
    std::vector<bool> testo(N_COLONNE_PRODOTTI, false);
    // The COL_ constants count from 1 and the vector from 0, so the flag for column c sits at c -
    // 1.
    for (const int c : {COL_BARCODE, COL_BARCODE_2, COL_CODICE_FORNITORE}) {
        testo[static_cast<std::size_t>(c - 1)] = true;
    }
    // Products start at row 2, under the titles. The tests rely on this: P2 is the second product,
    // so its proposal must carry row 3.
    int n = 2;
    for (const RigaValori& r : righe) {
        p.imposta_riga(n++, r, testo);
    }
    salva_libro(wb, percorso);
}

// Builds on riga_editor and fills in the barcode and cost cells. An empty barcode or cost
// department leaves that cell as riga_editor made it, while the cost is assigned in any case, so
// the default gives a product without a cost.
RigaValori riga_costo(const QString& id, const QString& desc, const QString& reparto,
                      const Valore& prezzo, const QString& barcode, const Valore& costo = Valore(),
                      const QString& reparto_costo = {}) {
    RigaValori r = riga_editor(id, desc, reparto, {}, prezzo);
    if (!barcode.isEmpty()) {
        r[COL_BARCODE - 1] = Valore(barcode);
    }
    r[COL_COSTO - 1] = costo;
    if (!reparto_costo.isEmpty()) {
        r[COL_REPARTO_COSTO - 1] = Valore(reparto_costo);
    }
    return r;
}

// Each test gets fresh temporary folders and its own workbook. The supplier's files go in a folder
// apart from the workbook's, so they cannot mix with the master or its backups.
class Costo : public ::testing::Test {
protected:
    void SetUp() override {
        // The configuration and the published registries live outside the fixture, so they are
        // reset before the test as well as after it. TearDown undoes the two in the opposite
        // order.
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        pubblica_anagrafiche(negozio_editor());
        // scrivi_proposte receives no path: it reaches the workbook through cartella_master. The
        // other two settings together switch cost handling on.
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
            c["gestione_costo"] = true;
        });
        QDir().mkpath(radice.filePath(QStringLiteral("Master")));
        master = radice.filePath(QStringLiteral("Master/Cassa.xlsx"));
        // The stored cost 10.0004 differs from 10 by less than a cent. At a 50% margin on 20 the
        // new cost is 10.00, so this product must count as unchanged.
        RigaValori gel =
            riga_costo("P1", "Gel", "AN22", Valore(20), EAN_GEL, Valore(10.0004), "AN22");
        gel[COL_CODICE_FORNITORE - 1] = Valore("F-1");
        RigaValori shampoo =
            riga_costo("P2", "Shampoo", "C10", Valore(1.25), EAN_SHAMPOO, Valore(10.0004), "C10");
        shampoo[COL_CODICE_FORNITORE - 1] = Valore("F-2");
        // The price is text with a decimal comma, and both cost cells are empty, so one row covers
        // price parsing and a first-time cost.
        RigaValori crema = riga_costo("P3", "Crema", "AN22", Valore("0,15"), EAN_CREMA);
        // This second barcode is the value the Minsan test looks up, and its leading zero must
        // survive the trip through the workbook.
        crema[COL_BARCODE_2 - 1] = Valore("012345678");
        // The spaces around the supplier are deliberate: filtering by "S1" must still find this
        // row.
        crema[COL_FORNITORE - 1] = Valore(" S1 ");
        // P4 has a barcode but a price of zero. P5 has a price but no description, sales
        // department or barcode. They feed the discard and fallback cases.
        scrivi_master_costo(master, {gel, shampoo, crema,
                                     riga_costo("P4", "Senza prezzo", "AN22", Valore(0), EAN_SENZA),
                                     riga_costo("P5", "", "", Valore(3), {})});
        carica();
    }
    void TearDown() override {
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }

    // Replaces the records with what is on disk now, so pointers taken earlier from tutti() must
    // not be used afterwards. It returns void because the ASSERT macros require it.
    void carica() {
        ProdottiLetti letti = leggi_prodotti_master(master);
        ASSERT_TRUE(letti.illeggibili.isEmpty());
        records = std::move(letti.record);
        ASSERT_EQ(records.size(), 5u);
    }
    // The pointers follow workbook order, so index 3 is P4, and they stay valid only while records
    // is left alone.
    std::vector<const RecordProdotto*> tutti() const {
        std::vector<const RecordProdotto*> p;
        for (const RecordProdotto& r : records) {
            p.push_back(&r);
        }
        return p;
    }
    QString file(const QString& nome, const QByteArray& contenuto) const {
        return scrivi_file_test(fornitore.filePath(nome), contenuto);
    }
    // A supplier's CSV: description, EAN, supplier code, cost and cost department.
    QString csv_fornitore() const {
        // Each line has its own case. Gel repeats its present values, with a longer department
        // label. "Shampoo nuovo" has an unknown barcode but P2's supplier code, and "Shampoo bis"
        // then hits P2 again by barcode. "CREME VISO" has no key and no cost, so it is expected in
        // neither proposals nor discards. The last three bring a bad cost, an unknown product and
        // an empty department.
        return file(QStringLiteral("fornitore.csv"),
                    QStringLiteral("Descrizione;EAN;Codice fornitore;Costo;Reparto costo\n"
                                   "Gel;%1;F-1;10,00;AN22 · Alimentari 22%\n"
                                   "Shampoo nuovo;%2;F-2;3,5;C10\n"
                                   "Shampoo bis;%3;;4;C10\n"
                                   "CREME VISO;;;;\n"
                                   "Crema;%4;;abc;AN22\n"
                                   "Ignoto;%5;;1;AN22\n"
                                   "Senza prezzo;%6;;2;\n")
                        .arg(EAN_GEL, EAN_ALTRO, EAN_SHAMPOO, EAN_CREMA, EAN_IGNOTO, EAN_SENZA)
                        .toUtf8());
    }
    std::vector<Azione> azioni() const { return carica_registro_azioni(); }
    // The names carry date and time, so sorting by name also sorts by age. A missing folder gives
    // an empty list.
    QStringList backup() const {
        return QDir(radice.filePath(QStringLiteral("Backup"))).entryList(QDir::Files, QDir::Name);
    }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    QTemporaryDir fornitore;
    QString master;
    // The fixed time makes the backup name predictable, down to the second.
    OrologioFisso orologio{QDateTime(QDate(2026, 10, 24), QTime(10, 15, 0))};
    std::vector<RecordProdotto> records;
};

TEST(CostoRegole, MargineECostoDalMargine) {
    for (const char* buono : {"50", "50%", "50,0", " 50 % "}) {
        EXPECT_EQ(margine_valido(buono), 50.0) << buono;
    }
    EXPECT_EQ(margine_valido("99,99"), 99.99);
    // Both ends of the range are excluded, and text that parses to a non-finite number or
    // overflows, such as 1e999, is refused like plain words.
    for (const char* cattivo : {"0", "100", "-5", "abc", "", "%", "nan", "inf", "1e999"}) {
        EXPECT_EQ(margine_valido(cattivo), std::nullopt) << cattivo;
    }
    // Half to even on the binary value.
    EXPECT_EQ(costo_da_margine(Valore(20), "50"), 10.0);
    EXPECT_EQ(costo_da_margine(Valore(1.25), "10"), 1.12);
    EXPECT_EQ(costo_da_margine(Valore(0.15), "50"), 0.07);
    EXPECT_EQ(costo_da_margine(Valore("20,00"), "50"), 10.0);
    // Without a positive numeric price there is no cost at all, rather than a cost of zero.
    EXPECT_EQ(costo_da_margine(Valore(0), "50"), std::nullopt);
    EXPECT_EQ(costo_da_margine(Valore(-3), "50"), std::nullopt);
    EXPECT_EQ(costo_da_margine(Valore("abc"), "50"), std::nullopt);
    EXPECT_EQ(costo_da_margine(Valore(20), "100"), std::nullopt);
    EXPECT_EQ(testo_euro(20), "20,00 €");
    // 0.625 is an exact tie, so displayed amounts must round the same way as computed costs.
    EXPECT_EQ(testo_euro(0.625), "0,62 €");
}

TEST(CostoRegole, GestioneAttivaSoloInCassaConLaScelta) {
    Config cfg = config_predefinita();
    cfg["uso"] = "cassa";
    // With the key absent, cost handling must count as off. The steps below show that both the
    // setting and the "cassa" use are needed.
    cfg.erase("gestione_costo");
    EXPECT_FALSE(gestione_costo_attiva(cfg));
    cfg["gestione_costo"] = true;
    EXPECT_TRUE(gestione_costo_attiva(cfg));
    cfg["uso"] = "standalone";
    EXPECT_FALSE(gestione_costo_attiva(cfg));
}

TEST(CostoRegole, ColonnaDelRepartoCosto) {
    // Matching ignores case and accepts the form with "di". Indexes 2 and 3 both qualify and the
    // first wins, while a bare "Reparto" must not be taken for the cost department.
    EXPECT_EQ(
        indice_reparto_costo(QStringList{"Costo", "Reparto", "REPARTO di COSTO", "Reparto costo"}),
        2);
    EXPECT_EQ(indice_reparto_costo(QStringList{"Costo", "Reparto"}), -1);
}

// The example uses the first product of the group that has a price. The cases go from an empty
// group, to no price, to a blank margin, to one out of range, each with its own message.
TEST_F(Costo, EsempioDelMargine) {
    const std::vector<const RecordProdotto*> p = tutti();
    EXPECT_EQ(esempio_margine({}, "50"), "Nessun prodotto in questo gruppo.");
    EXPECT_EQ(esempio_margine({p[3]}, "50"), "Nessun prodotto del gruppo ha un prezzo.");
    EXPECT_EQ(esempio_margine({p[3], p[0]}, " "),
              "Gel · 20,00 €. Scrivi il margine, ad esempio 50.");
    EXPECT_EQ(esempio_margine(p, "100"),
              "Gel · 20,00 €. Il margine deve essere tra 0 e 100, esclusi. Es. 50.");
    EXPECT_EQ(esempio_margine(p, "50"), "Gel · 20,00 € → costo 10,00 €");
    // P5 has no description, so its id stands in for it.
    EXPECT_EQ(esempio_margine({p[4]}, "50"), "P5 · 3,00 € → costo 1,50 €");
}

// With COME_LA_VENDITA each product takes its own sales department as cost department. Of the
// five, P1 is unchanged, P2 goes from 1.25 to 0.62, P3 from 0.15 to 0.07, P4 lacks a price and P5
// lacks a department to copy.
TEST_F(Costo, DalMargineComeLaVendita) {
    const RisultatoCosto r = proponi_da_margine(tutti(), "50", COME_LA_VENDITA);
    ASSERT_TRUE(r.ok);
    // Gel: 10.0004 already stands for 10 in its own department.
    EXPECT_EQ(r.invariati, 1);
    ASSERT_EQ(r.proposte.size(), 2u);
    // The values are id, description, sheet row, new cost, old cost, new department and old
    // department. The old cost keeps its unrounded 10.0004.
    EXPECT_EQ(r.proposte[0], (PropostaCosto{"P2", "Shampoo", 3, 0.62, 10.0004, "C10", "C10"}));
    EXPECT_EQ(r.proposte[1], (PropostaCosto{"P3", "Crema", 4, 0.07, std::nullopt, "AN22", ""}));
    EXPECT_EQ(r.scarti, (Scarti{{"Senza prezzo", "manca il prezzo di vendita"},
                                {"P5", "manca il reparto di vendita"}}));
    EXPECT_EQ(riepilogo(r), QStringList({"Il costo viene dal margine sul prezzo di vendita.",
                                         "Reparto costo: come la vendita, prodotto per prodotto.",
                                         "2 prodotti da aggiornare.", "2 righe restano fuori.",
                                         "1 prodotto ha già questi valori."}));
    const std::vector<RigaValori> righe = testo_anteprima(r);
    ASSERT_EQ(righe.size(), 2u);
    // The preview rounds the old cost to cents, and a dash stands for a value that was not there.
    EXPECT_EQ(righe[0], (RigaValori{"Shampoo", "10,00 € → 0,62 €", "C10 → C10"}));
    EXPECT_EQ(righe[1], (RigaValori{"Crema", "— → 0,07 €", "— → AN22"}));

    EXPECT_EQ(proponi_da_margine(tutti(), "0", COME_LA_VENDITA).motivo,
              "Il margine deve essere tra 0 e 100, esclusi. Es. 50.");
}

TEST_F(Costo, DalMargineConRepartoFisso) {
    const RisultatoCosto r = proponi_da_margine(tutti(), "50", "C10");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.note.at(1), "Reparto costo: C10 su tutti i prodotti di questo passaggio.");
    // P1 is proposed here although its cost still counts as 10, because its department moves from
    // AN22 to C10. P4 stays out for lack of a price.
    ASSERT_EQ(r.proposte.size(), 4u); // P5 has a price: no sales department needed
    for (const PropostaCosto& p : r.proposte) {
        EXPECT_EQ(p.reparto, "C10");
    }
    // The counts of discarded and unchanged rows are left out of the summary when they are zero.
    EXPECT_EQ(riepilogo(RisultatoCosto{true, {}, {}, {}, 0, {"nota"}}),
              QStringList({"nota", "Nessun prodotto da aggiornare."}));
}

TEST_F(Costo, DalFileCsv) {
    const QString csv = csv_fornitore();
    const RisultatoCosto r = proponi_da_file(tutti(), csv, COME_LA_VENDITA);
    ASSERT_TRUE(r.ok) << r.motivo.toStdString();
    EXPECT_EQ(r.note,
              QStringList({"Costo: colonna «Costo».", "Reparto costo: colonna «Reparto costo»."}));
    EXPECT_EQ(r.invariati, 1); // Gel
    // The shampoo's barcode is unknown, its supplier code is not.
    ASSERT_EQ(r.proposte.size(), 1u);
    EXPECT_EQ(r.proposte[0], (PropostaCosto{"P2", "Shampoo", 3, 3.5, 10.0004, "C10", "C10"}));
    // Rows that fail to match a product are listed before rows with bad values, so "Ignoto"
    // precedes "Crema" although it comes later in the file. "Senza prezzo" shows that an empty
    // department cell is a discard: the sales department does not fill it in when the file has the
    // column.
    EXPECT_EQ(r.scarti, (Scarti{{"Shampoo bis", "questo prodotto è già in un'altra riga del file"},
                                {"Ignoto", "non è nel listino"},
                                {"Crema", "costo «abc» non è un numero"},
                                {"Senza prezzo", "reparto costo «vuoto» non è in anagrafica"}}));

    // A fixed department wins over the file's column.
    const RisultatoCosto fisso = proponi_da_file(tutti(), csv, "AN22");
    ASSERT_TRUE(fisso.ok);
    EXPECT_EQ(fisso.note.at(1), "Reparto costo: AN22 su tutti i prodotti di questo passaggio.");
    // Gel is already at AN22 and stays unchanged, P2 changes department, and P4 now passes because
    // its empty department cell no longer matters. Crema is still held back by "abc".
    ASSERT_EQ(fisso.proposte.size(), 2u);
    EXPECT_EQ(fisso.proposte[0].reparto, "AN22");
    // Row 5 is P4's place in the workbook, not its place in the CSV, where it is on the eighth
    // line.
    EXPECT_EQ(fisso.proposte[1],
              (PropostaCosto{"P4", "Senza prezzo", 5, 2, std::nullopt, "AN22", ""}));

    // The same file names the products of a margin pass.
    const auto [nominati, errore] = prodotti_nel_file(tutti(), csv);
    EXPECT_EQ(errore, "");
    // Naming products needs only a matching key, so Crema counts despite its unreadable cost: P1
    // to P4 make four.
    ASSERT_EQ(nominati.size(), 4u);
    EXPECT_EQ(nominati[0]->id, "P1");
    EXPECT_EQ(nominati[1]->id, "P2");
    const RisultatoCosto margine = proponi_da_margine(tutti(), "50", COME_LA_VENDITA, csv);
    ASSERT_TRUE(margine.ok);
    EXPECT_EQ(margine.note.at(0),
              "Il file indica i prodotti. Il costo viene dal margine sul prezzo di vendita.");
    EXPECT_EQ(margine.scarti.front(),
              (std::pair<QString, QString>{"Shampoo bis",
                                           "questo prodotto è già in un'altra riga del file"}));
}

TEST_F(Costo, DalFileExcel) {
    const QString percorso = fornitore.filePath(QStringLiteral("fornitore.xlsx"));
    Libro wb = nuovo_libro({QStringLiteral("Listino")});
    Foglio& ws = wb.foglio(0);
    // There is no "Costo" title here, so "Prezzo netto" must be recognised as the cost column.
    ws.imposta_riga(1, {"Descrizione", "EAN", "Prezzo netto", "Reparto costo"});
    ws.imposta_riga(2, {"Gel", EAN_GEL, 7.5, "C10"});
    ws.imposta_riga(3, {"Shampoo", EAN_SHAMPOO, 0.6, ""});
    ws.imposta_riga(4, {"Crema", EAN_CREMA, 1.005, "AN22"});
    wb.scrivi_su(percorso);
    const RisultatoCosto r = proponi_da_file(tutti(), percorso, COME_LA_VENDITA);
    ASSERT_TRUE(r.ok) << r.motivo.toStdString();
    ASSERT_EQ(r.proposte.size(), 2u);
    EXPECT_EQ(r.proposte[0], (PropostaCosto{"P1", "Gel", 2, 7.5, 10.0004, "C10", "AN22"}));
    EXPECT_EQ(r.proposte[1].costo, 1.0); // 1.005 lies just below the tie
    EXPECT_EQ(r.scarti, (Scarti{{"Shampoo", "reparto costo «vuoto» non è in anagrafica"}}));
}

TEST_F(Costo, FileRifiutati) {
    const std::vector<const RecordProdotto*> p = tutti();
    // An empty path and a path to a missing file get the same answer, distinct from the one for a
    // file that exists but cannot be read.
    EXPECT_EQ(proponi_da_file(p, {}, {}).motivo, "Scegli un file Excel o CSV.");
    EXPECT_EQ(proponi_da_file(p, fornitore.filePath("manca.csv"), {}).motivo,
              "Scegli un file Excel o CSV.");
    EXPECT_EQ(prodotti_nel_file(p, {}).second, "Scegli un file Excel o CSV.");
    // Damaged or hostile files are refused, never a crash.
    const QString rotto = file("rotto.xlsx", QByteArray("PK\x03\x04 non è uno zip", 20));
    // The byte E8 followed by a semicolon or a tab-free field end is not valid UTF-8, so this text
    // must be refused rather than read with damaged letters.
    const QString latino = file("latino.csv", "Descrizione;EAN;Costo\nCaff\xe8;1;2\nT\xe8;3;4\n");
    const QString vuoto = file("vuoto.csv", "");
    for (const QString& f : {rotto, latino, vuoto}) {
        EXPECT_EQ(proponi_da_file(p, f, {}).motivo, "Non riesco a leggere questo file.")
            << f.toStdString();
        EXPECT_EQ(proponi_da_margine(p, "50", {}, f).motivo, "Non riesco a leggere questo file.");
        EXPECT_EQ(prodotti_nel_file(p, f).second, "Non riesco a leggere questo file.");
    }
    const QString senza_costo =
        file("senza_costo.csv", QStringLiteral("Descrizione;EAN;Marca\nGel;%1;X\nCrema;%2;Y\n")
                                    .arg(EAN_GEL, EAN_CREMA)
                                    .toUtf8());
    EXPECT_EQ(proponi_da_file(p, senza_costo, {}).motivo,
              "In questo file non trovo la colonna del costo.");
    // Only a Minsan column: a key only while the setting says so.
    const QString minsan = file("minsan.tsv", "Descrizione\tMinsan\tCosto\n"
                                              "Crema\t012345678\t1,20\n"
                                              "Altro\t099999999\t2\n"
                                              "Terzo\t088888888\t3\n");
    EXPECT_EQ(proponi_da_file(p, minsan, {}).motivo,
              "Non trovo il barcode, il codice fornitore né il codice Minsan.");
    // The same file and records now give a result, so the setting is read at each call. Crema
    // matches P3 through its second barcode, and the two codes not in the workbook yield no
    // proposal.
    aggiorna_config([](Config& c) { c["minsan_sempre"] = true; });
    const RisultatoCosto r = proponi_da_file(p, minsan, {});
    ASSERT_TRUE(r.ok) << r.motivo.toStdString();
    ASSERT_EQ(r.proposte.size(), 1u);
    EXPECT_EQ(r.proposte[0].id, "P3");
    EXPECT_EQ(r.proposte[0].costo, 1.2);
}

TEST_F(Costo, GruppoDelFornitore) {
    LogicaEditor logica;
    logica.usa_records(records);
    const auto ids = [](const std::vector<RecordProdotto*>& g) {
        QStringList l;
        for (const RecordProdotto* r : g) {
            l << r->id;
        }
        return l;
    };
    // An empty filter does not restrict, so four empty ones return the whole list in order.
    // Filtering by AN22 drops P2, which is in C10, and P5, which has no department.
    EXPECT_EQ(ids(filtra_gruppo(logica, {}, {}, {}, {})),
              QStringList({"P1", "P2", "P3", "P4", "P5"}));
    EXPECT_EQ(ids(filtra_gruppo(logica, "AN22", {}, {}, {})), QStringList({"P1", "P3", "P4"}));
    EXPECT_EQ(ids(filtra_gruppo(logica, {}, {}, "S1", {})), QStringList({"P3"}));
}

TEST_F(Costo, ScriveERegistra) {
    const RisultatoCosto r = proponi_da_margine(tutti(), "50", COME_LA_VENDITA);
    ASSERT_EQ(r.proposte.size(), 2u);
    // The return value counts the products actually changed, not the proposals received.
    EXPECT_EQ(scrivi_proposte(r.proposte), 2);
    EXPECT_EQ(backup(), QStringList({"Cassa_2026-10-24_101500.xlsx"}));
    const std::vector<Azione> log = azioni();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].titolo, "Aggiornati costo e reparto costo di 2 prodotti");
    EXPECT_EQ(log[0].tipo, "costo");
    EXPECT_EQ(log[0].dettaglio, "");
    ASSERT_EQ(log[0].voci.size(), 2u);
    EXPECT_EQ(log[0].voci[0].id, "P2");
    // The log keeps the old values of changed cells only, keyed by column. P2 stays in C10, so
    // just its cost appears, while P3 had both cells empty and both are recorded as such.
    EXPECT_EQ(log[0].voci[0].prima,
              (std::vector<std::pair<QString, Valore>>{{"40", Valore(10.0004)}}));
    EXPECT_EQ(log[0].voci[1].prima,
              (std::vector<std::pair<QString, Valore>>{{"40", Valore()}, {"41", Valore()}}));
    // The records still hold the values from before the write, so they are read again before
    // checking the result and proposing anew.
    carica();
    EXPECT_EQ(records[1].v[COL_COSTO - 1], Valore(0.62));
    EXPECT_EQ(records[2].v[COL_REPARTO_COSTO - 1], Valore("AN22"));

    // A second pass proposes nothing; writing the old proposals again saves nothing.
    const RisultatoCosto di_nuovo = proponi_da_margine(tutti(), "50", COME_LA_VENDITA);
    EXPECT_TRUE(di_nuovo.proposte.empty());
    EXPECT_EQ(di_nuovo.invariati, 3);
    // Backup names go down to the second, so without this step the second copy would have the same
    // name as the first and the count of two below could not hold.
    orologio.avanza_secondi(1);
    EXPECT_EQ(scrivi_proposte(r.proposte), 0);
    EXPECT_EQ(azioni().size(), 1u);
    EXPECT_EQ(backup().size(), 2); // the backup is still made
    // Sheet rows count from 1, so row 0 points at no product. The proposed cost of 1 differs from
    // the stored one, so the zero does not come from equal values.
    EXPECT_EQ(scrivi_proposte({PropostaCosto{"P1", "Gel", 0, 1, {}, "AN22", ""}}), 0);
}

TEST_F(Costo, NonScriveSuUnaRigaCambiata) {
    // The proposals carry the row and id seen at this moment. The write must compare that id with
    // the one now in the row.
    const RisultatoCosto r = proponi_da_margine(tutti(), "50", COME_LA_VENDITA);
    // The workbook changed since the records were read: row 3 now holds another product.
    scrivi_master_costo(master, {riga_costo("P1", "Gel", "AN22", Valore(20), EAN_GEL),
                                 riga_costo("P9", "Altro", "AN22", Valore(1.25), {})});
    const QByteArray prima = leggi_file_test(master);
    try {
        scrivi_proposte(r.proposte);
        FAIL() << "nessun errore";
    } catch (const ErroreProdottoSpostato& e) {
        EXPECT_EQ(e.testo(), "Il file è cambiato (riga 3, prodotto P2). Rifai l'anteprima.");
    }
    // One mismatch stops the whole batch: the file stays identical byte for byte and no action is
    // logged.
    EXPECT_EQ(leggi_file_test(master), prima);
    EXPECT_TRUE(azioni().empty());
}

TEST_F(Costo, BackupMancatoOListinoAssenteFermanoLaScrittura) {
    const RisultatoCosto r = proponi_da_margine(tutti(), "50", COME_LA_VENDITA);
    const QByteArray prima = leggi_file_test(master);
    // A file where the Backup folder should be: the dated copy cannot be made.
    scrivi_file_test(radice.filePath(QStringLiteral("Backup")), "occupato");
    // The backup comes before the save, so when it fails the workbook must be untouched and the
    // log empty.
    EXPECT_THROW(scrivi_proposte(r.proposte), ErroreBackup);
    EXPECT_EQ(leggi_file_test(master), prima);
    EXPECT_TRUE(azioni().empty());

    // The Backup folder is still blocked here, yet the error expected is the missing workbook, so
    // that check has to come first.
    QFile::remove(master);
    try {
        scrivi_proposte(r.proposte);
        FAIL() << "nessun errore";
    } catch (const ErroreFile& e) {
        EXPECT_EQ(e.testo(), "Non trovo il listino.");
    }
}

} // namespace
