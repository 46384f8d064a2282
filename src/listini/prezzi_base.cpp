/*
 * Joins a supplier's price list with the product sheets and prepares the changed base prices. The
 * price list is first turned into a map from code variants to price text, while the keys each row
 * produced are kept aside. Each product row then looks its code up in that map, and the key that
 * answered gives the new price and marks the price list rows holding it as used. Changed prices
 * are written to a trial copy, with the old values recorded in the result; the used keys finally
 * tell which price list rows met no product.
 */
#include "listini/prezzi_base.h"

#include "catalogo/valori_su_copia.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "core/tabella.h"
#include "listini/foglio_prodotti.h"
#include "listini/righe_fornitore.h"
#include "listini/titoli_aiuto.h"
#include "piattaforma/temporanei.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

// Files the price under each variant of the code, so a product may match by any of them. When two
// rows share a variant, the later insert replaces the earlier price. An invalid code leaves both
// the map and the keys untouched; `chiavi` may be null when the caller does not track rows.
void inserisci_codice(MappaPrezzi& mappa, const Valore& codice, const QString& prezzo,
                      ChiaviRiga* chiavi) {
    if (!codice_valido(Valore(codice_cella(codice)))) {
        return;
    }
    for (const QString& variante : varianti_codice(codice)) {
        mappa.insert(variante, prezzo);
        if (chiavi != nullptr) {
            chiavi->append(variante);
        }
    }
}

// Counts and indexes the rows whose price reads as a number; `codici` decides which cells of the
// row become keys. When `chiavi_righe` is given, one entry is appended for each counted row, even
// an empty one if no code was valid, so those rows can still be reported as unmatched.
DatiIncrocioPrezzi incrocio_righe_con_prezzo(const Tabella& t, int idx_prezzo,
                                             const CodiciDellaRiga& codici,
                                             std::vector<ChiaviRiga>* chiavi_righe) {
    DatiIncrocioPrezzi dati;
    for (const QStringList& riga : t.righe) {
        const Valore prezzo = cella_riga(riga, idx_prezzo);
        if (cella_vuota(prezzo) || !prezzo_a_numero(prezzo)) {
            continue;
        }
        ++dati.righe_con_prezzo;
        ChiaviRiga chiavi;
        codici(riga, prezzo.testo(), dati.mappa, chiavi_righe != nullptr ? &chiavi : nullptr);
        if (chiavi_righe != nullptr) {
            chiavi_righe->push_back(std::move(chiavi));
        }
    }
    return dati;
}

// Returns the key rather than the price, because the caller needs it both to read the price and to
// mark it as used. The first variant present wins, in the order `varianti_codice` gives them.
std::optional<QString> chiave_nella_mappa(const QString& codice, const MappaPrezzi& mappa) {
    if (mappa.isEmpty()) {
        return std::nullopt;
    }
    for (const QString& variante : varianti_codice(Valore(codice))) {
        if (mappa.contains(variante)) {
            return variante;
        }
    }
    return std::nullopt;
}

// A row counts as matched as soon as one of its keys was used. Two rows with the same code are
// therefore both matched by one product, while a row without keys always counts here, since
// `none_of` is true on an empty list.
int righe_senza_prodotto(const std::vector<ChiaviRiga>& chiavi_righe,
                         const QSet<QString>& chiavi_usate) {
    int n = 0;
    for (const ChiaviRiga& chiavi : chiavi_righe) {
        if (std::none_of(chiavi.begin(), chiavi.end(),
                         [&](const QString& k) { return chiavi_usate.contains(k); })) {
            ++n;
        }
    }
    return n;
}

namespace {

// The current price equals the new one: the cell reads as a plain decimal number and both agree
// to 4 decimals. An empty cell or a text such as "12,50" is always a change.
bool prezzo_uguale(const QString& attuale, double nuovo) {
    if (attuale.isEmpty() || attuale == TESTO_CELLA_VUOTA) {
        return false;
    }
    const std::optional<double> x = leggi_decimale(attuale);
    // Text that is not a number gives no value and so counts as a change. For example, 12.50004
    // against 12.5 is equal, while 12.5001 is not.
    return x && arrotonda_pari(*x, 4) == arrotonda_pari(nuovo, 4);
}

// One product row found in the map, kept until the sheet's width is known.
struct Trovato {
    // The row number given by `scorri_prodotti`, used again as the key when writing the copy.
    int riga = 0;
    QString codice;
    QString id;
    QString desc;
    Valore attuale;
    QString chiave; // the map's key that gave its price
};

} // namespace

// Gives one path or none: an empty choice falls back to the working price list, and a path that is
// not an existing file gives an empty list.
QStringList listini_da_aggiornare(const QString& percorso_scelto) {
    const QString percorso =
        percorso_scelto.isEmpty() ? percorso_listino_lavoro() : percorso_scelto;
    if (!percorso.isEmpty() && QFileInfo(percorso).isFile()) {
        return {percorso};
    }
    return {};
}

