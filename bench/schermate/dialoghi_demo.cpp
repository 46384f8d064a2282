/*
 * Builds a series of dialogs on the given window, fills them with invented data and saves a PNG of
 * each, returning how many were written. A dialog gets its data before it is passed to fotografa,
 * which shows, grabs and deletes it. A failed save only lowers the count and the run goes on. The
 * text field's menu at the end is not a QDialog, so it is shown, grabbed and deleted by hand.
 */
#include "dialoghi_demo.h"

#include "catalogo/anagrafiche.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "importazione/smart_logica.h"
#include "pdf/lettori/lettore_geometrico.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/assegna.h"
#include "ui/dialoghi/correggi.h"
#include "ui/dialoghi/marchi.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/pagine/smart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Pairs each row's values with the column titles by position. A row shorter than the titles leaves
// its last columns unset, and values beyond the last title are dropped: with three titles and two
// values the loop stops at i = 2.
FoglioAnagrafica foglio(const QStringList& colonne, const std::vector<std::vector<Valore>>& righe) {
    FoglioAnagrafica f;
    f.colonne = colonne;
    for (const auto& valori : righe) {
        RigaAnagrafica r;
        for (int i = 0; i < colonne.size() && i < static_cast<int>(valori.size()); ++i) {
            r.imposta(colonne.at(i), valori[static_cast<std::size_t>(i)]);
        }
        f.righe.push_back(std::move(r));
    }
    return f;
}

// The three registers refer to each other by ID: department AN10 carries "v10", the ID of the 10
// rate, so a renamed ID must change in both sheets. The result is shared as const, so whoever
// receives it can read it but not alter it.
std::shared_ptr<const Anagrafiche> registri_demo() {
    Anagrafiche a;
    a.fogli.imposta(
        "Aliquote IVA",
        foglio({"ID", "Descrizione", "Tasso %"},
               {{"v4", "Minima", 4}, {"v10", "Ridotta", 10}, {"v22", "Ordinaria", 22}}));
    a.fogli.imposta("Categorie",
                    foglio({"ID", "Descrizione"}, {{"AN", "Alimentari"}, {"CO", "Cosmesi"}}));
    a.fogli.imposta(
        "Reparti", foglio({"ID", "Descrizione", "Aliquota IVA"}, {{"AN4", "Alimentari 4%", "v4"},
                                                                  {"AN10", "Alimentari 10%", "v10"},
                                                                  {"AN22", "Alimentari 22%", "v22"},
                                                                  {"CO22", "Cosmesi 22%", "v22"}}));
    return std::make_shared<const Anagrafiche>(std::move(a));
}

// Takes ownership of a dialog made with new and deletes it whether or not the save worked; callers
// must not touch the pointer again.
bool fotografa(QDialog* dialogo, const QString& file) {
    dialogo->show();
    // Uses show() and a wait that keeps handling events, because exec() would block until somebody
    // closed the dialog. The pause gives it time to be laid out and painted before the grab.
    QTest::qWait(300);
    QCoreApplication::processEvents();
    const bool scritta = dialogo->grab().save(file);
    delete dialogo;
    return scritta;
}

} // namespace

