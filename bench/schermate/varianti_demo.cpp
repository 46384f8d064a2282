/*
 * Photographs the variants page on its two tabs and then the dialog that generates variants. The
 * data come first: products and variants are written to the working workbook, the variants sheet
 * is copied into the in-memory registry, and one more attribute is added. The page is then driven
 * through its own widgets, and the dialog is built on the product opened in the second tab, so
 * that tab must be handled before it.
 */
#include "varianti_demo.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/attributi_varianti.h"
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/salvataggi.h"
#include "piattaforma/xlsx/libro.h"
#include "ui/componenti/schede.h"
#include "ui/componenti/tabella.h"
#include "ui/finestra_principale.h"
#include "ui/pagine/varianti.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QTest>

namespace {

// Three products, two of them with variants, and an attribute still to load.
void prepara_varianti_demo() {
    const QString percorso = percorso_listino_lavoro();
    Libro wb = apri_libro(percorso);
    // The workbook must already contain this sheet and "Varianti": both lookups are dereferenced
    // directly.
    Foglio& prodotti = *wb.cerca_foglio(FOGLIO_PRODOTTI);
    const std::vector<std::tuple<QString, QString, double, bool>> righe = {
        {"1001", "Maglia Basic", 19.9, true},
        {"1002", "Felpa Cappuccio", 39.5, true},
        {"1003", "Calzini Sport", 4.5, false}};
    // Rows and columns count from 1, and row 1 is left as it is, so the data start at row 2.
    int r = 2;
    for (const auto& [id, desc, prezzo, ha] : righe) {
        prodotti.imposta(r, 1, id);
        prodotti.imposta(r, 2, desc);
        // True for 1001 and 1002, the two parents that the variant rows below refer to; 1003 has
        // none.
        prodotti.imposta(r, 21, ha);
        prodotti.imposta(r, 22, prezzo);
        ++r;
    }
    Foglio& varianti = *wb.cerca_foglio(QStringLiteral("Varianti"));
    // An empty `Valore` leaves the variant without a price of its own; only a3 has one, 21.5
    // against the 19.9 of its parent.
    const std::vector<std::tuple<QString, QString, QString, QString, QString, Valore>> v = {
        {"a1", "1001", "S", "Rosso", "8001234567897", Valore()},
        {"a2", "1001", "S", "Blu", "", Valore()},
        {"a3", "1001", "M", "Rosso", "", Valore(21.5)},
        {"a4", "1001", "M", "Blu", "", Valore()},
        {"b1", "1002", "L", "Nero", "", Valore()}};
    r = 2;
    for (const auto& [id, padre, taglia, colore, barcode, prezzo] : v) {
        // Row a1 gives "Maglia Basic - S - Rosso". Each parent other than 1001 gets the second
        // name, so a new parent here needs its own case.
        const QString desc =
            QStringLiteral("%1 - %2 - %3")
                .arg(padre == QStringLiteral("1001") ? "Maglia Basic" : "Felpa Cappuccio", taglia,
                     colore);
        varianti.imposta(r, 1, id);
        varianti.imposta(r, 2, padre);
        varianti.imposta(r, 3, desc);
        varianti.imposta(r, 7, desc);
        varianti.imposta(r, 10, prezzo);
        varianti.imposta_testo(r, 17, barcode);
        varianti.imposta(r, 25, taglia);
        varianti.imposta(r, 26, colore);
        ++r;
    }
    salva_libro(wb, percorso);
    // Reads from the sheet in memory, which belongs to `wb`, and not from the file just saved.
    const std::optional<FoglioAnagrafica> foglio = valori_da_foglio(varianti);
    // Written variants are a change still to export, as after the page's own writes: the
    // page's status line says so.
    modifica_anagrafiche([&](Anagrafiche& a) {
        // If nothing could be read, the registry keeps its current sheet but is still marked as
        // modified.
        if (foglio) {
            a.fogli.imposta(QStringLiteral("Varianti"), *foglio);
        }
        a.modificato = true;
    });
    // Comes after the save, so that an index built from the earlier products is not used for the
    // new ones.
    dimentica_indice_prodotti();
    aggiungi_attributo(QStringLiteral("Materiale"), QStringLiteral("Cotone|Lino|Lana"));
}

void attendi_demo() {
    QTest::qWait(300);
    QCoreApplication::processEvents();
}

} // namespace

int fotografa_varianti(FinestraPrincipale& finestra, const QString& uscita, const QString& modo) {
    auto* pagina = qobject_cast<PaginaVarianti*>(finestra.pagina(QStringLiteral("varianti")));
    if (pagina == nullptr) {
        return 0;
    }
    // Fewer than three attributes is taken to mean that the demo data are not there yet. The
    // preparation adds "Materiale", so a later call that finds three or more does not write the
    // workbook again.
    if (elenco_attributi().size() < 3) {
        prepara_varianti_demo();
    }
    int scritte = 0;
    const auto file = [&](const QString& vista) {
        return QDir(uscita).filePath(QStringLiteral("varianti-%1-%2.png").arg(vista, modo));
    };
    finestra.vai(QStringLiteral("varianti"));
    pagina->schede->mostra(QStringLiteral("Attributi"));
    attendi_demo();
    scritte += finestra.grab().save(file(QStringLiteral("attributi"))) ? 1 : 0;

    pagina->schede->mostra(QStringLiteral("Prodotti con varianti"));
    // The id must be in the field before `apri` is called; 1001 is the parent with four variants.
    // The dialog below needs the product opened here, as it dereferences `aperto`.
    pagina->prodotti->campo->setText(QStringLiteral("1001"));
    pagina->prodotti->apri();
    attendi_demo();
    scritte += finestra.grab().save(file(QStringLiteral("prodotti"))) ? 1 : 0;

    auto* dialogo = new DialogoGenera(&finestra, *pagina->prodotti->aperto, elenco_attributi());
    // Ticks the first two attributes, so the list must hold at least that many.
    dialogo->attributi.at(0).spunta->setChecked(true);
    dialogo->attributi.at(1).spunta->setChecked(true);
    dialogo->show();
    attendi_demo();
    scritte += dialogo->grab().save(file(QStringLiteral("genera"))) ? 1 : 0;
    // The dialog is a child of the main window and would otherwise live as long as the window
    // does.
    delete dialogo;
    pagina->schede->mostra(QStringLiteral("Attributi"));
    return scritte;
}
