/*
 * Fills the working workbook with stock data, then pictures the stock pages in turn, waiting
 * before each grab for jobs, readings and fades to end. The management page gets one unsaved edit,
 * made directly on its records once they are loaded. The CSV page loads an invoice through a
 * replacement reader, connected just for that call, which returns a ready-made result whatever
 * file it is given. Records are emptied at the end, so the pages are left with nothing pending.
 */
#include "magazzino_demo.h"

#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/layout_master.h"
#include "core/lettura_sicura.h"
#include "core/salvataggi.h"
#include "fatture/record_fattura.h"
#include "piattaforma/xlsx/libro.h"
#include "ui/componenti/schede.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/gestione_magazzino.h"
#include "ui/pagine/magazzino_csv.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPropertyAnimation>
#include <QTest>

#include <tuple>
#include <vector>

namespace {

// A small shop's stock: managed products with thresholds, one sold out, one under its
// threshold, two not managed.
void prepara_magazzino_demo() {
    const QString percorso = percorso_listino_lavoro();
    Libro wb = apri_libro(percorso);
    Foglio& prodotti = *wb.cerca_foglio(FOGLIO_PRODOTTI);
    // The last two numbers are threshold and quantity, with -1 standing for no value. P0002 has 1
    // against a threshold of 2, P0003 has 0, and P0007 shows a fractional quantity, 42.5.
    const std::vector<std::tuple<QString, QString, QString, QString, double, double>> righe = {
        {"P0001", "Crema mani 75 ml", "8001234567897", "Sì", 3, 12},
        {"P0002", "Latte detergente 200 ml", "8001234567880", "Sì", 2, 1},
        {"P0003", "Tonico viso 200 ml", "8001234567873", "Sì", 2, 0},
        {"P0004", "Acqua frizzante 1,5 l", "8002345678901", "Sì", 24, 96},
        {"P0005", "Succo di mela 1 l", "8002345678918", "No", -1, -1},
        {"P0006", "Pane casereccio 500 g", "", "No", -1, -1},
        {"P0007", "Pasta di semola 500 g", "8003456789012", "Sì", 10, 42.5},
        {"P0008", "Olio extravergine 1 l", "8003456789029", "Sì", 4, 7}};
    // The eight products take rows 2 to 9, below the titles. Other rows, and columns not set here,
    // keep what the workbook already holds.
    int r = 2;
    for (const auto& [id, desc, barcode, gestito, soglia, qta] : righe) {
        prodotti.imposta(r, COL_ID, id);
        prodotti.imposta(r, COL_DESCRIZIONE, desc);
        prodotti.imposta(r, COL_PREZZO_BASE, 2.5);
        prodotti.imposta_testo(r, COL_BARCODE, barcode);
        prodotti.imposta(r, COL_MAGAZZINO, gestito);
        // A negative number becomes an empty cell, while 0 is written as a real zero. So P0005 has
        // no quantity at all, and P0003 is shown as sold out.
        prodotti.imposta(r, COL_SOGLIA, soglia < 0 ? Valore() : Valore(soglia));
        prodotti.imposta(r, COL_QTA, qta < 0 ? Valore() : Valore(qta));
        ++r;
    }
    salva_libro(wb, percorso);
}

// Builds one invoice line from an empty one, so fields not set here keep their defaults. A line
// without a barcode gets the code OMG-12 instead; a line with one gets no such code.
RigaFattura riga_magazzino_demo(const QString& barcode, const QString& desc, double qta,
                                double costo) {
    RigaFattura r = riga_fattura_vuota();
    r.barcode = barcode;
    r.sku = barcode.isEmpty() ? QStringLiteral("OMG-12") : QString();
    r.desc = desc;
    r.qta = qta;
    r.prezzo_unitario = costo;
    r.iva = QStringLiteral("22%");
    r.tipo_movimento = QStringLiteral("SUPPLY");
    return r;
}

// The demo invoice, handed over by a reader of our own instead of the reading child.
Json fattura_magazzino_demo() {
    // The result is filled as a successful reading would fill it and then turned into JSON, the
    // form a reader has to return.
    EsitoFattura e;
    e.ok = true;
    e.formato = QStringLiteral("xml_fatturapa");
    e.fornitore = QStringLiteral("Erbolaria Distribuzione Srl");
    e.numero = QStringLiteral("118/B");
    e.data = QStringLiteral("2026-03-15");
    e.tipo_doc = QStringLiteral("TD01");
    e.tipo_movimento = QStringLiteral("SUPPLY");
    // Three lines carry barcodes of demo products, P0001, P0002 and P0003. The free sample has no
    // barcode and costs 0, so the page also shows a line that cannot be matched by barcode.
    e.righe = {riga_magazzino_demo("8001234567897", "Crema mani 75 ml", 12, 3.1),
               riga_magazzino_demo("8001234567880", "Latte detergente 200 ml", 6, 4.2),
               riga_magazzino_demo({}, "Campioncino omaggio crema", 10, 0),
               riga_magazzino_demo("8001234567873", "Tonico viso 200 ml", 6, 3.9)};
    // Counted from the list, so it has to come after the lines are set; here it gives 4.
    e.n_righe = static_cast<int>(e.righe.size());
    e.riconciliazione.stato = QStringLiteral("torna");
    return esito_fattura_a_json(e);
}

// Returns once no job runs, no reading is queued and the fade is over, or after 30 seconds in any
// case. The extra 300 ms leave time for the last repaints.
void attendi_magazzino_demo(FinestraPrincipale& finestra) {
    (void)QTest::qWaitFor(
        [&] {
            return !finestra.lavori->occupato() && !finestra.lettura_in_coda() &&
                   (finestra.dissolvenza == nullptr ||
                    finestra.dissolvenza->state() == QAbstractAnimation::Stopped);
        },
        30000);
    QTest::qWait(300);
    QCoreApplication::processEvents();
}

} // namespace

