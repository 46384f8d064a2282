/*
 * Carries a price update from the first checks to the replacement of the workbook.
 * controlla_prezzi gives the files to work on, lavoro_prezzi runs the base-price job on them, and
 * dati_anteprima_prezzi sorts the changes found and keeps the order that leads from a shown row
 * back to its change. conferma_prezzi needs that order to read the unticked rows: it restores
 * their prices in the trial copy, asks the user, puts the trial in place and only then logs the
 * action. The job's result is read and never changed, so what moves between these steps is the
 * content of the files.
 */
#include "strumenti/aggiorna_prezzi.h"

#include "cassa/registro_azioni.h"
#include "catalogo/analisi_cartella.h"
#include "catalogo/contesto.h"
#include "catalogo/valori_su_copia.h"
#include "core/cartella_lavoro.h"
#include "core/copia_prova.h"
#include "core/impostazioni.h"
#include "core/numeri.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "core/tabella.h"
#include "listini/righe_fornitore.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

void errore_scrittura_prezzi(const std::exception& e) {
    messagebox().showerror(
        QStringLiteral("Errore di Scrittura"),
        QStringLiteral("Impossibile aggiornare il listino.\nDettaglio tecnico: ") +
            QString::fromUtf8(e.what()));
}

// A workbook changed since the trial is never replaced: the previewed result is over.
StatoStrumento listino_cambiato_prezzi() {
    messagebox().showwarning(QStringLiteral("Attenzione"), MESSAGGIO_LISTINO_CAMBIATO);
    // The closing flag is true because a new confirmation of this trial could not succeed; a
    // failed write returns nothing instead.
    return {MESSAGGIO_LISTINO_CAMBIATO, STATO_ARANCIO, true};
}

} // namespace

// The checks stop at the first one that fails, so the user gets one warning at a time.
std::optional<QStringList> controlla_prezzi(const QString& percorso, int idx_chiave,
                                            int idx_prezzo) {
    if (avvisa_se_manca_listino()) {
        return std::nullopt;
    }
    if (avviso_file_mancanti({{QStringLiteral("il listino con i prezzi nuovi"), percorso}})) {
        return std::nullopt;
    }
    const QStringList files = listini_da_aggiornare();
    if (files.isEmpty()) {
        messagebox().showwarning(QStringLiteral("Attenzione"),
                                 QStringLiteral("Non ho un listino da aggiornare.\nImporta prima i "
                                                "prodotti da Cassa oppure usa Nuovo Listino."));
        return std::nullopt;
    }
    // Columns count from 0, so 0 is a valid choice and a negative index means that none was
    // chosen.
    if (idx_chiave < 0 || idx_prezzo < 0) {
        messagebox().showwarning(
            QStringLiteral("Attenzione"),
            QStringLiteral(
                "Scegli la colonna del codice e quella del prezzo.\nSe il riconoscimento "
                "non le ha trovate, premi «Correggi a mano»."));
        return std::nullopt;
    }
    return files;
}

// Any other text, the empty one included, falls back to the supplier code column without an error.
int colonna_del_tipo(const QString& tipo) {
    if (tipo == CHIAVE_MINSAN) {
        return COL_CHIAVE_MINSAN;
    }
    if (tipo == CHIAVE_BARCODE) {
        return COL_CHIAVE_BARCODE;
    }
    return COL_CHIAVE_FORNITORE;
}

// idx_chiave and idx_prezzo are columns of the supplier's list, while col_master_idx is a column
// of the workbook: swapping them would match the wrong cells.
RisultatoPrezziBase lavoro_prezzi(const QString& percorso, const QString& foglio, int header,
                                  int idx_chiave, int idx_prezzo, const QString& tipo,
                                  const QStringList& files) {
    ContestoPrezziBase ctx;
    ctx.input = percorso;
    ctx.foglio = foglio;
    ctx.header = header;
    ctx.idx_chiave = idx_chiave;
    ctx.idx_prezzo = idx_prezzo;
    ctx.col_master_idx = colonna_del_tipo(tipo);
    ctx.files = files;
    return lavoro_prezzi_base(ctx);
}

