/*
 * Searches, filters, marks, edits and saves products through the editor page, inside the real main
 * window and with real clicks. init writes a workbook of four products and registers the editor, a
 * recording page for mass edits and the quality page; a test then opens the editor with
 * apri_editor, which waits for the background load. Yes/no questions are answered from
 * porte.messaggi().risposte, set before the click, while the product form is a true modal handled
 * through quando_modale. Edits live in editor_->logica until saved. The flag ridisegno_unico makes
 * the next opening or re-read redraw once without loading, and several tests check when it is set
 * or used up.
 */
#include "flussi_prova.h"
#include "gesti_prova.h"

#include "catalogo/prodotti_master.h"
#include "core/impostazioni.h"
#include "piattaforma/guasti.h"
#include "supporto/anagrafiche_prova.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/modulo.h"
#include "ui/pagine/controlli.h"
#include "ui/pagine/editor.h"
#include "ui/pagine/modulo_prodotto.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include <cerrno>

namespace {

// A product row for the editor's tests.
RigaValori riga_editor_prova(const QString& id, const QString& desc, const QString& reparto = {},
                             const QString& marchio = {}, bool da_eliminare = false) {
    // Gives each product its own barcode from its ID: the last four characters are padded with
    // zeros to five, so "X0001" gives "0001", then "00001" and 8001234500001, while "P1" gives
    // 80012345000P1. Columns count from 1 and the vector from 0.
    RigaValori r(N_COLONNE_PRODOTTI);
    r[COL_ID - 1] = Valore(id);
    r[COL_DESCRIZIONE - 1] = Valore(desc);
    r[COL_REPARTO - 1] = Valore(reparto);
    r[COL_PREZZO_BASE - 1] = Valore(3.5);
    r[COL_BARCODE - 1] = Valore(QStringLiteral("80012345%1").arg(id.right(4), 5, QLatin1Char('0')));
    r[col_tag(1) - 1] = Valore(marchio);
    // The deletion mark is the text "Sì" in its column; an unmarked product keeps the default
    // cell.
    if (da_eliminare) {
        r[COL_DA_ELIMINARE - 1] = Valore(QStringLiteral("Sì"));
    }
    return r;
}

// Writes headings in row 1 and products from row 2, replacing the workbook at that path. Tests
// also call it halfway through, to change the file behind the editor's back.
void scrivi_prodotti_editor(const QString& percorso, const std::vector<RigaValori>& righe) {
    Libro wb = nuovo_libro({QStringLiteral("Prodotti")});
    RigaValori titoli;
    for (const QString& t : intestazione_prodotti()) {
        titoli.emplace_back(t);
    }
    wb.foglio(0).imposta_riga(1, titoli);
    int n = 2;
    for (const RigaValori& r : righe) {
        wb.foglio(0).imposta_riga(n++, r);
    }
    QDir().mkpath(QFileInfo(percorso).path());
    wb.scrivi_su(percorso);
}

// The mass-edit page's stand-in: it keeps what it was opened with.
class MassivaProvaEditor : public Pagina {
public:
    using Pagina::Pagina;
    // Adds one entry per opening, so the size of the list counts the openings and each entry keeps
    // the argument passed.
    void su_apertura(const QVariant& argomento) override { aperture.append(argomento); }
    QVariantList aperture;
};

// Reads the data model and not the view, so the order is that of the rows loaded, whatever sorting
// the view applies. Data columns start at 0 with the ID; the tick column is not counted.
QStringList colonna_editor(TabellaDati* t, int colonna) {
    QStringList testi;
    for (int r = 0; r < t->modello->rowCount(); ++r) {
        testi << t->modello->testo(r, colonna);
    }
    return testi;
}

// The view's position of a data row.
QPoint centro_riga_editor(TabellaDati* t, int riga) {
    // In a model with ticks, view column 0 holds them and may be hidden, so the click aims at
    // column 1. mapFromSource turns the data row into the row shown, which differs once the view
    // is sorted.
    const QModelIndex indice =
        t->filtro->mapFromSource(t->modello->index(riga, t->modello->_con_spunte() ? 1 : 0));
    // Must come before visualRect: a row outside the visible area would give a point the click
    // cannot reach.
    t->vista->scrollTo(indice);
    return t->vista->visualRect(indice).center();
}

// A real double click on a data row: press and release, then the second press.
void doppio_clic_editor(TabellaDati* t, int riga) {
    // The point is computed once, so both clicks land on the same spot. They go to the viewport
    // because that is the widget that receives mouse events in an item view.
    const QPoint punto = centro_riga_editor(t, riga);
    QTest::mouseClick(t->vista->viewport(), Qt::LeftButton, {}, punto);
    QTest::mouseDClick(t->vista->viewport(), Qt::LeftButton, {}, punto);
}

// Returns the whole history of yes/no questions, so back() is the latest and size() tells whether
// a new one was asked.
std::vector<EventoRegistro> domande_editor(AmbientePagine& amb) {
    return amb.messaggi(QStringLiteral("askyesno"));
}

} // namespace

