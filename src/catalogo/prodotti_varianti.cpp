/*
 * Turns a product of the working workbook into sellable variants and keeps them editable: it finds
 * the parent products, lists their variants, works out which attribute combinations are missing
 * and writes them. Products are read from the workbook's file, while existing variants are read
 * from the in-memory registries. Generating, updating and marking a variant all pass a step to
 * scrivi_file_varianti, which backs up, opens, changes and saves the workbook, then copies the
 * saved "Varianti" sheet back into the registries. Steps refuse by throwing ErroreVelmora before
 * the save, and callers receive that text as the answer; no value means success.
 */
#include "catalogo/prodotti_varianti.h"

#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/attributi_varianti.h"
#include "core/cartella_lavoro.h"
#include "core/layout_master.h"
#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "piattaforma/errori.h"
#include "piattaforma/xlsx/libro.h"

#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>

#include <set>
#include <type_traits>

// A growing std::vector moves its elements only when their move cannot throw, and copies them
// otherwise. With a catalogue of many thousand products, losing this property would copy every
// text at each reallocation.
static_assert(std::is_nothrow_move_constructible_v<ProdottoVarianti>);

namespace {

const QString FOGLIO_VARIANTI_PRODOTTI = QStringLiteral("Varianti");
const QString TITOLO_VARIANTE_ID = QStringLiteral("ID");
const QString TITOLO_VARIANTE_PADRE = QStringLiteral("Prodotto");
const QString ERRORE_PADRE_ASSENTE = QStringLiteral("Non trovo il prodotto nel listino.");
const QString ERRORE_VARIANTE_ASSENTE =
    QStringLiteral("Non trovo questa variante. Riapri il prodotto.");

// The title equal to `titolo`, else the first one beginning with it.
std::optional<QString> titolo_o_inizio_variante(const QStringList& colonne, const QString& titolo) {
    // The exact title wins even when a longer one comes first in the sheet, so looking for "ID"
    // cannot stop at another title that merely begins with those letters.
    if (colonne.contains(titolo)) {
        return titolo;
    }
    for (const QString& c : colonne) {
        if (c.startsWith(titolo)) {
            return c;
        }
    }
    return std::nullopt;
}

// The variant description: "Descrizione (default: …)", else "Descrizione" as the service's
// template writes it.
std::optional<QString> titolo_descrizione_variante(const QStringList& colonne) {
    // A plain search by beginning would not do here: "Descrizione sullo Scontrino" starts with the
    // same word and is another column. Hence the longer prefix first, then the exact title.
    for (const QString& c : colonne) {
        if (c.startsWith(QStringLiteral("Descrizione (default:"))) {
            return c;
        }
    }
    if (colonne.contains(QStringLiteral("Descrizione"))) {
        return QStringLiteral("Descrizione");
    }
    return std::nullopt;
}

// A cell's text as the variants read it: whole numbers without decimals, trimmed.
QString testo_variante(const Valore& v) {
    return come_testo(v).trimmed();
}

// A missing title, and a row without that cell, both read as empty text, so callers can pass a
// column that was not found without checking it first.
QString testo_in_riga_variante(const RigaAnagrafica& r, const std::optional<QString>& titolo) {
    if (!titolo) {
        return {};
    }
    const Valore* v = r.trova(*titolo);
    return v ? testo_variante(*v) : QString();
}

// Accepts the forms a yes takes in a sheet: a true boolean, the number 1 exactly (2 counts as no),
// or one of the listed words after trimming and case folding, so " SI " counts as yes. An empty
// cell or any other text is no.
bool flag_ha_varianti(const Valore& v) {
    if (v.e_booleano()) {
        return v.booleano();
    }
    if (v.e_numero()) {
        return v.numero() == 1.0;
    }
    if (v.e_testo()) {
        static const QStringList si = {QStringLiteral("1"), QStringLiteral("si"),
                                       QStringLiteral("sì"), QStringLiteral("yes"),
                                       QStringLiteral("true")};
        return si.contains(piega_maiuscole(v.testo().trimmed()));
    }
    return false;
}

// The 1-based column of the first title beginning with `inizio`, else `predefinita`.
int colonna_prodotti_varianti(const QStringList& titoli, const QString& inizio, int predefinita) {
    // The first match from the left decides, and its 0-based position becomes a sheet column: a
    // title at index 20 gives column 21.
    for (qsizetype i = 0; i < titoli.size(); ++i) {
        if (titoli[i].startsWith(inizio)) {
            return static_cast<int>(i) + 1;
        }
    }
    return predefinita;
}

// Row 1 of a loaded sheet as texts, empty titles at the end dropped.
QStringList titoli_foglio_variante(const Foglio& ws) {
    QStringList titoli;
    for (const Valore& v : ws.riga(1)) {
        titoli << come_testo(v);
    }
    // Only the trailing blanks go. An empty title between two others must stay, because the
    // position in this list plus one is used as the sheet's column number.
    while (!titoli.isEmpty() && titoli.last().trimmed().isEmpty()) {
        titoli.removeLast();
    }
    return titoli;
}

// Gives a 1-based column, with 0 for "not there": indexOf answers -1 for an unknown title, and
// adding 1 makes it the same 0 as an absent `titolo`. Callers test for 0 before using the column.
int posizione_titolo_variante(const QStringList& titoli, const std::optional<QString>& titolo) {
    return titolo ? static_cast<int>(titoli.indexOf(*titolo)) + 1 : 0;
}

// The first row from row 2 whose cell in `colonna`, as trimmed text, is `id`; 0 when none.
// Only that column is read: the products' sheet may hold a hundred thousand rows of 50 cells.
int riga_variante_con_id(const Foglio& ws, int colonna, const QString& id) {
    // The comparison is exact after trimming the cell, so `id` must arrive trimmed and not empty;
    // an empty one could match a blank cell. The first match wins if an ID is repeated.
    const int ultima = ws.ultima_riga();
    for (int r = 2; r <= ultima; ++r) {
        if (testo_variante(ws.valore(r, colonna)) == id) {
            return r;
        }
    }
    return 0;
}

// The column of a chosen attribute among the titles: "[nome]" itself, else the first
// bracketed title whose name folds alike.
std::optional<QString> colonna_scelta(const QStringList& colonne, const QString& nome) {
    const QString esatto = QStringLiteral("[%1]").arg(nome);
    if (colonne.contains(esatto)) {
        return esatto;
    }
    const QString chiave = piega_maiuscole(nome);
    for (const QString& c : colonne) {
        // Titles that are not attributes give no name from nome_attributo and are passed over, so
        // an ordinary column is never taken for an attribute.
        if (const auto n = nome_attributo(c); n && piega_maiuscole(*n) == chiave) {
            return c;
        }
    }
    return std::nullopt;
}

// Complete means at least one attribute, each with at least one value. A single attribute without
// values would bring the product of the choices down to zero combinations.
bool scelta_attributi_completa(const SceltaAttributi& scelte) {
    if (scelte.empty()) {
        return false;
    }
    for (const auto& [nome, valori] : scelte) {
        if (valori.isEmpty()) {
            return false;
        }
    }
    return true;
}

// Every combination of the chosen values, the first attribute varying slowest.
std::vector<QStringList> tutte_le_combinazioni(const SceltaAttributi& scelte) {
    // Starts from one empty combination and extends it attribute by attribute. With {Rosso, Blu}
    // and {S, M} the list becomes [Rosso], [Blu], then [Rosso, S], [Rosso, M], [Blu, S], [Blu, M].
    // With no attributes the single empty combination would remain, which is why
    // combinazioni_mancanti returns early in that case.
    std::vector<QStringList> tutte{QStringList{}};
    for (const auto& [nome, valori] : scelte) {
        std::vector<QStringList> prossime;
        prossime.reserve(tutte.size() * static_cast<std::size_t>(valori.size()));
        for (const QStringList& base : tutte) {
            for (const QString& v : valori) {
                prossime.push_back(base + QStringList{v});
            }
        }
        tutte = std::move(prossime);
    }
    return tutte;
}

// Joins the non-blank parts with " - ": "Maglia" with [Rosso, M] gives "Maglia - Rosso - M". A
// blank parent description leaves no leading separator.
QString descrizione_variante(const QString& padre, const QStringList& combinazione) {
    QStringList pezzi;
    if (!padre.trimmed().isEmpty()) {
        pezzi << padre.trimmed();
    }
    for (const QString& v : combinazione) {
        if (!v.trimmed().isEmpty()) {
            pezzi << v.trimmed();
        }
    }
    return pezzi.join(QStringLiteral(" - "));
}

// Text made of spaces counts as blank, while a zero or a false is content and makes the cell full.
bool cella_piena_variante(const Valore& v) {
    return !v.vuoto() && !(v.e_testo() && v.testo().trimmed().isEmpty());
}

// The step of a generation, on the loaded workbook.
void scrivi_combinazioni(Libro& wb, const QString& id_padre, const SceltaAttributi& scelte,
                         const std::vector<QStringList>& mancanti) {
    // Both sheets and the parent are checked on the workbook just opened, although genera_varianti
    // checked the parent too: that was an earlier read of the file. Any throw here happens before
    // the save, so changes already made to the loaded workbook never reach the disk.
    Foglio* prodotti = wb.cerca_foglio(FOGLIO_PRODOTTI);
    Foglio* varianti = wb.cerca_foglio(FOGLIO_VARIANTI_PRODOTTI);
    if (prodotti == nullptr || varianti == nullptr) {
        throw ErroreVelmora(QStringLiteral("Nel file mancano i fogli Prodotti o Varianti."));
    }
    const QStringList titoli_prodotti = titoli_foglio_variante(*prodotti);
    const int col_ha = colonna_prodotti_varianti(titoli_prodotti, QStringLiteral("Ha Varianti"), 0);
    if (col_ha == 0) {
        throw ErroreVelmora(QStringLiteral("Nel foglio Prodotti non c'è la colonna Ha Varianti."));
    }
    const int riga_padre = riga_variante_con_id(*prodotti, 1, id_padre);
    if (riga_padre == 0) {
        throw ErroreVelmora(ERRORE_PADRE_ASSENTE);
    }
    // Column 50 is the fallback when the title is missing. A parent marked for deletion gets the
    // same answer as one that is not there.
    const int col_eliminato_padre =
        colonna_prodotti_varianti(titoli_prodotti, QStringLiteral("Da Eliminare"), 50);
    if (e_da_eliminare_valore(prodotti->valore(riga_padre, col_eliminato_padre))) {
        throw ErroreVelmora(ERRORE_PADRE_ASSENTE);
    }
    const QString desc_padre = testo_variante(prodotti->valore(riga_padre, 2));

    QStringList titoli = titoli_foglio_variante(*varianti);
    // Each chosen attribute without its exact "[nome]" title gets a new column, placed before the
    // first "Da Eliminare" title or, failing that, after the last title. With ID, Prodotto,
    // Descrizione, Da Eliminare, `prima` is 3, so the new column is 4 and "Da Eliminare" moves to
    // 5.
    for (const auto& [nome, valori] : scelte) {
        const QString titolo = QStringLiteral("[%1]").arg(nome);
        if (titoli.contains(titolo)) {
            continue;
        }
        qsizetype prima = titoli.size();
        for (qsizetype i = 0; i < titoli.size(); ++i) {
            if (titoli[i].startsWith(QStringLiteral("Da Eliminare"))) {
                prima = i;
                break;
            }
        }
        const int colonna = static_cast<int>(prima) + 1;
        if (prima < titoli.size()) {
            varianti->inserisci_colonne(colonna);
        }
        varianti->imposta(1, colonna, titolo);
        // The list of titles must change together with the sheet: later searches in this loop and
        // all the column numbers below are computed from it.
        titoli.insert(prima, titolo);
    }
    // Column numbers are taken only now, since an insertion above may have shifted the columns to
    // its right.
    const int col_id =
        posizione_titolo_variante(titoli, titolo_o_inizio_variante(titoli, TITOLO_VARIANTE_ID));
    const int col_padre =
        titoli.contains(TITOLO_VARIANTE_PADRE) ? titoli.indexOf(TITOLO_VARIANTE_PADRE) + 1 : 0;
    const int col_desc = posizione_titolo_variante(titoli, titolo_descrizione_variante(titoli));
    if (!titoli.contains(TITOLO_VARIANTE_ID) || col_padre == 0 || col_desc == 0) {
        throw ErroreVelmora(
            QStringLiteral("Il foglio Varianti non ha le colonne ID, Prodotto e Descrizione."));
    }
    const int col_scontrino = posizione_titolo_variante(
        titoli, titolo_o_inizio_variante(titoli, QStringLiteral("Descrizione sullo Scontrino")));
    const int col_eliminare = posizione_titolo_variante(titoli, colonna_da_eliminare(titoli));
    // Kept in the order of `scelte`, the same order tutte_le_combinazioni uses, so that the value
    // at position i of a combination belongs in the column at position i here.
    std::vector<int> col_attributi;
    for (const auto& [nome, valori] : scelte) {
        col_attributi.push_back(static_cast<int>(titoli.indexOf(QStringLiteral("[%1]").arg(nome))) +
                                1);
    }

    // The rows already there, read again from the workbook, and where the new rows go.
    std::set<QStringList> presenti;
    // Starts at the header row, so on a sheet without variants the first new row is row 2.
    int ultima_piena = 1;
    const auto larghezza = static_cast<std::size_t>(titoli.size());
    LettoreRighe righe = varianti->righe();
    while (righe.prossima()) {
        if (righe.numero() < 2) {
            continue;
        }
        const RigaValori& v = righe.valori();
        // Takes a 1-based column. Column 0, meaning not found, and columns past the end of a short
        // row give an empty value instead of an access outside the row.
        const auto cella = [&](int colonna) -> Valore {
            const auto i = static_cast<std::size_t>(colonna - 1);
            return colonna > 0 && i < v.size() ? v[i] : Valore();
        };
        // This runs before the filter on the parent, because the new rows must go below the rows
        // of every product, including those marked for deletion. Only columns within the titles
        // count, and blank rows at the end are not counted, so they get filled.
        for (std::size_t i = 0; i < v.size() && i < larghezza; ++i) {
            if (cella_piena_variante(v[i])) {
                ultima_piena = righe.numero();
                break;
            }
        }
        // Rows marked for deletion do not count as present, so a combination that was removed can
        // be generated again.
        if (testo_variante(cella(col_padre)) != id_padre ||
            (col_eliminare > 0 && e_da_eliminare_valore(cella(col_eliminare)))) {
            continue;
        }
        QStringList chiave;
        for (const int c : col_attributi) {
            chiave << testo_variante(cella(c));
        }
        presenti.insert(chiave);
    }

    // Advances only for rows really written, so skipped combinations leave no gaps.
    int riga = ultima_piena;
    for (const QStringList& combinazione : mancanti) {
        // `mancanti` was computed from the registries in memory, and the workbook may already hold
        // some of those combinations. Skipping them here avoids a second row for the same variant.
        if (presenti.count(combinazione) > 0) {
            continue;
        }
        ++riga;
        const QString desc = descrizione_variante(desc_padre, combinazione);
        // Each new row gets its own random identifier, written without braces;
        // trova_variante_nel_libro later finds the row by this text.
        varianti->imposta(riga, col_id, QUuid::createUuid().toString(QUuid::WithoutBraces));
        varianti->imposta(riga, col_padre, id_padre);
        varianti->imposta(riga, col_desc, desc);
        if (col_scontrino > 0) {
            varianti->imposta(riga, col_scontrino, desc);
        }
        for (std::size_t i = 0; i < col_attributi.size(); ++i) {
            varianti->imposta(riga, col_attributi[i], combinazione[static_cast<qsizetype>(i)]);
        }
    }
    // Set after the rows, in the same save, so the parent's flag and its variants reach the file
    // together.
    prodotti->imposta(riga_padre, col_ha, Valore(true));
}

// The row of a variant in the loaded "Varianti", with the sheet's titles; raises the answer
// when the sheet lacks a column or the variant.
struct RigaVarianteLibro {
    // Points into the workbook passed to the search, so it is to be used only while that workbook
    // is open, inside the same step.
    Foglio* foglio = nullptr;
    QStringList titoli;
    int riga = 0;
};

// Checks the columns before looking for the row, so a sheet lacking them answers with
// `errore_colonne` rather than with an unknown variant. Once it returns, every title in
// `richieste` is known to have a column and the row is at least 2, so callers can write without
// testing for 0.
RigaVarianteLibro trova_variante_nel_libro(Libro& wb, const QString& id,
                                           const QStringList& richieste,
                                           const QString& errore_colonne) {
    RigaVarianteLibro r;
    r.foglio = wb.cerca_foglio(FOGLIO_VARIANTI_PRODOTTI);
    if (r.foglio == nullptr) {
        throw ErroreVelmora(errore_colonne);
    }
    r.titoli = titoli_foglio_variante(*r.foglio);
    if (!r.titoli.contains(TITOLO_VARIANTE_ID)) {
        throw ErroreVelmora(errore_colonne);
    }
    for (const QString& t : richieste) {
        // The deletion column has its own search, colonna_da_eliminare, and must be checked with
        // the same one the callers use to get its position.
        const auto trovato = t == QStringLiteral("Da Eliminare")
                                 ? colonna_da_eliminare(r.titoli)
                                 : titolo_o_inizio_variante(r.titoli, t);
        if (!trovato) {
            throw ErroreVelmora(errore_colonne);
        }
    }
    r.riga = riga_variante_con_id(*r.foglio,
                                  static_cast<int>(r.titoli.indexOf(TITOLO_VARIANTE_ID)) + 1, id);
    if (r.riga == 0) {
        throw ErroreVelmora(ERRORE_VARIANTE_ASSENTE);
    }
    return r;
}

// The program's own errors carry their text as a QString; for other exceptions what() is taken as
// UTF-8.
QString testo_eccezione_varianti(const std::exception& e) {
    if (const auto* v = dynamic_cast<const ErroreVelmora*>(&e)) {
        return v->testo();
    }
    return QString::fromUtf8(e.what());
}

} // namespace

