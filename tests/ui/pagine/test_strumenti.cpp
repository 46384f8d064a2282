/*
 * Opens the page registered as "manuali" in a test window and checks its three cards first without
 * a working workbook, then with one on disk. Each test function gets a new environment from init,
 * and cleanup drops it afterwards. The cards take their state when the page is opened, so the
 * tests go through vai before they expect a change. Clicks are sent to the cards themselves, and
 * the window's current key tells where they led.
 */
#include "pagine_prova.h"

#include "core/cartella_lavoro.h"
#include "core/layout_master.h"
#include "piattaforma/xlsx/libro.h"
#include "ui/componenti/card.h"
#include "ui/pagine/strumenti.h"
#include "ui/tema/gestore_tema.h"

#include <QDir>
#include <QFileInfo>

// The manual tools page in the program's own window: its three cards, off and on with the
// working workbook, and where each one leads.
class TestStrumenti : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    // Qt Test runs this before each test function and skips the function if a check here fails, so
    // the tests can use pagina_ without testing it again. The page is looked up in the window by
    // its key, not created here.
    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        amb_->collega(USO_CASSA, amb_->cartella.path());
        amb_->finestra->resize(1100, 800);
        pagina_ = qobject_cast<PaginaStrumenti*>(amb_->finestra->pagina(QStringLiteral("manuali")));
        QVERIFY(pagina_ != nullptr);
    }

    // pagina_ points into the window that amb_ owns, so it is cleared before the environment goes.
    void cleanup() {
        pagina_ = nullptr;
        amb_.reset();
    }

    void senza_listino_due_carte_spente() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("manuali")));
        QCOMPARE(amb_->finestra->titolo_registrato(QStringLiteral("manuali")),
                 QStringLiteral("Strumenti manuali"));
        QCOMPARE(pagina_->intro->text(),
                 QStringLiteral("Scegli come lavorare sul listino del fornitore."));
        QCOMPARE(titoli(), QStringList({"Nuovo listino", "Aggiorna listino", "Aggiorna prezzi"}));
        QCOMPARE(descrizioni(),
                 QStringList({"Primo caricamento di un fornitore, passo per passo.",
                              "Prima carica il tuo listino.", "Prima carica il tuo listino."}));
        QVERIFY(pagina_->carte[0]->isEnabled());
        // Cards 1 and 2 need the workbook. A click on them must leave the current key at
        // "manuali".
        for (const int i : {1, 2}) {
            CardIngresso* card = pagina_->carte[static_cast<std::size_t>(i)];
            QVERIFY(!card->isEnabled());
            QCOMPARE(card->cursor().shape(), Qt::ArrowCursor);
            QCOMPARE(card->icona->colore(), QStringLiteral("tenue2"));
            QTest::mouseClick(card, Qt::LeftButton);
            QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("manuali"));
        }
        // The enabled card comes last because its click leaves the page.
        QTest::mouseClick(pagina_->carte[0], Qt::LeftButton);
        QCOMPARE(amb_->finestra->chiave_corrente(), QStringLiteral("nuovo"));
    }

    void con_listino_tutte_aprono() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("manuali")));
        // A workbook that appears while the page is on show counts at the next opening.
        scrivi_listino_strumenti();
        QVERIFY(!pagina_->carte[1]->isEnabled());
        // Expected destinations in card order: carte[0] leads to "nuovo", carte[1] to "ops_a",
        // carte[2] to "ops_b".
        const QStringList attese = {"nuovo", "ops_a", "ops_b"};
        for (std::size_t i = 0; i < pagina_->carte.size(); ++i) {
            // Each click leaves the page, so every turn opens it again. The first reopening is
            // also the one that picks up the workbook just written.
            QVERIFY(amb_->finestra->vai(QStringLiteral("manuali")));
            CardIngresso* card = pagina_->carte[i];
            QVERIFY(card->isEnabled());
            QCOMPARE(card->cursor().shape(), Qt::PointingHandCursor);
            QTest::mouseClick(card, Qt::LeftButton);
            QCOMPARE(amb_->finestra->chiave_corrente(), attese[static_cast<qsizetype>(i)]);
        }
        QCOMPARE(descrizioni(), QStringList({"Primo caricamento di un fornitore, passo per passo.",
                                             "Aggiunge solo i prodotti che non hai ancora.",
                                             "Cambia i prezzi dei prodotti già nel tuo listino."}));
    }

private:
    QStringList titoli() const {
        QStringList t;
        for (const CardIngresso* c : pagina_->carte) {
            t << c->titolo->text();
        }
        return t;
    }
    QStringList descrizioni() const {
        QStringList t;
        for (const CardIngresso* c : pagina_->carte) {
            t << c->descrizione->text();
        }
        return t;
    }
    // A working workbook with the products' titles and one product.
    static void scrivi_listino_strumenti() {
        // Sheets are counted from 0 but cells from 1: title c = 0 goes to row 1, column 1, and the
        // product fills row 2.
        Libro wb = nuovo_libro({QStringLiteral("Prodotti")});
        const QStringList titoli = intestazione_prodotti();
        for (int c = 0; c < titoli.size(); ++c) {
            wb.foglio(0).imposta(1, c + 1, titoli[c]);
        }
        wb.foglio(0).imposta(2, COL_ID, QStringLiteral("P1"));
        wb.foglio(0).imposta(2, COL_DESCRIZIONE, QStringLiteral("Gel"));
        const QString percorso = percorso_listino_lavoro();
        // The path names the file, so QFileInfo strips it to the folder, which has to exist before
        // the workbook can be written into it.
        QDir().mkpath(QFileInfo(percorso).path());
        wb.scrivi_su(percorso);
        // A failed check returns from this helper only; the calling test is marked as failed but
        // goes on.
        QVERIFY(listino_lavoro_esiste());
    }

    std::unique_ptr<AmbientePagine> amb_;
    // Borrowed from the window, never deleted here.
    PaginaStrumenti* pagina_ = nullptr;
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included after
// it, below.
QTEST_MAIN(TestStrumenti)
#include "test_strumenti.moc"
