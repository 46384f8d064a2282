/*
 * Walks the smart-import page through its steps and saves a picture of the whole window at each
 * one. No import job is started here: the waiting step gets its labels by hand, and the later
 * steps come from an invented analysis handed to the page's own summary method. The shots depend
 * on one another, since each call moves the same page on from where the previous one left it.
 */
#include "smart_demo.h"

#include "ui/componenti/base.h"
#include "ui/componenti/sezioni.h"
#include "ui/finestra_principale.h"
#include "ui/pagine/smart.h"

#include <QCoreApplication>
#include <QDir>
#include <QStackedWidget>
#include <QTest>

namespace {

// An empty `prezzo` makes a product without a price: `senza_prezzo` becomes true and the cost
// falls back to 1.4. With a price the cost is half of it, so 8.9 gives 4.45.
NuovoProdottoSmart nuovo(int idx, const QString& desc, const QString& barcode,
                         std::optional<double> prezzo, const QString& iva) {
    NuovoProdottoSmart p;
    p.idx = idx;
    p.desc = desc;
    p.barcode = barcode;
    // Pads the number with zeros to three digits, so 1 becomes "F-001".
    p.sku = QStringLiteral("F-%1").arg(idx, 3, 10, QLatin1Char('0'));
    p.prezzo = prezzo;
    p.prezzo_file = prezzo;
    p.costo = prezzo ? std::optional<double>(*prezzo / 2) : std::optional<double>(1.4);
    p.iva = iva;
    p.marchio = QStringLiteral("Acme");
    p.senza_prezzo = !prezzo;
    return p;
}

// Fills each group of the result: four new products, the last without a price, two price changes
// and one product whose price in the file equals the old one, 1.5.
AnalisiSmart analisi_demo() {
    AnalisiSmart a;
    a.ok = true;
    a.modo = QStringLiteral("misto");
    a.ha_iva = true;
    a.ha_marchio = true;
    a.nuovi_prodotti = {
        nuovo(1, QStringLiteral("Olio extravergine 1 l"), QStringLiteral("8001234500014"), 8.9,
              QStringLiteral("4%")),
        nuovo(2, QStringLiteral("Pasta di semola 500 g"), QStringLiteral("8001234500021"), 1.3,
              QStringLiteral("4%")),
        nuovo(3, QStringLiteral("Caffè macinato 250 g"), QStringLiteral("8001234500038"), 3.9,
              QStringLiteral("22%")),
        nuovo(4, QStringLiteral("Tè verde 20 filtri"), QStringLiteral("8001234500045"),
              std::nullopt, QStringLiteral("10%")),
    };
    a.variazioni = {
        {QStringLiteral("8001234500052"), QStringLiteral("Riso Carnaroli 1 kg"), 3.2, 3.5,
         QStringLiteral("Acme"), QStringLiteral("P 7"), IndiceCodice::Barcode},
        {QStringLiteral("8001234500069"), QStringLiteral("Farina 00 1 kg"), 1.1, 1.9,
         QStringLiteral("Beta"), QStringLiteral("P 8"), IndiceCodice::Barcode},
    };
    ProdottoUguale u;
    u.cod = QStringLiteral("8001234500076");
    u.desc = QStringLiteral("Zucchero 1 kg");
    u.old = 1.5;
    u.prezzo_file = 1.5;
    u.marchio = QStringLiteral("Acme");
    a.uguali = {u};
    return a;
}

// Waits 300 ms with the event loop running, then handles what is still queued, so that the window
// is laid out and painted before the grab. The result is false if the file could not be written.
bool fotografa(FinestraPrincipale& finestra, const QString& file) {
    QTest::qWait(300);
    QCoreApplication::processEvents();
    return finestra.grab().save(file);
}

} // namespace

int fotografa_smart(FinestraPrincipale& finestra, const QString& uscita, const QString& modo) {
    auto* pagina = qobject_cast<PaginaSmart*>(finestra.pagina(QStringLiteral("smart")));
    // The page is missing or of another type: nothing is photographed and the count is 0.
    if (pagina == nullptr) {
        return 0;
    }
    const auto nome = [&](const QString& passo) {
        return QDir(uscita).filePath(QStringLiteral("smart-%1-%2.png").arg(passo, modo));
    };
    int scritte = 0;
    finestra.vai(QStringLiteral("smart"));
    pagina->mostra_scegli();
    scritte += fotografa(finestra, nome(QStringLiteral("scegli")));

    pagina->lbl_file->setText(QStringLiteral("listino_acme.xlsx"));
    pagina->lbl_attesa->setText(QStringLiteral("Confronto il file con %1.").arg("Cassa.xlsx"));
    pagina->pila->setCurrentIndex(PASSO_ATTESA);
    scritte += fotografa(finestra, nome(QStringLiteral("attesa")));

    // The logic is reset with the demo path before the analysis goes in, so the summary starts
    // from a clean state.
    pagina->logica.azzera(QStringLiteral("/demo/listino_acme.xlsx"));
    pagina->_riepilogo(analisi_demo());
    pagina->impostazioni->altre_opzioni->imposta_aperta(true, false);
    scritte += fotografa(finestra, nome(QStringLiteral("nuovi")));

    // Skipping the new products leads to the prices step, and the second skip further down leads
    // to the end; the file names rely on this order.
    pagina->salta();
    scritte += fotografa(finestra, nome(QStringLiteral("prezzi")));

    pagina->salta();
    scritte += fotografa(finestra, nome(QStringLiteral("fine")));
    pagina->logica.azzera();
    return scritte;
}