// Shows numbers, and texts that read as numbers, with two decimals and a comma: "12,5" is read as
// 12.5 and shown as "12,50". A text that is no number, or a value that is not finite, is shown as
// it stands, so the user sees what the cell really holds.
QString prezzo_variante_da_mostrare(const Valore& v) {
    if (v.vuoto()) {
        return {};
    }
    std::optional<double> numero;
    if (v.e_numero()) {
        numero = v.numero();
    } else if (v.e_testo()) {
        QString t = v.testo().trimmed();
        if (t.isEmpty()) {
            return {};
        }
        numero = leggi_decimale(t.replace(u',', u'.'));
    }
    if (!numero || !std::isfinite(*numero)) {
        return come_testo(v);
    }
    return testo_decimali(*numero, 2).replace(u'.', u',');
}

// Gives one entry per row with an ID, deleted products included and marked as such, so each caller
// filters them. A missing file, a missing sheet and a failed read all give an empty list.
std::vector<ProdottoVarianti> leggi_prodotti(const QString& percorso) {
    std::vector<ProdottoVarianti> prodotti;
    if (percorso.isEmpty() || !QFileInfo(percorso).isFile()) {
        return prodotti;
    }
    try {
        Libro wb = apri_libro(percorso, {.modo = ModoApertura::Flusso});
        const Foglio* ws = wb.cerca_foglio(FOGLIO_PRODOTTI);
        if (ws == nullptr) {
            return prodotti;
        }
        // The columns assumed when the header row lacks a title; each is replaced by the first
        // title with the matching beginning.
        int col_ha = 21;
        int col_prezzo = 22;
        int col_eliminato = 50;
        {
            // A separate read limited to row 1 finds the columns first, because the main read
            // below must already know which ones to convert.
            LettoreRighe titoli_letti = ws->righe(OpzioniLettura{.fino_alla_riga = 1});
            if (titoli_letti.prossima()) {
                QStringList titoli;
                for (const Valore& t : titoli_letti.valori()) {
                    titoli << come_testo(t);
                }
                col_ha = colonna_prodotti_varianti(titoli, QStringLiteral("Ha Varianti"), col_ha);
                col_prezzo =
                    colonna_prodotti_varianti(titoli, QStringLiteral("Prezzo Base"), col_prezzo);
                col_eliminato = colonna_prodotti_varianti(titoli, QStringLiteral("Da Eliminare"),
                                                          col_eliminato);
            }
        }
        // Only the five columns read are turned into values: the other cells of a wide
        // catalogue would be converted for nothing.
        LettoreRighe righe = ws->righe(OpzioniLettura{
            .colonne = colonne_indice({0, 1, col_ha - 1, col_prezzo - 1, col_eliminato - 1})});
        // The lambda below returns references, so the empty value given for short rows must
        // outlive each call.
        static const Valore nulla;
        while (righe.prossima()) {
            if (righe.numero() == 1) {
                continue;
            }
            const RigaValori& v = righe.valori();
            const auto cella = [&v](int colonna) -> const Valore& {
                const auto i = static_cast<std::size_t>(colonna - 1);
                return i < v.size() ? v[i] : nulla;
            };
            ProdottoVarianti p;
            p.id = testo_variante(cella(1));
            if (p.id.isEmpty()) {
                continue;
            }
            p.desc = testo_variante(cella(2));
            p.prezzo_grezzo = cella(col_prezzo);
            p.prezzo = prezzo_variante_da_mostrare(p.prezzo_grezzo);
            p.ha = flag_ha_varianti(cella(col_ha));
            p.eliminato = e_da_eliminare_valore(cella(col_eliminato));
            prodotti.push_back(std::move(p));
        }
    } catch (const std::exception&) {
        // The products read before the error are dropped too: a partial list would make existing
        // products look absent.
        return {};
    }
    return prodotti;
}