int fotografa_magazzino(FinestraPrincipale& finestra, const QString& uscita, const QString& modo) {
    auto* gestione = qobject_cast<PaginaGestioneMagazzino*>(
        finestra.pagina(QStringLiteral("magazzino_gestione")));
    auto* csv = qobject_cast<PaginaCsvMagazzino*>(finestra.pagina(QStringLiteral("magazzino_csv")));
    // Both pages are needed, so the check comes before the workbook is touched.
    if (gestione == nullptr || csv == nullptr) {
        return 0;
    }
    prepara_magazzino_demo();
    // The workbook has just been rewritten, so records held from before are dropped ahead of the
    // visit.
    gestione->logica.usa_records({});
    int scritte = 0;
    // The wait is part of the picture, so callers can change page or tab and call this straight
    // away.
    const auto fotografa = [&](const QString& chiave) {
        attendi_magazzino_demo(finestra);
        const QString file = QDir(uscita).filePath(chiave + QLatin1Char('-') + modo + ".png");
        scritte += finestra.grab().save(file) ? 1 : 0;
    };
    finestra.vai(QStringLiteral("home"));
    finestra.vai(QStringLiteral("magazzino"));
    fotografa(QStringLiteral("magazzino"));

    finestra.vai(QStringLiteral("magazzino_gestione"), SCHEDE_GESTIONE.at(0));
    // The records must be loaded before one of them is edited below, so this wait comes before the
    // edit and not just before the picture.
    attendi_magazzino_demo(finestra);
    // The call is a toggle, so it is made only when the panel is hidden; otherwise a second pass
    // would close it.
    if (!gestione->pannello_avanzate->isVisible()) {
        gestione->alterna_avanzate();
    }
    // Takes the second record by position. If records follow the sheet, this is P0002, whose
    // quantity goes from 1 to 8 and so rises above its threshold of 2.
    LogicaMagazzino::imposta(gestione->logica.records.at(1), COL_QTA, Valore(8.0));
    // The edit bypassed the page's controls, so the search is run again and the pending state
    // refreshed for the picture to show it.
    gestione->cerca();
    gestione->aggiorna_pendenti();
    fotografa(QStringLiteral("magazzino_gestione"));
    gestione->schede->mostra(SCHEDE_GESTIONE.at(1));
    fotografa(QStringLiteral("magazzino_verifica"));
    gestione->schede->mostra(SCHEDE_GESTIONE.at(0));

    // The invoice: any existing file does, the reader is ours.
    const QString fattura = QDir(uscita).filePath(QStringLiteral("fattura_demo.xml"));
    {
        // The inner block closes the file, and so flushes it, before it is loaded.
        QFile f(fattura);
        if (f.open(QIODevice::WriteOnly)) {
            f.write("<demo/>");
        }
    }
    LettoreIsolato lettore;
    // All arguments are ignored, the path included: the content of the file plays no part in the
    // invoice shown.
    lettore.leggi = [](const QString&, const QString&, const Json&, const FunzioneRidisegno&,
                       const FunzioneAvanzamento&) { return fattura_magazzino_demo(); };
    // The reader has to be connected before carica_fattura(). An empty one takes its place right
    // after, so that later readings do not receive the demo invoice.
    collega_lettore_isolato(lettore);
    finestra.vai(QStringLiteral("magazzino_csv"), SCHEDE_CSV.at(0));
    csv->carica_fattura(fattura);
    collega_lettore_isolato({});
    QFile::remove(fattura);
    fotografa(QStringLiteral("magazzino_csv"));
    csv->schede->mostra(SCHEDE_CSV.at(1));
    fotografa(QStringLiteral("magazzino_csv_giacenze"));
    csv->schede->mostra(SCHEDE_CSV.at(2));
    fotografa(QStringLiteral("magazzino_csv_movimenti"));
    // Goes back to the first tab, so that the page is not left on the last one pictured.
    csv->schede->mostra(SCHEDE_CSV.at(0));

    // Nothing pending when the pages are left, so that no question stops the pictures.
    gestione->logica.usa_records({});
    finestra.vai(QStringLiteral("home"));
    return scritte;
}
