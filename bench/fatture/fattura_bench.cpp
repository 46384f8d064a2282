// fattura_bench FILE
// Reads FILE through the invoice reading entry, as the stock page would, and prints one JSON line:
// {"cedente_piva": the outcome's VAT number, "documenti": [one per invoice document, in order:
// {"numero", "data", "totale", "righe", "somma_righe", "righe_merce"}], "errore": text, only
// when the reading failed}. A failed reading still lists the documents it read. Then
// "secondi=S" on standard error (the whole reading, file included); exit code 0.
// fattura_bench --albero FILE
// The bytes-to-tree step alone on the bytes of FILE: "elementi=N secondi=S" (N elements of the
// tree, counted after the timing).
// fattura_bench --isolato FILE
// Reads FILE twice through the isolated reading ("fattura") with a fresh memory folder, the
// bench itself as the reading child: "righe=N secondi_memoria=T secondi=S", N the record's
// n_righe, S the read through the child, T the second read, from the memory.
// fattura_bench --righe FILE
// Reads FILE as the plain form does and prints the outcome record as the reading child writes
// it (JSON, one line), then "secondi=S" on standard error; controlla_fatture.py reads it.
// fattura_bench --grigio FILE CARTELLA
// Renders every page of the PDF FILE at 200 dpi in grey, as CARTELLA/p001.pgm, p002.pgm, ...;
// fatture_fornitori.py makes its scans from them.

#include "bench/fatture/documenti_bench.h"
#include "bench/fatture/fattura_bench_pdf.h"
#include "core/cartelle.h"
#include "fatture/albero_xml_fattura.h"
#include "fatture/lettura_fattura.h"
#include "pdf/documento/pagina_pdf.h"
#include "pdf/lettura/lavoratore_lettura.h"
#include "pdf/lettura/lettura_isolata.h"
#include "piattaforma/errori.h"
#include "piattaforma/scrittura_atomica.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// The documents of a reading: one per invoice body of a FatturaPA reading, the one document of a
// PDF reading, none when the entry refused the file itself.
std::vector<DocumentoBench> documenti_lettura_bench(const LetturaFattura& l) {
    if (l.pdf) {
        return documenti_bench_pdf(*l.pdf);
    }
    std::vector<DocumentoBench> documenti;
    if (!l.xml) {
        return documenti;
    }
    for (const CorpoFatturaXml& c : l.xml->corpi) {
        documenti.push_back(
            DocumentoBench{c.numero, c.data, c.totale, c.n_linee, c.somma_linee, 0});
    }
    for (const int corpo : l.xml->corpi_merce) {
        if (corpo >= 0 && corpo < static_cast<int>(documenti.size())) {
            ++documenti[static_cast<std::size_t>(corpo)].righe_merce;
        }
    }
    return documenti;
}

double secondi_da(std::chrono::steady_clock::time_point inizio) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
}