std::vector<ProdottoVarianti> leggi_prodotti() {
    return leggi_prodotti(percorso_listino_lavoro());
}

// A product is a parent if its flag says so or if at least one variant not marked for deletion
// names it, so a parent whose flag was never set still appears. Products marked for deletion are
// left out in both cases.
std::vector<ProdottoVarianti> padri(const std::vector<ProdottoVarianti>& prodotti,
                                    const Anagrafiche& a) {
    const QStringList colonne = colonne_foglio(a, FOGLIO_VARIANTI_PRODOTTI);
    const std::optional<QString> eliminare = colonna_da_eliminare(colonne);
    QSet<QString> nominati;
    if (colonne.contains(TITOLO_VARIANTE_PADRE)) {
        for (const RigaAnagrafica& r : righe_foglio(a, FOGLIO_VARIANTI_PRODOTTI)) {
            const Valore* segno = eliminare ? r.trova(*eliminare) : nullptr;
            if (segno == nullptr || !e_da_eliminare_valore(*segno)) {
                nominati.insert(testo_in_riga_variante(r, TITOLO_VARIANTE_PADRE));
            }
        }
    }
    std::vector<ProdottoVarianti> scelti;
    for (const ProdottoVarianti& p : prodotti) {
        if (!p.eliminato && (p.ha || nominati.contains(p.id))) {
            scelti.push_back(p);
        }
    }
    return scelti;
}

