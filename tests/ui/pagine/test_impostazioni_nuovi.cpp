/*
 * Qt Test suite that drives the settings panel for new products through its own widgets, with a
 * real import logic behind it and a fake page that counts the requests it gets. A test builds an
 * analysis in memory and loads it through prendi, which resets the logic, applies the analysis and
 * prepares the panel in that order. It then clicks, types or picks menu entries and compares what
 * the widgets show, what scelte() returns and what the logic has stored. Panel, logic, page and
 * temporary data folder are rebuilt around each test, so counters start from zero. Dialogs are
 * modal, so the helper that answers one has to be armed before the action that opens it.
 */
#include "gesti_prova.h"

#include "catalogo/anagrafiche.h"
#include "core/impostazioni.h"
#include "importazione/smart_logica.h"
#include "listini/profili_fornitori.h"
#include "supporto/ambiente_test.h"
#include "supporto/anagrafiche_prova.h"
#include "supporto/modali.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/marchi.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/dialoghi/modulo.h"
#include "ui/pagine/impostazioni_nuovi.h"
#include "ui/tema/gestore_tema.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <utility>
#include <vector>

namespace {

// These texts are both the labels that clicca looks for and the values that valore() returns, so
// they must match the panel's segments character for character.
const QString NEL_FILE = QStringLiteral("Nel file");
const QString PER_TUTTI = QStringLiteral("Imposta per tutti");
const QString PER_PRODOTTO = QStringLiteral("Imposta per ogni prodotto");

// What the panel asked of the page.
class PaginaFinta : public PaginaNuoviPorta {
public:
    // The overrides that act just count. Tests compare exact totals, so a superfluous rebuild
    // fails a test as surely as a missing one.
    void rifai_tabella_nuovi() override { ++tabella_nuovi; }
    void rifai_tabelle() override { ++tabelle; }
    // Returns whatever the test put in esclusi, standing for the products unticked in the page's
    // table. The panel picks it up in aggiorna_layout(), so changing the set has no effect until
    // that call.
    QSet<int> esclusi_nuovi() const override { return esclusi; }
    void scegli_marchi() override { ++scegli; }
    void azzera_marchi() override { ++azzera; }

