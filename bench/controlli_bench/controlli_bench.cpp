// Speed of the quality check and its fixes on a large working workbook.
//   controlli_bench FOLDER
// FOLDER is a linked shop folder (its Master/Cassa.xlsx is used) or a workbook. The workbook is
// copied into a fresh linked folder (Cassa in Cloud mode, temporary data folder) and one product
// in ten gets a "™" at the end of its description, so that the character fix has work to do
// (not timed). Then, as the quality-check page does: the check's job body and its outcome (T),
// the outcome composed and every problem listed (V), a search for "1070" (C), the report of
// every problem written to a new workbook (R), and the fix of the non-printable characters with
// its question answered yes (S). Prints
//   prodotti=N problemi=P secondi_controllo=T secondi_mostra=V secondi_cerca=C
//   secondi_rapporto=R secondi=S
// and, on standard error, the processor seconds of each step and the seconds the XLSX layer
// alone takes to write the report's texts to a new workbook (secondi_xlsx_rapporto).

#include "../cronometro.h"
#include "../porte_bench.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/salvataggi.h"
#include "piattaforma/xlsx/libro.h"
#include "prodotti/controlli_cassa.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// One description in ten gets a character the fiscal printer cannot print.
void aggiungi_caratteri(const QString& percorso) {
    Libro wb = apri_libro(percorso);
    Foglio* ws = wb.cerca_foglio(FOGLIO_PRODOTTI);
    if (ws == nullptr) {
        return;
    }
    const int ultima = ws->ultima_riga();
    for (int r = 2; r <= ultima; r += 10) {
        const Valore v = ws->valore(r, COL_DESCRIZIONE);
        if (v.e_testo()) {
            ws->imposta(r, COL_DESCRIZIONE, Valore(v.testo() + QStringLiteral(" ™")));
        }
    }
    salva_libro(wb, percorso);
}

// The XLSX layer alone writing the report's texts: the yardstick of the report.
double scrivi_testi_rapporto(const QString& percorso) {
    const auto inizio = std::chrono::steady_clock::now();
    Libro wb = nuovo_libro({QStringLiteral("Controlli")});
    Foglio& ws = wb.foglio(0);
    ws.imposta_riga(1, RigaValori(INTESTAZIONE_TABELLA().begin(), INTESTAZIONE_TABELLA().end()));
    int n = 2;
    RigaValori valori(6);
    for (const ProblemaQualita& p : controlli_stato().problemi) {
        const std::array<QString, 6> celle = riga_problema(p);
        for (std::size_t i = 0; i < celle.size(); ++i) {
            valori[i] = Valore(celle[i]);
        }
        ws.imposta_riga(n++, valori);
    }
    wb.scrivi_su(percorso);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    QString origine = a.size() == 2 ? a[1] : QString();
    if (QFileInfo(origine).isDir()) {
        origine =
            QDir(origine).filePath(CARTELLA_FILE_MASTER + QStringLiteral("/") + NOME_FILE_CASSA);
    }
    if (!QFileInfo(origine).isFile()) {
        std::fprintf(stderr, "Uso: controlli_bench CARTELLA\n");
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
    if (!QFile::copy(origine, lavoro)) {
        std::fprintf(stderr, "Non copio %s\n", qPrintable(origine));
        return 1;
    }
    QFile::setPermissions(lavoro, QFile::permissions(lavoro) | QFileDevice::WriteOwner);
    aggiungi_caratteri(lavoro);
    collega(std::make_shared<RisposteSiBench>());

    Cronometro c;
    ControlloListino corsa = leggi_e_controlla();
    const auto controllo = c.giro();
    const std::size_t prodotti = corsa.letti.record.size();
    const EsitoComposto esito = componi_esito(std::move(corsa));
    const std::size_t problemi = problemi_visibili(esito.voci.front()).size();
    const auto mostra = c.giro();
    const std::size_t trovati =
        problemi_visibili(esito.voci.front(), QStringLiteral("1070")).size();
    const auto cerca = c.giro();
    problemi_visibili(esito.voci.front());
    c.giro();
    const bool rapporto = esporta_rapporto(QDir(dati.path()).filePath(QStringLiteral("r.xlsx")));
    const auto scritto = c.giro();
    const bool corretto = correggi_caratteri_non_stampabili(false);
    const auto correzione = c.giro();
    const double xlsx = scrivi_testi_rapporto(QDir(dati.path()).filePath(QStringLiteral("x.xlsx")));

    std::printf("prodotti=%zu problemi=%zu secondi_controllo=%.3f secondi_mostra=%.3f "
                "secondi_cerca=%.3f secondi_rapporto=%.3f secondi=%.3f\n",
                prodotti, problemi, controllo.first, mostra.first, cerca.first, scritto.first,
                correzione.first);
    std::fprintf(stderr,
                 "cpu_controllo=%.3f cpu_mostra=%.3f cpu_cerca=%.3f cpu_rapporto=%.3f cpu=%.3f "
                 "trovati=%zu secondi_xlsx_rapporto=%.3f\n",
                 controllo.second, mostra.second, cerca.second, scritto.second, correzione.second,
                 trovati, xlsx);
    controlli_stato() = StatoControlli{};
    ripristina_fallback();
    imposta_cartella_dati({});
    return rapporto && corretto ? 0 : 1;
}
