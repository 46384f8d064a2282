// Speed of the mass-edit page on a large working workbook.
//   massiva_ui_bench FOLDER TESTI
// FOLDER is a linked shop folder (its Master/Cassa.xlsx is used) or a workbook; TESTI a
// workbook of barcodes and texts (genera_testi.py). The workbook is copied into a fresh linked
// folder (Cassa in Cloud mode, temporary data folder); the window is opened offscreen with the
// editor and the mass-edit page, and the editor loads the products first (not timed). Then, in
// one run:
//   A: vai("massiva") until the page is shown;
//   G: the brand axis (from another axis, not timed) and its largest value chosen;
//   P: "Prezzo: variazione in %" with 10 (not timed), then "Applica" and its question answered
//      yes;
//   L: TESTI dropped on the drop zone until the preview is shown;
//   W: "Scrivi sui prodotti abbinati" and its question answered yes.
// Prints
//   prodotti=N gruppo=K abbinati=M secondi_apertura=A secondi_gruppo=G secondi_applica=P
//   secondi_file=L secondi=W
// and, on standard error, the same work done by the logic alone in the same run: one pass of
// valori_asse on the brand axis (secondi_valori_asse), the block operation alone on that group
// (secondi_blocco), the reading of TESTI (secondi_leggi_excel) and its matching
// (secondi_anteprima_lingua).

#include "../cronometro.h"
#include "../finestra_bench.h"
#include "../porte_bench.h"
#include "catalogo/prodotti_master.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "core/porte.h"
#include "prodotti/logica_editor.h"
#include "prodotti/massiva.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/trascina.h"
#include "ui/dialoghi/modulo.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/editor.h"
#include "ui/pagine/massiva.h"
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

int fallisci_massiva_ui(const char* motivo) {
    std::fprintf(stderr, "%s\n", motivo);
    return 1;
}

