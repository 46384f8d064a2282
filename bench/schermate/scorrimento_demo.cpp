/*
 * Builds three made-up products and two review cards, then photographs the dialog twice: first as
 * it opens, then on the promo card with a price and an error message set directly. Each picture
 * gets a dialog of its own, which the helper shows, grabs and deletes. A picture counts only if
 * its file was saved.
 */
#include "scorrimento_demo.h"

#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "ui/componenti/base.h"
#include "ui/pagine/dialogo_scorrimento.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <vector>

namespace {

// The column constants count from 1 and the vector from 0, hence the "- 1" on each index. The cost
// is half the price, so 12.9 gives 6.45.
RecordProdotto prodotto_demo_scorrimento(const QString& id, const QString& desc, double prezzo,
                                         const QString& barcode) {
    RecordProdotto r;
    r.id = id;
    r.riga = 2;
    r.v.resize(N_COLONNE_PRODOTTI);
    r.v[COL_ID - 1] = Valore(id);
    r.v[COL_DESCRIZIONE - 1] = Valore(desc);
    r.v[COL_PREZZO_BASE - 1] = Valore(prezzo);
    r.v[COL_COSTO - 1] = Valore(prezzo / 2);
    r.v[COL_PREZZO_2 - 1] = Valore(prezzo);
    r.v[COL_BARCODE - 1] = Valore(barcode);
    return r;
}

// Takes ownership of the dialog: it is deleted here whether or not the save succeeds, so the
// caller must not use it afterwards.
bool fotografa_scheda_scorrimento(DialogoScorrimento* dialogo, const QString& file) {
    dialogo->show();
    QTest::qWait(300);
    QCoreApplication::processEvents();
    const bool scritta = dialogo->grab().save(file);
    delete dialogo;
    return scritta;
}

} // namespace

int fotografa_scorrimento(QWidget* finestra, const QString& uscita, const QString& modo) {
    const std::vector<RecordProdotto> record{
        prodotto_demo_scorrimento("1070", "Crema viso idratante 50 ml", 12.9, "8001234567897"),
        prodotto_demo_scorrimento("1071", "Crema viso idratante 50 ml", 13.5, "8009876543210"),
        prodotto_demo_scorrimento("2040", "Olio extravergine 1 l", 9.9, "8001234567903")};
    auto file = [&](const QString& scheda) {
        return QDir(uscita).filePath(QStringLiteral("dialogo-scorrimento-") + scheda +
                                     QLatin1Char('-') + modo + ".png");
    };
    int scritte = 0;

    SchedaScorrimento coppia;
    coppia.tipo = QStringLiteral("descrizione_doppia");
    coppia.titolo = QStringLiteral("Descrizioni uguali");
    coppia.campo = QStringLiteral("coppia");
    coppia.prodotti = {info_prodotto(record[0]), info_prodotto(record[1])};
    SchedaScorrimento promo;
    promo.tipo = QStringLiteral("promo");
    promo.titolo = QStringLiteral("Promo non valida");
    promo.campo = QStringLiteral("promo");
    // Points into `record`, which must therefore outlive both dialogs; being const, the vector
    // cannot reallocate and move the product.
    promo.rec = &record[2];
    promo.prodotti = {info_prodotto(record[2])};

    scritte += fotografa_scheda_scorrimento(new DialogoScorrimento(finestra, {coppia, promo}),
                                            file(QStringLiteral("coppia")))
                   ? 1
                   : 0;
    auto* singola = new DialogoScorrimento(finestra, {coppia, promo});
    singola->mostra(1);
    // The typed 9,90 equals the product's price of 9.9, so it agrees with the message below, which
    // asks for a lower one.
    singola->campo->setText(QStringLiteral("9,90"));
    singola->lbl_errore->setText(
        QStringLiteral("Il prezzo promo deve essere inferiore al prezzo."));
    scritte += fotografa_scheda_scorrimento(singola, file(QStringLiteral("promo"))) ? 1 : 0;
    return scritte;
}
