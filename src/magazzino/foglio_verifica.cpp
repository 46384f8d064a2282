/*
 * Writes a stock count workbook for a filtered set of products and turns a filled-in copy back
 * into pending edits on the product records. On the way out the products are sorted by folded
 * description and saved with two blank columns to fill in. On the way back the rows are split into
 * filled, invalid and empty, an index of barcode variants gives each filled row its product, the
 * rows of one product are merged, and edits are made only after the user agrees. Index and merged
 * entries point into `records`, so that vector must not grow, shrink or be reordered between
 * building the index and applying the edits.
 */
#include "magazzino/foglio_verifica.h"

#include "catalogo/anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "magazzino/csv_magazzino.h"
#include "magazzino/logica_magazzino.h"
#include "piattaforma/errori.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/libro.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Columns count from 1. A record shorter than the column gives a shared empty value, so callers
// need no length check; the result is a reference into the record and lasts only as long as the
// record's values stay put.
const Valore& cella_verifica(const RecordProdotto& r, int colonna) {
    static const Valore nulla;
    const auto i = static_cast<std::size_t>(colonna - 1);
    return i < r.v.size() ? r.v[i] : nulla;
}

const Valore& cella_riga_verifica(const RigaValori& riga, int colonna) {
    static const Valore nulla;
    // Column 0 is what colonna_verifica gives for a title it did not find, so an optional column
    // missing from the sheet reads as an empty cell on each row.
    if (colonna < 1) {
        return nulla;
    }
    const auto i = static_cast<std::size_t>(colonna - 1);
    return i < riga.size() ? riga[i] : nulla;
}

QString testo_errore_verifica(const std::exception& e) {
    if (const auto* v = dynamic_cast<const ErroreVelmora*>(&e)) {
        return v->testo();
    }
    return QString::fromUtf8(e.what());
}

const QString& errore_foglio_verifica() {
    static const QString t =
        QStringLiteral("Questo non è un foglio di verifica.\nMi aspetto le colonne Barcode, "
                       "Descrizione, Quantità e Soglia di allarme.");
    return t;
}

// The first column (from 1) whose normalised title contains one of the pieces; 0 when none.
int colonna_verifica(const QStringList& titoli, std::initializer_list<QStringView> pezzi) {
    // Titles are the outer loop, so the leftmost matching column wins whatever the order of the
    // pieces: with titles "giacenza" and "quantita" the quantity search gives 1. A piece may sit
    // anywhere in the title, so "soglia di allarme" matches "soglia".
    for (qsizetype i = 0; i < titoli.size(); ++i) {
        for (const QStringView pezzo : pezzi) {
            if (titoli[i].contains(pezzo)) {
                return static_cast<int>(i) + 1;
            }
        }
    }
    return 0;
}

// The barcode written for a product: barcode 1 cleaned, empty when the product has none.
QString barcode_verifica(const Valore& v) {
    // A blank cell is settled before the cleaning, so a product without a barcode gives an empty
    // string and the writer can leave its cell empty.
    if (v.vuoto() || come_testo(v).trimmed().isEmpty()) {
        return {};
    }
    return pulisci_codice(v);
}

