/*
 * Turns a check of the price list workbook into a list of problems and applies the fixes chosen
 * from it. A run enters through componi_esito, which puts the problems, their display order and
 * the run itself into the shared controlli_stato; the search and the export read from there. A fix
 * asks the user, then hands a callback to riscrivi_cassa, which backs up, opens, changes and saves
 * the workbook. Rows are checked against their records before they are written, and the old values
 * go to the action log. After a fix the state still describes the old run until a new one is
 * composed.
 */
#include "prodotti/controlli_cassa.h"

#include "cassa/libreria_cassa.h"
#include "cassa/registro_azioni.h"
#include "catalogo/anagrafiche.h"
#include "catalogo/reparti_iva.h"
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "core/testo_fiscale.h"
#include "piattaforma/errori.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/libro.h"
#include "prodotti/logica_editor.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// First and last column, both included and counted from 1, that the text fixes read and write.
constexpr int COL_PRIMO_TESTO_CC = 2;
constexpr int COL_ULTIMO_TESTO_CC = 12;

// These must match the `tipo` of the problems character by character, because the fixes choose
// their products by comparing the two.
const QString KIND_ESPOSITORE_CC = QStringLiteral("Espositore nella descrizione");
const QString KIND_CARATTERE_CC = QStringLiteral("Carattere non stampabile");
const QString KIND_CATEGORIA_CC = QStringLiteral("Categoria incoerente");

// Columns count from 1, the vector from 0. A record shorter than the column asked for gives the
// shared empty value, and so does column 0, whose index wraps to a huge number. That value is
// static because it is returned by reference.
const Valore& cella_record_cc(const RecordProdotto& rec, int colonna) {
    static const Valore nulla;
    const auto i = static_cast<std::size_t>(colonna - 1);
    return i < rec.v.size() ? rec.v[i] : nulla;
}

// Not nothing, not the empty text, not zero.
bool cella_piena_cc(const Valore& v) {
    if (v.vuoto()) {
        return false;
    }
    if (v.e_testo()) {
        return !v.testo().isEmpty();
    }
    if (v.e_numero()) {
        return v.numero() != 0.0;
    }
    if (v.e_booleano()) {
        return v.booleano();
    }
    return true;
}

using ProponiTestoCc = std::function<std::optional<QString>(const Valore&)>;

// Gives the old and the new text of the first column for which `proponi` has a change. The fixes
// use it both to tell whether a product needs correcting and as the example in the question. It
// reads the record of the run, not the workbook, so the writers ask `proponi` again on the live
// cells.
std::optional<std::pair<QString, QString>> primo_testo_cambiato_cc(const RecordProdotto& rec,
                                                                   const ProponiTestoCc& proponi) {
    for (int c = COL_PRIMO_TESTO_CC; c <= COL_ULTIMO_TESTO_CC; ++c) {
        const Valore& v = cella_record_cc(rec, c);
        if (!cella_piena_cc(v)) {
            continue;
        }
        if (auto nuovo = proponi(v)) {
            return std::make_pair(come_testo(v), *nuovo);
        }
    }
    return std::nullopt;
}

// The value goes in as text whatever its type, which fits the text rule to the shape of
// ProponiTestoCc.
std::optional<QString> proposta_espositore_cella_cc(const Valore& v) {
    return proposta_espositore(come_testo(v));
}

// The description comes from the record of the run, so the log names the product as it was before
// the fix. Callers add the old cell values with imposta_prima.
VoceAzione voce_di_cc(const RecordProdotto& rec) {
    VoceAzione voce;
    voce.id = rec.id;
    voce.desc = come_testo(cella_record_cc(rec, COL_DESCRIZIONE));
    return voce;
}

// Records the writer's action when it made items; gives their number.
int registra_voci_cc(const std::vector<VoceAzione>& voci, const QString& uno, const QString& tanti,
                     const QString& tipo) {
    // Without items no cell was changed, so no action is logged and the count shown to the user is
    // zero.
    if (voci.empty()) {
        return 0;
    }
    QStringList nomi;
    for (const VoceAzione& v : voci) {
        nomi << v.desc;
    }
    // A failed log write warns the user itself; the workbook keeps its change.
    registra_azione(frase_n_azione(static_cast<qint64>(voci.size()), uno, tanti),
                    dettaglio_nomi_azione(nomi), voci, tipo);
    return static_cast<int>(voci.size());
}

// Columns 2..12 of the row that hold text and for which `proponi` gives a new text.
std::optional<VoceAzione> correggi_testi_riga_cc(Foglio& ws, const RecordProdotto& rec,
                                                 const ProponiTestoCc& proponi) {
    VoceAzione voce = voce_di_cc(rec);
    for (int c = COL_PRIMO_TESTO_CC; c <= COL_ULTIMO_TESTO_CC; ++c) {
        // Held by value, because it is still needed as the old value when the cell is written.
        const Valore attuale = ws.valore(rec.riga, c);
        // Cells of other types are left alone: writing the proposal would turn a number into text.
        if (!attuale.e_testo() || attuale.testo().isEmpty()) {
            continue;
        }
        const std::optional<QString> nuovo = proponi(attuale);
        // A proposal equal to the present text is no change and must not appear in the log or in
        // the count.
        if (!nuovo || *nuovo == attuale.testo()) {
            continue;
        }
        voce.imposta_prima(c, attuale);
        ws.imposta(rec.riga, c, Valore(*nuovo));
    }
    // With no old value stored, nothing in the row was written, and the product must not be
    // counted.
    if (voce.prima.empty()) {
        return std::nullopt;
    }
    return voce;
}

// Applies one text rule to many products within a single rewrite, so there is one backup and one
// save for all of them. The log is written after riscrivi_cassa has returned, hence after the
// save: a failed write leaves no action behind.
int correggi_testi_cc(const std::vector<const RecordProdotto*>& recs, const ProponiTestoCc& proponi,
                      const QString& uno, const QString& tanti, const QString& tipo) {
    const std::vector<VoceAzione> voci = riscrivi_cassa([&](Foglio& ws) {
        std::vector<VoceAzione> fatte;
        for (const RecordProdotto* r : recs) {
            // Throws at the first row that no longer holds its product. The save is then not
            // reached, and the changes made to earlier rows are dropped with the open workbook.
            verifica_riga_prodotto(ws, *r);
            if (auto voce = correggi_testi_riga_cc(ws, *r, proponi)) {
                fatte.push_back(std::move(*voce));
            }
        }
        return fatte;
    });
    return registra_voci_cc(voci, uno, tanti, tipo);
}

