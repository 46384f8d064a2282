/*
 * Finds the sheet of a supplier workbook that holds the price list, recognises its columns and
 * turns the result into the summary the user reads. Work goes in two passes: the sheets are ranked
 * on a sample, then the winner is read whole and its result refined. One RisultatoRiconoscimento
 * passes through the helpers, which change its columns, counts and notes in place, so their order
 * matters: the sale price column is completed before the rows are classified, and the brand check
 * and the count of missing prices need that classification. The refinement runs on a copy that
 * replaces the sample's result only when nothing throws. The summary functions only read the
 * finished result.
 */
#include "listini/analisi_listino.h"

#include "core/layout_master.h"
#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "core/tabella.h"
#include "listini/prepara_file.h"
#include "listini/preparazione.h"
#include "listini/righe_listino.h"
#include "listini/struttura_listino.h"
#include "listini/vocabolario_listino.h"
#include "piattaforma/errori.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace {

// Rows of each candidate sheet read for its recognition.
constexpr int RIGHE_CAMPIONE = 400;
// A sale-price column found on the whole sheet needs at least this many prices.
constexpr int MINIMO_PREZZI_FOGLIO = 5;
// Missing sale prices worth a note.
constexpr int MINIMO_PREZZI_MANCANTI = 5;
// An absolute distance, not a percentage: around 1.5 it takes in medians from 1.44 to 1.56.
constexpr double TOLLERANZA_MOLTIPLICATORE = 0.06;
// Share of the brand values that must be section titles for the brand column to be one.
constexpr double QUOTA_SEZIONI = 0.6;

// Keys under which a result stores its columns; the summary compares the same texts with the keys
// of NOMI_CAMPI, so a changed spelling here would break both uses.
const QString RUOLO_PREZZO = QStringLiteral("prezzo");
const QString RUOLO_COSTO = QStringLiteral("costo");
const QString MARCHIO = QStringLiteral("marchio");
const QString CATEGORIA = QStringLiteral("categoria");

// Words of a sheet name that says it holds a price list.
constexpr QStringView PAROLE_NOME_LISTINO[] = {u"listino", u"prezz", u"catalog", u"prodott",
                                               u"articol"};

// The greatest key wins; compared element by element.
using ChiaveFoglio = std::tuple<bool, int, bool, bool, double, int>;

// The order of the elements is the ranking. A sheet with an old name loses to any other candidate,
// however well it was recognised; then come the required fields found, the name, the absence of
// warnings, the sum of the scores and the row count, each deciding only when all before it are
// equal.
ChiaveFoglio chiave_foglio(const QString& nome, const RisultatoRiconoscimento& r) {
    const QString minuscolo = nome.toLower();
    int obbligatori = 0;
    for (const QStringView campo : CAMPI_OBBLIGATORI_LISTINO) {
        // A cost stands in for the price: the multiplier turns it into one.
        if (r.colonne.contiene(campo.toString()) ||
            (campo == RUOLO_PREZZO && r.colonne.contiene(RUOLO_COSTO))) {
            ++obbligatori;
        }
    }
    const bool nome_listino =
        std::any_of(std::begin(PAROLE_NOME_LISTINO), std::end(PAROLE_NOME_LISTINO),
                    [&](QStringView p) { return minuscolo.contains(p); });
    // The sum rewards more columns as well as surer ones: five columns at 0.6 give 3.0 and beat
    // three at 0.9, which give 2.7.
    double somma = 0;
    for (const auto& [campo, a] : r.colonne) {
        somma += a.score;
    }
    return {!foglio_vecchio(nome), obbligatori, nome_listino, r.avvisi.isEmpty(), somma, r.righe};
}

// Accepts the index -1 of a column that was not recognised and rows shorter than the titles,
// giving an empty text for both. The result is a reference, into the row or to the shared empty
// text, so the row must outlive it.
const QString& cella_analisi(const QStringList& riga, int i) {
    static const QString nessuna;
    return i >= 0 && i < riga.size() ? riga[i] : nessuna;
}

// Nothing means that no price could be read, which conta_prezzi_mancanti counts as missing; a
// number that was read, even zero, counts there as a price.
std::optional<double> numero(const QString& testo) {
    if (testo.isEmpty()) {
        return std::nullopt;
    }
    return prezzo_a_numero(Valore(testo));
}

