// A registry edit saves the registries into the working workbook on the interface thread.
// Target: with 20,000 products, well under a second, because only the registry sheets are
// written again and the products' sheet is copied as it is.
//
//   bench_anagrafiche [--benchmark_...]
#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "core/salvataggi.h"
#include "piattaforma/xlsx/libro.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Times two ways of saving the registries after a small edit, against a workbook of 20,000
// products in a temporary folder. The setup writes the workbook and publishes the same registries
// in memory. Each timed iteration then changes one department through those shared registries and
// saves, so the setup must have run before the first edit.
constexpr int N_PRODOTTI = 20000;

// A registry sheet on the template's titles with `n` rows.
FoglioAnagrafica foglio(const QString& nome, int n) {
    FoglioAnagrafica f;
    // The title lookup is dereferenced unchecked, so `nome` must be a sheet the template knows.
    f.colonne = *intestazioni_template().trova(nome);
    for (int i = 1; i <= n; ++i) {
        RigaAnagrafica r;
        for (int c = 0; c < f.colonne.size(); ++c) {
            // For "Reparti" and i = 12 the first two columns get "Re12" and "Reparti numero 12".
            // Columns 5, 10 and so on get 12 % 7 = 5, and the rest stay empty.
            r.imposta(f.colonne.at(c),
                      c == 0       ? Valore(QStringLiteral("%1%2").arg(nome.left(2)).arg(i))
                      : c == 1     ? Valore(QStringLiteral("%1 numero %2").arg(nome).arg(i))
                      : c % 5 == 0 ? Valore(i % 7)
                                   : Valore());
        }
        f.righe.push_back(std::move(r));
    }
    return f;
}

Anagrafiche registri() {
    Anagrafiche a;
    a.fogli.imposta("Aliquote IVA", foglio("Aliquote IVA", 6));
    a.fogli.imposta("Reparti", foglio("Reparti", 40));
    a.fogli.imposta("Categorie", foglio("Categorie", 30));
    a.fogli.imposta("Fornitori", foglio("Fornitori", 200));
    // Titles only: the product rows are written straight into the workbook by scrivi_listino.
    a.fogli.imposta("Prodotti", FoglioAnagrafica{*intestazioni_template().trova("Prodotti"), {}});
    a.fogli.imposta("Varianti", foglio("Varianti", 500));
    a.fogli.imposta("Aziende", foglio("Aziende", 100));
    a.fogli.imposta("Clienti", foglio("Clienti", 1000));
    // The key ends with a space, while the column title "Versione" does not.
    a.fogli.imposta("Versione ", FoglioAnagrafica{{"Versione", "ID Punto Vendita"}, {}});
    return a;
}

// The working workbook: the registries and 20,000 products shaped like a real catalogue.
void scrivi_listino(const QString& percorso, const Anagrafiche& a) {
    Libro wb = nuovo_libro({"Prodotti"});
    Foglio& p = *wb.cerca_foglio("Prodotti");
    const QStringList titoli = *intestazioni_template().trova("Prodotti");
    for (int c = 0; c < titoli.size(); ++c) {
        p.imposta(1, c + 1, titoli.at(c));
    }
    for (int k = 0; k < N_PRODOTTI; ++k) {
        // Row 1 holds the titles, so k = 0 goes to row 2 and k = 19,999 to row 20,001.
        const int r = k + 2;
        p.imposta(r, 1, QStringLiteral("P%1").arg(100000 + k));
        p.imposta(r, 2, QStringLiteral("Prodotto di prova numero %1 confezione da 500 g").arg(k));
        p.imposta(r, 13, QStringLiteral("AN22"));
        p.imposta(r, 14, QStringLiteral("AN"));
        p.imposta(r, 22, 1.25 + k % 70);
        p.imposta(r, 25, QStringLiteral("Sì"));
        p.imposta(r, 27, k % 25);
        // Adding 10000 keeps the suffix at five digits, so every code has 13: k = 0 gives
        // 8001234010000. It is set explicitly as text, though it is all digits.
        p.imposta_testo(r, 29, QStringLiteral("80012340%1").arg(10000 + k));
        p.imposta(r, 39, QStringLiteral("Fornitore %1").arg(k % 200));
        p.imposta(r, 40, 0.8 + k % 30);
        p.imposta_testo(r, 42, QStringLiteral("F-%1").arg(k));
        p.imposta(r, 44, QStringLiteral("Marca %1").arg(k % 200));
    }
    for (const auto& [nome, f] : a.fogli) {
        // The registry entry for the products has no rows and must not take the place of the
        // 20,000 just written.
        if (nome != "Prodotti") {
            sostituisci_foglio_valori(wb, nome, f.colonne, f.righe);
        }
    }
    // Runs once every sheet is in the workbook, and before the save so that the file has the final
    // order.
    ordina_fogli_cassa(wb);
    salva_libro(wb, percorso);
}

struct Ambiente {
    QTemporaryDir cartella;
    QString listino;
    Ambiente() {
        imposta_cartella_dati(cartella.filePath("dati"));
        const QString collegata = cartella.filePath("negozio");
        QDir().mkpath(collegata + "/Master");
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(collegata);
            c["uso"] = "cassa";
        });
        listino = collegata + "/Master/Cassa.xlsx";
        const Anagrafiche a = registri();
        scrivi_listino(listino, a);
        // Publishes the same registries the workbook was written from, so memory and file agree
        // before the first edit.
        pubblica_anagrafiche(a);
    }
};

Ambiente& ambiente() {
    // Built at the first call and shared by both benchmarks, so the workbook is generated once.
    // The temporary folder lasts until the static is destroyed, after main returns.
    static Ambiente a;
    return a;
}

// One department more at each save, as a registry edit does.
void modifica_un_reparto(int k) {
    modifica_anagrafiche([k](Anagrafiche& a) {
        a.fogli.trova("Reparti")->righe[0].imposta("Descrizione",
                                                   QStringLiteral("Reparto %1").arg(k));
    });
}

void scrivi_fogli_anagrafica(benchmark::State& stato) {
    // Called ahead of the loop to keep the setup out of the measured time.
    ambiente();
    int k = 0;
    for (auto _ : stato) {
        // The growing k gives each iteration of a run a different description. The edit itself is
        // inside the timed loop.
        modifica_un_reparto(++k);
        if (!scrivi_anagrafiche_in_cassa()) {
            stato.SkipWithError("scrittura fallita");
            // SkipWithError does not leave the loop by itself.
            break;
        }
    }
}
BENCHMARK(scrivi_fogli_anagrafica)->Unit(benchmark::kMillisecond);

// The whole save after a registry edit: the workbook, then the JSON store.
void salva_dopo_modifica(benchmark::State& stato) {
    ambiente();
    int k = 0;
    for (auto _ : stato) {
        modifica_un_reparto(++k);
        if (!salva_anagrafiche()) {
            stato.SkipWithError("salvataggio fallito");
            break;
        }
    }
}
BENCHMARK(salva_dopo_modifica)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Exists before any benchmark runs, hence before the setup they trigger.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
