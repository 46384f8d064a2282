/*
 * Clicks through three stock pages in one window, while test doubles answer the questions, the
 * file choices and the invoice reading. Before each test init() builds a fresh environment, writes
 * a workbook of four products, creates the pages and shows the window; cleanup() takes it down
 * again. The management page and the CSV page work on the same records, so an edit made in one
 * must be seen by the other before it is saved. A test queues its answer or file choice first and
 * then makes the click that needs it. After opening the management page, saving or discarding, it
 * waits with attendi_lavori() before looking at the records.
 */
#include "flussi_prova.h"
#include "gesti_prova.h"

#include "core/fogli_cassa.h"
#include "core/lettura_sicura.h"
#include "core/salvataggi.h"
#include "fatture/record_fattura.h"
#include "magazzino/foglio_verifica.h"
#include "piattaforma/guasti.h"
#include "supporto/apritore_finto.h"
#include "ui/componenti/card.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/schede.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/componenti/trascina.h"
#include "ui/pagine/gestione_magazzino.h"
#include "ui/pagine/magazzino.h"
#include "ui/pagine/magazzino_csv.h"
#include "ui/pagine/scelta_uso.h"

#include <QHeaderView>
#include <QTableView>

#include <cerrno>

#include <functional>
#include <memory>

namespace {

// One product row: ID, description, barcode 1 (a text cell), managed flag, threshold, quantity.
RigaValori riga_pagine_magazzino(const QString& id, const QString& desc, const QString& barcode,
                                 const Valore& gestito = Valore(), const Valore& soglia = Valore(),
                                 const Valore& qta = Valore()) {
    // The COL_ constants count from 1, as sheet columns do, while the vector counts from 0: hence
    // the "- 1" on each index. Columns not set here keep an empty Valore, and so do the flag,
    // threshold and quantity when the caller leaves them out.
    RigaValori r(N_COLONNE_PRODOTTI);
    r[COL_ID - 1] = Valore(id);
    r[COL_DESCRIZIONE - 1] = Valore(desc);
    r[COL_BARCODE - 1] = Valore(barcode);
    r[COL_MAGAZZINO - 1] = gestito;
    r[COL_SOGLIA - 1] = soglia;
    r[COL_QTA - 1] = qta;
    return r;
}

// Writes a product workbook to `percorso`: the titles go in row 1 and the products follow from row
// 2 in the order given. That order matters, because the tests expect A1, B2, C3 and D4 on table
// rows 0 to 3.
void scrivi_libro_pagine_magazzino(const QString& percorso, const std::vector<RigaValori>& righe) {
    Libro wb = nuovo_libro({QStringLiteral("Prodotti")});
    RigaValori titoli;
    for (const QString& t : intestazione_prodotti()) {
        titoli.emplace_back(t);
    }
    wb.foglio(0).imposta_riga(1, titoli);
    // One flag for each product column, set for those in COLONNE_TESTO_PRODOTTI. The flags go with
    // the data rows but not with the titles, so codes such as the barcodes are written as text and
    // not as numbers.
    std::vector<bool> testo(N_COLONNE_PRODOTTI, false);
    for (const int c : COLONNE_TESTO_PRODOTTI) {
        testo[static_cast<std::size_t>(c - 1)] = true;
    }
    int n = 2;
    for (const RigaValori& r : righe) {
        wb.foglio(0).imposta_riga(n++, r, testo);
    }
    // The folder of the working workbook may not exist yet in a fresh environment, so it is made
    // before saving.
    QDir().mkpath(QFileInfo(percorso).path());
    salva_libro(wb, percorso);
}

// A filled verification workbook: one row per (barcode, quantity).
void scrivi_verifica_pagine_magazzino(const QString& percorso,
                                      const std::vector<std::pair<QString, double>>& righe) {
    // The sheet takes its name from FOGLIO_VERIFICA, the constant of the production header, so
    // this file and the code that reads it agree on the name. The titles fill row 1 and the
    // counted rows start at row 2.
    Libro wb = nuovo_libro({FOGLIO_VERIFICA});
    wb.foglio(0).imposta_riga(1, {Valore("Barcode"), Valore("Descrizione"), Valore("Quantità"),
                                  Valore("Soglia di allarme")});
    int n = 2;
    for (const auto& [barcode, qta] : righe) {
        // The description is a dummy "x" and the threshold stays empty: a row is meant to be
        // matched by its barcode and to bring in a quantity alone.
        wb.foglio(0).imposta_riga(n++, {Valore(barcode), Valore("x"), Valore(qta), Valore()});
    }
    salva_libro(wb, percorso);
}

// Builds one invoice line on top of the empty one, so fields not set here keep their defaults. The
// tests give either a barcode or a SKU, and the description uses whichever is there: "Articolo
// 8000000000011" or "Articolo OMAGGIO-1".
RigaFattura riga_fattura_pagine(const QString& sku, const QString& barcode, double qta) {
    RigaFattura r = riga_fattura_vuota();
    r.sku = sku;
    r.barcode = barcode;
    r.desc = QStringLiteral("Articolo ") + (barcode.isEmpty() ? sku : barcode);
    r.qta = qta;
    r.prezzo_unitario = 1.5;
    r.iva = QStringLiteral("22%");
    r.tipo_movimento = QStringLiteral("SUPPLY");
    return r;
}

// Two lines of known products and a gift nobody sells.
Json fattura_json_pagine() {
    // The result is filled as a struct and then turned into JSON by the production converter,
    // because the reader double has to return Json. The two barcodes belong to A1 and B2 of the
    // workbook written by init(); OMAGGIO-1 matches no product there, and the tick tests depend on
    // that.
    EsitoFattura e;
    e.ok = true;
    e.formato = QStringLiteral("xml_fatturapa");
    e.fornitore = QStringLiteral("Rossi Srl");
    e.numero = QStringLiteral("7/A");
    e.data = QStringLiteral("2026-03-15");
    e.tipo_doc = QStringLiteral("TD01");
    e.tipo_movimento = QStringLiteral("SUPPLY");
    e.righe = {riga_fattura_pagine({}, QStringLiteral("8000000000011"), 6),
               riga_fattura_pagine(QStringLiteral("OMAGGIO-1"), {}, 1),
               riga_fattura_pagine({}, QStringLiteral("8000000000028"), 12)};
    // The count is taken from the list itself, so adding a line above keeps the two in step.
    e.n_righe = static_cast<int>(e.righe.size());
    e.riconciliazione.stato = QStringLiteral("torna");
    return esito_fattura_a_json(e);
}

// Reads a column from the source model, not from the sorting proxy. The result therefore keeps the
// model's row order even after a click on a header has sorted the view.
QStringList colonna_pagine_magazzino(TabellaDati* t, int colonna) {
    QStringList testi;
    for (int r = 0; r < t->modello->rowCount(); ++r) {
        testi << t->modello->testo(r, colonna);
    }
    return testi;
}

// A click on the row shown at `riga_vista`.
void clic_riga_vista_magazzino(TabellaDati* t, int riga_vista, Qt::KeyboardModifiers mod = {}) {
    // The row number is a position in the view, so the index comes from the proxy `filtro`.
    // Scrolling comes before visualRect(), as a row outside the viewport would give a point that
    // the click cannot reach.
    const QModelIndex indice = t->filtro->index(riga_vista, 0);
    t->vista->scrollTo(indice);
    QTest::mouseClick(t->vista->viewport(), Qt::LeftButton, mod,
                      t->vista->visualRect(indice).center());
}

// Drops several files at once on a widget.
void rilascia_molti_magazzino(QWidget* bersaglio, const QStringList& percorsi) {
    // sendEvent() delivers at once, so the MIME data and both events can live on the stack of this
    // function. The enter event goes first, as in a real drag, where the target decides there
    // whether it accepts the files.
    QMimeData dati;
    QList<QUrl> url;
    for (const QString& p : percorsi) {
        url << QUrl::fromLocalFile(p);
    }
    dati.setUrls(url);
    QDragEnterEvent entrata(QPoint(5, 5), Qt::CopyAction, &dati, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bersaglio, &entrata);
    QDropEvent rilascio(QPointF(6, 6), Qt::CopyAction, &dati, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bersaglio, &rilascio);
}

// A file that cannot be opened gives an empty string, so a later contains() check on the text
// fails instead of stopping the test here.
QString leggi_testo_magazzino(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// The stock pages in the program's window, clicked offscreen on a small working workbook; the
// invoice reader is a double bound for each test.
class TestMagazzino : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. The theme is fixed to the light one at scale 1.0, so the
    // pages do not depend on the settings of the machine.
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    // Runs before each test. The four products cover the cases the tests need: A1 managed with
    // threshold 2 and quantity 10, B2 managed without a threshold, C3 with no stock data, and D4
    // with the fractional quantity 0.5. The workbook is written before the window is shown and
    // before a page can read it.
    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        apritore_ = std::make_unique<ApritoreFinto>();
        scrivi_libro_pagine_magazzino(
            percorso_listino_lavoro(),
            {riga_pagine_magazzino("A1", "Acqua", "8000000000011", Valore("Sì"), Valore(2.0),
                                   Valore(10.0)),
             riga_pagine_magazzino("B2", "Biscotti", "8000000000028", Valore("Sì"), Valore(),
                                   Valore(3.0)),
             riga_pagine_magazzino("C3", "Caffè", "8000000000035"),
             riga_pagine_magazzino("D4", "Dado", "8000000000042", Valore("Sì"), Valore(),
                                   Valore(0.5))});
        // The pages are created again for each window and registered under the keys that vai()
        // takes later. The raw pointers kept in the fields are good until amb_ is reset.
        FinestraPrincipale* f = amb_->finestra.get();
        hub_ = new PaginaMagazzinoHub(f);
        f->registra(QStringLiteral("magazzino"), hub_, QStringLiteral("Magazzino"));
        gestione_ = new PaginaGestioneMagazzino(f);
        f->registra(QStringLiteral("magazzino_gestione"), gestione_,
                    QStringLiteral("Gestisci magazzino"));
        csv_ = new PaginaCsvMagazzino(f);
        f->registra(QStringLiteral("magazzino_csv"), csv_,
                    QStringLiteral("CSV per Cassa in Cloud"));
        amb_->mostra();
    }

