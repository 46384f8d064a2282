// Speed of cost and cost department on a large working workbook.
//   costo_bench FOLDER FILE
// links FOLDER (Cassa in Cloud mode, cost management on, temporary data folder), then, as the
// cost panel does: reads the records of the working workbook (L), proposes the costs of FILE's
// cost column "Come la vendita" (F), proposes a margin of 50 on every product (M), and writes
// F's proposals into a copy of the working workbook in a second linked folder (W; dated backup
// and action-log entry included; the copy is not timed). Prints
//   prodotti=N righe=R proposte=K secondi_lettura=L secondi_file=F secondi_margine=M secondi=W
// and the processor seconds of each step on standard error. misura.sh generates a workbook of
// 100,000 products and a supplier workbook of 20,000 rows and runs it beside listino_bench
// analizza and xlsx_bench modifica.

#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "core/porte.h"
#include "prodotti/costo.h"
#include "prodotti/logica_editor.h"

#include "../cronometro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

namespace {

void collega_cartella_costo(const QString& cartella) {
    modifica_config([&](Config& c) {
        c["uso"] = a_json(USO_CASSA);
        c["cartella_master"] = a_json(cartella);
        c["gestione_costo"] = true;
    });
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 3 || !QFileInfo(a[1]).isDir() || !QFileInfo(a[2]).isFile()) {
        std::fprintf(stderr, "Uso: costo_bench CARTELLA FILE\n");
        return 2;
    }
    QTemporaryDir dati;
    QTemporaryDir copia;
    if (!dati.isValid() || !copia.isValid()) {
        std::fprintf(stderr, "Nessuna cartella temporanea\n");
        return 1;
    }
    imposta_cartella_dati(dati.path());
    collega_cartella_costo(a[1]);
    const QString originale = percorso_listino_lavoro();

    Cronometro c;
    LogicaEditor logica;
    const QStringList illeggibili = logica.usa_caricati(LogicaEditor::carica(originale));
    std::vector<const RecordProdotto*> tutti;
    tutti.reserve(logica.records.size());
    for (const RecordProdotto& r : logica.records) {
        tutti.push_back(&r);
    }
    const auto lettura = c.giro();
    const RisultatoCosto dal_file = proponi_da_file(tutti, a[2], COME_LA_VENDITA);
    const auto file = c.giro();
    const RisultatoCosto dal_margine =
        proponi_da_margine(tutti, QStringLiteral("50"), COME_LA_VENDITA);
    const auto margine = c.giro();

    collega_cartella_costo(copia.path());
    assicura_struttura_listino_generale();
    const QString lavoro =
        QDir(copia.path()).filePath(CARTELLA_FILE_MASTER + QStringLiteral("/") + NOME_FILE_CASSA);
    if (!QFile::copy(originale, lavoro)) {
        std::fprintf(stderr, "Non copio %s\n", qPrintable(originale));
        return 1;
    }
    c.giro();
    const int scritti = scrivi_proposte(dal_file.proposte);
    const auto scrittura = c.giro();

    const std::size_t righe = dal_file.proposte.size() + dal_file.scarti.size() +
                              static_cast<std::size_t>(dal_file.invariati);
    std::printf("prodotti=%zu righe=%zu proposte=%zu secondi_lettura=%.3f secondi_file=%.3f "
                "secondi_margine=%.3f secondi=%.3f\n",
                logica.records.size(), righe, dal_file.proposte.size(), lettura.first, file.first,
                margine.first, scrittura.first);
    std::fprintf(stderr,
                 "cpu_lettura=%.3f cpu_file=%.3f cpu_margine=%.3f cpu_scrittura=%.3f scritti=%d "
                 "proposte_margine=%zu motivo=%s\n",
                 lettura.second, file.second, margine.second, scrittura.second, scritti,
                 dal_margine.proposte.size(), qPrintable(dal_file.motivo));
    ripristina_fallback();
    imposta_cartella_dati({});
    return illeggibili.isEmpty() && dal_file.ok && dal_margine.ok ? 0 : 1;
}
