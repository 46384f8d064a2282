/*
 * Keeps products in memory, searches them, and turns form and block changes into edits that wait
 * for a save. Records enter through usa_records; filtra judges them, and cerca keeps the matches
 * as pointers that scelti later picks from by row position. Each cell change here goes through
 * imposta, which writes the value into the row at once and notes beside it the value first read
 * and the pending column. The "modificato" label and the pending-edit queries rely on those
 * pending columns. The pointers aim into the records vector, so replacing or resizing it leaves
 * them dangling.
 */
#include "prodotti/logica_editor.h"

#include "cassa/libro_import.h"
#include "catalogo/anagrafiche.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "piattaforma/anticipa.h"
#include "prodotti/celle_modifica.h"
#include "prodotti/percentuale.h"

#include <algorithm>
#include <set>

namespace {

// Columns count from 1 and the row's values from 0. A row may be shorter than the layout: a column
// past its end reads as the shared empty value, and so does column 0, whose index wraps to a huge
// number. The reference must not be kept across a call to imposta, which may lengthen the row.
const Valore& cella_editor(const RecordProdotto& r, int colonna) {
    static const Valore nulla;
    const auto i = static_cast<std::size_t>(colonna - 1);
    return i < r.v.size() ? r.v[i] : nulla;
}

QString testo_cella_editor(const RecordProdotto& r, int colonna) {
    return come_testo(cella_editor(r, colonna));
}

bool marcato_editor(const RecordProdotto& r) {
    return e_da_eliminare_valore(cella_editor(r, COL_DA_ELIMINARE));
}

char16_t minuscola_ascii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Does the value's text, without blanks around it and in lower case, equal `voluto`? Every
// product is asked it: a plain ASCII text is compared where it stands, without a copy.
bool uguale_in_minuscolo(const Valore& v, const QString& voluto) {
    // `voluto` must already be in lower case, because only the cell's side is lowered here.
    if (v.e_testo()) {
        const QStringView t = QStringView(v.testo()).trimmed();
        const bool ascii =
            std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii) {
            // Lowering ASCII never changes the length, so differing lengths settle the answer
            // before any letter is compared.
            if (t.size() != voluto.size()) {
                return false;
            }
            for (qsizetype i = 0; i < t.size(); ++i) {
                if (minuscola_ascii(t[i].unicode()) != voluto[i].unicode()) {
                    return false;
                }
            }
            return true;
        }
    }
    // Numbers, empty cells and texts with letters outside ASCII come here, where Qt's full
    // lowering may change a text's length.
    return come_testo(v).trimmed().toLower() == voluto;
}

// The text the search looks in: the search columns' texts, in lower case, joined by blanks.
// Written into `testo`, whose room is kept from one product to the next: a search asks it of
// thousands of products, and texts are read where they stand, without copies.
void testo_ricerca_editor(const RecordProdotto& r, QString& testo) {
    testo.resize(0);
    bool primo = true;
    for (const int c : COLONNE_RICERCA()) {
        if (!primo) {
            // The blank is added even when the cell turns out empty, so "A", an empty cell and "B"
            // give "a  b" with two blanks between.
            testo += QLatin1Char(' ');
        }
        primo = false;
        const Valore& v = cella_editor(r, c);
        if (v.e_testo()) {
            testo += QStringView(v.testo());
        } else if (!v.vuoto()) {
            testo += come_testo(v);
        }
    }
    // The non-const data() makes the text's buffer its own before it is written to, so lowering in
    // place cannot alter a cell's text that shared it.
    auto* const dati = reinterpret_cast<char16_t*>(testo.data());
    const qsizetype n = testo.size();
    if (std::all_of(dati, dati + n, [](char16_t c) { return c < 0x80; })) {
        std::transform(dati, dati + n, dati, minuscola_ascii);
    } else {
        testo = testo.toLower();
    }
}

} // namespace

const QStringList& LogicaEditor::STATI() {
    // The order matters: filtra recognises the first two states by position, and any other text,
    // "Tutti" included, filters nothing by state.
    static const QStringList stati{QStringLiteral("In listino"), QStringLiteral("Da eliminare"),
                                   QStringLiteral("Tutti")};
    return stati;
}

// ---- Loading ---------------------------------------------------------------------------------

ProdottiLetti LogicaEditor::carica(const QString& percorso) {
    return leggi_prodotti_master(percorso);
}

QStringList LogicaEditor::usa_caricati(ProdottiLetti letti) {
    usa_records(std::move(letti.record));
    return letti.illeggibili;
}