// The product editor page, clicked offscreen on a small working workbook.
class TestEditor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    // The configuration names tag 1 before the page is created, which gives the filter panel its
    // one tag menu. The products cover two departments, tag values in mixed case, and one product,
    // P3, already marked for deletion.
    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        pubblica_anagrafiche(negozio_prova());
        aggiorna_config([](Config& c) { nomi_tag_attivi(c)["1"] = "Marchio"; });
        master_ = percorso_listino_lavoro();
        scrivi_prodotti_editor(
            master_, {riga_editor_prova(QStringLiteral("P1"), QStringLiteral("Gel doccia"),
                                        QStringLiteral("AN22"), QStringLiteral("zeta")),
                      riga_editor_prova(QStringLiteral("P2"), QStringLiteral("Shampoo"),
                                        QStringLiteral("C10"), QStringLiteral("Alfa")),
                      riga_editor_prova(QStringLiteral("P3"), QStringLiteral("Gel vecchio"),
                                        QStringLiteral("AN22"), QStringLiteral("beta"), true),
                      riga_editor_prova(QStringLiteral("P4"), QStringLiteral("Crema"),
                                        QStringLiteral("C10"), QStringLiteral("Alfa"))});
        // Pages are created with the window as parent and registered under the key that vai()
        // takes; the test keeps plain pointers to them and does not delete them.
        editor_ = new PaginaEditor(amb_->finestra.get());
        amb_->finestra->registra(QStringLiteral("editor"), editor_,
                                 QStringLiteral("Cerca e modifica prodotti"));
        // Takes the key "massiva", so the editor's button opens this page and the test can see
        // what was handed over.
        massiva_ = new MassivaProvaEditor(amb_->finestra.get());
        amb_->finestra->registra(QStringLiteral("massiva"), massiva_,
                                 QStringLiteral("Modifica massiva"));
        amb_->finestra->registra(QStringLiteral("controlli"),
                                 new PaginaControlli(amb_->finestra.get()),
                                 QStringLiteral("Controlli qualità"));
        amb_->mostra();
    }

    // The records are emptied while the page still exists, because a window with unsaved edits
    // asks before it closes. Resetting the environment then destroys window and pages.
    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        // Nothing pending: the window closes without asking.
        editor_->logica.usa_records({});
        amb_.reset();
    }

    void apertura_ricerca_e_filtri() {
        apri_editor();
        for (QWidget* w : std::initializer_list<QWidget*>{
                 editor_->campo_cerca, editor_->btn_cerca, editor_->btn_filtri,
                 editor_->btn_controlli, editor_->btn_seleziona, editor_->tabella,
                 editor_->btn_modifica, editor_->btn_segna, editor_->btn_togli,
                 editor_->btn_massiva, editor_->lbl_pendenti, editor_->btn_annulla,
                 editor_->btn_salva}) {
            // Checks that the control belongs to the main window too, since a widget without a
            // parent would be visible in a window of its own.
            QVERIFY(w->isVisible() && w->window() == amb_->finestra.get());
        }
        // Four products are loaded, but the initial state filter leaves out P3, which is marked
        // for deletion.
        QCOMPARE(colonna_editor(editor_->tabella, 0), QStringList({"P1", "P2", "P4"}));
        QCOMPARE(editor_->lbl_risultati->text(), QStringLiteral("3 prodotti trovati su 4"));
        QVERIFY(!editor_->pannello_filtri->isVisible());
        QCOMPARE(editor_->btn_filtri->text(), QStringLiteral("Filtri ▾"));

        // Typing alone does not search; Enter does.
        QTest::keyClicks(editor_->campo_cerca, QStringLiteral("gel"));
        // Still the three rows from the opening, though "gel" is already in the field.
        QCOMPARE(editor_->tabella->modello->rowCount(), 3);
        QTest::keyClick(editor_->campo_cerca, Qt::Key_Return);
        // The search ignores case: "gel" finds "Gel doccia". "Gel vecchio" would match as well,
        // but P3 is still kept out by the state filter.
        QCOMPARE(colonna_editor(editor_->tabella, 0), QStringList({"P1"}));

        // The panel: department labels from the registry, one menu per named tag, its values
        // sorted without regard to case after "Tutti".
        QTest::mouseClick(editor_->btn_filtri, Qt::LeftButton);
        QVERIFY(editor_->pannello_filtri->isVisible());
        QCOMPARE(editor_->btn_filtri->text(), QStringLiteral("Filtri ▴"));
        QCOMPARE(editor_->btn_filtri->ruolo(), QStringLiteral("primario"));
        // Tags without a name in the configuration get no menu, and init names tag 1 alone.
        QCOMPARE(editor_->menu_tag.size(), std::size_t{1});
        Tendina* marchio = editor_->menu_tag.at(1);
        QStringList voci;
        for (int i = 0; i < marchio->count(); ++i) {
            voci << marchio->itemText(i);
        }
        QCOMPARE(voci, QStringList({"Tutti", "Alfa", "beta", "zeta"}));

        // The menus below search as soon as something is chosen, with no Enter, and pick up the
        // cleared text as they do.
        editor_->campo_cerca->clear();
        scegli(editor_->menu_stato, QStringLiteral("Da eliminare"));
        QCOMPARE(colonna_editor(editor_->tabella, 0), QStringList({"P3"}));
        // A product marked for deletion is muted.
        QCOMPARE(editor_->tabella->modello->colore_riga(0), QStringLiteral("tenue"));
        // The state is opened to "Tutti" before filtering by department, so what remains depends
        // on the department alone.
        scegli(editor_->menu_stato, QStringLiteral("Tutti"));
        scegli(editor_->menu_reparto, QStringLiteral("C10 · Cosmesi 10%"));
        QCOMPARE(colonna_editor(editor_->tabella, 0), QStringList({"P2", "P4"}));
        scegli(marchio, QStringLiteral("Alfa"));
        // Data column 5 shows the brand. Both remaining products have "Alfa", so the second filter
        // adds to the first without removing rows.
        QCOMPARE(colonna_editor(editor_->tabella, 5), QStringList({"Alfa", "Alfa"}));

        // Closed with filters set, the button says so.
        QTest::mouseClick(editor_->btn_filtri, Qt::LeftButton);
        // With the panel closed the filters still apply, and the text on the button is the sign
        // that the list is incomplete.
        QCOMPARE(editor_->btn_filtri->text(), QStringLiteral("Filtri · attivi"));
        QCOMPARE(editor_->btn_filtri->ruolo(), QStringLiteral("primario"));

        // A reload keeps the chosen filters that are still there.
        editor_->carica();
        // The load runs in the background and fills the menus again, so the choices can be checked
        // after it has finished.
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(editor_->menu_reparto->currentText(), QStringLiteral("C10 · Cosmesi 10%"));
        QCOMPARE(editor_->menu_tag.at(1)->currentText(), QStringLiteral("Alfa"));
        QCOMPARE(colonna_editor(editor_->tabella, 0), QStringList({"P2", "P4"}));
    }

    void aperto_con_un_id_sostituisce_la_ricerca() {
        apri_editor();
        scegli(editor_->menu_reparto, QStringLiteral("AN22 · Alimentari 22%"));
        // Leaves a text in the field that the ID has to replace; setText by itself starts no
        // search.
        editor_->campo_cerca->setText(QStringLiteral("shampoo"));
        // From the quality check: the ID replaces the search, the filters stay, and under
        // "In listino" a product marked for deletion is not found.
        QVERIFY(amb_->finestra->vai(QStringLiteral("editor"), QStringLiteral("P3"),
                                    QStringLiteral("Cerca e modifica")));
        QVERIFY(amb_->attendi_lavori());
        // The third argument of vai() becomes the title for this opening, in place of the one
        // given at registration.
        QCOMPARE(amb_->finestra->lbl_titolo->text(), QStringLiteral("Cerca e modifica"));
        QCOMPARE(editor_->campo_cerca->text(), QStringLiteral("P3"));
        QCOMPARE(editor_->menu_reparto->currentText(), QStringLiteral("AN22 · Alimentari 22%"));
        // P3 is in AN22, so the department filter would let it through: the state filter is what
        // hides it. The next choice proves it.
        QCOMPARE(editor_->tabella->modello->rowCount(), 0);
        QVERIFY(editor_->tabella->vuoto->isVisible());
        QCOMPARE(editor_->tabella->vuoto->titolo->text(), QStringLiteral("Nessun prodotto"));
        scegli(editor_->menu_stato, QStringLiteral("Da eliminare"));
        QCOMPARE(colonna_editor(editor_->tabella, 0), QStringList({"P3"}));
    }

    void massiva_e_ritorno_senza_domanda() {
        apri_editor();
        // Enabled because a marked product is loaded, even though P3 is not in the list on screen.
        QVERIFY(editor_->btn_togli->isEnabled()); // P3 is marked
        QTest::mouseClick(editor_->tabella->vista->viewport(), Qt::LeftButton, {},
                          centro_riga_editor(editor_->tabella, 0));
        // The answer must be ready before the click: the question is answered during the click and
        // not through a modal dialog.
        amb_->porte.messaggi().risposte = {true};
        QTest::mouseClick(editor_->btn_segna, Qt::LeftButton);
        QCOMPARE(domande_editor(*amb_).back().messaggio,
                 QStringLiteral("Segno 1 prodotto come da eliminare?"));
        // The mark is a pending edit, not yet in the file, so the label turns orange.
        QVERIFY(editor_->logica.ha_modifiche());
        QCOMPARE(editor_->lbl_pendenti->property("ruolo").toString(), QStringLiteral("arancio"));
        // The same product stays chosen, its row orange.
        QCOMPARE(editor_->righe_scelte(), std::vector<int>{0});
        QCOMPARE(editor_->tabella->modello->colore_riga(0), QStringLiteral("arancio"));

        // The count is taken first, to show that moving to the mass-edit page adds no question
        // although an edit is pending.
        const std::size_t domande = domande_editor(*amb_).size();
        QTest::mouseClick(editor_->btn_massiva, Qt::LeftButton);
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("massiva"));
        QCOMPARE(domande_editor(*amb_).size(), domande);
        QCOMPARE(massiva_->aperture.size(), 1);
        // The argument carries pointers into the editor's own records. They stay valid as long as
        // the editor does not load again, which is why this passage must neither drop nor reload
        // them.
        const auto scelti = massiva_->aperture.front().value<std::vector<RecordProdotto*>>();
        QCOMPARE(scelti.size(), std::size_t{1});
        QCOMPARE(scelti.front()->id, QStringLiteral("P1"));

        // Back with the mark the mass-edit page sets: no reload, the edits and list kept.
        const RecordProdotto* primo = editor_->logica.records.data();
        // The mass-edit page sets this before it returns, so that the editor redraws and keeps the
        // records.
        editor_->ridisegno_unico = true;
        QVERIFY(amb_->finestra->vai(QStringLiteral("editor")));
        // No job was started, so nothing is being read from the file.
        QVERIFY(!amb_->finestra->lavori->occupato());
        // The flag is used up by one opening; left set, it would hide the next change in the file.
        QVERIFY(!editor_->ridisegno_unico);
        // The same address as before shows that the vector was not replaced, which equal contents
        // alone would not prove.
        QCOMPARE(editor_->logica.records.data(), primo);
        QVERIFY(editor_->logica.ha_modifiche());
        QCOMPARE(colonna_editor(editor_->tabella, 0), QStringList({"P1", "P2", "P4"}));

        // Home asks; no stays, yes drops the edits.
        amb_->porte.messaggi().risposte = {false};
        // vai() returns false when the page refuses to be left, and the window stays where it was.
        QVERIFY(!amb_->finestra->vai(QStringLiteral("home")));
        QCOMPARE(domande_editor(*amb_).back().titolo, QStringLiteral("Modifiche non salvate"));
        QCOMPARE(domande_editor(*amb_).back().messaggio,
                 QStringLiteral("Hai modifiche ai prodotti che non hai ancora salvato.\nSe esci "
                                "ora andranno perse.\n\nVuoi uscire comunque?"));
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("editor"));
        amb_->porte.messaggi().risposte = {true};
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        // Agreeing to leave drops the records along with the edits, so that the next opening finds
        // nothing to reuse.
        QVERIFY(editor_->logica.records.empty());
        // The dropped products are loaded again even with the mark set.
        editor_->ridisegno_unico = true;
        apri_editor();
        // An empty list wins over the flag: redrawing without loading would show no products.
        QCOMPARE(editor_->logica.records.size(), std::size_t{4});
        QVERIFY(!editor_->logica.ha_modifiche());
    }

    void chiusura_finestra_chiede() {
        apri_editor();
        editor_->logica.cerca(QString());
        // Changes the record directly, without the form: enough to make an edit pending, which is
        // what the window looks at when it closes.
        LogicaEditor::imposta(editor_->logica.records[0], COL_DESCRIZIONE, Valore("Gel nuovo"));
        amb_->porte.messaggi().risposte = {false};
        // close() returns false when the close event is refused; the edit and the window survive a
        // "no".
        QVERIFY(!amb_->finestra->close());
        QVERIFY(amb_->finestra->isVisible());
        QCOMPARE(domande_editor(*amb_).back().titolo, QStringLiteral("Modifiche non salvate"));
    }

    void seleziona_tutto_sceglie_la_ricerca_intera() {
        std::vector<RigaValori> righe;
        // 700 products go past the 500 rows the table shows. The IDs run from X0001 to X0700,
        // padded so that they sort in number order.
        for (int i = 1; i <= 700; ++i) {
            righe.push_back(riga_editor_prova(QStringLiteral("X%1").arg(i, 4, 10, QLatin1Char('0')),
                                              QStringLiteral("Articolo %1").arg(i)));
        }
        scrivi_prodotti_editor(master_, righe);
        apri_editor();
        // The table stops at 500 rows, while the search behind it holds 700.
        QCOMPARE(editor_->tabella->modello->rowCount(), 500);
        // None of these products is marked for deletion, so there is no mark to take off.
        QVERIFY(!editor_->btn_togli->isEnabled());
        QVERIFY(!editor_->btn_tutti->isVisible());
        // Enters tick mode: the button now reads "Fine", and the tick column and the button for
        // all products appear.
        QTest::mouseClick(editor_->btn_seleziona, Qt::LeftButton);
        QCOMPARE(editor_->btn_seleziona->text(), QStringLiteral("Fine"));
        QVERIFY(editor_->btn_tutti->isVisible());
        QVERIFY(!editor_->tabella->vista->isColumnHidden(0));
        QTest::mouseClick(editor_->btn_tutti, Qt::LeftButton);
        QCOMPARE(editor_->btn_tutti->text(), QStringLiteral("Deseleziona tutto"));
        // 700, not 500: "all" means the whole search, including the products the table does not
        // list.
        QCOMPARE(editor_->lbl_scelti->text(), QStringLiteral("700 Selezionati"));
        // With several products chosen, the emphasis moves from editing one to editing many.
        QCOMPARE(editor_->btn_massiva->ruolo(), QStringLiteral("primario"));
        QCOMPARE(editor_->btn_modifica->ruolo(), QStringLiteral("contorno"));

        amb_->porte.messaggi().risposte = {true};
        QTest::mouseClick(editor_->btn_segna, Qt::LeftButton);
        QCOMPARE(domande_editor(*amb_).back().messaggio,
                 QStringLiteral("Segno 700 prodotti come da eliminare?"));
        // Counts the records in the logic, so it covers the 200 that have no row on screen.
        QCOMPARE(editor_->logica.modificati().size(), std::size_t{700});
        // The edited products stay listed, ticked, though they no longer match "In listino".
        QCOMPARE(editor_->tabella->modello->indici_spuntati().size(), std::size_t{500});
        QVERIFY(editor_->btn_togli->isEnabled());
        QCOMPARE(editor_->lbl_pendenti->text(),
                 QStringLiteral("⚠ Modifiche non salvate: 700 prodotti in 1 file"));

        // Double-click with several ticks, and with none, asks for one product.
        doppio_clic_editor(editor_->tabella, 3);
        QCOMPARE(amb_->messaggi(QStringLiteral("showinfo")).back().titolo,
                 QStringLiteral("Seleziona un prodotto"));
        // The button now reads "Deseleziona tutto", so the same click clears the choice.
        QTest::mouseClick(editor_->btn_tutti, Qt::LeftButton);
        QVERIFY(editor_->tabella->modello->indici_spuntati().empty());
        QVERIFY(!editor_->lbl_scelti->isVisible());
        // Counted before the second double click, because its message has the same kind as the
        // first; one more entry proves that it was asked again.
        const std::size_t info = amb_->messaggi(QStringLiteral("showinfo")).size();
        doppio_clic_editor(editor_->tabella, 3);
        QCOMPARE(amb_->messaggi(QStringLiteral("showinfo")).size(), info + 1);

        // Leaving tick mode clears the ticks and hides their column.
        editor_->tabella->modello->imposta_spunta(2, true);
        // One tick was set just before, so that leaving the mode has something to clear.
        QTest::mouseClick(editor_->btn_seleziona, Qt::LeftButton);
        QCOMPARE(editor_->btn_seleziona->text(), QStringLiteral("Seleziona"));
        QVERIFY(editor_->tabella->modello->indici_spuntati().empty());
        QVERIFY(editor_->tabella->vista->isColumnHidden(0));
        QVERIFY(!editor_->btn_tutti->isVisible());
    }

    void doppio_clic_apre_il_modulo() {
        apri_editor();
        // Sorted by ID descending, the first row shown is P4: the form opens for it.
        editor_->tabella->vista->sortByColumn(1, Qt::DescendingOrder);
        // The index is taken from the sorting model, so row 0 is the first one shown: P4 with the
        // IDs in descending order.
        const QModelIndex prima = editor_->tabella->filtro->index(0, 1);
        const QPoint punto = editor_->tabella->vista->visualRect(prima).center();
        QTest::mouseClick(editor_->tabella->vista->viewport(), Qt::LeftButton, {}, punto);
        auto titolo = std::make_shared<QString>();
        // Queued before the double click, which opens the form and does not return until it is
        // closed.
        quando_modale([titolo](QWidget* m) {
            *titolo = m->windowTitle();
            // Makes sure the modal is the product form before its fields are used.
            auto* dialogo = qobject_cast<DialogoProdotto*>(m);
            QVERIFY(dialogo != nullptr);
            qobject_cast<QLineEdit*>(dialogo->campi.at(COL_DESCRIZIONE))
                ->setText(QStringLiteral("Crema viso"));
            QTest::mouseClick(dialogo->btn_ok, Qt::LeftButton);
        });
        QTest::mouseDClick(editor_->tabella->vista->viewport(), Qt::LeftButton, {}, punto);
        QCOMPARE(*titolo, QStringLiteral("Modifica prodotto P4"));
        // In the data model P4 is row 2, after P1 and P2, since P3 is filtered out. Sorting moved
        // it to the top of the view but not here.
        QCOMPARE(editor_->tabella->modello->testo(2, 1), QStringLiteral("Crema viso"));
        QCOMPARE(editor_->tabella->modello->colore_riga(2), QStringLiteral("arancio"));
        // Choices are given as data rows too, so the product stays chosen after the redraw.
        QCOMPARE(editor_->righe_scelte(), std::vector<int>{2});
        QCOMPARE(editor_->lbl_pendenti->text(),
                 QStringLiteral("⚠ Modifiche non salvate: 1 prodotti in 1 file"));
    }

    void salvataggio_e_rilettura() {
        apri_editor();
        // Nothing pending: no mark, the next opening reloads and sees the file.
        QTest::mouseClick(editor_->btn_salva, Qt::LeftButton);
        QCOMPARE(amb_->messaggi(QStringLiteral("showinfo")).back().titolo,
                 QStringLiteral("Nessuna modifica"));
        // Nothing was written, so no re-read will follow. A flag left set would make the next
        // opening redraw the old list and miss N1.
        QVERIFY(!editor_->ridisegno_unico);
        scrivi_prodotti_editor(master_,
                               {riga_editor_prova(QStringLiteral("N1"), QStringLiteral("Nuovo"))});
        // No edit is pending, so the window leaves without a question; coming back then reads the
        // new file.
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        apri_editor();
        QCOMPARE(colonna_editor(editor_->tabella, 0), QStringList({"N1"}));

        // A declined confirmation takes no mark either.
        LogicaEditor::imposta(editor_->logica.records[0], COL_DESCRIZIONE, Valore("Nuovo 2"));
        // The edit is pending, so saving asks first; this answer stops it before a job starts.
        amb_->porte.messaggi().risposte = {false};
        QTest::mouseClick(editor_->btn_salva, Qt::LeftButton);
        QCOMPARE(domande_editor(*amb_).back().titolo, QStringLiteral("Conferma salvataggio"));
        QVERIFY(!editor_->ridisegno_unico);
        QVERIFY(!amb_->finestra->lavori->occupato());

        // The file cannot be replaced: the edits stay pending, and the window's re-read that
        // follows only redraws.
        {
            // Replacing the file fails with EACCES as long as this object lives. The block ends it
            // in time for the later save to succeed.
            GuastoSimulato guasto(master_, EACCES, {OperazioneFile::Sostituzione});
            amb_->porte.messaggi().risposte = {true};
            QTest::mouseClick(editor_->btn_salva, Qt::LeftButton);
            // Shows that the save did reach the replacement step; otherwise the warning below
            // could have another cause.
            QVERIFY(guasto.volte() > 0);
        }
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).back().titolo,
                 QStringLiteral("Salvataggio con problemi"));
        QVERIFY(amb_->attendi_lavori());
        // The flag has been used by the re-read that follows a save. Without it that re-read would
        // have loaded the old file over the edit.
        QVERIFY(!editor_->ridisegno_unico);
        QVERIFY(editor_->logica.ha_modifiche());
        QCOMPARE(editor_->tabella->modello->testo(0, 1), QStringLiteral("Nuovo 2"));
        QCOMPARE(editor_->lbl_pendenti->property("ruolo").toString(), QStringLiteral("arancio"));

        // Saved: the file has the edit and nothing is pending after the re-read.
        amb_->porte.messaggi().risposte = {true};
        // The same edit is saved again, this time with no fault in the way.
        QTest::mouseClick(editor_->btn_salva, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(!editor_->logica.ha_modifiche());
        // Reads the workbook from disk with the catalogue's own reader, so the check does not
        // depend on what the editor holds in memory.
        const ProdottiLetti letti = leggi_prodotti_master(master_);
        QCOMPARE(letti.record.at(0).v[COL_DESCRIZIONE - 1], Valore("Nuovo 2"));
        QCOMPARE(editor_->lbl_pendenti->text(), QStringLiteral("Nessuna modifica in sospeso"));
    }

    void annulla_modifiche_ricarica() {
        apri_editor();
        // Nothing pending: no question.
        QTest::mouseClick(editor_->btn_annulla, Qt::LeftButton);
        // The history is empty for the whole test so far: with nothing to discard, the button does
        // not ask.
        QVERIFY(domande_editor(*amb_).empty());
        // Record 1 is P2; its description must be "Shampoo" again at the end.
        LogicaEditor::imposta(editor_->logica.records[1], COL_DESCRIZIONE, Valore("Altro"));
        amb_->porte.messaggi().risposte = {true};
        QTest::mouseClick(editor_->btn_annulla, Qt::LeftButton);
        QCOMPARE(domande_editor(*amb_).back().messaggio,
                 QStringLiteral("Scartare tutte le modifiche non salvate?"));
        // The edits are dropped by reading the file again in the background, not by undoing them
        // one by one, so the old text can be checked after the wait.
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(!editor_->logica.ha_modifiche());
        QCOMPARE(editor_->logica.records[1].v[COL_DESCRIZIONE - 1], Valore("Shampoo"));
    }

    void lettura_fallita() {
        // Refused access: the one "Accesso negato" box and the red line, no "File non letti".
        {
            // Makes reading this workbook fail until the block ends. The wait is inside the block
            // because the load must run while the fault is active.
            GuastoSimulato guasto(master_, EACCES, {OperazioneFile::Lettura});
            QVERIFY(amb_->finestra->vai(QStringLiteral("editor")));
            QVERIFY(amb_->attendi_lavori());
        }
        // One failure gives one box: the window and the page must not both report it.
        QCOMPARE(amb_->messaggi(QStringLiteral("showerror")).size(), std::size_t{1});
        QCOMPARE(amb_->messaggi(QStringLiteral("showerror")).front().titolo,
                 QStringLiteral("Accesso negato"));
        QVERIFY(amb_->messaggi(QStringLiteral("showwarning")).empty());
        QCOMPARE(editor_->lbl_risultati->text(),
                 QStringLiteral("Accesso a Cassa.xlsx bloccato: chiudilo se è aperto in Excel, "
                                "oppure controlla che la cartella sia scrivibile."));
        QCOMPARE(editor_->lbl_risultati->property("ruolo").toString(), QStringLiteral("rosso"));

        // A workbook without the sheet is no failure: no products and "File non letti".
        Libro wb = nuovo_libro({QStringLiteral("Foglio1")});
        // Replaces the workbook with one that opens well but has no "Prodotti" sheet, the other
        // reason for a file not to be loaded.
        wb.scrivi_su(master_);
        editor_->carica();
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).back().titolo,
                 QStringLiteral("File non letti"));
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).back().messaggio,
                 QStringLiteral("Questi file non sono stati caricati (illeggibili o senza foglio "
                                "'Prodotti'):\nCassa.xlsx"));
        // The usual count takes the place of the error line, with zero products out of zero.
        QCOMPARE(editor_->lbl_risultati->text(), QStringLiteral("0 prodotti trovati su 0"));
    }

private:
    // vai() starts a load in the background, so the rows can be looked at once attendi_lavori has
    // returned. When ridisegno_unico is set and records are present, the page redraws and there is
    // no job to wait for.
    void apri_editor() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("editor")));
        QVERIFY(amb_->attendi_lavori());
    }

    // Holds the window, and with it the pages the two pointers below refer to; they are valid
    // until cleanup resets it, and init sets them anew.
    std::unique_ptr<AmbientePagine> amb_;
    PaginaEditor* editor_ = nullptr;
    MassivaProvaEditor* massiva_ = nullptr;
    QString master_;
};

QTEST_MAIN(TestEditor)
#include "test_editor.moc"
