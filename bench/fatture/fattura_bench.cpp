// fattura_bench FILE
// Reads FILE as the stock page would and prints one JSON line:
// {"cedente_piva": the outcome's VAT number, "documenti": [one per invoice document, in order:
// {"numero", "data", "totale", "righe", "somma_righe", "righe_merce"}], "errore": text, only
// when the reading failed}. A failed reading still lists the documents it read. Then
// "secondi=S" on standard error (the whole reading, file included); exit code 0.
// fattura_bench --albero FILE
// The bytes-to-tree step alone on the bytes of FILE: "elementi=N secondi=S" (N elements of the
// tree, counted after the timing).

#include "bench/fatture/documenti_bench.h"
#include "bench/fatture/fattura_bench_pdf.h"
#include "fatture/albero_xml_fattura.h"
#include "fatture/lettore_xml_fattura.h"
#include "piattaforma/errori.h"
#include "piattaforma/scrittura_atomica.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

struct LetturaBench {
    EsitoFattura esito;
    std::vector<DocumentoBench> documenti;
};

// The documents of a FatturaPA reading: one per invoice body, with the goods lines it kept.
LetturaBench lettura_xml_bench(const QString& percorso) {
    LetturaXmlFattura l = lettura_fattura_xml(percorso);
    LetturaBench b;
    for (const CorpoFatturaXml& c : l.corpi) {
        b.documenti.push_back(
            DocumentoBench{c.numero, c.data, c.totale, c.n_linee, c.somma_linee, 0});
    }
    for (const int corpo : l.corpi_merce) {
        if (corpo >= 0 && corpo < static_cast<int>(b.documenti.size())) {
            ++b.documenti[static_cast<std::size_t>(corpo)].righe_merce;
        }
    }
    b.esito = std::move(l.esito);
    return b;
}

// The reader for the file's kind. Until the invoice reading entry lands every file goes to the
// FatturaPA reader; the PDF reader joins here.
LetturaBench leggi_per_tipo_bench(const QString& percorso) {
    return lettura_xml_bench(percorso);
}

double secondi_da(std::chrono::steady_clock::time_point inizio) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
}

int misura_lettura(const QString& percorso) {
    const auto inizio = std::chrono::steady_clock::now();
    const LetturaBench l = leggi_per_tipo_bench(percorso);
    const double secondi = secondi_da(inizio);
    Json j = Json::object();
    j["cedente_piva"] = l.esito.piva.toStdString();
    j["documenti"] = json_documenti_bench(l.documenti);
    if (!l.esito.ok) {
        j["errore"] = l.esito.errore.toStdString();
    }
    std::printf("%s\n", j.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
    std::fprintf(stderr, "secondi=%.6f\n", secondi);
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2) {
        const QString percorso = QString::fromLocal8Bit(argv[1]);
        // A PDF prints its own line and time.
        if (percorso.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
            return fattura_bench_pdf(percorso);
        }
        return misura_lettura(percorso);
    }
    if (argc == 3 && std::strcmp(argv[1], "--albero") == 0) {
        return misura_albero(QString::fromLocal8Bit(argv[2]));
    }
    std::fprintf(stderr, "Uso: fattura_bench [--albero] FILE\n");
    return 2;
}
