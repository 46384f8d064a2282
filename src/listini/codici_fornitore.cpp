/*
 * Matches the rows of a supplier's file to the products of the working workbook, then writes the
 * resulting supplier codes into a trial copy. `incrocia_codici_fornitore` reads the supplier's
 * rows, indexes only the products they look for, pairs each row with at most one product and sorts
 * the outcome into updates, rejects and products already right. `scrivi_codici_fornitore` runs
 * afterwards with the updates and the `letto` stamp of that result, because the updates point to
 * sheet rows that hold only while the workbook is unchanged. Doubtful matches are rejected with a
 * reason rather than guessed.
 */
#include "listini/codici_fornitore.h"

#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "core/tabella.h"
#include "listini/foglio_prodotti.h"
#include "listini/righe_fornitore.h"
#include "piattaforma/temporanei.h"
#include "piattaforma/xlsx/libro.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <map>

namespace {

const QString NON_NEL_LISTINO = QStringLiteral("non è nel tuo listino");
const QString STESSO_NOME_E_MARCHIO = QStringLiteral("più prodotti con lo stesso nome e marchio");

// A product as the crossing sees it (cells trimmed, empty for an empty cell).
struct Scheda {
    int riga = 0;
    QString desc;
    QString marchio;
    QString barcode;
    QString fornitore;
    QString codice;
};

// Gives an empty text for a cell that `codice_valido` refuses, so callers need only test for
// emptiness.
QString codice_di(const Valore& cella) {
    const QString c = codice_cella(cella);
    return codice_valido(Valore(c)) ? c : QString();
}

// Either a card index with no reason, or -1. Inside `per_nome_e_marchio`, -1 with an empty reason
// means "nothing found yet, try the next rule".
struct Incontro {
    int scheda = -1; // index into the cards; -1 when none
    QString motivo;
};

// The product a supplier row names by its description's key and its brand.
Incontro per_nome_e_marchio(const std::vector<Scheda>& schede,
                            const QHash<QString, std::vector<int>>& per_nome, const QString& chiave,
                            const QString& marchio) {
    // An empty key must match nothing; otherwise rows without a description would be paired with
    // one another.
    const auto it = chiave.isEmpty() ? per_nome.end() : per_nome.find(chiave);
    if (it == per_nome.end() || it->empty()) {
        return {-1, NON_NEL_LISTINO};
    }
    const std::vector<int>& candidati = *it;
    const QString nucleo = marchio.isEmpty() ? QString() : nucleo_marchio_promo(Valore(marchio));
    // Without a usable brand the name alone is enough only if a single product bears it; with two
    // or more there is no way to tell them apart.
    if (nucleo.isEmpty()) {
        if (candidati.size() == 1) {
            return {candidati.front(), {}};
        }
        return {-1, QStringLiteral("manca il marchio e il nome è ripetuto")};
    }
    // Applies one brand test to the candidates, with three outcomes: one accepted gives its card,
    // several give the ambiguity reason, none gives an empty reason that lets the search go on.
    const auto scegli = [&](auto&& accetta) -> Incontro {
        std::vector<int> presi;
        for (const int c : candidati) {
            if (accetta(nucleo_marchio_promo(Valore(schede[c].marchio)))) {
                presi.push_back(c);
            }
        }
        if (presi.size() == 1) {
            return {presi.front(), {}};
        }
        return {-1, presi.empty() ? QString() : STESSO_NOME_E_MARCHIO};
    };
    // Equal brands are tried before compatible ones. One equal and one compatible product
    // therefore resolve to the equal one, while two equal ones stop here as ambiguous and the
    // looser test is not tried.
    const Incontro uguali = scegli([&](const QString& k) { return k == nucleo; });
    if (uguali.scheda >= 0 || !uguali.motivo.isEmpty()) {
        return uguali;
    }
    const Incontro compatibili =
        scegli([&](const QString& k) { return marchi_compatibili_promo(nucleo, k); });
    if (compatibili.scheda >= 0 || !compatibili.motivo.isEmpty()) {
        return compatibili;
    }
    return {-1, NON_NEL_LISTINO};
}

// A supplier row with a code, and what it looks the product up by: its barcode, or else the key
// of its description with its brand.
struct RigaCodiceFornitore {
    QString codice;
    QString etichetta;
    // When this is filled, `chiave` and `marchio` stay empty: a row is looked up one way only.
    QString barcode;
    QString chiave;
    QString marchio;
};

// Marks a barcode that more than one product carries.
constexpr int BARCODE_RIPETUTO = -1;

// What the file assigns to one product: the code and label come from the first row that reached
// it, and `conflitto` is set when a later row brings a different code.
struct Scelta {
    QString codice;
    QString etichetta;
    bool conflitto = false;
};

} // namespace

