/*
 * Exercises the variants page on a small workbook: the list of values, the attributes with their
 * CSV, and the products whose variants are generated, edited or marked for deletion. init writes
 * the workbook, publishes its "Varianti" sheet as the registries and opens the page, so both
 * sources agree when a test starts. Form dialogs are driven by callbacks queued with
 * quando_modale, and message boxes by rispondi_box_varianti, which polls with a timer and can
 * therefore also answer a box opened over a form. The tests then read the tables' models, the
 * files and the box texts.
 */
#include "flussi_prova.h"

#include "catalogo/attributi_varianti.h"
#include "catalogo/prodotti_varianti.h"
#include "supporto/varianti_prova.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/schede.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/pagine/varianti.h"

#include <QCheckBox>
#include <QTableView>
#include <QTimer>

#include <memory>

namespace {

// What a box showed, then its button pressed.
struct BoxVarianti {
    // Each box answered overwrites both texts, so one object can serve a whole test as long as it
    // is read before the next answer.
    QString titolo;
    QString testo;
};

// Answers the next message box, also one opened over a form dialog: waits until a box is the
// active modal widget, keeps what it showed, then presses `pulsante`.
void rispondi_box_varianti(std::shared_ptr<BoxVarianti> visto, const QString& pulsante) {
    // Lives on the heap because it has to outlast this function: it fires later, from the event
    // loop of whatever dialog is open, and deletes itself once it has found its box.
    auto* timer = new QTimer;
    // Listed among the pending modal answers, so that cleanup also covers a box that never
    // appeared.
    attese_modali().append(timer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, visto, pulsante] {
        // The cast gives null both when nothing modal is open and when the form dialog is on top.
        // In either case the timer keeps running and looks again.
        auto* box = qobject_cast<DialogoMessaggio*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        // Stopped before the click, because events may be processed while the button is handled
        // and the timer must not answer a second box. deleteLater is needed since this code runs
        // inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        // The texts are copied before the button is pressed, as the box may be gone afterwards.
        visto->titolo = box->etichetta_titolo->text();
        visto->testo = box->etichetta_testo->text();
        // If no button has this text, nothing is pressed and the box stays open for the caller's
        // wait to notice.
        if (QPushButton* p = pulsante_con_testo(box, pulsante)) {
            QTest::mouseClick(p, Qt::LeftButton);
        }
    });
    // Looks every 10 ms, starting after this function has returned, so it must be called before
    // the click that opens the box.
    timer->start(10);
}

void scegli_riga(TabellaDati* tabella, int riga) {
    tabella->vista->selectRow(riga);
}

// Compares the whole text and gives null when nothing matches. The caller clicks the result
// directly, so the value has to exist in the dialog.
QCheckBox* spunta_con_testo(const std::vector<QCheckBox*>& spunte, const QString& testo) {
    for (QCheckBox* s : spunte) {
        if (s->text() == testo) {
            return s;
        }
    }
    return nullptr;
}

} // namespace

