/*
 * Checks the data table from its sort keys up to clicks in a shown view. Values, ticks and row
 * colours sit in ModelloTabella in source order; the proxy filtro sorts and filters them, and
 * vista shows the result. Two row numberings run side by side: righe_visibili, righe_selezionate
 * and riga_attivata speak of source rows, while centro takes shown rows. Columns have two as well,
 * since a tick column takes model column 0 and moves the first title to column 1. Tests of the
 * bare model need no window; those that click wait until it is exposed.
 */
#include "sonda_finta.h"
#include "supporto/attese.h"
#include "ui/componenti/base.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/tema/gestore_tema.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <cmath>
#include <limits>

// Lets Valore travel through QVariant, which addColumn and QFETCH need. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Valore)

namespace {

// A shown table of `larghezza` × 400 px, so that the view lays out its rows and header.
struct Finestra {
    // The table must come from new, because the destructor deletes it. In the tests, f is declared
    // before the reference t and before the spies, so they go out of scope first.
    explicit Finestra(TabellaDati* t, int larghezza = 700) : tabella(t) {
        t->resize(larghezza, 400);
        t->show();
    }
    ~Finestra() { delete tabella; }
    TabellaDati* tabella;
};

// The shown texts of one data column, in the order the view shows them.
QStringList colonna_mostrata(const TabellaDati& t, int colonna_modello) {
    // Rows are read from the proxy, so the list is already sorted and filtered. The column is the
    // model's: with ticks on, the price is column 2, not 1.
    QStringList testi;
    for (int i = 0; i < t.filtro->rowCount(); ++i) {
        testi << t.filtro->index(i, colonna_modello).data().toString();
    }
    return testi;
}

// Clicks a header section as the user would.
void clic_intestazione(TabellaDati& t, int sezione) {
    QHeaderView* testata = t.vista->horizontalHeader();
    // Eight pixels in from the edge keep the click off the border between sections, where a press
    // would start a resize instead of a sort.
    const QPoint punto(testata->sectionViewportPosition(sezione) + 8, testata->height() / 2);
    // Mouse events have to go to the viewport, which is the part of the header that receives them.
    QTest::mouseClick(testata->viewport(), Qt::LeftButton, {}, punto);
}

// The centre of a cell of the view, in viewport coordinates.
QPoint centro(const TabellaDati& t, int riga_vista, int colonna) {
    // The row is the one shown, not the source row. The rectangle is meaningful only after the
    // view has been laid out, so the callers wait for the window first.
    return t.vista->visualRect(t.filtro->index(riga_vista, colonna)).center();
}

// The expected lists below use the row numbers noted here, so a change of order breaks them. The
// prices hold small and large numbers, a word and a missing value, and so cover each kind of sort
// key.
std::vector<RigaValori> prodotti() {
    return {
        {"Vite M4", "10,00"},     // 0
        {"Dado", "1.200,00"},     // 1
        {"Rondella", "9,50"},     // 2
        {"Staffa Straße", "abc"}, // 3
        {"Perno", Valore()},      // 4
    };
}

} // namespace