// The singular is a finished text, the plural has %1 for the number: with "1 prodotto" and "%1
// prodotti", 3 gives "3 prodotti". Zero takes the plural.
QString quante_cc(qsizetype n, const QString& uno, const QString& tanti) {
    return n == 1 ? uno : tanti.arg(n);
}

// The common frame's last steps: question, write, outcome. The write gives the count shown.
bool conferma_e_scrivi_cc(const QString& titolo, const QString& domanda,
                          const std::function<int()>& scrivi,
                          const std::function<QString(int)>& esito) {
    // The backup and the write both happen inside `scrivi`, so a refusal here leaves the disk as
    // it was.
    if (!messagebox().askyesno(titolo, domanda)) {
        return false;
    }
    int n = 0;
    // Failures of the backup, the opening, the row check and the save all end here as one message.
    // The caller gets the same false as for a refused question.
    try {
        n = scrivi();
    } catch (const std::exception& e) {
        mostra_errore_scrittura(e);
        return false;
    }
    messagebox().showinfo(QStringLiteral("Fatto"), esito(n));
    return true;
}

// True means that the caller must stop, the warning having been shown. The fixes call this before
// they look for products or ask anything.
bool salva_prima_cc(bool modifiche_in_sospeso) {
    if (modifiche_in_sospeso) {
        messagebox().showwarning(MSG_SALVA_PRIMA().first, MSG_SALVA_PRIMA().second);
        return true;
    }
    return false;
}

// Without a selection and without a run there is nothing to fix yet.
bool manca_controllo_cc(const SceltaProblemi& scelta) {
    // A selection passes even when it is empty; the fixes then report on their own that there is
    // nothing to correct.
    if (!scelta && controlli_stato().problemi.empty()) {
        messagebox().showinfo(QStringLiteral("Avvia il controllo"),
                              QStringLiteral("Avvia il controllo, poi riprova."));
        return true;
    }
    return false;
}

// The products of the problems (of kind `tipo` when it is given), one per ID, in order.
std::vector<const RecordProdotto*> recs_del_tipo_cc(const std::vector<ProblemaQualita>& problemi,
                                                    const QString& tipo) {
    std::vector<const RecordProdotto*> recs;
    QSet<QString> visti;
    for (const ProblemaQualita& p : problemi) {
        // A product may have several problems, but it must be written, counted and logged once:
        // problems with the IDs 7, 9, 7 give the products 7 and 9. A problem without a record has
        // no row to correct.
        if (p.rec == nullptr || (!tipo.isEmpty() && p.tipo != tipo) || visti.contains(p.rec->id)) {
            continue;
        }
        visti.insert(p.rec->id);
        recs.push_back(p.rec);
    }
    return recs;
}

// Without a selection the products of one kind; with one, those of every selected problem.
std::vector<const RecordProdotto*> candidati_cc(const SceltaProblemi& scelta, const QString& tipo) {
    // The empty kind turns the filter off, so a product can be chosen through a problem of another
    // kind. Whether it needs this fix is then decided by the proposal for its own texts.
    return recs_del_tipo_cc(problemi_ambito(scelta), scelta ? QString() : tipo);
}

// An unknown severity ranks 3, after the known ones. The ranks thus run from 0 to 3, which is what
// the four blocks of groups in ordine_di_vista_cc rely on.
int rango_gravita_cc(const QString& g) {
    if (g == GRAVITA_ERRORE) {
        return 0;
    }
    if (g == GRAVITA_AVVISO) {
        return 1;
    }
    return g == GRAVITA_INFO ? 2 : 3;
}

// Positions of the problems in display order: severity (Errore, Avviso, Info), kind name, ID
// by character code, equal keys in the order found. Severity and kind make few groups, so the
// problems are first dealt into them and only the IDs of each group are sorted.
std::vector<std::size_t> ordine_di_vista_cc(const std::vector<ProblemaQualita>& problemi) {
    std::vector<QString> tipi;
    for (const ProblemaQualita& p : problemi) {
        if (std::find(tipi.begin(), tipi.end(), p.tipo) == tipi.end()) {
            tipi.push_back(p.tipo);
        }
    }
    std::vector<QString> per_nome = tipi;
    std::sort(per_nome.begin(), per_nome.end());
    // Each kind is present in `per_nome`, so lower_bound lands on it exactly. The group is the
    // rank times the number of kinds, plus the position of the kind: with 5 kinds, rank 1 and
    // position 2 give group 7.
    const auto gruppo_di = [&](const ProblemaQualita& p) {
        const auto tipo = static_cast<std::size_t>(
            std::lower_bound(per_nome.begin(), per_nome.end(), p.tipo) - per_nome.begin());
        return static_cast<std::size_t>(rango_gravita_cc(p.gravita)) * per_nome.size() + tipo;
    };
    // Each list holds positions in the order found; the stable sort below keeps that order for
    // equal IDs.
    std::vector<std::vector<std::size_t>> gruppi(4 * std::max<std::size_t>(per_nome.size(), 1));
    for (std::size_t i = 0; i < problemi.size(); ++i) {
        gruppi[gruppo_di(problemi[i])].push_back(i);
    }
    // The first four code units of each ID, packed high to low with zeros after a shorter ID:
    // unequal keys order the IDs as the full comparison does, equal keys leave it to the full
    // comparison. Most comparisons then read no text.
    std::vector<std::uint64_t> testa(problemi.size());
    for (std::size_t i = 0; i < problemi.size(); ++i) {
        const QString& id = problemi[i].id;
        std::uint64_t k = 0;
        for (qsizetype j = 0; j < 4; ++j) {
            // The ID "12" packs as 0x0031, 0x0032, 0, 0 and so comes before "120", whose third
            // unit is 0x0030, just as in the full comparison.
            k = (k << 16) | (j < id.size() ? id[j].unicode() : 0u);
        }
        testa[i] = k;
    }
    std::vector<std::size_t> ordine;
    ordine.reserve(problemi.size());
    for (std::vector<std::size_t>& g : gruppi) {
        // "10" and "2" are settled by the keys, "10" first because characters count and not
        // amounts. "10001" and "10002" share the key of "1000" and need the full comparison.
        std::stable_sort(g.begin(), g.end(), [&](std::size_t a, std::size_t b) {
            if (testa[a] != testa[b]) {
                return testa[a] < testa[b];
            }
            return problemi[a].id < problemi[b].id;
        });
        // The groups already follow severity and kind, so joining them one after the other
        // completes the order.
        ordine.insert(ordine.end(), g.begin(), g.end());
    }
    return ordine;
}