// Only ASCII digits count, because the shortcuts that depend on this test compare with '0' and pad
// with it; digits of other scripts take the general path.
bool cifre_verifica(const QString& t) {
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// codice_valido(Valore(t)), without a value made for the usual code of ASCII digits (no
// placeholder is made of digits: valid unless all zeros).
bool codice_valido_verifica(const QString& t) {
    if (!cifre_verifica(t)) {
        return codice_valido(Valore(t));
    }
    return std::any_of(t.begin(), t.end(), [](QChar c) { return c != QLatin1Char('0'); });
}

// Calls `f` with each key variant of the code `t`, in the order varianti_codice(Valore(t))
// gives them, when codice_valido(Valore(t)) holds. A code of ASCII digits, the usual barcode,
// is handled here without a list of its own.
template <class Funzione> void varianti_verifica(const QString& t, Funzione&& f) {
    if (!cifre_verifica(t)) {
        const Valore codice(t);
        if (codice_valido(codice)) {
            for (const QString& variante : varianti_codice(codice)) {
                f(variante);
            }
        }
        return;
    }
    // Traced: "0001070" gives itself and "1070"; "1070" gives itself and "0001070", so both
    // spellings share keys. "00001070" gives three keys: itself, "1070" and "0001070". A 13-digit
    // code without leading zeros gives only itself.
    qsizetype primo = 0;
    while (primo < t.size() && t.at(primo) == QLatin1Char('0')) {
        ++primo;
    }
    if (primo == t.size()) {
        return; // zeros only: no code
    }
    f(t);
    const QString senza_zeri = primo == 0 ? t : t.mid(primo);
    if (primo > 0) {
        f(senza_zeri);
    }
    // The seven-digit form is made only for codes that fit in it once the zeros are gone. The test
    // below drops it when it equals a form already passed, so `f` gets each key once on this path.
    if (senza_zeri.size() < 8) {
        const QString a_sette = senza_zeri.rightJustified(7, QLatin1Char('0'));
        if (a_sette != t && a_sette != senza_zeri) {
            f(a_sette);
        }
    }
}

// A row of the written workbook and its sort key (the description folded once).
struct RigaFoglio {
    QString barcode;
    QString desc;
    QString chiave;
};

// The first eight code units of a key, packed so that comparing the numbers orders as comparing
// the texts would; `certo` when none of them is a surrogate, whose order could depend on how
// the texts are compared.
struct PrefissoVerifica {
    std::uint64_t alto = 0;
    std::uint64_t basso = 0;
    bool certo = true;
    std::uint32_t riga = 0;
};

PrefissoVerifica prefisso_verifica(const QString& chiave, std::uint32_t riga) {
    PrefissoVerifica p;
    p.riga = riga;
    const auto n = std::min<qsizetype>(chiave.size(), 8);
    for (qsizetype i = 0; i < 8; ++i) {
        // Places past the end of the key count as 0, so a shorter key sorts ahead of a longer one
        // that starts with it: "ab" comes before "abc".
        const char16_t c = i < n ? chiave.at(i).unicode() : 0;
        if (c >= 0xD800 && c <= 0xDFFF) {
            p.certo = false;
        }
        std::uint64_t& parte = i < 4 ? p.alto : p.basso;
        // Each unit pushes the earlier ones 16 bits up, leaving the first unit in the highest
        // bits, where it weighs most. For "ab", `alto` ends as 0x0061006200000000 and `basso` as
        // 0.
        parte = (parte << 16) | c;
    }
    return p;
}

// Rows by key, then barcode, stable. Most comparisons are settled by the keys' first
// characters, held beside the rows' places; only ties read the texts.
void ordina_righe_verifica(std::vector<RigaFoglio>& righe) {
    std::vector<PrefissoVerifica> ordine;
    ordine.reserve(righe.size());
    for (std::size_t i = 0; i < righe.size(); ++i) {
        ordine.push_back(prefisso_verifica(righe[i].chiave, static_cast<std::uint32_t>(i)));
    }
    std::stable_sort(ordine.begin(), ordine.end(),
                     [&righe](const PrefissoVerifica& a, const PrefissoVerifica& b) {
                         // Packed prefixes decide only when both are certain and differ. Equal
                         // prefixes may hide a difference after the eighth unit, so they fall
                         // through to the whole keys and then to the barcodes.
                         if (a.certo && b.certo && (a.alto != b.alto || a.basso != b.basso)) {
                             return a.alto != b.alto ? a.alto < b.alto : a.basso < b.basso;
                         }
                         const RigaFoglio& x = righe[a.riga];
                         const RigaFoglio& y = righe[b.riga];
                         const int c = x.chiave.compare(y.chiave);
                         return c != 0 ? c < 0 : x.barcode < y.barcode;
                     });
    // The texts are moved only after the sort has ended, since its comparisons read them through
    // `righe`. Each row number occurs once in `ordine`, so no row is moved from twice.
    std::vector<RigaFoglio> ordinate;
    ordinate.reserve(righe.size());
    for (const PrefissoVerifica& p : ordine) {
        ordinate.push_back(std::move(righe[p.riga]));
    }
    righe.swap(ordinate);
}

// What the filled rows say about one product, gathered before anything is changed. One conflict
// flag serves both numbers, so a disagreement on the threshold also holds back the quantity.
struct VoceVerifica {
    RecordProdotto* prodotto = nullptr;
    std::optional<double> qta;
    std::optional<double> soglia;
    bool conflitto = false;
};

// A number of a row merged into a product's entry: the row's number replaces the entry's, and
// a different earlier number puts the product in conflict.
void unisci_numero_verifica(std::optional<double>& voce, std::optional<double> riga,
                            bool& conflitto) {
    if (!riga) {
        return;
    }
    // The tolerance lets the same number repeated on two rows pass. The flag is not cleared again:
    // 10, then 12, then 12 stays a conflict, although the last two agree.
    if (voce && std::abs(*voce - *riga) > 1e-9) {
        conflitto = true;
    }
    voce = riga;
}

} // namespace

