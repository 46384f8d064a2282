/*
 * Drives the suppliers page inside a real main window with simulated clicks, and checks what it
 * shows, what it asks and what reaches the saved settings. Each test gets a new environment whose
 * settings hold a known set of templates; the helpers at the top read the templates table and
 * answer the prefix dialog. Where a dialog is expected the order is fixed: queue the answer,
 * click, wait until no modal is left, then read what was recorded. A settings change does not move
 * the page by itself, so the tests enter it again, call aggiorna() or emit a panel's signal.
 */
#include "gesti_prova.h"
#include "pagine_prova.h"

#include "core/cartella_lavoro.h"
#include "core/layout_master.h"
#include "listini/profili_fornitori.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/anagrafiche_prova.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/schede.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/modulo.h"
#include "ui/pagine/codici_fornitore.h"
#include "ui/pagine/fornitori.h"
#include "ui/pagine/pannello_anagrafica.h"
#include "ui/pagine/pannello_costo.h"
#include "ui/tema/gestore_tema.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>

namespace {

// Templates of both modes as the settings keep them: the Cassa in Cloud ones in stored order
// "zeta", "rossi srl", an unnamed one and "alfa"; one stand-alone template.
Json profili_prova_fornitori() {
    // The entries cover different edge cases: iva_fissa is a number in one and a string in
    // another, "senza nome" has no nome and an empty prefix, "rossi srl" has no prefix at all, and
    // "sconosciuto" is a column field the table must drop. Several tests compare whole lists built
    // from them, so a change here shifts those lists too.
    return Json::parse(R"({
        "zeta": {"nome": "Zeta", "prefisso": "ZT", "categoria": "Cosmesi",
                 "marchio_default": "ZetaLab", "iva_fissa": 22, "aggiornato": "01/02/2026",
                 "colonne": {"desc": "Articolo", "sconosciuto": "Boh", "prezzo": "Listino €"}},
        "rossi srl": {"nome": "Rossi Srl", "colonne": {"barcode": "EAN"}},
        "senza nome": {"prefisso": ""},
        "alfa": {"nome": "alfa", "prefisso": "AL", "iva_fissa": "10"}
    })");
}

// The texts of one column of the templates table, in the order shown.
QStringList colonna_modelli(const ModelliListino* m, int colonna) {
    QStringList testi;
    // Goes through the model set on the view, so after a sort the texts come in the order on
    // screen and not in the order of chiavi.
    const QAbstractItemModel* vista = m->tabella->vista->model();
    for (int i = 0; i < vista->rowCount(); ++i) {
        testi << vista->index(i, colonna).data().toString();
    }
    return testi;
}

// Clicks the templates row showing `testo` in its first column.
void clicca_modello(ModelliListino* m, const QString& testo,
                    Qt::KeyboardModifiers tasti = Qt::NoModifier) {
    QTableView* vista = m->tabella->vista;
    for (int i = 0; i < vista->model()->rowCount(); ++i) {
        const QModelIndex indice = vista->model()->index(i, 0);
        // Matches the text shown, which for a template without a name is its key. The first match
        // wins, counting from the top of the view.
        if (indice.data().toString() == testo) {
            // visualRect() gives viewport coordinates, so the click is sent to the viewport and
            // not to the table view. Callers open the templates tab first, so that the row has a
            // place on screen.
            QTest::mouseClick(vista->viewport(), Qt::LeftButton, tasti,
                              vista->visualRect(indice).center());
            return;
        }
    }
    // QFAIL returns from this helper only: the failure is recorded, but the calling test goes on
    // with the selection it had.
    QFAIL(qPrintable(QStringLiteral("riga assente: ") + testo));
}

// What the prefix dialog showed, and the text typed into it before pressing `pulsante`.
struct SiglaVista {
    QString titolo;
    QSize dimensione;
    QString conferma;
    QString testo;
};