// The search text of the check page over one problem: whether the text made of ID,
// description, detail, kind and file name, joined by single blanks and lowered, contains the
// lowered needle. A problem whose texts are all plain ASCII is lowered into an 8-bit buffer and
// searched there (a lowered ASCII text holds only ASCII, so a needle with any other character
// is not in it); a problem with any other character takes Qt's full lowering of the joined text.
class RicercaProblemiCc {
public:
    // `ago` must already be lowered, and it must outlive this object, which keeps a reference to
    // it and no copy.
    explicit RicercaProblemiCc(const QString& ago) : ago_(ago) {
        ago8_.reserve(static_cast<std::size_t>(ago.size()));
        for (const QChar c : ago) {
            if (c.unicode() >= 0x80) {
                // From here on ago8_ holds only the start of the needle; the flag keeps contiene
                // from searching for that fragment.
                ago_ascii_ = false;
                break;
            }
            ago8_.push_back(static_cast<char>(c.unicode()));
        }
    }

    bool contiene(const ProblemaQualita& p) {
        const std::array<const QString*, 5> campi{&p.id, &p.descrizione, &p.dettaglio, &p.tipo,
                                                  &p.file};
        // Four blanks between the five fields, plus the length of each field, give the exact size
        // of the joined text.
        std::size_t n = campi.size() - 1;
        for (const QString* campo : campi) {
            n += static_cast<std::size_t>(campo->size());
        }
        // The buffer lives on between calls and at least doubles when it grows, so a long list
        // needs few allocations. It can be longer than the current text, hence the search below is
        // limited to `n` characters.
        if (buffer_.size() < n) {
            buffer_.resize(std::max(n, 2 * buffer_.size()));
        }
        char* fuori = buffer_.data();
        // Gathers the bits of all the characters. It stays below 0x80 only when each of them is
        // ASCII, so a single test after the loop is enough.
        char16_t bit = 0;
        for (std::size_t k = 0; k < campi.size(); ++k) {
            if (k > 0) {
                *fuori++ = ' ';
            }
            const QChar* c = campi[k]->constData();
            for (qsizetype j = 0, m = campi[k]->size(); j < m; ++j) {
                // Without a sign, the distance from 'A' wraps to a large number for anything below
                // 'A', so one comparison picks out A to Z: 'C' is at distance 2 and becomes 'c',
                // while '0' wraps and stays.
                const char16_t u = c[j].unicode();
                bit |= u;
                *fuori++ = static_cast<char>(static_cast<unsigned>(u - u'A') < 26u ? u + 32 : u);
            }
        }
        if (bit < 0x80) {
            return ago_ascii_ &&
                   std::string_view(buffer_.data(), n).find(ago8_) != std::string_view::npos;
        }
        // The 8-bit buffer has lost the high half of some characters, so the text is joined again
        // from the fields.
        pagliaio_.resize(0);
        const QChar spazio(u' ');
        pagliaio_.append(p.id).append(spazio).append(p.descrizione).append(spazio);
        pagliaio_.append(p.dettaglio).append(spazio).append(p.tipo).append(spazio).append(p.file);
        return pagliaio_.toLower().contains(ago_);
    }

private:
    const QString& ago_;
    std::string ago8_;
    bool ago_ascii_ = true;
    std::string buffer_;
    QString pagliaio_;
};

} // namespace

// ---- The run and its outcome ----------------------------------------------------------------

const std::array<QString, 6>& INTESTAZIONE_TABELLA() {
    // The titles stand in the same order as the cells of riga_problema; a column moved in one must
    // move in the other.
    static const std::array<QString, 6> titoli{
        QStringLiteral("Gravità"),     QStringLiteral("Controllo"), QStringLiteral("ID"),
        QStringLiteral("Descrizione"), QStringLiteral("Dettaglio"), QStringLiteral("File")};
    return titoli;
}

// Only obtains the run; storing it as the current one is left to componi_esito.
ControlloListino leggi_e_controlla() {
    return controlla_listino_lavoro();
}

