// pdf_bench parole FILE   words of every page, one a line: "x0 y0 x1 y1 testo"
// pdf_bench estrai FILE   words, spans and drawings of every page, counted
// Both print "secondi=S" on standard error: the time the page layer took.

#include "pdf/pagina_pdf.h"
#include "piattaforma/errori.h"

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

using Comando = std::function<int(DocumentoPDF&)>;

int parole(DocumentoPDF& doc) {
    for (int n = 0; n < doc.pagine(); ++n) {
        std::printf("# pagina %d\n", n + 1);
        for (const ParolaPDF& p : doc.pagina(n).parole())
            std::printf("%.2f %.2f %.2f %.2f %s\n", p.x0, p.y0, p.x1, p.y1,
                        p.testo.toUtf8().constData());
    }
    return 0;
}

int estrai(DocumentoPDF& doc) {
    for (int n = 0; n < doc.pagine(); ++n) {
        PaginaPDF& pagina = doc.pagina(n);
        size_t elementi = 0;
        for (const DisegnoPDF& d : pagina.disegni())
            elementi += d.elementi.size();
        std::printf("# pagina %d parole=%zu spans=%zu linee=%zu disegni=%zu elementi=%zu\n", n + 1,
                    pagina.parole().size(), pagina.spans().size(), pagina.linee().size(),
                    pagina.disegni().size(), elementi);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::map<std::string, Comando> comandi = {{"parole", parole}, {"estrai", estrai}};
    if (argc != 3 || !comandi.count(argv[1])) {
        std::fprintf(stderr, "uso: pdf_bench {parole|estrai} FILE\n");
        return 2;
    }
    const auto inizio = std::chrono::steady_clock::now();
    int esito = 0;
    try {
        auto doc = DocumentoPDF::apri(QString::fromLocal8Bit(argv[2]));
        esito = comandi.at(argv[1])(*doc);
    } catch (const ErroreVelmora& e) {
        std::fprintf(stderr, "%s\n", e.testo().toUtf8().constData());
        return 1;
    }
    const std::chrono::duration<double> durata = std::chrono::steady_clock::now() - inizio;
    std::fprintf(stderr, "secondi=%.3f\n", durata.count());
    return esito;
}
