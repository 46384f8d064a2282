/*
 * Checks the preview dialog: its list of rows with ticks, the 300-row display limit, the cell
 * formats and colours, and the second table of skipped rows. `dati_di` builds the input, and
 * `cella` reads the text back through the table's filter, as the view shows it. Where a test runs
 * `exec()`, the clicks are registered beforehand because that call blocks until the dialog closes.
 * The user's choice is then read from `esclusi()`, which holds the indices of the unticked rows.
 */
#include "supporto/modali.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/anteprima.h"
#include "ui/tema/gestore_tema.h"

#include <QHeaderView>
#include <QStackedWidget>
#include <QTableView>

namespace {

// With the defaults no row is highlighted and nothing is skipped. The summary lines are fixed text
// and do not follow `righe`.
DatiAnteprima dati_di(int righe, std::vector<bool> evidenzia = {},
                      std::vector<ScartoAnteprima> scarti = {}) {
    DatiAnteprima d;
    d.titolo = QStringLiteral("Nuovi prezzi");
    d.riepilogo = {QStringLiteral("Prodotti trovati: 3"), QStringLiteral("Da cambiare: 2")};
    d.colonne = {{QStringLiteral("Descrizione"), 300}, {QStringLiteral("Prezzo"), 70}};
    for (int i = 0; i < righe; ++i) {
        d.righe.push_back({QStringLiteral("Articolo %1").arg(i), 12.5});
    }
    d.evidenzia = std::move(evidenzia);
    d.scarti = std::move(scarti);
    return d;
}

// Where a table has ticks they take column 0, so the data columns start at 1 and "Prezzo" is
// column 2.
QString cella(const TabellaDati* t, int riga, int colonna) {
    return t->filtro->index(riga, colonna).data().toString();
}

} // namespace

