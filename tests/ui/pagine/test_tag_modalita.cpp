#include "flussi_prova.h"
#include "gesti_prova.h"

#include "piattaforma/guasti.h"
#include "supporto/anagrafiche_prova.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/dialoghi/modulo.h"
#include "ui/pagine/tag_modalita.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <QUuid>

#include <cerrno>

namespace {

// The texts of the table's rows, cells joined by "|".
QStringList righe_tabella_mv(const TabellaDati* t) {
    QStringList righe;
    for (int r = 0; r < t->modello->rowCount(); ++r) {
        QStringList celle;
        for (int c = 0; c < t->modello->columnCount(); ++c) {
            // data() without a role gives the display text, so the comparison covers what the user
            // reads, such as "Asporto|Prezzo 2|—", and not the values behind it.
            celle << t->modello->index(r, c).data().toString();
        }
        righe << celle.join(QLatin1Char('|'));
    }
    return righe;
}

// Selects through the view, so that the page learns of the selection from its own table; rows
// count from 0.
void seleziona_riga_mv(TabellaDati* t, int riga) {
    t->vista->selectRow(riga);
}

// What a test does inside the mode dialog: the fields it finds and the dialog itself.
struct ModuloModalita {
    // These pointers are borrowed from the open dialog and must not be used after it closes, so
    // the callbacks copy out any text they need later.
    DialogoModulo* dialogo;
    CampoTesto* nome;
    CampoSceltaMenu* colonna;
    CampoSceltaMenu* reparto;
};

// Expects a DialogoModulo. The fields are found by type: the first text field is the name, and the
// menus are told apart by their order among the dialog's children, column first and department
// second. Adding or moving a menu in the dialog changes what this returns. value() gives a null
// pointer when there is no such menu.
ModuloModalita modulo_modalita(QWidget* modale) {
    auto* d = qobject_cast<DialogoModulo*>(modale);
    const auto menu = d->findChildren<CampoSceltaMenu*>();
    return {d, d->findChild<CampoTesto*>(), menu.value(0), menu.value(1)};
}

// A stand-in for the sales-mode prices page: it keeps the arguments it was opened with.
class PaginaAperture : public Pagina {
public:
    using Pagina::Pagina;
    // One entry is added per opening, so the size of the list counts the openings and entry 0 is
    // the first argument received.
    void su_apertura(const QVariant& argomento) override { aperture.append(argomento); }
    QVariantList aperture;
};

} // namespace

