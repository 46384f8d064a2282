// How long the export page takes to show its cards on a large catalogue.
//   esporta_bench FOLDER
// links FOLDER in Cassa in Cloud mode with a temporary data folder, opens the window offscreen,
// lets the first read of the working workbook end, then times the reading of the pending
// changes alone (voci_da_esportare) and, in the same run, the export page from vai("esporta")
// until its cards are shown, and prints
//   prodotti=N voci=V secondi_feed=F secondi=S
//   esporta_bench prepara WORKBOOK FOLDER
// makes FOLDER a linked folder whose working workbook is a copy of WORKBOOK, takes the
// snapshot from it, then changes 300 base prices with the XLSX layer alone and 200 others
// under one logged action, so that the feed holds a rebuilt group and a logged action.
// misura.sh generates a workbook of 100,000 products and runs both.

#include "cassa/feed_export.h"
#include "cassa/fotografia.h"
#include "cassa/registro_azioni.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "piattaforma/xlsx/libro.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/avvio.h"
#include "ui/pagine/esporta.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

double secondi_da(std::chrono::steady_clock::time_point inizio) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
}

void collega(const QString& cartella) {
    modifica_config([&](Config& c) {
        c["uso"] = a_json(USO_CASSA);
        c["cartella_master"] = a_json(cartella);
        c["cartella_output"] = a_json(QDir(cartella).filePath(CARTELLA_ESPORTAZIONI));
    });
    assicura_struttura_listino_generale();
}

int prepara(char** argv, const QString& libro, const QString& cartella) {
    int argc_qt = 1;
    QCoreApplication app(argc_qt, argv);
    QTemporaryDir dati;
    imposta_cartella_dati(dati.path());
    QDir().mkpath(cartella);
    collega(QFileInfo(cartella).absoluteFilePath());
    const QString listino = percorso_listino_lavoro();
    QFile::remove(listino);
    if (!QFile::copy(libro, listino)) {
        std::fprintf(stderr, "Copia non riuscita\n");
        return 1;
    }
    const ProdottiExport righe = leggi_prodotti_export_cassa(
        listino,
        OpzioniProdottiExport{.salta_eliminati = false, .proietta = false, .titoli_modello = {}});
    if (!salva_fotografia_cassa(righe.righe)) {
        std::fprintf(stderr, "Fotografia non salvata\n");
        return 1;
    }
    Libro wb = apri_libro(listino);
    Foglio* f = wb.cerca_foglio(FOGLIO_PRODOTTI);
    if (f == nullptr) {
        return 1;
    }
    std::vector<VoceAzione> voci;
    for (int r = 2; r <= f->ultima_riga() && r <= 501; ++r) {
        const Valore prima = f->valore(r, 22);
        f->imposta(r, 22, Valore(prezzo_a_numero(prima).value_or(1.0) + 1.25));
        if (r > 301) {
            VoceAzione v;
            v.id = come_testo(f->valore(r, 1)).trimmed();
            v.imposta_prima(22, prima);
            voci.push_back(std::move(v));
        }
    }
    salva_libro(wb, listino);
    if (!registra_azione(QStringLiteral("Prezzi di prova"), {}, voci, QStringLiteral("prezzi"))) {
        return 1;
    }
    std::printf("prodotti=%zu\n", righe.righe.size());
    return 0;
}

int misura(int argc, char** argv, const QString& cartella) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dati;
    imposta_cartella_dati(dati.path());
    collega(QFileInfo(cartella).absoluteFilePath());

    int argc_qt = 1;
    OpzioniAvvio opzioni;
    opzioni.controllo = [] { return std::optional<Novita>(); };
    std::optional<Interfaccia> interfaccia = avvia_interfaccia(argc_qt, argv, opzioni);
    std::unique_ptr<QCoreApplication> applicazione(QCoreApplication::instance());
    if (!interfaccia || argc < 2) {
        return 1;
    }
    FinestraPrincipale& finestra = *interfaccia->finestra;
    const auto calma = [&] {
        return finestra.findChild<QTimer*>(QStringLiteral("prima_lettura")) == nullptr &&
               !finestra.lavori->occupato() && !finestra.lettura_in_coda();
    };
    if (!QTest::qWaitFor(calma, 600000)) {
        std::fprintf(stderr, "La prima lettura non finisce\n");
        return 1;
    }
    QTest::qWait(300);

    auto inizio = std::chrono::steady_clock::now();
    const FeedEsportazione feed = voci_da_esportare();
    const double secondi_feed = secondi_da(inizio);

    auto* pagina = qobject_cast<PaginaEsporta*>(finestra.pagina(QStringLiteral("esporta")));
    const int prima = pagina->aggiornamenti();
    inizio = std::chrono::steady_clock::now();
    if (!finestra.vai(QStringLiteral("esporta"))) {
        std::fprintf(stderr, "La pagina non si apre\n");
        return 1;
    }
    const bool mostrate = QTest::qWaitFor(
        [&] {
            return pagina->aggiornamenti() > prima && calma() && !pagina->aggiornamento_in_attesa();
        },
        600000);
    if (!mostrate) {
        std::fprintf(stderr, "La pagina non mostra le schede\n");
        return 1;
    }
    // The cards laid out and painted once.
    QCoreApplication::processEvents();
    pagina->grab();
    const double secondi = secondi_da(inizio);

    std::printf("prodotti=%d voci=%zu secondi_feed=%.3f secondi=%.3f\n", dati_master()->n_prodotti,
                pagina->voci_feed.size(), secondi_feed, secondi);
    (void)feed;
    interfaccia->finestra.reset();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && QString::fromLocal8Bit(argv[1]) == QLatin1String("prepara")) {
        return prepara(argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc != 2) {
        std::fprintf(stderr,
                     "Uso: esporta_bench CARTELLA | esporta_bench prepara LIBRO CARTELLA\n");
        return 2;
    }
    return misura(argc, argv, QString::fromLocal8Bit(argv[1]));
}