    int tabella_nuovi = 0;
    int tabelle = 0;
    int scegli = 0;
    int azzera = 0;
    QSet<int> esclusi;
};

// VAT 4, 10 and 22; categories AN and C; departments AN4 (the only one at 4), AN10, C10, AN22,
// C22.
Anagrafiche negozio() {
    // The three sheets are linked by ID: a department names its VAT row ("v10"), and that row
    // holds the rate (10). Expected menu texts in the tests are built from these rows as "ID ·
    // Descrizione", so editing a row here changes many comparisons.
    Anagrafiche a;
    a.fogli.imposta(
        "Aliquote IVA",
        foglio_anagrafica({"ID", "Descrizione", "Tasso %"},
                          {{"v4", "Minima", 4}, {"v10", "Ridotta", 10}, {"v22", "Ordinaria", 22}}));
    a.fogli.imposta("Categorie", foglio_anagrafica({"ID", "Descrizione"},
                                                   {{"AN", "Alimentari"}, {"C", "Cosmesi"}}));
    // The uneven spread is deliberate input: rate 4 leads to a single department and can be
    // proposed at once, while 10 and 22 each have an AN and a C candidate and need a category or a
    // user's choice.
    a.fogli.imposta("Reparti", foglio_anagrafica({"ID", "Descrizione", "Aliquota IVA"},
                                                 {{"AN4", "Alimentari 4%", "v4"},
                                                  {"AN10", "Alimentari 10%", "v10"},
                                                  {"C10", "Cosmesi 10%", "v10"},
                                                  {"AN22", "Alimentari 22%", "v22"},
                                                  {"C22", "Cosmesi 22%", "v22"}}));
    return a;
}

// Builds one product whose description and barcode derive from idx, so products in a list differ
// as long as their idx does. The VAT rate is text, written as a file might have it ("22%", "4",
// "0.04"), and an empty string means no VAT.
NuovoProdottoSmart nuovo(int idx, const QString& iva, const QString& marchio = {},
                         std::optional<double> prezzo = 2.5) {
    NuovoProdottoSmart p;
    p.idx = idx;
    p.desc = QStringLiteral("Prodotto %1").arg(idx);
    p.barcode = QStringLiteral("80000000000%1").arg(idx);
    p.iva = iva;
    p.marchio = marchio;
    p.prezzo = prezzo;
    p.prezzo_file = prezzo;
    // Tests whether a price is present, not whether it is zero: std::nullopt gives a product
    // without price, while 0.0 would count as priced.
    p.senza_prezzo = !prezzo;
    return p;
}

// Wraps products in a successful analysis that declares a VAT column and, on request, a Tag 1
// column. Department and category columns are not declared, so a test that needs them sets the
// flags on the result before loading it.
AnalisiSmart analisi(std::vector<NuovoProdottoSmart> nuovi, bool ha_marchio = false) {
    AnalisiSmart a;
    a.ok = true;
    a.modo = QStringLiteral("nuovo");
    a.nuovi_prodotti = std::move(nuovi);
    a.ha_iva = true;
    a.ha_marchio = ha_marchio;
    return a;
}

// Clicks a check box on its square (a box stretched by its row is not clickable at its centre).
void spunta(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Reads the entries in menu order, so comparisons check the sorting as well as the content.
QStringList voci(const QComboBox* menu) {
    QStringList v;
    for (int i = 0; i < menu->count(); ++i) {
        v << menu->itemText(i);
    }
    return v;
}

// The VAT map as shown: "IVA {rate}%" → the menu's text, top to bottom.
std::vector<std::pair<QString, QString>> mappa(const SchedaImpostazioniNuovi& s) {
    std::vector<std::pair<QString, QString>> righe;
    // QGridLayout does not lower its row count when rows are emptied, so after a rate is dropped
    // some cells can be null. Those rows are skipped and do not appear as blank pairs.
    for (int r = 0; r < s.griglia_iva->rowCount(); ++r) {
        QLayoutItem* etichetta = s.griglia_iva->itemAtPosition(r, 0);
        QLayoutItem* menu = s.griglia_iva->itemAtPosition(r, 1);
        if (etichetta == nullptr || menu == nullptr) {
            continue;
        }
        righe.emplace_back(qobject_cast<QLabel*>(etichetta->widget())->text(),
                           qobject_cast<QComboBox*>(menu->widget())->currentText());
    }
    return righe;
}

// Finds the menu by the bare rate, such as "22" and not "22%" or "IVA 22%". Returns null when that
// rate has no row at the moment.
Tendina* menu_per(const SchedaImpostazioniNuovi& s, const QString& iva) {
    for (const auto& [r, menu] : s.menu_iva) {
        if (r == iva) {
            return menu;
        }
    }
    return nullptr;
}

// Reads the dynamic property that marks a label's colour role, such as "arancio" or "secondario".
// A widget without the property gives an empty string.
QString ruolo(const QWidget* w) {
    return w->property("ruolo").toString();
}

// What the next message box said, then "OK".
struct BoxVisto {
    QString titolo;
    QString testo;
};
// Arms a one-box reader and returns before any box exists. The handler holds its own shared
// pointer, so the caller can read the texts after the box has closed. If the modal is of another
// type, both texts stay empty and the caller's comparison fails.
void leggi_box(std::shared_ptr<BoxVisto> visto) {
    quando_modale([visto](QWidget* modale) {
        if (auto* box = qobject_cast<DialogoMessaggio*>(modale)) {
            visto->titolo = box->etichetta_titolo->text();
            visto->testo = box->etichetta_testo->text();
        }
        if (QPushButton* p = pulsante_con_testo(modale, QStringLiteral("OK"))) {
            QTest::mouseClick(p, Qt::LeftButton);
        }
    });
}

// Answers the next "[+] Nuovo Tag 1" prompt with a text, or cancels it.
void rispondi_prompt(std::optional<QString> risposta) {
    quando_modale([risposta](QWidget* modale) {
        auto* prompt = qobject_cast<QInputDialog*>(modale);
        // Inside the lambda a failed check marks the test as failed and leaves the handler, not
        // the test function itself.
        QVERIFY(prompt != nullptr);
        // An absent answer cancels the prompt, whereas an empty string would be accepted as typed
        // text.
        if (risposta) {
            prompt->setTextValue(*risposta);
            prompt->accept();
        } else {
            prompt->reject();
        }
    });
}

} // namespace

// Qt Test runs the private slots as tests, except the reserved names: initTestCase runs once at
// the start, init and cleanup run around each test, and a slot ending in _data supplies rows to
// its namesake.
class TestImpostazioniNuovi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        // A fixed theme and a scale of 1.0 give pixel comparisons, such as the menu width of 240,
        // the same basis in each run.
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    // Order matters here: the data folder comes before the registries are published, and page and
    // logic exist before the panel, whose constructor takes both by reference. The panel must be
    // shown, because isVisible() is false for any child of a hidden window and the visibility
    // checks would then be meaningless.
    void init() {
        ripristina_stato_condiviso();
        dati_ = std::make_unique<CartellaDatiTemporanea>();
        pubblica_anagrafiche(negozio());
        pagina_ = std::make_unique<PaginaFinta>();
        logica_ = std::make_unique<LogicaSmart>();
        scheda_ = std::make_unique<SchedaImpostazioniNuovi>(*logica_, *pagina_);
        scheda_->resize(1100, 900);
        scheda_->show();
    }

    void cleanup() {
        // A handler still waiting means that an expected dialog never opened, so the test fails
        // here even if its own checks passed.
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        // The panel goes first because it was built on references to the logic and the page.
        scheda_.reset();
        logica_.reset();
        pagina_.reset();
        // Objects released with deleteLater() are destroyed when this event is delivered. Forcing
        // it here removes them before the shared state is restored and the data folder disappears.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
        dati_.reset();
    }

