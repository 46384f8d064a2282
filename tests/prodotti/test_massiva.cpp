/*
 * Checks changes made to whole groups of products and the import of translated texts from a
 * workbook. Groups are formed from a column's values, an example and a question are worded for the
 * chosen operation, and LogicaEditor::applica_blocco() carries it out as pending changes. For
 * texts, leggi_excel() returns titles and rows, proponi_colonne() guesses the two columns,
 * anteprima_lingua() pairs rows with products by barcode and applica_lingua() writes the result.
 * Groups and previews hold pointers into logica.records, so that vector must not reallocate
 * between building them and applying them.
 */
#include "catalogo/anagrafiche.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/salvataggi.h"
#include "piattaforma/errori.h"
#include "piattaforma/xlsx/libro.h"
#include "prodotti/logica_editor.h"
#include "prodotti/massiva.h"
#include "prodotti_prova.h"
#include "supporto/porte_finte.h"
#include "supporto/stampa_qt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Column 31: the third sale barcode.
constexpr int COL_BARCODE_3_MASSIVA = 31;

// Each test starts with no products, a freshly published registry and room for 100 records. A test
// that needs more must reserve it before adding the first one, or the references already handed
// out would dangle.
class Massiva : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        pubblica_anagrafiche(negozio_editor());
        // aggiungi() hands out references that must outlive later additions.
        logica.records.reserve(100);
    }
    void TearDown() override {
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }

    RecordProdotto& aggiungi(RigaValori riga) {
        const int n = static_cast<int>(logica.records.size()) + 2;
        logica.records.push_back(record_prodotto("/tmp/Cassa.xlsx", n, std::move(riga)));
        return logica.records.back();
    }

    // A product with only an ID and the given cells (column from 1 → value).
    RecordProdotto& prodotto(const QString& id, const std::map<int, Valore>& celle) {
        // The row starts from an ID alone, so a test names just the cells it depends on. The cells
        // are then written by index without growing the row, so a column must exist in the row
        // that riga_editor() builds.
        RigaValori riga = riga_editor(id, {});
        for (const auto& [colonna, valore] : celle) {
            riga[static_cast<std::size_t>(colonna - 1)] = valore;
        }
        return aggiungi(std::move(riga));
    }

    static const Valore& cella(const RecordProdotto& r, int colonna) {
        return r.v[static_cast<std::size_t>(colonna - 1)];
    }

    PorteFinte porte;
    LogicaEditor logica;
};

// Keeps the order and any repeats of the group, so a comparison also shows a product listed twice.
std::vector<QString> ids_massiva(const std::vector<RecordProdotto*>& gruppo) {
    std::vector<QString> ids;
    for (const RecordProdotto* r : gruppo) {
        ids.push_back(r->id);
    }
    return ids;
}

// Writes a workbook whose first sheet holds `righe` from row `prima_riga` (an empty value
// leaves its cell empty), followed by a second sheet that must never be read.
void scrivi_testi_massiva(const QString& percorso, const std::vector<RigaValori>& righe,
                          int prima_riga = 1) {
    Libro libro = nuovo_libro({QStringLiteral("Testi"), QStringLiteral("Altro")});
    Foglio& foglio = libro.foglio(0);
    for (std::size_t i = 0; i < righe.size(); ++i) {
        for (std::size_t c = 0; c < righe[i].size(); ++c) {
            // Skipping empty values leaves the cell out of the sheet, which is how rows with gaps
            // and wholly empty rows are made.
            if (!righe[i][c].vuoto()) {
                foglio.imposta(prima_riga + static_cast<int>(i), static_cast<int>(c) + 1,
                               righe[i][c]);
            }
        }
    }
    // The second sheet looks like a valid import, with a title and a row of data, so reading it by
    // mistake would show up in the results.
    libro.foglio(1).imposta(1, 1, Valore("Barcode"));
    libro.foglio(1).imposta(2, 1, Valore("non letto"));
    libro.scrivi_su(percorso);
}

// The folder comes from an environment variable. When it is not set the path starts at the root,
// and the tests that read sample workbooks do not find them.
QString dati_prova_massiva(const QString& nome) {
    return qEnvironmentVariable("VELMORA_DATI_TEST") + QLatin1Char('/') + nome;
}

// ---- Groups ----------------------------------------------------------------------------------