std::vector<ProdottoVarianti> padri() {
    return padri(leggi_prodotti(), *anagrafiche());
}

// Groups the variants not marked for deletion by the trimmed text of "Prodotto", keeping the
// sheet's order within each group. Optional columns that are missing leave their fields empty;
// without "Prodotto" there is nothing to group by and the map is empty.
QHash<QString, std::vector<RigaVariante>> varianti_per_padre(const Anagrafiche& a) {
    QHash<QString, std::vector<RigaVariante>> mappa;
    const QStringList colonne = colonne_foglio(a, FOGLIO_VARIANTI_PRODOTTI);
    if (!colonne.contains(TITOLO_VARIANTE_PADRE)) {
        return mappa;
    }
    const std::optional<QString> eliminare = colonna_da_eliminare(colonne);
    const std::optional<QString> col_id =
        colonne.contains(TITOLO_VARIANTE_ID) ? std::optional(TITOLO_VARIANTE_ID) : std::nullopt;
    const std::optional<QString> col_desc = titolo_descrizione_variante(colonne);
    const std::optional<QString> col_barcode =
        titolo_o_inizio_variante(colonne, QStringLiteral("Barcode Vendita 1"));
    const std::optional<QString> col_prezzo =
        titolo_o_inizio_variante(colonne, QStringLiteral("Prezzo Base"));
    // The attributes are listed once before the rows, and each variant then gets an entry for
    // every one of them, empty where its cell is.
    std::vector<std::pair<QString, QString>> attributi;
    for (const VistaAttributo& v : elenco_attributi(a)) {
        attributi.emplace_back(v.nome, v.colonna);
    }
    for (const RigaAnagrafica& r : righe_foglio(a, FOGLIO_VARIANTI_PRODOTTI)) {
        const Valore* segno = eliminare ? r.trova(*eliminare) : nullptr;
        if (segno != nullptr && e_da_eliminare_valore(*segno)) {
            continue;
        }
        RigaVariante riga;
        riga.id = testo_in_riga_variante(r, col_id);
        riga.desc = testo_in_riga_variante(r, col_desc);
        riga.barcode = testo_in_riga_variante(r, col_barcode);
        if (col_prezzo) {
            if (const Valore* p = r.trova(*col_prezzo)) {
                riga.prezzo = prezzo_variante_da_mostrare(*p);
            }
        }
        for (const auto& [nome, colonna] : attributi) {
            riga.valori.insert(nome, testo_in_riga_variante(r, colonna));
        }
        mappa[testo_in_riga_variante(r, TITOLO_VARIANTE_PADRE)].push_back(std::move(riga));
    }
    return mappa;
}

