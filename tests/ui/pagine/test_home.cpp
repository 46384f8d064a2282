/*
 * Drives the start page in a real window: the tiles each mode lays out, what stays off until there
 * is a price list, what a click or a dropped file opens, and the summary rows. A recording page
 * registered as "smart" stands where the import opens and keeps what it was opened with. Tests set
 * the mode and folder first and then enter or refresh the page, which picks up the new state at
 * that point. Work started in the background has to be waited for with attendi_lavori() before its
 * results are checked.
 */
#include "pagine_prova.h"

#include "cassa/registro_azioni.h"
#include "catalogo/analisi_cartella.h"
#include "core/cartella_lavoro.h"
#include "supporto/listino_prova.h"
#include "ui/componenti/base.h"
#include "ui/componenti/card.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/riscontro.h"
#include "ui/componenti/trascina.h"
#include "ui/pagine/home.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QScrollArea>

namespace {

// Shown by the warehouse and editor cards alike while there is no workbook, in place of their own
// descriptions.
const QString CARD_VUOTA = QStringLiteral("Prima carica il tuo listino (vedi «Per iniziare»).");

// Title, row and column of every tile on show, in grid order.
QStringList griglia_visibile(const Dashboard& home) {
    QStringList celle;
    for (int i = 0; i < home.griglia->count(); ++i) {
        // Items that are not tiles give a null pointer from the cast and are passed over. Tiles
        // that the mode does not use may still be in the layout, hidden, so they are left out too.
        auto* p = qobject_cast<PiastrellaDati*>(home.griglia->itemAt(i)->widget());
        if (p == nullptr || p->isHidden()) {
            continue;
        }
        // getItemPosition() also wants somewhere to put the row and column spans: r and c receive
        // them and are not used.
        int riga = 0;
        int colonna = 0;
        int r = 0;
        int c = 0;
        home.griglia->getItemPosition(i, &riga, &colonna, &r, &c);
        // A tile titled "Tag" in the first row and second column becomes "Tag@0,1", so one list
        // compares titles, places and order together.
        celle << QStringLiteral("%1@%2,%3").arg(p->titolo->text()).arg(riga).arg(colonna);
    }
    return celle;
}

// The notice shown last, as "kind: text".
QString ultimo_avviso() {
    // Walks from the newest notice back. An entry can be null, so the first one still there is
    // taken.
    const auto& attivi = Toast::attivi();
    for (auto it = attivi.rbegin(); it != attivi.rend(); ++it) {
        if (*it != nullptr) {
            return (*it)->icona->nome() + QStringLiteral(": ") + (*it)->etichetta->text();
        }
    }
    // No notice gives an empty text, which the drop tests use as the expected value when nothing
    // should be said.
    return {};
}

} // namespace