// The tag page and the sales-modes page, driven through their own widgets.
class TestTagModalita : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    // The pages are registered before the window is shown, and none is opened here: a test can
    // still change the settings or the registries first and then have the page load them with vai.
    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        tag_ = new PaginaTag(amb_->finestra.get());
        modalita_ = new PaginaModalita(amb_->finestra.get());
        prezzi_ = new PaginaAperture(amb_->finestra.get());
        amb_->finestra->registra(QStringLiteral("tag"), tag_);
        amb_->finestra->registra(QStringLiteral("modalita"), modalita_);
        amb_->finestra->registra(QStringLiteral("prezzi_modalita"), prezzi_);
        amb_->mostra();
    }

    // Fails the test if a queued dialog answer was never used or a dialog is still open, so an
    // expected dialog that did not appear cannot go unnoticed.
    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        amb_.reset();
    }

    // Follows tag 1 through three states: typed as the brand and saved, emptied and saved, then
    // filled by the brand button without saving.
    void marchio_e_salvataggio() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("tag")));
        // No working workbook yet: the page says the tags can be named all the same.
        QVERIFY(tag_->lbl_stato->isVisible());
        QCOMPARE(tag_->lbl_stato->text(),
                 QStringLiteral("Cassa.xlsx non c'è ancora: puoi comunque dare un nome ai tag."));
        QCOMPARE(tag_->campi[1]->placeholderText(), QStringLiteral("es. Peso"));
        QCOMPARE(tag_->btn_marchio->ruolo(), QStringLiteral("secondario"));

        // The blanks and capitals are deliberate: the button turns primary while the text is
        // typed, so the brand name is recognised whatever its case and outer blanks.
        QTest::keyClicks(tag_->campi[0], QStringLiteral("  MARCHIO "));
        QCOMPARE(tag_->btn_marchio->ruolo(), QStringLiteral("primario"));
        tag_->campi[1]->setText(QStringLiteral(" Peso "));
        QTest::mouseClick(tag_->btn_salva, Qt::LeftButton);
        // Read before the background jobs are waited for, because the status line can change once
        // they end, as the second save below shows.
        QCOMPARE(tag_->lbl_stato->text(), QStringLiteral("Salvato. Tag 1 è il marchio."));
        QCOMPARE(tag_->lbl_stato->property("ruolo").toString(), QStringLiteral("verde"));
        // The settings number the tags from 1 with text keys, while campi counts from 0: campi[0]
        // is saved under "1" and campi[1] under "2". The saved names have lost their outer blanks,
        // but "MARCHIO" keeps its capitals.
        const Json nomi = (*config())["tag_nomi"];
        QCOMPARE(testo_di_json(nomi["1"]), QStringLiteral("MARCHIO"));
        QCOMPARE(testo_di_json(nomi["2"]), QStringLiteral("Peso"));
        QCOMPARE(intero_da_json((*config())["tag_marchio"]), 1LL);
        QVERIFY(json_vero((*config())["tag_controllato"]));
        // Lets the work started by this save finish before the workbook is written and the next
        // save begins.
        QVERIFY(amb_->attendi_lavori());

        // Tag 1 emptied and saved; with a workbook the status suggests the brand option.
        scrivi_export_prova(percorso_listino_lavoro(), {prodotto_prova("1", "Olio", 10)});
        tag_->campi[0]->clear();
        QCOMPARE(tag_->btn_marchio->ruolo(), QStringLiteral("secondario"));
        QTest::mouseClick(tag_->btn_salva, Qt::LeftButton);
        // The confirmation comes first; only after the jobs have ended does the same label carry
        // the suggestion checked below.
        QCOMPARE(tag_->lbl_stato->text(),
                 QStringLiteral("Salvato. I nomi dei tag sono aggiornati."));
        QVERIFY(amb_->attendi_lavori());
        QCOMPARE(testo_di_json((*config())["tag_nomi"]["1"]), QString());
        QCOMPARE(tag_->lbl_stato->text(),
                 QStringLiteral("Nessun tag è impostato come marchio. Se ti serve, usa l'opzione "
                                "accanto al Tag 1."));

        // "Marchio" fills the field and saves nothing.
        QTest::mouseClick(tag_->btn_marchio, Qt::LeftButton);
        QCOMPARE(tag_->campi[0]->text(), QStringLiteral("Marchio"));
        QCOMPARE(tag_->btn_marchio->ruolo(), QStringLiteral("primario"));
        // The settings still hold the empty name from the last save, which proves that the button
        // changed only the field.
        QCOMPARE(testo_di_json((*config())["tag_nomi"]["1"]), QString());
    }

    // Covers the separate set of tag names for stand-alone use, then a save that fails on disk.
    void stand_alone_e_salvataggio_fallito() {
        // The settings are changed before vai, since the page fills its fields when it is opened.
        // Tag 1 has a name only in the other set, so an empty first field shows which set was
        // read.
        aggiorna_config([](Config& c) {
            c["tag_nomi"] = Json{{"1", "Marchio"}, {"2", ""}, {"3", ""}, {"4", ""}, {"5", ""}};
            c["uso"] = a_json(USO_STANDALONE);
        });
        QVERIFY(amb_->finestra->vai(QStringLiteral("tag")));
        // The stand-alone names do not inherit those of Cassa in Cloud.
        QCOMPARE(tag_->campi[0]->text(), QString());
        tag_->campi[2]->setText(QStringLiteral("Senza glutine"));
        QTest::mouseClick(tag_->btn_salva, Qt::LeftButton);
        QVERIFY(amb_->attendi_lavori());
        // campi[2] is tag 3. The name must land in the stand-alone set, and the two checks after
        // this one prove that the other set kept its old content.
        QCOMPARE(testo_di_json((*config())["tag_nomi_standalone"]["3"]),
                 QStringLiteral("Senza glutine"));
        QCOMPARE(testo_di_json((*config())["tag_nomi"]["1"]), QStringLiteral("Marchio"));
        QCOMPARE(testo_di_json((*config())["tag_nomi"]["3"]), QString());

        // A settings file that cannot be written: its error, and no "Salvato".
        GuastoSimulato guasto(
            QStringLiteral("config_generatore"), ENOSPC,
            {OperazioneFile::Apertura, OperazioneFile::Scrittura, OperazioneFile::Sostituzione});
        // From here to the end of the function the simulated "no space left" error is active,
        // because the guasto object lives that long. It is therefore created only after the save
        // that has to succeed.
        tag_->campi[3]->setText(QStringLiteral("Bio"));
        QTest::mouseClick(tag_->btn_salva, Qt::LeftButton);
        // Shows that the save really ran into the simulated error. Without this, a page that never
        // tried to write would also show no "Salvato".
        QVERIFY(guasto.volte() > 0);
        QCOMPARE(amb_->messaggi("showerror").size(), std::size_t{1});
        QVERIFY(!tag_->lbl_stato->text().startsWith(QStringLiteral("Salvato")));
        QVERIFY(amb_->attendi_lavori());
    }

    // Creates three modes one after the other, so that each dialog starts from the columns taken
    // so far, then renames the first.
    void nuove_modalita_nomi_e_colonne() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("modalita")));
        QVERIFY(modalita_->tabella->vuoto->isVisible());

        // The first mode: "Prezzo 2" is free and preselected.
        auto colonna_vista = std::make_shared<QString>();
        // Queued before the click, so that it is already waiting when the dialog opens. The shared
        // string is captured by value: it carries the preselected column out of the callback and
        // stays valid whenever that runs.
        quando_modale([colonna_vista](QWidget* modale) {
            ModuloModalita m = modulo_modalita(modale);
            QCOMPARE(m.dialogo->windowTitle(), QStringLiteral("Nuova modalità di vendita"));
            *colonna_vista = m.colonna->currentText();
            // The outer blanks must go: the table further down lists this mode as "Asporto".
            m.nome->setText(QStringLiteral(" Asporto "));
            QTest::mouseClick(m.dialogo->btn_ok, Qt::LeftButton);
        });
        QTest::mouseClick(modalita_->btn_nuova, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(*colonna_vista, QStringLiteral("Prezzo 2"));

        // The second: "Prezzo 3" preselected; a name equal but for case and blanks is refused
        // and the dialog stays open for another.
        quando_modale([this, colonna_vista](QWidget* modale) {
            ModuloModalita m = modulo_modalita(modale);
            *colonna_vista = m.colonna->currentText();
            m.nome->setText(QStringLiteral("asporto "));
            QTest::mouseClick(m.dialogo->btn_ok, Qt::LeftButton);
            // The dialog being still open after OK is the proof that the name was refused.
            QVERIFY(m.dialogo->isVisible());
            const auto avvisi = amb_->messaggi("showwarning");
            QCOMPARE(avvisi.size(), std::size_t{1});
            QCOMPARE(avvisi[0].titolo, QStringLiteral("Nome già usato"));
            // The warning quotes the name as typed, without its blanks, and not the stored
            // "Asporto" that it clashes with.
            QCOMPARE(avvisi[0].messaggio,
                     QStringLiteral("«asporto» c'è già. Scegli un altro nome."));
            // An empty name is refused too, with a warning of its own. Only the third attempt,
            // "Pranzo", closes the dialog.
            m.nome->clear();
            QTest::mouseClick(m.dialogo->btn_ok, Qt::LeftButton);
            QCOMPARE(amb_->messaggi("showwarning").back().titolo, QStringLiteral("Nome"));
            m.nome->setText(QStringLiteral("Pranzo"));
            QTest::mouseClick(m.dialogo->btn_ok, Qt::LeftButton);
        });
        QTest::mouseClick(modalita_->btn_nuova, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(*colonna_vista, QStringLiteral("Prezzo 3"));

        // The third: both columns used, "Prezzo 2" preselected; "No" to the shared column keeps
        // the dialog open, "Sì" saves.
        amb_->porte.messaggi().risposte = {false, true};
        // The answers set above are used in order: the first OK gets "No" and leaves the dialog
        // open, the second gets "Sì" and saves.
        quando_modale([colonna_vista](QWidget* modale) {
            ModuloModalita m = modulo_modalita(modale);
            *colonna_vista = m.colonna->currentText();
            m.nome->setText(QStringLiteral("Cena"));
            QTest::mouseClick(m.dialogo->btn_ok, Qt::LeftButton);
            QVERIFY(m.dialogo->isVisible());
            QTest::mouseClick(m.dialogo->btn_ok, Qt::LeftButton);
        });
        QTest::mouseClick(modalita_->btn_nuova, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(*colonna_vista, QStringLiteral("Prezzo 2"));
        const auto domande = amb_->messaggi("askyesno");
        // Each press of OK asked once, so two questions are recorded although only one mode was
        // saved.
        QCOMPARE(domande.size(), std::size_t{2});
        QCOMPARE(domande[0].titolo, QStringLiteral("Stessa colonna"));
        // Only the modes on the chosen column are named: Asporto is on Prezzo 2, while Pranzo on
        // Prezzo 3 is left out.
        QCOMPARE(domande[0].messaggio,
                 QStringLiteral("Prezzo 2 è già usata da: Asporto.\n\nI prezzi saranno gli stessi "
                                "per tutte le modalità su quella colonna. Continuare?"));

        // Rows come in order of creation. The dash in the last cell stands for a mode without
        // department.
        QCOMPARE(righe_tabella_mv(modalita_->tabella),
                 QStringList({"Asporto|Prezzo 2|—", "Pranzo|Prezzo 3|—", "Cena|Prezzo 2|—"}));
        const std::vector<ModalitaVendita> modi = elenco_modalita_vendita();
        QCOMPARE(modi.size(), std::size_t{3});
        // A new mode gets a random UUID as its id, so the id owes nothing to the name or the
        // column.
        QCOMPARE(QUuid::fromString(modi[0].id).version(), QUuid::Random);

        // Renamed to itself in another case: accepted (Cena shares its column: "Sì").
        amb_->porte.messaggi().risposte = {true};
        // The modify command works on the selected row, here Asporto. The selection also turns the
        // load button primary.
        seleziona_riga_mv(modalita_->tabella, 0);
        QCOMPARE(modalita_->btn_carica->ruolo(), QStringLiteral("primario"));
        quando_modale([](QWidget* modale) {
            ModuloModalita m = modulo_modalita(modale);
            QCOMPARE(m.dialogo->windowTitle(), QStringLiteral("Modifica modalità"));
            m.nome->setText(QStringLiteral("ASPORTO"));
            QTest::mouseClick(m.dialogo->btn_ok, Qt::LeftButton);
        });
        QTest::mouseClick(modalita_->btn_modifica, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        // The check for duplicate names must not count the mode being edited, or this change of
        // case would be refused like "asporto" above.
        QCOMPARE(elenco_modalita_vendita()[0].nome, QStringLiteral("ASPORTO"));
        // The id survives the renaming, so whatever refers to the mode by id still finds it.
        QCOMPARE(elenco_modalita_vendita()[0].id, modi[0].id);
    }

    // Starts from modes written straight into the settings, including entries that the page's own
    // dialog would not produce, and follows the commands that need a selected row.
    void reparto_modifica_elimina_e_prezzi() {
        // The registries are published before the page opens, because the table takes the
        // department's description from them: C10 is shown as "C10 · Cosmesi 10%".
        pubblica_anagrafiche(negozio_prova());
        aggiorna_config([](Config& c) {
            // Column 24 is shown as Prezzo 3 and column 23 as Prezzo 2. The code AN99 has no
            // description to show and appears bare. The third entry repeats the id "a" and must
            // not reach the table, which keeps the first one.
            c["modalita_vendita"] = Json::array(
                {Json{{"id", "a"}, {"nome", "Asporto"}, {"colonna", 24}, {"reparto", "AN99"}},
                 Json{{"id", "b"}, {"nome", "Bar"}, {"colonna", 23}, {"reparto", "C10"}},
                 Json{{"id", "a"}, {"nome", "Doppia"}, {"colonna", 22}}});
        });
        QVERIFY(amb_->finestra->vai(QStringLiteral("modalita")));
        QCOMPARE(righe_tabella_mv(modalita_->tabella),
                 QStringList({"Asporto|Prezzo 3|AN99", "Bar|Prezzo 2|C10 · Cosmesi 10%"}));

        // Nothing selected: the commands say so.
        QCOMPARE(modalita_->btn_carica->ruolo(), QStringLiteral("secondario"));
        // Without a selection the button still takes the click and answers with a notice.
        QTest::mouseClick(modalita_->btn_carica, Qt::LeftButton);
        QCOMPARE(amb_->messaggi("showinfo").back().messaggio,
                 QStringLiteral("Seleziona una modalità, poi carica i prezzi dal listino del "
                                "fornitore."));
        QTest::mouseClick(modalita_->btn_elimina, Qt::LeftButton);
        QCOMPARE(amb_->messaggi("showinfo").back().messaggio,
                 QStringLiteral("Seleziona una modalità da eliminare."));

        // A department no longer active shows "(nessuno)" and saving clears it.
        seleziona_riga_mv(modalita_->tabella, 0);
        auto reparto = std::make_shared<QString>();
        // Presses OK without touching any field, so the change in the saved department comes from
        // the dialog's own starting value.
        quando_modale([reparto](QWidget* modale) {
            ModuloModalita m = modulo_modalita(modale);
            *reparto = m.reparto->currentText();
            QTest::mouseClick(m.dialogo->btn_ok, Qt::LeftButton);
        });
        QTest::mouseClick(modalita_->btn_modifica, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(*reparto, QStringLiteral("(nessuno)"));
        // AN99 was stored before; saving the untouched "(nessuno)" has replaced it with no
        // department.
        QCOMPARE(modalita_per_id("a")->reparto, QString());

        // Loading prices: without the workbook its notice; with it the mode goes to the page.
        seleziona_riga_mv(modalita_->tabella, 0);
        // The selection is made anew just above, so this step does not depend on it surviving the
        // save.
        QTest::mouseClick(modalita_->btn_carica, Qt::LeftButton);
        QCOMPARE(amb_->finestra->chiave_corrente(), std::optional<QString>("modalita"));
        scrivi_export_prova(percorso_listino_lavoro(), {prodotto_prova("1", "Olio", 10)});
        // The same click now goes through: the workbook is looked for at each press, and the page
        // needs no reopening.
        QTest::mouseClick(modalita_->btn_carica, Qt::LeftButton);
        QCOMPARE(amb_->finestra->chiave_corrente(), std::optional<QString>("prezzi_modalita"));
        // A single opening, so the refused click before it did not reach the prices page.
        QCOMPARE(prezzi_->aperture.size(), 1);
        // The prices page receives a map with the id, the name and the column number, not the
        // label "Prezzo 3".
        const QVariantMap arg = prezzi_->aperture[0].toMap();
        QCOMPARE(arg.value("id").toString(), QStringLiteral("a"));
        QCOMPARE(arg.value("nome").toString(), QStringLiteral("Asporto"));
        QCOMPARE(arg.value("colonna").toInt(), 24);

        // Deleting asks with the mode's column and leaves the workbook alone.
        QVERIFY(amb_->finestra->vai(QStringLiteral("modalita")));
        // The bytes are kept from before the deletion and compared at the end, which catches any
        // rewriting of the workbook, even one with equal cells.
        const QByteArray prima = leggi_file_test(percorso_listino_lavoro());
        seleziona_riga_mv(modalita_->tabella, 1);
        auto visto = std::make_shared<QStringList>();
        // This question opens a real message box instead of going through the recorded messages,
        // so it is answered like a dialog, by pressing its button.
        quando_modale([visto](QWidget* modale) {
            auto* box = qobject_cast<DialogoMessaggio*>(modale);
            QVERIFY(box != nullptr);
            *visto << box->etichetta_titolo->text() << box->etichetta_testo->text();
            QTest::mouseClick(pulsante_con_testo(modale, QStringLiteral("Sì")), Qt::LeftButton);
        });
        QTest::mouseClick(modalita_->btn_elimina, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(visto->value(0), QStringLiteral("Elimina modalità"));
        QCOMPARE(visto->value(1),
                 QStringLiteral("Togliere «Bar» da Velmora?\n\nI prezzi già scritti in Prezzo 2 "
                                "restano nel tuo listino. Non si toglie nulla in Cassa in Cloud."));
        // Only Asporto is left, with the dash that the earlier save gave it in place of AN99. The
        // entry that repeated its id does not come up either.
        QCOMPARE(righe_tabella_mv(modalita_->tabella), QStringList({"Asporto|Prezzo 3|—"}));
        QCOMPARE(elenco_modalita_vendita().size(), std::size_t{1});
        QCOMPARE(leggi_file_test(percorso_listino_lavoro()), prima);
    }

private:
    std::unique_ptr<AmbientePagine> amb_;
    // The three pages are created again by each init, so these pointers are good only between init
    // and cleanup.
    PaginaTag* tag_ = nullptr;
    PaginaModalita* modalita_ = nullptr;
    PaginaAperture* prezzi_ = nullptr;
};

// As the class is declared in this .cpp file, its moc output has to be included below it.
QTEST_MAIN(TestTagModalita)
#include "test_tag_modalita.moc"