std::vector<RigaVariante> varianti_di(const QString& id_padre) {
    // An unknown parent, or one without variants, gives an empty list.
    return varianti_per_padre(*anagrafiche()).value(id_padre.trimmed());
}

// Two steps: risolvi_id_prodotto turns the typed text into an ID through the till's product index,
// then that ID is looked up in `prodotti`. An error from the first step is passed on unchanged; a
// product found in the index but absent or marked for deletion here gives the not-found answer.
// Exactly one half of the pair is set on the paths that end in this function.
std::pair<std::optional<ProdottoVarianti>, std::optional<QString>>
risolvi_padre(const QString& testo, const std::vector<ProdottoVarianti>& prodotti) {
    auto [trovato, errore] = risolvi_id_prodotto(indice_prodotti_cassa(), testo);
    if (!trovato) {
        return {std::nullopt, errore};
    }
    for (const ProdottoVarianti& p : prodotti) {
        if (p.id == trovato->id.trimmed() && !p.eliminato) {
            return {p, std::nullopt};
        }
    }
    return {std::nullopt, ERRORE_PADRE_ASSENTE};
}

std::pair<std::optional<ProdottoVarianti>, std::optional<QString>>
risolvi_padre(const QString& testo) {
    return risolvi_padre(testo, leggi_prodotti());
}

