/*
 * Walks the set-up wizard through its steps: the mode, the folder and, for Cassa in Cloud, a yes
 * or no at the export step. Each test opens the page without history, then checks the step shown
 * and, where it matters, the saved configuration and the page the window ends on. The saved mode
 * and folder decide the step an opening starts from, so some tests set them first to enter midway.
 * Answers for the file chooser are queued before the click that opens it.
 */
#include "pagine_prova.h"

#include "catalogo/uso_cartella.h"
#include "core/cartella_lavoro.h"
#include "supporto/listino_prova.h"
#include "ui/componenti/base.h"
#include "ui/componenti/card.h"
#include "ui/componenti/pulsanti.h"
#include "ui/pagine/scelta_uso.h"

#include <QDir>
#include <QStackedWidget>

namespace {

// The stock hub as the wizard sees it: a page that follows the mode.
class MagazzinoProva : public Pagina, public SegueModalita {
public:
    using Pagina::Pagina;
    // Counts the calls, so that a test can check that completing the wizard tells the hub about
    // the mode exactly once.
    void aggiorna_modalita() override { ++aggiornamenti; }
    int aggiornamenti = 0;
};

} // namespace

class TestSceltaUso : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        imposta_template_per_test({});
    }

    // The wizard page is already in the window and is fetched by its key, while the hub is added
    // here. It has to be registered before a test completes the wizard, or its count would stay at
    // 0.
    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        scelta_ = qobject_cast<PaginaSceltaUso*>(amb_->finestra->pagina(QStringLiteral("scelta")));
        QVERIFY(scelta_ != nullptr);
        magazzino_ = new MagazzinoProva(amb_->finestra.get());
        amb_->finestra->registra(QStringLiteral("magazzino"), magazzino_);
    }

    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        amb_.reset();
    }

    void primo_avvio_stand_alone() {
        apri_scelta();
        QCOMPARE(scelta_->passo(), PaginaSceltaUso::PASSO_MODO);
        QVERIFY(amb_->finestra->btn_indietro->isHidden());
        // Tilby can never be chosen.
        QVERIFY(!scelta_->card_tilby->isEnabled());
        QTest::mouseClick(scelta_->card_tilby, Qt::LeftButton);
        QCOMPARE(scelta_->passo(), PaginaSceltaUso::PASSO_MODO);
        QCOMPARE(config_testo(QStringLiteral("uso")), QString());

        // The mode is saved at once, before any folder is chosen, and Back appears because there
        // is now a step to return to.
        QTest::mouseClick(scelta_->card_standalone, Qt::LeftButton);
        QCOMPARE(config_testo(QStringLiteral("uso")), USO_STANDALONE);
        QCOMPARE(scelta_->passo(), PaginaSceltaUso::PASSO_CARTELLA);
        QCOMPARE(scelta_->testo_benvenuto->text(), TESTO_BENVENUTO_STANDALONE);
        QVERIFY(amb_->finestra->btn_indietro->isVisible());

        // Each inner list answers one opening of the chooser, in order. The click returns with the
        // folder already set up, so the checks below need no wait.
        amb_->porte->file().scelte = {{amb_->cartella.path()}};
        QTest::mouseClick(scelta_->btn_scegli, Qt::LeftButton);
        QCOMPARE(amb_->porte->file().titoli,
                 QStringList{QStringLiteral("Crea o scegli la cartella di lavoro")});
        for (const QString& sotto :
             {CARTELLA_FILE_MASTER, CARTELLA_BACKUP_LISTINO, CARTELLA_ESPORTAZIONI}) {
            QVERIFY2(QFileInfo(amb_->in_cartella(sotto)).isDir(), qPrintable(sotto));
        }
        // In stand alone mode the wizard makes the workbook itself and goes straight to home, with
        // no export step.
        QVERIFY(QFileInfo(amb_->in_cartella(QStringLiteral("Master/Master.xlsx"))).isFile());
        QCOMPARE(config_testo(QStringLiteral("cartella_standalone")), amb_->cartella.path());
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("home"));
        // The history is emptied at the end, so Back cannot lead from home into the completed
        // wizard.
        QVERIFY(amb_->finestra->cronologia().isEmpty());
        QCOMPARE(magazzino_->aggiornamenti, 1);
        // The window's read follows the new workbook.
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(amb_->finestra->stato_cartella.livello != LIVELLO_VUOTO);
        QVERIFY(amb_->porte->messaggi().eventi.empty());
    }

    void cassa_rifiuta_la_cartella_dello_stand_alone() {
        aggiorna_config([](Config& c) { c["uso"] = a_json(USO_CASSA); });
        // This workbook is what marks the folder as the stand alone's. The mode is already saved,
        // so the page opens on the folder step.
        scrivi_listino_prova(amb_->in_cartella(QStringLiteral("Master/Master.xlsx")), {});
        apri_scelta();
        QCOMPARE(scelta_->passo(), PaginaSceltaUso::PASSO_CARTELLA);
        QCOMPARE(scelta_->testo_benvenuto->text(), TESTO_BENVENUTO);
        // The other mode's folder twice, then a cancelled chooser.
        amb_->porte->file().scelte = {{amb_->cartella.path()}, {amb_->cartella.path()}};
        QTest::mouseClick(scelta_->btn_scegli, Qt::LeftButton);
        const QString titolo = QStringLiteral("Crea o scegli la cartella di Velmora");
        // One click gives three openings: each refusal shows a notice and opens the chooser again,
        // and the third finds no answer left, which counts as a cancel. Hence three titles but two
        // notices.
        QCOMPARE(amb_->porte->file().titoli, (QStringList{titolo, titolo, titolo}));
        const auto avvisi = amb_->porte->messaggi().di(QStringLiteral("showinfo"));
        QCOMPARE(avvisi.size(), std::size_t{2});
        QCOMPARE(avvisi[0].titolo, QStringLiteral("Cartella dell'altra modalità"));
        QCOMPARE(avvisi[0].messaggio,
                 QStringLiteral("In questa cartella c'è già Master.xlsx. È la cartella dello "
                                "stand alone.\n\nScegline un'altra per Cassa in Cloud."));
        QCOMPARE(scelta_->passo(), PaginaSceltaUso::PASSO_CARTELLA);
        QVERIFY(!cartella_collegata());
    }

    void cassa_poi_export_e_indietro() {
        apri_scelta();
        QTest::mouseClick(scelta_->card_cassa, Qt::LeftButton);
        QCOMPARE(config_testo(QStringLiteral("uso")), USO_CASSA);
        amb_->porte->file().scelte = {{amb_->cartella.path()}};
        QTest::mouseClick(scelta_->btn_scegli, Qt::LeftButton);
        QCOMPARE(config_testo(QStringLiteral("cartella_master")), amb_->cartella.path());
        QCOMPARE(scelta_->passo(), PaginaSceltaUso::PASSO_EXPORT);
        // No workbook is made in Cassa in Cloud mode.
        QVERIFY(!listino_lavoro_esiste());
        QVERIFY(amb_->attendi_lavori());
        QVERIFY(amb_->finestra->stato_cartella.livello != LIVELLO_VUOTO);

        QTest::mouseClick(scelta_->btn_si, Qt::LeftButton);
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("sincronizza"));
        // Back returns through the history to the wizard at its export step, not at its start. The
        // button stays visible because the page still has earlier steps of its own.
        QTest::mouseClick(amb_->finestra->btn_indietro, Qt::LeftButton);
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("scelta"));
        QCOMPARE(scelta_->passo(), PaginaSceltaUso::PASSO_EXPORT);
        QVERIFY(amb_->finestra->btn_indietro->isVisible());

        QTest::mouseClick(scelta_->btn_no, Qt::LeftButton);
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("home"));
        QVERIFY(amb_->finestra->cronologia().isEmpty());
        // Counted over the whole path, including the trip to sincronizza and back: the hub is told
        // once.
        QCOMPARE(magazzino_->aggiornamenti, 1);
    }

    void cartella_sparita_torna_ai_passi() {
        aggiorna_config([&](Config& c) {
            c["uso"] = a_json(USO_STANDALONE);
            c["cartella_master"] = a_json(amb_->in_cartella(QStringLiteral("sparita")));
        });
        apri_scelta();
        QCOMPARE(scelta_->passo(), PaginaSceltaUso::PASSO_CARTELLA);
        QCOMPARE(scelta_->testo_benvenuto->text(), TESTO_BENVENUTO_STANDALONE);
        // A cancelled chooser changes nothing.
        QTest::mouseClick(scelta_->btn_scegli, Qt::LeftButton);
        // No answer was queued, so the first opening is already a cancel; as no folder was
        // refused, there is no notice either.
        QCOMPARE(scelta_->passo(), PaginaSceltaUso::PASSO_CARTELLA);
        QVERIFY(amb_->porte->messaggi().eventi.empty());

        // Here Back moves inside the page, from the folder step to the mode step, and the window's
        // current key stays the same.
        QTest::mouseClick(amb_->finestra->btn_indietro, Qt::LeftButton);
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("scelta"));
        QCOMPARE(scelta_->passo(), PaginaSceltaUso::PASSO_MODO);
        QVERIFY(amb_->finestra->btn_indietro->isHidden());
        // From the first step the page lets the window go back.
        QVERIFY(!scelta_->torna_un_passo());
    }

    void export_dal_passo_export_al_passo_cartella() {
        // Links the mode and folder without any clicks, so the page opens on the export step.
        // torna_un_passo() gives true when it has moved back a step and false on the first one.
        amb_->collega(USO_CASSA, amb_->cartella.path());
        apri_scelta();
        QCOMPARE(scelta_->passo(), PaginaSceltaUso::PASSO_EXPORT);
        QVERIFY(scelta_->torna_un_passo());
        QCOMPARE(scelta_->passo(), PaginaSceltaUso::PASSO_CARTELLA);
        QCOMPARE(scelta_->testo_benvenuto->text(), TESTO_BENVENUTO);
    }

private:
    // The start-up's way in: no history.
    void apri_scelta() {
        // With no history behind the page, Back shows only when the wizard has an earlier step,
        // which the checks on btn_indietro rely on.
        QVERIFY(amb_->finestra->vai(QStringLiteral("scelta"), {}, std::nullopt, false));
    }

    std::unique_ptr<AmbientePagine> amb_;
    // Both pointers are set again by init() for each test and must not be used once cleanup() has
    // destroyed the environment.
    PaginaSceltaUso* scelta_ = nullptr;
    MagazzinoProva* magazzino_ = nullptr;
};

QTEST_MAIN(TestSceltaUso)
#include "test_scelta_uso.moc"
