/*
 * Works the registry pages through tabs, search, forms and deletion, and checks tables, messages
 * and the status line. A test publishes the small shop built by negozio_pagine() before it opens a
 * page, then clicks on the panels of that page. Forms are modal, so the handler that fills or
 * cancels one is queued with quando_modale() before the click that opens it. Messages reach the
 * tests in two ways: some are recorded by the port double and read with mostrati(), others are
 * real boxes that leggi_e_premi() must answer.
 */
#include "gesti_prova.h"
#include "pagine_prova.h"

#include "catalogo/logica_anagrafica.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/schede.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/modulo.h"
#include "ui/pagine/pagina_anagrafiche.h"
#include "ui/pagine/pannello_anagrafica.h"
#include "ui/tema/gestore_tema.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

#include <initializer_list>
#include <utility>

namespace {

// A registry sheet with the service's titles and rows given by title.
FoglioAnagrafica
foglio_servizio(const QString& nome,
                std::initializer_list<std::vector<std::pair<QString, Valore>>> righe) {
    // Builds a sheet shaped like the service's template, so that a test can name just the cells it
    // cares about.
    FoglioAnagrafica f;
    // A name the template does not know gives a sheet without columns instead of a null
    // dereference.
    f.colonne = intestazioni_template().trova(nome) != nullptr
                    ? *intestazioni_template().trova(nome)
                    : QStringList{};
    for (const auto& valori : righe) {
        RigaAnagrafica r;
        // Each column is first set to an empty value, in template order, so a row has all the
        // titles even when the caller gives two of them; the given values then overwrite theirs.
        for (const QString& c : f.colonne) {
            r.imposta(c, Valore{});
        }
        for (const auto& [titolo, valore] : valori) {
            r.imposta(titolo, valore);
        }
        f.righe.push_back(std::move(r));
    }
    return f;
}

// A synchronised shop: four VAT rows, two categories, two departments, a supplier, a customer
// and a company.
Anagrafiche negozio_pagine() {
    Anagrafiche a;
    a.sincronizzato_il = QStringLiteral("01/03/2026 10:30");
    // The rows are deliberately not in alphabetical order, 22, 10, 0, 4, so the tests can see the
    // panel sort them. The nature "N_4" is there to check that it is shown as "N4".
    a.fogli.imposta(
        "Aliquote IVA",
        foglio_servizio("Aliquote IVA",
                        {{{"ID", "v22"}, {"Descrizione", "IVA ordinaria"}, {"Tasso %", 22}},
                         {{"ID", "v10"}, {"Descrizione", "Ridotta"}, {"Tasso %", 10}},
                         {{"ID", "v0"},
                          {"Descrizione", "Esente iva"},
                          {"Tasso %", 0},
                          {"Natura Esenzione", "N_4"}},
                         {{"ID", "v4"}, {"Descrizione", "Super ridotta"}, {"Tasso %", 4}}}));
    a.fogli.imposta("Categorie",
                    foglio_servizio("Categorie", {{{"ID", "AN"}, {"Descrizione", "Alimentari"}},
                                                  {{"ID", "C"}, {"Descrizione", "Cosmesi"}}}));
    // Departments point to a rate by its ID: AN22 uses v22 and C10 uses v10. Rates v0 and v4 stay
    // free, and the deletion test depends on this.
    a.fogli.imposta(
        "Reparti",
        foglio_servizio(
            "Reparti",
            {{{"ID", "AN22"}, {"Descrizione", "Alimentari 22%"}, {"Aliquota IVA", "v22"}},
             {{"ID", "C10"}, {"Descrizione", "Cosmesi 10%"}, {"Aliquota IVA", "v10"}}}));
    a.fogli.imposta("Fornitori",
                    foglio_servizio("Fornitori", {{{"ID", "f1"}, {"Nominativo", "Rossi"}}}));
    a.fogli.imposta("Clienti",
                    foglio_servizio("Clienti", {{{"ID", "c1"}, {"Nome e Cognome", "Anna"}}}));
    // These rows have no ID: a company is given by its name and VAT number.
    a.fogli.imposta("Aziende", foglio_servizio("Aziende", {{{"Denominazione", "Acme"},
                                                            {"Partita IVA", "IT01"}}}));
    return a;
}

// The texts of the first column of the rows a panel shows, in the order shown.
QStringList prime_celle(const PannelloAnagrafica* p) {
    // righe_visibili() returns row numbers of the model, so the texts are read from the model with
    // them and not from the view.
    QStringList testi;
    for (const int r : p->tabella->righe_visibili()) {
        testi << p->tabella->modello->testo(r, 0);
    }
    return testi;
}

// Clicks the table line showing `testo` in its first column, with the keyboard's modifiers.
void clicca_riga(PannelloAnagrafica* p, const QString& testo,
                 Qt::KeyboardModifiers tasti = Qt::NoModifier, bool doppio = false) {
    // The line is looked up in the view's own model, already filtered and sorted, because
    // visualRect() needs an index of that model. The text must match in full: "Ridotta" does not
    // pick "Super ridotta".
    QTableView* vista = p->tabella->vista;
    for (int i = 0; i < vista->model()->rowCount(); ++i) {
        const QModelIndex indice = vista->model()->index(i, 0);
        if (indice.data().toString() == testo) {
            // visualRect() is in viewport coordinates, which is why the clicks below go to
            // viewport() and not to the view. The line has to be within the visible part of the
            // table.
            const QPoint punto = vista->visualRect(indice).center();
            if (doppio) {
                // A double click follows the press of its first click on the same line.
                QTest::mouseClick(vista->viewport(), Qt::LeftButton, tasti, punto);
                QTest::mouseDClick(vista->viewport(), Qt::LeftButton, tasti, punto);
            } else {
                QTest::mouseClick(vista->viewport(), Qt::LeftButton, tasti, punto);
            }
            // Stops at the first match, and must: reaching the end of the loop means that the line
            // was not found.
            return;
        }
    }
    // QFAIL marks the test as failed but returns from this helper alone; the calling test goes on
    // to its next line.
    QFAIL(qPrintable(QStringLiteral("riga assente: ") + testo));
}

// The form on show and its text fields, in form order.
QList<CampoTesto*> campi_testo(QWidget* dialogo) {
    // Callers tell the fields apart by position. In the VAT form 0 is the description and 1 the
    // rate, so a field added before them would shift both.
    return dialogo->findChildren<CampoTesto*>();
}

// What a form looked like when it opened.
struct ModuloVisto {
    // Copies of what the form showed, since the dialog may be gone by the time the test compares
    // them.
    QString titolo;
    QSize dimensione;
    QString conferma;
};

// Opens the form with `apri`, records it and cancels it.
ModuloVisto guarda_e_annulla(const std::function<void()>& apri) {
    // The record is shared with the handler, which is queued here and runs later, when the form is
    // active.
    auto visto = std::make_shared<ModuloVisto>();
    quando_modale([visto](QWidget* modale) {
        auto* dialogo = qobject_cast<DialogoModulo*>(modale);
        // A dialog of another kind leaves the record empty, so the comparisons in the test fail.
        if (dialogo == nullptr) {
            return;
        }
        visto->titolo = dialogo->windowTitle();
        visto->dimensione = dialogo->size();
        visto->conferma = dialogo->btn_ok->text();
        QTest::mouseClick(dialogo->btn_annulla, Qt::LeftButton);
    });
    apri();
    // Read straight after apri(), so apri() must not return before the form has been closed;
    // otherwise the record would still be empty.
    return *visto;
}

} // namespace

