// import_bench analizza LISTINO MASTER [--dettaglio]
// Prepares LISTINO as the import does (the preparation with the sheet analysis the price-list
// flows pass; not timed), then runs the smart analysis against MASTER (default settings, an
// empty master-data index, no registries) and prints
// "nuovi=N prezzi_cambiati=M invariati=K secondi=S", S the analysis alone. With --dettaglio
// (anywhere after "analizza") one JSON object per line comes first: the new products, then the
// price changes, then the unchanged products, in file order, with "tipo" ("nuovo", "prezzo",
// "invariato"), "codforn", "barcode" (empty codes left out; a code found by its Minsan code
// under "barcode"), "desc", "prezzo" (the new product's price, the new price, or the
// workbook's for an unchanged one) and "prezzo_prima" (price changes only); prices are
// numbers or null.
// import_bench nuovi LISTINO MASTER
// import_bench prezzi LISTINO MASTER
// The same preparation and analysis (not timed), then one trial write, timed: every new
// product into one department "REP22", or every price change; prints "righe=N secondi=S".
// import_bench stato LISTINO MASTER
// The import's state after the analysis: one change of the multiplier, timed (see stato.cpp).
// import_bench fine LISTINO MASTER
// The two finishes after both trial writes, in a linked folder of their own (see fine.cpp).
// A failure prints its reason on standard error and exits with 1.

#include "bench/import_bench/fine.h"
#include "bench/import_bench/stato.h"
#include "core/impostazioni.h"
#include "importazione/smart.h"
#include "listini/prepara_file.h"
#include "listini/preparazione.h"
#include "piattaforma/errori.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

using Orologio = std::chrono::steady_clock;

double secondi_da(Orologio::time_point inizio) {
    return std::chrono::duration<double>(Orologio::now() - inizio).count();
}

Json prezzo_json(std::optional<double> p) {
    return p ? Json(*p) : Json(nullptr);
}

void stampa(const Json& j) {
    std::printf("%s\n", j.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
}

// "tipo", then the codes that are there, "desc", "prezzo".
Json voce(const char* tipo, const QString& codforn, const QString& barcode, const QString& desc,
          std::optional<double> prezzo) {
    Json j = Json::object();
    j["tipo"] = tipo;
    if (!codforn.isEmpty()) {
        j["codforn"] = codforn.toStdString();
    }
    if (!barcode.isEmpty()) {
        j["barcode"] = barcode.toStdString();
    }
    j["desc"] = desc.toStdString();
    j["prezzo"] = prezzo_json(prezzo);
    return j;
}

Json voce_trovata(const char* tipo, const QString& cod, IndiceCodice indice, const QString& desc,
                  std::optional<double> prezzo) {
    const bool per_codforn = indice == IndiceCodice::Codforn;
    return voce(tipo, per_codforn ? cod : QString(), per_codforn ? QString() : cod, desc, prezzo);
}

void dettaglio(const AnalisiSmart& a) {
    for (const NuovoProdottoSmart& n : a.nuovi_prodotti) {
        stampa(voce("nuovo", n.sku, n.barcode, n.desc, n.prezzo));
    }
    for (const VariazionePrezzo& v : a.variazioni) {
        Json j = voce_trovata("prezzo", v.cod, v.indice, v.desc, v.nuovo);
        j["prezzo_prima"] = prezzo_json(v.old);
        stampa(j);
    }
    for (const ProdottoUguale& u : a.uguali) {
        stampa(voce_trovata("invariato", u.cod, u.indice, u.desc, u.old));
    }
}

int esegui(const QString& comando, const QString& listino, const QString& master,
           bool con_dettaglio) {
    const RisultatoPreparazione preparato = prepara_listino(listino, analisi_per_preparazione());
    const AmbienteSmart amb{std::make_shared<const Config>(config_predefinita()),
                            std::make_shared<const Anagrafiche>(),
                            std::make_shared<const DatiMaster>(), master};

    auto inizio = Orologio::now();
    const AnalisiSmart a = lavoro_analisi_intelligente(preparato.percorso, amb);
    double durata = secondi_da(inizio);
    if (!a.ok) {
        std::fprintf(stderr, "Analisi non riuscita: %s\n", a.motivo.toUtf8().constData());
        return 1;
    }
    if (comando == QLatin1String("analizza")) {
        if (con_dettaglio) {
            dettaglio(a);
        }
        std::printf("nuovi=%zu prezzi_cambiati=%zu invariati=%zu secondi=%.6f\n",
                    a.nuovi_prodotti.size(), a.variazioni.size(), a.uguali.size(), durata);
        return 0;
    }

    int righe = 0;
    if (comando == QLatin1String("nuovi")) {
        ContestoNuoviSmart ctx;
        ctx.prodotti = a.nuovi_prodotti;
        ctx.master = master;
        ctx.nome_forn = QStringLiteral("Fornitore");
        ctx.prefisso = QStringLiteral("FOR");
        ctx.id_reparto = QStringLiteral("REP22");
        ctx.modo_r = ctx.modo_c = ctx.modo_m = QStringLiteral("Imposta per tutti");
        inizio = Orologio::now();
        righe = lavoro_inserisci_nuovi_smart(ctx, amb).inseriti;
    } else {
        inizio = Orologio::now();
        righe = lavoro_applica_prezzi_intelligente({a.variazioni, master}, amb).n_scritti;
    }
    durata = secondi_da(inizio);
    std::printf("righe=%d secondi=%.6f\n", righe, durata);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication applicazione(argc, argv);
    const QStringList a = applicazione.arguments();
    const QString comando = a.size() > 1 ? a[1] : QString();
    QStringList file;
    bool con_dettaglio = false;
    for (qsizetype i = 2; i < a.size(); ++i) {
        if (comando == QLatin1String("analizza") && a[i] == QLatin1String("--dettaglio")) {
            con_dettaglio = true;
        } else {
            file << a[i];
        }
    }
    const bool noto = comando == QLatin1String("analizza") || comando == QLatin1String("nuovi") ||
                      comando == QLatin1String("prezzi") || comando == QLatin1String("stato") ||
                      comando == QLatin1String("fine");
    if (!noto || file.size() != 2) {
        std::fprintf(stderr, "Uso: import_bench analizza LISTINO MASTER [--dettaglio]\n"
                             "     import_bench nuovi|prezzi LISTINO MASTER\n"
                             "     import_bench stato LISTINO MASTER\n"
                             "     import_bench fine LISTINO MASTER\n");
        return 2;
    }
    try {
        if (comando == QLatin1String("stato")) {
            return esegui_stato(file[0], file[1]);
        }
        if (comando == QLatin1String("fine")) {
            return esegui_fine(file[0], file[1]);
        }
        return esegui(comando, file[0], file[1], con_dettaglio);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