// Letters in the Unicode sense, accented ones included; a text such as "12/5" has none.
bool contiene_lettera(const QString& testo) {
    return std::any_of(testo.begin(), testo.end(), [](QChar c) { return c.isLetter(); });
}

// For lists whose public price is empty in the first rows and filled further down: the
// untaken column with a sale-price title that holds the most prices over the whole sheet.
void completa_prezzo_vendita(RisultatoRiconoscimento& r, const std::vector<QStringList>& righe) {
    // A price column already found on the sample is never replaced.
    if (r.colonne.contiene(RUOLO_PREZZO)) {
        return;
    }
    // A column already assigned to another field must not become the price too, or one column
    // would serve two roles.
    std::set<int> prese;
    for (const auto& [campo, a] : r.colonne) {
        prese.insert(a.indice);
    }
    int migliore = -1;
    int conteggio_migliore = 0;
    for (int i = 0; i < r.titoli.size(); ++i) {
        const QString& titolo = r.titoli[i];
        // A title that matches both the sale and the purchase wording is refused, since taking a
        // cost for the public price would be worse than finding none.
        if (prese.count(i) || titolo.trimmed().isEmpty() || !titolo_prezzo_vendita(titolo) ||
            titolo_prezzo_acquisto(titolo)) {
            continue;
        }
        int conteggio = 0;
        for (const QStringList& riga : righe) {
            const QString& c = cella_analisi(riga, i);
            if (cella_vuota(Valore(c))) {
                continue;
            }
            const auto n = numero(c);
            // Zeros do not count, so a column filled with 0 cannot win over one with real prices.
            conteggio += n && *n > 0 ? 1 : 0;
        }
        // Strictly greater: of two columns with 40 prices each the left one stays, and a column
        // without prices is never chosen.
        if (conteggio > conteggio_migliore) {
            migliore = i;
            conteggio_migliore = conteggio;
        }
    }
    if (migliore < 0 || conteggio_migliore < MINIMO_PREZZI_FOGLIO) {
        return;
    }
    Assegnazione a;
    a.indice = migliore;
    // A fixed score, as this column was found by title and count and not by the scoring of the
    // sample; the level is derived from the same 0.9 so that the two agree.
    a.score = 0.9;
    a.livello = livello_sicurezza(0.9);
    a.titolo = r.titoli[migliore];
    r.colonne.imposta(RUOLO_PREZZO, std::move(a));
}

// Lists often have a column "Linea" that the recognition takes for the brand while it only
// repeats the section titles written above each group of products.
void marchio_che_ripete_le_sezioni(RisultatoRiconoscimento& r,
                                   const std::vector<QStringList>& righe,
                                   const std::vector<std::optional<MotivoRiga>>& motivi) {
    // Points into r.colonne, so it must not be used once the brand has been removed from there.
    const Assegnazione* marchio = r.colonne.trova(MARCHIO);
    if (!marchio) {
        return;
    }
    QSet<QString> sezioni;
    for (std::size_t k = 0; k < righe.size(); ++k) {
        // An empty reason marks a product row. Titles are looked for only among rows set aside as
        // empty or as sections, because a row with a single filled cell may be either; rows
        // dropped for other reasons are left out.
        if (!motivi[k] || (*motivi[k] != MotivoRiga::Vuota && *motivi[k] != MotivoRiga::Sezione)) {
            continue;
        }
        // Ends on the last filled cell, and is read only when exactly one was counted, so it is
        // never null there.
        const QString* unica = nullptr;
        int piene = 0;
        for (const QString& c : righe[k]) {
            if (!c.isEmpty()) {
                ++piene;
                unica = &c;
            }
        }
        // A lone number, such as a page number, is no title. The title is normalised with
        // norm_titolo like the brand values below, otherwise the two sets could not be compared.
        if (piene == 1 && contiene_lettera(*unica) && !numero(*unica)) {
            sezioni.insert(norm_titolo(*unica));
        }
    }
    // One title alone is too little to show that the column follows the sections.
    if (sezioni.size() < 2) {
        return;
    }
    // Brands repeat over thousands of rows: each distinct cell is normalised once.
    QHash<QString, QString> normalizzati;
    // Keeps repeats on purpose: the share below is measured over product rows, not over distinct
    // brands.
    std::vector<QString> valori;
    for (std::size_t k = 0; k < righe.size(); ++k) {
        const QString& c = cella_analisi(righe[k], marchio->indice);
        if (motivi[k] || c.isEmpty()) {
            continue;
        }
        auto it = normalizzati.constFind(c);
        if (it == normalizzati.constEnd()) {
            it = normalizzati.insert(c, norm_titolo(c));
        }
        valori.push_back(*it);
    }
    const QSet<QString> distinti(valori.begin(), valori.end());
    // A column with the same value on every row may well be the real brand of a single-brand list,
    // so it is left alone.
    if (distinti.size() < 2) {
        return;
    }
    const auto in_sezioni = std::count_if(valori.begin(), valori.end(),
                                          [&](const QString& v) { return sezioni.contains(v); });
    // With 100 filled brand cells, 60 that match a section title are enough to go on, while 59
    // leave the column as the brand.
    if (static_cast<double>(in_sezioni) < QUOTA_SEZIONI * static_cast<double>(valori.size())) {
        return;
    }
    // Copied before the column is removed, because the note still needs the title when marchio can
    // no longer be read.
    const QString titolo = marchio->titolo;
    // With the category free the whole assignment moves there, index and score included. With a
    // category already recognised that one stays, and the column ends up with no role.
    if (!r.colonne.contiene(CATEGORIA)) {
        Assegnazione categoria = *marchio;
        r.colonne.rimuovi(MARCHIO);
        r.colonne.imposta(CATEGORIA, std::move(categoria));
        r.note.append(QStringLiteral("La colonna «%1» ripete i titoli delle sezioni del listino: "
                                     "la uso come categoria, non come marchio.")
                          .arg(titolo));
    } else {
        r.colonne.rimuovi(MARCHIO);
        r.note.append(QStringLiteral("La colonna «%1» ripete i titoli delle sezioni del listino: "
                                     "non è un marchio, la ignoro.")
                          .arg(titolo));
    }
}

