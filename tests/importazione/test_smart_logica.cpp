/*
 * Checks the logic behind a smart price-list import without showing any window. Free helpers build
 * small analyses, the fixture hands them to one LogicaSmart object through applica_analisi, and
 * the tests then read tables, texts and computed prices back from it. Most state is set by writing
 * the object's public fields directly, so many checks depend on what earlier lines of the same
 * test left there. Configuration and master data are shared by the whole process, which is why the
 * fixture resets them around each of its tests. Expected texts are compared character by
 * character, including the middle dots and double spaces.
 */
#include "catalogo/contesto.h"
#include "core/impostazioni.h"
#include "importazione/aiuti_smart.h"
#include "importazione/smart_logica.h"
#include "supporto/ambiente_test.h"
#include "supporto/ean_di_prova.h"
#include "supporto/porte_finte.h"
#include "supporto/stampa_qt.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Compared as plain text: a product with this credibility counts as having a doubtful name, while
// "alta" or an empty value does not.
const QString BASSA = QStringLiteral("bassa");

// Sets the file price and the current price to the same value, as if no calculation had run yet.
// Passing std::nullopt together with a cost gives the product that the multiplier tests need: a
// cost but no sale price.
NuovoProdottoSmart nuovo_smart_logica(int idx, const QString& desc,
                                      std::optional<double> prezzo_file = 5.0,
                                      std::optional<double> costo = std::nullopt) {
    NuovoProdottoSmart p;
    p.idx = idx;
    p.desc = desc;
    p.prezzo_file = prezzo_file;
    p.prezzo = prezzo_file;
    p.costo = costo;
    // Tests whether a value is present, not whether it is usable: the -1.0 passed in
    // PrezzoCalcolato leaves this flag false.
    p.senza_prezzo = !prezzo_file;
    return p;
}

// An old price of std::nullopt stands for a product that has no price in the workbook yet, which
// is a different case from an old price of 0. The tests use both.
VariazionePrezzo variazione(const QString& cod, std::optional<double> old, double nuovo_prezzo,
                            const QString& marchio = {},
                            IndiceCodice indice = IndiceCodice::Barcode) {
    // The values are matched to the members by position. Several neighbours are QStrings, so
    // reordering the members of VariazionePrezzo could compile and still swap texts here.
    return {
        cod,   QStringLiteral("Prodotto ") + cod, old, nuovo_prezzo, marchio, QStringLiteral("P 1"),
        indice};
}

// The workbook price, the file price and the cost are independent, so a product can have a cost
// and no file price, or no workbook price at all. VariazioniDaiPrezziUguali relies on these
// combinations.
ProdottoUguale uguale(const QString& cod, std::optional<double> old,
                      std::optional<double> prezzo_file, std::optional<double> costo,
                      IndiceCodice indice = IndiceCodice::Barcode) {
    ProdottoUguale u;
    u.cod = cod;
    u.desc = QStringLiteral("Uguale ") + cod;
    u.old = old;
    u.prezzo_file = prezzo_file;
    u.costo = costo;
    u.id = QStringLiteral("P 9");
    u.indice = indice;
    return u;
}

// Builds an analysis that applica_analisi accepts. The mode is "misto" even when one of the lists
// is empty, because the steps follow from which lists have content; the mode matters for the
// closing text, where a test replaces it with "niente".
AnalisiSmart analisi(std::vector<NuovoProdottoSmart> nuovi,
                     std::vector<VariazionePrezzo> variazioni = {},
                     std::vector<ProdottoUguale> uguali = {}) {
    AnalisiSmart a;
    // Without this the analysis would count as failed: AnalisiFallitaUnSoloAvviso leaves ok at its
    // default and gets a refusal.
    a.ok = true;
    a.modo = QStringLiteral("misto");
    // The lists arrive by value, so moving them empties the local copies and a caller's own vector
    // stays usable.
    a.nuovi_prodotti = std::move(nuovi);
    a.variazioni = std::move(variazioni);
    a.uguali = std::move(uguali);
    return a;
}

// Gives each test a fresh import object and fresh doubles for the message boxes. The ASSERT_TRUE
// inside prendi ends that helper and not the test that called it, so after a refused analysis the
// test body still runs on.
class Smart : public ::testing::Test {
protected:
    // Resetting before as well as after keeps a test independent of what ran earlier in the
    // process and leaves nothing behind, for example the names written by aggiorna_config.
    void SetUp() override { ripristina_stato_condiviso(); }
    void TearDown() override { ripristina_stato_condiviso(); }

    // An import that took over `dati` (the failure box, if any, goes to the doubles).
    void prendi(AnalisiSmart dati) { ASSERT_TRUE(s.applica_analisi(std::move(dati))); }

    // Declared before the import object, so the doubles are built first and destroyed last, and
    // exist for the whole life of s.
    PorteFinte porte;
    LogicaSmart s;
};

// ---- Tag 1 values --------------------------------------------------------------------------

TEST(ConteggiMarchi, FormaPiuFrequentePerChiave) {
    // Trimming and ignoring case give four keys: "acme" from four cells, "bio" from one, the empty
    // key from "" and "-", and "bio line" from two spellings that differ in case and inner blanks.
    const std::vector<Valore> marchi = {Valore("Acme"), Valore("ACME "),     Valore("Bio"),
                                        Valore("acme"), Valore("ACME"),      Valore(""),
                                        Valore("-"),    Valore("Bio  Line"), Valore("bio line")};
    const std::vector<ConteggioMarchio> c = conteggi_marchi(marchi);
    ASSERT_EQ(c.size(), 4u);
    // "ACME" was met twice (trimmed), "Acme" and "acme" once: the most frequent form wins.
    EXPECT_EQ(c[0], (ConteggioMarchio{"acme", "ACME", 4}));
    // Results come in the order in which each key was first met, not by count: "bio" with 1 stands
    // before the empty key with 2.
    EXPECT_EQ(c[1], (ConteggioMarchio{"bio", "Bio", 1}));
    // Empty cells and placeholders share the empty key and its fixed text.
    EXPECT_EQ(c[2], (ConteggioMarchio{"", "(senza marchio)", 2}));
    // A tie goes to the form met first; blanks inside collapse into the key only.
    EXPECT_EQ(c[3], (ConteggioMarchio{"bio line", "Bio  Line", 2}));
    // The lookup takes the folded key, not the displayed form, and returns a pointer. A key that
    // was not counted gives nullptr, so a caller has to test the result unless it knows the key is
    // there.
    EXPECT_EQ(conteggio_di(c, "bio")->n, 1);
    EXPECT_EQ(conteggio_di(c, "nessuno"), nullptr);
}

// The overloads for new products and PDF products read the marchio field of each record and follow
// the same rules as the list of cells. The second product has no brand and so falls under the
// empty key.
TEST(ConteggiMarchi, SuiRecordDelleImportazioni) {
    std::vector<NuovoProdottoSmart> prodotti = {nuovo_smart_logica(1, "a"),
                                                nuovo_smart_logica(2, "b")};
    prodotti[0].marchio = QStringLiteral("Acme");
    std::vector<ProdottoPDF> pdf(1);
    pdf[0].marchio = QStringLiteral("Bio");
    EXPECT_EQ(conteggi_marchi(prodotti),
              (std::vector<ConteggioMarchio>{{"acme", "Acme", 1}, {"", "(senza marchio)", 1}}));
    EXPECT_EQ(conteggi_marchi(pdf), (std::vector<ConteggioMarchio>{{"bio", "Bio", 1}}));
}

