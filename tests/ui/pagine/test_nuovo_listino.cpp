/*
 * Drives the two price-list pages through real clicks, drops and dialogs, then checks labels,
 * workbook cells and questions asked. Each test gets a fresh environment and window from init, and
 * cleanup tears it down. Reading a file and preparing or writing products run as background jobs,
 * so a test triggers an action, waits for jobs, waits for dialogs, and only then looks at the
 * outcome. Handlers for dialogs are registered before the click or choice that opens them. Working
 * workbook, settings and published master data are shared between page and test, so tests that
 * change them reload or navigate before checking.
 */
#include "flussi_prova.h"
#include "gesti_prova.h"

#include "cassa/registro_azioni.h"
#include "core/prezzi_codici.h"
#include "core/testo_fiscale.h"
#include "listini/profili_fornitori.h"
#include "strumenti/aggiorna_prezzi.h"
#include "supporto/anagrafiche_prova.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/tabella.h"
#include "ui/componenti/trascina.h"
#include "ui/dialoghi/anteprima.h"
#include "ui/dialoghi/assegna.h"
#include "ui/dialoghi/marchi.h"
#include "ui/pagine/impostazioni_identita.h"
#include "ui/pagine/nuovo_listino.h"
#include "ui/pagine/scheda_lettura.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>

namespace {

// A supplier list: description, price, VAT, EAN; the first description has a typographic quote.
QString listino_nuovo_prova(const QString& cartella) {
    // The three rows carry VAT 22, 10 and 22, and there is no category or brand column. The tests
    // rely on both facts: two distinct rates for the VAT map, and "Nel file" unavailable for
    // category. Changing rows or their order changes the expected IDs and counts below.
    return scrivi_file_test(QDir(cartella).filePath("bellari.csv"),
                            "Descrizione;Prezzo;IVA;EAN\n"
                            "Crema “bio” mani;12,50;22;8000000000011\n"
                            "Tisana;3,00;10;8000000000028\n"
                            "Sapone;2,00;22;8000000000035\n");
}

// Collects column 1 of the "Prodotti" sheet from row 2, below the titles, up to the row before the
// first free one. The sheet must exist, because the pointer is used directly. The workbook is
// opened anew at each call, so the result is what is on disk at that moment.
QStringList ids_nel_listino() {
    Libro wb = apri_libro(percorso_listino_lavoro());
    const Foglio* ws = wb.cerca_foglio(QStringLiteral("Prodotti"));
    QStringList ids;
    for (int r = 2; r < prossima_riga_libera(*ws); ++r) {
        ids << testo_valore(ws->valore(r, 1));
    }
    return ids;
}

} // namespace

