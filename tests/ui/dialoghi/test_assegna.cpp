/*
 * Drives the dialog that assigns VAT, category, department and Tag 1 value to products one card at
 * a time. Each test builds cards asking for some of those fields, changes the menus as a user
 * would, and checks the current card, the messages and the saved assignments. A choice that fills
 * the last missing field saves the card and opens the next, which starts from the remembered
 * choices and therefore waits for a confirmation. The lists of values and the settings are shared
 * by the whole process, so they live in a temporary folder and are reset before each test.
 */
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "supporto/anagrafiche_prova.h"
#include "supporto/modali.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/dialoghi/assegna.h"
#include "ui/tema/gestore_tema.h"

#include <QInputDialog>
#include <QPointer>
#include <QTemporaryDir>

namespace {

// `campi` decides which menus the card shows. Fields not set here stay empty, which is why
// `formato` appears as a dash.
SchedaAssegnazione scheda(int idx, const QStringList& campi, const QString& categoria = {}) {
    SchedaAssegnazione s;
    s.idx = idx;
    s.desc = QStringLiteral("Prodotto %1").arg(idx);
    s.prezzo = QStringLiteral("12,50 €");
    s.barcode = QStringLiteral("8001234567897");
    s.campi = campi;
    s.categoria = categoria;
    return s;
}

// The dialog has no parent, so tests that do not run it to its end delete it themselves. They hold
// it in a `QPointer`, which turns null if the dialog goes away on its own.
DialogoAssegna* dialogo(std::vector<SchedaAssegnazione> schede) {
    return new DialogoAssegna(nullptr, std::move(schede),
                              std::make_shared<const Anagrafiche>(negozio_prova()));
}

QStringList voci(const QComboBox* c) {
    QStringList v;
    for (int i = 0; i < c->count(); ++i) {
        v << c->itemText(i);
    }
    return v;
}

// Answers the next text prompt with `testo` (cancels it when nothing is given).
void rispondi_prompt(const std::optional<QString>& testo) {
    // Has to be registered before the menu is changed, because the prompt is modal and blocks
    // inside that change. `testo` is captured by copy, since the handler runs after this function
    // has returned.
    quando_modale([testo](QWidget* modale) {
        auto* prompt = qobject_cast<QInputDialog*>(modale);
        QVERIFY(prompt != nullptr);
        QCOMPARE(prompt->windowTitle(), QStringLiteral("Nuovo valore per Tag 1"));
        QCOMPARE(prompt->labelText(), QStringLiteral("Nuovo valore per Tag 1:"));
        if (testo) {
            prompt->setTextValue(*testo);
            prompt->accept();
        } else {
            prompt->reject();
        }
    });
}

const QString IVA = CAMPO_IVA;
const QString CAT = CAMPO_CATEGORIA;
const QString REP = CAMPO_REPARTO;
const QString MAR = CAMPO_MARCHIO;

} // namespace

