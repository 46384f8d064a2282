// Speed of the product editor and quality-check pages on a large working workbook.
//   editor_ui_bench FOLDER
// FOLDER is a linked shop folder (its Master/Cassa.xlsx is used) or a workbook. The workbook is
// copied into a fresh linked folder (Cassa in Cloud mode, temporary data folder) and one product
// in ten gets the word "zafferano" in its description (not timed). The window is opened
// offscreen with both pages, and, in one run:
//   A: vai("editor") until the table is shown (the loading job included);
//   C: "zafferano" typed in the search field (not timed), then Enter;
//   F: the state "Da eliminare" chosen;
//   B: with the state back on "In listino" (not timed): tick mode, "Seleziona tutto",
//      "Segna da eliminare" and its question answered yes;
//   Q: vai("controlli") and "Avvia il controllo" until the table is shown;
//   S: one character typed in the search of the quality page.
// Prints
//   prodotti=N secondi_apertura=A secondi_cerca=C secondi_filtro=F secondi_segna=B
//   secondi_controllo=Q secondi=S
// and, on standard error, the same work done by the logic alone in the same run: the load
// (secondi_carica), the two searches (secondi_cerca_sola, secondi_filtro_solo) and the check's
// job body (secondi_leggi_e_controlla).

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
#include "piattaforma/xlsx/libro.h"
#include "prodotti/controlli_cassa.h"
#include "prodotti/logica_editor.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/modulo.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/controlli.h"
#include "ui/pagine/editor.h"
#include "ui/pagine/segnaposto.h"
#include "ui/tema/gestore_tema.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

const QString PAROLA_EDITOR_UI = QStringLiteral("zafferano");

// One description in ten gets the searched word.
void aggiungi_parola_editor_ui(const QString& percorso) {
    Libro wb = apri_libro(percorso);
    Foglio* ws = wb.cerca_foglio(FOGLIO_PRODOTTI);
    if (ws == nullptr) {
        return;
    }
    const int ultima = ws->ultima_riga();
    for (int r = 2; r <= ultima; r += 10) {
        const Valore v = ws->valore(r, COL_DESCRIZIONE);
        ws->imposta(r, COL_DESCRIZIONE,
                    Valore(come_testo(v) + QLatin1Char(' ') + PAROLA_EDITOR_UI));
    }
    salva_libro(wb, percorso);
}

int fallisci_editor_ui(const char* motivo) {
    std::fprintf(stderr, "%s\n", motivo);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication applicazione(argc, argv);
    const QStringList a = applicazione.arguments();
    QString origine = a.size() == 2 ? a[1] : QString();
    if (QFileInfo(origine).isDir()) {
        origine =
            QDir(origine).filePath(CARTELLA_FILE_MASTER + QStringLiteral("/") + NOME_FILE_CASSA);
    }
    if (!QFileInfo(origine).isFile()) {
        std::fprintf(stderr, "Uso: editor_ui_bench CARTELLA\n");
        return 2;
    }
    QTemporaryDir dati;
    QTemporaryDir collegata;
    if (!dati.isValid() || !collegata.isValid()) {
        return fallisci_editor_ui("Nessuna cartella temporanea");
    }
    const QString lavoro = collega_cartella_bench(dati.path(), collegata.path());
    if (!QFile::copy(origine, lavoro)) {
        return fallisci_editor_ui("Cartella non copiata");
    }
    QFile::setPermissions(lavoro, QFile::permissions(lavoro) | QFileDevice::WriteOwner);
    aggiungi_parola_editor_ui(lavoro);
    collega(std::make_shared<RisposteSiBench>());
    tema().imposta(MODO_CHIARO, 1.0);

    // The logic alone, first, so that both have the file in the system's cache alike.
    double carica_sola = 0;
    double cerca_sola = 0;
    double filtro_solo = 0;
    double controllo_solo = 0;
    {
        Cronometro c;
        LogicaEditor logica;
        logica.usa_caricati(LogicaEditor::carica(lavoro));
        carica_sola = c.giro().first;
        logica.cerca(PAROLA_EDITOR_UI);
        cerca_sola = c.giro().first;
        logica.cerca(PAROLA_EDITOR_UI, {}, {}, {}, LogicaEditor::STATI().at(1));
        filtro_solo = c.giro().first;
        const ControlloListino corsa = leggi_e_controlla();
        controllo_solo = c.giro().first;
    }

    FinestraPrincipale finestra;
    registra_home_bench(finestra);
    auto* editor = new PaginaEditor(&finestra);
    finestra.registra(QStringLiteral("editor"), editor);
    auto* controlli = new PaginaControlli(&finestra);
    finestra.registra(QStringLiteral("controlli"), controlli);
    finestra.resize(1280, 800);
    finestra.show();
    QCoreApplication::processEvents();

    Cronometro c;
    finestra.vai(QStringLiteral("editor"));
    if (!a_riposo_bench(finestra)) {
        return fallisci_editor_ui("Caricamento non finito");
    }
    QCoreApplication::processEvents();
    const double apertura = c.giro().first;
    if (editor->tabella->modello->rowCount() == 0) {
        return fallisci_editor_ui("Nessun prodotto mostrato");
    }
    const std::size_t prodotti = editor->logica.records.size();

    editor->campo_cerca->setText(PAROLA_EDITOR_UI);
    c.giro();
    QTest::keyClick(editor->campo_cerca, Qt::Key_Return);
    QCoreApplication::processEvents();
    const double cerca = c.giro().first;
    const std::size_t trovati = editor->logica.trovati.size();

    editor->menu_stato->setCurrentIndex(1);
    QCoreApplication::processEvents();
    const double filtro = c.giro().first;

    editor->menu_stato->setCurrentIndex(0);
    QCoreApplication::processEvents();
    c.giro();
    QTest::mouseClick(editor->btn_seleziona, Qt::LeftButton);
    QTest::mouseClick(editor->btn_tutti, Qt::LeftButton);
    QTest::mouseClick(editor->btn_segna, Qt::LeftButton);
    QCoreApplication::processEvents();
    const double segna = c.giro().first;
    const std::size_t segnati = editor->logica.modificati().size();
    // Nothing pending when the page is left.
    editor->logica.usa_records({});

    finestra.vai(QStringLiteral("controlli"));
    QTest::mouseClick(controlli->btn_avvia, Qt::LeftButton);
    if (!a_riposo_bench(finestra)) {
        return fallisci_editor_ui("Controllo non finito");
    }
    QCoreApplication::processEvents();
    const double controllo = c.giro().first;
    const std::size_t problemi = controlli->visibili().size();

    QTest::keyClick(controlli->campo_cerca, Qt::Key_7);
    QCoreApplication::processEvents();
    const double ricerca = c.giro().first;

    std::printf("prodotti=%zu secondi_apertura=%.3f secondi_cerca=%.3f secondi_filtro=%.3f "
                "secondi_segna=%.3f secondi_controllo=%.3f secondi=%.3f\n",
                prodotti, apertura, cerca, filtro, segna, controllo, ricerca);
    std::fprintf(stderr,
                 "secondi_carica=%.3f secondi_cerca_sola=%.3f secondi_filtro_solo=%.3f "
                 "secondi_leggi_e_controlla=%.3f trovati=%zu segnati=%zu problemi=%zu\n",
                 carica_sola, cerca_sola, filtro_solo, controllo_solo, trovati, segnati, problemi);
    controlli_stato() = StatoControlli{};
    ripristina_fallback();
    return segnati > 0 && problemi > 0 ? 0 : 1;
}
