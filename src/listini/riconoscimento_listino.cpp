/*
 * Recognises which column of a supplier's price list holds which field, and returns the
 * assignments with examples, notes and warnings. The rows are cleaned on demand, the header row is
 * found, and a sample of the rows below gives each column its statistics. Title, contents and
 * catalogue matches become scored candidates, which are assigned greedily from the best down;
 * later steps then correct price and cost using the numbers themselves. The steps share the state
 * of one object and build on each other's results, so their order in `esegui` matters. The last
 * two functions are a quick test for numbers and a verdict on whether a result can stand without
 * the user's check.
 */
#include "listini/riconoscimento_listino.h"

#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "core/prezzo_vendita.h"
#include "listini/righe_listino.h"
#include "listini/struttura_listino.h"
#include "listini/vocabolario_listino.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

constexpr int RIGHE_TITOLI = 40;  // rows that set the header's width
constexpr int MASSIMO_DATI = 300; // data rows sampled after the header
// From this score a candidate takes part in the normal assignment; from SOGLIA_DEBOLE up to here
// it is kept aside as a fallback. Scores below SOGLIA_DEBOLE are dropped.
constexpr double SOGLIA_CANDIDATO = 0.45;
constexpr double SOGLIA_DEBOLE = 0.25;
// Smallest share of a column's values found in the catalogue that counts as a confirmation; below
// it the matches are treated as chance and ignored.
constexpr double SOGLIA_CONFERMA = 0.2;

// These keys must equal the `chiave` texts of NOMI_CAMPI, because candidates carry those texts and
// are compared with the constants here.
const QString RUOLO_PREZZO_RICONOSCIUTO = QStringLiteral("prezzo");
const QString RUOLO_COSTO_RICONOSCIUTO = QStringLiteral("costo");
const QString IVA = QStringLiteral("iva");
const QString BARCODE = QStringLiteral("barcode");
const QString DESC = QStringLiteral("desc");

bool testo_pieno(const QString& c) {
    return !c.isEmpty();
}

int celle_piene(const QStringList& r) {
    return static_cast<int>(std::count_if(r.begin(), r.end(), testo_pieno));
}

// A share as a whole percentage for the messages and for `conferma`: 0.734 gives 73.
int percentuale(double quota) {
    return static_cast<int>(arrotonda_pari(quota * 100, 0));
}

// A table of rows whose cells are cleaned only when read: the recognition needs the first
// rows and a sample after the header, never the whole sheet.
template <class Riga> class Sorgente {
public:
    // Keeps only a reference, so the table must outlive this object.
    explicit Sorgente(const std::vector<Riga>& righe) : righe_(righe) {}

    int size() const { return static_cast<int>(righe_.size()); }
    // Counts the cells as they stand, without cleaning them, so measuring the whole sheet stays
    // cheap.
    int larghezza(int i) const {
        return static_cast<int>(righe_[static_cast<std::size_t>(i)].size());
    }
    QStringList pulita(int i) const {
        QStringList r;
        const Riga& grezza = righe_[static_cast<std::size_t>(i)];
        r.reserve(static_cast<qsizetype>(grezza.size()));
        for (const auto& c : grezza) {
            r.append(testo_cella(c));
        }
        return r;
    }
    // Stops at the first cell with text, unlike `pulita`, which cleans the whole row. A row
    // without cells counts as empty.
    bool vuota(int i) const {
        const Riga& grezza = righe_[static_cast<std::size_t>(i)];
        return std::all_of(grezza.begin(), grezza.end(),
                           [](const auto& c) { return testo_cella(c).isEmpty(); });
    }

private:
    const std::vector<Riga>& righe_;
};

// One possible pairing of a field with a column. The same column can appear under several fields,
// and the same field under several columns, until the assignment picks.
struct CandidatoColonna {
    QString campo;
    int colonna;
    double score;
};

// Highest score first; on equal scores the field whose key comes later alphabetically, then
// the higher column.
bool prima(const CandidatoColonna& a, const CandidatoColonna& b) {
    // The three keys together leave no ties between different pairs, so the order does not depend
    // on how the candidates were collected.
    if (a.score != b.score) {
        return a.score > b.score;
    }
    // A column scoring 0.8 both as "prezzo" and as "costo" is offered to "prezzo" first, since
    // "prezzo" sorts after "costo".
    if (a.campo != b.campo) {
        return a.campo > b.campo;
    }
    return a.colonna > b.colonna;
}