class TestAnteprima : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }
    // Runs after each test: no planned modal answer may be left unused and no modal may still be
    // open. Pending deferred deletions are then delivered, so no dialog closed in one test lingers
    // into the next.
    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void quattrocentocinquanta_righe() {
        auto* d = new DialogoAnteprima(nullptr, dati_di(450));
        QCOMPARE(d->windowTitle(), QStringLiteral("Nuovi prezzi"));
        QCOMPARE(d->size(), QSize(1000, 700));
        QCOMPARE(d->btn_ok->text(), QStringLiteral("Continua"));
        QCOMPARE(d->btn_annulla->text(), QStringLiteral("Annulla"));
        QCOMPARE(d->riepilogo->text(), QStringLiteral("Prodotti trovati: 3\nDa cambiare: 2"));
        QVERIFY(!d->riepilogo->property("ruolo").isValid());
        // The title counts all 450 rows even though the table is cut at 300.
        QCOMPARE(d->etichetta_elenco->text(),
                 QStringLiteral("Elenco (450) (mostrate le prime 300): in arancione le righe da "
                                "controllare"));
        QCOMPARE(d->etichetta_elenco->property("ruolo").toString(), QStringLiteral("secondario"));
        QVERIFY(!d->etichetta_elenco->wordWrap());
        QCOMPARE(d->tabella->modello->rowCount(), 300);
        // Rows start ticked, so confirming without touching anything excludes none.
        QCOMPARE(d->tabella->modello->indici_spuntati().size(), std::size_t{300});
        QCOMPARE(d->tabella->minimumHeight(), 320);
        QVERIFY(d->tabella->modello->_con_spunte());
        // Section 0 holds the ticks, so section 1 is "Descrizione" with the width of 300 asked for
        // in `dati_di`.
        QCOMPARE(d->tabella->vista->horizontalHeader()->sectionSize(1), 300);
        QCOMPARE(cella(d->tabella, 0, 2), QStringLiteral("12,50"));
        // No skipped rows: the list alone.
        QVERIFY(d->scelta_vista == nullptr);
        QVERIFY(d->tabella_scarti == nullptr);

        // Unticking everything names only the shown rows: the rest are always written.
        quando_modale([d](QWidget*) {
            // Runs inside `exec()`, once the dialog is open as a modal.
            QTest::mouseClick(d->btn_deseleziona_tutte, Qt::LeftButton);
            QTest::mouseClick(d->btn_ok, Qt::LeftButton);
        });
        QCOMPARE(d->exec(), int(QDialog::Accepted));
        // Exactly the indices 0 to 299 come back. Rows 300 to 449 have no tick to remove, so they
        // can never be among the excluded.
        const std::set<int> esclusi = d->esclusi();
        QCOMPARE(esclusi.size(), std::size_t{300});
        QCOMPARE(*esclusi.begin(), 0);
        QCOMPARE(*esclusi.rbegin(), 299);
    }

    void seleziona_e_annulla() {
        auto* d = new DialogoAnteprima(nullptr, dati_di(3));
        QCOMPARE(d->etichetta_elenco->text(),
                 QStringLiteral("Elenco (3): in arancione le righe da controllare"));
        quando_modale([d](QWidget*) {
            // All off, all on, then row 1 off: the result {1} shows that the second button
            // restored every tick and that the single change came after it.
            QTest::mouseClick(d->btn_deseleziona_tutte, Qt::LeftButton);
            QTest::mouseClick(d->btn_seleziona_tutte, Qt::LeftButton);
            d->tabella->modello->imposta_spunta(1, false);
            QTest::mouseClick(d->btn_annulla, Qt::LeftButton);
        });
        QCOMPARE(d->exec(), int(QDialog::Rejected));
        // The ticks can still be read after a cancel, so a caller has to look at the result of
        // `exec()` before using them.
        QCOMPARE(d->esclusi(), std::set<int>{1});

        DatiAnteprima dati = dati_di(1);
        // Replaces the "Continua" shown when no text is set; the modal helper then finds the
        // button by this same label.
        dati.testo_ok = QStringLiteral("Scrivi nel listino");
        auto* scrivi = new DialogoAnteprima(nullptr, dati);
        QCOMPARE(scrivi->btn_ok->text(), QStringLiteral("Scrivi nel listino"));
        premi_su_modale(QStringLiteral("Scrivi nel listino"));
        QCOMPARE(scrivi->exec(), int(QDialog::Accepted));
        QVERIFY(scrivi->esclusi().empty());
    }

    void celle_e_colori() {
        // Two flags for three rows. The rows are filled in by hand below, to mix decimals, an
        // integer, text and empty values.
        DatiAnteprima dati = dati_di(0, {false, true});
        dati.righe = {{QStringLiteral("Vite"), 12.5, Valore()},
                      {QStringLiteral("Dado"), 5.0, 3},
                      {QStringLiteral("Perno"), Valore(), QStringLiteral("x")}};
        // The rows now have three values each, so a third column is needed to show them.
        dati.colonne.push_back({QStringLiteral("Nota"), 90});
        DialogoAnteprima d(nullptr, dati);
        const TabellaDati* t = d.tabella;
        QCOMPARE(cella(t, 0, 2), QStringLiteral("12,50"));
        QCOMPARE(cella(t, 0, 3), QString());
        QCOMPARE(cella(t, 1, 2), QStringLiteral("5,00"));
        // An integer is shown as it is, while the decimal 5.0 in the column before it becomes
        // "5,00".
        QCOMPARE(cella(t, 1, 3), QStringLiteral("3"));
        QCOMPARE(cella(t, 2, 2), QString());
        // `evidenzia` shorter than the rows: those past its end stay uncoloured.
        QCOMPARE(t->modello->colore_riga(0), QString());
        QCOMPARE(t->modello->colore_riga(1), QStringLiteral("arancio"));
        QCOMPARE(t->modello->colore_riga(2), QString());
        // The colour name on the row has to reach the view as the theme's actual colour, here on
        // the description cell of row 1.
        QCOMPARE(t->filtro->index(1, 1).data(Qt::ForegroundRole).value<QColor>(),
                 QColor(tema().colore(QStringLiteral("arancio"))));
    }

    void righe_saltate() {
        // Two special entries plus the 320 added below make 322: the selector shows that full
        // count, while the table stops at 300 rows.
        std::vector<ScartoAnteprima> scarti{
            {QStringLiteral("riga 4: Vite"), QStringLiteral("prezzo mancante")}, {7, Valore()}};
        for (int i = 0; i < 320; ++i) {
            scarti.push_back({QStringLiteral("riga %1").arg(i), QStringLiteral("doppia")});
        }
        DialogoAnteprima d(nullptr, dati_di(5, {}, scarti));
        // The checks on which table is visible mean something only once the dialog is on screen.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d, ATTESA_MASSIMA_MS));
        QVERIFY(d.scelta_vista != nullptr);
        QCOMPARE(d.scelta_vista->voci(), (QStringList{"Da inserire (5)", "Saltate (322)"}));
        QCOMPARE(d.scelta_vista->indice(), 0);
        QVERIFY(d.tabella->isVisible());
        QVERIFY(!d.tabella_scarti->isVisible());
        QCOMPARE(d.tabella_scarti->modello->_intestazioni(), (QStringList{"Riga", "Motivo"}));
        // This table has no ticks, so its data starts at column 0, unlike the main list.
        QVERIFY(!d.tabella_scarti->modello->_con_spunte());
        QCOMPARE(d.tabella_scarti->modello->rowCount(), 300);
        QCOMPARE(d.tabella_scarti->vista->horizontalHeader()->sectionSize(0), 560);
        QCOMPARE(d.tabella_scarti->minimumHeight(), 320);
        QCOMPARE(cella(d.tabella_scarti, 0, 1), QStringLiteral("prezzo mancante"));
        // A lone value is the row, with an empty reason.
        QCOMPARE(cella(d.tabella_scarti, 1, 0), QStringLiteral("7"));
        QCOMPARE(cella(d.tabella_scarti, 1, 1), QString());

        QTest::mouseClick(d.scelta_vista->pulsanti[1], Qt::LeftButton);
        // Polls for the change instead of assuming that it is complete when the click returns.
        QTRY_VERIFY_WITH_TIMEOUT(d.tabella_scarti->isVisible(), ATTESA_MASSIMA_MS);
        QVERIFY(!d.tabella->isVisible());
        QTest::mouseClick(d.scelta_vista->pulsanti[0], Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(d.tabella->isVisible(), ATTESA_MASSIMA_MS);
    }
};

QTEST_MAIN(TestAnteprima)
#include "test_anteprima.moc"
