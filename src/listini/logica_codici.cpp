/*
 * Takes a supplier's file from recognition to codes written into the working workbook. riconosci
 * stores path, sheet and title row in the object and proposes the columns; colonne_foglio replaces
 * sheet and title row when they are chosen by hand. controlla joins that state with the menu
 * choices into a SceltaConfronto, and finds the supplier by a label in the map that
 * elenco_fornitori fills. From there the static steps run on values alone: confronta, then
 * anteprima or nessun_codice, then scrivi and fine_scrittura. The table kept in tabella_ belongs
 * to the stored sheet and title row, so it is dropped when they change.
 */
#include "listini/logica_codici.h"

#include "catalogo/analisi_cartella.h"
#include "catalogo/contesto.h"
#include "catalogo/fornitori_scelta.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "listini/analisi_listino.h"
#include "listini/titoli_aiuto.h"
#include "piattaforma/errori.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace {

// Heads the column menus and stands for no column; indice_in_voci passes over it, so that it is
// not read as a column letter.
const QString VOCE_NESSUNA_CODICI = QStringLiteral("-");

// A cell of the kept table, empty for a missing or an empty one.
QString cella_codici(const QStringList& riga_tabella, int indice) {
    // Both -1, the sign for no column, and a row shorter than the index end here, so callers pass
    // their indexes unchecked.
    if (indice < 0 || indice >= riga_tabella.size()) {
        return {};
    }
    const QString& t = riga_tabella.at(indice);
    return t == TESTO_CELLA_VUOTA ? QString() : t;
}

QString testo_eccezione_codici(const std::exception& e) {
    if (const auto* v = dynamic_cast<const ErroreVelmora*>(&e)) {
        return v->testo();
    }
    return QString::fromUtf8(e.what());
}

// Rows are kept in table order, but one with neither name, barcode nor code is left out even if it
// has a price. Positions in the result can therefore differ from table positions.
std::vector<RigaLettaCodici> righe_da_tabella_codici(const Tabella& t, int idx_cod, int idx_bar,
                                                     int idx_desc, int idx_prezzo) {
    std::vector<RigaLettaCodici> righe;
    for (const QStringList& r : t.righe) {
        RigaLettaCodici letta;
        letta.nome = cella_codici(r, idx_desc).trimmed();
        // cella_codici drops the empty-cell placeholder only on an exact match; after trimming,
        // this also clears it when written in another case or with blanks around it.
        if (letta.nome.compare(TESTO_CELLA_VUOTA, Qt::CaseInsensitive) == 0) {
            letta.nome.clear();
        }
        letta.ean = codice_cella(Valore(cella_codici(r, idx_bar)));
        letta.codice = codice_cella(Valore(cella_codici(r, idx_cod)));
        if (letta.nome.isEmpty() && letta.ean.isEmpty() && letta.codice.isEmpty()) {
            continue;
        }
        const QString prezzo = cella_codici(r, idx_prezzo);
        if (!prezzo.isEmpty()) {
            const std::optional<double> n = prezzo_a_numero(Valore(prezzo));
            // A price that reads as a number is shown in the common cell format; other text stays
            // as the supplier wrote it, so the user still sees it.
            letta.prezzo = n ? formatta_cella(Valore(*n)) : prezzo;
        }
        righe.push_back(std::move(letta));
    }
    return righe;
}

QStringList voci_da_titoli_codici(const QStringList& titoli) {
    return QStringList{VOCE_NESSUNA_CODICI} + etichette_colonne(titoli);
}

} // namespace

// The order must match the five texts that anteprima puts in a row. The list is built at the first
// call, and the reference stays valid afterwards.
const std::vector<std::pair<QString, int>>& COLONNE_ANTEPRIMA() {
    static const std::vector<std::pair<QString, int>> colonne{
        {QStringLiteral("Descrizione"), 280},
        {QStringLiteral("Marchio"), 140},
        {QStringLiteral("Barcode"), 130},
        {QStringLiteral("Codice attuale"), 130},
        {QStringLiteral("Codice nuovo"), 130}};
    return colonne;
}