// "2" for a whole multiplier, "2,5" otherwise.
QString testo_moltiplicatore(double m) {
    if (m == std::floor(m)) {
        return testo_intero(m);
    }
    return testo_numero(m).replace(u'.', u',');
}

// Missing sale prices and the multiplier that would recover them from the costs.
void conta_prezzi_mancanti(RisultatoRiconoscimento& r, const std::vector<QStringList>& righe,
                           const std::vector<std::optional<MotivoRiga>>& motivi) {
    // Both columns are needed: without a cost there is nothing to multiply, and without a price
    // column no ratio to learn from.
    const int p = r.indice(RUOLO_PREZZO);
    const int c = r.indice(RUOLO_COSTO);
    if (p < 0 || c < 0) {
        return;
    }
    int mancanti = 0;
    std::vector<double> rapporti;
    for (std::size_t k = 0; k < righe.size(); ++k) {
        // Only product rows count; titles, empty rows and other discarded rows have no price to
        // miss.
        if (motivi[k]) {
            continue;
        }
        const auto prezzo = numero(cella_analisi(righe[k], p));
        if (!prezzo) {
            ++mancanti;
            continue;
        }
        const auto costo = numero(cella_analisi(righe[k], c));
        // The test on the cost avoids a division by zero. A price of 25 with a cost of 10 adds the
        // ratio 2.5.
        if (costo && *costo > 0) {
            rapporti.push_back(*prezzo / *costo);
        }
    }
    // Below the minimum the result is left as it was, with neither a suggestion nor a note.
    if (mancanti < MINIMO_PREZZI_MANCANTI) {
        return;
    }
    r.prezzi_mancanti = mancanti;
    r.moltiplicatore_suggerito = moltiplicatore_da_rapporti(std::move(rapporti));
    if (r.moltiplicatore_suggerito) {
        r.note.append(QStringLiteral("%1 prodotti non hanno il prezzo di vendita: con "
                                     "moltiplicatore %2 (dal costo) li recupero.")
                          .arg(mancanti)
                          .arg(testo_moltiplicatore(*r.moltiplicatore_suggerito)));
    } else {
        r.note.append(QStringLiteral("%1 prodotti non hanno il prezzo di vendita: se vuoi "
                                     "importarli, scrivi di quanto moltiplicare il costo.")
                          .arg(mancanti));
    }
}