TEST_F(Massiva, IValoriDiGruppoSonoTestiEsattiOrdinatiSenzaMaiuscole) {
    // P1 and P3 differ by blanks alone and P2 by case alone, which separates the two rules: blanks
    // around a value are ignored, case is not.
    prodotto("P1", {{col_tag(1), Valore("Bio")}, {COL_CATEGORIA, Valore("AN")}});
    prodotto("P2", {{col_tag(1), Valore("BIO")}});
    prodotto("P3", {{col_tag(1), Valore(" Bio ")}, {COL_CATEGORIA, Valore("AN")}});
    prodotto("P4", {{col_tag(1), Valore("Zeta")}});
    // Code points of the lower-cased text: "é" comes after "z".
    prodotto("P5", {{col_tag(1), Valore("Éclair")}});
    // The category is a number here and is grouped by its text, "7".
    prodotto("P6", {{col_tag(1), Valore("alfa")}, {COL_CATEGORIA, Valore(7)}});
    prodotto("P7", {{col_tag(1), Valore("  ")}});

    using Valori = std::vector<std::pair<QString, int>>;
    EXPECT_EQ(valori_asse(logica.records, ASSE_MARCHIO),
              (Valori{{"alfa", 1}, {"Bio", 2}, {"BIO", 1}, {"Zeta", 1}, {"Éclair", 1}}));
    EXPECT_EQ(valori_asse(logica.records, ASSE_CATEGORIA), (Valori{{"7", 1}, {"AN", 2}}));
    // No product has a department, so there is no value to list. The axis of the chosen products
    // lists none either, because it does not group by a column.
    EXPECT_TRUE(valori_asse(logica.records, ASSE_REPARTO).empty());
    EXPECT_TRUE(valori_asse(logica.records, ASSE_SELEZIONATI).empty());

    // "Bio" and "BIO" are two groups; blanks around do not count.
    EXPECT_EQ(ids_massiva(prodotti_gruppo(logica.records, ASSE_MARCHIO, "Bio")),
              (std::vector<QString>{"P1", "P3"}));
    EXPECT_EQ(ids_massiva(prodotti_gruppo(logica.records, ASSE_MARCHIO, "BIO")),
              (std::vector<QString>{"P2"}));
    EXPECT_EQ(ids_massiva(prodotti_gruppo(logica.records, ASSE_CATEGORIA, "7")),
              (std::vector<QString>{"P6"}));
    EXPECT_TRUE(prodotti_gruppo(logica.records, ASSE_MARCHIO, "bio").empty());
    // P7 has a blank brand, yet asking for the empty value returns nothing: products without a
    // value form no group.
    EXPECT_TRUE(prodotti_gruppo(logica.records, ASSE_MARCHIO, "").empty());
    // The chosen products come back as given, whatever the value.
    const std::vector<RecordProdotto*> scelti{&logica.records[4], &logica.records[0]};
    // The chosen products are passed in reverse order and one of them is not "Bio", so neither
    // sorting nor filtering by the value would pass unnoticed.
    EXPECT_EQ(prodotti_gruppo(logica.records, ASSE_SELEZIONATI, "Bio", scelti), scelti);
}

// The brand axis has no column of its own: it reads the tag named in the configuration. The same
// calls are made before and after switching from tag 1 to tag 2.
TEST_F(Massiva, LAsseMarchioSegueIlTagScelto) {
    EXPECT_EQ(etichetta_asse(ASSE_MARCHIO), "Tag 1");
    EXPECT_EQ(indice_asse(ASSE_MARCHIO), 43);
    EXPECT_EQ(indice_asse(ASSE_CATEGORIA), 13);
    EXPECT_EQ(indice_asse(ASSE_REPARTO), 12);
    EXPECT_EQ(indice_asse(ASSE_SELEZIONATI), std::nullopt);
    EXPECT_EQ(etichetta_asse(ASSE_SELEZIONATI), "Quelli selezionati in Cerca");

    aggiorna_config([](Config& c) {
        c["tag_marchio"] = 2;
        nomi_tag_attivi(c)["2"] = a_json(QStringLiteral("Linea"));
    });
    prodotto("P1", {{col_tag(1), Valore("Bio")}, {col_tag(2), Valore("Casa")}});
    // Once the tag has a name the label carries it after the number; before, without one, it was
    // just "Tag 1".
    EXPECT_EQ(etichetta_asse(ASSE_MARCHIO), "Tag 2 · Linea");
    // "Bio" sits in tag 1 and is no longer seen. The list of brands to choose from moves to tag 2
    // in the same way.
    EXPECT_EQ(valori_asse(logica.records, ASSE_MARCHIO),
              (std::vector<std::pair<QString, int>>{{"Casa", 1}}));
    EXPECT_EQ(scelte_marchio(logica.records), (QStringList{NUOVO_MARCHIO, "Casa"}));
}

// ---- Operations ------------------------------------------------------------------------------

