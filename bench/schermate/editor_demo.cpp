/*
 * Rewrites the product rows of the working workbook, then drives three pages of the window and
 * saves a picture after each step. The workbook is filled first because the pages are visited on
 * those rows. Edits are set on the editor's logic without being saved, and stay pending while the
 * mass edit is pictured on top of them. They are dropped before the quality check starts. Each
 * picture waits for background jobs, queued readings and the page fade to end, so these steps
 * depend on their order.
 */
#include "editor_demo.h"

#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/salvataggi.h"
#include "piattaforma/xlsx/libro.h"
#include "prodotti/logica_editor.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/modulo.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/controlli.h"
#include "ui/pagine/editor.h"
#include "ui/pagine/massiva.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QDir>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>
#include <vector>

namespace {

// A shop's worth of products on the demo registries: a few marked for deletion, one without a
// price, one with a character the fiscal printer cannot print, two with the same barcode.
void prepara_editor_demo() {
    // Names tag 1, the column that receives the brands further down.
    aggiorna_config([](Config& c) { nomi_tag_attivi(c)["1"] = "Marchio"; });
    const QString percorso = percorso_listino_lavoro();
    Libro wb = apri_libro(percorso);
    Foglio& prodotti = *wb.cerca_foglio(FOGLIO_PRODOTTI);
    // Each case sits on known rows: P0003 and P0011 are marked for deletion, P0009 costs 0, P0008
    // carries the ™ sign, and P0009 and P0010 share barcode 8003456789036. P0006 has neither
    // barcode nor brand.
    const std::vector<std::tuple<QString, QString, QString, double, QString, QString, bool>> righe =
        {{"P0001", "Crema mani 75 ml", "CO22", 6.9, "8001234567897", "Erbolaria", false},
         {"P0002", "Latte detergente 200 ml", "CO22", 9.5, "8001234567880", "Erbolaria", false},
         {"P0003", "Tonico viso 200 ml", "CO22", 8.9, "8001234567873", "Erbolaria", true},
         {"P0004", "Acqua frizzante 1,5 l", "BE22", 0.6, "8002345678901", "Fonte Alta", false},
         {"P0005", "Succo di mela 1 l", "BE22", 2.4, "8002345678918", "Valfrutta", false},
         {"P0006", "Pane casereccio 500 g", "AN4", 2.1, "", "", false},
         {"P0007", "Pasta di semola 500 g", "AN10", 1.2, "8003456789012", "Molino Verdi", false},
         {"P0008", "Olio extravergine 1 l ™", "AN10", 9.9, "8003456789029", "Molino Verdi", false},
         {"P0009", "Biscotti integrali 350 g", "AN10", 0, "8003456789036", "Molino Verdi", false},
         {"P0010", "Caffè macinato 250 g", "AN10", 3.8, "8003456789036", "Torrefazione Sole",
          false},
         {"P0011", "Shampoo delicato 250 ml", "CO22", 5.5, "8001234567866", "Erbolaria", true},
         {"P0012", "Tè verde 20 filtri", "BE22", 2.9, "8002345678925", "Valfrutta", false}};
    // Row 1 is left as it is, so P0001 lands on row 2 and P0012 on row 13. A second pass, for the
    // other theme, writes over the same rows instead of adding more.
    int r = 2;
    for (const auto& [id, desc, reparto, prezzo, barcode, marchio, eliminato] : righe) {
        prodotti.imposta(r, COL_ID, id);
        prodotti.imposta(r, COL_DESCRIZIONE, desc);
        prodotti.imposta(r, COL_REPARTO, reparto);
        prodotti.imposta(r, COL_PREZZO_BASE, prezzo);
        // Barcodes go through the text setter, unlike the other strings: they are codes of digits,
        // not amounts.
        prodotti.imposta_testo(r, COL_BARCODE, barcode);
        prodotti.imposta(r, col_tag(1), marchio);
        // Unmarked products get an empty string rather than being skipped, so a mark already in
        // the cell does not survive.
        prodotti.imposta(r, COL_DA_ELIMINARE, eliminato ? QStringLiteral("Sì") : QString());
        ++r;
    }
    // The cells are changed on the opened workbook; this call writes them back to the path it was
    // opened from.
    salva_libro(wb, percorso);
}

// Lets the window settle before a picture or before the next step uses what a page has read. The
// result of the wait is ignored: after 30 seconds the caller goes on with whatever is shown.
void attendi_editor_demo(FinestraPrincipale& finestra) {
    (void)QTest::qWaitFor(
        [&] {
            // All three conditions must hold at once: no job running, no reading still queued, and
            // a fade that is either absent or stopped. Checking jobs alone would miss a reading
            // that has not started yet.
            return !finestra.lavori->occupato() && !finestra.lettura_in_coda() &&
                   (finestra.dissolvenza == nullptr ||
                    finestra.dissolvenza->state() == QAbstractAnimation::Stopped);
        },
        30000);
    // A further 300 ms with the event loop running gives late repaints time to happen before the
    // grab.
    QTest::qWait(300);
    QCoreApplication::processEvents();
}

// English names for a few demo products, as a supplier's sheet gives them: one barcode no
// product holds.
void scrivi_testi_demo(const QString& percorso) {
    // Row 1 takes the titles, rows 2 to 4 match the barcodes of P0001, P0002 and P0005, and row 5
    // holds 8009999999999, which matches none.
    Libro wb = nuovo_libro({QStringLiteral("Foglio1")});
    Foglio& ws = wb.foglio(0);
    const std::vector<std::pair<QString, QString>> righe = {
        {QStringLiteral("Barcode"), QStringLiteral("Nome inglese")},
        {QStringLiteral("8001234567897"), QStringLiteral("Hand cream 75 ml")},
        {QStringLiteral("8001234567880"), QStringLiteral("Cleansing milk 200 ml")},
        {QStringLiteral("8002345678918"), QStringLiteral("Apple juice 1 l")},
        {QStringLiteral("8009999999999"), QStringLiteral("Green tea")}};
    int r = 1;
    for (const auto& [barcode, testo] : righe) {
        ws.imposta_testo(r, 1, barcode);
        ws.imposta(r, 2, testo);
        ++r;
    }
    wb.scrivi_su(percorso);
}

} // namespace