// The value of the axis held by the most products.
QString valore_piu_grande_massiva_ui(const std::vector<std::pair<QString, int>>& valori) {
    const auto it =
        std::max_element(valori.begin(), valori.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    return it == valori.end() ? QString() : it->first;
}

// A drop of one file, as the window system delivers it.
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication applicazione(argc, argv);
    const QStringList a = applicazione.arguments();
    QString origine = a.size() == 3 ? a[1] : QString();
    const QString testi = a.size() == 3 ? QFileInfo(a[2]).absoluteFilePath() : QString();
    if (QFileInfo(origine).isDir()) {
        origine =
            QDir(origine).filePath(CARTELLA_FILE_MASTER + QStringLiteral("/") + NOME_FILE_CASSA);
    }
    if (!QFileInfo(origine).isFile() || !QFileInfo(testi).isFile()) {
        std::fprintf(stderr, "Uso: massiva_ui_bench CARTELLA TESTI\n");
        return 2;
    }
    QTemporaryDir dati;
    QTemporaryDir collegata;
    if (!dati.isValid() || !collegata.isValid()) {
        return fallisci_massiva_ui("Nessuna cartella temporanea");
    }
    const QString lavoro = collega_cartella_bench(dati.path(), collegata.path());
    if (!QFile::copy(origine, lavoro)) {
        return fallisci_massiva_ui("Cartella non copiata");
    }
    QFile::setPermissions(lavoro, QFile::permissions(lavoro) | QFileDevice::WriteOwner);
    collega(std::make_shared<RisposteSiBench>());
    tema().imposta(MODO_CHIARO, 1.0);

    // The logic alone, first, so that both have the files in the system's cache alike.
    const QString blocco_pct = operazione_massiva(QStringLiteral("prezzo_pct"))->blocco;
    double valori_solo = 0;
    double blocco_solo = 0;
    double leggi_solo = 0;
    double anteprima_sola = 0;
    {
        LogicaEditor logica;
        logica.usa_caricati(LogicaEditor::carica(lavoro));
        Cronometro c;
        const auto valori = valori_asse(logica.records, ASSE_MARCHIO);
        valori_solo = c.giro().first;
        const auto gruppo =
            prodotti_gruppo(logica.records, ASSE_MARCHIO, valore_piu_grande_massiva_ui(valori));
        c.giro();
        (void)LogicaEditor::applica_blocco(gruppo, blocco_pct, QStringLiteral("10"));
        blocco_solo = c.giro().first;
        const RigheImport righe = leggi_excel(testi);
        leggi_solo = c.giro().first;
        const auto [col_barcode, col_testo] = proponi_colonne(righe.intestazione);
        const AnteprimaLingua anteprima =
            anteprima_lingua(logica.records, righe.righe, col_barcode, col_testo);
        anteprima_sola = c.giro().first;
    }

    FinestraPrincipale finestra;
    registra_home_bench(finestra);
    auto* editor = new PaginaEditor(&finestra);
    finestra.registra(QStringLiteral("editor"), editor);
    auto* massiva = new PaginaMassiva(&finestra);
    finestra.registra(QStringLiteral("massiva"), massiva);
    finestra.resize(1280, 800);
    finestra.show();
    QCoreApplication::processEvents();
    finestra.vai(QStringLiteral("editor"));
    if (!a_riposo_bench(finestra)) {
        return fallisci_massiva_ui("Caricamento non finito");
    }
    QCoreApplication::processEvents();
    const std::size_t prodotti = editor->logica.records.size();

    Cronometro c;
    finestra.vai(QStringLiteral("massiva"));
    QCoreApplication::processEvents();
    const double apertura = c.giro().first;

    massiva->menu_asse->setCurrentIndex(massiva->menu_asse->findData(ASSE_CATEGORIA));
    QCoreApplication::processEvents();
    const QString piu_grande =
        valore_piu_grande_massiva_ui(valori_asse(editor->logica.records, ASSE_MARCHIO));
    c.giro();
    massiva->menu_asse->setCurrentIndex(massiva->menu_asse->findData(ASSE_MARCHIO));
    massiva->menu_valore->setCurrentIndex(massiva->menu_valore->findData(piu_grande));
    QCoreApplication::processEvents();
    const double gruppo_t = c.giro().first;
    const std::size_t gruppo = massiva->gruppo().size();

    massiva->menu_operazione->setCurrentIndex(
        massiva->menu_operazione->findData(QStringLiteral("prezzo_pct")));
    massiva->campo_valore->setText(QStringLiteral("10"));
    QCoreApplication::processEvents();
    c.giro();
    QTest::mouseClick(massiva->btn_applica, Qt::LeftButton);
    QCoreApplication::processEvents();
    const double applica = c.giro().first;
    const std::size_t cambiati = editor->logica.modificati().size();

    rilascia_file_bench(massiva->zona, testi);
    QCoreApplication::processEvents();
    const double file = c.giro().first;
    const std::size_t abbinati = massiva->anteprima().abbinati.size();

    QTest::mouseClick(massiva->btn_scrivi, Qt::LeftButton);
    QCoreApplication::processEvents();
    const double scrivi = c.giro().first;
    const std::size_t dopo = editor->logica.modificati().size();

    std::printf("prodotti=%zu gruppo=%zu abbinati=%zu secondi_apertura=%.3f secondi_gruppo=%.3f "
                "secondi_applica=%.3f secondi_file=%.3f secondi=%.3f\n",
                prodotti, gruppo, abbinati, apertura, gruppo_t, applica, file, scrivi);
    std::fprintf(stderr,
                 "secondi_valori_asse=%.3f secondi_blocco=%.3f secondi_leggi_excel=%.3f "
                 "secondi_anteprima_lingua=%.3f cambiati=%zu modificati=%zu\n",
                 valori_solo, blocco_solo, leggi_solo, anteprima_sola, cambiati, dopo);
    // Nothing pending when the window goes.
    editor->logica.usa_records({});
    ripristina_fallback();
    return cambiati > 0 && abbinati > 0 && dopo > cambiati ? 0 : 1;
}