TEST_F(Massiva, OgniOperazioneSiAppoggiaAUnOperazioneDiBlocco) {
    const QStringList& blocco = OPERAZIONI_BLOCCO();
    ASSERT_EQ(OPERAZIONI().size(), 6u);
    // Each operation names the block operation that does the work. applica_blocco() refuses a name
    // it does not know, so a misspelt one would leave an operation that can never run.
    for (const OperazioneMassiva& o : OPERAZIONI()) {
        EXPECT_TRUE(blocco.contains(o.blocco)) << o.chiave.toStdString();
        EXPECT_FALSE(frase_operazione(o).isEmpty()) << o.chiave.toStdString();
    }
    // An unknown key gives an empty sentence and a null pointer. The calls that dereference the
    // result at once therefore rely on keys that exist.
    EXPECT_EQ(frase_operazione("boh"), "");
    EXPECT_EQ(operazione_massiva("boh"), nullptr);

    const OperazioneMassiva& elimina = *operazione_massiva("elimina");
    const OperazioneMassiva& togli = *operazione_massiva("togli");
    const OperazioneMassiva& pct = *operazione_massiva("prezzo_pct");
    // Marking and unmarking have questions of their own, the same texts messaggio_eliminazione()
    // gives; the other operations share one sentence built around their label.
    EXPECT_EQ(domanda_operazione(elimina, 1), "Segno 1 prodotto come da eliminare?");
    EXPECT_EQ(domanda_operazione(togli, 3), "Tolgo «Da eliminare» da 3 prodotti?");
    EXPECT_EQ(domanda_operazione(pct, 2), "Applico «Prezzo: variazione in %» a 2 prodotti?");
    EXPECT_EQ(domanda_operazione(*operazione_massiva("reparto"), 1),
              "Applico «Cambia reparto» a 1 prodotto?");
}

// The example is worded without touching the product: all the cases run on the same row and each
// still starts from 9,99 € and "Bio".
TEST_F(Massiva, LEsempioMostraLEffettoSulPrimoProdottoDelGruppo) {
    RecordProdotto& senza_prezzo = aggiungi(riga_editor("P0", "Senza prezzo", "AN22"));
    RecordProdotto& pane =
        aggiungi(riga_editor("P1", "Pane", "AN22", "AN", Valore(9.99), QStringLiteral("Bio")));
    const std::vector<RecordProdotto*> gruppo{&pane};
    // Maps a department code to its label. A code missing from it is shown bare, as "X9" is in the
    // cases.
    const std::map<QString, QString> reparti{{"AN22", "AN22 · Alimentari 22%"},
                                             {"C10", "C10 · Cosmesi 10%"}};
    struct Caso {
        QString chiave;
        QString parametro;
        Valore passo;
        QString direzione;
        QString atteso;
    };
    const QString eccesso = QStringLiteral("eccesso");
    const QString variabile = QStringLiteral("variabile");
    // 9.99 plus 10 % is 10.989: shown as 11,00 with a step of 0.50 and as 10,99 without one. Minus
    // 10 % gives 8.991, which a step of 0.10 rounded upwards makes 9,00. A missing or unreadable
    // parameter keeps the product and its current value in the text and adds what to write.
    const std::vector<Caso> casi{
        {"prezzo_pct", "10", Valore(",5"), variabile, "Pane · 9,99 € → 11,00 €"},
        {"prezzo_pct", "10", Valore(), variabile, "Pane · 9,99 € → 10,99 €"},
        {"prezzo_pct", "-10", Valore(",10"), eccesso, "Pane · 9,99 € → 9,00 €"},
        {"prezzo_pct", " ", Valore(), variabile,
         "Pane · 9,99 €. Scrivi la percentuale, ad esempio 10 oppure -10."},
        {"prezzo_pct", "2000", Valore(), variabile,
         "Pane · 9,99 €. La percentuale non può superare 1000."},
        {"prezzo_pct", "dieci", Valore(), variabile,
         "Pane · 9,99 €. Scrivi una percentuale valida, ad esempio 5 oppure -10."},
        {"prezzo", "12,5", Valore(), variabile, "Pane · 9,99 € → 12,50 €"},
        {"prezzo", "", Valore(), variabile, "Pane · 9,99 €. Scrivi il prezzo, ad esempio 12,50."},
        {"prezzo", " due ", Valore(), variabile, "Pane · 9,99 €. 'due' non è un importo valido."},
        {"elimina", "", Valore(), variabile, "Pane · viene segnato da eliminare"},
        {"togli", "", Valore(), variabile, "Pane · non è da eliminare, resta com'è"},
        {"reparto", "C10", Valore(), variabile, "Pane · AN22 · Alimentari 22% → C10 · Cosmesi 10%"},
        {"reparto", "X9", Valore(), variabile, "Pane · AN22 · Alimentari 22% → X9"},
        {"reparto", "", Valore(), variabile, "Pane · AN22 · Alimentari 22% → scegli il reparto"},
        {"marchio", "Natura", Valore(), variabile, "Pane · Bio → Natura"},
        {"marchio", NUOVO_MARCHIO, Valore(), variabile, "Pane · Bio. Scegli il marchio."},
        {"marchio", "", Valore(), variabile, "Pane · Bio. Scegli il marchio."},
    };
    for (const Caso& c : casi) {
        // The key alone does not identify a case, since several share it, so the parameter is
        // printed as well.
        EXPECT_EQ(esempio_operazione(gruppo, c.chiave, c.parametro, c.passo, c.direzione, reparti),
                  c.atteso)
            << c.chiave.toStdString() << " " << c.parametro.toStdString();
    }
    // The price operations look past products without a readable price; the others take the
    // first product as it is.
    const std::vector<RecordProdotto*> misto{&senza_prezzo, &pane};
    EXPECT_EQ(esempio_operazione(misto, "prezzo_pct", "10"), "Pane · 9,99 € → 10,99 €");
    EXPECT_EQ(esempio_operazione(misto, "marchio", "Bio"), "Senza prezzo · senza marchio → Bio");
    // Setting a price needs no old one, but its example does, because it shows the step from old
    // to new. A group without any price gets a sentence of its own.
    EXPECT_EQ(esempio_operazione({&senza_prezzo}, "prezzo", "3"),
              "Nessun prodotto del gruppo ha un prezzo.");
    EXPECT_EQ(esempio_operazione({}, "elimina", ""), "");

    // This product has an ID and no description, so the examples name it "P9".
    RecordProdotto& segnato = prodotto("P9", {{COL_DA_ELIMINARE, Valore("Sì")}});
    EXPECT_EQ(esempio_operazione({&segnato}, "elimina", ""), "P9 · è già da eliminare");
    EXPECT_EQ(esempio_operazione({&segnato}, "togli", ""), "P9 · non è più da eliminare");
    EXPECT_EQ(esempio_operazione({&segnato}, "reparto", "AN22", {}, variabile, reparti),
              "P9 · senza reparto → AN22 · Alimentari 22%");
    // With neither description nor ID the sentence falls back on the plain word "Prodotto".
    RecordProdotto& anonimo = aggiungi(riga_editor("", ""));
    EXPECT_EQ(esempio_operazione({&anonimo}, "elimina", ""),
              "Prodotto · viene segnato da eliminare");
}

