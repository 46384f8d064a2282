// Speed of the stock logic on a large working workbook.
//   magazzino_bench MASTER
// copies MASTER into a fresh linked folder (Cassa in Cloud mode, temporary data folder; not
// timed) and loads its products as the loading job does (not timed), then, as the stock pages
// do: searches with the state "Tutti" and Tag 1 set to "Pilot" (one of the eight values of
// ../xlsx/genera_libro_servizio.py), sets the quantity 10 on every product found (the bulk
// question answered yes), writes the stock levels CSV of "Tutti i prodotti" to a temporary
// file (no file manager is started: PATH points at an empty folder), matches a generated
// invoice of 1,000 lines (barcodes, supplier codes written with a point, IDs in lower case and
// unknown codes) against the products, and saves with the question answered yes (dated backup
// included). Prints
//   prodotti=N trovati=T secondi_cerca=A secondi_blocco=B secondi_csv=C secondi_abbina=D
//   secondi_salva=E secondi=S
// and the processor seconds of each step on standard error. misura.sh generates a workbook of
// 100,000 products and runs it beside xlsx_bench prodotti and modifica on the same file.

#include "catalogo/contesto.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "magazzino/logica_fattura.h"
#include "magazzino/logica_magazzino.h"

#include "../cronometro.h"
#include "../porte_bench.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <thread>

namespace {

class ContestoBenchMagazzino : public Contesto {
public:
    void dati_cambiati() override {}
};

// 1,000 invoice lines over the products: in turn a product's barcode 1, its supplier code with
// a point after the second character, its ID in lower case, and a code no product has.
EsitoFattura fattura_generata(const std::vector<RecordProdotto>& records) {
    EsitoFattura e;
    e.ok = true;
    e.formato = QStringLiteral("xml_fatturapa");
    e.fornitore = QStringLiteral("Fornitore di prova");
    e.numero = QStringLiteral("1");
    e.data = QStringLiteral("2026-10-24");
    e.tipo_movimento = QStringLiteral("SUPPLY");
    const std::size_t passo = std::max<std::size_t>(1, records.size() / 1000);
    for (int i = 0; i < 1000; ++i) {
        const RecordProdotto& r = records[(static_cast<std::size_t>(i) * passo) % records.size()];
        RigaFattura riga = riga_fattura_vuota();
        const auto cella = [&r](int colonna) {
            return come_testo(r.v[static_cast<std::size_t>(colonna - 1)]).trimmed();
        };
        switch (i % 4) {
        case 0:
            riga.barcode = cella(COL_BARCODE);
            break;
        case 1:
            riga.sku = cella(COL_CODICE_FORNITORE);
            riga.sku.insert(qMin<qsizetype>(2, riga.sku.size()), QLatin1Char('.'));
            break;
        case 2:
            riga.sku = r.id.toLower();
            break;
        default:
            riga.sku = QStringLiteral("SCONOSCIUTO-%1").arg(i);
            break;
        }
        riga.desc = QStringLiteral("Riga %1").arg(i);
        riga.qta = 1 + i % 5;
        riga.prezzo_unitario = 0.5 + i % 7;
        riga.iva = QStringLiteral("22%");
        riga.tipo_movimento = QStringLiteral("SUPPLY");
        e.righe.push_back(std::move(riga));
    }
    e.n_righe = static_cast<int>(e.righe.size());
    return e;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 2 || !QFileInfo(a[1]).isFile()) {
        std::fprintf(stderr, "Uso: magazzino_bench MASTER\n");
        return 2;
    }
    QTemporaryDir dati;
    QTemporaryDir collegata;
    QTemporaryDir vuota;
    if (!dati.isValid() || !collegata.isValid() || !vuota.isValid()) {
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
    const QString csv = vuota.filePath(QStringLiteral("giacenze.csv"));
    collega(std::make_shared<RisposteSiBench>(), std::make_shared<SceltaFissaBench>(csv));
    // No file manager: nothing named xdg-open can be found.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(vuota.path()));

    LogicaMagazzino logica;
    // The pages read the workbook in a background job: on a thread of its own, as here.
    ProdottiLetti letti;
    const QString percorso = percorso_listino_lavoro();
    std::thread lavoro_carica([&] { letti = LogicaMagazzino::carica(percorso); });
    lavoro_carica.join();
    const QStringList illeggibili = logica.usa_caricati(std::move(letti));
    if (!illeggibili.isEmpty() || logica.records.empty()) {
        std::fprintf(stderr, "Non leggo %s\n", qPrintable(a[1]));
        return 1;
    }
    const EsitoFattura fattura = fattura_generata(logica.records);
    LogicaFattura logica_fattura;
    ContestoBenchMagazzino ctx;

    Cronometro c;
    logica.cerca(parametri_filtro({}, STATI_FILTRO.at(0), QStringLiteral("Tutte le categorie"), {},
                                  {{1, QStringLiteral("Pilot")}}));
    const auto cerca = c.giro();
    const bool bloccato =
        logica.blocco_numero(QStringLiteral("giacenza"), {}, [](const QString&, const QString&) {
            return std::optional<QString>(QStringLiteral("10"));
        });
    const auto blocco = c.giro();
    const auto scritto = logica.esporta_csv(QStringLiteral("Tutti i prodotti"));
    const auto file_csv = c.giro();
    logica_fattura.mostra_esito(fattura, logica.records);
    const auto abbina = c.giro();
    const bool salvato = logica.salva(ctx);
    const auto salva = c.giro();

    std::printf("prodotti=%zu trovati=%zu secondi_cerca=%.3f secondi_blocco=%.3f "
                "secondi_csv=%.3f secondi_abbina=%.3f secondi_salva=%.3f secondi=%.3f\n",
                logica.records.size(), logica.trovati.size(), cerca.first, blocco.first,
                file_csv.first, abbina.first, salva.first,
                cerca.first + blocco.first + file_csv.first + abbina.first + salva.first);
    std::fprintf(stderr,
                 "cpu_cerca=%.3f cpu_blocco=%.3f cpu_csv=%.3f cpu_abbina=%.3f cpu_salva=%.3f "
                 "abbinate=%zu\n",
                 cerca.second, blocco.second, file_csv.second, abbina.second, salva.second,
                 logica_fattura.indici_in_listino().size());
    qputenv("PATH", path);
    ripristina_fallback();
    imposta_cartella_dati({});
    return bloccato && scritto && salvato && !logica.ha_modifiche() ? 0 : 1;
}