class TestHome : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        imposta_template_per_test({});
    }

    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        home_ = qobject_cast<Dashboard*>(amb_->finestra->pagina(QStringLiteral("home")));
        QVERIFY(home_ != nullptr);
        // Has the window as parent, which therefore destroys it. The drop tests read its aperture
        // list to learn which files the import was opened with.
        smart_ = new PaginaRegistra(amb_->finestra.get());
        amb_->finestra->registra(QStringLiteral("smart"), smart_);
    }

    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        // home_ and smart_ point to pages of the window destroyed here, and init() sets them again
        // before the next test.
        amb_.reset();
    }

    // Qt Test pairs this with the function of the same name without "_data" and runs that once for
    // each row.
    void piastrelle_per_modalita_data() {
        QTest::addColumn<QString>("uso");
        QTest::addColumn<QStringList>("celle");
        QTest::addColumn<bool>("riga_sincronizza");
        QTest::newRow("stand alone")
            << USO_STANDALONE
            << QStringList{"IVA, Reparti e Categorie@0,0", "Tag@0,1", "Fornitori@0,2"} << false;
        // Four tiles to a row: the fifth, "Clienti e aziende", starts the second row at 1,0.
        QTest::newRow("Cassa in Cloud") << USO_CASSA
                                        << QStringList{"Sincronizza con Cassa in Cloud@0,0",
                                                       "IVA, Reparti e Categorie@0,1",
                                                       "Tag@0,2",
                                                       "Fornitori@0,3",
                                                       "Clienti e aziende@1,0",
                                                       "Varianti@1,1",
                                                       "Modalità di vendita@1,2",
                                                       "Esporta per Cassa in Cloud@1,3"}
                                        << true;
    }
    void piastrelle_per_modalita() {
        QFETCH(QString, uso);
        QFETCH(QStringList, celle);
        QFETCH(bool, riga_sincronizza);
        // The other mode first: the refill must move and hide tiles, not only add them.
        amb_->collega(uso == USO_CASSA ? USO_STANDALONE : USO_CASSA, amb_->cartella.path());
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        amb_->collega(uso, amb_->cartella.path());
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QCOMPARE(griglia_visibile(*home_), celle);
        QCOMPARE(home_->piastrella_esporta->isVisible(), uso == USO_CASSA);
        QCOMPARE(home_->riga_sincronizza.riga->isVisible(), riga_sincronizza);
        // Compares desc, the card's own text, and not the label on show: there is no workbook
        // here, so the label reads CARD_VUOTA.
        QCOMPARE(home_->card_magazzino->desc,
                 uso == USO_CASSA ? QStringLiteral("Giacenze, fatture e CSV per la cassa")
                                  : QStringLiteral("Giacenze e fatture del listino"));
    }

    // The folder is linked but holds no workbook. The second half writes one and checks that
    // entering the page again is enough to switch things on.
    void senza_listino_spento_poi_acceso() {
        amb_->collega(USO_CASSA, amb_->cartella.path());
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        // Workbook cards and tiles off, with their texts; the rest stays on.
        QVERIFY(!home_->card_magazzino->isEnabled());
        QCOMPARE(home_->card_magazzino->descrizione->text(), CARD_VUOTA);
        QVERIFY(!home_->card_editor->isEnabled());
        QCOMPARE(home_->card_editor->descrizione->text(), CARD_VUOTA);
        QVERIFY(home_->card_manuali->isEnabled());
        // piastrelle follows the order of VOCI_DATI, so one index serves both. Only "varianti"
        // needs the workbook; the other tiles stay on and show their usual description as tooltip.
        for (std::size_t i = 0; i < VOCI_DATI.size(); ++i) {
            PiastrellaDati* p = home_->piastrelle[i];
            const bool varianti = VOCI_DATI[i].chiave == QLatin1String("varianti");
            QCOMPARE(p->isEnabled(), !varianti);
            QCOMPARE(p->toolTip(), varianti ? QStringLiteral("Prima carica il tuo listino.")
                                            : VOCI_DATI[i].descrizione);
        }
        QVERIFY(!home_->piastrella_esporta->isEnabled());
        QCOMPARE(home_->piastrella_esporta->toolTip(),
                 QStringLiteral("Disponibile quando c'è il tuo listino."));
        // "Per iniziare": the folder step done, the data step pending.
        QVERIFY(home_->card_iniziare->isVisible());
        QCOMPARE(home_->riga_cartella.icona->nome(), QStringLiteral("spunta"));
        QCOMPARE(home_->riga_cartella.icona->colore(), QStringLiteral("verde"));
        // The step is done, so its button is off, while the one for the data below is still on.
        QVERIFY(!home_->riga_cartella.pulsante->isEnabled());
        QCOMPARE(home_->riga_sincronizza.icona->nome(), QStringLiteral("scheda"));
        QVERIFY(home_->riga_sincronizza.pulsante->isEnabled());
        // A click on a switched-off card goes nowhere.
        QTest::mouseClick(home_->card_editor, Qt::LeftButton);
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("home"));

        // Written where this mode expects its workbook: Cassa.xlsx, and not the Master.xlsx of the
        // stand-alone mode.
        scrivi_listino_prova(amb_->in_cartella(QStringLiteral("Master/Cassa.xlsx")),
                             {{{2, Valore("Pasta")}}});
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QVERIFY(home_->card_magazzino->isEnabled());
        QCOMPARE(home_->card_magazzino->descrizione->text(),
                 QStringLiteral("Giacenze, fatture e CSV per la cassa"));
        QVERIFY(home_->piastrella_esporta->isEnabled());
        QVERIFY(home_->card_iniziare->isHidden());
    }

    // No workbook is written, so the clicks go to a tile, a card and a step button that work
    // without one. Each click leaves the page, hence the return to "home" in between.
    void clic_su_carte_e_piastrelle() {
        amb_->collega(USO_CASSA, amb_->cartella.path());
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QTest::mouseClick(home_->piastrelle[1], Qt::LeftButton);
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("iva"));
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QTest::mouseClick(home_->card_manuali, Qt::LeftButton);
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("manuali"));
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QTest::mouseClick(home_->riga_sincronizza.pulsante, Qt::LeftButton);
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("sincronizza"));
    }

    void scegli_la_cartella_da_per_iniziare() {
        aggiorna_config([](Config& c) { c["uso"] = a_json(USO_STANDALONE); });
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QVERIFY(home_->riga_cartella.pulsante->isEnabled());
        // The answer is queued before the click: the inner list is what one file dialog returns.
        amb_->porte->file().scelte = {{amb_->cartella.path()}};
        QTest::mouseClick(home_->riga_cartella.pulsante, Qt::LeftButton);
        // The workbook is made by work that goes on after the click, so the checks on it must
        // wait.
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(amb_->porte->file().titoli,
                 QStringList{QStringLiteral("Crea o scegli la cartella di lavoro")});
        QCOMPARE(config_testo(QStringLiteral("cartella_master")), amb_->cartella.path());
        // Stand-alone: the template became the working workbook; the page follows at once.
        QVERIFY(QFileInfo(amb_->in_cartella(QStringLiteral("Master/Master.xlsx"))).isFile());
        QVERIFY(home_->card_iniziare->isHidden());
        QVERIFY(home_->card_magazzino->isEnabled());
    }

    // The green border comes from state the window already holds. The test counts the reads of the
    // workbook to prove that showing the page adds none.
    void bordo_di_esporta_senza_leggere_il_listino() {
        amb_->collega(USO_CASSA, amb_->cartella.path());
        scrivi_listino_prova(amb_->in_cartella(QStringLiteral("Master/Cassa.xlsx")),
                             {{{1, Valore("1")}, {2, Valore("Pasta")}}});
        VoceAzione voce;
        // The id and description match the product just written to the workbook, so the logged
        // change refers to a row that exists.
        voce.id = QStringLiteral("1");
        voce.desc = QStringLiteral("Pasta");
        voce.imposta_prima(22, Valore(1.5));
        QVERIFY(registra_azione(QStringLiteral("Prezzo cambiato"), {}, {voce}));
        amb_->finestra->ricarica_dati_master();
        QVERIFY(amb_->attendi_lavori());
        // The read has found the logged price change still to be exported. This is the flag the
        // border relies on in the next steps.
        QVERIFY(amb_->finestra->feed_da_esportare);

        // Counted after the first read has finished, so any later difference would come from
        // showing the page.
        const int letture = letture_analisi();
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QCOMPARE(home_->piastrella_esporta->bordo(), QStringLiteral("verde"));
        // Home answers from the last read: with the log gone it still shows the mark, and it
        // read nothing.
        QVERIFY(QFile::remove(percorso_registro_azioni()));
        // Goes through another page so that "home" is really entered again.
        QVERIFY(amb_->finestra->vai(QStringLiteral("impostazioni")));
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QCOMPARE(home_->piastrella_esporta->bordo(), QStringLiteral("verde"));
        QCOMPARE(letture_analisi(), letture);

        // The next read finds nothing pending: the mark goes.
        amb_->finestra->ricarica_dati_master();
        QVERIFY(amb_->attendi_lavori());
        // The page is not entered or refreshed by the test here: the border has to follow the end
        // of the read by itself.
        QCOMPARE(home_->piastrella_esporta->bordo(), QString());

        // A registry edit lights it at once, without a read.
        modifica_anagrafiche([](Anagrafiche& a) {
            a.modificato = true;
            a.fogli[QStringLiteral("Reparti")].colonne = QStringList{QStringLiteral("Nome")};
        });
        // Counted again after the edit, so the comparison covers the refresh alone.
        const int dopo_lettura = letture_analisi();
        home_->aggiorna();
        QCOMPARE(home_->piastrella_esporta->bordo(), QStringLiteral("verde"));
        QCOMPARE(letture_analisi(), dopo_lettura);

        // Never in stand-alone mode.
        aggiorna_config([](Config& c) { c["uso"] = a_json(USO_STANDALONE); });
        // The registry edit is still pending; only the mode has changed, and that alone must put
        // the border out.
        home_->aggiorna();
        QCOMPARE(home_->piastrella_esporta->bordo(), QString());
    }

    // The first two rows differ only in where the files land and expect the same result, so the
    // page margin and the drop zone must behave alike. An empty "aperto" means that nothing opens,
    // an empty "avviso" that nothing is said.
    void rilasci_sulla_pagina_e_sulla_zona_data() {
        QTest::addColumn<bool>("sulla_zona");
        QTest::addColumn<QStringList>("nomi");
        QTest::addColumn<QString>("aperto");
        QTest::addColumn<QString>("avviso");
        const QString uno = QStringLiteral(
            "avviso: Questa operazione usa un file alla volta: ho preso «listino.xlsx».");
        const QString tipo = QStringLiteral("avviso: Questo tipo di file non è supportato. "
                                            "Formati accettati: XLSX, XLSM, XLS, CSV, PDF.");
        const QString cartella = QStringLiteral(
            "avviso: Hai trascinato una cartella: trascina un file (XLSX, XLSM, XLS, CSV, PDF).");
        QTest::newRow("due sul margine")
            << false << QStringList{"listino.xlsx", "altro.pdf"} << "listino.xlsx" << uno;
        QTest::newRow("due sulla zona")
            << true << QStringList{"listino.xlsx", "altro.pdf"} << "listino.xlsx" << uno;
        QTest::newRow("uno sul margine")
            << false << QStringList{"altro.pdf"} << "altro.pdf" << QString();
        QTest::newRow("docx") << false << QStringList{"lettera.docx"} << QString() << tipo;
        // "sotto" is a folder, which the test makes in its temporary directory before the drop.
        QTest::newRow("cartella") << false << QStringList{"sotto"} << QString() << cartella;
    }
    void rilasci_sulla_pagina_e_sulla_zona() {
        QFETCH(bool, sulla_zona);
        QFETCH(QStringList, nomi);
        QFETCH(QString, aperto);
        QFETCH(QString, avviso);
        amb_->collega(USO_CASSA, amb_->cartella.path());
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QTemporaryDir file;
        QDir(file.path()).mkdir(QStringLiteral("sotto"));
        QStringList percorsi;
        for (const QString& n : nomi) {
            percorsi << QDir(file.path()).filePath(n);
            // A name with a dot becomes a small file. "sotto" has none, so it remains the folder
            // made above. The content is not a real workbook, which is enough because the page
            // that opens it here only records the path.
            if (n.contains(QLatin1Char('.'))) {
                scrivi_file_test(percorsi.last(), "x");
            }
        }
        // The two targets have different pointer types; the cast gives the conditional a common
        // one.
        QWidget* bersaglio = sulla_zona ? static_cast<QWidget*>(home_->zona) : home_->contenuto;
        QVERIFY(rilascia_file(bersaglio, percorsi));
        if (aperto.isEmpty()) {
            QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("home"));
            QVERIFY(smart_->aperture.isEmpty());
        } else {
            QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("smart"));
            // The list must hold one opening only, with the full path of the first file, even when
            // two were dropped.
            QCOMPARE(smart_->aperture, QVariantList{QVariant(QDir(file.path()).filePath(aperto))});
        }
        QCOMPARE(ultimo_avviso(), avviso);
    }

    void rilascio_senza_cartella_chiede_la_cartella() {
        // Only the mode is set and collega() is not called, so no working folder is linked when
        // the file is dropped.
        aggiorna_config([](Config& c) { c["uso"] = a_json(USO_CASSA); });
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        const QString listino = scrivi_file_test(amb_->in_cartella(QStringLiteral("l.csv")), "a");
        // The folder choice is cancelled: no import.
        QVERIFY(rilascia_file(home_->contenuto, {listino}));
        // No answer was queued in scelte, so the folder dialog counts as cancelled, though its
        // title shows that it was opened.
        QCOMPARE(amb_->porte->file().titoli,
                 QStringList{QStringLiteral("Crea o scegli la cartella di Velmora")});
        QVERIFY(smart_->aperture.isEmpty());
        // A folder chosen: the import opens on the file.
        QTemporaryDir lavoro;
        // With a folder chosen the same drop carries on to the import, and the user does not have
        // to drop the file again.
        amb_->porte->file().scelte = {{lavoro.path()}};
        QVERIFY(rilascia_file(home_->contenuto, {listino}));
        QCOMPARE(smart_->aperture, QVariantList{QVariant(listino)});
        // lavoro is deleted when the test returns, so the work started on that folder has to
        // finish first.
        QVERIFY(amb_->attendi_lavori());
    }

    // Starts with no folder linked, when the summary has a single row, then links one with a
    // workbook and checks the rows that take its place.
    void riepilogo() {
        aggiorna_config([](Config& c) { c["uso"] = a_json(USO_STANDALONE); });
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QList<RigaStatoHome*> righe = home_->pannello->findChildren<RigaStatoHome*>();
        QCOMPARE(righe.size(), 1);
        QCOMPARE(righe[0]->testo->text(),
                 QStringLiteral("Cartella di lavoro: non ancora collegata"));
        QCOMPARE(righe[0]->icona->nome(), QStringLiteral("errore"));
        QCOMPARE(righe[0]->icona->colore(), QStringLiteral("rosso"));
        // The row does not wrap, so a long text may be cut: the tooltip has to carry it whole.
        QCOMPARE(righe[0]->testo->toolTip(), righe[0]->testo->text());
        QVERIFY(!righe[0]->testo->wordWrap());
        // The first item of the layout is the introductory label. It is not a RigaStatoHome, so
        // the search above does not count it.
        auto* titolo = qobject_cast<Etichetta*>(home_->righe_riepilogo->itemAt(0)->widget());
        QVERIFY(titolo != nullptr);
        QCOMPARE(titolo->text(),
                 QStringLiteral("Completa questi passaggi una volta sola. Serve aiuto? Apri la "
                                "Guida."));

        // A linked folder with its workbook: every row rebuilt, none left from before.
        amb_->collega(USO_STANDALONE, amb_->cartella.path());
        scrivi_listino_prova(amb_->in_cartella(QStringLiteral("Master/Master.xlsx")),
                             {{{2, Valore("Pasta")}}});
        amb_->finestra->ricarica_dati_master();
        QVERIFY(amb_->attendi_lavori());
        // Searched again because the reload rebuilds the rows, and the pointers found before it
        // must not be used any more.
        righe = home_->pannello->findChildren<RigaStatoHome*>();
        // findChildren() would also return an old row left in the panel: four new ones and the
        // first would make 5.
        QCOMPARE(righe.size(), 4);
        QCOMPARE(righe[0]->icona->nome(), QStringLiteral("ok"));
        QCOMPARE(righe[2]->icona->nome(), QStringLiteral("avviso")); // no backup yet
        QCOMPARE(righe[2]->icona->colore(), QStringLiteral("arancio"));
        QCOMPARE(righe[2]->testo->property("ruolo").toString(), QStringLiteral("secondario"));
    }

private:
    // Owns the window, which in turn owns the pages that home_ and smart_ point to.
    std::unique_ptr<AmbientePagine> amb_;
    Dashboard* home_ = nullptr;
    PaginaRegistra* smart_ = nullptr;
};

QTEST_MAIN(TestHome)
#include "test_home.moc"