// Makes the run the current one and builds the texts for the page. The order of the steps counts:
// the old problems and their visible copies go first, and the previous run is released only
// afterwards, because both point into its records.
EsitoComposto componi_esito(ControlloListino corsa) {
    StatoControlli& stato = controlli_stato();
    // The problems move into the state; the records they point into stay in the run, which the
    // state keeps.
    auto tenuta = std::make_shared<ControlloListino>(std::move(corsa));
    stato.problemi = std::move(tenuta->esito.problemi);
    tenuta->esito.problemi.clear();
    stato.visibili.clear();
    // Were the last search still remembered, repeating it would give back the list just emptied
    // instead of searching the new problems.
    stato.ricerca_visibili.reset();
    stato.corsa = tenuta;
    const std::vector<ProblemaQualita>& problemi = stato.problemi;
    // These are positions in stato.problemi, valid only as long as that vector keeps its content
    // and order.
    stato.ordinati = ordine_di_vista_cc(problemi);

    QHash<QString, int> per_tipo;
    int errori = 0;
    for (const ProblemaQualita& p : problemi) {
        ++per_tipo[p.tipo];
        errori += p.gravita == GRAVITA_ERRORE ? 1 : 0;
    }
    EsitoComposto esito;
    esito.voci << QStringLiteral("Tutti i problemi (%1)").arg(problemi.size());
    // The entries follow the fixed order of the checks, and kinds without problems are left out.
    // problemi_visibili gets the kind back by cutting at the last " (", so the two must change
    // together.
    for (const QString& tipo : CONTROLLI_QUALITA()) {
        if (const int n = per_tipo.value(tipo); n > 0) {
            esito.voci << QStringLiteral("%1 (%2)").arg(tipo).arg(n);
        }
    }
    const int totale = static_cast<int>(problemi.size());
    esito.frase = QStringLiteral("Controllati %1 prodotti").arg(tenuta->esito.controllati);
    if (tenuta->esito.saltati > 0) {
        esito.frase +=
            QStringLiteral(" (ignorati %1 già segnati 'Da Eliminare')").arg(tenuta->esito.saltati);
    }
    // Whatever is not an error falls into the second number: 10 problems with 3 errors give 3 and
    // 7.
    esito.frase += QStringLiteral(" · %1 da correggere, %2 da controllare o informazioni")
                       .arg(errori)
                       .arg(totale - errori);
    if (!tenuta->letti.illeggibili.isEmpty()) {
        esito.frase += QStringLiteral(" · file non letti: ") +
                       tenuta->letti.illeggibili.join(QStringLiteral(", "));
    }
    if (totale == 0) {
        esito.frase += QStringLiteral(" · tutto in ordine ✔");
    }
    // Only errors change the colour; a run that found nothing but notices is still green.
    esito.livello = errori > 0 ? QStringLiteral("arancio") : QStringLiteral("verde");
    return esito;
}

// Filters the problems by kind and text. The reference returned is to the list in the shared
// state, which the next call changes and a new run empties.
const std::vector<ProblemaQualita>& problemi_visibili(const QString& voce, const QString& cerca) {
    StatoControlli& stato = controlli_stato();
    StatoControlli::Ricerca ricerca;
    // The entry for all the problems is recognised by its first word, as componi_esito writes it.
    // Any other entry is read as a kind followed by its count.
    ricerca.tutti = voce.startsWith(QStringLiteral("Tutti"));
    if (!ricerca.tutti) {
        // Cutting from the end spares brackets in the kind itself: "Categoria incoerente (3)"
        // gives "Categoria incoerente". An entry without a count is taken whole.
        const qsizetype fine = voce.lastIndexOf(QStringLiteral(" ("));
        ricerca.tipo = fine >= 0 ? voce.left(fine) : voce;
    }
    // RicercaProblemiCc expects a lowered needle; trimming keeps a blank typed at either end from
    // changing the result.
    ricerca.ago = cerca.trimmed().toLower();
    // It refers to ricerca.ago, so `ricerca` may be moved into the state only after the last
    // search.
    RicercaProblemiCc trova(ricerca.ago);
    // The remembered search is taken out before the list is touched. Should an exception interrupt
    // the work, the next call finds no search to build on and starts from the full list. The reset
    // is needed because an optional that was moved from still counts as filled.
    const std::optional<StatoControlli::Ricerca> prima = std::move(stato.ricerca_visibili);
    stato.ricerca_visibili.reset();
    // After "caf", the text "caff" can narrow the list, while "ca" may match more problems and
    // needs a fresh search. The kind must be the same in both cases.
    if (prima && prima->tutti == ricerca.tutti && prima->tipo == ricerca.tipo &&
        (prima->ago.isEmpty() || ricerca.ago.contains(prima->ago))) {
        // A text holding the last one finds only problems the last one found: those are
        // narrowed in place, in their order, with nothing copied.
        if (ricerca.ago != prima->ago) {
            const auto fuori =
                std::remove_if(stato.visibili.begin(), stato.visibili.end(),
                               [&](const ProblemaQualita& p) { return !trova.contiene(p); });
            stato.visibili.erase(fuori, stato.visibili.end());
        }
        stato.ricerca_visibili = std::move(ricerca);
        return stato.visibili;
    }
    std::vector<ProblemaQualita> visibili;
    // The final size is known beforehand only when nothing is filtered out.
    visibili.reserve(ricerca.tutti && ricerca.ago.isEmpty() ? stato.ordinati.size() : 0);
    // Following the stored positions gives the display order without sorting again.
    for (const std::size_t i : stato.ordinati) {
        const ProblemaQualita& p = stato.problemi[i];
        if (!ricerca.tutti && p.tipo != ricerca.tipo) {
            continue;
        }
        if (!ricerca.ago.isEmpty() && !trova.contiene(p)) {
            continue;
        }
        // Copied, because stato.problemi must stay whole for later searches and for the fixes.
        visibili.push_back(p);
    }
    stato.visibili = std::move(visibili);
    stato.ricerca_visibili = std::move(ricerca);
    return stato.visibili;
}

// A severity without a display text is shown as its own code.
std::array<QString, 6> riga_problema(const ProblemaQualita& p) {
    return {GRAVITA_TESTO().value(p.gravita, p.gravita),
            p.tipo,
            p.id,
            p.descrizione,
            p.dettaglio,
            p.file};
}

QString testo_conteggio(const std::vector<ProblemaQualita>& visibili) {
    // The number is that of all the problems found, not of the rows on the page; nothing is cut
    // from the list here.
    QString testo = QStringLiteral("%1 segnalazioni").arg(visibili.size());
    if (visibili.size() > static_cast<std::size_t>(MAX_RIGHE_MOSTRATE)) {
        testo += QStringLiteral(" (mostrate le prime %1)").arg(MAX_RIGHE_MOSTRATE);
    }
    return testo;
}