// The brand list is read from the shared master data, with the entry for creating a new one placed
// before the existing brands. The last column header follows the configuration: it is plain "Tag
// 1" until a name is set under key "1", then carries that name in brackets.
TEST_F(Smart, MarchiDisponibiliEIntestazione) {
    // Changes process-wide data, so this test needs the fixture rather than a plain TEST.
    modifica_dati_master([](DatiMaster& d) {
        d.marchi_esistenti = {QStringLiteral("Acme"), QStringLiteral("Bio")};
    });
    EXPECT_EQ(marchi_disponibili(), (QStringList{"[+] Nuovo Tag 1", "Acme", "Bio"}));
    EXPECT_EQ(intestazione_nuovi(),
              (QStringList{"Descrizione", "Barcode", "Cod. fornitore", "Prezzo", "IVA", "Tag 1"}));
    aggiorna_config([](Config& c) { nomi_tag_attivi(c)["1"] = "Marchio"; });
    EXPECT_EQ(intestazione_nuovi().last(), QStringLiteral("Tag 1 (Marchio)"));
}

TEST(Rileggi, AvvisaIlContesto) {
    // A local context that counts its notifications, so the check catches a missing call as well
    // as a repeated one.
    struct Conta : Contesto {
        int n = 0;
        void dati_cambiati() override { ++n; }
    } ctx;
    rileggi(&ctx);
    EXPECT_EQ(ctx.n, 1);
}

// ---- PDF readings --------------------------------------------------------------------------

ProdottoPDF prodotto_pdf(const QString& desc, const QString& barcode, double prezzo = 1.0) {
    // Brand, supplier code and credibility keep their defaults; tests that need them set them
    // afterwards.
    ProdottoPDF p;
    p.desc = desc;
    p.barcode = barcode;
    p.prezzo = prezzo;
    p.pagina = 1;
    return p;
}

// The choice maps each repeated barcode to the position, within prodotti, of the one product to
// keep. Everything else in that barcode's group is dropped, while products with a unique barcode
// or none pass through in their order.
TEST(BarcodeDoppiPdf, TieneIlProdottoSceltoPerPosizione) {
    const QString ean = con_cifra_controllo("800123456789");
    RisultatoLetturaPDF esito;
    // The first two are read identically: only their place tells them apart.
    esito.prodotti = {prodotto_pdf("Crema", ean), prodotto_pdf("Crema", ean),
                      prodotto_pdf("Siero", ""), prodotto_pdf("Gel", " 123 "),
                      prodotto_pdf("Gel bis", "123")};
    // The number of products with a barcode is a stored field, so it has to be set by hand to
    // match the list: four of these five have one.
    esito.n_barcode = 4;
    esito.avvisi = {QStringLiteral("prima")};
    // The groups are positions 0 and 1 for the full barcode, and 3 and 4 for "123", since " 123 "
    // is trimmed before comparing. The empty barcode of "Siero" forms no group.
    ASSERT_EQ(barcode_doppi_pdf(esito).size(), 2u);

    // Keeping positions 1 and 4 drops 0 and 3, so positions 1, 2 and 4 remain and the barcode
    // count goes from 4 to 2. The notice about the discarded products is added after those already
    // present.
    const RisultatoLetturaPDF r = risolvi_barcode_doppi_pdf(esito, {{ean, 1}, {"123", 4}});
    ASSERT_EQ(r.prodotti.size(), 3u);
    EXPECT_EQ(r.prodotti[0].desc, "Crema");
    EXPECT_EQ(r.prodotti[1].desc, "Siero");
    EXPECT_EQ(r.prodotti[2].desc, "Gel bis");
    EXPECT_EQ(r.n_barcode, 2);
    EXPECT_EQ(r.avvisi, (QStringList{"prima", "2 prodotti scartati perché il barcode era già "
                                              "usato (Cassa non accetta doppioni)."}));

    // The second of one pair kept: one discarded, the count drops by one.
    RisultatoLetturaPDF due;
    due.prodotti = {prodotto_pdf("A", ean), prodotto_pdf("B", ean), prodotto_pdf("C", "")};
    due.n_barcode = 2;
    // The same reading is used again further down with other choices, so the function must leave
    // its argument unchanged and return a new result.
    const RisultatoLetturaPDF r2 = risolvi_barcode_doppi_pdf(due, {{ean, 1}});
    ASSERT_EQ(r2.prodotti.size(), 2u);
    EXPECT_EQ(r2.prodotti[0].desc, "B");
    EXPECT_EQ(r2.n_barcode, 1);
    EXPECT_EQ(r2.avvisi, (QStringList{"1 prodotto scartato perché il barcode era già usato "
                                      "(Cassa non accetta doppioni)."}));

    // A group without a valid choice (none, or a position outside it) loses all its products.
    EXPECT_EQ(risolvi_barcode_doppi_pdf(due, {}).prodotti.size(), 1u);
    // Position 2 exists in the list but holds "C", which has no barcode and so is not in the
    // group. Both "A" and "B" are therefore dropped and one product is left.
    EXPECT_EQ(risolvi_barcode_doppi_pdf(due, {{ean, 2}}).prodotti.size(), 1u);

    // Nothing repeated: the reading stays as it was, without a notice.
    RisultatoLetturaPDF pulito;
    pulito.prodotti = {prodotto_pdf("A", ean)};
    pulito.n_barcode = 1;
    // Comparing the whole structure also proves that no notice was added and the barcode count was
    // not touched.
    EXPECT_EQ(risolvi_barcode_doppi_pdf(pulito, {}), pulito);
}

TEST(BarcodeDoppiPdf, Etichetta) {
    // The price 9.9 has to come out with a decimal comma and two decimals, as 9,90.
    ProdottoPDF p = prodotto_pdf("Crema mani", "1", 9.9);
    p.pagina = 4;
    EXPECT_EQ(etichetta_prodotto_pdf(p), QStringLiteral("Crema mani  ·  9,90 €  ·  pagina 4"));
}

// Doubtful names are remembered from the PDF reading before the analysis exists and marked on its
// products afterwards. Each product is identified by its barcode if it has one, otherwise by its
// supplier code, and both sides must build that key in the same way.
TEST_F(Smart, NomiDubbiSegnanoSoloIlProdottoDellaChiave) {
    const QString ean = con_cifra_controllo("800123456789");
    RisultatoLetturaPDF esito;
    esito.prodotti = {prodotto_pdf("Crma", ean), prodotto_pdf("Sier", ""),
                      prodotto_pdf("Buono", con_cifra_controllo("800123456790"))};
    // This product has a barcode and a supplier code; the remembered set must hold the barcode key
    // alone, or "A1" would later mark an unrelated product.
    esito.prodotti[0].codforn = QStringLiteral("A1");
    esito.prodotti[0].credibilita = BASSA;
    // The blanks are trimmed when the key is built, so it matches the "B2" of the analysed
    // product.
    esito.prodotti[1].codforn = QStringLiteral(" B2 ");
    esito.prodotti[1].credibilita = BASSA;
    esito.prodotti[2].credibilita = QStringLiteral("alta");
    s.ricorda_nomi_dubbi(esito);
    EXPECT_EQ(s.nomi_dubbi, (std::set<ChiaveNomeDubbio>{{"barcode", ean}, {"codice", "B2"}}));

    std::vector<NuovoProdottoSmart> nuovi = {
        nuovo_smart_logica(1, "Crma"), nuovo_smart_logica(2, "Altro"),
        nuovo_smart_logica(3, "Sier"), nuovo_smart_logica(4, "Con barcode")};
    nuovi[0].barcode = ean;
    // Same supplier code as the doubtful one, but another barcode: keyed by barcode, untouched.
    nuovi[1].sku = QStringLiteral("A1");
    nuovi[1].barcode = con_cifra_controllo("800123456791");
    // No barcode here, so the supplier code is the key and the mark applies.
    nuovi[2].sku = QStringLiteral("B2");
    // The same code "B2" as the previous product, but the barcode set next takes precedence, so
    // the key differs and the product stays unmarked.
    nuovi[3].sku = QStringLiteral("B2");
    nuovi[3].barcode = con_cifra_controllo("800123456792");
    // The order matters: applica_nomi_dubbi works on the products of the accepted analysis, and
    // taking that analysis over must not clear the names remembered before it.
    prendi(analisi(nuovi));
    s.applica_nomi_dubbi();
    EXPECT_EQ(s.a.nuovi_prodotti[0].credibilita, BASSA);
    EXPECT_EQ(s.a.nuovi_prodotti[1].credibilita, "");
    EXPECT_EQ(s.a.nuovi_prodotti[2].credibilita, BASSA);
    EXPECT_EQ(s.a.nuovi_prodotti[3].credibilita, "");
    EXPECT_EQ(s.a.nuovi_prodotti[0].desc, "Crma"); // the name itself stays
}