int misura_lettura(const QString& percorso) {
    const auto inizio = std::chrono::steady_clock::now();
    const LetturaFattura l = lettura_fattura(percorso);
    const double secondi = secondi_da(inizio);
    Json j = Json::object();
    // A PDF refused after its page walk still names its supplier's VAT number.
    j["cedente_piva"] = (l.pdf ? l.pdf->meta.piva : l.esito.piva).toStdString();
    j["documenti"] = json_documenti_bench(documenti_lettura_bench(l));
    if (!l.esito.ok) {
        j["errore"] = l.esito.errore.toStdString();
    }
    std::printf("%s\n", j.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
    std::fprintf(stderr, "secondi=%.6f\n", secondi);
    return 0;
}

int misura_righe(const QString& percorso) {
    const auto inizio = std::chrono::steady_clock::now();
    const EsitoFattura esito = leggi_fattura(percorso);
    const double secondi = secondi_da(inizio);
    std::printf(
        "%s\n",
        esito_fattura_a_json(esito).dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
    std::fprintf(stderr, "secondi=%.6f\n", secondi);
    return 0;
}

int pagine_grigie(const QString& percorso, const QString& cartella) {
    try {
        auto doc = DocumentoPDF::apri(percorso);
        for (int n = 0; n < doc->pagine(); ++n) {
            const QImage grigia = doc->pagina(n)
                                      .renderizza(RettangoloPDF{}, 200)
                                      .convertToFormat(QImage::Format_Grayscale8);
            const QString nome = QDir(cartella).filePath(
                QStringLiteral("p%1.pgm").arg(n + 1, 3, 10, QLatin1Char('0')));
            if (!grigia.save(nome, "PGM")) {
                std::fprintf(stderr, "Non riesco a scrivere %s\n", nome.toUtf8().constData());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

int misura_albero(const QString& percorso) {
    QByteArray dati;
    try {
        dati = leggi_byte(percorso);
    } catch (const ErroreVelmora& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const auto inizio = std::chrono::steady_clock::now();
    const std::unique_ptr<pugi::xml_document> albero = xml_bytes_a_albero(dati);
    const double secondi = secondi_da(inizio);
    long elementi = 0;
    if (albero) {
        visita_elementi(*albero, [&](pugi::xml_node, int) { ++elementi; });
    }
    std::printf("elementi=%ld secondi=%.6f\n", elementi, secondi);
    return 0;
}

int misura_isolata(const QString& percorso) {
    QTemporaryDir memoria;
    if (!memoria.isValid()) {
        std::fprintf(stderr, "Non riesco a creare la cartella della memoria.\n");
        return 1;
    }
    AmbienteLetturaIsolata ambiente;
    ambiente.operazioni = operazioni_lettura_fattura();
    ambiente.cartella_memoria = memoria.path();
    // The bench is its own reading child, as the program is.
    const QString eseguibile = QCoreApplication::applicationFilePath();
    ambiente.comando = [eseguibile](const QString& ingresso, const QString& uscita) {
        return QStringList{eseguibile, FLAG_LETTURA, ingresso, uscita};
    };
    const auto inizio = std::chrono::steady_clock::now();
    const Json prima = leggi_isolato(ambiente, QStringLiteral("fattura"), percorso, Json::object());
    const double secondi = secondi_da(inizio);
    const auto inizio_memoria = std::chrono::steady_clock::now();
    const Json seconda =
        leggi_isolato(ambiente, QStringLiteral("fattura"), percorso, Json::object());
    const double secondi_memoria = secondi_da(inizio_memoria);
    const EsitoFattura esito = esito_fattura_da_json(prima);
    if (!esito.ok) {
        std::fprintf(stderr, "%s\n", esito.errore.toUtf8().constData());
    }
    if (!seconda.value("dalla_memoria", false)) {
        std::fprintf(stderr, "La seconda lettura non viene dalla memoria.\n");
    }
    std::printf("righe=%d secondi_memoria=%.6f secondi=%.6f\n", esito.n_righe, secondi_memoria,
                secondi);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The reading child of --isolato, before any application object as in the program.
    if (argc == 4 && argv[1] == FLAG_LETTURA.toStdString()) {
        limita_memoria_lettura();
        return lavoratore_lettura(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                  operazioni_lettura_fattura());
    }
    QCoreApplication app(argc, argv);
    if (argc == 2) {
        return misura_lettura(QString::fromLocal8Bit(argv[1]));
    }
    if (argc == 3 && std::strcmp(argv[1], "--albero") == 0) {
        return misura_albero(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && std::strcmp(argv[1], "--isolato") == 0) {
        return misura_isolata(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && std::strcmp(argv[1], "--righe") == 0) {
        return misura_righe(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 4 && std::strcmp(argv[1], "--grigio") == 0) {
        return pagine_grigie(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    std::fprintf(stderr, "Uso: fattura_bench [--albero | --isolato | --righe] FILE\n"
                         "     fattura_bench --grigio FILE CARTELLA\n");
    return 2;
}