// True only when the report has been saved: an empty list, a closed dialog and a failed write all
// give false. The dialog opens only when no path is passed.
bool esporta_rapporto(const QString& percorso) {
    const StatoControlli& stato = controlli_stato();
    if (stato.problemi.empty()) {
        messagebox().showinfo(QStringLiteral("Nessun dato"),
                              QStringLiteral("Esegui prima l'analisi (e se non ci sono "
                                             "segnalazioni non c'è nulla da esportare)."));
        return false;
    }
    QString destinazione = percorso;
    if (destinazione.isEmpty()) {
        destinazione =
            filedialog().asksaveasfilename(QStringLiteral("Salva rapporto"),
                                           adesso().toString(QStringLiteral("yyyyMMdd")) +
                                               QStringLiteral("-Controlli qualità.xlsx"),
                                           QString(), QStringLiteral(".xlsx"),
                                           {{QStringLiteral("Excel"), QStringLiteral("*.xlsx")}});
        if (destinazione.isEmpty()) {
            return false;
        }
    }
    // A visible list is exported with its filter and in display order, beyond the rows the page
    // shows; without one, all the problems go out in the order found.
    const std::vector<ProblemaQualita>& righe =
        stato.visibili.empty() ? stato.problemi : stato.visibili;
    try {
        Libro wb = nuovo_libro({QStringLiteral("Controlli")});
        Foglio& ws = wb.foglio(0);
        // The titles give the vector its six cells. Each problem then overwrites all six, so
        // nothing carries over from one row to the next.
        RigaValori valori(INTESTAZIONE_TABELLA().begin(), INTESTAZIONE_TABELLA().end());
        ws.imposta_riga(1, valori);
        int n = 2;
        for (const ProblemaQualita& p : righe) {
            const std::array<QString, 6> celle = riga_problema(p);
            for (std::size_t i = 0; i < celle.size(); ++i) {
                // Texts stay texts: an ID of digits is not turned into a number.
                valori[i] = Valore(celle[i]);
            }
            ws.imposta_riga(n++, valori);
        }
        salva_libro(wb, destinazione);
    } catch (const ErrorePermessi&) {
        // Kept apart from mostra_errore_scrittura so that the message can add the hint about the
        // file being open elsewhere.
        messagebox().showerror(QStringLiteral("Accesso negato"),
                               MESSAGGIO_PERMESSI() +
                                   QStringLiteral("\n\nControlla anche che il file non sia aperto "
                                                  "in Excel."));
        return false;
    } catch (const std::exception& e) {
        mostra_errore_scrittura(e);
        return false;
    }
    messagebox().showinfo(QStringLiteral("Completato"), QStringLiteral("Rapporto salvato."));
    return true;
}

// ---- The safe rewrite ---------------------------------------------------------------------

const std::pair<QString, QString>& MSG_SALVA_PRIMA() {
    static const std::pair<QString, QString> msg{
        QStringLiteral("Salva prima"),
        QStringLiteral("Hai modifiche non salvate in Cerca e modifica. Salvale o annullale, poi "
                       "torna qui.")};
    return msg;
}

// The row number dates from the run, so the ID now in that row must still be the product's. If a
// row was added above since then, row 12 holds another product, and the fix stops before changing
// the wrong one. Writers must call this before their first change to the row.
void verifica_riga_prodotto(const Foglio& ws, const RecordProdotto& rec) {
    if (come_testo(ws.valore(rec.riga, COL_ID)) != rec.id) {
        throw ErroreProdottoSpostato(
            QStringLiteral("Il file è cambiato (riga %1, prodotto %2). Rilancia il controllo.")
                .arg(rec.riga)
                .arg(rec.id));
    }
}

// Carries one change from backup to save and returns the items made by the callback. The callback
// works on the open workbook and may throw: the save comes after it, so the file on disk is then
// left as it was.
std::vector<VoceAzione> riscrivi_cassa(const ModificaProdotti& modifica) {
    const QString percorso = percorso_listino_lavoro();
    if (percorso.isEmpty() || !QFileInfo(percorso).isFile()) {
        throw ErroreFile(QStringLiteral("Cassa.xlsx non trovato."));
    }
    // A workbook without its dated copy is not rewritten: the backup raises ErroreBackup.
    const std::optional<QString> backup = backup_listino_lavoro(ModoBackup::SecondoNome);
    // The backup is made outside this block, so the handler deals only with failures that come
    // after it.
    try {
        Libro wb = apri_libro(percorso);
        Foglio* ws = wb.cerca_foglio(FOGLIO_PRODOTTI);
        if (ws == nullptr) {
            throw ErroreFile(QStringLiteral("Nel file manca il foglio Prodotti."));
        }
        std::vector<VoceAzione> voci = modifica(*ws);
        salva_libro(wb, percorso);
        return voci;
    } catch (...) {
        // The workbook was not replaced: its backup must not stay a second name of it.
        if (backup) {
            rendi_backup_indipendente(*backup);
        }
        // Passed on with its own type, on which mostra_errore_scrittura bases its message.
        throw;
    }
}

// ---- What a fix would change in one product -------------------------------------------------

std::optional<std::pair<QString, QString>> proposta_su_prodotto(const RecordProdotto& rec) {
    // The same rule that correggi_descrizioni_su_cassa applies, so the question announces what the
    // write will do.
    return primo_testo_cambiato_cc(rec, proposta_espositore_cella_cc);
}

std::optional<std::pair<QString, QString>> testi_da_pulire(const RecordProdotto& rec) {
    // This must remain the rule used by correggi_caratteri_su_cassa, or the example shown would
    // differ from the text written.
    return primo_testo_cambiato_cc(rec, pulisci_caratteri_stampabili);
}

