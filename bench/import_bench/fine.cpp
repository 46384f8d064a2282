// import_bench fine LISTINO MASTER
// The two finishes of the smart import on a whole list. A private data folder and a linked
// folder are made in the temporary folder and MASTER is copied in as the working workbook;
// then, untimed, the list is prepared and analysed, and the trial write of every new product
// (one department "REP22" for all) is made; its finish is timed; the trial write of every price
// change follows, untimed, and its finish is timed. The finishes get a context that only
// records that the files changed (the folder analysis the page starts then is not part of a
// finish). In the same run, MASTER is copied twice and timed, which is what the finishes
// cannot avoid (one dated backup each).
// Prints "nuovi=N prezzi=M secondi=S copia_doppia=C", S the two finishes together.

#include "bench/import_bench/fine.h"

#include "catalogo/contesto.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "core/porte.h"
#include "importazione/smart_logica.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <optional>

namespace {

using Orologio = std::chrono::steady_clock;

double secondi_da_fine(Orologio::time_point inizio) {
    return std::chrono::duration<double>(Orologio::now() - inizio).count();
}

class ContestoRegistrato : public Contesto {
public:
    void stato(const QString&, const QString&) override {}
    void dati_cambiati() override { ++cambiati; }
    int cambiati = 0;
};

void stampa_messaggi() {
    for (const EventoRegistro& e : registro().eventi()) {
        std::fprintf(stderr, "%s: %s\n", e.titolo.toUtf8().constData(),
                     e.messaggio.toUtf8().constData());
    }
}

// Copies MASTER twice into `cartella`, as a plain file copy; the seconds.
double copia_due_volte(const QString& master, const QString& cartella) {
    const auto inizio = Orologio::now();
    for (int i = 1; i <= 2; ++i) {
        const QString copia = QDir(cartella).filePath(QStringLiteral("copia_%1.xlsx").arg(i));
        if (!QFile::copy(master, copia)) {
            return -1;
        }
    }
    return secondi_da_fine(inizio);
}

int fallito(const char* cosa) {
    std::fprintf(stderr, "%s\n", cosa);
    stampa_messaggi();
    return 1;
}

} // namespace

int esegui_fine(const QString& listino, const QString& master) {
    QTemporaryDir dati;
    QTemporaryDir collegata;
    if (!dati.isValid() || !collegata.isValid()) {
        return fallito("Cartelle temporanee non create");
    }
    imposta_cartella_dati(dati.path());
    aggiorna_config([&](Config& c) {
        c["cartella_master"] = a_json(collegata.path());
        c["uso"] = a_json(USO_CASSA);
    });
    QDir().mkpath(collegata.filePath(QStringLiteral("Master")));
    const QString lavoro = collegata.filePath(QStringLiteral("Master/Cassa.xlsx"));
    if (!QFile::copy(master, lavoro)) {
        return fallito("MASTER non copiato nella cartella collegata");
    }

    LogicaSmart s;
    s.azzera(listino);
    if (!s.prepara_excel(listino)) {
        return fallito("Listino non preparato");
    }
    if (!s.applica_analisi(s.analizza()())) {
        return fallito("Analisi non riuscita");
    }
    const size_t n_nuovi = s.a.nuovi_prodotti.size();
    ContestoRegistrato ctx;

    // New products: every one the import would insert, one department for all.
    double durata = 0;
    int nuovi = 0;
    if (n_nuovi > 0) {
        s.mostra_passo(QStringLiteral("nuovi"));
        ImpostazioniNuovi imp;
        imp.nome_forn = QStringLiteral("Fornitore");
        imp.prefisso = QStringLiteral("FOR");
        imp.id_reparto = QStringLiteral("REP22");
        imp.modo_r = imp.modo_c = imp.modo_m = QStringLiteral("Imposta per tutti");
        std::vector<NuovoProdottoSmart> prodotti;
        for (const NuovoProdottoSmart* p : s.nuovi_da_inserire()) {
            prodotti.push_back(*p);
        }
        const RisultatoNuoviSmart ris = scrivi_nuovi(
            LogicaSmart::contesto_nuovi(imp, prodotti, lavoro, {}), ambiente_smart_corrente());
        const auto inizio = Orologio::now();
        const EsitoFineSmart esito = s.fine_nuovi(ris, imp, lavoro, &ctx);
        durata += secondi_da_fine(inizio);
        if (!esito.ok) {
            return fallito("Prodotti nuovi non inseriti");
        }
        nuovi = ris.inseriti;
    }

    // Prices: every change, on the workbook as the new products left it.
    int prezzi = 0;
    s.mostra_passo(QStringLiteral("prezzi"));
    const std::vector<VariazionePrezzo> variazioni = s.prezzi_da_aggiornare({});
    if (!variazioni.empty()) {
        const RisultatoPrezziSmart ris =
            scrivi_prezzi(variazioni, lavoro, ambiente_smart_corrente());
        const auto inizio = Orologio::now();
        const EsitoFineSmart esito = s.fine_prezzi(ris, variazioni, lavoro, &ctx);
        durata += secondi_da_fine(inizio);
        if (!esito.ok) {
            return fallito("Prezzi non aggiornati");
        }
        prezzi = ris.n_scritti;
    }

    const double copia = copia_due_volte(master, collegata.path());
    if (copia < 0) {
        return fallito("Copia di MASTER non riuscita");
    }
    imposta_cartella_dati({});
    std::printf("nuovi=%d prezzi=%d secondi=%.6f copia_doppia=%.6f\n", nuovi, prezzi, durata,
                copia);
    return 0;
}