RisultatoIncrocioCodici incrocia_codici_fornitore(const QString& master, const QString& percorso,
                                                  const QString& foglio, int header, int idx_cod,
                                                  int idx_bar, int idx_desc, int idx_mar,
                                                  const QString& id_fornitore) {
    RisultatoIncrocioCodici ris;
    // Stamped before the workbook is scanned, so that a change made during the scan is also
    // noticed by the writing step.
    ris.letto = copia_di_prova(percorso_temporaneo(NOME_TEMP_CODICI_FORNITORE), master);
    const Tabella file = leggi_tabella(percorso, foglio, OpzioniTabella{header, 0});
    // Only the code column is checked here, since without it no row can be used; the stamp is
    // already in the result returned.
    if (idx_cod < 0 || idx_cod >= file.larghezza()) {
        return ris;
    }

    // The supplier's rows first, so that the workbook's products, read next, are kept only when
    // a row looks for their barcode or their description: a large workbook then costs its
    // reading and little more.
    std::vector<RigaCodiceFornitore> righe;
    righe.reserve(static_cast<std::size_t>(file.righe.size()));
    QSet<QString> barcode_cercati;
    QSet<QString> chiavi_cercate;
    for (const QStringList& r : file.righe) {
        RigaCodiceFornitore riga;
        riga.codice = codice_di(
            cella_riga(r, idx_cod).vuoto() ? QString() : testo_valore(cella_riga(r, idx_cod)));
        // Rows without a real code, such as headings or blank lines, are dropped in silence: they
        // are neither counted nor listed among the rejects.
        if (riga.codice.isEmpty()) {
            continue;
        }
        const Valore cella_desc = cella_riga(r, idx_desc);
        const QString desc = cella_vuota(cella_desc) ? QString() : cella_desc.testo().trimmed();
        riga.etichetta =
            desc.isEmpty() ? riga.codice : QStringLiteral("%1 · %2").arg(desc, riga.codice);
        riga.barcode = codice_di(cella_riga(r, idx_bar));
        // The barcode excludes the name: a row whose barcode is not in the workbook is rejected
        // later, not retried by description.
        if (!riga.barcode.isEmpty()) {
            barcode_cercati.insert(riga.barcode);
        } else {
            riga.chiave = norm_desc_promo(Valore(desc));
            if (!riga.chiave.isEmpty()) {
                chiavi_cercate.insert(riga.chiave);
            }
            const Valore cella_mar = cella_riga(r, idx_mar);
            riga.marchio = cella_vuota(cella_mar) ? QString() : cella_mar.testo().trimmed();
        }
        righe.push_back(std::move(riga));
    }

    std::vector<Scheda> schede;
    QHash<QString, int> per_barcode; // card index, or BARCODE_RIPETUTO
    per_barcode.reserve(barcode_cercati.size());
    QHash<QString, std::vector<int>> per_nome;
    per_nome.reserve(chiavi_cercate.size());
    const int col_marchio_tag = col_marchio();
    const LetturaProdotti lettura = scorri_prodotti(master, [&](int riga, const RigaValori& v) {
        // Must come before the indexing: a product marked for deletion would otherwise make a
        // barcode or a name look repeated.
        if (e_da_eliminare_valore(Valore(testo_prodotto(v, COL_DA_ELIMINARE)))) {
            return;
        }
        QString barcode = codice_di(Valore(testo_prodotto(v, COL_BARCODE)));
        const bool cercato = !barcode.isEmpty() && barcode_cercati.contains(barcode);
        QString desc = testo_prodotto(v, COL_DESCRIZIONE);
        QString chiave;
        // Descriptions are normalised only if some row is looked up by name. A key nobody seeks is
        // cleared, so below a filled `chiave` means a wanted one.
        if (!chiavi_cercate.isEmpty()) {
            chiave = norm_desc_promo(Valore(desc));
            if (!chiavi_cercate.contains(chiave)) {
                chiave.clear();
            }
        }
        if (!cercato && chiave.isEmpty()) {
            return;
        }
        // The position the card will take when it is appended at the end of this callback; no
        // return may come between its use in the indexes and that append.
        const int indice = static_cast<int>(schede.size());
        if (cercato) {
            const auto it = per_barcode.find(barcode);
            if (it == per_barcode.end()) {
                per_barcode.insert(barcode, indice);
            } else {
                *it = BARCODE_RIPETUTO;
            }
        }
        if (!chiave.isEmpty()) {
            per_nome[chiave].push_back(indice);
        }
        // The append comes last because it moves `desc` and `barcode` away. The present supplier
        // code is kept without the `codice_valido` filter, so it is compared and reported as the
        // cell gives it.
        schede.push_back({riga, std::move(desc), testo_prodotto(v, col_marchio_tag),
                          std::move(barcode), testo_prodotto(v, COL_FORNITORE),
                          codice_cella(Valore(testo_prodotto(v, COL_CODICE_FORNITORE)))});
    });
    // A sheet too narrow to reach the supplier-code column cannot be updated, so nothing is
    // proposed and the rows are not even counted.
    if (lettura.righe == 0 || lettura.larghezza < COL_CODICE_FORNITORE) {
        return ris;
    }

    const QString id = id_fornitore.trimmed();
    std::map<int, Scelta> scelte; // card index → choice
    std::vector<int> ordine;      // cards in the order of first choice
    for (const RigaCodiceFornitore& r : righe) {
        ++ris.n_file;
        Incontro incontro;
        if (!r.barcode.isEmpty()) {
            const auto it = per_barcode.constFind(r.barcode);
            if (it == per_barcode.cend()) {
                incontro.motivo = QStringLiteral("barcode non trovato nel tuo listino");
            } else if (*it == BARCODE_RIPETUTO) {
                incontro.motivo = QStringLiteral("barcode ripetuto nel tuo listino");
            } else {
                incontro.scheda = *it;
            }
        } else {
            incontro = per_nome_e_marchio(schede, per_nome, r.chiave, r.marchio);
        }
        if (incontro.scheda < 0) {
            ris.scarti.emplace_back(r.etichetta,
                                    incontro.motivo.isEmpty() ? NON_NEL_LISTINO : incontro.motivo);
            continue;
        }
        const Scheda& s = schede[incontro.scheda];
        // Only products with no supplier or with this same one may be changed; another supplier's
        // product is not taken over.
        if (!s.fornitore.isEmpty() && s.fornitore != id) {
            ris.scarti.emplace_back(r.etichetta, QStringLiteral("ha già un altro fornitore"));
            continue;
        }
        // Rows that repeat the same product and code merge into one choice. With codes A1, A1, B2
        // on one product the third marks the conflict, and the product ends up as a single reject
        // with the first row's label.
        const auto [it, nuova] = scelte.try_emplace(incontro.scheda, Scelta{r.codice, r.etichetta});
        if (nuova) {
            ordine.push_back(incontro.scheda);
        } else if (it->second.codice != r.codice) {
            it->second.conflitto = true;
        }
    }

    // Results follow the supplier file rather than the map, whose keys would give the workbook's
    // order. Conflicts are judged only now, when the rows have all been seen, so a product is
    // never both updated and rejected.
    for (const int indice : ordine) {
        const Scelta& scelta = scelte.at(indice);
        const Scheda& s = schede[indice];
        if (scelta.conflitto) {
            ris.scarti.emplace_back(
                scelta.etichetta,
                QStringLiteral("il file assegna due codici diversi allo stesso prodotto"));
        } else if (s.fornitore == id && s.codice == scelta.codice) {
            // Counts products, not rows: two identical rows for a product already right add one.
            ++ris.gia_ok;
        } else {
            ris.aggiornamenti.push_back(
                {s.riga, s.desc, s.marchio, s.barcode, s.codice, scelta.codice});
        }
    }
    return ris;
}