// Builds one key per existing variant of the parent, its values in the order of `scelte`, and
// keeps the combinations whose key is not among them. With {Rosso, Blu} and {S, M} and a variant
// Rosso/S already there, three remain, still in generation order.
std::vector<QStringList> combinazioni_mancanti(const QString& id_padre,
                                               const SceltaAttributi& scelte,
                                               const QStringList& colonne,
                                               const std::vector<RigaAnagrafica>& righe) {
    if (scelte.empty()) {
        return {};
    }
    const std::optional<QString> eliminare = colonna_da_eliminare(colonne);
    std::vector<std::optional<QString>> colonne_scelte;
    for (const auto& [nome, valori] : scelte) {
        // An attribute without a column stays in the list as absent, so keys keep the same length
        // as the combinations. Its value then reads as empty and no existing row matches a
        // combination with a real value there.
        colonne_scelte.push_back(colonna_scelta(colonne, nome));
    }
    const QString padre = id_padre.trimmed();
    std::set<QStringList> presenti;
    for (const RigaAnagrafica& r : righe) {
        const Valore* segno = eliminare ? r.trova(*eliminare) : nullptr;
        if ((segno != nullptr && e_da_eliminare_valore(*segno)) ||
            testo_in_riga_variante(r, TITOLO_VARIANTE_PADRE) != padre) {
            continue;
        }
        QStringList chiave;
        for (const auto& c : colonne_scelte) {
            chiave << testo_in_riga_variante(r, c);
        }
        presenti.insert(chiave);
    }
    std::vector<QStringList> mancanti;
    for (QStringList& combinazione : tutte_le_combinazioni(scelte)) {
        if (presenti.count(combinazione) == 0) {
            mancanti.push_back(std::move(combinazione));
        }
    }
    return mancanti;
}