// Queues the answer for the next modal and returns the record at once, still empty. It is filled
// while the dialog is open, so read it only after attendi_nessun_modale(). The handler holds its
// own share of the record, which is why some callers can drop the result.
std::shared_ptr<SiglaVista> rispondi_sigla(const QString& scritto, bool salva = true) {
    auto visto = std::make_shared<SiglaVista>();
    quando_modale([visto, scritto, salva](QWidget* modale) {
        auto* dialogo = qobject_cast<DialogoModulo*>(modale);
        // With a modal of another kind nothing is pressed and the record stays empty.
        if (dialogo == nullptr) {
            return;
        }
        visto->titolo = dialogo->windowTitle();
        visto->dimensione = dialogo->size();
        visto->conferma = dialogo->btn_ok->text();
        // Joins the body's labels with no separator, so the comparison covers the whole body: one
        // label more would change the text.
        for (const Etichetta* e : dialogo->corpo_w->findChildren<Etichetta*>()) {
            visto->testo += e->text();
        }
        // The keys go straight to the field, blanks included, which leaves the trimming to the
        // code under test.
        QTest::keyClicks(dialogo->findChild<CampoTesto*>(), scritto);
        // This click ends the dialog, so whatever the record needs has been read before it.
        QTest::mouseClick(salva ? dialogo->btn_ok : dialogo->btn_annulla, Qt::LeftButton);
    });
    return visto;
}

} // namespace