// ---- Taking over the analysis --------------------------------------------------------------

TEST_F(Smart, AnalisiFallitaUnSoloAvviso) {
    // An analysis without ok is refused with exactly one warning. Four refusals follow, covering
    // missing codes with and without recognised columns, an unreadable structure, and no analysis
    // at all.
    AnalisiSmart senza;
    senza.motivo = MOTIVO_SENZA_CODICI;
    senza.riconosciuto = QStringLiteral("Descrizione («Articolo»)");
    EXPECT_FALSE(s.applica_analisi(senza));
    senza.riconosciuto.clear();
    EXPECT_FALSE(s.applica_analisi(senza));
    AnalisiSmart struttura;
    struttura.motivo = MOTIVO_STRUTTURA;
    EXPECT_FALSE(s.applica_analisi(struttura));
    EXPECT_FALSE(s.applica_analisi(std::nullopt));

    const QString coda = QStringLiteral(
        "Nel file non trovo né il codice a barre né il codice del fornitore: senza uno dei due "
        "non posso sapere se i prodotti sono già nel tuo listino e li creerei doppi.\n\nSe il "
        "file ha una colonna di codici che non ho capito, puoi indicarla tu dagli Strumenti "
        "manuali.");
    // The longer messages add their own full stop after this text, so ending the constant with one
    // would double it.
    const QString msg = MSG_LETTURA_AUTO;
    // Counting the recorded warnings as well as reading them shows that each refusal spoke once
    // and in the order of the calls.
    const auto eventi = porte.messaggi().di("showwarning");
    ASSERT_EQ(eventi.size(), 4u);
    EXPECT_EQ(eventi[0].titolo, "Importazione Intelligente");
    EXPECT_EQ(eventi[0].messaggio,
              msg + ".\n\nHo riconosciuto: Descrizione («Articolo»).\n\n" + coda);
    EXPECT_EQ(eventi[1].messaggio, msg + ".\n\n" + coda);
    EXPECT_EQ(eventi[2].messaggio, msg);
    EXPECT_EQ(eventi[3].messaggio, msg);
}

TEST_F(Smart, PresaDellAnalisiAzzeraSceltePassiEPrezzi) {
    // Given a path, azzera keeps its last component as the file name to display.
    s.azzera(QStringLiteral("/tmp/listini/Listino_Acme.xlsx"));
    EXPECT_EQ(s.nome_file, "Listino_Acme.xlsx");
    // From here on each setting is moved away from its default, so the checks after prendi fail if
    // taking over a new analysis forgets to reset one of them.
    s.marchi_scelti = QSet<QString>{"x"};
    s.esclusi_tag = {"y"};
    s.escludi_prezzo = false;
    s.escludi_iva = true;
    s.molt_testo = QStringLiteral("3");
    s.arrotondamento = QStringLiteral(",5");
    s.passo = QStringLiteral("fine");
    // With a cost of 2.0 and a suggested multiplier of 2.0 a price of 4.00 could be computed. The
    // product must still come out without one, because the suggestion waits for the user's
    // consent.
    AnalisiSmart dati = analisi({nuovo_smart_logica(1, "solo costo", std::nullopt, 2.0)});
    dati.molt = 2.0;
    prendi(dati);
    EXPECT_FALSE(s.marchi_scelti.has_value());
    EXPECT_TRUE(s.esclusi_tag.isEmpty());
    EXPECT_TRUE(s.escludi_prezzo);
    EXPECT_FALSE(s.escludi_iva);
    EXPECT_EQ(s.passi, QStringList{"nuovi"});
    EXPECT_EQ(s.passo, "");
    // The suggested multiplier is never applied silently.
    EXPECT_EQ(s.molt_testo, "");
    EXPECT_FALSE(s.arrotondamento.has_value());
    EXPECT_FALSE(s.a.nuovi_prodotti[0].prezzo.has_value());
    EXPECT_TRUE(s.a.nuovi_prodotti[0].senza_prezzo);

    // Without a path the reset also clears the file name, the products and the proposed supplier.
    s.azzera();
    EXPECT_EQ(s.nome_file, "");
    EXPECT_TRUE(s.a.nuovi_prodotti.empty());
    EXPECT_EQ(s.fornitore_proposto(), "");
}

// The job body holds the path it was made with: a later change of the import does not reach it.
TEST_F(Smart, LavoroDiAnalisiSuValoriCopiati) {
    CartellaDatiTemporanea dati;
    QTemporaryDir cartella;
    const QString listino = cartella.filePath(QStringLiteral("Listino_prova.xlsx"));
    // The prices are written as text with a decimal comma, the way they may appear in a real list,
    // and the first row supplies the column headers the analysis has to recognise.
    scrivi_foglio(listino, "Listino",
                  {{"Descrizione", "Prezzo", "EAN"},
                   {"Crema mani", "5,50", ean("800123400001")},
                   {"Siero", "9,90", ean("800123400002")}});
    s.azzera(listino);
    // The path to read comes back as an optional and is also stored in percorso. The check
    // compares those two, and does not require the prepared path to equal the one passed in.
    const std::optional<QString> pronto = s.prepara_excel(listino);
    ASSERT_TRUE(pronto.has_value());
    EXPECT_EQ(s.percorso, *pronto);
    // This creates the work and does not run it; the reading happens when lavoro is called below.
    const std::function<AnalisiSmart()> lavoro = s.analizza();
    // Nothing ever writes altro.xlsx, so if the work looked at the current path instead of its own
    // copy the analysis could not find the two products.
    s.percorso = cartella.filePath(QStringLiteral("altro.xlsx"));
    AnalisiSmart r = lavoro();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.nuovi_prodotti.size(), 2u);
    prendi(std::move(r));
    EXPECT_EQ(s.passi, QStringList{"nuovi"});
    // The second data row has idx 2. Products are looked up by this number, not by their position
    // in the vector.
    EXPECT_EQ(s.prodotto_per_idx(2)->desc, "Siero");
}

// Without the isolated reader a PDF reading fails as a value, never as an exception.
TEST(LeggePdf, SenzaLettoreUnErrore) {
    const RisultatoLetturaPDF r = legge_pdf(QStringLiteral("/nessuna/parte/listino.pdf"));
    EXPECT_TRUE(r.fallito());
    EXPECT_TRUE(r.prodotti.empty());
}

