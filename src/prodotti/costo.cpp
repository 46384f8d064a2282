/*
 * Works out new purchase costs and cost departments for existing products and describes them for
 * the user, without changing any product. A supplier's file is first turned into a FileCosto,
 * whether it is text or a workbook; its rows are then matched to products by code, and each match
 * yields a proposal, a discard with its reason, or a count as unchanged. The margin path can skip
 * the file and take the products as given. Both paths end in confronta_costo and fill one
 * RisultatoCosto, which testo_anteprima and riepilogo turn into text. Pointers to products and
 * file rows are borrowed throughout, so their owners must outlive the matching.
 */
#include "prodotti/costo.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/reparti_iva.h"
#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "core/tabella.h"
#include "listini/analisi_listino.h"
#include "listini/punteggi_colonne.h"
#include "listini/riconoscimento_listino.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/testo/tabella_testo.h"
#include "prodotti/logica_editor.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <cmath>
#include <exception>

namespace {

const QString MSG_SCEGLI_FILE_COSTO = QStringLiteral("Scegli un file Excel o CSV.");
// Also the text of the exceptions thrown while reading a text file. leggi_file_costo swallows
// those, so its callers set this message again themselves.
const QString MSG_FILE_ILLEGGIBILE_COSTO = QStringLiteral("Non riesco a leggere questo file.");
const QString MSG_SENZA_CHIAVI_COSTO =
    QStringLiteral("Non trovo il barcode, il codice fornitore né il codice Minsan.");
const QString MSG_MARGINE_COSTO =
    QStringLiteral("Il margine deve essere tra 0 e 100, esclusi. Es. 50.");

// Columns count from 1 while the vector counts from 0: column 41 is v[40]. A row too short for the
// column, or a column of 0 (which wraps to a huge index), gives the shared null value, so the
// returned reference is valid in every case.
const Valore& cella_costo(const RecordProdotto& r, int colonna) {
    static const Valore nulla;
    const auto i = static_cast<std::size_t>(colonna - 1);
    return i < r.v.size() ? r.v[i] : nulla;
}

QString testo_cella_costo(const RecordProdotto& r, int colonna) {
    return come_testo(cella_costo(r, colonna)).trimmed();
}

// A supplier's file as the cost tools read it: the recognition, the titles of the table read
// with the recognised title row, and its data rows (an empty cell is an empty text).
struct FileCosto {
    RisultatoRiconoscimento ris;
    QStringList titoli;
    std::vector<QStringList> righe;
};

// Decides by the name's ending alone, in any case; the content is not looked at. Other files take
// the workbook path.
bool e_file_testo_costo(const QString& percorso) {
    const QString nome = percorso.toLower();
    return nome.endsWith(QLatin1String(".csv")) || nome.endsWith(QLatin1String(".tsv")) ||
           nome.endsWith(QLatin1String(".txt"));
}

// The rows of a text table read as UTF-8: tab-separated for ".tsv", else the separator the
// content shows. Bytes that are not UTF-8 make the file unreadable.
std::vector<QStringList> righe_testo_costo(const QString& percorso) {
    QByteArray dati = leggi_byte(percorso);
    // The byte order mark is dropped before decoding; left in place it could stick to the first
    // title and spoil its recognition.
    if (dati.startsWith("\xEF\xBB\xBF")) {
        dati.remove(0, 3);
    }
    // Stateless makes a sequence cut off at the end of the data count as an error, instead of
    // being kept for a following call that never comes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode gives a lazy result: the conversion happens on assignment to a QString. The error
    // flag therefore means something only after this line, and `auto` here would make the check
    // below run too early.
    QString testo = utf8.decode(dati);
    if (utf8.hasError()) {
        throw ErroreFile(MSG_FILE_ILLEGGIBILE_COSTO);
    }
    // Frees the raw bytes before the table is built, so that a large file is not held in both
    // forms.
    dati.clear();
    std::vector<QStringList> righe;
    if (percorso.toLower().endsWith(QLatin1String(".tsv"))) {
        auto lette = leggi_csv(testo, QLatin1Char('\t'));
        if (!lette) {
            throw ErroreFile(MSG_FILE_ILLEGGIBILE_COSTO);
        }
        righe = std::move(*lette);
    } else {
        righe = tabella_da_testo(std::move(testo));
    }
    // The size limit is on cells, not rows. An empty row counts as one cell, so a file of blank
    // lines reaches the limit too: rows of 3, 0 and 2 cells count 3 + 1 + 2 = 6. Exactly the
    // maximum is still accepted.
    std::int64_t celle = 0;
    for (const QStringList& r : righe) {
        celle += std::max<qsizetype>(r.size(), 1);
    }
    if (celle > MASSIMO_CELLE_TABELLA) {
        throw ErroreFile(MSG_FILE_ILLEGGIBILE_COSTO);
    }
    return righe;
}

std::optional<FileCosto> leggi_testo_costo(const QString& percorso,
                                           const ContestoRiconoscimento& ctx,
                                           const DatiMaster* libreria) {
    std::vector<QStringList> righe = righe_testo_costo(percorso);
    auto ris = analizza_foglio_listino(ctx, righe, libreria);
    // The recognised title row is used as an index just below, so it must lie inside the table.
    if (!ris || ris->riga < 0 || static_cast<std::size_t>(ris->riga) >= righe.size()) {
        return std::nullopt;
    }
    FileCosto f;
    // Rows above the titles are dropped. With the titles at index 2 of 10 rows, row 2 becomes the
    // titles and rows 3 to 9 become the 7 data rows. The data rows are moved, so `righe` must not
    // be read afterwards.
    const auto inizio = static_cast<std::size_t>(ris->riga);
    f.titoli = righe[inizio];
    f.righe.assign(std::make_move_iterator(righe.begin() + static_cast<std::ptrdiff_t>(inizio) + 1),
                   std::make_move_iterator(righe.end()));
    f.ris = std::move(*ris);
    return f;
}

std::optional<FileCosto> leggi_libro_costo(const QString& percorso,
                                           const ContestoRiconoscimento& ctx,
                                           const DatiMaster* libreria) {
    auto ris = analizza_listino(percorso, ctx, libreria);
    if (!ris) {
        return std::nullopt;
    }
    // Reuses the table that the recognition already loaded, when there is one; otherwise reads the
    // recognised sheet again with its title row as header.
    Tabella tabella = ris->df ? std::move(*ris->df)
                              : leggi_tabella(percorso, ris->foglio, {.intestazione = ris->riga});
    // A moved-from optional still counts as filled. The reset keeps later code from taking the
    // emptied table for a real one; the titles and rows now live in FileCosto alone.
    ris->df.reset();
    FileCosto f;
    f.titoli = std::move(tabella.colonne);
    f.righe = std::move(tabella.righe);
    for (QStringList& r : f.righe) {
        for (QString& c : r) {
            // The placeholder for an empty cell becomes an empty text, as in the text-file path.
            // Otherwise it would be taken for a code, a description or a cost.
            if (c == TESTO_CELLA_VUOTA) {
                c.clear();
            }
        }
    }
    f.ris = std::move(*ris);
    return f;
}

// Nothing when the file cannot be read or holds no recognisable table: a supplier's file
// never makes the proposal fail otherwise.
std::optional<FileCosto> leggi_file_costo(const QString& percorso) {
    try {
        const ContestoRiconoscimento ctx = contesto_corrente();
        // The shared pointer is held here for the whole read, because the functions below receive
        // only the raw pointer.
        const std::shared_ptr<const DatiMaster> libreria = dati_master();
        if (e_file_testo_costo(percorso)) {
            return leggi_testo_costo(percorso, ctx, libreria.get());
        }
        return leggi_libro_costo(percorso, ctx, libreria.get());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The file's rows matched to products, in file order.
struct AbbinamentoCosto {
    // Neither pointer is owned: products belong to the caller's list and rows to the FileCosto
    // that was matched. Destroying or resizing either while the pairs are in use leaves them
    // dangling.
    std::vector<std::pair<const RecordProdotto*, const QStringList*>> coppie;
    // (label, reason) for each row left out, moved as it is into the result's own list.
    std::vector<std::pair<QString, QString>> scarti;
    QString errore; // the stop text
};

// Here the index counts from 0, unlike cella_costo. A column not found (-1) and a row shorter than
// the titles both give an empty text.
QString cella_file_costo(const QStringList& riga, int indice) {
    return indice >= 0 && indice < riga.size() ? riga.at(indice) : QString();
}

// The codes of one file row, read as the products' are.
struct CodiciRigaCosto {
    QString barcode;
    QString codforn;
    QString minsan;
};

// Works in two passes: it reads the codes of the file's rows, indexes the products those codes
// name, then looks up each row. A row gives a pair, a discard or, with no code at all, nothing.
// Each product appears in at most one pair.
AbbinamentoCosto abbina_file_costo(const FileCosto& f,
                                   const std::vector<const RecordProdotto*>& prodotti) {
    AbbinamentoCosto esito;
    const bool con_minsan = config_flag(QStringLiteral("minsan_sempre"));
    const int i_bar = f.ris.indice(QStringLiteral("barcode"));
    const int i_cod = f.ris.indice(QStringLiteral("codforn"));
    // With the setting off the Minsan column is treated as absent, so a file whose only key is
    // Minsan is refused.
    const int i_min = con_minsan ? f.ris.indice(QStringLiteral("minsan")) : -1;
    const int i_desc = f.ris.indice(QStringLiteral("desc"));
    // A description column alone is not enough: it only labels the discards and is never used to
    // match.
    if (i_bar < 0 && i_cod < 0 && i_min < 0) {
        esito.errore = MSG_SENZA_CHIAVI_COSTO;
        return esito;
    }
    // The rows' codes first: only the products that one of them names are indexed.
    std::vector<CodiciRigaCosto> codici;
    codici.reserve(f.righe.size());
    // One set holds all three kinds of code. It only limits what gets indexed; a barcode equal to
    // some supplier code cannot cause a wrong match, because each kind has its own map below.
    QSet<QString> nel_file;
    for (const QStringList& riga : f.righe) {
        CodiciRigaCosto c;
        if (i_bar >= 0) {
            c.barcode = codice_cella(Valore(cella_file_costo(riga, i_bar)));
        }
        if (i_cod >= 0) {
            c.codforn = codice_cella(Valore(cella_file_costo(riga, i_cod)));
        }
        if (i_min >= 0) {
            c.minsan = codice_minsan(Valore(cella_file_costo(riga, i_min)));
        }
        for (const QString* codice : {&c.barcode, &c.codforn, &c.minsan}) {
            if (!codice->isEmpty()) {
                nel_file.insert(*codice);
            }
        }
        // One entry is added for each row, even when its codes are all empty: the second pass
        // pairs `codici[n]` with `f.righe[n]` by position.
        codici.push_back(std::move(c));
    }
    QHash<QString, const RecordProdotto*> per_barcode;
    QHash<QString, const RecordProdotto*> per_codice;
    QHash<QString, const RecordProdotto*> per_minsan;
    // When two products share a key, the first keeps it.
    const auto indicizza = [&nel_file](QHash<QString, const RecordProdotto*>& mappa,
                                       const QString& chiave, const RecordProdotto* p) {
        if (!chiave.isEmpty() && nel_file.contains(chiave) && !mappa.contains(chiave)) {
            mappa.insert(chiave, p);
        }
    };
    for (const RecordProdotto* p : prodotti) {
        if (i_bar >= 0) {
            // Product cells go through the same normalising functions as the file's cells;
            // changing one side only would break the matching.
            indicizza(per_barcode, codice_cella(cella_costo(*p, COL_BARCODE)), p);
        }
        if (i_cod >= 0) {
            indicizza(per_codice, codice_cella(cella_costo(*p, COL_CODICE_FORNITORE)), p);
        }
        if (i_min >= 0) {
            indicizza(per_minsan, codice_minsan(cella_costo(*p, COL_BARCODE_2)), p);
        }
    }
    QSet<QString> raggiunti;
    for (std::size_t n = 0; n < f.righe.size(); ++n) {
        const QStringList& riga = f.righe[n];
        const CodiciRigaCosto& c = codici[n];
        if (c.barcode.isEmpty() && c.codforn.isEmpty() && c.minsan.isEmpty()) {
            continue; // a section title or an empty row
        }
        QString etichetta = cella_file_costo(riga, i_desc).trimmed();
        // The label shown for a discarded row is its description, or else the first code it has,
        // in the order used for matching.
        if (etichetta.isEmpty()) {
            etichetta = !c.barcode.isEmpty()   ? c.barcode
                        : !c.codforn.isEmpty() ? c.codforn
                                               : c.minsan;
        }
        // The keys are tried from barcode to supplier code to Minsan, and the next is used when
        // the previous is empty or unknown. A row whose barcode matches no product but whose
        // supplier code does is still matched.
        const RecordProdotto* p = nullptr;
        if (!c.barcode.isEmpty()) {
            p = per_barcode.value(c.barcode, nullptr);
        }
        if (p == nullptr && !c.codforn.isEmpty()) {
            p = per_codice.value(c.codforn, nullptr);
        }
        if (p == nullptr && !c.minsan.isEmpty()) {
            p = per_minsan.value(c.minsan, nullptr);
        }
        if (p == nullptr) {
            esito.scarti.emplace_back(etichetta, QStringLiteral("non è nel listino"));
            continue;
        }
        // The first row that reaches a product wins. If two rows name the same product with costs
        // 5,00 and 6,00, the proposal uses 5,00 and the second row is discarded, even if they
        // matched through different keys.
        if (raggiunti.contains(p->id)) {
            esito.scarti.emplace_back(
                etichetta, QStringLiteral("questo prodotto è già in un'altra riga del file"));
            continue;
        }
        raggiunti.insert(p->id);
        // `riga` is a reference into `f.righe`, so the stored address stays valid after the loop,
        // for as long as the file's rows do.
        esito.coppie.emplace_back(p, &riga);
    }
    return esito;
}

// Adds the product to the proposals, or counts it unchanged.
void confronta_costo(RisultatoCosto& r, const RecordProdotto& p, double costo,
                     const QString& reparto) {
    const std::optional<double> prima = prezzo_a_numero(cella_costo(p, COL_COSTO));
    const QString reparto_prima = testo_cella_costo(p, COL_REPARTO_COSTO);
    // The tolerance absorbs binary noise, not real differences: a stored 10,0004 equals a new
    // 10,00, while 10,01 does not. A cell with no number is never equal, so the product is
    // proposed.
    const bool stesso_costo = prima && std::fabs(*prima - costo) < 0.001;
    // Both values must match. The same cost with another department is still a proposal, and the
    // departments are compared as exact text.
    if (stesso_costo && reparto_prima == reparto) {
        ++r.invariati;
        return;
    }
    r.proposte.push_back(PropostaCosto{p.id.trimmed(), nome_prodotto_costo(p), p.riga, costo, prima,
                                       reparto, reparto_prima});
}

// The sales department, or nothing after leaving the product out.
std::optional<QString> reparto_vendita_costo(RisultatoCosto& r, const RecordProdotto& p) {
    const QString reparto = testo_cella_costo(p, COL_REPARTO);
    if (reparto.isEmpty()) {
        r.scarti.emplace_back(nome_prodotto_costo(p),
                              QStringLiteral("manca il reparto di vendita"));
        return std::nullopt;
    }
    return reparto;
}

QString nota_reparto_fisso_costo(const QString& reparto) {
    return QStringLiteral("Reparto costo: %1 su tutti i prodotti di questo passaggio.")
        .arg(reparto);
}

const QString NOTA_COME_LA_VENDITA_COSTO =
    QStringLiteral("Reparto costo: come la vendita, prodotto per prodotto.");

// `ok` stays false by default, and the lists stay empty.
RisultatoCosto rifiuto_costo(const QString& motivo) {
    RisultatoCosto r;
    r.motivo = motivo;
    return r;
}

} // namespace

bool gestione_costo_attiva(const Config& cfg) {
    return in_modalita_cassa(cfg) && config_flag(cfg, QStringLiteral("gestione_costo"));
}

// Same test on the current settings snapshot.
bool gestione_costo_attiva() {
    return gestione_costo_attiva(*config());
}

// The percent sign goes first and the trim comes last, so the space in "50 %" disappears too.
// "33,5%" becomes "33.5" and gives 33.5; "0", "100" and an empty text give nothing.
std::optional<double> margine_valido(const QString& testo) {
    QString t = testo;
    t.remove(QLatin1Char('%'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    t = t.trimmed();
    if (t.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<double> m = leggi_decimale(t);
    // The finite test is needed because a NaN would pass both range comparisons.
    if (!m || !std::isfinite(*m) || *m <= 0 || *m >= 100) {
        return std::nullopt;
    }
    return m;
}

std::optional<double> costo_da_margine(const Valore& prezzo, const QString& margine) {
    const std::optional<double> p = prezzo_a_numero(prezzo);
    const std::optional<double> m = margine_valido(margine);
    if (!p || *p <= 0 || !m) {
        return std::nullopt;
    }
    // The margin is a share of the sale price, not a markup on the cost: a price of 40 at a margin
    // of 25 gives 40 × 0.75 = 30.
    return arrotonda_pari(*p * (1 - *m / 100), 2);
}

QString testo_euro(double valore) {
    return testo_decimali(valore, 2).replace(QLatin1Char('.'), QLatin1Char(',')) +
           QStringLiteral(" €");
}

QString nome_prodotto_costo(const RecordProdotto& r) {
    QString nome = testo_cella_costo(r, COL_DESCRIZIONE);
    if (nome.isEmpty()) {
        nome = r.id.trimmed();
    }
    return nome.isEmpty() ? QStringLiteral("Prodotto") : nome;
}

// The price is looked for before the margin is judged, so an empty or invalid margin still shows
// the product and its price, followed by a hint. A product at 40 with margin "50" ends in "40,00 €
// → costo 20,00 €".
QString esempio_margine(const std::vector<const RecordProdotto*>& prodotti,
                        const QString& margine) {
    if (prodotti.empty()) {
        return QStringLiteral("Nessun prodotto in questo gruppo.");
    }
    for (const RecordProdotto* p : prodotti) {
        const std::optional<double> prezzo = prezzo_a_numero(cella_costo(*p, COL_PREZZO_BASE));
        if (!prezzo || *prezzo <= 0) {
            continue;
        }
        const QString inizio =
            QStringLiteral("%1 · %2").arg(nome_prodotto_costo(*p), testo_euro(*prezzo));
        if (margine.trimmed().isEmpty()) {
            return inizio + QStringLiteral(". Scrivi il margine, ad esempio 50.");
        }
        const std::optional<double> costo = costo_da_margine(Valore(*prezzo), margine);
        if (!costo) {
            return inizio + QStringLiteral(". ") + MSG_MARGINE_COSTO;
        }
        return inizio + QStringLiteral(" → costo ") + testo_euro(*costo);
    }
    return QStringLiteral("Nessun prodotto del gruppo ha un prezzo.");
}

// The supplier is filtered afterwards, on the list the editor returns, by exact comparison with
// the trimmed cell. The pointers are not const and are handed on as the editor gave them.
std::vector<RecordProdotto*> filtra_gruppo(LogicaEditor& logica, const QString& reparto,
                                           const QString& categoria, const QString& fornitore,
                                           const std::map<int, QString>& tag_scelti,
                                           const QString& stato) {
    std::vector<RecordProdotto*> gruppo =
        logica.filtra(QString(), reparto, categoria, tag_scelti,
                      stato.isEmpty() ? LogicaEditor::STATI().at(0) : stato);
    const QString id_fornitore = fornitore.trimmed();
    if (!id_fornitore.isEmpty()) {
        std::erase_if(gruppo, [&id_fornitore](const RecordProdotto* p) {
            return testo_cella_costo(*p, COL_FORNITORE) != id_fornitore;
        });
    }
    return gruppo;
}

// "Reparto costo" and "Costo reparto" both match, while "Reparto" or "Costo" alone does not, so
// the sale department and the plain cost column are not taken by mistake.
int indice_reparto_costo(const QStringList& titoli) {
    for (int i = 0; i < titoli.size(); ++i) {
        const QString t = titoli.at(i).toLower();
        if (t.contains(QLatin1String("reparto")) && t.contains(QLatin1String("costo"))) {
            return i;
        }
    }
    return -1;
}

// The recognition's own titles come first; the loaded table's columns serve only when those are
// empty. With neither, the answer is -1.
int indice_reparto_costo(const RisultatoRiconoscimento& ris) {
    if (!ris.titoli.isEmpty()) {
        return indice_reparto_costo(ris.titoli);
    }
    return ris.df ? indice_reparto_costo(ris.df->colonne) : -1;
}

std::pair<std::vector<const RecordProdotto*>, QString>
prodotti_nel_file(const std::vector<const RecordProdotto*>& records, const QString& percorso) {
    if (percorso.isEmpty() || !QFileInfo(percorso).isFile()) {
        return {{}, MSG_SCEGLI_FILE_COSTO};
    }
    const std::optional<FileCosto> f = leggi_file_costo(percorso);
    if (!f) {
        return {{}, MSG_FILE_ILLEGGIBILE_COSTO};
    }
    // The discards are dropped here: the caller gets only the matched products, or an error text
    // with an empty list.
    const AbbinamentoCosto abbinati = abbina_file_costo(*f, records);
    if (!abbinati.errore.isEmpty()) {
        return {{}, abbinati.errore};
    }
    std::vector<const RecordProdotto*> prodotti;
    prodotti.reserve(abbinati.coppie.size());
    for (const auto& coppia : abbinati.coppie) {
        prodotti.push_back(coppia.first);
    }
    return {std::move(prodotti), QString()};
}

RisultatoCosto proponi_da_file(const std::vector<const RecordProdotto*>& prodotti,
                               const QString& percorso, const QString& reparto) {
    if (percorso.isEmpty() || !QFileInfo(percorso).isFile()) {
        return rifiuto_costo(MSG_SCEGLI_FILE_COSTO);
    }
    const std::optional<FileCosto> f = leggi_file_costo(percorso);
    if (!f) {
        return rifiuto_costo(MSG_FILE_ILLEGGIBILE_COSTO);
    }
    // Points into `f`, which lives until the end of the function. The check on the cost column
    // comes before the matching, so a file without it is refused even when its codes would match.
    const Assegnazione* colonna_costo = f->ris.colonne.trova(QStringLiteral("costo"));
    if (colonna_costo == nullptr || colonna_costo->indice < 0) {
        return rifiuto_costo(QStringLiteral("In questo file non trovo la colonna del costo."));
    }
    const QString fisso = reparto.trimmed();
    // A fixed department wins over the file, so the file's department column is not even searched
    // for. The search uses the titles in FileCosto because the table inside the recognition may
    // have been emptied.
    const int i_reparto = fisso.isEmpty() ? indice_reparto_costo(f->titoli) : -1;
    AbbinamentoCosto abbinati = abbina_file_costo(*f, prodotti);
    if (!abbinati.errore.isEmpty()) {
        return rifiuto_costo(abbinati.errore);
    }

    RisultatoCosto r;
    r.ok = true;
    // The matching's discards come first; the loop below adds matched products whose cost or
    // department cannot be used.
    r.scarti = std::move(abbinati.scarti);
    const QString titolo_costo = colonna_costo->titolo.trimmed();
    r.note << QStringLiteral("Costo: colonna «%1».")
                  .arg(titolo_costo.isEmpty() ? QStringLiteral("Costo") : titolo_costo);
    if (!fisso.isEmpty()) {
        r.note << nota_reparto_fisso_costo(fisso);
    } else if (i_reparto >= 0) {
        const QString titolo = f->titoli.at(i_reparto).trimmed();
        r.note << QStringLiteral("Reparto costo: colonna «%1».")
                      .arg(titolo.isEmpty() ? QStringLiteral("Reparto costo") : titolo);
    } else {
        r.note << NOTA_COME_LA_VENDITA_COSTO;
    }

    // One snapshot serves the whole loop, so a change to the registries meanwhile cannot give two
    // rows different answers.
    const std::shared_ptr<const Anagrafiche> anagrafiche_ora = anagrafiche();
    QHash<QString, QString> reparti_letti; // cell text → department ID
    for (const auto& [p, riga] : abbinati.coppie) {
        const QString testo_costo = cella_file_costo(*riga, colonna_costo->indice);
        const std::optional<double> costo = prezzo_a_numero(Valore(testo_costo));
        // An empty cell is treated like any text that is no number: the product is left out and
        // its cost is not set to zero.
        if (!costo) {
            const QString t = testo_costo.trimmed();
            r.scarti.emplace_back(nome_prodotto_costo(*p),
                                  QStringLiteral("costo «%1» non è un numero")
                                      .arg(t.isEmpty() ? QStringLiteral("vuoto") : t));
            continue;
        }
        QString reparto_costo = fisso;
        if (reparto_costo.isEmpty() && i_reparto >= 0) {
            const QString t = cella_file_costo(*riga, i_reparto).trimmed();
            auto trovato = reparti_letti.constFind(t);
            // Each distinct text is looked up once. Failed lookups are kept too, as empty IDs, but
            // each product concerned still gets its own discard.
            if (trovato == reparti_letti.constEnd()) {
                trovato = reparti_letti.insert(t, id_reparto_da_testo(*anagrafiche_ora, t));
            }
            reparto_costo = *trovato;
            // Once the file has a department column, a cell that resolves to no ID leaves the
            // product out; it does not fall back to the sales department.
            if (reparto_costo.isEmpty()) {
                r.scarti.emplace_back(nome_prodotto_costo(*p),
                                      QStringLiteral("reparto costo «%1» non è in anagrafica")
                                          .arg(t.isEmpty() ? QStringLiteral("vuoto") : t));
                continue;
            }
        } else if (reparto_costo.isEmpty()) {
            const std::optional<QString> vendita = reparto_vendita_costo(r, *p);
            if (!vendita) {
                continue;
            }
            reparto_costo = *vendita;
        }
        // Rounding comes before the comparison, so 3,456 in the file is compared and proposed as
        // 3,46. Otherwise a cost already stored as 3,46 would be proposed again.
        confronta_costo(r, *p, arrotonda_pari(*costo, 2), reparto_costo);
    }
    return r;
}

RisultatoCosto proponi_da_margine(const std::vector<const RecordProdotto*>& prodotti,
                                  const QString& margine, const QString& reparto,
                                  const QString& percorso) {
    // The margin is checked before the file is touched, so an invalid one is refused without
    // reading anything.
    const std::optional<double> m = margine_valido(margine);
    if (!m) {
        return rifiuto_costo(MSG_MARGINE_COSTO);
    }
    RisultatoCosto r;
    // Declared outside the block below because `scelti` may point to it until the end of the
    // function.
    std::vector<const RecordProdotto*> dal_file;
    const std::vector<const RecordProdotto*>* scelti = &prodotti;
    if (!percorso.isEmpty()) {
        if (!QFileInfo(percorso).isFile()) {
            return rifiuto_costo(MSG_SCEGLI_FILE_COSTO);
        }
        const std::optional<FileCosto> f = leggi_file_costo(percorso);
        if (!f) {
            return rifiuto_costo(MSG_FILE_ILLEGGIBILE_COSTO);
        }
        AbbinamentoCosto abbinati = abbina_file_costo(*f, prodotti);
        if (!abbinati.errore.isEmpty()) {
            return rifiuto_costo(abbinati.errore);
        }
        // Only the product pointers are copied out. The file and its rows are destroyed at the end
        // of this block, while the products belong to the caller.
        dal_file.reserve(abbinati.coppie.size());
        for (const auto& coppia : abbinati.coppie) {
            dal_file.push_back(coppia.first);
        }
        scelti = &dal_file;
        r.scarti = std::move(abbinati.scarti);
        r.note << QStringLiteral(
            "Il file indica i prodotti. Il costo viene dal margine sul prezzo di vendita.");
    } else {
        r.note << QStringLiteral("Il costo viene dal margine sul prezzo di vendita.");
    }
    const QString fisso = reparto.trimmed();
    r.note << (fisso.isEmpty() ? NOTA_COME_LA_VENDITA_COSTO : nota_reparto_fisso_costo(fisso));
    // Set only after the last possible refusal; from here on a problem with a product leaves out
    // that product alone.
    r.ok = true;
    // The same formula as costo_da_margine, computed once for all the products: a margin of 25
    // gives 0.75, so a price of 12 costs 9,00.
    const double fattore = 1 - *m / 100;
    for (const RecordProdotto* p : *scelti) {
        const std::optional<double> prezzo = prezzo_a_numero(cella_costo(*p, COL_PREZZO_BASE));
        if (!prezzo || *prezzo <= 0) {
            r.scarti.emplace_back(nome_prodotto_costo(*p),
                                  QStringLiteral("manca il prezzo di vendita"));
            continue;
        }
        QString reparto_costo = fisso;
        if (reparto_costo.isEmpty()) {
            const std::optional<QString> vendita = reparto_vendita_costo(r, *p);
            if (!vendita) {
                continue;
            }
            reparto_costo = *vendita;
        }
        confronta_costo(r, *p, arrotonda_pari(*prezzo * fattore, 2), reparto_costo);
    }
    return r;
}

// One row of three cells per proposal, in the same order as the proposals. With no previous cost
// and a new one of 20 the second cell reads "— → 20,00 €".
std::vector<RigaValori> testo_anteprima(const RisultatoCosto& risultato) {
    const QString trattino = QStringLiteral("—");
    const QString freccia = QStringLiteral(" → ");
    std::vector<RigaValori> righe;
    righe.reserve(risultato.proposte.size());
    for (const PropostaCosto& p : risultato.proposte) {
        const QString costo_prima = p.costo_prima ? testo_euro(*p.costo_prima) : trattino;
        const QString reparto_prima = p.reparto_prima.isEmpty() ? trattino : p.reparto_prima;
        const QString reparto = p.reparto.isEmpty() ? trattino : p.reparto;
        righe.push_back({Valore(p.desc.isEmpty() ? p.id : p.desc),
                         Valore(costo_prima + freccia + testo_euro(p.costo)),
                         Valore(reparto_prima + freccia + reparto)});
    }
    return righe;
}

// Does not include `motivo`: a refused result would read only "Nessun prodotto da aggiornare.", so
// `ok` has to be checked first. Zero discards and zero unchanged products add no line, while zero
// proposals do.
QStringList riepilogo(const RisultatoCosto& risultato) {
    QStringList righe = risultato.note;
    const auto n = static_cast<qsizetype>(risultato.proposte.size());
    if (n == 0) {
        righe << QStringLiteral("Nessun prodotto da aggiornare.");
    } else if (n == 1) {
        righe << QStringLiteral("1 prodotto da aggiornare.");
    } else {
        righe << QStringLiteral("%1 prodotti da aggiornare.").arg(n);
    }
    const auto fuori = static_cast<qsizetype>(risultato.scarti.size());
    if (fuori == 1) {
        righe << QStringLiteral("1 riga resta fuori.");
    } else if (fuori > 1) {
        righe << QStringLiteral("%1 righe restano fuori.").arg(fuori);
    }
    if (risultato.invariati == 1) {
        righe << QStringLiteral("1 prodotto ha già questi valori.");
    } else if (risultato.invariati > 1) {
        righe << QStringLiteral("%1 prodotti hanno già questi valori.").arg(risultato.invariati);
    }
    return righe;
}
