/*
 * Builds form dialogs and checks their measures, how a check decides whether confirming closes
 * them, how field values are read back and how a whole form grows out of field descriptions.
 * Confirming calls the check, whose outcome lets the form close, keeps it open in silence or keeps
 * it open behind a warning box; cancelling skips the check. A form run with exec is created on the
 * heap and released after its run, while one that is never run lives on the stack or is deleted by
 * the test. Since exec blocks, reactions are armed before it, and those for a second box from
 * inside the first reaction.
 */
#include "supporto/modali.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/dialoghi/modulo.h"
#include "ui/tema/gestore_tema.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Serves both as the check's answer and as the text expected in the box, so the two cannot drift
// apart.
const QString PARENTESI =
    QStringLiteral("Il nome non porta le parentesi: quelle le aggiunge il foglio.");

// Makes a field description from a few values. The column name doubles as the key and, with a
// colon added, as the caption: Natura gives the key Natura and the caption Natura:. The defaults
// describe a field that is in view, unlocked and without choices.
CampoModulo campo(const QString& col, const QString& tipo, Valore valore, bool in_vista = true,
                  const QStringList& scelte = {}, bool bloccato = false) {
    CampoModulo c;
    c.col = col;
    c.chiave = col;
    c.etichetta = col + QLatin1Char(':');
    c.tipo = tipo;
    c.valore = std::move(valore);
    c.in_vista = in_vista;
    c.scelte = scelte;
    c.bloccato = bloccato;
    return c;
}

// The caption labels of a dialog's body, in order.
QStringList didascalie(const QWidget* w) {
    QStringList testi;
    for (const Etichetta* e : w->findChildren<Etichetta*>()) {
        // A caption is recognised by the role that etichetta() gives it, so labels with another
        // role or with none are left out. The search also goes into nested widgets, which is how
        // the caption of a field inside a section is found.
        if (e->property("ruolo").toString() == QLatin1String("secondario")) {
            testi << e->text();
        }
    }
    return testi;
}

} // namespace