// ---- Steps ---------------------------------------------------------------------------------

TEST_F(Smart, PassiEPulsanti) {
    // Only unchanged-price products: the single step "prezzi".
    prendi(analisi({}, {}, {uguale("1", 5.0, 5.0, std::nullopt)}));
    // Products whose price is unchanged still deserve the price step, since a multiplier or margin
    // may turn them into changes.
    EXPECT_EQ(s.passi, QStringList{"prezzi"});

    // Nothing at all: no step, and the end text of mode "niente".
    AnalisiSmart niente = analisi({});
    niente.modo = QStringLiteral("niente");
    prendi(niente);
    EXPECT_TRUE(s.passi.isEmpty());
    // With no steps at all, the next one is directly the end.
    EXPECT_EQ(s.prossimo_passo(), "fine");
    EXPECT_EQ(s.testo_fine(),
              std::pair(QStringLiteral("I prodotti del file sono già nel listino e i prezzi "
                                       "coincidono. Non c'è niente da fare."),
                        false));

    // Both steps.
    prendi(analisi({nuovo_smart_logica(1, "a")}, {variazione("1", 10, 11)}));
    EXPECT_EQ(s.passi, (QStringList{"nuovi", "prezzi"}));
    // Taking over an analysis opens no step by itself, so there is no current position until
    // mostra_passo is called.
    EXPECT_EQ(s.indice_passo(), -1);
    s.mostra_passo(s.passi.first());
    // The button text depends on whether another step follows: here the prices come next, so it
    // says to continue. With new products alone it says to insert.
    EXPECT_EQ(s.testo_conferma(5), "Conferma e continua  ·  5 prodotti");
    EXPECT_EQ(s.testo_salta(), "Salta, vai ai prezzi");
    EXPECT_TRUE(s.puo_saltare());
    // Skipping marks the current step as done, moves to the next one and returns its name. The
    // texts checked after this line therefore already belong to "prezzi".
    EXPECT_EQ(s.salta_passo(), "prezzi");
    EXPECT_TRUE(s.nuovi_fatto);
    EXPECT_FALSE(s.prezzi_fatto);
    EXPECT_EQ(s.testo_conferma(1), "Conferma e aggiorna 1 prezzo");
    EXPECT_EQ(s.testo_conferma(3), "Conferma e aggiorna 3 prezzi");
    EXPECT_EQ(s.testo_salta(), "Non aggiornare i prezzi");
    EXPECT_TRUE(s.puo_saltare());
    EXPECT_EQ(s.salta_passo(), "fine");
    EXPECT_TRUE(s.prezzi_fatto);
    EXPECT_EQ(s.testo_fine(), std::pair(QStringLiteral("Importazione completata."), false));

    // Only new products.
    prendi(analisi({nuovo_smart_logica(1, "a")}));
    s.mostra_passo(QStringLiteral("nuovi"));
    EXPECT_EQ(s.testo_conferma(5), "Conferma e inserisci  ·  5 prodotti");
    EXPECT_EQ(s.testo_salta(), "Non inserire i nuovi");
    // With a single step skipping is not offered, although its text exists. In the two-step import
    // above it is offered on both steps, including the last.
    EXPECT_FALSE(s.puo_saltare());
    EXPECT_EQ(s.prossimo_passo(), "fine");
}

// The counters are written directly, without running an import. A count of zero drops its part of
// the sentence, and the noun is singular or plural by number. The second value of the pair is true
// in the mode that also appends the export hint.
TEST_F(Smart, TestoFineSecondoLaModalita) {
    const QString esporta = QStringLiteral(
        "\nProssimo passo: Esporta per Cassa in Cloud, per avere i file da caricare in cassa.");
    aggiorna_config([](Config& c) { c["uso"] = a_json(USO_CASSA); });
    s.nuovi_inseriti = 1;
    s.prezzi_scritti = 3;
    EXPECT_EQ(
        s.testo_fine(),
        std::pair(QStringLiteral("Ho aggiornato 1 prodotto nuovo e 3 prezzi.") + esporta, true));
    s.nuovi_inseriti = 2;
    s.prezzi_scritti = 0;
    EXPECT_EQ(s.testo_fine().first, QStringLiteral("Ho aggiornato 2 prodotti nuovi.") + esporta);
    s.nuovi_inseriti = 0;
    s.prezzi_scritti = 1;
    aggiorna_config([](Config& c) { c["uso"] = a_json(USO_STANDALONE); });
    EXPECT_EQ(s.testo_fine(), std::pair(QStringLiteral("Ho aggiornato 1 prezzo."), false));
}

// ---- Tag 1 choice and filters --------------------------------------------------------------

TEST_F(Smart, SceltaMarchiEFiltri) {
    std::vector<NuovoProdottoSmart> nuovi = {
        nuovo_smart_logica(1, "a"), nuovo_smart_logica(2, "b", std::nullopt),
        nuovo_smart_logica(3, "c"), nuovo_smart_logica(4, "d")};
    nuovi[0].marchio = QStringLiteral("Acme");
    nuovi[1].marchio = QStringLiteral("ACME");
    nuovi[2].marchio = QStringLiteral("Bio");
    nuovi[3].iva = QStringLiteral("22%");
    nuovi[3].barcode = con_cifra_controllo("800123456789");
    prendi(analisi(nuovi));
    EXPECT_EQ(s.testo_marchi_scelti(), "Tutti");
    EXPECT_EQ(s.testo_esclusi_tag(), "Nessuno");
    // The price filter hides the product without a price.
    EXPECT_EQ(s.nuovi_visibili().size(), 3u);

    s.marchi_scelti = QSet<QString>{QStringLiteral("acme")};
    EXPECT_EQ(s.testo_marchi_scelti(), "1 scelto");
    // nuovi_base applies the brand choice before the other filters, so it still holds the product
    // without a price that nuovi_visibili leaves out.
    EXPECT_EQ(s.nuovi_base().size(), 2u);
    EXPECT_EQ(s.nuovi_visibili().size(), 1u);
    s.marchi_scelti = QSet<QString>{QStringLiteral("acme"), QStringLiteral("bio")};
    EXPECT_EQ(s.testo_marchi_scelti(), "2 scelti");
    // An unset choice means all brands, which is the state shown as "Tutti".
    s.marchi_scelti.reset();

    // The price filter off: the product without a price is visible but never inserted.
    s.escludi_prezzo = false;
    EXPECT_EQ(s.nuovi_visibili().size(), 4u);
    EXPECT_EQ(s.nuovi_da_inserire().size(), 3u);
    // The argument holds the idx of unticked rows. Of the three products with a price, number 1 is
    // taken out and 3 and 4 remain.
    EXPECT_EQ(s.nuovi_da_inserire({1}).size(), 2u);

    s.esclusi_tag = {QStringLiteral("acme")};
    EXPECT_EQ(s.testo_esclusi_tag(), "1 escluso");
    EXPECT_EQ(s.nuovi_visibili().size(), 2u);
    EXPECT_EQ(s.testo_righe_escluse(), "2 non si aggiungono · tag esclusi");
    s.esclusi_tag.clear();

    // VAT filter: the three without a rate are left out, for that reason only.
    s.escludi_iva = true;
    EXPECT_EQ(s.testo_righe_escluse(), "3 non si aggiungono · senza IVA");
    s.escludi_iva = false;
    s.escludi_barcode = true;
    s.escludi_prezzo = true;
    // Products 1, 2 and 3 lack a barcode and product 2 also lacks a price. Each product is counted
    // once, so the total is 3 and not 4, while both reasons are listed.
    EXPECT_EQ(s.testo_righe_escluse(),
              "3 non si aggiungono · senza prezzo di vendita, senza barcode");
    s.escludi_barcode = false;
    EXPECT_EQ(s.testo_righe_escluse(), "1 non si aggiunge · senza prezzo di vendita");
    s.escludi_prezzo = false;
    EXPECT_EQ(s.testo_righe_escluse(), "");
}

