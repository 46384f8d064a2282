// A development tool: pictures of the pages.
//   schermate OUTDIR
// builds a small demo linked folder in a temporary folder, opens the window offscreen at
// 1280 × 800 and writes "<key>-<chiaro|scuro>.png" into OUTDIR for every page of PAGINE,
// after its jobs and its fade have ended. Stand-in pages are not pictured: each page's issue
// adds its key to PAGINE.

#include "catalogo/anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "costo_demo.h"
#include "dialoghi_demo.h"
#include "editor_demo.h"
#include "fornitori_demo.h"
#include "magazzino_demo.h"
#include "modalita_demo.h"
#include "scorrimento_demo.h"
#include "smart_demo.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/aggiorna_prezzi.h"
#include "ui/pagine/avvio.h"
#include "ui/pagine/impostazioni_identita.h"
#include "ui/pagine/nuovo_listino.h"
#include "ui/pagine/scheda_lettura.h"
#include "ui/pagine/segnaposto.h"
#include "ui/tema/gestore_tema.h"
#include "varianti_demo.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// The pages pictured, in this order.
const QStringList PAGINE = {
    QStringLiteral("home"),        QStringLiteral("scelta"),  QStringLiteral("impostazioni"),
    QStringLiteral("sincronizza"), QStringLiteral("esporta"), QStringLiteral("guida"),
    QStringLiteral("iva"),         QStringLiteral("clienti"), QStringLiteral("varianti"),
};

bool attendi(const std::function<bool()>& condizione) {
    return QTest::qWaitFor(condizione, 30000);
}

