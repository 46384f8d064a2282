/*
 * Drives the page that sets one sales mode's prices inside a full window, over a workbook of four
 * products rebuilt for every test. A typical test opens the page with a mode, drops a CSV on it
 * and waits for the background read; the automatic way can then open a dialog by itself, while the
 * manual way waits for the calculate button. Dialog handlers have to be armed before the drop or
 * click that opens the dialog. Results are checked in the page's labels, in the exported file or
 * in the working workbook.
 */
#include "flussi_prova.h"
#include "gesti_prova.h"

#include "cassa/registro_azioni.h"
#include "core/prezzi_codici.h"
#include "strumenti/lettura_listino.h"
#include "strumenti/prezzi_modalita.h"
#include "supporto/apritore_finto.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/tabella.h"
#include "ui/componenti/trascina.h"
#include "ui/dialoghi/anteprima.h"
#include "ui/dialoghi/modulo.h"
#include "ui/pagine/prezzi_modalita.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVariantMap>

namespace {

// A product with its barcode and brand.
RigaValori prodotto_mv(const QString& id, double base, const QString& barcode,
                       const QString& marchio, const Valore& prezzo_2 = {}) {
    // Row values count from 0 and the sheet is read by columns from 1, so r[22] is the cell read
    // back below as column 23. Product 4, built with 2, comes back as 2.0 in row 5, column 23.
    RigaValori r = prodotto_prova(id, QStringLiteral("Prodotto ") + id, base);
    r[22] = prezzo_2;
    r[28] = barcode;
    r[43] = marchio;
    return r;
}

QVariantMap argomento_mv(const QString& id, const QString& nome, int colonna) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("nome"), nome},
            {QStringLiteral("colonna"), colonna}};
}

// Accepts the next preview, unticking the shown rows in `togli`; the rows it showed (code and
// discount) are kept in `visto`.
void accetta_anteprima_mv(std::shared_ptr<QStringList> visto, std::set<int> togli = {}) {
    // The handler runs later, once the dialog is up, so `visto` is shared and `togli` is copied.
    // The caller reads `visto` only after the dialog has closed.
    quando_modale([visto, togli](QWidget* modale) {
        auto* d = qobject_cast<DialogoAnteprima*>(modale);
        QVERIFY(d != nullptr);
        // Rows are counted on the model and read through the filter, which agrees as long as no
        // filter hides or reorders them. Each entry looks like 8001|30%.
        for (int r = 0; r < d->tabella->modello->rowCount(); ++r) {
            *visto << d->tabella->filtro->index(r, 1).data().toString() + QStringLiteral("|") +
                          d->tabella->filtro->index(r, 5).data().toString();
        }
        // Unticking comes after the reading, so `visto` also holds the unticked rows. The numbers
        // are row positions: 0 is the top row, whatever product it shows.
        for (const int r : togli) {
            d->tabella->modello->imposta_spunta(r, false);
        }
        QTest::mouseClick(d->btn_ok, Qt::LeftButton);
    });
}

} // namespace