EsitoCodiciFornitore scrivi_codici_fornitore(const CopiaDiProva& letto,
                                             const std::vector<AggiornamentoCodice>& aggiornamenti,
                                             const QString& id_fornitore) {
    EsitoCodiciFornitore esito;
    // Checked before opening the workbook: the updates are bound to row numbers, and after an
    // insertion or a sort they would land on other products.
    if (!copia_di_prova_attuale(letto)) {
        esito.errore = MESSAGGIO_LISTINO_CAMBIATO;
        return esito;
    }
    Libro wb = apri_libro(letto.master);
    Foglio* ws = wb.cerca_foglio(FOGLIO_PRODOTTI);
    const auto titolo = [&](int colonna) {
        // Tolerates a missing sheet by giving empty titles, so the single test below covers both a
        // missing sheet and wrong columns.
        return ws == nullptr ? QString() : testo_valore(ws->valore(1, colonna)).toLower();
    };
    const QString t39 = titolo(COL_FORNITORE);
    const QString t42 = titolo(COL_CODICE_FORNITORE);
    if (ws == nullptr || !t39.contains(u"fornitore") || !t42.contains(u"codice") ||
        !t42.contains(u"prodotto")) {
        esito.errore = QStringLiteral("In %1 non trovo le colonne Fornitore e Codice Prodotto "
                                      "Fornitore dove mi aspetto.")
                           .arg(QFileInfo(letto.master).fileName());
        return esito;
    }
    const QString id = id_fornitore.trimmed();
    for (const AggiornamentoCodice& a : aggiornamenti) {
        const QString codice = a.codice.trimmed();
        // Row 1 holds the titles checked above, so rows below 2 are refused along with the codes
        // that must not be written.
        if (codice.isEmpty() || codice == id || a.riga < 2) {
            continue;
        }
        ws->imposta(a.riga, COL_FORNITORE, Valore(id));
        // Written as text, so that a code such as "00123" keeps its zeros instead of becoming a
        // number.
        ws->imposta_testo(a.riga, COL_CODICE_FORNITORE, codice);
    }
    // The copy keeps the crossing's stamp, not a new one, so whoever puts it in place can still
    // tell whether the workbook has changed. It enters the result only after the save, so a save
    // that throws returns no copy.
    CopiaDiProva copia = letto;
    copia.temp = percorso_temporaneo(NOME_TEMP_CODICI_FORNITORE);
    salva_libro(wb, copia.temp);
    esito.copia = std::move(copia);
    return esito;
}
