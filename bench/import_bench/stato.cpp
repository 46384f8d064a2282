// import_bench stato LISTINO MASTER
// The smart import's state on a whole list: prepares LISTINO and analyses it against MASTER as
// "analizza" does (the analysis timed as secondi_analisi), lets the import take the result
// over (not timed), then times what one keystroke in the multiplier field sets off: the sale
// prices of the new products, the price changes of the unchanged products, both tables and
// the count lines. Prints "nuovi=N uguali=K secondi_analisi=A secondi=S".

#include "bench/import_bench/stato.h"

#include "core/impostazioni.h"
#include "importazione/smart_logica.h"
#include "listini/prepara_file.h"
#include "listini/preparazione.h"

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Orologio = std::chrono::steady_clock;

double secondi_da_stato(Orologio::time_point inizio) {
    return std::chrono::duration<double>(Orologio::now() - inizio).count();
}

} // namespace

int esegui_stato(const QString& listino, const QString& master) {
    const RisultatoPreparazione preparato = prepara_listino(listino, analisi_per_preparazione());
    const AmbienteSmart amb{std::make_shared<const Config>(config_predefinita()),
                            std::make_shared<const Anagrafiche>(),
                            std::make_shared<const DatiMaster>(), master};
    auto inizio = Orologio::now();
    AnalisiSmart a = lavoro_analisi_intelligente(preparato.percorso, amb);
    const double secondi_analisi = secondi_da_stato(inizio);
    if (!a.ok) {
        std::fprintf(stderr, "Analisi non riuscita: %s\n", a.motivo.toUtf8().constData());
        return 1;
    }
    const size_t nuovi = a.nuovi_prodotti.size();
    const size_t uguali = a.uguali.size();

    LogicaSmart s;
    s.azzera(listino);
    s.percorso = preparato.percorso;
    if (!s.applica_analisi(std::move(a))) {
        std::fprintf(stderr, "Analisi non presa\n");
        return 1;
    }
    s.mostra_passo(s.passi.value(0));

    // One value typed: everything the settings panel and the price step show again.
    inizio = Orologio::now();
    s.molt_testo = QStringLiteral("2");
    s.applica_prezzi_fallback();
    s.applica_moltiplicatore_uguali();
    const TabellaNuovi tn = s.tabella_nuovi();
    const QString nota_n = s.nota_nuovi(s.fuori_caricamento);
    [[maybe_unused]] const QString escluse = s.testo_righe_escluse();
    const TabellaPrezzi tp = s.tabella_prezzi();
    const QString nota_p = s.nota_prezzi(0);
    const QString esempio = s.esempio_prezzo();
    const double secondi = secondi_da_stato(inizio);

    // Everything computed is shown by the page; a table without rows here means a broken run.
    if (tn.righe.empty() || nota_n.isEmpty() || nota_p.isEmpty() || esempio.isEmpty() ||
        (uguali > 0 && tp.righe.empty())) {
        std::fprintf(stderr, "Stato non calcolato\n");
        return 1;
    }
    std::printf("nuovi=%zu uguali=%zu secondi_analisi=%.6f secondi=%.6f\n", nuovi, uguali,
                secondi_analisi, secondi);
    return 0;
}
