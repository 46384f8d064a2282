/*
 * Matches the priced rows of a supplier's file with the workbook's products, prepares the new mode
 * prices in a trial copy, and then turns that trial into an export file or puts it in the
 * workbook's place. Both job wrappers only fill an IngressoPromo; lavoro_promozioni does the work
 * and returns the RisultatoPromo that the later steps share. The preview puts doubtful prices
 * first and records that order, which must come back with the unticked rows so that
 * esclusioni_promo can find the right items. Both exits call esclusioni_promo before they use the
 * trial. The lists promo and voci_promo share their positions, so neither may be reordered alone.
 */
#include "strumenti/prezzi_modalita.h"

#include "cassa/esporta_cassa.h"
#include "cassa/fotografia.h"
#include "cassa/libro_import.h"
#include "cassa/registro_azioni.h"
#include "catalogo/analisi_cartella.h"
#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/contesto.h"
#include "catalogo/valori_su_copia.h"
#include "core/avvisi_cartella.h"
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/numeri.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "core/tabella.h"
#include "listini/anteprima_prodotti.h"
#include "listini/foglio_prodotti.h"
#include "listini/riconoscimento_listino.h"
#include "listini/righe_fornitore.h"
#include "piattaforma/errori.h"
#include "piattaforma/temporanei.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// One product row as the job keeps it until the sheet's width and the brands are known.
struct RigaPromo {
    int riga = 0;
    QString id;
    QString desc;
    Valore base;
    Valore attuale; // the mode cell
    QString marchio;
    std::optional<QString> chiave; // the file map's key that gave its price, when found
    // The workbook's code as read from the cell, filled only together with chiave; the two can
    // differ, since the map may hold the code in another form.
    QString codice;
};

// Columns count from 1 and the row's values from 0, so column 22 reads v[21]. A row shorter than
// the column, or a column below 1, gives an empty value instead of reading out of range.
Valore cella_promo(const RigaValori& v, int colonna) {
    return colonna >= 1 && colonna <= static_cast<int>(v.size())
               ? v[static_cast<std::size_t>(colonna - 1)]
               : Valore();
}

// The map's key of the first series whose code is in the map, with that code.
std::optional<std::pair<QString, QString>>
cerca_nelle_serie_promo(const RigaValori& v, const SerieCodici& serie, const MappaPrezzi& mappa) {
    // The order of the series is the priority: the first one that hits decides the price, even if
    // a later code of the same product would lead to another row of the file.
    for (const auto& [nome, colonna] : serie) {
        const QString codice = codice_cella(Valore(testo_prodotto(v, colonna)));
        if (codice.isEmpty()) {
            continue;
        }
        // A Minsan is tried first in its normalised form, which mappa_codici_file also puts in the
        // map, and then as it stands like any other code. Either way the code returned is the one
        // in the cell, so the preview shows what the user has in the workbook.
        if (nome == QStringLiteral("minsan")) {
            const QString minsan = codice_minsan(Valore(codice));
            if (!minsan.isEmpty()) {
                if (const auto k = chiave_nella_mappa(minsan, mappa)) {
                    return std::pair{*k, codice};
                }
            }
        }
        if (const auto k = chiave_nella_mappa(codice, mappa)) {
            return std::pair{*k, codice};
        }
    }
    return std::nullopt;
}

// Keeps the mode cell as it was before the job, which is what undoing the action needs. A cell
// holding only spaces is recorded as empty, in line with the test that decides whether a product
// loses a price.
VoceAzione voce_registro_promo(const RigaPromo& r, int col) {
    VoceAzione voce;
    voce.id = r.id;
    voce.desc = r.desc;
    voce.imposta_prima(col,
                       testo_cella_tabella(r.attuale).trimmed().isEmpty() ? Valore() : r.attuale);
    return voce;
}

QString nome_modalita_o_colonna(const RisultatoPromo& ris) {
    return ris.nome_mod.isEmpty() ? nome_colonna_prezzo(ris.col_dest) : ris.nome_mod;
}

// A failed restore, read or write around an exit: nothing unticked is ever written.
void errore_uscita_promo(const std::exception& e) {
    // The permission error must be told apart before the general case, because only it has a
    // message the user can act on; any other exception shows its own text.
    if (dynamic_cast<const ErrorePermessi*>(&e) != nullptr) {
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
        return;
    }
    messagebox().showerror(QStringLiteral("Errore"), QString::fromUtf8(e.what()));
}