CellaVerifica numero_cella_verifica(const Valore& v) {
    if (cella_vuota(v)) {
        return {};
    }
    const std::optional<double> n = numero_giacenza(v);
    // Zero is a real count and is accepted; text that gives no number and values below zero become
    // errors, which the import reports instead of applying.
    if (!n || *n < 0) {
        return {CellaVerifica::Esito::Errore, 0};
    }
    return {CellaVerifica::Esito::Numero, *n};
}

QString norm_intestazione_verifica(const Valore& v) {
    // Decomposition splits an accented letter into its base letter and a combining mark, so the
    // loop can drop the mark alone: "à" becomes "a" plus a mark, and "a" stays.
    const QString scomposto =
        come_testo(v).trimmed().toLower().normalized(QString::NormalizationForm_D);
    QString risultato;
    risultato.reserve(scomposto.size());
    bool spazio = false;
    for (const char32_t c : scomposto.toUcs4()) {
        if (QChar::category(c) == QChar::Mark_NonSpacing || QChar::combiningClass(c) != 0) {
            continue;
        }
        if (QChar::isSpace(c)) {
            spazio = true;
            continue;
        }
        // A blank is only remembered when met and is written just before the next character that
        // is kept. That turns a run into a single blank and leaves none at either end.
        if (spazio && !risultato.isEmpty()) {
            risultato += QLatin1Char(' ');
        }
        spazio = false;
        const char32_t punto[1] = {c};
        risultato += QString::fromUcs4(punto, 1);
    }
    return risultato;
}