// "Nuovo listino" and "Aggiorna listino" from a dropped file to the written workbook, with the
// identity card's segments, the questions, the assignment dialog, the preview and "Conferma".
class TestNuovoListino : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. Theme and scale are fixed here so that no test depends on
    // the settings of the machine.
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    // Runs before each test. ID management and master data are set before the pages are built, and
    // the window is shown before navigating, since isVisible() is true only for widgets whose
    // window is shown. Both pages are children of the window and are reached by the keys "nuovo"
    // and "ops_a".
    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        aggiorna_config([](Config& c) { c["gestione_id"] = true; });
        pubblica_anagrafiche(negozio_prova());
        nuovo_ = new PaginaNuovoListino(amb_->finestra.get());
        accoda_ = new PaginaAggiornaListino(amb_->finestra.get());
        amb_->finestra->registra(QStringLiteral("nuovo"), nuovo_);
        amb_->finestra->registra(QStringLiteral("ops_a"), accoda_);
        amb_->mostra();
        QVERIFY(amb_->finestra->vai(QStringLiteral("nuovo")));
    }

    void cleanup() {
        // Zero means that each dialog a test had announced did open. A handler left waiting would
        // otherwise let a test pass without the dialog it was meant to check.
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        // Destroys the window and with it both pages, so nuovo_ and accoda_ must not be used again
        // until init has set them anew.
        amb_.reset();
    }

    void segmenti_e_nuovo_tag_annullato() {
        ImpostazioniIdentita* id = nuovo_->ident;
        QCOMPARE(id->seg_reparto->valore(), MODO_NEL_FILE);
        // The drop starts the reading in a job; the menus and the segments reflect the file only
        // after both waits.
        rilascia_file(nuovo_->scheda->zona, listino_nuovo_prova(amb_->radice.path()));
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(attendi_nessun_modale());

        // No category or brand column: their "Nel file" is off and does nothing when clicked.
        QCOMPARE(id->seg_categoria->valore(), MODO_PER_TUTTI);
        QVERIFY(!id->seg_categoria->pulsanti.at(0)->isEnabled());
        clicca(id->seg_categoria, MODO_NEL_FILE);
        QCOMPARE(id->seg_categoria->valore(), MODO_PER_TUTTI);
        clicca(id->seg_categoria, MODO_PER_PRODOTTO);
        QCOMPARE(id->seg_categoria->valore(), MODO_PER_PRODOTTO);
        QVERIFY(!id->menu_categoria->isVisible());

        // The department comes from the VAT map: 22 then 10, once each.
        QVERIFY(id->usa_mappa());
        QVERIFY(id->box_iva->isVisible());
        // Three products but two entries: the second 22, on "Sapone", adds nothing. Each entry
        // pairs the rate as text with the menu for its department.
        QCOMPARE(id->menu_iva.size(), std::size_t{2});
        QCOMPARE(id->menu_iva[0].first, QStringLiteral("22"));
        QCOMPARE(id->menu_iva[1].first, QStringLiteral("10"));
        // A fixed VAT entry makes the map stop applying.
        scegli(nuovo_->scheda->menu.at("iva"), QStringLiteral("IVA fissa 22%"));
        QVERIFY(!id->usa_mappa());
        QVERIFY(!id->box_iva->isVisible());

        // The ID line follows the prefix choice.
        id->menu_fornitore->setEditText(QStringLiteral("Bellari"));
        // The line is refreshed by the edit itself, with no wait: the supplier name stands as
        // prefix until another choice is made.
        QCOMPARE(id->lbl_id->text(),
                 QStringLiteral("I prodotti nuovi avranno ID come Bellari 1, Bellari 2…"));
        clicca(id->seg_prefisso, ID_SCRIVILO);
        id->campo_prefisso->setText(QStringLiteral("BL"));
        QCOMPARE(id->lbl_id->text(),
                 QStringLiteral("I prodotti nuovi avranno ID come BL 1, BL 2…"));
        clicca(id->seg_prefisso, ID_COME_FORNITORE);
        // "BL" is still typed in the field, but an empty prefix is returned: only the segment
        // decides, and empty stands for "use the supplier's name".
        QVERIFY(id->scelte().prefisso.isEmpty());

        // "[+] Nuovo Tag 1" with the question cancelled: the menu stays on its first entry.
        clicca(id->seg_marchio, MODO_PER_TUTTI);
        // Registered before the choice below, which opens the question. A failed QVERIFY in here
        // leaves only the lambda, not the test, so the checks after the wait are still needed.
        quando_modale([](QWidget* modale) {
            auto* d = qobject_cast<QInputDialog*>(modale);
            QVERIFY(d != nullptr);
            QCOMPARE(d->windowTitle(), QStringLiteral("Nuovo valore per Tag 1"));
            d->reject();
        });
        scegli(id->menu_marchio, NUOVO_MARCHIO);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(id->menu_marchio->currentText(), NUOVO_MARCHIO);

        // The example line repeats the value as typed.
        id->campo_molt->setText(QStringLiteral("2,95"));
        // The comma must be read as a decimal separator: 10 × 2,95 gives 29,50, shown with two
        // decimals, while the multiplier keeps the form in which it was typed.
        QCOMPARE(id->esempio->text(),
                 QStringLiteral("Esempio: costo 10 € × 2,95 → vendita 29,50 €."));
    }

    void linea_id_dell_aggiornamento_e_codice_minsan() {
        // Saves a profile whose prefix, "BL", differs from the supplier's name, so that the line
        // tells which of the two was used.
        QVERIFY(ricorda_fornitore(QStringLiteral("Bellari"), {QStringLiteral("Descrizione")},
                                  {{QStringLiteral("desc"), 0}},
                                  ImpostazioniProfilo{QStringLiteral("BL"), {}, {}, {}, {}, {}}));
        QVERIFY(amb_->finestra->vai(QStringLiteral("ops_a")));
        ImpostazioniIdentita* id = accoda_->ident;
        // Empties the field before setting the name. The same name is asked for twice around a
        // settings change, and Qt signals no change when the text stays equal, so without the
        // first step the line could keep its old content.
        const auto linea = [id](const QString& nome) {
            id->menu_fornitore->setEditText(QString());
            id->menu_fornitore->setEditText(nome);
            return id->lbl_id->text();
        };
        // With ID management the supplier's saved prefix; without it the name; no name, no line.
        QCOMPARE(linea(QStringLiteral("Bellari")),
                 QStringLiteral("I prodotti nuovi avranno ID come BL 1, BL 2…"));
        aggiorna_config([](Config& c) { c["gestione_id"] = false; });
        QCOMPARE(linea(QStringLiteral("Bellari")),
                 QStringLiteral("I prodotti nuovi avranno ID come Bellari 1, Bellari 2…"));
        QCOMPARE(linea(QString()), QString());

        // "Codice Minsan" only while minsan_sempre is on; hidden while chosen, back to barcode.
        const QPushButton* minsan = id->seg_chiave->pulsanti.at(2);
        QVERIFY(!minsan->isVisible());
        // Changing the setting is not enough for the test: it enters the page again before looking
        // at the button, as it does below after turning the setting off.
        aggiorna_config([](Config& c) { c["minsan_sempre"] = true; });
        QVERIFY(amb_->finestra->vai(QStringLiteral("ops_a")));
        QVERIFY(minsan->isVisible());
        clicca(id->seg_chiave, CHIAVE_MINSAN);
        aggiorna_config([](Config& c) { c["minsan_sempre"] = false; });
        QVERIFY(amb_->finestra->vai(QStringLiteral("ops_a")));
        // The chosen key is no longer on offer, so the choice must not survive hidden: the segment
        // returns to barcode.
        QCOMPARE(id->seg_chiave->valore(), CHIAVE_BARCODE);
    }

    void nuovo_listino_dall_assegnazione_al_salvataggio() {
        rilascia_file(nuovo_->scheda->zona, listino_nuovo_prova(amb_->radice.path()));
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(attendi_nessun_modale());
        // The recognition's summary: the tick shows, on.
        QVERIFY(nuovo_->chk_caratteri->isVisible());
        QVERIFY(nuovo_->chk_caratteri->isChecked());
        // Only "Crema “bio” mani" has characters to replace, hence one product out of three.
        QVERIFY(nuovo_->lbl_caratteri->text().startsWith(QStringLiteral("Trovati in 1 prodotto")));

        ImpostazioniIdentita* id = nuovo_->ident;
        id->menu_fornitore->setEditText(QStringLiteral("Bellari"));
        QCOMPARE(id->menu_iva.size(), std::size_t{2});
        // The first menu belongs to rate 22 and so covers "Crema" and "Sapone"; the second, for
        // rate 10, covers "Tisana" alone.
        scegli(id->menu_iva[0].second, QStringLiteral("AN22 · Alimentari 22%"));
        scegli(id->menu_iva[1].second, QStringLiteral("C10 · Cosmesi 10%"));
        clicca(id->seg_categoria, MODO_PER_PRODOTTO);
        clicca(id->seg_marchio, MODO_PER_TUTTI);
        // The spaces around the name are deliberate: the menu and the master data must both
        // receive it trimmed.
        quando_modale([](QWidget* modale) {
            auto* d = qobject_cast<QInputDialog*>(modale);
            QVERIFY(d != nullptr);
            d->setTextValue(QStringLiteral("  Bellari  "));
            d->accept();
        });
        scegli(id->menu_marchio, NUOVO_MARCHIO);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(id->menu_marchio->currentText(), QStringLiteral("Bellari"));
        QVERIFY(dati_master()->marchi_esistenti.contains(QStringLiteral("Bellari")));

        // Each card asks its category; the preview loses its second row.
        auto carte = std::make_shared<QStringList>();
        // The handlers run later, inside the dialogs, so what they read goes into shared strings
        // checked after the waits. The two are registered in the order in which the dialogs open,
        // assignment first and preview second.
        quando_modale([carte](QWidget* modale) {
            auto* d = qobject_cast<DialogoAssegna*>(modale);
            QVERIFY(d != nullptr);
            // One round for each product of the file: the progress text is taken before moving on,
            // and the third avanti() ends the assignment.
            for (int i = 0; i < 3; ++i) {
                *carte << d->progresso->text();
                scegli(d->menu.at(QStringLiteral("categoria")), QStringLiteral("C · Cosmesi"));
                d->avanti();
            }
        });
        auto riepilogo = std::make_shared<QString>();
        quando_modale([riepilogo](QWidget* modale) {
            auto* d = qobject_cast<DialogoAnteprima*>(modale);
            QVERIFY(d != nullptr);
            *riepilogo = d->riepilogo->text();
            // Rows count from zero, so index 1 is "Tisana", the second product of the file.
            d->tabella->modello->imposta_spunta(1, false);
            QTest::mouseClick(d->btn_ok, Qt::LeftButton);
        });
        QTest::mouseClick(nuovo_->btn_elabora, Qt::LeftButton);
        // Read straight after the click, before any wait, while the preparation is still under
        // way.
        QCOMPARE(amb_->finestra->lavori->velo->testo->text(),
                 QStringLiteral("Preparazione dei prodotti in corso…"));
        // Three waits for three stages: the job that prepares the products, the two dialogs, and
        // the job that writes the workbook once the preview is accepted.
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(attendi_nessun_modale());
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(carte->size(), 3);
        QCOMPARE(carte->first(), QStringLiteral("Prodotto 1 di 3"));
        QVERIFY(riepilogo->contains(QStringLiteral("Se è tutto corretto premi Continua: salvo "
                                                   "subito i prodotti in Cassa.xlsx")));

        QCOMPARE(nuovo_->lbl_stato->text(), QStringLiteral("Aggiunti 2 prodotti in Cassa.xlsx."));
        QCOMPARE(nuovo_->lbl_stato->property("ruolo").toString(), QStringLiteral("verde"));
        // IDs are given before the preview, so unticking "Tisana" leaves a gap: 1 and 3 are
        // written, and "Sapone" is not renumbered to 2.
        QCOMPARE(ids_nel_listino(), QStringList({"Bellari 1", "Bellari 3"}));
        Libro wb = apri_libro(percorso_listino_lavoro());
        const Foglio* ws = wb.cerca_foglio(QStringLiteral("Prodotti"));
        // The tick for the characters was left on, so the cell must hold the cleaned description,
        // not the one in the file.
        QCOMPARE(ws->valore(2, 2), Valore(descrizione_pulita(Valore(QStringLiteral("Crema “bio” "
                                                                                   "mani")))));
        // Column 13 holds the department code and column 14 the category code, that is, the part
        // of the menu entry before the dot: "AN22 · Alimentari 22%" becomes "AN22".
        QCOMPARE(ws->valore(2, 13), Valore(QStringLiteral("AN22")));
        QCOMPARE(ws->valore(2, 14), Valore(QStringLiteral("C")));
        // Writing to the working workbook leaves exactly one backup, and the action log gets an
        // entry with the same count as the status line.
        QCOMPARE(elenco_backup_listino().size(), 1);
        QCOMPARE(carica_registro_azioni().at(0).titolo, QStringLiteral("Aggiunti 2 prodotti"));
        // The supplier is remembered with its columns.
        const std::optional<ProfiloFornitore> p = cerca_profilo(QStringLiteral("bellari"));
        // Looked up in lower case although saved as "Bellari": the search does not depend on
        // capitals.
        QVERIFY(p);
        QVERIFY(p->colonne.contiene(QStringLiteral("barcode")));
    }

    void gia_presenti_poi_aggiorna_e_conferma_dopo_un_giro() {
        RigaValori tisana = prodotto_prova("Bellari 4", "Tisana", 3);
        // Index 28 holds the barcode. It equals that of "Tisana" in the file, which makes that
        // single row count as already present.
        tisana[28] = QStringLiteral("8000000000028");
        scrivi_export_prova(percorso_listino_lavoro(), {tisana});
        // The workbook was written directly to disk, so the master data must be read again. The
        // test's own data is published only after that job ends, so that the reload cannot replace
        // it.
        amb_->finestra->ricarica_dati_master();
        QVERIFY(amb_->attendi_lavori());
        pubblica_anagrafiche(negozio_prova());
        // Every question answered yes: go to the update list, leave the characters, confirm.
        amb_->porte.messaggi().risposta_predefinita = true;

        rilascia_file(nuovo_->scheda->zona, listino_nuovo_prova(amb_->radice.path()));
        QVERIFY(amb_->attendi_lavori());
        ImpostazioniIdentita* id = nuovo_->ident;
        id->menu_fornitore->setEditText(QStringLiteral("Bellari"));
        QCOMPARE(id->menu_iva.size(), std::size_t{2});
        scegli(id->menu_iva[0].second, QStringLiteral("AN22 · Alimentari 22%"));
        scegli(id->menu_iva[1].second, QStringLiteral("C10 · Cosmesi 10%"));
        // A choice for each product would call for the assignment dialog, yet no handler is
        // registered: the question on products already present comes first, and a yes leaves this
        // page.
        clicca(id->seg_marchio, MODO_PER_PRODOTTO);
        QTest::mouseClick(nuovo_->btn_elabora, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        const auto domande = amb_->messaggi("askyesno");
        QCOMPARE(domande.size(), std::size_t{1});
        QCOMPARE(domande[0].titolo, QStringLiteral("Prodotti già presenti"));
        QVERIFY(domande[0].messaggio.startsWith(
            QStringLiteral("Ho trovato 1 prodotti che hai già nel listino.")));

        // The update list opened with the file and the supplier, and read the file again.
        QCOMPARE(amb_->finestra->chiave_corrente(),
                 std::optional<QString>(QStringLiteral("ops_a")));
        // A second wait, because the page just opened starts its own reading of the file.
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(accoda_->ident->menu_fornitore->currentText(), QStringLiteral("Bellari"));
        QCOMPARE(accoda_->scheda->lbl_file->text(), QStringLiteral("bellari.csv"));
        QCOMPARE(accoda_->ident->seg_chiave->valore(), CHIAVE_BARCODE);
        // The line shows the form of the IDs, not the next free number: the list already holds
        // "Bellari 4", and the new products will get 5 and 6.
        QCOMPARE(accoda_->ident->lbl_id->text(),
                 QStringLiteral("I prodotti nuovi avranno ID come Bellari 1, Bellari 2…"));

        ImpostazioniIdentita* ia = accoda_->ident;
        scegli(ia->menu_reparto, QStringLiteral("AN22 · Alimentari 22%"));
        // The department's category follows in the category menu.
        QCOMPARE(ia->menu_categoria->currentText(), QStringLiteral("AN · Alimentari"));
        quando_modale([](QWidget* modale) {
            auto* d = qobject_cast<QInputDialog*>(modale);
            QVERIFY(d != nullptr);
            d->setTextValue(QStringLiteral("Bellari"));
            d->accept();
        });
        scegli(ia->menu_marchio, NUOVO_MARCHIO);
        QVERIFY(attendi_nessun_modale());
        // The user keeps the characters the printer cannot print.
        QVERIFY(accoda_->chk_caratteri->isVisible());
        // Unticking makes the page ask for confirmation when processing starts; the default yes
        // set above answers it, and the title is checked below.
        accoda_->chk_caratteri->setChecked(false);
        premi_su_modale(QStringLiteral("Continua"));
        QTest::mouseClick(accoda_->btn_elabora, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(attendi_nessun_modale());
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(amb_->messaggi("askyesno").back().titolo, DOMANDA_LASCIARE_CARATTERI.first);
        // Of three rows, "Tisana" is skipped for its barcode and two are new. They go to a trial
        // file.
        QCOMPARE(accoda_->lbl_stato->text(),
                 QStringLiteral("Inseriti 2 prodotti nuovi in un file di prova (Saltati: 1 già "
                                "presenti).\nIl listino non è ancora cambiato: controlla il file e "
                                "poi premi Conferma."));
        QVERIFY(accoda_->btn_conferma->isVisible());
        // Proves that the working workbook is untouched until "Conferma" is pressed.
        QCOMPARE(ids_nel_listino(), QStringList{"Bellari 4"});

        // Away and back: "Conferma" is still there and confirms the earlier trial.
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QVERIFY(amb_->finestra->vai(QStringLiteral("ops_a")));
        QVERIFY(accoda_->btn_conferma->isVisible());
        QTest::mouseClick(accoda_->btn_conferma, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(amb_->messaggi("askyesno").back().titolo,
                 QStringLiteral("Conferma sovrascrittura"));
        QCOMPARE(accoda_->lbl_stato->text(), LISTINO_AGGIORNATO);
        QVERIFY(!accoda_->btn_conferma->isVisible());
        // Numbering goes on from the highest number present, 4. The skipped "Tisana" uses up no
        // number, unlike the row unticked in the preview of the previous test, so there is no gap.
        QCOMPARE(ids_nel_listino(), QStringList({"Bellari 4", "Bellari 5", "Bellari 6"}));
        Libro wb = apri_libro(percorso_listino_lavoro());
        // Row 2 is the old "Tisana", so row 3 is the first one added. The quotes are still there
        // because the tick was taken off.
        QCOMPARE(wb.cerca_foglio(QStringLiteral("Prodotti"))->valore(3, 2),
                 Valore(QStringLiteral("Crema “bio” mani")));
    }

    void controllo_caratteri_senza_velo_e_risultato_superato() {
        // Two sheets with the same titles: the recognised description is clean, the notes are
        // not (a closing quote on "Listino", an opening one on "Altro").
        Libro wb = nuovo_libro({QStringLiteral("Listino"), QStringLiteral("Altro")});
        // Each sheet gets four products, rows 2 to 5. Row 2 has barcode 800000000 followed by
        // 1002, thirteen digits, stored as text. The two sheets use different quotes, so a summary
        // tells which sheet it was made from.
        for (int f = 0; f < 2; ++f) {
            Foglio& ws = wb.foglio(f);
            const QStringList titoli{"Descrizione", "Note", "Prezzo", "EAN"};
            for (int c = 0; c < titoli.size(); ++c) {
                ws.imposta(1, c + 1, titoli.at(c));
            }
            for (int r = 2; r < 6; ++r) {
                ws.imposta(r, 1, QStringLiteral("Crema %1").arg(r));
                ws.imposta(r, 2,
                           f == 0 ? QStringLiteral("nota’%1").arg(r)
                                  : QStringLiteral("“nota %1").arg(r));
                ws.imposta(r, 3, 2.5 + r);
                ws.imposta_testo(r, 4, QStringLiteral("800000000%1").arg(1000 + r));
            }
        }
        const QString file = amb_->radice.filePath("due fogli.xlsx");
        wb.scrivi_su(file);
        rilascia_file(nuovo_->scheda->zona, file);
        QVERIFY(amb_->attendi_lavori());
        SchedaLettura* s = nuovo_->scheda;
        QCOMPARE(s->menu.at("desc")->currentText(), QStringLiteral("A – Descrizione"));
        QVERIFY(!nuovo_->chk_caratteri->isVisible());

        // Another description column: a job without the veil; then another sheet before it
        // ends: its result is dropped.
        scegli(s->menu.at("desc"), QStringLiteral("B – Note"));
        // Checked before any wait: the job has to be running now, or changing sheet below would
        // not overtake it.
        QVERIFY(amb_->finestra->lavori->occupato());
        QVERIFY(amb_->finestra->lavori->velo == nullptr ||
                !amb_->finestra->lavori->velo->isVisible());
        scegli(s->menu_foglio, QStringLiteral("Altro"));
        QVERIFY(amb_->attendi_lavori());
        // Had the late result for "Listino" been applied, the closing quotes in its notes would
        // have made the tick appear.
        QVERIFY(!nuovo_->chk_caratteri->isVisible());

        // On the new sheet the same column is checked again, and shown.
        scegli(s->menu.at("desc"), QStringLiteral("B – Note"));
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(nuovo_->chk_caratteri->isVisible());
        // Four products and only the opening quote: the figures belong to "Altro", with nothing
        // carried over from "Listino".
        QCOMPARE(nuovo_->lbl_caratteri->text(),
                 testo_riepilogo_caratteri(RiepilogoCaratteri{4, {QStringLiteral("“")}}));
        // The clean column, checked on this sheet, hides the tick; back to the notes, the memory
        // answers without a job.
        scegli(s->menu.at("desc"), QStringLiteral("A – Descrizione"));
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(!nuovo_->chk_caratteri->isVisible());
        scegli(s->menu.at("desc"), QStringLiteral("B – Note"));
        // No wait here on purpose: no job may have started, and the tick must already be visible.
        QVERIFY(!amb_->finestra->lavori->occupato());
        QVERIFY(nuovo_->chk_caratteri->isVisible());
    }

    void filtro_dei_marchi_e_aggiorna_senza_nuovi() {
        RigaValori gia = prodotto_prova("X 1", "Olio", 3);
        // All three rows of the file below have this barcode, so whatever their description or
        // brand they count as already present.
        gia[28] = QStringLiteral("8000000000011");
        scrivi_export_prova(percorso_listino_lavoro(), {gia});
        amb_->finestra->ricarica_dati_master();
        QVERIFY(amb_->attendi_lavori());
        pubblica_anagrafiche(negozio_prova());
        QVERIFY(amb_->finestra->vai(QStringLiteral("ops_a")));
        const QString csv =
            scrivi_file_test(amb_->radice.filePath("marche.csv"), "Descrizione;Marca;Prezzo;EAN\n"
                                                                  "Olio;Alfa;3,00;8000000000011\n"
                                                                  "Sale;Beta;1,00;8000000000011\n"
                                                                  "Pepe;Alfa;2,00;8000000000011\n");
        rilascia_file(accoda_->scheda->zona, csv);
        QVERIFY(amb_->attendi_lavori());
        ImpostazioniIdentita* id = accoda_->ident;
        clicca(id->seg_marchio, MODO_NEL_FILE);
        QVERIFY(id->riga_filtro->isVisible());
        QCOMPARE(id->lbl_filtro->text(), QStringLiteral("Tutti i marchi"));

        // One brand ticked off: the filter and its state text.
        quando_modale([](QWidget* modale) {
            auto* d = qobject_cast<DialogoMarchi*>(modale);
            QVERIFY(d != nullptr);
            QCOMPARE(d->btn_ok->text(), QStringLiteral("Applica"));
            // The rows carry Alfa, Beta and Alfa, which makes two brands in the dialog. Unticking
            // the second leaves one, hence "1 di 2".
            d->tabella->modello->imposta_spunta(1, false);
            QTest::mouseClick(d->btn_ok, Qt::LeftButton);
        });
        QTest::mouseClick(id->btn_scegli_marchi, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(id->lbl_filtro->text(), QStringLiteral("1 di 2"));
        QVERIFY(id->marchi_ok);
        QTest::mouseClick(id->btn_tutti, Qt::LeftButton);
        QCOMPARE(id->lbl_filtro->text(), QStringLiteral("Tutti i marchi"));
        // No filter is an empty marchi_ok, not a list with all the brands in it.
        QVERIFY(!id->marchi_ok);

        // Every product already there: no preview, the count of those present.
        id->menu_fornitore->setEditText(QStringLiteral("Bellari"));
        scegli(id->menu_reparto, QStringLiteral("AN22 · Alimentari 22%"));
        QTest::mouseClick(accoda_->btn_elabora, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        // Three rows are read, but they share one barcode, so the count of those present is 1 and
        // not 3. With nothing to add there is no trial file, hence no "Conferma".
        QCOMPARE(accoda_->lbl_stato->text(),
                 QStringLiteral("Nessun prodotto nuovo da aggiungere: sono tutti già nel tuo "
                                "listino. (Saltati: 1 già presenti)"));
        QVERIFY(!accoda_->btn_conferma->isVisible());
    }

private:
    // Owns the window, which in turn owns the two pages as their Qt parent. The raw pointers below
    // only refer to them and are valid from init to cleanup.
    std::unique_ptr<AmbientePagine> amb_;
    PaginaNuovoListino* nuovo_ = nullptr;
    PaginaAggiornaListino* accoda_ = nullptr;
};

// Supplies main(). The .moc include must follow the class, because a Q_OBJECT class defined in a
// .cpp needs its generated code compiled in the same unit.
QTEST_MAIN(TestNuovoListino)
#include "test_nuovo_listino.moc"