QString indice_in_voci(const QStringList& voci, int indice) {
    if (indice < 0) {
        return VOCE_NESSUNA_CODICI;
    }
    for (const QString& v : voci) {
        if (v != VOCE_NESSUNA_CODICI && lettera_a_indice(v) == indice) {
            return v;
        }
    }
    // Reached when the menu has no item for the column: with items up to B, index 2 gives the bare
    // "C".
    return indice_a_lettera(indice);
}

QStringList LogicaCodici::elenco_fornitori() {
    // Emptied first, so that labels from an earlier call no longer pass the lookup in controlla.
    fornitori.clear();
    QStringList etichette;
    for (const FornitoreScelta& f : elenco_fornitori_scelta()) {
        fornitori[f.etichetta] = f.id;
        etichette << f.etichetta;
    }
    return etichette;
}

ReportCodici LogicaCodici::riconosci(const QString& file) {
    // The state is reset before the analysis can fail. After an error or an unrecognised structure
    // the object holds the new path with no sheet, title row 0 and no table from the previous
    // file, and colonne_foglio can go on from there.
    percorso = file;
    foglio.reset();
    header = 0;
    tabella_.reset();

    ReportCodici rep;
    std::optional<RisultatoRiconoscimento> ris;
    try {
        ris = analizza_listino(file);
    } catch (const std::exception& e) {
        rep.livello = LIVELLO_ROSSO;
        rep.testo = QStringLiteral("Impossibile leggere il file: ") + testo_eccezione_codici(e);
        return rep;
    }
    if (!ris) {
        rep.livello = LIVELLO_ARANCIO;
        rep.testo =
            QStringLiteral("Struttura del file non riconosciuta.\nUsa la modalità Manuale.");
        rep.manuale = true;
        return rep;
    }

    foglio = ris->foglio;
    header = ris->riga;
    // The table already read is taken over, which spares righe_lette a second reading. Moving out
    // of an optional leaves it holding a moved-from value, hence the reset; from here on the table
    // must be reached through tabella_.
    if (ris->df) {
        tabella_ = std::move(ris->df);
        ris->df.reset();
    }
    const QStringList titoli =
        !ris->titoli.isEmpty() ? ris->titoli : (tabella_ ? tabella_->colonne : QStringList());
    rep.voci = voci_da_titoli_codici(titoli);

    // For the code column the recognised role wins, and the search among the titles is just the
    // fallback. The result is settled first because it goes into the exclusions for the search of
    // the other columns.
    int idx_cod = ris->indice(QStringLiteral("codforn"));
    if (idx_cod < 0) {
        idx_cod = indice_titolo_codice(titoli);
    }
    std::vector<int> esclusi;
    if (idx_cod >= 0) {
        esclusi.push_back(idx_cod);
    }
    const IndiciAiuto aiuto = indici_aiuto_listino(titoli, esclusi);
    const int riconosciuto_bar = ris->indice(QStringLiteral("barcode"));
    // Barcode and the next two roles have opposite priorities. If recognition says column 3 and
    // the titles suggest 5, the barcode stays at 3, while description and brand go to 5 and use
    // the recognised column only when the titles suggest none.
    const int idx_bar = riconosciuto_bar >= 0 ? riconosciuto_bar : aiuto.ean;
    const int idx_desc = aiuto.desc >= 0 ? aiuto.desc : ris->indice(QStringLiteral("desc"));
    const int idx_mar = aiuto.marchio >= 0 ? aiuto.marchio : ris->indice(QStringLiteral("marchio"));
    const int idx_prezzo = ris->indice(QStringLiteral("prezzo"));

    // Must follow the assignments of foglio, header and tabella_ above: without a table in hand,
    // righe_lette reads the file with that sheet and title row.
    rep.righe_file = righe_lette(idx_cod, idx_bar, idx_desc, idx_prezzo);

    QStringList righe;
    const QString conteggio = ris->righe > 0 ? QString::number(ris->righe) : QStringLiteral("?");
    // The title row is mentioned only when it is not the first one. header counts from 0, so 3 is
    // shown as row 4.
    const QString fine = header > 0
                             ? QStringLiteral(" (i titoli sono alla riga %1).").arg(header + 1)
                             : QStringLiteral(".");
    // The texts go in with a single arg call, so a "%1" or "%2" inside a sheet name is not taken
    // for a placeholder, as it could be with chained calls.
    righe << QStringLiteral("Ho letto il foglio «%1»: circa %2 righe%3")
                 .arg(ris->foglio, conteggio, fine);
    const std::pair<QString, int> ruoli[] = {{QStringLiteral("Codice prodotto fornitore"), idx_cod},
                                             {QStringLiteral("Barcode"), idx_bar},
                                             {QStringLiteral("Descrizione"), idx_desc},
                                             {QStringLiteral("Marchio"), idx_mar}};
    for (const auto& [ruolo, indice] : ruoli) {
        if (indice >= 0) {
            // A column can lie beyond the last title; it is then reported with its letter and an
            // empty title.
            const QString titolo = indice < titoli.size() ? titoli.at(indice) : QString();
            righe << QStringLiteral("✔ %1: colonna %2 «%3»")
                         .arg(ruolo, indice_a_lettera(indice), titolo);
        } else {
            righe << QStringLiteral("✖ %1: non trovato").arg(ruolo);
        }
    }
    righe << (idx_bar >= 0 ? QStringLiteral("Trovo i prodotti dal barcode. Se manca, uso nome e "
                                            "marchio solo quando la coppia è univoca.")
                           : QStringLiteral("Nel file non c'è il barcode: uso nome e marchio, "
                                            "solo quando la coppia è univoca."));

    rep.ok = true;
    rep.testo = righe.join(QLatin1Char('\n'));
    // A missing code column does not make the recognition fail: ok stays true and the level drops
    // to orange. controlla refuses the comparison until that column is chosen.
    rep.livello = idx_cod >= 0 ? LIVELLO_VERDE : LIVELLO_ARANCIO;
    rep.fogli = !ris->fogli.isEmpty() ? ris->fogli : QStringList{ris->foglio};
    rep.foglio = ris->foglio;
    rep.riga = header + 1;
    for (const int i : {idx_cod, idx_bar, idx_desc, idx_mar}) {
        rep.indici << indice_in_voci(rep.voci, i);
    }
    rep.idx_prezzo = idx_prezzo;
    return rep;
}

