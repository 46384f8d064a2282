/*
 * Edits one product through its form and sets costs through a panel, by clicking and typing on
 * real widgets against a workbook of three products. Qt Test runs init, one test and then cleanup,
 * so each test starts from the same workbook. The form tests load the records themselves and
 * compare the edited record after the dialog closes; the panel tests go through crea_pannello and
 * then check labels, recorded messages and the action log. An answer to a modal dialog must be
 * queued with quando_modale before the call that opens it, and attendi_lavori must return before
 * the result of a background job is read.
 */
#include "flussi_prova.h"
#include "gesti_prova.h"

#include "cassa/registro_azioni.h"
#include "prodotti/costo.h"
#include "prodotti/logica_editor.h"
#include "supporto/anagrafiche_prova.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/trascina.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/dialoghi/modulo.h"
#include "ui/pagine/modulo_prodotto.h"
#include "ui/pagine/pannello_costo.h"

#include <QLineEdit>
#include <QPushButton>

// The product form and the cost panel, driven offscreen on a small working workbook.
class TestCosto : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first init. The theme is fixed to light at scale 1.0 so that the
    // widgets look the same whatever the machine's settings.
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    // Builds the environment first, then the registry, the configuration and the workbook, and
    // shows the window last. The three products differ on purpose: Gel has a numeric price and a
    // barcode, Shampoo a price stored as text and supplier S9, Crema a numeric price and a value
    // in tag 2.
    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        pubblica_anagrafiche(negozio_prova());
        aggiorna_config([](Config& c) { c["gestione_costo"] = true; });
        master_ = percorso_listino_lavoro();
        RigaValori gel = riga(QStringLiteral("P1"), QStringLiteral("Gel"), QStringLiteral("AN22"),
                              QStringLiteral("AN"), Valore(20));
        // This is the code the supplier CSV repeats in pannello_esempio_del_margine; the two must
        // stay equal or the file matches no product.
        gel[COL_BARCODE - 1] = Valore(QStringLiteral("8001234567897"));
        // The price is the text "12,50", not a number: modulo_applica_converte_e_conserva expects
        // the form to turn it into 12.5, and the panel must still be able to compute with it.
        RigaValori shampoo = riga(QStringLiteral("P2"), QStringLiteral("Shampoo"),
                                  QStringLiteral("C10"), QStringLiteral("C"), Valore("12,50"));
        shampoo[COL_FORNITORE - 1] = Valore("S9");
        RigaValori crema = riga(QStringLiteral("P3"), QStringLiteral("Crema"),
                                QStringLiteral("AN22"), QStringLiteral("AN"), Valore(12.5));
        // The one value in tag 2, which makes "Bio" the sole entry after the first in that tag's
        // menu.
        crema[col_tag(2) - 1] = Valore("Bio");
        Libro wb = nuovo_libro({QStringLiteral("Prodotti")});
        wb.foglio(0).imposta_riga(1, intestazione_valori());
        // Row 1 holds the headings, so P1 lands in row 2, P2 in row 3 and P3 in row 4. The warning
        // about a changed file quotes row 2 for P1.
        int n = 2;
        for (const RigaValori& r : {gel, shampoo, crema}) {
            wb.foglio(0).imposta_riga(n++, r);
        }
        // The folder has to exist before the workbook can be written into it.
        QDir().mkpath(QFileInfo(master_).path());
        wb.scrivi_su(master_);
        amb_->mostra();
    }

    // Fails the test if an answer queued with quando_modale was left unused, meaning a dialog it
    // expected did not open. The panel goes before the environment because it was built on the
    // environment's window.
    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        pannello_.reset();
        amb_.reset();
    }

    // ---- Product form ----

    void modulo_applica_converte_e_conserva() {
        LogicaEditor logica;
        logica.usa_caricati(LogicaEditor::carica(master_));
        QCOMPARE(logica.records.size(), std::size_t{3});
        // A reference into logica.records: the form edits this very record, so the result can be
        // read here after the dialog closes, as long as the records are not loaded again in
        // between.
        RecordProdotto& shampoo = logica.records[1];
        auto* dialogo = new DialogoProdotto(amb_->finestra.get(), logica, shampoo);
        QCOMPARE(dialogo->windowTitle(), QStringLiteral("Modifica prodotto P2"));
        auto* fornitore = qobject_cast<QComboBox*>(dialogo->campi.at(COL_FORNITORE));
        QVERIFY(fornitore != nullptr);
        // S9 is not in the published registry, yet the menu gets an entry for it; without one,
        // pressing "Applica" would lose the supplier.
        QCOMPARE(fornitore->currentText(), QStringLiteral("S9 · (non in anagrafica)"));
        auto* reparto = qobject_cast<QComboBox*>(dialogo->campi.at(COL_REPARTO));
        // The menu shows a label but keeps the department code as the item's data, and the code is
        // what goes into the record.
        QCOMPARE(reparto->currentData().toString(), QStringLiteral("C10"));
        auto* categoria = qobject_cast<QComboBox*>(dialogo->campi.at(COL_CATEGORIA));
        QCOMPARE(categoria->itemText(0), QStringLiteral("—"));
        auto* reparto_costo = qobject_cast<QComboBox*>(dialogo->campi.at(COL_REPARTO_COSTO));
        QCOMPARE(reparto_costo->currentText(), QStringLiteral("—"));
        // With cost management on, cost and cost department are in view.
        auto* altre = dialogo->findChild<SezioneRichiudibile*>();
        // The collapsible section starts closed, so where a field sits is asked with isAncestorOf;
        // visibility would say nothing before the dialog is shown.
        QVERIFY(altre != nullptr && !altre->aperta());
        QVERIFY(!altre->isAncestorOf(dialogo->campi.at(COL_COSTO)));
        QVERIFY(altre->isAncestorOf(dialogo->campi.at(COL_FORNITORE)));
        // The dash is display text: an unchosen cost department reads back as an empty string, so
        // "—" does not end up in the workbook.
        QCOMPARE(valori_inseriti(dialogo->campi).at(COL_REPARTO_COSTO), Valore(QString()));

        // Queued before exec(), which does not return until the dialog closes.
        quando_modale([](QWidget* m) {
            QTest::mouseClick(pulsante_con_testo(m, QStringLiteral("Applica")), Qt::LeftButton);
        });
        QCOMPARE(dialogo->exec(), int(QDialog::Accepted));
        // The price text became a number; the supplier missing from the registry survived.
        QCOMPARE(shampoo.v[COL_PREZZO_BASE - 1], Valore(12.5));
        // The set holds zero-based indexes, like v, while the COL_ constants count from 1. The
        // price alone is in it: the unchanged supplier must not count as an edit.
        QCOMPARE(shampoo.mod, (std::set<int>{COL_PREZZO_BASE - 1}));
        QCOMPARE(shampoo.v[COL_FORNITORE - 1], Valore("S9"));

        // A price already a number stays untouched.
        RecordProdotto& crema = logica.records[2];
        auto* altro = new DialogoProdotto(amb_->finestra.get(), logica, crema);
        quando_modale([](QWidget* m) {
            QTest::mouseClick(pulsante_con_testo(m, QStringLiteral("Applica")), Qt::LeftButton);
        });
        QCOMPARE(altro->exec(), int(QDialog::Accepted));
        QVERIFY(crema.mod.empty());
    }

    void modulo_prezzo_sbagliato_resta_aperto() {
        // Switched off before the dialog is built, since the setting decides where the cost fields
        // go: with it off they sit inside the collapsible section, with it on the cost is outside.
        aggiorna_config([](Config& c) { c["gestione_costo"] = false; });
        LogicaEditor logica;
        logica.usa_caricati(LogicaEditor::carica(master_));
        RecordProdotto& gel = logica.records[0];
        auto* dialogo = new DialogoProdotto(amb_->finestra.get(), logica, gel);
        auto* altre = dialogo->findChild<SezioneRichiudibile*>();
        QVERIFY(altre->isAncestorOf(dialogo->campi.at(COL_COSTO)));
        QVERIFY(altre->isAncestorOf(dialogo->campi.at(COL_REPARTO_COSTO)));

        // The label comes from the same functions as the form's field data, so the expected
        // message follows a change of wording or configuration.
        const QString etichetta =
            etichetta_campo(COL_PREZZO_BASE, campo_prodotto(COL_PREZZO_BASE)->etichetta);
        // Shared pointers let the queued callbacks write what they see and the test read it once
        // exec() has returned.
        auto visto = std::make_shared<QStringList>();
        auto ancora = std::make_shared<QString>();
        quando_modale([dialogo, visto, ancora](QWidget*) {
            auto* prezzo = qobject_cast<QLineEdit*>(dialogo->campi.at(COL_PREZZO_BASE));
            prezzo->setText(QStringLiteral("abc"));
            // The warning runs its own loop inside the click: it is answered from a timer.
            quando_modale([visto](QWidget* box) {
                // If some other box opens, the list stays empty and the comparison below fails,
                // but OK is still clicked so that the test does not hang.
                if (auto* m = qobject_cast<DialogoMessaggio*>(box)) {
                    *visto << m->etichetta_titolo->text() << m->etichetta_testo->text();
                }
                QTest::mouseClick(pulsante_con_testo(box, QStringLiteral("OK")), Qt::LeftButton);
            });
            // This click returns once the warning has been answered. The text read right after it
            // therefore shows what the form still holds after the refusal.
            QTest::mouseClick(dialogo->btn_ok, Qt::LeftButton);
            *ancora = prezzo->text();
            // The form is still open at this point, and exec() would not return without this.
            QTest::mouseClick(dialogo->btn_annulla, Qt::LeftButton);
        });
        QCOMPARE(dialogo->exec(), int(QDialog::Rejected));
        QCOMPARE(*visto,
                 QStringList({QStringLiteral("Controlla i dati"),
                              etichetta + QStringLiteral(": 'abc' non è un importo valido.")}));
        QCOMPARE(*ancora, QStringLiteral("abc"));
        QVERIFY(gel.mod.empty());
        QCOMPARE(gel.v[COL_PREZZO_BASE - 1], Valore(20));
    }

    // ---- Cost panel ----

    void pannello_dal_file_senza_file() {
        // The panel opens in "Dal file" mode with no file chosen, so asking for a preview must end
        // in a warning.
        crea_pannello();
        QCOMPARE(pannello_->modo->valore(), QStringLiteral("Dal file"));
        QVERIFY(!pannello_->box_margine->isVisible());
        QTest::mouseClick(pannello_->btn_anteprima, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")),
                 (std::vector<EventoRegistro>{
                     {"showwarning", "Costo e reparto costo", "Scegli un file Excel o CSV."}}));
        // A refused drop is told under "File".
        rilascia_file(pannello_->zona, amb_->scaricati.filePath(QStringLiteral("listino.pdf")));
        // messaggi returns the whole history of that kind, so the refused PDF is the second
        // warning and the last in the list.
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).size(), std::size_t{2});
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")).back().titolo,
                 QStringLiteral("File"));
    }

    void pannello_esempio_del_margine() {
        crea_pannello();
        clicca(pannello_->modo, QStringLiteral("Dal margine"));
        QVERIFY(pannello_->box_margine->isVisible());
        // The margin is a percentage of the sale price: 20,00 × (1 − 0,50) = 10,00. With no filter
        // set, the example is Gel, the first product of the workbook.
        QTest::keyClicks(pannello_->campo_margine, QStringLiteral("50"));
        QCOMPARE(pannello_->lbl_esempio->text(), QStringLiteral("Gel · 20,00 € → costo 10,00 €"));
        // The filter leaves Shampoo, whose text price is read as 12.5: half of it is 6,25.
        scegli(pannello_->menu_reparto, QStringLiteral("C10 · Cosmesi 10%"));
        QCOMPARE(pannello_->lbl_esempio->text(),
                 QStringLiteral("Shampoo · 12,50 € → costo 6,25 €"));
        // The department exists in the registry but no product uses it, so the label has to say so
        // and not keep the former example.
        scegli(pannello_->menu_reparto, QStringLiteral("AN1 · Alimentari ridotta"));
        QCOMPARE(pannello_->lbl_esempio->text(),
                 QStringLiteral("Nessun prodotto in questo gruppo."));

        // With a file, the file says which products: the filters no longer count.
        const QString csv = scrivi_file_test(
            amb_->scaricati.filePath(QStringLiteral("fornitore.csv")),
            "Descrizione;EAN;Costo\nCrema;0000000000017;1\nGel;8001234567897;3\nAltro;1234;2\n");
        // Gel is the one product whose barcode appears in the CSV. The filter chosen just before
        // matched nothing, so the example coming back shows that the file has taken over. Its cost
        // of 3 is not used in this mode: the example still gives 10,00.
        rilascia_file(pannello_->zona, csv);
        QCOMPARE(pannello_->file(), csv);
        QCOMPARE(pannello_->zona->sottotitolo->text(), QStringLiteral("fornitore.csv"));
        QCOMPARE(pannello_->lbl_esempio->text(), QStringLiteral("Gel · 20,00 € → costo 10,00 €"));
        // Gel belongs to AN22, so it would vanish here if the department filter still counted.
        scegli(pannello_->menu_reparto, QStringLiteral("C10 · Cosmesi 10%"));
        QCOMPARE(pannello_->lbl_esempio->text(), QStringLiteral("Gel · 20,00 € → costo 10,00 €"));
    }

    void pannello_menu_dei_tag() {
        crea_pannello();
        QVERIFY(pannello_->menu_tag.empty());
        // Tags are keyed by text in the configuration ("2") and by number in menu_tag (2). The
        // menu appears after aggiorna(), which builds it from the names now set.
        aggiorna_config([](Config& c) { nomi_tag_attivi(c)["2"] = "Linea"; });
        pannello_->aggiorna();
        QCOMPARE(pannello_->menu_tag.size(), std::size_t{1});
        Tendina* linea = pannello_->menu_tag.at(2);
        QCOMPARE(linea->count(), 2);
        QCOMPARE(linea->itemText(1), QStringLiteral("Bio"));
        clicca(pannello_->modo, QStringLiteral("Dal margine"));
        // 10% off Crema's price: 12,50 × 0,90 = 11,25.
        QTest::keyClicks(pannello_->campo_margine, QStringLiteral("10"));
        scegli(linea, QStringLiteral("Bio"));
        QCOMPARE(pannello_->lbl_esempio->text(), QStringLiteral("Crema · 12,50 € → costo 11,25 €"));
    }

    void pannello_anteprima_e_scrittura() {
        crea_pannello();
        clicca(pannello_->modo, QStringLiteral("Dal margine"));
        QTest::keyClicks(pannello_->campo_margine, QStringLiteral("50"));
        // Stands ready for the confirmation the preview opens; "Scrivi" is what starts the write.
        quando_modale([](QWidget* m) {
            QTest::mouseClick(pulsante_con_testo(m, QStringLiteral("Scrivi")), Qt::LeftButton);
        });
        QTest::mouseClick(pannello_->btn_anteprima, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(amb_->messaggi(QStringLiteral("showinfo")).back().messaggio,
                 QStringLiteral("Aggiornati 3 prodotti. Il file di Cassa in Cloud cambia "
                                "all'esportazione."));
        // One run is logged as one action, however many products it changed.
        const std::vector<Azione> azioni = carica_registro_azioni();
        QCOMPARE(azioni.size(), std::size_t{1});
        QCOMPARE(azioni[0].tipo, QStringLiteral("costo"));
        // The panel read the written values back: a second preview proposes nothing.
        QTest::mouseClick(pannello_->btn_anteprima, Qt::LeftButton);
        // No answer is queued this time: with nothing to propose, the preview ends in a message
        // and no confirmation opens.
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(amb_->messaggi(QStringLiteral("showinfo")).back().messaggio,
                 QStringLiteral("Il costo viene dal margine sul prezzo di vendita.\n"
                                "Reparto costo: come la vendita, prodotto per prodotto.\n"
                                "Nessun prodotto da aggiornare.\n"
                                "3 prodotti hanno già questi valori."));
    }

    void pannello_file_cambiato_prima_della_scrittura() {
        crea_pannello();
        clicca(pannello_->modo, QStringLiteral("Dal margine"));
        QTest::keyClicks(pannello_->campo_margine, QStringLiteral("50"));
        const QString master = master_;
        // Runs while the preview is on screen, which puts the change between the proposal and the
        // write. The panel must compare row and product again before writing, or P1's cost would
        // end up on P9.
        quando_modale([master](QWidget* m) {
            // A synchronisation meanwhile: another product now sits in the first row.
            Libro wb = nuovo_libro({QStringLiteral("Prodotti")});
            wb.foglio(0).imposta_riga(1, intestazione_valori());
            wb.foglio(0).imposta_riga(2, riga(QStringLiteral("P9"), QStringLiteral("Altro"),
                                              QStringLiteral("AN22"), {}, Valore(3)));
            wb.scrivi_su(master);
            QTest::mouseClick(pulsante_con_testo(m, QStringLiteral("Scrivi")), Qt::LeftButton);
        });
        QTest::mouseClick(pannello_->btn_anteprima, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        // The whole list is compared, so one warning and no second one. Row 2 is the first row of
        // data, where the preview had seen P1.
        QCOMPARE(amb_->messaggi(QStringLiteral("showwarning")),
                 (std::vector<EventoRegistro>{
                     {"showwarning", "Costo e reparto costo",
                      "Il file è cambiato (riga 2, prodotto P1). Rifai l'anteprima."}}));
        // A refused write leaves no trace in the action log.
        QVERIFY(carica_registro_azioni().empty());
        // The panel read the records again.
        QCOMPARE(pannello_->logica().records.size(), std::size_t{1});
        QCOMPARE(pannello_->logica().records.front().id, QStringLiteral("P9"));
    }

private:
    // Builds a full-width row. Columns count from 1 and the vector from 0, hence the −1; the cells
    // not set here keep their default value.
    static RigaValori riga(const QString& id, const QString& desc, const QString& reparto,
                           const QString& categoria, const Valore& prezzo) {
        RigaValori r(N_COLONNE_PRODOTTI);
        r[COL_ID - 1] = Valore(id);
        r[COL_DESCRIZIONE - 1] = Valore(desc);
        r[COL_REPARTO - 1] = Valore(reparto);
        r[COL_CATEGORIA - 1] = Valore(categoria);
        r[COL_PREZZO_BASE - 1] = prezzo;
        return r;
    }
    static RigaValori intestazione_valori() {
        RigaValori titoli;
        for (const QString& t : intestazione_prodotti()) {
            titoli.emplace_back(t);
        }
        return titoli;
    }
    // The panel must be shown before its parts can report isVisible(). aggiorna() reads the
    // records at once, so the count is checked without waiting for a job.
    void crea_pannello() {
        pannello_ = std::make_unique<PannelloCosto>(amb_->finestra.get());
        pannello_->resize(900, 800);
        pannello_->show();
        pannello_->aggiorna();
        QCOMPARE(pannello_->logica().records.size(), std::size_t{3});
    }

    // Declared before the panel, so that even without cleanup the panel would be destroyed first.
    std::unique_ptr<AmbientePagine> amb_;
    std::unique_ptr<PannelloCosto> pannello_;
    QString master_;
};

// Supplies main(). The .moc include that follows is needed because the Q_OBJECT class is defined
// in a .cpp file.
QTEST_MAIN(TestCosto)
#include "test_costo.moc"