// Takes a group through the real operation twice: refused first, then accepted, on the same two
// products. The refusal has to come first, while nothing is pending yet.
TEST_F(Massiva, LOperazioneDiGruppoLasciaModificheInSospesoORifiuta) {
    RecordProdotto& pane = aggiungi(riga_editor("P1", "Pane", "AN22", "AN", Valore(9.99)));
    RecordProdotto& latte = aggiungi(riga_editor("P2", "Latte", "AN22", "AN"));
    // The group is a list of pointers to the records themselves, so the operation changes pane and
    // latte directly.
    const std::vector<RecordProdotto*> gruppo =
        prodotti_gruppo(logica.records, ASSE_REPARTO, "AN22");
    ASSERT_EQ(gruppo.size(), 2u);
    const OperazioneMassiva& pct = *operazione_massiva("prezzo_pct");

    // 2000 % is refused and nothing changes.
    const EsitoBlocco rifiutato = LogicaEditor::applica_blocco(gruppo, pct.blocco, "2000");
    EXPECT_EQ(rifiutato.errore, "La percentuale non può superare 1000.");
    EXPECT_FALSE(logica.ha_modifiche());

    const EsitoBlocco fatto =
        LogicaEditor::applica_blocco(gruppo, pct.blocco, "10", Valore(",5"), "variabile");
    EXPECT_EQ(fatto.errore, std::nullopt);
    EXPECT_EQ(fatto.cambiati, 1);
    // Latte has no price and is skipped, while the change to Pane still goes through; the result
    // reports both numbers and no error.
    EXPECT_EQ(fatto.saltati, 1);
    EXPECT_EQ(cella(pane, COL_PREZZO_BASE), Valore(11.0));
    EXPECT_TRUE(cella(latte, COL_PREZZO_BASE).vuoto());
    EXPECT_EQ(logica.testo_pendenti().second, "arancio");
}

TEST_F(Massiva, IRepartiDaScegliereSonoQuelliAttiviPerId) {
    // Unlike the filter menu there is no entry for all departments: the operation needs one
    // department and refuses a blank one.
    EXPECT_EQ(reparti_scelta(),
              (MenuAnagrafica{{"AN22 · Alimentari 22%", "AN22"}, {"C10 · Cosmesi 10%", "C10"}}));
}