std::vector<RigaLettaCodici> LogicaCodici::righe_lette(int idx_cod, int idx_bar, int idx_desc,
                                                       int idx_prezzo) {
    // The file is read at the first request and the table kept, so asking again with other columns
    // costs no new reading. A failed reading stores nothing, and the next call tries again.
    if (!tabella_) {
        if (percorso.isEmpty() || !QFileInfo(percorso).isFile()) {
            return {};
        }
        try {
            tabella_ =
                leggi_tabella(percorso, foglio.value_or(QString()), OpzioniTabella{header, 0});
        } catch (const std::exception&) {
            return {};
        }
    }
    return righe_da_tabella_codici(*tabella_, idx_cod, idx_bar, idx_desc, idx_prezzo);
}

std::pair<std::optional<QStringList>, std::optional<QString>>
LogicaCodici::colonne_foglio(const std::optional<QString>& scelto, const QString& riga) {
    if (percorso.isEmpty()) {
        return {std::nullopt, std::nullopt};
    }
    bool numero = false;
    const int digitata = riga.trimmed().toInt(&numero);
    // The typed row counts from 1 and header from 0: "4" gives 3, while "0" and negative numbers
    // stop at 0. Text that is not a number keeps the stored title row.
    const int nuova_riga = numero ? std::max(0, digitata - 1) : header;
    std::optional<QString> nuovo_foglio = foglio;
    if (scelto && !scelto->isEmpty()) {
        nuovo_foglio = scelto;
    }
    // The titles are read into a local table first. The object changes only once that has
    // succeeded, so an error leaves the previous sheet, title row and table usable together.
    Tabella titoli;
    try {
        titoli = leggi_tabella(percorso, nuovo_foglio.value_or(QString()),
                               OpzioniTabella{nuova_riga, 1});
    } catch (const std::exception& e) {
        return {std::nullopt, testo_eccezione_codici(e)};
    }
    foglio = nuovo_foglio;
    header = nuova_riga;
    // The kept table was read with the former sheet and title row; without this reset righe_lette
    // would go on returning its rows.
    tabella_.reset();
    return {voci_da_titoli_codici(titoli.colonne), std::nullopt};
}