class TestTabella : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        tema().imposta_sonda(&sonda_);
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }
    void cleanupTestCase() { tema().imposta_sonda(nullptr); }

    void chiavi_di_ordinamento_data() {
        // Each row is a pair that must sort in this order. Taken together they say: numbers first,
        // by value, then the rest as text, with an empty value before any word.
        QTest::addColumn<Valore>("minore");
        QTest::addColumn<Valore>("maggiore");
        // Compared as texts, "10,00" would come first because 1 precedes 9.
        QTest::newRow("9,50 < 10,00") << Valore("9,50") << Valore("10,00");
        // The point is dropped and the comma marks the decimals, so 1.200,00 counts as 1200.
        QTest::newRow("10,00 < 1.200,00") << Valore("10,00") << Valore("1.200,00");
        QTest::newRow("9 < 10") << Valore("9") << Valore("10");
        // Numbers are keyed by value, not by a text whose point is then deleted.
        QTest::newRow("2.5 < 10.0 numeri") << Valore(2.5) << Valore(10.0);
        QTest::newRow("2.5 < 3 numeri") << Valore(2.5) << Valore(3);
        // A point in a text is a thousands separator: the text 1.5 is 15.
        QTest::newRow("testo 10 < testo 1.5") << Valore("10") << Valore("1.5");
        QTest::newRow("numero < parola") << Valore("1.200,00") << Valore("abc");
        QTest::newRow("vuoto < parola") << Valore() << Valore("abc");
        // A missing value is not a zero: if it were, it would come before the positive numbers.
        QTest::newRow("numero < vuoto") << Valore(-3) << Valore();
        // By character code "BETA" would come first, since capital B is 66 and small a is 97.
        QTest::newRow("maiuscole ignorate") << Valore("alfa") << Valore("BETA");
        // NaN compares false with every number, so as a numeric key it would leave the order
        // undefined; it is placed among the texts instead.
        QTest::newRow("nan tra i testi")
            << Valore(std::numeric_limits<double>::quiet_NaN()) << Valore("zeta");
        QTest::newRow("numero < nan")
            << Valore(1e300) << Valore(std::numeric_limits<double>::quiet_NaN());
    }
    void chiavi_di_ordinamento() {
        QFETCH(Valore, minore);
        QFETCH(Valore, maggiore);
        // Both directions are checked, because a comparison that held both ways would make the
        // sort unreliable.
        QVERIFY(chiave_valore(minore) < chiave_valore(maggiore));
        QVERIFY(!(chiave_valore(maggiore) < chiave_valore(minore)));
    }

    void vuota_poi_piena() {
        Finestra f(new TabellaDati({QStringLiteral("Nome"), QStringLiteral("Prezzo")}));
        TabellaDati& t = *f.tabella;
        QVERIFY(QTest::qWaitForWindowExposed(&t, ATTESA_MASSIMA_MS));
        // Table and empty panel take each other's place: with no rows only the panel is visible.
        QVERIFY(t.vuoto->isVisible());
        QVERIFY(!t.vista->isVisible());
        QCOMPARE(t.vuoto->titolo->text(), QStringLiteral("Niente da mostrare"));
        QCOMPARE(t.vuoto->icona->nome(), QStringLiteral("vuoto"));

        t.imposta_dati(t.modello->_intestazioni(), prodotti());
        QVERIFY(t.vista->isVisible());
        QVERIFY(!t.vuoto->isVisible());
        // Rows come in source order, with no sort indicator until a header is clicked.
        QCOMPARE(colonna_mostrata(t, 0).first(), QStringLiteral("Vite M4"));
        QVERIFY(!t.vista->horizontalHeader()->isSortIndicatorShown());
        // A missing value and a missing cell show empty; values beyond the titles never show.
        t.imposta_dati({QStringLiteral("A"), QStringLiteral("B")},
                       {{Valore(), 12.5, "oltre"}, {"solo"}});
        // The titles decide the number of columns: 2 here, although the first row brings three
        // values.
        QCOMPARE(t.modello->columnCount(), 2);
        QCOMPARE(colonna_mostrata(t, 0), (QStringList{"", "solo"}));
        QCOMPARE(colonna_mostrata(t, 1), (QStringList{"12.5", ""}));
        QCOMPARE(t.vista->verticalHeader()->defaultSectionSize(), 34);
        QCOMPARE(t.vista->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    }

    void spunte_e_segnali() {
        // The last argument turns on the tick column, and without given ticks each row starts
        // ticked.
        ModelloTabella m({QStringLiteral("Nome")}, {{"a"}, {"b"}, {"c"}}, true);
        QSignalSpy spunte(&m, &ModelloTabella::spunte_cambiate);
        QCOMPARE(m.indici_spuntati(), (std::vector<int>{0, 1, 2}));
        m.imposta_spunta(1, true);
        // Row 1 was ticked already, so nothing changes and no signal is sent.
        QCOMPARE(spunte.count(), 0);
        m.imposta_spunta(1, false);
        QCOMPARE(spunte.count(), 1);
        QCOMPARE(m.index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // Row 7 does not exist among three rows: the call is ignored without a signal.
        m.imposta_spunta(7, false);
        QCOMPARE(spunte.count(), 1);
        // Once, even when nothing changed.
        m.imposta_tutte(true, std::vector<int>{0});
        QCOMPARE(spunte.count(), 2);
        // The list limits the call to row 0, so row 1 keeps the missing tick from before.
        QCOMPARE(m.indici_spuntati(), (std::vector<int>{0, 2}));
        m.imposta_tutte(false);
        QCOMPARE(spunte.count(), 3);
        QCOMPARE(m.indici_spuntati(), std::vector<int>{});

        m.imposta_dati({QStringLiteral("Nome")}, {{"x"}, {"y"}});
        // Replacing the data does not carry old ticks over: all were off, and both new rows are
        // on. Ticks passed along with the data are taken as given.
        QCOMPARE(m.spunte(), (std::vector<bool>{true, true}));
        m.imposta_dati({QStringLiteral("Nome")}, {{"x"}, {"y"}}, std::vector<bool>{false, false});
        QCOMPARE(m.indici_spuntati(), std::vector<int>{});
        // Only a tick change of the tick column is taken, and nothing is editable.
        QVERIFY(!m.setData(m.index(0, 1), QStringLiteral("z"), Qt::EditRole));
        QVERIFY(!(m.flags(m.index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(m.flags(m.index(0, 0)) & Qt::ItemIsUserCheckable);
        // The tick column has no title, and the first real title moves to column 1.
        QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QString());
        QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    }

    void spunta_cliccata_nella_vista() {
        Finestra f(new TabellaDati({QStringLiteral("Nome")}, true));
        TabellaDati& t = *f.tabella;
        t.imposta_dati({QStringLiteral("Nome")}, {{"a"}, {"b"}});
        QVERIFY(QTest::qWaitForWindowExposed(&t, ATTESA_MASSIMA_MS));
        QSignalSpy spunte(t.modello, &ModelloTabella::spunte_cambiate);
        // Space acts on the current cell, so the tick cell of the second row is made current
        // first. Nothing is sorted, so shown row 1 is source row 1 and only row 0 stays ticked.
        t.vista->setCurrentIndex(t.filtro->index(1, 0));
        QTest::keyClick(t.vista, Qt::Key_Space);
        QCOMPARE(spunte.count(), 1);
        QCOMPARE(t.modello->indici_spuntati(), std::vector<int>{0});
    }

    void filtro_e_ritorno() {
        Finestra f(new TabellaDati({QStringLiteral("Nome"), QStringLiteral("Prezzo")}, true));
        TabellaDati& t = *f.tabella;
        t.imposta_dati(t.modello->_intestazioni(), prodotti());
        // Tick and colour are set before the searches, to show that both stay with their source
        // rows when rows are filtered out and come back.
        t.modello->imposta_spunta(2, false);
        t.modello->imposta_colore_riga(1, QStringLiteral("arancio"));
        QVERIFY(QTest::qWaitForWindowExposed(&t, ATTESA_MASSIMA_MS));

        t.cerca(QStringLiteral("  nessuno  "));
        // The empty panel appears also when a search leaves no row, although the model still holds
        // five.
        QVERIFY(t.vuoto->isVisible());
        QCOMPARE(t.righe_visibili(), std::vector<int>{});
        t.cerca({});
        QVERIFY(t.vista->isVisible());
        QCOMPARE(t.righe_visibili(), (std::vector<int>{0, 1, 2, 3, 4}));
        QCOMPARE(t.modello->indici_spuntati(), (std::vector<int>{0, 1, 3, 4}));
        QCOMPARE(t.filtro->index(1, 1).data(Qt::ForegroundRole).value<QColor>(),
                 QColor(tema().colore(QStringLiteral("arancio"))));

        // Full folding: "STRASSE" finds "Straße"; any column, or only those named.
        t.cerca(QStringLiteral("STRASSE"));
        QCOMPARE(t.righe_visibili(), std::vector<int>{3});
        t.cerca(QStringLiteral("00"));
        // "10,00" and "1.200,00" contain the text, "9,50" does not.
        QCOMPARE(t.righe_visibili(), (std::vector<int>{0, 1}));
        // Columns are counted as in the model, so with ticks on 1 is the name. The same text that
        // was found in the prices is not found there.
        t.cerca(QStringLiteral("00"), std::vector<int>{1});
        QCOMPARE(t.righe_visibili(), std::vector<int>{});
        t.cerca(QStringLiteral("d"), std::vector<int>{1});
        // "Dado" and "Rondella": upper and lower case count as the same.
        QCOMPARE(t.righe_visibili(), (std::vector<int>{1, 2}));
        // A text spanning two cells matches neither.
        t.cerca(QStringLiteral("m410"));
        // "Vite M4" and "10,00" would contain it if the cells of a row were joined without a
        // separator before searching.
        QCOMPARE(t.righe_visibili(), std::vector<int>{});
        // New rows are searched afresh.
        t.imposta_dati(t.modello->_intestazioni(), {{"nuovo", "1"}});
        t.cerca(QStringLiteral("nuovo"));
        QCOMPARE(t.righe_visibili(), std::vector<int>{0});
    }

    void ordinamento_dal_clic() {
        Finestra f(new TabellaDati({QStringLiteral("Nome"), QStringLiteral("Prezzo")}, true));
        TabellaDati& t = *f.tabella;
        t.imposta_dati(t.modello->_intestazioni(), prodotti());
        QVERIFY(QTest::qWaitForWindowExposed(&t, ATTESA_MASSIMA_MS));

        // Section 2 is the price, because the ticks take section 0.
        clic_intestazione(t, 2);
        QVERIFY(t.vista->horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(colonna_mostrata(t, 2), (QStringList{"9,50", "10,00", "1.200,00", "", "abc"}));
        // The same order in source rows: 9,50 is row 2, 10,00 row 0, 1.200,00 row 1, the missing
        // price row 4 and "abc" row 3.
        QCOMPARE(t.righe_visibili(), (std::vector<int>{2, 0, 1, 4, 3}));
        clic_intestazione(t, 2);
        // A second click turns the whole order round, so the empty value and the word now come
        // before the numbers.
        QCOMPARE(t.righe_visibili(), (std::vector<int>{3, 4, 1, 0, 2}));

        // A double click on the third shown row names its source row.
        QSignalSpy attivata(&t, &TabellaDati::riga_attivata);
        // In the descending order 3, 4, 1, 0, 2 the third shown row is source row 1, which the
        // signal must carry.
        const QPoint punto = centro(t, 2, 1);
        // A real double click: press and release, then the second press.
        QTest::mouseClick(t.vista->viewport(), Qt::LeftButton, {}, punto);
        QTest::mouseDClick(t.vista->viewport(), Qt::LeftButton, {}, punto);
        QCOMPARE(attivata.count(), 1);
        QCOMPARE(attivata.first().first().toInt(), 1);
        // Enter does not activate.
        QTest::keyClick(t.vista, Qt::Key_Return);
        QCOMPARE(attivata.count(), 1);

        // Selected rows come back ascending, whatever the order shown.
        QSignalSpy selezione(&t, &TabellaDati::selezione_cambiata);
        t.vista->clearSelection();
        // Shown rows 0 and 4 are source rows 3 and 2; they are clicked in that order and must come
        // back as 2, 3.
        QTest::mouseClick(t.vista->viewport(), Qt::LeftButton, {}, centro(t, 0, 1));
        QTest::mouseClick(t.vista->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          centro(t, 4, 1));
        QCOMPARE(t.righe_selezionate(), (std::vector<int>{2, 3}));
        // Only a lower bound, because clearing the selection may send the signal too.
        QVERIFY(selezione.count() >= 2);

        // Ticks sort unticked first; sorting leaves ticks and colours with their rows.
        t.modello->imposta_spunta(1, false);
        t.modello->imposta_colore_riga(1, QStringLiteral("tenue"));
        clic_intestazione(t, 0);
        // The price was last sorted descending, and the direction that a click on another column
        // starts with is not taken for granted: a second click turns it if needed.
        if (t.vista->horizontalHeader()->sortIndicatorOrder() != Qt::AscendingOrder) {
            clic_intestazione(t, 0);
        }
        // Row 1 is the only one without a tick, so it must lead.
        QCOMPARE(t.righe_visibili().front(), 1);
        QCOMPARE(t.modello->indici_spuntati(), (std::vector<int>{0, 2, 3, 4}));
        QCOMPARE(t.modello->colore_riga(1), QStringLiteral("tenue"));
    }

    void numeri_ordinati_per_valore() {
        Finestra f(new TabellaDati({QStringLiteral("Costo")}));
        TabellaDati& t = *f.tabella;
        t.imposta_dati({QStringLiteral("Costo")}, {{10.0}, {2.5}, {3}, {"1.5"}, {"pane"}});
        QVERIFY(QTest::qWaitForWindowExposed(&t, ATTESA_MASSIMA_MS));
        clic_intestazione(t, 0);
        // By value this is 2.5, 3, 10, then the text "1.5" counted as 15, then the word. The
        // number 10.0 keeps its decimal when shown, while the integer 3 has none.
        QCOMPARE(colonna_mostrata(t, 0), (QStringList{"2.5", "3", "10.0", "1.5", "pane"}));
    }

    void colori_delle_righe() {
        ModelloTabella m({QStringLiteral("A")}, {{"0"}, {"1"}, {"2"}, {"3"}});
        QSignalSpy cambiati(&m, &QAbstractItemModel::dataChanged);
        m.imposta_colore_riga(3, QStringLiteral("arancio"));
        QCOMPARE(cambiati.count(), 1);
        // Entry 0 of dataChanged is the first changed cell, so it must point at the row that was
        // coloured.
        QCOMPARE(cambiati.first().at(0).toModelIndex().row(), 3);
        QCOMPARE(m.index(3, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(CHIARO.arancio));
        // A theme change repaints the row in the new palette's colour.
        tema().imposta(QStringLiteral("scuro"));
        QCOMPARE(m.index(3, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(SCURO.arancio));
        // One signal came from setting the colour and at least one more from the theme change;
        // without the latter a view would keep the old colour until something else repainted it.
        QVERIFY(cambiati.count() >= 2);
        // The theme is shared with the tests that follow, so light is put back here.
        tema().imposta(QStringLiteral("chiaro"));
        // An empty name takes the colour away: the model then gives no value and the view uses its
        // normal text colour.
        m.imposta_colore_riga(3, {});
        QVERIFY(!m.index(3, 0).data(Qt::ForegroundRole).isValid());
        // Row 2 exists before and after the new data, so a missing colour afterwards means that it
        // was cleared, not that the row is gone.
        m.imposta_colore_riga(2, QStringLiteral("rosso"));
        m.imposta_dati({QStringLiteral("A")}, {{"0"}, {"1"}, {"2"}});
        QVERIFY(!m.index(2, 0).data(Qt::ForegroundRole).isValid());
    }

    void larghezze_e_colonna_elastica() {
        // Widths are keyed by title, without counting the ticks: {0, 300} is for "Nome", which is
        // section 1 of the header.
        Finestra f(new TabellaDati(
            {QStringLiteral("Nome"), QStringLiteral("Marca"), QStringLiteral("Prezzo")}, true,
            {{0, 300}}));
        TabellaDati& t = *f.tabella;
        QHeaderView* testata = t.vista->horizontalHeader();
        QVERIFY(!testata->stretchLastSection());
        QCOMPARE(testata->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(testata->sectionSize(0), 44);
        QCOMPARE(testata->sectionSize(1), 300);
        QCOMPARE(testata->sectionResizeMode(1), QHeaderView::Interactive);
        // When no elastic column is named, the last one takes the spare width; with ticks and
        // three titles that is section 3.
        QCOMPARE(testata->sectionResizeMode(3), QHeaderView::Stretch);

        // The last argument names the elastic column. With the first one chosen, the last one no
        // longer stretches.
        Finestra g(new TabellaDati({QStringLiteral("Nome"), QStringLiteral("Prezzo")}, false, {},
                                   {}, nullptr, 0));
        QCOMPARE(g.tabella->vista->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
        QCOMPARE(g.tabella->vista->horizontalHeader()->sectionResizeMode(1),
                 QHeaderView::Interactive);
        // There is no column 5, so no column stretches, not even the last one.
        Finestra h(new TabellaDati({QStringLiteral("Nome")}, false, {}, {}, nullptr, 5));
        QCOMPARE(h.tabella->vista->horizontalHeader()->sectionResizeMode(0),
                 QHeaderView::Interactive);
    }

    void allineamenti() {
        // Alignments are keyed by title too: 1 is "Prezzo", model column 2. The model adds the
        // vertical centring itself, and a column without an entry is aligned left.
        ModelloTabella m({QStringLiteral("Nome"), QStringLiteral("Prezzo")}, {{"a", "1"}}, true,
                         {{1, Qt::AlignRight}});
        QCOMPARE(m.index(0, 1).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignLeft | Qt::AlignVCenter));
        QCOMPARE(m.index(0, 2).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
    }

    void spunte_nascoste() {
        Finestra f(new TabellaDati({QStringLiteral("Nome")}, true));
        TabellaDati& t = *f.tabella;
        t.imposta_dati({QStringLiteral("Nome")}, {{"a"}, {"b"}, {"c"}},
                       std::vector<bool>{true, false, true});
        t.mostra_spunte(false);
        QVERIFY(t.vista->isColumnHidden(0));
        // Hiding the column touches only the view; the ticks stay in the model and are still
        // reported.
        QCOMPARE(t.modello->indici_spuntati(), (std::vector<int>{0, 2}));
        // Refilled, the table keeps the choice.
        t.imposta_dati({QStringLiteral("Nome")}, {{"d"}});
        QVERIFY(t.vista->isColumnHidden(0));
        t.mostra_spunte(true);
        QVERIFY(!t.vista->isColumnHidden(0));
    }

private:
    // The theme holds its address between initTestCase and cleanupTestCase, so it has to be a
    // member and not a local variable.
    SondaFinta sonda_;
};

QTEST_MAIN(TestTabella)
#include "test_tabella.moc"