void LogicaEditor::usa_records(std::vector<RecordProdotto> nuovi) {
    // The found pointers aim into the old records, so they go before those are destroyed. Pointers
    // a caller kept from filtra, scelti or modificati become invalid here too.
    trovati.clear();
    records = std::move(nuovi);
}

// ---- Menus and filters -----------------------------------------------------------------------

MenuAnagrafica LogicaEditor::mappa_reparti() const {
    const auto a = anagrafiche();
    MenuAnagrafica menu{{QStringLiteral("Tutti i reparti"), QString()}};
    std::set<QString> noti;
    for (auto& voce : opzioni_reparti(*a)) {
        // The code is copied into `noti` before the entry is moved into the menu, since the move
        // may leave it empty.
        noti.insert(voce.second);
        menu.push_back(std::move(voce));
    }
    std::set<QString> altri;
    for (const RecordProdotto& r : records) {
        const QString codice = testo_cella_editor(r, COL_REPARTO);
        // Blanks only decide whether a code counts as empty; the code itself is kept as the cell
        // holds it, because filtra compares departments exactly. " 12" therefore gets an entry of
        // its own even when "12" is in the registry. The set removes repeats and sorts the codes.
        if (!codice.trimmed().isEmpty() && !noti.contains(codice)) {
            altri.insert(codice);
        }
    }
    for (const QString& codice : altri) {
        menu.emplace_back(codice + QStringLiteral(" · (non in anagrafica)"), codice);
    }
    return menu;
}

MenuAnagrafica LogicaEditor::mappa_categorie() const {
    return opzioni_categorie_filtro(*anagrafiche(), records);
}

std::map<int, std::map<QString, int>> LogicaEditor::valori_tag() const {
    return conta_valori_tag(records);
}

std::vector<int> LogicaEditor::tag_nominati() {
    return tag_configurati();
}

std::vector<RecordProdotto*> LogicaEditor::filtra(const QString& testo, const QString& reparto,
                                                  const QString& categoria,
                                                  const std::map<int, QString>& tag_scelti,
                                                  const QString& stato) {
    const QString cercato = testo.trimmed().toLower();
    std::vector<std::pair<int, QString>> tag;
    for (const auto& [n, valore] : tag_scelti) {
        // Tag numbers outside 1..N_TAG_CASSA are dropped here, before col_tag is asked for a
        // column.
        if (n >= 1 && n <= N_TAG_CASSA && !valore.trimmed().isEmpty()) {
            tag.emplace_back(col_tag(n), valore.toLower());
        }
    }
    const bool solo_in_listino = stato == STATI().at(0);
    const bool solo_da_eliminare = stato == STATI().at(1);
    // Each product's values are a block of memory of their own: the cells a product is judged
    // on first are asked for a few products ahead, so that the waits for memory overlap.
    std::vector<std::size_t> anticipate{static_cast<std::size_t>(COL_DA_ELIMINARE - 1)};
    for (const auto& t : tag) {
        anticipate.push_back(static_cast<std::size_t>(t.first - 1));
    }
    const auto anticipa = [this, &anticipate](std::size_t i) {
        // Called with positions up to AVANTI past the last product, hence this check; the row's
        // length is checked below because rows differ in length.
        if (i < records.size()) {
            const Valore* v = records[i].v.data();
            const std::size_t n = records[i].v.size();
            for (const std::size_t c : anticipate) {
                if (c < n) {
                    anticipa_memoria(v + c);
                }
            }
        }
    };
    constexpr std::size_t AVANTI = 8;
    // The loop below asks for product i + 8 while judging product i, so the first eight would
    // never be asked for without this start.
    for (std::size_t i = 0; i < AVANTI; ++i) {
        anticipa(i);
    }
    std::vector<RecordProdotto*> trovati_ora;
    QString testo_prodotto;
    for (std::size_t i = 0; i < records.size(); ++i) {
        anticipa(i + AVANTI);
        RecordProdotto& r = records[i];
        if (solo_in_listino || solo_da_eliminare) {
            // With "In listino" the right side is false, so a marked product is skipped; with "Da
            // eliminare" it is true, so an unmarked one is.
            if (marcato_editor(r) != solo_da_eliminare) {
                continue;
            }
        }
        if (!reparto.isEmpty() && testo_cella_editor(r, COL_REPARTO) != reparto) {
            continue;
        }
        if (!categoria.isEmpty() && testo_cella_editor(r, COL_CATEGORIA) != categoria) {
            continue;
        }
        const bool tag_ok = std::all_of(tag.begin(), tag.end(), [&r](const auto& t) {
            return uguale_in_minuscolo(cella_editor(r, t.first), t.second);
        });
        if (!tag_ok) {
            continue;
        }
        // The text search comes last because it builds a joined text for each product, and the
        // cheaper filters have already removed many of them.
        if (!cercato.isEmpty()) {
            testo_ricerca_editor(r, testo_prodotto);
            if (!testo_prodotto.contains(cercato)) {
                continue;
            }
        }
        // The address stays good only while `records` is neither replaced nor resized; changing a
        // product's cells does not disturb it.
        trovati_ora.push_back(&r);
    }
    return trovati_ora;
}

