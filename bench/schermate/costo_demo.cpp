/*
 * Pictures the product form once and the cost panel twice, as it opens and in margin mode, and
 * returns how many PNG files were saved. The cost setting is switched on before any widget is
 * built. Each widget is then prepared and handed to fotografa_widget_costo, which shows, grabs and
 * deletes it, so a fresh panel is made for the second state.
 */
#include "costo_demo.h"

#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "prodotti/costo.h"
#include "prodotti/logica_editor.h"
#include "ui/componenti/pulsanti.h"
#include "ui/dialoghi/modulo.h"
#include "ui/finestra_principale.h"
#include "ui/pagine/modulo_prodotto.h"
#include "ui/pagine/pannello_costo.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

namespace {

RecordProdotto prodotto_demo_costo() {
    RecordProdotto r;
    r.id = QStringLiteral("P0042");
    r.nome = QStringLiteral("Cassa.xlsx");
    r.riga = 43;
    // Sized before the cells are filled, since operator[] does not grow the vector. The COL_
    // constants count from 1, hence the - 1 on each index.
    r.v.resize(N_COLONNE_PRODOTTI);
    r.v[COL_ID - 1] = Valore(r.id);
    r.v[COL_DESCRIZIONE - 1] = Valore("Gel doccia agli agrumi 250 ml");
    r.v[COL_REPARTO - 1] = Valore("AN22");
    r.v[COL_PREZZO_BASE - 1] = Valore(4.9);
    r.v[COL_COSTO - 1] = Valore(2.1);
    r.v[COL_BARCODE - 1] = Valore("8001234567897");
    r.v[COL_FORNITORE - 1] = Valore("F-ROSSI");
    return r;
}

// Takes ownership: the widget is deleted even when the save fails, so the caller's pointer is dead
// afterwards.
bool fotografa_widget_costo(QWidget* widget, const QString& file) {
    widget->show();
    QTest::qWait(300);
    QCoreApplication::processEvents();
    const bool scritta = widget->grab().save(file);
    delete widget;
    return scritta;
}

} // namespace

int fotografa_costo(FinestraPrincipale& finestra, const QString& uscita, const QString& modo) {
    aggiorna_config([](Config& c) { c["gestione_costo"] = true; });
    auto file = [&](const QString& chiave) {
        return QDir(uscita).filePath(chiave + QLatin1Char('-') + modo + ".png");
    };
    int scritte = 0;
    LogicaEditor logica;
    std::vector<RecordProdotto> records{prodotto_demo_costo()};
    logica.usa_records(std::move(records));
    // The form is given the record stored inside logica, so usa_records has to come first.
    auto* modulo = new DialogoProdotto(&finestra, logica, logica.records.front());
    scritte += fotografa_widget_costo(modulo, file(QStringLiteral("modulo_prodotto"))) ? 1 : 0;

    auto* pannello = new PannelloCosto(&finestra);
    pannello->setWindowFlag(Qt::Window);
    pannello->resize(1000, 760);
    pannello->aggiorna();
    scritte += fotografa_widget_costo(pannello, file(QStringLiteral("costo_file"))) ? 1 : 0;
    pannello = new PannelloCosto(&finestra);
    pannello->setWindowFlag(Qt::Window);
    pannello->resize(1000, 760);
    pannello->aggiorna();
    // The mode is chosen before the margin is typed, so the picture shows the panel with 50
    // entered under "Dal margine".
    pannello->modo->imposta_valore(QStringLiteral("Dal margine"), true);
    pannello->campo_margine->setText(QStringLiteral("50"));
    scritte += fotografa_widget_costo(pannello, file(QStringLiteral("costo_margine"))) ? 1 : 0;
    return scritte;
}
