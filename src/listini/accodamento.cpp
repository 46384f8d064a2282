/*
 * Turns the rows of a supplier sheet into new product rows, in two steps. accodamento_prepara
 * reads the sheet, selects the rows to insert and finds the ID prefix with its highest number;
 * accodamento_scrivi opens the master, lets scrivi_righe_nuove fill it from the next free row and
 * saves it under the temporary path. The choices made per product come in between, keyed by the id
 * of each selected row. Since the highest number is read only in the first step, the master must
 * not gain IDs with that prefix before the second.
 */
#include "listini/accodamento.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/reparti_iva.h"
#include "catalogo/riga_prodotto.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "core/testo_fiscale.h"
#include "listini/profili_fornitori.h"
#include "listini/righe_listino.h"
#include "piattaforma/temporanei.h"
#include "piattaforma/xlsx/libro.h"

namespace {

// The first non-empty of the candidates, in order.
QString primo(std::initializer_list<QString> candidati) {
    for (const QString& c : candidati) {
        if (!c.isEmpty()) {
            return c;
        }
    }
    return {};
}

} // namespace

PreparazioneAccodamento accodamento_prepara(const ContestoAccodamento& ctx) {
    const auto cfg = config();
    PreparazioneAccodamento prep;
    // The supplier's name itself is the prefix only when ID management is off and the name is not
    // empty; the other cases ask prefisso_fornitore. The search for the highest number uses the
    // prefix without the blank. With "FORN" and 41 found, the first new ID is "FORN 42".
    const QString base = gestione_id_attiva(*cfg)  ? prefisso_fornitore(*cfg, ctx.nome_forn)
                         : ctx.nome_forn.isEmpty() ? prefisso_fornitore(*cfg, ctx.nome_forn)
                                                   : ctx.nome_forn;
    prep.prefisso = base + u' ';
    prep.max_id = max_id_per_prefisso(ctx.master, base);
    prep.df_in = leggi_tabella(ctx.input, ctx.foglio, OpzioniTabella{ctx.header, 0});

    // A copy, so the defaults and overrides below steer only the filter; scrivi_righe_nuove reads
    // ctx.colonne as the caller filled it.
    OpzioniRigheFornitore o = ctx.colonne;
    if (o.modo_prezzo.isEmpty()) {
        o.modo_prezzo = QStringLiteral("moltiplicatore");
    }
    if (o.direzione.isEmpty()) {
        o.direzione = QStringLiteral("variabile");
    }
    o.gia_prima = false;
    const bool minsan_sempre = config_flag(*cfg, QStringLiteral("minsan_sempre"));
    if (!minsan_sempre) {
        o.idx_minsan = -1;
    }
    // LibreriaPresenti receives a bare pointer, so this local must stay alive until the filter has
    // returned.
    const auto dati = dati_master();
    prep.filtro =
        filtra_righe_fornitore(prep.df_in, o, LibreriaPresenti{dati.get(), minsan_sempre});
    return prep;
}

