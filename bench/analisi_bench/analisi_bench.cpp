// Speed of the folder analysis and of the quality checks on a whole working workbook.
//   analisi_bench FOLDER
// links FOLDER in Cassa in Cloud mode, with a temporary data folder, runs the folder analysis
// and then the fourteen checks over the products read from the working workbook, and prints
//   prodotti=N marchi=M problemi=P secondi_analisi=S secondi_controlli=T
// (the time of the checks alone; the time of reading the products, and the processor time and
// pages faulted in of the analysis and of the checks, go to standard error).
//   analisi_bench FOLDER OUT.txt
// also writes to OUT.txt what the run found: the analysis's text, the records read (row, ID and
// every cell as text, with its kind) and every finding of the checks, for confronta.sh.
// misura.sh generates workbooks of 20,000 and 100,000 products and compares the analysis
// with the XLSX layer's streaming read of the same columns (xlsx_bench prodotti).

#include "catalogo/analisi_cartella.h"
#include "catalogo/controlli_listino.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "core/prezzi_codici.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QFile>
#include <QTextStream>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

namespace {

double secondi_da(std::chrono::steady_clock::time_point inizio) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
}

// Processor time of the process (user and system) and the pages it has faulted in so far: on a
// shared machine they say more than the wall clock, and fresh pages are a large part of the cost.
struct Consumo {
    double cpu = 0;
    long pagine = 0;
};

Consumo consumo_ora() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {s(u.ru_utime) + s(u.ru_stime), u.ru_minflt};
}

void stampa_consumo(const char* fase, const Consumo& prima) {
    const Consumo ora = consumo_ora();
    std::fprintf(stderr, "%s: cpu=%.3f pagine=%ld\n", fase, ora.cpu - prima.cpu,
                 ora.pagine - prima.pagine);
}

// The kind of a cell and its text, so that a number and the same digits as text differ.
QString cella_con_tipo(const Valore& v) {
    const char* tipo = v.vuoto()        ? "-"
                       : v.e_booleano() ? "b"
                       : v.e_intero()   ? "i"
                       : v.e_decimale() ? "d"
                       : v.e_data()     ? "t"
                                        : "s";
    QString testo = QString::fromLatin1(tipo);
    if (v.e_decimale()) {
        testo += QString::number(v.numero(), 'g', 17);
    } else if (!v.vuoto()) {
        testo += come_testo(v);
    }
    return testo;
}

bool scrivi_elenco(const QString& uscita, const EsitoCartella& esito, const ProdottiLetti& letti,
                   const EsitoControlli& controlli) {
    QFile f(uscita);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QTextStream out(&f);
    out << "analisi " << esito.livello << '\n' << esito.testo << '\n';
    const auto indice = dati_master();
    out << "indice " << indice->n_prodotti << ' ' << indice->n_file << '\n'
        << "marchi " << indice->marchi_esistenti.join(u'|') << '\n';
    const std::pair<const char*, const QSet<QString>*> insiemi[] = {
        {"barcode", &indice->codici_esclusione_barcode},
        {"fornitore", &indice->codici_esclusione_fornitore},
        {"minsan", &indice->codici_esclusione_minsan},
        {"descrizioni", &indice->descrizioni},
        {"ids", &indice->ids}};
    for (const auto& [nome, insieme] : insiemi) {
        QStringList voci(insieme->begin(), insieme->end());
        voci.sort();
        out << nome << ' ' << voci.size() << '\n' << voci.join(u'\n') << '\n';
    }
    out << "record " << letti.record.size() << " illeggibili " << letti.illeggibili.join(u',')
        << '\n';
    for (const RecordProdotto& r : letti.record) {
        out << r.riga << '\t' << r.id;
        for (const Valore& v : r.v) {
            out << '\t' << cella_con_tipo(v);
        }
        out << '\n';
    }
    out << "controllati " << controlli.controllati << " saltati " << controlli.saltati
        << " problemi " << controlli.problemi.size() << '\n';
    for (const ProblemaQualita& p : controlli.problemi) {
        out << p.tipo << '\t' << p.gravita << '\t' << p.id << '\t' << p.descrizione << '\t'
            << p.dettaglio << '\t' << p.file << '\t' << p.indice << '\t' << p.slot.value_or(0)
            << '\t' << p.barcode.value_or(QString()) << '\n';
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if ((a.size() != 2 && a.size() != 3) || !QFileInfo(a[1]).isDir()) {
        std::fprintf(stderr, "Uso: analisi_bench CARTELLA [ELENCO.txt]\n");
        return 2;
    }
    QTemporaryDir dati;
    if (!dati.isValid()) {
        std::fprintf(stderr, "Nessuna cartella temporanea\n");
        return 1;
    }
    imposta_cartella_dati(dati.path());

    const QString cartella = QFileInfo(a[1]).absoluteFilePath();
    modifica_config([&](Config& c) {
        c["uso"] = a_json(USO_CASSA);
        c["cartella_master"] = a_json(cartella);
        c["cartella_output"] = a_json(QDir(cartella).filePath(CARTELLA_ESPORTAZIONI));
    });
    assicura_struttura_listino_generale();

    Consumo uso = consumo_ora();
    auto inizio = std::chrono::steady_clock::now();
    const EsitoCartella esito = analizza_cartella();
    const double secondi_analisi = secondi_da(inizio);
    stampa_consumo("analisi", uso);
    if (esito.livello != LIVELLO_OK) {
        std::fprintf(stderr, "%s\n", qPrintable(esito.testo));
    }

    inizio = std::chrono::steady_clock::now();
    const ProdottiLetti letti = leggi_prodotti_master(percorso_listino_lavoro());
    std::fprintf(stderr, "record=%zu secondi_lettura=%.3f\n", letti.record.size(),
                 secondi_da(inizio));

    const ContestoControlli contesto = contesto_controlli_listino();
    uso = consumo_ora();
    inizio = std::chrono::steady_clock::now();
    const EsitoControlli controlli = esegui_controlli(letti.record, contesto);
    const double secondi_controlli = secondi_da(inizio);
    stampa_consumo("controlli", uso);

    if (a.size() == 3 && !scrivi_elenco(a[2], esito, letti, controlli)) {
        std::fprintf(stderr, "Non riesco a scrivere %s\n", qPrintable(a[2]));
        return 1;
    }
    const auto indice = dati_master();
    std::printf(
        "prodotti=%d marchi=%lld problemi=%zu secondi_analisi=%.3f secondi_controlli=%.3f\n",
        indice->n_prodotti, static_cast<long long>(indice->marchi_esistenti.size()),
        controlli.problemi.size(), secondi_analisi, secondi_controlli);
    imposta_cartella_dati({});
    return 0;
}