// In the price step the brand dialog works from the new products if there are some; otherwise it
// gets one record for each price change, carrying that change's brand.
TEST_F(Smart, ProdottiPerMarchiNelPassoPrezzi) {
    prendi(analisi({}, {variazione("1", 10, 11, "Acme"), variazione("2", 10, 12, "Bio")}));
    s.mostra_passo(QStringLiteral("prezzi"));
    const std::vector<NuovoProdottoSmart> r = s.prodotti_per_marchi();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].marchio, "Bio");
    prendi(analisi({nuovo_smart_logica(1, "a")}, {variazione("1", 10, 11, "Acme")}));
    s.mostra_passo(QStringLiteral("prezzi"));
    EXPECT_EQ(s.prodotti_per_marchi().size(), 1u);
    // The size cannot tell the two sources apart here, since there is one new product and one
    // change. The name can: the change would have given "Prodotto 1".
    EXPECT_EQ(s.prodotti_per_marchi()[0].desc, "a");
}

// ---- New-products table --------------------------------------------------------------------

TEST_F(Smart, TabellaNuoviOltreLeOttocentoRighe) {
    std::vector<NuovoProdottoSmart> nuovi;
    for (int i = 1; i <= 801; ++i) {
        // The doubled numbers keep idx different from the position: the row at position 3 has idx
        // 8, and an odd number such as 3 belongs to no product.
        nuovi.push_back(nuovo_smart_logica(i * 2, QStringLiteral("P%1").arg(i)));
    }
    nuovi.push_back(nuovo_smart_logica(5000, "senza prezzo", std::nullopt));
    nuovi[3].credibilita = BASSA;
    nuovi[3].iva = QStringLiteral("22");
    nuovi[3].marchio = QStringLiteral("Acme");
    prendi(analisi(nuovi));
    // Taking over the analysis switched this filter on. It has to be off for the product without a
    // price to be visible and counted in the note.
    s.escludi_prezzo = false;

    // The members of the table are parallel lists: the same position in idx, righe, spuntati and
    // senza_prezzo describes the same product.
    const TabellaNuovi t = s.tabella_nuovi();
    ASSERT_EQ(t.righe.size(), 800u);
    EXPECT_EQ(t.idx[3], 8);
    EXPECT_EQ(t.righe[3], (QStringList{"P4", "", "", "5,00 €", "22%", "Acme"}));
    EXPECT_FALSE(t.spuntati[3]); // a doubtful name starts unticked
    EXPECT_TRUE(t.spuntati[0]);
    EXPECT_FALSE(t.senza_prezzo[0]);

    // The page passes the unticked rows: the doubtful one is counted as to check.
    EXPECT_EQ(s.nota_nuovi({8}), "800 da inserire  ·  1 senza prezzo (in arancione, non li "
                                 "inserisco)  ·  1 da controllare  ·  mostro i primi 800");
    // There are 801 products with a price; leaving out number 8 gives 800, and the one without a
    // price is never among them.
    const std::vector<const NuovoProdottoSmart*> da_inserire = s.nuovi_da_inserire({8});
    ASSERT_EQ(da_inserire.size(), 800u);
    EXPECT_EQ(da_inserire.back()->idx, 1602); // the 801st, never listed, is inserted

    // Once its name is corrected it loses the mark.
    ASSERT_FALSE(s.correggi_nuovo(8, {"P4 giusto", "", "", "5", "22", "Acme"}));
    EXPECT_EQ(s.prodotto_per_idx(8)->credibilita, "");
    EXPECT_TRUE(s.prodotto_per_idx(8)->desc_manuale);
    // The row is still passed as unticked, so 800 stays the same; correcting the name removes just
    // the part about products to check.
    EXPECT_EQ(s.nota_nuovi({8}), "800 da inserire  ·  1 senza prezzo (in arancione, non li "
                                 "inserisco)  ·  mostro i primi 800");
    EXPECT_EQ(s.prodotto_per_idx(3), nullptr);
}

// A correction is all or nothing: the fields are validated and the first problem comes back as
// text, with the product untouched. An empty optional means success, and then all fields are
// replaced, empty ones included.
TEST_F(Smart, CorrezioneDiUnNuovoProdotto) {
    const QString ean1 = con_cifra_controllo("800123456789");
    const QString ean2 = con_cifra_controllo("800123456790");
    const QString ean3 = con_cifra_controllo("800123456791");
    // The third name is blank, so the message about a barcode already in use has to fall back to
    // "senza nome".
    std::vector<NuovoProdottoSmart> nuovi = {nuovo_smart_logica(1, "Crema"),
                                             nuovo_smart_logica(2, "Siero"),
                                             nuovo_smart_logica(3, "  ")};
    nuovi[0].barcode = ean1;
    nuovi[1].barcode = ean2;
    nuovi[2].barcode = ean3;
    prendi(analisi(nuovi));
    // A copy, not a reference, so that it keeps the values from before the corrections.
    const NuovoProdottoSmart prima = s.a.nuovi_prodotti[0];

    struct Caso {
        int idx;
        CampiCorrezione campi;
        QString errore;
    };
    // 8001234567890 has the right length but a wrong check digit: for 800123456789 the weighted
    // sum is 28 + 3 × 25 = 103, which calls for 7. A price of 0 is refused, while an empty price
    // is accepted and means no price.
    const std::vector<Caso> rifiuti = {
        {9, {"Crema", "", "", "", "", ""}, "Questo prodotto non è più nell'elenco."},
        {1, {"   ", "", "", "", "", ""}, "Scrivi il nome del prodotto."},
        {1,
         {"Crema", "8001234567890", "", "", "", ""},
         "Il barcode non è valido. Servono 8, 12, 13 o 14 cifre, con la cifra di controllo."},
        {1,
         {"Crema", "12345", "", "", "", ""},
         "Il barcode non è valido. Servono 8, 12, 13 o 14 cifre, con la cifra di controllo."},
        {1, {"Crema", ean2, "", "", "", ""}, "Questo barcode è già su «Siero»."},
        {1, {"Crema", ean3, "", "", "", ""}, "Questo barcode è già su «senza nome»."},
        {1, {"Crema", "", "", "tre", "", ""}, "Il prezzo non è un numero. Scrivilo come 3,11."},
        {1, {"Crema", "", "", "0", "", ""}, "Il prezzo non è un numero. Scrivilo come 3,11."},
        {1,
         {"Crema", "", "", "", "cento", ""},
         "L'IVA non è una percentuale. Scrivila come 10 o 22."},
        {1,
         {"Crema", "", "", "", "150", ""},
         "L'IVA non è una percentuale. Scrivila come 10 o 22."},
    };
    for (const Caso& c : rifiuti) {
        EXPECT_EQ(s.correggi_nuovo(c.idx, c.campi), c.errore) << c.campi.barcode.toStdString();
        EXPECT_EQ(s.a.nuovi_prodotti[0].desc, prima.desc); // nothing changed
        EXPECT_EQ(s.a.nuovi_prodotti[0].barcode, prima.barcode);
    }

    // Its own barcode, written with blanks and dashes, and one only the workbook has: fine.
    const QString scritto = ean1.left(4) + " " + ean1.mid(4, 4) + "-" + ean1.mid(8);
    // The values are normalised while being stored: texts are trimmed, 3,114 is rounded to 3.11
    // and "4,00 %" becomes "4".
    EXPECT_EQ(s.correggi_nuovo(1, {" Crema ", scritto, " A1 ", "3,114", "4,00 %", " Bio "}),
              std::nullopt);
    // A reference into the product list, read again after the second correction. It works because
    // correggi_nuovo edits the product in place and does not rebuild the vector.
    const NuovoProdottoSmart& p = s.a.nuovi_prodotti[0];
    EXPECT_EQ(p.desc, "Crema");
    EXPECT_FALSE(p.desc_manuale); // the name did not change
    EXPECT_EQ(p.barcode, ean1);
    EXPECT_EQ(p.sku, "A1");
    EXPECT_EQ(p.prezzo, 3.11);
    // The file price follows the hand-written one, so later steps do not see two different prices.
    EXPECT_EQ(p.prezzo_file, 3.11);
    EXPECT_TRUE(p.prezzo_a_mano);
    EXPECT_FALSE(p.senza_prezzo);
    EXPECT_EQ(p.iva, "4");
    EXPECT_EQ(p.marchio, "Bio");

    // Empty fields erase what was there: the price and the VAT rate set by the previous correction
    // disappear, and the product counts again as having no price.
    EXPECT_EQ(s.correggi_nuovo(1, {"Crema", "4006381333931", "", "", "", ""}), std::nullopt);
    EXPECT_EQ(p.barcode, "4006381333931");
    EXPECT_FALSE(p.prezzo.has_value());
    EXPECT_TRUE(p.senza_prezzo);
    EXPECT_EQ(p.iva, "");
}