FoglioVerificaLetto leggi_foglio_verifica(const QString& percorso) {
    // The workbook must outlive `foglio` and `righe`, which read from it row by row. The first row
    // delivered supplies the column numbers; the rows after it are classed one at a time.
    Libro wb = apri_libro(percorso, {ModoApertura::Flusso});
    const int indice = wb.indice_foglio(FOGLIO_VERIFICA);
    const Foglio& foglio = indice >= 0 ? wb.foglio(indice) : wb.foglio_attivo();
    LettoreRighe righe = foglio.righe();

    FoglioVerificaLetto letto;
    int col_bc = 0;
    int col_qta = 0;
    int col_soglia = 0;
    int col_desc = 0;
    bool titoli_letti = false;
    while (righe.prossima()) {
        const RigaValori& valori = righe.valori();
        if (!titoli_letti) {
            titoli_letti = true;
            if (righe.numero() != 1) {
                break; // no title row: no column can be found
            }
            QStringList titoli;
            for (const Valore& v : valori) {
                titoli << norm_intestazione_verifica(v);
            }
            col_bc = colonna_verifica(titoli, {u"barcode"});
            col_qta = colonna_verifica(titoli, {u"quantita", u"giacenza", u"qta"});
            col_soglia = colonna_verifica(titoli, {u"soglia"});
            col_desc = colonna_verifica(titoli, {u"descrizione"});
            // Only barcode and quantity are required. The threshold and description columns may be
            // absent: their number stays 0 and their cells then read as empty.
            if (col_bc == 0 || col_qta == 0) {
                throw ErroreFile(errore_foglio_verifica());
            }
            continue;
        }
        const Valore& cella_bc = cella_riga_verifica(valori, col_bc);
        RigaVerifica riga;
        riga.riga = righe.numero();
        riga.barcode = cella_bc.vuoto() ? QString() : pulisci_codice(cella_bc);
        riga.desc = come_testo(cella_riga_verifica(valori, col_desc)).trimmed();
        // A row with neither a usable code nor a description is skipped without being counted, so
        // blank rows do not swell the number of empty ones. A row with a description but no usable
        // code is kept, so that a number written on it is later listed as not found.
        if (!codice_valido_verifica(riga.barcode) && riga.desc.isEmpty()) {
            continue;
        }
        const CellaVerifica qta = numero_cella_verifica(cella_riga_verifica(valori, col_qta));
        const CellaVerifica soglia = numero_cella_verifica(cella_riga_verifica(valori, col_soglia));
        using Esito = CellaVerifica::Esito;
        // The order of these tests matters: a row counts as empty only when both cells are, so one
        // empty cell beside an invalid one goes to the errors. The last branch therefore has at
        // least one number.
        if (qta.esito == Esito::Vuota && soglia.esito == Esito::Vuota) {
            ++letto.vuote;
        } else if (qta.esito == Esito::Errore || soglia.esito == Esito::Errore) {
            // Neither number is used: a valid threshold beside a bad count is left out too.
            letto.non_valide.push_back(std::move(riga));
        } else {
            if (qta.esito == Esito::Numero) {
                riga.qta = qta.numero;
            }
            if (soglia.esito == Esito::Numero) {
                riga.soglia = soglia.numero;
            }
            letto.compilate.push_back(std::move(riga));
        }
    }
    // Reached without columns when the sheet has no rows at all or when its first delivered row is
    // not row 1; both get the same message as wrong titles.
    if (!titoli_letti || col_bc == 0 || col_qta == 0) {
        throw ErroreFile(errore_foglio_verifica());
    }
    return letto;
}

namespace {

std::uint32_t hash_barcode_verifica(const QString& chiave) {
    // Storing and looking up must both go through this function. The seed belongs to the running
    // process, so the values suit an index held in memory and must not be saved.
    return static_cast<std::uint32_t>(qHash(chiave, QHashSeed::globalSeed()));
}

} // namespace

void IndiceBarcode::riserva(std::size_t chiavi) {
    chiavi_.reserve(chiavi);
    voci_.reserve(chiavi);
    indice_.riserva(chiavi);
}

const ProdottiBarcode* IndiceBarcode::cerca(const QString& chiave) const {
    // Both this method and voce() test for an empty index before asking for a place; here the
    // answer is simply nullptr, while voce() first reserves room.
    if (indice_.vuoto()) {
        return nullptr;
    }
    const std::size_t posto = indice_.posto(hash_barcode_verifica(chiave),
                                            [&](std::uint32_t i) { return chiavi_[i] == chiave; });
    // The pointer leads into `voci_`, so it must not be kept across a later voce() call, which may
    // add an entry and move the vector's contents.
    return indice_.libero(posto) ? nullptr : &voci_[indice_.posizione(posto)];
}

ProdottiBarcode& IndiceBarcode::voce(const QString& chiave) {
    if (indice_.vuoto()) {
        indice_.riserva(1);
    }
    const std::uint32_t h = hash_barcode_verifica(chiave);
    const std::size_t posto =
        indice_.posto(h, [&](std::uint32_t i) { return chiavi_[i] == chiave; });
    if (!indice_.libero(posto)) {
        return voci_[indice_.posizione(posto)];
    }
    // The new position is taken before the two vectors grow. They must grow together, because the
    // index stores this one number for both the key and its products.
    const auto i = static_cast<std::uint32_t>(chiavi_.size());
    chiavi_.push_back(chiave);
    voci_.emplace_back();
    indice_.occupa(posto, h, i);
    return voci_.back();
}