// The registry pages driven as the user does: tabs, search, forms, the new-department dialog,
// deletion and the status line.
class TestAnagrafiche : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        // The form sizes are compared in exact pixels, so the scale is fixed at 1.0 for all the
        // tests.
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    // The environment resets the shared registry, so each test starts without data and publishes
    // its own when it needs some.
    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        amb_->collega(USO_CASSA, amb_->cartella.path());
        amb_->finestra->resize(1100, 800);
        // The pages the window registered itself.
        iva_ = qobject_cast<PaginaMappatura*>(amb_->finestra->pagina(QStringLiteral("iva")));
        clienti_ = qobject_cast<PaginaClienti*>(amb_->finestra->pagina(QStringLiteral("clienti")));
        // The casts give null if a page is missing or of another type, and the test is then
        // stopped here instead of crashing later.
        QVERIFY(iva_ != nullptr && clienti_ != nullptr);
    }

    // Handlers and dialogs are checked while the window still exists. Releasing the environment
    // then waits for running jobs, destroys the window before the ports and restores the shared
    // registry and settings.
    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        amb_.reset();
    }

    // No registry is published here, so the page has to explain the lack of data in the empty
    // table, in the line below it and in the status line.
    void prima_della_sincronizzazione() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("iva")));
        QCOMPARE(iva_->schede->nomi, QStringList({"IVA", "Reparti", "Categorie"}));
        QCOMPARE(iva_->schede->corrente(), QStringLiteral("IVA"));
        PannelloAnagrafica* p = iva_->pannello("Aliquote IVA");
        QCOMPARE(p->vuoto->titolo->text(), QStringLiteral("Nessun dato"));
        QCOMPARE(p->vuoto->testo->text(), MSG_NESSUN_DATO);
        QCOMPARE(p->info->text(), MSG_NESSUN_DATO);
        QCOMPARE(p->info->property("ruolo").toString(), QStringLiteral("arancio"));
        QCOMPARE(p->btn_nuovo->text(), QStringLiteral("Nuova aliquota"));
        // isHidden() looks at the widget's own flag, so the answer does not depend on whether its
        // parents are on screen.
        QVERIFY(!iva_->stato->isHidden());
        QCOMPARE(iva_->stato->testo->text(),
                 QStringLiteral("Dati non ancora caricati: sincronizza con il file scaricato da "
                                "Cassa in Cloud."));

        QTest::mouseClick(p->btn_nuovo, Qt::LeftButton);
        // This message goes through the port and opens no box, so it can be read as soon as the
        // click returns.
        const auto messaggi = mostrati(QStringLiteral("showinfo"));
        QCOMPARE(messaggi.size(), 1u);
        QCOMPARE(messaggi[0].titolo, QStringLiteral("Dati mancanti"));
        QCOMPARE(messaggi[0].messaggio, MSG_DATI_MANCANTI);
    }

    void ricerca_e_stato_sincronizzato() {
        // Published before the page is opened, so that the opening already finds the data.
        pubblica_anagrafiche(negozio_pagine());
        QVERIFY(amb_->finestra->vai(QStringLiteral("iva")));
        // Synchronised and unchanged: no status line.
        QVERIFY(iva_->stato->isHidden());
        PannelloAnagrafica* p = iva_->pannello("Aliquote IVA");
        QCOMPARE(p->info->text(), QStringLiteral("4 elementi"));
        // In order of description, not in the order of the sheet, where the 22% rate comes first.
        QCOMPARE(prime_celle(p),
                 QStringList({"Esente iva", "IVA ordinaria", "Ridotta", "Super ridotta"}));
        // Column 2 holds the nature. Row 0 of the model is the exempt rate, so the model itself is
        // sorted and not just the view.
        QCOMPARE(p->tabella->modello->testo(0, 2), QStringLiteral("N4"));

        // Typed in lower case, it must find both "Esente iva" and "IVA ordinaria": the search
        // ignores case.
        QTest::keyClicks(p->cerca, QStringLiteral("iva"));
        QCOMPARE(prime_celle(p), QStringList({"Esente iva", "IVA ordinaria"}));
        // Any shown cell counts: the rate column holds "10".
        p->cerca->clear();
        // The spaces around the text must be ignored, or " 10 " would not find the cell "10".
        QTest::keyClicks(p->cerca, QStringLiteral(" 10 "));
        QCOMPARE(prime_celle(p), QStringList({"Ridotta"}));
        p->cerca->clear();
        QCOMPARE(prime_celle(p).size(), 4);

        // Without a selection, editing asks for one.
        QTest::mouseClick(p->btn_modifica, Qt::LeftButton);
        const auto messaggi = mostrati(QStringLiteral("showinfo"));
        QCOMPARE(messaggi.size(), 1u);
        QCOMPARE(messaggi[0].titolo, QStringLiteral("Seleziona una riga"));
        QCOMPARE(messaggi[0].messaggio, QStringLiteral("Clicca prima su un aliquota dell'elenco."));
    }

    // The forms share a width of 520, while the height changes with the registry: 584 for a rate,
    // 376 for a category, 720 for a supplier.
    void altezze_e_titoli_dei_moduli() {
        pubblica_anagrafiche(negozio_pagine());
        QVERIFY(amb_->finestra->vai(QStringLiteral("iva")));
        PannelloAnagrafica* iva = iva_->pannello("Aliquote IVA");
        ModuloVisto v =
            guarda_e_annulla([&] { QTest::mouseClick(iva->btn_nuovo, Qt::LeftButton); });
        QCOMPARE(v.titolo, QStringLiteral("Nuova aliquota"));
        QCOMPARE(v.dimensione, QSize(520, 584));
        QCOMPARE(v.conferma, QStringLiteral("Salva"));

        // The tab is changed first, because a click has to land on a button that is on screen.
        clicca(iva_->schede->barra, QStringLiteral("Categorie"));
        PannelloAnagrafica* cat = iva_->pannello("Categorie");
        v = guarda_e_annulla([&] { QTest::mouseClick(cat->btn_nuovo, Qt::LeftButton); });
        QCOMPARE(v.titolo, QStringLiteral("Nuova categoria"));
        QCOMPARE(v.dimensione, QSize(520, 376));

        // This panel stands alone, outside any page, so the test itself calls aggiorna() and
        // apri_modulo(). Passing nullopt opens the form for a new entry.
        PannelloAnagrafica fornitori(QStringLiteral("Fornitori"));
        fornitori.aggiorna();
        v = guarda_e_annulla([&] { fornitori.apri_modulo(std::nullopt); });
        QCOMPARE(v.titolo, QStringLiteral("Nuovo fornitore"));
        QCOMPARE(v.dimensione, QSize(520, 720));

        QVERIFY(amb_->finestra->vai(QStringLiteral("clienti")));
        QCOMPARE(clienti_->schede->nomi, QStringList({"Clienti", "Aziende"}));
        v = guarda_e_annulla(
            [&] { QTest::mouseClick(clienti_->pannello("Clienti")->btn_nuovo, Qt::LeftButton); });
        QCOMPARE(v.titolo, QStringLiteral("Nuovo cliente"));
        clicca(clienti_->schede->barra, QStringLiteral("Aziende"));
        v = guarda_e_annulla(
            [&] { QTest::mouseClick(clienti_->pannello("Aziende")->btn_nuovo, Qt::LeftButton); });
        QCOMPARE(v.titolo, QStringLiteral("Nuova azienda"));
        // Editing a company: its VAT number is fixed.
        PannelloAnagrafica* aziende = clienti_->pannello("Aziende");
        // The optional keeps three cases apart: field locked, field editable, and handler never
        // run or form with too few fields. With a plain bool the last one could pass for an
        // answer.
        auto bloccato = std::make_shared<std::optional<bool>>();
        quando_modale([bloccato](QWidget* modale) {
            const auto campi = campi_testo(modale);
            if (campi.size() > 1) {
                *bloccato = !campi[1]->isEnabled();
            }
            QTest::mouseClick(qobject_cast<DialogoModulo*>(modale)->btn_annulla, Qt::LeftButton);
        });
        // The double click opens the form of that row, so the handler above must already be
        // queued.
        clicca_riga(aziende, QStringLiteral("Acme"), Qt::NoModifier, true);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(*bloccato, std::optional<bool>(true));
    }

    // One handler takes the form through a refusal and then a good save, to show that the error
    // box closes without taking the form or its contents with it.
    void salvataggio_rifiutato_tiene_il_dialogo() {
        pubblica_anagrafiche(negozio_pagine());
        QVERIFY(amb_->finestra->vai(QStringLiteral("iva")));
        PannelloAnagrafica* p = iva_->pannello("Aliquote IVA");
        auto errore = std::make_shared<BoxVisto>();
        auto rimasto = std::make_shared<QStringList>();
        quando_modale([errore, rimasto](QWidget* modale) {
            auto* dialogo = qobject_cast<DialogoModulo*>(modale);
            const auto campi = campi_testo(modale);
            QTest::keyClicks(campi[0], QStringLiteral("Nuova"));
            QTest::keyClicks(campi[1], QStringLiteral("22"));
            // Queued inside the handler, before the click on the form's button: the error box
            // opens on top of the form during that click, and the click cannot return until "OK"
            // is pressed.
            leggi_e_premi(errore, QStringLiteral("OK"));
            QTest::mouseClick(dialogo->btn_ok, Qt::LeftButton);
            // Refused: the dialog and what was typed stay.
            *rimasto << (dialogo->isVisible() ? "aperto" : "chiuso") << campi[0]->text()
                     << campi[1]->text();
            // keyClicks() adds to what is there: without clearing, the field would read "2212,5".
            // The new rate also checks that a decimal comma is accepted.
            campi[1]->clear();
            QTest::keyClicks(campi[1], QStringLiteral("12,5"));
            QTest::mouseClick(dialogo->btn_ok, Qt::LeftButton);
        });
        QTest::mouseClick(p->btn_nuovo, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(errore->titolo, QStringLiteral("Controlla i dati"));
        QCOMPARE(errore->testo, QStringLiteral("Esiste già un'aliquota al 22%."));
        QCOMPARE(*rimasto, QStringList({"aperto", "Nuova", "22"}));
        // The four rates of the shop plus the new one: the refused attempt added nothing.
        QCOMPARE(prime_celle(p).size(), 5);
        QCOMPARE(p->info->text(), QStringLiteral("5 elementi"));
        QVERIFY(!iva_->stato->isHidden());
        // Compared by its beginning, as the text goes on after these words.
        QVERIFY(iva_->stato->testo->text().startsWith(
            QStringLiteral("⚠ Modifiche non ancora esportate")));
        QCOMPARE(iva_->stato->testo->property("ruolo").toString(), QStringLiteral("arancio"));

        // Double-clicking a row edits it: the form shows its values and saves them.
        auto titolo = std::make_shared<QString>();
        quando_modale([titolo](QWidget* modale) {
            *titolo = modale->windowTitle();
            const auto campi = campi_testo(modale);
            // setText() replaces the description already in the form, where keyClicks() would have
            // added to it.
            campi[0]->setText(QStringLiteral("Ridotta nuova"));
            QTest::mouseClick(qobject_cast<DialogoModulo*>(modale)->btn_ok, Qt::LeftButton);
        });
        clicca_riga(p, QStringLiteral("Ridotta"), Qt::NoModifier, true);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(*titolo, QStringLiteral("Modifica aliquota"));
        QVERIFY(prime_celle(p).contains(QStringLiteral("Ridotta nuova")));
    }

    // The code of a new department is made from the category's ID and the rate: AN with 22% gives
    // AN22, C with 22% gives C22.
    void reparti_dal_dialogo_nuovo_reparto() {
        pubblica_anagrafiche(negozio_pagine());
        QVERIFY(amb_->finestra->vai(QStringLiteral("iva")));
        clicca(iva_->schede->barra, QStringLiteral("Reparti"));
        PannelloAnagrafica* p = iva_->pannello("Reparti");
        QCOMPARE(p->btn_nuovo->text(), QStringLiteral("Nuovo reparto"));
        auto errore = std::make_shared<BoxVisto>();
        auto visto = std::make_shared<ModuloVisto>();
        auto menu = std::make_shared<QStringList>();
        quando_modale([errore, visto, menu](QWidget* modale) {
            auto* dialogo = qobject_cast<DialogoModulo*>(modale);
            visto->titolo = dialogo->windowTitle();
            visto->dimensione = dialogo->size();
            visto->conferma = dialogo->btn_ok->text();
            // The menus are told apart by position: 0 is the category, 1 the rate. Their texts are
            // recorded before any choice, to check what the dialog proposes.
            const auto menu_modulo = dialogo->findChildren<QComboBox*>();
            for (QComboBox* m : menu_modulo) {
                *menu << m->currentText();
            }
            // AN22 exists: refused, the dialog stays.
            scegli(menu_modulo[1], QStringLiteral("22%"));
            // AN and 22% make the existing AN22, so a box will open over the dialog; its answer
            // must be queued before the click.
            leggi_e_premi(errore, QStringLiteral("OK"));
            QTest::mouseClick(dialogo->btn_ok, Qt::LeftButton);
            // Just the category changes. The rate stays at 22%, so the second attempt makes C22,
            // which is free.
            scegli(menu_modulo[0], QStringLiteral("Cosmesi (C)"));
            QTest::mouseClick(dialogo->btn_ok, Qt::LeftButton);
        });
        QTest::mouseClick(p->btn_nuovo, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(visto->titolo, QStringLiteral("Nuovo reparto"));
        QCOMPARE(visto->dimensione, QSize(480, 330));
        QCOMPARE(visto->conferma, QStringLiteral("Crea reparto"));
        QCOMPARE(*menu, QStringList({"Alimentari (AN)", "22%"}));
        QCOMPARE(errore->titolo, QStringLiteral("Reparto non creato"));
        QCOMPARE(errore->testo, QStringLiteral("Il reparto AN22 esiste già."));
        QCOMPARE(prime_celle(p), QStringList({"AN22", "C10", "C22"}));
        QVERIFY(iva_->stato->testo->text().startsWith(
            QStringLiteral("⚠ Modifiche non ancora esportate")));
    }

    // Deletion is checked in three steps: no selection, a selection with rates in use, and a
    // single free rate.
    void eliminazione_tutto_o_niente() {
        pubblica_anagrafiche(negozio_pagine());
        QVERIFY(amb_->finestra->vai(QStringLiteral("iva")));
        PannelloAnagrafica* p = iva_->pannello("Aliquote IVA");

        QTest::mouseClick(p->btn_elimina, Qt::LeftButton);
        auto messaggi = mostrati(QStringLiteral("showinfo"));
        QCOMPARE(messaggi.size(), 1u);
        QCOMPARE(messaggi[0].titolo, QStringLiteral("Seleziona"));
        QCOMPARE(messaggi[0].messaggio,
                 QStringLiteral("Seleziona i aliquota da eliminare (Maiusc o Cmd/Ctrl per "
                                "sceglierne più d'uno), oppure clicca una riga."));

        // Three rows, the second used by a department: nothing is deleted.
        clicca_riga(p, QStringLiteral("Esente iva"));
        // The modifier adds the line to the selection; a plain click would replace it and leave
        // one row chosen.
        clicca_riga(p, QStringLiteral("IVA ordinaria"), Qt::ControlModifier);
        clicca_riga(p, QStringLiteral("Ridotta"), Qt::ControlModifier);
        QCOMPARE(p->indici_scelti().size(), 3u);
        QTest::mouseClick(p->btn_elimina, Qt::LeftButton);
        messaggi = mostrati(QStringLiteral("showwarning"));
        QCOMPARE(messaggi.size(), 1u);
        QCOMPARE(messaggi[0].titolo, QStringLiteral("Eliminazione non possibile"));
        // The message names IVA ordinaria alone, although Ridotta is in use too, by department
        // C10.
        QCOMPARE(messaggi[0].messaggio,
                 QStringLiteral("IVA ordinaria: Non puoi eliminare questa aliquota: è usata dai "
                                "reparti AN22."));
        QCOMPARE(prime_celle(p).size(), 4);
        // A refused deletion must not mark the registry as changed, or the page would ask for an
        // export with nothing new in it.
        QVERIFY(!anagrafiche()->modificato);

        // One free row: asked, then marked and gone from the table.
        clicca_riga(p, QStringLiteral("Super ridotta"));
        auto domanda = std::make_shared<BoxVisto>();
        // A plain click has reduced the selection to this row. Unlike the messages above, the
        // question is a real box, so its answer is queued before the button is clicked.
        leggi_e_premi(domanda, QStringLiteral("Sì"));
        QTest::mouseClick(p->btn_elimina, Qt::LeftButton);
        QVERIFY(attendi_nessun_modale());
        QCOMPARE(domanda->titolo, QStringLiteral("Conferma eliminazione"));
        QCOMPARE(domanda->testo,
                 QStringLiteral("Eliminare 'Super ridotta'?\nIn Cassa in Cloud verrà segnato come "
                                "'Da Eliminare' quando importi il file."));
        QCOMPARE(prime_celle(p), QStringList({"Esente iva", "IVA ordinaria", "Ridotta"}));
        // The row leaves the table but stays in the registry, four rows against three shown,
        // because the export still has to tell the service to delete it.
        QCOMPARE(righe_foglio(*anagrafiche(), "Aliquote IVA").size(), 4u);
        QVERIFY(!iva_->stato->isHidden());
    }

private:
    // The messages of one kind shown through the port.
    std::vector<EventoRegistro> mostrati(const QString& operazione) const {
        // Messages add up during a test, so the expected counts hold for one kind since init() and
        // not since the last click.
        return amb_->porte->messaggi().di(operazione);
    }

    std::unique_ptr<AmbientePagine> amb_;
    // Both pages belong to the window: these pointers are looked up again in init() and are not
    // valid after cleanup().
    PaginaMappatura* iva_ = nullptr;
    PaginaClienti* clienti_ = nullptr;
};

// Provides main() and the application object; the moc output follows because the class is declared
// in this .cpp file.
QTEST_MAIN(TestAnagrafiche)
#include "test_anagrafiche.moc"