// The variants page driven offscreen on a small working workbook.
class TestVarianti : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    // The order matters: workbook, registries and product index are set before the page is built,
    // and su_apertura is called last, directly, because no test gets here through vai.
    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        // P1 has S/Rosso and S/Blu, P4 has the flag and no variant yet.
        master_ = QDir(amb_->radice.path()).filePath(QStringLiteral("Master/Cassa.xlsx"));
        // Both variants belong to P1. V1 has neither barcode nor price; V2 costs 9.5, which the
        // table later shows as "9,50".
        scrivi_libro_varianti(
            master_,
            {{"V1", "P1", "Maglia Basic - S - Rosso", Valore(), Valore(), Valore(), "S", "Rosso"},
             {"V2", "P1", "Maglia Basic - S - Blu", Valore(), 9.5, "800", "S", "Blu"}});
        // The sheet is read back from the file just written, so the registries hold the same rows
        // as the workbook. That is why the page starts without the notice about changes still to
        // export.
        Libro wb = apri_libro(master_);
        Anagrafiche a;
        a.fogli.imposta("Varianti", *valori_da_foglio(*wb.cerca_foglio("Varianti")));
        // This text reappears as it is in the page's status line when there are changes to export.
        a.sincronizzato_il = QStringLiteral("01/12/2026 10:00");
        pubblica_anagrafiche(std::move(a));
        // Drops what was indexed from an earlier workbook, so that searches look at the products
        // of this one. cleanup does the same after the test.
        dimentica_indice_prodotti();
        pagina_ = new PaginaVarianti(amb_->finestra.get());
        amb_->finestra->registra(QStringLiteral("varianti"), pagina_);
        amb_->mostra();
        pagina_->su_apertura();
    }

    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        amb_.reset();
        dimentica_indice_prodotti();
    }

    // Uses the list of values alone, without the page, to fix how rows are added and removed.
    void elenco_valori() {
        ElencoValori elenco;
        elenco.show();
        QCOMPARE(elenco.righe.size(), 1u);
        // isHidden tells whether the button itself was hidden, whatever the state of the widgets
        // around it.
        QVERIFY(!elenco.righe[0].piu->isHidden());
        QVERIFY(!elenco.righe[0].piu->isEnabled());
        // Blanks alone do not count as a value, so no further row can be added yet.
        QTest::keyClicks(elenco.righe[0].campo, QStringLiteral("  "));
        QVERIFY(!elenco.righe[0].piu->isEnabled());
        QTest::keyClicks(elenco.righe[0].campo, QStringLiteral("S "));
        QVERIFY(elenco.righe[0].piu->isEnabled());
        QTest::mouseClick(elenco.righe[0].piu, Qt::LeftButton);
        QCOMPARE(elenco.righe.size(), 2u);
        // "+" only on the last row, disabled while it is empty.
        QVERIFY(elenco.righe[0].piu->isHidden());
        QVERIFY(!elenco.righe[1].piu->isHidden());
        QVERIFY(!elenco.righe[1].piu->isEnabled());
        // The new row takes the focus, so the user can go on typing without reaching for the
        // mouse.
        QCOMPARE(elenco.focusWidget(), elenco.righe[1].campo);
        QTest::keyClicks(elenco.righe[1].campo, QStringLiteral("M"));
        // The values are joined by "|" and stripped: the first field holds "  S " but gives "S".
        QCOMPARE(elenco.testo(), QStringLiteral("S|M"));
        // The remaining row moves up, so what was row 1 is now righe[0].
        QTest::mouseClick(elenco.righe[0].cestino, Qt::LeftButton);
        QCOMPARE(elenco.righe.size(), 1u);
        QCOMPARE(elenco.testo(), QStringLiteral("M"));
        // The bin on the only row empties it and keeps it.
        QTest::mouseClick(elenco.righe[0].cestino, Qt::LeftButton);
        QCOMPARE(elenco.righe.size(), 1u);
        QCOMPARE(elenco.righe[0].campo->text(), QString());
        QVERIFY(!elenco.righe[0].piu->isEnabled());
    }

    // Takes a new attribute through its whole path: created, waiting for import, written to the
    // CSV, then confirmed as imported.
    void attributi_e_csv() {
        PannelloAttributi* p = pagina_->attributi;
        // Nobody added these two: they come from the columns of the published sheet, and their
        // values are listed in the order in which the variants use them.
        QCOMPARE(p->nomi, QStringList({"Taglia", "Colore"}));
        QCOMPARE(p->tabella->modello->rowCount(), 2);
        QCOMPARE(p->tabella->modello->index(1, 1).data().toString(), QStringLiteral("Rosso | Blu"));
        QCOMPARE(p->tabella->modello->index(1, 2).data().toString(),
                 QStringLiteral("Già in Cassa"));
        // Both commands concern attributes still to import, and at the start there are none.
        QVERIFY(!p->btn_csv->isEnabled());
        QVERIFY(!p->btn_conferma->isEnabled());

        // An empty result means that the attribute was accepted; a refusal would return something.
        QCOMPARE(aggiungi_attributo(QStringLiteral("Materiale"), QStringLiteral("Cotone|lino")),
                 std::nullopt);
        // The new attribute's id is replaced by a fixed one, so that the CSV can be compared byte
        // for byte.
        modifica_anagrafiche([](Anagrafiche& a) { a.attributi_locali[0]["id"] = 999999; });
        // The attribute was added behind the panel's back, so the panel has to be told to read
        // again.
        p->aggiorna();
        QCOMPARE(p->tabella->modello->index(2, 2).data().toString(),
                 QStringLiteral("Da importare"));
        QVERIFY(p->btn_csv->isEnabled());
        QVERIFY(p->btn_conferma->isEnabled());

        // "opzioni" becomes opzioni.csv, in UTF-8 without byte-order mark.
        const QString scelto = QDir(amb_->scaricati.path()).filePath(QStringLiteral("opzioni"));
        // Sets the file chooser's answer in advance; the name has no extension on purpose.
        amb_->porte.file().scelte = {{scelto}};
        auto visto = std::make_shared<BoxVarianti>();
        rispondi_box_varianti(visto, QStringLiteral("OK"));
        QTest::mouseClick(p->btn_csv, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(visto->titolo, QStringLiteral("CSV pronto"));
        // The whole content is compared, so the file must start with "Id", end its lines with a
        // bare line feed and leave the "|" between values unquoted.
        QCOMPARE(leggi_file_test(scelto + QStringLiteral(".csv")),
                 QByteArray("Id,Descrizione,Valori\n999999,Materiale,Cotone|lino\n"));
        QCOMPARE(amb_->porte.file().titoli, QStringList({"CSV delle opzioni"}));

        // OPZIONI.CSV keeps its name.
        const QString maiuscolo =
            QDir(amb_->scaricati.path()).filePath(QStringLiteral("OPZIONI.CSV"));
        // The extension is recognised whatever its case. Otherwise the file would be written as
        // OPZIONI.CSV.csv, which the last check rules out.
        amb_->porte.file().scelte = {{maiuscolo}};
        rispondi_box_varianti(visto, QStringLiteral("OK"));
        QTest::mouseClick(p->btn_csv, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QVERIFY(QFileInfo::exists(maiuscolo));
        QVERIFY(!QFileInfo::exists(maiuscolo + QStringLiteral(".csv")));

        // Confirmed: the question lists the attribute, then the origin changes.
        rispondi_box_varianti(visto, QStringLiteral("Sì"));
        // The answer "Sì" queued above is given to the question that this click opens.
        QTest::mouseClick(p->btn_conferma, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(visto->testo,
                 QStringLiteral("Segno come importati in Cassa:\n\n• Materiale\n\nAlla "
                                "sincronizzazione, se la colonna compare nel file, diventano «Già "
                                "in Cassa»."));
        // The origin has gone from "Da importare" to "Importato", and with nothing left to import
        // the CSV button is off again.
        QCOMPARE(p->tabella->modello->index(2, 2).data().toString(), QStringLiteral("Importato"));
        QVERIFY(!p->btn_csv->isEnabled());
    }

    // Fills in the form for a new attribute, first with a name already in Cassa, then with a free
    // one, in a single opening of the dialog.
    void nuovo_attributo_dal_modulo() {
        PannelloAttributi* p = pagina_->attributi;
        quando_modale([](QWidget* modale) {
            auto* dialogo = qobject_cast<DialogoModulo*>(modale);
            QVERIFY(dialogo != nullptr);
            QCOMPARE(dialogo->windowTitle(), QStringLiteral("Nuovo attributo"));
            auto campi = dialogo->findChildren<CampoTesto*>();
            auto* elenco = dialogo->findChild<ElencoValori*>();
            QVERIFY(elenco != nullptr);
            CampoTesto* nome = nullptr;
            // The name field is recognised by its placeholder, so the search does not depend on
            // its position among the dialog's text fields.
            for (CampoTesto* c : campi) {
                if (c->placeholderText() == QStringLiteral("Materiale")) {
                    nome = c;
                }
            }
            QVERIFY(nome != nullptr);
            QTest::keyClicks(nome, QStringLiteral("Taglia"));
            QTest::keyClicks(elenco->righe[0].campo, QStringLiteral("XL"));
            // Refused: the warning shows over the dialog, which stays; then a good name.
            auto visto = std::make_shared<BoxVarianti>();
            // Queued while the form is already open: the timer sees the form as the active modal,
            // passes over it and waits for the warning on top.
            rispondi_box_varianti(visto, QStringLiteral("OK"));
            QTest::mouseClick(dialogo->btn_ok, Qt::LeftButton);
            // Read straight after the click: the test counts on the warning being shown and
            // answered before mouseClick returns.
            QCOMPARE(visto->testo, QStringLiteral("Taglia è già in Cassa. Selezionalo e aggiungi "
                                                  "un valore: non va nel CSV."));
            QVERIFY(dialogo->isVisible());
            nome->setText(QStringLiteral("Materiale"));
            QTest::mouseClick(dialogo->btn_ok, Qt::LeftButton);
        });
        QTest::mouseClick(p->btn_nuovo, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(p->nomi, QStringList({"Taglia", "Colore", "Materiale"}));
    }

    // Generates variants for P4, which has none, and checks how ticks turn into a number of
    // combinations.
    void genera_dal_dialogo() {
        // Taglia now has three values, S from the sheet plus M and L, and Colore has two. The
        // counts expected below rest on this.
        QCOMPARE(aggiungi_valori(QStringLiteral("Taglia"), QStringLiteral("M|L")), std::nullopt);
        pagina_->aggiorna();
        PannelloProdottiVarianti* p = pagina_->prodotti;
        QCOMPARE(p->padri_mostrati.size(), 2u);
        QCOMPARE(p->tabella_padri->modello->index(1, 0).data().toString(), QStringLiteral("P4"));
        // Column 3 of the parents' table counts the variants; P4 is listed even with zero.
        QCOMPARE(p->tabella_padri->modello->index(1, 3).data().toInt(), 0);

        // The product is found by its name, and Return opens it without the button.
        QTest::keyClicks(p->campo, QStringLiteral("Felpa"));
        QTest::keyClick(p->campo, Qt::Key_Return);
        QVERIFY(p->aperto);
        QCOMPARE(p->dettaglio->text(),
                 QStringLiteral("Felpa  ·  prezzo del prodotto su richiesta. Se il prezzo della "
                                "variante è vuoto, in cassa vale quello del prodotto."));

        auto testi = std::make_shared<QStringList>();
        quando_modale([testi](QWidget* modale) {
            auto* dialogo = qobject_cast<DialogoGenera*>(modale);
            QVERIFY(dialogo != nullptr);
            QCOMPARE(dialogo->attributi.size(), 2u);
            *testi << dialogo->conteggio->text();
            // Ticking an attribute takes in all its values. With both ticked there are 3 sizes × 2
            // colours = 6 combinations.
            dialogo->attributi[0].spunta->click();
            dialogo->attributi[1].spunta->click();
            *testi << dialogo->conteggio->text();
            // Clicking "Blu" removes it, which leaves 3 × 1 = 3 combinations.
            spunta_con_testo(dialogo->attributi[1].valori, QStringLiteral("Blu"))->click();
            *testi << dialogo->conteggio->text();
            // Unticking an attribute leaves its values ticked, and ignores them.
            dialogo->attributi[0].spunta->click();
            QVERIFY(dialogo->attributi[0].valori[0]->isChecked());
            // Ticked again before OK, with its values still selected, so the three combinations
            // are generated in full.
            dialogo->attributi[0].spunta->click();
            QTest::mouseClick(dialogo->btn_ok, Qt::LeftButton);
        });
        QTest::mouseClick(p->btn_genera, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        // The second number counts combinations the product does not have yet. It equals the first
        // because P4 starts without variants.
        QCOMPARE(*testi, QStringList({"Nessuna combinazione.", "6 combinazioni, 6 nuove.",
                                      "3 combinazioni, 3 nuove."}));
        QCOMPARE(p->varianti_mostrate.size(), 3u);
        QCOMPARE(p->tabella_varianti->modello->index(0, 0).data().toString(),
                 QStringLiteral("Felpa - S - Rosso"));
        // Colore is shown: its values are there; the parent now counts three.
        QCOMPARE(p->tabella_varianti->modello->columnCount(), 5);
        QCOMPARE(p->tabella_padri->modello->index(1, 3).data().toInt(), 3);
    }

    // Marks one variant of P1 as to be deleted, then the parent itself from outside the page, and
    // checks what stays on show.
    void segna_e_padre_chiuso() {
        PannelloProdottiVarianti* p = pagina_->prodotti;
        // Synchronised and unchanged: the registries' status line stays hidden.
        QVERIFY(pagina_->stato->isHidden());
        QCOMPARE(p->tabella_padri->modello->index(0, 3).data().toInt(), 2);
        // Double-click on the parent row opens it.
        pagina_->schede->mostra(QStringLiteral("Prodotti con varianti"));
        // Real clicks need the table's tab in front and its viewport exposed, otherwise the cell
        // has no position to aim at.
        QVERIFY(
            QTest::qWaitForWindowExposed(p->tabella_padri->vista->viewport(), ATTESA_MASSIMA_MS));
        const QModelIndex cella = p->tabella_padri->vista->model()->index(0, 1);
        const QPoint punto = p->tabella_padri->vista->visualRect(cella).center();
        // The plain click is needed first: a Qt item view reports a double click only on the cell
        // that was pressed before.
        QTest::mouseClick(p->tabella_padri->vista->viewport(), Qt::LeftButton, {}, punto);
        // The position is worked out again, in case the first click has moved the row.
        QTest::mouseDClick(p->tabella_padri->vista->viewport(), Qt::LeftButton, {},
                           p->tabella_padri->vista->visualRect(cella).center());
        QVERIFY(p->aperto);
        // Opening by double click also puts the parent's id in the search field.
        QCOMPARE(p->campo->text(), QStringLiteral("P1"));
        QCOMPARE(p->varianti_mostrate.size(), 2u);
        QCOMPARE(p->tabella_varianti->modello->index(1, 2).data().toString(),
                 QStringLiteral("9,50"));

        scegli_riga(p->tabella_varianti, 1);
        auto visto = std::make_shared<BoxVarianti>();
        rispondi_box_varianti(visto, QStringLiteral("Sì"));
        QTest::mouseClick(p->btn_elimina, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(visto->testo,
                 QStringLiteral("Segno «Maglia Basic - S - Blu» come da eliminare?\nIn "
                                "Cassa in Cloud sparisce quando importi il file."));
        // The marked variant leaves the list at once, and the parent's count drops from 2 to 1.
        QCOMPARE(p->varianti_mostrate.size(), 1u);
        QCOMPARE(p->tabella_padri->modello->index(0, 3).data().toInt(), 1);

        // Another action marks the parent: the next refresh closes it.
        {
            // Row 2 is the first product, P1, as row 1 holds the titles. The change goes straight
            // to the file, and the block ends the workbook object before the page reads that file
            // again.
            Libro wb = apri_libro(master_);
            wb.cerca_foglio("Prodotti")->imposta(2, 50, Valore("Sì"));
            salva_libro(wb, master_);
        }
        // The page learns of the outside change only here, when it is opened again.
        pagina_->su_apertura();
        QVERIFY(!p->aperto);
        // The mark is a change still to export: the status line says so, in orange.
        QVERIFY(!pagina_->stato->isHidden());
        QCOMPARE(pagina_->stato->testo->text(),
                 QStringLiteral("⚠ Modifiche non ancora esportate (ultima sincronizzazione: "
                                "01/12/2026 10:00). Esportale da «Esporta per Cassa in Cloud»: "
                                "nello stesso Excel dei prodotti, fogli compilati; gli altri "
                                "restano vuoti."));
        QCOMPARE(pagina_->stato->testo->property("ruolo").toString(), QStringLiteral("arancio"));
        QCOMPARE(p->dettaglio->text(), QStringLiteral("Apri un prodotto per vedere le varianti."));
        // With no product open only the three fixed columns remain. The five seen with Felpa open
        // were these plus Taglia and Colore.
        QCOMPARE(p->tabella_varianti->modello->columnCount(), 3);
    }

    // Opens a product by barcode and edits one of its variants.
    void barcode_e_prezzo() {
        PannelloProdottiVarianti* p = pagina_->prodotti;
        // "8001" is neither the id nor the name of a product here, yet it must lead to P1.
        p->campo->setText(QStringLiteral("8001"));
        QTest::mouseClick(p->btn_apri, Qt::LeftButton);
        QVERIFY(p->aperto);
        QCOMPARE(p->aperto->id, QStringLiteral("P1"));
        scegli_riga(p->tabella_varianti, 0);
        auto campi_visti = std::make_shared<QStringList>();
        quando_modale([campi_visti](QWidget* modale) {
            auto* dialogo = qobject_cast<DialogoModulo*>(modale);
            QVERIFY(dialogo != nullptr);
            QCOMPARE(dialogo->windowTitle(), QStringLiteral("Barcode e prezzo"));
            const auto campi = dialogo->findChildren<CampoTesto*>();
            // The two fields are told apart by position, barcode first and price second, so their
            // number is checked before they are used.
            QCOMPARE(campi.size(), 2);
            *campi_visti << campi[0]->text() << campi[1]->text();
            campi[0]->setText(QStringLiteral("0012345"));
            campi[1]->setText(QStringLiteral("12,5"));
            QTest::mouseClick(dialogo->btn_ok, Qt::LeftButton);
        });
        QTest::mouseClick(p->btn_modifica, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        // The first variant, V1, was written without barcode and price, so the dialog starts with
        // both fields empty.
        QCOMPARE(*campi_visti, QStringList({QString(), QString()}));
        // The barcode is kept as text: as a number it would lose its leading zeros. The price is
        // typed with a decimal comma and shown with two decimals, "12,5" becoming "12,50".
        QCOMPARE(p->tabella_varianti->modello->index(0, 1).data().toString(),
                 QStringLiteral("0012345"));
        QCOMPARE(p->tabella_varianti->modello->index(0, 2).data().toString(),
                 QStringLiteral("12,50"));
    }

    // Presses the commands with nothing opened or selected. Each must explain itself in a box, and
    // each answer is queued just before its click because one call handles one box.
    void senza_scelta_i_messaggi() {
        PannelloProdottiVarianti* p = pagina_->prodotti;
        auto visto = std::make_shared<BoxVarianti>();
        rispondi_box_varianti(visto, QStringLiteral("OK"));
        QTest::mouseClick(p->btn_genera, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(visto->titolo, QStringLiteral("Prodotto base"));
        rispondi_box_varianti(visto, QStringLiteral("OK"));
        QTest::mouseClick(p->btn_elimina, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(visto->testo, QStringLiteral("Clicca la variante da segnare."));
        rispondi_box_varianti(visto, QStringLiteral("OK"));
        QTest::mouseClick(pagina_->attributi->btn_valore, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(visto->titolo, QStringLiteral("Seleziona un attributo"));
        rispondi_box_varianti(visto, QStringLiteral("OK"));
        // A search that finds nothing also ends in a box, and the text typed is not taken as a
        // product.
        p->campo->setText(QStringLiteral("Vecchia"));
        QTest::mouseClick(p->btn_apri, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(visto->titolo, QStringLiteral("Prodotto"));
        QCOMPARE(visto->testo, QStringLiteral("Non trovo il prodotto nel listino."));
    }

private:
    std::unique_ptr<AmbientePagine> amb_;
    PaginaVarianti* pagina_ = nullptr;
    // Path of the workbook, inside the environment's temporary root. Kept so that a test can
    // change the file from outside the page.
    QString master_;
};

// The moc output is included below because the class is declared in this .cpp file.
QTEST_MAIN(TestVarianti)
#include "test_varianti.moc"