// Collects the distinct rates of the products that will be inserted. "22%" and "22" are the same
// rate, "10,0" becomes "10", and the order is numeric: sorted as text, "10" would come before "4".
TEST_F(Smart, AliquoteDeiProdottiDaInserire) {
    std::vector<NuovoProdottoSmart> nuovi = {nuovo_smart_logica(1, "a"),
                                             nuovo_smart_logica(2, "b"),
                                             nuovo_smart_logica(3, "c"),
                                             nuovo_smart_logica(4, "d"),
                                             nuovo_smart_logica(5, "e"),
                                             nuovo_smart_logica(6, "f"),
                                             nuovo_smart_logica(7, "g", std::nullopt)};
    nuovi[0].iva = QStringLiteral("22%");
    nuovi[1].iva = QStringLiteral("N2");
    nuovi[2].iva = QStringLiteral("4");
    nuovi[3].iva = QStringLiteral("10,0");
    nuovi[4].iva = QStringLiteral("22");
    nuovi[5].iva = QStringLiteral("5");
    nuovi[6].iva = QStringLiteral("1");
    prendi(analisi(nuovi));
    // Holds idx values, so this leaves out "f" and with it the rate 5. The rate 1 is missing
    // because "g" has no price.
    s.fuori_caricamento = {6};
    // Unticked and unpriced products add nothing; a rate that is no number goes last.
    EXPECT_EQ(s.aliquote_nuovi(), (QStringList{"4", "10", "22", "N2"}));
}

// When several products share a name, the variant values tell them apart and can be switched off
// and on. The base name and the values are kept separately, so the full name can be rebuilt:
// "Crema" and "50 ml" give "Crema 50 ml".
TEST_F(Smart, VariantiNeiNomiENote) {
    std::vector<NuovoProdottoSmart> nuovi = {nuovo_smart_logica(1, "Crema 50 ml"),
                                             nuovo_smart_logica(2, "Crema 100 ml"),
                                             nuovo_smart_logica(3, "Gel")};
    nuovi[0].desc_base = QStringLiteral("Crema");
    nuovi[0].valori_varianti = {"50 ml"};
    nuovi[1].desc_base = QStringLiteral("Crema");
    nuovi[1].valori_varianti = {"100 ml"};
    AnalisiSmart dati = analisi(nuovi);
    dati.varianti = {{3, "Formato"}, {4, "Colore"}};
    dati.varianti_attive = true;
    // The empty note must be dropped. The last one describes the variants and is shown as the
    // label of a switch instead of a plain note, as long as the analysis carries variants.
    dati.note = {"Ho ignorato il foglio 2.", "",
                 "Molti prodotti avevano lo stesso nome: ho aggiunto «Formato» e «Colore» al "
                 "nome per distinguerli."};
    prendi(dati);
    EXPECT_EQ(s.note(),
              std::pair(QStringList{"Ho ignorato il foglio 2."},
                        std::optional<QString>(
                            "Aggiungi «Formato» + «Colore» al nome dei prodotti con lo stesso "
                            "nome")));
    // Renaming by hand before the switch is moved is what protects this name from being replaced
    // by its base.
    ASSERT_FALSE(s.correggi_nuovo(2, {"Crema grande", "", "", "5", "", ""}));
    s.al_cambio_varianti(false);
    EXPECT_FALSE(s.a.varianti_attive);
    EXPECT_EQ(s.a.nuovi_prodotti[0].desc, "Crema");
    EXPECT_EQ(s.a.nuovi_prodotti[1].desc, "Crema grande"); // written by hand: left alone
    EXPECT_EQ(s.a.nuovi_prodotti[2].desc, "Gel");
    s.al_cambio_varianti(true);
    EXPECT_EQ(s.a.nuovi_prodotti[0].desc, "Crema 50 ml");

    // The same notes without variants: the note about the added values is now an ordinary one,
    // giving two notes and no switch.
    AnalisiSmart senza = analisi({});
    senza.note = dati.note;
    prendi(senza);
    EXPECT_EQ(s.note().first.size(), 2);
    EXPECT_FALSE(s.note().second.has_value());
}

// ---- Price table ---------------------------------------------------------------------------