std::optional<SceltaConfronto>
LogicaCodici::controlla(const QString& fornitore, const QString& col_cod, const QString& col_bar,
                        const QString& col_desc, const QString& col_mar) const {
    const auto it = fornitori.find(fornitore);
    if (it == fornitori.end()) {
        messagebox().showwarning(QStringLiteral("Fornitore"),
                                 QStringLiteral("Scegli il fornitore.\nSe non è in elenco, crealo "
                                                "prima nella pagina Fornitori."));
        return std::nullopt;
    }
    // The file is checked again here because it may have been moved or deleted since its path was
    // stored.
    if (percorso.isEmpty() || !QFileInfo(percorso).isFile()) {
        messagebox().showwarning(QStringLiteral("File"),
                                 QStringLiteral("Scegli il file Excel o il PDF con i codici."));
        return std::nullopt;
    }
    SceltaConfronto s;
    s.idx_cod = lettera_a_indice(col_cod);
    s.idx_bar = lettera_a_indice(col_bar);
    s.idx_desc = lettera_a_indice(col_desc);
    s.idx_mar = lettera_a_indice(col_mar);
    if (s.idx_cod < 0) {
        messagebox().showwarning(
            QStringLiteral("Colonna"),
            QStringLiteral("Indica la colonna del codice prodotto fornitore.\nSe il "
                           "riconoscimento non l'ha trovata, premi «Correggi a mano»."));
        return std::nullopt;
    }
    // Name and brand replace the barcode only as a pair: with no barcode column, a description
    // without a brand column is refused.
    if (s.idx_bar < 0 && (s.idx_desc < 0 || s.idx_mar < 0)) {
        messagebox().showwarning(
            QStringLiteral("Colonne"),
            QStringLiteral("Per trovare i prodotti serve il barcode, oppure nome e marchio."));
        return std::nullopt;
    }
    // A true result means that there is no working workbook to compare with, so the check ends
    // here like the other refusals.
    if (avvisa_se_manca_listino()) {
        return std::nullopt;
    }
    s.id_fornitore = it->second;
    s.master = percorso_listino_lavoro();
    s.percorso = percorso;
    s.foglio = foglio.value_or(QString());
    s.header = header;
    return s;
}

RisultatoIncrocioCodici LogicaCodici::confronta(const SceltaConfronto& s) {
    return incrocia_codici_fornitore(s.master, s.percorso, s.foglio, s.header, s.idx_cod, s.idx_bar,
                                     s.idx_desc, s.idx_mar, s.id_fornitore);
}

