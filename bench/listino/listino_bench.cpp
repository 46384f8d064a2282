// listino_bench prepara FILE
// listino_bench riconosci FILE
// listino_bench analizza FILE
// Prepares a supplier's price list as the price-list flows do (with the sheet analysis they
// pass) and prints "righe=N colonne=M secondi=S": N rows and M columns of the first sheet of
// the file to read from now on, as the table reader sees it (counted after the timing), and S
// the seconds of the preparation alone. "riconosci" prepares the file, then recognises the sheet
// the import would pick and prints one JSON line (sheet, header row, titles, columns, data rows
// and the seconds of preparation and recognition together). "analizza" runs the analysis of
// the whole workbook (sheet choice, recognition, one reading of the chosen sheet) on the file as
// it is, with default settings and an empty library, and prints "righe=N secondi=S": N product
// rows of the chosen sheet and S the seconds of the analysis.
// listino_bench prodotti FILE
// Prepares, analyses and recognises FILE as the import does (default settings, empty library,
// no template), applies the rule over the recognised columns (no multiplier, options off) and
// prints one JSON object per product row the import would create, with "codforn", "desc",
// "prezzo", "barcode" as they will be written (absent when empty; a price that reads as no
// number stays text), then "righe=N secondi=S" (S: preparation to the last row's fields).
// listino_bench accoda FILE MASTER
// Runs both steps of "Aggiorna listino" for FILE on MASTER as above (recognised columns, one
// department "REP22" for every product, default settings, empty library) and prints
// "righe=N secondi=S": N products written into the trial copy and S the writing step alone.
// listino_bench prezzi FILE MASTER
// Runs the job of "Aggiorna prezzi" for FILE (first column the barcode, second the price, titles
// in the first row) on MASTER by barcode, writing its trial copy, and prints
// "trovati=N aggiornati=M secondi=S": N codes of MASTER found, M prices changed and S the whole
// job (reading both files and writing the copy). Compare with `xlsx_bench modifica MASTER OUT`
// in the same run; genera_prezzi.py makes a FILE for a MASTER of genera_libro_servizio.py.

#include "bench/listini/riconosci_listino.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "core/tabella.h"
#include "core/testo_fiscale.h"
#include "listini/accodamento.h"
#include "listini/analisi_listino.h"
#include "listini/prepara_file.h"
#include "listini/preparazione.h"
#include "listini/prezzi_base.h"
#include "listini/righe_fornitore.h"
#include "listini/righe_listino.h"
#include "piattaforma/errori.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