// The pass over the whole chosen sheet, read once with the recognised header row.
void passa_foglio_intero(RisultatoRiconoscimento& r, Tabella df) {
    const std::vector<QStringList> righe = righe_da_dataframe(df);
    completa_prezzo_vendita(r, righe);

    // Filled in after completa_prezzo_vendita, so that a price column found only on the whole
    // sheet takes part in the classification.
    ColonneRiconosciute colonne;
    colonne.desc = r.indice(QStringLiteral("desc"));
    colonne.prezzo = r.indice(RUOLO_PREZZO);
    colonne.costo = r.indice(RUOLO_COSTO);
    colonne.barcode = r.indice(QStringLiteral("barcode"));
    colonne.codforn = r.indice(QStringLiteral("codforn"));
    // One entry per row, in the order of righe: the reason a row is left out, or nothing for a
    // product. The helpers below index both vectors with the same k.
    const auto motivi =
        classifica_righe(righe, colonne, df.colonne, indice_fuori_produzione(df.colonne));
    const std::map<MotivoRiga, int> conteggi = conta_motivi(motivi);
    // The counts of the sample are dropped first; otherwise reasons seen only there would stay
    // beside those of the whole sheet.
    r.scarti_righe.clear();
    for (const auto& [motivo, n] : conteggi) {
        r.scarti_righe[descrizione_motivo(motivo).chiave.toString()] = n;
    }

    marchio_che_ripete_le_sezioni(r, righe, motivi);

    const QString scartate = testo_righe_scartate(conteggi);
    if (!scartate.isEmpty()) {
        r.note.append(QStringLiteral("Ho lasciato fuori: %1.").arg(scartate));
    }

    // Entries without a reason are the products, so this replaces the estimate of the sample, and
    // righe_esatte makes the summary drop "circa".
    r.righe = static_cast<int>(std::count(motivi.begin(), motivi.end(), std::nullopt));
    r.righe_esatte = true;
    conta_prezzi_mancanti(r, righe, motivi);
    r.df = std::move(df);
}

} // namespace

// The name is lowercased first, so capitals in a sheet name make no difference; the same holds for
// foglio_vecchio.
bool foglio_da_saltare(const QString& nome) {
    return RE_FOGLIO_DA_IGNORARE().match(nome.toLower()).hasMatch();
}

bool foglio_vecchio(const QString& nome) {
    return RE_FOGLIO_VECCHIO().match(nome.toLower()).hasMatch();
}

// Takes the ratios by value because it sorts them. The element at size / 2 is the upper median:
// 1.9, 2.0, 2.05 and 2.6 give 2.05, which lies within the tolerance of 2. A median resists a few
// odd prices better than a mean would.
std::optional<double> moltiplicatore_da_rapporti(std::vector<double> rapporti) {
    if (rapporti.empty()) {
        return std::nullopt;
    }
    std::sort(rapporti.begin(), rapporti.end());
    const double m = rapporti[rapporti.size() / 2];
    // The candidates are at least 0.2 apart, so no median can be within 0.06 of two of them and
    // their order does not change the result.
    for (const double candidato : MOLTIPLICATORI_CANDIDATI) {
        // The tolerance is meant inclusive: a median of 2.06 still says 2.
        if (std::abs(candidato - m) <= TOLLERANZA_MOLTIPLICATORE + 1e-9) {
            return candidato;
        }
    }
    // No usual multiplier fits, but the median is still plausible: 1.27 becomes 1.3. A median of 7
    // gives nothing, and the user is asked to write the multiplier.
    if (m >= 1.2 && m <= 5) {
        return arrotonda_pari(m, 1);
    }
    return std::nullopt;
}

std::optional<RisultatoRiconoscimento> scegli_foglio_listino(const LibroTabelle& libro,
                                                             const QString& percorso,
                                                             const ContestoRiconoscimento& ctx,
                                                             const DatiMaster* libreria) {
    // Merged cell ranges by sheet name, gathered once for the file and looked up for each sheet
    // below.
    const std::map<QString, std::vector<Intervallo>> unioni = unioni_fogli(percorso);
    std::optional<RisultatoRiconoscimento> migliore;
    ChiaveFoglio chiave_migliore;
    for (const QString& nome : libro.nomi_fogli()) {
        if (foglio_da_saltare(nome)) {
            continue;
        }
        Tabella campione;
        try {
            // Read without a header row, because the recognition has yet to find which row holds
            // the titles.
            campione =
                libro.leggi(nome, {.intestazione = std::nullopt, .massimo_righe = RIGHE_CAMPIONE});
        } catch (const ErroreFile&) {
            continue; // a sheet that cannot be read is no candidate
        }
        const auto it = unioni.find(nome);
        // A sheet with no entry in the map passes null instead of a list of merged ranges.
        auto r = analizza_foglio_listino(ctx, campione.righe, libreria,
                                         it == unioni.end() ? nullptr : &it->second);
        if (!r) {
            continue;
        }
        r->foglio = nome;
        const ChiaveFoglio chiave = chiave_foglio(nome, *r);
        // Strictly greater, so between equal keys the sheet that comes first in the workbook
        // stays. The first candidate is taken without a comparison, as chiave_migliore means
        // nothing until then.
        if (!migliore || chiave > chiave_migliore) {
            migliore = std::move(r);
            chiave_migliore = chiave;
        }
    }
    return migliore;
}