void errore_scrittura_promo(const std::exception& e) {
    messagebox().showerror(
        QStringLiteral("Errore di Scrittura"),
        QStringLiteral("Impossibile aggiornare il listino.\nDettaglio tecnico: ") +
            QString::fromUtf8(e.what()));
}

// Shared by the two points of conferma_promo where the workbook can turn out to have changed:
// before the question and at the replacement itself.
StatoStrumento listino_cambiato_promo() {
    messagebox().showwarning(QStringLiteral("Attenzione"), MESSAGGIO_LISTINO_CAMBIATO);
    return {MESSAGGIO_LISTINO_CAMBIATO, STATO_ARANCIO, true};
}

} // namespace

DatiIncrocioPrezzi mappa_codici_file(const QString& percorso, const QString& foglio,
                                     std::optional<int> header, int idx_prezzo,
                                     const std::vector<int>& indici_file, int idx_minsan_file,
                                     std::vector<ChiaviRiga>* chiavi_righe) {
    const Tabella t = leggi_tabella(percorso, foglio, OpzioniTabella{header, 0});
    const int n = t.larghezza();
    // Without a valid price column there is nothing to match, so the result is empty and counts no
    // priced row; the job then ends with no price inserted.
    if (idx_prezzo < 0 || idx_prezzo >= n) {
        return {};
    }
    std::vector<int> colonne;
    for (const int i : indici_file) {
        // Columns outside the table are dropped, and so is the price column: otherwise a price
        // could be taken for a product code and match the wrong product.
        if (i >= 0 && i < n && i != idx_prezzo) {
            colonne.push_back(i);
        }
    }
    return incrocio_righe_con_prezzo(
        t, idx_prezzo,
        [&](const QStringList& riga, const QString& prezzo, MappaPrezzi& mappa,
            ChiaviRiga* chiavi) {
            // Every code of the row leads to the same price text, so a product can be found by
            // whichever code the workbook has. With chiavi passed on, the keys are also noted for
            // that row, which later tells which file rows found no product.
            for (const int c : colonne) {
                const Valore cella = cella_riga(riga, c);
                if (cella_vuota(cella)) {
                    continue;
                }
                inserisci_codice(mappa, Valore(codice_cella(cella)), prezzo, chiavi);
                // The nine-digit form is added beside the plain one, not in its place, because the
                // lookup on the workbook's side tries both.
                if (c == idx_minsan_file) {
                    inserisci_codice(mappa, Valore(codice_minsan(cella)), prezzo, chiavi);
                }
            }
        },
        chiavi_righe);
}