std::vector<RecordProdotto*> prodotto_da_barcode(const IndiceBarcode& indice,
                                                 const QString& barcode) {
    std::vector<RecordProdotto*> trovati;
    // A product is filed under several variants, so one code can reach it more than once: "1070"
    // finds the product stored as "0001070" under both keys. Without this check a single product
    // would look like two and its row would be rejected as ambiguous.
    const auto aggiungi = [&trovati](RecordProdotto* r) {
        if (std::find(trovati.begin(), trovati.end(), r) == trovati.end()) {
            trovati.push_back(r);
        }
    };
    varianti_verifica(barcode, [&](const QString& variante) {
        const ProdottiBarcode* voce = indice.cerca(variante);
        if (voce == nullptr) {
            return;
        }
        aggiungi(voce->primo);
        for (RecordProdotto* r : voce->altri) {
            aggiungi(r);
        }
    });
    return trovati;
}

QString esempi(const std::vector<RigaVerifica>& righe, int limite) {
    QStringList linee;
    // A negative limit is raised to 0 before the cast, which would otherwise make it a huge
    // number. With seven rows and a limit of 5, five are listed and the last line says 2 more.
    const auto mostrate = std::min(righe.size(), static_cast<std::size_t>(std::max(limite, 0)));
    for (std::size_t i = 0; i < mostrate; ++i) {
        const RigaVerifica& r = righe[i];
        QString linea = QStringLiteral("• ") +
                        (r.barcode.isEmpty() ? QStringLiteral("senza barcode") : r.barcode);
        if (!r.desc.isEmpty()) {
            linea += QStringLiteral(" — ") + r.desc;
        }
        // The number is filled into its own short text before joining, so a "%1" inside a
        // description read from the sheet stays as it is.
        linea += QStringLiteral(" (riga %1)").arg(r.riga);
        linee << linea;
    }
    if (righe.size() > mostrate) {
        linee << QStringLiteral("• e altri %1").arg(righe.size() - mostrate);
    }
    return linee.join(QLatin1Char('\n'));
}

QString testo_esito(const EsitoVerifica& e, bool applicato) {
    // Serves both the question asked before applying and the report after it. `n_qta` changes
    // meaning between the two, so the caller has to recount it in between.
    QStringList linee;
    if (applicato) {
        linee << QStringLiteral("Prodotti letti: %1.").arg(e.n_prodotti)
              << QStringLiteral("Giacenze aggiornate: %1.").arg(e.n_qta)
              << QStringLiteral("Soglie aggiornate: %1.").arg(e.n_sog)
              << QStringLiteral("Magazzino acceso: %1.").arg(e.n_mag);
        if (e.n_invariati != 0) {
            linee << QStringLiteral("Già uguali, nessuna modifica: %1.").arg(e.n_invariati);
        }
    } else {
        linee << QStringLiteral("Prodotti da aggiornare: %1.").arg(e.n_prodotti)
              << QStringLiteral("Di cui con una quantità: %1.").arg(e.n_qta);
    }
    if (e.vuote != 0) {
        linee << QStringLiteral("Righe lasciate vuote, non toccate: %1.").arg(e.vuote);
    }
    // The titles passed in start with a line feed; with the one added by the join, each list is
    // set apart by a blank line. Empty lists add nothing.
    const auto elenco = [&linee](const QString& titolo, const std::vector<RigaVerifica>& righe) {
        if (!righe.empty()) {
            linee << titolo.arg(righe.size()) << esempi(righe);
        }
    };
    elenco(QStringLiteral("\nNon trovati nel listino: %1."), e.non_trovati);
    elenco(QStringLiteral("\nBarcode che corrisponde a più prodotti, saltati: %1."), e.ambigui);
    elenco(QStringLiteral("\nNumeri non validi, saltati: %1."), e.non_validi);
    if (e.n_conflitti != 0) {
        linee << QStringLiteral("\nStesso prodotto con numeri diversi nel file, saltati: %1.")
                     .arg(e.n_conflitti);
    }
    return linee.join(QLatin1Char('\n'));
}