RisultatoAccodamento scrivi_righe_nuove(Foglio& ws, int riga, const ContestoAccodamento& ctx,
                                        const RisultatoRigheFornitore& filtro,
                                        const QString& prefisso, qint64 max_id,
                                        const std::map<int, SceltaProdotto>& assegnazioni,
                                        const Anagrafiche& a) {
    const bool minsan_sempre = config_flag(QStringLiteral("minsan_sempre"));
    const int col_marchio_tag = col_marchio();
    // riga and max_id are the function's own running counters. They advance only for a written
    // row, so discarded rows leave neither blank lines nor gaps in the numbering.
    RisultatoAccodamento ris;
    ris.scarti = filtro.scarti;
    const QString id_fornitore = id_fornitore_da_nome(a, ctx.nome_forn);
    const OpzioniRigheFornitore& o = ctx.colonne;

    for (const RigaDaInserire& r : filtro.da_inserire) {
        const auto voce = assegnazioni.find(r.id);
        const SceltaProdotto* scelta = voce != assegnazioni.end() ? &voce->second : nullptr;

        QString reparto;
        // The first mode that is on decides alone: if it yields no department there is no fallback
        // to the next, and the row is discarded below.
        if (ctx.per_uno_r) {
            reparto = scelta != nullptr ? scelta->reparto : QString();
        } else if (ctx.iva_map) {
            reparto = id_reparto_da_mappa(&*ctx.iva_map, cella_riga(r.celle, o.idx_i));
        } else if (ctx.reparto_dal_file) {
            reparto = id_reparto_da_cella(a, cella_riga(r.celle, ctx.idx_r));
        } else {
            reparto = ctx.id_reparto;
        }
        QString marchio = r.marchio;
        // An empty choice keeps the brand that came with the row.
        if (ctx.per_uno_m && scelta != nullptr && !scelta->marchio.isEmpty()) {
            marchio = scelta->marchio;
        }
        // The column may be unset (-1) or lie beyond the end of a short row; the label is then
        // empty. It serves only to name a discarded row.
        const QString etichetta =
            (o.idx_d >= 0 && o.idx_d < r.celle.size()) ? r.celle.at(o.idx_d).trimmed() : QString();
        if (reparto.isEmpty()) {
            // No number is used up by a row that is not written.
            ris.scarti.push_back({etichetta, ctx.iva_map
                                                 ? QStringLiteral("senza IVA, non posso associare "
                                                                  "un reparto")
                                                 : QStringLiteral("senza reparto")});
            continue;
        }

        const QString del_reparto = categoria_di_reparto(a, reparto).value_or(QString());
        QString categoria;
        // All three branches share the same fallback: their own source, then the department's
        // category, then codice_cat. Choosing departments product by product is enough to take
        // this branch, even with per_uno_c off.
        if (ctx.per_uno_r || ctx.per_uno_c) {
            categoria = primo(
                {scelta != nullptr ? scelta->categoria : QString(), del_reparto, ctx.codice_cat});
        } else if (ctx.categoria_dal_file && ctx.idx_cat >= 0) {
            const Valore c = cella_riga(r.celle, ctx.idx_cat);
            categoria =
                primo({cella_vuota(c) ? QString() : id_categoria_da_testo(a, testo_valore(c)),
                       del_reparto, ctx.codice_cat});
        } else {
            categoria = primo({id_categoria_da_testo(a, ctx.cat), del_reparto, ctx.codice_cat});
        }

        // Recorded after the discard above, so the set holds only departments of rows that get
        // written.
        ris.combinazioni_reparto.insert(reparto);
        ++max_id;
        const QString id = prefisso + QString::number(max_id);

        const CampiRigaFornitore campi = campi_riga_fornitore(r, o.idx_k, o.idx_b, o.idx_c);
        const QString barcode2 =
            o.idx_minsan >= 0 ? barcode2_da_minsan(campi.barcode, cella_riga(r.celle, o.idx_minsan),
                                                   minsan_sempre)
                              : QString();
        const QString desc = descrizione_da_scrivere(
            Valore(descrizione_da_riga(r.celle, o.idx_d, ctx.extra_desc)), ctx.pulisci_caratteri);

        scrivi_riga_prodotto(ws, riga, id, desc, reparto, categoria, campi.prezzo, campi.costo,
                             campi.barcode, campi.codforn, marchio, id_fornitore, barcode2);
        ris.ids << id;
        RigaValori anteprima;
        for (const int c : {COL_ID, COL_DESCRIZIONE, COL_REPARTO, COL_PREZZO_BASE, COL_BARCODE,
                            COL_CODICE_FORNITORE, col_marchio_tag}) {
            // Read back from the sheet after writing, so the preview shows what the cells hold
            // rather than the values passed in.
            anteprima.push_back(ws.valore(riga, c));
        }
        ris.anteprima.push_back(std::move(anteprima));
        ++riga;
    }
    ris.inseriti = static_cast<int>(ris.ids.size());
    return ris;
}

RisultatoAccodamento accodamento_scrivi(const ContestoAccodamento& ctx,
                                        const PreparazioneAccodamento& prep,
                                        const std::map<int, SceltaProdotto>& assegnazioni) {
    // Keeps the registries alive while scrivi_righe_nuove works on a reference to them.
    const auto a = anagrafiche();
    const CopiaDiProva temp = copia_di_prova(percorso_temporaneo(NOME_TEMP_MASTER), ctx.master);
    Libro wb = apri_libro(ctx.master);
    Foglio* trovato = wb.cerca_foglio(QStringLiteral("Prodotti"));
    // A workbook with no "Prodotti" sheet is written on its first sheet.
    Foglio& ws = trovato != nullptr ? *trovato : wb.foglio(0);
    RisultatoAccodamento ris = scrivi_righe_nuove(ws, prossima_riga_libera(ws), ctx, prep.filtro,
                                                  prep.prefisso, prep.max_id, assegnazioni, *a);
    // scrivi_righe_nuove leaves temp unset, so it must be filled before the save below takes its
    // path from it.
    ris.temp = temp;
    salva_libro(wb, ris.temp.temp);
    return ris;
}
