/*
 * Drives the settings page of a real application window through mouse clicks and checks the result
 * in the widgets, in the stored configuration and in the files of a temporary work folder. Each
 * test prepares the configuration and files first, then calls vai() so that the page takes them
 * up, and only then reads widgets or clicks. Replies to message boxes and file dialogs are
 * arranged before the click that needs them. Clicks that start a read of the workbook are followed
 * by attendi_lavori() before its outcome is checked. The environment is rebuilt for each test,
 * while the theme outlives it and is put back by hand.
 */
#include "gesti_prova.h"
#include "pagine_prova.h"

#include "catalogo/uso_cartella.h"
#include "core/cartella_lavoro.h"
#include "supporto/apritore_finto.h"
#include "supporto/listino_prova.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/pagine/impostazioni.h"
#include "ui/tema/gestore_tema.h"

#include <QComboBox>
#include <QDir>

namespace {

// The texts come back in index order, so entry i of the list is item i of the menu and a whole
// menu can be compared in one step. An empty menu gives an empty list; the pointer must not be
// null.
QStringList voci_menu(const QComboBox* menu) {
    QStringList voci;
    for (int i = 0; i < menu->count(); ++i) {
        voci << menu->itemText(i);
    }
    return voci;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data only fills the table for the
// test of the same name, and init() and cleanup() run around each row, so no row sees the window
// or the folder of another.
class TestImpostazioni : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first init(), so these settings are in place for each window the tests
    // build.
    void initTestCase() {
        prepara_modali();
        imposta_template_per_test({});
    }

    void init() {
        // The theme is set before the window is built: restyling every page of a window
        // already built took seconds for each test.
        tema().imposta(QStringLiteral("chiaro"), 1.0);
        amb_ = std::make_unique<AmbientePagine>();
        // The cast gives null both for an unknown key and for a page of another type. The check
        // below then fails init() and Qt Test skips the test body, which is why the tests use
        // pagina_ without checking it.
        pagina_ =
            qobject_cast<Impostazioni*>(amb_->finestra->pagina(QStringLiteral("impostazioni")));
        QVERIFY(pagina_ != nullptr);
    }

    // Runs after a failed test too. The modal checks come before the window is destroyed, so a
    // reply that was arranged but not used, or a box still open, is charged to the test that left
    // it.
    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        // pagina_ was obtained from this environment's window, so it must not be used from here
        // until init() sets it again.
        amb_.reset();
        // The test on immediate changes leaves the theme on automatic with scale 1.22. Resetting
        // it after the window is gone avoids restyling its pages.
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    // The rows cover absent, unknown and valid values. An absent or unknown "tema" shows "Scuro",
    // an unknown "font" shows "Medio" and an absent flag shows "Off".
    void segmenti_mostrano_il_valore_salvato_data() {
        QTest::addColumn<QString>("chiave");
        QTest::addColumn<QString>("valore"); // JSON text; empty for an absent key
        QTest::addColumn<QString>("mostrato");
        QTest::newRow("tema assente") << "tema"
                                      << ""
                                      << "Scuro";
        // The inner quotes belong to the value: Json::parse needs them to produce a string,
        // whereas the bare true and false of the later rows produce booleans.
        QTest::newRow("tema strano") << "tema"
                                     << "\"Viola\""
                                     << "Scuro";
        QTest::newRow("tema chiaro") << "tema"
                                     << "\"Chiaro\""
                                     << "Chiaro";
        QTest::newRow("font strano") << "font"
                                     << "\"Enorme\""
                                     << "Medio";
        QTest::newRow("font grande") << "font"
                                     << "\"Grande\""
                                     << "Grande";
        QTest::newRow("id assente") << "gestione_id"
                                    << ""
                                    << "Off";
        QTest::newRow("id vero") << "gestione_id"
                                 << "true"
                                 << "On";
        QTest::newRow("minsan vero") << "minsan_sempre"
                                     << "true"
                                     << "On";
        QTest::newRow("costo falso") << "gestione_costo"
                                     << "false"
                                     << "Off";
    }
    // The final comparison strips the JSON quotes from string rows: "Viola" with its quotes is 7
    // characters, and mid(1, 5) leaves Viola. Absent keys and booleans are expected to read as
    // empty text.
    void segmenti_mostrano_il_valore_salvato() {
        QFETCH(QString, chiave);
        QFETCH(QString, valore);
        QFETCH(QString, mostrato);
        // The key is erased first so that a row with an empty valore really tests an absent key.
        // The window already exists at this point, so the page has to pick up the value after it
        // was built.
        aggiorna_config([&](Config& c) {
            c.erase(chiave.toStdString());
            if (!valore.isEmpty()) {
                c[chiave.toStdString()] = Json::parse(valore.toStdString());
            }
        });
        QVERIFY(amb_->finestra->vai(QStringLiteral("impostazioni")));
        // at() throws for a key that is not in this map, so a data row with a new key also needs
        // its control here.
        const std::map<QString, ControlloSegmentato*> segmenti = {
            {"tema", pagina_->seg_tema},
            {"font", pagina_->seg_font},
            {"gestione_id", pagina_->seg_id},
            {"minsan_sempre", pagina_->seg_minsan},
            {"gestione_costo", pagina_->seg_costo}};
        QCOMPARE(segmenti.at(chiave)->valore(), mostrato);
        // Showing it stored nothing.
        QCOMPARE(config_testo(chiave), valore.startsWith(QLatin1Char('"'))
                                           ? valore.mid(1, valore.size() - 2)
                                           : QString());
    }

    // Follows each click to the places it must reach: the configuration in memory, the live theme
    // for "tema" and "font", and finally the file on disk for those two.
    void i_cambi_si_salvano_e_valgono_subito() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("impostazioni")));
        clicca(pagina_->seg_tema, QStringLiteral("Automatico"));
        QCOMPARE(config_testo(QStringLiteral("tema")), QStringLiteral("Automatico"));
        QCOMPARE(tema().modo(), MODO_AUTO);
        clicca(pagina_->seg_font, QStringLiteral("Grande"));
        QCOMPARE(config_testo(QStringLiteral("font")), QStringLiteral("Grande"));
        // init() set the scale to 1.0, so 1.22 can only come from the click on "Grande".
        QCOMPARE(tema().scala(), 1.22);
        clicca(pagina_->seg_id, QStringLiteral("On"));
        // The flag must be stored as a JSON boolean, not as the label "On", so it is compared as
        // Json rather than through config_testo().
        QVERIFY(config()->at("gestione_id") == Json(true));
        // Two clicks, so that "Off" has to write an explicit false over a stored true. A key that
        // was merely absent would make at() throw.
        clicca(pagina_->seg_minsan, QStringLiteral("On"));
        clicca(pagina_->seg_minsan, QStringLiteral("Off"));
        QVERIFY(config()->at("minsan_sempre") == Json(false));
        // Saved on disk at once.
        const QByteArray salvato = leggi_file_test(file_config());
        // The raw bytes are searched, so this also depends on the writer putting one space after
        // the colon.
        QVERIFY(salvato.contains("\"tema\": \"Automatico\""));
        QVERIFY(salvato.contains("\"font\": \"Grande\""));
    }

    // %1 in the expected line stands for the folder path, which is known only at run time because
    // each environment has its own folder.
    void modalita_e_riga_della_cartella_data() {
        QTest::addColumn<QString>("uso");
        QTest::addColumn<QString>("cartella"); // "", "sparita" or "c'è"
        QTest::addColumn<QString>("riga");
        QTest::addColumn<QString>("ruolo");
        QTest::newRow("nessuna") << USO_CASSA << ""
                                 << "✖ Non ancora collegata"
                                 << "arancio";
        QTest::newRow("sparita") << USO_CASSA << "sparita"
                                 << "✖ %1\n(la cartella non esiste più: collegane un'altra)"
                                 << "rosso";
        QTest::newRow("c'è") << USO_STANDALONE << "c'è"
                             << "✔ %1\nMaster  ·  Backup  ·  Esportazioni"
                             << "verde";
    }
    void modalita_e_riga_della_cartella() {
        QFETCH(QString, uso);
        QFETCH(QString, cartella);
        QFETCH(QString, riga);
        QFETCH(QString, ruolo);
        QString percorso;
        // in_cartella() only supplies a path here. Nothing creates that folder, so the page is
        // given a link to a place that does not exist. In the row with no folder percorso stays
        // empty.
        if (cartella == QLatin1String("sparita")) {
            percorso = amb_->in_cartella(QStringLiteral("sparita"));
        } else if (!cartella.isEmpty()) {
            percorso = amb_->cartella.path();
        }
        amb_->collega(uso, percorso);
        // The status is put in by hand before the page is opened, so the text is known without
        // reading a workbook. It names Master.xlsx in all rows, even in USO_CASSA mode, because
        // the page has to repeat it unchanged.
        amb_->finestra->stato_cartella = {QStringLiteral("✔ Master.xlsx: 3 prodotti."), LIVELLO_OK};
        QVERIFY(amb_->finestra->vai(QStringLiteral("impostazioni")));
        // arg() is called only when the marker is there, since QString warns when no marker is
        // left to replace.
        QCOMPARE(pagina_->riga_cartella->text(),
                 riga.contains(QLatin1String("%1")) ? riga.arg(percorso) : riga);
        QCOMPARE(pagina_->riga_cartella->property("ruolo").toString(), ruolo);
        QCOMPARE(pagina_->riga_stato->text(), QStringLiteral("✔ Master.xlsx: 3 prodotti."));
        const bool cassa = uso == USO_CASSA;
        // isVisible() is true only when all the parents are visible too, so this check needs the
        // vai() above to have brought the page to the front.
        QCOMPARE(pagina_->box_costo->isVisible(), cassa);
        QCOMPARE(pagina_->card_cartella->titolo->text(),
                 cassa ? QStringLiteral("Cartella di Velmora")
                       : QStringLiteral("Cartella di lavoro"));
        QCOMPARE(pagina_->card_cartella->descrizione->text(),
                 QStringLiteral("Colleghi una sola cartella, dedicata all'app. Dentro vengono "
                                "create da sole: Master (%1), Backup ed Esportazioni.")
                     .arg(cassa ? NOME_FILE_CASSA : NOME_FILE_STANDALONE));
        QCOMPARE(pagina_->btn_listino->text(), cassa ? NOME_FILE_CASSA : NOME_FILE_STANDALONE);
        const QString primario = QStringLiteral("primario");
        const QString secondario = QStringLiteral("secondario");
        // The "primario" role marks the mode in use, so exactly one of the two buttons carries it
        // and they swap roles between the modes.
        QCOMPARE(pagina_->btn_cassa->ruolo(), cassa ? primario : secondario);
        QCOMPARE(pagina_->btn_standalone->ruolo(), cassa ? secondario : primario);
        QVERIFY(!pagina_->btn_tilby->isEnabled());
        QCOMPARE(pagina_->versione->text(), QStringLiteral("Velmora 1.0.3"));
    }

    void aprire_file_e_cartelle() {
        // Must stay alive for the whole test: it records the paths the page opens, and the list it
        // returns keeps growing across the clicks below.
        ApritoreFinto apritore;
        // Nothing linked: the boxes say so, nothing opens.
        aggiorna_config([](Config& c) { c["uso"] = a_json(USO_STANDALONE); });
        QVERIFY(amb_->finestra->vai(QStringLiteral("impostazioni")));
        // Shared between the test and the arranged reply, which fills it when the box appears. The
        // same object is used again for the next boxes, so its fields must be checked before the
        // next click.
        auto visto = std::make_shared<BoxVisto>();
        // Arranged before the click, because no line below could press OK if the box held the
        // click up.
        leggi_e_premi(visto, QStringLiteral("OK"));
        QTest::mouseClick(pagina_->btn_aggiorna, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(visto->titolo, QStringLiteral("Cartella di lavoro"));
        QCOMPARE(visto->testo, QStringLiteral("Prima collega la cartella di lavoro."));
        leggi_e_premi(visto, QStringLiteral("OK"));
        QTest::mouseClick(pagina_->btn_master, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(visto->titolo, QStringLiteral("Master"));
        QCOMPARE(visto->testo, QStringLiteral("Prima collega la cartella di lavoro."));

        amb_->collega(USO_CASSA, amb_->cartella.path());
        // mkdir() returns false for a folder that already exists, so this also shows that linking
        // the folder did not create Master.
        QVERIFY(QDir(amb_->cartella.path()).mkdir(CARTELLA_FILE_MASTER));
        QVERIFY(amb_->finestra->vai(QStringLiteral("impostazioni")));
        leggi_e_premi(visto, QStringLiteral("OK"));
        QTest::mouseClick(pagina_->btn_listino, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        // With the folder linked but the workbook absent, the box takes the file name as its
        // title, unlike the two boxes above.
        QCOMPARE(visto->titolo, QStringLiteral("Cassa.xlsx"));
        QCOMPARE(visto->testo, QStringLiteral("Non c'è ancora Cassa.xlsx in Master."));

        QTest::mouseClick(pagina_->btn_apri, Qt::LeftButton);
        // The argument is the total of openings expected so far and the list is cumulative: after
        // the second click it holds the work folder followed by Master.
        QCOMPARE(apritore.aperti(1), QStringList{amb_->cartella.path()});
        QTest::mouseClick(pagina_->btn_master, Qt::LeftButton);
        QCOMPARE(apritore.aperti(2),
                 (QStringList{amb_->cartella.path(), amb_->in_cartella(CARTELLA_FILE_MASTER)}));
        const QString listino = amb_->in_cartella(QStringLiteral("Master/Cassa.xlsx"));
        scrivi_listino_prova(listino, {{{2, Valore("Pasta")}}});
        QTest::mouseClick(pagina_->btn_listino, Qt::LeftButton);
        QCOMPARE(apritore.aperti(3).last(), listino);

        // "Aggiorna" reads the workbook in the window's job.
        QTest::mouseClick(pagina_->btn_aggiorna, Qt::LeftButton);
        // The status line is final only once the job has ended. The single product written above
        // gives "1 prodotti", as the wording does not change for one.
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(pagina_->riga_stato->text(), QStringLiteral("✔ Cassa.xlsx: 1 prodotti."));
    }

    void scegli_la_cartella_collega_senza_test_dell_altra() {
        amb_->collega(USO_CASSA, {});
        // A stand-alone folder: this page links it all the same.
        scrivi_listino_prova(amb_->in_cartella(QStringLiteral("Master/Master.xlsx")), {});
        QVERIFY(amb_->finestra->vai(QStringLiteral("impostazioni")));
        // The folder dialog takes its answer from here, so this must be set before the click. The
        // list of titles checked below also proves that exactly one dialog was opened.
        amb_->porte->file().scelte = {{amb_->cartella.path()}};
        QTest::mouseClick(pagina_->btn_scegli, Qt::LeftButton);
        QCOMPARE(amb_->porte->file().titoli,
                 QStringList{QStringLiteral("Crea o scegli la cartella di Velmora")});
        // The line follows at once, before the read ends.
        QCOMPARE(pagina_->riga_cartella->property("ruolo").toString(), QStringLiteral("verde"));
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(config_testo(QStringLiteral("cartella_master")), amb_->cartella.path());
        // No warning and no question, although the folder holds the workbook of the other mode.
        QVERIFY(amb_->porte->messaggi().eventi.empty());
    }

    // The two file names differ only in the seconds, 143000 and 143059, while the menu shows
    // minutes, so both copies would read "14:30". The test checks that the entries stay distinct
    // and that each one leads to its own file.
    void ripristino_di_copie_con_la_stessa_etichetta() {
        amb_->collega(USO_CASSA, amb_->cartella.path());
        const QString lavoro = amb_->in_cartella(QStringLiteral("Master/Cassa.xlsx"));
        scrivi_listino_prova(lavoro, {{{2, Valore("Oggi")}}});
        const QString prima =
            amb_->in_cartella(QStringLiteral("Backup/Cassa_2025-03-05_143000.xlsx"));
        const QString dopo =
            amb_->in_cartella(QStringLiteral("Backup/Cassa_2025-03-05_143059.xlsx"));
        scrivi_listino_prova(prima, {{{2, Valore("Prima")}}});
        scrivi_listino_prova(dopo, {{{2, Valore("Dopo")}}});
        // The two copies are written back to back, so their file times are set apart here and
        // their order does not hang on how fast the writes were.
        sposta_orario(dopo, 60);
        const QByteArray dati_prima = leggi_file_test(prima);
        const QByteArray dati_dopo = leggi_file_test(dopo);
        QVERIFY(amb_->finestra->vai(QStringLiteral("impostazioni")));
        // The later copy comes first and keeps the plain label; the earlier one gets its file name
        // appended. Index 0 is therefore dopo and index 1 is prima.
        QCOMPARE(
            voci_menu(pagina_->menu_backup),
            (QStringList{"5 mar 2025, 14:30", "5 mar 2025, 14:30 · Cassa_2025-03-05_143000.xlsx"}));
        QVERIFY(pagina_->btn_ripristina->isEnabled());

        // "No": nothing changes.
        pagina_->menu_backup->setCurrentIndex(1);
        auto domanda = std::make_shared<BoxVisto>();
        leggi_e_premi(domanda, QStringLiteral("No"));
        const QByteArray oggi = leggi_file_test(lavoro);
        QTest::mouseClick(pagina_->btn_ripristina, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(domanda->titolo, QStringLiteral("Ripristina backup"));
        // The question quotes the whole menu entry, file name included, so the user can tell which
        // of the two copies is meant.
        QCOMPARE(domanda->testo,
                 QStringLiteral("Ripristino Cassa.xlsx del 5 mar 2025, 14:30 · "
                                "Cassa_2025-03-05_143000.xlsx.\nPrima salvo una copia di quello "
                                "attuale.\n\nProcedo?"));
        QCOMPARE(leggi_file_test(lavoro), oggi);

        // Each entry restores its own copy.
        const QStringList iniziali = voci_menu(pagina_->menu_backup);
        // Each restore first saves the current workbook as a further copy, so indexes can shift.
        // The labels read before the loop are used instead, starting with the older copy. Two
        // copies at the start plus two saved ones make the 4 entries expected at the end.
        for (const auto& [voce, atteso] :
             {std::pair{iniziali[1], dati_prima}, std::pair{iniziali[0], dati_dopo}}) {
            pagina_->menu_backup->setCurrentText(voce);
            // On a menu that is not editable, setCurrentText() does nothing when the text is not
            // found. This check stops the test from restoring whichever entry was selected before.
            QCOMPARE(pagina_->menu_backup->currentText(), voce);
            auto fine = std::make_shared<BoxVisto>();
            // A restore shows two boxes in turn, the question and then the outcome. Only the
            // second is examined, so the first gets an object that is thrown away.
            rispondi_in_ordine({{std::make_shared<BoxVisto>(), QStringLiteral("Sì")},
                                {fine, QStringLiteral("OK")}});
            QTest::mouseClick(pagina_->btn_ripristina, Qt::LeftButton);
            QVERIFY(attendi_nessun_modale());
            QCOMPARE(fine->titolo, QStringLiteral("Ripristinato"));
            QCOMPARE(fine->testo, QStringLiteral("Cassa.xlsx è di nuovo quello del %1.").arg(voce));
            QCOMPARE(leggi_file_test(lavoro), atteso);
            // Lets the read that follows the restore finish before the next round replaces the
            // same workbook.
            QVERIFY(amb_->attendi_lavori());
        }
        // The menu follows: the copies made before each restore are in it.
        QCOMPARE(pagina_->menu_backup->count(), 4);
    }

    void ripristino_di_una_copia_sparita_o_guasta() {
        amb_->collega(USO_CASSA, amb_->cartella.path());
        const QString lavoro = amb_->in_cartella(QStringLiteral("Master/Cassa.xlsx"));
        scrivi_listino_prova(lavoro, {{{2, Valore("Oggi")}}});
        // This copy lies in backup_listino, not in Backup, and the menu lists it all the same.
        // That lets the second half of the test block Backup while a copy to restore remains.
        const QString copia =
            amb_->in_cartella(QStringLiteral("backup_listino/Cassa_2025-03-05_143000.xlsx"));
        scrivi_listino_prova(copia, {{{2, Valore("Prima")}}});
        QVERIFY(amb_->finestra->vai(QStringLiteral("impostazioni")));
        const QByteArray oggi = leggi_file_test(lavoro);

        // Gone after the menu was filled: the logic tells, the page says nothing more.
        const QByteArray dati_copia = leggi_file_test(copia);
        // Removed after vai() filled the menu, so the selected entry points to a file that is no
        // longer there.
        QVERIFY(QFile::remove(copia));
        premi_su_modale(QStringLiteral("Sì"));
        QTest::mouseClick(pagina_->btn_ripristina, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        // This warning goes through the message port rather than a box, so only the "Sì" of the
        // question had to be arranged.
        QCOMPARE(amb_->porte->messaggi().di(QStringLiteral("showwarning")).size(), std::size_t{1});
        QCOMPARE(leggi_file_test(lavoro), oggi);
        // The menu is refreshed by the failed restore itself, with no new vai() in between.
        QCOMPARE(voci_menu(pagina_->menu_backup), QStringList{"Nessun backup"});
        QVERIFY(!pagina_->btn_ripristina->isEnabled());

        // The dated copy of the workbook cannot be made (Backup is a file): "Errore".
        scrivi_file_test(copia, dati_copia);
        // A plain file takes the name of the folder, so the folder cannot be created and the
        // safety copy fails. This works only because nothing has created Backup earlier in the
        // test.
        scrivi_file_test(amb_->in_cartella(CARTELLA_BACKUP_LISTINO), "non una cartella");
        QVERIFY(amb_->finestra->vai(QStringLiteral("impostazioni")));
        auto errore = std::make_shared<BoxVisto>();
        rispondi_in_ordine(
            {{std::make_shared<BoxVisto>(), QStringLiteral("Sì")}, {errore, QStringLiteral("OK")}});
        QTest::mouseClick(pagina_->btn_ripristina, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(errore->titolo, QStringLiteral("Errore"));
        QVERIFY(!errore->testo.isEmpty());
        // The user must see the message alone, without the ErroreBackup name in front of it.
        QVERIFY(!errore->testo.startsWith(QLatin1String("ErroreBackup")));
        // The safety copy comes before the workbook is overwritten, so when it fails the current
        // data are still intact.
        QCOMPARE(leggi_file_test(lavoro), oggi);
    }

    void nessun_backup_da_ripristinare() {
        amb_->collega(USO_CASSA, amb_->cartella.path());
        QVERIFY(amb_->finestra->vai(QStringLiteral("impostazioni")));
        // The notice is itself a menu entry, so the menu is not empty even with nothing to
        // restore. The button state is therefore checked separately.
        QCOMPARE(voci_menu(pagina_->menu_backup), QStringList{"Nessun backup"});
        QVERIFY(!pagina_->btn_ripristina->isEnabled());
    }

    void cambio_di_modalita() {
        amb_->collega(USO_CASSA, amb_->cartella.path());
        // Stores the folder under the mode's own key as well, which is where the way back at the
        // end of this test finds it.
        aggiorna_config([&](Config& c) { c["cartella_cassa"] = a_json(amb_->cartella.path()); });
        QVERIFY(amb_->finestra->vai(QStringLiteral("impostazioni")));
        // The mode in use: no question.
        QTest::mouseClick(pagina_->btn_cassa, Qt::LeftButton);
        QVERIFY(amb_->porte->messaggi().eventi.empty());
        // "No": nothing changes.
        amb_->porte->messaggi().risposte = {false};
        QTest::mouseClick(pagina_->btn_standalone, Qt::LeftButton);
        QCOMPARE(uso_app(), USO_CASSA);
        const QString nome = QFileInfo(amb_->cartella.path()).fileName();
        const auto domande = amb_->porte->messaggi().di(QStringLiteral("askyesno"));
        QCOMPARE(domande.size(), std::size_t{1});
        QCOMPARE(domande[0].titolo, QStringLiteral("Cambio modalità"));
        QCOMPARE(domande[0].messaggio,
                 QStringLiteral("Passo a Stand alone.\n\nLascio la cartella %1 dov'è, con "
                                "Cassa.xlsx.\nApro una cartella da scegliere, con Master.xlsx.")
                     .arg(nome));

        // "Sì", no stand-alone folder ever linked: settings emptied, its folder choice starts
        // (cancelled here), the Cassa in Cloud folder remembered.
        amb_->porte->messaggi().eventi.clear();
        // The events were cleared just before, so the questions found from here on belong to this
        // switch and not to the refused one.
        amb_->porte->messaggi().risposte = {true};
        QTest::mouseClick(pagina_->btn_standalone, Qt::LeftButton);
        QCOMPARE(uso_app(), USO_STANDALONE);
        QCOMPARE(config_testo(QStringLiteral("cartella_master")), QString());
        QCOMPARE(config_testo(QStringLiteral("cartella_output")), QString());
        QCOMPARE(config_testo(QStringLiteral("cartella_cassa")), amb_->cartella.path());
        // No folder choice was prepared, so the dialog counts as cancelled. The mode has changed
        // all the same, which leaves stand-alone mode with no folder linked.
        QCOMPARE(amb_->porte->file().titoli,
                 QStringList{QStringLiteral("Crea o scegli la cartella di lavoro")});
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("home"));

        // Back to Cassa in Cloud: the remembered folder is named and linked again.
        QVERIFY(amb_->finestra->vai(QStringLiteral("impostazioni")));
        amb_->porte->messaggi().eventi.clear();
        // The first reply accepts the switch and the second would refuse a further question. The
        // check below takes at(0), so it reads the switch question even if another follows.
        amb_->porte->messaggi().risposte = {true, false};
        QTest::mouseClick(pagina_->btn_cassa, Qt::LeftButton);
        // "nessuna" takes the place of the folder name because stand-alone mode has none linked,
        // while the remembered folder appears by its last path component only.
        QCOMPARE(amb_->porte->messaggi().di(QStringLiteral("askyesno")).at(0).messaggio,
                 QStringLiteral("Passo a Cassa in Cloud.\n\nLascio la cartella nessuna dov'è, "
                                "con Master.xlsx.\nApro %1, con Cassa.xlsx.")
                     .arg(nome));
        QCOMPARE(config_testo(QStringLiteral("cartella_master")), amb_->cartella.path());
        // Linking the folder again may start a read, which has to end before cleanup() destroys
        // the window.
        QVERIFY(amb_->attendi_lavori());
    }

private:
    // Owns the window, the folder and the ports of one test.
    std::unique_ptr<AmbientePagine> amb_;
    // Borrowed from the window in amb_, not to be deleted here.
    Impostazioni* pagina_ = nullptr;
};

// Provides main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestImpostazioni)
#include "test_impostazioni.moc"