std::optional<RisultatoRiconoscimento> analizza_listino(const QString& percorso) {
    // One snapshot of each shared record for the whole analysis.
    const ContestoRiconoscimento ctx = contesto_corrente();
    // Held until the call below returns, because the other overload receives only the raw pointer.
    const std::shared_ptr<const DatiMaster> libreria = dati_master();
    return analizza_listino(percorso, ctx, libreria.get());
}

std::optional<RisultatoRiconoscimento> analizza_listino(const QString& percorso,
                                                        const ContestoRiconoscimento& ctx,
                                                        const DatiMaster* libreria) {
    // Opened outside the try block, so a workbook that cannot be opened raises its error to the
    // caller instead of looking like a file without a list.
    const LibroTabelle libro(percorso);
    std::optional<RisultatoRiconoscimento> migliore =
        scegli_foglio_listino(libro, percorso, ctx, libreria);
    if (!migliore) {
        return std::nullopt;
    }

    // A reference into the optional that is returned: assigning to r later replaces the result
    // itself.
    RisultatoRiconoscimento& r = *migliore;
    r.fogli = libro.nomi_fogli();
    // The notes are looked up by absolute path, so a relative path is resolved first. They are
    // added before the second pass so that they remain even if it fails.
    if (const auto note = NOTE_PREPARAZIONE().leggi(QFileInfo(percorso).absoluteFilePath())) {
        r.note.append(*note);
    }

    // The whole sheet, read once; whatever goes wrong here leaves the sample's result.
    try {
        // The header row found on the sample becomes the header of the table, and a maximum of 0
        // rows sets no limit.
        Tabella df = libro.leggi(r.foglio, {.intestazione = r.riga, .massimo_righe = 0});
        // The pass changes columns, counts and notes step by step; on a copy, an exception halfway
        // cannot leave a half-updated result.
        RisultatoRiconoscimento completo = r;
        passa_foglio_intero(completo, std::move(df));
        r = std::move(completo);
    } catch (const std::exception&) {
        // The sample's count stays, without righe_esatte and without the sheet.
    }
    return migliore;
}

// ---- summary ---------------------------------------------------------------------------------

QString nota_affidabilita(const Assegnazione& a) {
    if (a.livello == LIVELLO_DA_PROFILO) {
        return QStringLiteral("  (ricordata dalle impostazioni del fornitore)");
    }
    if (a.conferma) {
        return QStringLiteral("  (il %1% è già nella tua libreria)").arg(*a.conferma);
    }
    if (a.livello == u"bassa") {
        return QStringLiteral("  – da controllare");
    }
    return {};
}

QString testo_esempio(const QString& campo, const QString& valore) {
    if (campo == RUOLO_PREZZO || campo == RUOLO_COSTO) {
        // A price that cannot be read as a number is shown as written, without the euro sign, so
        // the user can see what the cell holds.
        if (const auto n = prezzo_a_numero(Valore(valore))) {
            return formatta_cella(Valore(*n)) + QStringLiteral(" €");
        }
        return valore;
    }
    if (campo == u"iva") {
        if (const auto aliquota = valore_iva_riconosciuto(valore)) {
            return QStringLiteral("IVA %1%").arg(*aliquota);
        }
        return QStringLiteral("IVA ?(%1)").arg(valore);
    }
    return valore;
}