// Spellings are gathered from the products, the master data and the brands typed by hand, and for
// each brand the earliest of these sources wins. Case and the number of blanks between words do
// not make a different brand.
TEST_F(Massiva, IMarchiPropostiUnaGrafiaPerChiaveColNuovoInTesta) {
    prodotto("P1", {{col_tag(1), Valore("bio")}});
    prodotto("P2", {{col_tag(1), Valore("Bio")}});
    prodotto("P3", {{col_tag(1), Valore("Alfa")}});
    prodotto("P4", {{col_tag(1), Valore("-")}});
    // Shares its key with the master's "zeta uno", from which it differs by case and a doubled
    // blank. The blanks around it are cut, the double one inside is kept as typed.
    prodotto("P5", {{col_tag(1), Valore(" Zeta  Uno ")}});
    modifica_dati_master([](DatiMaster& d) { d.marchi_esistenti = {"ALFA", "Gamma", "zeta uno"}; });
    // Typed by hand earlier: offered though no product holds it.
    aggiorna_config([](Config& c) {
        // Just "Delta" adds something: "gamma" is already there as the master's "Gamma", the entry
        // for a new brand must not appear twice, and "n.d." is no brand.
        c["marchi_creati"] =
            Json::array({a_json(QStringLiteral("Delta")), a_json(QStringLiteral("gamma")),
                         a_json(NUOVO_MARCHIO), a_json(QStringLiteral("n.d."))});
    });
    // The products' spellings come first in code-point order, so "Bio" beats "bio".
    EXPECT_EQ(scelte_marchio(logica.records),
              (QStringList{NUOVO_MARCHIO, "Alfa", "Bio", "Delta", "Gamma", "Zeta  Uno"}));
    logica.records.clear();
    // With the products gone the master's spellings return, "ALFA" for "Alfa" and "zeta uno" for
    // "Zeta  Uno". "Bio" disappears, as products alone held it.
    EXPECT_EQ(scelte_marchio(logica.records),
              (QStringList{NUOVO_MARCHIO, "ALFA", "Delta", "Gamma", "zeta uno"}));
}

// ---- Texts from a workbook -------------------------------------------------------------------

TEST_F(Massiva, LeggeIlPrimoFoglioDiUnLibroScrittoDaOpenpyxl) {
    const RigheImport letto =
        leggi_excel(dati_prova_massiva("prodotti/testi_lingua_openpyxl.xlsx"));
    EXPECT_EQ(letto.intestazione, (QStringList{"EAN", "Inglese"}));
    // A number barcode as its digits, the cell past the titles cut, the row of blanks dropped.
    EXPECT_EQ(letto.righe, (std::vector<QStringList>{
                               {"8001234567890", "Bread"}, {"0012345", "Milk"}, {"12", "3"}}));
    // The pair is the barcode column, then the text column, both counted from 0.
    EXPECT_EQ(proponi_colonne(letto.intestazione), std::make_pair(0, 1));
}

// The first row of the sheet is always the row of titles, even when empty: the titles are then
// made up from the column number, and the first row with data is not mistaken for them.
TEST_F(Massiva, UnaPrimaRigaVuotaDaTitoliNumeratiENonEDato) {
    QTemporaryDir dir;
    const std::vector<RigaValori> righe{
        {Valore(8001234567890.0), Valore(" Bread "), Valore(2.5)},
        {},
        {Valore(12.0), Valore(), Valore(), Valore(true)},
    };
    for (const QString& nome : {QStringLiteral("testi.xlsx"), QStringLiteral("testi.xlsm")}) {
        const QString percorso = dir.filePath(nome);
        // Writing from row 2 leaves the first row of the sheet empty.
        scrivi_testi_massiva(percorso, righe, 2);
        const RigheImport letto = leggi_excel(percorso);
        // Four titles, because the width comes from the longest row: the last one reaches column 4
        // although the first has three cells.
        EXPECT_EQ(letto.intestazione,
                  (QStringList{"Colonna 1", "Colonna 2", "Colonna 3", "Colonna 4"}))
            << nome.toStdString();
        // Whole numbers lose their decimals, so a barcode stored as a number reads as its digits.
        // The empty row in the middle is gone, and the shorter row is filled up with empty texts.
        EXPECT_EQ(letto.righe, (std::vector<QStringList>{{"8001234567890", "Bread", "2.5", ""},
                                                         {"12", "", "", "True"}}))
            << nome.toStdString();
    }

    // Titles with empty ones inside and at the end: the trailing ones go, rows are padded and
    // cut to the rest, and a row left empty by the cut is dropped.
    const QString percorso = dir.filePath("titoli.xlsx");
    scrivi_testi_massiva(percorso, {{Valore("Barcode"), Valore(), Valore("Testo"), Valore(" ")},
                                    {Valore("1")},
                                    {Valore(), Valore(), Valore(), Valore("fuori")},
                                    {Valore("2"), Valore("b"), Valore("c"), Valore("d")}});
    const RigheImport letto = leggi_excel(percorso);
    EXPECT_EQ(letto.intestazione, (QStringList{"Barcode", "", "Testo"}));
    // The fourth title is blank, so the width is three: "d" is cut, the row with only "fuori" has
    // nothing left and goes, and "1" is padded. The empty title between two others stays, or the
    // columns after it would shift.
    EXPECT_EQ(letto.righe, (std::vector<QStringList>{{"1", "", ""}, {"2", "b", "c"}}));

    const QString vuoto = dir.filePath("vuoto.xlsx");
    scrivi_testi_massiva(vuoto, {});
    // A sheet without cells gives no titles and no rows, and it is not an error.
    const RigheImport niente = leggi_excel(vuoto);
    EXPECT_TRUE(niente.intestazione.isEmpty());
    EXPECT_TRUE(niente.righe.empty());
}