TEST_F(Smart, TabellaPrezziVariazioniEAnomalie) {
    AnalisiSmart dati =
        analisi({}, {variazione("A", 10, 16, "Acme"), variazione("B", std::nullopt, 5),
                     variazione("C", 10, 9, "Bio"), variazione("D", 8, 8.1), variazione("E", 0, 5),
                     variazione("F", 4, 6.02)});
    // The brand choice filters price changes when the file has a brand column; this flag says that
    // it does.
    dati.ha_marchio = true;
    prendi(dati);
    const TabellaPrezzi t = s.tabella_prezzi();
    ASSERT_EQ(t.righe.size(), 6u);
    EXPECT_EQ(t.righe[0], (QStringList{"A", "Prodotto A", "10,00 €", "16,00 €", "+60,0%"}));
    EXPECT_EQ(t.righe[1], (QStringList{"B", "Prodotto B", "", "5,00 €", "?"}));
    EXPECT_EQ(t.righe[2][4], "-10,0%");
    // 0,1 / 8 is 1,2499… % in binary: one decimal of the exact value, not of its text.
    EXPECT_EQ(t.righe[3][4], "+1,2%");
    EXPECT_EQ(t.righe[4][4], "?");
    EXPECT_EQ(t.righe[5][4], "+50,5%");
    EXPECT_EQ(t.anomale, (std::vector<bool>{true, true, false, false, true, true}));

    // A brand column: the brand choice hides changes; positions count the visible ones.
    s.marchi_scelti = QSet<QString>{QStringLiteral("bio")};
    ASSERT_EQ(s.prezzi_visibili().size(), 1u);
    // Position 1 is refused although six changes exist, because the choice leaves one visible and
    // positions refer to that shorter list.
    EXPECT_EQ(s.correggi_prezzo(1, "3"), "Questo prodotto non è più nell'elenco.");
    EXPECT_EQ(s.correggi_prezzo(0, "zero"), "Il prezzo non è un numero. Scrivilo come 3,11.");
    EXPECT_EQ(s.correggi_prezzo(0, "-2"), "Il prezzo non è un numero. Scrivilo come 3,11.");
    EXPECT_EQ(s.correggi_prezzo(0, " 9,125 "), std::nullopt);
    // Visible position 0 was the third change of the full list. The typed 9,125 is rounded up to
    // 9.13, and the old price is left alone.
    EXPECT_EQ(s.a.variazioni[2].nuovo, 9.13);
    EXPECT_EQ(s.a.variazioni[2].old, 10.0);
    EXPECT_EQ(s.nota_prezzi(0), "1 prezzo da aggiornare");
    EXPECT_EQ(s.nota_prezzi(1), "0 prezzi da aggiornare  ·  1 lasciato fuori");
    EXPECT_TRUE(s.prezzi_da_aggiornare({0}).empty());

    // Without a brand column every change is visible whatever the choice.
    s.a.ha_marchio = false;
    EXPECT_EQ(s.prezzi_visibili().size(), 6u);
    // Here too the argument holds visible positions. Without "A" and "C", the changes "B", "D",
    // "E" and "F" remain.
    const std::vector<VariazionePrezzo> scelte = s.prezzi_da_aggiornare({0, 2});
    ASSERT_EQ(scelte.size(), 4u);
    EXPECT_EQ(scelte[0].cod, "B");
    EXPECT_EQ(s.nota_prezzi(2), "4 prezzi da aggiornare  ·  2 lasciati fuori");
    // More rows left out than there are visible: the count to update stops at 0 instead of going
    // negative.
    EXPECT_EQ(s.nota_prezzi(9), "0 prezzi da aggiornare  ·  9 lasciati fuori");
}

// With nothing to change, the note explains how unchanged prices can still be recalculated. With
// many changes it gives the full count, 801, next to the 800 shown.
TEST_F(Smart, NotaPrezziSoloUgualiEOltreOttocento) {
    prendi(analisi({}, {}, {uguale("1", 5, 5, {}), uguale("2", 5, 5, {})}));
    EXPECT_EQ(s.nota_prezzi(0), "2 prezzi coincidono con il listino. Scrivi un moltiplicatore "
                                "(es. 2) o un margine per ricalcolarli e aggiornarli.");
    prendi(analisi({}, {}, {uguale("1", 5, 5, {})}));
    EXPECT_EQ(s.nota_prezzi(0), "1 prezzo coincide con il listino. Scrivi un moltiplicatore "
                                "(es. 2) o un margine per ricalcolarli e aggiornarli.");
    std::vector<VariazionePrezzo> tante;
    for (int i = 0; i < 801; ++i) {
        tante.push_back(variazione(QString::number(i), 1, 2));
    }
    prendi(analisi({}, tante));
    EXPECT_EQ(s.tabella_prezzi().righe.size(), 800u);
    EXPECT_EQ(s.nota_prezzi(0), "801 prezzi da aggiornare  ·  mostro i primi 800");
}

// ---- Sale prices from cost -----------------------------------------------------------------

TEST_F(Smart, DomandaSulMoltiplicatoreEAccettazione) {
    std::vector<NuovoProdottoSmart> nuovi = {nuovo_smart_logica(1, "Ha prezzo", 7.0, 3.0),
                                             nuovo_smart_logica(2, "Crema mani", std::nullopt, 2.5),
                                             nuovo_smart_logica(3, "Siero", std::nullopt, 4.0),
                                             nuovo_smart_logica(4, "Gel", std::nullopt, 1.2),
                                             nuovo_smart_logica(5, "Niente", std::nullopt)};
    AnalisiSmart dati = analisi(nuovi);
    EXPECT_EQ(LogicaSmart().testo_domanda_moltiplicatore(), std::nullopt);

    // Without a suggestion there is nothing to ask, even with products lacking a price.
    prendi(dati);
    EXPECT_EQ(s.proposta_moltiplicatore(), std::nullopt);
    EXPECT_EQ(s.testo_domanda_moltiplicatore(), std::nullopt);
    EXPECT_EQ(s.accetta_moltiplicatore_proposto(), "");

    // prendi received a copy, so the same analysis can be altered and taken over again.
    dati.molt = 2.0;
    prendi(dati);
    EXPECT_EQ(s.proposta_moltiplicatore(), std::pair(3, 2.0));
    EXPECT_EQ(s.testo_domanda_moltiplicatore(),
              "3 prodotti hanno il costo e non il prezzo di vendita.\n\nLi calcolo con "
              "moltiplicatore 2: il costo × 2. «Crema mani» passa da 2,50 € a 5,00 €.\n\nIl "
              "numero si cambia in Altre opzioni.");
    EXPECT_EQ(s.nuovi_visibili().size(), 1u); // hidden by the price filter until accepted
    // Accepting returns the text for the multiplier field, stores it and computes the missing
    // prices at once: 2.5, 4.0 and 1.2 become 5.0, 8.0 and 2.4.
    EXPECT_EQ(s.accetta_moltiplicatore_proposto(), "2");
    EXPECT_EQ(s.molt_testo, "2");
    EXPECT_EQ(s.a.nuovi_prodotti[1].prezzo, 5.0);
    EXPECT_EQ(s.a.nuovi_prodotti[2].prezzo, 8.0);
    EXPECT_EQ(s.a.nuovi_prodotti[3].prezzo, 2.4);
    EXPECT_EQ(s.a.nuovi_prodotti[0].prezzo, 7.0); // the file's price stays
    EXPECT_TRUE(s.a.nuovi_prodotti[4].senza_prezzo);
    // The three computed products now pass the price filter along with the first. The one without
    // a cost stays hidden.
    EXPECT_EQ(s.nuovi_visibili().size(), 4u);

    // One product, a multiplier shown with its decimals, and a first product without a name.
    dati.nuovi_prodotti = {nuovo_smart_logica(1, "", std::nullopt, 2.0)};
    dati.molt = 2.5;
    prendi(dati);
    EXPECT_EQ(s.testo_domanda_moltiplicatore(),
              "1 prodotto ha il costo e non il prezzo di vendita.\n\nLo calcolo con "
              "moltiplicatore 2,5: il costo × 2,5.\n\nIl numero si cambia in Altre opzioni.");
}

