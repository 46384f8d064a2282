// Speed of the variant products on a large working workbook.
//   varianti_bench MASTER
// copies MASTER into a fresh linked folder (Cassa in Cloud mode, temporary data folder) and
// reads the products of the copy as the variants page does; then gives its "Varianti" sheet
// the service's titles with no rows (not timed), writes the six variants of the first product
// (Taglia S, M, L by Colore Rosso, Blu) and sets barcode and price of one of them. Prints
//   prodotti=N secondi_lettura=R secondi_genera=G secondi_prezzo=P
// and the processor seconds of each step on standard error. misura.sh generates a workbook of
// 100,000 products and runs it beside xlsx_bench leggi and modifica on the same file.

#include "../cronometro.h"
#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/prodotti_varianti.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/salvataggi.h"
#include "piattaforma/xlsx/libro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

const QStringList TITOLI_VARIANTI_BENCH = {"ID",
                                           "Prodotto",
                                           "Descrizione",
                                           "Descrizione sullo Scontrino",
                                           "Prezzo Base",
                                           "Barcode Vendita 1",
                                           "[Taglia]",
                                           "[Colore]",
                                           "Da Eliminare (default: No)"};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 2 || !QFileInfo(a[1]).isFile()) {
        std::fprintf(stderr, "Uso: varianti_bench MASTER\n");
        return 2;
    }
    QTemporaryDir dati;
    QTemporaryDir collegata;
    if (!dati.isValid() || !collegata.isValid()) {
        std::fprintf(stderr, "Nessuna cartella temporanea\n");
        return 1;
    }
    imposta_cartella_dati(dati.path());
    modifica_config([&](Config& c) {
        c["uso"] = a_json(USO_CASSA);
        c["cartella_master"] = a_json(collegata.path());
    });
    assicura_struttura_listino_generale();
    const QString lavoro =
        QDir(collegata.path())
            .filePath(CARTELLA_FILE_MASTER + QStringLiteral("/") + NOME_FILE_CASSA);
    if (!QFile::copy(a[1], lavoro)) {
        std::fprintf(stderr, "Non copio %s\n", qPrintable(a[1]));
        return 1;
    }
    // The products are read from the copy of MASTER as it came, the file xlsx_bench leggi
    // reads; the sheet prepared below is rewritten by this layer's writer.
    Cronometro c;
    const std::vector<ProdottoVarianti> prodotti = leggi_prodotti();
    const auto lettura = c.giro();
    if (prodotti.empty()) {
        std::fprintf(stderr, "Nessun prodotto letto\n");
        return 1;
    }
    {
        Libro wb = apri_libro(lavoro);
        sostituisci_foglio_valori(wb, QStringLiteral("Varianti"), TITOLI_VARIANTI_BENCH, {});
        salva_libro(wb, lavoro);
        Anagrafiche anagrafiche_bench;
        anagrafiche_bench.fogli.imposta(QStringLiteral("Varianti"),
                                        FoglioAnagrafica{TITOLI_VARIANTI_BENCH, {}});
        pubblica_anagrafiche(std::move(anagrafiche_bench));
    }
    c.giro();
    const std::optional<QString> generati = genera_varianti(
        prodotti.front().id,
        {{QStringLiteral("Taglia"),
          {QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L")}},
         {QStringLiteral("Colore"), {QStringLiteral("Rosso"), QStringLiteral("Blu")}}});
    const auto genera = c.giro();
    const std::vector<RigaVariante> varianti = varianti_di(prodotti.front().id);
    c.giro();
    const std::optional<QString> prezzo =
        varianti.empty() ? std::optional<QString>(QStringLiteral("nessuna variante"))
                         : aggiorna_variante(varianti.front().id, QStringLiteral("0801234567890"),
                                             QStringLiteral("12,5"));
    const auto aggiorna = c.giro();

    std::printf("prodotti=%zu secondi_lettura=%.3f secondi_genera=%.3f secondi_prezzo=%.3f\n",
                prodotti.size(), lettura.first, genera.first, aggiorna.first);
    std::fprintf(stderr, "cpu_lettura=%.3f cpu_genera=%.3f cpu_prezzo=%.3f varianti=%zu\n",
                 lettura.second, genera.second, aggiorna.second, varianti.size());
    if (generati || prezzo) {
        std::fprintf(stderr, "%s\n", qPrintable(generati.value_or(prezzo.value_or(QString()))));
    }
    imposta_cartella_dati({});
    return !generati && !prezzo && varianti.size() == 6 ? 0 : 1;
}
