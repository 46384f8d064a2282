/*
 * Drives a PaginaEsporta inside a test window with mouse clicks, menu picks and dropped files,
 * then checks its labels and lists and the files left on disk. Every test gets a new environment
 * and a two-product workbook; what the page shows comes from that workbook, the saved snapshot,
 * the action log, the config and the backup folder, so a test changes these and then navigates to
 * "esporta" or waits for the page to follow. Work can outlast a click or a navigation, so
 * attendi_lavori() comes before checks on its results. Answers to questions must be set before the
 * click that asks them.
 */
#include "flussi_prova.h"

#include "cassa/fotografia.h"
#include "cassa/registro_azioni.h"
#include "supporto/apritore_finto.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/trascina.h"
#include "ui/contesto_qt.h"
#include "ui/pagine/esporta.h"

#include <QComboBox>
#include <QMenu>
#include <QTimer>

namespace {

// Right only when a snapshot exists and the workbook could be read and matches it; the unreadable
// cases below check that it does not appear.
const QString FEED_VUOTO = QStringLiteral("Il prossimo export non porta modifiche.");
// Stands in the feed until a snapshot is registered, since without one there is nothing to compare
// the workbook with.
const QString FEED_SENZA_FOTO =
    QStringLiteral("Registra il listino già su Cassa in Cloud: da lì le modifiche compariranno "
                   "qui, con l'orario e Annulla.");
const QString SENZA_PARTENZA =
    QStringLiteral("Se il listino è già quello in Cassa in Cloud, registralo. Altrimenti verifica "
                   "con un export.");

// Builds a log line that holds only the earlier price. Column 22 counts from 1, so the same cell
// is index 21 in a row read back from the workbook.
VoceAzione voce_prezzo(const QString& id, double prima) {
    VoceAzione v;
    v.id = id;
    v.desc = QStringLiteral("Prodotto ") + id;
    v.imposta_prima(22, prima);
    return v;
}

// Picks entry `scelta` of the next pop-up menu and records its entries.
void scegli_nel_menu(QStringList& voci, int scelta) {
    // Call this before the click that opens the menu: the menu runs its own event loop, the click
    // does not return until it closes, and only a timer already queued can reach it. `voci` is
    // captured by reference and must still exist when the timer fires.
    QTimer::singleShot(0, [&voci, scelta] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // With no menu open the list stays empty, so the caller's comparison fails instead of the
        // test crashing.
        if (menu == nullptr) {
            return;
        }
        for (QAction* a : menu->actions()) {
            // The check mark is added here to show which entry is ticked; it is not part of the
            // menu's own text.
            voci << a->text() + (a->isChecked() ? QStringLiteral(" ✓") : QString());
        }
        // Return triggers the active entry and closes the menu, which lets the blocked click
        // return. `scelta` must be a valid index, because at() does not accept one out of range.
        menu->setActiveAction(menu->actions().at(scelta));
        QTest::keyClick(menu, Qt::Key_Return);
    });
}

} // namespace