// Words that rule out a list price as the current cost, as in "listino precedente" or "variazione
// listino %". The pattern is case-sensitive, so the title must be lowercased before matching.
const QRegularExpression& listino_non_costo() {
    static const QRegularExpression re(QStringLiteral("preceden|variazion|%|margine|vecchio"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Tells whether a header cell looks like product data. What does not read as a number still counts
// when it is made only of ASCII digits, at least 8 of them; an empty text ends with 0 digits and
// fails.
bool numero_o_codice(const QString& c) {
    if (prezzo_a_numero(Valore(c))) {
        return true;
    }
    qsizetype cifre = 0;
    for (const QChar ch : c) {
        if (ch < u'0' || ch > u'9') {
            return false;
        }
        ++cifre;
    }
    return cifre >= 8;
}

// A placeholder given to an untitled column counts as no title, so it is never suggested to the
// user as if it were a real one.
bool titolo_assente(const QString& titolo) {
    const QString t = titolo.trimmed();
    return t.isEmpty() || titolo_segnaposto(norm_titolo(t));
}

// The state of one analysis. The lists and the result only accumulate and `esegui` moves the
// result out at the end, so an instance serves for a single call. Context, catalogue and merged
// ranges are referenced, not copied, and must live until that call returns.
class Analisi {
public:
    Analisi(const ContestoRiconoscimento& ctx, const DatiMaster* libreria,
            const std::vector<Intervallo>* unioni)
        : ctx_(ctx), unioni_(unioni) {
        // A catalogue without products is treated as none at all, so the later steps need only
        // test the pointer.
        if (libreria && libreria->n_prodotti > 0) {
            libreria_ = libreria;
        }
    }

    template <class Riga> std::optional<RisultatoRiconoscimento> esegui(const Sorgente<Riga>& src);

private:
    void statistiche();
    void candidati();
    void assegna();
    void ripiego_debole();
    void costo_da_listino();
    void prezzo_ivato();
    void avvisi_prezzo_e_barcode();
    void costo_ripetuto();
    void esempi();
    void completamenti_descrizione();
    void scambio_prezzo_costo();
    void note_finali();
    void minsan();

    // Looks at the current assignments, so a column is free again as soon as its field moves to
    // another column or is removed.
    bool usata(int colonna) const {
        return std::any_of(r_.colonne.begin(), r_.colonne.end(),
                           [&](const auto& v) { return v.second.indice == colonna; });
    }
    // Negative when the field has no column; callers must check before using it as an index.
    int colonna(const QString& campo) const { return r_.indice(campo); }
    QString titolo(int i) const { return r_.titoli[i]; }
    // Assigns the column to the field, replacing any earlier choice. The level follows from the
    // score unless the caller imposes one, as the weak fallback and the Minsan step do.
    void prendi(const QString& campo, int col, double score, std::optional<QString> livello = {}) {
        Assegnazione a;
        a.indice = col;
        a.score = score;
        a.livello = livello ? *livello : livello_sicurezza(score);
        a.titolo = titolo(col);
        // The confirmation comes from the catalogue share of this very field: a column whose
        // values match known barcodes gets no `conferma` when taken as a description.
        const double c = corrispondenze_[static_cast<std::size_t>(col)].valore(campo);
        if (c >= SOGLIA_CONFERMA) {
            a.conferma = percentuale(c);
        }
        r_.colonne.imposta(campo, std::move(a));
    }
    // Price candidates, weak ones too when asked, in the order of the assignment.
    std::vector<CandidatoColonna> candidati_prezzo(bool deboli) const {
        std::vector<CandidatoColonna> c;
        for (const CandidatoColonna& x : forti_) {
            if (x.campo == RUOLO_PREZZO_RICONOSCIUTO) {
                c.push_back(x);
            }
        }
        if (deboli) {
            for (const CandidatoColonna& x : deboli_) {
                if (x.campo == RUOLO_PREZZO_RICONOSCIUTO) {
                    c.push_back(x);
                }
            }
            std::stable_sort(c.begin(), c.end(), prima);
        }
        return c;
    }

    // Shares of a column's values found in the catalogue, for the three fields that can be looked
    // up there. Any other field reads 0, which stays under SOGLIA_CONFERMA and so changes nothing.
    struct Corrispondenze {
        double barcode = 0;
        double codforn = 0;
        double desc = 0;
        double valore(const QString& campo) const {
            if (campo == BARCODE) {
                return barcode;
            }
            if (campo == u"codforn") {
                return codforn;
            }
            return campo == DESC ? desc : 0.0;
        }
    };

    const ContestoRiconoscimento& ctx_;
    const DatiMaster* libreria_ = nullptr;
    const std::vector<Intervallo>* unioni_;

    std::vector<QStringList> righe_; // cleaned rows, from the first, as far as they are read
    // Group title above each column, empty where there is none; indexed like the titles.
    QStringList gruppi_;
    // The sampled product rows, all padded to the table's width so that any column index is valid
    // in them.
    std::vector<QStringList> dati_;
    // One entry per column, without a value when the column has no filled cell. Sparse columns
    // have figures too, even though they are not candidates.
    std::vector<std::optional<StatisticheColonna>> statistiche_;
    // True for columns with enough filled cells to be judged; only these become candidates.
    std::vector<bool> valutata_;
    std::vector<Corrispondenze> corrispondenze_;
    std::vector<CandidatoColonna> forti_;  // in the order of the assignment
    std::vector<CandidatoColonna> deboli_; // in the order of the assignment
    RisultatoRiconoscimento r_;
};

template <class Riga>
std::optional<RisultatoRiconoscimento> Analisi::esegui(const Sorgente<Riga>& src) {
    // Trailing rows without a filled cell are no part of the table.
    int fine = src.size();
    while (fine > 0 && src.vuota(fine - 1)) {
        --fine;
    }
    // A title row and two products are the least that can be recognised.
    if (fine < 3) {
        return std::nullopt;
    }
    // The width comes from all the rows, not only the sampled ones, so a column filled only far
    // down still gets its place.
    int larghezza = 0;
    for (int i = 0; i < fine; ++i) {
        larghezza = std::max(larghezza, src.larghezza(i));
    }
    for (int i = 0; i < std::min(fine, RIGHE_TITOLI); ++i) {
        righe_.push_back(src.pulita(i));
    }
    const int h = trova_riga_intestazione(ctx_, righe_);
    // Carries on from the rows already cleaned for the header search, so none is cleaned twice.
    // With the header at row 5, reading stops after row 305 or at the end of the table.
    for (int i = static_cast<int>(righe_.size()); i < std::min(fine, h + 1 + MASSIMO_DATI); ++i) {
        righe_.push_back(src.pulita(i));
    }
    r_.riga = h;
    r_.titoli = righe_[static_cast<std::size_t>(h)];
    // From here the number of titles is the number of columns, and the later loops rely on it.
    while (r_.titoli.size() < larghezza) {
        r_.titoli.append(QString());
    }

    gruppi_ = titoli_di_gruppo(righe_, h, larghezza);
    applica_unioni(r_.titoli, gruppi_, h, unioni_);

    for (int i = h + 1; i < std::min(fine, h + 1 + MASSIMO_DATI); ++i) {
        // Works on a copy, because the row in `righe_` is left as read for the search of a VAT
        // rate above the header.
        QStringList riga = righe_[static_cast<std::size_t>(i)];
        while (riga.size() < larghezza) {
            riga.append(QString());
        }
        // Rows with a single filled cell, such as section headings, and summary rows would distort
        // the statistics, so they stay out of the sample.
        if (celle_piene(riga) >= 2 && !riga_di_riepilogo(riga)) {
            dati_.push_back(std::move(riga));
        }
    }
    if (dati_.size() < 2) {
        return std::nullopt;
    }
    // Must come before the scoring, which reads the titles, and after the data rows are collected,
    // since it compares the titles with them.
    r_.titoli_spostati = eredita_titoli_spostati(r_.titoli, dati_);

    statistiche();
    candidati();
    assegna();
    ripiego_debole();
    costo_da_listino();
    prezzo_ivato();
    // Runs after the VAT correction, so a net price column that has just been replaced can be
    // offered here as an alternative.
    for (const CandidatoColonna& c : candidati_prezzo(false)) {
        if (r_.alternative_prezzo.size() < 3 && c.colonna != colonna(RUOLO_PREZZO_RICONOSCIUTO)) {
            r_.alternative_prezzo.emplace_back(c.colonna, titolo(c.colonna));
        }
    }
    // Judges the price column as it stands after the VAT correction, not the one first assigned.
    avvisi_prezzo_e_barcode();
    // Titles made of numbers or barcodes: the first row is already a product.
    const QStringList& intestazione = righe_[static_cast<std::size_t>(h)];
    const int piene = celle_piene(intestazione);
    const auto numeriche =
        std::count_if(intestazione.begin(), intestazione.end(),
                      [](const QString& c) { return testo_pieno(c) && numero_o_codice(c); });
    // More than half of the filled cells must look like data: with 5 filled cells, 3 numeric ones
    // raise the warning and 2 do not.
    if (numeriche * 2 > piene) {
        r_.avvisi.append(QStringLiteral("Non vedo i titoli delle colonne: la prima riga sembra già "
                                        "un prodotto. Controlla le colonne scelte (modalità "
                                        "Manuale)."));
    }
    // Has to come before the examples, which would otherwise show the dropped cost column, and
    // before the swap, which compares price with cost.
    costo_ripetuto();
    // Unlike the alternatives above, this list has no limit, includes the chosen column and
    // carries the scores.
    for (const CandidatoColonna& c : candidati_prezzo(false)) {
        r_.candidati_prezzo.push_back({c.colonna, titolo(c.colonna), c.score});
    }
    esempi();
    completamenti_descrizione();
    scambio_prezzo_costo();
    note_finali();
    // A rate stated in the heading of the document matters only when no column gives the rate row
    // by row.
    if (!r_.colonne.contiene(IVA)) {
        r_.iva_documento = iva_nella_testata(righe_, h);
    }
    minsan();

    r_.righe = static_cast<int>(dati_.size());
    for (std::size_t i = 0; i < std::min<std::size_t>(3, dati_.size()); ++i) {
        r_.righe_dati.push_back(dati_[i]);
    }
    // `r_` is a member, so without the explicit move the whole result would be copied.
    return std::move(r_);
}

void Analisi::statistiche() {
    const int larghezza = static_cast<int>(r_.titoli.size());
    // At least 2 filled cells, or a tenth of the sample when that is more: 15 rows need 2, 300
    // rows need 30.
    const double minimo = std::max(2.0, 0.1 * static_cast<double>(dati_.size()));
    statistiche_.resize(static_cast<std::size_t>(larghezza));
    valutata_.assign(static_cast<std::size_t>(larghezza), false);
    corrispondenze_.assign(static_cast<std::size_t>(larghezza), {});
    for (int i = 0; i < larghezza; ++i) {
        QStringList valori;
        for (const QStringList& r : dati_) {
            if (testo_pieno(r[i])) {
                valori.append(r[i]);
            }
        }
        const auto n = static_cast<std::size_t>(i);
        // Computed before the threshold check, because later steps read the figures of sparse
        // columns as well.
        statistiche_[n] = statistiche_colonna(ctx_, valori);
        if (valori.isEmpty() || valori.size() < minimo) {
            continue;
        }
        valutata_[n] = true;
        if (!libreria_) {
            continue;
        }
        const StatisticheColonna& st = *statistiche_[n];
        const auto codice = [](const QString& v) { return pulisci_codice(Valore(v)); };
        Corrispondenze& c = corrispondenze_[n];
        // The lookups run only where the contents fit: barcodes when at least half the values have
        // a barcode's length, descriptions when over 70 % are textual. Supplier codes have no
        // fixed shape, so they are tried on every judged column.
        if (st.barcode_len >= 0.5) {
            c.barcode =
                corrispondenza_libreria(valori, libreria_->codici_esclusione_barcode, codice);
        }
        c.codforn = corrispondenza_libreria(valori, libreria_->codici_esclusione_fornitore, codice);
        if (st.frac_testo > 0.7) {
            c.desc = corrispondenza_libreria(valori, libreria_->descrizioni, [](const QString& v) {
                return norm_descrizione(Valore(v));
            });
        }
    }
}

void Analisi::candidati() {
    for (int i = 0; i < static_cast<int>(r_.titoli.size()); ++i) {
        const auto n = static_cast<std::size_t>(i);
        if (!valutata_[n]) {
            continue;
        }
        const StatisticheColonna* st = &*statistiche_[n];
        for (const CampoListino& campo : NOMI_CAMPI) {
            const QString chiave = campo.chiave.toString();
            double s = punteggio_campo(ctx_, campo.chiave, titolo(i), st).score;
            if (!gruppi_[i].isEmpty() &&
                (chiave == RUOLO_PREZZO_RICONOSCIUTO || chiave == RUOLO_COSTO_RICONOSCIUTO ||
                 chiave == IVA || chiave == BARCODE)) {
                // A title like "Pubblico" may say little until the group title above it, such as
                // "Prezzo", is put in front. The combined score is cut by 5 %, so 0.80 counts as
                // 0.76, and it is used only when it beats the column's own.
                const QString con_gruppo = gruppi_[i] + u' ' + titolo(i);
                s = std::max(s, 0.95 * punteggio_campo(ctx_, campo.chiave, con_gruppo, st).score);
            }
            const double c = corrispondenze_[n].valore(chiave);
            if (c >= SOGLIA_CONFERMA) {
                // A catalogue match can only raise the score, and even the smallest one accepted
                // makes a strong candidate: a share of 0.2 gives 0.72, 0.5 gives 0.825 and 1 gives
                // 1.
                s = std::max(s, 0.65 + 0.35 * c);
            }
            if (s >= SOGLIA_CANDIDATO) {
                forti_.push_back({chiave, i, s});
            } else if (s >= SOGLIA_DEBOLE) {
                deboli_.push_back({chiave, i, s});
            }
        }
    }
    std::stable_sort(forti_.begin(), forti_.end(), prima);
    std::stable_sort(deboli_.begin(), deboli_.end(), prima);
}

void Analisi::assegna() {
    // Greedy and without second thoughts: going down the sorted list, a pair is taken when both
    // its field and its column are still free. If column 3 scores 0.9 as price and 0.8 as cost, it
    // becomes the price and the cost must find another column.
    for (const CandidatoColonna& c : forti_) {
        if (!r_.colonne.contiene(c.campo) && !usata(c.colonna)) {
            prendi(c.campo, c.colonna, c.score);
        }
    }
}

void Analisi::ripiego_debole() {
    // Only description and price may rest on weak evidence. The price is not guessed when a cost
    // was found. The imposed level "bassa" keeps `riconoscimento_sicuro` from accepting the
    // result.
    for (const QString& campo : {DESC, RUOLO_PREZZO_RICONOSCIUTO}) {
        if (r_.colonne.contiene(campo) ||
            (campo == RUOLO_PREZZO_RICONOSCIUTO && r_.colonne.contiene(RUOLO_COSTO_RICONOSCIUTO))) {
            continue;
        }
        const CandidatoColonna* scelto = nullptr;
        for (const CandidatoColonna& c : deboli_) {
            if (c.campo != campo || usata(c.colonna)) {
                continue;
            }
            if (!scelto || c.score > scelto->score ||
                (c.score == scelto->score && c.colonna > scelto->colonna)) {
                scelto = &c;
            }
        }
        if (scelto) {
            prendi(campo, scelto->colonna, scelto->score, QStringLiteral("bassa"));
        }
    }
}

// When the price is plainly a selling price and no cost was found, a free column titled "listino"
// is taken as the cost. Such a column scored as a price and lost to the chosen one, so it is
// looked for among the price candidates.
void Analisi::costo_da_listino() {
    const int p = colonna(RUOLO_PREZZO_RICONOSCIUTO);
    if (r_.colonne.contiene(RUOLO_COSTO_RICONOSCIUTO) || p < 0 ||
        !titolo_prezzo_vendita(titolo(p))) {
        return;
    }
    std::vector<CandidatoColonna> listini;
    for (const CandidatoColonna& c : candidati_prezzo(false)) {
        const QString t = titolo(c.colonna).toLower();
        if (c.colonna != p && !usata(c.colonna) && t.contains(u"listino") &&
            !listino_non_costo().match(t).hasMatch()) {
            listini.push_back(c);
        }
    }
    if (listini.empty()) {
        return;
    }
    const auto in_vigore = [&](const CandidatoColonna& c) {
        return titolo(c.colonna).toLower().contains(u"in vigore");
    };
    std::stable_sort(listini.begin(), listini.end(),
                     [&](const CandidatoColonna& a, const CandidatoColonna& b) {
                         // A list price marked "in vigore" comes before one that is not, whatever
                         // their scores. On equal scores the leftmost column wins here, the
                         // opposite of `prima`.
                         if (in_vigore(a) != in_vigore(b)) {
                             return in_vigore(a);
                         }
                         if (a.score != b.score) {
                             return a.score > b.score;
                         }
                         return a.colonna < b.colonna;
                     });
    // The score is capped at 0.7 because the cost is inferred: a column that scored 0.9 as a price
    // does not pass that certainty on.
    prendi(RUOLO_COSTO_RICONOSCIUTO, listini.front().colonna, std::min(listini.front().score, 0.7));
}

// Moves the price to a free column holding the same price with VAT. Weak candidates are tried too,
// since the proof lies mostly in the numbers; the first one that passes, in score order, ends the
// search.
void Analisi::prezzo_ivato() {
    const int p = colonna(RUOLO_PREZZO_RICONOSCIUTO);
    if (p < 0) {
        return;
    }
    const int iva = colonna(IVA);
    for (const CandidatoColonna& c : candidati_prezzo(true)) {
        const int i = c.colonna;
        if (i == p || usata(i)) {
            continue;
        }
        // Either test on the numbers is enough, one fixed rate or each row's own; failing both,
        // the two titles together must say that one column includes VAT and the other does not.
        if (e_prezzo_ivato_di(dati_, i, p) || e_prezzo_ivato_con_aliquota(ctx_, dati_, i, p, iva) ||
            (titolo_prezzo_ivato(titolo(i)) && titolo_prezzo_senza_iva(titolo(p)))) {
            Assegnazione a;
            a.indice = i;
            a.score = c.score;
            // The relation between the columns is evidence of its own, so the level is worked out
            // from at least 0.6, while `score` keeps the real figure: a candidate at 0.3 is rated
            // as if it had 0.6.
            a.livello = livello_sicurezza(std::max(c.score, 0.6));
            a.titolo = titolo(i);
            r_.colonne.imposta(RUOLO_PREZZO_RICONOSCIUTO, std::move(a));
            r_.note.append(QStringLiteral("Ho scelto «%1» perché è il prezzo con l'IVA già inclusa "
                                          "(l'altra colonna, «%2», ne è priva).")
                               .arg(titolo(i), titolo(p)));
            return;
        }
    }
}

void Analisi::avvisi_prezzo_e_barcode() {
    if (const Assegnazione* prezzo = r_.colonne.trova(RUOLO_PREZZO_RICONOSCIUTO)) {
        const QString t = norm_titolo(prezzo->titolo);
        if (titolo_prezzo_acquisto(t)) {
            r_.avvisi.append(QStringLiteral("La colonna del prezzo «%1» sembra un prezzo di "
                                            "ACQUISTO: controllala.")
                                 .arg(prezzo->titolo));
        }
        if (t.contains(u"iva esclusa") || t.contains(u"imponibile") || t.contains(u"+ iva") ||
            t.contains(u"+iva")) {
            r_.avvisi.append(QStringLiteral(
                "Il prezzo sembra IVA esclusa: Cassa in Cloud vuole il prezzo IVA inclusa."));
        }
    }
    // Codes already matched in the catalogue need no check-digit warning. Otherwise fewer than 70
    // % valid ones raise it: 13 valid out of 20 do, 14 do not.
    if (const Assegnazione* barcode = r_.colonne.trova(BARCODE); barcode && !barcode->conferma) {
        const auto& st = statistiche_[static_cast<std::size_t>(barcode->indice)];
        if (st && st->barcode_ok < 0.7) {
            r_.avvisi.append(QStringLiteral("Solo il %1% dei codici a barre ha il controllo "
                                            "valido: forse ci sono codici sbagliati o incompleti.")
                                 .arg(percentuale(st->barcode_ok)));
        }
    }
}

void Analisi::costo_ripetuto() {
    const Assegnazione* prezzo = r_.colonne.trova(RUOLO_PREZZO_RICONOSCIUTO);
    const Assegnazione* costo = r_.colonne.trova(RUOLO_COSTO_RICONOSCIUTO);
    if (prezzo && costo && costo_uguale_al_prezzo(dati_, prezzo->indice, costo->indice)) {
        // The note is written before the removal, because `costo` points into the map and must not
        // be read afterwards.
        r_.note.append(QStringLiteral("La colonna «%1» ha gli stessi numeri di «%2»: non è un "
                                      "costo, la ignoro.")
                           .arg(costo->titolo, prezzo->titolo));
        r_.colonne.rimuovi(RUOLO_COSTO_RICONOSCIUTO);
    }
}

void Analisi::esempi() {
    // Up to three products, each with the values of the assigned columns. The Minsan column is
    // assigned later and so does not appear in them.
    for (std::size_t i = 0; i < std::min<std::size_t>(3, dati_.size()); ++i) {
        MappaOrdinata<QString> esempio;
        for (const auto& [campo, a] : r_.colonne) {
            esempio.imposta(campo, dati_[i][a.indice]);
        }
        r_.esempi.push_back(std::move(esempio));
    }
}

void Analisi::completamenti_descrizione() {
    const Assegnazione* desc = r_.colonne.trova(DESC);
    if (!desc) {
        return;
    }
    const auto& st_desc = statistiche_[static_cast<std::size_t>(desc->indice)];
    // Suggestions are wanted only when descriptions repeat, a sign that size, colour or the like
    // stands in another column. With 100 filled descriptions, 97 distinct ones lead to suggestions
    // and 98 do not.
    if (!st_desc || st_desc->univoci >= 0.98) {
        return;
    }
    // A column filled in under 30 % of the sampled rows would complete too few descriptions: with
    // 300 rows it needs 90 filled cells.
    const double minimo = 0.3 * static_cast<double>(dati_.size());
    for (int i = 0; i < static_cast<int>(r_.titoli.size()) && r_.suggerimenti_desc.size() < 2;
         ++i) {
        const auto& st = statistiche_[static_cast<std::size_t>(i)];
        if (usata(i) || titolo_assente(titolo(i)) || !st || st->n < minimo) {
            continue;
        }
        const QString t = titolo(i).toLower();
        if (std::any_of(PAROLE_DESC_EXTRA.begin(), PAROLE_DESC_EXTRA.end(),
                        [&](QStringView p) { return t.contains(p); })) {
            r_.suggerimenti_desc.emplace_back(i, titolo(i));
        }
    }
}

void Analisi::scambio_prezzo_costo() {
    Assegnazione* prezzo = r_.colonne.trova(RUOLO_PREZZO_RICONOSCIUTO);
    Assegnazione* costo = r_.colonne.trova(RUOLO_COSTO_RICONOSCIUTO);
    if (!prezzo || !costo) {
        return;
    }
    const auto& st_p = statistiche_[static_cast<std::size_t>(prezzo->indice)];
    const auto& st_c = statistiche_[static_cast<std::size_t>(costo->indice)];
    // The price's median must be more than 3 % below the cost's: against a cost of 10.00, a price
    // of 9.60 is swapped and 9.80 is not. Columns with a zero median prove nothing, and a title
    // that clearly says selling price or purchase cost outweighs the numbers.
    if (!st_p || !st_c || st_p->mediana == 0 || st_c->mediana == 0 ||
        !(st_p->mediana < 0.97 * st_c->mediana) || titolo_prezzo_vendita(prezzo->titolo) ||
        titolo_prezzo_acquisto(costo->titolo)) {
        return;
    }
    // The whole assignments change places, so column, title, score and level stay together under
    // the new field.
    std::swap(*prezzo, *costo);
    // The examples follow their columns, so that the summary shows the price's own numbers.
    for (MappaOrdinata<QString>& esempio : r_.esempi) {
        QString* p = esempio.trova(RUOLO_PREZZO_RICONOSCIUTO);
        QString* c = esempio.trova(RUOLO_COSTO_RICONOSCIUTO);
        if (p && c) {
            std::swap(*p, *c);
        }
    }
    r_.note.append(
        QStringLiteral("Ho scambiato prezzo e costo: i numeri del costo erano più alti."));
}

void Analisi::note_finali() {
    if (std::any_of(r_.titoli.begin(), r_.titoli.end(),
                    [](const QString& t) { return norm_titolo(t).contains(u"fuori prod"); })) {
        r_.note.append(QStringLiteral("Le righe segnate fuori produzione non vengono importate."));
    }
    const Assegnazione* prezzo = r_.colonne.trova(RUOLO_PREZZO_RICONOSCIUTO);
    // The note appears only with a VAT column and a price title that points to a selling or
    // VAT-inclusive price; a title stating the price is without VAT excludes it.
    if (prezzo && r_.colonne.contiene(IVA) && !titolo_prezzo_senza_iva(prezzo->titolo) &&
        (titolo_prezzo_ivato(prezzo->titolo) || titolo_prezzo_vendita(prezzo->titolo))) {
        r_.note.append(
            QStringLiteral("Uso il prezzo di vendita già IVA inclusa. Se nel file c'è "
                           "l'IVA, per ogni aliquota scegli il reparto corrispondente."));
    }
}

// Runs last so that it takes only a column no other field has claimed. The title alone decides,
// the first match wins, and the fixed level "alta" never makes a result uncertain.
void Analisi::minsan() {
    for (int i = 0; i < static_cast<int>(r_.titoli.size()); ++i) {
        if (!usata(i) && e_titolo_minsan(titolo(i))) {
            prendi(CAMPO_MINSAN.toString(), i, 0.95, QStringLiteral("alta"));
            r_.note.append(nota_minsan(ctx_.minsan_sempre));
            return;
        }
    }
}

} // namespace

std::optional<RisultatoRiconoscimento>
analizza_foglio_listino(const ContestoRiconoscimento& ctx, const std::vector<QStringList>& tabella,
                        const DatiMaster* libreria, const std::vector<Intervallo>* unioni) {
    return Analisi(ctx, libreria, unioni).esegui(Sorgente<QStringList>(tabella));
}

std::optional<RisultatoRiconoscimento>
analizza_foglio_listino(const std::vector<QStringList>& tabella, const DatiMaster* libreria,
                        const std::vector<Intervallo>* unioni) {
    return analizza_foglio_listino(contesto_corrente(), tabella, libreria, unioni);
}

std::optional<RisultatoRiconoscimento>
analizza_foglio_listino(const std::vector<RigaValori>& tabella, const DatiMaster* libreria,
                        const std::vector<Intervallo>* unioni) {
    // A single context serves the whole analysis, so settings published meanwhile cannot mix with
    // those already used.
    const ContestoRiconoscimento ctx = contesto_corrente();
    return Analisi(ctx, libreria, unioni).esegui(Sorgente<RigaValori>(tabella));
}

// A quick filter that stops at the first cell reading as a number of 0 or more. True means only
// that such a number exists, not that it is a price; an empty table gives false.
bool puo_avere_prezzi(const std::vector<QStringList>& tabella) {
    // The same cleaning and the same reading of a number as the column statistics.
    return std::any_of(tabella.begin(), tabella.end(), [](const QStringList& riga) {
        return std::any_of(riga.begin(), riga.end(), [](const QString& grezza) {
            const QString c = testo_cella(grezza);
            if (c.isEmpty()) {
                return false;
            }
            const std::optional<double> x = prezzo_a_numero(Valore(c));
            return x && *x >= 0;
        });
    });
}

// A result is accepted without the user's check only when every mandatory field has a column,
// there are no warnings and no assigned field, mandatory or not, has the level "bassa". Notes do
// not count against it.
bool riconoscimento_sicuro(const RisultatoRiconoscimento& r) {
    for (const QStringView campo : CAMPI_OBBLIGATORI_LISTINO) {
        if (!r.colonne.contiene(campo.toString())) {
            return false;
        }
    }
    return r.avvisi.isEmpty() &&
           std::none_of(r.colonne.begin(), r.colonne.end(),
                        [](const auto& v) { return v.second.livello == u"bassa"; });
}
