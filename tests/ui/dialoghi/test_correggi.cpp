/*
 * Checks the two correction dialogs against a LogicaSmart rebuilt before each test from one
 * analysis with two new products and two price changes. A test opens a dialog on one entry, types
 * into its fields, presses a button and reads the entry back from the logic, so both the shown
 * texts and the stored values are covered. A modal box blocks its caller, so the reaction to it
 * must be queued before the click or exec() that opens it. After each test, cleanup() fails if a
 * queued reaction was left unused or a modal window is still open.
 */
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "importazione/smart_logica.h"
#include "supporto/modali.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/dialoghi/correggi.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/tema/gestore_tema.h"

#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

namespace {

// Keeps the dependent fields in step: the price goes into both prezzo and prezzo_file,
// senza_prezzo is true exactly when no price is given, and the code comes from the index, so index
// 1 gives "ST1".
NuovoProdottoSmart nuovo(int idx, const QString& desc, const QString& barcode,
                         std::optional<double> prezzo, const QString& iva) {
    NuovoProdottoSmart p;
    p.idx = idx;
    p.desc = desc;
    p.barcode = barcode;
    p.sku = QStringLiteral("ST%1").arg(idx);
    p.prezzo = prezzo;
    p.prezzo_file = prezzo;
    p.senza_prezzo = !prezzo;
    p.iva = iva;
    p.marchio = QStringLiteral("Acme");
    return p;
}

// The caption texts of a form, top to bottom.
QStringList didascalie(QWidget* dialogo) {
    QStringList testi;
    for (Etichetta* e : dialogo->findChildren<Etichetta*>()) {
        // Captions are told from other labels by their "ruolo" property. The list follows the
        // widget tree, so the expected lists rely on the captions being created in the order in
        // which they appear.
        if (e->property("ruolo").toString() == QStringLiteral("secondario")) {
            testi << e->text();
        }
    }
    return testi;
}

// What the next warning box showed, then it is closed with "OK".
struct Avviso {
    QString titolo;
    QString testo;
};
// Must be called before the action that opens the warning. The lambda holds its own share of the
// Avviso, so the object lives until the callback has run, whatever the caller does. If another
// kind of window appears, the strings stay empty and the caller's comparison fails, but an "OK"
// button is still pressed so that the test is not left blocked.
void leggi_avviso(std::shared_ptr<Avviso> visto) {
    quando_modale([visto](QWidget* modale) {
        if (auto* box = qobject_cast<DialogoMessaggio*>(modale)) {
            visto->titolo = box->etichetta_titolo->text();
            visto->testo = box->etichetta_testo->text();
        }
        if (QPushButton* p = pulsante_con_testo(modale, QStringLiteral("OK"))) {
            QTest::mouseClick(p, Qt::LeftButton);
        }
    });
}

} // namespace

