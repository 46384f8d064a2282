// Speed of the stock management page on a large working workbook.
//   magazzino_ui_bench N [FOLDER]
// writes a working workbook of N products into a fresh linked folder (Cassa in Cloud mode,
// temporary data folder; not timed): IDs, descriptions of which one in ten holds the word
// "zafferano", distinct barcodes, one product in three managed with a quantity. The window is
// opened offscreen with the management page on show (the loading job not timed), then:
//   S: "zaffer" typed in the verification search, one key at a time; the slowest key;
//   T: the same six characters put in the Giacenze search (not timed), then Enter;
//   V: "Crea file Excel" for all N products, and the same workbook, its quantity column filled
//      (not timed), dropped back on the page with its question answered yes.
// Prints
//   prodotti=N secondi_tasto=S secondi_cerca=T secondi_verifica=V
// and on standard error the peer of S measured in the same run: a bare scan of the records'
// search texts (ID, description and barcode joined, lower-cased, searched for the word; the best
// of three runs), secondi_scansione. With FOLDER the filled verification workbook is left there as
// verifica.xlsx, for misura.sh to time `xlsx_bench modifica` and `xlsx_bench leggi` on it.

#include "../cronometro.h"
#include "../finestra_bench.h"
#include "../porte_bench.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "magazzino/foglio_verifica.h"
#include "piattaforma/xlsx/libro.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/schede.h"
#include "ui/componenti/tabella.h"
#include "ui/componenti/trascina.h"
#include "ui/dialoghi/modulo.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/gestione_magazzino.h"
#include "ui/pagine/segnaposto.h"
#include "ui/tema/gestore_tema.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const QString PAROLA_MAGAZZINO_UI = QStringLiteral("zaffer");

const char* const PAROLE_MAGAZZINO_UI[] = {"Crema",  "Pasta",  "Olio",  "Biscotti", "Caffè",
                                           "Tonico", "Succo",  "Acqua", "Shampoo",  "Pane",
                                           "Riso",   "Farina", "Miele", "Tè",       "Sapone"};

void scrivi_libro_magazzino_ui(const QString& percorso, int n) {
    Libro wb = nuovo_libro({FOGLIO_PRODOTTI});
    Foglio& f = wb.foglio(0);
    RigaValori titoli;
    for (const QString& t : intestazione_prodotti()) {
        titoli.emplace_back(t);
    }
    f.imposta_riga(1, titoli);
    std::vector<bool> testo(N_COLONNE_PRODOTTI, false);
    for (const int c : COLONNE_TESTO_PRODOTTI) {
        testo[static_cast<std::size_t>(c - 1)] = true;
    }
    for (int i = 0; i < n; ++i) {
        RigaValori r(N_COLONNE_PRODOTTI);
        r[COL_ID - 1] = Valore(QStringLiteral("P%1").arg(i + 1, 6, 10, QLatin1Char('0')));
        QString desc = QStringLiteral("%1 %2 formato %3")
                           .arg(QString::fromUtf8(PAROLE_MAGAZZINO_UI[i % 15]))
                           .arg(i / 15)
                           .arg(100 + i % 900);
        if (i % 10 == 0) {
            desc += QStringLiteral(" zafferano");
        }
        r[COL_DESCRIZIONE - 1] = Valore(desc);
        r[COL_PREZZO_BASE - 1] = Valore(1.5 + i % 40);
        r[COL_BARCODE - 1] = Valore(QStringLiteral("80%1").arg(i + 1, 11, 10, QLatin1Char('0')));
        if (i % 3 == 0) {
            r[COL_MAGAZZINO - 1] = Valore(QStringLiteral("Sì"));
            r[COL_SOGLIA - 1] = Valore(2.0);
            r[COL_QTA - 1] = Valore(static_cast<double>(i % 50));
        }
        f.imposta_riga(i + 2, r, testo);
    }
    salva_libro(wb, percorso);
}

// The quantity column of a verification workbook filled on every row.
void compila_verifica_magazzino_ui(const QString& percorso) {
    Libro wb = apri_libro(percorso);
    Foglio* ws = wb.cerca_foglio(FOGLIO_VERIFICA);
    if (ws == nullptr) {
        return;
    }
    const int ultima = ws->ultima_riga();
    for (int r = 2; r <= ultima; ++r) {
        ws->imposta(r, 3, Valore(static_cast<double>(r % 40)));
    }
    salva_libro(wb, percorso);
}