class TestAssegna : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dati_.isValid());
        // Redirects the data folder before any test runs, because one of them adds a value to the
        // settings.
        imposta_cartella_dati(dati_.path());
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }
    void init() {
        // Undoes what the test before it left in the shared data, then sets the two Tag 1 values
        // that the expected menus count on.
        ripristina_stato_condiviso();
        modifica_dati_master([](DatiMaster& d) { d.marchi_esistenti = {"Acme", "Bio"}; });
    }
    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void unaSchedaFineSubitoESoloIMenuChiesti() {
        QPointer<DialogoAssegna> d = dialogo({scheda(4, {IVA, CAT, MAR})});
        QCOMPARE(d->windowTitle(), QStringLiteral("Assegna a ogni prodotto"));
        QCOMPARE(d->progresso->text(), QStringLiteral("Prodotto 1 di 1"));
        QCOMPARE(d->btn_ok->text(), QStringLiteral("Fine"));
        QVERIFY(!d->btn_indietro->isEnabled());
        QCOMPARE(d->valori.at("formato")->text(), QStringLiteral("—"));
        QCOMPARE(d->valori.at("prezzo")->text(), QStringLiteral("12,50 €"));
        // The dialog is not shown here, so `isVisible` would be false for every row; `isVisibleTo`
        // tells whether the row would appear with the dialog.
        QVERIFY(!d->righe.at(REP)->isVisibleTo(d));
        QVERIFY(d->righe.at(MAR)->isVisibleTo(d));
        QCOMPARE(voci(d->menu.at(IVA)), (QStringList{"Scegli...", "10%", "22%"}));
        QCOMPARE(voci(d->menu.at(MAR)), (QStringList{"Scegli...", NUOVO_MARCHIO, "Acme", "Bio"}));
        QCOMPARE(d->stato->text(), QStringLiteral("Il reparto si ottiene da categoria + IVA."));
        QCOMPARE(d->testi(),
                 (TestiCampi{{IVA, "Scegli..."}, {CAT, "Scegli..."}, {MAR, "Scegli..."}}));
        d->avanti();
        // The missing fields are named together in one message, joined by "e".
        QCOMPARE(d->errore->text(),
                 QStringLiteral("Scegli IVA e categoria e marchio prima di andare avanti."));
        // `Rejected` is also the value a new dialog starts with, so this proves only that it was
        // not accepted.
        QCOMPARE(d->result(), int(QDialog::Rejected));
        delete d;
    }

    // Filling the last missing field moves on; the next card starts from those choices and
    // waits for Enter.
    void riempireLUltimoCampoPassaAllaSchedaDopo() {
        QPointer<DialogoAssegna> d = dialogo({scheda(1, {IVA, CAT}), scheda(2, {IVA, CAT})});
        // VAT is still missing, so this choice alone must not move on.
        d->menu.at(CAT)->setCurrentText("AN · Alimentari");
        QCOMPARE(d->logica.i, 0);
        d->menu.at(IVA)->setCurrentText("22%");
        QCOMPARE(d->logica.i, 1);
        // The saved values are codes taken from the labels: "AN · Alimentari" gives AN, "22%"
        // gives 22, and the pair leads to department AN22. The Tag 1 value was not asked for and
        // stays empty.
        QCOMPARE(d->assegnazioni().at(1), (SceltaProdotto{"AN22", "AN", "", "22"}));
        QCOMPARE(d->progresso->text(), QStringLiteral("Prodotto 2 di 2"));
        QCOMPARE(d->btn_ok->text(), QStringLiteral("Fine"));
        QVERIFY(d->btn_indietro->isEnabled());
        QCOMPARE(d->testi(), (TestiCampi{{IVA, "22%"}, {CAT, "AN · Alimentari"}}));
        QCOMPARE(d->stato->text(), QStringLiteral("Reparto: AN22 · Alimentari 22%"));
        QCOMPARE(d->stato->property("ruolo").toString(), QStringLiteral("verde"));

        // Changing a field that was not missing does not move on.
        d->menu.at(IVA)->setCurrentText("10%");
        QCOMPARE(d->logica.i, 1);
        QCOMPARE(d->stato->text(), QStringLiteral("Reparto: AN1 · Alimentari ridotta"));

        // Queued before `exec()` blocks. Enter confirms the last card and closes the dialog.
        tasto_su_modale(Qt::Key_Return);
        QCOMPARE(d->exec(), int(QDialog::Accepted));
        // The assignment follows the last choice on the card: with 10% the department is AN1, not
        // the AN22 it was preset with.
        QCOMPARE(d->assegnazioni().at(2), (SceltaProdotto{"AN1", "AN", "", "10"}));
    }

    void categoriaEIvaSenzaRepartoNonVannoAvanti() {
        QPointer<DialogoAssegna> d = dialogo({scheda(1, {IVA, CAT}), scheda(2, {IVA, CAT})});
        d->menu.at(CAT)->setCurrentText("AN · Alimentari");
        d->menu.at(IVA)->setCurrentText("22%");
        QCOMPARE(d->logica.i, 1);
        // The test data has no department for category C at 22%, so every field is filled and yet
        // the card cannot be confirmed.
        d->menu.at(CAT)->setCurrentText("C · Cosmesi");
        QCOMPARE(d->stato->text(), QStringLiteral("Questa categoria e IVA non corrispondono a un "
                                                  "reparto di Cassa. Scegline un'altra."));
        QCOMPARE(d->stato->property("ruolo").toString(), QStringLiteral("arancio"));
        QTest::mouseClick(d->btn_ok, Qt::LeftButton);
        QCOMPARE(d->errore->text(),
                 QStringLiteral("Questa categoria e IVA non corrispondono a un reparto di Cassa."));
        QCOMPARE(d->logica.i, 1);

        // Back: this card is not saved, the first shows its own values.
        QTest::mouseClick(d->btn_indietro, Qt::LeftButton);
        QCOMPARE(d->logica.i, 0);
        // Going back drops an invalid card without blocking the move; a complete one is saved
        // instead, as the next test shows.
        QVERIFY(!d->assegnazioni().contains(2));
        QCOMPARE(d->testi(), (TestiCampi{{IVA, "22%"}, {CAT, "AN · Alimentari"}}));
        QVERIFY(d->errore->text().isEmpty());
        QVERIFY(!d->btn_indietro->isEnabled());
        delete d;
    }

    void tornareSuUnaSchedaSalvataMostraISuoiValori() {
        QPointer<DialogoAssegna> d =
            dialogo({scheda(1, {MAR}), scheda(2, {MAR}), scheda(3, {MAR})});
        d->menu.at(MAR)->setCurrentText("Acme");
        QCOMPARE(d->logica.i, 1);
        QCOMPARE(d->testi(), (TestiCampi{{MAR, "Acme"}}));
        // The card was preset to "Acme", so nothing was missing and this change does not advance
        // by itself; `avanti` is needed.
        d->menu.at(MAR)->setCurrentText("Bio");
        d->avanti();
        QCOMPARE(d->logica.i, 2);
        d->indietro(); // the third card is complete (preset "Bio"): saved
        QCOMPARE(d->assegnazioni().at(3).marchio, QStringLiteral("Bio"));
        d->indietro();
        QCOMPARE(d->logica.i, 0);
        // The first card shows its own "Acme", although "Bio" was the last choice remembered.
        QCOMPARE(d->testi(), (TestiCampi{{MAR, "Acme"}}));
        d->reject();
        QCOMPARE(d->result(), int(QDialog::Rejected));
        delete d;
    }

    void repartiSeguonoLaCategoria() {
        // The smart import's card: department, category and Tag 1 value.
        QPointer<DialogoAssegna> d =
            dialogo({scheda(1, {REP, CAT, MAR}), scheda(2, {REP, CAT, MAR})});
        Tendina* reparti = d->menu.at(REP);
        // The placeholder plus five departments: with no category chosen the menu is not narrowed.
        QCOMPARE(reparti->count(), 6);
        QTest::mouseClick(d->btn_ok, Qt::LeftButton);
        QCOMPARE(d->errore->text(), QStringLiteral("Scegli Reparto/IVA e categoria e marchio prima "
                                                   "di andare avanti."));
        // C10 does not belong to the category chosen next, so it disappears from the menu and the
        // choice falls back to the placeholder.
        reparti->setCurrentText("C10 · Cosmesi 10%");
        d->menu.at(CAT)->setCurrentText("AN · Alimentari");
        QCOMPARE(voci(reparti), (QStringList{"Scegli...", "AN1 · Alimentari ridotta",
                                             "AN2 · Alimentari bis", "AN22 · Alimentari 22%"}));
        QCOMPARE(reparti->currentText(), QStringLiteral("Scegli..."));
        reparti->setCurrentText("AN22 · Alimentari 22%");
        // Clearing the category widens the menu again but keeps the department already chosen.
        d->menu.at(CAT)->setCurrentText("Scegli...");
        QCOMPARE(reparti->count(), 6);
        QCOMPARE(reparti->currentText(), QStringLiteral("AN22 · Alimentari 22%"));
        // Narrowing to B removes AN22, so the Tag 1 value chosen next is not the last missing
        // field and the card stays.
        d->menu.at(CAT)->setCurrentText("B · Bevande");
        d->menu.at(MAR)->setCurrentText("Bio");
        QCOMPARE(d->logica.i, 0); // the department is missing again
        reparti->setCurrentText("B22 · Bevande 22%");
        QCOMPARE(d->logica.i, 1);
        // VAT has no menu on this card, so the 22 comes from the chosen department.
        QCOMPARE(d->assegnazioni().at(1), (SceltaProdotto{"B22", "B", "Bio", "22"}));
        // The next card's department menu is that of the remembered category.
        QCOMPARE(voci(reparti), (QStringList{"Scegli...", "B22 · Bevande 22%"}));
        QCOMPARE(reparti->currentText(), QStringLiteral("B22 · Bevande 22%"));
        delete d;
    }

    void nuovoValoreDalPrompt() {
        QPointer<DialogoAssegna> d =
            dialogo({scheda(1, {MAR}), scheda(2, {MAR}), scheda(3, {MAR})});
        // The same menu object serves every card and is refilled on each move, so this pointer
        // stays good throughout the test.
        Tendina* marchi = d->menu.at(MAR);

        // Blanks only: as a cancel, back to "Scegli...".
        rispondi_prompt(QStringLiteral("   "));
        marchi->setCurrentText(NUOVO_MARCHIO);
        QCOMPARE(marchi->currentText(), QStringLiteral("Scegli..."));
        rispondi_prompt(std::nullopt);
        marchi->setCurrentText(NUOVO_MARCHIO);
        QCOMPARE(marchi->currentText(), QStringLiteral("Scegli..."));
        // Neither attempt counted as a choice, so the card did not advance.
        QCOMPARE(d->logica.i, 0);

        // A value the menu holds is selected, not added twice.
        rispondi_prompt(QStringLiteral("Bio "));
        // The trailing space is trimmed before the comparison, so "Bio " matches the existing
        // entry. The field was missing on this first card, so choosing it moves on.
        marchi->setCurrentText(NUOVO_MARCHIO);
        QCOMPARE(d->logica.i, 1);
        QCOMPARE(d->assegnazioni().at(1).marchio, QStringLiteral("Bio"));
        QCOMPARE(voci(marchi), (QStringList{"Scegli...", NUOVO_MARCHIO, "Acme", "Bio"}));

        // A new value: third entry, chosen, remembered for later imports. The card was preset
        // from the first one, so it waits for the confirm button.
        rispondi_prompt(QStringLiteral("  Zeta "));
        marchi->setCurrentText(NUOVO_MARCHIO);
        QCOMPARE(d->logica.i, 1);
        QCOMPARE(voci(marchi), (QStringList{"Scegli...", NUOVO_MARCHIO, "Zeta", "Acme", "Bio"}));
        QCOMPARE(marchi->currentText(), QStringLiteral("Zeta"));
        QVERIFY(dati_master()->marchi_esistenti.contains("Zeta"));
        // The new value goes into the settings as well as the list in memory, trimmed in both.
        QCOMPARE(testo_di_json(config()->at("marchi_creati").back()), QStringLiteral("Zeta"));
        d->avanti();
        QCOMPARE(d->assegnazioni().at(2).marchio, QStringLiteral("Zeta"));
        // The next card offers it among the values in use, once.
        QCOMPARE(voci(marchi), (QStringList{"Scegli...", NUOVO_MARCHIO, "Acme", "Bio", "Zeta"}));
        // Now that it is in the list of values in use, "Zeta" has lost its special third place and
        // sits after "Bio", still preselected.
        QCOMPARE(marchi->currentText(), QStringLiteral("Zeta"));
        delete d;
    }

    void ilValoreProspostoFuoriMenuEntraComeTerzaVoce() {
        modifica_dati_master([](DatiMaster& d) { d.marchi_esistenti = {"Acme"}; });
        QPointer<DialogoAssegna> d = dialogo({scheda(1, {MAR}), scheda(2, {MAR})});
        // Puts into the memory a value that the list does not hold, then redraws the card, as if
        // it had been remembered from an earlier choice.
        d->logica.memoria[MAR] = QStringLiteral("Omega");
        d->mostra();
        QCOMPARE(voci(d->menu.at(MAR)), (QStringList{"Scegli...", NUOVO_MARCHIO, "Omega", "Acme"}));
        QCOMPARE(d->menu.at(MAR)->currentText(), QStringLiteral("Omega"));
        // A proposed value counts as a filled field even when it is outside the list, so the card
        // can be confirmed.
        d->avanti();
        QCOMPARE(d->logica.i, 1);
        d->logica.memoria[MAR] = QStringLiteral("Acme");
        d->mostra();
        // The extra entry belongs to the proposal and not to the menu: once "Acme" is proposed,
        // "Omega" is gone and "Acme" is not repeated.
        QCOMPARE(voci(d->menu.at(MAR)), (QStringList{"Scegli...", NUOVO_MARCHIO, "Acme"}));
        QCOMPARE(d->menu.at(MAR)->currentText(), QStringLiteral("Acme"));
        delete d;
    }

private:
    // Kept as a member so that the data folder exists until the last test has finished.
    QTemporaryDir dati_;
};

QTEST_MAIN(TestAssegna)
#include "test_assegna.moc"