const std::vector<RecordProdotto*>&
LogicaEditor::cerca(const QString& testo, const QString& reparto, const QString& categoria,
                    const std::map<int, QString>& tag_scelti, const QString& stato) {
    // Row positions given to scelti refer to this result, so a new search changes what they mean.
    // Calling filtra alone leaves them as they were.
    trovati = filtra(testo, reparto, categoria, tag_scelti, stato);
    return trovati;
}

// ---- Results ---------------------------------------------------------------------------------

RigaTabellaEditor LogicaEditor::riga_tabella(const RecordProdotto& r,
                                             const std::vector<int>& tag_attivi) {
    // No tag or several tags fall back to the brand column, because the table has room for one tag
    // only.
    const int colonna_tag = tag_attivi.size() == 1 ? col_tag(tag_attivi.front()) : col_marchio();
    RigaTabellaEditor riga;
    riga.testi = {testo_cella_editor(r, COL_ID),      testo_cella_editor(r, COL_DESCRIZIONE),
                  testo_cella_editor(r, COL_REPARTO), testo_cella_editor(r, COL_PREZZO_BASE),
                  testo_cella_editor(r, COL_BARCODE), testo_cella_editor(r, colonna_tag)};
    if (marcato_editor(r)) {
        riga.etichette << QStringLiteral("eliminato");
    }
    if (!r.mod.empty()) {
        riga.etichette << QStringLiteral("modificato");
    }
    return riga;
}

// Looks at all the records, not just those found, and counts marks that are still pending.
bool LogicaEditor::ci_sono_da_eliminare() const {
    return std::any_of(records.begin(), records.end(), marcato_editor);
}

QString LogicaEditor::testo_risultati() const {
    QString testo =
        QStringLiteral("%1 prodotti trovati su %2").arg(trovati.size()).arg(records.size());
    if (trovati.size() > static_cast<std::size_t>(MAX_RISULTATI)) {
        testo += QStringLiteral(" (mostrati i primi %1: affina la ricerca)").arg(MAX_RISULTATI);
    }
    return testo;
}

// The records come back in the order of `indici`, not in sheet order, except when the whole search
// is returned.
std::vector<RecordProdotto*> LogicaEditor::scelti(const std::vector<int>& indici) const {
    std::vector<RecordProdotto*> scelti_ora;
    std::set<int> visti;
    for (const int i : indici) {
        // The range is tested before the position is noted as seen, so a bad position is neither
        // used nor counted towards the whole-search rule below.
        if (i < 0 || static_cast<std::size_t>(i) >= trovati.size() || !visti.insert(i).second) {
            continue;
        }
        scelti_ora.push_back(trovati[static_cast<std::size_t>(i)]);
    }
    const std::size_t mostrati = std::min(trovati.size(), static_cast<std::size_t>(MAX_RISULTATI));
    // The number of distinct valid positions decides: with 800 found, 500 of them give back all
    // 800, while 499 give just those 499. With 500 found or fewer the chosen list is already
    // complete.
    if (trovati.size() > static_cast<std::size_t>(MAX_RISULTATI) && scelti_ora.size() == mostrati) {
        return trovati;
    }
    return scelti_ora;
}

// ---- Changes ---------------------------------------------------------------------------------

bool LogicaEditor::imposta(RecordProdotto& r, int colonna, const Valore& valore) {
    if (colonna < 1) {
        return false;
    }
    const auto i = static_cast<std::size_t>(colonna - 1);
    if (r.v.size() <= i) {
        // A short row is lengthened before its cell is read, even if the value then proves equal
        // and nothing changes.
        allunga_riga(r.v, i + 1);
    }
    const Valore attuale = r.v[i];
    // try_emplace leaves an existing entry alone, so the value first read survives later edits. It
    // runs before the equality test, so a column may have an entry in `prima` without being
    // pending; `mod` alone says what is pending.
    const auto letto = r.prima.try_emplace(colonna, attuale).first;
    if (valori_cella_uguali(valore, attuale)) {
        return false;
    }
    r.v[i] = valore;
    // A price read as 10 and set to 12 becomes pending; set back to 10 it leaves both `mod` and
    // `prima`, yet the call still returns true because the cell changed.
    if (valori_cella_uguali(valore, letto->second)) {
        // `mod` holds columns counted from 0 while `prima` is keyed from 1, hence the subtraction
        // here and in the insert below.
        r.mod.erase(colonna - 1);
        r.prima.erase(letto);
    } else {
        r.mod.insert(colonna - 1);
    }
    return true;
}

