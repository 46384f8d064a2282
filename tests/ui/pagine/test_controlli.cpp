/*
 * Drives the quality-check page through simulated clicks and keys, and compares what it shows with
 * what ends up in the product workbook. Before each test, init writes a three-product workbook,
 * builds the window with the editor and check pages, and opens the check page; cleanup tears this
 * down and empties the results shared through controlli_stato(). Tests start a run with avvia,
 * which returns once the background jobs have ended, then read the table, filter, labels and
 * recorded messages. Answers to questions and menu choices must be prepared before the click that
 * needs them, because the dialogs come up inside that click.
 */
#include "flussi_prova.h"
#include "gesti_prova.h"

#include "catalogo/controlli_qualita.h"
#include "catalogo/prodotti_master.h"
#include "core/impostazioni.h"
#include "core/prezzi_codici.h"
#include "piattaforma/guasti.h"
#include "prodotti/scorrimento.h"
#include "supporto/anagrafiche_prova.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/modulo.h"
#include "ui/pagine/controlli.h"
#include "ui/pagine/editor.h"

#include <QMenu>
#include <QTableView>
#include <QTimer>

#include <cerrno>

namespace {

// A product row for the quality page's tests: department AN22 and a brand, so that only what
// a test puts in shows up; no barcode unless given.
RigaValori riga_controlli_prova(const QString& id, const QString& desc, const Valore& prezzo,
                                const QString& marchio = QStringLiteral("Alfa"),
                                const QString& barcode = {}) {
    // The COL_ constants and col_tag count columns from 1 while the row counts from 0, hence the
    // -1 on each index. Columns not set here keep their default value.
    RigaValori r(N_COLONNE_PRODOTTI);
    r[COL_ID - 1] = Valore(id);
    r[COL_DESCRIZIONE - 1] = Valore(desc);
    r[COL_REPARTO - 1] = Valore(QStringLiteral("AN22"));
    r[COL_PREZZO_BASE - 1] = prezzo;
    r[COL_BARCODE - 1] = Valore(barcode);
    r[col_tag(1) - 1] = Valore(marchio);
    return r;
}

// Writes a fresh workbook with a single "Prodotti" sheet: the titles on row 1 and the products
// from row 2, in the order given. The folder is created before saving, so the path need not exist
// yet.
void scrivi_prodotti_controlli(const QString& percorso, const std::vector<RigaValori>& righe) {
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

// Picks the entry of the next pop-up menu whose text is `voce`; its entries go to `voci`.
void scegli_nel_menu_controlli(std::shared_ptr<QStringList> voci, const QString& voce) {
    // Must be called before the click that opens the menu: the caller reads `voci` as soon as that
    // click returns, so the choice has to happen from a timer while the menu is still open. The
    // lambda holds its own copy of the shared pointer, which keeps the list alive until the timer
    // fires.
    QTimer::singleShot(50, [voci, voce] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        QAction* scelta = nullptr;
        // The loop goes on after a match so that `voci` receives the whole menu, letting the test
        // check which entries were offered and not just the one picked.
        for (QAction* a : menu->actions()) {
            *voci << a->text();
            if (a->text() == voce) {
                scelta = a;
            }
        }
        if (scelta == nullptr) {
            // With no matching entry the menu is closed, so that the click waiting on it can
            // return and the test fails on its own checks instead of hanging.
            menu->close();
            return;
        }
        // Return triggers the highlighted entry, so the entry has to be made active first.
        menu->setActiveAction(scelta);
        QTest::keyClick(menu, Qt::Key_Return);
    });
}

// Filter entries end with a count, as in "Carattere non stampabile (1)", so they are looked up by
// their beginning. Gives the full text of the first match, or an empty string when there is none.
QString voce_filtro_controlli(Tendina* filtro, const QString& inizio) {
    for (int i = 0; i < filtro->count(); ++i) {
        if (filtro->itemText(i).startsWith(inizio)) {
            return filtro->itemText(i);
        }
    }
    return {};
}

} // namespace