// The suppliers page in the program's own window: its tabs, the cost tab that follows the
// setting, the price-list templates with their prefix and their forgetting.
class TestFornitori : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. The window and the templates, which the tests do alter,
    // are set up again in init() instead.
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    // Runs before each test. The templates are stored before the test enters the page, so the
    // first vai() already finds them.
    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        amb_->collega(USO_CASSA, amb_->cartella.path());
        aggiorna_config([](Config& c) {
            // The whole object is assigned, not merged: templates that a previous test removed or
            // changed are back as they were.
            c["profili_fornitori"] = profili_prova_fornitori();
            c["profili_fornitori_standalone"] =
                Json::parse(R"({"bianchi": {"nome": "Bianchi", "prefisso": "BI"}})");
        });
        // The clicks aim at positions on screen, so the window gets a known size before any of
        // them.
        amb_->finestra->resize(1100, 800);
        pagina_ =
            qobject_cast<PaginaFornitori*>(amb_->finestra->pagina(QStringLiteral("fornitori")));
        // When this check fails Qt Test skips the test function, so the tests can use pagina_
        // without looking at it again.
        QVERIFY(pagina_ != nullptr);
    }

    void cleanup() {
        // Expects no answer still waiting for a dialog: one queued for a dialog that did not open
        // makes the test fail here.
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        // The page goes away with the window, so the pointer is cleared before the environment is
        // released.
        pagina_ = nullptr;
        amb_.reset();
    }

    // Takes one page through three states: the Cassa in Cloud templates, the stand-alone ones and
    // none. The pointer `m` is read once and used to the end, so a refresh must refill the same
    // ModelliListino and not build another.
    void schede_e_modelli_della_modalita() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("fornitori")));
        QCOMPARE(pagina_->titolo(), QStringLiteral("Fornitori"));
        QCOMPARE(pagina_->schede->nomi,
                 QStringList({"Anagrafica", "Codici fornitore", "Modello listino"}));
        QCOMPARE(pagina_->schede->corrente(), QStringLiteral("Anagrafica"));
        // pannello() is asked by the name of the registry sheet, "Fornitori", while the tab that
        // shows that panel is called "Anagrafica".
        QVERIFY(pagina_->pannello(QStringLiteral("Fornitori")) != nullptr);

        clicca(pagina_->schede->barra, QStringLiteral("Modello listino"));
        ModelliListino* m = pagina_->modelli;
        // By name without regard to case, the unnamed one first and shown by its key.
        QCOMPARE(m->chiavi, QStringList({"senza nome", "alfa", "rossi srl", "zeta"}));
        QCOMPARE(colonna_modelli(m, 0), QStringList({"senza nome", "alfa", "Rossi Srl", "Zeta"}));
        // The prefix column falls back in steps: "ZT" and "AL" are stored prefixes, "rossi srl"
        // has none and shows its name, and "senza nome" has an empty prefix and no name, so its
        // key is shown.
        QCOMPARE(colonna_modelli(m, 1), QStringList({"senza nome", "AL", "Rossi Srl", "ZT"}));
        QCOMPARE(colonna_modelli(m, 2), QStringList({"", "", "", "Cosmesi"}));
        QCOMPARE(colonna_modelli(m, 3), QStringList({"", "", "", "ZetaLab"}));
        // A fixed rate reads the same whether it is stored as a number or as text: 22 gives "fissa
        // 22%" and "10" gives "fissa 10%". Without iva_fissa the rate comes from the price list's
        // column.
        QCOMPARE(colonna_modelli(m, 4),
                 QStringList({"da colonna", "fissa 10%", "da colonna", "fissa 22%"}));
        QCOMPARE(colonna_modelli(m, 5), QStringList({"", "", "", "01/02/2026"}));
        // A field the price lists do not know is left out.
        QCOMPARE(colonna_modelli(m, 6),
                 QStringList(
                     {"", "", "Barcode «EAN»", "Descrizione «Articolo», Prezzo Base «Listino €»"}));
        QCOMPARE(m->spiegazione->text(),
                 QStringLiteral("Quando importi un listino, il programma salva come è fatto il "
                                "file di quel fornitore. La volta dopo parte già impostato."));

        // Stand-alone: its own templates only, and no cost tab even with the setting on.
        modifica_config([](Config& c) {
            c["uso"] = a_json(USO_STANDALONE);
            c["gestione_costo"] = true;
        });
        // Leaving the page and coming back is what refreshes it after the settings change.
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QVERIFY(amb_->finestra->vai(QStringLiteral("fornitori")));
        QCOMPARE(m->chiavi, QStringList({"bianchi"}));
        QCOMPARE(colonna_modelli(m, 1), QStringList({"BI"}));
        QCOMPARE(pagina_->schede->nomi.size(), 3);
        QVERIFY(pagina_->costo == nullptr);

        // No templates: the empty state.
        modifica_config([](Config& c) { c.erase("profili_fornitori_standalone"); });
        pagina_->aggiorna();
        QVERIFY(m->chiavi.isEmpty());
        // isVisible() is true only if every ancestor is shown too, so this also needs the
        // templates tab to have stayed the current one through the refreshes above.
        QVERIFY(m->vuoto->isVisible());
        QCOMPARE(m->vuoto->titolo->text(), QStringLiteral("Nessun modello"));
        QCOMPARE(m->vuoto->testo->text(),
                 QStringLiteral("Compaiono da soli quando importi un listino."));
    }

    // The supplier codes and cost tabs both need the working workbook. Without it the click is
    // refused with a warning; once it exists the same clicks open them.
    void schede_che_chiedono_il_listino() {
        // Set before the page is entered, so that the cost tab is already in the bar when the loop
        // clicks it.
        modifica_config([](Config& c) { c["gestione_costo"] = true; });
        QVERIFY(amb_->finestra->vai(QStringLiteral("fornitori")));
        const std::vector<EventoRegistro> avviso = {
            {"showwarning", "Manca Cassa.xlsx",
             "Nella cartella Master non c'è ancora Cassa.xlsx.\n\nCarica l'export di Cassa in "
             "Cloud da «Sincronizza con Cassa in Cloud», oppure usa Nuovo listino."}};
        for (const QString& scheda : {SCHEDA_CODICI_FORNITORE, SCHEDA_COSTO}) {
            // Cleared at each turn, so the comparison with a list of one event means exactly one
            // warning for this click.
            amb_->porte->messaggi().eventi.clear();
            clicca(pagina_->schede->barra, scheda);
            QCOMPARE(amb_->porte->messaggi().di(QStringLiteral("showwarning")), avviso);
            QCOMPARE(pagina_->schede->corrente(), QStringLiteral("Anagrafica"));
            // The bar is checked apart from the current tab: a refused click must also leave the
            // bar on "Anagrafica", or the button lit and the panel shown would disagree.
            QCOMPARE(pagina_->schede->barra->valore(), QStringLiteral("Anagrafica"));
        }

        // The test does not refresh the page after writing the workbook: the next click has to
        // find it.
        scrivi_listino_prova();
        Anagrafiche a;
        a.fogli.imposta("Fornitori",
                        foglio_anagrafica({"ID", "Nominativo"}, {{"f1", "Rossi Srl"}}));
        // Published before the tab is opened, since the check on the supplier menu below expects
        // to find this name in it.
        pubblica_anagrafiche(a);
        amb_->porte->messaggi().eventi.clear();
        clicca(pagina_->schede->barra, SCHEDA_CODICI_FORNITORE);
        QCOMPARE(pagina_->schede->corrente(), SCHEDA_CODICI_FORNITORE);
        QVERIFY(amb_->porte->messaggi().di(QStringLiteral("showwarning")).empty());
        // The supplier menu was rebuilt from the registry.
        QVERIFY(pagina_->codici->menu_fornitore->findText(QStringLiteral("Rossi Srl")) >= 0);
        QCOMPARE(pagina_->codici->lbl_intro->text(),
                 QStringLiteral("Aggiunge il codice fornitore ai prodotti già presenti in "
                                "Cassa.xlsx. Non crea prodotti nuovi."));
        clicca(pagina_->schede->barra, SCHEDA_COSTO);
        QCOMPARE(pagina_->schede->corrente(), SCHEDA_COSTO);
        // The header row is not a record: only the product in row 2 counts.
        QCOMPARE(pagina_->costo->logica().records.size(), std::size_t{1});
    }

    // Follows the cost panel through its life: not there at first, built when the setting goes on,
    // hidden when it goes off, and used again when it returns.
    void scheda_costo_segue_la_gestione() {
        scrivi_listino_prova();
        QVERIFY(amb_->finestra->vai(QStringLiteral("fornitori")));
        // Null means never built, which is not the same as hidden: once the panel exists,
        // switching the setting off only hides its button.
        QVERIFY(pagina_->costo == nullptr);
        QCOMPARE(pagina_->schede->nomi.size(), 3);

        modifica_config([](Config& c) { c["gestione_costo"] = true; });
        pagina_->aggiorna();
        // Kept to compare with the panel found at the end of the test.
        PannelloCosto* costo = pagina_->costo;
        QVERIFY(costo != nullptr);
        QCOMPARE(pagina_->schede->nomi.last(), SCHEDA_COSTO);
        // isHidden() reports the button's own state, whether or not its ancestors are on show, so
        // it tells a hidden tab from a page that is not visible.
        QVERIFY(!pulsante_costo()->isHidden());
        clicca(pagina_->schede->barra, SCHEDA_COSTO);
        QCOMPARE(pagina_->schede->corrente(), SCHEDA_COSTO);

        // Off while shown: nothing moves until the next refresh, which brings back the registry.
        modifica_config([](Config& c) { c["gestione_costo"] = false; });
        QCOMPARE(pagina_->schede->corrente(), SCHEDA_COSTO);
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QVERIFY(amb_->finestra->vai(QStringLiteral("fornitori")));
        QCOMPARE(pagina_->schede->corrente(), QStringLiteral("Anagrafica"));
        QCOMPARE(pagina_->schede->barra->valore(), QStringLiteral("Anagrafica"));
        QVERIFY(pulsante_costo()->isHidden());
        // The current name, the bar and the stacked widget each hold a state of their own. All of
        // them must be back on the registry, or the page would show the cost panel under another
        // tab.
        QVERIFY(pagina_->schede->pila->currentWidget() ==
                pagina_->pannello(QStringLiteral("Fornitori")));

        // On again: the same panel, its button back.
        modifica_config([](Config& c) { c["gestione_costo"] = true; });
        pagina_->aggiorna();
        // The pointer must be the one from before, and the name must appear once: a refresh that
        // built a second panel would fail one check or the other.
        QCOMPARE(pagina_->costo, costo);
        QCOMPARE(pagina_->schede->nomi.count(SCHEDA_COSTO), 1);
        QVERIFY(!pulsante_costo()->isHidden());
    }

    // The templates list has to follow an edit made in the registry tab while the page stays open.
    void una_modifica_dell_anagrafica_aggiorna_i_modelli() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("fornitori")));
        QCOMPARE(pagina_->modelli->chiavi.size(), 4);
        // profili_fornitori(c) gives the templates of the mode in use, here the Cassa in Cloud
        // ones, so "zeta" is there to erase.
        modifica_config([](Config& c) { profili_fornitori(c).erase("zeta"); });
        // Emitting the panel's signal by hand takes the place of an edit in the registry. The test
        // calls neither vai() nor aggiorna(), so the signal alone must refill the list.
        emit pagina_->pannello(QStringLiteral("Fornitori"))->cambiato();
        QCOMPARE(pagina_->modelli->chiavi, QStringList({"senza nome", "alfa", "rossi srl"}));
    }

    // Goes through the answers that must change nothing, then the one that does. The "Rossi Srl"
    // row is clicked once and stays selected for the dialogs after it.
    void cambia_sigla() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("fornitori")));
        clicca(pagina_->schede->barra, SCHEDA_MODELLO_LISTINO);
        ModelliListino* m = pagina_->modelli;
        const EventoRegistro seleziona{"showinfo", "Seleziona un fornitore",
                                       "Clicca la riga di un solo fornitore, poi premi «Cambia "
                                       "sigla»."};
        // None or two selected: asked for one.
        QTest::mouseClick(m->btn_sigla, Qt::LeftButton);
        clicca_modello(m, QStringLiteral("alfa"));
        // The Ctrl click adds to the selection, so two rows are chosen. On macOS Qt maps this
        // modifier to the Cmd key.
        clicca_modello(m, QStringLiteral("Zeta"), Qt::ControlModifier);
        QTest::mouseClick(m->btn_sigla, Qt::LeftButton);
        // One event for the press with no row and one for the press with two. The list would be
        // longer if either press had reported more than once.
        QCOMPARE(amb_->porte->messaggi().di(QStringLiteral("showinfo")),
                 (std::vector<EventoRegistro>{seleziona, seleziona}));

        // No prefix of its own: the name is the current one, and typing it changes nothing.
        clicca_modello(m, QStringLiteral("Rossi Srl"));
        // Trimmed, the text is "Rossi Srl", equal to the name that stands in for the missing
        // prefix, so there is nothing to save.
        auto visto = rispondi_sigla(QStringLiteral(" Rossi Srl "));
        QTest::mouseClick(m->btn_sigla, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(visto->titolo, QStringLiteral("Sigla dei prodotti nuovi"));
        QCOMPARE(visto->dimensione, QSize(460, 250));
        QCOMPARE(visto->conferma, QStringLiteral("Salva"));
        QCOMPARE(visto->testo, QStringLiteral("Sigla dei prodotti nuovi per «Rossi Srl»\n(ora: "
                                              "Rossi Srl). Diventeranno «Sigla 1», «Sigla 2»…"));
        // The key must still be absent. The name shown as the current prefix is only a fallback,
        // and confirming it must not write it into the settings.
        QVERIFY(!config()->at("profili_fornitori").at("rossi srl").contains("prefisso"));

        // Cancelled, or blank: nothing either.
        rispondi_sigla(QStringLiteral("RS"), false);
        QTest::mouseClick(m->btn_sigla, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        // Three blanks trim to an empty text, which counts as no answer even though "Salva" is
        // pressed.
        rispondi_sigla(QStringLiteral("   "));
        QTest::mouseClick(m->btn_sigla, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QVERIFY(!config()->at("profili_fornitori").at("rossi srl").contains("prefisso"));

        // A new prefix is saved trimmed, read back by the tools and shown.
        rispondi_sigla(QStringLiteral("  RS  "));
        QTest::mouseClick(m->btn_sigla, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        // The new prefix is looked for in three places: the function the tools read it with, the
        // table on screen and the settings file on disk.
        QCOMPARE(prefisso_fornitore(QStringLiteral("Rossi Srl")), QStringLiteral("RS"));
        QCOMPARE(colonna_modelli(m, 1), QStringList({"senza nome", "AL", "RS", "ZT"}));
        QVERIFY(leggi_config_salvata().at("profili_fornitori").at("rossi srl").at("prefisso") ==
                "RS");
    }

    // After a sort, a row's position in the view no longer matches its position in chiavi, so
    // scelti() has to translate one into the other.
    void scelta_dopo_un_ordinamento() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("fornitori")));
        clicca(pagina_->schede->barra, SCHEDA_MODELLO_LISTINO);
        ModelliListino* m = pagina_->modelli;
        // The user sorts by prefix, descending: the rows move, the choice follows the row.
        m->tabella->vista->sortByColumn(1, Qt::DescendingOrder);
        // The prefixes shown are "ZT", "senza nome", "Rossi Srl" and "AL", in that descending
        // order. Case must not count: by character code the lower-case "s" comes after "Z", and
        // "senza nome" would be first.
        QCOMPARE(colonna_modelli(m, 0), QStringList({"Zeta", "senza nome", "Rossi Srl", "alfa"}));
        clicca_modello(m, QStringLiteral("Rossi Srl"));
        QCOMPARE(m->scelti(), QStringList({"rossi srl"}));
        // Zeta is at row 0 of the view but at index 3 of chiavi. Taking the view row as an index
        // would give "senza nome".
        clicca_modello(m, QStringLiteral("Zeta"), Qt::ControlModifier);
        // The keys do not come in the order of the view, where Zeta stands above Rossi Srl.
        QCOMPARE(m->scelti(), QStringList({"rossi srl", "zeta"}));
    }

    // Covers no selection, a refusal, two templates and a single one, on the same page and in this
    // order, since each step starts from what the previous one left.
    void dimentica_i_selezionati() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("fornitori")));
        clicca(pagina_->schede->barra, SCHEDA_MODELLO_LISTINO);
        ModelliListino* m = pagina_->modelli;
        // With nothing selected there is a notice and no question, so no answer is queued for this
        // click.
        QTest::mouseClick(m->btn_dimentica, Qt::LeftButton);
        QCOMPARE(amb_->porte->messaggi().di(QStringLiteral("showinfo")),
                 (std::vector<EventoRegistro>{
                     {"showinfo", "Seleziona",
                      "Seleziona i modelli da dimenticare (Maiusc o Cmd/Ctrl per più d'uno), "
                      "oppure clicca una riga."}}));

        // Two: asked in the plural; "No" keeps them.
        clicca_modello(m, QStringLiteral("alfa"));
        clicca_modello(m, QStringLiteral("Zeta"), Qt::ControlModifier);
        // One record serves all the questions of this test and is written over each time, so its
        // text has to be compared before the next dialog.
        auto domanda = std::make_shared<BoxVisto>();
        // Asked as a dangerous choice: "Sì" in the danger look.
        auto ruolo_si = std::make_shared<QString>();
        // This handler is written out because the look of the "Sì" button has to be read while the
        // box is still open.
        quando_modale([domanda, ruolo_si](QWidget* modale) {
            auto* box = qobject_cast<DialogoMessaggio*>(modale);
            if (box == nullptr) {
                return;
            }
            domanda->titolo = box->etichetta_titolo->text();
            domanda->testo = box->etichetta_testo->text();
            for (Pulsante* p : box->pulsanti) {
                // If no button reads "Sì", ruolo_si stays empty and the comparison with "pericolo"
                // below fails.
                if (p->text() == QStringLiteral("Sì")) {
                    *ruolo_si = p->ruolo();
                }
            }
            // Pressed last: the click answers the box, and its texts and buttons have been read by
            // then.
            QTest::mouseClick(pulsante_con_testo(modale, QStringLiteral("No")), Qt::LeftButton);
        });
        QTest::mouseClick(m->btn_dimentica, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(*ruolo_si, QStringLiteral("pericolo"));
        QCOMPARE(domanda->titolo, QStringLiteral("Conferma"));
        QCOMPARE(domanda->testo,
                 QStringLiteral("Dimenticare 2 modelli? Il prossimo listino di quei fornitori "
                                "verrà riconosciuto da zero."));
        QCOMPARE(m->chiavi.size(), 4);

        // The rows are not clicked again: a "No" must keep the selection, so this press asks about
        // "alfa" and "Zeta" once more.
        leggi_e_premi(domanda, QStringLiteral("Sì"));
        QTest::mouseClick(m->btn_dimentica, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(m->chiavi, QStringList({"senza nome", "rossi srl"}));
        // Read from disk after the table was checked, so the removal has to be saved and not just
        // shown.
        const Json salvata = leggi_config_salvata();
        QVERIFY(!salvata.at("profili_fornitori").contains("alfa"));
        QVERIFY(!salvata.at("profili_fornitori").contains("zeta"));
        // The other mode's templates are not touched.
        QVERIFY(salvata.at("profili_fornitori_standalone").contains("bianchi"));

        // One: asked in the singular.
        clicca_modello(m, QStringLiteral("Rossi Srl"));
        leggi_e_premi(domanda, QStringLiteral("Sì"));
        QTest::mouseClick(m->btn_dimentica, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        // With one template both nouns change: "1 modello" and "quel fornitore", against "2
        // modelli" and "quei fornitori" above.
        QCOMPARE(domanda->testo,
                 QStringLiteral("Dimenticare 1 modello? Il prossimo listino di quel fornitore "
                                "verrà riconosciuto da zero."));
        QCOMPARE(m->chiavi, QStringList({"senza nome"}));
    }

private:
    // The working workbook with one product.
    static void scrivi_listino_prova() {
        // Must run after collega(), as it does here from within the tests: the path used below
        // belongs to the working folder linked in init().
        Libro wb = nuovo_libro({QStringLiteral("Prodotti")});
        const QStringList titoli = intestazione_prodotti();
        // The list counts from 0 and the sheet from 1, so titoli[0] goes to row 1, column 1.
        for (int c = 0; c < titoli.size(); ++c) {
            wb.foglio(0).imposta(1, c + 1, titoli[c]);
        }
        // Row 1 holds the headers, so the first product goes in row 2.
        wb.foglio(0).imposta(2, COL_ID, QStringLiteral("P1"));
        wb.foglio(0).imposta(2, COL_DESCRIZIONE, QStringLiteral("Gel"));
        wb.foglio(0).imposta(2, COL_PREZZO_BASE, 4.5);
        const QString percorso = percorso_listino_lavoro();
        // The folder may not exist yet. mkpath() makes the missing parents too, and succeeds when
        // the folder is already there.
        QDir().mkpath(QFileInfo(percorso).path());
        wb.scrivi_su(percorso);
        // Asks the program's own check, so a workbook written to a place the pages do not look in
        // is noticed here and not later as a missing tab.
        QVERIFY(listino_lavoro_esiste());
    }

    // The settings file as saved in the data folder.
    static Json leggi_config_salvata() {
        // Reads the file and not config(): a change held only in memory would not be seen.
        QFile f(QDir(cartella_dati()).filePath(QStringLiteral("config_generatore.json")));
        // A file that cannot be opened gives an empty object, in which the callers find none of
        // the keys they look for.
        if (!f.open(QIODevice::ReadOnly)) {
            return Json::object();
        }
        return Json::parse(f.readAll().toStdString());
    }

    // The bar's buttons and the tab names run in parallel, so the index found in one is used in
    // the other. The cost tab must have been built before: without its name indexOf() gives -1,
    // which is no valid index. A hidden tab keeps its name, so the call also works while the
    // setting is off.
    QPushButton* pulsante_costo() const {
        const qsizetype i = pagina_->schede->nomi.indexOf(SCHEDA_COSTO);
        return pagina_->schede->barra->pulsanti.at(i);
    }

    // Owns the window, and through it the page that pagina_ points to.
    std::unique_ptr<AmbientePagine> amb_;
    PaginaFornitori* pagina_ = nullptr;
};

// Makes the application object and runs the private slots. The .moc include must follow, because a
// class with Q_OBJECT defined in a .cpp file gets its meta-object code from there.
QTEST_MAIN(TestFornitori)
#include "test_fornitori.moc"