// Sums up a crossing without updates: the status always carries the two counts, while the detail
// is set only when at least one row was discarded.
EsitoNessunCodice LogicaCodici::nessun_codice(const RisultatoIncrocioCodici& ris) {
    // Reasons in order of first appearance, with their counts.
    std::vector<std::pair<QString, int>> motivi;
    for (const auto& [etichetta, motivo] : ris.scarti) {
        auto it = std::find_if(motivi.begin(), motivi.end(),
                               [&](const auto& m) { return m.first == motivo; });
        if (it == motivi.end()) {
            motivi.emplace_back(motivo, 1);
        } else {
            ++it->second;
        }
    }
    // The stable sort keeps reasons with equal counts in order of first appearance: counts 2, 5, 2
    // become 5, 2, 2 with the earlier 2 still ahead.
    std::stable_sort(motivi.begin(), motivi.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // The cut comes after the sort, so the six most frequent reasons remain; the others are not
    // mentioned in the detail.
    if (motivi.size() > 6) {
        motivi.resize(6);
    }
    EsitoNessunCodice esito;
    esito.stato = QStringLiteral("Nessun codice da scrivere. Nel file: %1 codici. Già a posto: %2.")
                      .arg(ris.n_file)
                      .arg(ris.gia_ok);
    if (!motivi.empty()) {
        QStringList righe{QStringLiteral("Nel file ci sono %1 codici. Già a posto: %2.")
                              .arg(ris.n_file)
                              .arg(ris.gia_ok),
                          QString()};
        for (const auto& [motivo, n] : motivi) {
            righe << QStringLiteral("· %1 %2").arg(n).arg(motivo);
        }
        esito.dettaglio = righe.join(QLatin1Char('\n'));
    }
    return esito;
}

AnteprimaCodici LogicaCodici::anteprima(const RisultatoIncrocioCodici& ris,
                                        const QString& fornitore) {
    AnteprimaCodici a;
    // A product without a current code is not marked, since nothing would be overwritten; marked
    // are those whose existing code differs from the new one.
    const auto diverso = [](const AggiornamentoCodice& u) {
        return !u.codice_attuale.isEmpty() && u.codice_attuale != u.codice;
    };
    const int n = static_cast<int>(ris.aggiornamenti.size());
    // Two passes over the updates put the marked ones on top and keep the original order within
    // both groups. With three updates of which only the last is marked, ordine becomes 2, 0, 1 and
    // evidenzia true, false, false.
    for (const bool segnati : {true, false}) {
        for (int i = 0; i < n; ++i) {
            const AggiornamentoCodice& u = ris.aggiornamenti[static_cast<std::size_t>(i)];
            if (diverso(u) != segnati) {
                continue;
            }
            a.righe.push_back({u.desc, u.mar, u.bar,
                               u.codice_attuale.isEmpty() ? QStringLiteral("—") : u.codice_attuale,
                               u.codice});
            a.evidenzia.push_back(segnati);
            // righe, evidenzia and ordine grow together, one entry per shown row. Through ordine a
            // shown row leads back to its place in ris.aggiornamenti, which the regrouping would
            // otherwise lose.
            a.ordine.push_back(i);
        }
    }
    const auto segnati = std::count(a.evidenzia.begin(), a.evidenzia.end(), true);
    a.riepilogo << QStringLiteral("Codici nel file: %1 · da scrivere: %2 · già a posto: %3 · non "
                                  "usati: %4")
                       .arg(ris.n_file)
                       .arg(n)
                       .arg(ris.gia_ok)
                       .arg(ris.scarti.size());
    a.riepilogo << QStringLiteral("Fornitore: %1. Il codice va in Codice Prodotto Fornitore.")
                       .arg(fornitore);
    if (segnati > 0) {
        a.riepilogo << QStringLiteral("⚠ %1 prodotti hanno già un codice diverso: in cima "
                                      "all'elenco, controllali.")
                           .arg(segnati);
    }
    a.riepilogo << QStringLiteral("Si toccano solo Fornitore e Codice Prodotto Fornitore. Gli "
                                  "altri prodotti restano come sono.");
    return a;
}

CopiaDiProva LogicaCodici::scrivi(const CopiaDiProva& letto,
                                  const std::vector<AggiornamentoCodice>& aggiornamenti,
                                  const QString& id_fornitore) {
    EsitoCodiciFornitore esito = scrivi_codici_fornitore(letto, aggiornamenti, id_fornitore);
    // A missing copy is the sign of a refusal. It becomes an exception here, so the caller gets
    // either a usable copy or the message, and the dereference below has a value.
    if (!esito.copia) {
        throw ErroreFile(esito.errore);
    }
    return *esito.copia;
}

QString LogicaCodici::fine_scrittura(const CopiaDiProva& copia, int n, Contesto* ctx) {
    // A failed backup raises out of the confirmation before the workbook is touched.
    if (!conferma_copia_di_prova(copia)) {
        throw ErroreFile(MESSAGGIO_LISTINO_CAMBIATO);
    }
    // Reached only after the trial copy was confirmed, so the new reading finds the updated
    // workbook. With a context the refresh goes through it; without one the folder is analysed
    // directly.
    if (ctx != nullptr) {
        ctx->dati_cambiati();
    } else {
        analizza_cartella();
    }
    const QString nome = QFileInfo(copia.master).fileName();
    if (in_modalita_cassa()) {
        return QStringLiteral("%1 prodotti aggiornati in %2. Fornitore e codice sono pronti per "
                              "Cassa in Cloud.")
            .arg(n)
            .arg(nome);
    }
    return QStringLiteral("%1 prodotti aggiornati in %2.").arg(n).arg(nome);
}