int prodotti(const QString& percorso) {
    const auto inizio = std::chrono::steady_clock::now();
    const RisultatoPreparazione preparato = prepara_listino(percorso, analisi_per_preparazione());
    auto analisi = analizza_listino(preparato.percorso, ContestoRiconoscimento{}, nullptr);
    if (!analisi || !analisi->df) {
        std::fprintf(stderr, "Nessun foglio riconosciuto\n");
        return 1;
    }
    const Tabella df = std::move(*analisi->df);
    OpzioniRigheFornitore o;
    o.idx_d = analisi->indice(QStringLiteral("desc"));
    o.idx_p = analisi->indice(QStringLiteral("prezzo"));
    o.idx_i = analisi->indice(QStringLiteral("iva"));
    o.idx_b = analisi->indice(QStringLiteral("barcode"));
    o.idx_c = analisi->indice(QStringLiteral("codforn"));
    o.idx_k = analisi->indice(QStringLiteral("costo"));
    o.idx_m = analisi->indice(QStringLiteral("marchio"));
    const DatiMaster vuota;
    const RisultatoRigheFornitore filtro = filtra_righe_fornitore(df, o, {&vuota, false});
    std::vector<Json> righe;
    righe.reserve(filtro.da_inserire.size());
    for (const RigaDaInserire& r : filtro.da_inserire) {
        const CampiRigaFornitore campi = campi_riga_fornitore(r, o.idx_k, o.idx_b, o.idx_c);
        const QString desc = togli_espositore(
            descrizione_da_scrivere(Valore(descrizione_da_riga(r.celle, o.idx_d, {})), true));
        Json j = Json::object();
        if (!campi.codforn.isEmpty()) {
            j["codforn"] = campi.codforn.toStdString();
        }
        if (!desc.isEmpty()) {
            j["desc"] = desc.toStdString();
        }
        if (campi.prezzo.e_numero()) {
            j["prezzo"] = campi.prezzo.numero();
        } else if (campi.prezzo.e_testo() && !campi.prezzo.testo().isEmpty()) {
            j["prezzo"] = campi.prezzo.testo().toStdString();
        }
        if (!campi.barcode.isEmpty()) {
            j["barcode"] = campi.barcode.toStdString();
        }
        righe.push_back(std::move(j));
    }
    const std::chrono::duration<double> durata = std::chrono::steady_clock::now() - inizio;
    for (const Json& j : righe) {
        std::printf("%s\n", j.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
    }
    std::printf("righe=%zu secondi=%.6f\n", righe.size(), durata.count());
    return 0;
}

int accoda(const QString& percorso, const QString& master) {
    const RisultatoPreparazione preparato = prepara_listino(percorso, analisi_per_preparazione());
    const auto analisi = analizza_listino(preparato.percorso, ContestoRiconoscimento{}, nullptr);
    if (!analisi) {
        std::fprintf(stderr, "Nessun foglio riconosciuto\n");
        return 1;
    }
    ContestoAccodamento ctx;
    ctx.input = preparato.percorso;
    ctx.foglio = analisi->foglio;
    ctx.header = analisi->riga;
    ctx.master = master;
    ctx.nome_forn = QStringLiteral("Fornitore");
    ctx.colonne.idx_d = analisi->indice(QStringLiteral("desc"));
    ctx.colonne.idx_p = analisi->indice(QStringLiteral("prezzo"));
    ctx.colonne.idx_i = analisi->indice(QStringLiteral("iva"));
    ctx.colonne.idx_b = analisi->indice(QStringLiteral("barcode"));
    ctx.colonne.idx_c = analisi->indice(QStringLiteral("codforn"));
    ctx.colonne.idx_k = analisi->indice(QStringLiteral("costo"));
    ctx.id_reparto = QStringLiteral("REP22");
    const PreparazioneAccodamento prep = accodamento_prepara(ctx);
    const auto inizio = std::chrono::steady_clock::now();
    const RisultatoAccodamento ris = accodamento_scrivi(ctx, prep, {});
    const std::chrono::duration<double> durata = std::chrono::steady_clock::now() - inizio;
    std::printf("righe=%d secondi=%.6f\n", ris.inseriti, durata.count());
    return 0;
}

int prezzi(const QString& percorso, const QString& master) {
    ContestoPrezziBase ctx;
    ctx.input = percorso;
    ctx.header = 0;
    ctx.idx_chiave = 0;
    ctx.idx_prezzo = 1;
    ctx.col_master_idx = COL_CHIAVE_BARCODE;
    ctx.files = {master};
    const auto inizio = std::chrono::steady_clock::now();
    const RisultatoPrezziBase ris = lavoro_prezzi_base(ctx);
    const std::chrono::duration<double> durata = std::chrono::steady_clock::now() - inizio;
    std::printf("trovati=%d aggiornati=%d secondi=%.3f\n", ris.n_trovati, ris.prezzi_aggiornati,
                durata.count());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication applicazione(argc, argv);
    const bool riconosci = argc == 3 && std::strcmp(argv[1], "riconosci") == 0;
    const bool analisi = argc == 3 && std::strcmp(argv[1], "analizza") == 0;
    const bool elenco = argc == 3 && std::strcmp(argv[1], "prodotti") == 0;
    const bool accodamento = argc == 4 && std::strcmp(argv[1], "accoda") == 0;
    if (argc == 4 && std::strcmp(argv[1], "prezzi") == 0) {
        try {
            return prezzi(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        } catch (const ErroreVelmora& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    if (!accodamento && (argc != 3 || (std::strcmp(argv[1], "prepara") != 0 && !riconosci &&
                                       !analisi && !elenco))) {
        std::fprintf(stderr, "Uso: listino_bench prepara|riconosci|analizza|prodotti FILE\n"
                             "     listino_bench accoda|prezzi FILE MASTER\n");
        return 2;
    }
    const QString percorso = QString::fromLocal8Bit(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "accoda") == 0) {
        try {
            return accoda(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        } catch (const ErroreVelmora& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    try {
        if (elenco) {
            return prodotti(percorso);
        }
        if (analisi) {
            const auto inizio = std::chrono::steady_clock::now();
            const auto r = analizza_listino(percorso, ContestoRiconoscimento{}, nullptr);
            const std::chrono::duration<double> durata = std::chrono::steady_clock::now() - inizio;
            if (!r) {
                std::fprintf(stderr, "Nessun foglio riconosciuto\n");
                return 1;
            }
            std::printf("righe=%d secondi=%.6f\n", r->righe, durata.count());
            std::fprintf(stderr, "foglio=%s\n", r->foglio.toUtf8().constData());
            return 0;
        }
        const AnalizzaFoglio analizza = analisi_per_preparazione();
        const auto inizio = std::chrono::steady_clock::now();
        const RisultatoPreparazione r = prepara_listino(percorso, analizza);
        if (riconosci) {
            std::printf("%s\n", json_riconoscimento(r.percorso, inizio).c_str());
            return 0;
        }
        const std::chrono::duration<double> durata = std::chrono::steady_clock::now() - inizio;

        const Tabella t = leggi_tabella(r.percorso, QString());
        std::printf("righe=%zu colonne=%d secondi=%.6f\n", t.righe.size(), t.larghezza(),
                    durata.count());
        for (const QString& nota : r.note) {
            std::fprintf(stderr, "%s\n", nota.toUtf8().constData());
        }
    } catch (const ErroreVelmora& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