    // Runs after each test. The first check fails if a dialog handler was armed and never used,
    // which would mean that an expected dialog did not open; the second waits until no dialog is
    // left on screen.
    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        // An invoice test may have bound a lambda that captures this object and uses csv_. It is
        // replaced with an empty reader before the pages go away, so the next test starts without
        // it.
        collega_lettore_isolato({});
        // Nothing pending: the window closes without asking.
        gestione_->logica.usa_records({});
        // The opener double goes before the environment, the reverse of the order in init().
        apritore_.reset();
        amb_.reset();
    }

    // The hub shows two cards when the program is used together with Cassa in Cloud and one when
    // it is used alone. The test moves between the two settings in both directions, since the hub
    // has to follow a change made while it is already built.
    void hub_segue_la_modalita() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("magazzino")));
        QVERIFY(hub_->card_gestione->isVisible() && hub_->card_csv->isVisible());
        QCOMPARE(hub_->introduzione->text(),
                 QStringLiteral(
                     "Le giacenze del tuo listino, oppure i file da caricare in Cassa in Cloud."));
        QCOMPARE(hub_->card_csv->icona->nome(), QStringLiteral("csv"));
        QCOMPARE(hub_->card_gestione->width(), hub_->card_csv->width());

        // The CSV card opens the page on its invoice tab, where the section for choosing how
        // products are recognised stays hidden.
        QTest::mouseClick(hub_->card_csv, Qt::LeftButton);
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("magazzino_csv"));
        QCOMPARE(csv_->schede->corrente(), QStringLiteral("Da fattura"));
        QVERIFY(!csv_->sezione_riconosce->isVisible());
        amb_->finestra->indietro();
        QTest::mouseClick(hub_->card_gestione, Qt::LeftButton);
        // Opening the management page starts a background read, so the test waits for it before
        // going on.
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("magazzino_gestione"));
        QCOMPARE(gestione_->schede->corrente(), QStringLiteral("Giacenze"));

        // Stand-alone: the usage-mode page's way home refreshes the hub at once.
        aggiorna_config([](Config& c) { c["uso"] = a_json(USO_STANDALONE); });
        arriva_a_home(*amb_->finestra);
        // isVisibleTo(hub_) asks whether the card would show if the hub were on screen. Plain
        // isVisible() would also be false simply because another page is in front, and would prove
        // nothing about the card.
        QVERIFY(!hub_->card_csv->isVisibleTo(hub_));
        QCOMPARE(hub_->introduzione->text(), QStringLiteral("Le giacenze del tuo listino."));
        // And back again at the next opening.
        aggiorna_config([](Config& c) { c["uso"] = a_json(USO_CASSA); });
        QVERIFY(amb_->finestra->vai(QStringLiteral("magazzino")));
        QVERIFY(hub_->card_csv->isVisible());
    }

    void ricerca_selezione_e_dialoghi() {
        apri_gestione();
        QCOMPARE(colonna_pagine_magazzino(gestione_->tabella, 0),
                 QStringList({"A1", "B2", "C3", "D4"}));
        // Column 5 holds the quantities: 10.0 is shown as "10", 0.5 with a decimal comma as "0,5",
        // and a product without a quantity as an empty cell rather than a zero.
        QCOMPARE(colonna_pagine_magazzino(gestione_->tabella, 5),
                 QStringList({"10", "3", "", "0,5"}));
        QCOMPARE(gestione_->lbl_pendenti->text(), QStringLiteral("Nessuna modifica in sospeso"));
        QCOMPARE(gestione_->btn_avanzate->text(), QStringLiteral("Impostazioni avanzate ▾"));

        // Typing alone moves neither the table nor the target of the bulk buttons.
        QTest::keyClicks(gestione_->campo_cerca, QStringLiteral("bis"));
        QCOMPARE(gestione_->tabella->modello->rowCount(), 4);
        // Answers are queued before the click, because the question is asked while the click is
        // being handled. The message has to speak of 4 products: "bis" has been typed but not
        // searched, so the bulk action still covers the whole list.
        amb_->porte.messaggi().risposte = {false};
        QTest::mouseClick(gestione_->btn_attiva, Qt::LeftButton);
        QCOMPARE(amb_->messaggi(QStringLiteral("askyesno")).back().messaggio,
                 QStringLiteral("Attivo il magazzino su 4 prodotti.\nNessun filtro: tutti i "
                                "prodotti del tuo listino.\n\nContinuo?"));
        QVERIFY(!gestione_->logica.ha_modifiche());
        QTest::keyClick(gestione_->campo_cerca, Qt::Key_Return);
        QCOMPARE(colonna_pagine_magazzino(gestione_->tabella, 0), QStringList({"B2"}));
        // Clearing the field is not a search either. The button has to be pressed to bring the
        // four rows back, just as Enter was needed to get down to B2.
        gestione_->campo_cerca->clear();
        QTest::mouseClick(gestione_->btn_cerca, Qt::LeftButton);
        QCOMPARE(gestione_->tabella->modello->rowCount(), 4);

        // A menu change searches; closed with a filter set, the button says so.
        QTest::mouseClick(gestione_->btn_avanzate, Qt::LeftButton);
        QCOMPARE(gestione_->btn_avanzate->text(), QStringLiteral("Impostazioni avanzate ▴"));
        // C3 is the one product without a managed flag, so it is the one row left by "Non
        // gestiti".
        scegli(gestione_->filtri->menu_stato, QStringLiteral("Non gestiti"));
        QCOMPARE(colonna_pagine_magazzino(gestione_->tabella, 0), QStringList({"C3"}));
        QTest::mouseClick(gestione_->btn_avanzate, Qt::LeftButton);
        QCOMPARE(gestione_->btn_avanzate->text(), QStringLiteral("Impostazioni avanzate · attive"));
        QCOMPARE(gestione_->btn_avanzate->ruolo(), QStringLiteral("primario"));
        // The panel is closed by now, yet the menu still works. Setting it back to "Tutti" must
        // take the "attive" mark off the button without the panel being opened again.
        scegli(gestione_->filtri->menu_stato, QStringLiteral("Tutti"));
        QCOMPARE(gestione_->btn_avanzate->text(), QStringLiteral("Impostazioni avanzate ▾"));

        // Sorted by "Giacenza", the quantity set goes to the product selected.
        QHeaderView* testata = gestione_->tabella->vista->horizontalHeader();
        // The click lands 10 pixels inside the header of column 5, at half its height. The x
        // position comes from the header itself, so column widths can change without breaking the
        // test.
        QTest::mouseClick(testata->viewport(), Qt::LeftButton, {},
                          QPoint(testata->sectionViewportPosition(5) + 10, testata->height() / 2));
        // After sorting, view row 0 and model row 0 are different products. The row is mapped
        // through the proxy to learn which product the click will select, and the check that it is
        // not A1 makes sure that the two orders do differ here.
        const int sorgente =
            gestione_->tabella->filtro->mapToSource(gestione_->tabella->filtro->index(0, 0)).row();
        const QString scelto = gestione_->tabella->modello->testo(sorgente, 0);
        QVERIFY(scelto != QStringLiteral("A1"));
        clic_riga_vista_magazzino(gestione_->tabella, 0);
        // The handler is armed before the click that opens the dialog and runs while the dialog is
        // up. What it learns goes through a shared pointer, captured by value, so that it does not
        // depend on a local variable still being there.
        auto titolo = std::make_shared<QString>();
        quando_modale([titolo](QWidget* m) {
            auto* d = qobject_cast<DialogoNumero*>(m);
            QVERIFY(d != nullptr);
            *titolo = d->windowTitle();
            d->campo->setText(QStringLiteral("7"));
            QTest::keyClick(d->campo, Qt::Key_Return);
        });
        QTest::mouseClick(gestione_->btn_giacenza, Qt::LeftButton);
        QCOMPARE(*titolo, QStringLiteral("Imposta giacenza"));
        // `mod` holds the pending edits of a record. It must be empty for the other three and
        // filled for the chosen product, which fails if the quantity went to the product that has
        // the same row number in the unsorted model.
        for (const RecordProdotto& r : gestione_->logica.records) {
            QCOMPARE(r.mod.empty(), r.id != scelto);
        }
        QCOMPARE(gestione_->lbl_pendenti->text(),
                 QStringLiteral("⚠ Modifiche non salvate: 1 prodotti"));
        QCOMPARE(gestione_->lbl_pendenti->property("ruolo").toString(), QStringLiteral("arancio"));
        // The product stays selected in the table made again.
        QCOMPARE(gestione_->selezionati().size(), std::size_t{1});
        QCOMPARE(gestione_->selezionati().front()->id, scelto);

        // "Modifica riga" with two rows, or none, asks for one.
        clic_riga_vista_magazzino(gestione_->tabella, 1, Qt::ControlModifier);
        QTest::mouseClick(gestione_->btn_modifica, Qt::LeftButton);
        QTest::mouseClick(gestione_->btn_nessuno, Qt::LeftButton);
        QTest::mouseClick(gestione_->btn_modifica, Qt::LeftButton);
        const auto info = amb_->messaggi(QStringLiteral("showinfo"));
        for (std::size_t i = info.size() - 2; i < info.size(); ++i) {
            QCOMPARE(info[i].titolo, QStringLiteral("Seleziona"));
            QCOMPARE(info[i].messaggio, QStringLiteral("Doppio clic o seleziona una sola riga."));
        }
        QTest::mouseClick(gestione_->btn_tutti, Qt::LeftButton);
        QCOMPARE(gestione_->selezionati().size(), std::size_t{4});

        // A double click opens the row's dialog: a refused number keeps it open.
        auto prima = std::make_shared<QString>();
        // `rimasto` is read between the two clicks on OK. After "abc" the dialog must still be
        // visible; after "4,5" it may close. Without this reading, a dialog that closed on the
        // wrong number could go unnoticed.
        auto rimasto = std::make_shared<bool>(false);
        quando_modale([this, prima, rimasto](QWidget* m) {
            auto* d = qobject_cast<DialogoGiacenza*>(m);
            QVERIFY(d != nullptr);
            *prima = d->windowTitle() + QLatin1Char('|') + d->campo_giacenza->text() +
                     QLatin1Char('|') + (d->spunta_gestito->isChecked() ? "si" : "no");
            d->campo_soglia->setText(QStringLiteral("abc"));
            QTest::mouseClick(d->btn_ok, Qt::LeftButton);
            *rimasto = d->isVisible();
            d->campo_soglia->setText(QStringLiteral("4,5"));
            d->spunta_gestito->setChecked(false);
            QTest::mouseClick(d->btn_ok, Qt::LeftButton);
        });
        // The proxy index, the click point and the product ID are all taken before the double
        // click. Once the dialog has changed the record the table may be filled again, and an
        // index taken from the old rows should not be used any more.
        const QModelIndex seconda = gestione_->tabella->filtro->index(1, 0);
        const QPoint punto = gestione_->tabella->vista->visualRect(seconda).center();
        QTest::mouseClick(gestione_->tabella->vista->viewport(), Qt::LeftButton, {}, punto);
        const QString id_seconda = gestione_->tabella->modello->testo(
            gestione_->tabella->filtro->mapToSource(seconda).row(), 0);
        QTest::mouseDClick(gestione_->tabella->vista->viewport(), Qt::LeftButton, {}, punto);
        QVERIFY(attendi_nessun_modale());
        QVERIFY(prima->startsWith(QStringLiteral("Giacenza · ") + id_seconda + QLatin1Char('|')));
        QVERIFY(*rimasto);
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).back().titolo,
                 QStringLiteral("Soglia"));
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).back().messaggio,
                 QStringLiteral("Soglia non valida."));
        // The record is looked up by ID and not by row. "4,5" must have become the number 4.5, and
        // the unticked box must have switched off stock management for the same product.
        const RecordProdotto* cambiato = nullptr;
        for (const RecordProdotto& r : gestione_->logica.records) {
            if (r.id == id_seconda) {
                cambiato = &r;
            }
        }
        QVERIFY(cambiato != nullptr);
        QCOMPARE(cambiato->v[COL_SOGLIA - 1], Valore(4.5));
        QVERIFY(!e_magazzino_attivo(cambiato->v[COL_MAGAZZINO - 1]));
    }

    // Follows a stock count from end to end: choose the products, write the workbook, bring it
    // back filled in, and find the quantities pending in the other tab.
    void foglio_di_verifica() {
        apri_gestione();
        clicca(gestione_->schede->barra, QStringLiteral("Foglio di verifica"));
        QCOMPARE(gestione_->lbl_verifica->text(), QStringLiteral("4 prodotti nel foglio"));
        // The count follows each key, without Enter.
        QTest::keyClick(gestione_->campo_verifica, Qt::Key_A);
        QCOMPARE(gestione_->lbl_verifica->text(),
                 QStringLiteral("3 prodotti nel foglio · ricerca «a»"));
        QTest::keyClick(gestione_->campo_verifica, Qt::Key_C);
        QCOMPARE(gestione_->lbl_verifica->text(),
                 QStringLiteral("1 prodotti nel foglio · ricerca «ac»"));
        scegli(gestione_->filtri_verifica->menu_stato, QStringLiteral("Non gestiti"));
        QCOMPARE(gestione_->lbl_verifica->text(),
                 QStringLiteral("0 prodotti nel foglio · ricerca «ac», Non gestiti"));
        scegli(gestione_->filtri_verifica->menu_stato, QStringLiteral("Tutti"));
        gestione_->campo_verifica->clear();
        // The other tab's filter is its own.
        QCOMPARE(gestione_->filtri->menu_stato->currentText(), QStringLiteral("Tutti"));

        // The workbook of the filter, where the user chose.
        const QString creato = amb_->radice.filePath(QStringLiteral("verifica.xlsx"));
        // The path is queued as the answer to the save dialog that btn_crea asks for. The search
        // and the menu were cleared just above, so the workbook holds all 4 products, with 4
        // quantities still to be filled in.
        amb_->porte.file().scelte.push_back({creato});
        QTest::mouseClick(gestione_->btn_crea, Qt::LeftButton);
        QVERIFY(QFileInfo::exists(creato));
        QCOMPARE(leggi_foglio_verifica(creato).vuote, 4);

        // Filled and dropped back: after the yes, the Giacenze tab with the value pending.
        const QString compilato = amb_->radice.filePath(QStringLiteral("compilato.xlsx"));
        // The file has a single row, for the barcode of C3. After the drop C3 shows 9 while the
        // other three keep their quantities: a product missing from the sheet is left alone, not
        // set to zero.
        scrivi_verifica_pagine_magazzino(compilato, {{QStringLiteral("8000000000035"), 9}});
        amb_->porte.messaggi().risposte = {true};
        rilascia_file(gestione_->zona_verifica, compilato);
        QCOMPARE(gestione_->schede->corrente(), QStringLiteral("Giacenze"));
        QCOMPARE(colonna_pagine_magazzino(gestione_->tabella, 5),
                 QStringList({"10", "3", "9", "0,5"}));
        QCOMPARE(gestione_->lbl_pendenti->property("ruolo").toString(), QStringLiteral("arancio"));

        // A file of another kind is refused with a notice.
        const QString testo = amb_->radice.filePath(QStringLiteral("nota.txt"));
        // Opening for writing is enough to create the empty file, and the temporary QFile closes
        // it at the end of the statement.
        QFile(testo).open(QIODevice::WriteOnly);
        // The accepted drop moved the page to "Giacenze", so the test goes back to the tab that
        // holds the drop zone before it drops again.
        clicca(gestione_->schede->barra, QStringLiteral("Foglio di verifica"));
        rilascia_file(gestione_->zona_verifica, testo);
        QVERIFY(testi_notifiche().contains(
            QStringLiteral("Questo tipo di file non è supportato. Formati accettati: XLSX, XLSM, "
                           "XLS.")));
    }

    // The two pages look at one set of records. Moving between them must not ask about unsaved
    // edits, while leaving them for another page or closing the window must.
    void pagine_condividono_le_modifiche() {
        apri_gestione();
        clic_riga_vista_magazzino(gestione_->tabella, 2); // C3, not managed
        QTest::mouseClick(gestione_->btn_attiva, Qt::LeftButton);
        QVERIFY(gestione_->logica.ha_modifiche());

        // To the CSV page: no question, and the levels CSV has the unsaved flag.
        const std::size_t domande = amb_->messaggi(QStringLiteral("askyesno")).size();
        QVERIFY(amb_->finestra->vai(QStringLiteral("magazzino_csv"), QStringLiteral("Giacenze")));
        QCOMPARE(amb_->messaggi(QStringLiteral("askyesno")).size(), domande);
        // The addresses are compared, not the contents: both pages must refer to the same object,
        // or an edit in one would not reach the other.
        QCOMPARE(&csv_->logica, &gestione_->logica);
        QVERIFY(csv_->sezione_riconosce->isVisible());
        // With the product ID as identifier the rows carry "C3", which is easy to find in the
        // text. C3 was switched on a moment ago and not saved, so finding it shows that the export
        // uses the pending state.
        clicca(csv_->seg_identificatore, QStringLiteral("ID prodotto"));
        const QString giacenze = amb_->radice.filePath(QStringLiteral("giacenze.csv"));
        amb_->porte.file().scelte.push_back({giacenze});
        QTest::mouseClick(csv_->btn_csv_giacenze, Qt::LeftButton);
        const QString scritto = leggi_testo_magazzino(giacenze);
        QVERIFY2(scritto.contains(QStringLiteral("C3,")), qPrintable(scritto));
        QVERIFY(!csv_->lbl_giacenze->text().isEmpty());
        QCOMPARE(csv_->lbl_giacenze->property("ruolo").toString(), QStringLiteral("verde"));

        // Movimenti: the quantity field only with a fixed quantity.
        clicca(csv_->schede->barra, QStringLiteral("Movimenti"));
        QVERIFY(csv_->campo_qta->isEnabled());
        clicca(csv_->seg_qta, QStringLiteral("Giacenza attuale"));
        QVERIFY(!csv_->campo_qta->isEnabled());
        // The fixed quantity is chosen again before typing, because the field is disabled while
        // "Giacenza attuale" is selected and would not take the keys.
        clicca(csv_->seg_qta, QStringLiteral("Quantità fissa"));
        QTest::keyClicks(csv_->campo_qta, QStringLiteral("5"));
        const QString movimenti = amb_->radice.filePath(QStringLiteral("movimenti.csv"));
        amb_->porte.file().scelte.push_back({movimenti});
        QTest::mouseClick(csv_->btn_csv_movimenti, Qt::LeftButton);
        QVERIFY(leggi_testo_magazzino(movimenti).contains(QStringLiteral("C3,")));
        QCOMPARE(csv_->lbl_movimenti->property("ruolo").toString(), QStringLiteral("verde"));

        // Back to the management page: no question either.
        QVERIFY(amb_->finestra->vai(QStringLiteral("magazzino_gestione")));
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(amb_->messaggi(QStringLiteral("askyesno")).size(), domande);

        // The choice page asks; no stays.
        amb_->porte.messaggi().risposte = {false};
        // vai() returns false when the user declines to leave. The window then stays on the
        // management page and the edits are kept.
        QVERIFY(!amb_->finestra->vai(QStringLiteral("magazzino")));
        QCOMPARE(amb_->messaggi(QStringLiteral("askyesno")).back().titolo,
                 QStringLiteral("Modifiche non salvate"));
        QCOMPARE(amb_->messaggi(QStringLiteral("askyesno")).back().messaggio,
                 QStringLiteral("Hai modifiche al magazzino che non hai ancora salvato.\nSe esci "
                                "ora andranno perse.\n\nVuoi uscire comunque?"));
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("magazzino_gestione"));

        // Closing the window asks once for both pages; yes drops the edits.
        amb_->porte.messaggi().risposte = {true};
        // Both pages have the pending edit in front of them, but the count may go up by one and no
        // more. After the yes the records are emptied, so the edits are gone.
        const std::size_t prima = amb_->messaggi(QStringLiteral("askyesno")).size();
        QVERIFY(amb_->finestra->close());
        QCOMPARE(amb_->messaggi(QStringLiteral("askyesno")).size(), prima + 1);
        QVERIFY(gestione_->logica.records.empty());
    }

    // Makes the same edit twice, first to throw it away and then to save it. In between the table
    // must be back to what the workbook says.
    void salva_e_annulla() {
        apri_gestione();
        // Nothing pending: "Annulla modifiche" asks nothing.
        QTest::mouseClick(gestione_->btn_annulla, Qt::LeftButton);
        QVERIFY(amb_->messaggi(QStringLiteral("askyesno")).empty());
        clic_riga_vista_magazzino(gestione_->tabella, 0);
        QTest::mouseClick(gestione_->btn_disattiva, Qt::LeftButton);
        // The yes is queued before the click on "Annulla modifiche". The test then waits for
        // background work to end before it reads the table again.
        amb_->porte.messaggi().risposte = {true};
        QTest::mouseClick(gestione_->btn_annulla, Qt::LeftButton);
        QCOMPARE(amb_->messaggi(QStringLiteral("askyesno")).back().titolo,
                 QStringLiteral("Annulla"));
        QCOMPARE(amb_->messaggi(QStringLiteral("askyesno")).back().messaggio,
                 QStringLiteral("Scartare le modifiche al magazzino non salvate?"));
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(!gestione_->logica.ha_modifiche());
        // Column 3 is the managed flag. A1 is back to "Sì", and C3, whose cell in the workbook is
        // empty, is shown as "No".
        QCOMPARE(colonna_pagine_magazzino(gestione_->tabella, 3),
                 QStringList({"Sì", "Sì", "No", "Sì"}));

        clic_riga_vista_magazzino(gestione_->tabella, 0);
        QTest::mouseClick(gestione_->btn_disattiva, Qt::LeftButton);
        amb_->porte.messaggi().risposte = {true};
        QTest::mouseClick(gestione_->btn_salva, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(!gestione_->logica.ha_modifiche());
        QCOMPARE(gestione_->lbl_pendenti->text(), QStringLiteral("Nessuna modifica in sospeso"));
        // The workbook is read again from disk, so the check covers what was written and not just
        // what the page holds in memory. Record 0 is A1, the first product row of the sheet.
        const ProdottiLetti letti = leggi_prodotti_master(percorso_listino_lavoro());
        QVERIFY(!e_magazzino_attivo(letti.record.at(0).v[COL_MAGAZZINO - 1]));
    }

    void fattura_letta_spunte_ed_esclusione() {
        const QString xml = amb_->radice.filePath(QStringLiteral("fattura.xml"));
        // The two files stay empty: the reader double ignores the path it is given and returns a
        // ready-made invoice. They need to exist just so that they can be dropped.
        QFile(xml).open(QIODevice::WriteOnly);
        const QString seconda = amb_->radice.filePath(QStringLiteral("seconda.xml"));
        QFile(seconda).open(QIODevice::WriteOnly);

        // While the reader works: the status line is drawn, and the click and the drop made
        // meanwhile are thrown away.
        auto durante = std::make_shared<QStringList>();
        auto letture = std::make_shared<int>(0);
        // The double stands in for the reading of the invoice and runs in the middle of it, which
        // lets the test act while the page is busy. It notes the operation and the status text
        // first, then asks for a redraw if a redraw function was given, and then makes the click
        // and the second drop.
        LettoreIsolato lettore;
        lettore.leggi = [this, durante, letture, seconda](const QString& op, const QString&,
                                                          const Json&, const FunzioneRidisegno& r,
                                                          const FunzioneAvanzamento&) -> Json {
            ++*letture;
            *durante << op << csv_->lbl_fattura->text();
            if (r) {
                r();
            }
            QTest::mouseClick(csv_->btn_csv_fattura, Qt::LeftButton);
            rilascia_file(csv_->zona_fattura, seconda);
            return fattura_json_pagine();
        };
        collega_lettore_isolato(lettore);

        QVERIFY(amb_->finestra->vai(QStringLiteral("magazzino_csv")));
        QCOMPARE(csv_->lbl_fattura->text(), QStringLiteral("Nessuna fattura caricata."));
        QVERIFY(csv_->tabella_fattura->vuoto->isVisible());
        QVERIFY(csv_->spunta_escludi->isChecked());
        rilascia_file(csv_->zona_fattura, xml);
        // One reading means that the second file dropped meanwhile did not start another. No
        // "showinfo" message means that the click on the export button was not carried out later
        // either.
        QCOMPARE(*letture, 1);
        QCOMPARE(*durante, QStringList({"fattura", "Lettura della fattura in corso..."}));
        QVERIFY(amb_->messaggi(QStringLiteral("showinfo")).empty());
        QCOMPARE(csv_->tabella_fattura->modello->rowCount(), 3);
        // The first and third lines match A1 and B2 by barcode and arrive ticked. The gift, on row
        // 1, matches nothing and arrives unticked.
        QCOMPARE(csv_->tabella_fattura->modello->spunte(), std::vector<bool>({true, false, true}));
        QVERIFY(!csv_->lbl_fattura->text().isEmpty());

        // The gift ticked and exported with the box on: left out, unticked again.
        csv_->tabella_fattura->modello->imposta_spunta(1, true);
        const QString uscita = amb_->radice.filePath(QStringLiteral("movimenti_fattura.csv"));
        amb_->porte.file().scelte.push_back({uscita});
        QTest::mouseClick(csv_->btn_csv_fattura, Qt::LeftButton);
        const QString scritto = leggi_testo_magazzino(uscita);
        QVERIFY2(scritto.contains(QStringLiteral("8000000000011")), qPrintable(scritto));
        QVERIFY(!scritto.contains(QStringLiteral("OMAGGIO")));
        QCOMPARE(csv_->tabella_fattura->modello->spunte(), std::vector<bool>({true, false, true}));
        QCOMPARE(csv_->lbl_fattura->property("ruolo").toString(), QStringLiteral("verde"));

        // Unticking the box changes no tick; ticking it unticks the unmatched rows.
        csv_->tabella_fattura->modello->imposta_spunta(1, true);
        // Row 1 was ticked again just above. Switching the box off must leave the ticks at true,
        // true, true; switching it on must bring them back to true, false, true.
        QTest::mouseClick(csv_->spunta_escludi, Qt::LeftButton);
        QVERIFY(!csv_->spunta_escludi->isChecked());
        QCOMPARE(csv_->tabella_fattura->modello->spunte(), std::vector<bool>({true, true, true}));
        QTest::mouseClick(csv_->spunta_escludi, Qt::LeftButton);
        QCOMPARE(csv_->tabella_fattura->modello->spunte(), std::vector<bool>({true, false, true}));

        // The table and the line stay while the user goes elsewhere and back.
        const QString riga = csv_->lbl_fattura->text();
        QVERIFY(amb_->finestra->vai(QStringLiteral("magazzino")));
        QVERIFY(amb_->finestra->vai(QStringLiteral("magazzino_csv"), QStringLiteral("Da fattura")));
        QCOMPARE(csv_->lbl_fattura->text(), riga);
        QCOMPARE(csv_->tabella_fattura->modello->rowCount(), 3);

        // Two invoices dropped: the first is read, and a notice says so.
        collega_lettore_isolato(
            LettoreIsolato{[letture](const QString&, const QString&, const Json&,
                                     const FunzioneRidisegno&, const FunzioneAvanzamento&) -> Json {
                               ++*letture;
                               return fattura_json_pagine();
                           },
                           {},
                           {}});
        // `letture` goes from 1 to 2 and not to 3, so one of the two files was read. The notice
        // names fattura.xml, the first in the list.
        rilascia_molti_magazzino(csv_->zona_fattura, {xml, seconda});
        QCOMPARE(*letture, 2);
        QVERIFY(testi_notifiche().contains(
            QStringLiteral("Questa operazione usa un file alla volta: ho preso «fattura.xml».")));
    }

    void lettura_negata_o_illeggibile() {
        // Refused access: the one "Accesso negato" box, no "Lettura", nothing shown.
        {
            // While `guasto` lives, reading the workbook fails with EACCES. The block ends its
            // life before the second half of the test writes and reads the same path. volte()
            // above zero shows that the failure was really met.
            GuastoSimulato guasto(percorso_listino_lavoro(), EACCES, {OperazioneFile::Lettura});
            QVERIFY(amb_->finestra->vai(QStringLiteral("magazzino_gestione")));
            QVERIFY(amb_->attendi_lavori());
            QVERIFY(guasto.volte() > 0);
        }
        // Exactly one error box must appear, and the table must stay empty. apri_gestione() is not
        // used here because it expects four rows.
        QCOMPARE(amb_->messaggi(QStringLiteral("showerror")).size(), std::size_t{1});
        QCOMPARE(amb_->messaggi(QStringLiteral("showerror")).front().titolo,
                 QStringLiteral("Accesso negato"));
        QVERIFY(amb_->messaggi(QStringLiteral("showwarning")).empty());
        QCOMPARE(gestione_->tabella->modello->rowCount(), 0);

        // A workbook without the sheet: the warning, then the page goes on with no products.
        Libro wb = nuovo_libro({QStringLiteral("Foglio1")});
        wb.scrivi_su(percorso_listino_lavoro());
        QVERIFY(amb_->finestra->vai(QStringLiteral("magazzino_csv")));
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).back().titolo,
                 QStringLiteral("Lettura"));
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).back().messaggio,
                 QStringLiteral("Non ho potuto leggere: Cassa.xlsx"));
    }

private:
    // Opens the management page and waits for its background read. The four rows are checked here
    // so that a test starts its own steps from a known table.
    void apri_gestione() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("magazzino_gestione")));
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(gestione_->tabella->modello->rowCount(), 4);
    }

    // Members are destroyed in reverse order of declaration, so apritore_ goes before amb_ here
    // too, as in cleanup(). The page pointers below own nothing and are set again by init().
    std::unique_ptr<AmbientePagine> amb_;
    std::unique_ptr<ApritoreFinto> apritore_;
    PaginaMagazzinoHub* hub_ = nullptr;
    PaginaGestioneMagazzino* gestione_ = nullptr;
    PaginaCsvMagazzino* csv_ = nullptr;
};

// Provides main(), which runs the private slots as tests. The class with Q_OBJECT is defined in a
// .cpp file, so the code generated by moc has to be included after it.
QTEST_MAIN(TestMagazzino)
#include "test_magazzino.moc"