// The price depends on the product passed in and on four settings of the import, so each row sets
// all four before calling. A cost with a valid multiplier or margin is used when the file gives no
// usable price; without a cost, the value is applied to the file price.
TEST_F(Smart, PrezzoCalcolato) {
    prendi(analisi({}));
    struct Caso {
        QString modo;
        QString valore;
        std::optional<QString> passo;
        QString direzione;
        std::optional<double> prezzo_file;
        std::optional<double> costo;
        std::optional<double> atteso;
    };
    const QString M = QStringLiteral("moltiplicatore");
    const QString G = QStringLiteral("margine");
    const QString V = QStringLiteral("variabile");
    const QString E = QStringLiteral("eccesso");
    // A margin is a share of the sale price: 4.0 at 50 gives 4.0 / (1 - 0.5) = 8.0, and at 100 the
    // divisor would be zero. Rounding steps are written as cents after a comma, so ",5" means 5
    // cents and ",10" means 10.
    const std::vector<Caso> casi = {
        {M, "2", {}, V, 5.0, {}, 10.0},          // the file's price marked up
        {M, "2", {}, V, 5.0, 2.0, 5.0},          // with a cost the file price stays
        {G, "50", {}, V, {}, 4.0, 8.0},          // margin on the cost
        {G, "100", {}, V, {}, 4.0, {}},          // no price from a margin of 100
        {M, "", {}, V, {}, 4.0, {}},             // no value, only a cost
        {M, "0", {}, V, {}, 4.0, {}},            // zero is no value
        {M, "due", {}, V, 5.0, {}, 5.0},         // not a number: the file price
        {M, "1,232", ",5", V, {}, 10.0, 12.30},  // 12,32 to the nearest 5 cents
        {M, "1,232", ",5", E, {}, 10.0, 12.35},  // 12,32 up
        {M, "1,233", ",5", V, {}, 10.0, 12.35},  // 12,33 either way
        {M, "1,235", ",10", V, {}, 10.0, 12.40}, // half a step goes up
        {M, "", ",5", V, 12.32, {}, 12.32},      // a file price is never closed
        {M, "1,232", ",5", V, 10.0, 10.0, 10.0}, // nor when it is used unchanged
        {M, "2", {}, V, -1.0, 3.0, 6.0},         // a file price not above zero is none
    };
    for (const Caso& c : casi) {
        s.molt_modo = c.modo;
        s.molt_testo = c.valore;
        s.arrotondamento = c.passo;
        s.arrotondamento_modo = c.direzione;
        // This product never enters the import's list; prezzo_calcolato returns a value and the
        // settings alone come from s.
        const NuovoProdottoSmart p = nuovo_smart_logica(1, "x", c.prezzo_file, c.costo);
        const std::optional<double> r = s.prezzo_calcolato(p);
        // This has to be a fatal check: the comparison below dereferences the expected value
        // whenever a result exists.
        ASSERT_EQ(r.has_value(), c.atteso.has_value())
            << c.valore.toStdString() << " " << c.modo.toStdString();
        if (r) {
            EXPECT_NEAR(*r, *c.atteso, 1e-9)
                << c.valore.toStdString() << " " << c.modo.toStdString();
        }
    }
    // The mode and the rounding direction are not set again here, so the example text depends on
    // the last row of the table, which leaves multiplier and nearest. Adding a different row at
    // the end would change the expected sentence.
    s.molt_testo = QStringLiteral("2");
    s.arrotondamento = QStringLiteral(",5");
    EXPECT_EQ(s.esempio_prezzo(),
              "Esempio: costo 10 € × 2 → vendita 20,00 €. Arrotondo a 5 centesimi, al più "
              "vicino.");
}

// A price typed by the user, or deliberately emptied, must survive every later recalculation, even
// when the product has a cost that could give one.
TEST_F(Smart, PrezzoAManoResisteAlValore) {
    prendi(analisi({nuovo_smart_logica(1, "a", std::nullopt, 2.0),
                    nuovo_smart_logica(2, "b", std::nullopt, 3.0)}));
    s.molt_testo = QStringLiteral("2");
    // Fills in 4.00 and 6.00 from the costs, so the corrections that follow replace computed
    // prices.
    s.applica_prezzi_fallback();
    ASSERT_FALSE(s.correggi_nuovo(1, {"a", "", "", "7,5", "", ""}));
    // An emptied price stays empty although the value could compute one.
    ASSERT_FALSE(s.correggi_nuovo(2, {"b", "", "", "", "", ""}));
    s.molt_testo = QStringLiteral("3");
    s.arrotondamento = QStringLiteral(",10");
    // Multiplying by 3 would give 6.00 and 9.00 if the hand-made choices were not respected.
    s.applica_prezzi_fallback();
    EXPECT_EQ(s.a.nuovi_prodotti[0].prezzo, 7.5);
    EXPECT_FALSE(s.a.nuovi_prodotti[1].prezzo.has_value());
    EXPECT_TRUE(s.a.nuovi_prodotti[1].senza_prezzo);
}

// Each run recalculates the unchanged products and adds those whose price now differs from the
// workbook as changes, after the ones found by the analysis. Earlier additions are discarded
// first, so repeated runs do not pile up.
TEST_F(Smart, VariazioniDaiPrezziUguali) {
    AnalisiSmart dati =
        analisi({}, {variazione("1234", 3.0, 4.0, {}, IndiceCodice::Codforn)},
                {uguale("1234", 5.0, std::nullopt, 3.0), uguale("B", 5.0, 5.0, std::nullopt),
                 uguale("C", 5.0, 5.0, 2.0), uguale("D", std::nullopt, std::nullopt, 1.0)});
    prendi(dati);

    s.molt_testo = QStringLiteral("2");
    // The cost of "1234" gives 3.0 × 2 = 6.0 against 5.0, "B" goes from 5.0 to 10.0 and "D" gets
    // 2.0. "C" has both a cost and a file price, so its file price stays at 5.0 and nothing is
    // added.
    s.applica_moltiplicatore_uguali();
    // The change found by supplier code "1234" is not the unchanged product of barcode "1234".
    ASSERT_EQ(s.a.variazioni.size(), 4u);
    EXPECT_EQ(s.a.variazioni[0].indice, IndiceCodice::Codforn);
    EXPECT_EQ(s.a.variazioni[0].nuovo, 4.0);
    // Valid until the next run, which removes elements from this vector; all reads through it come
    // before that.
    const VariazionePrezzo& da_costo = s.a.variazioni[1];
    EXPECT_EQ(da_costo.cod, "1234");
    EXPECT_EQ(da_costo.indice, IndiceCodice::Barcode);
    EXPECT_EQ(da_costo.old, 5.0);
    EXPECT_EQ(da_costo.nuovo, 6.0);
    EXPECT_EQ(da_costo.desc, "Uguale 1234");
    EXPECT_EQ(da_costo.id, "P 9");
    EXPECT_EQ(s.a.variazioni[2].cod, "B"); // file price × value
    EXPECT_EQ(s.a.variazioni[2].nuovo, 10.0);
    EXPECT_EQ(s.a.variazioni[3].cod, "D"); // no workbook price: always a change
    EXPECT_EQ(s.a.variazioni[3].nuovo, 2.0);

    // A hand correction of an added change goes with the next run; the analysis' own stays.
    ASSERT_FALSE(s.correggi_prezzo(1, "7"));
    ASSERT_FALSE(s.correggi_prezzo(0, "4,5"));
    s.molt_testo = QStringLiteral("1,667");
    s.applica_moltiplicatore_uguali();
    // 3 × 1,667 = 5,001: 5,00 again, no change; D gives 1,67.
    ASSERT_EQ(s.a.variazioni.size(), 3u);
    EXPECT_EQ(s.a.variazioni[0].nuovo, 4.5);
    EXPECT_EQ(s.a.variazioni[1].cod, "B");
    // 5 × 1,667 = 8,335, which is rounded up to 8,34.
    EXPECT_NEAR(s.a.variazioni[1].nuovo, 8.34, 1e-9);
    EXPECT_EQ(s.a.variazioni[2].cod, "D");

    // Without a value there is nothing to recalculate, so all added changes disappear and the one
    // from the analysis is left.
    s.molt_testo.clear();
    s.applica_moltiplicatore_uguali();
    ASSERT_EQ(s.a.variazioni.size(), 1u);
    EXPECT_EQ(s.a.variazioni[0].indice, IndiceCodice::Codforn);
}

} // namespace
