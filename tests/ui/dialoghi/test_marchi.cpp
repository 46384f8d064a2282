/*
 * Covers the prompt for a new tag value, the dialog that picks which values to import, and the one
 * that settles repeated barcodes. The picking dialog starts from counts per value and two sets of
 * keys, and the tests follow its ticks through the table, the counter text and selezione(). For
 * barcodes the path is longer: the reading is grouped, the dialog turns each group into radio
 * buttons, and its choices go back into the function that drops the losing products. Dialogs are
 * run with exec() after the button press has been queued.
 */
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "importazione/smart_logica.h"
#include "supporto/modali.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/marchi.h"
#include "ui/dialoghi/nuovo_marchio.h"
#include "ui/tema/gestore_tema.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

ProdottoPDF prodotto(const QString& desc, const QString& barcode, double prezzo, int pagina) {
    ProdottoPDF p;
    p.desc = desc;
    p.barcode = barcode;
    p.prezzo = prezzo;
    p.pagina = pagina;
    return p;
}

// Reads the model and not the painted cells, so the result does not depend on the window's size or
// scrolling.
QStringList colonna(const TabellaDati* t, int c) {
    QStringList testi;
    for (int r = 0; r < t->modello->rowCount(); ++r) {
        testi << t->modello->testo(r, c);
    }
    return testi;
}

} // namespace