bool LogicaEditor::imposta_reparto(RecordProdotto& r, const QString& id_reparto) {
    bool cambiato = imposta(r, COL_REPARTO, Valore(id_reparto));
    // When the registry gives no category for the department, the category cell keeps its value.
    if (const auto categoria = categoria_di_reparto(*anagrafiche(), id_reparto)) {
        // imposta stands on the left of || so that it runs even when the department has already
        // changed; the other way round the category would be left unwritten.
        cambiato = imposta(r, COL_CATEGORIA, Valore(*categoria)) || cambiato;
    }
    return cambiato;
}

std::optional<QString> LogicaEditor::applica_singolo(RecordProdotto& r,
                                                     const ValoriModulo& valori) {
    // Accepted values wait here until all fields have passed, so a refusal halfway through the
    // form leaves the record untouched.
    std::vector<std::pair<int, Valore>> da_scrivere;
    std::optional<Valore> categoria;
    for (const CampoProdotto& campo : CAMPI_PRODOTTO()) {
        if (campo.tipo == TIPO_SEZIONE) {
            continue;
        }
        const auto digitato = valori.find(campo.colonna);
        // A field the form did not hand over is left as it is, not emptied.
        if (digitato == valori.end()) {
            continue;
        }
        const Valore& v = digitato->second;
        const Valore& cella = cella_editor(r, campo.colonna);
        if (campo.tipo == TIPO_BOOL) {
            const bool spunta = v.e_booleano() ? v.booleano() : cella_vera(v);
            // States are compared by meaning, not by cell content, so a cell that already says the
            // same in another form is not rewritten and does not become pending.
            if (spunta != e_da_eliminare_valore(cella)) {
                da_scrivere.emplace_back(campo.colonna, valore_da_eliminare_excel(spunta));
            }
            continue;
        }
        if (campo.tipo == TIPO_FLAG) {
            const bool spunta = v.e_booleano() ? v.booleano() : cella_vera(v);
            if (spunta != cella_vera(cella)) {
                da_scrivere.emplace_back(campo.colonna, Valore(spunta));
            }
            continue;
        }
        const QString testo = v.e_testo() ? v.testo() : come_testo(v);
        auto [convertito, errore] = converti_valore(campo.tipo, testo);
        if (errore) {
            return QStringLiteral("%1: %2").arg(etichetta_campo(campo.colonna, campo.etichetta),
                                                *errore);
        }
        if (campo.colonna == COL_DESCRIZIONE && convertito.vuoto()) {
            return QStringLiteral("La descrizione non può essere vuota.");
        }
        if (campo.tipo == TIPO_REPARTO && convertito.vuoto()) {
            return QStringLiteral("Il reparto non può essere vuoto.");
        }
        if (campo.colonna == COL_CATEGORIA) {
            // The category is held apart because writing the department may overwrite it; it is
            // settled after the other fields.
            categoria = std::move(convertito);
        } else {
            da_scrivere.emplace_back(campo.colonna, std::move(convertito));
        }
    }
    // Read before any write, since imposta_reparto below may change this very cell.
    const QString categoria_prima = testo_cella_editor(r, COL_CATEGORIA);
    for (const auto& [colonna, valore] : da_scrivere) {
        if (colonna == COL_REPARTO) {
            imposta_reparto(r, come_testo(valore));
        } else {
            imposta(r, colonna, valore);
        }
    }
    // Take a product in category A moved to a department of category B. If the form still says A,
    // the user did not touch it and B stays; if it says C, C is written over B.
    if (categoria && come_testo(*categoria) != categoria_prima) {
        imposta(r, COL_CATEGORIA, *categoria);
    }
    return std::nullopt;
}

