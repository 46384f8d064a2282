/*
 * Puts demo suppliers in the registry and price-list templates in the settings, then walks the
 * tabs of the suppliers page and the manual tools page, saving a picture at each stop. One local
 * function does the waiting, grabbing and counting, except for a modal dialog, which is pictured
 * from a timer. The last picture needs the working workbook out of the way, so it is renamed and
 * then given its name back before the function ends.
 */
#include "fornitori_demo.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/salvataggi.h"
#include "ui/componenti/schede.h"
#include "ui/componenti/tabella.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/fornitori.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPropertyAnimation>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// Three suppliers in the registry and three templates, as a shop that has imported some lists.
void prepara_fornitori_demo() {
    modifica_anagrafiche([](Anagrafiche& a) {
        std::vector<RigaAnagrafica>* righe =
            righe_foglio_modificabili(a, QStringLiteral("Fornitori"));
        // Rows are added only to an empty sheet: the function runs once per theme, and a second
        // pass would otherwise list every supplier twice. A missing sheet is left alone.
        if (righe == nullptr || !righe->empty()) {
            return;
        }
        const std::vector<std::tuple<QString, QString, QString>> fornitori = {
            {"f1", "Corvessa Cosmetici Srl", "Bologna"},
            {"f2", "Forno Verdi Srl", "Parma"},
            {"f3", "Rossi Distribuzione", "Modena"}};
        for (const auto& [id, nome, citta] : fornitori) {
            // The row is first built for this sheet and then filled by column title, so columns
            // not named here keep their empty value.
            RigaAnagrafica r = riga_vuota(a, QStringLiteral("Fornitori"));
            r.imposta(QStringLiteral("ID"), Valore(id));
            r.imposta(QStringLiteral("Nominativo"), Valore(nome));
            r.imposta(QStringLiteral("Città"), Valore(citta));
            righe->push_back(std::move(r));
        }
    });
    aggiorna_config([](Config& c) {
        c["gestione_costo"] = true;
        // The three templates differ on purpose: the first maps four columns and has a default
        // brand, the second has a fixed rate of 4 and no prefix, the third reads the rate from a
        // column. Their keys are also in alphabetical order, so "forno verdi" is second whether
        // keys are kept sorted or as written.
        c["profili_fornitori"] = Json::parse(R"({
            "corvessa": {"nome": "Corvessa", "prefisso": "CV", "categoria": "Cosmesi",
                         "marchio_default": "Corvessa",
                         "colonne": {"codforn": "Codice articolo", "desc": "Descrizione",
                                     "barcode": "EAN", "prezzo": "Prezzo al pubblico"}},
            "forno verdi": {"nome": "Forno Verdi", "categoria": "Alimentari",
                            "iva_fissa": 4, "aggiornato": "12/02/2026",
                            "colonne": {"desc": "Prodotto", "prezzo": "Prezzo"}},
            "rossi": {"nome": "Rossi", "prefisso": "RS",
                      "colonne": {"desc": "Articolo", "iva": "IVA", "prezzo": "Listino"}}
        })");
    });
}

} // namespace

int fotografa_fornitori(FinestraPrincipale& finestra, const QString& uscita, const QString& modo) {
    prepara_fornitori_demo();
    int scritte = 0;
    // Waits, grabs the window and counts the picture only if it was saved. Callers can therefore
    // change page or tab and call it at once. The wait gives up after 30 seconds and the picture
    // is taken anyway.
    const auto fotografa = [&](const QString& nome) {
        (void)QTest::qWaitFor(
            [&] {
                return !finestra.lavori->occupato() &&
                       (finestra.dissolvenza == nullptr ||
                        finestra.dissolvenza->state() == QAbstractAnimation::Stopped);
            },
            30000);
        QTest::qWait(100);
        if (finestra.grab().save(QDir(uscita).filePath(nome + QLatin1Char('-') + modo + ".png"))) {
            ++scritte;
        }
    };
    finestra.vai(QStringLiteral("home"));
    finestra.vai(QStringLiteral("fornitori"));
    auto* pagina = qobject_cast<PaginaFornitori*>(finestra.pagina(QStringLiteral("fornitori")));
    // Without this page only its tabs and the dialog are skipped; the manual tools page is still
    // pictured.
    if (pagina != nullptr) {
        pagina->schede->mostra(SCHEDA_ANAGRAFICA_FORNITORI);
        fotografa(QStringLiteral("fornitori-anagrafica"));
        pagina->schede->mostra(SCHEDA_CODICI_FORNITORE);
        fotografa(QStringLiteral("fornitori-codici"));
        pagina->schede->mostra(SCHEDA_MODELLO_LISTINO);
        fotografa(QStringLiteral("fornitori-modelli"));
        // The prefix dialog of the second template, pictured once open and then cancelled.
        pagina->modelli->tabella->vista->selectRow(1);
        // The timer must be set before cambia_sigla(), which does not return while its modal
        // dialog is open. It fires 400 ms later inside the dialog's own event loop; set
        // afterwards, it could not run until somebody closed the dialog.
        QTimer::singleShot(400, [&] {
            if (auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // The dialog is grabbed alone, without the window behind it.
                if (dialogo->grab().save(QDir(uscita).filePath(QStringLiteral("fornitori-sigla-") +
                                                               modo + QStringLiteral(".png")))) {
                    ++scritte;
                }
                // Closing comes after the grab and does not depend on the save: if the dialog
                // stayed open, cambia_sigla() would never return and the run would stop here.
                dialogo->reject();
            }
        });
        pagina->modelli->cambia_sigla();
        pagina->schede->mostra(SCHEDA_COSTO);
        fotografa(QStringLiteral("fornitori-costo"));
        // Leaves the first tab selected for the next visit to the page.
        pagina->schede->mostra(SCHEDA_ANAGRAFICA_FORNITORI);
    }
    finestra.vai(QStringLiteral("manuali"));
    fotografa(QStringLiteral("manuali"));
    // Without the working workbook two cards are off: the workbook is set aside meanwhile.
    const QString listino = percorso_listino_lavoro();
    // The path is kept from before the renaming, so the same two names serve to move the workbook
    // away and back.
    const QString da_parte = listino + QStringLiteral(".da_parte");
    // QFile::rename does not overwrite: if the other name is taken or the move fails, this picture
    // is skipped and the workbook stays where it is.
    if (QFile::rename(listino, da_parte)) {
        // The manual tools page is already showing, so the detour through home makes it be entered
        // again, this time without the workbook.
        finestra.vai(QStringLiteral("home"));
        finestra.vai(QStringLiteral("manuali"));
        fotografa(QStringLiteral("manuali-senza_listino"));
        // The name must come back before returning, since other demos open the workbook at this
        // path.
        QFile::rename(da_parte, listino);
        finestra.vai(QStringLiteral("home"));
    }
    return scritte;
}