std::pair<QString, bool> descrivi_riconoscimento(const RisultatoRiconoscimento& ris) {
    QStringList righe;

    const QString parola = ris.righe == 1 ? QStringLiteral("prodotto") : QStringLiteral("prodotti");
    QString conteggio = QStringLiteral("%1 %2").arg(ris.righe).arg(parola);
    if (!ris.righe_esatte) {
        conteggio.prepend(QStringLiteral("circa "));
    }
    // The row index starts from 0, so 3 is shown as row 4; titles in the first row are not worth
    // mentioning.
    const QString fine = ris.riga > 0
                             ? QStringLiteral(" (i titoli sono alla riga %1).").arg(ris.riga + 1)
                             : QStringLiteral(".");
    // All three texts are passed in one call to arg, so a sheet name that itself contains "%2" is
    // not filled in by mistake.
    righe << QStringLiteral("Ho letto il foglio «%1»: %2%3").arg(ris.foglio, conteggio, fine);

    for (const CampoListino& c : NOMI_CAMPI) {
        const QString campo = c.chiave.toString();
        const QString nome = nome_umano(campo);
        if (const Assegnazione* a = ris.colonne.trova(campo)) {
            righe << QStringLiteral("✔ %1: colonna %2 «%3»%4")
                         .arg(nome, indice_a_lettera(a->indice), a->titolo, nota_affidabilita(*a));
            if (campo == RUOLO_PREZZO && !ris.alternative_prezzo.empty()) {
                QStringList altre;
                for (const auto& [indice, titolo] : ris.alternative_prezzo) {
                    altre << QStringLiteral("%1 «%2»").arg(indice_a_lettera(indice), titolo);
                }
                righe << QStringLiteral("      Altre colonne con prezzi: ") + altre.join(u", ");
            }
            continue;
        }
        // A missing cost gets no line of its own, since a list can do without it.
        if (campo == RUOLO_COSTO) {
            continue;
        }
        // Must come before the test on required fields, which would report the price as not found
        // although the cost can replace it.
        if (campo == RUOLO_PREZZO && ris.colonne.contiene(RUOLO_COSTO)) {
            righe << QStringLiteral("✖ Prezzo di vendita: non trovato, nel listino c'è solo il "
                                    "costo. In «Altre opzioni» scrivi di quanto moltiplicarlo.");
        } else if (campo == u"iva" && ris.iva_documento) {
            righe << QStringLiteral("– IVA: nel listino non c'è la colonna, userò %1% per tutti "
                                    "(c'è scritto in alto nel foglio).")
                         .arg(*ris.iva_documento);
        } else if (std::find(CAMPI_OBBLIGATORI_LISTINO.begin(), CAMPI_OBBLIGATORI_LISTINO.end(),
                             c.chiave) != CAMPI_OBBLIGATORI_LISTINO.end()) {
            righe << QStringLiteral("✖ %1: NON trovata").arg(nome);
        } else if (campo == MARCHIO) {
            righe << QStringLiteral("– %1: non trovato, userò quello che scegli in «Altre opzioni»")
                         .arg(etichetta_tag_impostazione(1));
        } else {
            righe << QStringLiteral("– %1: non trovato").arg(nome);
        }
    }

    for (const QString& avviso : ris.avvisi) {
        righe << QStringLiteral("⚠ ") + avviso;
    }
    for (const QString& nota : ris.note) {
        righe << QStringLiteral("→ ") + nota;
    }
    if (!ris.suggerimenti_desc.empty()) {
        QStringList titoli;
        for (const auto& [indice, titolo] : ris.suggerimenti_desc) {
            titoli << QStringLiteral("«%1»").arg(titolo);
        }
        righe << QStringLiteral("→ Le descrizioni si ripetono: in «Altre opzioni» puoi aggiungere "
                                "%1 alla descrizione.")
                     .arg(titoli.join(QStringLiteral(" e ")));
    }
    if (!ris.esempi.empty()) {
        righe << QStringLiteral("Ecco i primi prodotti:");
        static const QString ORDINE[] = {QStringLiteral("desc"),    QStringLiteral("prezzo"),
                                         QStringLiteral("costo"),   QStringLiteral("iva"),
                                         QStringLiteral("barcode"), QStringLiteral("codforn")};
        // The parts follow ORDINE, not the order in which the example stores them, and empty
        // values are skipped so that no stray separators appear.
        for (const MappaOrdinata<QString>& esempio : ris.esempi) {
            QStringList parti;
            for (const QString& campo : ORDINE) {
                const QString* valore = esempio.trova(campo);
                if (valore && !valore->isEmpty()) {
                    parti << testo_esempio(campo, *valore);
                }
            }
            righe << QStringLiteral("   • ") + parti.join(QStringLiteral(" · "));
        }
    }
    return {righe.join(u'\n'), riconoscimento_sicuro(ris)};
}