RisultatoPromo lavoro_promozioni(const IngressoPromo& in) {
    RisultatoPromo ris;
    ris.col_dest = colonna_prezzo_modalita(in.col_dest);
    ris.nome_mod = in.nome_mod;
    const int col = ris.col_dest;

    DatiIncrocioPrezzi dati;
    std::vector<ChiaviRiga> chiavi_righe;
    SerieCodici serie = in.colonne_listino;
    // An empty series list is what selects the manual reading. Both branches must fill dati,
    // chiavi_righe and serie, since everything below works the same way for either.
    if (!serie.empty()) {
        dati = mappa_codici_file(in.percorso, in.foglio, in.header, in.idx_prezzo, in.indici_file,
                                 in.idx_minsan_file, &chiavi_righe);
    } else {
        dati = leggi_dati_incrocio_prezzi(in.percorso, in.foglio, in.header.value_or(-1),
                                          in.idx_chiave, in.idx_prezzo, -1, -1, in.idx_altro,
                                          &chiavi_righe);
        const int chiave = colonna_del_tipo(in.tipo);
        // The manual reading looks in the chosen key column first and then in its counterpart:
        // barcode falls back to supplier code, and any other choice falls back to barcode. The
        // name "cod" keeps these series out of the Minsan step of the lookup.
        serie = {{QStringLiteral("cod"), chiave},
                 {QStringLiteral("cod"),
                  chiave == COL_CHIAVE_BARCODE ? COL_CHIAVE_FORNITORE : COL_CHIAVE_BARCODE}};
    }
    ris.n_mappa = dati.righe_con_prezzo;

    // Stamped before reading: a change while or after the job reads makes the trial stale.
    ris.copia = copia_di_prova(percorso_temporaneo(NOME_TEMP_PROMOZIONI), in.master);

    std::vector<RigaPromo> righe;
    // The code map has to be complete before this scan. Rows of a brand that were not found are
    // kept too, because whether their brand is in the file is known only after the last row.
    const LetturaProdotti lettura = scorri_prodotti(in.master, [&](int r, const RigaValori& v) {
        RigaPromo p;
        p.riga = r;
        p.marchio = norm_marchio(Valore(testo_prodotto(v, in.col_marchio)));
        if (const auto trovato = cerca_nelle_serie_promo(v, serie, dati.mappa)) {
            p.chiave = trovato->first;
            p.codice = trovato->second;
        } else if (p.marchio.isEmpty()) {
            return; // neither found nor of a brand: never touched
        }
        p.id = testo_prodotto(v, 1);
        p.desc = testo_prodotto(v, 2);
        p.base = cella_promo(v, COL_PREZZO_BASE);
        p.attuale = cella_promo(v, col);
        righe.push_back(std::move(p));
    });
    // The sheet must reach the mode column and every code column. With the mode in column 23 and a
    // series in column 30, a sheet 29 columns wide gets no changes: the rows are dropped, the
    // counts stay at 0 and motivo_vuoto is set.
    int piu_larga = col;
    for (const auto& s : serie) {
        piu_larga = std::max(piu_larga, s.second);
    }
    if (lettura.righe == 0 || lettura.larghezza < piu_larga) {
        righe.clear();
    }

    // A first pass collects the brands of the products found, and the second decides what to
    // write. In a single pass, a product of brand A placed above the first match of brand A would
    // keep its old mode price.
    QSet<QString> marchi;
    QSet<QString> codici;
    QSet<QString> chiavi_usate;
    for (const RigaPromo& r : righe) {
        if (r.chiave) {
            // Codes are counted once and prices by row: two workbook rows with the same code give
            // n_trovati 1 and prezzi_inseriti 2.
            codici.insert(r.codice);
            chiavi_usate.insert(*r.chiave);
            if (!r.marchio.isEmpty()) {
                marchi.insert(r.marchio);
            }
        }
    }
    std::map<int, Valore> valori;
    for (const RigaPromo& r : righe) {
        const bool vuota = testo_cella_tabella(r.attuale).trimmed().isEmpty();
        if (r.chiave) {
            const double nuovo = prezzo_a_numero(Valore(dati.mappa.value(*r.chiave))).value_or(0);
            // The map stores price texts, so the number is read here. It goes unrounded both to
            // the trial and to the preview, which therefore show the same price.
            valori[r.riga] = Valore(nuovo);
            ris.promo.push_back(
                {r.codice, r.desc.isEmpty() ? std::nullopt : std::optional<QString>(r.desc),
                 testo_cella_tabella(r.base).trimmed().isEmpty() ? std::nullopt
                                                                 : std::optional<Valore>(r.base),
                 nuovo, r.riga, vuota ? std::nullopt : std::optional<Valore>(r.attuale)});
            // Must be added in step with promo: conferma_promo uses the index of an unticked item
            // to skip the entry in this list.
            ris.voci_promo.push_back(voce_registro_promo(r, col));
            ++ris.prezzi_inseriti;
        } else if (marchi.contains(r.marchio)) {
            // The cell is emptied even if it was already blank, so the row joins the export with
            // its brand; only a cell that had a price counts as lost and gets a log entry. The
            // brand cannot be empty here, as the scan drops rows with neither a match nor a brand.
            valori[r.riga] = Valore();
            if (!vuota) {
                ris.voci_svuota.push_back(voce_registro_promo(r, col));
                ++ris.perse;
            }
        } else {
            continue;
        }
        // Priced and emptied rows go in together, in sheet order, since the export needs both.
        // Rows of other brands have left the loop above.
        ris.righe.push_back(r.riga);
        ris.ids[r.riga] = r.id;
    }
    ris.n_trovati = static_cast<int>(codici.size());
    // Compares keys of the map, not the workbook's codes, because the file's rows were noted under
    // those keys.
    ris.righe_non_trovate = righe_senza_prodotto(chiavi_righe, chiavi_usate);
    if (ris.prezzi_inseriti == 0) {
        ris.motivo_vuoto = MOTIVO_NESSUN_INCROCIO;
    }
    scrivi_valori_su_copia(in.master, col, valori, ris.copia.temp);
    return ris;
}

