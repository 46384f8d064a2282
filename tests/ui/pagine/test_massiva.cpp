/*
 * Clicks through the mass-edit page, which changes many products at once, either one group at a
 * time or from a file of texts matched by barcode. The page has no products of its own: it works
 * on the records loaded by the editor page, so init() opens the editor first and the tests read
 * the results from editor_->logica. Edits stay pending there and are not written to the workbook
 * by these tests. Answers to questions and prompts are prepared before the click or menu choice
 * that needs them.
 */
#include "flussi_prova.h"
#include "gesti_prova.h"

#include "catalogo/analisi_cartella.h"
#include "catalogo/prodotti_master.h"
#include "core/impostazioni.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "prodotti/massiva.h"
#include "supporto/anagrafiche_prova.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/tabella.h"
#include "ui/componenti/trascina.h"
#include "ui/dialoghi/modulo.h"
#include "ui/pagine/editor.h"
#include "ui/pagine/massiva.h"

#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QTableView>

#include <memory>
#include <optional>

namespace {

// One product to write in the test workbook. It is filled with braces in field order; barcode2
// comes last and has a default, so a product with one barcode can leave it out.
struct ProdottoMassivaProva {
    QString id;
    QString desc;
    QString reparto;
    QString marchio;
    Valore prezzo;
    QString barcode1;
    QString barcode2 = {};
};

// Writes the products from row 2 on, under the titles. Only the columns that the mass-edit tests
// use are filled.
void scrivi_prodotti_massiva_prova(const QString& percorso,
                                   const std::vector<ProdottoMassivaProva>& prodotti) {
    Libro wb = nuovo_libro({QStringLiteral("Prodotti")});
    Foglio& ws = wb.foglio(0);
    const QStringList titoli = intestazione_prodotti();
    // The list of titles counts from 0 and the sheet columns from 1, hence c + 1.
    for (int c = 0; c < titoli.size(); ++c) {
        ws.imposta(1, c + 1, titoli[c]);
    }
    int r = 2;
    for (const ProdottoMassivaProva& p : prodotti) {
        ws.imposta(r, COL_ID, p.id);
        ws.imposta(r, COL_DESCRIZIONE, p.desc);
        ws.imposta(r, COL_REPARTO, p.reparto);
        ws.imposta(r, COL_PREZZO_BASE, p.prezzo);
        // Barcodes are written as text, so "0800100" keeps its leading zero. testi_da_file()
        // depends on that, since it expects "800100" to match nothing.
        ws.imposta_testo(r, COL_BARCODE, p.barcode1);
        ws.imposta_testo(r, COL_BARCODE + 1, p.barcode2);
        // The brand is kept in the column of tag 1, and init() names that tag "Marchio". This is
        // why the page shows the brand axis as "Tag 1 · Marchio".
        ws.imposta(r, col_tag(1), p.marchio);
        ++r;
    }
    QDir().mkpath(QFileInfo(percorso).path());
    wb.scrivi_su(percorso);
}

// A workbook of texts: `righe` from sheet row `prima` (empty values leave their cells empty).
void scrivi_testi_massiva_prova(const QString& percorso, const std::vector<QStringList>& righe,
                                int prima = 1) {
    // The first list goes to sheet row `prima`, so prima = 2 leaves row 1 empty. Values are
    // written as text, and an empty one writes no cell, which keeps it apart from a cell holding
    // an empty text.
    Libro wb = nuovo_libro({QStringLiteral("Testi")});
    for (std::size_t i = 0; i < righe.size(); ++i) {
        for (qsizetype c = 0; c < righe[i].size(); ++c) {
            if (!righe[i][c].isEmpty()) {
                wb.foglio(0).imposta_testo(prima + static_cast<int>(i), static_cast<int>(c) + 1,
                                           righe[i][c]);
            }
        }
    }
    wb.scrivi_su(percorso);
}

// Returns the entries in the order of the menu, so comparing the list checks their order and
// number as well as their texts.
QStringList voci_massiva_prova(const QComboBox* menu) {
    QStringList voci;
    for (int i = 0; i < menu->count(); ++i) {
        voci << menu->itemText(i);
    }
    return voci;
}

// Finds the record by ID and reads the column, which counts from 1. An unknown ID gives "?" and
// not an empty text, so a missing product is not mistaken for an empty cell.
QString cella_massiva_prova(const LogicaEditor& logica, const QString& id, int colonna) {
    for (const RecordProdotto& r : logica.records) {
        if (r.id == id) {
            return come_testo(r.v.at(static_cast<std::size_t>(colonna - 1)));
        }
    }
    return QStringLiteral("?");
}

// Answers the next new-brand prompt with a text, or cancels it; its title is kept.
void rispondi_prompt_massiva(std::optional<QString> risposta, std::shared_ptr<QString> titolo) {
    // The handler runs when the next dialog appears, so it must be set before the menu choice that
    // opens it. It takes its own copies of the answer and of the shared pointer, as this function
    // has returned by then.
    quando_modale([risposta, titolo](QWidget* modale) {
        auto* prompt = qobject_cast<QInputDialog*>(modale);
        if (prompt == nullptr) {
            // A dialog of another kind is closed and `titolo` is left as it was. The test goes on
            // instead of hanging, and its check on the title fails.
            modale->close();
            return;
        }
        *titolo = prompt->windowTitle();
        // An empty optional stands for the user pressing cancel. It is different from an empty
        // text, which would be accepted as an answer.
        if (risposta) {
            prompt->setTextValue(*risposta);
            prompt->accept();
        } else {
            prompt->reject();
        }
    });
}

} // namespace