// Column indexes count from 0 and a negative `riga_header` is passed on as no value. A key or
// price column outside the table gives empty data and leaves `chiavi_righe` as it was.
DatiIncrocioPrezzi leggi_dati_incrocio_prezzi(const QString& percorso, const QString& foglio,
                                              int riga_header, int idx_chiave, int idx_prezzo,
                                              int idx_desc, int idx_marchio_src, int idx_altro,
                                              std::vector<ChiaviRiga>* chiavi_righe) {
    const Tabella t = leggi_tabella(
        percorso, foglio,
        OpzioniTabella{riga_header < 0 ? std::nullopt : std::optional<int>(riga_header), 0});
    const int n = t.larghezza();
    if (idx_chiave < 0 || idx_chiave >= n || idx_prezzo < 0 || idx_prezzo >= n) {
        return {};
    }
    // Without a second code column, one is sought from the titles. The columns already assigned
    // are excluded, so that none of them is taken for it; this is the only use of `idx_desc` and
    // `idx_marchio_src`.
    if (idx_altro < 0) {
        std::vector<int> esclusi{idx_chiave, idx_prezzo};
        for (const int i : {idx_desc, idx_marchio_src}) {
            if (i >= 0) {
                esclusi.push_back(i);
            }
        }
        idx_altro = indici_aiuto_listino(t.colonne, esclusi).ean;
    }
    return incrocio_righe_con_prezzo(
        t, idx_prezzo,
        [&](const QStringList& riga, const QString& prezzo, MappaPrezzi& mappa,
            ChiaviRiga* chiavi) {
            // Both codes lead to the same price and go into the same key list, so a match on
            // either one marks the row as found.
            inserisci_codice(mappa, cella_riga(riga, idx_chiave), prezzo, chiavi);
            if (idx_altro >= 0) {
                inserisci_codice(mappa, cella_riga(riga, idx_altro), prezzo, chiavi);
            }
        },
        chiavi_righe);
}

MappaPrezzi leggi_mappa_prezzi(const QString& percorso, const QString& foglio, int riga_header,
                               int idx_chiave, int idx_prezzo) {
    return leggi_dati_incrocio_prezzi(percorso, foglio, riga_header, idx_chiave, idx_prezzo).mappa;
}

RisultatoPrezziBase lavoro_prezzi_base(const ContestoPrezziBase& ctx) {
    RisultatoPrezziBase ris;
    std::vector<ChiaviRiga> chiavi_righe;
    const DatiIncrocioPrezzi dati =
        leggi_dati_incrocio_prezzi(ctx.input, ctx.foglio, ctx.header, ctx.idx_chiave,
                                   ctx.idx_prezzo, -1, -1, -1, &chiavi_righe);
    const MappaPrezzi& mappa = dati.mappa;
    ris.n_mappa = static_cast<int>(mappa.size());
    ris.righe_listino = dati.righe_con_prezzo;
    // Shared by all the files: a price list row is unmatched only if no file used it.
    QSet<QString> chiavi_usate;
    const QDir cartella(cartella_temporanea(CARTELLA_PROVE_PREZZI));
    const int col_chiave = ctx.col_master_idx;
    QSet<QString> codici_trovati;

    for (qsizetype i = 0; i < ctx.files.size(); ++i) {
        const QString& master = ctx.files[i];
        // Stamped before reading: a change while or after the job reads makes the copy stale.
        CopiaDiProva copia = copia_di_prova(
            cartella.filePath(QStringLiteral("%1_%2").arg(i).arg(QFileInfo(master).fileName())),
            master);
        std::vector<Trovato> trovati;
        const LetturaProdotti lettura = scorri_prodotti(master, [&](int riga, const RigaValori& v) {
            const QString codice = codice_cella(Valore(testo_prodotto(v, col_chiave)));
            if (codice.isEmpty() || mappa.isEmpty()) {
                return;
            }
            const std::optional<QString> chiave = chiave_nella_mappa(codice, mappa);
            if (!chiave) {
                return;
            }
            // Columns count from 1 here, unlike the price list indexes, and a row may be shorter
            // than the column asked for.
            const auto cella = [&](int colonna) {
                return colonna <= static_cast<int>(v.size()) ? v[colonna - 1] : Valore();
            };
            trovati.push_back({riga, codice, come_testo(cella(1)), testo_prodotto(v, 2),
                               cella(COL_PREZZO_BASE), *chiave});
        });
        // A sheet without rows or too narrow for both columns is skipped before its matches are
        // counted, so it marks no key as used.
        if (lettura.righe == 0 || lettura.larghezza < std::max(col_chiave, COL_PREZZO_BASE)) {
            continue;
        }

        std::map<int, Valore> da_scrivere;
        for (const Trovato& t : trovati) {
            // Collected before the price comparison, so unchanged products count as found too.
            codici_trovati.insert(t.codice);
            chiavi_usate.insert(t.chiave);
            const double nuovo =
                prezzo_per_cassa(prezzo_a_numero(Valore(mappa.value(t.chiave)))).value_or(0);
            const QString attuale = testo_prodotto({t.attuale}, 1);
            if (prezzo_uguale(attuale, nuovo)) {
                ++ris.invariati;
                continue;
            }
            ris.variazioni.push_back(
                {t.codice, t.desc.isEmpty() ? std::nullopt : std::optional<QString>(t.desc),
                 t.attuale.vuoto() ? std::nullopt : std::optional<Valore>(t.attuale), nuovo,
                 t.riga});
            VoceAzione voce;
            voce.id = t.id;
            voce.desc = t.desc;
            voce.imposta_prima(COL_PREZZO_BASE, t.attuale);
            ris.voci.push_back(std::move(voce));
            da_scrivere[t.riga] = Valore(nuovo);
            ++ris.prezzi_aggiornati;
        }
        // A file with no changed price gets no copy and no entry in `temp_map`. The copy is
        // written before `copia` is moved, since its path is read from there.
        if (!da_scrivere.empty()) {
            scrivi_valori_su_copia(master, COL_PREZZO_BASE, da_scrivere, copia.temp);
            ris.temp_map.emplace(master, std::move(copia));
        }
    }
    // Counts distinct codes, not rows: one code on two product rows adds 1 here but 2 across
    // `invariati` and `prezzi_aggiornati`.
    ris.n_trovati = static_cast<int>(codici_trovati.size());
    ris.righe_non_trovate = righe_senza_prodotto(chiavi_righe, chiavi_usate);
    return ris;
}