    // No department column, rates 4, 10 and 22: the department comes from the file through
    // one menu per rate; unticking every product at 4 drops that row and only that one.
    void mappaIvaUnaRigaPerAliquota() {
        // Four products but three rates: "4" and "0.04" are the same rate, so products 2 and 4
        // share the 4% row, and "22%" is read as 22.
        prendi(analisi({nuovo(1, "22%"), nuovo(2, "4"), nuovo(3, "10"), nuovo(4, "0.04")}));
        SchedaImpostazioniNuovi& s = *scheda_;
        QCOMPARE(s.seg_reparto->valore(), NEL_FILE);
        QVERIFY(!s.reparto_manuale);
        // Preparing the panel must not by itself ask the page to rebuild its table.
        QCOMPARE(pagina_->tabella_nuovi, 0);
        QVERIFY(s.box_iva->isVisible());
        QVERIFY(!s.menu_reparto->isVisible());
        QVERIFY(!s.lbl_reparto_file->isVisible());
        QVERIFY(!s.lbl_reparto_assente->isVisible());
        // A rate with one department gets it; the others wait for the user.
        QCOMPARE(mappa(s),
                 (std::vector<std::pair<QString, QString>>{{"IVA 4%", "AN4 · Alimentari 4%"},
                                                           {"IVA 10%", "Scegli..."},
                                                           {"IVA 22%", "Scegli..."}}));
        // Departments at the menu's own rate come first, then the others. Within each group they
        // follow text order, which is why AN10 precedes AN4 although the sheet lists them the
        // other way round.
        QCOMPARE(
            voci(menu_per(s, "22")),
            (QStringList{"Scegli...", "AN22 · Alimentari 22%", "C22 · Cosmesi 22%",
                         "AN10 · Alimentari 10%", "AN4 · Alimentari 4%", "C10 · Cosmesi 10%"}));
        QCOMPARE(menu_per(s, "4")->width(), 240);

        scegli(menu_per(s, "10"), "C10 · Cosmesi 10%");
        scegli(menu_per(s, "22"), "AN22 · Alimentari 22%");
        // Both products at 4% are left out; with just one of them excluded the rate would still be
        // in use and its row would have to stay.
        pagina_->esclusi = {2, 4};
        s.aggiorna_layout();
        QCOMPARE(logica_->fuori_caricamento, (QSet<int>{2, 4}));
        const std::vector<std::pair<QString, QString>> senza_4{
            {"IVA 10%", "C10 · Cosmesi 10%"}, {"IVA 22%", "AN22 · Alimentari 22%"}};
        QCOMPARE(mappa(s), senza_4);
        // The choices carry the bare rate as key ("10"), not the label shown in the grid, and a
        // rate without a row contributes nothing.
        QCOMPARE(s.scelte().mappa_iva,
                 (std::vector<std::pair<QString, QString>>{{"10", "C10 · Cosmesi 10%"},
                                                           {"22", "AN22 · Alimentari 22%"}}));

        // Ticked again: the row comes back with the proposal, the others stay.
        pagina_->esclusi.clear();
        s.aggiorna_layout();
        QCOMPARE(mappa(s).front(), (std::pair<QString, QString>{"IVA 4%", "AN4 · Alimentari 4%"}));
        QCOMPARE(mappa(s).size(), std::size_t{3});

        // A new analysis forgets the map.
        prendi(analisi({nuovo(1, "22"), nuovo(2, "22")}));
        QCOMPARE(s.seg_reparto->valore(), PER_TUTTI);
        QVERIFY(!s.box_iva->isVisible());
        QVERIFY(s.scelte().mappa_iva.empty());
    }

    // A new category for all brings its proposals to the rates the user never set; a
    // department the user chose stays. A department chosen for all selects its category.
    void categoriaPerTuttiRiproponeSoloLeAliquoteNonToccate() {
        prendi(analisi({nuovo(1, "4"), nuovo(2, "10"), nuovo(3, "22")}));
        SchedaImpostazioniNuovi& s = *scheda_;
        QCOMPARE(s.seg_categoria->valore(), PER_TUTTI);
        QVERIFY(!s.seg_categoria->pulsanti[0]->isEnabled());
        // This pick marks rate 22 as the user's. From here on a change of category may alter the
        // row for 10 but not this one.
        scegli(menu_per(s, "22"), "AN22 · Alimentari 22%");
        // With category C, rate 10 resolves to C10. Rate 4 keeps AN4, its sole department,
        // although that one belongs to AN, and 22 keeps the user's AN22 where the proposal would
        // have been C22.
        scegli(s.menu_categoria, "C · Cosmesi");
        QCOMPARE(mappa(s),
                 (std::vector<std::pair<QString, QString>>{{"IVA 4%", "AN4 · Alimentari 4%"},
                                                           {"IVA 10%", "C10 · Cosmesi 10%"},
                                                           {"IVA 22%", "AN22 · Alimentari 22%"}}));
        // Going back to AN turns 10 into AN10: a value that was merely proposed stays replaceable,
        // even after an earlier proposal filled it.
        scegli(s.menu_categoria, "AN · Alimentari");
        QCOMPARE(mappa(s)[1].second, QStringLiteral("AN10 · Alimentari 10%"));
        QCOMPARE(mappa(s)[2].second, QStringLiteral("AN22 · Alimentari 22%"));

        clicca(s.seg_reparto, PER_TUTTI);
        QVERIFY(s.menu_reparto->isVisible());
        QVERIFY(!s.box_iva->isVisible());
        scegli(s.menu_reparto, "C22 · Cosmesi 22%");
        QCOMPARE(s.menu_categoria->currentText(), QStringLiteral("C · Cosmesi"));
        // Not while the category is not one for all.
        clicca(s.seg_categoria, PER_PRODOTTO);
        scegli(s.menu_reparto, "AN10 · Alimentari 10%");
        QCOMPARE(s.menu_categoria->currentText(), QStringLiteral("C · Cosmesi"));
    }