std::vector<QStringList> combinazioni_mancanti(const QString& id_padre,
                                               const SceltaAttributi& scelte) {
    const auto a = anagrafiche();
    return combinazioni_mancanti(id_padre, scelte, colonne_foglio(*a, FOGLIO_VARIANTI_PRODOTTI),
                                 righe_foglio(*a, FOGLIO_VARIANTI_PRODOTTI));
}

// Returns all the combinations first, then those still to be created: two colours by two sizes
// with one variant present gives {4, 3}. An incomplete choice gives {0, 0}.
std::pair<int, int> anteprima_generazione(const QString& id_padre, const SceltaAttributi& scelte) {
    if (!scelta_attributi_completa(scelte)) {
        return {0, 0};
    }
    int tutte = 1;
    for (const auto& [nome, valori] : scelte) {
        tutte *= static_cast<int>(valori.size());
    }
    return {tutte, static_cast<int>(combinazioni_mancanti(id_padre, scelte).size())};
}

std::optional<QString> genera_varianti(const QString& id_padre, const SceltaAttributi& scelte) {
    if (!scelta_attributi_completa(scelte)) {
        return QStringLiteral("Scegli almeno un attributo e, per ciascuno, almeno un valore.");
    }
    const QString padre = id_padre.trimmed();
    // The parent is checked before anything is written: a refused generation must leave no
    // dated copy behind, since each one pushes an older restore point out of Backup.
    const std::vector<ProdottoVarianti> prodotti = leggi_prodotti();
    if (std::none_of(prodotti.begin(), prodotti.end(),
                     [&](const ProdottoVarianti& p) { return p.id == padre && !p.eliminato; })) {
        return ERRORE_PADRE_ASSENTE;
    }
    // Finding nothing to add is also answered before the write, so repeating the same generation
    // makes no backup.
    const std::vector<QStringList> mancanti = combinazioni_mancanti(padre, scelte);
    if (mancanti.empty()) {
        return QStringLiteral("Queste combinazioni ci sono già.");
    }
    // The step captures local variables by reference, which holds because scrivi_file_varianti
    // runs it before returning.
    return scrivi_file_varianti(
        [&](Libro& wb) { scrivi_combinazioni(wb, padre, scelte, mancanti); });
}

