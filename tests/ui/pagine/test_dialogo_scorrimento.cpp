/*
 * Drives a dialog that shows one card at a time and collects decisions about products: each test
 * builds cards from records held in memory, presses buttons and keys, then compares what
 * decisioni() returns. Cards come from singola for one product and from coppia for a group in
 * conflict. They point into record_, which init fills before a test and which must not grow while
 * cards exist. The dialog is shown without exec(), so clicks act at once and the outcome is read
 * with result(). A skipped or unchanged card yields no decision, and a later choice on a card
 * replaces the earlier one.
 */
#include "catalogo/anagrafiche.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "gesti_prova.h"
#include "supporto/ambiente_test.h"
#include "supporto/anagrafiche_prova.h"
#include "supporto/modali.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/pagine/dialogo_scorrimento.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTest>

#include <memory>

// The guided review dialog, driven offscreen as the user does: typing, Enter, every button and
// the menus.
class TestDialogoScorrimento : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CartellaDatiTemporanea> dati_;
    // Cards and decisions keep pointers into this vector; adding a record after rec() has been
    // called could move the elements and leave them dangling.
    std::vector<RecordProdotto> record_;

    // Index 0 is P1, 1 is P2, and so on. at() throws on a wrong index where [] would read past the
    // end.
    const RecordProdotto* rec(std::size_t i) const { return &record_.at(i); }

    // The ID is stored twice, in the field and in its column, because a loaded record has both.
    // Columns count from 1, the vector from 0.
    static RecordProdotto prodotto(const QString& id, const QString& desc, double prezzo) {
        RecordProdotto r;
        r.id = id;
        r.riga = 2;
        r.v.resize(N_COLONNE_PRODOTTI);
        r.v[COL_ID - 1] = Valore(id);
        r.v[COL_DESCRIZIONE - 1] = Valore(desc);
        r.v[COL_PREZZO_BASE - 1] = Valore(prezzo);
        return r;
    }

    // A card about one product. The title repeats the type, which is why the tests expect "promo"
    // as a heading; campo decides which input the dialog offers. valore stays empty, so the input
    // starts empty unless a test fills it.
    SchedaScorrimento singola(const QString& tipo, const QString& campo, std::size_t i) const {
        SchedaScorrimento s;
        s.tipo = tipo;
        s.titolo = tipo;
        s.campo = campo;
        s.rec = rec(i);
        s.prodotti = {info_prodotto(*rec(i))};
        return s;
    }

    // A card about several products. rec is not set here: the members are in prodotti, in the
    // order given, and an index may be repeated when the same product conflicts with itself.
    SchedaScorrimento coppia(std::initializer_list<std::size_t> membri,
                             const QString& tipo = QStringLiteral("descrizione_doppia")) const {
        SchedaScorrimento s;
        s.tipo = tipo;
        s.titolo = QStringLiteral("Descrizioni uguali");
        s.campo = QStringLiteral("coppia");
        for (const std::size_t i : membri) {
            s.prodotti.push_back(info_prodotto(*rec(i)));
        }
        return s;
    }

    static QStringList testi_menu(const QComboBox* menu) {
        QStringList t;
        for (int i = 0; i < menu->count(); ++i) {
            t << menu->itemText(i);
        }
        return t;
    }

    // Clears first, because a card may open with a value already in its field, then sends real key
    // presses so that the dialog reacts as it does to a user.
    static void scrivi(DialogoScorrimento& d, const QString& testo) {
        d.campo->clear();
        QTest::keyClicks(d.campo, testo);
    }

    static void invio(DialogoScorrimento& d) { QTest::keyClick(d.campo, Qt::Key_Return); }

    static void clic(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

private slots:
    void initTestCase() { prepara_modali(); }

    // Rebuilds the records from scratch, each with one trait a test relies on: P1 has a cost and a
    // promo equal to its price, P2 a barcode, P3 no description, P4 a wording to correct.
    void init() {
        dati_ = std::make_unique<CartellaDatiTemporanea>();
        ripristina_stato_condiviso();
        pubblica_anagrafiche(negozio_prova());
        record_.clear();
        record_.push_back(prodotto("P1", "Miele", 6.0));
        // Equal to the base price on purpose: a promo has to be lower, so this is the case the
        // promo card is about.
        record_.back().v[COL_PREZZO_2 - 1] = Valore(6.0);
        record_.back().v[COL_COSTO - 1] = Valore(2.5);
        record_.push_back(prodotto("P2", "Pasta corta", 1.0));
        record_.back().v[COL_BARCODE - 1] = Valore("8001234567897");
        record_.push_back(prodotto("P3", "", 1.2));
        // The spaces are deliberate: the cards must show "F-9" without them.
        record_.back().v[COL_CODICE_FORNITORE - 1] = Valore(" F-9 ");
        record_.push_back(prodotto("P4", "Scatola espositore vuoto", 9.0));
    }

    // Puts registry and shared state back before the temporary data folder goes away.
    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
        dati_.reset();
    }

    void struttura_e_pulsanti() {
        DialogoScorrimento d(nullptr, {singola("promo", "promo", 0), coppia({1, 2})});
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("Correggi a scorrimento"));
        QCOMPARE(d.size(), QSize(980, 560));
        // Button row, left to right after the stretch.
        auto* riga = qobject_cast<QBoxLayout*>(d.btn_ok->parentWidget()->layout());
        QVERIFY(riga != nullptr);
        // The button row is a layout nested in the main one. The loop does not stop at the first
        // hit, so it keeps the last nested layout.
        QBoxLayout* pulsanti = nullptr;
        for (int i = 0; i < riga->count(); ++i) {
            if (auto* l = qobject_cast<QBoxLayout*>(riga->itemAt(i)->layout())) {
                pulsanti = l;
            }
        }
        QVERIFY(pulsanti != nullptr);
        QCOMPARE(pulsanti->spacing(), 12);
        QStringList ordine;
        // The stretch has no widget, so the cast gives null and it is left out of the list. Text
        // and role are joined to check order, wording and colour in one comparison.
        for (int i = 0; i < pulsanti->count(); ++i) {
            if (auto* b = qobject_cast<Pulsante*>(pulsanti->itemAt(i)->widget())) {
                ordine << b->text() + QLatin1Char('/') + b->ruolo();
            }
        }
        QCOMPARE(ordine, QStringList({"Annulla/secondario", "Indietro/secondario",
                                      "Salta/secondario", "Segna come regolare/secondario",
                                      "Da eliminare/pericolo", "Avanti/primario"}));
        QVERIFY(d.btn_ok->isDefault());

        // First card: the single product with cost and promo, no box.
        QCOMPARE(d.lbl_progresso->text(), QStringLiteral("Prodotto 1 di 2"));
        QCOMPARE(d.lbl_titolo->text(), QStringLiteral("promo"));
        QVERIFY(!d.btn_indietro->isEnabled());
        QVERIFY(d.pannello->isVisible());
        QVERIFY(!d.box_coppia->isVisible());
        QVERIFY(!d.lbl_confronto->isVisible());
        // P1 has 6,00 both as price and as promo, so entries 1 and 3 read the same; entry 2 is the
        // cost.
        QCOMPARE(d.valori_pannello[1]->text(), QStringLiteral("6,00"));
        QVERIFY(d.valori_pannello[2]->isVisible());
        QCOMPARE(d.valori_pannello[3]->text(), QStringLiteral("6,00"));
        // Barcode and supplier code do not matter for a promo and stay hidden here; the
        // description card shows them.
        QVERIFY(!d.valori_pannello[4]->isVisible());
        QVERIFY(!d.valori_pannello[5]->isVisible());
        QCOMPARE(d.lbl_campo->text(), QStringLiteral("Prezzo promo"));
        QCOMPARE(d.campo->placeholderText(), QStringLiteral("Inferiore al prezzo"));
        QVERIFY(d.campo->isVisible());
        QVERIFY(!d.menu->isVisible());

        // A promo equal to the price is refused with Enter; a lower one moves on.
        scrivi(d, QStringLiteral("6"));
        invio(d);
        QCOMPARE(d.lbl_errore->text(),
                 QStringLiteral("Il prezzo promo deve essere inferiore al prezzo."));
        // A refused value leaves the dialog on the same card. The limit is strict: 6 is not lower
        // than 6.
        QCOMPARE(d.indice(), 0u);
        // Typed as "4,5", stored as the number 4.5 and shown as "4,50" when the card comes back.
        scrivi(d, QStringLiteral("4,5"));
        invio(d);
        QCOMPARE(d.indice(), 1u);
        QVERIFY(d.lbl_errore->text().isEmpty());

        // Last card: "Fine"; three members side by side; "Indietro" goes back with the value.
        QCOMPARE(d.btn_ok->text(), QStringLiteral("Fine"));
        QVERIFY(d.btn_indietro->isEnabled());
        QVERIFY(!d.pannello->isVisible());
        QVERIFY(d.box_coppia->isVisible());
        clic(d.btn_indietro);
        QCOMPARE(d.indice(), 0u);
        QCOMPARE(d.campo->text(), QStringLiteral("4,50"));
        QCOMPARE(d.btn_ok->text(), QStringLiteral("Avanti"));
        // Confirms the same promo a second time; the single decision counted at the end shows that
        // it replaces the first.
        clic(d.btn_ok);
        QCOMPARE(d.indice(), 1u);

        // "Fine" on "Non cambiare" accepts with only the promo decided.
        clic(d.btn_ok);
        // result() is set although exec() was not called, since accepting the dialog stores it.
        QCOMPARE(d.result(), static_cast<int>(QDialog::Accepted));
        const std::vector<DecisioneScorrimento> decise = d.decisioni();
        // Two cards, one decision: the conflict card was left on "Non cambiare" and adds nothing.
        QCOMPARE(decise.size(), 1u);
        QCOMPARE(decise[0].op, QStringLiteral("cella"));
        QCOMPARE(decise[0].colonna, COL_PREZZO_2);
        QVERIFY(decise[0].valore == Valore(4.5));
    }

    void schede_di_prodotti_in_conflitto() {
        DialogoScorrimento d(nullptr, {coppia({0, 1, 2}), singola("prezzo", "prezzo", 0)});
        d.show();
        // findChildren lists the cards in the order they were created, so membri[2] is the third
        // member, P3.
        const QList<Scheda*> membri = d.box_coppia->findChildren<Scheda*>();
        QCOMPARE(membri.size(), 3);
        QStringList righe;
        for (QLabel* l : membri[2]->findChildren<QLabel*>()) {
            righe << l->text();
        }
        // A missing description becomes a dash, and no barcode line appears because P3 has none.
        QCOMPARE(righe, QStringList({"Prodotto 3", "Descrizione: —", "Prezzo: 1,20",
                                     "Codice fornitore: F-9"}));
        QCOMPARE(d.lbl_campo->text(), QStringLiteral("Che cosa faccio"));
        // One entry per member after the neutral first one. P3 has no description, so its ID
        // stands in for it and shows twice.
        QCOMPARE(testi_menu(d.menu), QStringList({"Non cambiare", "Segna da eliminare P1 — Miele",
                                                  "Segna da eliminare P2 — Pasta corta",
                                                  "Segna da eliminare P3 — P3"}));
        // "Da eliminare" needs a member chosen.
        clic(d.btn_elimina);
        QCOMPARE(d.lbl_errore->text(),
                 QStringLiteral("Scegli quale prodotto segnare da eliminare."));
        QCOMPARE(d.indice(), 0u);
        // The menu choice alone decides nothing; the click on "Da eliminare" stores it and moves
        // on.
        scegli(d.menu, QStringLiteral("Segna da eliminare P2 — Pasta corta"));
        clic(d.btn_elimina);
        QCOMPARE(d.indice(), 1u);
        // Back: the stored member is chosen again; "Segna come regolare" takes every member.
        clic(d.btn_indietro);
        QCOMPARE(d.menu->currentText(), QStringLiteral("Segna da eliminare P2 — Pasta corta"));
        // Replaces the deletion just stored for P2: the first decision at the end is "regolare"
        // with three records.
        clic(d.btn_regolare);
        // The price card: costs are shown, zero is a price.
        QVERIFY(d.valori_pannello[2]->isVisible());
        QCOMPARE(d.lbl_campo->text(), QStringLiteral("Prezzo"));
        // The field is empty although P1 costs 6,00, because the card carries no value to start
        // from. Enter must ask for a price and not store an empty one.
        invio(d);
        QCOMPARE(d.lbl_errore->text(), QStringLiteral("Scrivi il prezzo oppure premi Salta."));
        scrivi(d, QStringLiteral("abc"));
        invio(d);
        QCOMPARE(d.lbl_errore->text(), QStringLiteral("'abc' non è un importo valido."));
        // Zero passes where the empty field did not, so the check has to tell "nothing typed" from
        // the value 0.
        scrivi(d, QStringLiteral("0"));
        invio(d);
        QCOMPARE(d.result(), static_cast<int>(QDialog::Accepted));
        const std::vector<DecisioneScorrimento> decise = d.decisioni();
        // Decisions come back in card order: the conflict first, then the price.
        QCOMPARE(decise.size(), 2u);
        QCOMPARE(decise[0].op, QStringLiteral("regolare"));
        QCOMPARE(decise[0].recs.size(), 3u);
        QVERIFY(decise[1].valore == Valore(0.0));
    }

    void barcode_doppio_in_due_posti() {
        // P2 is listed twice because the same barcode sits in two of its columns; P1 is the third
        // member.
        SchedaScorrimento s = coppia({1, 1, 0}, QStringLiteral("barcode_duplicato"));
        s.barcode_doppio = QStringLiteral("8001234567897");
        // slot says in which column a member holds the code. It is what tells the two P2 entries
        // apart.
        s.prodotti[0].slot = COL_BARCODE;
        s.prodotti[1].slot = COL_BARCODE_2;
        s.prodotti[2].slot = COL_BARCODE;
        for (InfoProdotto& m : s.prodotti) {
            m.barcode_doppio = s.barcode_doppio;
        }
        DialogoScorrimento d(nullptr, {s});
        d.show();
        // Two entries per member after the neutral one: delete at 1 + 2 × member, remove the
        // barcode at 2 + 2 × member, counting members from 0.
        QCOMPARE(testi_menu(d.menu),
                 QStringList({"Non cambiare", "Segna da eliminare P2 — Pasta corta",
                              "Togli il barcode da P2", "Segna da eliminare P2 — Pasta corta",
                              "Togli il barcode da P2", "Segna da eliminare P1 — Miele",
                              "Togli il barcode da P1"}));
        // Chosen by index because the texts repeat: 4 = 2 + 2 × 1 is the second member, P2 with
        // its second barcode column. setCurrentIndex does not emit activated, which a user's
        // choice would, so the signal is sent by hand.
        d.menu->setCurrentIndex(4);
        emit d.menu->activated(4);
        clic(d.btn_ok);
        QCOMPARE(d.result(), static_cast<int>(QDialog::Accepted));
        const std::vector<DecisioneScorrimento> decise = d.decisioni();
        QCOMPARE(decise.size(), 1u);
        QCOMPARE(decise[0].op, QStringLiteral("togli_barcode"));
        // Entry 2 has the same text but would give COL_BARCODE; the slot proves that the right
        // member was used.
        QCOMPARE(decise[0].slot, COL_BARCODE_2);
        // Compares addresses: the decision points to the record in record_, not to a copy.
        QCOMPARE(decise[0].rec, rec(1));
        QCOMPARE(decise[0].barcode, QStringLiteral("8001234567897"));
    }

    void barcode_con_avviso_e_regolare_mantenuto() {
        SchedaScorrimento non_valido = singola("barcode_non_valido", "barcode", 1);
        // colonna names the cell the decision will write, and valore is the code the field opens
        // with.
        non_valido.colonna = COL_BARCODE;
        non_valido.valore = QStringLiteral("12345");
        SchedaScorrimento mancante = singola("barcode_mancante", "barcode", 0);
        // No valore here, so this card opens with an empty field and no notice.
        mancante.colonna = COL_BARCODE_2;
        DialogoScorrimento d(nullptr, {non_valido, mancante});
        d.show();
        // The prefilled code shows its reason at once; an EAN clears it.
        QCOMPARE(d.campo->text(), QStringLiteral("12345"));
        // A notice, not an error: the code has 5 digits but may still be saved, as the Enter
        // further down shows.
        QCOMPARE(d.lbl_avviso->text(),
                 QStringLiteral("lunghezza insolita (5 cifre). Puoi salvarlo lo stesso."));
        QCOMPARE(d.lbl_campo->text(), QStringLiteral("Codice a barre"));
        scrivi(d, QStringLiteral("8001234567897"));
        QVERIFY(d.lbl_avviso->text().isEmpty());
        scrivi(d, QStringLiteral("12345"));
        invio(d);
        QCOMPARE(d.indice(), 1u);
        // The empty card: its field is empty, Enter asks for a code.
        QVERIFY(d.campo->text().isEmpty());
        QVERIFY(d.lbl_avviso->text().isEmpty());
        // Unlike an odd code, an empty field is refused: the card stays and asks for a code or
        // "Salta".
        invio(d);
        QCOMPARE(d.lbl_errore->text(), QStringLiteral("Scrivi il codice oppure premi Salta."));
        clic(d.btn_indietro);
        // Marked regular, shown again, confirmed empty: still regular.
        clic(d.btn_regolare);
        clic(d.btn_indietro);
        QCOMPARE(d.lbl_avviso->text(), QStringLiteral("Segnato come regolare."));
        d.campo->clear();
        // An empty field would be refused on an undecided card. Here the mark already stored
        // counts as the answer, so the dialog moves on and keeps it.
        clic(d.btn_ok);
        clic(d.btn_indietro);
        QCOMPARE(d.lbl_avviso->text(), QStringLiteral("Segnato come regolare."));
        // Typing a value replaces it.
        scrivi(d, QStringLiteral("8001234567897"));
        invio(d);
        // Skips the second and last card, which closes the dialog and adds no decision.
        clic(d.btn_salta);
        QCOMPARE(d.result(), static_cast<int>(QDialog::Accepted));
        const std::vector<DecisioneScorrimento> decise = d.decisioni();
        // The typed barcode has taken the place of the "regolare" mark; the two do not add up.
        QCOMPARE(decise.size(), 1u);
        QCOMPARE(decise[0].op, QStringLiteral("cella"));
        // The value is flagged as text, so that a barcode is not written as a number.
        QVERIFY(decise[0].testo);
        QVERIFY(decise[0].valore == Valore("8001234567897"));
    }

    void reparto_espositore_e_descrizione() {
        SchedaScorrimento espositore = singola("espositore", "espositore", 3);
        // prima and dopo are the wording now and the wording proposed; the card compares them and
        // has no text field to fill.
        espositore.prima = QStringLiteral("Scatola espositore vuoto");
        espositore.dopo = QStringLiteral("Scatola vuoto");
        DialogoScorrimento d(nullptr, {singola("reparto", "reparto", 0), espositore,
                                       singola("descrizione", "descrizione", 2)});
        d.show();
        QCOMPARE(d.lbl_campo->text(), QStringLiteral("Reparto"));
        QStringList reparti = testi_menu(d.menu);
        // The first entry is a prompt, not a department, so confirming it must be refused.
        QCOMPARE(reparti.front(), QStringLiteral("Scegli..."));
        QVERIFY(reparti.contains(QStringLiteral("AN22 · Alimentari 22%")));
        clic(d.btn_ok);
        QCOMPARE(d.lbl_errore->text(), QStringLiteral("Scegli un reparto oppure premi Salta."));
        // The label stands for the code AN22, and the decision also carries that department's
        // category, AN.
        scegli(d.menu, QStringLiteral("AN22 · Alimentari 22%"));
        clic(d.btn_ok);
        // The wording card shows the comparison; "Lascia così" decides nothing.
        QVERIFY(d.lbl_confronto->isVisible());
        QCOMPARE(d.lbl_confronto->text(),
                 QStringLiteral("Scatola espositore vuoto  →  Scatola vuoto"));
        // The neutral entry comes first and is preselected, so a plain "Avanti" changes nothing.
        QCOMPARE(testi_menu(d.menu), QStringList({"Lascia così", "Correggi"}));
        clic(d.btn_ok);
        // The description card: barcode and supplier code always shown.
        QVERIFY(d.valori_pannello[4]->isVisible());
        // P3 has no barcode, yet the row stays with a dash, where the promo card hid it.
        QCOMPARE(d.valori_pannello[4]->text(), QStringLiteral("—"));
        QCOMPARE(d.valori_pannello[5]->text(), QStringLiteral("F-9"));
        QCOMPARE(d.valori_pannello[0]->text(), QStringLiteral("—"));
        // A single letter is not accepted as a description, and the message is the one that asks
        // for a text.
        scrivi(d, QStringLiteral("A"));
        invio(d);
        QCOMPARE(d.lbl_errore->text(), QStringLiteral("Scrivi la descrizione oppure premi Salta."));
        // "Da eliminare" on a single card stores the mark, shown again as a notice.
        clic(d.btn_elimina);
        // "Da eliminare" on the last card ends the dialog without checking the field, which still
        // holds the refused "A".
        QCOMPARE(d.result(), static_cast<int>(QDialog::Accepted));
        const std::vector<DecisioneScorrimento> decise = d.decisioni();
        // Three cards, two decisions: "Lascia così" gave none, so the deletion follows the
        // department directly.
        QCOMPARE(decise.size(), 2u);
        QCOMPARE(decise[0].op, QStringLiteral("reparto"));
        QVERIFY(decise[0].valore == Valore("AN22"));
        QVERIFY(decise[0].categoria == QStringLiteral("AN"));
        QCOMPARE(decise[1].op, QStringLiteral("elimina"));
        QCOMPARE(decise[1].rec, rec(2));
        // mostra shows a card again from its stored decision, and this works after the dialog has
        // been accepted too.
        d.mostra(2);
        QCOMPARE(d.lbl_avviso->text(), QStringLiteral("Segnato da eliminare."));
        // Back on the wording card: "Correggi" chosen stores the fix.
        d.mostra(1);
        // Earlier this card was left as it was. The new choice must be stored, and showing the
        // card once more proves it is read back from there.
        scegli(d.menu, QStringLiteral("Correggi"));
        clic(d.btn_ok);
        d.mostra(1);
        QCOMPARE(d.menu->currentText(), QStringLiteral("Correggi"));
    }

    // Leaving the dialog must give Rejected both with "Annulla", even with a value typed, and with
    // the window's own close.
    void annulla_e_chiusura() {
        DialogoScorrimento d(nullptr, {singola("promo", "promo", 0)});
        d.show();
        scrivi(d, QStringLiteral("3"));
        clic(d.btn_annulla);
        QCOMPARE(d.result(), static_cast<int>(QDialog::Rejected));
        // A second dialog, because the first already holds a result and could not show what
        // close() sets.
        DialogoScorrimento e(nullptr, {singola("promo", "promo", 0)});
        e.show();
        e.close();
        QCOMPARE(e.result(), static_cast<int>(QDialog::Rejected));
    }
};

QTEST_MAIN(TestDialogoScorrimento)
#include "test_dialogo_scorrimento.moc"