int fallisci_magazzino_ui(const char* motivo) {
    std::fprintf(stderr, "%s\n", motivo);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication applicazione(argc, argv);
    const QStringList a = applicazione.arguments();
    bool ok = false;
    const int n = a.size() >= 2 ? a[1].toInt(&ok) : 0;
    if (!ok || n <= 0 || a.size() > 3) {
        std::fprintf(stderr, "Uso: magazzino_ui_bench N [CARTELLA]\n");
        return 2;
    }
    QTemporaryDir dati;
    QTemporaryDir collegata;
    QTemporaryDir vuota;
    if (!dati.isValid() || !collegata.isValid() || !vuota.isValid()) {
        return fallisci_magazzino_ui("Nessuna cartella temporanea");
    }
    const QString lavoro = collega_cartella_bench(dati.path(), collegata.path());
    scrivi_libro_magazzino_ui(lavoro, n);
    const QString verifica = a.size() == 3 ? QDir(a[2]).filePath(QStringLiteral("verifica.xlsx"))
                                           : vuota.filePath(QStringLiteral("verifica.xlsx"));
    collega(std::make_shared<RisposteSiBench>(), std::make_shared<SceltaFissaBench>(verifica));
    // No file manager: nothing named xdg-open can be found.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(vuota.path()));
    tema().imposta(MODO_CHIARO, 1.0);

    FinestraPrincipale finestra;
    registra_home_bench(finestra);
    auto* pagina = new PaginaGestioneMagazzino(&finestra);
    finestra.registra(QStringLiteral("magazzino_gestione"), pagina);
    finestra.resize(1280, 800);
    finestra.show();
    finestra.vai(QStringLiteral("magazzino_gestione"), SCHEDE_GESTIONE.at(1));
    if (!a_riposo_bench(finestra)) {
        return fallisci_magazzino_ui("Caricamento non finito");
    }
    QCoreApplication::processEvents();
    const std::size_t prodotti = pagina->logica.records.size();
    if (prodotti != static_cast<std::size_t>(n)) {
        return fallisci_magazzino_ui("Prodotti non letti");
    }

    // The peer: the records' search texts scanned for the word, as a bare loop; the best of
    // three runs, so that a cold first pass does not flatter the page.
    Cronometro c;
    std::size_t nella_scansione = 0;
    double scansione = 0;
    for (int giro = 0; giro < 3; ++giro) {
        c.giro();
        nella_scansione = 0;
        for (const RecordProdotto& r : pagina->logica.records) {
            const QString testo = r.id + QLatin1Char(' ') + come_testo(r.v[COL_DESCRIZIONE - 1]) +
                                  QLatin1Char(' ') + come_testo(r.v[COL_BARCODE - 1]);
            nella_scansione += testo.toLower().contains(PAROLA_MAGAZZINO_UI) ? 1 : 0;
        }
        const double t = c.giro().first;
        scansione = giro == 0 ? t : std::min(scansione, t);
    }

    double tasto = 0;
    for (const QChar carattere : PAROLA_MAGAZZINO_UI) {
        c.giro();
        QTest::keyClicks(pagina->campo_verifica, QString(carattere));
        QCoreApplication::processEvents();
        tasto = std::max(tasto, c.giro().first);
    }
    const QString conteggio = pagina->lbl_verifica->text();

    pagina->schede->mostra(SCHEDE_GESTIONE.at(0));
    pagina->campo_cerca->setText(PAROLA_MAGAZZINO_UI);
    QCoreApplication::processEvents();
    c.giro();
    QTest::keyClick(pagina->campo_cerca, Qt::Key_Return);
    QCoreApplication::processEvents();
    const double cerca = c.giro().first;
    const std::size_t trovati = pagina->logica.trovati.size();

    pagina->schede->mostra(SCHEDE_GESTIONE.at(1));
    pagina->campo_verifica->clear();
    QCoreApplication::processEvents();
    c.giro();
    QTest::mouseClick(pagina->btn_crea, Qt::LeftButton);
    QCoreApplication::processEvents();
    const double crea = c.giro().first;
    if (!QFileInfo::exists(verifica)) {
        return fallisci_magazzino_ui("Foglio di verifica non scritto");
    }
    compila_verifica_magazzino_ui(verifica);
    QCoreApplication::processEvents();
    c.giro();
    rilascia_file_bench(pagina->zona_verifica, verifica);
    QCoreApplication::processEvents();
    const double importa = c.giro().first;
    std::size_t cambiati = 0;
    for (const RecordProdotto& r : pagina->logica.records) {
        cambiati += r.mod.empty() ? 0 : 1;
    }

    std::printf("prodotti=%zu secondi_tasto=%.3f secondi_cerca=%.3f secondi_verifica=%.3f\n",
                prodotti, tasto, cerca, crea + importa);
    std::fprintf(stderr,
                 "secondi_scansione=%.3f secondi_crea=%.3f secondi_importa=%.3f trovati=%zu "
                 "scansione=%zu cambiati=%zu conteggio=%s\n",
                 scansione, crea, importa, trovati, nella_scansione, cambiati,
                 qPrintable(conteggio));
    // Nothing pending when the window goes.
    pagina->logica.usa_records({});
    qputenv("PATH", path);
    ripristina_fallback();
    return trovati > 0 && cambiati > 0 ? 0 : 1;
}