// The mass-edit page on the editor's products, clicked offscreen.
class TestMassiva : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test and fixes the light theme at scale 1.0, so the pages do not
    // follow the settings of the machine.
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    // Runs before each test. The shop data and the settings are in place before the pages are
    // created, because the menus of departments and brands are filled from them.
    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        pubblica_anagrafiche(negozio_prova());
        aggiorna_config([](Config& c) {
            nomi_tag_attivi(c)["1"] = "Marchio";
            c["marchi_creati"] = Json::array({"Scritto a mano"});
        });
        // The products are chosen for their edge cases: "Bio" and "BIO" differ in case alone, P3
        // has no price, and 0800300 is both the second barcode of P2 and the first of P3.
        scrivi_prodotti_massiva_prova(
            percorso_listino_lavoro(),
            {{"P1", "Gel doccia", "AN22", "Bio", Valore(9.99), "0800100"},
             {"P2", "Shampoo", "C10", "BIO", Valore(3.5), "0800200", "0800300"},
             {"P3", "Crema", "C10", "Bio", Valore(), "0800300"},
             {"P4", "Sapone", "AN22", "zeta", Valore(2.0), "0800400"}});
        editor_ = new PaginaEditor(amb_->finestra.get());
        amb_->finestra->registra(QStringLiteral("editor"), editor_,
                                 QStringLiteral("Cerca e modifica prodotti"));
        pagina_ = new PaginaMassiva(amb_->finestra.get());
        amb_->finestra->registra(QStringLiteral("massiva"), pagina_,
                                 QStringLiteral("Modifica massiva"));
        amb_->mostra();
        // The editor is opened and its background read finished before a test begins. Without this
        // step the mass-edit page would have no records to group.
        QVERIFY(amb_->finestra->vai(QStringLiteral("editor")));
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(editor_->logica.records.size(), std::size_t{4});
    }

    void cleanup() {
        // The first check fails if a handler set by a test never met its dialog. The second waits
        // until no dialog is left open.
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        // The records are emptied before the window is destroyed, so no edit is pending when it
        // closes and it has nothing to ask.
        editor_->logica.usa_records({});
        amb_.reset();
    }

    // Goes through the groups and the operations one after another on the same records. The order
    // of the steps counts: later expectations, such as the price of 11,00, come from what was
    // applied before.
    void gruppi_operazioni_e_applica() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("massiva")));
        QCOMPARE(amb_->finestra->lbl_titolo->text(), QStringLiteral("Modifica massiva"));
        QCOMPARE(voci_massiva_prova(pagina_->menu_asse),
                 QStringList(
                     {"Tag 1 · Marchio", "Categoria", "Reparto", "Quelli selezionati in Cerca"}));
        // Letter case makes two groups; the brand typed by hand earlier is offered too.
        QCOMPARE(voci_massiva_prova(pagina_->menu_valore),
                 QStringList({"Bio  ·  2", "BIO  ·  1", "zeta  ·  1"}));
        QCOMPARE(pagina_->lbl_conteggio->text(), QStringLiteral("2 prodotti"));
        // The group menu keeps "Bio" and "BIO" apart, while the menu of brands to assign has a
        // single entry for the two. The entry for a new brand comes first.
        QCOMPARE(voci_massiva_prova(pagina_->menu_marchio),
                 QStringList({NUOVO_MARCHIO, "BIO", "Scritto a mano", "zeta"}));
        QCOMPARE(pagina_->lbl_pendenti->text(), QStringLiteral("Nessuna modifica in sospeso"));
        QCOMPARE(pagina_->lbl_pendenti->property("ruolo").toString(), QStringLiteral("secondario"));

        // The first operation needs no parameter.
        QCOMPARE(pagina_->menu_operazione->currentText(), QStringLiteral("Segna da eliminare"));
        QCOMPARE(pagina_->lbl_frase->text(),
                 QStringLiteral("Segna i prodotti del gruppo come da eliminare. Restano nel "
                                "listino."));
        // The example line is worked out on the first product of the group, here P1, "Gel doccia".
        QCOMPARE(pagina_->lbl_esempio->text(),
                 QStringLiteral("Gel doccia · viene segnato da eliminare"));
        for (QWidget* w :
             std::initializer_list<QWidget*>{pagina_->menu_reparto, pagina_->menu_marchio,
                                             pagina_->campo_valore, pagina_->riga_arrotonda}) {
            QVERIFY(!w->isVisible());
        }

        // The count has its own singular form, so a group of one is checked as well.
        scegli(pagina_->menu_valore, QStringLiteral("BIO  ·  1"));
        QCOMPARE(pagina_->lbl_conteggio->text(), QStringLiteral("1 prodotto"));
        scegli(pagina_->menu_asse, QStringLiteral("Reparto"));
        // By department P1 and P4 fall under AN22, P2 and P3 under C10.
        QCOMPARE(voci_massiva_prova(pagina_->menu_valore),
                 QStringList({"AN22  ·  2", "C10  ·  2"}));

        // The percentage: field, rounding and direction, the direction only with a step.
        scegli(pagina_->menu_asse, QStringLiteral("Tag 1 · Marchio"));
        scegli(pagina_->menu_operazione, QStringLiteral("Prezzo: variazione in %"));
        QVERIFY(pagina_->campo_valore->isVisible());
        QVERIFY(pagina_->riga_arrotonda->isVisible());
        QVERIFY(!pagina_->menu_reparto->isVisible());
        QCOMPARE(pagina_->campo_valore->placeholderText(), QStringLiteral("es. 5 oppure -10"));
        QCOMPARE(pagina_->lbl_esempio->text(),
                 QStringLiteral("Gel doccia · 9,99 €. Scrivi la percentuale, ad esempio 10 oppure "
                                "-10."));
        QVERIFY(!pagina_->seg_direzione->isEnabled());
        QTest::keyClicks(pagina_->campo_valore, QStringLiteral("10"));
        // 9,99 plus 10% is 10,989, shown as 10,99. With the ",5" step the same figure becomes
        // 11,00. The example is worked out again after each key and each choice, without applying
        // anything.
        QCOMPARE(pagina_->lbl_esempio->text(), QStringLiteral("Gel doccia · 9,99 € → 10,99 €"));
        clicca(pagina_->seg_arrotonda, QStringLiteral(",5"));
        QVERIFY(pagina_->seg_direzione->isEnabled());
        QCOMPARE(pagina_->lbl_esempio->text(), QStringLiteral("Gel doccia · 9,99 € → 11,00 €"));
        clicca(pagina_->seg_direzione, QStringLiteral("Per eccesso"));
        clicca(pagina_->seg_arrotonda, QStringLiteral("Nessuno"));
        QVERIFY(!pagina_->seg_direzione->isEnabled());
        // The step is set again before the direction, as the direction is disabled when there is
        // no rounding. The page is left with ",5" and "Variabile", the settings used when
        // applying.
        clicca(pagina_->seg_arrotonda, QStringLiteral(",5"));
        clicca(pagina_->seg_direzione, QStringLiteral("Variabile"));

        // No stops before anything changes; yes changes the group, P3 without a price skipped.
        amb_->porte.messaggi().risposte = {false};
        QTest::mouseClick(pagina_->btn_applica, Qt::LeftButton);
        QCOMPARE(amb_->messaggi(QStringLiteral("askyesno")).back().messaggio,
                 QStringLiteral("Applico «Prezzo: variazione in %» a 2 prodotti?"));
        QVERIFY(!editor_->logica.ha_modifiche());
        // The question speaks of 2 products and the result of 1: the group is counted before P3 is
        // found to have no price. P1 gets the rounded 11 and not 10,99.
        amb_->porte.messaggi().risposte = {true};
        QTest::mouseClick(pagina_->btn_applica, Qt::LeftButton);
        QCOMPARE(amb_->messaggi(QStringLiteral("showinfo")).back().titolo, QStringLiteral("Fatto"));
        QCOMPARE(amb_->messaggi(QStringLiteral("showinfo")).back().messaggio,
                 QStringLiteral("Modificati 1 prodotti.\n1 senza un prezzo valido."));
        QCOMPARE(cella_massiva_prova(editor_->logica, "P1", COL_PREZZO_BASE), QStringLiteral("11"));
        QCOMPARE(pagina_->lbl_pendenti->text(),
                 QStringLiteral("⚠ Modifiche non salvate: 1 prodotti in 1 file"));
        QCOMPARE(pagina_->lbl_pendenti->property("ruolo").toString(), QStringLiteral("arancio"));
        // Prepared again: first value, the typed percentage and the rounding kept.
        QCOMPARE(pagina_->menu_valore->currentIndex(), 0);
        QCOMPARE(pagina_->campo_valore->text(), QStringLiteral("10"));
        QCOMPARE(pagina_->seg_arrotonda->valore(), QStringLiteral(",5"));

        // 2000 is refused after the question, and nothing changes.
        pagina_->campo_valore->clear();
        QTest::keyClicks(pagina_->campo_valore, QStringLiteral("2000"));
        // The example starts from 11,00, the price just applied and not yet saved. It already
        // shows the refusal while the user types, before anything is asked.
        QCOMPARE(pagina_->lbl_esempio->text(),
                 QStringLiteral("Gel doccia · 11,00 €. La percentuale non può superare 1000."));
        // The limit is checked after the question, so the number of questions goes up by one even
        // though nothing is changed. The price of P1 is read again to show that it is still 11.
        const std::size_t domande = amb_->messaggi(QStringLiteral("askyesno")).size();
        amb_->porte.messaggi().risposte = {true};
        QTest::mouseClick(pagina_->btn_applica, Qt::LeftButton);
        QCOMPARE(amb_->messaggi(QStringLiteral("askyesno")).size(), domande + 1);
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).back().titolo,
                 QStringLiteral("Controlla i dati"));
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).back().messaggio,
                 QStringLiteral("La percentuale non può superare 1000."));
        QCOMPARE(cella_massiva_prova(editor_->logica, "P1", COL_PREZZO_BASE), QStringLiteral("11"));

        // A set price takes its own placeholder and no rounding.
        scegli(pagina_->menu_operazione, QStringLiteral("Prezzo: imposta valore"));
        QCOMPARE(pagina_->campo_valore->placeholderText(), QStringLiteral("es. 12,50"));
        QVERIFY(!pagina_->riga_arrotonda->isVisible());

        // The department: its drop-down only, the example names both departments.
        scegli(pagina_->menu_operazione, QStringLiteral("Cambia reparto"));
        QVERIFY(pagina_->menu_reparto->isVisible());
        QVERIFY(!pagina_->campo_valore->isVisible());
        QCOMPARE(pagina_->menu_reparto->currentText(), QStringLiteral("AN1 · Alimentari ridotta"));
        // The entry is found by its data, the department code "C10", and then chosen by its text.
        // The test does not need to know the full label or its position.
        scegli(pagina_->menu_reparto, pagina_->menu_reparto->itemText(
                                          pagina_->menu_reparto->findData(QStringLiteral("C10"))));
        QCOMPARE(pagina_->lbl_esempio->text(),
                 QStringLiteral("Gel doccia · AN22 · Alimentari 22% → C10 · Cosmesi 10%"));
        amb_->porte.messaggi().risposte = {true};
        QTest::mouseClick(pagina_->btn_applica, Qt::LeftButton);
        QCOMPARE(amb_->messaggi(QStringLiteral("askyesno")).back().messaggio,
                 QStringLiteral("Applico «Cambia reparto» a 2 prodotti?"));
        // P3 was in C10 already, but the department also sets its category.
        QCOMPARE(amb_->messaggi(QStringLiteral("showinfo")).back().messaggio,
                 QStringLiteral("Modificati 2 prodotti."));
        QCOMPARE(cella_massiva_prova(editor_->logica, "P1", COL_REPARTO), QStringLiteral("C10"));
        // The department menu starts again from its first entry.
        QCOMPARE(pagina_->menu_reparto->currentIndex(), 0);
        // No chosen products: an empty group, no value drop-down, "Applica" off.
        scegli(pagina_->menu_asse, QStringLiteral("Quelli selezionati in Cerca"));
        QVERIFY(!pagina_->menu_valore->isVisible());
        QCOMPARE(pagina_->lbl_conteggio->text(), QStringLiteral("0 prodotti"));
        QVERIFY(!pagina_->btn_applica->isEnabled());
        QCOMPARE(pagina_->lbl_esempio->text(), QString());
        const std::size_t domande_vuoto = amb_->messaggi(QStringLiteral("askyesno")).size();
        // A disabled button takes no click, so applica() is called directly. It must stop by
        // itself on an empty group, without asking for confirmation.
        pagina_->applica();
        QCOMPARE(amb_->messaggi(QStringLiteral("askyesno")).size(), domande_vuoto);
    }

    // The editor can send a choice of products to this page. The test follows the choice there and
    // back, then checks what happens with one product and what leaving for the home page does to
    // the edits.
    void scelti_nell_editor() {
        // Two ticked rows: the chosen-products axis with exactly those.
        QTest::mouseClick(editor_->btn_seleziona, Qt::LeftButton);
        editor_->tabella->modello->imposta_spunta(0, true);
        editor_->tabella->modello->imposta_spunta(2, true);
        QTest::mouseClick(editor_->btn_massiva, Qt::LeftButton);
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("massiva"));
        QCOMPARE(pagina_->menu_asse->currentText(), QStringLiteral("Quelli selezionati in Cerca"));
        QVERIFY(!pagina_->menu_valore->isVisible());
        QCOMPARE(pagina_->lbl_conteggio->text(), QStringLiteral("2 prodotti"));
        std::vector<QString> ids;
        // gruppo() gives pointers to the editor's records, not copies. The IDs are copied out
        // before the records are changed.
        for (const RecordProdotto* r : pagina_->gruppo()) {
            ids.push_back(r->id);
        }
        QCOMPARE(ids, std::vector<QString>({"P1", "P3"}));

        amb_->porte.messaggi().risposte = {true};
        // Marking for deletion is the operation selected at the start, and its question has a
        // wording of its own instead of «Applico».
        QTest::mouseClick(pagina_->btn_applica, Qt::LeftButton);
        QCOMPARE(amb_->messaggi(QStringLiteral("askyesno")).back().messaggio,
                 QStringLiteral("Segno 2 prodotti come da eliminare?"));
        QCOMPARE(amb_->messaggi(QStringLiteral("showinfo")).back().messaggio,
                 QStringLiteral("Modificati 2 prodotti."));
        // The chosen products stay the group.
        QCOMPARE(pagina_->lbl_conteggio->text(), QStringLiteral("2 prodotti"));

        // Back to the editor: no question, no reload, the changed rows orange and counted.
        const std::size_t domande = amb_->messaggi(QStringLiteral("askyesno")).size();
        // The address of the first record is kept to see whether the editor reads the workbook
        // again. A reload would replace the records and lose the pending edits; the same address,
        // with no job running, shows that it did not happen.
        const RecordProdotto* primo = editor_->logica.records.data();
        QVERIFY(amb_->finestra->vai(QStringLiteral("editor")));
        QCOMPARE(amb_->messaggi(QStringLiteral("askyesno")).size(), domande);
        QVERIFY(!amb_->finestra->lavori->occupato());
        QCOMPARE(editor_->logica.records.data(), primo);
        // P1 on row 0 was marked and turns orange. P2 on row 1 was not in the group and keeps the
        // default colour, given as an empty text.
        QCOMPARE(editor_->tabella->modello->colore_riga(0), QStringLiteral("arancio"));
        QCOMPARE(editor_->tabella->modello->colore_riga(1), QString());
        QCOMPARE(editor_->lbl_pendenti->text(),
                 QStringLiteral("⚠ Modifiche non salvate: 2 prodotti in 1 file"));
        // Going back to the editor ends the choice, so an old set of products is not used at the
        // next visit.
        QVERIFY(pagina_->scelti().empty());

        // One chosen row leaves the axis as it was; a chosen-products axis goes back to the
        // brand.
        editor_->tabella->modello->imposta_tutte(false);
        editor_->tabella->modello->imposta_spunta(1, true);
        QTest::mouseClick(editor_->btn_massiva, Qt::LeftButton);
        QCOMPARE(pagina_->menu_asse->currentText(), QStringLiteral("Tag 1 · Marchio"));
        QVERIFY(pagina_->menu_valore->isVisible());
        scegli(pagina_->menu_asse, QStringLiteral("Categoria"));
        QVERIFY(amb_->finestra->vai(QStringLiteral("editor")));
        // Row 1 is ticked again for the second visit. This time the axis left on the page is
        // "Categoria", which works without a choice and is therefore kept, while the one chosen
        // product is still available in scelti().
        editor_->tabella->modello->imposta_spunta(1, true);
        QTest::mouseClick(editor_->btn_massiva, Qt::LeftButton);
        QCOMPARE(pagina_->menu_asse->currentText(), QStringLiteral("Categoria"));
        QCOMPARE(pagina_->scelti().size(), std::size_t{1});

        // Home asks the editor's question: no stays, yes drops the edits.
        amb_->porte.messaggi().risposte = {false};
        QVERIFY(!amb_->finestra->vai(QStringLiteral("home")));
        QCOMPARE(amb_->messaggi(QStringLiteral("askyesno")).back().titolo,
                 QStringLiteral("Modifiche non salvate"));
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("massiva"));
        QVERIFY(editor_->logica.ha_modifiche());
        amb_->porte.messaggi().risposte = {true};
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        // After the yes the records and the choice are emptied together, so the page does not keep
        // a choice of products that are gone.
        QVERIFY(editor_->logica.records.empty());
        QVERIFY(pagina_->scelti().empty());
    }

    // The first entry of the brand menu is not a brand but opens a prompt for a new one. The test
    // covers a cancelled prompt, an accepted one, and a menu in which no real brand is left.
    void nuovo_marchio() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("massiva")));
        scegli(pagina_->menu_operazione, QStringLiteral("Imposta marchio"));
        QVERIFY(pagina_->menu_marchio->isVisible());
        // The menu starts on the second entry, the first real brand. Starting on the first would
        // mean starting on the new-brand entry.
        QCOMPARE(pagina_->menu_marchio->currentText(), QStringLiteral("BIO"));
        scegli(pagina_->menu_marchio, QStringLiteral("zeta"));
        QCOMPARE(pagina_->lbl_esempio->text(), QStringLiteral("Gel doccia · Bio → zeta"));

        // Cancelled: back to the brand chosen before.
        auto titolo = std::make_shared<QString>();
        // Choosing "zeta" beforehand gives the page something to go back to. After the cancel both
        // the menu and the example must show "zeta", and not the new-brand entry.
        rispondi_prompt_massiva(std::nullopt, titolo);
        scegli(pagina_->menu_marchio, NUOVO_MARCHIO);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(*titolo, QStringLiteral("Nuovo valore per Tag 1 (Marchio)"));
        QCOMPARE(pagina_->menu_marchio->currentText(), QStringLiteral("zeta"));
        QCOMPARE(pagina_->lbl_esempio->text(), QStringLiteral("Gel doccia · Bio → zeta"));

        // A new brand: remembered, second entry, chosen.
        titolo->clear();
        rispondi_prompt_massiva(QStringLiteral("  Nuova Linea "), titolo);
        scegli(pagina_->menu_marchio, NUOVO_MARCHIO);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(pagina_->menu_marchio->currentIndex(), 1);
        QCOMPARE(pagina_->menu_marchio->currentText(), QStringLiteral("Nuova Linea"));
        QVERIFY(!titolo->isEmpty());
        QVERIFY(marchi_creati(*config()).contains(QStringLiteral("Nuova Linea")));
        // The group is still "Bio", that is P1 and P3. Once applied that group no longer exists:
        // its two products are counted under "Nuova Linea", while BIO and zeta keep one each.
        amb_->porte.messaggi().risposte = {true};
        QTest::mouseClick(pagina_->btn_applica, Qt::LeftButton);
        QCOMPARE(amb_->messaggi(QStringLiteral("showinfo")).back().messaggio,
                 QStringLiteral("Modificati 2 prodotti."));
        QCOMPARE(cella_massiva_prova(editor_->logica, "P3", col_tag(1)),
                 QStringLiteral("Nuova Linea"));
        // Refilled after applying: the brand is still offered and kept.
        QCOMPARE(pagina_->menu_marchio->currentText(), QStringLiteral("Nuova Linea"));
        QCOMPARE(voci_massiva_prova(pagina_->menu_valore),
                 QStringList({"BIO  ·  1", "Nuova Linea  ·  2", "zeta  ·  1"}));

        // With no brand at all only the new-brand entry is left: "Applica" asks, then warns.
        for (RecordProdotto& r : editor_->logica.records) {
            LogicaEditor::imposta(r, col_tag(1), Valore());
        }
        aggiorna_config([](Config& c) { c["marchi_creati"] = Json::array(); });
        modifica_dati_master([](DatiMaster& d) { d.marchi_esistenti.clear(); });
        // Leaving the page and coming back makes it fill its menus again. The trip goes through
        // the editor, which keeps the pending edits.
        QVERIFY(amb_->finestra->vai(QStringLiteral("editor")));
        QVERIFY(amb_->finestra->vai(QStringLiteral("massiva")));
        // No product has a brand now, so the department axis is used to get a group that has
        // products in it. The example then falls on P1 once more.
        scegli(pagina_->menu_asse, QStringLiteral("Reparto"));
        QCOMPARE(voci_massiva_prova(pagina_->menu_marchio), QStringList({NUOVO_MARCHIO}));
        QCOMPARE(pagina_->lbl_esempio->text(),
                 QStringLiteral("Gel doccia · senza marchio. Scegli il marchio."));
        amb_->porte.messaggi().risposte = {true};
        QTest::mouseClick(pagina_->btn_applica, Qt::LeftButton);
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).back().titolo,
                 QStringLiteral("Controlla i dati"));
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).back().messaggio,
                 QStringLiteral("Scegli il marchio."));
    }

    // Texts from a workbook are written to the products that have the same barcode. The test tries
    // good and bad files on the same page, and a file that is refused must not disturb the one
    // loaded before.
    void testi_da_file() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("massiva")));
        QVERIFY(!pagina_->btn_scrivi->isEnabled());
        QCOMPARE(
            voci_massiva_prova(pagina_->menu_destinazione),
            QStringList({"Descrizione lingua 1", "Descrizione lingua 2", "Descrizione lingua 3",
                         "Pulsante lingua 1", "Pulsante lingua 2", "Pulsante lingua 3"}));
        // An empty first row: titles "Colonna n", and that row is no data. 0800300 is
        // barcode 2 of P2 and barcode 1 of P3; its second row wins; 800100 is not 0800100.
        const QString testi = amb_->radice.filePath(QStringLiteral("testi.xlsx"));
        scrivi_testi_massiva_prova(testi,
                                   {{"0800300", "Cream A"},
                                    {"0800300", "Cream B"},
                                    {"800100", "Gel"},
                                    {"", "senza barcode"}},
                                   2);
        // With no titles to go by, the first column is proposed for the barcode and the second for
        // the text.
        rilascia_file(pagina_->zona, testi);
        QCOMPARE(voci_massiva_prova(pagina_->menu_barcode),
                 QStringList({"Colonna 1", "Colonna 2"}));
        QCOMPARE(pagina_->menu_barcode->currentIndex(), 0);
        QCOMPARE(pagina_->menu_testo->currentIndex(), 1);
        // The row with a text but no barcode counts as empty. The one not found is 800100:
        // barcodes are compared as text, so the missing zero makes a different code.
        QCOMPARE(pagina_->lbl_anteprima->text(),
                 QStringLiteral("2 abbinati, 1 barcode non trovato, 1 riga vuota."));
        QVERIFY(pagina_->btn_scrivi->isEnabled());

        // Another column re-runs the preview.
        scegli(pagina_->menu_barcode, QStringLiteral("Colonna 2"));
        QCOMPARE(pagina_->lbl_anteprima->text(),
                 QStringLiteral("0 abbinati, 4 barcode non trovati."));
        QVERIFY(!pagina_->btn_scrivi->isEnabled());
        scegli(pagina_->menu_barcode, QStringLiteral("Colonna 1"));

        // "Descrizione lingua 2" is sheet column 4, which is the column read back below.
        scegli(pagina_->menu_destinazione, QStringLiteral("Descrizione lingua 2"));
        amb_->porte.messaggi().risposte = {true};
        QTest::mouseClick(pagina_->btn_scrivi, Qt::LeftButton);
        QCOMPARE(amb_->messaggi(QStringLiteral("askyesno")).back().messaggio,
                 QStringLiteral("Scrivo la lingua su 2 prodotti?"));
        QCOMPARE(amb_->messaggi(QStringLiteral("showinfo")).back().messaggio,
                 QStringLiteral("Modificati 2 prodotti."));
        // The sheet has "Cream A" and then "Cream B" for the same barcode, and the later row wins.
        // Both P2 and P3 receive it, as one matches by its second barcode and the other by its
        // first.
        QCOMPARE(cella_massiva_prova(editor_->logica, "P2", 4), QStringLiteral("Cream B"));
        QCOMPARE(cella_massiva_prova(editor_->logica, "P3", 4), QStringLiteral("Cream B"));
        QCOMPARE(cella_massiva_prova(editor_->logica, "P3", COL_BARCODE),
                 QStringLiteral("0800300"));
        QCOMPARE(pagina_->lbl_pendenti->text(),
                 QStringLiteral("⚠ Modifiche non salvate: 2 prodotti in 1 file"));
        // The same file again changes nothing.
        amb_->porte.messaggi().risposte = {true};
        QTest::mouseClick(pagina_->btn_scrivi, Qt::LeftButton);
        QCOMPARE(amb_->messaggi(QStringLiteral("showinfo")).back().messaggio,
                 QStringLiteral("Modificati 0 prodotti."));

        // A sheet with titles only warns and keeps what was there.
        const QString vuoto = amb_->radice.filePath(QStringLiteral("vuoto.xlsx"));
        // One row alone is taken as the titles, which leaves no data. The four rows of the earlier
        // file stay loaded, the one without a barcode included, and can still be written.
        scrivi_testi_massiva_prova(vuoto, {{"Barcode", "Inglese"}});
        rilascia_file(pagina_->zona, vuoto);
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).back().titolo,
                 QStringLiteral("File"));
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).back().messaggio,
                 QStringLiteral("Nel foglio non ho trovato righe da leggere."));
        QCOMPARE(pagina_->righe_file().righe.size(), std::size_t{4});
        QVERIFY(pagina_->btn_scrivi->isEnabled());

        // Titles proposed; barcodes that match no product leave the button off.
        const QString nessuno = amb_->radice.filePath(QStringLiteral("nessuno.xlsx"));
        // Here the first row has titles. "EAN" is picked for the barcode and "Nome inglese" for
        // the text, although they are not the first two columns. The empty third title becomes
        // "Colonna 3", numbered by its position in the sheet.
        scrivi_testi_massiva_prova(nessuno,
                                   {{"Note", "EAN", "", "Nome inglese"}, {"x", "123", "", "Soap"}});
        rilascia_file(pagina_->zona, nessuno);
        QCOMPARE(voci_massiva_prova(pagina_->menu_testo),
                 QStringList({"Note", "EAN", "Colonna 3", "Nome inglese"}));
        QCOMPARE(pagina_->menu_barcode->currentText(), QStringLiteral("EAN"));
        QCOMPARE(pagina_->menu_testo->currentText(), QStringLiteral("Nome inglese"));
        QCOMPARE(pagina_->lbl_anteprima->text(),
                 QStringLiteral("0 abbinati, 1 barcode non trovato."));
        QVERIFY(!pagina_->btn_scrivi->isEnabled());

        // A legacy workbook and a damaged one: "File" with the reader's text.
        const QString danneggiato = amb_->radice.filePath(QStringLiteral("rotto.xlsx"));
        {
            // The block closes the file before it is dropped, so the bytes are on disk when the
            // page reads them. They begin like a zip archive, the container of an .xlsx, but no
            // valid archive follows.
            QFile f(danneggiato);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("PK\x03\x04 non è un libro");
        }
        // The old-format workbook comes from the folder of test data named by an environment
        // variable, which must be set for this test to find it.
        for (const QString& percorso :
             {qEnvironmentVariable("VELMORA_DATI_TEST") + QStringLiteral("/xls/formattato.xls"),
              danneggiato}) {
            QString atteso;
            // The expected message is taken from the reader itself by reading the same file first.
            // The test thus checks that the page shows the reader's text as it is, and the wording
            // can change without touching the test. The text must not be empty, which shows that
            // the reader did refuse the file.
            try {
                leggi_excel(percorso);
            } catch (const ErroreVelmora& e) {
                atteso = e.testo();
            }
            QVERIFY(!atteso.isEmpty());
            rilascia_file(pagina_->zona, percorso);
            QCOMPARE(amb_->messaggi(QStringLiteral("showerror")).back().titolo,
                     QStringLiteral("File"));
            QCOMPARE(amb_->messaggi(QStringLiteral("showerror")).back().messaggio, atteso);
        }
        // A refused drop shows the zone's own text.
        const QString csv = amb_->radice.filePath(QStringLiteral("testi.csv"));
        {
            QFile f(csv);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Barcode;Testo\n");
        }
        // The number of warnings is compared as well as the title, because earlier warnings in
        // this test were also titled "File" and the last one alone would prove nothing.
        const std::size_t avvisi = amb_->messaggi(QStringLiteral("showwarning")).size();
        rilascia_file(pagina_->zona, csv);
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).size(), avvisi + 1);
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).back().titolo,
                 QStringLiteral("File"));

        // Every opening empties the file card.
        QVERIFY(amb_->finestra->vai(QStringLiteral("editor")));
        QVERIFY(amb_->finestra->vai(QStringLiteral("massiva")));
        QCOMPARE(pagina_->menu_barcode->count(), 0);
        QVERIFY(pagina_->lbl_anteprima->text().isEmpty());
        QVERIFY(!pagina_->btn_scrivi->isEnabled());
        QCOMPARE(pagina_->menu_destinazione->currentText(), QStringLiteral("Descrizione lingua 2"));
    }

private:
    // Holds the window in which the two pages below are registered. Those pointers own nothing,
    // are set again by init() and must not be used after amb_ is reset.
    std::unique_ptr<AmbientePagine> amb_;
    PaginaEditor* editor_ = nullptr;
    PaginaMassiva* pagina_ = nullptr;
};

// Provides main(), which runs the private slots as tests. The .moc file is included below because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestMassiva)
#include "test_massiva.moc"