    // Covers the three shapes the Tag 1 data can take: no column, a column with one value, and a
    // column with several. The same panel is reloaded each time, so it also checks that rows shown
    // for one shape are hidden for the next.
    void marchioDaColonnaOPerTutti() {
        SchedaImpostazioniNuovi& s = *scheda_;
        // No Tag 1 column: "Nel file" is off with the arrow pointer and clicking it does
        // nothing.
        prendi(analisi({nuovo(1, "22"), nuovo(2, "22")}));
        QCOMPARE(s.seg_marchio->valore(), PER_TUTTI);
        QVERIFY(!s.seg_marchio->pulsanti[0]->isEnabled());
        QCOMPARE(s.seg_marchio->pulsanti[0]->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(s.seg_marchio->pulsanti[2]->cursor().shape(), Qt::PointingHandCursor);
        clicca(s.seg_marchio, NEL_FILE);
        QCOMPARE(s.seg_marchio->valore(), PER_TUTTI);
        QVERIFY(s.menu_marchio->isVisible());
        QVERIFY(!s.riga_scelta->isVisible());
        QVERIFY(!s.riga_esclusione->isVisible());
        QVERIFY(!s.lbl_marchio_file->isVisible());

        // One value in every row, written two ways: its most frequent form.
        const struct {
            QStringList marchi;
            // Case and outer spaces do not make a new value, so the four spellings count as one.
            // "ACME" occurs twice and the others once, hence the label. An empty text and a lone
            // space likewise merge into the entry without a brand.
            QString atteso;
        } casi[] = {{{"Acme", "ACME", "acme ", "ACME"}, "Nel file: ACME"},
                    {{"", " "}, "Nel file: (senza marchio)"}};
        for (const auto& c : casi) {
            std::vector<NuovoProdottoSmart> nuovi;
            for (int i = 0; i < c.marchi.size(); ++i) {
                nuovi.push_back(nuovo(i + 1, "22", c.marchi[i]));
            }
            prendi(analisi(nuovi, true));
            QCOMPARE(s.seg_marchio->valore(), NEL_FILE);
            QVERIFY(s.seg_marchio->pulsanti[0]->isEnabled());
            QVERIFY(s.lbl_marchio_file->isVisible());
            QCOMPARE(s.lbl_marchio_file->text(), c.atteso);
            QVERIFY(!s.menu_marchio->isVisible());
            QVERIFY(!s.riga_scelta->isVisible());
            QVERIFY(!s.riga_esclusione->isVisible());
        }

        // Two values: which to import is asked of the page, in "Nel file" only.
        prendi(analisi({nuovo(1, "22", "Acme"), nuovo(2, "22", "Bio")}, true));
        QVERIFY(!s.lbl_marchio_file->isVisible());
        QVERIFY(s.riga_scelta->isVisible());
        QVERIFY(s.riga_esclusione->isVisible());
        QCOMPARE(s.titolo_scelta->text(),
                 QStringLiteral("Quali %1 importare").arg(etichetta_tag_impostazione(1)));
        QTest::mouseClick(s.btn_scegli_marchi, Qt::LeftButton);
        QTest::mouseClick(s.btn_tutti, Qt::LeftButton);
        QCOMPARE(pagina_->scegli, 1);
        QCOMPARE(pagina_->azzera, 1);
        // The chosen values are stored in normalised form, so "acme" stands for the file's "Acme".
        // The label does not follow a change made directly in the logic until it is refreshed.
        logica_->marchi_scelti = QSet<QString>{"acme"};
        s.aggiorna_etichette_marchi();
        QCOMPARE(s.lbl_scelti->text(), QStringLiteral("1 scelto"));
        QCOMPARE(ruolo(s.lbl_scelti), QStringLiteral("arancio"));
        // With one value for all there is no import choice to make, so that row hides, but leaving
        // products out by their original value still makes sense and its row remains.
        clicca(s.seg_marchio, PER_TUTTI);
        QVERIFY(!s.riga_scelta->isVisible());
        QVERIFY(s.riga_esclusione->isVisible());
        QVERIFY(s.menu_marchio->isVisible());
    }

    // Rates 22 and 10 (this one only on a product without barcode) and a product without
    // VAT: ticking "Senza barcode" leaves one rate and a product without VAT, so "Nel file"
    // is blocked for the department.
    void modoRepartoScelto_data() {
        QTest::addColumn<bool>("a_mano");
        QTest::newRow("dal programma") << false;
        QTest::newRow("a mano") << true;
    }
    // Runs once per data row: the same steps with the mode picked by the program and then by the
    // user, which should differ in whether the mode returns to the file at the end.
    void modoRepartoScelto() {
        QFETCH(bool, a_mano);
        auto senza_barcode = nuovo(2, "10");
        senza_barcode.barcode.clear();
        prendi(analisi({nuovo(1, "22"), senza_barcode, nuovo(3, "")}));
        SchedaImpostazioniNuovi& s = *scheda_;
        QCOMPARE(s.seg_reparto->valore(), NEL_FILE);
        // Leaving the mode and coming back ends on the same segment, so the one thing that changes
        // is the flag saying the user chose it.
        if (a_mano) {
            clicca(s.seg_reparto, PER_PRODOTTO);
            clicca(s.seg_reparto, NEL_FILE);
        }
        QCOMPARE(s.reparto_manuale, a_mano);

        // Excluding products without barcode removes product 2 and with it rate 10. What remains
        // is 22 and a product with no VAT, which a map by rate cannot serve.
        spunta(s.chk_barcode);
        QVERIFY(logica_->escludi_barcode);
        QCOMPARE(pagina_->tabella_nuovi, 1);
        // Blocked: moved to one for all whoever chose it, and the change is not the user's.
        QVERIFY(!s.seg_reparto->pulsanti[0]->isEnabled());
        QCOMPARE(s.seg_reparto->valore(), PER_TUTTI);
        QCOMPARE(s.reparto_manuale, a_mano);
        QVERIFY(s.menu_reparto->isVisible());

        // Two rates again: only a mode the user never chose goes back to the file.
        spunta(s.chk_barcode);
        QCOMPARE(pagina_->tabella_nuovi, 2);
        QVERIFY(s.seg_reparto->pulsanti[0]->isEnabled());
        QCOMPARE(s.seg_reparto->valore(), a_mano ? PER_TUTTI : NEL_FILE);
        QCOMPARE(s.box_iva->isVisible(), !a_mano);

        // A later analysis starts over.
        prendi(analisi({nuovo(1, "22"), nuovo(2, "10")}));
        QVERIFY(!s.reparto_manuale);
        QCOMPARE(s.seg_reparto->valore(), NEL_FILE);
    }

    // With a department column in the file the mode is "Nel file" even though the product has no
    // VAT, and no map by rate is shown because the department is read directly. The category
    // behaves alike until the user switches it to one for all.
    void repartoDalFileOAssente() {
        SchedaImpostazioniNuovi& s = *scheda_;
        AnalisiSmart a = analisi({nuovo(1, "")});
        a.ha_reparto = true;
        a.ha_categoria = true;
        prendi(a);
        QCOMPARE(s.seg_reparto->valore(), NEL_FILE);
        QCOMPARE(s.seg_categoria->valore(), NEL_FILE);
        QVERIFY(s.lbl_reparto_file->isVisible());
        QVERIFY(!s.box_iva->isVisible());
        QVERIFY(s.lbl_categoria_file->isVisible());
        QVERIFY(!s.lbl_categoria_assente->isVisible());
        QVERIFY(!s.menu_categoria->isVisible());
        clicca(s.seg_categoria, PER_TUTTI);
        QVERIFY(s.menu_categoria->isVisible());
        QVERIFY(!s.lbl_categoria_file->isVisible());
    }

    // The box, unticked by the user, stays unticked while it shows; hidden and shown again it
    // comes back ticked.
    void caratteriNonStampabili() {
        auto strano = nuovo(2, "22");
        // The curly quotes are the characters to be found. Product 1 has none, so the message must
        // count one product.
        strano.desc = QStringLiteral("Crema “mani”");
        prendi(analisi({nuovo(1, "22"), strano}));
        SchedaImpostazioniNuovi& s = *scheda_;
        // Loading the analysis does not look for these characters; the box appears after the first
        // aggiorna_caratteri().
        QVERIFY(!s.chk_caratteri->isVisible());
        QVERIFY(!s.caratteri_visibili);

        s.aggiorna_caratteri({});
        QVERIFY(s.caratteri_visibili);
        QVERIFY(s.chk_caratteri->isVisible());
        QVERIFY(s.chk_caratteri->isChecked());
        QVERIFY(s.riga_caratteri->isVisible());
        QVERIFY(s.riga_caratteri->text().startsWith(QStringLiteral("Trovati in 1 ")));
        QVERIFY(s.riga_caratteri->text().contains(QStringLiteral("“")));
        QVERIFY(s.rimuovi_caratteri());

        spunta(s.chk_caratteri);
        // A refresh while the box is showing must respect the user's untick and not restore the
        // default.
        s.aggiorna_caratteri({});
        QVERIFY(!s.chk_caratteri->isChecked());
        QVERIFY(!s.rimuovi_caratteri());

        // The argument holds the idx of products left out. Without product 2 no odd character
        // remains, so box and message hide; the next call with an empty set shows them again and
        // the earlier untick is forgotten.
        s.aggiorna_caratteri({2});
        QVERIFY(!s.caratteri_visibili);
        QVERIFY(!s.chk_caratteri->isVisible());
        QVERIFY(!s.riga_caratteri->isVisible());
        s.aggiorna_caratteri({});
        QVERIFY(s.chk_caratteri->isChecked());
        QVERIFY(s.rimuovi_caratteri());
    }

    // A supplier proposed from the file name shows its prefix but not its presets; typing a
    // supplier applies them.
    void fornitoreEProfilo() {
        // The profile is stored under the lower-case key "bioverde" while its display name is
        // "BioVerde". The ID option is switched on because the prefix row depends on it.
        aggiorna_config([](Config& c) {
            c["gestione_id"] = true;
            profili_fornitori(c)["bioverde"] = Json{{"nome", "BioVerde"},
                                                    {"prefisso", "BV"},
                                                    {"categoria", "Cosmesi"},
                                                    {"marchio_default", "Verdì"}};
        });
        modifica_dati_master([](DatiMaster& d) { d.marchi_esistenti = {"Acme", "Zeta"}; });
        // The file name contains the supplier's name, which is enough to propose it. The checks
        // below show that the profile's category and brand are not applied at this stage: the
        // brand is the first known value and the category is still to be chosen.
        prendi(analisi({nuovo(1, "22"), nuovo(2, "22")}),
               QStringLiteral("Listino BioVerde 2026.xlsx"));
        SchedaImpostazioniNuovi& s = *scheda_;
        QCOMPARE(s.menu_fornitore->currentText(), QStringLiteral("BioVerde"));
        QVERIFY(s.riga_prefisso->isVisible());
        QCOMPARE(s.lbl_prefisso->text(), QStringLiteral("BV"));
        QCOMPARE(voci(s.menu_marchio), (QStringList{"[+] Nuovo Tag 1", "Acme", "Zeta"}));
        QCOMPARE(s.menu_marchio->currentText(), QStringLiteral("Acme"));
        QCOMPARE(s.menu_categoria->currentText(), QStringLiteral("Scegli..."));

        s.menu_fornitore->lineEdit()->clear();
        QCOMPARE(s.lbl_prefisso->text(), QStringLiteral("—"));
        // A leading space and lower case still match the profile. The keys arrive one at a time,
        // so partial names pass through the field before the last letter completes the match.
        QTest::keyClicks(s.menu_fornitore->lineEdit(), QStringLiteral(" bioverde"));
        QCOMPARE(s.lbl_prefisso->text(), QStringLiteral("BV"));
        // "Verdì" is not among the known values, so it is inserted right after the entry that
        // creates a new one, and it becomes the selection.
        QCOMPARE(voci(s.menu_marchio), (QStringList{"[+] Nuovo Tag 1", "Verdì", "Acme", "Zeta"}));
        QCOMPARE(s.menu_marchio->currentText(), QStringLiteral("Verdì"));
        QCOMPARE(s.menu_categoria->currentText(), QStringLiteral("C · Cosmesi"));
        // Without a Tag 1 column the profile has no import choice to change, so the page is not
        // asked to rebuild its tables.
        QCOMPARE(pagina_->tabelle, 0);

        clicca(s.seg_prefisso, QStringLiteral("Scrivilo"));
        QVERIFY(s.campo_prefisso->isVisible());
        QVERIFY(!s.lbl_prefisso->isVisible());
        QTest::keyClicks(s.campo_prefisso, QStringLiteral("BX "));

        // "[+] Nuovo Tag 1" cancelled: the first known value.
        rispondi_prompt(std::nullopt);
        scegli(s.menu_marchio, NUOVO_MARCHIO);
        QCOMPARE(s.menu_marchio->currentText(), QStringLiteral("Acme"));
        // A typed value goes second, selected and remembered.
        rispondi_prompt(QStringLiteral("  Solare "));
        scegli(s.menu_marchio, NUOVO_MARCHIO);
        QCOMPARE(s.menu_marchio->itemText(1), QStringLiteral("Solare"));
        QCOMPARE(s.menu_marchio->currentText(), QStringLiteral("Solare"));
        QVERIFY(dati_master()->marchi_esistenti.contains(QStringLiteral("Solare")));

        // The choices return supplier and prefix exactly as typed, spaces included, so whoever
        // uses them has to do the trimming. The multiplier is a present but empty text, which
        // differs from an absent one.
        const ScelteNuovi c = s.scelte();
        QCOMPARE(c.fornitore, QStringLiteral(" bioverde"));
        QCOMPARE(c.modo_prefisso, QStringLiteral("Scrivilo"));
        QCOMPARE(c.prefisso, QStringLiteral("BX "));
        QCOMPARE(c.modo_r, PER_TUTTI);
        QCOMPARE(c.modo_c, PER_TUTTI);
        QCOMPARE(c.modo_m, PER_TUTTI);
        QCOMPARE(c.reparto, QStringLiteral("Scegli..."));
        QCOMPARE(c.categoria, QStringLiteral("C · Cosmesi"));
        QCOMPARE(c.marchio, QStringLiteral("Solare"));
        QCOMPARE(c.molt_testo, std::optional<QString>(QString()));
        QCOMPARE(c.modo_prezzo, QStringLiteral("Moltiplicatore"));

        // With "Gestione ID" off the prefix row is hidden.
        aggiorna_config([](Config& c) { c["gestione_id"] = false; });
        prendi(analisi({nuovo(1, "22")}));
        QVERIFY(!s.riga_prefisso->isVisible());
        QCOMPARE(s.scelte().modo_prefisso, PREFISSO_COME_FORNITORE);
        QVERIFY(s.scelte().prefisso.isEmpty());
    }

    // With a Tag 1 column a supplier's listed values become the import's choice.
    void fornitoreConMarchiInclusi() {
        // The listed "ACME " differs from the file's "Acme" in case and in a trailing space, so
        // the match works on normalised values alone.
        aggiorna_config([](Config& c) {
            profili_fornitori(c)["bioverde"] =
                Json{{"nome", "BioVerde"}, {"marchi_inclusi", Json::array({"ACME ", "Bio"})}};
        });
        prendi(
            analisi({nuovo(1, "22", "Acme"), nuovo(2, "22", "Bio"), nuovo(3, "22", "Zeta")}, true));
        SchedaImpostazioniNuovi& s = *scheda_;
        // Setting the text has the same effect as typing it. Acme and Bio are selected, Zeta is
        // not, hence "2 scelti", and the whole profile costs the page a single rebuild.
        s.menu_fornitore->setEditText(QStringLiteral("BioVerde"));
        QCOMPARE(logica_->marchi_scelti,
                 std::optional<QSet<QString>>(
                     QSet<QString>{norm_marchio(Valore("Acme")), norm_marchio(Valore("Bio"))}));
        QCOMPARE(s.lbl_scelti->text(), QStringLiteral("2 scelti"));
        QCOMPARE(pagina_->tabelle, 1);
    }

    // With no known brands the menu holds just the command entry, so a cancelled prompt has no
    // first known value to fall back on and the selection stays at index 0. The supplier menu
    // offers one empty entry.
    void menuSenzaValoriNoti() {
        prendi(analisi({nuovo(1, "22")}));
        SchedaImpostazioniNuovi& s = *scheda_;
        QCOMPARE(voci(s.menu_marchio), QStringList{NUOVO_MARCHIO});
        rispondi_prompt(std::nullopt);
        scegli(s.menu_marchio, NUOVO_MARCHIO);
        QCOMPARE(s.menu_marchio->currentIndex(), 0);
        QCOMPARE(voci(s.menu_fornitore), QStringList{QString()});
    }

    // Every value but one left out: only its products stay, the label turns orange.
    void esclusioneValoriTag() {
        // Four products with three distinct values; Acme appears twice, so the final list also
        // shows that exclusion works by value and keeps both of its products.
        prendi(analisi({nuovo(1, "22", "Acme"), nuovo(2, "22", "Bio"), nuovo(3, "22", "Zeta"),
                        nuovo(4, "22", "Acme")},
                       true));
        SchedaImpostazioniNuovi& s = *scheda_;
        const QString tag = etichetta_tag_impostazione(1);
        QCOMPARE(s.titolo_esclusione->text(), QStringLiteral("Escludi ") + tag);
        QCOMPARE(s.lbl_esclusi->text(), QStringLiteral("Nessuno"));
        QVERIFY(!s.btn_nessuno->isVisible());

        quando_modale([tag](QWidget* modale) {
            auto* d = qobject_cast<DialogoMarchi*>(modale);
            QVERIFY(d != nullptr);
            QCOMPARE(d->windowTitle(), tag + QStringLiteral(" da non aggiungere"));
            QCOMPARE(d->aiuto->text(), QStringLiteral("Spunta i %1 da non aggiungere. Quelli con "
                                                      "☑ restano fuori da questo caricamento.")
                                           .arg(tag));
            // In this dialog a tick means left out, so Bio and Zeta are ticked and Acme is
            // explicitly cleared, whatever state the rows opened in.
            for (int r = 0; r < d->tabella->modello->rowCount(); ++r) {
                d->tabella->modello->imposta_spunta(r, d->tabella->modello->testo(r, 0) !=
                                                           QStringLiteral("Acme"));
            }
            QTest::mouseClick(d->btn_ok, Qt::LeftButton);
        });
        QTest::mouseClick(s.btn_scegli_esclusi, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        // The excluded values are kept normalised, in lower case, while the remaining products
        // below still carry the spelling of the file.
        QCOMPARE(logica_->esclusi_tag, (QSet<QString>{"bio", "zeta"}));
        QCOMPARE(s.lbl_esclusi->text(), QStringLiteral("2 esclusi"));
        QCOMPARE(ruolo(s.lbl_esclusi), QStringLiteral("arancio"));
        QVERIFY(s.btn_nessuno->isVisible());
        QCOMPARE(pagina_->tabella_nuovi, 1);
        QStringList restano;
        for (const NuovoProdottoSmart* p : logica_->nuovi_visibili()) {
            restano << p->marchio;
        }
        QCOMPARE(restano, (QStringList{"Acme", "Acme"}));
        QVERIFY(s.righe_escluse->isVisible());
        QCOMPARE(s.righe_escluse->text(), logica_->testo_righe_escluse());

        // Clearing goes straight through the button without a dialog. It is a second change to the
        // visible products, so the page's counter reaches 2.
        QTest::mouseClick(s.btn_nessuno, Qt::LeftButton);
        QVERIFY(logica_->esclusi_tag.isEmpty());
        QCOMPARE(s.lbl_esclusi->text(), QStringLiteral("Nessuno"));
        QCOMPARE(ruolo(s.lbl_esclusi), QStringLiteral("secondario"));
        QVERIFY(!s.btn_nessuno->isVisible());
        QVERIFY(!s.righe_escluse->isVisible());
        QCOMPARE(pagina_->tabella_nuovi, 2);
    }

    // When there are not at least two values to choose from, the panel explains why in a message
    // box and excludes nothing. The first case is decided by the missing column, although the
    // products do carry a brand; in the second, "Acme" and "acme" count as one value.
    void esclusioneSenzaValoriDaScegliere() {
        const QString tag = etichetta_tag_impostazione(1);
        const struct {
            bool ha_marchio;
            QString testo;
        } casi[] = {{false, QStringLiteral("In questo file non c'è una colonna %1.").arg(tag)},
                    {true, QStringLiteral("In questo file c'è un solo valore di %1.").arg(tag)}};
        for (const auto& c : casi) {
            prendi(analisi({nuovo(1, "22", "Acme"), nuovo(2, "22", "acme")}, c.ha_marchio));
            auto visto = std::make_shared<BoxVisto>();
            // Armed before the call, which does not return until the box has been closed.
            leggi_box(visto);
            scheda_->scegli_tag_da_escludere();
            QCOMPARE(visto->titolo, QStringLiteral("Escludi ") + tag);
            QCOMPARE(visto->testo, c.testo);
            QVERIFY(logica_->esclusi_tag.isEmpty());
        }
    }

    // "Margine %" and 50: the import computes the missing sale price from the cost; the
    // direction follows the rounding step.
    void opzioniDiPrezzo() {
        // Product 2 has a cost of 10 and no sale price, so it is the one whose price the margin
        // can fill in.
        auto da_costo = nuovo(2, "22", {}, std::nullopt);
        da_costo.costo = 10.0;
        prendi(analisi({nuovo(1, "22"), da_costo}));
        SchedaImpostazioniNuovi& s = *scheda_;
        QVERIFY(!s.altre_opzioni->aperta());
        s.altre_opzioni->imposta_aperta(true, false);
        QVERIFY(!s.seg_direzione->isEnabled());
        // Restarts the count so that the total checked below covers the calculation steps alone.
        pagina_->tabella_nuovi = 0;

        clicca(s.seg_calcolo, QStringLiteral("Margine %"));
        QTest::keyClicks(s.campo_molt, QStringLiteral("50"));
        QCOMPARE(logica_->molt_modo, QStringLiteral("margine"));
        QCOMPARE(logica_->molt_testo, QStringLiteral("50"));
        QCOMPARE(s.esempio->text(),
                 QStringLiteral("Esempio: costo 10 €, margine 50% → vendita 20,00 €."));
        // A margin is a share of the sale price: 10 / (1 - 0.50) = 20. Treated as a markup on the
        // cost, 50 would give 15.
        QCOMPARE(logica_->prodotto_per_idx(2)->prezzo, std::optional<double>(20.0));
        // Three requests: one for the change of calculation and one for each of the two typed
        // digits.
        QCOMPARE(pagina_->tabella_nuovi, 3);

        // The direction is off without a rounding step: clicking it does nothing.
        clicca(s.seg_direzione, QStringLiteral("Per eccesso"));
        QCOMPARE(s.seg_direzione->valore(), QStringLiteral("Variabile"));
        clicca(s.seg_arrotondamento, QStringLiteral(",5"));
        QVERIFY(s.seg_direzione->isEnabled());
        QCOMPARE(logica_->arrotondamento, std::optional<QString>(QStringLiteral(",5")));
        clicca(s.seg_direzione, QStringLiteral("Per eccesso"));
        QCOMPARE(logica_->arrotondamento_modo, QStringLiteral("eccesso"));
        // Removing the step stores no rounding at all, an empty optional and not a text, and turns
        // the direction off again.
        clicca(s.seg_arrotondamento, QStringLiteral("Nessuno"));
        QVERIFY(!s.seg_direzione->isEnabled());
        QVERIFY(!logica_->arrotondamento.has_value());

        const ScelteNuovi c = s.scelte();
        QCOMPARE(c.molt_testo, std::optional<QString>(QStringLiteral("50")));
        QCOMPARE(c.modo_prezzo, QStringLiteral("Margine %"));

        // The next analysis starts from the multiplier the user accepted for it, closed.
        logica_->azzera(QStringLiteral("listino.xlsx"));
        QVERIFY(logica_->applica_analisi(analisi({nuovo(1, "22")})));
        logica_->molt_testo = QStringLiteral("2");
        scheda_->prepara();
        QCOMPARE(s.seg_calcolo->valore(), QStringLiteral("Moltiplicatore"));
        QCOMPARE(s.campo_molt->text(), QStringLiteral("2"));
        QCOMPARE(s.seg_arrotondamento->valore(), QStringLiteral("Nessuno"));
        QCOMPARE(s.seg_direzione->valore(), QStringLiteral("Variabile"));
        QVERIFY(!s.seg_direzione->isEnabled());
        QVERIFY(!s.altre_opzioni->aperta());
        // Resetting the widgets must not write back over the logic: the accepted multiplier is
        // still there after the field has been filled.
        QCOMPARE(logica_->molt_testo, QStringLiteral("2"));
    }

    // Notes one per line; the variants option set from the analysis without asking a
    // rebuild, toggled by hand through the import.
    void noteEVarianti() {
        auto a = analisi({nuovo(1, "22"), nuovo(2, "22")});
        // Both products share the base name "Maglia" and differ by colour, "Rosso" for product 1
        // and "Blu" for product 2. The description starts as base plus value, which is the state
        // that active variants stand for.
        for (NuovoProdottoSmart& p : a.nuovi_prodotti) {
            p.desc_base = QStringLiteral("Maglia");
            p.valori_varianti = {p.idx == 1 ? QStringLiteral("Rosso") : QStringLiteral("Blu")};
            p.desc = QStringLiteral("Maglia ") + p.valori_varianti.front();
        }
        a.varianti = {{3, QStringLiteral("Colore")}};
        a.varianti_attive = true;
        a.note = {QStringLiteral("Prima nota"), QStringLiteral("Seconda nota")};
        prendi(a);
        SchedaImpostazioniNuovi& s = *scheda_;
        QVERIFY(s.note->isVisible());
        QCOMPARE(s.note->text(), QStringLiteral("→ Prima nota\n→ Seconda nota"));
        QVERIFY(s.chk_varianti->isVisible());
        QCOMPARE(s.chk_varianti->text(),
                 QStringLiteral("Aggiungi «Colore» al nome dei prodotti con lo stesso nome"));
        QVERIFY(s.chk_varianti->isChecked());
        // Ticking the box from code while the panel is prepared must not be taken for a user's
        // action, so no rebuild is requested.
        QCOMPARE(pagina_->tabella_nuovi, 0);

        // The untick goes through the logic, which takes the description back from "Maglia Rosso"
        // to the shared "Maglia" and asks the page for one rebuild.
        spunta(s.chk_varianti);
        QVERIFY(!logica_->a.varianti_attive);
        QCOMPARE(logica_->prodotto_per_idx(1)->desc, QStringLiteral("Maglia"));
        QCOMPARE(pagina_->tabella_nuovi, 1);

        prendi(analisi({nuovo(1, "22")}));
        QVERIFY(!s.note->isVisible());
        QVERIFY(!s.chk_varianti->isVisible());
    }

private:
    // Loads an analysis as a new import. The reset comes first so that nothing of the previous one
    // survives, and the panel is prepared last because it reads the logic's state. The file name
    // matters when a supplier is to be recognised in it. Called several times in one test, it
    // reuses the same panel.
    void prendi(const AnalisiSmart& a, const QString& nome_file = QStringLiteral("listino.xlsx")) {
        logica_->azzera(nome_file);
        QVERIFY(logica_->applica_analisi(a));
        scheda_->prepara();
    }

    // Members are destroyed in reverse order of declaration, so the panel goes before the logic
    // and page it refers to, and the data folder goes last, as in cleanup().
    std::unique_ptr<CartellaDatiTemporanea> dati_;
    std::unique_ptr<PaginaFinta> pagina_;
    std::unique_ptr<LogicaSmart> logica_;
    std::unique_ptr<SchedaImpostazioniNuovi> scheda_;
};

// Generates main() with the application object that widgets need. The moc output is included after
// the class because a Q_OBJECT class defined in a source file has its meta-object code compiled in
// that same unit.
QTEST_MAIN(TestImpostazioniNuovi)
#include "test_impostazioni_nuovi.moc"