std::optional<QString> aggiorna_variante(const QString& id_variante, const QString& barcode,
                                         const QString& prezzo) {
    const QString id = id_variante.trimmed();
    if (id.isEmpty()) {
        return QStringLiteral("Seleziona una variante.");
    }
    // The price is converted before the workbook is touched, so a refused price leaves neither a
    // backup nor a half-made change with only the barcode.
    const auto [importo, errore] = converti_valore(TIPO_PREZZO, prezzo);
    if (errore) {
        return errore;
    }
    const QString codice = barcode.trimmed();
    return scrivi_file_varianti([&](Libro& wb) {
        const RigaVarianteLibro r = trova_variante_nel_libro(
            wb, id, {QStringLiteral("Barcode Vendita 1"), QStringLiteral("Prezzo Base")},
            QStringLiteral("Il foglio Varianti non ha barcode o prezzo."));
        const int col_barcode = posizione_titolo_variante(
            r.titoli, titolo_o_inizio_variante(r.titoli, QStringLiteral("Barcode Vendita 1")));
        const int col_prezzo = posizione_titolo_variante(
            r.titoli, titolo_o_inizio_variante(r.titoli, QStringLiteral("Prezzo Base")));
        // The barcode is stored as text and the cell is given the text format, because a code read
        // as a number would lose its leading zeros: 00123 would become 123.
        r.foglio->imposta_testo(r.riga, col_barcode, codice);
        ModificaStile testo;
        testo.formato_numero = FORMATO_TESTO;
        r.foglio->applica_stile(r.riga, col_barcode, testo);
        r.foglio->imposta(r.riga, col_prezzo, importo);
    });
}

// The row is marked, not removed: it keeps its place and ID in the sheet, and the readers here
// skip it through e_da_eliminare_valore.
std::optional<QString> segna_variante_da_eliminare(const QString& id_variante) {
    const QString id = id_variante.trimmed();
    if (id.isEmpty()) {
        return QStringLiteral("Seleziona una variante.");
    }
    return scrivi_file_varianti([&](Libro& wb) {
        const RigaVarianteLibro r =
            trova_variante_nel_libro(wb, id, {QStringLiteral("Da Eliminare")},
                                     QStringLiteral("Il foglio Varianti non ha la colonna Da "
                                                    "Eliminare."));
        r.foglio->imposta(r.riga,
                          posizione_titolo_variante(r.titoli, colonna_da_eliminare(r.titoli)),
                          VALORE_DA_ELIMINARE);
    });
}

// Runs `modifica` between the backup and the save, and returns the text to show when something
// fails. The registries are updated only after the save succeeded, so memory never shows a change
// the file does not have.
std::optional<QString> scrivi_file_varianti(const std::function<void(Libro&)>& modifica) {
    const QString percorso = percorso_listino_lavoro();
    if (percorso.isEmpty() || !QFileInfo(percorso).isFile()) {
        return QStringLiteral("%1 non trovato.").arg(nome_listino());
    }
    // The workbook's file is replaced in one step below, so the backup may be a second name
    // of it. Without the backup nothing is written.
    std::optional<QString> backup;
    try {
        backup = backup_listino_lavoro(ModoBackup::SecondoNome);
    } catch (const std::exception& e) {
        return testo_eccezione_varianti(e);
    }
    std::optional<FoglioAnagrafica> varianti;
    try {
        Libro wb = apri_libro(percorso);
        modifica(wb);
        salva_libro(wb, percorso);
        // The sheet is taken from the workbook just saved, so the registries receive the new
        // columns and rows exactly as written.
        if (const Foglio* ws = wb.cerca_foglio(FOGLIO_VARIANTI_PRODOTTI)) {
            varianti = valori_da_foglio(*ws);
        }
    } catch (const std::exception& e) {
        // After a failure the working file may still be the very file the backup names. Making the
        // backup independent keeps later changes to one from reaching the other.
        if (backup) {
            rendi_backup_indipendente(*backup);
        }
        return testo_eccezione_varianti(e);
    }
    // The new rows, prices and marks reach the service with the next export only while the
    // registries are flagged as changed.
    modifica_anagrafiche([&](Anagrafiche& a) {
        if (varianti) {
            a.fogli.imposta(FOGLIO_VARIANTI_PRODOTTI, std::move(*varianti));
        }
        a.modificato = true;
    });
    // The products have changed on disk, so the index held in memory is dropped and later lookups
    // do not rely on its old contents.
    dimentica_indice_prodotti();
    // A failed save has told the user already; the workbook holds the change.
    salva_anagrafiche_json();
    return std::nullopt;
}