class TestModulo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }
    void cleanup() {
        // A reaction left armed means that a dialog the test counted on never opened, so the
        // number cancelled must be zero.
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        // Destroys the forms released by exec, so that the next test starts without them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void misure_e_struttura() {
        QWidget finestra;
        // The form is given this label and not the window, to show that it climbs to the top-level
        // window for its parent.
        auto* dentro = new QLabel(&finestra);
        finestra.show();
        auto* stretto = new DialogoModulo(dentro, QStringLiteral("Marca"), 380);
        QCOMPARE(stretto->parentWidget(), &finestra);
        QCOMPARE(stretto->minimumWidth(), 380);
        // No height was passed, so this is the default; the second form below passes 300 and gets
        // it.
        QCOMPARE(stretto->height(), 420);
        QVERIFY(stretto->isModal());
        QCOMPARE(stretto->windowTitle(), QStringLiteral("Marca"));
        QCOMPARE(stretto->btn_ok->text(), QStringLiteral("Salva"));
        QCOMPARE(stretto->btn_ok->ruolo(), QStringLiteral("primario"));
        QVERIFY(stretto->btn_ok->isDefault());
        QCOMPARE(stretto->btn_annulla->text(), QStringLiteral("Annulla"));
        QCOMPARE(stretto->btn_annulla->ruolo(), QStringLiteral("secondario"));
        QCOMPARE(stretto->corpo->contentsMargins(), QMargins(24, 20, 24, 12));
        QCOMPARE(stretto->corpo->spacing(), 6);
        // The body has to follow the width of the view, because the horizontal bar is switched off
        // and whatever stuck out sideways could not be reached.
        QVERIFY(stretto->scorrimento->widgetResizable());
        QCOMPARE(stretto->scorrimento->frameShape(), QFrame::NoFrame);
        QCOMPARE(stretto->scorrimento->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(stretto->scorrimento->widget(), stretto->corpo_w);
        Etichetta* didascalia = stretto->etichetta(QStringLiteral("Categoria:"));
        QCOMPARE(didascalia->property("ruolo").toString(), QStringLiteral("secondario"));
        QVERIFY(!didascalia->wordWrap());
        // etichetta and aggiungi both append to the body, so the order of the calls is the order
        // on screen: the caption takes place 0 and the field place 1.
        QCOMPARE(stretto->corpo->indexOf(didascalia), 0);
        auto* campo_testo = stretto->aggiungi(new CampoTesto(QStringLiteral("x")));
        QCOMPARE(stretto->corpo->indexOf(campo_testo), 1);
        // This form never ran, so no release follows. Deleting it here also takes it off finestra,
        // its parent, which would otherwise destroy it at the end of the test.
        delete stretto;

        DialogoModulo largo(nullptr, QStringLiteral("Reparto"), 560, 300, QStringLiteral("Crea"),
                            QStringLiteral("Chiudi"));
        // Shows the other side of the minimum width: a form asked for 380 has 380 as its minimum,
        // while one asked for 560 opens that wide but can still be narrowed to 420.
        QCOMPARE(largo.minimumWidth(), 420);
        QCOMPARE(largo.width(), 560);
        QCOMPARE(largo.height(), 300);
        QCOMPARE(largo.btn_ok->text(), QStringLiteral("Crea"));
        QCOMPARE(largo.btn_annulla->text(), QStringLiteral("Chiudi"));
    }

    void controllo_con_messaggio_tiene_aperto() {
        int chiamate = 0;
        QStringList visti;
        auto* d = new DialogoModulo(nullptr, QStringLiteral("Categoria"));
        auto* nome = d->aggiungi(new CampoTesto(QStringLiteral("Vini (rossi)")));
        // Refuses the first attempt and passes the second. An outcome holding a text keeps the
        // form open and shows that text; an empty outcome lets it close.
        d->_controlla = [&](DialogoModulo&) -> EsitoControllo {
            ++chiamate;
            return chiamate == 1 ? EsitoControllo(PARENTESI) : EsitoControllo();
        };
        quando_modale([&](QWidget* m) {
            QCOMPARE(m, d);
            // Armed before the click on Salva, because that click does not return until the
            // warning box it opens has been closed.
            quando_modale([&](QWidget* box) {
                auto* avviso = qobject_cast<DialogoMessaggio*>(box);
                // A box of another type would leave empty strings here, and the comparison of
                // visti after the run would show the difference.
                visti << box->windowTitle() << (avviso ? avviso->etichetta_testo->text() : "")
                      << (avviso ? avviso->icona->nome() : "");
                QTest::mouseClick(pulsante_con_testo(box, QStringLiteral("OK")), Qt::LeftButton);
            });
            QTest::mouseClick(d->btn_ok, Qt::LeftButton);
            // Still open, with the user's input intact; the second try passes.
            visti << (d->isVisible() ? "aperto" : "chiuso") << nome->text();
            // The second call of the check gives the empty outcome, so this click ends exec with
            // Accepted.
            QTest::mouseClick(d->btn_ok, Qt::LeftButton);
        });
        // Watches the form without owning it, so that its destruction can be seen from outside.
        QPointer<DialogoModulo> guardia = d;
        QCOMPARE(d->exec(), int(QDialog::Accepted));
        QCOMPARE(chiamate, 2);
        QCOMPARE(visti,
                 (QStringList{"Controlla i dati", PARENTESI, "avviso", "aperto", "Vini (rossi)"}));
        // Released after its run, still readable until the event loop's next pass.
        QVERIFY(guardia != nullptr);
        // Callers rely on this: after exec returns they can still read the fields, as long as they
        // do so before the deferred deletion runs.
        QCOMPARE(valore_di(nome), Valore(QStringLiteral("Vini (rossi)")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guardia == nullptr);
    }

    void controllo_falso_e_titolo_proprio() {
        int chiamate = 0;
        QStringList visti;
        // Passes nullopt to keep the default height, and adds a title of its own for the warning
        // box.
        auto* d = new DialogoModulo(
            nullptr, QStringLiteral("Tag"), 520, std::nullopt, QStringLiteral("Salva"),
            QStringLiteral("Annulla"),
            [&](DialogoModulo&) -> EsitoControllo {
                ++chiamate;
                // One run covers both kinds of refusal: false on the first call, a text on the
                // second. The check never passes, so Annulla has to end the form.
                return chiamate == 1 ? EsitoControllo(false)
                                     : EsitoControllo(QStringLiteral("No."));
            },
            QStringLiteral("Tag non valido"));
        quando_modale([&](QWidget*) {
            // False: nothing shown, still open.
            QTest::mouseClick(d->btn_ok, Qt::LeftButton);
            // With a box open on top, that box would be the active modal widget instead of the
            // form.
            visti << (QApplication::activeModalWidget() == d ? "solo il modulo" : "altro");
            quando_modale([&](QWidget* box) {
                // The title given to the constructor takes the place of Controlla i dati, the one
                // seen in the test before.
                visti << box->windowTitle();
                QTest::mouseClick(pulsante_con_testo(box, QStringLiteral("OK")), Qt::LeftButton);
            });
            QTest::mouseClick(d->btn_ok, Qt::LeftButton);
            QTest::mouseClick(d->btn_annulla, Qt::LeftButton);
        });
        QCOMPARE(d->exec(), int(QDialog::Rejected));
        // Three clicks but two calls: the one on Annulla does not reach the check.
        QCOMPARE(chiamate, 2);
        QCOMPARE(visti, (QStringList{"solo il modulo", "Tag non valido"}));
    }

    void annullare_non_controlla() {
        int chiamate = 0;
        auto controlla = [&](DialogoModulo&) -> EsitoControllo {
            ++chiamate;
            // The empty outcome means that the data are fine, so this check would let any
            // confirmation through. The count alone shows whether it was asked.
            return {};
        };
        auto* d = new DialogoModulo(nullptr, QStringLiteral("A"), 520, std::nullopt,
                                    QStringLiteral("Salva"), QStringLiteral("Annulla"), controlla);
        premi_su_modale(QStringLiteral("Annulla"));
        QCOMPARE(d->exec(), int(QDialog::Rejected));
        // Needs a new form for each gesture, because the previous one is awaiting deletion after
        // its run.
        d = new DialogoModulo(nullptr, QStringLiteral("A"), 520, std::nullopt,
                              QStringLiteral("Salva"), QStringLiteral("Annulla"), controlla);
        tasto_su_modale(Qt::Key_Escape);
        QCOMPARE(d->exec(), int(QDialog::Rejected));
        QCOMPARE(chiamate, 0);

        // Enter in a field confirms, through the check.
        d = new DialogoModulo(nullptr, QStringLiteral("A"), 520, std::nullopt,
                              QStringLiteral("Salva"), QStringLiteral("Annulla"), controlla);
        auto* nome = d->aggiungi(new CampoTesto);
        quando_modale([nome](QWidget*) {
            // The key must come from within the field, so the focus is moved there first. From the
            // field, Return has to reach the default button and so go through the check once.
            nome->setFocus();
            QTest::keyClick(nome, Qt::Key_Return);
        });
        QCOMPARE(d->exec(), int(QDialog::Accepted));
        QCOMPARE(chiamate, 1);

        // Without a check, confirming closes as accepted.
        d = new DialogoModulo(nullptr, QStringLiteral("A"));
        premi_su_modale(QStringLiteral("Salva"));
        QCOMPARE(d->exec(), int(QDialog::Accepted));
    }

    void campi_e_valori() {
        // X is not among the choices, so the menu settles on its first entry, the dash. In the
        // next menu F is on the list and stays selected.
        CampoSceltaMenu sesso({QStringLiteral("—"), QStringLiteral("M"), QStringLiteral("F")},
                              QStringLiteral("X"));
        QCOMPARE(sesso.valore(), QStringLiteral("—"));
        CampoSceltaMenu scelto({QStringLiteral("—"), QStringLiteral("M"), QStringLiteral("F")},
                               QStringLiteral("F"));
        QCOMPARE(valore_di(&scelto), Valore(QStringLiteral("F")));
        // The last argument locks the field: it cannot be edited, yet its value AN22 is still read
        // like that of an open field.
        CampoTesto bloccato(QStringLiteral("AN22"), QStringLiteral("Codice"), true);
        QVERIFY(!bloccato.isEnabled());
        QCOMPARE(bloccato.placeholderText(), QStringLiteral("Codice"));
        QCOMPARE(valore_di(&bloccato), Valore(QStringLiteral("AN22")));
        CampoSpunta spunta(QStringLiteral("Attivo"), true);
        QCOMPARE(valore_di(&spunta), Valore(true));
        ControlloSegmentato segmenti({QStringLiteral("Beni"), QStringLiteral("Servizi")});
        // Index 1 is the second segment. The value read back is its text, Servizi, and not the
        // number.
        segmenti.imposta_indice(1, false);
        QCOMPARE(valore_di(&segmenti), Valore(QStringLiteral("Servizi")));
        QLabel altro(QStringLiteral("testo"));
        // A plain label is no input field, so valore_di gives an empty value even though the label
        // does hold a text.
        QVERIFY(valore_di(&altro).vuoto());
        Tendina vuota;
        // The list shows its entries in full, without dots and without a bar to scroll sideways,
        // so the popup itself has to grow with the longest entry; tendina_allargata_nello_schermo
        // checks that.
        QCOMPARE(vuota.view()->textElideMode(), Qt::ElideNone);
        QCOMPARE(vuota.view()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void modulo_dai_campi() {
        DialogoModulo d(nullptr, QStringLiteral("Cliente"));
        const QStringList nature{QStringLiteral("—"), QStringLiteral("N1"), QStringLiteral("N2")};
        // One field for each case: locked text, flag, two fields with choices, a type the form
        // does not know, and a text kept out of view.
        const std::vector<CampoModulo> campi{
            campo(QStringLiteral("ID"), CAMPO_TESTO, QStringLiteral("C7"), true, {}, true),
            campo(QStringLiteral("Canale web"), CAMPO_BOOL, true),
            campo(QStringLiteral("Natura"), CAMPO_NATURA, QStringLiteral("N2"), true, nature),
            campo(QStringLiteral("Tipologia"), CAMPO_TIPOLOGIA, QStringLiteral("Servizi"), true,
                  {QStringLiteral("Beni"), QStringLiteral("Servizi")}),
            campo(QStringLiteral("Peso"), QStringLiteral("strano"), QStringLiteral("3")),
            campo(QStringLiteral("Note"), CAMPO_TESTO, QStringLiteral("scala B"), false),
        };
        const std::map<QString, QWidget*> widget = modulo_da_campi(d, campi);
        // The map also holds the field out of view, so a caller can read all six without knowing
        // where each was placed.
        QCOMPARE(widget.size(), std::size_t{6});
        QVERIFY(qobject_cast<CampoTesto*>(widget.at(QStringLiteral("ID"))));
        QVERIFY(!widget.at(QStringLiteral("ID"))->isEnabled());
        QCOMPARE(valore_di(widget.at(QStringLiteral("ID"))), Valore(QStringLiteral("C7")));
        auto* web = qobject_cast<CampoSpunta*>(widget.at(QStringLiteral("Canale web")));
        QVERIFY(web && web->isChecked());
        // The checkbox carries the caption in its own text, which is why six fields give five
        // caption labels below.
        QCOMPARE(web->text(), QStringLiteral("Canale web:"));
        QVERIFY(qobject_cast<CampoSceltaMenu*>(widget.at(QStringLiteral("Natura"))));
        QCOMPARE(valore_di(widget.at(QStringLiteral("Natura"))), Valore(QStringLiteral("N2")));
        QCOMPARE(valore_di(widget.at(QStringLiteral("Tipologia"))),
                 Valore(QStringLiteral("Servizi")));
        // The type strano matches none of the known ones, so the field becomes a plain text field
        // instead of being dropped.
        QVERIFY(qobject_cast<CampoTesto*>(widget.at(QStringLiteral("Peso"))));
        // The flag has no caption; the others do, in order.
        QCOMPARE(didascalie(&d), (QStringList{"ID:", "Natura:", "Tipologia:", "Peso:", "Note:"}));

        // The hidden field alone, in a closed "Altri dettagli" section; a stretch at the end.
        const QList<SezioneRichiudibile*> sezioni = d.findChildren<SezioneRichiudibile*>();
        QCOMPARE(sezioni.size(), 1);
        QCOMPARE(sezioni[0]->titolo->text(), QStringLiteral("Altri dettagli"));
        QVERIFY(!sezioni[0]->aperta());
        QVERIFY(sezioni[0]->isAncestorOf(widget.at(QStringLiteral("Note"))));
        QCOMPARE(sezioni[0]->findChildren<QLineEdit*>().size(), 1);
        QVERIFY(!sezioni[0]->isAncestorOf(widget.at(QStringLiteral("Peso"))));
        // As the last item, the stretch takes up the spare height, so the fields stay together at
        // the top.
        QVERIFY(d.corpo->itemAt(d.corpo->count() - 1)->spacerItem() != nullptr);

        DialogoModulo in_vista(nullptr, QStringLiteral("Cliente"));
        modulo_da_campi(in_vista, {campo(QStringLiteral("Nome"), CAMPO_TESTO, QString())});
        // With all fields in view there is no section at all, not even an empty one.
        QVERIFY(in_vista.findChildren<SezioneRichiudibile*>().isEmpty());
    }

    void tendina_allargata_nello_schermo() {
        // A 500 px list on a 400 px screen opens 384 px wide and stays on it.
        const QRect schermo(0, 0, 400, 300);
        // The width is capped at the screen's 400 less 16, which is 384. Starting at 100 the list
        // would end at 484, so it moves left until it ends at 396: 396 - 384 = 12. The top edge
        // and the height do not change.
        QCOMPARE(geometria_tendina(QRect(100, 50, 120, 200), 500, schermo),
                 QRect(12, 50, 384, 200));
        // Here 10 + 300 = 310 fits and the list stays where it was. In the next case 200 + 300 =
        // 500 does not, so the left edge goes to 396 - 300 = 96.
        QCOMPARE(geometria_tendina(QRect(10, 50, 120, 200), 300, schermo), QRect(10, 50, 300, 200));
        QCOMPARE(geometria_tendina(QRect(200, 50, 120, 200), 300, schermo),
                 QRect(96, 50, 300, 200));

        QWidget finestra;
        auto* tendina = new Tendina(&finestra);
        tendina->addItem(QStringLiteral("Breve"));
        // Three hundred wide letters ask for more than the screen offers, so the limit decides the
        // width and not the text.
        tendina->addItem(QString(300, QLatin1Char('W')));
        tendina->resize(150, 30);
        finestra.resize(300, 100);
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra, ATTESA_MASSIMA_MS));
        tendina->showPopup();
        // The open list lives in a top-level window of its own, so its width is measured there and
        // not on the combo box.
        QWidget* lista = tendina->view()->window();
        QVERIFY(lista != &finestra);
        QTRY_VERIFY_WITH_TIMEOUT(lista->isVisible(), ATTESA_MASSIMA_MS);
        const QRect area = tendina->screen()->availableGeometry();
        QCOMPARE(lista->width(), area.width() - 16);
        // QRect::right() is x + width - 1, so the strict comparison still allows a list that ends
        // exactly at the edge.
        QVERIFY(lista->geometry().right() < area.x() + area.width());
        tendina->hidePopup();

        // Short items: never narrower than the box itself.
        auto* corta = new Tendina(&finestra);
        corta->addItem(QStringLiteral("a"));
        corta->resize(200, 30);
        corta->showPopup();
        QTRY_VERIFY_WITH_TIMEOUT(corta->view()->window()->isVisible(), ATTESA_MASSIMA_MS);
        // The single letter needs far less than 200 px, so the width of the box itself sets that
        // of the list.
        QCOMPARE(corta->view()->window()->width(), 200);
        corta->hidePopup();
    }
};

QTEST_MAIN(TestModulo)
#include "test_modulo.moc"