// Gives the category that belongs to the product's department when the product has a different
// one. A missing department, one with no category and a category already right all give nothing.
// Blanks at the ends are not a difference.
std::optional<QString> categoria_da_scrivere(const RecordProdotto& rec) {
    const QString reparto = come_testo(cella_record_cc(rec, COL_REPARTO)).trimmed();
    if (reparto.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<QString> attesa = categoria_di_reparto(*anagrafiche(), reparto);
    if (!attesa || come_testo(cella_record_cc(rec, COL_CATEGORIA)).trimmed() == *attesa) {
        return std::nullopt;
    }
    return attesa;
}

// The reference leads into the argument or into the shared state, so it must not be kept beyond
// the life of the first or a new run in the second.
const std::vector<ProblemaQualita>& problemi_ambito(const SceltaProblemi& scelta) {
    return scelta ? *scelta : controlli_stato().problemi;
}

std::vector<const RecordProdotto*> recs_unici(const std::vector<ProblemaQualita>& problemi) {
    return recs_del_tipo_cc(problemi, QString());
}

// ---- Writers ----------------------------------------------------------------------------------

int scrivi_da_eliminare_su_cassa(const std::vector<const RecordProdotto*>& recs) {
    // The mark is a word in a column. No row is removed, so the row numbers of the run hold for
    // the whole loop.
    const std::vector<VoceAzione> voci = riscrivi_cassa([&](Foglio& ws) {
        std::vector<VoceAzione> fatte;
        for (const RecordProdotto* r : recs) {
            verifica_riga_prodotto(ws, *r);
            const Valore attuale = ws.valore(r->riga, COL_DA_ELIMINARE);
            // A row that already carries the mark in the workbook is skipped, which leaves its
            // value alone and keeps it out of the count.
            if (e_da_eliminare_valore(attuale)) {
                continue;
            }
            VoceAzione voce = voce_di_cc(*r);
            voce.imposta_prima(COL_DA_ELIMINARE, attuale);
            scrivi_cella_prodotto(ws, r->riga, COL_DA_ELIMINARE, Valore(VALORE_DA_ELIMINARE));
            fatte.push_back(std::move(voce));
        }
        return fatte;
    });
    // The title has no number in it, so it serves for one product and for many.
    const QString titolo = QStringLiteral("Segnato da eliminare");
    return registra_voci_cc(voci, titolo, titolo, QStringLiteral("eliminati"));
}

int correggi_descrizioni_su_cassa(const std::vector<const RecordProdotto*>& recs) {
    // The plural goes to frase_n_azione and carries {n}, not the %1 that quante_cc fills in.
    return correggi_testi_cc(
        recs, proposta_espositore_cella_cc, QStringLiteral("Tolto «Expo» dalla descrizione"),
        QStringLiteral("Tolto «Expo» da {n} descrizioni"), QStringLiteral("descrizioni"));
}

int correggi_caratteri_su_cassa(const std::vector<const RecordProdotto*>& recs) {
    return correggi_testi_cc(recs, pulisci_caratteri_stampabili,
                             QStringLiteral("Tolti i caratteri non stampabili"),
                             QStringLiteral("Tolti i caratteri non stampabili da {n} prodotti"),
                             QStringLiteral("caratteri"));
}

int scrivi_categorie(const std::vector<std::pair<const RecordProdotto*, QString>>& coppie) {
    const std::vector<VoceAzione> voci = riscrivi_cassa([&](Foglio& ws) {
        std::vector<VoceAzione> fatte;
        for (const auto& [r, categoria] : coppie) {
            verifica_riga_prodotto(ws, *r);
            const Valore attuale = ws.valore(r->riga, COL_CATEGORIA);
            // The category was worked out from the record, but the comparison is with the live
            // cell: a row already aligned gives no item.
            if (come_testo(attuale).trimmed() == categoria) {
                continue;
            }
            VoceAzione voce = voce_di_cc(*r);
            voce.imposta_prima(COL_CATEGORIA, attuale);
            scrivi_cella_prodotto(ws, r->riga, COL_CATEGORIA, Valore(categoria));
            fatte.push_back(std::move(voce));
        }
        return fatte;
    });
    return registra_voci_cc(voci, QStringLiteral("Allineata la categoria al reparto"),
                            QStringLiteral("Allineata la categoria di {n} prodotti"),
                            QStringLiteral("categorie"));
}

// Applies one decision to the open sheet and returns its item with the old values, or nothing when
// there is nothing to change. `op` chooses which other fields are read; an unknown one falls
// through to the end. The row check comes before all of them, so a product that has moved stops
// even a decision that would change nothing.
std::optional<VoceAzione> applica_decisione(Foglio& ws, const DecisioneScorrimento& d) {
    if (d.rec == nullptr) {
        return std::nullopt;
    }
    const RecordProdotto& r = *d.rec;
    verifica_riga_prodotto(ws, r);
    VoceAzione voce = voce_di_cc(r);
    if (d.op == QLatin1String("cella")) {
        // Columns count from 1, so a lower number names no cell.
        if (d.colonna < 1) {
            return std::nullopt;
        }
        // Stored before the write, after which the sheet holds only the new value.
        voce.imposta_prima(d.colonna, ws.valore(r.riga, d.colonna));
        // The flag asks for the text form of the value, whatever type it has.
        if (d.testo) {
            ws.imposta_testo(r.riga, d.colonna, come_testo(d.valore));
        } else {
            ws.imposta(r.riga, d.colonna, d.valore);
        }
        return voce;
    }
    if (d.op == QLatin1String("reparto")) {
        voce.imposta_prima(COL_REPARTO, ws.valore(r.riga, COL_REPARTO));
        scrivi_cella_prodotto(ws, r.riga, COL_REPARTO, d.valore);
        // The category changes along with the department only when the decision brings one. Both
        // old values go into the same item, so the log shows a single change.
        if (d.categoria) {
            voce.imposta_prima(COL_CATEGORIA, ws.valore(r.riga, COL_CATEGORIA));
            scrivi_cella_prodotto(ws, r.riga, COL_CATEGORIA, Valore(*d.categoria));
        }
        return voce;
    }
    if (d.op == QLatin1String("elimina")) {
        const Valore attuale = ws.valore(r.riga, COL_DA_ELIMINARE);
        if (e_da_eliminare_valore(attuale)) {
            return std::nullopt;
        }
        voce.imposta_prima(COL_DA_ELIMINARE, attuale);
        scrivi_cella_prodotto(ws, r.riga, COL_DA_ELIMINARE, Valore(VALORE_DA_ELIMINARE));
        return voce;
    }
    if (d.op == QLatin1String("togli_barcode")) {
        // Only the barcode column and the two after it may be emptied; any other number would
        // erase a different field.
        if (d.slot < COL_BARCODE || d.slot > COL_BARCODE + 2) {
            return std::nullopt;
        }
        const Valore attuale = ws.valore(r.riga, d.slot);
        // The slot must still hold the barcode the decision was about. If another one is there
        // now, nothing is removed.
        if (come_testo(attuale).trimmed() != d.barcode.trimmed()) {
            return std::nullopt;
        }
        voce.imposta_prima(d.slot, attuale);
        // Only this slot is emptied; barcodes in the other slots stay where they are.
        ws.imposta(r.riga, d.slot, Valore());
        return voce;
    }
    if (d.op == QLatin1String("espositore")) {
        // Here the user has decided on this product, so the wording can also go where
        // correggi_espositori_sicuri finds no proposal and leaves the text alone. Calling testo()
        // directly is possible because correggi_testi_riga_cc passes only text cells.
        return correggi_testi_riga_cc(ws, r, [](const Valore& v) -> std::optional<QString> {
            if (!ha_espositore(v.testo(), true)) {
                return std::nullopt;
            }
            return togli_espositore(v.testo(), true);
        });
    }
    return std::nullopt;
}

int scrivi_decisioni(const std::vector<DecisioneScorrimento>& decisioni) {
    // All the decisions share one rewrite and are applied in list order; of two on the same cell,
    // the second records the result of the first as its old value. One product that has moved
    // makes the whole batch fail before the save.
    const std::vector<VoceAzione> voci = riscrivi_cassa([&](Foglio& ws) {
        std::vector<VoceAzione> fatte;
        for (const DecisioneScorrimento& d : decisioni) {
            if (auto voce = applica_decisione(ws, d)) {
                fatte.push_back(std::move(*voce));
            }
        }
        return fatte;
    });
    return registra_voci_cc(voci, QStringLiteral("Correzione a scorrimento"),
                            QStringLiteral("{n} correzioni a scorrimento"),
                            QStringLiteral("scorrimento"));
}

// ---- Fix entry points ---------------------------------------------------------------------------

QString coda_export(bool femminile) {
    // Outside this mode the outcome gets no addition. Otherwise the sentence begins with a line
    // break, so that callers can append it as it is, and `femminile` makes it agree with
    // descriptions instead of products.
    if (!in_modalita_cassa()) {
        return {};
    }
    return femminile ? QStringLiteral(
                           "\nPer portarle in Cassa in Cloud usa «Esporta per Cassa in Cloud».")
                     : QStringLiteral(
                           "\nPer portarli in Cassa in Cloud usa «Esporta per Cassa in Cloud».");
}

void mostra_errore_scrittura(const std::exception& e) {
    // A backup that failed is not a refused access to the workbook.
    if (dynamic_cast<const ErrorePermessi*>(&e) != nullptr &&
        dynamic_cast<const ErroreBackup*>(&e) == nullptr) {
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
        return;
    }
    // The program's own errors carry their message as a QString; for other exceptions there is
    // only what(), read as UTF-8.
    const auto* v = dynamic_cast<const ErroreVelmora*>(&e);
    messagebox().showerror(QStringLiteral("Errore"),
                           v != nullptr ? v->testo() : QString::fromUtf8(e.what()));
}

// Works only on the problems passed in. Unlike the other fixes it does not fall back on the whole
// list, so an empty selection ends with a message. The outcome announces a new check, but starting
// it is left to the caller.
bool segna_da_eliminare(const std::vector<ProblemaQualita>& scelti, bool modifiche_in_sospeso) {
    if (salva_prima_cc(modifiche_in_sospeso)) {
        return false;
    }
    // Three chosen problems that belong to two products mark two rows, and the question also says
    // two.
    const std::vector<const RecordProdotto*> recs = recs_unici(scelti);
    if (recs.empty()) {
        messagebox().showinfo(
            QStringLiteral("Nessuna riga"),
            QStringLiteral("Seleziona le segnalazioni da eliminare nell'elenco."));
        return false;
    }
    return conferma_e_scrivi_cc(
        QStringLiteral("Segna da eliminare"),
        QStringLiteral("Segno %1 prodotti come da eliminare nel tuo listino?\nNon cancello le "
                       "righe: nella colonna «Da Eliminare» scrivo la parola «Sì».\nPrima salvo "
                       "una copia in Backup. Spariranno da Cassa quando carichi l'export.")
            .arg(recs.size()),
        [&] { return scrivi_da_eliminare_su_cassa(recs); },
        [](int n) {
            return QStringLiteral("%1 prodotti segnati da eliminare. Rilancio il controllo.")
                .arg(n);
        });
}

// Divides the candidates in two. Products with a proposal are corrected; those whose description
// holds the wording but that have no proposal are only reported, because there the word is the
// name of the product.
bool correggi_espositori_sicuri(bool modifiche_in_sospeso, const SceltaProblemi& scelta) {
    if (salva_prima_cc(modifiche_in_sospeso) || manca_controllo_cc(scelta)) {
        return false;
    }
    std::vector<const RecordProdotto*> sicuri;
    // Runs parallel to `sicuri`; the question shows its first pair as the example.
    std::vector<std::pair<QString, QString>> coppie;
    std::vector<const RecordProdotto*> incerti;
    for (const RecordProdotto* r : candidati_cc(scelta, KIND_ESPOSITORE_CC)) {
        if (auto coppia = proposta_su_prodotto(*r)) {
            sicuri.push_back(r);
            coppie.push_back(std::move(*coppia));
        } else if (ha_espositore(come_testo(cella_record_cc(*r, COL_DESCRIZIONE)), true)) {
            incerti.push_back(r);
        }
    }
    // May be called only when `incerti` has an element, since front() needs one.
    const auto esempio_incerto = [&] {
        return come_testo(cella_record_cc(*incerti.front(), COL_DESCRIZIONE));
    };
    if (sicuri.empty()) {
        // There are two reasons for having nothing to do, and the user is told which: only
        // uncertain descriptions, or none with the wording.
        if (!incerti.empty()) {
            messagebox().showinfo(
                QStringLiteral("Niente da correggere"),
                QStringLiteral("%1 con Espositore, ma la parola è il nome del prodotto.\n\nPer "
                               "esempio «%2».\n\nNon la cambio: toglierla lascerebbe una "
                               "descrizione sbagliata.")
                    .arg(quante_cc(static_cast<qsizetype>(incerti.size()),
                                   QStringLiteral("C’è una descrizione"),
                                   QStringLiteral("Ci sono %1 descrizioni")),
                         esempio_incerto()));
        } else {
            messagebox().showinfo(
                QStringLiteral("Niente da correggere"),
                scelta ? QStringLiteral("Tra le segnalazioni scelte non c'è una descrizione con "
                                        "Expo o espositore.")
                       : QStringLiteral("Non ci sono descrizioni con Expo o espositore."));
        }
        return false;
    }
    QString extra;
    if (!incerti.empty()) {
        // The number is filled in first and the description last, so a "%2" that happens to be in
        // the description is not taken for a place to fill.
        extra = QStringLiteral("\n\nNe restano %1, perché la parola è il nome del prodotto, per "
                               "esempio «%2». Quelle non le cambio.")
                    .arg(incerti.size())
                    .arg(esempio_incerto());
    }
    // A single call to arg fills all the places in one pass, so percent signs inside the
    // descriptions stay as they are.
    return conferma_e_scrivi_cc(
        QStringLiteral("Correggi dicitura Espositore"),
        QStringLiteral("Correggo %1: tolgo Expo o espositore solo quando è una dicitura in "
                       "più.\n\nEsempio:\n«%2»\n→ «%3»%4\n\nCambio solo le descrizioni, non i "
                       "prezzi. Prima salvo una copia in Backup.")
            .arg(quante_cc(static_cast<qsizetype>(sicuri.size()), QStringLiteral("1 descrizione"),
                           QStringLiteral("%1 descrizioni")),
                 coppie.front().first, coppie.front().second, extra),
        [&] { return correggi_descrizioni_su_cassa(sicuri); },
        [](int n) {
            // `n` counts the products actually changed, which may be fewer than the question said
            // if cells have changed since the run.
            return QStringLiteral("%1 descrizioni corrette. Rilancio il controllo.").arg(n) +
                   coda_export(true);
        });
}

bool correggi_caratteri_non_stampabili(bool modifiche_in_sospeso, const SceltaProblemi& scelta) {
    if (salva_prima_cc(modifiche_in_sospeso) || manca_controllo_cc(scelta)) {
        return false;
    }
    std::vector<const RecordProdotto*> pronti;
    std::optional<std::pair<QString, QString>> esempio;
    for (const RecordProdotto* r : candidati_cc(scelta, KIND_CARATTERE_CC)) {
        // A candidate whose texts need no cleaning is passed over, as can happen when it was
        // selected for a problem of another kind.
        if (auto coppia = testi_da_pulire(*r)) {
            pronti.push_back(r);
            // The first pair is kept as the example. It is set whenever `pronti` has an element,
            // so the question below can read it without a test.
            if (!esempio) {
                esempio = std::move(coppia);
            }
        }
    }
    if (pronti.empty()) {
        messagebox().showinfo(
            QStringLiteral("Niente da correggere"),
            scelta ? QStringLiteral("Tra le segnalazioni scelte non ci sono caratteri che la "
                                    "stampante fiscale non stampa.")
                   : QStringLiteral("Non ci sono caratteri che la stampante fiscale non stampa."));
        return false;
    }
    return conferma_e_scrivi_cc(
        QStringLiteral("Elimina caratteri Non Stampabili"),
        QStringLiteral("Tolgo i caratteri rischiosi da %1: descrizione, scontrino, pulsante, "
                       "comanda e preconto.\n\nLe vocali italiane e l'euro restano. Virgolette "
                       "curve e trattini lunghi diventano quelli semplici. Grado, marchi ed emoji "
                       "si tolgono.\n\nEsempio:\n«%2»\n→ «%3»\n\nNon svuoto una descrizione. "
                       "Prima salvo una copia in Backup.")
            .arg(quante_cc(static_cast<qsizetype>(pronti.size()), QStringLiteral("1 prodotto"),
                           QStringLiteral("%1 prodotti")),
                 esempio->first, esempio->second),
        [&] { return correggi_caratteri_su_cassa(pronti); },
        [](int n) {
            return QStringLiteral("%1 prodotti corretti. Rilancio il controllo.").arg(n) +
                   coda_export();
        });
}

bool correggi_categorie(bool modifiche_in_sospeso, const SceltaProblemi& scelta) {
    if (salva_prima_cc(modifiche_in_sospeso) || manca_controllo_cc(scelta)) {
        return false;
    }
    std::vector<std::pair<const RecordProdotto*, QString>> bersagli;
    QSet<QString> visti;
    for (const ProblemaQualita& p : problemi_ambito(scelta)) {
        // The kind counts here even with a selection, unlike in candidati_cc: a product chosen for
        // another problem does not have its category changed.
        if (p.tipo != KIND_CATEGORIA_CC || p.rec == nullptr || visti.contains(p.rec->id)) {
            continue;
        }
        if (auto categoria = categoria_da_scrivere(*p.rec)) {
            // Keeps a product with two problems of this kind from being written and counted twice.
            visti.insert(p.rec->id);
            bersagli.emplace_back(p.rec, *categoria);
        }
    }
    if (bersagli.empty()) {
        messagebox().showinfo(QStringLiteral("Niente da correggere"),
                              QStringLiteral("Nessuna categoria da allineare al reparto."));
        return false;
    }
    // The list has at least one pair here, and the first one supplies the example.
    const RecordProdotto& primo = *bersagli.front().first;
    return conferma_e_scrivi_cc(
        QStringLiteral("Allinea la categoria al reparto"),
        QStringLiteral("Allineo la categoria di %1 a quella del reparto.\n\nEsempio: %2, reparto "
                       "%3 → categoria %4.\n\nPrima salvo una copia in Backup.")
            .arg(quante_cc(static_cast<qsizetype>(bersagli.size()), QStringLiteral("1 prodotto"),
                           QStringLiteral("%1 prodotti")),
                 primo.id, come_testo(cella_record_cc(primo, COL_REPARTO)).trimmed(),
                 bersagli.front().second),
        [&] { return scrivi_categorie(bersagli); },
        [](int n) {
            return QStringLiteral("%1 categorie allineate. Rilancio il controllo.").arg(n) +
                   coda_export();
        });
}