// The sales-mode prices page: the automatic reading with its column check and question, the
// manual form, the preview and both exits, and what an opening remembers.
class TestPrezziModalita : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    // The order matters: the configuration and the workbook are written first, then the window
    // reads them, and the page is registered last so that vai() can find it by its key.
    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        aggiorna_config([](Config& c) {
            nomi_tag_attivi(c)["1"] = "Marchio";
            c["modalita_vendita"] = Json::array(
                {Json{{"id", "asp"}, {"nome", "Asporto"}, {"colonna", 23}, {"reparto", ""}}});
        });
        // This state lives outside the window. Without the reset, a mode opened by one test would
        // still be remembered in the next, and no test could count on the "never chosen" case.
        stato_mv() = StatoModalita{};
        // Products 1 to 3 share a brand, product 4 has another, and both 3 and 4 already have a
        // price in column 23. When a file matches the brand but names neither, 3 is emptied and 4
        // keeps its 2.
        scrivi_export_prova(percorso_listino_lavoro(),
                            {prodotto_mv("1", 10, "8001", "Acme"),
                             prodotto_mv("2", 10, "8002", "Acme"),
                             prodotto_mv("3", 10, "8003", "Acme", Valore(3.5)),
                             prodotto_mv("4", 10, "8004", "Altro", Valore(2))});
        amb_->finestra->ricarica_dati_master();
        QVERIFY(amb_->attendi_lavori());
        pagina_ = new PaginaPrezziModalita(amb_->finestra.get());
        amb_->finestra->registra(QStringLiteral("prezzi_modalita"), pagina_,
                                 QStringLiteral("Prezzi di una modalità di vendita"));
        amb_->mostra();
    }

    void cleanup() {
        // Zero means that no armed handler is still waiting: a dialog that was expected and never
        // opened fails the test here, even if its other checks passed.
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        amb_.reset();
    }

    void aperture_ricordano_la_modalita() {
        // Never chosen: no name, the button disabled, column 23.
        QVERIFY(amb_->finestra->vai(QStringLiteral("prezzi_modalita")));
        QCOMPARE(pagina_->btn_calcola->text(), QStringLiteral("Calcola i prezzi"));
        QVERIFY(!pagina_->btn_calcola->isEnabled());
        QCOMPARE(pagina_->colonna(), 23);
        QCOMPARE(amb_->finestra->lbl_titolo->text(),
                 QStringLiteral("Prezzi di una modalità di vendita"));

        QVERIFY(amb_->finestra->vai(QStringLiteral("prezzi_modalita"),
                                    argomento_mv("asp", "Asporto", 24)));
        QCOMPARE(amb_->finestra->lbl_titolo->text(), QStringLiteral("Prezzi: Asporto"));
        // The configured mode's column wins over the argument's.
        QCOMPARE(pagina_->colonna(), 23);
        // The configured 23 is not written back: the remembered state keeps the argument's 24, so
        // the two values differ after the same opening.
        QCOMPARE(stato_mv().colonna, 24);
        // Leaves the form changed, so that the next opening can show what is kept: the mode's name
        // stays, while the view returns to Automatico and there is no reading.
        clicca(pagina_->modo, QStringLiteral("Manuale"));
        QVERIFY(pagina_->sezione_manuale->isVisible());

        // Again without argument (as the back button does): Asporto, from an empty form.
        QVERIFY(amb_->finestra->vai(QStringLiteral("prezzi_modalita")));
        QCOMPARE(pagina_->nome(), QStringLiteral("Asporto"));
        QCOMPARE(pagina_->btn_calcola->text(), QStringLiteral("Calcola i prezzi di «Asporto»"));
        QVERIFY(pagina_->btn_calcola->isEnabled());
        QCOMPARE(pagina_->modo->valore(), QStringLiteral("Automatico"));
        QVERIFY(!pagina_->sezione_manuale->isVisible());
        QVERIFY(pagina_->lettura() == nullptr);
        QCOMPARE(pagina_->zona->sottotitolo->text(), TESTO_ZONA_MODALITA);
    }

    void automatico_anteprima_ed_esporta_subito() {
        // Has to exist before the export click. aperti() then lists what the export asked to open,
        // which is the folder holding the new file and not the file itself.
        ApritoreFinto apritore;
        QVERIFY(amb_->finestra->vai(QStringLiteral("prezzi_modalita"),
                                    argomento_mv("asp", "Asporto", 23)));
        // Discounts are taken from the workbook's base price of 10: 8001 at 7,00 is 30% off, where
        // the file's own 12,00 would give about 42%. 8002 at 12,00 is above 10 and is flagged,
        // though it equals the file's Prezzo. 8009 is not in the workbook and does not reach the
        // preview.
        const QString csv = scrivi_file_test(amb_->radice.filePath("asporto.csv"),
                                             "EAN;Descrizione;Prezzo;Prezzo Asporto\n"
                                             "8001;Uno;12,00;7,00\n"
                                             "8002;Due;12,00;12,00\n"
                                             "8009;Nove;5,00;4,00\n");
        auto visto = std::make_shared<QStringList>();
        accetta_anteprima_mv(visto,
                             {0}); // untick product 2 (above its base price, flagged, on top)
        rilascia_file(pagina_->zona, csv);
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(attendi_nessun_modale());
        // The clear column was used at once, without a question.
        QCOMPARE(*visto, QStringList({"8002|più alto", "8001|30%"}));
        // Two rows were shown and one was unticked, which leaves one. Product 3, about to be
        // emptied, is not part of this count.
        QCOMPARE(pagina_->lbl_stato->text(),
                 QStringLiteral("1 prezzi pronti in Prezzo 2 (Asporto).\nScegli se esportarli "
                                "subito o scriverli nel listino."));
        QVERIFY(pagina_->btn_esporta->isVisible());
        QVERIFY(pagina_->btn_scrivi->isVisible());
        // Button 1 is Manuale, the mode not in use, locked while prices are ready. The manual test
        // checks the same lock on button 0.
        QVERIFY(!pagina_->modo->pulsanti.at(1)->isEnabled());

        // Exporting must leave the working workbook the same byte for byte and start no new read,
        // unlike btn_scrivi in the next test.
        const QByteArray prima = leggi_file_test(percorso_listino_lavoro());
        QTest::mouseClick(pagina_->btn_esporta, Qt::LeftButton);
        QCOMPARE(pagina_->lbl_stato->text(),
                 QStringLiteral("File pronto in Esportazioni. Cassa.xlsx non è stato modificato."));
        QVERIFY(!pagina_->btn_esporta->isVisible());
        QVERIFY(!amb_->finestra->lettura_in_coda() && !amb_->finestra->lavori->occupato());
        QCOMPARE(leggi_file_test(percorso_listino_lavoro()), prima);
        const QStringList aperti = apritore.aperti();
        QCOMPARE(aperti.size(), 1);
        Libro wb = apri_libro(aperti[0] + QStringLiteral("/Prezzi_Asporto.xlsx"));
        const Foglio* ws = wb.cerca_foglio(QStringLiteral("Prodotti"));
        // Product 1 and the brand's product 3 (emptied); never the unticked 2, nor 4.
        QCOMPARE(ws->valore(2, 1).testo(), QStringLiteral("1"));
        QCOMPARE(prezzo_a_numero(ws->valore(2, 23)), 7.0);
        QCOMPARE(ws->valore(3, 1).testo(), QStringLiteral("3"));
        // A price to be removed travels as a row with an empty cell. The empty row 4 then shows
        // that the export holds just the changed products.
        QVERIFY(ws->valore(3, 23).vuoto());
        QVERIFY(ws->valore(4, 1).vuoto());
        // The lock stays until a new file.
        QVERIFY(!pagina_->modo->pulsanti.at(1)->isEnabled());
    }

    void scrivi_nel_listino_rilegge() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("prezzi_modalita"),
                                    argomento_mv("asp", "Asporto", 23)));
        const QString csv = scrivi_file_test(amb_->radice.filePath("promo.csv"),
                                             "EAN;Descrizione;Prezzo Asporto\n"
                                             "8001;Uno;7,00\n8002;Due;8,00\n8009;Nove;4,00\n");
        auto visto = std::make_shared<QStringList>();
        accetta_anteprima_mv(visto);
        rilascia_file(pagina_->zona, csv);
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(attendi_nessun_modale());
        QVERIFY(pagina_->btn_scrivi->isVisible());
        // The answer is queued before the click, because the confirmation is asked during it.
        amb_->porte.messaggi().risposte = {true};
        QTest::mouseClick(pagina_->btn_scrivi, Qt::LeftButton);
        QCOMPARE(amb_->messaggi("askyesno").back().titolo, QStringLiteral("Conferma prezzi"));
        // The page asked the window to read the workbook again.
        QVERIFY(amb_->finestra->lavori->occupato() || amb_->finestra->lettura_in_coda());
        // The new read may be running or still queued at this point, so it is waited for before
        // the workbook is opened.
        QVERIFY(amb_->attendi_lavori());
        Libro wb = apri_libro(percorso_listino_lavoro());
        const Foglio* ws = wb.cerca_foglio(QStringLiteral("Prodotti"));
        // Rows 2 to 5 are products 1 to 4: two new prices, product 3 emptied because the file
        // lacks it, and product 4 of the other brand untouched.
        QCOMPARE(prezzo_a_numero(ws->valore(2, 23)), 7.0);
        QCOMPARE(prezzo_a_numero(ws->valore(3, 23)), 8.0);
        QVERIFY(ws->valore(4, 23).vuoto());
        QCOMPARE(prezzo_a_numero(ws->valore(5, 23)), 2.0);
        const std::vector<Azione> log = carica_registro_azioni();
        QCOMPARE(log.size(), std::size_t{1});
        // Two prices written and one emptied, product 3's old 3.5, make three: unlike the page's
        // label, the log counts removals.
        QCOMPARE(log[0].titolo, QStringLiteral("Aggiornati 3 prezzi"));
        QCOMPARE(log[0].dettaglio, QStringLiteral("da promo.csv · Asporto"));
        QVERIFY(!pagina_->btn_scrivi->isVisible());
    }

    void titolo_chiaro_senza_prezzi_chiede() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("prezzi_modalita"),
                                    argomento_mv("asp", "Asporto", 23)));
        // 20 filled cells under "Prezzo Asporto", only 4 of them prices.
        QByteArray testo = "EAN;Descrizione;Prezzo;Prezzo Asporto\n";
        // The first arg() fills both %1 and the second fills %2, so the first row is 8010;Prodotto
        // 10;9,00;5,00 and from i = 4 the last cell is "sì". That is 4 prices in 20 cells, or 20%,
        // too few to accept the column on its title alone.
        for (int i = 0; i < 20; ++i) {
            testo += QStringLiteral("80%1;Prodotto %1;9,00;%2\n")
                         .arg(10 + i)
                         .arg(i < 4 ? QStringLiteral("5,00") : QStringLiteral("sì"))
                         .toUtf8();
        }
        const QString csv = scrivi_file_test(amb_->radice.filePath("testi.csv"), testo);
        auto dialogo = std::make_shared<QStringList>();
        // The window title is added first, so it can be read at position 0 below; the menu entries
        // and the label are looked up with contains(), wherever they fall.
        quando_modale([dialogo](QWidget* modale) {
            auto* d = qobject_cast<DialogoModulo*>(modale);
            QVERIFY(d != nullptr);
            *dialogo << d->windowTitle();
            auto* menu = d->findChild<CampoSceltaMenu*>();
            for (int i = 0; i < menu->count(); ++i) {
                *dialogo << menu->itemText(i);
            }
            for (const Etichetta* e : d->findChildren<Etichetta*>()) {
                if (e->text().startsWith(QStringLiteral("Prime celle"))) {
                    *dialogo << e->text();
                }
            }
            // Cancelling keeps the file's reading: the page asks for the column, and
            // colonna_ha_prezzi() can still answer from it.
            QTest::mouseClick(d->btn_annulla, Qt::LeftButton);
        });
        rilascia_file(pagina_->zona, csv);
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(dialogo->value(0), QStringLiteral("Prezzo di Asporto"));
        QVERIFY(dialogo->contains(QStringLiteral("D – Prezzo Asporto")));
        QVERIFY(dialogo->contains(QStringLiteral("Prime celle: 5,00 · 5,00 · 5,00 · 5,00")));
        QCOMPARE(pagina_->lbl_stato->text(),
                 QStringLiteral("Scegli la colonna del prezzo per continuare."));
        // Columns count from 0 here: 3 is D with its 4 prices in 20, 2 is C with a price in every
        // row, and 9 lies past the last column and gives false.
        QVERIFY(!pagina_->colonna_ha_prezzi(3));
        QVERIFY(pagina_->colonna_ha_prezzi(2));
        QVERIFY(!pagina_->colonna_ha_prezzi(9));
    }

    void manuale_righe_e_tipo_di_codice() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("prezzi_modalita"),
                                    argomento_mv("asp", "Asporto", 23)));
        clicca(pagina_->modo, QStringLiteral("Manuale"));
        // The titles are on the second line, so the products start on row 3, counted from 1, which
        // is the number the page proposes.
        const QString csv = scrivi_file_test(amb_->radice.filePath("manuale.csv"),
                                             "Listino;;\nEAN;Descrizione;Prezzo Asporto\n"
                                             "8001;Uno;7,00\n8002;Due;8,00\n8003;Tre;4,00\n");
        // In Manuale a drop reads the file and proposes the columns but opens no preview, so no
        // handler is armed yet.
        rilascia_file(pagina_->zona, csv);
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(pagina_->riga_prodotti->text(), QStringLiteral("3"));
        QCOMPARE(pagina_->menu_codice->currentText(), QStringLiteral("A – EAN"));
        QCOMPARE(pagina_->menu_prezzo->currentText(), QStringLiteral("C – Prezzo Asporto"));
        QCOMPARE(pagina_->lbl_nota->text(),
                 QStringLiteral("Codice: A – EAN. Prezzo: C – Prezzo Asporto."));

        // The supplier code, which this file lacks: the kind switches back to barcodes.
        clicca(pagina_->tipo, CHIAVE_CODICE_FORNITORE);
        QCOMPARE(pagina_->tipo->valore(), CHIAVE_BARCODE);

        // A row past 500 or a text: refused, the previous value back.
        for (const QString& t : {QStringLiteral("501"), QStringLiteral("abc")}) {
            // In Qt setText() does not emit editingFinished, which normally comes from Enter or
            // from leaving the field, so the test emits it.
            pagina_->riga_prodotti->setText(t);
            emit pagina_->riga_prodotti->editingFinished();
            QCOMPARE(amb_->messaggi("showwarning").back().titolo,
                     QStringLiteral("Riga non valida"));
            QCOMPARE(pagina_->riga_prodotti->text(), QStringLiteral("3"));
        }
        // Row 1: no title row.
        pagina_->riga_prodotti->setText(QStringLiteral("1"));
        emit pagina_->riga_prodotti->editingFinished();
        // Products on row 1 leave no row above for titles. The page says this with nullopt and the
        // reading with -1, and the two have to agree.
        QCOMPARE(pagina_->header(), std::nullopt);
        QCOMPARE(pagina_->lettura()->header, -1);
        QCOMPARE(pagina_->testo_riga_prodotti(), QStringLiteral("1"));
        pagina_->riga_prodotti->setText(QStringLiteral("3"));
        emit pagina_->riga_prodotti->editingFinished();
        // The row went to 1 and back to 3, so both columns are chosen again before the calculation
        // uses them.
        scegli(pagina_->menu_codice, QStringLiteral("A – EAN"));
        scegli(pagina_->menu_prezzo, QStringLiteral("C – Prezzo Asporto"));

        // "Calcola i prezzi" on the chosen columns.
        auto visto = std::make_shared<QStringList>();
        accetta_anteprima_mv(visto);
        QTest::mouseClick(pagina_->btn_calcola, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(attendi_nessun_modale());
        // Against the base price of 10, 7 is 30% off, 8 is 20% and 4 is 60%. With nothing flagged,
        // the rows keep the file's order.
        QCOMPARE(*visto, QStringList({"8001|30%", "8002|20%", "8003|60%"}));
        QVERIFY(pagina_->btn_esporta->isVisible());
        QVERIFY(!pagina_->modo->pulsanti.at(0)->isEnabled());
        // A new file frees the modes.
        rilascia_file(pagina_->zona, csv);
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(pagina_->modo->pulsanti.at(0)->isEnabled());
        // The prices computed from the earlier file are dropped with it, so an old result cannot
        // be exported after a new drop.
        QVERIFY(!pagina_->btn_esporta->isVisible());
    }

    void file_senza_tabella() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("prezzi_modalita"),
                                    argomento_mv("asp", "Asporto", 23)));
        // One line of text holds no table. The page reports this in its status label and not in a
        // dialog, so no handler is armed.
        const QString csv =
            scrivi_file_test(amb_->radice.filePath("vuoto.csv"), "solo una riga di testo\n");
        rilascia_file(pagina_->zona, csv);
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(pagina_->lbl_stato->text(),
                 QStringLiteral("In questo file non trovo una tabella di prezzi. In Manuale puoi "
                                "indicare foglio e colonne."));
        QCOMPARE(pagina_->zona->sottotitolo->text(), TESTO_ZONA_MODALITA);
        QCOMPARE(pagina_->menu_codice->count(), 1);
    }

private:
    std::unique_ptr<AmbientePagine> amb_;
    // Set again by every init() and not cleared by cleanup(), so it must not be used between the
    // two.
    PaginaPrezziModalita* pagina_ = nullptr;
};

// The .moc include has to follow the class: Q_OBJECT is used in a .cpp, and the generated code
// needs the full definition.
QTEST_MAIN(TestPrezziModalita)
#include "test_prezzi_modalita.moc"