int fotografa_dialoghi(QWidget* finestra, const QString& uscita, const QString& modo) {
    // Sets the brand list before the first dialog is built, so that dialogs reading the master
    // data find these three names.
    modifica_dati_master([](DatiMaster& d) {
        d.marchi_esistenti = {"Acme", "Bio Natura", "Dolce Vita"};
    });
    int scritte = 0;
    auto file = [&](const QString& chiave) {
        // The mode goes into the name, as in "dialogo-marchi-" + modo + ".png", so runs with
        // different modes can share one folder.
        return QDir(uscita).filePath(chiave + QLatin1Char('-') + modo + ".png");
    };

    std::vector<SchedaAssegnazione> schede;
    // Three cards with the same product, told apart only by idx.
    for (int i = 0; i < 3; ++i) {
        SchedaAssegnazione s;
        s.idx = i;
        s.desc = QStringLiteral("Biscotti integrali al farro 350 g");
        s.prezzo = QStringLiteral("3,90 €");
        s.barcode = QStringLiteral("8001234567897");
        s.campi = {CAMPO_IVA, CAMPO_CATEGORIA, CAMPO_MARCHIO};
        schede.push_back(s);
    }
    auto* assegna = new DialogoAssegna(finestra, schede, registri_demo());
    // The remembered answers are filled in before mostra(), so they are already there when the
    // dialog is displayed.
    assegna->logica.memoria[CAMPO_IVA] = QStringLiteral("10");
    assegna->logica.memoria[CAMPO_CATEGORIA] = QStringLiteral("AN");
    assegna->logica.memoria[CAMPO_MARCHIO] = QStringLiteral("Bio Natura");
    assegna->mostra();
    scritte += fotografa(assegna, file(QStringLiteral("dialogo-assegna"))) ? 1 : 0;

    // The last entry has an empty key and stands for products without a brand; the same empty key
    // is in the list passed to the dialog below.
    const std::vector<ConteggioMarchio> conteggi{{"acme", "Acme", 12},
                                                 {"bio natura", "Bio Natura", 7},
                                                 {"casa verde", "Casa Verde", 3},
                                                 {"", "(senza marchio)", 2}};
    auto* marchi =
        new DialogoMarchi(finestra, QStringLiteral("Tag 1 da importare"), conteggi,
                          {"acme", "bio natura", "casa verde", ""}, {"acme", "bio natura"});
    marchi->tabella->modello->imposta_spunta(2, false);
    scritte += fotografa(marchi, file(QStringLiteral("dialogo-marchi"))) ? 1 : 0;

    std::vector<ProdottoPDF> prodotti(5);
    const char* const nomi[] = {"Crema viso idratante 50 ml", "Olio extravergine 1 l",
                                "Crema viso idratante 50 ml", "Crema viso notte 50 ml",
                                "Olio extravergine 0,75 l"};
    // Two codes over five products: the first is at positions 0, 2 and 3, the second at 1 and 4.
    // Positions 0 and 2 also share their name, while the others with the same code differ in it,
    // so both cases of repetition are present.
    const char* const barcode[] = {"8001234567897", "8009876543210", "8001234567897",
                                   "8001234567897", "8009876543210"};
    for (std::size_t i = 0; i < prodotti.size(); ++i) {
        prodotti[i].desc = QString::fromUtf8(nomi[i]);
        prodotti[i].barcode = QString::fromLatin1(barcode[i]);
        // Prices run from 9.9 to 13.9 and pages from 1 to 5, so products with equal names can
        // still be told apart.
        prodotti[i].prezzo = 9.9 + static_cast<double>(i);
        prodotti[i].pagina = static_cast<int>(i) + 1;
    }
    auto* ripetuti =
        new DialogoBarcodeRipetuti(finestra, gruppi_barcode_doppioni_pdf(prodotti), prodotti);
    scritte += fotografa(ripetuti, file(QStringLiteral("dialogo-barcode-ripetuti"))) ? 1 : 0;

    // The two corrections of the smart import, over an import holding one new product and one
    // price change.
    AnalisiSmart analisi;
    analisi.ok = true;
    analisi.modo = QStringLiteral("misto");
    NuovoProdottoSmart nuovo;
    nuovo.idx = 1;
    nuovo.desc = QStringLiteral("Biscotti integrali al farro 350 g");
    nuovo.barcode = QStringLiteral("8001234567897");
    nuovo.sku = QStringLiteral("BF350");
    nuovo.prezzo = 3.9;
    nuovo.prezzo_file = 3.9;
    nuovo.iva = QStringLiteral("0.10");
    nuovo.marchio = QStringLiteral("Bio Natura");
    analisi.nuovi_prodotti = {nuovo};
    // The price change goes from 8.5 to 9.2 on product P0042, matched by barcode.
    analisi.variazioni = {VariazionePrezzo{
        QStringLiteral("8009876543210"), QStringLiteral("Olio extravergine di oliva 1 l"), 8.5, 9.2,
        QStringLiteral("Acme"), QStringLiteral("P0042"), IndiceCodice::Barcode}};
    LogicaSmart logica;
    // Both correction dialogs work on the logic's loaded import, so they are built only if it
    // accepts the analysis. When it refuses, two pictures are skipped and the count can reach 6 at
    // most instead of 8.
    if (logica.applica_analisi(analisi)) {
        auto* correggi = new DialogoCorreggiNuovo(finestra, logica, analisi.nuovi_prodotti[0]);
        scritte += fotografa(correggi, file(QStringLiteral("dialogo-correggi-nuovo"))) ? 1 : 0;
        // The 0 is the position of the change in analisi.variazioni, and must match the element
        // passed after it.
        auto* prezzo = new DialogoCorreggiPrezzo(finestra, logica, 0, analisi.variazioni[0]);
        scritte += fotografa(prezzo, file(QStringLiteral("dialogo-correggi-prezzo"))) ? 1 : 0;
    }

    // The notice of the rows of a scanned list set aside for a price the scan lost.
    RisultatoLetturaPDF scansione;
    // Each row is set aside with the unreadable-price reason, which is what the notice below is
    // built from.
    for (const char* riga : {"2010031.1 ASS.CORPO VERN.BIANCO+VETRO CAMILLA 230",
                             "1251198 GUARNIZIONE GHIERE EMMA 150/YAMA 150",
                             "80.1636 COPERCHIO IP44 TRIXIE 18/ASTRA 18 80.1636"}) {
        aggiungi_scarto(scansione.scarti, QString::fromUtf8(riga), MOTIVO_PREZZO_ILLEGGIBILE_PDF);
    }
    // The notice is optional; value_or gives an empty message instead of failing if there is none.
    auto* messe_da_parte = new DialogoMessaggio(finestra, TITOLO_RIGHE_MESSE_DA_PARTE,
                                                avviso_prezzi_illeggibili(scansione).value_or(""));
    scritte +=
        fotografa(messe_da_parte, file(QStringLiteral("dialogo-righe-messe-da-parte"))) ? 1 : 0;

    // Qt's own widgets: the folder chooser of the first start and a text field's menu.
    auto* cartella =
        new QFileDialog(finestra, QStringLiteral("Scegli la cartella di lavoro"), QDir::homePath());
    // The chooser opens on the home folder, so its picture depends on the machine that runs this.
    cartella->setFileMode(QFileDialog::Directory);
    cartella->setOption(QFileDialog::ShowDirsOnly, true);
    cartella->resize(760, 460);
    scritte += fotografa(cartella, file(QStringLiteral("dialogo-scelta-cartella"))) ? 1 : 0;
    // Lives on the stack although it has a parent: it is destroyed on return, before the window,
    // and leaves the parent's list of children by itself.
    QLineEdit campo(finestra);
    campo.setText(QStringLiteral("Biscotti integrali"));
    campo.selectAll();
    // Qt hands ownership of this menu to the caller, hence the delete below. It is opened with
    // show() because exec() would wait for a choice.
    QMenu* menu = campo.createStandardContextMenu();
    menu->show();
    QTest::qWait(300);
    scritte += menu->grab().save(file(QStringLiteral("menu-campo-testo"))) ? 1 : 0;
    delete menu;
    return scritte;
}