RisultatoPromo lavoro_promo(const QString& percorso, const QString& foglio,
                            std::optional<int> header, int idx_prezzo, int col_dest,
                            const QString& nome_mod, const std::vector<int>& indici_file,
                            const SerieCodici& colonne_listino, int idx_minsan_file,
                            const QString& master, const Config& cfg) {
    IngressoPromo in;
    in.percorso = percorso;
    in.foglio = foglio;
    in.header = header;
    in.idx_prezzo = idx_prezzo;
    in.col_dest = col_dest;
    in.nome_mod = nome_mod;
    in.indici_file = indici_file;
    in.colonne_listino = colonne_listino;
    in.idx_minsan_file = idx_minsan_file;
    in.master = master;
    in.col_marchio = col_tag(numero_tag_marchio(cfg));
    return lavoro_promozioni(in);
}

RisultatoPromo lavoro_promo_manuale(const QString& percorso, const QString& foglio,
                                    std::optional<int> header, int idx_chiave, int idx_prezzo,
                                    const QString& tipo, int col_dest, const QString& nome_mod,
                                    int idx_altro, const QString& master, const Config& cfg) {
    IngressoPromo in;
    in.percorso = percorso;
    in.foglio = foglio;
    in.header = header;
    in.idx_chiave = idx_chiave;
    in.idx_prezzo = idx_prezzo;
    in.tipo = tipo;
    in.col_dest = col_dest;
    in.nome_mod = nome_mod;
    in.idx_altro = idx_altro;
    in.master = master;
    in.col_marchio = col_tag(numero_tag_marchio(cfg));
    return lavoro_promozioni(in);
}

int indice_colonna(const RisultatoRiconoscimento* ris, const QString& campo) {
    return ris == nullptr ? -1 : ris->indice(campo);
}

// The checks run from the workbook to the file to the columns and stop at the first that fails, so
// the user sees one warning at a time.
bool file_promo_pronto(const QString& percorso, int idx_chiave, int idx_prezzo) {
    if (avvisa_se_manca_listino()) {
        return false;
    }
    if (avviso_file_mancanti({{QStringLiteral("il listino con i prezzi"), percorso}})) {
        return false;
    }
    if (idx_chiave < 0 || idx_prezzo < 0) {
        messagebox().showwarning(
            QStringLiteral("Attenzione"),
            QStringLiteral(
                "Scegli la colonna del codice e quella del prezzo.\nSe il riconoscimento "
                "non le ha trovate, premi «Correggi a mano»."));
        return false;
    }
    return true;
}

// With base 10 and new price 8 the result is 20; with new price 12 it is -20. An empty,
// unreadable, zero or negative base gives nothing, which also keeps the division away from zero.
std::optional<double> sconto_percento(const VocePromo& v) {
    const std::optional<double> base = v.base ? prezzo_a_numero(*v.base) : std::nullopt;
    if (!base || *base <= 0 || !std::isfinite(v.nuovo)) {
        return std::nullopt;
    }
    return (*base - v.nuovo) / *base * 100.0;
}

// The sign is tested before rounding, so -0.3 reads "più alto" and not "0%". An equal price gives
// "0%", and a half goes to the even number: 12.5 becomes "12%".
QString testo_sconto(const std::optional<double>& sconto) {
    if (!sconto) {
        return QStringLiteral("?");
    }
    if (*sconto < 0) {
        return QStringLiteral("più alto");
    }
    return QString::number(static_cast<long long>(arrotonda_pari(*sconto, 0))) + QLatin1Char('%');
}

