/*
 * Keeps the products in memory, filters them, edits their stock cells and writes the changes to
 * the working workbook. `records` owns the products, while `trovati`, filled by cerca, holds
 * pointers into it that the selection and the bulk actions use. Edits pass through imposta, which
 * notes the changed column in the record's `mod`; salva writes the records whose `mod` is not
 * empty and clears it once the write has succeeded. Until then an edit lives only in memory. The
 * usual order is load, parametri_filtro, cerca, edit, salva.
 */
#include "magazzino/logica_magazzino.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/contesto.h"
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "piattaforma/errori.h"
#include "prodotti/celle_modifica.h"
#include "prodotti/logica_editor.h"

#include <QFileInfo>

#include <algorithm>
#include <set>

namespace {

// Takes a column counted from 1. A row may be shorter than the column asked for, and the shared
// empty value then comes back; reading does not lengthen the row, only imposta does.
const Valore& cella_magazzino(const RecordProdotto& r, int colonna) {
    static const Valore nulla;
    const auto i = static_cast<std::size_t>(colonna - 1);
    return i < r.v.size() ? r.v[i] : nulla;
}

// The same lookup on a bare row, for stato_giacenza_riga, which is given no record.
const Valore& cella_riga_magazzino(const RigaValori& riga, int colonna) {
    static const Valore nulla;
    const auto i = static_cast<std::size_t>(colonna - 1);
    return i < riga.size() ? riga[i] : nulla;
}

bool marcato_magazzino(const RecordProdotto& r) {
    return e_da_eliminare_valore(cella_magazzino(r, COL_DA_ELIMINARE));
}

// The label that stands for no category; parametri_filtro compares against it to keep it out of
// the description of the filter.
const QString& tutte_le_categorie_magazzino() {
    static const QString t = QStringLiteral("Tutte le categorie");
    return t;
}

// The state filter's test of one state.
bool stato_ammesso_magazzino(const QString& filtro, const QString& stato) {
    // The choices are told apart by their position in STATI_FILTRO, so reordering that list
    // changes what each test means. Position 0 sets no condition and filtra does not call this for
    // it. A text that is none of the four admits every state.
    if (filtro == STATI_FILTRO.at(1)) {
        return stato != STATO_NON_GESTITO;
    }
    if (filtro == STATI_FILTRO.at(2)) {
        return stato == STATO_SOTTO_SOGLIA;
    }
    if (filtro == STATI_FILTRO.at(3)) {
        return stato == STATO_ESAURITO;
    }
    if (filtro == STATI_FILTRO.at(4)) {
        return stato == STATO_NON_GESTITO;
    }
    return true;
}

// Blanks of any kind removed: "1 000" is 1000.
QString senza_spazi_magazzino(const QString& testo) {
    QString t;
    t.reserve(testo.size());
    for (const QChar c : testo) {
        if (!c.isSpace()) {
            t += c;
        }
    }
    return t;
}

// A number typed in a stock field: nothing when it is no number or is negative.
std::optional<double> numero_digitato_magazzino(const QString& testo) {
    // Zero passes, "-1" does not. The text goes through numero_giacenza, so typed numbers and
    // workbook cells are read by the same rules.
    const std::optional<double> n = numero_giacenza(Valore(testo));
    if (!n || *n < 0) {
        return std::nullopt;
    }
    return n;
}

// True when `testo` in lower case is `minuscolo`. Plain ASCII is compared in place, without
// the lower-case copy a search would otherwise make for every product.
bool uguale_in_minuscolo_magazzino(QStringView testo, const QString& minuscolo) {
    // `minuscolo` must already be in lower case: only `testo` is folded here, so a capital left in
    // the other text would prevent a match.
    const bool ascii =
        std::all_of(testo.begin(), testo.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        return testo.toString().toLower() == minuscolo;
    }
    // Lowering ASCII does not change the length, so different lengths already settle the answer.
    if (testo.size() != minuscolo.size()) {
        return false;
    }
    for (qsizetype i = 0; i < testo.size(); ++i) {
        char16_t c = testo[i].unicode();
        if (c >= u'A' && c <= u'Z') {
            // Keeps the distance from the start of the alphabet: 'Q' is 'A' + 16 and becomes 'a' +
            // 16, which is 'q'.
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
        if (c != minuscolo[i].unicode()) {
            return false;
        }
    }
    return true;
}

// No number gives an empty value, which is how modifica_riga clears a cell.
Valore valore_numero_magazzino(std::optional<double> n) {
    return n ? Valore(*n) : Valore();
}

} // namespace

// The keys are the field names blocco_numero accepts; for any other it returns false. That method
// writes every key except "giacenza" to the threshold column, so a third entry here needs its own
// case there.
const std::map<QString, TestoNumero>& TESTI_NUMERO() {
    static const std::map<QString, TestoNumero> testi{
        {QStringLiteral("giacenza"),
         {QStringLiteral("Imposto la giacenza (sostituisce il numero attuale)"),
          QStringLiteral("Imposta giacenza"),
          QStringLiteral("Nuovo valore di giacenza.\nSostituisce quello attuale: se scrivi 10, "
                         "diventa 10 (non si aggiunge 10).")}},
        {QStringLiteral("soglia"),
         {QStringLiteral("Imposto la soglia di allarme"), QStringLiteral("Soglia di allarme"),
          QStringLiteral("Nuova soglia di allarme (es. 5 oppure 12,5).")}}};
    return testi;
}

ParametriFiltro parametri_filtro(const QString& testo, const QString& stato,
                                 const QString& etichetta_categoria,
                                 const MenuAnagrafica& mappa_categorie,
                                 const std::map<int, QString>& tag_scelti) {
    ParametriFiltro p;
    // The trimmed text keeps its capitals for the description, while `q` gets the lower-case copy
    // that filtra looks for in lowered text.
    const QString visibile = testo.trimmed();
    p.q = visibile.toLower();
    p.stato = stato;
    // The first entry with the chosen label supplies the code. When no entry has it, `cat` is not
    // set and filtra does not narrow by category.
    for (const auto& [etichetta, codice] : mappa_categorie) {
        if (etichetta == etichetta_categoria) {
            p.cat = codice;
            break;
        }
    }
    for (const auto& [n, valore] : tag_scelti) {
        // Tag numbers outside 1 to N_TAG_CASSA and blank values are dropped here, so a tag left
        // blank puts no condition on the search.
        if (n >= 1 && n <= N_TAG_CASSA && !valore.trimmed().isEmpty()) {
            p.tag_scelti.emplace(n, valore);
        }
    }
    // The brand is first taken from the tag numbered numero_tag_marchio(). The loop after it lets
    // a chosen tag whose name is "marchio", in upper or lower case, override that value.
    if (const auto marchio = p.tag_scelti.find(numero_tag_marchio());
        marchio != p.tag_scelti.end()) {
        p.marchio = marchio->second;
    }
    for (const auto& [n, valore] : p.tag_scelti) {
        if (nome_tag(n).toLower() == QLatin1String("marchio")) {
            p.marchio = valore;
        }
    }
    p.marchio_lbl = p.marchio.isEmpty() ? QStringLiteral("Tutti i marchi") : p.marchio;
    QStringList parti;
    if (!visibile.isEmpty()) {
        parti << QStringLiteral("ricerca «%1»").arg(visibile);
    }
    // The description lists only what narrows the search, so the first state and the label for all
    // categories are left out. With no condition at all it stays empty, and the bulk question then
    // says there is no filter.
    if (stato != STATI_FILTRO.at(0)) {
        parti << stato;
    }
    if (etichetta_categoria != tutte_le_categorie_magazzino()) {
        parti << etichetta_categoria;
    }
    for (const auto& [n, valore] : p.tag_scelti) {
        parti << nome_tag(n) + QLatin1Char(' ') + valore;
    }
    p.descrizione = parti.join(QStringLiteral(", "));
    return p;
}

QString fmt_numero_giacenza(std::optional<double> n) {
    // The point that csv_num uses for decimals becomes a comma for display: 12.5 is shown as 12,5.
    QString t = csv_num(n);
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

QString fmt_numero_giacenza(const Valore& v) {
    return fmt_numero_giacenza(numero_giacenza(v));
}

// The order of the tests decides the state. A product not managed in stock is reported as such
// whatever its quantity, and a missing, zero or negative quantity is out of stock whatever the
// threshold. The threshold itself counts as low: with a threshold of 5, a quantity of 5 gives
// STATO_SOTTO_SOGLIA and 6 gives STATO_GIACENZA_OK. Without a readable threshold, a quantity above
// zero is STATO_GIACENZA_OK.
QString stato_giacenza_riga(const RigaValori& riga) {
    if (!e_magazzino_attivo(cella_riga_magazzino(riga, COL_MAGAZZINO))) {
        return STATO_NON_GESTITO;
    }
    const std::optional<double> qta = numero_giacenza(cella_riga_magazzino(riga, COL_QTA));
    if (!qta || *qta <= 0) {
        return STATO_ESAURITO;
    }
    const std::optional<double> soglia = numero_giacenza(cella_riga_magazzino(riga, COL_SOGLIA));
    if (soglia && *qta <= *soglia) {
        return STATO_SOTTO_SOGLIA;
    }
    return STATO_GIACENZA_OK;
}

// ---- Loading ---------------------------------------------------------------------------------

ProdottiLetti LogicaMagazzino::carica(const QString& percorso) {
    // No working workbook yet is no failure: the pages say there is nothing to show.
    if (percorso.isEmpty() || !QFileInfo::exists(percorso)) {
        return {};
    }
    return leggi_prodotti_master(percorso);
}

QStringList LogicaMagazzino::usa_caricati(ProdottiLetti letti) {
    // Only `record` is moved out, so `illeggibili` is still whole for the return.
    usa_records(std::move(letti.record));
    return letti.illeggibili;
}

void LogicaMagazzino::usa_records(std::vector<RecordProdotto> nuovi) {
    // `trovati` points into `records`, so it is emptied before the old products go, and the count
    // text of that search goes with it. Edits still pending in the old records are lost, which a
    // caller can check beforehand with ha_modifiche.
    trovati.clear();
    conteggio_.clear();
    records = std::move(nuovi);
}

void LogicaMagazzino::assicura_caricati() {
    // Loads only when nothing is in memory, so calling it again keeps the pending edits. If the
    // workbook does not exist, `records` stays empty and the next call tries again.
    if (records.empty()) {
        usa_caricati(carica(percorso_listino_lavoro()));
    }
}

// ---- Pending edits ---------------------------------------------------------------------------

bool LogicaMagazzino::ha_modifiche() const {
    return std::any_of(records.begin(), records.end(),
                       [](const RecordProdotto& r) { return !r.mod.empty(); });
}

std::pair<QString, QString> LogicaMagazzino::testo_pendenti() const {
    // Counts products, not cells: one product with three changed columns adds 1.
    const auto n = std::count_if(records.begin(), records.end(),
                                 [](const RecordProdotto& r) { return !r.mod.empty(); });
    if (n == 0) {
        return {QStringLiteral("Nessuna modifica in sospeso"), STATO_TENUE};
    }
    return {QStringLiteral("⚠ Modifiche non salvate: %1 prodotti").arg(n), STATO_ARANCIO};
}

// ---- Menus -----------------------------------------------------------------------------------

MenuAnagrafica LogicaMagazzino::mappa_categorie() const {
    return opzioni_categorie_filtro(*anagrafiche(), records);
}

std::map<int, std::map<QString, int>> LogicaMagazzino::valori_tag() const {
    return conta_valori_tag(records);
}

// ---- One cell --------------------------------------------------------------------------------

bool LogicaMagazzino::imposta(RecordProdotto& r, int colonna, const Valore& valore) {
    // Stock edits must go through here, because a cell written directly would leave no mark in
    // `mod` and salva would pass the record over. The result is true only when the value changed.
    if (colonna < 1) {
        return false;
    }
    const auto i = static_cast<std::size_t>(colonna - 1);
    // A short row is lengthened first, so that both the comparison and the write below stay within
    // it.
    if (r.v.size() <= i) {
        allunga_riga(r.v, i + 1);
    }
    // An equal value leaves no mark: a threshold of 5 set over 5 does not bring the product into
    // the save. A mark already made stays, even if the cell is later set back to what it was.
    if (valori_cella_uguali(valore, r.v[i])) {
        return false;
    }
    r.v[i] = valore;
    // `mod` holds positions counted from 0, unlike `colonna`: column 42 is stored as 41.
    r.mod.insert(colonna - 1);
    return true;
}

// ---- Search ----------------------------------------------------------------------------------

std::pair<std::vector<RecordProdotto*>, int> LogicaMagazzino::filtra(const ParametriFiltro& p) {
    // Columns and lower-case values are prepared once, ahead of the loop over the products. The
    // lower case is required by uguale_in_minuscolo_magazzino.
    std::vector<std::pair<int, QString>> tag;
    for (const auto& [n, valore] : p.tag_scelti) {
        if (n >= 1 && n <= N_TAG_CASSA) {
            tag.emplace_back(col_tag(n), valore.toLower());
        }
    }
    const bool per_stato = p.stato != STATI_FILTRO.at(0);
    std::vector<RecordProdotto*> trovati_ora;
    int attivi = 0;
    for (RecordProdotto& r : records) {
        if (marcato_magazzino(r)) {
            continue;
        }
        if (e_magazzino_attivo(cella_magazzino(r, COL_MAGAZZINO))) {
            // Counted ahead of the filters, so the figure covers every product not marked for
            // deletion, not just the ones found.
            ++attivi;
        }
        if (per_stato && !stato_ammesso_magazzino(p.stato, stato_giacenza_riga(r.v))) {
            continue;
        }
        if (!p.cat.isEmpty() && come_testo(cella_magazzino(r, COL_CATEGORIA)) != p.cat) {
            continue;
        }
        // Every chosen tag must equal the whole cell, apart from case and outer blanks; part of a
        // value is not enough. With no tags chosen, all_of is true and nothing is excluded.
        const bool tag_ok = std::all_of(tag.begin(), tag.end(), [&r](const auto& t) {
            const QString testo = come_testo(cella_magazzino(r, t.first));
            return uguale_in_minuscolo_magazzino(QStringView(testo).trimmed(), t.second);
        });
        if (!tag_ok) {
            continue;
        }
        if (!p.q.isEmpty()) {
            // The three fields form one text with blanks between them, so a search can run across
            // two: ID "A1" with the description "Vite" is found by "a1 vi".
            const QString testo = r.id + QLatin1Char(' ') +
                                  come_testo(cella_magazzino(r, COL_DESCRIZIONE)) +
                                  QLatin1Char(' ') + come_testo(cella_magazzino(r, COL_BARCODE));
            if (!testo.toLower().contains(p.q)) {
                continue;
            }
        }
        // The pointer stays good as long as `records` is not replaced or resized. Edits change the
        // record in place and do not disturb it.
        trovati_ora.push_back(&r);
    }
    return {std::move(trovati_ora), attivi};
}

const std::vector<RecordProdotto*>& LogicaMagazzino::cerca(const ParametriFiltro& p) {
    // Everything found is kept, even past MAX_RISULTATI. The limit only adds a remark to the count
    // text, and the bulk actions work on the whole list.
    auto [trovati_ora, attivi] = filtra(p);
    trovati = std::move(trovati_ora);
    const QString extra = trovati.size() > static_cast<std::size_t>(MAX_RISULTATI)
                              ? QStringLiteral(" (in tabella i primi %1)").arg(MAX_RISULTATI)
                              : QString();
    const QString coda =
        p.descrizione.isEmpty() ? QString() : QStringLiteral(" · filtro: ") + p.descrizione;
    // Concatenated: the filter's words are the user's and may hold "%1".
    conteggio_ = QString::number(trovati.size()) + QStringLiteral(" prodotti") + extra + coda +
                 QStringLiteral(" · %1 attivi a magazzino").arg(attivi);
    return trovati;
}

QString LogicaMagazzino::testo_conteggio() const {
    return conteggio_;
}

QString LogicaMagazzino::testo_conteggio_verifica(const ParametriFiltro& p) {
    if (records.empty()) {
        return QStringLiteral("Nessun prodotto caricato.");
    }
    // Calls filtra and not cerca, so `trovati` and the count text of the current search stay as
    // they are.
    QString testo = QStringLiteral("%1 prodotti nel foglio").arg(filtra(p).first.size());
    if (!p.descrizione.isEmpty()) {
        testo += QStringLiteral(" · ") + p.descrizione;
    }
    return testo;
}

QStringList LogicaMagazzino::riga_tabella(const RecordProdotto& r) {
    // The state is worked out from the cells on each call and not stored, so an edit not yet saved
    // already shows in it.
    return {r.id,
            come_testo(cella_magazzino(r, COL_BARCODE)),
            come_testo(cella_magazzino(r, COL_DESCRIZIONE)),
            e_magazzino_attivo(cella_magazzino(r, COL_MAGAZZINO)) ? QStringLiteral("Sì")
                                                                  : QStringLiteral("No"),
            fmt_numero_giacenza(cella_magazzino(r, COL_SOGLIA)),
            fmt_numero_giacenza(cella_magazzino(r, COL_QTA)),
            stato_giacenza_riga(r.v)};
}

// The indexes are positions in `trovati`, so they mean nothing after another cerca. With three
// products found, {2, 0, 2, -1} gives those at 2 and 0: the given order is kept, repeats and
// positions out of range are dropped.
std::vector<RecordProdotto*> LogicaMagazzino::scelti(const std::vector<int>& indici) const {
    std::vector<RecordProdotto*> scelti_ora;
    std::set<int> visti;
    for (const int i : indici) {
        if (i < 0 || static_cast<std::size_t>(i) >= trovati.size() || !visti.insert(i).second) {
            continue;
        }
        scelti_ora.push_back(trovati[static_cast<std::size_t>(i)]);
    }
    return scelti_ora;
}

// ---- Bulk actions ----------------------------------------------------------------------------

std::vector<RecordProdotto*>
LogicaMagazzino::bersaglio(const std::vector<RecordProdotto*>& selezionati, const QString& azione,
                           const QString& descrizione_filtro) const {
    // An explicit selection is taken without a question; the confirmation is for an action on
    // everything the filter found. An empty result tells the caller to stop, whether nothing was
    // found or the user said no.
    if (!selezionati.empty()) {
        return selezionati;
    }
    if (trovati.empty()) {
        messagebox().showinfo(
            QStringLiteral("Magazzino"),
            QStringLiteral(
                "Nessun prodotto con questi filtri. Cambia filtro o cerca, poi riprova."));
        return {};
    }
    const auto n = trovati.size();
    const QString extra = descrizione_filtro.isEmpty()
                              ? QStringLiteral("\nNessun filtro: tutti i prodotti del tuo listino.")
                              : QStringLiteral("\nFiltro: %1.").arg(descrizione_filtro);
    const QString nota =
        n > static_cast<std::size_t>(MAX_RISULTATI)
            ? QStringLiteral("\nIn tabella se ne vedono %1: l'azione vale per tutti i %2.")
                  .arg(MAX_RISULTATI)
                  .arg(n)
            : QString();
    // The last two texts go in through a single arg call, which fills both places in one pass. A
    // "%4" typed by the user in the filter is therefore not taken for a placeholder.
    if (!messagebox().askyesno(QStringLiteral("Applica al filtro"),
                               QStringLiteral("%1 su %2 prodotti.%3%4\n\nContinuo?")
                                   .arg(azione)
                                   .arg(n)
                                   .arg(extra, nota))) {
        return {};
    }
    return trovati;
}

bool LogicaMagazzino::blocco_magazzino(bool gestito,
                                       const std::vector<RecordProdotto*>& selezionati,
                                       const QString& descrizione_filtro) {
    const std::vector<RecordProdotto*> bersagli = bersaglio(
        selezionati,
        gestito ? QStringLiteral("Attivo il magazzino") : QStringLiteral("Disattivo il magazzino"),
        descrizione_filtro);
    if (bersagli.empty()) {
        return false;
    }
    const Valore valore(valore_magazzino_excel(gestito));
    // Only memory changes here. Products already in the wanted state get no mark from imposta, but
    // they are part of the number in the message, which counts the targets.
    for (RecordProdotto* r : bersagli) {
        imposta(*r, COL_MAGAZZINO, valore);
    }
    messagebox().showinfo(
        QStringLiteral("Magazzino"),
        QStringLiteral("%1 su %2 prodotti.\nPremi Salva per scrivere nel tuo listino.")
            .arg(gestito ? QStringLiteral("Attivato") : QStringLiteral("Disattivato"))
            .arg(bersagli.size()));
    return true;
}

bool LogicaMagazzino::blocco_numero(const QString& campo,
                                    const std::vector<RecordProdotto*>& selezionati,
                                    const ChiediNumero& chiedi_numero,
                                    const QString& descrizione_filtro) {
    const auto testi = TESTI_NUMERO().find(campo);
    if (testi == TESTI_NUMERO().end()) {
        return false;
    }
    const std::vector<RecordProdotto*> bersagli =
        bersaglio(selezionati, testi->second.azione, descrizione_filtro);
    // The targets are settled before the number is asked for, and the number is checked before the
    // loop, so a refusal or an invalid entry at any step changes no product.
    if (bersagli.empty() || !chiedi_numero) {
        return false;
    }
    const std::optional<QString> digitato =
        chiedi_numero(testi->second.titolo, testi->second.domanda);
    if (!digitato) {
        return false;
    }
    const std::optional<double> numero =
        numero_digitato_magazzino(senza_spazi_magazzino(*digitato));
    if (!numero) {
        messagebox().showwarning(QStringLiteral("Valore"),
                                 QStringLiteral("Scrivi un numero valido."));
        return false;
    }
    const bool giacenza = campo == QLatin1String("giacenza");
    const Valore gestito(valore_magazzino_excel(true));
    for (RecordProdotto* r : bersagli) {
        if (giacenza) {
            imposta(*r, COL_QTA, Valore(*numero));
            // A quantity set in bulk always turns stock management on.
            imposta(*r, COL_MAGAZZINO, gestito);
        } else {
            imposta(*r, COL_SOGLIA, Valore(*numero));
        }
    }
    messagebox().showinfo(QStringLiteral("Magazzino"),
                          QStringLiteral("Aggiornati %1 prodotti: i numeri sostituiscono il valore "
                                         "precedente.\nPremi Salva per scrivere nel tuo listino.")
                              .arg(bersagli.size()));
    return true;
}

std::optional<AvvisoMagazzino> LogicaMagazzino::modifica_riga(RecordProdotto& r, bool gestito,
                                                              const QString& testo_soglia,
                                                              const QString& testo_qta) {
    // Both fields are checked before the first cell is written, so an invalid one leaves the
    // record untouched. An empty field is valid and clears its cell. The result is the warning to
    // show, or nothing when the edit was applied.
    const QString soglia_t = testo_soglia.trimmed();
    const QString qta_t = testo_qta.trimmed();
    std::optional<double> soglia;
    std::optional<double> qta;
    if (!soglia_t.isEmpty()) {
        soglia = numero_digitato_magazzino(soglia_t);
        if (!soglia) {
            return AvvisoMagazzino{QStringLiteral("Soglia"), QStringLiteral("Soglia non valida.")};
        }
    }
    if (!qta_t.isEmpty()) {
        qta = numero_digitato_magazzino(qta_t);
        if (!qta) {
            return AvvisoMagazzino{QStringLiteral("Giacenza"),
                                   QStringLiteral("Giacenza non valida.")};
        }
    }
    imposta(r, COL_MAGAZZINO, Valore(valore_magazzino_excel(gestito)));
    imposta(r, COL_SOGLIA, valore_numero_magazzino(soglia));
    imposta(r, COL_QTA, valore_numero_magazzino(qta));
    return std::nullopt;
}

// ---- Save ------------------------------------------------------------------------------------

bool LogicaMagazzino::salva(Contesto& ctx) {
    std::vector<RecordProdotto*> cambiati;
    for (RecordProdotto& r : records) {
        if (!r.mod.empty()) {
            cambiati.push_back(&r);
        }
    }
    if (cambiati.empty()) {
        messagebox().showinfo(QStringLiteral("Salva"),
                              QStringLiteral("Nessuna modifica da salvare."));
        return false;
    }
    const QString nome = nome_listino();
    if (!messagebox().askyesno(QStringLiteral("Salva magazzino"),
                               QStringLiteral("Scrivo magazzino, soglia e giacenza di %1 prodotti "
                                              "in %2?\nPrima salvo una copia in Backup.")
                                   .arg(cambiati.size())
                                   .arg(nome))) {
        return false;
    }
    // salva_file is given pointers to const records, so the list is copied into that type; the
    // products themselves are not copied.
    const std::vector<const RecordProdotto*> da_scrivere(cambiati.begin(), cambiati.end());
    try {
        // The handlers below return without touching `mod`, so after a failure the edits are still
        // pending and the save can be tried again.
        salva_file(percorso_listino_lavoro(), da_scrivere);
    } catch (const ErrorePermessi&) {
        // A blocked file has its own advice for the user, so this handler stands ahead of the more
        // general ones.
        messagebox().showerror(
            QStringLiteral("Salvataggio"),
            QStringLiteral("Accesso bloccato: chiudi %1 se è aperto in Excel.").arg(nome));
        return false;
    } catch (const ErroreVelmora& e) {
        messagebox().showerror(QStringLiteral("Salvataggio"), e.testo());
        return false;
    } catch (const std::exception& e) {
        messagebox().showerror(QStringLiteral("Salvataggio"), QString::fromUtf8(e.what()));
        return false;
    }
    // The marks go only after the write, and before dati_cambiati(): `cambiati` points into
    // `records`, and those pointers would dangle if that call led to usa_records.
    for (RecordProdotto* r : cambiati) {
        r->mod.clear();
    }
    try {
        ctx.dati_cambiati();
    } catch (...) {
        // The workbook is written; a failed re-read only leaves the window's figures behind.
    }
    QString testo = QStringLiteral("Magazzino salvato nel tuo listino.");
    if (in_modalita_cassa()) {
        testo += QStringLiteral("\nPer caricare in Cassa in Cloud torna indietro e apri «CSV per "
                                "Cassa in Cloud».");
    }
    messagebox().showinfo(QStringLiteral("Completato"), testo);
    return true;
}