// From 10,00 to 12,50 the result is (12.5 - 10) / 10 * 100 = 25.
std::optional<double> variazione_percento(const VariazionePrezzoBase& v) {
    if (!v.attuale || !std::isfinite(v.nuovo)) {
        return std::nullopt;
    }
    const std::optional<double> attuale = prezzo_a_numero(*v.attuale);
    // Zero would divide by zero and a negative price would turn the sign of the result around, so
    // neither gives a percentage.
    if (!attuale || *attuale <= 0) {
        return std::nullopt;
    }
    return (v.nuovo - *attuale) / *attuale * 100.0;
}

QString testo_variazione(const std::optional<double>& variazione) {
    if (!variazione) {
        return QStringLiteral("?");
    }
    // asprintf writes a decimal point whatever the locale, hence the replacement. The sign comes
    // from the value before rounding: 0.04 is shown as "+0,0%".
    return QString::asprintf("%+.1f", *variazione).replace(QLatin1Char('.'), QLatin1Char(',')) +
           QLatin1Char('%');
}

AnteprimaPrezzi dati_anteprima_prezzi(const QString& destinazione,
                                      const std::vector<VariazionePrezzoBase>& variazioni,
                                      int totale_listino, int trovati, int non_trovate,
                                      int invariati) {
    // Sorting moves these small records and not the changes themselves; indice keeps the link to
    // `variazioni`.
    struct RigaOrdinata {
        int indice;
        std::optional<double> variazione;
        bool anomala;
        double mostrata; // magnitude as shown, one decimal
    };
    std::vector<RigaOrdinata> righe;
    righe.reserve(variazioni.size());
    int aumenti = 0;
    int diminuzioni = 0;
    int forti = 0;
    for (std::size_t i = 0; i < variazioni.size(); ++i) {
        const std::optional<double> var = variazione_percento(variazioni[i]);
        // A variation of exactly 0 or one that cannot be computed counts on neither side, so the
        // two counts may add up to less than the number of changes.
        if (var && *var > 0) {
            ++aumenti;
        } else if (var && *var < 0) {
            ++diminuzioni;
        }
        // The limit itself is not suspicious: 10,00 to 15,00 is +50% and passes, 10,00 to 15,10 is
        // +51% and is flagged. A drop is judged by the same size.
        const bool anomala = !var || std::fabs(*var) > 50;
        forti += anomala ? 1 : 0;
        righe.push_back(
            {static_cast<int>(i), var, anomala, var ? arrotonda_pari(std::fabs(*var), 1) : 0.0});
    }
    // Suspicious rows come first, then larger changes before smaller ones whatever their sign.
    // Variations +10, none, -60, +80 give none, +80, -60, +10, so `ordine` becomes 1, 3, 2, 0.
    // Comparing the rounded size lets rows that show the same percentage keep their original
    // order.
    std::stable_sort(righe.begin(), righe.end(), [](const RigaOrdinata& a, const RigaOrdinata& b) {
        if (a.anomala != b.anomala) {
            return a.anomala;
        }
        // This matters only among suspicious rows, since a missing variation is always flagged.
        if (a.variazione.has_value() != b.variazione.has_value()) {
            return !a.variazione.has_value();
        }
        return a.mostrata > b.mostrata;
    });

    AnteprimaPrezzi dati;
    dati.titolo = QStringLiteral("Anteprima aggiornamento prezzi");
    dati.colonne = {{QStringLiteral("Codice"), 130},
                    {QStringLiteral("Descrizione"), 380},
                    {QStringLiteral("Prezzo attuale"), 110},
                    {QStringLiteral("Nuovo prezzo"), 110},
                    {QStringLiteral("Variazione"), 90}};
    // The three lists grow together: position k in `righe`, `evidenzia` and `ordine` must speak of
    // the same change, or an unticked row would exclude another product.
    for (const RigaOrdinata& r : righe) {
        const VariazionePrezzoBase& v = variazioni[static_cast<std::size_t>(r.indice)];
        dati.righe.push_back({Valore(v.codice), v.desc ? Valore(*v.desc) : Valore(),
                              v.attuale ? *v.attuale : Valore(), Valore(v.nuovo),
                              Valore(testo_variazione(r.variazione))});
        dati.evidenzia.push_back(r.anomala);
        dati.ordine.push_back(r.indice);
    }
    const int n = static_cast<int>(variazioni.size());
    dati.riepilogo << QStringLiteral("Righe nel listino: %1 · trovate nel listino «%2»: %3 · non "
                                     "trovate: %4")
                          .arg(totale_listino)
                          .arg(destinazione)
                          .arg(trovati)
                          .arg(non_trovate);
    dati.riepilogo << QStringLiteral("Prezzi da cambiare: %1 (aumenti %2, diminuzioni %3) · già "
                                     "uguali: %4")
                          .arg(n)
                          .arg(aumenti)
                          .arg(diminuzioni)
                          .arg(invariati);
    if (forti > 0) {
        dati.riepilogo << QStringLiteral("⚠ %1 variazioni sopra il ±50% o non calcolabili: "
                                         "controllale (sono in cima all'elenco).")
                              .arg(forti);
    }
    dati.riepilogo << QStringLiteral("Se è tutto corretto premi Continua: nulla viene salvato "
                                     "finché non confermi anche il passaggio successivo.");
    return dati;
}