AnteprimaPrezzi dati_anteprima_promo(const QString& destinazione,
                                     const std::vector<VocePromo>& promo, int perse,
                                     int totale_listino, int trovati, int non_trovate, int col_dest,
                                     const QString& nome_mod) {
    const QString nome_col = nome_colonna_prezzo(col_dest);
    const QString titolo_mod = nome_mod.isEmpty() ? nome_col : nome_mod;
    AnteprimaPrezzi dati;
    dati.titolo = QStringLiteral("Anteprima ") + titolo_mod;
    dati.colonne = {{QStringLiteral("Codice"), 130},
                    {QStringLiteral("Descrizione"), 380},
                    {QStringLiteral("Prezzo Base"), 100},
                    {nome_col, 110},
                    {QStringLiteral("Sconto"), 80}};
    // A row is flagged when its discount is unknown, zero or negative, or above 70. With base 10,
    // a new price of 10 (0%) or 2 (80%) is flagged and 8 (20%) is not. The test uses the unrounded
    // discount, so 70.4 is flagged although it shows as "70%".
    std::vector<int> segnate;
    std::vector<int> altre;
    std::vector<QString> testi(promo.size());
    for (std::size_t i = 0; i < promo.size(); ++i) {
        const std::optional<double> s = sconto_percento(promo[i]);
        testi[i] = testo_sconto(s);
        (!s || *s <= 0 || *s > 70 ? segnate : altre).push_back(static_cast<int>(i));
    }
    // The three lists grow together, one entry per preview row. With three items of which only
    // item 1 is flagged, ordine becomes 1, 0, 2: the first row on screen is promo[1].
    const auto aggiungi = [&](const std::vector<int>& indici, bool segnata) {
        for (const int i : indici) {
            const VocePromo& v = promo[static_cast<std::size_t>(i)];
            Valore base;
            if (v.base) {
                const std::optional<double> b = prezzo_a_numero(*v.base);
                // A base that does not read as a number is shown as the workbook has it, so the
                // user can see why the discount is "?".
                base = b ? Valore(*b) : *v.base;
            }
            dati.righe.push_back({Valore(v.codice), v.desc ? Valore(*v.desc) : Valore(), base,
                                  Valore(v.nuovo), Valore(testi[static_cast<std::size_t>(i)])});
            dati.evidenzia.push_back(segnata);
            dati.ordine.push_back(i);
        }
    };
    aggiungi(segnate, true);
    aggiungi(altre, false);

    dati.riepilogo << QStringLiteral("Righe nel file: %1 · trovate in «%2»: %3 · non trovate: %4")
                          .arg(totale_listino)
                          .arg(destinazione)
                          .arg(trovati)
                          .arg(non_trovate);
    dati.riepilogo << QStringLiteral("Prezzi da scrivere in %1 (%2): %3")
                          .arg(nome_col, titolo_mod)
                          .arg(promo.size());
    if (perse != 0) {
        dati.riepilogo << QStringLiteral("⚠ %1 prodotti di questo marchio che oggi hanno un prezzo "
                                         "in %2 lo PERDERANNO perché non sono nel file.")
                              .arg(perse)
                              .arg(nome_col);
    }
    if (!segnate.empty()) {
        dati.riepilogo << QStringLiteral("⚠ %1 prezzi uguali o superiori al Prezzo Base, o con "
                                         "sconto oltre il 70%: controllale (sono in cima "
                                         "all'elenco).")
                              .arg(segnate.size());
    }
    dati.riepilogo << QStringLiteral("Il Prezzo Base non viene modificato. Se è tutto corretto "
                                     "premi Continua: nulla viene salvato finché non confermi "
                                     "anche il passaggio successivo.");
    return dati;
}

EsclusioniPromo esclusioni_promo(const RisultatoPromo& ris, const std::set<int>& esclusi_vista,
                                 const std::vector<int>& ordine) {
    EsclusioniPromo e;
    e.colonna = ris.col_dest;
    std::vector<int> identita;
    // An empty order means the view follows promo as it is, so each row number stands for itself:
    // 0, 1, 2 and so on.
    if (ordine.empty()) {
        identita.resize(ris.promo.size());
        std::iota(identita.begin(), identita.end(), 0);
    }
    e.esclusi = indici_esclusi(ordine.empty() ? identita : ordine, esclusi_vista);
    int ripristinate = 0;
    // The trial is opened only if something was unticked; with all rows ticked it already holds
    // the right values.
    if (!ris.copia.temp.isEmpty() && !e.esclusi.empty()) {
        std::vector<RigaValori> elenco;
        elenco.reserve(ris.promo.size());
        for (const VocePromo& v : ris.promo) {
            // Each entry holds the old mode value in position 0 and the sheet row in position 1,
            // the two positions passed at the end of the call below. A cell that was empty goes
            // back to empty.
            elenco.push_back({v.attuale.value_or(Valore()), Valore(v.riga)});
        }
        ripristinate =
            ripristina_celle_esclusi_in_temp(ris.copia.temp, elenco, e.esclusi, ris.col_dest, 0, 1);
    }
    // Counts new prices only, not emptied cells. With 5 prices, 2 products losing theirs and 1 row
    // unticked, n is 4 while righe holds 6 rows.
    e.n = std::max(0, ris.prezzi_inseriti - ripristinate);
    std::set<int> righe_escluse;
    for (const int i : e.esclusi) {
        if (i >= 0 && i < static_cast<int>(ris.promo.size())) {
            righe_escluse.insert(ris.promo[static_cast<std::size_t>(i)].riga);
        }
    }
    // Emptied products are not in promo, so they cannot be unticked and always stay in the list. A
    // product without an ID keeps its row here but adds nothing to ids, and so does not reach the
    // export, which selects by ID.
    for (const int r : ris.righe) {
        if (righe_escluse.contains(r)) {
            continue;
        }
        e.righe.push_back(r);
        const auto it = ris.ids.find(r);
        if (it != ris.ids.end() && !it->second.trimmed().isEmpty()) {
            e.ids.insert(it->second.trimmed());
        }
    }
    return e;
}