// Looks up both pages before anything is written: if either is absent or of another type it
// returns 0 and leaves the workbook untouched.
int fotografa_editor(FinestraPrincipale& finestra, const QString& uscita, const QString& modo) {
    auto* editor = qobject_cast<PaginaEditor*>(finestra.pagina(QStringLiteral("editor")));
    auto* controlli = qobject_cast<PaginaControlli*>(finestra.pagina(QStringLiteral("controlli")));
    if (editor == nullptr || controlli == nullptr) {
        return 0;
    }
    prepara_editor_demo();
    // Builds the path of a picture: key "editor" with modo "chiaro" gives "editor-chiaro.png"
    // inside `uscita`.
    const auto file = [&](const QString& chiave) {
        return QDir(uscita).filePath(chiave + QLatin1Char('-') + modo + ".png");
    };
    int scritte = 0;
    // Going through home first means the editor is entered from another page, whatever was shown
    // before, and after its workbook has been rewritten.
    finestra.vai(QStringLiteral("home"));
    finestra.vai(QStringLiteral("editor"));
    attendi_editor_demo(finestra);
    // The call is a toggle: without this check a panel left open by the pass for the other theme
    // would be closed.
    if (!editor->pannello_filtri->isVisible()) {
        editor->alterna_filtri();
    }
    // The state is taken by position, so a change in the order of STATI changes what is pictured.
    editor->menu_stato->setCurrentText(LogicaEditor::STATI().at(2));
    // Two edits pending: their rows turn orange.
    LogicaEditor::imposta(*editor->logica.trovati.at(0), COL_PREZZO_BASE, Valore(7.2));
    // Positions 0 and 4 need at least five products found. The new text is a variant of the
    // description of P0005, the fifth demo row.
    LogicaEditor::imposta(*editor->logica.trovati.at(4), COL_DESCRIZIONE,
                          Valore("Succo di mela bio 1 l"));
    // The edits went straight to the logic and not through the page's own controls, so the rows
    // and the pending state are refreshed by hand.
    editor->ridisegna();
    editor->aggiorna_pendenti();
    attendi_editor_demo(finestra);
    // A picture that cannot be saved adds nothing to the count and does not stop the others.
    scritte += finestra.grab().save(file(QStringLiteral("editor"))) ? 1 : 0;

    // The mass edit on the same pending edits: a percentage with its rounding, and a file of
    // English names read.
    if (auto* massiva = qobject_cast<PaginaMassiva*>(finestra.pagina(QStringLiteral("massiva")))) {
        finestra.vai(QStringLiteral("massiva"));
        // The entry is found by the data stored with it, not by its visible text; the same holds
        // for the operation below.
        massiva->menu_valore->setCurrentIndex(
            massiva->menu_valore->findData(QStringLiteral("Erbolaria")));
        massiva->menu_operazione->setCurrentIndex(
            massiva->menu_operazione->findData(QStringLiteral("prezzo_pct")));
        massiva->campo_valore->setText(QStringLiteral("10"));
        massiva->seg_arrotonda->imposta_indice(1);
        // The folder and its file are deleted when this variable goes out of scope. It lives to
        // the end of the block, so the file is still there during the wait that follows the
        // reading.
        QTemporaryDir cartella_testi;
        const QString testi = cartella_testi.filePath(QStringLiteral("nomi_inglesi.xlsx"));
        scrivi_testi_demo(testi);
        massiva->leggi_file(testi);
        attendi_editor_demo(finestra);
        scritte += finestra.grab().save(file(QStringLiteral("massiva"))) ? 1 : 0;
        // The file card, further down.
        if (auto* area = massiva->findChild<QScrollArea*>()) {
            // The maximum is read after the wait above, when the page has its final height. The
            // scroll goes back to 0 after the picture, so that the pass for the other theme starts
            // from the top.
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            attendi_editor_demo(finestra);
            scritte += finestra.grab().save(file(QStringLiteral("massiva_file"))) ? 1 : 0;
            area->verticalScrollBar()->setValue(0);
        }
        finestra.vai(QStringLiteral("editor"));
        attendi_editor_demo(finestra);
    }
    // Nothing pending when the page is left, so that no question stops the pictures.
    editor->logica.usa_records({});

    finestra.vai(QStringLiteral("controlli"));
    // The check is started by hand once its page is shown; the wait that follows holds the picture
    // until no job is running.
    controlli->avvia();
    attendi_editor_demo(finestra);
    scritte += finestra.grab().save(file(QStringLiteral("controlli"))) ? 1 : 0;
    finestra.vai(QStringLiteral("home"));
    return scritte;
}
