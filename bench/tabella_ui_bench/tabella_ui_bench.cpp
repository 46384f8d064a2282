// tabella_ui_bench N
//
// A ticked eight-column data table, shown on the offscreen platform, is filled with N generated
// product rows (the price as a text such as "1.234,50", the cost as a number), sorted once by
// price and filtered once by a word found in about one row in ten. Each step is timed together
// with the events it leaves pending (layout, repaint).
//
// Prints: righe=N secondi_riempi=S secondi_ordina=T secondi_filtra=U

#include "ui/componenti/tabella.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

QString prezzo_testo(int centesimi) {
    const int euro = centesimi / 100;
    QString intero = QString::number(euro);
    for (qsizetype i = intero.size() - 3; i > 0; i -= 3) {
        intero.insert(i, QLatin1Char('.'));
    }
    return intero + QLatin1Char(',') +
           QStringLiteral("%1").arg(centesimi % 100, 2, 10, QLatin1Char('0'));
}

std::vector<RigaValori> genera(int n) {
    static const char* const MARCHE[] = {"Bosch", "Makita", "Würth", "Fischer", "Stanley"};
    static const char* const REPARTI[] = {"AN22", "FE10", "UT04", "VA22"};
    std::vector<RigaValori> righe;
    righe.reserve(static_cast<std::size_t>(n));
    unsigned seme = 12345;
    auto casuale = [&seme] {
        seme = seme * 1103515245u + 12345u;
        return static_cast<int>((seme >> 8) & 0xffffff);
    };
    for (int i = 0; i < n; ++i) {
        const int centesimi = casuale() % 500000;
        QString descrizione = QStringLiteral("Articolo %1 misura %2").arg(i).arg(casuale() % 90);
        if (i % 10 == 0) {
            descrizione += QStringLiteral(" speciale");
        }
        righe.push_back({QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')), descrizione,
                         QString::fromUtf8(MARCHE[i % 5]), QString::fromLatin1(REPARTI[i % 4]),
                         prezzo_testo(centesimi), centesimi / 250.0,
                         QStringLiteral("800%1").arg(1000000000 + i),
                         QStringLiteral("Fornitore %1").arg(i % 37)});
    }
    return righe;
}

double misura(const std::function<void()>& passo) {
    QElapsedTimer orologio;
    orologio.start();
    passo();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    return static_cast<double>(orologio.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::atoi(argv[1]) < 0) {
        std::fprintf(stderr, "uso: tabella_ui_bench N\n");
        return 2;
    }
    const int n = std::atoi(argv[1]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication applicazione(argc, argv);

    const QStringList titoli{QStringLiteral("Codice"),  QStringLiteral("Descrizione"),
                             QStringLiteral("Marca"),   QStringLiteral("Reparto"),
                             QStringLiteral("Prezzo"),  QStringLiteral("Costo"),
                             QStringLiteral("Barcode"), QStringLiteral("Fornitore")};
    TabellaDati tabella(titoli, true, {{1, 300}});
    tabella.resize(1200, 800);
    tabella.show();
    QApplication::processEvents();
    const std::vector<RigaValori> righe = genera(n);

    const double riempi = misura([&] { tabella.imposta_dati(titoli, righe); });
    // The price is data column 4: model column 5 after the ticks.
    const double ordina = misura([&] { tabella.vista->sortByColumn(5, Qt::AscendingOrder); });
    const double filtra = misura([&] { tabella.cerca(QStringLiteral("speciale")); });
    std::printf("righe=%d secondi_riempi=%.3f secondi_ordina=%.3f secondi_filtra=%.3f\n", n, riempi,
                ordina, filtra);
    const auto visibili = tabella.righe_visibili();
    return static_cast<int>(visibili.size()) == (n + 9) / 10 ? 0 : 1;
}