// The quality-check page, clicked offscreen on small working workbooks.
class TestControlli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    // QtTest calls this before each test function. The environment comes first because both pages
    // are built on its window, and the pages are registered before vai can reach them by key. Tag
    // 1 is named in the configuration since the product rows keep their brand in that column.
    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        pubblica_anagrafiche(negozio_prova());
        aggiorna_config([](Config& c) { nomi_tag_attivi(c)["1"] = "Marchio"; });
        master_ = percorso_listino_lavoro();
        // Each product has its own flaw: C1 has a ™ in its description, C2 has a price of 0, and
        // C3 passes {} in place of the default brand and so has none.
        scrivi_prodotti_controlli(
            master_,
            {riga_controlli_prova(QStringLiteral("C1"), QStringLiteral("Sapone ™"), Valore(2)),
             riga_controlli_prova(QStringLiteral("C2"), QStringLiteral("Crema"), Valore(0)),
             riga_controlli_prova(QStringLiteral("C3"), QStringLiteral("Olio"), Valore(5), {})});
        editor_ = new PaginaEditor(amb_->finestra.get());
        amb_->finestra->registra(QStringLiteral("editor"), editor_,
                                 QStringLiteral("Cerca e modifica prodotti"));
        pagina_ = new PaginaControlli(amb_->finestra.get());
        amb_->finestra->registra(QStringLiteral("controlli"), pagina_,
                                 QStringLiteral("Controlli qualità"));
        amb_->mostra();
        QVERIFY(amb_->finestra->vai(QStringLiteral("controlli")));
    }

    // Runs after each test, and first checks that no scripted dialog wait is left over and no
    // dialog is still open. The editor's records are dropped while the window still exists, which
    // also discards pending edits. The check results live outside the window, so they are reset
    // separately or the next test would start with this one's rows.
    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        editor_->logica.usa_records({});
        amb_.reset();
        controlli_stato() = StatoControlli{};
    }

    // Follows the page from its empty state to a first run, then through the search, the filter, a
    // second run and a change of page.
    void prima_del_controllo_poi_la_corsa() {
        // Every control is on show in the window.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 pagina_->btn_avvia, pagina_->btn_dimentica, pagina_->filtro, pagina_->campo_cerca,
                 pagina_->lbl_stato, pagina_->btn_seleziona, pagina_->btn_apri,
                 pagina_->btn_massiva, pagina_->btn_scorri, pagina_->btn_segna,
                 pagina_->btn_rapporto}) {
            // Being visible is not enough: a control without a parent could be visible in a window
            // of its own, so its top-level window is checked too.
            QVERIFY2(w->isVisible() && w->window() == amb_->finestra.get(),
                     qPrintable(w->objectName() + w->metaObject()->className()));
        }
        QVERIFY(!pagina_->filtro->isEnabled());
        QCOMPARE(pagina_->filtro->count(), 1);
        QCOMPARE(pagina_->filtro->currentText(), QStringLiteral("Tutti i problemi"));
        QVERIFY(pagina_->tabella->vuoto->isVisible());
        QCOMPARE(pagina_->tabella->vuoto->titolo->text(), QStringLiteral("Nessuna segnalazione"));
        QCOMPARE(pagina_->tabella->vuoto->testo->text(),
                 QStringLiteral("Premi «Avvia il controllo»."));
        QVERIFY(!pagina_->btn_massiva->isEnabled());
        QVERIFY(!pagina_->btn_scorri->isEnabled());
        QCOMPARE(pagina_->lbl_stato->text(),
                 QStringLiteral("Avvia il controllo per scorrere il listino."));
        // Typed before there are results, and left in place on purpose: the run that follows has
        // to apply it.
        QTest::keyClicks(pagina_->campo_cerca, QStringLiteral("olio"));
        QCOMPARE(pagina_->tabella->modello->rowCount(), 0);
        QCOMPARE(pagina_->lbl_conteggio->text(), QStringLiteral("0 segnalazioni"));

        avvia();
        // The search stays; the filter holds the run's kinds, all problems chosen.
        QVERIFY(pagina_->filtro->isEnabled());
        QCOMPARE(pagina_->filtro->currentIndex(), 0);
        QVERIFY(pagina_->filtro->currentText().startsWith(QStringLiteral("Tutti i problemi (")));
        QVERIFY(pagina_->lbl_stato->text().startsWith(QStringLiteral("Controllati 3 prodotti")));
        QCOMPARE(pagina_->lbl_stato->property("ruolo").toString(), QStringLiteral("arancio"));
        QVERIFY(pagina_->tabella->modello->rowCount() > 0);
        // "olio" matches the description "Olio" whatever the case, so the rows left all belong to
        // C3.
        for (const ProblemaQualita& p : pagina_->visibili()) {
            QCOMPARE(p.id, QStringLiteral("C3"));
        }
        // With the search empty and all problems chosen, the table holds as many rows as the
        // shared results. This equality holds only below the display limit of 2000 rows, which the
        // next test exercises.
        pagina_->campo_cerca->clear();
        const int tutte = pagina_->tabella->modello->rowCount();
        QCOMPARE(static_cast<std::size_t>(tutte), controlli_stato().problemi.size());
        // Every row is coloured by its severity.
        for (int i = 0; i < tutte; ++i) {
            // visibili() runs parallel to the model's rows, so the same index serves both. The
            // order shown by a sorted view is a different matter.
            const QString gravita = pagina_->visibili()[static_cast<std::size_t>(i)].gravita;
            QCOMPARE(pagina_->tabella->modello->colore_riga(i),
                     PaginaControlli::GRAVITA_COLORE().at(gravita));
        }
        // Only C1 has such a character, so the count in the entry is 1 and a single row remains.
        // The model's testo numbers the ID column 2, while the view's index used in the sorting
        // test finds it at 3.
        const QString caratteri =
            voce_filtro_controlli(pagina_->filtro, QStringLiteral("Carattere non stampabile"));
        QCOMPARE(caratteri, QStringLiteral("Carattere non stampabile (1)"));
        scegli(pagina_->filtro, caratteri);
        QCOMPARE(pagina_->tabella->modello->rowCount(), 1);
        QCOMPARE(pagina_->tabella->modello->testo(0, 2), QStringLiteral("C1"));
        QCOMPARE(pagina_->tabella->modello->colore_riga(0), QStringLiteral("rosso"));
        QCOMPARE(pagina_->lbl_conteggio->text(), QStringLiteral("1 segnalazioni"));

        // A run again puts the filter back on all problems.
        avvia();
        QCOMPARE(pagina_->filtro->currentIndex(), 0);
        QCOMPARE(pagina_->tabella->modello->rowCount(), tutte);
        // Leaving and coming back keeps the results and starts nothing.
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QVERIFY(amb_->finestra->vai(QStringLiteral("controlli")));
        QVERIFY(!amb_->finestra->lavori->occupato());
        QCOMPARE(pagina_->tabella->modello->rowCount(), tutte);
    }

    // Uses more problems than the table shows, to prove that a bulk fix touches the ticked rows
    // and not the whole result of the filter.
    void oltre_duemila_le_correzioni_seguono_le_spunte() {
        std::vector<RigaValori> righe;
        for (int i = 1; i <= 2100; ++i) {
            // IDs are padded to four digits, K0001 to K2100, and the number in each description
            // keeps them distinct. Each product carries one ™, so this kind of problem counts
            // exactly 2100.
            righe.push_back(
                riga_controlli_prova(QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')),
                                     QStringLiteral("Articolo %1 ™").arg(i), Valore(2)));
        }
        scrivi_prodotti_controlli(master_, righe);
        avvia();
        scegli(pagina_->filtro,
               voce_filtro_controlli(pagina_->filtro, QStringLiteral("Carattere non stampabile")));
        // The table stops at 2000 rows while the label still gives the full total, so the user can
        // tell that 100 are not shown.
        QCOMPARE(pagina_->tabella->modello->rowCount(), 2000);
        QCOMPARE(pagina_->lbl_conteggio->text(),
                 QStringLiteral("2100 segnalazioni (mostrate le prime 2000)"));

        // The mode on with no tick: the fix button answers, the review button is off.
        QTest::mouseClick(pagina_->btn_seleziona, Qt::LeftButton);
        QCOMPARE(pagina_->btn_seleziona->text(), QStringLiteral("Fine"));
        QCOMPARE(pagina_->btn_massiva->text(), QStringLiteral("Correggi i selezionati ▾"));
        QVERIFY(pagina_->btn_tutti->isVisible());
        QVERIFY(pagina_->btn_massiva->isEnabled());
        QVERIFY(!pagina_->btn_scorri->isEnabled());
        // With nothing ticked a message replaces the menu, which is why no menu choice is
        // scheduled for this click.
        QTest::mouseClick(pagina_->btn_massiva, Qt::LeftButton);
        QCOMPARE(amb_->messaggi(QStringLiteral("showinfo")).back().titolo,
                 QStringLiteral("Nessuna selezione"));
        QCOMPARE(amb_->messaggi(QStringLiteral("showinfo")).back().messaggio,
                 QStringLiteral("Spunta le segnalazioni da correggere."));

        // Select all ticks the rows in the table, so the count is 2000 and not 2100.
        QTest::mouseClick(pagina_->btn_tutti, Qt::LeftButton);
        QCOMPARE(pagina_->btn_tutti->text(), QStringLiteral("Deseleziona tutto"));
        QCOMPARE(pagina_->lbl_scelti->text(), QStringLiteral("2000 Selezionati"));
        auto voci = std::make_shared<QStringList>();
        // Both the menu choice and the yes to the confirmation are set up ahead, since the single
        // click below goes through the two of them before returning.
        scegli_nel_menu_controlli(voci, QStringLiteral("Elimina caratteri Non Stampabili"));
        amb_->porte.messaggi().risposte = {true};
        QTest::mouseClick(pagina_->btn_massiva, Qt::LeftButton);
        // The ticked rows are all of one kind, and the menu offers just the fix for it.
        QCOMPARE(*voci, QStringList({"Elimina caratteri Non Stampabili"}));
        QVERIFY(amb_->messaggi(QStringLiteral("askyesno"))
                    .back()
                    .messaggio.contains(QStringLiteral("2000 prodotti")));
        // The fix ran the check again: the 100 products not shown keep their character.
        QVERIFY(amb_->attendi_lavori());
        // Counted from the workbook itself, not from the page: 2100 products less the 2000 ticked
        // leaves 100 with the character.
        int rimasti = 0;
        for (const RecordProdotto& r : leggi_prodotti_master(master_).record) {
            rimasti += come_testo(r.v[COL_DESCRIZIONE - 1]).contains(u'™') ? 1 : 0;
        }
        QCOMPARE(rimasti, 100);
        QCOMPARE(pagina_->filtro->currentIndex(), 0);
        QCOMPARE(voce_filtro_controlli(pagina_->filtro, QStringLiteral("Carattere non stampabile")),
                 QStringLiteral("Carattere non stampabile (100)"));
        // The mode stays on, nothing ticked.
        QCOMPARE(pagina_->btn_seleziona->text(), QStringLiteral("Fine"));
        QVERIFY(pagina_->tabella->modello->indici_spuntati().empty());
    }

    // Works on highlighted rows without the tick mode: picks a row in a sorted view, marks its
    // product for deletion, then opens another one in the editor.
    void righe_evidenziate_e_ordinamento() {
        avvia();
        // Nothing chosen.
        QTest::mouseClick(pagina_->btn_apri, Qt::LeftButton);
        QCOMPARE(amb_->messaggi(QStringLiteral("showinfo")).back().titolo,
                 QStringLiteral("Seleziona una riga"));

        // Sorted by ID descending, the first row shown stands for a C3 problem whatever its
        // place in the data.
        pagina_->tabella->vista->sortByColumn(3, Qt::DescendingOrder);
        // `filtro` is the model the view shows, after sorting and filtering, so its row 0 is the
        // top row on screen. IDs in descending order put C3 first.
        const QModelIndex prima = pagina_->tabella->filtro->index(0, 3);
        QCOMPARE(prima.data().toString(), QStringLiteral("C3"));
        // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
        // view.
        QTest::mouseClick(pagina_->tabella->vista->viewport(), Qt::LeftButton, {},
                          pagina_->tabella->vista->visualRect(prima).center());
        // The indices returned refer to visibili(), not to screen positions. Reading the ID back
        // through them proves that the sorted row was mapped to its place in the data.
        const std::vector<int> scelti = pagina_->_indici_scelti();
        QCOMPARE(scelti.size(), std::size_t{1});
        QCOMPARE(pagina_->visibili()[static_cast<std::size_t>(scelti.front())].id,
                 QStringLiteral("C3"));
        QCOMPARE(pagina_->lbl_scelti->text(), QStringLiteral("1 Selezionato"));

        // With edits pending in the editor the mark is refused and nothing is written.
        editor_->logica.usa_caricati(LogicaEditor::carica(master_));
        LogicaEditor::imposta(editor_->logica.records[0], COL_DESCRIZIONE, Valore("Sapone"));
        QTest::mouseClick(pagina_->btn_segna, Qt::LeftButton);
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).back().titolo,
                 MSG_SALVA_PRIMA().first);
        QVERIFY(!amb_->finestra->lavori->occupato());
        // Emptying the editor removes the pending edit, so the same button, with C3 still
        // highlighted, now goes through to the question.
        editor_->logica.usa_records({});

        // Without pending edits the highlighted row is marked.
        amb_->porte.messaggi().risposte = {true};
        QTest::mouseClick(pagina_->btn_segna, Qt::LeftButton);
        QVERIFY(amb_->messaggi(QStringLiteral("askyesno"))
                    .back()
                    .messaggio.startsWith(QStringLiteral("Segno 1 prodotti come da eliminare")));
        QVERIFY(amb_->attendi_lavori());
        // Compares the flag on each product, so a mark on the wrong row fails as surely as a
        // missing one.
        for (const RecordProdotto& r : leggi_prodotti_master(master_).record) {
            QCOMPARE(e_da_eliminare_valore(r.v[COL_DA_ELIMINARE - 1]),
                     r.id == QStringLiteral("C3"));
        }
        // The run again skips it.
        for (const ProblemaQualita& p : pagina_->visibili()) {
            QVERIFY(p.id != QStringLiteral("C3"));
        }

        // A double-click opens the product in the editor, searched by its ID.
        pagina_->tabella->vista->sortByColumn(3, Qt::DescendingOrder);
        // C3 is now out of the results, so C2 has the highest ID left and takes the top row.
        const QModelIndex c2 = pagina_->tabella->filtro->index(0, 3);
        QCOMPARE(c2.data().toString(), QStringLiteral("C2"));
        const QPoint punto = pagina_->tabella->vista->visualRect(c2).center();
        QTest::mouseClick(pagina_->tabella->vista->viewport(), Qt::LeftButton, {}, punto);
        QTest::mouseDClick(pagina_->tabella->vista->viewport(), Qt::LeftButton, {}, punto);
        // Opening the product loads the editor through a background job, so its search field and
        // table are read only after the wait.
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("editor"));
        // The heading is shorter than the text given to registra for this page, "Cerca e modifica
        // prodotti".
        QCOMPARE(amb_->finestra->lbl_titolo->text(), QStringLiteral("Cerca e modifica"));
        QCOMPARE(editor_->campo_cerca->text(), QStringLiteral("C2"));
        QCOMPARE(editor_->tabella->modello->rowCount(), 1);
    }

    // Covers the button that sends products marked as regular back into the check: disabled with
    // none marked, no effect when declined, and a new run when confirmed.
    void dimentica_i_regolari() {
        QVERIFY(!pagina_->btn_dimentica->isEnabled());
        QCOMPARE(pagina_->btn_dimentica->toolTip(),
                 QStringLiteral("Nessun prodotto è segnato come regolare"));
        const ProdottiLetti letti = leggi_prodotti_master(master_);
        // Marks one product by direct call, behind the page's back. Leaving and coming back is
        // what makes the page read the count again and enable the button.
        QCOMPARE(segna_prodotti_regolari({letti.record.at(2)}, master_), 1);
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QVERIFY(amb_->finestra->vai(QStringLiteral("controlli")));
        QVERIFY(pagina_->btn_dimentica->isEnabled());
        QCOMPARE(pagina_->btn_dimentica->toolTip(),
                 QStringLiteral("1 prodotto segnato come regolare torna nel controllo"));

        // Declined: nothing forgotten, no run.
        amb_->porte.messaggi().risposte = {false};
        QTest::mouseClick(pagina_->btn_dimentica, Qt::LeftButton);
        QCOMPARE(amb_->messaggi(QStringLiteral("askyesno")).back().messaggio,
                 QStringLiteral("Dimentico 1 prodotto segnato come regolare.\nTornano nel "
                                "controllo."));
        QVERIFY(!amb_->finestra->lavori->occupato());
        QCOMPARE(quanti_prodotti_regolari(master_), 1);

        amb_->porte.messaggi().risposte = {true};
        QTest::mouseClick(pagina_->btn_dimentica, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(quanti_prodotti_regolari(master_), 0);
        // No run has been started by hand in this test, so the enabled filter shows that
        // confirming launched one. The button is off again because the count fell to 0.
        QVERIFY(pagina_->filtro->isEnabled());
        QVERIFY(!pagina_->btn_dimentica->isEnabled());
    }

    // A run that cannot read the workbook must report the error once and leave the earlier results
    // on show, so a good run comes first to provide them.
    void lettura_rifiutata() {
        avvia();
        const int prima = pagina_->tabella->modello->rowCount();
        {
            // Reads of the workbook fail with EACCES while this object lives. The wait for the
            // jobs stays inside the block, so that the background read meets the fault before it
            // is lifted.
            GuastoSimulato guasto(master_, EACCES, {OperazioneFile::Lettura});
            QTest::mouseClick(pagina_->btn_avvia, Qt::LeftButton);
            QVERIFY(amb_->attendi_lavori());
        }
        // The environment is new for each test, so its message list holds only this test's errors
        // and a size of 1 rules out a second dialog.
        QCOMPARE(amb_->messaggi(QStringLiteral("showerror")).size(), std::size_t{1});
        QCOMPARE(amb_->messaggi(QStringLiteral("showerror")).front().titolo,
                 QStringLiteral("Accesso negato"));
        QCOMPARE(pagina_->lbl_stato->text(),
                 QStringLiteral("Accesso bloccato: chiudi il file se è aperto in Excel, oppure "
                                "controlla che la cartella sia scrivibile."));
        QCOMPARE(pagina_->lbl_stato->property("ruolo").toString(), QStringLiteral("rosso"));
        QCOMPARE(pagina_->tabella->modello->rowCount(), prima);
    }

private:
    // Starts a run and waits for the background jobs, so callers can read the results on the next
    // line.
    void avvia() {
        QTest::mouseClick(pagina_->btn_avvia, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
    }

    // Owns the test environment and, through it, the window. The page pointers below are built on
    // that window and set again by init, so they are valid only until cleanup resets this.
    std::unique_ptr<AmbientePagine> amb_;
    PaginaEditor* editor_ = nullptr;
    PaginaControlli* pagina_ = nullptr;
    // Path of the working workbook, set by init. Tests pass it on to rewrite the file, read it
    // back or make it fail.
    QString master_;
};

// Supplies main with a QApplication, which widgets need. The moc output is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestControlli)
#include "test_controlli.moc"