QString nome_file_modalita(const QString& nome) {
    QString pulito;
    // Going by code points keeps a letter stored as two UTF-16 units whole, where a loop over
    // QChar would see two halves and write two underscores.
    for (const char32_t c : nome.toUcs4()) {
        if (QChar::isLetter(c) || QChar::isDigit(c)) {
            pulito += QString::fromUcs4(&c, 1);
        } else {
            pulito += QLatin1Char('_');
        }
    }
    // Only the ends are trimmed, inner underscores stay: "(Promo 2)" becomes "_Promo_2_" and then
    // "Prezzi_Promo_2.xlsx". A name without letters or digits ends up empty and takes the fixed
    // word instead.
    while (pulito.startsWith(QLatin1Char('_'))) {
        pulito.remove(0, 1);
    }
    while (pulito.endsWith(QLatin1Char('_'))) {
        pulito.chop(1);
    }
    if (pulito.isEmpty()) {
        pulito = QStringLiteral("modalita");
    }
    return QStringLiteral("Prezzi_") + pulito + QStringLiteral(".xlsx");
}

std::optional<StatoStrumento> esporta_promo_subito(const RisultatoPromo& ris,
                                                   const std::set<int>& esclusi_vista,
                                                   const std::vector<int>& ordine) {
    if (!cartella_output_valida()) {
        return std::nullopt;
    }
    const QString nome = nome_modalita_o_colonna(ris);
    const QString nome_col = nome_colonna_prezzo(ris.col_dest);
    try {
        const EsclusioniPromo e = esclusioni_promo(ris, esclusi_vista, ordine);
        // Unlike conferma_promo, this goes on with n at 0 if some IDs remain: with every price
        // unticked, the products that lose theirs can still be exported.
        if (e.n == 0 && e.ids.empty()) {
            return StatoStrumento{QStringLiteral("Nessun prezzo trovato per %1: %2")
                                      .arg(nome, ris.motivo_vuoto.isEmpty()
                                                     ? QStringLiteral("controlla il file.")
                                                     : ris.motivo_vuoto),
                                  STATO_ARANCIO};
        }
        const auto modello = intestazioni_template();
        const QStringList* titoli = modello.trova(FOGLIO_PRODOTTI);
        // Reads the trial, not the workbook, so the rows already carry the new mode prices and the
        // restored ones.
        const ProdottiExport letti = leggi_prodotti_export_cassa(
            ris.copia.temp,
            OpzioniProdottiExport{.salta_eliminati = false,
                                  .proietta = true,
                                  .titoli_modello = titoli ? *titoli : QStringList{}});
        std::vector<RigaValori> righe;
        for (const RigaValori& r : letti.righe) {
            // The first value of an exported row is matched with the product IDs, trimmed on both
            // sides as they were when collected.
            if (!r.empty() && e.ids.contains(testo_cella_tabella(r[0]).trimmed())) {
                righe.push_back(r);
            }
        }
        if (righe.empty()) {
            return StatoStrumento{
                QStringLiteral("Nessun prezzo trovato per %1: controlla il file.").arg(nome),
                STATO_ARANCIO};
        }
        // The folder is created only once there are rows to write, so the early returns above
        // leave no empty folder behind.
        const QString cartella = crea_cartella_export();
        scrivi_file_prodotti_export(QDir(cartella).filePath(nome_file_modalita(nome)), letti.titoli,
                                    righe, false);
        apri_file(cartella);
        messagebox().showinfo(
            QStringLiteral("File pronto"),
            QStringLiteral("Ho preparato il file per Cassa in Cloud con i prezzi di «%1» in "
                           "%2.\n\n%3 non è stato modificato.\n\nCartella:\n%4")
                .arg(nome, nome_col, nome_listino(), QDir::toNativeSeparators(cartella)));
    } catch (const std::exception& e) {
        errore_uscita_promo(e);
        return std::nullopt;
    }
    return StatoStrumento{QStringLiteral("File pronto in Esportazioni. %1 non è stato modificato.")
                              .arg(nome_listino()),
                          STATO_VERDE, true};
}