QString nome_foglio_verifica(const QString& marchio) {
    static const QRegularExpression non_parola(QStringLiteral("[^\\w]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QString nome = QStringLiteral("Verifica_giacenze");
    if (!marchio.isEmpty()) {
        // Each run of other characters becomes one "_", and those at the ends are removed before
        // the cut: "Blu & Co." becomes "Blu_Co_" and then "Blu_Co". Accented letters stay, because
        // the pattern uses Unicode properties.
        QString pulito = marchio;
        pulito.replace(non_parola, QStringLiteral("_"));
        while (pulito.startsWith(QLatin1Char('_'))) {
            pulito.remove(0, 1);
        }
        while (pulito.endsWith(QLatin1Char('_'))) {
            pulito.chop(1);
        }
        pulito = pulito.left(30);
        if (!pulito.isEmpty()) {
            nome += QLatin1Char('_') + pulito;
        }
    }
    return nome + QLatin1Char('_') + adesso().toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".xlsx");
}

// ---- LogicaMagazzino ---------------------------------------------------------------------------

IndiceBarcode LogicaMagazzino::indice_barcode() {
    // Entries point straight at the elements of `records`. Products marked for deletion are left
    // out, so a row carrying the barcode of one of them can only match other products.
    IndiceBarcode indice;
    indice.riserva(records.size());
    for (RecordProdotto& r : records) {
        if (e_da_eliminare_valore(cella_verifica(r, COL_DA_ELIMINARE))) {
            continue;
        }
        varianti_verifica(
            come_testo(cella_verifica(r, COL_BARCODE)).trimmed(), [&](const QString& variante) {
                ProdottiBarcode& voce = indice.voce(variante);
                // All keys of one product are filed before the next product is visited, so a
                // repeated key can only meet the same product as the last one listed. Comparing
                // with that one is enough to keep the list free of repeats.
                if (voce.primo == nullptr) {
                    voce.primo = &r;
                } else if ((voce.altri.empty() ? voce.primo : voce.altri.back()) != &r) {
                    voce.altri.push_back(&r);
                }
            });
    }
    return indice;
}

bool LogicaMagazzino::foglio_verifica(const ParametriFiltro& p) {
    // Returns true only once the workbook is saved; an empty filter result, a cancelled dialog and
    // a failed save all give false.
    assicura_caricati();
    const std::vector<RecordProdotto*> prodotti = filtra(p).first;
    if (prodotti.empty()) {
        messagebox().showinfo(QStringLiteral("Foglio di verifica"),
                              QStringLiteral("Nessun prodotto con questo filtro."));
        return false;
    }

    std::vector<RigaFoglio> righe;
    righe.reserve(prodotti.size());
    for (const RecordProdotto* r : prodotti) {
        QString desc = come_testo(cella_verifica(*r, COL_DESCRIZIONE)).trimmed();
        // The sort key has to be made before `desc` is moved into the row below.
        QString chiave = piega_maiuscole(desc);
        righe.push_back({barcode_verifica(cella_verifica(*r, COL_BARCODE)), std::move(desc),
                         std::move(chiave)});
    }
    ordina_righe_verifica(righe);

    QString percorso = filedialog().asksaveasfilename(
        QStringLiteral("Salva foglio di verifica giacenze"),
        nome_foglio_verifica(p.marchio.isEmpty() ? QString() : p.marchio_lbl), cartella_iniziale(),
        QStringLiteral(".xlsx"), {{QStringLiteral("Excel"), QStringLiteral("*.xlsx")}});
    if (percorso.isEmpty()) {
        return false;
    }
    if (!percorso.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
        percorso += QStringLiteral(".xlsx");
    }

    try {
        Libro wb = nuovo_libro({FOGLIO_VERIFICA});
        Foglio& f = wb.foglio(0);
        // The reader looks for its columns in row 1 by pieces of these titles: "Quantità" is
        // normalised to "quantita" and "Soglia di allarme" holds "soglia". Rewording a title means
        // checking the pieces in leggi_foglio_verifica.
        f.imposta_riga(1, {Valore("Barcode"), Valore("Descrizione"), Valore("Quantità"),
                           Valore("Soglia di allarme")});
        ModificaStile grassetto;
        grassetto.grassetto = true;
        for (int c = 1; c <= 4; ++c) {
            f.applica_stile(1, c, grassetto);
        }
        // Every row brings at most two new texts.
        f.riserva(static_cast<int>(righe.size()), static_cast<int>(righe.size()) * 2);
        const std::vector<bool> testo{true, false};
        RigaValori valori(2);
        int n = 2;
        for (const RigaFoglio& r : righe) {
            // Both cells are set anew on each pass because the row buffer is reused; skipping one
            // would repeat the previous product's text.
            valori[0] = r.barcode.isEmpty() ? Valore() : Valore(r.barcode);
            valori[1] = r.desc.isEmpty() ? Valore() : Valore(r.desc);
            f.imposta_riga(n++, valori, testo);
        }
        // Titles take row 1, so three products end at row 4 and the filter covers A1:D4.
        const int ultima = static_cast<int>(righe.size()) + 1;
        const double larghezze[] = {18, 46, 14, 22};
        for (int c = 1; c <= 4; ++c) {
            f.imposta_larghezza_colonna(c, larghezze[c - 1]);
        }
        f.imposta_filtro_automatico(QStringLiteral("A1:D%1").arg(ultima));
        f.imposta_riquadri_bloccati(QStringLiteral("A2"));
        salva_libro(wb, percorso);
    } catch (const ErrorePermessi&) {
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
        return false;
    } catch (const std::exception& e) {
        messagebox().showerror(QStringLiteral("Foglio di verifica"),
                               QStringLiteral("Non sono riuscito a salvare il file:\n") +
                                   testo_errore_verifica(e));
        return false;
    }

    // The count is filled into the literal alone, before the file name is joined, so a "%1" in the
    // chosen name is left untouched.
    QString testo =
        QStringLiteral("Creato ") + QFileInfo(percorso).fileName() +
        QStringLiteral(" (%1 prodotti, in ordine di descrizione).\nBarcode e "
                       "descrizione sono compilati. Quantità e soglia di allarme sono "
                       "vuote.\nQuando l'hai compilato, premi Importa foglio compilato.")
            .arg(righe.size());
    if (!p.descrizione.isEmpty()) {
        // Concatenated: the filter's words are the user's and may hold "%1".
        testo += QStringLiteral("\nFiltro: ") + p.descrizione + QLatin1Char('.');
    }
    messagebox().showinfo(QStringLiteral("Foglio di verifica"), testo);
    apri_file(QFileInfo(percorso).absolutePath());
    return true;
}

bool LogicaMagazzino::importa_foglio_verifica(const std::optional<QString>& percorso_dato) {
    const QString titolo = QStringLiteral("Importa verifica");
    // Returns true once the user has confirmed, even when every number turns out to be already in
    // place. The edits stay pending until the user saves from the Giacenze tab.
    assicura_caricati();
    if (records.empty()) {
        messagebox().showinfo(titolo, QStringLiteral("Non ho prodotti nel tuo listino."));
        return false;
    }
    QString percorso = percorso_dato.value_or(QString());
    if (!percorso_dato) {
        percorso = filedialog().askopenfilename(
            QStringLiteral("Apri il foglio di verifica compilato"),
            {{QStringLiteral("Excel"), QStringLiteral("*.xlsx")}}, cartella_iniziale());
        if (percorso.isEmpty()) {
            return false;
        }
    }

    FoglioVerificaLetto letto;
    try {
        letto = leggi_foglio_verifica(percorso);
    } catch (const ErrorePermessi&) {
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
        return false;
    } catch (const std::exception& e) {
        messagebox().showerror(titolo, QStringLiteral("Non riesco a leggere il file.\n") +
                                           testo_errore_verifica(e));
        return false;
    }

    // A file whose only numbers are invalid goes on from here, so that the later summary can list
    // those rows; only a file with nothing filled in stops now.
    if (letto.compilate.empty() && letto.non_valide.empty()) {
        QString testo = QStringLiteral("Nel file non ho trovato quantità o soglie compilate.\nLe "
                                       "righe lasciate vuote non modificano il magazzino.");
        if (letto.vuote != 0) {
            testo += QStringLiteral("\nRighe vuote: %1.").arg(letto.vuote);
        }
        messagebox().showinfo(titolo, testo);
        return false;
    }

    EsitoVerifica esito;
    esito.vuote = letto.vuote;
    esito.non_validi = std::move(letto.non_valide);
    const IndiceBarcode indice = indice_barcode();
    std::vector<VoceVerifica> voci;
    // Each product's entry in `voci`, by its place among the records.
    constexpr std::size_t NESSUNA = static_cast<std::size_t>(-1);
    // Gives each record a slot that leads to its entry, so several rows of one product meet
    // without a search. Positions are stored rather than pointers, because `voci` may move as it
    // grows.
    std::vector<std::size_t> posto(records.size(), NESSUNA);
    for (RigaVerifica& riga : letto.compilate) {
        // A row without a valid code yields no variants and so ends among those not found. A code
        // shared by two or more products is set aside, as nothing tells which one was counted.
        const std::vector<RecordProdotto*> trovati = prodotto_da_barcode(indice, riga.barcode);
        if (trovati.empty()) {
            esito.non_trovati.push_back(std::move(riga));
            continue;
        }
        if (trovati.size() > 1) {
            esito.ambigui.push_back(std::move(riga));
            continue;
        }
        // The place comes from the distance to the start of `records`: a pointer to the third
        // record gives 2. It holds only while the vector is the one the index was built on.
        std::size_t& qui = posto[static_cast<std::size_t>(trovati.front() - records.data())];
        if (qui == NESSUNA) {
            qui = voci.size();
            voci.push_back({trovati.front(), {}, {}, false});
        }
        VoceVerifica& voce = voci[qui];
        unisci_numero_verifica(voce.qta, riga.qta, voce.conflitto);
        unisci_numero_verifica(voce.soglia, riga.soglia, voce.conflitto);
    }

    std::vector<VoceVerifica> da_applicare;
    for (VoceVerifica& voce : voci) {
        // A conflict drops the whole product: with 10 on one row and 12 on another neither is
        // applied, nor is its threshold.
        if (voce.conflitto) {
            ++esito.n_conflitti;
        } else {
            da_applicare.push_back(voce);
        }
    }
    esito.n_prodotti = static_cast<int>(da_applicare.size());
    // For the question this counts products that carry a quantity, whether or not it differs from
    // the present one.
    esito.n_qta = static_cast<int>(std::count_if(da_applicare.begin(), da_applicare.end(),
                                                 [](const VoceVerifica& v) { return v.qta; }));
    if (da_applicare.empty()) {
        messagebox().showinfo(titolo, testo_esito(esito, false));
        return false;
    }
    if (!messagebox().askyesno(
            titolo,
            testo_esito(esito, false) +
                QStringLiteral("\n\nLa quantità sostituisce la giacenza: se scrivi 10, diventa "
                               "10.\nSe hai scritto la quantità, il prodotto diventa gestito a "
                               "magazzino.\nLe celle vuote restano come sono.\n\nProcedo? Poi, "
                               "nella scheda Giacenze, premi Salva per scrivere nel tuo "
                               "listino."))) {
        return false;
    }

    // From here the counter means quantities really changed, so the proposed figure is cleared
    // first.
    esito.n_qta = 0;
    const Valore gestito(valore_magazzino_excel(true));
    for (const VoceVerifica& voce : da_applicare) {
        bool cambiato = false;
        if (voce.qta) {
            if (imposta(*voce.prodotto, COL_QTA, Valore(*voce.qta))) {
                ++esito.n_qta;
                cambiato = true;
            }
            // A written quantity also turns stock management on, while a threshold alone does not.
            // If the stock is already 10 and the row says 10 for an unmanaged product, `n_qta`
            // stays put, `n_mag` rises by one and the product is not counted as unchanged.
            if (imposta(*voce.prodotto, COL_MAGAZZINO, gestito)) {
                ++esito.n_mag;
                cambiato = true;
            }
        }
        if (voce.soglia && imposta(*voce.prodotto, COL_SOGLIA, Valore(*voce.soglia))) {
            ++esito.n_sog;
            cambiato = true;
        }
        if (!cambiato) {
            ++esito.n_invariati;
        }
    }
    messagebox().showinfo(titolo, testo_esito(esito, true) +
                                      QStringLiteral("\n\nSono nella scheda Giacenze: premi Salva "
                                                     "nel listino per scrivere."));
    return true;
}