class TestCorreggi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dati_.isValid());
        // The data folder is redirected before the theme is set and before any dialog exists, so
        // that what follows runs against the temporary folder.
        imposta_cartella_dati(dati_.path());
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }
    // Builds fresh logic for each test, so an edit made by one cannot reach the next. The first
    // entry of each kind has a gap, no price for product 1 and no current price for variation 0,
    // while the second has both. The VAT values are in two notations, a fraction and a percentage,
    // which the dialog must show alike.
    void init() {
        AnalisiSmart a;
        a.ok = true;
        a.modo = QStringLiteral("misto");
        a.nuovi_prodotti = {nuovo(1, "Crema mani", "", std::nullopt, "0.22"),
                            nuovo(2, "Olio", "8001234567890", 3.11, "10%")};
        a.variazioni = {VariazionePrezzo{"8009", "", std::nullopt, 3.11, {}, {}, {}},
                        VariazionePrezzo{"8010", "Sapone", 2.0, 2.5, {}, {}, {}}};
        logica_ = std::make_unique<LogicaSmart>();
        logica_->azzera(QStringLiteral("listino.xlsx"));
        QVERIFY(logica_->applica_analisi(a));
    }
    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        // Delivers pending deleteLater() calls now, so that a widget closed in one test is gone
        // before the next one starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Pins how stored values become editable text. A price gets a decimal comma and two digits,
    // and text that is not a number gives an empty field. VAT reads 0.22 as a fraction and shows
    // "22", but leaves 3.11 as "3.11"; a percent sign is dropped, so "22%" gives "22" for VAT and
    // nothing for the price. Unreadable VAT text such as "abc" is kept, so the user can see and
    // correct it.
    void testiPerLaModifica() {
        const struct {
            Valore valore;
            QString prezzo;
            QString iva;
        } casi[] = {
            {Valore(), "", ""},
            {Valore(QStringLiteral("  ")), "", ""},
            {Valore(3.11), "3,11", "3.11"},
            {Valore(0.22), "0,22", "22"},
            {Valore(0.04), "0,04", "4"},
            {Valore(QStringLiteral("22%")), "", "22"},
            {Valore(QStringLiteral("22,00")), "22,00", "22"},
            {Valore(QStringLiteral("abc")), "", "abc"},
            {Valore(std::int64_t{1250}), "1250,00", "1250"},
        };
        for (const auto& c : casi) {
            QCOMPARE(testo_prezzo(c.valore), c.prezzo);
            QCOMPARE(normalizza_iva_campo(c.valore), c.iva);
        }
        // The overload for an optional price follows the same format, with no value giving an
        // empty text.
        QCOMPARE(testo_prezzo(std::optional<double>()), QString());
        QCOMPARE(testo_prezzo(std::optional<double>(1.5)), QStringLiteral("1,50"));
    }

    // A product without price opens with an empty "Prezzo" and keeps no price when saved so;
    // the VAT fraction reads as a percentage.
    void nuovoSenzaPrezzoSalvaVuoto() {
        QPointer<DialogoCorreggiNuovo> d =
            new DialogoCorreggiNuovo(nullptr, *logica_, *logica_->prodotto_per_idx(1));
        QCOMPARE(d->windowTitle(), QStringLiteral("Modifica prodotto"));
        QCOMPARE(d->size(), QSize(480, 520));
        QCOMPARE(d->btn_ok->text(), QStringLiteral("Salva"));
        QCOMPARE(d->btn_annulla->text(), QStringLiteral("Annulla"));
        // The last caption is taken from the settings function, not written out, because the name
        // of that tag is configurable.
        QCOMPARE(didascalie(d), (QStringList{"Descrizione", "Barcode", "Codice fornitore", "Prezzo",
                                             "IVA", etichetta_tag_impostazione(1)}));
        const QList<CampoTesto*> campi{d->campo_desc,   d->campo_barcode, d->campo_sku,
                                       d->campo_prezzo, d->campo_iva,     d->campo_marchio};
        QStringList testi;
        QStringList segnaposti;
        for (CampoTesto* c : campi) {
            testi << c->text();
            segnaposti << c->placeholderText();
        }
        QCOMPARE(testi, (QStringList{"Crema mani", "", "ST1", "", "22", "Acme"}));
        QCOMPARE(segnaposti, (QStringList{"", "8032454000864", "ST00062", "3,11", "10", ""}));

        d->campo_desc->setText(QStringLiteral("Crema mani bio"));
        // Queued first because exec() does not return until the dialog is closed.
        premi_su_modale(QStringLiteral("Salva"));
        QCOMPARE(d->exec(), int(QDialog::Accepted));
        const NuovoProdottoSmart* p = logica_->prodotto_per_idx(1);
        QCOMPARE(p->desc, QStringLiteral("Crema mani bio"));
        QVERIFY(!p->prezzo.has_value());
    }

    // The import's refusal shows under "Controlla i dati"; the dialog stays open with the
    // texts as typed and the product is untouched until a save succeeds.
    void barcodeNonValidoTieneAperto() {
        QPointer<DialogoCorreggiNuovo> d =
            new DialogoCorreggiNuovo(nullptr, *logica_, *logica_->prodotto_per_idx(2));
        QCOMPARE(d->campo_prezzo->text(), QStringLiteral("3,11"));
        QCOMPARE(d->campo_iva->text(), QStringLiteral("10"));
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d, ATTESA_MASSIMA_MS));
        // Three digits match none of the accepted lengths, so the save is refused. The price typed
        // next is valid but has spaces around it, which shows later whether the field was
        // rewritten.
        d->campo_barcode->setText(QStringLiteral("123"));
        d->campo_prezzo->setText(QStringLiteral(" 4,20 "));
        auto visto = std::make_shared<Avviso>();
        leggi_avviso(visto);
        QTest::mouseClick(d->btn_ok, Qt::LeftButton);
        // The warning ran inside the click; the dialog is the modal one again.
        QCOMPARE(QApplication::activeModalWidget(), d.data());
        QCOMPARE(visto->titolo, QStringLiteral("Controlla i dati"));
        QCOMPARE(visto->testo, QStringLiteral("Il barcode non è valido. Servono 8, 12, 13 o 14 "
                                              "cifre, con la cifra di controllo."));
        QVERIFY(d->isVisible());
        QCOMPARE(d->campo_barcode->text(), QStringLiteral("123"));
        QCOMPARE(d->campo_prezzo->text(), QStringLiteral(" 4,20 "));
        // This pointer is read again after the successful save below, so the save has to change
        // the product in place and not replace it.
        const NuovoProdottoSmart* p = logica_->prodotto_per_idx(2);
        QCOMPARE(p->barcode, QStringLiteral("8001234567890"));
        QCOMPARE(p->prezzo, std::optional<double>(3.11));

        // A good barcode: the same texts, untrimmed, now pass.
        d->campo_barcode->setText(QStringLiteral("8001234567880"));
        // Calls the save directly; no value returned means success. The new barcode has a correct
        // check digit: 28 from the odd positions plus 3 times 24 from the even ones makes 100, so
        // the last digit must be 0. The price " 4,20 " is stored as 4.2.
        QVERIFY(!d->salva().has_value());
        QCOMPARE(p->barcode, QStringLiteral("8001234567880"));
        QCOMPARE(p->prezzo, std::optional<double>(4.2));
        // The dialog is still the active modal window here, so it has to be closed before
        // cleanup() waits for none to be left.
        d->reject();
        delete d;
    }

    // The description is edited before cancelling, so a dialog that wrote its fields on every way
    // of closing would fail here.
    void annullaNonCambiaNulla() {
        QPointer<DialogoCorreggiNuovo> d =
            new DialogoCorreggiNuovo(nullptr, *logica_, *logica_->prodotto_per_idx(2));
        d->campo_desc->setText(QStringLiteral("Altro"));
        premi_su_modale(QStringLiteral("Annulla"));
        QCOMPARE(d->exec(), int(QDialog::Rejected));
        QCOMPARE(logica_->prodotto_per_idx(2)->desc, QStringLiteral("Olio"));
    }

    // Without a description the code is the heading; without a current price a dash.
    void prezzoIntestazioneEPrezzoAttuale() {
        // Each dialog takes a position along with the entry itself. With this data the visible
        // positions match those in a.variazioni, which is why the checks below can read
        // variazioni[1] for the second dialog.
        const auto visibili = logica_->prezzi_visibili();
        QPointer<DialogoCorreggiPrezzo> d =
            new DialogoCorreggiPrezzo(nullptr, *logica_, 0, *visibili[0]);
        QCOMPARE(d->windowTitle(), QStringLiteral("Modifica prezzo"));
        QCOMPARE(d->size(), QSize(440, 280));
        QCOMPARE(d->intestazione->text(), QStringLiteral("8009"));
        QVERIFY(d->intestazione->wordWrap());
        QCOMPARE(d->prezzo_attuale->text(), QStringLiteral("Prezzo attuale: —"));
        QCOMPARE(didascalie(d), (QStringList{"Prezzo attuale: —", "Nuovo prezzo"}));
        QCOMPARE(d->campo_prezzo->text(), QStringLiteral("3,11"));
        QCOMPARE(d->campo_prezzo->placeholderText(), QStringLiteral("3,11"));
        delete d;

        d = new DialogoCorreggiPrezzo(nullptr, *logica_, 1, *visibili[1]);
        QCOMPARE(d->intestazione->text(), QStringLiteral("Sapone"));
        QCOMPARE(d->prezzo_attuale->text(), QStringLiteral("Prezzo attuale: 2,00 €"));
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d, ATTESA_MASSIMA_MS));
        // Text that is not a number must be refused with a warning, leaving the stored 2.5 alone;
        // the same open dialog then accepts "2,90".
        d->campo_prezzo->setText(QStringLiteral("zero"));
        auto visto = std::make_shared<Avviso>();
        leggi_avviso(visto);
        QTest::mouseClick(d->btn_ok, Qt::LeftButton);
        // The warning ran inside the click; the dialog is the modal one again.
        QCOMPARE(QApplication::activeModalWidget(), d.data());
        QCOMPARE(visto->titolo, QStringLiteral("Controlla i dati"));
        QVERIFY(!visto->testo.isEmpty());
        QVERIFY(d->isVisible());
        QCOMPARE(logica_->a.variazioni[1].nuovo, 2.5);

        d->campo_prezzo->setText(QStringLiteral("2,90"));
        QTest::mouseClick(d->btn_ok, Qt::LeftButton);
        QVERIFY(
            attendi_che([&] { return d == nullptr || !d->isVisible(); }, "the dialog to close"));
        // The result is read after closing, so the dialog object must outlive its window; the test
        // deletes it afterwards.
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(logica_->a.variazioni[1].nuovo, 2.9);
        delete d;
    }

private:
    // Removes the folder from disk when the test object is destroyed, so it lasts for all the
    // tests.
    QTemporaryDir dati_;
    // Dialogs are given a reference to this object and init() replaces it, so no dialog may be
    // used beyond the test that made it.
    std::unique_ptr<LogicaSmart> logica_;
};

QTEST_MAIN(TestCorreggi)
#include "test_correggi.moc"