std::optional<StatoStrumento> conferma_promo(const RisultatoPromo& ris,
                                             const std::set<int>& esclusi_vista,
                                             const std::vector<int>& ordine,
                                             const QString& nome_file) {
    // A workbook changed since the job is never replaced, and its trial is not worth restoring.
    if (!copia_di_prova_attuale(ris.copia)) {
        return listino_cambiato_promo();
    }
    const QString nome = nome_modalita_o_colonna(ris);
    const QString nome_col = nome_colonna_prezzo(ris.col_dest);
    EsclusioniPromo e;
    try {
        // The restore comes before the question because the message depends on n. It changes only
        // the trial, so answering no leaves the workbook as it was.
        e = esclusioni_promo(ris, esclusi_vista, ordine);
    } catch (const std::exception& errore) {
        errore_uscita_promo(errore);
        return std::nullopt;
    }
    if (e.n == 0) {
        return StatoStrumento{QStringLiteral("Nessun prezzo trovato per %1: %2")
                                  .arg(nome, ris.motivo_vuoto.isEmpty()
                                                 ? QStringLiteral("controlla il metodo di ricerca "
                                                                  "dei prodotti.")
                                                 : ris.motivo_vuoto),
                              STATO_ARANCIO};
    }
    if (!messagebox().askyesno(
            QStringLiteral("Conferma prezzi"),
            QStringLiteral("Stai per scrivere i prezzi in %1 (%2) in %3.\n\nPrima ne salvo una "
                           "copia di sicurezza datata in Backup.\nIl Prezzo Base non viene "
                           "toccato. I prezzi degli altri marchi restano com'erano.\n\nProcedo?")
                .arg(nome_col, nome, nome_listino()))) {
        return std::nullopt;
    }
    try {
        // The workbook may change while the question is open, so a refusal here leads to the same
        // warning as the first check. Nothing is logged unless the replacement succeeded.
        if (!conferma_copia_di_prova(ris.copia)) {
            return listino_cambiato_promo();
        }
    } catch (const std::exception& errore) {
        errore_scrittura_promo(errore);
        return std::nullopt;
    }

    std::vector<VoceAzione> voci;
    // The index i is valid for both lists because voci_promo has one entry per item of promo.
    // Unticked items are left out, as their cells did not change, and so are products without an
    // ID.
    for (std::size_t i = 0; i < ris.voci_promo.size(); ++i) {
        if (!e.esclusi.contains(static_cast<int>(i)) && !ris.voci_promo[i].id.trimmed().isEmpty()) {
            voci.push_back(ris.voci_promo[i]);
        }
    }
    // Emptied cells belong to the same action as the new prices, so the number in the log sentence
    // covers both: 4 prices written and 2 removed read as 6.
    for (const VoceAzione& v : ris.voci_svuota) {
        if (!v.id.trimmed().isEmpty()) {
            voci.push_back(v);
        }
    }
    if (!voci.empty()) {
        // The detail joins the file's name and the mode, as in "da listino.xlsx · Promo"; without
        // a file name only the mode remains, with no separator in front.
        QString dettaglio = nome_file.isEmpty() ? QString() : QStringLiteral("da ") + nome_file;
        if (!dettaglio.isEmpty()) {
            dettaglio += QStringLiteral(" · ");
        }
        dettaglio += nome;
        // A failed log write has warned the user itself; the prices are written all the same.
        registra_azione(frase_n_azione(static_cast<qint64>(voci.size()),
                                       QStringLiteral("Aggiornato 1 prezzo"),
                                       QStringLiteral("Aggiornati {n} prezzi")),
                        dettaglio, voci, QStringLiteral("prezzi"));
    }
    analizza_cartella();
    messagebox().showinfo(
        QStringLiteral("Completato"),
        messaggio_fatto(
            QStringLiteral("Prezzi scritti in %1 (%2 · %3).").arg(nome_listino(), nome_col, nome)));
    return StatoStrumento{QStringLiteral("Prezzi di «%1» salvati in %2.").arg(nome, nome_col),
                          LIVELLO_TESTO, true};
}