EsitoBlocco LogicaEditor::applica_blocco(const std::vector<RecordProdotto*>& scelti,
                                         const QString& operazione, const QString& parametro,
                                         const Valore& passo, const QString& direzione) {
    const QStringList& operazioni = OPERAZIONI_BLOCCO();
    EsitoBlocco esito;
    // Counts the products for which the change returned true, so those already holding the value
    // are left out of `cambiati`. The pointers in `scelti` must not be null.
    const auto per_ognuno = [&](const auto& cambia) {
        for (RecordProdotto* r : scelti) {
            esito.cambiati += cambia(*r) ? 1 : 0;
        }
    };
    // Operations are recognised by their position in OPERAZIONI_BLOCCO, and the mass-edit list
    // takes its names from the same positions, so reordering that list changes what each one does.
    if (operazione == operazioni.at(0)) {
        const QString id = parametro.trimmed();
        if (id.isEmpty()) {
            esito.errore = QStringLiteral("Scegli il reparto.");
            return esito;
        }
        per_ognuno([&](RecordProdotto& r) { return imposta_reparto(r, id); });
    } else if (operazione == operazioni.at(1)) {
        const QString marchio = parametro.trimmed();
        if (marchio.isEmpty()) {
            esito.errore = QStringLiteral("Scrivi il marchio da impostare.");
            return esito;
        }
        const int colonna = col_marchio();
        per_ognuno([&](RecordProdotto& r) { return imposta(r, colonna, Valore(marchio)); });
    } else if (operazione == operazioni.at(2)) {
        const PercentualeLetta letta = leggi_percentuale(parametro);
        if (letta.errore) {
            esito.errore = letta.errore;
            return esito;
        }
        for (RecordProdotto* r : scelti) {
            // The percentage starts from the price in the cell now, pending edits included, so
            // applying it twice compounds. A product without a readable price is counted as
            // skipped and keeps its cell.
            const auto prezzo = prezzo_a_numero(cella_editor(*r, COL_PREZZO_BASE));
            if (!prezzo) {
                ++esito.saltati;
                continue;
            }
            const double nuovo = prezzo_percentuale(*prezzo, *letta.percentuale, passo, direzione);
            esito.cambiati += imposta(*r, COL_PREZZO_BASE, Valore(nuovo)) ? 1 : 0;
        }
    } else if (operazione == operazioni.at(3)) {
        const auto [prezzo, errore] = converti_valore(TIPO_PREZZO, parametro);
        // An empty result is refused too, otherwise a blank parameter would clear the price of
        // every chosen product.
        if (errore || prezzo.vuoto()) {
            esito.errore = QStringLiteral("Scrivi un prezzo valido.");
            return esito;
        }
        per_ognuno([&](RecordProdotto& r) { return imposta(r, COL_PREZZO_BASE, prezzo); });
    } else if (operazione == operazioni.at(4)) {
        const Valore segno = valore_da_eliminare_excel(true);
        per_ognuno([&](RecordProdotto& r) { return imposta(r, COL_DA_ELIMINARE, segno); });
    } else if (operazione == operazioni.at(5)) {
        // Taking the mark away writes the value that stands for "not marked" through imposta, so a
        // product marked since loading can return to its first value and stop being pending.
        const Valore vuoto = valore_da_eliminare_excel(false);
        per_ognuno([&](RecordProdotto& r) { return imposta(r, COL_DA_ELIMINARE, vuoto); });
    } else {
        esito.errore = QStringLiteral("Operazione non riconosciuta.");
    }
    return esito;
}

QString LogicaEditor::messaggio_eliminazione(int n, bool togli) {
    const QString parola = n == 1 ? QStringLiteral("prodotto") : QStringLiteral("prodotti");
    if (togli) {
        return QStringLiteral("Tolgo «Da eliminare» da %1 %2?").arg(n).arg(parola);
    }
    return QStringLiteral("Segno %1 %2 come da eliminare?").arg(n).arg(parola);
}

// ---- Pending edits ---------------------------------------------------------------------------

std::vector<RecordProdotto*> LogicaEditor::modificati() {
    // Gives pointers into `records` in their order, with the same lifetime as search results.
    std::vector<RecordProdotto*> elenco;
    for (RecordProdotto& r : records) {
        if (!r.mod.empty()) {
            elenco.push_back(&r);
        }
    }
    return elenco;
}

bool LogicaEditor::ha_modifiche() const {
    return std::any_of(records.begin(), records.end(),
                       [](const RecordProdotto& r) { return !r.mod.empty(); });
}

std::pair<QString, QString> LogicaEditor::testo_pendenti() const {
    int n = 0;
    // The set counts each file once: three changed products, two from one file and one from
    // another, read as 3 prodotti in 2 file.
    std::set<QString> file;
    for (const RecordProdotto& r : records) {
        if (!r.mod.empty()) {
            ++n;
            file.insert(r.file);
        }
    }
    if (n == 0) {
        return {QStringLiteral("Nessuna modifica in sospeso"), QStringLiteral("tenue")};
    }
    return {
        QStringLiteral("⚠ Modifiche non salvate: %1 prodotti in %2 file").arg(n).arg(file.size()),
        QStringLiteral("arancio")};
}