TEST_F(Massiva, UnFileCheNonEUnLibroXlsxDaErroreFileColTestoDelLettore) {
    QTemporaryDir dir;
    const QString buono = dir.filePath("buono.xlsx");
    // A good workbook is written first because the truncated case needs real bytes to cut in half.
    scrivi_testi_massiva(buono, {{Valore("Barcode"), Valore("Testo")}, {Valore("1"), Valore("a")}});
    QFile f(buono);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray intero = f.readAll();
    f.close();
    // Writes the bytes and returns the path. The file is closed when `out` goes out of scope, so
    // the content is on disk before leggi_excel() opens it.
    const auto scrivi = [&](const QString& nome, const QByteArray& byte) {
        QFile out(dir.filePath(nome));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(byte);
        return dir.filePath(nome);
    };
    // Four ways of not being a readable workbook: the older binary format, an archive cut before
    // its directory at the end, plain text and no bytes at all. The extension promises a workbook
    // in the last three, so the content has to decide.
    const std::vector<QString> percorsi{
        // A real legacy workbook, which the drop zone accepts.
        dati_prova_massiva("xls/formattato.xls"),
        scrivi("troncato.xlsx", intero.left(intero.size() / 2)),
        scrivi("testo.xlsx", "Barcode;Testo\n1;a\n"),
        scrivi("vuoto.xlsm", {}),
    };
    for (const QString& percorso : percorsi) {
        // Reaching the line after the call means no exception was thrown, which is the failure. An
        // exception of another type is not caught here and fails the test too.
        try {
            leggi_excel(percorso);
            ADD_FAILURE() << percorso.toStdString();
        } catch (const ErroreFile& e) {
            // The wording differs from case to case, so the test just asks for a text that can be
            // shown to the user.
            EXPECT_FALSE(e.testo().trimmed().isEmpty()) << percorso.toStdString();
        }
    }
}

TEST_F(Massiva, UnFoglioTroppoGrandeVieneRifiutatoPrimaDiOccupareLaMemoria) {
    // No titles, one cell in the last column and a few hundred short rows: padded to the
    // longest row they would make millions of cells.
    QTemporaryDir dir;
    const QString percorso = dir.filePath("largo.xlsx");
    Libro libro = nuovo_libro({QStringLiteral("Testi")});
    // 16384 is the last column an xlsx sheet can have. Row 1 stays empty on purpose: with titles
    // present the rows would be cut to their width and the table would be small.
    libro.foglio(0).imposta(2, 16384, Valore("x"));
    // Rows 2 to 400 are 399 rows; padded to 16384 columns they make 6,537,216 cells, above the
    // limit of 5,000,000, although the file itself holds just 399.
    for (int riga = 3; riga <= 400; ++riga) {
        libro.foglio(0).imposta(riga, 1, Valore("1"));
    }
    libro.scrivi_su(percorso);
    try {
        leggi_excel(percorso);
        ADD_FAILURE();
    } catch (const ErroreFile& e) {
        EXPECT_EQ(e.testo(), "il foglio «Testi» è troppo grande per essere letto come tabella "
                             "(più di 5.000.000 celle)");
    }
}

TEST_F(Massiva, LeColonneProposteVengonoDaiTitoli) {
    struct Caso {
        QStringList titoli;
        std::pair<int, int> atteso;
    };
    // Each pair is barcode column and text column from 0, with -1 for none. The barcode may stand
    // after the text, as in the third case, and a description is preferred to a plain "Nome", as
    // in the second. The same column is never proposed for both.
    const std::vector<Caso> casi{
        {{"Codice a barre", "Nome INGLESE"}, {0, 1}},
        {{"Nome", "EAN13", "Descrizione"}, {1, 2}},
        {{"Lingua", "Prezzo", "Barcode"}, {2, 0}},
        {{"Codice", "Nome"}, {0, 1}},
        // The one title that names both: the text goes to the next column, or none.
        {{"Descrizione EAN", "Altro"}, {0, 1}},
        {{"Descrizione EAN"}, {0, -1}},
        {{"Codice"}, {0, -1}},
        {{}, {-1, -1}},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(proponi_colonne(c.titoli), c.atteso) << c.titoli.join(u'|').toStdString();
    }
}