// The export page: its modes and tag, the feed and the operations kept current, the starting
// point, the return to a backup.
class TestEsporta : public QObject {
    Q_OBJECT

private slots:
    // Runs once for the whole class, with a fixed theme and scale, while init() rebuilds
    // everything else for each test.
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    // The environment comes first because the page is built on its window. The name given to
    // registra() is the one the tests later pass to vai().
    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        apritore_ = std::make_unique<ApritoreFinto>();
        scrivi_export_prova(percorso_listino_lavoro(),
                            {prodotto_prova("1", "Olio", 2.5), prodotto_prova("2", "Pasta", 1.2)});
        pagina_ = new PaginaEsporta(amb_->finestra.get());
        amb_->finestra->registra(QStringLiteral("esporta"), pagina_);
        amb_->mostra();
    }

    void cleanup() {
        // A test that leaves a modal wait pending fails here, in its own cleanup, rather than
        // disturbing the next one.
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        // The window goes before the fake opener, so the opener is still there while the window is
        // torn down. From here until the next init(), pagina_ must not be used.
        amb_.reset();
        apritore_.reset();
    }

    // ---- Modes and tag ----

    void tag_mostrato_data() {
        QTest::addColumn<QStringList>("nomi"); // names of tags 1..5, empty for none
        QTest::addColumn<QVariant>("salvato"); // tag_export as stored; invalid for none
        QTest::addColumn<QString>("centrale");
        QTest::addColumn<QStringList>("menu");
        const QStringList cinque = {"Tag 1 ✓", "Tag 2", "Tag 3", "Tag 4", "Tag 5"};
        // 7 is outside 1..5, so the page falls back to Tag 1, just as it does when nothing is
        // stored.
        QTest::newRow("nessun nome, 7") << QStringList{} << QVariant(7) << "Per Tag 1" << cinque;
        QTest::newRow("nessun nome, assente")
            << QStringList{} << QVariant() << "Per Tag 1" << cinque;
        // A number stored as text counts too: "3" selects Tag 3.
        QTest::newRow("nessun nome, testo")
            << QStringList{} << QVariant("3") << "Per Tag 3"
            << QStringList{"Tag 1", "Tag 2", "Tag 3 ✓", "Tag 4", "Tag 5"};
        // Once some tag has a name, only named tags are offered. The stored 1 has none, so the
        // first named tag, 2, takes its place.
        QTest::newRow("nominati, non offerto")
            << QStringList{"", "Colore", "", "Linea", ""} << QVariant(1) << "Per Tag 2 (Colore)"
            << QStringList{"Tag 2 (Colore) ✓", "Tag 4 (Linea)"};
        // The stored 4 has a name and is kept, although Tag 1 is named and comes before it.
        QTest::newRow("nominati, offerto")
            << QStringList{"Marchio", "", "", "Linea", ""} << QVariant(4) << "Per Tag 4 (Linea)"
            << QStringList{"Tag 1 (Marchio)", "Tag 4 (Linea) ✓"};
    }
    void tag_mostrato() {
        QFETCH(QStringList, nomi);
        QFETCH(QVariant, salvato);
        QFETCH(QString, centrale);
        QFETCH(QStringList, menu);
        aggiorna_config([&](Config& c) {
            for (int n = 0; n < nomi.size(); ++n) {
                // Keys start from 1: the name at index 0 goes under "1". Empty names are written
                // too and must count as no name.
                nomi_tag_attivi(c)[std::to_string(n + 1)] = a_json(nomi[n]);
            }
            // Keeps the stored type, number or text, since both forms are under test. An invalid
            // value writes nothing, which is the row with no stored tag.
            if (salvato.typeId() == QMetaType::Int) {
                c["tag_export"] = salvato.toInt();
            } else if (salvato.isValid()) {
                c["tag_export"] = a_json(salvato.toString());
            }
        });
        QVERIFY(amb_->finestra->vai(QStringLiteral("esporta")));
        QCOMPARE(pagina_->modi->voci(),
                 QStringList({"Excel completo", centrale, "Solo le modifiche"}));
        // The page opens on the changes-only mode, whatever tag is stored.
        QCOMPARE(pagina_->modi->indice(), 2);
        QStringList viste;
        // Entry 0 is picked only to close the menu; the entries were recorded before the pick, so
        // the choice cannot alter the comparison.
        scegli_nel_menu(viste, 0);
        QTest::mouseClick(pagina_->modi->freccia(1), Qt::LeftButton);
        QCOMPARE(viste, menu);
    }

    void scelta_del_tag_dal_menu() {
        // Starts from a value that falls back to Tag 1, so the 3 found afterwards can only come
        // from the menu.
        aggiorna_config([](Config& c) { c["tag_export"] = 7; });
        QVERIFY(amb_->finestra->vai(QStringLiteral("esporta")));
        QVERIFY(amb_->attendi_lavori());
        QStringList viste;
        // No tag has a name here, so all five are listed and index 2 is Tag 3.
        scegli_nel_menu(viste, 2);
        QTest::mouseClick(pagina_->modi->freccia(1), Qt::LeftButton);
        QCOMPARE(pagina_->tag_export(), 3);
        QCOMPARE(intero_da_json(config()->at("tag_export")), 3);
        QCOMPARE(pagina_->modi->voci().at(1), QStringLiteral("Per Tag 3"));
        // Picking a tag also switches to the middle mode.
        QCOMPARE(pagina_->modi->indice(), 1);
        // The file holds it too.
        QVERIFY(leggi_file_test(amb_->dati.file(QStringLiteral("config_generatore.json")))
                    .contains("\"tag_export\": 3"));

        // Clicking the chosen middle segment opens the menu again.
        QStringList ancora;
        // The entries are read while Tag 3 is still ticked, then index 1 selects Tag 2.
        scegli_nel_menu(ancora, 1);
        QTest::mouseClick(pagina_->modi->pulsanti[1], Qt::LeftButton);
        // value() gives an empty string if the menu never opened, so this fails cleanly where at()
        // would go out of range.
        QCOMPARE(ancora.value(2), QStringLiteral("Tag 3 ✓"));
        QCOMPARE(pagina_->tag_export(), 2);

        // Leaving and coming back keeps the tag but returns the mode to changes-only.
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QVERIFY(amb_->finestra->vai(QStringLiteral("esporta")));
        QCOMPARE(pagina_->modi->voci().at(1), QStringLiteral("Per Tag 2"));
        QCOMPARE(pagina_->modi->indice(), 2);
        QVERIFY(amb_->attendi_lavori());
    }

    // ---- Backups ----

    void menu_dei_backup() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("esporta")));
        // With no backups the box holds one disabled placeholder whose data is empty, so it cannot
        // be taken for a path.
        QCOMPARE(pagina_->scelta_backup->count(), 1);
        QCOMPARE(pagina_->scelta_backup->itemText(0), QStringLiteral("Nessun backup"));
        QVERIFY(pagina_->scelta_backup->itemData(0).toString().isEmpty());
        QVERIFY(!pagina_->scelta_backup->isEnabled());
        QCOMPARE(pagina_->scelta_backup->objectName(), QStringLiteral("SceltaBackup"));

        const QString cartella = cartella_backup_listino();
        const QString a = scrivi_file_test(cartella + "/Cassa_2026-10-24_101500.xlsx", "x");
        // Both names carry the same date and time and differ only in the _2 suffix. The two
        // entries therefore read alike, and only the path in their data tells them apart.
        const QString b = scrivi_file_test(cartella + "/Cassa_2026-10-24_101500_2.xlsx", "x");
        // The folder is read again on entering the page, so the test leaves and returns to see the
        // new files.
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QVERIFY(amb_->finestra->vai(QStringLiteral("esporta")));
        QCOMPARE(pagina_->scelta_backup->count(), 2);
        QVERIFY(pagina_->scelta_backup->isEnabled());
        QCOMPARE(pagina_->scelta_backup->itemText(0), pagina_->scelta_backup->itemText(1));
        // Compared as sets because the order of two backups with the same time is not part of the
        // check.
        QCOMPARE(QSet<QString>({pagina_->scelta_backup->itemData(0).toString(),
                                pagina_->scelta_backup->itemData(1).toString()}),
                 QSet<QString>({a, b}));
        // The choice survives a refresh.
        pagina_->scelta_backup->setCurrentIndex(1);
        // Compared by path, since the labels are equal. The second entry was chosen because a
        // refilled combo box selects the first by itself, which would hide a lost choice.
        const QString scelto = pagina_->scelta_backup->currentData().toString();
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QVERIFY(amb_->finestra->vai(QStringLiteral("esporta")));
        QCOMPARE(pagina_->scelta_backup->currentData().toString(), scelto);
        QVERIFY(amb_->attendi_lavori());
    }

    // ---- Feed, starting point, operations ----

    void dal_punto_di_partenza_al_feed() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("esporta")));
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(pagina_->lbl_feed_vuoto->text(), FEED_SENZA_FOTO);
        QVERIFY(!pagina_->lbl_feed_vuoto->isHidden());
        QCOMPARE(pagina_->lbl_partenza->text(), SENZA_PARTENZA);
        QVERIFY(!pagina_->lbl_operazioni_vuoto->isHidden());
        QCOMPARE(pagina_->lbl_operazioni_vuoto->text(),
                 QStringLiteral("Non c'è ancora nessuna operazione da mostrare."));
        QVERIFY(pagina_->lbl_listino->text().startsWith(QStringLiteral("Cassa.xlsx")));

        // Queued before the click, which asks for confirmation before it registers the snapshot.
        amb_->porte.messaggi().risposte.push_back(true);
        QTest::mouseClick(pagina_->btn_gia_su_cassa, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        // The snapshot now equals the workbook, so the feed moves from "no snapshot" to "no
        // changes".
        QCOMPARE(pagina_->lbl_feed_vuoto->text(), FEED_VUOTO);
        QVERIFY(pagina_->lbl_partenza->text().startsWith(
            QStringLiteral("Sincronizzazione confermata il ")));
        QVERIFY(pagina_->voci_feed.empty());

        // A change logged elsewhere: feed and operations follow at once.
        QVERIFY(registra_azione(QStringLiteral("Prezzo a mano"), {}, {voce_prezzo("1", 2.5)}));
        // The page hears of the log change without any navigation, but not necessarily within the
        // call, hence the timed wait.
        QTRY_COMPARE_WITH_TIMEOUT(pagina_->voci_feed.size(), 1u, ATTESA_MASSIMA_MS);
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(pagina_->voci_feed[0]->titolo->text(), QStringLiteral("Prezzo a mano"));
        QVERIFY(pagina_->voci_feed[0]->dettaglio->text().startsWith(QStringLiteral("oggi alle ")));
        QVERIFY(pagina_->lbl_feed_vuoto->isHidden());
        QCOMPARE(pagina_->voci_operazioni.size(), 1u);
        QVERIFY(pagina_->lbl_operazioni_vuoto->isHidden());
        VoceOperazione* op = pagina_->voci_operazioni[0];
        QCOMPARE(op->titolo->text(), QStringLiteral("Prezzo a mano"));
        QVERIFY(!op->prodotti->aperta());
        // The product lines are built on first opening; until then the pointer is null and must
        // not be read.
        QVERIFY(op->linee == nullptr);
        op->prodotti->imposta_aperta(true, false);
        QVERIFY(op->linee != nullptr);
        // ID, description and earlier value, with 2.5 shown as 2,50.
        QCOMPARE(op->linee->text(), QStringLiteral("1 · Prodotto 1 — Prezzo era 2,50"));

        // An operation without product lines.
        Azione vuota;
        vuota.id = nuovo_id_azione();
        vuota.quando = quando_azione_adesso();
        // Only the ID and time are set, so the title has to fall back to a generic word and the
        // lines to a placeholder.
        QVERIFY(accoda_operazione(vuota));
        QTRY_COMPARE_WITH_TIMEOUT(pagina_->voci_operazioni.size(), 2u, ATTESA_MASSIMA_MS);
        QVERIFY(amb_->attendi_lavori());
        // The newest operation comes first, so the new one is at index 0 and the earlier one has
        // moved down.
        VoceOperazione* senza = pagina_->voci_operazioni[0];
        QCOMPARE(senza->titolo->text(), QStringLiteral("Operazione"));
        senza->prodotti->imposta_aperta(true, false);
        QCOMPARE(senza->linee->text(), QStringLiteral("Nessun prodotto ricordato."));
    }

    void annulla_una_modifica() {
        // One product only, so the row read back at the end is certainly this one.
        scrivi_export_prova(percorso_listino_lavoro(), {prodotto_prova("1", "Olio", 2.5)});
        QVERIFY(salva_fotografia_cassa({prodotto_prova("1", "Olio", 2.5)}).has_value());
        // The workbook now says 3.0, and the log says it was 2.5.
        scrivi_export_prova(percorso_listino_lavoro(), {prodotto_prova("1", "Olio", 3.0)});
        // The logged earlier value, 2.5, is what the undo must write back over 3.0.
        QVERIFY(registra_azione(QStringLiteral("Listino Rossi"), {}, {voce_prezzo("1", 2.5)}));
        QVERIFY(amb_->finestra->vai(QStringLiteral("esporta")));
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(pagina_->voci_feed.size(), 1u);
        // Taken once the page is idle, so the difference below counts only the readings caused by
        // the undo.
        const int prima = pagina_->aggiornamenti();

        // A default answer covers every question the undo asks, unlike `risposte`, which holds
        // answers in a queue.
        amb_->porte.messaggi().risposta_predefinita = true;
        QTest::mouseClick(pagina_->voci_feed[0]->annulla, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(amb_->messaggi(QStringLiteral("showinfo")).back().titolo,
                 QStringLiteral("Annullato"));
        const auto righe = leggi_prodotti_export_cassa(percorso_listino_lavoro()).righe;
        QCOMPARE(righe.at(0).at(21), Valore(2.5));
        // The price is 2.5 again, equal to the snapshot, so no change is left to show.
        QVERIFY(pagina_->voci_feed.empty());
        QCOMPARE(pagina_->lbl_feed_vuoto->text(), FEED_VUOTO);
        // The log change, the window's read and the page's own refresh made one reading.
        QCOMPARE(pagina_->aggiornamenti() - prima, 1);
    }

    void listino_illeggibile_non_promette_nulla() {
        // Without a snapshot the page would ask for one, and the unreadable workbook would not be
        // what is tested.
        QVERIFY(salva_fotografia_cassa({prodotto_prova("1", "Olio", 2.5)}).has_value());
        scrivi_file_test(percorso_listino_lavoro(), "non un libro");
        QVERIFY(amb_->finestra->vai(QStringLiteral("esporta")));
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(!pagina_->lbl_feed_vuoto->isHidden());
        // A workbook that cannot be read must not pass for one without changes, or the user would
        // believe there is nothing to export.
        QVERIFY(pagina_->lbl_feed_vuoto->text() != FEED_VUOTO);
        QVERIFY(pagina_->lbl_feed_vuoto->text().startsWith(
            QStringLiteral("Non riesco a leggere Cassa.xlsx")));
    }

    void id_illeggibili_non_promettono_nulla() {
        QVERIFY(salva_fotografia_cassa({prodotto_prova("1", "Olio", 2.5)}).has_value());
        // The products one column to the right of their titles: no ID in the first column.
        RigaValori spostata = prodotto_prova("1", "Olio", 3.0);
        // The empty cell in front pushes every value one column right: the ID "1" lands in the
        // second column and the first is blank.
        spostata.insert(spostata.begin(), Valore());
        scrivi_export_prova(percorso_listino_lavoro(), {spostata});
        QVERIFY(registra_azione(QStringLiteral("Prezzo a mano"), {}, {voce_prezzo("1", 2.5)}));
        QVERIFY(amb_->finestra->vai(QStringLiteral("esporta")));
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(pagina_->lbl_feed_vuoto->text(),
                 QStringLiteral("Non riesco a leggere le modifiche da esportare: in Cassa.xlsx "
                                "nessun prodotto ha un ID. Controlla che nel foglio Prodotti la "
                                "prima colonna sia quella degli ID, con il titolo che ha nel file "
                                "di Cassa in Cloud."));
        // Elsewhere a feed entry hides this label; here both show, because the logged action does
        // not make up for the failed comparison.
        QVERIFY(!pagina_->lbl_feed_vuoto->isHidden());
        // The rest of the page as always: the logged action and the operations.
        QCOMPARE(pagina_->voci_feed.size(), 1u);
        QCOMPARE(pagina_->voci_operazioni.size(), 1u);
    }

    void aggiornamenti_durante_un_flusso_diventano_uno() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("esporta")));
        QVERIFY(amb_->attendi_lavori());
        const int prima = pagina_->aggiornamenti();
        ContestoQt ctx(amb_->finestra.get());
        // While a flow runs, the page only marks a refresh as pending. Both log changes therefore
        // leave the counter at `prima`, and one reading after the flow covers them.
        ctx.esegui([&](ContestoQt&) {
            // A failed QVERIFY leaves only the lambda, so the checks after the flow still run.
            QVERIFY(registra_azione(QStringLiteral("Uno"), {}, {voce_prezzo("1", 2.0)}));
            QVERIFY(registra_azione(QStringLiteral("Due"), {}, {voce_prezzo("2", 1.0)}));
            QVERIFY(pagina_->aggiornamento_in_attesa());
            QCOMPARE(pagina_->aggiornamenti(), prima);
        });
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(pagina_->aggiornamenti() - prima, 1);
        QCOMPARE(pagina_->voci_feed.size(), 2u);
        // The latest action comes first in the feed.
        QCOMPARE(pagina_->voci_feed[0]->titolo->text(), QStringLiteral("Due"));
    }

    void osservatore_tolto_con_la_pagina() {
        auto* altra = new PaginaEsporta(amb_->finestra.get());
        delete altra;
        // If the deleted page were still registered as a log observer, this change would call into
        // freed memory.
        QVERIFY(registra_azione(QStringLiteral("Dopo"), {}, {voce_prezzo("1", 2.0)}));
        QVERIFY(amb_->attendi_lavori());
    }

    // ---- Export and repairs ----

    void esporta_excel_completo() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("esporta")));
        QVERIFY(amb_->attendi_lavori());
        QTest::mouseClick(pagina_->modi->pulsanti[0], Qt::LeftButton);
        QCOMPARE(pagina_->modi->indice(), 0);
        QTest::mouseClick(pagina_->btn_esporta, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        const QStringList cartelle =
            QDir(cartella_esportazioni())
                .entryList({QStringLiteral("Export_*")}, QDir::Dirs | QDir::NoDotAndDotDot);
        // The environment is new for each test, so exactly one export folder must exist, and the
        // next check wants a workbook inside it.
        QCOMPARE(cartelle.size(), 1);
        QVERIFY(!QDir(cartella_esportazioni() + QLatin1Char('/') + cartelle[0])
                     .entryList({QStringLiteral("*.xlsx")}, QDir::Files)
                     .isEmpty());
        QVERIFY(amb_->messaggi(QStringLiteral("showerror")).empty());
    }

    void file_di_ritorno() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("esporta")));
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(pagina_->lbl_file_cassa->text(), QStringLiteral("Nessun file di Cassa."));
        // With no file chosen, the click only explains what to drop and starts no work.
        QTest::mouseClick(pagina_->btn_ritorno, Qt::LeftButton);
        QCOMPARE(amb_->messaggi(QStringLiteral("showinfo")).at(0).messaggio,
                 QStringLiteral("Trascina l'Excel scaricato ora da Cassa in Cloud."));

        // A PDF is refused with a notice; the Excel file is taken.
        const QString pdf = scrivi_file_test(amb_->scaricati.filePath("a.pdf"), "%PDF");
        rilascia_file(pagina_->zona_ritorno, pdf);
        QVERIFY(testi_notifiche().contains(QStringLiteral(
            "Questo tipo di file non è supportato. Formati accettati: XLSX, XLSM, XLS.")));
        // The refused file must not be kept as the chosen one.
        QVERIFY(pagina_->file_cassa().isEmpty());

        const QString cassa = amb_->scaricati.filePath(QStringLiteral("export_cassa.xlsx"));
        // Against the workbook from init(), Olio is 4.0 instead of 2.5, Pasta is equal and product
        // 3 is new.
        scrivi_export_prova(cassa,
                            {prodotto_prova("1", "Olio", 4.0), prodotto_prova("2", "Pasta", 1.2),
                             prodotto_prova("3", "Nuovo", 1.0)});
        rilascia_file(pagina_->zona_ritorno, cassa);
        QCOMPARE(pagina_->lbl_file_cassa->text(), QStringLiteral("export_cassa.xlsx"));
        // Backs up the workbook from init(), giving the return something to go back to. The page
        // lists it only after the re-entry below.
        QVERIFY(backup_listino_lavoro().has_value());
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QVERIFY(amb_->finestra->vai(QStringLiteral("esporta")));
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(pagina_->scelta_backup->isEnabled());
        // The dropped file survives leaving the page, so it need not be dropped again.
        QCOMPARE(pagina_->file_cassa(), cassa);

        amb_->porte.messaggi().risposta_predefinita = true;
        QTest::mouseClick(pagina_->btn_ritorno, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(pagina_->lbl_stato->text(), QStringLiteral("File di ritorno pronto: 2 prodotti."));
        // The return is recorded as an operation of its own, besides writing an export folder.
        QCOMPARE(pagina_->voci_operazioni.size(), 1u);
        QVERIFY(pagina_->voci_operazioni[0]->titolo->text().startsWith(
            QStringLiteral("Ritorno al backup del ")));
        QVERIFY(!QDir(cartella_esportazioni())
                     .entryList({QStringLiteral("Export_*")}, QDir::Dirs)
                     .isEmpty());
    }

private:
    // Owns the window, and so decides how long the page can be used.
    std::unique_ptr<AmbientePagine> amb_;
    std::unique_ptr<ApritoreFinto> apritore_;
    // Not owned here: set by init() and valid only while amb_ lives.
    PaginaEsporta* pagina_ = nullptr;
};

// Supplies main() with the QApplication that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestEsporta)
#include "test_esporta.moc"