// With `ordine` 1, 3, 2, 0 and the shown rows 0 and 2 unticked, the result is 1 and 2.
std::set<int> indici_esclusi(const std::vector<int>& ordine, const std::set<int>& esclusi_vista) {
    std::set<int> indici;
    for (const int posizione : esclusi_vista) {
        if (posizione >= 0 && posizione < static_cast<int>(ordine.size())) {
            indici.insert(ordine[static_cast<std::size_t>(posizione)]);
        }
    }
    return indici;
}

std::optional<StatoStrumento> conferma_prezzi(const RisultatoPrezziBase& ris,
                                              const std::set<int>& esclusi_vista,
                                              const std::vector<int>& ordine,
                                              const QString& nome_file) {
    // The check comes before the trial is touched, because the prices restored below are those
    // read when it was made.
    const CopiaDiProva* prova = ris.temp_map.empty() ? nullptr : &ris.temp_map.begin()->second;
    if (prova != nullptr && !copia_di_prova_attuale(*prova)) {
        return listino_cambiato_prezzi();
    }
    std::vector<int> identita;
    // Without an order, the positions are taken as indexes into `variazioni` as they are.
    if (ordine.empty()) {
        identita.resize(ris.variazioni.size());
        std::iota(identita.begin(), identita.end(), 0);
    }
    const std::set<int> esclusi = indici_esclusi(ordine.empty() ? identita : ordine, esclusi_vista);

    int ripristinati = 0;
    if (prova != nullptr && !esclusi.empty()) {
        // The unticked products get back, in the trial, the price cell the workbook holds (the
        // workbook is the one the trial was read from: checked above).
        std::map<int, Valore> valori;
        for (const int i : esclusi) {
            if (i >= 0 && i < static_cast<int>(ris.variazioni.size())) {
                const VariazionePrezzoBase& v = ris.variazioni[static_cast<std::size_t>(i)];
                // The map is keyed by workbook row, so two changes on the same row are restored
                // and counted once. A change without a current price gets an empty cell back.
                valori[v.riga] = v.attuale ? *v.attuale : Valore();
            }
        }
        try {
            scrivi_valori_su_copia(prova->temp, COL_PREZZO_BASE, valori, prova->temp);
        } catch (const std::exception& e) {
            errore_scrittura_prezzi(e);
            return std::nullopt;
        }
        ripristinati = static_cast<int>(valori.size());
    }
    // With 5 prices updated and 5 restored nothing is left to write, so the user is not asked. The
    // flag stays false: the preview is still open and rows can be ticked again.
    if (std::max(0, ris.prezzi_aggiornati - ripristinati) == 0) {
        return StatoStrumento{NESSUN_PREZZO_DA_CAMBIARE, STATO_ARANCIO, false};
    }

    // Up to here only the trial has been written; a "no" leaves the workbook as it was.
    if (!messagebox().askyesno(QStringLiteral("Conferma Aggiornamento Definitivo"),
                               QStringLiteral("Stai per aggiornare i prezzi in %1.\n\nPrima ne "
                                              "salvo una copia di sicurezza datata in "
                                              "Backup.\n\nProcedo?")
                                   .arg(nome_listino()))) {
        return std::nullopt;
    }
    for (const auto& [master, copia] : ris.temp_map) {
        try {
            // The workbook can also change while the question is open, so a refusal here is
            // handled like the failed check at the start.
            if (!conferma_copia_di_prova(copia)) {
                return listino_cambiato_prezzi();
            }
        } catch (const std::exception& e) {
            errore_scrittura_prezzi(e);
            return std::nullopt;
        }
    }

    std::vector<VoceAzione> voci;
    for (std::size_t i = 0; i < ris.voci.size(); ++i) {
        // The excluded indexes come from `variazioni`, so this relies on `ris.voci` having the
        // same order. Items with a blank id stay out of the log and of its count.
        if (!esclusi.contains(static_cast<int>(i)) && !ris.voci[i].id.trimmed().isEmpty()) {
            voci.push_back(ris.voci[i]);
        }
    }
    if (!voci.empty()) {
        registra_azione(frase_n_azione(static_cast<qint64>(voci.size()),
                                       QStringLiteral("Aggiornato 1 prezzo"),
                                       QStringLiteral("Aggiornati {n} prezzi")),
                        nome_file.isEmpty() ? QString() : QStringLiteral("da ") + nome_file, voci,
                        QStringLiteral("prezzi"));
    }
    // Follows the replacement, so that the analysis meets the folder with the new workbook in it.
    analizza_cartella();
    messagebox().showinfo(
        QStringLiteral("Completato"),
        messaggio_fatto(QStringLiteral("Prezzi aggiornati in %1.").arg(nome_listino())));
    return StatoStrumento{LISTINO_AGGIORNATO, LIVELLO_TESTO, true};
}

QString dettaglio_saltati(const SaltatiLista& prep) {
    QStringList parti;
    const auto aggiungi = [&parti](const std::optional<int>& n, const QString& testo) {
        // A count that was not made and a count of zero are both left out; when no part remains
        // the text is empty, without brackets.
        if (n && *n != 0) {
            parti << testo.arg(*n);
        }
    };
    aggiungi(prep.gia_presenti, QStringLiteral("%1 già presenti"));
    aggiungi(prep.scartati_prezzo, QStringLiteral("%1 senza prezzo valido"));
    aggiungi(prep.scartati_barcode, QStringLiteral("%1 senza barcode"));
    aggiungi(prep.scartati_fuori, QStringLiteral("%1 fuori produzione"));
    aggiungi(prep.esclusi_marchio, QStringLiteral("%1 di marchi non scelti"));
    if (parti.isEmpty()) {
        return {};
    }
    // The leading space lets the text be appended directly to a sentence.
    return QStringLiteral(" (Saltati: ") + parti.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString messaggio_fatto(const QString& testo) {
    if (!in_modalita_cassa()) {
        return testo;
    }
    return testo + QStringLiteral("\nQuando hai finito, apri «Esporta per Cassa in Cloud» per i "
                                  "file da caricare in cassa.");
}