// A few registry rows on the template's titles, as a synchronised shop has them, so that the
// registry pages are pictured with content. Kept in memory only.
void anagrafiche_demo() {
    modifica_anagrafiche([](Anagrafiche& a) {
        auto aggiungi = [&a](const QString& foglio,
                             std::initializer_list<std::vector<std::pair<QString, Valore>>> righe) {
            std::vector<RigaAnagrafica>* dove = righe_foglio_modificabili(a, foglio);
            if (dove == nullptr) {
                return;
            }
            for (const auto& valori : righe) {
                RigaAnagrafica r = riga_vuota(a, foglio);
                for (const auto& [titolo, valore] : valori) {
                    r.imposta(titolo, valore);
                }
                dove->push_back(std::move(r));
            }
        };
        aggiungi(QStringLiteral("Aliquote IVA"),
                 {{{"ID", "a22"}, {"Descrizione", "IVA ordinaria"}, {"Tasso %", 22}},
                  {{"ID", "a10"}, {"Descrizione", "Ridotta"}, {"Tasso %", 10}},
                  {{"ID", "a4"}, {"Descrizione", "Super ridotta"}, {"Tasso %", 4}},
                  {{"ID", "a0"},
                   {"Descrizione", "Esente art. 10"},
                   {"Tasso %", 0},
                   {"Natura Esenzione", "N_4"}}});
        aggiungi(QStringLiteral("Categorie"), {{{"ID", "AN"}, {"Descrizione", "Alimentari"}},
                                               {{"ID", "BE"}, {"Descrizione", "Bevande"}},
                                               {{"ID", "CO"}, {"Descrizione", "Cosmesi"}}});
        aggiungi(QStringLiteral("Reparti"),
                 {{{"ID", "AN10"},
                   {"Descrizione", "Alimentari 10%"},
                   {"Aliquota IVA", "a10"},
                   {"Colore Pulsante", "98c32c"}},
                  {{"ID", "AN4"},
                   {"Descrizione", "Pane 4%"},
                   {"Aliquota IVA", "a4"},
                   {"Colore Pulsante", "e0a030"}},
                  {{"ID", "BE22"},
                   {"Descrizione", "Bevande 22%"},
                   {"Aliquota IVA", "a22"},
                   {"Colore Pulsante", "3070c0"}},
                  {{"ID", "CO22"}, {"Descrizione", "Cosmesi 22%"}, {"Aliquota IVA", "a22"}}});
        aggiungi(QStringLiteral("Clienti"),
                 {{{"ID", "c1"},
                   {"Nome e Cognome", "Anna Bianchi"},
                   {"Telefono", "333 123 4567"},
                   {"Email", "anna@example.it"},
                   {"Città", "Bologna"}},
                  {{"ID", "c2"}, {"Nome e Cognome", "Marco Rossi"}, {"Città", "Modena"}}});
        aggiungi(QStringLiteral("Aziende"), {{{"Denominazione", "Forno Verdi Srl"},
                                              {"Partita IVA", "01234567890"},
                                              {"Città", "Parma"}}});
        if (a.sincronizzato_il.isEmpty()) {
            a.sincronizzato_il = QStringLiteral("01/03/2026 10:30");
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Uso: schermate CARTELLA_USCITA\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString uscita = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dati;
    QTemporaryDir demo;
    if (!dati.isValid() || !demo.isValid() || !QDir().mkpath(uscita)) {
        std::fprintf(stderr, "Cartelle non disponibili\n");
        return 1;
    }
    imposta_cartella_dati(dati.path());
    // The demo folder: the service's template as its working workbook.
    QDir(demo.path()).mkpath(CARTELLA_FILE_MASTER);
    QFile::copy(
        QDir(cartella_programma()).filePath(QStringLiteral("templatecic.xlsx")),
        QDir(demo.path()).filePath(CARTELLA_FILE_MASTER + QLatin1Char('/') + NOME_FILE_CASSA));
    modifica_config([&](Config& c) {
        c["uso"] = a_json(USO_CASSA);
        c["cartella_master"] = a_json(demo.path());
        c["cartella_output"] = a_json(QDir(demo.path()).filePath(CARTELLA_ESPORTAZIONI));
    });

    int argc_qt = 1;
    OpzioniAvvio opzioni;
    opzioni.controllo = [] { return std::optional<Novita>(); };
    std::optional<Interfaccia> interfaccia = avvia_interfaccia(argc_qt, argv, opzioni);
    std::unique_ptr<QCoreApplication> applicazione(QCoreApplication::instance());
    if (!interfaccia) {
        return 1;
    }
    FinestraPrincipale& finestra = *interfaccia->finestra;
    finestra.resize(1280, 800);
    attendi(
        [&] { return finestra.findChild<QTimer*>(QStringLiteral("prima_lettura")) == nullptr; });

    anagrafiche_demo();
    int scritte = 0;
    for (const QString& modo : {MODO_CHIARO, MODO_SCURO}) {
        tema().imposta(modo, std::nullopt, true);
        for (const QString& chiave : PAGINE) {
            if (qobject_cast<PaginaSegnaposto*>(finestra.pagina(chiave)) != nullptr) {
                continue;
            }
            finestra.vai(chiave);
            attendi([&] {
                return !finestra.lavori->occupato() &&
                       (finestra.dissolvenza == nullptr ||
                        finestra.dissolvenza->state() == QAbstractAnimation::Stopped);
            });
            const QString file = QDir(uscita).filePath(chiave + QLatin1Char('-') + modo + ".png");
            if (finestra.grab().save(file)) {
                ++scritte;
            }
        }
    }
    // "Aggiorna prezzi": empty, then with a demo supplier list read.
    const QString listino_prezzi =
        QDir(demo.path()).filePath(QStringLiteral("Prezzi Corvessa.csv"));
    {
        QFile f(listino_prezzi);
        if (f.open(QIODevice::WriteOnly)) {
            f.write("Codice articolo;Descrizione;EAN;Prezzo al pubblico\n"
                    "CV100;Crema mani 75 ml;8001234567897;6,90\n"
                    "CV101;Latte detergente 200 ml;8001234567880;9,50\n"
                    "CV102;Tonico viso 200 ml;8001234567873;8,90\n");
        }
    }
    for (const QString& modo : {MODO_CHIARO, MODO_SCURO}) {
        tema().imposta(modo, std::nullopt, true);
        auto* prezzi =
            qobject_cast<PaginaAggiornaPrezzi*>(finestra.pagina(QStringLiteral("ops_b")));
        if (prezzi == nullptr) {
            break;
        }
        const auto fotografa = [&](const QString& nome) {
            attendi([&] {
                return !finestra.lavori->occupato() &&
                       (finestra.dissolvenza == nullptr ||
                        finestra.dissolvenza->state() == QAbstractAnimation::Stopped);
            });
            if (finestra.grab().save(
                    QDir(uscita).filePath(nome + QLatin1Char('-') + modo + ".png"))) {
                ++scritte;
            }
        };
        finestra.vai(QStringLiteral("home"));
        finestra.vai(QStringLiteral("ops_b"));
        fotografa(QStringLiteral("ops_b"));
        prezzi->scheda->scegli(listino_prezzi);
        fotografa(QStringLiteral("ops_b_letto"));
    }
    // "Nuovo listino" and "Aggiorna listino": empty, then with the same demo list read.
    for (const QString& modo : {MODO_CHIARO, MODO_SCURO}) {
        tema().imposta(modo, std::nullopt, true);
        for (const QString& chiave : {QStringLiteral("nuovo"), QStringLiteral("ops_a")}) {
            auto* pagina = qobject_cast<PaginaProdotti*>(finestra.pagina(chiave));
            if (pagina == nullptr) {
                continue;
            }
            const auto fotografa = [&](const QString& nome) {
                attendi([&] {
                    return !finestra.lavori->occupato() &&
                           (finestra.dissolvenza == nullptr ||
                            finestra.dissolvenza->state() == QAbstractAnimation::Stopped);
                });
                if (finestra.grab().save(
                        QDir(uscita).filePath(nome + QLatin1Char('-') + modo + ".png"))) {
                    ++scritte;
                }
            };
            finestra.vai(QStringLiteral("home"));
            finestra.vai(chiave);
            fotografa(chiave);
            pagina->scheda->scegli(listino_prezzi);
            fotografa(chiave + QStringLiteral("_letto"));
            // The identity card lies below the fold: pictured on its own.
            if (pagina->ident->grab().save(QDir(uscita).filePath(
                    chiave + QStringLiteral("_identita-") + modo + QStringLiteral(".png")))) {
                ++scritte;
            }
        }
    }
    // The smart import, step by step with demo data.
    for (const QString& modo : {MODO_CHIARO, MODO_SCURO}) {
        tema().imposta(modo, std::nullopt, true);
        scritte += fotografa_smart(finestra, uscita, modo);
    }
    // The variants page with demo products and variants.
    for (const QString& modo : {MODO_CHIARO, MODO_SCURO}) {
        tema().imposta(modo, std::nullopt, true);
        scritte += fotografa_varianti(finestra, uscita, modo);
    }
    // The dialogs, each shown on the window with demo data.
    for (const QString& modo : {MODO_CHIARO, MODO_SCURO}) {
        tema().imposta(modo, std::nullopt, true);
        scritte += fotografa_dialoghi(&finestra, uscita, modo);
    }
    // The guided review of the quality check.
    for (const QString& modo : {MODO_CHIARO, MODO_SCURO}) {
        tema().imposta(modo, std::nullopt, true);
        scritte += fotografa_scorrimento(&finestra, uscita, modo);
    }
    // The product form and the cost panel with demo data.
    for (const QString& modo : {MODO_CHIARO, MODO_SCURO}) {
        tema().imposta(modo, std::nullopt, true);
        scritte += fotografa_costo(finestra, uscita, modo);
    }
    // The tag page, the sales modes and the prices of a sales mode.
    for (const QString& modo : {MODO_CHIARO, MODO_SCURO}) {
        tema().imposta(modo, std::nullopt, true);
        scritte += fotografa_modalita(finestra, uscita, modo);
    }
    // The product editor, the mass edit and the quality check with demo products.
    for (const QString& modo : {MODO_CHIARO, MODO_SCURO}) {
        tema().imposta(modo, std::nullopt, true);
        scritte += fotografa_editor(finestra, uscita, modo);
    }
    // The suppliers page on its tabs and the manual tools page.
    for (const QString& modo : {MODO_CHIARO, MODO_SCURO}) {
        tema().imposta(modo, std::nullopt, true);
        scritte += fotografa_fornitori(finestra, uscita, modo);
    }
    // The stock pages with demo products and a demo invoice.
    for (const QString& modo : {MODO_CHIARO, MODO_SCURO}) {
        tema().imposta(modo, std::nullopt, true);
        scritte += fotografa_magazzino(finestra, uscita, modo);
    }
    std::printf("schermate=%d\n", scritte);
    interfaccia->finestra.reset();
    return 0;
}
