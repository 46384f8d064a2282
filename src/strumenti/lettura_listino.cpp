/*
 * Prepares a supplier's file, recognises its columns and holds the outcome for the reading card.
 * prepara gives the readable path that analizza takes; LetturaListino stores the two results
 * through usa_preparazione and then usa_analisi, while ricarica re-reads the titles for another
 * sheet or title row. riconosci_prezzi works on a finished recognition alone and picks the code
 * and price columns from it.
 */
#include "strumenti/lettura_listino.h"

#include "core/impostazioni.h"
#include "core/tabella.h"
#include "listini/analisi_listino.h"
#include "listini/prepara_file.h"
#include "listini/profili_fornitori.h"

#include <QFileInfo>

#include <utility>

namespace {

// A cell of the description column that counts for the summary.
bool cella_descrizione_piena(const QString& testo) {
    const QString t = testo.trimmed();
    return !t.isEmpty() && t.compare(QStringLiteral("nan"), Qt::CaseInsensitive) != 0 &&
           t.compare(QStringLiteral("none"), Qt::CaseInsensitive) != 0;
}

} // namespace

std::optional<PreparazioneLettura> prepara(const QString& percorso) {
    std::optional<RisultatoPreparazione> prep = prepara_file_listino(percorso);
    if (!prep) {
        return std::nullopt;
    }
    return PreparazioneLettura{prep->percorso, QFileInfo(percorso).fileName(),
                               std::move(prep->cartella)};
}

std::map<int, std::optional<RiepilogoCaratteri>> riepilogo_caratteri(RisultatoRiconoscimento& ris) {
    std::map<int, std::optional<RiepilogoCaratteri>> riepilogo;
    const int idx = ris.indice(QStringLiteral("desc"));
    if (idx >= 0) {
        std::vector<Valore> testi;
        if (ris.df) {
            testi.reserve(ris.df->righe.size());
            for (const QStringList& riga : ris.df->righe) {
                // Rows can be shorter than the title row, so the index is checked against each row
                // before the cell is read.
                if (idx < riga.size() && cella_descrizione_piena(riga.at(idx))) {
                    testi.emplace_back(riga.at(idx));
                }
            }
        }
        riepilogo[idx] = ::riepilogo_caratteri(testi);
    }
    // A second call on the same result would find no rows left to summarise.
    ris.df.reset();
    return riepilogo;
}

std::optional<AnalisiLettura> analizza(const QString& percorso, const QString& fornitore) {
    std::optional<RisultatoRiconoscimento> ris = analizza_listino(percorso);
    if (!ris) {
        return std::nullopt;
    }
    // The profile goes on before the summary because it can change which column is "desc", and the
    // summary drops the table it reads.
    if (const std::optional<ProfiloFornitore> profilo = cerca_profilo(fornitore.trimmed())) {
        applica_profilo_a_ris(*ris, *profilo);
    }
    AnalisiLettura analisi;
    analisi.riepilogo_caratteri = riepilogo_caratteri(*ris);
    analisi.ris = std::move(*ris);
    return analisi;
}

std::pair<QStringList, QStringList> leggi_intestazioni(const QString& percorso,
                                                       const QString& foglio, int header) {
    const Tabella t =
        leggi_tabella(percorso, foglio,
                      {.intestazione = std::max(header, 0), .massimo_righe = RIGHE_INTESTAZIONI});
    return {etichette_colonne(t.colonne), t.colonne};
}

void LetturaListino::usa_preparazione(PreparazioneLettura prep) {
    percorso = std::move(prep.percorso);
    nome = std::move(prep.nome);
    cartella = std::move(prep.cartella);
    // The old recognition belongs to the previous file; sheet, title row and menus keep their
    // values until usa_analisi or ricarica sets them.
    ris.reset();
}

void LetturaListino::usa_analisi(std::optional<AnalisiLettura> analisi) {
    if (!analisi) {
        ris.reset();
        return;
    }
    ris = std::move(analisi);
    const RisultatoRiconoscimento& r = ris->ris;
    foglio = r.foglio;
    header = r.riga;
    // An empty sheet list becomes a one-entry list, so the sheet that was read is still offered.
    fogli = r.fogli.isEmpty() ? QStringList{r.foglio} : r.fogli;
    titoli = r.titoli;
    voci = etichette_colonne(r.titoli);
}

void LetturaListino::dimentica() {
    *this = LetturaListino();
}

QStringList LetturaListino::ricarica(const QString& nuovo_foglio, int nuovo_header) {
    // The read comes before any assignment, so a reader's error leaves sheet, title row and menus
    // as they were.
    auto [nuove_voci, nuovi_titoli] = leggi_intestazioni(percorso, nuovo_foglio, nuovo_header);
    foglio = nuovo_foglio;
    header = nuovo_header;
    voci = std::move(nuove_voci);
    titoli = std::move(nuovi_titoli);
    return voci;
}

SceltaColonne riconosci_prezzi(const RisultatoRiconoscimento* ris, const QString& tipo) {
    SceltaColonne scelta{tipo, -1, -1};
    if (ris == nullptr) {
        return scelta;
    }
    if (tipo == CHIAVE_MINSAN) {
        scelta.idx_chiave = ris->indice(QStringLiteral("minsan"));
    } else {
        const bool per_barcode = tipo == CHIAVE_BARCODE;
        const QString preferito =
            per_barcode ? QStringLiteral("barcode") : QStringLiteral("codforn");
        const QString riserva = per_barcode ? QStringLiteral("codforn") : QStringLiteral("barcode");
        scelta.idx_chiave = ris->indice(preferito);
        // With tipo CHIAVE_BARCODE, "barcode" at -1 and "codforn" at 2, the choice becomes column
        // 2 with tipo CHIAVE_CODICE_FORNITORE. When both are missing, tipo stays as asked and the
        // index stays -1.
        if (scelta.idx_chiave < 0 && ris->indice(riserva) >= 0) {
            scelta.idx_chiave = ris->indice(riserva);
            scelta.tipo = per_barcode ? CHIAVE_CODICE_FORNITORE : CHIAVE_BARCODE;
        }
    }
    scelta.idx_prezzo = ris->indice(QStringLiteral("prezzo"));
    // Without a recognised price column the first price candidate, if there is one, is proposed.
    if (scelta.idx_prezzo < 0 && !ris->candidati_prezzo.empty()) {
        scelta.idx_prezzo = ris->candidati_prezzo.front().indice;
    }
    return scelta;
}