class TestMarchi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dati_.isValid());
        imposta_cartella_dati(dati_.path());
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }
    void cleanup() {
        // Counts the reactions still waiting for a window; anything above zero means a box the
        // test expected never opened.
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The surrounding spaces are removed, so "  Acme  " comes back as "Acme". An answer of spaces
    // only and a cancelled prompt both give an empty text, so the caller cannot tell them apart
    // and has one case to handle.
    void ilPromptTogliGliSpaziENonRicorda() {
        struct Caso {
            std::optional<QString> risposta; // nothing: cancelled
            QString atteso;
        } casi[] = {{QStringLiteral("  Acme  "), QStringLiteral("Acme")},
                    {QStringLiteral("   "), QString()},
                    {std::nullopt, QString()}};
        for (const auto& c : casi) {
            // Capturing c by reference works because the prompt blocks: the callback runs inside
            // chiedi_nuovo_marchio(), within the same turn of the loop. A failed check in here
            // returns from the lambda only, not from the test.
            quando_modale([&c](QWidget* modale) {
                auto* prompt = qobject_cast<QInputDialog*>(modale);
                QVERIFY(prompt != nullptr);
                QCOMPARE(prompt->windowTitle(), QStringLiteral("Nuovo valore per Tag 1"));
                QCOMPARE(prompt->labelText(), QStringLiteral("Nuovo valore per Tag 1:"));
                QVERIFY(prompt->textValue().isEmpty());
                if (c.risposta) {
                    prompt->setTextValue(*c.risposta);
                    prompt->accept();
                } else {
                    prompt->reject();
                }
            });
            QCOMPARE(chiedi_nuovo_marchio(nullptr), c.atteso);
        }
        // The value goes back to the caller and nowhere else; storing it is not the prompt's job.
        QVERIFY(config()->find("marchi_creati") == config()->end());
    }

    void comboLargaAlmeno240() {
        // The combo is created without a parent, so the test owns it and has to delete it.
        std::unique_ptr<Tendina> t(combo({"Scegli...", "Acme"}));
        QCOMPARE(t->count(), 2);
        QCOMPARE(t->itemText(1), QStringLiteral("Acme"));
        QVERIFY(t->minimumWidth() >= 240);
    }

    void conteggiRicercaESelezioneTotale() {
        const std::vector<ConteggioMarchio> conteggi{{"bio", "Bio", 2}, {"acme", "Acme", 3}};
        // The first set holds the keys ticked at the start, the second the keys already known.
        // Both use the key "acme", not the display name "Acme".
        QPointer<DialogoMarchi> d =
            new DialogoMarchi(nullptr, "Tag 1 da importare", conteggi, {"acme"}, {"acme"});
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d, ATTESA_MASSIMA_MS));
        QCOMPARE(d->windowTitle(), QStringLiteral("Tag 1 da importare"));
        QCOMPARE(d->btn_ok->text(), QStringLiteral("Applica"));
        QCOMPARE(d->aiuto->text(), QStringLiteral("Clicca sul quadratino per includere o escludere "
                                                  "un valore di Tag 1. Si importano solo quelli "
                                                  "con ☑."));
        // The counts were passed with Bio first, but the table shows Acme first. Row 0 is
        // therefore Acme in the checks below.
        QCOMPARE(colonna(d->tabella, 0), (QStringList{"Acme", "Bio"}));
        QCOMPARE(colonna(d->tabella, 1), (QStringList{"3", "2"}));
        QCOMPARE(colonna(d->tabella, 2), (QStringList{"✔ già presente", "nuova"}));
        // Products are summed over the ticked values: 3 for Acme, out of 3 + 2 = 5.
        QCOMPARE(d->conteggio->text(), QStringLiteral("Scelti 1 su 2  ·  3 prodotti su 5"));
        QVERIFY(!d->tutti->isChecked());

        // A search that hides "Bio", then "Seleziona tutto": hidden rows are ticked too.
        QTest::keyClicks(d->cerca, QStringLiteral(" acm "));
        // The search ignores case and the spaces around the text, so " acm " still finds "Acme".
        QCOMPARE(d->tabella->righe_visibili(), std::vector<int>{0});
        QTest::mouseClick(d->tutti, Qt::LeftButton);
        QCOMPARE(d->selezione(), (QSet<QString>{"acme", "bio"}));
        QCOMPARE(d->conteggio->text(), QStringLiteral("Scelti 2 su 2  ·  5 prodotti su 5"));

        // Unticking one row by hand does not touch "Seleziona tutto".
        d->tabella->modello->imposta_spunta(0, false);
        // Row 0 was worth 3 products, so only Bio's 2 remain out of 5.
        QCOMPARE(d->conteggio->text(), QStringLiteral("Scelti 1 su 2  ·  2 prodotti su 5"));
        QVERIFY(d->tutti->isChecked());

        QTest::mouseClick(d->btn_solo_master, Qt::LeftButton);
        // At this point Acme is unticked and Bio ticked but hidden by the search, so the button
        // has to change both rows, the hidden one included.
        QCOMPARE(d->selezione(), QSet<QString>{"acme"});
        premi_su_modale(QStringLiteral("Applica"));
        QCOMPARE(d->exec(), int(QDialog::Accepted));
        QCOMPARE(d->selezione(), QSet<QString>{"acme"});
    }

    void soloQuelliCheHoGiaSenzaNotiTogliTutto() {
        const std::vector<ConteggioMarchio> conteggi{{"acme", "Acme", 3},
                                                     {"", "(senza marchio)", 1}};
        // Every value starts ticked and no value is known. The last argument replaces the standard
        // help text.
        QPointer<DialogoMarchi> d =
            new DialogoMarchi(nullptr, "Quali Tag 1 importare", conteggi, {"acme", ""}, {},
                              QStringLiteral("Spunta i Tag 1 da non aggiungere."));
        // "Seleziona tutto" starts ticked when all the rows do; in the previous test, with one of
        // two ticked, it started clear.
        QVERIFY(d->tutti->isChecked());
        QCOMPARE(d->aiuto->text(), QStringLiteral("Spunta i Tag 1 da non aggiungere."));
        QCOMPARE(d->selezione(), (QSet<QString>{"acme", ""}));
        // Keeps only known values, and as there are none, the selection becomes empty instead of
        // staying as it was.
        d->solo_master();
        QVERIFY(d->selezione().isEmpty());
        QCOMPARE(d->conteggio->text(), QStringLiteral("Scelti 0 su 2  ·  0 prodotti su 4"));
        premi_su_modale(QStringLiteral("Annulla"));
        QCOMPARE(d->exec(), int(QDialog::Rejected));
    }

    void senzaValoriStatoVuoto() {
        QPointer<DialogoMarchi> d = new DialogoMarchi(nullptr, "Tag 1", {}, {}, {});
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d, ATTESA_MASSIMA_MS));
        // isVisible() is true only if the parent windows are shown as well, hence the wait for the
        // dialog above.
        QVERIFY(d->tabella->vuoto->isVisible());
        QCOMPARE(d->tabella->vuoto->titolo->text(), QStringLiteral("Nessun valore"));
        // With no rows at all, the box stays clear: an empty table does not count as fully
        // selected.
        QVERIFY(!d->tutti->isChecked());
        QCOMPARE(d->conteggio->text(), QStringLiteral("Scelti 0 su 0  ·  0 prodotti su 0"));
        QVERIFY(d->selezione().isEmpty());
        delete d;
    }

    // The groups hold positions in the reading's list: the first of each is kept unless the
    // user clicks another, and the reading then loses exactly the others.
    void barcodeRipetutiPerPosizione() {
        // The positions are what matter: barcode 8001 is at 0, 2 and 3, and 8002 at 1 and 4. The
        // groups interleave, so mixing up a position within a group with one in the list would
        // show.
        RisultatoLetturaPDF lettura;
        lettura.prodotti = {prodotto("Crema A", "8001", 9.9, 1), prodotto("Olio", "8002", 5, 1),
                            prodotto("Crema B", "8001", 9.9, 2), prodotto("Crema C", "8001", 10, 3),
                            prodotto("Olio bis", "8002", 5.5, 4)};
        const auto gruppi = barcode_doppi_pdf(lettura);
        QCOMPARE(gruppi.size(), std::size_t{2});

        QPointer<DialogoBarcodeRipetuti> d =
            new DialogoBarcodeRipetuti(nullptr, gruppi, lettura.prodotti);
        QCOMPARE(d->windowTitle(), QStringLiteral("Barcode ripetuti"));
        QCOMPARE(d->btn_ok->text(), QStringLiteral("Tieni questi"));
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d, ATTESA_MASSIMA_MS));
        const auto sezioni = d->findChildren<SchedaSezione*>();
        QCOMPARE(sezioni.size(), 2);
        QCOMPARE(sezioni[0]->titolo->text(), QStringLiteral("Barcode 8001"));
        const auto pulsanti = d->gruppi_pulsanti[0]->buttons();
        QCOMPARE(pulsanti.size(), 3);
        // Button 1 of the first group stands for list position 2, the second product with barcode
        // 8001, and not for position 1, which is "Olio".
        QCOMPARE(pulsanti[1]->text(), etichetta_prodotto_pdf(lettura.prodotti[2]));
        QCOMPARE(pulsanti[1]->text(), QStringLiteral("Crema B  ·  9,90 €  ·  pagina 2"));

        // Picks the second product of group 8002, at position 4. The first group is not touched,
        // so it must report its default, position 0.
        QTest::mouseClick(d->gruppi_pulsanti[1]->buttons()[1], Qt::LeftButton);
        premi_su_modale(QStringLiteral("Tieni questi"));
        QCOMPARE(d->exec(), int(QDialog::Accepted));
        const ScelteBarcodePDF scelti = d->scelti();
        QCOMPARE(scelti, (ScelteBarcodePDF{{"8001", 0}, {"8002", 4}}));

        // With 0 and 4 kept, positions 1, 2 and 3 are dropped and the two survivors stay in
        // reading order.
        const RisultatoLetturaPDF risolta = risolvi_barcode_doppi_pdf(lettura, scelti);
        QStringList nomi;
        for (const ProdottoPDF& p : risolta.prodotti) {
            nomi << p.desc;
        }
        QCOMPARE(nomi, (QStringList{"Crema A", "Olio bis"}));
    }

private:
    QTemporaryDir dati_;
};

QTEST_MAIN(TestMarchi)
#include "test_marchi.moc"