// Barcodes are compared as exact texts after trimming, over the three sale barcodes of each
// product. One row can reach several products, and several rows can reach the same one.
TEST_F(Massiva, LeRigheSiAbbinanoPerBarcodeDiVenditaEsatto) {
    RecordProdotto& p1 = prodotto("P1", {{COL_BARCODE, Valore("8001")}});
    RecordProdotto& p2 =
        prodotto("P2", {{COL_BARCODE, Valore("111")}, {COL_BARCODE_2, Valore(" 8001 ")}});
    RecordProdotto& p3 =
        prodotto("P3", {{COL_BARCODE, Valore("0012345")}, {COL_BARCODE_2, Valore("0012345")}});
    RecordProdotto& p4 = prodotto("P4", {{COL_BARCODE_3_MASSIVA, Valore(777)}});
    prodotto("P5", {{COL_CODICE_FORNITORE, Valore("555")}});

    // Each row stands for one rule, named beside it. Of the nine, four find a product, two find
    // none and three count as empty.
    const std::vector<QStringList> righe{
        {"8001", "Bread"},     // barcode 1 of P1 and barcode 2 of P2
        {"12345", "Milk"},     // leading zeros count: not found
        {"0012345", "Milk"},   // P3, which holds it twice, once
        {"", "Orphan"},        // empty
        {"0012345", "Milk 2"}, // P3 again: the later text, counted once
        {" 777 ", "Tea"},      // barcode 3
        {"555", "Code"},       // a supplier code is no sale barcode
        {"111", "  "},         // no text: empty
        {"111"},               // too short for the text column: empty
    };
    const AnteprimaLingua a = anteprima_lingua(logica.records, righe, 0, 1);
    ASSERT_EQ(a.abbinati.size(), 4u);
    // The single row "8001" yields two matches, in the order of the records: P1, then P2.
    EXPECT_EQ(a.abbinati[0].prodotto, &p1);
    EXPECT_EQ(a.abbinati[0].testo, "Bread");
    EXPECT_EQ(a.abbinati[1].prodotto, &p2);
    EXPECT_EQ(a.abbinati[1].testo, "Bread");
    EXPECT_EQ(a.abbinati[2].prodotto, &p3);
    // The later row replaces the text but not the position: P3 keeps the place its first row gave
    // it.
    EXPECT_EQ(a.abbinati[2].testo, "Milk 2");
    EXPECT_EQ(a.abbinati[3].prodotto, &p4);
    EXPECT_EQ(a.abbinati[3].testo, "Tea");
    // The rows "12345" and "555". Matches are counted by product and these by row, so the three
    // numbers need not add up to the number of rows.
    EXPECT_EQ(a.non_trovati, 2);
    EXPECT_EQ(a.vuote, 3);

    // The order is that of the rows that first name the products.
    const AnteprimaLingua rovescio = anteprima_lingua(
        logica.records, {{"777", "Tea"}, {"8001", "Bread"}, {"777", "Tea 2"}}, 0, 1);
    ASSERT_EQ(rovescio.abbinati.size(), 3u);
    EXPECT_EQ(rovescio.abbinati[0].prodotto, &p4);
    // P4 comes first although it is the last of the matched records, and it carries the text of
    // the third row.
    EXPECT_EQ(rovescio.abbinati[0].testo, "Tea 2");
    EXPECT_EQ(rovescio.abbinati[1].prodotto, &p1);
    EXPECT_EQ(rovescio.abbinati[2].prodotto, &p2);

    // Without one of the columns every row counts as empty.
    const AnteprimaLingua senza = anteprima_lingua(logica.records, righe, 0, -1);
    EXPECT_TRUE(senza.abbinati.empty());
    // The barcodes that do not exist are not counted here: a row without a text is empty before
    // its barcode is looked up.
    EXPECT_EQ(senza.non_trovati, 0);
    EXPECT_EQ(senza.vuote, static_cast<int>(righe.size()));
}

// Hundreds of products, so that matches fall far apart and on both sides of every few hundred;
// barcodes with spaces of other kinds around them, and a number in a barcode cell.
TEST_F(Massiva, LeRigheSiAbbinanoAncheTraMoltiProdotti) {
    // Must come before the first product is added: the list below keeps a pointer to each record,
    // and the 100 places of SetUp() would run out halfway and move them all.
    logica.records.reserve(600);
    std::vector<RecordProdotto*> p;
    for (int i = 0; i < 600; ++i) {
        QString barcode = QString::number(1000000 + i);
        std::map<int, Valore> celle{{COL_BARCODE, Valore(barcode)}};
        // A tab before and a no-break space after the barcode: both have to be trimmed for
        // "1000300" to match.
        if (i == 300) {
            celle[COL_BARCODE] = Valore(u'\t' + barcode + QChar(0x00A0));
        }
        if (i == 550) {
            celle[COL_BARCODE_2] = Valore(1000555); // barcode 1 of product 555
        }
        p.push_back(&prodotto(QString::number(i), celle));
    }
    // The barcodes run from 1000000 to 1000599, so 1000600 is one past the last, and 01000555
    // differs from an existing one by a leading zero. The rows jump back and forth so that the
    // order of the results cannot come from the records.
    const std::vector<QStringList> righe{
        {"1000599", "Z"}, {"1000300", "M"},  {"1000000", "A"},   {"1000555", "Q"},
        {"1000255", "B"}, {"1000600", "No"}, {"01000555", "No"}, {"1000255", "B2"},
    };
    const AnteprimaLingua a = anteprima_lingua(logica.records, righe, 0, 1);
    // "1000555" reaches product 550 through its second barcode, held as a number, and then product
    // 555, in record order. "1000255" appears twice and gives one entry with the later text.
    const std::vector<std::pair<RecordProdotto*, QString>> attesi{
        {p[599], "Z"}, {p[300], "M"}, {p[0], "A"}, {p[550], "Q"}, {p[555], "Q"}, {p[255], "B2"},
    };
    // Stops the test when the sizes differ, because the loop below reads both lists with the same
    // index.
    ASSERT_EQ(a.abbinati.size(), attesi.size());
    for (std::size_t i = 0; i < attesi.size(); ++i) {
        EXPECT_EQ(a.abbinati[i].prodotto, attesi[i].first) << i;
        EXPECT_EQ(a.abbinati[i].testo, attesi[i].second) << i;
    }
    EXPECT_EQ(a.non_trovati, 2);
    EXPECT_EQ(a.vuote, 0);
}

TEST_F(Massiva, ITestiDellaLingua) {
    struct Caso {
        int abbinati, non_trovati, vuote;
        QString atteso;
    };
    // The number of matches is always given, even when it is zero; the other two parts are left
    // out at zero. Each part has its own singular, and zero takes the plural.
    const std::vector<Caso> casi{
        {2, 1, 1, "2 abbinati, 1 barcode non trovato, 1 riga vuota."},
        {1, 0, 0, "1 abbinato."},
        {0, 2, 3, "0 abbinati, 2 barcode non trovati, 3 righe vuote."},
        {0, 0, 4, "0 abbinati, 4 righe vuote."},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(testo_anteprima(c.abbinati, c.non_trovati, c.vuote), c.atteso);
    }
    EXPECT_EQ(domanda_lingua(1), "Scrivo la lingua su 1 prodotto?");
    EXPECT_EQ(domanda_lingua(12), "Scrivo la lingua su 12 prodotti?");
}

// Runs the whole import, from the file to the pending changes, and then again on the same
// products. The second run finds the texts already in place and so must report no change.
TEST_F(Massiva, ScrivereDueVolteLoStessoFileNonCambiaNullaLaSecondaVolta) {
    QTemporaryDir dir;
    const QString percorso = dir.filePath("inglese.xlsx");
    // The barcode of the first row is a number, whereas the product holds it as text. The wholly
    // empty row is dropped on reading; the one with a barcode and no text is kept and counts as
    // empty, hence one empty row and not two.
    scrivi_testi_massiva(percorso, {{Valore("EAN"), Valore("Nome inglese")},
                                    {Valore(8001.0), Valore("Bread")},
                                    {Valore("0099"), Valore("Lost")},
                                    {},
                                    {Valore("0012"), Valore("")},
                                    {Valore("0012"), Valore("Milk")}});
    RecordProdotto& pane = prodotto("P1", {{COL_BARCODE, Valore("8001")}});
    // Already holds "Milk" in the column after the description, the one the texts are written to.
    RecordProdotto& latte =
        prodotto("P2", {{COL_BARCODE, Valore("0012")}, {COL_DESCRIZIONE + 1, Valore("Milk")}});
    const int destinazione = DESTINAZIONI().front().first;
    ASSERT_EQ(DESTINAZIONI().front().second, "Descrizione lingua 1");

    const RigheImport letto = leggi_excel(percorso);
    // The first number is the barcode column and the second the text column, in the order
    // anteprima_lingua() takes them.
    const auto [barcode, testo] = proponi_colonne(letto.intestazione);
    const AnteprimaLingua a = anteprima_lingua(logica.records, letto.righe, barcode, testo);
    EXPECT_EQ(testo_anteprima(static_cast<int>(a.abbinati.size()), a.non_trovati, a.vuote),
              "2 abbinati, 1 barcode non trovato, 1 riga vuota.");

    // The product that already holds its text is not counted.
    EXPECT_EQ(applica_lingua(logica, a.abbinati, destinazione), 1);
    EXPECT_EQ(cella(pane, destinazione), Valore("Bread"));
    EXPECT_EQ(cella(latte, destinazione), Valore("Milk"));
    EXPECT_EQ(cella(pane, COL_BARCODE), Valore("8001"));
    // Both products were matched, but only the one whose cell really changed is pending; writing
    // an equal text leaves no mark.
    EXPECT_EQ(logica.modificati(), (std::vector<RecordProdotto*>{&pane}));

    const AnteprimaLingua ancora =
        anteprima_lingua(logica.records, leggi_excel(percorso).righe, barcode, testo);
    EXPECT_EQ(applica_lingua(logica, ancora.abbinati, destinazione), 0);
    // The change of the first run is still pending: a run that changes nothing neither adds marks
    // nor clears them.
    EXPECT_EQ(logica.modificati().size(), 1u);
}

} // namespace
